/*
 * Has a refused file kept under another name by a callback and sorts the outcome into a Result.
 * Once the names have run out, the object remembers it and later calls leave files in place
 * without trying. describe uses the name from the latest keep, so it must be called before the
 * next one.
 */
#include "game/savedata/SavedataAside.h"

#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"

#include <cerrno>

SavedataAside::Result SavedataAside::moveAside(const std::string& path)
{
    return keep(path, [&path] { return engine::FileUtils::moveAside(path, kSuffix); });
}

SavedataAside::Result SavedataAside::keep(const std::string& path,
                                          const std::function<std::string()>& keepAside)
{
    mKeptAs.clear();
    if (mEveryNameTaken)
    {
        return Result::LeftInPlace;
    }
    // An empty name is judged by errno below, and a leftover EEXIST would stop all further
    // attempts.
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
    mEveryNameTaken = true;
    engine::log("Savedata: %s: every name for a kept copy is taken; for the rest of the run what is refused "
                "there is left in place for the next save to replace",
                path.c_str());
    return Result::LeftInPlace;
}

std::string SavedataAside::describe(Result result) const
{
    switch (result)
    {
    case Result::Kept:
        return "kept as " + mKeptAs;
    case Result::LeftInPlace:
        return "left in place for the next save to replace";
    case Result::InTheWay:
        break;
    }
    return "it cannot be kept aside";
}
