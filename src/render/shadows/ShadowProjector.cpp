#include "render/shadows/ShadowProjector.h"

#include <algorithm>
#include <cmath>

#include "engine/device/TextureEntry.h"
#include "engine/models/Model.h"
#include "engine/object3d/3DObject.h"
#include "render/terrain/Terrain.h"

namespace {

constexpr uint32_t kFlatShadowDiffuse = 0x00FFFFFFu;

IGfxTexture* FirstTexture(C3DObject* model)
{
    if (!model || !model->GetModel())
        return nullptr;
    TextureEntry* entry = model->GetModel()->GetMaterialTexture(0);
    return entry ? entry->texture : nullptr;
}

// The model's static box: centre and half extents from its eight corners.
void StaticBox(C3DObject& model, Vector3& centre, Vector3& half)
{
    Vector3 corners[8];
    model.GetBoundingCorners(false, corners);
    half = Vector3((corners[7].x - corners[0].x) * 0.5f, (corners[7].y - corners[0].y) * 0.5f,
                   (corners[7].z - corners[0].z) * 0.5f);
    centre = Vector3(corners[0].x + half.x, corners[0].y + half.y, corners[0].z + half.z);
}

}  // namespace

CShadowProjector::~CShadowProjector()
{
    // The blob model is the model manager's shared instance.
    if (m_GroundPlane && m_GroundPlane->IsShared())
        (void)m_GroundPlane.release();
}

void CShadowProjector::SetBlobModel(C3DObject* model)
{
    m_pBlob = model;
    m_BlobRadius = model ? model->GetBoundingRadius(false) : 0.0f;
}

void CShadowProjector::SetGroundPlaneModel(std::unique_ptr<C3DObject> model)
{
    m_GroundPlane = std::move(model);
    m_GroundPlaneRadius = m_GroundPlane ? m_GroundPlane->GetBoundingRadius(false) : 0.0f;
}

bool CShadowProjector::BuildCellVertices(C3DObject* model, const Vector3& p, float yaw, uint32_t colour,
                                         bool keepShown, std::vector<ColouredVertex>& out) const
{
    out.clear();
    if (!model || !m_pTerrain)
        return false;
    const STerrainDescription& desc = m_pTerrain->GetDescription();
    if (desc.m_SizeX <= 0 || desc.m_SizeZ <= 0)
        return false;
    Vector3 c, h;
    StaticBox(*model, c, h);
    const float minX = p.x + c.x - h.x, maxX = p.x + c.x + h.x;
    const float minZ = p.z + c.z - h.z, maxZ = p.z + c.z + h.z;
    const float tw = maxX - minX, td = maxZ - minZ;
    if (!(tw > 0.0f) || !(td > 0.0f))
        return false;
    const float cu = (p.x - minX) / tw;
    const float cv = 1.0f - (p.z - minZ) / td;
    const float cs = std::cos(yaw), sn = std::sin(yaw);

    // The cells under the turned box.
    float loX = 0, hiX = 0, loZ = 0, hiZ = 0;
    for (int i = 0; i < 4; ++i) {
        const float x = (i & 1) ? c.x + h.x : c.x - h.x;
        const float z = (i & 2) ? c.z + h.z : c.z - h.z;
        const float wx = p.x + x * cs - z * sn;
        const float wz = p.z + x * sn + z * cs;
        loX = i ? std::min(loX, wx) : wx, hiX = i ? std::max(hiX, wx) : wx;
        loZ = i ? std::min(loZ, wz) : wz, hiZ = i ? std::max(hiZ, wz) : wz;
    }
    const int x0 = std::max(0, int(loX / float(desc.m_SizeX)));
    const int x1 = std::min(desc.m_DimX - 1, int(hiX / float(desc.m_SizeX)));
    const int z0 = std::max(0, int(loZ / float(desc.m_SizeZ)));
    const int z1 = std::min(desc.m_DimZ - 1, int(hiZ / float(desc.m_SizeZ)));

    // The receiver's texture transform, applied here: one draw for all cells.
    auto corner = [&](int x, int z) {
        const STerrainVertex& v = *m_pTerrain->GetVertex(x, z);
        const float u = (v.m_Position.x - minX) / tw - cu;
        const float w = 1.0f - (v.m_Position.z - minZ) / td - cv;
        return ColouredVertex{v.m_Position.x, v.m_Position.y, v.m_Position.z, keepShown ? v.m_ShownColor : colour, 0,
                              u * cs - w * sn + cu, u * sn + w * cs + cv};
    };
    for (int x = x0; x <= x1; ++x) {
        for (int z = z0; z <= z1; ++z) {
            const STerrainTile* tile = m_pTerrain->GetTile(x, z);
            if (!tile || !tile->m_IsVisible)
                continue;
            // The tile strip (x, z), (x, z + 1), (x + 1, z), (x + 1, z + 1) as two triangles.
            const ColouredVertex a = corner(x, z), b = corner(x, z + 1), e = corner(x + 1, z), f = corner(x + 1, z + 1);
            out.insert(out.end(), {a, b, e, e, b, f});
        }
    }
    return !out.empty();
}

void CShadowProjector::DrawBlob(CRenderDevice& device, const Vector3& p, float yaw, uint32_t colour)
{
    IGfxDevice* d = device.GetD3DDevice();
    IGfxTexture* texture = FirstTexture(m_pBlob);
    if (!d || !texture || !BuildCellVertices(m_pBlob, p, yaw, colour, false, m_Scratch))
        return;
    d->SetTexture(0, texture);
    device.DrawTriangleList(m_Scratch.data(), uint32_t(m_Scratch.size()));
}

bool CShadowProjector::DrawGroundPlane(CRenderDevice& device, const Vector3& p, float yaw)
{
    IGfxTexture* texture = FirstTexture(m_GroundPlane.get());
    if (!texture)
        return false;
    IGfxDevice* d = device.GetD3DDevice();
    if (d && BuildCellVertices(m_GroundPlane.get(), p, yaw, 0, true, m_Scratch)) {
        d->SetTexture(0, texture);
        device.DrawTriangleList(m_Scratch.data(), uint32_t(m_Scratch.size()));
    }
    return true;
}

void CShadowProjector::DrawFlat(CRenderDevice& device, const Vector3& p, float yaw)
{
    IGfxDevice* d = device.GetD3DDevice();
    if (!d || !m_pBlob)
        return;
    Matrix4 turn, shift, world;
    Mat4RotationY(turn, yaw);
    Mat4Translation(shift, p.x, p.y, p.z);
    device.SetWorldTransform(Mat4Multiply(world, shift, turn));  // turned, then moved
    d->SetTexture(0, FirstTexture(m_pBlob));
    Vector3 c, h;
    StaticBox(*m_pBlob, c, h);
    const float x0 = c.x - h.x, x1 = c.x + h.x, z0 = c.z - h.z, z1 = c.z + h.z;
    const ColouredVertex quad[4] = {{x0, 0.0f, z0, kFlatShadowDiffuse, 0, 0.0f, 0.0f},
                                    {x0, 0.0f, z1, kFlatShadowDiffuse, 0, 0.0f, 1.0f},
                                    {x1, 0.0f, z0, kFlatShadowDiffuse, 0, 1.0f, 0.0f},
                                    {x1, 0.0f, z1, kFlatShadowDiffuse, 0, 1.0f, 1.0f}};
    device.DrawTriangleStrip(quad, 4);
}
