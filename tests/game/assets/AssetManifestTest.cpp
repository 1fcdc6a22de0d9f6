// The built resource root against assets/manifest.txt: every sheet, frame, texture, particle description,
// sound and font the game names is there and loads through the engine, and the sheets' pixels are the art's.
#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/audio/AudioDecoder.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/ParticleSystemQuad.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/scene/TMXTiledMap.h"
#include "game/data/CDatabase.h"
#include "game/data/CDatabaseItem.h"
#include "game/data/CDatabaseMap.h"
#include "game/data/CDatabaseMapCharacter.h"
#include "game/data/CDatabaseQuest.h"
#include "game/data/CDatabaseVillage.h"
#include "game/data/CGimmickRow.h"
#include "game/field/CMapEffect.h"
#include "tests/support/HeadlessApp.h"
#include "tools/art/ArtScript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

using namespace engine;

namespace
{

const std::string kBuilt = QX_BUILT_ASSETS;
const std::string kSources = std::string(QX_SOURCE_ROOT) + "/assets/";

// What the manifest lists, sorted by kind. Check error before the rest: read() stops at the first
// bad line and returns what it had gathered up to then.
struct Manifest
{
    std::vector<std::string> sheets;
    std::map<std::string, std::set<std::string>> frames; // by sheet, characters and items included
    // The ids are kept beside their frame names so a test can ask for a character without building
    // names.
    std::set<unsigned> characters;
    std::vector<std::string> textures, particles, sounds, fonts, layouts, maps;
    std::string error;

    static std::string characterFrame(unsigned id, int row, int step)
    {
        return "chara_" + std::to_string(id) + "_" + std::to_string(row) + "_" + std::to_string(step) +
               ".png";
    }

    // Handles one entry a line: a kind, then its words. The sheet, frame and items kinds need an
    // exact number of words and characters at least two; the remaining kinds keep the first word
    // and ignore more.
    static Manifest read(const std::string& path)
    {
        Manifest m;
        std::ifstream in(path);
        if (!in)
        {
            m.error = "cannot read " + path;
            return m;
        }
        std::string line;
        int number = 0;
        while (std::getline(in, line))
        {
            ++number;
            // Drops a comment from the semicolon on. Without one, find() gives npos and substr()
            // keeps the whole line.
            line = line.substr(0, line.find(';'));
            std::istringstream words(line);
            std::string kind;
            // Blank and comment lines are skipped after number was raised, so an error still names
            // the right line.
            if (!(words >> kind))
                continue;
            std::vector<std::string> a;
            for (std::string w; words >> w;)
                a.push_back(w);
            const bool ok = !a.empty();
            if (kind == "sheet" && a.size() == 1)
                m.sheets.push_back(a[0]);
            else if (kind == "frame" && a.size() == 2)
                m.frames[a[0]].insert(a[1]);
            else if (kind == "characters" && a.size() >= 2)
            {
                // a[0] is the sheet and the ids follow it. One id stands for 4 rows of 3 steps, so
                // 12 frame names.
                for (size_t i = 1; i < a.size(); ++i)
                {
                    const unsigned id = unsigned(std::strtoul(a[i].c_str(), nullptr, 10));
                    m.characters.insert(id);
                    for (int row = 0; row < 4; ++row)
                        for (int step = 0; step < 3; ++step)
                            m.frames[a[0]].insert(characterFrame(id, row, step));
                }
            }
            else if (kind == "items" && a.size() == 3)
            {
                // Both ends belong to the range: 1 and 3 give item_1.png, item_2.png and
                // item_3.png. A first id above the last adds nothing.
                for (unsigned id = unsigned(std::stoul(a[1])); id <= unsigned(std::stoul(a[2])); ++id)
                    m.frames[a[0]].insert("item_" + std::to_string(id) + ".png");
            }
            else if (kind == "texture" && ok)
                m.textures.push_back(a[0]);
            else if (kind == "particle" && ok)
                m.particles.push_back(a[0]);
            else if (kind == "sound" && ok)
                m.sounds.push_back(a[0]);
            else if (kind == "font" && ok)
                m.fonts.push_back(a[0]);
            else if (kind == "layout" && ok)
                m.layouts.push_back(a[0]);
            else if (kind == "map" && ok)
                m.maps.push_back(a[0]);
            else
            {
                m.error = path + ":" + std::to_string(number) + ": cannot read '" + line + "'";
                return m;
            }
        }
        return m;
    }
};

// Loads the manifest before a test and points the engine at the built root. The sheets are not
// loaded here; a test that needs frames calls loadSheets() first.
class AssetManifestTest : public qxtest::HeadlessAppTest
{
protected:
    void SetUp() override
    {
        qxtest::HeadlessAppTest::SetUp();
        manifest = Manifest::read(kSources + "manifest.txt");
        // A fatal failure in SetUp() makes GoogleTest skip the test body, so no test runs on a
        // half-read manifest.
        ASSERT_TRUE(manifest.error.empty()) << manifest.error;
        FileUtils::getInstance()->setSearchPaths({kBuilt});
    }
    void TearDown() override
    {
        // The frame cache is a singleton. Left alone, it would let the next test find frames that
        // it never loaded itself.
        SpriteFrameCache::destroyInstance();
        qxtest::HeadlessAppTest::TearDown();
    }

