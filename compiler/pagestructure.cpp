#include "compiler/pagestructure.h"

#include "compiler/wordguess.h"

#include "compiler/compile.h"
#include "compiler/pagemap.h"
#include "compiler/translationtable.h"
#include "gbk/gbkbytes.h"
#include "gbk/gbkcodec.h"

#include <tidy/tidy.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <utility>

#if defined(__unix__) || defined(__APPLE__)
#include <pthread.h>
#endif
#ifdef __GLIBC__
#include <malloc.h>
#endif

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

constexpr std::uint32_t kNoArg = UINT32_MAX;

// One thing Tidy said, kept small: a text with a million findings gives
// Tidy a million and more to say. Its arguments (element and attribute
// names, "<table>", "plain text") are few, and kept once each.
struct Report
{
    std::uint32_t code;
    std::uint32_t args[2] = {kNoArg, kNoArg};
    std::uint32_t line = 1;
    std::uint32_t column = 1;
    // Where the element a TAG_NOT_ALLOWED_IN names as the parent stands.
    std::uint32_t parentLine = 0;
    std::uint32_t parentColumn = 0;
    std::uint64_t at = 0; // in the checked text
    std::uint64_t parentAt = 0;
};

// Tidy reads the page's bytes raw, each as the character of that number,
// and says them back in UTF-8: the page's own bytes again, so that a name
// written in Chinese is found in the page and shown as the user wrote it.
std::string pageBytes(std::string_view said)
{
    std::string bytes;
    bytes.reserve(said.size());
    for (std::size_t i = 0; i < said.size(); ++i) {
        const auto b = static_cast<unsigned char>(said[i]);
        if ((b == 0xC2 || b == 0xC3) && i + 1 < said.size()
            && (static_cast<unsigned char>(said[i + 1]) & 0xC0) == 0x80) {
            bytes += static_cast<char>((b & 0x1F) << 6 | (static_cast<unsigned char>(said[i + 1]) & 0x3F));
            ++i;
        } else {
            bytes += said[i];
        }
    }
    return bytes;
}

struct Collected
{
    std::deque<Report> reports; // grows without copying what it holds
    std::vector<std::string> args;
    std::unordered_map<std::string, std::uint32_t> argIds;

    std::uint32_t arg(const char *value)
    {
        const auto [it, added] = argIds.try_emplace(pageBytes(value ? value : ""),
                                                    static_cast<std::uint32_t>(args.size()));
        if (added)
            args.push_back(it->first);
        return it->second;
    }
};

std::uint32_t clampedPlace(int value)
{
    return static_cast<std::uint32_t>(std::max(1, value));
}

void keep(TidyMessage message);

Bool TIDY_CALL collect(TidyMessage message)
{
    // Nothing may be thrown back through Tidy's C frames: a report that
    // finds no memory is left out.
    try {
        keep(message);
    } catch (...) {}
    return no;
}

void keep(TidyMessage message)
{
    auto *collected = static_cast<Collected *>(tidyGetAppData(tidyGetMessageDoc(message)));
    const unsigned code = tidyGetMessageCode(message);
    if (code == PREVIOUS_LOCATION) {
        // Follows a TAG_NOT_ALLOWED_IN with the parent's place.
        if (!collected->reports.empty() && collected->reports.back().code == TAG_NOT_ALLOWED_IN
            && collected->reports.back().parentLine == 0) {
            collected->reports.back().parentLine = clampedPlace(tidyGetMessageLine(message));
            collected->reports.back().parentColumn = clampedPlace(tidyGetMessageColumn(message));
        }
        return;
    }
    if (!shown(code))
        return;
    Report report {code};
    report.line = clampedPlace(tidyGetMessageLine(message));
    report.column = clampedPlace(tidyGetMessageColumn(message));
    std::size_t n = 0;
    for (TidyIterator it = tidyGetMessageArguments(message); it && n < 2;) {
        TidyMessageArgument arg = tidyGetNextMessageArgument(message, &it);
        if (tidyGetArgType(message, &arg) == tidyFormatType_STRING)
            report.args[n++] = collected->arg(tidyGetArgValueString(message, &arg));
    }
    collected->reports.push_back(report);
}

// Counts what Tidy holds, for the measuring programs.
struct CountingAllocator
{
    TidyAllocator base;
    std::size_t now = 0;
    std::size_t peak = 0;
};

constexpr std::size_t kHeader = 16; // keeps the blocks as aligned as malloc's

[[noreturn]] void TIDY_CALL panic(TidyAllocator *, ctmbstr)
{
    std::abort(); // out of memory: Tidy cannot go on, and neither can we
}

void *TIDY_CALL allocate(TidyAllocator *self, std::size_t bytes)
{
    auto *counter = reinterpret_cast<CountingAllocator *>(self);
    auto *block = static_cast<std::size_t *>(std::malloc(bytes + kHeader));
    if (!block)
        panic(self, "out of memory"); // Tidy would go on with no memory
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
        panic(self, "out of memory");
    *grown = bytes;
    counter->now = counter->now - old + bytes;
    counter->peak = std::max(counter->peak, counter->now);
    return reinterpret_cast<char *>(grown) + kHeader;
}

const TidyAllocatorVtbl kCountingVtbl = {allocate, reallocate, release, panic};

// Tidy's places (line and column) as bytes of the text it read, counted as
// its reader counts them (ReadChar in Tidy's streamio.c): lines end at LF
// or CR LF (it is given no lone CR, see checkStructure), and a tab reaches
// the next tab stop; every other byte below 0x20 (a form feed, a vertical
// tab, ESC) is dropped or kept without a column of its own, so a place
// lands on the byte after them.
bool zeroWidth(unsigned char c)
{
    return c < 0x20 && c != '\t' && c != '\n' && c != '\r';
}

