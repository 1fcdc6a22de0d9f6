/*
 * Converts bone poses between their stored form (position, two skews, two scales) and affine or
 * 4x4 matrices, and does arithmetic on the stored form. Making a pose relative to its parent goes
 * through the matrices and back, while adding and subtracting work field by field.
 */
#include "engine/studio/TransformArithmetic.h"

#include <cmath>

#include "engine/studio/ArmatureDatas.h"

namespace studio
{

namespace
{

// The four linear coefficients of a record; a pure rotation takes one sine and cosine.
void linearPart(const BaseData& node, float& a, float& b, float& c, float& d)
{
    // Both branches give the same coefficients; this one only saves trigonometry. With skewX 0.5
    // and skewY -0.5, sin(skewY) is -sin(skewX), hence the minus sign in b.
    if (node.skewX == -node.skewY)
    {
        const double sine = std::sin(static_cast<double>(node.skewX));
        const double cosine = std::cos(static_cast<double>(node.skewX));
        a = static_cast<float>(cosine * node.scaleX);
        b = static_cast<float>(-sine * node.scaleX);
        c = static_cast<float>(sine * node.scaleY);
        d = static_cast<float>(cosine * node.scaleY);
    }
    else
    {
        a = static_cast<float>(node.scaleX * std::cos(static_cast<double>(node.skewY)));
        b = static_cast<float>(node.scaleX * std::sin(static_cast<double>(node.skewY)));
        c = static_cast<float>(node.scaleY * std::sin(static_cast<double>(node.skewX)));
        d = static_cast<float>(node.scaleY * std::cos(static_cast<double>(node.skewX)));
    }
}

// Shared by the affine and matrix forms: the images of the two axes with the translation taken off.
void axesToBaseData(const engine::Vec2& xAxis, const engine::Vec2& yAxis, float tx, float ty, BaseData& out)
{
    // Undoes linearPart: the y axis is scaleY times (sin skewX, cos skewX), so its angle is a
    // quarter turn minus skewX. Scales come back as lengths, never negative: a scaleX of -1 with
    // no skew returns as scaleX 1 with skewY of half a turn.
    out.skewX = -(std::atan2(yAxis.y, yAxis.x) - 1.5707964f);
    out.skewY = std::atan2(xAxis.y, xAxis.x);
    out.scaleX = std::sqrt(xAxis.x * xAxis.x + xAxis.y * xAxis.y);
    out.scaleY = std::sqrt(yAxis.x * yAxis.x + yAxis.y * yAxis.y);
    out.x = tx;
    out.y = ty;
}

// Below this a parent pose has collapsed to a line or a point and has no inverse worth using.
constexpr float kMinDeterminant = 1e-12f;

} // namespace

void TransformArithmetic::baseDataToAffine(const BaseData& node, engine::AffineTransform& out)
{
    linearPart(node, out.a, out.b, out.c, out.d);
    out.tx = node.x;
    out.ty = node.y;
}

void TransformArithmetic::baseDataToMat4(const BaseData& node, engine::Mat4& out)
{
    // Only six of the sixteen elements are written below, so the rest must come from the identity.
    out.setIdentity();
    linearPart(node, out.m[0], out.m[1], out.m[4], out.m[5]);
    out.m[12] = node.x;
    out.m[13] = node.y;
}

void TransformArithmetic::affineToBaseData(const engine::AffineTransform& t, BaseData& out)
{
    // Transforming a point adds the translation, so it is subtracted to leave the axis direction
    // alone.
    const engine::Vec2 yAxis =
        engine::PointApplyAffineTransform(engine::Vec2(0, 1), t) - engine::Vec2(t.tx, t.ty);
    const engine::Vec2 xAxis =
        engine::PointApplyAffineTransform(engine::Vec2(1, 0), t) - engine::Vec2(t.tx, t.ty);
    axesToBaseData(xAxis, yAxis, t.tx, t.ty, out);
}

void TransformArithmetic::mat4ToBaseData(const engine::Mat4& m, BaseData& out)
{
    const engine::Vec2 origin(m.m[12], m.m[13]);
    const engine::Vec2 yAxis = engine::PointApplyTransform(engine::Vec2(0, 1), m) - origin;
    const engine::Vec2 xAxis = engine::PointApplyTransform(engine::Vec2(1, 0), m) - origin;
    axesToBaseData(xAxis, yAxis, m.m[12], m.m[13], out);
}

// Returns false and leaves the node untouched when the parent cannot be inverted.
bool TransformArithmetic::makeRelativeToParent(BaseData& node, const BaseData& parent)
{
    engine::AffineTransform nodeTransform;
    engine::AffineTransform parentTransform;
    baseDataToAffine(node, nodeTransform);
    baseDataToAffine(parent, parentTransform);
    // Tested before inverting, which divides by it. A parent with scaleX 0 gives 0; NaN would pass
    // the size comparison, hence isfinite.
    const float determinant = parentTransform.a * parentTransform.d - parentTransform.b * parentTransform.c;
    if (!std::isfinite(determinant) || std::fabs(determinant) < kMinDeterminant)
    {
        return false;
    }
    parentTransform = engine::AffineTransformInvert(parentTransform);
    // The node's transform comes first, then the parent's inverse. With no rotation and unit
    // scales, a node at x 30 under a parent at x 10 ends at x 20.
    nodeTransform = engine::AffineTransformConcat(nodeTransform, parentTransform);
    affineToBaseData(nodeTransform, node);
    return true;
}

// Scales are added, not multiplied, so a source that changes nothing has scale 0, not 1.
void TransformArithmetic::addBaseData(BaseData& target, const BaseData& source)
{
    target.x += source.x;
    target.y += source.y;
    target.skewX += source.skewX;
    target.skewY += source.skewY;
    target.scaleX += source.scaleX;
    target.scaleY += source.scaleY;
}

// Gives a difference that addBaseData can put back: scale 1.5 minus 1 leaves 0.5.
void TransformArithmetic::subtractBaseData(BaseData& target, const BaseData& source)
{
    target.x -= source.x;
    target.y -= source.y;
    target.skewX -= source.skewX;
    target.skewY -= source.skewY;
    target.scaleX -= source.scaleX;
    target.scaleY -= source.scaleY;
}

} // namespace studio
