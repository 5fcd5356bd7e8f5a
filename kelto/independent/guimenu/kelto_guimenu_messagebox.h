#ifndef KELTO_GUIMENU_MESSAGEBOX_H
#define KELTO_GUIMENU_MESSAGEBOX_H

// The modal dialogs of the menus. Every box shares one menu page, the message-box page, whose
// layout is menu data: its widgets read the front box's state through the
// "GUIMenu.Messagebox." console items (which buttons and fields show, each button's caption
// variant, the entered text and number) and its buttons answer the front box through the
// item commands. The game derives its boxes from Kelto_GUIMenu_MessageBox; most are static
// objects made at program start, which every frame are asked whether to open.
//
// Kelto_GUIMenu_MsgBoxes is the shared part: every box made (at most MAX_BOXES), the open boxes
// in priority order (highest first, the newest first among equals; the first is the front
// box), the message-box page opened and closed with them, the per-frame update that the GUI
// menu system runs, and the console items. Main thread only.

#include "kelto/independent/core/kelto_types.h"

class Kelto_GUIMenu_MessageBox
{
public:
    // Button flags: at most one.
    static constexpr u32 FLAG_CONFIRM = 0x01;
    static constexpr u32 FLAG_CONFIRM_ALTERNATE = 0x02;
    static constexpr u32 FLAG_YES_NO_ALTERNATE = 0x04;
    static constexpr u32 FLAG_YES_NO = 0x08;
    static constexpr u32 FLAG_CANCEL = 0x10;
    static constexpr u32 BUTTON_FLAGS = 0x1F;
    // Style flags: at most one. The busy indicator allows no button but cancel.
    static constexpr u32 FLAG_TEXT_INPUT = 0x20;
    static constexpr u32 FLAG_ACTIVITY = 0x40;
    static constexpr u32 FLAG_NUMERIC_INPUT = 0x80;
    static constexpr u32 STYLE_FLAGS = 0xE0;
    static constexpr u32 DEFAULT_TEXT_PAGE_ID = 3347807;

    // Answer codes of OnYes, OnNo and OnUpdate.
    static constexpr u32 ANSWER_NONE = 0;
    static constexpr u32 ANSWER_CLOSE = 1;
    static constexpr u32 ANSWER_CLOSE_WITH_PREVIOUS_PAGE = 2;
    static constexpr u32 ANSWER_NOT_SUPPORTED = 3;
    static constexpr u32 ANSWER_CLOSE_WITH_PAGE = 4;

    // The box joins the list of every box (reported when it is full); a name (may be null)
    // lets "GUIMenu.Messagebox.Open" find it.
    Kelto_GUIMenu_MessageBox(u32 uFlags, s32 iPriority, u32 uTextID, const char* szName);
    // An open box leaves the open list (without OnClose); then it leaves the list of boxes.
    virtual ~Kelto_GUIMenu_MessageBox();
    Kelto_GUIMenu_MessageBox(const Kelto_GUIMenu_MessageBox&) = delete;
    Kelto_GUIMenu_MessageBox& operator=(const Kelto_GUIMenu_MessageBox&) = delete;

    // The yes or confirm button; the no or cancel button. Base: close.
    virtual u32 OnYes() { return ANSWER_CLOSE; }
    virtual u32 OnNo() { return ANSWER_CLOSE; }
    // Every frame while open. Base: nothing.
    virtual u32 OnUpdate() { return ANSWER_NONE; }
    // Writes the box's text to the console output for the dialog's text element; false
    // without a text.
    virtual bool PopulateDialog();
    virtual bool PopulateNumericLabel() { return false; }
    virtual void OnOpen() {}
    virtual void OnClose() {}
    // Asked every frame while closed: true opens the box.
    virtual bool ShouldOpen() { return false; }

