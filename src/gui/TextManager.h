#pragma once
// Every visible text and font of the game.
//
// TODO(gui): the localisation file, the UTF-16 text table, fonts and layouts.
#include <string>

class CMainControl;

class CTextManager {
public:
    void LoadLocalisation(const std::string& file, CMainControl* control)
    {
        m_File = file;
        m_pMainControl = control;
    }
    const std::string& GetLocalisationFile() const { return m_File; }

private:
    std::string m_File;
    CMainControl* m_pMainControl = nullptr;
};

// The program-wide instance.
CTextManager& TextManager();
