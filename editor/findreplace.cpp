/*
 * Finds and replaces text in a plain-text editor without ever cutting a surrogate pair. findWhole
 * searches a string and skips any hit whose start or end falls inside a pair. findInEditor
 * searches onward from the edge of the current selection, wraps at most once, and selects the hit.
 * replaceAllInEditor walks the hits in a snapshot of the text and edits the document, offsetting
 * each hit by the growth so far. FindReplaceDialog is a non-modal window whose buttons call these
 * on its editor and report the outcome in a status line; present readies it for finding or
 * replacing and places it beside the main window when it is first shown.
 */
#include "editor/findreplace.h"

#include "shell/toolwindowplace.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextCursor>
#include <QVBoxLayout>

#include <algorithm>

namespace tesselvo {

namespace {

// Whether a cut at `at` would fall between the halves of a surrogate pair.
bool splitsPair(QStringView text, qsizetype at)
{
    // A cut at either end of the text never splits. For example, in "a😀b" (a, high, low, b) a cut
    // at 2 splits, since text[2] is low and text[1] is high.
    return at > 0 && at < text.size() && text[at].isLowSurrogate()
        && text[at - 1].isHighSurrogate();
}

// Both the match's first position and the one just past its end must be clean cuts.
bool isWhole(QStringView text, qsizetype at, qsizetype length)
{
    return !splitsPair(text, at) && !splitsPair(text, at + length);
}

} // namespace

qsizetype findWhole(QStringView text, QStringView needle, qsizetype from, bool backward,
                    Qt::CaseSensitivity cs)
{
    // An empty needle reports no match rather than a hit at every position.
    if (needle.isEmpty())
        return -1;
    // A split hit is skipped by searching again from at+1, so a later overlapping hit is still
    // tried.
    if (!backward) {
        for (qsizetype at = text.indexOf(needle, std::max<qsizetype>(from, 0), cs); at >= 0;
             at = text.indexOf(needle, at + 1, cs))
            if (isWhole(text, at, needle.size()))
                return at;
        return -1;
    }
    // This is the latest start whose match still ends at or before `from`; for example, from 5 and
    // a needle of 2 give 3.
    const qsizetype last = std::min(from, text.size()) - needle.size();
    // Negative means the needle does not fit before `from`.
    if (last < 0)
        return -1;
    // At 0 the loop stops outright, because lastIndexOf with a start of -1 would search again from
    // the end of the text.
    for (qsizetype at = text.lastIndexOf(needle, last, cs); at >= 0;
         at = at > 0 ? text.lastIndexOf(needle, at - 1, cs) : -1)
        if (isWhole(text, at, needle.size()))
            return at;
    return -1;
}

FindResult findInEditor(QPlainTextEdit &editor, const QString &needle, bool backward,
                        Qt::CaseSensitivity cs, bool wrap)
{
    // The plain text counts positions as the document does: one for each
    // line end.
    const QString text = editor.toPlainText();
    QTextCursor cursor = editor.textCursor();
    // Searching from the selection's far edge steps past the selection, which is usually the match
    // found last; for example, with 10..13 selected, a forward search starts at 13.
    const qsizetype from = backward ? cursor.selectionStart() : cursor.selectionEnd();
    FindResult result = FindResult::Found;
    qsizetype at = findWhole(text, needle, from, backward, cs);
    if (at < 0 && wrap) {
        // Wrapping searches the whole text from its start (forward) or its end (backward). When
        // the only hit is the one already selected, it is found again here and reported as
        // wrapped.
        at = findWhole(text, needle, backward ? text.size() : 0, backward, cs);
        result = FindResult::FoundAfterWrapping;
    }
    if (at < 0)
        return FindResult::NotFound;
    // The anchor is set at the start and then the caret is kept at the end, so the match becomes
    // the selection.
    cursor.setPosition(int(at));
    cursor.setPosition(int(at + needle.size()), QTextCursor::KeepAnchor);
    editor.setTextCursor(cursor);
    return result;
}

int replaceAllInEditor(QPlainTextEdit &editor, const QString &needle, const QString &replacement,
                       Qt::CaseSensitivity cs)
{
    // Hits are found in this unchanging snapshot, so a replacement's own text is never searched
    // again.
    const QString text = editor.toPlainText();
    QTextCursor cursor(editor.document());
    int count = 0;
    // For example, needle "ab" and replacement "xyz" with hits at 0 and 5: after the first, shift
    // is 1, so the second is edited at 6.
    qsizetype shift = 0; // how far the replacements so far moved the rest
    // The edit block makes every replacement a single undo step.
    cursor.beginEditBlock();
    for (qsizetype at = findWhole(text, needle, 0, false, cs); at >= 0;
         at = findWhole(text, needle, at + needle.size(), false, cs)) {
        cursor.setPosition(int(at + shift));
        cursor.setPosition(int(at + shift + needle.size()), QTextCursor::KeepAnchor);
        cursor.insertText(replacement);
        shift += replacement.size() - needle.size();
        ++count;
    }
    cursor.endEditBlock();
    return count;
}

FindReplaceDialog::FindReplaceDialog(QPlainTextEdit *editor, QWidget *parent)
    : QDialog(parent), m_editor(editor)
{
    setObjectName(QStringLiteral("findReplace"));
    // Non-modal, so the user can go on typing in the editor while the window is open.
    setModal(false);

    m_findText = new QLineEdit;
    m_findText->setObjectName(QStringLiteral("findText"));
    m_replaceText = new QLineEdit;
    m_replaceText->setObjectName(QStringLiteral("replaceText"));
    auto *findLabel = new QLabel(QStringLiteral("查找内容(&N)："));
    // The buddy lets the label's &N mnemonic move focus to the field.
    findLabel->setBuddy(m_findText);
    m_replaceLabel = new QLabel(QStringLiteral("替换为(&P)："));
    m_replaceLabel->setBuddy(m_replaceText);
    m_matchCase = new QCheckBox(QStringLiteral("区分大小写(&C)"));
    m_matchCase->setObjectName(QStringLiteral("matchCase"));
    m_wrapAround = new QCheckBox(QStringLiteral("循环查找(&W)"));
    m_wrapAround->setObjectName(QStringLiteral("wrapAround"));
    // Wrapping is on by default.
    m_wrapAround->setChecked(true);
    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("findStatus"));

