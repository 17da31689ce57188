#pragma once
// The invisible widget a combo box adds beside itself while its list is open: it puts a popup
// layer over the whole screen and the list box on that layer.
#include "gui/MenuListBox.h"
#include "gui/Widget.h"

class CPopupLayer;

class CMenuPopup : public CWidget {
public:
    explicit CMenuPopup(const MenuListBoxDesc& desc);
    ~CMenuPopup() override;
    void OnAttached() override;
    CPopupLayer* GetLayer() const { return m_Layer; }
    CMenuListBox* GetListBox() const { return m_ListBox; }

private:
    MenuListBoxDesc m_Desc;
    CPopupLayer* m_Layer = nullptr;   // a child of the root
    CMenuListBox* m_ListBox = nullptr; // a child of the layer
    CWidget* m_Root = nullptr;
};
