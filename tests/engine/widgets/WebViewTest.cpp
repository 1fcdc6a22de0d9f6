/*
 * Drives a web view wrapper with no real browser and checks what it would launch, which events it
 * reports and what it logs. The fixture hooks the URL opener, the log and the wrapper's two load
 * callbacks, and each hook appends to a vector that the tests compare. Reports arrive on a later
 * frame, so a test loads, steps one frame and only then reads the vectors. Tests that run several
 * cases clear the vectors in between, so that an old entry cannot satisfy a new check.
 */
#include "engine/widgets/UIWebViewWrapper.h"

#include "engine/core/Log.h"
#include "engine/director/Director.h"
#include "engine/platform/UrlOpener.h"
#include "engine/scene/Scene.h"
#include "support/HeadlessApp.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace engine;

namespace
{

// Loads are opened through the URL opener: the launcher here records what would be spawned.
class WebViewTest : public qxtest::HeadlessAppTest
{
protected:
    WebViewTest() : qxtest::HeadlessAppTest(64, 64) {}

    void SetUp() override
    {
        qxtest::HeadlessAppTest::SetUp();
        Director::getInstance()->runWithScene(Scene::create());
        app->stepFrames(1);
        UrlOpener::setLauncher(
            [this](const std::vector<std::string>& arguments)
            {
                launched.push_back(arguments);
                return true;
            });
        setLogForwarder([this](const std::string& line) { logged.push_back(line); });
        wrapper.setDidFinishLoading([this](const std::string& url) { events.push_back("finished " + url); });
        wrapper.setDidFailLoading([this](const std::string& url) { events.push_back("failed " + url); });
    }

    void TearDown() override
    {
        // Both hooks are global and capture this fixture, so they come off before it is destroyed;
        // left in place, a later log line or launch would write into dead vectors.
        setLogForwarder(nullptr);
        UrlOpener::setLauncher(nullptr);
        qxtest::HeadlessAppTest::TearDown();
    }

    // Searches every line logged since `logged` was last cleared, so a caller that wants one
    // load's answer clears it first.
    bool loggedRefusal() const
    {
        for (const std::string& line : logged)
        {
            if (line.find("refused") != std::string::npos)
            {
                return true;
            }
        }
        return false;
    }

    UIWebViewWrapper wrapper;
    std::vector<std::vector<std::string>> launched;
    std::vector<std::string> events;
    std::vector<std::string> logged;
};

TEST_F(WebViewTest, HttpPagesOpenInTheBrowserThroughAnArgumentVector)
{
    // The space and semicolon would split this URL in a shell; it has to arrive whole as the
    // single argument after the program name.
    wrapper.loadUrl("https://example.org/a?b=1;rm -rf /");
    EXPECT_TRUE(events.empty()); // reported between frames
    app->stepFrames(1);
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0], (std::vector<std::string>{"xdg-open", "https://example.org/a?b=1;rm -rf /"}));
    EXPECT_EQ(events, (std::vector<std::string>{"finished https://example.org/a?b=1;rm -rf /"}));

    wrapper.loadUrl("http://example.org/two");
    app->stepFrames(1);
    EXPECT_TRUE(wrapper.canGoBack());
    wrapper.goBack();
    // History moves show in currentURL at once, with no frame stepped.
    EXPECT_EQ(wrapper.currentURL(), "https://example.org/a?b=1;rm -rf /");
    EXPECT_TRUE(wrapper.canGoForward());
    wrapper.goForward();
    EXPECT_EQ(wrapper.currentURL(), "http://example.org/two");
}

TEST_F(WebViewTest, OtherSchemesAreRefusedWithALoggedError)
{
    // The last case has a scheme that is accepted for local paths, and is refused for naming a
    // remote host.
    for (const std::string url :
         {"ftp://example.org/x", "javascript:alert(1)", "mailto:a@example.org", "data:text/html,<b>x</b>",
          "no scheme at all", "file://remote.host/etc/passwd"})
    {
        SCOPED_TRACE(url);
        logged.clear();
        events.clear();
        wrapper.loadUrl(url);
        app->stepFrames(1);
        EXPECT_TRUE(loggedRefusal());
        EXPECT_EQ(events, (std::vector<std::string>{"failed " + url}));
    }
    // `launched` is not cleared in the loop, so this one check covers all the URLs.
    EXPECT_TRUE(launched.empty());
}

