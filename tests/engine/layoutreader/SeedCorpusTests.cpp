// The fuzz target's seeds are layout texts compiled by the layout compiler: set QX_WRITE_LAYOUT_SEEDS=1 to
// regenerate them into fuzz/layout/corpus; otherwise the test checks that every committed seed is what the
// compiler makes.
#include "LayoutReaderTestSupport.h"

#include "tools/layoutc/LayoutText.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>

using namespace lbtest;

namespace
{

// Each seed as layout text, compiled by the layout compiler.
const std::map<std::string, std::string> SEED_TEXTS = {
    {"minimal.lbin", "node Node\nend\n"},
    {"timeline.lbin", R"(autoplay 0
sequence 0 "Default Timeline" 1.5
  callback 0.75 "onOpened" root
  sound 0 "pop.wav" 1 0 1
end
node Layer
  position: Position 10 20 percent
  contentSize: Size 50 50 percent
  scale: Scale 2 2 scaled
  rotation: Degrees 30
  isTouchEnabled: Bool false
  skew: FloatPair 1 2
  extra speed: Float 3
  animate 0
    position: Position
      key 0 cubicIn 2 0 10
      key 1 linear 100 50
    end
    rotation: Degrees
      key 0 instant 350
      key 1 linear 10
    end
    opacity: Byte
      key 0 bounceOut 128
    end
    color: Color3
      key 0 backInOut 1 2 3
    end
    visible: Bool
      key 0 linear false
      key 1 linear true
    end
  end
  node LayerColor
    member root mpBack
    color: Color3 10 20 30
    opacity: Byte 128
    blendFunc: BlendFunc one oneMinusSrcAlpha
  end
  node Menu
    node MenuItemImage
      member owner mpButton
      block: Block "onOkButtonPushed" root
      isEnabled: Bool true
    end
  end
end
)"},
    {"script.lbin", R"(scripted
node Node
  controller ""
  member root mpRoot
  lbControl: ControlBlock "onCloseButtonPushed" owner touchUpInside
  lbFile: LayoutFile "CNested.lb"
end
)"},
    {"particles.lbin", R"(node ParticleSystemQuad
  life: FloatVariance 1 0.5
  startColor: ColorVariance 1 1 1 1 0 0 0 0
  totalParticles: Integer 20
  emitterMode: IntegerChoice 1
  flip: Flip true false
end
)"},
};

std::map<std::string, LBWriter::Bytes> seeds()
{
    std::map<std::string, LBWriter::Bytes> out;
    for (const auto& seed : SEED_TEXTS)
    {
        layoutc::Document document;
        std::string error;
        EXPECT_TRUE(layoutc::parseText(seed.second, seed.first, document, error) &&
                    layoutc::encode(document, out[seed.first], error))
            << error;
    }
    {
        // Names that try to leave the resource folders: each must be refused, never opened.
        LBWriter w;
        w.u(1);
        w.f(1.0f).str("Default Timeline").u(0).s(-1);
        w.u(0);
        w.u(2).f(0).str("../outside.wav").f(1).f(0).f(1).f(0.5f).str("/etc/passwd").f(1).f(0).f(1);
        w.s(0);
        w.nodeHeader("Node").u(0).u(0).u(0).u(2);
        w.nodeHeader("LabelBMFont").u(0).u(2).u(0);
        w.prop(17, "fntFile").str("../../outside.fnt");
        w.prop(18, "string").str("AB");
        w.u(0);
        w.nodeHeader("LabelBMFont").u(0).u(1).u(0);
        w.prop(17, "fntFile").str("/etc/outside.fnt");
        w.u(0);
        out["outside-paths.lbin"] = w.finish();
    }
    return out;
}

TEST(LayoutSeedCorpus, SeedsAreTheCompiledTexts)
{
    const std::string folder = std::string(QX_SOURCE_ROOT) + "/fuzz/layout/corpus/";
    const bool write = std::getenv("QX_WRITE_LAYOUT_SEEDS") != nullptr;
    for (const auto& seed : seeds())
    {
        const std::string path = folder + seed.first;
        if (write)
        {
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(seed.second.data()),
                      static_cast<std::streamsize>(seed.second.size()));
            ASSERT_TRUE(out.good()) << path;
            continue;
        }
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in.good()) << path << " missing; run with QX_WRITE_LAYOUT_SEEDS=1";
        const LBWriter::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes, seed.second) << path;
    }
}

class SeedReadTest : public LayoutReaderTest
{
};

TEST_F(SeedReadTest, EverySeedReads)
{
    for (const auto& seed : seeds())
    {
        EXPECT_NE(read(seed.second), nullptr) << seed.first;
    }
}

} // namespace
