/*
 * Plays the ending as a chain of five talks, where each step starts the next from its callback.
 * The goddess appears between talks 1 and 2; the temple view with its crowd of villagers is built
 * before talk 4 and removed after it, both times while the fade chip covers the screen. The holder
 * node carries that whole view, so removing it clears everything at once. After talk 5 the music
 * and the scene fade out together into the congratulations scene.
 */
#include "game/story/CEndingScene.h"
#include "game/common/CreateUtility.h"

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/scene/Sprite.h"
#include "engine/widgets/Scale9Sprite.h"
#include "game/character/CCharacter.h"
#include "game/common/NodeUtility.h"
#include "game/common/Utility.h"
#include "game/data/CDatabase.h"
#include "game/data/CDatabaseVillage.h"
#include "game/services/Analytics.h"
#include "game/services/CQuoraxSound.h"
#include "game/story/StoryTalk.h"
#include "game/story/StoryTalkTable.h"
#include "game/ui/CSceneLinks.h"

namespace
{

// The base number of the ending's talks; the five talks are this plus 1 to 5.
const unsigned kTalk = storytalk::kEnding;
const float kChipFadeSeconds = 1.0f;
const float kMusicFadeAfterTalk2 = 1.0f;
const float kFinalFadeSeconds = 5.0f;
const float kMargin = 80.0f; // the villagers' first column, and half the room left beside the last
const float kRowStep = 64.0f;
const float kFirstRowY = 360.0f;
const float kEvenColumnLift = 24.0f;
const float kJitter = 4.0f;
const float kHopHeight = 24.0f;
const float kHopSeconds = 0.2f;
const int kBackZOrder = -2048;

// Runs `then` once the chip has faded in over the screen and out again, with `covered` in between.
void fadeAround(engine::Node* chip, const std::function<void()>& covered, const std::function<void()>& then)
{
    // Starts from clear whatever the last fade left. With one-second fades, the covered step runs
    // after about 1 second at full opacity, where a change of view is hidden, and the last step
    // after about 2, when the screen is clear again.
    chip->setOpacity(0);
    chip->runAction(engine::Sequence::create(
        engine::FadeTo::create(kChipFadeSeconds, 255), engine::CallFunc::create(covered),
        engine::FadeTo::create(kChipFadeSeconds, 0), engine::CallFunc::create(then), nullptr));
}

} // namespace

CEndingScene* CEndingScene::create()
{
    return createAutoreleased<CEndingScene>();
}

bool CEndingScene::init()
{
    if (!CStoryBaseScene::init())
    {
        return false;
    }
    mpHolder = engine::Node::create();
    addChild(mpHolder, 0);

    mpFadeChip = engine::ui::Scale9Sprite::createWithSpriteFrameName("fade_chip.png");
    if (mpFadeChip == nullptr)
    {
        // An empty sprite replaces a missing frame because the chip does more than hide the view:
        // its actions carry the callbacks that start talks 4 and 5, so the story needs a node to
        // run them on.
        mpFadeChip = engine::ui::Scale9Sprite::create();
    }
    mpFadeChip->setPreferredSize(engine::Size(getDesignWidth(), getWindowHeight()));
    mpFadeChip->setAnchorPoint(engine::Vec2(0.0f, 0.0f));
    mpFadeChip->setPosition(engine::Vec2(0.0f, 0.0f));
    mpFadeChip->setOpacity(0);
    // One level above the holder, so the chip covers the back, the villagers and the temple front.
    addChild(mpFadeChip, 1);

    sendAnalyticsScreenView("结局画面");
    return true;
}

void CEndingScene::onEnterTransitionDidFinish()
{
    CStoryBaseScene::onEnterTransitionDidFinish();
    // The first talk waits until the transition has ended and the base class has done its part,
    // and is started by an action instead of directly in this callback.
    runAction(engine::Sequence::create(engine::CallFunc::create([this] { startTalk1(); }), nullptr));
}

void CEndingScene::startTalk1()
{
    showStoryTalk(
        kTalk + 1, [this] { jumpRummy(); }, [this] { appearGoddess([this] { startTalk2(); }); });
}

void CEndingScene::startTalk2()
{
    showStoryTalk(kTalk + 2, nullptr,
                  [this]
                  {
                      // The fade and talk 3 start together; the talk does not wait for the music
                      // to end.
                      CQuoraxSound::getInstance()->fadeOutBGM(kMusicFadeAfterTalk2);
                      startTalk3();
                  });
}

