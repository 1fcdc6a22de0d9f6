#pragma once

#include <functional>
#include <string>

// Where a save section whose stored text cannot be read is reported. value is "1" for a text that failed to
// parse and "2" for an empty one. Until the game-server client takes the report over, it is logged.
using SavedataLoadReporter = std::function<void(const std::string& fileName, const char* value)>;

void reportSavedataLoadError(const std::string& fileName, const char* value);

// Replaces the reporter (an empty function restores logging); returns the previous one.
SavedataLoadReporter setSavedataLoadReporter(SavedataLoadReporter reporter);

// Where a save that cannot be written is reported (a section's file, or the user-defaults store, blocked
// by a folder, say): once, until that save succeeds again. Until the game-server client takes the report
// over, it is logged.
using SavedataSaveReporter = std::function<void(const std::string& fileName)>;

void reportSavedataSaveError(const std::string& fileName);

// Replaces the reporter (an empty function restores logging); returns the previous one.
SavedataSaveReporter setSavedataSaveReporter(SavedataSaveReporter reporter);
