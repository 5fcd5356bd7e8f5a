#ifndef KELTO_GUIMENU_ROOT_H
#define KELTO_GUIMENU_ROOT_H

// The base of every object in a GUI menu tree (pages, elements, widgets): type ID, name and the
// hash of its full path (the object's ID), the authored rectangle and the laid-out screen
// rectangle with the rules that turn one into the other, colour and translucency mode, the
// owned children, modifiers and animators, display conditions on console variables with their
// hide transition, an optional trigger list for sounds, music and dialogue, an optional pair of
// console commands (one run every frame, one deciding visibility), and how the object follows
// its page's horizontal scroll.
//
// An object reads its root block first (ReadFromChunkStream), is handed to its parent while it
// reads, and its derived reader ends with the child list (Kelto_GUIMenu_Factory). The tree is
// laid out with Resize and updated every frame with Update; the drawing at the end of Render
// reaches the platform's hooks.
//
// Threads: read on the thread that reads the data file (under the GUI lock); laid out, updated
// and drawn on the main thread.

#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_rgba.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/guimenu/kelto_guimenu_conditionvar.h"
#include "kelto/independent/guimenu/kelto_guimenu_consoleitem.h"
#include "kelto/independent/guimenu/kelto_guimenu_modifier.h"
#include "kelto/independent/interface/kelto_commandconsole.h"

class Kelto_Chunk_Stream;
class Kelto_GUIMenu_Animator;
class Kelto_GUIMenu_Trigger;

// The type IDs of GUI menu objects in menu data. 1000 to 1999 count as elements and 2000 to
// 3999 as widgets wherever a range is tested.
enum KELTO_GUIMENU_TYPEID : u32
{
    KELTO_GUIMENU_TYPEID_NONE = 0,
    KELTO_GUIMENU_TYPEID_MENUPAGE = 1,
    KELTO_GUIMENU_TYPEID_ELEMENT_IMAGE = 1001,
    KELTO_GUIMENU_TYPEID_ELEMENT_TEXT = 1002,
    KELTO_GUIMENU_TYPEID_ELEMENT_PATH = 1003,
    KELTO_GUIMENU_TYPEID_ELEMENT_ANIMATION = 1004,
    KELTO_GUIMENU_TYPEID_ELEMENT_STATUSTEXT = 1005,
    KELTO_GUIMENU_TYPEID_ELEMENT_FMV = 1006,
    KELTO_GUIMENU_TYPEID_ELEMENT_CUSTOM = 1007,
    KELTO_GUIMENU_TYPEID_WIDGET_BUTTON = 2001,
    KELTO_GUIMENU_TYPEID_WIDGET_CHECKBOX = 2002,
    KELTO_GUIMENU_TYPEID_WIDGET_SLIDER = 2003,
    KELTO_GUIMENU_TYPEID_WIDGET_TEXTBOX = 2004,
    KELTO_GUIMENU_TYPEID_WIDGET_TEXTLISTBOX = 2005,
    KELTO_GUIMENU_TYPEID_WIDGET_GROUP = 2006,
    KELTO_GUIMENU_TYPEID_WIDGET_ANIMATINGIMAGE = 2007,
    KELTO_GUIMENU_TYPEID_WIDGET_PROGRESSBAR = 2008,
    KELTO_GUIMENU_TYPEID_WIDGET_NUMERIC = 2009,
    KELTO_GUIMENU_TYPEID_WIDGET_LISTBOX = 2010,
    KELTO_GUIMENU_TYPEID_WIDGET_LISTBOXENTRY = 2011,
    // 2012, which has no name of its own, is a list box with its variant flag set.
    KELTO_GUIMENU_TYPEID_WIDGET_DROPDOWN = 2013,
    KELTO_GUIMENU_TYPEID_WIDGET_GRID = 2014,
    KELTO_GUIMENU_TYPEID_WIDGET_LISTVIEW = 2015,
};
static const u32 KELTO_GUIMENU_TYPEID_WIDGET_LISTBOX_VARIANT = 2012;

inline bool Kelto_GUIMenu_IsElementType(u32 uType)
{
    return uType >= 1000 && uType <= 1999;
}
inline bool Kelto_GUIMenu_IsWidgetType(u32 uType)
{
    return uType >= 2000 && uType <= 3999;
}

