/*
 * Puts the handbook and example items into the help menu. F1 reads the caret's line and column,
 * asks handbookIndexAt for the entry there and opens the handbook window. That window is built
 * once with the example-view maker and then kept, so a maker set after the first opening is not
 * used. Each example item reads its resource, decodes it from GBK and gives SourceDocument the
 * text as a new text.
 */
#include "app/handbookopener.h"

#include "app/handbookwindow.h"
#include "document/sourcedocument.h"
#include "editor/handbookplace.h"
#include "files/gbktext.h"
#include "shell/toolwindowplace.h"

#include <QFile>
#include <QKeySequence>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>

namespace tesselvo {

// Together they use every command of the tree.
const std::array<std::pair<const char16_t *, const char16_t *>, 3> HandbookOpener::kExamples {{
    {u":/examples/personal.rrr", u"个人主页"},
    {u":/examples/tables.rrr", u"表格和图片"},
    {u":/examples/colours.rrr", u"颜色和移动的文字"},
}};

HandbookOpener::HandbookOpener(QWidget *owner, QPlainTextEdit *editor, SourceDocument &document)
    : QObject(owner), m_owner(owner), m_editor(editor), m_document(document)
{}

void HandbookOpener::addTo(QMenu *help)
{
    help->addAction(QStringLiteral("命令手册"), QKeySequence(Qt::Key_F1), this,
                    &HandbookOpener::showAtCaret);
    QMenu *examples = help->addMenu(QStringLiteral("示例网页"));
    for (const auto &[resource, name] : kExamples)
        examples->addAction(QString::fromUtf16(name), this,
                            [this, resource = QString::fromUtf16(resource)] {
                                openExample(resource);
                            });
}

void HandbookOpener::setExampleViewMaker(ExampleViewMaker maker)
{
    m_exampleViewMaker = std::move(maker);
}

void HandbookOpener::show(const QString &word)
{
    // When handbookIndexOf finds no entry, showAt leaves the window at the entry it was showing.
    showAt(handbookIndexOf(word));
}

void HandbookOpener::showAtCaret()
{
    const QTextCursor caret = m_editor->textCursor();
    const std::optional<std::size_t> index
        = handbookIndexAt(caret.block().text(), caret.positionInBlock());
    // No word at the caret falls back to entry 0, the top of the tree.
    showAt(index ? index : std::optional<std::size_t>(0));
}

void HandbookOpener::showAt(std::optional<std::size_t> index)
{
    if (!m_window) {
        m_window = new HandbookWindow(m_exampleViewMaker, m_owner);
        m_window->setObjectName(QStringLiteral("命令手册"));
        // Placed only when made; later showings keep wherever the person moved it.
        placeToolWindow(*m_window, *m_owner, m_window->size());
    }
    if (index)
        m_window->showEntry(*index);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void HandbookOpener::openExample(const QString &resource)
{
    QFile file(resource);
    // A resource that cannot be opened is skipped, leaving the current text as it is.
    if (!file.open(QIODevice::ReadOnly))
        return;
    m_document.newTextFrom(decodeGbk(file.readAll()).text);
}

} // namespace tesselvo
