/*
 * Runs the menu system as a whole: start and shutdown, the per-frame update, drawing to the screen
 * or into a texture, layout for the screen's size, and the loading of text pages and GUI audio.
 * Its methods are static and share one global state record, g_xGUIMenuState, whose fields the
 * console items also point at directly. Update turns the control map's values into one input mask
 * and hands it to the page list; Render then draws that list, and RenderToTarget wraps the same
 * Render in a temporary 1280 by 720 layout. Methods that hold the GUI lock call others that take
 * it again, so the lock must allow nesting on one thread. Initialise has to run before the frame
 * methods, and Shutdown returns the layout to having no page size or virtual resolution.
 */
#include "kelto/independent/guimenu/kelto_guimenu_system.h"

#include "kelto/independent/interface/kelto_debugvariablesystem.h"

#include <cmath>
#include <cstdio>

#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/core/kelto_hashedlocalisedtext.h"
#include "kelto/independent/core/kelto_localisedtext.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_cpuprofile.h"
#include "kelto/independent/guimenu/kelto_guimenu_animator_sequence.h"
#include "kelto/independent/guimenu/kelto_guimenu_audio.h"
#include "kelto/independent/guimenu/kelto_guimenu_fmvmanager.h"
#include "kelto/independent/guimenu/kelto_guimenu_lock.h"
#include "kelto/independent/guimenu/kelto_guimenu_menupage.h"
#include "kelto/independent/guimenu/kelto_guimenu_messagebox.h"
#include "kelto/independent/guimenu/kelto_guimenu_systemstate.h"
#include "kelto/independent/input/kelto_controlmap.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/rendering/kelto_font.h"
#include "kelto/independent/rendering/kelto_primitive_render_quad.h"
#include "kelto/independent/rendering/kelto_render.h"
#include "kelto/independent/sound/kelto_dynamic_music_system.h"
#include "kelto/pc-cli/guimenu/kelto_platform_guimenuinput.h"
#include "kelto/pc-cli/guimenu/kelto_platform_guimenurender.h"

// RegisterConsoleItems gives the console the addresses of fields in this object, so it must stay
// in place for as long as those items exist.
Kelto_GUIMenu_SystemState g_xGUIMenuState;

namespace
{
// Layout's reference screen until the platform sets its own.
const s32 DEFAULT_SCREEN_WIDTH = 1280;
const s32 DEFAULT_SCREEN_HEIGHT = 720;
// 16:9, the shape the menus are laid out for. DrawLetterboxBars compares against it with a
// tolerance of 0.001, since an aspect worked out from a screen's sides seldom equals this constant
// exactly.
const f32 WIDE_ASPECT = 1.7777778f;
// Above this aspect the screen is handled as three equal panels side by side: DrawLetterboxBars
// leaves only the middle third visible, and SetAspectRatio uses a virtual width of 3840, three
// times 1280.
const f32 ULTRA_WIDE_ASPECT = 3.6f;
// Gives a target back to the platform and forgets any request for one.
void GUIMenuReleaseRenderTarget()
{
    Kelto_GUIMenu_SystemState& s = g_xGUIMenuState;
    // Without a target only the request is cleared, so a repeated call does nothing more. The
    // pointer is nulled because HasRenderTarget, Render and RenderToTarget take a non-null pointer
    // to mean a usable target.
    if (s.pxRenderTarget)
    {
        s.pxRenderTarget->Release();
        delete s.pxRenderTarget;
        s.pxRenderTarget = nullptr;
    }
    s.bRenderToTargetRequested = false;
}

// An opaque black untextured screen quad of translucency mode 1.
void GUIMenuDrawBar(f32 fX, f32 fY, f32 fWidth, f32 fHeight)
{
    Kelto_Primitive_Render_Quad xQuad;
    xQuad.SetRectangle(fX, fY, fWidth, fHeight);
    xQuad.SetCornerColours(0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000000u);
    xQuad.m_iTexture = -1;
    xQuad.m_iDrawMode = 1;
    xQuad.Render(true);
}

// The CPU profile types of the menus' update and drawing.
const int GUIMENU_PROFILE_UPDATE = 73;
const int GUIMENU_PROFILE_RENDER = 74;

// Read by Initialise alone; a direct call of LoadGUIAudio loads the file whatever this says.
bool s_bLoadAudio = true;
// Negative means that Render takes the frame time from the timers. Zero is a real value and holds
// the animators' global clock still.
f32 s_fRenderFrameTime = -1.0f;

const char* const OPEN_PAGE_HELP = "Opens a menu page with the given name. Never sets back link";
const char* const CHANGE_PAGE_HELP = "Opens menu page with the given name and closes current one. Never sets back link";
const char* const PLAY_MUSIC_HELP = "Plays a music name with the specified name.";
const char* const STOP_MUSIC_HELP = "Stops the current music from playing.";

// A missing or empty name prints the help and counts as handled. Otherwise the result is that of
// opening the page whose ID is the hash of the name.
bool Command_OpenPage(const char* szName, bool bNoParameter, bool bHelp)
{
    if (bHelp || bNoParameter || !szName || !szName[0])
    {
        Kelto_CommandConsole::Printf("%s", OPEN_PAGE_HELP);
        return true;
    }
    return Kelto_GUIMenu_System::OpenMenuPage(Kelto_GetHashID(szName), true, false);
}

bool Command_ChangePage(const char* szName, bool bNoParameter, bool bHelp)
{
    if (bHelp || bNoParameter || !szName || !szName[0])
    {
        Kelto_CommandConsole::Printf("%s", CHANGE_PAGE_HELP);
        return true;
    }
    // The focused page is closed before the new one is opened, and the closing has no say in the
    // result: the value returned is that of the opening only.
    Kelto_GUIMenu_System::CloseMenuPage(Kelto_GUIMenu_System::GetFocusedMenuPageID(), false);
    return Kelto_GUIMenu_System::OpenMenuPage(Kelto_GetHashID(szName), true, false);
}

bool Command_PlayMusicTrack(const char* /*szName*/, bool bNoParameter, bool bHelp)
{
    if (bHelp || bNoParameter)
    {
        Kelto_CommandConsole::Printf("%s", PLAY_MUSIC_HELP);
        return true;
    }
    KELTO_ASSERT(false, "Kelto_Dynamic_Music_System::PlayTrack is depracated");
    return true;
}

bool Command_StopMusic(bool bHelp)
{
    if (bHelp)
    {
        Kelto_CommandConsole::Printf("%s", STOP_MUSIC_HELP);
        return true;
    }
    Kelto_Dynamic_Music_System::Stop();
    return true;
}

void SetHelp(Kelto_CommandConsole::Var* pxVar, const char* szHelp)
{
    if (pxVar && szHelp)
        pxVar->SetHelpText(szHelp);
}
} // namespace

