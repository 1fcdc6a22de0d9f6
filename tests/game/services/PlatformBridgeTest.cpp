/*
 * Checks the free functions that stand between the game and the platform: device names and UUIDs,
 * text cut in UTF-16 units, links and mail, sharing, local notifications and analytics. Nothing
 * leaves the process: the launcher is replaced by one that records its arguments, and files go to
 * a temporary folder. Paths, settings, launcher, share listener and time source are shared by the
 * whole process, so whatever a test sets has to be put back before the next one runs.
 */
#include "game/services/PlatformBridge.h"
#include "game/savedata/CLocalNotificationRecorder.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/services/Analytics.h"

#include "engine/platform/MessageBox.h"
#include "engine/platform/PlatformPaths.h"
#include "engine/platform/PlatformSettings.h"
#include "engine/platform/UrlOpener.h"
#include "support/HeadlessApp.h"

#include <gtest/gtest.h>
#include <picojson.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// Reads the bytes unchanged. A file that cannot be opened gives an empty string, so comparisons
// with expected content fail.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A writable and a caches folder of its own, and every launch of the URL opener recorded.
class PlatformBridgeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(engine::PlatformPaths::setWritablePath(mFolder.path() + "data/"));
        ASSERT_TRUE(engine::PlatformPaths::setCachesPath(mFolder.path() + "caches/"));
        // The lambda reads mLaunchSucceeds at each call, so a test can make later launches fail
        // without setting a new launcher.
        engine::UrlOpener::setLauncher(
            [this](const std::vector<std::string>& arguments)
            {
                mLaunches.push_back(arguments);
                return mLaunchSucceeds;
            });
        engine::MessageBoxLog::clear();
    }

    void TearDown() override
    {
        // The launcher holds a pointer to this fixture and must not outlive it. The share listener
        // is cleared here as well, because a test that stops at an ASSERT would leave its local
        // recorder registered.
        engine::UrlOpener::setLauncher(nullptr);
        setShareMessageDelegate(nullptr);
        engine::PlatformPaths::reset();
        engine::PlatformSettings::reset();
    }

    qxtest::TemporaryFolder mFolder;
    std::vector<std::vector<std::string>> mLaunches;
    bool mLaunchSucceeds = true;
};

