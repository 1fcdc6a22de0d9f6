#pragma once

#include <functional>
#include <string>

// Where a save section whose stored text cannot be read is reported. value is "1" for a text that failed to
// parse and "2" for an empty one. Until the game-server client takes the report over, it is logged.
using SavedataLoadReporter = std::function<void(const std::string& fileName, const char* value)>;

void reportSavedataLoadError(const std::string& fileName, const char* value);

// Replaces the reporter (an empty function restores logging); returns the previous one.
SavedataLoadReporter setSavedataLoadReporter(SavedataLoadReporter reporter);

// Where the player is told that a save cannot be written (a section's file, or the user-defaults store,
// blocked by a folder or on a read-only disk, say): once at the start of a run of failed saves, that is at
// the first failure since the game started or since a save wrote everything it had to. Until the game's
// interface takes the notice over, it is logged.
using SavedataSaveReporter = std::function<void(const std::string& fileName)>;

// A save that could not write fileName; the reporter hears of it when it begins a run of failures.
void reportSavedataSaveError(const std::string& fileName);
// A save that wrote everything it had to: a run of failures ends.
void reportSavedataSaved();

// Replaces the reporter (an empty function restores logging) and starts afresh: the next failure is
// reported. Returns the previous one.
SavedataSaveReporter setSavedataSaveReporter(SavedataSaveReporter reporter);
