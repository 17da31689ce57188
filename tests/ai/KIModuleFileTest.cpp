// Module files and the module database as outside input, and the assembler's round trip.
#include "KITestModules.h"
#include "support/LogCapture.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

namespace {
// Appends the value low byte first by shifting, so the bytes do not depend on the host's byte
// order: 0x20000005 becomes 05 00 00 20.
void U32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// The stated length is written as given and never checked against the words, so a test can make
// the two disagree. The tag fills exactly 8 bytes: HEADER gets two zero bytes behind it, and a
// longer tag would be cut.
void Chunk(std::vector<uint8_t>& out, const char* tag, uint32_t length, const std::vector<uint32_t>& words)
{
    char name[8] = {};
    std::memcpy(name, tag, std::min<size_t>(8, std::strlen(tag)));
    out.insert(out.end(), name, name + 8);
    U32(out, length);
    for (uint32_t w : words)
        U32(out, w);
}
bool Load(CKIModuleObject& module, const std::vector<uint8_t>& file) { return module.LoadModuleData(file.data(), file.size()); }
} // namespace

TEST(KIModuleFile, ChunksAsTheLoaderReadsThem)
{
    {
        SCOPED_TRACE("no debugger chunk");
        std::vector<uint8_t> file;
        // The length 999 has no bytes behind it, yet the next chunk must still be found, so the
        // loader cannot skip ahead by this number.
        Chunk(file, "KIMODULE", 999, {});
        // One slot with two elements, which is the 2 that GetCount(0, 0) returns below.
        Chunk(file, "VARIABLE", 12, {1, 0, 2});
        Chunk(file, "CODEDATA", 8, {0x20000005, 0x30000000});
        CKIModuleObject m(nullptr, "", "", "", "", 1, 0);
        ASSERT_TRUE(Load(m, file));
        EXPECT_TRUE(m.IsLoaded());
        EXPECT_TRUE(m.GetLineTable().empty());
        EXPECT_EQ(m.GetCode().Words().size(), 2u);
        EXPECT_EQ(m.GetData().GetCount(0, 0), 2);
    }
    {
        SCOPED_TRACE("an unknown chunk is skipped and logged once; HEADER reads 4 bytes");
        std::vector<uint8_t> file;
        // Here the length has to be right: the loader knows the chunk only by its 12 bytes, and
        // skipping them must land exactly on the HEADER tag.
        Chunk(file, "WHATEVER", 12, {1, 2, 3});
        // States 8 bytes but carries 4. If the loader went by the length, it would swallow the
        // first half of the CODEDATA tag and the code word below would be lost.
        Chunk(file, "HEADER", 8, {77});
        Chunk(file, "CODEDATA", 4, {0x20000001});
        LogCapture log;
        CKIModuleObject m(nullptr, "", "", "", "", 1, 0);
        ASSERT_TRUE(Load(m, file));
        EXPECT_EQ(log.Count(LOG_ERROR), 1u) << log.All();
        EXPECT_TRUE(log.Contains("konnte chunk WHATEVER nicht bearbeiten"));
        EXPECT_EQ(m.GetHeader(), 77u);
        EXPECT_EQ(m.GetCode().Words(), std::vector<uint32_t>{0x20000001});
    }
    {
        SCOPED_TRACE("nothing after DEBUGGER is read; CODEDATA past the end gives what is there");
        std::vector<uint8_t> file;
        // The path length 4 is followed by the path itself: 0x6C5C616B is stored as 6B 61 5C 6C,
        // the characters ka\l. The 2 is the parameter count, and the closing 1 and 5 are a line
        // table with one entry.
        Chunk(file, "DEBUGGER", 0, {4, 0x6C5C616B, 2, 0, 1, 5});
        Chunk(file, "CODEDATA", 4, {0x20000001});
        CKIModuleObject m(nullptr, "", "", "", "", 1, 0);
        ASSERT_TRUE(Load(m, file));
        EXPECT_TRUE(m.GetCode().Words().empty());
        EXPECT_EQ(m.GetSourcePath(), "ka\\l");
        EXPECT_EQ(m.GetParameterCount(), 2);
        EXPECT_EQ(m.GetLineTable(), std::vector<int32_t>{5});
        std::vector<uint8_t> cut;
        // Of the 400 bytes promised only 8 exist, so two words come back and the load still
        // succeeds.
        Chunk(cut, "CODEDATA", 400, {0x20000001, 0x20000002});
        CKIModuleObject n(nullptr, "", "", "", "", 1, 0);
        ASSERT_TRUE(Load(n, cut));
        EXPECT_EQ(n.GetCode().Words().size(), 2u);
    }
}

