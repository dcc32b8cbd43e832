#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

class QTextDocument;

namespace tesselvo {

class CommandTree;

// The last whole character of the document (two code units for a character
// outside the BMP), or an empty string for an empty document. Reads only the
// document's end, so its cost does not grow with the document.
QString lastCharacter(const QTextDocument &document);

// The texts of the tree's items, in tree order and with repeats, that begin
// with `character`.
QStringList suggestionsFor(const CommandTree &tree, QStringView character);

} // namespace tesselvo
