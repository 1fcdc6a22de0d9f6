#pragma once

#include <functional>
#include <string>

namespace engine
{

// Keeps refused files aside beside themselves ("<file><suffix>", then "<suffix>2" and on; see
// FileUtils::asideName): a kept copy is never replaced nor deleted. When every name is taken, thousands of
// copies are kept already: one more tells nothing new, and looking through every name again at each write
// would hold every write back. That is decided once for the run (with a log line): what is refused there is
// then left in place and the next write replaces it.
class AsideKeeper
{
public:
    enum class Result
    {
        Kept,        // under keptAs()
        LeftInPlace, // every name is taken: the next write replaces it
        InTheWay,    // not kept for another cause (errno): nothing may replace it yet
    };

    // `owner` begins the log line.
    AsideKeeper(std::string suffix, std::string owner) : mSuffix(std::move(suffix)), mOwner(std::move(owner))
    {
    }

    // Renames the file at `path` to the first free name.
    Result moveAside(const std::string& path);
    // Runs `keepAside`, which keeps the data of `path` under the first free name and returns that name, or
    // "" with errno EEXIST when every name is taken (another errno for another cause). Not run once every
    // name was found taken.
    Result keep(const std::string& path, const std::function<std::string()>& keepAside);

    const std::string& suffix() const { return mSuffix; }
    const std::string& keptAs() const { return mKeptAs; }
    // The end of a log line: where it was kept, or what becomes of it.
    std::string describe(Result result) const;

private:
    std::string mSuffix;
    std::string mOwner;
    bool mEveryNameTaken = false;
    std::string mKeptAs;
};

} // namespace engine
