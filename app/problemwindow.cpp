/*
 * Shows the problems from ProblemList::shown() as a tree in a tool window. Each row keeps its
 * index into shown(), so a click or Enter calls goTo with it. The list is rebuilt on showing and
 * on each changed signal while visible. Hidden, it skips changes and catches up when next shown.
 * F8 steps arrive as wentTo and move the current row. Folds, the current row and the scroll
 * position survive a rebuild, matched by each problem's full message.
 */
#include "app/problemwindow.h"

#include "editor/problemlist.h"
#include "editor/sourcehighlighter.h"
#include "shell/toolwindowplace.h"

#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace tesselvo {

namespace {

// Column indices in the tree, in header order; Place also carries each row's index into shown()
// under Qt::UserRole.
enum Column { Place, Kind, Message };

// What each kind is called in the list, and the mark whose colour it shows.
struct KindLook
{
    ProblemKind kind;
    const char16_t *name;
    SourceHighlighter::Kind mark;
};

// Every ProblemKind that reaches the list needs a row here, since lookOf dereferences what it
// finds. Unencodable borrows the suffix-mistake mark, so its swatch has the same colour as
// Mistake.
constexpr KindLook kLooks[] = {
    {ProblemKind::Mistake, u"写错", SourceHighlighter::Kind::SuffixMistake},
    {ProblemKind::KeywordInText, u"正文关键字", SourceHighlighter::Kind::KeywordInText},
    {ProblemKind::BrowserNote, u"浏览器", SourceHighlighter::Kind::BrowserNote},
    {ProblemKind::Unencodable, u"非 GBK 字符", SourceHighlighter::Kind::SuffixMistake},
    {ProblemKind::Structure, u"网页结构", SourceHighlighter::Kind::StructureMistake},
};

const KindLook &lookOf(ProblemKind kind)
{
    return *std::find_if(std::begin(kLooks), std::end(kLooks),
                         [&](const KindLook &look) { return look.kind == kind; });
}

QIcon swatch(ProblemKind kind)
{
    // A 10×10 square filled with the underline colour the highlighter gives the kind's mark, so
    // the list's icon matches the marking in the editor.
    QPixmap pixmap(10, 10);
    pixmap.fill(SourceHighlighter::format(lookOf(kind).mark).underlineColor());
    return QIcon(pixmap);
}

// A message's first line: the rest (what a suffix means) is in its tooltip.
QString firstLine(const QString &message)
{
    return message.section(QLatin1Char('\n'), 0, 0);
}

} // namespace

ProblemWindow::ProblemWindow(ProblemList &problems, QWidget *owner)
    : QWidget(owner, Qt::Tool), m_problems(problems), m_summary(new QLabel(this)),
      m_tree(new QTreeWidget(this))
{
    setWindowTitle(QStringLiteral("问题"));
    setObjectName(QStringLiteral("问题"));
    m_tree->setObjectName(QStringLiteral("问题列表"));
    m_tree->setAccessibleName(QStringLiteral("问题列表"));
    m_tree->setAccessibleDescription(
        QStringLiteral("代码里标出的每处问题；单击或按回车，光标就到那里"));
    m_tree->setHeaderLabels(
        {QStringLiteral("位置"), QStringLiteral("种类"), QStringLiteral("说明")});
    m_tree->setRootIsDecorated(true);
    m_tree->setUniformRowHeights(true);
    m_tree->setAllColumnsShowFocus(true);
    m_tree->header()->setStretchLastSection(true);
    m_tree->setColumnWidth(Place, 72);
    m_tree->setColumnWidth(Kind, 84);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(m_summary);
    layout->addWidget(m_tree);
    // The list cuts a long message at its column's edge; the chosen one is
    // read whole below it.
    m_detail = new QLabel(this);
    m_detail->setObjectName(QStringLiteral("问题说明"));
    m_detail->setWordWrap(true);
    m_detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_detail);
    // The detail label follows the current row; with no current row (after clear) it empties.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        m_detail->setText(item ? item->toolTip(Message) : QString());
    });

    connect(m_tree, &QTreeWidget::itemClicked, this, &ProblemWindow::onItemChosen);
    // Enter (and a double click); Enter on a cause goes there too, its
    // arrow keys fold and unfold it.
    connect(m_tree, &QTreeWidget::itemActivated, this, &ProblemWindow::onItemChosen);
    // Hidden, the window skips rebuilding; showEvent rebuilds it when it next appears.
    connect(&m_problems, &ProblemList::changed, this, [this] {
        if (isVisible())
            rebuild();
    });
    connect(&m_problems, &ProblemList::wentTo, this, &ProblemWindow::onWentTo);
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
            &QWidget::close);
    resize(kSize);
}

