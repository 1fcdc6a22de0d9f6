/*
 * Shows a modal name prompt in two halves: the layout layer holds the widgets, the edited text and
 * the ready flag, and the window around it holds the touches and asks for the confirmation. A
 * press of OK goes from the button to the layer, to the window and to a message; its "OK" hands
 * the name to the scene and then makes the layer scale out and take the window off its parent. The
 * ready flag gates all of this: it is set when the scale-in ends and cleared when the scale-out
 * begins.
 */
#include "game/story/CNameEntryWindow.h"
#include "game/common/CreateUtility.h"

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/controls/ControlButton.h"
#include "engine/core/StringUtils.h"
#include "engine/scene/Layer.h"
#include "engine/widgets/Scale9Sprite.h"
#include "game/character/CCharacter.h"
#include "game/common/NodeUtility.h"
#include "game/common/SoundEffect.h"
#include "game/savedata/CSavedataUser.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/services/CQuoraxSound.h"
#include "game/story/CNameEntryScene.h"
#include "game/ui/CMessageWindow.h"

namespace
{

const unsigned kPlayerId = 301;
const char* const kFieldFrame = "window_flat_button.png";
const char* const kFont = "PixelMplus10-Regular.ttf";
const int kFontSize = 40;
const float kScaleSeconds = 0.1f;

// Builds a new sprite on each call, because the field takes one for each of its three states and a
// node can have only one parent.
engine::ui::Scale9Sprite* fieldFrame()
{
    return engine::ui::Scale9Sprite::createWithSpriteFrameName(kFieldFrame);
}

} // namespace

// ---- CNameEntryWindowLayer ----------------------------------------------------------------------------

CNameEntryWindowLayer::~CNameEntryWindowLayer()
{
    // The field keeps a plain pointer to its delegate and, as a child of the panel, can still
    // exist while this layer is being destroyed. Clearing the pointer keeps a late edit event from
    // reaching a dead object.
    if (mpEditBox != nullptr)
    {
        mpEditBox->setDelegate(nullptr);
    }
}

bool CNameEntryWindowLayer::onAssignLBMemberVariable(engine::Ref* target, const char* name,
                                                     engine::Node* node)
{
    if (target != this)
    {
        return true;
    }
    // A name that the layout does not supply leaves its pointer null, which is why the later steps
    // test each one before using it.
    QX_LB_MEMBER(name, node, mpWindowLayer);
    QX_LB_MEMBER(name, node, mpCharacterNode);
    QX_LB_MEMBER(name, node, mpEditBoxNode);
    QX_LB_MEMBER(name, node, mpCloseButton);
    return true;
}

layoutreader::SEL_ControlHandler CNameEntryWindowLayer::onResolveLBControlSelector(engine::Ref* target,
                                                                                   const char* name)
{
    if (target != this)
    {
        return nullptr;
    }
    QX_LB_CONTROL_SELECTOR(name, CNameEntryWindowLayer::onCloseButtonPushed);
    return nullptr;
}

