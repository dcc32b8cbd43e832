#include "mainwindow.h"

#include "aboutwindow.h"
#include "addresses.h"
#include "colourchartfile.h"
#include "commandtree.h"
#include "controls.h"
#include "editformatwindow.h"
#include "findreplace.h"
#include "fontcolourdialog.h"
#include "fontfallback.h"
#include "notice.h"
#include "outersize.h"
#include "page.h"
#include "pageoptionsdialog.h"
#include "platform.h"
#include "recoveryfile.h"
#include "recoverywriter.h"
#include "sourceeditor.h"
#include "sourcehighlighter.h"
#include "suffixwindow.h"
#include "suggestions.h"
#include "translate.h"
#include "wholefile.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <limits>
#include <string_view>

namespace tesselvo {

namespace {

template<class Edit>
Edit *editBox(QWidget *client, const char *name, int left, int top, int width, int height)
{
    auto *edit = place(client, new Edit, name, left, top, width, height);
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return edit;
}

QFileDialog *fileDialog(QWidget *owner, const char *name, const QString &title,
                        QFileDialog::AcceptMode mode, const QString &filter)
{
    auto *dialog = new QFileDialog(owner);
    dialog->setObjectName(QString::fromUtf8(name));
    dialog->setWindowTitle(title);
    keepBlockingWindowInView(dialog, true);
    dialog->setAcceptMode(mode);
    dialog->setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                        : QFileDialog::AnyFile);
    dialog->setNameFilter(filter);
    // A file is saved to the chosen name plus its extension, not to the file
    // picked, so the dialog's question about replacing that file would be
    // misleading.
    if (mode == QFileDialog::AcceptSave)
        dialog->setOption(QFileDialog::DontConfirmOverwrite);
    return dialog;
}

// Where the program keeps the user's few choices between runs.
constexpr char16_t kColouringKey[] = u"editor/syntaxColouring";
constexpr char16_t kRecentKey[] = u"files/recent";
// The folders the file dialogs were last used in: one for source files, one
// for pages.
constexpr char16_t kSourceFolderKey[] = u"folders/source";
constexpr char16_t kPageFolderKey[] = u"folders/page";

std::unique_ptr<QSettings> settings()
{
    return std::make_unique<QSettings>(QStringLiteral("Tesselvo"), QStringLiteral("Tesselvo"));
}

std::string_view view(const QByteArray &bytes)
{
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

QString recoveryFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

} // namespace

MainWindow::MainWindow(Platform &platform, QWidget *parent)
    : QMainWindow(parent), m_platform(platform)
{
    setWindowTitle(QStringLiteral("TesselvoV1.31"));
    buildControls();
    buildMenus();
    keepOuterSize(this, QSize(kOuterWidth, kOuterHeight));
    move(kLeft, kTop);

    m_recovery = std::make_unique<RecoveryFile>(recoveryFolder());
    m_recoveryWriter = new RecoveryWriter(编辑框1->document(), *m_recovery, this);
    connect(m_recoveryWriter, &RecoveryWriter::finished, this, &MainWindow::onRecoveryWritten);
    m_recoveryTimer = new QTimer(this);
    m_recoveryTimer->setSingleShot(true);
    m_recoveryTimer->setInterval(kRecoveryDelayMs);
    connect(m_recoveryTimer, &QTimer::timeout, this, &MainWindow::writeRecovery);
    connect(编辑框1->document(), &QTextDocument::contentsChanged, this,
            &MainWindow::onSourceEdited);
    connect(编辑框1->document(), &QTextDocument::modificationChanged, this,
            &MainWindow::showSourceState);
    showSourceState();
}

void MainWindow::buildControls()
{
    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);

