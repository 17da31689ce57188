/*
 * Draws object shadows on terrain in two ways. Blob and ground-plane shadows compute texture
 * coordinates on the CPU for the cells under a small model. Texture shadows take two steps that
 * share state: RenderOccluder or RenderOccluders stores the caster's world corners and light
 * matrices while drawing the silhouette, and RenderReceiver then derives a texture matrix and cell
 * range from them. The occluder step must therefore come first, and m_State tells the receiver
 * whether its derived values are still current. UpdateVisibility works from its own arguments and
 * touches only the footprint fields.
 */
#include "render/shadows/ShadowProjector.h"

#include <algorithm>
#include <cmath>

#include "engine/device/TextureEntry.h"
#include "engine/maths/GeometricTests.h"
#include "engine/models/Model.h"
#include "engine/object3d/3DObject.h"
#include "render/terrain/Terrain.h"

namespace {

constexpr uint32_t kFlatShadowDiffuse = 0x00FFFFFFu;
// The light camera stands this far from the caster; rays to the ground are this long.
constexpr float kLightDistance = 10000.0f;
// Longer than the light distance, so a ray from the light passes the caster and goes on to the
// ground: from height 10000 straight down through height 0 it ends at -90000.
constexpr float kRayLength = 100000.0f;
constexpr float kOccluderNear = -100.0f;
constexpr float kOccluderFar = 100.0f;
// Wider received shadows (long evening shadows, a caster far above ground) are not drawn.
constexpr int32_t kMaxReceiverCells = 20;
constexpr uint32_t kOccluderClear = 0x00000000u;

// Two triangles per visible terrain tile of the cell range, corners from the callback.
template <typename Corner>
bool AppendVisibleTiles(const CTerrain& terrain, int x0, int x1, int z0, int z1, Corner corner,
                        std::vector<ColouredVertex>& out)
{
    for (int x = x0; x <= x1; ++x) {
        for (int z = z0; z <= z1; ++z) {
            const STerrainTile* tile = terrain.GetTile(x, z);
            if (!tile || !tile->m_IsVisible)
                continue;
            // Corners a, b, e, f are (x,z), (x,z+1), (x+1,z), (x+1,z+1). Both triangles share the
            // edge b-e and the same winding. The callback is asked for vertices one past the last
            // tile in x and z.
            const ColouredVertex a = corner(x, z), b = corner(x, z + 1), e = corner(x + 1, z), f = corner(x + 1, z + 1);
            out.insert(out.end(), {a, b, e, e, b, f});
        }
    }
    return !out.empty();
}

Vector3 Transformed(const Vector3& p, const Matrix4& m)
{
    Vector3 out;
    return Vec3TransformCoord(out, p, m);
}

// Where the ray from a through b, lengthened to kRayLength, meets the plane y = height from above.
bool HitGround(const Vector3& a, const Vector3& b, float height, Vector3& hit)
{
    Vector3 dir;
    Vec3Subtract(dir, b, a);
    const float length = Vec3Length(dir);
    // Written as a negated test so that NaN is rejected along with zero before the division.
    if (!(length > 0.0f))
        return false;
    const Vector3 far(a.x + dir.x / length * kRayLength, a.y + dir.y / length * kRayLength,
                      a.z + dir.z / length * kRayLength);
    return IntersectLinePlane(a, far, Vector3(0.0f, height, 0.0f), Vector3(0.0f, -1.0f, 0.0f), hit);
}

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
    // Corners 0 and 7 are taken as the low and high ends of the box; the other six are not read.
    half = Vector3((corners[7].x - corners[0].x) * 0.5f, (corners[7].y - corners[0].y) * 0.5f,
                   (corners[7].z - corners[0].z) * 0.5f);
    centre = Vector3(corners[0].x + half.x, corners[0].y + half.y, corners[0].z + half.z);
}

}  // namespace

CShadowProjector::~CShadowProjector() = default;

void CShadowProjector::SetBlobModel(C3DObject* model)
{
    m_pBlob = model;
    // The radius is kept with the model, so it reflects the box at the time of this call; no model
    // gives 0.
    m_BlobRadius = model ? model->GetBoundingRadius(false) : 0.0f;
}

