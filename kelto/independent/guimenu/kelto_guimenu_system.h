#ifndef KELTO_GUIMENU_SYSTEM_H
#define KELTO_GUIMENU_SYSTEM_H

// The GUI menus of the process: the life cycle with the engine, the "GUIMenu." console items, the
// per-frame update and the two render entries, the GUI input read from the platform's control
// map, text input, the screen size and the virtual resolution that layout works in
// (kelto_guimenu_system.cpp), and the table of loaded pages with focus, opening, closing,
// unloading, notifications and the fast lookup of widgets (kelto_guimenu_pages.cpp).
//
// The open pages in render order live in the render/update list (kelto_guimenu_system_pagelist.cpp),
// with the focus, the two notify senders and the 30 GUI sound slots; every change to the list is
// written to the GUI log, which the debug panels show (kelto_guimenu_system_log.cpp).
//
// Threads: everything runs on the main thread except the menu-data readers, which run on the
// asynchronous loader's worker while it reads level files. Every entry point holds
// Kelto_GUIMenu_Lock, so a page read on the worker never meets a half-changed table.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_ControlMap;
class Kelto_Rect;
class Kelto_RGBA;
class Kelto_GUIMenu_Element_Image;
class Kelto_GUIMenu_Element_Path;
class Kelto_GUIMenu_Element_StatusText;
class Kelto_GUIMenu_Element_Text;
class Kelto_GUIMenu_Menu_Page;
class Kelto_GUIMenu_Root;
struct Kelto_Message_GUIMenu_Notify;

static const u32 KELTO_GUIMENU_MAX_MENU_PAGES = 160;

class Kelto_SoundEvent;

// The pages that are live this frame, in render order (highest priority first), each with its
// holders and its activation, closing and waiting state. Entries come from a pool of
// KELTO_GUIMENU_MAX_RENDER_UPDATE_ENTRIES; a page has at most one.
struct Kelto_GUIMenu_RenderUpdateEntry
{
    Kelto_GUIMenu_Menu_Page* pxMenuPage = nullptr;
    // Holders: opens, activations and the pages whose layer it is. At 0 the entry only waits
    // for the clean-up, and no walk takes it.
    u32 uCount = 0;
    // Activated: updated, drawn and a candidate for focus.
    bool bRender = false;
    // Created for a layer of another page.
    bool bLayer = false;
    // Opened or activated (not joined as a layer).
    bool bOpen = false;
    bool bClosing = false;
    // The page (by ID, looked up each time) whose closing this one waits for; 0 for none.
    u32 uWaitingToCloseID = 0;
    // Updated at least once since it joined; only updated pages are drawn.
    bool bUpdated = false;
    u32 uFrameAdded = 0;
    u32 uLastUpdateFrame = 0;
};
static const u32 KELTO_GUIMENU_MAX_RENDER_UPDATE_ENTRIES = 30;
static const u32 KELTO_GUIMENU_MAX_GUI_SOUNDS = 30;

// The sound events the GUI sound slots play, and the frame count and clock that the list and
// the GUI log read. The engine's by default; tests install their own.
class Kelto_GUIMenu_SoundSlotHooks
{
public:
    virtual ~Kelto_GUIMenu_SoundSlotHooks() = default;
    virtual Kelto_SoundEvent* FindEvent(u32 uHashID);
    // Not positioned, volume 1, no source entity, pitch 1; the handle goes into *piHandle.
    virtual void PlayEvent(Kelto_SoundEvent* pxEvent, s32* piHandle);
    virtual bool IsPlaying(s32 iHandle);
    virtual bool IsLooping(s32 iHandle);
    // Stops with the event's own fade-out.
    virtual void StopEvent(s32* piHandle);
    virtual void FinishWithHandle(s32* piHandle);

    // Null puts the engine's back.
    static void Install(Kelto_GUIMenu_SoundSlotHooks* pxHooks);
    static Kelto_GUIMenu_SoundSlotHooks& Get();
};

class Kelto_GUIMenu_FrameSource
{
public:
    virtual ~Kelto_GUIMenu_FrameSource() = default;
    virtual u32 GetFrameCount();
    virtual u64 GetPerformanceTicks();
    virtual f32 TicksToSeconds(u64 uTicks);

    // Null puts the engine's timers back.
    static void Install(Kelto_GUIMenu_FrameSource* pxSource);
    static Kelto_GUIMenu_FrameSource& Get();
};

struct Kelto_Camera_Viewport;

