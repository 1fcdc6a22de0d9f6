/*
 * Looks settings up by name: a small table supplies the default, and the platform settings decide
 * whether it is used. The whole-number reader works on the resulting text, so a table default is
 * parsed and range-checked like a configured value.
 */
#include "game/services/GameSettings.h"

#include "engine/platform/PlatformSettings.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace gamesettings
{

namespace
{

struct Default
{
    const char* name;
    const char* value;
};

// Shaped as the real services' ids; the real values come from the settings file.
constexpr Default kDefaults[] = {
    {kServerURL, "https://127.0.0.1:8443"},
    {kConfigHostURL, "http://127.0.0.1:8080"},
    {kServerSalt, "q7XvR2kPz9NtL4m"},
    {kServerTimeout, "20"},
    {kServerCAFile, ""},
    {kAppVersion, QX_VERSION},
    {kStoreAppId, "900000000"},
    {kSupportMail, "support@quorax.invalid"},
    {kMakerSiteURL, "https://quorax.invalid"},
    {kAnalyticsPropertyId, "UA-00000000-1"},
    {kCrashReporterKey, "0000000000000000000000000000000000000000"},
    {kAttributionAccount, "00000"},
    {kAttributionKey, "00000000000000000000000000000000"},
    {kBannerAdUnitId, "ca-app-pub-0000000000000000/0000000000"},
    {kInterstitialAdUnitId, "ca-app-pub-0000000000000000/0000000001"},
    {kRectangleAppId, "000000000000000000000000"},
    {kIconMediaCode, "00000000000000000000"},
};

} // namespace

std::string get(const char* name)
{
    const char* fallback = "";
    for (const Default& entry : kDefaults)
    {
        if (std::strcmp(entry.name, name) == 0)
        {
            fallback = entry.value;
            break;
        }
    }
    return engine::PlatformSettings::getValue(name, fallback);
}

int getInt(const char* name, int fallback, int low, int high)
{
    const std::string text = get(name);
    // Needed before parsing: strtol reads an empty text as 0 with nothing left over, which would
    // pass wherever 0 is in range.
    if (text.empty())
    {
        return fallback;
    }
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old error would spoil
    // a good number.
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    // The whole text must be a number: "20" passes, while "20s" stops at the "s" and gives the
    // fallback. A number outside the range also gives the fallback; it is not moved to the nearest
    // bound.
    if (errno != 0 || !end || *end != '\0' || value < low || value > high)
    {
        return fallback;
    }
    return static_cast<int>(value);
}

} // namespace gamesettings
