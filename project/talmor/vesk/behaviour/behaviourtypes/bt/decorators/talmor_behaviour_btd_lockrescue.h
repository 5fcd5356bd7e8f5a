#ifndef TALMOR_BEHAVIOUR_BTD_LOCKRESCUE_H
#define TALMOR_BEHAVIOUR_BTD_LOCKRESCUE_H

// Claims the incapacitated ally the brain is to rescue for as long as its
// subtree runs, so that no other soldier goes for it, and rolls whether the
// rescuer revives it where it lies. While the claim holds, the rescuer's and
// the ally's bodies do not collide. The subtree is given up once the ally is
// gone, dies or is no longer the brain's to rescue, unless it cannot be
// interrupted; every stop hands the ally back and makes the bodies collide again.

#include "project/talmor/vesk/behaviour/behaviourtypes/bt/talmor_bt_nodetypes.h"
#include "project/vesk/behaviour/behaviourtypes/bt/decorators/vesk_behaviour_btd_base.h"

class Vesk_Project_Brain;

class Talmor_Behaviour_BTD_LockRescue : public Vesk_Behaviour_BTD_Base
{
public:
    static const u32 uCHUNK_VERSION = 0;

    explicit Talmor_Behaviour_BTD_LockRescue(Vesk_Project_Brain* pxBrain);
    ~Talmor_Behaviour_BTD_LockRescue() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool Activate() override;
    bool OnStop() override;
    void Update(f32 fSeconds) override;
    bool GetDebugText(Kelto_String& rsText) override;

    Vesk_Project_Brain* m_pxProjectBrain;
    u32 m_uLockedGuid;
};

#endif
