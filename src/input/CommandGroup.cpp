/*
 * Keeps a tree of named command groups and turns a call such as "game/hm/select(3)" into a run of
 * one registered command. Registration works in order: AddCommand opens a descriptor and points
 * m_Current at it, and the AddParam calls after it fill its slots. ParseCall walks down the groups
 * by prefix, points m_Current at the command it finds, lets ExecuteText read the arguments into
 * the buffers and then calls the derived Execute, which can fetch them through the getters.
 * Complete and ResolvePath walk the same tree for absolute paths and run nothing.
 */
#include "input/CommandGroup.h"

#include <cctype>
#include <cstdlib>

#include "core/PathFunctions.h"

namespace {

// Registered names and looked-up names must go through this same folding, or the map lookups would
// miss.
std::string Lower(std::string text)
{
    MakeLowerUmlaut(text);
    return text;
}

std::string Trim(const std::string& text)
{
    size_t begin = 0, end = text.size();
    // The cast matters for umlauts: isspace is undefined for a negative char.
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    return text.substr(begin, end - begin);
}

// Splits "/head/tail..." after its leading slash: the lower-cased head and the tail from its
// slash on (empty when there is none).
void SplitPath(const std::string& path, std::string& head, std::string& tail)
{
    const size_t slash = path.find('/', 1);
    head = Lower(path.substr(1, slash == std::string::npos ? std::string::npos : slash - 1));
    tail = slash == std::string::npos ? std::string() : path.substr(slash);
}

// Splits "group/rest(...)" at the first slash before the parameters; false when the call names
// no group.
bool SplitGroupPrefix(const std::string& call, std::string& group, std::string& rest)
{
    // Only the text before the "(" is searched, so the slash in say("a/b") is not taken for a
    // group separator.
    const size_t slash = call.substr(0, call.find('(')).find('/');
    if (slash == std::string::npos)
        return false;
    group = call.substr(0, slash);
    rest = call.substr(slash + 1);
    return true;
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && Lower(text.substr(0, prefix.size())) == Lower(prefix);
}

}  // namespace

CCommandGroup::CCommandGroup(const std::string& name) : m_Name(Lower(name)) {}

CCommandGroup::~CCommandGroup() = default;

void CCommandGroup::AddCommand(const std::string& name, int32_t paramCount)
{
    const std::string lower = Lower(name);
    // A duplicate uses up no number, so in a table the commands after it would get numbers below
    // their row's place.
    if (m_Commands.count(lower))
        return;
    CommandDescriptor& d = m_Commands[lower];
    d.id = m_NextCommandId++;
    // The argument buffers have MAX_PARAMS slots; this clamp is what keeps every parameter index
    // inside them.
    d.params.resize(static_cast<size_t>(std::max(0, std::min(paramCount, MAX_PARAMS))));
    // Map nodes stay where they are, so the pointer survives the registration of further commands.
    m_Current = &d;
    m_FillIndex = 0;
}

void CCommandGroup::AddParam(const std::string& name, int32_t type)
{
    if (!m_Current || m_FillIndex >= m_Current->params.size())
        return;
    CommandParam& p = m_Current->params[m_FillIndex++];
    p.name = name.substr(0, MAX_PARAM_NAME);
    p.type = type;
}

void CCommandGroup::AddCommands(std::span<const CommandRow> rows)
{
    for (const CommandRow& row : rows) {
        AddCommand(row.name, static_cast<int32_t>(row.params.size()));
        for (const ParamRow& param : row.params)
            AddParam(param.name, param.type);
    }
}

void CCommandGroup::AddSubGroup(std::unique_ptr<CCommandGroup> group)
{
    if (!group || group->GetName().empty())
        return;
    const std::string name = group->GetName();
    // Replacing an equal name destroys the old group, and with it the target of pointers
    // FindSubGroup gave out.
    m_SubGroups[name] = std::move(group);
}

void CCommandGroup::RemoveSubGroup(const std::string& name)
{
    m_SubGroups.erase(Lower(name));
}

CCommandGroup* CCommandGroup::FindSubGroup(const std::string& name) const
{
    const auto it = m_SubGroups.find(Lower(name));
    return it == m_SubGroups.end() ? nullptr : it->second.get();
}

// Expects a name already in lower case; unlike FindSubGroup it does not fold it.
const CCommandGroup::CommandDescriptor* CCommandGroup::FindCommand(const std::string& lowerName) const
{
    const auto it = m_Commands.find(lowerName);
    return it == m_Commands.end() ? nullptr : &it->second;
}

