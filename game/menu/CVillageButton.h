#pragma once

#include "game/data/CVillageData.h"
#include "game/ui/CLayoutLayer.h"

namespace engine
{
class Label;
class Sprite;
class Touch;
namespace ui
{
class Scale9Sprite;
}
} // namespace engine
class CVillageButton;

// The face of a town button ("CVillageButton"): frame, picture, name, level, NEW mark and the cover that
// darkens a pressed or ruined town.
class CVillageButtonNode : public CLayoutNode<CVillageButtonNode>
{
public:
    bool onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node) override;

    virtual CVillageButton* getButton() const { return mpButton; }
    virtual void setButton(CVillageButton* button) { mpButton = button; }

    void setup(const CVillageData& village);
    // Whether the touch lies on the frame (edges included).
    bool hitTest(engine::Touch* touch) const;

    engine::ui::Scale9Sprite* getBackground() const { return mpBackground; }
    engine::Node* getCover() const { return mpCover; }
    engine::Sprite* getIcon() const { return mpIcon; }
    engine::Label* getLevelLabel() const { return mpLevelLabel; }
    engine::Label* getNameLabel() const { return mpNameLabel; }
    engine::Node* getNewNode() const { return mpNewNode; }

private:
    CVillageButton* mpButton = nullptr;
    engine::ui::Scale9Sprite* mpBackground = nullptr;
    engine::Node* mpCover = nullptr;
    engine::Sprite* mpIcon = nullptr;
    engine::Label* mpLevelLabel = nullptr;
    engine::Label* mpNameLabel = nullptr;
    engine::Node* mpNewNode = nullptr;
};

// One town of the village menu's grid. The menu's layer does the pressing; the button only shows it.
class CVillageButton : public engine::Node
{
public:
    static CVillageButton* create();
    bool init() override;

    virtual engine::Ref* getOwner() const { return mpOwner; }
    virtual void setOwner(engine::Ref* owner) { mpOwner = owner; }

    void setup(const CVillageData& village);
    void setEnabled(bool enabled);
    bool isEnabled() const { return mEnabled; }
    void setPressed(bool pressed);
    void hideNewMark();
    bool hitTest(engine::Touch* touch) const;

    CVillageButtonNode* getNode() const { return mpNode; }
    const CVillageData& getVillage() const { return mVillage; }

private:
    engine::Ref* mpOwner = nullptr;
    CVillageButtonNode* mpNode = nullptr;
    CVillageData mVillage;
    bool mEnabled = false;
};
