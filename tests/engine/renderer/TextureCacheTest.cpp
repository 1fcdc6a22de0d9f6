/*
 * Checks what the texture cache returns, keeps and lets go of, using image files in a temporary
 * folder and a headless GL context. The fixture makes that folder the resource root and fills it
 * before each test, so files can be asked for by short name. Results of direct calls are compared
 * at once. Asynchronous ones need frames to be stepped until a callback, a cached texture or the
 * pending count shows that they are done. At the end the loader is stopped before the cache is
 * released.
 */
#include "support/HeadlessApp.h"
#include "support/TempFolder.h"

#include "engine/core/Configuration.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Image.h"
#include "engine/platform/PlatformPaths.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

using namespace engine;

namespace
{

// A file that cannot be opened gives an empty string and no error, because the iterator of a
// failed stream equals the end iterator from the start.
std::string fixtureBytes(const std::string& name)
{
    std::ifstream in(std::string(QX_TEST_FIXTURES) + "/files/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class TextureCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(app.ok()) << "no headless GL context";
        // Done before the new root is set and again in TearDown, so that no FileUtils instance is
        // carried from one test's folder to the next.
        FileUtils::destroyInstance();
        ASSERT_TRUE(PlatformPaths::setResourceRoot(root.path()));
        root.write("a.png", fixtureBytes("rgba.png"));
        root.write("b.png", fixtureBytes("gray.png"));
        root.write("bad.png", "not an image at all, not even a TGA");
        cache = new TextureCache();
    }
    void TearDown() override
    {
        // A failed ASSERT in SetUp skips the test body but not TearDown, so the cache may not have
        // been made yet.
        if (cache)
        {
            // The loader thread has to end while the cache still exists; the reference from new is
            // given up after that.
            cache->waitForQuit();
            cache->release();
        }
        FileUtils::destroyInstance();
    }

    // Steps frames until the predicate holds (the loader thread decodes meanwhile).
    template <class F> bool stepUntil(F done) { return app.stepUntil(done); }

    qxtest::HeadlessApp app{64, 64};
    TempFolder root;
    TextureCache* cache = nullptr;
};

} // namespace

TEST_F(TextureCacheTest, FilesBecomeOneCachedTextureEach)
{
    Texture2D* a = cache->addImage("a.png");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getPixelsWide(), 2);
    EXPECT_TRUE(a->hasPremultipliedAlpha());
    EXPECT_EQ(cache->addImage("a.png"), a);
    EXPECT_EQ(cache->addImage(root.path() + "a.png"), a); // same file by its full path
    // Three calls handed out this pointer and the count is still 1, so callers get no reference of
    // their own and must retain what they want to keep.
    EXPECT_EQ(a->getReferenceCount(), 1u);

    EXPECT_EQ(cache->addImage("missing.png"), nullptr);
    EXPECT_EQ(cache->addImage("bad.png"), nullptr);
    EXPECT_EQ(cache->addImage(""), nullptr);
    // The three failed calls left no entry behind; the one texture counted is a.png.
    EXPECT_EQ(cache->getDescription(), "<TextureCache | Number of textures = 1>");

    EXPECT_EQ(cache->getTextureForKey("a.png"), a);
    EXPECT_EQ(cache->getTextureForKey(root.path() + "a.png"), a);
    EXPECT_EQ(cache->getTextureForKey("missing.png"), nullptr);
    // Without this reference the texture could be gone after the removal and the count could not
    // be read. It goes from 2 to 1 when the cache lets go.
    a->retain();
    cache->removeTextureForKey("a.png");
    EXPECT_EQ(cache->getTextureForKey("a.png"), nullptr);
    EXPECT_EQ(a->getReferenceCount(), 1u);
    a->release();

    ASSERT_NE(cache->addImage("b.png"), nullptr);
    cache->removeAllTextures();
    EXPECT_EQ(cache->getDescription(), "<TextureCache | Number of textures = 0>");
}

