#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>

// Generated source texts for measuring the compiler: realistic pages, and
// the shapes that are hardest for a translation engine.
namespace benchcorpus {

enum class Shape {
    Pages, // pages using every keyword, values, Chinese body text, CR LF and LF lines
    Keywords, // nothing but keywords, back to back
    NoKeywords, // Chinese text in which no keyword stands
    OneLine, // the pages with every line end taken out
    Ascii, // markup and English text, not one byte above 0x7F
    Commands, // short commands, one a line (<链接>, </表格>), as dense as commands come
};

std::optional<Shape> shapeNamed(std::string_view name);

// Writes the text block by block, so that a text of any size can be
// produced in little memory. The same shape and seed give the same text.
class CorpusWriter
{
public:
    CorpusWriter(Shape shape, std::uint32_t seed);
    // The next block (a page, a line, a run of keywords): a few KB.
    std::string next();

private:
    std::string page();
    std::string sentence();

    Shape m_shape;
    std::mt19937 m_rng;
};

// At least `bytes` bytes of text: whole blocks.
std::string makeCorpus(Shape shape, std::size_t bytes, std::uint32_t seed = 1);

// The 65 replacements as a sed script, one s/KEYWORD/REPLACEMENT/g line per
// pass in table order, for LC_ALL=C sed -f.
std::string sedScript();

} // namespace benchcorpus
