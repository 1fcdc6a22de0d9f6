/*
 * Stands a character's figure in for a layout placeholder, copying its position and draw order;
 * the placeholder is hidden even when no figure could be created.
 */
#include "game/scene/SceneFigure.h"

#include "engine/scene/Node.h"
#include "game/character/CCharacter.h"

void standCharacterAt(engine::Node* placeholder, unsigned characterId)
{
    if (!placeholder || !placeholder->getParent())
    {
        return;
    }
    if (CCharacter* figure = CCharacter::createWithID(characterId))
    {
        figure->setPosition(placeholder->getPosition());
        placeholder->getParent()->addChild(figure, placeholder->getLocalZOrder());
    }
    placeholder->setVisible(false);
}
