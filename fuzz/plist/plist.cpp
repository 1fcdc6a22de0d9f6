// XML property lists and the geometry texts they carry.
#include "engine/platform/PlistGeometry.h"
#include "engine/platform/PropertyList.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace
{

// Walks the tree depth first, one call per nesting level, and gives each string to both geometry
// parsers whatever it holds. Their results are dropped: the calls are made only to run the parsers
// on arbitrary text.
void visit(const engine::Value& value)
{
    switch (value.getType())
    {
    case engine::Value::Type::MAP:
        for (const auto& entry : value.asValueMap())
            visit(entry.second);
        break;
    case engine::Value::Type::VECTOR:
        for (const auto& element : value.asValueVector())
            visit(element);
        break;
    case engine::Value::Type::STRING:
        engine::RectFromString(value.asString());
        engine::PointFromString(value.asString());
        break;
    default:
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    engine::Value root;
    if (engine::PropertyList::parse(reinterpret_cast<const char*>(data), size, root))
    {
        visit(root);
        // What is written must read back.
        std::string xml = engine::PropertyList::serialize(root);
        engine::Value again;
        // Only the success of the second parse is checked; the two trees are not compared. Input
        // refused by the first parse never gets here.
        if (!engine::PropertyList::parse(xml.data(), xml.size(), again))
            __builtin_trap();
    }
    return 0;
}
