// The talk script as the talk compiler reads it: whatever parses must print a table, with every step's text
// kept whole (at most one line break, no empty talk id).
#include "tools/talkc/TalkScript.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<talkc::Talk> talks;
    std::string error;
    if (!talkc::parseScript(text, "fuzz.talk", talks, error))
    {
        return 0;
    }
    for (size_t i = 0; i < talks.size(); ++i)
    {
        if (talks[i].id == 0 || (i > 0 && talks[i - 1].id >= talks[i].id))
        {
            std::abort();
        }
        for (const std::string& step : talks[i].steps)
        {
            if (step.find('\n') != step.rfind('\n'))
            {
                std::abort();
            }
        }
    }
    talkc::printTable(talks, "fuzz.talk");
    return 0;
}
