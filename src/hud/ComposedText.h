#pragma once
// A text of the text table with its "%s" places filled in order by other texts (a player's
// colour name, a type's name). A place without a piece stays empty; pieces beyond the places
// are left out. Nothing else of the text is read as a format, so a text table's "%d" or "%"
// shows as written.
#include <string>
#include <vector>

std::u16string ComposeText(const std::u16string& text, const std::vector<std::u16string>& pieces);
