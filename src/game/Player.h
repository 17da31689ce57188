#pragma once
// CPlayer: one player of the running game: name, type, nation, colour, team, handicap, the
// seven resources, the ten control groups, the end-of-game status and the chat and tribute
// masks. The game engine owns the records; the economy pays and earns through them.
//
// Resources are Fixed (whole units x 4096) and handed out in whole units rounded toward minus
// infinity; nothing here clamps them, so they may become negative. Living space (6) is
// reported capped at the game's maximum, the stored value is not.
#include "core/Fixed.h"
#include "core/IntList.h"
#include "core/Serializable.h"
#include "objects/HID.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

class CHandleManager;
class CTextArchive;

enum EPlayerResource : int32_t {
    RESOURCE_GOLD = 0,
    RESOURCE_WOOD = 1,
    RESOURCE_STONE = 2,
    RESOURCE_ORE = 3,
    RESOURCE_FIFTH = 4,
    RESOURCE_LIVINGSPACE_USED = 5,
    RESOURCE_LIVINGSPACE = 6,
};
inline constexpr int32_t PLAYER_RESOURCE_COUNT = 7;
// Resources a cost can name and a savegame keeps (living space is recounted).
inline constexpr int32_t PLAYER_COST_COUNT = 5;
inline constexpr int32_t PLAYER_START_RESOURCE = 30000;
inline constexpr int32_t PLAYER_NAME_LENGTH = 256;
inline constexpr int32_t PLAYER_GROUP_COUNT = 10;
inline constexpr int32_t PLAYER_GROUP_MAX = 30;
inline constexpr int32_t PLAYER_COLOR_NAME_TEXT = 15150;
// A second press of the same group key within this time focuses the camera.
inline constexpr uint32_t PLAYER_GROUP_REPEAT_MS = 500;

enum EPlayerType : int32_t { PLAYER_TYPE_NONE = 0, PLAYER_TYPE_HUMAN = 1, PLAYER_TYPE_COMPUTER = 2 };
enum EGameEndStatus : int32_t {
    GAMEEND_PLAYING = 0,
    GAMEEND_LOST = 1,
    GAMEEND_WON = 2,
    GAMEEND_NOT_PLAYING = 3,
};

class CPlayer : public CSerializable {
public:
    CPlayer();
    // Kept for callers that build a player for a list directly.
    explicit CPlayer(int32_t id);
    ~CPlayer() override = default;

    bool Serialize(CTextArchive& archive) override;
    // Only the first five resources (the start-settings dump of a network game).
    bool SerializeResources(CTextArchive& archive);

    // ---- identity ----
    // Also takes the id as colour and adds the player's own bit to the chat and tribute masks.
    void SetPlayerID(int32_t id);
    int32_t GetPlayerID() const { return m_PlayerID; }
    void SetHandleManager(CHandleManager* manager) { m_HandleManager = manager; }
    CHandleManager* GetHandleManager() const { return m_HandleManager; }
    void SetActive(bool active) { m_IsPlayerActive = active; }
    bool IsPlayerActive() const { return m_IsPlayerActive; }
    void SetType(int32_t type) { m_Type = type; }
    int32_t GetType() const { return m_Type; }
    void SetNationID(int32_t nation) { m_NationID = nation; }
    int32_t GetNationID() const { return m_NationID; }
    void SetHandicap(int32_t handicap) { m_Handicap = handicap; }
    int32_t GetHandicap() const { return m_Handicap; }
    void SetColor(int32_t color) { m_Color = color; }
    int32_t GetColor() const { return m_Color; }
    void SetTeam(int32_t team) { m_Team = team; }
    int32_t GetTeam() const { return m_Team; }
    void SetGameEndStatus(int32_t status) { m_GameEndStatus = status; }
    int32_t GetGameEndStatus() const { return m_GameEndStatus; }
    void SetNetSlot(int32_t slot) { m_NetSlot = slot; }
    int32_t GetNetSlot() const { return m_NetSlot; }
    // Copied whole, cut to 255 characters.
    void SetName(const std::u16string& name);
    std::u16string GetName() const;
    // Text 15150 + colour of the text table; empty without a front end.
    std::u16string GetColorName() const;

