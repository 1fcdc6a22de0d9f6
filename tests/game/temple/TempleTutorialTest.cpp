/*
 * Checks which tutorial talks and prompts the temple brings up for a given save. A recording
 * presenter takes the place of the talk window and keeps each talk's id and closing callback, so
 * the test decides when a talk ends. The fixture turns the finished save of its base class back
 * into one near the start of the tutorial. Each test then sets the flags it needs, enters the
 * temple, lets a frame pass and reads the recorded talks, the save's prompt marks and the message
 * window in the cockpit.
 */
#include "TempleTestSupport.h"

#include "engine/director/Director.h"
#include "engine/platform/linux/TextRasterizer.h"
#include "engine/text/Label.h"
#include "game/savedata/SavedataServices.h"
#include "game/ui/CMessageWindow.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// The talks the rules open, in order; each can be closed by the test.
class RecordingTalks : public ITutorialTalkPresenter
{
public:
    // The callback is stored instead of run, so a talk stays open until closeLast(). Both lists
    // grow together: the same index means the same talk.
    void showTutorialTalk(unsigned talkId, unsigned, bool, std::function<void()> onClosed) override
    {
        talks.push_back(talkId);
        closers.push_back(std::move(onClosed));
    }

    // Needs at least one recorded talk, since back() on an empty vector is undefined. The entry
    // stays in the list, so a second call would run the same callback again.
    void closeLast()
    {
        // Copied first: the callback may open another talk, and the push_back could then move the
        // vector's storage while the stored function is still running.
        std::function<void()> close = closers.back();
        if (close)
            close();
    }

    std::vector<unsigned> talks;
    std::vector<std::function<void()>> closers;
};

class TempleTutorialTest : public templetest::TempleTest
{
protected:
    void SetUp() override
    {
        TempleTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so it has to be asked
        // for here.
        if (HasFatalFailure())
            return;
        CSavedataUtility::setTutorialTalkPresenter(&talks);
        for (unsigned flag = 1; flag <= CSavedataUser::kTutorialFlagCount; ++flag)
        {
            // The base fixture has set every flag; this clears all of them but 9.
            user()->setTutorialFlag(flag, flag == 9);
        }
        user()->setNotify(false);
        user()->setReview(false);
    }

    void TearDown() override
    {
        // The presenter is a member of this fixture, so the pointer must be gone before the
        // fixture is destroyed.
        CSavedataUtility::setTutorialTalkPresenter(nullptr);
        TempleTest::TearDown();
    }

    // Looks at the direct children of the cockpit node only and returns the first message window,
    // or null if there is none.
    CMessageWindow* openMessage(CTempleScene* scene)
    {
        for (engine::Node* node : scene->getCockpitNode()->getChildren())
        {
            if (auto* window = dynamic_cast<CMessageWindow*>(node))
                return window;
        }
        return nullptr;
    }

    RecordingTalks talks;
};

TEST_F(TempleTutorialTest, TheFirstEntryTellsTalkOneOnlyAndTheNextAsksForNotifications)
{
    CTempleScene* scene = enterTemple();
    frames(1);
    ASSERT_EQ(talks.talks, std::vector<unsigned>{1});
    EXPECT_EQ(openMessage(scene), nullptr);
    EXPECT_FALSE(user()->isNotify());
    talks.closeLast();

    scene->checkTutorial();
    EXPECT_EQ(talks.talks, std::vector<unsigned>{1});
    // The mark means that the question was put, not how it was answered: it is set although
    // nothing has been tapped.
    EXPECT_TRUE(user()->isNotify());
    EXPECT_NE(openMessage(scene), nullptr);
}

// Each page of the question lies in the window's text box as it is written: line for line, none of its lines
// wrapped (so no word is cut and no comma starts a line), all of them within the box's height.
TEST_F(TempleTutorialTest, TheNotificationQuestionFitsItsBoxLineForLine)
{
    user()->setTutorialFlag(1, true);
    CTempleScene* scene = enterTemple();
    frames(1);
    scene->checkTutorial();
    CMessageWindow* question = openMessage(scene);
    ASSERT_NE(question, nullptr);
    ASSERT_EQ(question->getPages().size(), 3u);
    engine::Label* text = question->getLayout()->getTextLabel();
    // The label measures in design units and the rasterizer in pixels, so font size and box are
    // both scaled before they are cut to whole numbers.
    const float scale = engine::Director::getInstance()->getContentScaleFactor();
    engine::TextRasterizer::Request request;
    request.fontName = text->getSystemFontName();
    request.fontSize = static_cast<int>(text->getSystemFontSize() * scale);
    request.constraintWidth = static_cast<int>(text->getDimensions().width * scale);
    request.constraintHeight = static_cast<int>(text->getDimensions().height * scale);
    for (const std::string& page : question->getPages())
    {
        SCOPED_TRACE(page);
        std::vector<std::string> written;
        std::istringstream lines(page);
        for (std::string line; std::getline(lines, line);)
            written.push_back(line);
        request.text = page;
        std::vector<std::string> shown;
        ASSERT_TRUE(engine::TextRasterizer::breakLines(request, shown));
        // A wrapped line would appear as an extra entry in shown, so comparing the whole lists
        // also catches a break in the wrong place.
        EXPECT_EQ(shown, written);
        int width = 0;
        int height = 0;
        ASSERT_TRUE(engine::TextRasterizer::measure(request, width, height));
        EXPECT_LE(height, request.constraintHeight);
    }
}

TEST_F(TempleTutorialTest, ARevivedVillageBringsTalkTwentyOneAndItsEndChecksAgain)
{
    user()->setTutorialFlag(1, true);
    // A small village (towns do not count).
    villages()->setLevel(31, 1);
    CTempleScene* scene = enterTemple();
    frames(1);
    // The talk goes ahead of the notification question, which is still unasked at this point.
    ASSERT_EQ(talks.talks, std::vector<unsigned>{21});
    talks.closeLast();
    // The check after talk 21 asks for notifications.
    EXPECT_TRUE(user()->isNotify());
    EXPECT_NE(openMessage(scene), nullptr);
}

TEST_F(TempleTutorialTest, TheReviewIsAskedOnceFromRankTwo)
{
    // These flags and the notification mark clear the way, so that nothing else is due and only
    // the rank decides about the review.
    for (unsigned flag : {1u, 21u, 22u, 25u})
    {
        user()->setTutorialFlag(flag, true);
    }
    user()->setNotify(true);
    CTempleScene* scene = enterTemple();
    frames(1);
    EXPECT_FALSE(user()->isReview());
    EXPECT_EQ(openMessage(scene), nullptr);

    user()->setRank(2);
    scene->checkTutorial();
    EXPECT_TRUE(user()->isReview());
    EXPECT_NE(openMessage(scene), nullptr);
    EXPECT_TRUE(talks.talks.empty());
}

} // namespace
