#pragma once
// Elements of a savegame's text, for tests that compare two savegames member by member.
// Elements open with <name> and close with </>.
#include <string>
#include <vector>

// The element of that name at the top of the savegame's text with all it holds; empty when the
// text has none.
inline std::string SavedElement(const std::string& text, const std::string& name)
{
    const size_t start = text.find("<" + name + ">");
    if (start == std::string::npos)
        return {};
    int depth = 0;
    for (size_t at = start; at < text.size(); ++at) {
        if (text[at] != '<')
            continue;
        if (text.compare(at, 3, "</>") == 0) {
            if (--depth == 0)
                return text.substr(start, at + 3 - start);
        } else {
            ++depth;
        }
    }
    return {};
}

// The text with every element of that name taken out.
inline std::string Without(std::string text, const std::string& name)
{
    for (std::string element = SavedElement(text, name); !element.empty(); element = SavedElement(text, name))
        text.erase(text.find(element), element.size());
    return text;
}

// Where the two texts part, with the elements open there, for the failure message.
inline std::string FirstDifference(const std::string& a, const std::string& b)
{
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    std::vector<std::string> open;
    for (size_t i = 0; i < at; ++i) {
        if (a[i] != '<')
            continue;
        if (a.compare(i, 3, "</>") == 0) {
            if (!open.empty())
                open.pop_back();
        } else {
            open.push_back(a.substr(i + 1, a.find('>', i) - i - 1));
        }
    }
    std::string path;
    for (const std::string& name : open)
        path += "/" + name;
    const size_t from = at < 60 ? 0 : at - 60;
    return path + "\n game:   " + a.substr(from, 160) + "\n replay: " + b.substr(from, 160);
}
