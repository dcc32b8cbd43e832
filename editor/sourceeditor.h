#pragma once

#include <QPlainTextEdit>

class QMenu;
class QMimeData;

namespace tesselvo {

// A mark's property: the words its marked word likely should be, one per
// line (a text, which formats compare and hash cheaply), offered in the
// editor's context menu.
inline constexpr int kMeantWords = QTextFormat::UserProperty + 1;

// A word dragged from the command tree: the text is what it writes, the
// data how many characters before its end the caret goes.
inline constexpr char kWordMimeType[] = "application/x-tesselvo-word";

// A marked word and the words it likely should be.
struct MeantWords
{
    int position = 0; // in the document
    int length = 0;
    QStringList words;
};

// The code editor: a plain text editor that shows the tooltips of the
// highlighter's marks under the mouse, and takes a source file (".rrr")
// dropped on it as a request to open that file. Pasted or dropped text
// comes in with its lines longer than kLongestLine broken.
class SourceEditor : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit SourceEditor(QWidget *parent = nullptr);

    // The tooltip of the mark on the character at `position` in the
    // document, or an empty text.
    QString toolTipAt(int position) const;
    // The marked word at `position` that has words it likely should be.
    MeantWords meantAt(int position) const;
    // The context menu for a click at `pos` in the viewport: the words a
    // mark there likely should be, then the usual editing actions. The
    // caller owns it.
    QMenu *contextMenuAt(const QPoint &pos);

signals:
    void sourceFileDropped(const QString &path);
    // Long lines of pasted or dropped text were broken: `summary` for the
    // state line, `message` the whole of it.
    void linesBroken(const QString &summary, const QString &message);

protected:
    void insertFromMimeData(const QMimeData *source) override;
    bool viewportEvent(QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    bool m_markTipShown = false;
};

// The first source file among dropped data, or an empty text.
QString droppedSourceFile(const QMimeData *data);

} // namespace tesselvo
