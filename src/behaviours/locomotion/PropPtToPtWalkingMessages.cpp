// The order and message tables of the walking behaviour.
#include "behaviours/locomotion/PropPtToPtWalking.h"

#include "behaviours/locomotion/WalkingIds.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/PropertyIds.h"
#include "path/WalkingTuning.h"

#include <map>

using namespace walking;

namespace {
using walk_tuning::kMaxWalkTurnMin;
using walk_tuning::kMaxWalkTurnMax;
// The replies of OnGetFightKind. Siege is tested first there, so a siege walker that also has the
// far fighting property still answers 3.
constexpr int32_t kFightKindSiege = 3;
constexpr int32_t kFightKindFar = 1;
constexpr int32_t kFightKindNear = 2;

using Handler = int32_t (*)(CPropPtToPtWalking&, CMessageBlock&);

int32_t Bool(bool b) { return b ? 1 : 0; }
} // namespace

// The tables' handlers are the behaviour's own code: they read its state as its methods do.
struct CWalkingMessageTable {

    // Accepted only from WALK_WALKING with STATUS_MOVE set; otherwise it answers 0 and leaves the
    // state alone. A second wait message during the wait is therefore refused and cannot replace
    // m_WaitForHID or reset the counter.
    static int32_t OnWalkWait(CPropPtToPtWalking& w, CMessageBlock& msg)
    {
        w.WalkLog("Habe Befehl PMSG_PTTOPT_WALK_WAIT bekommen. Einheit wartet....\n");
        if (!w.GetHandle()->HasStatus(STATUS_MOVE) || w.m_Status != WALK_WALKING)
            return 0;
        w.SetRestoreStatus(WALK_WALKING);
        w.SetWalkStatus(WALK_WAIT_UNIT);
        w.GetHandle()->SetStatus(STATUS_WALK_WAITING, true);
        w.m_WaitCounter = 0;
        w.m_WaitForHID = msg.Param(0);
        return 1;
    }

    static int32_t OnGetFirstHighPoint(CPropPtToPtWalking& w, CMessageBlock& msg)
    {
        // The two parameters are overwritten either way: an empty high path yields the unit's own
        // position, and the reply of 0 is what tells the sender that it is no path point.
        const bool has = !w.m_HighPath.empty();
        const CPoint2D p = has ? CPoint2D(w.m_HighPath.front()) : CPoint2D(w.GetHandle()->GetPos());
        msg.SetParam(0, p.m_x);
        msg.SetParam(1, p.m_z);
        return Bool(has);
    }

    static int32_t OnGetPlane1x1(CPropPtToPtWalking& w, CMessageBlock&) { return w.GetPlane1x1(); }
    static int32_t OnGetSpeed(CPropPtToPtWalking& w, CMessageBlock&) { return w.m_SpeedInfo.m_CurSpeed; }

    static int32_t OnSetRunning(CPropPtToPtWalking& w, CMessageBlock& msg)
    {
        // Steps are planned again only if the running mode really changed and the unit is moving.
        // The reply is the 1x1 plane after the switch, not a success flag.
        const bool changed = msg.Param(0) != 0 ? w.m_SpeedInfo.StartRunning() : w.m_SpeedInfo.StopRunning();
        if (changed && w.GetHandle()->HasStatus(STATUS_MOVE))
            w.PlanSteps(true, false);
        return w.GetPlane1x1();
    }

    static int32_t OnSetPlaneNxN(CPropPtToPtWalking& w, CMessageBlock& msg)
    {
        w.SetPlaneNxN(msg.Param(0));
        return 0;
    }

    static int32_t OnWaitForPath(CPropPtToPtWalking& w, CMessageBlock& msg) { return Bool(w.OnMsgWaitForPath(msg.Param(0))); }
    static int32_t OnNop(CPropPtToPtWalking&, CMessageBlock&) { return 0; }
    static int32_t OnGetGroupType(CPropPtToPtWalking& w, CMessageBlock&) { return w.GetGroupKind(); }
    static int32_t OnGetPlaneNxN(CPropPtToPtWalking& w, CMessageBlock&) { return w.m_PPHandleNxN; }
    static int32_t OnGetGroupId(CPropPtToPtWalking& w, CMessageBlock&) { return w.m_GroupID; }

