#pragma once
// CKIControl: the single AI object of a running game. It owns one AI engine per computer player
// (eight slots), the module templates read from the module database, the natives with the game
// handler that answers the scripts' messages, and the state of the debugger link. The game engine
// calls Tick once per 50 ms game step.
//
// Pause states ("m_iKiPaused"): 1 and 2 stop the engines (1 also halts the simulation, which the
// game engine reads), 0 and 3 let them run. The debugger hold state ("m_iDebugHold") belongs to
// the control too: a breakpoint hit in one engine stops every engine.
#include "ai/KIEngine.h"
#include "ai/KINatives.h"
#include "core/OrderedHashMap.h"
#include "core/Serializable.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CGameEngine;
class CTextArchive;

inline constexpr int32_t KI_STATE_RUNNING = 0;
inline constexpr int32_t KI_PLAYERS = 8;
// Run calls per handle and slice of the engines the control makes.
inline constexpr int32_t KI_RUNS_PER_SLICE = 3;
inline constexpr const char* KI_MODULE_DATABASE = "data/KIModules/kvt.db";
inline constexpr const char* KI_MODULE_FOLDER = "data/kimodules/";
// Word 0 of a connection announcement of the debugger link.
inline constexpr int32_t KI_CONNECTION_ANNOUNCEMENT = 0x7FFFFFFF;

// Debugger requests (from the link, and 1300 from scripts) and the events engines and modules
// report to the control's handler.
enum KIDebugMessage : int32_t {
    KI_REQ_ENGINE_LIST = 1100,
    KI_REQ_DELETE_ENGINES = 1150,
    KI_REQ_SINGLE_STEP = 1200,
    KI_REQ_PAUSE_CYCLE = 1250,
    KI_REQ_PAUSE = 1300,
    KI_REQ_UPLOAD = 1350,
    KI_REQ_SELECT = 1400,
    KI_REQ_RUN_TICK = 1450,
    KI_REQ_ADD_WATCH = 1500,
    KI_REQ_ADD_BREAKPOINT = 1550,
    KI_REQ_REMOVE_BREAKPOINT = 1600,
    KI_REQ_LIST_HANDLES = 1650,
    KI_REQ_PAUSE_TOGGLE = 1700,
    KI_REQ_WAKE = 1750,
    KI_REQ_CLOSE = 1800,
    KI_EVENT_HANDLE_STARTED = 2100,
    KI_EVENT_CHILD_CALLED = 2200,
    KI_EVENT_WATCH_HIT = 2250,
    KI_EVENT_BREAKPOINT_HIT = 2300,
    KI_EVENT_HANDLE_REMOVED = 2350,
    KI_EVENT_CHILD_RETURNED = 2400,
};

// The accepted connections of the debugger link, which the control may close.
class IKIDebugConnections {
public:
    virtual ~IKIDebugConnections() = default;
    virtual void CloseAll() = 0;
    // The control is going away (its game ends): forget it without touching it.
    virtual void ControlGone() = 0;
};

using KITemplateMap = COrderedHashMap<int32_t, std::unique_ptr<CKIModuleObject>>;

class CKIControlBase : public CSerializable {
public:
    virtual void Shutdown() {}
    virtual CKINatives* GetNatives() { return nullptr; }
    // Only a connection announcement {0x7FFFFFFF, 1, n} does something here.
    virtual int32_t HandleMessage(const std::vector<int32_t>& block);
    virtual void CloseConnections();

    void SetConnections(IKIDebugConnections* connections) { m_Socket = connections; }
    int32_t GetConnection(int index) const { return m_iConnection[index & 1]; }
    int32_t GetDebugHold() const { return m_iDebugHold; }
    void SetDebugHold(int32_t hold) { m_iDebugHold = hold; }
    int32_t GetDebugPlayer() const { return m_iDebugPlayer; }
    int32_t GetDebugModule() const { return m_iDebugModule; }
    int32_t GetDebugHandle() const { return m_iDebugHandle; }

protected:
    KITemplateMap m_mapTemplates;
    std::array<int32_t, 2> m_iConnection{-1, -1};
    int32_t m_iDebugHold = 0;
    int32_t m_iDebugModule = -1;
    int32_t m_iDebugHandle = -1;
    int32_t m_iDebugPlayer = -1;
    IKIDebugConnections* m_Socket = nullptr;
};

class CKIControl : public CKIControlBase {
public:
    explicit CKIControl(CGameEngine* engine, bool debug = false);
    ~CKIControl() override;

