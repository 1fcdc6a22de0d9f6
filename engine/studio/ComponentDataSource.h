#pragma once

#include <string>

#include "engine/studio/RapidJson.h"

namespace studio
{

class CompactJsonLoader;
struct CompactJsonNode;

// The settings handed to a studio component's readData: the component's JSON object, or the members of its
// object node in a compact binary tree with the loader that owns that tree.
struct ComponentDataSource
{
    const rapidjson::Value* json = nullptr;
    // The first of the component's member nodes (the others follow it); members are read by position.
    const CompactJsonNode* compact = nullptr;
    const CompactJsonLoader* loader = nullptr;
    // How many member nodes start at `compact`: no member beyond them is read.
    int compactMembers = 0;

    // The members of a component's object node in the loader's tree.
    static ComponentDataSource fromCompact(const CompactJsonLoader* loader, const CompactJsonNode* object);
};

// The settings the component classes share, read from either form. Texts are empty and numbers at their
// defaults where a setting is absent.
struct ComponentSettings
{
    bool fromJson = false;
    bool hasClassName = false;
    std::string className;
    std::string name;
    bool hasFileData = false;
    bool hasPath = false;
    std::string path;
    bool hasPlist = false;
    std::string plistFile;
    int resourceType = -1;
    int loop = 0;
    std::string actionName;

    // False for a null source or one with neither form. `fileDataMember` is the compact position of the
    // file data (4 for render and audio components, 3 for attribute components).
    bool read(const ComponentDataSource* source, int fileDataMember);
    // The name setting when given, else the class name.
    const std::string& componentName() const { return name.empty() ? className : name; }
};

// A path named in a component's settings, resolved under the resource folders; empty (with a log line) for
// one that would leave them.
std::string resolveComponentPath(const std::string& path);

} // namespace studio
