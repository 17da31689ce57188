#pragma once
// CWldFile: an open level description (".wld"). The whole text is read when it is opened, so
// the loading screen's progress is the read position against the length, and a block reader
// that runs off the end simply meets the end of the text.
#include <cstdint>
#include <string>

class CWldFile {
public:
    // False when the file cannot be opened or is larger than a text data file may be (logged).
    bool Open(const std::string& path);
    void OpenText(const std::string& name, std::string text);
    void Close();
    bool IsOpen() const { return m_Open; }
    const std::string& GetName() const { return m_Name; }

    // One line without its "\r\n"; false at the end of the text.
    bool ReadLine(std::string& line);
    bool AtEnd() const { return m_Pos >= m_Text.size(); }
    // Read position x 100 / length, 0..100.
    int32_t GetProgress() const;

private:
    std::string m_Name;
    std::string m_Text;
    size_t m_Pos = 0;
    bool m_Open = false;
};