    auto *findNext = new QPushButton(QStringLiteral("查找下一个(&F)"));
    // Enter triggers find-next.
    findNext->setDefault(true);
    auto *findPrevious = new QPushButton(QStringLiteral("查找上一个(&B)"));
    m_replace = new QPushButton(QStringLiteral("替换(&R)"));
    m_replaceAll = new QPushButton(QStringLiteral("全部替换(&A)"));
    auto *close = new QPushButton(QStringLiteral("关闭"));

    auto *fields = new QGridLayout;
    fields->addWidget(findLabel, 0, 0);
    fields->addWidget(m_findText, 0, 1);
    fields->addWidget(m_replaceLabel, 1, 0);
    fields->addWidget(m_replaceText, 1, 1);
    auto *options = new QHBoxLayout;
    options->addWidget(m_matchCase);
    options->addWidget(m_wrapAround);
    options->addStretch();
    fields->addLayout(options, 2, 0, 1, 2);
    fields->addWidget(m_status, 3, 0, 1, 2);
    // An empty stretching row keeps the fields at the top when the buttons column is taller.
    fields->setRowStretch(4, 1);

    auto *buttons = new QVBoxLayout;
    for (QPushButton *button : {findNext, findPrevious, m_replace, m_replaceAll, close})
        buttons->addWidget(button);
    buttons->addStretch();

    auto *layout = new QHBoxLayout(this);
    layout->addLayout(fields, 1);
    layout->addLayout(buttons);

    connect(findNext, &QPushButton::clicked, this, &FindReplaceDialog::findNext);
    connect(findPrevious, &QPushButton::clicked, this, &FindReplaceDialog::findPrevious);
    connect(m_replace, &QPushButton::clicked, this, &FindReplaceDialog::replace);
    connect(m_replaceAll, &QPushButton::clicked, this, &FindReplaceDialog::replaceAll);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    // textEdited fires only on the user's edits, so a stale message goes as soon as the needle
    // changes.
    connect(m_findText, &QLineEdit::textEdited, m_status, &QLabel::clear);
}

void FindReplaceDialog::showFind()
{
    present(false);
}

void FindReplaceDialog::showReplace()
{
    present(true);
}

void FindReplaceDialog::present(bool replacing)
{
    setWindowTitle(replacing ? QStringLiteral("替换") : QStringLiteral("查找"));
    // Finding hides the replace row and its two buttons.
    for (QWidget *part :
         {static_cast<QWidget *>(m_replaceLabel), static_cast<QWidget *>(m_replaceText),
          static_cast<QWidget *>(m_replace), static_cast<QWidget *>(m_replaceAll)})
        part->setVisible(replacing);
    // A selection the user made is what they mean to look for, unless it
    // runs over more than one line.
    const QString selected = m_editor->textCursor().selectedText();
    // selectedText marks line breaks with U+2029, so this test rejects a selection that spans
    // lines.
    if (!selected.isEmpty() && !selected.contains(QChar::ParagraphSeparator))
        m_findText->setText(selected);
    m_status->clear();
    // Showing or hiding the replace parts changes the size the window needs.
    adjustSize();
    // Only the first showing places the window; after that it stays wherever the user moved it.
    if (!isVisible())
        placeBesideWindow();
    show();
    raise();
    activateWindow();
    m_findText->setFocus();
    // Selecting the field's text lets the user's typing replace it.
    m_findText->selectAll();
}

