#ifndef VESK_BEHAVIOUR_BTA_TELEPORTTO_H
#define VESK_BEHAVIOUR_BTA_TELEPORTTO_H

// An action that moves the owner at once to a position and orientation (its own
// orientation unless told otherwise), tells the clients, and finishes.

#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_base.h"

class Vesk_Behaviour_BTA_TeleportTo : public Vesk_Behaviour_BTA_Base
{
public:
    static const u32 uCHUNK_VERSION = 0;

    Vesk_Behaviour_BTA_TeleportTo(u32 uType, Vesk_Brain* pxBrain) : Vesk_Behaviour_BTA_Base(uType, pxBrain) {}
    ~Vesk_Behaviour_BTA_TeleportTo() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool GetDebugText(Kelto_String& rsText) override;
    bool Activate() override;

    bool GetTargetPosition(Kelto_Vector_3& rxPosition);
    bool GetTargetOrientation(Kelto_Matrix_3x3& rxOrientation);
    void Teleport(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation);
};

#endif
