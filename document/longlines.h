#pragma once

#include <QList>
#include <QString>
#include <QStringView>

class QTextDocument;

namespace tesselvo {

// Lines longer than this many characters are broken as they come into the
// editor. The editor lays a line out whole again at each key in it, and
// shapes every shown line whole at each paint however little of it shows:
// a line of megabytes holds the window for seconds, and twenty shown lines
// of this length take a key some 25 ms.
inline constexpr qsizetype kLongestLine = 1'000;

// What breaking the long lines of a text did.
struct LineBreaks
{
    int lines = 0; // lines longer than the limit
    int breaks = 0; // line ends put in
    // Of them, those between two commands that are not lines or blocks of
    // the page (加粗, 字体…), or beside visible text: a browser may show a
    // space there. The others stand beside a space of the text or beside a
    // command that starts a line or block (换行, 分段, 表格…), where a line
    // end shows as nothing.
    int mayShow = 0;
    // The first few lines (from 1) at whose end such a break stands.
    QList<int> mayShowAt;
    // Of them, those where no place within reach kept every command word
    // the compile replaces as it was: the page differs there beyond a space.
    int changePage = 0;
    qsizetype limit = kLongestLine;

    explicit operator bool() const { return breaks > 0; }
    // A few words for the state line.
    QString summary() const;
    // The whole of it, for the user: `where` names the text ("源文件里").
    QString message(const QString &where) const;
};

// Whether a line of `text` is longer than `limit` characters.
bool hasLongLine(QStringView text, qsizetype limit = kLongestLine);

// `text` with every line longer than `limit` characters broken into lines
// of at most `limit`, nothing but line ends put in. `inside` says whether
// the text starts inside a command (see insideCommand), `firstLine` which
// line of its document it starts on. The counts are added to `breaks`.
QString breakLongLines(QStringView text, bool inside, int firstLine, LineBreaks &breaks,
                       qsizetype limit = kLongestLine);

// Whether `position` of `document` stands inside a command: the last "<"
// or ">" before it is a "<".
bool insideCommand(const QTextDocument &document, int position);

// Breaks the long lines of `document` in place, as one edit.
LineBreaks breakLongLines(QTextDocument &document, qsizetype limit = kLongestLine);

} // namespace tesselvo
