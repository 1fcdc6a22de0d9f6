#pragma once

// The in-memory form of a compiled layout document, shared by the text parser, the text printer, the byte
// encoder and the byte decoder. It keeps every choice the bytes can make (float tags, string-cache order), so
// that a decoded document encodes back to the same bytes.

#include <cstdint>
#include <string>
#include <vector>

namespace layoutc
{

// A float as stored: tags 0..3 are constants, tag 4 a signed integer code, tags 5 and up four raw bytes.
struct FloatCode
{
    uint8_t tag = 0;
    int32_t code = 0;  // tag 4
    uint32_t bits = 0; // tags 5 and up

    float value() const;
    // The shortest encoding of a value: the constant tags, an integer code for whole numbers of moderate
    // size, else the raw bytes (which keep -0.0 and NaN exact).
    static FloatCode of(float value);
    // True when `of(value())` gives this very encoding, so the plain number stands for it in text.
    bool isCanonical() const;
    bool operator==(const FloatCode& other) const;
};

// One value field of a property or keyframe. Which member counts depends on the field kind.
struct Field
{
    char kind = 0; // see FieldKind
    FloatCode f;
    int64_t i = 0; // integer codes, bools, bytes
    std::string s;
};

// Field kinds in the type signatures. Lower-case letters are plain encodings; upper-case ones are unsigned
// integer codes with names in text (and P/Z/C may be left out, meaning 0).
namespace FieldKind
{
constexpr char FLOAT = 'f';
constexpr char SIGNED = 'i';
constexpr char UNSIGNED = 'u';
constexpr char BOOL = 'b';
constexpr char BYTE = 'y';
constexpr char STRING = 's';
constexpr char POSITION_TYPE = 'P';
constexpr char SIZE_TYPE = 'Z';
constexpr char SCALE_TYPE = 'C';
constexpr char TARGET = 'T';
constexpr char BLEND = 'B';
constexpr char EVENTS = 'E';
} // namespace FieldKind

struct Property
{
    uint32_t type = 0;
    std::string name;
    uint8_t platform = 0;
    std::vector<Field> fields;
    int line = 0;
};

struct Keyframe
{
    FloatCode time;
    uint32_t easing = 0;
    FloatCode option; // only when the easing carries one
    std::vector<Field> value;
};

struct AnimatedProperty
{
    std::string name;
    uint32_t type = 0;
    std::vector<Keyframe> keyframes;
    int line = 0;
};

struct NodeTimeline
{
    uint32_t sequenceId = 0;
    std::vector<AnimatedProperty> properties;
    int line = 0;
};

struct Node
{
    std::string className;
    std::string controller; // written only in script-controlled documents
    uint32_t memberType = 0;
    std::string memberName; // written only when memberType != 0
    std::vector<NodeTimeline> timelines;
    std::vector<Property> properties;
    std::vector<Property> extras;
    std::vector<Node> children;
    int line = 0;
};

struct CallbackKey
{
    FloatCode time;
    std::string name;
    uint32_t target = 0;
};

struct SoundKey
{
    FloatCode time;
    std::string file;
    FloatCode pitch;
    FloatCode pan;
    FloatCode gain;
};

struct Sequence
{
    FloatCode duration;
    std::string name;
    uint32_t id = 0;
    int32_t chainedId = -1;
    std::vector<CallbackKey> callbacks;
    std::vector<SoundKey> sounds;
    int line = 0;
};

struct Document
{
    uint32_t version = 5;
    bool scriptControlled = false;
    // Leading string-cache entries in this order; the rest are entered on first use in file order.
    std::vector<std::string> strings;
    std::vector<Sequence> sequences;
    int32_t autoPlayId = -1;
    Node root;
};

// The property types: name in text, value signature, keyframe value signature.
struct PropertyTypeInfo
{
    const char* name;
    const char* signature;
    const char* keyframeSignature;
};
constexpr uint32_t PROPERTY_TYPE_COUNT = 28;
// Null for numbers outside the format.
const PropertyTypeInfo* propertyTypeInfo(uint32_t type);
// Keyframe value signature of any type number ("" for types whose keyframes carry no value).
const char* keyframeSignature(uint32_t type);

} // namespace layoutc
