#include "game/story/CStoryScene.h"

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/core/Log.h"
#include "engine/core/StringUtils.h"
#include "game/app/Analytics.h"
#include "game/common/NodeUtility.h"
#include "game/story/StoryTalk.h"
#include "game/story/StoryTalkTable.h"

#include <algorithm>
#if __has_include("game/map/CMapScene.h")
#include "game/map/CMapScene.h"
#define QX_HAS_MAP_SCENE 1
#elif __has_include("game/scenes/map/CMapScene.h")
#include "game/scenes/map/CMapScene.h"
#define QX_HAS_MAP_SCENE 1
#else
#define QX_HAS_MAP_SCENE 0
#endif

namespace
{

std::function<engine::Scene*()>& mapSceneFactory()
{
#if QX_HAS_MAP_SCENE
    static std::function<engine::Scene*()> factory = [] { return CMapScene::create(); };
#else
    static std::function<engine::Scene*()> factory;
#endif
    return factory;
}

} // namespace

CStoryScene* CStoryScene::create()
{
    return createInitialized<CStoryScene>();
}

void CStoryScene::setMapSceneFactory(std::function<engine::Scene*()> factory)
{
    mapSceneFactory() = std::move(factory);
}

void CStoryScene::setStory(unsigned rank)
{
    mStoryIndex = std::min(rank, kStoryCount);
    sendAnalyticsScreenView(engine::StringUtils::format("剧情界面%u", rank));
}

void CStoryScene::onEnterTransitionDidFinish()
{
    CStoryBaseScene::onEnterTransitionDidFinish();
    runAction(engine::Sequence::create(
        engine::CallFunc::create([this] { appearGoddess([this] { startTalk(); }); }), nullptr));
}

void CStoryScene::startTalk()
{
    showStoryTalk(
        storytalk::kRankUp + mStoryIndex, [this] { jumpRummy(); }, [this] { endStory(); });
}

void CStoryScene::endStory()
{
    disappearGoddess(
        [this]
        {
            engine::Scene* map = mapSceneFactory() ? mapSceneFactory()() : nullptr;
            if (map == nullptr)
            {
                engine::log("Story: no map scene to return to");
                return;
            }
            changeScene(map);
        });
}