// The kinds of block the base classes read inside an object, with their highest versions.
enum KELTO_GUIMENU_CHUNK_TYPE : u32
{
    KELTO_GUIMENU_CHUNK_TYPE_ROOT = 10001,
    KELTO_GUIMENU_CHUNK_TYPE_ELEMENT_BASE = 10002,
    KELTO_GUIMENU_CHUNK_TYPE_WIDGET_BASE = 10003,
};

// A notification passed down a menu tree: five 32-bit words in this order.
struct Kelto_Message_GUIMenu_Notify
{
    // Compared in its low 16 bits.
    u32 uType = 0;
    u32 uValue = 0;
    // A page's or an object's GetID; 0 addresses every object.
    u32 uTargetID = 0;
    // The page that sent it, or 0.
    u32 uSourceID = 0;
    u32 uValue2 = 0;
};
static_assert(sizeof(Kelto_Message_GUIMenu_Notify) == 20, "a notification is five 32-bit words");

// The input of one frame as a page and its widgets take it.
struct Kelto_GUIMenu_InputData
{
    // KELTO_GUIMENU_INPUT_* bits.
    u32 uInputBits = 0;
    // The pointer's screen position; with bHasCursor the object under it may become active.
    Kelto_Vector_2 xCursor = Kelto_Vector_2(0.0f, 0.0f);
    bool bHasCursor = false;
    // The pointer's movement, taken as a flick speed when a drag ends.
    Kelto_Vector_2 xPointerSpeed = Kelto_Vector_2(0.0f, 0.0f);
    // A drag starts or goes on; a drag ends; with pressed, the drag offset counts.
    bool bPointerPressed = false;
    bool bPointerReleased = false;
    bool bPointerHeld = false;
    // Where the pointer went down.
    Kelto_Vector_2 xPressPosition = Kelto_Vector_2(0.0f, 0.0f);

    Kelto_Vector_2 GetDragOffset() const
    {
        if (!bPointerPressed && !bPointerHeld)
            return Kelto_Vector_2(0.0f, 0.0f);
        return Kelto_Vector_2(xCursor.x - xPressPosition.x, xCursor.y - xPressPosition.y);
    }
};
static const u32 KELTO_GUIMENU_INPUT_UP = 0x1;
static const u32 KELTO_GUIMENU_INPUT_DOWN = 0x2;
static const u32 KELTO_GUIMENU_INPUT_LEFT = 0x4;
static const u32 KELTO_GUIMENU_INPUT_RIGHT = 0x8;
static const u32 KELTO_GUIMENU_INPUT_ACCEPT = 0x10;
// Bits 0 to 13 are the fourteen buttons.
static const u32 KELTO_GUIMENU_INPUT_BUTTONS = 0x3FFF;
static const u32 KELTO_GUIMENU_INPUT_CURSOR_CLICK = 0x40000000;

// The notify types (low 16 bits of uType).
enum KELTO_GUIMENU_NOTIFY : u32
{
    KELTO_GUIMENU_NOTIFY_VALUE_CHANGED = 1,
    KELTO_GUIMENU_NOTIFY_VALUE_REQUEST = 2,
    KELTO_GUIMENU_NOTIFY_INPUT = 3,
    KELTO_GUIMENU_NOTIFY_FOCUS_GAINED = 4,
    KELTO_GUIMENU_NOTIFY_FOCUS_LOST = 5,
    KELTO_GUIMENU_NOTIFY_SET_ENABLED = 6,
    KELTO_GUIMENU_NOTIFY_PAGE_INIT = 7,
    KELTO_GUIMENU_NOTIFY_PAGE_DEINIT = 8,
};

class Kelto_GUIMenu_Root : public Kelto_GUIMenu_ModifierOwner
{
public:
    static constexpr u32 HIGHEST_ROOT_VERSION = 27;
    // More legacy display conditions than this are reported (and still read).
    static constexpr u32 MAX_DISPLAY_CONDITIONS = 2;
    // The most children an object holds: its count and capacity are 16-bit.
    static constexpr u32 MAX_CONTAINER_PARTS = 0xFFFF;
    // Room added to a full child array.
    static constexpr u32 CONTAINER_GROWTH = 5;

