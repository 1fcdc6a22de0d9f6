#pragma once

namespace layoutreader
{

// Told when a sequence of a layout's timeline manager has run to its end. Implementations must also derive
// from engine::Ref: the manager keeps a reference to its delegate.
class LBAnimationManagerDelegate
{
public:
    virtual ~LBAnimationManagerDelegate() = default;

    virtual void animationSequenceCompleted(const char* name) = 0;
};

} // namespace layoutreader
