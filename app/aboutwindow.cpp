/*
 * Builds a modal about window holding a title label and a wrapped description at fixed places,
 * then starts a one-second timer whose every tick gives the title a new random background colour.
 * The timer runs for as long as the dialog exists, since nothing stops it.
 */
#include "app/aboutwindow.h"

#include "shell/blockingwindow.h"
#include "shell/fontfallback.h"
#include "shell/outersize.h"
#include "shell/placedcontrols.h"
#include "shell/programcaption.h"

#include <QTimer>

#include <chrono>
#include <random>

namespace tesselvo {

AboutWindow::AboutWindow(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("aboutWindow"));
    // The window has no title of its own; screen readers say its menu item.
    setAccessibleName(QStringLiteral("关于"));
    setModal(true);
    keepBlockingWindowInView(this);
    // The face and size these windows were laid out for.
    setFont(namedFont(QStringLiteral("宋体"), 12));

    标签1 = textLabel(this, "标签1", programCaption(), 56, 16, 304, 48);
    标签1->setAlignment(Qt::AlignCenter);
    标签1->setFont(namedFont(QStringLiteral("方正舒体"), 29, true));
    // Without this the label would not paint its palette's Window colour, and the colour set on
    // each tick would never show.
    标签1->setAutoFillBackground(true);

    textLabel(this, "标签2",
              QStringLiteral("    您或许很希望编网页,但网页中英语太多使您寸步难行,"
                             "现在您可以不用一点英语就可以用本软件编出您想要的网页!"
                             "本软件由 Tesselvo 开发组制作,欢迎来信:tesselvo@example.com。"),
              24, 72, 384, 56, true);

    // Parented to the dialog, so it is deleted with it and stops ticking then.
    时钟1 = new QTimer(this);
    时钟1->setObjectName(QStringLiteral("时钟1"));
    时钟1->setInterval(1000);
    connect(时钟1, &QTimer::timeout, this, &AboutWindow::onAboutTick);
    时钟1->start();

    keepOuterSize(this, QSize(438, 163));
    move(50, 50);
}

void AboutWindow::onAboutTick()
{
    // A fresh generator is seeded from the clock on each tick, with the count narrowed to the
    // generator's result type, so every tick draws three new components from 0 to 255.
    std::mt19937 random(static_cast<std::mt19937::result_type>(
        std::chrono::high_resolution_clock::now().time_since_epoch().count()));
    std::uniform_int_distribution<int> component(0, 255);
    const int red = component(random);
    const int green = component(random);
    const int blue = component(random);
    QPalette palette = 标签1->palette();
    palette.setColor(QPalette::Window, QColor(red, green, blue));
    // The text stays black whatever background was drawn.
    palette.setColor(QPalette::WindowText, Qt::black);
    标签1->setPalette(palette);
}

} // namespace tesselvo
