/*
 * Writes the document's name, save state, folder and problem count into one label, or a message
 * from showDone. That message stays until the text is next edited or showState runs. m_showingDone
 * records which of the two the label holds, so problem counts and format-only changes do not
 * overwrite a message.
 */
#include "app/stateline.h"

#include "document/sourcedocument.h"
#include "files/pathbytes.h"
#include "shell/announce.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QTextDocument>

namespace tesselvo {

StateLine::StateLine(QLabel *label, SourceDocument &document, QObject *parent)
    : QObject(parent), m_label(label), m_document(document)
{
    m_label->setAccessibleDescription(QStringLiteral("源文件的名字和是否已保存"));
    connect(&m_document, &SourceDocument::stateChanged, this, &StateLine::showState);
    // Only an edit ends what was done; the marks changing look do not.
    connect(m_document.text(), &QTextDocument::contentsChange, this,
            [this](int, int removed, int added) {
                // Format-only changes report zero characters removed and added; only real edits
                // replace a message.
                if (m_showingDone && (removed != 0 || added != 0))
                    showState();
            });
    showState();
}

// The folder gives way first when space is short.
void StateLine::showState()
{
    const QString path = readablePath(m_document.path());
    QString state = path.isEmpty() ? QStringLiteral("未命名") : QFileInfo(path).fileName();
    if (m_document.isModified())
        state += QStringLiteral("（有未保存的修改）");
    // Until saved: the file still holds them whole.
    if (!m_document.brokenLines().isEmpty())
        state += QStringLiteral("（长行已断开）");
    const QString problems
        = m_problems > 0 ? QStringLiteral("　· %1 处问题").arg(m_problems) : QString();
    if (!m_document.path().isEmpty()) {
        const QFontMetrics metrics(m_label->font());
        const QString folder = QDir::toNativeSeparators(QFileInfo(path).absolutePath());
        // The folder gets what the label's width leaves after the state, its gap and the count. It
        // is cut in the middle, so the count stays at the line's end.
        const int room = m_label->width()
            - metrics.horizontalAdvance(state + QStringLiteral("　　") + problems);
        state += QStringLiteral("　　") + metrics.elidedText(folder, Qt::ElideMiddle, room);
    }
    m_label->setText(state + problems);
    m_label->setToolTip(m_document.brokenLines().isEmpty()
                            ? QDir::toNativeSeparators(path)
                            : QDir::toNativeSeparators(path) + u'\n' + m_document.brokenLines());
    m_showingDone = false;
}

void StateLine::setProblemCount(int count)
{
    if (count == m_problems)
        return;
    m_problems = count;
    // While a message shows, the new count is only stored; it appears with the next showState.
    if (!m_showingDone)
        showState();
}

void StateLine::showDone(const QString &text, const QString &detail)
{
    // Elided in the middle to the label's current width, so the message's start and end both stay
    // visible.
    m_label->setText(
        QFontMetrics(m_label->font()).elidedText(text, Qt::ElideMiddle, m_label->width()));
    m_label->setToolTip(detail.isEmpty() ? text : detail);
    m_showingDone = true;
    announce(*m_label->window(), detail.isEmpty() ? text : detail);
}

} // namespace tesselvo
