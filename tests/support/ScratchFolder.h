#pragma once
// A fresh folder below the working directory for one test process, removed with its contents
// at the end. ctest runs the tests of one executable in parallel processes, so the name
// carries the process id.
#include <filesystem>
#include <string>

class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& name);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Relative path of the folder (the engine's files take relative names).
    const std::string& Path() const { return m_Path; }
    // The same folder wherever the working directory has moved since.
    const std::filesystem::path& Absolute() const { return m_Absolute; }
    std::string File(const std::string& name) const { return m_Path + "/" + name; }
    // Writes bytes to a file inside the folder (sub-folders created); false on failure.
    bool Write(const std::string& name, const std::string& bytes) const;
    // The bytes of a file inside the folder; empty when it cannot be read.
    std::string Read(const std::string& name) const;

private:
    std::string m_Path;
    std::filesystem::path m_Absolute;
};

// Makes a folder the working directory while it lives (code under test that writes to fixed
// relative names: settings, lock files, logs).
class ScopedWorkingFolder {
public:
    explicit ScopedWorkingFolder(const std::filesystem::path& folder);
    ~ScopedWorkingFolder();
    ScopedWorkingFolder(const ScopedWorkingFolder&) = delete;
    ScopedWorkingFolder& operator=(const ScopedWorkingFolder&) = delete;

private:
    std::filesystem::path m_Previous;
};