    static int32_t OnSetGroupId(CPropPtToPtWalking& w, CMessageBlock& msg)
    {
        w.m_GroupID = msg.Param(0);
        return 0;
    }

    static int32_t OnSetDefaultSpeed(CPropPtToPtWalking& w, CMessageBlock& msg)
    {
        CSpeedInfo& s = w.m_SpeedInfo;
        // A first parameter of -1 stands for the cruising speed. The new default becomes the
        // current speed at once only if the second parameter is 1 and the unit is walking; then
        // the steps must be planned again, as the old ones were laid out for the former speed.
        s.SetDefaultSpeed(msg.Param(0) == -1 ? s.m_CruisingSpeed : msg.Param(0));
        if (msg.Param(1) == 1 && w.m_Status == WALK_WALKING && s.m_DefaultSpeed != s.m_CurSpeed) {
            s.SetCurSpeed(s.m_DefaultSpeed);
            w.PlanSteps(true, false);
        }
        return 0;
    }

    static int32_t OnUpdateAnim(CPropPtToPtWalking& w, CMessageBlock&)
    {
        w.StartWalkAnimation();
        return 1;
    }

    static int32_t OnRestoreOrder(CPropPtToPtWalking& w, CMessageBlock&)
    {
        // OnOrder takes a reference, so a copy is passed: the order stays whole even if carrying
        // it out writes m_BackupMsg.
        const COrder backup = w.m_BackupMsg;
        return Bool(w.OnOrder(backup));
    }

    static int32_t OnIsHighPathEnd(CPropPtToPtWalking& w, CMessageBlock& msg)
    {
        if (msg.Count() < 2)
            return 0;
        // Without a high path the unit's own position counts as the end, so a unit standing on the
        // asked point answers 1.
        const CPoint2D end = w.m_HighPath.empty() ? CPoint2D(w.GetHandle()->GetPos()) : CPoint2D(w.m_HighPath.back());
        return Bool(end == CPoint2D(msg.Param(0), msg.Param(1)));
    }

    static int32_t OnIsBarging(CPropPtToPtWalking& w, CMessageBlock&) { return Bool(w.IsBarging()); }

    // Parameter 0 picks the question: 0 asks whether the quarry is being attacked, 1 asks for its
    // HID but gets HID_INVALID unless it is attacked, and other values get the stored HID
    // regardless of the attack flag.
    static int32_t OnGetQuarry(CPropPtToPtWalking& w, CMessageBlock& msg)
    {
        const CQuarryBeliefs& q = w.m_QuarryBeliefs;
        if (msg.Param(0) == 0)
            return Bool(q.m_Attack);
        if (msg.Param(0) == 1)
            return q.m_Attack ? q.m_QuarryHID : HID_INVALID;
        return q.m_QuarryHID;
    }

    static int32_t OnGetFightKind(CPropPtToPtWalking& w, CMessageBlock&)
    {
        if (w.HasMatchBits(MATCH_WALK_SIEGE))
            return kFightKindSiege;
        return w.GetHandle()->HasProperty(PROPERTY_FIGHT_FAR, false) ? kFightKindFar : kFightKindNear;
    }

    // No parameters means restore, otherwise the parameters are applied. KeptByRider holds this
    // message back from the usual forwarding, so the rider sets itself first and then hands the
    // same message to its mount; without that step the two would differ.
    static int32_t OnBehaviourSettings(CPropPtToPtWalking& w, CMessageBlock& msg)
    {
        if (msg.Count() == 0)
            w.RestoreBehaviourSettings();
        else
            w.ApplyBehaviourSettings(msg);
        if (w.GetHandle()->HasStatus(STATUS_ISMOUNTED | STATUS_ISMOUNTEDONBOAT))
            if (CHandle* mount = w.GetHandle()->GetLinkedHandle())
                mount->SendMessage(msg);
        return 0;
    }

