#pragma once

#include "translationtable.h"

#include <QString>
#include <QStringView>

#include <vector>

namespace tesselvo {

// A keyword of a line of source text that the translation will replace.
struct TranslatedWord
{
    qsizetype start; // in the line's UTF-16 units
    qsizetype length;
    const TranslationPass *pass; // the pass that replaces it
};

// The keywords the translation replaces in one line, in the line's order:
// the passes run over the line as they run over the text, in table order,
// so a longer keyword wins over the shorter one it contains and a keyword
// a pass skips after a replacement is not reported. Only a pass's skip that
// reaches past the line end into the next line is not seen.
std::vector<TranslatedWord> translatedWords(QStringView line);

// The text a word of the command language becomes in the page.
QString pageWordFor(QStringView word);

} // namespace tesselvo
