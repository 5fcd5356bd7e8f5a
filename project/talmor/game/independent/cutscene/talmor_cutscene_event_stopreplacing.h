#ifndef TALMOR_CUTSCENE_EVENT_STOPREPLACING_H
#define TALMOR_CUTSCENE_EVENT_STOPREPLACING_H

// The game's cutscene event (type 1000) that ends or resumes the target actor's stand-in for
// its level entity: when it fires, a true flag shows the entity again and a false one hides
// it. Its chunk stores a version word before the engine's event body and the flag after it.

#include "kelto/independent/cutscene/kelto_cutscene_event.h"

class Talmor_Cutscene_Event_StopReplacing : public Kelto_Cutscene_Event
{
public:
    static constexpr s32 TYPE = 1000;

    explicit Talmor_Cutscene_Event_StopReplacing(Kelto_Cutscene* pxCutscene);
    ~Talmor_Cutscene_Event_StopReplacing() override;

    void Fire(Kelto_Cutscene* pxCutscene) override;
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxBody, u32 uVersion, Kelto_Cutscene_Record& rxCutscene,
                             Kelto_CutsceneEvent_Record& rxRecord) override;
    void SetFromRecord(Kelto_CutsceneEvent_Record& rxRecord) override;

    bool IsStopReplacing() const { return m_bStopReplacing; }

private:
    bool m_bStopReplacing;
};

#endif
