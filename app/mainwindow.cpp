#include "mainwindow.h"

#include "platform.h"
#include "translate.h"
#include "wholefile.h"

#include <QEvent>
#include <QFileDialog>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <QWindow>

#include <string_view>

namespace tesselvo {

namespace {

template<typename W>
W *place(QWidget *client, W *widget, const char *name, int left, int top, int width, int height)
{
    widget->setParent(client);
    widget->setObjectName(QString::fromUtf8(name));
    widget->setGeometry(left, top, width, height);
    return widget;
}

QLabel *caption(QWidget *client, const char *name, const QString &text, int left, int top,
                int width, int height)
{
    auto *label = place(client, new QLabel(text), name, left, top, width, height);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(palette);
    return label;
}

QPlainTextEdit *editBox(QWidget *client, const char *name, int left, int top, int width, int height)
{
    auto *edit = place(client, new QPlainTextEdit, name, left, top, width, height);
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return edit;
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
    // Fixed size; corrected for the frame once the platform reports one.
    setFixedSize(kOuterWidth, kOuterHeight);
    move(kLeft, kTop);
}

void MainWindow::buildControls()
{
    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    setCentralWidget(client);

    标签1 = caption(client, "标签1", QStringLiteral("HTML函数:"), 16, 32, 56, 16);
    树型框1 = place(client, new QTreeWidget, "树型框1", 16, 56, 120, 304);
    树型框1->setHeaderHidden(true);
    标签2 = caption(client, "标签2", QStringLiteral("代码编辑框:"), 152, 32, 64, 16);
    编辑框1 = editBox(client, "编辑框1", 152, 56, 288, 304);
    标签3 = caption(client, "标签3", QStringLiteral("选择框:"), 456, 32, 48, 24);
    列表框1 = place(client, new QListWidget, "列表框1", 448, 56, 144, 304);
    编辑框2 = editBox(client, "编辑框2", 16, 400, 424, 168);
    编辑框2->setReadOnly(true);
    编辑框2->setFocusPolicy(Qt::NoFocus);
    编辑框2->hide();

    通用对话框3 = new QFileDialog(this);
    通用对话框3->setObjectName(QStringLiteral("通用对话框3"));
    通用对话框3->setAcceptMode(QFileDialog::AcceptSave);
    通用对话框3->setFileMode(QFileDialog::AnyFile);
    通用对话框3->setNameFilter(QStringLiteral("网页文件 (*.htm)"));
    // The page goes to the chosen name plus ".htm", not to the file picked,
    // so the dialog's question about replacing that file would be misleading.
    通用对话框3->setOption(QFileDialog::DontConfirmOverwrite);

    connect(树型框1, &QTreeWidget::itemActivated, this, &MainWindow::onCommandItemChosen);
    connect(编辑框1, &QPlainTextEdit::textChanged, this, &MainWindow::onSourceChanged);
    connect(列表框1, &QListWidget::itemDoubleClicked, this, &MainWindow::onSuggestionChosen);
}

void MainWindow::buildMenus()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("文件"));
    file->addAction(QStringLiteral("打开"), this, &MainWindow::onOpenSource);
    file->addAction(QStringLiteral("保存"), this, &MainWindow::onSaveSource);
    file->addAction(QStringLiteral("字体"), this, &MainWindow::onChooseFont);
    file->addAction(QStringLiteral("查看颜色图表"), this, &MainWindow::onShowColourChart);
    file->addAction(QStringLiteral("编译成网页"), this, &MainWindow::onCompilePage);

    QMenu *help = menuBar()->addMenu(QStringLiteral("帮助"));
    help->addAction(QStringLiteral("编辑格式"), this, &MainWindow::onShowEditFormat);
    help->addAction(QStringLiteral("命令后缀"), this, &MainWindow::onShowCommandSuffixes);
    help->addAction(QStringLiteral("关于"), this, &MainWindow::onShowAbout);
}

bool MainWindow::event(QEvent *e)
{
    const bool handled = QMainWindow::event(e);
    switch (e->type()) {
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Resize:
        fitOuterSize();
        break;
    default:
        break;
    }
    return handled;
}

// The window's size counts its frame; the frame is known only once the
// window is on screen, and a platform without one leaves the full size to
// the window itself.
void MainWindow::fitOuterSize()
{
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    const QSize inner(kOuterWidth - frame.left() - frame.right(),
                      kOuterHeight - frame.top() - frame.bottom());
    if (minimumSize() != inner || maximumSize() != inner)
        setFixedSize(inner);
}

void MainWindow::onMainWindowCreated() {}

void MainWindow::onOpenSource() {}

void MainWindow::onSaveSource() {}

void MainWindow::onChooseFont() {}

void MainWindow::onShowColourChart() {}

void MainWindow::onCompilePage()
{
    const EncodedText source = encodeGbk(编辑框1->toPlainText(), m_lineEnd);
    if (source.error) {
        m_platform.showWarning(this,
                               QStringLiteral("无法编译成网页：%1").arg(source.error->message()));
        return;
    }
    m_pageText = QByteArray::fromStdString(translateSource(view(source.bytes)));
    编辑框2->setPlainText(decodeGbk(m_pageText).text);

    const std::optional<QString> chosen = m_platform.runFileDialog(*通用对话框3);
    if (!chosen)
        return;
    const QString path = *chosen + QStringLiteral(".htm");
    if (const std::optional<QString> reason = writeWholeFile(path, m_pageText))
        m_platform.showWarning(this, QStringLiteral("无法写入网页文件“%1”：%2").arg(path, *reason));
}

void MainWindow::onShowEditFormat() {}

void MainWindow::onShowCommandSuffixes() {}

void MainWindow::onShowAbout() {}

void MainWindow::onCommandItemChosen() {}

void MainWindow::onSourceChanged() {}

void MainWindow::onSuggestionChosen() {}

} // namespace tesselvo
