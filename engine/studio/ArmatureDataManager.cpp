/*
 * Keeps armature, animation and texture records in three tables by id, and notes for each config
 * file which ids and sprite sheets it brought in. Each add method writes to the file's record as
 * well as to the table or the sprite frame registry, so unloadConfigFile can walk the record and
 * undo both. The manager is created on first request and reached through one file-level pointer,
 * which its destructor clears.
 */
#include "engine/studio/ArmatureDataManager.h"

#include <new>

#include "engine/studio/ArmatureDatas.h"
#include "engine/studio/DataReaderHelper.h"
#include "engine/studio/SpriteFrameRegistry.h"

namespace studio
{

namespace
{

ArmatureDataManager* s_sharedManager = nullptr;

template <class T> void removeIds(engine::Map<std::string, T*>& table, const std::vector<std::string>& ids)
{
    for (const auto& id : ids)
    {
        table.erase(id);
    }
}

} // namespace

ArmatureDataManager* ArmatureDataManager::getInstance()
{
    if (s_sharedManager == nullptr)
    {
        auto* manager = new (std::nothrow) ArmatureDataManager();
        if (manager != nullptr && !manager->init())
        {
            delete manager;
            manager = nullptr;
        }
        s_sharedManager = manager;
    }
    return s_sharedManager;
}

ArmatureDataManager::~ArmatureDataManager()
{
    // A manager deleted after a failed init was never published, so the pointer is cleared only
    // when it refers to this object; the next getInstance then builds a new one.
    if (s_sharedManager == this)
    {
        s_sharedManager = nullptr;
    }
}

bool ArmatureDataManager::init()
{
    _armatureTable.clear();
    _animationTable.clear();
    _textureTable.clear();
    return true;
}

void ArmatureDataManager::addArmatureData(const std::string& id, ArmatureData* armatureData,
                                          const std::string& configFilePath)
{
    // operator[] creates the record on first use, so ids can be added for a path that
    // registerConfigFile has not seen.
    _configFiles[configFilePath].armatureNames.push_back(id);
    _armatureTable.insert(id, armatureData);
}

void ArmatureDataManager::addAnimationData(const std::string& id, AnimationData* animationData,
                                           const std::string& configFilePath)
{
    _configFiles[configFilePath].animationNames.push_back(id);
    _animationTable.insert(id, animationData);
}

void ArmatureDataManager::addTextureData(const std::string& id, TextureData* textureData,
                                         const std::string& configFilePath)
{
    _configFiles[configFilePath].textureNames.push_back(id);
    _textureTable.insert(id, textureData);
}

void ArmatureDataManager::registerConfigFile(const std::string& configFilePath)
{
    // emplace leaves an existing record alone, so registering a path twice keeps the names already
    // collected for it.
    _configFiles.emplace(configFilePath, ConfigFileRecord());
}

void ArmatureDataManager::loadConfigFile(const std::string& configFilePath)
{
    registerConfigFile(configFilePath);
    _autoLoadSpriteFrames = true;
    if (DataReaderHelper* reader = DataReaderHelper::getInstance())
    {
        reader->loadFile(configFilePath);
    }
}

void ArmatureDataManager::addSpriteFrames(const std::string& plistPath, const std::string& imagePath,
                                          const std::string& configFilePath)
{
    _configFiles[configFilePath].plistFiles.push_back(plistPath);
    SpriteFrameRegistry::getInstance()->addSpriteFrames(plistPath, imagePath);
}

const ConfigFileRecord* ArmatureDataManager::getConfigFileRecord(const std::string& configFilePath) const
{
    auto it = _configFiles.find(configFilePath);
    // The pointer refers into the map: it survives the adding of other files, but not the
    // unloading of this one.
    return it == _configFiles.end() ? nullptr : &it->second;
}

void ArmatureDataManager::unloadConfigFile(const std::string& configFilePath)
{
    auto it = _configFiles.find(configFilePath);
    if (it != _configFiles.end())
    {
        // Moved out first: releasing records may run destructors that look the manager up again.
        const ConfigFileRecord record = std::move(it->second);
        // Gone from the map before the ids are removed, so a lookup made during the release finds
        // no record for this path.
        _configFiles.erase(it);
        removeIds(_armatureTable, record.armatureNames);
        removeIds(_animationTable, record.animationNames);
        removeIds(_textureTable, record.textureNames);
        for (const auto& plist : record.plistFiles)
        {
            SpriteFrameRegistry::getInstance()->removeSpriteFrames(plist);
        }
    }
    // Outside the branch above, so the reader is told to forget the path even when no record
    // exists for it.
    if (DataReaderHelper* reader = DataReaderHelper::getInstance())
    {
        reader->forgetFile(configFilePath);
    }
}

} // namespace studio
