#pragma once
// CHandleManagerFrame: the handle manager's frame update. Once per drawn frame the objects in the
// camera's rectangle (and the new ones) get their frame step and are sorted into the lists that
// drawing and picking read until the next frame. Fixed objects are searched again only when the
// camera changed; in between they stay in the static list. The lists hold no object of their own.
//
// Threads: game thread only.
#include <array>
#include <cstdint>
#include <vector>

class CHandle;
class CHandleManager;

class CHandleManagerFrame {
public:
    explicit CHandleManagerFrame(CHandleManager& manager) : m_Manager(manager) {}
    CHandleManagerFrame(const CHandleManagerFrame&) = delete;
    CHandleManagerFrame& operator=(const CHandleManagerFrame&) = delete;

    // Once per drawn frame: the objects in the camera's rectangle (and new ones) get their
    // frame step and are sorted, the highlight runs out, the snapshots follow the view.
    void FrameUpdate(int32_t frameMs);
    // In the camera's map rectangle: only the moving objects, or the fixed ones and the trees.
    void QueryHandlesInArea(std::vector<CHandle*>& out, bool movingOnly) const;
    // The frame steps and the sorting, up to the world effects' own frame step; EndFrame drops
    // the objects looked at once the manager's frame work is done.
    void Update(int32_t frameMs);
    void EndFrame() { m_VisibleHandles.clear(); }
    // A deleted object leaves every list; Clear empties them all (level teardown).
    void Forget(const CHandle* handle);
    void Clear();

    // Status display 0 off, 1, 2: whether the status lists are filled.
    void SetStatusDisplayMode(int32_t mode) { m_StatusDisplayMode = mode; }
    int32_t GetStatusDisplayMode() const { return m_StatusDisplayMode; }
    const std::vector<CHandle*>& GetDynamicRenderList() const { return m_DynamicRenderList; }
    const std::vector<CHandle*>& GetStaticRenderList() const { return m_StaticRenderList; }
    const std::vector<CHandle*>& GetOccludedWalkerList() const { return m_OccludedWalkerList; }
    const std::vector<CHandle*>& GetPlainWalkerList() const { return m_PlainWalkerList; }
    const std::vector<CHandle*>& GetBuildingStatusList() const { return m_BuildingStatusList; }
    const std::vector<CHandle*>& GetTempRunningRenderList() const { return m_TempRunningRenderList; }
    int32_t GetRenderListCount() const
    {
        return static_cast<int32_t>(m_DynamicRenderList.size() + m_StaticRenderList.size());
    }

private:
    void SortIntoRenderLists(CHandle* handle, bool tempRunning);
    std::array<std::vector<CHandle*>*, 7> AllLists();

    CHandleManager& m_Manager;
    std::vector<CHandle*> m_VisibleHandles;
    std::vector<CHandle*> m_DynamicRenderList;
    std::vector<CHandle*> m_StaticRenderList;
    std::vector<CHandle*> m_OccludedWalkerList;
    std::vector<CHandle*> m_PlainWalkerList;
    std::vector<CHandle*> m_BuildingStatusList;
    std::vector<CHandle*> m_TempRunningRenderList;
    // A frame sorts its lists before the moved camera reaches the device, so against the last
    // view: the frame after a camera change sorts them once more, against the view drawn.
    bool m_IsListsBehindView = false;
    int32_t m_StatusDisplayMode = 0;
};