void CNameEntryWindowLayer::onNodeLoaded(engine::Node* /*node*/, layoutreader::NodeLoader* /*loader*/)
{
    // Starting from the saved name means that OK without any edit confirms that name.
    mName = CSavedataUtility::sharedSavedataUser()->getName();

    addSwallowingTouchListener(
        this,
        [this](engine::Touch* touch, engine::Event* /*event*/)
        {
            if (mpWindowLayer == nullptr)
            {
                return false;
            }
            // The point is taken in the panel's own coordinates, so the test follows the panel's
            // position and scale. A touch outside it is not claimed here and can go on to other
            // listeners.
            const engine::Vec2 point = mpWindowLayer->convertTouchToNodeSpace(touch);
            const engine::Size size = mpWindowLayer->getContentSize();
            return engine::Rect(0.0f, 0.0f, size.width, size.height).containsPoint(point);
        });

    if (mpWindowLayer == nullptr)
    {
        return;
    }
    if (mpCharacterNode != nullptr)
    {
        // The layout node only marks a place: it is hidden, and the figure takes its position. The
        // figure is added to the panel, not to the marker, so it scales and hides with the panel.
        mpCharacterNode->setVisible(false);
        CCharacter* player = CCharacter::createWithID(kPlayerId);
        player->setPosition(mpCharacterNode->getPosition());
        mpWindowLayer->addChild(player);
    }
    if (mpEditBoxNode != nullptr)
    {
        // Again a marker, which here gives the field its size as well as its position.
        mpEditBoxNode->setVisible(false);
        mpEditBox = engine::ui::EditBox::create(mpEditBoxNode->getContentSize(), fieldFrame(), fieldFrame(),
                                                fieldFrame());
        if (mpEditBox != nullptr)
        {
            mpEditBox->setPosition(mpEditBoxNode->getPosition());
            mpEditBox->setMaxLength(kFieldMaxLength);
            mpEditBox->setInputMode(engine::ui::EditBox::InputMode::SINGLE_LINE);
            mpEditBox->setReturnType(engine::ui::EditBox::KeyboardReturnType::DONE);
            mpEditBox->setPlaceholderFont(kFont, kFontSize);
            mpEditBox->setFont(kFont, kFontSize);
            mpEditBox->setFontColor(engine::Color3B::BLACK);
            mpEditBox->setDelegate(this);
            mpEditBox->setText(mName);
            mpEditBox->setPlaceHolder("点击输入");
            mpWindowLayer->addChild(mpEditBox);
        }
    }
    if (mpCloseButton != nullptr)
    {
        mpCloseButton->setTitleForState("OK", engine::extension::Control::State::NORMAL);
    }
}

std::string CNameEntryWindowLayer::cutName(const std::string& name)
{
    // This test counts whole characters, while the loop below counts UTF-16 units. Eight letters
    // go on to the loop and come out as the first seven.
    if (engine::StringUtils::getCharacterCountInUTF8String(name) <= static_cast<int>(kNameMaxLength))
    {
        return name;
    }
    std::u32string characters;
    // Text that cannot be converted is handed back uncut.
    if (!engine::StringUtils::UTF8ToUTF32(name, characters))
    {
        return name;
    }
    std::u32string kept;
    std::size_t units = 0;
    for (char32_t c : characters)
    {
        // A code point above 0xffff needs a surrogate pair in UTF-16, hence 2 units. With six
        // letters followed by two such characters, the letters use 6 units, the next would make 8,
        // more than 7, and the result is the six letters.
        const std::size_t width = c > 0xffff ? 2 : 1;
        if (units + width > kNameMaxLength)
        {
            // Stopping, instead of skipping the wide character, keeps the result an unbroken
            // beginning of the name.
            break;
        }
        units += width;
        kept += c;
    }
    std::string out;
    engine::StringUtils::UTF32ToUTF8(kept, out);
    return out;
}

void CNameEntryWindowLayer::editBoxReturn(engine::ui::EditBox* editBox)
{
    mName = editBox->getText();
    if (mpCloseButton != nullptr)
    {
        // Testing the uncut text is enough: the first character takes at most 2 of the 7 units, so
        // a cut does not empty a name.
        mpCloseButton->setEnabled(!mName.empty());
    }
    const std::string cut = cutName(mName);
    // The field is rewritten only after a real cut, so that what it shows and what OK will confirm
    // stay the same.
    if (cut != mName)
    {
        mName = cut;
        editBox->setText(mName);
    }
}

void CNameEntryWindowLayer::show()
{
    if (mReady)
    {
        return;
    }
    setVisible(true);
    if (mpWindowLayer == nullptr)
    {
        // With no panel to scale there is no action to wait for, so the layer is ready at once.
        mReady = true;
        return;
    }
    mpWindowLayer->setScale(0.0f);
    // The flag is set by the last step of the sequence, so a press of OK during the scale-in is
    // ignored.
    mpWindowLayer->runAction(engine::Sequence::create(engine::ScaleTo::create(kScaleSeconds, 1.0f),
                                                      engine::CallFunc::create([this] { mReady = true; }),
                                                      nullptr));
}

