/*
 * Moves the whole process into a new, uniquely named temporary folder, so relative paths land
 * there until destruction restores the old working directory and deletes the folder.
 */
#pragma once
// A scratch folder that the test runs in and removes afterwards.
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "korvanth-app-XXXXXX").string();
        // mkdtemp replaces the X's in place, hence the writable buffer; if it fails, m_Path stays
        // empty and the working directory is unchanged.
        char* made = mkdtemp(pattern.data());
        m_Path = made ? made : "";
        m_Old = std::filesystem::current_path();
        if (!m_Path.empty())
            std::filesystem::current_path(m_Path);
    }
    ~ScratchFolder()
    {
        // With an error code these calls report failure without throwing out of the destructor.
        std::error_code ec;
        std::filesystem::current_path(m_Old, ec);
        if (!m_Path.empty())
            std::filesystem::remove_all(m_Path, ec);
    }
    const std::string& Path() const { return m_Path; }
    void Write(const std::string& name, const std::string& text) const
    {
        std::filesystem::path p = std::filesystem::path(m_Path) / name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
    std::string Read(const std::string& name) const
    {
        // A file that can't be opened gives an empty string, just like an empty file.
        std::ifstream in(std::filesystem::path(m_Path) / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::string m_Path;
    std::filesystem::path m_Old;
};
