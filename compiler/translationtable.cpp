#include "compiler/translationtable.h"

namespace tesselvo {

namespace {

// Keywords are spelled as their GBK bytes so that this table does not depend
// on the source file's encoding; the word itself stands in the comment.
// Longer keywords come before the shorter ones they contain: the order decides
// which one wins.
constexpr std::array<TranslationPass, kTranslationPassCount> kTable {{
    {1, "\xC0\xB4\xBB\xD8\xD2\xC6\xB6\xAF", "alternate", 8, 9}, // 来回移动
    {2, "\xC5\xD4\xB1\xDF\xCE\xC4\xD7\xD6\xCE\xBB\xD6\xC3", "align", 12, 5}, // 旁边文字位置
    {3, "\xC6\xD5\xCD\xA8\xD7\xD6\xCC\xE5\xD1\xD5\xC9\xAB", "text", 12, 5}, // 普通字体颜色
    {4, "\xCE\xC4\xD7\xD6\xD2\xC6\xB6\xAF", "marquee", 8, 7}, // 文字移动
    {5, "\xC1\xB4\xBD\xD3\xD7\xD6\xCC\xE5\xCE\xB4\xB1\xBB\xB5\xE3\xBB\xF7\xD1\xD5\xC9\xAB", "link",
     20, 4}, // 链接字体未被点击颜色
    {6, "\xC1\xB4\xBD\xD3\xD7\xD6\xCC\xE5\xB1\xBB\xB5\xE3\xBB\xF7\xCA\xB1\xD1\xD5\xC9\xAB", "alink",
     20, 5}, // 链接字体被点击时颜色
    {7, "\xC1\xB4\xBD\xD3\xD7\xD6\xCC\xE5\xB1\xBB\xB5\xE3\xBB\xF7\xBA\xF3\xD1\xD5\xC9\xAB", "vlink",
     20, 5}, // 链接字体被点击后颜色
    {8, "\xB1\xB3\xBE\xB0\xD1\xD5\xC9\xAB", "bgcolor", 8, 7}, // 背景颜色
    {9, "\xCA\xD3\xC6\xB5\xCE\xBB\xD6\xC3", "dynsrc", 8, 6}, // 视频位置
    {10, "\xB4\xB0\xBF\xDA\xC0\xE0\xD0\xCD", "target", 8, 6}, // 窗口类型
    {11, "\xB1\xB3\xBE\xB0\xD2\xF4\xC0\xD6", "bgsound", 8, 7}, // 背景音乐
    {12, "\xD2\xF4\xC0\xD6\xCE\xBB\xD6\xC3", "src", 8, 3}, // 音乐位置
    {13, "\xB1\xED\xB8\xF1\xBF\xF2\xBE\xE0", "CELLSPACING", 8, 11}, // 表格框距
    {14, "\xB1\xED\xB8\xF1", "table", 4, 5}, // 表格
    {15, "\xBC\xD3\xD0\xD0", "tr", 4, 2}, // 加行
    {16, "\xBC\xD3\xC1\xD0", "td", 4, 2}, // 加列
    {17, "\xBA\xCF\xB2\xA2\xC1\xD0\xCA\xFD", "COLSPAN", 8, 7}, // 合并列数
    {18, "\xBA\xCF\xB2\xA2\xD0\xD0\xCA\xFD", "ROWSPAN", 8, 7}, // 合并行数
    {19, "\xCE\xC4\xB1\xBE\xCE\xBB\xD6\xC3", "ALIGN", 8, 2}, // 文本位置
    {20, "\xCF\xC2\xB2\xBF", "bottom", 4, 1}, // 下部
    {21, "\xCE\xC4\xB1\xBE\xB8\xDF\xB6\xC8", "VALIGN", 8, 6}, // 文本高度
    {22, "\xBF\xF2\xCF\xDF\xB4\xD6\xCF\xB8", "border", 8, 6}, // 框线粗细
    {23, "\xBF\xED\xB6\xC8", "WIDTH", 4, 5}, // 宽度
    {24, "\xB8\xDF\xB6\xC8", "HEIGHT", 4, 6}, // 高度
    {25, "\xCE\xC4\xB1\xBE\xD3\xEB\xBF\xF2\xBE\xE0\xC0\xEB", "CELLPADDING", 12, 11}, // 文本与框距离
    {26, "\xB1\xB3\xBE\xB0\xCD\xBC\xB0\xB8", "background", 8, 10}, // 背景图案
    {27, "\xCE\xC4\xD7\xD6\xC6\xAB\xC9\xCF", "sup", 8, 3}, // 文字偏上
    {28, "\xCE\xC4\xD7\xD6\xC6\xAB\xCF\xC2", "sub", 8, 3}, // 文字偏下
    {29, "\xD2\xC6\xB6\xAF\xB7\xBD\xCF\xF2", "direction", 8, 9}, // 移动方向
    {30, "\xD0\xD0\xB6\xAF\xC0\xE0\xD0\xCD", "behavior", 8, 8}, // 行动类型
    {31, "\xD2\xC6\xB6\xAF\xD2\xBB\xB4\xCE", "scroll", 8, 6}, // 移动一次
    {32, "\xD1\xAD\xBB\xB7\xD2\xC6\xB6\xAF", "slide", 8, 5}, // 循环移动
    {33, "\xD1\xAD\xBB\xB7\xB4\xCE\xCA\xFD", "loop", 8, 4}, // 循环次数
    {34, "\xCD\xBC\xC6\xAC\xCE\xBB\xD6\xC3", "src", 8, 3}, // 图片位置
    {35, "\xCA\xF3\xB1\xEA\xCE\xC4\xD7\xD6", "alt", 8, 3}, // 鼠标文字
    {36, "\xBF\xAA\xCA\xBC", "html", 4, 4}, // 开始
    {37, "\xCD\xB7\xB2\xBF", "head", 4, 4}, // 头部
    {38, "\xC9\xED\xCC\xE5", "body", 4, 4}, // 身体
    {39, "\xBF\xD5\xB8\xF1", "&nbsp;", 4, 6}, // 空格
    {40, "\xB7\xD6\xB6\xCE", "p", 4, 1}, // 分段
    {41, "\xB1\xEA\xCC\xE2", "title", 4, 5}, // 标题
    {42, "\xBB\xBB\xD0\xD0", "br", 4, 4}, // 换行
    {43, "\xBE\xD3\xD6\xD0", "center", 4, 6}, // 居中
    {44, "\xD1\xD5\xC9\xAB", "color", 4, 5}, // 颜色
    {45, "\xC0\xE0\xD0\xCD", "face", 4, 4}, // 类型
    {46, "\xBC\xD3\xB4\xD6", "b", 4, 1}, // 加粗
    {47, "\xC7\xE3\xD0\xB1", "i", 4, 1}, // 倾斜
    {48, "\xCF\xC2\xBB\xAE\xCF\xDF", "u", 6, 1}, // 下划线
    {49, "\xC1\xB4\xBD\xD3", "a href", 4, 6}, // 链接
    {50, "\xD0\xC2\xB4\xB0\xBF\xDA", "Window_Name", 6, 10}, // 新窗口
    {51, "\xB1\xEA\xB3\xDF", "hr", 4, 2}, // 标尺
    {52, "\xB7\xBD\xCF\xF2", "align", 4, 5}, // 方向
    {53, "\xD7\xF3\xB1\xDF", "left", 4, 4}, // 左边
    {54, "\xD3\xD2\xB1\xDF", "right", 4, 5}, // 右边
    {55, "\xB1\xEA\xD7\xBC", "noshade", 4, 7}, // 标准
    {56, "\xD3\xB0\xCF\xF1", "img", 4, 3}, // 影像
    {57, "\xB6\xA5\xB2\xBF", "top", 4, 3}, // 顶部
    {58, "\xD6\xD0\xB2\xBF", "middle", 4, 6}, // 中部
    {59, "\xB5\xD7\xB2\xBF", "bottom", 4, 6}, // 底部
    {60, "\xCE\xDE\xCF\xDE", "infinite", 4, 8}, // 无限
    {61, "\xCB\xD9\xB6\xC8", "scrollamount", 4, 12}, // 速度
    {62, "\xD1\xD3\xCA\xB1", "scrolldelay", 4, 11}, // 延时
    {63, "\xBD\xE1\xCA\xF8", "/html", 4, 5}, // 结束
    {64, "\xD7\xD6\xCC\xE5", "font", 4, 4}, // 字体
    {65, "\xB4\xF3\xD0\xA1", "size", 4, 4}, // 大小
}};

} // namespace

const std::array<TranslationPass, kTranslationPassCount> &translationTable()
{
    return kTable;
}

} // namespace tesselvo
