/*
 * Checks how layout files become widget trees, in the JSON form, its compact binary twin and the
 * XML form, for the newer layouts and for those of the older class table. A test either loads a
 * whole file through GUIReader, or fetches a reader by name from ObjectFactory and applies options
 * to a fresh widget; the forms are then compared with each other or with fixed values. Large parts
 * feed numbers far out of range and lay the widgets out and draw them, since some conversions
 * happen only there. The last tests cover resource paths, broken files and the playing of a
 * layout's timeline.
 */
#include "engine/core/ObjectFactory.h"
#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Image.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/studio/ActionManagerEx.h"
#include "engine/studio/GUIReader.h"
#include "engine/studio/JsonAccessor.h"
#include "engine/studio/WidgetPropertiesReader.h"
#include "engine/studio/WidgetReaders.h"
#include "engine/text/Label.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/CheckBox.h"
#include "engine/widgets/ImageView.h"
#include "engine/widgets/Layout.h"
#include "engine/widgets/ListView.h"
#include "engine/widgets/LoadingBar.h"
#include "engine/widgets/PageView.h"
#include "engine/widgets/ScrollView.h"
#include "engine/widgets/Slider.h"
#include "engine/widgets/Text.h"
#include "engine/widgets/TextAtlas.h"
#include "engine/widgets/TextBMFont.h"
#include "engine/widgets/TextField.h"
#include "support/CompactJsonEncoder.h"
#include "support/HeadlessApp.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <functional>
#include <sstream>
#include <typeinfo>
#include <utility>

using namespace engine;
using engine::ui::Widget;
using studio::GUIReader;

namespace
{

const std::string kFixtures = std::string(QX_TEST_FIXTURES) + "/studio/";

// Binary mode keeps the bytes as they are on platforms that translate line ends. A file that
// cannot be opened gives an empty string.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces what the file held before. The stream closes on return, so the bytes can be read back
// at once.
void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// gtest builds this object anew for each test, so a test has its own headless engine and its own
// folder for the files it writes.
class StudioLayoutTest : public ::testing::Test
{
protected:
    // With a fatal failure here gtest skips the test body, so no test runs without a working
    // engine.
    void SetUp() override { ASSERT_TRUE(app.ok()); }

    // Writes the compact twin of a JSON fixture into the temporary folder and returns its path.
    std::string compactTwin(const std::string& fixture, bool compressed)
    {
        // The two forms get different names, so the stored and the compressed twin of one fixture
        // can stand side by side.
        const std::string path = folder.path() + fixture + (compressed ? ".z.sbin" : ".sbin");
        writeFile(path, qxtest::encodeCompactJsonText(readFile(kFixtures + fixture), compressed));
        return path;
    }

    qxtest::HeadlessApp app;
    qxtest::TemporaryFolder folder;
};

// Looks among the direct children of the root and gives null when the name is not there. Each
// element passed on the way must have a Name, as strcmp takes no null.
const tinyxml2::XMLElement* elementNamed(const tinyxml2::XMLDocument& xml, const char* name)
{
    const tinyxml2::XMLElement* element = xml.RootElement()->FirstChildElement("AbstractNodeData");
    while (element && std::strcmp(element->Attribute("Name"), name) != 0)
        element = element->NextSiblingElement("AbstractNodeData");
    return element;
}

// A widget read by the named reader from JSON options, and its twin read from the same options in compact
// form; nulls (with a failure) when the reader or the options cannot be had.
struct JsonAndCompact
{
    studio::WidgetReader* reader = nullptr;
    Widget* fromJson = nullptr;
    Widget* fromCompact = nullptr;
};

// Makes sure of the reader, the options and the loaded compact bytes before it creates a widget,
// so the result is either filled in whole or all null; callers test fromCompact for that. The
// widgets are returned without a retain, and a caller that keeps them over a frame has to add its
// own.
JsonAndCompact readJsonAndCompact(const char* readerName, const char* className, const char* options)
{
    JsonAndCompact read;
    auto* reader =
        dynamic_cast<studio::WidgetReader*>(ObjectFactory::getInstance()->createObject(readerName));
    rapidjson::Document document;
    if (reader == nullptr || !studio::JsonAccessor::parse(document, options, std::strlen(options)))
    {
        ADD_FAILURE() << readerName << " cannot read " << options;
        return read;
    }
    // The compact bytes come from the parsed document, so both widgets get the same values; the
    // compressed form is used, which takes the loader through inflating as well.
    const std::string bytes = qxtest::encodeCompactJson(document, true);
    studio::CompactJsonLoader loader;
    if (!loader.load(bytes.data(), bytes.size()))
    {
        ADD_FAILURE() << "the compact form of " << options << " does not load";
        return read;
    }
    read.reader = reader;
    read.fromJson = studio::WidgetPropertiesReader::makeWidget(className);
    reader->applyJsonProperties(read.fromJson, document);
    read.fromCompact = studio::WidgetPropertiesReader::makeWidget(className);
    // The loader and the document end with this function, so a widget has to own whatever it keeps
    // of them.
    reader->applyBinaryProperties(read.fromCompact, &loader, loader.getRootNode());
    return read;
}

// Walks both trees in step and compares a node before its children. A failed ASSERT leaves this
// call but not the caller's loop, so the siblings are still compared; `where` grows by a name per
// level and tells which node differs.
void expectSameTree(Widget* a, Widget* b, const std::string& where)
{
    ASSERT_NE(a, nullptr) << where;
    ASSERT_NE(b, nullptr) << where;
    SCOPED_TRACE(where + "/" + a->getName());
    // The dynamic types are compared, so a plain Widget in place of a Button is found even if its
    // properties agree.
    EXPECT_EQ(std::string(typeid(*a).name()), std::string(typeid(*b).name()));
    EXPECT_EQ(a->getName(), b->getName());
    EXPECT_EQ(a->getTag(), b->getTag());
    EXPECT_EQ(a->getActionTag(), b->getActionTag());
    EXPECT_FLOAT_EQ(a->getPosition().x, b->getPosition().x);
    EXPECT_FLOAT_EQ(a->getPosition().y, b->getPosition().y);
    EXPECT_FLOAT_EQ(a->getContentSize().width, b->getContentSize().width);
    EXPECT_FLOAT_EQ(a->getContentSize().height, b->getContentSize().height);
    EXPECT_FLOAT_EQ(a->getAnchorPoint().x, b->getAnchorPoint().x);
    EXPECT_FLOAT_EQ(a->getScaleX(), b->getScaleX());
    EXPECT_FLOAT_EQ(a->getRotation(), b->getRotation());
    EXPECT_EQ(a->isVisible(), b->isVisible());
    // Compares whether there is a layout parameter, not what it holds.
    EXPECT_EQ(a->getLayoutParameter() != nullptr, b->getLayoutParameter() != nullptr);
    std::vector<Widget*> ca, cb;
    // Children that are not widgets are left out, so the comparison covers the tree a layout
    // describes.
    for (Node* child : a->getChildren())
        if (auto* w = dynamic_cast<Widget*>(child))
            ca.push_back(w);
    for (Node* child : b->getChildren())
        if (auto* w = dynamic_cast<Widget*>(child))
            cb.push_back(w);
    // Has to be fatal: the loop below indexes both lists by the size of the first.
    ASSERT_EQ(ca.size(), cb.size());
    for (size_t i = 0; i < ca.size(); ++i)
        expectSameTree(ca[i], cb[i], where + "/" + a->getName());
}

TEST_F(StudioLayoutTest, FactoryCreatesEveryWidgetAndReaderName)
{
    // The reader instance is fetched before a name is asked for. The end of this test shows why
    // that order counts: a name looked up before its registration stays empty.
    GUIReader::getInstance();
    auto* factory = ObjectFactory::getInstance();
    for (const char* name : {"Layout", "Button", "CheckBox", "Slider", "Text", "TextField", "TextBMFont",
                             "TextAtlas", "ImageView", "LoadingBar", "ScrollView", "ListView", "PageView"})
    {
        Ref* first = factory->createObject(name);
        Ref* second = factory->createObject(name);
        EXPECT_NE(dynamic_cast<Widget*>(first), nullptr) << name;
        // A widget name makes a new object per call, while a reader name, in the loop below, gives
        // the same object again. Readers are therefore shared, together with whatever they
        // remember.
        EXPECT_NE(first, second) << name;
    }
    for (const char* name : {"WidgetReader", "ButtonReader", "ImageViewReader", "LoadingBarReader",
                             "CheckBoxReader", "SliderReader", "TextReader", "TextAtlasReader",
                             "TextBMFontReader", "TextFieldReader", "LayoutReader"})
    {
        Ref* reader = factory->createObject(name);
        EXPECT_NE(dynamic_cast<studio::WidgetReaderProtocol*>(reader), nullptr) << name;
        EXPECT_EQ(reader, factory->createObject(name)) << name;
    }
    // The bare "Widget" is not among the registered names.
    EXPECT_EQ(factory->createObject("Widget"), nullptr);
    // A name asked for before it was registered keeps its empty entry.
    EXPECT_EQ(factory->createObject("StudioLateName"), nullptr);
    ObjectFactory::Registration late("StudioLateName",
                                     []() -> Ref* { return studio::ButtonReader::getInstance(); });
    // The registration above came after the first request, so the empty entry still answers.
    EXPECT_EQ(factory->createObject("StudioLateName"), nullptr);
}

TEST_F(StudioLayoutTest, JsonLayoutAndItsCompactTwinsBuildTheSameTree)
{
    Widget* json = GUIReader::getInstance()->loadJsonLayout((kFixtures + "layout_0300.json").c_str());
    ASSERT_NE(json, nullptr);
    // Keeps the tree over the two loads below, which it is compared with; the release at the end
    // balances it.
    json->retain();
    EXPECT_EQ(GUIReader::getInstance()->getLayoutDirectory(), kFixtures);
    const ValueMap& sizes = GUIReader::getInstance()->getDesignSizes();
    // The key is the file's full path with "width" put straight after it, without a separator.
    EXPECT_FLOAT_EQ(sizes.at(kFixtures + "layout_0300.jsonwidth").asFloat(), 480.0f);

    auto* button = dynamic_cast<ui::Button*>(json->getChildByName("button"));
    ASSERT_NE(button, nullptr);
    // A colour part keeps its low byte: 300 - 256 = 44.
    EXPECT_EQ(button->getTitleColor().r, 300 & 0xff);
    EXPECT_FLOAT_EQ(button->getTitleFontSize(), 18.0f);
    auto* inner = dynamic_cast<ui::Layout*>(json->getChildByName("inner"));
    ASSERT_NE(inner, nullptr);
    EXPECT_NE(dynamic_cast<ui::LinearLayoutParameter*>(inner->getLayoutParameter()), nullptr);
    EXPECT_EQ(inner->getChildByName("plain"), nullptr) << "a class nobody registered is skipped";
    EXPECT_EQ(dynamic_cast<ui::Text*>(json->getChildByName("label"))->getFontSize(), 24);
    EXPECT_FLOAT_EQ(dynamic_cast<ui::LoadingBar*>(json->getChildByName("bar"))->getPercent(), 40.0f);
    EXPECT_EQ(dynamic_cast<ui::TextField*>(json->getChildByName("field"))->getMaxLength(), 5);
    auto* list = dynamic_cast<ui::ListView*>(json->getChildByName("list"));
    ASSERT_NE(list, nullptr);
    // The children are counted as items, not as plain child nodes, and in the same way the page
    // view's child as a page.
    EXPECT_EQ(list->getItems().size(), 2u) << "list children become items";
    auto* pages = dynamic_cast<ui::PageView*>(json->getChildByName("pages"));
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->getPages().size(), 1u) << "page view children become pages";

