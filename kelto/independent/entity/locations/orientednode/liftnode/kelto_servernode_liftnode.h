#ifndef KELTO_SERVERNODE_LIFTNODE_H
#define KELTO_SERVERNODE_LIFTNODE_H

// A stop on a lift's route. Lift splines run from one lift node to another; the lift
// asks each node it reaches whether to stop there and tells it when it arrives and
// leaves, which fires the node's events for level logic. Level logic switches the stop
// flag with KELTO_MSG_LIFT_NODE_SETFLAGS.

#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/entity/locations/orientednode/kelto_servernode_orientednode.h"

class Kelto_ServerNode_LiftNode : public Kelto_ServerNode_OrientedNode
{
public:
    static const s32 CURRENT_CHUNK_VERSION = 0;
    static const u32 REGISTRY_LOG2_BINS = 7;

    enum : u32
    {
        // Bits 1 and 2 and the rest belong to the editor: kept and written back.
        LIFT_NODE_FLAG_STOP = 1u << 0,
    };
    // Bits of the KELTO_MSG_LIFT_NODE_SETFLAGS command word.
    enum : u32
    {
        SETFLAGS_SET_STOP = 1u << 0,
        SETFLAGS_CLEAR_STOP = 1u << 1,
    };
    enum : u16
    {
        EVENT_LIFT_ARRIVED_FLAGGED = 353,
    };

    Kelto_ServerNode_LiftNode(u32 uGuid, u16 usClassification = 63);
    ~Kelto_ServerNode_LiftNode() override;

    bool HandleMessage(Kelto_Message* pxMessage) override;
    bool IsClassification(u16 usClassification) override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;

    bool ShouldStop() const { return (m_uLiftNodeFlags & LIFT_NODE_FLAG_STOP) != 0; }
    void OnLiftArrived(bool bFlag);
    void OnLiftLeft();
    u32 GetLiftNodeFlags() const { return m_uLiftNodeFlags; }

    static Kelto_Entity_Server* Create(u32 uGuid);
    // The lift node of that GUID, not marked for destruction.
    static Kelto_ServerNode_LiftNode* FindByGUID(u32 uGuid);
    static Kelto_HashedList<Kelto_ServerNode_LiftNode>& GetList();

protected:
    u32 m_uLiftNodeFlags;
};

#endif