    标签1 = textLabel(client, "标签1", QStringLiteral("HTML函数:"), 16, 32, 56, 16);
    树型框1 = place(client, new CommandTree, "树型框1", 16, 56, 120, 304);
    标签2 = textLabel(client, "标签2", QStringLiteral("代码编辑框:"), 152, 32, 64, 16);
    编辑框1 = editBox<SourceEditor>(client, "编辑框1", 152, 56, 288, 304);
    m_highlighter = new SourceHighlighter(编辑框1->document());
    m_highlighter->setView(编辑框1);
    m_highlighter->setTextColours(编辑框1->palette().color(QPalette::Text),
                                  编辑框1->palette().color(QPalette::Base));
    m_highlighter->setColouring(settings()->value(kColouringKey, true).toBool());
    m_pageOptions = PageOptionsDialog::load(*settings());
    m_highlighter->setPageOptions(m_pageOptions);
    标签3 = textLabel(client, "标签3", QStringLiteral("选择框:"), 456, 32, 48, 24);
    // The captions were laid out for a song face at this size; a wider
    // desktop face would cut them off at the label's edge.
    for (QLabel *caption : {标签1, 标签2, 标签3})
        caption->setFont(namedFont(QStringLiteral("宋体"), kCaptionPixels));
    列表框1 = place(client, new QListWidget, "列表框1", 448, 56, 144, 304);
    编辑框2 = editBox<QPlainTextEdit>(client, "编辑框2", 16, 400, 424, 168);
    编辑框2->setReadOnly(true);
    编辑框2->setFocusPolicy(Qt::NoFocus);
    编辑框2->hide();
    // In the strip below the controls, where the eye falls from the editor;
    // the caption stays the program's name.
    标签4 = textLabel(client, "标签4", QString(), 16, 364, 576, 16);
    标签4->setFont(namedFont(QStringLiteral("宋体"), kCaptionPixels));

    const QString sourceFilter = QStringLiteral("编辑器文件 (*.rrr)");
    通用对话框1 = fileDialog(this, "通用对话框1", QStringLiteral("保存源文件"),
                             QFileDialog::AcceptSave, sourceFilter);
    通用对话框2 = fileDialog(this, "通用对话框2", QStringLiteral("打开源文件"),
                             QFileDialog::AcceptOpen, sourceFilter);
    通用对话框3 = fileDialog(this, "通用对话框3", QStringLiteral("编译成网页"),
                             QFileDialog::AcceptSave, QStringLiteral("网页文件 (*.htm)"));
    通用对话框4 = new FontColourDialog(this);
    通用对话框4->setObjectName(QStringLiteral("通用对话框4"));
    keepBlockingWindowInView(通用对话框4);

    connect(树型框1, &QTreeWidget::itemActivated, this, &MainWindow::onCommandItemChosen);
    connect(编辑框1, &QPlainTextEdit::textChanged, this, &MainWindow::onSourceChanged);
    connect(列表框1, &QListWidget::itemDoubleClicked, this, &MainWindow::onSuggestionChosen);
    connect(编辑框1, &SourceEditor::sourceFileDropped, this, &MainWindow::onSourceDropped);

    // The user types first; the tree is there to pick from.
    编辑框1->setFocus();
}

void MainWindow::buildMenus()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("文件"));
    file->addAction(QStringLiteral("打开"), QKeySequence(Qt::CTRL | Qt::Key_O), this,
                    &MainWindow::onOpenSource);
    m_recentMenu = file->addMenu(QStringLiteral("最近打开"));
    // Another editor may have opened files since.
    connect(m_recentMenu, &QMenu::aboutToShow, this, &MainWindow::fillRecentMenu);
    fillRecentMenu();
    file->addAction(QStringLiteral("保存"), QKeySequence(Qt::CTRL | Qt::Key_S), this,
                    &MainWindow::onSaveSource);
    file->addAction(QStringLiteral("字体"), this, &MainWindow::onChooseFont);
    QAction *colouring = file->addAction(QStringLiteral("语法着色"));
    colouring->setCheckable(true);
    colouring->setChecked(m_highlighter->colouring());
    connect(colouring, &QAction::toggled, this, &MainWindow::onSyntaxColouringToggled);
    file->addAction(QStringLiteral("查看颜色图表"), this, &MainWindow::onShowColourChart);
    file->addAction(QStringLiteral("编译成网页"), QKeySequence(Qt::CTRL | Qt::Key_B), this,
                    &MainWindow::onCompilePage);
    file->addAction(QStringLiteral("预览网页"), QKeySequence(Qt::Key_F5), this,
                    &MainWindow::onPreviewPage);
    file->addAction(QStringLiteral("网页选项"), this, &MainWindow::onPageOptions);

    buildEditMenu();

    QMenu *help = menuBar()->addMenu(QStringLiteral("帮助"));
    help->addAction(QStringLiteral("编辑格式"), this, &MainWindow::onShowEditFormat);
    help->addAction(QStringLiteral("命令后缀"), this, &MainWindow::onShowCommandSuffixes);
    help->addAction(QStringLiteral("关于"), this, &MainWindow::onShowAbout);
}

