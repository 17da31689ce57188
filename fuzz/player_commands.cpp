// Random command blocks from random senders into a running headless game: the executor must
// refuse or carry out each of them without reading or writing outside its buffers, and the
// game must go on ticking afterwards.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/ValueArray.h"
#include "game/GameEngine.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerCastle.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/PlayerUpgrades.h"
#include "objects/MessageBlock.h"
#include "objects/PlayerCommandIds.h"

namespace {
// The GUIDs here must agree with those used for the default values, the toolbar text, the project
// catalogue and the created objects below.
constexpr const char* kTypes = "GUID 5101\nNAME Soldat\nVALUEID 100 0 0 196608\nPROPID 0\nVALUEID 10001 0 0 1\n"
                               "PROPID 16\nPROPID 17\nPROPID 18\n"
                               "GUID 5102\nNAME Arbeiter\nVALUEID 100 0 0 327680\nPROPID 0\nPROPID 7\nPROPID 8\nPROPID 45\n"
                               "GUID 5201\nNAME Haus\nVALUEID 100 0 0 2621440\nPROPID 3\nPROPID 23\n"
                               "GUID 5301\nNAME Baum\nVALUEID 100 0 0 2097408\nPROPID 4\n"
                               "GUID 5401\nNAME Gold\nVALUEID 100 0 0 8389120\nPROPID 6\n";
constexpr int32_t kTile = 128;
constexpr int32_t kMap = 32;
// A parameter word with this tag names the object with the index in its low byte.
constexpr uint32_t kHandleTag = 0x7F000000u;
// Bounds the work for one input: bytes after the 64th command are ignored.
constexpr size_t kMaxCommands = 64;
// Used as a modulus, so a command carries 0 to 39 parameters.
constexpr int32_t kMaxParams = 40;

// Sets the default values of one GUID from pairs of value id and integer. The finished array is
// moved into the config store, which owns it from then on.
void Defaults(CHandleManager& hm, GUID guid, std::initializer_list<std::pair<int32_t, int32_t>> values)
{
    auto array = std::make_unique<CValueArray>();
    for (const auto& [id, value] : values) {
        auto entry = std::make_unique<CValueEntry>();
        entry->SetInt(value);
        array->SetAt(static_cast<uint32_t>(id), std::move(entry));
    }
    hm.GetConfigStore().SetDefaultData(guid, std::move(array));
}

// Takes the input apart byte by byte. Past the end it yields zeros instead of failing, so a
// command cut short is still complete, with its missing parameters zero.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
    bool More() const { return pos < size; }
    uint8_t Byte() { return pos < size ? data[pos++] : 0; }
    int32_t Word()
    {
        // Little-endian, put together unsigned so that no shift reaches a sign bit. The bytes 02
        // 00 00 7F give 0x7F000002, which the command loop takes as a reference to object 2.
        uint32_t w = 0;
        for (int i = 0; i < 4; ++i)
            w |= static_cast<uint32_t>(Byte()) << (8 * i);
        return static_cast<int32_t>(w);
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A new game for each input, so that what one input's commands change cannot affect the next
    // and a failure can be repeated from its input alone.
    CGameEngine engine;
    CHandleManager& hm = *engine.GetHandleManager();
    const int32_t capacities[HANDLE_LIST_COUNT] = {40, 40, 40, 40, 40, 40, 40, 40, 20, 20, 20};
    hm.InitLevel(capacities, kMap, kMap, kTile, kTile, kTile, "");
    hm.GetTypeCatalog().ReadText(kTypes);
    hm.GetUpgrades().UpgradeBits().LoadText("bit 0 = 1");
    hm.GetEconomy().Toolbar().ReadText("GUID 5201\nBUTTONID 1\nBUTTONMSG 5101\nMAKE_MSG\nREQUIRED_GUID 5201\nENDGUID\n");
    Defaults(hm, 5101, {{13, 1}, {14, 100}, {22, 1}, {34, 10}});
    Defaults(hm, 5102, {{14, 50}, {22, 1}, {34, 5}});
    Defaults(hm, 5201, {{14, 500}, {34, 50}, {11, 20}, {27, 5}});
    Defaults(hm, 9101, {{114, 10}, {34, 30}});
    engine.GetProjectCatalog().LoadText("OBJ_NAME \"Soldat\"\nOBJ_GUID 5101\nOBJ_UPGRADES\n{\nUPG_GUID 9101\n}\n");
    for (int32_t p = 0; p < 8; ++p)
        for (int32_t r = 0; r < PLAYER_RESOURCE_COUNT; ++r)
            engine.GetPlayer(p)->AddResource(r, 300);

    // Castle lots of players 0 and 1, so that the castle planning commands reach their checks.
    hm.Castle().Lots().SetupLot(0, 0, 2, 20, 3, 3);
    hm.Castle().Lots().SetupLot(1, 1, 14, 20, 3, 3);

    // Ids are kept, not pointers, because an id fits into a parameter word.
    std::vector<HID> handles;
    const GUID kinds[] = {5101, 5102, 5201, 5301, 5401};
    // The five kinds take turns. Trees and resources go to their own lists, the others to list i %
    // 3: object 5 is again a 5101, but in list 2, at tile 7, 4.
    for (int32_t i = 0; i < 12; ++i) {
        CreateHandleRequest request;
        request.flags = CREATE_VALID | CREATE_HAS_POSITION | CREATE_LIST_CHOSEN;
        request.guid = kinds[i % 5];
        request.handleList = i % 5 == 3 ? HANDLE_LIST_TREES : i % 5 == 4 ? HANDLE_LIST_RESOURCES : i % 3;
        request.position = Vector3(static_cast<float>(kTile * (2 + i)), 0.0f, static_cast<float>(kTile * (3 + i % 4)));
        if (CHandle* h = hm.CreateHandle(request, ""))
            handles.push_back(h->GetHID());
    }

    Reader in{data, size};
    // The end of the data is checked only between commands; within one, the reader fills up with
    // zeros.
    for (size_t n = 0; n < kMaxCommands && in.More(); ++n) {
        const int32_t sender = static_cast<int32_t>(in.Byte() % 10) - 2; // -2..7: bad, the game, players
        // Follows from the sender: -1, 1, 3, 5 and 7 play a network game, the even ones do not.
        hm.GetEconomy().Settings().m_IsNetworkGame = (sender & 1) != 0;
        // The range reaches one id below PCMD_FIRST, so that an id outside the commands is tried
        // too.
        const int32_t id = PCMD_FIRST - 1 + static_cast<int32_t>(in.Byte() % (PCMD_COUNT + 2));
        const int32_t count = in.Byte() % kMaxParams;
        CMessageBlock block = CMessageBlock::WithCount(id, count);
        for (int32_t i = 0; i < count; ++i) {
            int32_t word = in.Word();
            // With 12 objects, 0x7F00000E picks index 14 % 12 = 2. Words without the tag pass
            // unchanged. The empty check also prevents a remainder by zero.
            if ((static_cast<uint32_t>(word) & 0xFF000000u) == kHandleTag && !handles.empty())
                word = handles[(static_cast<uint32_t>(word) & 0xFFu) % handles.size()];
            block.SetParam(i, word);
        }
        hm.Commands().ExecuteCommandFrom(block, sender, (n & 1) == 0, false);
        // Ticks come after commands 7, 15, 23 and so on, so up to eight commands pile up before
        // the game acts on them.
        if (n % 8 == 7) {
            hm.DoGameTick(100);
            hm.GetEconomy().DoEconomyTick();
        }
    }
    // Lets the game act on commands left since the last group of eight. An input without any
    // commands still ticks once.
    hm.DoGameTick(100);
    hm.GetEconomy().DoEconomyTick();
    return 0;
}