    static int32_t OnGetTetherLength(CPropPtToPtWalking& w, CMessageBlock&)
    {
        // A unit that cannot move reports 0 whatever its settings say.
        return w.m_CanMove ? w.m_BehaviourSettings.m_TetherLength : 0;
    }

    // Steps are counted from 1. With five steps, n = 3 reads index 2 and n = 9 is cut to the last
    // step, index 4. Zero, a negative n or an empty trajectory answers with the present position
    // and direction, so the three parameters are filled in all cases.
    static int32_t OnGetTrajectoryPoint(CPropPtToPtWalking& w, CMessageBlock& msg)
    {
        const int32_t n = msg.Param(0);
        const auto& steps = w.m_Trajectory;
        Fixed x = w.GetHandle()->GetPosX(), z = w.GetHandle()->GetPosZ(), dir = w.GetHandle()->GetAbsoluteDirection();
        if (n > 0 && !steps.empty()) {
            const BStarStep& s = n > static_cast<int32_t>(steps.size()) ? steps.back() : steps[static_cast<size_t>(n - 1)];
            x = s.m_pos.m_x;
            z = s.m_pos.m_z;
            dir = s.m_dir;
        }
        msg.SetParam(0, x);
        msg.SetParam(1, z);
        msg.SetParam(2, dir);
        return 1;
    }

    static int32_t OnIsInObstacle(CPropPtToPtWalking& w, CMessageBlock&) { return Bool(w.IsInObstacle()); }

    static int32_t OnSetHomePos(CPropPtToPtWalking& w, CMessageBlock& msg)
    {
        // Any count other than two, one included, makes the present place the home.
        if (msg.Count() == 2) {
            w.m_BehaviourSettings.m_HomePosition.m_x = msg.Param(0);
            w.m_BehaviourSettings.m_HomePosition.m_z = msg.Param(1);
        } else {
            w.SetHomeHere();
        }
        return 1;
    }

    static int32_t OnIsRunning(CPropPtToPtWalking& w, CMessageBlock&) { return Bool(w.m_SpeedInfo.m_IsRunning); }
    static int32_t OnGetCanMove(CPropPtToPtWalking& w, CMessageBlock&) { return Bool(w.m_CanMove); }

    static int32_t OnSetCanMove(CPropPtToPtWalking& w, CMessageBlock& msg)
    {
        w.m_CanMove = msg.Param(0) != 0;
        return 1;
    }

    static int32_t OnGetCurSpeed(CPropPtToPtWalking& w, CMessageBlock&) { return FixedMul(w.m_SpeedInfo.m_CurSpeed, WALK_SPEED_UNITS); }
    static int32_t OnIsHeld(CPropPtToPtWalking& w, CMessageBlock&) { return Bool(w.m_Status == WALK_HELD); }

    // Holding starts from standing only. The reply is 1 even if the unit was in another state and
    // nothing changed, so ask OnIsHeld for the outcome.
    static int32_t OnHold(CPropPtToPtWalking& w, CMessageBlock&)
    {
        if (w.m_Status == WALK_STANDING)
            w.SetWalkStatus(WALK_HELD);
        return 1;
    }

    // The same conditions as OnWalkWait, but for a wait without a named unit: m_WaitForHID is left
    // as it was.
    static int32_t OnWaitPatiently(CPropPtToPtWalking& w, CMessageBlock&)
    {
        if (!w.GetHandle()->HasStatus(STATUS_MOVE) || w.m_Status != WALK_WALKING)
            return 0;
        w.m_WaitCounter = 0;
        w.SetRestoreStatus(WALK_WALKING);
        w.SetWalkStatus(WALK_WAIT_PATIENTLY);
        w.GetHandle()->SetStatus(STATUS_WALK_WAITING, true);
        w.WalkLog("Waiting patiently...\n");
        return 1;
    }

