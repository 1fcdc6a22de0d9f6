/*
 * Shows short-lived messages on the running scene, and reports failed saves through them. show
 * makes a toast, attaches it and hands it to start, whose single action sequence ends by removing
 * it, so callers need not clean up. installSaveFailureNotice registers a reporter that leaves its
 * message with the engine's scheduler until a game scene is running.
 */
#include "game/ui/CInstantMessageWindow.h"
#include "game/common/CreateUtility.h"

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/core/Scheduler.h"
#include "engine/director/Director.h"
#include "engine/text/Label.h"
#include "engine/widgets/Scale9Sprite.h"
#include "game/common/NodeUtility.h"
#include "game/common/Utility.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/savedata/SavedataLoadReport.h"
#include "game/ui/CBaseScene.h"

namespace
{

const engine::Size kBackgroundSize(600.0f, 80.0f);
const unsigned kFontSize = 40;
const float kSaveFailedSeconds = 3.0f;
const char* const kSaveFailedKey = "save-failed-notice";

} // namespace

CInstantMessageWindow* CInstantMessageWindow::create()
{
    return createAutoreleased<CInstantMessageWindow>();
}

bool CInstantMessageWindow::init()
{
    if (!engine::Node::init())
    {
        return false;
    }
    mpBackground = engine::ui::Scale9Sprite::createWithSpriteFrameName("window_normal.png");
    if (mpBackground != nullptr)
    {
        mpBackground->setPreferredSize(kBackgroundSize);
        addChild(mpBackground);
    }
    mpLabel = createTTFLabel("", kFontSize);
    // start writes to mpLabel without a check, so a toast without its label must fail here. A
    // missing panel is tolerated and leaves the text alone.
    if (mpLabel == nullptr)
    {
        return false;
    }
    mpLabel->enableShadow(engine::Color4B(0, 0, 0, 180), engine::Size(4.0f, -4.0f), 0);
    // Centred on the node like the panel (the label keeps the font's left and top alignment for its lines).
    mpLabel->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    addChild(mpLabel);
    return true;
}

CInstantMessageWindow* CInstantMessageWindow::show(const std::string& text, float y, float seconds)
{
    CInstantMessageWindow* toast = createOnRunningScene();
    // Null means the toast could not be made. With no running scene it is still returned, but
    // without a parent.
    if (toast == nullptr)
    {
        return nullptr;
    }
    if (y <= 0.0f)
    {
        y = getWindowHeight() - 240.0f;
    }
    // The banner's height comes off a caller's y as well as the default. With a window 960 high
    // and a banner of 100, a y of 0 becomes 720, then 620.
    y -= CSavedataUtility::sharedInstance()->getAdBannerHeight();
    toast->start(text, y, seconds);
    return toast;
}

CInstantMessageWindow* CInstantMessageWindow::createOnRunningScene()
{
    return CBaseScene::addToRunningHudOrScene(create());
}

void CInstantMessageWindow::start(const std::string& text, float y, float seconds)
{
    setPosition(getDesignHalfWidth(), y);
    mpLabel->setString(text);
    // The pop in grows from nothing. A wait of 3 seconds gives 0.1 + 3 + 0.1 = 3.2 seconds on
    // screen.
    setScale(0.0f);
    runAction(engine::Sequence::create(
        engine::ScaleTo::create(kPopSeconds, 1.0f), engine::DelayTime::create(seconds),
        engine::ScaleTo::create(kPopSeconds, 0.0f), engine::RemoveSelf::create(true), nullptr));
}

const char* CInstantMessageWindow::getSaveFailedText(SaveFailureCause cause)
{
    switch (cause)
    {
    case SaveFailureCause::kNoSpace:
        return kSaveFailedNoSpaceText;
    case SaveFailureCause::kNotWritable:
        return kSaveFailedNotWritableText;
    // An unnamed cause gets the general text below.
    case SaveFailureCause::kUnknown:
        break;
    }
    return kSaveFailedText;
}

void CInstantMessageWindow::installSaveFailureNotice()
{
    setSavedataSaveReporter(
        [](const std::string& /*fileName*/, SaveFailureCause cause)
        {
            // A save at a scene's entry runs during the change of scenes, and one in the background while no
            // frame runs: the toast waits for the game scene it can be seen on.
            static int target;
            engine::Scheduler* scheduler = engine::Director::getInstance()->getScheduler();
            // The static's address and the key together identify this entry, so unschedule has to
            // be given the same pair.
            scheduler->schedule(
                [scheduler, cause](float)
                {
                    // Returning without unscheduling keeps the entry, so the check is made again
                    // on the next call.
                    if (CBaseScene::getRunningScene() == nullptr)
                    {
                        return;
                    }
                    show(getSaveFailedText(cause), 0.0f, kSaveFailedSeconds);
                    // This comes last because it drops the entry that holds this lambda and its
                    // captures. Without it the toast would be shown again on the next call.
                    scheduler->unschedule(kSaveFailedKey, &target);
                },
                &target, 0.0f, false, kSaveFailedKey);
        });
}
