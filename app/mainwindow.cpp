#include "mainwindow.h"

#include "aboutwindow.h"
#include "addresses.h"
#include "colourchartfile.h"
#include "commandtree.h"
#include "controls.h"
#include "editformatwindow.h"
#include "fontcolourdialog.h"
#include "fontfallback.h"
#include "notice.h"
#include "outersize.h"
#include "platform.h"
#include "sourceeditor.h"
#include "sourcehighlighter.h"
#include "suffixwindow.h"
#include "suggestions.h"
#include "translate.h"
#include "wholefile.h"

#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QUrl>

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

std::unique_ptr<QSettings> settings()
{
    return std::make_unique<QSettings>(QStringLiteral("Tesselvo"), QStringLiteral("Tesselvo"));
}

std::string_view view(const QByteArray &bytes)
{
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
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
    m_highlighter->setTextColours(编辑框1->palette().color(QPalette::Text),
                                  编辑框1->palette().color(QPalette::Base));
    m_highlighter->setColouring(settings()->value(kColouringKey, true).toBool());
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

    QMenu *help = menuBar()->addMenu(QStringLiteral("帮助"));
    help->addAction(QStringLiteral("编辑格式"), this, &MainWindow::onShowEditFormat);
    help->addAction(QStringLiteral("命令后缀"), this, &MainWindow::onShowCommandSuffixes);
    help->addAction(QStringLiteral("关于"), this, &MainWindow::onShowAbout);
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
    if (const std::optional<QString> path = m_platform.runFileDialog(*通用对话框2))
        openSource(*path);
}

void MainWindow::onSourceDropped(const QString &path)
{
    openSource(path);
}

// Opening a source file, however it was chosen.
void MainWindow::openSource(const QString &path)
{
    const ReadFile file = readWholeFile(path);
    if (file.error) {
        m_platform.showWarning(this,
                               QStringLiteral("无法打开源文件“%1”：%2").arg(path, *file.error));
        return;
    }
    const DecodedText decoded = decodeGbk(file.bytes);
    m_lineEnd = decoded.lineEnd;
    编辑框1->setPlainText(decoded.text);
    // Saving now would silently drop everything from the zero byte on.
    if (decoded.cutAt)
        m_platform.showWarning(
            this,
            QStringLiteral("源文件“%1”的第 %2 个字节是零字节，只载入了它前面的 %3 "
                           "个字节。保存时，零字节及其后的内容不会写回文件。")
                .arg(path)
                .arg(*decoded.cutAt + 1)
                .arg(*decoded.cutAt));
}

void MainWindow::onSaveSource()
{
    const std::optional<QByteArray> source = encodedSource(QStringLiteral("无法保存源文件：%1"));
    if (!source)
        return;
    saveThroughDialog(*通用对话框1, QStringLiteral(".rrr"), *source,
                      QStringLiteral("无法写入源文件“%1”：%2"));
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
// always, as the file names of this program have always been formed.
void MainWindow::saveThroughDialog(QFileDialog &dialog, const QString &extension,
                                   const QByteArray &bytes, const QString &failure)
{
    const std::optional<QString> chosen = m_platform.runFileDialog(dialog);
    if (!chosen)
        return;
    const QString path = *chosen + extension;
    if (const std::optional<QString> reason = writeWholeFile(path, bytes))
        m_platform.showWarning(this, failure.arg(path, *reason));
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

// The page the editor's text translates into; nothing when the text cannot
// be written as GBK (the warning says why).
std::optional<QByteArray> MainWindow::translatedSource(const QString &refusal)
{
    const std::optional<QByteArray> source = encodedSource(refusal);
    if (!source)
        return std::nullopt;
    return QByteArray::fromStdString(translateSource(view(*source)));
}

void MainWindow::onCompilePage()
{
    std::optional<QByteArray> page = translatedSource(QStringLiteral("无法编译成网页：%1"));
    if (!page)
        return;
    m_pageText = std::move(*page);
    编辑框2->setPlainText(decodeGbk(m_pageText).text);
    saveThroughDialog(*通用对话框3, QStringLiteral(".htm"), m_pageText,
                      QStringLiteral("无法写入网页文件“%1”：%2"));
}

// The page as a compile would write it, in a folder of the program's own that
// goes when the program ends; each preview gets a new name so that a browser
// never shows an older one from its cache.
void MainWindow::onPreviewPage()
{
    const std::optional<QByteArray> page = translatedSource(QStringLiteral("无法预览网页：%1"));
    if (!page)
        return;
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
