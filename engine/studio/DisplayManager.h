#pragma once

#include "engine/core/Ref.h"
#include "engine/core/Vector.h"
#include "engine/math/Geometry.h"
#include "engine/math/Vec2.h"

namespace engine
{
class Node;
}

namespace studio
{

class Bone;
class BoneData;
class ColliderDetector;
class DisplayData;

// One display of a bone: its node (a skin, a nested armature or a particle system), its description and its
// collision polygons. Each setter retains the new object and releases the old.
class DecorativeDisplay : public engine::Ref
{
public:
    static DecorativeDisplay* create();
    ~DecorativeDisplay() override;

    virtual bool init() { return true; }
    virtual void setDisplay(engine::Node* display);
    virtual engine::Node* getDisplay() const { return _display; }
    virtual void setDisplayData(DisplayData* data);
    virtual DisplayData* getDisplayData() const { return _displayData; }
    virtual void setColliderDetector(ColliderDetector* detector);
    virtual ColliderDetector* getColliderDetector() const { return _colliderDetector; }

private:
    DecorativeDisplay() = default;

    engine::Node* _display = nullptr;
    DisplayData* _displayData = nullptr;
    ColliderDetector* _colliderDetector = nullptr;
};

// Which of a bone's displays is shown. Shown nodes are never node children of the bone or the armature:
// the armature draws them.
class DisplayManager : public engine::Ref
{
public:
    DisplayManager() = default;
    ~DisplayManager() override;

    virtual bool init(Bone* bone);
    virtual void buildDisplays(BoneData* boneData);
    // A negative index hides the display; an index past the list, or of a display without a node, shows
    // nothing. With force the tweens leave the choice alone.
    virtual void showDisplay(int index, bool force);
    virtual void setCurrentDisplay(DecorativeDisplay* display);
    virtual DecorativeDisplay* getCurrentDisplay() const { return _currentDecoDisplay; }
    // Null outside the list.
    virtual DecorativeDisplay* getDisplayAt(int index) const;
    virtual void setVisible(bool visible);
    virtual bool isVisible() const { return _visible; }
    virtual bool containsPoint(const engine::Vec2& point);
    virtual bool containsPoint(float x, float y);
    virtual void setForceDisplay(bool force) { _forceChangeDisplay = force; }
    virtual bool isForceDisplay() const { return _forceChangeDisplay; }

    engine::Node* getShownNode() const { return _displayRenderNode; }
    int getShownNodeType() const { return _displayType; }
    int getCurrentDisplayIndex() const { return _displayIndex; }
    const engine::Vector<DecorativeDisplay*>& getDecorativeDisplays() const { return _decoDisplayList; }
    engine::Rect getBoundingBox() const;

    static bool nodeContainsPoint(engine::Node* node, const engine::Vec2& point, engine::Vec2& outLocal);

private:
    void hideShownNode();

    engine::Vector<DecorativeDisplay*> _decoDisplayList;
    engine::Node* _displayRenderNode = nullptr;
    int _displayType = 3;
    DecorativeDisplay* _currentDecoDisplay = nullptr;
    int _displayIndex = -1;
    bool _forceChangeDisplay = false;
    bool _visible = true;
    Bone* _bone = nullptr;
};

} // namespace studio
