/*
 * Fills one ComponentSettings from either a JSON object, looked up by key, or a compact tree,
 * looked up by position, so that component classes need not know which form they were given. A
 * source for the compact form comes from fromCompact, and ComponentSettings::read then picks the
 * form, with JSON winning when both are set. Absent settings leave their fields alone, so read
 * expects a freshly constructed object. A path read this way is still raw text until
 * resolveComponentPath checks and resolves it.
 */
#include "engine/studio/ComponentDataSource.h"

#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/studio/CompactJson.h"
#include "engine/studio/JsonAccessor.h"

namespace studio
{

namespace
{

// Member n of a compact object node, or null.
const CompactJsonNode* member(const ComponentDataSource& source, const CompactJsonNode* node, int index)
{
    return node != nullptr ? node->child(source.loader, index) : nullptr;
}

// Member n of the component's own members, or null.
const CompactJsonNode* ownMember(const ComponentDataSource& source, int index)
{
    return index >= 0 && index < source.compactMembers ? source.compact + index : nullptr;
}

// Returns false only when the node is absent, leaving `out` as it was; a node without value text
// still counts as present and gives an empty string.
bool text(const ComponentDataSource& source, const CompactJsonNode* node, std::string& out)
{
    if (node == nullptr)
    {
        return false;
    }
    const char* value = node->valueText(source.loader);
    out = value != nullptr ? value : "";
    return true;
}

bool jsonText(const rapidjson::Value& value, const char* key, std::string& out)
{
    const char* text = JsonAccessor::getInstance()->readString(value, key, nullptr);
    if (text == nullptr)
    {
        return false;
    }
    out = text;
    return true;
}

} // namespace

bool ComponentSettings::read(const ComponentDataSource* source, int fileDataMember)
{
    if (source == nullptr)
    {
        return false;
    }
    if (source->json != nullptr)
    {
        const JsonAccessor& json = *JsonAccessor::getInstance();
        const rapidjson::Value& object = *source->json;
        fromJson = true;
        hasClassName = jsonText(object, "classname", className);
        jsonText(object, "name", name);
        const rapidjson::Value& fileData = json.member(object, "fileData");
        hasFileData = json.isValid(fileData);
        hasPath = jsonText(fileData, "path", path);
        hasPlist = jsonText(fileData, "plistFile", plistFile);
        resourceType = json.readInt(fileData, "resourceType", -1);
        loop = json.readInt(object, "loop", 0);
        jsonText(object, "selectedactionname", actionName);
        return true;
    }
    if (source->compact == nullptr || source->loader == nullptr || source->compactMembers <= 0)
    {
        return false;
    }
    // Positions from compactMembers on come back as null: with 5 members, positions 5 and 6 are
    // absent, so loop stays 0 and actionName stays empty.
    hasClassName = text(*source, ownMember(*source, 1), className);
    text(*source, ownMember(*source, 2), name);
    const CompactJsonNode* fileData = ownMember(*source, fileDataMember);
    hasFileData = fileData != nullptr && fileData->childCount() > 0;
    if (hasFileData)
    {
        hasPath = text(*source, member(*source, fileData, 0), path);
        hasPlist = text(*source, member(*source, fileData, 1), plistFile);
        std::string type;
        if (text(*source, member(*source, fileData, 2), type))
        {
            resourceType = textToInt(type.c_str());
        }
    }
    std::string loopText;
    if (text(*source, ownMember(*source, 5), loopText))
    {
        loop = textToInt(loopText.c_str());
    }
    text(*source, ownMember(*source, 6), actionName);
    return true;
}

ComponentDataSource ComponentDataSource::fromCompact(const CompactJsonLoader* loader,
                                                     const CompactJsonNode* object)
{
    ComponentDataSource source;
    source.loader = loader;
    // The source only borrows pointers into the tree, so the loader and its nodes must outlive it.
    // The count stays 0 whenever the node pointer is null, and read then returns false.
    if (loader != nullptr && object != nullptr)
    {
        source.compact = object->childNodes(loader);
        source.compactMembers = source.compact != nullptr ? object->childCount() : 0;
    }
    return source;
}

std::string resolveComponentPath(const std::string& path)
{
    // The check has to see the name as written, before the lookup turns it into a full path.
    if (!engine::FileUtils::isSafeRelativeName(path))
    {
        engine::log("Component: file '%s' leaves the resource folders; refused", path.c_str());
        return std::string();
    }
    return engine::FileUtils::getInstance()->fullPathForFilename(path);
}

} // namespace studio
