#pragma once

#include "engine/core/Ref.h"

#include <deque>
#include <functional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine
{

class Event;
class EventCustom;
class EventListener;
class EventListenerCustom;
class EventTouch;
class Node;
class Touch;

// Routes events to the listeners registered for their id. Per id it keeps a fixed-priority list and a list
// ordered by the scene graph (what is drawn on top hears first); both are sorted lazily, only when marked
// dirty and an event of that id is dispatched. Changes made from inside a callback wait until the dispatch
// that is running ends; removals take effect at once through the listener's registered flag.
class EventDispatcher : public Ref
{
public:
    EventDispatcher();
    ~EventDispatcher() override;

    // Scene-graph order through `node`; the listener stays paused until the node is running. Node not null.
    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    // Lower numbers are called earlier; negative ones before every scene-graph listener. Priority not 0.
    void addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority);
    // A custom listener with fixed priority 1; returned even when it was refused.
    EventListenerCustom* addCustomEventListener(const std::string& eventName,
                                                const std::function<void(EventCustom*)>& callback);

    void removeEventListener(EventListener* listener);
    void removeEventListenersForTarget(Node* target, bool recursive = false);
    void removeEventListenersForId(const std::string& listenerID);
    void removeCustomEventListeners(const std::string& customEventName);
    void removeAllEventListeners();

    void pauseEventListenersForTarget(Node* target, bool recursive = false);
    void resumeEventListenersForTarget(Node* target, bool recursive = false);

    // The node's (and its descendants') listeners are re-sorted at the next dispatch of their ids.
    void setDirtyForNode(Node* node);

    void dispatchEvent(Event* event);
    void dispatchCustomEvent(const std::string& eventName, void* optionalUserData = nullptr);

    void setEnabled(bool isEnabled) { _isEnabled = isEnabled; }
    bool isEnabled() const { return _isEnabled; }

    // Inspection, for tools and tests.
    bool hasEventListener(const std::string& listenerID) const;
    size_t getListenerCount(const std::string& listenerID) const;
    size_t getQueuedListenerCount() const { return _toAddedListeners.size(); }
    int getNegativeFixedPriorityCount(const std::string& listenerID) const;

    enum class DirtyFlag : int
    {
        NONE = 0,
        FIXED_PRIORITY = 1 << 0,
        SCENE_GRAPH_PRIORITY = 1 << 1,
        ALL = FIXED_PRIORITY | SCENE_GRAPH_PRIORITY,
    };

    class EventListenerVector
    {
    public:
        EventListenerVector();
        ~EventListenerVector();

        size_t size() const;
        bool empty() const;
        void push_back(EventListener* listener);
        void clearSceneGraphListeners();
        void clearFixedListeners();
        void clear();

        std::vector<EventListener*>* getFixedPriorityListeners() const { return _fixedListeners; }
        std::vector<EventListener*>* getSceneGraphPriorityListeners() const { return _sceneGraphListeners; }
        int getGt0Index() const { return _gt0Index; }
        void setGt0Index(int index) { _gt0Index = index; }

    private:
        friend class EventDispatcher;

        std::vector<EventListener*>* _fixedListeners = nullptr;
        std::vector<EventListener*>* _sceneGraphListeners = nullptr;
        int _gt0Index = 0;
        // Walks of these lists now in progress (nested dispatches of one id); the lists are neither sorted
        // nor compacted while it is above 0.
        int _walkDepth = 0;
    };

protected:
    void addEventListener(EventListener* listener);
    void forceAddEventListener(EventListener* listener);

    void associateNodeAndListener(Node* node, EventListener* listener);
    void dissociateNodeAndListener(Node* node, EventListener* listener);

    void setDirty(const std::string& listenerID, DirtyFlag flag);
    void flushDirtyNodes();

    void dispatchTouchEvent(EventTouch* event);

    // Calls `onEvent` for each live listener in walk order until it returns true.
    template <typename F> void dispatchEventToListeners(EventListenerVector* listeners, const F& onEvent);

    void sortEventListeners(const std::string& listenerID);
    void sortEventListenersOfSceneGraphPriority(const std::string& listenerID, Node* rootNode);
    void sortEventListenersOfFixedPriority(const std::string& listenerID);
    void visitTarget(Node* node, bool isRootNode);

    void updateListeners(Event* event);
    void updateListenersForId(const std::string& listenerID);

    const std::string& getListenerID(Event* event) const;

    std::unordered_map<std::string, EventListenerVector*> _listenerMap;
    std::unordered_map<std::string, int> _priorityDirtyFlagMap;
    std::unordered_map<Node*, std::vector<EventListener*>> _nodeListenersMap;
    std::unordered_map<Node*, int> _nodePriorityMap;
    std::unordered_map<float, std::vector<Node*>> _globalZOrderNodeMap;
    std::vector<EventListener*> _toAddedListeners;
    std::set<Node*> _dirtyNodes;
    int _inDispatch = 0;
    bool _isEnabled = false;
    int _nodePriorityIndex = 0;
    std::set<std::string> _internalCustomListenerIDs;

    // Scratch for the priority walk and for the touch dispatch, kept to spare allocations. One touch list
    // per nesting level; a deque keeps the outer levels' lists in place while an inner level adds one.
    std::vector<float> _globalZOrders;
    std::deque<std::vector<Touch*>> _touchScratch;
};

} // namespace engine
