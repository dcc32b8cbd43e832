#include "editor/sourcehighlighter.h"

#include "editor/contrast.h"
#include "editor/suffixes.h"
#include "files/gbktext.h"

#include <QColor>
#include <QFontMetrics>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <vector>

namespace tesselvo {

namespace {

struct Style
{
    SourceHighlighter::Kind kind;
    QRgb foreground; // 0: the editor's own text colour
    QTextCharFormat::UnderlineStyle underline;
    QRgb underlineColour;
};

constexpr Style kStyles[] = {
    {SourceHighlighter::Kind::CommandWord, 0xFF0000A0, QTextCharFormat::NoUnderline, 0},
    {SourceHighlighter::Kind::Bracket, 0xFF9000A0, QTextCharFormat::NoUnderline, 0},
    {SourceHighlighter::Kind::Value, 0xFF007000, QTextCharFormat::NoUnderline, 0},
    {SourceHighlighter::Kind::SuffixMistake, 0, QTextCharFormat::WaveUnderline, 0xFFFF0000},
    {SourceHighlighter::Kind::KeywordInText, 0, QTextCharFormat::SingleUnderline, 0xFFFF8000},
    {SourceHighlighter::Kind::BrowserNote, 0, QTextCharFormat::DashUnderline, 0xFF0070C0},
    {SourceHighlighter::Kind::StructureMistake, 0, QTextCharFormat::SingleUnderline, 0xFF8A00E6},
};

// A distance weighted the way the eye weighs red, green and blue; closer
// than this, a coloured word is not told apart from the text around it.
bool standsApart(const QColor &a, const QColor &b)
{
    const double meanRed = (a.red() + b.red()) / 2.0;
    const double red = a.red() - b.red(), green = a.green() - b.green(), blue = a.blue() - b.blue();
    const double distance = std::sqrt((2 + meanRed / 256) * red * red + 4 * green * green
                                      + (2 + (255 - meanRed) / 256) * blue * blue);
    return distance >= 100;
}

using Clock = std::chrono::steady_clock;

// An edit checks the lines after it for this long before the rest goes to
// the steps between events; a step between events lasts about this long. Both
// stay well inside the time of a screen refresh, so typing never waits.
constexpr auto kEditTime = std::chrono::milliseconds(5);
constexpr auto kStepTime = std::chrono::milliseconds(4);

} // namespace

SourceHighlighter::SourceHighlighter(QTextDocument *document)
    : QObject(document), m_document(document), m_stepTimer(new QTimer(this)),
      m_shownTimer(new QTimer(this)), m_frontier(document), m_lastUnchecked(document)
{
    connect(m_stepTimer, &QTimer::timeout, this, &SourceHighlighter::step);
    // Where the view stands is asked once its layout has taken in a change.
    m_shownTimer->setSingleShot(true);
    connect(m_shownTimer, &QTimer::timeout, this, &SourceHighlighter::onViewUpdated);
    // A document tells of changes only once it has a layout.
    document->documentLayout();
    connect(document, &QTextDocument::contentsChange, this, &SourceHighlighter::onContentsChange);
    checkAgain();
}

QTextCharFormat SourceHighlighter::format(Kind kind)
{
    QTextCharFormat f;
    for (const Style &style : kStyles) {
        if (style.kind != kind)
            continue;
        if (style.foreground)
            f.setForeground(QColor::fromRgba(style.foreground));
        if (style.underline != QTextCharFormat::NoUnderline) {
            f.setUnderlineStyle(style.underline);
            f.setUnderlineColor(QColor::fromRgba(style.underlineColour));
        }
    }
    // Qt's wave is a pixel or two high at the usual sizes, too faint alone
    // for what a mistake mark says: a pale red behind the characters too.
    // The structure's marks are mistakes as well: a solid violet line (a
    // wave as faint as the red one would be lost among the violet brackets)
    // on a violet as strong as that red.
    if (kind == Kind::SuffixMistake)
        f.setBackground(QColor(0xFF, 0xC4, 0xC4));
    if (kind == Kind::StructureMistake)
        f.setBackground(QColor(0xDC, 0xC0, 0xFF));
    return f;
}

void SourceHighlighter::setTextColours(const QColor &text, const QColor &background)
{
    if (text == m_text && background == m_background)
        return;
    m_text = text;
    m_background = background;
    recolour(0, std::numeric_limits<int>::max());
    colourShown();
}

void SourceHighlighter::setColouring(bool on)
{
    if (on == m_colouring)
        return;
    m_colouring = on;
    recolour(0, std::numeric_limits<int>::max());
    colourShown();
}

QTextCharFormat SourceHighlighter::shownFormat(Kind kind) const
{
    QTextCharFormat f = format(kind);
    if (!f.hasProperty(QTextFormat::ForegroundBrush))
        return f;
    const QColor colour = f.foreground().color();
    if (!m_colouring || contrastRatio(colour, m_background) < kLeastContrast
        || !standsApart(colour, m_text))
        f.clearForeground();
    return f;
}

void SourceHighlighter::follow(const PageSettings &settings)
{
    m_settings = &settings;
    connect(&settings, &PageSettings::changed, this, &SourceHighlighter::checkAgain);
    checkAgain();
}

void SourceHighlighter::setView(QPlainTextEdit *view)
{
    m_view = view;
    connect(view, &QPlainTextEdit::updateRequest, m_shownTimer, qOverload<>(&QTimer::start));
    recolour(0, std::numeric_limits<int>::max());
    m_shownTimer->start();
}

void SourceHighlighter::setStructureMarks(const QList<StructureMark> &marks)
{
    m_structure.clear();
    m_structure.reserve(static_cast<std::size_t>(marks.size()));
    for (const StructureMark &m : marks) {
        const int last = std::max(0, m_document->characterCount() - 1);
        m_structure.push_back({std::min(m.position, last), std::min(m.position + m.length, last),
                               m.message, m.meant, m.kind, static_cast<int>(m_structure.size()),
                               m.cause});
    }
    recolour(0, std::numeric_limits<int>::max());
    colourShown();
    emit structureMarksChanged();
}

void SourceHighlighter::rehighlight()
{
    checkAgain();
    advance(Clock::time_point::max());
    colourShown();
}

// Every line's state is unknown: the check starts again from the top.
void SourceHighlighter::checkAgain()
{
    for (QTextBlock block = m_document->begin(); block.isValid(); block = block.next())
        block.setUserState(-1);
    m_frontier.setPosition(0);
    m_frontierForced = false;
    m_lastUnchecked.setPosition(m_document->lastBlock().position());
    m_settled = false;
    recolour(0, std::numeric_limits<int>::max());
    colourShown();
    m_stepTimer->start();
}

// As a cursor moves: text typed where a mark starts comes before it. A mark
// whose text went whole goes with it (a new text leaves none of the old
// text's marks behind).
void SourceHighlighter::moveStructureMarks(int from, int removed, int added)
{
    const auto moved = [&](int at) {
        if (at < from)
            return at;
        return at >= from + removed ? at + added - removed : from;
    };
    const auto gone = [&](const Structure &s) {
        return removed > 0 && s.start >= from && s.end <= from + removed;
    };
    m_structure.erase(std::remove_if(m_structure.begin(), m_structure.end(), gone),
                      m_structure.end());
    for (Structure &s : m_structure) {
        s.start = moved(s.start);
        s.end = moved(s.end);
    }
}

void SourceHighlighter::onContentsChange(int from, int removed, int added)
{
    moveStructureMarks(from, removed, added);
    const QTextBlock first = m_document->findBlock(from);
    if (!first.isValid())
        return;
    QTextBlock last = m_document->findBlock(from + added);
    if (!last.isValid())
        last = m_document->lastBlock();
    // The changed lines are unchecked.
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        block.setUserState(-1);
        if (block == last)
            break;
    }
    if (m_lastUnchecked.position() < last.position())
        m_lastUnchecked.setPosition(last.position());
    recolour(first.blockNumber(), last.blockNumber());
    if (m_settled || m_frontier.block().blockNumber() >= first.blockNumber()) {
        // The line the check paused at may have been checked with a line
        // above that has changed since; it is checked again when the check
        // comes by.
        if (!m_settled) {
            QTextBlock paused = m_frontier.block();
            paused.setUserState(-1);
            if (m_lastUnchecked.position() < paused.position())
                m_lastUnchecked.setPosition(paused.position());
        }
        m_frontier.setPosition(first.position());
        m_frontierForced = false;
        m_settled = false;
        advance(Clock::now() + kEditTime);
    }
    colourShown();
    if (!m_settled)
        m_stepTimer->start();
}

