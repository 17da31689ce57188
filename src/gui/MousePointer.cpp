/*
 * Shows the pointer by one of two paths: a quad drawn from a cached texture, or the window's
 * system cursor. Changes of id or colour meet in LoadImage, which looks the picture up in the
 * table read from the pointer file and hands it to the path in use. The building preview is
 * separate: SnapPreviewToGrid derives its position from the world point, PreviewMatrix turns
 * position and angles into a transform, and DrawPreview renders with it.
 */
#include "gui/MousePointer.h"

#include "core/DataLines.h"
#include "core/EngineFile.h"
#include "core/Logger.h"
#include "engine/device/RenderDevice.h"
#include "engine/device/TextureCache.h"
#include "engine/device/TextureEntry.h"
#include "engine/object3d/3DObject.h"
#include "gui/GuiDraw.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t kCursorColour = 0xFFFFFFFFu;
constexpr const char* kCursorStateBlock = "3dicons-point";
constexpr const char* kAfterCursorStateBlock = "Objects";

}  // namespace

CMousePointer& MousePointer()
{
    static CMousePointer instance;
    return instance;
}

CMousePointer::~CMousePointer()
{
    // At exit the device may be gone already: its cache frees the picture.
    m_SoftwareTexture = nullptr;
}

// The loaded flag is set even when the file could not be opened, so a missing file is not tried
// again on each draw. The table is read before SetPointer, which looks its picture up in it.
bool CMousePointer::EnsureLoaded()
{
    if (!m_bLoaded) {
        m_bHardware = false;
        LoadPointerFile(POINTER_FILE);
        SetPointer(STANDARD_POINTER);
        SetColor(0);
        m_bLoaded = true;
    }
    return true;
}

// A MOUSEPOINTERID line selects the pointer to which the image and OFFSET lines after it belong.
// Lines before the first id, or after one out of range, are dropped. Old names and hot spots are
// cleared before the file is opened, so a failure leaves an empty table.
bool CMousePointer::LoadPointerFile(const std::string& file)
{
    for (std::vector<std::string>& names : m_ImageNames)
        names.clear();
    m_HotSpots.fill(PointerPos{0, 0});
    CEngineFile in;
    if (!in.Open(file))
        return false;
    static constexpr struct {
        const char* keyword;
        int colour;
    } kImageLines[] = {{"NORMAL ", 0}, {"RED ", 1}, {"GREEN ", 2}};
    int id = -1;
    std::string line;
    while (in.ReadLine(line)) {
        if (StartsWithText(line, "MOUSEPOINTERID ")) {
            id = std::atoi(line.c_str() + std::strlen("MOUSEPOINTERID "));
            if (id < 0 || id >= POINTER_COUNT)
                Logger().Warning("%s: pointer id %d outside 0..%d, its lines are skipped\n", file.c_str(), id,
                                 POINTER_COUNT - 1);
            continue;
        }
        const bool known = id >= 0 && id < POINTER_COUNT;
        // The colour slots of one pointer lie side by side, so a RED line under id 7 goes to slot
        // 7 * 3 + 1 = 22.
        for (const auto& image : kImageLines)
            if (StartsWithText(line, image.keyword) && known)
                m_ImageNames[size_t(id * COLOUR_COUNT + image.colour)].push_back(line.substr(std::strlen(image.keyword)));
        int x = 0, y = 0;
        if (StartsWithText(line, "OFFSET ") && known && std::sscanf(line.c_str() + 7, "%d %d", &x, &y) == 2)
            m_HotSpots[size_t(id)] = PointerPos{x, y};
    }
    return true;
}

std::string CMousePointer::GetImageName(int id, int colour) const
{
    if (id < 0 || id >= POINTER_COUNT || colour < 0 || colour >= COLOUR_COUNT)
        return {};
    const std::vector<std::string>& names = m_ImageNames[size_t(id * COLOUR_COUNT + colour)];
    return names.empty() ? std::string() : names.front();
}

PointerPos CMousePointer::GetHotSpot(int id) const
{
    return id >= 0 && id < POINTER_COUNT ? m_HotSpots[size_t(id)] : PointerPos{0, 0};
}

void CMousePointer::ReleaseSoftwareTexture()
{
    // A texture of another device (re-created or replaced since) is only forgotten.
    if (m_SoftwareTexture && m_SoftwareDevice && m_SoftwareDevice == GuiDevice())
        m_SoftwareDevice->GetTextureCache().ReleaseTexture(m_SoftwareTexture);
    m_SoftwareTexture = nullptr;
    m_SoftwareDevice = nullptr;
}

// The software path keeps the name even when there is no device, so that DrawSoftwareCursor can
// load the picture later. The hardware path treats a missing cursor, an empty name and a refused
// image alike as failures.
void CMousePointer::LoadImage(bool movePointer, bool logFailure)
{
    const std::string name = GetImageName(m_Id, m_Color);
    m_SoftwareName = name;
    if (!m_bHardware) {
        ReleaseSoftwareTexture();
        CRenderDevice* device = GuiDevice();
        if (device && !name.empty()) {
            m_SoftwareTexture = device->GetTextureCache().GetTextureWithFormat(name, D3DFMT_A8R8G8B8, false, 1, 0);
            m_SoftwareDevice = device;
        }
        return;
    }
    const PointerPos hot = GetHotSpot(m_Id);
    if (m_Cursor && !name.empty() && m_Cursor->SetCursorImage(name, hot.x, hot.y)) {
        if (movePointer)
            m_Cursor->SetCursorPosition(m_Pos.x, m_Pos.y);
    } else if (logFailure) {
        Logger().Info("Konnte Mauszeiger %s nicht laden\n", name.c_str());
    }
}

