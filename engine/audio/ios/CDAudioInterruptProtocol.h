#pragma once

// What the manager-wide mute and enable switches reach: the sound engine, source handles, long-audio
// channels, the manager itself and interrupt groups.
class CDAudioInterruptProtocol
{
public:
    virtual ~CDAudioInterruptProtocol() = default;
    virtual bool mute() const = 0;
    virtual void setMute(bool mute) = 0;
    virtual bool enabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;
};