    bool Serialize(CTextArchive& archive) override;
    void Shutdown() override;
    CKINatives* GetNatives() override { return &m_Natives; }

    // ---- engines ----
    bool CreateEngine(int32_t player);
    void DeleteEngine(int32_t player);
    void DeleteAllEngines();
    CKIEngine* GetEngine(int32_t player) const;
    bool HasEngine(int32_t player) const { return GetEngine(player) != nullptr; }
    // Runs every engine unless paused; the number of engines run.
    int32_t Tick();

    // ---- modules ----
    bool StartModule(int32_t player, int32_t moduleId);
    bool StartModuleWithParams(int32_t player, int32_t moduleId, const std::vector<int32_t>& params);
    bool RunModuleToEnd(int32_t player, int32_t moduleId, const std::vector<int32_t>* params);
    bool RunModuleToEnd(int32_t player, int32_t moduleId, const std::vector<int32_t>& params)
    {
        return RunModuleToEnd(player, moduleId, params.empty() ? nullptr : &params);
    }

    // ---- module database (KIModuleDatabase.cpp) ----
    // False only for a wrong magic; a missing file logs and keeps the templates.
    bool LoadModuleDatabase(const std::string& path, int32_t unused = 0);
    // Reads the database from bytes (the file's content); folder as LoadModuleDatabase derives it.
    bool LoadModuleDatabaseData(const uint8_t* data, size_t size, const std::string& folder);
    CKIModuleObject* LoadModuleFile(const std::string& path);
    // Enters a template under its module id, replacing one of that id.
    CKIModuleObject* InsertTemplate(std::unique_ptr<CKIModuleObject> moduleTemplate);
    // Template lookup without creating an entry.
    const CKIModuleObject* FindTemplate(int32_t moduleId) const;
    const KITemplateMap& GetTemplates() const { return m_mapTemplates; }

    // ---- pause ----
    // Sets the pause state (the game engine passes its settings' state at level start).
    void Pause(int32_t state) { m_iKiPaused = state; }
    // The AI's own chance (x * 214013 + 2531011, bits 16..30: 0..32767), apart from the game's,
    // so that a script's draws do not move the simulation's; saved with the control.
    int32_t NextRandom();
    void SetRandomSeed(int32_t seed) { m_iRandomSeed = seed; }
    int32_t GetRandomSeed() const { return m_iRandomSeed; }
    int32_t GetState() const { return m_iKiPaused; }
    CGameEngine* GetGameEngine() const { return m_GameEngine; }
    bool IsDebug() const { return m_bDebug != 0; }

    // ---- debugger (KIDebugger.cpp) ----
    int32_t HandleMessage(const std::vector<int32_t>& block) override { return OnDebuggerMessage(block); }
    int32_t OnDebuggerMessage(const std::vector<int32_t>& block);
    // A request from the link: the state-changing ones are refused in a network game, where
    // every machine must run the same AI. False when refused.
    bool OnLinkRequest(const std::vector<int32_t>& block);
    // Folder and byte limit of module uploads (request 1350); uploads are off while the folder
    // is empty.
    void SetUploadFolder(const std::string& folder, size_t maxBytes)
    {
        m_UploadFolder = folder;
        m_UploadMaxBytes = maxBytes;
    }
    // The debugger's replies and events as text lines (engine list, the selected handle's state
    // and variables, events), kept only while a link collects them.
    void CollectReplies(bool on)
    {
        m_bCollectReplies = on;
        m_Replies.clear();
    }
    std::vector<std::string> TakeReplies() { return std::exchange(m_Replies, {}); }
    static bool IsStateChangingRequest(int32_t id);

private:
    void RequestDebugTarget();
    CKIModuleObject* FindDebugHandle(int32_t player, int32_t handle) const;
    void UploadModule(const std::vector<int32_t>& block);
    void Reply(std::string line);
    void ReplyHandleState();
    bool IsNetworkGame() const;

    CGameEngine* m_GameEngine;
    std::array<std::unique_ptr<CKIEngine>, KI_PLAYERS> m_pKIEngines;
    int32_t m_bDebug;
    int32_t m_iEngineCount = 0;
    int32_t m_iKiPaused = KI_STATE_RUNNING;
    bool m_bKiStopped = true;
    int32_t m_iRandomSeed = 1;
    CKINatives m_Natives;
    std::string m_UploadFolder;
    size_t m_UploadMaxBytes = 0;
    bool m_bCollectReplies = false;
    std::vector<std::string> m_Replies;
};
