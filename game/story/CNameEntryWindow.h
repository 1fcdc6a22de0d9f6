#pragma once

#include "engine/widgets/EditBox.h"
#include "game/story/CNameEntryScene.h"
#include "game/ui/CLayoutLayer.h"
#include "game/ui/CWindowBase.h"

#include <string>

class CNameEntryWindow;

namespace engine
{
class Layer;
namespace extension
{
class ControlButton;
}
} // namespace engine

// The layout of the name window ("CNameEntryWindow"): the frame, where the player's figure stands, where the
// text field goes, and the OK button. It holds the name as last edited.
class CNameEntryWindowLayer : public CLayoutLayer<CNameEntryWindowLayer>, public engine::ui::EditBoxDelegate
{
public:
    // The field takes one character more than a name keeps, so that a too long name is cut, not refused.
    static constexpr int kFieldMaxLength = 8;
    static constexpr std::size_t kNameMaxLength = 7;

    ~CNameEntryWindowLayer() override;

    bool onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    void onNodeLoaded(engine::Node* node, layoutreader::NodeLoader* loader) override;
    layoutreader::SEL_ControlHandler onResolveLBControlSelector(engine::Ref* target,
                                                                const char* name) override;

    virtual CNameEntryWindow* getWindow() const { return mpWindow; }
    virtual void setWindow(CNameEntryWindow* window) { mpWindow = window; }
    void editBoxEditingDidBegin(engine::ui::EditBox* /*editBox*/) override {}
    void editBoxEditingDidEnd(engine::ui::EditBox* /*editBox*/) override {}
    // The end of an edit: the name is taken (cut to 7 characters), and OK allowed for a non-empty one.
    void editBoxReturn(engine::ui::EditBox* editBox) override;

    // A 0.1 s scale-in, after which the buttons act.
    void show();
    // A 0.1 s scale-out, after which the window removes itself.
    void dismiss();

    void onCloseButtonPushed(engine::Ref* sender, engine::extension::Control::EventType event);
    // The panel shown or hidden (while the name's confirmation stands).
    void setPanelShown(bool shown);

    bool isReady() const { return mReady; }
    const std::string& getEnteredName() const { return mName; }
    engine::Layer* getWindowLayer() const { return mpWindowLayer; }
    engine::ui::EditBox* getEditBox() const { return mpEditBox; }
    engine::extension::ControlButton* getCloseButton() const { return mpCloseButton; }

    // The first `kNameMaxLength` characters (UTF-16 units, a pair never split) of a name that holds more;
    // a shorter name as it is.
    static std::string cutName(const std::string& name);

private:
    CNameEntryWindow* mpWindow = nullptr;
    engine::Layer* mpWindowLayer = nullptr;
    engine::Node* mpCharacterNode = nullptr;
    engine::Node* mpEditBoxNode = nullptr;
    engine::extension::ControlButton* mpCloseButton = nullptr;
    engine::ui::EditBox* mpEditBox = nullptr;
    bool mReady = false;
    std::string mName;
};

// The small modal window of the name entry: the player's figure and a text field holding the saved name.
// OK asks for a confirmation; its "OK" hands the name to the scene and closes the window.
class CNameEntryWindow : public CWindowBase
{
public:
    static CNameEntryWindow* create();
    bool init() override;

    // The scene that receives the decided name (the one the window is added to).
    CNameEntryScene* getScene() const override { return mpScene; }
    virtual void setScene(CNameEntryScene* scene) { mpScene = scene; }

    void show();
    void onOKButtonPushed();

    CNameEntryWindowLayer* getLayout() const { return mpLayout; }

private:
    CNameEntryScene* mpScene = nullptr;
    CNameEntryWindowLayer* mpLayout = nullptr;
};
