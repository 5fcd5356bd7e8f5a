#ifndef KELTO_PLATFORM_NETSOCKET_H
#define KELTO_PLATFORM_NETSOCKET_H

// The platform's part of the transport's datagram socket: the send, the
// non-blocking switch and the hooks around received datagrams.

#include "kelto/independent/core/kelto_types.h"

class Kelto_NetSocket;
struct Kelto_NetSocket_MessageInfo;

// 0: the BSD UDP socket; 1: the game platform's peer-to-peer socket.
bool Platform_NetSocket_IsSocketType(u32 uType);
void Platform_NetSocket_SetSocketType(u32 uType);
bool Platform_NetSocket_Send(Kelto_NetSocket* pxSocket, const Kelto_NetSocket_MessageInfo& rxInfo);
// The errno of the last failed send.
int Platform_NetSocket_GetLastErrno();
bool Platform_NetSocket_SetNonBlocking(Kelto_NetSocket* pxSocket);
bool Platform_NetSocket_RetrieveMessageData(Kelto_NetSocket* pxSocket, const u8* pcDatagram, u32 uSize);
void Platform_NetSocket_EndOfFrame(Kelto_NetSocket* pxSocket);

#endif
