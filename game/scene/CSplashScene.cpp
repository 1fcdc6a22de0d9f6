#include "game/scene/CSplashScene.h"

#include "engine/actions/ActionInstant.h"
#include "engine/director/Director.h"
#include "engine/renderer/DrawState.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/common/Utility.h"
#include "game/data/CDatabase.h"
#include "game/data/CMapManager.h"
#include "game/savedata/CSavedataConfig.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/scene/CTitleScene.h"
#include "game/scene/CreateScene.h"
#include "game/services/AdBridge.h"
#include "game/services/CQuoraxServerSystem.h"
#include "game/services/CQuoraxSound.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace
{

std::optional<uint32_t> gFixedSeed;
// Far longer than any decode takes on a machine that keeps its frames; a loader that never answers still
// cannot hold the splash.
unsigned gDecodeWaitFrames = 120;
bool gDecodeAhead = true;
// A decoded picture this small becomes a texture in about a millisecond.
constexpr int64_t kSmallUploadPixels = 256 * 256;
std::chrono::steady_clock::duration clockTime(double seconds)
{
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(seconds));
}

std::chrono::steady_clock::duration gStepTime = clockTime(CSplashScene::kStepTime);
CSplashScene::Clock gClock = std::chrono::steady_clock::now;

std::string pictureOfSheet(const std::string& sheet)
{
    return sheet.substr(0, sheet.rfind('.')) + ".png";
}

// A texture of opaque white, filtered as a pixel-art sheet (sharp) or as a label (smooth); null when it
// cannot be made.
engine::Texture2D* makeSampleTexture(int width, int height, bool sharp)
{
    const std::vector<uint8_t> white(static_cast<size_t>(width * height) * 4, 255);
    auto* texture = new engine::Texture2D();
    if (!texture->initWithData(white.data(), static_cast<ssize_t>(white.size()),
                               engine::PixelFormat::RGBA8888, width, height,
                               engine::Size(static_cast<float>(width), static_cast<float>(height))))
    {
        texture->release();
        return nullptr;
    }
    if (sharp)
    {
        texture->setAliasTexParameters();
    }
    return texture;
}

} // namespace

const char* const CSplashScene::kStartUpPicture = "Default-568@2x.png";

const char* const CSplashScene::kSheets[6] = {"antiAliasAtlas.plist", "characterAtlas.plist",
                                              "cockpitAtlas.plist",   "objectAtlas.plist",
                                              "itemAtlas.plist",      "fontAtlas.plist"};

const char* const CSplashScene::kPixelTextures[8] = {
    "characterAtlas.png", "cockpitAtlas.png", "objectAtlas.png",  "itemAtlas.png",
    "fontAtlas.png",      "norascii8x8.png",  "norascii8x8r.png", "mapchip.png"};

CSplashScene* CSplashScene::create()
{
    return createScene<CSplashScene>();
}

bool CSplashScene::init()
{
    if (!CBaseScene::init())
    {
        return false;
    }
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("antiAliasAtlas.plist");
    // The picture is kept at a quarter of its size so the first frame waits for little; blown up with
    // nearest-neighbour filtering it shows the very pixels of the full-size art.
    engine::Director* director = engine::Director::getInstance();
    engine::Texture2D* pictureTexture = director->getTextureCache()->addImage(kStartUpPicture);
    if (pictureTexture != nullptr)
    {
        pictureTexture->setAliasTexParameters();
        if (engine::Sprite* picture = engine::Sprite::createWithTexture(pictureTexture))
        {
            picture->setScale(kStartUpPictureScale);
            picture->setPosition(320.0f, director->getWinSize().height / 2.0f);
            addChild(picture);
        }
    }
    mShowTimer.setDuration(0.001f);
    return true;
}

void CSplashScene::onEnterTransitionDidFinish()
{
    CBaseScene::onEnterTransitionDidFinish();
    // The set-up waits one frame so that the start-up picture is on screen before any of it runs.
    runAction(engine::CallFunc::create([this]() { setUp(); }));
}

