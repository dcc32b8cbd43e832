#include "document/longlines.h"

#include "compiler/translate.h"
#include "compiler/translationtable.h"
#include "files/gbktext.h"

#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace tesselvo {

namespace {

// Characters read past a window's end: the name of a command that starts
// at a place, a keyword across it, and the bytes a pass's resume point
// reaches past it.
constexpr qsizetype kLookAhead = 64;
// Bytes after a place whose page is made with and without the line end,
// when a pass's resume point reaches past the place.
constexpr qsizetype kCompared = 48;
// Places weighed in one window; after them the first place that cuts no
// keyword is taken as it is.
constexpr int kMostTries = 256;
// Lines named in the message.
constexpr qsizetype kNamedLines = 5;

bool isSpace(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Whether the last "<" or ">" of `text` is a "<": after it, the text is
// inside a command, after a ">" it is not.
std::optional<bool> lastBracketOpens(QStringView text)
{
    for (qsizetype i = text.size(); i-- > 0;) {
        if (text[i] == u'<')
            return true;
        if (text[i] == u'>')
            return false;
    }
    return std::nullopt;
}

// The name of the command whose "<" stands at `open`, after a "/".
QStringView commandName(QStringView text, qsizetype open)
{
    qsizetype from = open + 1;
    if (from < text.size() && text[from] == u'/')
        ++from;
    qsizetype to = from;
    while (to < text.size() && to - from < 8 && !isSpace(text[to]) && text[to] != u'>'
           && text[to] != u'=' && text[to] != u'<')
        ++to;
    return text.sliced(from, to - from);
}

// Commands whose tags start or end a line or a block of the page: a
// browser shows nothing for the space a line end makes beside them.
bool startsBlock(QStringView name)
{
    static const QStringView kNames[] = {u"开始", u"头部", u"身体", u"分段", u"标题", u"换行",
                                         u"居中", u"表格", u"加行", u"加列", u"标尺", u"结束"};
    return std::find(std::begin(kNames), std::end(kNames), name) != std::end(kNames);
}

bool noSkips(const PassSkips &skips)
{
    return std::all_of(skips.begin(), skips.end(), [](std::uint8_t skip) { return skip == 0; });
}

// The page of `text` as the default page makes it, or as a page of the
// commands alone.
TranslatedPart translateAs(bool commandsOnly, std::string_view text, bool inside,
                           const PassSkips &skips)
{
    return commandsOnly ? translateCommandsPart(text, inside, skips) : translatePart(text, skips);
}

// The places a line may be broken at, best first: beside a space or a
// command that starts a line or block of the page, then beside any
// command, each from the window's second half; then in the visible text,
// and inside a command last.
enum class Kind { Quiet, Command, Text, InCommand };

// Breaks one line longer than the limit, a window of `limit` characters at
// a time. A place is taken only when the page stays as it was but for the
// line end: no keyword of the compile stands across it, and for the page
// of every kind (the default and the commands alone, with either line end)
// the passes go on after it as they did. The passes are followed through
// the unbroken line, in parts that end at the places taken.
class LineBreaker
{
public:
    // `line` is line `number` (from 1) of the broken text.
    LineBreaker(QStringView line, bool inside, int number, qsizetype limit, LineBreaks &counts)
        : m_line(line), m_inside(inside), m_number(number), m_limit(limit), m_counts(counts)
    {}

    QString run()
    {
        ++m_counts.lines;
        QString out;
        out.reserve(m_line.size() + m_line.size() / m_limit + 1);
        qsizetype pos = 0;
        // The line above may reach a few bytes into this one.
        m_settledFrom = kCompared;
        while (m_line.size() - pos > m_limit) {
            m_window = m_line.sliced(pos, std::min(m_line.size() - pos, m_limit + kLookAhead));
            m_lineGoesOn = pos + m_window.size() < m_line.size();
            readWindow();
            const qsizetype taken = choose();
            out.append(m_window.first(taken));
            out.append(u'\n');
            ++m_counts.breaks;
            ++m_number;
            pos += taken;
            m_inside = m_insideAt[taken];
            m_skips = m_after;
            m_settledFrom = m_reach;
        }
        out.append(m_line.sliced(pos));
        return out;
    }

private:
    void readWindow()
    {
        m_bytes = encodeGbkLine(m_window, m_unitOfByte);
        m_byteOfUnit.assign(m_window.size() + 1, m_bytes.size());
        for (qsizetype b = m_bytes.size(); b-- > 0;)
            m_byteOfUnit[m_unitOfByte[b]] = b;
        m_insideAt.assign(m_window.size() + 1, false);
        m_endsBlock.assign(m_window.size(), false);
        m_insideAt[0] = m_inside;
        qsizetype open = -1; // the "<" of the command being read, in the window
        for (qsizetype i = 0; i < m_window.size(); ++i) {
            const QChar c = m_window[i];
            if (c == u'<') {
                if (!m_insideAt[i])
                    open = i;
                m_insideAt[i + 1] = true;
            } else if (c == u'>') {
                if (m_insideAt[i])
                    m_endsBlock[i] = open >= 0 && startsBlock(commandName(m_window, open));
                open = -1;
                m_insideAt[i + 1] = false;
            } else {
                m_insideAt[i + 1] = m_insideAt[i];
            }
        }
    }

    bool startsCommand(qsizetype q) const { return m_window[q] == u'<' && !m_insideAt[q]; }
    bool endsCommand(qsizetype q) const { return m_window[q - 1] == u'>' && m_insideAt[q - 1]; }

    bool is(Kind kind, qsizetype q) const
    {
        if (m_window[q - 1].isHighSurrogate() && m_window[q].isLowSurrogate())
            return false;
        switch (kind) {
        case Kind::Quiet:
            return !m_insideAt[q]
                && (isSpace(m_window[q - 1]) || isSpace(m_window[q])
                    || (endsCommand(q) && m_endsBlock[q - 1])
                    || (startsCommand(q) && startsBlock(commandName(m_window, q))));
        case Kind::Command:
            return !m_insideAt[q] && (endsCommand(q) || startsCommand(q));
        case Kind::Text:
            return !m_insideAt[q];
        case Kind::InCommand:
            return m_insideAt[q];
        }
        return false;
    }

    // The best place of the window that keeps the page, as a count of the
    // window's characters before it.
    qsizetype choose()
    {
        const qsizetype n = m_limit;
        struct Group
        {
            qsizetype from;
            qsizetype to;
            Kind kind;
        };
        const Group groups[] = {{n / 2, n, Kind::Quiet},     {n / 2, n, Kind::Command},
                                {1, n / 2 - 1, Kind::Quiet}, {1, n / 2 - 1, Kind::Command},
                                {1, n, Kind::Text},          {1, n, Kind::InCommand}};
        qsizetype fallback = -1;
        int tries = 0;
        for (const Group &group : groups) {
            for (qsizetype q = group.to; q >= group.from; --q) {
                if (!is(group.kind, q))
                    continue;
                const qsizetype b = m_byteOfUnit[q];
                if (b < m_settledFrom || cutsKeyword(b))
                    continue;
                if (fallback < 0)
                    fallback = q;
                if (++tries > kMostTries)
                    break;
                if (keepsPage(q)) {
                    if (group.kind != Kind::Quiet) {
                        ++m_counts.mayShow;
                        if (m_counts.mayShowAt.size() < kNamedLines)
                            m_counts.mayShowAt << m_number;
                    }
                    return q;
                }
            }
            if (tries > kMostTries)
                break;
        }
        // Nothing in reach keeps every keyword: the line is broken all the
        // same, and the user told.
        ++m_counts.changePage;
        qsizetype q = fallback;
        if (q < 0)
            q = m_window[n - 1].isHighSurrogate() && m_window[n].isLowSurrogate() ? n - 1 : n;
        const std::string_view all(m_bytes.constData(), static_cast<std::size_t>(m_bytes.size()));
        for (int mode = 0; mode < 2; ++mode)
            m_after[mode]
                = translateAs(mode == 1, all.substr(0, m_byteOfUnit[q]), m_inside, m_skips[mode])
                      .skipsAfter;
        m_reach = kCompared + kLookAhead;
        return q;
    }

    // Whether a keyword of the compile stands across byte `b`. Every
    // keyword is Chinese words, bytes from 0x80 on.
    bool cutsKeyword(qsizetype b) const
    {
        if (b == 0 || b >= m_bytes.size() || uchar(m_bytes[b - 1]) < 0x80
            || uchar(m_bytes[b]) < 0x80)
            return false;
        for (const TranslationPass &pass : translationTable()) {
            const auto length = static_cast<qsizetype>(pass.keyword.size());
            for (qsizetype s = std::max<qsizetype>(0, b - length + 1);
                 s < b && s + length <= m_bytes.size(); ++s) {
                if (std::memcmp(m_bytes.constData() + s, pass.keyword.data(), pass.keyword.size())
                    == 0)
                    return true;
            }
        }
        return false;
    }

    // Whether a line end at window character `q` leaves the page as it was
    // but for the line end. Where a pass's resume point reaches past the
    // place, the line end takes bytes of that reach from the text after
    // it: the page of the next bytes is made with either reach and must
    // come out the same, and go on the same.
    bool keepsPage(qsizetype q)
    {
        const qsizetype b = m_byteOfUnit[q];
        const std::string_view all(m_bytes.constData(), static_cast<std::size_t>(m_bytes.size()));
        m_reach = 0;
        for (int mode = 0; mode < 2; ++mode) {
            const bool commandsOnly = mode == 1;
            const TranslatedPart before
                = translateAs(commandsOnly, all.substr(0, b), m_inside, m_skips[mode]);
            m_after[mode] = before.skipsAfter;
            if (noSkips(before.skipsAfter))
                continue;
            // The compared bytes end before an ASCII byte, which no keyword
            // holds.
            qsizetype end = std::min(m_bytes.size(), b + kCompared);
            while (end < m_bytes.size() && uchar(m_bytes[end]) >= 0x80)
                ++end;
            if (end == m_bytes.size() && m_lineGoesOn)
                return false;
            const std::string_view next = all.substr(b, end - b);
            const TranslatedPart kept
                = translateAs(commandsOnly, next, m_insideAt[q], before.skipsAfter);
            for (const std::uint8_t lineEnd : {1, 2}) {
                PassSkips shortened = before.skipsAfter;
                for (std::uint8_t &skip : shortened)
                    skip = skip > lineEnd ? skip - lineEnd : 0;
                const TranslatedPart moved
                    = translateAs(commandsOnly, next, m_insideAt[q], shortened);
                if (moved.page != kept.page || moved.skipsAfter != kept.skipsAfter)
                    return false;
            }
            m_reach = std::max(m_reach, end - b);
        }
        return true;
    }

    QStringView m_line;
    bool m_inside; // at the window's start
    int m_number; // of the line the window starts
    qsizetype m_limit;
    LineBreaks &m_counts;

    QStringView m_window;
    bool m_lineGoesOn = false; // past the window
    QByteArray m_bytes; // the window's
    std::vector<qsizetype> m_unitOfByte;
    std::vector<qsizetype> m_byteOfUnit;
    std::vector<bool> m_insideAt; // before each character of the window
    std::vector<bool> m_endsBlock; // at each ">" that ends a command starting a block
    // What each page's passes skip at the window's start, and at the place
    // weighed last, in the unbroken line: the default page's, then the
    // commands-only page's.
    std::array<PassSkips, 2> m_skips {};
    std::array<PassSkips, 2> m_after {};
    // Bytes from the window's start that the last place's check compared:
    // no place is taken before them.
    qsizetype m_settledFrom = 0;
    qsizetype m_reach = 0;
};

} // namespace

QString LineBreaks::summary() const
{
    return QStringLiteral("长于 %1 个字符的行已加 %2 个换行断开，保存时照此写入")
        .arg(limit)
        .arg(breaks);
}

QString LineBreaks::message(const QString &where) const
{
    QString text = QStringLiteral(
                       "%1有 %2 行长于 %3 个字符。这样长的行会让编辑框每按一个键、"
                       "点一下都变慢，所以已在 %4 处加了换行，把它们断成短行；"
                       "文字本身没有改动。保存时，源文件里就是断开后的行。")
                       .arg(where)
                       .arg(lines)
                       .arg(limit)
                       .arg(breaks);
    const int quiet = breaks - mayShow - changePage;
    if (mayShow > 0) {
        QStringList places;
        for (const int line : mayShowAt)
            places << QString::number(line);
        const QString named
            = QStringLiteral("第 %1 行末%2")
                  .arg(places.join(QStringLiteral("、")),
                       mayShow > mayShowAt.size() ? QStringLiteral("等") : QString());
        text += quiet > 0
            ? QStringLiteral(
                  "其中 %1 处断在命令之间或文字中间（%2），网页上那里可能多出一个空格；"
                  "其余的在空格或换行、分段、表格等命令旁边，网页上看不出。")
                  .arg(mayShow)
                  .arg(named)
            : QStringLiteral("这些换行断在命令之间或文字中间（%1），网页上那里可能多出一个空格。")
                  .arg(named);
    } else if (quiet > 0) {
        text += QStringLiteral("换行都在空格或换行、分段、表格等命令旁边，网页上看不出。");
    }
    if (changePage > 0)
        text += QStringLiteral("有 %1 处附近找不到不影响网页的断点，网页在那里可能会不同，请查看。")
                    .arg(changePage);
    return text;
}

bool hasLongLine(QStringView text, qsizetype limit)
{
    qsizetype from = 0;
    while (from + limit < text.size()) {
        const qsizetype end = text.indexOf(u'\n', from);
        if (end < 0)
            return true;
        if (end - from > limit)
            return true;
        from = end + 1;
    }
    return false;
}

QString breakLongLines(QStringView text, bool inside, int firstLine, LineBreaks &breaks,
                       qsizetype limit)
{
    int number = firstLine;
    breaks.limit = limit;
    QString out;
    out.reserve(text.size() + text.size() / limit + 1);
    qsizetype from = 0;
    for (;;) {
        qsizetype end = text.indexOf(u'\n', from);
        const bool last = end < 0;
        if (last)
            end = text.size();
        const QStringView line = text.sliced(from, end - from);
        if (line.size() > limit) {
            const int before = breaks.breaks;
            out.append(LineBreaker(line, inside, number, limit, breaks).run());
            number += breaks.breaks - before;
        } else {
            out.append(line);
        }
        ++number;
        inside = lastBracketOpens(line).value_or(inside);
        if (last)
            break;
        out.append(u'\n');
        from = end + 1;
    }
    return out;
}

bool insideCommand(const QTextDocument &document, int position)
{
    QTextBlock block = document.findBlock(position);
    if (!block.isValid())
        return false;
    const QString first = block.text();
    const qsizetype before = std::clamp<qsizetype>(position - block.position(), 0, first.size());
    if (const std::optional<bool> inside = lastBracketOpens(QStringView(first).first(before)))
        return *inside;
    for (block = block.previous(); block.isValid(); block = block.previous()) {
        if (const std::optional<bool> inside = lastBracketOpens(block.text()))
            return *inside;
    }
    return false;
}

LineBreaks breakLongLines(QTextDocument &document, qsizetype limit)
{
    LineBreaks breaks;
    breaks.limit = limit;
    QTextCursor cursor(&document);
    bool editing = false;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.length() - 1 <= limit)
            continue;
        const QString line = block.text();
        const QString broken = LineBreaker(line, insideCommand(document, block.position()),
                                           block.blockNumber() + 1, limit, breaks)
                                   .run();
        if (!std::exchange(editing, true))
            cursor.beginEditBlock();
        cursor.setPosition(block.position());
        cursor.setPosition(block.position() + static_cast<int>(line.size()),
                           QTextCursor::KeepAnchor);
        cursor.insertText(broken);
        block = cursor.block();
    }
    if (editing)
        cursor.endEditBlock();
    return breaks;
}

} // namespace tesselvo
