/*
 * Builds scene nodes from stored layout records and applies each stored property to the node it
 * belongs to. A property passes through two virtual steps: a parse operation takes a typed value
 * from the LBReader, then a handler picks the call on the node by property name. Private
 * non-virtual read methods tie the two steps together, so a subclass changes one step without
 * touching the other. The node has to exist before its properties are read, since parseProperties
 * takes it as an argument. The map of custom properties is state of the loader, not of the node,
 * and outlives the call that filled it.
 */
#pragma once

#include <array>
#include <string>

#include "engine/core/Ref.h"
#include "engine/core/Value.h"
#include "engine/layoutreader/LBSelectorResolver.h"
#include "engine/math/Color.h"
#include "engine/math/Geometry.h"
#include "engine/math/Vec2.h"

namespace engine
{
// Only pointers to these four classes appear below, so incomplete types are enough. Vec2, Size,
// the colours and BlendFunc are passed or returned by value and need their full headers.
class Animation;
class Node;
class SpriteFrame;
class Texture2D;
} // namespace engine

namespace layoutreader
{

// Used by pointer only. Code that calls methods on the reader has to include its own header.
class LBReader;

// A menu-item selector resolved for a target; no binding when the handler is null.
struct BlockBinding
{
    // Test this before wiring a menu item: a default-constructed binding has both members null,
    // and a target without a handler still means that there is nothing to call.
    SEL_MenuHandler selMenuHandler = nullptr;
    // Plain pointer: the struct neither retains nor releases the target, so copying a binding does
    // not extend the target's life.
    engine::Ref* target = nullptr;
};

// A control selector resolved for a target, with the control events it is registered for.
struct ControlBlockBinding
{
    // Null in a default-constructed binding, which then also has no target and no events.
    SEL_ControlHandler selControlHandler = nullptr;
    engine::Ref* target = nullptr;
    // Zero by default, which registers the handler for no control event, even when a handler and a
    // target are present.
    int controlEvents = 0;
};

// Makes the node of one node record and turns the record's properties into calls on it. Each property type
// has a parse operation (reads the value) and a handler (applies it by name); names a handler does not know
// go to the base handler, which keeps editor-defined values as custom properties and reports the rest.
// One loader serves every node of its class name: the custom properties are those of the latest node.
class NodeLoader : public engine::Ref
{
public:
    using FloatPair = std::array<float, 2>;

    // Declared here and defined out of line, like the destructor. The custom property map starts
    // out empty through its own default constructor.
    NodeLoader();
    ~NodeLoader() override;

    // Static, so it can be called without an instance. The static type of the result is
    // NodeLoader, and calls through it still reach subclass overrides because the loading methods
    // are virtual.
    static NodeLoader* loader();

    // Public entry point for making the node. A subclass that only needs another node class can
    // override the protected createNode and leave this method alone.
    virtual engine::Node* loadNode(engine::Node* parent, LBReader* reader);
    // False when the record could not be read whole (the document is corrupt).
    virtual bool parseProperties(engine::Node* node, engine::Node* parent, LBReader* reader);
    // Returns a reference to the loader's own map, not a copy. Copy it to keep the values: when a
    // second node of the same class is loaded through this loader, the reference shows that node's
    // values and the first node's are gone.
    virtual engine::ValueMap& getCustomProperties() { return _customProperties; }

    // The stored point placed by its position type against the container; (0, 0) for an unknown type.
    static engine::Vec2 getAbsolutePosition(const engine::Vec2& point, int positionType,
                                            const engine::Size& containerSize, const char* propertyName);
    // The stored size resolved by its size type; unknown types keep it after "Unknown LB type.".
    static engine::Size getAbsoluteSize(const engine::Size& size, int sizeType,
                                        const engine::Size& containerSize);
    // Unlike the two functions above, which return a computed value, this one returns nothing and
    // acts on the node it is given. Both axes share the one scale type.
    static void setRelativeScale(engine::Node* node, float scaleX, float scaleY, int scaleType,
                                 const char* propertyName);

protected:
    // Extension point for the node class. Handlers receive the result as a plain engine::Node
    // pointer, so an override here and the casts made in the same subclass's handlers have to
    // agree on the concrete type.
    virtual engine::Node* createNode(engine::Node* parent, LBReader* reader);

