/*
 * Builds one scene node from component settings and ties its life to the component. readData
 * checks the settings, resolves the paths and picks a loader by resource type, class name and file
 * extension; the result goes to setNode, which holds a reference until the node is replaced or the
 * component destroyed. onEnter and onExit only add or remove that node as the owner's child, so a
 * node has to be set before onEnter for anything to show.
 */
#include "engine/studio/ComRender.h"

#include <algorithm>
#include <cctype>
#include <new>

#include "engine/core/Data.h"
#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Node.h"
#include "engine/scene/ParticleSystemQuad.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/scene/TMXTiledMap.h"
#include "engine/studio/Armature.h"
#include "engine/studio/ArmatureAnimation.h"
#include "engine/studio/ArmatureDataManager.h"
#include "engine/studio/Autoreleased.h"
#include "engine/studio/CompactJson.h"
#include "engine/studio/ComponentDataSource.h"
#include "engine/studio/GUIReader.h"
#include "engine/studio/JsonAccessor.h"
#include "engine/widgets/Widget.h"

namespace studio
{

namespace
{

bool contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

// The extension from the last "." on, upper-cased; a path without "." whole and unchanged.
std::string upperExtension(const std::string& path)
{
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos)
    {
        return path;
    }
    // The dot is kept: "ui/menu.ExportJson" gives ".EXPORTJSON", so callers compare with
    // upper-case text that starts with a dot.
    std::string extension = path.substr(dot);
    // toupper is undefined for negative char values, hence the unsigned char parameter.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return extension;
}

// The first armature's name of a compact armature file; empty when the file has none.
std::string compactArmatureName(const std::string& filePath)
{
    const engine::Data data = engine::FileUtils::getInstance()->getDataFromFile(filePath);
    if (data.isNull())
    {
        return std::string();
    }
    // A stored body is read in place, so data must outlive the loader; declared first, it is
    // destroyed last.
    CompactJsonLoader loader;
    if (!loader.load(reinterpret_cast<const char*>(data.getBytes()), static_cast<size_t>(data.getSize())))
    {
        return std::string();
    }
    const CompactJsonNode* root = loader.getRootNode();
    if (root == nullptr || root->valueType(&loader) != kCompactObject || root->childCount() < 1)
    {
        return std::string();
    }
    // Each lookup passes null on, so a missing array, an empty one or an element without a name
    // all end in the empty string.
    const CompactJsonNode* armatures = root->findChild(&loader, "armature_data");
    const CompactJsonNode* first = armatures != nullptr ? armatures->child(&loader, 0) : nullptr;
    const CompactJsonNode* name = first != nullptr ? first->findChild(&loader, "name") : nullptr;
    const char* text = name != nullptr ? name->valueText(&loader) : nullptr;
    // The text points into memory of the loader or the file bytes, so it is copied before both go
    // out of scope.
    return text != nullptr ? std::string(text) : std::string();
}

// The armature is created by name, so the name is first read out of the file itself, through the
// JSON or the compact parser by extension. Another extension, an unreadable file or a missing name
// gives null. An action named in the settings starts playing at once.
engine::Node* createArmature(const std::string& filePath, const std::string& extension,
                             const ComponentSettings& settings)
{
    std::string armatureName;
    if (extension == ".JSON" || extension == ".EXPORTJSON")
    {
        rapidjson::Document document;
        if (!ComRender::readJsonFile(filePath, document))
        {
            return nullptr;
        }
        const char* name = JsonAccessor::getInstance()->readString(
            JsonAccessor::getInstance()->memberElement(document, "armature_data", 0), "name", nullptr);
        // Copied because the document ends with this block.
        armatureName = name != nullptr ? name : "";
    }
    else if (extension == ".SBIN")
    {
        armatureName = compactArmatureName(filePath);
    }
    else
    {
        return nullptr;
    }
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    if (armatureName.empty() || manager == nullptr)
    {
        return nullptr;
    }
    manager->loadConfigFile(filePath);
    Armature* armature = Armature::create(armatureName);
    if (armature != nullptr && !settings.actionName.empty() && armature->getAnimation() != nullptr)
    {
        armature->getAnimation()->play(settings.actionName, -1, -1);
    }
    return armature;
}

} // namespace

ComRender::ComRender()
{
    _name = "ComRender";
}