    // Flag bits of GetFlags that the root gives meaning.
    static constexpr u32 FLAG_STATE_DISABLED = 0x1;
    static constexpr u32 FLAG_STATE_DEFAULT = 0x2;
    static constexpr u32 FLAG_STATE_CLICKED = 0x4;
    static constexpr u32 FLAG_STATE_ROLL_ON = 0x8;
    static constexpr u32 FLAG_STATE_ROLL_OFF = 0x10;
    static constexpr u32 FLAG_STATE_HIGHLIGHTED = 0x20;
    static constexpr u32 FLAG_STATE_EDITING = 0x400;
    static constexpr u32 FLAG_HIDDEN = 0x100;
    static constexpr u32 FLAG_DISPLAY_CONDITIONS_FAILED = 0x200;
    static constexpr u32 FLAG_LEGACY_SCALE_POSITION = 0x4000;
    static constexpr u32 FLAG_LEGACY_ANCHORS = 0x8000;
    static constexpr u32 FLAG_CREATED_BY_CODE = 0x400000;
    // What geometry copies carry of the flags: the state bits with 0x40 and 0x80.
    static constexpr u32 GEOMETRY_FLAGS = 0xFF | FLAG_STATE_EDITING;

    // Size-scaling bits.
    static constexpr u8 SIZE_WIDTH_FOLLOWS_WIDTH = 0x1;
    static constexpr u8 SIZE_WIDTH_FOLLOWS_HEIGHT = 0x2;
    static constexpr u8 SIZE_HEIGHT_FOLLOWS_WIDTH = 0x4;
    static constexpr u8 SIZE_HEIGHT_FOLLOWS_HEIGHT = 0x8;

    // Position modes per axis.
    enum PositionMode : u32
    {
        POSITION_KEEP = 0,
        POSITION_CENTRE = 1,
        POSITION_FAR_EDGE = 2,
        POSITION_SCALE = 3,
        POSITION_SCALE_OTHER_AXIS = 4,
    };

    // The parts CopyPart copies.
    enum CopyPartKind : u32
    {
        COPY_PART_ANIMATORS = 1,
        COPY_PART_MODIFIERS = 2,
        COPY_PART_DISPLAY_CONDITIONS = 3,
        COPY_PART_GEOMETRY = 4,
        COPY_PART_COLOUR = 5,
        COPY_PART_TRIGGER = 6,
    };

    // The owning page's transition states that pages and GetTransitionDuration use.
    static constexpr u32 PAGE_STATE_OPENING_FORWARDS = 0x20000;
    static constexpr u32 PAGE_STATE_CLOSING_FORWARDS = 0x40000;
    static constexpr u32 PAGE_STATE_OPENING_BACKWARDS = 0x80000;
    static constexpr u32 PAGE_STATE_CLOSING_BACKWARDS = 0x100000;

    Kelto_GUIMenu_Root();
    Kelto_GUIMenu_Root(const Kelto_GUIMenu_Root&) = delete;
    Kelto_GUIMenu_Root& operator=(const Kelto_GUIMenu_Root&) = delete;

