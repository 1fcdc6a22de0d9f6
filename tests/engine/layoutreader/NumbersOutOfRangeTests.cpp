// Every number of a compiled layout set far out of range in turn, node by node, as layout text compiled by
// the layout compiler: read, then run and drawn with its timeline. The sanitizers of the test build fail the
// test on any number that overflows on its way to an integer (pixels, bytes, counts).
#include "LayoutReaderTestSupport.h"

#include "support/HeadlessApp.h"

#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Scene.h"
#include "tools/layoutc/LayoutText.h"

#include <string>
#include <utility>
#include <vector>

using namespace lbtest;

namespace
{

// Floats no field can hold as an integer; a compiled float is 32 bits, so "1e308" is infinity there.
// NaN and the infinities are written as raw float bits.
const char* const kFloats[] = {"1e10",
                               "-1e10",
                               "2147483648",
                               "4294967296",
                               "-2147483649",
                               "3.4e38",
                               "float(5,0x7f800000)",
                               "float(5,0xff800000)",
                               "float(5,0x7fc00000)"};
// The ends of an integer field, the most a compiled integer carries.
const char* const kIntegers[] = {"2147483647", "-2147483648"};

std::string withValues(std::string pattern, const std::string& number, const std::string& integer)
{
    for (const auto& [mark, value] : {std::make_pair('$', number), std::make_pair('#', integer)})
        for (size_t at = pattern.find(mark); at != std::string::npos;
             at = pattern.find(mark, at + value.size()))
            pattern.replace(at, 1, value);
    return pattern;
}

// Property lines of a node ('$' a float, '#' an integer); each goes into a node of its own.
const char* const kNodeLines[] = {
    "position: Position $ $ bottomLeft",
    "position: Position $ $ topRight",
    "position: Position $ $ percent",
    "position: Position $ $ scaled",
    "contentSize: Size $ $ absolute",
    "contentSize: Size $ $ percent",
    "contentSize: Size $ $ relative",
    "contentSize: Size $ $ hpercent",
    "contentSize: Size $ $ scaled",
    "anchorPoint: Point $ $",
    "scale: Scale $ $ absolute",
    "scale: Scale $ $ scaled",
    "rotation: Degrees $",
    "rotationX: Degrees $",
    "rotationY: Degrees $",
    "skew: FloatPair $ $",
    "tag: Integer #",
};

struct NodeKind
{
    const char* className;
    const char* prelude; // what the node needs to show anything
    std::vector<const char*> lines;
};

const NodeKind kKinds[] = {
    {"Node", "", {}},
    {"Sprite", R"(displayFrame: SpriteFrame "walk_sheet.plist" "walk_1.png")", {}},
    {"LabelTTF",
     R"(string: Text "Hi")",
     {"dimensions: Size $ $ absolute", "dimensions: Size $ $ percent", "horizontalAlignment: IntegerChoice #",
      "verticalAlignment: IntegerChoice #"}},
    {"LabelBMFont", R"(string: Text "Hi")", {}},
    {"LayerColor", "color: Color3 10 20 30", {}},
    {"LayerGradient", "startColor: Color3 10 20 30", {"vector: Point $ $"}},
    {"Scale9Sprite",
     R"(spriteFrame: SpriteFrame "walk_sheet.plist" "walk_1.png")",
     {"insetLeft: Float $", "insetTop: Float $", "insetRight: Float $", "insetBottom: Float $",
      "preferedSize: Size $ $ absolute", "preferedSize: Size $ $ percent"}},
    {"ScrollView", "clipsToBounds: Bool true", {"scale: Float $", "direction: IntegerChoice #"}},
    {"ControlButton",
     R"(title|1: String "OK")",
     {"labelAnchorPoint: Point $ $", "preferedSize: Size $ $ absolute", "preferedSize: Size $ $ percent"}},
    {"ParticleSystemQuad",
     "totalParticles: Integer 20",
     {"emissionRate: Float $", "duration: Float $", "totalParticles: Integer #",
      "emitterMode: IntegerChoice #", "life: FloatVariance $ $", "startSize: FloatVariance $ $",
      "endSize: FloatVariance $ $", "startSpin: FloatVariance $ $", "angle: FloatVariance $ $",
      "speed: FloatVariance $ $", "tangentialAccel: FloatVariance $ $", "radialAccel: FloatVariance $ $",
      "posVar: Point $ $", "gravity: Point $ $",
      "emitterMode: IntegerChoice 1\n    startRadius: FloatVariance $ $",
      "emitterMode: IntegerChoice 1\n    endRadius: FloatVariance $ $",
      "emitterMode: IntegerChoice 1\n    rotatePerSecond: FloatVariance $ $"}},
    {"Menu", "", {}},
};

// A timeline that runs a node's properties to far values at far times.
const char* const kAnimation = R"(    position: Position 0 0
    rotation: Degrees 0
    scale: Scale 1 1
    skew: FloatPair 0 0
    animate 0
      position: Position
        key 0 linear 0 0
        key $ elasticOut $ $ $
      end
      rotation: Degrees
        key 0 linear 0
        key 0.5 linear $
      end
      scale: Scale
        key 0 linear 1 1
        key 0.25 linear $ $
      end
      skew: FloatPair
        key 0 linear 0 0
        key $ linear $ $
      end
    end
)";

