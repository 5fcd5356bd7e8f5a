/*
 * Enters players in a hashed list by GUID on construction, takes them out on destruction, and can
 * send the server a guaranteed message carrying the GUID.
 */
#include "kelto/independent/network/kelto_player.h"

#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/kelto_network.h"

Kelto_HashedList<Kelto_Player>* Kelto_Player::GetRegistry()
{
    // Built on the first call, so the list exists before a constructor adds to it.
    static Kelto_HashedList<Kelto_Player> s_xRegistry(2);
    return &s_xRegistry;
}

// Kelto_Entity is a virtual base and this class is abstract, so the most derived class initialises
// it and the initialiser here is not used.
Kelto_Player::Kelto_Player(u16 usClassification, u32 uPlayerGuid, bool bAnnounce)
    : Kelto_Entity(usClassification, uPlayerGuid)
{
    const u32 uGuid = uPlayerGuid == KELTO_GUID_UNREGISTERED ? Kelto_Network::AllocatePlayerGuid(false) : uPlayerGuid;
    SetGuidOnce(uGuid);
    if (GetRegistry()->FindEntity(uGuid, false))
        KELTO_ASSERTF(false, "Object (GUID %u) already exists in hashed list", uGuid);
    else
        GetRegistry()->AddToList(this, false);
    if (!bAnnounce)
        return;
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_PLAYERCONNECTED, 4, 0);
    if (!pxMessage)
        return;
    pxMessage->WriteU32(0, uGuid);
    pxMessage->SetToGuid(KELTO_GUID_SERVER);
    pxMessage->SetGuaranteedDelivery(true);
    Kelto_Network::SendMessage(pxMessage, true, true);
}

Kelto_Player::~Kelto_Player() { GetRegistry()->RemoveFromList(this); }
