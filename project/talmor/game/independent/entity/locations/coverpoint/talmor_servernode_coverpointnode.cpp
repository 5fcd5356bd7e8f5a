/*
 * Runs the engine's cover point under the game's own class, answers two extra properties for tools
 * and puts a game version word in front of the engine's record. Requests that the code here does
 * not settle pass on to the engine class. Reader and writer have to keep one order, version word
 * first, or a saved record no longer reads back in step.
 */
#include "project/talmor/game/independent/entity/locations/coverpoint/talmor_servernode_coverpointnode.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/core/maths/kelto_maths.h"

namespace
{
const u32 uPROPERTY_KIND = 3;
const u32 uPROPERTY_READ_ONLY = 1;
} // namespace

Talmor_ServerNode_CoverpointNode::Talmor_ServerNode_CoverpointNode(u32 uGuid, u16 usClassification)
    : Kelto_ServerNode_Coverpoint(uGuid, usClassification)
{
}

Kelto_Entity_Server* Talmor_ServerNode_CoverpointNode::Create(u32 uGuid)
{
    return KELTO_NEW Talmor_ServerNode_CoverpointNode(uGuid, TALMOR_ENTITYCLASS_COVERPOINTNODE);
}

bool Talmor_ServerNode_CoverpointNode::IsClassification(u16 usClassification)
{
    return usClassification == TALMOR_ENTITYCLASS_COVERPOINTNODE ||
           Kelto_ServerNode_Coverpoint::IsClassification(usClassification);
}

bool Talmor_ServerNode_CoverpointNode::GetProperty(u32 uPropertyID, Kelto_Any_Type& rxOut,
                                                   const Kelto_Any_Type& xArgument)
{
    switch (uPropertyID)
    {
    case PROPERTY_IS_LOW_COVER: rxOut = IsLowCover(); return true;
    case PROPERTY_REVERSED_ORIENTATION:
    {
        // The debug tools show the way out of cover: the node turned half about the down axis.
        Kelto_Quat xHalfTurn;
        // A half turn lands on the same orientation whichever way its axis points, so the minus
        // sign on y has no effect on the facing shown.
        xHalfTurn.FromAxisAngle(Kelto_Maths::Pi, Kelto_Vector_3(0.0f, -1.0f, 0.0f));
        rxOut = Kelto_Any_Type(GetOrientationQuat() * xHalfTurn);
        return true;
    }
    default: return Kelto_ServerNode_Coverpoint::GetProperty(uPropertyID, rxOut, xArgument);
    }
}

void Talmor_ServerNode_CoverpointNode::EnumerateProperties(Kelto_PropertySink& rxSink)
{
    Kelto_ServerNode_Coverpoint::EnumerateProperties(rxSink);
    rxSink.AddProperty(PROPERTY_IS_LOW_COVER, Kelto_Any_Type(IsLowCover()), uPROPERTY_KIND, uPROPERTY_READ_ONLY,
                       "is Low Cover", "Is the Cover Point Low Cover");
}

void Talmor_ServerNode_CoverpointNode::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    // Every record carries the game version; no value is refused.
    u32 uVersion = 0;
    // Read just to move the stream past the word; left in place, the engine's reader would take it
    // for the start of its own data.
    xStream >> uVersion;
    Kelto_ServerNode_Coverpoint::ReadFromChunkStream(xStream);
}

void Talmor_ServerNode_CoverpointNode::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    const s32 iVersion = CURRENT_GAME_VERSION;
    xStream << iVersion;
    Kelto_ServerNode_Coverpoint::WriteToChunkStream(xStream);
}