void SourceHighlighter::step()
{
    advance(Clock::now() + kStepTime);
    colourShown();
}

// Checks lines from the frontier on until `deadline`, the end of the text,
// or the line count of a step. A line checked with the state its line above
// has kept is passed over.
void SourceHighlighter::advance(Clock::time_point deadline)
{
    if (m_settled)
        return;
    QTextBlock block = m_frontier.block();
    int number = block.blockNumber();
    const int startNumber = number;
    bool changed = m_frontierForced;
    int lines = 0;
    while (block.isValid()) {
        const int old = block.userState();
        if (!changed && old >= 0) {
            if (block.position() > m_lastUnchecked.position()) {
                block = QTextBlock(); // nothing below is unchecked
                break;
            }
            block = block.next();
            ++number;
            if ((number & 255) == 0 && Clock::now() >= deadline)
                break;
            continue;
        }
        LineState state = stateBefore(block);
        checkBlock(block, state, false);
        const int packed = packState(state);
        block.setUserState(packed);
        changed = old < 0 || packed != old;
        block = block.next();
        ++number;
        if (++lines >= m_stepLines || Clock::now() >= deadline)
            break;
    }
    // The shown lines' colours are final once the check has passed them.
    recolour(startNumber, number);
    if (block.isValid()) {
        m_frontier.setPosition(block.position());
        m_frontierForced = changed;
        return;
    }
    m_frontier.movePosition(QTextCursor::End);
    m_frontierForced = false;
    m_lastUnchecked.setPosition(0);
    m_settled = true;
    m_stepTimer->stop();
    emit checkSettled();
}

