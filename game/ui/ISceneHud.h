#pragma once

class CBaseScene;
class CCockpit;

namespace engine
{
class Node;
}

// What the scene base needs of its HUD, which sits above it in the game's order (game/hud): the HUD
// implements it, and the scene makes it through its links (CSceneLinks::newSceneHud).
class ISceneHud
{
public:
    virtual ~ISceneHud() = default;

    // The HUD itself, as the node the scene adds and as the class the scenes above it use.
    virtual engine::Node* asNode() = 0;
    virtual CCockpit* asCockpit() = 0;
    virtual void setScene(CBaseScene* scene) = 0;
    virtual void updateExp(bool animated) = 0;
    virtual void updateStamina() = 0;
    // Where windows open over the HUD.
    virtual engine::Node* getWindowNode() const = 0;
};
