// Old-style text property lists: whatever is read must also write out as XML and read back.
#include "engine/platform/PropertyList.h"
#include "engine/platform/TextPropertyList.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    engine::Value direct;
    const char* error = nullptr;
    size_t at = 0;
    if (!engine::TextPropertyList::parse(bytes, size, direct, &error, &at) && (!error || at > size))
        __builtin_trap(); // a refusal names its reason and a place within the text

    engine::Value root;
    if (engine::PropertyList::parse(bytes, size, root))
    {
        std::string xml = engine::PropertyList::serialize(root);
        engine::Value again;
        if (!engine::PropertyList::parse(xml.data(), xml.size(), again))
            __builtin_trap();
    }
    return 0;
}
