#ifndef TALMOR_SERVERNODE_COVERPOINTNODE_H
#define TALMOR_SERVERNODE_COVERPOINTNODE_H

// The game's cover point: the engine's, under the game's class, with the
// low-cover flag and the facing out of cover shown to the debug tools.

#include "kelto/independent/entity/locations/orientednode/coverpointnode/kelto_servernode_coverpoint.h"

static const u16 TALMOR_ENTITYCLASS_COVERPOINTNODE = 32773;

class Talmor_ServerNode_CoverpointNode : public Kelto_ServerNode_Coverpoint
{
public:
    static const s32 CURRENT_GAME_VERSION = 0;

    enum : u32
    {
        PROPERTY_IS_LOW_COVER = 0x5588B123u,
        PROPERTY_REVERSED_ORIENTATION = 0x359CD9F5u,
    };

    Talmor_ServerNode_CoverpointNode(u32 uGuid, u16 usClassification = TALMOR_ENTITYCLASS_COVERPOINTNODE);
    ~Talmor_ServerNode_CoverpointNode() override {}

    bool IsClassification(u16 usClassification) override;
    bool GetProperty(u32 uPropertyID, Kelto_Any_Type& rxOut, const Kelto_Any_Type& xArgument) override;
    void EnumerateProperties(Kelto_PropertySink& rxSink) override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;

    static Kelto_Entity_Server* Create(u32 uGuid);
};

#endif
