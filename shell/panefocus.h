#pragma once

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

namespace tesselvo {

// The panes of a window as the keyboard moves between them: F6 goes to the
// next pane, Shift+F6 to the one before, round at either end. The pane with
// the focus wears a frame in the selection colour around it; the others show
// their selections in a pale grey, so that only one looks as if typing would
// go there.
class PaneFocus : public QObject
{
    Q_OBJECT

public:
    // The panes in the order F6 visits them; they share one parent, where
    // the frame is drawn in the space around them.
    PaneFocus(QWidget *window, const QList<QWidget *> &panes);

    static constexpr int kFrameWidth = 2;
    // The selection colour of a pane without the focus.
    static QColor inactiveSelection() { return QColor(0xC8, 0xC8, 0xC8); }

    // The pane holding the focus (or a part of it), or none.
    QWidget *focusedPane() const;

    void next();
    void previous();

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void move(int step);
    void onFocusChanged();

    // Guarded: the window takes its panes down before this.
    QList<QPointer<QWidget>> m_panes;
    QList<QColor> m_highlights; // each pane's own selection colours
    QList<QColor> m_highlightedTexts;
    QList<QPointer<QWidget>> m_frame; // top, bottom, left, right
};

} // namespace tesselvo
