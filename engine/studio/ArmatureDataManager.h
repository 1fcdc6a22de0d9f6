#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Map.h"
#include "engine/core/Ref.h"
#include "engine/studio/ArmatureDatas.h"

namespace studio
{

// What one armature file brought in, so that unloading it takes all of it out again.
struct ConfigFileRecord
{
    std::vector<std::string> plistFiles;
    std::vector<std::string> armatureNames;
    std::vector<std::string> animationNames;
    std::vector<std::string> textureNames;
};

// The process-wide store of armature records by id (their name), with a record per loaded file. Main
// thread only.
class ArmatureDataManager : public engine::Ref
{
public:
    // Null only when memory ran out; the next call tries again.
    static ArmatureDataManager* getInstance();

    ~ArmatureDataManager() override;

    // Empties the three tables; the file records and the auto-load flag stay.
    virtual bool init();
    // Takes out every id and sprite sheet the file registered, and lets the file be read again.
    virtual void unloadConfigFile(const std::string& configFilePath);

    void addArmatureData(const std::string& id, ArmatureData* armatureData,
                         const std::string& configFilePath = "");
    void addAnimationData(const std::string& id, AnimationData* animationData,
                          const std::string& configFilePath = "");
    void addTextureData(const std::string& id, TextureData* textureData,
                        const std::string& configFilePath = "");
    ArmatureData* getArmatureData(const std::string& id) const { return _armatureTable.at(id); }
    AnimationData* getAnimationData(const std::string& id) const { return _animationTable.at(id); }
    TextureData* getTextureData(const std::string& id) const { return _textureTable.at(id); }

    void registerConfigFile(const std::string& configFilePath);
    // Reads the file now, unless it was read before and not unloaded since.
    void loadConfigFile(const std::string& configFilePath);
    void addSpriteFrames(const std::string& plistPath, const std::string& imagePath,
                         const std::string& configFilePath = "");
    bool isAutoLoadingSpriteFrames() const { return _autoLoadSpriteFrames; }

    const engine::Map<std::string, ArmatureData*>& getArmatureDatas() const { return _armatureTable; }
    const engine::Map<std::string, AnimationData*>& getAnimationDatas() const { return _animationTable; }
    const engine::Map<std::string, TextureData*>& getTextureDatas() const { return _textureTable; }
    // Null for a file that has no record.
    const ConfigFileRecord* getConfigFileRecord(const std::string& configFilePath) const;

private:
    ArmatureDataManager() = default;

    engine::Map<std::string, ArmatureData*> _armatureTable;
    engine::Map<std::string, AnimationData*> _animationTable;
    engine::Map<std::string, TextureData*> _textureTable;
    bool _autoLoadSpriteFrames = false;
    std::unordered_map<std::string, ConfigFileRecord> _configFiles;
};

} // namespace studio
