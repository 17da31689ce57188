#pragma once
// A tower record: the tower standing on a tower slot of a placed pattern, its chosen entrance
// and the game objects that stand for them. The pattern engine keeps it under its TID.
#include <cstdint>
#include <memory>

class CTextArchive;
struct CPatternObjectDef;

struct CPatternEntrance {
    int32_t m_Type = -1;
    int32_t m_TID = 0;
    int32_t m_EntranceGUID = 0;
    int32_t m_EntranceHID = 0;
    int32_t m_EntranceIndex = -1;
    int32_t m_GUID = 0;
    int32_t m_HID = 0;

    // The tower's object definition (owned by the pattern's tile definition).
    void SetObjectDef(const CPatternObjectDef* def) { m_ObjectDef = def; }
    const CPatternObjectDef* GetObjectDef() const { return m_ObjectDef; }
    void SetEntrance(int32_t index, int32_t hid)
    {
        m_EntranceIndex = index;
        m_EntranceHID = hid;
    }
    // -1: standing; else the demolition variant shown.
    int32_t GetObjectDemolitionStage() const { return m_DemolitionStage; }
    void SetObjectDemolitionStage(int32_t stage) { m_DemolitionStage = stage; }

private:
    const CPatternObjectDef* m_ObjectDef = nullptr;
    int32_t m_DemolitionStage = -1;
};

// "m_AllTowers" entries: "m_Type" first (a load makes the record), then the ids. A null record
// writes nothing.
bool SerializeRecord(CTextArchive& archive, std::unique_ptr<CPatternEntrance>& tower, int flags);
