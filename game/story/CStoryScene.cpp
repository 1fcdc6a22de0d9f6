/*
 * Runs the story as a chain of callbacks: the goddess's arrival starts the talk, the talk's
 * completion sends her off, and her departure changes the scene. setStory has to come before she
 * arrives, because startTalk reads the stored index only then.
 */
#include "game/story/CStoryScene.h"
#include "game/common/CreateUtility.h"

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/core/Log.h"
#include "engine/core/StringUtils.h"
#include "game/common/NodeUtility.h"
#include "game/services/Analytics.h"
#include "game/story/StoryTalk.h"
#include "game/story/StoryTalkTable.h"
#include "game/ui/CSceneLinks.h"

#include <algorithm>

CStoryScene* CStoryScene::create()
{
    return createAutoreleased<CStoryScene>();
}

void CStoryScene::setStory(unsigned rank)
{
    // Rank 12 is stored as 9 and plays talk 20 + 9 = 29, while the screen view below still reports
    // 12.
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
            const CSceneLinks& links = CSceneLinks::get();
            // A null map scene leaves this scene running.
            engine::Scene* map = links.newMapScene ? links.newMapScene() : nullptr;
            if (map == nullptr)
            {
                engine::log("Story: no map scene to return to");
                return;
            }
            changeScene(map);
        });
}
