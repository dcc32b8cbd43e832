#pragma once

#include "compiler/vocabulary.h"

#include <string>
#include <string_view>
#include <vector>

namespace tesselvo {

// The words of the tree a beginner most likely meant by a word that is no
// command (UTF-8), nearest first: from the words beginners are known to
// guess (图片 for 影像, 粗体 for 加粗), then from the words a letter or two
// away. Empty when nothing is near.
std::vector<std::string_view> nearestCommands(std::string_view word);

// The same for a method that `command` does not take (边框 for 表格's
// 框线粗细), among that command's own methods.
std::vector<std::string_view> nearestMethods(const CommandEntry &command, std::string_view word);

// "是不是想写“影像”？" for the words found; empty for none. UTF-8.
std::string didYouMean(const std::vector<std::string_view> &words);

} // namespace tesselvo
