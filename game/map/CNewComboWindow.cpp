/*
 * Shows a newly held festival and lets the player share it. The window passes the festival and its
 * items to the layer, which fills in the name and pictures, and keeps its own copies for the share
 * text. Button presses arrive at the layer, which hands a share on to the window only while its
 * ready flag is set. Closing runs the other way: the layer scales out and then has the window run
 * its callback. The window must be created before setup, since setup writes straight into the
 * layer.
 */
#include "game/map/CNewComboWindow.h"

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"
#include "game/common/CreateUtility.h"
#include "game/common/NodeUtility.h"
#include "game/common/SoundEffect.h"
#include "game/data/CDatabase.h"
#include "game/data/CDatabaseItem.h"
#include "game/services/CQuoraxSound.h"
#include "game/services/PlatformBridge.h"

namespace
{

// The screenshot is written when the frame's commands run: the share waits for it.
constexpr float kScreenshotDelay = 0.1f;

} // namespace

// --- CNewComboWindowLayer ---

bool CNewComboWindowLayer::onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node)
{
    // A target other than this layer is reported as handled with nothing assigned. The shared
    // frame members get the first try at a name, then the announcement's own.
    if (target != this || assignFrameMember(name, node))
    {
        return true;
    }
    QX_LB_MEMBER(name, node, mpItemNode);
    QX_LB_MEMBER(name, node, mpNewComboLabel);
    QX_LB_MEMBER(name, node, mpComboNameLabel);
    return true;
}

layoutreader::SEL_ControlHandler CNewComboWindowLayer::onResolveLBControlSelector(engine::Ref* target,
                                                                                  const char* name)
{
    if (target != this)
    {
        return nullptr;
    }
    QX_LB_CONTROL_SELECTOR(name, CNewComboWindowLayer::onCloseButtonPushed);
    QX_LB_CONTROL_SELECTOR(name, CNewComboWindowLayer::onShareButtonPushed);
    return nullptr;
}

// Uses the close button and the headline without a null check, so the layout has to supply both.
void CNewComboWindowLayer::onNodeLoaded(engine::Node* /*node*/, layoutreader::NodeLoader* /*loader*/)
{
    listenInsideFrame();
    // The announcement's button stays where the layout puts it.
    mpCloseButton->setVisible(true);
    mpCloseButton->setTitleForState("OK", engine::extension::Control::State::NORMAL);
    hopLetters(mpNewComboLabel);
}

void CNewComboWindowLayer::setup(const CComboData& combo, const std::vector<unsigned>& itemIds)
{
    mpComboNameLabel->setString("【" + combo.name + "】");
    // Item i goes to the slot tagged i. With two items the third slot keeps the layout's picture,
    // and items past the third are ignored.
    for (unsigned i = 0; i < 3 && i < itemIds.size(); ++i)
    {
        engine::Node* slot = mpItemNode->getChildByTag(static_cast<int>(i));
        // A missing slot, or a child that is not a sprite, gives null and is passed over.
        auto* picture =
            slot != nullptr ? dynamic_cast<engine::Sprite*>(slot->getChildByTag(kPictureTag)) : nullptr;
        if (picture != nullptr)
        {
            setSpriteFrameByName(picture,
                                 CDatabase::sharedDatabaseItem()->getData(itemIds[i]).getImageFileName());
        }
    }
}

// The ready flag is set only after the frame reaches full size, so a share press during the
// scale-in does nothing.
void CNewComboWindowLayer::show()
{
    if (mReady)
    {
        return;
    }
    setVisible(true);
    mpWindowLayer->setScale(0.0f);
    mpWindowLayer->runAction(engine::Sequence::create(engine::ScaleTo::create(kPopSeconds, 1.0f),
                                                      engine::CallFunc::create([this] { mReady = true; }),
                                                      nullptr));
}

// The base call has to come first: it starts the button's slide, which stopping the actions then
// cancels. In the other order the slide would still run.
void CNewComboWindowLayer::dismiss()
{
    CModalWindowLayer::dismiss();
    // The OK button shrinks with the frame instead of sliding away.
    mpCloseButton->stopAllActions();
}

void CNewComboWindowLayer::onDismissed()
{
    if (mpWindow != nullptr)
    {
        mpWindow->runCloseCallback();
    }
}

void CNewComboWindowLayer::onShareButtonPushed(engine::Ref* /*sender*/,
                                               engine::extension::Control::EventType /*event*/)
{
    if (mReady && mpWindow != nullptr)
    {
        mpWindow->onShareButtonPushed();
    }
}

// --- CNewComboWindow ---

CNewComboWindow* CNewComboWindow::create()
{
    return make();
}

bool CNewComboWindow::init()
{
    return initWithLayout("CNewComboWindow");
}

// The copies are needed because the share text is put together on a later press, when the caller's
// objects may be gone.
void CNewComboWindow::setup(const CComboData& combo, const std::vector<unsigned>& itemIds)
{
    mpLayer->setup(combo, itemIds);
    mCombo = combo;
    mItemIds = itemIds;
}

void CNewComboWindow::runCloseCallback()
{
    // The callback is optional; without one the window just closes.
    if (mCloseCallback)
    {
        // A copy: the callback may end what holds it.
        const std::function<void()> callback = mCloseCallback;
        callback();
    }
}

void CNewComboWindow::onShareButtonPushed()
{
    playSE(SoundEffect::kClick);
    // The capture is requested before the delay starts, so that the picture has time to be written
    // before it is shared.
    captureScreenshot();
    // Names that are not filled stay empty but keep their brackets: items A and B alone give
    // 「A」「B」「」.
    std::string names[3];
    for (size_t i = 0; i < 3 && i < mItemIds.size(); ++i)
    {
        names[i] = CDatabase::sharedDatabaseItem()->getData(mItemIds[i]).name;
    }
    const std::string text = "「" + names[0] + "」「" + names[1] + "」「" + names[2] + "」で、『" +
                             mCombo.name + "』開催中！\n【Zembrilla】\n" + getReviewPageURL();
    // The text is captured by value, since the share runs after this function has returned. It
    // expects the capture under the name screenshot.jpg in the writable folder, so that name must
    // match what captureScreenshot writes.
    runAction(engine::Sequence::create(
        engine::DelayTime::create(kScreenshotDelay),
        engine::CallFunc::create(
            [text] {
                shareOnTwitter(text, engine::FileUtils::getInstance()->getWritablePath() + "screenshot.jpg");
            }),
        nullptr));
}
