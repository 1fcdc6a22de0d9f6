#include "tools/layoutc/LayoutFiles.h"
#include "tools/layoutc/LayoutText.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

// Stray bytes end the parse with an error on their line; a NUL once made the reader loop for ever.
TEST(LayoutTextBadBytes, NulBytesEndInAnErrorWithTheirLine)
{
    using namespace std::string_literals;
    struct Case
    {
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {"\0"s, "bad.layout:1: a NUL byte outside a string"},
        {"\0node Node\nend\n"s, "bad.layout:1: a NUL byte outside a string"},
        {"node No\0de\nend\n"s, "bad.layout:1: a NUL byte outside a string"},
        {"node Node\n  tag: Integer 3\0\nend\n"s, "bad.layout:2: a NUL byte outside a string"},
        {"node Node\n  tag:\0 Integer 3\nend\n"s, "bad.layout:2: a NUL byte outside a string"},
        {"node Node\nend\n\0\0\0"s, "bad.layout:3: a NUL byte outside a string"},
        {"node Node\n  x: Text \"a\0b\"\nend\n"s, "bad.layout:2: a string cannot hold a NUL byte"},
    };
    for (const Case& c : cases)
    {
        layoutc::Document document;
        std::string error;
        EXPECT_FALSE(layoutc::parseText(c.text, "bad.layout", document, error));
        EXPECT_EQ(error, c.expected) << testing::PrintToString(c.text);
    }

    // A comment runs to the end of its line, whatever it holds.
    layoutc::Document document;
    std::string error;
    EXPECT_TRUE(layoutc::parseText("# a \0 b\nnode Node\nend\n"s, "ok.layout", document, error)) << error;
}

// The inputs fuzzing found stuck in the reader are refused, each with a file and line.
TEST(LayoutTextBadBytes, FuzzFindingsAreRefusedWithALine)
{
    const std::string folder = std::string(QX_SOURCE_ROOT) + "/fuzz/layouttext/corpus/";
    std::vector<std::string> findings;
    for (const std::string& name : layoutc::listFiles(folder, ".layout"))
    {
        if (name.compare(0, 11, "layouttext-") == 0)
            findings.push_back(name);
    }
    ASSERT_FALSE(findings.empty());
    for (const std::string& name : findings)
    {
        std::string text;
        std::string error;
        ASSERT_TRUE(layoutc::readFile(folder + name, text, error)) << error;
        layoutc::Document document;
        EXPECT_FALSE(layoutc::parseText(text, name, document, error)) << name;
        ASSERT_GT(error.size(), name.size() + 1) << name;
        EXPECT_EQ(error.compare(0, name.size() + 1, name + ":"), 0) << error;
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(error[name.size() + 1]))) << error;
    }
}
