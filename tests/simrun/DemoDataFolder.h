#pragma once
// A scratch run folder that sees the demo data and archive and is the working folder while it
// lives, for tests that run the demo level in a CSimRun of their own.
#include "core/ResourceArchive.h"
#include "support/ScratchFolder.h"
#include "support/TestPaths.h"

#include <filesystem>
#include <memory>
#include <string>

class DemoDataFolder {
public:
    explicit DemoDataFolder(const std::string& name) : m_Scratch(name)
    {
        namespace fs = std::filesystem;
        const fs::path folder = m_Scratch.Absolute();
        fs::create_directory_symlink(fs::path(KORVANTH_SOURCE_DIR) / "data", folder / "data");
        fs::create_symlink(fs::path(KORVANTH_BINARY_DIR) / "data" / "kvt0.qma", folder / "kvt0.qma");
        m_InFolder = std::make_unique<ScopedWorkingFolder>(folder);
        ResourceArchive().SetFolder(folder.string());
        ResourceArchive().Mount("kvt");
    }
    ~DemoDataFolder()
    {
        ResourceArchive().SetFolder("");
        m_InFolder.reset();
    }
    DemoDataFolder(const DemoDataFolder&) = delete;
    DemoDataFolder& operator=(const DemoDataFolder&) = delete;

private:
    ScratchFolder m_Scratch;
    std::unique_ptr<ScopedWorkingFolder> m_InFolder;
};
