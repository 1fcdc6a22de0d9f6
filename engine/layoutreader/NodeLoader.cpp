// Sections (each marked below as "// ---- name ----"):
//  helpers; creating the node; reading the properties; positions and sizes; property readers;
//  property setters.
#include "engine/layoutreader/NodeLoader.h"

#include <cmath>
#include <cstring>

#include "engine/actions/Animation.h"
#include "engine/actions/AnimationCache.h"
#include "engine/core/Log.h"
#include "engine/core/__Array.h"
#include "engine/core/__String.h"
#include "engine/director/Director.h"
#include "engine/layoutreader/LBAnimationManager.h"
#include "engine/layoutreader/LBFile.h"
#include "engine/layoutreader/LBReader.h"
#include "engine/layoutreader/LBTypes.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/BlendProtocol.h"
#include "engine/scene/Node.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"

namespace layoutreader
{

// ---- helpers ----

namespace
{

// Looks the name up in the reader's set of animated names. A missing set or a null name counts as
// not animated, so the parsers need no checks of their own.
bool isAnimated(LBReader* reader, const char* propertyName)
{
    const std::set<std::string>* names = reader->getAnimatedPropertyNames();
    return names != nullptr && propertyName != nullptr && names->count(propertyName) != 0;
}

// Whether the nested root declared this extra property (its user object lists the names).
bool isDeclaredExtra(engine::Node* embeddedRoot, const std::string& name)
{
    // With no user object, or one that is not an array, the cast gives null and no name counts as
    // declared.
    auto* names = dynamic_cast<engine::__Array*>(embeddedRoot->getUserObject());
    if (names == nullptr)
    {
        return false;
    }
    for (ptrdiff_t i = 0; i < names->count(); ++i)
    {
        // Entries that are not strings are skipped; the match is on the whole name and is
        // case-sensitive.
        auto* text = dynamic_cast<engine::__String*>(names->getObjectAtIndex(i));
        if (text != nullptr && text->getString() == name)
        {
            return true;
        }
    }
    return false;
}

// Appends one name to the list that isDeclaredExtra searches, creating the list on the first call.
// Repeated names are stored again, which does not change the result of the search.
void noteExtraName(engine::Node* root, const std::string& name)
{
    engine::Ref* userObject = root->getUserObject();
    auto* names = dynamic_cast<engine::__Array*>(userObject);
    if (names == nullptr)
    {
        if (userObject != nullptr)
        {
            // Something of the node's own; not ours to replace.
            return;
        }
        names = engine::__Array::create();
        root->setUserObject(names);
    }
    names->addObject(engine::__String::create(name));
}

// Script-controlled documents keep a callback's node, name and events for the script to bind: on the
// document root for that target, else on the owner.
void addScriptCallback(LBReader* reader, int targetType, engine::Node* node, const std::string& name,
                       int controlEvents)
{
    // Any target type other than the document root lands in the owner's lists, so a caller that
    // accepts only some types must filter first. Node, name and events are added together on
    // either branch so that the three lists stay in step.
    if (targetType == static_cast<int>(TargetType::DOCUMENT_ROOT))
    {
        reader->addDocumentCallbackNode(node);
        reader->addDocumentCallbackName(name);
        reader->addDocumentCallbackControlEvents(controlEvents);
    }
    else
    {
        reader->addOwnerCallbackNode(node);
        reader->addOwnerCallbackName(name);
        reader->addOwnerCallbackControlEvents(controlEvents);
    }
}

// A target's handler for a named selector: asked of the target itself when it resolves selectors, else of
// the reader's resolver.
template <class Handler>
Handler resolveSelector(LBReader* reader, engine::Ref* target, const std::string& selectorName,
                        Handler (LBSelectorResolver::*resolve)(engine::Ref*, const char*))
{
    Handler handler = nullptr;
    // The target is asked first, so its own handler wins over the reader's resolver when both know
    // the name. The member pointer lets one template serve menu and control selectors.
    if (auto* resolver = dynamic_cast<LBSelectorResolver*>(target))
    {
        handler = (resolver->*resolve)(target, selectorName.c_str());
    }
    // Reached when the target is no resolver or gave null. If there is no resolver on the reader
    // either, the result is null, which the callers treat as unresolved.
    if (handler == nullptr && reader->getSelectorResolver() != nullptr)
    {
        handler = (reader->getSelectorResolver()->*resolve)(target, selectorName.c_str());
    }
    return handler;
}

} // namespace

// ---- creating the node ----

NodeLoader::NodeLoader() = default;

NodeLoader::~NodeLoader()
{
    _customProperties.clear();
}

NodeLoader* NodeLoader::loader()
{
    // The autorelease pool owns the new loader; retain it to keep it longer.
    auto* loader = new NodeLoader();
    loader->autorelease();
    return loader;
}

// Makes the node through the virtual createNode, so a subclass decides its type. It has to run
// before parseProperties for the same node, because it also empties the custom properties gathered
// there.
engine::Node* NodeLoader::loadNode(engine::Node* parent, LBReader* reader)
{
    engine::Node* node = createNode(parent, reader);
    // A loader can serve several nodes in turn; without this, the custom properties of the
    // previous node would mix with those of the next.
    _customProperties.clear();
    return node;
}

engine::Node* NodeLoader::createNode(engine::Node* /*parent*/, LBReader* /*reader*/)
{
    return engine::Node::create();
}

// ---- reading the properties ----

void NodeLoader::unexpectedProperty(const char* propertyName)
{
    // A null name is printed as an empty one, since passing null to %s is undefined.
    engine::log("Unexpected property: '%s'!\n", propertyName != nullptr ? propertyName : "");
}

// Returns whether the name matched, so that the calling handler can report an unknown property.
bool NodeLoader::applyColorProperty(engine::Node* node, const char* propertyName,
                                    const engine::Color3B& color)
{
    if (std::strcmp(propertyName, "color") != 0)
    {
        return false;
    }
    node->setColor(color);
    return true;
}

// Same contract as applyColorProperty: false means that nothing was set and the caller still has
// to deal with the name.
bool NodeLoader::applyOpacityProperty(engine::Node* node, const char* propertyName, unsigned char opacity)
{
    if (std::strcmp(propertyName, "opacity") != 0)
    {
        return false;
    }
    node->setOpacity(opacity);
    return true;
}

bool NodeLoader::applyBlendFuncProperty(engine::Node* node, const char* propertyName,
                                        const engine::BlendFunc& blendFunc)
{
    // Blending needs a node that implements BlendProtocol. Without it even the right name gives
    // false, and the calling handler logs the property as unexpected.
    auto* blending = dynamic_cast<engine::BlendProtocol*>(node);
    if (blending == nullptr || std::strcmp(propertyName, "blendFunc") != 0)
    {
        return false;
    }
    blending->setBlendFunc(blendFunc);
    return true;
}

// Reads two counts and then that many records, the regular ones first and the extra ones after
// them. A record is a type, a name, a platform byte and a value whose layout depends on the type.
// Returns false once the reader has failed or a type is out of range; properties applied before
// that stay applied.
bool NodeLoader::parseProperties(engine::Node* node, engine::Node* parent, LBReader* reader)
{
    const int numRegularProps = reader->readInt(false);
    const int numExtraProps = reader->readInt(false);
    // Each count is widened as unsigned before the addition, so the sum cannot overflow or turn
    // negative. Counts of 2 and 3 give 5 records, of which i = 2, 3 and 4 are extra.
    const int64_t propertyCount = static_cast<int64_t>(static_cast<uint32_t>(numRegularProps)) +
                                  static_cast<int64_t>(static_cast<uint32_t>(numExtraProps));
    bool targetIsNestedRoot = false;
    for (int64_t i = 0; i < propertyCount; ++i)
    {
        // A failure while reading the previous value shows up here; with a huge count this also
        // ends the loop early instead of running through all the passes.
        if (reader->hasFailed())
        {
            return false;
        }
        const bool isExtraProp = i >= static_cast<uint32_t>(numRegularProps);
        const int type = reader->readInt(false);
        const std::string propertyName = reader->readCachedString();
        const unsigned char platform = reader->readByte();
        // Checked again before the header is used, so that a type or name from a failed read is
        // not dispatched.
        if (reader->hasFailed())
        {
            return false;
        }
        // With bytes 0 and 1 the value is applied. With other bytes it is still parsed, because
        // the next record starts right after it.
        bool setProp = platform <= 1;
        // Points into propertyName, so it is valid only for this pass; a handler that keeps the
        // name has to copy it.
        const char* name = propertyName.c_str();

        if (isExtraProp)
        {
            // Extra properties on a placeholder belong to the root of the document it holds. The
            // swap needs that root to be there already, so the nested document must have been
            // attached by an earlier property.
            auto* lbFile = dynamic_cast<LBFile*>(node);
            if (lbFile != nullptr && lbFile->getLBFileNode() != nullptr)
            {
                // The nested root stands in for the placeholder from here on.
                node = lbFile->getLBFileNode();
                // Kept in a flag because node no longer points to the placeholder, so the cast
                // above may not recognise this case in later passes.
                targetIsNestedRoot = true;
            }
            if (targetIsNestedRoot)
            {
                // It takes only the names it declared.
                setProp = setProp && isDeclaredExtra(node, propertyName);
            }
            else if (node == reader->getAnimationManager()->getRootNode())
            {
                // Only the root of the document being read records its extra names, whatever the
                // platform byte says. If this root is later nested in another document,
                // isDeclaredExtra checks against that list.
                noteExtraName(node, propertyName);
            }
        }

        using PropertyReader =
            void (NodeLoader::*)(engine::Node*, engine::Node*, LBReader*, const char*, bool);
        // Indexed by the stored property type.
        // clang-format off
        static const PropertyReader kReaders[PROPERTY_TYPE_COUNT] = {
            &NodeLoader::readPosition,
            &NodeLoader::readSize,
            &NodeLoader::readPoint,
            &NodeLoader::readSecondaryPoint,
            &NodeLoader::readScale,
            &NodeLoader::readDegrees,
            &NodeLoader::readInteger,
            &NodeLoader::readFloat,
            &NodeLoader::readFloatVariance,
            &NodeLoader::readCheck,
            &NodeLoader::readSpriteFrame,
            &NodeLoader::readTexture,
            &NodeLoader::readByte,
            &NodeLoader::readColor3,
            &NodeLoader::readColorVariance,
            &NodeLoader::readFlip,
            &NodeLoader::readBlendMode,
            &NodeLoader::readFntFile,
            &NodeLoader::readText,
            &NodeLoader::readFontTTF,
            &NodeLoader::readIntegerChoice,
            &NodeLoader::readBlock,
            &NodeLoader::readAnimation,
            &NodeLoader::readLayoutFile,
            &NodeLoader::readString,
            &NodeLoader::readControlBlock,
            &NodeLoader::readScaledFloat,
            &NodeLoader::readFloatPair,
        };
        // clang-format on
        if (type < 0 || type >= PROPERTY_TYPE_COUNT)
        {
            // The document check refuses these first; without a known length the rest cannot be read.
            engine::log("Unexpected property type: '%d'!\n", type);
            return false;
        }
        (this->*kReaders[type])(node, parent, reader, name, setProp);
    }
    // The loop tests for failure at the start of a pass and after the header, so this catches a
    // failure in the value of the last record.
    return !reader->hasFailed();
}

// One reader per property type: parses the value, then applies it when the property is meant for this
// platform.

void NodeLoader::readPosition(engine::Node* node, engine::Node* parent, LBReader* reader, const char* name,
                              bool setProp)
{
    // The parse comes before the platform test, here and in the readers below, because the bytes
    // have to be consumed even when the value is not wanted. Otherwise the next record would be
    // read from the middle of this value.
    const engine::Vec2 position = parsePropTypePosition(node, parent, reader, name);
    if (setProp)
    {
        onHandlePropTypePosition(node, parent, name, position, reader);
    }
}

void NodeLoader::readSize(engine::Node* node, engine::Node* parent, LBReader* reader, const char* name,
                          bool setProp)
{
    // Already resolved against the parent's container, so the handler receives the final width and
    // height and needs no size type.
    const engine::Size size = parsePropTypeSize(node, parent, reader);
    if (setProp)
    {
        onHandlePropTypeSize(node, parent, name, size, reader);
    }
}

void NodeLoader::readPoint(engine::Node* node, engine::Node* parent, LBReader* reader, const char* name,
                           bool setProp)
{
    const engine::Vec2 point = parsePropTypePoint(node, parent, reader);
    if (setProp)
    {
        onHandlePropTypePoint(node, parent, name, point, reader);
    }
}

void NodeLoader::readSecondaryPoint(engine::Node* node, engine::Node* parent, LBReader* reader,
                                    const char* name, bool setProp)
{
    // Has a handler of its own, so a subclass can treat the two kinds of point separately.
    const engine::Vec2 point = parsePropTypeSecondaryPoint(node, parent, reader);
    if (setProp)
    {
        onHandlePropTypeSecondaryPoint(node, parent, name, point, reader);
    }
}

void NodeLoader::readScale(engine::Node* node, engine::Node* parent, LBReader* reader, const char* name,
                           bool setProp)
{
    const FloatPair scale = parsePropTypeScale(node, parent, reader, name);
    if (setProp)
    {
        // The handler gets a pointer into the local pair, x first and then y. It is valid only
        // during the call, so the numbers must be copied if they are to be kept.
        onHandlePropTypeScale(node, parent, name, scale.data(), reader);
    }
}

void NodeLoader::readDegrees(engine::Node* node, engine::Node* parent, LBReader* reader, const char* name,
                             bool setProp)
{
    const float degrees = parsePropTypeDegrees(node, parent, reader, name);
    if (setProp)
    {
        onHandlePropTypeDegrees(node, parent, name, degrees, reader);
    }
}

void NodeLoader::readInteger(engine::Node* node, engine::Node* parent, LBReader* reader, const char* name,
                             bool setProp)
{
    const int value = parsePropTypeInteger(node, parent, reader);
    if (setProp)
    {
        onHandlePropTypeInteger(node, parent, name, value, reader);
    }
}

void NodeLoader::readFloat(engine::Node* node, engine::Node* parent, LBReader* reader, const char* name,
                           bool setProp)
{
    const float value = parsePropTypeFloat(node, parent, reader);
    if (setProp)
    {
        onHandlePropTypeFloat(node, parent, name, value, reader);
    }
}

void NodeLoader::readFloatVariance(engine::Node* node, engine::Node* parent, LBReader* reader,
                                   const char* name, bool setProp)
{
    // Element 0 is the value and element 1 its variance, in the stored order.
    const FloatPair values = parsePropTypeFloatVariance(node, parent, reader);
    if (setProp)
    {
        onHandlePropTypeFloatVariance(node, parent, name, values.data(), reader);
    }
}

void NodeLoader::readCheck(engine::Node* node, engine::Node* parent, LBReader* reader, const char* name,
                           bool setProp)
{
    const bool value = parsePropTypeBool(node, parent, reader, name);
    if (setProp)
    {
        onHandlePropTypeBool(node, parent, name, value, reader);
    }
}

void NodeLoader::readSpriteFrame(engine::Node* node, engine::Node* parent, LBReader* reader, const char* name,
                                 bool setProp)
{
    // Parsing may load an image or a sprite sheet, and does so before the platform test. The
    // result can be null, so overriding handlers have to check it.
    engine::SpriteFrame* frame = parsePropTypeSpriteFrame(node, parent, reader, name);
    if (setProp)
    {
        onHandlePropTypeSpriteFrame(node, parent, name, frame, reader);
    }
}

void NodeLoader::readTexture(engine::Node* node, engine::Node* parent, LBReader* reader, const char* name,
                             bool setProp)
{
    // Null when the file name is empty, the read failed or the path was refused; the handler is
    // called all the same.
    engine::Texture2D* texture = parsePropTypeTexture(node, parent, reader);
    if (setProp)
    {
        onHandlePropTypeTexture(node, parent, name, texture, reader);
    }
}

void NodeLoader::readByte(engine::Node* node, engine::Node* parent, LBReader* reader, const char* name,
                          bool setProp)
{
    // This member shares its name with the reader's own readByte; the raw byte is fetched in
    // parsePropTypeByte.
    const unsigned char value = parsePropTypeByte(node, parent, reader, name);
    if (setProp)
    {
        onHandlePropTypeByte(node, parent, name, value, reader);
    }
}

void NodeLoader::readColor3(engine::Node* node, engine::Node* parent, LBReader* reader, const char* name,
                            bool setProp)
{
    const engine::Color3B color = parsePropTypeColor3(node, parent, reader, name);
    if (setProp)
    {
        onHandlePropTypeColor3(node, parent, name, color, reader);
    }
}

void NodeLoader::readColorVariance(engine::Node* node, engine::Node* parent, LBReader* reader,
                                   const char* name, bool setProp)
{
    const std::array<engine::Color4F, 2> colors = parsePropTypeColorVariance(node, parent, reader);
    if (setProp)
    {
        onHandlePropTypeColorVariance(node, parent, name, colors.data(), reader);
    }
}

void NodeLoader::readFlip(engine::Node* node, engine::Node* parent, LBReader* reader, const char* name,
                          bool setProp)
{
    const std::array<bool, 2> flip = parsePropTypeFlip(node, parent, reader);
    if (setProp)
    {
        onHandlePropTypeFlip(node, parent, name, flip.data(), reader);
    }
}

void NodeLoader::readBlendMode(engine::Node* node, engine::Node* parent, LBReader* reader, const char* name,
                               bool setProp)
{
    const engine::BlendFunc blendFunc = parsePropTypeBlendFunc(node, parent, reader);
    if (setProp)
    {
        onHandlePropTypeBlendFunc(node, parent, name, blendFunc, reader);
    }
}

void NodeLoader::readFntFile(engine::Node* node, engine::Node* parent, LBReader* reader, const char* name,
                             bool setProp)
{
    // The root path is added here, so parsePropTypeFontFile returns the name as stored and the
    // handler gets the joined path. A path that isSafeFileName refuses is dropped without a log
    // entry, but its string has been consumed.
    const std::string fontFile = reader->getRootPath() + parsePropTypeFontFile(node, parent, reader);
    if (setProp && LBReader::isSafeFileName(fontFile))
    {
        onHandlePropTypeFontFile(node, parent, name, fontFile.c_str(), reader);
    }
}

void NodeLoader::readText(engine::Node* node, engine::Node* parent, LBReader* reader, const char* name,
                          bool setProp)
{
    const std::string text = parsePropTypeText(node, parent, reader);
    if (setProp)
    {
        onHandlePropTypeText(node, parent, name, text.c_str(), reader);
    }
}

void NodeLoader::readFontTTF(engine::Node* node, engine::Node* parent, LBReader* reader, const char* name,
                             bool setProp)
{
    // Passed on as stored, without the root path that readFntFile adds.
    const std::string fontName = parsePropTypeFontName(node, parent, reader);
    if (setProp)
    {
        onHandlePropTypeFontName(node, parent, name, fontName.c_str(), reader);
    }
}

void NodeLoader::readIntegerChoice(engine::Node* node, engine::Node* parent, LBReader* reader,
                                   const char* name, bool setProp)
{
    // Kept apart from readInteger although the parse is the same: the base handler logs an unknown
    // choice, whereas it keeps an unknown integer as a custom property.
    const int value = parsePropTypeIntegerChoice(node, parent, reader);
    if (setProp)
    {
        onHandlePropTypeIntegerChoice(node, parent, name, value, reader);
    }
}

void NodeLoader::readBlock(engine::Node* node, engine::Node* parent, LBReader* reader, const char* name,
                           bool setProp)
{
    BlockBinding binding = parsePropTypeBlock(node, parent, reader);
    if (setProp)
    {
        // An unresolved selector reaches the handler as a null binding, so the handler can still
        // recognise the name. readControlBlock instead leaves the handler out.
        onHandlePropTypeBlock(node, parent, name, binding.selMenuHandler != nullptr ? &binding : nullptr,
                              reader);
    }
}

void NodeLoader::readAnimation(engine::Node* node, engine::Node* parent, LBReader* reader, const char* name,
                               bool setProp)
{
    engine::Animation* animation = parsePropTypeAnimation(node, parent, reader);
    if (setProp)
    {
        onHandlePropTypeAnimation(node, parent, name, animation, reader);
    }
}

void NodeLoader::readLayoutFile(engine::Node* node, engine::Node* parent, LBReader* reader, const char* name,
                                bool setProp)
{
    // The nested document is read here, before the platform test, which decides only whether its
    // root is handed over.
    engine::Node* layoutRoot = parsePropTypeLayoutFile(node, parent, reader);
    if (setProp)
    {
        onHandlePropTypeLayoutFile(node, parent, name, layoutRoot, reader);
    }
}

void NodeLoader::readString(engine::Node* node, engine::Node* parent, LBReader* reader, const char* name,
                            bool setProp)
{
    // Differs from readText in what the base handlers do: strings are kept as custom properties,
    // texts are logged.
    const std::string value = parsePropTypeString(node, parent, reader);
    if (setProp)
    {
        onHandlePropTypeString(node, parent, name, value.c_str(), reader);
    }
}

void NodeLoader::readControlBlock(engine::Node* node, engine::Node* parent, LBReader* reader,
                                  const char* name, bool setProp)
{
    ControlBlockBinding binding = parsePropTypeControlBlock(node, parent, reader);
    // Without a resolved handler the property is passed over in silence, so overriding handlers
    // can rely on a binding that has one.
    if (setProp && binding.selControlHandler != nullptr)
    {
        onHandlePropTypeControlBlock(node, parent, name, &binding, reader);
    }
}

void NodeLoader::readScaledFloat(engine::Node* node, engine::Node* parent, LBReader* reader, const char* name,
                                 bool setProp)
{
    // The parse has applied the resolution scale where the type asks for it, so handlers must not
    // multiply again.
    const float value = parsePropTypeScaledFloat(node, parent, reader);
    if (setProp)
    {
        onHandlePropTypeScaledFloat(node, parent, name, value, reader);
    }
}

void NodeLoader::readFloatPair(engine::Node* node, engine::Node* parent, LBReader* reader, const char* name,
                               bool setProp)
{
    // The pair has no type field, so no resolution scale enters here.
    const FloatPair pair = parsePropTypeFloatPair(node, parent, reader);
    if (setProp)
    {
        onHandlePropTypeFloatPair(node, parent, name, pair.data(), reader);
    }
}

// Conversions.

// ---- positions and sizes ----

engine::Vec2 NodeLoader::getAbsolutePosition(const engine::Vec2& point, int positionType,
                                             const engine::Size& containerSize, const char* /*propertyName*/)
{
    // Turns stored offsets into a position measured from the container's bottom left corner, as
    // the type demands. The examples below take a container of 480 by 320.
    const float w = containerSize.width;
    const float h = containerSize.height;
    switch (static_cast<PositionType>(positionType))
    {
    case PositionType::RELATIVE_BOTTOM_LEFT:
        return point;
    case PositionType::RELATIVE_TOP_LEFT:
        // Y counts down from the top: (10, 20) becomes (10, 300).
        return engine::Vec2(point.x, h - point.y);
    case PositionType::RELATIVE_TOP_RIGHT:
        // Both axes are mirrored: (10, 20) becomes (470, 300).
        return engine::Vec2(w - point.x, h - point.y);
    case PositionType::RELATIVE_BOTTOM_RIGHT:
        return engine::Vec2(w - point.x, point.y);
    case PositionType::PERCENT:
        // 50 and 25 give (240, 80). Fractions are cut toward zero, so 50 percent of a width of 375
        // is 187, not 187.5.
        return engine::Vec2(std::trunc(w * point.x / 100.0f), std::trunc(h * point.y / 100.0f));
    case PositionType::MULTIPLY_RESOLUTION:
    {
        const float scale = LBReader::getResolutionScale();
        // The container plays no part here: with a scale of 2, (10, 20) becomes (20, 40).
        return engine::Vec2(point.x * scale, point.y * scale);
    }
    }
    // Reached with a type that no case covers; the position is then the origin, and nothing is
    // logged.
    return engine::Vec2::ZERO;
}

engine::Size NodeLoader::getAbsoluteSize(const engine::Size& size, int sizeType,
                                         const engine::Size& containerSize)
{
    const float w = containerSize.width;
    const float h = containerSize.height;
    switch (static_cast<SizeType>(sizeType))
    {
    case SizeType::ABSOLUTE:
        return size;
    case SizeType::PERCENT:
        // In a container of 480 by 320, 50 by 25 gives 240 by 80, again with fractions cut off.
        return engine::Size(std::trunc(w * size.width / 100.0f), std::trunc(h * size.height / 100.0f));
    case SizeType::RELATIVE_CONTAINER:
        // The stored numbers are taken off the container: 20 by 40 in 480 by 320 leaves 460 by
        // 280. Nothing is clamped, so numbers larger than the container give a negative size.
        return engine::Size(w - size.width, h - size.height);
    case SizeType::HORIZONTAL_PERCENT:
        // Only the width is a percentage; the height is used as stored. The next case does the
        // reverse.
        return engine::Size(std::trunc(w * size.width / 100.0f), size.height);
    case SizeType::VERTICAL_PERCENT:
        return engine::Size(size.width, std::trunc(h * size.height / 100.0f));
    case SizeType::MULTIPLY_RESOLUTION:
    {
        const float scale = LBReader::getResolutionScale();
        return engine::Size(size.width * scale, size.height * scale);
    }
    }
    // Unlike an unknown position type, an unknown size type is logged, and the stored numbers are
    // used as they are.
    engine::log("Unknown LB type.");
    return size;
}

void NodeLoader::setRelativeScale(engine::Node* node, float scaleX, float scaleY, int scaleType,
                                  const char* /*propertyName*/)
{
    if (node == nullptr)
    {
        return;
    }
    // The factors are copies, so the caller's numbers stay unscaled. With any other type they are
    // used as stored.
    if (scaleType == static_cast<int>(ScaleType::MULTIPLY_RESOLUTION))
    {
        scaleX *= LBReader::getResolutionScale();
        scaleY *= LBReader::getResolutionScale();
    }
    node->setScaleX(scaleX);
    node->setScaleY(scaleY);
}

// Parse operations.

// ---- property readers ----

engine::Vec2 NodeLoader::parsePropTypePosition(engine::Node* node, engine::Node* parent, LBReader* reader,
                                               const char* propertyName)
{
    // Three reads in the order of the record: x, y, then the type that says how to interpret them.
    const float x = reader->readFloat();
    const float y = reader->readFloat();
    const int type = reader->readInt(false);
    // The top, right and percent types are measured against this size.
    const engine::Size containerSize = reader->getAnimationManager()->getContainerSize(parent);
    const engine::Vec2 position = getAbsolutePosition(engine::Vec2(x, y), type, containerSize, propertyName);
    // Places the node during the parse, so it is placed whatever the handler does; the base
    // handler sets the same value again.
    node->setPosition(position);
    if (isAnimated(reader, propertyName))
    {
        // The manager gets the stored x, y and type rather than the resolved position, so the type
        // is not lost for later use.
        reader->getAnimationManager()->setBaseValue(
            engine::Value(engine::ValueVector{engine::Value(x), engine::Value(y), engine::Value(type)}), node,
            propertyName);
    }
    return position;
}

engine::Vec2 NodeLoader::parsePropTypePoint(engine::Node* /*node*/, engine::Node* /*parent*/,
                                            LBReader* reader)
{
    // Read into locals one by one, because function arguments may be evaluated in any order and x
    // and y could swap.
    const float x = reader->readFloat();
    const float y = reader->readFloat();
    return engine::Vec2(x, y);
}

engine::Vec2 NodeLoader::parsePropTypeSecondaryPoint(engine::Node* node, engine::Node* parent,
                                                     LBReader* reader)
{
    return parsePropTypePoint(node, parent, reader);
}

engine::Size NodeLoader::parsePropTypeSize(engine::Node* /*node*/, engine::Node* parent, LBReader* reader)
{
    // Width, height and type, in that order; the type comes last but decides the meaning of both
    // numbers. No base value is recorded for a size.
    const float width = reader->readFloat();
    const float height = reader->readFloat();
    const int type = reader->readInt(false);
    return getAbsoluteSize(engine::Size(width, height), type,
                           reader->getAnimationManager()->getContainerSize(parent));
}

NodeLoader::FloatPair NodeLoader::parsePropTypeScale(engine::Node* node, engine::Node* /*parent*/,
                                                     LBReader* reader, const char* propertyName)
{
    float x = reader->readFloat();
    float y = reader->readFloat();
    const int type = reader->readInt(false);
    setRelativeScale(node, x, y, type, propertyName);
    if (isAnimated(reader, propertyName))
    {
        // Recorded before x and y are multiplied below, so the base value holds the stored factors
        // with their type.
        reader->getAnimationManager()->setBaseValue(
            engine::Value(engine::ValueVector{engine::Value(x), engine::Value(y), engine::Value(type)}), node,
            propertyName);
    }
    if (type == static_cast<int>(ScaleType::MULTIPLY_RESOLUTION))
    {
        // Brings the returned pair in line with what the node was given. With a stored 1.5 and a
        // resolution scale of 2, the base value keeps 1.5 while the node and the handler get 3.
        // Multiplying before setRelativeScale would give the node 6.
        x *= LBReader::getResolutionScale();
        y *= LBReader::getResolutionScale();
    }
    return FloatPair{x, y};
}

float NodeLoader::parsePropTypeFloat(engine::Node* /*node*/, engine::Node* /*parent*/, LBReader* reader)
{
    return reader->readFloat();
}

float NodeLoader::parsePropTypeDegrees(engine::Node* node, engine::Node* /*parent*/, LBReader* reader,
                                       const char* propertyName)
{
    const float degrees = reader->readFloat();
    if (isAnimated(reader, propertyName))
    {
        reader->getAnimationManager()->setBaseValue(engine::Value(degrees), node, propertyName);
    }
    return degrees;
}

float NodeLoader::parsePropTypeScaledFloat(engine::Node* /*node*/, engine::Node* /*parent*/, LBReader* reader)
{
    float value = reader->readFloat();
    const int type = reader->readInt(false);
    // Other types leave the value as stored: with a scale of 2, 12 becomes 24 only under
    // MULTIPLY_RESOLUTION.
    if (type == static_cast<int>(ScaleType::MULTIPLY_RESOLUTION))
    {
        value *= LBReader::getResolutionScale();
    }
    return value;
}

int NodeLoader::parsePropTypeInteger(engine::Node* /*node*/, engine::Node* /*parent*/, LBReader* reader)
{
    // Integer values are read with true, while the counts and types in this code use false; the
    // argument has to match how the number was stored.
    return reader->readInt(true);
}

int NodeLoader::parsePropTypeIntegerChoice(engine::Node* /*node*/, engine::Node* /*parent*/, LBReader* reader)
{
    return reader->readInt(true);
}

NodeLoader::FloatPair NodeLoader::parsePropTypeFloatVariance(engine::Node* /*node*/, engine::Node* /*parent*/,
                                                             LBReader* reader)
{
    const float value = reader->readFloat();
    const float variance = reader->readFloat();
    return FloatPair{value, variance};
}

bool NodeLoader::parsePropTypeBool(engine::Node* node, engine::Node* /*parent*/, LBReader* reader,
                                   const char* propertyName)
{
    const bool value = reader->readBool();
    if (isAnimated(reader, propertyName))
    {
        reader->getAnimationManager()->setBaseValue(engine::Value(value), node, propertyName);
    }
    return value;
}

engine::SpriteFrame* NodeLoader::parsePropTypeSpriteFrame(engine::Node* node, engine::Node* /*parent*/,
                                                          LBReader* reader, const char* propertyName)
{
    // Both names are read before any return, so the stream stays in step when there is no frame to
    // make. The sheet comes first and may be empty.
    const std::string spriteSheet = reader->readCachedString();
    const std::string spriteFile = reader->readCachedString();
    if (spriteFile.empty() || reader->hasFailed())
    {
        // An empty file name means no frame, and no object is recorded for an animated property
        // either.
        return nullptr;
    }
    engine::SpriteFrame* spriteFrame = nullptr;
    if (spriteSheet.empty())
    {
        // Without a sheet the file is an image of its own, and the whole texture becomes the
        // frame: a 64 by 32 image gives the rectangle (0, 0, 64, 32).
        const std::string path = reader->getRootPath() + spriteFile;
        engine::TextureCache* textures = engine::Director::getInstance()->getTextureCache();
        // The conditional covers both tests: addImage runs only with a texture cache and a path
        // that isSafeFileName accepts; otherwise the frame stays null.
        engine::Texture2D* texture =
            textures != nullptr && LBReader::isSafeFileName(path) ? textures->addImage(path) : nullptr;
        if (texture != nullptr)
        {
            const engine::Size size = texture->getContentSize();
            spriteFrame = engine::SpriteFrame::createWithTexture(
                texture, engine::Rect(0.0f, 0.0f, size.width, size.height));
        }
    }
    else
    {
        const std::string sheet = reader->getRootPath() + spriteSheet;
        engine::SpriteFrameCache* frameCache = engine::SpriteFrameCache::getInstance();
        // Taken by reference, so the insert below is seen by later properties read through this
        // reader and a sheet is not loaded again for each frame.
        std::set<std::string>& loaded = reader->getLoadedSpriteSheets();
        if (loaded.find(sheet) == loaded.end() && LBReader::isSafeFileName(sheet))
        {
            frameCache->addSpriteFramesWithFile(sheet);
            loaded.insert(sheet);
        }
        // Looked up by frame name alone, so frame names have to be unique across the loaded
        // sheets.
        spriteFrame = frameCache->getSpriteFrameByName(spriteFile);
    }
    if (isAnimated(reader, propertyName))
    {
        // The manager gets the frame as an object, not as a base value, and gets null too when
        // loading failed.
        reader->getAnimationManager()->setObject(spriteFrame, node, propertyName);
    }
    return spriteFrame;
}

engine::Animation* NodeLoader::parsePropTypeAnimation(engine::Node* /*node*/, engine::Node* /*parent*/,
                                                      LBReader* reader)
{
    // The file name is read first and the animation name second. lastPathComponent is applied to
    // the joined path, root path included.
    const std::string animationFile =
        LBReader::lastPathComponent(reader->getRootPath() + reader->readCachedString());
    const std::string animationName = LBReader::lastPathComponent(reader->readCachedString());
    if (animationName.empty() || reader->hasFailed())
    {
        return nullptr;
    }
    engine::AnimationCache* cache = engine::AnimationCache::getInstance();
    // With no file to load, the animation must already be in the cache under its name.
    if (!animationFile.empty() && LBReader::isSafeFileName(animationFile))
    {
        cache->addAnimationsWithFile(animationFile);
    }
    return cache->getAnimation(animationName);
}

engine::Texture2D* NodeLoader::parsePropTypeTexture(engine::Node* /*node*/, engine::Node* /*parent*/,
                                                    LBReader* reader)
{
    const std::string file = reader->readCachedString();
    if (file.empty() || reader->hasFailed())
    {
        return nullptr;
    }
    // Joined only after the test for an empty name; otherwise the bare root path would pass as a
    // file.
    const std::string path = reader->getRootPath() + file;
    engine::TextureCache* textures = engine::Director::getInstance()->getTextureCache();
    return textures != nullptr && LBReader::isSafeFileName(path) ? textures->addImage(path) : nullptr;
}

unsigned char NodeLoader::parsePropTypeByte(engine::Node* node, engine::Node* /*parent*/, LBReader* reader,
                                            const char* propertyName)
{
    const unsigned char value = reader->readByte();
    if (isAnimated(reader, propertyName))
    {
        reader->getAnimationManager()->setBaseValue(engine::Value(value), node, propertyName);
    }
    return value;
}

engine::Color3B NodeLoader::parsePropTypeColor3(engine::Node* node, engine::Node* /*parent*/,
                                                LBReader* reader, const char* propertyName)
{
    // Separate reads keep the red, green, blue order, which constructor arguments would not
    // guarantee.
    const unsigned char r = reader->readByte();
    const unsigned char g = reader->readByte();
    const unsigned char b = reader->readByte();
    if (isAnimated(reader, propertyName))
    {
        // A map keyed by channel, unlike the positional list used for positions and scales, so
        // whoever reads this base value has to look the channels up by name.
        reader->getAnimationManager()->setBaseValue(
            engine::Value(
                engine::ValueMap{{"r", engine::Value(r)}, {"g", engine::Value(g)}, {"b", engine::Value(b)}}),
            node, propertyName);
    }
    return engine::Color3B(r, g, b);
}

std::array<engine::Color4F, 2>
NodeLoader::parsePropTypeColorVariance(engine::Node* /*node*/, engine::Node* /*parent*/, LBReader* reader)
{
    // Filled in stored order: values 0 to 3 make the first colour and 4 to 7 the second.
    float values[8];
    for (float& value : values)
    {
        value = reader->readFloat();
    }
    return {engine::Color4F(values[0], values[1], values[2], values[3]),
            engine::Color4F(values[4], values[5], values[6], values[7])};
}

std::array<bool, 2> NodeLoader::parsePropTypeFlip(engine::Node* /*node*/, engine::Node* /*parent*/,
                                                  LBReader* reader)
{
    const bool x = reader->readBool();
    const bool y = reader->readBool();
    return {x, y};
}

engine::BlendFunc NodeLoader::parsePropTypeBlendFunc(engine::Node* /*node*/, engine::Node* /*parent*/,
                                                     LBReader* reader)
{
    // Source factor first, then destination. The numbers are cast unchanged, so the document must
    // hold values that OpenGL knows.
    const int source = reader->readInt(false);
    const int destination = reader->readInt(false);
    return engine::BlendFunc{static_cast<GLenum>(source), static_cast<GLenum>(destination)};
}

std::string NodeLoader::parsePropTypeFontFile(engine::Node* /*node*/, engine::Node* /*parent*/,
                                              LBReader* reader)
{
    return reader->readCachedString();
}

std::string NodeLoader::parsePropTypeString(engine::Node* /*node*/, engine::Node* /*parent*/,
                                            LBReader* reader)
{
    return reader->readCachedString();
}

std::string NodeLoader::parsePropTypeText(engine::Node* /*node*/, engine::Node* /*parent*/, LBReader* reader)
{
    return reader->readCachedString();
}

std::string NodeLoader::parsePropTypeFontName(engine::Node* /*node*/, engine::Node* /*parent*/,
                                              LBReader* reader)
{
    return reader->readCachedString();
}

BlockBinding NodeLoader::parsePropTypeBlock(engine::Node* node, engine::Node* /*parent*/, LBReader* reader)
{
    // Name and target type are both read before the first return, so the stream position does not
    // depend on the outcome.
    const std::string selectorName = reader->readCachedString();
    const int targetType = reader->readInt(false);
    BlockBinding binding;
    // The untouched binding tells readBlock that nothing was resolved; this relies on its handler
    // being null by default.
    if (targetType == static_cast<int>(TargetType::NONE) || reader->hasFailed())
    {
        return binding;
    }
    // For a script-controlled document no native selector is looked up. The callback is noted for
    // the script, and the binding is returned empty.
    if (reader->isScriptControlled())
    {
        // Without this test addScriptCallback would file any other target type under the owner.
        if (targetType == static_cast<int>(TargetType::DOCUMENT_ROOT) ||
            targetType == static_cast<int>(TargetType::OWNER))
        {
            // A menu callback's record holds no control events, so a fixed 1 fills their place and
            // the three lists keep equal numbers of entries.
            addScriptCallback(reader, targetType, node, selectorName, 1);
        }
        return binding;
    }
    engine::Ref* target = reader->getTarget(targetType);
    // Resolving needs both a target object and a name; if either is missing, the property counts
    // as unresolved.
    if (target == nullptr || selectorName.empty())
    {
        return binding;
    }
    const SEL_MenuHandler handler =
        resolveSelector(reader, target, selectorName, &LBSelectorResolver::onResolveLBMenuItemSelector);
    if (handler != nullptr)
    {
        // Handler and target are set together, so a handler that is not null comes with a target
        // that is not null.
        binding.selMenuHandler = handler;
        binding.target = target;
    }
    return binding;
}

ControlBlockBinding NodeLoader::parsePropTypeControlBlock(engine::Node* node, engine::Node* /*parent*/,
                                                          LBReader* reader)
{
    // The record is one field longer than a menu callback's: the control events follow the target
    // type and also have to be read before any return.
    const std::string selectorName = reader->readCachedString();
    const int targetType = reader->readInt(false);
    const int controlEvents = reader->readInt(false);
    ControlBlockBinding binding;
    if (targetType == static_cast<int>(TargetType::NONE) || reader->hasFailed())
    {
        return binding;
    }
    if (reader->isScriptControlled())
    {
        addScriptCallback(reader, targetType, node, selectorName, controlEvents);
        return binding;
    }
    engine::Ref* target = reader->getTarget(targetType);
    if (target == nullptr || selectorName.empty())
    {
        return binding;
    }
    const SEL_ControlHandler handler =
        resolveSelector(reader, target, selectorName, &LBSelectorResolver::onResolveLBControlSelector);
    if (handler != nullptr)
    {
        // readControlBlock tests the handler alone, so target and events have to be filled in
        // whenever the handler is.
        binding.selControlHandler = handler;
        binding.target = target;
        binding.controlEvents = controlEvents;
    }
    return binding;
}

engine::Node* NodeLoader::parsePropTypeLayoutFile(engine::Node* /*node*/, engine::Node* parent,
                                                  LBReader* reader)
{
    const std::string file = reader->readCachedString();
    if (reader->hasFailed())
    {
        return nullptr;
    }
    // The stored extension gives way to .lbin, so "Panel.lb" opens "Panel.lbin" under the root
    // path.
    const std::string path = LBReader::deletePathExtension(reader->getRootPath() + file) + ".lbin";
    if (!LBReader::isSafeFileName(path))
    {
        // The handler still runs, with a null root, so an override has to cope with that.
        return nullptr;
    }
    // The document root has no parent here; its nested document is placed against the root container.
    const engine::Size containerSize = reader->getAnimationManager()->getContainerSize(parent);
    return reader->readNestedDocument(path, containerSize);
}

NodeLoader::FloatPair NodeLoader::parsePropTypeFloatPair(engine::Node* /*node*/, engine::Node* /*parent*/,
                                                         LBReader* reader)
{
    const float x = reader->readFloat();
    const float y = reader->readFloat();
    return FloatPair{x, y};
}

// Base handlers.

// ---- property setters ----

void NodeLoader::onHandlePropTypePosition(engine::Node* node, engine::Node* /*parent*/,
                                          const char* propertyName, const engine::Vec2& position,
                                          LBReader* /*reader*/)
{
    if (std::string(propertyName) == "position")
    {
        node->setPosition(position);
    }
    else
    {
        unexpectedProperty(propertyName);
    }
}

void NodeLoader::onHandlePropTypePoint(engine::Node* node, engine::Node* /*parent*/, const char* propertyName,
                                       const engine::Vec2& point, LBReader* /*reader*/)
{
    if (std::string(propertyName) == "anchorPoint")
    {
        node->setAnchorPoint(point);
    }
    else
    {
        unexpectedProperty(propertyName);
    }
}

void NodeLoader::onHandlePropTypeSecondaryPoint(engine::Node* /*node*/, engine::Node* /*parent*/,
                                                const char* propertyName, const engine::Vec2& /*point*/,
                                                LBReader* /*reader*/)
{
    // The base knows no secondary point, so a subclass that expects one must take it before
    // passing the rest on. The same goes for the other handlers here that do nothing but log.
    unexpectedProperty(propertyName);
}

void NodeLoader::onHandlePropTypeSize(engine::Node* node, engine::Node* /*parent*/, const char* propertyName,
                                      const engine::Size& size, LBReader* /*reader*/)
{
    if (std::string(propertyName) == "contentSize")
    {
        node->setContentSize(size);
    }
    else
    {
        unexpectedProperty(propertyName);
    }
}

void NodeLoader::onHandlePropTypeScale(engine::Node* node, engine::Node* /*parent*/, const char* propertyName,
                                       const float* scale, LBReader* /*reader*/)
{
    if (std::string(propertyName) == "scale")
    {
        // Both factors already include the resolution scale, so this matches what setRelativeScale
        // set during the parse.
        node->setScaleX(scale[0]);
        node->setScaleY(scale[1]);
    }
    else
    {
        unexpectedProperty(propertyName);
    }
}

void NodeLoader::onHandlePropTypeFloatPair(engine::Node* node, engine::Node* /*parent*/,
                                           const char* propertyName, const float* values,
                                           LBReader* /*reader*/)
{
    if (std::string(propertyName) == "skew")
    {
        node->setSkewX(values[0]);
        node->setSkewY(values[1]);
    }
    else
    {
        unexpectedProperty(propertyName);
    }
}

void NodeLoader::onHandlePropTypeFloat(engine::Node* /*node*/, engine::Node* /*parent*/,
                                       const char* propertyName, float value, LBReader* /*reader*/)
{
    // The base knows no float property by name, so it keeps the value under the name it came with.
    // A second value with the same name replaces the first, and loadNode empties the map for the
    // next node.
    _customProperties[propertyName] = engine::Value(value);
}

void NodeLoader::onHandlePropTypeDegrees(engine::Node* node, engine::Node* /*parent*/,
                                         const char* propertyName, float degrees, LBReader* /*reader*/)
{
    // "rotation" turns the node as a whole, while "rotationX" and "rotationY" each go to the skew
    // setter of one axis.
    const std::string name = propertyName;
    if (name == "rotation")
    {
        node->setRotation(degrees);
    }
    else if (name == "rotationX")
    {
        node->setRotationSkewX(degrees);
    }
    else if (name == "rotationY")
    {
        node->setRotationSkewY(degrees);
    }
    else
    {
        unexpectedProperty(propertyName);
    }
}

void NodeLoader::onHandlePropTypeScaledFloat(engine::Node* /*node*/, engine::Node* /*parent*/,
                                             const char* propertyName, float /*value*/, LBReader* /*reader*/)
{
    unexpectedProperty(propertyName);
}

void NodeLoader::onHandlePropTypeInteger(engine::Node* node, engine::Node* /*parent*/,
                                         const char* propertyName, int value, LBReader* /*reader*/)
{
    // Names other than "tag" are kept rather than reported, so a misspelt one leaves no log entry.
    if (std::string(propertyName) == "tag")
    {
        node->setTag(value);
    }
    else
    {
        _customProperties[propertyName] = engine::Value(value);
    }
}

void NodeLoader::onHandlePropTypeIntegerChoice(engine::Node* /*node*/, engine::Node* /*parent*/,
                                               const char* propertyName, int /*value*/, LBReader* /*reader*/)
{
    unexpectedProperty(propertyName);
}

void NodeLoader::onHandlePropTypeFloatVariance(engine::Node* /*node*/, engine::Node* /*parent*/,
                                               const char* propertyName, const float* /*values*/,
                                               LBReader* /*reader*/)
{
    unexpectedProperty(propertyName);
}

void NodeLoader::onHandlePropTypeBool(engine::Node* node, engine::Node* /*parent*/, const char* propertyName,
                                      bool value, LBReader* /*reader*/)
{
    // A subclass that wants a switch ignored has to stop it before this point, as LayerLoader does
    // for the mouse and keyboard ones; otherwise it is kept as a custom property.
    const std::string name = propertyName;
    if (name == "visible")
    {
        node->setVisible(value);
    }
    else if (name == "ignoreAnchorPointForPosition")
    {
        node->ignoreAnchorPointForPosition(value);
    }
    else
    {
        _customProperties[propertyName] = engine::Value(value);
    }
}

void NodeLoader::onHandlePropTypeSpriteFrame(engine::Node* /*node*/, engine::Node* /*parent*/,
                                             const char* propertyName, engine::SpriteFrame* /*spriteFrame*/,
                                             LBReader* /*reader*/)
{
    unexpectedProperty(propertyName);
}

void NodeLoader::onHandlePropTypeAnimation(engine::Node* /*node*/, engine::Node* /*parent*/,
                                           const char* propertyName, engine::Animation* /*animation*/,
                                           LBReader* /*reader*/)
{
    unexpectedProperty(propertyName);
}

void NodeLoader::onHandlePropTypeTexture(engine::Node* /*node*/, engine::Node* /*parent*/,
                                         const char* propertyName, engine::Texture2D* /*texture*/,
                                         LBReader* /*reader*/)
{
    unexpectedProperty(propertyName);
}

void NodeLoader::onHandlePropTypeByte(engine::Node* node, engine::Node* /*parent*/, const char* propertyName,
                                      unsigned char value, LBReader* /*reader*/)
{
    // takesTint is asked first, so a loader that answers false does not set the opacity and logs
    // the name instead. If it answers true, only a name other than "opacity" is logged.
    if (!takesTint() || !applyOpacityProperty(node, propertyName, value))
    {
        unexpectedProperty(propertyName);
    }
}

void NodeLoader::onHandlePropTypeColor3(engine::Node* node, engine::Node* /*parent*/,
                                        const char* propertyName, const engine::Color3B& color,
                                        LBReader* /*reader*/)
{
    if (!takesTint() || !applyColorProperty(node, propertyName, color))
    {
        unexpectedProperty(propertyName);
    }
}

void NodeLoader::onHandlePropTypeColorVariance(engine::Node* /*node*/, engine::Node* /*parent*/,
                                               const char* propertyName, const engine::Color4F* /*colors*/,
                                               LBReader* /*reader*/)
{
    unexpectedProperty(propertyName);
}

void NodeLoader::onHandlePropTypeFlip(engine::Node* /*node*/, engine::Node* /*parent*/,
                                      const char* propertyName, const bool* /*flip*/, LBReader* /*reader*/)
{
    unexpectedProperty(propertyName);
}

void NodeLoader::onHandlePropTypeBlendFunc(engine::Node* node, engine::Node* /*parent*/,
                                           const char* propertyName, const engine::BlendFunc& blendFunc,
                                           LBReader* /*reader*/)
{
    // Three things have to hold: takesTint, a node with BlendProtocol and the name "blendFunc". If
    // one is missing, the property is logged and the blending stays as it is.
    if (!takesTint() || !applyBlendFuncProperty(node, propertyName, blendFunc))
    {
        unexpectedProperty(propertyName);
    }
}

void NodeLoader::onHandlePropTypeFontFile(engine::Node* /*node*/, engine::Node* /*parent*/,
                                          const char* propertyName, const char* /*fontFile*/,
                                          LBReader* /*reader*/)
{
    unexpectedProperty(propertyName);
}

void NodeLoader::onHandlePropTypeString(engine::Node* /*node*/, engine::Node* /*parent*/,
                                        const char* propertyName, const char* value, LBReader* /*reader*/)
{
    // Kept like plain floats, whereas the base logs texts, font names and font files.
    _customProperties[propertyName] = engine::Value(value);
}

void NodeLoader::onHandlePropTypeText(engine::Node* /*node*/, engine::Node* /*parent*/,
                                      const char* propertyName, const char* /*text*/, LBReader* /*reader*/)
{
    unexpectedProperty(propertyName);
}

void NodeLoader::onHandlePropTypeFontName(engine::Node* /*node*/, engine::Node* /*parent*/,
                                          const char* propertyName, const char* /*fontName*/,
                                          LBReader* /*reader*/)
{
    unexpectedProperty(propertyName);
}

void NodeLoader::onHandlePropTypeBlock(engine::Node* /*node*/, engine::Node* /*parent*/,
                                       const char* propertyName, BlockBinding* /*binding*/,
                                       LBReader* /*reader*/)
{
    // Runs with a null binding too. A "block" property on a node that is not a menu item also ends
    // here.
    unexpectedProperty(propertyName);
}

void NodeLoader::onHandlePropTypeControlBlock(engine::Node* /*node*/, engine::Node* /*parent*/,
                                              const char* propertyName, ControlBlockBinding* /*binding*/,
                                              LBReader* /*reader*/)
{
    // readControlBlock calls this only with a resolved handler, so an unresolved control callback
    // is not logged here.
    unexpectedProperty(propertyName);
}

void NodeLoader::onHandlePropTypeLayoutFile(engine::Node* /*node*/, engine::Node* /*parent*/,
                                            const char* propertyName, engine::Node* /*layoutRoot*/,
                                            LBReader* /*reader*/)
{
    // The nested document has been read by now, but the base neither attaches nor keeps its root;
    // a loader that wants it must override this.
    unexpectedProperty(propertyName);
}

} // namespace layoutreader