void SourceHighlighter::onViewUpdated()
{
    if (!m_view)
        return;
    const int first = m_view->cursorForPosition(QPoint(0, 0)).blockNumber();
    if (first != m_shownFirst) {
        m_shownFirst = first;
        recolour(0, std::numeric_limits<int>::max());
    }
    colourShown();
}

int SourceHighlighter::shownFirst() const
{
    return m_view ? m_shownFirst : 0;
}

// The view does not wrap lines, so the lines it shows follow from its height.
int SourceHighlighter::shownLast() const
{
    const int lastBlock = m_document->blockCount() - 1;
    if (!m_view)
        return lastBlock;
    const int lineHeight = std::max(1, QFontMetrics(m_document->defaultFont()).lineSpacing());
    return std::min(lastBlock, m_shownFirst + m_view->viewport()->height() / lineHeight + 1);
}

// The lines from block `from` to block `to` may look different now.
void SourceHighlighter::recolour(int from, int to)
{
    m_recolourFrom = std::min(m_recolourFrom, from);
    m_recolourTo = std::max(m_recolourTo, to);
}

// Colours the shown lines that may look different now.
void SourceHighlighter::colourShown()
{
    const int first = std::max(shownFirst(), m_recolourFrom);
    const int last = std::min(shownLast(), m_recolourTo);
    m_recolourFrom = std::numeric_limits<int>::max();
    m_recolourTo = -1;
    QTextBlock block = m_document->findBlockByNumber(first);
    for (int number = first; block.isValid() && number <= last; ++number) {
        applyFormats(block);
        block = block.next();
    }
}

// What the line above left; the first line starts afresh. Below the
// frontier this is the best known so far.
LineState SourceHighlighter::stateBefore(const QTextBlock &block) const
{
    const QTextBlock above = block.previous();
    return above.isValid() ? unpackState(above.userState()) : LineState();
}

