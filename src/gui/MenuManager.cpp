/*
 * Turns open and close requests into page slides and keeps the registry of live pages and controls
 * in step with them. OpenDialog, CloseDialog and CloseAllDialogs hand requests to StartTransition,
 * which starts the frame at once or parks the request in m_Queue while another is in m_Running. A
 * frame reports the end of its slide through OnMessage; OnTransitionDone then drops the request,
 * removes a closed page and starts what it can from the queue. m_Widgets holds plain pointers into
 * the widget tree, so its entries must go when their widgets do.
 */
#include "gui/MenuManager.h"

#include <algorithm>

#include "core/Logger.h"
#include "gui/ControlQuery.h"
#include "gui/GuiDesktop.h"
#include "gui/MenuFrame.h"
#include "gui/MenuHost.h"
#include "gui/MenuListener.h"
#include "gui/PopupLayer.h"
#include "sound/SoundManager.h"

namespace {
constexpr GuiRect kFullScreen{0, 0, 1280, 1024};
// While any bit of the input block mask is set, key-bound game actions are not reported.
constexpr uint32_t kMenuInputBlock = 0x2;
constexpr int32_t kMenuSoundFlags = 0x12;
constexpr int32_t kMenuSoundGroup = 1;
} // namespace

std::string MenuUpper(const std::string& word)
{
    std::string upper = word;
    for (char& c : upper) {
        // Compared unsigned: where char is signed, 0xE4 would read as -28 and miss the umlaut
        // tests. Capitals lie 32 below in both ranges, so 0xFC (252) becomes 0xDC (220); other
        // bytes pass unchanged.
        const unsigned char u = static_cast<unsigned char>(c);
        if (u >= 'a' && u <= 'z')
            c = static_cast<char>(u - 32);
        else if (u == 0xE4 || u == 0xF6 || u == 0xFC)
            c = static_cast<char>(u - 32);
    }
    return upper;
}

CMenuManager::CMenuManager(IMenuHost* host, CGuiDesktop* desktop, const std::string& dialogMap)
    : m_Host(host), m_Desktop(desktop)
{
    m_Listener = std::make_unique<CMenuListener>(host);
    m_Listener->SetMenuManager(this);
    CWidget* root = desktop;
    if (!root) {
        m_OwnRoot = std::make_unique<CWidget>(kFullScreen, 1);
        m_OwnRoot->SetName("MenuRoot");
        root = m_OwnRoot.get();
    }
    auto panel = std::make_unique<CWidget>(kFullScreen, 1);
    panel->SetName("MenuPanel");
    // First child: the menu lies beneath the desktop's other children.
    m_MenuPanel = root->AddChild(std::move(panel), root);
    root->AddListener(this);
    root->AddListener(m_Listener.get());
    // Hidden until the first request, when StartTransition shows it through SetMenuActive.
    m_MenuPanel->SetVisible(0);
    LoadDialogMap(dialogMap);
}

CMenuManager::~CMenuManager()
{
    // The desktop is not owned but is used here, so it must outlive the manager. Both listeners
    // come off first, or the root would keep pointers to them after they are gone.
    CWidget* root = m_Desktop ? static_cast<CWidget*>(m_Desktop) : m_OwnRoot.get();
    if (root) {
        root->RemoveListener(this);
        root->RemoveListener(m_Listener.get());
        // Modal pages live on layers of the root; they go with the manager too.
        DeleteModalLayers();
        // Must follow DeleteModalLayers, which casts every registered widget and so needs the
        // panel's pages alive.
        root->DeleteChild(m_MenuPanel);
    }
    if (m_MenuActive)
        if (m_Host)
            m_Host->SetInputBlock(kMenuInputBlock, false);
}

bool CMenuManager::OpenDialog(const std::string& name, bool wait)
{
    const bool ok = StartTransition(MenuRequest{MenuUpper(name), wait, REQUEST_OPEN});
    // The nested call lists "logo" ahead of the start page. The name is compared as given, so
    // "START" would not bring the logo along.
    if (name == "start" || name == "start2")
        OpenDialog("logo", false);
    // A queued request counts as ok too, so a name can be listed before its page exists.
    if (ok)
        m_OpenDialogs.push_back(name);
    return ok;
}

