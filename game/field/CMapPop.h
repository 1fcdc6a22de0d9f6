#pragma once

#include "engine/scene/Node.h"
#include "engine/text/Label.h"
#include "game/common/NodeUtility.h"
#include "game/ui/CLayoutLayer.h"

#include <new>

class IMapSceneCallbacks;

namespace engine
{
class Event;
class Touch;
} // namespace engine

// Where a pop's frame stands about the tip of its tail (the pop's origin, on the object): the layout puts it
// above the object; placed, it stands that way or under the object, moved sideways, and its tail still points
// at the object, so the whole frame can show at a screen's edge.
class CPopFramePlacement
{
public:
    virtual ~CPopFramePlacement() = default;

    // The frame moved `dx` sideways from where the layout puts it, in the body's units; with `below` > 0 it
    // hangs under the object instead, `below` being the object's height under the tip. False when the frame
    // moved so far that its tail, kept on the frame, no longer stands under the tip.
    bool placeFrame(engine::Node* frame, float dx, float below);

private:
    engine::Node* mpPlacedFrame = nullptr;
    engine::Node* mpTail = nullptr;
    engine::Vec2 mFrameHome;
    engine::Vec2 mTailHome;
    float mTailScaleY = 1.0f;
};

// The body of a map pop: the layout (a node-rooted layout class T, built from the file named after the outer
// pop) with a back pointer to its outer pop P and the frame mpLayer whose content rectangle takes taps.
template <class T, class P> class CMapPopNode : public CLayoutNode<T>, public CPopFramePlacement
{
public:
    virtual P* getPop() const { return mpPop; }
    virtual void setPop(P* pop) { mpPop = pop; }

    engine::Node* getLayer() const { return mpLayer; }

    // Whether a touch at this world point lands on the shown frame.
    bool hitsFrame(engine::Touch* touch) const;

protected:
    // The pattern's listener: a swallowing one-by-one listener for the body whose touch-began claims a touch
    // on the shown frame and runs the tap action at once.
    void listenForTaps();
    // The tap action; nothing in the base (the touch is only swallowed).
    virtual void onTapped() {}

    P* mpPop = nullptr;
    engine::Node* mpLayer = nullptr;
};

// A body with a name line over a text (the signboard's and the share bonus's), listening for taps.
template <class T, class P> class CNameTextPopNode : public CMapPopNode<T, P>
{
public:
    bool onAssignLBMemberVariable(engine::Ref* target, const char* name, engine::Node* node) override
    {
        if (target != this || assignLayoutMember(name, "mpLayer", node, this->mpLayer, __FILE__, __LINE__) ||
            assignLayoutMember(name, "mpNameLabel", node, mpNameLabel, __FILE__, __LINE__))
        {
            return true;
        }
        assignLayoutMember(name, "mpTextLabel", node, mpTextLabel, __FILE__, __LINE__);
        return true;
    }
    void onNodeLoaded(engine::Node*, layoutreader::NodeLoader*) override { this->listenForTaps(); }

    engine::Label* getNameLabel() const { return mpNameLabel; }
    engine::Label* getTextLabel() const { return mpTextLabel; }

protected:
    engine::Label* mpNameLabel = nullptr;
    engine::Label* mpTextLabel = nullptr;
};

// The outer pop: the node the opener creates, places and talks to. Derived names its layout (kLayoutName) and
// body (Body); Base is the engine node it stands on. The body is the only child and starts hidden; the pop
// itself stays visible, showing and hiding act on the body.
template <class Derived, class Body, class Base = engine::Node> class CMapPop : public Base
{
public:
    static Derived* create()
    {
        auto* pop = new (std::nothrow) Derived();
        if (pop == nullptr)
        {
            return nullptr;
        }
        if (!pop->init())
        {
            delete pop;
            return nullptr;
        }
        pop->autorelease();
        return pop;
    }

    bool init() override
    {
        if (!Base::init())
        {
            return false;
        }
        mpBody = Body::createFromLB(Derived::kLayoutName);
        if (mpBody == nullptr)
        {
            return false;
        }
        mpBody->setPop(static_cast<Derived*>(this));
        mpBody->setVisible(false);
        this->addChild(mpBody);
        return true;
    }

    virtual IMapSceneCallbacks* getMapScene() const { return mpMapScene; }
    virtual void setMapScene(IMapSceneCallbacks* scene) { mpMapScene = scene; }

    Body* getBody() const { return mpBody; }

protected:
    // The pop-in: the body shows and grows from nothing to its size, overshooting a little.
    void popIn(float seconds);
    // The endless hop: a quarter second up 8 points, a quarter second back.
    void hopForever();

    IMapSceneCallbacks* mpMapScene = nullptr;
    Body* mpBody = nullptr;
};

// The pop-in and hop of the pattern on any node (shared by every pop's body).
void runPopIn(engine::Node* body, float seconds);
void runHop(engine::Node* body);

template <class T, class P> bool CMapPopNode<T, P>::hitsFrame(engine::Touch* touch) const
{
    return this->isVisible() && mpLayer != nullptr && isTouchInFrame(mpLayer, touch);
}

template <class T, class P> void CMapPopNode<T, P>::listenForTaps()
{
    addSwallowingTouchListener(this,
                               [this](engine::Touch* touch, engine::Event*)
                               {
                                   if (!hitsFrame(touch))
                                   {
                                       return false;
                                   }
                                   // The action may remove the pop (and this body) from the tree.
                                   keepUntilFrameEnd(this);
                                   onTapped();
                                   return true;
                               });
}

template <class Derived, class Body, class Base> void CMapPop<Derived, Body, Base>::popIn(float seconds)
{
    runPopIn(mpBody, seconds);
}

template <class Derived, class Body, class Base> void CMapPop<Derived, Body, Base>::hopForever()
{
    runHop(mpBody);
}
