#pragma once

#include <cstdint>

namespace engine
{

// Intrusive reference count. Objects are born with a count of 1 and delete themselves when the count drops
// to 0. The count is a plain integer: objects belong to the main thread.
class Ref
{
public:
    virtual ~Ref();

    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

    void retain() { ++_referenceCount; }
    void release();

    // Hands the creator's reference to the current autorelease pool; the count is unchanged.
    Ref* autorelease();

    uint32_t getReferenceCount() const { return _referenceCount; }

    // Process-wide construction counter: the first object ever made has id 1.
    uint32_t getObjectId() const { return _objectId; }

    // Always 0 and null here: no script engine is ever installed.
    int getScriptHandlerId() const { return _scriptHandlerId; }
    void* getScriptObject() const { return _scriptObject; }

protected:
    Ref();

    uint32_t _referenceCount;
    uint32_t _objectId;
    int _scriptHandlerId;
    void* _scriptObject;
};

} // namespace engine
