// The game's answers to the transport. The game ID and game value are on the
// wire and must match on every machine of a match.

#include "kelto/independent/network/kelto_nettransport_system.h"

u16 Kelto_NetTransport_System::Project_GetGameID() { return 54; }

u32 Kelto_NetTransport_System::Project_GetGameValue() { return 513500075u; }

u32 Kelto_NetTransport_System::Project_GetConnectDataSize() { return 0; }

void Kelto_NetTransport_System::Project_WriteConnectData(u8*) {}

bool Kelto_NetTransport_System::Project_CheckConnectData(const u8*, u32& ruRefusalReason)
{
    ruRefusalReason = 0;
    return true;
}

void Kelto_NetTransport_System::Project_OnPlayerConnecting(const Kelto_NetAddress&, u16, u32) {}

void Kelto_NetTransport_System::Project_OnPlayerDropped(u32) {}

void Kelto_NetTransport_System::Project_Update() {}

bool Kelto_NetTransport_System::Project_IsMessageAllowed(u16) { return true; }