// Gives the block its look, leaving alone what an input method shows in it.
void SourceHighlighter::applyFormats(QTextBlock block)
{
    // A line of megabytes (a page saved without line ends) goes uncoloured:
    // a look for each of its millions of characters would hold the window
    // for many seconds. It is still checked for the lines below it.
    if (block.length() > kLongestColouredLine) {
        if (!block.layout()->formats().isEmpty()) {
            block.layout()->clearFormats();
            m_document->markContentsDirty(block.position(), block.length());
        }
        return;
    }
    LineState state = stateBefore(block);
    checkBlock(block, state, true);
    QTextLayout *layout = block.layout();
    const QList<QTextLayout::FormatRange> old = layout->formats();
    const int preeditStart = layout->preeditAreaPosition();
    const int preeditLength = static_cast<int>(layout->preeditAreaText().size());
    QList<QTextLayout::FormatRange> ranges;
    if (preeditLength != 0) {
        for (const QTextLayout::FormatRange &range : old) {
            if (range.start >= preeditStart
                && range.start + range.length <= preeditStart + preeditLength)
                ranges << range;
        }
    }
    const int n = static_cast<int>(m_formats.size());
    const QTextCharFormat plain;
    for (int i = 0; i < n;) {
        if (m_formats[i] == plain) {
            ++i;
            continue;
        }
        QTextLayout::FormatRange range;
        range.start = i;
        range.format = m_formats[i];
        while (i < n && m_formats[i] == range.format)
            ++i;
        range.length = i - range.start;
        if (preeditLength != 0) {
            if (range.start >= preeditStart)
                range.start += preeditLength;
            else if (range.start + range.length >= preeditStart)
                range.length += preeditLength;
        }
        ranges << range;
    }
    const auto same = [](const QTextLayout::FormatRange &a, const QTextLayout::FormatRange &b) {
        return a.start == b.start && a.length == b.length && a.format == b.format;
    };
    if (ranges.size() == old.size() && std::equal(ranges.begin(), ranges.end(), old.begin(), same))
        return;
    layout->setFormats(ranges);
    m_document->markContentsDirty(block.position(), block.length());
}

// Adds `extra` to what the characters already show, a run of equal formats
// at a time.
void SourceHighlighter::mark(int start, int length, const QTextCharFormat &extra)
{
    for (int i = start; i < start + length;) {
        const QTextCharFormat base = m_formats[static_cast<std::size_t>(i)];
        int end = i + 1;
        while (end < start + length && m_formats[static_cast<std::size_t>(end)] == base)
            ++end;
        QTextCharFormat f = base;
        f.merge(extra);
        std::fill(m_formats.begin() + i, m_formats.begin() + end, f);
        i = end;
    }
}

// The line is looked at as the page is made from it: its GBK bytes with the
// line end a save writes, checked with what the line before it left.
void SourceHighlighter::checkBlock(const QTextBlock &block, LineState &state, bool formats)
{
    const QString text = block.text();
    QByteArray bytes = encodeGbkLine(text, m_unitOfByte);
    const qsizetype textBytes = bytes.size();
    if (block.next().isValid())
        bytes += m_settings && m_settings->lineEnd() == LineEnd::CrLf ? "\r\n" : "\n";
    const std::string_view line(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    const CheckedLine checked
        = checkLine(line, state, m_settings ? m_settings->options() : PageOptions());
    lineFindings(text, bytes, textBytes, checked, formats, m_found);
    if (!formats) {
        keepPlaces(block, m_found);
        return;
    }
    m_formats.assign(static_cast<std::size_t>(text.size()), QTextCharFormat());

    // Byte ranges of the line as ranges of the block's text.
    const auto unitAt = [&](std::size_t byte) {
        return byte < static_cast<std::size_t>(textBytes) ? static_cast<int>(m_unitOfByte[byte])
                                                          : static_cast<int>(text.size());
    };
    const auto markBytes = [&](std::size_t start, std::size_t length, const QTextCharFormat &f) {
        const int from = unitAt(start);
        const int to = unitAt(start + length);
        if (to > from)
            mark(from, to - from, f);
    };
    // Brackets (and the "/" of a closing command) and values.
    for (const TextSpan &span : checked.spans) {
        if (!span.command)
            continue;
        const std::size_t end = span.start + span.length;
        const bool opens = !(span.start == 0 && checked.startedInside);
        if (opens) {
            const bool closing = span.start + 1 < end && line[span.start + 1] == '/';
            markBytes(span.start, closing ? 2 : 1, shownFormat(Kind::Bracket));
        }
        if (line[end - 1] == '>')
            markBytes(end - 1, 1, shownFormat(Kind::Bracket));
    }
    for (std::size_t i = 0; i < checked.inValue.size();) {
        if (!checked.inValue[i]) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < checked.inValue.size() && checked.inValue[end])
            ++end;
        markBytes(i, end - i, shownFormat(Kind::Value));
        i = end;
    }
    // Command words: what the page replaces inside a command, a value's
    // words keeping the value's colour.
    std::vector<bool> noted(line.size(), false);
    for (const Finding &f : checked.findings)
        std::fill_n(noted.begin() + static_cast<std::ptrdiff_t>(f.start), f.length,
                    f.kind == FindingKind::KeywordInText);
    for (const Replacement &r : checked.replaced) {
        if (!noted[r.start] && !checked.inValue[r.start])
            markBytes(r.start, r.length, shownFormat(Kind::CommandWord));
    }
    // The findings, each with its message.
    for (const LineFinding &f : m_found) {
        QTextCharFormat mark = shownFormat(markKind(f.kind));
        mark.setToolTip(f.message);
        if (!f.meant.isEmpty())
            mark.setProperty(kMeantWords, f.meant.join(u'\n'));
        if (f.to > f.from)
            this->mark(f.from, f.to - f.from, mark);
    }
    // The page's structure, from its last check.
    const int blockStart = block.position();
    const int blockEnd = blockStart + static_cast<int>(text.size());
    auto it = std::lower_bound(m_structure.begin(), m_structure.end(), blockStart,
                               [](const Structure &s, int at) { return s.start < at; });
    for (; it != m_structure.end() && it->start <= blockEnd; ++it) {
        const int from = it->start - blockStart;
        int to = std::min(it->end, blockEnd) - blockStart;
        if (to <= from) // a word emptied by an edit, or a place at the line's end
            to = std::min(from + 1, static_cast<int>(text.size()));
        if (to <= from)
            continue;
        const bool worded = std::any_of(m_found.begin(), m_found.end(), [&](const LineFinding &f) {
            return f.kind != ProblemKind::Unencodable && f.from == from;
        });
        if (worded)
            continue;
        QTextCharFormat mark = shownFormat(Kind::StructureMistake);
        mark.setToolTip(it->message);
        if (!it->meant.isEmpty())
            mark.setProperty(kMeantWords, it->meant.join(u'\n'));
        this->mark(from, to - from, mark);
    }
}

