/*
 * Keeps one gate function for the whole process and consults it for received messages only; a
 * later Install replaces the earlier gate.
 */
#include "kelto/independent/entity/kelto_clientrelaygate.h"

#include "kelto/independent/network/kelto_message.h"

namespace
{
Kelto_ClientRelayGate::Gate s_pfnGate = nullptr;
} // namespace

void Kelto_ClientRelayGate::Install(Gate pfnGate) { s_pfnGate = pfnGate; }

bool Kelto_ClientRelayGate::Allow(const Kelto_Message& rxMessage)
{
    return !rxMessage.IsReceived() || !s_pfnGate || s_pfnGate(rxMessage);
}
