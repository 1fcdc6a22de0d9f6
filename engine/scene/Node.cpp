// Sections (each marked below as "// ---- name ----"):
//  ordering; scale, position, skew, anchor, size, visibility, rotation; children; identity; life cycle;
//  drawing; transforms; frame services; actions; timers; components; opacity and colour.
#include "engine/scene/Node.h"

#include <algorithm>
#include <cstdio>
#include <regex>

#include "engine/actions/Action.h"
#include "engine/actions/ActionManager.h"
#include "engine/core/Log.h"
#include "engine/core/Scheduler.h"
#include "engine/director/Director.h"
#include "engine/director/EventDispatcher.h"
#include "engine/platform/Touch.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentContainer.h"
#include "engine/scene/Scene.h"

namespace engine
{

namespace
{

const float kDegreesToRadians = 0.017453292f;

// dst = parent x local, where local only scales and moves (its columns are (sx, 0, 0, 0), (0, sy, 0, 0),
// (0, 0, sz, 0) and (x, y, z, 1)): the full product with its zero terms left out, four lanes at a time.
void multiplyMovedAndScaled(const Mat4& parent, const Mat4& local, Mat4* dst)
{
    const Mat4 p = parent; // dst may be the parent
    const float* l = local.m;
    const float sx = l[0], sy = l[5], sz = l[10], x = l[12], y = l[13], z = l[14];
    float* d = dst->m;
    for (int r = 0; r < 4; ++r)
    {
        // The first three columns of the product are the parent's axis columns, each scaled by one
        // local factor, because every other entry of the matching local column is zero.
        d[r] = p.m[r] * sx;
        d[4 + r] = p.m[4 + r] * sy;
        d[8 + r] = p.m[8 + r] * sz;
        // The last column moves the local offset through the parent and adds the parent's own
        // translation. With a parent scaled by 2 and moved by 10 in x, a local x of 5 gives 2 * 5
        // + 10 = 20.
        d[12 + r] = p.m[r] * x + p.m[4 + r] * y + p.m[8 + r] * z + p.m[12 + r];
    }
}

// Whole-name match of one path segment. A segment that is not a valid expression matches nothing.
bool nameMatches(const std::string& pattern, const std::string& name)
{
    // The std::regex constructor throws on a malformed pattern. Catching it here keeps a bad path
    // given to enumerateChildren from unwinding through the walk.
    try
    {
        return std::regex_match(name, std::regex(pattern));
    }
    catch (const std::regex_error&)
    {
        return false;
    }
}

} // namespace

int Node::s_globalOrderOfArrival = 1;

// Strict order for sortAllChildren: lower local z first, then earlier arrival. Siblings (z 0,
// arrival 7), (z -1, arrival 9) and (z 0, arrival 3) end up as arrivals 9, 3, 7.
bool nodeComparisonLess(Node* n1, Node* n2)
{
    return n1->getLocalZOrder() < n2->getLocalZOrder() || (n1->getLocalZOrder() == n2->getLocalZOrder() &&
                                                           n1->getOrderOfArrival() < n2->getOrderOfArrival());
}

// Takes a counted reference on each of the director's shared services. A null service is accepted,
// which is why later methods test these pointers before using them.
Node::Node()
{
    Director* director = Director::getInstance();
    _scheduler = director->getScheduler();
    if (_scheduler != nullptr)
    {
        _scheduler->retain();
    }
    _actionManager = director->getActionManager();
    if (_actionManager != nullptr)
    {
        _actionManager->retain();
    }
    _eventDispatcher = director->getEventDispatcher();
    if (_eventDispatcher != nullptr)
    {
        _eventDispatcher->retain();
    }
}

Node::~Node()
{
    // Teardown order matters. Children lose their back pointer first, components go while the
    // scheduler, action manager and dispatcher are still held, timers and listeners keyed by this
    // address are withdrawn before those services are released, and the children are released
    // last.
    if (_userObject != nullptr)
    {
        _userObject->release();
        _userObject = nullptr;
    }
    if (_glProgramState != nullptr)
    {
        _glProgramState->release();
        _glProgramState = nullptr;
    }

    for (size_t i = 0; i < _children.size(); ++i)
    {
        // A child may outlive this node when someone else holds a reference, so its back pointer
        // is cleared before this memory goes away.
        _children.at(i)->_parent = nullptr;
    }

    removeAllComponents();
    delete _componentContainer;
    _componentContainer = nullptr;

    if (_actionManager != nullptr)
    {
        _actionManager->release();
        _actionManager = nullptr;
    }
    if (_scheduler != nullptr)
    {
        // The scheduler does not retain its targets: a node dropped without cleanup must not leave a timer or
        // per-frame entry behind that would call into freed memory.
        _scheduler->unscheduleAllForTarget(this);
        _scheduler->release();
        _scheduler = nullptr;
    }
    if (_eventDispatcher != nullptr)
    {
        // Listeners are registered under this node's address, so they have to be removed while the
        // dispatcher pointer is still held.
        _eventDispatcher->removeEventListenersForTarget(this);
        _eventDispatcher->release();
        _eventDispatcher = nullptr;
    }

    releaseChildren();
}

// Finds where a walk over the children continues after a callback that may have changed the list.
// With A, B, C and B just handled at index 1: if nothing moved the answer is 2; if A was removed,
// B is found at 0 and the answer is 1, which is C; if B itself was removed, C has slid into slot 1
// and the index is returned unchanged.
size_t Node::nextChildIndex(const Node* child, size_t index) const
{
    if (index < _children.size() && _children[index] == child)
    {
        return index + 1;
    }
    auto it = std::find(_children.begin(), _children.end(), child);
    return it == _children.end() ? index : static_cast<size_t>(it - _children.begin()) + 1;
}

void Node::releaseChildren()
{
    std::vector<Node*> children;
    // The list is emptied before the first release. A release can run a destructor, and code
    // reached from there then sees a node without children instead of a list with freed entries.
    children.swap(_children);
    for (Node* child : children)
    {
        child->release();
    }
}

// Returns an autoreleased node, or null when allocation or init fails. A caller that wants to keep
// it must retain it or add it to a parent, which retains it.
Node* Node::create()
{
    auto* node = new (std::nothrow) Node();
    if (node != nullptr && node->init())
    {
        node->autorelease();
        return node;
    }
    // Reached with null as well as with a node whose init failed; deleting null does nothing.
    delete node;
    return nullptr;
}

bool Node::init()
{
    return true;
}

std::string Node::getDescription() const
{
    char text[40];
    std::snprintf(text, sizeof(text), "<Node | Tag = %d", _tag);
    return text;
}

// ---- ordering ----

void Node::setLocalZOrder(int localZOrder)
{
    if (_localZOrder == localZOrder)
    {
        return;
    }
    _localZOrder = localZOrder;
    if (_parent != nullptr)
    {
        // The parent marks its list for sorting and gives this node a new arrival number, so a
        // node that changes z lands after siblings already at that z. Setting the same z again
        // returns early and keeps its place.
        _parent->reorderChild(this, localZOrder);
    }
    if (_eventDispatcher != nullptr)
    {
        _eventDispatcher->setDirtyForNode(this);
    }
}

// Stores the value without telling the parent or the dispatcher. addChildHelper and reorderChild
// use it because they mark the list for sorting themselves; going through setLocalZOrder from
// reorderChild would lead back into reorderChild.
void Node::setLocalZOrderValue(int localZOrder)
{
    _localZOrder = localZOrder;
}

void Node::setGlobalZOrder(float globalZOrder)
{
    if (_globalZOrder == globalZOrder)
    {
        return;
    }
    _globalZOrder = globalZOrder;
    if (_eventDispatcher != nullptr)
    {
        _eventDispatcher->setDirtyForNode(this);
    }
}

// ---- scale, position, skew, anchor, size, visibility, rotation ----

void Node::setScaleX(float scaleX)
{
    if (_scaleX == scaleX)
    {
        return;
    }
    _scaleX = scaleX;
    markTransformDirty();
}

void Node::setScaleY(float scaleY)
{
    if (_scaleY == scaleY)
    {
        return;
    }
    _scaleY = scaleY;
    markTransformDirty();
}

void Node::setScaleZ(float scaleZ)
{
    if (_scaleZ == scaleZ)
    {
        return;
    }
    _scaleZ = scaleZ;
    markTransformDirty();
}

void Node::setScale(float scale)
{
    // All three factors are compared, so a node with uneven scales is still made uniform when just
    // one of them already equals the new value.
    if (_scaleX == scale && _scaleY == scale && _scaleZ == scale)
    {
        return;
    }
    _scaleX = _scaleY = _scaleZ = scale;
    markTransformDirty();
}

void Node::setScale(float scaleX, float scaleY)
{
    if (_scaleX == scaleX && _scaleY == scaleY)
    {
        return;
    }
    _scaleX = scaleX;
    _scaleY = scaleY;
    markTransformDirty();
}

void Node::setPosition(const Vec2& position)
{
    setPosition(position.x, position.y);
}

void Node::setPosition(float x, float y)
{
    if (_position.x == x && _position.y == y)
    {
        return;
    }
    _position.x = x;
    _position.y = y;
    markTransformDirty();
    // An explicit position ends normalized mode; otherwise the next processParentFlags could
    // overwrite it with a share of the parent's size.
    _usingNormalizedPosition = false;
}

// Both pointers are written without a test, so neither may be null.
void Node::getPosition(float* x, float* y) const
{
    *x = _position.x;
    *y = _position.y;
}

void Node::setPositionX(float x)
{
    setPosition(x, _position.y);
}

void Node::setPositionY(float y)
{
    setPosition(_position.x, y);
}

// Records the position as a fraction of the parent's content size. The position in points is not
// worked out here but in processParentFlags, so getPosition keeps returning the old value until
// the node is next visited under a parent.
void Node::setNormalizedPosition(const Vec2& position)
{
    if (_normalizedPosition == position)
    {
        return;
    }
    _normalizedPosition = position;
    _usingNormalizedPosition = true;
    _normalizedPositionDirty = true;
    markTransformDirty();
}

void Node::setPositionZ(float positionZ)
{
    if (_positionZ == positionZ)
    {
        return;
    }
    _positionZ = positionZ;
    markTransformDirty();
    // Depth also becomes the global z order, so a later setPositionZ with a different value
    // replaces one set through setGlobalZOrder.
    setGlobalZOrder(positionZ);
}

void Node::setPosition3D(const Vec3& position)
{
    setPositionZ(position.z);
    setPosition(position.x, position.y);
}

void Node::setSkewX(float skewX)
{
    if (_skewX == skewX)
    {
        return;
    }
    _skewX = skewX;
    markTransformDirty();
}

void Node::setSkewY(float skewY)
{
    if (_skewY == skewY)
    {
        return;
    }
    _skewY = skewY;
    markTransformDirty();
}

void Node::setAnchorPoint(const Vec2& anchorPoint)
{
    if (_anchorPoint == anchorPoint)
    {
        return;
    }
    _anchorPoint = anchorPoint;
    // The anchor in points is derived from anchor and size and has to follow both; setContentSize
    // repeats this. A 40 x 20 node with anchor (0.5, 0.5) gets (20, 10).
    _anchorPointInPoints.set(_contentSize.width * _anchorPoint.x, _contentSize.height * _anchorPoint.y);
    markTransformDirty();
}

void Node::setContentSize(const Size& contentSize)
{
    if (_contentSize.width == contentSize.width && _contentSize.height == contentSize.height)
    {
        return;
    }
    _contentSize = contentSize;
    _anchorPointInPoints.set(_contentSize.width * _anchorPoint.x, _contentSize.height * _anchorPoint.y);
    markTransformDirty();
    // Read and cleared by processParentFlags, which turns it into a flag for the children, so
    // those with a normalized position work it out again from the new size.
    _contentSizeDirty = true;
}

void Node::setVisible(bool visible)
{
    if (_visible == visible)
    {
        return;
    }
    _visible = visible;
    if (_visible)
    {
        // Flags resolved while hidden never reached this subtree.
        markTransformDirty();
    }
}

void Node::setRotation(float rotation)
{
    if (_rotationZ_X == rotation)
    {
        return;
    }
    _rotationZ_X = _rotationZ_Y = rotation;
    markTransformDirty();
}

void Node::setRotation3D(const Vec3& rotation)
{
    if (_rotationX == rotation.x && _rotationY == rotation.y && _rotationZ_X == rotation.z)
    {
        return;
    }
    _rotationX = rotation.x;
    _rotationY = rotation.y;
    _rotationZ_X = _rotationZ_Y = rotation.z;
    markTransformDirty();
}

void Node::setRotationSkewX(float rotationX)
{
    if (_rotationZ_X == rotationX)
    {
        return;
    }
    _rotationZ_X = rotationX;
    markTransformDirty();
}

void Node::setRotationSkewY(float rotationY)
{
    if (_rotationZ_Y == rotationY)
    {
        return;
    }
    _rotationZ_Y = rotationY;
    markTransformDirty();
}

// When set, the position places the unscaled node's lower left corner instead of its anchor point.
// Both transform builders do this by adding the anchor offset to the position first.
void Node::ignoreAnchorPointForPosition(bool ignore)
{
    if (_ignoreAnchorPointForPosition == ignore)
    {
        return;
    }
    _ignoreAnchorPointForPosition = ignore;
    markTransformDirty();
}

// ---- children ----

void Node::addChild(Node* child)
{
    // Passes the child's own z order and name on, so adding it changes neither. The null tests
    // matter because these arguments are evaluated before addChildHelper gets to reject a null
    // child.
    addChild(child, child != nullptr ? child->_localZOrder : 0,
             child != nullptr ? child->_name : std::string());
}

void Node::addChild(Node* child, int localZOrder)
{
    addChild(child, localZOrder, child != nullptr ? child->_name : std::string());
}

void Node::addChild(Node* child, int localZOrder, int tag)
{
    addChildHelper(child, localZOrder, tag, std::string(), true);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name)
{
    addChildHelper(child, localZOrder, INVALID_TAG, name, false);
}

// Common path of the addChild overloads. It sets either the tag or the name, chosen by setTag, and
// leaves the other as the child had it. A null child, a child that still has a parent and the node
// itself are logged and refused with nothing changed.
void Node::addChildHelper(Node* child, int localZOrder, int tag, const std::string& name, bool setTag)
{
    // A second parent would leave two lists holding the child and its back pointer naming only one of them.
    if (child == nullptr)
    {
        log("Node::addChild: the child is null");
        return;
    }
    if (child->_parent != nullptr || child == this)
    {
        log("Node::addChild: the child already has a parent");
        return;
    }

    if (_children.empty())
    {
        _children.reserve(4);
    }
    _transformUpdated = true;
    _reorderChildDirty = true;
    // This reference belongs to the child list. detachChild or releaseChildren gives it back.
    child->retain();
    _children.push_back(child);
    child->setLocalZOrderValue(localZOrder);
    if (setTag)
    {
        child->setTag(tag);
    }
    else
    {
        child->setName(name);
    }
    child->setParent(this);
    // The counter is shared by all nodes and grows with each add or reorder, so siblings with
    // equal z keep the order in which they were added.
    child->setOrderOfArrival(s_globalOrderOfArrival++);

    // A running parent brings the child up to its own state at once. Under a parent that has not
    // entered yet the child waits for the parent's onEnter, and the finish call is held back while
    // the parent's transition is still going on.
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
        // Recomputes from this node downwards, so the new child takes on the inherited colour.
        // Without cascading the child has nothing to inherit and the walk is skipped.
        updateCascadeColor();
    }
    if (_cascadeOpacityEnabled)
    {
        updateCascadeOpacity();
    }
}

