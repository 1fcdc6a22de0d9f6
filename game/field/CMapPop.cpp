#include "game/field/CMapPop.h"

#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"

void runPopIn(engine::Node* body, float seconds)
{
    body->setVisible(true);
    body->setScale(0.0f);
    body->runAction(engine::EaseBackOut::create(engine::ScaleTo::create(seconds, 1.0f)));
}

void runHop(engine::Node* body)
{
    body->runAction(engine::RepeatForever::create(engine::Sequence::create(
        engine::DelayTime::create(0.25f), engine::Place::create(engine::Vec2(0.0f, 8.0f)),
        engine::DelayTime::create(0.25f), engine::Place::create(engine::Vec2(0.0f, 0.0f)), nullptr)));
}