    // 1. Destroys the children, modifiers, animators, trigger, command binding and name.
    ~Kelto_GUIMenu_Root() override;
    // 2. The draw entry, given the render state mask.
    virtual void Render(u32 uState) = 0;
    // 3. Clears the trigger state; in the sequences' legacy state mode resets every animator
    // and applies this same reset to every child; otherwise raises "Menu Page Initialise" on
    // the subtree.
    virtual void Reset();
    // 4. The per-frame update: display conditions and their hide transition, the update
    // command, the animators' conditions, condition triggers, then the children (not while the
    // display conditions fail).
    virtual void Update(f32 fDeltaTime);
    // 5. Makes this object a copy of another of the same type (a different type is reported and
    // the copy goes on).
    virtual void Copy(const Kelto_GUIMenu_Root* pxSource);
    // 6, 7. False: pages and widgets take input, derived classes answer notifications.
    virtual bool ProcessInput(Kelto_GUIMenu_InputData* pxInput);
    virtual bool HandleNotify(Kelto_Message_GUIMenu_Notify* pxNotify);
    // 8. Copies one part (CopyPartKind) of another object over this object's own.
    virtual void CopyPart(const Kelto_GUIMenu_Root* pxSource, u32 ePart);
    // 9. The offset the children are laid out with; zero here.
    virtual Kelto_Vector_2 GetScrollOffset() const;
    // 10, 11, 12, 13.
    virtual const Kelto_Rect& GetScreenRect() const { return m_xScreenRect; }
    virtual void SetRect(const Kelto_Rect& xRect) { m_xRect = xRect; }
    virtual Kelto_Rect GetBoundingRect() const { return GetScreenRect(); }
    virtual bool IsLayoutChanged() { return false; }
    // 14. Lays this object out in the rectangle its parent gives and its children in it.
    virtual void Resize(const Kelto_Rect& xRect);
    // 15, 16. Move the screen rectangle and the children's; offsets of at most 0.01 on both
    // axes do nothing.
    virtual void MoveTo(const Kelto_Vector_2& xPosition);
    virtual void MoveBy(const Kelto_Vector_2& xOffset);
    // 17, 18. Null past the count.
    virtual Kelto_GUIMenu_Root* GetContainerPart(u32 uIndex) const;
    virtual u32 GetContainerPartCount() const { return m_uContainerPartCount; }
    // 19. The children's answer, the last child first; null for the root itself.
    virtual Kelto_GUIMenu_Root* FindPartAt(const Kelto_Vector_2& xPosition);
    // 20. Inside the screen rectangle, edges included.
    virtual bool IsInside(const Kelto_Vector_2& xPosition) const;
    // 21. The parent's answer; false without a parent.
    virtual bool GetClipRect(Kelto_Rect& rxRect) const;
    // 22, 23.
    virtual Kelto_GUIMenu_Root* GetParent() const { return m_pxParent; }
    virtual void SetDisplayConditionsFailed(bool bFailed);
    // 24. The root block; stores the parent and hands this object to it. False when the block
    // could not be read whole (a version above 27, a field cut short, a count the bytes left
    // cannot hold): the stream is then out of step and the chunk's reader must end the chunk.
    // The object joins its parent after its position fields; one that has not joined it (a
    // failure before them, or a parent without room) stays the caller's to delete.
    virtual bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, Kelto_GUIMenu_Root* pxParent, u32 uVersion);
    // 25. A child's ID changed; nothing here (a page keeps its fast lookup).
    virtual void OnChildPathHashChanged(u32 uOldHash, u32 uNewHash);
    // 26, 27. An empty or missing name is reported and stored anyway.
    virtual void SetName(const char* szName);
    virtual void SetName(const Kelto_String& xName);
    // 28. Recomputes the ID from the full path, tells the parent when it changed, then the children.
    virtual void UpdatePathHashID();
    // 29. False here (elements, pages and widgets pass notifications down their subtree).
    virtual bool Whisper(Kelto_Message_GUIMenu_Notify* pxNotify);
    // 30. Reported: the class that asked for text input handles it.
    virtual void OnTextInputComplete(bool bAccepted);
    // 31. Appends the child (growing the array by CONTAINER_GROWTH when full) and sets its
    // parent; false, the child left out, when there is no room.
    virtual bool AddToThisContainer(Kelto_GUIMenu_Root* pxObject);
    // The parent without a place in its child array (a list box's entries and templates).
    void SetParentOnly(Kelto_GUIMenu_Root* pxParent)
    {
        m_pxParent = pxParent;
        m_pxMenuPage = nullptr;
    }
    // 32. Removes the first match, keeping the order of the rest.
    virtual bool RemoveFromContainer(Kelto_GUIMenu_Root* pxObject);
    // 33. Makes room for one more child; false.
    virtual bool ReserveContainerPart();
    // 34.
    virtual bool IsContainerEmpty() const { return m_uContainerPartCount == 0; }
    // 35, 36.
    virtual u32 GetTranslucencyMode() const { return m_eTranslucencyMode; }
    virtual void SetTranslucencyMode(u32 eMode) { m_eTranslucencyMode = eMode; }
    // 37. The longest play (end time plus delay) of the non-looping animators of this subtree
    // whose sequence's state mask is the argument; 0 for none.
    virtual f32 GetStateDuration(u32 uStateMask);
    // 38. The longest play of the subtree's animators for the page transition state's event; 0
    // while hidden and for an unknown state (reported).
    virtual f32 GetTransitionDuration(u32 uState);
    // 39. The longest play of the subtree's non-looping animators that play (or play in
    // reverse) on the event; 0 while hidden.
    virtual f32 GetEventDuration(u32 eEvent);
    // 40. The factors by which width and height follow the parent's size ratio.
    virtual Kelto_Vector_2 GetSizeScale(const Kelto_Vector_2& xRatio) const;
    // 41, 42. Give the subtree this object's size flags, or its position modes.
    virtual void PropagateSizeFlags();
    virtual void PropagatePositionModes();
    // 43. Takes the trigger list's sound, music and dialogue actions for the event, fires it at
    // the animators (not the four condition events), then at the children when asked. Event 0
    // does nothing.
    virtual void TriggerEvent(u32 eEvent, bool bRecurse);
    // 44. Debug lines about the object's behaviour; none for the root.
    virtual void RenderFunctionalInfo(u32* puLineCount, s32 iColumn);
    // 45. Receives the update command's output; none here, so no update command runs.
    virtual Kelto_CommandConsole::OutputHook GetCommandOutputCallback() const { return nullptr; }

    // What a menu page answers about itself; the root's neutral answers. The design size (both
    // at least 1) scales the children of the page; the horizontal scroll moves the objects that
    // follow it; the transition state tells whether the page is closing.
    virtual bool GetPageDesignSize(Kelto_Vector_2& rxSize) const;
    virtual f32 GetPageHorizontalScroll() const { return 0.0f; }
    virtual u32 GetPageTransitionState() const { return 0; }

    // Pieces of the names the widgets use.
    Kelto_GUIMenu_Root* FindObjectByID(u32 uHash) { return FindContainerPartByPathHash(uHash); }
    Kelto_GUIMenu_Root* FindObjectByNameHash(u32 uHash, bool bRecurse)
    {
        return FindContainerPartByNameHash(uHash, bRecurse);
    }
    bool MoveChildToIndex(Kelto_GUIMenu_Root* pxChild, u32 uNewIndex) { return MoveContainerPart(pxChild, uNewIndex); }
    const Kelto_Rect& GetBounds() const { return GetScreenRect(); }
    void SetScreenBounds(const Kelto_Rect& xRect) { SetScreenRect(xRect); }
    Kelto_Vector_2 GetLayoutOffset() const { return GetScrollOffset(); }
    u32 GetRenderMode() const { return GetTranslucencyMode(); }
    void SetBaseBounds(const Kelto_Rect& xRect) { SetRect(xRect); }
    bool GetClipBounds(Kelto_Rect& rxRect) const { return GetClipRect(rxRect); }

    u32 GetType() const { return m_uType; }
    u32 GetID() const { return m_uPathHashID; }
    u32 GetNameHashID() const { return m_uNameHashID; }
    // For objects known by their hashes alone (the game's pages name pages and widgets by hash).
    void SetNameHashID(u32 uHash) { m_uNameHashID = uHash; }
    void SetPathHashID(u32 uHash) { m_uPathHashID = uHash; }
    const Kelto_String& GetName() const { return m_xName; }
    // The ancestors' names from the outermost down, each followed by "/", then this name.
    Kelto_String GetFullPathName() const;
    const Kelto_RGBA& GetColour() const { return m_xColour; }
    // A null colour is reported and changes nothing.
    void SetColour(const Kelto_RGBA* pxColour);
    // 0xRRGGBBAA, each byte / 255.
    void SetColour(u32 uRGBA);

    u32 GetFlags() const { return m_uFlags; }
    void SetFlag(u32 uBits, bool bSet);
    bool IsFlagSet(u32 uBits) const { return (m_uFlags & uBits) != 0; }
    void ToggleFlags(u32 uBits) { m_uFlags ^= uBits; }
    u8 GetSizeFlags() const { return m_ucSizeFlags; }
    void SetSizeFlag(u8 uBits, bool bSet);
    bool IsSizeFlagSet(u8 uBits) const { return (m_ucSizeFlags & uBits) != 0; }
    // Axis 0 is x, 1 is y; another axis answers POSITION_KEEP and sets nothing.
    u32 GetPositionMode(u32 uAxis) const { return uAxis < 2 ? m_aePositionMode[uAxis] : POSITION_KEEP; }
    void SetPositionMode(u32 uAxis, u32 eMode);
    const Kelto_Vector_2& GetPivot() const { return m_xPivot; }
    void SetPivot(const Kelto_Vector_2& xPivot) { m_xPivot = xPivot; }
    const Kelto_Rect& GetRect() const { return m_xRect; }
    Kelto_Vector_2 GetPosition() const { return Kelto_Vector_2(m_xRect.x0, m_xRect.y0); }
    // Moves the authored rectangle so that its top-left is there.
    void SetPosition(const Kelto_Vector_2& xPosition);
    Kelto_Vector_2 GetScreenPosition() const { return Kelto_Vector_2(m_xScreenRect.x0, m_xScreenRect.y0); }
    f32 GetScrollFactor() const { return m_fScrollFactor; }
    void SetScrollFactor(f32 fFactor) { m_fScrollFactor = fFactor; }
    bool FollowsPageScroll() const { return m_bFollowsPageScroll; }
    void SetFollowsPageScroll(bool bFollows) { m_bFollowsPageScroll = bFollows; }
    f32 GetDisplayTransitionTime() const { return m_fDisplayTransitionTime; }

    // The outermost object when it is a menu page, found once and kept; null otherwise.
    Kelto_GUIMenu_Root* GetMenuPage();
    // The owning page is closing (forwards or backwards).
    bool IsPageClosing();

    // The first child whose name hash matches, each child's subtree searched right after it
    // when asked.
    Kelto_GUIMenu_Root* FindContainerPartByNameHash(u32 uHash, bool bRecurse);
    // The same by ID, always through the subtree.
    Kelto_GUIMenu_Root* FindContainerPartByPathHash(u32 uHash);
    // Moves a child to a new index, shifting the ones between; false when it is not a child.
    bool MoveContainerPart(Kelto_GUIMenu_Root* pxChild, u32 uNewIndex);

    // Each allocates its array once, every entry null; a second request is reported and
    // ignored, a count of 0 allocates nothing. False when nothing was allocated.
    bool AllocateContainerArraySpace(u32 uCount);
    bool AllocateModifierArraySpace(u8 ucCount);
    bool AllocateAnimatorArraySpace(u8 ucCount);
    u32 GetContainerPartArraySize() const { return m_uContainerPartArraySize; }

    u32 GetModifierCount() const { return m_ucModifierCount; }
    u32 GetModifierArraySize() const { return m_ucModifierArraySize; }
    // Null past the capacity.
    Kelto_GUIMenu_Modifier* GetModifier(u32 uIndex) const;
    Kelto_GUIMenu_Modifier* FindModifier(u32 eModifyType) override;
    // Each appends a new modifier of that kind and value; false when the array is full or missing.
    bool AddModifier(u32 uStateMask, u32 eModifyType, u32 uValue);
    bool AddModifier(u32 uStateMask, u32 eModifyType, s32 iValue);
    bool AddModifier(u32 uStateMask, u32 eModifyType, f32 fValue);
    bool AddModifier(u32 uStateMask, u32 eModifyType, const Kelto_RGBA& xValue);
    bool AddModifier(u32 uStateMask, u32 eModifyType, const Kelto_Vector_2& xValue);
    bool AddModifier(u32 uStateMask, u32 eModifyType, const Kelto_UnicodeChar* wszValue);
    bool AddModifier(u32 uStateMask, u32 eModifyType, const char* szValue);
    bool AddModifier(u32 uStateMask, u32 eModifyType, const Kelto_GUIMenu_UV_Set& xValue);
    bool AddModifier(u32 uStateMask, u32 eModifyType, const Kelto_GUIMenu_TextPageAndID& xValue);
    bool AddModifierCopy(const Kelto_GUIMenu_Modifier* pxModifier);

    u32 GetAnimatorCount() const { return m_ucAnimatorCount; }
    // An index past the count is reported ("invalid index") and answers null.
    Kelto_GUIMenu_Animator* GetAnimator(u32 uIndex) const;
    Kelto_GUIMenu_Animator* FindAnimator(u32 uSequenceHash) const;
    bool AddAnimatorCopy(const Kelto_GUIMenu_Animator* pxAnimator);

    Kelto_GUIMenu_Trigger* GetTrigger() const { return m_pxTrigger; }
    // Creates the list when missing.
    Kelto_GUIMenu_Trigger& GetOrCreateTrigger();

    // The command binding: getters answer null or 0 without one, setters create it.
    Kelto_GUIMenu_ConsoleCmd* GetUpdateCommand() const;
    Kelto_GUIMenu_ConsoleCmd* GetVisibilityCommand() const;
    u32 GetUpdateArgument() const;
    u32 GetVisibilityArgument() const;
    void SetUpdateArgument(u32 uArgument);
    void SetVisibilityArgument(u32 uArgument);
    bool GetLastUpdateResult() const;
    void SetUpdateCommand(const char* szName, const char* szArguments);
    void SetVisibilityCommand(const char* szName, const char* szArguments);

    Kelto_GUIMenu_ConditionVar_Manager& GetDisplayConditions() { return m_xDisplayConditions; }
    // The manager alone (not the visibility command), this object then the subtree.
    void RefreshDisplayConditions();
    // The same, and a failing object is hidden at once with its hide animators on their last
    // (or, reversed, first) frame.
    void ApplyDisplayConditionsNow();
    // Re-evaluates the conditions and the visibility command; true when the result changed.
    // Nothing while the owning page is closing.
    bool UpdateDisplayConditions(bool bAnimate);
    // Towards hidden or shown: at once, or through the hide transition of event 21.
    void SetHidden(bool bHide, bool bImmediate);
    u32 GetDisplayConditionCount() const { return m_xDisplayConditions.GetConditionCount(); }
    u32 CountDisplayConditions() const;
    bool HasElementWithSizeFlags() const;
    // Grows the authored rectangle around the children's, keeping everything where it is on screen.
    void FitRectToContainerParts();
    // The leftmost and rightmost authored edges of the subtree's objects that follow the page
    // scroll; the outputs are left alone where there are none.
    void GetScrollExtent(f32& rfMin, f32& rfMax) const;
    void RenderDebugBounds(bool bRecurse) const;

    // The object whose update or visibility command runs now, null between them; the output
    // callbacks of text and image elements find their object through it.
    static Kelto_GUIMenu_Root* GetCurrentCommandObject();
    // Forgets it (level reset).
    static void ClearCurrentCommandObject();

