// The AI in savegames: a game saved while modules run (one of them inside a child call) and
// loaded again runs on exactly as the original does.
#include "KITestModules.h"
#include "support/ArchiveText.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {
// The worker's state depends on its whole past: sum becomes sum * n + 7, so it runs 7, 21, 70 for
// n = 1, 2, 3, and a lost or repeated round shows in the saved text. Module 501 pushes only 4 and
// v for global_set, which takes three operands; the missing lowest one reads as 0, so v lands in
// GetGlobal(0, 4).
const char* const kModules[] = {
    "module 500 Worker\nvar n\nvar sum\narray seen\n"
    "loop:\n"
    "push n\npushc 1\nsyscall add\npopd n\n"
    "push sum\npush n\nsyscall mul\npushc 7\nsyscall add\npopd sum\n"
    "pushc seen\npush n\npush sum\nsyscall array_set\n"
    "pushc 3\npush n\npushc 1\nsyscall att_append\n"
    "push n\ncall 501\npopd -\n"
    "pushc 20\nsyscall KIN_Sleep\n"
    "jmp loop\n",
    "module 501 Child\nvar v\npopd v\npushc 4\npush v\nsyscall global_set\npushc 13\nsyscall KIN_Sleep\npush v\n",
    ("module 502 Counter\nvar c\nloop:\npush c\npushc 3\nsyscall add\npopd c\npushc 9\npush c\nsyscall value_set\n"
     "jmp loop\n"),
};

// The module files and the database where the control looks for them.
void WriteModules()
{
    // The paths are relative, so a test must enter its scratch folder before calling WriteModules.
    std::filesystem::create_directories("data/kimodules");
    std::vector<KIAssembledModule> modules;
    for (const char* source : kModules) {
        KIAssembledModule module;
        std::string error;
        // A failed assertion leaves only this function, not the test that called it; the test of
        // the template count after loading stops the savegame test in that case.
        ASSERT_TRUE(AssembleModule(source, "m.kia", module, error)) << error;
        char name[64];
        std::snprintf(name, sizeof name, "data/kimodules/%08d.mod", module.id);
        // The stream is a temporary, closed at the end of the statement, so the file is complete
        // before anything reads it. The name is the id padded to eight digits, such as
        // 00000500.mod.
        std::ofstream(name, std::ios::binary)
            .write(reinterpret_cast<const char*>(module.file.data()), static_cast<std::streamsize>(module.file.size()));
        modules.push_back(std::move(module));
    }
    const std::vector<uint8_t> db = WriteModuleDatabase(modules, "test");
    std::ofstream("data/kimodules/kvt.db", std::ios::binary)
        .write(reinterpret_cast<const char*>(db.data()), static_cast<std::streamsize>(db.size()));
}

// Writes one engine without an enclosing element. The slot must hold an engine, since the pointer
// is used at once.
std::string SaveEngine(CKIControl& control, int32_t slot)
{
    return SaveArchiveText([&](CTextArchive& a) { control.GetEngine(slot)->Serialize(a); });
}

std::string Save(CKIControl& control)
{
    return SaveArchiveText([&](CTextArchive& a) { a.MemberObject("m_KIEngine", control, 0); });
}
} // namespace

