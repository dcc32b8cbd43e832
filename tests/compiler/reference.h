#pragma once

#include "gbkconv.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The translation done the plain way, step by step as the algorithm reads:
// replace in place, resume at match + offset, and accept a match only on a
// character boundary counted from the start of the text. Slow and obviously
// right; the engine is checked against it.
//
// It shares nothing with the program: its table is a transcription of its
// own, written out in readable Chinese, and it groups bytes into characters
// by itself. A wrong row in the program's table then shows as a
// disagreement instead of being copied into the expected pages.
namespace testsupport {

struct ReferenceRow
{
    int number;
    const char *keyword; // UTF-8
    const char *replacement;
    std::size_t bytesReplaced;
    std::size_t resumeOffset;
};

inline constexpr ReferenceRow kReferenceRows[] = {
    {1, "来回移动", "alternate", 8, 9},
    {2, "旁边文字位置", "align", 12, 5},
    {3, "普通字体颜色", "text", 12, 5},
    {4, "文字移动", "marquee", 8, 7},
    {5, "链接字体未被点击颜色", "link", 20, 4},
    {6, "链接字体被点击时颜色", "alink", 20, 5},
    {7, "链接字体被点击后颜色", "vlink", 20, 5},
    {8, "背景颜色", "bgcolor", 8, 7},
    {9, "视频位置", "dynsrc", 8, 6},
    {10, "窗口类型", "target", 8, 6},
    {11, "背景音乐", "bgsound", 8, 7},
    {12, "音乐位置", "src", 8, 3},
    {13, "表格框距", "CELLSPACING", 8, 11},
    {14, "表格", "table", 4, 5},
    {15, "加行", "tr", 4, 2},
    {16, "加列", "td", 4, 2},
    {17, "合并列数", "COLSPAN", 8, 7},
    {18, "合并行数", "ROWSPAN", 8, 7},
    {19, "文本位置", "ALIGN", 8, 2},
    {20, "下部", "bottom", 4, 1},
    {21, "文本高度", "VALIGN", 8, 6},
    {22, "框线粗细", "border", 8, 6},
    {23, "宽度", "WIDTH", 4, 5},
    {24, "高度", "HEIGHT", 4, 6},
    {25, "文本与框距离", "CELLPADDING", 12, 11},
    {26, "背景图案", "background", 8, 10},
    {27, "文字偏上", "sup", 8, 3},
    {28, "文字偏下", "sub", 8, 3},
    {29, "移动方向", "direction", 8, 9},
    {30, "行动类型", "behavior", 8, 8},
    {31, "移动一次", "scroll", 8, 6},
    {32, "循环移动", "slide", 8, 5},
    {33, "循环次数", "loop", 8, 4},
    {34, "图片位置", "src", 8, 3},
    {35, "鼠标文字", "alt", 8, 3},
    {36, "开始", "html", 4, 4},
    {37, "头部", "head", 4, 4},
    {38, "身体", "body", 4, 4},
    {39, "空格", "&nbsp;", 4, 6},
    {40, "分段", "p", 4, 1},
    {41, "标题", "title", 4, 5},
    {42, "换行", "br", 4, 4},
    {43, "居中", "center", 4, 6},
    {44, "颜色", "color", 4, 5},
    {45, "类型", "face", 4, 4},
    {46, "加粗", "b", 4, 1},
    {47, "倾斜", "i", 4, 1},
    {48, "下划线", "u", 6, 1},
    {49, "链接", "a href", 4, 6},
    {50, "新窗口", "Window_Name", 6, 10},
    {51, "标尺", "hr", 4, 2},
    {52, "方向", "align", 4, 5},
    {53, "左边", "left", 4, 4},
    {54, "右边", "right", 4, 5},
    {55, "标准", "noshade", 4, 7},
    {56, "影像", "img", 4, 3},
    {57, "顶部", "top", 4, 3},
    {58, "中部", "middle", 4, 6},
    {59, "底部", "bottom", 4, 6},
    {60, "无限", "infinite", 4, 8},
    {61, "速度", "scrollamount", 4, 12},
    {62, "延时", "scrolldelay", 4, 11},
    {63, "结束", "/html", 4, 5},
    {64, "字体", "font", 4, 4},
    {65, "大小", "size", 4, 4},
};

// Lead byte 0x81-0xFE with a trail byte 0x40-0x7E or 0x80-0xFE: two bytes;
// anything else stands alone.
inline std::size_t referenceCharLength(const std::string &t, std::size_t i)
{
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(t[k]); };
    if (i + 1 < t.size() && b(i) >= 0x81 && b(i) <= 0xFE
        && ((b(i + 1) >= 0x40 && b(i + 1) <= 0x7E) || (b(i + 1) >= 0x80 && b(i + 1) <= 0xFE)))
        return 2;
    return 1;
}

inline bool isBoundary(const std::string &t, std::size_t pos)
{
    std::size_t i = 0;
    while (i < pos)
        i += referenceCharLength(t, i);
    return i == pos;
}

inline const std::vector<std::string> &referenceKeywords()
{
    static const std::vector<std::string> keywords = [] {
        std::vector<std::string> k;
        for (const ReferenceRow &row : kReferenceRows)
            k.push_back(utf8ToGbk(row.keyword));
        return k;
    }();
    return keywords;
}

struct ReferenceReplacement
{
    int pass;
    std::size_t start; // in the source
    std::size_t length;
};

// `replaced`, when given, receives each replacement with the keyword's place
// in the source: every byte of the text carries the source offset it came
// from, and the bytes of a replacement carry none. `origins`, when given,
// receives that offset for each byte of the page, and -1 - the keyword's
// offset for the bytes of a replacement.
inline std::string referenceTranslate(std::string_view text,
                                      std::vector<ReferenceReplacement> *replaced = nullptr,
                                      std::vector<long long> *origins = nullptr)
{
    std::string t(text);
    std::vector<long long> origin(t.size());
    for (std::size_t i = 0; i < origin.size(); ++i)
        origin[i] = static_cast<long long>(i);
    for (std::size_t r = 0; r < std::size(kReferenceRows); ++r) {
        const ReferenceRow &row = kReferenceRows[r];
        const std::string &keyword = referenceKeywords()[r];
        std::size_t p = 0;
        for (;;) {
            std::size_t m = t.find(keyword, p);
            while (m != std::string::npos && !isBoundary(t, m))
                m = t.find(keyword, m + 1);
            if (m == std::string::npos)
                break;
            const auto keywordAt = static_cast<std::size_t>(origin[m]);
            if (replaced)
                replaced->push_back({row.number, keywordAt, row.bytesReplaced});
            t.replace(m, row.bytesReplaced, row.replacement);
            origin.erase(origin.begin() + m, origin.begin() + m + row.bytesReplaced);
            origin.insert(origin.begin() + m, std::string_view(row.replacement).size(),
                          -1 - static_cast<long long>(keywordAt));
            p = m + row.resumeOffset;
        }
    }
    if (origins)
        *origins = std::move(origin);
    return t;
}

} // namespace testsupport
