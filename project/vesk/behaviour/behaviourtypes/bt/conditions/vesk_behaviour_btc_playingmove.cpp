/*
 * Compares the hash of the move an entity is playing with the hash in the parameters, and returns
 * the test value on a match and its opposite otherwise. DoTest looks the entity's movement system
 * up on each call, while GetDebugText describes the last result without testing again. Blocks of
 * earlier versions can still be read; their additional data is dropped.
 */
#include "project/vesk/behaviour/behaviourtypes/bt/conditions/vesk_behaviour_btc_playingmove.h"

#include <cstdio>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_move.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movement_system.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_playmove.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_playingmove.h"
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_playmove.h"
#include "project/vesk/behaviour/vesk_metavalue.h"
#include "project/vesk/core/vesk_sound_registry.h"

VESK_BT_REGISTER_NODE(VESK_BT_TYPE_BTC_PLAYING_MOVE, Vesk_Behaviour_BTC_PlayingMove, Vesk_BehaviourParams_BTC_PlayingMove)

bool Vesk_Behaviour_BTC_PlayingMove::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTC_PLAYING_MOVE || Vesk_Behaviour_BTC_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_Behaviour_BTC_PlayingMove::DoTest(s32)
{
    const Vesk_BehaviourParams* pxBase = GetParams();
    if (!pxBase->IsBaseOrDerivativeOf(VESK_BT_TYPE_BTC_PLAYING_MOVE))
        return false;
    const Vesk_BehaviourParams_BTC_PlayingMove* pxParams = static_cast<const Vesk_BehaviourParams_BTC_PlayingMove*>(pxBase);
    Kelto_Any_Object xTarget;
    if (!pxParams->m_xTarget.GetValueAs(this, xTarget))
        return false;
    bool bExists = false;
    const Kelto_Movement_System* pxMovement = Vesk_BT_FindMovementSystem(xTarget.m_uGuid, bExists);
    // A missing entity gives false whatever the test value is. An entity that exists but has no
    // movement system, or no current move, goes on and counts as not playing the move.
    if (!bExists)
        return false;
    const bool bTestValue = pxParams->m_bTestValue != 0;
    const Kelto_Move* pxMove = pxMovement ? pxMovement->GetCurrentMove() : nullptr;
    if (pxMove && pxMove->GetHash() == pxParams->m_uMoveHash)
        return bTestValue;
    // With a test value of false, an entity playing another move gives true here, and one playing
    // the named move has already returned false above.
    return !bTestValue;
}

bool Vesk_Behaviour_BTC_PlayingMove::GetDebugText(Kelto_String& rsText)
{
    const Vesk_BehaviourParams* pxBase = GetParams();
    char acLine[192];
    const Vesk_MoveDescNode* pxMove = nullptr;
    u32 uMoveHash = 0;
    if (pxBase->IsBaseOrDerivativeOf(VESK_BT_TYPE_BTC_PLAYING_MOVE))
    {
        uMoveHash = static_cast<const Vesk_BehaviourParams_BTC_PlayingMove*>(pxBase)->m_uMoveHash;
        pxMove = Vesk_BehaviourParams_BTA_PlayMove::FindMove(uMoveHash);
    }
    // A move that cannot be found, or has no name, is shown by its hash, which is 0 when the
    // parameters are of another type. Long names are cut to fit the buffer.
    if (pxMove && pxMove->GetName())
        std::snprintf(acLine, sizeof(acLine), "C(%s): %s: %s", GetLastResult() ? "T" : "F", GetName(), pxMove->GetName());
    else
        std::snprintf(acLine, sizeof(acLine), "C(%s): %s: %u", GetLastResult() ? "T" : "F", GetName(), uMoveHash);
    rsText = acLine;
    return true;
}

bool Vesk_Behaviour_BTC_PlayingMove::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_Behaviour_BTC_PlayingMove", uVersion) ||
        !Vesk_Behaviour_BTC_Base::ReadFromChunkStream(xStream))
        return false;
    // Older blocks copied the parameters.
    if (uVersion < 2)
    {
        Vesk_MetaValue xDropped;
        if (!xDropped.ReadFromChunkStream(xStream))
            return false;
        // After the dropped value, version 0 holds 4 more bytes and version 1 holds 5. Skipping
        // exactly that many leaves the stream where the next reader expects it.
        xStream.SkipBytes(uVersion == 0 ? 4 : 5);
    }
    return true;
}

void Vesk_Behaviour_BTC_PlayingMove::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    // The current version is written even for a node read from an older block, so saving it again
    // leaves out the parameter copies.
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTC_Base::WriteToChunkStream(xStream);
}