// Each item is added only when the console does not know its name yet, so a second Initialise
// leaves the existing items, bound to the same fields, as they are. The read-only marks are
// likewise set only when the item is first added.
void Kelto_GUIMenu_System::RegisterConsoleItems()
{
    Kelto_GUIMenu_SystemState& s = g_xGUIMenuState;
    if (!Kelto_CommandConsole::VarExists(u"GUIMenu.ActiveWidget"))
        Kelto_CommandConsole::AddVar_Int(u"GUIMenu.ActiveWidget", &s.iActiveWidget, INT32_MIN, INT32_MAX);
    if (!Kelto_CommandConsole::VarExists(u"GUIMenu.LastActiveWidget"))
        Kelto_CommandConsole::AddVar_Int(u"GUIMenu.LastActiveWidget", &s.iLastActiveWidget, INT32_MIN, INT32_MAX);
    if (!Kelto_CommandConsole::VarExists(u"GUIMenu.FocusedPage"))
        Kelto_CommandConsole::AddVar_Int(u"GUIMenu.FocusedPage", &s.iFocusedPage, INT32_MIN, INT32_MAX);
    if (!Kelto_CommandConsole::VarExists(u"GUIMenu.SuppressingInput"))
        Kelto_CommandConsole::AddVar_Bool(u"GUIMenu.SuppressingInput", &s.bSuppressingInput);
    if (!Kelto_CommandConsole::CmdExists(u"GUIMenu.OpenPage"))
        Kelto_CommandConsole::AddCmd_String(u"GUIMenu.OpenPage", &Command_OpenPage);
    if (!Kelto_CommandConsole::CmdExists(u"GUIMenu.ChangePage"))
        Kelto_CommandConsole::AddCmd_String(u"GUIMenu.ChangePage", &Command_ChangePage);
    if (!Kelto_CommandConsole::CmdExists(u"GUIMenu.PlayMusicTrack"))
        Kelto_CommandConsole::AddCmd_String(u"GUIMenu.PlayMusicTrack", &Command_PlayMusicTrack);
    if (!Kelto_CommandConsole::CmdExists(u"GUIMenu.StopMusic"))
        Kelto_CommandConsole::AddCmd_Void(u"GUIMenu.StopMusic", &Command_StopMusic);
    // The language and the back flag are written by the system itself (LoadTextPage and Update),
    // so the console may show them but not change them.
    if (!Kelto_CommandConsole::VarExists(u"GUIMenu.Lang"))
    {
        Kelto_CommandConsole::Var* pxVar = Kelto_CommandConsole::AddVar_Int(u"GUIMenu.Lang", &s.iLanguage, 0, 31);
        if (pxVar)
            pxVar->SetReadOnly();
    }
    if (!Kelto_CommandConsole::VarExists(u"GUIMenu.AllowBack"))
    {
        Kelto_CommandConsole::Var* pxVar = Kelto_CommandConsole::AddVar_Bool(u"GUIMenu.AllowBack", &s.bAllowBack);
        if (pxVar)
            pxVar->SetReadOnly();
    }
    // Pairs each console name with a pointer to a member, which the loop below turns into the
    // address of that field in the global state. A new debug flag needs only a row here and a bool
    // in the state.
    static const struct
    {
        const Kelto_UnicodeChar* wszName;
        bool Kelto_GUIMenu_SystemState::*pbValue;
    } axDebugFlags[] = {
        {u"GUIMenu.RenderDebugInfo", &Kelto_GUIMenu_SystemState::bRenderDebugInfo},
        {u"GUIMenu.RenderDebugBounds", &Kelto_GUIMenu_SystemState::bRenderDebugBounds},
        {u"GUIMenu.RenderFunctionalInfo", &Kelto_GUIMenu_SystemState::bRenderFunctionalInfo},
        {u"GUIMenu.RenderAnimatorInfo", &Kelto_GUIMenu_SystemState::bRenderAnimatorInfo},
        {u"GUIMenu.RenderAnimatorInfo.ShowPlayingOnly", &Kelto_GUIMenu_SystemState::bShowPlayingAnimatorsOnly},
        {u"GUIMenu.RenderSafetyBorder", &Kelto_GUIMenu_SystemState::bRenderSafetyBorder},
    };
    for (const auto& rxFlag : axDebugFlags)
        if (!Kelto_CommandConsole::VarExists(rxFlag.wszName))
            Kelto_CommandConsole::AddVar_Bool(rxFlag.wszName, &(s.*rxFlag.pbValue));
    (void)&SetHelp;
}

