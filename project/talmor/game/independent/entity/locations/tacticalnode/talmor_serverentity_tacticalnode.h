#ifndef TALMOR_SERVERENTITY_TACTICALNODE_H
#define TALMOR_SERVERENTITY_TACTICALNODE_H

// A node of the tactical graph that the AI's combat route planning searches:
// it lists the tactical nodes it links to, and a second list of GUIDs that is
// kept and saved with it.

#include "kelto/independent/collections/deprecated/kelto_list.h"
#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/entity/locations/kelto_serverentity_node.h"

static const u16 TALMOR_ENTITYCLASS_TACTICALNODE = 32783;

class Talmor_ServerEntity_TacticalNode : public Kelto_ServerEntity_Node
{
public:
    static const s32 CURRENT_GAME_VERSION = 2;
    static const u32 REGISTRY_LOG2_BINS = 3;

    Talmor_ServerEntity_TacticalNode(u32 uGuid, u16 usClassification = TALMOR_ENTITYCLASS_TACTICALNODE);
    ~Talmor_ServerEntity_TacticalNode() override;

    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;

    u32 GetNumLinkedNodes() const { return m_xLinkedTacticalNodeGuids.GetCount(); }
    // In list order; 999 beyond the count.
    u32 GetLinkedNodeGuid(u32 uIndex) const { return GuidAt(m_xLinkedTacticalNodeGuids, uIndex); }
    // For walking the links in order without counting from the first each time.
    const Kelto_List<u32>& GetLinkedNodeGuids() const { return m_xLinkedTacticalNodeGuids; }
    u32 GetNumSecondaryNodes() const { return m_xSecondaryNodeGuids.GetCount(); }
    u32 GetSecondaryNodeGuid(u32 uIndex) const { return GuidAt(m_xSecondaryNodeGuids, uIndex); }

    static Kelto_Entity_Server* Create(u32 uGuid);
    static Talmor_ServerEntity_TacticalNode* FindByGUID(u32 uGuid);
    static Kelto_HashedList<Talmor_ServerEntity_TacticalNode>& GetList();

private:
    static u32 GuidAt(const Kelto_List<u32>& rxList, u32 uIndex);
    // Each GUID goes to the front, so the list holds the reverse of the stored order.
    static bool ReadGuidList(Kelto_Chunk_Stream& xStream, Kelto_List<u32>& rxList);
    static void WriteGuidList(Kelto_Chunk_Stream& xStream, const Kelto_List<u32>& rxList);

    // Each GUID lives in a list node of its own, owned by the list.
    Kelto_List<u32> m_xLinkedTacticalNodeGuids;
    Kelto_List<u32> m_xSecondaryNodeGuids;
};

#endif