void ProblemWindow::showBeside()
{
    // Already shown: it is only brought forward, so a window the user moved stays where it is.
    if (isVisible()) {
        raise();
        activateWindow();
        return;
    }
    // Placed anew each time it is shown from hidden, starting from kSize, with kLeast the least
    // size placeToolWindow may use.
    placeToolWindow(*this, *parentWidget(), kSize, kLeast);
    show();
    raise();
    activateWindow();
    m_tree->setFocus(Qt::OtherFocusReason);
}

void ProblemWindow::showEvent(QShowEvent *event)
{
    rebuild();
    QWidget::showEvent(event);
}

// The list as gathered now, its folds, the chosen problem and where it is
// scrolled kept as far as the problems are still there.
void ProblemWindow::rebuild()
{
    // Folds and the current row are remembered by full message (kept in the tooltip), because
    // clear() deletes the rows; problems with the same message share one fold state, and the first
    // of them becomes current.
    QSet<QString> unfolded;
    for (QTreeWidgetItem *item : std::as_const(m_items)) {
        if (item->isExpanded())
            unfolded.insert(item->toolTip(Message));
    }
    const QString current = m_tree->currentItem() ? m_tree->currentItem()->toolTip(Message)
                                                  : QString();
    const int scrolled = m_tree->verticalScrollBar()->value();

    m_tree->clear();
    m_items.clear();
    const QList<ProblemList::Entry> &shown = m_problems.shown();
    QTreeWidgetItem *chosen = nullptr;
    for (int i = 0; i < shown.size(); ++i) {
        const ProblemList::Entry &e = shown[i];
        // A cause must come earlier in shown() so its item already exists; an index outside that
        // range makes the entry top-level.
        QTreeWidgetItem *parent = e.cause >= 0 && e.cause < i ? m_items[e.cause] : nullptr;
        // What a cause made is said first, where a narrow window still
        // shows it.
        QString message = firstLine(e.problem.message);
        // For example, with consequences 3 the row reads 「（引起下面 3 处）」 before the message's first
        // line.
        if (e.consequences > 0)
            message.prepend(QStringLiteral("（引起下面 %1 处）").arg(e.consequences));
        auto *item = new QTreeWidgetItem(
            {QStringLiteral("%1:%2").arg(e.line).arg(e.column),
             QString::fromUtf16(lookOf(e.problem.kind).name), message});
        // The row's index into shown(), which onItemChosen hands to goTo.
        item->setData(Place, Qt::UserRole, i);
        item->setIcon(Kind, swatch(e.problem.kind));
        item->setToolTip(Message, e.problem.message);
        item->setToolTip(Place, QStringLiteral("第 %1 行第 %2 列").arg(e.line).arg(e.column));
        if (parent)
            parent->addChild(item);
        else
            m_tree->addTopLevelItem(item);
        m_items.append(item);
        if (!chosen && !current.isEmpty() && e.problem.message == current)
            chosen = item;
    }
    // Only rows with children can be unfolded, so a remembered message whose row has lost its
    // children stays folded.
    for (QTreeWidgetItem *item : std::as_const(m_items))
        item->setExpanded(item->childCount() > 0 && unfolded.contains(item->toolTip(Message)));
    // shown() may hold fewer than count(): with 1200 problems and 1000 shown, a last row says 200
    // more, and NoItemFlags keeps onItemChosen from acting on it.
    const int more = m_problems.count() - static_cast<int>(shown.size());
    if (more > 0) {
        auto *item = new QTreeWidgetItem(
            {QString(), QString(),
             QStringLiteral("……还有 %1 处问题没有列出，按 F8 可逐个查看。").arg(more)});
        item->setFlags(Qt::NoItemFlags);
        m_tree->addTopLevelItem(item);
    }
    m_summary->setText(m_problems.count() == 0
                           ? QStringLiteral("没有发现问题。")
                           : QStringLiteral("共 %1 处问题。单击一处，光标就到那里；F8 到下一处，"
                                            "Shift+F8 到上一处。")
                                 .arg(m_problems.count()));
    if (chosen)
        m_tree->setCurrentItem(chosen);
    // This is set after setCurrentItem, so the old scroll position wins over any scrolling that
    // selecting did.
    m_tree->verticalScrollBar()->setValue(scrolled);
}

void ProblemWindow::onItemChosen(QTreeWidgetItem *item)
{
    // Disabled rows (the overflow note) carry no index and are ignored.
    if (!item || !(item->flags() & Qt::ItemIsEnabled))
        return;
    m_problems.goTo(item->data(Place, Qt::UserRole).toInt());
}

// F8 in the program: the list shows where it went.
void ProblemWindow::onWentTo(int index)
{
    // Steps while the window is hidden are ignored, and so are indexes past the rows built; the
    // next rebuild shows the list as it stands.
    if (!isVisible() || index >= m_items.size())
        return;
    QTreeWidgetItem *item = m_items[index];
    if (item->parent())
        item->parent()->setExpanded(true);
    const QSignalBlocker quiet(m_tree);
    m_tree->setCurrentItem(item);
    m_tree->scrollToItem(item);
}

} // namespace tesselvo
