#pragma once

#include "checks.h"
#include "gbktext.h"
#include "page.h"

#include <QSyntaxHighlighter>
#include <QTextCharFormat>

#include <vector>

namespace tesselvo {

// Colours the command language as it is typed and marks what will not come
// out as the user likely means: a suffix or group heading of the command
// tree written inside a command, and a keyword in the page's visible text,
// which the translation replaces too. The marks carry a tooltip that says
// why; the text itself is never changed.
class SourceHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT

public:
    enum class Kind {
        CommandWord, // a keyword inside a command
        Bracket, // the angle brackets and the "/" of a closing command
        Value, // what follows "=" inside a command
        SuffixMistake, // a suffix or group heading inside a command
        KeywordInText, // a keyword outside the commands
        BrowserNote, // a command word that today's browsers ignore or read otherwise
    };

    explicit SourceHighlighter(QTextDocument *document);

    // How each kind is meant to look, tooltips aside.
    static QTextCharFormat format(Kind kind);

    // The editor's text colour and background. A kind keeps its own colour
    // only where that colour reads well on the background and stands apart
    // from the text colour; elsewhere it takes the text colour.
    void setTextColours(const QColor &text, const QColor &background);
    // Off, the whole text takes the text colour; the marks stay.
    void setColouring(bool on);
    bool colouring() const { return m_colouring; }

    // How each kind is shown with the present colours, tooltips aside.
    QTextCharFormat shownFormat(Kind kind) const;

    // The options pages are made with: in commands-only pages the visible
    // text keeps its keywords, so they are not marked.
    void setPageOptions(const PageOptions &options);
    // The line ends a save writes, which decide how far a pass's resume
    // point reaches into the next line.
    void setLineEnd(LineEnd lineEnd);

protected:
    void highlightBlock(const QString &text) override;

private:
    void mark(int start, int length, const QTextCharFormat &extra);
    static Kind markKind(FindingKind kind);
    static int packState(const LineState &state);
    static LineState unpackState(int packed);

    QColor m_text = Qt::black;
    QColor m_background = Qt::white;
    bool m_colouring = true;
    PageOptions m_options;
    LineEnd m_lineEnd = LineEnd::Lf;
    std::vector<qsizetype> m_unitOfByte; // reused from line to line
};

} // namespace tesselvo
