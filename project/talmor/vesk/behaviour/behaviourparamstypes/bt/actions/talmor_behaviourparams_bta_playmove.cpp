/*
 * Stores the parameters of the actions that play and stop a move. A play block holds a version,
 * the framework's block and then data whose layout only the move's descriptor knows, so both
 * reading and writing look the descriptor up by the move hash. The reader creates the move's
 * parameters and the object owns them until the next read or its destruction. A stop block just
 * carries the hash of its move.
 */
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/actions/talmor_behaviourparams_bta_playmove.h"

#include <memory>

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "project/talmor/vesk/core/vesk_project_move_registry.h"

TALMOR_BT_REGISTER_PARAMS(TALMOR_BT_TYPE_BTA_PLAY_MOVE, Talmor_BehaviourParams_BTA_PlayMove)
TALMOR_BT_REGISTER_PARAMS(TALMOR_BT_TYPE_BTA_STOP_MOVE, Talmor_BehaviourParams_BTA_StopMove)

Talmor_BehaviourParams_BTA_PlayMove::Talmor_BehaviourParams_BTA_PlayMove(u32 uParamsType, u32 uBehaviourType)
    : Vesk_BehaviourParams_BTA_PlayMove(uParamsType, uBehaviourType), m_pxMoveParams(nullptr)
{
}

// Deleting null does nothing, so a block without move parameters needs no test.
Talmor_BehaviourParams_BTA_PlayMove::~Talmor_BehaviourParams_BTA_PlayMove() { delete m_pxMoveParams; }

const Vesk_Project_MoveDescNode* Talmor_BehaviourParams_BTA_PlayMove::FindDescriptor(u32 uMoveHash)
{
    // The cast gives null both for a move that was not found and for one of another descriptor
    // class, so callers need a single check.
    return dynamic_cast<const Vesk_Project_MoveDescNode*>(FindMove(uMoveHash));
}

bool Talmor_BehaviourParams_BTA_PlayMove::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    // The framework's block is read before this block's version is judged.
    u32 uVersion = 0;
    xStream >> uVersion;
    if (!Vesk_BehaviourParams_BTA_PlayMove::ReadFromChunkStream(xStream))
        return false;
    if (uVersion != uCHUNK_VERSION)
    {
        KELTO_ASSERTF(false, "Talmor_BehaviourParams_BTA_PlayMove::ReadFromChunkStream - unhandled chunk version (%u)",
                      uVersion);
        return false;
    }
    // Reading into a used object must release the earlier parameters. The pointer is cleared at
    // once because the returns below would otherwise leave it pointing at freed memory, which the
    // destructor would delete again.
    delete m_pxMoveParams;
    m_pxMoveParams = nullptr;
    // Hash 0 plays no move; the tools write nothing for it.
    if (m_uMoveHash == 0)
        return true;
    const Vesk_Project_MoveDescNode* pxMove = FindDescriptor(m_uMoveHash);
    if (!pxMove)
    {
        KELTO_ASSERTF(false,
                      "ReadFromChunkStream() - Failed to get move (%u) from MoveRegistry. Has the move been removed.",
                      m_uMoveHash);
        return false;
    }
    // Stored in the member before it is filled, so that if the read fails the destructor still
    // frees it.
    m_pxMoveParams = pxMove->CreateMoveParams();
    return pxMove->ReadMoveParams(m_pxMoveParams, xStream);
}

void Talmor_BehaviourParams_BTA_PlayMove::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTA_PlayMove::WriteToChunkStream(xStream);
    // Mirrors the reader, which stops at the same point for hash 0 and expects no further data.
    if (m_uMoveHash == 0)
        return;
    const Vesk_Project_MoveDescNode* pxMove = FindDescriptor(m_uMoveHash);
    if (!pxMove)
    {
        KELTO_ASSERTF(false,
                      "WriteToChunkStream() - Failed to get move (%u) from MoveRegistry. Has the move been removed.",
                      m_uMoveHash);
        return;
    }
    if (!pxMove->RequiresMoveParams())
        return;
    // The normal case: the parameters read or set earlier are written back by the same descriptor
    // class that reads them.
    if (m_pxMoveParams)
    {
        pxMove->WriteMoveParams(m_pxMoveParams, xStream);
        return;
    }
    KELTO_ASSERTF(false,
                  "Talmor_BehaviourParams_BTA_PlayMove::WriteToChunkStream - runtime data missing for move (%08x) that "
                  "requires it.",
                  m_uMoveHash);
    // The reader expects the move's parameters here: the move's defaults keep the block readable.
    std::unique_ptr<Vesk_Project_MoveParams> pxDefaults(pxMove->CreateMoveParams());
    // The defaults are only lent to the descriptor and freed on return. The member stays null, as
    // this method is const, so the next write takes this path again.
    if (pxDefaults)
        pxMove->WriteMoveParams(pxDefaults.get(), xStream);
}

Talmor_BehaviourParams_BTA_StopMove::Talmor_BehaviourParams_BTA_StopMove(u32, u32 uBehaviourType)
    : Vesk_BehaviourParams_BTA_Base(TALMOR_BT_TYPE_BTA_STOP_MOVE, uBehaviourType), m_uMoveHash(0)
{
}

bool Talmor_BehaviourParams_BTA_StopMove::IsBaseOrDerivativeOf(u32 uType) const
{
    // Matches its own type first, then whatever the base class answers to.
    return uType == TALMOR_BT_TYPE_BTA_STOP_MOVE || Vesk_BehaviourParams_BTA_Base::IsBaseOrDerivativeOf(uType);
}

bool Talmor_BehaviourParams_BTA_StopMove::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_VersionedReader<> xReader(xStream);
    if (!Talmor_BT_ReadVersion(xReader, uCHUNK_VERSION, "Talmor_BehaviourParams_BTA_StopMove") ||
        !Vesk_BehaviourParams_BTA_Base::ReadFromChunkStream(xStream))
        return false;
    xStream >> m_uMoveHash;
    return true;
}

void Talmor_BehaviourParams_BTA_StopMove::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTA_Base::WriteToChunkStream(xStream);
    // The hash goes last, after the base block, where the reader picks it up.
    xStream << m_uMoveHash;
}
