/*
 * Loads, saves and owns the parameters of a Play Move node: a move hash, an optional data block
 * whose form the registered move defines, and an interruptible flag. ReadFromChunkStream hands the
 * block to ReadMoveData, which finds the move in the system's registry and lets it create and fill
 * the block; saving mirrors this through WriteMoveData. Moves must therefore be registered before
 * their blocks are loaded or saved, or the data is dropped or the load fails.
 */
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_playmove.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "project/vesk/core/vesk_sound_registry.h"
#include "project/vesk/core/vesk_system.h"

Vesk_BehaviourParams_BTA_PlayMove::Vesk_BehaviourParams_BTA_PlayMove(u32 uParamsType, u32 uBehaviourType)
    : Vesk_BehaviourParams_BTA_Base(uParamsType, uBehaviourType), m_uMoveHash(0), m_pxMoveData(nullptr),
      m_bInterruptible(true)
{
    SetNotifyBrainOnFinish(true);
}

// Freeing takes the block alone, so no registry lookup is needed here.
Vesk_BehaviourParams_BTA_PlayMove::~Vesk_BehaviourParams_BTA_PlayMove() { Vesk_MoveDescNode::DeleteData(m_pxMoveData); }

bool Vesk_BehaviourParams_BTA_PlayMove::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTA_PLAY_MOVE || Vesk_BehaviourParams_BTA_Base::IsBaseOrDerivativeOf(uType);
}

Vesk_MoveDescNode* Vesk_BehaviourParams_BTA_PlayMove::FindMove(u32 uMoveHash)
{
    // A missing registry also gives null, so callers need only test the result.
    const Vesk_Move_Registry* pxRegistry = Vesk_System::GetMoveRegistry();
    return pxRegistry ? pxRegistry->GetMoveDescNodeByHash(uMoveHash) : nullptr;
}

bool Vesk_BehaviourParams_BTA_PlayMove::ReadMoveData(Kelto_Chunk_Stream& xStream, u32 uMoveHash, bool bHasCount,
                                                     u8*& rpucBlock)
{
    rpucBlock = nullptr;
    u32 uCount = 0;
    if (bHasCount)
    {
        xStream >> uCount;
        // Checked before the count is used to skip, so a count of 500 with 40 bytes left fails
        // here.
        if (uCount > xStream.GetBytesLeft())
        {
            KELTO_ASSERTF(false, "ReadFromChunkStream() - move (%u) data of %u bytes runs past the chunk.", uMoveHash,
                          uCount);
            return false;
        }
    }
    const Vesk_MoveDescNode* pxMove = FindMove(uMoveHash);
    if (!pxMove)
    {
        if (!bHasCount)
        {
            // Nothing tells how long the block was: what follows cannot be found.
            KELTO_ASSERTF(false,
                          "ReadFromChunkStream() - Failed to get move (%u) from MoveRegistry. This can cause chunk "
                          "errors.",
                          uMoveHash);
            return false;
        }
        KELTO_ASSERTF(false,
                      "ReadFromChunkStream() - Failed to get move (%u) from MoveRegistry. SKipping forward %u bytes to "
                      "hopefully save the chunk. Has the move been removed.",
                      uMoveHash, uCount);
        // The count lets the load go on without the block: 12 stored bytes are stepped over and
        // the next field is read from its right place. rpucBlock stays null, so a later save
        // writes no data for this move.
        xStream.SkipBytes(uCount);
        return true;
    }
    rpucBlock = pxMove->CreateData();
    // The comparison uses the fresh block, before anything is read into it: 12 stored bytes
    // against 16 expected free the block and fail the load.
    if (bHasCount && uCount != pxMove->GetDataChunkSize(rpucBlock))
    {
        KELTO_ASSERTF(false, "ReadFromChunkStream() - move (%u) data of %u bytes, %u expected.", uMoveHash, uCount,
                      pxMove->GetDataChunkSize(rpucBlock));
        Vesk_MoveDescNode::DeleteData(rpucBlock);
        return false;
    }
    pxMove->ReadData(rpucBlock, xStream);
    return true;
}

void Vesk_BehaviourParams_BTA_PlayMove::WriteMoveData(Kelto_Chunk_Stream& xStream, u32 uMoveHash, const u8* pucBlock)
{
    // Without a block, or with one whose move is not registered, only a false flag is written,
    // because the move is needed for both the size and the bytes.
    const Vesk_MoveDescNode* pxMove = pucBlock ? FindMove(uMoveHash) : nullptr;
    const bool bHasData = pxMove != nullptr;
    xStream << bHasData;
    if (!bHasData)
        return;
    // The size goes first so that a reader lacking this move can skip the block.
    xStream << pxMove->GetDataChunkSize(pucBlock);
    pxMove->WriteData(pucBlock, xStream);
}

bool Vesk_BehaviourParams_BTA_PlayMove::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    // This block's version follows its base's block.
    u32 uVersion = 0;
    xStream >> uVersion;
    if (!Vesk_BehaviourParams_BTA_Base::ReadFromChunkStream(xStream))
        return false;
    if (uVersion > uCHUNK_VERSION)
    {
        KELTO_ASSERTF(false, "Vesk_BehaviourParams_BTA_PlayMove::ReadFromChunkStream - unhandled chunk version (%u)",
                      uVersion);
        return false;
    }
    Vesk_MoveDescNode::DeleteData(m_pxMoveData);
    xStream >> m_uMoveHash;
    if (uVersion == 0)
    {
        // The block follows only for a registered move; its length was never stored.
        if (m_uMoveHash != 0)
        {
            if (!FindMove(m_uMoveHash))
            {
                KELTO_ASSERTF(false,
                              "ReadFromChunkStream() - Failed to get move (%u) from MoveRegistry. This can cause chunk "
                              "errors.",
                              m_uMoveHash);
                return false;
            }
            if (!ReadMoveData(xStream, m_uMoveHash, false, m_pxMoveData))
                return false;
        }
    }
    else
    {
        // From version 1 a flag tells whether a block follows, and the block carries its size.
        bool bHasData = false;
        xStream >> bHasData;
        if (bHasData && !ReadMoveData(xStream, m_uMoveHash, true, m_pxMoveData))
            return false;
        // Version 1 ends before this flag, leaving the member as it was, true on a new object.
        if (uVersion >= 2)
            xStream >> m_bInterruptible;
    }
    // Version 3 blocks keep the notification setting left by the base read; older ones have it
    // turned on.
    if (uVersion <= 2)
        SetNotifyBrainOnFinish(true);
    return true;
}

void Vesk_BehaviourParams_BTA_PlayMove::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTA_Base::WriteToChunkStream(xStream);
    xStream << m_uMoveHash;
    WriteMoveData(xStream, m_uMoveHash, m_pxMoveData);
    xStream << m_bInterruptible;
}