Node* Node::getChildByTag(int tag) const
{
    for (size_t i = 0; i < _children.size(); ++i)
    {
        Node* child = _children.at(i);
        if (child->_tag == tag)
        {
            return child;
        }
    }
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const
{
    const size_t hash = std::hash<std::string>()(name);
    for (size_t i = 0; i < _children.size(); ++i)
    {
        Node* child = _children.at(i);
        // The stored hash rejects most non-matching names cheaply. The full comparison is still
        // needed, since different names can share a hash.
        if (child->_hashOfName == hash && child->_name == name)
        {
            return child;
        }
    }
    return nullptr;
}

namespace
{

// Matches the part of the path before the first slash against the direct children and hands the
// remainder to those that match; the callback runs on matches of the last segment. For "a/b" it
// calls back on children named b of children named a. A true result means the callback asked to
// stop, and it is passed up unchanged through the levels.
bool matchOneLevel(const Node* node, const std::string& path, const std::function<bool(Node*)>& callback)
{
    const size_t slash = path.find('/');
    const std::string pattern = slash == std::string::npos ? path : path.substr(0, slash);
    const bool hasRest = slash != std::string::npos;
    const std::string rest = hasRest ? path.substr(slash + 1) : std::string();

    const std::vector<Node*>& children = node->getChildren();
    for (size_t i = 0; i < children.size(); ++i)
    {
        Node* child = children.at(i);
        if (!nameMatches(pattern, child->getName()))
        {
            continue;
        }
        if (hasRest)
        {
            if (matchOneLevel(child, rest, callback))
            {
                return true;
            }
        }
        else if (callback(child))
        {
            return true;
        }
    }
    return false;
}

// Tries the path from this node first, then from each child in turn, depth first, so a match may
// start at any depth below the starting node. True from the callback ends the whole walk.
bool matchRecursive(const Node* node, const std::string& path, const std::function<bool(Node*)>& callback)
{
    if (matchOneLevel(node, path, callback))
    {
        return true;
    }
    const std::vector<Node*>& children = node->getChildren();
    for (size_t i = 0; i < children.size(); ++i)
    {
        if (matchRecursive(children.at(i), path, callback))
        {
            return true;
        }
    }
    return false;
}

} // namespace

// Path segments are regular expressions that must match a whole name. A leading "//" starts the
// search at every depth: "//abc" reports descendants named abc at any level, while "abc" looks at
// direct children alone. The callback returns true to stop.
void Node::enumerateChildren(const std::string& name, const std::function<bool(Node*)>& callback) const
{
    if (!callback)
    {
        return;
    }
    std::string path = name;
    bool recursive = false;
    const size_t length = path.length();
    if (length >= 3)
    {
        if (path[0] == '/' && path[1] == '/')
        {
            recursive = true;
            path = path.substr(2);
        }
        // The size is tested again because removing a leading "//" shortens the path: "//.." has
        // length 4 but leaves "..", too short to hold the suffix.
        if (length >= 4 && path.size() >= 3 && path.compare(path.size() - 3, 3, "/..") == 0)
        {
            // A trailing "/.." is replaced by a leading segment that accepts a non-empty
            // alphanumeric name. "abc/.." becomes "[[:alnum:]]+/abc", which reports nodes named
            // abc one level further down.
            path = "[[:alnum:]]+/" + path.substr(0, path.size() - 3);
        }
    }

    if (recursive)
    {
        matchRecursive(this, path, callback);
    }
    else
    {
        matchOneLevel(this, path, callback);
    }
}

size_t Node::getChildrenCount() const
{
    return _children.size();
}

// Sets the back pointer alone; the child list and the reference count are the caller's business.
// The transform is marked because the model view matrix is built on the parent's.
void Node::setParent(Node* parent)
{
    _parent = parent;
    markTransformDirty();
}

void Node::removeFromParent()
{
    removeFromParentAndCleanup(true);
}

void Node::removeFromParentAndCleanup(bool cleanup)
{
    if (_parent != nullptr)
    {
        _parent->removeChild(this, cleanup);
    }
}

void Node::removeChild(Node* child, bool cleanup)
{
    if (_children.empty())
    {
        return;
    }
    auto it = std::find(_children.begin(), _children.end(), child);
    if (it != _children.end())
    {
        detachChild(child, static_cast<size_t>(it - _children.begin()), cleanup);
    }
}

// Takes one child out of a list that may change underneath it. The exit calls run while the child
// still has its parent and its place in the list; then the parent pointer, the list entry and the
// list's reference go, in that order.
void Node::detachChild(Node* child, size_t index, bool doCleanup)
{
    // An exit handler may ask for the same removal again. The flag makes that inner call return,
    // so exit and cleanup run once and the list's reference is dropped once.
    if (child->_beingRemoved)
    {
        return;
    }
    // Kept alive until the detach is over, whatever its exit handlers do to the list.
    child->retain();
    child->_beingRemoved = true;
    if (_running)
    {
        // Exit calls are paired with the enter calls of addChildHelper: a child under a parent
        // that is not running is not told to exit.
        child->onExitTransitionDidStart();
        child->onExit();
    }
    if (doCleanup)
    {
        child->cleanup();
    }
    child->setParent(nullptr);

    // The exit handlers may have re-ordered the list; erase the child where it now stands.
    if (index >= _children.size() || _children[index] != child)
    {
        index = static_cast<size_t>(std::find(_children.begin(), _children.end(), child) - _children.begin());
    }
    // If find came up empty, index equals the size and nothing is erased. That happens when an
    // exit handler called removeAllChildren, where releaseChildren has already dropped the list's
    // reference.
    if (index < _children.size())
    {
        _children.erase(_children.begin() + static_cast<ptrdiff_t>(index));
        child->release();
    }
    // Cleared before the last release, since that release may free the child. A child that
    // survives can then be added and removed again.
    child->_beingRemoved = false;
    child->release();
}

void Node::removeChildByTag(int tag, bool cleanup)
{
    if (Node* child = getChildByTag(tag))
    {
        removeChild(child, cleanup);
    }
}

void Node::removeChildByName(const std::string& name, bool cleanup)
{
    if (Node* child = getChildByName(name))
    {
        removeChild(child, cleanup);
    }
}

void Node::removeAllChildren()
{
    removeAllChildrenWithCleanup(true);
}

// Runs the same exit, cleanup and unparent steps as detachChild on each child but leaves the list
// whole meanwhile, then empties it in one go instead of erasing entry by entry.
void Node::removeAllChildrenWithCleanup(bool cleanup)
{
    forEachChildKeptAlive(
        [this, cleanup](Node* child)
        {
            // This child is already inside detachChild further up the call stack, which will
            // finish its exit and clear its parent itself.
            if (child->_beingRemoved)
            {
                return;
            }
            child->_beingRemoved = true;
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
            child->_beingRemoved = false;
        });
    releaseChildren();
}

void Node::reorderChild(Node* child, int localZOrder)
{
    if (child == nullptr)
    {
        return;
    }
    _reorderChildDirty = true;
    // A fresh arrival number puts the child after siblings with the same z, even when the z passed
    // in is the one it already had.
    child->setOrderOfArrival(s_globalOrderOfArrival++);
    child->setLocalZOrderValue(localZOrder);
}

void Node::sortAllChildren()
{
    // Adding and reordering just raise the flag, so many changes between two visits cost one sort.
    // std::sort is not stable, but the arrival numbers settle ties between siblings.
    if (_reorderChildDirty)
    {
        std::sort(_children.begin(), _children.end(), nodeComparisonLess);
        _reorderChildDirty = false;
    }
}

// ---- identity ----

void Node::setName(const std::string& name)
{
    _name = name;
    _hashOfName = std::hash<std::string>()(name);
}

void Node::setUserObject(Ref* userObject)
{
    // The new object is retained before the old one is released, so passing the object already
    // held cannot free it in between.
    if (userObject != nullptr)
    {
        userObject->retain();
    }
    if (_userObject != nullptr)
    {
        _userObject->release();
    }
    _userObject = userObject;
}

void Node::setGLProgramState(GLProgramState* glProgramState)
{
    if (glProgramState == _glProgramState)
    {
        return;
    }
    if (_glProgramState != nullptr)
    {
        _glProgramState->release();
    }
    _glProgramState = glProgramState;
    if (_glProgramState != nullptr)
    {
        _glProgramState->retain();
    }
}

// Swaps the state for one that belongs to the given program; null drops the state. A state already
// using this program is kept, along with whatever is set on it.
void Node::setGLProgram(GLProgram* glProgram)
{
    if (_glProgramState != nullptr && _glProgramState->getGLProgram() == glProgram)
    {
        return;
    }
    GLProgramState* state =
        glProgram != nullptr ? GLProgramState::getOrCreateWithGLProgram(glProgram) : nullptr;
    if (state != nullptr)
    {
        state->retain();
    }
    if (_glProgramState != nullptr)
    {
        _glProgramState->release();
    }
    _glProgramState = state;
}

GLProgram* Node::getGLProgram() const
{
    return _glProgramState != nullptr ? _glProgramState->getGLProgram() : nullptr;
}

// ---- life cycle ----

void Node::onEnter()
{
    if (_onEnterCallback)
    {
        _onEnterCallback();
    }
    _isTransitionFinished = false;
    forEachChildKeptAlive([](Node* child) { child->onEnter(); });
    resume();
    _running = true;
}

void Node::onEnterTransitionDidFinish()
{
    if (_onEnterTransitionDidFinishCallback)
    {
        _onEnterTransitionDidFinishCallback();
    }
    _isTransitionFinished = true;
    forEachChildKeptAlive([](Node* child) { child->onEnterTransitionDidFinish(); });
}

void Node::onExitTransitionDidStart()
{
    if (_onExitTransitionDidStartCallback)
    {
        _onExitTransitionDidStartCallback();
    }
    forEachChildKeptAlive([](Node* child) { child->onExitTransitionDidStart(); });
}

// Pauses this node before its children exit. Timers and actions are paused, not removed, so a node
// taken out without cleanup picks them up again in its next onEnter.
void Node::onExit()
{
    if (_onExitCallback)
    {
        _onExitCallback();
    }
    pause();
    _running = false;
    forEachChildKeptAlive([](Node* child) { child->onExit(); });
}

// Removes actions and timers for the whole subtree for good, unlike onExit, which pauses them.
// Pass false for cleanup when removing a node that is to be added again with its actions and
// timers intact.
void Node::cleanup()
{
    stopAllActions();
    unscheduleAllCallbacks();
    forEachChildKeptAlive([](Node* child) { child->cleanup(); });
}

// ---- drawing ----

void Node::draw(Renderer* /*renderer*/, const Mat4& /*transform*/, uint32_t /*flags*/) {}

// Draws with the model view matrix left by the last visit and reports the transform as changed.
void Node::draw()
{
    draw(Director::getInstance()->getRenderer(), _modelViewTransform, FLAGS_TRANSFORM_DIRTY);
}

void Node::visit()
{
    Director* director = Director::getInstance();
    visit(director->getRenderer(), director->getMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW),
          FLAGS_TRANSFORM_DIRTY);
}

