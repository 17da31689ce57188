#pragma once
// CSelection: the local player's selection, at most 30 objects, heroes first in heroes.ini
// order and everything else in the order it was picked; and its clusters (selection groups)
// for camera focusing. Not part of the lockstep simulation and not saved.
//
// The selection holds pointers, which CHandleManager drops when it deletes an object; the
// groups hold HIDs, so a group member that no longer exists is simply skipped.
// Game thread only.
#include "core/Fixed.h"
#include "objects/HID.h"

#include <cstdint>
#include <vector>

class CHandle;
class CHandleManager;
class CPlayer;

inline constexpr int32_t SELECTION_MAX = 30;

class CSelection {
public:
    explicit CSelection(CHandleManager* manager) : m_Manager(manager) {}

    // Adds the object under the selection rules, or removes it when it is selected and toggle
    // is set.
    void SelectHandle(CHandle* handle, bool toggle);
    // The object of the HID, dying or not, as a plain selection.
    void SelectHandleByHID(HID hid);
    // False when it was not selected.
    bool RemoveFromSelection(CHandle* handle);
    void ClearSelection();
    // Drops every selected object without the behaviour (enabled or not).
    void RemoveNonWalkersFromSelection(int32_t propertyId);
    // The object a pick on this one stands for: the carried partner, the carrier of crew, the
    // owner of a multi-part piece; null when there is none or it may not be picked.
    CHandle* GetSelectableHandle(CHandle* handle) const;
    // Puts a selected object at the front (hero order is not re-applied).
    void MoveToFrontOfSelection(HID hid);
    void DisableSelection() { m_SelectionDisabled = true; }

    int32_t GetSelectionCount() const { return static_cast<int32_t>(m_Selection.size()); }
    const std::vector<CHandle*>& GetSelected() const { return m_Selection; }
    bool IsSelected(const CHandle* handle) const;

    void RebuildSelectionGroups();
    void ClearSelectionGroups();
    const std::vector<std::vector<HID>>& GetSelectionGroups() const { return m_SelectionGroups; }
    // The mean world position of the next group's surviving members; false when there is no
    // group or none of its members exists any more. The caller centres the camera there.
    bool FocusNextGroup(float& x, float& z);

    // Selects the next idle worker of a player list (0..7) after the cursor, wrapping round so
    // that the worker under the cursor is tried last; false when there is none. The caller
    // centres the camera on it.
    bool SelectNextWaitingWorker(int32_t list);
    // The key for the next object of a type in a player list (0..7), at tick count now: selects
    // the next one after the last chosen, wrapping round. Answers the object the view should be
    // centred on (pressed twice within NEXT_OF_GUID_MS, or the next one is the one already first
    // in the selection), else null.
    static constexpr uint32_t NEXT_OF_GUID_MS = 300;
    CHandle* SelectNextHandleOfGuid(GUID guid, int32_t list, uint32_t now);
    // The object blinks for time ms (its marker is drawn while time / 300 is odd).
    void BlinkHandle(HID hid, int32_t time);
    const std::vector<HID>& GetBlinkList() const { return m_BlinkList; }
    // Timed highlights are cleared by the frame update 300 ms after GetHighlightTime.
    void SetHighlightedHandle(CHandle* handle, bool timed);
    CHandle* GetHighlightedHandle() const { return m_HighlightedHandle; }
    uint32_t GetHighlightTime() const { return m_HighlightTime; }

    // Forgets an object that is being deleted; the groups keep its HID, which stops resolving.
    void Forget(CHandle* handle);
    // Level teardown: nothing stays selected.
    void Reset();

    // Held, it makes objects picked or dropped join or leave the player's chosen control group.
    static constexpr const char* ADD_TO_GROUP_KEY = "KD_ADD_TO_GROUP";

private:
    // The local player while the add-to-group key is held, else null.
    CPlayer* GroupingPlayer() const;
    bool StandsOnMap(const CHandle& handle) const;
    static bool IsSelectable(const CHandle& handle);
    bool SelectIfWaitingWorker(CHandle* handle);
    void Insert(CHandle* handle);

    CHandleManager* m_Manager;
    std::vector<CHandle*> m_Selection;
    std::vector<std::vector<HID>> m_SelectionGroups;
    int32_t m_SelectionGroupCursor = -1;
    bool m_SelectionDisabled = false;
    int32_t m_WaitingWorkerCursor = 0;
    GUID m_NextOfGuid = 0;
    uint32_t m_NextOfGuidDeadline = 0;
    std::vector<HID> m_BlinkList;
    CHandle* m_HighlightedHandle = nullptr;
    uint32_t m_HighlightTime = 0;
};
