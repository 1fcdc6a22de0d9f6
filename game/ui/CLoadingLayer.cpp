/*
 * Builds a dimming layer whose own visibility decides whether it takes touches, so showing or
 * hiding it is all a caller needs to do.
 */
#include "game/ui/CLoadingLayer.h"

#include "engine/actions/ActionInterval.h"
#include "engine/text/Label.h"
#include "game/common/NodeUtility.h"
#include "game/common/Utility.h"

CLoadingLayer* CLoadingLayer::create()
{
    return createInitialized<CLoadingLayer>();
}

bool CLoadingLayer::init()
{
    if (!engine::LayerColor::initWithColor(engine::Color4B(0, 0, 0, 180)))
    {
        return false;
    }
    // Visibility is checked at each touch, so the listener never has to be removed or added again.
    addSwallowingTouchListener(this, [this](engine::Touch*, engine::Event*) { return isVisible(); });
    mpLabel = createBitmapFontLabel("Loading...", false);
    if (mpLabel != nullptr)
    {
        mpLabel->setScale(4.0f);
        mpLabel->setColor(engine::Color3B::WHITE);
        mpLabel->setPosition(getDesignHalfWidth(), getWindowHalfHeight());
        addChild(mpLabel);
        // One pulse lasts two seconds, fading to about half opacity and back.
        mpLabel->runAction(engine::RepeatForever::create(engine::Sequence::create(
            engine::FadeTo::create(1.0f, 127), engine::FadeTo::create(1.0f, 255), nullptr)));
    }
    return true;
}
