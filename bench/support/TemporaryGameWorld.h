#pragma once
// The set-up shared by the save-data and game-rule benchmarks: a temporary writable folder with its own
// user-defaults store, and nine maps in the master data, all undone when the object goes.

#include "engine/platform/PlatformPaths.h"
#include "engine/platform/UserDefault.h"
#include "game/data/CDatabase.h"
#include "game/data/CDatabaseMap.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace qxbench
{

class TemporaryGameWorld
{
public:
    static constexpr unsigned kMapCount = 9;

    explicit TemporaryGameWorld(const CDatabase::MapLoader& makeMap)
    {
        char pattern[] = "/tmp/gamebenchXXXXXX";
        const char* made = mkdtemp(pattern);
        mRoot = made ? made : "/tmp";
        engine::PlatformPaths::setWritablePath(mRoot + "/data/");
        engine::PlatformPaths::setCachesPath(mRoot + "/caches/");
        engine::UserDefault::destroyInstance();
        CDatabase::sharedInstance()->loadMaps([](unsigned mapNo) { return mapNo <= kMapCount; }, makeMap);
    }

    ~TemporaryGameWorld()
    {
        engine::UserDefault::destroyInstance();
        CDatabase::sharedInstance()->loadMaps([](unsigned) { return false; }, nullptr);
        engine::PlatformPaths::reset();
        std::error_code ignored;
        std::filesystem::remove_all(mRoot, ignored);
    }

    TemporaryGameWorld(const TemporaryGameWorld&) = delete;
    TemporaryGameWorld& operator=(const TemporaryGameWorld&) = delete;

private:
    std::string mRoot;
};

} // namespace qxbench
