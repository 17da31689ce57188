/*
 * Gives the console its commands for inspecting and changing the objects of the running game.
 * Execute finds a table row by its number and calls the row's executor, which works through the
 * helpers on the first selected handle, on a handle typed as a hex id, or on the handle manager's
 * parts. Execute checks that a handle manager exists before a row runs, and the rows rely on that.
 * Some rows change the state directly, while others use Post to pass a command block to the game's
 * network object. A row's reply often says only that the request was made, not that it had an
 * effect.
 */
#include "app/HandleCommandGroup.h"

#include <algorithm>
#include <cstdio>

#include "app/DispatcherGameEngine.h"
#include "app/GeneralCommandGroup.h"
#include "core/Clock.h"
#include "core/CompressedFile.h"
#include "core/FormatText.h"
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
#include "objects/HandleManagerCastle.h"
#include "objects/HandleManagerWorld.h"
#include "objects/HandleManagerFrame.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/MessageBlock.h"
#include "objects/MessageIds.h"
#include "objects/PlayerCommandIds.h"
#include "objects/PropertyIds.h"
#include "objects/Selection.h"
#include "objects/CombatRules.h"
#include "render/handles/HandleListDrawing.h"
#include "render/handles/RenderContext.h"
#include "world/DiscoveredHandleList.h"
#include "world/HeightMap.h"

namespace {
namespace hm_group {

// The command numbers: a row's place in the table.
enum HandleCommand : int32_t {
    // The order here must match the order of the rows in Commands(): SerializeToFile uses these
    // numbers as indices into the table, so a row added in one place only would make it report the
    // wrong command name. New entries go before kHandleCommandCount, which then still equals the
    // number of commands.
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


constexpr int32_t kPlayerLists = 8;
// The highest list whose upgrade bits CalcBits asks for, not a count: lists up to and including 10
// are looked up.
constexpr int32_t kUpgradeBitLists = 10;
constexpr int32_t kFlushEveryCommand = 1;
constexpr uint32_t kPingColour = 0xc8ff0000;
constexpr int32_t kPingRings = 1;
constexpr uint32_t kTraceLogLevels = LOG_ERROR | LOG_WARNING | LOG_INFO | LOG_DEBUG;
constexpr const char* kNoHandle = "no handle selected";
constexpr const char* kNoFittingUnit = "Keine Passende Einheit selektiert";
// Accents and umlauts in the replies are single Latin-1 bytes written as hex escapes, not UTF-8,
// so the result does not depend on the encoding of the source.
constexpr const char* kCannotOpen = "error couldn\xB4t open file";
constexpr uint32_t kTestInfoColour = 0xffffff;
constexpr int32_t kTestInfoMs = 3000;

}  // namespace hm_group
}  // namespace

// The engine pointer is kept and later used without a null test, so it must be valid for as long
// as commands can run. Its handle manager may come and go, which is why it is fetched anew for
// each use.
CHandleCommandGroup::CHandleCommandGroup(const std::string& name, CGameEngine* engine, Services services)
    : CCommandGroup(name), m_GameEngine(engine), m_Services(std::move(services))
{
    AddCommandTable(Commands());
}

// Gives null both without a handle manager and with an empty selection, so callers need a single
// test. The count is checked first because front() on an empty list is undefined.
CHandle* CHandleCommandGroup::FirstSelected() const
{
    CHandleManager* handles = m_GameEngine->GetHandleManager();
    if (!handles || handles->GetSelection().GetSelectionCount() == 0)
        return nullptr;
    return handles->GetSelection().GetSelected().front();
}

// The parameter is text because ids are typed in hex: "1F" and "0x1f" both give 31. Text that does
// not start with a hex number gives null, the same as a missing parameter or manager, so callers
// cannot tell these apart.
CHandle* CHandleCommandGroup::HandleOfHexParam(int i) const
{
    std::string text;
    unsigned hid = 0;
    CHandleManager* handles = m_GameEngine->GetHandleManager();
    if (!handles || !GetStringParam(i, text) || std::sscanf(text.c_str(), "%X", &hid) != 1)
        return nullptr;
    return handles->GetHandle(static_cast<HID>(hid), false);
}

// A game without a network object counts as not networked.
bool CHandleCommandGroup::IsNetworkGame() const
{
    const IGameNetwork* network = m_GameEngine->GetNetwork();
    return network && network->IsNetworkGame();
}

// A block is the command id, the number of parameters and then the parameters, as in
// {PCMD_SET_TAX, 2, list, level}. The count must match what follows it. Without a network object
// nothing is sent, and the caller is not told.
void CHandleCommandGroup::Post(std::vector<int32_t> block) const
{
    if (IGameNetwork* network = m_GameEngine->GetNetwork())
        network->PostCommand(block);
}

// Turns a typed name into a path inside the service's file folder; an empty result means failure,
// and callers must test for it before opening. A name that IsBareFileName refuses is rejected
// before anything is created, and the folder is made only for writing, so a failed playback leaves
// no new folder behind.
std::string CHandleCommandGroup::FileOfParam(int i, bool writing) const
{
    std::string name;
    if (!GetStringParam(i, name) || name.empty() || !IsBareFileName(name))
        return std::string();
    if (writing && !MakeSavegameFolder(m_Services.fileFolder))
        return std::string();
    return m_Services.fileFolder + "/" + name;
}

// Dereferences without a test, which holds only because Execute refuses to run a row while the
// manager is missing. Code that can be reached in another way must check first, as FirstSelected
// and HandleOfHexParam do.
CHandleManager& CHandleCommandGroup::Handles() const
{
    return *m_GameEngine->GetHandleManager();
}

// Fills the message's parameters from index 0 in the given order and hands it straight to the
// handle, without going through Post. "ok" says that the message was sent; what the handle made of
// it is not reported.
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
    // Starts at 0, which is the reading direction; writing needs a nonzero second parameter.
    int32_t out = 0;
    GetIntParam(1, out);
    CHandle* handle = FirstSelected();
    // Only the single-handle form needs a selection. This test comes before the one for the
    // direction, so serializehandle without a selection replies with the missing handle even when
    // reading was asked for.
    if (!wholeManager && !handle)
        return kNoHandle;
    if (out == 0) {
        // Reading over live objects would leave them half loaded on a bad file; whole games
        // load through the savegame loader.
        return CGeneralCommandGroup::NotAvailable(Commands()[wholeManager ? kSerialize : kSerializeHandle].name);
    }
    // Passing true lets FileOfParam create the folder. The empty path is tested before Open in the
    // next condition, so a refused name never reaches the file system.
    const std::string path = FileOfParam(0, true);
    CCompressedFile stream;
    if (path.empty() || !stream.Open(path, CCompressedFile::MODE_COMPRESS | CFile::modeCreate | CFile::modeWrite))
        return kCannotOpen;
    CTextArchive archive;
    archive.Attach(&stream, false);
    // The two forms store their data under different root names, m_HandleManager and m_Handle, so
    // a file written by one does not have the layout of the other.
    if (wholeManager)
        archive.Member("m_HandleManager", *m_GameEngine->GetHandleManager(), 0);
    else
        archive.MemberObject("m_Handle", *handle, 0);
    stream.Close();
    return "ok";
}