    // Once stored and once compressed; both must match the JSON tree down to the last widget.
    for (bool compressed : {false, true})
    {
        Widget* compact =
            GUIReader::getInstance()->loadCompactLayout(compactTwin("layout_0300.json", compressed).c_str());
        expectSameTree(json, compact, compressed ? "compressed" : "stored");
    }
    json->release();
}

TEST_F(StudioLayoutTest, OlderAndUnversionedLayoutsUseTheFixedClassTable)
{
    Widget* old = GUIReader::getInstance()->loadJsonLayout((kFixtures + "layout_0250.json").c_str());
    ASSERT_NE(old, nullptr);
    EXPECT_NE(dynamic_cast<ui::ScrollView*>(old), nullptr) << "a DragPanel is a scroll view";
    // A widget whose options give no name is called "default"; the label looked up below goes by
    // the same name.
    EXPECT_EQ(old->getName(), "default");
    EXPECT_NE(dynamic_cast<ui::Button*>(old->getChildByName("button")), nullptr);
    EXPECT_NE(dynamic_cast<ui::Text*>(old->getChildByName("default")), nullptr);
    EXPECT_EQ(old->getChildByName("skipped"), nullptr);
    EXPECT_TRUE(dynamic_cast<ui::CheckBox*>(old->getChildByName("check"))->isSelected());
    // The image has the width of its options here, 30.
    EXPECT_FLOAT_EQ(old->getChildByName("image")->getContentSize().width, 30.0f);
    EXPECT_EQ(dynamic_cast<ui::TextAtlas*>(old->getChildByName("atlas"))->getItemWidth(), 0)
        << "an atlas without an image sets no character map";
    EXPECT_FLOAT_EQ(dynamic_cast<ui::LoadingBar*>(old->getChildByName("bar"))->getPercent(), 30.0f);
    EXPECT_EQ(dynamic_cast<ui::Slider*>(old->getChildByName("slider"))->getPercent(), 60);
    EXPECT_EQ(dynamic_cast<ui::TextField*>(old->getChildByName("field"))->getMaxLength(), 3);
    EXPECT_NE(dynamic_cast<ui::Text*>(old->getChildByName("panel")->getChildByName("nested")), nullptr);
    EXPECT_EQ(dynamic_cast<ui::ScrollView*>(old)->getDirection(), ui::ScrollView::Direction::VERTICAL);

    // A file that gives no version at all goes the same way as an old one.
    Widget* plain = GUIReader::getInstance()->loadJsonLayout((kFixtures + "layout_noversion.json").c_str());
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getName(), "old");
    EXPECT_NE(dynamic_cast<ui::TextAtlas*>(plain->getChildByName("atlas")), nullptr);
    // Compact files of the old generation are not read.
    EXPECT_EQ(GUIReader::getInstance()->loadCompactLayout(compactTwin("layout_0250.json", false).c_str()),
              nullptr);
}

TEST(StudioVersion, ParsesFourPartVersions)
{
    EXPECT_EQ(GUIReader::parseVersionNumber("1.2.0.0"), 1200);
    EXPECT_EQ(GUIReader::parseVersionNumber("0.2.4.9"), 249);
    EXPECT_EQ(GUIReader::parseVersionNumber("0.2.5.0"), 250);
    EXPECT_EQ(GUIReader::parseVersionNumber("1.0.0."), 0);
    EXPECT_EQ(GUIReader::parseVersionNumber("99999999999.9.9.9"), INT32_MAX);
    EXPECT_EQ(GUIReader::parseVersionNumber(nullptr), 0);
}

// One widget reader over its three forms: the JSON options, their compact twin, and the XML element.
struct ReaderCase
{
    const char* className;
    const char* readerName;
    const char* options;
    // Finds the element in the XML fixture and is also the name that the widget of each form must
    // end up with.
    const char* xmlName;
    std::function<void(Widget*)> check;
};

TEST_F(StudioLayoutTest, EveryReaderReadsItsJsonCompactAndXmlForms)
{
    tinyxml2::XMLDocument xml;
    ASSERT_EQ(xml.LoadFile((kFixtures + "elements.xml").c_str()), tinyxml2::XML_SUCCESS);
    // The options repeat what elements.xml says of the element with the same name, so three
    // readings of one widget can be compared; a change to a number here needs the same change in
    // the fixture.
    const std::vector<ReaderCase> cases = {
        {"Button", "ButtonReader",
         R"({"name": "button", "tag": 2, "x": 10, "y": 20, "width": 100, "height": 40,
            "text": "go", "fontSize": 18})",
         "button", [](Widget* w) { EXPECT_EQ(static_cast<ui::Button*>(w)->getTitleText(), "go"); }},
        {"CheckBox", "CheckBoxReader",
         R"({"name": "check", "tag": 3, "x": 30, "y": 40, "width": 30, "height": 30})", "check",
         [](Widget* w) { EXPECT_NE(dynamic_cast<ui::CheckBox*>(w), nullptr); }},
        {"ImageView", "ImageViewReader",
         R"({"name": "image", "tag": 4, "x": 50, "y": 60, "width": 64, "height": 32,
            "anchorPointX": 0.25, "anchorPointY": 0.75})",
         "image", [](Widget* w) { EXPECT_FLOAT_EQ(w->getAnchorPoint().y, 0.75f); }},
        {"Text", "TextReader",
         R"({"name": "label", "tag": 5, "x": 70, "y": 80, "text": "hello", "fontSize": 24})", "label",
         [](Widget* w) { EXPECT_EQ(static_cast<ui::Text*>(w)->getFontSize(), 24); }},
        {"TextBMFont", "TextBMFontReader", R"({"name": "bmfont", "tag": 6, "x": 90, "y": 100, "text": "bm"})",
         "bmfont", [](Widget* w) { EXPECT_FALSE(static_cast<ui::TextBMFont*>(w)->isFntFileLoaded()); }},
        {"TextAtlas", "TextAtlasReader", R"({"name": "atlas", "tag": 12, "x": 95, "y": 105, "itemWidth": 0})",
         "atlas", [](Widget* w) { EXPECT_EQ(static_cast<ui::TextAtlas*>(w)->getItemWidth(), 0); }},
        {"LoadingBar", "LoadingBarReader", R"({"name": "bar", "tag": 8, "x": 110, "y": 120, "width": 200,
            "height": 20, "percent": 40})",
         "bar", [](Widget* w) { EXPECT_FLOAT_EQ(static_cast<ui::LoadingBar*>(w)->getPercent(), 40.0f); }},
        {"Slider", "SliderReader",
         R"({"name": "slider", "tag": 9, "x": 130, "y": 140, "width": 200, "height": 20,
            "percent": 70})",
         "slider", [](Widget* w) { EXPECT_EQ(static_cast<ui::Slider*>(w)->getPercent(), 70); }},
        {"TextField", "TextFieldReader", R"({"name": "field", "tag": 10, "x": 150, "y": 160, "width": 120,
            "height": 30, "maxLengthEnable": true, "maxLength": 5})",
         "field", [](Widget* w) { EXPECT_EQ(static_cast<ui::TextField*>(w)->getMaxLength(), 5); }},
        {"Layout", "LayoutReader", R"({"name": "inner", "tag": 11, "x": 170, "y": 180, "width": 100,
            "height": 100})",
         "inner", [](Widget* w) { EXPECT_NE(dynamic_cast<ui::Layout*>(w), nullptr); }},
    };
    for (const ReaderCase& c : cases)
    {
        SCOPED_TRACE(c.className);
        const JsonAndCompact read = readJsonAndCompact(c.readerName, c.className, c.options);
        ASSERT_NE(read.fromCompact, nullptr);
        Widget* fromJson = read.fromJson;
        Widget* fromCompact = read.fromCompact;

        const tinyxml2::XMLElement* element = elementNamed(xml, c.xmlName);
        ASSERT_NE(element, nullptr);
        // Uses the reader that read the two other forms, so one object has to serve all three.
        auto* fromXml = dynamic_cast<Widget*>(studio::createNodeFromXml(read.reader, element));
        ASSERT_NE(fromXml, nullptr);

        for (Widget* w : {fromJson, fromCompact, fromXml})
        {
            EXPECT_EQ(w->getName(), c.xmlName);
            // Just "inner" is held to a fixed tag, 11. For the other cases the comparison of the
            // JSON and the XML tag after the loop does the work.
            EXPECT_EQ(w->getTag(), c.xmlName == std::string("inner") ? 11 : w->getTag());
            EXPECT_FLOAT_EQ(w->getPosition().x, fromJson->getPosition().x);
            EXPECT_FLOAT_EQ(w->getPosition().y, fromJson->getPosition().y);
            c.check(w);
        }
        EXPECT_EQ(fromJson->getTag(), fromXml->getTag());
    }
}

