#pragma once

#include "engine/audio/ios/CDAudioInterruptProtocol.h"
#include "engine/core/Ref.h"

#include <cstdint>

class CDSoundEngine;

// A handle on one OpenAL source of the sound engine, locked for it: no new effect takes that source until
// the last reference goes. Each operation keeps the OpenAL error in `lastError`.
class CDSoundSource : public engine::Ref, public CDAudioInterruptProtocol
{
public:
    CDSoundSource(uint32_t sourceId, int sourceIndex, CDSoundEngine* engine);
    ~CDSoundSource() override;

    float pitch();
    void setPitch(float pitch);
    float gain();
    void setGain(float gain);
    float pan();
    void setPan(float pan);
    bool looping();
    void setLooping(bool looping);
    bool isPlaying();
    bool play();
    bool stop();
    bool pause();
    bool rewind();
    int soundId() const { return _soundId; }
    void setSoundId(int soundId);
    float durationInSeconds() const;

    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;

    int lastError() const { return _lastError; }
    uint32_t sourceId() const { return _sourceId; }
    int sourceIndex() const { return _sourceIndex; }

private:
    friend class CDSoundEngine;

    int _lastError = 0;
    uint32_t _sourceId;
    int _sourceIndex;
    CDSoundEngine* _engine;
    int _soundId = -1;
    float _preMuteGain = 1.0f;
    bool _enabled = true;
    bool _mute = false;
};
