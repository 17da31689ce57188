/*
 * Answers enabled checks and destroys tables where C3DObject is complete.
 */
#include "engine/object3d/AttachmentTable.h"

#include "engine/object3d/3DObject.h"

bool AttachmentNode::IsEnabled() const { return !m_pObject || m_pObject->IsEnabled(); }

CAttachmentTable::~CAttachmentTable() = default;