// Places each report's `at` (and `parentAt`) in `text`, walking it once.
void locate(std::string_view text, std::deque<Report> &reports)
{
    // The places in Tidy's order of lines and columns: an index each (a
    // report's own place, or its parent's), four bytes where a million
    // reports may stand.
    std::vector<std::uint32_t> spots;
    for (std::size_t i = 0; i < reports.size() && i < (UINT32_MAX >> 1); ++i) {
        spots.push_back(static_cast<std::uint32_t>(i << 1));
        if (reports[i].parentLine != 0)
            spots.push_back(static_cast<std::uint32_t>((i << 1) | 1));
    }
    const auto place = [&](std::uint32_t spot) {
        const Report &r = reports[spot >> 1];
        return (spot & 1) ? std::make_pair(r.parentLine, r.parentColumn)
                          : std::make_pair(r.line, r.column);
    };
    std::stable_sort(spots.begin(), spots.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return place(a) < place(b); });
    std::uint64_t line = 1, column = 1;
    std::size_t i = 0;
    for (const std::uint32_t spot : spots) {
        const auto [spotLine, spotColumn] = place(spot);
        while (i < text.size() && (line < spotLine || (line == spotLine && column < spotColumn))) {
            const auto c = static_cast<unsigned char>(text[i]);
            if (c == '\n' || c == '\r') {
                i += c == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
                ++line;
                column = 1;
            } else {
                column += c == '\t' ? kTabSize - (column - 1) % kTabSize : zeroWidth(c) ? 0 : 1;
                ++i;
            }
        }
        while (i < text.size() && zeroWidth(static_cast<unsigned char>(text[i])))
            ++i;
        Report &r = reports[spot >> 1];
        ((spot & 1) ? r.parentAt : r.at) = i;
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

// The page's bytes in UTF-8 for a message: a byte that starts no GBK
// character there (a character cut in half) becomes U+FFFD.
std::string readable(std::string_view bytes)
{
    if (auto whole = gbkToUtf8(bytes))
        return *whole;
    std::string said;
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t n = gbk::charLengthAt(bytes, i);
        const auto one = gbkToUtf8(bytes.substr(i, n));
        said += one ? *one : "\uFFFD";
        i += n;
    }
    return said;
}

// “words”. A word that cannot be named (nothing of it but "<", "/" and
// ">") is never shown as “”: the message speaks of the command there.
std::string quoted(std::string_view words)
{
    if (words.find_first_not_of("</>") == std::string_view::npos)
        return "这里的命令";
    return "\u201C" + std::string(words) + "\u201D";
}

// ---- Before Tidy reads the page: how deep its commands nest ----
//
// Tidy's parser calls itself once for each level of nesting, and for each
// new command it walks the commands still open: a page nested tens of
// thousands deep overflows a thread's stack (8 MiB: about 30,600 nested
// <表格><加行><加列>, 105,000 <div>, 132,000 <b>) and takes minutes. So
// the commands are walked once first, without recursion, as HTML nests
// them. The model need not be exact: where it errs, it errs deep.

enum ElementFlag : std::uint16_t {
    kVoid = 1, // holds nothing (br, img): never open
    kOuter = 2, // html, head, body: one each, never nested
    kInline = 4, // text-level (b, font, a): ends inside a block, ended by no block
    kClosesP = 8, // a block that ends an open paragraph
    kBarrier = 16, // a table part or the like: no other command's end reaches through it
    kRawText = 32, // script, style: Tidy reads what follows as text up to their end
};

enum class Group : std::uint8_t {
    None,
    P, // a paragraph ends the one before it
    Li,
    DtDd,
    Option,
    Cell, // td, th
    Tr,
    Section, // thead, tbody, tfoot
};

struct Element
{
    std::string_view name;
    std::uint16_t flags;
    Group group;
};

