#include "structure.h"

#include "gbkbytes.h"
#include "pagemap.h"
#include "translationtable.h"

#include <tidy/tidy.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <tuple>
#include <utility>

namespace tesselvo {

namespace {

// Tidy counts a tab as far as the next stop of this width; the walk from its
// places back to bytes counts the same way.
constexpr int kTabSize = 8;

// What Tidy says that is shown. The rest is left out: a missing DOCTYPE and
// unquoted values (the command language has neither and browsers need
// neither), old elements and attributes that browsers still show (居中,
// 字体, 文字移动, 背景颜色 ...), what the word checks already say (背景音乐,
// 视频位置, 方法 and the suffixes), and Tidy's notes on its own repairs that
// follow from a finding already shown (implicit tags, trimmed empty
// elements, optional end tags).
bool shown(unsigned code)
{
    switch (code) {
    case MISSING_ENDTAG_FOR:
    case MISSING_ENDTAG_BEFORE:
    case DISCARDING_UNEXPECTED:
    case UNEXPECTED_ENDTAG:
    case UNEXPECTED_ENDTAG_IN:
    case UNEXPECTED_ENDTAG_ERR:
    case NON_MATCHING_ENDTAG:
    case COERCE_TO_ENDTAG:
    case MISSING_STARTTAG:
    case TAG_NOT_ALLOWED_IN:
    case PROPRIETARY_ATTRIBUTE:
    case INVALID_ATTRIBUTE:
    case MISSING_TITLE_ELEMENT:
        return true;
    default:
        return false;
    }
}

// Methods the command tree offers for a command that Tidy calls
// proprietary: browsers take them, and the user wrote what the tree says.
bool offeredMethod(std::string_view element, std::string_view attribute)
{
    static constexpr std::pair<std::string_view, std::string_view> kOffered[] = {
        {"table", "height"},
        {"hr", "color"},
        {"img", "dynsrc"},
        {"img", "loop"},
    };
    return std::any_of(std::begin(kOffered), std::end(kOffered), [&](const auto &pair) {
        return pair.first == element && pair.second == attribute;
    });
}

// A cell or row that is not where tables have them; Tidy reads the page as
// HTML5 does and keeps such cells silently, so they are found in its tree.
constexpr unsigned kCellOutsideRow = 1u << 30;
constexpr unsigned kRowOutsideTable = kCellOutsideRow + 1;

struct Report
{
    unsigned code;
    std::uint64_t line;
    std::uint64_t column;
    std::vector<std::string> args;
    std::uint64_t at = 0; // in the checked text
    // Where the element a TAG_NOT_ALLOWED_IN names as the parent stands.
    std::uint64_t parentLine = 0;
    std::uint64_t parentColumn = 0;
    std::uint64_t parentAt = 0;
};

struct Collected
{
    std::vector<Report> reports;
};

Bool TIDY_CALL collect(TidyMessage message)
{
    auto *collected = static_cast<Collected *>(tidyGetAppData(tidyGetMessageDoc(message)));
    const unsigned code = tidyGetMessageCode(message);
    if (code == PREVIOUS_LOCATION) {
        // Follows a TAG_NOT_ALLOWED_IN with the parent's place.
        if (!collected->reports.empty() && collected->reports.back().code == TAG_NOT_ALLOWED_IN
            && collected->reports.back().parentLine == 0) {
            collected->reports.back().parentLine
                = static_cast<std::uint64_t>(tidyGetMessageLine(message));
            collected->reports.back().parentColumn
                = static_cast<std::uint64_t>(tidyGetMessageColumn(message));
        }
        return no;
    }
    if (!shown(code))
        return no;
    Report report {code,
                   static_cast<std::uint64_t>(std::max(1, tidyGetMessageLine(message))),
                   static_cast<std::uint64_t>(std::max(1, tidyGetMessageColumn(message))),
                   {}};
    for (TidyIterator it = tidyGetMessageArguments(message); it;) {
        TidyMessageArgument arg = tidyGetNextMessageArgument(message, &it);
        if (tidyGetArgType(message, &arg) == tidyFormatType_STRING) {
            const char *value = tidyGetArgValueString(message, &arg);
            report.args.emplace_back(value ? value : "");
        }
    }
    collected->reports.push_back(std::move(report));
    return no;
}

// Counts what Tidy holds, for the measuring programs.
struct CountingAllocator
{
    TidyAllocator base;
    std::size_t now = 0;
    std::size_t peak = 0;
};

constexpr std::size_t kHeader = 16; // keeps the blocks as aligned as malloc's

void *TIDY_CALL allocate(TidyAllocator *self, std::size_t bytes)
{
    auto *counter = reinterpret_cast<CountingAllocator *>(self);
    auto *block = static_cast<std::size_t *>(std::malloc(bytes + kHeader));
    if (!block)
        return nullptr;
    *block = bytes;
    counter->now += bytes;
    counter->peak = std::max(counter->peak, counter->now);
    return reinterpret_cast<char *>(block) + kHeader;
}

void TIDY_CALL release(TidyAllocator *self, void *memory)
{
    if (!memory)
        return;
    auto *counter = reinterpret_cast<CountingAllocator *>(self);
    auto *block = reinterpret_cast<std::size_t *>(static_cast<char *>(memory) - kHeader);
    counter->now -= *block;
    std::free(block);
}

void *TIDY_CALL reallocate(TidyAllocator *self, void *memory, std::size_t bytes)
{
    if (!memory)
        return allocate(self, bytes);
    auto *counter = reinterpret_cast<CountingAllocator *>(self);
    auto *block = reinterpret_cast<std::size_t *>(static_cast<char *>(memory) - kHeader);
    const std::size_t old = *block;
    auto *grown = static_cast<std::size_t *>(std::realloc(block, bytes + kHeader));
    if (!grown)
        return nullptr;
    *grown = bytes;
    counter->now = counter->now - old + bytes;
    counter->peak = std::max(counter->peak, counter->now);
    return reinterpret_cast<char *>(grown) + kHeader;
}

void TIDY_CALL panic(TidyAllocator *, ctmbstr)
{
    std::abort(); // out of memory: Tidy cannot go on, and neither can we
}

const TidyAllocatorVtbl kCountingVtbl = {allocate, reallocate, release, panic};

// Tidy's places (line and column) as bytes of the text it read: lines end
// at LF, CR LF or a lone CR, and a tab reaches the next tab stop.
struct Spot
{
    std::uint64_t line;
    std::uint64_t column;
    std::uint64_t *at;
};

void locate(std::string_view text, std::vector<Spot> &spots)
{
    std::sort(spots.begin(), spots.end(), [](const Spot &a, const Spot &b) {
        return std::tie(a.line, a.column) < std::tie(b.line, b.column);
    });
    std::uint64_t line = 1, column = 1;
    std::size_t i = 0;
    for (const Spot &spot : spots) {
        while (i < text.size()
               && (line < spot.line || (line == spot.line && column < spot.column))) {
            const char c = text[i];
            if (c == '\n' || c == '\r') {
                i += c == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
                ++line;
                column = 1;
            } else {
                column += c == '\t' ? kTabSize - (column - 1) % kTabSize : 1;
                ++i;
            }
        }
        *spot.at = i;
    }
}

bool isNameByte(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0;
}

bool sameLetters(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x))
                   == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string quoted(std::string_view words)
{
    return "\u201C" + std::string(words) + "\u201D";
}

// A tag of the checked text: "<" or "</", then its name.
struct Tag
{
    std::size_t at; // the "<"
    bool closing = false;
    std::size_t nameAt = 0;
    std::size_t nameLength = 0;
};

// The first word of each pass's replacement: the HTML name it gives.
std::string_view htmlName(const TranslationPass &pass)
{
    const std::string_view word = pass.replacement;
    return word.substr(0, word.find(' '));
}

// The words the user sees, and where they stand in the source.
struct Word
{
    std::string shown; // UTF-8
    std::uint64_t start = 0;
    std::size_t length = 0;
    const TranslationPass *pass = nullptr;
};

class Checker
{
public:
    Checker(std::string_view source, const MappedPage &made, std::size_t base)
        : m_source(source), m_map(made.map), m_text(std::string_view(made.page).substr(base)),
          m_base(base)
    {}

