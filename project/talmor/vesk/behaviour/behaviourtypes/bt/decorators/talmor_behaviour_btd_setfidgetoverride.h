#ifndef TALMOR_BEHAVIOUR_BTD_SETFIDGETOVERRIDE_H
#define TALMOR_BEHAVIOUR_BTD_SETFIDGETOVERRIDE_H

// Runs its child and sets the soldier's fidget override at the moments its parameters
// choose: when it starts, when it is stopped, and when the child succeeds or fails.

#include "project/talmor/vesk/behaviour/behaviourtypes/bt/talmor_bt_nodetypes.h"
#include "project/vesk/behaviour/behaviourtypes/bt/decorators/vesk_behaviour_btd_base.h"

class Vesk_Project_Brain;

class Talmor_Behaviour_BTD_SetFidgetOverride : public Vesk_Behaviour_BTD_Base
{
public:
    // Version 0 is obsolete.
    static const u32 uCHUNK_VERSION = 1;

    explicit Talmor_Behaviour_BTD_SetFidgetOverride(Vesk_Project_Brain* pxBrain);
    ~Talmor_Behaviour_BTD_SetFidgetOverride() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool Activate() override;
    bool OnStop() override;
    void Update(f32 fSeconds) override;

private:
    void ApplyMoment(u32 uMoment);
    // The child's end as the decorator's own, with the moment it is.
    void FinishWithChild(const Vesk_Behaviour& xChild);

    Vesk_Project_Brain* m_pxProjectBrain;
};

#endif