    // Seven parse operations take the property name: this one and those for scale, degrees, bool,
    // sprite frame, byte and colour. Only their overrides can treat one named property
    // differently; an override of any other parse operation affects every property of that type.
    virtual engine::Vec2 parsePropTypePosition(engine::Node* node, engine::Node* parent, LBReader* reader,
                                               const char* propertyName);
    virtual engine::Vec2 parsePropTypePoint(engine::Node* node, engine::Node* parent, LBReader* reader);
    virtual engine::Vec2 parsePropTypeSecondaryPoint(engine::Node* node, engine::Node* parent,
                                                     LBReader* reader);
    virtual engine::Size parsePropTypeSize(engine::Node* node, engine::Node* parent, LBReader* reader);
    // Two floats returned by value. The matching handler takes a const float pointer instead, so
    // the pair has to stay alive until the handler returns.
    virtual FloatPair parsePropTypeScale(engine::Node* node, engine::Node* parent, LBReader* reader,
                                         const char* propertyName);
    virtual float parsePropTypeFloat(engine::Node* node, engine::Node* parent, LBReader* reader);
    virtual float parsePropTypeDegrees(engine::Node* node, engine::Node* parent, LBReader* reader,
                                       const char* propertyName);
    virtual float parsePropTypeScaledFloat(engine::Node* node, engine::Node* parent, LBReader* reader);
    virtual int parsePropTypeInteger(engine::Node* node, engine::Node* parent, LBReader* reader);
    virtual int parsePropTypeIntegerChoice(engine::Node* node, engine::Node* parent, LBReader* reader);
    // Has the same C++ type as the float pair operation further down but is a separate property
    // type with its own handler, so the two must not be swapped.
    virtual FloatPair parsePropTypeFloatVariance(engine::Node* node, engine::Node* parent, LBReader* reader);
    virtual bool parsePropTypeBool(engine::Node* node, engine::Node* parent, LBReader* reader,
                                   const char* propertyName);
    virtual engine::SpriteFrame* parsePropTypeSpriteFrame(engine::Node* node, engine::Node* parent,
                                                          LBReader* reader, const char* propertyName);
    virtual engine::Animation* parsePropTypeAnimation(engine::Node* node, engine::Node* parent,
                                                      LBReader* reader);
    virtual engine::Texture2D* parsePropTypeTexture(engine::Node* node, engine::Node* parent,
                                                    LBReader* reader);
    virtual unsigned char parsePropTypeByte(engine::Node* node, engine::Node* parent, LBReader* reader,
                                            const char* propertyName);
    virtual engine::Color3B parsePropTypeColor3(engine::Node* node, engine::Node* parent, LBReader* reader,
                                                const char* propertyName);
    // Returns exactly two colours. The handler gets a bare pointer to them, which drops the length
    // from the type, so only indexes 0 and 1 are valid there.
    virtual std::array<engine::Color4F, 2> parsePropTypeColorVariance(engine::Node* node,
                                                                      engine::Node* parent, LBReader* reader);
    virtual std::array<bool, 2> parsePropTypeFlip(engine::Node* node, engine::Node* parent, LBReader* reader);
    virtual engine::BlendFunc parsePropTypeBlendFunc(engine::Node* node, engine::Node* parent,
                                                     LBReader* reader);
    virtual std::string parsePropTypeFontFile(engine::Node* node, engine::Node* parent, LBReader* reader);
    virtual std::string parsePropTypeString(engine::Node* node, engine::Node* parent, LBReader* reader);
    virtual std::string parsePropTypeText(engine::Node* node, engine::Node* parent, LBReader* reader);
    virtual std::string parsePropTypeFontName(engine::Node* node, engine::Node* parent, LBReader* reader);
    // Returns the binding by value. An unresolved selector shows up as a null handler inside the
    // struct, not as a null pointer.
    virtual BlockBinding parsePropTypeBlock(engine::Node* node, engine::Node* parent, LBReader* reader);
    virtual ControlBlockBinding parsePropTypeControlBlock(engine::Node* node, engine::Node* parent,
                                                          LBReader* reader);
    // Yields a whole node rather than a plain value. If nodes made along the way are of a class
    // this loader also serves, they replace its custom properties before the outer record is
    // finished.
    virtual engine::Node* parsePropTypeLayoutFile(engine::Node* node, engine::Node* parent, LBReader* reader);
    virtual FloatPair parsePropTypeFloatPair(engine::Node* node, engine::Node* parent, LBReader* reader);

