// The page's structure, by libFuzzer: no text may crash the check, and
// every finding stands where its message says. The independent count of
// tests/support/structureplaces.h must find, at each finding's line and
// column, a "<" or a word the message quotes, and no message may quote an
// empty word; anything else aborts, with the finding on standard error.

#include "compiler/pagestructure.h"
#include "structureplaces.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte chooses the page options.
    tesselvo::PageOptions options;
    options.declareCharset = data[0] & 1;
    options.utf8 = data[0] & 2;
    options.commandsOnly = data[0] & 4;
    std::string_view source(reinterpret_cast<const char *>(data) + 1, size - 1);
    const auto found = tesselvo::checkStructure(source, options);
    // The text ends at its first zero byte.
    source = source.substr(0, source.find('\0'));
    for (const tesselvo::StructureFinding &f : found) {
        const testsupport::PlaceCheck check = testsupport::checkStructurePlace(
            source, f.place.line, f.place.column, f.start, f.message);
        if (!check.ok) {
            std::fprintf(stderr, "a finding out of place: %s\n", check.why.c_str());
            std::abort();
        }
    }
    return 0;
}
