#pragma once
// A small running level for the object tests: the demo object types, default values for them,
// and a recording behaviour that notes everything it receives in a shared journal.
#include "support/TypeDefaults.h"
#include "behaviours/Property.h"
#include "core/MemFile.h"
#include "core/TextArchive.h"
#include "game/GameEngine.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/Order.h"

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>
#include "support/TestPaths.h"

// Demo types of data/gifcon/property.ini.
inline constexpr GUID GUID_SOLDIER = 5101;
inline constexpr GUID GUID_WORKER = 5102;
inline constexpr GUID GUID_HOUSE = 5201;
inline constexpr GUID GUID_TREE = 5301;
inline constexpr GUID GUID_GOLD = 5401;

inline constexpr int32_t kTestTile = 128;
inline constexpr int32_t kTestMapSize = 64;

struct JournalEntry {
    HID hid;
    int32_t property;
    std::string what;
    int32_t id;
    bool operator==(const JournalEntry&) const = default;
};
using Journal = std::vector<JournalEntry>;

inline std::string Describe(const Journal& journal)
{
    std::string out;
    for (const JournalEntry& e : journal)
        out += std::to_string(e.hid) + "/" + std::to_string(e.property) + " " + e.what + " " + std::to_string(e.id) + "\n";
    return out;
}

// Notes messages, orders, ticks and aborts; answers messages with 1. Busy for a number of
// ticks after an order; an abort ends that, or starts a busy time of its own (a behaviour that
// must finish a movement before it can stop).
class CRecordingProperty : public CProperty {
public:
    CRecordingProperty(CHandle* owner, Journal& journal) : CProperty(owner), m_Journal(journal) {}
    bool Init(const CValueArray* values, int32_t, bool) override { return InitFromValues(values); }
    int32_t HandleMessage(CMessageBlock& msg) override
    {
        Note("msg", msg.Id());
        return 1;
    }
    bool OnOrder(const COrder& order) override
    {
        Note("order", order.m_Msg.Id());
        SetSuccessMessage(order);
        SetFaultMessage(order);
        m_BusyTicks = m_OrderTicks;
        return true;
    }
    void DoGameTick(int32_t ms) override
    {
        Note("tick", ms);
        if (m_BusyTicks > 0 && --m_BusyTicks == 0)
            SendSuccessMessage();
        ProcessEvents(ms);
    }
    bool IsBusy() override { return m_BusyTicks > 0; }
    bool Abort() override
    {
        Note("abort", 0);
        m_BusyTicks = m_BusyAfterAbort;
        return true;
    }
    void OnEnable(bool on) override { Note(on ? "on" : "off", 0); }

    int32_t m_OrderTicks = 0;
    int32_t m_BusyTicks = 0;
    int32_t m_BusyAfterAbort = 0;

private:
    void Note(const char* what, int32_t id)
    {
        m_Journal.push_back({GetHandle()->GetHID(), GetPropertyId(), what, id});
    }
    Journal& m_Journal;
};

