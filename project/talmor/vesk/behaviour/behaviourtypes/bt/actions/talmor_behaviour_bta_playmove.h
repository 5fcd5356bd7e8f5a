#ifndef TALMOR_BEHAVIOUR_BTA_PLAYMOVE_H
#define TALMOR_BEHAVIOUR_BTA_PLAYMOVE_H

// The game's Play Move: the framework's action, whose start request takes the move's
// run-time parameters just before it is sent, and which aborts its move when stopped
// while the move still plays. Stop Move aborts the owner's current move when it is the
// one named, and finishes at once.

#include "project/talmor/vesk/behaviour/behaviourtypes/bt/talmor_bt_nodetypes.h"
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_base.h"
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_playmove.h"

class Vesk_Project_Brain;

// Sends the owner's movement system an abort of its current move when that move has the hash;
// false (nothing sent) otherwise.
bool Talmor_BT_AbortOwnersMove(Vesk_Brain* pxBrain, u32 uMoveHash);

class Talmor_Behaviour_BTA_PlayMove : public Vesk_Behaviour_BTA_PlayMove
{
public:
    static const u32 uCHUNK_VERSION = 0;

    explicit Talmor_Behaviour_BTA_PlayMove(Vesk_Project_Brain* pxBrain);
    ~Talmor_Behaviour_BTA_PlayMove() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool OnStop() override;
    // The move's run-time parameters go into the start request; the descriptor decides whether
    // the move may start with them.
    bool CanStartMove() override;
};

class Talmor_Behaviour_BTA_StopMove : public Vesk_Behaviour_BTA_Base
{
public:
    static const u32 uCHUNK_VERSION = 0;

    explicit Talmor_Behaviour_BTA_StopMove(Vesk_Project_Brain* pxBrain);
    ~Talmor_Behaviour_BTA_StopMove() override {}

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    bool Activate() override;
};

#endif