// The word findings in the line's order, then the characters GBK cannot
// hold, which the line's bytes show as "?": a save or compile would refuse
// them.
void SourceHighlighter::lineFindings(const QString &text, const QByteArray &bytes,
                                     qsizetype textBytes, const CheckedLine &checked,
                                     bool messages, std::vector<LineFinding> &out)
{
    out.clear();
    const auto unitAt = [&](std::size_t byte) {
        return byte < static_cast<std::size_t>(textBytes) ? static_cast<int>(m_unitOfByte[byte])
                                                          : static_cast<int>(text.size());
    };
    for (const Finding &f : checked.findings) {
        LineFinding found {unitAt(f.start), unitAt(f.start + f.length), problemKind(f.kind), {}, {}};
        if (messages) {
            found.message
                = QString::fromUtf8(f.message.data(), static_cast<qsizetype>(f.message.size()));
            if (f.kind == FindingKind::Suffix) {
                const QString written = text.mid(found.from, found.to - found.from);
                for (const Suffix &suffix : suffixes()) {
                    if (suffix.text == written && !suffix.meaning.isEmpty())
                        found.message
                            += QStringLiteral("\n它在命令树里的意思是：%1").arg(suffix.meaning);
                }
            }
            for (std::string_view word : f.meant)
                found.meant << QString::fromUtf8(word.data(), static_cast<qsizetype>(word.size()));
        }
        out.push_back(std::move(found));
    }
    for (qsizetype b = 0; b < textBytes; ++b) {
        const qsizetype unit = m_unitOfByte[static_cast<std::size_t>(b)];
        if (bytes[b] != '?' || text[unit] == u'?')
            continue;
        const bool pair = text[unit].isHighSurrogate() && unit + 1 < text.size()
            && text[unit + 1].isLowSurrogate();
        LineFinding found {static_cast<int>(unit), static_cast<int>(unit) + (pair ? 2 : 1),
                           ProblemKind::Unencodable, {}, {}};
        if (messages) {
            const char32_t c
                = pair ? QChar::surrogateToUcs4(text[unit], text[unit + 1]) : text[unit].unicode();
            found.message = QStringLiteral("字符“%1”(U+%2)无法用 GBK 编码，保存源文件或编译成网页时"
                                           "会被拒绝。请删除或换掉它。")
                                .arg(text.mid(unit, pair ? 2 : 1))
                                .arg(QString::number(static_cast<uint>(c), 16)
                                         .toUpper()
                                         .rightJustified(4, QLatin1Char('0')));
        }
        out.push_back(std::move(found));
    }
}

