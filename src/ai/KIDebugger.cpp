// CKIControl: the debugger requests and the events of engines and modules.
#include "ai/KIControl.h"

#include "core/Logger.h"
#include "game/GameEngine.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace {
// The step blocks the game handler receives with requests 1200 and 1250.
constexpr int32_t kKIStepBlock = 30000;
constexpr int32_t kKICycleBlock = 30001;
// Module ids the upload accepts: they name "%08d" files.
constexpr int32_t kKIUploadIdMax = 99999999;
// Longest text of a watch request.
constexpr int32_t kKIWatchTextMax = 255;

// Text parameter at word i: a length and one character per word; false when it does not fit.
bool ReadKITextParameter(const std::vector<int32_t>& block, size_t& i, std::string& text)
{
    // On success i stands behind the text, so two texts can be read in a row: the words 2, 72, 105
    // give "Hi" and move i by three.
    if (i >= block.size())
        return false;
    const int32_t length = block[i++];
    if (length < 0 || length > kKIWatchTextMax || static_cast<size_t>(length) > block.size() - i)
        return false;
    text.clear();
    for (int32_t c = 0; c < length; ++c)
        text += static_cast<char>(block[i++] & 0xFF);
    return true;
}
} // namespace

bool CKIControl::IsStateChangingRequest(int32_t id)
{
    // An id not named here counts as changing the AI, so a new request is refused in a network
    // game until it is listed.
    switch (id) {
    case KI_REQ_ENGINE_LIST:
    case KI_REQ_SELECT:
    case KI_REQ_LIST_HANDLES:
    case KI_REQ_CLOSE:
        return false;
    default:
        return true;
    }
}

bool CKIControl::IsNetworkGame() const
{
    return m_GameEngine && m_GameEngine->GetNetwork() && m_GameEngine->GetNetwork()->IsNetworkGame();
}

// False means refused by the network check, and HandleLine then leaves out its "OK" line. True
// says that the request was passed on, not that it succeeded.
bool CKIControl::OnLinkRequest(const std::vector<int32_t>& block)
{
    // Every machine of a network game must run the same AI: the link only watches there.
    if (block.size() >= 2 && block[0] == 0 && IsStateChangingRequest(block[1]) && IsNetworkGame()) {
        Reply("REFUSED " + std::to_string(block[1]) + " network game");
        return false;
    }
    if (block.size() >= 2 && block[0] == 0 && block[1] == KI_REQ_UPLOAD)
        UploadModule(block);
    else
        OnDebuggerMessage(block);
    return true;
}

void CKIControl::Reply(std::string line)
{
    // Without a collecting link the line is dropped, so replies do not pile up with nobody to
    // fetch them.
    if (m_bCollectReplies)
        m_Replies.push_back(std::move(line));
}

CKIModuleObject* CKIControl::FindDebugHandle(int32_t player, int32_t handle) const
{
    CKIEngine* engine = GetEngine(player);
    return engine ? engine->GetHandle(handle) : nullptr;
}

void CKIControl::RequestDebugTarget()
{
    // Uses the ordinary select request, so the state is sent as if the debugger had asked; a
    // target whose handle is gone gives no reply.
    OnDebuggerMessage({0, KI_REQ_SELECT, 3, m_iDebugPlayer, m_iDebugModule, m_iDebugHandle});
}

void CKIControl::ReplyHandleState()
{
    if (!m_bCollectReplies)
        return;
    CKIModuleObject* module = FindDebugHandle(m_iDebugPlayer, m_iDebugHandle);
    if (!module)
        return;
    // The ids in the reply belong to the selected handle, while status, code, line and variables
    // come from the module that Innermost returns.
    const CKIModuleObject& inner = module->Innermost();
    // Seven numbers of at most 11 characters and 36 characters of text make 113, which fits.
    char line[160];
    std::snprintf(line, sizeof line, "HANDLE %d %d %d status %u code %d line %d sleep %d", m_iDebugPlayer,
                  module->GetModuleID(), m_iDebugHandle, inner.GetStatus(), inner.GetCode().GetCodePt(),
                  inner.GetCurrentLine(), inner.GetPauseCounter());
    Reply(line);
    for (const KIVarMapEntry& entry : inner.GetVarMap()) {
        // An array becomes one line of key:value pairs, such as "VAR x [ 0:5 1:7 ]", or "VAR x [
        // ]" when no data is found for it.
        if (entry.ref & KI_REF_ARRAY) {
            std::string text = "VAR " + entry.name + " [";
            if (const CKIMemoryMap* array = inner.GetData().FindArray(entry.ref))
                for (const auto& [key, value] : array->Entries())
                    text += " " + std::to_string(key) + ":" + std::to_string(value);
            Reply(text + " ]");
        } else {
            Reply("VAR " + entry.name + " " + std::to_string(inner.GetData().GetArray(entry.ref)));
        }
    }
}

