#ifndef TALMOR_SERVERNODE_GS2NODE_H
#define TALMOR_SERVERNODE_GS2NODE_H

// The game's game-scene node, registered under the engine's class so that every
// game-scene node of a level is a game object. Its record wraps the engine's in a
// game version word of 1000000 and up; an attractor's wrapper holds only that word,
// because the attractor's own record already carries the node.

#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/entity/locations/gs2/kelto_servernode_gs2node.h"

class Talmor_ServerNode_GS2Node : public virtual Kelto_ServerNode_GS2Node
{
public:
    static const u32 CURRENT_GAME_VERSION = 1000000;
    static const u32 REGISTRY_LOG2_BINS = 7;

    Talmor_ServerNode_GS2Node(u32 uGuid, u16 usClassification = 80);
    ~Talmor_ServerNode_GS2Node() override;

    bool IsClassification(u16 usClassification) override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;

    static Kelto_Entity_Server* Create(u32 uGuid);
    static Talmor_ServerNode_GS2Node* FindByGUID(u32 uGuid);
    static Kelto_HashedList<Talmor_ServerNode_GS2Node>& GetList();
};

#endif
