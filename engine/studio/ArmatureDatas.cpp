/*
 * Creates, fills and copies the records that describe skeletons, key frames and textures. The
 * create factories return autoreleased objects, and the add methods hand records to containers;
 * the maps are keyed by the record's name at that moment, so the name must be set first. Poses
 * build on BaseData: copy transfers one, setToDifference turns two into a change to be tweened,
 * and FrameData adds timing and an easing array of its own.
 */
#include "engine/studio/ArmatureDatas.h"

#include <cstring>
#include <new>

#include "engine/actions/TweenFunction.h"
#include "engine/studio/Autoreleased.h"

namespace studio
{

namespace
{

// The initialiser passed here accepts everything, so null comes back only when the allocation
// failed, and a record's own init() is not called.
template <class T> T* createAutoreleased()
{
    return initAutoreleased(new (std::nothrow) T(), [](T*) { return true; });
}

constexpr double kPi = 3.141592653589793;

} // namespace

// ---------------------------------------------------------------------------------------------------------
// BaseData

BaseData* BaseData::create()
{
    return createAutoreleased<BaseData>();
}

void BaseData::copy(const BaseData* other)
{
    x = other->x;
    y = other->y;
    zOrder = other->zOrder;
    skewX = other->skewX;
    skewY = other->skewY;
    scaleX = other->scaleX;
    scaleY = other->scaleY;
    tweenRotation = other->tweenRotation;
    hasColor = other->hasColor;
    a = other->a;
    r = other->r;
    g = other->g;
    b = other->b;
}

void BaseData::setToDifference(const BaseData* from, const BaseData* to, bool limitRotation)
{
    x = to->x - from->x;
    y = to->y - from->y;
    scaleX = to->scaleX - from->scaleX;
    scaleY = to->scaleY - from->scaleY;
    skewX = to->skewX - from->skewX;
    skewY = to->skewY - from->skewY;

    // A colour flag already set on this record counts as well, so it stays set through later
    // calls. Differences may be negative: alpha from 255 to 55 gives -200.
    if (hasColor || from->hasColor || to->hasColor)
    {
        a = to->a - from->a;
        r = to->r - from->r;
        g = to->g - from->g;
        b = to->b - from->b;
        hasColor = true;
    }
    else
    {
        // Zero rather than the default 255, since this record now holds a change.
        a = r = g = b = 0;
        hasColor = false;
    }

    // One correction per skew is enough for differences of up to one and a half turns. From 3.0 to
    // -3.0 the plain difference is -6.0, which becomes about 0.283 after a full turn is added.
    if (limitRotation)
    {
        // The short way round: keep each skew change within half a turn.
        for (float* skew : {&skewX, &skewY})
        {
            if (*skew > kPi)
            {
                *skew -= 6.2831855f;
            }
            if (*skew < -kPi)
            {
                *skew += 6.2831855f;
            }
        }
    }

    // Comes after the limiting, which would otherwise take extra turns away again. A tweenRotation
    // of 1 adds about 6.283 to skewX and takes as much from skewY, since a rotation moves the two
    // skews in opposite directions.
    if (to->tweenRotation != 0.0f)
    {
        const double turns = to->tweenRotation * kPi * 2;
        skewX = static_cast<float>(skewX + turns);
        skewY = static_cast<float>(skewY - turns);
    }
}

void BaseData::setColor(const engine::Color4B& color)
{
    r = color.r;
    g = color.g;
    b = color.b;
    a = color.a;
}

engine::Color4B BaseData::getColor() const
{
    // Masking wraps instead of clamping: 300 becomes 44 and -1 becomes 255.
    return engine::Color4B(static_cast<GLubyte>(r & 0xff), static_cast<GLubyte>(g & 0xff),
                           static_cast<GLubyte>(b & 0xff), static_cast<GLubyte>(a & 0xff));
}

// ---------------------------------------------------------------------------------------------------------
// Displays

DisplayData* DisplayData::create()
{
    return createAutoreleased<DisplayData>();
}

void DisplayData::copy(const DisplayData* other)
{
    displayName = other->displayName;
    displayType = other->displayType;
}

SpriteDisplayData* SpriteDisplayData::create()
{
    return createAutoreleased<SpriteDisplayData>();
}

void SpriteDisplayData::copy(const DisplayData* other)
{
    DisplayData::copy(other);
    // A record of another kind gives its name and type only, and skinTransform keeps its old
    // value.
    if (const auto* sprite = dynamic_cast<const SpriteDisplayData*>(other))
    {
        skinTransform.copy(&sprite->skinTransform);
    }
}

ArmatureDisplayData* ArmatureDisplayData::create()
{
    return createAutoreleased<ArmatureDisplayData>();
}

ParticleDisplayData* ParticleDisplayData::create()
{
    return createAutoreleased<ParticleDisplayData>();
}

// ---------------------------------------------------------------------------------------------------------
// Skeleton

BoneData* BoneData::create()
{
    return createAutoreleased<BoneData>();
}

void BoneData::appendDisplay(DisplayData* display)
{
    displays.pushBack(display);
}

DisplayData* BoneData::getDisplayData(int index) const
{
    // Null outside the list.
    return displays.at(index);
}

ArmatureData* ArmatureData::create()
{
    return createAutoreleased<ArmatureData>();
}

void ArmatureData::addBone(BoneData* bone)
{
    bones.insert(bone->name, bone);
}

// ---------------------------------------------------------------------------------------------------------
// Animation

FrameData* FrameData::create()
{
    return createAutoreleased<FrameData>();
}

FrameData::FrameData() : blendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA} {}