void CMousePointer::SetPointer(int id, int)
{
    if (id == m_Id)
        return;
    Logger().Info("Setze MausZeiger %d\n", id);
    m_Id = id;
    LoadImage(true, true);
}

void CMousePointer::ReloadPointer()
{
    const int id = m_Id;
    // The impossible id gets past the equality test in SetPointer, which would otherwise skip the
    // load.
    m_Id = -1;
    SetPointer(id);
}

void CMousePointer::SetColor(int colour)
{
    if (colour == m_Color)
        return;
    m_Color = colour < 0 ? 0 : (colour >= COLOUR_COUNT ? COLOUR_COUNT - 1 : colour);
    Logger().Info("MausColorID: %d\n", m_Color);
    LoadImage(false, false);
}

void CMousePointer::Show(bool show)
{
    m_bShown = show;
    if (m_bHardware && m_Cursor) {
        m_Cursor->ShowCursor(show);
        // Forced, since the position itself has not changed and would be skipped. m_bShown is
        // already up to date here, and SetPosition shows the cursor again only when it is true.
        SetPosition(m_Pos, true);
    }
    if (show)
        ReloadPointer();
}

void CMousePointer::EnableHardwareCursor(bool enable)
{
    if (m_bHardware && !enable) {
        Logger().Info("Deaktiviere HardwareCursor...\n");
        m_bHardware = false;
        if (m_Cursor)
            m_Cursor->ShowCursor(false);
    } else if (!m_bHardware && enable) {
        // The flag goes first because LoadImage, reached through ReloadPointer, chooses its path
        // by it.
        m_bHardware = true;
        ReloadPointer();
        if (m_Cursor)
            m_Cursor->ShowCursor(true);
    }
}

void CMousePointer::SetPosition(const PointerPos& pos, bool force)
{
    if (pos.x == m_Pos.x && pos.y == m_Pos.y && !force)
        return;
    m_Pos = pos;
    if (m_bHardware && m_Cursor) {
        m_Cursor->SetCursorPosition(pos.x, pos.y);
        if (m_bShown)
            m_Cursor->ShowCursor(true);
    }
}

void CMousePointer::DrawSoftwareCursor()
{
    EnsureLoaded();
    if (!m_bShown || m_bHardware)
        return;
    CRenderDevice* device = GuiDevice();
    // The picture belongs to the device it was loaded on: after a new device, load it again.
    if (device && device != m_SoftwareDevice && !m_SoftwareName.empty()) {
        m_SoftwareTexture = nullptr;
        m_SoftwareTexture = device->GetTextureCache().GetTextureWithFormat(m_SoftwareName, D3DFMT_A8R8G8B8, false, 1, 0);
        m_SoftwareDevice = device;
    }
    if (!device || !m_SoftwareTexture || !m_SoftwareTexture->texture)
        return;
    GuiApplyStateBlock(kCursorStateBlock);
    const float x = float(m_Pos.x), y = float(m_Pos.y);
    const float size = float(CURSOR_SIZE);
    GuiDrawQuad(GuiQuad{x, y, x + size, y + size, 0.0f, 0.0f, 1.0f, 1.0f}, kCursorColour, m_SoftwareTexture->texture);
    // Puts the device back into the objects' state, so that later drawing does not inherit the
    // cursor's.
    device->ApplyStateBlock(kAfterCursorStateBlock, true);
}

void CMousePointer::SetPreviewObject(CModelRef object)
{
    m_Preview = std::move(object);
    m_Tint[0] = m_Tint[1] = m_Tint[2] = 1.0f;
}

// Moves the preview, not the world point under the pointer; a later SnapPreviewToGrid replaces the
// position but keeps the angle about Y.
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

// The translation comes last, so the model turns about its own origin. Only the Y angle is ever
// written, which leaves the other two at 0.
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

// Starts from the raw world point, which is also the result without a model or with a tile size
// that is not positive. The matrix is built after that assignment, so the corners are measured
// where the preview would stand unsnapped.
Vector3 CMousePointer::SnapPreviewToGrid(float tileX, float tileZ)
{
    m_PreviewPos = m_World;
    C3DObject* object = m_Preview.Get();
    if (!object || tileX <= 0.0f || tileZ <= 0.0f)
        return m_PreviewPos;
    const Matrix4 m = PreviewMatrix();
    Vector3 lower;
    Vector3 box[8];
    if (object->GetDummyBox("blocking01", box)) {
        // Rotation can make any of the eight corners the lowest, so x and z are searched
        // separately.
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
    // The part of a tile by which the lower corner overshoots its boundary is taken off the
    // position: with tiles of 4 a corner at 10 gives 2.5 and moves back by 2 to 8. floor makes
    // this work below zero too, where -3 leaves 0.25 and moves to -4. The height is untouched.
    const float fx = lower.x / tileX, fz = lower.z / tileZ;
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
