/*
 * Shows the app version and support id, and leads to the FAQ page, a support mail, the rights
 * notices and the store review page. Each button handler in the layer passes a kind through push()
 * to CInformationMenu::onButtonPushed, which acts on it and shows a toast if the platform reports
 * that nothing opened. The rights notices appear in a separate window that hangs from the cockpit,
 * not from this menu. That window's layer fits its scroll container to the text once the layout
 * has loaded.
 */
#include "game/menu/CInformationMenu.h"
#include "game/common/CreateUtility.h"

#include "engine/controls/ControlButton.h"
#include "engine/controls/ScrollView.h"
#include "engine/platform/Touch.h"
#include "engine/text/Label.h"
#include "game/common/NodeUtility.h"
#include "game/common/SoundEffect.h"
#include "game/hud/CCockpit.h"
#include "game/savedata/CSavedataUser.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/services/Analytics.h"
#include "game/services/CHomeAdView.h"
#include "game/services/CQuoraxSound.h"
#include "game/services/GameSettings.h"
#include "game/services/PlatformBridge.h"
#include "game/ui/CInstantMessageWindow.h"
#include "game/ui/CScrollMark.h"

#include <algorithm>
#include <new>

namespace
{

// Appended directly to the site URL from the settings, so the leading slash is what separates the
// two.
const char* const kFaqPath = "/entry/quorax_faq";
const char* const kMailAppName = "Zembrilla";
const float kToastSeconds = 2.0f;
// Under the notices, down to the frame's rim: the band of their scroll mark.
const float kScrollMarkRoom = 62.0f;

// Where the platform cannot open the page or the mail, the player is told so instead of nothing happening.
void tellIfNotOpened(bool opened, const char* why)
{
    // The argument is the result of the platform call, so the attempt has already been made by the
    // time this runs; success shows nothing.
    if (!opened)
    {
        CInstantMessageWindow::show(why, 0.0f, kToastSeconds);
    }
}

} // namespace

// --- CInformationMenuLayer ---

bool CInformationMenuLayer::onAssignLBMemberVariable(engine::Ref* target, const char* name,
                                                     engine::Node* node)
{
    if (target != this)
    {
        return true;
    }
    QX_LB_MEMBER(name, node, mpWindow);
    QX_LB_MEMBER(name, node, mpVersionLabel);
    QX_LB_MEMBER(name, node, mpSupportLabel);
    return true;
}

layoutreader::SEL_ControlHandler CInformationMenuLayer::onResolveLBControlSelector(engine::Ref* target,
                                                                                   const char* name)
{
    if (target != this)
    {
        return nullptr;
    }
    QX_LB_CONTROL_SELECTOR(name, CInformationMenuLayer::onBlogButtonPushed);
    QX_LB_CONTROL_SELECTOR(name, CInformationMenuLayer::onMailButtonPushed);
    QX_LB_CONTROL_SELECTOR(name, CInformationMenuLayer::onRightsButtonPushed);
    QX_LB_CONTROL_SELECTOR(name, CInformationMenuLayer::onReviewButtonPushed);
    return nullptr;
}

void CInformationMenuLayer::onNodeLoaded(engine::Node* /*node*/, layoutreader::NodeLoader* /*loader*/)
{
    // A touch is claimed only inside the window; elsewhere the callback returns false. The
    // bounding box is in the coordinates of mpWindow's parent while getLocation() is in world
    // coordinates, so the test relies on the two spaces coinciding. The lambda captures this, so
    // the listener must not outlive the layer.
    addSwallowingTouchListener(
        this, [this](engine::Touch* touch, engine::Event*)
        { return mpWindow != nullptr && mpWindow->getBoundingBox().containsPoint(touch->getLocation()); });
    // Both labels are used without a null check, so the layout has to supply them under these
    // member names.
    mpVersionLabel->setString("v" + getAppVersion());
    mpSupportLabel->setString("SupportID: " + CSavedataUtility::sharedSavedataUser()->getSupportId());
    // The strip is optional: if it cannot be created, the menu opens without it. Its handler
    // passes a fixed false, so that each call shows the toast.
    if (CHomeAdView* strip = CHomeAdView::create())
    {
        strip->setPosition(engine::Vec2(105.0f, 260.0f));
        strip->setScale(0.9f);
        // Each icon opens a store page, as the review link does: the same word when none can.
        strip->setNotOpenedHandler([] { tellIfNotOpened(false, CInformationMenu::kNoStoreMessage); });
        addChild(strip);
    }
}

// The one way from the four handlers to the menu. Before setInformationMenu() there is no menu,
// and a push is dropped.
void CInformationMenuLayer::push(unsigned kind)
{
    if (mpInformationMenu != nullptr)
    {
        mpInformationMenu->onButtonPushed(kind);
    }
}

// Despite its name it opens the FAQ page. The layout finds the handler by this name, so renaming
// it here means changing the layout too.
void CInformationMenuLayer::onBlogButtonPushed(engine::Ref*, engine::extension::Control::EventType)
{
    push(CInformationMenu::kButtonFaq);
}