void CShadowProjector::SetGroundPlaneModel(CModelRef model)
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
    // A box without width or depth has no texture scale, and both values are divisors below.
    if (!(tw > 0.0f) || !(td > 0.0f))
        return false;
    // Texture coordinates of the object's origin, the point the texture is turned about. A box
    // centred on the origin gives 0.5, 0.5.
    const float cu = (p.x - minX) / tw;
    const float cv = 1.0f - (p.z - minZ) / td;
    const float cs = std::cos(yaw), sn = std::sin(yaw);

    // The cells under the turned box.
    float loX = 0, hiX = 0, loZ = 0, hiZ = 0;
    // Bit 0 of i picks the x side and bit 1 the z side. The first corner sets all four limits, so
    // the zeros they start with never count.
    for (int i = 0; i < 4; ++i) {
        const float x = (i & 1) ? c.x + h.x : c.x - h.x;
        const float z = (i & 2) ? c.z + h.z : c.z - h.z;
        const float wx = p.x + x * cs - z * sn;
        const float wz = p.z + x * sn + z * cs;
        loX = i ? std::min(loX, wx) : wx, hiX = i ? std::max(hiX, wx) : wx;
        loZ = i ? std::min(loZ, wz) : wz, hiZ = i ? std::max(hiZ, wz) : wz;
    }
    // The range is cut to the map before any vertex is fetched, because the corner callback
    // dereferences GetVertex directly. A box reaching from -30 to 25 over tiles of 10 gives cells
    // 0 to 2.
    const int x0 = std::max(0, int(loX / float(desc.m_SizeX)));
    const int x1 = std::min(desc.m_DimX - 1, int(hiX / float(desc.m_SizeX)));
    const int z0 = std::max(0, int(loZ / float(desc.m_SizeZ)));
    const int z1 = std::min(desc.m_DimZ - 1, int(hiZ / float(desc.m_SizeZ)));

    // The receiver's texture transform, applied here: one draw for all cells.
    auto corner = [&](int x, int z) {
        const STerrainVertex& v = *m_pTerrain->GetVertex(x, z);
        // u and w are offsets from the origin's texture coordinates. As w falls while z grows,
        // turning them by +yaw undoes the turn in the world. Take a centred box of 2 by 2 and a
        // yaw of 90 degrees: a vertex one unit along +z has u = 0 and w = -0.5 and ends at (1,
        // 0.5), the texture edge that lay along +x before the turn.
        const float u = (v.m_Position.x - minX) / tw - cu;
        const float w = 1.0f - (v.m_Position.z - minZ) / td - cv;
        return ColouredVertex{v.m_Position.x, v.m_Position.y, v.m_Position.z, keepShown ? v.m_ShownColor : colour, 0,
                              u * cs - w * sn + cu, u * sn + w * cs + cv};
    };
    return AppendVisibleTiles(*m_pTerrain, x0, x1, z0, z1, corner, out);
}

void CShadowProjector::DrawBlob(CRenderDevice& device, const Vector3& p, float yaw, uint32_t colour)
{
    IGfxDevice* d = device.GetD3DDevice();
    IGfxTexture* texture = FirstTexture(m_pBlob);
    // The texture is bound only once there are triangles to draw. They stand at the terrain's own
    // positions and no world transform is set here, so the one in force applies to them.
    if (!d || !texture || !BuildCellVertices(m_pBlob, p, yaw, colour, false, m_Scratch))
        return;
    d->SetTexture(0, texture);
    device.DrawTriangleList(m_Scratch.data(), uint32_t(m_Scratch.size()));
}

