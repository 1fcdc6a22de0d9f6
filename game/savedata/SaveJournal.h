#pragma once

#include <string>
#include <utility>
#include <vector>

// The write-ahead journal of every save. A save changes the user-defaults store and one or more section
// files, each replaced atomically but one after the other: a kill between two renames would leave some of
// them before the save and some after it. The journal holds every text of the save and is written whole and
// durably before the store or any file changes, and removed once both hold the save; a load that finds it
// finishes the save first, in the files and in the store (CSavedata::load). So the store and the files,
// together or alone (a store lost, a copy that kept only the .dat files), read as the state before a save
// or after it, never a mix.
//
// It finishes only the save it was written for: with each text it keeps what that file held when it was
// written (a hash of its bytes, or that there was none). A file that holds neither that nor the journal's
// text was written after it (by an earlier release, which knows no journal, or put back from a copy); a
// file that went missing still takes the journal's text, the only copy left. The journal is decided as a
// whole: when one of its files was written after it, none is changed and the journal is kept aside.
//
// On disk, "savedata.journal" in the writable folder:
//   "qxjournal 2 <count>\n", then per section "<file name> <length> <before>\n<text>\n", then
//   "end <checksum>\n": 16 lowercase hex digits of the 64-bit FNV-1a hash of every byte before "end".
// <before> is the hash of the file's bytes in the same form, "none" for no file, or "any" when not known.
// A journal of an earlier release ("qxjournal 1", entries without <before>) reads with every <before> not
// known; its files are judged by the store, which that release flushed before it. Anything else (torn,
// foreign, a name twice, a text that is no section) is refused whole.
namespace savejournal
{

constexpr const char* kFileName = "savedata.journal";
// What <before> holds for a file that was not there.
constexpr const char* kNoFile = "none";
// The largest section text and journal read. With the game's nine maps and every number at its largest, a
// map section (the largest) is about 46 KB and a journal of every section about 450 KB; these leave some
// twenty times that for the data to grow and still keep a hostile file from taking much memory.
constexpr size_t kMaxTextSize = 1024 * 1024;
constexpr size_t kMaxJournalSize = 8 * 1024 * 1024;

// A section's file name, the stored text its file is to hold and what the file held when the journal
// was written: a stamp (fileStamp), or empty when not known (a journal of the release before), which
// every file matches.
struct Entry
{
    std::string name;
    std::string text;
    std::string before = std::string();

    bool operator==(const Entry& other) const
    {
        return name == other.name && text == other.text && before == other.before;
    }
};
using Entries = std::vector<Entry>;

std::string encode(const Entries& entries);
// The entries of a whole journal, in the order written. Null when it reads; otherwise why it is refused
// (entries then empty). *stamped tells whether its entries say what their files held (false for the
// journal of "qxjournal 1").
const char* decode(const std::string& bytes, Entries& entries, bool* stamped = nullptr);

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
    Unreadable, // not a regular file (a link, a FIFO, a folder), too large or no access
};
Found read(Entries& entries, const char*& why, bool* stamped = nullptr);

// What a file holds now, as an entry's <before>: the hash of its bytes, kNoFile, or empty when it cannot
// be read.
std::string fileStamp(const std::string& fullPath);

// Where an entry's file stands: it holds the entry's text, the journal's save has yet to write it (the file
// is as the journal found it, gone, or cannot be read), or it was written after the journal and is not the
// journal's to change.
enum class FileState
{
    UpToDate,
    Behind,
    Newer,
};
FileState stateOf(const Entry& entry, const std::string& folder);

} // namespace savejournal