// What each reader gives a fresh widget from an options object without its keys (JSON form), together
// with the common properties every reader sets.
TEST_F(StudioLayoutTest, EveryReaderAppliesItsDefaultsToMissingKeys)
{
    using Check = std::function<void(Widget*)>;
    const auto white = [](const Color3B& c) { return c.r == 255 && c.g == 255 && c.b == 255; };
    const auto colour = [](const Color3B& c, int r, int g, int b)
    { return c.r == r && c.g == g && c.b == b; };
    // Shared by the four readers of panel-like widgets. They agree on everything checked here but
    // the fill colour (r, g, b) and the end colour of the gradient (er, eg, eb), so those come as
    // arguments.
    const auto panel = [colour](Widget* w, int r, int g, int b, int er, int eg, int eb)
    {
        auto* layout = static_cast<ui::Layout*>(w);
        EXPECT_FALSE(layout->isClippingEnabled());
        EXPECT_FALSE(layout->isBackGroundImageScale9Enabled());
        EXPECT_EQ(layout->getBackGroundColorType(), ui::Layout::BackGroundColorType::SOLID);
        EXPECT_EQ(layout->getBackGroundColorOpacity(), 100);
        EXPECT_TRUE(colour(layout->getBackGroundColor(), r, g, b));
        EXPECT_TRUE(colour(layout->getBackGroundStartColor(), 255, 255, 255));
        EXPECT_TRUE(colour(layout->getBackGroundEndColor(), er, eg, eb));
        EXPECT_FLOAT_EQ(layout->getBackGroundColorVector().x, 0.0f);
        // The default gradient vector is (0, -0.5), not a unit vector.
        EXPECT_FLOAT_EQ(layout->getBackGroundColorVector().y, -0.5f);
        EXPECT_EQ(layout->getBackGroundImageOpacity(), 255);
    };
    struct DefaultsCase
    {
        const char* className;
        const char* readerName;
        const char* options;
        Check check;
    };
    // Most options are empty. The image view turns nine-slicing on because its default size and
    // insets show only then, and the atlas names an image because it sets up no character map
    // without one.
    const std::vector<DefaultsCase> cases = {
        {"Button", "ButtonReader", "{}",
         [white](Widget* w)
         {
             auto* button = static_cast<ui::Button*>(w);
             EXPECT_FALSE(button->isScale9Enabled());
             EXPECT_TRUE(white(button->getTitleColor()));
             EXPECT_FLOAT_EQ(button->getTitleFontSize(), 14.0f);
             EXPECT_EQ(button->getTitleFontName(), "");
         }},
        {"ImageView", "ImageViewReader", R"({"scale9Enable": true})",
         [](Widget* w)
         {
             auto* image = static_cast<ui::ImageView*>(w);
             EXPECT_TRUE(image->isScale9Enabled());
             // With nine-slicing on and no size given, the image view is 80 by 80 with insets of
             // one unit.
             EXPECT_FLOAT_EQ(image->getContentSize().width, 80.0f);
             EXPECT_FLOAT_EQ(image->getContentSize().height, 80.0f);
             EXPECT_EQ(image->getCapInsets(), Rect(0, 0, 1, 1));
         }},
        {"LoadingBar", "LoadingBarReader", "{}",
         [](Widget* w)
         {
             auto* bar = static_cast<ui::LoadingBar*>(w);
             EXPECT_FALSE(bar->isScale9Enabled());
             EXPECT_EQ(bar->getDirection(), ui::LoadingBar::Direction::LEFT);
             EXPECT_FLOAT_EQ(bar->getPercent(), 100.0f);
         }},
        {"CheckBox", "CheckBoxReader", "{}",
         [](Widget* w)
         { EXPECT_EQ(static_cast<ui::CheckBox*>(w)->isSelected(), ui::CheckBox::create()->isSelected()); }},
        {"Slider", "SliderReader", "{}",
         [](Widget* w)
         {
             auto* slider = static_cast<ui::Slider*>(w);
             EXPECT_FALSE(slider->isScale9Enabled());
             EXPECT_EQ(slider->getPercent(), 0);
         }},
        {"Text", "TextReader", "{}",
         [](Widget* w)
         {
             auto* text = static_cast<ui::Text*>(w);
             EXPECT_EQ(text->getString(), "Text Label");
             EXPECT_EQ(text->getFontSize(), 20);
             EXPECT_FALSE(text->isTouchScaleChangeEnabled());
         }},
        {"TextAtlas", "TextAtlasReader", R"({"charMapFileData": {"path": "digits.png"}})",
         [](Widget* w)
         {
             auto* atlas = static_cast<ui::TextAtlas*>(w);
             // The text and the cell of 24 by 32 are the reader's defaults, as the options give
             // nothing but the image.
             EXPECT_EQ(atlas->getString(), "12345678");
             EXPECT_EQ(atlas->getItemWidth(), 24);
             EXPECT_EQ(atlas->getItemHeight(), 32);
         }},
        {"TextBMFont", "TextBMFontReader", "{}",
         [](Widget* w) { EXPECT_EQ(static_cast<ui::TextBMFont*>(w)->getString(), "Text Label"); }},
        {"TextField", "TextFieldReader", "{}",
         [](Widget* w)
         {
             auto* field = static_cast<ui::TextField*>(w);
             // Compared letter for letter with the text the reader supplies.
             EXPECT_EQ(field->getString(), "Text Tield");
             EXPECT_EQ(field->getFontSize(), 20);
             EXPECT_EQ(field->getFontName(), "");
             EXPECT_FALSE(field->isMaxLengthEnabled());
             EXPECT_FALSE(field->isPasswordEnabled());
         }},
        {"Layout", "LayoutReader", "{}",
         [panel](Widget* w)
         {
             // The plain layout uses one colour for both the fill and the end of the gradient; the
             // page view below differs in the red part, 150 against 255.
             panel(w, 150, 200, 255, 150, 200, 255);
             EXPECT_EQ(static_cast<ui::Layout*>(w)->getLayoutType(), ui::Layout::Type::ABSOLUTE);
         }},
        {"PageView", "PageViewReader", "{}", [panel](Widget* w) { panel(w, 150, 150, 100, 255, 150, 100); }},
        {"ScrollView", "ScrollViewReader", "{}",
         [panel](Widget* w)
         {
             panel(w, 255, 150, 100, 255, 150, 100);
             auto* scroll = static_cast<ui::ScrollView*>(w);
             EXPECT_EQ(scroll->getDirection(), ui::ScrollView::Direction::VERTICAL);
             EXPECT_FALSE(scroll->isBounceEnabled());
             // The inner container has a default size of its own, 200 by 200.
             EXPECT_FLOAT_EQ(scroll->getInnerContainerSize().width, 200.0f);
             EXPECT_FLOAT_EQ(scroll->getInnerContainerSize().height, 200.0f);
         }},
        {"ListView", "ListViewReader", "{}",
         [panel](Widget* w)
         {
             panel(w, 150, 150, 255, 150, 150, 255);
             auto* list = static_cast<ui::ListView*>(w);
             // A list runs horizontally by default, while the scroll view above runs vertically.
             EXPECT_EQ(list->getDirection(), ui::ScrollView::Direction::HORIZONTAL);
             EXPECT_EQ(static_cast<int>(list->getGravity()), 3);
             EXPECT_FLOAT_EQ(list->getItemsMargin(), 0.0f);
         }},
    };
    for (const DefaultsCase& c : cases)
    {
        SCOPED_TRACE(c.readerName);
        auto* reader =
            dynamic_cast<studio::WidgetReader*>(ObjectFactory::getInstance()->createObject(c.readerName));
        ASSERT_NE(reader, nullptr);
        rapidjson::Document document;
        ASSERT_TRUE(studio::JsonAccessor::parse(document, c.options, std::strlen(c.options)));
        Widget* widget = studio::WidgetPropertiesReader::makeWidget(c.className);
        ASSERT_NE(widget, nullptr);
        reader->applyJsonProperties(widget, document);
        // These come from the part that all readers in the table share, so they are checked before
        // the reader's own defaults.
        EXPECT_EQ(widget->getName(), "default");
        EXPECT_EQ(widget->getTag(), 0);
        EXPECT_FLOAT_EQ(widget->getScaleX(), 1.0f);
        EXPECT_FALSE(widget->isTouchEnabled());
        EXPECT_TRUE(white(widget->getColor()));
        c.check(widget);
    }
}

