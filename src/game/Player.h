#pragma once
// A player of the running game: its resources so far.
// TODO: type, nation, colour, diplomacy, costs, upgrades and the rest of the player record are
// not built yet.
#include "core/Fixed.h"

#include <cstdint>
#include <string>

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

inline constexpr int32_t PLAYER_TYPE_NONE = 0;
inline constexpr int32_t PLAYER_TYPE_HUMAN = 1;
inline constexpr int32_t PLAYER_TYPE_COMPUTER = 2;
inline constexpr int32_t PLAYER_STATUS_PLAYING = 0;
inline constexpr int32_t PLAYER_STATUS_NOT_PLAYING = 3;
// Characters of a player name; the record holds one more for the terminating zero.
inline constexpr size_t PLAYER_NAME_MAX = 255;

class CPlayer {
public:
    explicit CPlayer(int32_t id) : m_PlayerID(id) {}
    int32_t GetPlayerID() const { return m_PlayerID; }
    // Whole units; indices outside 0..6 are ignored.
    void AddResource(int32_t index, int32_t amount);
    int32_t GetResource(int32_t index) const;

    // ==== record fields the level data and the level start set ====
    // TODO: least form until the player record is completed (groups, masks, costs, savegame).
    void SetActive(bool on) { m_IsPlayerActive = on; }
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
    // Cut to PLAYER_NAME_MAX characters.
    void SetName(const std::u16string& name) { m_Name = name.substr(0, PLAYER_NAME_MAX); }
    const std::u16string& GetName() const { return m_Name; }
    // Whole units; indices outside 0..6 are ignored.
    void SetResource(int32_t index, int32_t amount)
    {
        if (index >= 0 && index < PLAYER_RESOURCE_COUNT)
            m_Resources[index] = IntToFixed(amount);
    }

private:
    int32_t m_PlayerID;
    Fixed m_Resources[PLAYER_RESOURCE_COUNT] = {};

    int32_t m_NetSlot = -1;
    std::u16string m_Name = u"Jon Doe";
    int32_t m_Handicap = 0;
    int32_t m_Color = 0;
    int32_t m_Team = 0;
    bool m_IsPlayerActive = false;
    int32_t m_Type = PLAYER_TYPE_NONE;
    int32_t m_NationID = 0;
    int32_t m_GameEndStatus = PLAYER_STATUS_NOT_PLAYING;
};
