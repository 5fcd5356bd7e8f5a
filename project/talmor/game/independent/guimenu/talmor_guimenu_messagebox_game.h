#ifndef TALMOR_GUIMENU_MESSAGEBOX_GAME_H
#define TALMOR_GUIMENU_MESSAGEBOX_GAME_H

// The game's own message boxes over the engine's shared message-box page. Each decides when
// it opens (code activates it, or its ShouldOpen answers true each frame), what it shows, what
// its buttons do and when it closes. Nine boxes are single objects made at program start, in
// this order: confirm, game, lobby state, net-link state, net-link prompt (those three are in
// talmor_guimenu_messagebox_network.h), game error, profile, quick match, restart; each has
// Get(). The generic box is made per use by Create and deletes itself when it closes.
//
// A machine without a local player (the dedicated server) has no one to show a box to and no
// message-box page: there no box of these opens, and the activations do nothing.
//
// Texts come from the localised-text bank "Menu"; a missing text is reported and the fixed
// English text shown. Texts from data (lobby errors, matchmaking lines) are printed as values,
// never as formats. Main thread only.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/guimenu/kelto_guimenu_messagebox.h"

class Kelto_Callback;

// Whether boxes may open on this machine (it has a local player).
bool Talmor_GUIMenu_MessageBox_CanShow();

// A question with Yes and No (or one Confirm button) whose answers run plain functions, open a
// page or send the page under the box back.
class Talmor_GUIMenu_MessageBox_Confirm : public Kelto_GUIMenu_MessageBox
{
public:
    typedef void (*Function)();
    static constexpr u32 DEFAULT_TEXT_ID = 0x997d5e2bu;
    static constexpr s32 PRIORITY = 3;

    Talmor_GUIMenu_MessageBox_Confirm();
    static Talmor_GUIMenu_MessageBox_Confirm& Get();

    // Each resets the extra fields (text back to the default), sets the flags and opens the box.
    void ActivateWithPage(u32 uPageID, u32 uFlags);
    void ActivateGoBack(u32 uFlags);
    void ActivateWithCallbacks(Function pfnYes, Function pfnNo, u32 uFlags, bool bGoBack);
    // Callers set the text after activating.
    void SetTextID(u32 uTextID) { m_uConfirmTextID = uTextID; }
    u32 GetConfirmTextID() const { return m_uConfirmTextID; }
    u32 GetTargetPageID() const { return m_uTargetPageID; }
    bool IsGoBack() const { return m_bGoBack; }
    Function GetYesFunction() const { return m_pfnYes; }

    u32 OnYes() override;
    u32 OnNo() override;
    u32 OnUpdate() override;
    bool PopulateDialog() override;

private:
    void ResetFields();

    u32 m_uTargetPageID = 0;
    u32 m_uConfirmTextID = DEFAULT_TEXT_ID;
    bool m_bGoBack = false;
    Function m_pfnYes = nullptr;
    Function m_pfnNo = nullptr;
};

// The multiplayer match's own notices: not enough players (ends the game after 2 s), syncing
// (until the match plays) and the partner who left (Confirm records the end reason).
class Talmor_GUIMenu_MessageBox_Game : public Kelto_GUIMenu_MessageBox
{
public:
    static constexpr f32 NOT_ENOUGH_PLAYERS_SECONDS = 2.0f;
    static constexpr u32 TEXT_NOT_ENOUGH_PLAYERS = 1161978530u;
    static constexpr u32 TEXT_SYNCING = 0xf8f02ad2u;
    static constexpr u32 TEXT_PARTNER_LEFT = 1700732440u;

    Talmor_GUIMenu_MessageBox_Game();
    static Talmor_GUIMenu_MessageBox_Game& Get();

    static bool IsNotEnoughPlayers();
    static bool IsSyncing();
    static bool IsPartnerLeft();

    u32 OnYes() override;
    u32 OnUpdate() override;
    bool PopulateDialog() override;
    void OnOpen() override;
    bool ShouldOpen() override;

private:
    f32 m_fTimer = 0.0f;
};

