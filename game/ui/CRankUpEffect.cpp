/*
 * Plays the celebration as separate action timelines that play() starts together: the panel, each
 * letter, each villager and the fireworks. Nothing but their durations keeps them in step, so
 * changing one delay means checking the others. The panel's timeline is the master, as its last
 * step reports the end and removes the node. Letters and villagers are children of the panel and
 * open and close with it, while fireworks belong to the effect itself.
 */
#include "game/ui/CRankUpEffect.h"
#include "game/common/CreateUtility.h"

#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/scene/ParticleSystemQuad.h"
#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"
#include "engine/widgets/Scale9Sprite.h"
#include "game/character/CMovableCharacter.h"
#include "game/common/NodeUtility.h"
#include "game/common/SoundEffect.h"
#include "game/data/CDatabase.h"
#include "game/data/CDatabaseVillage.h"
#include "game/savedata/CSavedataUtility.h"
#include "game/savedata/CSavedataVillage.h"
#include "game/services/CQuoraxSound.h"

#include <cstdio>
#include <new>
#include <vector>

namespace
{

// The blank after "RANK" makes no sound.
const int kSilentLetter = 4;
// Opening 0.4 s, this hold and closing 0.2 s add up to the 7.1 s of kSeconds in the header; change
// them together.
const float kPanelHold = 6.5f;
const float kVillagerSpeedRate = 2.5f;
const float kVillagerSpacing = 64.0f;
const float kMarchDistance = 640.0f;
const int kLetterZOrder = 2;

struct Firework
{
    // Seconds since the previous launch, not since play(): the delays 2.4, 1.0, 0.5 and 1.0 launch
    // at 2.4, 3.4, 3.9 and 4.9 s.
    float delay;
    engine::Vec2 position;
};

} // namespace

CRankUpEffect* CRankUpEffect::create()
{
    return createAutoreleased<CRankUpEffect>();
}

bool CRankUpEffect::init()
{
    if (!engine::Node::init())
    {
        return false;
    }
    addSwallowingTouchListener(this, [](engine::Touch*, engine::Event*) { return true; });
    return true;
}

float CRankUpEffect::panelHeight(unsigned rank)
{
    return static_cast<float>(rank) * 32.0f + 220.0f;
}

unsigned CRankUpEffect::rowCount(unsigned row)
{
    return row % 2 == 0 ? 9 : 8;
}

// The count must be at least 1, since count - 1 is unsigned and would wrap at 0; rowCount() gives
// 9 or 8.
engine::Vec2 CRankUpEffect::villagerPlace(unsigned column, unsigned count, unsigned row, float height)
{
    // Centres the row in the 640-wide panel. Nine villagers start at (640 - 512) / 2 = 64 and
    // eight at (640 - 448) / 2 = 96, so neighbouring rows are staggered by half a spacing.
    const float left = (640.0f - kVillagerSpacing * static_cast<float>(count - 1)) / 2.0f;
    // Rows go down in steps of 32, the same amount panelHeight() adds per rank, so the last row
    // ends 86 above the panel's bottom at any rank from 1 up. At rank 3 the height is 316 and row
    // 2 stands at 316 - 166 - 64 = 86.
    return engine::Vec2(kVillagerSpacing * static_cast<float>(column) + left,
                        height - 166.0f - 32.0f * static_cast<float>(row));
}

void CRankUpEffect::play(unsigned rank, std::function<void()> done)
{
    const float height = panelHeight(rank);
    mpPanel = engine::ui::Scale9Sprite::createWithSpriteFrameName("window_rankup.png");
    engine::Node* panel = mpPanel;
    if (panel == nullptr)
    {
        // Without the art the celebration still runs its course on an empty node.
        panel = engine::Node::create();
        // The same centre anchor and size as the art would have, so the fixed positions of the
        // heading and the villagers hold in both cases. mpPanel stays null on this path, and
        // getPanel() returns null.
        panel->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
        panel->setContentSize(engine::Size(640.0f, height));
    }
    else
    {
        mpPanel->setPreferredSize(engine::Size(640.0f, height));
    }
    panel->setPosition(320.0f, 550.0f);
    // Starts flat, so the panel unfolds vertically about its centre; the back ease overshoots a
    // little before it settles.
    panel->setScale(1.0f, 0.0f);
    addChild(panel);
    panel->runAction(engine::Sequence::create(
        engine::EaseBackOut::create(engine::ScaleTo::create(0.4f, 1.0f)),
        engine::DelayTime::create(kPanelHold), engine::ScaleTo::create(0.2f, 1.0f, 0.0f),
        engine::CallFunc::create(
            [this, done]
            {
                if (done)
                {
                    done();
                }
                // Comes last because it may free this node: nothing after it may use the members.
                removeFromParent();
            }),
        nullptr));

    char text[32];
    std::snprintf(text, sizeof(text), "RANK %u", rank);
    if (engine::Label* label = createBitmapFontLabel(text, false))
    {
        label->setScale(10.0f);
        label->setPosition(320.0f, height - 70.0f);
        label->setAdditionalKerning(1.0f);
        panel->addChild(label, kLetterZOrder);
        const int count = label->getStringLength();
        for (int i = 0; i < count; ++i)
        {
            engine::Sprite* letter = label->getLetter(i);
            if (letter == nullptr)
            {
                // A skipped letter still uses up its index, so the timing of the later letters
                // does not shift.
                continue;
            }
            // The first letter appears at 0.5 s, just after the panel has opened, and each next
            // one 0.18 s later; the first digit, at index 5, comes at 1.4 s.
            const float start = 0.5f + 0.18f * static_cast<float>(i);
            const bool sounds = i != kSilentLetter;
            // Hidden until its Show step, or every letter would stand there at double size from
            // the start.
            letter->setVisible(false);
            letter->setScale(2.0f);
            // The last wait subtracts the start, so all letters leave together: start + 0.1 + (6.5
            // - start) = 6.6 s, then 0.2 s of shrinking. They are gone at 6.8 s, before the panel
            // begins to close at 6.9 s.
            letter->runAction(engine::Sequence::create(
                engine::DelayTime::create(start), engine::Show::create(),
                engine::EaseSineOut::create(engine::ScaleTo::create(0.1f, 1.0f)),
                engine::CallFunc::create(
                    [sounds]
                    {
                        if (sounds)
                        {
                            playSE(SoundEffect::kText);
                        }
                    }),
                engine::DelayTime::create(kPanelHold - start), engine::ScaleTo::create(0.2f, 0.0f), nullptr));
        }
    }

    addVillagers(panel, rank);

    static const Firework kFireworks[] = {{2.4f, engine::Vec2(120.0f, 400.0f)},
                                          {1.0f, engine::Vec2(520.0f, 600.0f)},
                                          {0.5f, engine::Vec2(220.0f, 800.0f)},
                                          {1.0f, engine::Vec2(420.0f, 700.0f)}};
    std::vector<engine::FiniteTimeAction*> steps;
    for (const Firework& firework : kFireworks)
    {
        const engine::Vec2 position = firework.position;
        steps.push_back(engine::DelayTime::create(firework.delay));
        steps.push_back(engine::CallFunc::create(
            [this, position]
            {
                playSE(SoundEffect::kFireworks);
                launchFirework(position);
            }));
    }
    // Run on the effect and not on the panel, so positions are in the effect's space and the
    // bursts are not squashed with the panel.
    runAction(engine::Sequence::create(steps));
}

