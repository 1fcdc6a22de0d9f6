#pragma once

#include "game/data/CQuestData.h"
#include "game/data/CVillageData.h"
#include "game/ui/CModalWindow.h"

namespace engine
{
class Label;
class Sprite;
} // namespace engine
class CVillageDetailWindow;

// The town page's layout ("CVillageDetailWindow"): number, level, picture, name, text, the three local items,
// the residents' requests and one resident.
class CVillageDetailWindowLayer : public CModalWindowLayer<CVillageDetailWindowLayer, CVillageDetailWindow>
{
public:
    bool onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    layoutreader::SEL_ControlHandler onResolveLBControlSelector(engine::Ref* target,
                                                                const char* name) override;
    void onNodeLoaded(engine::Node* node, layoutreader::NodeLoader* loader) override;

    void setup(const CVillageData& village);

    engine::Label* getNoLabel() const { return mpNoLabel; }
    engine::Label* getLevelLabel() const { return mpLevelLabel; }
    engine::Label* getNameLabel() const { return mpNameLabel; }
    engine::Sprite* getIcon() const { return mpIcon; }
    engine::Node* getItemNode() const { return mpItemNode; }
    engine::Node* getQuestNode() const { return mpQuestNode; }
    engine::Node* getCharacterNode() const { return mpCharacterNode; }
    engine::Label* getQuestTitleLabel() const { return mpQuestTitleLabel; }

private:
    engine::Label* mpNoLabel = nullptr;
    engine::Label* mpLevelLabel = nullptr;
    engine::Sprite* mpIcon = nullptr;
    engine::Label* mpNameLabel = nullptr;
    engine::Node* mpItemNode = nullptr;
    engine::Label* mpTextLabel = nullptr;
    engine::Label* mpQuestTitleLabel = nullptr;
    engine::Node* mpCharacterNode = nullptr;
    engine::Node* mpQuestNode = nullptr;
};

// One revived town's page, opened from the village menu; an answered request opens again in the quest window
// (reading mode) above it. Showing the page clears the town's NEW mark.
class CVillageDetailWindow : public CModalWindow<CVillageDetailWindowLayer>
{
public:
    static CVillageDetailWindow* create();
    bool init() override;

    void setup(const CVillageData& village);
    void show();
    void openQuestWindow(const CQuestData& quest);

    const CVillageData& getVillage() const { return mVillage; }

private:
    CVillageData mVillage;
};
