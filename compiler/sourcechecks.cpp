#include "compiler/sourcechecks.h"

#include "gbk/gbkbytes.h"
#include "compiler/vocabulary.h"
#include "compiler/wordguess.h"
#include "gbk/gbkcodec.h"

#include <algorithm>
#include <array>
#include <map>

namespace tesselvo {

namespace {

// Written as GBK bytes, as the keyword table is.
constexpr std::string_view kMethodHeading = "\xB7\xBD\xB7\xA8"; // 方法
constexpr std::string_view kLayoutHeading = "\xC5\xC5\xB0\xE6"; // 排版
constexpr std::string_view kSpaceCommand = "<\xBF\xD5\xB8\xF1>"; // <空格>
constexpr std::string_view kIdeographicSpace = "\xA1\xA1";
constexpr std::array<std::string_view, 4> kSuffixes {"..", "[n]", "[o]", "[s]"};

std::string utf8(std::string_view gbk)
{
    return gbkToUtf8(gbk).value_or(std::string());
}

// Where characters start in the line.
std::vector<bool> characterStarts(std::string_view line)
{
    std::vector<bool> starts(line.size() + 1, false);
    for (std::size_t i = 0; i < line.size(); i += gbk::charLengthAt(line, i))
        starts[i] = true;
    starts[line.size()] = true;
    return starts;
}

bool isSpaceAt(std::string_view line, std::size_t i)
{
    const char c = line[i];
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'
        || line.substr(i, 2) == kIdeographicSpace;
}

// A word that stands on its own inside a command: after "<", "/", a space
// or the line's start, and before a space, ">", "[" or the line's end.
bool standsAlone(std::string_view line, const std::vector<bool> &starts, std::size_t at,
                 std::size_t length)
{
    bool before = at == 0;
    if (!before) {
        std::size_t prev = at - 1;
        while (prev > 0 && !starts[prev])
            --prev;
        before = line[prev] == '<' || line[prev] == '/' || isSpaceAt(line, prev);
    }
    const std::size_t end = at + length;
    const bool after
        = end == line.size() || line[end] == '>' || line[end] == '[' || isSpaceAt(line, end);
    return before && after;
}

std::string keywordMessage(const TranslationPass &pass)
{
    return u8"\u201C" + utf8(pass.keyword) + u8"\u201D不在尖括号内，但编译时同样会变成\u201C"
        + std::string(pass.replacement) + u8"\u201D。";
}

std::string suffixMessage(std::string_view suffix)
{
    return u8"后缀\u201C" + std::string(suffix) + u8"\u201D不要写在编辑框内，请删去。";
}

std::string headingMessage(std::string_view heading)
{
    return u8"\u201C" + utf8(heading)
        + u8"\u201D是命令树的分组标题，不是命令，不要写在编辑框内：它会原样留在网页里。请删去。";
}

// Every message a finding may carry, made once: a line may hold a finding
// every few bytes, and each points at its message here.
struct Messages
{
    std::array<std::string, kTranslationPassCount> keyword;
    std::array<std::string, kTranslationPassCount> browser; // empty: read as meant
    std::array<std::string, kSuffixes.size()> suffix;
    std::string methodHeading = headingMessage(kMethodHeading);
    std::string layoutHeading = headingMessage(kLayoutHeading);
    std::string space
        = u8"\u201C<空格>\u201D在网页上显示为\u201C< >\u201D，尖括号留在网页里。"
          u8"要空格，请不带尖括号写\u201C空格\u201D。";