// The order matters. The audio state is emptied before the audio file fills it, and Reset clears
// away pages, sounds and sequences of an earlier run before the sounds, the platform's input and
// the console items are set up. Message boxes are checked last, once bInitialised is set.
void Kelto_GUIMenu_System::Initialise()
{
    Kelto_GUIMenu_Lock xLock;
    Kelto_GUIMenu_Audio::Reset();
    if (s_bLoadAudio)
        LoadGUIAudio();
    Reset();
    ClearPageTableState();
    Kelto_GUIMenu_SystemState& s = g_xGUIMenuState;
    s.uControlMapIndex = 0;
    s.bControlMapPushed = false;
    s.pxPushedControlMap = nullptr;
    s.fPreviousStickX = 0.0f;
    s.fPreviousStickY = 0.0f;
    InitialiseGUISounds();
    Kelto_GUIMenu_FMVManager::ResetLiveCount();
    Platform_GUIMenuInputInitialiseHook();
    RegisterConsoleItems();
    Kelto_GUIMenu_MsgBoxes::RegisterConsoleItems();
    ClearLookup();
    s.bRenderToTargetRequested = false;
    s.bInitialised = true;
    Kelto_GUIMenu_MsgBoxes::CheckMessageBoxes();
}

// Empties the system without ending it: bInitialised, the page size, the virtual resolution and
// the registered console items stay. Focus is dropped before the pages are unloaded, so that the
// focus never names a page that has already gone.
void Kelto_GUIMenu_System::Reset()
{
    Kelto_GUIMenu_Lock xLock;
    Kelto_GUIMenu_MsgBoxes::CloseAllMessageBoxes();
    StopAllGUISounds();
    Kelto_GUIMenu_FMVManager::Clear();
    ShutdownPageLists();
    SetFocusedMenuPage(0);
    UnloadAllMenuPages();
    Kelto_GUIMenu_Animator_Sequence::DeleteAllSequences();
    ClearLookup();
    GUIMenuReleaseRenderTarget();
    // Every page is gone, and the widgets the two items name with them.
    g_xGUIMenuState.iActiveWidget = 0;
    g_xGUIMenuState.iLastActiveWidget = 0;
}

// Unlike Reset, this also forgets the page size, page offset and virtual resolution, so
// SetPageOffset is refused and GetVirtualScale gives 1 by 1 until they are set again.
void Kelto_GUIMenu_System::Shutdown()
{
    Kelto_GUIMenu_Lock xLock;
    Kelto_GUIMenu_MsgBoxes::ShutdownMessageBoxes();
    StopAllGUISounds();
    Kelto_GUIMenu_FMVManager::Clear();
    ClearLookup();
    // The GUI map leaves the override stack before the platform's hook frees it.
    SetFocusedMenuPage(0);
    Platform_GUIMenuInputShutdownHook();
    ShutdownPageLists();
    Kelto_GUIMenu_SystemState& s = g_xGUIMenuState;
    SetFocusedMenuPage(0);
    s.bAllowBack = false;
    UnloadAllMenuPages();
    Kelto_GUIMenu_Animator_Sequence::DeleteAllSequences();
    GUIMenuReleaseRenderTarget();
    // Layout starts again without a page size or virtual resolution, as before the first start.
    s.xPageSize = Kelto_Vector_2(0.0f, 0.0f);
    s.bPageSizeSet = false;
    s.xPageOffset = Kelto_Vector_2(0.0f, 0.0f);
    s.xVirtualResolution = Kelto_Vector_2(0.0f, 0.0f);
    s.bVirtualScaleCached = false;
    s.bInitialised = false;
}

bool Kelto_GUIMenu_System::IsInitialised()
{
    return g_xGUIMenuState.bInitialised;
}

// -------------------------------------------------------------------------------------------
// Input

u32 Kelto_GUIMenu_System::ReadInputMask(const f32* pfValues, u32 uNumValues)
{
    Kelto_GUIMenu_SystemState& s = g_xGUIMenuState;
    if (!pfValues)
        return 0;
    // Controls past the end of the array read as 0, so a short array simply has its missing
    // controls at rest.
    auto Value = [pfValues, uNumValues](u32 uControl) -> f32 {
        return uControl < uNumValues ? pfValues[uControl] : 0.0f;
    };
    u32 uMask = 0;
    // Controls 31 and 32 map to bits 30 and 31, one lower than their own numbers, because control
    // 30 has no bit in the mask and is handled at the end. Control 31 wins when both are down.
    if (s.bUseCursor)
    {
        if (Value(31) > 0.0f)
            uMask = 1u << 30;
        else if (Value(32) > 0.0f)
            uMask = 1u << 31;
    }
    // Skipped when a cursor button was found or while a text input has an owner, so typing does
    // not also drive the menus. Cursor buttons still count during text input.
    if (!uMask && !s.uTextInputOwner)
    {
        // The lowest numbered control wins and the rest are dropped: with controls 4 and 9 both
        // down the mask is 1 << 4 = 0x10.
        for (u32 u = 0; u < 30; ++u)
            if (Value(u) > 0.0f)
            {
                uMask = 1u << u;
                break;
            }
    }
    if (!s.uTextInputOwner)
    {
        // The previous position tells a fresh push from a held one. Going 0, 0.8, 0.8 on the
        // horizontal axis gives 8 on the second frame and 0x40000 on the third; the stick has to
        // come back below 0.5 before 8 is given again.
        const f32 fX = Value(33);
        const f32 fY = Value(34);
        if (fX > 0.5f)
            uMask = s.fPreviousStickX < 0.5f ? 8u : 0x40000u;
        else if (fX < -0.5f)
            uMask = s.fPreviousStickX > -0.5f ? 4u : 0x20000u;
        // Assigned rather than combined, so the vertical axis wins a diagonal: a fresh push to 0.8
        // across and 0.7 up the axis gives 2, not 10.
        if (fY > 0.5f)
            uMask = s.fPreviousStickY < 0.5f ? 2u : 0x10000u;
        else if (fY < -0.5f)
            uMask = s.fPreviousStickY > -0.5f ? 1u : 0x8000u;
        // Kept only when the stick was looked at. During a text input the old position stays, and
        // the first reading afterwards is compared with the one from before it.
        s.fPreviousStickX = fX;
        s.fPreviousStickY = fY;
    }
    // Control 30 opens the debug variables and never reaches the mask. It is read even while a
    // text input is running; the IsActive test keeps a held control from activating them again
    // each frame.
    if (Value(30) > 0.0f && !Kelto_DebugVariableSystem::IsActive())
        Kelto_DebugVariableSystem::Activate();
    return uMask;
}