TEST_F(TextureCacheTest, ImagesInMemoryAreKeyedByTheCaller)
{
    auto* first = new Image();
    auto* second = new Image();
    const unsigned char white[4] = {255, 255, 255, 255};
    ASSERT_TRUE(first->initWithRawData(white, 4, 1, 1, 8, true));
    ASSERT_TRUE(second->initWithRawData(white, 4, 1, 1, 8, true));
    Texture2D* t = cache->addImage(first, "key");
    ASSERT_NE(t, nullptr);
    // The key decides, not the image: the second image is passed over and the texture made of the
    // first comes back.
    EXPECT_EQ(cache->addImage(second, "key"), t);
    EXPECT_EQ(cache->getTextureForKey("key"), t);

    // An image no texture can be made of gives null and leaves nothing behind.
    const int tooWide = Configuration::getInstance()->getMaxTextureSize() + 1;
    // A limit read as 0 would make tooWide 1, which is a valid width, and the case would test
    // nothing.
    ASSERT_GT(tooWide, 1);
    std::vector<unsigned char> row(size_t(tooWide) * 4, 255);
    ASSERT_TRUE(second->initWithRawData(row.data(), ssize_t(row.size()), tooWide, 1, 8, true));
    EXPECT_EQ(cache->addImage(second, "wide"), nullptr);
    EXPECT_EQ(cache->getTextureForKey("wide"), nullptr);
    first->release();
    second->release();
}

TEST_F(TextureCacheTest, CachedTextureInfoLines)
{
    ASSERT_NE(cache->addImage("a.png"), nullptr);
    const Texture2D* t = cache->getTextureForKey("a.png");
    char expected[512];
    // The entry is listed under its full path although it was asked for by its short name. The
    // size is 2 x 2 x 4 = 16 bytes, which prints as 0 KB.
    std::snprintf(expected, sizeof(expected),
                  "\"%sa.png\" rc=1 id=%u 2 x 2 @ 32 bpp => 0 KB\n"
                  "TextureCache dumpDebugInfo: 1 textures, for 0 KB (0.00 MB)\n",
                  root.path().c_str(), t->getName());
    EXPECT_EQ(cache->getCachedTextureInfo(), expected);
}

TEST_F(TextureCacheTest, AsynchronousRequestsAnswerOnLaterFramesInOrder)
{
    // A cached texture answers at once and schedules nothing.
    Texture2D* a = cache->addImage("a.png");
    Texture2D* got = nullptr;
    cache->addImageAsync("a.png", [&](Texture2D* t) { got = t; });
    EXPECT_EQ(got, a);
    EXPECT_EQ(cache->getAsyncRefCount(), 0);

    std::vector<std::pair<int, Texture2D*>> answers;
    cache->addImageAsync("b.png", [&](Texture2D* t) { answers.emplace_back(1, t); });
    cache->addImageAsync("b.png", [&](Texture2D* t) { answers.emplace_back(2, t); });
    EXPECT_TRUE(answers.empty());
    // Two requests for the same file count as two, and both stay pending until frames are stepped.
    EXPECT_EQ(cache->getAsyncRefCount(), 2);
    // Fatal on failure, because the lines below index answers[0] and answers[1].
    ASSERT_TRUE(stepUntil([&] { return answers.size() == 2; }));
    EXPECT_EQ(answers[0].first, 1);
    EXPECT_EQ(answers[1].first, 2);
    EXPECT_NE(answers[0].second, nullptr);
    EXPECT_EQ(answers[0].second, answers[1].second);
    EXPECT_EQ(cache->getTextureForKey("b.png"), answers[0].second);
    EXPECT_EQ(cache->getAsyncRefCount(), 0);
}

TEST_F(TextureCacheTest, FailedAsynchronousDecodesNeverCallBackAndStopCounting)
{
    bool called = false;
    cache->addImageAsync("bad.png", [&](Texture2D*) { called = true; });
    cache->addImageAsync("missing.png", [&](Texture2D*) { called = true; });
    // The callbacks must not run, so they cannot signal the end; the pending count falling to 0
    // does.
    EXPECT_TRUE(stepUntil([&] { return cache->getAsyncRefCount() == 0; }));
    EXPECT_FALSE(called);
}

TEST_F(TextureCacheTest, UnboundRequestsStillMakeTheirTextures)
{
    bool called = false;
    cache->addImageAsync("b.png", [&](Texture2D*) { called = true; });
    cache->unbindAllImageAsync(); // the request may still be queued: it keeps its callback then
    cache->unbindImageAsync("b.png");
    // The callback may have been unbound, so the wait looks for the texture in the cache.
    ASSERT_TRUE(stepUntil([&] { return cache->getTextureForKey("b.png") != nullptr; }));
    (void)called; // either outcome is right here, depending on whether the loader had answered yet

    // Quitting without requests returns at once; a later request starts a new loader.
    auto* idle = new TextureCache();
    idle->waitForQuit();
    idle->release();
    cache->waitForQuit();
    Texture2D* later = nullptr;
    cache->addImageAsync("a.png", [&](Texture2D* t) { later = t; });
    EXPECT_TRUE(stepUntil([&] { return later != nullptr; }));
}