// Brings the node up to date for this visit and returns the flags for its draw and its children.
// What the parent reports as changed is passed on, so a moved parent makes its whole visible
// subtree rebuild its model view matrices. An unchanged node under an unchanged parent keeps its
// matrix and does no multiplication.
uint32_t Node::processParentFlags(const Mat4& parentTransform, uint32_t parentFlags)
{
    if (_usingNormalizedPosition && _parent != nullptr &&
        ((parentFlags & FLAGS_CONTENT_SIZE_DIRTY) != 0 || _normalizedPositionDirty))
    {
        const Size& size = _parent->getContentSize();
        // Half of a 200 wide parent gives x = 100. The members are written directly because
        // setPosition would switch normalized mode off, and this has to happen before the flags
        // are gathered below so that the move counts in this same visit.
        _position.x = _normalizedPosition.x * size.width;
        _position.y = _normalizedPosition.y * size.height;
        markTransformDirty();
        _normalizedPositionDirty = false;
    }

    uint32_t flags = parentFlags;
    flags |= _transformUpdated ? FLAGS_TRANSFORM_DIRTY : 0;
    flags |= _contentSizeDirty ? FLAGS_CONTENT_SIZE_DIRTY : 0;
    if ((flags & FLAGS_DIRTY_MASK) != 0)
    {
        // Read before the getter, which clears it. The short product is used when the matrix was
        // rebuilt just now, holds no turn or skew, and is this node's own _transform; otherwise
        // the full product is taken.
        const bool rebuilt = _transformDirty;
        const Mat4& local = getNodeToParentTransform();
        if (rebuilt && _transformMovesAndScales && &local == &_transform)
        {
            multiplyMovedAndScaled(parentTransform, local, &_modelViewTransform);
        }
        else
        {
            // Straight into place: no temporary matrix per moved node.
            Mat4::multiply(parentTransform, local, &_modelViewTransform);
        }
    }
    // Both marks have gone into the returned flags and are cleared, so a later visit without
    // changes does not repeat the work.
    _transformUpdated = false;
    _contentSizeDirty = false;
    return flags;
}

