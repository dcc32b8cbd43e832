/*
 * Cuts a page's bytes into the texts between its tags, leaving out comments and the content of
 * scripts and styles. Each text is trimmed of ASCII white space and decoded as UTF-8 or GBK. It is
 * known by a hash of its key() and its count among earlier texts with that hash. atOrAfter() looks
 * texts up by byte offset, find() by that pair, and place() reads a text's bytes again to give the
 * pair back.
 */
#include "document/pagetexts.h"

#include "files/gbktext.h"

#include <QHash>

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace tesselvo {

namespace {

bool isAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Where `what` (lower case) next stands in `page` from `from`, in any case.
qsizetype findNoCase(const QByteArray &page, const char *what, qsizetype from)
{
    const qsizetype length = static_cast<qsizetype>(std::strlen(what));
    for (qsizetype i = from; i + length <= page.size(); ++i) {
        qsizetype k = 0;
        // Setting bit 0x20 folds ASCII letters to lower case, so 'S' (0x53) meets 's' (0x73); this
        // is why `what` has to be lower case.
        while (k < length && (page[i + k] | 0x20) == what[k])
            ++k;
        if (k == length)
            return i;
    }
    return -1;
}

// Whether the tag starting at `at` ("<" included) is named `name`.
bool tagNamed(const QByteArray &page, qsizetype at, const char *name)
{
    const qsizetype length = static_cast<qsizetype>(std::strlen(name));
    if (at + 1 + length > page.size())
        return false;
    for (qsizetype k = 0; k < length; ++k)
        if ((page[at + 1 + k] | 0x20) != name[k])
            return false;
    // A tag name that runs to the very end of the page still counts as that name.
    if (at + 1 + length == page.size())
        return true;
    const char after = page[at + 1 + length];
    // Only '>', '/' or white space may follow the name: "<scripts" is not "<script".
    return after == '>' || after == '/' || isAsciiSpace(after);
}

QChar namedCharacter(QStringView name)
{
    // Only these names resolve; any other "&name;" stays as written in the key.
    static const QHash<QString, char16_t> names = {
        {QStringLiteral("nbsp"), u'\u00a0'}, {QStringLiteral("lt"), u'<'},
        {QStringLiteral("gt"), u'>'},        {QStringLiteral("amp"), u'&'},
        {QStringLiteral("quot"), u'"'},      {QStringLiteral("apos"), u'\''},
        {QStringLiteral("copy"), u'\u00a9'}, {QStringLiteral("reg"), u'\u00ae'},
        {QStringLiteral("ensp"), u'\u2002'}, {QStringLiteral("emsp"), u'\u2003'},
        {QStringLiteral("middot"), u'\u00b7'}, {QStringLiteral("times"), u'\u00d7'},
    };
    const auto found = names.constFind(name.toString());
    return found == names.constEnd() ? QChar() : QChar(*found);
}

} // namespace

QString PageTexts::key(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        QChar c = text[i];
        if (c == u'&') {
            const qsizetype end = text.indexOf(u';', i + 1);
            // A reference counts only with a non-empty name and its ';' within ten characters of
            // the '&': in "&nbsp;" at 0, end is 5 and the name is "nbsp".
            if (end > i + 1 && end - i <= 10) {
                const QStringView name = QStringView(text).mid(i + 1, end - i - 1);
                char32_t code = 0;
                bool ok = false;
                if (name.startsWith(u'#')) {
                    const bool hex = name.size() > 1 && (name[1] == u'x' || name[1] == u'X');
                    // "#x41" is read in base 16 from "41", giving 0x41; "#65" is read in base 10,
                    // giving 65.
                    code = name.mid(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
                } else if (const QChar named = namedCharacter(name); !named.isNull()) {
                    code = named.unicode();
                    ok = true;
                }
                // Code 0, or a code past 0x10FFFF, leaves the '&' as plain text. A resolved white
                // space character is dropped like a typed one.
                if (ok && code > 0 && code <= 0x10FFFF) {
                    i = end;
                    if (!QChar::isSpace(code))
                        out += QString::fromUcs4(&code, 1);
                    continue;
                }
            }
        }
        if (!c.isSpace())
            out += c;
    }
    return out;
}

PageTexts::PageTexts(const QByteArray &page, bool utf8) : m_page(page), m_utf8(utf8)
{
    // Counts each hash met so far, which numbers the occurrences of texts that read the same.
    std::unordered_map<std::size_t, int> seen;
    auto add = [&](qsizetype start, qsizetype end) {
        while (start < end && isAsciiSpace(page[start]))
            ++start;
        while (end > start && isAsciiSpace(page[end - 1]))
            --end;
        if (start == end)
            return;
        Text text {static_cast<std::uint64_t>(start), static_cast<std::uint64_t>(end), 0, 0};
        const QString read = this->read(text);
        // A run whose key is empty, such as one holding only "&nbsp;", is no text.
        if (read.isEmpty())
            return;
        text.hash = qHash(read);
        text.occurrence = seen[text.hash]++;
        m_texts.push_back(text);
    };

    qsizetype textStart = 0;
    qsizetype i = 0;
    const qsizetype size = page.size();
    while (i < size) {
        // Neither "<" nor ">" is ever the second byte of a GBK character.
        const char next = i + 1 < size ? page[i + 1] : '\0';
        // A '<' starts a tag only before a letter, '/', '!' or '?'; the one in "a < b" stays text.
        if (page[i] != '<' || !(isAsciiLetter(next) || next == '/' || next == '!' || next == '?')) {
            ++i;
            continue;
        }
        add(textStart, i);
        if (page.mid(i, 4) == "<!--") {
            const qsizetype end = page.indexOf("-->", i + 4);
            // A comment with no "-->" takes the rest of the page.
            i = end < 0 ? size : end + 3;
        } else {
            const qsizetype close = page.indexOf('>', i + 1);
            const char *raw = tagNamed(page, i, "script") ? "</script"
                : tagNamed(page, i, "style")              ? "</style"
                                                          : nullptr;
            i = close < 0 ? size : close + 1;
            // A script's or a style's content shows nothing.
            if (raw) {
                const qsizetype end = findNoCase(page, raw, i);
                // Stops at the start of the closing tag, so the next turn of the loop reads it as
                // a tag.
                i = end < 0 ? size : end;
            }
        }
        textStart = i;
    }
    // The text after the last tag, if any.
    add(textStart, size);
}

std::optional<PageTexts::Text> PageTexts::atOrAfter(std::uint64_t offset) const
{
    // The texts are in page order, so this finds the first one ending after `offset`. With [3,8)
    // and [12,20), offset 5 gives the first, 8 gives the second, and 20 gives nothing.
    const auto found = std::upper_bound(m_texts.begin(), m_texts.end(), offset,
                                        [](std::uint64_t o, const Text &t) { return o < t.end; });
    if (found == m_texts.end())
        return std::nullopt;
    return *found;
}

std::optional<PageTexts::Text> PageTexts::find(const PageTextPlace &place) const
{
    // Each text is looked at in turn, and only hashes are compared, not what the texts read.
    const std::size_t hash = qHash(place.text);
    for (const Text &text : m_texts)
        if (text.hash == hash && text.occurrence == place.occurrence)
            return text;
    return std::nullopt;
}

PageTextPlace PageTexts::place(const Text &text) const
{
    return {read(text), text.occurrence};
}

QString PageTexts::read(const Text &text) const
{
    const QByteArrayView bytes(m_page.constData() + text.start,
                               static_cast<qsizetype>(text.end - text.start));
    return key(m_utf8 ? QString::fromUtf8(bytes) : decodeGbk(bytes).text);
}

} // namespace tesselvo
