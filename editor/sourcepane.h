#pragma once

#include <QObject>
#include <QString>

class QColor;
class QFont;
class QListWidget;

namespace tesselvo {

class CommandTree;
class Completion;
class PageSettings;
class ProblemList;
class SourceEditor;
class SourceHighlighter;
class StructureMarker;

// The three panes the text is written in, as one: the command tree, the
// code editor with its colours and marks, and the suggestion list. A word
// picked in the tree goes to the end of the text; the list offers the
// words that begin with the text's last character, and one taken in
// replaces it; the page's structure is checked after pauses (or on
// request) and its findings marked, and every mark is gathered into the
// problem list. The window places the panes; this wires them.
class SourcePane : public QObject
{
    Q_OBJECT

public:
    SourcePane(CommandTree *tree, SourceEditor *editor, QListWidget *suggestions,
               const PageSettings &settings, QObject *parent);

    SourceEditor *editor() const { return m_editor; }
    SourceHighlighter &highlighter() const { return *m_highlighter; }
    StructureMarker &structure() const { return *m_structure; }
    Completion &completion() const { return *m_completion; }
    // Every marked problem of the text, gathered as the marks settle.
    ProblemList &problems() const { return *m_problems; }

    // The editor's font and text colour; the text itself is left alone.
    void setFont(const QFont &font, const QColor &colour);
    // 检查网页结构: checks the text as it stands, whatever its length, and
    // says what was found.
    void checkStructure();
    // Says `message` beside the editor for a while, and to screen readers.
    void tell(const QString &message);

private:
    void onCommandItemChosen();
    void onTextChanged();
    void onSuggestionChosen();
    void appendToSource(const QString &text);

    CommandTree *m_tree;
    SourceEditor *m_editor;
    QListWidget *m_suggestions;
    SourceHighlighter *m_highlighter;
    StructureMarker *m_structure;
    Completion *m_completion;
    ProblemList *m_problems;
    bool m_toldStructureOnRequest = false; // that a long text is checked on request
};

} // namespace tesselvo
