#pragma once

#include "engine/audio/ios/CDAudioInterruptProtocol.h"

#include <cstddef>
#include <vector>

// Passes mute and enable switches on to every member. Members are not owned: remove one before it dies.
class CDAudioInterruptTargetGroup : public CDAudioInterruptProtocol
{
public:
    CDAudioInterruptTargetGroup();

    // The member takes the group's current mute and enable values.
    void addAudioInterruptTarget(CDAudioInterruptProtocol* target);
    void removeAudioInterruptTarget(CDAudioInterruptProtocol* target);
    std::size_t count() const { return _children.size(); }

    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;

private:
    std::vector<CDAudioInterruptProtocol*> _children;
    bool _enabled = true;
    bool _mute = false;
};
