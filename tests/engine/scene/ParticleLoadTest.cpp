/*
 * Loads particle descriptions from files and from maps built in memory, and checks the settings,
 * textures and refusals that result. The fixture points the search paths at the particle fixtures
 * and restores the old ones afterwards. File tests go through create() with a path; map tests
 * change a few keys of description() and hand the map to initWithDictionary(), sometimes
 * repeatedly on one system. For embedded images, embed() packs bytes in the form the loader
 * undoes: Base64 around zlib data around an image file.
 */
#include "engine/director/Director.h"
#include "engine/platform/Base64.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/ParticleSystemQuad.h"
#include "tests/support/HeadlessApp.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <string>
#include <vector>

using namespace engine;

namespace
{

const std::string kFixtures = std::string(QX_TEST_FIXTURES) + "/particles/";

// Description files are found through the search paths, as the game's are.
class ParticleLoadTest : public qxtest::HeadlessAppTest
{
protected:
    void SetUp() override
    {
        qxtest::HeadlessAppTest::SetUp();
        // Saved before the paths are replaced, since TearDown() has to put them back.
        _savedPaths = FileUtils::getInstance()->getSearchPaths();
        FileUtils::getInstance()->setSearchPaths({kFixtures});
    }
    void TearDown() override
    {
        FileUtils::getInstance()->setSearchPaths(_savedPaths);
        // Drops names resolved under the fixture folder, so that later tests do not find them.
        FileUtils::getInstance()->purgeCachedEntries();
        qxtest::HeadlessAppTest::TearDown();
    }

    // The smallest gravity-mode description.
    static ValueMap description()
    {
        // Returned by value, so a test can change its copy freely. Emitter type 0 is gravity mode,
        // and a finish size of -1 keeps the start size. Keys left out read as zero, which makes
        // speed, gravity and the variances zero.
        ValueMap map;
        map["maxParticles"] = Value(10);
        map["emitterType"] = Value(0);
        map["particleLifespan"] = Value(1.0f);
        map["startParticleSize"] = Value(4.0f);
        map["finishParticleSize"] = Value(-1.0f);
        map["startColorAlpha"] = Value(1.0f);
        map["finishColorAlpha"] = Value(1.0f);
        return map;
    }

    // Base64 of the zlib-compressed bytes, as description tools embed images.
    static std::string embed(const std::vector<unsigned char>& bytes)
    {
        // compressBound() gives the largest size the result can have. compress2() takes packedLen
        // as the room available and overwrites it with the size used, so the encoder gets
        // packedLen and not packed.size(), which would add unused bytes at the end.
        uLongf packedLen = compressBound(static_cast<uLong>(bytes.size()));
        std::vector<unsigned char> packed(packedLen);
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and so does not
        // compile in a function that returns one.
        EXPECT_EQ(compress2(packed.data(), &packedLen, bytes.data(), static_cast<uLong>(bytes.size()), 9),
                  Z_OK);
        return base64Encode(packed.data(), packedLen);
    }