class Kelto_GUIMenu_System
{
public:
    // Lifecycle.
    static void Initialise();
    static void Reset();
    static void Shutdown();
    static bool IsInitialised();

    // Per frame: the step "Menu Update" with the engine's frame time, or a given one.
    static void Update();
    static void Update(f32 fDeltaTime);
    static void Render();
    static void Render(bool bToTarget);
    static void RenderToTarget();
    // Whether the platform gave the GUI a render target.
    static bool HasRenderTarget();
    // Hands the GUI's render state back to the platform when a pass used it this frame or more
    // than one camera is drawn, before other drawing sets its own state.
    static void FlushRenderState();
    // The current camera's viewport (normalised scale and offset); false without a current camera.
    static bool GetCurrentCameraViewport(Kelto_Camera_Viewport& rxViewport);
    // A page being drawn asks for letterbox bars this frame (drawn after the pages).
    static void RequestLetterbox();
    // The frame time Render adds to the animators' global clock.
    static void SetRenderFrameTimeForTest(f32 fFrameTime);

    // Input.
    static void SetControlMapIndexToUse(u32 uControllerIndex);
    static u32 GetControlMapIndexToUse();
    static bool IsControlMapPushed();
    static bool IsInputValid();
    // Whether the menu control map's value of the control is non-zero; false while the menus
    // have no focus or no input yet, without a map and for a control past its mappings.
    static bool IsControlActive(u32 uControl);
    // Controller input is ignored for the rest of the frame (the next update's end takes it back).
    static void SuppressInputThisFrame();
    // The control map the menus read (null outside the platform's input hooks).
    static const Kelto_ControlMap* GetMenuControlMap();
    // Adds a key mapping (control, key, hold type) to the control map of that controller; nothing
    // without control maps; an index past them is reported and ignored.
    static void RegisterControlEntry(u32 uControllerIndex, u32 uControl, s32 iKey, u32 uHoldType);
    static u32 GetInputMask();
    // The per-frame input step: the mask of this frame from the GUI control map, 0 unless the platform gives
    // the menus focus and input is valid and not suppressed. Update runs it; so does the full-screen movie loop.
    static void UpdateInput();
    // The controls of the GUI map that the mask reads: 0 to 29 buttons, 31 and 32 the cursor's
    // buttons, 33 and 34 the stick.
    static constexpr u32 NUM_INPUT_CONTROLS = 35;
    // The mask of one frame from the values of the GUI map's controls; keeps the stick's values
    // for the next frame.
    static u32 ReadInputMask(const f32* pfValues, u32 uNumValues);
    static void SetUseCursor(bool bUse);
    static bool IsDoingTextInput();
    static void StartTextInput(u32 uOwnerHash);
    // The waiting object is told (OnTextInputComplete) and the input ends.
    static void FinishTextInput(bool bAccepted);
    static u32 GetTextInputOwnerID();
    static u32 GetButtonPageOfFrame();
    static void SetButtonPageOfFrame(u32 uPageID);

    // Screen and layout.
    static void SetScreenSize(s32 iWidth, s32 iHeight);
    static s32 GetScreenWidth();
    static s32 GetScreenHeight();
    static bool HasScreenChanged();
    static void ClearScreenChanged();
    static void SetPageSize(f32 fWidth, f32 fHeight);
    static bool IsPageSizeSet();
    static Kelto_Vector_2 GetPageSize();
    static void SetPageOffset(f32 fX, f32 fY);
    static Kelto_Vector_2 GetPageOffset();
    static void SetAspectRatio(f32 fWidth, f32 fHeight);
    static Kelto_Vector_2 GetVirtualResolution();
    static bool HasVirtualResolution();
    static Kelto_Vector_2 GetVirtualScale();
    static void ResizeAllMenuPages();
    static void SetMinRenderPriority(s32 iPriority);
    static s32 GetMinRenderPriority();
    // Below 0 when page a comes before page b in the render/update list (the higher render
    // priority first), above 0 when after, 0 for equal priorities; a missing page comes last.
    static s32 ComparePagePriority(const Kelto_GUIMenu_Menu_Page* pxA, const Kelto_GUIMenu_Menu_Page* pxB);
    static void RequestRenderToTarget();
    static bool IsRenderToTargetRequested();
    static bool IsRendering();

    // Text pages and audio.
    static bool LoadTextPage(const char* szName, u32 uHash, s32 iLanguage, bool bReload);
    static const char* GetGUIAudioFileName();
    static bool LoadGUIAudio();
    // The game's pre-initialisation turns the audio load at start-up off.
    static void SetLoadAudio(bool bLoad);

