/*
 * Declares the sprite loader, which adds frame and flip handling to NodeLoader.
 */
#pragma once

#include "engine/layoutreader/NodeLoader.h"

namespace layoutreader
{

// Loads "Sprite" records: frame, flips, colour, opacity and blending.
class SpriteLoader : public NodeLoader
{
public:
    static SpriteLoader* loader();

protected:
    // Colour and opacity have no handler in this class, so they stay with the base class.
    bool takesTint() const override { return true; }
    engine::Node* createNode(engine::Node* parent, LBReader* reader) override;
    void onHandlePropTypeSpriteFrame(engine::Node* node, engine::Node* parent, const char* propertyName,
                                     engine::SpriteFrame* spriteFrame, LBReader* reader) override;
    // flip holds two values, X and then Y.
    void onHandlePropTypeFlip(engine::Node* node, engine::Node* parent, const char* propertyName,
                              const bool* flip, LBReader* reader) override;
};

} // namespace layoutreader