// Takes blocks of the form {head, id, n, parameters}. Head 0 leads to the switch, which serves the
// debugger's requests as well as the events the engines send. The count n is not read; the real
// block size decides which parameters exist. The result is 0 on every path.
int32_t CKIControl::OnDebuggerMessage(const std::vector<int32_t>& block)
{
    if (block.size() < 3)
        return 0;
    if (block[0] == KI_CONNECTION_ANNOUNCEMENT) {
        CKIControlBase::HandleMessage(block);
        return 0;
    }
    if (block[0] != 0)
        return 0;
    const int32_t id = block[1];
    // Parameter k (1-based); 0 when the block is short.
    auto param = [&](size_t k) { return 2 + k < block.size() ? block[2 + k] : 0; };
    // Six words are the three header words plus player, module id and handle; requests with a
    // fourth parameter test for seven.
    const bool hasHandleParams = block.size() >= 6;
    switch (id) {
    case KI_REQ_ENGINE_LIST: {
        std::string line = "ENGINES";
        // A slot without an engine shows -1: with four slots and engines in 0 and 2 the line is
        // "ENGINES 0 -1 2 -1".
        for (int32_t slot = 0; slot < KI_PLAYERS; ++slot)
            line += " " + std::to_string(HasEngine(slot) ? slot : -1);
        Reply(line);
        break;
    }
    case KI_REQ_DELETE_ENGINES:
        DeleteAllEngines();
        break;
    case KI_REQ_SINGLE_STEP: {
        std::vector<int32_t> step{kKIStepBlock, 1, 0};
        if (CKIMessageReceiver* receiver = m_Natives.GetReceiver())
            receiver->HandleMessage(step);
        for (int32_t slot = 0; slot < KI_PLAYERS; ++slot) {
            CKIEngine* engine = GetEngine(slot);
            if (!engine)
                continue;
            // A width of 1 gives each handle at most one Run call. RunSlice is called directly,
            // past the hold test in Tick, so the budget has to be reset here. The old width must
            // be put back because the engine keeps using and saving it.
            const int32_t steps = engine->GetSchrittweite();
            engine->SetSchrittweite(1);
            engine->ResetStepBudget();
            engine->RunSlice(20);
            engine->SetSchrittweite(steps);
            if (slot == m_iDebugPlayer)
                RequestDebugTarget();
        }
        break;
    }
    case KI_REQ_PAUSE_CYCLE: {
        // 0 and 2 swap, and so do 1 and 3. The range check below keeps other values from indexing
        // outside the table.
        static constexpr int32_t kNext[4] = {2, 3, 0, 1};
        if (m_iKiPaused >= 0 && m_iKiPaused < 4)
            m_iKiPaused = kNext[m_iKiPaused];
        std::vector<int32_t> cycle{kKICycleBlock, 1, 0};
        if (CKIMessageReceiver* receiver = m_Natives.GetReceiver())
            receiver->HandleMessage(cycle);
        for (int32_t slot = 0; slot < KI_PLAYERS; ++slot) {
            if (CKIEngine* engine = GetEngine(slot)) {
                engine->Tick(1, 20);
                RequestDebugTarget();
            }
        }
        break;
    }
    case KI_REQ_PAUSE:
        m_iKiPaused = 1;
        break;
    case KI_REQ_SELECT: {
        if (!hasHandleParams)
            break;
        // Put back below even when the handle is not found; an exit added in between would leave
        // the value at 2. The earlier target stays selected unless the new handle exists.
        const int32_t paused = m_iKiPaused;
        m_iKiPaused = 2;
        if (FindDebugHandle(param(1), param(3))) {
            m_iDebugPlayer = param(1);
            m_iDebugModule = param(2);
            m_iDebugHandle = param(3);
            ReplyHandleState();
        }
        m_iKiPaused = paused;
        break;
    }
    case KI_REQ_RUN_TICK:
        for (int32_t slot = 0; slot < KI_PLAYERS; ++slot) {
            if (CKIEngine* engine = GetEngine(slot)) {
                // Three slices of 20 / 3 = 6 each.
                engine->Tick(3, 20);
                RequestDebugTarget();
            }
        }
        break;
    case KI_REQ_ADD_WATCH: {
        CKIModuleObject* module = block.size() >= 7 ? FindDebugHandle(param(1), param(3)) : nullptr;
        if (!module)
            break;
        const int32_t paused = m_iKiPaused;
        m_iKiPaused = 2;
        // Words 3 to 6 hold the four plain parameters, so the texts start at word 7, expression
        // before value. If either does not fit, no watch is added.
        size_t i = 7;
        std::string expression;
        std::string value;
        if (ReadKITextParameter(block, i, expression) && ReadKITextParameter(block, i, value))
            module->AddWatch(std::make_unique<CKIWatchCondition>(expression, param(4), value));
        m_iKiPaused = paused;
        break;
    }
    case KI_REQ_ADD_BREAKPOINT: {
        CKIModuleObject* module = block.size() >= 7 ? FindDebugHandle(param(1), param(3)) : nullptr;
        if (!module)
            break;
        const int32_t paused = m_iKiPaused;
        m_iKiPaused = 2;
        module->AddBreakpoint(param(4));
        m_iKiPaused = paused;
        break;
    }
    case KI_REQ_REMOVE_BREAKPOINT:
        if (CKIModuleObject* module = block.size() >= 7 ? FindDebugHandle(param(1), param(3)) : nullptr)
            module->RemoveBreakpoint(param(4));
        break;
    case KI_REQ_LIST_HANDLES:
        // No pause per handle: the game thread must not sleep for the debugger.
        for (int32_t slot = 0; slot < KI_PLAYERS; ++slot) {
            CKIEngine* engine = GetEngine(slot);
            if (!engine)
                continue;
            // Each handle is reported as a started event, in the same form EnterHandle sends, so
            // the debugger can read both alike.
            for (int32_t handle : engine->GetHandleIds())
                OnDebuggerMessage({0, KI_EVENT_HANDLE_STARTED, 3, slot, engine->GetHandle(handle)->GetModuleID(), handle});
        }
        break;
    case KI_REQ_PAUSE_TOGGLE: {
        // 0 and 3 swap, and so do 1 and 2.
        static constexpr int32_t kToggle[4] = {3, 2, 1, 0};
        if (m_iKiPaused >= 0 && m_iKiPaused < 4)
            m_iKiPaused = kToggle[m_iKiPaused];
        break;
    }
    case KI_REQ_WAKE:
        if (CKIModuleObject* module = hasHandleParams ? FindDebugHandle(param(1), param(3)) : nullptr)
            module->Innermost().SetPauseCounter(0);
        break;
    case KI_REQ_CLOSE:
        // The first engine found ends the loop, so the connections are closed once, and not at all
        // when no engine exists.
        for (int32_t slot = 0; slot < KI_PLAYERS; ++slot) {
            if (HasEngine(slot)) {
                CloseConnections();
                break;
            }
        }
        break;
    default:
        // Events: shown to a debugger that listens.
        if (id >= 2100 && id <= 2400 && m_bCollectReplies) {
            // The three header words are reduced to the id: {0, 2100, 2, 5, 7} becomes "EVENT 2100
            // 5 7".
            std::string line = "EVENT " + std::to_string(id);
            for (size_t k = 3; k < block.size(); ++k)
                line += " " + std::to_string(block[k]);
            Reply(line);
        }
        break;
    }
    return 0;
}

