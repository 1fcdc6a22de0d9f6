// Layout text as the layout compiler reads it. Whatever parses must encode, decode and print back to text
// that compiles to the same bytes; a difference is a finding.
#include "tools/layoutc/LayoutText.h"
#include "tools/layoutc/LayoutBinary.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    layoutc::Document document;
    std::string error;
    if (!layoutc::parseText(text, "fuzz.layout", document, error))
    {
        return 0;
    }
    layoutc::checkDocument(document, "fuzz.layout", error);
    layoutc::Bytes bytes;
    if (!layoutc::encode(document, bytes, error))
    {
        return 0;
    }
    layoutc::Document decoded;
    if (!layoutc::decode(bytes.data(), bytes.size(), decoded, error))
    {
        std::abort();
    }
    const std::string printed = layoutc::printText(decoded);
    layoutc::Document reparsed;
    layoutc::Bytes again;
    if (!layoutc::parseText(printed, "printed.layout", reparsed, error) ||
        !layoutc::encode(reparsed, again, error) || again != bytes)
    {
        std::abort();
    }
    return 0;
}
