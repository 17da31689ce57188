#pragma once
// The players' workers are not ordered one by one: a share of them (the resource-worker
// factor) gathers resources, split between lumbering, stone cutting and ore mining by two
// rates; the others are builders who take the jobs the player's buildings raise (fire fighting,
// repairing, constructing, cooking) in the player's priority order, or wait idle. Ticked once
// per tick cycle by the handle manager; workers enter and leave through their behaviour.
#include "core/Point2D.h"
#include "core/Serializable.h"
#include "objects/HID.h"

#include <cstdint>
#include <list>
#include <optional>
#include <utility>

class CHandleManager;

enum EWorkerJob : int32_t {
    JOB_LUMBERING = 1,
    JOB_STONE_CUTTING = 2,
    JOB_ORE_MINING = 3,
    JOB_IDLE = 4,
    JOB_FIRE_FIGHTING = 5,
    JOB_REPAIRING = 6,
    JOB_CONSTRUCTING = 7,
    JOB_COOKING = 8,
};

enum EJobChangeMode : int32_t {
    JOB_CHANGE_BY_PLAYER = 1,
    JOB_CHANGE_AUTOMATIC = 2,
};

// The order lists of a player's buildings that builders take jobs from.
enum EWorkerOrderList : int32_t {
    ORDERS_CONSTRUCTING = 0,
    ORDERS_REPAIRING = 1,
    ORDERS_FIREGUARDING = 2,
    ORDERS_COOKING = 3,
};

inline constexpr int32_t WORKER_PRIORITY_COUNT = 5;
inline constexpr int32_t WORKER_IDLE_WAIT_TICKS = 20;

class CWorkerPool : public CSerializable {
public:
    using HidList = std::list<int32_t>;
    // A worker waiting in the idle-resource pool: x its HID, y the pool tick it is due after.
    struct DueWorker {
        int32_t x = 0;
        int32_t y = 0;
    };
    using DueList = std::list<DueWorker>;

    explicit CWorkerPool(CHandleManager* manager);

    void Tick();
    void AddWorker(HID worker, int32_t player);
    void RemoveWorker(HID worker, int32_t player);
    void ChangeJob(HID worker, int32_t kind, int32_t player, int32_t mode);
    void AddConstructingOrder(HID building, int32_t player) { AddOrder(m_ConstructingOrders, building, player); }
    void RemoveConstructingOrder(HID building, int32_t player) { RemoveOrder(m_ConstructingOrders, building, player); }
    void AddRepairingOrder(HID building, int32_t player) { AddOrder(m_RepairingOrders, building, player); }
    void RemoveRepairingOrder(HID building, int32_t player) { RemoveOrder(m_RepairingOrders, building, player); }
    void AddFireguardingOrder(HID building, int32_t player);
    void RemoveFireguardingOrder(HID building, int32_t player);
    void AddCookingOrder(HID building, int32_t player) { AddOrder(m_CookingOrders, building, player); }
    void RemoveCookingOrder(HID building, int32_t player) { RemoveOrder(m_CookingOrders, building, player); }
    void NotifyFireguards(int32_t player, HID building);
    // The order building of the worker's player nearest to the worker that it can reach; -1
    // when none (or when an order building of the list is gone). Lets a quartered worker out
    // first. (WorkerPoolOrders.cpp)
    HID FindNearestOrder(HID worker, EWorkerOrderList orders);
    void SetRates(int32_t lumbering, int32_t stone, int32_t player);
    // Lumbering, stone cutting and the rest for ore mining.
    void GetRates(int32_t player, int32_t& lumbering, int32_t& stone, int32_t& ore) const;
    void SetResourceWorkerFactor(int32_t percent, int32_t player);
    int32_t GetResourceWorkerFactor(int32_t player) const;
    void SetPriorities(int32_t player, const int32_t (&kinds)[WORKER_PRIORITY_COUNT]);
    void SetMorale(int32_t player, int32_t morale);
    int32_t GetMorale(int32_t player) const;
    HID GetConstructingWorker(int32_t player, int32_t n) const;
    void SetAlarm(HID building, bool on);
    HID GetAlarm(int32_t player) const;
    void ReleaseWorkers(int32_t player, const std::optional<CPoint2D>& point);
    void Rebalance(int32_t player);
    void DistributeResourceWorkers(int32_t count, int32_t player);
    int32_t GetWorkerCount(int32_t player) const;

    // Pools by job kind 1..3, the idle-resource and constructing and idle pools, for tests and HUD.
    const HidList& GetResourcePool(int32_t kind, int32_t player) const;
    const DueList& GetIdleResourcePool(int32_t player) const { return m_IdleResourcePool[Index(player)]; }
    const HidList& GetConstructingPool(int32_t player) const { return m_ConstructingPool[Index(player)]; }
    // Sites waiting for the player's builders.
    const HidList& GetConstructingOrders(int32_t player) const { return m_ConstructingOrders[Index(player)]; }
    const HidList& GetIdlePool(int32_t player) const { return m_IdlePool[Index(player)]; }
    const HidList& GetFireguardingOrders(int32_t player) const { return m_FireguardingOrders[Index(player)]; }
    const int32_t* GetPriorities(int32_t player) const { return m_priorities[Index(player)]; }

    bool Serialize(CTextArchive& archive) override;

private:
    static int32_t Index(int32_t player) { return player >= 0 && player < 8 ? player : 0; }
    static bool Valid(int32_t player) { return player >= 0 && player < 8; }
    void AddOrder(HidList (&lists)[8], HID building, int32_t player);
    void RemoveOrder(HidList (&lists)[8], HID building, int32_t player);
    void AssignJobs(int32_t kind, HidList& work, int32_t player);
    bool CheckResourceSites(int32_t player);
    void RemoveFromAllPools(HID worker, int32_t player);
    int32_t AskJob(HID worker) const;
    int32_t GiveJob(HID worker, int32_t kind, int32_t flag) const;
    bool Exists(HID worker) const;
    HidList& ResourcePool(int32_t kind, int32_t player);
    void RefreshHud(int32_t player) const;

    CHandleManager* m_Manager;
    HidList m_LumberingPool[8];
    HidList m_StoneCuttingPool[8];
    HidList m_OreMiningPool[8];
    DueList m_IdleResourcePool[8];
    HidList m_ConstructingPool[8];
    HidList m_IdlePool[8];
    int32_t m_priorities[8][WORKER_PRIORITY_COUNT];
    HidList m_ConstructingOrders[8];
    HidList m_RepairingOrders[8];
    HidList m_FireguardingOrders[8];
    HidList m_CookingOrders[8];
    int32_t m_LumberingRate[8];
    int32_t m_StoneCuttingRate[8];
    int32_t m_IdlePos = 0;
    int32_t m_Alarm[8] = {};
    int32_t m_Morale[8];
    int32_t m_ResourceWorkerFactor[8] = {};
    int32_t m_IdleResourceTimer = 0;
    bool m_FirstTickDone = false;
};
