#pragma once

#include "engine/controls/TableViewCell.h"
#include "game/field/CMapPop.h"
#include "game/field/IMapSceneCallbacks.h"

#include <string>

struct CMapData;
class CStaminaCostPop;
class CStaminaIndicator;

namespace engine
{
class Label;
}

// The cost pop's body: the action's name and, under mpStaminaNode, the stamina it costs.
class CPopNode : public CMapPopNode<CPopNode, CStaminaCostPop>
{
public:
    bool onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    void onNodeLoaded(engine::Node* node, layoutreader::NodeLoader* loader) override;

    engine::Label* getTitleLabel() const { return mpTitleLabel; }
    engine::Node* getStaminaNode() const { return mpStaminaNode; }
    CStaminaIndicator* getStaminaIndicator() const { return mpStaminaIndicator; }

protected:
    void onTapped() override;

private:
    engine::Label* mpTitleLabel = nullptr;
    engine::Node* mpStaminaNode = nullptr;
    CStaminaIndicator* mpStaminaIndicator = nullptr;
};

// The balloon a first tap shows over an object whose action costs stamina: the action's name and its cost. A
// tap on it performs the action through the map scene. The field map keeps one and reuses it.
class CStaminaCostPop : public CMapPop<CStaminaCostPop, CPopNode, engine::extension::TableViewCell>
{
public:
    static constexpr const char* kLayoutName = "CStaminaCostPop";

    // The verb of a gimmick's action ("破坏", "融化", "冷冻", "打开"; empty for other types).
    static std::string getActionVerb(unsigned gimmickType);

    // Title and cost for the kind and the tapped cell; kNone (or a number outside the kinds) costs 0 and
    // keeps the title.
    void setup(CostPopKind kind, const CMapData& cell);
    void show();
    void hide();

    CostPopKind getKind() const { return mKind; }

private:
    CostPopKind mKind = CostPopKind::kNone;
};
