/*
 * Declares a loader whose handlers each catch one value type of a button property. A call for some
 * other property, or for a node that is not a button, is passed on to ControlLoader. Objects come
 * from loader(); createNode makes the button, and the handlers then fill it in one property at a
 * time.
 */
#pragma once

#include "engine/layoutreader/ControlLoader.h"

namespace layoutreader
{

// Loads "ControlButton" records: per-state titles, title fonts, sizes, colours and backgrounds (the name
// suffixes "|1", "|2" and "|3" stand for the normal, highlighted and disabled states), the label anchor,
// the preferred size and zooming on touch.
class ControlButtonLoader : public ControlLoader
{
public:
    // Returns a new autoreleased loader on each call.
    static ControlButtonLoader* loader();

protected:
    engine::Node* createNode(engine::Node* parent, LBReader* reader) override;
    // An override hides the base handler from the caller, so each one must forward the names it
    // does not know; otherwise inherited properties, such as "enabled" here, would no longer be
    // applied.
    void onHandlePropTypeBool(engine::Node* node, engine::Node* parent, const char* propertyName, bool value,
                              LBReader* reader) override;
    void onHandlePropTypeString(engine::Node* node, engine::Node* parent, const char* propertyName,
                                const char* value, LBReader* reader) override;
    void onHandlePropTypeFontName(engine::Node* node, engine::Node* parent, const char* propertyName,
                                  const char* fontName, LBReader* reader) override;
    void onHandlePropTypeScaledFloat(engine::Node* node, engine::Node* parent, const char* propertyName,
                                     float value, LBReader* reader) override;
    void onHandlePropTypeColor3(engine::Node* node, engine::Node* parent, const char* propertyName,
                                const engine::Color3B& color, LBReader* reader) override;
    void onHandlePropTypeSpriteFrame(engine::Node* node, engine::Node* parent, const char* propertyName,
                                     engine::SpriteFrame* spriteFrame, LBReader* reader) override;
    void onHandlePropTypePoint(engine::Node* node, engine::Node* parent, const char* propertyName,
                               const engine::Vec2& point, LBReader* reader) override;
    void onHandlePropTypeSize(engine::Node* node, engine::Node* parent, const char* propertyName,
                              const engine::Size& size, LBReader* reader) override;
};

} // namespace layoutreader
