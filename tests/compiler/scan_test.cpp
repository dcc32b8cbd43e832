// The walk's 64-byte blocks, the places where a text may be cut, and pages
// made on several threads.

#include "compiler/blockscan.h"
#include "compiler/compile.h"
#include "compiler/parallelpage.h"
#include "compiler/translate.h"
#include "compiler/translationtable.h"
#include "gbk/gbkbytes.h"
#include "memorytext.h"
#include "randomtext.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <random>
#include <string>
#include <tuple>
#include <vector>

using testsupport::hex;
using testsupport::randomText;

namespace {

std::vector<std::uint32_t> keywordPrefixes()
{
    std::vector<std::uint32_t> prefixes;
    for (const auto &pass : tesselvo::translationTable()) {
        std::uint32_t prefix;
        std::memcpy(&prefix, pass.keyword.data(), 4);
        prefixes.push_back(prefix);
    }
    return prefixes;
}

// Bytes as they come in Chinese text with markup: mostly lead and trail
// bytes, some ASCII, now and then a byte that is neither.
std::string randomBytes(std::mt19937 &rng, std::size_t size)
{
    std::string bytes;
    while (bytes.size() < size) {
        switch (rng() % 4) {
        case 0:
            bytes += static_cast<char>(rng() % 0x80);
            break;
        case 1:
            bytes += static_cast<char>(0x80 + rng() % 0x80);
            break;
        default:
            bytes += randomText(rng).substr(0, 6);
            break;
        }
    }
    bytes.resize(size);
    return bytes;
}

} // namespace

TEST(BlockScan, SecondBytesAreThoseOfReadingCharacterByCharacter)
{
    std::mt19937 rng(5);
    for (int i = 0; i < 300; ++i) {
        const std::string text = randomBytes(rng, 64 * 8 + 1);
        const auto *b = reinterpret_cast<const unsigned char *>(text.data());
        std::uint64_t carry = 0;
        std::size_t next = 0; // where the next character starts
        for (std::size_t block = 0; block < 8; ++block) {
            std::uint64_t pairs = 0;
            for (std::size_t k = 0; k < 64; ++k) {
                const std::size_t at = block * 64 + k;
                if (tesselvo::gbk::isLeadByte(b[at]) && tesselvo::gbk::isTrailByte(b[at + 1]))
                    pairs |= std::uint64_t(1) << k;
            }
            const std::uint64_t second = tesselvo::blockscan::secondBytes(pairs, carry);
            // A character begun in the block before ends at byte 0.
            std::uint64_t expected = next > block * 64 ? 1 : 0;
            for (; next < (block + 1) * 64; ++next) {
                if (tesselvo::gbk::charLengthAt(text, next) == 2) {
                    ++next;
                    if (next < (block + 1) * 64)
                        expected |= std::uint64_t(1) << (next - block * 64);
                }
            }
            ASSERT_EQ(second, expected) << "block " << block << " of " << hex(text);
            ASSERT_EQ(carry, next > (block + 1) * 64 ? 1u : 0u) << hex(text);
        }
    }
}

TEST(BlockScan, MarksEveryKeywordWhereverItStands)
{
    const tesselvo::blockscan::Filter filter(keywordPrefixes());
    std::mt19937 rng(11);
    std::vector<tesselvo::blockscan::Masks> masks(1);
    for (const auto &pass : tesselvo::translationTable()) {
        for (std::size_t at = 0; at < 64; ++at) {
            std::string block = randomBytes(rng, 64 + tesselvo::blockscan::kReadsPast);
            block.replace(at, std::min(pass.keyword.size(), block.size() - at),
                          pass.keyword.substr(0, block.size() - at));
            for (const bool vector : {false, true}) {
                const auto *bytes = reinterpret_cast<const unsigned char *>(block.data());
                if (vector)
                    filter.scan(bytes, 1, masks.data());
                else
                    filter.scanPortable(bytes, 1, masks.data());
                ASSERT_TRUE(masks[0].candidates >> at & 1) << "pass " << pass.number << " at " << at;
                ASSERT_TRUE(masks[0].pairs >> at & 1) << "pass " << pass.number << " at " << at;
            }
        }
    }
}

