#pragma once
// A texture laid on the terrain: a rectangle turned by a yaw, drawn over the terrain cells it
// covers so that it follows the ground (the selection ring under a unit, footprints, range
// marks), or a flat square where there is no terrain to follow (objects on walls).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/device/RenderDevice.h"

class C3DObject;
class CTerrain;
struct TextureEntry;

class CGroundDecal {
public:
    explicit CGroundDecal(CTerrain* terrain) : m_Terrain(terrain) {}
    virtual ~CGroundDecal();
    CGroundDecal(const CGroundDecal&) = delete;
    CGroundDecal& operator=(const CGroundDecal&) = delete;

    // False when the texture is not found (the decal then draws untextured).
    bool SetTexture(CRenderDevice* device, const std::string& name);
    // The object whose footprint DrawFootprint outlines (not owned; may be none).
    bool SetTexture(CRenderDevice* device, C3DObject* object, const std::string& name)
    {
        m_Object = object;
        return SetTexture(device, name);
    }
    void SetObject(C3DObject* object) { m_Object = object; }
    bool HasTexture() const { return m_Texture != nullptr; }
    bool Draw(float x, float y, float z, float yaw, uint32_t colour, float size, bool onWater);
    bool DrawProjected(float x, float y, float z, float yaw, uint32_t colour, float halfWidth, float halfDepth, bool onWater);
    bool DrawFlat(float x, float y, float z, float yaw, float size, uint32_t colour);
    // The outline of the object's footprint, cell by cell: its "blocking01" box widened by a
    // cell, or its bounding box in the ground plane.
    void DrawFootprint(float x, float y, float z, float yaw, uint32_t colour);

    // The vertices DrawProjected draws, four per covered cell in strip order (tests read them).
    const std::vector<ColouredVertex>& BuildProjected(float x, float z, float yaw, uint32_t colour, float halfWidth,
                                                      float halfDepth, bool onWater);
    // The vertices DrawFootprint draws, four per outline cell in strip order.
    const std::vector<ColouredVertex>& BuildFootprint(float x, float y, float z, float yaw, uint32_t colour);
    // The outline cells from the corner (xmin, zmin) to (xmax, zmax), world units.
    const std::vector<ColouredVertex>& BuildOutline(float xmin, float zmin, float xmax, float zmax, uint32_t colour);

private:
    CTerrain* m_Terrain;
    C3DObject* m_Object = nullptr;
    CRenderDevice* m_Device = nullptr;
    TextureEntry* m_Texture = nullptr;
    std::vector<ColouredVertex> m_Vertices;
};