// Each group on the way handles one prefix and passes the rest down, so the arguments end up in
// the buffers of the group that owns the command. Only one unknown prefix is dropped: "x/dir" runs
// dir here, but "x/y/dir" is looked up as "y/dir".
std::string CCommandGroup::ParseCall(const std::string& call)
{
    std::string text = call;
    std::string group;
    if (SplitGroupPrefix(call, group, text)) {
        if (CCommandGroup* sub = FindSubGroup(group))
            return sub->ParseCall(text);
        // A prefix that names no group is dropped: the command is looked up here.
    }
    const size_t open = text.find('(');
    const std::string name = Lower(Trim(text.substr(0, open)));
    // A blank call, or one like "(3)", gives an empty result and not the error text.
    if (name.empty())
        return std::string();
    auto it = m_Commands.find(name);
    if (it == m_Commands.end())
        return kCommandMissingText;
    // Must come before ExecuteText, which takes the parameter list from m_Current; the getters
    // rely on it afterwards.
    m_Current = &it->second;
    if (ExecuteText(open == std::string::npos ? text : text.substr(open)))
        return Execute(it->second.id);
    return kCommandParamsText + GetSignatureText(name);
}

// Takes the same branches as ParseCall without running anything. CConsole judges script lines by
// this answer, so a change to how ParseCall splits a call belongs here too.
std::string CCommandGroup::ResolveCallTarget(const std::string& call) const
{
    std::string text = call;
    std::string group;
    if (SplitGroupPrefix(call, group, text)) {
        if (const CCommandGroup* sub = FindSubGroup(group))
            return sub->GetName() + "/" + sub->ResolveCallTarget(text);
    }
    return Lower(Trim(text.substr(0, text.find('('))));
}

// Consumes the text from the left, one parameter at a time. For (1, "a,b", 2.5) the int takes 1,
// the string takes a,b and leaves ", 2.5", and the float takes 2.5. The index k runs across all
// types, so argument i lies at slot i of the buffer for its type.
bool CCommandGroup::ExecuteText(const std::string& argumentText)
{
    if (!m_Current)
        return false;
    const std::vector<CommandParam>& params = m_Current->params;
    // A command without parameters accepts whatever follows its name, with or without parentheses.
    if (params.empty())
        return true;
    std::string text = Trim(argumentText);
    // The size test guards front() and back() against empty text and the subtraction below against
    // wrapping.
    if (text.size() < 2 || text.front() != '(' || text.back() != ')')
        return false;
    text = text.substr(1, text.size() - 2);
    size_t k = 0;
    for (const CommandParam& p : params) {
        const std::string piece = text.substr(0, text.find(','));
        switch (p.type) {
        case PARAM_INT:
            m_IntArgs[k++] = static_cast<int32_t>(std::strtol(piece.c_str(), nullptr, 10));
            break;
        case PARAM_FLOAT:
            m_FloatArgs[k++] = std::strtof(piece.c_str(), nullptr);
            break;
        case PARAM_STRING: {
            // Searched in the whole remaining text and not in piece, which would end at a comma
            // inside the quotes.
            const size_t first = text.find('"');
            if (first == std::string::npos)
                break;
            std::string value;
            size_t i = first + 1;
            bool closed = false;
            for (; i < text.size(); ++i) {
                // Only \" is an escape; a backslash before any other character stays in the value.
                if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '"') {
                    value += '"';
                    ++i;
                } else if (text[i] == '"') {
                    closed = true;
                    break;
                } else {
                    value += text[i];
                }
            }
            if (closed) {
                m_TextArgs[k++] = value;
                // Cuts behind the closing quote, so the comma search below finds the separator and
                // not a comma within the string.
                text = text.substr(i + 1);
            } else {
                // An unclosed string is empty and leaves the rest as it was.
                m_TextArgs[k++].clear();
            }
            break;
        }
        default:
            // Also refuses a slot that AddParam never filled, since its type is still 0.
            return false;
        }
        const size_t comma = text.find(',');
        if (comma != std::string::npos)
            text = text.substr(comma + 1);
    }
    // A string parameter without an opening quote stores nothing and leaves k short, which fails
    // the call here.
    return k == params.size();
}

// The index counts all parameters, not just ints: in f(int a, String b), b is 1 and asking for it
// as an int gives false. On false, out keeps its value, which is what gives IntParam its 0.
bool CCommandGroup::GetIntParam(int i, int32_t& out) const
{
    if (!m_Current || i < 0 || static_cast<size_t>(i) >= m_Current->params.size() ||
        m_Current->params[static_cast<size_t>(i)].type != PARAM_INT)
        return false;
    out = m_IntArgs[static_cast<size_t>(i)];
    return true;
}

