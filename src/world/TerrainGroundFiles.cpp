// CTerrainGround: the level's height-map and tile-map files.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/EngineFile.h"
#include "core/Logger.h"
#include "core/BinaryReader.h"
#include "engine/models/ModelFileReading.h"
#include "world/TerrainGround.h"

namespace {

// Reads exactly the bytes the grid asks for; a shorter stream gives fewer.
std::vector<uint8_t> ReadBytes(CEngineFile& stream, size_t count)
{
    std::vector<uint8_t> data(count);
    size_t done = 0;
    while (done < count) {
        uint32_t chunk = uint32_t(std::min<size_t>(count - done, 1u << 20));
        uint32_t got = stream.Read(data.data() + done, chunk);
        if (got == 0)
            break;
        done += got;
    }
    data.resize(done);
    return data;
}

// A map longer than its grid was made for another level: what is read is used, the rest noted.
void NoteTrailingBytes(CEngineFile& stream, const char* what, size_t records)
{
    uint8_t extra = 0;
    if (stream.Read(&extra, 1) == 1)
        Logger().Warning("%s: l\xE4nger als die %zu Eintr\xE4ge des Gitters, der Rest wird nicht gelesen\n", what,
                         records);
}

// Far beyond any map of ours in world units; values near the float limits make the normals and
// the height queries of the game infinite.
constexpr float kTerrainCoordinateMax = 1.0e7f;

}  // namespace

bool CTerrainGround::ReadHeightMap(CEngineFile& stream)
{
    std::vector<uint8_t> data = ReadBytes(stream, m_Vertices.size() * TERRAIN_HEIGHT_RECORD_SIZE);
    NoteTrailingBytes(stream, "H\xF6henkarte", m_Vertices.size());
    return ReadHeightMapData(data.data(), data.size());
}

bool CTerrainGround::ReadTileMap(CEngineFile& stream)
{
    std::vector<uint8_t> data = ReadBytes(stream, m_Tiles.size() * TERRAIN_TILE_RECORD_SIZE);
    NoteTrailingBytes(stream, "Kachelkarte", m_Tiles.size());
    return ReadTileMapData(data.data(), data.size());
}

bool CTerrainGround::ReadHeightMapData(const uint8_t* data, size_t size)
{
    if (!HasGrid()) {
        Logger().Error("H\xF6henkarte: das Terrain hat noch kein Gitter, Level abgelehnt\n");
        return false;
    }
    CBinaryReader reader(data, size);
    if (!reader.HasRecords(int64_t(m_Vertices.size()), TERRAIN_HEIGHT_RECORD_SIZE)) {
        Logger().Error("H\xF6henkarte: %zu Bytes statt %zu f\xFCr %zu Punkte, Level abgelehnt\n", size,
                       m_Vertices.size() * TERRAIN_HEIGHT_RECORD_SIZE, m_Vertices.size());
        return false;
    }
    // Into a copy first, so that a refused file leaves the grid as it was.
    std::vector<STerrainVertex> vertices = m_Vertices;
    for (size_t i = 0; i < vertices.size(); ++i) {
        STerrainVertex& v = vertices[i];
        v.m_Position = ReadVector3(reader);
        v.m_Normal = ReadVector3(reader);
        v.m_Kept[0] = reader.Int32();
        v.m_Kept[1] = reader.Int32();
        v.m_ColorGUID = reader.Int32();
        const Vector3& p = v.m_Position;
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) {
            Logger().Error("H\xF6henkarte: Punkt %zu hat keine endliche Position, Level abgelehnt\n", i);
            return false;
        }
        if (std::fabs(p.x) > kTerrainCoordinateMax || std::fabs(p.y) > kTerrainCoordinateMax ||
            std::fabs(p.z) > kTerrainCoordinateMax) {
            Logger().Error("H\xF6henkarte: Punkt %zu liegt bei (%g, %g, %g), weit au\xDF" "erhalb jeder Karte, Level abgelehnt\n",
                           i, static_cast<double>(p.x), static_cast<double>(p.y), static_cast<double>(p.z));
            return false;
        }
    }
    if (!reader.Ok())
        return false;
    m_Vertices = std::move(vertices);
    ComputeWaterAlpha();
    return true;
}

bool CTerrainGround::ReadTileMapData(const uint8_t* data, size_t size)
{
    if (!HasGrid()) {
        Logger().Error("Kachelkarte: das Terrain hat noch kein Gitter, Level abgelehnt\n");
        return false;
    }
    CBinaryReader reader(data, size);
    if (!reader.HasRecords(int64_t(m_Tiles.size()), TERRAIN_TILE_RECORD_SIZE)) {
        Logger().Error("Kachelkarte: %zu Bytes statt %zu f\xFCr %zu Kacheln, Level abgelehnt\n", size,
                       m_Tiles.size() * TERRAIN_TILE_RECORD_SIZE, m_Tiles.size());
        return false;
    }
    for (STerrainTile& tile : m_Tiles)
        tile.m_TextureGUID = reader.Int32();
    OnTileTexturesRead();
    for (int z = 0; z < m_Desc.m_DimZ; ++z)
        for (int x = 0; x < m_Desc.m_DimX; ++x)
            ComputeTileNormals(x, z);
    return reader.Ok();
}
