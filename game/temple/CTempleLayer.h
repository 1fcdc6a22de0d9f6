#pragma once

#include "game/ui/CBaseLayer.h"

// The temple's one layer: five empty nodes whose order of arrival is the temple's drawing order (background,
// characters, the front of the temple, offerings, top). The scene fills them.
class CTempleLayer : public CBaseLayer
{
public:
    static CTempleLayer* create();
    bool init() override;

    virtual engine::Node* getBackgroundNode() const { return mpBackgroundNode; }
    virtual engine::Node* getFrontNode() const { return mpFrontNode; }
    virtual engine::Node* getCharacterNode() const { return mpCharacterNode; }
    virtual engine::Node* getItemNode() const { return mpItemNode; }
    virtual engine::Node* getTopNode() const { return mpTopNode; }

private:
    engine::Node* mpBackgroundNode = nullptr;
    engine::Node* mpFrontNode = nullptr;
    engine::Node* mpCharacterNode = nullptr;
    engine::Node* mpItemNode = nullptr;
    engine::Node* mpTopNode = nullptr;
};
