#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <GLES2/gl2.h>

#include "engine/core/Ref.h"
#include "engine/core/Timer.h"
#include "engine/math/AffineTransform.h"
#include "engine/math/Color.h"
#include "engine/math/Geometry.h"
#include "engine/math/Mat4.h"
#include "engine/math/Vec2.h"
#include "engine/math/Vec3.h"

namespace engine
{

class Action;
class ActionManager;
class Component;
class ComponentContainer;
class EventDispatcher;
class GLProgram;
class GLProgramState;
class Renderer;
class Scene;
class Scheduler;
class Touch;

class Node;
// Sibling order: local z order, then order of arrival.
bool nodeComparisonLess(Node* n1, Node* n2);

// The base of everything that takes part in a screen: an ordered list of retained children, a placement in
// the parent's space, colour and opacity that may cascade down the tree, and the node's link to the frame
// services (scheduler, action manager, event dispatcher) it took from the Director.
//
// Overloads come in families (addChild, setPosition, setScale, ...): a subclass that overrides one member of
// a family should bring in the others with `using Node::name;`.
class Node : public Ref
{
public:
    static constexpr int INVALID_TAG = -1;

    // Visit flags handed down the tree and to `draw`.
    enum
    {
        FLAGS_TRANSFORM_DIRTY = 1 << 0,
        FLAGS_CONTENT_SIZE_DIRTY = 1 << 1,
        FLAGS_DIRTY_MASK = FLAGS_TRANSFORM_DIRTY | FLAGS_CONTENT_SIZE_DIRTY,
    };

    static Node* create();

    // The order-of-arrival counter shared by every node; starts at 1.
    static int getGlobalOrderOfArrival() { return s_globalOrderOfArrival; }

    ~Node() override;

    virtual std::string getDescription() const;

    // Ordering
    virtual void setLocalZOrder(int localZOrder);
    void setZOrder(int localZOrder) { setLocalZOrder(localZOrder); }
    // Stores the value only: no re-sort, no dispatcher notice, no new order of arrival.
    virtual void setLocalZOrderValue(int localZOrder);
    virtual int getLocalZOrder() const { return _localZOrder; }
    int getZOrder() const { return getLocalZOrder(); }
    virtual void setGlobalZOrder(float globalZOrder);
    virtual float getGlobalZOrder() const { return _globalZOrder; }
    void setOrderOfArrival(int orderOfArrival) { _orderOfArrival = orderOfArrival; }
    int getOrderOfArrival() const { return _orderOfArrival; }

    // Scale
    virtual void setScaleX(float scaleX);
    virtual float getScaleX() const { return _scaleX; }
    virtual void setScaleY(float scaleY);
    virtual float getScaleY() const { return _scaleY; }
    virtual void setScaleZ(float scaleZ);
    virtual float getScaleZ() const { return _scaleZ; }
    virtual void setScale(float scale);
    virtual float getScale() const { return _scaleX; }
    virtual void setScale(float scaleX, float scaleY);

    // Position
    virtual void setPosition(const Vec2& position);
    // Fractions of the parent's content size, resolved at the next visit.
    virtual void setNormalizedPosition(const Vec2& position);
    virtual const Vec2& getPosition() const { return _position; }
    virtual const Vec2& getNormalizedPosition() const { return _normalizedPosition; }
    virtual void setPosition(float x, float y);
    virtual void getPosition(float* x, float* y) const;
    virtual void setPositionX(float x);
    virtual float getPositionX() const { return _position.x; }
    virtual void setPositionY(float y);
    virtual float getPositionY() const { return _position.y; }
    virtual void setPosition3D(const Vec3& position);
    virtual Vec3 getPosition3D() const { return Vec3(_position.x, _position.y, _positionZ); }
    virtual void setPositionZ(float positionZ);
    void setVertexZ(float vertexZ) { setPositionZ(vertexZ); }
    virtual float getPositionZ() const { return _positionZ; }
    float getVertexZ() const { return getPositionZ(); }

    // Skew, anchor, size, visibility
    virtual void setSkewX(float skewX);
    virtual float getSkewX() const { return _skewX; }
    virtual void setSkewY(float skewY);
    virtual float getSkewY() const { return _skewY; }
    virtual void setAnchorPoint(const Vec2& anchorPoint);
    virtual const Vec2& getAnchorPoint() const { return _anchorPoint; }
    virtual const Vec2& getAnchorPointInPoints() const { return _anchorPointInPoints; }
    virtual void setContentSize(const Size& contentSize);
    virtual const Size& getContentSize() const { return _contentSize; }
    virtual void setVisible(bool visible);
    virtual bool isVisible() const { return _visible; }

