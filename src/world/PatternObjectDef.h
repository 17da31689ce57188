#pragma once
// A pattern object definition: the model a wall piece, tower or tower entrance shows, the
// definitions that replace it when the wall is upgraded or damaged, and its named points (hit
// zones for attackers, effect positions, entrance positions where units step on or off), all in
// the object's own space. The pattern engine owns every definition; a CPatternObject is one
// placement of a definition and belongs to whoever asked the engine for it.
//
// The file is outside input: a block that breaks the file's limits (a name too long or leading
// out of the game folder, a number beyond its type, variants nested deeper than
// PATTERN_VARIANT_DEPTH_MAX, as a file naming itself would) refuses the whole file with a log
// line.
//
// The pattern render handle draws the model file's shared instance. TODO: the definition's own
// model (asked from the model manager on first use) and the geometric queries on it, which the
// wall's rise and the tower heights need in the simulation.
#include "engine/maths/Matrix4.h"
#include "engine/maths/Vector3.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CPatternEngine;
struct PatternSubTileState;

inline constexpr int32_t PATTERN_VARIANT_DEPTH_MAX = 8;

struct PatternObjectPoint {
    std::string m_Name;
    Vector3 m_Pos;
};

struct PatternEntrancePosition {
    std::string m_Name;
    Vector3 m_Pos;
    Vector3 m_Dir{1.0f, 0.0f, 0.0f};
    float m_Size = 0.0f;
};

class CPatternObjectDef {
public:
    explicit CPatternObjectDef(CPatternEngine* engine) : m_Engine(engine) {}

    // Reads the file through the engine's file access; false when it cannot be opened or is
    // refused (nothing of it is kept but the name).
    bool Parse(const std::string& fileName, int32_t shared);
    bool ParseText(const std::string& fileName, const std::string& text, int32_t shared);

    const std::string& GetName() const { return m_Name; }
    const std::string& GetModelFile() const { return m_ModelFile; }
    // Lower-cased; the model is asked for again on next use.
    void SetModelFile(const std::string& name);
    bool IsModelRequested() const { return m_ModelRequested; }
    int32_t GetSharedModel() const { return m_SharedModel; }

    // Through the engine's LoadObjectDef with this definition's shared-model value; a file that
    // is not there adds nothing.
    void AddUpgrade(const std::string& file);
    void AddDemolition(const std::string& file);
    int32_t GetUpgradeCount() const { return static_cast<int32_t>(m_Upgrades.size()); }
    int32_t GetDemolitionCount() const { return static_cast<int32_t>(m_Demolitions.size()); }
    // Null outside the list.
    const CPatternObjectDef* GetUpgrade(int32_t i) const;
    const CPatternObjectDef* GetDemolition(int32_t i) const;

    void AddHitZone(const std::string& name, const Vector3& position);
    void AddEffectPosition(const std::string& name, const Vector3& position);
    void AddEntrancePosition(const std::string& name, const Vector3& position, const Vector3& direction, float size);
    int32_t GetHitZoneCount() const { return static_cast<int32_t>(m_Records->hitZones.size()); }
    bool GetHitZone(int32_t i, Vector3& position) const;
    // The hit zone nearest to a point in object space, the earlier one on equal distances.
    bool FindNearestHitZone(const Vector3& point, int32_t& index, Vector3& position, float& distance) const;
    int32_t GetEffectPositionCount() const { return static_cast<int32_t>(m_Records->effects.size()); }
    const PatternObjectPoint* GetEffectPosition(int32_t i) const;
    int32_t GetEntrancePositionCount() const { return static_cast<int32_t>(m_Records->entrances.size()); }
    // In file order; null outside the list.
    const PatternEntrancePosition* GetEntrancePosition(int32_t i) const;

    // The other definition gets the names, the same variant definitions and the same records
    // (shared with this one).
    void CopyTo(CPatternObjectDef& other) const;

private:
    struct Records {
        std::vector<PatternObjectPoint> hitZones;
        std::vector<PatternObjectPoint> effects;
        std::vector<PatternEntrancePosition> entrances;
    };
    bool Refuse(int32_t line, const char* fault);

    CPatternEngine* m_Engine;
    std::string m_Name;
    std::string m_ModelFile;
    bool m_ModelRequested = false;
    int32_t m_SharedModel = 1;
    std::vector<const CPatternObjectDef*> m_Upgrades;
    std::vector<const CPatternObjectDef*> m_Demolitions;
    std::shared_ptr<Records> m_Records = std::make_shared<Records>();
};

// The placement matrix of the castle's objects and patterns, for row vectors: the rotations
// about z, y and x, in that order, then the translation.
Matrix4 PatternTransformMatrix(const Vector3& position, const Vector3& rotation);

class CPatternObject {
public:
    // The engine that owns the definition hands objects out.
    CPatternObject(CPatternEngine*, const CPatternObjectDef* def) : m_Def(def)
    {
        Mat4Identity(m_Matrix);
    }

    const CPatternObjectDef* GetDef() const { return m_Def; }
    void SetTransform(const Vector3& position, const Vector3& rotation);
    const Vector3& GetPosition() const { return m_Pos; }
    const Vector3& GetRotation() const { return m_Rot; }
    const Matrix4& GetMatrix() const { return m_Matrix; }
    // The tower record places its objects in the world.
    void SetMatrix(const Matrix4& matrix) { m_Matrix = matrix; }
    // The demolition variant of the state when set, else its upgrade variant, else the object's
    // own definition.
    const CPatternObjectDef* GetShownDef(const PatternSubTileState* state) const;
    int32_t GetEntrancePositionCount(const PatternSubTileState* state) const;
    // Entrance position i of the shown definition, its position and direction through the
    // object's matrix; false outside the list.
    bool GetEntrancePosition(const PatternSubTileState* state, int32_t i, PatternEntrancePosition& out) const;

private:
    const CPatternObjectDef* m_Def;
    Vector3 m_Pos;
    Vector3 m_Rot;
    Matrix4 m_Matrix;
};