// The elements Tidy knows (TidyTagId in tidyenum.h), sorted by name. Tidy
// leaves out a command it does not know, so such a command nests nothing.
constexpr Element kElements[] = {
    {"a", kInline, Group::None},
    {"abbr", kInline, Group::None},
    {"acronym", kInline, Group::None},
    {"address", kClosesP, Group::None},
    {"applet", kBarrier, Group::None},
    {"area", kVoid, Group::None},
    {"article", kClosesP, Group::None},
    {"aside", kClosesP, Group::None},
    {"audio", 0, Group::None},
    {"b", kInline, Group::None},
    {"base", kVoid, Group::None},
    {"basefont", kVoid, Group::None},
    {"bdi", kInline, Group::None},
    {"bdo", kInline, Group::None},
    {"bgsound", kVoid, Group::None},
    {"big", kInline, Group::None},
    {"blink", kInline, Group::None},
    {"blockquote", kClosesP, Group::None},
    {"body", kOuter, Group::None},
    {"br", kVoid, Group::None},
    {"button", 0, Group::None},
    {"canvas", 0, Group::None},
    {"caption", kBarrier, Group::None},
    {"center", kClosesP, Group::None},
    {"cite", kInline, Group::None},
    {"code", kInline, Group::None},
    {"col", kVoid, Group::None},
    {"colgroup", 0, Group::None},
    {"command", kVoid, Group::None},
    {"datalist", 0, Group::None},
    {"dd", kClosesP, Group::DtDd},
    {"del", kInline, Group::None},
    {"details", kClosesP, Group::None},
    {"dfn", kInline, Group::None},
    {"dialog", kClosesP, Group::None},
    {"dir", kClosesP, Group::None},
    {"div", kClosesP, Group::None},
    {"dl", kClosesP, Group::None},
    {"dt", kClosesP, Group::DtDd},
    {"em", kInline, Group::None},
    {"embed", kVoid, Group::None},
    {"fieldset", kClosesP, Group::None},
    {"figcaption", kClosesP, Group::None},
    {"figure", kClosesP, Group::None},
    {"font", kInline, Group::None},
    {"footer", kClosesP, Group::None},
    {"form", kClosesP, Group::None},
    {"frame", kVoid, Group::None},
    {"frameset", 0, Group::None},
    {"h1", kClosesP, Group::None},
    {"h2", kClosesP, Group::None},
    {"h3", kClosesP, Group::None},
    {"h4", kClosesP, Group::None},
    {"h5", kClosesP, Group::None},
    {"h6", kClosesP, Group::None},
    {"head", kOuter, Group::None},
    {"header", kClosesP, Group::None},
    {"hgroup", kClosesP, Group::None},
    {"hr", kVoid | kClosesP, Group::None},
    {"html", kOuter, Group::None},
    {"i", kInline, Group::None},
    {"iframe", 0, Group::None},
    {"ilayer", 0, Group::None},
    {"img", kVoid, Group::None},
    {"input", kVoid, Group::None},
    {"ins", kInline, Group::None},
    {"isindex", kVoid, Group::None},
    {"kbd", kInline, Group::None},
    {"keygen", kVoid, Group::None},
    {"label", kInline, Group::None},
    {"layer", 0, Group::None},
    {"legend", 0, Group::None},
    {"li", kClosesP, Group::Li},
    {"link", kVoid, Group::None},
    {"listing", kClosesP, Group::None},
    {"main", kClosesP, Group::None},
    {"map", kInline, Group::None},
    {"mark", kInline, Group::None},
    {"marquee", kBarrier, Group::None},
    {"math", 0, Group::None},
    {"menu", kClosesP, Group::None},
    {"menuitem", 0, Group::None},
    {"meta", kVoid, Group::None},
    {"meter", kInline, Group::None},
    {"multicol", kClosesP, Group::None},
    {"nav", kClosesP, Group::None},
    {"nextid", kVoid, Group::None},
    {"nobr", kInline, Group::None},
    {"noembed", 0, Group::None},
    {"noframes", 0, Group::None},
    {"nolayer", 0, Group::None},
    {"nosave", 0, Group::None},
    {"noscript", 0, Group::None},
    {"object", kBarrier, Group::None},
    {"ol", kClosesP, Group::None},
    {"optgroup", 0, Group::None},
    {"option", 0, Group::Option},
    {"output", kInline, Group::None},
    {"p", kClosesP, Group::P},
    {"param", kVoid, Group::None},
    {"picture", 0, Group::None},
    {"plaintext", kClosesP, Group::None},
    {"pre", kClosesP, Group::None},
    {"progress", kInline, Group::None},
    {"q", kInline, Group::None},
    {"rb", kInline, Group::None},
    {"rbc", kInline, Group::None},
    {"rp", kInline, Group::None},
    {"rt", kInline, Group::None},
    {"rtc", kInline, Group::None},
    {"ruby", kInline, Group::None},
    {"s", kInline, Group::None},
    {"samp", kInline, Group::None},
    {"script", kRawText, Group::None},
    {"section", kClosesP, Group::None},
    {"select", kBarrier, Group::None},
    {"server", 0, Group::None},
    {"servlet", 0, Group::None},
    {"small", kInline, Group::None},
    {"source", kVoid, Group::None},
    {"spacer", kVoid, Group::None},
    {"span", kInline, Group::None},
    {"strike", kInline, Group::None},
    {"strong", kInline, Group::None},
    {"style", kRawText, Group::None},
    {"sub", kInline, Group::None},
    {"summary", 0, Group::None},
    {"sup", kInline, Group::None},
    {"svg", 0, Group::None},
    {"table", kClosesP | kBarrier, Group::None},
    {"tbody", kBarrier, Group::Section},
    {"td", kBarrier, Group::Cell},
    {"template", kBarrier, Group::None},
    {"textarea", 0, Group::None},
    {"tfoot", kBarrier, Group::Section},
    {"th", kBarrier, Group::Cell},
    {"thead", kBarrier, Group::Section},
    {"time", kInline, Group::None},
    {"title", 0, Group::None},
    {"tr", kBarrier, Group::Tr},
    {"track", kVoid, Group::None},
    {"tt", kInline, Group::None},
    {"u", kInline, Group::None},
    {"ul", kClosesP, Group::None},
    {"var", kInline, Group::None},
    {"video", 0, Group::None},
    {"wbr", kVoid, Group::None},
    {"xmp", kClosesP, Group::None},
};

const Element *elementNamed(std::string_view name)
{
    char lower[12];
    if (name.size() > sizeof lower)
        return nullptr;
    for (std::size_t i = 0; i < name.size(); ++i)
        lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
    const std::string_view key(lower, name.size());
    const auto it
        = std::lower_bound(std::begin(kElements), std::end(kElements), key,
                           [](const Element &e, std::string_view k) { return e.name < k; });
    return it != std::end(kElements) && it->name == key ? it : nullptr;
}

// What Tidy counts as a name's letters.
bool isTidyNameByte(char c)
{
    return isNameByte(c) || c == '-' || c == '.' || c == ':' || c == '_';
}

// Whether an open `o` may stand between a new command of `group` and the
// one of its kind that the new one ends (a bold inside a cell, a cell
// inside a row).
bool passable(const Element &o, Group group)
{
    if (o.flags & kInline)
        return true;
    switch (group) {
    case Group::Li:
    case Group::DtDd:
    case Group::Cell:
        return o.group == Group::P;
    case Group::Tr:
        return o.group == Group::P || o.group == Group::Cell;
    case Group::Section:
        return o.group == Group::P || o.group == Group::Cell || o.group == Group::Tr;
    default:
        return false;
    }
}

class Nesting
{
public:
    // A start command: what it ends, then itself.
    void start(const Element &e)
    {
        if (e.flags & kClosesP)
            endSibling(Group::P, nullptr);
        if (e.group != Group::None)
            endSibling(e.group, &e);
        if (!(e.flags & kVoid))
            m_open.push_back(&e);
    }

    // A closing command ends the open command it names, and what is open
    // inside it; none when another command stands in the way.
    void end(const Element &e)
    {
        for (std::size_t i = m_open.size(); i-- > 0;) {
            const Element &o = *m_open[i];
            if (&o == &e) {
                m_open.resize(i);
                return;
            }
            if (e.flags & kBarrier) {
                if (o.name == "table")
                    return; // a table part ends only inside its own table
            } else if ((o.flags & kBarrier) || ((e.flags & kInline) && !(o.flags & kInline))) {
                return;
            }
        }
    }

