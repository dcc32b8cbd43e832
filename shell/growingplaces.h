#pragma once

#include <QObject>
#include <QRect>
#include <QSize>

#include <functional>
#include <vector>

class QWidget;

namespace tesselvo {

// Controls placed at fixed pixels (placedcontrols.h) in a window laid out
// for one outer size, which may grow past it when the window can be
// resized: each control moves by a share of the extra width and height and
// grows by another. At the laid-out size, or below it, every control is
// where it was placed.
class GrowingPlaces : public QObject
{
public:
    struct Share
    {
        double moveX = 0;
        double growX = 0;
        double moveY = 0;
        double growY = 0;
    };

    GrowingPlaces(QWidget *window, QWidget *client, QSize outer);

    // The control as it is placed now.
    void add(QWidget *control, Share share);
    // An area that `place` fills with what it holds, given the area's rect.
    void add(QRect laidOut, Share share, std::function<void(QRect)> place);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeAll();

    struct Entry
    {
        QRect laidOut;
        Share share;
        std::function<void(QRect)> place;
    };
    QWidget *m_window;
    QWidget *m_client;
    QSize m_outer;
    std::vector<Entry> m_entries;
};

} // namespace tesselvo
