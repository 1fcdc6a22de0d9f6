/*
 * Keeps the displays a bone can show and puts at most one of them on view. buildDisplays makes one
 * DecorativeDisplay per entry of the bone data; showDisplay picks one by index, and
 * setCurrentDisplay swaps the shown node, the active collider and the bone's child armature
 * together. The shown node is retained separately from the list that owns it, so each change has
 * to pass through hideShownNode to balance that reference. The visibility flag carries over from
 * one shown node to the next.
 */
#include "engine/studio/DisplayManager.h"

#include <new>

#include "engine/scene/Node.h"
#include "engine/scene/ParticleSystemQuad.h"
#include "engine/studio/Armature.h"
#include "engine/studio/ArmatureDatas.h"
#include "engine/studio/Autoreleased.h"
#include "engine/studio/Bone.h"
#include "engine/studio/BoneDisplayFactory.h"
#include "engine/studio/ColliderDetector.h"

namespace studio
{

namespace
{

// Retains the new value before releasing the old one, in case the old object holds the last
// reference to the new one. Null is allowed on either side.
template <class T> void swapRetained(T*& member, T* value)
{
    if (member == value)
    {
        return;
    }
    if (value != nullptr)
    {
        value->retain();
    }
    if (member != nullptr)
    {
        member->release();
    }
    member = value;
}

} // namespace

DecorativeDisplay* DecorativeDisplay::create()
{
    return initAutoreleased(new (std::nothrow) DecorativeDisplay());
}

DecorativeDisplay::~DecorativeDisplay()
{
    // The type is spelled out because it cannot be deduced from nullptr.
    swapRetained<engine::Node>(_display, nullptr);
    swapRetained<DisplayData>(_displayData, nullptr);
    swapRetained<ColliderDetector>(_colliderDetector, nullptr);
}

void DecorativeDisplay::setDisplay(engine::Node* display)
{
    swapRetained(_display, display);
}

void DecorativeDisplay::setDisplayData(DisplayData* data)
{
    swapRetained(_displayData, data);
}

void DecorativeDisplay::setColliderDetector(ColliderDetector* detector)
{
    swapRetained(_colliderDetector, detector);
}

DisplayManager::~DisplayManager()
{
    _decoDisplayList.clear();
    if (_displayRenderNode != nullptr)
    {
        // Detached first, while the manager's own reference still keeps the node alive.
        _displayRenderNode->removeFromParentAndCleanup(true);
        _displayRenderNode->release();
        _displayRenderNode = nullptr;
    }
}

bool DisplayManager::init(Bone* bone)
{
    // Stored before buildDisplays, which passes it to the factory. The bone must not be null.
    _bone = bone;
    buildDisplays(bone->getBoneData());
    return true;
}

void DisplayManager::buildDisplays(BoneData* boneData)
{
    _decoDisplayList.clear();
    if (boneData == nullptr)
    {
        return;
    }
    for (DisplayData* data : boneData->displays)
    {
        DecorativeDisplay* display = DecorativeDisplay::create();
        if (display == nullptr)
        {
            continue;
        }
        // The data goes in before the factory call, because the factory is given just the bone and
        // this display to work from.
        display->setDisplayData(data);
        BoneDisplayFactory::buildDisplay(_bone, display);
        _decoDisplayList.pushBack(display);
    }
}

DecorativeDisplay* DisplayManager::getDisplayAt(int index) const
{
    // Null outside the list.
    return _decoDisplayList.at(index);
}

void DisplayManager::showDisplay(int index, bool force)
{
    // Stored even when the index is unchanged and the call ends early.
    _forceChangeDisplay = force;
    if (index == _displayIndex)
    {
        return;
    }
    _displayIndex = index;
    if (index < 0)
    {
        if (_displayRenderNode != nullptr)
        {
            _displayRenderNode->removeFromParentAndCleanup(true);
            setCurrentDisplay(nullptr);
        }
        return;
    }
    // An index past the list (a key frame naming a display the bone does not have) shows nothing.
    setCurrentDisplay(getDisplayAt(index));
}

void DisplayManager::hideShownNode()
{
    if (_displayRenderNode == nullptr)
    {
        return;
    }
    // The bone must forget a child armature before the node is removed and its reference dropped.
    if (dynamic_cast<Armature*>(_displayRenderNode) != nullptr)
    {
        _bone->setChildArmature(nullptr);
    }
    _displayRenderNode->removeFromParentAndCleanup(true);
    _displayRenderNode->release();
    _displayRenderNode = nullptr;
}

void DisplayManager::setCurrentDisplay(DecorativeDisplay* display)
{
    if (_currentDecoDisplay != nullptr && _currentDecoDisplay->getColliderDetector() != nullptr)
    {
        _currentDecoDisplay->getColliderDetector()->setActive(false);
    }
    _currentDecoDisplay = display;
    if (_currentDecoDisplay != nullptr && _currentDecoDisplay->getColliderDetector() != nullptr)
    {
        _currentDecoDisplay->getColliderDetector()->setActive(true);
    }

    engine::Node* node = display != nullptr ? display->getDisplay() : nullptr;
    // Comes before the new node is set up: run later, it would clear the child armature assigned
    // below. If the same node is shown again, the reference in its DecorativeDisplay keeps it
    // alive meanwhile.
    hideShownNode();
    _displayRenderNode = node;
    if (_displayRenderNode == nullptr)
    {
        _displayType = CS_DISPLAY_NONE;
        return;
    }
    if (auto* armature = dynamic_cast<Armature*>(_displayRenderNode))
    {
        _bone->setChildArmature(armature);
        armature->setParentBone(_bone);
    }
    else if (auto* particles = dynamic_cast<engine::ParticleSystemQuad*>(_displayRenderNode))
    {
        // Restarts the particles whenever they are put on show, so they do not resume where they
        // were left.
        particles->resetSystem();
    }
    _displayRenderNode->setColor(_bone->getDisplayedColor());
    _displayRenderNode->setOpacity(_bone->getDisplayedOpacity());
    _displayRenderNode->retain();
    _displayRenderNode->setVisible(_visible);
    // The type comes from the data, not from the node; without data it is CS_DISPLAY_NONE and
    // containsPoint answers false.
    _displayType = _currentDecoDisplay->getDisplayData() != nullptr
                       ? _currentDecoDisplay->getDisplayData()->displayType
                       : CS_DISPLAY_NONE;
}

void DisplayManager::setVisible(bool visible)
{
    // With no node shown the call has no effect, and _visible keeps its earlier value for the next
    // node.
    if (_displayRenderNode == nullptr)
    {
        return;
    }
    _visible = visible;
    _displayRenderNode->setVisible(visible);
}

engine::Rect DisplayManager::getBoundingBox() const
{
    if (_displayRenderNode == nullptr)
    {
        return engine::Rect(0, 0, 0, 0);
    }
    return _displayRenderNode->getBoundingBox();
}

bool DisplayManager::containsPoint(float x, float y)
{
    return containsPoint(engine::Vec2(x, y));
}

bool DisplayManager::containsPoint(const engine::Vec2& point)
{
    if (!_visible || _displayIndex < 0 || _displayType != CS_DISPLAY_SPRITE || _displayRenderNode == nullptr)
    {
        return false;
    }
    // The hit area is that of the child tagged 0, not of the shown node itself.
    engine::Node* target = _displayRenderNode->getChildByTag(0);
    if (target == nullptr)
    {
        return false;
    }
    engine::Vec2 local;
    return nodeContainsPoint(target, point, local);
}

// Tests in the node's own space, so rotation and scaling are accounted for: a point that maps to
// (10, 5) lies inside a 20 by 10 node. outLocal is written whatever the result.
bool DisplayManager::nodeContainsPoint(engine::Node* node, const engine::Vec2& point, engine::Vec2& outLocal)
{
    outLocal = node->convertToNodeSpace(point);
    const engine::Size& size = node->getContentSize();
    return engine::Rect(0, 0, size.width, size.height).containsPoint(outLocal);
}

} // namespace studio
