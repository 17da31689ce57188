#pragma once
// The game descriptor: what a host publishes of its game with the session, 412 bytes that
// every machine enumerating the session reads. Written and read field by field, little-endian.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr size_t GAME_DESCRIPTOR_SIZE = 412;
inline constexpr int32_t GAME_BUILD_NUMBER = 277;

struct GameDescriptor {
    std::u16string levelName;  // at most 39 characters travel
    std::string levelFile;     // 8-bit, at most 259 characters travel
    int32_t levelSourceKind = 0;
    int32_t levelCheck = 0;
    // The rest of the host's game settings, which only the main control reads.
    std::array<uint8_t, 24> settingsRest{};
    // The rule values of the game, in their order on the wire.
    int32_t unitLimit = 0;
    int32_t mapExplored = 0;
    int32_t gameType = 0;
    int32_t lockTeams = 0;
    int32_t saveReplay = 0;
    int32_t resources = 0;
    int32_t timeLimit = 0;
    int32_t gameSpeed = 0;
    int32_t buildNumber = GAME_BUILD_NUMBER;
    int32_t checkSumEnabled = 0;
};

std::vector<uint8_t> WriteGameDescriptor(const GameDescriptor& descriptor);
// False when fewer than 412 bytes are given; the descriptor is then left as it was.
bool ReadGameDescriptor(const uint8_t* data, size_t size, GameDescriptor& descriptor);