inline std::string ReadDemoFile(const std::string& name)
{
    std::ifstream in(std::string(KORVANTH_SOURCE_DIR) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The demo types without the idle units' standing behaviour, which looks at the unit's spot
// with an order every tick: for tests that count every order and tick of a behaviour, or
// place a unit where standing would walk it off.
inline std::string DemoTypesWithoutStanding()
{
    std::string text = ReadDemoFile("data/gifcon/property.ini");
    const std::string standing = "PROPID 2\nVALUEID 30001 0 0 6\n";
    for (size_t at = text.find(standing); at != std::string::npos; at = text.find(standing, at))
        text.erase(at, standing.size());
    return text;
}

class ObjectTestWorld {
public:
    // The demo types, or the types of propertyIniText.
    explicit ObjectTestWorld(const std::string& propertyIniText = ReadDemoFile("data/gifcon/property.ini"))
    {
        PrepareLevel(propertyIniText);
    }
    // Prepares the level again (after a test has set up the engine's terrain, say).
    void PrepareLevel(const std::string& propertyIniText = ReadDemoFile("data/gifcon/property.ini"))
    {
        const int32_t capacities[HANDLE_LIST_COUNT] = {100, 100, 100, 100, 100, 100, 100, 100, 30, 60, 50};
        // The file is read from the demo set below rather than from the working folder.
        hm().InitLevel(capacities, kTestMapSize, kTestMapSize, kTestTile, kTestTile, kTestTile, "");
        hm().GetTypeCatalog().ReadText(propertyIniText);
        ready = hm().GetTypeCatalog().GetCount() > 0;
        SetDefaults(GUID_SOLDIER, {{13, 30}, {14, 120}, {16, 160}, {19, 12}, {22, 1}, {28, 100}});
        SetDefaults(GUID_WORKER, {{14, 60}, {16, 140}, {17, 10}, {22, 1}, {28, 100}});
        SetDefaults(GUID_HOUSE, {{13, 300}, {14, 800}, {23, 6}, {27, 8}, {38, 5}});
        SetDefaults(GUID_TREE, {{14, 50}});
        SetDefaults(GUID_GOLD, {{14, 1000}});
    }
    CHandleManager& hm() { return *engine.GetHandleManager(); }

    void SetDefaults(GUID guid, std::initializer_list<std::pair<int32_t, int32_t>> values)
    {
        SetTypeDefaults(hm(), guid, values);
    }

    // A new object of guid in list at the middle of cell (cx, cz).
    CHandle* Create(GUID guid, int32_t list, int32_t cx = 3, int32_t cz = 4, uint32_t extraFlags = 0)
    {
        return CreateAt(guid, list,
                        Vector3((static_cast<float>(cx) + 0.5f) * kTestTile, 0.0f, (static_cast<float>(cz) + 0.5f) * kTestTile),
                        extraFlags);
    }
    // At a world position, which need not lie in a cell of the map.
    CHandle* CreateAt(GUID guid, int32_t list, const Vector3& position, uint32_t extraFlags = 0)
    {
        CreateHandleRequest request;
        request.flags = CREATE_VALID | CREATE_HAS_POSITION | extraFlags;
        request.guid = guid;
        request.handleList = list;
        request.position = position;
        return hm().CreateHandle(request, "");
    }

    // Puts a recording behaviour into slot id and switches it on.
    CRecordingProperty* Record(CHandle* handle, int32_t id)
    {
        auto property = std::make_unique<CRecordingProperty>(handle, journal);
        CRecordingProperty* raw = property.get();
        handle->SetProperty(id, std::move(property));
        if (!handle->GetEnabledProperties().Contains(id)) {
            raw->StoreEnabled(false);
            raw->SetEnabled(true);
            handle->ApplyPropertyRequests();
        }
        return raw;
    }

    // One tick cycle of the manager: two game steps, in which every object is ticked once
    // (list 0 in the first, list 1 in the second) and the deletions and list changes follow.
    void TickCycle(int32_t ms = 100)
    {
        hm().DoGameTick(ms);
        hm().DoGameTick(ms);
    }

    CGameEngine engine;
    bool ready = false;
    Journal journal;
};

inline std::string SaveObject(CSerializable& object)
{
    CMemFile file;
    CTextArchive archive;
    archive.Attach(&file, false);
    archive.MemberObject("obj", object, 0);
    return std::string(reinterpret_cast<const char*>(file.GetData()), static_cast<size_t>(file.GetLength()));
}

// Loads text written by SaveObject into object; false when the archive refused it.
inline bool LoadObject(const std::string& text, CSerializable& object)
{
    std::string data = text;
    CMemFile file(reinterpret_cast<const uint8_t*>(data.data()), static_cast<uint32_t>(data.size()));
    CTextArchive archive;
    if (!archive.Attach(&file, true))
        return false;
    archive.MemberObject("obj", object, 0);
    return !archive.HasLoadFailed();
}