// An unknown number and a missing handle manager share one reply. The manager test is the guard
// that lets the rows call Handles() freely.
std::string CHandleCommandGroup::Execute(int32_t commandId)
{
    const Command* row = FindTableRow(Commands(), commandId);
    if (!row || !m_GameEngine->GetHandleManager())
        return "Fehler in CHandleCommandGroup";
    return row->executor(*this, *row);
}

// A display switch of the drawing: a game without one has nothing to show it on.
std::string CHandleCommandGroup::ToggleDisplay(CHandleCommandGroup& g, const Command& row, bool CRenderContext::*shown)
{
    CRenderContext* context = RenderContextOf(g.Handles());
    if (!context)
        return CGeneralCommandGroup::NotAvailable(row.name);
    // The switch comes in as a pointer to a member, so the same code serves patterns, units and
    // sub-objects; a further display switch needs just a bool in the context and a row.
    context->*shown = !(context->*shown);
    return "ok";
}

// A row holds its number, its name, the labels and types of its parameters, and an executor
// without captures that gets the group as its first argument. The position of a parameter in the
// row is the index the executor passes to IntParam or HandleOfHexParam, so reordering parameters
// means changing both.
std::span<const CHandleCommandGroup::Command> CHandleCommandGroup::Commands()
{
    using namespace hm_group;
    using Self = CHandleCommandGroup;
    // Static, because the constructor and Execute work with spans over this array: it has to
    // outlive the calls that return it.
    static const Command commands[] = {
        {kShowHandleInfo, "showhandleinfo", {{"HID", S}, {"More", I}}, [](Self& g, const Command&) -> std::string {
             // An id that names no handle is passed over silently. The reply is empty in both
             // cases, as the information comes from DumpDebugInfo and not through the return
             // value.
             if (CHandle* handle = g.HandleOfHexParam(0))
                 handle->DumpDebugInfo(g.IntParam(1));
             return std::string();
         }},
        {kShowDebugPoints, "showdebugpoints", {{"Mode", I}}, [](Self& g, const Command&) -> std::string {
             g.Handles().GetConsoleSwitches().SetShowDebugPoints(g.IntParam(0));
             return std::string();
         }},
        {kActivateHandleAssert, "activateHandleassert", {{"On", I}}, [](Self& g, const Command&) -> std::string {
             // Any nonzero number switches this on, unlike visiblecheck, where only 1 does.
             g.Handles().GetConsoleSwitches().m_IsHandleAssert = g.IntParam(0) != 0;
             return std::string();
         }},
        {kAddHitPoints, "addhitpoints", {{"add", I}}, [](Self& g, const Command&) -> std::string {
             // The command executor rules on what the message may do.
             g.Handles().Services().SendMessageToSelected(g.IntParam(0));
             return std::string();
         }},
        {kGetMeat, "getmeat", {{"meat", I}}, [](Self& g, const Command&) -> std::string {
             // A copy of the selection, so the loop stays valid if a message changes what is
             // selected.
             const std::vector<CHandle*> selected = g.Handles().GetSelection().GetSelected();
             if (selected.empty())
                 return std::string();
             int32_t rest = 0;
             for (CHandle* handle : selected) {
                 // Parameter 0 carries the amount asked for; parameter 1 starts at 0 and is read
                 // back after the call as the handle's answer.
                 CMessageBlock block(PMSG_EDIBLEANIMAL_GETMEAT, {g.IntParam(0), 0});
                 handle->SendMessage(block);
                 // Overwritten for each handle, so the reply names the rest of the last one:
                 // answers of 30 and then 10 give "rest meat 10".
                 rest = block.Param(1);
             }
             return FormatText("rest meat %d", rest);
         }},
        {kRecord, "record", {{"filename", S}}, [](Self& g, const Command&) -> std::string {
             const std::string path = g.FileOfParam(0, true);
             // The header service is optional; without it the recording starts with a default-made
             // header, so there is still one to pass to StartRecording.
             const CommandRecordHeader header =
                 g.m_Services.recordHeader ? g.m_Services.recordHeader() : CommandRecordHeader{};
             if (path.empty() || !g.Handles().Recording().StartRecording(path, kFlushEveryCommand, header))
                 return "error open file";
             return std::string();
         }},
        {kPlayback, "playback", {{"filename", S}}, [](Self& g, const Command&) -> std::string {
             // The commands start after the record's header, never at the file's first byte.
             const std::string path = g.FileOfParam(0, false);
             // -1 stands for a refused name as well as for a header that cannot be used, and
             // either one stops the command before StartPlayback is called.
             const int64_t offset = path.empty() ? -1 : CommandRecordHeader::FirstCommandOffset(path);
             if (offset < 0 || !g.Handles().Recording().StartPlayback(path, offset))
                 return "error open file";
             return std::string();
         }},
        {kToggleDebugMessages, "toggleDebugMessages", {}, [](Self& g, const Command&) -> std::string {
             g.Handles().SetDebugMessages(!g.Handles().IsDebugMessages());
             return std::string();
         }},
        {kTestInfo, "testinfo", {{"kind", I}, {"txtguid", I}}, [](Self& g, const Command&) -> std::string {
             // The service is a function that may be unset and may also return null. It is asked
             // at each call, so the message display need not exist when the group is built.
             if (CInfoMessages* messages = g.m_Services.infoMessages ? g.m_Services.infoMessages() : nullptr)
                 messages->ShowTextById(g.IntParam(0), g.IntParam(1), kTestInfoColour, kTestInfoMs);
             return std::string();
         }},
        {kSetBehavior, "SetBehavior", {{"BehaviorID", I}, {"PlayerID", I}},
         [](Self&, const Command&) -> std::string { return "nicht mehr implementiert!"; }},
        {kShowOccludedHandles, "ShowOccludedHandles", {{"Show", I}}, [](Self& g, const Command&) -> std::string {
             g.Handles().Frame().SetStatusDisplayMode(g.IntParam(0));
             return std::string();
         }},
        {kNetComMsg, "netcommsg", {{"msgid", I}}, [](Self& g, const Command&) -> std::string {
             CHandle* first = g.FirstSelected();
             if (!first)
                 return kNoHandle;
             // The typed number counts from PCMD_NUMBER_BASE: 5 posts PCMD_NUMBER_BASE + 5. The
             // only parameter is the id of the first selected handle, so commands that expect more
             // cannot be formed this way.
             g.Post({PCMD_NUMBER_BASE + g.IntParam(0), 1, first->GetHID()});
             return std::string();
         }},
        {kChangePropBits, "changepropbits", {{"propbits", I}}, [](Self& g, const Command&) -> std::string {
             CHandle* first = g.FirstSelected();
             if (!first)
                 return kNoHandle;
             // The number is taken as a bit mask: a typed -1 becomes 0xffffffff, all 32 bits.
             first->ApplyUpgradeBits(static_cast<uint32_t>(g.IntParam(0)));
             return std::string();
         }},
        {kCalcBits, "CalcBits", {}, [](Self& g, const Command&) -> std::string {
             CHandle* first = g.FirstSelected();
             if (!first)
                 return kNoHandle;
             // A list above 10 reports 0 without asking the upgrades, so list 10 is still looked
             // up and list 11 is not.
             const uint32_t bits =
                 first->GetHandleList() > kUpgradeBitLists ? 0 : g.Handles().GetUpgrades().GetUpgradeBits(first->GetHID());
             return FormatText("UpgradeBits: 0x%x\n", bits);
         }},
        {kHeal, "Heal", {{"On", I}}, [](Self& g, const Command&) -> std::string {
             // The helper's reply is dropped, so nothing tells the user that no unit was selected.
             // Arm and unload do the same and give their fixed reply in either case.
             g.SendToFirstSelected(g.IntParam(0) != 0 ? PMSG_HEALING_ESTABLISH : PMSG_HEALING_REMOVE, {});
             return std::string();
         }},
        {kAddUpgrade, "AddUpgrade", {{"HandleList", I}, {"UpgradeGUID", I}},
         [](Self& g, const Command&) -> std::string {
             // Only the eight players' lists carry upgrades; any other list names none of them.
             const int32_t list = g.IntParam(0);
             if (list < 0 || list >= kPlayerLists)
                 return "Upgrade wurde NICHT ausgef\xFChrt\n";
             // Posted as a command instead of being applied here, so the reply confirms the
             // request and not the finished upgrade.
             g.Post({PCMD_APPLY_UPGRADE, 2, list, g.IntParam(1)});
             return "Upgrade wurde ausgef\xFChrt\n";
         }},
        {kRemoveUpgrade, "RemoveUpgrade", {{"HandleList", I}, {"UpgradeGUID", I}},
         [](Self& g, const Command&) -> std::string {
             const int32_t list = g.IntParam(0);
             // The same range as for AddUpgrade: 0 to 7 pass, -1 and 8 are refused and nothing is
             // posted.
             if (list < 0 || list >= kPlayerLists)
                 return "Upgrade wurde NICHT gel\xF6scht\n";
             g.Post({PCMD_REMOVE_UPGRADE, 2, list, g.IntParam(1)});
             return "Upgrade wurde gel\xF6scht\n";
         }},
        {kArm, "Arm", {}, [](Self& g, const Command&) -> std::string {
             g.SendToFirstSelected(PMSG_ARMING_GOARM, {});
             return "Armed";
         }},
        {kShowSelectedHandleInfo, "showselectedhandleinfo", {}, [](Self& g, const Command&) -> std::string {
             CHandle* first = g.FirstSelected();
             // The same output as showhandleinfo with More set to 1, for the first selected
             // handle.
             if (first)
                 first->DumpDebugInfo(1);
             return first ? std::string() : kNoHandle;
         }},
        {kPrintValues, "PrintValues", {}, [](Self& g, const Command&) -> std::string {
             CHandle* first = g.FirstSelected();
             if (first)
                 first->GetValues().DumpDebug();
             return first ? std::string() : kNoHandle;
         }},
        {kSelectHid, "selecthid", {{"HID", S}}, [](Self& g, const Command&) -> std::string {
             // The id is resolved to a handle first, so a mistyped one leaves the selection as it
             // was.
             if (CHandle* handle = g.HandleOfHexParam(0))
                 g.Handles().GetSelection().SelectHandleByHID(handle->GetHID());
             return std::string();
         }},
        {kBeginLineMode, "BeginLineMode", {{"PlayerID", I}}, [](Self& g, const Command&) -> std::string {
             // The mode is set for the given player, so EndLineMode must be called with the same
             // PlayerID to undo it.
             g.Handles().Castle().SetBuildMode(g.IntParam(0), true);
             return std::string();
         }},
        {kEndLineMode, "EndLineMode", {{"PlayerID", I}}, [](Self& g, const Command&) -> std::string {
             g.Handles().Castle().SetBuildMode(g.IntParam(0), false);
             return std::string();
         }},
        {kSetStopTime, "SetStopTime", {{"ticks", I}}, [](Self& g, const Command&) -> std::string {
             g.Handles().GetConsoleSwitches().m_StopTime = g.IntParam(0);
             return std::string();
         }},
        {kLumbering, "lumbering", {{"unitHID", S}, {"treeHID", S}}, [](Self& g, const Command&) -> std::string {
             CHandle* unit = g.HandleOfHexParam(0);
             CHandle* tree = g.HandleOfHexParam(1);
             // Both ids must name a handle, otherwise nothing is posted and the reply is empty as
             // well. In the block the tree stands before the unit, the reverse of the order in
             // which they are typed.
             if (unit && tree)
                 g.Post({PCMD_CUT_WOOD, 3, tree->GetHID(), 1, unit->GetHID()});
             return std::string();
         }},
        {kDeselectKi, "deselectki", {{"hid", S}, {"KIplayerID", I}}, [](Self& g, const Command&) -> std::string {
             CHandle* handle = g.HandleOfHexParam(0);
             if (!handle)
                 return "wrong hid";
             // The flag is only cleared here, and for the given KI player alone.
             handle->SetKISelectionFlag(g.IntParam(1), false);
             return std::string();
         }},
        {kStopHandleList, "stophandlelist", {{"hl", I}}, [](Self& g, const Command&) -> std::string {
             g.Handles().StopHandleList(g.IntParam(0));
             return std::string();
         }},
        {kResumeHandleList, "resumehandlelist", {{"hl", I}}, [](Self& g, const Command&) -> std::string {
             g.Handles().StartHandleList(g.IntParam(0));
             return std::string();
         }},
        {kExecuteTempUpgrade, "ExecuteTempUpgrade", {{"upgradeID", I}}, [](Self& g, const Command&) -> std::string {
             // The helper's reply is passed on, so here, as in the two influence commands below, a
             // missing selection is reported.
             return g.SendToFirstSelected(PMSG_INFLUENCE_RADIUS_UPGRADE, {g.IntParam(0)});
         }},
        {kSetTerrainUpgradeId, "setterrainupgradeid", {{"id", I}}, [](Self& g, const Command&) -> std::string {
             g.Handles().LevelData().SetTerrainUpgradeID(g.IntParam(0));
             return std::string();
         }},
        {kStartInfluenceUpgrade, "startInfluenceUpgrade", {{"upgradeID", I}},
         [](Self& g, const Command&) -> std::string {
             return g.SendToFirstSelected(PMSG_INFLUENCE_START_UPGRADE, {g.IntParam(0)});
         }},
        {kStopInfluenceUpgrade, "stopInfluenceUpgrade", {{"upgradeID", I}}, [](Self& g, const Command&) -> std::string {
             return g.SendToFirstSelected(PMSG_INFLUENCE_STOP_UPGRADE, {g.IntParam(0)});
         }},
        {kSerializeHandle, "serializehandle", {{"filename", S}, {kInOrOut, I}},
         [](Self& g, const Command&) { return g.SerializeToFile(false); }},
        {kSerialize, "serialize", {{"filename", S}, {kInOrOut, I}},
         [](Self& g, const Command&) { return g.SerializeToFile(true); }},
        {kDeleteAllHandles, "deleteallhandles", {}, [](Self& g, const Command&) -> std::string {
             g.Handles().DeleteAllHandlesNow();
             return "ok";
         }},
        {kNoFunction, "nofunction", {}, [](Self&, const Command&) -> std::string { return "ok"; }},
        {kUnload, "unload", {{"0=All, 1=Crew, 2=Load", I}}, [](Self& g, const Command&) -> std::string {
             g.SendToFirstSelected(PMSG_SIEGEENGINE_UNLOAD, {g.IntParam(0)});
             return "ok";
         }},
        {kSetView, "setview", {{"player1", I}, {"player2", I}}, [](Self& g, const Command&) -> std::string {
             const int32_t a = g.IntParam(0), b = g.IntParam(1);
             // Sharing is set for one ordered pair per call, hence the two calls: setview 1 2 sets
             // the pair (1, 2) and the pair (2, 1).
             g.Handles().GetFog().SetSharedView(a, b, true);
             g.Handles().GetFog().SetSharedView(b, a, true);
             return "ok";
         }},
        {kBurnBaby, "burnbaby", {{"Brandausma\xDF in %", I}}, [](Self& g, const Command&) -> std::string {
             CHandle* first = g.FirstSelected();
             if (!first)
                 return "Kein Handle selektiert";
             first->SetFireStatus(g.IntParam(0));
             return "OK";
         }},
        {kSelectNextGuid, "selectnextguid", {{"guid", I}}, [](Self& g, const Command&) -> std::string {
             CHandleManager& handles = g.Handles();
             // A null result leaves the camera where it is, and the reply is "OK" either way. The
             // tick count is passed in, so the time of the call is known to the selection.
             if (CHandle* centre = handles.GetSelection().SelectNextHandleOfGuid(g.IntParam(0), handles.GetLocalPlayer(),
                                                                                 CClock::GetTickCount()))
                 g.m_GameEngine->CenterCamera(centre->GetPosition().x, centre->GetPosition().z, false);
             return "OK";
         }},
        {kSetEnemy, "setenemy", {{"hl1", I}, {"hl2", I}, {"set", I}}, [](Self& g, const Command&) -> std::string {
             // The third number chooses between setting and clearing: 0 clears, anything else
             // sets. setfriend and setvision read it in the same way.
             g.Handles().GetFog().SetEnemy(g.IntParam(0), g.IntParam(1), g.IntParam(2) != 0);
             return "ok";
         }},
        {kSetFriend, "setfriend", {{"hl1", I}, {"hl2", I}, {"set", I}}, [](Self& g, const Command&) -> std::string {
             g.Handles().GetFog().SetFriend(g.IntParam(0), g.IntParam(1), g.IntParam(2) != 0);
             return "ok";
         }},
        {kSetVision, "setvision", {{"hl1", I}, {"hl2", I}, {"set", I}}, [](Self& g, const Command&) -> std::string {
             // One call in the typed order, where setview makes two: setvision 1 2 1 names the
             // pair (1, 2) only.
             g.Handles().GetFog().SetSharedView(g.IntParam(0), g.IntParam(1), g.IntParam(2) != 0);
             return "ok";
         }},
        {kPing, "ping", {{"x", I}, {"y", I}}, [](Self& g, const Command&) -> std::string {
             // Adds the signal directly to this machine's economy at the typed coordinates;
             // sendping is the command that posts one for other players.
             g.Handles().GetEconomy().AddMapSignal(g.IntParam(0), g.IntParam(1), kPingColour, kPingRings);
             return "ok";
         }},
        {kTestLine, "testline", {{"x1", I}, {"y1", I}, {"x2", I}, {"y2", I}},
         [](Self& g, const Command& row) -> std::string {
             // Whole cells on the ground: does a straight test shot between them clear the heights?
             CHeightMap* heights = g.Handles().World().GetHeightMap();
             if (!heights)
                 return CGeneralCommandGroup::NotAvailable(row.name);
             // a and b are the first point. The second number of each point is typed as y but used
             // as z, the ground's other axis.
             const int32_t a = g.IntParam(0), b = g.IntParam(1), x2 = g.IntParam(2), y2 = g.IntParam(3);
             // The line is walked a quarter cell at a time: typed points far off the map would
             // walk for ever.
             auto onMap = [heights](int32_t x, int32_t z) {
                 // The upper limits are exclusive: on a map 100 cells wide, x may run from 0 to
                 // 99.
                 return x >= 0 && z >= 0 && x < heights->GetXSize() && z < heights->GetYSize();
             };
             // Both ends must lie on the map. A point outside gets the same reply as a blocked
             // line, not an error of its own.
             if (!onMap(a, b) || !onMap(x2, y2))
                 return "Not clear";
             // Cells are converted to fixed-point world coordinates before the test, and both ends
             // are given height 0.
             const CPoint3D from(CPoint2D(IntToFixed(a), IntToFixed(b)), 0);
             const CPoint3D to(CPoint2D(IntToFixed(x2), IntToFixed(y2)), 0);
             return heights->IsTrajectoryFreeBetween(from, to) ? "Clear" : "Not clear";
         }},
        {kGetPt, "getpt", {}, [](Self&, const Command&) -> std::string { return "ok"; }},
        {kReloadBonusTable, "ReloadBonusTable", {}, [](Self& g, const Command&) -> std::string {
             g.Handles().Combat().CreateDamageTables();
             return "Fertig.";
         }},
        {kSetSelectedHandleValue, "SetSelectedHandleValue", {{"ValueGUID", I}, {"newValue", I}},
         [](Self& g, const Command&) -> std::string {
             CHandle* first = g.FirstSelected();
             if (!first)
                 return kNoHandle;
             // Despite its name this is the id of the value to change; the new amount is parameter
             // 1.
             const int32_t value = g.IntParam(0);
             if (!g.Handles().Services().ChangeHandleValue(first->GetHID(), value, g.IntParam(1), false))
                 return FormatText("Dieses Handle hat keine LVLVAL_ID %d", value);
             // The amount is read back after the change, so the reply shows what the handle now
             // holds, which need not be the number typed.
             return FormatText("Wert von LVLVAL_ID %d ge\xE4ndert auf %d(neu)\n", value, first->GetValues().GetCurrent(value));
         }},
        {kSetTraceFilterToSelectedHandle, "SetTraceFilterToSelectedHandle", {},
         [](Self& g, const Command&) -> std::string {
             CHandle* first = g.FirstSelected();
             // With nothing selected the filter is set to -1, which lifts it; this is how the
             // command is undone. The console service may be absent, and then only the reply is
             // given.
             if (g.m_Services.console)
                 g.m_Services.console->SetLogFilter(kTraceLogLevels, first ? first->GetHID() : -1);
             // The literal below is split after \xFC on purpose: a hex escape takes in every hex
             // digit that follows, and the "c" of the next syllable would be read as part of it.
             if (!first)
                 return "Tracefilter wurde zur\xFC" "ckgesetzt. Es wird nicht mehr gefiltert.";
             // The id is cast because %x expects an unsigned argument; it is padded to eight
             // digits, so 0x1f appears as 0x0000001f.
             return FormatText("Tracefilter auf HID 0x%08x gesetzt\n", static_cast<unsigned>(first->GetHID()));
         }},
        {kVisibleCheck, "visiblecheck", {{"check", I}}, [](Self& g, const Command&) -> std::string {
             // Only 1 switches the check on; 2 or -1 switches it off just as 0 does.
             g.Handles().GetConsoleSwitches().m_IsVisibleCheck = g.IntParam(0) == 1;
             return "Ok";
         }},
        {kRecolorHandleList, "recolorhandlelist", {{"hl-old", I}, {"hl-new", I}},
         [](Self& g, const Command&) -> std::string {
             // The first list is emptied into the second, so the order of the two numbers matters.
             g.Handles().MoveAllHandlesToList(g.IntParam(0), g.IntParam(1));
             return "ok";
         }},
        {kSetTaxLevel, "setTaxLevel", {{"level", I}}, [](Self& g, const Command&) -> std::string {
             CHandle* first = g.FirstSelected();
             // The selected handle merely identifies whose tax is meant: the block carries its
             // list, not its id. Without a selection, or for a handle that does not trade, nothing
             // is posted, yet the reply stays "ok".
             if (first && first->HasProperty(PROPERTY_TRADING, false))
                 g.Post({PCMD_SET_TAX, 2, first->GetHandleList(), g.IntParam(0)});
             return "ok";
         }},
        {kToggleCollisionManager, "ToggleCollisionManager", {}, [](Self& g, const Command& row) -> std::string {
             if (g.IsNetworkGame())
                 return std::string(row.name) + ": im Netzwerkspiel nicht verf\xfcgbar";
             // Asks for the opposite of the current state. It goes through the recording, as
             // switchcollision does, instead of writing the switch itself.
             g.Handles().Recording().SwitchCollisions(!g.Handles().GetConsoleSwitches().m_IsCollisionManager);
             return "ok";
         }},
        {kGetGuidCount, "getguidcount", {{"hl", I}, {"guid", I}}, [](Self& g, const Command&) -> std::string {
             const int32_t list = g.IntParam(0), guid = g.IntParam(1);
             return FormatText("%d - %d", g.Handles().GetGuidGroups().GetGuidCount(list, guid), g.Handles().GetGuidGroups().GetMakingGuidCount(list, guid));
         }},
        {kShowInfos, "showinfos", {},
         [](Self& g, const Command&) -> std::string { return g.Handles().Services().GetRenderInfoText(); }},
        {kSetSelectedHandlePos, "SetSelectedHandlePos", {{"XPos", I}, {"ZPos", I}},
         [](Self& g, const Command&) -> std::string {
             CHandle* first = g.FirstSelected();
             if (!first)
                 return "Kein Handle selektiert.";
             // The numbers are used as raw coordinates. Unlike testline there is no IntToFixed, so
             // typing a cell number does not put the handle on that cell.
             first->SetPosition(CPoint3D(CPoint2D(g.IntParam(0), g.IntParam(1)), 0), false, false);
             // Read back from the handle, so the reply shows the position it ended up with and not
             // the one typed.
             const CPoint3D& pos = first->GetPos();
             return FormatText("Position von %#08x auf (%d, %d, %d) gesetzt.\n", static_cast<unsigned>(first->GetHID()),
                           pos.m_x, pos.m_y, pos.m_z);
         }},
        {kSetHitFaktor, "sethitfaktor", {{"hl", I}, {"faktor", I}}, [](Self& g, const Command&) -> std::string {
             // In a network game the factor is left alone, and the reply is still "ok", unlike the
             // collision commands, which say that they are not available.
             if (!g.IsNetworkGame())
                 g.Handles().PlayerFactors().SetHitFactor(g.IntParam(0), g.IntParam(1));
             return "ok";
         }},
        {kRentAHero, "rentahero", {}, [](Self& g, const Command&) -> std::string {
             CHandle* first = g.FirstSelected();
             if (!first)
                 return kNoHandle;
             // The block names the building that is to take the elite unit, so a selected unit is
             // refused here before anything is posted.
             if (!first->HasProperty(PROPERTY_BUILDING, false))
                 return "no building selected";
             g.Post({PCMD_TAKE_ELITE_UNIT, 1, first->GetHID()});
             return "ok";
         }},
        {kCheckVisibility, "CheckVisibility", {{"On = 1", I}}, [](Self& g, const Command&) -> std::string {
             g.Handles().GetConsoleSwitches().m_IsVisibilityTest = g.IntParam(0) != 0;
             return "ok";
         }},
        {kTogglePatterns, "togglepatterns", {}, [](Self& g, const Command& row) {
             return ToggleDisplay(g, row, &CRenderContext::m_ShowPatterns);
         }},
        {kToggleUnits, "toggleunits", {}, [](Self& g, const Command& row) {
             return ToggleDisplay(g, row, &CRenderContext::m_ShowUnits);
         }},
        {kAddClipRadius, "addclipradius", {}, [](Self& g, const Command&) -> std::string {
             g.Handles().GetConsoleSwitches().AddClipRadius();
             return "ok";
         }},
        {kSubClipRadius, "subclipradius", {}, [](Self& g, const Command&) -> std::string {
             g.Handles().GetConsoleSwitches().SubClipRadius();
             return "ok";
         }},
        {kToggleSubObjects, "togglesubobjects", {}, [](Self& g, const Command& row) {
             return ToggleDisplay(g, row, &CRenderContext::m_ShowAttachments);
         }},
        {kCenterView, "centerview", {}, [](Self& g, const Command&) -> std::string {
             (void)g.m_GameEngine->JumpToLastSignal();
             return "ok";
         }},
        {kSendPing, "sendping", {}, [](Self& g, const Command&) -> std::string {
             // The signal lies under the camera's eye, on every machine of the player's chat mask.
             const CPlayer* player = g.m_GameEngine->GetAktPlayer();
             const IGameCamera* camera = g.m_GameEngine->GetCamera();
             // Without a local player or a camera no signal is sent, and the reply is the same
             // "ok".
             if (player && camera) {
                 const Vector3 eye = camera->GetEye();
                 // Index 0 is the size along x and index 2 along z. The lower limit of 1 keeps the
                 // division below from dividing by zero.
                 const int32_t tileX = std::max(1, g.Handles().GetTileSize(0));
                 const int32_t tileZ = std::max(1, g.Handles().GetTileSize(2));
                 // World coordinates become whole tiles, with the fraction cut off: an eye at x
                 // 1000 over tiles of 64 gives 15.625, sent as 15.
                 g.Post({PCMD_MAP_SIGNAL, 4, player->GetPlayerID(), player->GetChatMask(),
                         static_cast<int32_t>(eye.x / float(tileX)), static_cast<int32_t>(eye.z / float(tileZ))});
             }
             return "ok";
         }},
        {kSelectNextWaitingWorker, "selectnextwaitingworker", {}, [](Self& g, const Command&) -> std::string {
             CHandleManager& handles = g.Handles();
             // The camera moves only when a waiting worker was found. The worker is then taken
             // from the front of the selection, so this relies on SelectNextWaitingWorker having
             // put it there.
             if (handles.GetSelection().SelectNextWaitingWorker(handles.GetLocalPlayer()))
                 if (CHandle* worker = g.FirstSelected())
                     g.m_GameEngine->CenterCamera(worker->GetPosition().x, worker->GetPosition().z, false);
             return "ok";
         }},
        {kSwitchCollision, "switchcollision", {{"0=off/1=on", I}}, [](Self& g, const Command& row) -> std::string {
             // Units that stop resolving their collisions on one machine only would part the
             // network game's machines.
             if (g.IsNetworkGame())
                 return std::string(row.name) + ": im Netzwerkspiel nicht verf\xfcgbar";
             g.Handles().Recording().SwitchCollisions(g.IntParam(0) != 0);
             return "ok";
         }},
        {kToggleShowAttackStatus, "ToggleShowAttackStatus", {}, [](Self& g, const Command& row) -> std::string {
             // The display lives with the drawing: a game without one has nothing to show it on.
             CRenderContext* context = RenderContextOf(g.Handles());
             if (!context)
                 return CGeneralCommandGroup::NotAvailable(row.name);
             // Flipped before the reply is chosen, so "on" or "off" names the new state.
             context->m_ShowAttackDebug = !context->m_ShowAttackDebug;
             return context->m_ShowAttackDebug ? "on" : "off";
         }},
    };
    return commands;
}
