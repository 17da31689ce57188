// The icons drawn over the objects in the main pass: experience ranks for own and visible enemy
// objects, and health bars and control-group numbers while the handle-info key is held; none
// in a cinema scene. The icons come from data/icons/ as the handle manager loads them.
#include "objects/HandleManagerEconomy.h"
#include "objects/HandleManagerWorld.h"
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "render/handles/HandleView.h"
#include "support/RecordingGfxSystem.h"
#include "WorldScene.h"
#include "app/RenderPasses.h"
#include "behaviours/Property.h"
#include "objects/PropertyIds.h"
#include "engine/device/TextureEntry.h"
#include "game/GameFeedback.h"
#include "game/Player.h"
#include "platform/GfxDeviceBase.h"
#include "platform/MessageBox.h"
#include "platform/NullGraphicsDevice.h"
#include "engine/models/ModelManager.h"
#include "render/handles/HandleListDrawing.h"
#include "render/handles/HandleDrawing.h"
#include "support/GameFolder.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"
#include "world/ByteGrid.h"
#include "support/HandleProbe.h"

namespace overhead_icons_test {

using worldscene::CWorldScene;
// The size is shared by the null device and the vertex-keeping device below, whose aspect factor
// is height over width: 240 / 320 = 0.75.
constexpr int kWidth = 320;
constexpr int kHeight = 240;
// Log lines are matched against this from their first character, so a draw with another primitive
// type, count or stride is not counted. That keeps the models' own draws out of the quad counts.
constexpr const char* kQuad = "DrawPrimitiveUP(5, 2, stride 28)";
// MainPass takes the text between this prefix and the last character of the line as the size of
// the bound texture.
constexpr const char* kSetTexture = "SetTexture(0, ";

std::unique_ptr<CRenderDevice> NullDevice()
{
    return worldscene::MakeNullDevice(kWidth, kHeight);
}

// The icons of the passes drawing the manager's objects; none while nothing is drawn.
using IconGetter = TextureEntry* (CHandleListDrawing::*)(int32_t) const;
// The getter comes in as a member pointer, so one null check serves the rank, digit and bond-slave
// icons. Without attached passes the answer is null, which the headless test and the detaching at
// the end of the demo data test rely on.
TextureEntry* Icon(const CHandleManager& hm, IconGetter icon, int32_t n)
{
    const CHandleListDrawing* passes = HandleListDrawingOf(hm);
    return passes ? (passes->*icon)(n) : nullptr;
}
TextureEntry* RankIcon(const CHandleManager& hm, int32_t rank) { return Icon(hm, &CHandleListDrawing::GetRankIcon, rank); }
TextureEntry* DigitIcon(const CHandleManager& hm, int32_t digit) { return Icon(hm, &CHandleListDrawing::GetDigitIcon, digit); }
TextureEntry* BondSlaveIcon(const CHandleManager& hm, int32_t task)
{
    return Icon(hm, &CHandleListDrawing::GetBondSlaveIcon, task);
}
// This getter takes no index and so does not fit IconGetter; it repeats the null check for the
// same reason.
TextureEntry* HealthBar(const CHandleManager& hm)
{
    const CHandleListDrawing* passes = HandleListDrawingOf(hm);
    return passes ? passes->GetHealthBarTexture() : nullptr;
}

// Icons of sizes that name them in the device's call log: rank r is 4 x 2^r, digit d 8 x 2^d.
std::string RankSize(int32_t rank)
{
    // Rank 3 gives "4x8" and rank 8 gives "4x256". The width tells the kind of icon and the height
    // tells which one, so a single string in the log identifies the picture.
    return "4x" + std::to_string(1 << rank);
}
std::string DigitSize(int32_t digit)
{
    // Digit 0 gives "8x1" and digit 9 gives "8x512", the tallest picture written here.
    return "8x" + std::to_string(1 << digit);
}
// Builds an uncompressed 32-bit Targa in memory: an 18-byte header, then width x height opaque
// white pixels of four bytes. Only the size matters to the tests, so the pixels are all alike.
std::string Targa(int width, int height)
{
    std::string file(18, '\0');
    file[2] = 2;
    // Width and height are stored low byte first. The high byte is needed: a height of 512 for
    // digit 9 is stored as 0 and 2, and would read as 0 from the low byte alone.
    file[12] = char(width), file[13] = char(width >> 8), file[14] = char(height), file[15] = char(height >> 8);
    file[16] = 32;
    file.append(size_t(width) * size_t(height) * 4, '\xFF');
    return file;
}
// Bond-slave task k shows the picture of its file, 16 x 2^j; the stop picture (j = 0) twice.
const char* const kBondSlaveFiles[] = {"leib_stop", "leib_holz", "leib_stein", "leib_erz", "",
                                       "leib_l\xC3\xB6schen", "leib_reparieren", "leib_bauen", "leib_pech"};
std::string BondSlaveSize(int32_t task)
{
    // Task 4 has an empty name in the table and shares the picture of task 0, so both give "16x1";
    // task 3 gives "16x8".
    return "16x" + std::to_string(1 << (task == 4 ? 0 : task));
}
// The health bar's picture, a 24-bit bitmap.
const std::string kBarFile = "data/textures/selektion/balken.bmp";
// This is how the bitmap written by WriteIcons appears in the call log. No icon is 2 wide, so the
// bar cannot be taken for a rank, a digit or a task.
const std::string kBar = "2x8";
// Builds an uncompressed bitmap: a 14-byte file header, a 40-byte info header and the rows of grey
// pixels. For 2 x 8 that makes 54 + 8 * 8 = 118 bytes.
std::string Bitmap(int width, int height)
{
    // Bitmap rows are padded to a multiple of four bytes: a width of 2 needs 6 bytes and takes (6
    // + 3) & ~3 = 8. The file size and the pixel size below both count the padded rows.
    const int row = (width * 3 + 3) & ~3;
    std::string file(54, '\0');
    // Writes the lowest byte first, as the bitmap headers require, whatever the byte order of the
    // machine.
    auto put = [&](size_t at, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            file[at + size_t(i)] = char(v >> (8 * i));
    };
    file[0] = 'B', file[1] = 'M';
    // In order: file size, offset of the pixels, size of the info header, width, height, planes,
    // bits per pixel and size of the pixel data. The bytes not written stay zero from the string's
    // construction.
    put(2, uint32_t(54 + row * height), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, uint32_t(width), 4);
    put(22, uint32_t(height), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    put(34, uint32_t(row * height), 4);
    file.append(size_t(row) * size_t(height), '\x80');
    return file;
}
// Every icon but the named one.
void WriteIcons(const ScratchFolder& folder, const std::string& missing = "")
{
    // The asserts below leave this function alone on a failed write; the calling test goes on with
    // the failure recorded. The missing file must be named by its full relative path, exactly as
    // it is put together here.
    char name[64];
    for (int32_t task = 0; task < 9; ++task) {
        const std::string file = std::string("data/icons/") + kBondSlaveFiles[task] + ".tga";
        // Task 4 has no file of its own, so nothing is written for it.
        if (task != 4 && file != missing) {
            ASSERT_TRUE(folder.Write(file, Targa(16, 1 << task)));
        }
    }
    if (kBarFile != missing) {
        ASSERT_TRUE(folder.Write(kBarFile, Bitmap(2, 8)));
    }
    for (int32_t rank = 1; rank <= 8; ++rank) {
        // Ranks are numbered with two digits and start at 1, as in erfahrung03.tga; the digit
        // files below use one digit and start at 0.
        std::snprintf(name, sizeof name, "data/icons/erfahrung%02d.tga", rank);
        if (name != missing) {
            ASSERT_TRUE(folder.Write(name, Targa(4, 1 << rank)));
        }
    }
    for (int32_t digit = 0; digit <= 9; ++digit) {
        std::snprintf(name, sizeof name, "data/icons/zahl_%d.tga", digit);
        if (name != missing) {
            ASSERT_TRUE(folder.Write(name, Targa(8, 1 << digit)));
        }
    }
}

// Stands in for the game's front end. The engine is handed a plain pointer to it, so it has to
// outlive that use; the fixture declares it before the scene and takes it off again in TearDown.
class HeldKeys : public IGameFrontEnd {
public:
    std::u16string GetText(int32_t) const override { return {}; }
    bool IsKeyHeld(const char* command) const override
    {
        // The command is compared by its text, not by its pointer. Every other command counts as
        // not held, so showInfo switches just the one key the display asks for.
        return showInfo && std::strcmp(command, "KD_SHOWHANDLEINFO") == 0;
    }
    bool showInfo = false;
};

// Stores the object as the player's control group the way the group key does.
void PutInGroup(CHandleManager& hm, int32_t player, CHandle* object, int32_t group)
{
    // The group is stored from the current selection, so the selection is emptied first to hold
    // this object alone and emptied again so that nothing stays selected in the frames that
    // follow. The last check makes sure the player's record really finds the object in that group.
    CPlayer* record = hm.GetGameEngine()->GetPlayer(player);
    ASSERT_NE(record, nullptr);
    hm.GetSelection().ClearSelection();
    hm.GetSelection().SelectHandleByHID(object->GetHID());
    record->StoreGroup(group);
    hm.GetSelection().ClearSelection();
    ASSERT_EQ(record->FindGroupOfHID(object->GetHID()), group);
}

// The log travels along only to be printed when a check fails. MainPass raises quads and appends
// to textures together, so their counts agree.
struct Frame {
    std::string log;
    int quads = 0;
    // The stage-0 texture of every quad in order: "WxH" or "none".
    std::vector<std::string> textures;
};

// Gives each test a scene on a null device, with icon files whose sizes identify them. Tests set
// the object's state, call MainPass and compare the sequence of textures with the one they expect.
class OverheadIcons : public ::testing::Test {
protected:
    // The table tests call this again for every row to get a fresh scene, on top of the call the
    // framework makes. It therefore has to take down whatever an earlier call left before building
    // anything.
    void SetUp() override
    {
        SetMessageBoxesSuppressed(true);
        // Users go before what they use: the scene was built on the device's pointer, and the
        // working folder must be left before the scratch folder it points into is released.
        scene.reset();
        device.reset();
        workingFolder.reset();
        folder.reset();
        // The icons are loose files of the working folder, as in a game folder.
        folder = std::make_unique<ScratchFolder>("overhead_icons");
        WriteIcons(*folder);
        // The icons are opened by relative paths, so the working folder has to be switched before
        // the scene is built and loads them.
        workingFolder = std::make_unique<ScopedWorkingFolder>(folder->Absolute());
        device = NullDevice();
        ASSERT_TRUE(device);
        scene = std::make_unique<CWorldScene>(device.get());
        ASSERT_TRUE(scene->Ready());
        hm().GetGameEngine()->SetFrontEnd(&keys);
        keys.showInfo = false;
    }
    void TearDown() override
    {
        // TearDown also runs when an assert stopped SetUp early, and then there may be no scene to
        // take the front end from.
        if (scene)
            hm().GetGameEngine()->SetFrontEnd(nullptr);
        scene.reset();
        device.reset();
        workingFolder.reset();
        folder.reset();
    }
    CHandleManager& hm() { return scene->Handles(); }
    // Sets 60 of 100 hit points, a fill of 0.6. An object without this call shows no health bar,
    // as the missing-icon test below counts on.
    static void Wound(CHandle* object)
    {
        CHandleValues& values = object->GetValues();
        values.SetUsed(VALUE_HITPOINTS, true);
        values.SetHasCur(VALUE_HITPOINTS, true);
        values.AddModifier(VALUE_HITPOINTS, 100, false, 0);
        values.SetCurrent(VALUE_HITPOINTS, 60);
    }
    // Only present sight follows the argument; every cell is marked as discovered either way. With
    // false the map is explored but lies under fog, which is what the "under fog" rows need.
    void SeeEverything(bool seen)
    {
        for (int32_t z = 0; z < worldscene::kMapTiles; ++z)
            for (int32_t x = 0; x < worldscene::kMapTiles; ++x) {
                hm().World().GetFOGVisible()->Set(x, z, seen ? 0xFF : 0);
                hm().World().GetFOGDiscovered()->Set(x, z, 0xFF);
            }
    }
    // The main pass alone, after a frame has placed the camera and built the render lists.
    Frame MainPass()
    {
        scene->DrawFrame(500);
        // A method that returns a value cannot use ASSERT, so the null check is followed by an
        // early return of the empty frame.
        auto* base = dynamic_cast<CGfxDeviceBase*>(device->GetD3DDevice());
        EXPECT_NE(base, nullptr);
        Frame frame;
        if (!base)
            return frame;
        // Drops the calls of the whole frame above, so the log holds the single pass that follows.
        base->ClearLog();
        CHandleView(hm()).RenderHandles(RENDERPASS_MAIN);
        // The name carries over from quad to quad: the two quads of the health bar are both
        // recorded as "2x8" even if the texture is set only once for them.
        std::string texture = "none";
        for (const std::string& line : base->GetLog()) {
            frame.log += line + "\n";
            // For "SetTexture(0, 4x8)", 18 characters less 14 of prefix and 1 for the closing
            // bracket leave "4x8".
            if (line.rfind(kSetTexture, 0) == 0)
                texture = line.substr(std::strlen(kSetTexture), line.size() - std::strlen(kSetTexture) - 1);
            if (line.rfind(kQuad, 0) == 0) {
                ++frame.quads;
                frame.textures.push_back(texture);
            }
        }
        return frame;
    }

    // Members are destroyed from the last to the first, so this order matches the one in TearDown:
    // scene, device, working folder, scratch folder.
    HeldKeys keys;
    std::unique_ptr<ScratchFolder> folder;
    std::unique_ptr<ScopedWorkingFolder> workingFolder;
    std::unique_ptr<CRenderDevice> device;
    std::unique_ptr<CWorldScene> scene;
};

// The rows show that own ranks appear even under fog or masked, while an enemy's need a visible
// cell and no mask. Death removes the rank but not the bar, a house gets no bar, and a group
// number goes only with the local player's own object. A cinema scene removes them all.
TEST_F(OverheadIcons, RankIconsAndHeldKeyDisplayGoToTheRightObjects)
{
    enum Who { Soldier, House };
    struct Case {
        const char* name;
        Who who;
        bool own;
        int32_t rank;
        // Zero leaves the object's status as the scene made it.
        uint32_t status;
        bool cellVisible;
        bool keyHeld;
        int32_t group;  // control group of the local player holding the object, -1 none
        bool cinemaScope;
        // The textures of the quads in drawing order; the health bar is two quads.
        std::vector<std::string> textures;
    };
    const std::string bar = kBar;
    const Case cases[] = {
        {"own, no rank", Soldier, true, 0, 0, true, false, -1, false, {}},
        {"own, rank 3", Soldier, true, 3, 0, true, false, -1, false, {RankSize(3)}},
        {"own, rank 8, key held", Soldier, true, 8, 0, true, true, -1, false, {RankSize(8), bar, bar}},
        {"own, no rank, key held", Soldier, true, 0, 0, true, true, -1, false, {bar, bar}},
        {"own, rank 2, under fog", Soldier, true, 2, 0, false, false, -1, false, {RankSize(2)}},
        {"own, rank 2, masked", Soldier, true, 2, STATUS_MASKED, true, false, -1, false, {RankSize(2)}},
        {"own, rank 2, dead, key held", Soldier, true, 2, STATUS_DIED, true, true, -1, false, {bar, bar}},
        {"enemy, rank 2, in sight", Soldier, false, 2, 0, true, false, -1, false, {RankSize(2)}},
        {"enemy, rank 2, under fog", Soldier, false, 2, 0, false, false, -1, false, {}},
        {"enemy, rank 2, masked", Soldier, false, 2, STATUS_MASKED, true, false, -1, false, {}},
        {"enemy, rank 2, key held", Soldier, false, 2, 0, true, true, -1, false, {RankSize(2), bar, bar}},
        {"own house, rank 1, key held", House, true, 1, 0, true, true, -1, false, {RankSize(1)}},
        {"own, group 4, key held", Soldier, true, 0, 0, true, true, 4, false, {bar, bar, DigitSize(4)}},
        {"own, rank 5, group 0, key held", Soldier, true, 5, 0, true, true, 0, false,
         {RankSize(5), bar, bar, DigitSize(0)}},
        {"own, group 9, key not held", Soldier, true, 0, 0, true, false, 9, false, {}},
        {"enemy in a local group, key held", Soldier, false, 0, 0, true, true, 3, false, {bar, bar}},
        {"own, rank 3, group 2, cinema scene", Soldier, true, 3, 0, true, true, 2, true, {}},
        {"enemy, rank 2, cinema scene", Soldier, false, 2, 0, true, false, -1, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Ranks, status, groups and the cinema switch would otherwise carry over from one row to
        // the next.
        SetUp();
        CHandle* object = c.who == Soldier ? scene->m_Soldier : scene->m_House;
        ASSERT_NE(object, nullptr);
        const int32_t owner = object->GetHandleList();
        // To make the object an enemy, the local player becomes the next one instead of changing
        // the owner. The remainder keeps the number within 0 to 7: owner 7 gives local player 0.
        const int32_t local = c.own ? owner : (owner + 1) % 8;
        hm().SetLocalPlayer(local);
        if (c.group >= 0)
            PutInGroup(hm(), local, object, c.group);
        hm().GetGameEngine()->SetCinemaScope(c.cinemaScope);
        hm().GetFog().SetDebugShowMode(1);
        SeeEverything(c.cellVisible);
        Wound(object);
        // The rank is written directly, so the row tests the drawing and not how a rank is earned.
        HandleProbe(*object).m_LastExperienceRank = c.rank;
        if (c.status)
            object->SetStatus(c.status, true);
        keys.showInfo = c.keyHeld;
        const Frame frame = MainPass();
        EXPECT_EQ(frame.textures, c.textures) << frame.log;
    }
}

// The rank, the wound, the group and the held key stay set throughout, so the switch alone
// accounts for the change from no quads to "4x128", "2x8", "2x8", "8x64".
TEST_F(OverheadIcons, IconsComeBackWhenTheCinemaSceneEnds)
{
    CHandle* soldier = scene->m_Soldier;
    hm().SetLocalPlayer(soldier->GetHandleList());
    PutInGroup(hm(), soldier->GetHandleList(), soldier, 6);
    HandleProbe(*soldier).m_LastExperienceRank = 7;
    Wound(soldier);
    keys.showInfo = true;
    CGameEngine& game = *hm().GetGameEngine();
    game.SetCinemaScope(true);
    EXPECT_EQ(MainPass().quads, 0);
    game.SetCinemaScope(false);
    // The scene showed the whole map; back to the fog of war, which hides nothing of one's own.
    EXPECT_EQ(hm().GetFog().GetShowMode(), 0);
    const Frame frame = MainPass();
    EXPECT_EQ(frame.textures, (std::vector<std::string>{RankSize(7), kBar, kBar, DigitSize(6)})) << frame.log;
}

TEST_F(OverheadIcons, RankIconAndHealthBarDrawInTheirOwnStates)
{
    Wound(scene->m_Soldier);
    HandleProbe(*scene->m_Soldier).m_LastExperienceRank = 4;
    hm().SetLocalPlayer(scene->m_Soldier->GetHandleList());
    hm().GetFog().SetDebugShowMode(1);
    SeeEverything(true);
    keys.showInfo = true;
    const Frame frame = MainPass();
    ASSERT_EQ(frame.quads, 3) << frame.log;
    EXPECT_EQ(frame.textures, (std::vector<std::string>{RankSize(4), kBar, kBar})) << frame.log;
    // The rank icon comes first in the icon state, then the bar in the font state.
    const size_t icon = frame.log.find(kQuad);
    // The second quad is the first of the bar's two; the search starts one character on so as not
    // to find the rank icon again.
    const size_t bar = frame.log.find(kQuad, icon + 1);
    ASSERT_NE(bar, std::string::npos);
    // Returns the last state block line that starts before the given position, without its line
    // break, or an empty string if there is none. Comparing the texts compares the blocks, since
    // the argument is part of the line.
    auto blockBefore = [&](size_t at) {
        const size_t b = frame.log.rfind("ApplyStateBlock(", at);
        return b == std::string::npos ? std::string() : frame.log.substr(b, frame.log.find('\n', b) - b);
    };
    EXPECT_FALSE(blockBefore(icon).empty()) << frame.log;
    EXPECT_FALSE(blockBefore(bar).empty()) << frame.log;
    EXPECT_NE(blockBefore(icon), blockBefore(bar)) << frame.log;
    // Searches on from the second quad to the third and then past it, where nothing more may be
    // found. The assert on three quads above guarantees that the inner search succeeds.
    EXPECT_EQ(frame.log.find(kQuad, frame.log.find(kQuad, bar + 1) + 1), std::string::npos) << frame.log;
}

// The bond-slave behaviour as the overhead display asks it: free or not, and the task.
class CTaskProperty : public CProperty {
public:
    CTaskProperty(CHandle* owner, int32_t freeAnswer, int32_t task)
        : CProperty(owner), m_Free(freeAnswer), m_Task(task)
    {
    }
    // Nothing is read from the values, because both answers are already fixed by the constructor.
    bool Init(const CValueArray*, int32_t, bool) override { return true; }
    int32_t HandleMessage(CMessageBlock& msg) override
    {
        // The two questions are told apart by message id; every other message gets -1, the same
        // number that one row below uses as a task without an icon.
        if (msg.Id() == 0x052D)
            return m_Free;
        return msg.Id() == 0x022D ? m_Task : -1;
    }
    int32_t m_Free;
    int32_t m_Task;
};

TEST_F(OverheadIcons, BondSlaveShowsTheIconOfItsTask)
{
    struct Case {
        int32_t freeAnswer;
        int32_t task;
        bool shown;
    };
    std::vector<Case> cases;
    for (int32_t task = 0; task < 9; ++task)
        cases.push_back({0, task, true});
    // These two lie just outside the valid tasks 0 to 8, one on each side, and must leave the bar
    // alone without an icon.
    cases.push_back({0, -1, false});
    cases.push_back({0, 9, false});
    cases.push_back({1, 2, false});   // a free slave shows no task
    cases.push_back({2, 3, true});    // only 1 means free
    for (const Case& c : cases) {
        SCOPED_TRACE("free " + std::to_string(c.freeAnswer) + ", task " + std::to_string(c.task));
        SetUp();
        CHandle* soldier = scene->m_Soldier;
        hm().SetLocalPlayer(soldier->GetHandleList());
        hm().GetFog().SetDebugShowMode(1);
        SeeEverything(true);
        Wound(soldier);
        soldier->SetProperty(PROPERTY_BOND_SLAVE, std::make_unique<CTaskProperty>(soldier, c.freeAnswer, c.task));
        ASSERT_TRUE(soldier->HasProperty(PROPERTY_BOND_SLAVE, false));
        keys.showInfo = true;
        // The soldier has neither rank nor group here, so the two bar quads are followed at most
        // by the task icon: task 3 adds "16x8".
        std::vector<std::string> expected = {kBar, kBar};
        if (c.shown)
            expected.push_back(BondSlaveSize(c.task));
        const Frame frame = MainPass();
        EXPECT_EQ(frame.textures, expected) << frame.log;
        // Only while the key is held.
        keys.showInfo = false;
        // The second pass runs on the same scene with the same task and wound, so the released key
        // alone removes the bar and the icon.
        EXPECT_EQ(MainPass().quads, 0);
    }
}

// A null device that keeps the vertices and the stage-0 texture of every coloured draw.
class CVertexKeepingDevice final : public CRecordingDeviceBase {
public:
    using CRecordingDeviceBase::CRecordingDeviceBase;
    // The texture is kept as a bare address to compare with the expected one; it is not used to
    // reach the texture.
    struct Draw {
        std::vector<ColouredVertex> vertices;
        const void* texture;
    };
    std::vector<Draw> draws;

protected:
    // Draws with another vertex size or with indices are skipped, since their data could not be
    // read as a plain list of ColouredVertex.
    void OnDraw(const GfxDrawCall& call) override
    {
        if (call.stride != sizeof(ColouredVertex) || call.indices)
            return;
        // The texture is noted at the moment of the draw, because a later call may bind another
        // one to the stage.
        Draw d{{}, m_Textures[0]};
        for (uint32_t i = 0; i < call.vertexCount; ++i) {
            // The vertices arrive as raw bytes, so each one is copied out instead of being read
            // through a cast pointer.
            ColouredVertex v;
            std::memcpy(&v, call.vertices + size_t(i) * call.stride, sizeof v);
            d.vertices.push_back(v);
        }
        draws.push_back(d);
    }
};

using CVertexKeepingSystem = CRecordingGfxSystem<CVertexKeepingDevice>;

// SetUp's null device logs only calls and sizes, so this test replaces it with one that keeps the
// vertices, then checks colour, texture coordinates and edge lengths of both bar quads.
TEST_F(OverheadIcons, HealthBarQuadsCarryTheBarPictureAndTheFraction)
{
    NullGfxConfig config;
    config.displayMode = GfxDisplayMode{uint32_t(kWidth), uint32_t(kHeight), 60, D3DFMT_X8R8G8B8};
    auto system = std::make_unique<CVertexKeepingSystem>(config);
    // The pointer stays usable after the move below, because only the ownership passes to the
    // device; the object itself stays where it is.
    CVertexKeepingSystem* keeper = system.get();
    // The old scene was built on the old device, which the next assignment destroys, so the scene
    // has to go first.
    scene.reset();
    device = std::make_unique<CRenderDevice>(std::move(system));
    ASSERT_TRUE(device->Init(nullptr, 0, D3DDEVTYPE_HAL, kWidth, kHeight, false, false, true, 1));
    // This device does not come from MakeNullDevice, so its aspect, clipping planes and render
    // passes are set here, before the scene is built on it.
    device->m_AspectFactor = float(kHeight) / float(kWidth);
    device->m_NearPlane = 50.0f;
    device->m_FarPlane = 10000.0f;
    CRenderPasses::Define(*device, false);
    scene = std::make_unique<CWorldScene>(device.get());
    ASSERT_TRUE(scene->Ready());
    // The new scene has its own game engine; the front end given in SetUp went to the old one.
    hm().GetGameEngine()->SetFrontEnd(&keys);
    const TextureEntry* bar = HealthBar(hm());
    ASSERT_TRUE(bar && bar->texture);
    CHandle* soldier = scene->m_Soldier;
    Wound(soldier);  // 60 of 100
    scene->DrawFrame(500);
    ASSERT_NE(keeper->last, nullptr);
    // The frame's own coloured draws would otherwise come before the two of the bar.
    keeper->last->draws.clear();
    // showInfo is false here and the bar is still expected, so this direct call does not depend on
    // the held key.
    DrawOverheadDisplay(*soldier);
    const auto& draws = keeper->last->draws;
    ASSERT_EQ(draws.size(), 2u);
    // The background is opaque red over the full picture. The fill is opaque green and ends at u =
    // 60 / 100 = 0.6, so the picture is cut off at the fill's end and not squeezed into it.
    struct Quad {
        uint32_t colour;
        float u1;
    } quads[] = {{0xFFFF0000u, 1.0f}, {0xFF00FF00u, 0.6f}};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(draws[i].vertices.size(), 4u);
        EXPECT_EQ(draws[i].texture, static_cast<const void*>(bar->texture));
        // The corners come as left, right, left, right, the first pair with v = 0 and the second
        // with v = 1.
        const float u[4] = {0.0f, quads[i].u1, 0.0f, quads[i].u1};
        const float v[4] = {0.0f, 0.0f, 1.0f, 1.0f};
        for (size_t k = 0; k < 4; ++k) {
            EXPECT_EQ(draws[i].vertices[k].diffuse, quads[i].colour) << k;
            EXPECT_FLOAT_EQ(draws[i].vertices[k].u, u[k]) << k;
            EXPECT_FLOAT_EQ(draws[i].vertices[k].v, v[k]) << k;
        }
    }
    // Both start at the left end; the fill spans 0.6 of the background's 60 units.
    auto length = [](const ColouredVertex& a, const ColouredVertex& b) {
        // Lengths in space do not depend on how the quad is turned, so the checks need not know
        // the camera's direction.
        return std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y) + (b.z - a.z) * (b.z - a.z));
    };
    EXPECT_NEAR(length(draws[0].vertices[0], draws[0].vertices[1]), 60.0f, 1e-3f);
    // The fill is 60 * 0.6 = 36 units long; the next check ties its left corner to that of the
    // background.
    EXPECT_NEAR(length(draws[1].vertices[0], draws[1].vertices[1]), 36.0f, 1e-3f);
    EXPECT_NEAR(length(draws[0].vertices[0], draws[1].vertices[0]), 0.0f, 1e-3f);
    EXPECT_NEAR(length(draws[0].vertices[0], draws[0].vertices[2]), 8.0f, 1e-3f);
}

