/*
 * Turns a talk id into message steps from the compiled table and plays them in a talk window. The
 * steps are fetched and checked before a window is created, so an unknown id leaves nothing on
 * screen.
 */
#include "game/story/StoryTalk.h"

#include "engine/core/Log.h"
#include "game/story/StoryTalkTable.h"

std::vector<CTalkWindow::CMessageUnit> getStoryMessages(unsigned talkId, const std::function<void()>& hop)
{
    std::vector<CTalkWindow::CMessageUnit> messages;
    const TutorialTalkSteps talk = getStoryTalkSteps(talkId);
    messages.reserve(talk.count);
    for (size_t i = 0; i < talk.count; ++i)
    {
        const TalkStepText& step = talk.steps[i];
        messages.emplace_back(step.speaker, step.text, step.hop ? hop : std::function<void()>());
    }
    return messages;
}

CTalkWindow* showStoryTalk(unsigned talkId, const std::function<void()>& hop, std::function<void()> done)
{
    std::vector<CTalkWindow::CMessageUnit> messages = getStoryMessages(talkId, hop);
    if (messages.empty())
    {
        // A talk window never opens without steps: the script and the scene disagree.
        engine::log("Story: no talk %u", talkId);
        return nullptr;
    }
    CTalkWindow* window = CTalkWindow::createOnRunningScene();
    if (window == nullptr)
    {
        return nullptr;
    }
    // Character 0 brings nobody in, so the first message starts as soon as the window's frame has
    // opened.
    window->setup(0, messages, std::move(done));
    window->setFadeVisible(false);
    window->show(true);
    return window;
}
