/*
 * Answers the game's calls for phone services on a Linux desktop. Links, the review page and
 * support mail all end in the one URL opener, notifications become entries in the save data's
 * recorder, and a share becomes a log line plus an image file. The share delegate, badge number
 * and shared image path are plain statics without a lock, so the calls must stay on one thread.
 * The remaining functions work on text: device names, UUIDs and lengths or cuts in UTF-16 units.
 */
#include "game/services/PlatformBridge.h"

#include "engine/core/Log.h"
#include "engine/core/StringUtils.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/MessageBox.h"
#include "engine/platform/PlatformSettings.h"
#include "engine/platform/UrlOpener.h"
#include "game/savedata/CLocalNotificationRecorder.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/services/GameSettings.h"

#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <random>

namespace
{

// Not owned. Whoever sets it must replace or clear it before the object goes away, because
// shareOnTwitter calls straight through it.
CShareMessageDelegate* s_shareDelegate = nullptr;
int s_badge = 0;
std::string s_sharedImagePath;

struct ModelName
{
    const char* identifier;
    const char* name;
};

// Matched by exact, case-sensitive comparison. Each identifier appears once, so the order of the
// rows does not affect the result.
constexpr ModelName kModelNames[] = {
    {"iPhone1,1", "iPhone 1G"},
    {"iPhone1,2", "iPhone 3G"},
    {"iPhone2,1", "iPhone 3GS"},
    {"iPhone3,1", "iPhone 4 (GSM)"},
    {"iPhone3,2", "iPhone 4 (GSM Rev A)"},
    {"iPhone3,3", "iPhone 4 (CDMA)"},
    {"iPhone4,1", "iPhone 4S"},
    {"iPhone5,1", "iPhone 5 (GSM)"},
    {"iPhone5,2", "iPhone 5 (Global)"},
    {"iPhone5,3", "iPhone 5c (GSM)"},
    {"iPhone5,4", "iPhone 5c (Global)"},
    {"iPhone6,1", "iPhone 5s (GSM)"},
    {"iPhone6,2", "iPhone 5s (Global)"},
    {"iPhone7,1", "iPhone 6 Plus"},
    {"iPhone7,2", "iPhone 6"},
    {"iPad1,1", "iPad 1G"},
    {"iPad2,1", "iPad 2 (Wi-Fi)"},
    {"iPad2,2", "iPad 2 (GSM)"},
    {"iPad2,3", "iPad 2 (CDMA)"},
    {"iPad2,4", "iPad 2 (Rev A)"},
    {"iPad3,1", "iPad 3 (Wi-Fi)"},
    {"iPad3,2", "iPad 3 (GSM)"},
    {"iPad3,3", "iPad 3 (Global)"},
    {"iPad3,4", "iPad 4 (Wi-Fi)"},
    {"iPad3,5", "iPad 4 (GSM)"},
    {"iPad3,6", "iPad 4 (Global)"},
    {"iPad4,1", "iPad Air (Wi-Fi)"},
    {"iPad4,2", "iPad Air (Cellular)"},
    {"iPad5,3", "iPad Air 2 (Wi-Fi)"},
    {"iPad5,4", "iPad Air 2 (Cellular)"},
    {"iPad2,5", "iPad mini 1G (Wi-Fi)"},
    {"iPad2,6", "iPad mini 1G (GSM)"},
    {"iPad2,7", "iPad mini 1G (Global)"},
    {"iPad4,4", "iPad mini 2G (Wi-Fi)"},
    {"iPad4,5", "iPad mini 2G (Cellular)"},
    {"iPad4,7", "iPad mini 3G (Wi-Fi)"},
    {"iPad4,8", "iPad mini 3G (Cellular)"},
    {"iPad4,9", "iPad mini 3G (Cellular)"},
    {"iPod1,1", "iPod touch 1G"},
    {"iPod2,1", "iPod touch 2G"},
    {"iPod3,1", "iPod touch 3G"},
    {"iPod4,1", "iPod touch 4G"},
    {"iPod5,1", "iPod touch 5G"},
};

bool endsWith(const std::string& text, const std::string& tail)
{
    // The size test comes first because the subtraction is unsigned: for a text shorter than the
    // tail it would wrap to a huge position, and compare would throw.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Percent-encodes everything but the unreserved characters, as a mailto query needs.
std::string percentEncoded(const std::string& text)
{
    static const char* const kHex = "0123456789ABCDEF";
    std::string out;
    // Taken as unsigned bytes: a UTF-8 byte above 127 could otherwise be negative and index
    // outside the digit string below.
    for (unsigned char c : text)
    {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '.' || c == '_' || c == '~';
        if (plain)
        {
            out += static_cast<char>(c);
        }
        else
        {
            out += '%';
            // The high four bits come first, then the low four: a line feed (0x0A) becomes %0A and
            // "@" (0x40) becomes %40.
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

} // namespace

bool openURL(const std::string& url)
{
    return engine::UrlOpener::openURL(url);
}

std::string getReviewPageURL()
{
    // The store's own scheme opens nothing here; the same page over https does.
    return "https://itunes.apple.com/WebObjects/MZStore.woa/wa/"
           "viewContentsUserReviews?type=Purple+Software&id=" +
           percentEncoded(gamesettings::get(gamesettings::kStoreAppId));
}

bool openReviewPage()
{
    return openURL(getReviewPageURL());
}

std::string getAppVersion()
{
    return gamesettings::get(gamesettings::kAppVersion);
}

std::string getDeviceModelName()
{
    return modelNameForModelIdentifier(engine::PlatformSettings::getModel());
}

std::string getSystemVersionString()
{
    return "Linux " + engine::PlatformSettings::getSystemVersion();
}

std::string modelNameForModelIdentifier(const std::string& identifier)
{
    for (const ModelName& entry : kModelNames)
    {
        if (identifier == entry.identifier)
        {
            return entry.name;
        }
    }
    // Reached only when the table has no match. The ending "86" covers names such as i386 and
    // i686; x86_64 ends in "64" and needs its own test. The idiom then picks between tablet and
    // phone.
    if (endsWith(identifier, "86") || identifier == "x86_64")
    {
        return engine::PlatformSettings::getIdiom() == engine::PlatformSettings::Idiom::Tablet
                   ? "iPad Simulator"
                   : "iPhone Simulator";
    }
    return identifier;
}

std::string createUUIDString()
{
    // Seeded once, at the first call; later calls continue the same sequence.
    static std::mt19937_64 generator{std::random_device{}()};
    unsigned char bytes[16];
    // Two 64-bit numbers fill the 16 bytes, lowest byte first: the first pass writes bytes 0 to 7,
    // the second 8 to 15.
    for (int i = 0; i < 16; i += 8)
    {
        const uint64_t word = generator();
        for (int k = 0; k < 8; ++k)
        {
            bytes[i + k] = static_cast<unsigned char>(word >> (8 * k));
        }
    }
    // Keeps the low four bits and sets the high four to 4, so 0xAB becomes 0x4B and the third
    // group starts with the digit 4.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40); // version 4
    // Keeps the low six bits and sets the top two to binary 10, so 0xFF becomes 0xBF and the
    // fourth group starts with 8, 9, A or B.
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80); // RFC 4122 variant
    static const char* const kHex = "0123456789ABCDEF";
    std::string text;
    for (int i = 0; i < 16; ++i)
    {
        // Each byte gives two digits, so dashes before bytes 4, 6, 8 and 10 land at text positions
        // 8, 13, 18 and 23, where isUUIDString expects them.
        if (i == 4 || i == 6 || i == 8 || i == 10)
        {
            text += '-';
        }
        text += kHex[bytes[i] >> 4];
        text += kHex[bytes[i] & 15];
    }
    return text;
}

// Checks the form only: the version and variant digits are not looked at, so a UUID made elsewhere
// passes as well.
bool isUUIDString(const std::string& text)
{
    if (text.size() != 36)
    {
        return false;
    }
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23)
        {
            if (c != '-')
            {
                return false;
            }
        }
        else if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')))
        {
            return false;
        }
    }
    return true;
}

void scheduleLocalNotification(const std::string& message, int seconds, const std::string& sound, int badge,
                               int tag)
{
    CLocalNotificationRecorder::Entry entry;
    entry.tag = tag;
    // Both parts are widened to 64 bits before the addition, so a late time plus a long delay
    // cannot wrap at 32 bits. A negative delay counts as 0 and gives the current time.
    entry.fireTime = static_cast<uint64_t>(CSavedataUtility::getCurrentTime()) +
                     static_cast<uint64_t>(seconds > 0 ? seconds : 0);
    entry.text = message;
    entry.sound = sound;
    // The badge number travels with the entry; scheduling does not change the current badge.
    entry.badge = badge;
    CLocalNotificationRecorder::schedule(entry);
}

void cancelLocalNotification(int tag)
{
    CLocalNotificationRecorder::cancel(tag);
}

void cancelAllLocalNotifications()
{
    for (const CLocalNotificationRecorder::Entry& entry : CLocalNotificationRecorder::readEntries())
    {
        CLocalNotificationRecorder::cancel(entry.tag);
    }
}

void clearApplicationBadge()
{
    s_badge = 0;
}

int getApplicationBadge()
{
    return s_badge;
}

void registerNotificationSettings() {}

bool openSupportMail(const std::string& recipient, const std::string& appName, const std::string& supportId)
{
    const std::string subject = appName + " Support";
    // The two leading line breaks leave room above the device facts for the player's own words.
    const std::string body = "\n\n" + appName + " (v" + getAppVersion() +
                             ")\nDevice: " + getDeviceModelName() + "\nSystem: " + getSystemVersionString() +
                             "\nSupportID: " + supportId;
    // Each part is encoded separately, so only the "?", "=" and "&" written here act as
    // separators. An "&" in the app name becomes %26 and cannot start another field.
    const std::string url = "mailto:" + percentEncoded(recipient) + "?subject=" + percentEncoded(subject) +
                            "&body=" + percentEncoded(body);
    if (!openURL(url))
    {
        engine::MessageBox("短信功能无法使用。", "短信初始化错误");
        return false;
    }
    return true;
}

bool shareOnTwitter(const std::string& text, const std::string& imagePath)
{
    engine::log("Share: %s", text.c_str());
    if (!imagePath.empty())
    {
        std::ifstream file(imagePath, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        const std::string target =
            engine::FileUtils::getInstance()->getWritablePath() + "shared_screenshot.jpg";
        // The iterators read the stream's buffer directly and leave its state flags alone, so the
        // file test tells whether opening failed, and the empty test catches a file that gave no
        // bytes. A failed write takes the same branch.
        if (!file || bytes.empty() ||
            !engine::FileUtils::writeFileAtomically(target, bytes.data(), bytes.size()))
        {
            engine::log("Share: the image %s cannot be read; shared without it", imagePath.c_str());
        }
        else
        {
            // Recorded only after the write succeeded. A share without an image, or with one that
            // failed, leaves the earlier path in place.
            s_sharedImagePath = target;
            engine::log("Share: image written to %s", target.c_str());
        }
    }
    // Also reached when the image could not be copied: the text alone counts as a share.
    if (s_shareDelegate)
    {
        s_shareDelegate->onShareMessageSucceeded();
    }
    return false;
}

void setShareMessageDelegate(CShareMessageDelegate* delegate)
{
    s_shareDelegate = delegate;
}

std::string getSharedImagePath()
{
    return s_sharedImagePath;
}

unsigned getUTF8CharacterCount(const std::string& text)
{
    std::u16string units;
    if (!engine::StringUtils::UTF8ToUTF16(text, units))
    {
        return 0;
    }
    // A character outside the basic plane counts as 2, so "a" followed by one emoji gives 3.
    return static_cast<unsigned>(units.size());
}

std::string substringByCharacters(const std::string& text, unsigned location, unsigned length)
{
    std::u16string units;
    if (!engine::StringUtils::UTF8ToUTF16(text, units))
    {
        return std::string();
    }
    const size_t total = units.size();
    // A range that runs past the end is not shortened: 5 units with location 3 and length 3 need
    // 6, so the whole text comes back.
    if (static_cast<size_t>(location) + length > total)
    {
        return text;
    }
    size_t begin = location;
    size_t end = begin + length;
    // Never cut a character outside the basic plane in half: that would not be text any more.
    if (begin > 0 && begin < total && units[begin] >= 0xDC00 && units[begin] <= 0xDFFF)
    {
        // The start fell on the second half of a pair, so it steps back to the first. In "a",
        // emoji, "b" (4 units), location 2 with length 1 moves the start to 1 and returns the
        // whole emoji.
        --begin;
    }
    if (end > 0 && end < total && units[end - 1] >= 0xD800 && units[end - 1] <= 0xDBFF)
    {
        // The last unit taken is the first half of a pair, so its second half is added. In the
        // same text, location 0 with length 2 moves the end to 3 and returns "a" and the emoji.
        ++end;
    }
    std::string out;
    engine::StringUtils::UTF16ToUTF8(units.substr(begin, end - begin), out);
    return out;
}

void onBackKeyPressed() {}