void CSplashScene::setRandomSeed(uint32_t seed)
{
    gFixedSeed = seed;
}

void CSplashScene::setDecodeWaitFrames(unsigned frames)
{
    gDecodeWaitFrames = frames;
}

void CSplashScene::setStepTime(double seconds)
{
    gStepTime = clockTime(seconds);
}

void CSplashScene::setClock(Clock clock)
{
    gClock = clock != nullptr ? clock : std::chrono::steady_clock::now;
}

void CSplashScene::setDecodeAhead(bool decodeAhead)
{
    gDecodeAhead = decodeAhead;
}

std::vector<CSplashScene::LoadingStep> CSplashScene::makeLoadingSteps(bool decodeAhead)
{
    std::vector<LoadingStep> steps;
    auto once = [&steps](std::function<void()> work)
    {
        steps.push_back(
            [work = std::move(work)]
            {
                work();
                return true;
            });
    };
    if (decodeAhead)
    {
        // The loader decodes the pictures in turn while the splash keeps drawing; the cache uploads one a
        // frame as they come.
        once(
            []
            {
                engine::TextureCache* textures = engine::Director::getInstance()->getTextureCache();
                for (const char* sheet : kSheets)
                {
                    textures->addImageAsync(pictureOfSheet(sheet), nullptr);
                }
                for (const char* name : kPixelTextures)
                {
                    textures->addImageAsync(name, nullptr);
                }
            });
    }
    // A sheet is a picture to decode and upload: one a step.
    for (const char* sheet : kSheets)
    {
        if (!decodeAhead)
        {
            once([sheet] { engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheet); });
            continue;
        }
        steps.push_back(
            [sheet, waited = 0u]() mutable
            {
                engine::TextureCache* textures = engine::Director::getInstance()->getTextureCache();
                // A picture that cannot be decoded is answered without a texture; the sheet's own load then
                // reports it.
                if (textures->getTextureForKey(pictureOfSheet(sheet)) == nullptr &&
                    textures->getAsyncRefCount() > 0 && waited++ < gDecodeWaitFrames)
                {
                    return false;
                }
                engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheet);
                return true;
            });
    }
    if (decodeAhead)
    {
        steps.push_back(
            [waited = 0u]() mutable
            {
                return engine::Director::getInstance()->getTextureCache()->getAsyncRefCount() == 0 ||
                       waited++ >= gDecodeWaitFrames;
            });
    }
    once(
        []
        {
            engine::TextureCache* textures = engine::Director::getInstance()->getTextureCache();
            for (const char* name : kPixelTextures)
            {
                if (engine::Texture2D* texture = textures->addImage(name))
                {
                    texture->setAliasTexParameters();
                }
            }
            if (gFixedSeed)
            {
                seedRandom(*gFixedSeed);
            }
            else
            {
                seedRandom();
            }
        });
    // The master data reads every tile map through the map cache: the maps are parsed into it first, one a
    // step, and the tables then find them there.
    for (unsigned mapNo = 1; CDatabase::isMapFileExist(mapNo); ++mapNo)
    {
        once([mapNo] { TSingleton<CMapManager>::getInstance()->getTMX(mapNo); });
    }
    once([] { CDatabase::sharedInstance(); });
    // The save reads the map and table sizes of the master data.
    once([] { CSavedataUtility::sharedInstance()->load(); });
    once([] { CQuoraxSound::getInstance()->unloadAllSE(); });
    constexpr unsigned kEffectsPerStep = 5;
    for (unsigned first = 0; first < CQuoraxSound::kSECount; first += kEffectsPerStep)
    {
        once([first] { CQuoraxSound::getInstance()->preloadSE(first, first + kEffectsPerStep); });
    }
    // The volumes come from the save.
    once(
        []
        {
            CQuoraxSound::getInstance()->applyConfigVolumes();
            applyAdSetting(CSavedataUtility::sharedSavedataConfig()->isAd());
        });
    return steps;
}

void CSplashScene::loadGameResources()
{
    for (const LoadingStep& step : makeLoadingSteps(false))
    {
        step();
    }
}

