#ifndef KELTO_SERVERNODE_GS2NODE_H
#define KELTO_SERVERNODE_GS2NODE_H

// A game-scene node: an oriented node at which AI actors play scripted game-scene
// activity. Actors register as occupiers while they stand on it and count as
// pending while they head for it; the node carries a weight per link (its splines),
// the key of the behaviour tree that actors run there (optionally a tree it owns
// inside its own chunk) and the navigation waypoint it stands on. Game-scene
// commands that level logic sends to the node go on to every occupier.

#include "kelto/independent/collections/deprecated/kelto_linklist.h"
#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/entity/locations/orientednode/kelto_servernode_orientednode.h"

class Vesk_BehaviourTree;
class Vesk_BehaviourParams;

class Kelto_ServerNode_GS2Node : public Kelto_ServerNode_OrientedNode
{
public:
    static const u32 CURRENT_CHUNK_VERSION = 9;
    static const u32 REGISTRY_LOG2_BINS = 7;
    static const u32 OLD_BLUEPRINT_TYPE_HASH = 0xCE7C09B1u;

    enum : u32
    {
        GS2_FLAG_COLLISION = 1u << 0,
        GS2_FLAG_SURFACE_TEST = 1u << 1,
        GS2_FLAG_SURFACE_TEST_ALT = 1u << 2,
        GS2_FLAG_LINK_WEIGHTS_SET = 1u << 3,
        GS2_PENDING_SHIFT = 4,
        GS2_PENDING_MASK = 0xFFu << GS2_PENDING_SHIFT,
        GS2_FLAG_RESERVED_12 = 1u << 12,
        GS2_FLAG_OWNS_TREE = 1u << 13,
        GS2_DEFAULT_FLAGS = GS2_FLAG_COLLISION,
    };
    enum : u32
    {
        PROPERTY_OCCUPIER = 0x171B2721u,
    };
    // The classification that the "Occupier" object value carries.
    static const u32 OCCUPIER_CLASSIFICATION = 2;
    // One item of KELTO_MSG_VESK_GS2_SET_LINK_WEIGHT: u32 spline GUID, u8 apply flag,
    // three bytes of padding, f32 weight.
    static const u32 LINK_WEIGHT_ITEM_BYTES = 12;

    Kelto_ServerNode_GS2Node(u32 uGuid, u16 usClassification = 80);
    ~Kelto_ServerNode_GS2Node() override;

    bool HandleMessage(Kelto_Message* pxMessage) override;
    bool IsClassification(u16 usClassification) override;
    bool GetProperty(u32 uPropertyID, Kelto_Any_Type& rxOut, const Kelto_Any_Type& xArgument) override;
    void EnumerateProperties(Kelto_PropertySink& rxSink) override;
    void RenderDebugInfo() override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    bool IsFree() override;

    void EnterNode(u32 uActorGuid);
    void ExitNode(u32 uActorGuid);
    void IncPendingCount();
    void DecPendingCount();
    u32 GetPendingCount() const { return (m_uGS2NodeFlags & GS2_PENDING_MASK) >> GS2_PENDING_SHIFT; }
    u32 GetNumberLinks() const { return Kelto_ServerNode_OrientedNode::GetNumberLinks(); }
    f32 GetLinkWeight(u32 uLink) const;
    Vesk_BehaviourTree* GetBehaviourTree() const;
    Vesk_BehaviourParams* GetOwnBehaviourTreeRoot() const;
    void SetWaypointID(u16 usWaypointID) { m_uWaypointID = usWaypointID; }
    u16 GetWaypointID() const { return m_uWaypointID; }
    u32 GetGS2NodeFlags() const { return m_uGS2NodeFlags; }
    u32 GetBehaviourTreeKey() const { return m_uBehaviourTreeKey; }
    bool OwnsBehaviourTree() const { return (m_uGS2NodeFlags & GS2_FLAG_OWNS_TREE) != 0; }
    // Bit 2 when asked with true, bit 1 with false.
    bool GetSurfaceTest(bool bAlternative) const
    {
        return (m_uGS2NodeFlags & (bAlternative ? GS2_FLAG_SURFACE_TEST_ALT : GS2_FLAG_SURFACE_TEST)) != 0;
    }
    bool GetCollision() const { return (m_uGS2NodeFlags & GS2_FLAG_COLLISION) != 0; }
    const Kelto_LinkList<u32>& GetOccupierGuids() const { return m_xOccupierGuids; }

    static Kelto_Entity_Server* Create(u32 uGuid);
    static Kelto_ServerNode_GS2Node* FindByGUID(u32 uGuid);
    static Kelto_HashedList<Kelto_ServerNode_GS2Node>& GetList();
    // The "GS2" entity debug option: every game-scene node, then every game-scene spline.
    static void RenderAllDebugInfo();

    // Open to the game-scene behaviours for reading.
    Kelto_LinkList<u32> m_xOccupierGuids;

protected:
    // The node's own messages (its tree, the relays, the link weights), without the
    // node base's handler.
    bool HandleGS2NodeMessage(Kelto_Message* pxMessage);
    void HandleSetLinkWeight(const Kelto_Message* pxMessage);
    void ReleaseOwnedTree();
    void ReleaseLinkWeights();

    u32 m_uGS2NodeFlags;
    f32* m_pfLinkWeights;
    // The length of m_pfLinkWeights: the link count when the weights were read. A later
    // read of the node base part alone may change the link count without them.
    u32 m_uNumLinkWeights;
    u32 m_uBehaviourTreeKey;
    u16 m_uWaypointID;
};

#endif
