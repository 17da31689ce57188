/*
 * Keeps the one shared pointer object and works out where its preview model stands and how it is
 * tinted. The preview position comes either from a caller or from the stored world point snapped
 * to the tile grid, and drawing rebuilds the matrix from that position and the stored angles, so a
 * move or snap shows in the next draw.
 */
#include "hud/MousePointer.h"

#include "engine/device/RenderDevice.h"
#include "engine/object3d/3DObject.h"

#include <cmath>

CMousePointer& MousePointer()
{
    static CMousePointer instance;
    return instance;
}

bool CMousePointer::EnsureLoaded()
{
    if (!m_bLoaded) {
        // TODO(hud): read "data/gifcon/mousepointer.ini".
        m_bLoaded = true;
        m_Id = 7;
        m_Color = 0;
    }
    return true;
}

void CMousePointer::SetPreviewObject(CModelRef object)
{
    m_Preview = std::move(object);
    m_Tint[0] = m_Tint[1] = m_Tint[2] = 1.0f;
}

void CMousePointer::SetWorldPosition(float x, float y, float z, float angle)
{
    m_PreviewPos = Vector3(x, y, z);
    m_PreviewAngles[1] = angle;
}

void CMousePointer::SetPreviewTint(float r, float g, float b, float a)
{
    m_Tint[0] = r;
    m_Tint[1] = g;
    m_Tint[2] = b;
    m_Tint[3] = a;
}

Matrix4 CMousePointer::PreviewMatrix() const
{
    Matrix4 rz, ry, rx, t, zy, zyx, out;
    Mat4RotationZ(rz, m_PreviewAngles[2]);
    Mat4RotationY(ry, m_PreviewAngles[1]);
    Mat4RotationX(rx, m_PreviewAngles[0]);
    Mat4Translation(t, m_PreviewPos.x, m_PreviewPos.y, m_PreviewPos.z);
    Mat4Multiply(zy, rz, ry);
    Mat4Multiply(zyx, zy, rx);
    return Mat4Multiply(out, zyx, t);
}

Vector3 CMousePointer::SnapPreviewToGrid(float tileX, float tileZ)
{
    // Starting again from the world point keeps the shifts of earlier snaps from adding up.
    m_PreviewPos = m_World;
    C3DObject* object = m_Preview.Get();
    // Without a model or with a tile size of zero or less, the preview stays unsnapped, which also
    // keeps the divisions below valid.
    if (!object || tileX <= 0.0f || tileZ <= 0.0f)
        return m_PreviewPos;
    // Built after the position is set, as the corners below must be in world space.
    const Matrix4 m = PreviewMatrix();
    Vector3 lower;
    Vector3 box[8];
    if (object->GetDummyBox("blocking01", box)) {
        // A turned box can have its lowest x and its lowest z at different corners, so all eight
        // are compared.
        for (int i = 0; i < 8; ++i) {
            Vector3 p;
            Vec3TransformCoord(p, box[i], m);
            if (i == 0 || p.x < lower.x)
                lower.x = p.x;
            if (i == 0 || p.z < lower.z)
                lower.z = p.z;
        }
    } else {
        const Vector3 c = object->GetBoundingCenter(false);
        const Vector3 h = object->GetBoundingHalfExtents(false);
        Vec3TransformCoord(lower, Vector3(c.x - h.x, c.y - h.y, c.z - h.z), m);
    }
    const float fx = lower.x / tileX, fz = lower.z / tileZ;
    // floor also rounds negative values down: a corner at -10 on tiles of 64 has the share
    // 0.84375, moves by 54 and lands on -64.
    m_PreviewPos.x -= (fx - std::floor(fx)) * tileX;
    m_PreviewPos.z -= (fz - std::floor(fz)) * tileZ;
    return m_PreviewPos;
}

void CMousePointer::DrawPreview(CRenderDevice& device)
{
    C3DObject* object = m_Preview.Get();
    if (!m_WorldValid || !m_PreviewVisible || !object)
        return;
    device.ApplyStateBlock("Objects");
    const Matrix4 m = PreviewMatrix();
    device.SetWorldTransform(m);
    object->SetWorldMatrix(m);
    object->SetEffectMaterialColor(m_Tint[0], m_Tint[1], m_Tint[2]);
    // The preview is drawn opaque; the stored opacity is not used.
    object->UpdateAndRenderTinted(m_Tint[0], m_Tint[1], m_Tint[2], 1.0f, false);
}