    // Rotation, in degrees; positive angles turn clockwise on a y-up screen.
    virtual void setRotation(float rotation);
    virtual float getRotation() const { return _rotationZ_X; }
    virtual void setRotation3D(const Vec3& rotation);
    virtual Vec3 getRotation3D() const { return Vec3(_rotationX, _rotationY, _rotationZ_X); }
    // Turns the node's Y axis alone.
    virtual void setRotationSkewX(float rotationX);
    void setRotationX(float rotationX) { setRotationSkewX(rotationX); }
    virtual float getRotationSkewX() const { return _rotationZ_X; }
    float getRotationX() const { return getRotationSkewX(); }
    // Turns the node's X axis alone.
    virtual void setRotationSkewY(float rotationY);
    void setRotationY(float rotationY) { setRotationSkewY(rotationY); }
    virtual float getRotationSkewY() const { return _rotationZ_Y; }
    float getRotationY() const { return getRotationSkewY(); }
    virtual void ignoreAnchorPointForPosition(bool ignore);
    virtual bool isIgnoreAnchorPointForPosition() const { return _ignoreAnchorPointForPosition; }

    // Children. The add operations expect a non-null child without a parent; others are refused with a log
    // line.
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int localZOrder);
    virtual void addChild(Node* child, int localZOrder, int tag);
    virtual void addChild(Node* child, int localZOrder, const std::string& name);
    // Direct children only, in the current (possibly not yet sorted) order.
    virtual Node* getChildByTag(int tag) const;
    virtual Node* getChildByName(const std::string& name) const;
    // Name path: segments are whole-name regular expressions separated by '/'; a leading "//" searches the
    // whole subtree, a trailing "/.." matches among any alphanumerically named child's children. The walk
    // stops when the callback returns true.
    virtual void enumerateChildren(const std::string& name, const std::function<bool(Node*)>& callback) const;
    virtual std::vector<Node*>& getChildren() { return _children; }
    const std::vector<Node*>& getChildren() const { return _children; }
    virtual size_t getChildrenCount() const;
    virtual void setParent(Node* parent);
    virtual Node* getParent() { return _parent; }
    const Node* getParent() const { return _parent; }
    virtual void removeFromParent();
    virtual void removeFromParentAndCleanup(bool cleanup);
    virtual void removeChild(Node* child, bool cleanup = true);
    virtual void removeChildByTag(int tag, bool cleanup = true);
    virtual void removeChildByName(const std::string& name, bool cleanup = true);
    virtual void removeAllChildren();
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    virtual void reorderChild(Node* child, int localZOrder);
    virtual void sortAllChildren();

    // Identity
    virtual int getTag() const { return _tag; }
    virtual void setTag(int tag) { _tag = tag; }
    virtual std::string getName() const { return _name; }
    virtual void setName(const std::string& name);
    virtual void* getUserData() { return _userData; }
    const void* getUserData() const { return _userData; }
    virtual void setUserData(void* userData) { _userData = userData; }
    virtual Ref* getUserObject() { return _userObject; }
    const Ref* getUserObject() const { return _userObject; }
    // Retained.
    virtual void setUserObject(Ref* userObject);
    virtual void setGLProgramState(GLProgramState* glProgramState);
    virtual void setGLProgram(GLProgram* glProgram);
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    GLProgram* getGLProgram() const;

    // Life cycle
    virtual bool isRunning() const { return _running; }
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExit();
    virtual void onExitTransitionDidStart();
    // Stops the node's actions and timers for good, then its children's.
    virtual void cleanup();
    void setOnEnterCallback(const std::function<void()>& callback) { _onEnterCallback = callback; }
    const std::function<void()>& getOnEnterCallback() const { return _onEnterCallback; }
    void setOnExitCallback(const std::function<void()>& callback) { _onExitCallback = callback; }
    const std::function<void()>& getOnExitCallback() const { return _onExitCallback; }
    void setonEnterTransitionDidFinishCallback(const std::function<void()>& callback)
    {
        _onEnterTransitionDidFinishCallback = callback;
    }
    void setonExitTransitionDidStartCallback(const std::function<void()>& callback)
    {
        _onExitTransitionDidStartCallback = callback;
    }

    // Drawing. `draw` only queues render commands; `visit` walks the subtree.
    virtual void draw(Renderer* renderer, const Mat4& transform, uint32_t flags);
    void draw();
    virtual void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    void visit();
    virtual Scene* getScene() const;
    // The content rectangle in the parent's space.
    virtual Rect getBoundingBox() const;
    Rect boundingBox() const { return getBoundingBox(); }

