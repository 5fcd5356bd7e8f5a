#ifndef KELTO_GUIMENU_WIDGET_BASE_H
#define KELTO_GUIMENU_WIDGET_BASE_H

// The base of every interactive object of a menu page (button, group, list box entry and the
// value widgets). On top of the root it keeps one of seven single-bit widget states, whose entry
// and exit raise trigger events (and so drive animators and GUI sounds); focus, with a command
// run on gaining and one on losing it; four navigation exits (LEFT, RIGHT, UP, DOWN) naming the
// widgets the direction inputs reach; the dispatch of notifies into one handler per type; input
// (navigation, the button bits, a cursor click); drawing of the children that are drawn in the
// current state; and the WIDGET_BASE block of the menu data.
//
// A widget is read by the object factory (the root block, then the WIDGET_BASE block, then the
// derived class's children and fields) and joins the fast lookup of the page being loaded. It
// runs on the main thread, under the GUI lock that the menu system's entry points hold.

#include "kelto/independent/guimenu/kelto_guimenu_consoleitem.h"
#include "kelto/independent/guimenu/kelto_guimenu_root.h"

// Widget states: exactly one is current.
enum KELTO_GUIMENU_WIDGET_STATE : u32
{
    // An enable notify with value 0.
    KELTO_GUIMENU_WIDGET_STATE_DISABLED = 1,
    // Construction, page initialisation, the end of UNFOCUSING.
    KELTO_GUIMENU_WIDGET_STATE_NORMAL = 2,
    // A button press.
    KELTO_GUIMENU_WIDGET_STATE_PRESSED = 4,
    // Focus gained; FOCUSED one update later.
    KELTO_GUIMENU_WIDGET_STATE_FOCUSING = 8,
    // Focus lost; NORMAL one update later.
    KELTO_GUIMENU_WIDGET_STATE_UNFOCUSING = 16,
    KELTO_GUIMENU_WIDGET_STATE_FOCUSED = 32,
    // A value being edited (numeric, slider).
    KELTO_GUIMENU_WIDGET_STATE_EDITING = 1024,
};

// Navigation exit indices.
enum KELTO_GUIMENU_UI_NAV_EXIT : u32
{
    KELTO_GUIMENU_UI_NAV_EXIT_LEFT = 0,
    KELTO_GUIMENU_UI_NAV_EXIT_RIGHT = 1,
    KELTO_GUIMENU_UI_NAV_EXIT_UP = 2,
    KELTO_GUIMENU_UI_NAV_EXIT_DOWN = 3,
    KELTO_GUIMENU_UI_NAV_EXIT_MAX = 4,
};

// Bits of the "Disable Sound Effects" modifier that the widgets read.
static const s32 KELTO_GUIMENU_SILENCE_NAVIGATE = 0x1;
static const s32 KELTO_GUIMENU_SILENCE_ACCEPT = 0x2;
static const s32 KELTO_GUIMENU_SILENCE_BACK = 0x4;
static const s32 KELTO_GUIMENU_SILENCE_ERROR = 0x10;

// The key repeat of a held direction: a request acts at once, again after the delay and then
// once per interval (the timer keeps its remainder), at most once a call; a call without a
// request starts it again.
struct Kelto_GUIMenu_KeyRepeat
{
    // Whether a request acts in this call, after fDeltaSeconds since the last.
    bool Gate(bool bRequested, f32 fDeltaSeconds);
    void Restart()
    {
        uPhase = 0;
        fTimer = 0.0f;
    }
    // 0 idle, 1 waiting for the first repeat, 2 repeating.
    u32 uPhase = 0;
    f32 fTimer = 0.0f;
    f32 fDelay = 0.5f;
    f32 fInterval = 0.2f;
};

class Kelto_GUIMenu_Widget_Base : public Kelto_GUIMenu_Root
{
public:
    static constexpr u32 HIGHEST_WIDGET_BASE_VERSION = 3;
    // The most widgets one exit search skips before it takes the next candidate anyway.
    static constexpr u32 MAX_NAV_SEARCH = 64;

    ~Kelto_GUIMenu_Widget_Base() override;

