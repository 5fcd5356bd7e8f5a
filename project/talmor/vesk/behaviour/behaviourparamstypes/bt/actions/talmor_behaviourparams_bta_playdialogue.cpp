/*
 * Reads and writes the parameter blocks of two behaviour tree actions. Both blocks start with a
 * version word and the base block; the dialogue action then adds its event. Each reader has to
 * take the parts in the order its writer puts them, since nothing in the stream marks where a part
 * begins.
 */
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/actions/talmor_behaviourparams_bta_playdialogue.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

TALMOR_BT_REGISTER_PARAMS(TALMOR_BT_TYPE_BTA_PLAY_DIALOGUE, Talmor_BehaviourParams_BTA_PlayDialogue)
TALMOR_BT_REGISTER_PARAMS(TALMOR_BT_TYPE_BTA_PLAYER_POST_GS2, Talmor_BehaviourParams_BTA_PlayerPostGS2)

Talmor_BehaviourParams_BTA_PlayDialogue::Talmor_BehaviourParams_BTA_PlayDialogue(u32, u32 uBehaviourType)
    : Vesk_BehaviourParams_BTA_Base(TALMOR_BT_TYPE_BTA_PLAY_DIALOGUE, uBehaviourType),
      m_xDialogueEvent(VESK_METAVALUE_SOURCE_BLACKBOARD,
                       Kelto_Any_Type(Kelto_Any_Enumeration(0, uDIALOGUE_EVENT_ENUMERATION)))
{
}

bool Talmor_BehaviourParams_BTA_PlayDialogue::IsBaseOrDerivativeOf(u32 uType) const
{
    // The base class is asked as well, so the block also answers to the types above it.
    return uType == TALMOR_BT_TYPE_BTA_PLAY_DIALOGUE || Vesk_BehaviourParams_BTA_Base::IsBaseOrDerivativeOf(uType);
}

// A version 0 block ends after the base block: the read succeeds and the event keeps its present
// value, on a fresh object the constructor's. From version 1 on, the event's own read decides the
// result.
bool Talmor_BehaviourParams_BTA_PlayDialogue::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_VersionedReader<> xReader(xStream);
    if (!Talmor_BT_ReadVersion(xReader, uCHUNK_VERSION, "Talmor_BehaviourParams_BTA_PlayDialogue") ||
        !Vesk_BehaviourParams_BTA_Base::ReadFromChunkStream(xStream))
        return false;
    // The event came with the block's second version.
    return xReader.GetVersion() < 1 || m_xDialogueEvent.ReadFromChunkStream(xStream);
}

void Talmor_BehaviourParams_BTA_PlayDialogue::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    // The current version goes out whatever version was read, so a version 0 block gains an event
    // when it is saved again.
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTA_Base::WriteToChunkStream(xStream);
    m_xDialogueEvent.WriteToChunkStream(xStream);
}

// The type argument is ignored; the base receives this action's constant.
Talmor_BehaviourParams_BTA_PlayerPostGS2::Talmor_BehaviourParams_BTA_PlayerPostGS2(u32, u32 uBehaviourType)
    : Vesk_BehaviourParams_BTA_Base(TALMOR_BT_TYPE_BTA_PLAYER_POST_GS2, uBehaviourType)
{
}

bool Talmor_BehaviourParams_BTA_PlayerPostGS2::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == TALMOR_BT_TYPE_BTA_PLAYER_POST_GS2 || Vesk_BehaviourParams_BTA_Base::IsBaseOrDerivativeOf(uType);
}

bool Talmor_BehaviourParams_BTA_PlayerPostGS2::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_Chunk_VersionedReader<> xReader(xStream);
    return Talmor_BT_ReadVersion(xReader, uCHUNK_VERSION, "Talmor_BehaviourParams_BTA_PlayerPostGS2") &&
           Vesk_BehaviourParams_BTA_Base::ReadFromChunkStream(xStream);
}

void Talmor_BehaviourParams_BTA_PlayerPostGS2::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTA_Base::WriteToChunkStream(xStream);
}
