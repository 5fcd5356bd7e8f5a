/*
 * Loads and saves the exit action's params: a version word, the action base block and, from
 * version 1, the flag for continued movement. The version is read directly from the stream and
 * then handed to the versioned reader, which decides whether the flag is read.
 */
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_exitgamescene.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_versionedreader.h"
#include "kelto/independent/debugging/kelto_assert.h"

Vesk_BehaviourParams_BTA_ExitGamescene::Vesk_BehaviourParams_BTA_ExitGamescene(u32 uParamsType, u32 uBehaviourType)
    : Vesk_BehaviourParams_BTA_Base(uParamsType, uBehaviourType), m_bContinueMovement(false)
{
}

Vesk_BehaviourParams_BTA_ExitGamescene::~Vesk_BehaviourParams_BTA_ExitGamescene() {}

bool Vesk_BehaviourParams_BTA_ExitGamescene::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTA_EXIT_GAMESCENE || Vesk_BehaviourParams_BTA_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_BehaviourParams_BTA_ExitGamescene::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_VersionedReader<0> xReader(xStream);
    u32 uVersion = 0;
    xStream >> uVersion;
    // Versions newer than this class knows are reported and refused before the base block is
    // touched, as their layout is unknown.
    if (uVersion > uCHUNK_VERSION)
    {
        KELTO_ASSERTF(false, "Vesk_BehaviourParams_BTA_ExitGamescene::ReadFromChunkStream - unhandled chunk version (%u)",
                      uVersion);
        return false;
    }
    if (!xReader.SetVersion(uVersion, uCHUNK_VERSION, 0xFFFFFFFFu) ||
        !Vesk_BehaviourParams_BTA_Base::ReadFromChunkStream(xStream))
        return false;
    // Version 0 blocks end after the base block, so a newly built object keeps false there.
    xReader.ReadBoolIfVersion(1, m_bContinueMovement);
    return true;
}

void Vesk_BehaviourParams_BTA_ExitGamescene::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTA_Base::WriteToChunkStream(xStream);
    xStream << m_bContinueMovement;
}
