#include "project/talmor/game/independent/frontend/talmor_frontend_3dmenuhandler.h"

#include <cstring>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/cutscene/kelto_cutscene.h"
#include "kelto/independent/cutscene/kelto_cutscene_system.h"
#include "kelto/independent/entity/cutscene/kelto_serverentity_cutscenecontroller.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "project/talmor/game/independent/core/talmor_core.h"
#include "project/talmor/game/independent/guimenu/talmor_guimenu_messagebox_network.h"

namespace
{

constexpr char PASSES_WITHOUT_PAGE[] = "pregame-multiplayer";
constexpr char MAINMENU_LOCATION[] = "mainmenu";
// The menu control that cuts a skippable transition short.
constexpr u32 CONTROL_SKIP_TRANSITION = 14;

struct MenuHandlerState
{
    Kelto_String xCurrent;
    Kelto_String xPending;
    Kelto_String xTarget;
    bool bIsTransition = false;
    f32 fMenuOffset = 0.0f;
    f32 fTransitionStartOffset = 0.0f;
};

MenuHandlerState& M()
{
    static MenuHandlerState s_xState;
    return s_xState;
}

const char* TextOf(const Kelto_String& x) { return x.GetString() ? x.GetString() : ""; }

bool SameName(const char* szA, const char* szB) { return strcasecmp(szA ? szA : "", szB ? szB : "") == 0; }

// The text after a name's first '-' up to the next '-' or the end; empty for a plain location
// (no '-', or nothing after it).
Kelto_String TransitionTargetOf(const char* szName)
{
    const char* pcDash = szName ? std::strchr(szName, '-') : nullptr;
    if (!pcDash || !pcDash[1])
        return Kelto_String("");
    const char* pcStart = pcDash + 1;
    const char* pcEnd = std::strchr(pcStart, '-');
    const u32 uCount = static_cast<u32>(pcEnd ? pcEnd - pcStart : std::strlen(pcStart));
    return Kelto_String(pcStart, uCount);
}

Kelto_Cutscene* FindLocationCutscene(const Kelto_String& xName)
{
    if (xName.IsEmpty())
        return nullptr;
    return Kelto_Cutscene_System::FindCutscene(Kelto_GetHashID(TextOf(xName)));
}

// A request made while no page is ready, or while the lobby box tells of a client that quit,
// waits: the camera must not leave before the page that goes with it can show.
bool MustRequestWait(const char* szName)
{
    const u32 uPage = Kelto_GUIMenu_System::GetFocusedMenuPageID();
    const bool bNoPage = uPage == 0 || Kelto_GUIMenu_System::IsMenuPageClosing(uPage);
    const bool bClientQuitShown = Talmor_GUIMenu_MessageBox_Lobby_State::Get().IsClientQuitPending();
    return (!SameName(szName, PASSES_WITHOUT_PAGE) && bNoPage) || bClientQuitShown;
}

bool IsSkipPressed()
{
    return Kelto_GUIMenu_System::IsControlActive(CONTROL_SKIP_TRANSITION);
}

bool Command_ActivateCutscene(const char* szName, bool bNoParameter, bool bHelp)
{
    return Talmor_FrontEnd_3DMenuHandler::ActivateCutscene(szName, bNoParameter, bHelp);
}

} // namespace

void Talmor_FrontEnd_3DMenuHandler::RegisterConsoleItems()
{
    // Menu data moves the camera; on a server the operator can type them too.
    Kelto_CommandConsole_AccessScope xScope(KELTO_CONSOLE_ACCESS_CONSOLE | KELTO_CONSOLE_ACCESS_DVS |
                                            KELTO_CONSOLE_ACCESS_GUIMENU);
    MenuHandlerState& s = M();
    Kelto_CommandConsole::AddCmd_String(u"FrontEnd.ActivateCutscene", &Command_ActivateCutscene);
    Kelto_CommandConsole::AddVar_Float(u"FrontEnd.3DMenuOffset", &s.fMenuOffset, -1.0f, 1.0f);
    Kelto_CommandConsole::AddVar_Bool(u"FrontEnd.IsTransitionCutscene", &s.bIsTransition);
}

bool Talmor_FrontEnd_3DMenuHandler::ActivateCutscene(const char* szName, bool bNoParameter, bool bHelp)
{
    MenuHandlerState& s = M();
    if (bHelp || bNoParameter || !szName)
    {
        Kelto_CommandConsole::Printf_Wide(u"%s", u"Selects Difficulty Type");
        return false;
    }
    if (Talmor_Core::GetState() != TALMOR_CORESTATE_FRONTEND)
    {
        s.xPending = "";
        return true;
    }
    if (MustRequestWait(szName))
    {
        s.xPending = szName;
        return true;
    }
    s.xPending = "";
    if (SameName(szName, TextOf(s.xCurrent)))
        return true;
    const Kelto_String xTarget = TransitionTargetOf(szName);
    const bool bTransition = !xTarget.IsEmpty();
    if (bTransition && SameName(TextOf(xTarget), TextOf(s.xCurrent)))
        return true;
    if (Kelto_Cutscene* pxCurrent = FindLocationCutscene(s.xCurrent))
    {
        // A transition under way finishes on its own: its target again, or another
        // transition, would cut the camera's slide short.
        if (s.bIsTransition &&
            ((pxCurrent->IsPlaying() && SameName(szName, TextOf(s.xTarget))) || bTransition))
            return true;
        pxCurrent->Skip();
    }
    s.xCurrent = szName;
    if (bTransition)
    {
        s.xTarget = xTarget;
        s.bIsTransition = true;
        s.fMenuOffset = GetLocationOffset(xTarget);
    }
    else
    {
        s.xTarget = "";
        s.bIsTransition = false;
        s.fTransitionStartOffset = GetMenuOffset();
        s.fMenuOffset = GetLocationOffset(s.xCurrent);
    }
    ActivateController(s.xCurrent);
    UpdateCamera();
    return true;
}

