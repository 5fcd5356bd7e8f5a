// The console server's part of the engine's life cycle.

#include "kelto/pc-cli/core/kelto_platform_core.h"

#include <unistd.h>

#include <atomic>
#include <ctime>

#include "kelto/independent/core/kelto_core.h"
#include "kelto/independent/debugging/kelto_cpuprofile.h"
#include "kelto/pc-cli/core/kelto_platform_bots.h"
#include "kelto/pc/core/kelto_platform_multithread.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "kelto/pc/network/steamworks/kelto_pc_steamworks.h"

void Platform_PreInitialiseBeginHook()
{
}

void Platform_PreInitialiseEndHook()
{
}

void Kelto_Platform_PreInitialise()
{
    Platform_PreInitialiseBeginHook();
    // Mixing in the process ID gives servers started within the same second different seeds; the
    // time alone would give them the same one.
    Kelto_Random::Seed((int)((u32)getpid() ^ (u32)std::time(nullptr)));
    Kelto_CPUProfile::Initialise();
    Kelto_PC_Steamworks::Initialise(0);
    Platform_PreInitialiseEndHook();
    Kelto_Platform_RegisterBotCommands();
}

void Kelto_Platform_Initialise()
{
}

void Kelto_Platform_ResetForLevel()
{
}

void Kelto_Platform_Shutdown()
{
    // The commands go first, so the console can queue no further bots once the running ones are
    // being ended. Ending them can hold up shutdown for about two seconds when a client does not
    // react to SIGTERM.
    Kelto_Platform_RemoveBotCommands();
    // Bot clients are copies of this program and end with it.
    Kelto_Platform_EndBots();
    Kelto_CPUProfile::Shutdown();
    Kelto_PC_Steamworks::Shutdown();
}

void Kelto_Platform_RecordMainThread(void*, void*, const char*, int, u32, u32)
{
    Kelto_Core::RecordMainThread();
}

bool Kelto_Platform_IsMainThread()
{
    return Kelto_Core::IsMainThread();
}
