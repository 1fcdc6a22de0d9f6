/*
 * Declares the scroll view loader, whose overrides each cover one value type and pass on to
 * NodeLoader the names they do not handle. Objects come from loader() and hold no fields of their
 * own, so nothing carries over from one loaded view to the next.
 */
#pragma once

#include "engine/layoutreader/NodeLoader.h"

namespace layoutreader
{

// Loads "ScrollView" records: the view size, clipping and bouncing, direction, scale, and the scrolled
// container, which is a nested document.
class ScrollViewLoader : public NodeLoader
{
public:
    // Autoreleased; the caller must retain it to keep it.
    static ScrollViewLoader* loader();

protected:
    engine::Node* createNode(engine::Node* parent, LBReader* reader) override;
    // Takes "contentSize" as the view size.
    void onHandlePropTypeSize(engine::Node* node, engine::Node* parent, const char* propertyName,
                              const engine::Size& size, LBReader* reader) override;
    // layoutRoot becomes the view's container.
    void onHandlePropTypeLayoutFile(engine::Node* node, engine::Node* parent, const char* propertyName,
                                    engine::Node* layoutRoot, LBReader* reader) override;
    void onHandlePropTypeBool(engine::Node* node, engine::Node* parent, const char* propertyName, bool value,
                              LBReader* reader) override;
    void onHandlePropTypeFloat(engine::Node* node, engine::Node* parent, const char* propertyName,
                               float value, LBReader* reader) override;
    // Takes "direction", with 0 to 2 accepted.
    void onHandlePropTypeIntegerChoice(engine::Node* node, engine::Node* parent, const char* propertyName,
                                       int value, LBReader* reader) override;
};

} // namespace layoutreader
