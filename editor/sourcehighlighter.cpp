#include "sourcehighlighter.h"

#include "gbktext.h"
#include "suffixes.h"

#include <QColor>

#include <algorithm>
#include <cmath>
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
};

// Relative luminance, as contrast between text and background is measured.
double luminance(const QColor &colour)
{
    const auto linear
        = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF())
        + 0.0722 * linear(colour.blueF());
}

// Below 3 : 1 small text becomes hard to read.
bool readsWellOn(const QColor &colour, const QColor &background)
{
    const double a = luminance(colour) + 0.05;
    const double b = luminance(background) + 0.05;
    return std::max(a, b) / std::min(a, b) >= 3.0;
}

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

} // namespace

SourceHighlighter::SourceHighlighter(QTextDocument *document) : QSyntaxHighlighter(document) {}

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
    return f;
}

void SourceHighlighter::setTextColours(const QColor &text, const QColor &background)
{
    if (text == m_text && background == m_background)
        return;
    m_text = text;
    m_background = background;
    rehighlight();
}

void SourceHighlighter::setColouring(bool on)
{
    if (on == m_colouring)
        return;
    m_colouring = on;
    rehighlight();
}

QTextCharFormat SourceHighlighter::shownFormat(Kind kind) const
{
    QTextCharFormat f = format(kind);
    if (!f.hasProperty(QTextFormat::ForegroundBrush))
        return f;
    const QColor colour = f.foreground().color();
    if (!m_colouring || !readsWellOn(colour, m_background) || !standsApart(colour, m_text))
        f.clearForeground();
    return f;
}

// Adds `extra` to what the characters already show, a run of equal formats
// at a time.
void SourceHighlighter::mark(int start, int length, const QTextCharFormat &extra)
{
    for (int i = start; i < start + length;) {
        const QTextCharFormat base = QSyntaxHighlighter::format(i);
        int end = i + 1;
        while (end < start + length && QSyntaxHighlighter::format(end) == base)
            ++end;
        QTextCharFormat f = base;
        f.merge(extra);
        setFormat(i, end - i, f);
        i = end;
    }
}

void SourceHighlighter::setPageOptions(const PageOptions &options)
{
    if (options.commandsOnly == m_options.commandsOnly)
        return;
    m_options = options;
    rehighlight();
}

void SourceHighlighter::setLineEnd(LineEnd lineEnd)
{
    if (lineEnd == m_lineEnd)
        return;
    m_lineEnd = lineEnd;
    rehighlight();
}

// The line is looked at as the page is made from it: its GBK bytes with the
// line end a save writes, checked with what the line before it left.
void SourceHighlighter::highlightBlock(const QString &text)
{
    LineState state = unpackState(previousBlockState());
    QByteArray bytes = encodeGbkLine(text, m_unitOfByte);
    const qsizetype textBytes = bytes.size();
    if (currentBlock().next().isValid())
        bytes += m_lineEnd == LineEnd::CrLf ? "\r\n" : "\n";
    const std::string_view line(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    const CheckedLine checked = checkLine(line, state, m_options);
    setCurrentBlockState(packState(state));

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
    for (const Finding &f : checked.findings) {
        QTextCharFormat mark = shownFormat(markKind(f.kind));
        QString tip = QString::fromUtf8(f.message.data(), static_cast<qsizetype>(f.message.size()));
        if (f.kind == FindingKind::Suffix) {
            const QString written
                = text.mid(unitAt(f.start), unitAt(f.start + f.length) - unitAt(f.start));
            for (const Suffix &suffix : suffixes()) {
                if (suffix.text == written && !suffix.meaning.isEmpty())
                    tip += QStringLiteral("\n它在命令树里的意思是：%1").arg(suffix.meaning);
            }
        }
        mark.setToolTip(tip);
        markBytes(f.start, f.length, mark);
    }
}

SourceHighlighter::Kind SourceHighlighter::markKind(FindingKind kind)
{
    switch (kind) {
    case FindingKind::KeywordInText:
        return Kind::KeywordInText;
    case FindingKind::IgnoredByBrowsers:
        return Kind::BrowserNote;
    case FindingKind::Suffix:
    case FindingKind::GroupHeading:
    case FindingKind::SpaceInBrackets:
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
