#include "game/talk/TutorialMessages.h"

#include "game/savedata/CSavedataUser.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/savedata/TutorialTalks.h"
#include "game/talk/TutorialTalkTable.h"

std::vector<CTalkWindow::CMessageUnit> getTutorialMessages(unsigned talkId)
{
    std::vector<CTalkWindow::CMessageUnit> messages;
    const TutorialTalkSteps talk = getTutorialTalkSteps(talkId);
    messages.reserve(talk.count);
    for (size_t i = 0; i < talk.count; ++i)
    {
        messages.emplace_back(talk.steps[i].speaker, talk.steps[i].text, std::function<void()>());
    }
    return messages;
}

void CTutorialTalkPresenter::showTutorialTalk(unsigned talkId, unsigned characterId, bool fadeVisible,
                                              std::function<void()> onClosed)
{
    // The guide's power and the item book explain what their pointers would have pointed to: once either
    // has been told, its shorter pointer is never shown.
    if (talkId == TutorialTalk::kGuidePower)
    {
        CSavedataUtility::sharedSavedataUser()->setTutorialFlag(TutorialTalk::kGuideIntroduction, true);
    }
    else if (talkId == TutorialTalk::kItemBook)
    {
        CSavedataUtility::sharedSavedataUser()->setTutorialFlag(TutorialTalk::kTempleBook, true);
    }
    CTalkWindow* window = CTalkWindow::createOnRunningScene();
    if (window == nullptr)
    {
        // No window can open: the talk counts as over, so whatever waits for it goes on.
        if (onClosed)
        {
            onClosed();
        }
        return;
    }
    window->setup(characterId, getTutorialMessages(talkId), std::move(onClosed));
    window->setFadeVisible(fadeVisible);
    window->show(true);
}

void CTutorialTalkPresenter::install()
{
    static CTutorialTalkPresenter presenter;
    CSavedataUtility::setTutorialTalkPresenter(&presenter);
}
