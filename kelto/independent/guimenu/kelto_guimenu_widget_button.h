#ifndef KELTO_GUIMENU_WIDGET_BUTTON_H
#define KELTO_GUIMENU_WIDGET_BUTTON_H

// The widget that does something when pressed. For each input mask that presses it, it holds a
// settings entry with a hot link (a page to open, or a widget to focus) and up to four console
// commands. Options let a press close the button's page, go back along the page's back link,
// press the button by itself after a time on the focused page (so a page opened on the server
// runs its commands unattended), or react to its keys while another widget is active; a button
// can stay hidden for a while after its page gains the focus.
//
// Only one page takes a press per frame (the menu system's pressed page, cleared at the start
// of each update). Main thread, under the GUI lock.

#include "kelto/independent/guimenu/kelto_guimenu_commandmanager.h"
#include "kelto/independent/guimenu/kelto_guimenu_widget_base.h"

class Kelto_GUIMenu_Menu_Page;

class Kelto_GUIMenu_Widget_Button : public Kelto_GUIMenu_Widget_Base
{
public:
    static constexpr u32 HIGHEST_VERSION = 5;

    // Option bits.
    static constexpr u32 KELTO_GUIMENU_BUTTON_CLOSE_ON_CLICK = 1;
    static constexpr u32 KELTO_GUIMENU_BUTTON_AUTO_CLICK = 2;
    static constexpr u32 KELTO_GUIMENU_BUTTON_NO_BACK_LINK = 4;
    static constexpr u32 KELTO_GUIMENU_BUTTON_TRAP_BACK = 8;
    static constexpr u32 KELTO_GUIMENU_BUTTON_HOT_KEY = 16;
    static constexpr u32 KELTO_GUIMENU_BUTTON_GO_BACK = 32;
    static constexpr u32 KELTO_GUIMENU_BUTTON_PASS_BACK_LINK = 64;

    Kelto_GUIMenu_Widget_Button();
    ~Kelto_GUIMenu_Widget_Button() override = default;

    void Update(f32 fDeltaTime) override;
    void Copy(const Kelto_GUIMenu_Root* pxSource) override;
    u32 HandleInput(Kelto_GUIMenu_InputData* pxInput) override;
    void CopyPart(const Kelto_GUIMenu_Root* pxSource, u32 ePart) override;
    // The widget's blocks, the children, then the button's fields by object version (at most 5).
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, Kelto_GUIMenu_Root* pxParent, u32 uVersion) override;
    void RenderFunctionalInfo(u32* puLineCount, s32 iColumn) override;
    bool OnMenuPageInit(Kelto_Message_GUIMenu_Notify* pxNotify) override;
    bool OnMenuPageDeInit(Kelto_Message_GUIMenu_Notify* pxNotify) override;
    bool OnValueChanged(Kelto_Message_GUIMenu_Notify*) override { return true; }
    bool OnValueRequest(Kelto_Message_GUIMenu_Notify*) override { return true; }
    bool OnInputAction(Kelto_Message_GUIMenu_Notify* pxNotify) override;
    bool OnFocusGained(Kelto_Message_GUIMenu_Notify* pxNotify) override;
    bool OnFocusLost(Kelto_Message_GUIMenu_Notify* pxNotify) override;
    bool OnEnableChanged(Kelto_Message_GUIMenu_Notify* pxNotify) override;
    void WidgetHook() override {}

    // The press of the entry whose input mask equals the bits exactly (a cursor click counts as
    // ACCEPT); nothing when another page took a press this frame or this page is busy.
    void Press(u32 uInputBits);
    // Acts on the entry's hot link; true when the button's page is to close.
    bool UseHotLink(Kelto_GUIMenu_ButtonSettings& rxEntry, bool& rbHandled);
    void PlayPressSound();

    bool IsButtonFlagSet(u32 uBit) const { return (m_uButtonFlags & uBit) != 0; }
    void SetButtonFlag(u32 uBit, bool bSet) { m_uButtonFlags = bSet ? (m_uButtonFlags | uBit) : (m_uButtonFlags & ~uBit); }
    u32 GetButtonFlags() const { return m_uButtonFlags; }
    void SetButtonFlags(u32 uFlags) { m_uButtonFlags = uFlags; }
    Kelto_GUIMenu_ButtonSettings_Manager& GetButtonSettings() { return m_xButtonSettings; }
    f32 GetTimeBeforeActive() const { return m_fTimeBeforeActive; }
    void SetTimeBeforeActive(f32 fSeconds) { m_fTimeBeforeActive = fSeconds; }
    f32 GetAutoClickTime() const { return m_fAutoClickTime; }
    void SetAutoClickTime(f32 fSeconds) { m_fAutoClickTime = fSeconds; }
    f32 GetAutoClickTimer() const { return m_fAutoClickTimer; }

    static Kelto_GUIMenu_Root* Create();

private:
    Kelto_GUIMenu_Menu_Page* GetOwnPage();
    // The options, the settings and both times of a button source.
    void CopyButtonSettings(const Kelto_GUIMenu_Root* pxSource);
    // For version 4: the old hot link goes into the entry of that input mask.
    void StoreOldHotLink(u32 uHotLinkID, u32 uInputMask);

    u32 m_uButtonFlags = KELTO_GUIMENU_BUTTON_CLOSE_ON_CLICK;
    Kelto_GUIMenu_ButtonSettings_Manager m_xButtonSettings;
    f32 m_fTimeBeforeActive = 0.0f;
    f32 m_fAutoClickTime = 0.0f;
    f32 m_fAutoClickTimer = 0.0f;
};

#endif
