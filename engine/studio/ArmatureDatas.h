#pragma once

#include <string>
#include <vector>

#include "engine/core/Map.h"
#include "engine/core/Ref.h"
#include "engine/core/Vector.h"
#include "engine/math/Color.h"
#include "engine/math/Vec2.h"

// The records an armature file is read into. Readers build them once; containers own them afterwards and
// nothing changes them: the runtime works on records of its own.
namespace studio
{

// A pose: position, skews (radians) and scales, draw order and an optional colour. Colour members are plain
// ints because differences go negative and colour transforms may exceed 255.
class BaseData : public engine::Ref
{
public:
    static BaseData* create();
    BaseData() = default;
    ~BaseData() override = default;

    // Every transform and colour member; not the reference count.
    virtual void copy(const BaseData* other);
    // This record becomes the change from `from` to `to`. zOrder and tweenRotation stay as they are.
    virtual void setToDifference(const BaseData* from, const BaseData* to, bool limitRotation);
    virtual void setColor(const engine::Color4B& color);
    // The low 8 bits of each channel.
    virtual engine::Color4B getColor() const;

    float x = 0.0f;
    float y = 0.0f;
    int zOrder = 0;
    float skewX = 0.0f;
    float skewY = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    // Whole turns added when tweening towards this record.
    float tweenRotation = 0.0f;
    bool hasColor = false;
    int a = 255;
    int r = 255;
    int g = 255;
    int b = 255;
};

enum DisplayType
{
    CS_DISPLAY_SPRITE = 0,
    CS_DISPLAY_ARMATURE = 1,
    CS_DISPLAY_PARTICLE = 2,
    CS_DISPLAY_NONE = 3,
};

class DisplayData : public engine::Ref
{
public:
    static DisplayData* create();
    DisplayData() = default;
    ~DisplayData() override = default;

    virtual void copy(const DisplayData* other);

    int displayType = CS_DISPLAY_NONE;
    std::string displayName;
};

// displayName is the sprite-frame name; skinTransform places the skin relative to its bone.
class SpriteDisplayData : public DisplayData
{
public:
    static SpriteDisplayData* create();
    SpriteDisplayData() { displayType = CS_DISPLAY_SPRITE; }

    void copy(const DisplayData* other) override;

    // Held by value: never shared, never reference counted on its own.
    BaseData skinTransform;
};

// displayName is the nested armature's name.
class ArmatureDisplayData : public DisplayData
{
public:
    static ArmatureDisplayData* create();
    ArmatureDisplayData() { displayType = CS_DISPLAY_ARMATURE; }
};

// displayName is the particle file path.
class ParticleDisplayData : public DisplayData
{
public:
    static ParticleDisplayData* create();
    ParticleDisplayData() { displayType = CS_DISPLAY_PARTICLE; }
};

class BoneData : public BaseData
{
public:
    static BoneData* create();
    virtual bool init() { return true; }

    void appendDisplay(DisplayData* display);
    // Null outside the list.
    DisplayData* getDisplayData(int index) const;

    std::string name;
    std::string parentName;
    engine::Vector<DisplayData*> displays;
};

class ArmatureData : public engine::Ref
{
public:
    static ArmatureData* create();
    bool init() { return true; }

    // Replaces (and releases) a bone of the same name.
    void addBone(BoneData* bone);
    BoneData* getBone(const std::string& boneName) const { return bones.at(boneName); }

    std::string name;
    engine::Map<std::string, BoneData*> bones;
    float version = 0.1f;
};

// One key frame of one bone in one movement.
class FrameData : public BaseData
{
public:
    static FrameData* create();
    FrameData();
    ~FrameData() override;

    // The base copy, plus duration, display index, easing (deep copy of its parameters), blend and tween
    // flag when `other` is a key frame too. frameIndex and the names are not copied.
    void copy(const BaseData* other) override;

    // The parameters for the easing curve, or null when there are too few for it (a custom curve needs
    // eight values; the others read at most one).
    const float* easingParamsFor(int tweenType) const;
    // Replaces the parameters with a copy of `count` values (none when count is 0 or less).
    void setEasingParams(const float* values, int count);

    int frameIndex = 0;
    int duration = 1;
    int tweenEasing = 0;
    int easingParamCount = 0;
    float* easingParams = nullptr;
    bool tweenEnabled = true;
    int displayIndex = 0;
    engine::BlendFunc blendFunc;
    std::string eventName;
    std::string movementName;
    std::string soundName;
    std::string soundEffectName;
};

// The key frames of one bone in one movement, in time order.
class MovementBoneData : public engine::Ref
{
public:
    static MovementBoneData* create();
    virtual bool init() { return true; }

    void addFrame(FrameData* frame);
    // Null outside the list.
    FrameData* getFrame(int index) const;

    float delay = 0.0f;
    float scale = 1.0f;
    // Total frames of the key frames.
    float duration = 0.0f;
    std::string name;
    engine::Vector<FrameData*> frames;
};

// One named movement (clip).
class MovementData : public engine::Ref
{
public:
    static MovementData* create();

    void addBoneMovement(MovementBoneData* boneMovement);
    MovementBoneData* getBoneMovement(const std::string& boneName) const
    {
        return boneMovements.at(boneName);
    }

    std::string name;
    int duration = 0;
    float scale = 1.0f;
    int durationTo = 0;
    int durationTween = 0;
    bool loop = true;
    int tweenEasing = 0;
    engine::Map<std::string, MovementBoneData*> boneMovements;
};

// Every movement of one armature.
class AnimationData : public engine::Ref
{
public:
    static AnimationData* create();

    // Replaces a movement of the same name; the name is listed again all the same.
    void addMovement(MovementData* movement);
    MovementData* getMovement(const std::string& movementName) const { return movements.at(movementName); }
    size_t getMovementCount() const { return movements.size(); }

    std::string name;
    engine::Map<std::string, MovementData*> movements;
    std::vector<std::string> movementNames;
};

// One collision polygon.
class ContourData : public engine::Ref
{
public:
    static ContourData* create();
    virtual bool init() { return true; }
    virtual void addVertex(const engine::Vec2& vertex);

    std::vector<engine::Vec2> vertices;
};

// One sub-image of a texture atlas; the pivot is a fraction of the size.
class TextureData : public engine::Ref
{
public:
    static TextureData* create();
    virtual bool init() { return true; }

    void addContour(ContourData* contour);

    float height = 0.0f;
    float width = 0.0f;
    float pivotX = 0.5f;
    float pivotY = 0.5f;
    std::string name;
    engine::Vector<ContourData*> contours;
};

} // namespace studio
