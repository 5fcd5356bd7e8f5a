#ifndef KELTO_GUIMENU_SYSTEMSTATE_H
#define KELTO_GUIMENU_SYSTEMSTATE_H

// The static state of Kelto_GUIMenu_System, shared by its two source files (the system, and
// the page table). Nothing else includes it.

#include <map>

#include "kelto/independent/guimenu/kelto_guimenu_system.h"

class Kelto_GUIMenu_RenderTarget;

struct Kelto_GUIMenu_SystemState
{
    // Console items' storage.
    int iActiveWidget = 0;
    int iLastActiveWidget = 0;
    int iFocusedPage = 0;
    bool bSuppressingInput = false;
    int iLanguage = 0;
    bool bAllowBack = false;
    bool bRenderDebugInfo = false;
    bool bRenderDebugBounds = false;
    bool bRenderFunctionalInfo = false;
    bool bRenderAnimatorInfo = false;
    bool bShowPlayingAnimatorsOnly = true;
    bool bRenderSafetyBorder = false;

    // Input.
    u32 uControlMapIndex = 0;
    bool bControlMapPushed = false;
    // The map on the control manager's override stack while pushed (none without a platform map).
    Kelto_ControlMap* pxPushedControlMap = nullptr;
    bool bInputValid = false;
    // Set by SuppressInputThisFrame; the update clears it at its end.
    bool bInputSuppressedThisFrame = false;
    bool bUseCursor = false;
    f32 fPreviousStickX = 0.0f;
    f32 fPreviousStickY = 0.0f;
    u32 uInputMask = 0;
    u32 uButtonPage = 0;
    u32 uTextInputOwner = 0;

    // Render target.
    bool bRenderToTargetRequested = false;
    bool bRenderingToTarget = false;
    // The platform's target, owned from the update that got it until reset or shutdown.
    Kelto_GUIMenu_RenderTarget* pxRenderTarget = nullptr;
    // A page drawn this frame asked for bars around the 16:9 picture.
    bool bLetterboxRequested = false;
    // The GUI's render state was used this frame, by a pass to the screen or to a texture; the
    // next flush of the render state clears both.
    bool bScreenRenderStateUsed = false;
    bool bTargetRenderStateUsed = false;

    // Screen and layout.
    s32 iScreenWidth = 1280;
    s32 iScreenHeight = 720;
    f32 fHalfScreenWidth = 640.0f;
    f32 fHalfScreenHeight = 360.0f;
    bool bScreenChanged = false;
    Kelto_Vector_2 xPageSize = Kelto_Vector_2(0.0f, 0.0f);
    bool bPageSizeSet = false;
    Kelto_Vector_2 xPageOffset = Kelto_Vector_2(0.0f, 0.0f);
    Kelto_Vector_2 xVirtualResolution = Kelto_Vector_2(0.0f, 0.0f);
    Kelto_Vector_2 xVirtualScale = Kelto_Vector_2(1.0f, 1.0f);
    bool bVirtualScaleCached = false;
    s32 iMinRenderPriority = 50;
    bool bInitialised = false;

    // Page table.
    Kelto_GUIMenu_Menu_Page* apxMenuPages[KELTO_GUIMENU_MAX_MENU_PAGES] = {};
    u8 aucPageStatus[KELTO_GUIMENU_MAX_MENU_PAGES] = {};
    u32 uMenuPageCount = 0;
    s32 iSelectedMenuIndex = -1;
    Kelto_GUIMenu_System::ExternalMessageCallback pfnExternalCallback = nullptr;
    std::map<u32, Kelto_GUIMenu_System::LookupEntry> xLookup;
    Kelto_GUIMenu_Menu_Page* pxLoadingPage = nullptr;
};

extern Kelto_GUIMenu_SystemState g_xGUIMenuState;

#endif