Mat4 Node::transform(const Mat4& parentTransform)
{
    return parentTransform * getNodeToParentTransform();
}

// Tests the node's mask against the flag bits of the camera now visiting: mask 3 is drawn for
// flags 1 and 2 but not for 4. With no visiting camera the node counts as visible.
bool Node::isVisitableByVisitingCamera() const
{
    Camera* camera = Camera::getVisitingCamera();
    return camera == nullptr || (static_cast<unsigned short>(camera->getCameraFlag()) & _cameraMask) != 0;
}

void Node::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // Leaves before processParentFlags, so a hidden node keeps its own change marks for the visit
    // after it is shown again.
    if (!_visible)
    {
        return;
    }

    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    if (!_children.empty())
    {
        visitWithChildren(renderer, flags);
    }
    else if (isVisitableByVisitingCamera())
    {
        // A leaf's draw is handed its transform; only children (a render texture, say) read the stack.
        draw(renderer, _modelViewTransform, flags);
    }
}

// Draws back to front around the node itself: children with negative z, then the node, then the
// rest. With children at z -1, 0 and 2 the order is -1, self, 0, 2. The camera mask holds back
// just this node's own draw; the children are still visited and test their own masks.
void Node::visitWithChildren(Renderer* renderer, uint32_t flags)
{
    const bool visibleByCamera = isVisitableByVisitingCamera();
    Director* director = Director::getInstance();
    director->pushMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW, _modelViewTransform);
    // The split below stops at the first child whose z is not negative, which works because the
    // list is sorted here beforehand.
    sortAllChildren();
    size_t i = 0;
    for (; i < _children.size(); ++i)
    {
        Node* child = _children.at(i);
        if (child->_localZOrder >= 0)
        {
            break;
        }
        child->visit(renderer, _modelViewTransform, flags);
    }
    if (visibleByCamera)
    {
        draw(renderer, _modelViewTransform, flags);
    }
    for (; i < _children.size(); ++i)
    {
        _children.at(i)->visit(renderer, _modelViewTransform, flags);
    }

    // Pairs with the push above, so the stack is as the caller left it.
    director->popMatrix(MatrixStackType::MATRIX_STACK_MODELVIEW);
}