namespace {

// What a line's check found, kept with the line.
class LinePlaces : public QTextBlockUserData
{
public:
    explicit LinePlaces(std::vector<SourceHighlighter::LinePlace> places)
        : places(std::move(places))
    {}
    std::vector<SourceHighlighter::LinePlace> places;
};

} // namespace

void SourceHighlighter::keepPlaces(QTextBlock block, const std::vector<LineFinding> &found)
{
    std::vector<LinePlace> places;
    places.reserve(found.size());
    for (const LineFinding &f : found)
        places.push_back({f.from, f.to - f.from, f.kind});
    auto *kept = static_cast<LinePlaces *>(block.userData());
    if (kept ? kept->places == places : places.empty())
        return;
    block.setUserData(places.empty() ? nullptr : new LinePlaces(std::move(places)));
}

const std::vector<SourceHighlighter::LinePlace> &SourceHighlighter::linePlaces(
    const QTextBlock &block)
{
    static const std::vector<LinePlace> none;
    const auto *kept = static_cast<const LinePlaces *>(block.userData());
    return kept ? kept->places : none;
}

QList<Problem> SourceHighlighter::lineProblems(const QTextBlock &block)
{
    const QString text = block.text();
    QByteArray bytes = encodeGbkLine(text, m_unitOfByte);
    const qsizetype textBytes = bytes.size();
    if (block.next().isValid())
        bytes += m_settings && m_settings->lineEnd() == LineEnd::CrLf ? "\r\n" : "\n";
    LineState state = stateBefore(block);
    const CheckedLine checked
        = checkLine(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                    state, m_settings ? m_settings->options() : PageOptions());
    std::vector<LineFinding> found;
    lineFindings(text, bytes, textBytes, checked, true, found);
    QList<Problem> problems;
    problems.reserve(static_cast<qsizetype>(found.size()));
    for (LineFinding &f : found)
        problems.append({f.kind, block.position() + f.from, f.to - f.from, std::move(f.message),
                         std::move(f.meant)});
    return problems;
}

ProblemKind SourceHighlighter::problemKind(FindingKind kind)
{
    switch (kind) {
    case FindingKind::KeywordInText:
        return ProblemKind::KeywordInText;
    case FindingKind::IgnoredByBrowsers:
        return ProblemKind::BrowserNote;
    case FindingKind::Suffix:
    case FindingKind::GroupHeading:
    case FindingKind::SpaceInBrackets:
    case FindingKind::UnknownCommand:
        break;
    }
    return ProblemKind::Mistake;
}

SourceHighlighter::Kind SourceHighlighter::markKind(ProblemKind kind)
{
    switch (kind) {
    case ProblemKind::KeywordInText:
        return Kind::KeywordInText;
    case ProblemKind::BrowserNote:
        return Kind::BrowserNote;
    case ProblemKind::Structure:
        return Kind::StructureMistake;
    case ProblemKind::Mistake:
    case ProblemKind::Unencodable:
        break;
    }
    return Kind::SuffixMistake;
}

// A block's state holds what its line leaves to the next: whether it ends
// inside a command, and how far into the next line each pass resumes. Only
// passes whose resume point lies more than a line end beyond their
// replacement can reach the next line; each gets four bits.
namespace {

const std::vector<std::size_t> &carryingPasses()
{
    static const std::vector<std::size_t> passes = [] {
        std::vector<std::size_t> out;
        const auto &table = translationTable();
        for (std::size_t j = 0; j < table.size(); ++j) {
            if (table[j].resumeOffset > table[j].replacement.size() + 1)
                out.push_back(j);
        }
        return out;
    }();
    return passes;
}

} // namespace

int SourceHighlighter::packState(const LineState &state)
{
    int packed = state.insideCommand ? 1 : 0;
    int shift = 1;
    for (std::size_t j : carryingPasses()) {
        packed |= (state.skips[j] & 0xF) << shift;
        shift += 4;
    }
    return packed;
}

LineState SourceHighlighter::unpackState(int packed)
{
    LineState state;
    if (packed < 0)
        return state; // the first line
    state.insideCommand = packed & 1;
    int shift = 1;
    for (std::size_t j : carryingPasses()) {
        state.skips[j] = static_cast<std::uint8_t>(packed >> shift & 0xF);
        shift += 4;
    }
    return state;
}

} // namespace tesselvo
