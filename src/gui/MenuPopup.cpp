/*
 * Once attached, puts a popup layer on the root and the list box on that layer, shifted by the
 * parent's client origin. As the layer belongs to the root, the destructor asks the root to delete
 * it.
 */
#include "gui/MenuPopup.h"

#include "gui/PopupLayer.h"

CMenuPopup::CMenuPopup(const MenuListBoxDesc& desc) : CWidget(desc.extent, 1), m_Desc(desc)
{
}

CMenuPopup::~CMenuPopup()
{
    if (m_Layer && m_Root)
        m_Root->DeleteLater(m_Layer);
}

void CMenuPopup::OnAttached()
{
    CWidget* dialog = GetParent();
    m_Root = GetRoot();
    m_Layer = m_Root->Add(std::make_unique<CPopupLayer>(dialog));
    m_Desc.flags |= MenuListBoxDesc::LISTBOX_AUTOYSIZE;
    m_ListBox = m_Layer->Add(std::make_unique<CMenuListBox>(m_Desc));
    if (dialog) {
        const GuiPoint origin = dialog->GetClientOrigin();
        m_ListBox->MoveBy(origin.x, origin.y);
    }
}