    std::size_t depth() const { return m_open.size(); }

private:
    void endSibling(Group group, const Element *e)
    {
        for (std::size_t i = m_open.size(); i-- > 0;) {
            const Element &o = *m_open[i];
            if (o.group == group && (group != Group::Option || &o == e)) {
                m_open.resize(i);
                return;
            }
            if (!passable(o, group))
                return;
        }
    }

    std::vector<const Element *> m_open;
};

// Tidy's time on the measuring machine, in nanoseconds: for each byte it
// reads, each start command (with the messages a broken one brings), and
// each level of nesting a command stands in.
constexpr std::uint64_t kByteNs = 40;
constexpr std::uint64_t kCommandNs = 4000;
constexpr std::uint64_t kLevelNs = 15;

struct Measured
{
    std::size_t tooDeepAt = std::string_view::npos; // the "<" that nests too deep
    std::size_t cutAt = std::string_view::npos; // the "<" from which Tidy is not given the text
    std::size_t deepest = 0;
    std::uint64_t commands = 0; // up to there
    std::uint64_t levels = 0;
};

Measured measure(std::string_view text, const StructureLimits &limits)
{
    Measured measured;
    Nesting nesting;
    for (std::size_t at = text.find('<'); at != std::string_view::npos;
         at = text.find('<', at + 1)) {
        std::size_t n = at + 1;
        if (text.compare(n, 3, "!--") == 0) {
            const std::size_t end = text.find("-->", n + 3);
            if (end == std::string_view::npos)
                break;
            at = end + 2;
            continue;
        }
        const bool closing = n < text.size() && text[n] == '/';
        n += closing ? 1 : 0;
        if (n >= text.size() || !std::isalpha(static_cast<unsigned char>(text[n])))
            continue;
        std::size_t nameEnd = n;
        while (nameEnd < text.size() && isTidyNameByte(text[nameEnd]))
            ++nameEnd;
        // Every command costs Tidy its time (most of it in what it has to
        // say of a broken one), whether it knows it or not.
        ++measured.commands;
        const Element *e = elementNamed(text.substr(n, nameEnd - n));
        if (e && !(e->flags & kOuter)) {
            if (closing) {
                nesting.end(*e);
            } else {
                nesting.start(*e);
                measured.levels += nesting.depth();
            }
        }
        measured.deepest = std::max(measured.deepest, nesting.depth());
        if (nesting.depth() > limits.maxNesting) {
            measured.tooDeepAt = at;
            return measured;
        }
        if (at * kByteNs + measured.commands * kCommandNs + measured.levels * kLevelNs
            > limits.budget) {
            measured.cutAt = at;
            return measured;
        }
        if (!e || closing)
            continue;
        if (e->flags & kRawText) {
            // Up to "</script" or "</style", in any letter case.
            std::size_t end = nameEnd;
            for (;;) {
                end = text.find("</", end);
                if (end == std::string_view::npos
                    || sameLetters(text.substr(end + 2, e->name.size()), e->name))
                    break;
                end += 2;
            }
            if (end == std::string_view::npos)
                break;
            at = end - 1; // the next search finds the closing command
        }
    }
    return measured;
}

// Where the "<" at `pageAt` of the checked text stands in the source: the
// translation makes no "<" and takes none away, so it is the source's "<"
// of the same count.
std::uint64_t sourceOfBracket(std::string_view source, std::string_view text, std::size_t pageAt)
{
    std::size_t count
        = static_cast<std::size_t>(std::count(text.begin(), text.begin() + pageAt, '<'));
    std::size_t at = source.find('<');
    for (; count > 0 && at != std::string_view::npos; --count)
        at = source.find('<', at + 1);
    return at == std::string_view::npos ? source.size() : at;
}

// The bytes a finding on a command marks: from its "<" to its ">", or to
// the end of its line, and not far.
std::size_t commandLength(std::string_view source, std::uint64_t at)
{
    std::size_t end = at + 1;
    while (end < source.size() && end - at < 64 && source[end] != '>' && source[end] != '\n'
           && source[end] != '<')
        ++end;
    return end - at + (end < source.size() && source[end] == '>' ? 1 : 0);
}

// ---- Tidy's findings told on the source ----

// A tag of the checked text: "<" or "</", then its name.
struct Tag
{
    std::size_t at; // the "<"
    bool closing = false;
    std::size_t nameAt = 0;
    std::size_t nameLength = 0;
};

// A tag as a message argument names it: "<table>", "</table>" or "table";
// nothing for "plain text" and the like.
struct NamedTag
{
    bool closing = false;
    std::string_view name;
};

std::optional<NamedTag> namedTag(std::string_view arg)
{
    NamedTag named;
    if (arg.rfind("</", 0) == 0) {
        named.closing = true;
        arg.remove_prefix(2);
    } else if (arg.rfind("<", 0) == 0) {
        arg.remove_prefix(1);
    }
    if (!arg.empty() && arg.back() == '>')
        arg.remove_suffix(1);
    if (arg.empty() || !std::all_of(arg.begin(), arg.end(), isTidyNameByte))
        return std::nullopt;
    named.name = arg;
    return named;
}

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
    Checker(std::string_view source, const MappedPage &made, std::size_t base,
            const Collected &collected, bool whole)
        : m_source(source), m_map(made.map),
          m_text(std::string_view(made.page).substr(std::min(base, made.page.size()))),
          m_base(base), m_collected(collected), m_whole(whole)
    {}

    void read(const std::deque<Report> &reports);
    void add(StructureKind kind, std::uint64_t start, std::size_t length, std::string message,
             std::vector<std::string_view> meant = {},
             std::uint64_t inside = StructureFinding::kNoPlace);
    // In the source's order, each once, with its line and column.
    void handOn(const std::function<void(const StructureFinding &)> &found);

