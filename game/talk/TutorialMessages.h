#pragma once

#include "game/savedata/SavedataServices.h"
#include "game/talk/CTalkWindow.h"

#include <vector>

// The steps of tutorial talk `talkId` (1 to 43) in their order, none of them with a callback; an empty list
// for 43 and for ids outside the script.
std::vector<CTalkWindow::CMessageUnit> getTutorialMessages(unsigned talkId);

// Plays the tutorial talks that the save-data access point starts, in the talk window on the running scene.
class CTutorialTalkPresenter : public ITutorialTalkPresenter
{
public:
    void showTutorialTalk(unsigned talkId, unsigned characterId, bool fadeVisible,
                          std::function<void()> onClosed) override;

    // Makes the one presenter the access point's (the application does it at start).
    static void install();
};
