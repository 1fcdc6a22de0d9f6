/*
 * Animates the letters of one label separately while the node holds back touches. init installs
 * the touch block; play gives each letter its own timeline and the node a separate timer, which
 * runs the completion and removes the node. The completion hangs on that timer alone, so a label
 * that cannot be made does not hold it up.
 */
#include "game/ui/CLevelUpEffect.h"
#include "game/common/CreateUtility.h"

#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"
#include "game/common/NodeUtility.h"
#include "game/common/SoundEffect.h"
#include "game/services/CQuoraxSound.h"

#include <algorithm>
#include <new>

namespace
{

const float kLetterStagger = 0.04f;

} // namespace

CLevelUpEffect* CLevelUpEffect::create()
{
    return createAutoreleased<CLevelUpEffect>();
}

bool CLevelUpEffect::init()
{
    if (!engine::Node::init())
    {
        return false;
    }
    // Returning true claims the touch, which is what lets the listener swallow it.
    addSwallowingTouchListener(this, [](engine::Touch*, engine::Event*) { return true; });
    return true;
}

engine::Vec2 CLevelUpEffect::letterOffset(int index, int count)
{
    // For 9 characters, index 0 gives (-7, 10), or about (-23, 33) at length 40, and index 8 gives
    // (9, 10), or about (27, 30). The fixed 10 sends each letter upward and keeps the vector from
    // having zero length.
    const engine::Vec2 direction((static_cast<float>(index + 1) - static_cast<float>(count) / 2.0f) * 2.0f,
                                 10.0f);
    return direction.getNormalized() * 40.0f;
}

void CLevelUpEffect::play(std::function<void()> done)
{
    engine::Label* label = createBitmapFontLabel("LEVEL UP!", false);
    if (label != nullptr)
    {
        label->setScale(7.0f);
        label->setPosition(320.0f, 600.0f);
        label->setAdditionalKerning(1.0f);
        addChild(label);
        const int count = label->getStringLength();
        for (int i = 0; i < count; ++i)
        {
            engine::Sprite* letter = label->getLetter(i);
            if (letter == nullptr)
            {
                // A skipped character still uses up its index, so its share of the stagger remains
                // as a pause.
                continue;
            }
            const float delay = kLetterStagger * static_cast<float>(i);
            // Hidden until its Show, or the letter would stand in place during its delay.
            letter->setVisible(false);
            letter->setColor(engine::Color3B(255, 255, 64));
            // With the anchor at its foot, the letter squashes down to 0.8 of its height without
            // leaving the ground.
            letter->setAnchorPoint(engine::Vec2(0.5f, 0.0f));
            // The second wait makes up for the first. Index 8 waits 0.32, moves for 0.3, waits
            // 0.48 and flies for 0.5, which adds up to 1.6. Past index 20 the wait is already 0
            // and a letter would end late.
            letter->runAction(engine::Sequence::create(
                engine::DelayTime::create(delay), engine::Show::create(),
                engine::EaseSineOut::create(engine::MoveBy::create(0.1f, engine::Vec2(0.0f, -12.0f))),
                engine::ScaleTo::create(0.1f, 1.0f, 0.8f), engine::ScaleTo::create(0.1f, 1.0f, 1.0f),
                engine::DelayTime::create(std::max(0.0f, 0.8f - delay)),
                engine::Spawn::create(engine::JumpBy::create(0.5f, letterOffset(i, count), 20.0f, 1),
                                      engine::ScaleTo::create(0.5f, 2.0f), nullptr),
                nullptr));
        }
    }
    playSE(SoundEffect::kCall);
    // Every letter's timeline ends together, kSeconds after play.
    runAction(engine::Sequence::create(engine::DelayTime::create(kSeconds),
                                       engine::CallFunc::create(
                                           [this, done]
                                           {
                                               // done runs while the node is still attached and
                                               // blocking touches. Removal comes last because it
                                               // may free the node.
                                               if (done)
                                               {
                                                   done();
                                               }
                                               removeFromParent();
                                           }),
                                       nullptr));
}