    // Frame services
    virtual void setEventDispatcher(EventDispatcher* dispatcher);
    virtual EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }
    virtual void setActionManager(ActionManager* actionManager);
    virtual ActionManager* getActionManager() { return _actionManager; }
    const ActionManager* getActionManager() const { return _actionManager; }
    virtual void setScheduler(Scheduler* scheduler);
    virtual Scheduler* getScheduler() { return _scheduler; }
    const Scheduler* getScheduler() const { return _scheduler; }
    // Touch only this node, not its children.
    virtual void resume();
    virtual void pause();
    virtual void update(float delta);
    virtual void updateTransform();

    // Transforms
    virtual const Mat4& getNodeToParentTransform() const;
    virtual AffineTransform getNodeToParentAffineTransform() const;
    // Stays in force until the next setter that rebuilds the matrix from its parts.
    virtual void setNodeToParentTransform(const Mat4& transform);
    AffineTransform nodeToParentTransform() const { return getNodeToParentAffineTransform(); }
    // Inverts the stored matrix; call getNodeToParentTransform first when it may be stale.
    virtual const Mat4& getParentToNodeTransform() const;
    virtual AffineTransform getParentToNodeAffineTransform() const;
    AffineTransform parentToNodeTransform() const { return getParentToNodeAffineTransform(); }
    virtual Mat4 getNodeToWorldTransform() const;
    virtual AffineTransform getNodeToWorldAffineTransform() const;
    AffineTransform nodeToWorldTransform() const { return getNodeToWorldAffineTransform(); }
    virtual Mat4 getWorldToNodeTransform() const;
    virtual AffineTransform getWorldToNodeAffineTransform() const;
    AffineTransform worldToNodeTransform() const { return getWorldToNodeAffineTransform(); }
    // Null clears it.
    void setAdditionalTransform(const Mat4* additionalTransform);
    void setAdditionalTransform(const Mat4& additionalTransform)
    {
        setAdditionalTransform(&additionalTransform);
    }

    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpaceAR(const Vec2& nodePoint) const;
    Vec2 convertTouchToNodeSpace(Touch* touch) const;
    Vec2 convertTouchToNodeSpaceAR(Touch* touch) const;

    // Components
    virtual bool addComponent(Component* component);
    virtual bool removeComponent(const std::string& name);
    virtual bool removeComponent(Component* component);
    virtual void removeAllComponents();
    Component* getComponent(const std::string& name);

    // Opacity and colour
    virtual GLubyte getOpacity() const { return _realOpacity; }
    virtual GLubyte getDisplayedOpacity() const { return _displayedOpacity; }
    virtual void setOpacity(GLubyte opacity);
    virtual void updateDisplayedOpacity(GLubyte parentOpacity);
    virtual bool isCascadeOpacityEnabled() const { return _cascadeOpacityEnabled; }
    virtual void setCascadeOpacityEnabled(bool cascadeOpacityEnabled);
    virtual const Color3B& getColor() const { return _realColor; }
    virtual const Color3B& getDisplayedColor() const { return _displayedColor; }
    virtual void setColor(const Color3B& color);
    virtual void updateDisplayedColor(const Color3B& parentColor);
    virtual bool isCascadeColorEnabled() const { return _cascadeColorEnabled; }
    virtual void setCascadeColorEnabled(bool cascadeColorEnabled);
    virtual void setOpacityModifyRGB(bool value);
    virtual bool isOpacityModifyRGB() const { return false; }

    virtual bool init();
    virtual void updateCascadeOpacity();
    virtual void disableCascadeOpacity();
    virtual void updateCascadeColor();
    virtual void disableCascadeColor();
    // Called whenever a displayed value may have changed; drawables refresh their vertex colours here.
    virtual void updateColor() {}
    // No physics bodies exist here; kept as hooks.
    virtual void updatePhysicsBodyPosition(Scene* /*scene*/) {}
    virtual void updatePhysicsBodyRotation(Scene* /*scene*/) {}
    virtual void updatePhysicsBodyScale(Scene* /*scene*/) {}

    // Actions
    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    Action* getActionByTag(int tag);
    size_t getNumberOfRunningActions() const;

    // Timers. A selector is a member function of the node's class taking the elapsed seconds.
    void scheduleUpdate();
    void scheduleUpdateWithPriority(int priority);
    void unscheduleUpdate();
    void schedule(SEL_SCHEDULE selector);
    void schedule(SEL_SCHEDULE selector, float interval);
    void schedule(SEL_SCHEDULE selector, float interval, unsigned int repeat, float delay);
    void scheduleOnce(SEL_SCHEDULE selector, float delay);
    void unschedule(SEL_SCHEDULE selector);
    void unscheduleAllCallbacks();
    void unscheduleAll() { unscheduleAllCallbacks(); }
    bool isScheduled(SEL_SCHEDULE selector);

    // Visit helpers
    uint32_t processParentFlags(const Mat4& parentTransform, uint32_t parentFlags);
    Mat4 transform(const Mat4& parentTransform);
    bool isVisitableByVisitingCamera() const;
    const Mat4& getModelViewTransform() const { return _modelViewTransform; }
    void setModelViewTransform(const Mat4& transform) { _modelViewTransform = transform; }
    unsigned short getCameraMask() const { return _cameraMask; }
    virtual void setCameraMask(unsigned short mask, bool applyChildren = true);