// The object has hit points and a group, so the bar would be drawn if its picture were there. One
// remaining quad shows that its absence does not hold back the group number.
TEST(OverheadIconFiles, NoBarPictureNoHealthBar)
{
    SetMessageBoxesSuppressed(true);
    ScratchFolder folder("overhead_icon_no_bar");
    WriteIcons(folder, kBarFile);
    ScopedWorkingFolder here(folder.Absolute());
    LogCapture log;
    auto device = NullDevice();
    ASSERT_TRUE(device);
    CWorldScene scene(device.get());
    ASSERT_TRUE(scene.Ready());
    CHandleManager& hm = scene.Handles();
    EXPECT_EQ(HealthBar(hm), nullptr);
    CHandle* soldier = scene.m_Soldier;
    CHandleValues& values = soldier->GetValues();
    values.SetUsed(VALUE_HITPOINTS, true);
    values.SetHasCur(VALUE_HITPOINTS, true);
    values.AddModifier(VALUE_HITPOINTS, 100, false, 0);
    values.SetCurrent(VALUE_HITPOINTS, 60);
    hm.SetLocalPlayer(soldier->GetHandleList());
    PutInGroup(hm, soldier->GetHandleList(), soldier, 2);
    scene.DrawFrame(500);
    auto* base = dynamic_cast<CGfxDeviceBase*>(device->GetD3DDevice());
    ASSERT_NE(base, nullptr);
    base->ClearLog();
    DrawOverheadDisplay(*soldier);
    int quads = 0;
    for (const std::string& line : base->GetLog())
        quads += line.rfind(kQuad, 0) == 0;
    EXPECT_EQ(quads, 1) << "the group number without the bar";
}

