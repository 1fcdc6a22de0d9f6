#pragma once

#include "engine/core/Ref.h"

namespace engine
{

class Node;

// A short-lived message handed to the event dispatcher. Input events live on the dispatching code's stack;
// the Director keeps its custom notices for its whole life and sends the same objects again.
class Event : public Ref
{
public:
    enum class Type : int
    {
        TOUCH = 0,
        KEYBOARD = 1,
        ACCELERATION = 2,
        MOUSE = 3,
        FOCUS = 4,
        GAME_CONTROLLER = 5,
        CUSTOM = 6,
    };

    explicit Event(Type type) : _type(type) {}
    ~Event() override;

    Type getType() const { return _type; }

    void stopPropagation() { _isStopped = true; }
    bool isStopped() const { return _isStopped; }

    // The node of the listener being called (null for fixed-priority listeners); valid only in a callback.
    Node* getCurrentTarget() const { return _currentTarget; }

protected:
    friend class EventDispatcher;

    void setCurrentTarget(Node* target) { _currentTarget = target; }

    Type _type;
    bool _isStopped = false;
    Node* _currentTarget = nullptr;
};

} // namespace engine
