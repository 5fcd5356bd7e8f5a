/*
 * Carries one flag in three steps: ReadFromChunkStream puts it in the event record, SetFromRecord
 * copies it to the event, and Fire passes its inverse to the target actor as the hide state. The
 * read does not write m_bStopReplacing itself, so a flag takes effect only once SetFromRecord has
 * run.
 */
#include "project/talmor/game/independent/cutscene/talmor_cutscene_event_stopreplacing.h"

#include "kelto/independent/chunksystem/kelto_chunk_cutsceneevent.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/cutscene/kelto_cutscene_actor.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
const s32 NEWEST_VERSION = 0;
} // namespace

Talmor_Cutscene_Event_StopReplacing::Talmor_Cutscene_Event_StopReplacing(Kelto_Cutscene* pxCutscene)
    : Kelto_Cutscene_Event(TYPE, pxCutscene), m_bStopReplacing(true)
{
}

Talmor_Cutscene_Event_StopReplacing::~Talmor_Cutscene_Event_StopReplacing() {}

bool Talmor_Cutscene_Event_StopReplacing::ReadFromChunkStream(Kelto_Chunk_Stream& rxBody, u32 uVersion,
                                                              Kelto_Cutscene_Record& rxCutscene,
                                                              Kelto_CutsceneEvent_Record& rxRecord)
{
    s32 iVersion = 0;
    rxBody >> iVersion;
    // Stored before the check, so that a refused record still tells which version it held.
    rxRecord.m_iKindVersion = iVersion;
    // A newer layout is not guessed at: the event keeps its defaults, the flag true.
    if (iVersion != NEWEST_VERSION)
    {
        KELTO_ASSERTF(false, "Unknown chunk version (%d) in Talmor_Cutscene_Event_StopReplacing", iVersion);
        return false;
    }
    if (!Kelto_Cutscene_Event::ReadFromChunkStream(rxBody, uVersion, rxCutscene, rxRecord))
        return false;
    // The flag follows the engine's body in the stream, so it can be read only after the base
    // class has taken its own part.
    rxBody >> rxRecord.m_bStopReplacing;
    return true;
}

void Talmor_Cutscene_Event_StopReplacing::SetFromRecord(Kelto_CutsceneEvent_Record& rxRecord)
{
    Kelto_Cutscene_Event::SetFromRecord(rxRecord);
    m_bStopReplacing = rxRecord.m_bStopReplacing;
}

void Talmor_Cutscene_Event_StopReplacing::Fire(Kelto_Cutscene* pxCutscene)
{
    Kelto_Cutscene_Event::Fire(pxCutscene);
    if (m_pxTargetActor)
        m_pxTargetActor->HideEntityForCutscene(!m_bStopReplacing);
    else
        KELTO_ASSERT(false, "No actor!");
}
