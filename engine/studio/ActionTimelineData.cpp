/*
 * Creates autoreleased objects that carry one action tag, built in two steps so that a failed
 * allocation or a failed init gives null.
 */
#include "engine/studio/ActionTimelineData.h"

#include <new>

namespace studio
{
namespace timeline
{

ActionTimelineData* ActionTimelineData::create(int actionTag)
{
    auto* data = new (std::nothrow) ActionTimelineData();
    if (data && data->init(actionTag))
    {
        data->autorelease();
        return data;
    }
    delete data;
    return nullptr;
}

bool ActionTimelineData::init(int actionTag)
{
    _actionTag = actionTag;
    return true;
}

} // namespace timeline
} // namespace studio
