// The map scene's tutorial.
// Part of CMapScene; CMapScene.cpp lists where its other jobs are.

#include "game/map/CMapScene.h"

#include "game/map/CMapSceneShared.h"

using namespace mapscene;

// ---------------------------------------------------------------------------------------------------------------
// Map tutorial

void CMapScene::checkTutorial()
{
    CSavedataUtility* s = save();
    CSavedataUser* u = user();
    const unsigned m = u->getMap();
    if (m >= 2)
    {
        if (s->showTutorialTalk(m + 10))
        {
            return;
        }
    }
    else if (m == 1)
    {
        if (s->showTutorialTalk(2,
                                [this]
                                {
                                    CInstantMessageWindow::show("点击沙漠进行绿化！", 0.0f, 5.0f);
                                    checkTutorial();
                                }))
        {
            return;
        }
    }

    const unsigned level = s->getLevelInfo().level;
    if (level >= 3)
    {
        if (!u->isTutorialFlag(kFlagBasicTutorial))
        {
            s->showTutorialTalk(kFlagBasicTutorial,
                                [this]
                                {
                                    checkSpecialReward();
                                    if (CCockpit* cockpit = getCockpit())
                                    {
                                        cockpit->setButtonsEnabled(true);
                                    }
                                    sendAnalyticsEvent("游戏行进", "教程结束", "", 0);
                                });
            return;
        }
    }
    else if (level == 2 && !u->isTutorialFlag(4))
    {
        s->showTutorialTalk(4);
    }

    if (u->isTutorialFlag(2) && u->getStep() <= kLastTutorialStep)
    {
        if (u->getStep() == 6 && !u->isTutorialFlag(3))
        {
            s->showTutorialTalk(3, [this] { checkTutorial(); });
        }
        else if (mpFieldMap != nullptr && currentMap() != nullptr)
        {
            mpFieldMap->showTutorialArrows(currentMap()->getLandMapData());
        }
        return;
    }
    if (!u->isTutorialFlag(5))
    {
        s->showTutorialTalk(5, [] { CInstantMessageWindow::show("双击废墟！", 0.0f, 3.0f); });
        return;
    }
    CSavedataVillage* villages = CSavedataUtility::sharedSavedataVillage();
    if (!u->isTutorialFlag(6) && villages->hasRevivedVillage())
    {
        runAfter(3.0f,
                 [this]
                 {
                     save()->showTutorialTalk(6,
                                              [this]
                                              {
                                                  user()->addGoddess(5);
                                                  if (CCockpit* cockpit = getCockpit())
                                                  {
                                                      cockpit->updateGoddessPoint(true);
                                                  }
                                                  checkTutorial();
                                              });
                 });
        return;
    }
    if (u->isTutorialFlag(6) && !u->isTutorialFlag(7))
    {
        s->showTutorialTalk(7, [] { CInstantMessageWindow::show("长按沙漠！", 0.0f, 3.0f); });
        return;
    }
    if (!u->isTutorialFlag(kFlagBasicTutorial))
    {
        return;
    }
    if (u->getRank() >= 9 && s->showTutorialTalk(11))
    {
        return;
    }
    if (u->getRank() > 0 && s->showTutorialTalk(10))
    {
        return;
    }
    if (CSavedataUtility::sharedSavedataOrder()->hasOpenOrder() && s->showTutorialTalk(29))
    {
        return;
    }
    if (!u->isTutorialFlag(36) && villages->hasRevivedTown())
    {
        s->showTutorialTalk(36);
        return;
    }
    if (!u->isTutorialFlag(38) && !CSavedataUtility::sharedSavedataShrine()->getEnabledUnits().empty())
    {
        s->showTutorialTalk(38);
        return;
    }
    if (!u->isTutorialFlag(37) && !CSavedataUtility::sharedSavedataPowerSpot()->getEnabledUnits().empty())
    {
        s->showTutorialTalk(37);
        return;
    }
    if (!s->isMissionUnlocked() && u->getRank() > 0 && s->showTutorialTalk(35))
    {
        return;
    }
    if (u->isTutorialFlag(21) && s->showTutorialTalk(20))
    {
        return;
    }
    if (!u->isTutorialFlag(39) && u->getStamina() == 0)
    {
        s->showTutorialTalk(39,
                            [this]
                            {
                                user()->addWing(50);
                                if (CCockpit* cockpit = getCockpit())
                                {
                                    cockpit->updateWing();
                                }
                                CMessageWindow* box = CMessageWindow::createOnRunningScene();
                                if (box != nullptr)
                                {
                                    box->setMessage("从拉米\n得到了50枚天使之羽！", kOk,
                                                    [this] { checkTutorial(); });
                                    box->show(true);
                                }
                            });
        return;
    }
    if (u->isTutorialFlag(39) && !u->isTutorialFlag(40))
    {
        s->showTutorialTalk(40);
    }
}