// With applyChildren the mask goes to the present subtree. Children added later keep the mask they
// came with.
void Node::setCameraMask(unsigned short mask, bool applyChildren)
{
    _cameraMask = mask;
    if (applyChildren)
    {
        for (size_t i = 0; i < _children.size(); ++i)
        {
            _children.at(i)->setCameraMask(mask, applyChildren);
        }
    }
}

// Climbs to the topmost ancestor and returns it if it is a Scene. The result is null for a node
// without a parent, and for a tree whose root is some other kind of node.
Scene* Node::getScene() const
{
    if (_parent == nullptr)
    {
        return nullptr;
    }
    const Node* root = _parent;
    while (root->_parent != nullptr)
    {
        root = root->_parent;
    }
    return dynamic_cast<Scene*>(const_cast<Node*>(root));
}

// The content rectangle as an upright box in the parent's coordinates; children sticking out of it
// are not counted. A 40 x 20 node turned by 90 degrees gives a box 20 wide and 40 high.
Rect Node::getBoundingBox() const
{
    Rect rect(0, 0, _contentSize.width, _contentSize.height);
    return RectApplyAffineTransform(rect, getNodeToParentAffineTransform());
}

void Node::updateTransform()
{
    for (size_t i = 0; i < _children.size(); ++i)
    {
        _children.at(i)->updateTransform();
    }
}

// ---- transforms ----

const Mat4& Node::getNodeToParentTransform() const
{
    if (_transformDirty)
    {
        buildNodeToParentTransform();
    }
    return _transform;
}

