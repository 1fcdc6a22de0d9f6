#include "engine/math/MathUtil.h"

namespace engine
{

void MathUtil::multiplyMatrix(const float* m, float scalar, float* dst)
{
    for (int i = 0; i < 16; ++i)
    {
        dst[i] = m[i] * scalar;
    }
}

namespace
{
// No projective part: the bottom row is (0, 0, 0, 1), as for every node transform.
inline bool isAffine(const float* m)
{
    return m[3] == 0.0f && m[7] == 0.0f && m[11] == 0.0f && m[15] == 1.0f;
}

// A transform of the plane: it moves, turns, scales and skews x and y and leaves z alone, as every 2D node's
// does. Columns 2 and 3 are (0, 0, 1, 0) and (tx, ty, 0, 1).
inline bool isPlanar(const float* m)
{
    return m[2] == 0.0f && m[6] == 0.0f && m[8] == 0.0f && m[9] == 0.0f && m[10] == 1.0f && m[14] == 0.0f &&
           isAffine(m);
}
} // namespace

void MathUtil::multiplyMatrix(const float* m1, const float* m2, float* dst)
{
    if (isPlanar(m2))
    {
        // Any matrix times a plane transform: only the x and y columns mix, the general product's other
        // terms are zeros and ones. Same results. Read whole before writing: dst may be m1 or m2.
        const float a = m2[0], b = m2[1], c = m2[4], d = m2[5], tx = m2[12], ty = m2[13];
        float c0[4], c1[4], c2[4], c3[4];
        for (int r = 0; r < 4; ++r)
        {
            c0[r] = m1[r];
            c1[r] = m1[4 + r];
            c2[r] = m1[8 + r];
            c3[r] = m1[12 + r];
        }
        for (int r = 0; r < 4; ++r)
        {
            dst[r] = c0[r] * a + c1[r] * b;
            dst[4 + r] = c0[r] * c + c1[r] * d;
            dst[8 + r] = c2[r];
            dst[12 + r] = c0[r] * tx + c1[r] * ty + c3[r];
        }
        return;
    }
    if (isAffine(m1) && isAffine(m2))
    {
        // The general product below with its zero terms left out: the same results, a third of the work.
        float p[16];
        for (int c = 0; c < 3; ++c)
        {
            const float b0 = m2[c * 4 + 0];
            const float b1 = m2[c * 4 + 1];
            const float b2 = m2[c * 4 + 2];
            p[c * 4 + 0] = m1[0] * b0 + m1[4] * b1 + m1[8] * b2;
            p[c * 4 + 1] = m1[1] * b0 + m1[5] * b1 + m1[9] * b2;
            p[c * 4 + 2] = m1[2] * b0 + m1[6] * b1 + m1[10] * b2;
            p[c * 4 + 3] = 0.0f;
        }
        const float t0 = m2[12];
        const float t1 = m2[13];
        const float t2 = m2[14];
        p[12] = m1[0] * t0 + m1[4] * t1 + m1[8] * t2 + m1[12];
        p[13] = m1[1] * t0 + m1[5] * t1 + m1[9] * t2 + m1[13];
        p[14] = m1[2] * t0 + m1[6] * t1 + m1[10] * t2 + m1[14];
        p[15] = 1.0f;
        for (int i = 0; i < 16; ++i)
        {
            dst[i] = p[i];
        }
        return;
    }
    // Into a temporary first: dst may be m1 or m2.
    float product[16];
    for (int c = 0; c < 4; ++c)
    {
        const float b0 = m2[c * 4 + 0];
        const float b1 = m2[c * 4 + 1];
        const float b2 = m2[c * 4 + 2];
        const float b3 = m2[c * 4 + 3];
        for (int r = 0; r < 4; ++r)
        {
            product[c * 4 + r] = m1[r] * b0 + m1[4 + r] * b1 + m1[8 + r] * b2 + m1[12 + r] * b3;
        }
    }
    for (int i = 0; i < 16; ++i)
    {
        dst[i] = product[i];
    }
}

void MathUtil::transposeMatrix(const float* m, float* dst)
{
    float t[16];
    for (int c = 0; c < 4; ++c)
    {
        for (int r = 0; r < 4; ++r)
        {
            t[c * 4 + r] = m[r * 4 + c];
        }
    }
    for (int i = 0; i < 16; ++i)
    {
        dst[i] = t[i];
    }
}

void MathUtil::transformVec4(const float* m, float x, float y, float z, float w, float* dst)
{
    const float r0 = m[0] * x + m[4] * y + m[8] * z + m[12] * w;
    const float r1 = m[1] * x + m[5] * y + m[9] * z + m[13] * w;
    const float r2 = m[2] * x + m[6] * y + m[10] * z + m[14] * w;
    dst[0] = r0;
    dst[1] = r1;
    dst[2] = r2;
}

void MathUtil::transformVec4(const float* m, const float* v, float* dst)
{
    const float x = v[0];
    const float y = v[1];
    const float z = v[2];
    const float w = v[3];
    const float r0 = m[0] * x + m[4] * y + m[8] * z + m[12] * w;
    const float r1 = m[1] * x + m[5] * y + m[9] * z + m[13] * w;
    const float r2 = m[2] * x + m[6] * y + m[10] * z + m[14] * w;
    const float r3 = m[3] * x + m[7] * y + m[11] * z + m[15] * w;
    dst[0] = r0;
    dst[1] = r1;
    dst[2] = r2;
    dst[3] = r3;
}

void MathUtil::crossVec3(const float* v1, const float* v2, float* dst)
{
    const float x = v1[1] * v2[2] - v1[2] * v2[1];
    const float y = v1[2] * v2[0] - v1[0] * v2[2];
    const float z = v1[0] * v2[1] - v1[1] * v2[0];
    dst[0] = x;
    dst[1] = y;
    dst[2] = z;
}

} // namespace engine
