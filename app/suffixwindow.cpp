#include "app/suffixwindow.h"

#include "editor/suffixes.h"
#include "shell/blockingwindow.h"
#include "shell/placedcontrols.h"

#include "shell/fontfallback.h"
#include "shell/outersize.h"

#include <QLinearGradient>
#include <QPainter>

namespace tesselvo {

namespace {

// The warning stands out: a border of three colours around a background
// shaded through three more.
class WarningLabel : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        {
            QPainter painter(this);
            QLinearGradient shade(rect().topLeft(), rect().bottomRight());
            shade.setColorAt(0.0, Qt::green);
            shade.setColorAt(0.5, Qt::cyan);
            shade.setColorAt(1.0, Qt::yellow);
            painter.fillRect(rect(), shade);
            const QColor rings[] = {Qt::red, Qt::cyan, Qt::magenta};
            QRect ring = rect();
            for (const QColor &colour : rings) {
                painter.setPen(QPen(colour, 2));
                painter.drawRect(ring.adjusted(1, 1, -1, -1));
                ring.adjust(2, 2, -2, -2);
            }
        }
        QLabel::paintEvent(event);
    }
};

} // namespace

SuffixWindow::SuffixWindow(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("suffixWindow"));
    // The window has no title of its own; screen readers say its menu item.
    setAccessibleName(QStringLiteral("命令后缀"));
    setModal(true);
    keepBlockingWindowInView(this);
    // The face and size these windows were laid out for.
    setFont(namedFont(QStringLiteral("宋体"), 12));

    auto *warning
        = place(this, new WarningLabel(QStringLiteral("敬告：后缀一定不要写在编辑框内！！")),
                "标签2", 16, 8, 368, 80);
    warning->setTextFormat(Qt::PlainText);
    warning->setAlignment(Qt::AlignCenter);
    warning->setFont(namedFont(QStringLiteral("仿宋_GB2312"), 19, true));
    QPalette palette = warning->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    warning->setPalette(palette);

    textLabel(this, "标签1", suffixLegend().join(QLatin1Char('\n')), 8, 104, 384, 80, true);

    keepOuterSize(this, QSize(410, 230));
    move(50, 50);
}

} // namespace tesselvo
