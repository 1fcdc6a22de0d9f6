// JSON widget layouts of the editor as the layout loader reads them, both reader generations, with their
// UI action timelines.
#include "engine/core/AutoreleasePool.h"
#include "engine/studio/JsonAccessor.h"
#include "engine/studio/WidgetPropertiesReader.h"
#include "engine/widgets/Widget.h"

#include <cstddef>
#include <cstdint>

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    engine::AutoreleasePool pool("fuzz studio json");
    rapidjson::Document document;
    if (!studio::JsonAccessor::parse(document, reinterpret_cast<const char*>(data), size))
    {
        return 0;
    }
    studio::WidgetPropertiesReader0300 current;
    current.readJsonLayout(document, "", "fuzz.json");
    studio::WidgetPropertiesReader0250 older;
    older.readJsonLayout(document, "", "fuzz.json");
    return 0;
}
