/*
 * Counts games in the record that matches the lobby type in use at the moment of the call, and
 * marks the history as changed so that a platform write has something to save.
 */
#include "kelto/independent/network/online/kelto_gamecompletionhistory.h"

#include "kelto/independent/network/online/kelto_lobbysystem.h"

const Kelto_GameCompletionRecord& Kelto_GameCompletionHistory::Current() const
{
    return m_axRecords[Kelto_Lobby_System::IsUsingRankedLobbies() ? 0 : 1];
}

Kelto_GameCompletionRecord& Kelto_GameCompletionHistory::Current()
{
    return m_axRecords[Kelto_Lobby_System::IsUsingRankedLobbies() ? 0 : 1];
}

void Kelto_GameCompletionHistory::IncrementGamesHosted()
{
    ++Current().m_uNumGamesHosted;
    m_bChanged = true;
}

void Kelto_GameCompletionHistory::IncrementGamesStarted()
{
    ++Current().m_uNumGamesStarted;
    m_bChanged = true;
}

void Kelto_GameCompletionHistory::IncrementGamesCompleted()
{
    ++Current().m_uNumGamesCompleted;
    m_bChanged = true;
}

f32 Kelto_GameCompletionHistory::GetCompletionRatio() const
{
    const u32 uCompleted = Current().m_uNumGamesCompleted;
    const u32 uStarted = Current().m_uNumGamesStarted;
    if (uStarted < uCompleted)
    {
        KELTO_ASSERT(false, "Invalid game completion data");
        return 0.5f;
    }
    // The added half and one avoid a division by zero and soften short histories: 0 of 0 gives
    // 0.5, and 3 of 3 gives 3.5 / 4 = 0.875.
    return (static_cast<f32>(uCompleted) + 0.5f) / (static_cast<f32>(uStarted) + 1.0f);
}

void Kelto_GameCompletionHistory::Reset()
{
    m_axRecords[0] = Kelto_GameCompletionRecord();
    m_axRecords[1] = Kelto_GameCompletionRecord();
    m_bChanged = true;
}
