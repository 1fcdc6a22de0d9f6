/*
 * Turns a bone's tweened pose into a world transform, keeps its display in step and manages the
 * tree of child bones. After a successful init, setBoneData supplies the rest pose and displays,
 * and setArmature the animation and data version. update works from parent to child: it merges the
 * frame pose, rest pose and node transform into _worldInfo, combines that with the parent,
 * refreshes the display and then visits the children. Children are retained by their parent, while
 * the armature pointer is stored without a retain.
 */
#include "engine/studio/Bone.h"

#include <algorithm>
#include <new>

#include "engine/studio/Armature.h"
#include "engine/studio/ArmatureAnimation.h"
#include "engine/studio/ArmatureDatas.h"
#include "engine/studio/Autoreleased.h"
#include "engine/studio/BoneDisplayFactory.h"
#include "engine/studio/DisplayManager.h"
#include "engine/studio/TransformArithmetic.h"
#include "engine/studio/Tween.h"

namespace studio
{

namespace
{

// Clears the caller's own pointer too, so calling it again, or on a member that was not yet made,
// does nothing.
template <class T> void releaseAndClear(T*& object)
{
    if (object != nullptr)
    {
        object->release();
        object = nullptr;
    }
}

} // namespace

Bone* Bone::create()
{
    return create("");
}

Bone* Bone::create(const std::string& name)
{
    return initAutoreleased(new (std::nothrow) Bone(), [&](Bone* bone) { return bone->init(name); });
}

Bone::~Bone()
{
    for (Bone* child : _childBones)
    {
        child->release();
    }
    releaseAndClear(_tweenData);
    releaseAndClear(_tween);
    releaseAndClear(_displayManager);
    releaseAndClear(_worldInfo);
    releaseAndClear(_boneData);
    releaseAndClear(_childArmature);
}

bool Bone::init()
{
    return init("");
}

bool Bone::init(const std::string& name)
{
    if (!engine::Node::init())
    {
        return false;
    }
    setName(name);

    // The tween and the display manager read the pose and the bone data while they are made.
    releaseAndClear(_boneData);
    _boneData = new (std::nothrow) BoneData();
    releaseAndClear(_tweenData);
    _tweenData = new (std::nothrow) FrameData();
    releaseAndClear(_worldInfo);
    _worldInfo = new (std::nothrow) BaseData();
    if (_boneData == nullptr || _tweenData == nullptr || _worldInfo == nullptr)
    {
        return false;
    }

    releaseAndClear(_tween);
    _tween = new (std::nothrow) Tween();
    if (_tween == nullptr || !_tween->init(this))
    {
        return false;
    }
    releaseAndClear(_displayManager);
    _displayManager = new (std::nothrow) DisplayManager();
    return _displayManager != nullptr && _displayManager->init(this);
}

ColliderDetector* Bone::getColliderDetector() const
{
    DecorativeDisplay* display = _displayManager->getCurrentDisplay();
    return display != nullptr ? display->getColliderDetector() : nullptr;
}

void Bone::setBoneData(BoneData* boneData)
{
    if (boneData == nullptr)
    {
        return;
    }
    if (boneData != _boneData)
    {
        boneData->retain();
        releaseAndClear(_boneData);
        _boneData = boneData;
    }
    setName(_boneData->name);
    // The value only: the armature orders its children once the bones are all in.
    _localZOrder = _boneData->zOrder;
    _displayManager->buildDisplays(_boneData);
}

void Bone::setArmature(Armature* armature)
{
    _armature = armature;
    if (_armature != nullptr)
    {
        _tween->setAnimation(_armature->getAnimation());
        // Decides in update and refreshZOrder whether the rest pose is added; without armature
        // data it is 0, which counts as older than 0.3.
        _dataVersion = _armature->getArmatureData() != nullptr ? _armature->getArmatureData()->version : 0.0f;
        _armatureParentBone = _armature->getParentBone();
    }
    else
    {
        _armatureParentBone = nullptr;
    }
}

void Bone::setChildArmature(Armature* childArmature)
{
    if (_childArmature == childArmature)
    {
        return;
    }
    // The old armature is told before its reference is given up, because the release may destroy
    // it.
    if (childArmature == nullptr && _childArmature != nullptr)
    {
        _childArmature->setParentBone(nullptr);
    }
    if (childArmature != nullptr)
    {
        childArmature->retain();
    }
    releaseAndClear(_childArmature);
    _childArmature = childArmature;
}

void Bone::setBlendFunc(const engine::BlendFunc& blendFunc)
{
    if (_blendFunc.src != blendFunc.src || _blendFunc.dst != blendFunc.dst)
    {
        _blendFunc = blendFunc;
        _blendDirty = true;
    }
}

void Bone::update(float delta)
{
    // A moved parent moves this bone too. During the tree walk the parent's flag is still set
    // here, because update clears it only after visiting the children.
    if (_parentBone != nullptr && !_boneTransformDirty)
    {
        _boneTransformDirty = _parentBone->isTransformDirty();
    }
    if (_armatureParentBone != nullptr && !_boneTransformDirty)
    {
        _boneTransformDirty = _armatureParentBone->isTransformDirty();
    }

    if (_boneTransformDirty)
    {
        _worldInfo->copy(_tweenData);
        // From 0.3 on, the frame pose is relative to the rest pose in _boneData. Both carry a
        // scale of 1 when unscaled, so after adding, one is taken off again: 1 + 1 - 1 = 1. Older
        // data uses the frame pose alone.
        if (_dataVersion >= 0.3f)
        {
            TransformArithmetic::addBaseData(*_worldInfo, *_boneData);
            _worldInfo->scaleX -= 1;
            _worldInfo->scaleY -= 1;
        }
        _worldInfo->x += getPositionX();
        _worldInfo->y += getPositionY();
        _worldInfo->scaleX *= getScaleX();
        _worldInfo->scaleY *= getScaleY();
        // The factor turns degrees into radians: a rotation of 90 adds about 1.571 to skewX and
        // takes as much from skewY.
        _worldInfo->skewX = _worldInfo->skewX + _skewX + _rotationZ_X * 0.017453292f;
        _worldInfo->skewY = _worldInfo->skewY + _skewY - _rotationZ_Y * 0.017453292f;

        // The bone's own parent goes first. The bone that carries the whole armature is used only
        // for bones without a parent, since the others receive its effect through theirs.
        if (_parentBone != nullptr)
        {
            combineWithParent(_parentBone);
        }
        else if (_armatureParentBone != nullptr)
        {
            combineWithParent(_armatureParentBone);
        }

        TransformArithmetic::baseDataToMat4(*_worldInfo, _worldTransform);
        if (_armatureParentBone != nullptr)
        {
            _worldTransform = engine::TransformConcat(_worldTransform, _armature->getNodeToParentTransform());
        }
    }

    BoneDisplayFactory::refreshDisplay(
        this, _boneTransformDirty || (_armature != nullptr && _armature->isArmatureTransformDirty()), delta);

    for (Bone* child : _childBones)
    {
        child->update(delta);
    }
    // Cleared last, because the children read this flag during their own update.
    _boneTransformDirty = false;
}

void Bone::combineWithParent(Bone* parent)
{
    const engine::Mat4& p = parent->_worldTransform;
    const BaseData* w = parent->_worldInfo;
    // Both originals are saved because each new coordinate needs the two of them. With a parent at
    // (100, 50), a matrix scale of 2 and no skew, a child at (10, 5) lands on (10 * 2 + 100, 5 * 2
    // + 50) = (120, 60).
    const float x = _worldInfo->x;
    const float y = _worldInfo->y;
    _worldInfo->x = x * p.m[0] + y * p.m[4] + w->x;
    _worldInfo->y = x * p.m[1] + y * p.m[5] + w->y;
    _worldInfo->scaleX *= w->scaleX;
    _worldInfo->scaleY *= w->scaleY;
    _worldInfo->skewX += w->skewX;
    _worldInfo->skewY += w->skewY;
}

void Bone::refreshZOrder()
{
    int z = _tweenData->zOrder;
    // With a frame value of 2 and a rest value of 5, data from 0.3 on gives 7 and older data 2.
    if (_dataVersion >= 0.3f)
    {
        z += _boneData->zOrder;
    }
    setLocalZOrder(z);
}

void Bone::setLocalZOrder(int zOrder)
{
    if (_localZOrder != zOrder)
    {
        engine::Node::setLocalZOrder(zOrder);
    }
}

engine::Mat4 Bone::getNodeToWorldTransform() const
{
    if (_armature == nullptr)
    {
        return _worldTransform;
    }
    return engine::TransformConcat(_worldTransform, _armature->getNodeToWorldTransform());
}

void Bone::updateDisplayedOpacity(GLubyte parentOpacity)
{
    _realOpacity = 255;
    engine::Node::updateDisplayedOpacity(parentOpacity);
}

void Bone::updateDisplayedColor(const engine::Color3B& parentColor)
{
    _realColor = engine::Color3B(255, 255, 255);
    engine::Node::updateDisplayedColor(parentColor);
}

void Bone::updateColor()
{
    engine::Node* display = _displayManager->getShownNode();
    if (display == nullptr)
    {
        return;
    }
    // In 64 bits: pose colours come from files and may be far outside 0 to 255.
    auto channel = [](int pose, GLubyte displayed)
    { return static_cast<GLubyte>((static_cast<long long>(pose) * displayed / 255) & 0xff); };
    // Integer scaling: a pose value of 200 with a displayed value of 128 gives 200 * 128 / 255 =
    // 100. A result beyond 255 wraps instead of clamping, so 300 with 255 gives 44.
    display->setColor(engine::Color3B(channel(_tweenData->r, _displayedColor.r),
                                      channel(_tweenData->g, _displayedColor.g),
                                      channel(_tweenData->b, _displayedColor.b)));
    display->setOpacity(channel(_tweenData->a, _displayedOpacity));
}

void Bone::attachChildBone(Bone* child)
{
    if (child == nullptr || hasChildBone(child))
    {
        return;
    }
    // A bone under itself would make the tree walk endless.
    for (const Bone* ancestor = this; ancestor != nullptr; ancestor = ancestor->_parentBone)
    {
        // The walk starts at this bone, so attaching a bone to itself is refused too.
        if (ancestor == child)
        {
            return;
        }
    }
    if (_childBones.empty())
    {
        _childBones.reserve(4);
    }
    // Balanced by the release in unlinkChildBone or in the destructor.
    child->retain();
    _childBones.push_back(child);
    child->setParentBone(this);
}

void Bone::detachChildBone(Bone* child, bool recursive)
{
    if (!hasChildBone(child))
    {
        return;
    }
    // Keeps the child alive through unlinkChildBone, which gives up the parent's reference.
    child->retain();
    if (recursive)
    {
        // A copy, because each recursive call erases from the child's own list.
        const std::vector<Bone*> grandChildren = child->_childBones;
        for (Bone* grandChild : grandChildren)
        {
            child->detachChildBone(grandChild, true);
        }
    }
    child->getDisplayManager()->setCurrentDisplay(nullptr);
    unlinkChildBone(child);
    child->release();
}

bool Bone::hasChildBone(const Bone* child) const
{
    return std::find(_childBones.begin(), _childBones.end(), child) != _childBones.end();
}

void Bone::unlinkChildBone(Bone* child)
{
    auto it = std::find(_childBones.begin(), _childBones.end(), child);
    if (it == _childBones.end())
    {
        return;
    }
    _childBones.erase(it);
    // Must come before the release, which may destroy the child.
    child->setParentBone(nullptr);
    child->release();
}

void Bone::detachFromParentBone(bool recursive)
{
    if (_parentBone != nullptr)
    {
        // If the parent held the last reference, this bone is gone when the call returns, so no
        // member may be touched after it.
        _parentBone->detachChildBone(this, recursive);
    }
}

engine::Node* Bone::getShownNode() const
{
    return _displayManager->getShownNode();
}

int Bone::getShownNodeType() const
{
    return _displayManager->getShownNodeType();
}

void Bone::showDisplay(int index, bool force)
{
    _displayManager->showDisplay(index, force);
}

} // namespace studio
