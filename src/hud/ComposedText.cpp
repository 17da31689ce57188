/*
 * Copies the text in one left-to-right pass, so a "%s" inside an inserted piece is never filled
 * itself; "%%s" gives "%" and then the piece.
 */
#include "hud/ComposedText.h"

std::u16string ComposeText(const std::u16string& text, const std::vector<std::u16string>& pieces)
{
    std::u16string out;
    out.reserve(text.size());
    size_t next = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'%' && i + 1 < text.size() && text[i + 1] == u's') {
            if (next < pieces.size())
                out += pieces[next];
            ++next;
            ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}
