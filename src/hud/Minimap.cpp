/*
 * Paints the map picture in two stages and places it on screen with one transform. The constructor
 * works out a fixed colour per cell from ground and light; later passes darken these colours by
 * fog state and write them into a texture. Advance paces the passes by game steps, and UpdateFog
 * swaps the textures once the last row is written. DrawMap stores the transform and centre that
 * ScreenToMap, WorldToScreen and DrawCameraOutline rely on, so it has to run before them.
 */
#include "hud/Minimap.h"

#include "engine/device/RenderDevice.h"
#include "engine/device/TextureCache.h"
#include "engine/device/TextureEntry.h"
#include "engine/maths/GeometricTests.h"
#include "objects/HandleManager.h"
#include "objects/ProjectCatalog.h"
#include "render/terrain/Terrain.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kOutlineRayLength = 10000.0f;
constexpr float kFarPlaneDistance = 5000.0f;
const char* const kMapStateBlock = "Map";
const char* const kBorderStateBlock = "3dicons-point";
const char* const kOutlineStateBlock = "Lines";
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFF;

// Gives the shift that moves a value into a channel's mask: 0x07E0 gives 5. A zero mask gives 0
// instead of looping forever.
int LowestBit(uint32_t mask)
{
    int shift = 0;
    while (mask && !(mask & 1u)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// A colour with red in the low byte as a texel of the format: each channel cut to its width.
uint32_t PackTexel(uint32_t colour, const PixelFormatInfo& info, bool alpha)
{
    // Example for a format with 5, 6 and 5 bits: green 200 keeps its top 6 bits, 200 >> 2 = 50,
    // and the mask 0x07E0 moves it to 50 << 5 = 0x640.
    uint32_t texel = 0;
    for (int c = 0; c < 3; ++c) {
        const uint32_t value = colour >> (8 * c) & 0xFF;
        if (info.widths[c] > 0 && info.widths[c] <= 8)
            texel |= (value >> (8 - info.widths[c])) << LowestBit(info.masks[c]);
    }
    if (alpha)
        texel |= info.masks[3];
    return texel;
}

}  // namespace

// Keeps references to the terrain and the handle manager, so both must outlive the minimap. The
// size is at least 1 by 1, so callers can divide by it.
CMinimap::CMinimap(CRenderDevice* device, const CTerrain& terrain, const CProjectCatalog* catalog,
                   const CHandleManager& handles)
    : m_Device(device), m_Terrain(terrain), m_Catalog(catalog), m_Handles(handles),
      m_Width(std::max(terrain.GetDimX(), 1)), m_Height(std::max(terrain.GetDimZ(), 1))
{
    Mat4Identity(m_Transform);
    m_CellColors.assign(size_t(m_Width) * size_t(m_Height), UNKNOWN_GROUND_COLOUR);
    ComputeCellColors();
    if (m_Device) {
        // A texture that could not be made stays null, which WriteRows and the destructor accept.
        // This first fill ignores the fog; RefreshAll has to follow before the map is shown.
        for (IGfxTexture*& t : m_Textures) {
            if (GfxFailed(m_Device->CreateTexture(t, uint32_t(m_Width), uint32_t(m_Height), 1,
                                                  m_Device->m_DefaultTextureFormat)))
                t = nullptr;
            FillBaseColors(t);
        }
        m_Border = m_Device->GetTextureCache().GetTexture(BORDER_FILE, false, 1, 0);
    }
}

CMinimap::~CMinimap()
{
    if (!m_Device)
        return;
    for (IGfxTexture*& t : m_Textures)
        if (t)
            m_Device->DestroyTexture(t);
    if (m_Border)
        m_Device->GetTextureCache().ReleaseTexture(m_Border);
}

// Runs once, from the constructor, so later changes of ground, light or water level do not reach
// the map. Cells without a tile or catalogue entry keep the grey they were filled with.
void CMinimap::ComputeCellColors()
{
    const STerrainLight& light = m_Terrain.GetLight();
    Vector3 l;
    Vec3Normalize(l, light.Pos);
    const float intensity = float(light.Intensity) * 0.01f;
    const float water = m_Terrain.GetWaterLevel();
    for (int32_t z = 0; z < m_Height; ++z)
        for (int32_t x = 0; x < m_Width; ++x) {
            const STerrainTile* tile = m_Terrain.GetTile(x, z);
            const ProjectTextureEntry* ground =
                tile && m_Catalog ? m_Catalog->GetTextureEntry(GUID(tile->m_TextureGUID)) : nullptr;
            if (!ground)
                continue;
            const uint32_t base = uint32_t(ground->m_MapColor);
            uint32_t colour = WATER_COLOUR;
            Vector3 n(0.0f, 0.0f, 0.0f);
            bool dry = false;
            // Visits the corners (x, z), (x+1, z), (x, z+1) and (x+1, z+1). One corner at or above
            // the water level is enough to make the cell land.
            for (int32_t i = 0; i < 4; ++i) {
                const STerrainVertex* v = m_Terrain.GetVertex(x + (i & 1), z + (i >> 1));
                if (!v)
                    continue;
                dry = dry || v->m_Position.y >= water;
                Vec3Add(n, n, v->m_Normal);
            }
            if (dry) {
                Vec3Scale(n, n, 0.25f);
                // Intensity 50 counts as 0.5. With a dot product of 0.25 the factor is 0.25 + 1 -
                // 0.5 = 0.75, so a channel of 200 turns into 150. The clamp below keeps bright
                // slopes from exceeding the plain map colour and dark ones from going negative.
                const float f = Vec3Dot(n, l) + 1.0f - intensity;
                colour = 0;
                for (int c = 0; c < 3; ++c) {
                    const int32_t channel = int32_t(base >> (8 * c) & 0xFF);
                    const int32_t shaded = std::clamp(int32_t(f * float(channel)), 0, channel);
                    colour |= uint32_t(shaded) << (8 * c);
                }
            }
            m_CellColors[size_t(x + m_Width * z)] = colour;
        }
}

uint32_t CMinimap::FoggedColour(uint32_t colour, int32_t fogState)
{
    if (fogState == 0)
        return 0;
    // The mask clears the bit that each channel's shift drops into the one below: 0xC86432 halves
    // to 0x643219.
    if (fogState == 1)
        return (colour >> 1) & 0x7F7F7F;
    return colour & 0xFFFFFF;
}

// Stops at the map's height. If the texture is null or cannot be locked nothing is written, yet
// UpdateFog still counts the rows as done.
void CMinimap::WriteRows(IGfxTexture* texture, int32_t first, int32_t count, bool fogged)
{
    if (!texture)
        return;
    GfxSurfaceDesc desc;
    GfxLockedRect locked;
    if (GfxFailed(texture->GetLevelDesc(0, &desc)) || GfxFailed(texture->LockRect(0, &locked, nullptr, 0)))
        return;
    PixelFormatInfo info;
    GetPixelFormatInfo(desc.Format, info);
    const int32_t local = m_Handles.GetLocalPlayer();
    for (int32_t z = first; z < first + count && z < m_Height; ++z) {
        // Larger z lies higher in the picture.
        uint8_t* row = static_cast<uint8_t*>(locked.pBits) + size_t(m_Height - 1 - z) * size_t(locked.Pitch);
        for (int32_t x = 0; x < m_Width; ++x) {
            uint32_t colour = m_CellColors[size_t(x + m_Width * z)];
            if (fogged)
                colour = FoggedColour(colour, m_Handles.FogQueries().GetFogStateAround(x, z, local, 0));
            // Base colours get full alpha bits, fogged ones none. A format of neither 32 nor 16
            // bits leaves the texture as it was.
            const uint32_t texel = PackTexel(colour, info, !fogged);
            if (info.bits == 32)
                reinterpret_cast<uint32_t*>(row)[x] = texel;
            else if (info.bits == 16)
                reinterpret_cast<uint16_t*>(row)[x] = uint16_t(texel);
        }
    }
    texture->UnlockRect(0);
}

void CMinimap::FillBaseColors(IGfxTexture* texture)
{
    WriteRows(texture, 0, m_Height, false);
}

// m_RowsDone carries the pass from call to call, also when a texture is passed in. With 64 rows
// and 6 per call, ten calls write 60 rows; the eleventh is cut to the last 4, resets the count and
// swaps.
bool CMinimap::UpdateFog(IGfxTexture* texture, int32_t rows)
{
    IGfxTexture* target = texture ? texture : m_Textures[1 - m_Front];
    const int32_t first = m_RowsDone;
    m_RowsDone += rows;
    const bool finished = m_RowsDone >= m_Height;
    if (finished)
        rows = m_Height - first;
    WriteRows(target, first, rows, true);
    if (!finished)
        return false;
    m_RowsDone = 0;
    m_Front = 1 - m_Front;
    return true;
}

void CMinimap::RefreshAll()
{
    // A pass under way is given up. From row 0 each full-height call finishes and swaps, so the
    // second reaches the other texture and m_Front ends where it began.
    m_RowsDone = 0;
    UpdateFog(nullptr, m_Height);
    UpdateFog(nullptr, m_Height);
}

void CMinimap::Advance(int32_t gameStep)
{
    // The first call, and a game step that went backwards, only set the starting point. Later a
    // jump from step 100 to 125 is cut to 10 calls of UpdateFog, and the other 15 steps are
    // dropped.
    if (m_LastStep < 0 || gameStep < m_LastStep) {
        m_LastStep = gameStep;
        return;
    }
    // A long frame catches up on at most one whole pass.
    const int32_t steps = std::min(gameStep - m_LastStep, REFRESH_PARTS);
    m_LastStep = gameStep;
    // At least one row, as a map of fewer than 10 rows would otherwise divide to 0 and never
    // finish a pass.
    const int32_t rows = std::max(m_Height / REFRESH_PARTS, 1);
    for (int32_t i = 0; i < steps; ++i)
        UpdateFog(nullptr, rows);
}

void CMinimap::MapCorners(float (&x)[4], float (&y)[4]) const
{
    // Strip order: (-W/2, +H/2), (-W/2, -H/2), (+W/2, +H/2), (+W/2, -H/2).
    const float hw = float(m_Width) * 0.5f, hh = float(m_Height) * 0.5f;
    const float px[4] = {-hw, -hw, hw, hw};
    const float py[4] = {hh, -hh, hh, -hh};
    for (int i = 0; i < 4; ++i) {
        x[i] = px[i] * m_Transform.m[0][0] + py[i] * m_Transform.m[1][0] + m_Transform.m[3][0];
        y[i] = px[i] * m_Transform.m[0][1] + py[i] * m_Transform.m[1][1] + m_Transform.m[3][1];
    }
}

void CMinimap::DrawMap(float cx, float cy, float sx, float sy, float heading)
{
    const float c = std::cos(heading), s = std::sin(heading);
    // Scale, then turn, then move to the centre. Stored before the device check so that the
    // conversions work without a device as well.
    Mat4Identity(m_Transform);
    m_Transform.m[0][0] = sx * c;
    m_Transform.m[0][1] = sx * s;
    m_Transform.m[1][0] = -sy * s;
    m_Transform.m[1][1] = sy * c;
    m_Transform.m[3][0] = cx;
    m_Transform.m[3][1] = cy;
    m_CentreX = cx;
    m_CentreY = cy;
    if (!m_Device)
        return;
    float x[4], y[4];
    MapCorners(x, y);
    // Screen y grows downward, so at heading 0 the corners with +H/2 are the lower ones. They take
    // v = 1, the last texture row, where WriteRows puts z = 0.
    const float u[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    const float v[4] = {1.0f, 0.0f, 1.0f, 0.0f};
    ScreenVertex strip[4];
    for (int i = 0; i < 4; ++i)
        strip[i] = ScreenVertex{x[i], y[i], 0.0f, 1.0f, kOpaqueWhite, 0, u[i], v[i]};
    IGfxDevice* d = m_Device->GetD3DDevice();
    if (!d)
        return;
    m_Device->ApplyStateBlock(kMapStateBlock);
    d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    d->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
    d->SetTexture(0, m_Textures[m_Front]);
    m_Device->DrawScreenTriangleStrip(strip, 4);
    // An untextured border would cover the map: without its picture there is no border.
    if (m_Border && m_Border->texture) {
        m_Device->ApplyStateBlock(kBorderStateBlock);
        d->SetTexture(0, m_Border->texture);
        m_Device->DrawScreenTriangleStrip(strip, 4);
    }
}

// The picture may be turned, so the hit test uses the strip's two triangles, not a rectangle. Off
// the map cellX and cellZ stay untouched.
bool CMinimap::ScreenToMap(float px, float py, float& cellX, float& cellZ) const
{
    float x[4], y[4];
    MapCorners(x, y);
    const Vector3 p(px, py, 0.0f);
    const Vector3 a(x[0], y[0], 0.0f), b(x[1], y[1], 0.0f), c(x[2], y[2], 0.0f), d(x[3], y[3], 0.0f);
    if (!PointInTriangle(p, a, b, c) && !PointInTriangle(p, b, c, d))
        return false;
    // The move is taken out because dx and dy already count from the centre. With heading 0, scale
    // 2, centre (100, 100) and 64 by 64 cells, the point (110, 90) gives offsets 5 and -5, so cell
    // (37, 37).
    Matrix4 linear = m_Transform;
    linear.m[3][0] = linear.m[3][1] = 0.0f;
    Matrix4 inverse;
    Mat4Inverse(inverse, linear);
    const float dx = px - m_CentreX, dy = py - m_CentreY;
    const float vx = dx * inverse.m[0][0] + dy * inverse.m[1][0];
    const float vy = dx * inverse.m[0][1] + dy * inverse.m[1][1];
    cellX = float(m_Width) * 0.5f + vx;
    cellZ = float(m_Height) * 0.5f - vy;
    return true;
}

// Counts cells from the map's centre, with larger z higher up, and applies the transform. There is
// no bounds test: a position beyond the map lands outside the picture.
void CMinimap::WorldToScreen(float worldX, float worldZ, float& sx, float& sy) const
{
    const float u = worldX / float(std::max(m_Terrain.GetSizeX(), 1)) - float(m_Width) * 0.5f;
    const float v = float(m_Height) * 0.5f - worldZ / float(std::max(m_Terrain.GetSizeZ(), 1));
    sx = u * m_Transform.m[0][0] + v * m_Transform.m[1][0] + m_Transform.m[3][0];
    sy = u * m_Transform.m[0][1] + v * m_Transform.m[1][1] + m_Transform.m[3][1];
}

bool CMinimap::DrawCameraOutline()
{
    if (!m_Device || !m_Device->GetD3DDevice())
        return false;
    const float w = float(m_Device->GetWidth()), h = float(m_Device->GetHeight());
    Matrix4 view = m_Device->GetViewTransform();
    Matrix4 inverseView;
    Mat4Inverse(inverseView, view);
    const Vector3 eye(inverseView.m[3][0], inverseView.m[3][1], inverseView.m[3][2]);
    const Vector3 forward(view.m[0][2], view.m[1][2], view.m[2][2]);
    // The device answers the world point at that distance along the ray.
    auto rayEnd = [&](float x, float y) { return m_Device->ScreenToWorldDirection(x, y, kOutlineRayLength); };
    const Vector3 down(0.0f, -1.0f, 0.0f);
    Vector3 hit, upperPoint, upperNormal = down, lowerPoint(0.0f, 0.0f, 0.0f);
    // The upper corners are cut on a level plane at the height where the ray through the middle of
    // the top edge meets the ground. If it misses, a plane facing the camera 5000 units ahead
    // bounds the outline instead.
    if (m_Terrain.IntersectSegment(eye, rayEnd(w / 2, 0.0f), hit)) {
        upperPoint = hit;
    } else {
        upperPoint = Vector3(eye.x + forward.x * kFarPlaneDistance, eye.y + forward.y * kFarPlaneDistance,
                             eye.z + forward.z * kFarPlaneDistance);
        upperNormal = forward;
    }
    // The lower corners use the ground height at the middle of the bottom edge, or height 0 if
    // that ray misses.
    if (m_Terrain.IntersectSegment(eye, rayEnd(w / 2, h - 1), hit))
        lowerPoint = hit;
    Vector3 p[4];
    const bool met = IntersectLinePlane(eye, rayEnd(0.0f, 0.0f), upperPoint, upperNormal, p[0]) &&
                     IntersectLinePlane(eye, rayEnd(w - 1, 0.0f), upperPoint, upperNormal, p[1]) &&
                     IntersectLinePlane(eye, rayEnd(w - 1, h - 1), lowerPoint, down, p[2]) &&
                     IntersectLinePlane(eye, rayEnd(0.0f, h - 1), lowerPoint, down, p[3]);
    if (!met)
        return false;
    ScreenVertex corners[4];
    for (int i = 0; i < 4; ++i) {
        float sx = 0.0f, sy = 0.0f;
        WorldToScreen(p[i].x, p[i].z, sx, sy);
        corners[i] = ScreenVertex{sx, sy, 0.0f, 1.0f, kOpaqueWhite, 0, 0.0f, 0.0f};
    }
    const uint16_t indices[8] = {0, 1, 1, 2, 2, 3, 3, 0};
    m_Device->ApplyStateBlock(kOutlineStateBlock);
    m_Device->GetD3DDevice()->SetTexture(0, nullptr);
    m_Device->DrawScreenIndexedLineList(corners, 4, indices, 8);
    return true;
}
