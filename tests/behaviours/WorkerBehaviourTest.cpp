// The worker behaviour between its player's worker pool, the player and the job behaviours: who
// may change its job, which work message goes out when, and what the pool is told.
#include "objects/ObjectTestWorld.h"

#include "behaviours/gathering/PropertyBondSlave.h"
#include "game/GameEngine.h"
#include "game/WorkerPool.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/MessageIds.h"
#include "objects/PropertyIds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {
constexpr int32_t kWorkerPlayer = 1;
constexpr int32_t kPool = CPropertyBondSlave::SOURCE_POOL;
constexpr int32_t kPlayer = CPropertyBondSlave::SOURCE_PLAYER;
constexpr int32_t kReport = CPropertyBondSlave::SOURCE_REPORT;
constexpr uint32_t kWorkingStatus = 0x1000;

struct WorkerWorld {
    WorkerWorld()
    {
        worker = world.Create(GUID_WORKER, kWorkerPlayer, 10, 10);
        // The job behaviours and the walking are recorded: what the worker behaviour tells them.
        for (int32_t id : {int32_t(PROPERTY_LUMBERING), int32_t(PROPERTY_GOLD_MINING), int32_t(PROPERTY_CONSTRUCT_BUILDING), 0})
            world.Record(worker, id);
        world.journal.clear();
    }
    CPropertyBondSlave& slave() { return *static_cast<CPropertyBondSlave*>(worker->GetProperty(PROPERTY_BOND_SLAVE)); }
    int32_t Set(int32_t job, int32_t source, int32_t expected = -1)
    {
        return worker->SendMessage(CMessageBlock(PMSG_BONDSLAVE_SETSTATUS, {job, source, expected}));
    }
    // The message ids the job behaviours and the walking were sent, in order (the question for
    // the path plane left out).
    std::vector<int32_t> Sent() const
    {
        std::vector<int32_t> ids;
        for (const JournalEntry& e : world.journal)
            if ((e.what == "msg" || e.what == "order") && e.id != PMSG_PTTOPT_GETPPHANDLE_NXN)
                ids.push_back(e.id);
        return ids;
    }
    bool InPool(int32_t kind)
    {
        const auto& list = world.hm().GetEconomy().WorkerPool().GetResourcePool(kind, kWorkerPlayer);
        return std::find(list.begin(), list.end(), worker->GetHID()) != list.end();
    }
    ObjectTestWorld world;
    CHandle* worker = nullptr;
};
} // namespace

