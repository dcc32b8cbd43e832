#pragma once

#include <QSyntaxHighlighter>
#include <QTextCharFormat>

namespace tesselvo {

// Colours the command language as it is typed and marks what will not come
// out as the user likely means: a suffix or group heading of the command
// tree written inside a command, and a keyword in the page's visible text,
// which the translation replaces too. The marks carry a tooltip that says
// why; the text itself is never changed.
class SourceHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT

public:
    enum class Kind {
        CommandWord, // a keyword inside a command
        Bracket, // the angle brackets and the "/" of a closing command
        Value, // what follows "=" inside a command
        SuffixMistake, // a suffix or group heading inside a command
        KeywordInText, // a keyword outside the commands
    };

    explicit SourceHighlighter(QTextDocument *document);

    // How each kind is shown, tooltips aside.
    static QTextCharFormat format(Kind kind);

protected:
    void highlightBlock(const QString &text) override;

private:
    void mark(int start, int length, const QTextCharFormat &extra);
};

} // namespace tesselvo
