#pragma once
// A named group of console commands with typed parameters, and its sub-groups: the tree the
// console sends its lines to ("game/hm/select(3)"), completes names in and moves through with
// "cd". A derived group registers its commands in its constructor and runs them by number.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

class CCommandGroup {
public:
    static constexpr int MAX_PARAMS = 10;
    static constexpr size_t MAX_PARAM_NAME = 79;
    enum ParamType : int32_t { PARAM_INT = 1, PARAM_FLOAT = 2, PARAM_STRING = 3 };

    struct CommandParam {
        std::string name;
        int32_t type = 0;
    };
    struct CommandDescriptor {
        int32_t id = 0;
        std::vector<CommandParam> params;
    };

    explicit CCommandGroup(const std::string& name);
    virtual ~CCommandGroup();
    CCommandGroup(const CCommandGroup&) = delete;
    CCommandGroup& operator=(const CCommandGroup&) = delete;

    const std::string& GetName() const { return m_Name; }

    // Registration, in a derived group's constructor: a command, then exactly its parameters.
    // A name registered before changes nothing (its parameters then go nowhere).
    void AddCommand(const std::string& name, int32_t paramCount);
    void AddParam(const std::string& name, int32_t type);
    // A whole table at once; the row's place is the command's number.
    struct ParamRow {
        const char* name;
        int32_t type;
    };
    struct CommandRow {
        const char* name;
        std::initializer_list<ParamRow> params;
    };
    void AddCommands(std::span<const CommandRow> rows);
    // A group's whole table: each command's number, name, parameters and executor in one row,
    // so a number has one name and one executor. The rows register in order: a row's id must
    // be its place, or FindTableRow finds no row for it.
    template <class Group>
    struct CommandTableRow {
        int32_t id;
        const char* name;
        std::initializer_list<ParamRow> params;
        // The row comes along for its name: the answers of commands not built yet carry it.
        std::string (*executor)(Group&, const CommandTableRow&);
    };
    template <class Group>
    void AddCommandTable(std::span<const CommandTableRow<Group>> rows)
    {
        for (const CommandTableRow<Group>& row : rows) {
            AddCommand(row.name, static_cast<int32_t>(row.params.size()));
            for (const ParamRow& param : row.params)
                AddParam(param.name, param.type);
        }
    }
    template <class Group>
    static const CommandTableRow<Group>* FindTableRow(std::span<const CommandTableRow<Group>> rows, int32_t id)
    {
        if (id < 0 || static_cast<size_t>(id) >= rows.size() || rows[static_cast<size_t>(id)].id != id)
            return nullptr;
        return &rows[static_cast<size_t>(id)];
    }

    // The group owns its sub-groups; an empty name is not entered, an equal name replaced.
    void AddSubGroup(std::unique_ptr<CCommandGroup> group);
    void RemoveSubGroup(const std::string& name);
    CCommandGroup* FindSubGroup(const std::string& name) const;

    // Finds, checks and runs one call ("name(1, \"text\")" or "group/name(...)"): its result, or
    // the error text of a missing command or a wrong parameter list.
    std::string ParseCall(const std::string& call);
    // Where ParseCall takes a call: the lower-case group path and command name ("net/host" for
    // "NET/Host(2)", "dir" for "x/dir" whose unknown group is passed over).
    std::string ResolveCallTarget(const std::string& call) const;
    // The current command's arguments into the buffers; false on a wrong list.
    bool ExecuteText(const std::string& text);
    bool GetIntParam(int i, int32_t& out) const;
    bool GetFloatParam(int i, float& out) const;
    bool GetStringParam(int i, std::string& out) const;
    // The same, 0 or empty when the current command has no such argument.
    int32_t IntParam(int i) const;
    float FloatParam(int i) const;
    std::string StringParam(int i) const;
    // "name(int a, String b)"; empty for an unknown name.
    std::string GetSignatureText(const std::string& lowerName) const;
    // Tab completion of an absolute path; true with an empty listing when the path was
    // completed, true with a listing when several candidates remain.
    bool Complete(std::string& path, std::string& listing) const;
    // The "cd" check: the absolute group path in lower case, without a trailing "/".
    bool ResolvePath(std::string& path) const;

protected:
    // Runs a registered command by its registration number; the result is printed.
    virtual std::string Execute(int32_t commandId) = 0;

private:
    const CommandDescriptor* FindCommand(const std::string& lowerName) const;

    std::string m_Name;
    // Ordered maps: completion listings come out in a stable order.
    std::map<std::string, CommandDescriptor> m_Commands;
    std::map<std::string, std::unique_ptr<CCommandGroup>> m_SubGroups;
    CommandDescriptor* m_Current = nullptr;
    size_t m_FillIndex = 0;
    int32_t m_NextCommandId = 0;
    std::array<int32_t, MAX_PARAMS> m_IntArgs{};
    std::array<std::string, MAX_PARAMS> m_TextArgs{};
    std::array<float, MAX_PARAMS> m_FloatArgs{};
};

// The error texts of a call; every group's caller shows them as they stand.
inline constexpr const char* kCommandMissingText = "Methode nicht vorhanden";
inline constexpr const char* kCommandParamsText = "Fehler in der Parameterliste! Die Parameterliste des Befehls lautet:\n";
