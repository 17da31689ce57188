#include "hud/IngameGui.h"

#include "game/GameEngine.h"
#include "objects/HandleManager.h"

CIngameGui::CIngameGui(CGameEngine* engine)
    : m_GameEngine(engine), m_CommandController(std::make_unique<CCommandController>(engine, this))
{
}

CIngameGui::~CIngameGui() = default;

int CIngameGui::OnMessage(int32_t* block)
{
    if (!block)
        return -1;
    switch (block[0]) {
    case GUINOTIFY_FORMATION:
        if (block[1] == 1 && block[2] >= 0 && m_GameEngine && m_GameEngine->GetHandleManager()) {
            m_GameEngine->GetHandleManager()->SetFormationID(block[2]);
            return 1;
        }
        return -1;
    case GUINOTIFY_ORDER_MARKER:
        if (block[1] != 3)
            return -1;
        m_OrderMarker[0] = block[2];
        m_OrderMarker[1] = block[3];
        m_OrderMarker[2] = block[4];
        m_HasOrderMarker = true;
        return 1;
    default: return -1;
    }
}
