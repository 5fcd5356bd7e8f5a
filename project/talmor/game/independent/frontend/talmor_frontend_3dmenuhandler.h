#ifndef TALMOR_FRONTEND_3DMENUHANDLER_H
#define TALMOR_FRONTEND_3DMENUHANDLER_H

// The 3D scene behind the frontend's pages: each menu location is a cutscene of the frontend
// environment named like the location ("mainmenu", "pregame"), and a cutscene named
// "from-to" carries the camera from one location to the next. This class remembers the
// current location, starts location and transition cutscenes on request, moves on to the
// target when a transition ends or is skipped, opens the main menu page at the main-menu
// location and, on screens no wider than 4:3, slides the camera sideways by the location's
// offset so that the scene sits beside the menu. Static, main thread only.

#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/kelto_types.h"

class Talmor_FrontEnd_3DMenuHandler
{
public:
    static constexpr u32 BLUEPRINT_3DMENU = 0x5CBB6B70u;
    static constexpr u32 PAGE_MAINMENU = 0x45EB29D6u;
    static constexpr f32 NARROWEST_WIDE_ASPECT = 1.3333334f;

    static void RegisterConsoleItems();
    // The console command's handler as well: help (or no name) prints it and answers false.
    static bool ActivateCutscene(const char* szName, bool bNoParameter, bool bHelp);
    static void Update();
    static void Reset();
    static bool IsTransitionCutscene();
    static f32 GetMenuOffset();
    static f32 GetLocationOffset(const Kelto_String& xName);
    static void UpdateCamera();
    static void ActivateController(const Kelto_String& xName);

    // For tests and the frontend's queries.
    static const char* GetCurrentLocation();
    static const char* GetPendingRequest();
    static const char* GetTransitionTarget();
};

#endif
