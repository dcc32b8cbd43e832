#include "document/pageactions.h"

#include "document/lastpages.h"
#include "document/sourcedocument.h"
#include "files/pathbytes.h"
#include "files/wholefile.h"
#include "files/writetarget.h"
#include "shell/filedialog.h"
#include "shell/platform.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>
#include <QUrl>

#include <string_view>

namespace tesselvo {

namespace {

std::string_view view(const QByteArray &bytes)
{
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

} // namespace

PageActions::PageActions(SourceDocument &document, Platform &platform, QWidget *owner)
    : QObject(owner), m_document(document), m_platform(platform), m_owner(owner)
{
    通用对话框3
        = fileDialog(owner, "通用对话框3", QStringLiteral("编译成网页"), QFileDialog::AcceptSave,
                     {QStringLiteral("网页 (*.htm *.html)"), QStringLiteral("所有文件 (*)")});
}

PageActions::~PageActions() = default;

// The page the source makes with these options; nothing when the text
// cannot be written as GBK or the page cannot be made (the warning says
// why). Characters GBK cannot hold may become character references first,
// as before a save, with the button `accept`.
std::optional<QByteArray> PageActions::madePage(const PageOptions &options, const QString &refusal,
                                                const QString &accept)
{
    const std::optional<QByteArray> source = m_document.encoded(refusal, accept);
    if (!source)
        return std::nullopt;
    MadePage made = makePage(view(*source), options);
    if (made.failure) {
        m_platform.showWarning(m_owner,
                               refusal.arg(QStringLiteral("第 %1 行第 %2 列的字节不是 GBK 文字，"
                                                          "无法做成 UTF-8 网页。请删去它，"
                                                          "或在“网页选项”里不选 UTF-8。")
                                               .arg(made.failure->line)
                                               .arg(made.failure->column)));
        return std::nullopt;
    }
    return QByteArray::fromStdString(made.page);
}

// The page for 编译成网页 and 编译到上次的网页, with the page options kept.
bool PageActions::makePageText()
{
    std::optional<QByteArray> page
        = madePage(m_document.pageSettings().options(), QStringLiteral("无法编译成网页：%1"),
                   QStringLiteral("写成字符引用并编译"));
    if (!page)
        return false;
    m_pageText = std::move(*page);
    return true;
}

void PageActions::compile()
{
    if (makePageText())
        writeThroughDialog();
}

void PageActions::writeThroughDialog()
{
    if (const std::optional<QString> path = m_document.writeThroughDialog(
            *通用对话框3, SourceDocument::Folder::Page, QStringLiteral(".htm"), m_pageText,
            QStringLiteral("无法写入网页文件“%1”：%2")))
        written(*path);
}

// The page is kept for its source file, with the file the write reached.
void PageActions::written(const QString &path)
{
    if (const WriteTarget target = writeTarget(path); !target.refusal)
        LastPages::remember(m_document.path(), {absolutePath(path), target.reached});
    emit pageWritten(path);
}

bool PageActions::canCompileAgain() const
{
    const std::optional<LastPages::Page> last = LastPages::of(m_document.path());
    return last && pathKind(folderOf(last->path)) == PathKind::Folder;
}

// What stands at the page's name is looked at before it is written: the
// dialog's question about replacing a file is not asked here, so nothing
// but the file written last time is replaced.
void PageActions::compileAgain()
{
    const std::optional<LastPages::Page> last = LastPages::of(m_document.path());
    if (!last) {
        compile();
        return;
    }
    if (!makePageText())
        return;
    const WriteTarget target = writeTarget(last->path);
    std::optional<QString> why = target.refusal;
    if (!why && target.reached != last->reached)
        why = QStringLiteral("它现在指向另一个文件“%1”")
                  .arg(QDir::toNativeSeparators(readablePath(target.reached)));
    if (!why)
        why = writeWholeFile(last->path, m_pageText);
    if (!why) {
        written(last->path);
        return;
    }
    m_platform.showWarning(m_owner, QStringLiteral("无法写入上次的网页“%1”：%2。请另选一个文件。")
                                        .arg(QDir::toNativeSeparators(readablePath(last->path)), *why));
    writeThroughDialog();
}

// The page as a compile would write it, in a folder of the program's own that
// goes when the program ends; each preview gets a new name so that a browser
// never shows an older one from its cache. It always says its encoding, and
// its relative addresses lead to the source's folder (else the last page's,
// else the home folder), so the page's own pictures show.
void PageActions::openInBrowser()
{
    PageOptions options = m_document.pageSettings().options();
    options.declareCharset = true;
    std::optional<QByteArray> page = madePage(options, QStringLiteral("无法预览网页：%1"),
                                              QStringLiteral("写成字符引用并预览"));
    if (!page)
        return;
    const QString source = m_document.path();
    QString folder = source.isEmpty() ? QString() : QFileInfo(source).absolutePath();
    if (folder.isEmpty())
        folder = m_document.rememberedFolder(SourceDocument::Folder::Page);
    if (folder.isEmpty() || pathKind(folder) != PathKind::Folder)
        folder = QDir::homePath();
    // A folder whose name Qt cannot read is addressed by its bytes.
    const QByteArray base = "<base href=\""
        + (qtNamesPath(folder)
               ? QUrl::fromLocalFile(QDir(folder).absolutePath() + u'/').toEncoded()
               : "file://" + pathBytes(absolutePath(folder) + u'/').toPercentEncoding("/"))
        + "\">";
    page->insert(static_cast<qsizetype>(charsetDeclaration(options).size()), base);
    if (!m_previewFolder || !m_previewFolder->isValid()) {
        m_previewFolder = std::make_unique<QTemporaryDir>();
        if (!m_previewFolder->isValid()) {
            m_platform.showWarning(
                m_owner, QStringLiteral("无法预览网页：%1").arg(m_previewFolder->errorString()));
            return;
        }
    }
    const QString path
        = m_previewFolder->filePath(QStringLiteral("preview-%1.htm").arg(++m_previewCount));
    if (const std::optional<QString> reason = writeWholeFile(path, *page)) {
        m_platform.showWarning(m_owner,
                               QStringLiteral("无法写入预览网页“%1”：%2").arg(path, *reason));
        return;
    }
    // The answer may come once the window is gone.
    m_platform.openFile(path, [self = QPointer<PageActions>(this), path] {
        if (self)
            self->m_platform.showWarning(
                self->m_owner,
                QStringLiteral("无法打开预览网页“%1”：系统里没有能打开网页的程序，"
                               "或它没能启动。")
                    .arg(QDir::toNativeSeparators(path)));
    });
}

} // namespace tesselvo
