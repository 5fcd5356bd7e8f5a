#ifndef TALMOR_SERVERNODE_GS2ATTRACTOR_H
#define TALMOR_SERVERNODE_GS2ATTRACTOR_H

// The game's game-scene attractor: the engine attractor joined with the game's
// game-scene node around one node part. Its pulse also attracts a named actor
// looked up among the game's actors.

#include "kelto/independent/entity/locations/gs2/kelto_servernode_gs2attractor.h"
#include "project/talmor/game/independent/entity/locations/gs2/talmor_servernode_gs2node.h"

class Talmor_ServerNode_GS2Attractor : public Kelto_ServerNode_GS2Attractor, public Talmor_ServerNode_GS2Node
{
public:
    static const s32 CURRENT_GAME_VERSION = 0;
    static const u32 REGISTRY_LOG2_BINS = 5;

    Talmor_ServerNode_GS2Attractor(u32 uGuid, u16 usClassification = 82);
    ~Talmor_ServerNode_GS2Attractor() override;

    bool HandleMessage(Kelto_Message* pxMessage) override;
    void Update() override { Kelto_ServerNode_GS2Attractor::Update(); }
    bool IsClassification(u16 usClassification) override;
    void OnActivated() override { Kelto_ServerNode_GS2Attractor::OnActivated(); }
    void OnDeactivated() override { Kelto_ServerNode_GS2Attractor::OnDeactivated(); }
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    void Pulse() override;

    static Kelto_Entity_Server* Create(u32 uGuid);
    static Talmor_ServerNode_GS2Attractor* FindByGUID(u32 uGuid);
    static Kelto_HashedList<Talmor_ServerNode_GS2Attractor>& GetList();
};

#endif
