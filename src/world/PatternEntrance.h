#pragma once
// A tower record: the tower standing on a tower slot of a placed pattern, its chosen entrance
// and the game objects that stand for them. The pattern engine keeps it under its TID.
#include "engine/maths/Matrix4.h"

#include <cstdint>
#include <memory>

class CPatternEngine;
class CPatternObject;
class CTextArchive;
struct PatternTowerSlot;
struct PatternTowerEntranceItem;

struct CPatternEntrance {
    CPatternEntrance();
    CPatternEntrance(CPatternEngine* engine, const Matrix4& patternMatrix);
    ~CPatternEntrance();

    int32_t m_Type = -1;
    int32_t m_TID = 0;
    int32_t m_EntranceGUID = 0;
    int32_t m_EntranceHID = 0; // 0, not -1: a savegame check takes -1 for a lost object
    int32_t m_EntranceIndex = -1;
    int32_t m_GUID = 0;
    int32_t m_HID = 0;

    void SetEngine(CPatternEngine* engine) { m_Engine = engine; }
    // The world matrix of the pattern; the tower and entrance objects follow it.
    void SetMatrix(const Matrix4& patternMatrix);
    // The tower object of the slot (owned by the pattern's tile definition), placed on it.
    void SetTowerItem(const PatternTowerSlot* slot);
    const PatternTowerSlot* GetTowerItem() const { return m_Slot; }
    const CPatternObject* GetTowerObject() const { return m_TowerObject.get(); }
    const CPatternObject* GetEntranceObject() const { return m_EntranceObject.get(); }
    // Only for an entrance of the slot: false (and nothing changed) otherwise.
    bool SetEntrance(int32_t index, int32_t hid);
    int32_t GetEntranceCount() const;
    // -1: standing; else the demolition variant shown.
    // TODO: the variant itself is resolved with the tower behaviour's stages.
    int32_t GetObjectDemolitionStage() const { return m_DemolitionStage; }
    void SetObjectDemolitionStage(int32_t stage) { m_DemolitionStage = stage; }

private:
    void Place(CPatternObject& object, const Vector3& position, const Vector3& rotation) const;

    CPatternEngine* m_Engine = nullptr;
    Matrix4 m_PatternMatrix;
    const PatternTowerSlot* m_Slot = nullptr;
    std::unique_ptr<CPatternObject> m_TowerObject;
    const PatternTowerEntranceItem* m_Entrance = nullptr;
    std::unique_ptr<CPatternObject> m_EntranceObject;
    int32_t m_DemolitionStage = -1;
};

// "m_AllTowers" entries: "m_Type" first (a load makes the record), then the ids. A null record
// writes nothing.
bool SerializeRecord(CTextArchive& archive, std::unique_ptr<CPatternEntrance>& tower, int flags);
