#pragma once

#include "game/ui/CLayoutLayer.h"
#include "game/ui/CWindowBase.h"

#include <functional>
#include <string>
#include <vector>

class CMessageWindow;

namespace engine
{
class Label;
class Layer;
class Sprite;
namespace extension
{
class ControlButton;
}
} // namespace engine

// The layout of the message window ("CMessageWindow"): the panel, the page text, the button row with the
// cancel and the added button, and the arrow that says more pages follow.
class CMessageWindowLayer : public CLayoutLayer<CMessageWindowLayer>
{
public:
    bool onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    void onNodeLoaded(engine::Node* node, layoutreader::NodeLoader* loader) override;
    layoutreader::SEL_ControlHandler onResolveLBControlSelector(engine::Ref* target,
                                                                const char* name) override;

    virtual CMessageWindow* getWindow() const { return mpWindow; }
    virtual void setWindow(CMessageWindow* window) { mpWindow = window; }

    // The arrow's two-frame blink.
    void setupArrow();
    // Opens the panel (a 0.1 s scale-in when animated), then shows the first page.
    void show(bool animated);
    // Closes the panel (a 0.1 s scale-out when animated), then removes the window.
    void dismiss(bool animated);
    // Shows the button row (each button pops in over 0.1 s when animated).
    void showButtons(bool animated);

    void onCancelButtonPushed(engine::Ref* sender, engine::extension::Control::EventType event);
    void onAddedButtonPushed(engine::Ref* sender, engine::extension::Control::EventType event);

    bool isActive() const { return mActive; }
    engine::Layer* getWindowLayer() const { return mpWindowLayer; }
    engine::Label* getTextLabel() const { return mpTextLabel; }
    engine::Node* getButtonNode() const { return mpButtonNode; }
    engine::extension::ControlButton* getCancelButton() const { return mpCancelButton; }
    engine::extension::ControlButton* getAddedButton() const { return mpAddedButton; }
    engine::Sprite* getArrow() const { return mpArrow; }

private:
    bool onPanelTouchBegan(engine::Touch* touch);

    CMessageWindow* mpWindow = nullptr;
    engine::Layer* mpWindowLayer = nullptr;
    engine::Label* mpTextLabel = nullptr;
    engine::Node* mpButtonNode = nullptr;
    engine::extension::ControlButton* mpCancelButton = nullptr;
    engine::extension::ControlButton* mpAddedButton = nullptr;
    engine::Sprite* mpArrow = nullptr;
    bool mActive = false;
};

// The game's general modal message box: pages read one after another with a tap inside the panel, then a
// cancel (or "OK") button and optionally a second one, each with its callback. A tap outside the panel after
// the last page acts as the cancel button.
//
//     CMessageWindow* window = CMessageWindow::createOnRunningScene();
//     window->setMessages({"...", "..."}, "关闭", [] { ... });
//     window->setAddedButton("前往", [] { ... });
//     window->show(true);
class CMessageWindow : public CWindowBase
{
public:
    // Button x inside the button row when the window has two buttons.
    static constexpr float kButtonOffset = 110.0f;

    static CMessageWindow* create();
    bool init() override;

    void setMessages(const std::vector<std::string>& pages, const std::string& cancelLabel,
                     std::function<void()> onCancel);
    void setMessage(const std::string& text, const std::string& cancelLabel, std::function<void()> onCancel);
    void setAddedButton(const std::string& label, std::function<void()> onAdded);
    void show(bool animated);

    // A window added to the running scene's HUD (or to the scene without one), not yet shown.
    static CMessageWindow* createOnRunningScene();
    // A one-page notice with an "OK" button that only closes it.
    static CMessageWindow* showMessage(const std::string& text);

    CMessageWindowLayer* getLayout() const { return mpLayout; }
    const std::vector<std::string>& getPages() const { return mPages; }
    unsigned getPageIndex() const { return mPageIndex; }
    bool hasAddedButton() const { return static_cast<bool>(mOnAdded); }
    bool allPagesShown() const { return mPageIndex >= mPages.size(); }

private:
    friend class CMessageWindowLayer;

    void showNextPage();
    void onCancel();
    void onAdded();
    void onTouchNext();
    // Runs the chosen button's callback once and closes; later presses during the closing do nothing.
    void close(const std::function<void()>& callback);

    CMessageWindowLayer* mpLayout = nullptr;
    std::vector<std::string> mPages;
    unsigned mPageIndex = 0;
    std::function<void()> mOnCancel;
    std::function<void()> mOnAdded;
    bool mClosing = false;
};