void Kelto_GUIMenu_System::SetUseCursor(bool bUse)
{
    g_xGUIMenuState.bUseCursor = bUse;
}

u32 Kelto_GUIMenu_System::GetInputMask()
{
    return g_xGUIMenuState.uInputMask;
}

void Kelto_GUIMenu_System::SetControlMapIndexToUse(u32 uControllerIndex)
{
    Kelto_GUIMenu_Lock xLock;
    Kelto_GUIMenu_SystemState& s = g_xGUIMenuState;
    if (uControllerIndex >= Platform_GetNumControlMaps())
    {
        KELTO_ASSERT(false, "Kelto_GUIMenu_System::SetControlMapIndexToUse - index passed isn't within the max controller range.");
        return;
    }
    // The console server has one map: the index does not change which map is pushed.
    s.uControlMapIndex = uControllerIndex;
}

u32 Kelto_GUIMenu_System::GetControlMapIndexToUse()
{
    return g_xGUIMenuState.uControlMapIndex;
}

bool Kelto_GUIMenu_System::IsControlMapPushed()
{
    return g_xGUIMenuState.bControlMapPushed;
}

bool Kelto_GUIMenu_System::IsInputValid()
{
    return g_xGUIMenuState.bInputValid;
}

// Any value other than 0 counts as active, negative ones included, while ReadInputMask asks for a
// value above 0. Without window focus, before the first Update has finished, or while input is
// suppressed, the answer is false for each control, as it is for a control the map does not have.
bool Kelto_GUIMenu_System::IsControlActive(u32 uControl)
{
    // The console server's one map drives the menus for every controller.
    if (!Platform_GUIMenuHasFocusHook() || !g_xGUIMenuState.bInputValid || g_xGUIMenuState.bInputSuppressedThisFrame)
        return false;
    const Kelto_ControlMap* pxMap = Platform_GetGUIMenuControlMap();
    return pxMap && uControl < pxMap->GetNumberOfMappings() && pxMap->GetValue(uControl) != 0.0f;
}

// Lasts until the end of the next Update, or of the running one. Called between updates it empties
// the coming mask; called by a page during its update it comes too late for the mask already read,
// but IsControlActive answers false from then on.
void Kelto_GUIMenu_System::SuppressInputThisFrame()
{
    g_xGUIMenuState.bInputSuppressedThisFrame = true;
}

const Kelto_ControlMap* Kelto_GUIMenu_System::GetMenuControlMap()
{
    return Platform_GetGUIMenuControlMap();
}

// Whichever valid controller index is given, the mapping lands in the same map, so registering one
// control for two controllers adds two mappings there. The index is only checked against the
// platform's count; without a map nothing is added.
void Kelto_GUIMenu_System::RegisterControlEntry(u32 uControllerIndex, u32 uControl, s32 iKey, u32 uHoldType)
{
    Kelto_GUIMenu_Lock xLock;
    if (uControllerIndex >= Platform_GetNumControlMaps())
    {
        KELTO_ASSERT(false, "Kelto_GUIMenu_System::RegisterControlEntry - Attempting to add a mapping for a controller "
                            "index thats not supported.");
        return;
    }
    // The console server has one map, which serves every controller.
    if (Kelto_ControlMap* pxMap = Platform_GetGUIMenuControlMap())
        pxMap->AddKeyMapping(uControl, iKey, uHoldType);
}

bool Kelto_GUIMenu_System::IsDoingTextInput()
{
    return g_xGUIMenuState.uTextInputOwner != 0;
}

void Kelto_GUIMenu_System::FinishTextInput(bool bAccepted)
{
    Kelto_GUIMenu_Lock xLock;
    const u32 uOwner = g_xGUIMenuState.uTextInputOwner;
    // Cleared before the owner is told, so that its OnTextInputComplete can start another text
    // input without meeting the assert in StartTextInput or having the new owner wiped here.
    g_xGUIMenuState.uTextInputOwner = 0;
    if (!uOwner)
        return;
    Kelto_GUIMenu_Root* pxOwner = FindRootObjectByID(uOwner);
    KELTO_ASSERT(pxOwner != nullptr, "failed to find GUIMenu object");
    if (pxOwner)
        pxOwner->OnTextInputComplete(bAccepted);
}

// An owner hash of 0 means that no text input is running, so the caller's ID must not be 0. The
// hash is looked up only at the end, in FinishTextInput, so the owner may be destroyed meanwhile;
// that is then asserted and nobody is told.
void Kelto_GUIMenu_System::StartTextInput(u32 uOwnerHash)
{
    Kelto_GUIMenu_Lock xLock;
    KELTO_ASSERT(!IsDoingTextInput(), "already doing text input");
    g_xGUIMenuState.uTextInputOwner = uOwnerHash;
}

u32 Kelto_GUIMenu_System::GetTextInputOwnerID()
{
    return g_xGUIMenuState.uTextInputOwner;
}

u32 Kelto_GUIMenu_System::GetButtonPageOfFrame()
{
    return g_xGUIMenuState.uButtonPage;
}

void Kelto_GUIMenu_System::SetButtonPageOfFrame(u32 uPageID)
{
    g_xGUIMenuState.uButtonPage = uPageID;
}

// -------------------------------------------------------------------------------------------
// Per frame

void Kelto_GUIMenu_System::Update()
{
    Update(Kelto_Timers::GetFrameTime());
}

