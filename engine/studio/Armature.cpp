/*
 * Builds and runs a node that shows one skeleton. init finds the skeleton by name, makes its
 * bones, poses them in their first key frame and measures the result. From then on update runs the
 * animation and then the bones, and visit sorts the children and hands over to draw. A bone is
 * held in _boneDic and in the node's children, and also in _topBoneList when it has no parent
 * bone; addBone, reparentBone and removeBone have to keep these in step.
 */
#include "engine/studio/Armature.h"

#include <algorithm>
#include <cfloat>
#include <new>
#include <vector>

#include "engine/core/Log.h"
#include "engine/director/Director.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/DrawPrimitives.h"
#include "engine/studio/ArmatureAnimation.h"
#include "engine/studio/ArmatureDataManager.h"
#include "engine/studio/ArmatureDatas.h"
#include "engine/studio/Autoreleased.h"
#include "engine/studio/Bone.h"
#include "engine/studio/ColliderDetector.h"
#include "engine/studio/DisplayManager.h"
#include "engine/studio/Skin.h"

namespace studio
{

namespace
{

// Deeper bone chains are cut: a parent beyond this makes the bone a top bone.
constexpr int kMaxBoneDepth = 256;

// Suits colours already multiplied by their alpha. draw also compares against this value to tell
// whether a bone or the armature has a blend of its own.
const engine::BlendFunc kDefaultBlend{GL_ONE, GL_ONE_MINUS_SRC_ALPHA};

} // namespace

Armature* Armature::create()
{
    return initAutoreleased(new (std::nothrow) Armature());
}

Armature* Armature::create(const std::string& name)
{
    return initAutoreleased(new (std::nothrow) Armature(), [&](Armature* a) { return a->init(name); });
}

Armature* Armature::create(const std::string& name, Bone* parentBone)
{
    return initAutoreleased(new (std::nothrow) Armature(),
                            [&](Armature* a) { return a->init(name, parentBone); });
}

Armature::~Armature()
{
    releaseBones();
    // Passing null drops the retain that setArmatureData took.
    setArmatureData(nullptr);
    if (_animation != nullptr)
    {
        _animation->release();
        _animation = nullptr;
    }
}

void Armature::setArmatureData(ArmatureData* data)
{
    if (data == _armatureData)
    {
        return;
    }
    // The new data is retained before the old is released, so it survives even if the old data was
    // the only thing keeping it alive.
    if (data != nullptr)
    {
        data->retain();
    }
    if (_armatureData != nullptr)
    {
        _armatureData->release();
    }
    _armatureData = data;
}

void Armature::releaseBones()
{
    // Bones keep their armature pointer; clear it so that nothing reaches this armature through them.
    for (const auto& entry : _boneDic)
    {
        entry.second->setArmature(nullptr);
    }
    _boneDic.clear();
    _topBoneList.clear();
}

bool Armature::init()
{
    return init("");
}

bool Armature::init(const std::string& name, Bone* parentBone)
{
    // A skeleton that shows itself (directly or through others) would build armatures without end.
    int depth = 0;
    // Walks outwards: from the bone to its armature, to the bone that shows that armature, and so
    // on. With kMaxNesting at 8, eight enclosing armatures pass with depth 0 to 7, and a ninth is
    // met at depth 8 and refused. An empty name skips the name comparison, so only the depth
    // limits it.
    for (Bone* bone = parentBone; bone != nullptr; ++depth)
    {
        Armature* outer = bone->getArmature();
        if (outer == nullptr)
        {
            break;
        }
        if (depth >= kMaxNesting || (!name.empty() && outer->getName() == name))
        {
            engine::log("Armature: '%s' would nest inside itself or too deep; refused", name.c_str());
            return false;
        }
        bone = outer->getParentBone();
    }
    // Set before init(name) makes the bones, because an armature created under one of those bones
    // walks up through getParentBone and would otherwise stop here and miss the outer levels.
    _parentBone = parentBone;
    return init(name);
}

bool Armature::init(const std::string& name)
{
    if (!engine::Node::init())
    {
        return false;
    }
    // init can run again on the same object, so the children, the animation and the bone lists of
    // an earlier run are dropped before anything new is made.
    removeAllChildren();

    if (_animation != nullptr)
    {
        _animation->release();
    }
    _animation = new (std::nothrow) ArmatureAnimation();
    if (_animation == nullptr)
    {
        return false;
    }
    _animation->init(this);

    releaseBones();
    _blendFunc = kDefaultBlend;
    setName(name);

    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    if (manager == nullptr)
    {
        return false;
    }

    if (!name.empty())
    {
        setArmatureData(manager->getArmatureData(name));
        if (_armatureData == nullptr)
        {
            engine::log("Armature: no armature data named '%s'", name.c_str());
            return false;
        }
        // This may be null. The bones are then still made but get no starting pose, and a later
        // play only logs and returns.
        AnimationData* animationData = manager->getAnimationData(name);
        _animation->setAnimationData(animationData);

        // Each bone starts in the first key frame of the first movement.
        const MovementData* firstMovement = nullptr;
        if (animationData != nullptr && !animationData->movementNames.empty())
        {
            firstMovement = animationData->getMovement(animationData->movementNames.front());
        }
        // The order of this map does not matter: createBone makes missing ancestors first and
        // returns a bone that already exists. A bone made early as someone's ancestor gets its
        // pose when its own entry comes round.
        for (const auto& entry : _armatureData->bones)
        {
            Bone* bone = createBone(entry.second->name);
            if (bone == nullptr || firstMovement == nullptr)
            {
                continue;
            }
            const MovementBoneData* boneMovement = firstMovement->getBoneMovement(bone->getName());
            const FrameData* frame = boneMovement != nullptr ? boneMovement->getFrame(0) : nullptr;
            if (frame != nullptr)
            {
                bone->getPoseData()->copy(frame);
                bone->showDisplay(frame->displayIndex, false);
            }
        }
        // The bones must have taken up their starting pose before refreshOffset measures them, or
        // the size and anchor would come from bones not yet placed.
        update(0);
        refreshOffset();
    }
    else
    {
        // An empty armature still gets skeleton and animation data of its own, so getArmatureData
        // does not return null after a successful init. Bones are then added through addBone.
        setName("new_armature");
        ArmatureData* armatureData = ArmatureData::create();
        AnimationData* animationData = AnimationData::create();
        if (armatureData == nullptr || animationData == nullptr)
        {
            return false;
        }
        armatureData->name = "new_armature";
        animationData->name = "new_armature";
        manager->addArmatureData("new_armature", armatureData);
        manager->addAnimationData("new_armature", animationData);
        setArmatureData(armatureData);
        _animation->setAnimationData(animationData);
    }

    setGLProgramState(engine::GLProgramState::getOrCreateWithGLProgramName(
        engine::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    setCascadeOpacityEnabled(true);
    setCascadeColorEnabled(true);
    return true;
}

Bone* Armature::createBone(const std::string& boneName)
{
    std::vector<std::string> path;
    return createBone(boneName, path);
}

// path holds the names of the bones whose parents are being made at this moment, from the first
// request down to this call. Each name is pushed just before the recursive call and popped right
// after it, so siblings never see each other's names.
Bone* Armature::createBone(const std::string& boneName, std::vector<std::string>& path)
{
    if (Bone* existing = getBone(boneName))
    {
        return existing;
    }
    BoneData* boneData = _armatureData != nullptr ? _armatureData->getBone(boneName) : nullptr;
    if (boneData == nullptr)
    {
        return nullptr;
    }

    // Parents first, so that bones of equal z order draw parents before children. A parent that is being
    // made further down this chain closes a loop: the link is refused and the bone becomes a top bone.
    std::string parentName = boneData->parentName;
    if (!parentName.empty())
    {
        // Example: A names B as parent and B names A. Making A pushes A and asks for B; B finds A
        // in path and becomes a top bone; then A is attached under B. A bone that names itself
        // needs its own test, because its name is not in path yet.
        const bool loops =
            std::find(path.begin(), path.end(), parentName) != path.end() || parentName == boneName;
        if (loops || path.size() >= static_cast<size_t>(kMaxBoneDepth))
        {
            engine::log("Armature: bone '%s' of '%s' has a parent loop or nests too deep; made a top bone",
                        boneName.c_str(), getName().c_str());
            parentName.clear();
        }
        else
        {
            path.push_back(boneName);
            Bone* parent = createBone(parentName, path);
            path.pop_back();
            if (parent == nullptr)
            {
                parentName.clear();
            }
        }
    }

    Bone* bone = Bone::create(boneName);
    if (bone == nullptr)
    {
        return nullptr;
    }
    // addBone comes before setBoneData so that the bone already knows its armature and parent when
    // it receives its description.
    addBone(bone, parentName);
    bone->setBoneData(boneData);
    // Index -1 names no display, so the bone starts without one until init or an animation picks a
    // display.
    bone->getDisplayManager()->showDisplay(-1, false);
    return bone;
}

void Armature::addBone(Bone* bone, const std::string& parentName)
{
    if (bone == nullptr)
    {
        return;
    }
    Bone* parent = parentName.empty() ? nullptr : _boneDic.at(parentName);
    if (parent != nullptr)
    {
        parent->attachChildBone(bone);
    }
    // attachChildBone can refuse the link, so the outcome is read back from the bone. A refused
    // bone goes to the top list, since update starts from there and would otherwise never reach
    // it.
    if (parent == nullptr || bone->getParentBone() != parent)
    {
        _topBoneList.pushBack(bone);
    }
    bone->setArmature(this);
    _boneDic.insert(bone->getName(), bone);
    engine::Node::addChild(bone);
}

Bone* Armature::getBone(const std::string& name) const
{
    return _boneDic.at(name);
}

void Armature::reparentBone(Bone* bone, const std::string& parentName)
{
    if (bone == nullptr)
    {
        return;
    }
    // Held until the end, because leaving the old parent or the top list may drop a reference
    // while the bone is still in use.
    bone->retain();
    if (Bone* oldParent = bone->getParentBone())
    {
        oldParent->unlinkChildBone(bone);
    }
    if (!parentName.empty())
    {
        Bone* parent = _boneDic.at(parentName);
        if (parent != nullptr)
        {
            parent->attachChildBone(bone);
        }
        if (parent != nullptr && bone->getParentBone() == parent)
        {
            // A bone under a parent must not stay in the top list too, or update would run it
            // twice a frame: once from here and once through its parent.
            if (_topBoneList.contains(bone))
            {
                _topBoneList.eraseObject(bone);
            }
        }
        else if (!_topBoneList.contains(bone))
        {
            // An unknown parent, or one that would close a loop: the bone stays reachable at the top.
            _topBoneList.pushBack(bone);
        }
    }
    bone->release();
}

void Armature::removeBone(Bone* bone, bool recursive)
{
    if (bone == nullptr)
    {
        return;
    }
    // The dictionary, the top list and the node's children give the bone up one after another
    // below, yet its name and pointer are still needed between those steps.
    bone->retain();
    // Children must not keep pointing at a bone that leaves: with recursive they leave too, otherwise they
    // become top bones.
    const std::vector<Bone*> children = bone->getChildBones();
    // This walks a copy, because both branches can change the bone's own child list during the
    // loop.
    for (Bone* child : children)
    {
        if (recursive)
        {
            removeBone(child, true);
        }
        else
        {
            bone->unlinkChildBone(child);
            _topBoneList.pushBack(child);
        }
    }
    bone->setArmature(nullptr);
    bone->detachFromParentBone(recursive);
    if (_topBoneList.contains(bone))
    {
        _topBoneList.eraseObject(bone);
    }
    _boneDic.erase(bone->getName());
    engine::Node::removeChild(bone, true);
    bone->release();
}

void Armature::setParentBone(Bone* parentBone)
{
    _parentBone = parentBone;
    // The bones already hold this armature. They are given it again after the field has changed,
    // so that whatever they read through it during the call sees the new parent bone.
    for (const auto& entry : _boneDic)
    {
        entry.second->setArmature(this);
    }
}

void Armature::update(float dt)
{
    _animation->update(dt);
    for (Bone* bone : _topBoneList)
    {
        bone->update(dt);
    }
    // Cleared only after the bones have run, so that a bone asking isArmatureTransformDirty during
    // its update still sees the change.
    _armatureTransformDirty = false;
}

const engine::Mat4& Armature::getNodeToParentTransform() const
{
    // The base call below may rebuild the matrix and clear _transformDirty, so the change is noted
    // first. update resets the note.
    if (_transformDirty)
    {
        _armatureTransformDirty = true;
    }
    return engine::Node::getNodeToParentTransform();
}

void Armature::setAnchorPoint(const engine::Vec2& point)
{
    if (point.equals(_anchorPoint))
    {
        return;
    }
    _anchorPoint = point;
    // Two anchors are kept. With a content size of 100 by 50, an anchor of (0.5, 0.5) and an
    // offset of (20, 10), this one becomes (30, 15), while the real one is (50, 25), which
    // getAnchorPointInPoints returns.
    _anchorPointInPoints = engine::Vec2(_contentSize.width * _anchorPoint.x - _offsetPoint.x,
                                        _contentSize.height * _anchorPoint.y - _offsetPoint.y);
    _realAnchorPointInPoints =
        engine::Vec2(_contentSize.width * _anchorPoint.x, _contentSize.height * _anchorPoint.y);
    _transformDirty = true;
    _inverseDirty = true;
    _transformUpdated = true;
}

void Armature::refreshOffset()
{
    const engine::Rect rect = getBoundingBox();
    setContentSize(rect.size);
    _offsetPoint = engine::Vec2(-rect.origin.x, -rect.origin.y);
    // For a box at (-20, -10) sized 100 by 50 the offset is (20, 10) and the anchor (0.2, 0.2).
    // setAnchorPoint then computes 100 * 0.2 - 20 = 0, so the anchor falls on the skeleton's own
    // origin. A box without width or height is left out to avoid dividing by zero.
    if (rect.size.width != 0 && rect.size.height != 0)
    {
        setAnchorPoint(engine::Vec2(_offsetPoint.x / rect.size.width, _offsetPoint.y / rect.size.height));
    }
}

engine::Rect Armature::getBoundingBox() const
{
    float minX = 0;
    float minY = 0;
    float maxX = 0;
    float maxY = 0;
    bool first = true;
    for (engine::Node* child : _children)
    {
        const auto* bone = dynamic_cast<const Bone*>(child);
        if (bone == nullptr)
        {
            continue;
        }
        const engine::Rect r = bone->getDisplayManager()->getBoundingBox();
        // A bone with nothing to show reports a zero rectangle; joining it in would stretch the
        // box to the origin.
        if (r.equals(engine::Rect::ZERO))
        {
            continue;
        }
        // The first box replaces the zeros instead of being merged with them: a single box from 10
        // to 20 must give 10 to 20, not 0 to 20.
        if (first)
        {
            minX = r.getMinX();
            minY = r.getMinY();
            maxX = r.getMaxX();
            maxY = r.getMaxY();
            first = false;
        }
        else
        {
            minX = r.getMinX() < minX ? r.getMinX() : minX;
            minY = r.getMinY() < minY ? r.getMinY() : minY;
            maxX = r.getMaxX() > maxX ? r.getMaxX() : maxX;
            maxY = r.getMaxY() > maxY ? r.getMaxY() : maxY;
        }
    }
    return engine::RectApplyTransform(engine::Rect(minX, minY, maxX - minX, maxY - minY),
                                      getNodeToParentTransform());
}

void Armature::visit(engine::Renderer* renderer, const engine::Mat4& parentTransform, uint32_t parentFlags)
{
    if (!_visible || !isVisitableByVisitingCamera())
    {
        return;
    }
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    engine::Director* director = engine::Director::getInstance();
    director->pushMatrix(engine::MatrixStackType::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(engine::MatrixStackType::MATRIX_STACK_MODELVIEW, _modelViewTransform);
    // draw walks the children in list order, so they have to be in z order before it starts.
    sortAllChildren();
    draw(renderer, _modelViewTransform, flags);
    director->popMatrix(engine::MatrixStackType::MATRIX_STACK_MODELVIEW);
}

void Armature::draw(engine::Renderer* renderer, const engine::Mat4& transform, uint32_t flags)
{
    for (size_t i = 0; i < _children.size(); ++i)
    {
        engine::Node* child = _children[i];
        if (child == nullptr)
        {
            continue;
        }
        auto* bone = dynamic_cast<Bone*>(child);
        if (bone == nullptr)
        {
            child->visit(renderer, transform, flags);
            continue;
        }
        engine::Node* node = bone->getShownNode();
        if (node == nullptr)
        {
            continue;
        }
        switch (bone->getShownNodeType())
        {
        case CS_DISPLAY_ARMATURE:
            node->draw(renderer, transform, flags);
            break;
        case CS_DISPLAY_SPRITE:
            if (auto* skin = dynamic_cast<Skin*>(node))
            {
                // The skin is drawn directly and not visited, so its transform has to be brought
                // up to date here.
                skin->updateTransform();
                const engine::BlendFunc boneBlend = bone->getBlendFunc();
                // A blend equal to the default counts as not set. The bone's own blend wins, then
                // the armature's. With both at the default, a texture without premultiplied alpha
                // is blended by source alpha, because GL_ONE would add its full colour even where
                // it should be nearly transparent.
                if (boneBlend != kDefaultBlend)
                {
                    skin->setBlendFunc(boneBlend);
                }
                else if (_blendFunc == kDefaultBlend && skin->getTexture() != nullptr &&
                         !skin->getTexture()->hasPremultipliedAlpha())
                {
                    skin->setBlendFunc(engine::BlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA});
                }
                else
                {
                    skin->setBlendFunc(_blendFunc);
                }
                skin->draw(renderer, transform, flags);
            }
            break;
        default:
            node->visit(renderer, transform, flags);
            break;
        }
    }
}

void Armature::onEnter()
{
    engine::Node::onEnter();
    // Per-frame updates come only between onEnter and onExit. Outside that span someone has to
    // call update, as init does.
    scheduleUpdate();
}

void Armature::onExit()
{
    engine::Node::onExit();
    unscheduleUpdate();
}

void Armature::drawColliderOutlines()
{
    std::vector<engine::Vec2> points;
    for (const auto& entry : _boneDic)
    {
        ColliderDetector* detector = entry.second->getColliderDetector();
        if (detector == nullptr)
        {
            continue;
        }
        for (ColliderBody* body : detector->getBodies())
        {
            const auto& vertices = body->getTransformedVertices();
            // Copied into one contiguous array of Vec2, which is what drawPoly reads; the last
            // argument closes the outline. The vector is reused from body to body.
            points.assign(vertices.begin(), vertices.end());
            if (!points.empty())
            {
                engine::DrawPrimitives::drawPoly(points.data(), static_cast<unsigned int>(points.size()),
                                                 true);
            }
        }
    }
}

} // namespace studio