    static int32_t OnSetMaxWalkTurn(CPropPtToPtWalking& w, CMessageBlock& msg)
    {
        const int32_t degrees = msg.Param(0);
        // Both limits are themselves allowed. A value outside them is refused with 0 and the
        // former angle stays; it is not clamped.
        if (degrees < kMaxWalkTurnMin || degrees > kMaxWalkTurnMax)
            return 0;
        w.m_SpeedInfo.m_MaxWalkTurnAngle = IntToFixed(degrees);
        return 1;
    }

    static int32_t OnGetHomePos(CPropPtToPtWalking& w, CMessageBlock& msg)
    {
        // Home counts only for a unit that can move and has a tether. Others give their present
        // position, and as the reply is 1 in both cases the sender cannot tell them apart.
        const bool home = w.m_CanMove && w.m_BehaviourSettings.m_TetherLength != NO_TETHER;
        const CPoint2D p = home ? CPoint2D(w.m_BehaviourSettings.m_HomePosition) : CPoint2D(w.GetHandle()->GetPos());
        msg.SetParam(0, p.m_x);
        msg.SetParam(1, p.m_z);
        return 1;
    }

    static int32_t OnIsFollowingBStar(CPropPtToPtWalking& w, CMessageBlock&) { return Bool(w.m_IsFollowingBStar); }

    // Gives the pose between two game ticks. The values start as the present pose and stay so
    // unless the unit is moving, is not waiting, has steps and some time has passed since its last
    // tick. Without a manager that time is 0, so nothing is interpolated.
    static int32_t OnGetPredictedPos(CPropPtToPtWalking& w, CMessageBlock& msg)
    {
        CHandle* h = w.GetHandle();
        Fixed x = h->GetPosX(), z = h->GetPosZ(), dir = h->GetAbsoluteDirection();
        const int32_t since = w.GetManager() ? w.GetManager()->Tick().GetSinceLastGameTick(h) : 0;
        if (h->HasStatus(STATUS_MOVE) && !h->HasStatus(STATUS_WALK_WAITING) && !w.m_Trajectory.empty() && since > 0)
            w.GetInterpolatedPosition(since, x, z, dir);
        msg.SetParam(0, x);
        msg.SetParam(1, z);
        msg.SetParam(2, dir);
        return 1;
    }

    static int32_t OnIsSpecialPlane(CPropPtToPtWalking&, CMessageBlock&) { return 0; }

    static int32_t OnIsGoingToQuarter(CPropPtToPtWalking& w, CMessageBlock& msg)
    {
        const OptionalBlock& success = w.GetSuccessMessage();
        // The test for a stored message comes first, as reading the id of an empty optional is
        // undefined.
        return Bool(success && success->Id() == PMSG_QUARTER_QUARTER && w.GetSuccessMessageTarget() == msg.Param(0));
    }

    // The order built here has no entry in kMessages, so HandleMessage carries it on through
    // OnOrder to OrderFindToUnit. The reply is 1 if it was accepted there.
    static int32_t OnEscortUnit(CPropPtToPtWalking& w, CMessageBlock& msg)
    {
        CMessageBlock order(PMSG_PTTOPT_FINDTO_UNIT, {msg.Param(0), 0, FIXED_ONE, 0, 180, WALKFLAG_OWN | WALKFLAG_STUBBORN_FIRST | WALKFLAG_ESCORT, 0, 0});
        return w.HandleMessage(order);
    }

