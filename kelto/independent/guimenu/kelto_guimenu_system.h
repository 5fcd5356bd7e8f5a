#ifndef KELTO_GUIMENU_SYSTEM_H
#define KELTO_GUIMENU_SYSTEM_H

// The GUI menus of the process: the life cycle with the engine, the "GUIMenu." console items, the
// per-frame update and the two render entries, the GUI input read from the platform's control
// map, text input, the screen size and the virtual resolution that layout works in
// (kelto_guimenu_system.cpp), and the table of loaded pages with focus, opening, closing,
// unloading, notifications and the fast lookup of widgets (kelto_guimenu_pages.cpp).
//
// The open pages in render order live in the render/update list, which is reached through the
// narrow Kelto_GUIMenu_PageList interface: until a list is installed, no page enters or leaves
// the open set and the list's steps of the update and render do nothing.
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

// The render/update list of open pages, as the page table and the update use it.
class Kelto_GUIMenu_PageList
{
public:
    virtual ~Kelto_GUIMenu_PageList() = default;
    // Puts an opened page into the list (in render order).
    virtual void AddOpenedMenuPage(Kelto_GUIMenu_Menu_Page* pxPage) = 0;
    // The page starts closing: it stays in the list until its close has run.
    virtual void MarkMenuPageClosing(Kelto_GUIMenu_Menu_Page* pxPage) = 0;
    virtual bool IsMenuPageClosing(const Kelto_GUIMenu_Menu_Page* pxPage) const = 0;
    // Takes the page out of the list at once.
    virtual void RemoveMenuPage(Kelto_GUIMenu_Menu_Page* pxPage) = 0;
    // The pages of the list in render order.
    virtual u32 GetPageCount() const = 0;
    virtual Kelto_GUIMenu_Menu_Page* GetPage(u32 uIndex) const = 0;
    // Updates every open page once and gives the focused page the input mask.
    virtual void UpdatePageList(f32 fDeltaTime, u32 uInputMask) = 0;
    virtual void RenderPageList() = 0;
    // An open page holds the input.
    virtual bool IsSuppressingInput() const = 0;
    // Empties the list; the de-initialise command of each page being updated runs first.
    virtual void Clear() = 0;
};

class Kelto_GUIMenu_System
{
public:
    // Lifecycle.
    static void Initialise();
    static void Reset();
    static void Shutdown();
    static bool IsInitialised();

    // The render/update list; null (the default) leaves the open set empty.
    static void SetPageList(Kelto_GUIMenu_PageList* pxList);
    static Kelto_GUIMenu_PageList* GetPageList();

    // Per frame: the step "Menu Update" with the engine's frame time, or a given one.
    static void Update();
    static void Update(f32 fDeltaTime);
    static void Render();
    static void Render(bool bToTarget);
    static void RenderToTarget();
    // The frame time Render adds to the animators' global clock.
    static void SetRenderFrameTimeForTest(f32 fFrameTime);

    // Input.
    static void SetControlMapIndexToUse(u32 uControllerIndex);
    static u32 GetControlMapIndexToUse();
    static bool IsControlMapPushed();
    static bool IsInputValid();
    static u32 GetInputMask();
    // The controls of the GUI map that the mask reads: 0 to 29 buttons, 31 and 32 the cursor's
    // buttons, 33 and 34 the stick.
    static constexpr u32 NUM_INPUT_CONTROLS = 35;
    // The mask of one frame from the values of the GUI map's controls; keeps the stick's values
    // for the next frame.
    static u32 ReadInputMask(const f32* pfValues, u32 uNumValues);
    static void SetUseCursor(bool bUse);
    static bool IsDoingTextInput();
    static void StartTextInput(u32 uOwnerHash);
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

    // Names the render/update list and the widgets use.
    static void SetFocusedPage(u32 uHashID) { SetFocusedMenuPage(uHashID); }
    static void SetMenuPageActive(u32 uHashID, bool bOpen) { SetMenuPageOpen(uHashID, bOpen); }
    static Kelto_GUIMenu_Menu_Page* GetCurrentMenuPage() { return GetFocusedMenuPage(); }
    static Kelto_Vector_2 GetScreenScale() { return GetVirtualScale(); }
    static void BeginTextInput(u32 uOwnerHash) { StartTextInput(uOwnerHash); }
    static bool IsPausingPageOpen() { return IsAnyOpenPageFlagged(); }

private:
    static void RegisterConsoleItems();
    static void ClearPageTableState();
};

#endif