TEST(KIModuleFile, OverlongNamesAndImpossibleCountsAreRefused)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
    };
    std::vector<Case> cases;
    {
        std::vector<uint8_t> file;
        // One entry with a name length of 64. The name and the word after it are all present, so
        // the entry is refused for its length and not for being cut short.
        Chunk(file, "VARMAP", 0, {1, 64});
        file.insert(file.end(), 64, 'a');
        U32(file, 0);
        cases.push_back({"VARMAP name of 64 bytes", file});
    }
    {
        std::vector<uint8_t> file;
        Chunk(file, "DEBUGGER", 0, {256});
        file.insert(file.end(), 256, 'p');
        cases.push_back({"source path of 256 bytes", file});
    }
    {
        std::vector<uint8_t> file;
        // Claims 0x7FFFFFFF slots with no bytes after the count; the loader has to refuse this
        // instead of reserving room for them.
        Chunk(file, "VARIABLE", 0, {0x7FFFFFFF});
        cases.push_back({"VARIABLE count beyond the file", file});
    }
    {
        std::vector<uint8_t> file;
        // The slot count is a plausible 1 here; the element count inside the slot is what has to
        // be refused.
        Chunk(file, "VARIABLE", 0, {1, 0, 0x7FFFFFFF});
        cases.push_back({"a slot of more elements than an index reaches", file});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        CKIModuleObject m(nullptr, "", "", "", "", 1, 0);
        EXPECT_FALSE(Load(m, c.file));
        EXPECT_FALSE(m.IsLoaded());
        EXPECT_GE(log.ErrorCount(), 1u);
    }
    // 63 bytes still fit.
    std::vector<uint8_t> file;
    // Same layout as the refused VARMAP case with one byte less, so the two together pin the limit
    // between 63 and 64.
    Chunk(file, "VARMAP", 0, {1, 63});
    file.insert(file.end(), 63, 'a');
    U32(file, 0);
    CKIModuleObject m(nullptr, "", "", "", "", 1, 0);
    EXPECT_TRUE(Load(m, file));
    ASSERT_EQ(m.GetVarMap().size(), 1u);
    EXPECT_EQ(m.GetVarMap()[0].name.size(), 63u);
}

TEST(KIModuleFile, AssembleLoadDisassembleGivesTheSource)
{
    // Uses each operand form in the spelling the disassembler prints, since the texts are compared
    // exactly. System call 132 comes back as a number, jump targets as @ and an instruction index,
    // and the last word, 0xA0000000, as a raw word.
    const std::string body = "push x\n"
                             "pop y\n"
                             "pushc 7\n"
                             "popd a[1]\n"
                             "pop -\n"
                             "syscall add\n"
                             "syscall KIN_Sleep\n"
                             "syscall KIQ_GetNation\n"
                             "syscall 132\n"
                             "call 5\n"
                             "start 6\n"
                             "jmp @0\n"
                             "jz @3\n"
                             "jnz @12\n"
                             "word 2684354560\n";
    // The declarations stand apart from the body because the listing does not repeat them. The
    // module object gets nothing but the file, so the names x, y and a must travel in it.
    const std::vector<uint8_t> file = AssembleFile("module 4 R\nvar x\nvar y\narray a 2\n" + body);
    CKIModuleObject m(nullptr, "", "", "", "", 4, 0);
    ASSERT_TRUE(Load(m, file));
    std::string listing;
    for (const std::string& line : DisassembleModule(m))
        listing += line + "\n";
    EXPECT_EQ(listing, body);
    // One entry for each of the 15 instructions; the four declaration lines add none.
    EXPECT_EQ(m.GetLineTable().size(), 15u);
    EXPECT_EQ(m.GetSignature(), "R( ) 0");
}