    // Loads every sheet the way the splash scene does, in the manifest's order.
    void loadSheets()
    {
        for (const std::string& sheet : manifest.sheets)
            SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheet + ".plist");
    }

    Manifest manifest;
};

// Compares in both directions: the listed names are looked up in the loaded sheets, then the keys
// of the built plist are looked up in the list, which finds frames nobody listed.
TEST_F(AssetManifestTest, EverySheetLoadsAllItsListedFramesAndNothingElse)
{
    // Order counts in this comparison, so a sheet added or moved in the manifest must be changed
    // here as well.
    ASSERT_EQ(manifest.sheets, (std::vector<std::string>{"antiAliasAtlas", "characterAtlas", "cockpitAtlas",
                                                         "objectAtlas", "itemAtlas", "fontAtlas"}));
    loadSheets();
    for (const std::string& sheet : manifest.sheets)
    {
        Texture2D* texture = Director::getInstance()->getTextureCache()->getTextureForKey(
            FileUtils::getInstance()->fullPathForFilename(sheet + ".png"));
        ASSERT_NE(texture, nullptr) << sheet;
        const int w = texture->getPixelsWide(), h = texture->getPixelsHigh();
        // Both sides must be powers of two: 1024 & 1023 is 0, while 1000 & 999 is 992. Zero would
        // pass the bit test, hence the separate check for it.
        EXPECT_TRUE(w > 0 && (w & (w - 1)) == 0 && h > 0 && (h & (h - 1)) == 0)
            << sheet << " is " << w << "x" << h;

        const std::set<std::string>& listed = manifest.frames[sheet];
        EXPECT_FALSE(listed.empty()) << sheet;
        for (const std::string& name : listed)
        {
            SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
            ASSERT_NE(frame, nullptr) << name << " is missing from " << sheet;
            // Frames are found by name across the sheets, so a name that sits in another sheet
            // would still be found. Comparing textures shows where it came from.
            EXPECT_EQ(frame->getTexture(), texture) << name << " is not in " << sheet;
            const Rect r = frame->getRectInPixels();
            EXPECT_TRUE(r.origin.x >= 0 && r.origin.y >= 0 && r.getMaxX() <= w && r.getMaxY() <= h) << name;
        }
        const ValueMap plist = FileUtils::getInstance()->getValueMapFromFile(sheet + ".plist");
        const auto frames = plist.find("frames");
        ASSERT_NE(frames, plist.end()) << sheet;
        for (const auto& entry : frames->second.asValueMap())
            EXPECT_TRUE(listed.count(entry.first))
                << sheet << " holds " << entry.first << ", not in the manifest";
    }
}

