#pragma once
// CHandleManagerDrawing: what the presentation attached to the handle manager to draw and pick
// its objects with (render/handles/HandleListDrawing attaches it), the icons those passes own,
// and where the HUD last saw the mouse pointer. All empty in a game that draws nothing: then
// objects get no render handle, nothing is drawn and nothing is picked.
//
// Threads: game thread only.
#include <cstdint>
#include <memory>

class CHandle;
class CHandleRegistry;
class CRenderContext;
class IHandleDrawing;
class IVisualServices;
struct CPoint3D;
struct MouseTarget;
struct TextureEntry;

class CHandleManagerDrawing {
public:
    explicit CHandleManagerDrawing(CHandleRegistry& registry);
    ~CHandleManagerDrawing();
    CHandleManagerDrawing(const CHandleManagerDrawing&) = delete;
    CHandleManagerDrawing& operator=(const CHandleManagerDrawing&) = delete;

    // The render context as the render handles see it, the services that make the objects'
    // looks, and the passes over the manager's lists. A context with a device brings the icons
    // drawn over the objects (none without one).
    void SetDrawing(CRenderContext* context, IVisualServices* visuals, std::unique_ptr<IHandleDrawing> drawing);
    CRenderContext* GetRenderContext() const { return m_RenderContext; }
    IVisualServices* GetVisualServices() const { return m_VisualServices; }
    IHandleDrawing* GetDrawing() const { return m_Drawing.get(); }

    // The per-frame update pass (0x1000) of the render lists the frame update built; the second
    // also hands the shown fog snapshots their placement.
    void RefreshRenderLists();
    void RefreshRenderedHandles();
    void RenderHandles(uint32_t flags);
    void DrawHandleMarkers(uint32_t flags);
    // The rally-flag model standing at a map point (Fixed cells) on the ground, tinted with the
    // marker colour of the index; nothing without the model.
    void DrawMarkerModel(const CPoint3D& point, int32_t colorIndex);
    CHandle* PickHandleAt(int32_t x, int32_t y, bool includeAll);
    // The device must hold the game camera's view and projection. False when neither an object
    // under the point nor the ground is a target of the selection.
    bool FindMouseTarget(MouseTarget& result, int32_t x, int32_t y, int32_t player);
    bool IsHandleInScreenRect(CHandle& handle, int32_t left, int32_t top, int32_t right, int32_t bottom) const;

    // The icon of an experience rank 1..8 or of a control group 0..9, the bond-slave task icon
    // 0..8; null outside those, when a file could not be loaded or nothing is drawn.
    TextureEntry* GetRankIcon(int32_t rank) const;
    TextureEntry* GetDigitIcon(int32_t digit) const;
    TextureEntry* GetBondSlaveIcon(int32_t task) const;
    // The health bar's texture, which every object holds too.
    TextureEntry* GetHealthBarTexture() const { return m_HealthBarTexture; }
    void SetHealthBarTexture(TextureEntry* texture);

    // Set by the HUD; not over the world when the pointer is on the panels.
    void SetPointerPosition(bool overWorld, int32_t x, int32_t y);
    bool IsPointerOverWorld() const { return m_PointerOverWorld; }
    int32_t GetPointerX() const { return m_PointerX; }
    int32_t GetPointerY() const { return m_PointerY; }

private:
    CHandleRegistry& m_Registry;
    CRenderContext* m_RenderContext = nullptr;
    IVisualServices* m_VisualServices = nullptr;
    std::unique_ptr<IHandleDrawing> m_Drawing;
    TextureEntry* m_HealthBarTexture = nullptr;
    bool m_PointerOverWorld = false;
    int32_t m_PointerX = 0;
    int32_t m_PointerY = 0;
};
