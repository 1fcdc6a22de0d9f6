#include "game/scene/CSplashScene.h"

#include "engine/actions/ActionInstant.h"
#include "engine/director/Director.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/app/AdBridge.h"
#include "game/app/CQuoraxServerSystem.h"
#include "game/app/CQuoraxSound.h"
#include "game/common/Utility.h"
#include "game/data/CDatabase.h"
#include "game/savedata/CSavedataConfig.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/scene/CTitleScene.h"
#include "game/scene/CreateScene.h"

#include <optional>

namespace
{

std::optional<uint32_t> gFixedSeed;

} // namespace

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
    if (engine::Sprite* picture = engine::Sprite::createWithSpriteFrameName("Default-568@2x.png"))
    {
        const engine::Size window = engine::Director::getInstance()->getWinSize();
        picture->setPosition(320.0f, window.height / 2.0f);
        addChild(picture);
    }
    mShowTimer.setDuration(0.001f);
    return true;
}

void CSplashScene::onEnterTransitionDidFinish()
{
    CBaseScene::onEnterTransitionDidFinish();
    // The set-up waits one frame so that the start-up picture is on screen while it runs.
    runAction(engine::CallFunc::create([this]() { setUp(); }));
}

void CSplashScene::setRandomSeed(uint32_t seed)
{
    gFixedSeed = seed;
}

void CSplashScene::loadGameResources()
{
    engine::SpriteFrameCache* frames = engine::SpriteFrameCache::getInstance();
    for (const char* sheet : kSheets)
    {
        frames->addSpriteFramesWithFile(sheet);
    }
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
    // The save reads the map and table sizes of the master data, and the volumes come from the save.
    CDatabase::sharedInstance();
    CSavedataUtility::sharedInstance()->load();
    CQuoraxSound* sound = CQuoraxSound::getInstance();
    sound->reloadAllSE();
    sound->applyConfigVolumes();
    applyAdSetting(CSavedataUtility::sharedSavedataConfig()->isAd());
}

void CSplashScene::setUp()
{
    loadGameResources();
    CQuoraxServerSystem* server = CQuoraxServerSystem::getInstance();
    server->login();
    server->updateInterstitialFrequency();
    scheduleUpdate();
}

void CSplashScene::update(float dt)
{
    mShowTimer.update(dt);
    if (mShowTimer.getDuration() > 0.0f && mShowTimer.getProgress() >= 1.0f)
    {
        unscheduleUpdate();
        replaceScene(CTitleScene::create(), engine::Color3B::WHITE, 1.0f);
    }
}
