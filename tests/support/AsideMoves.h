#pragma once

#include "engine/platform/FileUtils.h"
#include "support/FilesStartingWith.h"

#include <cstddef>
#include <string>

// Counts, while it lives, the renames of one file that keep it aside: changes of the file while no
// temporary file stands beside it to replace it (a save's own rename has one).
class AsideMoves
{
public:
    explicit AsideMoves(std::string path) : _path(std::move(path))
    {
        engine::FileUtils::setChangeHook(
            [this](const std::string& changed)
            {
                if (changed == _path &&
                    qxtest::filesStartingWith(engine::FileUtils::temporaryPrefix(_path)).empty())
                    ++_count;
            });
    }
    ~AsideMoves() { engine::FileUtils::setChangeHook(nullptr); }
    AsideMoves(const AsideMoves&) = delete;
    AsideMoves& operator=(const AsideMoves&) = delete;

    size_t count() const { return _count; }

private:
    std::string _path;
    size_t _count = 0;
};