// A font size no label can draw is clamped to 0 (nothing drawn) or 4096 (the largest) by every reader of
// it, in each form; it never reaches the widget's integer size out of range.
TEST_F(StudioLayoutTest, FontSizesOutOfRangeAreClampedInEveryForm)
{
    tinyxml2::XMLDocument finding;
    const std::string findingPath = kFixtures + "studioxml-button-fontsize.xml";
    ASSERT_EQ(finding.LoadFile(findingPath.c_str()), tinyxml2::XML_SUCCESS);
    // Takes the element from a file of its own; its font size is one that ends at the upper limit
    // of 4096.
    auto* found = dynamic_cast<ui::Button*>(studio::createNodeFromXml(
        studio::ButtonReader::getInstance(), finding.RootElement()->FirstChildElement("AbstractNodeData")));
    ASSERT_NE(found, nullptr);
    EXPECT_FLOAT_EQ(found->getTitleFontSize(), 4096.0f);

    struct Kind
    {
        const char* className;
        const char* readerName;
        // Brings the three widgets' getters to one shape; the button's title size is a float and
        // is cut to int here.
        std::function<int(Widget*)> fontSize;
    };
    const Kind kinds[] = {
        {"Button", "ButtonReader",
         [](Widget* w) { return static_cast<int>(static_cast<ui::Button*>(w)->getTitleFontSize()); }},
        {"Text", "TextReader", [](Widget* w) { return static_cast<ui::Text*>(w)->getFontSize(); }},
        {"TextField", "TextFieldReader",
         [](Widget* w) { return static_cast<ui::TextField*>(w)->getFontSize(); }},
    };
    // The widget tests hold the boundaries; a size drawn this large takes a while, so one suffices here.
    const std::pair<const char*, int> sizes[] = {{"99999999999", 4096}, {"18", 18}, {"-99999999999", 0}};
    for (const Kind& kind : kinds)
    {
        // The size is kept as text, because it is pasted into JSON and into an XML attribute
        // alike; "18" shows that an ordinary size passes unchanged.
        for (const auto& [size, expected] : sizes)
        {
            SCOPED_TRACE(std::string(kind.readerName) + " " + size);
            const std::string options = std::string(R"({"fontSize": )") + size + "}";
            const JsonAndCompact read = readJsonAndCompact(kind.readerName, kind.className, options.c_str());
            ASSERT_NE(read.fromCompact, nullptr);
            tinyxml2::XMLDocument xml;
            const std::string element =
                std::string(R"(<AbstractNodeData Name="w" FontSize=")") + size + R"("/>)";
            ASSERT_EQ(xml.Parse(element.c_str()), tinyxml2::XML_SUCCESS);
            auto* fromXml = dynamic_cast<Widget*>(studio::createNodeFromXml(read.reader, xml.RootElement()));
            ASSERT_NE(fromXml, nullptr);
            // The same expected number holds for the three forms, and the label after each check
            // tells which one failed.
            EXPECT_EQ(kind.fontSize(read.fromJson), expected) << "JSON";
            EXPECT_EQ(kind.fontSize(read.fromCompact), expected) << "compact";
            EXPECT_EQ(kind.fontSize(fromXml), expected) << "XML";
        }
    }
}

// The older widget tree's readers clamp the same way; a character map's cell past int's range after the
// scale factor is clamped to int.
TEST_F(StudioLayoutTest, OlderLayoutsClampFontSizesAndCellsOutOfRange)
{
    const std::string path = folder.path() + "huge_0250.json";
    writeFile(path,
              R"({"version": "0.2.4.9", "widgetTree": {"classname": "Panel", "options": {}, "children": [
        {"classname": "TextButton", "options": {"name": "button", "fontSize": 99999999999}},
        {"classname": "Label", "options": {"name": "label", "fontSize": -99999999999}},
        {"classname": "TextField", "options": {"name": "field", "fontSize": 1e300}},
        {"classname": "LabelAtlas", "options": {"name": "atlas", "stringValue": "12", "charMapFile": "none.png",
            "itemWidth": 99999999999, "itemHeight": -99999999999, "startCharMap": "0"}}]}})");
    Widget* root = GUIReader::getInstance()->loadJsonLayout(path.c_str());
    ASSERT_NE(root, nullptr);
    EXPECT_FLOAT_EQ(dynamic_cast<ui::Button*>(root->getChildByName("button"))->getTitleFontSize(), 4096.0f);
    EXPECT_EQ(dynamic_cast<ui::Text*>(root->getChildByName("label"))->getFontSize(), 0);
    EXPECT_EQ(dynamic_cast<ui::TextField*>(root->getChildByName("field"))->getFontSize(), 4096);
    auto* atlas = dynamic_cast<ui::TextAtlas*>(root->getChildByName("atlas"));
    ASSERT_NE(atlas, nullptr);
    // 99999999999 is above 2147483647 and ends there; the negative height ends at INT_MIN. The
    // image file does not exist in the folder, yet the cell sizes are kept.
    EXPECT_EQ(atlas->getItemWidth(), INT_MAX);
    EXPECT_EQ(atlas->getItemHeight(), INT_MIN);
}

// Numbers no field of a widget can hold, as a layout writes them: JSON gives them as numbers, the compact
// and XML forms as texts, which can also say NaN and infinity.
const char* const kOutOfRange[] = {"1e10",       "-1e10",      "1e308",       "-1e308",
                                   "2147483648", "4294967296", "-2147483649", "-4294967296"};
// Kept apart from the numbers above because JSON has no literal for them; in JSON they have to
// stand in quotes.
const char* const kNotFinite[] = {"nan", "inf", "-inf"};

// Puts the value in place of each '$': "\"x\": $, \"y\": $" with 1e10 gives two members of 1e10.
// The search goes on after the inserted text, so a '$' inside the value would not be replaced
// again without end.
std::string withValue(std::string pattern, const std::string& value)
{
    for (size_t at = pattern.find('$'); at != std::string::npos; at = pattern.find('$', at + value.size()))
        pattern.replace(at, 1, value);
    return pattern;
}

// A 16 x 16 sprite frame under `name`, for widgets that slice and stretch their images.
void addSpriteFrame(const char* name)
{
    // 16 * 16 pixels of four bytes, all 255, which is opaque white. An ASSERT below leaves this
    // helper and marks the test as failed, but does not stop the caller.
    std::vector<unsigned char> pixels(16 * 16 * 4, 255);
    Image image;
    ASSERT_TRUE(image.initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 16, 16, 8));
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(&image, name);
    ASSERT_NE(texture, nullptr);
    SpriteFrameCache::getInstance()->addSpriteFrame(
        SpriteFrame::createWithTexture(texture, Rect(0, 0, 16, 16)), name);
}

// Widgets laid out and drawn as a layout shows them: straight in the scene, in a panel of each kind that
// places its children by their layout parameters, as items of a list each way and in a scroll view. Sizes
// and margins turn into pixels only there.
void layOutAndDraw(qxtest::HeadlessApp& app, const std::vector<Node*>& nodes)
{
    // The nodes are taken out of one parent and put into the next, and in between this reference
    // is what keeps them alive. It is dropped at the end, so a caller that looks at them
    // afterwards needs its own.
    for (Node* node : nodes)
        node->retain();
    Scene* scene = Scene::create();
    Director::getInstance()->replaceScene(scene);
    // A size of 480 by 320 gives the parent ordinary bounds, so that an extreme number can come
    // only from the child.
    auto panel = [](ui::Layout* layout, ui::Layout::Type type)
    {
        layout->setLayoutType(type);
        layout->setContentSize(Size(480, 320));
        return layout;
    };
    auto list = [](ui::ScrollView::Direction direction)
    {
        ui::ListView* view = ui::ListView::create();
        view->setDirection(direction);
        view->setItemsMargin(4);
        view->setContentSize(Size(480, 320));
        return view;
    };
    // Kind 0 is the scene itself, 1 to 3 are panels whose layout type is that very number, 4 and 5
    // are a vertical and a horizontal list, and 6 is a scroll view with a vertical layout.
    for (int parentKind = 0; parentKind < 7; ++parentKind)
    {
        ui::Layout* parent = nullptr;
        if (parentKind >= 1 && parentKind <= 3)
            parent = panel(ui::Layout::create(), ui::Layout::Type(parentKind));
        else if (parentKind == 4 || parentKind == 5)
            parent = list(parentKind == 4 ? ui::ScrollView::Direction::VERTICAL
                                          : ui::ScrollView::Direction::HORIZONTAL);
        else if (parentKind == 6)
            parent = panel(ui::ScrollView::create(), ui::Layout::Type::VERTICAL);
        if (parent)
            scene->addChild(parent);
        for (Node* node : nodes)
        {
            auto* widget = dynamic_cast<Widget*>(node);
            // A list gets its widgets as items, which it arranges itself. The cast of a null
            // parent, as for kind 0, gives null and falls through to the branches below; nodes
            // that are no widgets go straight into the scene whatever the kind.
            if (auto* items = dynamic_cast<ui::ListView*>(parent); items && widget)
                items->pushBackCustomItem(widget);
            else if (parent && widget)
                parent->addChild(widget);
            else
                scene->addChild(node);
        }
        // One frame is enough to lay out and draw; this is where sizes, margins and percents turn
        // into pixels.
        app.stepFrames(1);
        // The nodes leave without cleanup, since they go on into the next parent, and they leave
        // before the parent is removed.
        for (Node* node : nodes)
            node->removeFromParentAndCleanup(false);
        if (parent)
            scene->removeChild(parent);
    }
    for (Node* node : nodes)
        node->release();
}

// What each widget reader reads as a number, as JSON option fragments ('$' stands for the number), each
// after the reader's images (a 16 x 16 frame, so that slicing and stretching happen). The fragments every
// widget shares go with each reader, as each widget turns sizes into pixels its own way. Font sizes have
// their own test: text drawn at the largest size takes a while.
struct NumericOptions
{
    const char* className;
    const char* readerName;
    // Option keys of the images, in the reader's own spelling. Each is given the same sprite
    // frame.
    std::vector<const char*> images;
    // Added to the common fragments; an empty list means that the reader has no further numbers to
    // try.
    std::vector<const char*> fragments;
};

// A fragment is a run of JSON members without braces, so it can follow the images in one object.
// The second one varies the width alone and leaves 40 as the height, which reaches code that an
// extreme height might cut short. Those with a layout parameter take effect in the panels of
// layOutAndDraw.
const char* const kCommonFragments[] = {
    R"("ignoreSize": false, "width": $, "height": $)",
    R"("ignoreSize": false, "width": $, "height": 40)",
    R"("sizeType": 1, "sizePercentX": $, "sizePercentY": $)",
    R"("positionType": 1, "positionPercentX": $, "positionPercentY": $)",
    R"("sizeType": $, "positionType": $)",
    R"("x": $, "y": $, "rotation": $)",
    R"("scaleX": $, "scaleY": $)",
    R"("tag": $, "actiontag": $, "ZOrder": $)",
    R"("opacity": $, "colorR": $, "colorG": $, "colorB": $)",
    R"("anchorPointX": $, "anchorPointY": $)",
    R"("layoutParameter": {"type": 1, "gravity": $, "marginLeft": $, "marginTop": $, "marginRight": $,
        "marginDown": $})",
    R"("layoutParameter": {"type": 2, "align": $, "marginLeft": $, "marginTop": $, "marginRight": $,
        "marginDown": $})",
};

// Both the name in the sprite frame cache and the image path in the options, so the widgets find a
// picture without a file.
const char* const kFrame = "numbers_frame";

