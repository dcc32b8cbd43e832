#include "compiler/parallelpage.h"

#include "compiler/translate.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tesselvo {

std::size_t lastCleanCut(std::string_view text)
{
    std::size_t at = text.size();
    // Stretches of Chinese text, eight high bytes at a time.
    while (at >= 9) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + at - 9, 8);
        if ((word & 0x8080808080808080ULL) != 0x8080808080808080ULL)
            break;
        at -= 8;
    }
    for (; at >= 2; --at) {
        const auto before = static_cast<unsigned char>(text[at - 2]);
        const auto last = static_cast<unsigned char>(text[at - 1]);
        // Bytes below 0x80 belong to no keyword, whose characters are all
        // two high bytes; the last one ends a character, as it cannot
        // begin one of two bytes.
        if (last < 0x80 && before < 0x80)
            return at;
    }
    return 0;
}

bool makesOnThreads(const PageOptions &options)
{
    return !options.utf8;
}

namespace {

// Whether `text` ends inside a command, given whether it starts in one: the
// last "<" or ">" decides. Read from the end, eight bytes at a time.
bool endsInside(std::string_view text, bool startsInside)
{
    std::size_t at = text.size();
    while (at >= 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + at - 8, 8);
        // A zero byte of word ^ "<<<<<<<<" or of word ^ ">>>>>>>>" (the
        // two differ in bit 1 alone): some byte is a bracket.
        const std::uint64_t v = (word | 0x0202020202020202ULL) ^ 0x3E3E3E3E3E3E3E3EULL;
        if ((v - 0x0101010101010101ULL) & ~v & 0x8080808080808080ULL)
            break;
        at -= 8;
    }
    for (; at > 0; --at) {
        if (text[at - 1] == '<')
            return true;
        if (text[at - 1] == '>')
            return false;
    }
    return startsInside;
}

// What the threads share. Reading and writing each go one part at a time,
// in order, under their own lock; translating a part that stands on its own
// needs no lock at all.
class Workshop
{
public:
    Workshop(const PageStream &stream, std::size_t partSize, unsigned threads, bool commandsOnly)
        : m_stream(stream), m_partSize(partSize), m_commandsOnly(commandsOnly),
          m_limit(4 * std::size_t(threads) + 4)
    {
        m_ordered.setCommandsOnly(commandsOnly);
    }

    bool commandsOnly() const { return m_commandsOnly; }

    struct Part
    {
        std::uint64_t number = 0;
        // The bytes, in room that is kept from part to part and never
        // cleared: a part is read over the last one.
        std::unique_ptr<char[]> room;
        std::size_t roomSize = 0;
        std::string_view text;
        bool fresh = true; // starts at a clean cut (or the text's start)
        bool clean = true; // ends at a clean cut (or the text's end)
        bool inside = false; // commands only: starts inside a command
    };

    // The next part, in `part`; false when the text has ended or the
    // making stopped.
    bool take(Part &part)
    {
        std::lock_guard<std::mutex> lock(m_reading);
        if (m_ended || stopped())
            return false;
        const std::size_t had = m_carry.size();
        if (part.roomSize < had + m_partSize) {
            part.roomSize = had + m_partSize;
            part.room.reset(new char[part.roomSize]);
        }
        char *bytes = part.room.get();
        std::memcpy(bytes, m_carry.data(), had);
        m_carry.clear();
        std::size_t got = 0;
        while (got < m_partSize) {
            const std::size_t n = m_stream.read(bytes + had + got, m_partSize - got);
            if (n == 0) {
                m_ended = true;
                break;
            }
            got += n;
        }
        part.text = std::string_view(bytes, had + got);
        part.number = m_parts++;
        part.fresh = m_nextFresh;
        part.clean = true;
        if (!m_ended) {
            const std::size_t cut = lastCleanCut(part.text);
            if (cut > 0) {
                m_carry.assign(part.text.substr(cut));
                part.text = part.text.substr(0, cut);
            } else {
                part.clean = false;
            }
        }
        m_nextFresh = part.clean;
        part.inside = m_nextInside;
        if (m_commandsOnly)
            m_nextInside = endsInside(part.text, m_nextInside);
        // An empty end needs a turn only to finish a part carried on.
        return !(part.text.empty() && part.fresh);
    }

    // Room for a part's page: one a written page left, or a new one while
    // fewer than the limit are out; else it waits for one. It comes back
    // with giveBack, or when its page is written.
    std::string room()
    {
        std::unique_lock<std::mutex> lock(m_writing);
        m_turn.wait(lock, [&] { return !m_free.empty() || m_out < m_limit || stopped(); });
        ++m_out;
        if (m_free.empty())
            return std::string();
        std::string page = std::move(m_free.back());
        m_free.pop_back();
        page.clear();
        return page;
    }

    void giveBack(std::string page)
    {
        std::lock_guard<std::mutex> lock(m_writing);
        m_free.push_back(std::move(page));
        --m_out;
        m_turn.notify_all();
    }

