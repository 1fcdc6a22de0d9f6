/*
 * Turns a JSON or compact layout file into a widget tree: the file is read and parsed, its version
 * text becomes a number, and that number decides which reader walks the parsed data. Both load
 * methods record the file's folder before anything else, so it changes even when the load then
 * fails. Design sizes and custom-property handlers sit in maps that outlast a single load.
 */
#include "engine/studio/GUIReader.h"

#include "engine/core/Data.h"
#include "engine/core/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/studio/CompactJson.h"
#include "engine/studio/FlatLayoutSerializer.h"
#include "engine/studio/JsonAccessor.h"
#include "engine/studio/WidgetPropertiesReader.h"
#include "engine/widgets/Widget.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

namespace studio
{

GUIReader::GUIReader()
{
    _designSizes.max_load_factor(1.0f);
    registerStudioReaders();
}

GUIReader* GUIReader::getInstance()
{
    static GUIReader* instance = new (std::nothrow) GUIReader();
    return instance;
}

int GUIReader::parseVersionNumber(const char* text)
{
    // Seven characters is the length of four one-digit parts with their dots, so "2.5.0" is too
    // short and gives 0.
    if (!text || std::strlen(text) < 7)
    {
        return 0;
    }
    int parts[4] = {0, 0, 0, 0};
    const char* p = text;
    for (int i = 0; i < 4; ++i)
    {
        parts[i] = textToInt(p);
        const char* dot = std::strchr(p, '.');
        if (!dot)
        {
            break;
        }
        p = dot + 1;
    }
    // Wide parts must not overflow: the sum is computed wide and clamped.
    const long long number = 1000LL * parts[0] + 100LL * parts[1] + 10LL * parts[2] + parts[3];
    return number > INT32_MAX ? INT32_MAX : number < INT32_MIN ? INT32_MIN : int(number);
}

void GUIReader::rememberDesignSize(const char* fileName, const engine::Size& size)
{
    const std::string name = fileName ? fileName : "";
    // The suffix joins the name directly: "ui/a.json" is stored under "ui/a.jsonwidth" and
    // "ui/a.jsonheight". Remembering the same file again overwrites both entries.
    _designSizes[name + "width"] = engine::Value(size.width);
    _designSizes[name + "height"] = engine::Value(size.height);
}

void GUIReader::setLayoutDirectory(const char* fileName)
{
    const std::string name = fileName ? fileName : "";
    const size_t slash = name.rfind('/');
    // The slash is kept: "ui/menu/a.json" gives "ui/menu/", and a name without a slash clears the
    // folder left by the previous load.
    _layoutDirectory = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

engine::ui::Widget* GUIReader::loadJsonLayout(const char* fileName)
{
    setLayoutDirectory(fileName);
    if (!fileName)
    {
        return nullptr;
    }
    const std::string text = engine::FileUtils::getInstance()->getStringFromFile(fileName);
    rapidjson::Document document;
    if (!JsonAccessor::parse(document, text.c_str(), text.size()))
    {
        engine::log("GUIReader: %s is missing or is not a JSON layout", fileName);
        return nullptr;
    }
    const char* version = JsonAccessor::getInstance()->readString(document, "version", nullptr);
    std::unique_ptr<WidgetPropertiesReader> reader;
    // A version that is missing, is not a string or scores 249 or less selects the older reader.
    // The text belongs to the document, which stays alive until the reader has finished.
    if (version && parseVersionNumber(version) > 249)
    {
        reader.reset(new (std::nothrow) WidgetPropertiesReader0300());
    }
    else
    {
        reader.reset(new (std::nothrow) WidgetPropertiesReader0250());
    }
    return reader ? reader->readJsonLayout(document, _layoutDirectory.c_str(), fileName) : nullptr;
}

engine::ui::Widget* GUIReader::loadCompactLayout(const char* fileName)
{
    setLayoutDirectory(fileName);
    if (!fileName)
    {
        return nullptr;
    }
    auto* files = engine::FileUtils::getInstance();
    const engine::Data data = files->getDataFromFile(files->fullPathForFilename(fileName));
    if (data.isNull())
    {
        return nullptr;
    }
    CompactJsonLoader loader;
    if (!loader.load(reinterpret_cast<const char*>(data.getBytes()), size_t(data.getSize())))
    {
        engine::log("GUIReader: %s is not a valid compact layout", fileName);
        return nullptr;
    }
    const CompactJsonNode* root = loader.getRootNode();
    const int type = root->valueType(&loader);
    if (type != kCompactObject && type != kCompactArray)
    {
        return nullptr;
    }
    const CompactJsonNode* versionNode = root->findChild(&loader, "version");
    const char* version = versionNode ? versionNode->valueText(&loader) : "";
    // The compact form has no older reader to fall back on, so a version of 249 or less ends the
    // load here.
    if (parseVersionNumber(version) <= 249)
    {
        return nullptr;
    }
    WidgetPropertiesReader0300 reader;
    return reader.readCompactLayout(&loader, root, fileName);
}

void GUIReader::registerCustomProperties(const std::string& className, engine::Ref* target,
                                         CustomCallback callback)
{
    // A later registration for the same class replaces the earlier one. The target is held as a
    // plain pointer without a retain, so it has to stay alive while it is registered.
    _customTargets[className] = target;
    _customCallbacks[className] = callback;
}

void GUIReader::applyCustomProperties(const std::string& className, engine::ui::Widget* widget,
                                      const rapidjson::Value& customProperties)
{
    // Looking up with find keeps unknown class names from adding empty entries; a class without a
    // handler is passed over silently.
    auto target = _customTargets.find(className);
    auto callback = _customCallbacks.find(className);
    if (target != _customTargets.end() && callback != _customCallbacks.end() && target->second &&
        callback->second)
    {
        (target->second->*(callback->second))(className, widget, customProperties);
    }
}

} // namespace studio