    // The handlers share one shape: node, parent, property name, value, reader. An override
    // compares the name by its characters, since comparing const char pointers tests addresses,
    // and passes names it does not know to its base class. Without that call, custom properties
    // and the tint properties of that type are lost.
    virtual void onHandlePropTypePosition(engine::Node* node, engine::Node* parent, const char* propertyName,
                                          const engine::Vec2& position, LBReader* reader);
    virtual void onHandlePropTypePoint(engine::Node* node, engine::Node* parent, const char* propertyName,
                                       const engine::Vec2& point, LBReader* reader);
    virtual void onHandlePropTypeSecondaryPoint(engine::Node* node, engine::Node* parent,
                                                const char* propertyName, const engine::Vec2& point,
                                                LBReader* reader);
    virtual void onHandlePropTypeSize(engine::Node* node, engine::Node* parent, const char* propertyName,
                                      const engine::Size& size, LBReader* reader);
    // Points to two floats, the pair made by parsePropTypeScale. Copy them if they are needed
    // after the call.
    virtual void onHandlePropTypeScale(engine::Node* node, engine::Node* parent, const char* propertyName,
                                       const float* scale, LBReader* reader);
    virtual void onHandlePropTypeFloat(engine::Node* node, engine::Node* parent, const char* propertyName,
                                       float value, LBReader* reader);
    virtual void onHandlePropTypeDegrees(engine::Node* node, engine::Node* parent, const char* propertyName,
                                         float degrees, LBReader* reader);
    virtual void onHandlePropTypeScaledFloat(engine::Node* node, engine::Node* parent,
                                             const char* propertyName, float value, LBReader* reader);
    virtual void onHandlePropTypeInteger(engine::Node* node, engine::Node* parent, const char* propertyName,
                                         int value, LBReader* reader);
    // Separate from the integer handler although both take an int. The stored property type
    // decides which one runs, so a name tested only in onHandlePropTypeInteger is never matched
    // for a property stored as a choice.
    virtual void onHandlePropTypeIntegerChoice(engine::Node* node, engine::Node* parent,
                                               const char* propertyName, int value, LBReader* reader);
    virtual void onHandlePropTypeFloatVariance(engine::Node* node, engine::Node* parent,
                                               const char* propertyName, const float* values,
                                               LBReader* reader);
    virtual void onHandlePropTypeFloatPair(engine::Node* node, engine::Node* parent, const char* propertyName,
                                           const float* values, LBReader* reader);
    virtual void onHandlePropTypeBool(engine::Node* node, engine::Node* parent, const char* propertyName,
                                      bool value, LBReader* reader);
    virtual void onHandlePropTypeSpriteFrame(engine::Node* node, engine::Node* parent,
                                             const char* propertyName, engine::SpriteFrame* spriteFrame,
                                             LBReader* reader);
    virtual void onHandlePropTypeAnimation(engine::Node* node, engine::Node* parent, const char* propertyName,
                                           engine::Animation* animation, LBReader* reader);
    virtual void onHandlePropTypeTexture(engine::Node* node, engine::Node* parent, const char* propertyName,
                                         engine::Texture2D* texture, LBReader* reader);
    // Carries "opacity" for loaders whose takesTint is true. For example, a sprite loader given
    // "opacity" with 128 gets it applied by the base version of this handler, so an override has
    // to let that name through.
    virtual void onHandlePropTypeByte(engine::Node* node, engine::Node* parent, const char* propertyName,
                                      unsigned char value, LBReader* reader);
    // Route of "color" to a tinted node, by way of the base version.
    virtual void onHandlePropTypeColor3(engine::Node* node, engine::Node* parent, const char* propertyName,
                                        const engine::Color3B& color, LBReader* reader);
    virtual void onHandlePropTypeColorVariance(engine::Node* node, engine::Node* parent,
                                               const char* propertyName, const engine::Color4F* colors,
                                               LBReader* reader);
    virtual void onHandlePropTypeFlip(engine::Node* node, engine::Node* parent, const char* propertyName,
                                      const bool* flip, LBReader* reader);
    // Route of "blendFunc". Here takesTint alone is not enough: the node itself must also support
    // blending, otherwise the name counts as unknown.
    virtual void onHandlePropTypeBlendFunc(engine::Node* node, engine::Node* parent, const char* propertyName,
                                           const engine::BlendFunc& blendFunc, LBReader* reader);
    virtual void onHandlePropTypeFontFile(engine::Node* node, engine::Node* parent, const char* propertyName,
                                          const char* fontFile, LBReader* reader);
    // The text comes from a std::string that the parse operation returned by value, so the
    // characters last only as long as that string. Copy them to keep them; the same holds for the
    // font file, text and font name handlers.
    virtual void onHandlePropTypeString(engine::Node* node, engine::Node* parent, const char* propertyName,
                                        const char* value, LBReader* reader);
    virtual void onHandlePropTypeText(engine::Node* node, engine::Node* parent, const char* propertyName,
                                      const char* text, LBReader* reader);
    virtual void onHandlePropTypeFontName(engine::Node* node, engine::Node* parent, const char* propertyName,
                                          const char* fontName, LBReader* reader);
    // The binding is passed by pointer, and its handler may be null even when the pointer is not.
    // Check selMenuHandler before using the target.
    virtual void onHandlePropTypeBlock(engine::Node* node, engine::Node* parent, const char* propertyName,
                                       BlockBinding* binding, LBReader* reader);
    virtual void onHandlePropTypeControlBlock(engine::Node* node, engine::Node* parent,
                                              const char* propertyName, ControlBlockBinding* binding,
                                              LBReader* reader);
    // Two different nodes arrive here: node is the one whose property is being set, and layoutRoot
    // is the value of that property.
    virtual void onHandlePropTypeLayoutFile(engine::Node* node, engine::Node* parent,
                                            const char* propertyName, engine::Node* layoutRoot,
                                            LBReader* reader);

