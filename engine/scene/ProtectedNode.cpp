/*
 * Keeps a second list of child nodes beside Node's own and passes life cycle calls, drawing,
 * camera mask and colour on to it. A child comes in through the three-argument addProtectedChild,
 * which retains it, and leaves through detachProtectedChild followed by the release of the list's
 * reference. Handlers run on the way may change the list, so life cycle calls go through a walk
 * that finds its place again after each child. Adding and reordering mark the list dirty, and
 * visit sorts it before drawing.
 */
#include "engine/scene/ProtectedNode.h"

#include "engine/core/Log.h"
#include "engine/director/Director.h"

#include <algorithm>
#include <new>

namespace engine
{

ProtectedNode* ProtectedNode::create()
{
    // A failed allocation and a failed init share the delete below: deleting null does nothing,
    // and a node that failed init has not been autoreleased yet.
    auto* node = new (std::nothrow) ProtectedNode();
    if (node != nullptr && node->init())
    {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

ProtectedNode::~ProtectedNode()
{
    std::vector<Node*> children;
    // Emptied before the releases, so code reached from a child's destructor finds an empty list,
    // not a half released one. No exit or cleanup calls are made here.
    children.swap(_protectedChildren);
    for (Node* child : children)
    {
        // A child that outlives us must not keep pointing at freed memory.
        if (child->getParent() == this)
        {
            child->setParent(nullptr);
        }
        child->release();
    }
}

template <class F> void ProtectedNode::forEachProtectedChildKeptAlive(F&& f)
{
    for (size_t i = 0; i < _protectedChildren.size();)
    {
        Node* child = _protectedChildren[i];
        child->retain();
        f(child);
        // Still in place: step on. Otherwise f changed the list and the child is looked up again.
        // With A, B, C and i = 1, removing A during B's call leaves B, C; B is found at 0, so i is
        // 1 again and C comes next. If B removes itself, i stays 1, which is C.
        if (i < _protectedChildren.size() && _protectedChildren[i] == child)
        {
            ++i;
        }
        else
        {
            auto it = std::find(_protectedChildren.begin(), _protectedChildren.end(), child);
            if (it != _protectedChildren.end())
            {
                i = static_cast<size_t>(it - _protectedChildren.begin()) + 1;
            }
        }
        child->release();
    }
}

void ProtectedNode::addProtectedChild(Node* child)
{
    addProtectedChild(child, child != nullptr ? child->getLocalZOrder() : 0,
                      child != nullptr ? child->getTag() : INVALID_TAG);
}

void ProtectedNode::addProtectedChild(Node* child, int localZOrder)
{
    addProtectedChild(child, localZOrder, child != nullptr ? child->getTag() : INVALID_TAG);
}

void ProtectedNode::addProtectedChild(Node* child, int localZOrder, int tag)
{
    if (child == nullptr)
    {
        log("ProtectedNode::addProtectedChild: the child is null");
        return;
    }
    // Adding the same child twice is stopped here too, because the first add set its parent.
    if (child->getParent() != nullptr || child == this)
    {
        log("ProtectedNode::addProtectedChild: the child already has a parent");
        return;
    }

    if (_protectedChildren.empty())
    {
        _protectedChildren.reserve(4);
    }
    _reorderProtectedChildDirty = true;
    child->retain();
    _protectedChildren.push_back(child);
    child->setLocalZOrderValue(localZOrder);
    child->setTag(tag);
    child->setParent(this);
    child->setOrderOfArrival(s_globalOrderOfArrival++);

    // A running node has already had its own onEnter, so a late child gets the call here, with
    // parent, z and tag set. While a transition is still going on, the second call is left to
    // onEnterTransitionDidFinish.
    if (_running)
    {
        child->onEnter();
        if (_isTransitionFinished)
        {
            child->onEnterTransitionDidFinish();
        }
    }

    if (_cascadeColorEnabled)
    {
        updateCascadeColor();
    }
    if (_cascadeOpacityEnabled)
    {
        updateCascadeOpacity();
    }
}

Node* ProtectedNode::getProtectedChildByTag(int tag)
{
    for (Node* child : _protectedChildren)
    {
        if (child != nullptr && child->getTag() == tag)
        {
            return child;
        }
    }
    return nullptr;
}

void ProtectedNode::detachProtectedChild(Node* child, bool cleanup)
{
    // The parent is cleared last, so the exit and cleanup handlers can still reach it.
    if (_running)
    {
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (cleanup)
    {
        child->cleanup();
    }
    child->setParent(nullptr);
}

void ProtectedNode::removeProtectedChild(Node* child, bool cleanup)
{
    if (_protectedChildren.empty() || child == nullptr)
    {
        return;
    }
    auto it = std::find(_protectedChildren.begin(), _protectedChildren.end(), child);
    if (it == _protectedChildren.end())
    {
        return;
    }

    // Kept alive until the removal is over, whatever its exit handlers do to the list.
    child->retain();
    detachProtectedChild(child, cleanup);
    // Searched again because the exit handlers may have changed the list and made the first
    // iterator unusable. If a handler already took the child out, the list's reference is gone and
    // only the one taken above is released.
    it = std::find(_protectedChildren.begin(), _protectedChildren.end(), child);
    if (it != _protectedChildren.end())
    {
        _protectedChildren.erase(it);
        child->release();
    }
    child->release();
}

void ProtectedNode::removeProtectedChildByTag(int tag, bool cleanup)
{
    if (Node* child = getProtectedChildByTag(tag))
    {
        removeProtectedChild(child, cleanup);
    }
}

void ProtectedNode::removeAllProtectedChildren()
{
    removeAllProtectedChildrenWithCleanup(true);
}

void ProtectedNode::removeAllProtectedChildrenWithCleanup(bool cleanup)
{
    forEachProtectedChildKeptAlive([this, cleanup](Node* child) { detachProtectedChild(child, cleanup); });
    std::vector<Node*> children;
    children.swap(_protectedChildren);
    for (Node* child : children)
    {
        child->release();
    }
}

void ProtectedNode::reorderProtectedChild(Node* child, int localZOrder)
{
    if (child == nullptr)
    {
        return;
    }
    // The list itself is left alone; the child moves at the next sort.
    _reorderProtectedChildDirty = true;
    child->setOrderOfArrival(s_globalOrderOfArrival++);
    child->setLocalZOrderValue(localZOrder);
}

void ProtectedNode::sortAllProtectedChildren()
{
    if (_reorderProtectedChildDirty)
    {
        std::sort(_protectedChildren.begin(), _protectedChildren.end(), nodeComparisonLess);
        _reorderProtectedChildDirty = false;
    }
}

// ---- life cycle ----

void ProtectedNode::onEnter()
{
    // Node's own part runs first and the protected children follow. The other life cycle overrides
    // keep this order, exits included.
    Node::onEnter();
    forEachProtectedChildKeptAlive([](Node* child) { child->onEnter(); });
}

void ProtectedNode::onEnterTransitionDidFinish()
{
    Node::onEnterTransitionDidFinish();
    forEachProtectedChildKeptAlive([](Node* child) { child->onEnterTransitionDidFinish(); });
}

void ProtectedNode::onExitTransitionDidStart()
{
    Node::onExitTransitionDidStart();
    forEachProtectedChildKeptAlive([](Node* child) { child->onExitTransitionDidStart(); });
}

void ProtectedNode::onExit()
{
    Node::onExit();
    forEachProtectedChildKeptAlive([](Node* child) { child->onExit(); });
}

void ProtectedNode::cleanup()
{
    Node::cleanup();
    forEachProtectedChildKeptAlive([](Node* child) { child->cleanup(); });
}

// ---- drawing ----

void ProtectedNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!_visible || !isVisitableByVisitingCamera())
    {
        return;
    }

    const uint32_t flags = processParentFlags(parentTransform, parentFlags);

    Director* director = Director::getInstance();
    director->pushMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW, _modelViewTransform);

    // Both lists must be sorted first: the loops for negative z stop at the first child with z 0
    // or more, so a negative one further back would be drawn after the node. Normal children at -1
    // and 2 with protected ones at -3 and 0 give: normal -1, protected -3, the node, protected 0,
    // normal 2.
    sortAllChildren();
    sortAllProtectedChildren();

    size_t i = 0;
    for (; i < _children.size(); ++i)
    {
        Node* child = _children[i];
        if (child == nullptr || child->getLocalZOrder() >= 0)
        {
            break;
        }
        child->visit(renderer, _modelViewTransform, flags);
    }

    size_t j = 0;
    for (; j < _protectedChildren.size(); ++j)
    {
        Node* child = _protectedChildren[j];
        if (child == nullptr || child->getLocalZOrder() >= 0)
        {
            break;
        }
        child->visit(renderer, _modelViewTransform, flags);
    }

    if (isVisitableByVisitingCamera())
    {
        draw(renderer, _modelViewTransform, flags);
    }

    for (; j < _protectedChildren.size(); ++j)
    {
        _protectedChildren[j]->visit(renderer, _modelViewTransform, flags);
    }
    for (; i < _children.size(); ++i)
    {
        _children[i]->visit(renderer, _modelViewTransform, flags);
    }

    director->popMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);
}

