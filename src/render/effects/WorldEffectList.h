#pragma once
// The presentation's world effect objects (running .pef effects, footprints): owned here,
// stepped every 100 ms of frame time, followed every frame and drawn by world render pass.
// The simulation never sees this list, so a game looks the same to every machine whether
// effects are shown or not.
#include "render/effects/WorldEffect.h"

#include <cstdint>
#include <memory>
#include <vector>

class CWorldEffectList {
public:
    // The list owns the object; the id finds it again while it lives (ids are not reused).
    int32_t Add(std::unique_ptr<CWorldEffect> effect)
    {
        m_Effects.push_back(Entry{std::move(effect), false, ++m_LastId});
        return m_LastId;
    }
    // Null once the object has ended.
    CWorldEffect* Find(int32_t id) const
    {
        for (const Entry& e : m_Effects)
            if (e.Id == id)
                return e.Effect.get();
        return nullptr;
    }
    // Frame time in ms: one step per full 100 ms, then the frame update of every object.
    void Advance(int32_t frameMs);
    // One step now: removes what ended, marks what is to be drawn.
    void Tick();
    // Draws the objects of the pass (EWorldEffectPass bits) that their last step marked.
    void Render(int32_t pass);
    void Clear() { m_Effects.clear(); }
    int32_t GetLastId() const { return m_LastId; }
    size_t GetCount() const { return m_Effects.size(); }
    CWorldEffect* Get(size_t i) const { return m_Effects[i].Effect.get(); }
    int32_t GetId(size_t i) const { return m_Effects[i].Id; }

private:
    struct Entry {
        std::unique_ptr<CWorldEffect> Effect;
        bool Draw;
        int32_t Id;
    };
    std::vector<Entry> m_Effects;
    int32_t m_Clock = 0;
    int32_t m_LastId = 0;
};
