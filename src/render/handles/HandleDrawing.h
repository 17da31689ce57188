#pragma once
// One game object drawn: the entry of every render pass (fog brightness, then the pass bits
// masked by what the local player may see; RENDERPASS_FRAME_UPDATE: the per-frame update instead
// of a draw), its marker, the screen-point pick, the camera tests of the frame update, and the
// health bar, control-group number, bond-slave and rank icons above it, facing the camera.
// Presentation only: of the object it writes nothing but its display state (m_IsVisible).
//
// Threads: main thread only.
#include <cstdint>
#include <vector>

class CDiscoveredHandle;
class CHandle;
class CRenderContext;

void DrawHandle(CHandle& handle, uint32_t passBits);
// The console's display switches: units (what walks, drives or moves in parts) and the wall
// pieces and towers of patterns may be left out of the picture.
bool IsHiddenByConsole(const CHandle& handle, const CRenderContext& context);
void DrawHandleMarker(CHandle& handle, uint32_t passBits);
// Screen-point pick against the object; the two bests carry over between candidates.
bool PickHandleTest(CHandle& handle, int32_t x, int32_t y, float& best, float& bestCentre);
// The same against a fog snapshot: its remembered image where it was last seen.
bool PickSnapshotTest(CDiscoveredHandle& snapshot, int32_t x, int32_t y, float& best, float& bestCentre);
// The ray from the camera towards the object's bounds centre hits one of the objects first.
bool IsHandleHiddenBehind(CHandle& handle, const std::vector<CHandle*>& objects);
// Inside the camera's view (recompute: test again, else the last answer).
bool IsHandleInView(CHandle& handle, bool recompute);
void DrawOverheadDisplay(CHandle& handle);
void DrawRankIcon(CHandle& handle);
