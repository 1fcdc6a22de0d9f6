#pragma once

#include <string>
#include <unordered_map>

#include "engine/core/Ref.h"
#include "engine/core/Value.h"

namespace engine
{

class Animation;

// The process-wide store of named animations. Animation files (property lists, format 1 or 2) name sprite
// sheets, which are loaded into the sprite-frame cache first, and the animations built from those frames.
class AnimationCache : public Ref
{
public:
    static AnimationCache* getInstance();
    static void destroyInstance();

    ~AnimationCache() override;

    // Retained; replaces (and releases) an animation of the same name.
    void addAnimation(Animation* animation, const std::string& name);
    void removeAnimation(const std::string& name);
    Animation* getAnimation(const std::string& name) const;

    // An unreadable file adds nothing.
    void addAnimationsWithFile(const std::string& plist);
    // `plist` is the file the dictionary came from; sprite sheets are looked up beside it.
    void addAnimationsWithDictionary(const ValueMap& dictionary, const std::string& plist);

protected:
    AnimationCache();

    void parseVersion1(const ValueMap& animations);
    void parseVersion2(const ValueMap& animations);

    std::unordered_map<std::string, Animation*> _animations;
};

} // namespace engine
