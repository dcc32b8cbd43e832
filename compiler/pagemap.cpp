/*
 * Makes a page and a map that ties its bytes to the source bytes they came from. The page is made
 * first, while the translator records each replacement. PageMapBuilder then walks source and page
 * in step: the declaration, then for each recorded replacement the copied bytes before it and the
 * replacement itself, then the copied tail. The runs come out in order of both page and source
 * start, so each lookup finds the run holding an offset by binary search and steps through it in
 * whole units.
 */
#include "compiler/pagemap.h"

#include "compiler/pagemaker.h"
#include "compiler/translationtable.h"
#include "gbk/gbkbytes.h"

#include <algorithm>

namespace tesselvo {

class PageMapBuilder
{
public:
    PageMapBuilder(PageMap &map, std::string_view source, std::string_view page, bool utf8)
        : m_map(map), m_source(source), m_page(page), m_utf8(utf8)
    {
        m_map.m_sourceSize = source.size();
        m_map.m_pageSize = page.size();
    }

    // Room for the runs of a page of `replacements` replacements (in a GBK
    // page two each at the most), so that a long page's map is not copied
    // as it grows.
    void reserve(std::size_t replacements) { m_map.m_runs.reserve(2 * replacements + 2); }

    void declaration(std::string_view declaration)
    {
        if (!declaration.empty())
            add(0, static_cast<std::uint8_t>(declaration.size()), 1, 0);
        m_pageAt = declaration.size();
    }

    // Expects sourceEnd at or past m_sourceAt, so the record must list replacements in source
    // order.
    void copyTo(std::uint64_t sourceEnd)
    {
        // In a GBK page each copied byte stands for itself, so the stretch is one run of one-byte
        // units, merged with a copied run just before it.
        if (!m_utf8) {
            if (sourceEnd > m_sourceAt)
                add(1, 1, sourceEnd - m_sourceAt, 0);
            m_pageAt += sourceEnd - m_sourceAt;
            m_sourceAt = sourceEnd;
            return;
        }
        // Each source character became one UTF-8 character; equal shapes
        // in a row make one run.
        while (m_sourceAt < sourceEnd && m_pageAt < m_page.size()) {
            // One unit per character: its GBK length in the source and its UTF-8 length in the
            // page, so a two-byte GBK character that became three UTF-8 bytes adds a unit of 2 to
            // 3.
            const auto sourceUnit = static_cast<std::uint8_t>(gbk::charLengthAt(m_source, m_sourceAt));
            const auto pageUnit = utf8Length(static_cast<unsigned char>(m_page[m_pageAt]));
            add(sourceUnit, pageUnit, 1, 0);
            m_sourceAt += sourceUnit;
            m_pageAt += pageUnit;
        }
    }

    void replacement(const Replacement &r)
    {
        copyTo(r.start);
        // Passes count from 1. The page holds this pass's replacement word where the source had
        // the keyword's r.length bytes.
        const auto word = translationTable()[static_cast<std::size_t>(r.pass - 1)].replacement;
        add(static_cast<std::uint8_t>(r.length), static_cast<std::uint8_t>(word.size()), 1,
            static_cast<std::uint8_t>(r.pass));
        m_sourceAt += r.length;
        m_pageAt += word.size();
    }

private:
    static std::uint8_t utf8Length(unsigned char lead)
    {
        if (lead < 0x80)
            return 1;
        if (lead < 0xE0)
            return 2;
        return lead < 0xF0 ? 3 : 4;
    }

    void add(std::uint8_t sourceUnit, std::uint8_t pageUnit, std::uint64_t count, std::uint8_t pass)
    {
        auto &runs = m_map.m_runs;
        if (pass == 0 && !runs.empty()) {
            PageMap::Run &last = runs.back();
            // Only copied runs of the same shape merge. A replacement stays one unit so
            // replacementAt can return it. The declaration is never merged into, because its
            // source unit of 0 would break the division in pageOffset.
            if (last.pass == 0 && last.sourceUnit == sourceUnit && last.pageUnit == pageUnit
                && last.sourceUnit != 0) {
                last.count += count;
                return;
            }
        }
        runs.push_back({m_pageAt, m_sourceAt, count, sourceUnit, pageUnit, pass});
    }

    PageMap &m_map;
    std::string_view m_source;
    std::string_view m_page;
    bool m_utf8;
    std::uint64_t m_sourceAt = 0;
    std::uint64_t m_pageAt = 0;
};

std::uint64_t PageMap::sourceOffset(std::uint64_t pageOffset) const
{
    if (pageOffset >= m_pageSize || m_runs.empty())
        return m_sourceSize;
    auto it = std::upper_bound(m_runs.begin(), m_runs.end(), pageOffset,
                               [](std::uint64_t at, const Run &run) { return at < run.pageStart; });
    // The first run starts at page 0, so it - 1 is a real run. For example, a run at page 10 with
    // unit 3 and source 4 with unit 2 maps page byte 16 to unit 2, which is source 8.
    const Run &run = *(it - 1);
    const std::uint64_t unit = (pageOffset - run.pageStart) / run.pageUnit;
    return run.sourceStart + unit * run.sourceUnit;
}

std::uint64_t PageMap::pageOffset(std::uint64_t sourceOffset) const
{
    if (sourceOffset >= m_sourceSize)
        return m_pageSize;
    // The declaration holds no source bytes and shares its source start
    // with the run after it, which the search lands on.
    auto it = std::upper_bound(m_runs.begin(), m_runs.end(), sourceOffset,
                               [](std::uint64_t at, const Run &run) { return at < run.sourceStart; });
    const Run &run = *(it - 1);
    // Rounds down to the unit's first byte, so a byte inside a character or keyword maps to where
    // that unit starts in the page.
    const std::uint64_t unit = (sourceOffset - run.sourceStart) / run.sourceUnit;
    return run.pageStart + unit * run.pageUnit;
}

std::optional<Replacement> PageMap::replacementAt(std::uint64_t pageOffset) const
{
    if (pageOffset >= m_pageSize || m_runs.empty())
        return std::nullopt;
    auto it = std::upper_bound(m_runs.begin(), m_runs.end(), pageOffset,
                               [](std::uint64_t at, const Run &run) { return at < run.pageStart; });
    const Run &run = *(it - 1);
    if (run.pass == 0)
        return std::nullopt;
    // Replacement runs are never merged, so sourceStart and sourceUnit are the keyword's own start
    // and length.
    return Replacement {run.pass, run.sourceStart, run.sourceUnit};
}

MappedPage makeMappedPage(std::string_view source, const PageOptions &options)
{
    MappedPage made;
    std::vector<Replacement> record;
    PageMaker maker(options);
    maker.setRecord(&record);
    // A page that cannot be made gets no map and an empty page.
    if (!maker.feed(source, made.page) || !maker.finish(made.page)) {
        made.page.clear();
        made.failure = maker.failure();
        return made;
    }
    // The builder holds a view of made.page, which is complete at this point.
    PageMapBuilder builder(made.map, source, made.page, options.utf8);
    builder.reserve(record.size());
    builder.declaration(charsetDeclaration(options));
    for (const Replacement &r : record)
        builder.replacement(r);
    builder.copyTo(source.size());
    return made;
}

} // namespace tesselvo
