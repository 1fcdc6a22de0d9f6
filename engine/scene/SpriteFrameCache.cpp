/*
 * Fills a table of named sprite frames from sprite-sheet property lists and answers lookups by
 * name or alias. The file-based calls read a sheet, settle its texture and hand both to
 * addSpriteFramesWithDictionary, which builds one frame per new name; the sheet's path is then
 * noted so that a second load adds nothing. The table holds one retain on each frame and gives it
 * back when the entry is removed or replaced. Aliases live in a map of their own and are consulted
 * only after the real names.
 */
#include "engine/scene/SpriteFrameCache.h"

#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/PlistGeometry.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/SpriteFrame.h"

#include <cmath>
#include <new>

namespace engine
{

namespace
{

SpriteFrameCache* s_sharedSpriteFrameCache = nullptr;

// Returns a reference into the map, or to the shared null value when the key is missing, so
// callers can test the type without testing for presence. The map must outlive the reference.
const Value& entry(const ValueMap& map, const char* key)
{
    auto it = map.find(key);
    return it == map.end() ? Value::Null : it->second;
}

Texture2D* loadTexture(const std::string& path)
{
    TextureCache* cache = Director::getInstance()->getTextureCache();
    return cache ? cache->addImage(path) : nullptr;
}

} // namespace

SpriteFrameCache* SpriteFrameCache::getInstance()
{
    if (!s_sharedSpriteFrameCache)
        s_sharedSpriteFrameCache = new (std::nothrow) SpriteFrameCache();
    return s_sharedSpriteFrameCache;
}

void SpriteFrameCache::destroyInstance()
{
    if (s_sharedSpriteFrameCache)
        s_sharedSpriteFrameCache->release();
    s_sharedSpriteFrameCache = nullptr;
}

SpriteFrameCache::SpriteFrameCache() : _loadedFileNames(new std::set<std::string>())
{
    _spriteFrames.reserve(20);
    _spriteFramesAliases.reserve(20);
}

SpriteFrameCache::~SpriteFrameCache()
{
    delete _loadedFileNames;
    for (auto& frame : _spriteFrames)
        frame.second->release();
}

void SpriteFrameCache::addSpriteFramesWithDictionary(const ValueMap& dictionary, Texture2D* texture)
{
    const Value& framesValue = entry(dictionary, "frames");
    if (framesValue.getType() != Value::Type::MAP)
        return;
    // A sheet without a metadata map is read as format 0.
    int format = 0;
    const Value& metadata = entry(dictionary, "metadata");
    if (metadata.getType() == Value::Type::MAP)
        format = entry(metadata.asValueMap(), "format").asInt();
    if (format < 0 || format > 3)
        return; // no frame of an unknown format can be built

    for (const auto& item : framesValue.asValueMap())
    {
        const std::string& name = item.first;
        // A name already in the table is skipped whole, its aliases included; an entry that is not
        // a map is passed over without stopping the rest.
        if (_spriteFrames.count(name) || item.second.getType() != Value::Type::MAP)
            continue;
        const ValueMap& f = item.second.asValueMap();
        Rect rect;
        Vec2 offset;
        Size original;
        bool rotated = false;
        if (format == 0)
        {
            // Format 0 spells out each number under its own key; the original size is read as
            // whole numbers and loses its sign, so -64 becomes 64.
            rect = Rect(entry(f, "x").asFloat(), entry(f, "y").asFloat(), entry(f, "width").asFloat(),
                        entry(f, "height").asFloat());
            offset = Vec2(entry(f, "offsetX").asFloat(), entry(f, "offsetY").asFloat());
            original = Size(float(std::abs(entry(f, "originalWidth").asInt())),
                            float(std::abs(entry(f, "originalHeight").asInt())));
        }
        else if (format == 1 || format == 2)
        {
            rect = RectFromString(entry(f, "frame").asString());
            offset = PointFromString(entry(f, "offset").asString());
            original = SizeFromString(entry(f, "sourceSize").asString());
            // Format 1 carries no rotation, so the flag is read for format 2 only and otherwise
            // stays false.
            if (format == 2)
                rotated = entry(f, "rotated").asBool();
        }
        else
        {
            const Size spriteSize = SizeFromString(entry(f, "spriteSize").asString());
            const Rect textureRect = RectFromString(entry(f, "textureRect").asString());
            // Format 3 takes the position from textureRect but the size from spriteSize: a
            // textureRect at (2, 4) sized 32 by 48 with a spriteSize of 30 by 46 gives the rect
            // (2, 4, 30, 46).
            rect = Rect(textureRect.origin.x, textureRect.origin.y, spriteSize.width, spriteSize.height);
            offset = PointFromString(entry(f, "spriteOffset").asString());
            original = SizeFromString(entry(f, "spriteSourceSize").asString());
            rotated = entry(f, "textureRotated").asBool();
            const Value& aliases = entry(f, "aliases");
            if (aliases.getType() == Value::Type::VECTOR)
            {
                // An alias stores the frame's name and not the frame, so it owns nothing and
                // follows a later replacement under that name.
                for (const Value& alias : aliases.asValueVector())
                    _spriteFramesAliases[alias.asString()] = Value(name);
            }
        }
        SpriteFrame* frame = SpriteFrame::createWithTexture(texture, rect, rotated, offset, original);
        if (!frame)
            continue;
        frame->retain();
        _spriteFrames.emplace(name, frame);
    }
}

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, Texture2D* texture)
{
    if (_loadedFileNames->count(plist))
        return;
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(plist);
    const ValueMap dict = FileUtils::getInstance()->getValueMapFromFile(fullPath);
    // A missing or unreadable sheet stays unloaded, so that it is read once it exists.
    if (dict.empty())
        return;
    addSpriteFramesWithDictionary(dict, texture);
    // Keyed by the path as the caller wrote it, not by the resolved one, so
    // isSpriteFramesWithFileLoaded must be asked with the same spelling.
    _loadedFileNames->insert(plist);
}

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, const std::string& textureFileName)
{
    Texture2D* texture = loadTexture(textureFileName);
    if (texture)
        addSpriteFramesWithFile(plist, texture);
}

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist)
{
    if (_loadedFileNames->count(plist))
        return;
    FileUtils* files = FileUtils::getInstance();
    const ValueMap dict = files->getValueMapFromFile(files->fullPathForFilename(plist));
    if (dict.empty())
        return;

    std::string texturePath;
    const Value& metadata = entry(dict, "metadata");
    if (metadata.getType() == Value::Type::MAP)
    {
        const std::string name = entry(metadata.asValueMap(), "textureFileName").asString();
        // The sheet names its texture: it must lie beside the sheet (fullPathFromRelativeFile refuses
        // names that would leave that folder).
        if (!name.empty())
        {
            texturePath = files->fullPathFromRelativeFile(name, plist);
            if (texturePath.empty())
                return;
        }
    }
    if (texturePath.empty())
    {
        // The sheet's own name with ".png" in place of its extension (added when it has none).
        const size_t slash = plist.rfind('/');
        // A dot starts an extension only after the last slash: ui/menu.plist gives ui/menu.png,
        // while v1.2/menu has its dot in the folder name and gives v1.2/menu.png.
        const size_t dot = plist.rfind('.');
        texturePath = (dot != std::string::npos && (slash == std::string::npos || dot > slash))
                          ? plist.substr(0, dot) + ".png"
                          : plist + ".png";
    }
    Texture2D* texture = loadTexture(texturePath);
    // Leaves the sheet unmarked, so that it can be tried again once its texture is available.
    if (!texture)
        return;
    addSpriteFramesWithDictionary(dict, texture);
    _loadedFileNames->insert(plist);
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& frameName)
{
    if (!frame)
        return;
    // Retained before the old entry is released, so adding the same frame under its name again
    // does not destroy it. Unlike the sheets, this call replaces an existing name.
    frame->retain();
    auto it = _spriteFrames.find(frameName);
    if (it != _spriteFrames.end())
    {
        it->second->release();
        it->second = frame;
    }
    else
    {
        _spriteFrames.emplace(frameName, frame);
    }
}

