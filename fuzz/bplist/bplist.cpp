// Binary property lists: whatever is read must also write out as XML and read back.
#include "engine/platform/BinaryPropertyList.h"
#include "engine/platform/PropertyList.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    engine::Value direct;
    const char* error = nullptr;
    const bool read = engine::BinaryPropertyList::parse(bytes, size, direct, &error);
    if (!read && !error)
        __builtin_trap(); // a refusal always names its reason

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
