#pragma once

#include "game/map/CMapTutorial.h"

#include <functional>

class CFieldMap;
class CMapScene;

// The map scene's tutorial: reads the save into the tutorial's state, runs the rows of the ladder of talks
// (CMapTutorial) that are due, and does what each talk asks when it closes (notes, gifts, the hints on the
// field). It owns no state of its own: the save holds the tutorial's.
class CMapSceneTutorial
{
public:
    // The scene (its HUD, actions and special reward) and its field, built on its first entry.
    CMapSceneTutorial(CMapScene& scene, CFieldMap* const& fieldMap);

    void checkTutorial();

private:
    CMapTutorialState readTutorialState() const;
    void runTutorialRow(const CMapTutorial::Row& row, unsigned talk);
    std::function<void()> tutorialClosing(CMapTutorial::Closing closing);

    CMapScene& mScene;
    CFieldMap* const& mpFieldMap;
};