// The mask is emptied first, so a frame without focus or with suppressed input sees no controls at
// all rather than those of the frame before. The remembered stick position is not touched on such
// a frame.
void Kelto_GUIMenu_System::UpdateInput()
{
    Kelto_GUIMenu_Lock xLock;
    Kelto_GUIMenu_SystemState& s = g_xGUIMenuState;
    s.uInputMask = 0;
    if (Platform_GUIMenuHasFocusHook() && s.bInputValid && !s.bInputSuppressedThisFrame)
    {
        // Zero-filled, because the map may have fewer mappings than NUM_INPUT_CONTROLS and the
        // rest must read as being at rest.
        f32 afValues[NUM_INPUT_CONTROLS] = {};
        if (const Kelto_ControlMap* pxMap = Platform_GetGUIMenuControlMap())
            for (u32 u = 0; u < NUM_INPUT_CONTROLS && u < pxMap->GetNumberOfMappings(); ++u)
                afValues[u] = pxMap->GetValue(u);
        s.uInputMask = ReadInputMask(afValues, NUM_INPUT_CONTROLS);
    }
}

// One frame of the menus. Message boxes, sounds and films go first, then the input is read and
// passed to the pages, and the frame's flags are settled last. The input has to be read before
// UpdatePageList, which receives the mask as an argument.
void Kelto_GUIMenu_System::Update(f32 fDeltaTime)
{
    Kelto_GUIMenu_Lock xLock;
    Kelto_GUIMenu_SystemState& s = g_xGUIMenuState;
    // Only a request made before this frame is answered in it.
    const bool bTextInputAskedBefore = s.uTextInputOwner != 0;
    // Answers RequestRenderToTarget. Once a target exists this is skipped on later frames,
    // although the request flag stays set until the target is released.
    if (s.bRenderToTargetRequested && !s.pxRenderTarget)
    {
        ResizeAllMenuPages();
        s.pxRenderTarget = Platform_CreateGUIRenderTarget("/GUIMenu_Output.bmp", 1280, 720);
        // Refused (always on the console server): no page is drawn into a texture.
        if (!s.pxRenderTarget)
            s.bRenderToTargetRequested = false;
    }
    Kelto_CPUProfile_Scope xProfile(GUIMENU_PROFILE_UPDATE, "GUIMenu Update");
    Kelto_GUIMenu_MsgBoxes::Update();
    UpdateGUISounds();
    Kelto_GUIMenu_FMVManager::Update();
    // Both values belong to a single frame: the button page is 0 until SetButtonPageOfFrame is
    // called, and the back flag is taken afresh from the page focused before the pages update,
    // false when there is none.
    s.uButtonPage = 0;
    s.bAllowBack = false;
    if (Kelto_GUIMenu_Menu_Page* pxFocused = GetFocusedMenuPage())
        s.bAllowBack = pxFocused->AllowsBack();
    UpdateInput();
    UpdatePageList(fDeltaTime, s.uInputMask);
    // The console server's text input finishes on the next frame.
    if (bTextInputAskedBefore && s.uTextInputOwner)
        FinishTextInput(true);
    // Input counts from the update after this one, so a frame that began with invalid input passes
    // with an empty mask. Suppression ends here for the same frame.
    s.bInputValid = true;
    s.bInputSuppressedThisFrame = false;
    // Taken after the pages have updated, so the console item shows the state they ended the frame
    // in.
    s.bSuppressingInput = IsAnyPageBusy();
    // This server never runs a full render, which is where the list would lose its closed pages.
    if (!Kelto_Render::GetStaticFlag(18))
        CleanUpRenderUpdateList();
}

void Kelto_GUIMenu_System::Render()
{
    Render(false);
}

void Kelto_GUIMenu_System::SetRenderFrameTimeForTest(f32 fFrameTime)
{
    s_fRenderFrameTime = fFrameTime;
}

void Kelto_GUIMenu_System::Render(bool bToTarget)
{
    // The rendering front end's feature flag 18 is off on this server and nothing turns it on:
    // the GUI draws nothing and the animators' global clock stays.
    if (!Kelto_Render::GetStaticFlag(18))
        return;
    Kelto_GUIMenu_Lock xLock;
    Kelto_GUIMenu_SystemState& s = g_xGUIMenuState;
    // A pass into the texture without a texture ends here, before the animators' clock moves or
    // the platform's drawing begins.
    if (bToTarget && !s.pxRenderTarget)
        return;
    Kelto_CPUProfile_Scope xProfile(GUIMENU_PROFILE_RENDER, "GUIMenu Render");
    // Cleared before the pages draw, because they ask for the bars afresh through RequestLetterbox
    // in each pass. The bars are drawn after the pages so that they cover whatever reaches beyond
    // the 16:9 area.
    s.bLetterboxRequested = false;
    Kelto_GUIMenu_Animator_Sequence::AdvanceGlobalClock(s_fRenderFrameTime >= 0.0f ? s_fRenderFrameTime
                                                                                 : Kelto_Timers::GetFrameTime());
    // Paired with Platform_EndGUIRender at the end; there must be no return between the two.
    Platform_BeginGUIRender();
    (bToTarget ? s.bTargetRenderStateUsed : s.bScreenRenderStateUsed) = true;
    if (Platform_CanRenderMenus())
        RenderPageList(bToTarget);
    if (s.uTextInputOwner)
        Platform_DrawTextInput();
    if (s.bLetterboxRequested)
        DrawLetterboxBars();
    // The title-safe border belongs to the screen, not to a texture.
    if (s.bRenderSafetyBorder && !s.bRenderingToTarget)
        Platform_RenderSafetyBorder();
    Platform_EndGUIRender();
}

// Flushes when a Render pass has run since the last flush, or whenever there is more than one
// camera, even if no menu was drawn.
void Kelto_GUIMenu_System::FlushRenderState()
{
    Kelto_GUIMenu_SystemState& s = g_xGUIMenuState;
    if (!s.bScreenRenderStateUsed && !s.bTargetRenderStateUsed && Kelto_Camera::GetNumberOfCameras() <= 1)
        return;
    Platform_FlushGUIRenderState();
    s.bScreenRenderStateUsed = false;
    s.bTargetRenderStateUsed = false;
}

