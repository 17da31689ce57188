#pragma once
// Behaviour: a locomotion (the master) pulling its wagons along a straight track in fixed steps
// of 100 ms. What sets a train going (status, curve time, direction) comes with its saved
// members from the level or a savegame, or with the forward, backward and stop commands; the
// behaviour advances that state: up the acceleration curve, on at cruising speed, down the
// braking curve once its destination is within the braking distance, and out of the map and back.
// Wagons do nothing in the step: the master moves them by its own offset.
#include "behaviours/Property.h"
#include "core/IntList.h"
#include "core/Point3D.h"

class CPropertyTrain : public CProperty {
public:
    enum ETrainStatus : int32_t {
        TRAIN_ACCELERATING = 1,
        TRAIN_MOVING = 2,
        TRAIN_BRAKING = 4,
        TRAIN_FORWARD = 8,
        TRAIN_BACKWARD = 0x10,
    };
    enum EOutsideStatus : int32_t { TRAIN_INSIDE = 0, TRAIN_LEFT_BACKWARD = 1, TRAIN_LEFT_FORWARD = 2 };
    // The sought track objects' building match code.
    static constexpr int32_t kTrackMatchCode = 0x2000403;

    explicit CPropertyTrain(CHandle* owner);
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
    std::string toString() override { return "CPropertyTrain"; }
    int32_t HandleMessage(CMessageBlock& msg) override;
    void DoGameTick(int32_t ms) override;
    void DoFrameTick(int32_t ms) override;
    bool SerializeMembers(CTextArchive& archive) override;
    bool CheckLoaded(const CHandleManager& manager) const override;

    // The curves (Fixed cells per step from curve times in ms): the distance between two curve
    // times, the curve time at which a speed is passed, and the way a speed needs to stop.
    static Fixed CurveDistance(int32_t a, int32_t b, int32_t c, int32_t d);
    static int32_t CurveTime(Fixed speed);
    static Fixed BrakingDistance(Fixed speed, int32_t c, int32_t d);
    // 1 inside the map, less by 0.2 for each cell beyond its edge; and that distance (Fixed).
    static Fixed EdgeDistance(const CPoint2D& position, int32_t xSize, int32_t zSize);
    static float EdgeFactor(Fixed edgeDistance);

    int32_t GetStatus() const { return m_Status; }
    Fixed GetGameSpeed() const { return m_GameSpeed; }
    Fixed GetNextGameSpeed() const { return m_NextGameSpeed; }
    int32_t GetAccTime() const { return m_AccTime; }
    int32_t GetOutsideStatus() const { return m_OutsideStatus; }
    bool HasSupplyLoaded() const { return m_HasSupplyLoaded; }
    int32_t GetTimeCounter() const { return m_TimeCounter; }
    const CIntList& GetSlaveList() const { return m_SlaveList; }
    const CIntList& GetParticles() const { return m_Particles; }
    HID GetMasterHID() const { return m_MasterHID; }
    bool IsSlave() const { return m_IsSlave; }

    // What a level or a test sets to put a train on its track (the saved members).
    void SetMotion(int32_t status, int32_t accTime, const CPoint2D& direction, int32_t cellDx, int32_t cellDz);
    void SetDestination(int32_t x, int32_t z);
    void StoreGameSpeed(Fixed speed) { m_GameSpeed = m_NextGameSpeed = speed; }
    void AddSlave(HID wagon) { m_SlaveList.AddTail(wagon); }
    void MakeSlave(HID master);

private:
    // Forward or backward along the track (the saved cell step, else the facing's), with the
    // destination cell of the message's two parameters when it has them.
    void Start(bool forward, const CMessageBlock& msg);
    void FacingCellStep(int32_t& dx, int32_t& dz) const;
    void BeginBraking();
    void Brake();
    void Accelerate();
    void MoveStep();
    // False when the destination lies within the braking distance: the train then stays.
    bool CheckTrackAhead();
    void UpdatePathBlocking();
    void CheckLeavingMap(int32_t ms);
    void StopSparks();
    void StartSparks();
    void Whistle();
    void SetAnimationSpeeds();
    void ShowMotion(const CPoint2D& direction, Fixed nextSpeed);
    Fixed OwnEdgeDistance(const CHandle& handle) const;

    CIntList m_SlaveList;
    HID m_MasterHID = -1;
    int32_t m_MoveForwardAnim = 0;
    int32_t m_MoveBackwardAnim = 0;
    int32_t m_StopAnim = 0;
    int32_t m_WaitAnim = 0;
    Fixed m_GameSpeed = 0;
    Fixed m_NextGameSpeed = 0;
    int32_t m_AccTime = 0;
    int32_t m_Status = 0;
    bool m_IsSlave = false;
    CPoint3D m_Direction;
    int32_t m_ZielRasterPos[2] = {0, 0};
    bool m_IsZielRasterPosValid = false;
    CIntList m_Particles;
    int32_t m_TimeCounter = 0;
    bool m_HasSupplyLoaded = false;
    int32_t m_OutsideStatus = TRAIN_INSIDE;
    int32_t m_RasterDirection[2] = {0, 0};
    // Not saved: a loaded train blocks its cells again at its next cell.
    int32_t m_BlockedCell[2] = {INT32_MIN, INT32_MIN};
};
