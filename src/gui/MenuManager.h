#pragma once
// Opens and closes the menu dialogs named in "data/menü/dialogs.map"; the open dialogs are
// the children of its panel widget.
//
// TODO(gui): reading dialogs.map and the dialog files, transitions, sounds, the request
// queue, control queries.
#include <string>
#include <vector>

class CMainControl;
class CGeneralCommandGroup;

class CMenuManager {
public:
    CMenuManager(CMainControl* control, CGeneralCommandGroup* group) : m_pMainControl(control), m_pGroup(group) {}
    bool OpenDialog(const std::string& name, bool wait);
    void CloseDialog(const std::string& name, bool wait);
    void CloseAllDialogs() { m_Open.clear(); }
    int GetOpenDialogCount() const { return (int)m_Open.size(); }
    void Reset() { m_Open.clear(); }
    const std::vector<std::string>& GetOpenDialogs() const { return m_Open; }
    CMainControl* GetMainControl() const { return m_pMainControl; }
    CGeneralCommandGroup* GetCommandGroup() const { return m_pGroup; }

private:
    CMainControl* m_pMainControl;
    CGeneralCommandGroup* m_pGroup;
    std::vector<std::string> m_Open;
};