// Without a current camera the result is false and the caller's viewport is left as it was.
bool Kelto_GUIMenu_System::GetCurrentCameraViewport(Kelto_Camera_Viewport& rxViewport)
{
    if (!Kelto_Camera::GetCurrentCamera())
        return false;
    rxViewport = Kelto_Camera::GetViewport();
    return true;
}

void Kelto_GUIMenu_System::RequestLetterbox()
{
    g_xGUIMenuState.bLetterboxRequested = true;
}

// Blacks out what lies outside a centred 16:9 area. Nothing is drawn without a virtual resolution
// or when the screen is already 16:9 within 0.001.
void Kelto_GUIMenu_System::DrawLetterboxBars()
{
    const f32 a = Kelto_Camera::GetAspectRatio();
    if (!HasVirtualResolution() || std::fabs(a - WIDE_ASPECT) < 0.001f)
        return;
    const f32 w = (f32)g_xGUIMenuState.iScreenWidth, h = (f32)g_xGUIMenuState.iScreenHeight;
    // The two outer thirds are covered, then the middle third is trimmed to 16:9. At 4320 by 1080
    // the aspect is 4, each third is 1440 wide, and the bar is (1 - 4 / 3 / 1.7778) * 1080 / 2 =
    // 135, leaving 1440 by 810. The bars overlap the side panels, which does not show because both
    // are opaque black.
    if (a > ULTRA_WIDE_ASPECT)
    {
        GUIMenuDrawBar(0.0f, 0.0f, w / 3.0f, h);
        GUIMenuDrawBar(w - w / 3.0f, 0.0f, w / 3.0f, h);
        const f32 fBar = (1.0f - a / 3.0f / WIDE_ASPECT) * h * 0.5f;
        GUIMenuDrawBar(0.0f, 0.0f, w, fBar);
        GUIMenuDrawBar(0.0f, h - fBar, w, fBar);
    }
    else if (a >= WIDE_ASPECT + 0.001f)
    {
        // Bars at the sides. At 2520 by 1080 the aspect is 2.3333, and (1 - 1.7778 / 2.3333) *
        // 2520 / 2 = 300 on each side leaves 1920 by 1080.
        const f32 fBar = (1.0f - WIDE_ASPECT / a) * w * 0.5f;
        GUIMenuDrawBar(0.0f, 0.0f, fBar, h);
        GUIMenuDrawBar(w - fBar, 0.0f, fBar, h);
    }
    else
    {
        // Bars above and below. At 1024 by 768 the aspect is 1.3333, and (1 - 0.75) * 768 / 2 = 96
        // at each edge leaves 1024 by 576.
        const f32 fBar = (1.0f - a / WIDE_ASPECT) * h * 0.5f;
        GUIMenuDrawBar(0.0f, 0.0f, w, fBar);
        GUIMenuDrawBar(0.0f, h - fBar, w, fBar);
    }
}

// Borrows the global layout for one pass: screen size, camera aspect, virtual resolution and font
// target are saved, replaced, and put back. Anything new that the pass changes has to be restored
// here too, or the screen's own menus are drawn with the texture's values.
void Kelto_GUIMenu_System::RenderToTarget()
{
    if (!Kelto_Render::GetStaticFlag(18))
        return;
    Kelto_GUIMenu_Lock xLock;
    Kelto_GUIMenu_SystemState& s = g_xGUIMenuState;
    Kelto_GUIMenu_RenderTarget* pxTarget = s.pxRenderTarget;
    if (!pxTarget)
        return;
    const s32 iScreenWidth = s.iScreenWidth, iScreenHeight = s.iScreenHeight;
    const bool bScreenChanged = s.bScreenChanged;
    const f32 fAspect = Kelto_Camera::GetAspectRatio();
    const Kelto_Vector_2 xVirtual = s.xVirtualResolution;
    // Opaque black, unless a page is meant for the target and supplies its background colour.
    Kelto_RGBA xClear(0.0f, 0.0f, 0.0f, 1.0f);
    if (const Kelto_GUIMenu_Menu_Page* pxPage = FindRenderTargetPage())
        xClear = pxPage->GetBackgroundColour();
    // The texture is always laid out as a 1280 by 720 screen, whatever the real one is.
    SetScreenSize(1280, 720);
    // Also keeps the letterbox bars out of the texture, since DrawLetterboxBars draws nothing at
    // this aspect.
    Kelto_Camera::SetAspectRatio(WIDE_ASPECT);
    s.xVirtualResolution = Kelto_Vector_2(1280.0f, 720.0f);
    // Has to be cleared by hand. The virtual resolution is written directly here, and
    // SetScreenSize returns early without touching the cache when the screen is already 1280 by
    // 720.
    s.bVirtualScaleCached = false;
    Kelto_Render::Begin2D();
    pxTarget->Begin();
    pxTarget->Clear(xClear);
    // Lays the open pages out for the texture; this must follow the change of size, which it
    // reads. The same call at the end puts them back to the real screen.
    ResizeAllMenuPages();
    const bool bFontToTarget = Kelto_Font_System::IsRenderingToTarget();
    Kelto_Font_System::SetRenderingToTarget(true);
    // Read by Render to leave out the title-safe border, and given out by IsRendering. It is set
    // around the Render call only.
    s.bRenderingToTarget = true;
    Render(true);
    s.bRenderingToTarget = false;
    Kelto_Font_System::SetRenderingToTarget(bFontToTarget);
    pxTarget->End();
    SetScreenSize(iScreenWidth, iScreenHeight);
    Kelto_Camera::SetAspectRatio(fAspect);
    s.xVirtualResolution = xVirtual;
    s.bVirtualScaleCached = false;
    // The trip to the texture's size and back is no change of the screen: only a change that was
    // pending before the pass stays for the animation elements.
    s.bScreenChanged = bScreenChanged;
    Kelto_Render::Begin2D();
    ResizeAllMenuPages();
}

