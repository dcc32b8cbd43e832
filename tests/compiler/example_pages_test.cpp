// The pages of 示例网页, read as the editor reads them.

#include "compiler/vocabulary.h"
#include "gbkconv.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string readPage(const std::string &name)
{
    // A missing page reads as empty, which the test below treats as a failure.
    std::ifstream in(std::string(TESSELVO_EXAMPLE_PAGES_DIR) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// "<word" followed by what ends a command's word.
bool writesCommand(const std::string &page, const std::string &gbkWord)
{
    const std::string opening = "<" + gbkWord;
    for (std::size_t at = page.find(opening); at != std::string::npos;
         at = page.find(opening, at + 1)) {
        // The character after the word, or '\0' past the end, must end a command word, so a longer
        // word that only begins with this one is not counted; the search goes on from the next
        // position.
        const char next = at + opening.size() < page.size() ? page[at + opening.size()] : '\0';
        if (next == ' ' || next == '>' || next == '=' || next == '\n')
            return true;
    }
    return false;
}

TEST(ExamplePages, TogetherWriteEveryCommand)
{
    std::string pages;
    // Each command need only appear in one of the three pages; they are searched together.
    for (const char *name : {"personal.rrr", "tables.rrr", "colours.rrr"}) {
        const std::string page = readPage(name);
        ASSERT_FALSE(page.empty()) << name;
        pages += page;
    }
    for (const tesselvo::CommandEntry &command : tesselvo::commandEntries()) {
        const std::string word(command.word);
        // The pages are in GBK, so each word is converted before searching, and a command that
        // closes must also appear with its closing tag.
        EXPECT_TRUE(writesCommand(pages, testsupport::utf8ToGbk(word))) << word;
        if (command.closes) {
            EXPECT_NE(pages.find(testsupport::utf8ToGbk("</" + word + ">")), std::string::npos)
                << word;
        }
    }
}

} // namespace
