#include "document/recoverywriter.h"

#include "files/recoveryfile.h"

#include <QElapsedTimer>
#include <QTextDocument>
#include <QTimer>

namespace tesselvo {

namespace {

// A line as the editor's whole text gives it to a save: line separators
// become line breaks and no-break spaces plain spaces.
QString plainTextOf(const QTextBlock &block)
{
    QString text = block.text();
    for (QChar &c : text) {
        switch (c.unicode()) {
        case QChar::LineSeparator:
        case 0xFDD0: // frame marks, which a plain text never holds
        case 0xFDD1:
            c = u'\n';
            break;
        case QChar::Nbsp:
            c = u' ';
            break;
        default:
            break;
        }
    }
    return text;
}

} // namespace

RecoveryWriter::RecoveryWriter(QTextDocument *document, RecoveryFile &file, QObject *parent)
    : QObject(parent), m_document(document), m_file(file), m_stepTimer(new QTimer(this))
{
    m_stepTimer->setSingleShot(true);
    m_stepTimer->setInterval(0);
    connect(m_stepTimer, &QTimer::timeout, this, &RecoveryWriter::step);
}

std::optional<QString> RecoveryWriter::begin(const QString &sourcePath, LineEnd lineEnd)
{
    cancel();
    if (std::optional<QString> reason = m_file.begin(sourcePath, lineEnd))
        return reason;
    m_block = m_document->firstBlock();
    m_revision = m_document->revision();
    m_lineEnd = lineEnd == LineEnd::CrLf ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
    return std::nullopt;
}

void RecoveryWriter::start(const QString &sourcePath, LineEnd lineEnd)
{
    if (std::optional<QString> reason = begin(sourcePath, lineEnd)) {
        emit finished(false, *reason);
        return;
    }
    step();
}

std::optional<QString> RecoveryWriter::writeNow(const QString &sourcePath, LineEnd lineEnd)
{
    if (std::optional<QString> reason = begin(sourcePath, lineEnd))
        return reason;
    return writeSome(-1).failure;
}

void RecoveryWriter::cancel()
{
    m_stepTimer->stop();
    if (m_block.isValid())
        m_file.cancel();
    m_block = QTextBlock();
}

RecoveryWriter::Progress RecoveryWriter::writeSome(int budgetMs)
{
    QElapsedTimer clock;
    clock.start();
    QByteArray bytes;
    while (m_block.isValid()) {
        QByteArray line = encodeGbkEscaped(plainTextOf(m_block), LineEnd::Lf);
        // A line separator inside the line ends a line of the saved text
        // too; 0x0A is never part of a two-byte character.
        if (m_lineEnd.size() == 2 && line.contains('\n'))
            line.replace("\n", m_lineEnd);
        bytes += line;
        m_block = m_block.next();
        if (m_block.isValid())
            bytes += m_lineEnd;
        if (budgetMs >= 0 && (bytes.size() > (1 << 20) || clock.elapsed() >= budgetMs))
            break;
    }
    if (std::optional<QString> reason = m_file.append(bytes)) {
        m_block = QTextBlock();
        return {true, reason};
    }
    if (m_block.isValid())
        return {};
    return {true, m_file.commit()};
}

void RecoveryWriter::step()
{
    if (!m_block.isValid())
        return;
    // The text changed under the half-written copy: drop it.
    if (m_document->revision() != m_revision) {
        cancel();
        return;
    }
    const Progress progress = writeSome(kStepMs);
    if (!progress.done) {
        m_stepTimer->start();
        return;
    }
    emit finished(!progress.failure, progress.failure.value_or(QString()));
}

} // namespace tesselvo
