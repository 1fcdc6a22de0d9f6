/*
 * Plays a fixed script in which the end of each step starts the next: talks alternate with the
 * goddess's moves, and the abilities message stands between talks 4 and 5. She arrives after talk
 * 1, leaves after talk 2 and returns after talk 3 to stay.
 */
#include "game/story/COpeningScene.h"
#include "game/common/CreateUtility.h"

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "game/common/NodeUtility.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/services/Analytics.h"
#include "game/story/StoryTalk.h"
#include "game/story/StoryTalkTable.h"
#include "game/temple/CTempleScene.h"
#include "game/ui/CMessageWindow.h"

namespace
{

const unsigned kTalk = storytalk::kOpening;
const float kFadeToTempleSeconds = 3.0f;

} // namespace

COpeningScene* COpeningScene::create()
{
    return createAutoreleased<COpeningScene>();
}

bool COpeningScene::init()
{
    if (!CStoryBaseScene::init())
    {
        return false;
    }
    sendAnalyticsScreenView("OP画面");
    return true;
}

void COpeningScene::onEnterTransitionDidFinish()
{
    CStoryBaseScene::onEnterTransitionDidFinish();
    // The base class has started the music by now. Going through an action starts the first talk
    // on a later action update, not inside the transition's own callback.
    runAction(engine::Sequence::create(engine::CallFunc::create([this] { startTalk1(); }), nullptr));
}

void COpeningScene::startTalk1()
{
    showStoryTalk(kTalk + 1, nullptr, [this] { appearGoddess([this] { startTalk2(); }); });
}

void COpeningScene::startTalk2()
{
    showStoryTalk(kTalk + 2, nullptr, [this] { disappearGoddess([this] { startTalk3(); }); });
}

void COpeningScene::startTalk3()
{
    // The middle callback only makes the guide hop; the last one carries the script on.
    showStoryTalk(
        kTalk + 3, [this] { jumpRummy(); }, [this] { appearGoddess([this] { startTalk4(); }); });
}

void COpeningScene::startTalk4()
{
    showStoryTalk(
        kTalk + 4, [this] { jumpRummy(); }, [this] { showAbilities(); });
}

void COpeningScene::showAbilities()
{
    CMessageWindow* window = CMessageWindow::createOnRunningScene();
    // Without a window there is no button to press, so the script stops here.
    if (window == nullptr)
    {
        return;
    }
    // The four abilities of a new game, one page each, as the goddess grants them.
    window->setMessages({"获得了\n『土地再生的力量Lv.1』！", "获得了\n『镇再生的力量』！",
                         "获得了\n『遗迹再生的力量』！", "获得了\n『倾听民意Lv.1』！"},
                        "OK", [this] { startTalk5(); });
    window->show(true);
}

void COpeningScene::startTalk5()
{
    showStoryTalk(
        kTalk + 5, [this] { jumpRummy(); }, [this] { finish(); });
}

void COpeningScene::finish()
{
    // Granted before the temple scene is created, so that the temple is built from the new state.
    CSavedataUtility::sharedInstance()->grantStartingState();
    replaceScene(CTempleScene::create(), engine::Color3B::WHITE, kFadeToTempleSeconds);
}
