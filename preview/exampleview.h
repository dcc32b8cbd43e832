#pragma once

#include <QByteArray>
#include <QWidget>

#include <functional>

namespace tesselvo {

// Where the handbook draws an example as a browser shows it. The browser
// engine behind it is its own affair; the handbook works without one.
class ExampleView : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

    // Draws `page`, whose bytes are in `charset`, in place of the one
    // before. It stands alone: it reads no file, reaches no network and
    // runs no script, and its links lead nowhere.
    virtual void showExample(const QByteArray &page, const QByteArray &charset) = 0;
};

// How the handbook gets its view, given the widget it stands in.
using ExampleViewMaker = std::function<ExampleView *(QWidget *parent)>;

} // namespace tesselvo
