#pragma once

#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringView>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tesselvo {

// Where `needle` next stands in `text`, on whole characters: a match never
// starts or ends inside a surrogate pair, so neither a character beyond the
// basic plane nor the stand-in of a stray byte is ever split. Forward, the
// match starts at `from` or later; backward, it ends at `from` or earlier.
// -1 when there is none.
qsizetype findWhole(QStringView text, QStringView needle, qsizetype from, bool backward,
                    Qt::CaseSensitivity cs);

// Where a window of `size` (frame included) goes beside `window` on `screen`
// so that it covers none of it: right of it, else left, else below; only a
// screen too small for all three puts it above, or over it at the last.
QPoint besideWindow(const QRect &window, const QSize &size, const QRect &screen);

enum class FindResult { Found, FoundAfterWrapping, NotFound };

// Selects the next match after the editor's selection (backward: before
// it), going round past the end (the start) when `wrap` is set.
FindResult findInEditor(QPlainTextEdit &editor, const QString &needle, bool backward,
                        Qt::CaseSensitivity cs, bool wrap);

// Replaces every match in the editor's text as one undo step; the number of
// replacements.
int replaceAllInEditor(QPlainTextEdit &editor, const QString &needle, const QString &replacement,
                       Qt::CaseSensitivity cs);

// The find and replace window: it stays open beside the editor while the
// user goes on typing.
class FindReplaceDialog : public QDialog
{
    Q_OBJECT

public:
    explicit FindReplaceDialog(QPlainTextEdit *editor, QWidget *parent = nullptr);

    // Opens the window for finding only, or for replacing too, with the
    // selected text (of one line) as what to find.
    void showFind();
    void showReplace();

    // Select the next (previous) match; with nothing to look for yet, they
    // open the window to ask for it.
    void findNext();
    void findPrevious();
    // Replaces the selected match, if the selection is one, and selects the
    // next.
    void replace();
    void replaceAll();

private:
    void present(bool replacing);
    void placeBesideWindow();
    bool find(bool backward);
    Qt::CaseSensitivity caseSensitivity() const;

    QPlainTextEdit *m_editor;
    QLineEdit *m_findText;
    QLabel *m_replaceLabel;
    QLineEdit *m_replaceText;
    QCheckBox *m_matchCase;
    QCheckBox *m_wrapAround;
    QPushButton *m_replace;
    QPushButton *m_replaceAll;
    QLabel *m_status;
};

} // namespace tesselvo