std::vector<NumericOptions> numericOptionsOfEveryReader()
{
    // Shared by the four panel-like readers. The last two fragments complement each other: one has
    // extreme insets, the other valid insets of 2 in the 16 by 16 frame and an extreme size to
    // stretch to.
    const std::vector<const char*> panel = {
        R"("bgColorR": $, "bgColorG": $, "bgColorB": $, "bgStartColorR": $, "bgEndColorB": $)",
        R"("colorType": 2, "vectorX": $, "vectorY": $)",
        R"("colorType": $, "bgColorOpacity": $, "layoutType": $)",
        R"("layoutType": 3, "clipAble": true, "width": $, "height": $)",
        R"("backGroundScale9Enable": true, "capInsetsX": $, "capInsetsY": $, "capInsetsWidth": $,
            "capInsetsHeight": $)",
        R"("backGroundScale9Enable": true, "capInsetsX": 2, "capInsetsY": 2, "capInsetsWidth": 2,
            "capInsetsHeight": 2, "ignoreSize": false, "width": $, "height": $)",
    };
    // Takes the base by value, so the shared list stays as it is for the next reader.
    auto with = [](std::vector<const char*> base, std::initializer_list<const char*> more)
    {
        base.insert(base.end(), more);
        return base;
    };
    return {
        {"Button",
         "ButtonReader",
         {"normalData", "pressedData", "disabledData"},
         {R"("scale9Enable": true, "capInsetsX": $, "capInsetsY": $, "capInsetsWidth": $,
             "capInsetsHeight": $)",
          R"("scale9Enable": true, "capInsetsX": 2, "capInsetsY": 2, "capInsetsWidth": 2, "capInsetsHeight": 2,
             "scale9Width": $, "scale9Height": $)",
          R"("text": "go", "textColorR": $, "textColorG": $, "textColorB": $)"}},
        {"CheckBox",
         "CheckBoxReader",
         {"backGroundBoxData", "backGroundBoxSelectedData", "frontCrossData", "backGroundBoxDisabledData",
          "frontCrossDisabledData"},
         {}},
        {"ImageView",
         "ImageViewReader",
         {"fileNameData"},
         {R"("scale9Enable": true, "capInsetsX": 2, "capInsetsY": 2, "capInsetsWidth": 2, "capInsetsHeight": 2,
             "scale9Width": $, "scale9Height": $)",
          R"("scale9Enable": true, "capInsetsX": $, "capInsetsY": $, "capInsetsWidth": $,
             "capInsetsHeight": $)"}},
        {"Text",
         "TextReader",
         {},
         {R"("areaWidth": $, "areaHeight": $)", R"("areaWidth": $, "areaHeight": 40)",
          R"("hAlignment": $, "vAlignment": $)"}},
        {"TextBMFont", "TextBMFontReader", {}, {}},
        {"TextAtlas",
         "TextAtlasReader",
         {},
         {R"("charMapFileData": {"path": "digits.png"}, "itemWidth": $, "itemHeight": $)"}},
        {"LoadingBar",
         "LoadingBarReader",
         {"textureData"},
         {R"("percent": $, "direction": $)",
          R"("scale9Enable": true, "capInsetsX": $, "capInsetsY": $, "capInsetsWidth": $,
             "capInsetsHeight": $)"}},
        {"Slider",
         "SliderReader",
         {"barFileNameData", "ballNormalData", "ballPressedData", "ballDisabledData", "progressBarData"},
         {R"("percent": $)", R"("scale9Enable": true, "length": $)"}},
        {"TextField",
         "TextFieldReader",
         {},
         {R"("touchSizeWidth": $, "touchSizeHeight": $)", R"("maxLengthEnable": true, "maxLength": $)"}},
        {"Layout", "LayoutReader", {"backGroundImageData"}, panel},
        {"PageView", "PageViewReader", {"backGroundImageData"}, panel},
        {"ScrollView",
         "ScrollViewReader",
         {"backGroundImageData"},
         with(panel, {R"("innerWidth": $, "innerHeight": $, "direction": $)"})},
        {"ListView",
         "ListViewReader",
         {"backGroundImageData"},
         with(panel,
              {R"("innerWidth": $, "innerHeight": $)", R"("direction": $, "gravity": $, "itemMargin": $)"})},
    };
}

// Every number a widget reader reads, set far out of range in turn, in the JSON options and their compact
// twin: nothing it becomes on the way (integer sizes, bytes, pixels) overflows, while the widget is read
// nor while it is laid out and drawn. The sanitizers of the test build fail the test on any such overflow.
TEST_F(StudioLayoutTest, NumbersOutOfRangeAreKeptInRangeInTheJsonAndCompactForms)
{
    // Must come before the reading: the options name the frame, and a widget without its image
    // would not slice or stretch anything.
    addSpriteFrame(kFrame);
    for (const NumericOptions& reader : numericOptionsOfEveryReader())
    {
        std::string images;
        // Each entry ends in a comma and a blank, so a fragment can follow directly. Resource type
        // 1 stands for a sprite frame rather than a file.
        for (const char* key : reader.images)
            images += std::string("\"") + key + R"(": {"path": ")" + kFrame +
                      R"(", "plistFile": "", "resourceType": 1}, )";
        std::vector<std::string> fragments(std::begin(kCommonFragments), std::end(kCommonFragments));
        fragments.insert(fragments.end(), reader.fragments.begin(), reader.fragments.end());
        std::vector<Node*> read;
        // Reads one number through all fragments, two widgets per fragment. A button has 12 common
        // and 3 own fragments, so the 8 large numbers and 3 non-finite texts give 15 * 11 * 2 =
        // 330 widgets.
        auto readAll = [&](const std::string& value)
        {
            for (const std::string& fragment : fragments)
            {
                const std::string options = "{" + images + withValue(fragment, value) + "}";
                SCOPED_TRACE(std::string(reader.readerName) + " " + options);
                const JsonAndCompact widgets =
                    readJsonAndCompact(reader.readerName, reader.className, options.c_str());
                // Inside the lambda this leaves the lambda only; the test goes on with the next
                // number and is marked as failed.
                ASSERT_NE(widgets.fromCompact, nullptr);
                read.push_back(widgets.fromJson);
                read.push_back(widgets.fromCompact);
            }
        };
        for (const char* number : kOutOfRange)
            readAll(number);
        // Texts in JSON: the JSON form keeps its defaults, the compact form reads the number.
        for (const char* number : kNotFinite)
            readAll(std::string("\"") + number + "\"");
        // One call per reader, after its last number, so the widgets share the frames that are
        // stepped. layOutAndDraw retains them before it steps the first.
        layOutAndDraw(app, read);
    }
}

// A Text's area is its label's unsigned size: a side past unsigned's range becomes the largest, one of 0 or
// less or NaN becomes 0 (no bound), in every form. So does the size of a Text or TextField that sizes its
// label to itself, once it is laid out.
TEST_F(StudioLayoutTest, TextAreasOutOfRangeAreClampedInEveryForm)
{
    // UINT_MAX has no exact float; the conversion rounds it up to 4294967296, the value the areas
    // below are compared with.
    constexpr float kLargest = float(UINT_MAX);
    const std::string findingPath =
        std::string(QX_SOURCE_ROOT) + "/fuzz/studiojson/corpus/studiojson-text-area.json";
    Widget* finding = GUIReader::getInstance()->loadJsonLayout(findingPath.c_str());
    ASSERT_NE(finding, nullptr);
    auto* label = dynamic_cast<ui::Text*>(finding->getChildByName("label"));
    ASSERT_NE(label, nullptr);
    // The width ends at the upper limit while the height of 40 in the same file stays, so the
    // sides are clamped one by one.
    EXPECT_FLOAT_EQ(label->getTextAreaSize().width, kLargest);
    EXPECT_FLOAT_EQ(label->getTextAreaSize().height, 40.0f);
    // The finding's Text as the older generation writes it.
    const std::string olderPath = folder.path() + "area_0250.json";
    writeFile(olderPath, R"({"version": "0.2.4.9", "widgetTree": {"classname": "Panel", "options": {},
        "children": [{"classname": "Label", "options": {"name": "label", "text": "hello",
        "areaWidth": 1e10, "areaHeight": -1e10}}]}})");
    Widget* older = GUIReader::getInstance()->loadJsonLayout(olderPath.c_str());
    ASSERT_NE(older, nullptr);
    auto* olderLabel = dynamic_cast<ui::Text*>(older->getChildByName("label"));
    ASSERT_NE(olderLabel, nullptr);
    // 1e10 is above the limit and -1e10 below zero, so one Text shows both ends.
    EXPECT_FLOAT_EQ(olderLabel->getTextAreaSize().width, kLargest);
    EXPECT_FLOAT_EQ(olderLabel->getTextAreaSize().height, 0.0f);

    struct AreaCase
    {
        const char* number;
        float json;    // as the JSON form reads it; a text there is no number and changes nothing
        float text;    // as the compact form and XML sizes read it
        float xmlArea; // the XML area is read as a leading whole number ("1e10" is 1)
    };
    // The XML area stops at the first character that is no digit, so "1e308" is 1 there and
    // "-1e10" is -1, which becomes 0. As a whole number it is also limited by int: 4294967296 ends
    // at INT_MAX. The quoted entries are texts in JSON, and 4096 shows that a usual value passes
    // unchanged.
    const AreaCase cases[] = {
        {"1e10", kLargest, kLargest, 1},
        {"4294967296", kLargest, kLargest, float(INT_MAX)},
        {"1e308", kLargest, kLargest, 1},
        {"-1e10", 0, 0, 0},
        {"\"nan\"", 0, 0, 0},
        {"\"inf\"", 0, kLargest, 0},
        {"4096", 4096, 4096, 4096},
    };
    // The label that draws the widget; its dimensions are the numbers the clamp is there for.
    auto labelOf = [](Widget* widget) { return dynamic_cast<Label*>(widget->getVirtualRenderer()); };
    for (const AreaCase& c : cases)
    {
        SCOPED_TRACE(c.number);
        std::string bare = c.number;
        // XML attributes bring their own quotes, so those that mark a JSON text are taken off.
        bare.erase(std::remove(bare.begin(), bare.end(), '"'), bare.end());

        const std::string area = withValue(R"({"areaWidth": $, "areaHeight": $})", c.number);
        const JsonAndCompact read = readJsonAndCompact("TextReader", "Text", area.c_str());
        ASSERT_NE(read.fromCompact, nullptr);
        // The width is read from one form and the height from the other; the same number was put
        // in both sides.
        EXPECT_FLOAT_EQ(static_cast<ui::Text*>(read.fromJson)->getTextAreaSize().width, c.json);
        EXPECT_FLOAT_EQ(static_cast<ui::Text*>(read.fromCompact)->getTextAreaSize().height, c.text);
        tinyxml2::XMLDocument xml;
        ASSERT_EQ(
            xml.Parse(
                withValue(R"(<AbstractNodeData Name="w" AreaWidth="$" AreaHeight="$"/>)", bare).c_str()),
            tinyxml2::XML_SUCCESS);
        auto* fromXml = dynamic_cast<ui::Text*>(studio::createNodeFromXml(read.reader, xml.RootElement()));
        ASSERT_NE(fromXml, nullptr);
        EXPECT_FLOAT_EQ(fromXml->getTextAreaSize().width, c.xmlArea);

        // Here the widget's own size reaches the label, in place of the area above. This path also
        // exists in the TextField, so both kinds are run.
        for (const auto& [className, readerName] :
             {std::make_pair("Text", "TextReader"), std::make_pair("TextField", "TextFieldReader")})
        {
            SCOPED_TRACE(className);
            const std::string size =
                withValue(R"({"ignoreSize": false, "width": $, "height": 40})", c.number);
            const JsonAndCompact sized = readJsonAndCompact(readerName, className, size.c_str());
            ASSERT_NE(sized.fromCompact, nullptr);
            tinyxml2::XMLDocument sizedXml;
            ASSERT_EQ(sizedXml.Parse(withValue(R"(<AbstractNodeData Name="w" IsCustomSize="True">
                                                  <Size X="$" Y="40"/></AbstractNodeData>)",
                                               bare)
                                         .c_str()),
                      tinyxml2::XML_SUCCESS);
            auto* sizedFromXml =
                dynamic_cast<Widget*>(studio::createNodeFromXml(sized.reader, sizedXml.RootElement()));
            ASSERT_NE(sizedFromXml, nullptr);
            const std::vector<Node*> widgets = {sized.fromJson, sized.fromCompact, sizedFromXml};
            // layOutAndDraw gives back its own references at the end, and the checks below still
            // read the widgets' labels.
            for (Node* widget : widgets)
                widget->retain();
            layOutAndDraw(app, widgets);
            // A JSON text leaves the size at 0, which bounds nothing.
            EXPECT_FLOAT_EQ(labelOf(sized.fromJson)->getDimensions().width, c.json);
            EXPECT_FLOAT_EQ(labelOf(sized.fromCompact)->getDimensions().width, c.text);
            // An XML size is read as a real number, so "1e10" ends at the largest value here,
            // unlike the XML area above, where it is 1.
            EXPECT_FLOAT_EQ(labelOf(sizedFromXml)->getDimensions().width, c.text);
            for (Node* widget : widgets)
                widget->release();
        }
    }
}

