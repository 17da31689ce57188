// korvanth-kiasm: assembles our AI module sources into module files and the module database.
//   korvanth-kiasm <source> <out.mod>             one module file
//   korvanth-kiasm --build <folder> <sources...>  %08d.mod per source and kvt.db into folder
//   korvanth-kiasm --disassemble <file.mod>       the instructions, one a line
#include "KIAssembler.h"

#include "ai/KIModuleObject.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {
// Binary mode keeps the bytes unchanged, which matters for module files; sources come through here
// too.
bool ReadFile(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    text = buffer.str();
    return true;
}

// Written through a temporary file that replaces the old one only when complete.
bool WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& data)
{
    const std::filesystem::path temporary = path.string() + ".tmp";
    {
        // The inner block closes the stream before the rename, as Windows refuses to rename a file
        // that is still open.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        if (!out)
            return false;
    }
    // The error_code form reports a failed rename through the return value instead of throwing.
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    return !error;
}

// The file name without its folders goes to the assembler, so the module's bytes don't depend on
// where the source lies. Messages use the full path and read "<path>:<line>: <what>" when the
// error has a line.
bool Assemble(const std::string& path, KIAssembledModule& module)
{
    std::string source;
    if (!ReadFile(path, source)) {
        std::fprintf(stderr, "korvanth-kiasm: cannot read %s\n", path.c_str());
        return false;
    }
    std::string error;
    const std::string name = std::filesystem::path(path).filename().string();
    if (!AssembleModule(source, name, module, error)) {
        std::fprintf(stderr, "%s:%s\n", path.c_str(), error.c_str());
        return false;
    }
    return true;
}

// Returns 2 for a wrong command line; failed work gives 1 in main.
int Usage()
{
    std::fprintf(stderr, "usage: korvanth-kiasm <source> <out.mod>\n"
                         "       korvanth-kiasm --build <folder> <sources...>\n"
                         "       korvanth-kiasm --disassemble <file.mod>\n");
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return Usage();
    const std::string first = argv[1];
    if (first == "--disassemble") {
        std::string data;
        if (!ReadFile(argv[2], data)) {
            std::fprintf(stderr, "korvanth-kiasm: cannot read %s\n", argv[2]);
            return 1;
        }
        // The object serves just to parse the bytes and give access to code and variable map.
        CKIModuleObject module(nullptr, "", "", "", "", 0, 0);
        if (!module.LoadModuleData(reinterpret_cast<const uint8_t*>(data.data()), data.size())) {
            std::fprintf(stderr, "korvanth-kiasm: %s is no module file\n", argv[2]);
            return 1;
        }
        for (const std::string& line : DisassembleModule(module))
            std::printf("%s\n", line.c_str());
        return 0;
    }
    if (first == "--build") {
        // At least one source has to follow the folder.
        if (argc < 4)
            return Usage();
        const std::filesystem::path folder = argv[2];
        std::error_code error;
        // The result isn't checked here: if the folder can't be made, the first WriteFile into it
        // fails and reports that.
        std::filesystem::create_directories(folder, error);
        std::vector<KIAssembledModule> modules;
        for (int i = 3; i < argc; ++i) {
            KIAssembledModule module;
            // The first bad source ends the build. Modules written before it stay in the folder,
            // and the database is not touched.
            if (!Assemble(argv[i], module))
                return 1;
            char name[32];
            // The assembler limits ids to 0..99999999, so the name has exactly eight digits: id 42
            // becomes 00000042.mod.
            std::snprintf(name, sizeof name, "%08d.mod", module.id);
            if (!WriteFile(folder / name, module.file)) {
                std::fprintf(stderr, "korvanth-kiasm: cannot write %s\n", (folder / name).string().c_str());
                return 1;
            }
            // Moved only after the file is written, since the loop makes a new module for the next
            // source.
            modules.push_back(std::move(module));
        }
        // Comes last, so the database lists modules whose files were all written.
        if (!WriteFile(folder / "kvt.db", WriteModuleDatabase(modules, "Korvanth KI-Module"))) {
            std::fprintf(stderr, "korvanth-kiasm: cannot write the database\n");
            return 1;
        }
        return 0;
    }
    // The plain form takes exactly two paths. An unknown option also ends up here and is read as a
    // source path.
    if (argc != 3)
        return Usage();
    KIAssembledModule module;
    if (!Assemble(argv[1], module))
        return 1;
    if (!WriteFile(argv[2], module.file)) {
        std::fprintf(stderr, "korvanth-kiasm: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
