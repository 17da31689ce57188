/*
 * Saves and loads a trajectory step member by member, and wraps it in a short-lived serializable
 * object wherever the archive wants one.
 */
#include "path/PathStep.h"

#include "core/TextArchive.h"

bool BStarStep::Serialize(CTextArchive& archive)
{
    archive.MemberInt("m_dir", m_dir, 0);
    archive.MemberBool("m_insideObstancle", m_insideObstancle, 0);
    archive.MemberInt("m_speed", m_speed, 0);
    archive.MemberInt("m_status", m_status, 0);
    // The oriented point's own facing: the same value, read back only when "m_dir" was missing.
    Fixed facing = m_dir;
    archive.MemberInt("m_diroriented", facing, 0);
    m_dir = facing;
    archive.MemberInt("m_x", m_pos.m_x, 0);
    archive.MemberInt("m_z", m_pos.m_z, 0);
    return true;
}

bool SerializeRecord(CTextArchive& archive, BStarStep& step, int flags)
{
    // The step has no virtual functions, so this adapter supplies them. It holds a reference and
    // lives on the stack, so it is gone once the call returns.
    struct Record final : CSerializable {
        explicit Record(BStarStep& s) : step(s) {}
        bool Serialize(CTextArchive& a) override { return step.Serialize(a); }
        BStarStep& step;
    } record(step);
    return archive.ValueObject(record, flags);
}
