#pragma once
// CHandleView: the presentation's side of the handle manager: the drawing passes over the
// frame's lists, the picks under a screen point and the selections made from the screen. A view
// over the manager that keeps nothing of its own; without drawing passes it draws and picks
// nothing. Picks and screen frames need the device to hold the game camera's view and
// projection (the HUD sets them).
//
// Threads: game thread only.
#include <cstdint>

class CHandle;
class CHandleManager;
struct MouseTarget;

class CHandleView {
public:
    explicit CHandleView(CHandleManager& manager) : m_Manager(manager) {}

    void RefreshRenderLists();
    void RefreshRenderedHandles();
    void RenderHandles(uint32_t flags);
    void DrawHandleMarkers(uint32_t flags);
    CHandle* PickHandleAt(int32_t x, int32_t y, bool includeAll);
    // The order target under a screen point: false when neither an object there nor the ground
    // is a target of the selection.
    bool FindMouseTarget(MouseTarget& result, int32_t x, int32_t y, int32_t player);
    // The list's objects whose centre lies inside the frame join the selection, in slot order.
    void SelectHandlesInScreenRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t list);
    // Double click: the local player's walkers in view of the same kind as the one clicked.
    void SelectSimilarHandles(CHandle* handle, bool addToGroup);

private:
    CHandleManager& m_Manager;
};
