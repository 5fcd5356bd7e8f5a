/*
 * Keeps each player's server-side state in memory, so the server's messaging can run without real
 * player-info entities. Create files a record under the player's GUID and notes its place in the
 * creation order; the getters and setters then work on that record. Tests also reach into the
 * public members to set up failures or inspect results.
 */
#ifndef TALMOR_SERVER_PLAYERINFOS_DOUBLE_H
#define TALMOR_SERVER_PLAYERINFOS_DOUBLE_H

// The server player infos as plain records, for the tests and the fuzz target of the
// server's messaging.

#include <map>
#include <vector>

#include "project/talmor/game/independent/network/talmor_server.h"

namespace talmor_server_test
{
class PlayerInfosDouble : public Talmor_Server_PlayerInfos
{
public:
    struct Info
    {
        u32 uSlot = 0;
        u32 uTeam = 4;
        u32 uActor = KELTO_GUID_UNREGISTERED;
        bool bPauseOwner = false;
        bool bAskedToUnpause = false;
        Talmor_Loadout xLoadout;
    };
    bool Exists(u32 uGuid) const override { return m_xInfos.count(uGuid) != 0; }
    bool Create(u32 uGuid, u32 uSlot, u32 uTeam, u32) override
    {
        // Refuses before anything is recorded, so Exists stays false for the GUID.
        if (!m_bCreateSucceeds)
            return false;
        m_auOrder.push_back(uGuid);
        m_xInfos[uGuid].uSlot = uSlot;
        m_xInfos[uGuid].uTeam = uTeam;
        // With a base of 5000, player 1001 controls actor 6001; with 0 the actor stays
        // unregistered.
        if (m_uActorBase)
            m_xInfos[uGuid].uActor = m_uActorBase + uGuid;
        return true;
    }
    u32 GetNumPlayers() const override { return static_cast<u32>(m_auOrder.size()); }
    u32 GetPlayerGuid(u32 uIndex) const override { return m_auOrder[uIndex]; }
    // Like the other at() getters, throws std::out_of_range for a GUID without a record.
    u32 GetSlot(u32 uGuid) const override { return m_xInfos.at(uGuid).uSlot; }
    u32 GetTeam(u32 uGuid) const override { return m_xInfos.at(uGuid).uTeam; }
    u32 GetActorGuid(u32 uGuid) const override { return m_xInfos.at(uGuid).uActor; }
    void SetActorGuid(u32 uGuid, u32 uActor) override { m_xInfos[uGuid].uActor = uActor; }
    bool IsPauseOwner(u32 uGuid) const override { return m_xInfos.at(uGuid).bPauseOwner; }
    void SetPauseOwner(u32 uGuid, bool b) override { m_xInfos[uGuid].bPauseOwner = b; }
    bool HasAskedToUnpause(u32 uGuid) const override { return m_xInfos.at(uGuid).bAskedToUnpause; }
    void SetAskedToUnpause(u32 uGuid, bool b) override { m_xInfos[uGuid].bAskedToUnpause = b; }
    u32 GetLoadoutCapacity(u32) const override { return m_uCapacity; }
    void SetLoadout(u32 uGuid, const Talmor_Loadout& rx) override { m_xInfos[uGuid].xLoadout = rx; }

    void Remove(u32 uGuid)
    {
        m_xInfos.erase(uGuid);
        for (auto it = m_auOrder.begin(); it != m_auOrder.end(); ++it)
            if (*it == uGuid)
            {
                // The erase invalidates the iterator, so the loop must end here.
                m_auOrder.erase(it);
                break;
            }
    }

    std::map<u32, Info> m_xInfos;
    // Creation order, which the map loses by sorting on GUID.
    std::vector<u32> m_auOrder;
    bool m_bCreateSucceeds = true;
    // A confirmed loadout of 6 items reaches SetLoadout with the first 4.
    u32 m_uCapacity = 4;
    // Not 0: each new player info controls the actor with its GUID plus this.
    u32 m_uActorBase = 0;
};
} // namespace talmor_server_test

#endif
