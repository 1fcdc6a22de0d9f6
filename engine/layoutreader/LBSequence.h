/*
 * Plain record of one timeline: its length, name, own id, the id of the sequence to follow, and
 * two optional channels. The scalar fields are simply stored, while the channels are
 * reference-counted, so their setters live in the source file.
 */
#pragma once

#include <string>

#include "engine/core/Ref.h"

namespace layoutreader
{

class LBSequenceProperty;

// One named timeline of a layout document, with its callback and sound channels (retained, may be null).
class LBSequence : public engine::Ref
{
public:
    LBSequence() = default;
    ~LBSequence() override;

    float getDuration() const { return _duration; }
    void setDuration(float duration) { _duration = duration; }

    // The pointer refers to the sequence's own string and stays valid only until the next setName
    // or the sequence's destruction.
    const char* getName() const { return _name.c_str(); }
    // Null is stored as an empty name, since a std::string cannot be assigned from a null pointer.
    void setName(const char* name) { _name = name != nullptr ? name : ""; }

    int getSequenceId() const { return _sequenceId; }
    void setSequenceId(int sequenceId) { _sequenceId = sequenceId; }

    // -1 when no sequence follows this one.
    int getChainedSequenceId() const { return _chainedSequenceId; }
    void setChainedSequenceId(int chainedSequenceId) { _chainedSequenceId = chainedSequenceId; }

    LBSequenceProperty* getCallbackChannel() const { return _callbackChannel; }
    // Retains the new channel and releases the previous one; null empties the slot.
    void setCallbackChannel(LBSequenceProperty* channel);

    LBSequenceProperty* getSoundChannel() const { return _soundChannel; }
    void setSoundChannel(LBSequenceProperty* channel);

private:
    float _duration = 0.0f;
    std::string _name;
    int _sequenceId = 0;
    int _chainedSequenceId = 0;
    LBSequenceProperty* _callbackChannel = nullptr;
    LBSequenceProperty* _soundChannel = nullptr;
};

} // namespace layoutreader