    // Page table.
    // Menu objects made by code (kelto_guimenu_create.cpp). A new object gets the rectangle and
    // a generated name ("Widget_%s_%04d", "Element_%s_%04d", "MenuPage_%04d"); null, reported,
    // when the type cannot be made (2012 never is).
    static Kelto_GUIMenu_Root* CreateMenuItem(u32 eTypeID, const Kelto_Rect& xRect, bool bAddToMenuList);
    // The set-up CreateMenuItem gives an object already made; null is reported.
    static Kelto_GUIMenu_Root* SetUpNewObject(u32 eTypeID, Kelto_GUIMenu_Root* pxItem, const Kelto_Rect& xRect,
                                              bool bAddToMenuList);
    static Kelto_GUIMenu_Root* CreateObject(u32 eTypeID, const Kelto_Rect& xRect, bool bAddToMenuList)
    {
        return CreateMenuItem(eTypeID, xRect, bAddToMenuList);
    }
    // uCount text elements, each set up as a new object; the caller owns the array (delete[]),
    // the elements are not in it.
    static Kelto_GUIMenu_Element_Text** CreateTextElementArray(u32 uCount);
    // A copy of the source and its subtree under the parent (or alone without one).
    static Kelto_GUIMenu_Root* CloneMenuItem(Kelto_GUIMenu_Root* pxParent, const Kelto_GUIMenu_Root* pxSource,
                                             const char* szName);
    static Kelto_GUIMenu_Root* CloneObject(Kelto_GUIMenu_Root* pxParent, const Kelto_GUIMenu_Root* pxSource,
                                           const char* szName)
    {
        return CloneMenuItem(pxParent, pxSource, szName);
    }
    static Kelto_GUIMenu_Menu_Page* CreateMenuPage(const char* szName, const Kelto_Rect& xRect);
    static Kelto_GUIMenu_Menu_Page* CreateMenuPage(const char* szName, f32 fX, f32 fY, f32 fWidth, f32 fHeight);
    static Kelto_GUIMenu_Element_Text* CreateTextElement(const Kelto_UnicodeChar* wszText, const char* szFont,
                                                         const Kelto_Rect& xRect, const Kelto_RGBA* pxColour);
    static Kelto_GUIMenu_Element_Text* CreateTextElement(const char* szText, const char* szFont, const Kelto_Rect& xRect,
                                                         const Kelto_RGBA* pxColour);
    static Kelto_GUIMenu_Element_StatusText* CreateStatusTextElement(const char* szVariable, const Kelto_Rect& xRect,
                                                                     const Kelto_RGBA* pxColour);
    static Kelto_GUIMenu_Element_Image* CreateImageElement(const char* szTexture, const Kelto_Rect& xRect,
                                                           const Kelto_RGBA* pxColour);
    static Kelto_GUIMenu_Element_Path* CreatePathElement(const Kelto_Vector_2* pxPoints, u32 uCount,
                                                         const Kelto_RGBA* pxColour);
    // Back to the first generated names (tests).
    static void ResetGeneratedNames();

    static bool AddToMenuList(Kelto_GUIMenu_Menu_Page* pxMenu);
    static u32 GetNumberOfPages();
    static Kelto_GUIMenu_Menu_Page* GetContainerItem(u32 uIndex);
    static Kelto_GUIMenu_Menu_Page* GetMenuPageByID(u32 uHashID);
    static bool DoesMenuPageExist(u32 uHashID);
    static Kelto_GUIMenu_Root* FindRootObjectByID(u32 uHashID);
    static Kelto_GUIMenu_Root* FindWidgetByID(u32 uHashID);
    static Kelto_GUIMenu_Menu_Page* FindMenuPageOfObject(u32 uHashID);
    static Kelto_GUIMenu_Root* FindMenuPageObject(u32 uPageHash, u32 uObjectHash);
    static bool UnloadMenuPage(u32 uHashID, bool bForce);
    static void UnloadAllMenuPages();
    static void SetMenuPageOpen(u32 uHashID, bool bOpen);
    static bool IsMenuPageOpenAt(u32 uIndex);
    static bool IsMenuPageOpen(u32 uHashID);
    static void SetMenuPageCodeDriven(u32 uHashID, bool bCodeDriven);
    static bool IsMenuPageCodeDrivenAt(u32 uIndex);
    static bool IsMenuPageOnSamePage(u32 uPageHash, u32 uWidgetHash);

