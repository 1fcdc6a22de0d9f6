/*
 * Creates scroll views and applies the properties of a layout record to them. Size, container,
 * flags and direction need the node to be a ScrollView, otherwise they go to NodeLoader; the scale
 * is set through the plain node. Sizes, scale and direction are checked first, and a refused value
 * is logged and leaves the view unchanged. The scrolled content arrives as the root node of a
 * nested layout, already built, and is installed as the container.
 */
#include "engine/layoutreader/ScrollViewLoader.h"

#include <cmath>
#include <cstring>

#include "engine/controls/ScrollView.h"
#include "engine/core/Log.h"

namespace layoutreader
{

namespace
{
// Extents a document may ask for; beyond them offsets and insets stop making sense.
constexpr float MAX_EXTENT = 1.0e6f;
} // namespace

ScrollViewLoader* ScrollViewLoader::loader()
{
    auto* loader = new ScrollViewLoader();
    loader->autorelease();
    return loader;
}

engine::Node* ScrollViewLoader::createNode(engine::Node* /*parent*/, LBReader* /*reader*/)
{
    return engine::extension::ScrollView::create();
}

void ScrollViewLoader::onHandlePropTypeSize(engine::Node* node, engine::Node* parent,
                                            const char* propertyName, const engine::Size& size,
                                            LBReader* reader)
{
    auto* view = dynamic_cast<engine::extension::ScrollView*>(node);
    // The record's "contentSize" sets the visible window of the view, not the extent of the
    // scrolled content. Leaving it to the base handler would lose that difference.
    if (view != nullptr && std::strcmp(propertyName, "contentSize") == 0)
    {
        // Zero and MAX_EXTENT itself are allowed. The finite test is needed for NaN, which would
        // slip through the comparisons because each of them is false for it.
        if (!std::isfinite(size.width) || !std::isfinite(size.height) || size.width < 0.0f ||
            size.height < 0.0f || size.width > MAX_EXTENT || size.height > MAX_EXTENT)
        {
            engine::log("ScrollView: view size %g x %g ignored", static_cast<double>(size.width),
                        static_cast<double>(size.height));
            return;
        }
        view->setViewSize(size);
    }
    else
    {
        NodeLoader::onHandlePropTypeSize(node, parent, propertyName, size, reader);
    }
}

void ScrollViewLoader::onHandlePropTypeLayoutFile(engine::Node* node, engine::Node* parent,
                                                  const char* propertyName, engine::Node* layoutRoot,
                                                  LBReader* reader)
{
    auto* view = dynamic_cast<engine::extension::ScrollView*>(node);
    if (view != nullptr && std::strcmp(propertyName, "container") == 0)
    {
        view->setContainer(layoutRoot);
        // Must follow setContainer, so that the inset is worked out for the new container and not
        // the one before it.
        view->updateInset();
    }
    else
    {
        NodeLoader::onHandlePropTypeLayoutFile(node, parent, propertyName, layoutRoot, reader);
    }
}

void ScrollViewLoader::onHandlePropTypeBool(engine::Node* node, engine::Node* parent,
                                            const char* propertyName, bool value, LBReader* reader)
{
    auto* view = dynamic_cast<engine::extension::ScrollView*>(node);
    // Turning clipping off and turning bouncing off are both real settings, so false is passed on
    // to the setter like true.
    if (view != nullptr && std::strcmp(propertyName, "clipsToBounds") == 0)
    {
        view->setClippingToBounds(value);
    }
    else if (view != nullptr && std::strcmp(propertyName, "bounces") == 0)
    {
        view->setBounceable(value);
    }
    else
    {
        NodeLoader::onHandlePropTypeBool(node, parent, propertyName, value, reader);
    }
}

void ScrollViewLoader::onHandlePropTypeFloat(engine::Node* node, engine::Node* parent,
                                             const char* propertyName, float value, LBReader* reader)
{
    if (std::strcmp(propertyName, "scale") == 0)
    {
        // Refuses NaN and both infinities. Zero and negative scales are finite and are applied.
        if (!std::isfinite(value))
        {
            engine::log("ScrollView: scale ignored: not a number");
            return;
        }
        // Uses the Node setter, so no cast is made and node must not be null here.
        node->setScale(value);
    }
    else
    {
        NodeLoader::onHandlePropTypeFloat(node, parent, propertyName, value, reader);
    }
}

void ScrollViewLoader::onHandlePropTypeIntegerChoice(engine::Node* node, engine::Node* parent,
                                                     const char* propertyName, int value, LBReader* reader)
{
    auto* view = dynamic_cast<engine::extension::ScrollView*>(node);
    if (view != nullptr && std::strcmp(propertyName, "direction") == 0)
    {
        // Only the three scrolling directions; the table view's "not applied" marker is not a choice here.
        if (value < 0 || value > 2)
        {
            engine::log("ScrollView: unknown direction %d ignored", value);
            return;
        }
        view->setDirection(static_cast<engine::extension::ScrollView::Direction>(value));
    }
    else
    {
        NodeLoader::onHandlePropTypeIntegerChoice(node, parent, propertyName, value, reader);
    }
}

} // namespace layoutreader