// The editing every text editor offers. Each item works on the code editor,
// wherever the focus stands.
void MainWindow::buildEditMenu()
{
    QMenu *edit = menuBar()->addMenu(QStringLiteral("编辑"));
    auto item = [&](const QString &text, QList<QKeySequence> keys, auto slot) {
        QAction *action = edit->addAction(text);
        action->setShortcuts(keys);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    QAction *undo = item(QStringLiteral("撤销"), QKeySequence::keyBindings(QKeySequence::Undo),
                         [this] { 编辑框1->undo(); });
    QAction *redo = item(QStringLiteral("重做"), QKeySequence::keyBindings(QKeySequence::Redo),
                         [this] { 编辑框1->redo(); });
    undo->setEnabled(false);
    redo->setEnabled(false);
    connect(编辑框1, &QPlainTextEdit::undoAvailable, undo, &QAction::setEnabled);
    connect(编辑框1, &QPlainTextEdit::redoAvailable, redo, &QAction::setEnabled);
    edit->addSeparator();
    QAction *cut = item(QStringLiteral("剪切"), QKeySequence::keyBindings(QKeySequence::Cut),
                        [this] { 编辑框1->cut(); });
    QAction *copy = item(QStringLiteral("复制"), QKeySequence::keyBindings(QKeySequence::Copy),
                         [this] { 编辑框1->copy(); });
    cut->setEnabled(false);
    copy->setEnabled(false);
    connect(编辑框1, &QPlainTextEdit::copyAvailable, cut, &QAction::setEnabled);
    connect(编辑框1, &QPlainTextEdit::copyAvailable, copy, &QAction::setEnabled);
    item(QStringLiteral("粘贴"), QKeySequence::keyBindings(QKeySequence::Paste),
         [this] { 编辑框1->paste(); });
    item(QStringLiteral("全选"), QKeySequence::keyBindings(QKeySequence::SelectAll),
         [this] { 编辑框1->selectAll(); });
    edit->addSeparator();
    item(QStringLiteral("查找…"), {QKeySequence(Qt::CTRL | Qt::Key_F)}, &MainWindow::onFind);
    item(QStringLiteral("替换…"), {QKeySequence(Qt::CTRL | Qt::Key_H)}, &MainWindow::onReplace);
    item(QStringLiteral("查找下一个"), {QKeySequence(Qt::Key_F3)}, &MainWindow::onFindNext);
    item(QStringLiteral("查找上一个"), {QKeySequence(Qt::SHIFT | Qt::Key_F3)},
         &MainWindow::onFindPrevious);
}

// The start-up steps towards the maker: its home page, then its notice. The
// notice check belongs to this window and runs while the user works; the
// notice stands in front of this window once its pages have arrived.
void MainWindow::onMainWindowCreated()
{
    launchHomePage(m_platform, QString::fromUtf8(kHomePageAddress));
    (new NoticeCheck(m_platform, this, QString::fromUtf8(kNoticeBaseAddress)))->checkNotice();
}

MainWindow::~MainWindow() = default;

void MainWindow::onOpenSource()
{
    proposeFolder(*通用对话框2);
    if (const std::optional<QString> path = m_platform.runFileDialog(*通用对话框2)) {
        rememberFolder(*通用对话框2, *path);
        openSource(*path);
    }
}

void MainWindow::onSourceDropped(const QString &path)
{
    openSource(path);
}

// Opening a source file, however it was chosen. A file that cannot be read
// costs no question about the text in the editor.
void MainWindow::openSource(const QString &path)
{
    TextSurvey survey;
    std::optional<QString> error = surveySource(path, survey);
    if (!error && hasUnsavedChanges()) {
        if (!unsavedChangesSettled())
            return;
        // The save just made may have written this very file.
        survey = TextSurvey();
        error = surveySource(path, survey);
    }
    if (!error)
        error = loadSource(path, survey);
    if (error) {
        m_platform.showWarning(this, QStringLiteral("无法打开源文件“%1”：%2").arg(path, *error));
        return;
    }
    setSourceFile(path);
    // Saving now would silently drop everything from the zero byte on.
    if (const std::optional<qsizetype> cutAt = survey.cutAt())
        m_platform.showWarning(
            this,
            QStringLiteral("源文件“%1”的第 %2 个字节是零字节，只载入了它前面的 %3 "
                           "个字节。保存时，零字节及其后的内容不会写回文件。")
                .arg(path)
                .arg(*cutAt + 1)
                .arg(*cutAt));
}

namespace {

// Files are read and decoded this much at a time.
constexpr qsizetype kSourcePiece = 256 << 10;

} // namespace

// Reads the file once for what its text holds before it is decoded.
std::optional<QString> MainWindow::surveySource(const QString &path, TextSurvey &survey)
{
    return readFileInPieces(path, kSourcePiece, [&survey](QByteArrayView bytes) {
        survey.feed(bytes);
        return !survey.cutAt();
    });
}

// Makes the file's text the editor's, a piece at a time straight into the
// editor's document, so that a long file is never held whole, raw and
// decoded, beside the editor's own copy. The text so far cannot be undone.
std::optional<QString> MainWindow::loadSource(const QString &path, const TextSurvey &survey)
{
    setLineEnd(survey.lineEnd());
    GbkDecoder decoder(survey.lineEnd());
    qsizetype left = survey.cutAt().value_or(std::numeric_limits<qsizetype>::max());
    QTextDocument *document = 编辑框1->document();
    document->setUndoRedoEnabled(false);
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    std::optional<QString> error = readFileInPieces(path, kSourcePiece, [&](QByteArrayView bytes) {
        bytes = bytes.first(std::min(bytes.size(), left));
        left -= bytes.size();
        cursor.insertText(decoder.decode(bytes, false));
        return left > 0;
    });
    cursor.insertText(decoder.decode({}, true));
    cursor.endEditBlock();
    document->setUndoRedoEnabled(true);
    // The caret at the start, as with any text newly put in.
    编辑框1->setTextCursor(QTextCursor(document));
    return error;
}

void MainWindow::onSaveSource()
{
    saveSource();
}

// Whether the text went to a file; after a save the text counts as unchanged
// and has no more need of its recovery file.
bool MainWindow::saveSource()
{
    const std::optional<QByteArray> source = encodedSource(QStringLiteral("无法保存源文件：%1"));
    if (!source)
        return false;
    const std::optional<QString> path = saveThroughDialog(
        *通用对话框1, QStringLiteral(".rrr"), *source, QStringLiteral("无法写入源文件“%1”：%2"));
    if (!path)
        return false;
    setSourceFile(*path);
    return true;
}

bool MainWindow::hasUnsavedChanges() const
{
    return 编辑框1->document()->isModified();
}

// Whether nothing unsaved stands in the way any more: there were no changes,
// they were saved just now, or the user lets them go.
bool MainWindow::unsavedChangesSettled()
{
    if (!hasUnsavedChanges())
        return true;
    switch (m_platform.askSaveChanges(this, QStringLiteral("是否保存对源文件的修改？"))) {
    case Platform::SaveAnswer::Save:
        return saveSource();
    case Platform::SaveAnswer::Discard:
        return true;
    case Platform::SaveAnswer::Cancel:
        break;
    }
    return false;
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (!unsavedChangesSettled()) {
        event->ignore();
        return;
    }
    // A clean end leaves nothing to recover.
    m_recoveryTimer->stop();
    dropRecovery();
    if (m_findReplace)
        m_findReplace->close();
    QMainWindow::closeEvent(event);
}

// The text in the editor is now that of the file at `path`.
void MainWindow::setSourceFile(const QString &path)
{
    m_sourcePath = QFileInfo(path).absoluteFilePath();
    编辑框1->document()->setModified(false);
    m_recoveryTimer->stop();
    dropRecovery();
    rememberRecent(m_sourcePath);
    showSourceState();
}

// The file's name, whether the text has unsaved changes, and the file's
// folder, which gives way first when space is short.
void MainWindow::showSourceState()
{
    QString state
        = m_sourcePath.isEmpty() ? QStringLiteral("未命名") : QFileInfo(m_sourcePath).fileName();
    if (hasUnsavedChanges())
        state += QStringLiteral("（有未保存的修改）");
    if (!m_sourcePath.isEmpty()) {
        const QFontMetrics metrics(标签4->font());
        const QString folder = QDir::toNativeSeparators(QFileInfo(m_sourcePath).absolutePath());
        const int room = 标签4->width() - metrics.horizontalAdvance(state + QStringLiteral("　　"));
        state += QStringLiteral("　　") + metrics.elidedText(folder, Qt::ElideMiddle, room);
    }
    标签4->setText(state);
    标签4->setToolTip(QDir::toNativeSeparators(m_sourcePath));
}

// The folder a file dialog opens in. Source files are looked for and saved
// beside the source file in the editor, pages where the last page went; else
// where the dialog's kind of file was last chosen, in this run or an earlier
// one.
void MainWindow::proposeFolder(QFileDialog &dialog) const
{
    const bool page = &dialog == 通用对话框3;
    const QString remembered
        = settings()->value(page ? kPageFolderKey : kSourceFolderKey).toString();
    const QString sourceFolder
        = m_sourcePath.isEmpty() ? QString() : QFileInfo(m_sourcePath).absolutePath();
    const QString &first = page ? remembered : sourceFolder;
    const QString &second = page ? sourceFolder : remembered;
    for (const QString &folder : {first, second}) {
        if (!folder.isEmpty() && QFileInfo(folder).isDir()) {
            dialog.setDirectory(folder);
            return;
        }
    }
}

void MainWindow::rememberFolder(const QFileDialog &dialog, const QString &chosen) const
{
    settings()->setValue(&dialog == 通用对话框3 ? kPageFolderKey : kSourceFolderKey,
                         QFileInfo(chosen).absolutePath());
}

void MainWindow::rememberRecent(const QString &path)
{
    const auto store = settings();
    QStringList recent = store->value(kRecentKey).toStringList();
    recent.removeAll(path);
    recent.prepend(path);
    while (recent.size() > kRecentCount)
        recent.removeLast();
    store->setValue(kRecentKey, recent);
    fillRecentMenu();
}

void MainWindow::fillRecentMenu()
{
    // Later: the menu may be refilled by one of its own items.
    for (QAction *old : m_recentMenu->actions()) {
        m_recentMenu->removeAction(old);
        old->deleteLater();
    }
    const QStringList recent = settings()->value(kRecentKey).toStringList();
    for (int i = 0; i < recent.size(); ++i) {
        QString shown = QDir::toNativeSeparators(recent[i]);
        shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction *action = m_recentMenu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(shown));
        action->setData(recent[i]);
        connect(action, &QAction::triggered, this,
                [this, path = recent[i]] { onOpenRecentSource(path); });
    }
    if (recent.isEmpty())
        m_recentMenu->addAction(QStringLiteral("（无）"))->setEnabled(false);
}