// ---- colour and opacity ----

void ProtectedNode::setCameraMask(unsigned short mask, bool applyChildren)
{
    Node::setCameraMask(mask, applyChildren);
    if (applyChildren)
    {
        for (size_t i = 0; i < _protectedChildren.size(); ++i)
        {
            _protectedChildren[i]->setCameraMask(mask, applyChildren);
        }
    }
}

void ProtectedNode::updateDisplayedOpacity(GLubyte parentOpacity)
{
    // Scaled by the parent's share of 255 and cut to a whole number: 128 under a parent of 128
    // gives 64.25, stored as 64. Starting from _realOpacity keeps repeated calls from fading the
    // node further.
    _displayedOpacity = static_cast<GLubyte>(_realOpacity * parentOpacity / 255.0);
    updateColor();
    if (_cascadeOpacityEnabled)
    {
        for (Node* child : _children)
        {
            child->updateDisplayedOpacity(_displayedOpacity);
        }
    }
    // The node's own renderers always follow it.
    for (Node* child : _protectedChildren)
    {
        child->updateDisplayedOpacity(_displayedOpacity);
    }
}

void ProtectedNode::updateDisplayedColor(const Color3B& parentColor)
{
    _displayedColor.r = static_cast<GLubyte>(_realColor.r * parentColor.r / 255.0);
    _displayedColor.g = static_cast<GLubyte>(_realColor.g * parentColor.g / 255.0);
    _displayedColor.b = static_cast<GLubyte>(_realColor.b * parentColor.b / 255.0);
    updateColor();
    if (_cascadeColorEnabled)
    {
        for (Node* child : _children)
        {
            child->updateDisplayedColor(_displayedColor);
        }
    }
    for (Node* child : _protectedChildren)
    {
        child->updateDisplayedColor(_displayedColor);
    }
}

void ProtectedNode::disableCascadeOpacity()
{
    _displayedOpacity = _realOpacity;
    for (Node* child : _children)
    {
        // 255 is the neutral factor: a real opacity times 255 / 255 is itself. The protected
        // children are reset below as well, but the next updateDisplayedOpacity on this node
        // scales them again, whatever the cascade flag says.
        child->updateDisplayedOpacity(255);
    }
    for (Node* child : _protectedChildren)
    {
        child->updateDisplayedOpacity(255);
    }
}

void ProtectedNode::disableCascadeColor()
{
    for (Node* child : _children)
    {
        // White is 255 in each channel, the neutral factor for colour.
        child->updateDisplayedColor(Color3B::WHITE);
    }
    for (Node* child : _protectedChildren)
    {
        child->updateDisplayedColor(Color3B::WHITE);
    }
}

} // namespace engine
