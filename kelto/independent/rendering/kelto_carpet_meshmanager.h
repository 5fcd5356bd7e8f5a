#ifndef KELTO_CARPET_MESHMANAGER_H
#define KELTO_CARPET_MESHMANAGER_H

// The portable side of the carpet meshes: one fade value between 0 and 1 (0: the carpets
// are not drawn) that the operator reads and sets with "CarpetFade". Drawing, and what the
// life-cycle calls do, belong to the platform's hooks, which do nothing on the console server.

#include "kelto/independent/core/kelto_types.h"

class Kelto_Carpet_MeshManager
{
public:
    static void Initialise();
    static void Shutdown();
    static void ResetForLevel();

    static void SetFade(f32 fFade);
    static f32 GetFade();

    static void RegisterConsoleItems();
    // The render-sequence entry "Carpet Render".
    static void Render();
    // The console command's handler (the parsed value, no parameter typed, help asked).
    static bool Command_CarpetFade(f32 fValue, bool bNoParameter, bool bHelp);
};

#endif
