/*
 * Turns each of two tagged texts into a flat, ordered list of leaf elements and compares the lists
 * position by position. The first unequal position names the member, and its text is then looked
 * up by path in both lists. Order therefore counts: the same leaves in another order are a
 * difference.
 */
#include "core/ArchiveDifference.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {
// The leaf elements of a named-member text in order: dotted path and text.
std::vector<std::pair<std::string, std::string>> ArchiveLeaves(const std::string& text)
{
    // The open tags form a stack in path. For "<a><b>1</><c>2</></>" the result is a.b = "1" and
    // a.c = "2"; a itself is no leaf, because closing b cleared open.
    std::vector<std::pair<std::string, std::string>> leaves;
    std::vector<std::string> path;
    std::string content;
    bool open = false; // the innermost element has no child yet
    size_t i = 0;
    auto joined = [&path] {
        std::string name;
        for (const std::string& part : path)
            name += (name.empty() ? "" : ".") + part;
        return name;
    };
    while (i < text.size()) {
        if (text[i] != '<') {
            content += text[i++];
            continue;
        }
        if (text.compare(i, 3, "</>") == 0) {
            if (open)
                leaves.emplace_back(joined(), content);
            if (!path.empty())
                path.pop_back();
            open = false;
            content.clear();
            i += 3;
            continue;
        }
        const size_t end = text.find('>', i + 1);
        // A tag without its '>' ends the scan, and the leaves gathered so far are kept.
        if (end == std::string::npos)
            break;
        path.push_back(text.substr(i + 1, end - i - 1));
        open = true;
        content.clear();
        i = end + 1;
    }
    return leaves;
}
} // namespace

bool FirstArchiveDifference(const std::string& a, const std::string& b, std::string& member, std::string& valueA,
                            std::string& valueB)
{
    const auto la = ArchiveLeaves(a);
    const auto lb = ArchiveLeaves(b);
    const auto textOf = [](const std::vector<std::pair<std::string, std::string>>& leaves, const std::string& name) {
        for (const auto& [path, text] : leaves)
            if (path == name)
                return text;
        return std::string("-");
    };
    for (size_t i = 0; i < std::max(la.size(), lb.size()); ++i) {
        if (i < la.size() && i < lb.size() && la[i] == lb[i])
            continue;
        // The name comes from the first text while it still has a leaf here. With x=1, y=2 against
        // x=1 alone, position 1 gives member y, "2" and "-".
        member = i < la.size() ? la[i].first : lb[i].first;
        valueA = textOf(la, member);
        valueB = textOf(lb, member);
        return true;
    }
    return false;
}