bool CMenuManager::CloseDialog(const std::string& name, bool wait)
{
    // A page that is not registered counts as closed already.
    if (!FindWidget(MenuUpper(name)))
        return true;
    const bool ok = StartTransition(MenuRequest{MenuUpper(name), wait, REQUEST_CLOSE});
    if (name == "start" || name == "start2")
        CloseDialog("logo", false);
    auto it = std::find(m_OpenDialogs.begin(), m_OpenDialogs.end(), name);
    if (it != m_OpenDialogs.end())
        m_OpenDialogs.erase(it);
    return ok;
}

void CMenuManager::CloseAllDialogs()
{
    const std::vector<std::string> names = m_OpenDialogs;
    // StartTransition is called directly because "logo" has its own entry in the list; CloseDialog
    // would request its closing a second time.
    for (const std::string& name : names)
        if (FindWidget(MenuUpper(name)))
            StartTransition(MenuRequest{MenuUpper(name), false, REQUEST_CLOSE});
    m_OpenDialogs.clear();
}

CWidget* CMenuManager::FindWidget(const std::string& key) const
{
    auto it = m_Widgets.find(key);
    return it == m_Widgets.end() ? nullptr : it->second;
}

CWidget* CMenuManager::GetDialog(const std::string& name, bool load)
{
    Logger().Info("GetDialog: %s\n", name.c_str());
    const std::string upper = MenuUpper(name);
    Logger().Info("MakeUpper: %s\n", upper.c_str());
    if (CWidget* widget = FindWidget(upper))
        return widget;
    if (load) {
        auto it = m_DialogMap.find(upper);
        if (it != m_DialogMap.end()) {
            Logger().Info("try to load %s\n", it->second.c_str());
            // The result of the load is not used: the second lookup decides, so a file without a
            // page of this name still ends in null.
            LoadDialogFile(it->second);
            if (CWidget* widget = FindWidget(upper))
                return widget;
        }
    }
    Logger().Info("sorry no Dialog loaded\n");
    return nullptr;
}

int CMenuManager::SendQuery(CControlQuery& query)
{
    // Page "start" and control "ok" are looked up as "STARTOK".
    CWidget* control = FindWidget(MenuUpper(query.GetDialogName() + query.GetControlName()));
    if (!control)
        return 0;
    return control->OnMessage(query.GetMessageBlock()) ? 1 : 0;
}

void CMenuManager::Reset()
{
    // Modal pages live on layers of the root, the others inside the panel.
    DeleteModalLayers();
    if (m_MenuPanel)
        m_MenuPanel->DeleteChildren();
    // Both were children of the panel and are gone now; null makes EnsurePanels build them again
    // at the next activation.
    m_InnerMenu = nullptr;
    m_Background = nullptr;
    SetMenuActive(false);
    m_Widgets.clear();
    m_Running.clear();
    m_Queue.clear();
}

// Leaves m_Widgets as it is, with pointers to deleted controls in it, so a caller that lives on
// must clear the map afterwards, as Reset does.
void CMenuManager::DeleteModalLayers()
{
    // Collected first: deleting a layer deletes the registered controls of its page too.
    std::vector<CPopupLayer*> layers;
    for (auto& entry : m_Widgets)
        if (auto* frame = dynamic_cast<CMenuFrame*>(entry.second))
            if (CPopupLayer* layer = frame->GetModalLayer())
                if (std::find(layers.begin(), layers.end(), layer) == layers.end())
                    layers.push_back(layer);
    for (CPopupLayer* layer : layers)
        if (CWidget* parent = layer->GetParent())
            parent->DeleteChild(layer);
}

int CMenuManager::GetInnerMenuChildCount() const
{
    return m_InnerMenu ? m_InnerMenu->GetChildCount() : 0;
}

int CMenuManager::OnMessage(int32_t* block)
{
    if (block[0] != GUIMSG_FRAME_DONE)
        return -1;
    if (block[1] >= 1)
        OnTransitionDone(CGuiRef::FindAs<CWidget>(block[2], GuiRefKind::MenuFrame));
    return 1;
}

