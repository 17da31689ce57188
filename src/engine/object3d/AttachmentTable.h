#pragma once
// The attachment lists of one 3D object: instances of other models that play and draw with
// it, one list per animation slot and one for every slot (the always-list).
#include <cstdint>
#include <memory>
#include <vector>

class C3DObject;

// One node of an instance's attachment lists: the attached instance (owned by the table) and
// the values copied from the model's record. Start, zero and loop are carried, never used.
struct AttachmentNode {
    C3DObject* m_pObject = nullptr;
    int32_t m_AnimationIndex = -1;
    int32_t m_Start = 0;
    int32_t m_Zero = 0;
    int32_t m_Loop = 1;
    // True when the node has no instance.
    bool IsEnabled() const;
};

class CAttachmentTable {
public:
    CAttachmentTable() = default;
    virtual ~CAttachmentTable();
    CAttachmentTable(const CAttachmentTable&) = delete;
    CAttachmentTable& operator=(const CAttachmentTable&) = delete;

    std::vector<AttachmentNode> m_AlwaysList;
    std::vector<std::vector<AttachmentNode>> m_AnimationLists;
    std::vector<std::unique_ptr<C3DObject>> m_OwnedObjects;
};
