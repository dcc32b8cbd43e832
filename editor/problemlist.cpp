/*
 * Gathers every mark the editor shows into one list ordered by position and lets the caret walk
 * through it. refresh merges the findings the highlighter keeps with each line and the
 * highlighter's structure marks, links structure marks to their causes, and builds messages for
 * the first kShown problems; entry and describe build messages for the rest by checking a line
 * afresh. A single-shot timer runs the gathering, and the highlighter's settled and marks-changed
 * signals restart it. An edit only flags the list stale, so step gathers first when needed. step
 * and goTo share m_current, the problem last gone to.
 */
#include "editor/problemlist.h"

#include "editor/sourcehighlighter.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>

namespace tesselvo {

namespace {

// The column from 1, a character outside the BMP counting one.
int columnOf(const QTextBlock &block, int position)
{
    const QString text = block.text();
    // The offset is clamped into the line, so a position past its end gives the column after its
    // last character.
    const int end = std::clamp(position - block.position(), 0, static_cast<int>(text.size()));
    int column = 1;
    for (int i = 0; i < end; ++i) {
        // A low surrogate right after a high one is the second half of one character and adds no
        // column: with "a", a surrogate pair, then "b", the "b" at offset 3 is column 3.
        if (!(text[i].isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate()))
            ++column;
    }
    return column;
}

} // namespace

ProblemList::ProblemList(QPlainTextEdit *editor, SourceHighlighter &highlighter, QObject *parent)
    : QObject(parent), m_editor(editor), m_highlighter(highlighter), m_pause(new QTimer(this))
{
    m_pause->setSingleShot(true);
    connect(m_pause, &QTimer::timeout, this, &ProblemList::refresh);
    // Both highlighter signals mean the marks may be final now, so they start the gathering timer;
    // a text change below only flags the list stale, since its marks are not yet settled.
    connect(&m_highlighter, &SourceHighlighter::checkSettled, this, &ProblemList::schedule);
    connect(&m_highlighter, &SourceHighlighter::structureMarksChanged, this,
            &ProblemList::schedule);
    connect(m_editor->document(), &QTextDocument::contentsChange, this,
            [this](int, int removed, int added) {
                // Only a change that removes or adds characters flags the list; a report of zero
                // on both leaves it.
                if (removed != 0 || added != 0)
                    m_stale = true;
            });
    schedule();
}

void ProblemList::schedule()
{
    m_stale = true;
    // Restarting the single-shot timer pushes a waiting gathering back, so on a long text a burst
    // of signals gathers once, 500 ms after the last; a short text gathers on the next pass of the
    // event loop.
    m_pause->start(m_editor->document()->characterCount() > kLongText ? kLongPauseMs : 0);
}

// Going to a problem takes the marks as they stand, even while a gathering
// waits for a pause.
void ProblemList::refreshIfStale()
{
    if (m_stale)
        refresh();
}

// One walk over the lines, taking the structure marks of each line along.
void ProblemList::refresh()
{
    // Stopping the timer keeps a gathering forced by step or a caller from running again when the
    // timer fires.
    m_pause->stop();
    m_stale = false;
    m_places.clear();
    const std::vector<SourceHighlighter::Structure> &structure = m_highlighter.structureMarks();
    std::size_t nextMark = 0;
    std::vector<Place> line;
    int number = 0;
    for (QTextBlock block = m_editor->document()->begin(); block.isValid();
         block = block.next(), ++number) {
        const std::vector<SourceHighlighter::LinePlace> &places
            = SourceHighlighter::linePlaces(block);
        const int start = block.position();
        const bool last = !block.next().isValid();
        // block.length counts the line end, so a mark at the line end belongs to this line.
        const int end = start + block.length();
        // A line with no kept findings is passed over when no structure mark starts before its
        // end; the last line takes every mark left, so a mark at or past the text's end still
        // appears.
        if (places.empty()
            && (nextMark == structure.size() || (!last && structure[nextMark].start >= end)))
            continue;
        line.clear();
        for (std::size_t i = 0; i < places.size(); ++i)
            line.push_back({start + places[i].start, places[i].length, places[i].kind, number,
                            static_cast<int>(i), -1});
        // Marks are taken in their stored order while each starts before this line's end, so the
        // walk relies on them being ordered by start; found keeps each mark's index in
        // structureMarks.
        for (; nextMark < structure.size() && (last || structure[nextMark].start < end);
             ++nextMark) {
            const SourceHighlighter::Structure &s = structure[nextMark];
            // As in the highlighter's colouring, a structure mark starting where a word finding
            // starts is left to that finding; an unencodable character does not count as one.
            const bool worded = std::any_of(places.begin(), places.end(), [&](const auto &p) {
                return p.kind != ProblemKind::Unencodable && start + p.start == s.start;
            });
            // A structure mark spanning nothing still gets one character.
            if (!worded)
                line.push_back({s.start, std::max(1, s.end - s.start), ProblemKind::Structure,
                                number, static_cast<int>(nextMark), -1});
        }
        // The stable sort keeps a line finding ahead of a structure mark at the same position;
        // lines come in order, so the whole list stays sorted by position, as step's binary
        // searches need.
        std::stable_sort(line.begin(), line.end(),
                         [](const Place &a, const Place &b) { return a.position < b.position; });
        m_places.insert(m_places.end(), line.begin(), line.end());
    }

    // A consequence's cause, where that is still marked.
    int highestMark = -1;
    for (const SourceHighlighter::Structure &s : structure)
        highestMark = std::max(highestMark, s.index);
    // Mark indexes are those given when the marks were set, and marks removed by an edit leave
    // gaps, so the table is sized by the highest index and holds -1 where no place stands.
    std::vector<int> placeOfMark(static_cast<std::size_t>(highestMark + 1), -1);
    for (std::size_t i = 0; i < m_places.size(); ++i) {
        if (m_places[i].kind == ProblemKind::Structure)
            placeOfMark[static_cast<std::size_t>(structure[m_places[i].found].index)]
                = static_cast<int>(i);
    }
    m_consequences.assign(m_places.size(), 0);
    for (Place &p : m_places) {
        if (p.kind != ProblemKind::Structure)
            continue;
        const int cause = structure[static_cast<std::size_t>(p.found)].cause;
        // A cause whose mark is gone or was not listed leaves cause at -1.
        if (cause >= 0 && cause <= highestMark) {
            p.cause = placeOfMark[static_cast<std::size_t>(cause)];
            if (p.cause >= 0)
                ++m_consequences[static_cast<std::size_t>(p.cause)];
        }
    }

    // The shown ones with their messages, each line checked once more.
    m_shown.clear();
    const int shown = std::min(count(), kShown);
    QList<Problem> lineProblems;
    int problemsOf = -1; // the line lineProblems holds
    for (int i = 0; i < shown; ++i) {
        const Place &p = m_places[static_cast<std::size_t>(i)];
        // A line's places are consecutive, so each line is checked afresh at most once here;
        // structure places need no line check, since their messages come with the marks.
        if (p.kind != ProblemKind::Structure && p.block != problemsOf) {
            lineProblems = m_highlighter.lineProblems(
                m_editor->document()->findBlockByNumber(p.block));
            problemsOf = p.block;
        }
        m_shown.append(makeEntry(i, &lineProblems));
    }
    // A remembered index past the new list's end is dropped so that step starts from the caret.
    if (m_current >= count())
        m_current = -1;
    emit changed();
}

ProblemList::Entry ProblemList::entry(int index)
{
    if (index < m_shown.size())
        return m_shown[index];
    // Past the shown problems, only this problem's line is checked again.
    const Place &p = m_places[static_cast<std::size_t>(index)];
    QList<Problem> lineProblems;
    if (p.kind != ProblemKind::Structure)
        lineProblems
            = m_highlighter.lineProblems(m_editor->document()->findBlockByNumber(p.block));
    return makeEntry(index, &lineProblems);
}

ProblemList::Entry ProblemList::makeEntry(int index, const QList<Problem> *lineProblems)
{
    const Place &p = m_places[static_cast<std::size_t>(index)];
    Entry e {{p.kind, p.position, p.length, {}, {}},
             p.block + 1,
             1,
             p.cause,
             m_consequences[static_cast<std::size_t>(index)],
             StructureKind::Misplaced};
    if (p.kind == ProblemKind::Structure) {
        const SourceHighlighter::Structure &s
            = m_highlighter.structureMarks()[static_cast<std::size_t>(p.found)];
        e.problem.message = s.message;
        e.problem.meant = s.meant;
        e.structure = s.kind;
    } else if (p.found < lineProblems->size()) {
        e.problem.message = (*lineProblems)[p.found].message;
        e.problem.meant = (*lineProblems)[p.found].meant;
    }
    e.column = columnOf(m_editor->document()->findBlockByNumber(p.block), p.position);
    return e;
}

void ProblemList::goTo(int index)
{
    if (index < 0 || index >= count())
        return;
    QTextCursor caret(m_editor->document());
    // A place may lie beyond the text after an edit not yet gathered; clamping to characterCount()
    // - 1 keeps the caret at the last valid position.
    caret.setPosition(std::min(m_places[static_cast<std::size_t>(index)].position,
                               m_editor->document()->characterCount() - 1));
    m_editor->setTextCursor(caret);
    m_editor->ensureCursorVisible();
    m_editor->activateWindow();
    m_editor->setFocus(Qt::OtherFocusReason);
    m_current = index;
    emit wentTo(index);
}

// From the problem last gone to while the caret still stands at it (more
// than one may start there); else from the caret.
int ProblemList::step(bool forward)
{
    refreshIfStale();
    const int n = count();
    if (n == 0)
        return -1;
    const int caret = m_editor->textCursor().position();
    // Stepping by index from the current problem visits, one at a time, several problems at one
    // position, wrapping at either end.
    if (m_current >= 0 && m_places[static_cast<std::size_t>(m_current)].position == caret)
        return forward ? (m_current + 1) % n : (m_current + n - 1) % n;
    const auto before = [](const Place &p, int at) { return p.position < at; };
    if (forward) {
        // Forward takes the first place strictly after the caret: with places at 5, 10, 10 and 20
        // and the caret at 10, index 3; none after it wraps to 0.
        const auto it = std::upper_bound(
            m_places.begin(), m_places.end(), caret,
            [](int at, const Place &p) { return at < p.position; });
        return it == m_places.end() ? 0 : static_cast<int>(it - m_places.begin());
    }
    // Backward takes the place before the first one at or after the caret: index 0 in that
    // example; none before it wraps to the last.
    const auto it = std::lower_bound(m_places.begin(), m_places.end(), caret, before);
    return it == m_places.begin() ? n - 1 : static_cast<int>(it - m_places.begin()) - 1;
}

QString ProblemList::goToNext()
{
    const int index = step(true);
    if (index < 0)
        return QStringLiteral("没有发现问题。");
    goTo(index);
    return describe(index);
}

QString ProblemList::goToPrevious()
{
    const int index = step(false);
    if (index < 0)
        return QStringLiteral("没有发现问题。");
    goTo(index);
    return describe(index);
}

QString ProblemList::describe(int index)
{
    const Entry e = entry(index);
    // Counts are given from 1, and line breaks in a message (a suffix's meaning is appended on a
    // line of its own) become spaces so the description stays on one line.
    return QStringLiteral("第 %1 处问题，共 %2 处（第 %3 行第 %4 列）：%5")
        .arg(index + 1)
        .arg(count())
        .arg(e.line)
        .arg(e.column)
        .arg(QString(e.problem.message).replace(QLatin1Char('\n'), QLatin1Char(' ')));
}

} // namespace tesselvo
