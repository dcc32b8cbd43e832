// tesselvo-compile as a whole, on texts too many and too varied for the
// shell test: its pages against the reference translation.

#include "randomtext.h"
#include "reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

namespace {

std::string readAll(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Hundreds of random texts through the real program, in one run: each text
// ends in more line ends than any pass's skip reaches, so each translates
// on its own and the page is the texts' pages one after the other.
TEST(CompileProgram, AgreesWithTheReferenceOnRandomTexts)
{
    std::mt19937 rng(1312);
    std::string source;
    std::string expected;
    for (int i = 0; i < 600; ++i) {
        std::string text = testsupport::randomText(rng);
        text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
        text += std::string(16, '\n');
        source += text;
        expected += testsupport::referenceTranslate(text);
    }
    const std::filesystem::path folder = std::filesystem::temp_directory_path()
        / ("tesselvo-compile-test-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(folder);
    {
        std::ofstream(folder / "in.rrr", std::ios::binary) << source;
    }
    const std::string command = std::string("\"") + TESSELVO_COMPILE_PROGRAM + "\" \""
        + (folder / "in.rrr").string() + "\" -o \"" + (folder / "out.htm").string() + "\"";
    const int status = std::system(command.c_str());
    const std::string page = readAll(folder / "out.htm");
    std::filesystem::remove_all(folder);
    ASSERT_EQ(status, 0);
    ASSERT_EQ(page.size(), expected.size());
    EXPECT_TRUE(page == expected);
}

} // namespace
