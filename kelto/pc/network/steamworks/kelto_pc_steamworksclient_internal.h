#ifndef KELTO_PC_STEAMWORKSCLIENT_INTERNAL_H
#define KELTO_PC_STEAMWORKSCLIENT_INTERNAL_H

// Shared by the platform client's two source files.

#include "kelto/independent/core/kelto_types.h"

// The keep-alives, then every waiting peer message.
void Kelto_PC_SteamworksClient_UpdatePeers();
// Takes what the platform captured into the buffer and sends it to the voice peers.
void Kelto_PC_SteamworksClient_CaptureVoice(u8* pucCapture, u32 uCaptureSize, u32& ruCaptured, bool& rbEverCaptured);
// Every record goes, its session closed, without telling anyone the peer is lost.
void Kelto_PC_SteamworksClient_DestroyPeers();

#endif
