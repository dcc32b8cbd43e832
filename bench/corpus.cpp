/*
 * Generates GBK benchmark text of several shapes. CorpusWriter::next returns one chunk per call,
 * built from fixed templates filled in by its random generator. makeCorpus appends chunks until
 * the requested size is reached. Templates are written in UTF-8 here and converted to GBK once, on
 * first use. shapeNamed maps names to shapes, and sedScript turns the translation table into a sed
 * script with one substitution per table entry.
 */
#include "corpus.h"

#include "compiler/translationtable.h"
#include "gbk/gbkbytes.h"
#include "gbkconv.h"

#include <array>
#include <stdexcept>
#include <vector>

namespace benchcorpus {

namespace {

// One page as a user writes it. {s} is a sentence of body text, {c} a
// colour, {n} a number, {f} a file name. Every keyword of the table is used.
constexpr std::string_view kPage[] = {
    "<开始>",
    "<头部><标题>{s}</标题></头部>",
    "<身体 背景颜色=#{c} 普通字体颜色=#{c} 链接字体未被点击颜色=#{c} 链接字体被点击时颜色=#{c} "
    "链接字体被点击后颜色=#{c} 背景图案={f}.gif>",
    "<背景音乐 音乐位置={f}.mid 循环次数=无限>",
    "<居中><字体 类型=宋体 大小={n} 颜色=#{c}>{s}</字体></居中>",
    "<分段>{s}{s}<换行>{s}",
    "<加粗>{s}</加粗><倾斜>{s}</倾斜><下划线>{s}</下划线>",
    "<文字移动 行动类型=来回移动 移动方向=左边 循环次数=无限 速度={n} 延时={n}>{s}</文字移动>",
    "<文字移动 行动类型=移动一次 移动方向=右边>{s}</文字移动>",
    "<文字移动 行动类型=循环移动 循环次数={n}>{s}</文字移动>",
    "<表格 框线粗细={n} 宽度={n} 高度={n} 表格框距={n} 文本与框距离={n}>",
    "<加行 文本位置=居中 文本高度=顶部><加列 合并列数=2 合并行数={n} 文本高度=中部>{s}</加列>",
    "<加列 文本高度=底部>{s}</加列><加列 文本高度=下部>{s}</加列></加行>",
    "</表格>",
    "<标尺 方法 方向=左边 宽度={n}% 大小={n} 标准>",
    "<影像 图片位置={f}.jpg 鼠标文字={s} 旁边文字位置=顶部>",
    "<影像 视频位置={f}.avi>",
    "<链接={f}.htm 窗口类型=新窗口>{s}</链接>",
    "<空格><空格>{s}",
    "{s}<文字偏上>{n}</文字偏上>{s}<文字偏下>{n}</文字偏下>",
    "<分段>{s}{s}{s}",
    "<分段>{s}{s}",
    "</身体>",
    "<结束>",
};

// Body text; a few sentences use keywords in the visible text, as people do.
constexpr std::string_view kSentences[] = {
    "欢迎来到我的个人主页。",
    "这里有我的照片、我的日记和我喜欢的音乐。",
    "今天天气很好，我们一起去公园散步，看见了很多花。",
    "网页做好以后，可以把它放到网上，让朋友们都来看看。",
    "学习做网页并不难，只要每天练习一点点就可以了。",
    "如果你有什么问题，请给我写信。",
    "本站所有文章均为原创，转载请注明出处。",
    "我们从今天开始学习做网页。",
    "这段文字的颜色是红色的。",
    "春节快到了，祝大家新年快乐，万事如意！",
    "我家住在一个美丽的小城市里，城市的中间有一条河。",
    "Tesselvo 让不会英文的人也能做出漂亮的网页。",
    "第一章：网页的基本知识。",
    "点击下面的图片，可以看到更多的内容。",
};

// English sentences for the {e} placeholder of the ASCII page.
constexpr std::string_view kEnglish[] = {
    "Welcome to my home page. ",
    "Here you find my photos, my diary and the music I like. ",
    "The weather was fine today, so we went for a walk in the park. ",
    "Please write to me if you have any questions. ",
    "Click the picture below to see more. ",
};

// An ordinary HTML page used by Shape::Ascii; it fills {e} rather than {s}.
constexpr std::string_view kAsciiPage[] = {
    "<html>",
    "<head><title>{e}</title></head>",
    "<body bgcolor=#{c} text=#{c} link=#{c} background={f}.gif>",
    "<center><font face=Arial size={n} color=#{c}>{e}</font></center>",
    "<p>{e}{e}<br>{e}",
    "<marquee behavior=alternate direction=left loop=infinite>{e}</marquee>",
    "<table border={n} WIDTH={n} CELLSPACING={n}><tr><td>{e}</td><td>{e}</td></tr></table>",
    "<img src={f}.jpg alt=\"{e}\" align=top>",
    "<a href={f}.htm target=Window_Name>{e}</a>",
    "</body>",
    "</html>",
};

template<std::size_t N> std::vector<std::string> inGbk(const std::string_view (&utf8)[N])
{
    std::vector<std::string> out;
    for (std::string_view line : utf8)
        out.push_back(testsupport::utf8ToGbk(line));
    return out;
}

// The texts above in GBK, converted once.
const std::vector<std::string> &pageLines()
{
    // Function-local statics: converted on the first call only, then shared by every writer.
    static const std::vector<std::string> lines = inGbk(kPage);
    return lines;
}

const std::vector<std::string> &sentences()
{
    static const std::vector<std::string> lines = inGbk(kSentences);
    return lines;
}

const std::vector<std::string> &asciiPageLines()
{
    static const std::vector<std::string> lines = inGbk(kAsciiPage);
    return lines;
}

} // namespace

std::optional<Shape> shapeNamed(std::string_view name)
{
    if (name == "pages")
        return Shape::Pages;
    if (name == "keywords")
        return Shape::Keywords;
    if (name == "no-keywords")
        return Shape::NoKeywords;
    if (name == "one-line")
        return Shape::OneLine;
    if (name == "ascii")
        return Shape::Ascii;
    if (name == "commands")
        return Shape::Commands;
    return std::nullopt;
}

CorpusWriter::CorpusWriter(Shape shape, std::uint32_t seed) : m_shape(shape), m_rng(seed) {}

std::string CorpusWriter::sentence()
{
    return sentences()[m_rng() % sentences().size()];
}

std::string CorpusWriter::page()
{
    const bool ascii = m_shape == Shape::Ascii;
    // One line ending per page: each page is written with either CRLF or LF throughout.
    const bool crlf = m_rng() & 1;
    std::string text;
    for (const std::string &l : ascii ? asciiPageLines() : pageLines()) {
        for (std::size_t i = 0; i < l.size(); ++i) {
            // Placeholders are looked for on characters only: '{' and '}'
            // can also be the second byte of a GBK character.
            const std::size_t length = tesselvo::gbk::charLengthAt(l, i);
            // A placeholder is a single-byte '{', any byte, then '}'; everything else, including
            // whole two-byte characters, is copied as it stands.
            if (length == 2 || l[i] != '{' || i + 2 >= l.size() || l[i + 2] != '}') {
                text.append(l, i, length);
                i += length - 1;
                continue;
            }
            // A letter not handled below writes nothing, so such a placeholder is dropped from the
            // text.
            switch (l[i + 1]) {
            case 's':
                text += sentence();
                break;
            case 'e':
                text += kEnglish[m_rng() % std::size(kEnglish)];
                break;
            case 'c': {
                static const char digits[] = "0123456789ABCDEF";
                // Six hex digits, as the colour attributes expect after '#'.
                for (int d = 0; d < 6; ++d)
                    text += digits[m_rng() % 16];
                break;
            }
            case 'n':
                // m_rng() % 400 runs from 0 to 399, so the numbers run from 1 to 400.
                text += std::to_string(1 + m_rng() % 400);
                break;
            case 'f':
                text += "file" + std::to_string(m_rng() % 1000);
                break;
            }
            // Moves onto the closing brace; the loop's increment then steps past it.
            i += 2;
        }
        // OneLine joins every line and every page with no line break, so the whole corpus is one
        // line.
        if (m_shape != Shape::OneLine)
            text += crlf ? "\r\n" : "\n";
    }
    return text;
}

std::string CorpusWriter::next()
{
    switch (m_shape) {
    case Shape::Pages:
    case Shape::OneLine:
    case Shape::Ascii:
        return page();
    case Shape::Keywords: {
        const auto &table = tesselvo::translationTable();
        std::string text;
        // Keywords only, back to back with nothing between them, until there are at least 4096
        // bytes.
        while (text.size() < 4096)
            text += table[m_rng() % table.size()].keyword;
        return text;
    }
    case Shape::Commands: {
        // Each command is a text of its own to a commands-only page.
        const auto &table = tesselvo::translationTable();
        std::string text;
        // Each line is one opening or closing tag of a random keyword, such as <kw> or </kw>,
        // chosen by one bit.
        while (text.size() < 4096) {
            const auto &pass = table[m_rng() % table.size()];
            text += (m_rng() & 1) ? "<" : "</";
            text += pass.keyword;
            text += ">\n";
        }
        return text;
    }
    case Shape::NoKeywords: {
        // Characters no keyword starts with, so no keyword can stand on a
        // character; their byte pairs still meet the keywords' bytes.
        std::string text;
        while (text.size() < 4096) {
            for (int i = 0; i < 80; ++i) {
                char c[2];
                for (;;) {
                    // Lead byte 0xB0 to 0xD7 and trail byte 0xA1 to 0xFE, redrawn while the pair
                    // equals the first two bytes of any keyword.
                    c[0] = static_cast<char>(0xB0 + m_rng() % 40);
                    c[1] = static_cast<char>(0xA1 + m_rng() % 94);
                    bool starts = false;
                    for (const auto &pass : tesselvo::translationTable())
                        starts |= pass.keyword[0] == c[0] && pass.keyword[1] == c[1];
                    if (!starts)
                        break;
                }
                text.append(c, 2);
            }
            // Each line is 80 characters, 160 bytes plus CRLF. 25 lines make 4050 bytes, under
            // 4096, so a chunk holds 26 lines, 4212 bytes.
            text += "\r\n";
        }
        return text;
    }
    }
    // Reached only if the shape holds a value that none of the cases above names.
    throw std::logic_error("unknown shape");
}

std::string makeCorpus(Shape shape, std::size_t bytes, std::uint32_t seed)
{
    CorpusWriter writer(shape, seed);
    std::string text;
    // The result is at least bytes long and ends on a whole chunk, so it usually runs past bytes;
    // the reserve leaves room for that.
    text.reserve(bytes + 8192);
    while (text.size() < bytes)
        text += writer.next();
    return text;
}

std::string sedScript()
{
    std::string script;
    for (const auto &pass : tesselvo::translationTable()) {
        script += "s/";
        script += pass.keyword;
        script += '/';
        for (char c : pass.replacement) {
            // In a replacement, sed reads '&' as the whole match, '/' as the end and a backslash
            // as an escape, so each is escaped to stand for itself.
            if (c == '&' || c == '/' || c == '\\')
                script += '\\';
            script += c;
        }
        // The g flag replaces every match on a line; the lines follow the table's order, which is
        // the order sed applies them in.
        script += "/g\n";
    }
    return script;
}

} // namespace benchcorpus
