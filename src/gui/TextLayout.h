#pragma once
// What the markup formatter produces and callers draw: a list of placed pieces, each one word
// (with the blank that ended it) in a font and colour, or one icon of an icon set.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CFontResource;
class CIconSet;

// The options a caller hands to the formatter.
struct CTextFormat {
    enum : uint32_t {
        TF_FONT = 0x002,      // font style given in m_FontStyle
        TF_COLOR = 0x004,     // colour given in m_Color
        TF_PERCENT = 0x020,   // PROGRESS shows a percent sign
        TF_WRAP = 0x040,      // wrap at the width (also enables CENTERXPOS and centring)
        TF_CUT = 0x080,       // cut instead of wrapping: one line
        TF_CENTER = 0x100,    // centre every line
        TF_KEYID = 0x200,     // expand KEYID tags
    };
    uint32_t m_Flags = 0;
    int32_t m_Guid = 0;
    uint32_t m_Player = 0;
    int32_t m_Value = 0;
    std::string m_FontStyle;
    uint32_t m_Color = 0xFFFFFFFF;
};

class CTextPiece {
public:
    // Both return the cursor x after the piece.
    int InitText(CFontResource* font, int x, int y, const std::u16string& word, uint32_t colour);
    int InitIcon(CIconSet* icons, int index, int x, int y, uint32_t colour);
    // An icon piece has no text and counts as empty.
    bool IsEmpty() const { return !m_IsText || m_Text.empty(); }
    bool IsText() const { return m_IsText; }
    void RemoveLastChar();
    void TrimTrailingBlank();
    void Draw(int originX, int originY, bool shadow) const;

    uint32_t m_Color = 0xFFFFFFFF;
    std::u16string m_Text;
    int32_t m_Width = 0, m_Height = 0;
    int32_t m_X = 0, m_Y = 0;
    CFontResource* m_Font = nullptr;
    CIconSet* m_IconSet = nullptr;
    int32_t m_IconIndex = 0;

private:
    void Measure();
    bool m_IsText = true;
};

class CTextLayout {
public:
    std::vector<std::unique_ptr<CTextPiece>> m_Pieces;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
};