    static int32_t OnSetMorale(CPropPtToPtWalking& w, CMessageBlock& msg)
    {
        w.m_Morale = msg.Param(0);
        // m_CurMorale counts in hundredths of m_Morale. With a new morale of 80 the ceiling is
        // 8000: a current 9000 is cut to 8000, while 5000 stays unless parameter 1 asks for a
        // refill. Upgrades are applied again only when the current value is set here.
        if (msg.Param(1) != 0 || w.m_CurMorale > w.m_Morale * 100) {
            w.m_CurMorale = w.m_Morale * 100;
            w.ApplyUpgrades({});
        }
        return 1;
    }

    static int32_t OnRestoreBackupSettings(CPropPtToPtWalking& w, CMessageBlock&)
    {
        w.m_BehaviourSettings = w.m_BackupRestoreBehaviourSettings;
        return 0;
    }

    static int32_t OnCanAttackUnit(CPropPtToPtWalking& w, CMessageBlock& msg) { return w.CanAttackUnit(msg.Param(0)); }

    static int32_t OnMayPassUnit(CPropPtToPtWalking& w, CMessageBlock& msg)
    {
        CHandleManager* manager = w.GetManager();
        CHandle* other = manager ? manager->GetHandle(msg.Param(0), false) : nullptr;
        // An unknown unit gives -1, to be told apart from 0, which means that passing is refused.
        if (!other)
            return -1;
        return Bool(w.MayPassUnit(other, msg.Param(1) == 1, true));
    }

    static int32_t OnIsSurrounded(CPropPtToPtWalking& w, CMessageBlock& msg) { return Bool(w.IsSurrounded(msg.Param(0))); }

    static int32_t OnAlertNeighbours(CPropPtToPtWalking& w, CMessageBlock& msg)
    {
        w.CallForHelp(msg.Param(0));
        return 1;
    }

    // The walk order travels inline, never as an address: {n, x out, z out, direction out, then the
    // n words of the order (its id and parameters)}. Without words the unit's own current order.
    static int32_t OnGetFindToGoal(CPropPtToPtWalking& w, CMessageBlock& msg)
    {
        constexpr int32_t kOrderWords = 4;
        const int32_t n = msg.Param(0);
        // Declared outside the branch because order may point into it until GetOrderPosition has
        // run.
        std::optional<CMessageBlock> inline_;
        const CMessageBlock* order = w.m_FindToMsg ? &*w.m_FindToMsg : nullptr;
        if (n > 0) {
            // All four leading words and the n order words must be there. For n = 9 that is 13
            // parameters; a shorter message is refused before anything is read beyond its end.
            if (msg.Count() < kOrderWords + n)
                return 0;
            // The first order word is the id, so n words make n - 1 parameters. For n = 9,
            // parameter 4 is the id, and parameters 5 to 12 become the order's 0 to 7.
            inline_ = CMessageBlock::WithCount(msg.Param(kOrderWords), n - 1);
            for (int32_t i = 1; i < n; ++i)
                inline_->SetParam(i - 1, msg.Param(kOrderWords + i));
            order = &*inline_;
        }
        COrientedPoint goal;
        // On failure the output slots 1 to 3 keep what the sender put there, so they must not be
        // read after a reply of 0.
        if (!order || !w.GetOrderPosition(order, goal))
            return 0;
        msg.SetParam(1, goal.m_x);
        msg.SetParam(2, goal.m_z);
        msg.SetParam(3, goal.m_diroriented);
        return 1;
    }

    static int32_t OnMakeWay(CPropPtToPtWalking& w, CMessageBlock& msg) { return w.MakeWayFor(msg.Param(0)); }

    static int32_t OnReplaceQuarry(CPropPtToPtWalking& w, CMessageBlock& msg)
    {
        return msg.Count() == 2 ? Bool(w.ReplaceQuarry(msg.Param(0), msg.Param(1))) : 0;
    }

    static int32_t OnIsOutsideTether(CPropPtToPtWalking& w, CMessageBlock& msg)
    {
        // The message lists its three coordinates in sequence, but the point takes the ground pair
        // first: parameters 0 and 2 belong together and 1 comes last.
        CPoint3D p(CPoint2D(msg.Param(0), msg.Param(2)), msg.Param(1));
        return Bool(w.IsBeyondTether(p));
    }

