/*
 * Drives the frame of the talk window: it scales open and shut, tells the window when each has
 * ended (start, then finish), and passes button pushes to the window's next. setText lays out a
 * text and setTextCount then shows its beginning, with mShownCount recording how much is visible
 * so that only the difference changes. mReady is set from the end of the opening to the start of
 * the dismissal, and pushes outside that span are dropped.
 */
#include "game/talk/CTalkWindowLayer.h"

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/controls/ControlButton.h"
#include "engine/core/StringUtils.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"
#include "game/common/NodeUtility.h"
#include "game/services/PlatformBridge.h"
#include "game/talk/CTalkWindow.h"

#include <algorithm>

namespace
{

const char* const kFontFile = "PixelMplus10-Regular.ttf";

} // namespace

CTalkWindowLayer::~CTalkWindowLayer() = default;

void CTalkWindowLayer::setName(const std::string& name)
{
    if (mpNameLabel != nullptr)
    {
        mpNameLabel->setString(name);
    }
}

void CTalkWindowLayer::placeName(bool besidePortrait)
{
    if (mpNameLabel != nullptr && mpTextLabel != nullptr)
    {
        mpNameLabel->setPositionX(besidePortrait ? mNameBesidePortraitX : mpTextLabel->getPositionX());
    }
}

bool CTalkWindowLayer::onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node)
{
    if (target != this)
    {
        return true;
    }
    QX_LB_MEMBER(name, node, mpWindowLayer);
    QX_LB_MEMBER(name, node, mpFadeLayer);
    QX_LB_MEMBER(name, node, mpTextLabel);
    QX_LB_MEMBER(name, node, mpNameLabel);
    QX_LB_MEMBER(name, node, mpNextButton);
    QX_LB_MEMBER(name, node, mpCharacterNode);
    QX_LB_MEMBER(name, node, mpArrow);
    QX_LB_MEMBER(name, node, mpSelectionLayer);
    QX_LB_MEMBER(name, node, mpSelectionLabel);
    QX_LB_MEMBER(name, node, mpSelectionButton);
    QX_LB_MEMBER(name, node, mpSelectionArrow);
    return true;
}

layoutreader::SEL_ControlHandler CTalkWindowLayer::onResolveLBControlSelector(engine::Ref* target,
                                                                              const char* name)
{
    if (target != this)
    {
        return nullptr;
    }
    QX_LB_CONTROL_SELECTOR(name, CTalkWindowLayer::onNextButtonPushed);
    QX_LB_CONTROL_SELECTOR(name, CTalkWindowLayer::onSelectionButtonPushed);
    return nullptr;
}

void CTalkWindowLayer::onNodeLoaded(engine::Node* /*node*/, layoutreader::NodeLoader* /*loader*/)
{
    mText.clear();
    if (mpNameLabel != nullptr)
    {
        // Saved before placeName first moves the label, as the layout's position is not kept
        // anywhere else.
        mNameBesidePortraitX = mpNameLabel->getPositionX();
    }
    if (mpTextLabel != nullptr)
    {
        mpTextLabel->setString("");
        // Starts from the text label's own settings and replaces only font and size; the name
        // label then gets the same settings.
        engine::TTFConfig config = mpTextLabel->getTTFConfig();
        config.fontFilePath = kFontFile;
        config.fontSize = kFontSize;
        mpTextLabel->setTTFConfig(config);
        if (mpNameLabel != nullptr)
        {
            mpNameLabel->setTTFConfig(config);
        }
    }
    if (mpSelectionLayer != nullptr)
    {
        mpSelectionLayer->setVisible(false);
    }
    if (mpArrow != nullptr)
    {
        mpArrow->setVisible(false);
    }
}

void CTalkWindowLayer::onNextButtonPushed(engine::Ref*, engine::extension::Control::EventType)
{
    if (mReady && mpWindow != nullptr)
    {
        mpWindow->next();
    }
}

void CTalkWindowLayer::onSelectionButtonPushed(engine::Ref*, engine::extension::Control::EventType)
{
    if (mReady && mpWindow != nullptr)
    {
        mpWindow->next();
    }
}

void CTalkWindowLayer::setupArrow()
{
    if (mpArrow == nullptr)
    {
        return;
    }
    // Keeps a second call from stacking another loop on the first.
    mpArrow->stopAllActions();
    if (engine::Action* loop = createFrameLoop({"talk_arrow_1.png", "talk_arrow_2.png"}, 0.3f))
    {
        mpArrow->runAction(loop);
    }
}