private:
    std::string_view arg(const Report &report, std::size_t n) const
    {
        const std::uint32_t id = report.args[n];
        return id == kNoArg ? std::string_view() : std::string_view(m_collected.args[id]);
    }
    Tag tagAt(std::size_t at) const;
    bool isCommand(const Tag &tag) const { return tag.at < m_text.size() && m_text[tag.at] == '<'; }
    // Whether the user wrote, at `tag`, the command Tidy names.
    bool names(const Tag &tag, std::string_view name, bool closing) const
    {
        return isCommand(tag) && tag.closing == closing && tag.nameLength && !name.empty()
            && sameLetters(m_text.substr(tag.nameAt, tag.nameLength), name);
    }
    std::optional<Tag> findTag(std::string_view name, bool closing, std::size_t from);
    Word wordAt(std::size_t at, std::size_t length) const;
    Word elementWord(const Tag &tag) const { return wordAt(tag.nameAt, tag.nameLength); }
    std::string endWords(const Tag &tag) const;
    std::string startWords(const Tag &tag) const { return "<" + elementWord(tag).shown + ">"; }
    static std::string closingFor(const Word &element);
    static std::string wordsForName(std::string_view name);
    static std::string closingForName(std::string_view name);
    std::string untilPhrase(const Report &report, const Tag &element);
    void add(StructureKind kind, const Word &where, std::string message)
    {
        add(kind, where.start, where.length, std::move(message));
    }
    void stray(const Tag &tag);
    void attribute(const Report &report, const Tag &element);
    std::size_t methodAt(const Tag &element, std::string_view name);
    void noTitle();

    std::string_view m_source;
    const PageMap &m_map;
    std::string_view m_text; // the page Tidy read: after the declaration
    std::size_t m_base;
    const Collected &m_collected;
    bool m_whole; // Tidy read the whole page
    // Per name: the last search for a tag, so that searches from places in
    // the text's order take one walk.
    struct Search
    {
        std::size_t from;
        std::size_t found; // npos: none from `from` on
    };
    std::vector<std::pair<std::string, Search>> m_searches;
    // The findings, small: each message is kept once.
    struct Found
    {
        std::uint64_t start;
        std::uint32_t length;
        std::uint32_t message;
        StructureKind kind;
        std::uint64_t inside;
    };
    std::vector<Found> m_found;
    std::unordered_map<std::string, std::uint32_t> m_messageIds;
    std::vector<const std::string *> m_messages;
    std::vector<std::vector<std::string_view>> m_meant; // per message: the words likely meant
    // The methods written in the command Tidy last named one of, found in
    // one walk over it: a command with 100,000 methods gets a report for
    // each, and a walk for each took minutes.
    struct Methods
    {
        std::size_t element = std::string_view::npos; // the command's name
        std::size_t end = 0; // its ">" or the text's end
        std::unordered_map<std::string, std::size_t> first; // lower-case name: where first written
    };
    Methods m_methods;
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
    tag.nameLength = n > tag.nameAt ? n - tag.nameAt : 0;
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
            if (names(tagAt(at), name, closing)) {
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
    return {readable(written), start,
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
    return words.empty() ? readable(name) : words;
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
    const auto named = namedTag(arg(report, 1));
    if (!named)
        return "到网页末尾时";
    const std::size_t after = element.nameAt + element.nameLength;
    if (const auto found = findTag(named->name, named->closing, after)) {
        if (named->closing) {
            const std::string words = endWords(*found);
            if (words.rfind("</", 0) != 0)
                return "到" + quoted(words) + "时";
            return "到" + quoted(elementWord(*found).shown) + "结束时";
        }
        return "到" + quoted(elementWord(*found).shown) + "开始时";
    }
    if (named->closing)
        return "到" + quoted(wordsForName(named->name)) + "结束时";
    return "到" + quoted(wordsForName(named->name)) + "开始时";
}

void Checker::add(StructureKind kind, std::uint64_t start, std::size_t length, std::string message,
                  std::vector<std::string_view> meant, std::uint64_t inside)
{
    const auto [it, added] = m_messageIds.try_emplace(
        std::move(message), static_cast<std::uint32_t>(m_messages.size()));
    if (added) {
        m_messages.push_back(&it->first);
        m_meant.push_back(std::move(meant));
    }
    m_found.push_back({start, static_cast<std::uint32_t>(std::min<std::size_t>(length, UINT32_MAX)),
                       it->second, kind, inside});
}

// A closing command with nothing open to close.
void Checker::stray(const Tag &tag)
{
    const Word element = elementWord(tag);
    // What it would close: for "<结束>", the 开始 its keyword ends.
    const std::string words = endWords(tag);
    std::string opener = element.shown;
    if (words.rfind("</", 0) != 0)
        opener = wordsForName(m_text.substr(tag.nameAt, tag.nameLength));
    add(StructureKind::Stray, element,
        quoted(words) + "多余：前面没有还未结束的" + quoted(opener) + "，浏览器会忽略它。");
}

// A method the command does not take, marked where it is written.
void Checker::attribute(const Report &report, const Tag &element)
{
    // Tidy may take a "/" before the name into it (<身体 /颜色=红>).
    std::string_view name = arg(report, 1);
    while (!name.empty() && static_cast<unsigned char>(name.front()) < 0x80
           && !isTidyNameByte(name.front()))
        name.remove_prefix(1);
    if (name.empty())
        return;
    const std::string_view elementName = m_text.substr(element.nameAt, element.nameLength);
    std::string lower(name);
    for (char &c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (report.code == PROPRIETARY_ATTRIBUTE) {
        std::string lowerElement(elementName);
        for (char &c : lowerElement)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (offeredMethod(lowerElement, lower))
            return;
    }
    std::optional<Word> method;
    const std::size_t at = methodAt(element, name);
    // A name that starts or ends inside a character is no word the user
    // wrote: the command is named instead.
    if (at != std::string_view::npos && gbkToUtf8(m_text.substr(at, name.size())))
        method = wordAt(at, name.size());
    const Word command = elementWord(element);
    const Word where = method ? *method : command;
    const std::string methodWords = method ? method->shown : wordsForName(name);
    std::vector<std::string_view> meant;
    if (method) {
        if (const CommandEntry *entry = commandEntry(command.shown))
            meant = nearestMethods(*entry, method->shown);
    }
    std::string message = quoted(command.shown) + "没有" + quoted(methodWords)
        + "这个方法，浏览器会忽略它。" + didYouMean(meant);
    add(StructureKind::UnknownMethod, where.start, where.length, std::move(message),
        std::move(meant));
}

// Where the method `name` is first written in the command: after a space
// or "/", before "=", a space, "/" or the command's end; npos for nowhere.
std::size_t Checker::methodAt(const Tag &element, std::string_view name)
{
    const auto endsName
        = [](char c) { return c == '=' || c == '/' || std::isspace(static_cast<unsigned char>(c)); };
    const auto startsName
        = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '/'; };
    const std::size_t from = element.nameAt + element.nameLength;
    if (m_methods.element != element.nameAt) {
        m_methods = {element.nameAt, std::min(m_text.find('>', element.nameAt), m_text.size()), {}};
        for (std::size_t at = from; at < m_methods.end; ++at) {
            if (!startsName(m_text[at - 1]))
                continue;
            std::size_t after = at;
            while (after < m_methods.end && !endsName(m_text[after]))
                ++after;
            std::string lower(m_text.substr(at, after - at));
            for (char &c : lower)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            m_methods.first.try_emplace(std::move(lower), at);
        }
    }
    if (std::none_of(name.begin(), name.end(), endsName)) {
        std::string lower(name);
        for (char &c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        const auto it = m_methods.first.find(lower);
        return it == m_methods.first.end() ? std::string_view::npos : it->second;
    }
    // A name with a space or "=" in it is none the walk kept: looked for
    // by itself.
    for (std::size_t at = from; at < m_methods.end; ++at) {
        if (!startsName(m_text[at - 1]) || !sameLetters(m_text.substr(at, name.size()), name))
            continue;
        const std::size_t after = at + name.size();
        if (after >= m_methods.end || endsName(m_text[after]))
            return at;
    }
    return std::string_view::npos;
}

// Marked on 头部 where there is one, else on 开始, else on the first
// command: where a title belongs, not where Tidy noticed. A text without
// a single command has no structure to tell of.
void Checker::noTitle()
{
    const std::string title = "<" + wordsForName("title") + ">……" + closingForName("title");
    const std::string head = "<" + wordsForName("head") + ">";
    const std::string intro
        = "网页没有" + quoted(wordsForName("title")) + "：浏览器的标签上不会有网页的名字。";
    if (const auto tag = findTag("head", false, 0)) {
        const Word where = elementWord(*tag);
        add(StructureKind::NoTitle, where,
            intro + "请在" + quoted("<" + where.shown + ">") + "里写上" + quoted(title) + "。");
    } else if (const auto tag = findTag("html", false, 0)) {
        const Word where = elementWord(*tag);
        add(StructureKind::NoTitle, where,
            intro + "请在" + quoted("<" + where.shown + ">") + "后面写上"
                + quoted(head + title + closingForName("head")) + "。");
    } else {
        for (std::size_t at = m_text.find('<'); at != std::string_view::npos;
             at = m_text.find('<', at + 1)) {
            const Tag tag = tagAt(at);
            if (!tag.nameLength || !std::isalpha(static_cast<unsigned char>(m_text[tag.nameAt])))
                continue;
            const Word where = wordAt(at, 1);
            add(StructureKind::NoTitle, where.start, commandLength(m_source, where.start),
                intro + "请在网页开头写上"
                    + quoted("<" + wordsForName("html") + ">" + head + title
                             + closingForName("head"))
                    + "。");
            return;
        }
    }
}

void Checker::read(const std::deque<Report> &reports)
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
        // Each finding is told on the command the user wrote: where Tidy's
        // place holds another one, or none, the element is one Tidy made
        // itself (an implied table, a bold opened again inside a block),
        // and the user's own command has its finding already.
        switch (report.code) {
        case MISSING_ENDTAG_FOR:
        case MISSING_ENDTAG_BEFORE: {
            if (report.code == MISSING_ENDTAG_FOR && !m_whole)
                break; // the page goes on past what Tidy read
            if (!names(tag, arg(report, 0), false))
                break;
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
            const auto named = namedTag(arg(report, 0));
            if (!named) // text, not a command: Tidy's concern only
                break;
            const bool closing = named->closing || report.code == UNEXPECTED_ENDTAG
                || report.code == UNEXPECTED_ENDTAG_IN || report.code == UNEXPECTED_ENDTAG_ERR;
            if (!names(tag, named->name, closing))
                break;
            if (closing) {
                stray(tag);
            } else if (report.code == TAG_NOT_ALLOWED_IN) {
                const Word element = elementWord(tag);
                std::string parent = wordsForName(arg(report, 1));
                std::uint64_t inside = StructureFinding::kNoPlace;
                if (report.parentLine != 0) {
                    const Tag parentTag = tagAt(report.parentAt);
                    if (names(parentTag, arg(report, 1), false)) {
                        const Word parentWord = elementWord(parentTag);
                        parent = parentWord.shown;
                        inside = parentWord.start;
                    }
                }
                add(StructureKind::Misplaced, element.start, element.length,
                    quoted(element.shown) + "不能写在" + quoted(parent)
                        + "里面，浏览器会把它挪开或忽略它。",
                    {}, inside);
            } else {
                add(StructureKind::Misplaced, elementWord(tag),
                    quoted(startWords(tag)) + "写错了地方，浏览器会忽略它。");
            }
            break;
        }
        case NON_MATCHING_ENDTAG: {
            const std::string_view endName = arg(report, 0);
            if (!isCommand(tag) || tag.closing || !tag.nameLength) {
                // Nothing of the user's is open there: the closing
                // command is one too many.
                if (const auto found = findTag(endName, true, report.at))
                    stray(*found);
                break;
            }
            const Word element = elementWord(tag);
            std::string end = closingForName(endName);
            if (const auto found = findTag(endName, true, tag.nameAt + tag.nameLength))
                end = endWords(*found);
            const std::string close = closingFor(element);
            add(StructureKind::Crossed, element,
                quoted(element.shown) + "在这里打开，但在" + quoted(close) + "之前先写了"
                    + quoted(end) + "：命令交叉了，应先写" + quoted(close) + "。");
            break;
        }
        case COERCE_TO_ENDTAG: {
            if (!names(tag, arg(report, 0), false))
                break;
            const Word element = elementWord(tag);
            Word second = element;
            if (const auto found = findTag(arg(report, 0), false, tag.nameAt + tag.nameLength))
                second = elementWord(*found);
            add(StructureKind::Unclosed, second,
                quoted("<" + second.shown + ">") + "大概应写成" + quoted(closingFor(second))
                    + "：前面的" + quoted(element.shown) + "还没有结束。");
            break;
        }
        case MISSING_STARTTAG:
        case kCellOutsideRow:
        case kRowOutsideTable: {
            const std::string_view missing = report.code == MISSING_STARTTAG ? arg(report, 0)
                : report.code == kCellOutsideRow                             ? "tr"
                                                                             : "table";
            const bool own = report.code == MISSING_STARTTAG
                ? isCommand(tag) && !tag.closing && tag.nameLength
                : report.code == kCellOutsideRow
                ? names(tag, "td", false) || names(tag, "th", false)
                : names(tag, "tr", false);
            if (!own || missing.empty())
                break;
            const Word element = elementWord(tag);
            const std::string words = wordsForName(missing);
            add(StructureKind::Misplaced, element,
                quoted(element.shown) + "要写在" + quoted(words) + "里面：这里缺少"
                    + quoted("<" + words + ">") + "。");
            break;
        }
        case PROPRIETARY_ATTRIBUTE:
        case INVALID_ATTRIBUTE: {
            const auto named = namedTag(arg(report, 0));
            if (named && names(tag, named->name, false))
                attribute(report, tag);
            break;
        }
        case MISSING_TITLE_ELEMENT:
            if (m_whole)
                noTitle();
            break;
        default:
            break;
        }
    }
}