// Checks the real data in place of the size-coded icons: every picture must load at the expected
// size, and the getters must answer null outside their ranges.
TEST(OverheadIconFiles, TheDemoDataHoldsEveryIcon)
{
    SetMessageBoxesSuppressed(true);
    GameFolder folder("overhead_icon_files");
    ASSERT_TRUE(folder.HasArchive()) << "the demo_data target was not built";
    LogCapture log;
    auto device = NullDevice();
    ASSERT_TRUE(device);
    // The models use the device and the context uses both. As locals they go in reverse order, so
    // the game is gone before the context and the device last.
    CModelManager models(device.get());
    CRenderContext context(&models, device.get());
    CGameEngine game;
    CHandleManager& hm = *game.GetHandleManager();
    AttachHandleDrawing(hm, &context);
    // False for a missing entry, an entry without a texture, a failed size query or a size other
    // than 32 x 32, so a single check covers each of these failures.
    auto square = [&](const TextureEntry* icon) {
        uint32_t w = 0, h = 0;
        return icon && icon->texture && device->GetTextureSize(0, icon->texture, w, h) && w == 32 && h == 32;
    };
    for (int32_t rank = 1; rank <= 8; ++rank)
        EXPECT_TRUE(square(RankIcon(hm, rank))) << "rank " << rank;
    for (int32_t digit = 0; digit <= 9; ++digit)
        EXPECT_TRUE(square(DigitIcon(hm, digit))) << "digit " << digit;
    EXPECT_EQ(RankIcon(hm, 0), nullptr);
    EXPECT_EQ(RankIcon(hm, 9), nullptr);
    EXPECT_EQ(DigitIcon(hm, 10), nullptr);
    for (int32_t task = 0; task < 9; ++task)
        EXPECT_TRUE(square(BondSlaveIcon(hm, task))) << "task " << task;
    // The addresses are compared: tasks 0 and 4 must share one cache entry, not merely look alike.
    EXPECT_EQ(BondSlaveIcon(hm, 0), BondSlaveIcon(hm, 4));
    EXPECT_NE(BondSlaveIcon(hm, 0), BondSlaveIcon(hm, 1));
    EXPECT_EQ(BondSlaveIcon(hm, -1), nullptr);
    EXPECT_EQ(BondSlaveIcon(hm, 9), nullptr);
    uint32_t w = 0, h = 0;
    const TextureEntry* bar = HealthBar(hm);
    ASSERT_TRUE(bar && bar->texture);
    EXPECT_TRUE(device->GetTextureSize(0, bar->texture, w, h));
    EXPECT_EQ(w, 16u);
    EXPECT_EQ(h, 16u);
    // A picture that fails to load is logged with its path, as the missing-icon test below shows,
    // so the folder's name must not turn up in the log.
    EXPECT_FALSE(log.Contains("data/icons/")) << log.All();
    EXPECT_FALSE(log.Contains("balken")) << log.All();
    // Every reference goes back to the cache with the device.
    AttachHandleDrawing(hm, nullptr);
    EXPECT_EQ(BondSlaveIcon(hm, 0), nullptr);
    EXPECT_EQ(HealthBar(hm), nullptr);
}