    // "Unexpected property: '%s'!".
    static void unexpectedProperty(const char* propertyName);
    // Loaders of tinted nodes (sprites, labels, colour layers) answer true: the base handlers then apply
    // "color", "opacity" and "blendFunc" to the node; for other loaders these names are unexpected.
    virtual bool takesTint() const { return false; }
    // Apply the tint properties "color", "opacity" and "blendFunc" (the last to a node that blends); false
    // for any other name or node, which the caller passes on to its base handler.
    static bool applyColorProperty(engine::Node* node, const char* propertyName,
                                   const engine::Color3B& color);
    // The unsigned char limits opacity to 0 through 255. A true result means the name was used up
    // and must not also go to the base handler, which would treat it as unexpected for loaders
    // that are not tinted.
    static bool applyOpacityProperty(engine::Node* node, const char* propertyName, unsigned char opacity);
    static bool applyBlendFuncProperty(engine::Node* node, const char* propertyName,
                                       const engine::BlendFunc& blendFunc);

    // Protected, so subclass handlers can add entries directly. Being a single map per loader, it
    // must not be relied on across the loading of two nodes.
    engine::ValueMap _customProperties;

private:
    // One per property type: the parse operation, then the handler when setProp.
    void readPosition(engine::Node* node, engine::Node* parent, LBReader* reader, const char* name,
                      bool setProp);
    // The parse operation runs even when setProp is false, because the value still has to be taken
    // from the reader before the next property can be read. A parse override with side effects
    // therefore has them for skipped properties too.
    void readSize(engine::Node* node, engine::Node* parent, LBReader* reader, const char* name, bool setProp);
    void readPoint(engine::Node* node, engine::Node* parent, LBReader* reader, const char* name,
                   bool setProp);
    void readSecondaryPoint(engine::Node* node, engine::Node* parent, LBReader* reader, const char* name,
                            bool setProp);
    void readScale(engine::Node* node, engine::Node* parent, LBReader* reader, const char* name,
                   bool setProp);
    void readDegrees(engine::Node* node, engine::Node* parent, LBReader* reader, const char* name,
                     bool setProp);
    void readInteger(engine::Node* node, engine::Node* parent, LBReader* reader, const char* name,
                     bool setProp);
    void readFloat(engine::Node* node, engine::Node* parent, LBReader* reader, const char* name,
                   bool setProp);
    void readFloatVariance(engine::Node* node, engine::Node* parent, LBReader* reader, const char* name,
                           bool setProp);
    // Pairs with the Bool parse operation and handler, despite the different name.
    void readCheck(engine::Node* node, engine::Node* parent, LBReader* reader, const char* name,
                   bool setProp);
    void readSpriteFrame(engine::Node* node, engine::Node* parent, LBReader* reader, const char* name,
                         bool setProp);
    void readTexture(engine::Node* node, engine::Node* parent, LBReader* reader, const char* name,
                     bool setProp);
    void readByte(engine::Node* node, engine::Node* parent, LBReader* reader, const char* name, bool setProp);
    void readColor3(engine::Node* node, engine::Node* parent, LBReader* reader, const char* name,
                    bool setProp);
    void readColorVariance(engine::Node* node, engine::Node* parent, LBReader* reader, const char* name,
                           bool setProp);
    void readFlip(engine::Node* node, engine::Node* parent, LBReader* reader, const char* name, bool setProp);
    // Pairs with the BlendFunc parse operation and handler.
    void readBlendMode(engine::Node* node, engine::Node* parent, LBReader* reader, const char* name,
                       bool setProp);
    // Pairs with the FontFile operations, while readFontTTF below pairs with the FontName ones.
    void readFntFile(engine::Node* node, engine::Node* parent, LBReader* reader, const char* name,
                     bool setProp);
    void readText(engine::Node* node, engine::Node* parent, LBReader* reader, const char* name, bool setProp);
    void readFontTTF(engine::Node* node, engine::Node* parent, LBReader* reader, const char* name,
                     bool setProp);
    void readIntegerChoice(engine::Node* node, engine::Node* parent, LBReader* reader, const char* name,
                           bool setProp);
    void readBlock(engine::Node* node, engine::Node* parent, LBReader* reader, const char* name,
                   bool setProp);
    void readAnimation(engine::Node* node, engine::Node* parent, LBReader* reader, const char* name,
                       bool setProp);
    void readLayoutFile(engine::Node* node, engine::Node* parent, LBReader* reader, const char* name,
                        bool setProp);
    void readString(engine::Node* node, engine::Node* parent, LBReader* reader, const char* name,
                    bool setProp);
    void readControlBlock(engine::Node* node, engine::Node* parent, LBReader* reader, const char* name,
                          bool setProp);
    void readScaledFloat(engine::Node* node, engine::Node* parent, LBReader* reader, const char* name,
                         bool setProp);
    // A new property type needs a parse operation, a handler and a read method like this one, kept
    // in step so that the value type returned by the first fits what the second accepts.
    void readFloatPair(engine::Node* node, engine::Node* parent, LBReader* reader, const char* name,
                       bool setProp);
};

} // namespace layoutreader
