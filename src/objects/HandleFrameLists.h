#pragma once
// The lists a frame update of the handle manager sorts the objects in view into; drawing and
// picking read them until the next frame. They hold no object of their own.
//
// Threads: game thread only.
#include <vector>

class CHandle;

struct HandleFrameLists {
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
};