    Messages()
    {
        for (std::size_t j = 0; j < kTranslationPassCount; ++j) {
            keyword[j] = keywordMessage(translationTable()[j]);
            browser[j] = browserNote(translationTable()[j]);
        }
        for (std::size_t n = 0; n < kSuffixes.size(); ++n)
            suffix[n] = suffixMessage(kSuffixes[n]);
    }
};

const Messages &messages()
{
    static const Messages made;
    return made;
}

// Whether the command word `word` (UTF-8, as written) is one the tree
// knows in another way: a command, a heading or 空格, which other checks
// name when they are written wrong.
bool knownWord(std::string_view word)
{
    const std::string_view bare = bareWord(word);
    return commandEntry(bare) || bare == "方法" || bare == "排版" || bare == "空格";
}

// What is said of a word that is no command, made once per word: a line
// may hold the same wrong word a hundred thousand times. Kept per thread,
// and forgotten when a hostile text brings too many different words.
struct Said
{
    std::shared_ptr<const std::string> message;
    std::vector<std::string_view> meant;
};

const Said &saidOf(const std::string &word, bool tagged)
{
    thread_local std::map<std::pair<std::string, bool>, Said> made;
    if (made.size() > 4096)
        made.clear();
    auto [it, added] = made.try_emplace({word, tagged});
    if (added) {
        it->second.meant = nearestCommands(word);
        it->second.message = std::make_shared<const std::string>(
            u8"\u201C" + word + u8"\u201D不是命令，"
            + (tagged ? u8"浏览器会忽略它。" : u8"浏览器会把它当作文字显示。")
            + didYouMean(it->second.meant));
    }
    return it->second;
}

// A command word that no command is: "<" or "</" and a word that begins
// with a Chinese character (a Latin one is HTML written as it is), up to a
// space, "=", "/" or ">".
void findUnknownCommands(std::string_view line, const CheckedLine &checked,
                         std::vector<Finding> &findings)
{
    for (const TextSpan &span : checked.spans) {
        if (!span.command || (span.start == 0 && checked.startedInside))
            continue;
        const std::size_t end = span.start + span.length;
        std::size_t at = span.start + 1;
        if (at < end && line[at] == '/')
            ++at;
        std::size_t wordEnd = at;
        while (wordEnd < end && line[wordEnd] != '>' && line[wordEnd] != '=' && line[wordEnd] != '/'
               && !isSpaceAt(line, wordEnd))
            wordEnd += gbk::charLengthAt(line, wordEnd);
        wordEnd = std::min(wordEnd, end);
        if (wordEnd == at || static_cast<unsigned char>(line[at]) < 0x80)
            continue;
        // A word that runs to the line's end is still being typed ("<表"
        // on the way to "<表格"): it is named once something follows it.
        std::size_t lineEnd = line.size();
        while (lineEnd > 0 && (line[lineEnd - 1] == '\n' || line[lineEnd - 1] == '\r'))
            --lineEnd;
        if (wordEnd >= lineEnd)
            continue;
        const std::string word = utf8(line.substr(at, wordEnd - at));
        if (word.empty() || knownWord(word))
            continue;
        // A keyword at its start gives the page a tag of letters (<超链接>
        // does not, <链接地址> does): a tag browsers do not know they drop.
        const auto replaced = std::lower_bound(
            checked.replaced.begin(), checked.replaced.end(), at,
            [](const Replacement &r, std::size_t start) { return r.start < start; });
        const bool tagged = replaced != checked.replaced.end() && replaced->start == at;
        const Said &said = saidOf(word, tagged);
        Finding found {FindingKind::UnknownCommand, at, wordEnd - at, *said.message};
        found.meant = said.meant;
        found.owned = said.message;
        findings.push_back(std::move(found));
    }
}

} // namespace

std::string browserNote(const TranslationPass &pass)
{
    // Browsers dropped bgsound and dynsrc, and read the marquee's scroll and
    // slide the other way round from what the words promise.
    switch (pass.number) {
    case 9:
        return u8"\u201C视频位置\u201D(dynsrc)已不被今天的浏览器支持，视频不会播放。";
    case 11:
        return u8"\u201C背景音乐\u201D(bgsound)已不被今天的浏览器支持，音乐不会播放。";
    case 31:
        return u8"\u201C移动一次\u201D(behavior=scroll)在今天的浏览器里会反复移动；"
               u8"只移动一次请用\u201C循环移动\u201D。";
    case 32:
        return u8"\u201C循环移动\u201D(behavior=slide)在今天的浏览器里只移动一次；"
               u8"反复移动请用\u201C移动一次\u201D。";
    default:
        return {};
    }
}

std::size_t characterColumn(std::string_view line, std::size_t offset)
{
    std::size_t column = 1;
    for (std::size_t i = 0; i < offset && i < line.size(); i += gbk::charLengthAt(line, i))
        ++column;
    return column;
}

CheckedLine checkLine(std::string_view line, LineState &state, const PageOptions &options)
{
    CheckedLine checked;
    const bool startedInside = state.insideCommand;
    checked.startedInside = startedInside;
    checked.spans = commandSpans(line, state.insideCommand);
    std::vector<bool> inCommand(line.size(), false);
    for (const TextSpan &span : checked.spans)
        std::fill_n(inCommand.begin() + static_cast<std::ptrdiff_t>(span.start), span.length,
                    span.command);

    // What the page will replace, as the page is made.
    if (!options.commandsOnly) {
        TranslatedPart part = translatePart(line, state.skips);
        checked.replaced = std::move(part.replaced);
        state.skips = part.skipsAfter;
    } else {
        // Only a command that goes on from the line before carries its
        // passes' skips over the line end.
        TranslatedPart part = translateCommandsPart(line, startedInside, state.skips);
        checked.replaced = std::move(part.replaced);
        state.skips = state.insideCommand ? part.skipsAfter : PassSkips {};
    }
    std::sort(checked.replaced.begin(), checked.replaced.end(),
              [](const Replacement &a, const Replacement &b) { return a.start < b.start; });

    // Values: after "=" inside a command, up to a space or ">".
    checked.inValue.assign(line.size(), false);
    bool value = false;
    const std::vector<bool> starts = characterStarts(line);
    for (std::size_t i = 0; i < line.size(); i += gbk::charLengthAt(line, i)) {
        if (!inCommand[i] || line[i] == '>' || isSpaceAt(line, i)) {
            value = false;
            continue;
        }
        if (value) {
            std::fill_n(checked.inValue.begin() + static_cast<std::ptrdiff_t>(i),
                        gbk::charLengthAt(line, i), true);
        } else if (line[i] == '=') {
            value = true;
        }
    }

    auto &findings = checked.findings;
    const Messages &said = messages();
    for (const Replacement &r : checked.replaced) {
        const std::size_t j = static_cast<std::size_t>(r.pass - 1);
        const TranslationPass &pass = translationTable()[j];
        if (!inCommand[r.start]) {
            findings.push_back(
                {FindingKind::KeywordInText, r.start, r.length, said.keyword[j], &pass});
        } else if (!said.browser[j].empty()) {
            findings.push_back(
                {FindingKind::IgnoredByBrowsers, r.start, r.length, said.browser[j], &pass});
        }
    }
    for (const TextSpan &span : checked.spans) {
        // A command that goes on from the line before is longer than its
        // part on this line, even when that part reads <空格>.
        const bool wholeCommand = span.command && !(span.start == 0 && startedInside);
        if (wholeCommand && line.substr(span.start, span.length) == kSpaceCommand) {
            findings.push_back({FindingKind::SpaceInBrackets, span.start, span.length, said.space});
        }
    }
    // Suffixes stand right after a Chinese word (a "../" in a file name is
    // no suffix); group headings stand as words of their own.
    for (std::size_t n = 0; n < kSuffixes.size(); ++n) {
        const std::string_view suffix = kSuffixes[n];
        for (std::size_t at = line.find(suffix); at != std::string_view::npos;
             at = line.find(suffix, at + 1)) {
            if (!starts[at] || !inCommand[at] || at == 0)
                continue;
            std::size_t prev = at - 1;
            while (prev > 0 && !starts[prev])
                --prev;
            if (static_cast<unsigned char>(line[prev]) < 0x80)
                continue;
            findings.push_back({FindingKind::Suffix, at, suffix.size(), said.suffix[n]});
        }
    }
    for (std::string_view heading : {kMethodHeading, kLayoutHeading}) {
        for (std::size_t at = line.find(heading); at != std::string_view::npos;
             at = line.find(heading, at + 1)) {
            if (!starts[at] || !inCommand[at] || checked.inValue[at]
                || !standsAlone(line, starts, at, heading.size()))
                continue;
            findings.push_back(
                {FindingKind::GroupHeading, at, heading.size(),
                 heading == kMethodHeading ? said.methodHeading : said.layoutHeading});
        }
    }
    findUnknownCommands(line, checked, findings);
    std::stable_sort(findings.begin(), findings.end(),
                     [](const Finding &a, const Finding &b) { return a.start < b.start; });
    // One walk along the line for all the columns: a line may hold many
    // thousands of findings.
    std::size_t column = 1;
    std::size_t i = 0;
    for (Finding &f : findings) {
        for (; i < f.start && i < line.size(); i += gbk::charLengthAt(line, i))
            ++column;
        f.column = column;
    }
    return checked;
}

} // namespace tesselvo
