/*
 * Both actions deal with the move that the owner's movement system is currently playing, and share
 * one helper that sends an abort message when that move has the expected hash. Play Move leaves
 * the starting to its framework base and adds two steps: a check that passes the run-time
 * parameters through the move's descriptor, and an abort once the base has stopped. Stop Move
 * takes its hash from its parameters, calls the helper once and finishes within Activate. In the
 * chunk stream each action puts its own version word ahead of the base class data.
 */
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/actions/talmor_behaviour_bta_playmove.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_move.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movement_system.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/actions/talmor_behaviourparams_bta_playmove.h"
#include "project/talmor/vesk/core/braintypes/vesk_project_brain.h"
#include "project/talmor/vesk/core/vesk_project_move_registry.h"
#include "project/vesk/core/vesk_system.h"

TALMOR_BT_REGISTER_ACTOR_BEHAVIOUR(TALMOR_BT_TYPE_BTA_PLAY_MOVE, Talmor_Behaviour_BTA_PlayMove)
TALMOR_BT_REGISTER_ACTOR_BEHAVIOUR(TALMOR_BT_TYPE_BTA_STOP_MOVE, Talmor_Behaviour_BTA_StopMove)

bool Talmor_BT_AbortOwnersMove(Vesk_Brain* pxBrain, u32 uMoveHash)
{
    const u32 uOwner = pxBrain->GetOwnerGUID();
    bool bExists = false;
    const Kelto_Movement_System* pxMovement = Vesk_BT_FindMovementSystem(uOwner, bExists);
    // A missing movement system and one without a current move end alike: pxMove is null and
    // nothing is sent. The hash test protects a successor: if the owner has gone from move A to
    // move B, a request to abort A returns false and B plays on.
    const Kelto_Move* pxMove = pxMovement ? pxMovement->GetCurrentMove() : nullptr;
    if (!pxMove || pxMove->GetHash() != uMoveHash)
        return false;
    Kelto_Message_MoveStart xAbort;
    xAbort.Clear();
    xAbort.SetMoveHash(uMoveHash);
    // The abort travels in the start message's layout with just the hash set after Clear. The
    // buffer has exactly uSIZE bytes, the same size that AllocateMessage is given.
    u8 aucAbort[Kelto_Message_MoveStart::uSIZE] = {};
    xAbort.Write(aucAbort);
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_MOVE_ABORT, Kelto_Message_MoveStart::uSIZE, 0, aucAbort);
    if (!pxMessage)
        return false;
    pxMessage->SetToGuid(uOwner);
    pxMessage->SetFromGuid(uOwner);
    Kelto_Network::SendMessage(pxMessage, true, true);
    // True means that the message was handed to the network layer, not that the move has already
    // ended.
    return true;
}

// ---------------------------------------------------------------------------
// Play Move

Talmor_Behaviour_BTA_PlayMove::Talmor_Behaviour_BTA_PlayMove(Vesk_Project_Brain* pxBrain)
    : Vesk_Behaviour_BTA_PlayMove(TALMOR_BT_TYPE_BTA_PLAY_MOVE, pxBrain)
{
}

bool Talmor_Behaviour_BTA_PlayMove::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == TALMOR_BT_TYPE_BTA_PLAY_MOVE || Vesk_Behaviour_BTA_PlayMove::IsBaseOrDerivativeOf(uType);
}

bool Talmor_Behaviour_BTA_PlayMove::CanStartMove()
{
    const Vesk_Move_Registry* pxRegistry = Vesk_System::GetMoveRegistry();
    if (!pxRegistry)
    {
        KELTO_ASSERTF(false, "%s", "Vesk System MoveRegistary is NULL and we're trying to start a move");
        return false;
    }
    const Talmor_BehaviourParams_BTA_PlayMove* pxParams =
        dynamic_cast<const Talmor_BehaviourParams_BTA_PlayMove*>(GetParams());
    // With no request to fill, or no parameters to put into it, the descriptor has nothing to
    // judge and the move may start as it is. A hash without a descriptor passes below for the same
    // reason; otherwise FillMoveData decides.
    if (!m_pxMoveData || !pxParams || !pxParams->m_pxMoveParams)
        return true;
    const Vesk_Project_MoveDescNode* pxMove = Talmor_BehaviourParams_BTA_PlayMove::FindDescriptor(m_uMoveHash);
    return !pxMove || pxMove->FillMoveData(this, m_pxMoveData, pxParams->m_pxMoveParams);
}

bool Talmor_Behaviour_BTA_PlayMove::OnStop()
{
    // The base stops first and its result is what the caller gets. The abort's result is dropped,
    // because a move that has ended or been replaced leaves nothing to abort.
    const bool bStopped = Vesk_Behaviour_BTA_PlayMove::OnStop();
    Talmor_BT_AbortOwnersMove(GetBrain(), m_uMoveHash);
    return bStopped;
}

bool Talmor_Behaviour_BTA_PlayMove::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    // A mismatch returns before the base block is read, so the stream then stands just past the
    // version word.
    if (uVersion != uCHUNK_VERSION)
    {
        KELTO_ASSERTF(false, "Talmor_Behaviour_BTA_PlayMove::ReadFromChunkStream - unhandled chunk version (%u)", uVersion);
        return false;
    }
    return Vesk_Behaviour_BTA_PlayMove::ReadFromChunkStream(xStream);
}

void Talmor_Behaviour_BTA_PlayMove::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTA_PlayMove::WriteToChunkStream(xStream);
}

// ---------------------------------------------------------------------------
// Stop Move

Talmor_Behaviour_BTA_StopMove::Talmor_Behaviour_BTA_StopMove(Vesk_Project_Brain* pxBrain)
    : Vesk_Behaviour_BTA_Base(TALMOR_BT_TYPE_BTA_STOP_MOVE, pxBrain)
{
}

bool Talmor_Behaviour_BTA_StopMove::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == TALMOR_BT_TYPE_BTA_STOP_MOVE || Vesk_Behaviour_BTA_Base::IsBaseOrDerivativeOf(uType);
}

bool Talmor_Behaviour_BTA_StopMove::Activate()
{
    const bool bStarted = Vesk_Behaviour_BTA_Base::Activate();
    const Vesk_BehaviourParams* pxParams = GetParams();
    // The type check is what makes the static_cast further down valid. Absent or foreign
    // parameters end the action as failed, with no message sent.
    if (!pxParams || !pxParams->IsBaseOrDerivativeOf(TALMOR_BT_TYPE_BTA_STOP_MOVE))
    {
        SetFinished(true);
        SetFailed(true);
        return false;
    }
    // Hash 0 names no move: no current move has it.
    Talmor_BT_AbortOwnersMove(GetBrain(), static_cast<const Talmor_BehaviourParams_BTA_StopMove*>(pxParams)->m_uMoveHash);
    // The action finishes whether or not an abort went out, so naming a move that is not playing
    // does not count as a failure.
    SetFinished(true);
    return bStarted;
}

bool Talmor_Behaviour_BTA_StopMove::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_VersionedReader<> xReader(xStream);
    return Talmor_BT_ReadVersion(xReader, uCHUNK_VERSION, "Talmor_Behaviour_BTA_StopMove") &&
           Vesk_Behaviour_BTA_Base::ReadFromChunkStream(xStream);
}

void Talmor_Behaviour_BTA_StopMove::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTA_Base::WriteToChunkStream(xStream);
}
