#pragma once
// The loading screen shown while a level or savegame loads: a background picture, a progress
// picture growing over a rectangle, and text blocks, all described by an ".ldg" file. Positions
// are in the 1280 x 1024 design space and scaled to the back buffer when drawn.
//
// File: lines trimmed on the left; "LoadingScreen ", "LoadingTimber ", "LoadingRect ",
// "LoadingColor ", "TextExtent ", "TextGuid ", "TextColor ", "TextFont " take the rest of the
// line after the keyword; "LoadingVertical", "StartTextBlock", "EndTextBlock" are the whole
// line. Block values are set to their defaults once per file: a later block inherits what the
// earlier one set.
#include "core/RecordForms.h"

#include <cstdint>
#include <string>
#include <vector>

struct TextureEntry;
class CIconSet;

struct LoadingTextBlock {
    int32_t textId = 20012;
    int32_t extent[4] = {20, 20, 800, 600};
    uint32_t colour = 0xFFFFFFFFu;
    std::string font = "LoadingFont";
};

class CLoadingScreen {
public:
    static constexpr int DESIGN_WIDTH = 1280;
    static constexpr int DESIGN_HEIGHT = 1024;

    CLoadingScreen() = default;
    ~CLoadingScreen();
    CLoadingScreen(const CLoadingScreen&) = delete;
    CLoadingScreen& operator=(const CLoadingScreen&) = delete;

    // Reads the description and loads its pictures; false when the file cannot be opened.
    bool Load(const std::string& path);
    // Releases the pictures and forgets the text blocks.
    void Release();

    void SetPercent(int percent) { m_Percent = percent; }
    int GetPercent() const { return m_Percent; }
    // The part of the progress rectangle the percentage covers, in back-buffer pixels
    // (percentages outside 0..100 are taken as their nearest end).
    RectRecord GetProgressRect(int width, int height) const;
    static RectRecord ScaleToScreen(const int32_t extent[4], int width, int height);
    // Background, progress picture and text blocks (the text blocks' rectangles too when
    // debugBlocks is set).
    void Draw(int width, int height, bool debugBlocks) const;

    const std::string& GetBackgroundName() const { return m_BackgroundName; }
    const std::string& GetProgressName() const { return m_ProgressName; }
    const int32_t* GetProgressExtent() const { return m_ProgressRect; }
    uint32_t GetProgressColour() const { return m_ProgressColour; }
    bool IsVertical() const { return m_Vertical; }
    const std::vector<LoadingTextBlock>& GetTextBlocks() const { return m_TextBlocks; }

private:
    void ParseLine(const std::string& line, LoadingTextBlock& block);

    std::string m_BackgroundName;
    std::string m_ProgressName;
    TextureEntry* m_Background = nullptr;
    CIconSet* m_Progress = nullptr;
    int32_t m_ProgressRect[4] = {};
    uint32_t m_ProgressColour = 0xFFFFFFFFu;
    bool m_Vertical = false;
    std::vector<LoadingTextBlock> m_TextBlocks;
    int m_Percent = 0;
};
