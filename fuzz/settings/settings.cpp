// Feeds arbitrary text to the settings-file reader.
#include "engine/platform/PlatformSettings.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Loads the input as settings text, then resets the static settings, so one run's values don't
// reach the next.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    engine::PlatformSettings::loadText(text);
    engine::PlatformSettings::reset();
    return 0;
}