// The same over the XML elements, through the option tables they build: texts, so NaN and infinity come
// too. Each case is an element's attributes and children ('$' stands for the number), after the reader's
// images.
TEST_F(StudioLayoutTest, NumbersOutOfRangeAreKeptInRangeInTheXmlForm)
{
    addSpriteFrame(kFrame);
    using Element = std::pair<const char*, const char*>;
    // The first half of a pair goes into the element's tag as attributes and the second half
    // between its tags as children.
    const std::vector<Element> common = {
        {R"(ActionTag="$" Tag="$" ZOrder="$" Alpha="$" RotationSkewX="$" RotationSkewY="$")", ""},
        {"", R"(<Position X="$" Y="$"/><Scale ScaleX="$" ScaleY="$"/><AnchorPoint ScaleX="$" ScaleY="$"/>
                <CColor A="$" R="$" G="$" B="$"/>)"},
        {R"(IsCustomSize="True")", R"(<Size X="$" Y="$"/>)"},
        {R"(IsCustomSize="True")", R"(<Size X="$" Y="40"/>)"},
    };
    // Extreme insets together with an extreme size; the next entry keeps the insets at 2, which
    // fit the 16 by 16 frame, so the stretching itself is reached.
    const Element scale9 = {R"(Scale9Enable="True" Scale9OriginX="$" Scale9OriginY="$" Scale9Width="$"
                               Scale9Height="$")",
                            R"(<Size X="$" Y="$"/>)"};
    const Element scale9Sized = {R"(Scale9Enable="True" Scale9OriginX="2" Scale9OriginY="2" Scale9Width="2"
                                    Scale9Height="2")",
                                 R"(<Size X="$" Y="$"/>)"};
    // Covers what the four panel-like readers take from XML. An element without a use for one of
    // the children gets it all the same.
    const std::vector<Element> panel = {
        {R"(ComboBoxIndex="$" BackColorAlpha="$")",
         R"(<SingleColor R="$" G="$" B="$"/><FirstColor R="$" G="$" B="$"/><EndColor R="$" G="$" B="$"/>
            <ColorVector ScaleX="$" ScaleY="$"/>)"},
        {R"(ComboBoxIndex="2")", R"(<ColorVector ScaleX="$" ScaleY="$"/>)"},
        {R"(ClipAble="True")", R"(<Size X="$" Y="$"/>)"},
        scale9,
        scale9Sized,
        {"", R"(<InnerNodeSize Width="$" Height="$"/>)"},
    };
    // Copies the base, so the list for plain panels is not changed by what the list view adds.
    auto with = [](std::vector<Element> base, std::initializer_list<Element> more)
    {
        base.insert(base.end(), more);
        return base;
    };
    struct XmlNumbers
    {
        const char* readerName;
        std::vector<const char*> images;
        std::vector<Element> own;
    };
    // The first four readers have no own numbers here and get the common elements alone. The
    // images are child elements, named differently from the JSON keys of the same pictures.
    const std::vector<XmlNumbers> readers = {
        {"WidgetReader", {}, {}},
        {"NodeReader", {}, {}},
        {"SingleNodeReader", {}, {}},
        {"SpriteReader", {"FileData"}, {}},
        {"ButtonReader",
         {"NormalFileData", "PressedFileData", "DisabledFileData"},
         {scale9, scale9Sized, {R"(ButtonText="go")", R"(<TextColor R="$" G="$" B="$"/>)"}}},
        {"CheckBoxReader",
         {"NormalBackFileData", "PressedBackFileData", "NodeNormalFileData", "DisableBackFileData",
          "NodeDisableFileData"},
         {}},
        {"ImageViewReader", {"FileData"}, {scale9, scale9Sized}},
        {"TextReader",
         {},
         {{R"(AreaWidth="$" AreaHeight="$")", ""}, {R"(AreaWidth="$" AreaHeight="40")", ""}}},
        {"TextBMFontReader", {}, {}},
        {"TextAtlasReader",
         {},
         {{R"(CharWidth="$" CharHeight="$")", R"(<LabelAtlasFileImage_CNB Path="digits.png"/>)"}}},
        {"LoadingBarReader", {"ImageFileData"}, {{R"(ProgressInfo="$")", ""}}},
        {"SliderReader",
         {"BackGroundData", "BallNormalData", "BallPressedData", "BallDisabledData", "ProgressBarData"},
         {{R"(PercentInfo="$")", ""}}},
        {"TextFieldReader", {}, {{R"(MaxLengthEnable="True" MaxLengthText="$")", ""}}},
        {"LayoutReader", {"FileData"}, panel},
        {"ScrollViewReader", {"FileData"}, panel},
        {"PageViewReader", {"FileData"}, panel},
        {"ListViewReader", {"FileData"}, with(panel, {{R"(ItemMargin="$")", ""}})},
    };
    // Attributes are text, so the non-finite values need no quoting and can join the other
    // numbers.
    std::vector<std::string> numbers(std::begin(kOutOfRange), std::end(kOutOfRange));
    numbers.insert(numbers.end(), std::begin(kNotFinite), std::end(kNotFinite));
    for (const XmlNumbers& numbered : readers)
    {
        // Asks for NodeReaderProtocol and not WidgetReader, because the table also names readers
        // of plain nodes and sprites.
        auto* reader = dynamic_cast<studio::NodeReaderProtocol*>(
            ObjectFactory::getInstance()->createObject(numbered.readerName));
        ASSERT_NE(reader, nullptr) << numbered.readerName;
        std::string images;
        // The path is the name of the sprite frame, and the type says that the picture comes from
        // a frame rather than from a file.
        for (const char* name : numbered.images)
            images +=
                std::string("<") + name + R"( Type="PlistSubImage" Path=")" + kFrame + R"(" Plist=""/>)";
        std::vector<Element> elements = common;
        elements.insert(elements.end(), numbered.own.begin(), numbered.own.end());
        std::vector<Node*> read;
        for (const std::string& number : numbers)
        {
            for (const auto& [attributes, children] : elements)
            {
                // The number is put in after the whole element is joined, so attributes and
                // children get the same one.
                const std::string text =
                    withValue(std::string(R"(<AbstractNodeData Name="w" )") + attributes + ">" + images +
                                  children + "</AbstractNodeData>",
                              number);
                SCOPED_TRACE(std::string(numbered.readerName) + " " + text);
                tinyxml2::XMLDocument xml;
                ASSERT_EQ(xml.Parse(text.c_str()), tinyxml2::XML_SUCCESS);
                Node* node = studio::createNodeFromXml(reader, xml.RootElement());
                ASSERT_NE(node, nullptr);
                read.push_back(node);
            }
        }
        // Nodes that are no widgets are drawn too; layOutAndDraw puts them straight into the
        // scene.
        layOutAndDraw(app, read);
    }
}

