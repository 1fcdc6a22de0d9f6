/*
 * Keeps moving copies of a bone's collision polygons: a body pairs a shared source contour with
 * its own list of transformed vertices. Contours are added first and the detector must then be set
 * active. While it is active, transformBodies rewrites the lists from the source vertices, not
 * from the last result, so rounding errors do not build up over frames.
 */
#include "engine/studio/ColliderDetector.h"

#include <new>

#include "engine/math/AffineTransform.h"
#include "engine/studio/ArmatureDatas.h"
#include "engine/studio/Autoreleased.h"

namespace studio
{

ColliderBody::ColliderBody(ContourData* contour) : _contour(contour)
{
    _contour->retain();
    _transformedVertices.resize(_contour->vertices.size());
}

ColliderBody::~ColliderBody()
{
    _contour->release();
}

ColliderDetector* ColliderDetector::create(Bone* bone)
{
    return initAutoreleased(new (std::nothrow) ColliderDetector(),
                            [&](ColliderDetector* detector) { return detector->init(bone); });
}

ColliderDetector::~ColliderDetector() = default;

bool ColliderDetector::init()
{
    _bodies.clear();
    return true;
}

bool ColliderDetector::init(Bone* bone)
{
    init();
    setBone(bone);
    return true;
}

void ColliderDetector::addContour(ContourData* contour)
{
    auto* body = new (std::nothrow) ColliderBody(contour);
    if (body == nullptr)
    {
        return;
    }
    // pushBack must take its own reference, since the one from new is dropped next.
    _bodies.pushBack(body);
    body->release();
}

void ColliderDetector::addContours(const engine::Vector<ContourData*>& contours)
{
    for (ContourData* contour : contours)
    {
        addContour(contour);
    }
}

void ColliderDetector::transformBodies(const engine::Mat4& t)
{
    if (!_active)
    {
        return;
    }
    for (ColliderBody* body : _bodies)
    {
        const auto& vertices = body->_contour->vertices;
        for (size_t i = 0; i < vertices.size(); ++i)
        {
            // Writes into the list sized in the ColliderBody constructor, so a contour must not
            // gain vertices afterwards.
            body->_transformedVertices[i] = engine::PointApplyTransform(vertices[i], t);
        }
    }
}

} // namespace studio