// A file that is gone leaves the list, with a word why.
void MainWindow::onOpenRecentSource(const QString &path)
{
    if (QFileInfo::exists(path)) {
        openSource(path);
        return;
    }
    {
        const auto store = settings();
        QStringList recent = store->value(kRecentKey).toStringList();
        recent.removeAll(path);
        store->setValue(kRecentKey, recent);
    }
    fillRecentMenu();
    m_platform.showWarning(this,
                           QStringLiteral("源文件“%1”已不存在，已从最近打开的列表中去掉。")
                               .arg(QDir::toNativeSeparators(path)));
}

// Unsaved text reaches the recovery file at most a little after the first
// change, and again as often while typing goes on.
void MainWindow::onSourceEdited()
{
    if (!m_recoveryTimer->isActive())
        m_recoveryTimer->start();
}

// Writes the text to this editor's recovery file, or removes the file when
// the text is back to what was saved. A failure is shown once.
void MainWindow::writeRecovery()
{
    if (!hasUnsavedChanges()) {
        dropRecovery();
        return;
    }
    m_recoveryWriter->start(m_sourcePath, m_lineEnd);
}

// A failure is shown once, until a write succeeds again.
void MainWindow::onRecoveryWritten(bool ok, const QString &reason)
{
    if (ok) {
        m_recoveryFailureShown = false;
        return;
    }
    if (m_recoveryFailureShown)
        return;
    m_recoveryFailureShown = true;
    m_platform.showWarning(this,
                           QStringLiteral("无法写入恢复文件“%1”：%2。程序意外结束时，"
                                          "未保存的修改会丢失。")
                               .arg(QDir::toNativeSeparators(m_recovery->path()), reason));
}

