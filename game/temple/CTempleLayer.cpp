#include "game/temple/CTempleLayer.h"

#include <new>

CTempleLayer* CTempleLayer::create()
{
    auto* layer = new (std::nothrow) CTempleLayer();
    if (layer == nullptr)
    {
        return nullptr;
    }
    if (!layer->init())
    {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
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
