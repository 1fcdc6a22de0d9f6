#pragma once

#include "engine/core/Ref.h"
#include "engine/core/Value.h"

#include <set>
#include <string>
#include <unordered_map>

namespace engine
{

class SpriteFrame;
class Texture2D;

// The process-wide dictionary of named sprite frames, filled from sprite-sheet property lists ("frames" by
// name, "metadata" with the format version 0 to 3 and the texture file name). The first sheet to define a
// name keeps it.
class SpriteFrameCache : public Ref
{
public:
    static SpriteFrameCache* getInstance();
    static void destroyInstance();

    ~SpriteFrameCache() override;

    // The sheet's frames with the texture its metadata names (beside the sheet), or the sheet's name with
    // ".png". A sheet already added, or whose texture cannot be loaded, adds nothing.
    void addSpriteFramesWithFile(const std::string& plist);
    void addSpriteFramesWithFile(const std::string& plist, const std::string& textureFileName);
    void addSpriteFramesWithFile(const std::string& plist, Texture2D* texture);
    void addSpriteFramesWithDictionary(const ValueMap& dictionary, Texture2D* texture);

    void addSpriteFrame(SpriteFrame* frame, const std::string& frameName);
    bool isSpriteFramesWithFileLoaded(const std::string& plist) const;

    void removeSpriteFramesFromFile(const std::string& plist);
    void removeSpriteFrameByName(const std::string& name);
    void removeSpriteFrames();

    // The frame of that name or of the name an alias points to; null otherwise. Not retained for the caller.
    SpriteFrame* getSpriteFrameByName(const std::string& name) const;

protected:
    SpriteFrameCache();

    std::unordered_map<std::string, SpriteFrame*> _spriteFrames;
    ValueMap _spriteFramesAliases;
    std::set<std::string>* _loadedFileNames;
};

} // namespace engine
