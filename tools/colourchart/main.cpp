// Writes the colour chart bitmap: tesselvo-colourchart OUTPUT.bmp
#include "chart.h"

#include <cstdio>

int main(int argc, char **argv)
{
    // Exit code 2 marks bad arguments and 1 a failed write.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.bmp\n", argv[0]);
        return 2;
    }
    const std::vector<std::uint8_t> bytes = colourchart::bitmapFile();
    std::FILE *out = std::fopen(argv[1], "wb");
    // A failing fclose also counts as an error, since buffered bytes may only be written when the
    // file is closed.
    if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()
        || std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