// The older generation's readers, over the JSON options of each of its classes, with their images taken
// from the sprite frames.
TEST_F(StudioLayoutTest, NumbersOutOfRangeAreKeptInRangeInOlderLayouts)
{
    addSpriteFrame(kFrame);
    // Two fragments for nine-slicing: this one has extreme insets, the next has valid ones with an
    // extreme size.
    const char* insets = R"("capInsetsX": $, "capInsetsY": $, "capInsetsWidth": $, "capInsetsHeight": $)";
    const char* sized = R"("capInsetsX": 2, "capInsetsY": 2, "capInsetsWidth": 2, "capInsetsHeight": 2,
        "scale9Width": $, "scale9Height": $)";
    struct OlderClass
    {
        const char* className;
        std::vector<const char*> images;
        // Strings and not pointers, as some are joined from two pieces.
        std::vector<std::string> fragments;
    };
    // The older image options hold the name itself instead of an object with path, plist and type,
    // and their keys differ from the newer ones.
    const std::vector<OlderClass> classes = {
        {"Button",
         {"normal", "pressed", "disabled"},
         {std::string(R"("scale9Enable": true, )") + insets, std::string(R"("scale9Enable": true, )") + sized,
          R"("text": "go", "textColorR": $, "textColorG": $, "textColorB": $)"}},
        {"CheckBox",
         {"backGroundBox", "backGroundBoxSelected", "frontCross", "backGroundBoxDisabled",
          "frontCrossDisabled"},
         {}},
        {"ImageView",
         {"fileName"},
         {std::string(R"("scale9Enable": true, )") + insets,
          std::string(R"("scale9Enable": true, )") + sized}},
        {"Label",
         {},
         {R"("areaWidth": $, "areaHeight": $)", R"("areaWidth": $, "areaHeight": 40)",
          R"("hAlignment": $, "vAlignment": $)"}},
        {"LabelAtlas",
         {},
         {R"("stringValue": "12", "charMapFile": "tiny.png", "itemWidth": $, "itemHeight": $,
             "startCharMap": "0")"}},
        {"LabelBMFont", {}, {}},
        {"LoadingBar", {"texture"}, {R"("percent": $, "direction": $)"}},
        {"Slider",
         {"barFileName", "ballNormal", "ballPressed", "ballDisabled", "progressBarFileName"},
         {R"("percent": $)", R"("barTextureScale9Enable": true, "length": $)"}},
        {"TextField",
         {},
         {R"("touchSizeWidth": $, "touchSizeHeight": $, "maxLengthEnable": true, "maxLength": $)"}},
        {"Panel",
         {"backGroundImage"},
         {R"("bgColorR": $, "bgColorG": $, "bgColorB": $, "bgColorOpacity": $, "colorType": $, "vectorX": $,
             "vectorY": $)",
          std::string(R"("backGroundScale9Enable": true, )") + insets}},
        {"ScrollView", {"backGroundImage"}, {R"("innerWidth": $, "innerHeight": $, "direction": $)"}},
    };
    const std::vector<const char*> common = {
        R"("width": $, "height": $)",
        R"("width": $, "height": 40)",
        R"("x": $, "y": $, "rotation": $)",
        R"("scaleX": $, "scaleY": $)",
        R"("tag": $, "actiontag": $, "ZOrder": $)",
        R"("opacity": $, "colorR": $, "colorG": $, "colorB": $, "anchorPointX": $, "anchorPointY": $)",
    };
    // The atlas options name this file without a folder, so it is copied next to the layout that
    // is written below.
    writeFile(folder.path() + "tiny.png", readFile(std::string(QX_TEST_FIXTURES) + "/text/tiny.png"));
    // The non-finite texts are left out, as JSON cannot write them as numbers.
    for (const char* number : kOutOfRange)
    {
        // All widgets for one number go into one file: 11 classes with 6 common fragments each and
        // 16 of their own give 82 children under one panel.
        std::string children;
        for (const OlderClass& older : classes)
        {
            // Makes the image names below refer to sprite frames.
            std::string images = R"("useMergedTexture": true, )";
            for (const char* key : older.images)
                images += std::string("\"") + key + "\": \"" + kFrame + "\", ";
            std::vector<std::string> fragments(common.begin(), common.end());
            fragments.insert(fragments.end(), older.fragments.begin(), older.fragments.end());
            for (const std::string& fragment : fragments)
            {
                // The comma goes before each child but the first, so the list ends without one.
                children += std::string(children.empty() ? "" : ",") + R"({"classname": ")" +
                            older.className + R"(", "options": {"ignoreSize": false, )" + images +
                            withValue(fragment, number) + "}}";
            }
        }
        // The same file is written again for each number; writeFile replaces the old text.
        const std::string path = folder.path() + "extreme_0250.json";
        writeFile(path, R"({"version": "0.2.4.9", "widgetTree": {"classname": "Panel", "options": {},
            "children": [)" +
                            children + "]}}");
        SCOPED_TRACE(number);
        Widget* root = GUIReader::getInstance()->loadJsonLayout(path.c_str());
        ASSERT_NE(root, nullptr);
        // Just the root is handed over; its children are laid out and drawn with it.
        layOutAndDraw(app, {root});
    }
}

// Frame numbers of a timeline at both ends of int's range: the spans between them pass int's range, yet
// neither the timeline's length nor the steps between its frames overflow.
TEST_F(StudioLayoutTest, TimelineFramesAtTheEndsOfIntsRangeAreKeptInRange)
{
    // Moves run from the lowest frame up to the highest and back; the tint spans the whole range.
    const std::string layout = R"({"version": "1.2.0.0", "widgetTree": {"classname": "Panel",
        "options": {"name": "root", "width": 100, "height": 100}, "children": [{"classname": "Button",
        "options": {"name": "button", "actiontag": 7}}]},
        "animation": {"actionlist": [{"name": "far", "unittime": 0.1, "actionnodelist": [{"ActionTag": 7,
        "actionframelist": [
            {"frameid": -10000000000, "positionx": 0, "positiony": 0, "colorg": 2, "colorb": 3, "colorr": 1},
            {"frameid": 0, "positionx": 5, "positiony": 5, "rotation": 1e10, "opacity": -1e10},
            {"frameid": 10000000000, "positionx": 1e10, "positiony": -1e10, "rotation": 90, "opacity": 0,
             "colorg": 5, "colorb": 6, "colorr": 4},
            {"frameid": -2147483648, "positionx": 0, "positiony": 0}]}]}]}})";
    // Both files hold the same layout, but the timelines are filed by file name, so the two names
    // keep them apart.
    writeFile(folder.path() + "far_frames.json", layout);
    writeFile(folder.path() + "far_frames.sbin", qxtest::encodeCompactJsonText(layout, false));
    for (const char* file : {"far_frames.json", "far_frames.sbin"})
    {
        SCOPED_TRACE(file);
        const std::string path = folder.path() + file;
        // The test picks the loader by the file's extension.
        Widget* root = std::string(file).find(".json") != std::string::npos
                           ? GUIReader::getInstance()->loadJsonLayout(path.c_str())
                           : GUIReader::getInstance()->loadCompactLayout(path.c_str());
        ASSERT_NE(root, nullptr);
        // The tree has to outlive the frames stepped below, and the action node works on one of
        // its widgets.
        root->retain();
        // Asked for by the bare file name, without the folder it was loaded from.
        const auto* actions = studio::ActionManagerEx::getInstance()->getActions(file);
        ASSERT_NE(actions, nullptr);
        ASSERT_EQ(actions->size(), 1u);
        studio::ActionObject* far = actions->front();
        // From INT_MIN to INT_MAX there are 4294967295 frames, more than an int holds. The length
        // is held at INT_MAX frames of 0.1 seconds each.
        EXPECT_FLOAT_EQ(far->getTotalTime(), float(INT_MAX) * 0.1f);
        ASSERT_EQ(far->getNodes().size(), 1u);
        studio::ActionNode* node = far->getNodes().front();
        // Times between the lowest frame and the frames above it.
        node->updateToTime(-5.0f);
        node->updateToTime(0.5f);
        Scene* scene = Scene::create();
        scene->addChild(root);
        Director::getInstance()->replaceScene(scene);
        // Playing builds the steps between the key frames, which jumping to a time does not show;
        // three frames are enough to start them.
        node->play();
        app.stepFrames(3);
        root->release();
    }
}

TEST_F(StudioLayoutTest, CompactFormsKeepTheNineSliceCapInsets)
{
    // A button keeps only insets that fit its images: it gets a 16x16 frame (in the compact form a
    // resource carries its type third, after the plist).
    std::vector<unsigned char> pixels(16 * 16 * 4, 255);
    Image image;
    ASSERT_TRUE(image.initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 16, 16, 8));
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(&image, "inset_test_frame");
    ASSERT_NE(texture, nullptr);
    SpriteFrameCache::getInstance()->addSpriteFrame(
        SpriteFrame::createWithTexture(texture, Rect(0, 0, 16, 16)), "inset_test_frame");

    struct InsetCase
    {
        const char* className;
        const char* readerName;
        // The panel has its own key for nine-slicing its background; the other three share one.
        const char* nineSliceKey;
        std::function<Rect(Widget*)> insets;
    };
    // Each entry reads the insets through the widget's own getter, as the classes have no common
    // one.
    const std::vector<InsetCase> cases = {
        {"ImageView", "ImageViewReader", "scale9Enable",
         [](Widget* w) { return static_cast<ui::ImageView*>(w)->getCapInsets(); }},
        {"LoadingBar", "LoadingBarReader", "scale9Enable",
         [](Widget* w) { return static_cast<ui::LoadingBar*>(w)->getCapInsets(); }},
        {"Layout", "LayoutReader", "backGroundScale9Enable",
         [](Widget* w) { return static_cast<ui::Layout*>(w)->getBackGroundImageCapInsets(); }},
        {"Button", "ButtonReader", "scale9Enable",
         [](Widget* w) { return static_cast<ui::Button*>(w)->getCapInsetsNormalRenderer(); }},
    };
    for (const InsetCase& c : cases)
    {
        SCOPED_TRACE(c.className);
        // One text serves the four readers. "normalData" is there for the button. The insets reach
        // to 2 + 4 = 6 across and 3 + 5 = 8 down, inside the 16 by 16 frame, and the four numbers
        // differ, so a swap of two sides would show.
        const std::string options =
            std::string("{\"") + c.nineSliceKey +
            R"(": true, "normalData": {"path": "inset_test_frame", "plistFile": "", "resourceType": 1},
               "capInsetsX": 2, "capInsetsY": 3, "capInsetsWidth": 4, "capInsetsHeight": 5})";
        const JsonAndCompact read = readJsonAndCompact(c.readerName, c.className, options.c_str());
        ASSERT_NE(read.fromCompact, nullptr);
        const Rect json = c.insets(read.fromJson);
        const Rect compact = c.insets(read.fromCompact);
        // The JSON form is held to the written numbers at two sides; the compact form is then
        // compared with it on all four.
        EXPECT_FLOAT_EQ(json.origin.x, 2.0f);
        EXPECT_FLOAT_EQ(json.size.height, 5.0f);
        EXPECT_FLOAT_EQ(compact.origin.x, json.origin.x);
        EXPECT_FLOAT_EQ(compact.origin.y, json.origin.y);
        EXPECT_FLOAT_EQ(compact.size.width, json.size.width);
        EXPECT_FLOAT_EQ(compact.size.height, json.size.height);
    }
}