void Node::buildNodeToParentTransform() const
{
    // The result is cached until a setter marks it dirty again. The simple flag starts false and
    // is raised only at the end of the moved-and-scaled path, since processParentFlags relies on
    // it to skip matrix terms.
    _transformDirty = false;
    _transformMovesAndScales = false;
    if (_rotationZ_X != 0.0f || _rotationZ_Y != 0.0f || _rotationX != 0.0f || _rotationY != 0.0f ||
        _skewX != 0.0f || _skewY != 0.0f || _useAdditionalTransform)
    {
        buildTurnedTransform();
        return;
    }

    // Moved and scaled only, as most 2D nodes are: the general case with its unit turns left out.
    float x = _position.x;
    float y = _position.y;
    if (_ignoreAnchorPointForPosition)
    {
        x += _anchorPointInPoints.x;
        y += _anchorPointInPoints.y;
    }
    // Shifts the origin so that the anchor point lands on the position. With position (100, 50),
    // anchor (20, 10) in points and scale 2, the origin goes to (60, 30); when the anchor is
    // ignored for the position, it goes to (80, 40).
    x -= _anchorPointInPoints.x * _scaleX;
    y -= _anchorPointInPoints.y * _scaleY;
    _transform = Mat4(_scaleX, 0, 0, 0, 0, _scaleY, 0, 0, 0, 0, _scaleZ, 0, x, y, _positionZ, 1);
    _transformMovesAndScales = true;
}

// General case with turns, skew and an extra matrix. Factors are multiplied on the right, so a
// point meets them in reverse: extra matrix, skew, x rotation, y rotation, then scale, z rotation
// and translation.
void Node::buildTurnedTransform() const
{
    float x = _position.x;
    float y = _position.y;
    const float z = _positionZ;
    if (_ignoreAnchorPointForPosition)
    {
        x += _anchorPointInPoints.x;
        y += _anchorPointInPoints.y;
    }

    float cx = 1.0f, sx = 0.0f, cy = 1.0f, sy = 0.0f;
    if (_rotationZ_X != 0.0f || _rotationZ_Y != 0.0f)
    {
        // The sign is reversed, so a positive angle turns clockwise when y points up. The Y angle
        // turns the node's x axis and the X angle its y axis; equal angles give a plain rotation,
        // different ones slant the node.
        const float radiansX = -_rotationZ_X * kDegreesToRadians;
        const float radiansY = -_rotationZ_Y * kDegreesToRadians;
        cx = std::cos(radiansX);
        sx = std::sin(radiansX);
        cy = std::cos(radiansY);
        sy = std::sin(radiansY);
    }

    const bool needsSkew = _skewX != 0.0f || _skewY != 0.0f;
    const Vec2 anchor(_anchorPointInPoints.x * _scaleX, _anchorPointInPoints.y * _scaleY);
    // Moves the origin so that the scaled and turned anchor falls on the position. For 90 degrees
    // and anchor (20, 10) the shift is (-10, 20): the turned anchor lies at (10, -20), and the two
    // cancel. With skew this has to wait, because the skew changes where the anchor ends up.
    if (!needsSkew && !_anchorPointInPoints.isZero())
    {
        x += -cy * anchor.x + sx * anchor.y;
        y += -sy * anchor.x - cx * anchor.y;
    }

    Mat4 m(cy * _scaleX, sy * _scaleX, 0, 0, -sx * _scaleY, cx * _scaleY, 0, 0, 0, 0, _scaleZ, 0, x, y, z, 1);

    // Rotations about x and y turn around the anchor; without them the two anchor shifts cancel out.
    const bool rotatesOutOfPlane = _rotationX != 0.0f || _rotationY != 0.0f;
    if (!_ignoreAnchorPointForPosition && rotatesOutOfPlane)
    {
        m.translate(anchor.x, anchor.y, 0);
    }
    if (_rotationY != 0.0f)
    {
        const float r = _rotationY * kDegreesToRadians;
        Mat4 rotY;
        rotY.m[0] = std::cos(r);
        rotY.m[2] = -std::sin(r);
        rotY.m[8] = std::sin(r);
        rotY.m[10] = std::cos(r);
        m = m * rotY;
    }
    if (_rotationX != 0.0f)
    {
        const float r = _rotationX * kDegreesToRadians;
        Mat4 rotX;
        rotX.m[5] = std::cos(r);
        rotX.m[6] = std::sin(r);
        rotX.m[9] = -std::sin(r);
        rotX.m[10] = std::cos(r);
        m = m * rotX;
    }
    if (!_ignoreAnchorPointForPosition && rotatesOutOfPlane)
    {
        m.translate(-anchor.x, -anchor.y, 0);
    }

    if (needsSkew)
    {
        Mat4 skew;
        skew.m[1] = std::tan(_skewY * kDegreesToRadians);
        skew.m[4] = std::tan(_skewX * kDegreesToRadians);
        m = m * skew;
        if (!_anchorPointInPoints.isZero())
        {
            // The anchor correction put off above, taken from the finished columns. They already
            // contain the scale, so the unscaled anchor is used here. With skewX 45, scale 1 and
            // anchor (20, 10) the x shift is -20 - 10 = -30.
            m.m[12] += -m.m[0] * _anchorPointInPoints.x - m.m[4] * _anchorPointInPoints.y;
            m.m[13] += -m.m[1] * _anchorPointInPoints.x - m.m[5] * _anchorPointInPoints.y;
        }
    }

    if (_useAdditionalTransform)
    {
        // Multiplied on the right, so the extra matrix acts in the node's own space, before its
        // scale, turn and position.
        m = m * _additionalTransform;
    }

    _transform = m;
}

AffineTransform Node::getNodeToParentAffineTransform() const
{
    AffineTransform result;
    GLToCGAffine(getNodeToParentTransform().m, &result);
    return result;
}

// Installs a finished matrix in place of one built from the position, scale and rotation members,
// which stay as they were. It holds until something marks the transform dirty. The simple flag is
// lowered because the given matrix may contain turns or skew.
void Node::setNodeToParentTransform(const Mat4& transform)
{
    _transform = transform;
    _transformDirty = false;
    _transformMovesAndScales = false;
    _transformUpdated = true;
}

const Mat4& Node::getParentToNodeTransform() const
{
    if (_inverseDirty)
    {
        _inverse = _transform.getInversed();
        _inverseDirty = false;
    }
    return _inverse;
}

AffineTransform Node::getParentToNodeAffineTransform() const
{
    AffineTransform result;
    GLToCGAffine(getParentToNodeTransform().m, &result);
    return result;
}

