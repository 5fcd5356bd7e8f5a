#ifndef KELTO_GUIMENU_MENUPAGE_H
#define KELTO_GUIMENU_MENUPAGE_H

// The top-level object of a GUI menu tree: a screen such as a frontend menu or an overlay. On
// top of the root it keeps the page's state machine (closed, opening, open, closing, each
// transition forwards or backwards) timed by the animators of the page and its children, four
// console commands (initialise, de-initialise, per-update, back), the active widget, the back
// link, the design size and the page flags. Pages are kept in the GUI menu system's page table
// and, while open, in its render/update list, which updates them every frame.

#include "kelto/independent/core/maths/kelto_rgba.h"
#include "kelto/independent/guimenu/kelto_guimenu_consoleitem.h"
#include "kelto/independent/guimenu/kelto_guimenu_root.h"

class Kelto_GUIMenu_Menu_Page : public Kelto_GUIMenu_Root
{
public:
    static constexpr u32 HIGHEST_VERSION = 15;

    // Page flags.
    static constexpr u32 PAGE_FLAG_BACK_DESTINATION = 0x1;
    static constexpr u32 PAGE_FLAG_BACK_GOES_BACK = 0x2;
    static constexpr u32 PAGE_FLAG_CLOSE_ON_BACK = 0x4;
    static constexpr u32 PAGE_FLAG_CENTRE = 0x8;
    static constexpr u32 PAGE_FLAG_CODE_DRIVEN = 0x10;
    static constexpr u32 PAGE_FLAG_BEGIN_2D = 0x20;
    static constexpr u32 PAGE_FLAG_PAUSES_GAME = 0x40;
    static constexpr u32 PAGE_FLAG_FULL_SCREEN = 0x80;
    static constexpr u32 PAGE_FLAG_HANDLE_BACK = 0x100;
    static constexpr u32 PAGE_FLAG_LETTERBOX = 0x200;
    // The page keeps the page it waits for itself, outside the render/update list.
    static constexpr u32 PAGE_FLAG_KEEPS_WAITING_PAGE = 0x400;
    // The page takes input while another page has the focus.
    static constexpr u32 PAGE_FLAG_INPUT_WHEN_UNFOCUSED = 0x800;
    static constexpr u32 PAGE_FLAG_DEFAULT = 0x107;
    static constexpr u32 MAX_LAYERS = 10;
    // Input is refused for this long after an opening transition begins.
    static constexpr f32 OPENING_INPUT_DELAY = 0.6f;

    // Page states.
    static constexpr u32 STATE_CLOSED = 0;
    static constexpr u32 STATE_OPEN = 0x2000;

    // The longest a transition lasts, in seconds.
    static constexpr f32 MAX_TRANSITION_TIME = 5.0f;

    Kelto_GUIMenu_Menu_Page();
    ~Kelto_GUIMenu_Menu_Page() override;