bool SpriteFrameCache::isSpriteFramesWithFileLoaded(const std::string& plist) const
{
    return _loadedFileNames->count(plist) != 0;
}

void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& plist)
{
    FileUtils* files = FileUtils::getInstance();
    // The sheet is read again because the cache does not record which sheet a frame came from. If
    // it yields no data, nothing is removed and the sheet stays marked as loaded.
    const ValueMap dict = files->getValueMapFromFile(files->fullPathForFilename(plist));
    if (dict.empty())
        return;
    const Value& frames = entry(dict, "frames");
    if (frames.getType() == Value::Type::MAP)
    {
        for (const auto& item : frames.asValueMap())
            removeSpriteFrameByName(item.first);
    }
    _loadedFileNames->erase(plist);
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name)
{
    auto it = _spriteFrames.find(name);
    if (it == _spriteFrames.end())
        return;
    it->second->release();
    _spriteFrames.erase(it);
}

void SpriteFrameCache::removeSpriteFrames()
{
    for (auto& frame : _spriteFrames)
        frame.second->release();
    _spriteFrames.clear();
    _spriteFramesAliases.clear();
    _loadedFileNames->clear();
}

SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) const
{
    auto it = _spriteFrames.find(name);
    if (it != _spriteFrames.end())
        return it->second;
    auto alias = _spriteFramesAliases.find(name);
    if (alias == _spriteFramesAliases.end())
        return nullptr;
    // One step only: the target is looked up among the real names, not among the aliases. An alias
    // can outlast its frame, since removeSpriteFrameByName leaves it in place, and then yields
    // null.
    const std::string target = alias->second.asString();
    if (target.empty())
        return nullptr;
    it = _spriteFrames.find(target);
    return it == _spriteFrames.end() ? nullptr : it->second;
}

} // namespace engine