    // Hands in the page of a part that stood on its own. Whoever finds the
    // next page to be written waiting writes it, and those after it that
    // are in, so nobody waits for a turn to write.
    void handIn(std::uint64_t number, std::string page)
    {
        std::unique_lock<std::mutex> lock(m_writing);
        m_waiting.emplace(number, std::move(page));
        writeWaiting(lock);
    }

    // A part that carries on from the one before is translated by `work`
    // when all before it are written, and written at once.
    template<typename Work>
    void inTurn(std::uint64_t number, Work work)
    {
        std::unique_lock<std::mutex> lock(m_writing);
        m_turn.wait(lock, [&] { return (m_written == number && !m_busy) || stopped(); });
        if (stopped())
            return;
        m_busy = true;
        lock.unlock();
        const std::string_view page = work(m_ordered);
        lock.lock();
        writeNext(lock, page);
        writeWaiting(lock);
    }

    void stop() { m_stopped.store(true); }
    bool stopped() const { return m_stopped.load(); }

    void fail(std::exception_ptr e)
    {
        std::lock_guard<std::mutex> lock(m_writing);
        if (!m_error)
            m_error = e;
        stop();
        m_turn.notify_all();
    }
    std::exception_ptr error() const { return m_error; }

private:
    const PageStream &m_stream;
    const std::size_t m_partSize;
    const bool m_commandsOnly;
    std::mutex m_reading;
    std::string m_carry;
    std::uint64_t m_parts = 0;
    bool m_ended = false;
    bool m_nextFresh = true;
    bool m_nextInside = false; // commands only: the next part starts inside a command

    // Writes the waiting pages that come next, outside the lock; one thread
    // at a time.
    void writeWaiting(std::unique_lock<std::mutex> &lock)
    {
        while (!m_busy && !stopped()) {
            const auto next = m_waiting.find(m_written);
            if (next == m_waiting.end())
                break;
            std::string page = std::move(next->second);
            m_waiting.erase(next);
            writeNext(lock, page);
            m_free.push_back(std::move(page));
            --m_out;
        }
    }

    // Writes the page of the next part outside the lock, which is held on
    // entry and again on return.
    void writeNext(std::unique_lock<std::mutex> &lock, std::string_view page)
    {
        m_busy = true;
        lock.unlock();
        const bool written = page.empty() || m_stream.write(page);
        lock.lock();
        m_busy = false;
        if (!written)
            stop();
        ++m_written;
        m_turn.notify_all();
    }

    std::mutex m_writing;
    std::condition_variable m_turn;
    std::uint64_t m_written = 0; // parts written
    bool m_busy = false; // a thread is writing
    std::map<std::uint64_t, std::string> m_waiting; // pages handed in early
    std::vector<std::string> m_free; // room of pages written
    std::size_t m_out = 0; // rooms given out and not back
    std::size_t m_limit;
    Translator m_ordered; // for the parts that carry on from the one before
    std::atomic<bool> m_stopped {false};
    std::exception_ptr m_error;
};

// Room for a page is taken before a part, so that the part next to be
// written never waits for room that parts after it hold.
void work(Workshop &shop)
{
    Workshop::Part part;
    Translator translator;
    translator.setCommandsOnly(shop.commandsOnly());
    for (;;) {
        std::string page = shop.room();
        if (!shop.take(part)) {
            shop.giveBack(std::move(page));
            return;
        }
        if (part.fresh && part.clean) {
            // A part of its own: translated beside the others.
            translator.setStartsInside(part.inside);
            translator.feed(part.text, page);
            translator.finish(page);
            shop.handIn(part.number, std::move(page));
            continue;
        }
        shop.inTurn(part.number, [&](Translator &ordered) -> std::string_view {
            if (part.fresh)
                ordered.setStartsInside(part.inside);
            ordered.feed(part.text, page);
            if (part.clean)
                ordered.finish(page);
            return page;
        });
        shop.giveBack(std::move(page));
    }
}

} // namespace

bool makePageOnThreads(const PageOptions &options, const PageStream &stream, unsigned threads,
                       std::size_t partSize)
{
    const std::string_view declaration = charsetDeclaration(options);
    if (!declaration.empty() && !stream.write(declaration))
        return false;
    Workshop shop(stream, partSize > 0 ? partSize : 1, std::max(threads, 1u), options.commandsOnly);
    const auto guarded = [&shop] {
        try {
            work(shop);
        } catch (...) {
            shop.fail(std::current_exception());
        }
    };
    std::vector<std::thread> helpers;
    for (unsigned n = 1; n < threads; ++n)
        helpers.emplace_back(guarded);
    guarded();
    for (std::thread &helper : helpers)
        helper.join();
    if (shop.error())
        std::rethrow_exception(shop.error());
    return !shop.stopped();
}

} // namespace tesselvo
