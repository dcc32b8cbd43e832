/*
 * Works out from the text before the caret what kind of word is being written, then builds the
 * offers for it. completionContext finds the last "<" and decides whether the caret is in a
 * command word, a closing word, a method or a value, recording where the typed part starts.
 * completionOffers turns that context into offers. It uses commandOffers for command words,
 * openCommands for closing words, and the command's methods or the tree words nested under a
 * method for the rest. treeWordOffer builds the same kind of offer for a tree word dragged into
 * the code. Most lists pass through filtered, which puts prefix matches first.
 */
#include "editor/completioncontext.h"

#include "compiler/vocabulary.h"

#include <QHash>
#include <QStringList>

#include <algorithm>

namespace tesselvo {

namespace {

QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

bool isSpace(QChar c)
{
    // U+3000, the ideographic space, counts as a space too.
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\u3000';
}

bool isQuote(QChar c)
{
    return c == u'"' || c == u'\'';
}

// The word without the tree's suffix a user may have copied with it.
QString bare(const QString &word)
{
    const QByteArray utf8 = word.toUtf8();
    return fromUtf8(bareWord(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size()))));
}

const CommandEntry *entryOf(const QString &word)
{
    const QByteArray utf8 = bare(word).toUtf8();
    return commandEntry(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

// 头部 and 身体 close as the page's own example shows, though the tree
// marks no suffix on them.
bool closable(const CommandEntry &entry)
{
    return entry.closes || entry.word == "头部" || entry.word == "身体";
}

// The words of the commands that are closed again, once.
const QStringList &closables()
{
    // Built once, on first use, from every entry for which closable is true.
    static const QStringList words = [] {
        QStringList made;
        for (const CommandEntry &entry : commandEntries()) {
            if (closable(entry))
                made << fromUtf8(entry.word);
        }
        return made;
    }();
    return words;
}

// Offers of `words` that hold what is typed, those that begin with it first.
QList<CompletionOffer> filtered(const QList<CompletionOffer> &offers, const QString &typed)
{
    // With nothing typed, every offer is kept, in its own order.
    if (typed.isEmpty())
        return offers;
    QList<CompletionOffer> first, then;
    for (const CompletionOffer &offer : offers) {
        // Matching is case-sensitive. Example: for typed "ab", "abc" comes first, "cab" after it,
        // and "xyz" is dropped.
        if (offer.word.startsWith(typed))
            first << offer;
        else if (offer.word.contains(typed))
            then << offer;
    }
    return first + then;
}

} // namespace

CompletionContext completionContext(QStringView before)
{
    CompletionContext context;
    const qsizetype open = before.lastIndexOf(u'<');
    // With no "<" before the caret, the context stays empty and nothing is offered.
    if (open < 0)
        return context;
    const QStringView command = before.mid(open + 1);
    qsizetype i = 0;
    const bool closing = command.startsWith(u'/');
    if (closing)
        ++i;
    const qsizetype wordStart = i;
    // The command word ends at a space, "=", ">", a quote or another "<".
    while (i < command.size() && !isSpace(command[i]) && command[i] != u'=' && command[i] != u'>'
           && !isQuote(command[i]) && command[i] != u'<')
        ++i;
    const QString word = command.mid(wordStart, i - wordStart).toString();
    // The caret is still inside the word. Example: for "xx<ab", typed is "ab" and typedFrom is 3;
    // for "xx</ab", it is 4.
    if (i == command.size()) {
        context.kind = closing ? CompletionContext::Kind::Closing : CompletionContext::Kind::Command;
        context.typed = word;
        context.typedFrom = open + 1 + wordStart;
        return context;
    }
    // A closing word followed by anything, or a "<" with no word after it, offers nothing.
    if (closing || word.isEmpty())
        return context;
    context.command = bare(word);
    // The methods and their values after the word, up to the caret; a
    // value in quotes holds spaces and ">".
    qsizetype tokenStart = wordStart;
    qsizetype valueStart = -1;
    QString method;
    QChar quote;
    // Each space starts a new token. The first "=" in a token ends the method name and starts the
    // value.
    for (; i < command.size(); ++i) {
        const QChar c = command[i];
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        // A ">" outside quotes closes the command before the caret, giving the same empty context
        // as when no "<" is found.
        if (c == u'>')
            return {};
        if (isSpace(c)) {
            tokenStart = i + 1;
            valueStart = -1;
        } else if (c == u'=' && valueStart < 0) {
            method = command.mid(tokenStart, i - tokenStart).toString();
            valueStart = i + 1;
        } else if (isQuote(c) && i == valueStart) {
            quote = c;
        }
    }
    if (!quote.isNull())
        return {}; // inside a value in quotes: the user's own text
    // Example: "<a b=c" gives a Value context with method "b", typedFrom open+5 and typed "c".
    if (valueStart >= 0) {
        context.kind = CompletionContext::Kind::Value;
        context.method = bare(method);
        context.typedFrom = open + 1 + valueStart;
    } else {
        context.kind = CompletionContext::Kind::Method;
        context.typedFrom = open + 1 + tokenStart;
    }
    // typed is everything from typedFrom up to the caret.
    context.typed = before.mid(context.typedFrom).toString();
    return context;
}

QList<CompletionOffer> commandOffers(const QString &typed, bool withBracket)
{
    QList<CompletionOffer> offers;
    const QString bracket = withBracket ? QStringLiteral("<") : QString();
    for (const CommandEntry &entry : commandEntries()) {
        const QString word = fromUtf8(entry.word);
        CompletionOffer offer;
        offer.word = word;
        offer.treeIndex = static_cast<int>(entry.index);
        const QString closer = QStringLiteral("</%1>").arg(word);
        // Only entry.closes adds the closing pair here.
        offer.insert = bracket + word + u'>' + (entry.closes ? closer : QString());
        // The caret goes where the user writes next: a method after the
        // word, else the text between the pair.
        if (!entry.methods.empty())
            offer.caretBack = static_cast<int>(offer.insert.size() - bracket.size() - word.size());
        else if (entry.closes)
            offer.caretBack = static_cast<int>(closer.size());
        offers << offer;
    }
    return filtered(offers, typed);
}

std::optional<CompletionOffer> treeWordOffer(std::size_t index)
{
    const std::string_view text = treeWords()[index].text;
    CompletionOffer offer;
    offer.word = fromUtf8(bareWord(text));
    offer.insert = offer.word;
    offer.treeIndex = static_cast<int>(index);
    switch (roleOf(index)) {
    case WordRole::Heading:
        return std::nullopt;
    case WordRole::Command:
        // Filtering by the word also brings in longer words that contain it, so the exact match is
        // searched for.
        for (const CompletionOffer &command : commandOffers(offer.word, true)) {
            if (command.word == offer.word)
                return command;
        }
        return std::nullopt;
    case WordRole::Method:
        if (valueKind(bareWord(text)) != ValueKind::None)
            offer.insert += u'=';
        return offer;
    case WordRole::Text:
    case WordRole::Value:
        return offer;
    }
    return std::nullopt;
}

QStringList openCommands(QStringView text)
{
    // Walked back from the end: the innermost open commands stand near it,
    // and a text of millions of commands is not walked whole.
    constexpr qsizetype kLookedAt = 1 << 20;
    constexpr qsizetype kMostOffered = 8;
    // Only the last 1 << 20 characters are looked at.
    const qsizetype stop = std::max<qsizetype>(0, text.size() - kLookedAt);
    QStringList open; // innermost first
    QHash<QString, int> closedLater;
    // Walks each "<" from the end towards stop, and quits once 8 words are found.
    for (qsizetype at = text.lastIndexOf(u'<'); at >= stop && open.size() < kMostOffered;
         at = at > 0 ? text.lastIndexOf(u'<', at - 1) : -1) {
        qsizetype i = at + 1;
        const bool closing = i < text.size() && text[i] == u'/';
        if (closing)
            ++i;
        const qsizetype start = i;
        while (i < text.size() && !isSpace(text[i]) && text[i] != u'=' && text[i] != u'>'
               && text[i] != u'<' && text[i] != u'/')
            ++i;
        // Compared as written: the text may hold a million commands.
        const QStringView written = text.mid(start, i - start);
        const auto known = std::find(closables().begin(), closables().end(), written);
        if (known == closables().end())
            continue;
        // later counts closings of this word nearer the caret that are not yet matched; an opening
        // cancels one, otherwise it is still open. Example: "<X><Y></Y>" leaves only X open.
        int &later = closedLater[*known];
        if (closing)
            ++later;
        else if (later > 0)
            --later;
        else if (!open.contains(*known))
            open << *known;
    }
    return open;
}

QList<CompletionOffer> completionOffers(const CompletionContext &context, QStringView before)
{
    QList<CompletionOffer> offers;
    switch (context.kind) {
    case CompletionContext::Kind::None:
        break;
    case CompletionContext::Kind::Command:
        return commandOffers(context.typed, false);
    case CompletionContext::Kind::Closing:
        // Only the text before the typed word is scanned. The "</" just typed has an empty name,
        // so it is skipped.
        for (const QString &word : openCommands(before.left(context.typedFrom))) {
            CompletionOffer offer;
            offer.word = word;
            offer.insert = word + u'>';
            offer.treeIndex = static_cast<int>(entryOf(word)->index);
            offers << offer;
        }
        return filtered(offers, context.typed);
    case CompletionContext::Kind::Method:
        if (const CommandEntry *entry = entryOf(context.command)) {
            for (const CommandEntry::Method &m : entry->methods) {
                CompletionOffer offer;
                offer.word = fromUtf8(m.word);
                offer.insert = offer.word;
                if (valueKind(m.word) != ValueKind::None)
                    offer.insert += u'=';
                offer.treeIndex = static_cast<int>(m.index);
                offers << offer;
            }
        }
        return filtered(offers, context.typed);
    case CompletionContext::Kind::Value: {
        const CommandEntry *entry = entryOf(context.command);
        if (!entry)
            break;
        const QByteArray method = context.method.toUtf8();
        const std::string_view methodWord(method.constData(), static_cast<std::size_t>(method.size()));
        // <链接=…>: the link's own word stands for its address.
        const bool own = context.method == context.command;
        // When the method is the command's own word, m stays null and the entry's own index is
        // used.
        const CommandEntry::Method *m = own ? nullptr : entry->method(methodWord);
        if (!own && !m)
            break;
        // Colour and Place each offer one dialog action, None offers nothing, and Words offers the
        // tree words under the method.
        switch (valueKind(methodWord)) {
        case ValueKind::Colour:
            offers << CompletionOffer {QStringLiteral("选择颜色…"), {}, 0,
                                       static_cast<int>(m ? m->index : entry->index),
                                       CompletionOffer::Action::PickColour};
            return offers;
        case ValueKind::Place:
            offers << CompletionOffer {QStringLiteral("选择文件…"), {}, 0,
                                       static_cast<int>(m ? m->index : entry->index),
                                       CompletionOffer::Action::PickFile};
            return offers;
        case ValueKind::None:
            return offers;
        case ValueKind::Words:
            break;
        }
        // The command's own word has no tree words under a method, so nothing is offered.
        if (!m)
            break;
        const auto &words = treeWords();
        // The words under the method are the entries that follow it at a deeper level. Example: a
        // method at level 3 followed by two level-4 words and then a level-3 word offers just the
        // two.
        for (std::size_t k = m->index + 1;
             k < words.size() && words[k].level > words[m->index].level; ++k) {
            CompletionOffer offer;
            offer.word = fromUtf8(bareWord(words[k].text));
            offer.insert = offer.word;
            offer.treeIndex = static_cast<int>(k);
            offers << offer;
        }
        return filtered(offers, context.typed);
    }
    }
    return offers;
}

} // namespace tesselvo
