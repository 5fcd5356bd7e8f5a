#ifndef KELTO_PC_STEAMWORKSSERVER_INTERNAL_H
#define KELTO_PC_STEAMWORKSSERVER_INTERNAL_H

// Shared by the game server's two source files.

// Frees every ban record; the list then no longer stands for the file.
void Kelto_PC_SteamworksServer_FreeBans();

#endif
