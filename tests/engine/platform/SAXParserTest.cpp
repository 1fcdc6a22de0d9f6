/*
 * Feeds small XML documents to the parser, from memory and from files, and compares the callbacks
 * it makes with expected lines. Recorder flattens each callback into a string, so order, names,
 * attributes and text are checked with plain vector comparisons. The delegator has to be set
 * before parsing, which parseText does for the in-memory cases and the file test does itself.
 */
#include "engine/platform/SAXParser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

using engine::SAXParser;

namespace
{
// Records every event as one line.
class Recorder : public engine::SAXDelegator
{
public:
    std::vector<std::string> events;
    void* lastContext = nullptr;

    void startElement(void* ctx, const char* name, const char** atts) override
    {
        lastContext = ctx;
        std::string line = std::string("start ") + name;
        // The list alternates name and value up to a null pointer, so x="1" y="2" adds " x 1 y 2".
        for (const char** a = atts; *a != nullptr; ++a)
        {
            line += " ";
            line += *a;
        }
        events.push_back(line + " |");
    }
    void endElement(void* ctx, const char* name) override
    {
        lastContext = ctx;
        events.push_back(std::string("end ") + name);
    }
    void characters(void* ctx, const char* s, int len) override
    {
        lastContext = ctx;
        // The length bounds the copy, so no terminator is relied on.
        events.push_back("text " + std::to_string(len) + " " + std::string(s, static_cast<size_t>(len)));
    }
};

bool parseText(const std::string& xml, Recorder* recorder, SAXParser* parser)
{
    parser->setDelegator(recorder);
    return parser->parse(xml.data(), xml.size());
}
} // namespace

TEST(SAXParserTest, EventsInDocumentOrder)
{
    SAXParser parser;
    ASSERT_TRUE(parser.init("UTF-8"));
    Recorder r;
    const std::string xml =
        "<?xml version=\"1.0\"?>\n<!-- note --><root><a x=\"1\" y=\"2\"/><b>1 &lt; 2</b></root>";
    ASSERT_TRUE(parseText(xml, &r, &parser));
    // The declaration, the line break and the comment yield no events, and &lt; arrives decoded
    // inside one text of 5 characters.
    const std::vector<std::string> expected = {
        "start root |", "start a x 1 y 2 |", "end a", "start b |", "text 5 1 < 2", "end b", "end root",
    };
    EXPECT_EQ(r.events, expected);
    EXPECT_EQ(r.lastContext, &parser);
}

TEST(SAXParserTest, WhiteSpaceIsPreserved)
{
    SAXParser parser;
    Recorder r;
    ASSERT_TRUE(parseText("<d>  a\n b </d>", &r, &parser));
    ASSERT_EQ(r.events.size(), 3u);
    // Two spaces, a, line break, space, b, space: 7 characters.
    EXPECT_EQ(r.events[1], "text 7   a\n b ");
}

TEST(SAXParserTest, MalformedXmlIsRefusedWithoutEvents)
{
    for (const char* xml : {"<root><a></root>", "<root>", "<root a=1/>", "not xml at all <"})
    {
        SAXParser parser;
        Recorder r;
        EXPECT_FALSE(parseText(xml, &r, &parser)) << xml;
        // "<root>" only proves malformed at its end, so its start must not have been reported by
        // then.
        EXPECT_TRUE(r.events.empty()) << xml;
    }
    SAXParser parser;
    EXPECT_FALSE(parser.parse("", 0));
}

TEST(SAXParserTest, ParsesFilesAndRefusesMissingOrEmptyOnes)
{
    char folder[] = "/tmp/saxtestXXXXXX";
    // mkdtemp writes the name into its argument, hence the array.
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string good = std::string(folder) + "/good.xml";
    const std::string empty = std::string(folder) + "/empty.xml";
    FILE* f = std::fopen(good.c_str(), "wb");
    std::fputs("<m><n/></m>", f);
    std::fclose(f);
    std::fclose(std::fopen(empty.c_str(), "wb"));

    SAXParser parser;
    Recorder r;
    parser.setDelegator(&r);
    EXPECT_TRUE(parser.parse(good));
    // Start and end of m and of n.
    EXPECT_EQ(r.events.size(), 4u);
    EXPECT_FALSE(parser.parse(empty));
    EXPECT_FALSE(parser.parse(std::string(folder) + "/missing.xml"));

    std::remove(good.c_str());
    std::remove(empty.c_str());
    // rmdir removes only an empty folder, so the files go first.
    rmdir(folder);
}
