#include "sourcehighlighter.h"

#include "suffixes.h"
#include "translatedwords.h"

#include <QColor>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tesselvo {

namespace {

// Whether the text is inside a command (between "<" and ">") at the end of
// a line; a command may go on over the next line.
enum BlockState { OutsideCommand = 0, InsideCommand = 1 };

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

bool isSpace(QChar c)
{
    return c.isSpace();
}

// A word that stands on its own inside a command: after "<", "/" or a space,
// and before a space, ">", "[" or the line end.
bool standsAlone(const QString &text, int start, int length)
{
    const int end = start + length;
    const bool before = start == 0 || isSpace(text[start - 1]) || text[start - 1] == u'<'
        || text[start - 1] == u'/';
    const bool after
        = end == text.size() || isSpace(text[end]) || text[end] == u'>' || text[end] == u'[';
    return before && after;
}

QString suffixToolTip(const Suffix &suffix)
{
    QString tip = QStringLiteral("后缀“%1”不要写在编辑框内，请删去。").arg(suffix.text);
    if (!suffix.meaning.isEmpty())
        tip += QStringLiteral("\n它在命令树里的意思是：%1").arg(suffix.meaning);
    return tip;
}

QString headingToolTip(QStringView heading)
{
    return QStringLiteral(
               "“%1”是命令树的分组标题，不是命令，不要写在编辑框内："
               "它会原样留在网页里。请删去。")
        .arg(heading);
}

QString keywordToolTip(const QString &word, const TranslationPass &pass)
{
    return QStringLiteral("“%1”不在尖括号内，但编译时同样会变成“%2”。")
        .arg(word,
             QString::fromLatin1(pass.replacement.data(),
                                 static_cast<qsizetype>(pass.replacement.size())));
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

void SourceHighlighter::highlightBlock(const QString &text)
{
    // Where the commands are: inside[i] for every character, brackets and
    // values coloured on the way.
    std::vector<bool> inside(static_cast<std::size_t>(text.size()));
    std::vector<bool> value(static_cast<std::size_t>(text.size()));
    bool in = previousBlockState() == InsideCommand;
    int valueStart = -1; // where the value being read began
    const auto endValue = [&](int end) {
        if (valueStart >= 0 && end > valueStart) {
            mark(valueStart, end - valueStart, shownFormat(Kind::Value));
            std::fill(value.begin() + valueStart, value.begin() + end, true);
        }
        valueStart = -1;
    };
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!in && c == u'<') {
            in = true;
            mark(i, 1, shownFormat(Kind::Bracket));
            if (i + 1 < text.size() && text[i + 1] == u'/')
                mark(i + 1, 1, shownFormat(Kind::Bracket));
        } else if (in && c == u'>') {
            endValue(i);
            mark(i, 1, shownFormat(Kind::Bracket));
            inside[i] = true;
            in = false;
            continue;
        } else if (in && c == u'=' && valueStart < 0) {
            valueStart = i + 1;
        } else if (valueStart >= 0 && isSpace(c)) {
            endValue(i);
        }
        inside[i] = in;
    }
    endValue(static_cast<int>(text.size()));
    setCurrentBlockState(in ? InsideCommand : OutsideCommand);

    for (const TranslatedWord &word : translatedWords(text)) {
        const int start = static_cast<int>(word.start);
        const int length = static_cast<int>(word.length);
        if (inside[start]) {
            if (!value[start])
                mark(start, length, shownFormat(Kind::CommandWord));
            continue;
        }
        QTextCharFormat f = shownFormat(Kind::KeywordInText);
        f.setToolTip(keywordToolTip(text.mid(start, length), *word.pass));
        mark(start, length, f);
    }

    // Suffixes stand right after a word (a "../" in a file name is no
    // suffix); group headings stand as words of their own.
    for (const Suffix &suffix : suffixes()) {
        for (int at = text.indexOf(suffix.text); at >= 0; at = text.indexOf(suffix.text, at + 1)) {
            if (!inside[at] || at == 0 || text[at - 1].unicode() < 0x80)
                continue;
            QTextCharFormat f = shownFormat(Kind::SuffixMistake);
            f.setToolTip(suffixToolTip(suffix));
            mark(at, static_cast<int>(suffix.text.size()), f);
        }
    }
    for (QStringView heading : kGroupHeadings) {
        for (int at = text.indexOf(heading); at >= 0; at = text.indexOf(heading, at + 1)) {
            const int length = static_cast<int>(heading.size());
            if (!inside[at] || value[at] || !standsAlone(text, at, length))
                continue;
            QTextCharFormat f = shownFormat(Kind::SuffixMistake);
            f.setToolTip(headingToolTip(heading));
            mark(at, length, f);
        }
    }
}

} // namespace tesselvo
