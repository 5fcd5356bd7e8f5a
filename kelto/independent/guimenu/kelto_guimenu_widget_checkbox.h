#ifndef KELTO_GUIMENU_WIDGET_CHECKBOX_H
#define KELTO_GUIMENU_WIDGET_CHECKBOX_H

// The widget that shows and toggles one on/off value and keeps it in step with a bool console
// variable. Its look comes from its children and animators through the widget state; the widget
// holds the value, flips it on input, writes it to the variable at once and tells the game
// through value notifies (parameter 2002). Main thread, under the GUI lock.

#include "kelto/independent/guimenu/kelto_guimenu_consoleitem.h"
#include "kelto/independent/guimenu/kelto_guimenu_widget_base.h"

class Kelto_GUIMenu_Widget_CheckBox : public Kelto_GUIMenu_Widget_Base
{
public:
    static constexpr u32 HIGHEST_VERSION = 2;
    // LEFT and RIGHT toggle instead of moving the focus; ACCEPT then no longer toggles.
    static constexpr u32 KELTO_GUIMENU_CHECKBOX_FLAG_LEFT_RIGHT_TOGGLES = 1;
    // Every update reads the value from the variable again.
    static constexpr u32 KELTO_GUIMENU_CHECKBOX_FLAG_LIVE_VALUE = 2;

    Kelto_GUIMenu_Widget_CheckBox();
    ~Kelto_GUIMenu_Widget_CheckBox() override = default;

    void Update(f32 fDeltaTime) override;
    // The value is not copied.
    void Copy(const Kelto_GUIMenu_Root* pxSource) override;
    u32 HandleInput(Kelto_GUIMenu_InputData* pxInput) override;
    void CopyPart(const Kelto_GUIMenu_Root* pxSource, u32 ePart) override;
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, Kelto_GUIMenu_Root* pxParent, u32 uVersion) override;
    void RenderFunctionalInfo(u32* puLineCount, s32 iColumn) override;
    bool OnMenuPageInit(Kelto_Message_GUIMenu_Notify* pxNotify) override;
    bool OnMenuPageDeInit(Kelto_Message_GUIMenu_Notify* pxNotify) override;
    bool OnValueChanged(Kelto_Message_GUIMenu_Notify* pxNotify) override;
    bool OnValueRequest(Kelto_Message_GUIMenu_Notify* pxNotify) override;
    bool OnInputAction(Kelto_Message_GUIMenu_Notify* pxNotify) override;
    bool OnFocusGained(Kelto_Message_GUIMenu_Notify*) override { return EnterFocusState(true); }
    bool OnFocusLost(Kelto_Message_GUIMenu_Notify*) override { return EnterFocusState(false); }
    bool OnEnableChanged(Kelto_Message_GUIMenu_Notify* pxNotify) override { return EnterEnabledState(pxNotify->uValue2); }
    void WidgetHook() override {}

    void SetCheckBoxFlags(u32 uFlags) { m_uCheckBoxFlags = uFlags; }
    u32 GetCheckBoxFlags() const { return m_uCheckBoxFlags; }
    void SetCheckBoxFlag(u32 uBits, bool bOn) { m_uCheckBoxFlags = bOn ? (m_uCheckBoxFlags | uBits) : (m_uCheckBoxFlags & ~uBits); }
    bool IsCheckBoxFlagSet(u32 uBits) const { return (m_uCheckBoxFlags & uBits) != 0; }
    bool IsChecked() const { return m_bChecked; }
    void SetChecked(bool bChecked) { m_bChecked = bChecked; }
    Kelto_GUIMenu_ConsoleVar& GetConsoleVar() { return m_xConsoleVar; }

    // The binding looks its variable up again, then the value takes the variable's.
    void ReadVariable();
    void WriteVariable();

private:
    // Flips the value with the value-change sound, then sends and writes it.
    void Toggle();
    void SendAndWrite();

    bool m_bChecked = false;
    Kelto_GUIMenu_ConsoleVar m_xConsoleVar;
    u32 m_uCheckBoxFlags = 0;
    // The live update has reported its unusable binding; cleared once the binding is a bool.
    bool m_bLiveReported = false;
};

#endif
