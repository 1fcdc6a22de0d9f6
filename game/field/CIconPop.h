#pragma once

#include "engine/controls/Control.h"
#include "game/data/CMapData.h"
#include "game/field/CMapPop.h"
#include "game/field/IMapSceneCallbacks.h"

class CIconPop;

namespace engine
{
class Sprite;
}

class CIconNode : public CMapPopNode<CIconNode, CIconPop>
{
public:
    bool onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node) override;
    layoutreader::SEL_ControlHandler onResolveLBControlSelector(engine::Ref* target,
                                                                const char* name) override;

    void onButtonPushed(engine::Ref* sender, engine::extension::Control::EventType event);

    engine::Sprite* getIcon() const { return mpIcon; }

private:
    engine::Sprite* mpIcon = nullptr;
};

// The hopping button over a revived town with something to offer: its request or a greeting feather. The
// press goes to the map scene with the kind and the town's cell. Made anew whenever the town is redrawn;
// always shown.
class CIconPop : public CMapPop<CIconPop, CIconNode>
{
public:
    static constexpr const char* kLayoutName = "CIconPop";

    bool init() override;
    void setup(IconPopKind kind, const CMapData& cell);

    IconPopKind getKind() const { return mKind; }
    const CMapData& getCell() const { return mCell; }

private:
    IconPopKind mKind = IconPopKind::kQuest;
    CMapData mCell;
};
