// Feeds arbitrary text to what the game reads of its server's replies: the JSON parse, the gift sum of an
// event check and whether it is a gift list, the login's support id and the interstitial-frequency number.
#include "engine/plugin/platform/ParseUtils.h"
#include "game/services/CQuoraxServerSystem.h"

#include <picojson.h>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    CQuoraxServerSystem::parseFrequency(text);
    picojson::value reply;
    if (!ParseUtils::parseJson(text, reply))
    {
        return 0;
    }
    CQuoraxServerSystem::isWellFormedGiftList(reply);
    if (CQuoraxServerSystem::sumGiftValues(reply) > 9999)
    {
        __builtin_trap();
    }
    if (reply.is<picojson::object>() && reply.contains("support_id"))
    {
        reply.get("support_id").to_str();
    }
    return 0;
}
