#include "game/savedata/SavedataLoadReport.h"

#include "engine/core/Log.h"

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
    SavedataLoadReporter previous = std::move(currentReporter());
    currentReporter() = std::move(reporter);
    return previous;
}

void reportSavedataSaveError(const std::string& fileName)
{
    const SavedataSaveReporter& reporter = currentSaveReporter();
    if (reporter)
    {
        reporter(fileName);
        return;
    }
    engine::log("Savedata: save_error (%s)", fileName.c_str());
}

SavedataSaveReporter setSavedataSaveReporter(SavedataSaveReporter reporter)
{
    SavedataSaveReporter previous = std::move(currentSaveReporter());
    currentSaveReporter() = std::move(reporter);
    return previous;
}
