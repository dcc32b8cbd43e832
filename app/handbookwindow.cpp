/*
 * Fills the handbook window from commandWords() and handbookEntry(), whose indexes agree: the tree
 * gets one item per word, nested by the word's level, and each item carries its index. Choosing an
 * item fills the word, meaning and example fields. When a view maker was given, the example is
 * also translated into a page and drawn. The filter box hides items that do not match while
 * keeping the words above a match visible. showEntry clears the filter when needed, so the chosen
 * item can always be shown.
 */
#include "app/handbookwindow.h"

#include "compiler/translate.h"
#include "editor/commandwords.h"
#include "editor/handbook.h"
#include "files/gbktext.h"

#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tesselvo {

namespace {

// The entry's index, kept in column 0 so that an item leads back to both tables.
constexpr int kEntryRole = Qt::UserRole;

// The example's page as 编译成网页 makes it, in GBK as the source is.
QByteArray examplePage(QStringView example)
{
    // translateSource works on GBK source bytes, so the example is encoded with LF ends, and the
    // page it returns is shown as GBK in onCurrentChanged.
    const QByteArray source = encodeGbk(example, LineEnd::Lf).bytes;
    const std::string page
        = translateSource(std::string_view(source.constData(), static_cast<std::size_t>(source.size())));
    return QByteArray(page.data(), static_cast<qsizetype>(page.size()));
}

} // namespace

HandbookWindow::HandbookWindow(const ExampleViewMaker &makeView, QWidget *parent)
    : QWidget(parent, Qt::Tool)
{
    setWindowTitle(QStringLiteral("命令手册"));
    resize(720, 520);

    m_filter = new QLineEdit(this);
    m_filter->setObjectName(QStringLiteral("查找"));
    m_filter->setPlaceholderText(QStringLiteral("查找命令或说明"));
    m_filter->setClearButtonEnabled(true);
    m_filter->setAccessibleName(QStringLiteral("查找命令或说明"));
    connect(m_filter, &QLineEdit::textChanged, this, &HandbookWindow::setFilter);

    m_words = new QTreeWidget(this);
    m_words->setObjectName(QStringLiteral("命令"));
    m_words->setAccessibleName(QStringLiteral("命令"));
    m_words->setColumnCount(2);
    m_words->setHeaderLabels({QStringLiteral("命令"), QStringLiteral("作用")});
    m_words->setIndentation(12);
    m_words->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_words->setUniformRowHeights(true);
    std::vector<QTreeWidgetItem *> parents;
    for (std::size_t i = 0; i < commandWords().size(); ++i) {
        const CommandWord &word = commandWords()[i];
        // parents holds the latest item at each level above this word; cutting it to level minus 1
        // makes the back the parent. For levels 1, 2, 2, 1: A goes to the top, B and C both go
        // under A, and the last word goes to the top again. Levels start at 1 and rise by at most
        // one per word.
        parents.resize(static_cast<std::size_t>(word.level - 1));
        const QStringList texts {word.text.toString(), handbookEntry(i).meaning.toString()};
        auto *item = parents.empty() ? new QTreeWidgetItem(m_words, texts)
                                     : new QTreeWidgetItem(parents.back(), texts);
        item->setData(0, kEntryRole, static_cast<qulonglong>(i));
        // The tooltip shows the whole meaning where the column cuts it short.
        item->setToolTip(1, texts[1]);
        parents.push_back(item);
        m_items.push_back(item);
    }
    m_words->expandAll();
    connect(m_words, &QTreeWidget::currentItemChanged, this, &HandbookWindow::onCurrentChanged);

    auto *details = new QWidget(this);
    m_word = new QLabel(details);
    m_word->setObjectName(QStringLiteral("词"));
    QFont bold = m_word->font();
    bold.setBold(true);
    m_word->setFont(bold);
    m_meaning = new QLabel(details);
    m_meaning->setObjectName(QStringLiteral("作用"));
    m_meaning->setWordWrap(true);
    m_meaning->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Read-only but selectable: the person copies the example into the
    // editor as it stands.
    m_example = new QLineEdit(details);
    m_example->setObjectName(QStringLiteral("例子"));
    m_example->setReadOnly(true);
    m_example->setAccessibleName(QStringLiteral("例子"));
    auto *form = new QFormLayout;
    form->addRow(m_word);
    form->addRow(QStringLiteral("作用："), m_meaning);
    form->addRow(QStringLiteral("例子："), m_example);
    auto *detailsLayout = new QVBoxLayout(details);
    detailsLayout->setContentsMargins(0, 0, 0, 0);
    detailsLayout->addLayout(form);
    // Without a maker, a stretch keeps the form at the top instead of the view.
    if (makeView) {
        m_view = makeView(details);
        m_view->setAccessibleName(QStringLiteral("例子在网页上的样子"));
        detailsLayout->addWidget(new QLabel(QStringLiteral("网页上的样子："), details));
        detailsLayout->addWidget(m_view, 1);
    } else {
        detailsLayout->addStretch(1);
    }

    auto *splitter = new QSplitter(Qt::Vertical, this);
    splitter->addWidget(m_words);
    splitter->addWidget(details);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_filter);
    layout->addWidget(splitter, 1);

    // Fills the details for the first word, so the window never opens blank.
    showEntry(0);
}

void HandbookWindow::showEntry(std::size_t index)
{
    // An index past the tree is ignored.
    if (index >= m_items.size())
        return;
    QTreeWidgetItem *item = m_items[index];
    // Clearing the box calls setFilter with empty text, which shows every item again, so the
    // hidden item can become current.
    if (item->isHidden())
        m_filter->clear();
    m_words->setCurrentItem(item);
    m_words->scrollToItem(item, QAbstractItemView::PositionAtCenter);
}

std::optional<std::size_t> HandbookWindow::currentEntry() const
{
    const QTreeWidgetItem *item = m_words->currentItem();
    if (!item)
        return std::nullopt;
    // Stored as qulonglong in the constructor and read back the same way.
    return static_cast<std::size_t>(item->data(0, kEntryRole).toULongLong());
}

void HandbookWindow::setFilter(const QString &text)
{
    if (m_filter->text() != text)
        m_filter->setText(text); // comes back here
    const QString wanted = text.trimmed();
    for (QTreeWidgetItem *item : m_items)
        item->setHidden(!wanted.isEmpty());
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        const HandbookEntry &entry = handbookEntry(i);
        // A plain substring test on the trimmed text, against the word, its meaning and its
        // example.
        const bool found = wanted.isEmpty() || commandWords()[i].text.contains(wanted)
            || entry.meaning.contains(wanted) || entry.example.contains(wanted);
        if (!found)
            continue;
        // The climb stops at the first visible item, whose parents an earlier match already
        // showed: after a match under A shows A, the next match under A stops at A.
        for (QTreeWidgetItem *item = m_items[i]; item && item->isHidden(); item = item->parent())
            item->setHidden(false);
    }
}

void HandbookWindow::onCurrentChanged()
{
    const std::optional<std::size_t> index = currentEntry();
    // With no current item, every field and the view are emptied.
    const HandbookEntry *entry = index ? &handbookEntry(*index) : nullptr;
    m_word->setText(index ? commandWords()[*index].text.toString() : QString());
    m_meaning->setText(entry ? entry->meaning.toString() : QString());
    m_example->setText(entry ? entry->example.toString() : QString());
    // Starts the field at its first character, so a long example shows its beginning.
    m_example->setCursorPosition(0);
    if (m_view)
        m_view->showExample(entry ? examplePage(entry->example) : QByteArray(), "GBK");
}

} // namespace tesselvo
