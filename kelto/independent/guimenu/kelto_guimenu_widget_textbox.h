#ifndef KELTO_GUIMENU_WIDGET_TEXTBOX_H
#define KELTO_GUIMENU_WIDGET_TEXTBOX_H

// The widget through which the user enters a text into a string console variable. The text
// shows in one of its text-element children (the active element), masked in password mode; the
// typing itself goes to the menu system's text-input service (which on this server completes
// the entry as accepted at the next GUI update). When an entry completes, the text is written
// to the variable, the accept or the cancel command runs, and the text may be cleared, the page
// closed or the entry started again. A text taller than the box scrolls vertically.
// Main thread, under the GUI lock.

#include "kelto/independent/guimenu/kelto_guimenu_consoleitem.h"
#include "kelto/independent/guimenu/kelto_guimenu_widget_base.h"

class Kelto_GUIMenu_Element_Text;

class Kelto_GUIMenu_Widget_TextBox : public Kelto_GUIMenu_Widget_Base
{
public:
    static constexpr u32 HIGHEST_VERSION = 6;
    // The most asterisks shown for a password being entered.
    static constexpr u32 uMAX_PASSWORD_LENGTH = 63;
    // The longest text a box takes: a larger maximum from the data is refused.
    static constexpr u32 MAX_TEXT_ENTRY_CHARS = 65535;

    Kelto_GUIMenu_Widget_TextBox();
    // Ends the entry as accepted when this box owns it.
    ~Kelto_GUIMenu_Widget_TextBox() override;

    void Render(u32 uStateFlags) override;
    void Update(f32 fDeltaTime) override;
    void Copy(const Kelto_GUIMenu_Root* pxSource) override;
    u32 HandleInput(Kelto_GUIMenu_InputData* pxInput) override;
    void CopyPart(const Kelto_GUIMenu_Root* pxSource, u32 ePart) override;
    Kelto_GUIMenu_Root* FindPartAt(const Kelto_Vector_2& xPosition) override;
    // Inside the active element's rectangle; false while hidden or without one.
    bool IsInside(const Kelto_Vector_2& xPosition) const override;
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, Kelto_GUIMenu_Root* pxParent, u32 uVersion) override;
    void OnTextInputComplete(bool bAccepted) override;
    bool RemoveFromContainer(Kelto_GUIMenu_Root* pxObject) override;
    bool OnMenuPageInit(Kelto_Message_GUIMenu_Notify* pxNotify) override;
    bool OnMenuPageDeInit(Kelto_Message_GUIMenu_Notify* pxNotify) override;
    bool OnValueChanged(Kelto_Message_GUIMenu_Notify*) override { return true; }
    bool OnValueRequest(Kelto_Message_GUIMenu_Notify*) override { return true; }
    bool OnInputAction(Kelto_Message_GUIMenu_Notify*) override { return true; }
    bool OnFocusGained(Kelto_Message_GUIMenu_Notify* pxNotify) override;
    bool OnFocusLost(Kelto_Message_GUIMenu_Notify* pxNotify) override;
    bool OnEnableChanged(Kelto_Message_GUIMenu_Notify* pxNotify) override { return EnterEnabledState(pxNotify->uValue2); }
    void WidgetHook() override {}

    // A new empty buffer of that many characters; 0 switches text entry off. A maximum above
    // MAX_TEXT_ENTRY_CHARS is reported and changes nothing.
    void SetTextEntryMaxChars(u32 uMax);
    u32 GetTextEntryMaxChars() const { return m_uTextEntryMaxChars; }
    bool IsTextEntryEnabled() const { return m_uTextEntryMaxChars != 0; }
    bool IsPassword() const { return IsTextEntryEnabled() && m_bPassword; }
    // 0 clears it; false when no direct child of that ID is a text element.
    bool SetActiveTextElement(u32 uID);
    u32 GetActiveTextElementID() const;
    Kelto_GUIMenu_Element_Text* GetActiveTextElement() const { return m_pxActiveTextElement; }
    // Ends another box's entry as accepted first; nothing while this box's entry runs.
    void BeginTextEntry();

    const Kelto_UnicodeChar* GetText() const { return m_pwszTextEntry; }
    // At most the maximum; nothing while text entry is off.
    void SetText(const Kelto_UnicodeChar* wszText);
    f32 GetMinScrollOffset() const { return m_fMinScrollOffset; }
    void SetPassword(bool b) { m_bPassword = b; }
    bool GetShowEmptyText() const { return m_bShowEmptyText; }
    void SetShowEmptyText(bool b) { m_bShowEmptyText = b; }
    bool GetClosePageOnComplete() const { return m_bClosePageOnComplete; }
    void SetClosePageOnComplete(bool b) { m_bClosePageOnComplete = b; }
    bool GetNoEntryOnFocus() const { return m_bNoEntryOnFocus; }
    void SetNoEntryOnFocus(bool b) { m_bNoEntryOnFocus = b; }
    bool GetTextInputOption() const { return m_bTextInputOption; }
    bool GetClearOnCancel() const { return m_bClearOnCancel; }
    void SetClearOnCancel(bool b) { m_bClearOnCancel = b; }
    bool GetClearOnAccept() const { return m_bClearOnAccept; }
    void SetClearOnAccept(bool b) { m_bClearOnAccept = b; }
    bool GetRestartOnCancel() const { return m_bRestartOnCancel; }
    void SetRestartOnCancel(bool b) { m_bRestartOnCancel = b; }
    bool GetShowCaret() const { return m_bShowCaret; }
    void SetShowCaret(bool b) { m_bShowCaret = b; }
    Kelto_GUIMenu_ConsoleVar& GetConsoleVar() { return m_xConsoleVar; }
    Kelto_GUIMenu_ConsoleCmd& GetAcceptCommand() { return m_xAcceptCommand; }
    Kelto_GUIMenu_ConsoleCmd& GetCancelCommand() { return m_xCancelCommand; }

private:
    void CopySettings(const Kelto_GUIMenu_Root* pxSource);
    // The buffer from the variable, at most the maximum.
    void ReadText();
    bool OwnsTextInput() const;
    const char* PageName();

    f32 m_fMinScrollOffset = 0.0f;
    Kelto_GUIMenu_Element_Text* m_pxActiveTextElement = nullptr;
    u32 m_uActiveElementFlags = 0;
    Kelto_UnicodeChar* m_pwszTextEntry = nullptr;
    u32 m_uTextEntryMaxChars = 0;
    bool m_bPassword = false;
    bool m_bShowEmptyText = false;
    bool m_bClosePageOnComplete = false;
    bool m_bNoEntryOnFocus = true;
    bool m_bTextInputOption = true;
    bool m_bClearOnCancel = false;
    bool m_bClearOnAccept = false;
    bool m_bRestartOnCancel = false;
    bool m_bShowCaret = false;
    s32 m_iCaretPosition = 0;
    Kelto_GUIMenu_ConsoleVar m_xConsoleVar;
    Kelto_GUIMenu_ConsoleCmd m_xCancelCommand;
    Kelto_GUIMenu_ConsoleCmd m_xAcceptCommand;
};

#endif
