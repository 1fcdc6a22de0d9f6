#include "shell/platform/CAdView.h"

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/core/Log.h"
#include "engine/core/Scheduler.h"
#include "engine/director/Director.h"
#include "engine/platform/PlatformSettings.h"
#include "engine/plugin/platform/PluginWindow.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/text/Label.h"
#include "engine/widgets/Scale9Sprite.h"
#include "game/common/NodeUtility.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

// Close to the largest int, so the rectangles draw over the scene's other children.
constexpr int kPlaceholderZOrder = 0x7ffffff0;

engine::Scheduler* scheduler()
{
    return engine::Director::getInstance()->getScheduler();
}

// Falls back when the setting is missing, not finite or above 3600. Negative values pass through
// on purpose of the callers: resetPopup takes a negative load time as a load that never finishes.
float secondsSetting(const char* name, float fallback)
{
    std::string text;
    if (!engine::PlatformSettings::getValue(name, text))
    {
        return fallback;
    }
    const float value = std::strtof(text.c_str(), nullptr);
    return std::isfinite(value) && value <= 3600.0f ? value : fallback;
}

// Places a rectangle given in points from the top left of the screen (the ad view's frame) onto the
// running scene in design points; makes it when missing, removes it when not wanted.
void placeRectangle(engine::LayerColor*& layer, bool wanted, float centreX, float centreY, float width,
                    float height, const engine::Color4B& colour)
{
    engine::Director* director = engine::Director::getInstance();
    engine::Scene* scene = director->getRunningScene();
    // main makes headless and counted runs non-interactive, so no slots are drawn into their
    // frames.
    if (!wanted || !scene || !engine::PlatformSettings::isInteractive())
    {
        if (layer)
        {
            layer->removeFromParent();
            layer->release();
            layer = nullptr;
        }
        return;
    }
    if (!layer)
    {
        layer = engine::LayerColor::create(colour);
        if (!layer)
        {
            return;
        }
        layer->setName(CAdView::kStandInName);
        // This reference keeps the layer alive between scenes: when the scene holding it goes
        // away, the pointer stays valid and the next call moves the layer to the new scene. The
        // removal branch above gives the reference back.
        layer->retain();
    }
    if (layer->getParent() != scene)
    {
        layer->removeFromParent();
        scene->addChild(layer, kPlaceholderZOrder);
    }
    // Points are half the design units; the scene's y axis points up.
    const engine::Size win = director->getWinSize();
    // Size and position are doubled into design units, and the position is the bottom left corner.
    // A slot 50 points wide centred at 100 becomes 100 units wide with its left edge at 2 * 100 -
    // 50 = 150.
    layer->setContentSize(engine::Size(width * 2.0f, height * 2.0f));
    layer->setPosition(engine::Vec2(centreX * 2.0f - width, win.height - centreY * 2.0f - height));
}

// A stand-in slot that reads as an ad's place, not as a hole: a dark frame round a pale card, an "AD" tag in
// its corner and a line saying what would show there. Laid out again whenever the slot is placed.
void dressRectangle(engine::LayerColor* slot)
{
    static const char* const kDressName = "ad-slot-dress";
    const float frame = 6.0f;
    const engine::Size size = slot->getContentSize();
    // The old dress goes first, since this runs at every refresh and the children would otherwise
    // pile up.
    slot->removeChildByName(kDressName);
    engine::Node* dress = engine::Node::create();
    // At 24 units or less either way there is no room for the frame and card, so the slot stays a
    // plain rectangle.
    if (dress == nullptr || size.width <= 4.0f * frame || size.height <= 4.0f * frame)
    {
        return;
    }
    dress->setName(kDressName);
    slot->addChild(dress);
    if (auto* rim = engine::LayerColor::create(engine::Color4B(150, 144, 168, 255), size.width - 2.0f * frame,
                                               size.height - 2.0f * frame))
    {
        rim->setPosition(frame, frame);
        dress->addChild(rim);
    }
    // The slot's own colour shows as a 6-unit border, the rim as 2 units inside it, and the card
    // fills the rest: 16 units less than the slot each way.
    if (auto* card =
            engine::LayerColor::create(engine::Color4B(240, 236, 226, 255), size.width - 2.0f * frame - 4.0f,
                                       size.height - 2.0f * frame - 4.0f))
    {
        card->setPosition(frame + 2.0f, frame + 2.0f);
        dress->addChild(card);
    }
    if (auto* tag = engine::LayerColor::create(engine::Color4B(250, 196, 60, 255), 64.0f, 32.0f))
    {
        tag->setPosition(frame + 2.0f, size.height - frame - 2.0f - 32.0f);
        dress->addChild(tag);
        if (engine::Label* text = createTTFLabel("广告", 22))
        {
            text->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
            text->setPosition(32.0f, 16.0f);
            text->setTextColor(engine::Color4B(72, 56, 24, 255));
            tag->addChild(text);
        }
    }
    if (engine::Label* text = createTTFLabel("赞助商广告位", 28))
    {
        text->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
        text->setPosition(size.width / 2.0f, size.height / 2.0f);
        text->setTextColor(engine::Color4B(150, 140, 124, 255));
        dress->addChild(text);
    }
}

