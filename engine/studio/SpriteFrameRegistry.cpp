/*
 * Keeps the sprite frames of each plist alive by holding a reference to them, separately from the
 * sprite-frame cache. Adding loads the cache first and then retains the frames by name; removing
 * clears the cache first and then drops the references held here.
 */
#include "engine/studio/SpriteFrameRegistry.h"

#include <new>

#include "engine/core/Value.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"

namespace studio
{

SpriteFrameRegistry* SpriteFrameRegistry::getInstance()
{
    static SpriteFrameRegistry* s_registry = new (std::nothrow) SpriteFrameRegistry();
    return s_registry;
}

void SpriteFrameRegistry::addSpriteFrames(const std::string& plistPath, const std::string& imagePath)
{
    // The cache must be filled first, because retainSpriteFrames looks the frames up there by
    // name.
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(plistPath, imagePath);
    retainSpriteFrames(plistPath);
}

void SpriteFrameRegistry::removeSpriteFrames(const std::string& plistPath)
{
    engine::SpriteFrameCache::getInstance()->removeSpriteFramesFromFile(plistPath);
    releaseSpriteFrames(plistPath);
}

void SpriteFrameRegistry::retainSpriteFrames(const std::string& plistPath)
{
    // References aren't counted per caller: a second call for the same path does nothing, and a
    // single release undoes them all.
    if (_framesByFile.count(plistPath) != 0)
    {
        return;
    }
    auto* files = engine::FileUtils::getInstance();
    const engine::ValueMap dict = files->getValueMapFromFile(files->fullPathForFilename(plistPath));
    std::vector<engine::SpriteFrame*> frames;
    auto it = dict.find("frames");
    if (it != dict.end() && it->second.getType() == engine::Value::Type::MAP)
    {
        auto* cache = engine::SpriteFrameCache::getInstance();
        for (const auto& entry : it->second.asValueMap())
        {
            engine::SpriteFrame* frame = cache->getSpriteFrameByName(entry.first);
            if (frame != nullptr)
            {
                frame->retain();
            }
            // Null is stored too, so the list has one entry for each name in the plist.
            frames.push_back(frame);
        }
    }
    // A plist without a "frames" map is recorded with an empty list.
    _framesByFile.emplace(plistPath, std::move(frames));
}

void SpriteFrameRegistry::releaseSpriteFrames(const std::string& plistPath)
{
    auto it = _framesByFile.find(plistPath);
    if (it == _framesByFile.end())
    {
        return;
    }
    for (engine::SpriteFrame* frame : it->second)
    {
        if (frame != nullptr)
        {
            frame->release();
        }
    }
    // Erased only after the loop, which still reads the list.
    _framesByFile.erase(it);
}

const std::vector<engine::SpriteFrame*>* SpriteFrameRegistry::getFrames(const std::string& plistPath) const
{
    auto it = _framesByFile.find(plistPath);
    // Null means the path isn't registered. The returned list belongs to the registry, goes away
    // with releaseSpriteFrames, and may contain null entries.
    return it == _framesByFile.end() ? nullptr : &it->second;
}

} // namespace studio