protected:
    Node();

    // The common add: z order, then the tag or the name.
    void addChildHelper(Node* child, int localZOrder, int tag, const std::string& name, bool setTag);
    void detachChild(Node* child, size_t index, bool doCleanup);

    float _rotationX = 0.0f;
    float _rotationY = 0.0f;
    float _rotationZ_X = 0.0f;
    float _rotationZ_Y = 0.0f;
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    float _scaleZ = 1.0f;
    Vec2 _position;
    float _positionZ = 0.0f;
    Vec2 _normalizedPosition;
    bool _usingNormalizedPosition = false;
    bool _normalizedPositionDirty = false;
    float _skewX = 0.0f;
    float _skewY = 0.0f;
    Vec2 _anchorPointInPoints;
    Vec2 _anchorPoint;
    Size _contentSize;
    bool _contentSizeDirty = true;
    Mat4 _modelViewTransform;
    mutable Mat4 _transform;
    mutable bool _transformDirty = true;
    // Set by the last build of _transform when the node is only moved and scaled.
    mutable bool _transformMovesAndScales = false;
    mutable Mat4 _inverse;
    mutable bool _inverseDirty = true;
    Mat4 _additionalTransform;
    bool _useAdditionalTransform = false;
    bool _transformUpdated = true;
    int _localZOrder = 0;
    float _globalZOrder = 0.0f;
    std::vector<Node*> _children;
    Node* _parent = nullptr;
    int _tag = INVALID_TAG;
    std::string _name;
    size_t _hashOfName = 0;
    void* _userData = nullptr;
    Ref* _userObject = nullptr;
    GLProgramState* _glProgramState = nullptr;
    int _orderOfArrival = 0;
    Scheduler* _scheduler = nullptr;
    ActionManager* _actionManager = nullptr;
    EventDispatcher* _eventDispatcher = nullptr;
    bool _running = false;
    bool _visible = true;
    bool _ignoreAnchorPointForPosition = false;
    bool _reorderChildDirty = false;
    bool _isTransitionFinished = false;
    ComponentContainer* _componentContainer = nullptr;
    GLubyte _displayedOpacity = 255;
    GLubyte _realOpacity = 255;
    Color3B _displayedColor = Color3B(255, 255, 255);
    Color3B _realColor = Color3B(255, 255, 255);
    bool _cascadeColorEnabled = false;
    bool _cascadeOpacityEnabled = false;
    unsigned short _cameraMask = 1;
    std::function<void()> _onEnterCallback;
    std::function<void()> _onExitCallback;
    std::function<void()> _onEnterTransitionDidFinishCallback;
    std::function<void()> _onExitTransitionDidStartCallback;

    // Set while the node is being taken out of its parent; a second removal asked for from its exit
    // handlers is ignored instead of running the exit again without end.
    bool _beingRemoved = false;

    static int s_globalOrderOfArrival;

private:
    // Calls `f` on every child in order. Each child is kept alive during its call, and the walk re-reads the
    // list, so handlers that add or remove children cannot make it touch freed memory.
    template <class F> void forEachChildKeptAlive(F&& f)
    {
        for (size_t i = 0; i < _children.size();)
        {
            Node* child = _children[i];
            child->retain();
            f(child);
            i = nextChildIndex(child, i);
            child->release();
        }
    }
    // Where a walk goes on after visiting `child` at `index`: the next place, or the same one when the child
    // left the list.
    size_t nextChildIndex(const Node* child, size_t index) const;
    // Releases every child in order, leaving the list empty.
    void releaseChildren();
    // The visit's part for a node with children: they and the node's own draw, in z order, under the
    // node's modelview on the director's stack.
    void visitWithChildren(Renderer* renderer, uint32_t flags);
    // Rebuilds _transform from the node's parts; the second builds it for a node that turns or skews.
    void buildNodeToParentTransform() const;
    void buildTurnedTransform() const;
    void markTransformDirty()
    {
        _transformUpdated = true;
        _transformDirty = true;
        _inverseDirty = true;
    }
};

} // namespace engine