// The video's stand-in: what a phone shows full screen while an ad video plays, in the game's look.
void dressVideoWindow(engine::LayerColor* screen, engine::plugin::PluginWindow::Content content,
                      float seconds)
{
    if (content != engine::plugin::PluginWindow::Content::Video)
    {
        return;
    }
    const engine::Color3B ink(84, 56, 28);
    const engine::Size win = screen->getContentSize();
    const engine::Size size(440.0f, 320.0f);
    screen->setColor(engine::Color3B(20, 18, 28));
    engine::Node* panel = engine::ui::Scale9Sprite::createWithSpriteFrameName("window_normal.png");
    if (panel != nullptr)
    {
        static_cast<engine::ui::Scale9Sprite*>(panel)->setPreferredSize(size);
    }
    else
    {
        panel = engine::LayerColor::create(engine::Color4B(240, 228, 200, 255), size.width, size.height);
        if (panel == nullptr)
        {
            return;
        }
        // A layer is otherwise placed by its bottom left corner; this lets the centre anchor set
        // below count, as it does for the sprite.
        panel->ignoreAnchorPointForPosition(false);
    }
    panel->setName(CAdView::kVideoPanelName);
    panel->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    panel->setPosition(win.width / 2.0f, win.height / 2.0f);
    screen->addChild(panel);
    auto addText =
        [](engine::Node* parent, engine::Label* label, const engine::Vec2& at, const engine::Color3B& colour)
    {
        if (label == nullptr)
        {
            return;
        }
        label->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
        label->setPosition(at);
        label->setColor(colour);
        parent->addChild(label);
    };
    // The game's pixel font is drawn crisp at twice its 16-pixel size.
    addText(panel, createTTFLabel(CAdView::kVideoTitle, 32),
            engine::Vec2(size.width / 2.0f, size.height - 44.0f), ink);
    addText(panel, createTTFLabel("秒后回到游戏", 32), engine::Vec2(size.width / 2.0f, 44.0f), ink);
    // The video's own picture: a dark frame with the seconds left in it, as a player counts them (3, 2, 1
    // over a three-second video).
    const engine::Size picture(300.0f, 150.0f);
    // In the 440 x 320 panel the picture spans 70 to 370 across and 85 to 235 up, which leaves the
    // title at 276 and the line at 44 clear of it.
    auto* frame = engine::LayerColor::create(engine::Color4B(48, 40, 60, 255), picture.width, picture.height);
    if (frame == nullptr)
    {
        return;
    }
    frame->setPosition((size.width - picture.width) / 2.0f, (size.height - picture.height) / 2.0f);
    panel->addChild(frame);
    // Rounded up and at least 1, so the count starts on a whole second and never shows 0.
    const int whole = std::max(1, static_cast<int>(std::ceil(seconds)));
    engine::Label* count = createBitmapFontLabel(std::to_string(whole), false);
    if (count == nullptr)
    {
        return;
    }
    count->setName(CAdView::kVideoCountdownName);
    count->setScale(12.0f);
    addText(panel, count, engine::Vec2(size.width / 2.0f, size.height / 2.0f), engine::Color3B(255, 214, 96));
    std::vector<engine::FiniteTimeAction*> ticks;
    // The first number takes the odd part of a second and the later ones a full second each. For
    // 2.5 seconds, "3" stands for 0.5 s, then "2" and "1" for 1 s each.
    float wait = seconds - static_cast<float>(whole - 1);
    for (int left = whole - 1; left >= 1; --left)
    {
        ticks.push_back(engine::DelayTime::create(std::max(wait, 0.0f)));
        // The label runs this action itself, so the plain pointer is used only from the label's
        // own sequence.
        ticks.push_back(engine::CallFunc::create([count, left] { count->setString(std::to_string(left)); }));
        wait = 1.0f;
    }
    // A video of one second or less has no further numbers, and no sequence is built from an empty
    // list.
    if (!ticks.empty())
    {
        count->runAction(engine::Sequence::create(ticks));
    }
}

} // namespace

void CAdView::installVideoAdDress()
{
    engine::plugin::PluginWindow::setPlaceholderDresser(dressVideoWindow);
}

// Made at the first call and never deleted; the scheduled callbacks hold a plain this and rely on
// that.
CAdView* CAdView::sharedInstance()
{
    static CAdView* instance = new CAdView();
    return instance;
}

// The first load starts here, with the load time the member holds at that moment.
CAdView::CAdView()
{
    resetPopup();
}

void CAdView::loadScriptFromSettings()
{
    setInterstitialTimes(secondsSetting("AdInterstitialLoadSeconds", 2.0f),
                         secondsSetting("AdInterstitialSeconds", 3.0f));
}

// A load already under way keeps its old delay; the new load time counts from the next resetPopup.
// A negative load time is kept and stops loading, while a show time that is negative or not a
// number becomes 0.
void CAdView::setInterstitialTimes(float loadSeconds, float showSeconds)
{
    mLoadSeconds = loadSeconds;
    mShowSeconds = showSeconds > 0.0f ? showSeconds : 0.0f;
}

