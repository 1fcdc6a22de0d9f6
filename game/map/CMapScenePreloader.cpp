#include "game/map/CMapScenePreloader.h"

#include "engine/scene/TMXTiledMap.h"
#include "game/field/CFieldMap.h"
#include "game/map/CMapScene.h"
#include "game/savedata/CSavedataConfig.h"
#include "game/savedata/CSavedataUtility.h"

namespace
{

unsigned currentMapNo()
{
    return CSavedataUtility::getCurrentMapNo();
}

} // namespace

CMapScenePreloader& CMapScenePreloader::instance()
{
    static CMapScenePreloader preloader;
    return preloader;
}

void CMapScenePreloader::start()
{
    cancel();
    mMapNo = currentMapNo();
    mNextStep = 0;
}

void CMapScenePreloader::cancel()
{
    if (mpScene != nullptr)
    {
        mpScene->release();
        mpScene = nullptr;
    }
    mNextStep = kStepCount;
}

bool CMapScenePreloader::step()
{
    if (mNextStep >= kStepCount)
    {
        return false;
    }
    switch (mNextStep++)
    {
    case 0:
        mpScene = CMapScene::create();
        if (mpScene == nullptr)
        {
            mNextStep = kStepCount;
            return false;
        }
        mpScene->retain();
        break;
    case 1:
        // The field with its tile map, villages and greening: the largest piece.
        mpScene->setupMapNodes();
        break;
    default:
        mpScene->prepareCockpit();
        break;
    }
    return true;
}

bool CMapScenePreloader::isReady() const
{
    return mpScene != nullptr && mNextStep >= kStepCount;
}

CMapScene* CMapScenePreloader::take()
{
    CMapScene* scene = isReady() ? mpScene : nullptr;
    if (scene != nullptr)
    {
        const CFieldMap* field = scene->getFieldMap();
        // Another map scene made since takes the one cached tile map away from this field.
        const bool whole =
            field != nullptr && field->getTiledMap() != nullptr && field->getTiledMap()->getParent() == field;
        // Built for the banner, its buttons stand below it: once the ads are gone it is built anew.
        const bool bannerGone = scene->showsAdBanner() && !CSavedataUtility::sharedSavedataConfig()->isAd();
        if (!whole || bannerGone || mMapNo != currentMapNo() || scene->getParent() != nullptr)
        {
            scene = nullptr;
        }
    }
    if (scene != nullptr)
    {
        // Handed over as create() hands a scene over.
        scene->autorelease();
        mpScene = nullptr;
        mNextStep = kStepCount;
        return scene;
    }
    cancel();
    return nullptr;
}
