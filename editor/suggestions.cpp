#include "editor/suggestions.h"

#include "editor/commandtree.h"

#include <QTextDocument>

namespace tesselvo {

QString lastCharacter(const QTextDocument &document)
{
    // The document always ends with a paragraph separator of its own, which
    // is not part of the text.
    const int last = document.characterCount() - 2;
    if (last < 0)
        return QString();
    const QChar c = document.characterAt(last);
    if (c.isLowSurrogate() && last > 0) {
        const QChar high = document.characterAt(last - 1);
        if (high.isHighSurrogate()) {
            const QChar pair[] = {high, c};
            return QString(pair, 2);
        }
    }
    return QString(c);
}

QStringList suggestionsFor(const CommandTree &tree, QStringView character)
{
    QStringList found;
    if (character.isEmpty())
        return found;
    for (int position = 1; position <= tree.itemCount(); ++position) {
        const QString text = tree.itemText(position);
        if (text.startsWith(character))
            found << text;
    }
    return found;
}

} // namespace tesselvo
