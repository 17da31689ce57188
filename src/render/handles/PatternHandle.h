#pragma once
// The render handle of castle-pattern objects (GUIDs 6000..6999: wall pieces, gates, the other
// pieces of a castle cell). It holds no mesh of its own: it draws the placed pattern that the
// pattern engine keeps for its object, every piece under its own matrix in the pattern's
// placement, and answers bounds and picking from the pieces' models.
//
// The pattern is found by the object: the pattern whose m_HID is the owner's, its PID kept so
// that a fog snapshot that outlives the object still draws it. The handle manager enters the
// HID right after it made the object, and a savegame restores it, so nothing of the pattern is
// held across frames but the PID. Bounds are in the pattern's own space (the object stands at
// the pattern's position and turn), taken from the pieces' shared model instances.
//
// Threads: main thread only.
#include <cstdint>
#include <string>

#include "render/handles/RenderHandle.h"

class C3DObject;
class CPatternEngine;
struct CPattern;

class CPatternHandle : public CRenderHandle {
public:
    CPatternHandle(CHandle* owner, CRenderContext* context);

    // "m_PID", "m_Color", "m_World", "m_FogColor", "m_renderR", "m_renderG", "m_renderB"; a
    // loaded PID the pattern engine does not know leaves the handle without pattern.
    bool Serialize(CTextArchive& archive) override;

    // Hands the handle its pattern where it has no object to find it by (a fog snapshot's
    // handle keeps drawing the pattern of its gone object the same way).
    void SetPattern(CPatternEngine* engine, int32_t pid)
    {
        m_Engine = engine;
        m_PID = pid;
    }
    // The pattern drawn now, null without one.
    CPattern* FindPattern();
    int32_t GetPID() const { return m_PID; }
    uint32_t GetPackedColor() const { return m_Color; }

    void SetPackedColor(uint32_t argb) override { m_Color = argb; }
    // The pattern's placement is its own.
    void SetWorldMatrix(const Matrix4&) override {}
    void UpdateFrame() override {}
    void Draw(uint32_t passBits) override;

    bool GetDummyPosition(const std::string& name, Vector3& out) override;
    int32_t GetAnimationTimeLabel(int32_t, int32_t) override { return 0; }
    Vector3 GetBoundingCenter(Vector3& out, bool animated) override;
    Vector3 GetBoundingHalfExtents(Vector3& out, bool animated) override;
    float GetBoundingRadius(bool animated) override;
    void GetBoundingCorners(Vector3 out[8], bool animated) override;
    bool IntersectRay(const Vector3& origin, const Vector3& direction, float& best, Vector3& hit,
                      int32_t flags) override;
    bool PickAtScreenPoint(int32_t x, int32_t y, float& best, float& bestCentre, Vector3& hit,
                           const Vector3& position, int32_t flags) override;

    // The shared model of piece i as the pattern shows it now; null without one.
    C3DObject* PieceModel(const CPattern& pattern, int32_t i) const;
    // Piece i's matrix in the world: its place in the pattern, then the pattern's placement.
    static Matrix4 PieceWorld(const CPattern& pattern, int32_t i);

private:
    CPatternEngine* Engine() const;
    // Min and max of the pieces' boxes in pattern space; false without a piece model.
    bool PatternBox(Vector3& min, Vector3& max);
    void DrawPieces(float r, float g, float b);
    void DrawSelectionRectangle(CPattern& pattern);

    int32_t m_PID = 0;
    uint32_t m_Color = 0;
    // The engine of the last owner: a fog snapshot keeps drawing from it.
    CPatternEngine* m_Engine = nullptr;
};