    // Questions and settings that are answered with a number. An id without an entry is not
    // refused at once: HandleOwnerMessage tries it as an order. OnOrder does not look here, so a
    // message of this table must come in through HandleMessage.
    static inline const std::map<int32_t, Handler> kMessages = {
        {PMSG_PTTOPT_WALK_WAIT, OnWalkWait},
        {PMSG_PTTOPT_GETFIRSTHIGHPOINT, OnGetFirstHighPoint},
        {PMSG_PTTOPT_GETPPHANDLE_1X1, OnGetPlane1x1},
        {PMSG_PTTOPT_GETSPEED, OnGetSpeed},
        {PMSG_PTTOPT_SETRUNNING, OnSetRunning},
        {PMSG_PTTOPT_SETPPHANDLE_NXN, OnSetPlaneNxN},
        {PMSG_PTTOPT_WAITFORPATH, OnWaitForPath},
        {PMSG_PTTOPT_NOP, OnNop},
        {PMSG_PTTOPT_GETGROUPTYPE, OnGetGroupType},
        {PMSG_PTTOPT_GETPPHANDLE_NXN, OnGetPlaneNxN},
        {PMSG_PTTOPT_GETGROUPID, OnGetGroupId},
        {PMSG_PTTOPT_SETGROUPID, OnSetGroupId},
        {PMSG_PTTOPT_SETDEFAULTSPEED, OnSetDefaultSpeed},
        {PMSG_PTTOPT_UPDATEANIM, OnUpdateAnim},
        {PMSG_PTTOPT_RESTOREORDER, OnRestoreOrder},
        {PMSG_PTTOPT_ISHIGHPATHEND, OnIsHighPathEnd},
        {PMSG_PTTOPT_ISBARGING, OnIsBarging},
        {PMSG_PTTOPT_GETQUARRY, OnGetQuarry},
        {PMSG_PTTOPT_GETFIGHTKIND, OnGetFightKind},
        {PMSG_PTTOPT_BEHAVIOURSETTINGS, OnBehaviourSettings},
        {PMSG_PTTOPT_GETTETHERLENGTH, OnGetTetherLength},
        {PMSG_PTTOPT_GETTRAJECTORYPOINT, OnGetTrajectoryPoint},
        {PMSG_PTTOPT_ISINOBSTACLE, OnIsInObstacle},
        {PMSG_PTTOPT_SETHOMEPOS, OnSetHomePos},
        {PMSG_PTTOPT_ISRUNNING, OnIsRunning},
        {PMSG_PTTOPT_GETCANMOVE, OnGetCanMove},
        {PMSG_PTTOPT_SETCANMOVE, OnSetCanMove},
        {PMSG_PTTOPT_GETCURSPEED, OnGetCurSpeed},
        {PMSG_PTTOPT_ISHELD, OnIsHeld},
        {PMSG_PTTOPT_HOLD, OnHold},
        {PMSG_PTTOPT_WAITPATIENTLY, OnWaitPatiently},
        {PMSG_PTTOPT_SETMAXWALKTURN, OnSetMaxWalkTurn},
        {PMSG_PTTOPT_GETHOMEPOS, OnGetHomePos},
        {PMSG_PTTOPT_ISFOLLOWINGBSTAR, OnIsFollowingBStar},
        {PMSG_PTTOPT_GETPREDICTEDPOS, OnGetPredictedPos},
        {PMSG_PTTOPT_ISSPECIALPLANE, OnIsSpecialPlane},
        {PMSG_PTTOPT_ISGOINGTOQUARTER, OnIsGoingToQuarter},
        {PMSG_PTTOPT_ESCORTUNIT, OnEscortUnit},
        {PMSG_PTTOPT_SETMORALE, OnSetMorale},
        {PMSG_PTTOPT_RESTOREBACKUPSETTINGS, OnRestoreBackupSettings},
        {PMSG_PTTOPT_CANATTACKUNIT, OnCanAttackUnit},
        {PMSG_PTTOPT_MAYPASSUNIT, OnMayPassUnit},
        {PMSG_PTTOPT_ISSURROUNDED, OnIsSurrounded},
        {PMSG_PTTOPT_ALERTNEIGHBOURS, OnAlertNeighbours},
        {PMSG_PTTOPT_GETFINDTOGOAL, OnGetFindToGoal},
        {PMSG_PTTOPT_MAKEWAY, OnMakeWay},
        {PMSG_PTTOPT_REPLACEQUARRY, OnReplaceQuarry},
        {PMSG_PTTOPT_ISOUTSIDETETHER, OnIsOutsideTether},
    };
    // Kept by a mounted unit for itself.
    static bool KeptByRider(int32_t id)
    {
        // HandleMessage sends other messages of a mounted unit on to its mount. A new message
        // about the rider itself has to be added here, or the mount answers for it.
        return id == PMSG_PTTOPT_GETFIGHTKIND || id == PMSG_PTTOPT_BEHAVIOURSETTINGS || id == PMSG_PTTOPT_GETTETHERLENGTH;
    }

