#pragma once

#include "engine/math/AffineTransform.h"
#include "engine/math/Mat4.h"

namespace studio
{

class BaseData;

// Conversions between pose records and matrices. A record maps the X axis to
// (scaleX cos skewY, scaleX sin skewY) and the Y axis to (scaleY sin skewX, scaleY cos skewX); a clockwise
// turn by r radians is skewX = r, skewY = -r. Only position, skews and scales are ever written.
class TransformArithmetic
{
public:
    static void baseDataToAffine(const BaseData& node, engine::AffineTransform& out);
    static void baseDataToMat4(const BaseData& node, engine::Mat4& out);
    static void affineToBaseData(const engine::AffineTransform& t, BaseData& out);
    static void mat4ToBaseData(const engine::Mat4& m, BaseData& out);
    // Expresses `node` in the frame of `parent`. False, leaving `node` unchanged, when the parent's
    // transform cannot be inverted (a zero scale).
    static bool makeRelativeToParent(BaseData& node, const BaseData& parent);
    static void addBaseData(BaseData& target, const BaseData& source);
    static void subtractBaseData(BaseData& target, const BaseData& source);
};

} // namespace studio
