#pragma once
// Every visible text, font and inline icon set of the program: the numbered UTF-16 text table
// of the chosen language, the font styles and icon sets the localisation file names, the
// blood-mode switch, and the markup formatter with its default layout (TextFormatter.cpp).
//
// Text files are outside input: a file that does not start with the byte-order mark or holds
// an odd number of bytes is refused with a log line; a missing id shows its number.
//
// Threads: main thread only. The number shown for a missing id is kept per id, so a control
// holding it still shows its own number after other missing ids were asked for.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "gui/GuiTypes.h"
#include "gui/TextLayout.h"

class CMainControl;
class CFontResource;
class CIconSet;
class CTextValueSource;

class CTextManager {
public:
    CTextManager();
    virtual ~CTextManager();

    bool LoadLocalisation(const std::string& path, CMainControl* control);
    bool LoadTextFile(const std::string& path);
    // Reads UTF-16 text file contents (little-endian, byte-order mark first).
    bool ParseTextTable(const uint8_t* data, size_t size, const std::string& name);
    void ParseLocalisationLine(const std::string& line);
    const char16_t* GetText(int id);
    bool FindText(int id, const char16_t** out) const;
    CFontResource* GetFont(const std::string& style);
    CIconSet* GetIconSet(const std::string& name);
    bool IsBloodModeEnabled() const { return m_BloodMode; }
    void ToggleBloodMode() { m_BloodMode = !m_BloodMode; }
    size_t GetTextCount() const { return m_Texts.size(); }
    // Forgets every text, font and icon set (a new language, or tests).
    void Clear();

    // Markup and layout (TextFormatter.cpp).
    bool FormatText(const char16_t* text, const int* width, const CTextFormat& format, CTextLayout* layout = nullptr);
    bool FormatTextById(int id, const int* width, const CTextFormat& format, CTextLayout* layout = nullptr);
    void ClearLayout(CTextLayout* layout = nullptr);
    void DrawLayout(const GuiPoint& origin, bool shadow, CTextLayout* layout = nullptr);
    void DrawLayoutClipped(int x, int y, const GuiRect& window, bool shadow, CTextLayout* layout = nullptr);
    GuiPoint GetLayoutSize() const { return GuiPoint{m_DefaultLayout.m_Width, m_DefaultLayout.m_Height}; }
    CTextLayout& GetDefaultLayout() { return m_DefaultLayout; }
    // 1 word, 2 tag; the tag scanner rewrites ";" in `text` (see the formatter).
    static int NextToken(std::u16string& text, size_t& position, std::u16string& out);

    void SetValueSource(CTextValueSource* source) { m_ValueSource = source; }
    CTextValueSource* GetValueSource() const { return m_ValueSource; }
    CMainControl* GetMainControl() const { return m_MainControl; }

private:
    void CreateFontStyle(const std::string& faceName);

    bool m_BloodMode = false;
    CMainControl* m_MainControl = nullptr;
    std::map<std::string, CFontResource*> m_Fonts;
    std::map<int32_t, std::u16string> m_Texts;
    // Never cleared: callers may hold these texts beyond a change of language.
    std::map<int32_t, std::u16string> m_MissingTexts;
    std::map<std::string, CIconSet*> m_IconSets;
    CTextLayout m_DefaultLayout;
    CTextValueSource* m_ValueSource = nullptr;
    // The style being read from the localisation file.
    std::string m_StyleName;
    int32_t m_StyleFlags = 0;
    int32_t m_StyleSize = 10;
    int32_t m_StyleWeight = 400;
    std::string m_IconName;
    std::string m_IconFile;
};

// The program-wide instance.
CTextManager& TextManager();

// 8-bit text (Latin-1) and UTF-16.
int CopyToWide(char16_t* dest, const char* src, int n);
int CopyToNarrow(char* dest, const char16_t* src, int n);
int SetCStringFromWide(std::string& dest, const char16_t* src, int n);
std::u16string ToWideString(const std::string& text);
// Replaces `text` by its first `position` characters, `insert` and the rest.
void InsertWideText(std::u16string& text, const std::u16string& insert, size_t position);
