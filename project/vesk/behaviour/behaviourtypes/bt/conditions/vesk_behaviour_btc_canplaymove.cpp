/*
 * Asks an entity's movement system whether a given move can start now. Two caches lie on top of
 * each other: the base keeps a result by game time and re-test interval, and DoTest keeps its own
 * by synchronised time. With an interval of -1 the base calls DoTest on every test, and the second
 * cache then limits the lookups to one for each time value. Only the base's state is saved.
 */
#include "project/vesk/behaviour/behaviourtypes/bt/conditions/vesk_behaviour_btc_canplaymove.h"

#include <cstdio>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_move.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movement_system.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_playmove.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/conditions/vesk_behaviourparams_btc_canplaymove.h"
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_playmove.h"
#include "project/vesk/core/vesk_sound_registry.h"

VESK_BT_REGISTER_NODE(VESK_BT_TYPE_BTC_CAN_PLAY_MOVE, Vesk_Behaviour_BTC_CanPlayMove, Vesk_BehaviourParams_BTC_CanPlayMove)

Vesk_Behaviour_BTC_CanPlayMove::Vesk_Behaviour_BTC_CanPlayMove(u32 uType, Vesk_Brain* pxBrain)
    : Vesk_Behaviour_BTC_Base(uType, pxBrain), m_bCachedResult(0), m_fCacheTime(Kelto_Timers::GetSyncedTime())
{
}

bool Vesk_Behaviour_BTC_CanPlayMove::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTC_CAN_PLAY_MOVE || Vesk_Behaviour_BTC_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_Behaviour_BTC_CanPlayMove::DoTest(s32)
{
    const f32 fNow = Kelto_Timers::GetSyncedTime();
    // Exact comparison of floats works here because both values are plain readings of the same
    // clock, with no arithmetic between them.
    if (fNow == m_fCacheTime)
        return m_bCachedResult;
    // Every early answer below stands for the rest of this time.
    m_bCachedResult = 0;
    // Time and result are stored before the lookups, so a missing target, movement system or move
    // is also remembered and not looked up again until the time changes.
    m_fCacheTime = fNow;
    const Vesk_BehaviourParams* pxBase = GetParams();
    if (!pxBase->IsBaseOrDerivativeOf(VESK_BT_TYPE_BTC_CAN_PLAY_MOVE))
        return false;
    const Vesk_BehaviourParams_BTC_CanPlayMove* pxParams = static_cast<const Vesk_BehaviourParams_BTC_CanPlayMove*>(pxBase);
    Kelto_Any_Object xTarget;
    // The target is resolved anew in each real test, so it may be a different entity from one test
    // to the next.
    if (!pxParams->m_xTarget.GetValueAs(this, xTarget))
        return false;
    bool bExists = false;
    Kelto_Movement_System* pxMovement = Vesk_BT_FindMovementSystem(xTarget.m_uGuid, bExists);
    if (!pxMovement)
        return false;
    Kelto_Move* pxMove = pxMovement->FindMove(pxParams->m_uMoveHash);
    if (!pxMove)
        return false;
    const bool bCan = pxMove->CanStart(nullptr);
    // The field is one bit wide and keeps only the lowest bit of what it is given: 1 stays 1, but
    // 2 would become 0. It is therefore set to exactly 0 or 1.
    m_bCachedResult = (pxParams->m_bTestValue != 0 && bCan) ? 1 : 0;
    return m_bCachedResult;
}

bool Vesk_Behaviour_BTC_CanPlayMove::GetDebugText(Kelto_String& rsText)
{
    const Vesk_BehaviourParams* pxBase = GetParams();
    char acLine[192];
    const Vesk_MoveDescNode* pxMove = nullptr;
    u32 uMoveHash = 0;
    bool bTestValue = true;
    // Parameters of another kind leave the hash at 0 and the move null, so the text ends in 0.
    if (pxBase->IsBaseOrDerivativeOf(VESK_BT_TYPE_BTC_CAN_PLAY_MOVE))
    {
        const Vesk_BehaviourParams_BTC_CanPlayMove* pxParams =
            static_cast<const Vesk_BehaviourParams_BTC_CanPlayMove*>(pxBase);
        uMoveHash = pxParams->m_uMoveHash;
        bTestValue = pxParams->m_bTestValue != 0;
        pxMove = Vesk_BehaviourParams_BTA_PlayMove::FindMove(uMoveHash);
    }
    // This is the base's kept result, not m_bCachedResult, and showing it runs no test.
    const char* szResult = GetLastResult() ? "T" : "F";
    // A named move gives a text such as "C(T): node: move: TV-true"; without a name the hash is
    // printed instead. Text beyond 191 characters is cut off, as snprintf keeps the last byte for
    // the terminator.
    if (pxMove && pxMove->GetName())
        std::snprintf(acLine, sizeof(acLine), "C(%s): %s: %s: TV-%s", szResult, GetName(), pxMove->GetName(),
                      bTestValue ? "true" : "false");
    else
        std::snprintf(acLine, sizeof(acLine), "C(%s): %s: %u", szResult, GetName(), uMoveHash);
    rsText = acLine;
    return true;
}

bool Vesk_Behaviour_BTC_CanPlayMove::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    return Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_Behaviour_BTC_CanPlayMove", uVersion) &&
           Vesk_Behaviour_BTC_Base::ReadFromChunkStream(xStream);
}

void Vesk_Behaviour_BTC_CanPlayMove::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    // The synchronised-time cache is left out, so nothing in the block carries it over to a loaded
    // node.
    Vesk_Behaviour_BTC_Base::WriteToChunkStream(xStream);
}
