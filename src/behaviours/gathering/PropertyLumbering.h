#pragma once
// Behaviour: the wood cutter's job. Given a tree, the cutter keeps working the forest around a
// search centre (that tree, later its camp): it takes the nearest free tree it can reach,
// registers at one of the tree's work positions, chops wood out of it in timed steps and
// carries a full load to a headquarters for wood.
#include "behaviours/AnimList.h"
#include "behaviours/gathering/PropertyGetResource.h"
#include "core/Point2D.h"
#include "core/Point3D.h"

class CPropertyLumbering : public CPropertyGetResource {
public:
    explicit CPropertyLumbering(CHandle* owner);
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
    void ReadTypeValues(const CValueArray* values) override;
    std::string toString() override;
    int32_t HandleMessage(CMessageBlock& msg) override;
    bool Abort() override;
    bool OnOrder(const COrder& order) override;
    void DoGameTick(int32_t ms) override;
    bool SerializeResourceMembers(CTextArchive& archive) override;
    bool CheckLoaded(const CHandleManager& manager) const override;
    bool OnDestReached(const COrder& order) override;
    bool GoToResource() override;
    // A cutter standing inside the wood (no region) first steps out on the side the
    // headquarters is reached from.
    bool GoToHeadquarters(HID hq) override;

private:
    void StartChopping();
    void ChopStep();
    void ChopLoop();
    void AddLoopTimers();
    void LeaveTree(bool unregister);
    void UpdateSearchCenter();
    int32_t FindWork(CMessageBlock& msg);
    // The rule of a free tree reachable in the unit's region on plane.
    bool MakeTreeRule(struct MatchRule& rule, int32_t plane);
    CHandle* GetTree() const { return GetHandleByHID(m_ResourceHID); }
    // The region of the four cells beside the object that a lumber building of the player is
    // reached from; kLumberNoRegion when none is.
    int32_t RegionTowards(const CHandle* object, int32_t plane);
    // The path regions of the four cells beside (x, z): z+1, z-1, x+1, x-1.
    void RegionsBeside(int32_t x, int32_t z, int32_t plane, int32_t (&regions)[4]) const;
    // The cell beside the tree the cutter walks to: the tree's answer, or an open cell round it.
    CPoint2D ChooseWorkCell(CHandle& tree);

    int32_t m_WaitCounter = 0;
    int32_t m_LumberWalkAnim = 0;
    CAnimList m_LumberStandAnim;
    int32_t m_LumberAnim = 0;
    int32_t m_SearchRadius = 0;
    CPoint3D m_TargetTreePos;
    int32_t m_lastTimeLeak = 0;
    HID m_SearchCenterHID = 0;
};