void CRankUpEffect::addVillagers(engine::Node* panel, unsigned rank)
{
    const std::vector<CSavedataVillage::Unit> revived =
        CSavedataUtility::sharedSavedataVillage()->getRevivedUnits();
    // With no village revived there is nobody to march.
    if (revived.empty())
    {
        return;
    }
    CDatabaseVillage* villages = CDatabase::sharedDatabaseVillage();
    const float height = panelHeight(rank);
    // Counts on across rows, so the revived villages take turns over the whole crowd. With two
    // villages, row 0 ends on the first one and row 1 begins with the second.
    size_t placed = 0;
    for (unsigned row = 0; row < rank; ++row)
    {
        const unsigned count = rowCount(row);
        for (unsigned column = 0; column < count; ++column, ++placed)
        {
            // The early return for an empty list also keeps this modulo from dividing by zero.
            const CSavedataVillage::Unit& village = revived[placed % revived.size()];
            const unsigned characterId = villages->getData(village.id).getRandomResidentId();
            CMovableCharacter* villager = CMovableCharacter::createWithID(characterId);
            villager->setDirection(CCharacter::kLeft);
            villager->mSpeedRate = kVillagerSpeedRate;
            const engine::Vec2 place = villagerPlace(column, count, row, height);
            // Starts one panel width to the right of its place and walks left into it.
            villager->setPosition(place + engine::Vec2(kMarchDistance, 0.0f));
            panel->addChild(villager, kLetterZOrder);
            const float i = static_cast<float>(column);
            villager->walkTo(place,
                             [villager, place, i]
                             {
                                 villager->setDirection(CCharacter::kDown);
                                 // The first wait grows by 0.1 s per column and the last one
                                 // shrinks by as much, so the hops ripple from left to right, yet
                                 // each villager leaves 3.2 s after its own arrival. Column 3
                                 // waits 1.0 s at first and 0.9 s at the end.
                                 villager->runAction(engine::Sequence::create(
                                     engine::DelayTime::create(0.7f + 0.1f * i),
                                     engine::JumpBy::create(0.4f, engine::Vec2::ZERO, 30.0f, 1),
                                     engine::DelayTime::create(0.5f),
                                     engine::JumpBy::create(0.4f, engine::Vec2::ZERO, 30.0f, 1),
                                     engine::DelayTime::create(1.2f - 0.1f * i),
                                     engine::CallFunc::create(
                                         [villager, place] {
                                             // Two panel widths to the left takes the villager
                                             // well past the panel's far side.
                                             villager->walkTo(
                                                 place - engine::Vec2(2.0f * kMarchDistance, 0.0f), nullptr);
                                         }),
                                     nullptr));
                             });
        }
    }
}

void CRankUpEffect::launchFirework(const engine::Vec2& position)
{
    engine::ParticleSystemQuad* firework = engine::ParticleSystemQuad::create("fireworks.plist");
    if (firework == nullptr)
    {
        // A missing particle file costs only the burst: the sound has already been played and the
        // other launches go on.
        return;
    }
    firework->setPosition(position);
    addChild(firework);
    // The last burst, launched at 4.9 s, is removed at 6.9 s, shortly before the whole effect
    // goes.
    firework->runAction(
        engine::Sequence::create(engine::DelayTime::create(2.0f), engine::RemoveSelf::create(true), nullptr));
}
