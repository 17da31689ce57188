#pragma once
// CHandleManagerVisuals: what the presentation lends the objects (objects/VisualProxy.h): the
// services that make their looks (a headless game's too), and the passes over the per-frame
// lists, owned once attached. Without services objects get no look; without passes nothing is
// drawn or picked (the presentation's CHandleView runs them). A part of the handle manager.
//
// Threads: game thread only.
#include <memory>

class CHandleManager;
class IHandleDrawing;
class IVisualServices;

class CHandleManagerVisuals {
public:
    explicit CHandleManagerVisuals(CHandleManager& manager);
    ~CHandleManagerVisuals();
    CHandleManagerVisuals(const CHandleManagerVisuals&) = delete;
    CHandleManagerVisuals& operator=(const CHandleManagerVisuals&) = delete;

    void SetVisualServices(IVisualServices* visuals) { m_VisualServices = visuals; }
    IVisualServices* GetVisualServices() const { return m_VisualServices; }
    // The passes hold what they draw with (icons, the health bar); the objects hold none of it.
    void SetHandleDrawing(std::unique_ptr<IHandleDrawing> drawing);
    IHandleDrawing* GetHandleDrawing() const { return m_Drawing.get(); }

private:
    CHandleManager& m_Manager;
    IVisualServices* m_VisualServices = nullptr;
    std::unique_ptr<IHandleDrawing> m_Drawing;
};
