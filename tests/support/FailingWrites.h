#pragma once

#include "engine/platform/FileUtils.h"

#include <map>
#include <string>

namespace qxtest
{

// While it lives, the crash-safe writes of the files named fail with the errno given for each (ENOSPC: a full
// disk; EISDIR: a folder in the way), as the system would fail them, the old file left as it was: every write
// until lifted, or only the next `times` writes.
class FailingWrites
{
public:
    FailingWrites()
    {
        engine::FileUtils::setWriteFault(
            [this](const std::string& fullPath)
            {
                const auto found = mFaults.find(fullPath);
                if (found == mFaults.end())
                    return 0;
                const int error = found->second.error;
                if (found->second.times > 0 && --found->second.times == 0)
                    mFaults.erase(found);
                return error;
            });
    }
    ~FailingWrites() { engine::FileUtils::setWriteFault(nullptr); }
    FailingWrites(const FailingWrites&) = delete;
    FailingWrites& operator=(const FailingWrites&) = delete;

    void fail(const std::string& fullPath, int error, int times = 0) { mFaults[fullPath] = {error, times}; }
    void lift(const std::string& fullPath) { mFaults.erase(fullPath); }

private:
    struct Fault
    {
        int error = 0;
        int times = 0; // 0: until lifted
    };
    std::map<std::string, Fault> mFaults;
};

} // namespace qxtest
