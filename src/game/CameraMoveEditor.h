#pragma once
// The camera tool's hold on the running level's camera moves: the moves in list order with the
// current one, the named points they share (one record per name, whatever the case of the
// name), stopping a flight that plays, and writing all of it back to the level's camera move
// file (the level file's name with ".cmm") in the layout the level start reads.
#include "game/GameRecords.h"

#include <cstdint>
#include <string>
#include <vector>

class CGameEngine;

class CCameraMoveEditor {
public:
    explicit CCameraMoveEditor(CGameEngine& game) : m_Game(game) {}

    std::vector<CameraPath>& Moves();
    // The current move; null when the index is outside the list.
    CameraPath* CurrentMove();
    int32_t GetCurrentIndex() const;
    void SetCurrentIndex(int32_t index);
    bool HasPoint(const std::string& name) const;
    void SetPoint(const std::string& name, const CameraKey& key);
    void ErasePoint(const std::string& name);
    // Ends a running flight of a stored move as its end would: the player steers again around
    // the ground ahead. Nothing when none runs.
    void StopCameraMove();
    // Every move with its points, in list order, whole or not at all (a temporary file replaces
    // the old one only when complete). A point name without a record is written as the zero
    // view. False, with a log line, when the file cannot be written.
    bool SaveCameraMoves(const std::string& path) const;
    // The same into the running level's own camera move file.
    bool SaveCameraMoves() const;

private:
    CGameEngine& m_Game;
};
