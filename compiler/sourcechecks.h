#pragma once

#include "compiler/commandspans.h"
#include "compiler/pageoptions.h"
#include "compiler/translate.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tesselvo {

// What in a source text will not come out as the user likely means, found
// before a browser shows it.
enum class FindingKind {
    Suffix, // a suffix of the command tree (.., [n], [o], [s]) written in a command
    GroupHeading, // 方法 or 排版, the tree's group headings, written in a command
    KeywordInText, // a keyword in the visible text, which the translation replaces too
    SpaceInBrackets, // <空格>, which shows as "< >"
    IgnoredByBrowsers, // a command word whose result today's browsers ignore or read otherwise
    UnknownCommand, // a word after "<" that is no command (<图片>, <粗体>)
};

struct Finding
{
    FindingKind kind;
    std::size_t start; // bytes from the line's start
    std::size_t length;
    std::string_view message; // UTF-8, kept for the program's whole run or by `owned`
    const TranslationPass *pass = nullptr; // the keyword's pass, where there is one
    std::size_t column = 1; // from 1, in characters, as characterColumn counts
    // The words the user likely meant, nearest first (UTF-8, kept for the
    // program's whole run): the finding's word is to be replaced by one.
    std::vector<std::string_view> meant {};
    // A message made for this finding alone (it names the written word).
    std::shared_ptr<const std::string> owned {};
};

// What one line leaves to the next: whether it ends inside a command, and
// how far the translation's passes reach into the next line.
struct LineState
{
    bool insideCommand = false;
    PassSkips skips {};
};

struct CheckedLine
{
    std::vector<Replacement> replaced; // as the page will be made; starts from the line's start
    std::vector<Finding> findings; // in the line's order
    std::vector<TextSpan> spans; // commands and visible text
    bool startedInside = false; // the first span goes on from the line before
    std::vector<bool> inValue; // per byte: in the value after "=" of a command
};

// Checks one line of a source text (GBK bytes, with its line end where it
// has one), given what the line before it left in `state`; updates `state`
// for the next line. Line by line, a text gives the replacements the page
// is made with under these options.
CheckedLine checkLine(std::string_view line, LineState &state, const PageOptions &options);

// The column, from 1 and in characters, of byte `offset` of a line. It
// counts from the line's start: for the findings of a line, take their own
// columns, counted in one walk.
std::size_t characterColumn(std::string_view line, std::size_t offset);

// What a browser makes of a command word, where that is not what the word
// promises; empty for the others. UTF-8.
std::string browserNote(const TranslationPass &pass);

} // namespace tesselvo
