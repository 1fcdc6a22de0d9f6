#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/core/Ref.h"

namespace studio
{

class AnimationData;
class ArmatureData;
class DisplayData;
class FrameData;
class MovementBoneData;
class TextureData;

// The state of one file being decoded, handed to every decoder.
struct LoadContext
{
    // Multiplies positions of bones, key frames and skins (JSON and binary only).
    float contentScale = 1.0f;
    // The file the records and sheets are registered under.
    std::string configFilePath;
    // Directory of the file with its trailing '/', empty for a bare name: prefix of sheet and particle paths.
    std::string baseFilePath;
    // The XML root's "version": 2.0 and above read positions from the "engine_" attributes. A root without
    // one reads the older names.
    float xmlVersion = 0.0f;
    // The version of the last armature read from JSON or binary data; selects their rules. Documents that
    // carry animations before any armature read them by the oldest rules an armature may have.
    float dataVersion = 0.1f;
};

// Reads the second editor's armature files (".xml", ".json"/".ExportJson", ".sbin") into the data manager.
// Process-wide; main thread only. Each file is read once until it is forgotten.
class DataReaderHelper : public engine::Ref
{
public:
    static DataReaderHelper* getInstance();

    // Reads and decodes the file once; unreadable files and unknown extensions add nothing.
    void loadFile(const std::string& filePath);
    // The next loadFile of the path reads it again.
    void forgetFile(const std::string& filePath);
    bool isFileLoaded(const std::string& filePath) const;

    // Decode one document and insert its records into the data manager under context.configFilePath.
    static void readXmlData(const std::string& text, LoadContext& context);
    static void readJsonData(const std::string& text, LoadContext& context);
    static void readBinaryData(const unsigned char* bytes, size_t size, LoadContext& context);

    // Rules the decoders share.
    // Walks the key frames backwards so that consecutive rotations differ by at most half a turn.
    static void unwrapRotations(MovementBoneData* boneMovement);
    // Appends a copy of the last key frame at the bone movement's duration (old data has none).
    static void addClosingFrame(MovementBoneData* boneMovement);
    // Hand a decoded record (null is skipped) to the data manager under its name and the context's file;
    // the reader's own reference is released, so the manager owns it.
    static void adopt(ArmatureData* armature, const LoadContext& context);
    static void adopt(AnimationData* animation, const LoadContext& context);
    static void adopt(TextureData* texture, const LoadContext& context);
    // Appends a key frame read from JSON or binary data; data older than 0.3 places frames by their
    // durations, newer data carries their indices.
    static void appendFrame(MovementBoneData* boneMovement, FrameData* frame, const LoadContext& context);
    // The version rules that end a bone movement read from JSON or binary data.
    static void finishBoneMovement(MovementBoneData* boneMovement, const LoadContext& context);
    // Loads the sheet named by a "config_file_path" entry (its extension replaced by .plist and .png) when
    // the manager auto-loads sheets. Names that leave the resource folders are refused with a log line.
    static void loadSpriteSheet(const std::string& entry, const LoadContext& context);
    // A particle file named inside an armature file, joined to its folder; empty (with a log line) for a
    // name that would leave the resource folders.
    static std::string particlePath(const std::string& name, const LoadContext& context);
    // A new display record (reference count 1) of the class for the display kind; an unknown kind gets a
    // sprite record that keeps the kind's number (a negative one reads as "none"). Null when memory runs
    // out.
    static DisplayData* newDisplay(int displayType);

private:
    DataReaderHelper() = default;

    std::vector<std::string> _loadedFiles;
};

} // namespace studio
