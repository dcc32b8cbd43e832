#pragma once

#include "compiler/pageoptions.h"

#include <cstddef>
#include <functional>
#include <string_view>

namespace tesselvo {

// Where `text` may be cut so that each side, translated as a text of its
// own, gives together the page of the whole: after two bytes below 0x80
// ("\r\n", ">\n", "><", "ab" and the like), which are part of no keyword
// and after which a character begins. No keyword reaches over them, and a
// pass's resume point never reaches past two bytes of text that stay as
// they are. Returns the cut nearest the end, 0 when there is none.
std::size_t lastCleanCut(std::string_view text);

// Where the text comes from and the page goes. Both are called by one
// thread at a time, in the text's order.
struct PageStream
{
    // Fills at most `size` bytes at `into`; 0 at the end of the text.
    std::function<std::size_t(char *into, std::size_t size)> read;
    // Takes the next stretch of the page; false stops the making.
    std::function<bool(std::string_view page)> write;
};

// Whether makePageOnThreads makes pages with these options (the GBK page,
// with its declaration or without, of the whole text or of its commands
// alone). A part of a commands-only page starts inside a command when the
// last bracket before it is a "<".
bool makesOnThreads(const PageOptions &options);

// Makes the page of a text that arrives from `stream.read`, on `threads`
// threads: the text is read in parts of about `partSize` bytes cut at clean
// places, the parts are translated at the same time, and the page is written
// in order. A part without a clean cut carries on with the one before it,
// translated in order. Memory stays within a few parts per thread. False
// when a write failed: nothing more is written then, and reading stops
// within the few parts under way. Parts that fit the processor's cache with
// their pages are the fastest.
bool makePageOnThreads(const PageOptions &options, const PageStream &stream, unsigned threads,
                       std::size_t partSize = std::size_t(64) << 10);

} // namespace tesselvo
