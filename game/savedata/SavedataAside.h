#pragma once

#include <functional>
#include <string>

// Where refused save data (a save journal, a section's text or file) is kept: beside its file as
// "<file>.bad", then ".bad2" and on; a kept copy is never replaced nor deleted. When every name is taken,
// thousands of copies are kept already: one more tells nothing new, and looking through every name again at
// each save would hold every save back. That is decided once for the run (with a log line): what is
// refused there is then left in place and the next save replaces it.
class SavedataAside
{
public:
    static constexpr const char* kSuffix = ".bad";

    enum class Result
    {
        Kept,        // under keptAs()
        LeftInPlace, // every name is taken: the next save replaces it
        InTheWay,    // not kept for another cause (errno): nothing may replace it yet
    };

    // Renames the file at `path` to the first free name.
    Result moveAside(const std::string& path);
    // Runs `keepAside`, which keeps the data of `path` under the first free name and returns that name, or
    // "" with errno EEXIST when every name is taken (another errno for another cause). Not run once every
    // name was found taken.
    Result keep(const std::string& path, const std::function<std::string()>& keepAside);

    const std::string& keptAs() const { return mKeptAs; }
    // The end of a log line: where it was kept, or what becomes of it.
    std::string describe(Result result) const;

private:
    bool mEveryNameTaken = false;
    std::string mKeptAs;
};