TEST(OverheadIconFiles, AMissingIconIsLoggedAndNotDrawn)
{
    SetMessageBoxesSuppressed(true);
    ScratchFolder folder("overhead_icon_missing");
    WriteIcons(folder, "data/icons/zahl_7.tga");
    ScopedWorkingFolder here(folder.Absolute());
    // The capture has to exist before the scene, because the message is written while the scene
    // loads its icons.
    LogCapture log;
    auto device = NullDevice();
    ASSERT_TRUE(device);
    CWorldScene scene(device.get());
    ASSERT_TRUE(scene.Ready());
    CHandleManager& hm = scene.Handles();
    EXPECT_TRUE(log.Contains("Textur data/icons/zahl_7.tga konnte nicht geladen werden")) << log.All();
    EXPECT_EQ(DigitIcon(hm, 7), nullptr);
    EXPECT_NE(DigitIcon(hm, 6), nullptr);
    // The object of group 7 still shows its health bar, just without the number.
    CHandle* soldier = scene.m_Soldier;
    hm.SetLocalPlayer(soldier->GetHandleList());
    PutInGroup(hm, soldier->GetHandleList(), soldier, 7);
    scene.DrawFrame(500);
    auto* base = dynamic_cast<CGfxDeviceBase*>(device->GetD3DDevice());
    ASSERT_NE(base, nullptr);
    // No hit points are set in this test, so the bar's two quads are absent and the group number
    // is the only quad that can appear. The count is 0 in group 7, whose picture is missing, and 1
    // in group 6.
    auto quads = [&] {
        base->ClearLog();
        DrawOverheadDisplay(*soldier);
        int n = 0;
        for (const std::string& line : base->GetLog())
            n += line.rfind(kQuad, 0) == 0;
        return n;
    };
    EXPECT_EQ(quads(), 0) << "no hit points, no group icon";
    // The same object in group 6 shows that number.
    PutInGroup(hm, soldier->GetHandleList(), soldier, 6);
    EXPECT_EQ(quads(), 1);
}

