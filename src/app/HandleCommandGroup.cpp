#include "app/HandleCommandGroup.h"

#include <algorithm>
#include <cstdio>

#include "app/DispatcherGameEngine.h"
#include "app/GeneralCommandGroup.h"
#include "core/Clock.h"
#include "core/CompressedFile.h"
#include "core/Logger.h"
#include "core/PathFunctions.h"
#include "core/TextArchive.h"
#include "game/GameEngine.h"
#include "game/GameServices.h"
#include "game/Player.h"
#include "hud/InfoMessages.h"
#include "input/Console.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerWorld.h"
#include "objects/HandleManagerFrame.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/MessageBlock.h"
#include "objects/MessageIds.h"
#include "objects/PlayerCommandIds.h"
#include "objects/PropertyIds.h"
#include "objects/Selection.h"
#include "render/handles/HandleListDrawing.h"
#include "render/handles/RenderContext.h"
#include "world/DiscoveredHandleList.h"
#include "world/HeightMap.h"

namespace {
namespace hm_group {

enum HandleCommand : int32_t {
    kShowHandleInfo, kShowDebugPoints, kActivateHandleAssert, kAddHitPoints, kGetMeat, kRecord, kPlayback,
    kToggleDebugMessages, kTestInfo, kSetBehavior, kShowOccludedHandles, kNetComMsg, kChangePropBits, kCalcBits,
    kHeal, kAddUpgrade, kRemoveUpgrade, kArm, kShowSelectedHandleInfo, kPrintValues, kSelectHid, kBeginLineMode,
    kEndLineMode, kSetStopTime, kLumbering, kDeselectKi, kStopHandleList, kResumeHandleList, kExecuteTempUpgrade,
    kSetTerrainUpgradeId, kStartInfluenceUpgrade, kStopInfluenceUpgrade, kSerializeHandle, kSerialize,
    kDeleteAllHandles, kNoFunction, kUnload, kSetView, kBurnBaby, kSelectNextGuid, kSetEnemy, kSetFriend,
    kSetVision, kPing, kTestLine, kGetPt, kReloadBonusTable, kSetSelectedHandleValue,
    kSetTraceFilterToSelectedHandle, kVisibleCheck, kRecolorHandleList, kSetTaxLevel, kToggleCollisionManager,
    kGetGuidCount, kShowInfos, kSetSelectedHandlePos, kSetHitFaktor, kRentAHero, kCheckVisibility,
    kTogglePatterns, kToggleUnits, kAddClipRadius, kSubClipRadius, kToggleSubObjects, kCenterView, kSendPing,
    kSelectNextWaitingWorker, kSwitchCollision, kToggleShowAttackStatus, kHandleCommandCount,
};

constexpr int32_t I = CCommandGroup::PARAM_INT;
constexpr int32_t S = CCommandGroup::PARAM_STRING;

constexpr const char* kInOrOut = "in = 0 | out = 1";

// Registration order is the command number: keep the rows in the order of the enum above.
const CCommandGroup::CommandRow kHandleCommands[] = {
    {"showhandleinfo", {{"HID", S}, {"More", I}}},
    {"showdebugpoints", {{"Mode", I}}},
    {"activateHandleassert", {{"On", I}}},
    {"addhitpoints", {{"add", I}}},
    {"getmeat", {{"meat", I}}},
    {"record", {{"filename", S}}},
    {"playback", {{"filename", S}}},
    {"toggleDebugMessages", {}},
    {"testinfo", {{"kind", I}, {"txtguid", I}}},
    {"SetBehavior", {{"BehaviorID", I}, {"PlayerID", I}}},
    {"ShowOccludedHandles", {{"Show", I}}},
    {"netcommsg", {{"msgid", I}}},
    {"changepropbits", {{"propbits", I}}},
    {"CalcBits", {}},
    {"Heal", {{"On", I}}},
    {"AddUpgrade", {{"HandleList", I}, {"UpgradeGUID", I}}},
    {"RemoveUpgrade", {{"HandleList", I}, {"UpgradeGUID", I}}},
    {"Arm", {}},
    {"showselectedhandleinfo", {}},
    {"PrintValues", {}},
    {"selecthid", {{"HID", S}}},
    {"BeginLineMode", {{"PlayerID", I}}},
    {"EndLineMode", {{"PlayerID", I}}},
    {"SetStopTime", {{"ticks", I}}},
    {"lumbering", {{"unitHID", S}, {"treeHID", S}}},
    {"deselectki", {{"hid", S}, {"KIplayerID", I}}},
    {"stophandlelist", {{"hl", I}}},
    {"resumehandlelist", {{"hl", I}}},
    {"ExecuteTempUpgrade", {{"upgradeID", I}}},
    {"setterrainupgradeid", {{"id", I}}},
    {"startInfluenceUpgrade", {{"upgradeID", I}}},
    {"stopInfluenceUpgrade", {{"upgradeID", I}}},
    {"serializehandle", {{"filename", S}, {kInOrOut, I}}},
    {"serialize", {{"filename", S}, {kInOrOut, I}}},
    {"deleteallhandles", {}},
    {"nofunction", {}},
    {"unload", {{"0=All, 1=Crew, 2=Load", I}}},
    {"setview", {{"player1", I}, {"player2", I}}},
    {"burnbaby", {{"Brandausma\xDF in %", I}}},
    {"selectnextguid", {{"guid", I}}},
    {"setenemy", {{"hl1", I}, {"hl2", I}, {"set", I}}},
    {"setfriend", {{"hl1", I}, {"hl2", I}, {"set", I}}},
    {"setvision", {{"hl1", I}, {"hl2", I}, {"set", I}}},
    {"ping", {{"x", I}, {"y", I}}},
    {"testline", {{"x1", I}, {"y1", I}, {"x2", I}, {"y2", I}}},
    {"getpt", {}},
    {"ReloadBonusTable", {}},
    {"SetSelectedHandleValue", {{"ValueGUID", I}, {"newValue", I}}},
    {"SetTraceFilterToSelectedHandle", {}},
    {"visiblecheck", {{"check", I}}},
    {"recolorhandlelist", {{"hl-old", I}, {"hl-new", I}}},
    {"setTaxLevel", {{"level", I}}},
    {"ToggleCollisionManager", {}},
    {"getguidcount", {{"hl", I}, {"guid", I}}},
    {"showinfos", {}},
    {"SetSelectedHandlePos", {{"XPos", I}, {"ZPos", I}}},
    {"sethitfaktor", {{"hl", I}, {"faktor", I}}},
    {"rentahero", {}},
    {"CheckVisibility", {{"On = 1", I}}},
    {"togglepatterns", {}},
    {"toggleunits", {}},
    {"addclipradius", {}},
    {"subclipradius", {}},
    {"togglesubobjects", {}},
    {"centerview", {}},
    {"sendping", {}},
    {"selectnextwaitingworker", {}},
    {"switchcollision", {{"0=off/1=on", I}}},
    {"ToggleShowAttackStatus", {}},
};
static_assert(std::size(kHandleCommands) == kHandleCommandCount, "one row per command number");

constexpr int32_t kPlayerLists = 8;
constexpr int32_t kUpgradeBitLists = 10;
constexpr int32_t kFlushEveryCommand = 1;
constexpr uint32_t kPingColour = 0xc8ff0000;
constexpr int32_t kPingRings = 1;
constexpr uint32_t kTraceLogLevels = LOG_ERROR | LOG_WARNING | LOG_INFO | LOG_DEBUG;
constexpr const char* kNoHandle = "no handle selected";
constexpr const char* kNoFittingUnit = "Keine Passende Einheit selektiert";
constexpr const char* kCannotOpen = "error couldn\xB4t open file";
constexpr uint32_t kTestInfoColour = 0xffffff;
constexpr int32_t kTestInfoMs = 3000;

std::string Format(const char* format, auto... values)
{
    char text[160];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

}  // namespace hm_group
}  // namespace

CHandleCommandGroup::CHandleCommandGroup(const std::string& name, CGameEngine* engine, Services services)
    : CCommandGroup(name), m_GameEngine(engine), m_Services(std::move(services))
{
    using namespace hm_group;
    AddCommands(kHandleCommands);
}

CHandle* CHandleCommandGroup::FirstSelected() const
{
    CHandleManager* handles = m_GameEngine->GetHandleManager();
    if (!handles || handles->GetSelection().GetSelectionCount() == 0)
        return nullptr;
    return handles->GetSelection().GetSelected().front();
}

CHandle* CHandleCommandGroup::HandleOfHexParam(int i) const
{
    std::string text;
    unsigned hid = 0;
    CHandleManager* handles = m_GameEngine->GetHandleManager();
    if (!handles || !GetStringParam(i, text) || std::sscanf(text.c_str(), "%X", &hid) != 1)
        return nullptr;
    return handles->GetHandle(static_cast<HID>(hid), false);
}

bool CHandleCommandGroup::IsNetworkGame() const
{
    const IGameNetwork* network = m_GameEngine->GetNetwork();
    return network && network->IsNetworkGame();
}

void CHandleCommandGroup::Post(std::vector<int32_t> block) const
{
    if (IGameNetwork* network = m_GameEngine->GetNetwork())
        network->PostCommand(block);
}

std::string CHandleCommandGroup::FileOfParam(int i, bool writing) const
{
    std::string name;
    if (!GetStringParam(i, name) || name.empty() || !IsBareFileName(name))
        return std::string();
    if (writing && !MakeSavegameFolder(m_Services.fileFolder))
        return std::string();
    return m_Services.fileFolder + "/" + name;
}

std::string CHandleCommandGroup::SendToFirstSelected(int32_t message, std::vector<int32_t> params)
{
    CHandle* handle = FirstSelected();
    if (!handle)
        return hm_group::kNoFittingUnit;
    CMessageBlock block(message, {});
    for (size_t i = 0; i < params.size(); ++i)
        block.SetParam(static_cast<int32_t>(i), params[i]);
    handle->SendMessage(block);
    return "ok";
}

std::string CHandleCommandGroup::SerializeToFile(bool wholeManager)
{
    using namespace hm_group;
    int32_t out = 0;
    GetIntParam(1, out);
    CHandle* handle = FirstSelected();
    if (!wholeManager && !handle)
        return kNoHandle;
    if (out == 0) {
        // Reading over live objects would leave them half loaded on a bad file; whole games
        // load through the savegame loader.
        return CGeneralCommandGroup::NotAvailable(kHandleCommands[wholeManager ? kSerialize : kSerializeHandle].name);
    }
    const std::string path = FileOfParam(0, true);
    CCompressedFile stream;
    if (path.empty() || !stream.Open(path, CCompressedFile::MODE_COMPRESS | CFile::modeCreate | CFile::modeWrite))
        return kCannotOpen;
    CTextArchive archive;
    archive.Attach(&stream, false);
    if (wholeManager)
        archive.Member("m_HandleManager", *m_GameEngine->GetHandleManager(), 0);
    else
        archive.MemberObject("m_Handle", *handle, 0);
    stream.Close();
    return "ok";
}

std::string CHandleCommandGroup::Execute(int32_t commandId)
{
    using namespace hm_group;
    CHandleManager* handles = m_GameEngine->GetHandleManager();
    if (commandId < 0 || commandId >= kHandleCommandCount || !handles)
        return "Fehler in CHandleCommandGroup";
    int32_t a = 0, b = 0, c = 0;
    GetIntParam(0, a);
    GetIntParam(1, b);
    GetIntParam(2, c);
    CHandle* first = FirstSelected();
    switch (commandId) {
    case kShowHandleInfo:
        if (CHandle* handle = HandleOfHexParam(0))
            handle->DumpDebugInfo(b);
        return std::string();
    case kAddHitPoints:
        // The command executor rules on what the message may do.
        handles->SendMessageToSelected(a);
        return std::string();
    case kGetMeat: {
        const std::vector<CHandle*> selected = handles->GetSelection().GetSelected();
        if (selected.empty())
            return std::string();
        int32_t rest = 0;
        for (CHandle* handle : selected) {
            CMessageBlock block(PMSG_EDIBLEANIMAL_GETMEAT, {a, 0});
            handle->SendMessage(block);
            rest = block.Param(1);
        }
        return Format("rest meat %d", rest);
    }
    case kRecord: {
        const std::string path = FileOfParam(0, true);
        const CommandRecordHeader header =
            m_Services.recordHeader ? m_Services.recordHeader() : CommandRecordHeader{};
        if (path.empty() || !handles->StartRecording(path, kFlushEveryCommand, header))
            return "error open file";
        return std::string();
    }
    case kPlayback: {
        // The commands start after the record's header, never at the file's first byte.
        const std::string path = FileOfParam(0, false);
        const int64_t offset = path.empty() ? -1 : CommandRecordHeader::FirstCommandOffset(path);
        if (offset < 0 || !handles->StartPlayback(path, offset))
            return "error open file";
        return std::string();
    }
    case kSetBehavior:
        return "nicht mehr implementiert!";
    case kToggleDebugMessages:
        handles->SetDebugMessages(!handles->IsDebugMessages());
        return std::string();
    case kTestInfo:
        if (CInfoMessages* messages = m_Services.infoMessages ? m_Services.infoMessages() : nullptr)
            messages->ShowTextById(a, b, kTestInfoColour, kTestInfoMs);
        return std::string();
    case kShowOccludedHandles:
        handles->Frame().SetStatusDisplayMode(a);
        return std::string();
    case kNetComMsg:
        if (!first)
            return kNoHandle;
        Post({PCMD_NUMBER_BASE + a, 1, first->GetHID()});
        return std::string();
    case kChangePropBits:
        if (!first)
            return kNoHandle;
        first->ApplyUpgradeBits(static_cast<uint32_t>(a));
        return std::string();
    case kCalcBits: {
        if (!first)
            return kNoHandle;
        const uint32_t bits = first->GetHandleList() > kUpgradeBitLists ? 0 : handles->GetUpgradeBits(first->GetHID());
        return Format("UpgradeBits: 0x%x\n", bits);
    }
    case kHeal:
        SendToFirstSelected(a != 0 ? PMSG_HEALING_ESTABLISH : PMSG_HEALING_REMOVE, {});
        return std::string();
    case kAddUpgrade:
        // Only the eight players' lists carry upgrades; any other list names none of them.
        if (a < 0 || a >= kPlayerLists)
            return "Upgrade wurde NICHT ausgef\xFChrt\n";
        Post({PCMD_APPLY_UPGRADE, 2, a, b});
        return "Upgrade wurde ausgef\xFChrt\n";
    case kRemoveUpgrade:
        if (a < 0 || a >= kPlayerLists)
            return "Upgrade wurde NICHT gel\xF6scht\n";
        Post({PCMD_REMOVE_UPGRADE, 2, a, b});
        return "Upgrade wurde gel\xF6scht\n";
    case kArm:
        SendToFirstSelected(PMSG_ARMING_GOARM, {});
        return "Armed";
    case kShowSelectedHandleInfo:
        if (first)
            first->DumpDebugInfo(1);
        return first ? std::string() : kNoHandle;
    case kPrintValues:
        if (first)
            first->GetValues().DumpDebug();
        return first ? std::string() : kNoHandle;
    case kSelectHid:
        if (CHandle* handle = HandleOfHexParam(0))
            handles->SelectHandleByHID(handle->GetHID());
        return std::string();
    case kLumbering: {
        CHandle* unit = HandleOfHexParam(0);
        CHandle* tree = HandleOfHexParam(1);
        if (unit && tree)
            Post({PCMD_CUT_WOOD, 3, tree->GetHID(), 1, unit->GetHID()});
        return std::string();
    }
    case kDeselectKi: {
        CHandle* handle = HandleOfHexParam(0);
        if (!handle)
            return "wrong hid";
        handle->SetKISelectionFlag(b, false);
        return std::string();
    }
    case kStopHandleList:
        handles->StopHandleList(a);
        return std::string();
    case kResumeHandleList:
        handles->StartHandleList(a);
        return std::string();
    case kExecuteTempUpgrade:
        return SendToFirstSelected(PMSG_INFLUENCE_RADIUS_UPGRADE, {a});
    case kSetTerrainUpgradeId:
        handles->SetTerrainUpgradeID(a);
        return std::string();
    case kStartInfluenceUpgrade:
        return SendToFirstSelected(PMSG_INFLUENCE_START_UPGRADE, {a});
    case kStopInfluenceUpgrade:
        return SendToFirstSelected(PMSG_INFLUENCE_STOP_UPGRADE, {a});
    case kSerializeHandle:
        return SerializeToFile(false);
    case kSerialize:
        return SerializeToFile(true);
    case kDeleteAllHandles:
        handles->DeleteAllHandlesNow();
        return "ok";
    case kNoFunction:
    case kGetPt:
        return "ok";
    case kUnload:
        SendToFirstSelected(PMSG_SIEGEENGINE_UNLOAD, {a});
        return "ok";
    case kSetView:
        handles->SetSharedView(a, b, true);
        handles->SetSharedView(b, a, true);
        return "ok";
    case kBurnBaby:
        if (!first)
            return "Kein Handle selektiert";
        first->SetFireStatus(a);
        return "OK";
    case kSetEnemy:
        handles->SetEnemy(a, b, c != 0);
        return "ok";
    case kSetFriend:
        handles->SetFriend(a, b, c != 0);
        return "ok";
    case kSetVision:
        handles->SetSharedView(a, b, c != 0);
        return "ok";
    case kPing:
        handles->GetEconomy().AddMapSignal(a, b, kPingColour, kPingRings);
        return "ok";
    case kReloadBonusTable:
        handles->CreateDamageTables();
        return "Fertig.";
    case kSetSelectedHandleValue:
        if (!first)
            return kNoHandle;
        if (!handles->ChangeHandleValue(first->GetHID(), a, b, false))
            return Format("Dieses Handle hat keine LVLVAL_ID %d", a);
        return Format("Wert von LVLVAL_ID %d ge\xE4ndert auf %d(neu)\n", a, first->GetValues().GetCurrent(a));
    case kSetTraceFilterToSelectedHandle:
        if (m_Services.console)
            m_Services.console->SetLogFilter(kTraceLogLevels, first ? first->GetHID() : -1);
        if (!first)
            return "Tracefilter wurde zur\xFC" "ckgesetzt. Es wird nicht mehr gefiltert.";
        return Format("Tracefilter auf HID 0x%08x gesetzt\n", static_cast<unsigned>(first->GetHID()));
    case kRecolorHandleList:
        handles->MoveAllHandlesToList(a, b);
        return "ok";
    case kSetTaxLevel:
        if (first && first->HasProperty(PROPERTY_TRADING, false))
            Post({PCMD_SET_TAX, 2, first->GetHandleList(), a});
        return "ok";
    case kGetGuidCount:
        return Format("%d - %d", handles->GetGuidCount(a, b), handles->GetMakingGuidCount(a, b));
    case kShowInfos:
        return handles->GetRenderInfoText();
    case kSetSelectedHandlePos: {
        if (!first)
            return "Kein Handle selektiert.";
        first->SetPosition(CPoint3D(CPoint2D(a, b), 0), false, false);
        const CPoint3D& pos = first->GetPos();
        return Format("Position von %#08x auf (%d, %d, %d) gesetzt.\n", static_cast<unsigned>(first->GetHID()),
                      pos.m_x, pos.m_y, pos.m_z);
    }
    case kSetHitFaktor:
        if (!IsNetworkGame())
            handles->SetHitFactor(a, b);
        return "ok";
    case kSendPing: {
        // The signal lies under the camera's eye, on every machine of the player's chat mask.
        const CPlayer* player = m_GameEngine->GetAktPlayer();
        const IGameCamera* camera = m_GameEngine->GetCamera();
        if (player && camera) {
            const Vector3 eye = camera->GetEye();
            const int32_t tileX = std::max(1, handles->GetTileSize(0));
            const int32_t tileZ = std::max(1, handles->GetTileSize(2));
            Post({PCMD_MAP_SIGNAL, 4, player->GetPlayerID(), player->GetChatMask(), static_cast<int32_t>(eye.x / float(tileX)),
                  static_cast<int32_t>(eye.z / float(tileZ))});
        }
        return "ok";
    }
    case kTestLine: {
        // Whole cells on the ground: does a straight test shot between them clear the heights?
        CHeightMap* heights = handles->World().GetHeightMap();
        if (!heights)
            return CGeneralCommandGroup::NotAvailable(kHandleCommands[commandId].name);
        int32_t x2 = 0, y2 = 0;
        GetIntParam(2, x2);
        GetIntParam(3, y2);
        // The line is walked a quarter cell at a time: typed points far off the map would
        // walk for ever.
        auto onMap = [heights](int32_t x, int32_t z) {
            return x >= 0 && z >= 0 && x < heights->GetXSize() && z < heights->GetYSize();
        };
        if (!onMap(a, b) || !onMap(x2, y2))
            return "Not clear";
        const CPoint3D from(CPoint2D(IntToFixed(a), IntToFixed(b)), 0);
        const CPoint3D to(CPoint2D(IntToFixed(x2), IntToFixed(y2)), 0);
        return heights->IsTrajectoryFreeBetween(from, to) ? "Clear" : "Not clear";
    }
    case kShowDebugPoints:
        handles->SetShowDebugPoints(a);
        return std::string();
    case kActivateHandleAssert:
        handles->GetConsoleSwitches().m_IsHandleAssert = a != 0;
        return std::string();
    case kSetStopTime:
        handles->GetConsoleSwitches().m_StopTime = a;
        return std::string();
    case kVisibleCheck:
        handles->GetConsoleSwitches().m_IsVisibleCheck = a == 1;
        return "Ok";
    case kToggleCollisionManager: {
        bool& on = handles->GetConsoleSwitches().m_IsCollisionManager;
        on = !on;
        return "ok";
    }
    case kCheckVisibility:
        handles->GetConsoleSwitches().m_IsVisibilityTest = a != 0;
        return "ok";
    case kAddClipRadius:
        handles->GetConsoleSwitches().AddClipRadius();
        return "ok";
    case kSubClipRadius:
        handles->GetConsoleSwitches().SubClipRadius();
        return "ok";
    case kSelectNextGuid:
        if (CHandle* centre = handles->GetSelection().SelectNextHandleOfGuid(a, handles->GetLocalPlayer(),
                                                                              CClock::GetTickCount()))
            m_GameEngine->CenterCamera(centre->GetPosition().x, centre->GetPosition().z, false);
        return "OK";
    case kCenterView:
        (void)m_GameEngine->JumpToLastSignal();
        return "ok";
    case kSelectNextWaitingWorker:
        if (handles->GetSelection().SelectNextWaitingWorker(handles->GetLocalPlayer()))
            if (CHandle* worker = FirstSelected())
                m_GameEngine->CenterCamera(worker->GetPosition().x, worker->GetPosition().z, false);
        return "ok";
    case kRentAHero:
        if (!first)
            return kNoHandle;
        if (!first->HasProperty(PROPERTY_BUILDING, false))
            return "no building selected";
        Post({PCMD_TAKE_ELITE_UNIT, 1, first->GetHID()});
        return "ok";
    case kToggleShowAttackStatus: {
        // The display lives with the drawing: a game without one has nothing to show it on.
        CRenderContext* context = RenderContextOf(*handles);
        if (!context)
            return CGeneralCommandGroup::NotAvailable(kHandleCommands[commandId].name);
        context->m_ShowAttackDebug = !context->m_ShowAttackDebug;
        return context->m_ShowAttackDebug ? "on" : "off";
    }
    default:
        // The debug displays and switches these commands reach are not part of this engine yet.
        return CGeneralCommandGroup::NotAvailable(kHandleCommands[commandId].name);
    }
}