void Talmor_FrontEnd_3DMenuHandler::Update()
{
    MenuHandlerState& s = M();
    if (!s.xPending.IsEmpty())
    {
        const Kelto_String xRequest = s.xPending;
        ActivateCutscene(TextOf(xRequest), false, false);
    }
    if (Kelto_Cutscene* pxCutscene = FindLocationCutscene(s.xCurrent))
    {
        if (s.bIsTransition)
        {
            // The skip is read before the menus stop taking input: the camera's slide keeps every
            // other control from the pages for the rest of the frame.
            const bool bSkip = IsSkipPressed();
            Kelto_GUIMenu_System::SuppressInputThisFrame();
            const Kelto_String xTarget = s.xTarget;
            if (bSkip && (pxCutscene->Flags & Kelto_Cutscene::FLAG_SKIPPABLE))
            {
                pxCutscene->Skip();
                ActivateCutscene(TextOf(xTarget), false, false);
                return;
            }
            if (!pxCutscene->IsPlaying())
            {
                ActivateCutscene(TextOf(xTarget), false, false);
                return;
            }
        }
        if (SameName(TextOf(s.xCurrent), MAINMENU_LOCATION) && !Kelto_GUIMenu_System::IsMenuPageOpen(PAGE_MAINMENU))
            Kelto_GUIMenu_System::OpenMenuPage(PAGE_MAINMENU, true, true);
    }
    UpdateCamera();
}

void Talmor_FrontEnd_3DMenuHandler::Reset()
{
    MenuHandlerState& s = M();
    s.xCurrent = "";
    s.xPending = "";
    s.xTarget = "";
    s.bIsTransition = false;
    s.fMenuOffset = 0.0f;
    s.fTransitionStartOffset = 0.0f;
}

bool Talmor_FrontEnd_3DMenuHandler::IsTransitionCutscene() { return M().bIsTransition; }

f32 Talmor_FrontEnd_3DMenuHandler::GetMenuOffset()
{
    // A wide screen has room for the scene beside the menu as it is.
    return Kelto_Camera::GetAspectRatio() <= NARROWEST_WIDE_ASPECT ? M().fMenuOffset : 0.0f;
}

f32 Talmor_FrontEnd_3DMenuHandler::GetLocationOffset(const Kelto_String& xName)
{
    const Kelto_Blueprint* pxBlueprint = Kelto_Blueprint_System::GetBlueprint(BLUEPRINT_3DMENU, BLUEPRINT_3DMENU);
    return pxBlueprint ? pxBlueprint->GetBlueprintValueFloat(Kelto_GetHashID(TextOf(xName)), 0.0f) : 0.0f;
}

void Talmor_FrontEnd_3DMenuHandler::UpdateCamera()
{
    const MenuHandlerState& s = M();
    const Kelto_Cutscene* pxCutscene = FindLocationCutscene(s.xCurrent);
    if (!pxCutscene)
        return;
    const f32 fBase = s.bIsTransition ? s.fTransitionStartOffset : 0.0f;
    const f32 fMenu = GetMenuOffset();
    f32 fOffset = fMenu + fBase;
    const f32 fDuration = pxCutscene->EndTime;
    if (!(pxCutscene->Flags & Kelto_Cutscene::FLAG_LOOP))
    {
        // The camera slides from the start offset to the location's while the cutscene runs; a
        // cutscene without length is at its end at once (no division by its zero length).
        const f32 fTime = pxCutscene->Timer;
        fOffset = fDuration > 0.0f ? fMenu * fTime / fDuration + fBase * (fDuration - fTime) / fDuration : fMenu;
    }
    if (!Kelto_Camera::GetCurrentCamera())
        return;
    const Kelto_Vector_3 xShift = Kelto_Vector_3(fOffset, 0.0f, 0.0f) * Kelto_Camera::GetOrientation();
    Kelto_Camera::SetPosition(Kelto_Camera::GetPosition() + xShift, true);
}

void Talmor_FrontEnd_3DMenuHandler::ActivateController(const Kelto_String& xName)
{
    const Kelto_ServerEntity_CutsceneController* pxController =
        Kelto_ServerEntity_CutsceneController::FindByCutsceneName(TextOf(xName));
    if (!pxController)
        return;
    if (Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_ACTIVATE, 0, 0))
    {
        pxMessage->SetToGuid(pxController->GetGuid());
        Kelto_Network::SendMessage(pxMessage, true, true);
    }
}

const char* Talmor_FrontEnd_3DMenuHandler::GetCurrentLocation() { return TextOf(M().xCurrent); }
const char* Talmor_FrontEnd_3DMenuHandler::GetPendingRequest() { return TextOf(M().xPending); }
const char* Talmor_FrontEnd_3DMenuHandler::GetTransitionTarget() { return TextOf(M().xTarget); }