bool CShadowProjector::DrawGroundPlane(CRenderDevice& device, const Vector3& p, float yaw)
{
    IGfxTexture* texture = FirstTexture(m_GroundPlane.Get());
    if (!texture)
        return false;
    // From here on the result is true even if no cell is visible: it reports that the model has a
    // texture, not that something was drawn. The colour 0 passed below is ignored because
    // keepShown is set.
    IGfxDevice* d = device.GetD3DDevice();
    if (d && BuildCellVertices(m_GroundPlane.Get(), p, yaw, 0, true, m_Scratch)) {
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
    // Mat4Multiply applies its last argument first, an order the longer chain in
    // UpdateReceiverMatrix also depends on.
    device.SetWorldTransform(Mat4Multiply(world, shift, turn));  // turned, then moved
    d->SetTexture(0, FirstTexture(m_pBlob));
    Vector3 c, h;
    StaticBox(*m_pBlob, c, h);
    const float x0 = c.x - h.x, x1 = c.x + h.x, z0 = c.z - h.z, z1 = c.z + h.z;
    // The quad lies at local height 0, which the shift puts at p.y; the height of the model's box
    // is not used.
    const ColouredVertex quad[4] = {{x0, 0.0f, z0, kFlatShadowDiffuse, 0, 0.0f, 0.0f},
                                    {x0, 0.0f, z1, kFlatShadowDiffuse, 0, 0.0f, 1.0f},
                                    {x1, 0.0f, z0, kFlatShadowDiffuse, 0, 1.0f, 0.0f},
                                    {x1, 0.0f, z1, kFlatShadowDiffuse, 0, 1.0f, 1.0f}};
    device.DrawTriangleStrip(quad, 4);
}

void CShadowProjector::RenderOccluder(CRenderDevice& device, C3DObject* object, RenderTarget* texture,
                                      const Matrix4& world, const Vector3& light, bool force)
{
    if (!object || !texture)
        return;
    // The generation means something only after a first render. A different number says the
    // texture was created anew and its silhouette is gone, even if nothing moved.
    const bool recreated = m_State != SHADOWSTATE_NEVER && texture->generation != m_Generation;
    if (!force && !recreated && m_State != SHADOWSTATE_NEVER && world == m_LastWorld && light == m_Light) {
        // Tells RenderReceiver that the cell range still holds, and the texture matrix too while
        // the camera view stays the same.
        m_State = SHADOWSTATE_UNCHANGED;
        return;
    }
    m_LastWorld = world;
    // Must be stored before AimLight, which reads the light from the member. The caster corners
    // below are needed there too, to size the projection.
    m_Light = light;
    m_State = SHADOWSTATE_RENDERED;
    Vector3 corners[8];
    object->GetBoundingCorners(true, corners);
    for (int i = 0; i < 8; ++i)
        m_CasterCorners[i] = Transformed(corners[i], world);
    AimLight(*texture, Transformed(Vector3((corners[0].x + corners[7].x) * 0.5f, (corners[0].y + corners[7].y) * 0.5f,
                                           (corners[0].z + corners[7].z) * 0.5f),
                                   world));
    RenderIntoTexture(device, texture, [&] {
        device.SetWorldTransform(world);
        device.SetViewTransform(m_LightView);
        device.SetProjectionTransform(m_LightProjection);
        object->Render(1.0f, true);
    });
}

void CShadowProjector::RenderOccluders(CRenderDevice& device, std::vector<SShadowCaster>& casters,
                                       RenderTarget* texture, const Vector3& light, bool force)
{
    if (!texture || std::none_of(casters.begin(), casters.end(), [](const SShadowCaster& c) { return c.m_pObject; }))
        return;
    const bool recreated = m_State != SHADOWSTATE_NEVER && texture->generation != m_Generation;
    if (!force && !recreated && m_State != SHADOWSTATE_NEVER && light == m_Light &&
        std::all_of(casters.begin(), casters.end(),
                    [](const SShadowCaster& c) { return c.m_World == c.m_PreviousWorld; })) {
        m_State = SHADOWSTATE_UNCHANGED;
        return;
    }
    m_Light = light;
    m_State = SHADOWSTATE_RENDERED;
    bool first = true;
    for (SShadowCaster& caster : casters) {
        // Updated for entries without an object as well, since the comparison above covers every
        // entry; otherwise one such entry whose matrix had changed would force a render each time.
        caster.m_PreviousWorld = caster.m_World;
        if (!caster.m_pObject)
            continue;
        Vector3 corners[8];
        for (int i = 0; i < 8; ++i)
            corners[i] = Transformed(caster.m_Corners[i], caster.m_World);
        // The first object is joined with itself, so the corners left from the previous render do
        // not widen the new box.
        BoxCornersUnion(first ? corners : m_CasterCorners, corners, m_CasterCorners);
        first = false;
    }
    const Vector3& low = m_CasterCorners[0];
    const Vector3& high = m_CasterCorners[7];
    AimLight(*texture, Vector3((low.x + high.x) * 0.5f, (low.y + high.y) * 0.5f, (low.z + high.z) * 0.5f));
    RenderIntoTexture(device, texture, [&] {
        device.SetViewTransform(m_LightView);
        device.SetProjectionTransform(m_LightProjection);
        // Not checked for null: RenderIntoTexture returns before calling draw when there is no
        // device.
        IGfxDevice* d = device.GetD3DDevice();
        d->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
        for (const SShadowCaster& caster : casters) {
            if (!caster.m_pObject)
                continue;
            device.SetWorldTransform(caster.m_World);
            caster.m_pObject->Render(1.0f, true);
        }
        // Set back to Gouraud by value; the mode in force before is not saved.
        d->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    });
}

void CShadowProjector::AimLight(const RenderTarget& texture, const Vector3& centre)
{
    // The light vector points from the caster towards the light. With unit length it puts the eye
    // 10000 units away.
    m_Eye = Vector3(centre.x + kLightDistance * m_Light.x, centre.y + kLightDistance * m_Light.y,
                    centre.z + kLightDistance * m_Light.z);
    m_Target = centre;
    Mat4LookAt(m_LightView, m_Eye, m_Target, m_Up, 0.0f);
    float sx = 0.0f, sy = 0.0f;
    for (const Vector3& c : m_CasterCorners) {
        const Vector3 v = Transformed(c, m_LightView);
        if (v.z != 0.0f) {
            // The largest sideways slope seen from the eye sets the projection's half width: a
            // corner 50 units aside at depth 10000 gives 0.005. Depth 0 is skipped because it
            // would divide by zero.
            sx = std::max(sx, std::fabs(v.x / v.z));
            sy = std::max(sy, std::fabs(v.y / v.z));
        }
    }
    Mat4ShadowProjection(m_LightProjection, kOccluderNear, kOccluderFar, sx, sy, int32_t(texture.width),
                         int32_t(texture.height));
}

void CShadowProjector::RenderIntoTexture(CRenderDevice& device, RenderTarget* texture,
                                         const std::function<void()>& draw)
{
    IGfxDevice* d = device.GetD3DDevice();
    IGfxSurface* surface = nullptr;
    if (!d || !texture->texture || GfxFailed(texture->texture->GetSurfaceLevel(0, &surface)))
        return;
    const int32_t width = int32_t(texture->width), height = int32_t(texture->height);
    d->SetRenderTarget(surface, nullptr);
    // Clear without rectangles covers only the current viewport, so it runs before the viewport
    // shrinks; the other way round the border would keep old texels. A 64-texel target is cleared
    // whole and then drawn on texels 1 to 62.
    d->Clear(0, nullptr, D3DCLEAR_TARGET, kOccluderClear, 1.0f, 0);
    // One texel of border stays clear: the clamped edge must not smear the silhouette.
    d->SetViewport(GfxViewport{1, 1, uint32_t(std::max(width - 2, 1)), uint32_t(std::max(height - 2, 1)), 0.0f, 1.0f});
    d->BeginScene();
    device.ApplyStateBlock("ShadowOccluder");
    draw();
    // Gives back the reference GetSurfaceLevel added. The render target and the viewport are left
    // as set here.
    surface->Release();
    d->EndScene();
    // Remembered so that the next occluder call can tell this texture from one created anew.
    m_Generation = texture->generation;
}

void CShadowProjector::UpdateReceiverMatrix(const Matrix4& cameraView, int32_t width, int32_t height)
{
    m_LastCameraView = cameraView;
    m_HasCameraView = true;
    // Texture space from the light's clip space. The projective divide runs by the light-space
    // depth (w) in the third coordinate, so the caster's centre lands on the texture's centre.
    Mat4Identity(m_TextureBias);
    m_TextureBias.m[0][0] = 0.5f;
    m_TextureBias.m[1][1] = -0.5f;
    m_TextureBias.m[2][2] = 0.0f;
    m_TextureBias.m[3][2] = 1.0f;
    // Row 3 is multiplied by w, so after the divide x from -1 to 1 becomes 0 to 1 plus half a
    // texel, which lines up texel and pixel centres. For a width of 64 the middle lands at 0.5078.
    m_TextureBias.m[3][0] = 0.5f + 0.5f / float(std::max(width, 1));
    m_TextureBias.m[3][1] = 0.5f + 0.5f / float(std::max(height, 1));
    m_TextureBias.m[3][3] = 1.0f;
    // Camera space back to the world, flattened onto the ground plane of the caster.
    Mat4Inverse(m_Flattening, cameraView);
    // Column 1 yields the world height, so zeroing it drops every point to height 0, and the lift
    // then raises it to the caster's corner 0. Ground at 35 under a caster standing at 20 is
    // textured as if it were at 20.
    for (int row = 0; row < 4; ++row)
        m_Flattening.m[row][1] = 0.0f;
    Matrix4 lift, a, b, c;
    Mat4Translation(lift, 0.0f, m_CasterCorners[0].y, 0.0f);
    // Built from the inside out: a camera-space point is flattened, lifted, taken into the light's
    // view, projected and finally mapped to the texture.
    Mat4Multiply(a, lift, m_Flattening);
    Mat4Multiply(b, m_LightView, a);
    Mat4Multiply(c, m_LightProjection, b);
    Mat4Multiply(m_TextureMatrix, m_TextureBias, c);
}

void CShadowProjector::ComputeCellRange()
{
    // Ranges run to the last cell inclusive, so 0 to -1 is empty and any early return leaves
    // nothing to draw.
    m_CellX0 = m_CellZ0 = 0;
    m_CellX1 = m_CellZ1 = -1;
    if (!m_pTerrain)
        return;
    const STerrainDescription& desc = m_pTerrain->GetDescription();
    if (desc.m_SizeX <= 0 || desc.m_SizeZ <= 0)
        return;
    const float y0 = m_CasterCorners[0].y;
    bool any = false;
    float loX = 0, hiX = 0, loZ = 0, hiZ = 0;
    for (const Vector3& corner : m_CasterCorners) {
        Vector3 hit;
        // Casts a ray from the light's eye through each caster corner down to the height of corner
        // 0. The rectangle around the hits is the shadow's extent, and corners whose ray misses
        // are left out.
        if (!HitGround(m_Eye, corner, y0, hit))
            continue;
        loX = any ? std::min(loX, hit.x) : hit.x, hiX = any ? std::max(hiX, hit.x) : hit.x;
        loZ = any ? std::min(loZ, hit.z) : hit.z, hiZ = any ? std::max(hiZ, hit.z) : hit.z;
        any = true;
    }
    if (!any)
        return;
    // Hits from 34 to 57 over tiles of 10 give cells 3 to 5. The range is not cut to the map here;
    // BuildReceiverVertices does that.
    m_CellX0 = int32_t(loX / float(desc.m_SizeX));
    m_CellX1 = int32_t(hiX / float(desc.m_SizeX));
    m_CellZ0 = int32_t(loZ / float(desc.m_SizeZ));
    m_CellZ1 = int32_t(hiZ / float(desc.m_SizeZ));
}

bool CShadowProjector::BuildReceiverVertices(uint32_t colour, bool onWater, std::vector<ColouredVertex>& out) const
{
    out.clear();
    // A difference of 20 still passes, so up to 21 cells are drawn along an axis. The test uses
    // the uncut range: a shadow partly off the map counts with its full width.
    if (!m_pTerrain || m_CellX1 - m_CellX0 > kMaxReceiverCells || m_CellZ1 - m_CellZ0 > kMaxReceiverCells)
        return false;
    const STerrainDescription& desc = m_pTerrain->GetDescription();
    const float water = m_pTerrain->GetWaterLevel();
    auto corner = [&](int x, int z) {
        const Vector3& p = m_pTerrain->GetVertex(x, z)->m_Position;
        // On water the shadow lies on the surface: ground at 3 under a water level of 5 is raised
        // to 5, while ground at 8 stays.
        const float y = onWater ? std::max(p.y, water) : p.y;
        // The texture coordinates stay zero because RenderReceiver has the device generate them
        // from the camera-space position.
        return ColouredVertex{p.x, y, p.z, colour, 0, 0.0f, 0.0f};
    };
    return AppendVisibleTiles(*m_pTerrain, std::max(0, m_CellX0), std::min(desc.m_DimX - 1, m_CellX1),
                              std::max(0, m_CellZ0), std::min(desc.m_DimZ - 1, m_CellZ1), corner, out);
}

void CShadowProjector::RenderReceiver(CRenderDevice& device, RenderTarget* texture, uint32_t colour, bool onWater)
{
    IGfxDevice* d = device.GetD3DDevice();
    GfxSurfaceDesc desc;
    if (m_State == SHADOWSTATE_NEVER || !d || !texture || !texture->texture ||
        GfxFailed(texture->texture->GetLevelDesc(0, &desc)))
        return;
    const Matrix4 view = device.GetViewTransform();
    // The matrix depends on the camera view and on the light matrices, so a change in either
    // rebuilds it. The cells depend only on the caster and the light and are recomputed only after
    // a new render.
    if (!m_HasCameraView || view != m_LastCameraView || m_State == SHADOWSTATE_RENDERED) {
        UpdateReceiverMatrix(view, int32_t(desc.Width), int32_t(desc.Height));
        if (m_State == SHADOWSTATE_RENDERED)
            ComputeCellRange();
    }
    device.ApplyStateBlock("ShadowReceiver");
    d->SetTexture(0, texture->texture);
    GfxMatrix transform;
    std::copy_n(m_TextureMatrix.Data(), 16, transform.m);
    d->SetTransform(D3DTS_TEXTURE0, transform);
    // The device feeds each vertex's camera-space position into the texture matrix, which is why
    // that matrix starts with the inverse view. The projected flag then divides by the third
    // coordinate.
    d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION);
    d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3 | D3DTTFF_PROJECTED);
    if (BuildReceiverVertices(colour, onWater, m_Scratch)) {
        Matrix4 identity;
        Mat4Identity(identity);
        // The receiver's vertices are already world positions.
        device.SetWorldTransform(identity);
        device.DrawTriangleList(m_Scratch.data(), uint32_t(m_Scratch.size()));
    }
    // Done even when nothing was drawn, so later draws use their own texture coordinates again.
    d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, 0);
}