    // Player numbers are taken modulo 32 as bit indices.
    void SetChatMaskBit(int32_t player, bool on);
    bool IsInChatMask(int32_t player) const;
    int32_t GetChatMask() const { return m_ChatMask; }
    void SetTributMaskBit(int32_t player, bool on);
    bool IsInTributMask(int32_t player) const;
    int32_t GetTributMask() const { return m_TributMask; }

    // ---- resources (indices outside 0..6: nothing changes, getters give 0) ----
    int32_t GetResource(int32_t index) const;
    Fixed GetResourceFixed(int32_t index) const;
    void SetResource(int32_t index, int32_t units);
    void AddResource(int32_t index, int32_t units);
    void SetResourceFixed(int32_t index, Fixed value);
    void AddResourceFixed(int32_t index, Fixed value);
    // Configuration id of the cost of a resource, and its icon in the "INFOICONS" set (other
    // indices come back unchanged).
    static int32_t GetResourceValueId(int32_t index);
    static int32_t GetResourceIconId(int32_t index);
    // The seven costs of a type for this player's list; false when the type has no values.
    bool GetCosts(GUID guid, int32_t (&costs)[PLAYER_RESOURCE_COUNT]) const;
    bool GetCostsFixed(GUID guid, int32_t (&costs)[PLAYER_RESOURCE_COUNT]) const;
    // The first resource 0..5 the player lacks for whole-unit costs (5: free living space); -1.
    int32_t FindShortResource(const int32_t (&costs)[6]) const;
    // The first resource 0..4 whose stock is below percent of its Fixed cost; -1.
    int32_t FindShortResourcePercent(const int32_t (&costs)[PLAYER_COST_COUNT], int32_t percent) const;
    void PayCosts(const int32_t (&costs)[PLAYER_COST_COUNT]);
    void PayPercent(const int32_t (&costs)[PLAYER_COST_COUNT], int32_t percent);

    // ---- control groups (indices outside 0..9: nothing happens) ----
    void StoreGroup(int32_t group);
    void AddSelectionToGroup(int32_t group);
    // A repeated press within the repeat time focuses the camera on the next cluster of the
    // selection. SelectGroupAt takes the system time for tests.
    bool SelectGroup(int32_t group);
    bool SelectGroupAt(int32_t group, uint32_t nowMs);
    void ClearSelectedGroup() { m_SelectedGroup = -1; }
    int32_t GetSelectedGroup() const { return m_SelectedGroup; }
    int32_t FindGroupOfHID(HID hid) const;
    void RemoveFromAllGroups(HID hid);
    void AddToSelectedGroup(HID hid);
    void RemoveFromSelectedGroup(HID hid);
    const CIntList& GetGroup(int32_t group) const;
    // The repeat deadline is shared by all players for the life of the program; tests reset it.
    static void ResetGroupKeyDeadline() { s_GroupKeyDeadline.reset(); }
    static std::optional<uint32_t> GetGroupKeyDeadline() { return s_GroupKeyDeadline; }

private:
    static bool IsResourceIndex(int32_t index) { return index >= 0 && index < PLAYER_RESOURCE_COUNT; }
    static bool IsGroupIndex(int32_t group) { return group >= 0 && group < PLAYER_GROUP_COUNT; }
    int32_t GetMaxLivingSpace() const;

    int32_t m_NetSlot = -1;
    CHandleManager* m_HandleManager = nullptr;
    std::array<char16_t, PLAYER_NAME_LENGTH> m_Name{};
    int32_t m_Handicap = 0;
    int32_t m_Color = 0;
    int32_t m_Team = 0;
    bool m_IsPlayerActive = false;
    Fixed m_Resource[PLAYER_RESOURCE_COUNT] = {};
    int32_t m_PlayerID = -1;
    int32_t m_Type = PLAYER_TYPE_NONE;
    int32_t m_NationID = 0;
    CIntList m_Groups[PLAYER_GROUP_COUNT];
    int32_t m_SelectedGroup = -1;
    int32_t m_GameEndStatus = GAMEEND_NOT_PLAYING;
    int32_t m_ChatMask = 0;
    int32_t m_TributMask = 0;

    static std::optional<uint32_t> s_GroupKeyDeadline;
};
