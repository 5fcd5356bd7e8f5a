/*
 * Starts a move by sending a start message from the owner to itself, then watches the owner's
 * movement system until it has no current move. The hash and the start request come from
 * HandleParams, which borrows the parameters' buffer, or from ReadFromChunkStream, which can give
 * the node a buffer of its own; m_bOwnsMoveData tells the two apart. Activate goes through
 * StartMove, and afterwards either an abort message or PerFrameUpdate ends the node.
 */
#include "project/vesk/behaviour/behaviourtypes/bt/actions/vesk_behaviour_bta_playmove.h"

#include <cstdio>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/physicalobject/kelto_cliententity_physicalobject.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movement_system.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_playmove.h"
#include "project/vesk/core/vesk_brain.h"
#include "project/vesk/core/vesk_sound_registry.h"
#include "project/vesk/core/vesk_system.h"

VESK_BT_REGISTER_NODE(VESK_BT_TYPE_BTA_PLAY_MOVE, Vesk_Behaviour_BTA_PlayMove, Vesk_BehaviourParams_BTA_PlayMove)

Kelto_Movement_System* Vesk_BT_FindMovementSystem(u32 uGuid, bool& rbEntityExists)
{
    Kelto_ClientEntity_PhysicalObject* pxObject = Kelto_ClientEntity_PhysicalObject::FindByGUID(uGuid);
    // The object lookup alone can't tell a missing entity from one that is no physical object, so
    // any server or client entity with the GUID counts as existing. The result can therefore be
    // null while the flag is true.
    rbEntityExists = pxObject || Kelto_Entity_System::FindServerEntity(uGuid, true) ||
                     Kelto_Entity_System::FindClientEntity(uGuid, true);
    return pxObject ? pxObject->GetMovementSystem() : nullptr;
}

Vesk_Behaviour_BTA_PlayMove::Vesk_Behaviour_BTA_PlayMove(u32 uType, Vesk_Brain* pxBrain)
    : Vesk_Behaviour_BTA_Base(uType, pxBrain), m_uMoveHash(0), m_pxMoveData(nullptr), m_bOwnsMoveData(false)
{
    SetNotifyBrainOnFinish(true);
}

Vesk_Behaviour_BTA_PlayMove::~Vesk_Behaviour_BTA_PlayMove() { ReleaseMoveData(); }

// Frees the buffer only if it was read from a save; a borrowed one is merely forgotten. Both
// fields are reset, so a second call does nothing and the caller can store a new pointer straight
// away.
void Vesk_Behaviour_BTA_PlayMove::ReleaseMoveData()
{
    if (m_bOwnsMoveData)
        Vesk_MoveDescNode::DeleteData(m_pxMoveData);
    m_pxMoveData = nullptr;
    m_bOwnsMoveData = false;
}

bool Vesk_Behaviour_BTA_PlayMove::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTA_PLAY_MOVE || Vesk_Behaviour_BTA_Base::IsBaseOrDerivativeOf(uType);
}

void Vesk_Behaviour_BTA_PlayMove::HandleParams(const Vesk_BehaviourParams* pxParams)
{
    Vesk_Behaviour_BTA_Base::HandleParams(pxParams);
    if (!pxParams || !pxParams->IsBaseOrDerivativeOf(VESK_BT_TYPE_BTA_PLAY_MOVE))
        return;
    const Vesk_BehaviourParams_BTA_PlayMove* pxMove = static_cast<const Vesk_BehaviourParams_BTA_PlayMove*>(pxParams);
    // Has to come before the pointer is replaced, or a buffer read from a save would leak. It also
    // leaves m_bOwnsMoveData false, which is right for the borrowed pointer stored below; the
    // parameters must outlive its use here.
    ReleaseMoveData();
    m_uMoveHash = pxMove->m_uMoveHash;
    m_pxMoveData = pxMove->m_pxMoveData;
}

bool Vesk_Behaviour_BTA_PlayMove::GetMoveParams(bool& rbInterruptible) const
{
    const Vesk_BehaviourParams* pxParams = GetParams();
    if (!pxParams->IsBaseOrDerivativeOf(VESK_BT_TYPE_BTA_PLAY_MOVE))
        return false;
    rbInterruptible = static_cast<const Vesk_BehaviourParams_BTA_PlayMove*>(pxParams)->m_bInterruptible;
    return true;
}

bool Vesk_Behaviour_BTA_PlayMove::Activate()
{
    if (!Vesk_Behaviour_BTA_Base::Activate())
        return false;
    bool bInterruptible = true;
    // Called for its check of the parameters' kind; the flag it reads is not used here.
    if (!GetMoveParams(bInterruptible))
        return false;
    if (StartMove())
        return true;
    SetFinished(true);
    return false;
}

