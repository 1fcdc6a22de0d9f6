#pragma once

#include "engine/scene/Layer.h"

namespace engine
{
class Label;
}

// A dark full-screen layer with a pulsing "Loading..." that blocks the screen while the shop waits for the
// store. Visible, it swallows every touch; hidden, it lets touches through.
class CLoadingLayer : public engine::LayerColor
{
public:
    static CLoadingLayer* create();
    bool init() override;

    engine::Label* getLabel() const { return mpLabel; }

private:
    engine::Label* mpLabel = nullptr;
};
