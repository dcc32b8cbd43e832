/*
 * Provides a helper that keeps a blocking window from staying minimised, a label that paints its
 * own wrapped text, and a factory for file dialogs that applies that helper. The label lays out
 * each newline-separated paragraph with its own QTextLayout and stacks the paragraphs down the
 * contents rectangle until the space runs out.
 */
#include "controls.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>
#include <QTimer>

namespace tesselvo {

namespace {

class UndoMinimising : public QObject
{
public:
    // Parented to the window, so the filter is deleted along with it.
    explicit UndoMinimising(QWidget *window) : QObject(window), m_window(window) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_window && event->type() == QEvent::WindowStateChange
            && m_window->isMinimized())
            QTimer::singleShot(0, m_window, [window = m_window] {
                window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
                window->raise();
                window->activateWindow();
            });
        return false;
    }

private:
    QWidget *m_window;
};

} // namespace

void keepBlockingWindowInView(QWidget *window, bool resizable)
{
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
        | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    // Only a resizable window gets a maximise button; with CustomizeWindowHint only the listed
    // buttons appear, so no minimise button is offered.
    if (resizable)
        flags |= Qt::WindowMaximizeButtonHint;
    window->setWindowFlags(flags);
    window->installEventFilter(new UndoMinimising(window));
}

// Lines are spaced by the font's full height: some Chinese faces report a
// negative leading, which would draw the lines into each other.
void WrappingLabel::paintEvent(QPaintEvent *)
{
    QRectF area(contentsRect());
    QTextOption option(alignment());
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.setClipRect(area);
    // Each paragraph moves the area's top down by the height its lines used.
    for (const QString &paragraph : text().split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font(), this);
        layout.setTextOption(option);
        layout.beginLayout();
        qreal y = 0;
        // Line positions are relative to the layout's origin, which draw maps onto the area's
        // current top-left.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(area.width());
            line.setPosition(QPointF(0, y));
            y += line.ascent() + line.descent();
        }
        layout.endLayout();
        layout.draw(&painter, area.topLeft());
        area.setTop(area.top() + y);
        // Stops once the paragraphs fill the visible height; the clip rect hides any part that
        // runs past it.
        if (area.height() <= 0)
            break;
    }
}

QFileDialog *fileDialog(QWidget *owner, const char *name, const QString &title,
                        QFileDialog::AcceptMode mode, const QString &filter)
{
    auto *dialog = new QFileDialog(owner);
    dialog->setObjectName(QString::fromUtf8(name));
    dialog->setWindowTitle(title);
    dialog->setAccessibleName(title);
    keepBlockingWindowInView(dialog, true);
    dialog->setAcceptMode(mode);
    // Open accepts only an existing file; save accepts any name, including one not yet on disk.
    dialog->setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                        : QFileDialog::AnyFile);
    dialog->setNameFilter(filter);
    // A file is saved to the chosen name plus its extension, not to the file
    // picked, so the dialog's question about replacing that file would be
    // misleading.
    if (mode == QFileDialog::AcceptSave)
        dialog->setOption(QFileDialog::DontConfirmOverwrite);
    return dialog;
}

} // namespace tesselvo
