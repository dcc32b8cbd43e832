/*
 * Tracks which of a window's panes holds the keyboard focus, moves focus between them with F6 and
 * Shift+F6, and marks the focused one. Each focus change, and each move or resize of a pane, runs
 * onFocusChanged, which recolours every pane's selection and places four strips around the focused
 * pane in that pane's own highlight colour. The panes' own highlight colours are captured at
 * construction, indexed in step with m_panes.
 */
#include "shell/panefocus.h"

#include <QApplication>
#include <QEvent>
#include <QKeySequence>
#include <QPalette>
#include <QShortcut>
#include <QWidget>

namespace tesselvo {

PaneFocus::PaneFocus(QWidget *window, const QList<QWidget *> &panes) : QObject(window)
{
    for (QWidget *pane : panes)
        m_panes << pane;
    for (QWidget *pane : panes) {
        // The frame follows a pane the window moves or resizes.
        pane->installEventFilter(this);
        // Captured before any recolouring, so a pane's own colour can be put back when it regains
        // the focus.
        m_highlights << pane->palette().color(QPalette::Active, QPalette::Highlight);
        m_highlightedTexts << pane->palette().color(QPalette::Active, QPalette::HighlightedText);
    }
    // Strips around the pane rather than one widget over it, so that a
    // pane's own drawing never has to draw the frame again.
    QWidget *client = panes.isEmpty() ? window : panes[0]->parentWidget();
    for (int i = 0; i < 4; ++i) {
        auto *strip = new QWidget(client);
        strip->setObjectName(QStringLiteral("paneFrame"));
        strip->setAttribute(Qt::WA_TransparentForMouseEvents);
        strip->setAutoFillBackground(true);
        strip->hide();
        m_frame << strip;
    }
    auto *forward = new QShortcut(QKeySequence(Qt::Key_F6), window);
    auto *backward = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F6), window);
    connect(forward, &QShortcut::activated, this, &PaneFocus::next);
    connect(backward, &QShortcut::activated, this, &PaneFocus::previous);
    connect(qApp, &QApplication::focusChanged, this, &PaneFocus::onFocusChanged);
    // Runs once so the focus held at construction is shown before any focus change.
    onFocusChanged();
}

bool PaneFocus::eventFilter(QObject *, QEvent *event)
{
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
        onFocusChanged();
    return false;
}

QWidget *PaneFocus::focusedPane() const
{
    const QWidget *focus = QApplication::focusWidget();
    for (QWidget *pane : m_panes) {
        if (pane && focus && (focus == pane || pane->isAncestorOf(focus)))
            return pane;
    }
    return nullptr;
}

void PaneFocus::next()
{
    move(1);
}

void PaneFocus::previous()
{
    move(-1);
}

// From outside the panes, F6 goes to the first and Shift+F6 to the last.
void PaneFocus::move(int step)
{
    const int n = static_cast<int>(m_panes.size());
    if (n == 0)
        return;
    // indexOf gives -1 when the focus is outside every pane. Example: three panes, focus in the
    // first, step -1 gives (0 - 1 + 3) % 3 = 2, the last pane.
    const int at = static_cast<int>(m_panes.indexOf(QPointer<QWidget>(focusedPane())));
    const int to = at < 0 ? (step > 0 ? 0 : n - 1) : (at + step + n) % n;
    m_panes[to]->setFocus(Qt::ShortcutFocusReason);
}

void PaneFocus::onFocusChanged()
{
    // Once any pane or strip has been destroyed, nothing is recoloured or placed any more.
    for (const auto &widget : m_panes + m_frame) {
        if (!widget)
            return;
    }
    QWidget *focused = focusedPane();
    // In both groups: the window is inactive while one of its dialogs is up.
    for (int i = 0; i < m_panes.size(); ++i) {
        QWidget *pane = m_panes[i];
        QPalette palette = pane->palette();
        const bool has = pane == focused;
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            palette.setColor(group, QPalette::Highlight,
                             has ? m_highlights[i] : inactiveSelection());
            palette.setColor(group, QPalette::HighlightedText,
                             has ? m_highlightedTexts[i] : palette.color(group, QPalette::Text));
        }
        if (palette != pane->palette())
            pane->setPalette(palette);
    }
    if (!focused) {
        for (const auto &strip : m_frame)
            strip->hide();
        return;
    }
    // The frame sits one pixel clear of the pane and is kFrameWidth thick; with a width of 2, a
    // pane at x 10 gives strips starting at x 7.
    const QRect around = focused->geometry().adjusted(-kFrameWidth - 1, -kFrameWidth - 1,
                                                      kFrameWidth + 1, kFrameWidth + 1);
    const QRect strips[] = {
        QRect(around.left(), around.top(), around.width(), kFrameWidth),
        QRect(around.left(), around.bottom() - kFrameWidth + 1, around.width(), kFrameWidth),
        QRect(around.left(), around.top(), kFrameWidth, around.height()),
        QRect(around.right() - kFrameWidth + 1, around.top(), kFrameWidth, around.height()),
    };
    for (int i = 0; i < 4; ++i) {
        QPalette palette = m_frame[i]->palette();
        palette.setColor(QPalette::Window,
                         m_highlights[m_panes.indexOf(QPointer<QWidget>(focused))]);
        m_frame[i]->setPalette(palette);
        m_frame[i]->setGeometry(strips[i]);
        m_frame[i]->show();
    }
}

} // namespace tesselvo
