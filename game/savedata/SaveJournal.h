#pragma once

#include <string>
#include <utility>
#include <vector>

// The write-ahead journal of a save that replaces more than one section file. Each file is replaced
// atomically, but one after the other: a kill between two renames leaves some files before the save and
// some after it. The user-defaults store, flushed first and read first, covers that while it survives; for
// the files alone (a store lost, a copy that kept only the .dat files) the journal does. It holds every
// text of the save, is written whole before the first section file is replaced and removed once the last
// one is; a load that finds it finishes the save first (CSavedata::load). So the files read as the state
// before a save or after it, never a mix.
//
// On disk, "savedata.journal" in the writable folder:
//   "qxjournal 1 <count>\n", then per section "<file name> <length>\n<text>\n", then
//   "end <checksum>\n": 16 lowercase hex digits of the 64-bit FNV-1a hash of every byte before "end".
// Anything else (torn, foreign, a name twice, a text that is no section) is refused whole.
namespace savejournal
{

constexpr const char* kFileName = "savedata.journal";
// What a refused journal is kept aside as (".bad", then ".bad2", ...), as a section's unreadable text is.
constexpr const char* kAsideSuffix = ".bad";

// A section's file name and the stored text its file is to hold.
using Entry = std::pair<std::string, std::string>;
using Entries = std::vector<Entry>;

std::string encode(const Entries& entries);
// The entries of a whole journal, in the order written. Null when it reads; otherwise why it is refused
// (entries then empty).
const char* decode(const std::string& bytes, Entries& entries);

// The journal's path in the writable folder; "" when there is none.
std::string path();

// Written whole and durably before any section file is replaced. False (errno telling why) on failure.
bool write(const Entries& entries);
// Removed durably once every file holds its text. True when none is left.
bool remove();

enum class Found
{
    None,
    Whole,
    Refused,    // why says why
    Unreadable, // not a regular file, too large or no access
};
Found read(Entries& entries, const char*& why);

// Before one section's file is replaced on its own: a journal still on disk (its save could not write
// every file) that names the section takes the new text first, or a later load would bring the file back
// to the journal's older one. False (errno telling why) when that rewrite fails.
bool updateEntry(const std::string& fileName, const std::string& text);

} // namespace savejournal
