#ifndef KELTO_PLATFORM_NETWORKUTILITIES_H
#define KELTO_PLATFORM_NETWORKUTILITIES_H

// The platform's answers to the online services: which online API set serves
// a link type, this machine's name hash and the local player's default name.

#include "kelto/independent/core/kelto_types.h"

u32 Platform_NetworkUtilities_GetComputerNameHash();
// The login name, followed by "(<n>)" when this instance logs to a numbered
// log folder; the buffer is left unchanged when there is no login name.
void Platform_Lobby_GetLocalPlayerName(Kelto_UnicodeChar* wszBuffer, u32 uSizeInChars);
// The class hash of the set for a link type (0: none); may rewrite the type.
u32 Platform_NetAPIManager_ChooseAPISet(s32* piType);
bool Platform_NetAPIManager_IsSteamworksInitialised();

#endif