TEST(KISaveLoad, AGameSavedMidRunContinuesIdentically)
{
    ScratchFolder folder("ki_save_load");
    // Declared after the scratch folder and so destroyed before it: the working folder is left
    // first.
    ScopedWorkingFolder inside(folder.Absolute());
    WriteModules();
    CKIControl original(nullptr);
    original.LoadModuleDatabase(KI_MODULE_DATABASE);
    ASSERT_EQ(original.GetTemplates().size(), 3u);
    original.CreateEngine(1);
    original.CreateEngine(4);
    ASSERT_TRUE(original.StartModule(1, 500));
    ASSERT_TRUE(original.StartModule(4, 502));
    // A second module beside the worker gives engine 1 two handles, so the save has to keep more
    // than one per engine.
    ASSERT_TRUE(original.StartModuleWithParams(1, 502, {0}));
    for (int tick = 0; tick < 37; ++tick)
        original.Tick();
    // Saved while the worker waits for its child.
    ASSERT_NE(original.GetEngine(1)->GetHandle(0), nullptr);
    // The 37 ticks matter only because they end while module 501 sleeps. Should a change in timing
    // move that moment, this assertion stops the test instead of letting it pass without a child
    // in the save.
    ASSERT_NE(original.GetEngine(1)->GetHandle(0)->GetChild(), nullptr);
    // All three texts are taken before the original ticks again, so they describe the same moment.
    const std::string saved = Save(original);
    const std::string savedEngine1 = SaveEngine(original, 1);
    const std::string savedEngine4 = SaveEngine(original, 4);

    // The test gives this control neither a module database nor engines; what it runs afterwards
    // has to come out of loading.
    CKIControl loaded(nullptr);
    LogCapture log;
    ASSERT_TRUE(LoadArchiveText(saved, [&](CTextArchive& a) { a.MemberObject("m_KIEngine", loaded, 0); }))
        << log.All();
    // Asked apart from the result of the load, because an error may be logged while the load still
    // reports success.
    EXPECT_EQ(log.ErrorCount(), 0u) << log.All();
    // The slots saved with engines get them back, the others stay empty; saved again at once,
    // the text is the same.
    for (int32_t slot = 0; slot < KI_PLAYERS; ++slot)
        EXPECT_EQ(loaded.HasEngine(slot), slot == 1 || slot == 4);
    EXPECT_EQ(loaded.GetEngine(1)->GetHandleCount(), 2u);
    EXPECT_EQ(loaded.GetEngine(4)->GetHandleCount(), 1u);
    EXPECT_EQ(Save(loaded), saved);
    // The computer players' engines read back as they were saved.
    EXPECT_EQ(SaveEngine(loaded, 1), savedEngine1);
    EXPECT_EQ(SaveEngine(loaded, 4), savedEngine4);
    // Both controls tick the same number of times, so any difference in the texts compared next
    // comes from state that the save did not carry over.
    for (int tick = 0; tick < 50; ++tick) {
        original.Tick();
        loaded.Tick();
    }
    EXPECT_EQ(Save(loaded), Save(original));
    // Guards against two controls that agree because nothing ran: the child stores the worker's n,
    // which is at least 1 from the first round on.
    EXPECT_GT(original.GetEngine(1)->GetGlobal(0, 4), 0);
}

TEST(KISaveLoad, ASavedCodePointerOutsideTheCodeEndsTheModule)
{
    ScratchFolder folder("ki_save_codept");
    ScopedWorkingFolder inside(folder.Absolute());
    WriteModules();
    CKIControl original(nullptr);
    original.LoadModuleDatabase(KI_MODULE_DATABASE);
    original.CreateEngine(0);
    ASSERT_TRUE(original.StartModule(0, 502));
    original.Tick();
    const std::string saved = Save(original);
    // The text is put in front of the saved digits, so a pointer of 5 would become -40005, far
    // before the start of the code.
    const std::string damaged = ReplaceInText(saved, "<m_iCodePt>", "<m_iCodePt>-4000");
    CKIControl loaded(nullptr);
    LoadArchiveText(damaged, [&](CTextArchive& a) { a.MemberObject("m_KIEngine", loaded, 0); });
    // The bad pointer does not keep the handle from being loaded; the module ends only when the
    // next tick tries to run it.
    ASSERT_EQ(loaded.GetEngine(0)->GetHandleCount(), 1u);
    loaded.Tick();
    EXPECT_EQ(loaded.GetEngine(0)->GetHandleCount(), 0u);
}