TEST_F(WebViewTest, FilesAndHtmlTextOpenAsLocalFiles)
{
    qxtest::TemporaryFolder folder;
    const std::string page = folder.path() + "my page.html";
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // load.
    std::ofstream(page) << "<p>hello</p>";
    wrapper.loadFile(page);
    app->stepFrames(1);
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0][1], "file://" + folder.path() + "my%20page.html");
    ASSERT_EQ(events.size(), 1u);

    // HTML text goes to a temporary file whose content is the text.
    launched.clear();
    events.clear();
    // This relies on the loadFile above: a text load on a fresh wrapper is dropped.
    wrapper.loadHTMLString("<h1>Title</h1>", "https://example.org/base/");
    app->stepFrames(1);
    ASSERT_EQ(launched.size(), 1u);
    const std::string url = launched[0][1];
    ASSERT_EQ(url.rfind("file://", 0), 0u);
    std::ifstream written(url.substr(7));
    std::stringstream content;
    content << written.rdbuf();
    EXPECT_EQ(content.str(), "<h1>Title</h1>");
    // The report carries the base URL, not the temporary file's.
    EXPECT_EQ(events, (std::vector<std::string>{"finished https://example.org/base/"}));

    // A missing file fails.
    events.clear();
    wrapper.loadFile(folder.path() + "missing.html");
    app->stepFrames(1);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].rfind("failed ", 0), 0u);
}

TEST_F(WebViewTest, LoadsOfTextNeedAWebViewFirst)
{
    wrapper.loadHTMLString("<p>x</p>", "");
    Data data;
    wrapper.loadData(data, "text/html", "utf-8", "");
    app->stepFrames(1);
    EXPECT_FALSE(wrapper.hasWebView());
    EXPECT_TRUE(launched.empty());
    EXPECT_TRUE(events.empty());

    // Setting a frame creates the web view; from here a text load gets an answer, if only a
    // failure.
    wrapper.setFrameWithX(1, 2, 3, 4);
    EXPECT_TRUE(wrapper.hasWebView());
    EXPECT_EQ(wrapper.frame().size.height, 4.0f);
    wrapper.loadData(data, "application/x-desktop", "", "");
    app->stepFrames(1);
    EXPECT_TRUE(launched.empty());
    EXPECT_EQ(events, (std::vector<std::string>{"failed about:blank"}));
}

TEST_F(WebViewTest, TheScriptSchemeGoesToTheBridgeAndTheDecisionCanCancel)
{
    std::vector<std::string> bridged;
    std::vector<std::string> asked;
    wrapper.setJavascriptInterfaceScheme("quorax");
    wrapper.setOnJsCallback([&bridged](const std::string& url) { bridged.push_back(url); });
    wrapper.setShouldStartLoading(
        [&asked](const std::string& url)
        {
            asked.push_back(url);
            return url.find("blocked") == std::string::npos;
        });
    wrapper.loadUrl("quorax://share?text=hi");
    wrapper.loadUrl("https://example.org/blocked");
    wrapper.loadUrl("https://example.org/ok");
    app->stepFrames(1);
    EXPECT_EQ(bridged, (std::vector<std::string>{"quorax://share?text=hi"}));
    // The bridged URL is absent here: the script scheme is taken out before the decision callback
    // is asked.
    EXPECT_EQ(asked, (std::vector<std::string>{"https://example.org/blocked", "https://example.org/ok"}));
    // A cancelled load reports neither finished nor failed.
    EXPECT_EQ(events, (std::vector<std::string>{"finished https://example.org/ok"}));
    EXPECT_EQ(launched.size(), 1u);
}

TEST_F(WebViewTest, StopDropsTheReportAndADestroyedWrapperReportsNothing)
{
    wrapper.loadUrl("https://example.org/");
    wrapper.stopLoading();
    app->stepFrames(1);
    EXPECT_TRUE(events.empty());

    int reports = 0;
    {
        UIWebViewWrapper other;
        other.setDidFinishLoading([&reports](const std::string&) { ++reports; });
        // The wrapper dies before the frame that would deliver its report, while `reports`
        // outlives it to catch a late call.
        other.loadUrl("https://example.org/");
    }
    app->stepFrames(1);
    EXPECT_EQ(reports, 0);
}

} // namespace
