/*
 * Fills a component from its settings by checking them, resolving the path they hold and parsing
 * that file into _document. The dictionary is separate and is not filled here.
 */
#include "engine/studio/ComAttribute.h"

#include <new>

#include "engine/platform/FileUtils.h"
#include "engine/studio/Autoreleased.h"
#include "engine/studio/ComponentDataSource.h"
#include "engine/studio/JsonAccessor.h"

namespace studio
{

ComAttribute::ComAttribute()
{
    _name = "ComAttribute";
}

ComAttribute* ComAttribute::create()
{
    return initAutoreleased(new (std::nothrow) ComAttribute());
}

bool ComAttribute::readData(void* data)
{
    ComponentSettings settings;
    if (!settings.read(static_cast<ComponentDataSource*>(data), 3))
    {
        return false;
    }
    if (!settings.hasClassName || !settings.hasFileData || !settings.hasPath || settings.resourceType != 0)
    {
        return false;
    }
    // The name is set before the file is looked up, so it changes even when readData then returns
    // false.
    setName(settings.componentName());
    const std::string file = resolveComponentPath(settings.path);
    return !file.empty() && loadJsonFile(file);
}

bool ComAttribute::loadJsonFile(const std::string& filePath)
{
    const std::string text = engine::FileUtils::getInstance()->getStringFromFile(filePath);
    return JsonAccessor::parse(_document, text.data(), text.size());
}

} // namespace studio
