#include "document/sourcedocument.h"

#include "document/recoverywriter.h"
#include "files/decodingreader.h"
#include "files/pathbytes.h"
#include "files/recoveryfile.h"
#include "files/wholefile.h"
#include "shell/appsettings.h"
#include "shell/filedialog.h"
#include "shell/platform.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

namespace tesselvo {

namespace {

// Files are read and decoded this much at a time: the pieces decoded ahead
// of the editor, each held as up to twice as many UTF-16 units, add to the
// peak of an open.
constexpr qsizetype kSourcePiece = 64 << 10;

// A recent file's path as the settings keep it: as it stands when Qt reads
// its bytes back unchanged, else as a file address of its bytes (the
// settings file is UTF-8 text, which cannot hold bytes that are not).
QString recentEntry(const QString &path)
{
    if (qtNamesPath(path))
        return path;
    return QStringLiteral("file://") + QString::fromLatin1(pathBytes(path).toPercentEncoding("/"));
}

QString recentPath(const QString &entry)
{
    if (!entry.startsWith(u"file://"))
        return entry;
    return pathFromBytes(QByteArray::fromPercentEncoding(entry.mid(7).toLatin1()));
}

QString recoveryFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

} // namespace

SourceDocument::SourceDocument(QTextDocument *text, Platform &platform, QWidget *owner)
    : QObject(owner), m_text(text), m_platform(platform), m_owner(owner),
      m_pageSettings(new PageSettings(PageSettings::Kept::BetweenRuns, this))
{
    const QStringList sourceFilters
        = {QStringLiteral("源文件 (*.rrr)"), QStringLiteral("所有文件 (*)")};
    通用对话框1 = fileDialog(owner, "通用对话框1", QStringLiteral("保存源文件"),
                             QFileDialog::AcceptSave, sourceFilters);
    通用对话框2 = fileDialog(owner, "通用对话框2", QStringLiteral("打开源文件"),
                             QFileDialog::AcceptOpen, sourceFilters);

    m_recovery = std::make_unique<RecoveryFile>(recoveryFolder());
    m_recoveryWriter = new RecoveryWriter(m_text, *m_recovery, this);
    connect(m_recoveryWriter, &RecoveryWriter::finished, this, &SourceDocument::onRecoveryWritten);
    m_recoveryTimer = new QTimer(this);
    m_recoveryTimer->setSingleShot(true);
    m_recoveryTimer->setInterval(kRecoveryDelayMs);
    connect(m_recoveryTimer, &QTimer::timeout, this, &SourceDocument::writeRecovery);
    connect(m_text, &QTextDocument::contentsChanged, this, &SourceDocument::onEdited);
    connect(m_text, &QTextDocument::modificationChanged, this, &SourceDocument::stateChanged);
}

SourceDocument::~SourceDocument() = default;

bool SourceDocument::isModified() const
{
    return m_text->isModified();
}

void SourceDocument::openThroughDialog()
{
    proposeFolder(*通用对话框2, Folder::Source);
    if (const std::optional<QString> chosen = m_platform.runFileDialog(*通用对话框2)) {
        rememberFolder(Folder::Source, *chosen);
        open(*chosen);
    }
}

// A file that cannot be read costs no question about the text in the editor.
void SourceDocument::open(const QString &path)
{
    std::optional<QString> error = checkReadable(path);
    if (!error && isModified() && !settleUnsavedChanges())
        return;
    std::optional<qsizetype> cutAt;
    if (!error)
        error = load(path, cutAt);
    if (error) {
        m_platform.showWarning(
            m_owner, QStringLiteral("无法打开源文件“%1”：%2").arg(readablePath(path), *error));
        return;
    }
    setPath(path);
    // Saving now would silently drop everything from the zero byte on.
    if (cutAt)
        m_platform.showWarning(
            m_owner,
            QStringLiteral("源文件“%1”的第 %2 个字节是零字节，只载入了它前面的 %3 "
                           "个字节。保存时，零字节及其后的内容不会写回文件。")
                .arg(readablePath(path))
                .arg(*cutAt + 1)
                .arg(*cutAt));
}

// Makes the file's text the document's, a piece at a time straight into it,
// so that a long file is never held whole, raw and decoded, beside the
// editor's own copy. The file is read once, on a thread of its own that
// decodes ahead while the editor takes in the pieces before. The text so
// far cannot be undone; it goes whole, as taking it out line by line would
// cost a long text a good part of a second, and would keep it in the
// document's store until the new text is in, then copy that store once
// more to drop it. `cutAt` tells where a zero byte ended the text.
std::optional<QString> SourceDocument::load(const QString &path, std::optional<qsizetype> &cutAt)
{
    DecodingReader reader(path, kSourcePiece);
    replaceText(reader);
    cutAt = reader.cutAt();
    return reader.error();
}

// The reader's text in place of the document's, as load() puts it in.
void SourceDocument::replaceText(DecodingReader &reader)
{
    m_text->setUndoRedoEnabled(false);
    m_text->clear();
    // Told once the old text is gone and before the new one comes in: other
    // line ends start the text's check afresh, which goes through every
    // line there is.
    setLineEnd(reader.lineEnd());
    QTextCursor cursor(m_text);
    cursor.beginEditBlock();
    while (const std::optional<QString> piece = reader.next())
        cursor.insertText(*piece);
    cursor.endEditBlock();
    m_text->setUndoRedoEnabled(true);
    emit textReplaced();
}

void SourceDocument::openRecent(const QString &path)
{
    if (pathKind(path) != PathKind::Missing) {
        open(path);
        return;
    }
    {
        AppSettings settings;
        QStringList recent = settings.recentFiles();
        recent.removeAll(recentEntry(path));
        settings.setRecentFiles(recent);
    }
    emit recentFilesChanged();
    m_platform.showWarning(m_owner,
                           QStringLiteral("源文件“%1”已不存在，已从最近打开的列表中去掉。")
                               .arg(QDir::toNativeSeparators(readablePath(path))));
}

bool SourceDocument::newText()
{
    if (!settleUnsavedChanges())
        return false;
    m_text->setUndoRedoEnabled(false);
    m_text->clear();
    m_text->setUndoRedoEnabled(true);
    setLineEnd(LineEnd::Lf);
    emit textReplaced();
    m_path.clear();
    m_text->setModified(false);
    m_recoveryTimer->stop();
    dropRecovery();
    letRestoredGo();
    emit stateChanged();
    return true;
}

bool SourceDocument::newTextFrom(const QString &text)
{
    if (!newText())
        return false;
    // Not a step the person can undo: the example is where the text starts.
    m_text->setUndoRedoEnabled(false);
    QTextCursor(m_text).insertText(text);
    m_text->setUndoRedoEnabled(true);
    m_text->setModified(true);
    emit textReplaced();
    return true;
}

// After a save the text counts as unchanged and has no more need of its
// recovery file.
bool SourceDocument::save()
{
    if (m_path.isEmpty())
        return saveAs();
    const std::optional<QByteArray> source = encoded(QStringLiteral("无法保存源文件：%1"));
    if (!source)
        return false;
    if (!writeSource(m_path, *source))
        return false;
    setPath(m_path);
    return true;
}

bool SourceDocument::writeSource(const QString &path, const QByteArray &bytes)
{
    if (const std::optional<QString> reason = writeWholeFile(path, bytes)) {
        m_platform.showWarning(
            m_owner, QStringLiteral("无法写入源文件“%1”：%2").arg(readablePath(path), *reason));
        return false;
    }
    return true;
}

bool SourceDocument::saveAs()
{
    const std::optional<QByteArray> source = encoded(QStringLiteral("无法保存源文件：%1"));
    if (!source)
        return false;
    const std::optional<QString> written
        = writeThroughDialog(*通用对话框1, Folder::Source, QStringLiteral(".rrr"), *source,
                             QStringLiteral("无法写入源文件“%1”：%2"));
    if (!written)
        return false;
    setPath(*written);
    return true;
}

bool SourceDocument::settleUnsavedChanges()
{
    if (!isModified())
        return true;
    switch (m_platform.askSaveChanges(m_owner, QStringLiteral("是否保存对源文件的修改？"))) {
    case Platform::SaveAnswer::Save:
        return save();
    case Platform::SaveAnswer::Discard:
        return true;
    case Platform::SaveAnswer::Cancel:
        break;
    }
    return false;
}

// The user has settled the unsaved changes first: saved them or let them go.
void SourceDocument::close()
{
    m_recoveryTimer->stop();
    dropRecovery();
    letRestoredGo();
}

// The text in the document is now that of the file at `path`.
void SourceDocument::setPath(const QString &path)
{
    m_path = qtNamesPath(path) && QFileInfo(path).isAbsolute() ? QFileInfo(path).absoluteFilePath()
                                                               : absolutePath(path);
    m_text->setModified(false);
    m_recoveryTimer->stop();
    dropRecovery();
    letRestoredGo();
    rememberRecent(m_path);
    emit stateChanged();
}

void SourceDocument::setLineEnd(LineEnd lineEnd)
{
    m_pageSettings->setLineEnd(lineEnd);
}

std::optional<QByteArray> SourceDocument::encoded(const QString &refusal)
{
    EncodedText source = encodeGbk(m_text->toPlainText(), lineEnd());
    if (source.error) {
        m_platform.showWarning(m_owner, refusal.arg(source.error->message()));
        return std::nullopt;
    }
    return std::move(source.bytes);
}

QString SourceDocument::withExtension(const QString &chosen, const QString &extension)
{
    if (chosen.endsWith(extension, Qt::CaseInsensitive))
        return chosen;
    if (extension.compare(u".htm", Qt::CaseInsensitive) == 0
        && chosen.endsWith(u".html", Qt::CaseInsensitive))
        return chosen;
    return chosen + extension;
}

// Proposing the source file's name without its extension makes taking the
// proposal write the source file (or its page) again. The dialog itself
// asks nothing about replacing: it sees the name before the extension is
// added, so the question is asked here, of the file that would be written.
std::optional<QString> SourceDocument::writeThroughDialog(QFileDialog &dialog, Folder folder,
                                                          const QString &extension,
                                                          const QByteArray &bytes,
                                                          const QString &failure)
{
    proposeFolder(dialog, folder);
    if (!m_path.isEmpty()) {
        QString name = QFileInfo(m_path).fileName();
        if (name.endsWith(QStringLiteral(".rrr")))
            name.chop(4);
        dialog.selectFile(name);
    }
    const std::optional<QString> chosen = m_platform.runFileDialog(dialog);
    if (!chosen)
        return std::nullopt;
    const QString path = withExtension(*chosen, extension);
    // A folder of that name is no file to replace: the write fails and says so.
    if (const QFileInfo there(path); there.exists() && !there.isDir()
        && !m_platform.askReplace(
            m_owner, QStringLiteral("%1 已存在。要替换它吗？").arg(QFileInfo(path).fileName())))
        return std::nullopt;
    rememberFolder(folder, *chosen);
    if (const std::optional<QString> reason = writeWholeFile(path, bytes)) {
        m_platform.showWarning(m_owner, failure.arg(path, *reason));
        return std::nullopt;
    }
    return path;
}

QString SourceDocument::rememberedFolder(Folder folder) const
{
    return AppSettings().lastFolder(folder);
}

// Source files are looked for and saved beside the source file in the
// editor, pages where the last page went; else where the dialog's kind of
// file was last chosen.
void SourceDocument::proposeFolder(QFileDialog &dialog, Folder folder) const
{
    const QString remembered = rememberedFolder(folder);
    const QString sourceFolder = m_path.isEmpty() ? QString() : QFileInfo(m_path).absolutePath();
    const bool page = folder == Folder::Page;
    const QString &first = page ? remembered : sourceFolder;
    const QString &second = page ? sourceFolder : remembered;
    for (const QString &candidate : {first, second}) {
        if (!candidate.isEmpty() && QFileInfo(candidate).isDir()) {
            dialog.setDirectory(candidate);
            return;
        }
    }
}

void SourceDocument::rememberFolder(Folder folder, const QString &chosen) const
{
    AppSettings().setLastFolder(folder, QFileInfo(chosen).absolutePath());
}

QStringList SourceDocument::recentFiles() const
{
    QStringList recent = AppSettings().recentFiles();
    for (QString &entry : recent)
        entry = recentPath(entry);
    return recent;
}

void SourceDocument::rememberRecent(const QString &path)
{
    {
        AppSettings settings;
        QStringList recent = settings.recentFiles();
        recent.removeAll(recentEntry(path));
        recent.prepend(recentEntry(path));
        while (recent.size() > kRecentCount)
            recent.removeLast();
        settings.setRecentFiles(recent);
    }
    emit recentFilesChanged();
}

// Unsaved text reaches the recovery file at most a little after the first
// change, and again as often while typing goes on.
void SourceDocument::onEdited()
{
    if (!m_recoveryTimer->isActive())
        m_recoveryTimer->start();
}

// Writes the text to this editor's recovery file, or removes the file when
// the text is back to what was saved.
void SourceDocument::writeRecovery()
{
    if (!isModified()) {
        dropRecovery();
        return;
    }
    m_recoveryWriter->start(m_path, lineEnd());
}

// A failure is shown once, until a write succeeds again.
void SourceDocument::onRecoveryWritten(bool ok, const QString &reason)
{
    if (ok) {
        m_recoveryFailureShown = false;
        return;
    }
    if (m_recoveryFailureShown)
        return;
    m_recoveryFailureShown = true;
    m_platform.showWarning(m_owner,
                           QStringLiteral("无法写入恢复文件“%1”：%2。程序意外结束时，"
                                          "未保存的修改会丢失。")
                               .arg(QDir::toNativeSeparators(m_recovery->path()), reason));
}

void SourceDocument::dropRecovery()
{
    m_recoveryWriter->cancel();
    m_recovery->remove();
}

// Called once the restored text is saved, or the user let it go (丢弃 in
// the question before a new text, an open or the end): nothing is lost by
// removing the file it came from then.
void SourceDocument::letRestoredGo()
{
    if (!m_restoredFrom)
        return;
    m_restoredFrom->discard();
    m_restoredFrom.reset();
}

namespace {

QString sizeText(qint64 bytes)
{
    if (bytes < 1024)
        return QStringLiteral("%1 字节").arg(bytes);
    if (bytes < (1 << 20))
        return QStringLiteral("%1 KB").arg(QString::number(bytes / 1024.0, 'f', 1));
    return QStringLiteral("%1 MB").arg(QString::number(bytes / double(1 << 20), 'f', 1));
}

} // namespace

// The question comes before the text is read: what it needs (the source
// file's name, the size and time of the copy) is known without it.
void SourceDocument::offerRecovery()
{
    for (auto &left : LeftRecovery::find(recoveryFolder())) {
        const RecoveredSource &source = left->source();
        const QString file = source.sourcePath.isEmpty()
            ? QStringLiteral("一个未保存过的新源文件")
            : QStringLiteral("源文件“%1”")
                  .arg(QDir::toNativeSeparators(readablePath(source.sourcePath)));
        const QString question
            = QStringLiteral(
                  "上次编辑%1时，程序没有正常结束。它在 %2 留下了未保存的修改（%3）。\n"
                  "要恢复这些修改吗？")
                  .arg(file, source.written.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                       sizeText(source.size));
        if (m_platform.askRestore(m_owner, question) == Platform::RestoreAnswer::Discard) {
            left->discard();
            continue;
        }
        restore(std::move(left));
        return;
    }
}

// Reads and decodes the copy on a thread of its own, as load() reads a
// file, and writes it to this editor's own recovery file between events.
// The copy it came from stays until the text is saved or let go, so a
// second crash meanwhile, or a failed write, loses neither; others wait
// for a later start.
void SourceDocument::restore(std::unique_ptr<LeftRecovery> left)
{
    const RecoveredSource source = left->source();
    const std::unique_ptr<DecodingReader> reader = left->read(kSourcePiece);
    if (!reader)
        return;
    replaceText(*reader);
    m_path = source.sourcePath;
    m_text->setModified(true);
    emit stateChanged();
    m_restoredFrom = std::move(left);
    m_recoveryTimer->stop();
    m_recoveryWriter->start(m_path, lineEnd());

    QStringList unread;
    if (const std::optional<QString> error = reader->error())
        unread << QStringLiteral("恢复文件没能读完：%1。恢复的只是读出的部分。").arg(*error);
    if (const UnreadableEscapes escapes = reader->unreadable(); escapes.count > 0) {
        QStringList places;
        for (const TextPlace &place : escapes.first)
            places << QStringLiteral("第 %1 行第 %2 列").arg(place.line).arg(place.column);
        if (escapes.count > qsizetype(escapes.first.size()))
            places << QStringLiteral("……");
        unread << QStringLiteral("恢复文件有 %1 处已损坏，无法读出，已在文本中标为“\uFFFD”：%2。")
                      .arg(escapes.count)
                      .arg(places.join(QStringLiteral("、")));
    }
    if (!unread.isEmpty())
        m_platform.showWarning(
            m_owner,
            unread.join(u'\n')
                + QStringLiteral("\n原来的恢复文件“%1”会保留，直到文本保存或被放弃。")
                      .arg(QDir::toNativeSeparators(m_restoredFrom->path())));
}

} // namespace tesselvo
