#include "livepreview.h"

#include "pageactions.h"
#include "platform.h"
#include "settings.h"
#include "sourcedocument.h"

#include <QFileInfo>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextBlock>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <string_view>

namespace tesselvo {

namespace {

constexpr char16_t kPlaceKey[] = u"preview/geometry";
// The source files whose page may run its own scripts in the preview.
constexpr char16_t kScriptsKey[] = u"preview/scriptsFor";
// A new window's size when the screen has room for it.
constexpr int kWidth = 640;
constexpr int kHeight = 600;

std::string_view view(const QByteArray &bytes)
{
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

} // namespace

LivePreview::LivePreview(QPlainTextEdit *editor, SourceDocument &document, PageActions &pages,
                         Platform &platform, QWidget *owner)
    : QObject(owner), m_editor(editor), m_document(document), m_pages(pages),
      m_platform(platform), m_owner(owner)
{
    m_pause = new QTimer(this);
    m_pause->setSingleShot(true);
    m_longest = new QTimer(this);
    m_longest->setSingleShot(true);
    m_follow = new QTimer(this);
    m_follow->setSingleShot(true);
    m_follow->setInterval(kFollowMs);
    m_making = new QFutureWatcher<PreviewMade>(this);
    // Pages are made one at a time, below the editor's priority.
    m_thread = new QThreadPool(this);
    m_thread->setMaxThreadCount(1);
    m_thread->setThreadPriority(QThread::LowPriority);
    connect(m_pause, &QTimer::timeout, this, &LivePreview::update);
    connect(m_longest, &QTimer::timeout, this, &LivePreview::update);
    connect(m_follow, &QTimer::timeout, this, &LivePreview::followCaret);
    connect(m_making, &QFutureWatcher<PreviewMade>::finished, this, &LivePreview::onMade);
    connect(m_editor, &QPlainTextEdit::textChanged, this, &LivePreview::onTextChanged);
    connect(m_editor, &QPlainTextEdit::cursorPositionChanged, this, [this] {
        if (m_window)
            m_follow->start();
    });
    // Other options, or a folder of its own once the text is saved
    // elsewhere: the page changes with them.
    connect(&m_pages, &PageActions::optionsChanged, this, [this] {
        if (m_window)
            update();
    });
    connect(&m_document, &SourceDocument::stateChanged, this, [this] {
        if (!m_window)
            return;
        if (m_scriptsPath != m_document.path())
            m_window->setScriptsAllowed(scriptsAllowed());
        if (m_window->property("folder").toString() != folder())
            update();
    });
}

// A page still being made is waited for: it holds nothing of this object,
// but its thread is this object's.
LivePreview::~LivePreview()
{
    m_making->disconnect(this);
    m_thread->waitForDone();
}

void LivePreview::setWindowMaker(WindowMaker maker)
{
    m_makeWindow = std::move(maker);
}

void LivePreview::open()
{
    if (!m_makeWindow)
        return;
    if (!m_window) {
        m_window = m_makeWindow(m_owner);
        m_window->setWindowFlag(Qt::Window);
        connect(m_window, &PagePreview::closed, this, &LivePreview::close);
        connect(m_window, &PagePreview::textClicked, this, &LivePreview::showInSource);
        connect(m_window, &PagePreview::scriptsAllowedChosen, this, &LivePreview::rememberScripts);
        m_window->setScriptsAllowed(scriptsAllowed());
        placeWindow();
        // The person goes on writing.
        m_window->setAttribute(Qt::WA_ShowWithoutActivating);
        m_window->show();
        update();
        return;
    }
    m_window->show();
    m_window->raise();
}

// Its work stops with it; the window goes, and with it the engine's
// process.
void LivePreview::close()
{
    m_pause->stop();
    m_longest->stop();
    m_follow->stop();
    m_again = false;
    m_shown.reset();
    if (!m_window)
        return;
    saveWindowPlace();
    PagePreview *window = m_window;
    m_window = nullptr;
    window->disconnect(this);
    window->hide();
    window->deleteLater();
}

// Where it was last time; a new one stands to the right of the owner where
// the screen has room, else to its left, else as far right as it goes.
void LivePreview::placeWindow()
{
    const QByteArray saved = programSettings()->value(kPlaceKey).toByteArray();
    if (!saved.isEmpty() && m_window->restoreGeometry(saved))
        return;
    const QRect owner = m_owner->frameGeometry();
    QScreen *screen = m_owner->screen() ? m_owner->screen() : QGuiApplication::primaryScreen();
    const QRect room = screen->availableGeometry();
    const int width = std::min(kWidth, room.width());
    const int height = std::min(std::max(kHeight, owner.height()), room.height());
    int x = owner.right() + 1;
    if (x + width > room.right() + 1)
        x = owner.left() - width >= room.left() ? owner.left() - width : room.right() + 1 - width;
    const int y = std::clamp(owner.top(), room.top(), room.bottom() + 1 - height);
    m_window->resize(width, height);
    m_window->move(std::max(x, room.left()), y);
}

void LivePreview::saveWindowPlace()
{
    programSettings()->setValue(kPlaceKey, m_window->saveGeometry());
}

bool LivePreview::large() const
{
    return std::max<qsizetype>(m_sourceSize, m_editor->document()->characterCount()) > kLargeText;
}

void LivePreview::onTextChanged()
{
    if (!m_window)
        return;
    if (large()) {
        m_longest->stop();
        m_pause->start(kLargePauseMs);
        return;
    }
    m_pause->start(kPauseMs);
    if (!m_longest->isActive())
        m_longest->start(kLongestWaitMs);
}

// The text is taken here, on the window's thread; the page is made on
// another. One page is made at a time: changes while it is made are taken
// in as soon as it is done.
void LivePreview::update()
{
    if (!m_window)
        return;
    m_pause->stop();
    m_longest->stop();
    if (m_making->isRunning()) {
        m_again = true;
        return;
    }
    m_making->setFuture(QtConcurrent::run(m_thread, &LivePreview::make, m_editor->toPlainText(),
                                          m_document.lineEnd(), m_pages.options()));
}

PreviewMade LivePreview::make(const QString &text, LineEnd lineEnd, const PageOptions &options)
{
    PreviewMade made;
    EncodedText encoded = encodeGbk(text, lineEnd);
    if (encoded.error) {
        made.refusal = QStringLiteral("预览没有更新：%1").arg(encoded.error->message());
        return made;
    }
    made.source = std::move(encoded.bytes);
    MappedPage mapped = makeMappedPage(view(made.source), options);
    if (mapped.failure) {
        made.refusal = QStringLiteral("预览没有更新：第 %1 行第 %2 列的字节不是 GBK 文字，"
                                      "无法做成 UTF-8 网页。")
                           .arg(mapped.failure->line)
                           .arg(mapped.failure->column);
        return made;
    }
    made.page = QByteArray::fromStdString(mapped.page);
    made.charset = options.utf8 ? QByteArrayLiteral("UTF-8") : QByteArrayLiteral("GBK");
    made.map = std::move(mapped.map);
    made.texts = PageTexts(made.page, options.utf8);
    made.lineStarts.push_back(0);
    for (qsizetype i = made.source.indexOf('\n'); i >= 0; i = made.source.indexOf('\n', i + 1))
        made.lineStarts.push_back(static_cast<std::uint64_t>(i + 1));
    return made;
}

void LivePreview::onMade()
{
    if (!m_window)
        return;
    auto made = std::make_unique<PreviewMade>(m_making->future().takeResult());
    m_sourceSize = made->source.size();
    const QString largeNote = large()
        ? QStringLiteral("文本超过 %1 MB：停止输入 %2 秒后才更新预览。")
              .arg(kLargeText / (1024 * 1024))
              .arg(kLargePauseMs / 1000)
        : QString();
    if (made->refusal) {
        // The page before stays, and with it what finds places in it.
        m_window->setNote(largeNote.isEmpty() ? *made->refusal : largeNote + u'\n' + *made->refusal);
    } else {
        const QString shownFolder = folder();
        m_window->setProperty("folder", shownFolder);
        m_window->showPage(made->page, made->charset, shownFolder);
        m_window->setNote(largeNote);
        m_shown = std::move(made);
        emit pageShown();
    }
    if (m_again) {
        m_again = false;
        update();
    }
}

// The text of the page at or after what the caret's place made.
void LivePreview::followCaret()
{
    if (!m_window || !m_shown)
        return;
    const std::uint64_t page
        = m_shown->map.pageOffset(sourceOffset(m_editor->textCursor().position()));
    if (const std::optional<PageTexts::Text> text = m_shown->texts.atOrAfter(page))
        m_window->showText(m_shown->texts.place(*text));
}

// The clicked text, selected in the editor, which takes the focus so that
// the person can go on writing there.
void LivePreview::showInSource(const PageTextPlace &place)
{
    if (!m_shown)
        return;
    const std::optional<PageTexts::Text> text = m_shown->texts.find(place);
    if (!text)
        return;
    QTextCursor cursor(m_editor->document());
    cursor.setPosition(position(m_shown->map.sourceOffset(text->start)));
    cursor.setPosition(position(m_shown->map.sourceOffset(text->end)), QTextCursor::KeepAnchor);
    m_editor->setTextCursor(cursor);
    m_editor->ensureCursorVisible();
    m_owner->activateWindow();
    m_editor->setFocus(Qt::OtherFocusReason);
}

// The byte of the shown page's source that the editor's `position` stands
// at, by its line and the bytes of the line before it.
std::uint64_t LivePreview::sourceOffset(int position) const
{
    const QTextBlock block = m_editor->document()->findBlock(position);
    const auto line = static_cast<std::size_t>(block.blockNumber());
    if (!block.isValid() || line >= m_shown->lineStarts.size())
        return static_cast<std::uint64_t>(m_shown->source.size());
    std::vector<qsizetype> unitOfByte;
    const QByteArray bytes = encodeGbkLine(block.text(), unitOfByte);
    const qsizetype column = position - block.position();
    qsizetype byte = 0;
    while (byte < bytes.size() && unitOfByte[static_cast<std::size_t>(byte)] < column)
        ++byte;
    return std::min<std::uint64_t>(m_shown->lineStarts[line] + static_cast<std::uint64_t>(byte),
                                   static_cast<std::uint64_t>(m_shown->source.size()));
}

// The editor's position of the shown page's source byte at `offset`.
int LivePreview::position(std::uint64_t offset) const
{
    const std::vector<std::uint64_t> &starts = m_shown->lineStarts;
    const auto line = std::upper_bound(starts.begin(), starts.end(), offset) - starts.begin() - 1;
    QTextDocument *document = m_editor->document();
    const QTextBlock block = document->findBlockByNumber(static_cast<int>(line));
    if (!block.isValid())
        return document->characterCount() - 1;
    std::vector<qsizetype> unitOfByte;
    encodeGbkLine(block.text(), unitOfByte);
    const auto byte = static_cast<std::size_t>(offset - starts[static_cast<std::size_t>(line)]);
    const qsizetype unit = byte < unitOfByte.size() ? unitOfByte[byte] : block.length() - 1;
    return block.position() + static_cast<int>(unit);
}

// The page's scripts run for the source files the person let them run
// for, and for a new text only while it stays new.
bool LivePreview::scriptsAllowed()
{
    const QString path = m_document.path();
    if (path != m_scriptsPath) {
        m_scriptsPath = path;
        m_newTextScripts = false;
    }
    if (path.isEmpty())
        return m_newTextScripts;
    return programSettings()->value(kScriptsKey).toStringList().contains(path);
}

void LivePreview::rememberScripts(bool allowed)
{
    const QString path = m_document.path();
    m_scriptsPath = path;
    if (path.isEmpty()) {
        m_newTextScripts = allowed;
        return;
    }
    const auto store = programSettings();
    QStringList paths = store->value(kScriptsKey).toStringList();
    paths.removeAll(path);
    if (allowed)
        paths.prepend(path);
    // A list for every file ever previewed would only grow.
    constexpr int kKept = 200;
    store->setValue(kScriptsKey, paths.mid(0, kKept));
}

// Relative addresses lead where the source file stands; a new text's lead
// to the documents folder.
QString LivePreview::folder() const
{
    const QString path = m_document.path();
    return path.isEmpty() ? m_platform.documentsFolder() : QFileInfo(path).absolutePath();
}

} // namespace tesselvo