    std::vector<StructureFinding> findings(std::vector<Report> &reports);

private:
    Tag tagAt(std::size_t at) const;
    std::optional<Tag> findTag(std::string_view name, bool closing, std::size_t from);
    Word wordAt(std::size_t at, std::size_t length) const;
    Word elementWord(const Tag &tag) const { return wordAt(tag.nameAt, tag.nameLength); }
    std::string endWords(const Tag &tag) const;
    std::string startWords(const Tag &tag) const { return "<" + elementWord(tag).shown + ">"; }
    static std::string closingFor(const Word &element);
    static std::string wordsForName(std::string_view name);
    static std::string closingForName(std::string_view name);
    std::string untilPhrase(const Report &report, const Tag &element);
    void add(StructureKind kind, const Word &where, std::string message);
    void attribute(const Report &report);

    std::string_view m_source;
    const PageMap &m_map;
    std::string_view m_text; // the page Tidy read: after the declaration
    std::size_t m_base;
    std::vector<StructureFinding> m_findings;
    // Per name: the last search for a tag, so that searches from places in
    // the text's order take one walk.
    struct Search
    {
        std::size_t from;
        std::size_t found; // npos: none from `from` on
    };
    std::vector<std::pair<std::string, Search>> m_searches;
};

Tag Checker::tagAt(std::size_t at) const
{
    Tag tag {at};
    std::size_t n = at + 1;
    if (n < m_text.size() && m_text[n] == '/') {
        tag.closing = true;
        ++n;
    }
    tag.nameAt = std::min(n, m_text.size());
    while (n < m_text.size() && isNameByte(m_text[n]))
        ++n;
    tag.nameLength = n - tag.nameAt;
    return tag;
}

std::optional<Tag> Checker::findTag(std::string_view name, bool closing, std::size_t from)
{
    const std::string key = (closing ? "/" : "") + std::string(name);
    auto cached = std::find_if(m_searches.begin(), m_searches.end(),
                               [&](const auto &s) { return s.first == key; });
    if (cached == m_searches.end()) {
        m_searches.push_back({key, {std::string_view::npos, std::string_view::npos}});
        cached = m_searches.end() - 1;
    }
    Search &search = cached->second;
    if (search.from == std::string_view::npos || from < search.from || from > search.found) {
        search.from = from;
        search.found = std::string_view::npos;
        for (std::size_t at = m_text.find('<', from); at != std::string_view::npos;
             at = m_text.find('<', at + 1)) {
            const Tag tag = tagAt(at);
            if (tag.closing == closing
                && sameLetters(m_text.substr(tag.nameAt, tag.nameLength), name)) {
                search.found = at;
                break;
            }
        }
    }
    if (search.found == std::string_view::npos)
        return std::nullopt;
    return tagAt(search.found);
}

// The keyword the bytes at `at` came from, or what the user wrote there.
Word Checker::wordAt(std::size_t at, std::size_t length) const
{
    const std::uint64_t pageAt = m_base + at;
    if (const auto replaced = m_map.replacementAt(pageAt)) {
        const TranslationPass &pass
            = translationTable()[static_cast<std::size_t>(replaced->pass - 1)];
        return {gbkToUtf8(pass.keyword).value_or(""), replaced->start, replaced->length, &pass};
    }
    const std::uint64_t start = m_map.sourceOffset(pageAt);
    std::uint64_t end = length ? m_map.sourceOffset(pageAt + length) : start;
    if (end < start)
        end = start;
    const std::string_view written = m_source.substr(start, end - start);
    return {gbkToUtf8(written).value_or(std::string(written)), start,
            static_cast<std::size_t>(end - start), nullptr};
}

// How the user closes an element: "</" and its word, or the keyword whose
// replacement is the whole closing tag (结束 for 开始).
std::string Checker::closingFor(const Word &element)
{
    if (element.pass) {
        const std::string slashed = "/" + std::string(htmlName(*element.pass));
        for (const TranslationPass &pass : translationTable()) {
            if (pass.replacement == slashed)
                return "<" + gbkToUtf8(pass.keyword).value_or("") + ">";
        }
    }
    return "</" + element.shown + ">";
}

// The keywords that give an HTML name (one or more), or the name itself.
std::string Checker::wordsForName(std::string_view name)
{
    std::string words;
    for (const TranslationPass &pass : translationTable()) {
        if (!sameLetters(htmlName(pass), name))
            continue;
        const std::string keyword = gbkToUtf8(pass.keyword).value_or("");
        if (words.find(keyword) != std::string::npos)
            continue;
        words += words.empty() ? keyword : "\u201D或\u201C" + keyword;
    }
    return words.empty() ? std::string(name) : words;
}

std::string Checker::closingForName(std::string_view name)
{
    const std::string slashed = "/" + std::string(name);
    for (const TranslationPass &pass : translationTable()) {
        if (sameLetters(pass.replacement, slashed))
            return "<" + gbkToUtf8(pass.keyword).value_or("") + ">";
    }
    return "</" + wordsForName(name) + ">";
}

// A closing tag as the user wrote it: "</表格>", or "<结束>" where the
// keyword gave the slash too.
std::string Checker::endWords(const Tag &tag) const
{
    if (tag.closing && tag.at + 1 < m_text.size()) {
        const Word slash = wordAt(tag.at + 1, 1);
        if (slash.pass)
            return "<" + slash.shown + ">";
    }
    return "</" + elementWord(tag).shown + ">";
}

// "到“身体”结束时": the tag before which Tidy had to close the element.
std::string Checker::untilPhrase(const Report &report, const Tag &element)
{
    if (report.args.size() < 2)
        return "到网页末尾时";
    std::string_view tag = report.args[1];
    const bool closing = tag.rfind("</", 0) == 0;
    std::string_view name = tag.substr(closing ? 2 : 1);
    name = name.substr(0, std::min(name.find('>'), name.size()));
    const std::size_t after = element.nameAt + element.nameLength;
    if (const auto found = findTag(name, closing, after)) {
        if (closing) {
            const std::string words = endWords(*found);
            if (words.rfind("</", 0) != 0)
                return "到" + quoted(words) + "时";
            return "到" + quoted(elementWord(*found).shown) + "结束时";
        }
        return "到" + quoted(elementWord(*found).shown) + "开始时";
    }
    if (closing)
        return "到" + quoted(wordsForName(name)) + "结束时";
    return "到" + quoted(wordsForName(name)) + "开始时";
}

void Checker::add(StructureKind kind, const Word &where, std::string message)
{
    m_findings.push_back({kind, where.start, where.length, {}, std::move(message)});
}

// A method the command does not take, marked where it is written.
void Checker::attribute(const Report &report)
{
    if (report.args.size() < 2)
        return;
    const Tag element = tagAt(report.at);
    const std::string_view elementName = m_text.substr(element.nameAt, element.nameLength);
    std::string lower(report.args[1]);
    for (char &c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (report.code == PROPRIETARY_ATTRIBUTE) {
        std::string lowerElement(elementName);
        for (char &c : lowerElement)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (offeredMethod(lowerElement, lower))
            return;
    }
    // The attribute within the tag: after a space, before "=", a space or
    // the tag's end.
    const std::string_view name = report.args[1];
    const std::size_t end = std::min(m_text.find('>', element.nameAt), m_text.size());
    std::optional<Word> method;
    for (std::size_t at = element.nameAt + element.nameLength; at < end && !name.empty(); ++at) {
        const char before = m_text[at - 1];
        if (!(before == ' ' || before == '\t' || before == '\n' || before == '\r'))
            continue;
        if (!sameLetters(m_text.substr(at, name.size()), name))
            continue;
        const std::size_t after = at + name.size();
        if (after < end
            && !(m_text[after] == '=' || std::isspace(static_cast<unsigned char>(m_text[after]))
                 || m_text[after] == '/'))
            continue;
        method = wordAt(at, name.size());
        break;
    }
    const Word command = elementWord(element);
    const Word where = method ? *method : command;
    const std::string methodWords = method ? method->shown : wordsForName(name);
    add(StructureKind::UnknownMethod, where,
        quoted(command.shown) + "没有" + quoted(methodWords) + "这个方法，浏览器会忽略它。");
}

std::vector<StructureFinding> Checker::findings(std::vector<Report> &reports)
{
    for (const Report &report : reports) {
        const Tag tag = tagAt(report.at);
        // A name run on into more than letters (表格.., 加粗[o]) is a
        // suffix the word checks already name.
        const std::size_t afterName = tag.nameAt + tag.nameLength;
        if (report.code != MISSING_TITLE_ELEMENT && tag.nameLength && afterName < m_text.size()
            && !std::isspace(static_cast<unsigned char>(m_text[afterName]))
            && m_text[afterName] != '>' && m_text[afterName] != '/')
            continue;
        const auto arg = [&](std::size_t n) -> std::string_view {
            return n < report.args.size() ? std::string_view(report.args[n]) : std::string_view();
        };
        switch (report.code) {
        case MISSING_ENDTAG_FOR:
        case MISSING_ENDTAG_BEFORE: {
            const Word element = elementWord(tag);
            const std::string close = quoted(closingFor(element));
            add(StructureKind::Unclosed, element,
                quoted(element.shown) + "没有结束：在这里打开，但"
                    + (report.code == MISSING_ENDTAG_FOR
                           ? "后面没有写" + close
                           : untilPhrase(report, tag) + "仍未写" + close)
                    + "。");
            break;
        }
        case DISCARDING_UNEXPECTED:
        case UNEXPECTED_ENDTAG:
        case UNEXPECTED_ENDTAG_IN:
        case UNEXPECTED_ENDTAG_ERR:
        case TAG_NOT_ALLOWED_IN: {
            if (m_text.substr(tag.at, 1) != "<")
                break; // text, not a command: Tidy's concern only
            const Word element = elementWord(tag);
            if (tag.closing) {
                // What it would close: for "<结束>", the 开始 its keyword ends.
                const std::string words = endWords(tag);
                std::string opener = element.shown;
                if (words.rfind("</", 0) != 0)
                    opener = wordsForName(m_text.substr(tag.nameAt, tag.nameLength));
                add(StructureKind::Stray, element,
                    quoted(words) + "多余：前面没有还未结束的" + quoted(opener)
                        + "，浏览器会忽略它。");
            } else if (report.code == TAG_NOT_ALLOWED_IN) {
                std::string parent = wordsForName(arg(1));
                if (report.parentLine != 0) {
                    const Tag parentTag = tagAt(report.parentAt);
                    if (parentTag.nameLength && !parentTag.closing)
                        parent = elementWord(parentTag).shown;
                }
                add(StructureKind::Misplaced, element,
                    quoted(element.shown) + "不能写在" + quoted(parent)
                        + "里面，浏览器会把它挪开或忽略它。");
            } else {
                add(StructureKind::Misplaced, element,
                    quoted(startWords(tag)) + "写错了地方，浏览器会忽略它。");
            }
            break;
        }
        case NON_MATCHING_ENDTAG: {
            const Word element = elementWord(tag);
            std::string end = closingForName(arg(0));
            if (const auto found = findTag(arg(0), true, tag.nameAt + tag.nameLength))
                end = endWords(*found);
            const std::string close = closingFor(element);
            add(StructureKind::Crossed, element,
                quoted(element.shown) + "在这里打开，但在" + quoted(close) + "之前先写了"
                    + quoted(end) + "：命令交叉了，应先写" + quoted(close) + "。");
            break;
        }
        case COERCE_TO_ENDTAG: {
            const Word element = elementWord(tag);
            Word second = element;
            if (const auto found = findTag(arg(0), false, tag.nameAt + tag.nameLength))
                second = elementWord(*found);
            add(StructureKind::Unclosed, second,
                quoted("<" + second.shown + ">") + "大概应写成" + quoted(closingFor(second))
                    + "：前面的" + quoted(element.shown) + "还没有结束。");
            break;
        }
        case MISSING_STARTTAG:
        case kCellOutsideRow:
        case kRowOutsideTable: {
            const std::string_view missing = report.code == MISSING_STARTTAG ? arg(0)
                : report.code == kCellOutsideRow                             ? "tr"
                                                                             : "table";
            const Word element = elementWord(tag);
            const std::string words = wordsForName(missing);
            add(StructureKind::Misplaced, element,
                quoted(element.shown) + "要写在" + quoted(words) + "里面：这里缺少"
                    + quoted("<" + words + ">") + "。");
            break;
        }
        case PROPRIETARY_ATTRIBUTE:
        case INVALID_ATTRIBUTE:
            attribute(report);
            break;
        case MISSING_TITLE_ELEMENT: {
            // Marked on 头部 where there is one, else on 开始, else at the
            // start: where a title belongs, not where Tidy noticed.
            std::optional<Tag> head = findTag("head", false, 0);
            if (!head)
                head = findTag("html", false, 0);
            Word where = head ? elementWord(*head) : wordAt(0, 0);
            if (!where.length && where.start < m_source.size())
                where.length = gbk::charLengthAt(m_source, where.start);
            add(StructureKind::NoTitle, where,
                "网页没有" + quoted(wordsForName("title"))
                    + "：浏览器的标签上不会有网页的名字。请在"
                    + quoted("<" + wordsForName("head") + ">") + "里写上"
                    + quoted("<" + wordsForName("title") + ">……" + closingForName("title")) + "。");
            break;
        }
        default:
            break;
        }
    }

    // In the source's order, each once; then their lines and columns.
    std::stable_sort(
        m_findings.begin(), m_findings.end(),
        [](const StructureFinding &a, const StructureFinding &b) { return a.start < b.start; });
    m_findings.erase(std::unique(m_findings.begin(), m_findings.end(),
                                 [](const StructureFinding &a, const StructureFinding &b) {
                                     return a.start == b.start && a.message == b.message;
                                 }),
                     m_findings.end());
    PlaceCounter counter;
    std::uint64_t counted = 0;
    for (StructureFinding &finding : m_findings) {
        const std::uint64_t to = std::min<std::uint64_t>(finding.start, m_source.size());
        if (to > counted) {
            counter.advance(m_source.substr(counted, to - counted));
            counted = to;
        }
        finding.place = counter.place();
    }
    return std::move(m_findings);
}

bool isCell(TidyNode node)
{
    const TidyTagId id = tidyNodeGetId(node);
    return id == TidyTag_TD || id == TidyTag_TH;
}

bool holdsRows(TidyNode node)
{
    const TidyTagId id = tidyNodeGetId(node);
    return id == TidyTag_TABLE || id == TidyTag_TBODY || id == TidyTag_THEAD || id == TidyTag_TFOOT;
}

// Cells outside rows and rows outside tables, in one walk over the tree
// (no recursion: the tree may be deep).
void findLooseCells(TidyDoc doc, std::vector<Report> &reports)
{
    TidyNode node = tidyGetRoot(doc);
    while (node) {
        const TidyNode parent = tidyGetParent(node);
        if (parent && tidyNodeGetType(node) == TidyNode_Start) {
            if (isCell(node) && tidyNodeGetId(parent) != TidyTag_TR)
                reports.push_back({kCellOutsideRow, tidyNodeLine(node), tidyNodeColumn(node), {}});
            else if (tidyNodeGetId(node) == TidyTag_TR && !holdsRows(parent))
                reports.push_back({kRowOutsideTable, tidyNodeLine(node), tidyNodeColumn(node), {}});
        }
        if (TidyNode child = tidyGetChild(node)) {
            node = child;
            continue;
        }
        while (node && !tidyGetNext(node))
            node = tidyGetParent(node);
        if (node)
            node = tidyGetNext(node);
    }
}

bool blank(std::string_view source)
{
    return std::all_of(source.begin(), source.end(), [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
    });
}

} // namespace

std::vector<StructureFinding> checkStructure(std::string_view source, const PageOptions &options,
                                             StructureStats *stats)
{
    if (blank(source))
        return {};
    // A UTF-8 page that cannot be made (the source holds bytes that are not
    // GBK text) has the structure of its GBK page.
    PageOptions used = options;
    MappedPage made = makeMappedPage(source, used);
    if (made.failure) {
        used.utf8 = false;
        made = makeMappedPage(source, used);
    }
    // The declaration is the program's own and stands before <html>, where
    // Tidy would not have it; the page is read from after it. Tidy reads
    // the bytes as they are: its structure is ASCII, and its columns then
    // count bytes, which the map turns back into the source's.
    const std::size_t base = std::min(charsetDeclaration(used).size(), made.page.size());
    const std::string_view text = std::string_view(made.page).substr(base);

    CountingAllocator allocator;
    allocator.base.vtbl = &kCountingVtbl;
    TidyDoc doc = tidyCreateWithAllocator(&allocator.base);
    Collected collected;
    tidySetAppData(doc, &collected);
    tidySetMessageCallback(doc, collect);
    tidyOptSetInt(doc, TidyShowErrors, 1u << 30);
    tidyOptSetBool(doc, TidyShowWarnings, yes);
    tidyOptSetBool(doc, TidyShowInfo, no);
    tidyOptSetBool(doc, TidyQuiet, yes);
    tidyOptSetInt(doc, TidyTabSize, kTabSize);
    tidySetInCharEncoding(doc, "raw");
    tidyParseString(doc, made.page.c_str() + base);
    tidyCleanAndRepair(doc); // says which attributes an element does not take
    findLooseCells(doc, collected.reports);
    tidyRelease(doc);

    std::vector<Spot> spots;
    for (Report &report : collected.reports) {
        spots.push_back({report.line, report.column, &report.at});
        if (report.parentLine != 0)
            spots.push_back({report.parentLine, report.parentColumn, &report.parentAt});
    }
    locate(text, spots);
    if (stats) {
        stats->pageBytes = text.size();
        stats->tidyPeakBytes = allocator.peak;
    }
    Checker checker(source, made, base);
    return checker.findings(collected.reports);
}

} // namespace tesselvo
