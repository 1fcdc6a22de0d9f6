/*
 * Shows a resident's request, or the reply to an answer, in a frame whose action button changes
 * its meaning with the kind. The window keeps a copy of the request and hands it to the layer,
 * which fills in the texts and remembers the kind. A push reads that kind and either goes back to
 * the window or swaps the text in place. setup has to run before show, since nothing else here
 * fills the texts.
 */
#include "game/menu/CQuestWindow.h"

#include "engine/text/Label.h"
#include "game/character/CCharacter.h"
#include "game/common/SoundEffect.h"
#include "game/menu/MenuFactory.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/savedata/TutorialTalks.h"
#include "game/services/CQuoraxSound.h"

#include <new>

// --- CQuestWindowLayer ---

bool CQuestWindowLayer::onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node)
{
    if (target != this)
    {
        return true;
    }
    QX_LB_MEMBER(name, node, mpWindowLayer);
    QX_LB_MEMBER(name, node, mpCharacterNode);
    QX_LB_MEMBER(name, node, mpTitleLabel);
    QX_LB_MEMBER(name, node, mpMessageLabel);
    QX_LB_MEMBER(name, node, mpActionButton);
    QX_LB_MEMBER(name, node, mpCloseButton);
    return true;
}

layoutreader::SEL_ControlHandler CQuestWindowLayer::onResolveLBControlSelector(engine::Ref* target,
                                                                               const char* name)
{
    if (target != this)
    {
        return nullptr;
    }
    QX_LB_CONTROL_SELECTOR(name, CQuestWindowLayer::onActionButtonPushed);
    QX_LB_CONTROL_SELECTOR(name, CQuestWindowLayer::onCloseButtonPushed);
    return nullptr;
}

void CQuestWindowLayer::onNodeLoaded(engine::Node* /*node*/, layoutreader::NodeLoader* /*loader*/)
{
    listenInsideFrame();
    // The node marks a place: setup copies its position to the character, so the node itself stays
    // hidden.
    mpCharacterNode->setVisible(false);
}

void CQuestWindowLayer::setup(const CQuestData& quest, unsigned kind)
{
    // A repeated setup takes the former character out first, or two would stand on the same spot.
    if (mpCharacter != nullptr)
    {
        mpCharacter->removeFromParent();
    }
    mpCharacter = CCharacter::createWithID(quest.charaId);
    mpCharacter->setPosition(mpCharacterNode->getPosition());
    mpWindowLayer->addChild(mpCharacter);
    mpTitleLabel->setString(quest.title);
    update(quest, kind);
}

// An unknown kind leaves text null, so the old message and caption stay, yet mKind still takes the
// value and pushes then do nothing. Title and character are not touched, which lets the read kinds
// swap: a push at 3 shows successText as 4, the next one shows text as 3.
void CQuestWindowLayer::update(const CQuestData& quest, unsigned kind)
{
    mpActionButton->setVisible(true);
    const char* caption = nullptr;
    const std::string* text = nullptr;
    switch (kind)
    {
    case CQuestWindow::kKindRequest:
        text = &quest.text;
        caption = "送予道具";
        break;
    case CQuestWindow::kKindCorrect:
        text = &quest.successText;
        caption = "OK";
        break;
    case CQuestWindow::kKindWrong:
        text = &quest.failureText;
        caption = "OK";
        break;
    case CQuestWindow::kKindReadRequest:
        text = &quest.text;
        caption = "切换信息";
        break;
    case CQuestWindow::kKindReadAnswer:
        text = &quest.successText;
        caption = "切换信息";
        break;
    default:
        break;
    }
    if (text != nullptr)
    {
        mpMessageLabel->setString(*text);
        mpActionButton->setTitleForState(caption, engine::extension::Control::State::NORMAL);
    }
    mKind = kind;
}

void CQuestWindowLayer::onActionButtonPushed(engine::Ref* /*sender*/,
                                             engine::extension::Control::EventType /*event*/)
{
    // mReady is false during the scale-in and again from the start of dismiss, so a push at those
    // times is dropped.
    if (!mReady)
    {
        return;
    }
    switch (mKind)
    {
    case CQuestWindow::kKindRequest:
        mpWindow->onAction();
        break;
    case CQuestWindow::kKindCorrect:
    case CQuestWindow::kKindWrong:
        // close plays the click itself, so this case plays none.
        mpWindow->close();
        break;
    case CQuestWindow::kKindReadRequest:
        playSE(SoundEffect::kClick);
        update(mpWindow->getQuest(), CQuestWindow::kKindReadAnswer);
        break;
    case CQuestWindow::kKindReadAnswer:
        playSE(SoundEffect::kClick);
        update(mpWindow->getQuest(), CQuestWindow::kKindReadRequest);
        break;
    default:
        break;
    }
}

void CQuestWindowLayer::onShown()
{
    CSavedataUtility::sharedInstance()->showTutorialTalk(TutorialTalk::kQuest);
}

// --- CQuestWindow ---

CQuestWindow* CQuestWindow::create()
{
    return createMenuNode<CQuestWindow>();
}

bool CQuestWindow::init()
{
    // Without the second argument the window claims taps even while hidden, but close ignores them
    // until the frame stands.
    return initWithLayout("CQuestWindow");
}

void CQuestWindow::setup(const CQuestData& quest, unsigned kind)
{
    mpLayer->setup(quest, kind);
    mQuest = quest;
}

void CQuestWindow::onAction()
{
    playSE(SoundEffect::kClick);
    // Calling an empty std::function throws, so a window without an action callback just clicks.
    if (mActionCallback)
    {
        mActionCallback();
    }
}

void CQuestWindow::dismiss()
{
    mpLayer->dismiss();
    if (mCloseCallback)
    {
        // The callback may replace itself or remove the window: run a copy.
        std::function<void()> callback = mCloseCallback;
        callback();
    }
}
