#pragma once

#include "engine/core/Ref.h"

#include <functional>
#include <string>

namespace engine
{

class Event;
class Node;

// A long-lived receiver of events. Only the listener id decides which events reach it; the dispatcher writes
// the registration state (registered, priority, node, paused), the owner only switches it on and off.
class EventListener : public Ref
{
public:
    enum class Type : int
    {
        UNKNOWN = 0,
        TOUCH_ONE_BY_ONE = 1,
        TOUCH_ALL_AT_ONCE = 2,
        KEYBOARD = 3,
        ACCELERATION = 5,
        CUSTOM = 8,
    };

    using ListenerID = std::string;

    ~EventListener() override;

    // Whether the listener is complete enough to register; the dispatcher refuses it otherwise.
    virtual bool checkAvailable() = 0;
    // A new autoreleased, unregistered and paused listener of the same kind with copies of the callbacks.
    virtual EventListener* clone() = 0;

    void setEnabled(bool enabled) { _isEnabled = enabled; }
    bool isEnabled() const { return _isEnabled; }

    Type getType() const { return _type; }
    const ListenerID& getListenerID() const { return _listenerID; }
    bool isRegistered() const { return _isRegistered; }
    bool isPaused() const { return _paused; }
    int getFixedPriority() const { return _fixedPriority; }
    Node* getAssociatedNode() const { return _node; }

protected:
    friend class EventDispatcher;

    EventListener();
    bool init(Type type, const ListenerID& listenerID, const std::function<void(Event*)>& callback);

    // The tail of a kind's create(): hands a made and initialised listener to the autorelease pool; deletes
    // one whose init failed. Null when nothing was made or init failed.
    template <typename Listener>
    static Listener* autoreleaseIfInitialized(Listener* listener, bool initialized)
    {
        if (listener == nullptr)
            return nullptr;
        if (!initialized)
        {
            delete listener;
            return nullptr;
        }
        listener->autorelease();
        return listener;
    }

    void setRegistered(bool registered) { _isRegistered = registered; }
    void setPaused(bool paused) { _paused = paused; }
    void setFixedPriority(int priority) { _fixedPriority = priority; }
    void setAssociatedNode(Node* node) { _node = node; }

    std::function<void(Event*)> _onEvent;
    Type _type = Type::UNKNOWN;
    ListenerID _listenerID;
    bool _isRegistered = false;
    int _fixedPriority = 0;
    Node* _node = nullptr; // not retained
    bool _paused = true;
    bool _isEnabled = true;
};

} // namespace engine
