#ifndef KELTO_CONTROLMANAGER_H
#define KELTO_CONTROLMANAGER_H

// Decides which control maps are active. Every owner of controls has a default
// stack of maps under a hash of its choosing; the top of a stack is in use.
// Above them lies one override stack: while it holds anything, only its top is
// active and every default map is silent (the console, the GUI menu and the
// debug-variable browser push their maps there while they hold the input).
// The manager never owns a map. Main thread only.

#include "kelto/independent/core/kelto_types.h"

class Kelto_ControlMap;

class Kelto_ControlManager
{
public:
    static void Initialise();
    static void Reset();
    static void Shutdown();
    static void Update();
    static void ResetAllControlMaps();

    static bool AddDefaultStack(u32 uHash, Kelto_ControlMap* pxMap);
    static bool AddDefaultStack(Kelto_ControlMap* pxMap);
    static bool RemoveDefaultStack(u32 uHash);
    static bool RemoveDefaultStackContaining(Kelto_ControlMap* pxMap);
    static Kelto_ControlMap* PushControlMap(u32 uHash, Kelto_ControlMap* pxMap);
    static Kelto_ControlMap* PopControlMap(u32 uHash);

    static Kelto_ControlMap* PushOverride(Kelto_ControlMap* pxMap);
    static Kelto_ControlMap* PopOverride(Kelto_ControlMap* pxMap);
    static bool RemoveOverride(Kelto_ControlMap* pxMap);

    static Kelto_ControlMap* GetActiveControlMap(u32 uHash);
    static Kelto_ControlMap* GetTopOverride();
    static bool HasOverrides();
    // Whether the map is anywhere on the override stack.
    static bool IsOverride(const Kelto_ControlMap* pxMap);
    static u32 GetNumDefaultStacks();
};

#endif
