// The brain's save block: flags, spawn-time settings, saved physics types, the
// stacked behaviour trees and the running game-scene animation sequence.

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "project/vesk/core/vesk_brain.h"

namespace
{
// WriteToChunkStream writes this layout and ReadFromChunkStream accepts 12 to 16. Fields carry no
// tags and are found by order alone, so a change to what is written needs a higher number and a
// matching branch in the reader.
const u32 uSAVE_VERSION = 16;
const u32 uOLDEST_SAVE_VERSION = 12;
// The smallest saved behaviour tree: record version, type, child count and
// the behaviour's own state version.
const u32 uMIN_SAVED_TREE_BYTES = 16;
}

void Vesk_Brain::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    xStream << uSAVE_VERSION;
    xStream << m_uFlags;
    xStream << m_uStartGS2NodeGuid;
    xStream << m_uBehaviourTreeKeyOverride;
    const u32 uNumPhysicsTypes = m_xPhysicsTypeStack.GetSize();
    xStream << uNumPhysicsTypes;
    for (u32 u = 0; u < uNumPhysicsTypes; ++u)
        xStream << m_xPhysicsTypeStack[u];
    if (m_uFlags & FLAG_SAVE_BEHAVIOURS)
    {
        s32 iCount = 0;
        for (Vesk_Behaviour* pxBehaviour = m_pxFirstBehaviour; pxBehaviour; pxBehaviour = pxBehaviour->GetNextInStack())
            ++iCount;
        xStream << iCount;
        for (Vesk_Behaviour* pxBehaviour = m_pxFirstBehaviour; pxBehaviour; pxBehaviour = pxBehaviour->GetNextInStack())
            pxBehaviour->WriteTreeToChunkStream(xStream);
    }
    else
    {
        // A zero count keeps the layout the same, so the reader needs no test of the flag.
        xStream << (s32)0;
    }
    xStream << m_xAnimSequence.m_uAnimTemplateSequenceID;
    if (m_xAnimSequence.m_uAnimTemplateSequenceID != Vesk_GS2_AnimSequenceData::uNO_SEQUENCE)
    {
        // Stores the time played, not the start time, because the clock may stand elsewhere on
        // loading: a start at 47 with the clock at 50 saves 3, and a load at clock 10 sets the
        // start to 7.
        xStream << (f32)(GetAnimClock() - m_xAnimSequence.m_fStartTimer);
        xStream << m_xAnimSequence.m_xPosition;
        xStream << m_xAnimSequence.m_xOrientQ;
        xStream << m_xAnimSequence.m_uFlags;
    }
}