// Made per use; its callback objects belong to it and go with it.
class Talmor_GUIMenu_MessageBox_Generic : public Kelto_GUIMenu_MessageBox
{
public:
    // Makes a box that deletes itself when it closes and opens it. The callbacks (each may be
    // null) are the box's from then on; where no box is made they are deleted here.
    static void Create(u32 uTextID, u32 uTextPageID, s32 iPriority, Kelto_Callback* pxYes, Kelto_Callback* pxNo,
                       u32 uFlags, Kelto_Callback* pxText);
    // True while any box is active, and for the rest of the frame in which a generic box went,
    // so that the key press that closed it does not also act on the game.
    static bool IsAnyMessageBoxShown();

    ~Talmor_GUIMenu_MessageBox_Generic() override;

    u32 OnYes() override;
    u32 OnNo() override;
    bool PopulateDialog() override;

private:
    Talmor_GUIMenu_MessageBox_Generic(u32 uTextID, u32 uTextPageID, s32 iPriority, Kelto_Callback* pxYes,
                                      Kelto_Callback* pxNo, u32 uFlags, Kelto_Callback* pxText);

    Kelto_Callback* m_pxYes;
    Kelto_Callback* m_pxNo;
    Kelto_Callback* m_pxText;
};

// A game that ended with a termination reason while a lobby is up.
class Talmor_GUIMenu_MessageBox_Game_Error : public Kelto_GUIMenu_MessageBox
{
public:
    Talmor_GUIMenu_MessageBox_Game_Error();
    static Talmor_GUIMenu_MessageBox_Game_Error& Get();

    u32 OnYes() override;
    u32 OnUpdate() override;
    bool PopulateDialog() override;
    bool ShouldOpen() override;
};

// While the profile code creates a profile.
class Talmor_GUIMenu_MessageBox_Profile : public Kelto_GUIMenu_MessageBox
{
public:
    Talmor_GUIMenu_MessageBox_Profile();
    static Talmor_GUIMenu_MessageBox_Profile& Get();

    u32 OnUpdate() override;
    bool PopulateDialog() override;
    bool ShouldOpen() override;
};

// The quick-match search: opening starts it, closing cancels it; a found lobby opens the
// pre-game lobby page, cancel (or an invitation) the multiplayer search page.
class Talmor_GUIMenu_MessageBox_QuickMatch : public Kelto_GUIMenu_MessageBox
{
public:
    static constexpr u32 TEXT_SEARCHING = 1683481423u;
    static constexpr u32 PAGE_PREGAME = 0xE214AF19u;
    static constexpr u32 PAGE_MULTIPLAYER = 0xC0D6DF5Au;
    static constexpr u32 PAGE_SEARCH = 0xBC024757u;

    Talmor_GUIMenu_MessageBox_QuickMatch();
    static Talmor_GUIMenu_MessageBox_QuickMatch& Get();

    u32 OnNo() override;
    u32 OnUpdate() override;
    bool PopulateDialog() override;
    void OnOpen() override;
    void OnClose() override;
};

// A co-op action question (restart, checkpoint, next level) between the two players: mode 0
// asks this player, mode 1 waits for the other one, other modes inform. No answer counts in the
// first second after it opens.
class Talmor_GUIMenu_MessageBox_Restart : public Kelto_GUIMenu_MessageBox
{
public:
    static constexpr f32 ANSWER_LOCK_SECONDS = 1.0f;
    static constexpr u32 MODE_QUESTION = 0;
    static constexpr u32 MODE_WAITING = 1;
    // What mode 1's No sends in place of the stored option.
    static constexpr u8 OPTION_WITHDRAWN = 3;
    static constexpr u32 TEXT_WAITING = 0xa3560db8u;

    Talmor_GUIMenu_MessageBox_Restart();
    static Talmor_GUIMenu_MessageBox_Restart& Get();

    void Activate(u32 uMode, u32 uOption);
    u32 GetMode() const { return m_uMode; }
    u32 GetOption() const { return m_uOption; }

    u32 OnYes() override;
    u32 OnNo() override;
    u32 OnUpdate() override;
    bool PopulateDialog() override;
    void OnOpen() override;

private:
    u32 m_uMode = MODE_QUESTION;
    u32 m_uOption = 0;
    f32 m_fAnswerLock = ANSWER_LOCK_SECONDS;
    f32 m_fTimeStamp = 0.0f;
};

#endif
