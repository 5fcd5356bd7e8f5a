#ifndef KELTO_PLATFORM_KEPTPLAYERID_H
#define KELTO_PLATFORM_KEPTPLAYERID_H

// A player ID that lasts as an account does: drawn at random once and kept in the user's
// application-data folder ("player_id_<slot>.txt", 16 hex digits, the way the server's join
// lines print it), so the same user on the same machine is the same player after a restart,
// and another user or machine draws another. A client that runs while another of the same user
// runs takes the next slot: each slot's file is locked for as long as its holder runs (the lock
// ends with the process, however it ends), so two clients at once never share an ID and each
// finds its own again when it starts in the same order.
//
// Nothing proves the ID: whoever can write the file, or a datagram, can claim any ID.

#include "kelto/independent/core/kelto_types.h"

class Kelto_KeptPlayerID
{
public:
    static constexpr u32 kuNumSlots = 16;

    Kelto_KeptPlayerID() = default;
    ~Kelto_KeptPlayerID();
    Kelto_KeptPlayerID(const Kelto_KeptPlayerID&) = delete;
    Kelto_KeptPlayerID& operator=(const Kelto_KeptPlayerID&) = delete;

    // True with the ID of the first slot nobody else holds, which this object holds until it
    // ends. A missing, empty or damaged file gets a new ID drawn and kept. False, holding
    // nothing, when the folder cannot be made, every slot is held, or no random value is had.
    bool Take();
    bool IsHeld() const { return m_iFile >= 0; }
    u64 GetID() const { return m_uID; }
    u32 GetSlot() const { return m_uSlot; }

private:
    int m_iFile = -1;
    u64 m_uID = 0;
    u32 m_uSlot = 0;
};

#endif
