#pragma once

#include "game/data/CQuestData.h"
#include "game/ui/CModalWindow.h"

#include <functional>

namespace engine
{
class Label;
}
class CCharacter;
class CQuestWindow;

// The quest window's layout ("CQuestWindow"): the requesting resident, the request's title, the text the kind
// chooses and the kind's action button.
class CQuestWindowLayer : public CModalWindowLayer<CQuestWindowLayer, CQuestWindow>
{
public:
    bool onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    layoutreader::SEL_ControlHandler onResolveLBControlSelector(engine::Ref* target,
                                                                const char* name) override;
    void onNodeLoaded(engine::Node* node, layoutreader::NodeLoader* loader) override;

    // Shows the request's resident and title, then the kind's text and caption.
    void setup(const CQuestData& quest, unsigned kind);
    // The kind's text and caption (not the per-frame update, which the layer does not use).
    using engine::Node::update;
    void update(const CQuestData& quest, unsigned kind);

    void onActionButtonPushed(engine::Ref* sender, engine::extension::Control::EventType event);

    unsigned getKind() const { return mKind; }
    CCharacter* getCharacter() const { return mpCharacter; }
    engine::Label* getTitleLabel() const { return mpTitleLabel; }
    engine::Label* getMessageLabel() const { return mpMessageLabel; }
    engine::extension::ControlButton* getActionButton() const { return mpActionButton; }

protected:
    void onShown() override;

private:
    engine::Node* mpCharacterNode = nullptr;
    engine::Label* mpTitleLabel = nullptr;
    engine::Label* mpMessageLabel = nullptr;
    engine::extension::ControlButton* mpActionButton = nullptr;
    CCharacter* mpCharacter = nullptr;
    unsigned mKind = 0;
};

// One villager's request, asked (kind 0), answered (1 right, 2 wrong) or re-read from a town's page (3 the
// request, 4 the thanks; the action button switches between them). Opened by the map scene and the village
// detail window; writes no save data.
class CQuestWindow : public CModalWindow<CQuestWindowLayer>
{
public:
    enum Kind : unsigned
    {
        kKindRequest = 0,
        kKindCorrect = 1,
        kKindWrong = 2,
        kKindReadRequest = 3,
        kKindReadAnswer = 4,
    };

    static CQuestWindow* create();
    bool init() override;

    void setup(const CQuestData& quest, unsigned kind);
    void setActionCallback(std::function<void()> callback) { mActionCallback = std::move(callback); }
    void setCloseCallback(std::function<void()> callback) { mCloseCallback = std::move(callback); }
    // The click and the action callback; the window stays open.
    void onAction();
    // Scales out (when the frame stands) and runs the close callback at once.
    void dismiss() override;

    const CQuestData& getQuest() const { return mQuest; }

private:
    CQuestData mQuest;
    std::function<void()> mActionCallback;
    std::function<void()> mCloseCallback;
};
