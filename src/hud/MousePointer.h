#pragma once
// The program-wide mouse pointer: images by id and colour, shown flag, position, and the
// in-game state the HUD and the building tools share: the world position under the pointer and
// an object preview (a model that follows the pointer, tinted, snapped to the building grid).
//
// TODO(hud): "data/gifcon/mousepointer.ini", the images, the hardware cursor and drawing the
// software cursor.
#include "engine/maths/Matrix4.h"
#include "engine/maths/Vector3.h"
#include "engine/object3d/ModelRef.h"

class C3DObject;
class CRenderDevice;

struct PointerPos {
    int x, y;
};

class CMousePointer {
public:
    bool EnsureLoaded();
    void SetPointer(int id, int) { m_Id = id; }
    void ReloadPointer() {}
    void SetColor(int colour) { m_Color = colour < 0 ? 0 : (colour > 2 ? 2 : colour); }
    void Show(bool show) { m_bShown = show; }
    void EnableHardwareCursor(bool enable) { m_bHardware = enable; }
    void DrawSoftwareCursor() {}
    PointerPos GetPosition() const { return m_Pos; }
    void SetPosition(const PointerPos& pos, bool force)
    {
        (void)force;
        m_Pos = pos;
    }
    void SetLocked(bool locked) { m_bLocked = locked; }
    int GetPointer() const { return m_Id; }
    int GetColor() const { return m_Color; }
    bool IsShown() const { return m_bShown; }
    bool IsHardwareCursor() const { return m_bHardware; }

    // The world point under the pointer; invalid over the sky or past the map's edge.
    void SetWorldPoint(const Vector3& world, bool valid)
    {
        m_World = world;
        m_WorldValid = valid;
    }
    const Vector3& GetWorldPosition() const { return m_World; }
    bool IsWorldPositionValid() const { return m_WorldValid; }

    // The preview: an owned model unless the model manager shares it. Setting one makes the
    // tint white (opacity kept).
    void SetPreviewObject(CModelRef object);
    C3DObject* GetPreviewObject() const { return m_Preview.Get(); }
    void SetPreviewVisible(bool visible) { m_PreviewVisible = visible; }
    bool IsPreviewVisible() const { return m_PreviewVisible; }
    void SetWorldPosition(float x, float y, float z, float angle);
    void SetPreviewTint(float r, float g, float b, float a);
    const float* GetPreviewTint() const { return m_Tint; }
    const Vector3& GetPreviewPosition() const { return m_PreviewPos; }
    // Puts the preview at the world point, its footprint's lower corner on a tile boundary of
    // tiles tileX by tileZ; the preview position.
    Vector3 SnapPreviewToGrid(float tileX, float tileZ);
    // In the objects' state, with the camera's transforms already on the device.
    void DrawPreview(CRenderDevice& device);

private:
    Matrix4 PreviewMatrix() const;

    bool m_bLoaded = false;
    int m_Id = -1;
    int m_Color = 0;
    bool m_bShown = true;
    bool m_bHardware = false;
    bool m_bLocked = false;
    PointerPos m_Pos{0, 0};
    Vector3 m_World{0.0f, 0.0f, 0.0f};
    bool m_WorldValid = false;
    CModelRef m_Preview;
    bool m_PreviewVisible = false;
    Vector3 m_PreviewPos{0.0f, 0.0f, 0.0f};
    float m_PreviewAngles[3] = {0.0f, 0.0f, 0.0f};
    float m_Tint[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

CMousePointer& MousePointer();
