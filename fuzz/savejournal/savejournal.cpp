// Reads arbitrary bytes as a save journal: each input is either refused or read whole, and a journal that
// reads is exactly the bytes its entries write again (one form per journal, so nothing is read that a save
// did not write); one of the release before, which is written in the current form, reads again as the
// same entries.
#include "game/savedata/SaveJournal.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    savejournal::Entries entries;
    if (savejournal::decode(bytes, entries) != nullptr)
    {
        if (!entries.empty())
        {
            __builtin_trap();
        }
        return 0;
    }
    const std::string written = savejournal::encode(entries);
    savejournal::Entries again;
    const bool releaseBefore = bytes.compare(0, 12, "qxjournal 1 ") == 0;
    if (entries.empty() || (releaseBefore ? savejournal::decode(written, again) != nullptr || again != entries
                                          : written != bytes))
    {
        __builtin_trap();
    }
    return 0;
}
