/*
 * Builds the 查看 menu's two checkable actions. Each is set from saved or current state before its
 * toggled signal is connected.
 */
#include "app/viewmenu.h"

#include "shell/appsettings.h"
#include "shell/windowsizing.h"

#include <QPlainTextEdit>

namespace tesselvo {

ViewMenu::ViewMenu(QPlainTextEdit *editor, WindowSizing &sizing, QWidget *parent)
    : QMenu(QStringLiteral("查看"), parent), m_editor(editor)
{
    const AppSettings settings;
    m_wrap = addAction(QStringLiteral("自动换行"));
    m_wrap->setCheckable(true);
    m_wrap->setChecked(settings.wrapLines());
    // setChecked ran before the connection, so the saved setting is applied to the editor here by
    // hand.
    wrap(m_wrap->isChecked());
    connect(m_wrap, &QAction::toggled, this, [this](bool on) {
        wrap(on);
        AppSettings().setWrapLines(on);
    });

    m_resizable = addAction(QStringLiteral("可调整窗口大小"));
    m_resizable->setCheckable(true);
    m_resizable->setChecked(sizing.resizable());
    // The lambda holds sizing by reference, so the WindowSizing must outlive this menu.
    connect(m_resizable, &QAction::toggled, &sizing, [&sizing](bool on) { sizing.setResizable(on); });
}

// Wrapped, no line is wider than the editor: the bar below has nothing to
// scroll.
void ViewMenu::wrap(bool on)
{
    m_editor->setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    m_editor->setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
}

} // namespace tesselvo
