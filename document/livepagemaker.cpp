/*
 * Turns editor changes into preview pages. onTextChanged arms two single-shot timers, and makeNow
 * copies the text and runs the static make on a one-thread pool; if a page is already being made,
 * it sets m_again instead. onMade stores the result for takePage(), records its source size for
 * large(), emits pageReady and starts any pending page. Nothing is made outside start() and
 * stop().
 */
#include "document/livepagemaker.h"

#include "document/pagesettings.h"

#include <QFutureWatcher>
#include <QTextDocument>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <string_view>

namespace tesselvo {

namespace {

std::string_view view(const QByteArray &bytes)
{
    // Borrows the bytes without copying, so the view is valid only while `bytes` lives unchanged.
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

} // namespace

LivePageMaker::LivePageMaker(QTextDocument *text, const PageSettings &settings, QObject *parent)
    : QObject(parent), m_text(text), m_settings(settings)
{
    m_pause = new QTimer(this);
    m_pause->setSingleShot(true);
    m_longest = new QTimer(this);
    m_longest->setSingleShot(true);
    m_making = new QFutureWatcher<LivePage>(this);
    // Pages are made one at a time, below the editor's priority.
    m_thread = new QThreadPool(this);
    m_thread->setMaxThreadCount(1);
    m_thread->setThreadPriority(QThread::LowPriority);
    connect(m_pause, &QTimer::timeout, this, &LivePageMaker::makeNow);
    connect(m_longest, &QTimer::timeout, this, &LivePageMaker::makeNow);
    connect(m_making, &QFutureWatcher<LivePage>::finished, this, &LivePageMaker::onMade);
    connect(m_text, &QTextDocument::contentsChanged, this, &LivePageMaker::onTextChanged);
    connect(&m_settings, &PageSettings::changed, this, [this] {
        if (m_started)
            makeNow();
    });
}

// A page still being made is waited for: it holds nothing of this object,
// but its thread is this object's.
LivePageMaker::~LivePageMaker()
{
    // Disconnecting first keeps a page that finishes during the wait from reaching onMade.
    m_making->disconnect(this);
    m_thread->waitForDone();
}

void LivePageMaker::start()
{
    m_started = true;
}

void LivePageMaker::stop()
{
    m_started = false;
    m_pause->stop();
    m_longest->stop();
    m_again = false;
    m_made.reset();
}

bool LivePageMaker::large() const
{
    // Takes the larger of the last page's GBK byte count and the editor's character count, so a
    // text cut below the limit counts as large until a page of it is made.
    return std::max<qsizetype>(m_sourceSize, m_text->characterCount()) > kLargeText;
}

void LivePageMaker::onTextChanged()
{
    if (!m_started)
        return;
    // A large text only pushes back the long pause and drops the longest wait, so its page comes
    // only after typing stops for kLargePauseMs.
    if (large()) {
        m_longest->stop();
        m_pause->start(kLargePauseMs);
        return;
    }
    m_pause->start(kPauseMs);
    // Started only when idle, so during steady typing it fires kLongestWaitMs after the first
    // change while m_pause keeps being pushed back.
    if (!m_longest->isActive())
        m_longest->start(kLongestWaitMs);
}

// The text is taken here, on the window's thread; the page is made on
// another. One page is made at a time: changes while it is made are taken
// in as soon as it is done.
void LivePageMaker::makeNow()
{
    if (!m_started)
        return;
    m_pause->stop();
    m_longest->stop();
    if (m_making->isRunning()) {
        m_again = true;
        return;
    }
    // QtConcurrent::run copies the arguments, so the worker never reads the editor or the settings
    // object.
    m_making->setFuture(QtConcurrent::run(m_thread, &LivePageMaker::make, m_text->toPlainText(),
                                          m_settings.lineEnd(), m_settings.options()));
}

LivePage LivePageMaker::make(const QString &text, LineEnd lineEnd, const PageOptions &options)
{
    LivePage made;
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
    // For the source "ab\ncd\n" this gives 0, 3, 6; the last entry is the byte after the final
    // line end.
    for (qsizetype i = made.source.indexOf('\n'); i >= 0; i = made.source.indexOf('\n', i + 1))
        made.lineStarts.push_back(static_cast<std::uint64_t>(i + 1));
    return made;
}

std::unique_ptr<LivePage> LivePageMaker::takePage()
{
    return std::move(m_made);
}

void LivePageMaker::onMade()
{
    // A page that finishes after stop() is thrown away, so m_made stays empty.
    if (!m_started)
        return;
    m_made = std::make_unique<LivePage>(m_making->future().takeResult());
    m_sourceSize = m_made->source.size();
    emit pageReady();
    if (m_again) {
        m_again = false;
        makeNow();
    }
}

} // namespace tesselvo
