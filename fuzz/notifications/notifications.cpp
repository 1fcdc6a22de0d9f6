// Reads arbitrary texts as the local-notification recorder file: each is either read into entries that
// write back to a text reading the same, or refused.
#include "game/savedata/CLocalNotificationRecorder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<CLocalNotificationRecorder::Entry> entries;
    if (!CLocalNotificationRecorder::parseEntries(text, entries))
    {
        return 0;
    }
    std::vector<CLocalNotificationRecorder::Entry> again;
    if (!CLocalNotificationRecorder::parseEntries(CLocalNotificationRecorder::formatEntries(entries),
                                                  again) ||
        again.size() != entries.size())
    {
        std::abort();
    }
    for (size_t i = 0; i < entries.size(); ++i)
    {
        if (again[i].tag != entries[i].tag || again[i].fireTime != entries[i].fireTime ||
            again[i].text != entries[i].text || again[i].sound != entries[i].sound ||
            again[i].badge != entries[i].badge)
        {
            std::abort();
        }
    }
    return 0;
}
