/*
 * Builds, combines and inverts the 4x4 matrices that row vectors are multiplied by. The builders
 * start from zero or the identity, fill in the cells they need and return the output so that calls
 * nest. The product, inverse, transpose and view functions work in a local matrix and copy it at
 * the end, so the output may be the same object as an input. Mat4LookAt relies on this when it
 * multiplies its own result by a roll.
 */
#include "engine/maths/Matrix4.h"

#include <cmath>

// Exact float comparison without tolerance; a matrix holding a NaN is unequal even to itself.
bool Matrix4::operator==(const Matrix4& o) const
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (m[r][c] != o.m[r][c])
                return false;
    return true;
}

Matrix4 Matrix4::operator*(const Matrix4& other) const
{
    Matrix4 out;
    Mat4Multiply(out, *this, other);
    return out;
}

Matrix4& Mat4Zero(Matrix4& m)
{
    for (auto& row : m.m)
        for (float& e : row)
            e = 0.0f;
    return m;
}

Matrix4& Mat4Identity(Matrix4& out)
{
    Mat4Zero(out);
    out.m[0][0] = out.m[1][1] = out.m[2][2] = out.m[3][3] = 1.0f;
    return out;
}

// Angle in radians. At a quarter turn row 1 becomes (0, 0, -1), so +y goes to -z.
Matrix4& Mat4RotationX(Matrix4& out, float a)
{
    Mat4Identity(out);
    float c = std::cos(a), s = std::sin(a);
    out.m[1][1] = c;
    out.m[1][2] = -s;
    out.m[2][1] = s;
    out.m[2][2] = c;
    return out;
}

// A quarter turn takes +x to +z.
Matrix4& Mat4RotationY(Matrix4& out, float a)
{
    Mat4Identity(out);
    float c = std::cos(a), s = std::sin(a);
    out.m[0][0] = c;
    out.m[0][2] = s;
    out.m[2][0] = -s;
    out.m[2][2] = c;
    return out;
}

// A quarter turn takes +x to -y.
Matrix4& Mat4RotationZ(Matrix4& out, float a)
{
    Mat4Identity(out);
    float c = std::cos(a), s = std::sin(a);
    out.m[0][0] = c;
    out.m[0][1] = -s;
    out.m[1][0] = s;
    out.m[1][1] = c;
    return out;
}

Matrix4& Mat4Translation(Matrix4& out, float x, float y, float z)
{
    Mat4Identity(out);
    out.m[3][0] = x;
    out.m[3][1] = y;
    out.m[3][2] = z;
    return out;
}

Matrix4& Mat4TranslationVec(Matrix4& out, const Vector3& v)
{
    return Mat4Translation(out, v.x, v.y, v.z);
}

Matrix4& Mat4Scaling(Matrix4& out, float x, float y, float z)
{
    Mat4Identity(out);
    out.m[0][0] = x;
    out.m[1][1] = y;
    out.m[2][2] = z;
    return out;
}

Matrix4& Mat4ScalingVec(Matrix4& out, const Vector3& v)
{
    return Mat4Scaling(out, v.x, v.y, v.z);
}

Matrix4& Mat4Multiply(Matrix4& out, const Matrix4& a, const Matrix4& b)
{
    Matrix4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = b.m[i][0] * a.m[0][j] + b.m[i][1] * a.m[1][j] + b.m[i][2] * a.m[2][j] +
                        b.m[i][3] * a.m[3][j];
    out = r;
    return out;
}

Matrix4& Mat4Inverse(Matrix4& out, const Matrix4& m)
{
    // The last column must be (0, 0, 0, 1) within 0.001. A matrix from Mat4PerspectiveFov has
    // m[2][3] = 1 and therefore comes back as the identity.
    if (std::fabs(m.m[3][3] - 1.0f) > 0.001f || std::fabs(m.m[0][3]) > 0.001f ||
        std::fabs(m.m[1][3]) > 0.001f || std::fabs(m.m[2][3]) > 0.001f)
        return Mat4Identity(out);

    const float(&a)[4][4] = m.m;
    float det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
                a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
                a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    float inv = 1.0f / det;
    Matrix4 r;
    // Inverse of the 3x3 block: its cofactors, transposed, over the determinant.
    r.m[0][0] = (a[1][1] * a[2][2] - a[1][2] * a[2][1]) * inv;
    r.m[0][1] = -(a[0][1] * a[2][2] - a[0][2] * a[2][1]) * inv;
    r.m[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) * inv;
    r.m[1][0] = -(a[1][0] * a[2][2] - a[1][2] * a[2][0]) * inv;
    r.m[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) * inv;
    r.m[1][2] = -(a[0][0] * a[1][2] - a[0][2] * a[1][0]) * inv;
    r.m[2][0] = (a[1][0] * a[2][1] - a[1][1] * a[2][0]) * inv;
    r.m[2][1] = -(a[0][0] * a[2][1] - a[0][1] * a[2][0]) * inv;
    r.m[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) * inv;
    // The inverse must undo the translation after the 3x3 block is inverted, hence -t times that
    // inverse. Scale 2 with offset 6 gives scale 0.5 with offset -3.
    for (int c = 0; c < 3; ++c)
        r.m[3][c] = -(a[3][0] * r.m[0][c] + a[3][1] * r.m[1][c] + a[3][2] * r.m[2][c]);
    r.m[0][3] = r.m[1][3] = r.m[2][3] = 0.0f;
    r.m[3][3] = 1.0f;
    out = r;
    return out;
}

