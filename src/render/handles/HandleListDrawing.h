#pragma once
// CHandleListDrawing: the passes over the handle manager's per-frame lists (objects, fog
// snapshots, markers, icons over the objects, the hovered object), the screen-point pick and the
// HUD's order target under the mouse. Attached to a handle manager, which owns it and forwards
// its methods of the same names; it reads the manager's lists and writes nothing of the
// simulation. What it draws with stays here: the render context, the icons and where the HUD
// last saw the mouse pointer.
//
// Threads: main thread only.
#include <cstdint>
#include <vector>

#include "engine/object3d/ModelRef.h"
#include "objects/VisualProxy.h"

class C3DObject;
class CHandleManager;
class CHeightMap;
struct ColouredVertex;
class CRenderContext;
class CRenderDevice;
struct TextureEntry;

class CHandleListDrawing final : public IHandleDrawing {
public:
    // The icons come from the device's texture cache; none without a device.
    CHandleListDrawing(CHandleManager& handles, CRenderContext* context);
    ~CHandleListDrawing() override;
    CHandleListDrawing(const CHandleListDrawing&) = delete;
    CHandleListDrawing& operator=(const CHandleListDrawing&) = delete;

    void RefreshRenderLists() override;
    void RefreshRenderedHandles() override;
    void RenderHandles(uint32_t flags) override;
    void DrawHandleMarkers(uint32_t flags) override;
    void DrawMarkerModel(const CPoint3D& point, int32_t colorIndex) override;
    CHandle* PickHandleAt(int32_t x, int32_t y, bool includeAll) override;
    bool FindMouseTarget(MouseTarget& result, int32_t x, int32_t y, int32_t player) override;
    bool IsHandleInScreenRect(CHandle& handle, int32_t left, int32_t top, int32_t right,
                              int32_t bottom) const override;
    // The health bar's texture the passes draw every object's bar with; null when its file
    // could not be loaded or there is no device.
    TextureEntry* GetHealthBarTexture() const { return m_HealthBarTexture; }

    CRenderContext* GetContext() const { return m_Context; }
    // The icon of an experience rank 1..8 or of a control group 0..9, the bond-slave task icon
    // 0..8; null outside those, when a file could not be loaded or there is no device.
    TextureEntry* GetRankIcon(int32_t rank) const;
    TextureEntry* GetDigitIcon(int32_t digit) const;
    TextureEntry* GetBondSlaveIcon(int32_t task) const;

    // Set by the HUD; not over the world when the pointer is on the panels. The hovered
    // object's marker and overhead display follow it.
    void SetPointerPosition(bool overWorld, int32_t x, int32_t y);
    bool IsPointerOverWorld() const { return m_PointerOverWorld; }
    int32_t GetPointerX() const { return m_PointerX; }
    int32_t GetPointerY() const { return m_PointerY; }

    // The rally flag of the one selected own building, at its meeting point or on top of the
    // object the meeting point follows; nothing for a building without one.
    void DrawMeetingFlag(CHandle& building);
    // The height map as boxes on the map's cells of width w, each a top face and four sides down
    // or up to its neighbours, as four-vertex strips; then the last trajectory's points.
    static void BuildHeightMapView(const CHeightMap& map, int32_t w, std::vector<ColouredVertex>& out);

private:
    // The rally-flag model, loaded on first use; null without a device or the model.
    C3DObject* FlagModel(CRenderDevice*& device);
    // Stands the flag at a world point in the given tint.
    void DrawFlagAt(CRenderDevice& device, C3DObject& flag, const Vector3& at, float r, float g, float b);
    void LoadIcons(CRenderDevice* device);
    void DrawHeightMapView();
    void ReleaseIcons();

    CHandleManager& m_Handles;
    CRenderContext* m_Context;
    // Shared by every object: "data/icons/erfahrung%02d.tga" for 1..8, "data/icons/zahl_%d.tga"
    // for 0..9, held from the texture cache of m_IconDevice.
    TextureEntry* m_RankIcons[8] = {};
    TextureEntry* m_DigitIcons[10] = {};
    // "data/icons/leib_*.tga" by task, and "data/textures/selektion/balken.bmp".
    TextureEntry* m_BondSlaveIcons[9] = {};
    TextureEntry* m_HealthBarTexture = nullptr;
    CRenderDevice* m_IconDevice = nullptr;
    // "data/q3d/misc/tools/sammelpunkt/flag.qmo", loaded on the first flag drawn; it also marks
    // the targets of queued group orders.
    CModelRef m_MeetingFlag;
    bool m_MeetingFlagLoaded = false;
    bool m_PointerOverWorld = false;
    int32_t m_PointerX = 0;
    int32_t m_PointerY = 0;
};

// The handle manager draws through the context from now on (null: nothing is drawn, objects
// get no render handle). Passes made for another device keep where the pointer was.
void AttachHandleDrawing(CHandleManager& handles, CRenderContext* context);
// The passes attached to the manager; null when none are or another kind is (a test's own).
CHandleListDrawing* HandleListDrawingOf(const CHandleManager& handles);
// The render context the manager's objects are drawn through; null when nothing is drawn.
CRenderContext* RenderContextOf(const CHandleManager& handles);
