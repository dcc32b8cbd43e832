#pragma once

#include "preview/exampleview.h"

#include <QObject>

#include <array>
#include <cstddef>
#include <optional>
#include <utility>

class QMenu;
class QPlainTextEdit;
class QWidget;

namespace tesselvo {

class HandbookWindow;
class SourceDocument;

// What 帮助 offers a person learning the words: 命令手册 (F1), opened at the
// word the caret is on, and 示例网页, each example coming in as a new text.
// The handbook's window is made when first asked for and stays beside the
// main window.
class HandbookOpener : public QObject
{
    Q_OBJECT

public:
    HandbookOpener(QWidget *owner, QPlainTextEdit *editor, SourceDocument &document);

    // Puts 命令手册 and the 示例网页 submenu into `help`.
    void addTo(QMenu *help);

    // How the examples are drawn; until it is given, the handbook shows them
    // as text alone. Before the handbook is first opened.
    void setExampleViewMaker(ExampleViewMaker maker);
    // 命令手册, open at the tree word `word` (its suffix left off), or where
    // it was when the tree holds no such word.
    void show(const QString &word);
    // At the word the caret is on or just after; at the top when there is none.
    void showAtCaret();
    // The handbook, once it has been opened.
    HandbookWindow *window() const { return m_window; }

    // An example as a new text of its own, not as the resource's file:
    // saving it asks for a name.
    void openExample(const QString &resource);
    // The example sources 示例网页 offers, as the resources that hold them,
    // each with its name in the menu.
    static const std::array<std::pair<const char16_t *, const char16_t *>, 3> kExamples;

private:
    void showAt(std::optional<std::size_t> index);

    QWidget *m_owner;
    QPlainTextEdit *m_editor;
    SourceDocument &m_document;
    ExampleViewMaker m_exampleViewMaker;
    HandbookWindow *m_window = nullptr;
};

} // namespace tesselvo
