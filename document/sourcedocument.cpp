#include "document/sourcedocument.h"

#include "document/recoverywriter.h"
#include "files/decodingreader.h"
#include "files/pathbytes.h"
#include "files/recoveryfile.h"
#include "files/textencoding.h"
#include "files/wholefile.h"
#include "shell/appsettings.h"
#include "shell/filedialog.h"
#include "shell/platform.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace tesselvo {

namespace {

// Files are read and decoded this much at a time: the pieces decoded ahead
// of the editor, each held as up to twice as many UTF-16 units, add to the
// peak of an open.
constexpr qsizetype kSourcePiece = 64 << 10;

// Up to this many characters become references each in its place, a few
// hundredths of a second; more, the whole text at once.
constexpr qsizetype kReferencesInPlace = 5000;

QString recoveryFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

// The first bytes of the file at `path`, as many as its encoding is judged
// by.
std::optional<QString> readHead(const QString &path, QByteArray &head)
{
    head.clear();
    return readFileInPieces(path, kJudgedBytes, [&head](QByteArrayView piece) {
        head.append(piece.first(std::min(piece.size(), kJudgedBytes - head.size())));
        return head.size() < kJudgedBytes;
    });
}

QString encodingName(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8:
        return QStringLiteral("UTF-8");
    case TextEncoding::Utf16Le:
    case TextEncoding::Utf16Be:
        return QStringLiteral("UTF-16");
    case TextEncoding::Gbk:
        break;
    }
    return QStringLiteral("GBK");
}

// Saved as the line ends and the space toPlainText() makes of them, never
// as references.
bool savedAsAscii(QChar c)
{
    return c.unicode() < 0x80 || c == QChar::Nbsp || c == QChar::LineSeparator
        || c == QChar::ParagraphSeparator;
}

// Hands each character of `line` that a save writes as a character
// reference to `take`, with its place, its length in units and the
// reference, from the line's end to its start. The line is written with
// references once, and read beside it from the end: a character that
// becomes a reference is no ASCII, and a reference ends in ";", so a
// character that is the same on both sides is one that stays.
void forEachReference(QStringView line,
                      const std::function<void(qsizetype, qsizetype, QStringView)> &take)
{
    const QString written = withCharacterReferences(line);
    if (written == line)
        return;
    qsizetype j = written.size();
    for (qsizetype i = line.size(); i > 0;) {
        if (line[i - 1] == written[j - 1]) {
            --i;
            --j;
            continue;
        }
        const qsizetype units
            = i >= 2 && line[i - 1].isLowSurrogate() && line[i - 2].isHighSurrogate() ? 2 : 1;
        const qsizetype start = written.lastIndexOf(u'&', j - 1);
        i -= units;
        if (!savedAsAscii(line[i]))
            take(i, units, QStringView(written).sliced(start, j - start));
        j = start;
    }
}