TEST(DeviceNameTest, ModelIdentifiersMapToMarketingNames)
{
    // Different identifiers may share a name, an unknown one such as "iPhone9,9" comes back
    // unchanged, and the two processor names stand for the simulator.
    const struct
    {
        const char* identifier;
        const char* name;
    } cases[] = {
        {"iPhone1,1", "iPhone 1G"},
        {"iPhone7,2", "iPhone 6"},
        {"iPad4,8", "iPad mini 3G (Cellular)"},
        {"iPad4,9", "iPad mini 3G (Cellular)"},
        {"iPod5,1", "iPod touch 5G"},
        {"iPad2,5", "iPad mini 1G (Wi-Fi)"},
        {"iPhone9,9", "iPhone9,9"},
        {"Linux", "Linux"},
        {"", ""},
        {"i386", "iPhone Simulator"},
        {"x86_64", "iPhone Simulator"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(modelNameForModelIdentifier(c.identifier), c.name) << c.identifier;
    }
    // For a simulator the name follows the idiom, since the processor name does not tell phone
    // from tablet. This test has no fixture to clean up after it, so it resets the settings
    // itself.
    engine::PlatformSettings::setIdiom(engine::PlatformSettings::Idiom::Tablet);
    EXPECT_EQ(modelNameForModelIdentifier("x86_64"), "iPad Simulator");
    engine::PlatformSettings::reset();
    EXPECT_EQ(getDeviceModelName(), "Linux");
    EXPECT_EQ(getSystemVersionString().rfind("Linux ", 0), 0u);
}

TEST(DeviceNameTest, UUIDsAreUpperCaseVersion4AndDistinct)
{
    std::set<std::string> seen;
    for (int i = 0; i < 50; ++i)
    {
        const std::string id = createUUIDString();
        ASSERT_TRUE(isUUIDString(id)) << id;
        // In the 8-4-4-4-12 layout, index 14 (8 + 1 + 4 + 1) is the first digit of the third
        // group, which holds the version. Index 19 starts the fourth group, whose top two bits are
        // 10 and so allow only 8, 9, A or B.
        EXPECT_EQ(id[14], '4');
        EXPECT_NE(std::string("89AB").find(id[19]), std::string::npos) << id;
        for (char c : id)
        {
            EXPECT_FALSE(c >= 'a' && c <= 'z') << id;
        }
        seen.insert(id);
    }
    // A set drops duplicates, so 50 entries mean that no two ids were equal.
    EXPECT_EQ(seen.size(), 50u);
    EXPECT_FALSE(isUUIDString(""));
    // One bad character each: a last digit that is not hexadecimal, then a '+' where a hyphen
    // belongs.
    EXPECT_FALSE(isUUIDString("12345678-1234-1234-1234-12345678901G"));
    EXPECT_FALSE(isUUIDString("12345678+1234-1234-1234-123456789012"));
    // The check is looser than the generator: lower case and a version digit other than 4 pass.
    EXPECT_TRUE(isUUIDString("12345678-abcd-1234-ABCD-123456789012"));
}

TEST(TextUnitsTest, CountsAndCutsInUtf16Units)
{
    const std::string three = "神殿羽";
    EXPECT_EQ(getUTF8CharacterCount(three), 3u);
    EXPECT_EQ(getUTF8CharacterCount("a\xF0\x9F\x98\x80"), 3u); // U+1F600 counts as two units
    // A byte that cannot occur in UTF-8 makes the count 0 and not an error.
    EXPECT_EQ(getUTF8CharacterCount("\xFF"), 0u);
    // The arguments are a start and a length. Here 1 + 5 = 6 runs past the 3 units, and the whole
    // text comes back, not the part from the start onwards.
    EXPECT_EQ(substringByCharacters(three, 1, 5), three);
    // Start 1 and length 2 end exactly at 3, so this range fits and is cut.
    EXPECT_EQ(substringByCharacters(three, 1, 2), "殿羽");
    EXPECT_EQ(substringByCharacters(three, 0, 0), "");
    // A bound inside a pair keeps the whole character rather than half of one.
    const std::string smile = "a\xF0\x9F\x98\x80"
                              "b";
    // Units 0 and 1 are "a" and the first half of the pair. The end moves out to take in the other
    // half, which gives 1 + 4 = 5 bytes.
    EXPECT_EQ(substringByCharacters(smile, 0, 2), smile.substr(0, 5));
    // Unit 2 is the second half of the pair, so the start moves back to unit 1 and only the "a" is
    // left out.
    EXPECT_EQ(substringByCharacters(smile, 2, 2), smile.substr(1));
}

TEST_F(PlatformBridgeTest, LinksOpenThroughTheOpenerOnlyForWebAndMail)
{
    EXPECT_TRUE(openURL("https://example.invalid/a?b=c&d"));
    EXPECT_FALSE(openURL("file:///etc/passwd"));
    EXPECT_FALSE(openURL("itms-apps://itunes.apple.com/app"));
    // The scheme is allowed here, but the characters in the address are not.
    EXPECT_FALSE(openURL("https://x.invalid/$(reboot)\n"));
    ASSERT_EQ(mLaunches.size(), 1u);
    // The address is an argument of its own, so its '&' arrives as it is. The count of one shows
    // that the three refused links never got to the launcher.
    EXPECT_EQ(mLaunches[0], (std::vector<std::string>{"xdg-open", "https://example.invalid/a?b=c&d"}));

    engine::PlatformSettings::setValue("StoreAppId", "123456789");
    openReviewPage();
    ASSERT_EQ(mLaunches.size(), 2u);
    EXPECT_EQ(mLaunches[1][1], "https://itunes.apple.com/WebObjects/MZStore.woa/wa/"
                               "viewContentsUserReviews?type=Purple+Software&id=123456789");
}

TEST_F(PlatformBridgeTest, SupportMailIsAnEncodedMailtoLinkOrAMessage)
{
    openSupportMail("help@quorax.invalid", "Quorax 女神", "S-1&2");
    ASSERT_EQ(mLaunches.size(), 1u);
    const std::string url = mLaunches[0][1];
    EXPECT_EQ(
        url.rfind("mailto:help%40quorax.invalid?subject=Quorax%20%E5%A5%B3%E7%A5%9E%20Support&body=", 0), 0u)
        << url;
    // The '&' of the support id must become %26, or a mail program would take what follows as
    // another field of the link.
    EXPECT_NE(url.find("SupportID%3A%20S-1%262"), std::string::npos) << url;
    EXPECT_EQ(url.find('\n'), std::string::npos);
    EXPECT_TRUE(engine::MessageBoxLog::getEntries().empty());

    // With the launcher failing, the player gets a message box in place of the mail program.
    mLaunchSucceeds = false;
    openSupportMail("help@quorax.invalid", "Quorax", "-");
    ASSERT_EQ(engine::MessageBoxLog::getEntries().size(), 1u);
    EXPECT_EQ(engine::MessageBoxLog::getEntries()[0].message, "短信功能无法使用。");
    EXPECT_EQ(engine::MessageBoxLog::getEntries()[0].title, "短信初始化错误");
}

class ShareRecorder : public CShareMessageDelegate
{
public:
    void onShareMessageSucceeded() override { ++posts; }
    int posts = 0;
};

TEST_F(PlatformBridgeTest, ShareWritesTheImageAndTellsTheListener)
{
    const std::string image = mFolder.path() + "screenshot.jpg";
    // The temporary stream closes at the end of the statement, so the image is complete on disk
    // before it is shared.
    std::ofstream(image, std::ios::binary) << "JPEGBYTES";
    ShareRecorder recorder;
    setShareMessageDelegate(&recorder);
    shareOnTwitter("女神的大地 #quorax", image);
    EXPECT_EQ(recorder.posts, 1);
    ASSERT_FALSE(getSharedImagePath().empty());
    EXPECT_EQ(readFile(getSharedImagePath()), "JPEGBYTES");

    setShareMessageDelegate(nullptr);
    // Neither a listener nor an image is given, and the call must cope with both; the old recorder
    // hears nothing.
    shareOnTwitter("no listener", "");
    EXPECT_EQ(recorder.posts, 1);
}

TEST_F(PlatformBridgeTest, NotificationsAreKeptOnePerTag)
{
    // A fixed clock makes fire times exact: 1000 plus a delay of 120 gives the 1120 expected
    // below.
    CSavedataUtility::setTimeSource([] { return 1000u; });
    scheduleLocalNotification("first", 60, "", 1, 3);
    scheduleLocalNotification("other", 10, "bell.caf", 2, 4);
    // The last argument is the tag. This call reuses tag 3, so it replaces "first" and goes to the
    // end of the list, behind the entry with tag 4.
    scheduleLocalNotification("second", 120, "", 1, 3);
    auto entries = CLocalNotificationRecorder::readEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].tag, 4);
    EXPECT_EQ(entries[0].sound, "bell.caf");
    EXPECT_EQ(entries[1].tag, 3);
    EXPECT_EQ(entries[1].text, "second");
    EXPECT_EQ(entries[1].fireTime, 1120u);
    cancelLocalNotification(4);
    EXPECT_EQ(CLocalNotificationRecorder::readEntries().size(), 1u);
    scheduleLocalNotification("again", 5, "", 1, 5);
    cancelAllLocalNotifications();
    EXPECT_TRUE(CLocalNotificationRecorder::readEntries().empty());
    clearApplicationBadge();
    EXPECT_EQ(getApplicationBadge(), 0);
    // The fixture does not restore the time source, so the test has to.
    CSavedataUtility::setTimeSource(nullptr);
}