// Gathers the character ids that the data tables name, then asks for them in the manifest and
// again in the loaded sheets, since a listed frame need not have been built.
TEST_F(AssetManifestTest, EveryCharacterAndItemOfTheMasterDataIsDrawn)
{
    CDatabase* data = CDatabase::sharedInstance();
    std::set<unsigned> used = {1, 301, 302};
    for (unsigned priority = 0; priority <= 5; ++priority)
        used.insert(303 + priority); // the guide, by the temple's collection priority
    for (const CVillageData& v : data->getDatabaseVillage()->getDataList())
        used.insert(v.residents.begin(), v.residents.end());
    for (const CQuestData& q : data->getDatabaseQuest()->getDataList())
        used.insert(q.charaId);
    for (const CMapCharacterData& c : data->getDatabaseMapCharacter()->getDataList())
        used.insert(c.charaId);
    // A table row may hold 0, for which no frames are expected.
    used.erase(0);
    for (unsigned id : used)
        EXPECT_TRUE(manifest.characters.count(id)) << "character " << id << " has no frames in the manifest";

    loadSheets();
    for (unsigned id : used)
        for (int row = 0; row < 4; ++row)
            for (int step = 0; step < 3; ++step)
                EXPECT_NE(SpriteFrameCache::getInstance()->getSpriteFrameByName(
                              Manifest::characterFrame(id, row, step)),
                          nullptr)
                    << Manifest::characterFrame(id, row, step);

    const std::vector<CItemData> items = data->getDatabaseItem()->getDataList();
    // Pinned, so a table that loaded empty or short cannot pass by giving the loop below less to
    // check.
    EXPECT_EQ(items.size(), 90u);
    for (const CItemData& item : items)
    {
        const std::string name = "item_" + std::to_string(item.id) + ".png";
        EXPECT_TRUE(manifest.frames["itemAtlas"].count(name)) << name;
        EXPECT_NE(SpriteFrameCache::getInstance()->getSpriteFrameByName(name), nullptr) << name;
    }
}

// Each gimmick row draws with frames that are built, and every gimmick frame of the art belongs to a row: a
// kind is one row plus its art, and neither comes without the other.
TEST_F(AssetManifestTest, GimmickRowsAndTheirArtAgree)
{
    loadSheets();
    std::set<std::string> named;
    for (const CGimmickRow& row : kGimmickRows)
    {
        SCOPED_TRACE(row.name);
        // A null name is skipped, but row.image has to name a built frame, because the size check
        // below asserts it.
        for (const char* frame : {row.image, row.hiddenImage})
        {
            if (frame == nullptr)
                continue;
            // Kept for the reverse check at the end, which needs the names from the whole table.
            named.insert(frame);
            EXPECT_TRUE(manifest.frames["objectAtlas"].count(frame)) << frame << " is not in the manifest";
            EXPECT_NE(SpriteFrameCache::getInstance()->getSpriteFrameByName(frame), nullptr) << frame;
        }
        // A big gimmick's frame covers its 2 x 2 block of 16-point tiles, a small one its cell.
        const SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(row.image);
        ASSERT_NE(frame, nullptr);
        // The original size is the one before trimming, so transparent borders cut off by packing
        // do not change it.
        EXPECT_EQ(frame->getOriginalSize().width, row.big ? 32.0f : 16.0f);
        for (unsigned kind :
             {unsigned(row.standingEffect), unsigned(row.breakEffect), unsigned(row.hiddenBreakEffect)})
        {
            if (kind != kNoGimmickEffect)
                EXPECT_NE(CMapEffect::createEffect(kind), nullptr) << "effect " << kind;
        }
    }
    // Looks through every sheet, not just objectAtlas, for names that begin with the prefix;
    // rfind() from position 0 can match at the start only.
    for (const auto& sheet : manifest.frames)
        for (const std::string& frame : sheet.second)
            if (frame.rfind("gimmick_", 0) == 0)
                EXPECT_TRUE(named.count(frame)) << frame << " is drawn for no gimmick row";
}

