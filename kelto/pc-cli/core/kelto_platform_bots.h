#ifndef KELTO_PLATFORM_BOTS_H
#define KELTO_PLATFORM_BOTS_H

// Bot clients: copies of the server's own executable, run as separate processes, that connect
// to it like players. Console commands queue them; the frame tail starts at most one every
// KELTO_BOT_SPAWN_INTERVAL_MS over both kinds, regular bots first. Main thread only.

#include "kelto/independent/core/kelto_types.h"

static const u32 KELTO_BOT_SPAWN_INTERVAL_MS = 2000;
static const int KELTO_BOT_MAX_COUNT = 100;
static const u32 KELTO_BOT_COMMAND_LINE_SIZE = 256;
// Bot processes tracked at once so that they can be reaped and ended with the server.
static const u32 KELTO_BOT_MAX_PROCESSES = 256;

void Kelto_Platform_RegisterBotCommands();
void Kelto_Platform_RemoveBotCommands();

// Handlers of "AddBot", "AddAutomatchingBot" and "BotStartID".
bool Kelto_Platform_Cmd_AddBot(int iCount, bool bNoParameter, bool bHelp);
bool Kelto_Platform_Cmd_AddAutomatchingBot(int iCount, bool bNoParameter, bool bHelp);
bool Kelto_Platform_Cmd_BotStartID(unsigned uID, bool bNoParameter, bool bHelp);

// Once per frame from the frame tail; also reaps bot processes that have ended.
void Kelto_Platform_SpawnPendingBots();
void Kelto_Platform_SpawnPendingBotsAt(u32 uNowMSecs);
// Starts one client process; false when it could not be started.
bool Kelto_Platform_SpawnBot(bool bAutomatch);
// Terminates and reaps every bot process still running, and forgets what was pending.
void Kelto_Platform_EndBots();

int Kelto_Platform_GetPendingBots(bool bAutomatch);
u32 Kelto_Platform_GetNextBotID(bool bAutomatch);
u32 Kelto_Platform_GetNumBotProcesses();
void Kelto_Platform_ReapBots();

// The program that a bot runs; null: the server's own executable.
void Kelto_Platform_SetBotExecutable(const char* szPath);
// Whether regular bots may start: the network layer runs and this machine is the server.
typedef bool (*Kelto_BotNetworkQuery)();
void Kelto_Platform_SetBotNetworkQuery(Kelto_BotNetworkQuery pfnQuery);

#endif
