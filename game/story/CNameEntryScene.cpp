/*
 * Runs the name entry as a chain of callbacks: the end of the scene transition starts the first
 * talk, its end opens the window, the window reports the confirmed name back to the scene, and the
 * end of the second talk replaces the scene. No field records the stage reached, so a step whose
 * completion does not run leaves the chain standing where it is.
 */
#include "game/story/CNameEntryScene.h"
#include "game/common/CreateUtility.h"

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "game/character/CCharacter.h"
#include "game/common/NodeUtility.h"
#include "game/common/Utility.h"
#include "game/savedata/CSavedataUser.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/services/Analytics.h"
#include "game/services/CQuoraxSound.h"
#include "game/story/CNameEntryWindow.h"
#include "game/story/COpeningScene.h"
#include "game/story/StoryTalk.h"
#include "game/story/StoryTalkTable.h"

namespace
{

const unsigned kTalk = storytalk::kNameEntry;
const unsigned kGuideId = 303;
const float kGuideY = 600.0f;
const float kMusicFadeSeconds = 0.5f;
const float kTalkDelaySeconds = 1.0f;
const float kFadeToOpeningSeconds = 1.0f;

} // namespace

CNameEntryScene* CNameEntryScene::create()
{
    return createAutoreleased<CNameEntryScene>();
}

bool CNameEntryScene::init()
{
    if (!CBaseScene::init())
    {
        return false;
    }
    mpGuide = CCharacter::createWithID(kGuideId);
    mpGuide->setPosition(engine::Vec2(getDesignHalfWidth(), kGuideY));
    addChild(mpGuide);
    // This 0.5 s fade starts while the scene is being built, and the story music starts 1 s after
    // the transition has ended, so the old music is gone by then.
    CQuoraxSound::getInstance()->fadeOutBGM(kMusicFadeSeconds);
    sendAnalyticsScreenView("输入名字界面");
    return true;
}

void CNameEntryScene::onEnterTransitionDidFinish()
{
    CBaseScene::onEnterTransitionDidFinish();
    runAction(engine::Sequence::create(engine::DelayTime::create(kTalkDelaySeconds),
                                       engine::CallFunc::create([this] { startRummyTalk(); }), nullptr));
}

void CNameEntryScene::startRummyTalk()
{
    playBGM(Music::kStory1);
    showStoryTalk(kTalk + 1, nullptr, [this] { openNameWindow(); });
}

void CNameEntryScene::openNameWindow()
{
    CNameEntryWindow* window = CNameEntryWindow::create();
    if (window == nullptr)
    {
        return;
    }
    // The window's init() sets its scene to null, so the link is made after create() and before
    // show() lets OK act.
    window->setScene(this);
    addChild(window);
    window->show();
}

void CNameEntryScene::onNameDecided(std::string name)
{
    // Stored before the second talk is requested, so that whatever reads the save from here on
    // finds the new name.
    CSavedataUtility::sharedSavedataUser()->setName(name);
    showStoryTalk(kTalk + 2, nullptr,
                  [this]
                  { replaceScene(COpeningScene::create(), engine::Color3B::WHITE, kFadeToOpeningSeconds); });
}
