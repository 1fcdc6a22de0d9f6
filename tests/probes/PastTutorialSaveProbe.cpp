// Writes, into the save folder (XDG_DATA_HOME), the save of a player who has finished the basic tutorial: the
// game then saves its progress whenever it goes to the background. Status 0 when written.
#include "engine/platform/PlatformPaths.h"
#include "game/savedata/CSavedataUser.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/savedata/TutorialTalks.h"

#include <cstdio>

int main()
{
    if (!engine::PlatformPaths::createFolders())
    {
        std::fprintf(stderr, "past_tutorial_save: no save folder\n");
        return 1;
    }
    CSavedataUtility* save = CSavedataUtility::sharedInstance();
    save->createParts();
    save->load();
    CSavedataUtility::sharedSavedataUser()->setTutorialFlag(TutorialTalk::kBasicTutorialDone, true);
    if (!save->save(true))
    {
        std::fprintf(stderr, "past_tutorial_save: the save was not written\n");
        return 1;
    }
    return 0;
}