bool Vesk_Behaviour_BTA_PlayMove::StartMove()
{
    const Vesk_Move_Registry* pxRegistry = Vesk_System::GetMoveRegistry();
    if (!pxRegistry)
    {
        KELTO_ASSERTF(false, "%s", "Vesk System MoveRegistary is NULL and we're trying to start a move");
        return false;
    }
    const Vesk_MoveDescNode* pxMove = pxRegistry->GetMoveDescNodeByHash(m_uMoveHash);
    // The buffer supplies the message body and the registry's description supplies its size, so
    // neither will do alone. As the size is not taken from the buffer, m_pxMoveData has to be the
    // request of this same move.
    if (!m_pxMoveData || !pxMove)
        return false;
    const u32 uSize = pxMove->GetDataSize();
    if (!CanStartMove())
    {
        SetFinished(true);
        SetFailed(true);
        return false;
    }
    // The owner's movement system takes the request itself, without first offering it to its hooks.
    Kelto_Message_MoveStart xHeader;
    // The header is read, changed and written back in place before the message is allocated from
    // the buffer. The cleared flag therefore stays in m_pxMoveData, also when that buffer is the
    // parameters' own.
    xHeader.Read(m_pxMoveData, uSize);
    xHeader.SetFlag0(false);
    xHeader.Write(m_pxMoveData);
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_MOVE_START, uSize, 0, m_pxMoveData);
    if (!pxMessage)
        return false;
    const u32 uOwner = GetBrain()->GetOwnerGUID();
    pxMessage->SetToGuid(uOwner);
    pxMessage->SetFromGuid(uOwner);
    Kelto_Network::SendMessage(pxMessage, true, true);
    return true;
}

bool Vesk_Behaviour_BTA_PlayMove::HandleMessage(const Kelto_Message* pxMessage)
{
    // No move hash is compared, so any abort that reaches the node fails it. The message still
    // goes on to the base class, whose answer is returned.
    if (pxMessage->GetID() == KELTO_MSG_MOVE_ABORT)
    {
        SetFinished(true);
        SetFailed(true);
    }
    return Vesk_Behaviour_BTA_Base::HandleMessage(pxMessage);
}

void Vesk_Behaviour_BTA_PlayMove::PerFrameUpdate(f32 fSeconds)
{
    Vesk_Behaviour_BTA_Base::PerFrameUpdate(fSeconds);
    bool bInterruptible = true;
    bool bExists = false;
    Kelto_Movement_System* pxMovement = Vesk_BT_FindMovementSystem(GetBrain()->GetOwnerGUID(), bExists);
    // An owner that no longer exists is a failure. One that exists without a movement system just
    // counts as having no move and finishes normally below.
    if (!GetMoveParams(bInterruptible) || !bExists)
    {
        SetFailed(true);
        SetFinished(true);
        return;
    }
    // Whichever move it is: the one started here or one it handed over to.
    if (pxMovement && pxMovement->GetCurrentMove())
        return;
    SetFinished(true);
}

bool Vesk_Behaviour_BTA_PlayMove::CanBeInterrupted()
{
    bool bInterruptible = true;
    // For parameters of another kind the flag is left untouched, so the node then counts as
    // interruptible.
    GetMoveParams(bInterruptible);
    return bInterruptible;
}

bool Vesk_Behaviour_BTA_PlayMove::GetDebugText(Kelto_String& rsText)
{
    char acLine[128];
    std::snprintf(acLine, sizeof(acLine), "A: %s: 0x%x", GetName(), m_uMoveHash);
    rsText = acLine;
    return true;
}

bool Vesk_Behaviour_BTA_PlayMove::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    // This block's version follows its base's block.
    u32 uVersion = 0;
    xStream >> uVersion;
    if (!Vesk_Behaviour_BTA_Base::ReadFromChunkStream(xStream))
        return false;
    if (uVersion > uCHUNK_VERSION)
    {
        KELTO_ASSERTF(false, "Vesk_Behaviour_BTA_PlayMove::ReadFromChunkStream - unhandled chunk version (%u)",
                      uVersion);
        return false;
    }
    // Version 0 stores nothing of its own after the base's block. Version 1 adds the hash and an
    // optional start request, and from version 2 on ReadMoveData is told to read the newer form.
    if (uVersion >= 1)
    {
        xStream >> m_uMoveHash;
        bool bHasData = false;
        xStream >> bHasData;
        if (bHasData)
        {
            u8* pucBlock = nullptr;
            const bool bRead =
                Vesk_BehaviourParams_BTA_PlayMove::ReadMoveData(xStream, m_uMoveHash, uVersion >= 2, pucBlock);
            // Taken over before the result is checked: if a failed read still hands back a block,
            // the node owns it and frees it later, where an early return would leak it.
            if (pucBlock)
            {
                ReleaseMoveData();
                m_pxMoveData = pucBlock;
                m_bOwnsMoveData = true;
            }
            if (!bRead)
                return false;
        }
    }
    // Up to version 2 the flag is forced on, as in the constructor; from version 3 on, whatever
    // the base's block left in place stands.
    if (uVersion <= 2)
        SetNotifyBrainOnFinish(true);
    return true;
}

void Vesk_Behaviour_BTA_PlayMove::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uCHUNK_VERSION;
    Vesk_Behaviour_BTA_Base::WriteToChunkStream(xStream);
    // The reader expects the hash, then a bool, then the request if that bool is true, so
    // WriteMoveData has to supply the bool as well.
    xStream << m_uMoveHash;
    Vesk_BehaviourParams_BTA_PlayMove::WriteMoveData(xStream, m_uMoveHash, m_pxMoveData);
}
