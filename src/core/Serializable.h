#pragma once
// Root of every object the named-member archive saves and loads. One Serialize serves both
// directions (the archive tells which); a derived class also calls its base class's Serialize.
class CTextArchive;

class CSerializable {
public:
    CSerializable() = default;
    CSerializable(const CSerializable&) = default;
    CSerializable& operator=(const CSerializable&) = default;
    virtual ~CSerializable() = default;

    // Saves or loads the object's members by name. The result says whether every required
    // member was found; most callers ignore it and keep defaults for what is missing.
    virtual bool Serialize(CTextArchive& archive) = 0;
};