TEST_F(StudioLayoutTest, XmlDetailsFollowTheEditorsWords)
{
    tinyxml2::XMLDocument xml;
    ASSERT_EQ(xml.LoadFile((kFixtures + "elements.xml").c_str()), tinyxml2::XML_SUCCESS);
    // The first child of the root in the fixture is the button.
    const tinyxml2::XMLElement* first = xml.RootElement()->FirstChildElement();
    auto* button =
        dynamic_cast<ui::Button*>(studio::createNodeFromXml(studio::ButtonReader::getInstance(), first));
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isBright());
    EXPECT_FALSE(button->isEnabled());
    // The colour part keeps its low byte, 300 - 256 = 44, as in the JSON form; the panel's opacity
    // below does the same.
    EXPECT_EQ(button->getTitleColor().r, 300 & 0xff);
    EXPECT_FLOAT_EQ(button->getContentSize().width, 100.0f);

    const tinyxml2::XMLElement* inner = elementNamed(xml, "inner");
    auto* panel =
        dynamic_cast<ui::Layout*>(studio::createNodeFromXml(studio::LayoutReader::getInstance(), inner));
    ASSERT_NE(panel, nullptr);
    // The position comes from before the Children element; reading of the properties has stopped
    // by then.
    EXPECT_FLOAT_EQ(panel->getPosition().x, 170.0f) << "a Position after Children is ignored";
    EXPECT_EQ(panel->getBackGroundColorOpacity(), 300 & 0xff);

    auto* list = dynamic_cast<ui::ListView*>(
        studio::createNodeFromXml(studio::ListViewReader::getInstance(), elementNamed(xml, "list")));
    ASSERT_NE(list, nullptr);
    EXPECT_FLOAT_EQ(list->getItemsMargin(), 4.0f) << "an item margin keeps its whole part";
}

TEST_F(StudioLayoutTest, CompactPassCarriesSizeAndPercentsOverFromTheReadersPreviousWidget)
{
    auto* reader = studio::ImageViewReader::getInstance();
    // The first options give a size and one percent, the second nothing but a name, so whatever
    // size the second widget gets cannot come from its own options.
    const std::string sized =
        qxtest::encodeCompactJsonText(R"({"width": 100, "height": 50, "sizePercentX": 0.5})", false);
    const std::string bare = qxtest::encodeCompactJsonText(R"({"name": "bare"})", false);
    studio::CompactJsonLoader first, second;
    ASSERT_TRUE(first.load(sized.data(), sized.size()));
    ASSERT_TRUE(second.load(bare.data(), bare.size()));
    Widget* a = ui::ImageView::create();
    // Without this the widget would take its size from its content, and the size from the options
    // would not show.
    a->ignoreContentAdaptWithSize(false);
    reader->applyBinaryProperties(a, &first, first.getRootNode());
    EXPECT_FLOAT_EQ(a->getContentSize().width, 100.0f);
    Widget* b = ui::ImageView::create();
    b->ignoreContentAdaptWithSize(false);
    // A size of its own, 7 by 8, which the read below replaces.
    b->setContentSize(Size(7, 8));
    // The reader is one shared object and keeps the last size and percents it read, so `b` ends up
    // with the 100 by 50 and the 0.5 of `a`. What a compact widget without a size becomes thus
    // depends on the one read before it, and the order of the two calls is the point of this test.
    reader->applyBinaryProperties(b, &second, second.getRootNode());
    EXPECT_FLOAT_EQ(b->getContentSize().width, 100.0f);
    EXPECT_FLOAT_EQ(b->getContentSize().height, 50.0f);
    EXPECT_FLOAT_EQ(b->getSizePercent().x, 0.5f);
    EXPECT_EQ(b->getName(), "bare");
}

TEST_F(StudioLayoutTest, PathsOutsideTheLayoutFolderAreRefused)
{
    // Covers an absolute path, a step up at the start, and one hidden further in: "a/../../b.png"
    // goes down once and up twice, so it ends above the folder.
    for (const char* path : {"/etc/passwd", "../secret.png", "a/../../b.png", ".."})
    {
        EXPECT_FALSE(studio::WidgetReader::isSafeRelativePath(path)) << path;
        EXPECT_EQ(studio::WidgetReader::resolveResourcePath(path, 0), "") << path;
    }
    // Two dots inside a name are no step up, so the check has to go by whole path parts.
    EXPECT_TRUE(studio::WidgetReader::isSafeRelativePath("art/a..b.png"));
    // With type 1 the text is the name of a sprite frame and comes back unchanged, without a
    // folder; a type that is not known, like 7, gives an empty path.
    EXPECT_EQ(studio::WidgetReader::resolveResourcePath("frame.png", 1), "frame.png");
    EXPECT_EQ(studio::WidgetReader::resolveResourcePath("a.png", 7), "");
}

TEST_F(StudioLayoutTest, BrokenFilesGiveNull)
{
    const std::string broken = folder.path() + "broken.json";
    // The text breaks off in the middle of the widget tree, while the next file is complete JSON
    // that has no tree at all.
    writeFile(broken, R"({"version": "1.2.0.0", "widgetTree": {"classname": )");
    EXPECT_EQ(GUIReader::getInstance()->loadJsonLayout(broken.c_str()), nullptr);
    const std::string noRoot = folder.path() + "noroot.json";
    writeFile(noRoot, R"({"version": "1.2.0.0"})");
    EXPECT_EQ(GUIReader::getInstance()->loadJsonLayout(noRoot.c_str()), nullptr);
    EXPECT_EQ(GUIReader::getInstance()->loadJsonLayout((folder.path() + "missing.json").c_str()), nullptr);
    const std::string garbage = folder.path() + "garbage.sbin";
    // 200 bytes are more than the 88 of a header, so the length alone is no ground for refusal and
    // the header's contents have to be examined.
    writeFile(garbage, std::string(200, '\x7f'));
    EXPECT_EQ(GUIReader::getInstance()->loadCompactLayout(garbage.c_str()), nullptr);

    // Nesting: a hundred panels deep still loads; far deeper text is refused before any widget is made.
    auto nested = [](int depth)
    {
        std::string deep = R"({"version": "1.2.0.0", "widgetTree": )";
        for (int i = 0; i < depth; ++i)
            deep += R"({"classname": "Layout", "children": [)";
        for (int i = 0; i < depth; ++i)
            deep += "]}";
        return deep + "}";
    };
    const std::string deepPath = folder.path() + "deep.json";
    writeFile(deepPath, nested(100));
    EXPECT_NE(GUIReader::getInstance()->loadJsonLayout(deepPath.c_str()), nullptr);
    // Replaces the file under the same path, so the second load has to read it again to see the
    // deeper text.
    writeFile(deepPath, nested(5000));
    EXPECT_EQ(GUIReader::getInstance()->loadJsonLayout(deepPath.c_str()), nullptr);
}

TEST_F(StudioLayoutTest, TimelinePlaysToItsLastFrame)
{
    Widget* root = GUIReader::getInstance()->loadJsonLayout((kFixtures + "layout_0300.json").c_str());
    ASSERT_NE(root, nullptr);
    root->retain();
    // The bare file name is the key here, too, although the layout was loaded by its full path.
    const auto* actions = studio::ActionManagerEx::getInstance()->getActions("layout_0300.json");
    ASSERT_NE(actions, nullptr);
    ASSERT_EQ(actions->size(), 1u);
    studio::ActionObject* show = actions->front();
    EXPECT_EQ(show->getName(), "show");
    EXPECT_FLOAT_EQ(show->getTotalTime(), 3.0f);
    ASSERT_EQ(show->getNodes().size(), 1u);
    studio::ActionNode* node = show->getNodes().front();
    Widget* button = dynamic_cast<Widget*>(root->getChildByName("button"));
    // Loading has already tied the action node to the widget it moves, before anything is played.
    ASSERT_EQ(node->getTargetNode(), button);

    // Puts the target at that moment of the timeline at once, without a scene and without playing.
    EXPECT_TRUE(node->updateToTime(1.0f));
    EXPECT_FLOAT_EQ(button->getPosition().x, 40.0f);

    Scene* scene = Scene::create();
    scene->addChild(root);
    Director::getInstance()->runWithScene(scene);
    // A node that has not been played counts as done, so isDone alone does not tell that a
    // timeline has run; the positions below do.
    EXPECT_TRUE(node->isDone());
    node->play();
    // 240 frames of a sixtieth of a second are 4 seconds, one more than the timeline's 3, so it
    // has come to its end.
    app.stepFrames(240, 1.0 / 60.0);
    EXPECT_TRUE(node->isDone());
    // The steps add up in floating point, so the end values are compared with a small tolerance;
    // opacity and colour are whole numbers and have to match exactly.
    EXPECT_NEAR(button->getPosition().x, 100.0f, 0.01f);
    EXPECT_NEAR(button->getPosition().y, 120.0f, 0.01f);
    // The two scales end at different values, 1.5 and 3, which shows that they are animated apart
    // from each other.
    EXPECT_NEAR(button->getScaleX(), 1.5f, 0.01f);
    EXPECT_NEAR(button->getScaleY(), 3.0f, 0.01f);
    EXPECT_NEAR(button->getRotation(), 30.0f, 0.01f);
    EXPECT_EQ(button->getOpacity(), 50);
    EXPECT_EQ(button->getColor().r, 200);
    EXPECT_EQ(button->getColor().g, 100);
    EXPECT_EQ(button->getColor().b, 0);
    // Balances the retain after loading.
    root->release();
}

} // namespace
