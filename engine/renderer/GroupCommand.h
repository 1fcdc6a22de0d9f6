#pragma once

#include "engine/core/Ref.h"
#include "engine/renderer/RenderCommand.h"

#include <unordered_map>

namespace engine
{

// Hands out render-queue numbers to group commands and takes them back, so that the renderer's list of
// queues grows only to the largest number of group commands alive at one time.
class GroupCommandManager : public Ref
{
public:
    GroupCommandManager();
    ~GroupCommandManager() override;

    bool init() { return true; }
    // A free number, or a new queue from the renderer when none is free.
    int getGroupID();
    void releaseGroupID(int groupID);

private:
    std::unordered_map<int, bool> _groupMapping;
};

// Stands in one render queue for a whole other queue, which the renderer draws in place when it meets the
// command. A node that groups holds one for its life and re-initialises it each frame.
class GroupCommand : public RenderCommand
{
public:
    GroupCommand();
    ~GroupCommand() override;

    void init(float globalOrder);
    int getRenderQueueID() const { return _renderQueueID; }

protected:
    int _renderQueueID;
};

} // namespace engine
