#pragma once

#include "translate.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tesselvo {

// How a page is made from a source text. The default makes exactly the
// translation of the whole text.
struct PageOptions
{
    // The page starts with a declaration of its encoding, so no browser
    // has to guess it.
    bool declareCharset = false;
    // The page is converted to UTF-8 and declares so; the source stays GBK.
    bool utf8 = false;
    // Keywords are translated only inside commands; the visible text stays
    // exactly as typed.
    bool commandsOnly = false;
};

// The declaration a page starts with under these options ("" for none).
std::string_view charsetDeclaration(const PageOptions &options);

// A place in a source text for the user: line and column from 1, the column
// counted in characters.
struct SourcePlace
{
    std::uint64_t line = 1;
    std::uint64_t column = 1;
};

// Counts lines and characters over a text that arrives in pieces.
class PlaceCounter
{
public:
    // Moves over `bytes`, which follow what came before.
    void advance(std::string_view bytes);
    SourcePlace place() const { return {m_line, m_column}; }

private:
    std::uint64_t m_line = 1;
    std::uint64_t m_column = 1;
    bool m_lead = false; // the last byte may lead a two-byte character
};

// Commands: a command runs from a "<" to the next ">", both included. A "<"
// inside a command belongs to it, and a "<" with no ">" after it starts a
// command that runs to the end of the text. Neither byte can be the second
// byte of a GBK character, so a command never starts or ends inside one.
struct TextSpan
{
    std::size_t start;
    std::size_t length;
    bool command;
};

// Splits `text` into commands and visible text; `inside` says whether the
// text starts inside a command and, afterwards, whether it ends in one.
std::vector<TextSpan> commandSpans(std::string_view text, bool &inside);

class Utf8Converter;

// Makes a page as the text arrives in pieces, in memory that does not grow
// with the text (a command with no end in commands-only mode included).
class PageMaker
{
public:
    explicit PageMaker(const PageOptions &options);
    ~PageMaker();

    // Reports every replacement with the keyword's place in the source.
    void setRecord(std::vector<Replacement> *record);

    // Append to `page`. False when the page cannot be made: a UTF-8 page
    // from a source that holds bytes which are not GBK text. Nothing more
    // is made then, and failure() says where the first such byte stands.
    bool feed(std::string_view piece, std::string &page);
    bool finish(std::string &page);
    const std::optional<SourcePlace> &failure() const { return m_failure; }

private:
    void start();
    bool check(std::string_view piece, bool last);
    void translate(std::string_view piece, std::string &gbkPage);
    bool deliver(std::string &gbkPage, std::string &page, bool last);

    PageOptions m_options;
    Translator m_translator;
    std::uint64_t m_offset = 0; // source bytes taken so far
    bool m_started = false;
    std::string m_gbk;
    std::unique_ptr<Utf8Converter> m_utf8; // the page
    std::unique_ptr<Utf8Converter> m_check; // the source, for where it fails
    std::string m_scratch;
    PlaceCounter m_counter;
    std::optional<SourcePlace> m_failure;
};

struct MadePage
{
    std::string page; // empty when it could not be made
    std::optional<SourcePlace> failure;
};

// The one way a page is made, for the editor's compile and preview and for
// tesselvo-compile alike.
MadePage makePage(std::string_view source, const PageOptions &options);

// Converts GBK bytes to UTF-8; nothing when they hold bytes that are not
// GBK text.
std::optional<std::string> gbkToUtf8(std::string_view gbk);

} // namespace tesselvo