    using OrderHandler = bool (*)(CPropPtToPtWalking&, const COrder&);

    static bool OrderFindTo(CPropPtToPtWalking& w, const COrder& o)
    {
        w.WalkLog("Habe Befehl PMSG_PTTOPT_FINDTO bekommen..\n");
        return w.OnMsgFindTo(o, false);
    }
    // A unit without MATCH_WALK_MAY_RUN passes false and so gets the plain walk of OrderFindTo
    // instead of a refusal.
    static bool OrderFindToRun(CPropPtToPtWalking& w, const COrder& o) { return w.OnMsgFindTo(o, w.HasMatchBits(MATCH_WALK_MAY_RUN)); }
    static bool OrderFindToTree(CPropPtToPtWalking& w, const COrder& o)
    {
        w.WalkLog("Habe Befehl PMSG_PTTOPT_FINDTOTREE bekommen..\n");
        return w.OnMsgFindTo(o, false);
    }
    static bool OrderFindToUnit(CPropPtToPtWalking& w, const COrder& o)
    {
        w.WalkLog("Habe Befehl PMSG_PTTOPT_FINDTO_UNIT bekommen..\n");
        return w.OnMsgFindToUnit(o);
    }
    static bool OrderPath(CPropPtToPtWalking& w, const COrder& o)
    {
        const int32_t n = o.m_Msg.Count();
        // Eight parameters are not coordinates and the rest come in pairs: 14 parameters are
        // logged as (14 - 8) / 2 = 3 points.
        w.WalkLog("Habe Befehl PMSG_PTTOPT_PATH bekommen. %d Punkte vom PathPlanner erhalten (ParamAnz = %d).\n", (n - 8) / 2, n);
        return w.OnMsgPathTo(o, false, true);
    }
    static bool OrderPathRun(CPropPtToPtWalking& w, const COrder& o) { return w.OnMsgPathTo(o, w.HasMatchBits(MATCH_WALK_MAY_RUN), true); }
    static bool OrderResolveColl(CPropPtToPtWalking& w, const COrder& o)
    {
        // The pair travels as its two HIDs and the hard flag, never as an address.
        const CMessageBlock& m = o.m_Msg;
        // With fewer than two HIDs nothing is filed, yet the order counts as accepted. A missing
        // third parameter means not hard.
        if (m.Count() >= 2)
            w.FileCollision(m.Param(0), m.Param(1), m.Count() >= 3 && m.Param(2) != 0);
        return true;
    }
    static bool OrderCheckPos(CPropPtToPtWalking& w, const COrder& o) { return w.OnMsgCheckPos(o); }
    static bool OrderAbort(CPropPtToPtWalking& w, const COrder& o)
    {
        // The number of parameters decides, not their value: exactly one stops the walk and
        // reports success, any other count leaves the result to Abort().
        if (o.m_Msg.Count() == 1) {
            w.StopWalking(true);
            return true;
        }
        return w.Abort();
    }

