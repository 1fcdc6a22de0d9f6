#pragma once

#include <map>
#include <string>
#include <vector>

namespace engine
{
class SpriteFrame;
}

namespace studio
{

// Pins the frames of the sprite sheets that armature files load, so that a purge of unused frames from the
// sprite-frame cache leaves them until the sheet is removed here. Process-wide; main thread only.
class SpriteFrameRegistry
{
public:
    static SpriteFrameRegistry* getInstance();

    // Loads the sheet into the sprite-frame cache and holds its frames.
    void addSpriteFrames(const std::string& plistPath, const std::string& imagePath);
    // Drops the sheet's frames from the cache, then lets go of them.
    void removeSpriteFrames(const std::string& plistPath);
    // A sheet already held is not held twice.
    void retainSpriteFrames(const std::string& plistPath);
    void releaseSpriteFrames(const std::string& plistPath);

    // The frames held for a sheet (null where the cache had none), or null when the sheet is not held.
    const std::vector<engine::SpriteFrame*>* getFrames(const std::string& plistPath) const;

private:
    SpriteFrameRegistry() = default;

    std::map<std::string, std::vector<engine::SpriteFrame*>> _framesByFile;
};

} // namespace studio
