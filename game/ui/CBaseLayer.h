#pragma once

#include "engine/scene/Layer.h"

// The one base of the game's layers: every layout class (through CLayoutLayer and CLayoutNode), the scene's
// key layer and the temple's layer. It adds nothing to the colour layer; it names the family.
class CBaseLayer : public engine::LayerColor
{
public:
    CBaseLayer() = default;
    ~CBaseLayer() override = default;
};