bool CMenuManager::StartTransition(const MenuRequest& request)
{
    // With nothing running, a request starts at once even if it asks to wait. A request without
    // wait may slide beside a running one, but not while others are queued, as it would overtake
    // them.
    if (!m_Running.empty() && (request.wait || !m_Queue.empty())) {
        m_Queue.push_back(request);
        return true;
    }
    SetMenuActive(true);
    auto* frame = dynamic_cast<CMenuFrame*>(GetDialog(request.name, true));
    if (!frame)
        return false;
    // Recorded before BeginTransition, so that an end reported during that call would still find
    // its request.
    m_Running.push_back(request);
    SoundManager().PlayEventSound(request.kind == REQUEST_OPEN ? "SFX_STARTMENU" : "SFX_ENDMENU", kMenuSoundFlags,
                                  kMenuSoundGroup, false);
    frame->BeginTransition(request.kind);
    return true;
}

void CMenuManager::OnTransitionDone(CWidget* frame)
{
    // FindWidget gives null for an unregistered name, so a null frame would match running requests
    // whose page is not registered.
    if (!frame)
        return;
    for (size_t i = 0; i < m_Running.size();) {
        if (FindWidget(m_Running[i].name) == frame) {
            // Copied because erase destroys the entry while its name is still needed. The index
            // stays put, as the next entry moves into the gap.
            const MenuRequest done = m_Running[i];
            m_Running.erase(m_Running.begin() + static_cast<std::ptrdiff_t>(i));
            if (done.kind == REQUEST_CLOSE)
                RemoveDialog(done.name);
        } else {
            ++i;
        }
    }
    if (m_Queue.empty()) {
        if (m_Widgets.empty())
            SetMenuActive(false);
        return;
    }
    // Starts requests from the front until one has to wait. With A (wait), B and C (wait) queued
    // and nothing running, A and B start together and C stays until both are done. A page that
    // cannot be loaded is dropped and the loop goes on.
    while (!m_Queue.empty()) {
        if (m_Queue.front().wait && !m_Running.empty())
            return;
        SetMenuActive(true);
        const MenuRequest next = m_Queue.front();
        m_Queue.erase(m_Queue.begin());
        if (auto* page = dynamic_cast<CMenuFrame*>(GetDialog(next.name, true))) {
            m_Running.push_back(next);
            page->BeginTransition(next.kind);
        }
    }
}

void CMenuManager::RemoveDialog(const std::string& name)
{
    CWidget* frame = nullptr;
    for (auto it = m_Widgets.begin(); it != m_Widgets.end();) {
        if (it->first == name)
            frame = it->second;
        // Controls are registered under the page name plus their own, hence the prefix match:
        // "LOGO" takes "LOGO" and "LOGOPIC" out of the map before the widgets are deleted.
        if (it->first.compare(0, name.size(), name) == 0)
            it = m_Widgets.erase(it);
        else
            ++it;
    }
    if (!frame)
        return;
    auto* menuFrame = dynamic_cast<CMenuFrame*>(frame);
    // A modal page goes with its whole layer. Deletion is deferred because this runs while the
    // frame's own end message is being handled.
    if (CPopupLayer* layer = menuFrame ? menuFrame->GetModalLayer() : nullptr) {
        if (CWidget* parent = layer->GetParent())
            parent->DeleteLater(layer);
    } else if (CWidget* parent = frame->GetParent()) {
        parent->DeleteLater(frame);
    }
}

void CMenuManager::SetMenuActive(bool on)
{
    m_MenuActive = on;
    if (on) {
        m_MenuPanel->SetVisible(1);
        // Runs at every activation, even when the menu is already up, so the background keeps
        // following the game's state.
        EnsurePanels();
    } else {
        m_MenuPanel->SetVisible(0);
    }
    if (m_Host)
        m_Host->SetInputBlock(kMenuInputBlock, on);
}

void CMenuManager::EnsurePanels()
{
    if (!m_InnerMenu) {
        auto inner = std::make_unique<CWidget>(kFullScreen, 1);
        inner->SetName("InnerMenu");
        m_InnerMenu = m_MenuPanel->AddChild(std::move(inner));
    }
    const bool gameRuns = m_Host && m_Host->GetGameEngine();
    if (gameRuns && m_Background) {
        m_MenuPanel->DeleteChild(m_Background);
        m_Background = nullptr;
    }
    if (!gameRuns && !m_Background) {
        auto background = std::make_unique<CWidget>(kFullScreen, 1);
        background->SetName("Hintergrund");
        background->LoadSkin(BACKGROUND_SKIN);
        // The picture only: clicks go to the pages beneath.
        background->SetMouseEnabled(false);
        m_Background = m_MenuPanel->AddChild(std::move(background));
    }
}
