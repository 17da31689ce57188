#pragma once
// A pattern tile definition, read from a ".ptn" file: one kind of castle wall cell with its
// piece kind, its footprint of at most 3 x 3 map cells and which of them stay passable, the
// ground texture drawn under it, its pieces (objects with local placements), up to four walk
// paths on top of the wall, the tower slots of the two tower types with their entrances, and
// named object positions. The pattern engine owns every definition and shares it among the
// patterns made from it unless the file asks for copies (LOADSTATIC 0).
//
// The file is outside input. Lines that match no keyword are skipped and numbers that are not
// there keep their values, as the files' writer relied on; but a block that breaks the
// definition's limits (a tower type outside 0..1, a walk path index outside 0..3 or a point
// count beyond PATTERN_WALK_POINTS_MAX, more passable values or a footprint larger than nine
// cells, more pieces, slots, entrances or object positions than the limits below, an entrance
// before any tower, a piece without object, a name too long or leading out of the game folder,
// a number beyond its type) refuses the whole file with a log line, and the definition stays
// empty.
//
// TODO: the ground texture itself (fetched by name from the device's texture cache) comes with
// the pattern render handle; the definition keeps its name.
#include "engine/maths/Vector3.h"
#include "world/PatternObjectDef.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CPatternEngine;

inline constexpr int32_t PATTERN_PASSABLE_CELLS = 9;
inline constexpr int32_t PATTERN_WALK_PATHS = 4;
inline constexpr int32_t PATTERN_TOWER_TYPES = 2;
// Limits no castle piece comes near; a file beyond them is damage.
inline constexpr int32_t PATTERN_PIECES_MAX = 256;
inline constexpr int32_t PATTERN_WALK_POINTS_MAX = 1024;
inline constexpr int32_t PATTERN_TOWER_SLOTS_MAX = 64;
inline constexpr int32_t PATTERN_ENTRANCES_MAX = 64;
inline constexpr int32_t PATTERN_OBJECT_POSITIONS_MAX = 1024;

struct PatternTowerEntranceItem {
    std::string m_ObjectName;
    Vector3 m_Pos;
    Vector3 m_Rot;
};

struct PatternTowerSlot {
    std::string m_ObjectName;
    Vector3 m_Pos;
    Vector3 m_Rot;
    // The point a click is measured against when the nearest slot is chosen.
    Vector3 m_Ref;
    std::vector<PatternTowerEntranceItem> m_Entrances;
};

struct PatternObjectPosition {
    int32_t m_Index = 0;
    std::string m_Name;
    std::string m_Name2;
    Vector3 m_Pos;
    Vector3 m_Dir;
};

// A piece: its object (position, rotation and local matrix within the pattern).
using PatternPiece = std::unique_ptr<CPatternObject>;

class CPatternDef {
public:
    explicit CPatternDef(CPatternEngine* engine);

    // Reads the file through the engine's file access; false when it cannot be opened or is
    // refused. The name is kept either way.
    bool Parse(const std::string& fileName);
    bool ParseText(const std::string& fileName, const std::string& text);

    int32_t GetType() const { return m_Type; }
    const std::string& GetFileName() const { return m_FileName; }
    int32_t GetColumns() const { return m_Columns; }
    int32_t GetRows() const { return m_Rows; }
    void SetSize(int32_t columns, int32_t rows);
    const std::string& GetGroundTextureName() const { return m_GroundTextureName; }
    void SetGroundTexture(const std::string& name);
    // Non-zero: patterns share this definition.
    int32_t GetStatic() const { return m_Static; }

    int32_t GetPieceCount() const { return static_cast<int32_t>(m_Pieces.size()); }
    // Null outside the list.
    CPatternObject* GetPiece(int32_t i) const;
    // A piece of the engine's object of that name, shared when the definition is static.
    CPatternObject& AddPiece(const std::string& objectName);

    // Passable flag of a footprint cell, row-major, `columns` wide; false outside the grid.
    bool IsPassable(int32_t index) const;
    const std::vector<Vector3>& GetWalkPath(int32_t index) const;
    // Frees walk path index (0..3) and gives it count zero points; false for a bad index or count.
    bool AllocateWalkPath(int32_t index, int32_t count);

    int32_t GetTowerSlotCount(int32_t type) const;
    // Slot index of that tower type; null outside the list.
    const PatternTowerSlot* FindTowerSlot(int32_t type, int32_t index) const;
    PatternTowerSlot* AddTowerSlot(int32_t type, const std::string& objectName);
    static PatternTowerEntranceItem& AddEntrance(PatternTowerSlot& slot, const std::string& objectName);

    int32_t GetObjectPositionCount() const { return static_cast<int32_t>(m_Shared->positions.size()); }
    const PatternObjectPosition* GetObjectPosition(int32_t i) const;
    // Appends every object position whose name contains the text, in list order.
    void FindObjectPositions(const std::string& text, std::vector<const PatternObjectPosition*>& out) const;

    // The other definition gets a copy of everything, each piece a new object on a deep copy of
    // its object definition; the tower slots and object positions are shared with this one.
    void CopyTo(CPatternDef& other) const;

private:
    struct Shared {
        std::vector<PatternTowerSlot> slots[PATTERN_TOWER_TYPES];
        std::vector<PatternObjectPosition> positions;
    };
    class CReader;

    CPatternEngine* m_Engine;
    int32_t m_Type = -1;
    std::string m_FileName;
    int32_t m_Columns = 3;
    int32_t m_Rows = 3;
    std::string m_GroundTextureName;
    std::vector<PatternPiece> m_Pieces;
    int32_t m_Static = 1;
    std::vector<Vector3> m_WalkPaths[PATTERN_WALK_PATHS];
    std::shared_ptr<Shared> m_Shared = std::make_shared<Shared>();
    uint8_t m_Passable[PATTERN_PASSABLE_CELLS] = {};
};
