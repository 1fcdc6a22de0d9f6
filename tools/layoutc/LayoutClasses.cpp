/*
 * Decides whether a property written on a node means anything to the reader's loader for that
 * class, so that a layout with a dead property is refused. One static table gives each class its
 * own property names and its base class, and a lookup climbs the base chain until some class takes
 * the name. checkPropertyEffects walks the node tree with that test and stops at the first
 * property that fails it.
 */
#include "tools/layoutc/LayoutClasses.h"

#include <cstring>
#include <functional>
#include <map>
#include <set>

namespace layoutc
{

namespace
{

// What each of the reader's loaders takes, with the class it builds on; a property it leaves out is logged
// as unexpected or dropped without a word, either way it has no effect.
struct ClassRule
{
    // Key of another entry in the same table, or null for "Node", which ends the climb in takenBy.
    // A base that is not a key would make takenBy return false for everything inherited.
    const char* base;
    std::set<std::string> names;
    // Per-state names: prefix "|1" to "|3".
    std::set<std::string> stateNames;
};

const std::map<std::string, ClassRule>& rules()
{
    // Built once, on the first call, so takenBy can hold a reference to an entry while it
    // recurses.
    static const std::map<std::string, ClassRule> table = {
        {"Node",
         {nullptr,
          {"position", "anchorPoint", "contentSize", "scale", "skew", "rotation", "rotationX", "rotationY",
           "tag", "visible", "ignoreAnchorPointForPosition"},
          {}}},
        {"Layer",
         {"Node", {"isTouchEnabled", "isAccelerometerEnabled", "isMouseEnabled", "isKeyboardEnabled"}, {}}},
        {"LayerColor", {"Layer", {"color", "opacity", "blendFunc"}, {}}},
        {"LayerGradient",
         {"Layer", {"startColor", "endColor", "startOpacity", "endOpacity", "vector", "blendFunc"}, {}}},
        {"Menu", {"Layer", {}, {}}},
        {"Sprite", {"Node", {"displayFrame", "flip", "color", "opacity", "blendFunc"}, {}}},
        {"Label", {"Node", {"string", "color", "opacity", "blendFunc"}, {}}},
        {"LabelBMFont", {"Label", {"fntFile"}, {}}},
        {"LabelTTF",
         {"Label", {"fontName", "fontSize", "horizontalAlignment", "verticalAlignment", "dimensions"}, {}}},
        {"MenuItem", {"Node", {"block", "isEnabled"}, {}}},
        {"MenuItemImage",
         {"MenuItem", {"normalSpriteFrame", "selectedSpriteFrame", "disabledSpriteFrame"}, {}}},
        {"Control", {"Node", {"enabled", "selected", "lbControl"}, {}}},
        {"ControlButton",
         {"Control",
          {"zoomOnTouchDown", "labelAnchorPoint", "preferedSize"},
          {"title", "titleTTF", "titleTTFSize", "titleColor", "backgroundSpriteFrame"}}},
        {"ScrollView", {"Node", {"container", "clipsToBounds", "bounces", "direction"}, {}}},
        {"LBFile", {"Node", {"lbFile"}, {}}},
        {"ParticleSystemQuad",
         {"Node",
          {"emitterMode", "posVar",          "gravity",     "emissionRate", "duration",  "totalParticles",
           "life",        "startSize",       "endSize",     "startSpin",    "endSpin",   "angle",
           "speed",       "tangentialAccel", "radialAccel", "startRadius",  "endRadius", "rotatePerSecond",
           "startColor",  "endColor",        "texture",     "blendFunc"},
          {}}},
        // The nine-slice sprite sizes itself from its preferred size; a content size or blend function
        // written for it is dropped by its loader.
        {"Scale9Sprite",
         {"Node",
          {"spriteFrame", "preferedSize", "insetLeft", "insetTop", "insetRight", "insetBottom", "color",
           "opacity"},
          {}}},
    };
    return table;
}

// The nine-slice sprite's loader drops these although its base class reads them.
bool droppedBy(const std::string& className, const std::string& propertyName)
{
    return className == "Scale9Sprite" && (propertyName == "contentSize" || propertyName == "blendFunc");
}

bool takenBy(const std::string& className, const std::string& propertyName)
{
    const auto it = rules().find(className);
    if (it == rules().end())
        return false;
    const ClassRule& rule = it->second;
    if (rule.names.count(propertyName) != 0)
        return true;
    // "title|2" on ControlButton has its bar at index 5 and a length of 7, and "title" is a state
    // name, so it is taken. "title|4", "title|12" and a bare "title" are not.
    const std::size_t bar = propertyName.find('|');
    if (bar != std::string::npos && propertyName.size() == bar + 2 && propertyName[bar + 1] >= '1' &&
        propertyName[bar + 1] <= '3' && rule.stateNames.count(propertyName.substr(0, bar)) != 0)
        return true;
    // Climbs one class per call: "tag" on LabelTTF is looked up in LabelTTF, then Label, then
    // Node, where it is found. A name that no class on the way takes ends at the null base with
    // false.
    return rule.base != nullptr && takenBy(rule.base, propertyName);
}

} // namespace

bool propertyTakesEffect(const std::string& className, const std::string& propertyName)
{
    // Both tests get the substituted name, so an unknown class accepts what "Layer" and its base
    // "Node" accept.
    const std::string known = rules().count(className) != 0 ? className : "Layer";
    // The veto is needed because takenBy alone would find contentSize for Scale9Sprite in its base
    // Node.
    return !droppedBy(known, propertyName) && takenBy(known, propertyName);
}

bool checkPropertyEffects(const Document& document, const std::string& fileName, std::string& error)
{
    // A std::function because the lambda calls itself by name for the children.
    std::function<bool(const Node&)> walk = [&](const Node& node)
    {
        for (const Property& property : node.properties)
        {
            if (!propertyTakesEffect(node.className, property.name))
            {
                std::string message = "'" + property.name + "' has no effect on " + node.className;
                if (node.className == "Scale9Sprite" && property.name == "contentSize")
                    message += " (its size is 'preferedSize')";
                error = fileName + ":" + std::to_string(property.line) + ": " + message;
                return false;
            }
        }
        // A node's own properties are checked before its children, which decides which of several
        // errors is reported.
        for (const Node& child : node.children)
        {
            if (!walk(child))
                return false;
        }
        return true;
    };
    return walk(document.root);
}

} // namespace layoutc
