#pragma once
// The program-wide mouse pointer: images by id and colour, shown flag, position, and the
// in-game state the HUD and the building tools share: the world position under the pointer and
// an object preview (a model that follows the pointer, tinted, snapped to the building grid).
//
// The pictures come from "data/gifcon/mousepointer.ini" (read on first use): per pointer id and
// colour a list of file names of which only the first is shown, and the hot spot of the system
// cursor. The drawn (software) cursor is a 64 x 64 quad whose top-left corner is the mouse
// position, whatever the picture's size; the hot spot moves only the system cursor.
//
// Threads: main thread only (the window layer pumps mouse events there).
#include "engine/maths/Matrix4.h"
#include "engine/maths/Vector3.h"
#include "engine/object3d/ModelRef.h"

#include <array>
#include <string>
#include <vector>

class C3DObject;
class CRenderDevice;
struct TextureEntry;

struct PointerPos {
    int x, y;
};

// The system cursor of the window, which the hardware path drives instead of drawing; the
// application hands the window's in. Without one the hardware path loads nothing.
class IHardwareCursor {
public:
    virtual ~IHardwareCursor() = default;
    // The picture file as the cursor's image with its hot spot; false when it cannot be loaded
    // (the cursor then keeps its image).
    virtual bool SetCursorImage(const std::string& file, int hotX, int hotY) = 0;
    virtual void SetCursorPosition(int x, int y) = 0;
    virtual void ShowCursor(bool show) = 0;
};

class CMousePointer {
public:
    static constexpr int POINTER_COUNT = 22;
    static constexpr int COLOUR_COUNT = 3;
    static constexpr int STANDARD_POINTER = 7;
    static constexpr int CURSOR_SIZE = 64;
    static constexpr const char* POINTER_FILE = "data/gifcon/mousepointer.ini";

    CMousePointer() = default;
    ~CMousePointer();
    CMousePointer(const CMousePointer&) = delete;
    CMousePointer& operator=(const CMousePointer&) = delete;

    bool EnsureLoaded();
    bool LoadPointerFile(const std::string& file);
    // The second argument is kept for the callers' sake; it changes nothing.
    void SetPointer(int id, int = 0);
    void ReloadPointer();
    void SetColor(int colour);
    void Show(bool show);
    void EnableHardwareCursor(bool enable);
    void SetHardwareCursor(IHardwareCursor* cursor) { m_Cursor = cursor; }
    void DrawSoftwareCursor();
    PointerPos GetPosition() const { return m_Pos; }
    void SetPosition(const PointerPos& pos, bool force);
    // The first image name of (id, colour); empty when there is none.
    std::string GetImageName(int id, int colour) const;
    PointerPos GetHotSpot(int id) const;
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
    void LoadImage(bool movePointer, bool logFailure);
    void ReleaseSoftwareTexture();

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
    // The software cursor's picture and the device whose cache holds it.
    TextureEntry* m_SoftwareTexture = nullptr;
    CRenderDevice* m_SoftwareDevice = nullptr;
    std::string m_SoftwareName;
    std::array<std::vector<std::string>, POINTER_COUNT * COLOUR_COUNT> m_ImageNames;
    std::array<PointerPos, POINTER_COUNT> m_HotSpots{};
    IHardwareCursor* m_Cursor = nullptr;
};

CMousePointer& MousePointer();