// Without a device no drawing passes are attached, so every getter answers null although the files
// are all in place. Drawing must then pass quietly, without an error in the log.
TEST(OverheadIconFiles, AHeadlessGameLoadsNoIcons)
{
    ScratchFolder folder("overhead_icon_headless");
    WriteIcons(folder);
    ScopedWorkingFolder here(folder.Absolute());
    LogCapture log;
    CWorldScene scene(nullptr);
    CHandleManager& hm = scene.Handles();
    for (int32_t rank = 1; rank <= 8; ++rank)
        EXPECT_EQ(RankIcon(hm, rank), nullptr);
    for (int32_t digit = 0; digit <= 9; ++digit)
        EXPECT_EQ(DigitIcon(hm, digit), nullptr);
    for (int32_t task = 0; task < 9; ++task)
        EXPECT_EQ(BondSlaveIcon(hm, task), nullptr);
    EXPECT_EQ(HealthBar(hm), nullptr);
    // The rank gives the pass an icon it would draw if there were a device.
    HandleProbe(*scene.m_Soldier).m_LastExperienceRank = 3;
    scene.DrawFrame(500);
    CHandleView(hm).RenderHandles(RENDERPASS_MAIN);
    EXPECT_EQ(log.ErrorCount(), 0u) << log.All();
    EXPECT_FALSE(log.Contains("data/icons/")) << log.All();
}