void CKIControl::UploadModule(const std::vector<int32_t>& block)
{
    if (m_UploadFolder.empty()) {
        Reply("REFUSED 1350 uploads off");
        return;
    }
    const int32_t n = block.size() >= 3 ? block[2] : 0;
    // n counts the module id and the data words and may not claim more than the block holds. In
    // {0, request, 3, 7, a, b} the id is 7 and two data words follow, which makes eight bytes.
    if (block.size() < 4 || n < 1 || static_cast<size_t>(n) > block.size() - 3) {
        Reply("REFUSED 1350 short block");
        return;
    }
    const int32_t id = block[3];
    const size_t words = static_cast<size_t>(n - 1);
    // Tested before memory is taken for the bytes and before the id becomes part of a file name.
    if (id < 0 || id > kKIUploadIdMax || words * 4 > m_UploadMaxBytes) {
        Reply("REFUSED 1350 id or size");
        return;
    }
    const int32_t paused = m_iKiPaused;
    m_iKiPaused = 2;
    std::vector<uint8_t> bytes(words * 4);
    for (size_t w = 0; w < words; ++w) {
        // Lowest byte first: 0x04030201 becomes the bytes 1, 2, 3, 4. The unsigned type keeps the
        // shifts free of sign bits.
        const uint32_t word = static_cast<uint32_t>(block[4 + w]);
        for (int b = 0; b < 4; ++b)
            bytes[w * 4 + static_cast<size_t>(b)] = static_cast<uint8_t>(word >> (8 * b));
    }
    // Parsed before it is kept: a file the loader refuses is not written.
    CKIModuleObject probe(nullptr, "", "", "", "", id, 0);
    const bool parses = probe.LoadModuleData(bytes.data(), bytes.size());
    const std::filesystem::path folder(m_UploadFolder);
    const std::filesystem::path target = folder / (std::to_string(id) + ".mod");
    std::error_code error;
    if (!parses) {
        Reply("REFUSED 1350 not a module");
    } else if (std::filesystem::exists(target, error)) {
        Reply("REFUSED 1350 exists");
    } else {
        std::filesystem::create_directories(folder, error);
        // Written under a second name and then renamed, so the .mod name does not show a file that
        // is still being written.
        const std::filesystem::path temporary = folder / (std::to_string(id) + ".mod.tmp");
        bool written = false;
        {
            // The inner block ends the stream's life, so the file is closed before the rename.
            std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            written = static_cast<bool>(out);
        }
        if (written)
            std::filesystem::rename(temporary, target, error);
        if (!written || error) {
            std::filesystem::remove(temporary, error);
            Logger().Warning("KI-Debugger: Modul %d konnte nicht geschrieben werden\n", id);
            Reply("REFUSED 1350 write failed");
        } else {
            Reply("UPLOADED " + std::to_string(id));
        }
    }
    // The branches above all come together here; a return added among them would leave the value
    // at 2.
    m_iKiPaused = paused;
}