bool Kelto_GUIMenu_System::HasRenderTarget()
{
    return g_xGUIMenuState.pxRenderTarget != nullptr;
}

// True only while RenderToTarget is drawing the pages into the texture; the screen's own Render
// does not set it.
bool Kelto_GUIMenu_System::IsRendering()
{
    return g_xGUIMenuState.bRenderingToTarget;
}

// Only raises a flag. The next Update tries to create the target and drops the request if the
// platform refuses, so a caller sees the outcome through HasRenderTarget after that update.
void Kelto_GUIMenu_System::RequestRenderToTarget()
{
    g_xGUIMenuState.bRenderToTargetRequested = true;
}

bool Kelto_GUIMenu_System::IsRenderToTargetRequested()
{
    return g_xGUIMenuState.bRenderToTargetRequested;
}

// -------------------------------------------------------------------------------------------
// Screen and layout

void Kelto_GUIMenu_System::SetScreenSize(s32 iWidth, s32 iHeight)
{
    Kelto_GUIMenu_Lock xLock;
    Kelto_GUIMenu_SystemState& s = g_xGUIMenuState;
    if (iWidth == s.iScreenWidth && iHeight == s.iScreenHeight)
        return;
    s.iScreenWidth = iWidth;
    s.iScreenHeight = iHeight;
    s.fHalfScreenWidth = iWidth * 0.5f;
    s.fHalfScreenHeight = iHeight * 0.5f;
    s.bScreenChanged = true;
    s.bVirtualScaleCached = false;
}

s32 Kelto_GUIMenu_System::GetScreenWidth()
{
    return g_xGUIMenuState.iScreenWidth;
}

s32 Kelto_GUIMenu_System::GetScreenHeight()
{
    return g_xGUIMenuState.iScreenHeight;
}

bool Kelto_GUIMenu_System::HasScreenChanged()
{
    return g_xGUIMenuState.bScreenChanged;
}

void Kelto_GUIMenu_System::ClearScreenChanged()
{
    g_xGUIMenuState.bScreenChanged = false;
}

void Kelto_GUIMenu_System::SetPageSize(f32 fWidth, f32 fHeight)
{
    Kelto_GUIMenu_Lock xLock;
    KELTO_ASSERT(fWidth > 0.0f, "Specified width is invalid.");
    KELTO_ASSERT(fHeight > 0.0f, "Specified height is invalid.");
    // Written as a negated comparison so that a NaN is refused along with 0 and negative sizes.
    // The old size then stays in force.
    if (!(fWidth > 0.0f) || !(fHeight > 0.0f))
        return;
    Kelto_GUIMenu_SystemState& s = g_xGUIMenuState;
    s.xPageSize = Kelto_Vector_2(fWidth, fHeight);
    s.bPageSizeSet = true;
    s.bVirtualScaleCached = false;
}

bool Kelto_GUIMenu_System::IsPageSizeSet()
{
    return g_xGUIMenuState.bPageSizeSet;
}

Kelto_Vector_2 Kelto_GUIMenu_System::GetPageSize()
{
    return g_xGUIMenuState.xPageSize;
}

// The page must lie wholly inside the screen: a page 1000 wide on a 1280 screen may move from 0 to
// 280. A refused offset leaves the old one in place. The test is made only at this call, so a
// later change of screen or page size does not check the offset again.
void Kelto_GUIMenu_System::SetPageOffset(f32 fX, f32 fY)
{
    Kelto_GUIMenu_Lock xLock;
    Kelto_GUIMenu_SystemState& s = g_xGUIMenuState;
    if (!s.bPageSizeSet)
    {
        KELTO_ASSERT(false, "Menu Page offset has been requested when the page size has not been defined yet.");
        return;
    }
    if (fX < 0.0f)
    {
        KELTO_ASSERT(false, "An offset has been requested that will place a menu page ouside the viewport ON THE LEFT, offset has not been applied");
        return;
    }
    if (fX + s.xPageSize.x > (f32)s.iScreenWidth)
    {
        KELTO_ASSERT(false, "An offset has been requested that will place a menu page ouside the viewport ON THE RIGHT, offset has not been applied");
        return;
    }
    if (fY < 0.0f)
    {
        KELTO_ASSERT(false, "An offset has been requested that will place a menu page ouside the viewport ON THE TOP, offset has not been applied");
        return;
    }
    if (fY + s.xPageSize.y > (f32)s.iScreenHeight)
    {
        KELTO_ASSERT(false, "An offset has been requested that will place a menu page ouside the viewport ON THE BOTTOM, offset has not been applied");
        return;
    }
    s.xPageOffset = Kelto_Vector_2(fX, fY);
}

Kelto_Vector_2 Kelto_GUIMenu_System::GetPageOffset()
{
    return g_xGUIMenuState.xPageOffset;
}

// Chooses the resolution the menus are laid out in. Up to 16:9 the width is 1280, so 4:3 gives
// 1280 by 960. Wider screens keep a height of 720, so 21:9 gives 1680 by 720. Above 3.6 the width
// stays at 3840, so an aspect of 4 gives 3840 by 960. Sides that are not above 0 change nothing.
void Kelto_GUIMenu_System::SetAspectRatio(f32 fWidth, f32 fHeight)
{
    Kelto_GUIMenu_Lock xLock;
    if (!(fWidth > 0.0f) || !(fHeight > 0.0f))
        return;
    const f32 fRatio = fWidth / fHeight;
    Kelto_Vector_2 xVirtual;
    if (!(fRatio > WIDE_ASPECT))
        xVirtual = Kelto_Vector_2(1280.0f, 1280.0f * fHeight / fWidth);
    else if (fRatio > ULTRA_WIDE_ASPECT)
        xVirtual = Kelto_Vector_2(3840.0f, 3840.0f / fRatio);
    else
        xVirtual = Kelto_Vector_2(720.0f * fRatio, 720.0f);
    g_xGUIMenuState.xVirtualResolution = xVirtual;
    g_xGUIMenuState.bVirtualScaleCached = false;
}