TEST_F(AssetManifestTest, TexturesAndParticleDescriptionsLoad)
{
    for (const std::string& name : manifest.textures)
        EXPECT_NE(Director::getInstance()->getTextureCache()->addImage(name), nullptr) << name;
    EXPECT_GE(manifest.particles.size(), 11u);
    for (const std::string& name : manifest.particles)
    {
        ParticleSystemQuad* system = ParticleSystemQuad::create(name);
        ASSERT_NE(system, nullptr) << name;
        EXPECT_NE(system->getTexture(), nullptr) << name << " lost its texture";
        EXPECT_GT(system->getTotalParticles(), 0) << name;
    }
}

TEST_F(AssetManifestTest, FieldMapsLoadThroughTheEngineAndTheMapReader)
{
    // The file name and the id handed to the reader both come from the position: index 0 is
    // map_1.tmx with id 1. The manifest must therefore list the maps in number order.
    ASSERT_EQ(manifest.maps.size(), 9u);
    for (size_t i = 0; i < manifest.maps.size(); ++i)
    {
        EXPECT_EQ(manifest.maps[i], "map_" + std::to_string(i + 1) + ".tmx");
        TMXTiledMap* tiledMap = TMXTiledMap::create(manifest.maps[i]);
        ASSERT_NE(tiledMap, nullptr) << manifest.maps[i];
        CDatabaseMap map;
        EXPECT_TRUE(map.loadFromTiledMap(unsigned(i + 1), tiledMap)) << manifest.maps[i];
        EXPECT_EQ(map.mMapDataList.size(), 1200u) << manifest.maps[i];
    }
}

// Decodes each sound to its end, counting frames for the length and keeping the largest sample for
// the level check.
TEST_F(AssetManifestTest, SoundsDecodeAtNormalisedLevels)
{
    ASSERT_EQ(manifest.sounds.size(), 25u);
    for (const std::string& name : manifest.sounds)
    {
        const std::string path = FileUtils::getInstance()->fullPathForFilename(name);
        ASSERT_FALSE(path.empty()) << name << " is missing";
        std::unique_ptr<AudioDecoder> decoder = AudioDecoder::openFile(path);
        ASSERT_NE(decoder, nullptr) << name;
        // A frame holds one sample per channel, so stereo needs 8192 values for 4096 frames.
        std::vector<int16_t> buffer(4096 * size_t(decoder->channels()));
        int64_t frames = 0;
        int peak = 0;
        // Reading ends on 0 frames, at the end of the file or on an error; failed() below tells
        // the two apart.
        for (size_t got; (got = decoder->readFrames(buffer.data(), 4096)) > 0;)
        {
            frames += int64_t(got);
            // As an int, -32768 has the absolute value 32768, which is over the upper limit of
            // 32767 checked below.
            for (size_t i = 0; i < got * size_t(decoder->channels()); ++i)
                peak = std::max(peak, std::abs(int(buffer[i])));
        }
        EXPECT_FALSE(decoder->failed()) << name;
        const double seconds = double(frames) / decoder->sampleRate();
        const bool music = name.rfind("bgm_", 0) == 0;
        if (music)
            EXPECT_TRUE(seconds > 8 && seconds < 90) << name << " lasts " << seconds << " s";
        else
            EXPECT_TRUE(seconds > 0.02 && seconds < 4) << name << " lasts " << seconds << " s";
        // Every file is normalised near the same peak, so no sound jumps out of the mix.
        EXPECT_TRUE(peak > 32767 * 0.55 && peak <= 32767) << name << " peaks at " << peak;
    }
}