// One row: the job the worker has and how it got it, then one request and what follows.
TEST(WorkerBehaviour, WhoMayChangeTheJobAndWhatTheWorkerIsToldToDo)
{
    struct Row {
        const char* name;
        int32_t startJob, startSource;  // -1: the worker starts idle as created
        int32_t job, source, expected;
        int32_t answer, jobAfter;
        bool userAction;
        std::vector<int32_t> sent;
    };
    const Row rows[] = {
        {"the pool sends an idle worker lumbering: no camp, so he cuts around himself", -1, 0, JOB_LUMBERING, kPool,
         -1, 0, JOB_LUMBERING, false, {PMSG_LUMBERING}},
        {"a player's mining order takes him off lumbering: the old job is stopped, the new one is the "
         "order's own",
         JOB_LUMBERING, kPool, JOB_ORE_MINING, kPlayer, -1, 0, JOB_ORE_MINING, false, {PMSG_LUMBERING_ABORT}},
        {"the pool may not make a released worker idle", JOB_IDLE, kPlayer, JOB_IDLE, kPool, -1, -1, JOB_IDLE, true,
         {}},
        {"nor send him constructing", JOB_IDLE, kPlayer, JOB_CONSTRUCTING, kPool, -1, -1, JOB_IDLE, true, {}},
        {"but it may send him to a resource, which ends the player's mark", JOB_IDLE, kPlayer, JOB_LUMBERING, kPool,
         -1, 0, JOB_LUMBERING, false, {PMSG_LUMBERING}},
        {"the same job again changes nothing", JOB_LUMBERING, kPool, JOB_LUMBERING, kPool, -1, 0, JOB_LUMBERING,
         false, {}},
        {"a report of idleness that names another job is refused", JOB_LUMBERING, kPool, JOB_IDLE, kReport,
         JOB_ORE_MINING, -1, JOB_LUMBERING, false, {}},
        {"a report that names the job makes him idle", JOB_LUMBERING, kPool, JOB_IDLE, kReport, JOB_LUMBERING, 0,
         JOB_IDLE, false, {}},
        {"a failed job's report makes him idle", JOB_ORE_MINING, kPlayer, -1, kReport, JOB_ORE_MINING, 0, JOB_IDLE,
         false, {}},
        {"the pool makes him idle: lumbering stops and so does his walk", JOB_LUMBERING, kPool, JOB_IDLE, kPool, -1,
         0, JOB_IDLE, false, {PMSG_LUMBERING_ABORT, PMSG_PTTOPT_ABORT}},
        {"construction without a site to build is refused", -1, 0, JOB_CONSTRUCTING, kPool, -1, -1, JOB_IDLE, false,
         {}},
        {"a job number no pool has is refused", -1, 0, 9, kPlayer, -1, -1, JOB_IDLE, false, {}},
        {"so is a source nobody sends", -1, 0, JOB_LUMBERING, 3, -1, -1, JOB_IDLE, false, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        WorkerWorld w;
        if (r.startJob >= 0) {
            ASSERT_EQ(w.Set(r.startJob, r.startSource), 0);
            w.world.journal.clear();
        }
        EXPECT_EQ(w.Set(r.job, r.source, r.expected), r.answer);
        EXPECT_EQ(w.slave().GetJob(), r.jobAfter);
        EXPECT_EQ(w.worker->SendMessage(CMessageBlock(PMSG_BONDSLAVE_ISUSERACTION, {})), r.userAction ? 1 : 0);
        EXPECT_EQ(w.Sent(), r.sent);
        EXPECT_EQ(w.worker->HasStatus(static_cast<EHandleStatus>(kWorkingStatus)), r.jobAfter != JOB_IDLE);
    }
}

// The workplace goes out with the work message, and the status answer carries it.
TEST(WorkerBehaviour, TheWorkplaceIsTheNearestLumberCampOrTheWorkerHimself)
{
    WorkerWorld w;
    ASSERT_EQ(w.Set(JOB_LUMBERING, kPool), 0);
    CMessageBlock ask(PMSG_BONDSLAVE_GETSTATUS, {0});
    EXPECT_EQ(w.worker->SendMessage(ask), JOB_LUMBERING);
    EXPECT_EQ(ask.Param(0), w.worker->GetHID()) << "no camp: he cuts around where he stands";

    CHandle* camp = w.world.Create(GUID_HOUSE, kWorkerPlayer, 20, 20);
    ASSERT_NE(camp, nullptr);
    camp->SetMatchBits(0x9003);
    EXPECT_EQ(w.worker->SendMessage(CMessageBlock(PMSG_BONDSLAVE_FINDLUMBERPLACE, {})), camp->GetHID());
    CHandle* foreign = w.world.Create(GUID_HOUSE, kWorkerPlayer + 1, 11, 11);
    ASSERT_NE(foreign, nullptr);
    foreign->SetMatchBits(0x9003);
    EXPECT_EQ(w.worker->SendMessage(CMessageBlock(PMSG_BONDSLAVE_FINDLUMBERPLACE, {})), camp->GetHID())
        << "another player's camp, nearer as it is, is not his";
}

// During an alarm the pool's assignment changes the job but sends no work; the resume does.
TEST(WorkerBehaviour, AnAlarmHoldsTheWorkUntilTheResume)
{
    WorkerWorld w;
    EXPECT_EQ(w.worker->SendMessage(CMessageBlock(PMSG_BONDSLAVE_RESUME, {})), -1) << "no alarm, nothing to resume";
    EXPECT_EQ(w.worker->SendMessage(CMessageBlock(PMSG_BONDSLAVE_ALARM, {})), 0);
    EXPECT_TRUE(w.slave().IsAlarmed());
    EXPECT_EQ(w.Set(JOB_LUMBERING, kPool), 0);
    EXPECT_EQ(w.slave().GetJob(), JOB_LUMBERING);
    EXPECT_TRUE(w.Sent().empty()) << "no work during the alarm";
    EXPECT_EQ(w.Set(JOB_IDLE, kReport, JOB_LUMBERING), -1) << "reports wait for the alarm's end too";
    EXPECT_EQ(w.worker->SendMessage(CMessageBlock(PMSG_BONDSLAVE_RESUME, {})), 0);
    EXPECT_FALSE(w.slave().IsAlarmed());
    EXPECT_EQ(w.Sent(), std::vector<int32_t>{PMSG_LUMBERING});
}

// A worker the level or a script creates draws once from the game's sequence for his look; one
// his player makes does not.
TEST(WorkerBehaviour, OnlyAWorkerNotMadeByHisPlayerDrawsForHisLook)
{
    ObjectTestWorld world;
    const int32_t before = world.engine.GetRandomIndex();
    ASSERT_NE(world.Create(GUID_WORKER, kWorkerPlayer, 5, 5), nullptr);
    const int32_t afterPlaced = world.engine.GetRandomIndex();
    EXPECT_NE(afterPlaced, before) << "a placed worker draws";
    ASSERT_NE(world.Create(GUID_WORKER, kWorkerPlayer, 6, 5, CREATE_COUNTS_FOR_PLAYER), nullptr);
    EXPECT_EQ(world.engine.GetRandomIndex(), afterPlaced) << "a worker his player made keeps his look";
}

TEST(WorkerBehaviour, SavedAndLoadedTheWorkerKeepsJobWorkplaceMarkAndAlarm)
{
    WorkerWorld w;
    ASSERT_EQ(w.Set(JOB_LUMBERING, kPool), 0);
    w.worker->SendMessage(CMessageBlock(PMSG_BONDSLAVE_ALARM, {}));
    const std::string saved = SaveObject(w.slave());
    WorkerWorld other;
    ASSERT_TRUE(LoadObject(saved, other.slave()));
    EXPECT_EQ(other.slave().GetJob(), JOB_LUMBERING);
    EXPECT_EQ(other.slave().GetWorkplace(), w.worker->GetHID());
    EXPECT_TRUE(other.slave().IsAlarmed());
    EXPECT_FALSE(other.slave().IsUserAction());
    EXPECT_EQ(other.slave().toString(), "CPropertyBondSlave: Status: 1 , Load: 0");
}

// The pool follows the player's choice, and a resource worker whose job failed waits among the
// resource workers to be shared out again.
TEST(WorkerBehaviour, ThePlayersChoiceAndAFailedJobMoveTheWorkerInThePool)
{
    WorkerWorld w;
    ASSERT_EQ(w.Set(JOB_ORE_MINING, kPlayer), 0);
    EXPECT_TRUE(w.InPool(JOB_ORE_MINING));
    ASSERT_EQ(w.Set(-1, kReport, JOB_ORE_MINING), 0);
    EXPECT_FALSE(w.InPool(JOB_ORE_MINING));
    const auto& waiting = w.world.hm().GetEconomy().WorkerPool().GetIdleResourcePool(kWorkerPlayer);
    EXPECT_TRUE(std::any_of(waiting.begin(), waiting.end(), [&](const auto& due) { return due.x == w.worker->GetHID(); }));
}