Mat4 Node::getNodeToWorldTransform() const
{
    Mat4 t = getNodeToParentTransform();
    for (const Node* p = _parent; p != nullptr; p = p->_parent)
    {
        // Parents are multiplied on the left while climbing, so a point passes through this node's
        // transform first and the root's last. The root's own transform is included.
        t = p->getNodeToParentTransform() * t;
    }
    return t;
}

AffineTransform Node::getNodeToWorldAffineTransform() const
{
    AffineTransform t = getNodeToParentAffineTransform();
    for (const Node* p = _parent; p != nullptr; p = p->_parent)
    {
        // AffineTransformConcat applies its first argument first, so the operands stand the other
        // way round from the matrix product in getNodeToWorldTransform.
        t = AffineTransformConcat(t, p->getNodeToParentAffineTransform());
    }
    return t;
}

Mat4 Node::getWorldToNodeTransform() const
{
    return getNodeToWorldTransform().getInversed();
}

AffineTransform Node::getWorldToNodeAffineTransform() const
{
    return AffineTransformInvert(getNodeToWorldAffineTransform());
}

// Copies the matrix, so the caller's need not outlive the call. Null turns the extra matrix off.
void Node::setAdditionalTransform(const Mat4* additionalTransform)
{
    if (additionalTransform != nullptr)
    {
        _additionalTransform = *additionalTransform;
        _useAdditionalTransform = true;
    }
    else
    {
        _useAdditionalTransform = false;
    }
    markTransformDirty();
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const
{
    // A w of 1 makes the matrix's translation count; the point is taken to lie at z = 0, and the
    // resulting z is dropped.
    Vec4 point(worldPoint.x, worldPoint.y, 0, 1);
    Vec4 result;
    getWorldToNodeTransform().transformVector(point, &result);
    return Vec2(result.x, result.y);
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const
{
    Vec4 point(nodePoint.x, nodePoint.y, 0, 1);
    Vec4 result;
    getNodeToWorldTransform().transformVector(point, &result);
    return Vec2(result.x, result.y);
}

// Measured from the anchor point instead of the node's origin: with the anchor at (20, 10), node
// point (25, 10) becomes (5, 0). convertToWorldSpaceAR adds the same offset back before
// converting.
Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const
{
    return convertToNodeSpace(worldPoint) - _anchorPointInPoints;
}

Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const
{
    return convertToWorldSpace(nodePoint + _anchorPointInPoints);
}

Vec2 Node::convertTouchToNodeSpace(Touch* touch) const
{
    return convertToNodeSpace(touch->getLocation());
}

Vec2 Node::convertTouchToNodeSpaceAR(Touch* touch) const
{
    return convertToNodeSpaceAR(touch->getLocation());
}

// ---- frame services ----

void Node::setEventDispatcher(EventDispatcher* dispatcher)
{
    if (dispatcher == _eventDispatcher)
    {
        return;
    }
    if (_eventDispatcher != nullptr)
    {
        // Listeners held for this node stay behind with the old dispatcher, so they are removed
        // before the switch and are not carried over. setActionManager and setScheduler treat
        // running actions and timers the same way.
        _eventDispatcher->removeEventListenersForTarget(this);
    }
    if (dispatcher != nullptr)
    {
        dispatcher->retain();
    }
    if (_eventDispatcher != nullptr)
    {
        _eventDispatcher->release();
    }
    _eventDispatcher = dispatcher;
}

void Node::setActionManager(ActionManager* actionManager)
{
    if (actionManager == _actionManager)
    {
        return;
    }
    if (_actionManager != nullptr)
    {
        _actionManager->removeAllActionsFromTarget(this);
    }
    if (actionManager != nullptr)
    {
        actionManager->retain();
    }
    if (_actionManager != nullptr)
    {
        _actionManager->release();
    }
    _actionManager = actionManager;
}

void Node::setScheduler(Scheduler* scheduler)
{
    if (scheduler == _scheduler)
    {
        return;
    }
    if (_scheduler != nullptr)
    {
        _scheduler->unscheduleAllForTarget(this);
    }
    if (scheduler != nullptr)
    {
        scheduler->retain();
    }
    if (_scheduler != nullptr)
    {
        _scheduler->release();
    }
    _scheduler = scheduler;
}

// Undoes pause for timers, actions and listeners together. onEnter calls it for each node as it
// enters.
void Node::resume()
{
    if (_scheduler != nullptr)
    {
        _scheduler->resumeTarget(this);
    }
    if (_actionManager != nullptr)
    {
        _actionManager->resumeTarget(this);
    }
    if (_eventDispatcher != nullptr)
    {
        _eventDispatcher->resumeEventListenersForTarget(this);
    }
}

void Node::pause()
{
    if (_scheduler != nullptr)
    {
        _scheduler->pauseTarget(this);
    }
    if (_actionManager != nullptr)
    {
        _actionManager->pauseTarget(this);
    }
    if (_eventDispatcher != nullptr)
    {
        _eventDispatcher->pauseEventListenersForTarget(this);
    }
}

// Passes the frame's time step on to the components, if there are any.
void Node::update(float delta)
{
    if (_componentContainer != nullptr && !_componentContainer->isEmpty())
    {
        _componentContainer->visit(delta);
    }
}

// ---- actions ----

Action* Node::runAction(Action* action)
{
    if (action == nullptr || _actionManager == nullptr)
    {
        return action;
    }
    // The last argument adds the action paused while the node is not running; resume in onEnter
    // then starts it. The action is returned even when it was not added for want of a manager, so
    // calls can be chained.
    _actionManager->addAction(action, this, !_running);
    return action;
}

void Node::stopAllActions()
{
    if (_actionManager != nullptr)
    {
        _actionManager->removeAllActionsFromTarget(this);
    }
}

void Node::stopAction(Action* action)
{
    if (_actionManager != nullptr)
    {
        _actionManager->removeAction(action);
    }
}

void Node::stopActionByTag(int tag)
{
    if (_actionManager != nullptr)
    {
        _actionManager->removeActionByTag(tag, this);
    }
}

Action* Node::getActionByTag(int tag)
{
    return _actionManager != nullptr ? _actionManager->getActionByTag(tag, this) : nullptr;
}

size_t Node::getNumberOfRunningActions() const
{
    return _actionManager != nullptr ? _actionManager->getNumberOfRunningActionsInTarget(this) : 0;
}

// ---- timers ----

void Node::scheduleUpdate()
{
    scheduleUpdateWithPriority(0);
}

void Node::scheduleUpdateWithPriority(int priority)
{
    if (_scheduler != nullptr)
    {
        // As with actions, a timer set before the node has entered starts out paused and gets
        // going with resume.
        _scheduler->scheduleUpdate(this, priority, !_running);
    }
}

void Node::unscheduleUpdate()
{
    if (_scheduler != nullptr)
    {
        _scheduler->unscheduleUpdate(this);
    }
}

void Node::schedule(SEL_SCHEDULE selector)
{
    schedule(selector, 0.0f, kRepeatForever, 0.0f);
}

void Node::schedule(SEL_SCHEDULE selector, float interval)
{
    schedule(selector, interval, kRepeatForever, 0.0f);
}

void Node::schedule(SEL_SCHEDULE selector, float interval, unsigned int repeat, float delay)
{
    if (_scheduler != nullptr && selector != nullptr)
    {
        _scheduler->schedule(selector, this, interval, repeat, delay, !_running);
    }
}

void Node::scheduleOnce(SEL_SCHEDULE selector, float delay)
{
    // A repeat count of 0 means no repeats after the first call, so the selector runs once, after
    // the delay.
    schedule(selector, 0.0f, 0, delay);
}

void Node::unschedule(SEL_SCHEDULE selector)
{
    if (_scheduler != nullptr && selector != nullptr)
    {
        _scheduler->unschedule(selector, this);
    }
}

void Node::unscheduleAllCallbacks()
{
    if (_scheduler != nullptr)
    {
        _scheduler->unscheduleAllForTarget(this);
    }
}

bool Node::isScheduled(SEL_SCHEDULE selector)
{
    return _scheduler != nullptr && selector != nullptr && _scheduler->isScheduled(selector, this);
}

// ---- components ----

bool Node::addComponent(Component* component)
{
    // The container is created for the first component, so nodes without components carry just a
    // null pointer. The other component methods read null as an empty set.
    if (_componentContainer == nullptr)
    {
        _componentContainer = new (std::nothrow) ComponentContainer(this);
        if (_componentContainer == nullptr)
        {
            return false;
        }
    }
    return _componentContainer->add(component);
}

bool Node::removeComponent(const std::string& name)
{
    return _componentContainer != nullptr && _componentContainer->remove(name);
}

bool Node::removeComponent(Component* component)
{
    return _componentContainer != nullptr && _componentContainer->remove(component);
}

void Node::removeAllComponents()
{
    if (_componentContainer != nullptr)
    {
        _componentContainer->removeAll();
    }
}

Component* Node::getComponent(const std::string& name)
{
    return _componentContainer != nullptr ? _componentContainer->get(name) : nullptr;
}

// ---- opacity and colour ----

void Node::setOpacity(GLubyte opacity)
{
    // The displayed value set here is provisional; updateCascadeOpacity works it out again with
    // the parent's share.
    _displayedOpacity = _realOpacity = opacity;
    updateCascadeOpacity();
}

void Node::updateDisplayedOpacity(GLubyte parentOpacity)
{
    // The product is scaled back to 0..255 and the fraction cut off: real 200 under 128 gives
    // 100.39, stored as 100. A child at 255 then shows 100. The real value stays untouched, so
    // repeated updates do not pile up rounding.
    _displayedOpacity = static_cast<GLubyte>(_realOpacity * parentOpacity / 255.0);
    updateColor();
    if (_cascadeOpacityEnabled)
    {
        for (size_t i = 0; i < _children.size(); ++i)
        {
            _children.at(i)->updateDisplayedOpacity(_displayedOpacity);
        }
    }
}

void Node::setCascadeOpacityEnabled(bool cascadeOpacityEnabled)
{
    if (_cascadeOpacityEnabled == cascadeOpacityEnabled)
    {
        return;
    }
    _cascadeOpacityEnabled = cascadeOpacityEnabled;
    if (cascadeOpacityEnabled)
    {
        updateCascadeOpacity();
    }
    else
    {
        disableCascadeOpacity();
    }
}

void Node::updateCascadeOpacity()
{
    GLubyte parentOpacity = 255;
    // A parent counts only if it cascades; otherwise the node is treated as standing under full
    // opacity, 255.
    if (_parent != nullptr && _parent->isCascadeOpacityEnabled())
    {
        parentOpacity = _parent->getDisplayedOpacity();
    }
    updateDisplayedOpacity(parentOpacity);
}

void Node::disableCascadeOpacity()
{
    _displayedOpacity = _realOpacity;
    for (size_t i = 0; i < _children.size(); ++i)
    {
        // Children are recomputed as if under a fully opaque parent, so 200 shows as 200 again;
        // those that cascade themselves pass that on further down.
        _children.at(i)->updateDisplayedOpacity(255);
    }
}

void Node::setColor(const Color3B& color)
{
    _displayedColor = _realColor = color;
    updateCascadeColor();
}

// Works like updateDisplayedOpacity, channel by channel: real (200, 100, 50) under (128, 255, 0)
// shows as (100, 100, 0). White leaves the real colour unchanged.
void Node::updateDisplayedColor(const Color3B& parentColor)
{
    _displayedColor.r = static_cast<GLubyte>(_realColor.r * parentColor.r / 255.0);
    _displayedColor.g = static_cast<GLubyte>(_realColor.g * parentColor.g / 255.0);
    _displayedColor.b = static_cast<GLubyte>(_realColor.b * parentColor.b / 255.0);
    updateColor();
    if (_cascadeColorEnabled)
    {
        for (size_t i = 0; i < _children.size(); ++i)
        {
            _children.at(i)->updateDisplayedColor(_displayedColor);
        }
    }
}

void Node::setCascadeColorEnabled(bool cascadeColorEnabled)
{
    if (_cascadeColorEnabled == cascadeColorEnabled)
    {
        return;
    }
    _cascadeColorEnabled = cascadeColorEnabled;
    if (cascadeColorEnabled)
    {
        updateCascadeColor();
    }
    else
    {
        disableCascadeColor();
    }
}

void Node::updateCascadeColor()
{
    Color3B parentColor = Color3B::WHITE;
    if (_parent != nullptr && _parent->isCascadeColorEnabled())
    {
        parentColor = _parent->getDisplayedColor();
    }
    updateDisplayedColor(parentColor);
}

void Node::disableCascadeColor()
{
    for (size_t i = 0; i < _children.size(); ++i)
    {
        // White is the neutral factor, so the children fall back to their own real colours.
        _children.at(i)->updateDisplayedColor(Color3B::WHITE);
    }
}

// Accepts the setting and ignores it; a plain node has no pixels of its own to premultiply.
void Node::setOpacityModifyRGB(bool /*value*/) {}

} // namespace engine