void CNameEntryWindowLayer::dismiss()
{
    if (!mReady)
    {
        return;
    }
    // Cleared before the scale-out starts, so that a second call, or an OK press during it, does
    // nothing.
    mReady = false;
    // The pointer is copied because the removal may destroy this layer too; the callback then
    // needs nothing from it.
    CNameEntryWindow* window = mpWindow;
    auto removeWindow = engine::CallFunc::create(
        [window]
        {
            if (window != nullptr)
            {
                window->removeFromParent();
            }
        });
    if (mpWindowLayer == nullptr)
    {
        runAction(engine::Sequence::create(removeWindow, nullptr));
        return;
    }
    mpWindowLayer->runAction(
        engine::Sequence::create(engine::ScaleTo::create(kScaleSeconds, 0.0f), removeWindow, nullptr));
}

void CNameEntryWindowLayer::setPanelShown(bool shown)
{
    if (mpWindowLayer != nullptr)
    {
        mpWindowLayer->setVisible(shown);
    }
}

void CNameEntryWindowLayer::onCloseButtonPushed(engine::Ref* /*sender*/,
                                                engine::extension::Control::EventType /*event*/)
{
    if (mReady && mpWindow != nullptr)
    {
        mpWindow->onOKButtonPushed();
    }
}

// ---- CNameEntryWindow ---------------------------------------------------------------------------------

CNameEntryWindow* CNameEntryWindow::create()
{
    return createAutoreleased<CNameEntryWindow>();
}

bool CNameEntryWindow::init()
{
    if (!CWindowBase::init())
    {
        return false;
    }
    mpScene = nullptr;
    // Claims every touch offered to the window, wherever it falls, which keeps the scene behind
    // from being used.
    listenToTouches([](engine::Touch*, engine::Event*) { return true; });
    mpLayout = loadLayout<CNameEntryWindowLayer>(this, "CNameEntryWindow");
    return true;
}

void CNameEntryWindow::show()
{
    if (mpLayout != nullptr)
    {
        mpLayout->show();
    }
}

void CNameEntryWindow::onOKButtonPushed()
{
    // Tested before the click sound, so a press during the scale-in or scale-out is silent as well
    // as without effect.
    if (mpLayout == nullptr || !mpLayout->isReady())
    {
        return;
    }
    playSE(SoundEffect::kClick);
    CMessageWindow* message = CMessageWindow::createOnRunningScene();
    if (message == nullptr)
    {
        return;
    }
    // A copy taken now: the name shown in the question is exactly the one passed to the scene,
    // whatever the field holds later.
    const std::string name = mpLayout->getEnteredName();
    CNameEntryScene* scene = mpScene;
    CNameEntryWindowLayer* layout = mpLayout;
    // The question stands alone: what of the panel it leaves in sight (the OK button, a strip of the frame)
    // would read as its own. "放弃" brings the panel back as the question goes; "OK" at once, so that its
    // farewell scale is seen.
    layout->setPanelShown(false);
    // The callback holds its own reference because the message may go after the window has been
    // removed. The ready flag tells the two answers apart: "放弃" leaves it true and the panel
    // returns, while after dismiss() it is false and the panel is left to its scale-out.
    message->setGoneCallback(
        [held = retainedRef(layout)]
        {
            if (held->isReady())
            {
                held->setPanelShown(true);
            }
        });
    message->setMessage(engine::StringUtils::format("『%s』\n可以么？\n(※之后无法变更)", name.c_str()),
                        "放弃", nullptr);
    message->setAddedButton("OK",
                            [scene, layout, name]
                            {
                                // Without a scene the name goes nowhere, but the window still
                                // closes. The flag is still true here, since hiding the panel does
                                // not touch it, and so dismiss() will act.
                                if (scene != nullptr)
                                {
                                    scene->onNameDecided(name);
                                }
                                layout->setPanelShown(true);
                                layout->dismiss();
                            });
    message->show(true);
}