TEST(BlockScan, VectorAndPortableAgree)
{
    if (!tesselvo::blockscan::Filter::vectorised())
        GTEST_SKIP() << "this processor has no vector instructions the walk uses";
    const tesselvo::blockscan::Filter filter(keywordPrefixes());
    std::mt19937 rng(13);
    for (int i = 0; i < 200; ++i) {
        const std::size_t blocks = 1 + rng() % 20;
        const std::string text = randomBytes(rng, blocks * 64 + tesselvo::blockscan::kReadsPast);
        const auto *bytes = reinterpret_cast<const unsigned char *>(text.data());
        std::vector<tesselvo::blockscan::Masks> vector(blocks), portable(blocks);
        filter.scan(bytes, blocks, vector.data());
        filter.scanPortable(bytes, blocks, portable.data());
        for (std::size_t n = 0; n < blocks; ++n) {
            ASSERT_EQ(vector[n].pairs, portable[n].pairs) << hex(text);
            ASSERT_EQ(vector[n].candidates, portable[n].candidates) << hex(text);
        }
        // The brackets, both ways, against the bytes read one by one here.
        std::vector<tesselvo::blockscan::Brackets> found(blocks), foundPortable(blocks);
        tesselvo::blockscan::findBrackets(bytes, blocks, found.data());
        tesselvo::blockscan::findBracketsPortable(bytes, blocks, foundPortable.data());
        for (std::size_t at = 0; at < blocks * 64; ++at) {
            const std::size_t n = at / 64, k = at % 64;
            for (const auto &b : {found[n], foundPortable[n]}) {
                ASSERT_EQ(b.opens >> k & 1, text[at] == '<' ? 1u : 0u) << at << " " << hex(text);
                ASSERT_EQ(b.closes >> k & 1, text[at] == '>' ? 1u : 0u) << at << " " << hex(text);
            }
        }
    }
}

TEST(CleanCut, BothSidesTranslateOnTheirOwn)
{
    std::mt19937 rng(23);
    int cuts = 0;
    // Half the texts are made of the two keywords whose passes resume past
    // what they write (普通字体颜色, 换行) and short line ends, so that a
    // cut often falls within a resume point's reach.
    const std::string reaching[] = {"\xC6\xD5\xCD\xA8\xD7\xD6\xCC\xE5\xD1\xD5\xC9\xAB",
                                    "\xBB\xBB\xD0\xD0", "\n", "\r\n", "a"};
    for (int i = 0; i < 2000; ++i) {
        std::string text;
        for (int n = static_cast<int>(rng() % 5); n >= 0; --n)
            text += randomText(rng);
        if (i % 2) {
            text.clear();
            for (int n = static_cast<int>(rng() % 30); n >= 0; --n)
                text += reaching[rng() % std::size(reaching)];
        }
        const std::string whole = tesselvo::translateSource(text);
        const std::size_t at = tesselvo::lastCleanCut(text.substr(0, rng() % (text.size() + 1)));
        if (at == 0)
            continue;
        ++cuts;
        const std::string_view view(text);
        ASSERT_EQ(hex(tesselvo::translateSource(view.substr(0, at))
                      + tesselvo::translateSource(view.substr(at))),
                  hex(whole))
            << "cut at " << at << " of " << hex(text);
    }
    EXPECT_GT(cuts, 500);
}

TEST(CleanCut, OnlyAfterBytesNoKeywordHolds)
{
    EXPECT_EQ(tesselvo::lastCleanCut(""), 0u);
    EXPECT_EQ(tesselvo::lastCleanCut(">\n"), 2u);
    EXPECT_EQ(tesselvo::lastCleanCut("a\r\n\xBB\xBB\xD0\xD0"), 3u);
    EXPECT_EQ(tesselvo::lastCleanCut("\xB0\x41\x41\xBB\xBB"), 3u);
    // A high byte before: a keyword may end there (换行 and its resume
    // point two bytes on), or the last byte may be the second of a
    // character.
    EXPECT_EQ(tesselvo::lastCleanCut("\xBB\xBB\xD0\xD0\n"), 0u);
    EXPECT_EQ(tesselvo::lastCleanCut("\xBB\xBB\xD0\xD0\xB0\x41"), 0u);
}

// ---- Pages made on several threads ----

