/*
 * Decides whether the browser engine may start in this process: the first overload reads the
 * effective user and two environment variables, and the second judges those values, so the
 * judgement can be tested without being root.
 */
#include "preview/browserengine.h"

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace tesselvo {

std::optional<QString> browserEngineRefusal()
{
#ifdef Q_OS_UNIX
    const bool root = ::geteuid() == 0;
#else
    const bool root = false;
#endif
    return browserEngineRefusal(root, qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"),
                                qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"));
}

std::optional<QString> browserEngineRefusal(bool root, bool sandboxDisabled,
                                            const QByteArray &chromiumFlags)
{
    // Any one of these lets it start: not root, the sandbox variable set, or --no-sandbox standing
    // as its own space-separated word among the flags.
    if (!root || sandboxDisabled || chromiumFlags.split(' ').contains("--no-sandbox"))
        return std::nullopt;
    return QStringLiteral(
        "Tesselvo "
        "正以管理员（root）身份运行，这时显示网页的浏览器引擎只能关掉它的沙箱保护才能启动。"
        "别人写的网页不该在没有这层保护时显示，所以这里不画网页；编辑、编译和保存都照常可用。\n\n"
        "请以普通用户身份运行 Tesselvo。"
        "（如果确实要在 root 下不用沙箱显示网页，可以设置环境变量 QTWEBENGINE_DISABLE_SANDBOX=1 "
        "后再启动。）");
}

} // namespace tesselvo
