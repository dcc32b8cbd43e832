#include "editor/commandwords.h"

#include "compiler/vocabulary.h"

#include <QString>

namespace tesselvo {

const std::array<CommandWord, kCommandWordCount> &commandWords()
{
    static_assert(kCommandWordCount == kTreeWordCount);
    // The tree's words as the compiler knows them, in the editor's text
    // once for the program's run.
    static const std::array<QString, kCommandWordCount> texts = [] {
        std::array<QString, kCommandWordCount> made;
        for (std::size_t i = 0; i < kCommandWordCount; ++i) {
            const std::string_view text = treeWords()[i].text;
            made[i] = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
        }
        return made;
    }();
    static const std::array<CommandWord, kCommandWordCount> words = [] {
        std::array<CommandWord, kCommandWordCount> made;
        for (std::size_t i = 0; i < kCommandWordCount; ++i)
            made[i] = {treeWords()[i].level, texts[i]};
        return made;
    }();
    return words;
}

} // namespace tesselvo