bool CShadowProjector::UpdateVisibility(CRenderDevice& device, C3DObject* object, const Matrix4& world,
                                        const Vector3& light)
{
    if (!object)
        return m_FootprintVisible = false;
    Vector3 corners[8];
    object->GetBoundingCorners(false, corners);
    // The ground is taken as flat at the world height of the static box's corner 0.
    const float y0 = Transformed(corners[0], world).y;
    Vector3 c, h;
    StaticBox(*object, c, h);
    const Vector3 centre = Transformed(c, world);
    // The same light distance as in AimLight, but held in a local, so m_Eye and the stored light
    // keep the values of the last render.
    const Vector3 eye(centre.x + kLightDistance * light.x, centre.y + kLightDistance * light.y,
                      centre.z + kLightDistance * light.z);
    Vector3 first, second;
    // One ray goes through the box's centre, the other through the centre plus the half extents,
    // which are not turned by the world matrix. If either misses the ground the shadow counts as
    // not visible, and the footprint centre and radius keep their earlier values.
    if (!HitGround(eye, centre, y0, first) ||
        !HitGround(eye, Vector3(centre.x + h.x, centre.y + h.y, centre.z + h.z), y0, second))
        return m_FootprintVisible = false;
    m_FootprintCentre = first;
    Vector3 d;
    // The distance between the two hits serves as the radius of a sphere around the first. With
    // the light straight above and half extents of 3 and 4 in x and z it comes out just over 5.
    m_FootprintRadius = Vec3Length(Vec3Subtract(d, second, first));
    m_FootprintVisible = device.SphereInFrustum(first.x, first.y, first.z, m_FootprintRadius) != 0;
    return m_FootprintVisible;
}
