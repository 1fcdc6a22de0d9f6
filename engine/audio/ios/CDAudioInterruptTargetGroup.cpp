/*
 * Keeps a list of targets in step with one mute flag and one enable flag, passing each change on
 * in the order of joining.
 */
#include "engine/audio/ios/CDAudioInterruptTargetGroup.h"

#include <algorithm>

CDAudioInterruptTargetGroup::CDAudioInterruptTargetGroup()
{
    _children.reserve(32);
}

void CDAudioInterruptTargetGroup::addAudioInterruptTarget(CDAudioInterruptProtocol* target)
{
    if (!target)
        return;
    // Applied at joining because the setters below return early when the value is unchanged, which
    // would leave a late member out of step.
    target->setMute(_mute);
    target->setEnabled(_enabled);
    _children.push_back(target);
}

void CDAudioInterruptTargetGroup::removeAudioInterruptTarget(CDAudioInterruptProtocol* target)
{
    // Removes each entry of a target that was added more than once; an unknown target changes
    // nothing.
    _children.erase(std::remove(_children.begin(), _children.end(), target), _children.end());
}

void CDAudioInterruptTargetGroup::setMute(bool mute)
{
    if (mute == _mute)
        return;
    _mute = mute;
    for (CDAudioInterruptProtocol* child : _children)
        child->setMute(mute);
}

void CDAudioInterruptTargetGroup::setEnabled(bool enabled)
{
    if (enabled == _enabled)
        return;
    _enabled = enabled;
    for (CDAudioInterruptProtocol* child : _children)
        child->setEnabled(enabled);
}
