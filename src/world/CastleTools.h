#pragma once
// The entry points of the castle build mode, the wall line tool and the building placement
// click that the castle planning commands reach, with the parameters the commands pass. The
// commands check the sender, the slot and the costs; the planning itself is done here.
#include "core/Fixed.h"
#include "core/Point3D.h"
#include "engine/maths/Vector3.h"
#include "objects/HID.h"

#include <cstdint>

struct BuildingClick {
    int32_t player = 0;
    int32_t mapX = 0;
    int32_t mapZ = 0;
    GUID guid = 0;
    CPoint3D position; // map units
    float view[3] = {};
    Fixed direction = 0;
    int32_t extra = 0;
};

class ICastleTools {
public:
    virtual ~ICastleTools() = default;
    // One step of the wall line tool at a map cell of the slot's lot.
    virtual void LineToolStep(int32_t slot, int32_t cellX, int32_t cellZ, int32_t button, const Vector3& world) = 0;
    // Ends the slot's active line tool; false when none was active.
    virtual bool CancelLine(int32_t slot, int32_t worldX, int32_t worldZ) = 0;
    virtual void LoadTemplate(int32_t slot, int32_t templateId) = 0;
    // Starts the planned pieces of the player's lots; false when nothing was started (the
    // command pays the plan only when it starts).
    virtual bool BuildCastle(int32_t player) = 0;
    virtual void DiscardPlan(int32_t slot, bool reopen) = 0;
    virtual void PatternCommand(int32_t slot, int32_t a, int32_t b) = 0;
    // Builds the GUID on a placed pattern; false when nothing was built.
    virtual bool BuildOnPattern(int32_t player, GUID guid, int32_t pattern, int32_t value) = 0;
    // Places a building at a clicked map position; false when nothing was placed.
    virtual bool SetBuildingClick(const BuildingClick& click) = 0;
    // Replaces the wall piece's pattern by the one named for its GUID.
    virtual bool RebuildCastlePart(HID wallPiece) = 0;
    // Rebuilds the castle part that holds the wall piece with its next pattern.
    virtual bool ConvertToGatehouse(HID wallPiece) = 0;
    // Planned additions of the player's wall pieces at a map cell are dropped.
    virtual void DropPlannedAt(int32_t player, int32_t x, int32_t z) = 0;
    virtual void RefreshPlanning(int32_t player) = 0;
    // Sets the price of the player's plan as the costs of the plan's object type; with notify
    // the local player's HUD shows it.
    virtual void UpdateCastleCosts(int32_t /*player*/, bool /*notify*/) {}
};
