/*
 * Runs a step that keeps a file aside, sorts its outcome into three results by the returned name
 * and errno, and stops trying once every name is found taken.
 */
#include "engine/platform/AsideKeeper.h"

#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"

#include <cerrno>

namespace engine
{

AsideKeeper::Result AsideKeeper::moveAside(const std::string& path)
{
    return keep(path, [&] { return FileUtils::moveAside(path, mSuffix); });
}

AsideKeeper::Result AsideKeeper::keep(const std::string& path, const std::function<std::string()>& keepAside)
{
    mKeptAs.clear();
    if (mEveryNameTaken)
    {
        return Result::LeftInPlace;
    }
    // Clears a stale EEXIST, which could make an unrelated failure look like a full set of names
    // and set the lasting flag.
    errno = 0;
    mKeptAs = keepAside();
    if (!mKeptAs.empty())
    {
        return Result::Kept;
    }
    if (errno != EEXIST)
    {
        return Result::InTheWay;
    }
    // Holds for this keeper whatever path comes next: later calls return early, without running
    // keepAside or logging again.
    mEveryNameTaken = true;
    log("%s: %s: every name for a kept copy is taken; for the rest of the run what is refused there is left "
        "in place for the next write to replace",
        mOwner.c_str(), path.c_str());
    return Result::LeftInPlace;
}

std::string AsideKeeper::describe(Result result) const
{
    switch (result)
    {
    case Result::Kept:
        // mKeptAs belongs to the latest keep call, so describe a result before keeping another
        // file.
        return "kept as " + mKeptAs;
    case Result::LeftInPlace:
        return "left in place for the next write to replace";
    case Result::InTheWay:
        break;
    }
    return "it cannot be kept aside";
}

} // namespace engine