ComRender::~ComRender()
{
    setNode(nullptr);
}

ComRender* ComRender::create()
{
    return initAutoreleased(new (std::nothrow) ComRender());
}

void ComRender::onEnter()
{
    if (_owner != nullptr && _render != nullptr)
    {
        _owner->addChild(_render);
    }
}

void ComRender::onExit()
{
    if (_owner != nullptr && _render != nullptr)
    {
        // The reference held by setNode keeps the node alive after removal, so a later onEnter can
        // add it again.
        _owner->removeChild(_render, true);
    }
}

void ComRender::setNode(engine::Node* node)
{
    // Retaining first matters when the same node is passed again: releasing first could free it
    // while it is still needed. The owner's child list is not touched here.
    if (node != nullptr)
    {
        node->retain();
    }
    if (_render != nullptr)
    {
        _render->release();
    }
    _render = node;
}

bool ComRender::readJsonFile(const std::string& filePath, rapidjson::Document& document)
{
    const std::string text = engine::FileUtils::getInstance()->getStringFromFile(filePath);
    if (!JsonAccessor::parse(document, text.data(), text.size()))
    {
        engine::log("read json file[%s] error!\n", filePath.c_str());
        return false;
    }
    return true;
}

bool ComRender::readData(void* data)
{
    ComponentSettings settings;
    if (!settings.read(static_cast<ComponentDataSource*>(data), 4))
    {
        return false;
    }
    // The compact form stores an absent text as an empty one: empty paths count as absent in both forms.
    const bool hasPath = !settings.path.empty();
    const bool hasPlist = !settings.plistFile.empty();
    if (!settings.hasClassName || !settings.hasFileData || (!hasPath && !hasPlist))
    {
        return false;
    }
    setName(settings.componentName());

    const std::string filePath = hasPath ? resolveComponentPath(settings.path) : std::string();
    const std::string plistPath = hasPlist ? resolveComponentPath(settings.plistFile) : std::string();
    // Both named files must resolve, even a plist that the chosen branch does not use.
    if ((hasPath && filePath.empty()) || (hasPlist && plistPath.empty()))
    {
        return false;
    }
    const std::string& className = settings.className;
    engine::Node* node = nullptr;

    if (settings.resourceType == 1)
    {
        const size_t plist = plistPath.find(".plist");
        if (className != "Sprite" || plist == std::string::npos)
        {
            return false;
        }
        // The texture is expected beside the plist under the same name: "ui/items.plist" gives
        // "ui/items.png".
        const std::string texturePath = plistPath.substr(0, plist) + ".png";
        // The frames must be in the cache before a sprite can be created by frame name.
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(plistPath, texturePath);
        node = engine::Sprite::createWithSpriteFrameName(filePath);
    }
    else if (settings.resourceType != 0)
    {
        return false;
    }
    else if (className == "Sprite")
    {
        // The test is case-sensitive and matches anywhere in the path; a path that fails it leaves
        // node null and ends in the common failure below.
        if (contains(filePath, ".png") || contains(filePath, ".pvr.ztx"))
        {
            node = engine::Sprite::create(filePath);
        }
    }
    else if (className == "TMXTiledMap")
    {
        if (contains(filePath, ".tmx"))
        {
            node = engine::TMXTiledMap::create(filePath);
        }
    }
    else if (className == "ParticleSystemQuad")
    {
        if (contains(filePath, ".plist"))
        {
            node = engine::ParticleSystemQuad::create(filePath);
            if (node != nullptr)
            {
                node->setPosition(0, 0);
            }
        }
    }
    else if (className == "Armature")
    {
        node = createArmature(filePath, upperExtension(filePath), settings);
    }
    else if (className == "GUIComponent")
    {
        const std::string extension = upperExtension(filePath);
        if (extension == ".JSON" || extension == ".EXPORTJSON")
        {
            node = GUIReader::getInstance()->loadJsonLayout(filePath.c_str());
        }
        else if (extension == ".SBIN")
        {
            node = GUIReader::getInstance()->loadCompactLayout(filePath.c_str());
        }
    }

    if (node == nullptr)
    {
        return false;
    }
    // Reached only with a node, so a failed read leaves an earlier _render in place, though the
    // component may already have its new name.
    setNode(node);
    return true;
}

} // namespace studio