FrameData::~FrameData()
{
    delete[] easingParams;
}

void FrameData::copy(const BaseData* other)
{
    BaseData::copy(other);
    const auto* frame = dynamic_cast<const FrameData*>(other);
    // A plain pose has no timing to copy. Copying a frame onto itself must stop here because
    // setEasingParams frees the old array before it reads the source.
    if (frame == nullptr || frame == this)
    {
        return;
    }
    duration = frame->duration;
    displayIndex = frame->displayIndex;
    tweenEasing = frame->tweenEasing;
    setEasingParams(frame->easingParams, frame->easingParamCount);
    blendFunc = frame->blendFunc;
    tweenEnabled = frame->tweenEnabled;
}

void FrameData::setEasingParams(const float* values, int count)
{
    // The values must not point into the current array, which is freed first. Pointer and count
    // are reset together, so an early return or a failed allocation leaves a consistent record
    // without parameters.
    delete[] easingParams;
    easingParams = nullptr;
    easingParamCount = 0;
    if (count <= 0 || values == nullptr)
    {
        return;
    }
    easingParams = new (std::nothrow) float[static_cast<size_t>(count)];
    if (easingParams != nullptr)
    {
        std::memcpy(easingParams, values, sizeof(float) * static_cast<size_t>(count));
        easingParamCount = count;
    }
}

const float* FrameData::easingParamsFor(int tweenType) const
{
    // The custom curve reads four control points (eight values); the elastic ones read their period.
    const int needed = tweenType == engine::tweenfunc::CustomEasing ? 8 : 1;
    // A custom curve with six values gets null, while another easing type with one value gets the
    // array.
    return easingParamCount >= needed ? easingParams : nullptr;
}

MovementBoneData* MovementBoneData::create()
{
    return createAutoreleased<MovementBoneData>();
}

void MovementBoneData::addFrame(FrameData* frame)
{
    frames.pushBack(frame);
}

FrameData* MovementBoneData::getFrame(int index) const
{
    // Null outside the list.
    return frames.at(index);
}

MovementData* MovementData::create()
{
    return createAutoreleased<MovementData>();
}

void MovementData::addBoneMovement(MovementBoneData* boneMovement)
{
    boneMovements.insert(boneMovement->name, boneMovement);
}

AnimationData* AnimationData::create()
{
    return createAutoreleased<AnimationData>();
}

void AnimationData::addMovement(MovementData* movement)
{
    // Adding the same name twice leaves one map entry but two list entries, so movementNames can
    // be longer than getMovementCount() says.
    movements.insert(movement->name, movement);
    movementNames.push_back(movement->name);
}

// ---------------------------------------------------------------------------------------------------------
// Textures

ContourData* ContourData::create()
{
    return createAutoreleased<ContourData>();
}

void ContourData::addVertex(const engine::Vec2& vertex)
{
    vertices.push_back(vertex);
}

TextureData* TextureData::create()
{
    return createAutoreleased<TextureData>();
}

void TextureData::addContour(ContourData* contour)
{
    contours.pushBack(contour);
}

} // namespace studio
