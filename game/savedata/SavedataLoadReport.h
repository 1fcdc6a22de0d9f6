#pragma once

#include <cstdint>
#include <functional>
#include <string>

// Where a save section whose stored text cannot be read is reported. value is "1" for a text that failed to
// parse and "2" for an empty one. Until the game-server client takes the report over, it is logged.
using SavedataLoadReporter = std::function<void(const std::string& fileName, const char* value)>;

void reportSavedataLoadError(const std::string& fileName, const char* value);

// Replaces the reporter (an empty function restores logging); returns the previous one.
SavedataLoadReporter setSavedataLoadReporter(SavedataLoadReporter reporter);

// Why a save could not be written, as far as the system said.
enum class SaveFailureCause : uint8_t
{
    kUnknown,
    // The disk is full (or the user's quota spent).
    kNoSpace,
    // The folder or the disk takes no writes (read-only, no permission, a folder where the file goes).
    kNotWritable,
};

// The cause an errno value names; kUnknown for 0 and any other.
SaveFailureCause getSaveFailureCause(int error);

// Where the player is told that a save cannot be written (a section's file, or the user-defaults store,
// blocked by a folder or on a read-only disk, say): once at the start of a run of failed saves, that is at
// the first failure since the game started or since a save wrote everything it had to. Until the game's
// interface takes the notice over, it is logged.
using SavedataSaveReporter = std::function<void(const std::string& fileName, SaveFailureCause cause)>;

// A save that could not write fileName; the reporter hears of it when it begins a run of failures.
void reportSavedataSaveError(const std::string& fileName,
                             SaveFailureCause cause = SaveFailureCause::kUnknown);
// A save that wrote everything it had to: a run of failures ends.
void reportSavedataSaved();

// Replaces the reporter (an empty function restores logging) and starts afresh: the next failure is
// reported. Returns the previous one.
SavedataSaveReporter setSavedataSaveReporter(SavedataSaveReporter reporter);