Matrix4& Mat4Transpose(Matrix4& out, const Matrix4& m)
{
    Matrix4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = m.m[j][i];
    out = r;
    return out;
}

Matrix4& Mat4SetTranslation(Matrix4& m, const Vector3& v)
{
    // Replaces the old translation instead of adding to it; the rotation and scale cells stay as
    // they are.
    m.m[3][0] = v.x;
    m.m[3][1] = v.y;
    m.m[3][2] = v.z;
    return m;
}

Matrix4& Mat4PerspectiveFov(Matrix4& out, float nearPlane, float farPlane, float fov, float xFactor)
{
    Mat4Zero(out);
    float c = std::cos(fov * 0.5f) / std::sin(fov * 0.5f);
    // Puts depth 0 at the near plane and 1 at the far plane after the division by w. With planes 1
    // and 101, q is 1.01: z = 1 gives 0, and z = 101 gives 101 / 101. The planes must differ.
    float q = farPlane / (farPlane - nearPlane);
    out.m[0][0] = c * xFactor;
    out.m[1][1] = c;
    out.m[2][2] = q;
    out.m[2][3] = 1.0f;
    out.m[3][2] = -nearPlane * q;
    return out;
}

Matrix4& Mat4PerspectiveFovBiased(Matrix4& out, float nearPlane, float farPlane, float fov,
                                  float xFactor, float bias)
{
    Mat4PerspectiveFov(out, nearPlane, farPlane, fov, xFactor);
    // Reads q back from the finished projection, so the call above has to come first. Changing
    // only m[2][2] lowers the divided depth by q * q * bias, the same amount at every distance.
    float q = out.m[2][2];
    out.m[2][2] = q * (1.0f - q * bias);
    return out;
}

Matrix4& Mat4ShadowProjection(Matrix4& out, float nearPlane, float farPlane, float width,
                              float height, int texelsX, int texelsY)
{
    Mat4Zero(out);
    float q = farPlane / (farPlane - nearPlane);
    // x / z equal to width lands just inside the edge at 1: with 100 texels it gives 0.98 - 0.01 =
    // 0.97. Width and height must not be zero.
    out.m[0][0] = (0.98f - 1.0f / float(texelsX)) / width;
    out.m[1][1] = (0.98f - 1.0f / float(texelsY)) / height;
    out.m[2][2] = q;
    out.m[2][3] = 1.0f;
    out.m[3][2] = -nearPlane * q;
    return out;
}

Matrix4& Mat4LookAt(Matrix4& out, const Vector3& eye, const Vector3& target, const Vector3& up,
                    float roll)
{
    Vector3 z, x, y, t;
    // The view direction comes first because both other axes are crossed from it. If eye equals
    // target, or up is parallel to the view, a zero vector is normalised and the matrix fills with
    // NaNs.
    Vec3Normalize(z, Vec3Subtract(t, target, eye));
    Vec3Normalize(x, Vec3Cross(t, up, z));
    Vec3Normalize(y, Vec3Cross(t, z, x));
    Matrix4 r;
    // The axes go into columns, so a row vector times this matrix yields its components along x, y
    // and z. The dot products in row 3 bring the eye to the origin.
    r.m[0][0] = x.x;
    r.m[1][0] = x.y;
    r.m[2][0] = x.z;
    r.m[0][1] = y.x;
    r.m[1][1] = y.y;
    r.m[2][1] = y.z;
    r.m[0][2] = z.x;
    r.m[1][2] = z.y;
    r.m[2][2] = z.z;
    r.m[3][0] = -Vec3Dot(x, eye);
    r.m[3][1] = -Vec3Dot(y, eye);
    r.m[3][2] = -Vec3Dot(z, eye);
    r.m[3][3] = 1.0f;
    if (roll != 0.0f) {
        Matrix4 rot;
        Mat4RotationZ(rot, -roll);
        // The product is r * rot: the roll acts on points already in view space, around the origin
        // where the eye now sits.
        Mat4Multiply(r, rot, r);
    }
    out = r;
    return out;
}

Vector3& Vec3TransformCoord(Vector3& out, const Vector3& p, const Matrix4& m)
{
    const float(&a)[4][4] = m.m;
    // The fourth column of m is ignored. The right side is complete before the assignment, so out
    // may be p.
    out = Vector3(p.x * a[0][0] + p.y * a[1][0] + p.z * a[2][0] + a[3][0],
                  p.x * a[0][1] + p.y * a[1][1] + p.z * a[2][1] + a[3][1],
                  p.x * a[0][2] + p.y * a[1][2] + p.z * a[2][2] + a[3][2]);
    return out;
}