void Checker::handOn(const std::function<void(const StructureFinding &)> &found)
{
    std::stable_sort(m_found.begin(), m_found.end(),
                     [](const Found &a, const Found &b) { return a.start < b.start; });
    m_found.erase(std::unique(m_found.begin(), m_found.end(),
                              [](const Found &a, const Found &b) {
                                  return a.start == b.start && a.message == b.message;
                              }),
                  m_found.end());
    // A place past the text is the text's end: after its last character.
    std::uint64_t end = m_source.size();
    while (end > 0 && (m_source[end - 1] == '\n' || m_source[end - 1] == '\r'))
        --end;
    PlaceCounter counter;
    std::uint64_t counted = 0;
    for (const Found &f : m_found) {
        StructureFinding finding {
            f.kind, std::min(f.start, end), f.length, {}, *m_messages[f.message],
            m_meant[f.message],
            f.inside == StructureFinding::kNoPlace ? f.inside : std::min(f.inside, end)};
        if (finding.start + finding.length > m_source.size())
            finding.length = static_cast<std::size_t>(m_source.size() - finding.start);
        if (finding.start > counted) {
            counter.advance(m_source.substr(counted, finding.start - counted));
            counted = finding.start;
        }
        finding.place = counter.place();
        found(finding);
    }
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
void findLooseCells(TidyDoc doc, std::deque<Report> &reports)
{
    TidyNode node = tidyGetRoot(doc);
    while (node) {
        const TidyNode parent = tidyGetParent(node);
        if (parent && tidyNodeGetType(node) == TidyNode_Start) {
            Report report {0};
            report.line = tidyNodeLine(node);
            report.column = tidyNodeColumn(node);
            if (isCell(node) && tidyNodeGetId(parent) != TidyTag_TR) {
                report.code = kCellOutsideRow;
                reports.push_back(report);
            } else if (tidyNodeGetId(node) == TidyTag_TR && !holdsRows(parent)) {
                report.code = kRowOutsideTable;
                reports.push_back(report);
            }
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

// What Tidy does with a page, and what it says.
struct TidyWork
{
    const char *text; // ends at a zero byte
    Collected collected;
    std::size_t peak = 0;
};

void runTidy(TidyWork &work)
{
    CountingAllocator allocator;
    allocator.base.vtbl = &kCountingVtbl;
    TidyDoc doc = tidyCreateWithAllocator(&allocator.base);
    tidySetAppData(doc, &work.collected);
    tidySetMessageCallback(doc, collect);
    tidyOptSetInt(doc, TidyShowErrors, 1u << 30);
    tidyOptSetBool(doc, TidyShowWarnings, yes);
    tidyOptSetBool(doc, TidyShowInfo, no);
    tidyOptSetBool(doc, TidyQuiet, yes);
    tidyOptSetInt(doc, TidyTabSize, kTabSize);
    tidySetInCharEncoding(doc, "raw");
    tidyParseString(doc, work.text);
    tidyCleanAndRepair(doc); // says which attributes an element does not take
    findLooseCells(doc, work.collected.reports);
    tidyRelease(doc);
    work.peak = allocator.peak;
}

// Runs `work` on a thread of its own with kTidyStack bytes of stack, so that
// how deep Tidy goes does not hang on the stack of the caller's thread (the
// editor's worker threads have less than a program's main thread). Where
// no such thread can be made, on the caller's own.
//
// Measured with Tidy 5.6 on a thread of 2 MiB, parsing and cleaning up:
// it overflows at about 21,800 levels of tables, rows and cells, or of
// definition lists and their items (96 bytes a level), 26,000 div (80),
// 32,700 b (64) and 43,500 of b around div (48). At some 100 bytes a level
// at the most, 64 MiB holds about 650,000 levels, 65 times the 10,000 the
// check hands it; even a thread of 8 MiB would hold 8 times as many. Only
// the pages touched are taken from the system.
void onTidyStack(TidyWork &work)
{
#ifdef __GLIBC__
    // The thread takes its memory from a heap of its own: what this one
    // freed (the page made to be measured, the map's record) is given back
    // first, or Tidy's memory would come on top of it.
    malloc_trim(0);
#endif
#if defined(__unix__) || defined(__APPLE__)
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) == 0) {
        pthread_t thread;
        const bool made = pthread_attr_setstacksize(&attributes, kTidyStack) == 0
            && pthread_create(
                   &thread, &attributes,
                   [](void *w) -> void * {
                       runTidy(*static_cast<TidyWork *>(w));
                       return nullptr;
                   },
                   &work)
                == 0;
        pthread_attr_destroy(&attributes);
        if (made) {
            pthread_join(thread, nullptr);
#ifdef __GLIBC__
            // And what Tidy freed, so that the findings made next do not
            // come on top of it.
            malloc_trim(0);
#endif
            return;
        }
    }
#endif
    runTidy(work);
}

bool blank(std::string_view source)
{
    return std::all_of(source.begin(), source.end(), [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
    });
}

} // namespace

StructureFinding commandFinding(StructureKind kind, std::string_view source, std::uint64_t at,
                                std::string message)
{
    at = std::min<std::uint64_t>(at, source.size());
    PlaceCounter counter;
    counter.advance(source.substr(0, at));
    return {kind, at, commandLength(source, at), counter.place(), std::move(message)};
}

std::string tooDeepMessage(std::size_t maxNesting)
{
    return "命令嵌套太深（超过 " + std::to_string(maxNesting) + " 层），没有检查网页结构。";
}

std::string notCheckedMessage()
{
    return "网页太大，网页结构只检查到这里，从这里起没有检查。";
}

void checkStructure(std::string_view source, const PageOptions &options,
                    const std::function<void(const StructureFinding &)> &found,
                    StructureStats *stats, const StructureLimits &limits)
{
    // The text ends at its first zero byte, as everywhere in the program.
    source = source.substr(0, source.find('\0'));
    if (stats)
        *stats = {};
    if (blank(source))
        return;
    // A UTF-8 page that cannot be made (the source holds bytes that are not
    // GBK text) has the structure of its GBK page.
    PageOptions used = options;
    MadePage page = makePage(source, used);
    if (page.failure) {
        used.utf8 = false;
        page = makePage(source, used);
    }
    // The declaration is the program's own and stands before <html>, where
    // Tidy would not have it; the page is read from after it. Tidy reads
    // the bytes as they are: its structure is ASCII, and its columns then
    // count bytes, which the map turns back into the source's.
    const std::size_t base = std::min(charsetDeclaration(used).size(), page.page.size());
    const Measured measured = measure(std::string_view(page.page).substr(base), limits);
    if (stats) {
        stats->nesting = measured.deepest;
        stats->commands = measured.commands;
        stats->levels = measured.levels;
    }
    const auto finding = [&](StructureKind kind, std::size_t pageAt, std::string message) {
        const std::string_view text = std::string_view(page.page).substr(base);
        found(commandFinding(kind, source, sourceOfBracket(source, text, pageAt),
                             std::move(message)));
    };
    if (measured.tooDeepAt != std::string_view::npos) {
        if (stats)
            stats->whole = false;
        finding(StructureKind::TooDeep, measured.tooDeepAt, tooDeepMessage(limits.maxNesting));
        return;
    }
    // Past what Tidy may be given, it reads the page of the text up to that
    // command: the same bytes, as no keyword reaches across a "<".
    const bool whole = measured.cutAt == std::string_view::npos;
    const std::uint64_t checkedSource = whole
        ? source.size()
        : sourceOfBracket(source, std::string_view(page.page).substr(base), measured.cutAt);
    const std::string_view checked = source.substr(0, checkedSource);
    std::optional<StructureFinding> notChecked;
    if (!whole)
        notChecked = commandFinding(StructureKind::NotChecked, source, checkedSource,
                                    notCheckedMessage());
    page = {}; // made again, with its map
    MappedPage made = makeMappedPage(checked, used);
    // Tidy turns a tab into spaces and a lone CR into a line end, but its
    // columns then stray (a lone CR's line goes on counting from where the
    // line before it stopped). It is handed them as what it makes of them,
    // byte for byte, so its places count as plainly as they are walked.
    for (std::size_t i = std::min(base, made.page.size()); i < made.page.size(); ++i) {
        if (made.page[i] == '\t')
            made.page[i] = ' ';
        else if (made.page[i] == '\r' && (i + 1 == made.page.size() || made.page[i + 1] != '\n'))
            made.page[i] = '\n';
    }

    TidyWork work;
    work.text = made.page.c_str() + std::min(base, made.page.size());
    onTidyStack(work);
    const std::string_view text(work.text);
    locate(text, work.collected.reports);
    if (stats) {
        stats->pageBytes = text.size();
        stats->tidyPeakBytes = work.peak;
        stats->whole = whole;
    }
    Checker checker(checked, made, base, work.collected, whole);
    checker.read(work.collected.reports);
    work.collected.reports = {};
    checker.handOn(found);
    if (notChecked)
        found(*notChecked);
}

std::vector<StructureFinding> checkStructure(std::string_view source, const PageOptions &options,
                                             StructureStats *stats, const StructureLimits &limits)
{
    std::vector<StructureFinding> findings;
    checkStructure(
        source, options, [&](const StructureFinding &f) { findings.push_back(f); }, stats, limits);
    return findings;
}

} // namespace tesselvo
