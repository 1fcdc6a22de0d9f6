/*
 * Applies button properties read from a layout document to a ControlButton. A handler per value
 * type checks that the node is a button and that the property name is one it knows; a match goes
 * to the button's setter, and anything else goes to ControlLoader. The per-state handlers share
 * stateOf, which turns a name ending such as "|2" into a control state. A font size, anchor or
 * preferred size that fails its check is logged and dropped: the button stays unchanged and the
 * base class is not asked.
 */
#include "engine/layoutreader/ControlButtonLoader.h"

#include <cmath>
#include <cstring>

#include "engine/controls/ControlButton.h"
#include "engine/core/Log.h"
#include "engine/scene/SpriteFrame.h"

namespace layoutreader
{

namespace
{

using engine::extension::Control;
using engine::extension::ControlButton;

// The state a per-state property name stands for: `prefix` then "|1", "|2" or "|3"; 0 for any other name.
int stateOf(const char* propertyName, const char* prefix)
{
    const size_t length = std::strlen(prefix);
    // The tests run left to right and each one makes the next index valid: a matching prefix means
    // at least `length` characters, and a '|' or another character there means the string has not
    // ended yet. The last test demands an exact end. With prefix "title", "title|2" passes, while
    // "titleTTF|2" has 'T' where '|' is wanted and gives 0.
    if (std::strncmp(propertyName, prefix, length) != 0 || propertyName[length] != '|' ||
        propertyName[length + 1] == '\0' || propertyName[length + 2] != '\0')
    {
        return 0;
    }
    switch (propertyName[length + 1])
    {
    case '1':
        return static_cast<int>(Control::State::NORMAL);
    case '2':
        return static_cast<int>(Control::State::HIGHLIGHTED);
    case '3':
        return static_cast<int>(Control::State::DISABLED);
    default:
        // Callers take 0 as "no match", so a state whose value is 0 could not be set through these
        // names.
        return 0;
    }
}

// Sizes a document may ask for; beyond them text layout and nine-slice geometry stop making sense.
constexpr float MAX_FONT_SIZE = 1000.0f;
constexpr float MAX_EXTENT = 1.0e6f;

bool isSaneSize(const engine::Size& size)
{
    // isfinite rejects NaN and infinities. Both limits are inclusive, so 0 x 0 and exactly 1000000
    // pass, while -1 fails.
    return std::isfinite(size.width) && std::isfinite(size.height) && size.width >= 0.0f &&
           size.height >= 0.0f && size.width <= MAX_EXTENT && size.height <= MAX_EXTENT;
}

} // namespace

// The loader is autoreleased, so a caller that keeps it beyond the current pool must retain it.
ControlButtonLoader* ControlButtonLoader::loader()
{
    auto* loader = new ControlButtonLoader();
    loader->autorelease();
    return loader;
}

engine::Node* ControlButtonLoader::createNode(engine::Node* /*parent*/, LBReader* /*reader*/)
{
    return ControlButton::create();
}

void ControlButtonLoader::onHandlePropTypeBool(engine::Node* node, engine::Node* parent,
                                               const char* propertyName, bool value, LBReader* reader)
{
    // The cast gives null for a null node or another type, and the property then takes the
    // base-class path.
    auto* button = dynamic_cast<ControlButton*>(node);
    if (button != nullptr && std::strcmp(propertyName, "zoomOnTouchDown") == 0)
    {
        button->setZoomOnTouchDown(value);
    }
    else
    {
        ControlLoader::onHandlePropTypeBool(node, parent, propertyName, value, reader);
    }
}

void ControlButtonLoader::onHandlePropTypeString(engine::Node* node, engine::Node* parent,
                                                 const char* propertyName, const char* value,
                                                 LBReader* reader)
{
    auto* button = dynamic_cast<ControlButton*>(node);
    const int state = stateOf(propertyName, "title");
    if (button != nullptr && state != 0)
    {
        button->setTitleForState(value, static_cast<Control::State>(state));
    }
    else
    {
        ControlLoader::onHandlePropTypeString(node, parent, propertyName, value, reader);
    }
}

void ControlButtonLoader::onHandlePropTypeFontName(engine::Node* node, engine::Node* parent,
                                                   const char* propertyName, const char* fontName,
                                                   LBReader* reader)
{
    auto* button = dynamic_cast<ControlButton*>(node);
    // "titleTTFSize|1" does not match here: it has 'S' where stateOf wants '|', so the two title
    // font properties stay apart.
    const int state = stateOf(propertyName, "titleTTF");
    if (button != nullptr && state != 0)
    {
        button->setTitleTTFForState(fontName, static_cast<Control::State>(state));
    }
    else
    {
        ControlLoader::onHandlePropTypeFontName(node, parent, propertyName, fontName, reader);
    }
}

void ControlButtonLoader::onHandlePropTypeScaledFloat(engine::Node* node, engine::Node* parent,
                                                      const char* propertyName, float value, LBReader* reader)
{
    auto* button = dynamic_cast<ControlButton*>(node);
    const int state = stateOf(propertyName, "titleTTFSize");
    if (button != nullptr && state != 0)
    {
        // Written as a negated range so that NaN, which fails both comparisons, is refused too. 0
        // and 1000.5 are refused, 1000 is accepted.
        if (!(value > 0.0f && value <= MAX_FONT_SIZE))
        {
            engine::log("ControlButton: title font size %g in '%s' ignored", static_cast<double>(value),
                        propertyName);
            // Returns instead of going on to ControlLoader, as the name was recognised and only
            // the value is bad.
            return;
        }
        button->setTitleTTFSizeForState(value, static_cast<Control::State>(state));
    }
    else
    {
        ControlLoader::onHandlePropTypeScaledFloat(node, parent, propertyName, value, reader);
    }
}

void ControlButtonLoader::onHandlePropTypeColor3(engine::Node* node, engine::Node* parent,
                                                 const char* propertyName, const engine::Color3B& color,
                                                 LBReader* reader)
{
    auto* button = dynamic_cast<ControlButton*>(node);
    const int state = stateOf(propertyName, "titleColor");
    if (button != nullptr && state != 0)
    {
        button->setTitleColorForState(color, static_cast<Control::State>(state));
    }
    else
    {
        ControlLoader::onHandlePropTypeColor3(node, parent, propertyName, color, reader);
    }
}

void ControlButtonLoader::onHandlePropTypeSpriteFrame(engine::Node* node, engine::Node* parent,
                                                      const char* propertyName,
                                                      engine::SpriteFrame* spriteFrame, LBReader* reader)
{
    auto* button = dynamic_cast<ControlButton*>(node);
    const int state = stateOf(propertyName, "backgroundSpriteFrame");
    if (button != nullptr && state != 0)
    {
        // A null frame leaves the state's background as it is. The test sits inside the branch, so
        // the property still counts as handled and is not passed to ControlLoader.
        if (spriteFrame != nullptr)
        {
            button->setBackgroundSpriteFrameForState(spriteFrame, static_cast<Control::State>(state));
        }
    }
    else
    {
        ControlLoader::onHandlePropTypeSpriteFrame(node, parent, propertyName, spriteFrame, reader);
    }
}

void ControlButtonLoader::onHandlePropTypePoint(engine::Node* node, engine::Node* parent,
                                                const char* propertyName, const engine::Vec2& point,
                                                LBReader* reader)
{
    auto* button = dynamic_cast<ControlButton*>(node);
    if (button != nullptr && std::strcmp(propertyName, "labelAnchorPoint") == 0)
    {
        // One non-finite coordinate is enough to drop the whole point; finite values outside 0 to
        // 1 are accepted.
        if (!std::isfinite(point.x) || !std::isfinite(point.y))
        {
            engine::log("ControlButton: label anchor point ignored: not a number");
            return;
        }
        button->setLabelAnchorPoint(point);
    }
    else
    {
        ControlLoader::onHandlePropTypePoint(node, parent, propertyName, point, reader);
    }
}

void ControlButtonLoader::onHandlePropTypeSize(engine::Node* node, engine::Node* parent,
                                               const char* propertyName, const engine::Size& size,
                                               LBReader* reader)
{
    auto* button = dynamic_cast<ControlButton*>(node);
    // The key must stay spelled "preferedSize": the comparison is exact, and any other spelling
    // goes to ControlLoader.
    if (button != nullptr && std::strcmp(propertyName, "preferedSize") == 0)
    {
        if (!isSaneSize(size))
        {
            engine::log("ControlButton: preferred size %g x %g ignored", static_cast<double>(size.width),
                        static_cast<double>(size.height));
            return;
        }
        button->setPreferredSize(size);
    }
    else
    {
        ControlLoader::onHandlePropTypeSize(node, parent, propertyName, size, reader);
    }
}

} // namespace layoutreader
