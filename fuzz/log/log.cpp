/*
 * Logs the input as a "%s" argument, cut at its first zero byte.
 */
#include "engine/core/Log.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    engine::log("%s", text.c_str());
    return 0;
}
