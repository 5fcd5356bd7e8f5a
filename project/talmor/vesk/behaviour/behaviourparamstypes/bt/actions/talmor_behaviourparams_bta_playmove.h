#ifndef TALMOR_BEHAVIOURPARAMS_BTA_PLAYMOVE_H
#define TALMOR_BEHAVIOURPARAMS_BTA_PLAYMOVE_H

// The game's Play Move parameters: the framework's, and for a move that takes them,
// the move's own run-time parameters, made and read by the move's descriptor. And the
// Stop Move action's: the move it stops.

#include "project/talmor/vesk/behaviour/behaviourtypes/bt/talmor_bt_nodetypes.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_base.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_playmove.h"

class Vesk_Project_MoveDescNode;
class Vesk_Project_MoveParams;

class Talmor_BehaviourParams_BTA_PlayMove : public Vesk_BehaviourParams_BTA_PlayMove
{
public:
    static const u32 uCHUNK_VERSION = 0;

    Talmor_BehaviourParams_BTA_PlayMove(u32 uParamsType, u32 uBehaviourType);
    ~Talmor_BehaviourParams_BTA_PlayMove() override;

    // A block whose move names no descriptor is refused: the run-time parameters the tools
    // wrote after it cannot be stepped over, so nothing after it could be read in step.
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    // The game's descriptor of a move; null for hash 0, without a registry or for a move the
    // registry does not hold as a game move.
    static const Vesk_Project_MoveDescNode* FindDescriptor(u32 uMoveHash);

    // Owned; null when the move takes none.
    Vesk_Project_MoveParams* m_pxMoveParams;
};

class Talmor_BehaviourParams_BTA_StopMove : public Vesk_BehaviourParams_BTA_Base
{
public:
    static const u32 uCHUNK_VERSION = 0;

    Talmor_BehaviourParams_BTA_StopMove(u32 uParamsType, u32 uBehaviourType);
    ~Talmor_BehaviourParams_BTA_StopMove() override {}

    bool IsBaseOrDerivativeOf(u32 uType) const override;
    const char* GetName() const override { return "Stop Move"; }
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override;

    u32 m_uMoveHash;
};

#endif
