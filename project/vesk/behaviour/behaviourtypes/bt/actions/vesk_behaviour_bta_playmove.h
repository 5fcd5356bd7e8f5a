#ifndef VESK_BEHAVIOUR_BTA_PLAYMOVE_H
#define VESK_BEHAVIOUR_BTA_PLAYMOVE_H

// An action that starts a named move on the owner by sending its movement system
// the move's start request, and runs while that system keeps a move going. An abort
// of the move fails it; stopping the node leaves the move alone.

#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_base.h"

class Kelto_Movement_System;

// The movement system of the entity of a GUID (null when it has none); rbEntityExists
// tells whether the entity exists at all.
Kelto_Movement_System* Vesk_BT_FindMovementSystem(u32 uGuid, bool& rbEntityExists);

class Vesk_Behaviour_BTA_PlayMove : public Vesk_Behaviour_BTA_Base
{
public:
    static const u32 uCHUNK_VERSION = 3;

    Vesk_Behaviour_BTA_PlayMove(u32 uType, Vesk_Brain* pxBrain);
    ~Vesk_Behaviour_BTA_PlayMove() override;

    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsBaseOrDerivativeOf(u32 uType) const override;
    void HandleParams(const Vesk_BehaviourParams* pxParams) override;
    bool Activate() override;
    void PerFrameUpdate(f32 fSeconds) override;
    bool HandleMessage(const Kelto_Message* pxMessage) override;
    bool CanBeInterrupted() override;
    bool GetDebugText(Kelto_String& rsText) override;
    // The game's moves add their own tests.
    virtual bool CanStartMove() { return true; }

    // False (output untouched) for parameters of another kind.
    bool GetMoveParams(bool& rbInterruptible) const;
    bool StartMove();

    u32 GetMoveHash() const { return m_uMoveHash; }
    const u8* GetMoveData() const { return m_pxMoveData; }
    bool OwnsMoveData() const { return m_bOwnsMoveData; }

protected:
    u32 m_uMoveHash;
    // The parameters' start request, or, read from a save, one of its own.
    u8* m_pxMoveData;
    bool m_bOwnsMoveData;

private:
    void ReleaseMoveData();
};

#endif