    // Focus.
    static void SetFocusedMenuPage(u32 uHashID);
    static Kelto_GUIMenu_Menu_Page* GetFocusedMenuPage();
    static u32 GetFocusedMenuPageID();
    static bool IsAnyMenuPageFocused();
    static void SetActiveWidget(u32 uHashID);

    // Opening and closing.
    static bool OpenMenuPage(u32 uHashID, bool bFocusable, bool bSetBackLink);
    static bool OpenMenuPageOnWidget(u32 uHashID, u32 uWidgetHash, bool bFocusable, bool bSetBackLink);
    static bool OpenMenuPageWithSize(u32 uHashID, f32 fWidth, f32 fHeight, bool bFocusable, bool bSetBackLink);
    static bool CloseMenuPage(u32 uHashID, bool bImmediate);
    static void CloseAllMenuPages(bool bImmediate);
    static bool InitMenuPageData(u32 uHashID, bool bFocusable);
    static bool DeInitMenuPageData(u32 uHashID);
    static bool SetMenuPageSize(u32 uHashID, f32 fWidth, f32 fHeight);
    static bool MoveMenuPage(u32 uHashID, const Kelto_Vector_2& xPosition);
    static bool IsAnyOpenPageFlagged();

    // Notifications.
    typedef void (*ExternalMessageCallback)(Kelto_Message_GUIMenu_Notify* pxNotify);
    static void DispatchNotify(Kelto_Message_GUIMenu_Notify* pxNotify);
    static void RegisterExternalMessageCallback(ExternalMessageCallback pfnCallback);

    // Fast lookup of widgets.
    struct LookupEntry
    {
        Kelto_GUIMenu_Root* pxWidget = nullptr;
        Kelto_GUIMenu_Menu_Page* pxPage = nullptr;
    };
    static const LookupEntry* FindWidgetInLookup(u32 uWidgetHash);
    static void AddWidgetToLookup(Kelto_GUIMenu_Root* pxWidget, Kelto_GUIMenu_Menu_Page* pxPage);
    static void AddWidgetToLoadingPageLookup(Kelto_GUIMenu_Root* pxWidget);
    static void RemoveWidgetFromLookup(u32 uWidgetHash);
    static void ClearLookup();
    static u32 GetLookupCount();
    static void SetLoadingPage(Kelto_GUIMenu_Menu_Page* pxPage);
    static Kelto_GUIMenu_Menu_Page* GetLoadingPage();

    // The render/update list. Add answers null (reported) when the pool is full.
    static Kelto_GUIMenu_RenderUpdateEntry* AddMenuPageToRenderUpdateList(Kelto_GUIMenu_Menu_Page* pxPage);
    // One holder fewer (all of them with bAll); the entry leaves at the next clean-up.
    static void RemoveMenuPageFromRenderUpdateList(Kelto_GUIMenu_Menu_Page* pxPage, bool bAll);
    // Takes out every entry without holders; the focus is recomputed when one went.
    static void CleanUpRenderUpdateList();
    // False (reported) when the list could not take the page.
    static bool AddOpenedMenuPage(Kelto_GUIMenu_Menu_Page* pxPage);
    static void ProcessActivateEventRequest(Kelto_GUIMenu_Menu_Page* pxPage);
    static void ProcessDeactivateEventRequest(Kelto_GUIMenu_Menu_Page* pxPage);
    static void AddLayersToRenderUpdateList(Kelto_GUIMenu_Menu_Page* pxPage);
    static void ReleaseLayers(Kelto_GUIMenu_Menu_Page* pxPage);
    static void MarkMenuPageClosing(Kelto_GUIMenu_Menu_Page* pxPage);
    // The page's live entry (one with holders), or null.
    static Kelto_GUIMenu_RenderUpdateEntry* FindRenderUpdateEntry(const Kelto_GUIMenu_Menu_Page* pxPage);
    static bool IsInRenderUpdateList(const Kelto_GUIMenu_Menu_Page* pxPage);
    // The entries in list order (highest priority first), those waiting for the clean-up too.
    static u32 GetRenderUpdateEntryCount();
    static const Kelto_GUIMenu_RenderUpdateEntry* GetRenderUpdateEntry(u32 uIndex);
    static void UpdatePageList(f32 fDeltaTime, u32 uInputBits);
    static void RenderPageList(bool bTargetPass);
    static Kelto_GUIMenu_Menu_Page* FindRenderTargetPage();
    static void UpdateFocusedPage();
    static Kelto_GUIMenu_Menu_Page* GetNextFocusedPageFromList(const Kelto_GUIMenu_Menu_Page* pxPage);
    static bool IsMenuPageOpen(const Kelto_GUIMenu_Menu_Page* pxPage);
    static bool IsMenuPageClosing(const Kelto_GUIMenu_Menu_Page* pxPage);
    static bool IsMenuPageClosing(u32 uHashID);
    // Whether the page has been activated and still has holders.
    static bool IsMenuPageActive(u32 uHashID);
    static void SetWaitingToClose(Kelto_GUIMenu_Menu_Page* pxPage, Kelto_GUIMenu_Menu_Page* pxOther, bool bAnyFrame);
    // True while the page waits for a page that is still listed; a page that left (or was
    // destroyed) is waited for by nobody, and the link is cleared.
    static bool IsWaitingToClose(const Kelto_GUIMenu_Menu_Page* pxPage);
    static Kelto_GUIMenu_Menu_Page* GetWaitingToClosePage(const Kelto_GUIMenu_Menu_Page* pxPage);
    static bool IsAnyPageBusy();
    // A page being destroyed leaves the list at once, with every waiting link that names it.
    static void ForgetDestroyedMenuPage(Kelto_GUIMenu_Menu_Page* pxPage);
    // Empties the list; each activated page's de-initialise command runs first.
    static void ShutdownPageLists();

