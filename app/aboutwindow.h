#pragma once

#include <QDialog>

class QLabel;
class QTimer;

namespace tesselvo {

// The about window; its title's background takes a new colour every second.
class AboutWindow : public QDialog
{
    Q_OBJECT

public:
    explicit AboutWindow(QWidget *owner);

public slots:
    void onAboutTick();

private:
    QLabel *标签1 = nullptr; // the title
    QTimer *时钟1 = nullptr;
};

} // namespace tesselvo