TEST_F(PlatformBridgeTest, AnalyticsHitsAreJsonLinesWithoutIds)
{
    engine::PlatformSettings::setValue("AnalyticsPropertyId", "UA-12345678-9");
    engine::PlatformSettings::setValue("CrashReporterKey", "feedfacefeedfacefeedfacefeedfacefeedface");
    startAnalytics();
    sendAnalyticsScreenView("神殿画面");
    sendAnalyticsCommonEvent("倒回时间");
    sendAnalyticsEvent("女神的考验", "超难", "成功", 3);

    const std::string text = readFile(getAnalyticsLogPath());
    // Both ids were set before the start, so their absence shows that they are kept out of the log
    // and not merely unset.
    EXPECT_EQ(text.find("UA-12345678-9"), std::string::npos);
    EXPECT_EQ(text.find("feedface"), std::string::npos);
    std::vector<picojson::object> hits;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
    {
        picojson::value value;
        ASSERT_TRUE(picojson::parse(value, line).empty()) << line;
        ASSERT_TRUE(value.is<picojson::object>());
        hits.push_back(value.get<picojson::object>());
    }
    // One line for the start and one for each of the three calls after it.
    ASSERT_EQ(hits.size(), 4u);
    EXPECT_EQ(hits[0]["type"].to_str(), "start");
    EXPECT_EQ(hits[1]["screen"].to_str(), "神殿画面");
    // A common event names only its action; the category is filled in for it, and its value is 0.
    EXPECT_EQ(hits[2]["category"].to_str(), "共通");
    EXPECT_EQ(hits[2]["action"].to_str(), "倒回时间");
    EXPECT_EQ(hits[2].count("label"), 0u); // an empty label is no label
    EXPECT_EQ(hits[2]["value"].get<double>(), 0.0);
    EXPECT_EQ(hits[2]["dimension1"].to_str(), "Linux");
    EXPECT_EQ(hits[3]["label"].to_str(), "成功");
    EXPECT_EQ(hits[3]["value"].get<double>(), 3.0);
}

} // namespace