void MainWindow::dropRecovery()
{
    m_recoveryWriter->cancel();
    m_recovery->remove();
}

void MainWindow::offerRecovery()
{
    for (const auto &left : LeftRecovery::find(recoveryFolder())) {
        const RecoveredSource &source = left->source();
        const QString file = source.sourcePath.isEmpty()
            ? QStringLiteral("一个未保存过的新源文件")
            : QStringLiteral("源文件“%1”").arg(QDir::toNativeSeparators(source.sourcePath));
        const QString question
            = QStringLiteral(
                  "上次编辑%1时，程序没有正常结束。它在 %2 留下了未保存的修改。\n"
                  "要恢复这些修改吗？")
                  .arg(file, source.written.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        if (m_platform.askRestore(this, question) == Platform::RestoreAnswer::Discard) {
            left->discard();
            continue;
        }
        setLineEnd(source.lineEnd);
        编辑框1->setPlainText(decodeGbk(source.bytes, source.lineEnd).text);
        m_sourcePath = source.sourcePath;
        编辑框1->document()->setModified(true);
        showSourceState();
        // The text is on disk again, in this editor's file, before the left
        // one goes; others wait for a later start.
        m_recoveryTimer->stop();
        const std::optional<QString> reason = m_recoveryWriter->writeNow(m_sourcePath, m_lineEnd);
        onRecoveryWritten(!reason, reason.value_or(QString()));
        if (!reason)
            left->discard();
        return;
    }
}

// The editor's text as GBK bytes; a character GBK cannot hold is named in a
// warning and nothing comes back.
std::optional<QByteArray> MainWindow::encodedSource(const QString &refusal)
{
    EncodedText source = encodeGbk(编辑框1->toPlainText(), m_lineEnd);
    if (source.error) {
        m_platform.showWarning(this, refusal.arg(source.error->message()));
        return std::nullopt;
    }
    return std::move(source.bytes);
}

// Asks for a name and writes the bytes to it with the extension appended,
// always, as the file names of this program have always been formed. The
// name proposed is the source file's without its extension, so that taking
// it writes the source file (or its page) again. The path written, or
// nothing.
std::optional<QString> MainWindow::saveThroughDialog(QFileDialog &dialog, const QString &extension,
                                                     const QByteArray &bytes,
                                                     const QString &failure)
{
    proposeFolder(dialog);
    if (!m_sourcePath.isEmpty()) {
        QString name = QFileInfo(m_sourcePath).fileName();
        if (name.endsWith(QStringLiteral(".rrr")))
            name.chop(4);
        dialog.selectFile(name);
    }
    const std::optional<QString> chosen = m_platform.runFileDialog(dialog);
    if (!chosen)
        return std::nullopt;
    rememberFolder(dialog, *chosen);
    const QString path = *chosen + extension;
    if (const std::optional<QString> reason = writeWholeFile(path, bytes)) {
        m_platform.showWarning(this, failure.arg(path, *reason));
        return std::nullopt;
    }
    return path;
}

// Carries the whole choice over: face, size, weight, slant, underline and
// strike-out, and the text colour. The text itself is left alone.
void MainWindow::onChooseFont()
{
    通用对话框4->setCurrent(编辑框1->font(), 编辑框1->palette().color(QPalette::Text));
    if (m_platform.runDialog(*通用对话框4) != QDialog::Accepted)
        return;
    编辑框1->setFont(通用对话框4->selectedFont());
    QPalette palette = 编辑框1->palette();
    palette.setColor(QPalette::Text, 通用对话框4->selectedColour());
    编辑框1->setPalette(palette);
    m_highlighter->setTextColours(palette.color(QPalette::Text), palette.color(QPalette::Base));
}

// Off, the whole text shows in the chosen colour; the choice is kept for the
// next start.
void MainWindow::onSyntaxColouringToggled(bool on)
{
    m_highlighter->setColouring(on);
    settings()->setValue(kColouringKey, on);
}

void MainWindow::onShowColourChart()
{
    const ChartFile chart = writeColourChart(m_platform.documentsFolder());
    if (chart.error) {
        m_platform.showWarning(
            this, QStringLiteral("无法写入颜色图表“%1”：%2").arg(chart.path, *chart.error));
        return;
    }
    m_platform.openUrl(QUrl::fromLocalFile(chart.path));
}

// The line ends a save writes; the highlighter looks at lines with them.
void MainWindow::setLineEnd(LineEnd lineEnd)
{
    m_lineEnd = lineEnd;
    m_highlighter->setLineEnd(lineEnd);
}

// The page the editor's text makes with these options; nothing when the
// text cannot be written as GBK or the page cannot be made (the warning
// says why).
std::optional<QByteArray> MainWindow::madePage(const PageOptions &options, const QString &refusal)
{
    const std::optional<QByteArray> source = encodedSource(refusal);
    if (!source)
        return std::nullopt;
    MadePage made = makePage(view(*source), options);
    if (made.failure) {
        m_platform.showWarning(this,
                               refusal.arg(QStringLiteral("第 %1 行第 %2 列的字节不是 GBK 文字，"
                                                          "无法做成 UTF-8 网页。请删去它，"
                                                          "或在“网页选项”里不选 UTF-8。")
                                               .arg(made.failure->line)
                                               .arg(made.failure->column)));
        return std::nullopt;
    }
    return QByteArray::fromStdString(made.page);
}

void MainWindow::onCompilePage()
{
    std::optional<QByteArray> page = madePage(m_pageOptions, QStringLiteral("无法编译成网页：%1"));
    if (!page)
        return;
    m_pageText = std::move(*page);
    编辑框2->setPlainText(decodeGbk(m_pageText).text);
    saveThroughDialog(*通用对话框3, QStringLiteral(".htm"), m_pageText,
                      QStringLiteral("无法写入网页文件“%1”：%2"));
}

// The page as a compile would write it, in a folder of the program's own that
// goes when the program ends; each preview gets a new name so that a browser
// never shows an older one from its cache. It always says its encoding, and
// its relative addresses lead to the source's folder (else the last page's,
// else the home folder), so the page's own pictures show.
void MainWindow::onPreviewPage()
{
    PageOptions options = m_pageOptions;
    options.declareCharset = true;
    std::optional<QByteArray> page = madePage(options, QStringLiteral("无法预览网页：%1"));
    if (!page)
        return;
    QString folder = m_sourcePath.isEmpty() ? QString() : QFileInfo(m_sourcePath).absolutePath();
    if (folder.isEmpty())
        folder = settings()->value(kPageFolderKey).toString();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    const QByteArray base = "<base href=\""
        + QUrl::fromLocalFile(QDir(folder).absolutePath() + u'/').toEncoded() + "\">";
    page->insert(static_cast<qsizetype>(charsetDeclaration(options).size()), base);
    if (!m_previewFolder || !m_previewFolder->isValid()) {
        m_previewFolder = std::make_unique<QTemporaryDir>();
        if (!m_previewFolder->isValid()) {
            m_platform.showWarning(
                this, QStringLiteral("无法预览网页：%1").arg(m_previewFolder->errorString()));
            return;
        }
    }
    const QString path
        = m_previewFolder->filePath(QStringLiteral("preview-%1.htm").arg(++m_previewCount));
    if (const std::optional<QString> reason = writeWholeFile(path, *page)) {
        m_platform.showWarning(this, QStringLiteral("无法写入预览网页“%1”：%2").arg(path, *reason));
        return;
    }
    m_platform.openUrl(QUrl::fromLocalFile(path));
}

// How pages are made, kept for the next start; the marks follow at once.
void MainWindow::onPageOptions()
{
    PageOptionsDialog dialog(this);
    dialog.setOptions(m_pageOptions);
    if (m_platform.runDialog(dialog) != QDialog::Accepted)
        return;
    m_pageOptions = dialog.options();
    PageOptionsDialog::save(*settings(), m_pageOptions);
    m_highlighter->setPageOptions(m_pageOptions);
}

// The edit-format help has no owner window; the other two belong to the
// main window.
void MainWindow::onShowEditFormat()
{
    EditFormatWindow window;
    m_platform.runDialog(window);
}

void MainWindow::onShowCommandSuffixes()
{
    SuffixWindow window(this);
    m_platform.runDialog(window);
}

void MainWindow::onShowAbout()
{
    AboutWindow window(this);
    m_platform.runDialog(window);
}

FindReplaceDialog *MainWindow::findReplace()
{
    if (!m_findReplace)
        m_findReplace = new FindReplaceDialog(编辑框1, this);
    return m_findReplace;
}

void MainWindow::onFind()
{
    findReplace()->showFind();
}

void MainWindow::onReplace()
{
    findReplace()->showReplace();
}

void MainWindow::onFindNext()
{
    findReplace()->findNext();
}

void MainWindow::onFindPrevious()
{
    findReplace()->findPrevious();
}

void MainWindow::onCommandItemChosen()
{
    if (const QTreeWidgetItem *item = 树型框1->currentItem())
        appendToSource(item->text(0));
}

void MainWindow::onSourceChanged()
{
    列表框1->clear();
    列表框1->addItems(suggestionsFor(*树型框1, lastCharacter(*编辑框1->document())));
}

// The chosen word takes the place of the character it was offered for.
void MainWindow::onSuggestionChosen()
{
    const QListWidgetItem *item = 列表框1->currentItem();
    if (!item)
        return;
    const QString word = item->text();
    QTextDocument *document = 编辑框1->document();
    const int end = document->characterCount() - 1;
    QTextCursor cursor(document);
    cursor.setPosition(end - lastCharacter(*document).size());
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.insertText(word);
    列表框1->clear();
}

// Appends at the very end of the text, wherever the caret stands, with
// nothing added around the text; the user goes on typing after the word,
// which is scrolled into view.
void MainWindow::appendToSource(const QString &text)
{
    QTextCursor cursor(编辑框1->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
    编辑框1->setTextCursor(cursor);
    编辑框1->ensureCursorVisible();
    编辑框1->setFocus(Qt::OtherFocusReason);
}

} // namespace tesselvo
