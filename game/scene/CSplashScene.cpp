#include "game/scene/CSplashScene.h"

#include "engine/actions/ActionInstant.h"
#include "engine/director/Director.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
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

#include <functional>
#include <optional>
#include <string>

namespace
{

std::optional<uint32_t> gFixedSeed;
// Far longer than any decode takes on a machine that keeps its frames; a loader that never answers still
// cannot hold the splash.
unsigned gDecodeWaitFrames = 120;
bool gDecodeAhead = true;

std::string pictureOfSheet(const std::string& sheet)
{
    return sheet.substr(0, sheet.rfind('.')) + ".png";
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
    // What the title draws first would otherwise be built in a frame of its fade: the colour layer's shader
    // (the fade's own) and, as the splash's picture is filtered nearest, the smooth sprites' variant. A speck
    // of each is drawn for a frame of its own under the picture, so each is built while the splash shows;
    // that frame is drawn whole, as one drawn in part leaves out what the picture hides.
    auto speckStep = [this](std::function<engine::Node*()> make)
    {
        return [this, make = std::move(make), speck = static_cast<engine::Node*>(nullptr)]() mutable
        {
            if (speck == nullptr)
            {
                speck = make();
                if (speck == nullptr)
                {
                    return true;
                }
                addChild(speck, -1);
                engine::Director::getInstance()->getRenderer()->forgetScreenFrames();
                return false;
            }
            speck->removeFromParent();
            return true;
        };
    };
    mSteps.insert(
        mSteps.begin(),
        {speckStep([] { return engine::LayerColor::create(engine::Color4B::WHITE, 1.0f, 1.0f); }),
         speckStep(
             []() -> engine::Node*
             {
                 engine::Sprite* smooth = engine::Sprite::createWithTexture(
                     engine::Director::getInstance()->getTextureCache()->addImage("antiAliasAtlas.png"));
                 if (smooth != nullptr)
                 {
                     smooth->setTextureRect(engine::Rect(0.0f, 0.0f, 1.0f, 1.0f));
                     smooth->setPosition(1.0f, 1.0f);
                 }
                 return smooth;
             })});
    mNextStep = 0;
    mLoading = true;
    scheduleUpdate();
}

void CSplashScene::finishSetUp()
{
    mLoading = false;
    CQuoraxServerSystem* server = CQuoraxServerSystem::getInstance();
    server->login();
    server->updateInterstitialFrequency();
}

void CSplashScene::update(float dt)
{
    if (mLoading)
    {
        // One step a frame: the picture is drawn again between them.
        if (mNextStep < mSteps.size())
        {
            if (mSteps[mNextStep]())
            {
                ++mNextStep;
            }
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