// `text` with each character that a reference stands for as "?": what is
// left to refuse keeps its line and column.
QString withoutReferenced(const QString &text)
{
    QString out;
    out.reserve(text.size());
    bool first = true;
    for (const QStringView line : QStringView(text).split(u'\n')) {
        if (!std::exchange(first, false))
            out.append(u'\n');
        QString kept = line.toString();
        forEachReference(line, [&kept](qsizetype i, qsizetype units, QStringView) {
            kept.replace(i, units, QStringLiteral("?"));
        });
        out.append(kept);
    }
    return out;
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

// A file that cannot be read, or that the user decides not to read after
// all, costs no question about the text in the editor. The first bytes
// tell whether there is anything to ask about the file.
void SourceDocument::open(const QString &path)
{
    QByteArray head;
    std::optional<QString> error = checkReadable(path);
    if (!error)
        error = readHead(path, head);
    if (error) {
        m_platform.showWarning(
            m_owner, QStringLiteral("无法打开源文件“%1”：%2").arg(readablePath(path), *error));
        return;
    }
    TextEncoding encoding = encodingOf(head);
    const bool utf16 = encoding == TextEncoding::Utf16Le || encoding == TextEncoding::Utf16Be;
    // Such a file has no encoding to ask about: GBK reads its bytes back
    // unchanged, up to the first zero byte.
    if (!utf16 && looksBinary(head)) {
        if (!m_platform.askOpenAnyway(
                m_owner, QStringLiteral("文件“%1”看起来不是源文件（可能是图片或程序）。仍要打开吗？")
                             .arg(readablePath(path))))
            return;
        encoding = TextEncoding::Gbk;
    } else if (encoding != TextEncoding::Gbk) {
        const QString name = encodingName(encoding);
        switch (m_platform.askEncoding(
            m_owner,
            QStringLiteral("这个文件是 %1 编码的。按 %1 读入（保存时存成 GBK）？").arg(name), name)) {
        case Platform::EncodingAnswer::AsWritten:
            break;
        case Platform::EncodingAnswer::AsGbk:
            encoding = TextEncoding::Gbk;
            break;
        case Platform::EncodingAnswer::Cancel:
            return;
        }
    }
    if (isModified() && !settleUnsavedChanges())
        return;
    std::optional<qsizetype> cutAt;
    error = encoding == TextEncoding::Gbk ? load(path, cutAt) : loadWhole(path, encoding, cutAt);
    if (error) {
        m_platform.showWarning(
            m_owner, QStringLiteral("无法打开源文件“%1”：%2").arg(readablePath(path), *error));
        return;
    }
    setPath(path);
    // A cut text is not the file: opening it again from the list would cut
    // it again.
    if (!cutAt)
        rememberRecent(m_path);
    // The file holds the text in another encoding than a save writes.
    if (encoding != TextEncoding::Gbk) {
        m_text->setModified(true);
        emit stateChanged();
    }
    // The file holds its long lines whole: a save writes them broken.
    tellBrokenLines(QStringLiteral("源文件里"));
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
    replaceText([&reader] { return reader.lineEnd(); }, [&reader] { return reader.next(); });
    cutAt = reader.cutAt();
    return reader.error();
}

// A file in UTF-8 or UTF-16 is read and decoded whole (other editors'
// files are seldom long) and put in as load() puts in its pieces, the
// file's bytes gone first.
std::optional<QString> SourceDocument::loadWhole(const QString &path, TextEncoding encoding,
                                                 std::optional<qsizetype> &cutAt)
{
    DecodedText decoded;
    {
        const ReadFile file = readWholeFile(path);
        if (file.error)
            return file.error;
        decoded = decodeText(file.bytes, encoding);
    }
    cutAt = decoded.cutAt;
    const QString &text = decoded.text;
    qsizetype at = 0;
    replaceText([&decoded] { return decoded.lineEnd; },
                [&text, &at]() -> std::optional<QString> {
                    if (at >= text.size())
                        return std::nullopt;
                    qsizetype size = std::min(kSourcePiece, text.size() - at);
                    // A character of two units stays whole within a piece.
                    if (at + size < text.size() && text[at + size - 1].isHighSurrogate())
                        --size;
                    const qsizetype from = at;
                    at += size;
                    return text.mid(from, size);
                });
    return std::nullopt;
}

// The pieces' text in place of the document's, as load() puts it in.
void SourceDocument::replaceText(const std::function<LineEnd()> &lineEnd,
                                 const std::function<std::optional<QString>()> &next)
{
    m_text->setUndoRedoEnabled(false);
    m_text->clear();
    // Told once the old text is gone and before the new one comes in: other
    // line ends start the text's check afresh, which goes through every
    // line there is.
    setLineEnd(lineEnd());
    QTextCursor cursor(m_text);
    cursor.beginEditBlock();
    // The length of the line the pieces are in so far, to know whether a
    // line is too long to edit without going through every line after.
    qsizetype line = 0;
    bool longLine = false;
    while (const std::optional<QString> piece = next()) {
        for (qsizetype from = 0; !longLine;) {
            const qsizetype end = piece->indexOf(u'\n', from);
            line += (end < 0 ? piece->size() : end) - from;
            longLine = line > kLongestLine;
            if (end < 0)
                break;
            line = 0;
            from = end + 1;
        }
        cursor.insertText(*piece);
    }
    // Within the edit: the editor lays out no line of the text before it
    // ends, and so never the long one whole.
    m_replacedBreaks = longLine ? breakLongLines(*m_text) : LineBreaks();
    cursor.endEditBlock();
    m_text->setUndoRedoEnabled(true);
    emit textReplaced();
}

// The text as it came in is not the one in the editor: it counts as unsaved,
// and the user is told.
void SourceDocument::tellBrokenLines(const QString &where)
{
    const LineBreaks breaks = std::exchange(m_replacedBreaks, LineBreaks());
    if (!breaks)
        return;
    m_broken = breaks.message(where);
    m_text->setModified(true);
    emit stateChanged();
    emit linesBroken(breaks.summary(), m_broken);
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
        recent.removeAll(storedPath(path));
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
    m_broken.clear();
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
    const std::optional<QByteArray> source
        = encoded(QStringLiteral("无法保存源文件：%1"), QStringLiteral("写成字符引用并保存"));
    if (!source)
        return false;
    if (!writeSource(m_path, *source))
        return false;
    setPath(m_path);
    rememberRecent(m_path);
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
    const std::optional<QByteArray> source
        = encoded(QStringLiteral("无法保存源文件：%1"), QStringLiteral("写成字符引用并保存"));
    if (!source)
        return false;
    const std::optional<QString> written
        = writeThroughDialog(*通用对话框1, Folder::Source, QStringLiteral(".rrr"), *source,
                             QStringLiteral("无法写入源文件“%1”：%2"));
    if (!written)
        return false;
    setPath(*written);
    rememberRecent(m_path);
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
    m_broken.clear();
    m_text->setModified(false);
    m_recoveryTimer->stop();
    dropRecovery();
    letRestoredGo();
    emit stateChanged();
}

void SourceDocument::setLineEnd(LineEnd lineEnd)
{
    m_pageSettings->setLineEnd(lineEnd);
}

// A character GBK cannot hold may still stand in the page as its
// character reference, which every browser shows as that character: one
// click writes them so, in the editor where the user sees what changed.
// Those no reference stands for (a zero character, a lone surrogate) are
// named alone, as they are what the user has to take out.
std::optional<QByteArray> SourceDocument::encoded(const QString &refusal, const QString &accept)
{
    EncodedText source;
    {
        const QString text = m_text->toPlainText();
        source = encodeGbk(text, lineEnd());
        if (!source.error)
            return std::move(source.bytes);
        if (!askCharacterReferences(text, refusal, accept))
            return std::nullopt;
    }
    source = encodeGbk(m_text->toPlainText(), lineEnd());
    if (source.error) {
        m_platform.showWarning(m_owner, refusal.arg(source.error->message()));
        return std::nullopt;
    }
    return std::move(source.bytes);
}

// Whether the characters GBK cannot hold are references now, as the user
// chose.
bool SourceDocument::askCharacterReferences(const QString &text, const QString &refusal,
                                            const QString &accept)
{
    if (const UnencodableCharacters kept = unencodableCharacters(withoutReferenced(text));
        kept.count > 0) {
        m_platform.showWarning(m_owner, refusal.arg(kept.message()));
        return false;
    }
    const UnencodableCharacters all = unencodableCharacters(text);
    if (all.first.empty())
        return false;
    const QString shown = QString::fromUcs4(&all.first.front().character, 1);
    const QString question = refusal.arg(all.message()) + u'\n'
        + QStringLiteral("也可以把它们写成网页的字符引用（如“%1”写成“%2”），"
                         "网页上显示的仍是原来的字符。")
              .arg(shown, withCharacterReferences(shown));
    if (!m_platform.askCharacterReferences(m_owner, question, accept))
        return false;
    writeCharacterReferences(text, all.count);
    return true;
}

// One step to undo. Only the characters change, each in its place, so the
// caret and the rest of the text stay where they were; each line from its
// end, so that the places before stay as they were. So many that changing
// each would hold the window for long make the whole text change at once.
void SourceDocument::writeCharacterReferences(const QString &text, qsizetype count)
{
    QTextCursor cursor(m_text);
    cursor.beginEditBlock();
    if (count > kReferencesInPlace) {
        cursor.select(QTextCursor::Document);
        cursor.insertText(withCharacterReferences(text));
        cursor.endEditBlock();
        return;
    }
    for (QTextBlock block = m_text->begin(); block.isValid(); block = block.next()) {
        const int at = block.position();
        forEachReference(block.text(),
                         [&cursor, at](qsizetype i, qsizetype units, QStringView written) {
                             cursor.setPosition(at + int(i));
                             cursor.setPosition(at + int(i + units), QTextCursor::KeepAnchor);
                             cursor.insertText(written.toString());
                         });
    }
    cursor.endEditBlock();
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
        entry = pathFromStored(entry);
    return recent;
}

void SourceDocument::rememberRecent(const QString &path)
{
    {
        AppSettings settings;
        QStringList recent = settings.recentFiles();
        recent.removeAll(storedPath(path));
        recent.prepend(storedPath(path));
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
        QString file = source.sourcePath.isEmpty()
            ? QStringLiteral("一个未保存过的新源文件")
            : QStringLiteral("源文件“%1”")
                  .arg(QDir::toNativeSeparators(readablePath(source.sourcePath)));
        if (source.pathRefused)
            file = QStringLiteral("一个源文件（恢复文件记下的文件名含零字节，不是有效的文件名；"
                                  "恢复后保存时要另选文件名）");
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
    // A zero character (a paste may bring one, no file read does) ends the
    // text a screen reader is handed, and no save writes it: the copy's are
    // marked as its damage is, and the text after them stays.
    qsizetype zeros = 0;
    replaceText([&reader] { return reader->lineEnd(); },
                [&reader, &zeros]() -> std::optional<QString> {
                    std::optional<QString> piece = reader->next();
                    if (piece && piece->contains(QChar::Null)) {
                        zeros += piece->count(QChar::Null);
                        piece->replace(QChar::Null, QChar::ReplacementCharacter);
                    }
                    return piece;
                });
    m_path = source.sourcePath;
    m_text->setModified(true);
    emit stateChanged();
    tellBrokenLines(QStringLiteral("恢复的文字里"));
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
    if (zeros > 0)
        unread << QStringLiteral("恢复的文本有 %1 个零字符（U+0000），已在文本中标为“\uFFFD”。")
                      .arg(zeros);
    if (!unread.isEmpty())
        m_platform.showWarning(
            m_owner,
            unread.join(u'\n')
                + QStringLiteral("\n原来的恢复文件“%1”会保留，直到文本保存或被放弃。")
                      .arg(QDir::toNativeSeparators(m_restoredFrom->path())));
}

} // namespace tesselvo
