/*
 * Passes load and save errors of the save data to a replaceable reporter, or to the log while none
 * is set. A load error goes out each time it is reported. Save errors pass a shared flag: the
 * first failure raises it and is reported, later ones stay silent, and a complete save or a new
 * reporter lowers it again.
 */
#include "game/savedata/SavedataLoadReport.h"

#include "engine/core/Log.h"

#include <cerrno>
#include <utility>

namespace
{

SavedataLoadReporter& currentReporter()
{
    static SavedataLoadReporter reporter;
    return reporter;
}

SavedataSaveReporter& currentSaveReporter()
{
    static SavedataSaveReporter reporter;
    return reporter;
}

// Whether the last save failed and nothing has been written in full since.
bool& saveFailing()
{
    static bool failing = false;
    return failing;
}

} // namespace

void reportSavedataLoadError(const std::string& fileName, const char* value)
{
    const SavedataLoadReporter& reporter = currentReporter();
    if (reporter)
    {
        reporter(fileName, value);
        return;
    }
    engine::log("Savedata: load_error %s (%s)", value, fileName.c_str());
}

SavedataLoadReporter setSavedataLoadReporter(SavedataLoadReporter reporter)
{
    // The moved-from function is left in an unspecified state, so the new one is assigned straight
    // after.
    SavedataLoadReporter previous = std::move(currentReporter());
    currentReporter() = std::move(reporter);
    return previous;
}

SaveFailureCause getSaveFailureCause(int error)
{
    switch (error)
    {
    case ENOSPC:
    case EDQUOT:
        return SaveFailureCause::kNoSpace;
    case EROFS:
    case EACCES:
    case EPERM:
    case EISDIR:
        return SaveFailureCause::kNotWritable;
    default:
        return SaveFailureCause::kUnknown;
    }
}

void reportSavedataSaveError(const std::string& fileName, SaveFailureCause cause)
{
    if (saveFailing())
    {
        return;
    }
    // Raised before the reporter runs, so a save that fails inside the reporter returns early
    // instead of calling it again.
    saveFailing() = true;
    const SavedataSaveReporter& reporter = currentSaveReporter();
    if (reporter)
    {
        reporter(fileName, cause);
        return;
    }
    engine::log("Savedata: progress not saved: %s cannot be written", fileName.c_str());
}

void reportSavedataSaved()
{
    saveFailing() = false;
}

SavedataSaveReporter setSavedataSaveReporter(SavedataSaveReporter reporter)
{
    SavedataSaveReporter previous = std::move(currentSaveReporter());
    currentSaveReporter() = std::move(reporter);
    saveFailing() = false;
    return previous;
}
