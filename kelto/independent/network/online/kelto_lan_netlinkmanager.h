#ifndef KELTO_LAN_NETLINKMANAGER_H
#define KELTO_LAN_NETLINKMANAGER_H

// The local-network link: nothing to negotiate. The basic level does nothing;
// the full level starts the socket layer and is up in the next frame.

#include "kelto/independent/network/online/kelto_netlinkmanager.h"

class Kelto_LAN_NetLinkManager : public Kelto_NetLinkManager
{
public:
    u32 GetClassHash() const override;
    void UpdateConnecting() override;
    void UpdateDisconnecting() override;
    void UpdateConnected() override;
    u32 StartConnecting() override;
    void StartDisconnecting() override;
    bool IsExpectingReplyImpl() override { return false; }

    // 1 from the start of a full-level connection to its first connecting update.
    static u32 GetConnectionPhase();
};

#endif
