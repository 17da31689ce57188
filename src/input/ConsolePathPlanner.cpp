// CConsole: the developer switches of the running game's path planner.
#include "input/Console.h"

#include <algorithm>
#include <cctype>
#include <iterator>

#include "path/PathPlanner.h"

namespace {

// Takes the first blank-separated word and lower-cases it, so "  UpdatePPLayers now" yields
// "updatepplayers" and whatever follows the word is ignored. A blank line yields an empty word,
// which matches no table entry.
std::string PlannerCommandWord(const std::string& line)
{
    // The parameter is unsigned char because the ctype functions are undefined for negative values
    // other than EOF, which a signed char above 127 would become.
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    auto begin = std::find_if_not(line.begin(), line.end(), blank);
    auto end = std::find_if(begin, line.end(), blank);
    std::string word(begin, end);
    std::transform(word.begin(), word.end(), word.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return word;
}

std::string UpdatePlannerLayers(PathPlanner& planner)
{
    planner.MergePlaneRegions(PATH_MASK_ALL);
    return "ok";
}

std::string ToggleCoarseRaster(PathPlanner& planner)
{
    return planner.ToggleCoarseUpdate() ? "UpdateGrobRaster - on" : "UpdateGrobRaster - off";
}

struct PlannerCommand {
    const char* name;  // lower case
    std::string (*run)(PathPlanner& planner);
};

// Entries are compared with an already lower-cased word, so a name with a capital letter here
// could never match.
constexpr PlannerCommand kPlannerCommands[] = {
    {"updatepplayers", UpdatePlannerLayers},
    {"toggleupdategrobraster", ToggleCoarseRaster},
};

} // namespace

std::optional<std::string> CConsole::ExecutePathPlannerCommand(const std::string& line)
{
    const std::string word = PlannerCommandWord(line);
    const auto command = std::find_if(std::begin(kPlannerCommands), std::end(kPlannerCommands),
                                      [&](const PlannerCommand& entry) { return word == entry.name; });
    if (command == std::end(kPlannerCommands))
        return std::nullopt;
    // The planner is fetched afresh for each command and not kept. The check comes first because
    // calling an empty std::function throws.
    PathPlanner* planner = m_PathPlannerSource ? m_PathPlannerSource() : nullptr;
    if (!planner)
        return std::nullopt;
    return command->run(*planner);
}
