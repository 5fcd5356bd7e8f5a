/*
 * Saves and loads a decorator's block whose last part is a blackboard that may be absent. Two free
 * functions handle that part as a flag followed, when set, by the blackboard's record; the class's
 * stream methods call them after the version and the base block. The parameters own the
 * blackboard: a reload replaces it and the destructor deletes it.
 */
#include "project/vesk/behaviour/behaviourparamstypes/bt/decorators/vesk_behaviourparams_btd_blackboard.h"

#include "kelto/independent/blackboard/kelto_blackboard.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

bool Vesk_BTD_ReadOptionalBlackboard(Kelto_Chunk_Stream& xStream, Kelto_Blackboard*& rpxBlackboard)
{
    // The old blackboard goes before anything is read, so a second load neither leaks it nor keeps
    // it when the flag is false.
    delete rpxBlackboard;
    rpxBlackboard = nullptr;
    bool bHasBlackboard = false;
    xStream >> bHasBlackboard;
    if (!bHasBlackboard)
        return true;
    Kelto_Blackboard* pxBlackboard = new Kelto_Blackboard();
    if (!pxBlackboard->ReadFromChunkStream(xStream))
    {
        delete pxBlackboard;
        return false;
    }
    // Handed over only after a full read, so the caller's pointer stays null on failure.
    rpxBlackboard = pxBlackboard;
    return true;
}

void Vesk_BTD_WriteOptionalBlackboard(Kelto_Chunk_Stream& xStream, const Kelto_Blackboard* pxBlackboard)
{
    const bool bHasBlackboard = pxBlackboard != nullptr;
    xStream << bHasBlackboard;
    if (bHasBlackboard)
        pxBlackboard->WriteToChunkStream(xStream);
}

Vesk_BehaviourParams_BTD_Blackboard::~Vesk_BehaviourParams_BTD_Blackboard()
{
    delete m_pxBlackboard;
}

bool Vesk_BehaviourParams_BTD_Blackboard::IsBaseOrDerivativeOf(u32 uType) const
{
    return uType == VESK_BT_TYPE_BTD_BLACKBOARD || Vesk_BehaviourParams_BTD_Base::IsBaseOrDerivativeOf(uType);
}

bool Vesk_BehaviourParams_BTD_Blackboard::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    u32 uVersion = 0;
    if (!Vesk_BT_ReadVersion(xStream, uCHUNK_VERSION, "Vesk_BehaviourParams_BTD_Blackboard", uVersion) ||
        !Vesk_BehaviourParams_BTD_Base::ReadFromChunkStream(xStream))
        return false;
    return Vesk_BTD_ReadOptionalBlackboard(xStream, m_pxBlackboard);
}

void Vesk_BehaviourParams_BTD_Blackboard::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    xStream << uCHUNK_VERSION;
    Vesk_BehaviourParams_BTD_Base::WriteToChunkStream(xStream);
    Vesk_BTD_WriteOptionalBlackboard(xStream, m_pxBlackboard);
}