void CInformationMenuLayer::onMailButtonPushed(engine::Ref*, engine::extension::Control::EventType)
{
    push(CInformationMenu::kButtonMail);
}

void CInformationMenuLayer::onRightsButtonPushed(engine::Ref*, engine::extension::Control::EventType)
{
    push(CInformationMenu::kButtonRights);
}

void CInformationMenuLayer::onReviewButtonPushed(engine::Ref*, engine::extension::Control::EventType)
{
    push(CInformationMenu::kButtonReview);
}

// --- CInformationMenu ---

CInformationMenu* CInformationMenu::create()
{
    return createAutoreleased<CInformationMenu>();
}

bool CInformationMenu::init()
{
    if (!CCockpitItem::init())
    {
        return false;
    }
    // If the layout cannot be built, init() fails before anything has been added to the content
    // layer.
    mpLayer = CInformationMenuLayer::createFromLB("CInformationMenuLayer");
    if (mpLayer == nullptr)
    {
        return false;
    }
    mpLayer->setInformationMenu(this);
    getContentLayer()->addChild(mpLayer);
    return true;
}

// The click sounds for an unknown kind too, but nothing else happens then.
void CInformationMenu::onButtonPushed(unsigned kind)
{
    playSE(SoundEffect::kClick);
    switch (kind)
    {
    case kButtonFaq:
        tellIfNotOpened(openURL(gamesettings::get(gamesettings::kMakerSiteURL) + kFaqPath),
                        kNoBrowserMessage);
        break;
    case kButtonMail:
        // The mail carries the same support id that the layer's label shows.
        tellIfNotOpened(openSupportMail(gamesettings::get(gamesettings::kSupportMail), kMailAppName,
                                        CSavedataUtility::sharedSavedataUser()->getSupportId()),
                        kNoMailMessage);
        break;
    case kButtonRights:
        // The window needs a cockpit to hang from; without one the button only clicks.
        if (getCockpit() != nullptr)
        {
            if (CRightsWindow* window = CRightsWindow::create())
            {
                // On the HUD itself: added later at the same z order, it stands above the HUD's layout.
                getCockpit()->addChild(window);
                // The window is the cockpit's child, so removing this menu's nodes would not take
                // it along. It is tied to the menu here, before it is shown.
                closeWithThisMenu(window);
                window->show();
            }
        }
        break;
    case kButtonReview:
        // Sent before the page is opened, so a push is counted even when no store page can be
        // shown.
        sendAnalyticsEvent("评论", "情报界面的评论按键", "", 0);
        tellIfNotOpened(openReviewPage(), kNoStoreMessage);
        break;
    default:
        break;
    }
}

// --- CRightsWindowLayer ---

bool CRightsWindowLayer::onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node)
{
    if (target != this)
    {
        return true;
    }
    // The frame's own members are tried first; only a name that is not one of them goes on to
    // mpScroll.
    if (assignFrameMember(name, node))
    {
        return true;
    }
    QX_LB_MEMBER(name, node, mpScroll);
    return true;
}

layoutreader::SEL_ControlHandler CRightsWindowLayer::onResolveLBControlSelector(engine::Ref* target,
                                                                                const char* name)
{
    if (target != this)
    {
        return nullptr;
    }
    QX_LB_CONTROL_SELECTOR(name, CRightsWindowLayer::onCloseButtonPushed);
    return nullptr;
}

void CRightsWindowLayer::onNodeLoaded(engine::Node* /*node*/, layoutreader::NodeLoader* /*loader*/)
{
    listenInsideFrame();
    // The layout cannot know how tall the wrapped text is: the container takes the text's height (at least
    // the view's), the text at its top.
    engine::Node* container = mpScroll->getContainer();
    if (container != nullptr)
    {
        const engine::Size view = mpScroll->getViewSize();
        // Starting from the view's height keeps a short text at the top: in a view 400 high, a
        // text of 300 gives 400 and a text of 1000 gives 1000.
        float height = view.height;
        for (engine::Node* child : container->getChildren())
        {
            height = std::max(height, child->getContentSize().height);
        }
        // Must precede the offset set below, which depends on this size: a view of 400 and a
        // container of 1000 give 400 - 1000 = -600, the offset that lines up their tops.
        container->setContentSize(engine::Size(view.width, height));
        // A second pass, because the final height is known only after all children are measured.
        // Placing a child at y = height puts its top edge there only if its anchor is at its top.
        for (engine::Node* child : container->getChildren())
        {
            child->setPositionY(height);
        }
    }
    // The top of the text, however long it is.
    mpScroll->setContentOffset(mpScroll->minContainerOffset(), false);
    CScrollMark::createUnder(mpScroll, kScrollMarkRoom);
}

// --- CRightsWindow ---

CRightsWindow* CRightsWindow::create()
{
    return createAutoreleased<CRightsWindow>();
}
