#pragma once

#include "engine/core/Ref.h"

namespace studio
{
namespace timeline
{

// The action tag that node and widget readers attach to every node they build, as its user object, so that
// timeline animations can find the node by its tag.
class ActionTimelineData : public engine::Ref
{
public:
    // Autoreleased; null when allocation fails.
    static ActionTimelineData* create(int actionTag);

    virtual void setActionTag(int actionTag) { _actionTag = actionTag; }
    virtual int getActionTag() const { return _actionTag; }
    virtual bool init(int actionTag);

protected:
    ActionTimelineData() = default;

    int _actionTag = 0;
};

} // namespace timeline
} // namespace studio