QPoint besideWindow(const QRect &window, const QSize &size, const QRect &screen)
{
    constexpr int kGap = 8;
    QPoint at;
    // QRect::right() is left+width-1, hence the +1s. For example, with window right 799, width 300
    // and screen right 1919: 799+8+300 = 1107 ≤ 1920, so x = 808.
    if (window.right() + kGap + size.width() <= screen.right() + 1)
        at = QPoint(window.right() + 1 + kGap, window.top());
    else if (window.left() - kGap - size.width() >= screen.left())
        at = QPoint(window.left() - kGap - size.width(), window.top());
    else if (window.bottom() + kGap + size.height() <= screen.bottom() + 1)
        at = QPoint(window.left(), window.bottom() + 1 + kGap);
    else
        at = QPoint(window.left(), window.top() - kGap - size.height());
    // std::max keeps the upper bound at or above the lower bound even when the window is larger
    // than the screen, and std::clamp needs that.
    at.setX(std::clamp(at.x(), screen.left(),
                       std::max(screen.left(), screen.right() + 1 - size.width())));
    at.setY(std::clamp(at.y(), screen.top(),
                       std::max(screen.top(), screen.bottom() + 1 - size.height())));
    return at;
}

void FindReplaceDialog::placeBesideWindow()
{
    const QWidget *main = m_editor->window();
    const QScreen *screen = main->screen();
    // With no screen, the window keeps whatever position it had.
    if (!screen)
        return;
    const QRect outer = main->frameGeometry();
    // This window's frame will be as wide as the main window's.
    const QRect inner = main->geometry();
    // The main window's frame thickness on each side, taken as this window's own.
    const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(),
                         outer.right() - inner.right(), outer.bottom() - inner.bottom());
    // This is the outer size, frame included, so it can be compared with the frame rectangles of
    // other windows.
    const QSize size = sizeHint().expandedTo(this->size()).grownBy(frame);
    QPoint at = besideWindow(outer, size, screen->availableGeometry()); // the frame's corner
    // Nor over the program's other windows (the preview, the handbook).
    QList<QRect> others;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        // Tooltips and popups are brief and are not counted as windows to avoid.
        if (window != this && window != main && window->isVisible()
            && window->windowType() != Qt::ToolTip && window->windowType() != Qt::Popup)
            others << window->frameGeometry();
    }
    const QRect placed(at, size);
    if (std::any_of(others.begin(), others.end(),
                    [&](const QRect &other) { return other.intersects(placed); }))
        at = toolWindowPlace(outer, others, size, size, screen->availableGeometry()).topLeft();
    // move() positions the frame's corner, which is what `at` is.
    move(at);
}

Qt::CaseSensitivity FindReplaceDialog::caseSensitivity() const
{
    return m_matchCase->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive;
}

// Returns whether a match was selected; the status line tells the user whether the search wrapped
// or failed.
bool FindReplaceDialog::find(bool backward)
{
    const QString needle = m_findText->text();
    if (needle.isEmpty()) {
        m_status->clear();
        return false;
    }
    switch (
        findInEditor(*m_editor, needle, backward, caseSensitivity(), m_wrapAround->isChecked())) {
    case FindResult::Found:
        m_status->clear();
        return true;
    case FindResult::FoundAfterWrapping:
        m_status->setText(backward ? QStringLiteral("已从末尾继续查找。")
                                   : QStringLiteral("已从开头继续查找。"));
        return true;
    case FindResult::NotFound:
        m_status->setText(QStringLiteral("找不到“%1”。").arg(needle));
        return false;
    }
    return false;
}

void FindReplaceDialog::findNext()
{
    // With nothing to look for, the button opens the find window instead.
    if (m_findText->text().isEmpty())
        showFind();
    else
        find(false);
}

void FindReplaceDialog::findPrevious()
{
    if (m_findText->text().isEmpty())
        showFind();
    else
        find(true);
}

void FindReplaceDialog::replace()
{
    const QString needle = m_findText->text();
    QTextCursor cursor = m_editor->textCursor();
    // A selection that does not equal the needle, under the current case setting, is left alone;
    // the first press then only finds.
    if (!needle.isEmpty() && cursor.hasSelection()
        && QString::compare(cursor.selectedText(), needle, caseSensitivity()) == 0) {
        cursor.insertText(m_replaceText->text());
        // Setting the cursor back leaves the caret after the replacement, so the following search
        // starts there and does not match inside it.
        m_editor->setTextCursor(cursor);
    }
    find(false);
}

void FindReplaceDialog::replaceAll()
{
    const QString needle = m_findText->text();
    if (needle.isEmpty())
        return;
    const int count
        = replaceAllInEditor(*m_editor, needle, m_replaceText->text(), caseSensitivity());
    // A count of zero is reported as not found.
    m_status->setText(count ? QStringLiteral("已替换 %1 处。").arg(count)
                            : QStringLiteral("找不到“%1”。").arg(needle));
}

} // namespace tesselvo