class PageOnThreads : public ::testing::TestWithParam<std::tuple<unsigned, std::size_t>>
{};

namespace {

// Texts of every kind of part: keywords dense, lines, and long stretches
// with no clean cut, so parts carry on from one another.
std::string threadText(std::mt19937 &rng)
{
    std::string text;
    while (text.size() < 6000) {
        if (rng() % 5 == 0) {
            for (int n = static_cast<int>(rng() % 200); n > 0; --n)
                text += tesselvo::translationTable()[rng() % tesselvo::kTranslationPassCount].keyword;
        } else {
            text += randomText(rng);
        }
    }
    return text;
}

} // namespace

TEST_P(PageOnThreads, SameAsTheWholeTextTranslatedAtOnce)
{
    const auto [threads, partSize] = GetParam();
    std::mt19937 rng(threads * 1000 + static_cast<unsigned>(partSize));
    for (int i = 0; i < 12; ++i) {
        const std::string text = threadText(rng);
        tesselvo::PageOptions options;
        options.declareCharset = i % 2 == 1;
        testsupport::MemoryText memory(text);
        const auto stream = memory.stream([&, partSize = partSize] { return 1 + rng() % (2 * partSize); });
        ASSERT_TRUE(tesselvo::makePageOnThreads(options, stream, threads, partSize));
        ASSERT_EQ(hex(memory.page), hex(tesselvo::makePage(text, options).page))
            << "input " << hex(text);
    }
}

INSTANTIATE_TEST_SUITE_P(Parts, PageOnThreads,
                         ::testing::Combine(::testing::Values(1u, 2u, 4u),
                                            ::testing::Values(std::size_t(1), std::size_t(7),
                                                              std::size_t(64), std::size_t(1000),
                                                              std::size_t(1) << 16)));

TEST(PageOnThreads, AFailedWriteStopsTheMaking)
{
    std::mt19937 rng(3);
    std::string text;
    while (text.size() < 200000)
        text += randomText(rng);
    for (const unsigned threads : {1u, 2u, 4u}) {
        std::size_t writes = 0, writesAfter = 0;
        bool failed = false;
        testsupport::MemoryText memory(text);
        tesselvo::PageStream stream = memory.stream();
        stream.write = [&](std::string_view) {
            writesAfter += failed;
            failed = ++writes == 3;
            return !failed;
        };
        EXPECT_FALSE(tesselvo::makePageOnThreads({}, stream, threads, 1000));
        EXPECT_EQ(writesAfter, 0u) << threads << " threads";
        // Reading stops too, within the parts whose pages may be out at
        // once (four a thread and four more) and those the threads hold.
        EXPECT_LT(memory.taken(), (3u + 5u * threads + 5u) * 1000u) << threads << " threads";
    }
}

TEST(PageOnThreads, FinishesWhenWritingLagsBehind)
{
    // A writer that now and then takes its time lets the threads run ahead
    // with many small parts: they must neither wait for each other forever
    // nor write out of order. Run aside, so that a hang fails the test.
    std::mt19937 rng(29);
    std::string text;
    while (text.size() < 30000)
        text += randomText(rng);
    const std::string expected = tesselvo::makePage(text, {}).page;
    for (const unsigned threads : {2u, 3u, 4u, 8u}) {
        struct Run
        {
            std::mutex lock;
            std::condition_variable done;
            bool finished = false;
            std::string text, page;
            std::size_t writes = 0;
        };
        auto run = std::make_shared<Run>();
        run->text = text;
        std::thread([run, threads] {
            testsupport::MemoryText memory(run->text);
            tesselvo::PageStream stream = memory.stream([] { return std::size_t(5); });
            stream.write = [&](std::string_view part) {
                if (++run->writes % 16 == 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                run->page += part;
                return true;
            };
            tesselvo::makePageOnThreads({}, stream, threads, 8);
            std::lock_guard<std::mutex> guard(run->lock);
            run->finished = true;
            run->done.notify_all();
        }).detach();
        std::unique_lock<std::mutex> guard(run->lock);
        ASSERT_TRUE(run->done.wait_for(guard, std::chrono::seconds(60), [&] { return run->finished; }))
            << threads << " threads: no end";
        EXPECT_TRUE(run->page == expected) << threads << " threads";
    }
}