    static std::vector<unsigned char> fileBytes(const std::string& path)
    {
        // The bytes are copied out because data, a local, goes away on return.
        Data data = FileUtils::getInstance()->getDataFromFile(path);
        return std::vector<unsigned char>(data.getBytes(), data.getBytes() + data.getSize());
    }

private:
    std::vector<std::string> _savedPaths;
};

TEST_F(ParticleLoadTest, DescriptionFileWithTextureBesideIt)
{
    ParticleSystemQuad* system = ParticleSystemQuad::create("effects/fire.plist");
    ASSERT_NE(system, nullptr);
    FileUtils* files = FileUtils::getInstance();
    // A relative name went in, but the system keeps the resolved full path.
    EXPECT_EQ(system->getPlistFile(), files->fullPathForFilename("effects/fire.plist"));

    // "textures/spark.png" named in effects/fire.plist is looked for as effects/spark.png.
    ASSERT_NE(system->getTexture(), nullptr);
    // Comparing pointers shows that the texture is the cached one, stored under its full path, and
    // not a second copy.
    EXPECT_EQ(system->getTexture(), Director::getInstance()->getTextureCache()->getTextureForKey(
                                        files->fullPathForFilename("effects/spark.png")));

    EXPECT_EQ(system->getTotalParticles(), 50);
    EXPECT_EQ(system->getEmitterMode(), ParticleSystem::Mode::GRAVITY);
    EXPECT_EQ(system->getPosition(), Vec2(160, 240));
    EXPECT_EQ(system->getPosVar(), Vec2(8, 2));
    // The position in the file moves the node itself; the offset at which particles are born stays
    // zero.
    EXPECT_EQ(system->getSourcePosition(), Vec2::ZERO);
    EXPECT_FLOAT_EQ(system->getDuration(), ParticleSystem::DURATION_INFINITY);
    EXPECT_FLOAT_EQ(system->getLife(), 1.0f);
    EXPECT_FLOAT_EQ(system->getLifeVar(), 0.25f);
    // Follows from the capacity and the life: 50 / 1.0 = 50 a second.
    EXPECT_FLOAT_EQ(system->getEmissionRate(), 50.0f);
    EXPECT_FLOAT_EQ(system->getAngle(), 90.0f);
    EXPECT_FLOAT_EQ(system->getAngleVar(), 10.0f);
    EXPECT_EQ(system->getGravity(), Vec2(0, -50));
    EXPECT_FLOAT_EQ(system->getSpeed(), 100.0f);
    EXPECT_FLOAT_EQ(system->getSpeedVar(), 20.0f);
    EXPECT_EQ(system->getStartColor(), Color4F(1, 0.5f, 0.25f, 1));
    EXPECT_EQ(system->getEndColor(), Color4F(0, 0, 1, 0.5f));
    EXPECT_FLOAT_EQ(system->getStartSize(), 16.0f);
    EXPECT_FLOAT_EQ(system->getEndSize(), 4.0f);
    EXPECT_EQ(system->getYCoordFlipped(), 1);
    // {GL_ONE, GL_ONE_MINUS_SRC_ALPHA} with a premultiplied PNG: colours get multiplied by alpha.
    EXPECT_EQ(system->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
    EXPECT_TRUE(system->isOpacityModifyRGB());
    EXPECT_TRUE(system->isActive());
}

// The texture has no file behind it, so its cache key is made up: two full paths joined with no
// separator, the description's and then the texture name placed beside it.
TEST_F(ParticleLoadTest, EmbeddedTextureInRadiusMode)
{
    ParticleSystemQuad* system = ParticleSystemQuad::create(kFixtures + "embedded.plist");
    ASSERT_NE(system, nullptr);
    Texture2D* texture = system->getTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->getPixelsWide(), 4);
    // Cached under the description's path and the texture name.
    EXPECT_EQ(Director::getInstance()->getTextureCache()->getTextureForKey(system->getPlistFile() +
                                                                           kFixtures + "embedded_dot.png"),
              texture);

    EXPECT_EQ(system->getEmitterMode(), ParticleSystem::Mode::RADIUS);
    EXPECT_EQ(system->getConfigName(), "orbit");
    // With a config name the radii and the turn rate are whole numbers.
    EXPECT_FLOAT_EQ(system->getStartRadius(), 40.0f);
    EXPECT_FLOAT_EQ(system->getEndRadius(), 10.0f);
    EXPECT_FLOAT_EQ(system->getRotatePerSecond(), 90.0f);
    EXPECT_EQ(system->getYCoordFlipped(), -1);
    EXPECT_FLOAT_EQ(system->getDuration(), 2.0f);
    EXPECT_EQ(system->getTotalParticles(), 20);
    EXPECT_EQ(system->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
}

TEST_F(ParticleLoadTest, DescriptionsThatAreRefused)
{
    EXPECT_EQ(ParticleSystemQuad::create("corrupt_embedded.plist"), nullptr);
    EXPECT_EQ(ParticleSystemQuad::create("no_such_effect.plist"), nullptr);
    // The file exists but is an image, not a property list, and gives null like a missing one.
    EXPECT_EQ(ParticleSystemQuad::create(kFixtures + "effects/spark.png"), nullptr);

    struct Case
    {
        const char* what;
        const char* key;
        Value value;
        bool accepted;
    };
    // Each row replaces or adds one key in a description that is otherwise valid, as the first row
    // proves, so a refusal can be blamed on that key. The rows with bad embedded data fail one
    // stage later each time: at the Base64 decoding, at the decompression, at the reading of the
    // image. Numbers given as text are converted, so a capacity of "12" is accepted.
    const Case cases[] = {
        {"plain", "maxParticles", Value(10), true},
        {"emitter type 2", "emitterType", Value(2), false},
        {"emitter type -1", "emitterType", Value(-1), false},
        {"negative capacity", "maxParticles", Value(-3), false},
        {"absurd capacity", "maxParticles", Value(1000000000), false},
        {"capacity as text", "maxParticles", Value("12"), true},
        {"embedded data not Base64", "textureImageData", Value("*&^%$#@!"), false},
        {"embedded data not compressed", "textureImageData", Value("aGVsbG8gd29ybGQ="), false},
        {"embedded data not an image", "textureImageData", Value(embed({'n', 'o', 't', ' ', 'p', 'n', 'g'})),
         false},
        {"empty embedded data", "textureImageData", Value(""), true},
    };
    for (const Case& c : cases)
    {
        ValueMap map = description();
        map[c.key] = c.value;
        // A new system for each case, so that nothing from a refused description reaches the next
        // one.
        ParticleSystemQuad* system = ParticleSystemQuad::create();
        EXPECT_EQ(system->initWithDictionary(map), c.accepted) << c.what;
    }
}

TEST_F(ParticleLoadTest, MissingKeysReadAsZero)
{
    ParticleSystemQuad* system = ParticleSystemQuad::create();
    // An empty map is a valid description: a missing key takes a default instead of causing a
    // refusal.
    ASSERT_TRUE(system->initWithDictionary(ValueMap()));
    EXPECT_EQ(system->getTotalParticles(), 0);
    EXPECT_EQ(system->getEmitterMode(), ParticleSystem::Mode::GRAVITY);
    EXPECT_EQ(system->getYCoordFlipped(), 1);
    EXPECT_EQ(system->getTexture(), nullptr);
    // {GL_ZERO, GL_ZERO}: what the (missing) keys say.
    EXPECT_EQ(system->getBlendFunc(), (BlendFunc{GL_ZERO, GL_ZERO}));
    // With a capacity and a life of zero, even a full second must pass without a particle.
    system->update(1.0f);
    EXPECT_EQ(system->getParticleCount(), 0);
}

TEST_F(ParticleLoadTest, BlendFactorsThatAreNotGLFactorsAreReplaced)
{
    ValueMap map = description();
    // 770 is GL_SRC_ALPHA and 1 is GL_ONE, the additive pair.
    map["blendFuncSource"] = Value(770);
    map["blendFuncDestination"] = Value(1);
    ParticleSystemQuad* system = ParticleSystemQuad::create();
    ASSERT_TRUE(system->initWithDictionary(map));
    EXPECT_TRUE(system->isBlendAdditive());

    // The map is loaded again into the same system. One unknown factor replaces the whole pair: if
    // the source 770 were kept, the result could not be ALPHA_PREMULTIPLIED, whose source is
    // GL_ONE.
    map["blendFuncDestination"] = Value(123456);
    ASSERT_TRUE(system->initWithDictionary(map));
    EXPECT_EQ(system->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);

    // With a config name the source is read as a float; negative ones do not wrap round.
    map["configName"] = Value("tool");
    map["blendFuncSource"] = Value(-770.5f);
    map["blendFuncDestination"] = Value(1);
    ASSERT_TRUE(system->initWithDictionary(map));
    EXPECT_EQ(system->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
    // Cut to 770, not rounded to 771, so together with the destination 1 it is additive again.
    map["blendFuncSource"] = Value(770.9f);
    ASSERT_TRUE(system->initWithDictionary(map));
    EXPECT_TRUE(system->isBlendAdditive());
}

TEST_F(ParticleLoadTest, ConfigNameTruncatesRadii)
{
    ValueMap map = description();
    map["emitterType"] = Value(1);
    // The larger key is the start radius and the smaller one the end radius. Without a config name
    // the fractions are kept.
    map["maxRadius"] = Value(10.7f);
    map["minRadius"] = Value(3.9f);
    map["rotatePerSecond"] = Value(45.5f);
    ParticleSystemQuad* system = ParticleSystemQuad::create();
    ASSERT_TRUE(system->initWithDictionary(map));
    EXPECT_FLOAT_EQ(system->getStartRadius(), 10.7f);
    EXPECT_FLOAT_EQ(system->getRotatePerSecond(), 45.5f);

    map["configName"] = Value("named");
    ASSERT_TRUE(system->initWithDictionary(map));
    // Truncated, not rounded: 10.7 becomes 10 and 3.9 becomes 3, where rounding would give 11 and
    // 4.
    EXPECT_FLOAT_EQ(system->getStartRadius(), 10.0f);
    EXPECT_FLOAT_EQ(system->getEndRadius(), 3.0f);
    EXPECT_FLOAT_EQ(system->getRotatePerSecond(), 45.0f);
}

TEST_F(ParticleLoadTest, TextureNamesAreLookedUpBesideTheDescription)
{
    struct Case
    {
        const char* name;
        const char* dirname;
        bool found;
    };
    // With a folder given, the directory part of the name is dropped and the folder put in front:
    // "textures/spark.png" in "effects/" becomes "effects/spark.png". With an empty folder the
    // name goes to the search paths as it stands, so "effects/spark.png" is found there.
    const Case cases[] = {
        {"textures/spark.png", "effects/", true},
        {"spark.png", "effects/", true},
        {"effects/spark.png", "effects/", true},
        {"effects/spark.png", "", true},
        {"spark.png", "", false}, // used unchanged: not in the search path's top folder
        {"/Users/someone/Desktop/spark.png", "effects/", true},
        // Names that leave their folder keep only their file name.
        {"../effects/spark.png", "effects/", true},
        {"../../../../../../etc/spark.png", "effects/", true},
        {"..", "effects/", false},
        {"missing.png", "effects/", false},
    };
    for (const Case& c : cases)
    {
        ValueMap map = description();
        map["textureFileName"] = Value(c.name);
        ParticleSystemQuad* system = ParticleSystemQuad::create();
        // Must succeed in the rows with found = false too: a texture that cannot be found leaves
        // the system without one but does not refuse the description.
        ASSERT_TRUE(system->initWithDictionary(map, c.dirname)) << c.name;
        EXPECT_EQ(system->getTexture() != nullptr, c.found) << c.name << " in '" << c.dirname << "'";
    }
}

TEST_F(ParticleLoadTest, EmbeddedImagesOfTwoDescriptionsDoNotShareATexture)
{
    const std::string folder = app->writablePath();
    const std::string white = embed(fileBytes(kFixtures + "effects/spark.png"));
    const std::string red = FileUtils::getInstance()
                                ->getValueMapFromFile(kFixtures + "embedded.plist")["textureImageData"]
                                .asString();
    // operator[] on a map gives an empty value for a missing key, so a changed fixture would
    // otherwise go unnoticed here.
    ASSERT_FALSE(red.empty());

    // Both descriptions use the same texture name and lie in the same folder. Their own paths are
    // all that can keep the two cache entries apart; with a key made from the texture name alone,
    // the second system would show the first one's image.
    ValueMap a = description();
    a["textureFileName"] = Value("dot.png");
    a["textureImageData"] = Value(white);
    ValueMap b = a;
    b["textureImageData"] = Value(red);
    ASSERT_TRUE(FileUtils::getInstance()->writeToFile(a, folder + "a.plist"));
    ASSERT_TRUE(FileUtils::getInstance()->writeToFile(b, folder + "b.plist"));

    ParticleSystemQuad* first = ParticleSystemQuad::create(folder + "a.plist");
    ParticleSystemQuad* second = ParticleSystemQuad::create(folder + "b.plist");
    ParticleSystemQuad* again = ParticleSystemQuad::create(folder + "a.plist");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(first->getTexture(), second->getTexture());
    // Loading the same file twice must find the cached texture, not decode the image again.
    EXPECT_EQ(first->getTexture(), again->getTexture());

    // A description that comes from no file still gets its own texture.
    ParticleSystemQuad* unnamed = ParticleSystemQuad::create();
    // Has neither a description path nor a texture name to build a key from, yet the image must be
    // decoded and attached.
    ValueMap c = description();
    c["textureImageData"] = Value(white);
    ASSERT_TRUE(unnamed->initWithDictionary(c));
    ASSERT_NE(unnamed->getTexture(), nullptr);
    EXPECT_EQ(unnamed->getTexture()->getPixelsWide(), 4);
}

TEST_F(ParticleLoadTest, YCoordFlippedMirrorsMotion)
{
    // Gravity mode: the whole step is reversed. Radius mode: only y is mirrored.
    for (int flipped : {1, -1})
    {
        ValueMap map = description();
        map["yCoordFlipped"] = Value(flipped);
        map["speed"] = Value(10.0f);
        map["angle"] = Value(45.0f);
        ParticleSystemQuad* gravity = ParticleSystemQuad::create();
        ASSERT_TRUE(gravity->initWithDictionary(map));
        gravity->setEmissionRate(0);
        gravity->setPositionType(ParticleSystem::PositionType::GROUPED);
        gravity->addParticle();
        // Half a second at speed 10 covers 5 units, and along 45 degrees that is 5 * 0.70711 =
        // 3.53553 on both axes. The life of 1 second outlasts the step, so the particle is still
        // in slot 0.
        gravity->update(0.5f);
        ASSERT_EQ(gravity->getParticleCount(), 1);
        const Vec2 g = gravity->getParticles()[0].pos;
        EXPECT_NEAR(g.x, 3.5355339f * flipped, 1e-4f);
        EXPECT_NEAR(g.y, 3.5355339f * flipped, 1e-4f);

        // The same map is turned into a radius mode description; the keys set for gravity mode
        // stay in it.
        map["emitterType"] = Value(1);
        map["maxRadius"] = Value(10.0f);
        // The value that keeps the radius unchanged, so it stays 10 for the whole life.
        map["minRadius"] = Value(-1.0f);
        map["angle"] = Value(90.0f);
        ParticleSystemQuad* radius = ParticleSystemQuad::create();
        ASSERT_TRUE(radius->initWithDictionary(map));
        radius->setEmissionRate(0);
        radius->addParticle();
        // A step of zero length still computes the position from angle and radius. At 90 degrees
        // the cosine is 0 and the sine 1, and the offset points against the angle, which gives y =
        // -10, or 10 when flipped is -1.
        radius->update(0.0f);
        const Vec2 r = radius->getParticles()[0].pos;
        EXPECT_NEAR(r.x, 0.0f, 1e-4f);
        EXPECT_NEAR(r.y, -10.0f * flipped, 1e-4f);
    }
}

} // namespace