TEST(KIModuleFile, AssemblerErrorsNameTheLine)
{
    struct Case {
        const char* source;
        const char* error;
    };
    // Line numbers count from 1 and name the line of the faulty statement. A missing module
    // statement belongs to no line, so that message is matched without a number.
    const Case cases[] = {
        {"module 1 A\npush nothing\n", "2: unknown variable nothing"},
        {"module 1 A\njmp away\n", "2: unknown label away"},
        {"module 1 A\nsyscall no_such_call\n", "2: unknown system call"},
        {"var x\n", "no module statement"},
        {"module 1 A\nvar x\nvar x\n", "3: bad or repeated name"},
    };
    for (const Case& c : cases) {
        KIAssembledModule out;
        std::string error;
        EXPECT_FALSE(AssembleModule(c.source, "t.kia", out, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

TEST(KIModuleDatabase, RecordsBecomeTemplates)
{
    ScratchFolder folder("ki_database");
    ScopedWorkingFolder inside(folder.Absolute());
    // The folder is created in lower case while the database is loaded with data/KIModules/, so
    // the lookup must find it whatever the case, even on a case-sensitive file system.
    std::filesystem::create_directories("data/kimodules");
    KIAssembledModule a;
    KIAssembledModule b;
    std::string error;
    ASSERT_TRUE(AssembleModule("module 7 First\nparams 2 1 2\npushc 1\n", "a.kia", a, error)) << error;
    ASSERT_TRUE(AssembleModule("module 7 Second\npushc 2\n", "b.kia", b, error)) << error;
    {
        // The file name is the module id in eight decimal digits. The inner scope closes the
        // stream, so the bytes are on disk before the database load reads them.
        std::ofstream out("data/kimodules/00000007.mod", std::ios::binary);
        out.write(reinterpret_cast<const char*>(b.file.data()), static_cast<std::streamsize>(b.file.size()));
    }
    KIAssembledModule missing;
    ASSERT_TRUE(AssembleModule("module 8 Missing\n", "m.kia", missing, error)) << error;
    a.file.clear();
    const std::vector<uint8_t> db = WriteModuleDatabase({a, b, missing}, "h");
    CKIControl control(nullptr);
    ASSERT_TRUE(control.LoadModuleDatabaseData(db.data(), db.size(), "data/KIModules/"));
    // Three records give two templates, because id 7 occurs twice.
    ASSERT_EQ(control.GetTemplates().size(), 2u);
    // The second record of id 7 replaced the first; its file's DEBUGGER text is the signature.
    EXPECT_EQ(control.FindTemplate(7)->GetName(), "Second");
    EXPECT_EQ(control.FindTemplate(7)->GetSignature(), "Second( ) 0");
    EXPECT_EQ(control.FindTemplate(7)->GetFolder(), "data/KIModules/");
    EXPECT_TRUE(control.FindTemplate(7)->IsLoaded());
    // A module whose file is missing stays listed without code.
    EXPECT_FALSE(control.FindTemplate(8)->IsLoaded());
    // With no module file to read, this text can only be built from the database record.
    EXPECT_EQ(control.FindTemplate(8)->GetSignature(), "Missing( ) 0");
    // Starting it fails: there is nothing to run.
    control.CreateEngine(3);
    // Engine 3 was created first so that the module itself is the reason for the failure: 8 has no
    // code and 99 is not listed. Neither attempt may add a template.
    EXPECT_FALSE(control.StartModule(3, 8));
    EXPECT_FALSE(control.StartModule(3, 99));
    EXPECT_EQ(control.GetTemplates().size(), 2u);
}

TEST(KIModuleDatabase, BadDatabases)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool result;
        size_t templates;
    };
    // All these databases open with the four magic bytes and a version word; only version 1 gets
    // as far as its records.
    std::vector<uint8_t> version2{'M', 'O', 'D', 'B'};
    U32(version2, 2);
    std::vector<uint8_t> longName{'M', 'O', 'D', 'B'};
    U32(longName, 1);
    U32(longName, 0);
    U32(longName, 1);
    U32(longName, 100);
    longName.insert(longName.end(), 100, 'n');
    std::vector<uint8_t> manyParams{'M', 'O', 'D', 'B'};
    for (uint32_t v : {1u, 0u, 1u, 1u})
        U32(manyParams, v);
    manyParams.push_back('n');
    U32(manyParams, 0);
    // A count of 101 parameter codes with none of the codes behind it.
    U32(manyParams, 101);
    // Only the wrong magic makes the load return false. The other cases return true with no
    // templates, so a caller has to look at the templates to know whether anything was read. The
    // cut case keeps 23 of 29 bytes and ends two bytes into the word after the name.
    const std::vector<Case> cases = {
        {"wrong magic", {'M', 'O', 'D', 'X', 1, 0, 0, 0}, false, 0},
        {"version 2", version2, true, 0},
        {"name of 100 bytes", longName, true, 0},
        {"101 parameter codes", manyParams, true, 0},
        {"cut inside a record", std::vector<uint8_t>(manyParams.begin(), manyParams.end() - 6), true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        CKIControl control(nullptr);
        EXPECT_EQ(control.LoadModuleDatabaseData(c.bytes.data(), c.bytes.size(), ""), c.result);
        EXPECT_EQ(control.GetTemplates().size(), c.templates);
    }
    LogCapture log;
    CKIControl control(nullptr);
    // A database file that cannot be opened also counts as success; only the log shows it.
    EXPECT_TRUE(control.LoadModuleDatabase("no/such/kvt.db"));
    EXPECT_TRUE(log.Contains("error konnte no/such/kvt.db nicht")) << log.All();
}

TEST(KIModuleDatabase, ModuleFileWithAFolderBecomesATemplate)
{
    ScratchFolder folder("ki_module_file");
    ScopedWorkingFolder inside(folder.Absolute());
    const std::vector<uint8_t> file = AssembleFile("module 12 Up\nparams 1\npushc 1\n");
    std::filesystem::create_directories("up");
    {
        std::ofstream out("up/00000012.mod", std::ios::binary);
        out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    }
    CKIControl control(nullptr);
    CKIModuleObject* made = control.LoadModuleFile("up/00000012.mod");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetModuleID(), 12);
    // The name is not the Up of the module statement, unlike a template made from a database
    // record, which carries the module's own name.
    EXPECT_EQ(made->GetName(), "test.kia");
    EXPECT_EQ(made->GetParameterCount(), 1);
    // The copy has the same bytes but a path without a folder part, and the call returns null for
    // it, so callers must check the result.
    std::filesystem::copy_file("up/00000012.mod", "00000012.mod");
    EXPECT_EQ(control.LoadModuleFile("00000012.mod"), nullptr);
}
