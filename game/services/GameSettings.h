#pragma once

#include <string>

// The game's addresses, ids and keys. Each is a named platform setting (the settings file, a test, or the
// environment as QX_SETTING_<name>) and falls back to the value the game ships with. Many are secrets or
// identify the maker's accounts: never log one.
namespace gamesettings
{

// Base address of the game server; the request paths are appended to it.
constexpr const char* kServerURL = "GameServerURL";
// The configuration host serving the interstitial frequency (plain HTTP).
constexpr const char* kConfigHostURL = "ConfigHostURL";
// The 15-character salt of every request's hash; the server holds the same.
constexpr const char* kServerSalt = "GameServerSalt";
// Seconds after which an unanswered game-server request is given up.
constexpr const char* kServerTimeout = "GameServerTimeout";
// A PEM file of extra certificate authorities for the game server (local play and tests); peers are
// verified either way.
constexpr const char* kServerCAFile = "GameServerCAFile";
constexpr const char* kAppVersion = "CFBundleShortVersionString";
constexpr const char* kStoreAppId = "StoreAppId";
constexpr const char* kSupportMail = "SupportMailAddress";
// The maker's web site; the FAQ page lies under it.
constexpr const char* kMakerSiteURL = "MakerSiteURL";
constexpr const char* kAnalyticsPropertyId = "AnalyticsPropertyId";
constexpr const char* kCrashReporterKey = "CrashReporterKey";
constexpr const char* kAttributionAccount = "AttributionAccount";
constexpr const char* kAttributionKey = "AttributionConversionKey";
constexpr const char* kBannerAdUnitId = "BannerAdUnitId";
constexpr const char* kInterstitialAdUnitId = "InterstitialAdUnitId";
constexpr const char* kRectangleAppId = "RectangleAdAppId";
constexpr const char* kIconMediaCode = "IconAdMediaCode";

// The setting's value, or the game's default for that name ("" for a name without one).
std::string get(const char* name);
// A whole number in [low, high]; the default when unset or not such a number.
int getInt(const char* name, int fallback, int low, int high);

} // namespace gamesettings