void CTalkWindowLayer::show(bool animated)
{
    setVisible(true);
    if (animated && mpWindowLayer != nullptr)
    {
        mpWindowLayer->setScale(0.0f);
        // start waits for the end of the scaling, so nothing is typed into a frame that is still
        // growing.
        mpWindowLayer->runAction(engine::Sequence::create(engine::ScaleTo::create(kScaleSeconds, 1.0f),
                                                          engine::CallFunc::create(
                                                              [this]
                                                              {
                                                                  mReady = true;
                                                                  if (mpWindow != nullptr)
                                                                  {
                                                                      mpWindow->start();
                                                                  }
                                                              }),
                                                          nullptr));
        return;
    }
    // Without the animation start runs inside this call, so the window's steps must already be
    // set.
    mReady = true;
    if (mpWindow != nullptr)
    {
        mpWindow->start();
    }
}

void CTalkWindowLayer::dismiss(bool animated)
{
    // Cleared before the animation, so a push while the frame shrinks cannot reach next.
    mReady = false;
    CTalkWindow* window = mpWindow;
    if (animated && mpWindowLayer != nullptr)
    {
        mpWindowLayer->runAction(engine::Sequence::create(engine::ScaleTo::create(kScaleSeconds, 0.0f),
                                                          engine::CallFunc::create(
                                                              [window]
                                                              {
                                                                  if (window != nullptr)
                                                                  {
                                                                      window->finish();
                                                                  }
                                                              }),
                                                          nullptr));
        return;
    }
    if (window != nullptr)
    {
        // finish can end the window's life, so it stays the last thing done here.
        window->finish();
    }
}

void CTalkWindowLayer::setText(const std::string& text)
{
    mText = text;
    std::u16string wide;
    engine::StringUtils::UTF8ToUTF16(text, wide);
    // Counts UTF-16 units, not bytes: "女神\nA" gives 4, although it takes 8 bytes in UTF-8. A
    // character outside the basic plane counts as two.
    mTextLength = static_cast<unsigned>(wide.size());
    if (mpTextLabel == nullptr)
    {
        // The length stays set, so the window's typing runs its course even without a label.
        mShownCount = 0;
        return;
    }
    // Laid out once with the whole text, so the lines never shift while typing; the letters are then hidden
    // and revealed one by one.
    mpTextLabel->setString(text);
    // A STRING_TEXTURE label draws its text as one image and has no letter sprites to hide, so its
    // whole text stays visible until setTextCount.
    mRevealByLetters = mpTextLabel->getLabelType() != engine::Label::LabelType::STRING_TEXTURE;
    mShownCount = mTextLength;
    if (mRevealByLetters)
    {
        for (unsigned i = 0; i < mTextLength; ++i)
        {
            setLetterVisible(i, false);
        }
        mShownCount = 0;
    }
}

void CTalkWindowLayer::setTextCount(unsigned n)
{
    if (n > mTextLength)
    {
        n = mTextLength;
    }
    // Without a label only the count is kept; with an unchanged count the label is left alone.
    if (mpTextLabel == nullptr || n == mShownCount)
    {
        mShownCount = n;
        return;
    }
    if (mRevealByLetters)
    {
        // Touches only the letters between the old and the new count: going from 3 to 5 shows
        // letters 3 and 4, going from 5 to 2 hides letters 2 to 4.
        for (unsigned i = std::min(n, mShownCount); i < std::max(n, mShownCount); ++i)
        {
            setLetterVisible(i, i < n);
        }
    }
    else
    {
        // With no letters to toggle, the beginning of the text is set anew and laid out again each
        // time.
        mpTextLabel->setString(substringByCharacters(mText, 0, n));
    }
    mShownCount = n;
}

// Expects a text label: setText and setTextCount both return before this when there is none.
void CTalkWindowLayer::setLetterVisible(unsigned index, bool visible)
{
    // Line breaks and blanks have no letter.
    if (engine::Sprite* letter = mpTextLabel->getLetter(static_cast<int>(index)))
    {
        // A letter sprite draws its own quad: it takes the label's colour with it.
        letter->setColor(mpTextLabel->getDisplayedColor());
        letter->setVisible(visible);
    }
}
