#pragma once
// A unit group as a savegame holds it. Groups decide how their members walk, which formation
// slots the next order fills and whether a repeated order draws new formation jitter; a loaded
// game without them would go on differently from the one that was saved.
#include "core/Point2D.h"
#include "core/Serializable.h"
#include "objects/MessageBlock.h"

#include <cstdint>
#include <list>
#include <map>

class CTextArchive;

struct CUnitGroupRecord : public CSerializable {
    // The members' order of the archive is the order below.
    bool Serialize(CTextArchive& archive) override;

    int32_t m_GroupID = -1;
    int32_t m_Kind = 0;
    bool m_SpeedMatching = false;
    int32_t m_TargetX = -4096, m_TargetZ = -4096, m_TargetDir = -200 * 4096;
    bool m_Run = false;
    CPoint2D m_Centre;
    int32_t m_SlowestSpeed = 0x7FFFFFFF;
    int32_t m_SlowestCount = -1;
    std::list<int32_t> m_Members;
    std::map<int32_t, CPoint2D> m_OffsetMap;
    // HID, x, z, direction per member with a target.
    std::list<int32_t> m_TargetMap;
    // Leader, follower count, followers per sub-group.
    std::list<int32_t> m_SubGroups;
    // Leaders whose followers still wait for their path.
    std::list<int32_t> m_PathLeaders;
    int32_t m_WalkFlags = 0;
    OptionalBlock m_SuccessMsg;
    OptionalBlock m_FaultMsg;
    std::list<int32_t> m_KindLists[4];
};
