#pragma once

#include <string>
#include <vector>

// Told when a share was posted. The map scene sets itself while it is shown (a share there earns its bonus);
// the temple clears it.
class CShareMessageDelegate
{
public:
    virtual void onShareMessageSucceeded() = 0;

protected:
    ~CShareMessageDelegate() = default;
};

// The game's way to the platform's services: links, device facts, local notifications, badge, support mail,
// share, and text measured in UTF-16 units as the platform counts them. Main thread only.

// Opens an http, https or mailto link with the desktop's handler; anything else is refused with a log line.
bool openURL(const std::string& url);
// The store's user-review page of this game (a web link to the store here); false when nothing opened it.
bool openReviewPage();
std::string getReviewPageURL();

std::string getAppVersion();
// The device's marketing name (the model identifier where the table has none).
std::string getDeviceModelName();
// The system's name and version joined by one blank.
std::string getSystemVersionString();
// A new random UUID: 36 characters, upper-case hexadecimal digits in groups 8-4-4-4-12.
std::string createUUIDString();
// True for text of that form (either case).
bool isUUIDString(const std::string& text);

// Local notifications, kept by tag: here the save data's notification recorder (a JSON file in the
// writable path).
void scheduleLocalNotification(const std::string& message, int seconds, const std::string& sound, int badge,
                               int tag);
void cancelLocalNotification(int tag);
void cancelAllLocalNotifications();
void clearApplicationBadge();
void registerNotificationSettings();

int getApplicationBadge();

// Opens a mail to the support address with the device facts in the body (a mailto link here); false when no
// mail program could be opened.
bool openSupportMail(const std::string& recipient, const std::string& appName, const std::string& supportId);
// Shares text and an image. There is no share sheet here: the image is written beside the game's data, the
// text logged, and the share counts as posted. Returns whether a share sheet opened (never here), so that
// the caller can tell the player where the share went.
bool shareOnTwitter(const std::string& text, const std::string& imagePath);
void setShareMessageDelegate(CShareMessageDelegate* delegate);
// Where the last share's image went.
std::string getSharedImagePath();

// The number of UTF-16 units of the UTF-8 text (0 for text that is not UTF-8).
unsigned getUTF8CharacterCount(const std::string& text);
// The part at location and length counted in UTF-16 units, as UTF-8; the whole text when it holds fewer than
// location + length units. A bound inside a surrogate pair takes the whole character.
std::string substringByCharacters(const std::string& text, unsigned location, unsigned length);

void onBackKeyPressed();

// The marketing name of a model identifier ("iPad4,9" gives "iPad mini 3G (Cellular)"); an identifier that
// is not in the table is returned unchanged; simulators by screen width.
std::string modelNameForModelIdentifier(const std::string& identifier);