TEST(KIControl, PauseStatesAndEngines)
{
    KIWorld world;
    world.Add("module 1 Loop\nloop:\njmp loop\n");
    // Engine slots run from 0 to 7, so 8 is the first number refused.
    EXPECT_FALSE(world.control.CreateEngine(8));
    EXPECT_FALSE(world.control.StartModule(3, 1));
    ASSERT_TRUE(world.control.StartModule(0, 1));
    world.control.Pause(2);
    // Tick answers 1 in pause state 2 as well as in state 0 below; it answers 0 only once the
    // engines are deleted.
    EXPECT_EQ(world.control.Tick(), 1);
    world.control.Pause(0);
    EXPECT_EQ(world.control.Tick(), 1);
    world.control.DeleteAllEngines();
    EXPECT_EQ(world.control.GetState(), 0);
    EXPECT_EQ(world.control.Tick(), 0);
}

TEST(KIEngine, HandlesRunInTheOrderOfTheirMap)
{
    KIWorld world;
    // Each handle appends its own number to the global list once, then sleeps.
    world.Add("module 1 Mark\nvar me\npopd me\npush me\nsyscall glist_append\npushc 10000\nsyscall KIN_Sleep\n");
    for (int32_t i = 0; i < 17; ++i) {
        // The last parameter is on top of the stack, where the module's popd takes it. It is one
        // above the handle's id, so id 15 leaves 16 in the list.
        const std::vector<int32_t> params{1, i + 1};
        ASSERT_EQ(world.engine->AddHandle(world.control.FindTemplate(1), &params), i);
    }
    // At three steps a slice, as counted in SleepAcrossSlices, the append is each module's third
    // step. The long sleep after it keeps the handles in the map while the others run.
    world.engine->RunSlice(6);
    world.engine->RunSlice(6);
    // Ids 0..15 share bucket 0 (newest first), id 16 is in bucket 1.
    std::vector<int32_t> expected;
    for (int32_t i = 15; i >= 0; --i)
        expected.push_back(i + 1);
    expected.push_back(17);
    EXPECT_EQ(world.engine->GetGlobalList(), expected);
}

TEST(KIEngine, SleepAcrossSlices)
{
    KIWorld world;
    world.Add("module 1 S\npushc 20\nsyscall KIN_Sleep\npushc 5\npushc 6\n");
    world.engine->AddHandle(world.control.FindTemplate(1), nullptr);
    // The engine owns the module, so this pointer must not be used once the handle has ended;
    // after the last slice only the handle count is read.
    CKIModuleObject* m = world.engine->GetHandle(0);
    world.engine->RunSlice(6); // pushc, sleep 20, then 14
    // A slice of 6 makes three steps here. Two go to pushc and the sleep call, and the third takes
    // 6 off the pause: 20 - 6 = 14.
    EXPECT_EQ(m->GetPauseCounter(), 14);
    world.engine->RunSlice(6); // 8, 2, -4
    world.engine->RunSlice(6); // pushc 5, pushc 6, end
    EXPECT_EQ(world.engine->GetHandleCount(), 0u);
}

TEST(KIEngine, StopOthersSkipsHandlesWithoutChild)
{
    KIWorld world;
    world.Add("module 1 Idle\nloop:\njmp loop\n");
    world.Add("module 2 Caller\ncall 3\n");
    world.Add("module 3 Child\nloop:\njmp loop\n");
    world.engine->AddHandle(world.control.FindTemplate(1), nullptr);
    world.engine->AddHandle(world.control.FindTemplate(2), nullptr);
    // Gives module 2 time to make its call. Its child loops forever, so handle 1 still has a child
    // when StopOthers runs, while handle 0 has none.
    world.engine->Tick(3, 20);
    CKIModuleObject* stopper = world.engine->GetHandle(0);
    world.engine->StopOthers(stopper);
    EXPECT_EQ(world.engine->GetHandle(0)->IsStopped(), 0);
    EXPECT_EQ(world.engine->GetHandle(1)->IsStopped(), 1);
    world.engine->ResumeAll();
    EXPECT_EQ(world.engine->GetHandle(1)->IsStopped(), 0);
}
