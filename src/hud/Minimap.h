#pragma once
// CMinimap: the whole map, one texel per cell, coloured by the ground's map colour and shaded
// by the terrain's light, darkened or blacked out by the local player's fog of war, turned
// with the camera. Two map-sized textures: the front one is drawn while the back one is
// refreshed a few rows at a time, and they swap when the back one is complete, so no frame
// pays for a whole-map update and no half-refreshed picture shows. Clicks on the drawn map go
// back to map cells through the transform of the last drawing.
//
// Only the local player's fog decides what shows: a cell the player never discovered stays
// black whatever stands there.
//
// Threads: main thread only.
#include "engine/maths/Matrix4.h"
#include "gui/GuiTypes.h"

#include <cstdint>
#include <vector>

class CHandleManager;
class CProjectCatalog;
class CRenderDevice;
class CTerrain;
class IGfxTexture;
struct TextureEntry;

class CMinimap {
public:
    static constexpr uint32_t WATER_COLOUR = 196u << 16;  // (0, 0, 196), red in the low byte
    // A ground without a map colour in the catalogue.
    static constexpr uint32_t UNKNOWN_GROUND_COLOUR = 0x808080;
    static constexpr const char* BORDER_FILE = "data/icons/map_umrandung.tga";
    // Rows refreshed per game step: a tenth of the map.
    static constexpr int32_t REFRESH_PARTS = 10;

    // Without a device (headless tests) the colours are kept, but no texture is made.
    CMinimap(CRenderDevice* device, const CTerrain& terrain, const CProjectCatalog* catalog,
             const CHandleManager& handles);
    virtual ~CMinimap();
    CMinimap(const CMinimap&) = delete;
    CMinimap& operator=(const CMinimap&) = delete;

    void FillBaseColors(IGfxTexture* texture);
    // Null: the back texture. True when the pass completed and front and back swapped.
    bool UpdateFog(IGfxTexture* texture, int32_t rows);
    // Both textures at once, from the current fog.
    void RefreshAll();
    // Once per frame: a tenth of the rows for every game step since the last call.
    void Advance(int32_t gameStep);

    // Centre in screen pixels, scales in pixels per cell, heading of the camera in radians.
    void DrawMap(float cx, float cy, float sx, float sy, float heading);
    // The camera's view area as an outline; the device must hold the scene's view and
    // projection. False when a corner ray misses its plane (nothing drawn).
    bool DrawCameraOutline();
    // Cells (floats) of a screen point on the map drawn last; false off the map.
    bool ScreenToMap(float px, float py, float& cellX, float& cellZ) const;
    // A world position (units) to the screen point of the map drawn last.
    void WorldToScreen(float worldX, float worldZ, float& sx, float& sy) const;

    // The colour a cell shows for a fog state (0 black, 1 half, else full); red in the low byte.
    static uint32_t FoggedColour(uint32_t colour, int32_t fogState);
    uint32_t GetCellColor(int32_t x, int32_t z) const { return m_CellColors[size_t(x + m_Width * z)]; }
    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    int32_t GetFront() const { return m_Front; }
    int32_t GetRowsDone() const { return m_RowsDone; }
    IGfxTexture* GetTexture(int32_t index) const { return m_Textures[index]; }
    const Matrix4& GetTransform() const { return m_Transform; }

private:
    void ComputeCellColors();
    void WriteRows(IGfxTexture* texture, int32_t first, int32_t count, bool fogged);
    void MapCorners(float (&x)[4], float (&y)[4]) const;

    int32_t m_RowsDone = 0;
    int32_t m_Front = 0;
    Matrix4 m_Transform;
    IGfxTexture* m_Textures[2] = {nullptr, nullptr};
    TextureEntry* m_Border = nullptr;
    std::vector<uint32_t> m_CellColors;

    CRenderDevice* m_Device;
    const CTerrain& m_Terrain;
    const CProjectCatalog* m_Catalog;
    const CHandleManager& m_Handles;
    int32_t m_Width;
    int32_t m_Height;
    float m_CentreX = 0.0f, m_CentreY = 0.0f;
    int32_t m_LastStep = -1;
};
