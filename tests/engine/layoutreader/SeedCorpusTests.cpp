// The fuzz target's seeds are written by this writer: set QX_WRITE_LAYOUT_SEEDS=1 to regenerate them into
// fuzz/layout/corpus; otherwise the test checks that every committed seed is what the writer makes.
#include "LayoutReaderTestSupport.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>

using namespace lbtest;

namespace
{

// Returns the seed documents keyed by file name. Each block uses a new writer, so no bytes carry
// over. Changing a block, or what LBWriter emits, changes the expected bytes, and the committed
// seeds must then be regenerated.
std::map<std::string, LBWriter::Bytes> seeds()
{
    std::map<std::string, LBWriter::Bytes> out;
    {
        LBWriter w;
        // The smallest preamble: no sequences, and -1 for no auto-play.
        w.u(0).s(-1);
        w.plainNode("Node");
        out["minimal.lbin"] = w.finish();
    }
    {
        LBWriter w;
        w.u(1);
        w.f(1.5f).str("Default Timeline").u(0).s(-1);
        // The callback channel comes first and the sound channel second, each led by its keyframe
        // count. The s(0) after them starts sequence 0 automatically.
        w.u(1).f(0.75f).str("onOpened").u(1);
        w.u(1).f(0).str("pop.wav").f(1).f(0).f(1);
        w.s(0);
        // One animated sequence, id 0, with five properties. Each is written as name, value type
        // and keyframe count, followed by its keyframes.
        w.nodeHeader("Layer").u(1).u(0).u(5);
        // A keyframe is a time, an easing number, any easing parameter, and the value. Here easing
        // 2 carries one extra float (2) before the value (0, 10), while easing 1 goes straight to
        // (100, 50).
        w.str("position").u(0).u(2).f(0).u(2).f(2).f(0).f(10).f(1).u(1).f(100).f(50);
        w.str("rotation").u(5).u(2).f(0).u(0).f(350).f(1).u(1).f(10);
        w.str("opacity").u(12).u(1).f(0).u(9).byte(128);
        w.str("color").u(13).u(1).f(0).u(13).byte(1).byte(2).byte(3);
        w.str("visible").u(9).u(2).f(0).u(1).boolean(false).f(1).u(1).boolean(true);
        // Six regular properties, position to skew, then one extra property, speed. A wrong count
        // would shift everything the reader takes after it.
        w.u(6).u(1);
        w.prop(0, "position").f(10).f(20).u(4);
        w.prop(1, "contentSize").f(50).f(50).u(1);
        w.prop(4, "scale").f(2).f(2).u(1);
        // Written through intFloat instead of f, so the seeds cover that way of storing a number
        // too.
        w.prop(5, "rotation").intFloat(30);
        w.prop(9, "isTouchEnabled").boolean(false);
        w.prop(27, "skew").f(1).f(2);
        w.prop(7, "speed").f(3);
        w.u(2);
        w.nodeHeader("LayerColor", 1, "mpBack").u(0).u(3).u(0);
        w.prop(13, "color").byte(10).byte(20).byte(30);
        w.prop(12, "opacity").byte(128);
        w.prop(16, "blendFunc").u(1).u(771);
        w.u(0);
        w.nodeHeader("Menu").u(0).u(0).u(0).u(1);
        w.nodeHeader("MenuItemImage", 2, "mpButton").u(0).u(2).u(0);
        w.prop(21, "block").str("onOkButtonPushed").u(1);
        w.prop(9, "isEnabled").boolean(true);
        w.u(0);
        out["timeline.lbin"] = w.finish();
    }
    {
        LBWriter w;
        w.scriptControlled = true;
        w.u(0).s(-1);
        w.nodeHeader("Node", 1, "mpRoot").u(0).u(2).u(0);
        w.prop(25, "lbControl").str("onCloseButtonPushed").u(2).u(32);
        // No such file is supplied, and EverySeedReads still expects a root from this document.
        w.prop(23, "lbFile").str("CNested.lb");
        w.u(0);
        out["script.lbin"] = w.finish();
    }
    {
        LBWriter w;
        w.u(0).s(-1);
        w.nodeHeader("ParticleSystemQuad").u(0).u(5).u(0);
        w.prop(8, "life").f(1).f(0.5f);
        // Eight floats: two groups of four, one after the other.
        w.prop(14, "startColor").f(1).f(1).f(1).f(1).f(0).f(0).f(0).f(0);
        w.prop(6, "totalParticles").s(20);
        w.prop(20, "emitterMode").s(1);
        w.prop(15, "flip").boolean(true).boolean(false);
        w.u(0);
        out["particles.lbin"] = w.finish();
    }
    {
        // Names that try to leave the resource folders: each must be refused, never opened.
        LBWriter w;
        w.u(1);
        w.f(1.0f).str("Default Timeline").u(0).s(-1);
        w.u(0);
        // Two sound keyframes, each a time, a file name and three floats.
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

// Works in one of two modes. In write mode each seed is saved and the comparison skipped;
// otherwise the committed file is read whole and compared byte for byte.
TEST(LayoutSeedCorpus, SeedsAreTheWritersDocuments)
{
    const std::string folder = std::string(QX_SOURCE_ROOT) + "/fuzz/layout/corpus/";
    // Presence alone counts: any value switches to writing, even "0".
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
        // The parentheses around the first argument keep this from being parsed as a function
        // declaration. Stream buffer iterators copy raw bytes without skipping whitespace.
        const LBWriter::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // EXPECT lets the loop go on, so one run lists all seeds that differ.
        EXPECT_EQ(bytes, seed.second) << path;
    }
}

// A suite of its own, because the byte comparison uses TEST without a fixture and googletest
// doesn't allow TEST and TEST_F under one suite name.
class SeedReadTest : public LayoutReaderTest
{
};

// Reads the documents straight from the writer, so the result doesn't depend on the files in the
// corpus folder.
TEST_F(SeedReadTest, EverySeedReads)
{
    for (const auto& seed : seeds())
    {
        EXPECT_NE(read(seed.second), nullptr) << seed.first;
    }
}

} // namespace
