#pragma once
// The HUD's half of the game's feedback service: info messages and texts go to the HUD's
// info messages, everything else (sounds, refreshes, chat) to the service the HUD found in
// place, which it puts back when it goes.
//
// Threads: main thread only.
#include "game/GameFeedback.h"
#include "gui/MessageReceiver.h"

class CHudInfo;
class CInfoMessages;

class CHudFeedback : public IGameFeedback {
public:
    // Style flags of messages that carry a map cell in their word ((x << 16) | z).
    static constexpr uint32_t CELL_WORD_FLAG = 0x10000;
    static constexpr int32_t TEXT_TYPE = 1;

    CHudFeedback(IGameFeedback& inner, CInfoMessages& messages) : m_Inner(inner), m_Messages(messages) {}

    void PlayActionSound(int32_t action, int32_t kind, GUID guid, int32_t counter, int32_t flags) override
    {
        m_Inner.PlayActionSound(action, kind, guid, counter, flags);
    }
    void PlaySoundEvent(const std::string& name) override { m_Inner.PlaySoundEvent(name); }
    void PlaySoundGUID(int32_t soundGuid, int32_t flags) override { m_Inner.PlaySoundGUID(soundGuid, flags); }
    void ShowInfoMessage(int32_t number, int32_t word, uint32_t flags) override;
    void ShowText(int32_t textId, uint32_t colour, int32_t ms) override;
    void ShowTextOfType(int32_t type, int32_t textId, uint32_t colour, int32_t ms) override;
    void ShowComposedText(int32_t type, int32_t textId, const std::vector<int32_t>& pieceIds, uint32_t colour,
                          int32_t ms) override;
    void ShowWorldNumber(int32_t number, uint32_t colour, const Vector3& world) override;
    // The game's refresh requests reach the in-game GUI as {REFRESH_MESSAGE, 1, flags}.
    static constexpr int32_t REFRESH_MESSAGE = 9;
    void SetRefreshListener(CMessageReceiver* listener) { m_RefreshListener = listener; }
    void RefreshHud(int32_t flags) override
    {
        if (m_RefreshListener) {
            int32_t block[] = {REFRESH_MESSAGE, 1, flags};
            m_RefreshListener->OnMessage(block);
        }
        m_Inner.RefreshHud(flags);
    }
    // The in-game GUI is the refresh listener; a block too short for its count word is dropped.
    void SendToolbarMessage(const std::vector<int32_t>& block) override
    {
        if (m_RefreshListener && block.size() >= 2 && block[1] >= 0 && size_t(block[1]) + 2 <= block.size()) {
            std::vector<int32_t> copy(block);
            m_RefreshListener->OnMessage(copy.data());
        }
        m_Inner.SendToolbarMessage(block);
    }
    // To the in-game GUI as the toolbar buttons' progress block {52, 3, GUID, progress, count}.
    static constexpr int32_t BUTTON_PROGRESS_MESSAGE = 52;
    void SetButtonProgress(GUID guid, int32_t progress, int32_t count) override
    {
        if (m_RefreshListener) {
            int32_t block[] = {BUTTON_PROGRESS_MESSAGE, 3, int32_t(guid), progress, count};
            m_RefreshListener->OnMessage(block);
        }
        m_Inner.SetButtonProgress(guid, progress, count);
    }
    // Logged by the service beneath, and shown rising from the bottom of the screen.
    void AddChatMessage(int32_t player, const std::u16string& text) override;
    void PostAppMessage(int32_t id, const std::string& name) override { m_Inner.PostAppMessage(id, name); }
    void SetWeather(int32_t kind) override;
    int32_t StartSoundEvent(const std::string& name) override { return m_Inner.StartSoundEvent(name); }
    void StopSound(int32_t soundId) override { m_Inner.StopSound(soundId); }
    void PlaySoundEvent3D(const std::string& name, const Vector3& world) override
    {
        m_Inner.PlaySoundEvent3D(name, world);
    }
    void PlayActionSound3D(int32_t action, int32_t flags, const Vector3& world, GUID guid, int32_t variant) override
    {
        m_Inner.PlayActionSound3D(action, flags, world, guid, variant);
    }
    int32_t ShowInfoMessageAtCell(int32_t number, int32_t x, int32_t z, uint32_t flags) override;
    int32_t PlaySpeech(int32_t textId, int32_t& lengthMs) override { return m_Inner.PlaySpeech(textId, lengthMs); }
    int32_t GetSpeechFileLength(int32_t textId) override { return m_Inner.GetSpeechFileLength(textId); }
    bool IsSoundPlaying(int32_t soundId) override { return m_Inner.IsSoundPlaying(soundId); }
    void FadeOutSound(int32_t soundId, int32_t ms) override { m_Inner.FadeOutSound(soundId, ms); }
    void PauseSound(int32_t soundId, bool paused) override { m_Inner.PauseSound(soundId, paused); }
    // Dialogue blocks and info frames go to the HUD once it is set.
    void SetHudInfo(CHudInfo* info) { m_Info = info; }
    // {17, on} and {28, on} of a cut scene reach the in-game GUI (toolbar and status bar).
    static constexpr int32_t kGuiToolbarSwitch = 17;
    static constexpr int32_t kGuiStatusBarSwitch = 28;
    void SendGuiMessage(const std::vector<int32_t>& block) override;
    void ShowInfoFrame(const InfoFrameDesc& desc) override;
    void RemoveInfoFrame(int32_t textId) override;
    bool GetGuiSlotRect(int32_t slot, RectRecord& rect) override;

    IGameFeedback& GetInner() const { return m_Inner; }

private:
    IGameFeedback& m_Inner;
    CInfoMessages& m_Messages;
    CHudInfo* m_Info = nullptr;
    CMessageReceiver* m_RefreshListener = nullptr;
};
