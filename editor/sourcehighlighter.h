#pragma once

#include "compiler/compile.h"
#include "compiler/sourcechecks.h"
#include "document/pagesettings.h"
#include "editor/problem.h"
#include "editor/sourceeditor.h"
#include "editor/structuremarker.h"
#include "files/gbktext.h"

#include <QObject>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>

#include <chrono>
#include <limits>
#include <vector>

class QPlainTextEdit;
class QTextDocument;
class QTimer;

namespace tesselvo {

// Colours the command language as it is typed and marks what will not come
// out as the user likely means: a suffix or group heading of the command
// tree written inside a command, and a keyword in the page's visible text,
// which the translation replaces too. The marks carry a tooltip that says
// why; the text itself is never changed.
//
// Each line is checked with what the line before it left (whether it ends
// inside a command, how far the passes reach into the next line), so a
// line's marks depend on every line above it. A long text is therefore
// checked from the top in short steps between the user's events, and only
// the lines the editor shows get their colours: ahead of the checked part
// with what is known so far, exactly once the check has passed them. An
// edit checks again from its line on, as far as what the lines leave
// changes.
class SourceHighlighter : public QObject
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
        StructureMistake, // where the page's structure is wrong (see StructureMarker)
    };

    // Longer lines (in characters) are shown without colours or marks.
    static constexpr int kLongestColouredLine = 100'000;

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

    // How pages are made, followed from now on: in commands-only pages the
    // visible text keeps its keywords, so they are not marked, and the line
    // ends decide how far a pass's resume point reaches into the next line.
    // Without settings the text is marked as the default page makes it.
    void follow(const PageSettings &settings);

    // The editor whose shown lines are coloured. Without one, every line
    // counts as shown.
    void setView(QPlainTextEdit *view);

    // The findings of the last check of the page's structure, each marked
    // with its message as tooltip. They move with the text as it is edited
    // until the next check replaces them; where a word finding starts at
    // the same place, the word finding is shown.
    void setStructureMarks(const QList<StructureMark> &marks);
    int structureMarkCount() const { return static_cast<int>(m_structure.size()); }

    // A structure mark where it stands now.
    struct Structure
    {
        int start;
        int end;
        QString message;
        QStringList meant;
        StructureKind kind;
        int index; // among the marks as they were handed over
        int cause; // the index of the mark whose finding made this one, or -1
    };
    // In the text's order.
    const std::vector<Structure> &structureMarks() const { return m_structure; }

    // Where the last check of a line found something, in the line's order
    // of the word findings, then the characters GBK cannot hold. Kept with
    // each line as the check passes it, so a list of every problem of a long
    // text costs no second check; final once the check has settled.
    struct LinePlace
    {
        int start; // in the line
        int length;
        ProblemKind kind;
        bool operator==(const LinePlace &other) const
        {
            return start == other.start && length == other.length && kind == other.kind;
        }
    };
    static const std::vector<LinePlace> &linePlaces(const QTextBlock &block);
    // The same findings of one line with what their marks say, the line
    // checked again with what the line above it left.
    QList<Problem> lineProblems(const QTextBlock &block);

    // Whether every line has been checked, so that the shown colours are
    // final.
    bool settled() const { return m_settled; }
    // Checks the whole text and colours the shown lines now.
    void rehighlight();
    // At most this many lines are checked in one step between events (the
    // time a step may take is bounded as well).
    void setStepLines(int lines) { m_stepLines = lines; }

signals:
    // The check has reached the end of the text.
    void checkSettled();
    // New structure marks were handed over.
    void structureMarksChanged();

private:
    void onContentsChange(int from, int removed, int added);
    void checkAgain();
    void step();
    void advance(std::chrono::steady_clock::time_point deadline);
    void onViewUpdated();
    void recolour(int from, int to);
    void colourShown();
    int shownFirst() const;
    int shownLast() const;

    // Checks one line from `state` (updated to what the line leaves); with
    // `formats`, fills m_formats with the line's look.
    void checkBlock(const QTextBlock &block, LineState &state, bool formats);
    void applyFormats(QTextBlock block);
    LineState stateBefore(const QTextBlock &block) const;
    void mark(int start, int length, const QTextCharFormat &extra);

    static Kind markKind(ProblemKind kind);
    static ProblemKind problemKind(FindingKind kind);
    static int packState(const LineState &state);
    static LineState unpackState(int packed);

    QTextDocument *m_document;
    QPlainTextEdit *m_view = nullptr;
    QTimer *m_stepTimer;
    QTimer *m_shownTimer;

    QColor m_text = Qt::black;
    QColor m_background = Qt::white;
    bool m_colouring = true;
    const PageSettings *m_settings = nullptr;

    // Every line above the frontier has its state: what it leaves to the
    // next line, kept as the block's user state. A line at or below it
    // whose state is -1 has not been checked since it changed; every other
    // line there was checked with the state its line above has now, except
    // the frontier's own line when `m_frontierForced`, whose line above
    // changed while the check paused. No line past `m_lastUnchecked`'s
    // line is -1, so once the states stop changing beyond it the whole text
    // is checked.
    QTextCursor m_frontier;
    QTextCursor m_lastUnchecked;
    bool m_frontierForced = false;
    bool m_settled = true;
    int m_stepLines = 1 << 30;

    // The first shown line, and the lines whose colours may be out of date
    // (as block numbers).
    int m_shownFirst = 0;
    int m_recolourFrom = 0;
    int m_recolourTo = std::numeric_limits<int>::max();

    // The line's findings as stretches of its text, messages only when
    // asked for.
    struct LineFinding
    {
        int from;
        int to;
        ProblemKind kind;
        QString message;
        QStringList meant;
    };
    void lineFindings(const QString &text, const QByteArray &bytes, qsizetype textBytes,
                      const CheckedLine &checked, bool messages, std::vector<LineFinding> &out);
    void keepPlaces(QTextBlock block, const std::vector<LineFinding> &found);

    // Kept as places moved along at each change rather than as cursors:
    // the document moves every cursor it has at each line it takes in, so
    // a few hundred of them would double the time a long file takes to
    // open.
    void moveStructureMarks(int from, int removed, int added);
    std::vector<Structure> m_structure; // in the text's order

    std::vector<qsizetype> m_unitOfByte; // reused from line to line
    std::vector<QTextCharFormat> m_formats; // the look of the line being coloured
    std::vector<LineFinding> m_found; // reused from line to line
};

} // namespace tesselvo