bool CCommandGroup::GetFloatParam(int i, float& out) const
{
    if (!m_Current || i < 0 || static_cast<size_t>(i) >= m_Current->params.size() ||
        m_Current->params[static_cast<size_t>(i)].type != PARAM_FLOAT)
        return false;
    out = m_FloatArgs[static_cast<size_t>(i)];
    return true;
}

bool CCommandGroup::GetStringParam(int i, std::string& out) const
{
    if (!m_Current || i < 0 || static_cast<size_t>(i) >= m_Current->params.size() ||
        m_Current->params[static_cast<size_t>(i)].type != PARAM_STRING)
        return false;
    out = m_TextArgs[static_cast<size_t>(i)];
    return true;
}

int32_t CCommandGroup::IntParam(int i) const
{
    int32_t value = 0;
    GetIntParam(i, value);
    return value;
}

float CCommandGroup::FloatParam(int i) const
{
    float value = 0;
    GetFloatParam(i, value);
    return value;
}

std::string CCommandGroup::StringParam(int i) const
{
    std::string value;
    GetStringParam(i, value);
    return value;
}

std::string CCommandGroup::GetSignatureText(const std::string& lowerName) const
{
    const CommandDescriptor* d = FindCommand(lowerName);
    if (!d)
        return std::string();
    std::string text = lowerName + "(";
    for (size_t i = 0; i < d->params.size(); ++i) {
        if (i)
            text += ", ";
        switch (d->params[i].type) {
        case PARAM_INT: text += "int "; break;
        case PARAM_FLOAT: text += "float "; break;
        case PARAM_STRING: text += "String "; break;
        default: break;
        }
        text += d->params[i].name;
    }
    return text + ")";
}

// Works on one path level and recurses with the tail. For "/game/se" the group game completes
// "/se" to "/select(" and puts its own name in front, giving "/game/select(". A sub-group wins
// over a command of the same name.
bool CCommandGroup::Complete(std::string& path, std::string& listing) const
{
    if (path.empty() || path[0] != '/')
        return false;
    std::string head, tail;
    SplitPath(path, head, tail);
    if (const CCommandGroup* sub = FindSubGroup(head)) {
        if (!tail.empty()) {
            if (!sub->Complete(tail, listing))
                return false;
            path = tail;
        } else {
            path = "/" + head;
        }
    } else if (const CommandDescriptor* d = tail.empty() ? FindCommand(head) : nullptr) {
        path = "/" + head + (d->params.empty() ? "()" : "(");
    } else {
        // An empty head matches every name, so a path ending in "/" lists the whole group,
        // sub-groups first.
        std::vector<std::string> candidates;
        for (const auto& [name, group] : m_SubGroups)
            if (StartsWithNoCase(name, head))
                candidates.push_back(name);
        for (const auto& [name, d] : m_Commands)
            if (StartsWithNoCase(name, head))
                candidates.push_back(GetSignatureText(name));
        if (candidates.empty())
            return false;
        listing.clear();
        for (size_t i = 0; i < candidates.size(); ++i)
            listing += (i ? "\n" : "") + candidates[i];
        // With several candidates the path is no completion; callers should use it only when the
        // listing is empty.
        if (candidates.size() > 1)
            return true;
        // A signature contains "(" and a group name is listed bare, which tells the two kinds
        // apart.
        const size_t open = listing.find('(');
        if (open == std::string::npos) {
            path = "/" + listing;
        } else {
            const CommandDescriptor* only = FindCommand(listing.substr(0, open));
            path = "/" + listing.substr(0, open + 1) + (only && only->params.empty() ? ")" : "");
        }
        listing.clear();
    }
    if (!m_Name.empty())
        path = "/" + m_Name + path;
    return true;
}

// Accepts groups only and changes the path only on success: "/Game/HM" becomes "/game/hm". A lone
// "/" has an empty head that no group can carry, so it fails.
bool CCommandGroup::ResolvePath(std::string& path) const
{
    if (path.empty() || path[0] != '/')
        return false;
    std::string head, tail;
    SplitPath(path, head, tail);
    const CCommandGroup* sub = FindSubGroup(head);
    if (!sub)
        return false;
    if (!tail.empty() && !sub->ResolvePath(tail))
        return false;
    path = "/" + head + tail;
    return true;
}
