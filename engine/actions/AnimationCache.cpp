/*
 * Keeps animations by name and fills itself from property lists. Loading a file turns it into a
 * dictionary, loads the sprite sheets it lists, and then hands its animations to the parser for
 * its format. The parsers look sprite frames up by name in the shared sprite-frame cache, so the
 * sheets have to be loaded before parsing starts. Both parsers store their results through
 * addAnimation, which means a file can replace animations that are already held under the same
 * names. Malformed entries are skipped one by one, without giving up the rest of the file.
 */
#include "engine/actions/AnimationCache.h"

#include <algorithm>
#include <new>
#include <vector>

#include "engine/actions/Animation.h"
#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/SpriteFrameCache.h"

namespace engine
{

namespace
{
AnimationCache* s_sharedAnimationCache = nullptr;

// The result points into the map, so it is valid only while the map and that entry exist. A
// missing key gives null.
const Value* find(const ValueMap& map, const char* key)
{
    auto it = map.find(key);
    return it != map.end() ? &it->second : nullptr;
}

// Treats a value of the wrong type like a missing one, so callers need a single null check before
// converting it.
const Value* findOfType(const ValueMap& map, const char* key, Value::Type type)
{
    const Value* value = find(map, key);
    return value != nullptr && value->getType() == type ? value : nullptr;
}
} // namespace

AnimationCache* AnimationCache::getInstance()
{
    if (s_sharedAnimationCache == nullptr)
    {
        // The creating reference stays with the static pointer and is not autoreleased;
        // destroyInstance gives it back.
        s_sharedAnimationCache = new (std::nothrow) AnimationCache();
    }
    return s_sharedAnimationCache;
}

void AnimationCache::destroyInstance()
{
    if (s_sharedAnimationCache != nullptr)
    {
        s_sharedAnimationCache->release();
        // Clearing the pointer lets a later getInstance start again with a new, empty cache.
        s_sharedAnimationCache = nullptr;
    }
}

AnimationCache::AnimationCache()
{
    _animations.max_load_factor(1.0f);
}

AnimationCache::~AnimationCache()
{
    for (auto& entry : _animations)
    {
        entry.second->release();
    }
}

void AnimationCache::addAnimation(Animation* animation, const std::string& name)
{
    if (animation == nullptr)
    {
        return;
    }
    // Retained before the old entry is released, so adding the same animation again under its own
    // name cannot destroy it.
    animation->retain();
    auto it = _animations.find(name);
    if (it != _animations.end())
    {
        it->second->release();
        it->second = animation;
    }
    else
    {
        _animations.emplace(name, animation);
    }
}

void AnimationCache::removeAnimation(const std::string& name)
{
    auto it = _animations.find(name);
    if (it != _animations.end())
    {
        // The pointer is saved first because erase invalidates the iterator. The entry is gone
        // from the map by the time the release may destroy the animation.
        Animation* animation = it->second;
        _animations.erase(it);
        animation->release();
    }
}

// The pointer is borrowed: a caller that needs it beyond the entry's removal or replacement must
// retain it. Unknown names give null.
Animation* AnimationCache::getAnimation(const std::string& name) const
{
    auto it = _animations.find(name);
    return it != _animations.end() ? it->second : nullptr;
}

void AnimationCache::addAnimationsWithFile(const std::string& plist)
{
    FileUtils* files = FileUtils::getInstance();
    const std::string path = files->fullPathForFilename(plist);
    const ValueMap dictionary = files->getValueMapFromFile(path);
    // An empty dictionary has no "animations" key, so the call then returns without adding or
    // logging anything.
    addAnimationsWithDictionary(dictionary, plist);
}

void AnimationCache::addAnimationsWithDictionary(const ValueMap& dictionary, const std::string& plist)
{
    const Value* animations = find(dictionary, "animations");
    if (animations == nullptr)
    {
        return;
    }
    if (animations->getType() != Value::Type::MAP)
    {
        log("AnimationCache: \"animations\" in %s is not a dictionary", plist.c_str());
        return;
    }

    // A file without "properties" is read as format 1.
    int version = 1;
    const Value* properties = find(dictionary, "properties");
    if (properties != nullptr)
    {
        const ValueMap empty;
        // A "properties" value that is not a dictionary is read as an empty one. It therefore
        // fails the check below and the file is rejected, instead of passing as format 1.
        const ValueMap& props = properties->getType() == Value::Type::MAP ? properties->asValueMap() : empty;
        const Value* format = find(props, "format");
        const Value* sheets = findOfType(props, "spritesheets", Value::Type::VECTOR);
        if (format == nullptr || sheets == nullptr)
        {
            // Both keys are required; a file without them cannot be read safely.
            log("AnimationCache: the properties of %s lack \"format\" or \"spritesheets\"", plist.c_str());
            return;
        }
        version = format->asInt();
        FileUtils* files = FileUtils::getInstance();
        for (const Value& sheet : sheets->asValueVector())
        {
            if (sheet.getType() != Value::Type::STRING)
            {
                continue;
            }
            const std::string path = files->fullPathFromRelativeFile(sheet.asString(), plist);
            SpriteFrameCache::getInstance()->addSpriteFramesWithFile(path);
        }
    }

    switch (version)
    {
    case 1:
        parseVersion1(animations->asValueMap());
        break;
    case 2:
        parseVersion2(animations->asValueMap());
        break;
    default:
        log("AnimationCache: unsupported animation file format %d in %s", version, plist.c_str());
        break;
    }
}

void AnimationCache::parseVersion1(const ValueMap& animations)
{
    SpriteFrameCache* frameCache = SpriteFrameCache::getInstance();
    for (const auto& entry : animations)
    {
        if (entry.second.getType() != Value::Type::MAP)
        {
            continue;
        }
        const ValueMap& animationDict = entry.second.asValueMap();
        const Value* frameNames = findOfType(animationDict, "frames", Value::Type::VECTOR);
        const Value* delay = find(animationDict, "delay");
        if (frameNames == nullptr || delay == nullptr)
        {
            log("AnimationCache: animation '%s' lacks \"frames\" or \"delay\"; skipped", entry.first.c_str());
            continue;
        }
        if (frameNames->asValueVector().empty())
        {
            continue;
        }

        std::vector<AnimationFrame*> frames;
        for (const Value& name : frameNames->asValueVector())
        {
            SpriteFrame* spriteFrame = frameCache->getSpriteFrameByName(name.asString());
            if (spriteFrame == nullptr)
            {
                // An unknown frame is dropped and the rest close up, so the animation gets
                // shorter: with one of four names missing at 0.2 seconds each, it lasts 0.6
                // seconds.
                continue;
            }
            AnimationFrame* frame = AnimationFrame::create(spriteFrame, 1.0f, ValueMap());
            if (frame != nullptr)
            {
                frames.push_back(frame);
            }
        }
        // With no frame found, nothing is added, and an animation already cached under this name
        // stays.
        if (frames.empty())
        {
            continue;
        }
        // A failed create returns null, which addAnimation ignores.
        addAnimation(Animation::create(frames, delay->asFloat(), 1), entry.first);
    }
}

// Format 2 gives each frame its own length in delay units and the animation the seconds per unit.
// Frames of 1, 2 and 1 units at 0.1 per unit make a pass of 0.4 seconds. Missing delay values
// count as 0.
void AnimationCache::parseVersion2(const ValueMap& animations)
{
    SpriteFrameCache* frameCache = SpriteFrameCache::getInstance();
    for (const auto& entry : animations)
    {
        if (entry.second.getType() != Value::Type::MAP)
        {
            continue;
        }
        const ValueMap& animationDict = entry.second.asValueMap();
        const Value* loops = find(animationDict, "loops");
        const Value* restore = find(animationDict, "restoreOriginalFrame");
        const Value* frameList = findOfType(animationDict, "frames", Value::Type::VECTOR);
        if (frameList == nullptr)
        {
            log("AnimationCache: animation '%s' has no \"frames\" array; skipped", entry.first.c_str());
            continue;
        }
        if (frameList->asValueVector().empty())
        {
            continue;
        }

        std::vector<AnimationFrame*> frames;
        for (const Value& item : frameList->asValueVector())
        {
            if (item.getType() != Value::Type::MAP)
            {
                continue;
            }
            const ValueMap& frameDict = item.asValueMap();
            const Value* name = find(frameDict, "spriteframe");
            SpriteFrame* spriteFrame =
                frameCache->getSpriteFrameByName(name != nullptr ? name->asString() : "");
            if (spriteFrame == nullptr)
            {
                continue;
            }
            const Value* delayUnits = find(frameDict, "delayUnits");
            // Only a dictionary is accepted as user info; anything else leaves the map empty, and
            // the frame then sends no notification.
            const Value* notification = findOfType(frameDict, "notification", Value::Type::MAP);
            AnimationFrame* frame =
                AnimationFrame::create(spriteFrame, delayUnits != nullptr ? delayUnits->asFloat() : 0.0f,
                                       notification != nullptr ? notification->asValueMap() : ValueMap());
            if (frame != nullptr)
            {
                frames.push_back(frame);
            }
        }

        const Value* delayPerUnit = find(animationDict, "delayPerUnit");
        // A missing loop count means 1. A negative one is raised to 0 before the cast, since -1 as
        // unsigned would become a huge number of loops.
        Animation* animation =
            Animation::create(frames, delayPerUnit != nullptr ? delayPerUnit->asFloat() : 0.0f,
                              loops != nullptr ? static_cast<unsigned int>(std::max(loops->asInt(), 0)) : 1u);
        // Checked here because the flag is set on the object before addAnimation, with its own
        // null check, is reached.
        if (animation == nullptr)
        {
            continue;
        }
        animation->setRestoreOriginalFrame(restore != nullptr && restore->asBool());
        addAnimation(animation, entry.first);
    }
}

} // namespace engine
