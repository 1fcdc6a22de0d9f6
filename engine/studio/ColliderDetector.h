#pragma once

#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/Vector.h"
#include "engine/math/Mat4.h"
#include "engine/math/Vec2.h"

namespace studio
{

class Bone;
class ContourData;

// One collision polygon of a display and its vertices in the armature's parent space.
class ColliderBody : public engine::Ref
{
public:
    explicit ColliderBody(ContourData* contour);
    ~ColliderBody() override;

    virtual const std::vector<engine::Vec2>& getTransformedVertices() const { return _transformedVertices; }
    ContourData* getContourData() const { return _contour; }

private:
    friend class ColliderDetector;
    std::vector<engine::Vec2> _transformedVertices;
    ContourData* _contour;
};

// The polygons of a bone's sprite display. While active, every transform change of the bone moves them.
// No physics engine is behind it: bodies are plain vertex lists.
class ColliderDetector : public engine::Ref
{
public:
    static ColliderDetector* create(Bone* bone);
    ~ColliderDetector() override;

    // Drops every body.
    virtual bool init();
    virtual bool init(Bone* bone);
    virtual void setBone(Bone* bone) { _bone = bone; }
    virtual Bone* getBone() const { return _bone; }

    void addContour(ContourData* contour);
    void addContours(const engine::Vector<ContourData*>& contours);
    void setActive(bool active) { _active = active; }
    bool getActive() const { return _active; }
    const engine::Vector<ColliderBody*>& getBodies() const { return _bodies; }
    // Nothing while inactive: the vertices of the last active frame stay.
    void transformBodies(const engine::Mat4& t);

private:
    ColliderDetector() = default;

    engine::Vector<ColliderBody*> _bodies;
    Bone* _bone = nullptr;
    bool _active = false;
};

} // namespace studio