    void Render(u32 uState) override;
    void Update(f32 fDeltaTime) override;
    void Copy(const Kelto_GUIMenu_Root* pxSource) override;
    bool HandleNotify(Kelto_Message_GUIMenu_Notify* pxNotify) override;
    // The page block after the object header: the root block, the child list and the page's
    // own fields; then the page joins the page table. False when the block could not be read.
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream, Kelto_GUIMenu_Root* pxParent, u32 uVersion) override;
    bool Whisper(Kelto_Message_GUIMenu_Notify* pxNotify) override;
    bool AddToThisContainer(Kelto_GUIMenu_Root* pxObject) override;
    f32 GetStateDuration(u32 uStateMask) override;
    f32 GetTransitionDuration(u32 uState) override;
    bool GetPageDesignSize(Kelto_Vector_2& rxSize) const override;
    u32 GetPageTransitionState() const override { return m_uPageState; }

    // Lays the page out from its authored top-left with the given size.
    virtual void SetSize(f32 fWidth, f32 fHeight);
    virtual bool OnInit(Kelto_Message_GUIMenu_Notify* pxNotify);
    virtual bool OnDeInit(Kelto_Message_GUIMenu_Notify* pxNotify);
    // Types 1, 3 and 6: nothing for a plain page (false); a page of its own kind may take them.
    virtual bool OnNotify1(Kelto_Message_GUIMenu_Notify*) { return false; }
    // Type 2 addressed to this page: sent on to every page's objects (target 0); true.
    virtual bool OnNotifyBroadcast(Kelto_Message_GUIMenu_Notify* pxNotify);
    virtual bool OnNotify3(Kelto_Message_GUIMenu_Notify*) { return false; }
    // Type 4, once the active widget has been set from it: nothing for a plain page.
    virtual bool OnWidgetActivated(Kelto_Message_GUIMenu_Notify*) { return false; }
    // Type 5: nothing for a plain page.
    virtual bool OnWidgetDeactivated(Kelto_Message_GUIMenu_Notify* pxNotify);
    virtual bool OnNotify6(Kelto_Message_GUIMenu_Notify*) { return false; }

    u32 GetPageState() const { return m_uPageState; }
    // Raises the leaving event of the old state, then the entering event of the new one.
    void SetPageState(u32 uState);
    u32 GetPageFlags() const { return m_uPageFlags; }
    void SetPageFlags(u32 uFlags) { m_uPageFlags = uFlags; }
    bool IsCodeDriven() const { return (m_uPageFlags & PAGE_FLAG_CODE_DRIVEN) != 0; }
    bool IsLayer() const { return m_bIsLayer; }
    bool IsReverseTransition() const { return m_bReverseTransition; }
    void SetReverseTransition() { m_bReverseTransition = true; }
    bool IsClosingImmediately() const { return m_bCloseImmediately; }
    void SetCloseImmediately(bool bImmediate) { m_bCloseImmediately = bImmediate; }
    const Kelto_Vector_2& GetDesignSize() const { return m_xDesignSize; }
    bool HasDesignSize() const { return m_xDesignSize.x >= 1.0f && m_xDesignSize.y >= 1.0f; }
    u32 GetFirstInitialWidget() const { return m_uInitialWidgetCount ? m_puInitialWidgets[0] : 0; }
    u32 GetInitialWidgetCount() const { return m_uInitialWidgetCount; }
    // The widgets the page tries first when it opens, in order (pages made by code).
    void SetInitialWidgets(const u32* puWidgetIDs, u32 uCount);
    f32 GetTransitionTimeLeft() const;
    f32 GetFocusedTime() const;
    bool IsFocusable() const { return m_bFocusable; }
    void SetFocusable(bool bFocusable) { m_bFocusable = bFocusable; }
    u32 GetReferenceCount() const { return m_uReferenceCount; }
    void SetReferenceCount(u32 uCount) { m_uReferenceCount = uCount; }
    u32 GetBackMenu() const { return m_uHashBackMenu; }
    u32 GetBackWidget() const { return m_uHashBackWidget; }
    void SetBackLink(u32 uPageHash, u32 uWidgetHash)
    {
        m_uHashBackMenu = uPageHash;
        m_uHashBackWidget = uWidgetHash;
    }
    u32 GetActiveWidgetID() const { return m_uHashActiveWidget; }
    // Takes the ID when the page's subtree holds that object; answers whether it did.
    bool SetOpenOnWidget(u32 uWidgetHash);
    u32 GetOpenOnWidget() const { return m_uHashOpenOnWidget; }
    s32 GetRenderPriority() const { return m_iRenderPriority; }
    bool IsRenderToTarget() const { return m_bRenderToTarget; }
    void SetRenderToTarget(bool bToTarget) { m_bRenderToTarget = bToTarget; }
    const Kelto_RGBA& GetBackgroundColour() const { return m_xBackgroundColour; }
    void SetBackgroundColour(const Kelto_RGBA& rxColour) { m_xBackgroundColour = rxColour; }
    bool IsRenderable() const;
    bool IsRendering() const { return IsRenderable(); }
    // The page (flag 0x400) that this page waits for, by ID; busy while that page is closing.
    void SetLinkedPage(u32 uPageID) { m_uLinkedPageID = uPageID; }
    u32 GetLinkedPage() const { return m_uLinkedPageID; }
    bool IsBusy() const;

    // Input, the active widget and the horizontal scroll (kelto_guimenu_menupage_input.cpp).
    // The result bit of HandleInput that says the back input was used.
    static constexpr u32 INPUT_RESULT_BACK = 0x4000;
    // The input of one frame: the pointer's focus, the back input or the active widget's input,
    // the default widget when none is active, then the drag scroll. Answers the result word.
    u32 HandleInput(Kelto_GUIMenu_InputData* pxInput);
    bool ProcessInput(Kelto_GUIMenu_InputData* pxInput) override { return HandleInput(pxInput) != 0; }
    // False while closing; while opening, until the page has been focused OPENING_INPUT_DELAY seconds.
    bool IsAcceptingInput() const;
    bool AcceptsInput() const { return IsAcceptingInput(); }
    Kelto_GUIMenu_Root* GetActiveWidget() const { return m_pxActiveWidget; }
    // Clears the active widget, then makes the widget of that ID active (notify 4); false when
    // none is found.
    bool SetActiveWidgetByID(u32 uWidgetID);
    bool SelectDefaultWidget();
    // The active widget (notify 5) and its ID go.
    void ClearActiveWidget();
    // The widget of that ID among this page's objects, through the fast lookup first.
    Kelto_GUIMenu_Root* FindWidget(u32 uWidgetID);
    // The first usable initial widget, else the best among the children (buttons with the most
    // exits win); null for none.
    Kelto_GUIMenu_Root* GetDefaultWidget();
    static bool IsWidgetSelectable(const Kelto_GUIMenu_Root* pxWidget);
    // The first button with the trap-back option (selectable and shown at the top level; any,
    // inside a group).
    Kelto_GUIMenu_Root* FindBackButton();
    Kelto_GUIMenu_Root* GetBackButton() { return FindBackButton(); }
    // Input waits while that page closes. The page is kept by ID: one that is gone holds nothing.
    void SuppressInputUntilClosed(const Kelto_GUIMenu_Menu_Page* pxPage);
    bool IsInputSuppressed() const { return IsBusy(); }
    void UpdateScrollLimits();
    f32 GetPageHorizontalScroll() const override { return m_fScrollPosition; }
    f32 GetScrollPosition() const { return m_fScrollPosition; }
    f32 GetScrollTarget() const { return m_fScrollTarget; }
    bool IsScrollDragging() const { return m_bScrollDragging; }
    bool CanScrollLeft() const { return m_bCanScrollLeft; }
    bool CanScrollRight() const { return m_bCanScrollRight; }

    // Layers, back navigation and layout (kelto_guimenu_menupage_layers.cpp).
    // Layer pages, by ID: 0 is ignored; more than MAX_LAYERS is reported and kept.
    void AddLayer(u32 uPageID);
    u32 GetLayerCount() const { return m_uLayerCount; }
    u32 GetLayerID(u32 uIndex) const { return uIndex < m_uLayerCount ? m_puLayers[uIndex] : 0; }
    // False for null, for this page and without layers.
    bool HasLayer(const Kelto_GUIMenu_Menu_Page* pxLayer) const;
    bool OwnsLayer(const Kelto_GUIMenu_Menu_Page* pxLayer) const { return HasLayer(pxLayer); }
    // A layer page opens and closes with its owner; false for a page that is not a layer.
    bool OpenAsLayer(Kelto_GUIMenu_Menu_Page* pxOwner);
    bool CloseAsLayer(Kelto_GUIMenu_Menu_Page* pxOwner);
    bool InitLayer(Kelto_GUIMenu_Menu_Page* pxOwner) { return OpenAsLayer(pxOwner); }
    bool DeInitLayer(Kelto_GUIMenu_Menu_Page* pxOwner) { return CloseAsLayer(pxOwner); }
    void SetBackMenu(u32 uPageID, u32 uWidgetID) { SetBackLink(uPageID, uWidgetID); }
    void ClearBackMenu() { SetBackLink(0, 0); }
    void ClearBackLink() { ClearBackMenu(); }
    // The stored back link; unless bDirect, followed past pages that are not back destinations
    // (flag 0x1), clearing each passed page's link. A walk that meets a page again gives none.
    void GetBackMenu(u32& ruPageID, u32& ruWidgetID, bool bDirect);
    void GetBackLink(u32& ruPageID, u32& ruWidgetID, bool bDirect) { GetBackMenu(ruPageID, ruWidgetID, bDirect); }
    u32 GetBackMenuID(bool bDirect);
    // Opens the back page on its widget; with flag 0x4 this page closes while the back page waits.
    void GoBack();
    // The authored rectangle scaled to the design size.
    Kelto_Rect GetDesignRect() const;
    // Fits the page to the page area (the 16:9 band with flag 0x80, centred with flag 0x8).
    void UpdateLayout();
    void SetIsLayer(bool bLayer) { m_bIsLayer = bLayer; }
    void SetRenderPriority(s32 iPriority) { m_iRenderPriority = iPriority; }
    // Whether the last read ended with the page in the page table; a page the table refused
    // stays its reader's to delete.
    bool HasJoinedTable() const { return m_bJoinedTable; }
    // Whether back input is accepted this frame (the answer of "GUIMenu.AllowBack").
    bool AllowsBack() const { return (m_uPageFlags & PAGE_FLAG_BACK_GOES_BACK) != 0; }

    Kelto_GUIMenu_ConsoleCmd& GetInitCommand() { return m_xInitCommand; }
    Kelto_GUIMenu_ConsoleCmd& GetDeInitCommand() { return m_xDeInitCommand; }
    Kelto_GUIMenu_ConsoleCmd& GetPageUpdateCommand() { return m_xUpdateCommand; }
    Kelto_GUIMenu_ConsoleCmd& GetBackCommand() { return m_xBackCommand; }

    // The GUI log's lines (open, close, de-initialise) go through this hook; tests record them.
    // Every line also goes to the GUI log (Kelto_GUIMenu_System::Log).
    typedef void (*LogHook)(const char* szLine);
    static void SetLogHook(LogHook pfnHook);
    static void Log(const char* szFormat, ...) __attribute__((format(printf, 1, 2)));
    static void CallLogHook(const char* szLine);

