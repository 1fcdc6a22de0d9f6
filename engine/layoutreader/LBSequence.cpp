/*
 * Manages the references a timeline keeps on its two channels: both setters and the destructor go
 * through one helper, so each slot owns exactly one reference or is null.
 */
#include "engine/layoutreader/LBSequence.h"

#include "engine/layoutreader/LBSequenceProperty.h"

namespace layoutreader
{

namespace
{
void replace(LBSequenceProperty*& slot, LBSequenceProperty* channel)
{
    // Retaining before releasing keeps the channel alive when the same one is set again and the
    // slot held its last reference.
    if (channel != nullptr)
    {
        channel->retain();
    }
    if (slot != nullptr)
    {
        slot->release();
    }
    slot = channel;
}
} // namespace

LBSequence::~LBSequence()
{
    replace(_callbackChannel, nullptr);
    replace(_soundChannel, nullptr);
}

void LBSequence::setCallbackChannel(LBSequenceProperty* channel)
{
    replace(_callbackChannel, channel);
}

void LBSequence::setSoundChannel(LBSequenceProperty* channel)
{
    replace(_soundChannel, channel);
}

} // namespace layoutreader
