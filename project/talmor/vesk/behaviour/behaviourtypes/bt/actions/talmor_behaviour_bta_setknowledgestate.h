#ifndef TALMOR_BEHAVIOUR_BTA_SETKNOWLEDGESTATE_H
#define TALMOR_BEHAVIOUR_BTA_SETKNOWLEDGESTATE_H

// Gives one of the soldier's knowledge entries a state through the brain's "Knowledge
// State" variable, and finishes at once: failed when the ID does not resolve or the
// brain refuses the write.

#include "project/talmor/vesk/behaviour/behaviourtypes/bt/talmor_bt_nodetypes.h"
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_base.h"

class Vesk_Project_Brain;

class Talmor_Behaviour_BTA_SetKnowledgeState : public Vesk_Behaviour_BTA_Base
{
public:
    static const u32 uCHUNK_VERSION = 0;

    explicit Talmor_Behaviour_BTA_SetKnowledgeState(Vesk_Project_Brain* pxBrain);
    ~Talmor_Behaviour_BTA_SetKnowledgeState() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool Activate() override;
    bool GetDebugText(Kelto_String& rsText) override;

private:
    // The entry's ID from the parameters; false when it does not resolve to an integer.
    bool ResolveKnowledgeID(s32& riID);

    Vesk_Project_Brain* m_pxProjectBrain;
};

#endif
