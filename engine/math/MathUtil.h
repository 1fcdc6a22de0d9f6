#pragma once

namespace engine
{

// Routines on raw float arrays; a matrix is 16 floats in column-major order (element (r, c) at c * 4 + r).
// A destination may alias an operand: every input is read before the first output is written.
class MathUtil
{
public:
    static void multiplyMatrix(const float* m, float scalar, float* dst);
    // dst = m1 x m2
    static void multiplyMatrix(const float* m1, const float* m2, float* dst);
    static void transposeMatrix(const float* m, float* dst);
    // First three rows of m x (x, y, z, w) into dst[0..2].
    static void transformVec4(const float* m, float x, float y, float z, float w, float* dst);
    // All four rows of m x v into dst[0..3].
    static void transformVec4(const float* m, const float* v, float* dst);
    static void crossVec3(const float* v1, const float* v2, float* dst);
};

} // namespace engine
