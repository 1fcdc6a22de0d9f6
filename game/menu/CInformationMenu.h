#pragma once

#include "engine/controls/Control.h"
#include "game/hud/CCockpitItem.h"
#include "game/ui/CLayoutLayer.h"
#include "game/ui/CModalWindow.h"
#include "game/ui/CWindowBase.h"

namespace engine
{
class Label;
namespace extension
{
class ScrollView;
}
} // namespace engine
class CInformationMenu;
class CRightsWindow;

// The information menu's layout ("CInformationMenuLayer"): version, support id and the four buttons.
class CInformationMenuLayer : public CLayoutLayer<CInformationMenuLayer>
{
public:
    virtual CInformationMenu* getInformationMenu() const { return mpInformationMenu; }
    virtual void setInformationMenu(CInformationMenu* menu) { mpInformationMenu = menu; }

    bool onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    layoutreader::SEL_ControlHandler onResolveLBControlSelector(engine::Ref* target,
                                                                const char* name) override;
    void onNodeLoaded(engine::Node* node, layoutreader::NodeLoader* loader) override;

    void onBlogButtonPushed(engine::Ref* sender, engine::extension::Control::EventType event);
    void onMailButtonPushed(engine::Ref* sender, engine::extension::Control::EventType event);
    void onRightsButtonPushed(engine::Ref* sender, engine::extension::Control::EventType event);
    void onReviewButtonPushed(engine::Ref* sender, engine::extension::Control::EventType event);

    engine::Label* getVersionLabel() const { return mpVersionLabel; }
    engine::Label* getSupportLabel() const { return mpSupportLabel; }

private:
    void push(unsigned kind);

    CInformationMenu* mpInformationMenu = nullptr;
    engine::Node* mpWindow = nullptr;
    engine::Label* mpVersionLabel = nullptr;
    engine::Label* mpSupportLabel = nullptr;
};

// The game's help desk: the FAQ page, a support mail carrying the support id, the rights notices and the
// store review; and the strip of the maker's other games.
class CInformationMenu : public CCockpitItem
{
public:
    enum Button : unsigned
    {
        kButtonFaq = 0,
        kButtonMail = 1,
        kButtonRights = 2,
        kButtonReview = 3,
    };

    // The toasts shown when the platform opens nothing for a button.
    static constexpr const char* kNoBrowserMessage = "没有能打开网页的浏览器。";
    static constexpr const char* kNoMailMessage = "没有能发送邮件的程序。";
    static constexpr const char* kNoStoreMessage = "没有能打开商店页的浏览器。";

    static CInformationMenu* create();
    bool init() override;

    unsigned getLeftButtonKind() const override { return 5; }
    unsigned getRightButtonKind() const override { return 0; }

    void onButtonPushed(unsigned kind);

    CInformationMenuLayer* getLayer() const { return mpLayer; }

private:
    CInformationMenuLayer* mpLayer = nullptr;
};

// The rights window's layout ("CRightsWindow"): the third-party notices in a scroll view.
class CRightsWindowLayer : public CModalWindowLayer<CRightsWindowLayer, CRightsWindow>
{
public:
    bool onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    layoutreader::SEL_ControlHandler onResolveLBControlSelector(engine::Ref* target,
                                                                const char* name) override;
    void onNodeLoaded(engine::Node* node, layoutreader::NodeLoader* loader) override;

    engine::extension::ScrollView* getScroll() const { return mpScroll; }

private:
    engine::extension::ScrollView* mpScroll = nullptr;
};

// A modal window over the HUD with the notices of the libraries and fonts the game ships with.
class CRightsWindow : public CModalWindow<CRightsWindowLayer>
{
public:
    static CRightsWindow* create();
    bool init() override { return initWithLayout("CRightsWindow"); }
};
