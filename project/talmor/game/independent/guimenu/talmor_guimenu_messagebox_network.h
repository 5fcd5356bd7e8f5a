#ifndef TALMOR_GUIMENU_MESSAGEBOX_NETWORK_H
#define TALMOR_GUIMENU_MESSAGEBOX_NETWORK_H

// The three boxes that report the online services, single objects made at program start with
// the other game boxes (talmor_guimenu_messagebox_game.h): the lobby state (the lobby system's
// state and disconnect reason), the net-link state (the link's status and error) and the
// net-link prompt (the platform link's sign-in question). They open through ShouldOpen and
// close through OnUpdate; while open the two state boxes capture what they show again as it
// changes, and add the code they show in hexadecimal whenever they have a button. Main thread.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/guimenu/kelto_guimenu_messagebox.h"

class Talmor_GUIMenu_MessageBox_Lobby_State : public Kelto_GUIMenu_MessageBox
{
public:
    // How long the box stays after the lobby settled: after a client quit, and otherwise.
    static constexpr u32 CLIENT_QUIT_LINGER_MS = 3000;
    static constexpr u32 LINGER_MS = 500;
    static constexpr u32 PAGE_PREGAME = 0xE214AF19u;
    static constexpr u32 PAGE_MULTIPLAYER = 0xC0D6DF5Au;

    Talmor_GUIMenu_MessageBox_Lobby_State();
    static Talmor_GUIMenu_MessageBox_Lobby_State& Get();

    // A client-quit notice is about to show or shows (the 3D menu waits for it).
    bool IsClientQuitPending();
    // The text of a lobby state, 0 for none (stable states and those past the last).
    static u32 GetStateTextID(u32 uState);

    u32 OnYes() override;
    u32 OnUpdate() override;
    bool PopulateDialog() override;
    void OnOpen() override;
    bool ShouldOpen() override;

    u32 GetCapturedState() const { return m_uState; }
    u32 GetCapturedReason() const { return m_uReason; }

private:
    void Capture();

    u32 m_uState = 0;
    u32 m_uReason = 0;
    u32 m_uCaptureTime = 0;
};

class Talmor_GUIMenu_MessageBox_Netlink_State : public Kelto_GUIMenu_MessageBox
{
public:
    static constexpr u32 CONNECTED_LINGER_MS = 1000;
    static constexpr u32 ERROR_NO_BOX = 1028;
    // "Netlink_0x" and three digits; a wider word still fits with its terminator.
    static constexpr u32 KEY_SIZE = 24;

    Talmor_GUIMenu_MessageBox_Netlink_State();
    static Talmor_GUIMenu_MessageBox_Netlink_State& Get();

    // The text ID of a status or error word in the bank "Network" (status 5 reads as 1).
    static u32 GetTextID(u32 uWord);

    u32 OnYes() override;
    u32 OnUpdate() override;
    bool PopulateDialog() override;
    bool ShouldOpen() override;

    u32 GetCapturedWord() const { return m_uWord; }

private:
    u32 m_uWord = 0;
    u32 m_uLastTargetLevel = 0;
};

class Talmor_GUIMenu_MessageBox_Netlink_Prompt : public Kelto_GUIMenu_MessageBox
{
public:
    static constexpr u32 TEXT_PROMPT = 0x8e37c1a8u;
    static constexpr u32 ANSWER_YES = 1;
    static constexpr u32 ANSWER_NO = 2;

    Talmor_GUIMenu_MessageBox_Netlink_Prompt();
    static Talmor_GUIMenu_MessageBox_Netlink_Prompt& Get();

    u32 OnYes() override;
    u32 OnNo() override;
    u32 OnUpdate() override;
    bool PopulateDialog() override;
    bool ShouldOpen() override;
};

#endif
