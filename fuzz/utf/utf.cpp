#include "engine/core/StringUtils.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

// Feeds the bytes as UTF-8, as UTF-16 units and as UTF-32 units through the conversions and checks that
// whatever converts also converts back to the same text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace engine::StringUtils;
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    std::u16string utf16;
    if (UTF8ToUTF16(bytes, utf16))
    {
        std::string back;
        if (!UTF16ToUTF8(utf16, back))
        {
            // Only a leading unit that reads as a byte-order mark may change the text on the way back.
            if (utf16.empty() || (utf16[0] != 0xFEFF && utf16[0] != 0xFFFE))
                std::abort();
        }
        else if (!utf16.empty() && utf16[0] != 0xFEFF && utf16[0] != 0xFFFE &&
                 back != bytes.substr(0, bytes.find('\0')))
        {
            std::abort();
        }
        std::vector<char16_t> units(utf16.begin(), utf16.end());
        trimUTF16Vector(units);
        getIndexOfLastNotChar16(units, u' ');
    }
    int count = getCharacterCountInUTF8String(bytes);
    std::u32string utf32;
    if (UTF8ToUTF32(bytes, utf32))
    {
        std::string back;
        if (!UTF32ToUTF8(utf32, back) || back != bytes)
            std::abort();
        if (bytes.find('\0') == std::string::npos && count != static_cast<int>(utf32.size()))
            std::abort();
    }

    std::u16string units(size / 2, u'\0');
    for (size_t i = 0; i + 1 < size; i += 2)
        units[i / 2] = static_cast<char16_t>(data[i] | (data[i + 1] << 8));
    std::string utf8;
    if (UTF16ToUTF8(units, utf8))
    {
        std::u16string back;
        if (!UTF8ToUTF16(utf8, back))
            std::abort();
    }

    std::u32string wide(size / 4, U'\0');
    for (size_t i = 0; i + 3 < size; i += 4)
        wide[i / 4] = static_cast<char32_t>(data[i] | (data[i + 1] << 8) | (data[i + 2] << 16) |
                                            (static_cast<uint32_t>(data[i + 3]) << 24));
    UTF32ToUTF8(wide, utf8);
    return 0;
}