// Heard by the in-game GUI: the blocks of the game's GUI messages.
class GuiMessages : public IGameFeedback {
public:
    void SendGuiMessage(const std::vector<int32_t>& block) override { blocks.push_back(block); }
    std::vector<std::vector<int32_t>> blocks;
};

// Every marker call tells the in-game GUI what the pointer rests on: the object it drew the
// overhead display of in the status-marker pass, 0 in the other passes and wherever nothing
// may be reported; a cinema scene reports nothing at all.
TEST_F(OverheadIcons, TheHoverReportNamesTheObjectUnderThePointer)
{
    // The values index both points and objects in the test body, so all three must keep the same
    // order.
    enum Where { OnSoldier, OnHouse, OnTree, OnGround };
    struct Case {
        const char* name;
        Where where;
        bool overWorld;
        uint32_t status;
        bool cinemaScope;
        bool reported;        // the pointed-at object in the status-marker pass
        int quadsOverhead;  // its health bar drawn there; -1 not counted
    };
    const Case cases[] = {
        {"a soldier", OnSoldier, true, 0, false, true, 2},
        {"a house is reported too", OnHouse, true, 0, false, true, -1},
        {"a tree is never picked", OnTree, true, 0, false, false, 0},
        {"bare ground", OnGround, true, 0, false, false, 0},
        {"the pointer over the toolbar", OnSoldier, false, 0, false, false, 0},
        {"a dead soldier", OnSoldier, true, STATUS_DIED, false, false, 0},
        {"a cinema scene", OnSoldier, true, 0, true, false, 0},
    };
    // The status-marker pass comes last on purpose: the expected messages are compared in this
    // order, and the quad count reads the log of the last pass.
    const uint32_t passes[] = {RENDERPASS_SELECTION, RENDERPASS_WALL_DECAL, RENDERPASS_STATUS_MARKER};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        SeeEverything(true);
        CHandle* soldier = scene->m_Soldier;
        Wound(soldier);
        Wound(scene->m_House);
        if (c.status)
            soldier->SetStatus(c.status, true);
        MainPass();
        // The points below are already in world space, hence the identity matrix; the camera's
        // view must be set on the device for them to land where the frame shows them.
        device->SetViewTransform(scene->World().GetView());
        Matrix4 identity;
        Mat4Identity(identity);
        const Vector3 points[] = {worldscene::At(6.5f, 1.2f, 9.5f), worldscene::At(10.5f, 1.0f, 10.0f),
                                  worldscene::At(14.0f, 2.5f, 12.5f), worldscene::At(3.0f, 0.0f, 2.0f)};
        const Vector3 at = device->ProjectToScreen(points[c.where], identity);
        CHandleListDrawing* drawing = HandleListDrawingOf(hm());
        ASSERT_NE(drawing, nullptr);
        drawing->SetPointerPosition(c.overWorld, int32_t(at.x), int32_t(at.y));
        CHandle* const objects[] = {soldier, scene->m_House, scene->m_Tree, nullptr};
        if (c.cinemaScope)
            hm().GetGameEngine()->SetCinemaScope(true);
        GuiMessages heard;
        // The listener is attached after the frame, so it hears the marker passes alone. It is a
        // local of this loop, so it has to be taken off again before it goes out of scope.
        hm().GetEconomy().SetFeedback(&heard);
        auto* base = dynamic_cast<CGfxDeviceBase*>(device->GetD3DDevice());
        ASSERT_NE(base, nullptr);
        for (uint32_t pass : passes) {
            // Clearing before each pass leaves the log with the last one when the loop ends.
            base->ClearLog();
            CHandleView(hm()).DrawHandleMarkers(pass);
        }
        hm().GetEconomy().SetFeedback(nullptr);
        int quads = 0;
        for (const std::string& line : base->GetLog())
            quads += line.rfind(kQuad, 0) == 0 ? 1 : 0;
        // A cinema scene must send no block at all, which is stricter than three blocks naming 0,
        // so this row ends here.
        if (c.cinemaScope) {
            EXPECT_TRUE(heard.blocks.empty());
            continue;
        }
        // The HID is asked for only in reported rows; bare ground has a null object and is not one
        // of them.
        const int32_t named = c.reported ? int32_t(objects[c.where]->GetHID()) : 0;
        EXPECT_EQ(heard.blocks, (std::vector<std::vector<int32_t>>{{41, 0}, {41, 0}, {41, named}}));
        if (c.quadsOverhead >= 0) {
            EXPECT_EQ(quads, c.quadsOverhead);
        }
    }
}
}  // namespace overhead_icons_test
