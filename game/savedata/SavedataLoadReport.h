#pragma once

#include <functional>
#include <string>

// Where a save section whose stored text cannot be read is reported. value is "1" for a text that failed to
// parse and "2" for an empty one. Until the game-server client takes the report over, it is logged.
using SavedataLoadReporter = std::function<void(const std::string& fileName, const char* value)>;

void reportSavedataLoadError(const std::string& fileName, const char* value);

// Replaces the reporter (an empty function restores logging); returns the previous one.
SavedataLoadReporter setSavedataLoadReporter(SavedataLoadReporter reporter);