void CSplashScene::setUp()
{
    mSteps = makeLoadingSteps(gDecodeAhead);
    mNextStep = 0;
    mPreparedDraws.clear();
    mWarmUps = makeWarmUps();
    mNextWarmUp = 0;
    mLoading = true;
    scheduleUpdate();
}

std::vector<CSplashScene::WarmUp> CSplashScene::makeWarmUps()
{
    // A state's code depends on the program, the blending, the texture's format and filtering and which of
    // its sides are powers of two: small textures made like the pixel-art sheets (sharp), the map's tiles
    // (sharp, one side of any length), the smooth sheet and the labels drawn as pictures (smooth, sides of
    // any length, or as wide as a power of two) stand in for the real ones, which are still being decoded.
    struct Samples
    {
        engine::Texture2D* pixelArt = makeSampleTexture(2, 2, true);
        engine::Texture2D* tiles = makeSampleTexture(2, 3, true);
        engine::Texture2D* smooth = makeSampleTexture(2, 2, false);
        engine::Texture2D* label = makeSampleTexture(3, 3, false);
        engine::Texture2D* wideLabel = makeSampleTexture(4, 3, false);
        ~Samples()
        {
            for (engine::Texture2D* texture : {pixelArt, tiles, smooth, label, wideLabel})
            {
                if (texture != nullptr)
                {
                    texture->release();
                }
            }
        }
    };
    auto samples = std::make_shared<Samples>();
    std::vector<WarmUp> steps;
    // A draw is described as the node holds it (its program and blending, whether its vertices are white
    // and its samples opaque); the renderer says which program and blending it is then made in.
    enum Colour
    {
        kWhite,
        kTinted, // or faded
    };
    enum Alpha
    {
        kOpaque,
        kBlended,
    };
    auto draw = [this, &steps, samples](const char* program, const engine::BlendFunc& blend,
                                        engine::Texture2D* Samples::*texture, Colour colour, Alpha alpha)
    {
        steps.push_back({[this, samples, program, blend, texture, colour, alpha]
                         {
                             engine::Renderer* renderer = engine::Director::getInstance()->getRenderer();
                             engine::DrawDescription described;
                             described.program = engine::GLProgramCache::getInstance()->getGLProgram(program);
                             described.blend = blend;
                             described.texture = (*samples).*texture;
                             described.white = colour == kWhite;
                             described.opaque = alpha == kOpaque;
                             const engine::DrawState state = renderer->getDrawState(described);
                             renderer->prepareDraw(state.program, state.blend, state.texture);
                             mPreparedDraws.push_back(state);
                             return true;
                         },
                         false});
    };
    // A node drawn its own way is drawn as a speck for a frame under the picture, a frame drawn whole, as
    // one drawn in part leaves out what the picture hides.
    auto speck = [this, &steps](std::function<engine::Node*()> make)
    {
        steps.push_back({[this, make = std::move(make), node = static_cast<engine::Node*>(nullptr)]() mutable
                         {
                             if (node == nullptr)
                             {
                                 node = make();
                                 if (node == nullptr)
                                 {
                                     return true;
                                 }
                                 addChild(node, -1);
                                 engine::Renderer* renderer = engine::Director::getInstance()->getRenderer();
                                 renderer->getScreenFrames().drawNextFrameInFull();
                                 return false;
                             }
                             node->removeFromParent();
                             return true;
                         },
                         true});
    };
    using engine::BlendFunc;
    using engine::GLProgram;
    // Sprites and labels drawn as pictures have the sprite program, sheets and tile layers drawn as batches
    // the one with the transform.
    const char* const sprite = GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP;
    const char* const batch = GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR;
    const BlendFunc& blended = BlendFunc::ALPHA_PREMULTIPLIED;
    // The title: the fade's colour layer, then the clear of frames drawn in part, and sprites: white ones
    // opaque and blended, faded or tinted ones, the smooth sheet's and labels.
    speck([] { return engine::LayerColor::create(engine::Color4B::WHITE, 1.0f, 1.0f); });
    steps.push_back({[]
                     {
                         engine::Director::getInstance()->getRenderer()->prepareBoxClear();
                         return true;
                     },
                     false});
    draw(sprite, blended, &Samples::pixelArt, kWhite, kOpaque);
    draw(sprite, blended, &Samples::pixelArt, kWhite, kBlended);
    draw(sprite, blended, &Samples::pixelArt, kTinted, kBlended);
    draw(sprite, blended, &Samples::smooth, kWhite, kBlended);
    draw(sprite, blended, &Samples::label, kTinted, kBlended);
    // The temple and the map: white labels, tinted ones as wide as a power of two, tinted opaque sprites,
    // the particles' glow, sheets and tile layers drawn as batches (white tiles, opaque and blended: a tile
    // beside a clear texel of its sheet blends) and the map's dots.
    // (The labels of the font's glyph sheet are left to the temple: their program's first draw, some 70 ms,
    // would be the longest frame of the splash.)
    draw(sprite, blended, &Samples::label, kWhite, kBlended);
    draw(sprite, blended, &Samples::wideLabel, kTinted, kBlended);
    draw(sprite, blended, &Samples::pixelArt, kTinted, kOpaque);
    draw(sprite, BlendFunc::ADDITIVE, &Samples::smooth, kTinted, kBlended);
    draw(batch, blended, &Samples::pixelArt, kTinted, kBlended);
    draw(batch, blended, &Samples::tiles, kWhite, kOpaque);
    draw(batch, blended, &Samples::tiles, kWhite, kBlended);
    speck(
        []
        {
            engine::DrawNode* dots = engine::DrawNode::create();
            if (dots != nullptr)
            {
                dots->drawDot(engine::Vec2(1.0f, 1.0f), 1.0f, engine::Color4F::WHITE);
            }
            return dots;
        });
    return steps;
}

