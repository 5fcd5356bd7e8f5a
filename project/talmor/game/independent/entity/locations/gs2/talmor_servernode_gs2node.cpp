/*
 * Keeps game-scene nodes in a shared list keyed by GUID and streams them behind a game version
 * word. The reader tells two record layouts apart by their first word, and for the newer one the
 * object's exact class decides whether the engine's data follows. Reader and writer make the same
 * class test, so a change to one needs the other.
 */
#include "project/talmor/game/independent/entity/locations/gs2/talmor_servernode_gs2node.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/network/kelto_message.h"

Talmor_ServerNode_GS2Node::Talmor_ServerNode_GS2Node(u32 uGuid, u16 usClassification)
    : Kelto_ServerNode_GS2Node(uGuid, usClassification)
{
    GetList().AddToList(this, true);
}

Talmor_ServerNode_GS2Node::~Talmor_ServerNode_GS2Node()
{
    // An unlisted node must not take out another that holds the same GUID, so the entry is
    // compared with this object first.
    if (GetList().FindEntity(GetGuid(), false) == this)
        GetList().RemoveFromList(this);
}

Kelto_Entity_Server* Talmor_ServerNode_GS2Node::Create(u32 uGuid)
{
    return KELTO_NEW Talmor_ServerNode_GS2Node(uGuid, KeltoEntityClass_GS2Node);
}

Kelto_HashedList<Talmor_ServerNode_GS2Node>& Talmor_ServerNode_GS2Node::GetList()
{
    static Kelto_HashedList<Talmor_ServerNode_GS2Node> s_xList(REGISTRY_LOG2_BINS);
    return s_xList;
}

Talmor_ServerNode_GS2Node* Talmor_ServerNode_GS2Node::FindByGUID(u32 uGuid)
{
    return GetList().FindEntity(uGuid, true);
}

bool Talmor_ServerNode_GS2Node::IsClassification(u16 usClassification)
{
    return usClassification == KeltoEntityClass_GS2Node || Kelto_ServerNode_GS2Node::IsClassification(usClassification);
}

void Talmor_ServerNode_GS2Node::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    // Records written before the game wrapped them start with the engine's version.
    if (xStream.PeekU32() < CURRENT_GAME_VERSION)
    {
        // The word was peeked, not consumed, so the engine's reader still finds it; a first word
        // of 3 takes this path.
        Kelto_ServerNode_GS2Node::ReadFromChunkStream(xStream);
        return;
    }
    u32 uVersion = 0;
    xStream >> uVersion;
    // An exact match, because IsClassification() also accepts an attractor, which reads the node's
    // data through its own record.
    if (GetClassification() == KeltoEntityClass_GS2Node)
        Kelto_ServerNode_GS2Node::ReadFromChunkStream(xStream);
    KELTO_ASSERTF(uVersion <= CURRENT_GAME_VERSION,
                  "Talmor_ServerNode_GS2Node::ReadFromChunkStream - unhandled chunk version (%u)", uVersion);
}

void Talmor_ServerNode_GS2Node::WriteToChunkStream(Kelto_Chunk_Stream& xStream)
{
    const s32 iVersion = CURRENT_GAME_VERSION;
    xStream << iVersion;
    if (GetClassification() == KeltoEntityClass_GS2Node)
        Kelto_ServerNode_GS2Node::WriteToChunkStream(xStream);
}
