#pragma once

#include "compiler/pagemap.h"
#include "compiler/pageoptions.h"
#include "document/pagetexts.h"
#include "files/gbktext.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QTextDocument;
class QThreadPool;
class QTimer;
template <typename T> class QFutureWatcher;

namespace tesselvo {

class PageSettings;

// A page made for the live preview, away from the typing, with what it
// takes to find a place of the source in it and back.
struct LivePage
{
    QByteArray source; // the GBK bytes the page was made from
    std::optional<QString> refusal; // why no page could be made
    QByteArray page;
    QByteArray charset;
    PageMap map;
    PageTexts texts;
    std::vector<std::uint64_t> lineStarts; // the source byte each line starts at
};

// Makes the live preview's pages while the text is written: on a thread of
// its own, a moment after typing pauses and at least once a second while
// it goes on (a large text only after a longer pause), and at once when the
// page settings change. The text is taken on the window's thread; nothing
// else waits for the page.
class LivePageMaker : public QObject
{
    Q_OBJECT

public:
    // The page is made this long after the last change, so that it is
    // drawn within a third of a second of the pause.
    static constexpr int kPauseMs = 150;
    // While typing goes on, it never waits longer than this.
    static constexpr int kLongestWaitMs = 1000;
    // Above this many bytes of source the page waits for a longer pause,
    // and only for that: taking the text from the editor, which only the
    // window's thread may do, then holds a key up by 15 ms or more.
    static constexpr qsizetype kLargeText = 2 * 1024 * 1024;
    static constexpr int kLargePauseMs = 2000;

    LivePageMaker(QTextDocument *text, const PageSettings &settings, QObject *parent);
    ~LivePageMaker() override;

    // Pages are made only between start() and stop(); stop() lets go of a
    // change not yet taken in.
    void start();
    void stop();
    // Makes a page of the text as it stands, once the one being made is
    // done.
    void makeNow();
    // Whether the text is large enough to wait for the longer pause.
    bool large() const;
    // The page made last, once; pageReady() says when there is one.
    std::unique_ptr<LivePage> takePage();

    // The made page of `text` under `options`.
    static LivePage make(const QString &text, LineEnd lineEnd, const PageOptions &options);

signals:
    void pageReady();

private:
    void onTextChanged();
    void onMade();

    QTextDocument *m_text;
    const PageSettings &m_settings;
    bool m_started = false;
    QTimer *m_pause = nullptr;
    QTimer *m_longest = nullptr;
    QFutureWatcher<LivePage> *m_making = nullptr;
    QThreadPool *m_thread = nullptr;
    bool m_again = false; // the text changed while a page was being made
    std::unique_ptr<LivePage> m_made;
    qsizetype m_sourceSize = 0; // of the last page made
};

} // namespace tesselvo
