/*
 * Maps text in the editor to the index of a word in the command tree, for the handbook.
 * handbookIndexOf finds a word by its suffix-free spelling and prefers a command. handbookIndexAt
 * first looks for a "<" opening a command before the caret. Inside one, it resolves the command,
 * method or value under the caret, and falls back to the command's own word. Elsewhere it takes
 * the longest tree word that covers the caret. Lookups in commandEntry go through UTF-8 views of
 * byte arrays held in named locals, which stay alive while the views are used.
 */
#include "editor/handbookplace.h"

#include "compiler/vocabulary.h"
#include "editor/commandwords.h"
#include "editor/suffixes.h"

#include <QString>

namespace tesselvo {

namespace {

QStringView bare(QStringView text)
{
    const Suffix *suffix = suffixOf(text);
    // Strips the suffix that suffixOf finds, if any.
    return suffix ? text.chopped(suffix->text.size()) : text;
}

bool isGroupHeading(std::size_t index)
{
    return roleOf(index) == WordRole::Heading;
}

std::string_view utf8View(const QByteArray &bytes)
{
    // The view borrows `bytes`, so the array must outlive it.
    return std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

bool isSpace(QChar c)
{
    // U+3000, the ideographic space, separates words here as well.
    return c.isSpace() || c == u'\u3000';
}

// The part of a command the caret stands in: its first word is the
// command, then methods each with its value after "=".
std::optional<std::size_t> indexInCommand(QStringView command, qsizetype caret)
{
    // Tokens are runs of non-space characters. The first token names the command, and every later
    // one is looked up as a method of that command.
    QStringView commandWord;
    qsizetype at = 0;
    bool first = true;
    while (at < command.size()) {
        while (at < command.size() && isSpace(command[at]))
            ++at;
        qsizetype end = at;
        while (end < command.size() && !isSpace(command[end]))
            ++end;
        if (end == at)
            break;
        QStringView token = command.mid(at, end - at);
        qsizetype tokenAt = at;
        // A leading "/" on the first token, as in a closing command, is skipped, and tokenAt moves
        // with it so caret offsets still line up.
        if (first && token.startsWith(u'/')) {
            token = token.mid(1);
            ++tokenAt;
        }
        const qsizetype equals = token.indexOf(u'=');
        const QStringView name = equals < 0 ? token : token.left(equals);
        const QStringView value = equals < 0 ? QStringView() : token.mid(equals + 1);
        if (first)
            commandWord = name;
        const QByteArray commandBytes = commandWord.toUtf8();
        const CommandEntry *entry = commandEntry(utf8View(commandBytes));
        // The range includes the end, so a caret just after the name still counts as on it.
        const bool onName = caret >= tokenAt && caret <= tokenAt + name.size();
        const bool onValue = equals >= 0 && caret > tokenAt + equals && caret <= end;
        if (onName && first && entry)
            return entry->index;
        if (onName && entry) {
            const QByteArray nameBytes = name.toUtf8();
            if (const CommandEntry::Method *method = entry->method(utf8View(nameBytes)))
                return method->index;
        }
        if (onValue && !first && entry) {
            const QByteArray nameBytes = name.toUtf8();
            const QByteArray valueBytes = value.toUtf8();
            if (const CommandEntry::Method *method = entry->method(utf8View(nameBytes))) {
                for (std::size_t v = 0; v < method->values.size(); ++v) {
                    // A method's values follow it in the tree: for a method at index 40 with
                    // values a and b, a caret on b gives 42.
                    if (method->values[v] == utf8View(valueBytes))
                        return method->index + 1 + v;
                }
            }
        }
        // The caret lies within this token but matched nothing, and no later token can contain it.
        if (caret <= end)
            return std::nullopt;
        first = false;
        at = end;
    }
    return std::nullopt;
}

// The command a command's text starts with ("/表格" too).
std::optional<std::size_t> commandIndex(QStringView command)
{
    // The text is trimmed and any "/" removed; the word ends at the first space or "=".
    command = command.trimmed();
    if (command.startsWith(u'/'))
        command = command.mid(1);
    qsizetype end = 0;
    while (end < command.size() && !isSpace(command[end]) && command[end] != u'=')
        ++end;
    const QByteArray word = command.left(end).toUtf8();
    if (const CommandEntry *entry = commandEntry(utf8View(word)))
        return entry->index;
    return std::nullopt;
}

} // namespace

std::optional<std::size_t> handbookIndexOf(QStringView word)
{
    std::optional<std::size_t> found;
    for (std::size_t i = 0; i < commandWords().size(); ++i) {
        // Headings are never an entry.
        if (isGroupHeading(i) || bare(commandWords()[i].text) != word)
            continue;
        // A command with this spelling wins outright; otherwise the first match in tree order is
        // kept.
        if (roleOf(i) == WordRole::Command)
            return i;
        if (!found)
            found = i;
    }
    return found;
}

std::optional<std::size_t> handbookIndexAt(QStringView line, qsizetype position)
{
    // Inside a command, from its "<" to its ">" or the line's end, or just
    // past its ">": the part the caret is on, or else the command itself.
    qsizetype inside = position;
    // A caret just past ">" is treated as inside the command.
    if (inside > 0 && line[inside - 1] == u'>')
        --inside;
    const qsizetype open = inside > 0 ? line.lastIndexOf(u'<', inside - 1) : -1;
    const qsizetype closeBefore = inside > 0 ? line.lastIndexOf(u'>', inside - 1) : -1;
    // Inside a command: a "<" before the caret with no ">" after it. For example, "<" at 3 and the
    // caret at 7 give position 3 within the command's text.
    if (open >= 0 && closeBefore < open) {
        qsizetype close = line.indexOf(u'>', open);
        if (close < 0)
            close = line.size();
        const QStringView command = line.mid(open + 1, close - open - 1);
        if (const auto index = indexInCommand(command, inside - open - 1))
            return index;
        if (const auto index = commandIndex(command))
            return index;
    }
    // Elsewhere, the longest word that covers the caret.
    std::optional<std::size_t> best;
    qsizetype bestLength = 0;
    for (std::size_t i = 0; i < commandWords().size(); ++i) {
        if (isGroupHeading(i))
            continue;
        const QStringView word = bare(commandWords()[i].text);
        // Only a word longer than the best so far can replace it.
        if (word.size() <= bestLength)
            continue;
        const qsizetype from = std::max<qsizetype>(0, position - word.size());
        // Starting the search word.size() back, a hit that begins at or before the caret spans it,
        // from the word's start to just past its end.
        const qsizetype at = line.indexOf(word, from);
        if (at >= 0 && at <= position) {
            // Resolving through handbookIndexOf rather than using i lets a command with the same
            // spelling take precedence.
            best = handbookIndexOf(word);
            bestLength = word.size();
        }
    }
    return best;
}

} // namespace tesselvo
