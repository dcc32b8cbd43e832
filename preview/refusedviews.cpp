/*
 * Stands in for the browser-engine views where the engine may not start: the preview window and
 * the example view each show one wrapped, selectable label giving the reason, and every call to
 * show a page does nothing.
 */
#include "preview/refusedviews.h"

#include <QCloseEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace tesselvo {

namespace {

QLabel *whyLabel(const QString &why, QWidget *parent)
{
    auto *label = new QLabel(why, parent);
    label->setObjectName(QStringLiteral("不能显示网页"));
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setMargin(12);
    return label;
}

} // namespace

RefusedPreviewWindow::RefusedPreviewWindow(const QString &why, QWidget *parent)
    : PreviewWindow(parent)
{
    // A window of its own even with a parent, as the working preview is.
    setWindowFlag(Qt::Window);
    setWindowTitle(QStringLiteral("网页预览"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(whyLabel(why, this));
}

void RefusedPreviewWindow::closeEvent(QCloseEvent *event)
{
    PreviewWindow::closeEvent(event);
    // Only an accepted close tells the editor the window is gone.
    if (event->isAccepted())
        emit closed();
}

RefusedExampleView::RefusedExampleView(const QString &why, QWidget *parent) : ExampleView(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(whyLabel(why, this));
}

} // namespace tesselvo
