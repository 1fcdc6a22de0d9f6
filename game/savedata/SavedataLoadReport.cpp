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