    // Notify senders: to the object (its own ID as target), or through DispatchNotify.
    static bool SendNotifyToObject(Kelto_GUIMenu_Root* pxObject, u32 uSenderID, u32 uType, u32 uParam, u32 uValue);
    static bool SendNotify(u32 uTargetID, u32 uSenderID, u32 uType, u32 uParam, u32 uValue);

    // GUI sound slots.
    static void InitialiseGUISounds();
    static void PlayGUISound(u32 uSoundEventID, const void* pxOwner);
    static void StopGUISounds(const void* pxOwner);
    static void StopAllGUISounds();
    static void UpdateGUISounds();
    static u32 GetGUISoundsInUse();

    // The GUI log: a ring of the last KELTO_GUIMENU_LOG_LINES lines, also written to the debug
    // output while "GUIMenu.RenderFunctionalInfo" is on.
    static void Log(const char* szFormat, ...) __attribute__((format(printf, 1, 2)));
    static u32 GetLogLineCount();
    // Line 0 is the oldest still counted.
    static const char* GetLogLine(u32 uIndex);
    static void ClearLog();
    static void RenderGUILog(s32 iX, s32 iY);
    static void RenderDebugInfoPanel();
    static void RenderFunctionalInfoPanel();
    static void RenderAnimatorInfoPanel();
    static void RenderFunctionalInfoTree(Kelto_GUIMenu_Root* pxObject, u32 uDepth, u32* puLine, s32 iX);
    static void RenderAnimatorInfo(Kelto_GUIMenu_Root* pxObject, u32* puLine, s32 iX);
    static const char* GetTypeDisplayName(const Kelto_GUIMenu_Root* pxObject);
    // The name cut to 24 characters with ".." when it was longer (the debug listing's column).
    static void GetListingName(const Kelto_GUIMenu_Menu_Page* pxPage, char* szOut, u32 uSize);

    // Names the render/update list and the widgets use.
    static u32 GetPressedPage() { return GetButtonPageOfFrame(); }
    static void SetPressedPage(u32 uPageID) { SetButtonPageOfFrame(uPageID); }
    static u32 GetFrameInputBits() { return GetInputMask(); }
    static void SetFocusedPage(u32 uHashID) { SetFocusedMenuPage(uHashID); }
    static void SetMenuPageActive(u32 uHashID, bool bOpen) { SetMenuPageOpen(uHashID, bOpen); }
    static Kelto_GUIMenu_Menu_Page* GetCurrentMenuPage() { return GetFocusedMenuPage(); }
    static Kelto_Vector_2 GetScreenScale() { return GetVirtualScale(); }
    static void BeginTextInput(u32 uOwnerHash) { StartTextInput(uOwnerHash); }
    static bool IsPausingPageOpen() { return IsAnyOpenPageFlagged(); }

private:
    static void RegisterConsoleItems();
    static void ClearPageTableState();
    // Bars around the 16:9 picture when the screen's aspect is another (with a virtual resolution).
    static void DrawLetterboxBars();
};

#endif
