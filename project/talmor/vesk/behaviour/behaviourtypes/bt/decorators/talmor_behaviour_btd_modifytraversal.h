#ifndef TALMOR_BEHAVIOUR_BTD_MODIFYTRAVERSAL_H
#define TALMOR_BEHAVIOUR_BTD_MODIFYTRAVERSAL_H

// Carries the switches the soldier's movement below it reads; it only runs its child and
// mirrors its end.

#include "project/talmor/vesk/behaviour/behaviourtypes/bt/talmor_bt_nodetypes.h"
#include "project/vesk/behaviour/behaviourtypes/bt/decorators/vesk_behaviour_btd_base.h"

class Vesk_Project_Brain;

class Talmor_Behaviour_BTD_ModifyTraversal : public Vesk_Behaviour_BTD_Base
{
public:
    // Version 0 is obsolete.
    static const u32 uCHUNK_VERSION = 1;

    explicit Talmor_Behaviour_BTD_ModifyTraversal(Vesk_Project_Brain* pxBrain);
    ~Talmor_Behaviour_BTD_ModifyTraversal() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool Activate() override;
    void Update(f32 fSeconds) override;
};

// The decorators' common run of their child: started with the decorator, its end copied.
namespace Talmor_BTD_Mirror
{
// False (the decorator finished failed) when the child refuses to start; no child finishes it.
bool StartChild(Vesk_Behaviour& rxDecorator);
void FollowChild(Vesk_Behaviour& rxDecorator);
} // namespace Talmor_BTD_Mirror

#endif
