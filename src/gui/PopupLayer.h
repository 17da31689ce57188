#pragma once
// A transparent full-screen widget over everything: it swallows every mouse event outside the
// widgets on it and turns a click on its empty area into message 301 ("close") for its owner.
#include "gui/Widget.h"

class CPopupLayer : public CWidget {
public:
    explicit CPopupLayer(CWidget* owner);
    bool OnLClick(const GuiPoint& pos) override;
    bool OnMessage(int32_t* block) override;
    CWidget* GetOwner() const { return m_Owner; }

private:
    CWidget* m_Owner; // not owned
};