void CSplashScene::finishSetUp()
{
    mLoading = false;
    CQuoraxServerSystem* server = CQuoraxServerSystem::getInstance();
    server->login();
    server->updateInterstitialFrequency();
}

void CSplashScene::runSteps()
{
    // Most steps take a few milliseconds, and a frame a step left most of each frame idle: steps go on
    // while the frame has spent less than its share on them. The picture is drawn again between frames. A
    // run that repeats itself takes one a frame.
    const auto start = gClock();
    while (mNextStep < mSteps.size())
    {
        if (!mSteps[mNextStep]())
        {
            // The step waits for the loader: the frame builds a state instead, unless it makes a large
            // picture a texture (a sheet the size of the screen twice over takes some 30 ms).
            if (engine::Director::getInstance()->getTextureCache()->getNextUploadPixels() <=
                kSmallUploadPixels)
            {
                runWarmUp();
            }
            return;
        }
        ++mNextStep;
        if (!gDecodeAhead || gClock() - start >= gStepTime)
        {
            return;
        }
    }
}

void CSplashScene::runWarmUp()
{
    if (mNextWarmUp < mWarmUps.size() && mWarmUps[mNextWarmUp].run())
    {
        ++mNextWarmUp;
    }
}

void CSplashScene::runWarmUpsTogether()
{
    while (mNextWarmUp < mWarmUps.size())
    {
        const bool speck = mWarmUps[mNextWarmUp].speck;
        runWarmUp();
        if (speck)
        {
            return;
        }
    }
}

void CSplashScene::update(float dt)
{
    if (mLoading)
    {
        if (!gDecodeAhead && mNextWarmUp < mWarmUps.size())
        {
            runWarmUpsTogether();
            return;
        }
        if (mNextStep < mSteps.size())
        {
            runSteps();
            return;
        }
        if (mNextWarmUp < mWarmUps.size())
        {
            runWarmUp();
            return;
        }
        finishSetUp();
    }
    mShowTimer.update(dt);
    if (mShowTimer.getDuration() > 0.0f && mShowTimer.getProgress() >= 1.0f)
    {
        unscheduleUpdate();
        replaceScene(CTitleScene::create(), engine::Color3B::WHITE, 1.0f);
    }
}