protected:
    // Set by the derived constructor.
    void SetType(u32 uType) { m_uType = (u16)uType; }
    // The children in use.
    Kelto_GUIMenu_Root* const* GetContainerParts() const { return m_ppxContainerParts; }
    void SetScreenRect(const Kelto_Rect& xRect) { m_xScreenRect = xRect; }

private:
    struct CommandBinding;

    // The root block's fields after the version.
    bool ReadRootBlock(Kelto_Chunk_Stream& rxStream, Kelto_GUIMenu_Root* pxParent, u32 uRootVersion);
    bool GrowContainerArray();
    CommandBinding& GetOrCreateBinding();
    void DeleteModifiers();
    void DeleteAnimators();
    // Runs a binding command with this object as the current command object.
    bool RunCommand(Kelto_GUIMenu_ConsoleCmd& rxCommand, u32 uArgument, Kelto_CommandConsole::OutputHook pfnOutput);
    // The longest play of this object's own animators that play (or play in reverse) on the event.
    f32 GetAnimatorEventDuration(u32 eEvent) const;
    // The root's reset of the legacy state mode, applied to the subtree whatever its classes.
    void ResetRootOnly();
    // Refreshes the display conditions of the subtree; bNow also hides failing objects at once.
    void ApplyDisplayConditions(bool bNow);
    template <class T> bool AddModifierOf(u32 uStateMask, u32 eModifyType, const T& xValue);

    u16 m_uType = 0;
    u16 m_uContainerPartCount = 0;
    u16 m_uContainerPartArraySize = 0;
    u8 m_ucSizeFlags = 0;
    Kelto_RGBA m_xColour;
    Kelto_GUIMenu_Root** m_ppxContainerParts = nullptr;
    u32 m_uNameHashID = 0;
    Kelto_String m_xName;
    u32 m_eTranslucencyMode = 1;
    Kelto_GUIMenu_ConditionVar_Manager m_xDisplayConditions;
    u32 m_uFlags = 0;
    u32 m_aePositionMode[2] = {POSITION_KEEP, POSITION_KEEP};
    Kelto_Vector_2 m_xPivot;
    Kelto_Rect m_xScreenRect;
    Kelto_Rect m_xRect;
    Kelto_GUIMenu_Modifier** m_ppxModifiers = nullptr;
    Kelto_GUIMenu_Animator** m_ppxAnimators = nullptr;
    u8 m_ucModifierCount = 0;
    u8 m_ucModifierArraySize = 0;
    u8 m_ucAnimatorCount = 0;
    u8 m_ucAnimatorArraySize = 0;
    u32 m_uPathHashID = 0;
    Kelto_GUIMenu_Root* m_pxParent = nullptr;
    Kelto_GUIMenu_Trigger* m_pxTrigger = nullptr;
    f32 m_fDisplayTransitionTime = 0.0f;
    Kelto_GUIMenu_Root* m_pxMenuPage = nullptr;
    CommandBinding* m_pxCommandBinding = nullptr;
    u32 m_uTriggerState = 0;
    f32 m_fScrollFactor = 1.0f;
    bool m_bFollowsPageScroll = false;
};

#endif
