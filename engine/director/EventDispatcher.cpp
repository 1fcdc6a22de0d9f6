// Sections (each marked below as "// ---- name ----"):
//  helpers; listener lists; life cycle; adding listeners; removing, pausing and resuming listeners;
//  dirty marks and queries; dispatch; touch dispatch; updating and sorting listeners.
#include "engine/director/EventDispatcher.h"

#include "engine/core/EventCustom.h"
#include "engine/core/EventListenerAcceleration.h"
#include "engine/core/EventListenerCustom.h"
#include "engine/core/EventListenerKeyboard.h"
#include "engine/core/EventListenerTouch.h"
#include "engine/core/EventTouch.h"
#include "engine/director/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/ProtectedNode.h"
#include "engine/scene/Scene.h"

#include <algorithm>
#include <new>

namespace engine
{
// ---- helpers ----

namespace
{

// Delivers events to registered listeners. A registration lands in a per-ID entry of
// `_listenerMap`, or in the `_toAddedListeners` queue while any dispatch is running.
// `dispatchEvent` turns dirty nodes into dirty IDs, sorts the lists the event needs, walks them
// and finally calls `updateListeners`, which drops removed listeners and takes in the queued ones.
// Two counters make re-entry work: `_inDispatch` counts nested dispatches and `_walkDepth` counts
// walks over one entry, and while they are raised, lists are neither shortened, reordered nor
// deleted. Each registration holds one reference to its listener, released when its list or queue
// entry goes.
const std::string EMPTY_LISTENER_ID;
// These IDs are what `getListenerID` answers for mouse, focus and controller events. A listener
// gets such events only if its own listener ID is exactly the same string, since the string is the
// key into `_listenerMap`.
const std::string MOUSE_LISTENER_ID = "__cc_mouse";
const std::string FOCUS_LISTENER_ID = "__cc_focus_event";
const std::string CONTROLLER_LISTENER_ID = "__cc_controller";

// The node's own children, whatever a container answers through the virtual getChildren.
const std::vector<Node*>& ownChildren(const Node* node)
{
    return node->getChildren();
}

// Null means the node is not a `ProtectedNode` and has no second child list, so callers must test
// the result. The pointer refers to the node's live list, not to a copy.
const std::vector<Node*>* protectedChildrenOf(Node* node)
{
    auto* protectedNode = dynamic_cast<ProtectedNode*>(node);
    return protectedNode != nullptr ? &protectedNode->getProtectedChildren() : nullptr;
}

// Normal and protected children alike: listeners of a widget's inner nodes belong to its subtree.
template <class F> void forEachChildOf(Node* node, F&& f)
{
    // Walks the live child lists, so `f` must not add or remove children of `node`: that could
    // invalidate the iterators of these loops.
    for (Node* child : ownChildren(node))
        f(child);
    if (const std::vector<Node*>* protectedChildren = protectedChildrenOf(node))
    {
        for (Node* child : *protectedChildren)
            f(child);
    }
}

// Initial capacities, not limits: a list or the queue still grows past them, at the price of a
// reallocation.
constexpr size_t LIST_RESERVE = 100;
constexpr size_t QUEUE_RESERVE = 50;

// Raises a counter for the length of a scope. The dispatch methods leave through several early
// returns, and the destructor restores the depth on each of them. A copy would lower the counter
// twice for one increment, hence the deleted copy operations.
class DepthGuard
{
public:
    explicit DepthGuard(int& depth) : _depth(depth) { ++_depth; }
    ~DepthGuard() { --_depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    int& _depth;
};

// Asked immediately before each call, not once per walk, so a callback that disables, pauses or
// removes a listener further down the list takes effect within the same walk.
bool isCallable(const EventListener* listener)
{
    return listener->isEnabled() && !listener->isPaused() && listener->isRegistered();
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// EventListenerVector

// ---- listener lists ----

EventDispatcher::EventListenerVector::EventListenerVector() = default;

// Frees the two vectors but not the references held on the listeners in them. Whoever deletes an
// entry must have released its listeners first.
EventDispatcher::EventListenerVector::~EventListenerVector()
{
    clear();
}

// Counts what is listed, including listeners removed during a dispatch that still wait for
// compaction. A list that was never created counts as zero.
size_t EventDispatcher::EventListenerVector::size() const
{
    size_t count = 0;
    if (_fixedListeners != nullptr)
        count += _fixedListeners->size();
    if (_sceneGraphListeners != nullptr)
        count += _sceneGraphListeners->size();
    return count;
}

bool EventDispatcher::EventListenerVector::empty() const
{
    return (_sceneGraphListeners == nullptr || _sceneGraphListeners->empty()) &&
           (_fixedListeners == nullptr || _fixedListeners->empty());
}

// Appends without sorting; the caller has to mark the ID dirty so that the next dispatch puts the
// listener in its place.
void EventDispatcher::EventListenerVector::push_back(EventListener* listener)
{
    // Priority 0 is the marker for scene-graph listeners. `list` is a reference to the member
    // pointer, so the vector created below is stored in the entry itself.
    std::vector<EventListener*>*& list =
        listener->getFixedPriority() == 0 ? _sceneGraphListeners : _fixedListeners;
    if (list == nullptr)
    {
        list = new (std::nothrow) std::vector<EventListener*>();
        if (list == nullptr)
            return;
        list->reserve(LIST_RESERVE);
    }
    list->push_back(listener);
}

void EventDispatcher::EventListenerVector::clearSceneGraphListeners()
{
    // Only the vector goes; the listeners in it are not released here.
    delete _sceneGraphListeners;
    _sceneGraphListeners = nullptr;
}

void EventDispatcher::EventListenerVector::clearFixedListeners()
{
    delete _fixedListeners;
    _fixedListeners = nullptr;
    // The index counts the negative priorities of the list just deleted, so it must not outlive
    // that list.
    _gt0Index = 0;
}

void EventDispatcher::EventListenerVector::clear()
{
    clearSceneGraphListeners();
    clearFixedListeners();
}

// ---------------------------------------------------------------------------------------------------------
// EventDispatcher

// ---- life cycle ----

EventDispatcher::EventDispatcher()
{
    _toAddedListeners.reserve(QUEUE_RESERVE);
    // `removeAllEventListeners` spares the listeners of these IDs, so they survive a general
    // clean-up and go only when removed by listener or ID, or with the dispatcher.
    _internalCustomListenerIDs.insert("event_come_to_foreground");
    _internalCustomListenerIDs.insert("event_come_to_background");
    _internalCustomListenerIDs.insert("event_renderer_recreated");
}

EventDispatcher::~EventDispatcher()
{
    // With the set emptied first, the following call treats no ID as internal and releases the
    // listeners of every entry.
    _internalCustomListenerIDs.clear();
    removeAllEventListeners();
    for (auto& entry : _listenerMap)
        delete entry.second;
    _listenerMap.clear();
    // Queued listeners whose ID has no entry in the map were not reached by the removal above. The
    // queue holds a reference to each, which is given back here.
    for (auto* listener : _toAddedListeners)
    {
        listener->setRegistered(false);
        listener->release();
    }
    _toAddedListeners.clear();
}

// ---- adding listeners ----

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node)
{
    // `checkAvailable` lets the listener refuse registration. A refused call changes nothing and
    // takes no reference.
    if (listener == nullptr || node == nullptr || !listener->checkAvailable())
        return;
    // A second registration would put the listener into the lists twice, holding two references.
    if (listener->isRegistered())
        return;
    listener->setAssociatedNode(node);
    // Zero sends the listener to the scene-graph list in `push_back`, and makes
    // `forceAddEventListener` tie it to its node.
    listener->setFixedPriority(0);
    listener->setRegistered(true);
    addEventListener(listener);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int fixedPriority)
{
    // Zero is reserved for scene-graph listeners: accepted here, it would put a listener without a
    // node into the list that is ordered by nodes.
    if (listener == nullptr || fixedPriority == 0 || !listener->checkAvailable())
        return;
    if (listener->isRegistered())
        return;
    listener->setAssociatedNode(nullptr);
    listener->setFixedPriority(fixedPriority);
    listener->setRegistered(true);
    // No node will ever resume a fixed-priority listener, so a pause left over from an earlier
    // registration has to be lifted here.
    listener->setPaused(false);
    addEventListener(listener);
}

EventListenerCustom*
EventDispatcher::addCustomEventListener(const std::string& eventName,
                                        const std::function<void(EventCustom*)>& callback)
{
    EventListenerCustom* listener = EventListenerCustom::create(eventName, callback);
    // Priority 1 is positive, so the callback runs after the negative fixed priorities and after
    // the scene-graph listeners of the same event name.
    addEventListenerWithFixedPriority(listener, 1);
    return listener;
}

void EventDispatcher::addEventListener(EventListener* listener)
{
    // During any dispatch the listener waits in the queue, whatever its ID. The lists therefore
    // never grow under a walk, and a new listener does not receive the event being delivered.
    if (_inDispatch == 0)
        forceAddEventListener(listener);
    else
        _toAddedListeners.push_back(listener);
    // The one reference of this registration, whether the listener went to a list or to the queue.
    // When the queue is emptied, the reference passes to the list without a second retain.
    listener->retain();
}

// Puts the listener into its list at once and takes no reference itself: the caller accounts for
// it. It runs outside a dispatch, or from `updateListeners` at the end of the outermost one.
void EventDispatcher::forceAddEventListener(EventListener* listener)
{
    const std::string& listenerID = listener->getListenerID();
    EventListenerVector* listeners = nullptr;
    auto found = _listenerMap.find(listenerID);
    if (found == _listenerMap.end())
    {
        listeners = new (std::nothrow) EventListenerVector();
        if (listeners == nullptr)
            return;
        _listenerMap.emplace(listenerID, listeners);
    }
    else
    {
        listeners = found->second;
    }

    listeners->push_back(listener);

    if (listener->getFixedPriority() == 0)
    {
        // The listener was appended at the end of the list, so its position is right only after
        // the next sort.
        setDirty(listenerID, DirtyFlag::SCENE_GRAPH_PRIORITY);
        Node* node = listener->getAssociatedNode();
        associateNodeAndListener(node, listener);
        // A node already in the running scene gets its listeners resumed now. This covers all the
        // listeners of that node, not only the new one. For a node that is not running, the paused
        // state stays as it is.
        if (node->isRunning())
            resumeEventListenersForTarget(node);
    }
    else
    {
        setDirty(listenerID, DirtyFlag::FIXED_PRIORITY);
    }
}

void EventDispatcher::associateNodeAndListener(Node* node, EventListener* listener)
{
    _nodeListenersMap[node].push_back(listener);
}

// Drops the node's map entry together with its last listener. `setDirtyForNode` and `visitTarget`
// take the presence of an entry to mean that the node has listeners.
void EventDispatcher::dissociateNodeAndListener(Node* node, EventListener* listener)
{
    auto found = _nodeListenersMap.find(node);
    if (found == _nodeListenersMap.end())
        return;
    auto& listeners = found->second;
    auto it = std::find(listeners.begin(), listeners.end(), listener);
    if (it != listeners.end())
        listeners.erase(it);
    if (listeners.empty())
        _nodeListenersMap.erase(found);
}

// ---- removing, pausing and resuming listeners ----

void EventDispatcher::removeEventListener(EventListener* listener)
{
    if (listener == nullptr)
        return;

    // Set by `removeFrom` once the listener turns up. The search goes through all entries rather
    // than using the listener's ID, and stops at the first match.
    bool isFound = false;
    auto removeFrom = [this, listener, &isFound](std::vector<EventListener*>* listeners)
    {
        if (listeners == nullptr)
            return;
        auto it = std::find(listeners->begin(), listeners->end(), listener);
        if (it == listeners->end())
            return;
        // Keeps the listener alive past the release of the list's own reference below; the
        // matching release comes just before the return.
        listener->retain();
        listener->setRegistered(false);
        if (Node* node = listener->getAssociatedNode())
        {
            dissociateNodeAndListener(node, listener);
            listener->setAssociatedNode(nullptr);
        }
        // Inside a dispatch the entry and its reference stay in the list, because erasing would
        // shift the indices of a running walk. The cleared registered flag keeps the listener from
        // being called, and `updateListenersForId` removes it later.
        if (_inDispatch == 0)
        {
            listeners->erase(it);
            listener->release();
        }
        isFound = true;
    };

    for (auto iter = _listenerMap.begin(); iter != _listenerMap.end();)
    {
        EventListenerVector* listeners = iter->second;
        removeFrom(listeners->_sceneGraphListeners);
        if (isFound)
        {
            setDirty(iter->first, DirtyFlag::SCENE_GRAPH_PRIORITY);
        }
        else
        {
            // Erasing from this list leaves `_gt0Index` stale, which the dirty mark repairs. With
            // priorities -1 and 2 the index is 1; after -1 is erased the list holds only 2, and
            // the next sort sets the index to 0.
            removeFrom(listeners->_fixedListeners);
            if (isFound)
                setDirty(iter->first, DirtyFlag::FIXED_PRIORITY);
        }

        // An entry that is still being walked must stay, even when empty, because the walk holds a
        // pointer to it.
        if (listeners->empty() && listeners->_walkDepth == 0)
        {
            // The flag goes first: its key is read from the map entry that the next statement
            // erases.
            _priorityDirtyFlagMap.erase(iter->first);
            iter = _listenerMap.erase(iter);
            delete listeners;
        }
        else
        {
            ++iter;
        }

        if (isFound)
        {
            listener->release();
            return;
        }
    }

    // Reached only when no list holds the listener. It was then registered during the running
    // dispatch and not yet moved, and the queue's reference is the one to release.
    auto queued = std::find(_toAddedListeners.begin(), _toAddedListeners.end(), listener);
    if (queued != _toAddedListeners.end())
    {
        _toAddedListeners.erase(queued);
        listener->setRegistered(false);
        listener->release();
    }
}

void EventDispatcher::removeEventListenersForTarget(Node* target, bool recursive)
{
    // Both containers use the raw node pointer as key. Entries left behind could be taken for
    // those of a later node created at the same address.
    _nodePriorityMap.erase(target);
    _dirtyNodes.erase(target);

    auto found = _nodeListenersMap.find(target);
    if (found != _nodeListenersMap.end())
    {
        // Each removal edits the node's list, so walk a copy.
        const std::vector<EventListener*> listeners = found->second;
        for (auto* listener : listeners)
            removeEventListener(listener);
    }

    // Queued listeners are not in `_nodeListenersMap` yet, since the association is made by
    // `forceAddEventListener`. They have to be found by their node in the queue.
    for (auto it = _toAddedListeners.begin(); it != _toAddedListeners.end();)
    {
        EventListener* listener = *it;
        if (listener->getAssociatedNode() == target)
        {
            listener->setAssociatedNode(nullptr);
            listener->setRegistered(false);
            // Erased before the release, so that a destructor calling back into the dispatcher no
            // longer finds the listener queued.
            it = _toAddedListeners.erase(it);
            listener->release();
        }
        else
        {
            ++it;
        }
    }

    if (recursive)
    {
        forEachChildOf(target, [this](Node* child) { removeEventListenersForTarget(child, true); });
    }
}

void EventDispatcher::removeEventListenersForId(const std::string& id)
{
    // The id may belong to a listener that the removal frees.
    const std::string listenerID = id;

    auto found = _listenerMap.find(listenerID);
    if (found != _listenerMap.end())
    {
        EventListenerVector* listeners = found->second;
        auto removeAll = [this](std::vector<EventListener*>* list)
        {
            if (list == nullptr)
                return;
            for (auto* listener : *list)
            {
                // Clearing the flag is enough to silence the listener at once, also in a walk that
                // is under way, because `isCallable` tests it.
                listener->setRegistered(false);
                if (Node* node = listener->getAssociatedNode())
                {
                    dissociateNodeAndListener(node, listener);
                    listener->setAssociatedNode(nullptr);
                }
            }
            // During a dispatch the list keeps its entries and their references until
            // `updateListenersForId` compacts it.
            if (_inDispatch == 0)
            {
                // The list is emptied by the swap before the first release, so a destructor that
                // calls back into the dispatcher finds it already empty.
                std::vector<EventListener*> released;
                released.swap(*list);
                for (auto* listener : released)
                    listener->release();
            }
        };
        removeAll(listeners->_sceneGraphListeners);
        removeAll(listeners->_fixedListeners);

        _priorityDirtyFlagMap.erase(listenerID);

        if (_inDispatch == 0)
        {
            // Releasing may have run destructors that touched the registry: look the entry up again.
            found = _listenerMap.find(listenerID);
            if (found != _listenerMap.end() && found->second->_walkDepth == 0)
            {
                delete found->second;
                _listenerMap.erase(found);
            }
        }
    }

    // Listeners registered during the current dispatch are not in the map, so the queue is
    // searched by ID as well, even when the map has no entry for it.
    for (auto it = _toAddedListeners.begin(); it != _toAddedListeners.end();)
    {
        EventListener* listener = *it;
        if (listener->getListenerID() == listenerID)
        {
            listener->setRegistered(false);
            it = _toAddedListeners.erase(it);
            listener->release();
        }
        else
        {
            ++it;
        }
    }
}

void EventDispatcher::removeCustomEventListeners(const std::string& customEventName)
{
    removeEventListenersForId(customEventName);
}

// Removes the listeners of every ID except the internal ones set up in the constructor. The
// entries themselves are deleted here only outside a dispatch and when no internal ID is present.
void EventDispatcher::removeAllEventListeners()
{
    bool cleanMap = true;
    // The IDs are collected first because each removal may erase entries of `_listenerMap`, which
    // would break a loop over the map itself.
    std::vector<std::string> ids;
    ids.reserve(_listenerMap.size());
    for (const auto& entry : _listenerMap)
    {
        if (_internalCustomListenerIDs.count(entry.first) != 0)
            cleanMap = false;
        else
            ids.push_back(entry.first);
    }

    for (const auto& id : ids)
        removeEventListenersForId(id);

    if (_inDispatch == 0 && cleanMap)
    {
        for (auto& entry : _listenerMap)
            delete entry.second;
        _listenerMap.clear();
    }
}

void EventDispatcher::pauseEventListenersForTarget(Node* target, bool recursive)
{
    auto found = _nodeListenersMap.find(target);
    if (found != _nodeListenersMap.end())
    {
        for (auto* listener : found->second)
            listener->setPaused(true);
    }
    // A listener registered during the current dispatch is not tied to its node in the map yet.
    // Without this loop it would miss the pause and be live as soon as it is taken in.
    for (auto* listener : _toAddedListeners)
    {
        if (listener->getAssociatedNode() == target)
            listener->setPaused(true);
    }

    if (recursive)
    {
        forEachChildOf(target, [this](Node* child) { pauseEventListenersForTarget(child, true); });
    }
}

void EventDispatcher::resumeEventListenersForTarget(Node* target, bool recursive)
{
    auto found = _nodeListenersMap.find(target);
    if (found != _nodeListenersMap.end())
    {
        for (auto* listener : found->second)
            listener->setPaused(false);
    }
    for (auto* listener : _toAddedListeners)
    {
        if (listener->getAssociatedNode() == target)
            listener->setPaused(false);
    }

    // The node may have a new place in the drawing order since its listeners were last sorted, so
    // they are marked for sorting again.
    setDirtyForNode(target);

    if (recursive)
    {
        forEachChildOf(target, [this](Node* child) { resumeEventListenersForTarget(child, true); });
    }
}

// ---- dirty marks and queries ----

void EventDispatcher::setDirtyForNode(Node* node)
{
    // Only nodes that have listeners are marked, but the descent goes on regardless, since a node
    // without listeners may have descendants with some.
    if (_nodeListenersMap.find(node) != _nodeListenersMap.end())
        _dirtyNodes.insert(node);
    forEachChildOf(node, [this](Node* child) { setDirtyForNode(child); });
}

void EventDispatcher::setDirty(const std::string& listenerID, DirtyFlag flag)
{
    // The flags are combined, so a pending fixed-priority sort is not lost when a scene-graph sort
    // is requested too. A new ID starts from zero.
    _priorityDirtyFlagMap[listenerID] |= static_cast<int>(flag);
}

// Turns marks on nodes into marks on listener IDs, the form that sorting works with. A moved node
// with a touch and a keyboard listener thus marks both IDs. Nodes that have lost their listeners
// since being marked are skipped.
void EventDispatcher::flushDirtyNodes()
{
    if (_dirtyNodes.empty())
        return;
    for (Node* node : _dirtyNodes)
    {
        auto found = _nodeListenersMap.find(node);
        if (found == _nodeListenersMap.end())
            continue;
        for (auto* listener : found->second)
            setDirty(listener->getListenerID(), DirtyFlag::SCENE_GRAPH_PRIORITY);
    }
    _dirtyNodes.clear();
}

bool EventDispatcher::hasEventListener(const std::string& listenerID) const
{
    // Tests for the entry, not for callable listeners: an ID whose listeners were all removed
    // during a dispatch still answers true until the entry is dropped.
    return _listenerMap.find(listenerID) != _listenerMap.end();
}

size_t EventDispatcher::getListenerCount(const std::string& listenerID) const
{
    auto found = _listenerMap.find(listenerID);
    return found == _listenerMap.end() ? 0 : found->second->size();
}

int EventDispatcher::getNegativeFixedPriorityCount(const std::string& listenerID) const
{
    auto found = _listenerMap.find(listenerID);
    return found == _listenerMap.end() ? 0 : found->second->getGt0Index();
}

// ---------------------------------------------------------------------------------------------------------
// Dispatch

const std::string& EventDispatcher::getListenerID(Event* event) const
{
    switch (event->getType())
    {
    case Event::Type::KEYBOARD:
        return EventListenerKeyboard::LISTENER_ID;
    case Event::Type::ACCELERATION:
        return EventListenerAcceleration::LISTENER_ID;
    case Event::Type::CUSTOM:
        // The name of a custom event is itself the key of its listener list, which is why
        // `removeCustomEventListeners` can pass a name on as an ID.
        return static_cast<EventCustom*>(event)->getEventName();
    case Event::Type::MOUSE:
        return MOUSE_LISTENER_ID;
    case Event::Type::FOCUS:
        return FOCUS_LISTENER_ID;
    case Event::Type::GAME_CONTROLLER:
        return CONTROLLER_LISTENER_ID;
    // Touch events have two listener IDs, one per touch mode, so no single answer fits.
    // `dispatchEvent` and `updateListeners` branch on the type before asking.
    case Event::Type::TOUCH:
        break;
    }
    return EMPTY_LISTENER_ID;
}

// Calls the listeners in three stretches: negative fixed priorities, scene graph, remaining fixed
// priorities. `i` carries over from the first to the third: with priorities -5, -1 and 2 and
// `_gt0Index` 2, it serves positions 0 and 1, then the scene-graph list, then position 2. A true
// result from `onEvent` ends the whole walk, not just the current stretch.
template <typename F>
// ---- dispatch ----

void EventDispatcher::dispatchEventToListeners(EventListenerVector* listeners, const F& onEvent)
{
    DepthGuard walking(listeners->_walkDepth);

    size_t i = 0;
    std::vector<EventListener*>* fixed = listeners->_fixedListeners;
    if (fixed != nullptr && !fixed->empty() && listeners->_gt0Index > 0)
    {
        const size_t negatives = static_cast<size_t>(listeners->_gt0Index);
        for (; i < negatives && i < fixed->size(); ++i)
        {
            EventListener* listener = (*fixed)[i];
            if (isCallable(listener) && onEvent(listener))
                return;
        }
    }

    if (std::vector<EventListener*>* sceneGraph = listeners->_sceneGraphListeners)
    {
        for (size_t k = 0; k < sceneGraph->size(); ++k)
        {
            EventListener* listener = (*sceneGraph)[k];
            if (isCallable(listener) && onEvent(listener))
                return;
        }
    }

    fixed = listeners->_fixedListeners;
    if (fixed != nullptr)
    {
        for (; i < fixed->size(); ++i)
        {
            EventListener* listener = (*fixed)[i];
            if (isCallable(listener) && onEvent(listener))
                return;
        }
    }
}

void EventDispatcher::dispatchEvent(Event* event)
{
    if (!_isEnabled)
        return;

    // Has to precede the sorting: until they are flushed, marks on nodes are invisible to
    // `sortEventListeners`.
    flushDirtyNodes();

    // Stays raised through the closing `updateListeners` as well, which therefore sees depth 1 in
    // the outermost dispatch.
    DepthGuard dispatching(_inDispatch);

    if (event->getType() == Event::Type::TOUCH)
    {
        dispatchTouchEvent(static_cast<EventTouch*>(event));
        return;
    }

    const std::string& listenerID = getListenerID(event);
    sortEventListeners(listenerID);

    auto found = _listenerMap.find(listenerID);
    if (found != _listenerMap.end())
    {
        dispatchEventToListeners(found->second,
                                 [event](EventListener* listener)
                                 {
                                     // Null for a fixed-priority listener, which has no node.
                                     // Callbacks shared between both kinds must allow for that.
                                     event->setCurrentTarget(listener->getAssociatedNode());
                                     if (listener->_onEvent)
                                         listener->_onEvent(event);
                                     return event->isStopped();
                                 });
    }

    updateListeners(event);
}

void EventDispatcher::dispatchCustomEvent(const std::string& eventName, void* optionalUserData)
{
    // The event lives on the stack and delivery is synchronous: listeners must not keep a pointer
    // to it after their callback returns.
    EventCustom event(eventName);
    event.setUserData(optionalUserData);
    dispatchEvent(&event);
}

// ---- touch dispatch ----

void EventDispatcher::dispatchTouchEvent(EventTouch* event)
{
    // Delivery has two phases. First each touch goes alone through the one-by-one listeners, which
    // may claim and swallow it; then the touches left over go together to the all-at-once
    // listeners.
    const std::string& oneByOneID = EventListenerTouchOneByOne::LISTENER_ID;
    const std::string& allAtOnceID = EventListenerTouchAllAtOnce::LISTENER_ID;

    sortEventListeners(oneByOneID);
    sortEventListeners(allAtOnceID);

    auto oneByOneFound = _listenerMap.find(oneByOneID);
    auto allAtOnceFound = _listenerMap.find(allAtOnceID);
    EventListenerVector* oneByOneListeners =
        oneByOneFound == _listenerMap.end() ? nullptr : oneByOneFound->second;
    EventListenerVector* allAtOnceListeners =
        allAtOnceFound == _listenerMap.end() ? nullptr : allAtOnceFound->second;

    // No callback has run yet, so there is nothing for `updateListeners` to tidy up. The later
    // exits all call it.
    if (oneByOneListeners == nullptr && allAtOnceListeners == nullptr)
        return;

    // Swallowed touches need to be taken out of the working list only if a second phase will read
    // it.
    const bool isNeedsMutableSet = oneByOneListeners != nullptr && allAtOnceListeners != nullptr;
    const EventTouch::EventCode code = event->getEventCode();

    // One working list per nesting level, reused from batch to batch.
    const size_t level = static_cast<size_t>(_inDispatch - 1);
    while (_touchScratch.size() <= level)
    {
        _touchScratch.emplace_back();
        _touchScratch.back().reserve(EventTouch::MAX_TOUCHES);
    }
    std::vector<Touch*>& mutableTouches = _touchScratch[level];
    // Replaces whatever an earlier batch left in the list. The event's own touches stay as they
    // are; only this copy loses the swallowed ones.
    mutableTouches.assign(event->getTouches().begin(), event->getTouches().end());

    if (oneByOneListeners != nullptr)
    {
        // Index of the current touch in the working list, which falls behind `t` as touches are
        // swallowed. With A, B, C and A swallowed, the list becomes B, C and `position` stays 0,
        // now pointing at B. If B is not swallowed it moves to 1, where C stands.
        size_t position = 0;
        const size_t touchCount = event->getTouches().size();
        // Bounded by the original count and the current one, so a callback that changes the
        // event's touches can neither extend the loop nor make it read past the end.
        for (size_t t = 0; t < touchCount && t < event->getTouches().size(); ++t)
        {
            Touch* touch = event->getTouches()[t];
            bool isSwallowed = false;

            auto onTouchEvent = [&](EventListener* l) -> bool
            {
                auto* listener = static_cast<EventListenerTouchOneByOne*>(l);
                if (!listener->isRegistered())
                    return false;

                event->setCurrentTarget(listener->getAssociatedNode());

                bool isClaimed = false;
                // The touches this listener accepted at BEGAN. Later phases of a touch reach only
                // the listeners that hold it here; the others are passed over silently.
                auto& claimed = listener->_claimedTouches;
                if (code == EventTouch::EventCode::BEGAN)
                {
                    if (listener->onTouchBegan)
                    {
                        isClaimed = listener->onTouchBegan(touch, event);
                        // The callback may have removed its own listener, and a removed listener
                        // must not record a claim.
                        if (isClaimed && listener->isRegistered())
                            claimed.push_back(touch);
                    }
                }
                else if (std::find(claimed.begin(), claimed.end(), touch) != claimed.end())
                {
                    // A claimed touch counts as claimed in its later phases too, so a swallowing
                    // listener withholds every phase from those after it, not only BEGAN.
                    isClaimed = true;
                    switch (code)
                    {
                    case EventTouch::EventCode::MOVED:
                        if (listener->onTouchMoved)
                            listener->onTouchMoved(touch, event);
                        break;
                    case EventTouch::EventCode::ENDED:
                    case EventTouch::EventCode::CANCELLED:
                    {
                        // ENDED and CANCELLED differ only in the callback. Either way the touch is
                        // over and the claim is dropped, even when no callback is set.
                        const auto& callback = code == EventTouch::EventCode::ENDED
                                                   ? listener->onTouchEnded
                                                   : listener->onTouchCancelled;
                        if (callback)
                            callback(touch, event);
                        // Searched again: the callback may have changed the list.
                        if (listener->isRegistered())
                        {
                            auto it = std::find(claimed.begin(), claimed.end(), touch);
                            if (it != claimed.end())
                                claimed.erase(it);
                        }
                        break;
                    }
                    // Handled before the switch; the case only completes the enumeration.
                    case EventTouch::EventCode::BEGAN:
                        break;
                    }
                }

                // Stopping outranks swallowing: it ends this walk, and the check after the walk
                // then abandons the remaining touches and the second phase too.
                if (event->isStopped())
                    return true;

                // Both conditions count: a listener that swallows touches but did not claim this
                // one lets it pass. A swallowed touch reaches no further one-by-one listener.
                if (isClaimed && listener->isRegistered() && listener->isSwallowTouches())
                {
                    if (isNeedsMutableSet && position < mutableTouches.size())
                    {
                        mutableTouches.erase(mutableTouches.begin() + static_cast<std::ptrdiff_t>(position));
                        isSwallowed = true;
                    }
                    return true;
                }
                return false;
            };

            dispatchEventToListeners(oneByOneListeners, onTouchEvent);
            // Returns through `updateListeners`, because callbacks have run and may have removed
            // or queued listeners.
            if (event->isStopped())
            {
                updateListeners(event);
                return;
            }
            if (!isSwallowed)
                ++position;
        }
    }

    // Looked up again: callbacks of the first phase may have emptied and dropped the entry.
    allAtOnceFound = _listenerMap.find(allAtOnceID);
    allAtOnceListeners = allAtOnceFound == _listenerMap.end() ? nullptr : allAtOnceFound->second;
    // When every touch was swallowed, the all-at-once listeners are not called at all, rather than
    // called with an empty list.
    if (allAtOnceListeners != nullptr && !mutableTouches.empty())
    {
        auto onTouchesEvent = [&](EventListener* l) -> bool
        {
            auto* listener = static_cast<EventListenerTouchAllAtOnce*>(l);
            if (!listener->isRegistered())
                return false;

            event->setCurrentTarget(listener->getAssociatedNode());

            // Points at the listener's own callback, which avoids copying a function object for
            // each call.
            const EventListenerTouchAllAtOnce::TouchesCallback* callback = nullptr;
            switch (code)
            {
            case EventTouch::EventCode::BEGAN:
                callback = &listener->onTouchesBegan;
                break;
            case EventTouch::EventCode::MOVED:
                callback = &listener->onTouchesMoved;
                break;
            case EventTouch::EventCode::ENDED:
                callback = &listener->onTouchesEnded;
                break;
            case EventTouch::EventCode::CANCELLED:
                callback = &listener->onTouchesCancelled;
                break;
            }
            if (callback != nullptr && *callback)
                (*callback)(mutableTouches, event);
            return event->isStopped();
        };

        dispatchEventToListeners(allAtOnceListeners, onTouchesEvent);
        if (event->isStopped())
        {
            updateListeners(event);
            return;
        }
    }

    updateListeners(event);
}

// ---------------------------------------------------------------------------------------------------------
// End of a dispatch

// ---- updating and sorting listeners ----

void EventDispatcher::updateListenersForId(const std::string& listenerID)
{
    auto found = _listenerMap.find(listenerID);
    if (found == _listenerMap.end())
        return;
    EventListenerVector* listeners = found->second;
    // A nested dispatch of an id that an outer dispatch is still walking: the outer one compacts at its end.
    if (listeners->_walkDepth > 0)
        return;

    // Collects the dropped listeners so that their references can be given back after both lists
    // are finished.
    std::vector<EventListener*> removed;
    // A listener removed and registered again within the dispatch is still listed under its old entry and
    // also queued: the old entry goes, or it would be listed (and called) twice.
    auto requeued = [this](EventListener* listener)
    {
        return !_toAddedListeners.empty() &&
               std::find(_toAddedListeners.begin(), _toAddedListeners.end(), listener) != _toAddedListeners.end();
    };
    // Closes the gaps in place and keeps the order, so no new sort is needed. With A, B, C and B
    // unregistered, A stays at 0, C is written to 1 and the list is cut to two entries.
    auto compact = [&removed, &requeued](std::vector<EventListener*>* list, int* negativeCount)
    {
        if (list == nullptr)
            return;
        size_t write = 0;
        int removedNegatives = 0;
        for (size_t read = 0; read < list->size(); ++read)
        {
            EventListener* listener = (*list)[read];
            if (listener->isRegistered() && !requeued(listener))
            {
                (*list)[write++] = listener;
            }
            else
            {
                // `read` is the position before compaction, and the count is lowered only after
                // the loop, so both refer to the old layout. With priorities -5, -1, 2 and a count
                // of 2, dropping the first entry gives one removed negative and a new count of 1.
                if (negativeCount != nullptr && static_cast<int>(read) < *negativeCount)
                    ++removedNegatives;
                removed.push_back(listener);
            }
        }
        list->resize(write);
        if (negativeCount != nullptr)
            *negativeCount -= removedNegatives;
    };

    compact(listeners->_sceneGraphListeners, nullptr);
    compact(listeners->_fixedListeners, &listeners->_gt0Index);

    // An empty vector is deleted, but the entry around it stays; `updateListeners` decides when
    // the entry may go.
    if (listeners->_sceneGraphListeners != nullptr && listeners->_sceneGraphListeners->empty())
        listeners->clearSceneGraphListeners();
    if (listeners->_fixedListeners != nullptr && listeners->_fixedListeners->empty())
        listeners->clearFixedListeners();

    // Released only once the lists are consistent: a destructor may call back into the dispatcher.
    for (auto* listener : removed)
        listener->release();
}

// Closes a dispatch. Each nesting level compacts the lists of its own event, while sweeping out
// empty entries and taking in the queue is left to the outermost level.
void EventDispatcher::updateListeners(Event* event)
{
    // A touch event walks two lists, and callbacks may have removed listeners from either one.
    if (event->getType() == Event::Type::TOUCH)
    {
        updateListenersForId(EventListenerTouchOneByOne::LISTENER_ID);
        updateListenersForId(EventListenerTouchAllAtOnce::LISTENER_ID);
    }
    else
    {
        updateListenersForId(getListenerID(event));
    }

    // The outermost dispatch is at depth 1. At 2 or more, an outer walk is still running and must
    // not see its lists grow.
    if (_inDispatch > 1)
        return;

    // Goes over all entries, not only that of this event, because nested dispatches may have
    // emptied lists of other IDs.
    for (auto it = _listenerMap.begin(); it != _listenerMap.end();)
    {
        if (it->second->empty() && it->second->_walkDepth == 0)
        {
            _priorityDirtyFlagMap.erase(it->first);
            delete it->second;
            it = _listenerMap.erase(it);
        }
        else
        {
            ++it;
        }
    }

    if (!_toAddedListeners.empty())
    {
        // Each listener keeps the reference taken when it was queued, so the queue can simply be
        // cleared afterwards.
        for (auto* listener : _toAddedListeners)
            forceAddEventListener(listener);
        _toAddedListeners.clear();
    }
}

// ---------------------------------------------------------------------------------------------------------
// Sorting

void EventDispatcher::sortEventListeners(const std::string& listenerID)
{
    // Sorting is lazy: several changes between two dispatches cost one sort, and an ID without a
    // mark costs one lookup.
    auto dirty = _priorityDirtyFlagMap.find(listenerID);
    if (dirty == _priorityDirtyFlagMap.end() || dirty->second == static_cast<int>(DirtyFlag::NONE))
        return;

    // Reordering a list that an outer dispatch is walking would make it skip or repeat listeners: the flag
    // stays set and the sort runs at the next dispatch after the walk.
    auto found = _listenerMap.find(listenerID);
    if (found != _listenerMap.end() && found->second->_walkDepth > 0)
        return;

    // The flags are copied and cleared before sorting, so that the scene-graph branch can set its
    // own again.
    const int flags = dirty->second;
    dirty->second = static_cast<int>(DirtyFlag::NONE);

    if ((flags & static_cast<int>(DirtyFlag::FIXED_PRIORITY)) != 0)
        sortEventListenersOfFixedPriority(listenerID);

    if ((flags & static_cast<int>(DirtyFlag::SCENE_GRAPH_PRIORITY)) != 0)
    {
        // Without a running scene there is no drawing order to sort by. Only the scene-graph flag
        // is set again, so the sort is tried at the next dispatch while the fixed-priority sort is
        // not repeated.
        Scene* rootNode = Director::getInstance()->getRunningScene();
        if (rootNode != nullptr)
            sortEventListenersOfSceneGraphPriority(listenerID, rootNode);
        else
            dirty->second = static_cast<int>(DirtyFlag::SCENE_GRAPH_PRIORITY);
    }
}

void EventDispatcher::sortEventListenersOfFixedPriority(const std::string& listenerID)
{
    auto found = _listenerMap.find(listenerID);
    if (found == _listenerMap.end())
        return;
    EventListenerVector* listeners = found->second;
    std::vector<EventListener*>* fixed = listeners->_fixedListeners;
    if (fixed == nullptr)
        return;

    // Ascending, so lower numbers are called first. `std::sort` is not stable: listeners of equal
    // priority have no guaranteed order among themselves.
    std::sort(fixed->begin(), fixed->end(),
              [](const EventListener* a, const EventListener* b)
              { return a->getFixedPriority() < b->getFixedPriority(); });

    // Counts the leading negative priorities, the stretch that runs before the scene graph.
    // Priorities -5, -1 and 2 give 2. Only valid on the sorted list, since counting stops at the
    // first priority that is not negative.
    int index = 0;
    for (auto* listener : *fixed)
    {
        if (listener->getFixedPriority() >= 0)
            break;
        ++index;
    }
    listeners->_gt0Index = index;
}

void EventDispatcher::sortEventListenersOfSceneGraphPriority(const std::string& listenerID, Node* rootNode)
{
    auto found = _listenerMap.find(listenerID);
    if (found == _listenerMap.end())
        return;
    std::vector<EventListener*>* sceneGraph = found->second->_sceneGraphListeners;
    if (sceneGraph == nullptr)
        return;

    // The numbering is rebuilt from the running scene for each sort, because any change of
    // children or z order since the last one may have shifted it.
    _nodePriorityIndex = 0;
    _nodePriorityMap.clear();
    visitTarget(rootNode, true);

    auto priorityOf = [this](Node* node)
    {
        auto it = _nodePriorityMap.find(node);
        // Numbering starts at 1, so 0 marks nodes outside the running scene, and listeners without
        // a node. The descending sort puts them last.
        return it == _nodePriorityMap.end() ? 0 : it->second;
    };
    // Descending, because nodes drawn later get higher numbers: what lies on top is asked first
    // and can swallow a touch before what lies beneath it. Several listeners on one node have no
    // guaranteed order.
    std::sort(sceneGraph->begin(), sceneGraph->end(),
              [&priorityOf](const EventListener* a, const EventListener* b)
              { return priorityOf(a->getAssociatedNode()) > priorityOf(b->getAssociatedNode()); });
}

void EventDispatcher::visitTarget(Node* node, bool isRootNode)
{
    // In drawing order (as the protected node draws): normal children below z 0, protected children below
    // z 0, the node itself, protected children from z 0 up, then the remaining normal children. The node's
    // own lists are read: a container may answer getChildren with another node's children.
    const bool hasListeners = _nodeListenersMap.find(node) != _nodeListenersMap.end();
    const std::vector<Node*>& children = ownChildren(node);
    const std::vector<Node*>* protectedChildren = protectedChildrenOf(node);
    auto it = children.begin();
    const auto end = children.end();
    // Relies on the children being sorted by local z order, as the loop stops at the first child
    // from 0 up. It also stops at a null child; the closing loop of the method continues from
    // there and skips nulls.
    for (; it != end && *it != nullptr && (*it)->getLocalZOrder() < 0; ++it)
        visitTarget(*it, false);
    // Without protected children both iterators are set to `it`, which only gives them a value of
    // the right type; the loops that use them are then not entered.
    auto protectedIt = protectedChildren != nullptr ? protectedChildren->begin() : it;
    const auto protectedEnd = protectedChildren != nullptr ? protectedChildren->end() : it;
    if (protectedChildren != nullptr)
    {
        for (; protectedIt != protectedEnd && *protectedIt != nullptr && (*protectedIt)->getLocalZOrder() < 0;
             ++protectedIt)
            visitTarget(*protectedIt, false);
    }
    // Nodes are only collected here, grouped by global z order and in drawing order within a
    // group. Nodes without listeners get no number.
    if (hasListeners)
        _globalZOrderNodeMap[node->getGlobalZOrder()].push_back(node);
    if (protectedChildren != nullptr)
    {
        for (; protectedIt != protectedEnd; ++protectedIt)
            if (*protectedIt != nullptr)
                visitTarget(*protectedIt, false);
    }
    for (; it != end; ++it)
        if (*it != nullptr)
            visitTarget(*it, false);

    // Numbers are given once the whole tree is collected, as global z order outranks tree
    // position. If A, B and C are visited in that order with global z 0, 1 and 0, the groups are
    // A, C and then B. A becomes 1, C 2 and B 3, so listeners are asked in the order B, C, A.
    if (isRootNode)
    {
        _globalZOrders.clear();
        for (const auto& bucket : _globalZOrderNodeMap)
            _globalZOrders.push_back(bucket.first);
        std::sort(_globalZOrders.begin(), _globalZOrders.end());
        for (float z : _globalZOrders)
        {
            for (Node* n : _globalZOrderNodeMap[z])
                _nodePriorityMap[n] = ++_nodePriorityIndex;
        }
        // Must be empty before the next sort, or its nodes would be appended to those of this one.
        _globalZOrderNodeMap.clear();
    }
}

} // namespace engine
