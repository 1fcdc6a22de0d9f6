// The map scene's rank-up and area completion.
// One of the map scene's jobs; CMapScene.cpp lists the others.

#include "game/map/CMapSceneRankUp.h"

#include "game/map/CMapScene.h"
#include "game/map/CMapSceneTutorial.h"

#include "game/map/CMapSceneShared.h"

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/core/StringUtils.h"
#include "engine/scene/ParticleSystemQuad.h"
#include "game/common/SoundEffect.h"
#include "game/common/Utility.h"
#include "game/data/CDatabase.h"
#include "game/data/CDatabaseGameParameter.h"
#include "game/savedata/CSavedataMap.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/services/CQuoraxSound.h"
#include "game/talk/CTalkWindow.h"
#include "game/ui/CInstantMessageWindow.h"

using namespace mapscene;

// Raises the player's rank when a requested check finds the thresholds met, and celebrates an area
// that has fully recovered. requestRankCheck raises a flag, at once or from the level-up's
// follow-up, and checkRankUp acts on it. A second flag holds the rank part back while the
// celebration runs; the request stays up meanwhile, so checkRankUp has to be called again for it
// to go on.
CMapSceneRankUp::CMapSceneRankUp(CMapScene& scene, CMapSceneTutorial& tutorial)
    : mScene(scene), mTutorial(tutorial)
{
}

void CMapSceneRankUp::requestRankCheck(bool levelUp, bool thenTutorial)
{
    // After a level-up the request is made only in the follow-up, which captures this object and
    // so needs it alive until then.
    if (levelUp)
    {
        mScene.onLevelUpped(
            [this, thenTutorial]
            {
                mRankCheckRequested = true;
                if (thenTutorial)
                {
                    mTutorial.checkTutorial();
                }
            });
        return;
    }
    mRankCheckRequested = true;
}

void CMapSceneRankUp::checkRankUp()
{
    if (!mRankCheckRequested)
    {
        return;
    }
    const unsigned mapNo = CSavedataUtility::getCurrentMapNo();
    CSavedataMap* map = CSavedataUtility::sharedCurrentSavedataMap();
    // The all-recovered mark is stored before the talk opens, so later checks do not celebrate the
    // same map again.
    if (map != nullptr && !map->isAllRecover() && save()->getMapRecoveryRate(mapNo) >= 1.0f)
    {
        map->setAllRecover(true);
        mAreaCompleting = true;
        CTalkWindow* talk = CTalkWindow::createOnRunningScene();
        if (talk != nullptr)
        {
            talk->setup(
                kGuideCharacter,
                {CTalkWindow::CMessageUnit("拉米", "<username>大人，\n这个地区完全再生了拉米！", nullptr),
                 CTalkWindow::CMessageUnit("拉米", "不愧是<username>大人拉米！", nullptr)},
                [this] { celebrateAreaCompletion(); });
            talk->show(true);
        }
        else
        {
            // Without a talk window the celebration starts directly; it is what lowers
            // mAreaCompleting, and skipping it would block the rank part for good.
            celebrateAreaCompletion();
        }
    }
    if (mAreaCompleting)
    {
        return;
    }
    // Lowered before the tests, so a check that fails is not repeated until something asks again.
    mRankCheckRequested = false;
    const unsigned rank = user()->getRank();
    // Rank 9 is the last that can rise, to 10.
    if (rank > 9)
    {
        return;
    }
    const CDatabaseGameParameter* parameters = CDatabase::sharedDatabaseGameParameter();
    if (user()->getPopulation() < parameters->getRankUpPopulation(rank))
    {
        return;
    }
    if (save()->getRankRecoveryRate().first < parameters->getRankUpRecoveryRate(rank))
    {
        return;
    }
    // One rank at most for each check. The local rank still holds the old value, hence the plus
    // one below.
    user()->addRank(1);
    mScene.unscheduleAll();
    // This cannot cut off the celebration's sequence, since a running celebration has returned
    // above.
    mScene.stopAllActions();
    mScene.onRankUpped(rank + 1);
}

void CMapSceneRankUp::celebrateAreaCompletion()
{
    playSE(SoundEffect::kCall);
    const std::string area =
        CDatabase::sharedDatabaseGameParameter()->getAreaName(CSavedataUtility::getCurrentMapNo());
    CInstantMessageWindow::show(engine::StringUtils::format("%s 完全再生！", area.c_str()), 0.0f, 2.0f);
    const float half = getDesignHalfWidth();
    auto burst = [this](engine::Vec2 at)
    {
        return engine::CallFunc::create(
            [this, at]
            {
                playSE(SoundEffect::kFireworks);
                showFireworks(at);
            });
    };
    // The bursts come at 0.5, 1.5, 2.0 and 3.0 seconds, and the flag drops at 4.0. That last call
    // must stay in the sequence, as nothing else lowers the flag.
    mScene.runAction(
        engine::Sequence::create(engine::DelayTime::create(0.5f), burst(engine::Vec2(half - 200.0f, 400.0f)),
                                 engine::DelayTime::create(1.0f), burst(engine::Vec2(half + 200.0f, 600.0f)),
                                 engine::DelayTime::create(0.5f), burst(engine::Vec2(half - 100.0f, 800.0f)),
                                 engine::DelayTime::create(1.0f), burst(engine::Vec2(half + 100.0f, 700.0f)),
                                 engine::DelayTime::create(1.0f),
                                 engine::CallFunc::create([this] { mAreaCompleting = false; }), nullptr));
}

void CMapSceneRankUp::showFireworks(const engine::Vec2& position)
{
    engine::ParticleSystemQuad* particles = engine::ParticleSystemQuad::create("fireworks.plist");
    if (particles == nullptr)
    {
        return;
    }
    particles->setPosition(position);
    mScene.addChild(particles, 100);
    // The particles remove themselves after two seconds, so no one has to keep track of them.
    particles->runAction(
        engine::Sequence::create(engine::DelayTime::create(2.0f), engine::RemoveSelf::create(), nullptr));
}