Kelto_Vector_2 Kelto_GUIMenu_System::GetVirtualResolution()
{
    return g_xGUIMenuState.xVirtualResolution;
}

// Both sides must be at least 1, which also keeps GetVirtualScale from dividing by zero.
bool Kelto_GUIMenu_System::HasVirtualResolution()
{
    const Kelto_Vector_2& x = g_xGUIMenuState.xVirtualResolution;
    return x.x >= 1.0f && x.y >= 1.0f;
}

Kelto_Vector_2 Kelto_GUIMenu_System::GetVirtualScale()
{
    Kelto_GUIMenu_Lock xLock;
    Kelto_GUIMenu_SystemState& s = g_xGUIMenuState;
    if (!HasVirtualResolution())
        return Kelto_Vector_2(1.0f, 1.0f);
    // The scale is real pixels per virtual unit, for each axis on its own: 1920 by 1080 over 1280
    // by 720 gives 1.5 by 1.5. It is kept until bVirtualScaleCached is cleared, which code that
    // changes the screen size or the virtual resolution has to do.
    if (!s.bVirtualScaleCached)
    {
        s.xVirtualScale = Kelto_Vector_2((f32)s.iScreenWidth / s.xVirtualResolution.x,
                                         (f32)s.iScreenHeight / s.xVirtualResolution.y);
        s.bVirtualScaleCached = true;
    }
    return s.xVirtualScale;
}

void Kelto_GUIMenu_System::ResizeAllMenuPages()
{
    Kelto_GUIMenu_Lock xLock;
    // The size goes first because SetPageOffset checks against it. After a change from 1920 to
    // 1280 the old page width would make even an offset of 0 fail, as 0 + 1920 is more than 1280.
    SetPageSize((f32)GetScreenWidth(), (f32)GetScreenHeight());
    SetPageOffset(0.0f, 0.0f);
    // Only open pages are laid out; closed ones keep the layout they had.
    for (u32 u = 0; u < GetNumberOfPages(); ++u)
        if (Kelto_GUIMenu_Menu_Page* pxPage = GetContainerItem(u))
            if (IsMenuPageOpen(pxPage))
                pxPage->UpdateLayout();
}

void Kelto_GUIMenu_System::SetMinRenderPriority(s32 iPriority)
{
    g_xGUIMenuState.iMinRenderPriority = iPriority;
}

s32 Kelto_GUIMenu_System::GetMinRenderPriority()
{
    return g_xGUIMenuState.iMinRenderPriority;
}

// An ordering for sorting: higher priorities come first and null pages last. With pxA null and pxB
// a page the result is 1 - 0 = 1, which puts pxA behind; two nulls are equal. Priorities are
// compared, not subtracted, so extreme values cannot overflow.
s32 Kelto_GUIMenu_System::ComparePagePriority(const Kelto_GUIMenu_Menu_Page* pxA, const Kelto_GUIMenu_Menu_Page* pxB)
{
    if (!pxA || !pxB)
        return (pxA ? 0 : 1) - (pxB ? 0 : 1);
    const s32 iA = pxA->GetRenderPriority(), iB = pxB->GetRenderPriority();
    return iA > iB ? -1 : (iA < iB ? 1 : 0);
}

// -------------------------------------------------------------------------------------------
// Text pages and audio

bool Kelto_GUIMenu_System::LoadTextPage(const char* szName, u32 uHash, s32 iLanguage, bool bReload)
{
    // The file is loaded without the GUI lock: on the loader's worker a whole file's load under
    // it would stall the main thread's menus for as long, and would run every reader of that
    // file under the lock. Only the language it sets is GUI state.
    KELTO_ASSERT(!bReload, "Shouldn't be attempting to reload outside of tools");
    if (!szName)
        return false;
    // Zero or a negative number selects the current language.
    const u32 uLanguage = iLanguage <= 0 ? Kelto_LocalisedText::GetCurrentLanguage() : (u32)iLanguage;
    // A page already loaded (by another level's menus, or this one's read again) is not read twice.
    if (Kelto_HashedLocalisedText::GetPage(uHash))
    {
        // The language is recorded even though no file is read, and the lock is held for that
        // alone.
        Kelto_GUIMenu_Lock xLock;
        g_xGUIMenuState.iLanguage = (s32)uLanguage;
        return true;
    }
    char acPath[50];
    // snprintf returns the length the whole path would need, so 50 or more means it was cut. The
    // fixed parts take 10 characters and the terminator one, which leaves 39 for the name and the
    // language code together.
    const int iLength = snprintf(acPath, sizeof(acPath), "Text\\%s_%s.klt", szName,
                                 Kelto_LocalisedText::GetLanguageCode(uLanguage));
    // A truncated name would load another file, or none: the page is refused instead.
    if (iLength < 0 || (size_t)iLength >= sizeof(acPath))
    {
        KELTO_ASSERTF(false, "Kelto_GUIMenu_System::LoadTextPage - the text page name '%s' is too long for its file name",
                      szName);
        return false;
    }
    const bool bLoaded = Kelto_Chunk_LoadFile(acPath);
    Kelto_GUIMenu_Lock xLock;
    // Recorded whether or not the file loaded; only the return value tells the caller of a
    // failure.
    g_xGUIMenuState.iLanguage = (s32)uLanguage;
    return bLoaded;
}

const char* Kelto_GUIMenu_System::GetGUIAudioFileName()
{
    return "GUIMenu\\GUIAudio.klt";
}

bool Kelto_GUIMenu_System::LoadGUIAudio()
{
    return Kelto_Chunk_LoadFile(GetGUIAudioFileName());
}

// Takes effect at the next Initialise, so it has to be called before that; audio already loaded is
// not touched.
void Kelto_GUIMenu_System::SetLoadAudio(bool bLoad)
{
    s_bLoadAudio = bLoad;
}