// Replaces the current behaviours with the saved ones. Once a count or a tree fails, bIntact stops
// all further reads, since the position in the stream is no longer known. Trees already appended
// stay, and m_bSavedStateReadWhole remains false.
void Vesk_Brain::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    RemoveAllBehaviours();
    m_bSavedStateReadWhole = false;
    u32 uVersion = 0;
    xStream >> uVersion;
    if (uVersion > uSAVE_VERSION)
    {
        KELTO_ASSERTF(false, "Vesk_Brain::ReadFromChunkStream - unhandled chunk version (%u)", uVersion);
        // Nothing after the version is read, and this path does not reach the callback
        // registration at the end, unlike the one for versions that are too old.
        return;
    }
    if (uVersion < uOLDEST_SAVE_VERSION)
    {
        KELTO_ASSERTF(false, "Vesk_Brain::ReadFromChunkStream - old chunk version (%u), may only be handled in tools",
                      uVersion);
    }
    else
    {
        xStream >> m_uFlags;
        // Saves up to version 14 get both flags forced on and version 15 just
        // FLAG_SAVE_BEHAVIOURS; from 16 the stored bits count as they are.
        if (uVersion <= 14)
            m_uFlags |= FLAG_GS2_START_OPTION | FLAG_SAVE_BEHAVIOURS;
        else if (uVersion == 15)
            m_uFlags |= FLAG_SAVE_BEHAVIOURS;
        // The game-scene actor behaviours of the saved trees count themselves
        // again as they are created.
        m_uFlags &= ~GS2_ACTOR_COUNT_MASK;
        xStream >> m_uStartGS2NodeGuid;
        xStream >> m_uBehaviourTreeKeyOverride;

        bool bIntact = true;
        u32 uNumPhysicsTypes = 0;
        xStream >> uNumPhysicsTypes;
        // Dividing the bytes left avoids the overflow that multiplying a damaged count could
        // cause. With 40 bytes left, 10 types fit and 11 are refused before the loop starts.
        if (uNumPhysicsTypes > xStream.GetBytesLeft() / sizeof(s32))
        {
            KELTO_ASSERTF(false, "Vesk_Brain::ReadFromChunkStream - physics-type count %u does not fit the data",
                          uNumPhysicsTypes);
            bIntact = false;
        }
        for (u32 u = 0; bIntact && u < uNumPhysicsTypes; ++u)
        {
            s32 iType = 0;
            xStream >> iType;
            m_xPhysicsTypeStack.PushBack(iType);
        }

        s32 iNumTrees = 0;
        if (bIntact)
            xStream >> iNumTrees;
        // The sign is tested before the cast, or -1 would become a huge unsigned count. At 16
        // bytes a tree, 64 bytes left allow 4 trees at most.
        if (bIntact && iNumTrees > 0 && (u32)iNumTrees > xStream.GetBytesLeft() / uMIN_SAVED_TREE_BYTES)
        {
            KELTO_ASSERTF(false, "Vesk_Brain::ReadFromChunkStream - behaviour count %d does not fit the data",
                          iNumTrees);
            bIntact = false;
        }
        for (s32 i = 0; bIntact && i < iNumTrees; ++i)
        {
            bool bOk = true;
            // Can hand back a tree and still clear bOk, so both are tested and such a tree is
            // destroyed below.
            Vesk_Behaviour* pxTree = Vesk_Behaviour::ReadTreeFromChunkStream(this, xStream, bOk);
            if (pxTree && bOk)
            {
                // The trees were written from the first in the stack onwards, so adding each one
                // at the bottom restores their order.
                AppendBehaviourAtBottom(pxTree);
                continue;
            }
            // Whatever follows a broken tree cannot be found in the stream.
            if (pxTree)
                DestroyBehaviour(pxTree);
            KELTO_ASSERTF(false, "Vesk_Brain::ReadFromChunkStream - behaviour tree %d of %d failed to read", i + 1,
                          iNumTrees);
            bIntact = false;
        }

        m_bSavedStateReadWhole = bIntact;
        if (bIntact)
        {
            Vesk_GS2_AnimSequenceData& rxSequence = m_xAnimSequence;
            xStream >> rxSequence.m_uAnimTemplateSequenceID;
            // From version 14 the start and anchor follow only a real sequence; 12 and 13 always
            // hold an elapsed time, and 12 adds the pending operation and its sequence.
            if (uVersion >= 14)
            {
                if (rxSequence.m_uAnimTemplateSequenceID != Vesk_GS2_AnimSequenceData::uNO_SEQUENCE)
                {
                    f32 fElapsed = 0.0f;
                    xStream >> fElapsed;
                    rxSequence.m_fStartTimer = GetAnimClock() - fElapsed;
                    xStream >> rxSequence.m_xPosition;
                    xStream >> rxSequence.m_xOrientQ;
                    xStream >> rxSequence.m_uFlags;
                    // External control does not outlast a load, even if it was on when saved.
                    rxSequence.m_uFlags &= ~Vesk_GS2_AnimSequenceData::FLAG_EXTERNALLY_CONTROLLED;
                }
            }
            else
            {
                f32 fElapsed = 0.0f;
                xStream >> fElapsed;
                rxSequence.m_fStartTimer = GetAnimClock() - fElapsed;
                if (uVersion == 12)
                {
                    xStream >> m_iPendingAnimSequenceOperation;
                    xStream >> m_xPendingAnimSequence.m_uAnimTemplateSequenceID;
                }
            }
        }
    }
    // The scheduled update is not saved: it is registered again.
    if (m_uFlags & FLAG_CALLBACKS_REGISTERED)
        RegisterUpdateCallback();
}
