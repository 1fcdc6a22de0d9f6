// The editor's compact binary JSON container as the studio readers take it: the whole-file check, then a
// walk over every node reading keys, texts and types, then a widget-tree build from the same bytes.
#include "engine/core/AutoreleasePool.h"
#include "engine/studio/CompactJson.h"
#include "engine/studio/WidgetPropertiesReader.h"
#include "engine/widgets/Widget.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace
{

size_t walk(const studio::CompactJsonLoader& loader, const studio::CompactJsonNode* node, int depth)
{
    size_t total = std::strlen(node->keyText(&loader)) + std::strlen(node->valueText(&loader)) +
                   size_t(node->valueType(&loader) & 0xff);
    for (int i = 0; i < node->childCount() && depth < 300; ++i)
    {
        total += walk(loader, node->child(&loader, i), depth + 1);
    }
    return total;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    engine::AutoreleasePool pool("fuzz studio compact");
    studio::CompactJsonLoader loader;
    if (!loader.load(reinterpret_cast<const char*>(data), size))
    {
        return 0;
    }
    volatile size_t sink = walk(loader, loader.getRootNode(), 0);
    (void)sink;
    studio::WidgetPropertiesReader0300 reader;
    reader.readCompactLayout(&loader, loader.getRootNode(), "fuzz.sbin");
    return 0;
}