private:
    // Sends a notification to one child with the child as target and this page as source.
    void WhisperToChild(Kelto_GUIMenu_Root* pxChild, u32 uType);
    void FinishClosing(bool bBackwards);
    // The first active widget of an opening page (event 24 and notify 4).
    void SelectInitialActiveWidget();
    void SetActive(Kelto_GUIMenu_Root* pxWidget);

    Kelto_GUIMenu_Root* m_pxActiveWidget = nullptr;
    u32 m_uHashActiveWidget = 0;
    u32 m_uHashOpenOnWidget = 0;
    u32 m_uHashBackMenu = 0;
    u32 m_uHashBackWidget = 0;
    u32 m_uPageFlags = PAGE_FLAG_DEFAULT;
    Kelto_GUIMenu_ConsoleCmd m_xInitCommand;
    Kelto_GUIMenu_ConsoleCmd m_xDeInitCommand;
    Kelto_GUIMenu_ConsoleCmd m_xUpdateCommand;
    Kelto_GUIMenu_ConsoleCmd m_xBackCommand;
    Kelto_Vector_2 m_xDesignSize = Kelto_Vector_2(0.0f, 0.0f);
    u32 m_uPageState = STATE_CLOSED;
    f32 m_fStateTime = 0.0f;
    f32 m_fFocusedTime = 0.0f;
    u32 m_uReferenceCount = 0;
    bool m_bReverseTransition = false;
    bool m_bCloseImmediately = false;
    s32 m_iRenderPriority = 500;
    bool m_bFocusable = true;
    bool m_bIsLayer = false;
    bool m_bRenderToTarget = false;
    Kelto_RGBA m_xBackgroundColour;
    u32* m_puInitialWidgets = nullptr;
    u32 m_uInitialWidgetCount = 0;
    bool m_bJoinedTable = false;
    u32 m_uLinkedPageID = 0;
    u32* m_puLayers = nullptr;
    u32 m_uLayerCount = 0;
    u32 m_uLayerCapacity = 0;
    f32 m_fScrollPosition = 0.0f;
    f32 m_fScrollTarget = 0.0f;
    bool m_bScrollDragging = false;
    bool m_bCanScrollRight = false;
    bool m_bCanScrollLeft = false;
    // What the scroll was off its target when the drag began; one drag at a time for all pages.
    static f32 s_fScrollDragOrigin;
};

#endif