class NumbersOutOfRangeTest : public qxtest::HeadlessAppTest
{
protected:
    void SetUp() override
    {
        HeadlessAppTest::SetUp();
        engine::FileUtils* files = engine::FileUtils::getInstance();
        savedPaths = files->getSearchPaths();
        files->setSearchPaths({std::string(QX_TEST_FIXTURES) + "/actions/",
                               std::string(QX_TEST_FIXTURES) + "/particles/effects/",
                               std::string(QX_TEST_FIXTURES) + "/text/"});
        files->purgeCachedEntries();
        pool = new engine::AutoreleasePool("numbers out of range");
        library = layoutreader::NodeLoaderLibrary::newDefaultNodeLoaderLibrary();
        library->retain();
    }
    void TearDown() override
    {
        library->release();
        delete pool;
        engine::FileUtils::getInstance()->setSearchPaths(savedPaths);
        engine::FileUtils::getInstance()->purgeCachedEntries();
        HeadlessAppTest::TearDown();
    }

    // The layout text compiled, read, and run in a scene for a few frames of its timeline.
    void readAndRun(const std::string& text)
    {
        layoutc::Document document;
        LBWriter::Bytes bytes;
        std::string error;
        ASSERT_TRUE(layoutc::parseText(text, "numbers.layout", document, error) &&
                    layoutc::encode(document, bytes, error))
            << error << "\n"
            << text;
        auto data = std::make_shared<engine::Data>();
        data->copy(bytes.data(), static_cast<ptrdiff_t>(bytes.size()));
        auto* reader = new layoutreader::LBReader(library);
        engine::Node* root = reader->readNodeGraphFromData(data, nullptr, engine::Size(640, 960));
        reader->release();
        ASSERT_NE(root, nullptr);
        engine::Scene* scene = engine::Scene::create();
        scene->addChild(root);
        engine::Director::getInstance()->replaceScene(scene);
        app->stepFrames(3, 0.25);
    }

    std::vector<std::string> savedPaths;
    engine::AutoreleasePool* pool = nullptr;
    layoutreader::NodeLoaderLibrary* library = nullptr;
};

TEST_F(NumbersOutOfRangeTest, EveryNumberOfEveryNodeIsKeptInRangeWhileReadRunAndDrawn)
{
    for (size_t i = 0; i < std::size(kFloats); ++i)
    {
        const std::string number = kFloats[i];
        const std::string integer = kIntegers[i % std::size(kIntegers)];
        SCOPED_TRACE(number + " " + integer);
        std::string text = "autoplay 0\nsequence 0 \"Default Timeline\" " + number + "\nend\n";
        text += "node Node\n  contentSize: Size 640 960 absolute\n";
        for (const NodeKind& kind : kKinds)
        {
            std::vector<std::string> lines(std::begin(kNodeLines), std::end(kNodeLines));
            lines.insert(lines.end(), kind.lines.begin(), kind.lines.end());
            for (const std::string& line : lines)
            {
                text += std::string("  node ") + kind.className + "\n";
                if (kind.prelude[0] != '\0')
                    text += std::string("    ") + kind.prelude + "\n";
                text += "    " + withValues(line, number, integer) + "\n  end\n";
            }
            text += std::string("  node ") + kind.className + "\n" + withValues(kAnimation, number, integer) +
                    "  end\n";
        }
        text += "end\n";
        readAndRun(text);
    }
}

} // namespace