TEST_F(AssetManifestTest, FontsAndLayoutsArePresent)
{
    // What they hold is checked where they are made (the font and layout tests); here only that they are
    // built.
    for (const std::string& name : manifest.fonts)
        EXPECT_GT(FileUtils::getInstance()->getDataFromFile(name).getSize(), 100) << name;
    // An empty list would pass the loop below without checking a file.
    EXPECT_FALSE(manifest.layouts.empty());
    for (const std::string& name : manifest.layouts)
        EXPECT_GT(FileUtils::getInstance()->getDataFromFile(name).getSize(), 20) << name;
}

// A frame drawn headless, four times enlarged with nearest filtering, shows its source's pixels exactly:
// trimming, packing and the frame's offsets lose nothing.
class SheetPixelTest : public AssetManifestTest
{
protected:
    // Draws the art script for the source image, shows the built frame in a scene, and compares
    // one screen sample per source pixel.
    void expectDrawnAsSource(const std::string& source, const std::string& frameName)
    {
        tools::ArtScript script;
        std::string error;
        ASSERT_TRUE(script.loadFile(kSources + source, error)) << error;
        const auto& images = script.images();
        const auto found = std::find_if(images.begin(), images.end(),
                                        [&](const tools::NamedImage& n) { return n.name == frameName; });
        ASSERT_NE(found, images.end()) << frameName << " is not drawn by " << source;
        const tools::Image& art = found->image;

        loadSheets();
        Sprite* sprite = Sprite::createWithSpriteFrameName(frameName);
        ASSERT_NE(sprite, nullptr) << frameName;
        // Nearest filtering keeps neighbouring pixels from blending when enlarged. It is set on
        // the texture, so on the whole sheet.
        sprite->getTexture()->setAliasTexParameters();
        constexpr int kScale = 4, kLeft = 100, kBottom = 100;
        // With the anchor in the corner, the art's lower left pixel starts at (100, 100) whatever
        // the frame's size.
        sprite->setAnchorPoint(Vec2(0, 0));
        sprite->setPosition(Vec2(kLeft, kBottom));
        sprite->setScale(kScale);
        engine::Scene* scene = engine::Scene::create();
        scene->addChild(sprite);
        Director::getInstance()->runWithScene(scene);
        app->stepFrames(2);

        EXPECT_EQ(int(sprite->getContentSize().width), art.width());
        EXPECT_EQ(int(sprite->getContentSize().height), art.height());
        int mismatches = 0;
        for (int y = 0; y < art.height(); ++y)
            for (int x = 0; x < art.width(); ++x)
            {
                // Alpha darkens the expected colour: 200 at opacity 128 gives 200 * 128 / 255 =
                // 100 in whole numbers.
                const tools::Rgba c = art.at(x, y);
                // Over the black clear colour a pixel shows its colour scaled by its opacity.
                const PlatformHost::Pixel expected{uint8_t(c.r * c.a / 255), uint8_t(c.g * c.a / 255),
                                                   uint8_t(c.b * c.a / 255), 255};
                // Art rows run down from the top and screen rows up from the bottom. With a height
                // of 16, y = 0 is sampled at 100 + 15 * 4 + 2 = 162; the extra 2 hits the middle
                // of the enlarged pixel, away from its edges.
                const auto actual = app->pixelAt(kLeft + x * kScale + kScale / 2,
                                                 kBottom + (art.height() - 1 - y) * kScale + kScale / 2);
                const auto near = qxtest::PixelNear(actual, expected);
                // Counts every mismatch but reports the first five.
                if (!near && ++mismatches <= 5)
                    ADD_FAILURE() << frameName << " pixel (" << x << ", " << y << "): " << near.message();
            }
        EXPECT_EQ(mismatches, 0);
    }
};

TEST_F(SheetPixelTest, CharacterFrameMatchesItsSource)
{
    expectDrawnAsSource("art/characters/characters.art", "chara_301_1_2.png");
}

TEST_F(SheetPixelTest, ItemIconMatchesItsSource)
{
    expectDrawnAsSource("art/items/items.art", "item_19.png");
}

} // namespace