void CAdView::prepareToShow()
{
    mAttached = true;
}

// The banner and the rectangle hold the attachment, the icons do not. Callers clear their own flag
// first, or the test would still see the slot being dismissed.
void CAdView::prepareToDismiss()
{
    if (!mBanner && !mRect)
    {
        mAttached = false;
    }
}

void CAdView::showBanner()
{
    prepareToShow();
    if (!mBanner)
    {
        mBanner = true;
        engine::log("Ads: banner shown (a stand-in; no ad network)");
    }
    refreshPlaceholders();
}

void CAdView::dismissBanner()
{
    mBanner = false;
    prepareToDismiss();
    refreshPlaceholders();
}

// The place is the rectangle's centre, in points from the top left of the screen. Calling again
// while it shows moves it.
void CAdView::showRect(float x, float y)
{
    prepareToShow();
    mRect = true;
    mRectX = x;
    mRectY = y;
    refreshPlaceholders();
}

void CAdView::dismissRect()
{
    mRect = false;
    prepareToDismiss();
    refreshPlaceholders();
}

void CAdView::showIcon()
{
    prepareToShow();
    mIcons = true;
    refreshPlaceholders();
}

void CAdView::dismissIcon()
{
    mIcons = false;
    refreshPlaceholders();
}

void CAdView::showPopup()
{
    // A request that comes too early, or while a popup is up, shows nothing and starts the load
    // over. With a 2-second load, asking after 1.5 seconds makes the popup ready 3.5 seconds after
    // the first start.
    if (!mPopupReady || mPopupWindow)
    {
        resetPopup();
        return;
    }
    mPopupReady = false;
    ++mPopupShows;
    mPopupWindow = engine::plugin::PluginWindow::create(engine::plugin::PluginWindow::LEVEL_NORMAL);
    if (mPopupWindow)
    {
        mPopupWindow->retain();
        mPopupWindow->setRootViewController(engine::plugin::PluginWindow::ViewController::create());
        mPopupWindow->makeKeyAndVisible();
    }
    engine::log("Ads: interstitial shown (a stand-in; no ad network)");
    // Scheduled even when no window could be made, because the dismissal is also what starts the
    // next load.
    if (engine::Scheduler* s = scheduler())
    {
        s->schedule([this](float) { interstitialDidDismissScreen(); }, this, mShowSeconds, 0, 0.0f, false,
                    "ads-interstitial-close");
    }
}

void CAdView::interstitialDidDismissScreen()
{
    if (mPopupWindow)
    {
        mPopupWindow->setHidden(true);
        mPopupWindow->release();
        mPopupWindow = nullptr;
        // The game's window becomes the key window again, as the popup took that over when shown.
        if (engine::plugin::PluginWindow* window = engine::plugin::PluginWindow::getApplicationWindow())
        {
            window->makeKeyAndVisible();
        }
    }
    resetPopup();
}

void CAdView::resetPopup()
{
    mPopupReady = false;
    ++mPopupLoads;
    // Each load has its own number and timer key, so starting a new one leaves older timers
    // running but without effect: if load 5 starts while 4 is pending, 4's callback finds 5 here
    // and does nothing. The number rises even when loading is off, which voids pending loads too.
    const uint64_t serial = ++mPopupSerial;
    engine::Scheduler* s = scheduler();
    if (!s || mLoadSeconds < 0.0f)
    {
        return;
    }
    s->schedule(
        [this, serial](float)
        {
            if (serial == mPopupSerial)
            {
                mPopupReady = true;
            }
        },
        this, mLoadSeconds, 0, 0.0f, false, "ads-interstitial-load-" + std::to_string(serial));
}

// Has to follow every change of the flags, and it is also what carries the layers over to a new
// running scene.
void CAdView::refreshPlaceholders()
{
    const float width = engine::Director::getInstance()->getWinSize().width / 2.0f;
    placeRectangle(mBannerPlaceholder, mBanner && mAttached, width / 2.0f, kBannerHeight / 2.0f, kBannerWidth,
                   kBannerHeight, engine::Color4B(90, 90, 110, 255));
    placeRectangle(mRectPlaceholder, mRect && mAttached, mRectX, mRectY, kRectWidth * kRectScale,
                   kRectHeight * kRectScale, engine::Color4B(72, 66, 92, 255));
    // Checked after placing, which may have set the pointer to null; the dress is laid out from
    // the size just given to the slot.
    if (mRectPlaceholder != nullptr)
    {
        dressRectangle(mRectPlaceholder);
    }
    // The two icons sit 40 points either side of the middle: on a screen 640 units wide, at 120
    // and 200 points, or 240 and 400 units.
    placeRectangle(mIconPlaceholders[0], areIconsShown(), width / 2.0f - 40.0f, 100.0f, kIconSize, kIconSize,
                   engine::Color4B(110, 90, 90, 255));
    placeRectangle(mIconPlaceholders[1], areIconsShown(), width / 2.0f + 40.0f, 100.0f, kIconSize, kIconSize,
                   engine::Color4B(110, 90, 90, 255));
}