    // Refuses (reported) flags with two buttons, two styles, or the busy indicator with a
    // button other than cancel; answers whether they were stored.
    bool SetFlags(u32 uFlags);
    u32 GetFlags() const { return m_uFlags; }
    s32 GetPriority() const { return m_iPriority; }
    u32 GetTextID() const { return m_uTextID; }
    u32 GetTextPageID() const { return m_uTextPageID; }
    void SetTextPageID(u32 uPageID) { m_uTextPageID = uPageID; }
    u32 GetOpenTime() const { return m_uOpenTime; }
    u32 GetNameHash() const { return m_uNameHash; }
    bool IsOpen() const { return m_bInList; }
    bool IsDeleteOnClose() const { return m_bDeleteOnClose; }

    // Joins the open boxes by priority and makes sure the message-box page is open; true.
    bool Open(bool bDeleteOnClose);
    // Leaves the open boxes (the page closes with the last), then OnClose; a delete-on-close
    // box deletes itself. Answers whether it was open.
    bool Close();

    // The names the game's boxes use.
    bool Activate(bool bDeleteOnClose) { return Open(bDeleteOnClose); }
    bool Deactivate() { return Close(); }
    u32 OnButtonYes() { return OnYes(); }
    u32 OnButtonNo() { return OnNo(); }

private:
    friend class Kelto_GUIMenu_MsgBoxes;

    u32 m_uFlags = 0;
    s32 m_iPriority = 0;
    u32 m_uOpenTime = 0;
    u32 m_uTextID = 0;
    u32 m_uTextPageID = DEFAULT_TEXT_PAGE_ID;
    bool m_bDeleteOnClose = false;
    u32 m_uNameHash = 0;
    // The open boxes are linked through the boxes themselves.
    Kelto_GUIMenu_MessageBox* m_pxNextOpen = nullptr;
    bool m_bInList = false;
};

class Kelto_GUIMenu_MsgBoxes
{
public:
    // The page named "messagebox".
    static constexpr u32 MESSAGE_BOX_PAGE_ID = 0x9B39AC64;
    static constexpr u32 MAX_BOXES = 20;
    // The longest text "GUIMenu.Messagebox.TextInput" holds.
    static constexpr u32 MAX_TEXT_INPUT = 32;

    // Reports when a box could not join the list of boxes (GUI menu start-up).
    static void CheckMessageBoxes();
    // The seventeen "GUIMenu.Messagebox." items.
    static void RegisterConsoleItems();
    // Once a frame, from the GUI menu system's update.
    static void Update();
    // Every box leaves the open list (without OnClose) and the message-box page closes.
    static void CloseAllMessageBoxes();
    static bool IsAnyMessageBoxActive();
    static bool IsMessageBoxActive() { return IsAnyMessageBoxActive(); }
    // Every box leaves the open list without Close; the previous page is forgotten.
    static void ShutdownMessageBoxes();
    // Sets the console items from the front box's flags when they changed.
    static void MakeCorrectButtonsVisible();
    static void OpenMessageBoxPage();
    static void CloseMessageBoxPage();
    static void ClosePreviousPage();

    static Kelto_GUIMenu_MessageBox* GetFrontBox();
    static u32 GetBoxCount();
    static u32 GetPreviousPageID();
    // Tests: forget that a box could not join the list.
    static void ClearCreationErrorForTest();

private:
    friend class Kelto_GUIMenu_MessageBox;
    // The box joins the open boxes before the first whose priority is not above its own.
    static void LinkOpenBox(Kelto_GUIMenu_MessageBox* pxBox);
    // False when it was not open.
    static bool UnlinkOpenBox(Kelto_GUIMenu_MessageBox* pxBox);
    // Handles a box's answer; true when the update is to end (code 4 from the update).
    static bool HandleAnswer(Kelto_GUIMenu_MessageBox* pxBox, u32 uAnswer, bool bFromUpdate);
    // The front box's yes or no; with no box, an open message-box page closes (reported).
    static bool Accept(bool bYes);
    static bool AcceptYes(bool bHelp);
    static bool AcceptNo(bool bHelp);
};

#endif
