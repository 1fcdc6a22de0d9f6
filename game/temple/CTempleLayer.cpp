/*
 * Builds five plain nodes and adds them in turn, so a later one is drawn over an earlier one. init
 * fails if one is missing, so after it succeeds the getters return nodes, not null.
 */
#include "game/temple/CTempleLayer.h"

#include "game/common/CreateUtility.h"

CTempleLayer* CTempleLayer::create()
{
    return createAutoreleased<CTempleLayer>();
}

bool CTempleLayer::init()
{
    if (!engine::LayerColor::init())
    {
        return false;
    }
    mpBackgroundNode = engine::Node::create();
    mpCharacterNode = engine::Node::create();
    mpFrontNode = engine::Node::create();
    mpItemNode = engine::Node::create();
    mpTopNode = engine::Node::create();
    for (engine::Node* node : {mpBackgroundNode, mpCharacterNode, mpFrontNode, mpItemNode, mpTopNode})
    {
        if (node == nullptr)
        {
            return false;
        }
        addChild(node);
    }
    return true;
}
