/*
 * Shows the screen for a finished game and leads on to the replay scene. The layer, loaded from
 * its layout, connects the buttons and passes each press to the scene, which does the work. The
 * scene sends its analytics once, while it is set up, starts the music on entering and checks the
 * rank titles after the transition. A press of the review button is remembered until the player
 * moves on, when it decides which event is sent.
 */
#include "game/scene/CCongratsScene.h"

#include "engine/actions/ActionInstant.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "game/common/SoundEffect.h"
#include "game/savedata/CSavedataAccount.h"
#include "game/savedata/CSavedataTime.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/scene/CReplayScene.h"
#include "game/scene/CreateScene.h"
#include "game/scene/SceneFigure.h"
#include "game/services/Analytics.h"
#include "game/services/CQuoraxSound.h"
#include "game/services/PlatformBridge.h"
#include "game/ui/CAchievementNotification.h"

// --- CCongratsLayer ---

bool CCongratsLayer::onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node)
{
    if (target != this)
    {
        return true;
    }
    QX_LB_MEMBER(name, node, mpCharacterNode);
    return true;
}

layoutreader::SEL_ControlHandler CCongratsLayer::onResolveLBControlSelector(engine::Ref* target,
                                                                            const char* name)
{
    // Selectors are given out just for controls that the layout aims at this layer.
    if (target != this)
    {
        return nullptr;
    }
    QX_LB_CONTROL_SELECTOR(name, CCongratsLayer::onNextButtonPushed);
    QX_LB_CONTROL_SELECTOR(name, CCongratsLayer::onReviewButtonPushed);
    QX_LB_CONTROL_SELECTOR(name, CCongratsLayer::onShareButtonPushed);
    return nullptr;
}

void CCongratsLayer::onNodeLoaded(engine::Node* /*node*/, layoutreader::NodeLoader* /*loader*/)
{
    standCharacterAt(mpCharacterNode, CCongratsScene::kCharacterId);
}

void CCongratsLayer::onNextButtonPushed(engine::Ref*, engine::extension::Control::EventType)
{
    // Presses do nothing until setScene has been called; the other two handlers keep the same
    // rule.
    if (mpScene)
    {
        mpScene->onNextButtonPushed();
    }
}

void CCongratsLayer::onReviewButtonPushed(engine::Ref*, engine::extension::Control::EventType)
{
    if (mpScene)
    {
        mpScene->onReviewButtonPushed();
    }
}

void CCongratsLayer::onShareButtonPushed(engine::Ref*, engine::extension::Control::EventType)
{
    if (mpScene)
    {
        mpScene->onShareButtonPushed();
    }
}

// --- CCongratsScene ---

CCongratsScene* CCongratsScene::create()
{
    return createScene<CCongratsScene>();
}

bool CCongratsScene::init()
{
    if (!CBaseScene::init())
    {
        return false;
    }
    setUpdatesTimeOnEnter(true);
    mpLayout = CCongratsLayer::createFromLB("CCongratsLayer");
    // Without the layout there are no buttons to leave by, so the scene refuses to start.
    if (!mpLayout)
    {
        return false;
    }
    // Set before the layer joins the scene, so its buttons have a target from the start.
    mpLayout->setScene(this);
    addChild(mpLayout);

    sendAnalyticsScreenView("恭喜画面");
    sendAnalyticsEvent("游戏行进", "游戏通关", "",
                       static_cast<int>(CSavedataUtility::sharedSavedataTime()->getPlay()));
    const int bought =
        engine::UserDefault::getInstance()->getIntegerForKey(CSavedataAccount::kPurchaseValueKey);
    // A stored value below 1 counts as no purchase and sends 0; a value of 3, say, sends the other
    // event with 3.
    if (bought < 1)
    {
        sendAnalyticsEvent("游戏内课金", "不购入通关", "", 0);
    }
    else
    {
        sendAnalyticsEvent("游戏内课金", "购入后通关", "", bought);
    }
    return true;
}

void CCongratsScene::onEnter()
{
    CBaseScene::onEnter();
    playBGM(Music::kTemple);
}

void CCongratsScene::onEnterTransitionDidFinish()
{
    CBaseScene::onEnterTransitionDidFinish();
    // The rank titles are checked once the screen is in place, so their notices show over it.
    runAction(engine::CallFunc::create([]() { checkAchievementsByKind(AchievementCondition::kRank); }));
}

void CCongratsScene::onReviewButtonPushed()
{
    playSE(SoundEffect::kClick);
    // Records that the button was pressed, not that a review was written.
    mReviewed = true;
    openReviewPage();
}

// The text is built on the first call and then reused, so the page address is also asked for just
// once.
const std::string& CCongratsScene::getShareMessage()
{
    static const std::string message = std::string("完全再生了Zembrilla！\n") +
                                       "【Quorax 小小神明的复苏之旅】for iPhone/Android\n" +
                                       getReviewPageURL() + "\n";
    return message;
}

void CCongratsScene::onShareButtonPushed()
{
    playSE(SoundEffect::kClick);
    const std::string image = engine::FileUtils::getInstance()->fullPathForFilename("twitter_post_image.jpg");
    shareOnTwitter(getShareMessage(), image);
}

void CCongratsScene::onNextButtonPushed()
{
    playSE(SoundEffect::kClick);
    changeScene(CReplayScene::create());
    // Reads mReviewed after the scene change was requested, so this scene must stay alive until
    // the handler returns.
    sendAnalyticsEvent("评论", mReviewed ? "通关时 写" : "通关时 不写", "", 0);
}
