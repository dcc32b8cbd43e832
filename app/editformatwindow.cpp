#include "app/editformatwindow.h"

#include "shell/blockingwindow.h"
#include "shell/fontfallback.h"
#include "shell/outersize.h"
#include "shell/placedcontrols.h"

namespace tesselvo {

namespace {

const QString kExampleAddress = QStringLiteral("www.example.com");

} // namespace

EditFormatWindow::EditFormatWindow(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("editFormatWindow"));
    // The window has no title of its own; screen readers say its menu item.
    setAccessibleName(QStringLiteral("编辑格式"));
    setModal(true);
    keepBlockingWindowInView(this);
    // The face and size these windows were laid out for.
    setFont(namedFont(QStringLiteral("宋体"), 12));
    const QString rule = QStringLiteral(
                             "本程序的所有命令(除方法外)在前后均需要加上<>,如:<开始>;<结束>;"
                             "而方法需要在所包含的命令后加上,如:<背景音乐 音乐位置=")
        + kExampleAddress + QStringLiteral("\\123\\3445dfdsfsd\\dkfjss\\hhshda.MP3>;<链接=")
        + kExampleAddress + QStringLiteral(">");
    textLabel(this, "标签1", rule, 8, 8, 336, 56, true);
    keepOuterSize(this, QSize(355, 99));
    move(50, 50);
}

} // namespace tesselvo