    void Render(u32 uStateFlags) override;
    void Update(f32 fDeltaTime) override;
    void Copy(const Kelto_GUIMenu_Root* pxSource) override;
    // The root's name for HandleInput: true when a bit was consumed.
    bool ProcessInput(Kelto_GUIMenu_InputData* pxInput) override;
    bool HandleNotify(Kelto_Message_GUIMenu_Notify* pxNotify) override;
    void CopyPart(const Kelto_GUIMenu_Root* pxSource, u32 ePart) override;
    Kelto_GUIMenu_Root* FindPartAt(const Kelto_Vector_2& xPosition) override;
    // Always true: the widget's screen rectangle, cut by the parent's clip rectangle when it has one.
    bool GetClipRect(Kelto_Rect& rxRect) const override;
    void SetDisplayConditionsFailed(bool bFailed) override;
    // The root block, then the WIDGET_BASE block; the widget then joins the loading page's
    // lookup. False when either block could not be read (a WIDGET_BASE block above version 3
    // among them: the fields after it could not be placed).
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, Kelto_GUIMenu_Root* pxParent, u32 uVersion) override;
    bool Whisper(Kelto_Message_GUIMenu_Notify* pxNotify) override;

    // Input: answers the bits consumed. Navigation first; otherwise the button bits and a
    // cursor click, which the widget sends itself as INPUT.
    virtual u32 HandleInput(Kelto_GUIMenu_InputData* pxInput);

    // The handlers of the notify types; each answers whether it handled the notify.
    virtual bool OnMenuPageInit(Kelto_Message_GUIMenu_Notify* pxNotify);
    virtual bool OnMenuPageDeInit(Kelto_Message_GUIMenu_Notify* pxNotify);
    virtual bool OnValueChanged(Kelto_Message_GUIMenu_Notify*) { return false; }
    virtual bool OnValueRequest(Kelto_Message_GUIMenu_Notify*) { return false; }
    virtual bool OnInputAction(Kelto_Message_GUIMenu_Notify*) { return false; }
    virtual bool OnFocusGained(Kelto_Message_GUIMenu_Notify* pxNotify);
    virtual bool OnFocusLost(Kelto_Message_GUIMenu_Notify* pxNotify);
    virtual bool OnEnableChanged(Kelto_Message_GUIMenu_Notify*) { return false; }
    // Every widget class defines it (empty); it keeps the base abstract.
    virtual void WidgetHook() = 0;

    // Selectable when always selectable, or enabled and selectable.
    bool IsSelectable() const { return m_bAlwaysSelectable || (m_bEnabled && m_bSelectable); }
    bool IsAlwaysSelectable() const { return m_bAlwaysSelectable; }
    bool IsEnabled() const { return m_bEnabled; }
    void SetSelectable(bool bSelectable) { m_bSelectable = bSelectable; }
    void SetEnabled(bool bEnabled) { m_bEnabled = bEnabled; }
    void SetAlwaysSelectable(bool bAlways) { m_bAlwaysSelectable = bAlways; }

    // The ID of the selectable widget the exit reaches, skipping those that cannot take focus;
    // 0 for none (an index of KELTO_GUIMENU_UI_NAV_EXIT_MAX or more is reported and gives 0).
    // An exit naming no widget is reported and its ID answered.
    u32 GetNavExitID(u32 uExit) const;
    u32 GetStoredNavExitID(u32 uExit) const { return uExit < KELTO_GUIMENU_UI_NAV_EXIT_MAX ? m_auNavExitIDs[uExit] : 0; }
    void SetNavExitID(u32 uExit, u32 uID);
    // Argument order up, down, left, right.
    void SetNavExits(u32 uUp, u32 uDown, u32 uLeft, u32 uRight);
    u32 CountNavExits() const;
    // Moves the focus by the first direction bit of the input; answers that bit when the exit
    // gives a widget, else 0.
    u32 Navigate(u32 uInputBits);

    void SetState(u32 uState);
    void FireStateChangeEvents(u32 uOldState, u32 uNewState);
    u32 GetCurrentState() const { return m_uCurrentState; }
    void SetFocused(bool bFocused) { m_bFocused = bFocused; }
    bool IsFocused() const { return m_bFocused; }
    Kelto_GUIMenu_ConsoleCmd& GetFocusCommand() { return m_xFocusCommand; }
    Kelto_GUIMenu_ConsoleCmd& GetUnfocusCommand() { return m_xUnfocusCommand; }

    // The "Disable Sound Effects" mask of this widget, 0 without the modifier.
    s32 GetSilencedSounds();
    // Whether this object or one of its widget ancestors is hidden by its display conditions.
    static bool IsInConditionHiddenWidget(const Kelto_GUIMenu_Root* pxObject);
    // The page's back button: its first direct child that is a selectable button with the
    // trap-back option and not hidden by its display conditions; null for none.
    static Kelto_GUIMenu_Root* FindBackButton(Kelto_GUIMenu_Root* pxPage);
    // The intersection the clip rectangle takes (empty, at the parent's top-left, when the two
    // do not overlap).
    static Kelto_Rect IntersectClip(const Kelto_Rect& xParent, const Kelto_Rect& xOwn);

protected:
    Kelto_GUIMenu_Widget_Base() = default;
    // The value widgets' handlers: FOCUSING or UNFOCUSING without the focus commands; and an
    // enable notify's value to FOCUSED or NORMAL (by the focus), or DISABLED. Both answer true.
    bool EnterFocusState(bool bGained);
    bool EnterEnabledState(u32 uEnabled);
    // The nearest integer to a value (halves to the even neighbour) as a notify's 32-bit word, a
    // negative one in two's complement; kept within the 32-bit range, NaN gives 0.
    static u32 RoundToNotifyWord(f32 fValue);
    // The WIDGET_BASE block alone.
    bool ReadWidgetBaseBlock(Kelto_Chunk_Stream& rxStream);
    // The root update only, for classes that step their states themselves.
    void UpdateRootOnly(f32 fDeltaTime) { Kelto_GUIMenu_Root::Update(fDeltaTime); }
    // Steps 1 to 3 of the input handling; *pbTaken says whether a bit was taken in 2 or 3.
    u32 CollectInput(Kelto_GUIMenu_InputData* pxInput, bool* pbTaken);

private:
    // The bindings and selectable flags of a widget source (the state, focus and exits stay).
    void CopyWidgetSettings(const Kelto_GUIMenu_Root* pxSource);

    Kelto_GUIMenu_ConsoleCmd m_xFocusCommand;
    Kelto_GUIMenu_ConsoleCmd m_xUnfocusCommand;
    bool m_bEnabled = true;
    bool m_bSelectable = true;
    bool m_bAlwaysSelectable = false;
    bool m_bFocused = false;
    u32 m_uCurrentState = KELTO_GUIMENU_WIDGET_STATE_NORMAL;
    u32 m_auNavExitIDs[KELTO_GUIMENU_UI_NAV_EXIT_MAX] = {};
    bool m_bStateEntered = false;
};

#endif
