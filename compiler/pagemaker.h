#pragma once

#include "compiler/pageoptions.h"
#include "compiler/sourceplace.h"
#include "compiler/translate.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tesselvo {

namespace gbk {
class Utf8Converter;
}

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
    std::unique_ptr<gbk::Utf8Converter> m_utf8; // the page
    std::unique_ptr<gbk::Utf8Converter> m_check; // the source, for where it fails
    std::string m_scratch;
    PlaceCounter m_counter;
    std::optional<SourcePlace> m_failure;
};

} // namespace tesselvo
