/*
 * Decides whose move reports an actor's movement system believes, and gives the actor's code its
 * current move as a game move. The accessors go through GetCurrentGameMove, which remembers the
 * result of its last cast. Each of them copes with null, which means either no current move or a
 * move without the game interface.
 */
#include "project/talmor/game/independent/entity/physicalobject/talmor_movement_system.h"

#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_moves_ai.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"

#include "kelto/independent/entity/physicalobject/moves/kelto_move.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo.h"

Talmor_Movement_System::Talmor_Movement_System(Kelto_ClientEntity_PhysicalObject* pxOwner,
                                               Talmor_ClientEntity_Actor* pxActor)
    : Kelto_Movement_System(pxOwner), m_pxActor(pxActor)
{
    // The server setting is read at construction; this class does not read it again.
    SetSendMoveChainComplete(Talmor_Settings::IsServer());
}

Talmor_Movement_System::~Talmor_Movement_System() {}

bool Talmor_Movement_System::IsLocallyControlled(u32 uGuid)
{
    return Talmor_Game_Core::IsLocalPlayerGuid(uGuid);
}

bool Talmor_Movement_System::IsOwnerDrivenByPeer()
{
    // Without an actor the answer is false. Local control is ruled out twice, by the actor's own
    // answer and by the owner's GUID, and either one is enough to make it false.
    return m_pxActor && m_pxActor->IsPlayer() && !m_pxActor->IsLocalPlayer() && !IsLocallyControlled(GetOwnerGuid());
}

bool Talmor_Movement_System::AcceptMoveNotificationFrom(u32 uSenderGuid)
{
    // A sender may be named by the player info's own GUID or by its puppet's. The first match
    // decides, and a GUID that matches no player info is refused.
    for (Kelto_HashedList_It<Talmor_ClientEntity_PlayerInfo> it(&Talmor_ClientEntity_PlayerInfo::GetList(), false);
         !it.IsFinished(); it.Next())
    {
        const Talmor_ClientEntity_PlayerInfo* pxInfo = it.GetCurrent();
        if (pxInfo->GetGuid() == uSenderGuid)
            return true;
        if (pxInfo->GetPuppetGUID() == uSenderGuid)
        {
            // The puppet is believed when its client actor exists and a player, not the AI, drives it.
            const Talmor_ClientEntity_Actor* pxActor = Talmor_ClientEntity_Actor::FindByGUID(uSenderGuid);
            return pxActor && !pxActor->IsAI();
        }
    }
    return false;
}

Talmor_Move_GameOperations* Talmor_Movement_System::GetCurrentGameMove() const
{
    Kelto_Move* pxMove = GetCurrentMove();
    // Both cached pointers start null, so without a move nothing is cast and null is returned.
    // When a move gives way to none, the cast of null clears the cached game side. A failed cast
    // is remembered too, and is not repeated while that move stays current.
    if (pxMove != m_pxCastMove)
    {
        m_pxCastGameMove = dynamic_cast<Talmor_Move_GameOperations*>(pxMove);
        m_pxCastMove = pxMove;
    }
    return m_pxCastGameMove;
}

bool Talmor_Movement_System::GetMoveDesiredVelocity(Kelto_Vector_3& rxDirection, u32& ruValue)
{
    Talmor_Move_GameOperations* pxMove = GetCurrentGameMove();
    return pxMove && pxMove->GetMoveDesiredVelocity(rxDirection, ruValue);
}

Talmor_MoveData* Talmor_Movement_System::GetCurrentMoveData()
{
    Talmor_Move_GameOperations* pxMove = GetCurrentGameMove();
    return pxMove ? pxMove->GetMoveData() : nullptr;
}

bool Talmor_Movement_System::IsCurrentMoveFlagBit7Set()
{
    const Talmor_Move_GameOperations* pxMove = GetCurrentGameMove();
    return pxMove && (pxMove->GetGameFlags() & uGAME_MOVE_FLAG_BIT7) != 0;
}

void Talmor_Movement_System::PassAnimationFlagsToCurrentMove(u32 uFlags)
{
    if (Talmor_Move_GameOperations* pxMove = GetCurrentGameMove())
        pxMove->PassAnimationFlags(uFlags);
}

void Talmor_Movement_System::SetCurrentMoveFlagBit3()
{
    // The other bits of the word are kept: 0x80 becomes 0x88.
    if (Talmor_Move_GameOperations* pxMove = GetCurrentGameMove())
        pxMove->SetGameFlags(pxMove->GetGameFlags() | uGAME_MOVE_FLAG_BIT3);
}

void Talmor_Moves_FreeSharedData()
{
    // The reactions' shared sequences; a second call finds nothing to free.
    Talmor_Moves_FreeReactionSequences();
}
