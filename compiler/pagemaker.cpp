#include "compiler/pagemaker.h"

#include "gbk/gbkcodec.h"

namespace tesselvo {

PageMaker::PageMaker(const PageOptions &options) : m_options(options)
{
    m_translator.setCommandsOnly(options.commandsOnly);
    if (options.utf8) {
        m_utf8 = std::make_unique<gbk::Utf8Converter>();
        m_check = std::make_unique<gbk::Utf8Converter>();
    }
}

PageMaker::~PageMaker() = default;

void PageMaker::setRecord(std::vector<Replacement> *record)
{
    m_translator.setRecord(record);
}

// Commands-only pages too are one walk over the text: the translator
// leaves the visible text as it stands and translates each command as a
// text of its own.
void PageMaker::translate(std::string_view piece, std::string &gbkPage)
{
    m_translator.feed(piece, gbkPage);
    m_offset += piece.size();
}

bool PageMaker::deliver(std::string &gbkPage, std::string &page, bool last)
{
    if (!m_utf8) {
        page.append(gbkPage);
        gbkPage.clear();
        return true;
    }
    // The source was checked, so the page converts.
    std::uint64_t bad = 0;
    const bool converted = m_utf8->convert(gbkPage, page, last, bad);
    gbkPage.clear();
    return converted;
}

void PageMaker::start()
{
    if (m_started)
        return;
    m_started = true;
    m_gbk.append(charsetDeclaration(m_options));
}

// A UTF-8 page is refused at the source's first byte that is not text,
// where the user can find it: the page holds no byte the source does not,
// apart from ASCII.
bool PageMaker::check(std::string_view piece, bool last)
{
    if (!m_check)
        return true;
    m_scratch.clear();
    std::uint64_t bad = 0;
    if (m_check->convert(piece, m_scratch, last, bad)) {
        m_counter.advance(piece);
        return true;
    }
    if (bad >= m_offset) {
        m_counter.advance(piece.substr(0, static_cast<std::size_t>(bad - m_offset)));
        m_failure = m_counter.place();
    } else {
        // The lead byte that ended the piece before, already counted.
        m_failure = m_counter.place();
        --m_failure->column;
    }
    return false;
}

bool PageMaker::feed(std::string_view piece, std::string &page)
{
    if (m_failure)
        return false;
    start();
    if (!check(piece, false))
        return false;
    if (!m_utf8) {
        // A GBK page goes straight where the caller wants it.
        page.append(m_gbk);
        m_gbk.clear();
        translate(piece, page);
        return true;
    }
    translate(piece, m_gbk);
    return deliver(m_gbk, page, false);
}

bool PageMaker::finish(std::string &page)
{
    if (m_failure)
        return false;
    start();
    if (!check({}, true))
        return false;
    m_translator.finish(m_gbk);
    return deliver(m_gbk, page, true);
}

} // namespace tesselvo