void CEndingScene::startTalk3()
{
    showStoryTalk(
        kTalk + 3, [this] { jumpRummy(); }, [this] { showTemple(); });
}

void CEndingScene::startTalk4()
{
    showStoryTalk(kTalk + 4, nullptr, [this] { dismissTemple(); });
}

void CEndingScene::startTalk5()
{
    showStoryTalk(
        kTalk + 5, [this] { jumpRummy(); }, [this] { finish(); });
}

void CEndingScene::showTemple()
{
    fadeAround(
        mpFadeChip,
        [this]
        {
            // View and music change together while the chip is opaque; talk 4 waits until it has
            // cleared.
            buildFarewellView();
            playBGM(Music::kStory2);
        },
        [this] { startTalk4(); });
}

void CEndingScene::dismissTemple()
{
    fadeAround(
        mpFadeChip,
        [this]
        {
            if (mpHolder != nullptr)
            {
                mpHolder->removeFromParent();
                // Cleared with the removal, so the null checks here and in buildFarewellView do
                // not meet a pointer to a removed node.
                mpHolder = nullptr;
            }
        },
        [this] { startTalk5(); });
}

void CEndingScene::buildFarewellView()
{
    if (mpHolder == nullptr)
    {
        return;
    }
    if (engine::Sprite* back = engine::Sprite::createWithSpriteFrameName("temple_bg.png"))
    {
        back->setAnchorPoint(engine::Vec2(0.0f, 0.0f));
        back->setPosition(engine::Vec2(0.0f, 0.0f));
        back->setScale(4.0f);
        mpHolder->addChild(back, kBackZOrder);
    }

    const std::vector<CVillageData> villages = CDatabase::sharedDatabaseVillage()->getDataList();
    // Divided by the gaps, not the columns, so the first column stands at 80 and the last at the
    // width minus 80. For example, a width of 640 with 5 columns would give 480 / 4 = 120. It
    // needs at least two columns.
    const float columnStep = (getDesignWidth() - 2.0f * kMargin) / static_cast<float>(kFarewellColumns - 1);
    // The empty test also protects the remainder below from dividing by zero.
    for (int row = 0; row < kFarewellRows && !villages.empty(); ++row)
    {
        for (int column = 0; column < kFarewellColumns; ++column)
        {
            // Places are numbered row by row and wrap around when there are fewer villages than
            // places: with 3 villages, place 4 takes village 1.
            const CVillageData& village = villages[(row * kFarewellColumns + column) % villages.size()];
            CCharacter* villager = CCharacter::createWithID(village.getRandomResidentId());
            const float x = kMargin + static_cast<float>(column) * columnStep;
            // Even columns stand 24 higher, which staggers the rows: in row 1 an even column is at
            // 360 + 64 + 24 = 448 and an odd one at 424.
            const float y =
                kFirstRowY + kRowStep * static_cast<float>(row) + (column % 2 == 0 ? kEvenColumnLift : 0.0f);
            villager->setPosition(getRandomPointAround(engine::Vec2(x, y), kJitter));
            // Drawn once for each villager and then repeated, so each keeps a steady rhythm of its
            // own and the crowd does not hop in step.
            const float pause = 1.0f + 3.0f * getRandomFloat();
            villager->runAction(engine::RepeatForever::create(engine::Sequence::create(
                engine::DelayTime::create(pause),
                engine::JumpBy::create(kHopSeconds, engine::Vec2(0.0f, 0.0f), kHopHeight, 1), nullptr)));
            // Villagers higher on the screen are drawn further back: one at 448 gets -448 and goes
            // behind one at 360 with -360. The place before the jitter is used. While y stays
            // below 2048, the crowd lies between the back picture and the temple front at 0.
            mpHolder->addChild(villager, -static_cast<int>(y));
        }
    }

    if (engine::Sprite* front = engine::Sprite::createWithSpriteFrameName("temple_front.png"))
    {
        front->setAnchorPoint(engine::Vec2(0.0f, 0.0f));
        front->setPosition(engine::Vec2(0.0f, 0.0f));
        front->setScale(4.0f);
        mpHolder->addChild(front, 0);
    }
}

void CEndingScene::finish()
{
    CQuoraxSound::getInstance()->fadeOutBGM(kFinalFadeSeconds);
    const CSceneLinks& links = CSceneLinks::get();
    // The white fade lasts as long as the music's, 5 seconds. The next scene comes from a
    // registered maker function; when none is set, a null scene is passed on.
    replaceScene(links.newCongratsScene ? links.newCongratsScene() : nullptr, engine::Color3B::WHITE,
                 kFinalFadeSeconds);
}
