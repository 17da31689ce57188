#pragma once
// Configuration values of the level: per handle list 0..10 and GUID a value array (filled by
// the level readers), and a level-wide default per GUID.
#include "core/ValueArray.h"
#include "objects/HID.h"

#include <map>
#include <memory>

// The level-default map, as a list number of the level data readers.
inline constexpr int32_t CONFIG_DEFAULT_LIST = -1;

class CConfigValueStore {
public:
    // Takes values as the array of (list, guid); lists outside 0..10 are refused (false).
    bool SetConfigData(int32_t list, GUID guid, std::unique_ptr<CValueArray> values);
    void SetDefaultData(GUID guid, std::unique_ptr<CValueArray> values);

    // Lists above 7 read the neutral map; that map's array when it holds the GUID, else the
    // default's; null when neither does.
    const CValueArray* GetConfigData(int32_t list, GUID guid) const;
    // Lists 0..10 read their own map: its non-zero value, else the default's non-zero value,
    // else 0 (a configured 0 falls through to the default). Other lists give 0.
    int32_t GetConfigValue(int32_t list, GUID guid, uint32_t id) const;
    void Clear();

    // ---- level data readers ----
    // The array a list's own map (list 0..10) or, for CONFIG_DEFAULT_LIST, the default map holds
    // for the GUID, without falling back; null when it holds none or the list is invalid.
    CValueArray* FindOwnData(int32_t list, GUID guid);
    // Enters values into that map (replacing); null for an invalid list.
    CValueArray* EnterOwnData(int32_t list, GUID guid, std::unique_ptr<CValueArray> values);

private:
    using GuidMap = std::map<GUID, std::unique_ptr<CValueArray>>;
    static const CValueArray* Find(const GuidMap& map, GUID guid);

    GuidMap m_Lists[HANDLE_LIST_COUNT];
    GuidMap m_Default;
};
