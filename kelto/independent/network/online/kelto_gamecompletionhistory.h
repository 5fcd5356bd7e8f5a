#ifndef KELTO_GAMECOMPLETIONHISTORY_H
#define KELTO_GAMECOMPLETIONHISTORY_H

// The local player's record of games hosted, started and completed, one for
// ranked and one for unranked lobbies, which the platform reads and writes.

#include "kelto/independent/network/online/api/kelto_onlineapi.h"

struct Kelto_GameCompletionRecord
{
    u32 m_uNumGamesHosted = 0;
    u32 m_uNumGamesStarted = 0;
    u32 m_uNumGamesCompleted = 0;
};

class Kelto_GameCompletionHistory : public Kelto_OnlineAPI<Kelto_GameCompletionHistory>
{
public:
    virtual void StartRead() = 0;
    virtual bool IsReadComplete() = 0;
    virtual void StartWrite() = 0;
    virtual bool IsWriteComplete() = 0;

    u32 GetNumGamesHosted() const { return Current().m_uNumGamesHosted; }
    u32 GetNumGamesStarted() const { return Current().m_uNumGamesStarted; }
    u32 GetNumGamesCompleted() const { return Current().m_uNumGamesCompleted; }
    void IncrementGamesHosted();
    void IncrementGamesStarted();
    void IncrementGamesCompleted();
    // (completed + 0.5) / (started + 1) of the current record; 0.5 for invalid data.
    f32 GetCompletionRatio() const;
    void Reset();
    bool IsAvailable() const { return m_bAvailable; }
    bool IsChanged() const { return m_bChanged; }
    const Kelto_GameCompletionRecord& GetRecord(bool bRanked) const { return m_axRecords[bRanked ? 0 : 1]; }

protected:
    Kelto_GameCompletionHistory() = default;
    const Kelto_GameCompletionRecord& Current() const;
    Kelto_GameCompletionRecord& Current();

    Kelto_GameCompletionRecord m_axRecords[2]; // ranked, unranked
    bool m_bGetting = false;
    bool m_bWriting = false;
    bool m_bAvailable = false;
    bool m_bChanged = false;
};

#endif