    // Handlers here answer whether the order was accepted. Both ways in end at this table: orders
    // given to OnOrder directly and messages that kMessages does not know.
    static inline const std::map<int32_t, OrderHandler> kOrders = {
        {PMSG_PTTOPT_FINDTO_RUN, OrderFindToRun},
        {PMSG_PTTOPT_FINDTO, OrderFindTo},
        {PMSG_PTTOPT_FINDTOTREE, OrderFindToTree},
        {PMSG_PTTOPT_FINDTO_UNIT, OrderFindToUnit},
        {PMSG_PTTOPT_PATH, OrderPath},
        {PMSG_PTTOPT_PATH_RUN, OrderPathRun},
        {PMSG_PTTOPT_RESOLVE_COLL, OrderResolveColl},
        {PMSG_PTTOPT_CHECKPOS, OrderCheckPos},
        {PMSG_PTTOPT_ABORT, OrderAbort},
    };
};

int32_t CPropPtToPtWalking::ForwardToMount(CMessageBlock& msg)
{
    CHandle* mount = m_Handle->GetLinkedHandle();
    // With no mount linked the unit answers for itself.
    return mount ? mount->SendMessage(msg) : HandleOwnerMessage(msg);
}

// Entry for messages. A dead unit answers -1 to all but the abort order. A mounted one passes the
// message to its mount, unless KeptByRider names it or no mount is linked; what remains is handled
// by the unit itself.
int32_t CPropPtToPtWalking::HandleMessage(CMessageBlock& msg)
{
    if (m_Handle->HasStatus(STATUS_DIED) && msg.Id() != PMSG_PTTOPT_ABORT)
        return -1;
    if (m_Handle->HasStatus(STATUS_ISMOUNTED | STATUS_ISMOUNTEDONBOAT) &&
        !CWalkingMessageTable::KeptByRider(msg.Id()) &&
        m_Handle->GetLinkedHandle())
        return ForwardToMount(msg);
    return HandleOwnerMessage(msg);
}

int32_t CPropPtToPtWalking::HandleOwnerMessage(CMessageBlock& msg)
{
    const auto it = CWalkingMessageTable::kMessages.find(msg.Id());
    if (it != CWalkingMessageTable::kMessages.end())
        return it->second(*this, msg);
    // The order's result becomes 1 or 0, so an id found in neither table ends as 0, the same as a
    // refused order.
    return OnOrder(COrder(msg)) ? 1 : 0;
}

bool CPropPtToPtWalking::OnOrder(const COrder& order)
{
    const int32_t id = order.m_Msg.Id();
    // Checked again although HandleMessage does so too, because orders also arrive here directly,
    // as from OnRestoreOrder.
    if (m_Handle->HasStatus(STATUS_DIED) && id != PMSG_PTTOPT_ABORT)
        return false;
    if (m_Handle->HasStatus(STATUS_ISMOUNTED | STATUS_ISMOUNTEDONBOAT)) {
        // The whole order moves to the mount, and its answer is returned as the rider's own.
        // KeptByRider has no say here, as it is asked for messages only.
        if (CHandle* mount = m_Handle->GetLinkedHandle())
            return mount->IssueOrder(order);
        // Marked as mounted but with no mount linked: the flags are cleared, and the unit goes on
        // to carry out the order itself.
        m_Handle->SetStatus(STATUS_ISMOUNTED | STATUS_ISMOUNTEDONBOAT, false);
    }
    const auto it = CWalkingMessageTable::kOrders.find(id);
    // The comparison must stand first: for an unknown id the iterator is end() and may not be
    // followed, and the order is refused.
    return it != CWalkingMessageTable::kOrders.end() && it->second(*this, order);
}
