/*
 * Builds container records byte by byte, reads them into server container entities and checks what
 * those entities then hold, write, draw, send and block. The fixture starts a test server,
 * registers a small set of container definitions and installs two doubles, one for the waypoint
 * graph and one for the client side, which the entities under test reach through global hooks.
 * Tests fill the doubles first, then make an entity, then call it and compare its state with what
 * the doubles counted. Because the hooks, the definition set and the physics are global, the
 * set-up and tear-down order matters and tests that change other globals put them back.
 */
#include "kelto/independent/entity/container/kelto_serverentity_container.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <array>
#include <set>
#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_entity.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance.h"
#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/core/events/kelto_event.h"
#include "kelto/independent/core/maths/kelto_staticbvh.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_waypointblocker.h"
#include "kelto/independent/entity/container/kelto_cliententity_container.h"
#include "kelto/independent/entity/container/kelto_containerinterface_clientinstance.h"
#include "kelto/independent/entity/container/kelto_containerphysicsblock.h"
#include "kelto/independent/entity/container/kelto_container_brainowner.h"
#include "kelto/independent/entity/container/kelto_containerstate.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/kelto_entityclass_registry.h"
#include "kelto/independent/entity/kelto_staticmessage.h"
#include "kelto/independent/entity/kelto_staticmessageblock.h"
#include "kelto/independent/entity/physicalobject/kelto_waypointlinkgraph.h"
#include "kelto/independent/entity/physicalobject/kelto_cliententity_physicalobject.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "kelto/independent/volume/kelto_volume.h"
#include "project/vesk/core/vesk_brain.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/entity/container/container_test_support.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"

namespace sec_test
{
typedef Kelto_ServerEntity_Container Container;
typedef Kelto_Vector_3 V;
// A directed link: the waypoint it starts from and the index of the link in that waypoint's own
// list. The same connection seen from its far end is another Link, so one two-way connection gives
// two keys.
typedef std::pair<u16, u16> Link;

const u32 ROOT = 0x51A79E40u;
const u32 MESH = 0x51A79E41u;
const u32 BLOCKER = 0x51A79E42u;
const u32 HEALTH = 0x51A79E43u;
const u32 OTHER_ROOT = 0x51A79E44u;
const u32 MESH_B = 0x51A79E45u;
const u32 LONE_MESH = 0x51A79E46u;
const u32 FOUR_INPUTS = 0x51A79E47u;
const u32 BANK = 0x51A79E4Fu;
// First GUID of the level containers made here. Tests that need more entities count up from it,
// which keeps them far below 10000000, where RunTimeCreationOnTheServerOnly expects run-time GUIDs
// to start.
const u32 GUID = 9800;
const u32 S_ON = Kelto_ContainerState::uON_STATE_HASH;

// Writes a list as the definitions' reader takes it: the list version 1, the number of items, then
// the hashes. An empty list is still two words long, so it cannot be left out of a record.
void WriteHashList(Kelto_Chunk_Stream& s, const std::vector<u32>& au)
{
    s << (u32)1 << (u32)au.size();
    for (u32 u : au)
        s << u;
}

// A collection without states: its children take its inputs as they are.
void AddEntityCollection(u32 uHash, const std::vector<u32>& auChildren, u32 uNumInputs = 1)
{
    std::vector<u8> auc = container_test::Bytes([&](Kelto_Chunk_Stream& s) {
        s << (s32)4 << 0u;
        WriteHashList(s, auChildren);
        s << (u32)1 << 0u;
        WriteHashList(s, {});
        s << (s32)1 << 0u << uNumInputs;
        container_test::WriteBase(s, uHash);
    });
    // The pointer owns the definition until the system has accepted it. If AddContainer fails, the
    // ASSERT returns and the definition is deleted here; release() comes after it so that a
    // registered one is not deleted under the system.
    std::unique_ptr<Kelto_Container_Collection> px =
        container_test::ReadPart<Kelto_Container_Collection>(KeltoContainerClass_Collection, auc);
    ASSERT_TRUE(px);
    px->SetDefinitionVersion(1);
    ASSERT_TRUE(Kelto_Container_System::AddContainer(px.get()));
    px.release();
}

// Registers a part and hands back the registered object, so that a test can change its flags or
// volumes afterwards. The cast is unchecked: the classification passed in has to belong to T.
template <class T>
T* AddEntityKind(u32 uClassification, u32 uHash)
{
    EXPECT_TRUE(container_test::AddPart(uClassification, uHash));
    return static_cast<T*>(Kelto_Container_System::FindContainer(uHash));
}

// The server entity's record field by field, as an exporter of that version wrote it.
struct RecordFields
{
    u32 uVersion = 11;
    u32 uHash = ROOT;
    // Written from version 6 on, as a count and its items. Versions 1 to 5 write uSingleInput
    // instead, and version 0 writes no input.
    std::vector<u32> auInputs = {S_ON};
    u32 uSingleInput = S_ON;
    // Used by versions 2 and 3 alone; in the other versions a value here has no effect on the
    // bytes.
    s32 iLegacyPairs = 0;
    // Two words for one link block: the part's unique ID, then the waypoint in the upper half and
    // the link index in the lower half. 0x00030001 is waypoint 3, link 1.
    std::vector<std::array<u32, 2>> axLinks;
    u32 uLinkListVersion = 1;
    u32 uIgnoredPairs = 0;
    bool bBrain = false;
    bool bExternal = false;
    bool bClientA = false;
    bool bClientB = false;
    // The server entity part's event table: event ID and message block.
    std::vector<std::pair<u16, u16>> axEvents;
    // Counts written with no items after them.
    u32 uForcedInputCount = 0xFFFFFFFFu;
    // Zero means not forced for this count and the next, while uForcedInputCount uses 0xFFFFFFFF
    // for that. A forced input count of zero can therefore be written, a forced zero here cannot.
    u32 uForcedIgnored = 0;
    u32 uForcedLinks = 0;
};

// Writes the fields in the order the entity reads them, each behind the version that introduced
// it. The order is not the order of the versions: the version 10 link list stands before the
// version 3 tree and the version 5 pairs. A new field has to go in at its place in the stream, not
// at the end of this function.
std::vector<u8> Record(const RecordFields& r)
{
    return container_test::Bytes([&](Kelto_Chunk_Stream& s) {
        s << r.uVersion;
        // The server entity part: version 6, no blueprint, active, freezable, no events.
        s << (s32)6 << 0u << 0u << (u8)1 << (u8)1 << true << (s32)r.axEvents.size();
        for (const auto& x : r.axEvents)
            s << x.first << x.second;
        s << r.uHash << V(1.0f, 2.0f, 3.0f) << Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
        if (r.uVersion >= 6)
        {
            // The forced count replaces the number alone; the loop below still writes the real
            // items. A forced record thus announces more than it holds.
            s << (r.uForcedInputCount != 0xFFFFFFFFu ? r.uForcedInputCount : (u32)r.auInputs.size());
            for (u32 u : r.auInputs)
                s << u;
        }
        else if (r.uVersion >= 1)
            s << r.uSingleInput;
        // Each legacy pair is a position of 12 bytes and a quaternion of 16. The position (9, 9,
        // 9) differs from the base position (1, 2, 3), so a reader that mixed the two up would
        // show it.
        if (r.uVersion == 2 || r.uVersion == 3)
        {
            s << r.iLegacyPairs;
            for (s32 i = 0; i < r.iLegacyPairs; ++i)
                s << V(9.0f, 9.0f, 9.0f) << Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
        }
        if (r.uVersion >= 10)
        {
            s << r.uLinkListVersion << (r.uForcedLinks ? r.uForcedLinks : (u32)r.axLinks.size());
            // The packed word is split into two 16-bit values, so an entry takes 8 bytes: the part
            // ID, the waypoint and the link index.
            for (const auto& a : r.axLinks)
                s << a[0] << (u16)(a[1] >> 16) << (u16)(a[1] & 0xFFFF);
        }
        // From version 3 the part tree's own record stands here, in these tests a single zero. The
        // entity has a server instance after reading versions 3 and up, and none after versions 0
        // to 2.
        if (r.uVersion >= 3)
            s << (s32)0;
        if (r.uVersion >= 5)
        {
            s << (r.uForcedIgnored ? r.uForcedIgnored : r.uIgnoredPairs);
            for (u32 u = 0; u < r.uIgnoredPairs; ++u)
                s << (u16)1 << (u16)2;
        }
        // The normal comes first and the point second. Most tests look at the point (4, 5, 6) to
        // learn whether reading got past the variable-length lists in front of it.
        if (r.uVersion >= 7)
            s << V(0.0f, 0.0f, 1.0f) << V(4.0f, 5.0f, 6.0f);
        // Just the flag is written, with no brain bytes after it. A record with bBrain set
        // therefore has the external control flag where the brain's record would start, which the
        // refusing-brain tests make use of.
        if (r.uVersion >= 8)
            s << r.bBrain;
        if (r.uVersion >= 9)
            s << r.bExternal;
        if (r.uVersion >= 11)
            s << r.bClientA << r.bClientB;
    });
}

// Reads the bytes into the entity; answers the bytes left unread.
u32 ReadInto(Container& rxEntity, const std::vector<u8>& auc)
{
    container_test::Reader xReader(auc);
    rxEntity.ReadFromChunkStream(xReader.m_xStream);
    // Zero does not show that the whole record was understood. An entity that refuses a count, or
    // gets no brain, also leaves nothing unread, so tests check a later field such as the plane
    // point or the external control flag as well.
    return xReader.m_xStream.GetBytesLeft();
}

std::vector<u8> Written(Container& rxEntity)
{
    return container_test::Bytes([&](Kelto_Chunk_Stream& s) { rxEntity.WriteToChunkStream(s); });
}

// A waypoint graph: positions, offset vectors and links, one tree node whose leaves hold every
// waypoint, and the block counts.
class GraphDouble : public Kelto_WaypointLinkGraph
{
public:
    // The ID given back is the index in the vector, so the first waypoint is 0. Waypoints are not
    // removed, which keeps earlier IDs valid.
    u16 Add(const V& xPosition, const V& xOffset = V(0.0f, 1.0f, 0.0f))
    {
        m_axWaypoints.push_back({xPosition, xOffset, {}});
        return static_cast<u16>(m_axWaypoints.size() - 1);
    }
    // Adds the connection to both waypoints, so a mesh across it yields two link blocks. Tests
    // that want a one-way link push to ausLinks themselves. The link index is the position in that
    // list: a first connection has index 0.
    void Connect(u16 a, u16 b)
    {
        m_axWaypoints[a].ausLinks.push_back(b);
        m_axWaypoints[b].ausLinks.push_back(a);
    }
    // Has to run after the last Add, because the leaf holds the number of waypoints at this
    // moment; one added later would not be found through the tree.
    void BuildTree()
    {
        const Kelto_Bounding_Box xAll(-1000.0f, 1000.0f, -1000.0f, 1000.0f, -1000.0f, 1000.0f);
        for (int j = 0; j < 4; ++j)
            m_xRoot.SetChildEmpty(j);
        // The leaf packs the first waypoint in the upper bits and the number in the low 8 bits.
        // With four waypoints the value is 4: start at 0, take 4. Above 255 waypoints the number
        // would spill into the start.
        m_xRoot.SetChild(0, xAll, (0u << 8) | (u32)m_axWaypoints.size());
    }
    bool GetWaypoint(u16 usID, V& rxPosition, V& rxOffset, u32& ruNumLinks) const override
    {
        // An ID out of range answers false and leaves the outputs as they were. GetLinkTarget
        // below makes no such check, so its caller has to stay within the number of links given
        // here.
        if (usID >= m_axWaypoints.size())
            return false;
        rxPosition = m_axWaypoints[usID].xPosition;
        rxOffset = m_axWaypoints[usID].xOffset;
        ruNumLinks = (u32)m_axWaypoints[usID].ausLinks.size();
        return true;
    }
    u16 GetLinkTarget(u16 usID, u32 uLink) const override { return m_axWaypoints[usID].ausLinks[uLink]; }
    bool IsLinkBlocked(u16 usID, u32 uLink) const override { return Count(usID, (u16)uLink) > 0; }
    // Keeps a signed count for each directed link, starting from zero at its first use. A removal
    // without an earlier block would make it negative and so show up in a comparison with zero,
    // where a plain blocked flag would hide it.
    void ChangeConnectionBlockCount(u16 usID, u16 usLink, bool bAdd) override
    {
        m_axCounts[Link(usID, usLink)] += bAdd ? 1 : -1;
        // Counts the calls, adding and removing alike. Zero here proves that the graph was left
        // alone, which a count that went up and down again could not.
        ++m_uChanges;
    }
    f32 GetClearance() const override { return 0.5f; }
    const Kelto_StaticBVH_Node* GetWaypointBVHNodes(u32& ruNumNodes) const override
    {
        // An empty graph gives no nodes and a null pointer. Otherwise the single root is handed
        // out, whose contents are valid after BuildTree.
        ruNumNodes = m_axWaypoints.empty() ? 0 : 1;
        return m_axWaypoints.empty() ? nullptr : &m_xRoot;
    }
    int Count(u16 usID, u16 usLink) const
    {
        // Looks the link up without adding it, so that asking for a count leaves the map
        // unchanged. A link that was not touched counts as zero.
        const auto it = m_axCounts.find(Link(usID, usLink));
        return it == m_axCounts.end() ? 0 : it->second;
    }

    struct Waypoint
    {
        V xPosition;
        V xOffset;
        std::vector<u16> ausLinks;
    };
    std::vector<Waypoint> m_axWaypoints;
    std::map<Link, int> m_axCounts;
    u32 m_uChanges = 0;
    Kelto_StaticBVH_Node m_xRoot;
};

// The client container entities: their physics entries and blocking parts by GUID and ID.
class ClientSideDouble : public Kelto_ServerEntity_Container_ClientSide
{
public:
    // False and an empty list are different answers: false says that this GUID has no client
    // container, true with no entries says that it has one without bodies.
    // UpdateFollowsThePhysicsAndTheTimer relies on the second.
    bool GetPhysicsEntries(u32 uGuid, std::vector<PhysicsEntry>& rax) override
    {
        const auto it = m_xPhysics.find(uGuid);
        if (it == m_xPhysics.end())
            return false;
        rax = it->second;
        return true;
    }
    bool GetBlockingParts(u32 uGuid, Kelto_Container_UniqueID uID, std::vector<BlockingPart>& rax) override
    {
        const auto it = m_xParts.find({uGuid, uID});
        if (it == m_xParts.end())
            return false;
        rax = it->second;
        return true;
    }
    // No part has an animation time and no client instance is found, whatever the GUID, so
    // behaviour that needs either falls to the entity's own handling of a missing one.
    bool GetMeshAnimationTime(u32, Kelto_Container_UniqueID, f32&) override { return false; }
    const Kelto_ClientContainerInstance* FindClientInstance(u32, Kelto_Container_UniqueID) override { return nullptr; }

    std::map<u32, std::vector<PhysicsEntry>> m_xPhysics;
    std::map<std::pair<u32, u32>, std::vector<BlockingPart>> m_xParts;
};

// A 2 x 2 x 2 box about the body's position.
Kelto_CollisionObject_Box s_xBox(-1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f);

// A container whose game hook is seen, and whose brain can be refused.
class SeenContainer : public Container
{
public:
    explicit SeenContainer(u32 uGuid) : Container(uGuid) {}
    // Records the request and does not call the base, so blocks that go through this hook do not
    // reach the graph double. Tests can tell the two routes apart: a hooked block appears in
    // m_axHooks, a direct one in the graph's counts.
    void ApplyWaypointLinkBlock(const Kelto_Container_LinkBlock& x, u32, const Kelto_Container*, bool bBlock) override
    {
        m_axHooks.push_back({Link(x.m_usWaypointID, x.m_usLinkIndex), bBlock});
    }
    // Defined after RecordingBrain, since it has to create one and needs the complete type.
    Vesk_Brain* CreateBrain() override;
    std::vector<std::pair<Link, bool>> m_axHooks;
    // Both switches are looked at inside CreateBrain, so they have to be set before
    // CreateAndInitialiseBrain or before a record with a brain is read.
    bool m_bRefuseBrain = false;
    bool m_bRecordingBrain = false;
};

// Records the messages posted to it, with whether its container was in the updatable list then,
// and answers one property itself.
class RecordingBrain : public Vesk_Brain
{
public:
    RecordingBrain(Vesk_BrainOwner* pxOwner, Container& rxEntity) : Vesk_Brain(pxOwner), m_rxEntity(rxEntity) {}
    bool HandleMessage(const Kelto_Message* pxMessage) override
    {
        // Takes the list membership at the moment of the message, not at the end of the call. That
        // is what lets a test prove whether the message came before or after the entity left or
        // joined the list.
        m_axSeen.push_back({pxMessage->GetID(), m_rxEntity.IsInUpdatableList()});
        EXPECT_EQ(pxMessage->GetFromGuid(), m_rxEntity.GetGuid());
        EXPECT_EQ(pxMessage->GetToGuid(), m_rxEntity.GetGuid());
        return true;
    }
    // Answers the position with a value no test places a container at, so the brain's answer
    // cannot be taken for the entity's. False for the other properties passes the question on to
    // the entity.
    bool GetProperty(u32 uID, Kelto_Any_Type& rxOut, const Kelto_Any_Type&) override
    {
        if (uID != Container::PROPERTY_POSITION)
            return false;
        rxOut = Kelto_Any_Type(V(-1.0f, -1.0f, -1.0f));
        return true;
    }
    void RenderDebug() override { ++m_uRendered; }
    Container& m_rxEntity;
    std::vector<std::pair<u16, bool>> m_axSeen;
    u32 m_uRendered = 0;
};


Vesk_Brain* SeenContainer::CreateBrain()
{
    if (m_bRefuseBrain)
        return nullptr;
    // The base runs first and the recorder is then given the owner that GetBrainInterface returns.
    // A null from the base is passed on as it is, so a failure there is not hidden by the
    // recorder.
    Vesk_Brain* pxBrain = Container::CreateBrain();
    if (!m_bRecordingBrain || !pxBrain)
        return pxBrain;
    // The same owner interface, under a brain that records.
    delete pxBrain;
    return new RecordingBrain(GetBrainInterface(), *this);
}

// The client physical object of a container's GUID.
class ClientTwin : public Kelto_ClientEntity_PhysicalObject
{
public:
    // Kelto_Entity is a virtual base, so this most derived constructor has to initialise it
    // itself; the GUID given here is the one the twin is found by.
    explicit ClientTwin(u32 uGuid)
        : Kelto_Entity(KeltoEntityClass_Container, uGuid), Kelto_ClientEntity_PhysicalObject(KeltoEntityClass_Container)
    {
        SetInterpolator(nullptr);
    }
};

class ServerContainerTest : public kelto_network_test::NetworkFixture
{
protected:
    // Brings up the network server, then the physics, then the doubles, and fills the definition
    // set last. The set is cleared at the start as well as in TearDown, so hashes left by another
    // suite cannot clash with those registered here.
    void SetUp() override
    {
        NetworkFixture::SetUp();
        Kelto_Container_System::GetSet().Clear();
        Kelto_Resource_System::CreateResourceBank(BANK, "Server container tests", 3);
        ASSERT_TRUE(StartServer(false));
        Kelto_Physics_System::Initialise();
        Kelto_WaypointLinkGraph::Install(&m_xGraph);
        Kelto_ServerEntity_Container_ClientSide::Set(&m_xClientSide);
        AddEntityKind<Kelto_Container_Health>(KeltoContainerClass_Health, HEALTH);
        m_pxMesh = AddEntityKind<Kelto_Container_Mesh>(KeltoContainerClass_Mesh, MESH);
        // The three parts cover three ways of blocking. This mesh uses link blocks given in the
        // record, MESH_B finds its links from its body, and the blocker applies its blocks
        // straight to the graph. Changing a flag changes which route the waypoint tests exercise.
        m_pxMesh->m_uMeshFlags = Kelto_Container_Mesh::MESHFLAG_BLOCKS_WAYPOINTS;
        m_pxMeshB = AddEntityKind<Kelto_Container_Mesh>(KeltoContainerClass_Mesh, MESH_B);
        m_pxMeshB->m_uMeshFlags = Kelto_Container_Mesh::MESHFLAG_FINDS_BLOCKED_WAYPOINTS;
        m_pxBlocker = AddEntityKind<Kelto_Container_WaypointBlocker>(KeltoContainerClass_WaypointBlocker, BLOCKER);
        m_pxBlocker->m_uBlockerFlags = Kelto_Container_WaypointBlocker::BLOCKERFLAG_DIRECT;
        AddEntityKind<Kelto_Container_Mesh>(KeltoContainerClass_Mesh, LONE_MESH);
        // The order of the children fixes the indices used throughout: GetChildInstance(0) is
        // MESH, 1 is BLOCKER and 2 is MESH_B.
        AddEntityCollection(ROOT, {MESH, BLOCKER, MESH_B});
        AddEntityCollection(OTHER_ROOT, {HEALTH});
        // The four inputs are there for the test that stores twelve: the tree cuts the kept inputs
        // down to this number.
        AddEntityCollection(FOUR_INPUTS, {MESH}, 4);
    }
    void TearDown() override
    {
        // The doubles are members of the fixture and die with it, while the hooks are global. They
        // are taken out first, so that nothing torn down below can reach a destroyed double.
        Kelto_ServerEntity_Container_ClientSide::Set(nullptr);
        Kelto_WaypointLinkGraph::Install(nullptr);
        NetworkFixture::TearDown();
        // With the engine's classes left registered, later tests' containers would make their own
        // client container entities, whose blocks stand in for the client side double.
        Kelto_EntityClass_Registry::Shutdown();
        // Bodies made by Body are not deleted by the tests; they go here, before the physics
        // system itself is shut down.
        Kelto_Physics_Object::DestroyAll();
        Kelto_Physics_System::Shutdown();
        Kelto_Resource_System::DestroyResourceBank(BANK);
        Kelto_Container_System::GetSet().Clear();
    }

    // A level container of the root collection, switched on.
    SeenContainer* MakeContainer(u32 uGuid, u32 uHash = ROOT, u32 uInput = S_ON)
    {
        // Hash and inputs are set before PostLoadInitialise, after which the server tree exists
        // and the child instances can be asked for their IDs. An input of 0 leaves the parts not
        // switched on, which the link tests use to start with no blocks applied.
        SeenContainer* px = new SeenContainer(uGuid);
        px->SetContainerHash(uHash);
        px->SetInputState(Kelto_Container_InputState(uInput));
        px->PostLoadInitialise();
        return px;
    }
    Kelto_Physics_Object* Body(const V& xPosition, bool bAsleep = false, u32 uType = KELTO_PHYSICS_OBJECT_DYNAMIC)
    {
        Kelto_Physics_Object* pxBody = Kelto_Physics_Object::Create(uType);
        // The bodies share one static box. Its extents are relative to the body, so a body at z =
        // 30 covers z from 29 to 31.
        pxBody->SetCollisionProxyData(&s_xBox);
        pxBody->SetPosition(xPosition);
        // The state is set either way, so the counts in the update tests do not depend on how a
        // new body starts.
        if (bAsleep)
            pxBody->PutToSleep();
        else
            pxBody->Wake();
        return pxBody;
    }
    // The client part of the mesh (ID 1) with a body at the position.
    void GiveMeshBody(u32 uGuid, u32 uID, const Kelto_Container* pxDefinition, const V& xPosition)
    {
        // The part gets the definition passed in, which need not be the one its tree uses for that
        // ID. The entry is appended: calling this twice with the same GUID and ID gives the part
        // two bodies.
        Kelto_ServerEntity_Container_ClientSide::BlockingPart xPart;
        xPart.m_uUniqueID = uID;
        xPart.m_pxDefinition = pxDefinition;
        xPart.m_bHasAnimation = true;
        xPart.m_pxPhysics = Body(xPosition);
        m_xClientSide.m_xParts[{uGuid, uID}].push_back(xPart);
    }

    GraphDouble m_xGraph;
    ClientSideDouble m_xClientSide;
    Kelto_Container_Mesh* m_pxMesh = nullptr;
    Kelto_Container_Mesh* m_pxMeshB = nullptr;
    Kelto_Container_WaypointBlocker* m_pxBlocker = nullptr;
};

// ---------------------------------------------------------------------------
// The record

TEST_F(ServerContainerTest, RecordVersionsReadTheirFields)
{
    // One row for each layout under test, with the values expected after reading. Rows that carry
    // extra data, such as legacy pairs, check that it is skipped to the byte: a wrong length would
    // leave bytes over or move the fields behind it.
    struct Case
    {
        RecordFields xFields;
        u32 uCount;
        u32 uInput0;
        bool bPlane;
        u32 uFlags;
        u32 uLinks;
    };
    auto Fields = [](u32 uVersion) {
        RecordFields r;
        r.uVersion = uVersion;
        return r;
    };
    std::vector<Case> axCases;
    // Version 0 has no input in its record, yet the entity must end with one input of value 0, not
    // with an empty state.
    axCases.push_back({Fields(0), 1, 0, false, 0, 0});
    axCases.push_back({Fields(1), 1, S_ON, false, 0, 0});
    RecordFields xLegacy2 = Fields(2);
    // Version 2 gets two pairs and version 3 gets three. At 28 bytes each, that is 56 and 84 bytes
    // to pass over before what follows lines up.
    xLegacy2.iLegacyPairs = 2;
    axCases.push_back({xLegacy2, 1, S_ON, false, 0, 0});
    RecordFields xLegacy3 = Fields(3);
    xLegacy3.iLegacyPairs = 3;
    axCases.push_back({xLegacy3, 1, S_ON, false, 0, 0});
    RecordFields xIgnored = Fields(5);
    xIgnored.uIgnoredPairs = 3;
    axCases.push_back({xIgnored, 1, S_ON, false, 0, 0});
    axCases.push_back({Fields(7), 1, S_ON, true, 0, 0});
    axCases.push_back({Fields(8), 1, S_ON, true, 0, 0});
    RecordFields xExternal = Fields(9);
    xExternal.bExternal = true;
    axCases.push_back({xExternal, 1, S_ON, true, Container::CONTAINER_FLAG_EXTERNAL_CONTROL, 0});
    RecordFields xLinks = Fields(10);
    // As part, waypoint and link these are (0x02000000, 3, 1), (1, 5, 0) and (1, 2, 4), stored out
    // of order on purpose. After reading they stand as (1, 2, 4), (1, 5, 0), (0x02000000, 3, 1),
    // so the part ID is compared before the waypoint.
    xLinks.axLinks = {{{0x02000000u, 0x00030001u}}, {{1u, 0x00050000u}}, {{1u, 0x00020004u}}};
    axCases.push_back({xLinks, 1, S_ON, true, 0, 3});
    RecordFields xClient = Fields(11);
    xClient.bClientA = true;
    xClient.bClientB = true;
    axCases.push_back({xClient, 1, S_ON, true, Container::CONTAINER_FLAG_CLIENT_A | Container::CONTAINER_FLAG_CLIENT_B, 0});
    u32 uGuid = GUID;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.xFields.uVersion);
        // Made before the entity, so reports from its constructor would count too; a valid record
        // has to be read without one.
        Kelto_TestAssertCapture xReports;
        Container xEntity(uGuid++);
        EXPECT_EQ(ReadInto(xEntity, Record(c.xFields)), 0u) << "read whole";
        EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
        EXPECT_EQ(xEntity.GetContainerHash(), ROOT);
        EXPECT_EQ(xEntity.GetBasePosition(), V(1.0f, 2.0f, 3.0f));
        EXPECT_EQ(xEntity.GetInputState().GetCount(), c.uCount);
        EXPECT_EQ(xEntity.GetInputState().GetInput(0), c.uInput0);
        EXPECT_EQ(xEntity.GetPlanePoint(), c.bPlane ? V(4.0f, 5.0f, 6.0f) : V(0.0f, 0.0f, 0.0f));
        // Records before version 7 hold no plane. The entity then keeps its defaults, the origin
        // as the point and (0, -1, 0) as the normal.
        EXPECT_EQ(xEntity.GetPlaneNormal(), c.bPlane ? V(0.0f, 0.0f, 1.0f) : V(0.0f, -1.0f, 0.0f));
        // Compares just the flags that the record states directly. Other flags may follow from the
        // tree or from creation and would make the comparison depend on the definition.
        const u32 uMask = Container::CONTAINER_FLAG_EXTERNAL_CONTROL | Container::CONTAINER_FLAG_CLIENT_A |
                          Container::CONTAINER_FLAG_CLIENT_B | Container::CONTAINER_FLAG_HAS_BRAIN;
        EXPECT_EQ(xEntity.GetContainerEntityFlags() & uMask, c.uFlags);
        EXPECT_EQ(xEntity.GetBrain(), nullptr);
        ASSERT_EQ(xEntity.GetLinkBlocks().GetSize(), c.uLinks);
        EXPECT_EQ(xEntity.GetServerInstance() != nullptr, c.xFields.uVersion >= 3) << "the tree comes with version 3";
        if (c.uLinks == 3)
        {
            // Sorted by part, waypoint and link, whatever the stored order.
            EXPECT_EQ(xEntity.GetLinkBlocks()[0].m_usWaypointID, 2u);
            EXPECT_EQ(xEntity.GetLinkBlocks()[1].m_usWaypointID, 5u);
            EXPECT_EQ(xEntity.GetLinkBlocks()[2].m_uUniqueID, 0x02000000u);
            EXPECT_EQ(xEntity.GetLinkBlocks()[2].m_usLinkIndex, 1u);
        }
    }
}

TEST_F(ServerContainerTest, TwelveInputsAreReadKeepingEight)
{
    RecordFields r;
    r.uHash = FOUR_INPUTS;
    // The inputs are 0x51A79E40 to 0x51A79E4B. All twelve have to be taken from the stream even
    // though eight are kept, otherwise the plane behind them is read from the wrong place. The
    // tree then leaves four, so index 3 holds 0x51A79E43.
    r.auInputs.assign(12, 0);
    for (u32 u = 0; u < 12; ++u)
        r.auInputs[u] = 0x51A79E40u + u;
    Kelto_TestAssertCapture xReports;
    Container xEntity(GUID);
    EXPECT_EQ(ReadInto(xEntity, Record(r)), 0u);
    EXPECT_TRUE(xReports.Has("Invalid number of state inputs (12)")) << xReports.Text();
    // The tree then fits the count to its definition's four inputs.
    EXPECT_EQ(xEntity.GetInputState().GetCount(), 4u);
    EXPECT_EQ(xEntity.GetInputState().GetInput(3), 0x51A79E43u);
    EXPECT_EQ(xEntity.GetPlanePoint(), V(4.0f, 5.0f, 6.0f)) << "the fields after the inputs are read as they are";
}

TEST_F(ServerContainerTest, CountsThatCannotFitRefuseTheRest)
{
    // Each row announces far more items than the record holds. The reader has to compare the count
    // with the bytes left before it reserves memory or loops, and then leave the rest of this
    // entity's record alone.
    struct Case
    {
        const char* szName;
        RecordFields xFields;
    };
    std::vector<Case> axCases(4);
    axCases[0].szName = "state inputs";
    // At 4 bytes an input, 0x40000000 inputs come to exactly 2^32 bytes. A 32-bit product would be
    // 0 and appear to fit, so this value also catches a check that multiplies without widening.
    axCases[0].xFields.uForcedInputCount = 0x40000000u;
    axCases[1].szName = "legacy pairs";
    axCases[1].xFields.uVersion = 3;
    axCases[1].xFields.iLegacyPairs = 0;
    axCases[2].szName = "ignored pairs";
    axCases[2].xFields.uForcedIgnored = 0x0FFFFFFFu;
    axCases[3].szName = "link blocks";
    // An entry takes 8 bytes, so this count asks for 0xFFFFFFF8 bytes, just under the 32-bit
    // limit.
    axCases[3].xFields.uForcedLinks = 0x1FFFFFFFu;
    u32 uGuid = GUID;
    for (Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        std::vector<u8> auc = Record(c.xFields);
        if (c.xFields.uVersion == 3)
        {
            // The pair count right after the single input: patched far beyond the record.
            const u32 uAt = 4 + 19 + 4 + 12 + 16 + 4;
            // The offset adds the version 4, the server entity part 19, the hash 4, the position
            // 12, the quaternion 16 and the single input 4, which is 59. The part's 19 are three
            // words, three single bytes and the event count. Written low byte first, the value is
            // 0x0FFFFFFF, which stays positive as a signed count. A field added to Record before
            // the pairs moves this offset.
            auc[uAt] = 0xFF, auc[uAt + 1] = 0xFF, auc[uAt + 2] = 0xFF, auc[uAt + 3] = 0x0F;
        }
        Kelto_TestAssertCapture xReports;
        Container xEntity(uGuid++);
        // The remainder is passed over, not left behind, so the stream ends where the record ends
        // even though the entity gave up halfway.
        EXPECT_EQ(ReadInto(xEntity, auc), 0u);
        EXPECT_NE(xReports.Text().find(std::string(c.szName) + " do not fit"), std::string::npos) << xReports.Text();
        EXPECT_EQ(xEntity.GetPlanePoint(), V(0.0f, 0.0f, 0.0f)) << "nothing after the count is read";
        EXPECT_TRUE(xEntity.GetLinkBlocks().IsEmpty());
    }
}

TEST_F(ServerContainerTest, WritingVersionElevenReadsBackByteForByte)
{
    RecordFields r;
    r.axLinks = {{{1u, 0x00020000u}}, {{1u, 0x00030001u}}};
    r.bExternal = true;
    r.bClientB = true;
    Container xEntity(GUID);
    ReadInto(xEntity, Record(r));
    // The reference is the entity's own first writing, not the hand-made record. Comparing two
    // writings proves that reading loses nothing the entity writes, without tying the test to how
    // Record fills its parts.
    const std::vector<u8> aucFirst = Written(xEntity);
    Container xCopy(GUID + 1);
    EXPECT_EQ(ReadInto(xCopy, aucFirst), 0u);
    EXPECT_EQ(Written(xCopy), aucFirst);
    EXPECT_EQ(xCopy.GetLinkBlocks().GetSize(), 2u);
    EXPECT_TRUE(xCopy.IsUnderExternalControl());
    // The version word is stored low byte first, so its first byte is the whole value 11.
    EXPECT_EQ(aucFirst[0], 11u) << "the version written";
}

TEST_F(ServerContainerTest, UnknownVersionAndAnotherDefinitionsTree)
{
    Container xEntity(GUID);
    RecordFields r;
    ReadInto(xEntity, Record(r));
    // This pointer is used before the second read alone. That read replaces the tree, so the
    // instance has to be fetched again afterwards.
    Kelto_ServerContainerInstance_Collection* pxFirst = xEntity.GetServerInstance();
    ASSERT_TRUE(pxFirst);
    EXPECT_EQ(pxFirst->GetContainerHash(), ROOT);
    // A record for another definition: the old tree goes first.
    r.uHash = OTHER_ROOT;
    ReadInto(xEntity, Record(r));
    ASSERT_TRUE(xEntity.GetServerInstance());
    EXPECT_EQ(xEntity.GetServerInstance()->GetContainerHash(), OTHER_ROOT);
    EXPECT_TRUE(xEntity.GetContainerEntityFlags() & Container::CONTAINER_FLAG_HAS_HEALTH_PARTS);

    // One above the newest layout used here. The entity cannot know how long such a record is, so
    // it stops after the version word and keeps a hash of 0. This is the one refusal here that
    // leaves its bytes unread: the record's size less the 4 of the version.
    r.uVersion = 12;
    Kelto_TestAssertCapture xReports;
    Container xNewer(GUID + 1);
    const std::vector<u8> auc = Record(r);
    EXPECT_EQ(ReadInto(xNewer, auc), auc.size() - 4) << "nothing after the version word";
    EXPECT_TRUE(xReports.Has("Unknown chunk version 12 for container entity")) << xReports.Text();
    EXPECT_EQ(xNewer.GetContainerHash(), 0u);
}

// ---------------------------------------------------------------------------
// Creation, the list and the update

TEST_F(ServerContainerTest, RunTimeCreationOnTheServerOnly)
{
    // The static creation does what MakeContainer does by hand, and also marks the entity as one
    // that clients have to be told about.
    Container* pxEntity = Container::CreateServerEntity(ROOT, Kelto_Container_InputState(S_ON), V(5.0f, 0.0f, 0.0f),
                                                        Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f));
    ASSERT_TRUE(pxEntity);
    EXPECT_GE(pxEntity->GetGuid(), 10000000u);
    EXPECT_TRUE(pxEntity->GetServerInstance()) << "post-load initialisation ran";
    EXPECT_TRUE(pxEntity->GetContainerEntityFlags() & Container::CONTAINER_FLAG_CREATED_ON_CLIENTS);
    EXPECT_EQ(pxEntity->GetInitialVelocities(), nullptr);
    EXPECT_EQ(Container::FindByGUID(pxEntity->GetGuid(), true), pxEntity);

    // The placement form keeps its velocities until the client side has used them.
    Kelto_ContainerPlacement xPlacement;
    xPlacement.m_xLinearVelocity = V(0.0f, 0.0f, 4.0f);
    xPlacement.m_xAngularVelocity = V(1.0f, 0.0f, 0.0f);
    Container* pxFalling = Container::CreateServerEntity(ROOT, Kelto_Container_InputState(S_ON), xPlacement);
    ASSERT_TRUE(pxFalling);
    ASSERT_TRUE(pxFalling->GetInitialVelocities());
    EXPECT_EQ(pxFalling->GetInitialVelocities()->m_xLinear, V(0.0f, 0.0f, 4.0f));
    // An update alone must not clear the velocities, as the client side may not have used them
    // yet. DropInitialVelocities marks them as used, and the test looks for them to be gone after
    // the update that follows.
    pxFalling->Update();
    EXPECT_TRUE(pxFalling->GetInitialVelocities()) << "kept while not dropped";
    pxFalling->DropInitialVelocities();
    pxFalling->Update();
    EXPECT_EQ(pxFalling->GetInitialVelocities(), nullptr);

    // The fixture's server is taken down and a client started in its place within the same test.
    // Creation then has to answer null with a report instead of making a server entity.
    Kelto_Network::Shutdown();
    StartClient();
    Kelto_TestAssertCapture xReports;
    EXPECT_EQ(Container::CreateServerEntity(ROOT, Kelto_Container_InputState(S_ON), V(0, 0, 0), Kelto_Quat(0, 0, 0, 1)), nullptr);
    EXPECT_TRUE(xReports.Has("Can't create server entities on remote client machines!"));
}

TEST_F(ServerContainerTest, FindByGuidSkipsMarkedOnlyWhenAsked)
{
    // A marked container still exists until it is really destroyed. The second argument decides
    // whether the search passes over it: true hides it, false still returns it.
    Container* pxEntity = MakeContainer(GUID);
    EXPECT_EQ(Container::FindByGUID(999, false), nullptr);
    EXPECT_EQ(Container::FindByGUID(GUID, true), pxEntity);
    pxEntity->MarkForDestruction();
    EXPECT_EQ(Container::FindByGUID(GUID, true), nullptr);
    EXPECT_EQ(Container::FindByGUID(GUID, false), pxEntity);
}

TEST_F(ServerContainerTest, UpdateFollowsThePhysicsAndTheTimer)
{
    Container* pxEntity = MakeContainer(GUID);
    const u32 uMeshID = pxEntity->GetServerInstance()->GetChildInstance(0)->GetUniqueID();
    Kelto_Physics_Object* pxAwake = Body(V(0, 0, 0));
    // The entity finds its bodies through the client side double by GUID. One awake body is enough
    // to bring it into the periodic list.
    m_xClientSide.m_xPhysics[GUID] = {{uMeshID, pxAwake}};
    pxEntity->Update();
    EXPECT_TRUE(pxEntity->GetContainerEntityFlags() & Container::CONTAINER_FLAG_IN_PERIODIC_LIST);
    EXPECT_EQ(pxEntity->GetNumDynamicPhysicsObjects(), 1u);
    EXPECT_EQ(pxEntity->m_uNumPhysicsParam, 1u) << "the mesh stored its parameter";
    // All asleep: out of the periodic list at the next update, still updatable.
    pxAwake->PutToSleep();
    pxEntity->Update();
    EXPECT_FALSE(pxEntity->GetContainerEntityFlags() & Container::CONTAINER_FLAG_IN_PERIODIC_LIST);
    EXPECT_FALSE(pxEntity->IsInClientUpdateLists());
    EXPECT_TRUE(pxEntity->IsInUpdatableList());
    // Without dynamic objects, timer or velocities it leaves the updatable list.
    m_xClientSide.m_xPhysics[GUID] = {};
    pxEntity->Update();
    EXPECT_FALSE(pxEntity->IsInUpdatableList());

}

TEST_F(ServerContainerTest, ThePhysicsScanReadsTheClientEntitysBlocksInKeyOrder)
{
    Container* pxEntity = MakeContainer(GUID);
    const u32 uMeshID = pxEntity->GetServerInstance()->GetChildInstance(0)->GetUniqueID();
    // Registers real physics blocks under the entity's GUID. As long as they exist, the entity
    // reads them in place of the client side double.
    Kelto_ContainerPhysicsBlockRegister xBlocks;
    xBlocks.SetOwnerGUID(GUID);
    Kelto_Physics_Object* pxAwake = Body(V(0, 0, 0));
    // A block that waits for its body counts nothing; the twin's answer is not asked.
    xBlocks.FindOrAdd(uMeshID + 1, nullptr);
    xBlocks.SetBlockPhysics(xBlocks.FindOrAdd(uMeshID, nullptr), pxAwake, uMeshID);
    // Two decoy bodies in the double. If the entity asked it as well, the count would be 2 or 3
    // instead of 1, and the body found for the mesh could be one of these.
    m_xClientSide.m_xPhysics[GUID] = {{uMeshID, Body(V(1, 0, 0))}, {uMeshID, Body(V(2, 0, 0))}};
    pxEntity->Update();
    EXPECT_EQ(pxEntity->GetNumDynamicPhysicsObjects(), 1u);
    EXPECT_EQ(pxEntity->m_uNumPhysicsParam, 1u);
    EXPECT_EQ(pxEntity->GetPartPhysicsObject(uMeshID), pxAwake);
    xBlocks.ReleaseAll();
}

TEST_F(ServerContainerTest, PartQueriesAnswerFromTheBodyOrWithTheirDefaults)
{
    Container* pxEntity = MakeContainer(GUID);
    const u32 uMeshID = pxEntity->GetServerInstance()->GetChildInstance(0)->GetUniqueID();
    Kelto_ContainerPhysicsBlockRegister xBlocks;
    xBlocks.SetOwnerGUID(GUID);
    Kelto_Physics_Object* pxBody = Body(V(1, 2, 3));
    // An inverse mass of 0.25 is a mass of 4, so the two forms of GetPartMass give 4 and 0.25.
    // Unequal values make a swapped flag visible.
    pxBody->SetInverseMass(0.25f);
    pxBody->SetVelocities(V(0, 0, 4), V(0, 1, 0));
    xBlocks.SetBlockPhysics(xBlocks.FindOrAdd(uMeshID, nullptr), pxBody, uMeshID);
    const Kelto_AVector3& xCentre = pxBody->GetBodyPosition();
    EXPECT_NEAR((pxEntity->GetPartCentre(uMeshID) - V(xCentre.x, xCentre.y, xCentre.z)).Magnitude(), 0.0f, 1e-5f);
    EXPECT_NEAR(pxEntity->GetPartAngularVelocity(uMeshID).y, 1.0f, 1e-4f);
    EXPECT_FALSE(pxEntity->IsPartFixed(uMeshID));
    EXPECT_FLOAT_EQ(pxEntity->GetPartMass(uMeshID, false), 4.0f);
    EXPECT_FLOAT_EQ(pxEntity->GetPartMass(uMeshID, true), 0.25f);
    EXPECT_LT(pxEntity->GetPartBounds(uMeshID).MinX, pxEntity->GetPartBounds(uMeshID).MaxX);
    pxEntity->SetPartsNoCollisionHandle(77);
    EXPECT_EQ(pxBody->GetNoCollisionHandle(), 77);
    // A part without a body: the defaults; a local transform needs the client part's animation.
    const u32 uNone = uMeshID + 1;
    // The defaults describe a part that stands still at the container: its base position, no
    // rotation, no velocity, fixed, mass 1 and inverse mass 0. A fixed body and an inverse mass of
    // zero agree with each other, so the defaults should change together.
    EXPECT_NEAR((pxEntity->GetPartCentre(uNone) - pxEntity->GetBasePosition()).Magnitude(), 0.0f, 1e-6f);
    EXPECT_TRUE(pxEntity->GetPartPhysicsOrientation(uNone).ApproxEquals(Kelto_Maths::IdentityMatrix3x3, 1e-6f));
    EXPECT_EQ(pxEntity->GetPartPhysicsLinearVelocity(uNone).MagnitudeSquared(), 0.0f);
    EXPECT_TRUE(pxEntity->IsPartFixed(uNone));
    EXPECT_FLOAT_EQ(pxEntity->GetPartMass(uNone, false), 1.0f);
    EXPECT_FLOAT_EQ(pxEntity->GetPartMass(uNone, true), 0.0f);
    // An empty box has its minimum above its maximum, the reverse of the check on the real part
    // above. Code that merges bounds can start from it without taking in the origin.
    EXPECT_GT(pxEntity->GetPartBounds(uNone).MinX, pxEntity->GetPartBounds(uNone).MaxX) << "empty";
    Kelto_TestAssertCapture xReports;
    Kelto_Vector_3 xLocal;
    Kelto_Matrix_3x3 xLocalOrientation;
    EXPECT_FALSE(pxEntity->GetPartLocalTransform(uMeshID, V(0, 0, 0), Kelto_Maths::IdentityMatrix3x3, xLocal, xLocalOrientation));
    EXPECT_TRUE(xReports.Has("Couldn't find animation for entity")) << xReports.Text();
    // This entity has no blocks registered under its GUID, so the same query fails one step
    // earlier and with another report than the entity above, which has a body but no animation.
    Container* pxAlone = MakeContainer(GUID + 1);
    EXPECT_FALSE(pxAlone->GetPartLocalTransform(uMeshID, V(0, 0, 0), Kelto_Maths::IdentityMatrix3x3, xLocal, xLocalOrientation));
    EXPECT_TRUE(xReports.Has("Couldn't find client entity")) << xReports.Text();
    xBlocks.ReleaseAll();
}

TEST_F(ServerContainerTest, DestructionTimeFiresItsEventThenDestroys)
{
    // Event 119 of the level's event table sends message 30000 to a recorder.
    const u32 RECORDER = GUID + 40;
    const u16 FIRED = 30000;
    Kelto_StaticMessage_System::Initialise();
    // The message callback is a plain function pointer, so its lambda cannot capture; the arrivals
    // go to a static vector instead. It outlives the test and is cleared at the start for repeated
    // runs.
    static std::vector<u16> s_ausArrived;
    s_ausArrived.clear();
    std::vector<u16>& axArrived = s_ausArrived;
    kelto_network_test::TestServerEntity* pxRecorder =
        new kelto_network_test::TestServerEntity(KeltoEntityClass_TimeTrigger, RECORDER);
    pxRecorder->m_pfnOnMessage = [](kelto_network_test::TestServerEntity*, Kelto_Message* pxMessage) {
        s_ausArrived.push_back(pxMessage->GetID());
    };
    Kelto_StaticMessage_Handler& rxHandler = Kelto_StaticMessage_System::GetCurrentHandler();
    // One block is allocated, with index 0. The record's event entry names event 119 and block 0,
    // which ties the entity's event to this message.
    rxHandler.AllocateMessageBlockStorage(1);
    Kelto_StaticMessage xMessage;
    xMessage.m_usID = FIRED;
    xMessage.m_uTargetGuid = RECORDER;
    xMessage.m_fDelay = 0.0f;
    xMessage.m_fProbability = 1.0f;
    rxHandler.GetMessageBlock(0)->AddMessage(xMessage);

    SeenContainer* pxEntity = new SeenContainer(GUID);
    RecordFields r;
    r.axEvents = {{Container::EVENT_DESTRUCTION_TIME, 0}};
    ASSERT_EQ(ReadInto(*pxEntity, Record(r)), 0u);
    pxEntity->PostLoadInitialise();
    pxEntity->SetDestructionTime(0.5f);
    EXPECT_TRUE(pxEntity->IsInUpdatableList()) << "the timer keeps it updating";
    // Five frames of 0.05 make 0.25 seconds, half of the 0.5 set above. Six more make 0.55, so the
    // second update is clearly past the time and does not hang on whether ten rounded steps reach
    // exactly 0.5.
    for (int i = 0; i < 5; ++i)
        Frame(0.05);
    pxEntity->Update();
    Kelto_StaticMessage_System::Update();
    EXPECT_FALSE(pxEntity->IsMarkedForDestruction());
    EXPECT_TRUE(axArrived.empty());
    for (int i = 0; i < 6; ++i)
        Frame(0.05);
    pxEntity->Update();
    EXPECT_TRUE(pxEntity->IsMarkedForDestruction());
    EXPECT_FALSE(pxEntity->IsInUpdatableList());
    // The event queues its message and the message system delivers it here, after the entity has
    // been marked and has left the update list. One arrival shows that the event was sent before
    // the marking and was not repeated.
    Kelto_StaticMessage_System::Update();
    ASSERT_EQ(axArrived.size(), 1u) << "event 119 fired once";
    EXPECT_EQ(axArrived[0], FIRED);
    Kelto_StaticMessage_System::Shutdown();
}

TEST_F(ServerContainerTest, PropertiesAndTheUpVectorsSign)
{
    Container* pxEntity = MakeContainer(GUID);
    // A quarter turn about y: right (1,0,0) -> (0,0,-1), forward (0,0,1) -> (1,0,0).
    Kelto_Matrix_3x3 xTurn(0, 0, 1, 0, 1, 0, -1, 0, 0);
    // The orientation passes through a quaternion on its way in, so the axes come back with small
    // rounding errors. That is why the vectors below are compared with a tolerance while the
    // position is compared exactly.
    pxEntity->Teleport(V(7.0f, 8.0f, 9.0f), Kelto_Quat(xTurn), false);
    // Requires both that the entity knows the property and that the value is a vector. The default
    // of (0, 0, 0) is returned if the conversion fails, which no axis of a rotation could equal.
    auto Vector = [&](u32 uHash) {
        Kelto_Any_Type x;
        EXPECT_TRUE(pxEntity->GetProperty(uHash, x, Kelto_Any_Type()));
        V v(0, 0, 0);
        EXPECT_TRUE(x.GetValue(v));
        return v;
    };
    EXPECT_EQ(Vector(0x02A6AF24u), V(7.0f, 8.0f, 9.0f));
    // The columns of the matrix are the axes: right is the first, up the second and forward the
    // third. For this turn right is (0, 0, -1) and forward is (1, 0, 0), so a transposed matrix
    // would flip the signs of both.
    const V xForward = Vector(0xEDF9833Fu), xUp = Vector(0x288598ABu), xRight = Vector(0x8EECF456u);
    EXPECT_NEAR(xForward.x, xTurn.e13, 1e-5f);
    EXPECT_NEAR(xForward.z, xTurn.e33, 1e-5f);
    EXPECT_NEAR(xRight.x, xTurn.e11, 1e-5f);
    EXPECT_NEAR(xRight.z, xTurn.e31, 1e-5f);
    EXPECT_NEAR(xUp.y, -1.0f, 1e-5f) << "read, the up vector is the negated second column";
    Kelto_Any_Type xOrientation;
    EXPECT_TRUE(pxEntity->GetProperty(0x359CD9F5u, xOrientation, Kelto_Any_Type()));

    // Collects what the entity lists about itself, with name and description joined so that one
    // comparison covers both. The values are kept because the listed up vector differs from the
    // one that is read.
    struct Sink : Kelto_PropertySink
    {
        void AddProperty(u32 uID, const Kelto_Any_Type& x, u32, u32, const char* szName, const char* szDescription) override
        {
            m_xNames[uID] = std::string(szName) + "|" + szDescription;
            m_xValues[uID] = x;
        }
        std::map<u32, std::string> m_xNames;
        std::map<u32, Kelto_Any_Type> m_xValues;
    } xSink;
    pxEntity->EnumerateProperties(xSink);
    EXPECT_EQ(xSink.m_xNames[0x02A6AF24u], "Position|The base position of this container.");
    EXPECT_EQ(xSink.m_xNames[0x359CD9F5u], "Orientation|The base orientation of this container.");
    EXPECT_EQ(xSink.m_xNames[0xEDF9833Fu], "Forward Vector|The base forward vector of this container.");
    EXPECT_EQ(xSink.m_xNames[0x288598ABu], "Up Vector|The base up vector of this container.");
    EXPECT_EQ(xSink.m_xNames[0x8EECF456u], "Right Vector|The base right vector of this container.");
    V xListedUp(0, 0, 0);
    EXPECT_TRUE(xSink.m_xValues[0x288598ABu].GetValue(xListedUp));
    // Read through GetProperty the up vector has y = -1, listed here it has y = +1. Both signs are
    // expected, so neither path can be rewritten to call the other without a change of sign.
    EXPECT_NEAR(xListedUp.y, 1.0f, 1e-5f) << "listed, the second column itself";
    EXPECT_TRUE(xSink.m_xNames.count(Kelto_Entity::PROPERTY_GUID)) << "the base's first";
}

// ---------------------------------------------------------------------------
// The brain and its owner

TEST_F(ServerContainerTest, BrainOwnerAnswersForTheContainer)
{
    Container* pxEntity = MakeContainer(GUID);
    pxEntity->CreateAndInitialiseBrain();
    ASSERT_TRUE(pxEntity->GetBrain());
    Kelto_Container_BrainOwner* pxOwner = pxEntity->GetBrainInterface();
    ASSERT_TRUE(pxOwner);
    // Starts as true so that the false below has to be written by the owner and is not just the
    // initial value.
    bool bValid = true;
    // Found by the entity system, no client object of the GUID.
    pxOwner->ShouldUpdate(bValid);
    EXPECT_FALSE(bValid);
    // Its client physical object exists: it updates.
    new ClientTwin(GUID);
    pxOwner->ShouldUpdate(bValid);
    EXPECT_TRUE(bValid);
    Kelto_String sName;
    pxOwner->GetDebugName(sName);
    EXPECT_STREQ(sName.GetString(), "9800");

    s32 iMode = 0;
    pxOwner->GetPhysicsType(iMode);
    // Unless changed, the mode reads as 4. Setting 3 puts the container under external control and
    // setting 1 takes that away again, so the mode and the container flag have to stay in step.
    EXPECT_EQ(iMode, 4);
    pxOwner->SetPhysicsType(3);
    pxOwner->GetPhysicsType(iMode);
    EXPECT_EQ(iMode, 3);
    EXPECT_TRUE(pxEntity->IsUnderExternalControl());
    pxOwner->SetPhysicsType(1);
    EXPECT_FALSE(pxEntity->IsUnderExternalControl());

    // A quarter turn about y, as sin 45 and cos 45 are both 0.7071. Any orientation other than the
    // identity will do, since a move that reset it would otherwise go unnoticed.
    const Kelto_Quat xTurn(0.0f, 0.70710677f, 0.0f, 0.70710677f);
    pxEntity->Teleport(V(1, 1, 1), xTurn, false);
    EXPECT_TRUE(pxOwner->MoveTo(V(4.0f, 0.0f, 2.0f), false));
    EXPECT_EQ(pxEntity->GetBasePosition(), V(4.0f, 0.0f, 2.0f));
    EXPECT_EQ(pxEntity->GetBaseOrientation().w, xTurn.w) << "set position keeps the orientation";
    EXPECT_EQ(pxEntity->GetBaseOrientation().y, xTurn.y);

    pxEntity->MarkForDestruction();
    pxOwner->ShouldUpdate(bValid);
    EXPECT_FALSE(bValid) << "marked";
    // An owner whose entity the entity system does not know updates.
    SeenContainer xLoose(GUID + 1);
    // Taking the entity off the list makes the lookup by GUID fail while the object still lives.
    // It goes back on the list before it leaves scope, and the owner, declared later, is destroyed
    // before it.
    Kelto_Entity_Server::GetEntityList()->RemoveFromList(&xLoose);
    Kelto_Container_BrainOwner xLooseOwner(&xLoose);
    xLooseOwner.ShouldUpdate(bValid);
    EXPECT_TRUE(bValid);
    Kelto_Entity_Server::GetEntityList()->AddToList(&xLoose, true);
}

// On a server the client side of a level container is the client container entity its creation
// message makes on the server's own machine, not a client physical object: its brain updates
// once that entity exists, and not for a client container of another GUID.
TEST_F(ServerContainerTest, BrainOwnerUpdatesOnceTheContainersClientEntityExists)
{
    Container* pxEntity = MakeContainer(GUID);
    pxEntity->CreateAndInitialiseBrain();
    Kelto_Container_BrainOwner* pxOwner = pxEntity->GetBrainInterface();
    ASSERT_TRUE(pxOwner);
    // Starts from false on each call, so a true result comes from the owner itself.
    auto Updates = [&] {
        bool bUpdate = false;
        pxOwner->ShouldUpdate(bUpdate);
        return bUpdate;
    };
    EXPECT_FALSE(Updates()) << "no client side yet";
    // The client container has no GUID parameter; its constructor takes the pending one. It
    // therefore has to be set right before each creation, and the ASSERT on the GUID confirms that
    // it was used.
    Kelto_Entity_System::SetPendingCreationGuid(GUID + 7);
    std::unique_ptr<Kelto_ClientEntity_Container> pxOther(new Kelto_ClientEntity_Container());
    ASSERT_EQ(pxOther->GetGuid(), GUID + 7);
    EXPECT_FALSE(Updates()) << "another container's client entity";
    Kelto_Entity_System::SetPendingCreationGuid(GUID);
    std::unique_ptr<Kelto_ClientEntity_Container> pxOwn(new Kelto_ClientEntity_Container());
    ASSERT_EQ(pxOwn->GetGuid(), GUID);
    EXPECT_TRUE(Updates()) << "its own client container entity";
    pxOwn.reset();
    EXPECT_FALSE(Updates()) << "its client entity gone";
}

TEST_F(ServerContainerTest, BrainRecordsAndActivation)
{
    Container* pxEntity = MakeContainer(GUID);
    pxEntity->CreateAndInitialiseBrain();
    ASSERT_TRUE(pxEntity->GetBrain());
    {
        Kelto_TestAssertCapture xReports;
        // A second call must report and keep the brain it has. The flag is checked afterwards
        // because a rebuild that failed halfway could leave the entity without it.
        pxEntity->CreateAndInitialiseBrain();
        EXPECT_TRUE(xReports.Has("Kelto_ServerEntity_Container::CreateAndInitialiseBrain - we already have a brain. Guid 9800"));
        EXPECT_TRUE(pxEntity->GetContainerEntityFlags() & Container::CONTAINER_FLAG_HAS_BRAIN);
    }
    // Written with its brain, read back into a fresh entity: the brain comes with it.
    const std::vector<u8> aucWithBrain = Written(*pxEntity);
    {
        Container xCopy(GUID + 2);
        EXPECT_EQ(ReadInto(xCopy, aucWithBrain), 0u);
        EXPECT_TRUE(xCopy.GetBrain());
        EXPECT_EQ(Written(xCopy), aucWithBrain);
    }
    // A false flag removes the brain read before.
    RecordFields r;
    // Reads into an entity that already has a brain. The default record says there is none, so
    // both the brain and its flag have to go; keeping the old one would make the result depend on
    // what was read before.
    ReadInto(*pxEntity, Record(r));
    EXPECT_EQ(pxEntity->GetBrain(), nullptr);
    EXPECT_FALSE(pxEntity->GetContainerEntityFlags() & Container::CONTAINER_FLAG_HAS_BRAIN);

    // A true flag and no brain to be had: reported, the rest of this entity's record skipped.
    SeenContainer xRefusing(GUID + 1);
    xRefusing.m_bRefuseBrain = true;
    r.bBrain = true;
    r.bExternal = true;
    Kelto_TestAssertCapture xReports;
    EXPECT_EQ(ReadInto(xRefusing, Record(r)), 0u);
    EXPECT_TRUE(xReports.Has(
        "Kelto_ServerEntity_Container::ReadFromChunkStream - no brain - we will not read all of our chunk data"));
    EXPECT_FALSE(xRefusing.IsUnderExternalControl()) << "nothing read from where the brain's bytes were";
    // A damaged brain record: what follows is not read from its bytes.
    Container xDamaged(GUID + 3);
    RecordFields rDamaged;
    rDamaged.bBrain = true;
    std::vector<u8> auc = Record(rDamaged);
    // The last three bytes are the external control flag and the two client flags. They make way
    // for a word of 99 where the brain's record starts, followed by three bytes of 1. If the
    // entity went on after the failed brain, it would take those bytes as flags and be under
    // external control.
    auc.resize(auc.size() - 3);
    auc.push_back(99), auc.push_back(0), auc.push_back(0), auc.push_back(0);
    auc.push_back(1), auc.push_back(1), auc.push_back(1);
    EXPECT_EQ(ReadInto(xDamaged, auc), 0u);
    EXPECT_FALSE(xDamaged.IsUnderExternalControl());
}

TEST_F(ServerContainerTest, BrainHearsActivationAroundTheListsAndAnswersPropertiesFirst)
{
    SeenContainer* pxEntity = MakeContainer(GUID);
    // Set before the brain is created, because CreateBrain looks at it then. The dynamic cast
    // below fails if the ordinary brain was made instead.
    pxEntity->m_bRecordingBrain = true;
    pxEntity->CreateAndInitialiseBrain();
    RecordingBrain* pxBrain = dynamic_cast<RecordingBrain*>(pxEntity->GetBrain());
    ASSERT_TRUE(pxBrain);
    ASSERT_TRUE(pxEntity->IsInUpdatableList());
    pxEntity->Deactivate();
    pxEntity->Activate();
    // Exactly two messages, one for each call. Both saw the container in the updatable list:
    // leaving comes after the brain was told, joining before it.
    ASSERT_EQ(pxBrain->m_axSeen.size(), 2u);
    EXPECT_EQ(pxBrain->m_axSeen[0], std::make_pair((u16)KELTO_MSG_DEACTIVATE, true)) << "before the lists are left";
    EXPECT_EQ(pxBrain->m_axSeen[1], std::make_pair((u16)KELTO_MSG_ACTIVATE, true)) << "after the base rejoined them";
    Kelto_Any_Type x;
    V xPosition(0, 0, 0);
    EXPECT_TRUE(pxEntity->GetProperty(Container::PROPERTY_POSITION, x, Kelto_Any_Type()));
    EXPECT_TRUE(x.GetValue(xPosition));
    EXPECT_EQ(xPosition, V(-1.0f, -1.0f, -1.0f)) << "the brain's answer stands";
    EXPECT_TRUE(pxEntity->GetProperty(Container::PROPERTY_RIGHT, x, Kelto_Any_Type())) << "declined, the entity answers";
}

TEST_F(ServerContainerTest, DebugCategoriesDrawTheContainers)
{
    // The AI-controlled ones: a brain and not marked; the server containers: all of them.
    std::vector<RecordingBrain*> apxBrains;
    for (u32 u = 0; u < 2; ++u)
    {
        SeenContainer* pxEntity = MakeContainer(GUID + u);
        pxEntity->m_bRecordingBrain = true;
        pxEntity->CreateAndInitialiseBrain();
        apxBrains.push_back(dynamic_cast<RecordingBrain*>(pxEntity->GetBrain()));
        ASSERT_TRUE(apxBrains.back());
    }
    Container::FindByGUID(GUID + 1, false)->MarkForDestruction();
    // A container with no brain, so both debug categories also meet one and have to pass over it
    // without drawing a brain.
    MakeContainer(GUID + 2);
    Kelto_Entity_System::RegisterDebugRenderCategories();
    Kelto_Entity_System::SetDebugRenderEnabled(true);
    const u32 uAI = Kelto_GetHashID("AI Controlled");
    const u32 uServer = Kelto_GetHashID("Server Containers");
    // The categories are toggled, not set, so the current state is checked first; a blind toggle
    // could switch off one that starts enabled.
    if (!Kelto_Entity_System::IsDebugRenderCategoryEnabled(uAI))
        Kelto_Entity_System::ToggleDebugRenderCategory(uAI);
    Kelto_Entity_System::DebugRender();
    EXPECT_EQ(apxBrains[0]->m_uRendered, 1u);
    EXPECT_EQ(apxBrains[1]->m_uRendered, 0u) << "marked for destruction";
    Kelto_Entity_System::ToggleDebugRenderCategory(uAI);
    if (!Kelto_Entity_System::IsDebugRenderCategoryEnabled(uServer))
        Kelto_Entity_System::ToggleDebugRenderCategory(uServer);
    Kelto_Entity_System::DebugRender();
    // The counts run on from the first pass. The unmarked container's brain goes from 1 to 2 and
    // the marked one's from 0 to 1, so this category does not leave out marked containers. The AI
    // category was switched off in between and adds nothing.
    EXPECT_EQ(apxBrains[0]->m_uRendered, 2u);
    EXPECT_EQ(apxBrains[1]->m_uRendered, 1u) << "every container of the list";
    Kelto_Entity_System::ToggleDebugRenderCategory(uServer);
    Kelto_Entity_System::SetDebugRenderEnabled(false);
    Kelto_Entity_System::RemoveDebugRenderCategories();
}

// The level's creator, under which the container of GUID can have no brain.
Kelto_Entity_Server* CreateRefusingFirst(u32 uGuid)
{
    // The registry takes a plain function with nothing but the GUID to go by, so the GUID decides
    // which container refuses its brain. The other one gets the usual brain if its record asks for
    // one.
    SeenContainer* px = new SeenContainer(uGuid);
    px->m_bRefuseBrain = uGuid == GUID;
    return px;
}

// One entity chunk of a container record, server side only.
std::vector<u8> ContainerChunk(u32 uGuid, std::vector<u8> aucRecord)
{
    // Fills the record up to a multiple of 4, so the next chunk's header starts on a word
    // boundary. The size in the header counts the padding. The vector is taken by value, so the
    // caller's bytes stay as they were.
    while (aucRecord.size() % 4)
        aucRecord.push_back(0);
    return container_test::Bytes([&](Kelto_Chunk_Stream& s) {
        s << KELTO_CHUNK_ID('E', 'N', 'T', 'I') << (u32)(Kelto_Chunk_Entity::RECORD_SIZE + aucRecord.size()) << 0u
          << Kelto_Chunk_Entity::FLAG_NO_CLIENT_ENTITY << uGuid << (u16)KeltoEntityClass_Container << (u16)0;
        for (u8 uc : aucRecord)
            s << uc;
    });
}

TEST_F(ServerContainerTest, ARecordLeftUnreadForWantOfABrainLeavesTheNextEntityWhole)
{
    Kelto_EntityClass_Registry::RegisterAll();
    // Comes after RegisterAll so that this creator replaces the standard one for containers.
    Kelto_ContainerRegistry::RegisterServerEntity(&CreateRefusingFirst, true);
    RecordFields rFirst;
    rFirst.bBrain = true;
    rFirst.bExternal = true;
    RecordFields rNext;
    rNext.bExternal = true;
    rNext.bClientA = true;
    std::vector<u8> auc = ContainerChunk(GUID, Record(rFirst));
    const std::vector<u8> aucNext = ContainerChunk(GUID + 1, Record(rNext));
    // The two chunks lie directly behind each other. If the first entity's unread bytes were not
    // passed over, the second chunk's header would be looked for in the wrong place.
    auc.insert(auc.end(), aucNext.begin(), aucNext.end());

    Kelto_TestAssertCapture xReports;
    Kelto_Chunk_Memory_Stream xStream((u32)auc.size(), (const void*)auc.data());
    const Kelto_Chunk_StreamReader pfnReader = Kelto_Chunk_GetStreamReader(KELTO_CHUNK_ID('E', 'N', 'T', 'I'));
    ASSERT_TRUE(pfnReader);
    for (int i = 0; i < 2; ++i)
    {
        alignas(16) u32 auHeader[uKELTO_MAX_CHUNKHEADER_SIZE / 4];
        // Each round takes the chunk ID, then the rest of the header, then the entity, and ends
        // the chunk with the reader's answer. The second round depends on the first having been
        // closed properly.
        ASSERT_TRUE(xStream.GetNewChunkID(auHeader));
        ASSERT_TRUE(xStream.GetNewChunkHeader(auHeader, Kelto_Chunk_Entity::RECORD_SIZE));
        const bool bRead = pfnReader(auHeader, xStream);
        xStream.EndChunkRead(bRead);
        EXPECT_TRUE(bRead) << i;
    }
    // The standard creator is put back before the checks. A failing ASSERT below leaves the test
    // at once and would otherwise leave the refusing one registered. The entities already made are
    // not affected.
    Kelto_ContainerRegistry::RegisterServerEntity(&Container::Create, true);
    Kelto_EntityClass_Registry::Shutdown();

    EXPECT_TRUE(xReports.Has(
        "Kelto_ServerEntity_Container::ReadFromChunkStream - no brain - we will not read all of our chunk data"));
    Container* pxFirst = Container::FindByGUID(GUID, false);
    Container* pxNext = Container::FindByGUID(GUID + 1, false);
    ASSERT_TRUE(pxFirst);
    ASSERT_TRUE(pxNext);
    EXPECT_EQ(pxFirst->GetPlanePoint(), V(4.0f, 5.0f, 6.0f)) << "what came before the brain is kept";
    EXPECT_FALSE(pxFirst->IsUnderExternalControl()) << "nothing read from where the brain's bytes were";
    EXPECT_EQ(pxNext->GetContainerHash(), ROOT);
    EXPECT_EQ(pxNext->GetBasePosition(), V(1.0f, 2.0f, 3.0f));
    EXPECT_TRUE(pxNext->IsUnderExternalControl());
    EXPECT_TRUE(pxNext->GetContainerEntityFlags() & Container::CONTAINER_FLAG_CLIENT_A);
}

// ---------------------------------------------------------------------------
// Waypoint link blocking

// A dedicated server has no local player to be sent the creation messages: a level container
// that starts active is made on the server's own client side as it is initialised, and one that
// starts inactive waits for its activation.
TEST_F(ServerContainerTest, ALevelContainerStartingActiveIsMadeOnTheServersOwnClientSide)
{
    ASSERT_TRUE(Kelto_Network::IsDedicatedServer());
    // The container's client entity can be made once the classes are registered. The other tests
    // leave them out, because such an entity's blocks would stand in for the client side double.
    Kelto_EntityClass_Registry::RegisterAll();
    for (const bool bActive : {true, false})
    {
        const u32 uGuid = bActive ? GUID : GUID + 1;
        SeenContainer* px = new SeenContainer(uGuid);
        px->SetContainerHash(ROOT);
        px->SetInputState(Kelto_Container_InputState(S_ON));
        // The active value is set before PostLoadInitialise, which decides by it whether to make
        // the client entity at once.
        px->SetActiveValue(bActive ? KELTO_ENTITY_STATE_ACTIVE : 0);
        px->PostLoadInitialise();
        Kelto_ClientEntity_Container* pxClient = Kelto_ClientEntity_Container::FindByGUID(uGuid, true);
        EXPECT_EQ(pxClient != nullptr, bActive) << "active " << bActive;
        if (pxClient)
        {
            EXPECT_EQ(pxClient->GetContainerHash(), ROOT);
        }
        // For the inactive container this is null, and deleting null does nothing. The client
        // entity made for the active one is removed by hand.
        delete pxClient;
    }
}

// With a player's machine connected, the level container's creation record reaches that
// machine once: as the player is served its creation messages, not also as the container is
// initialised for the server's own client side.
TEST_F(ServerContainerTest, AJoinerGetsAnActiveLevelContainersCreationRecordOnce)
{
    // The fixture's server is replaced by one that takes players but is still dedicated, as the
    // ASSERT below requires; otherwise the container would not be made on the server's own client
    // side.
    Kelto_Network::Shutdown();
    ASSERT_TRUE(StartServer(true, 0, 4));
    ASSERT_TRUE(Kelto_Network::IsDedicatedServer());
    // The machine and its player are there before the container is initialised. This is the case
    // in which the record could go out twice: once at initialisation and once when the player is
    // served.
    ASSERT_EQ(Kelto_Network::AddMachine(1), 1);
    Kelto_Network::AddPlayerToMachine(1001, 1);
    Kelto_EntityClass_Registry::RegisterAll();
    SeenContainer* px = new SeenContainer(GUID);
    px->SetContainerHash(ROOT);
    px->SetInputState(Kelto_Container_InputState(S_ON));
    px->SetActiveValue(KELTO_ENTITY_STATE_ACTIVE);
    px->PostLoadInitialise();
    Kelto_ClientEntity_Container* pxClient = Kelto_ClientEntity_Container::FindByGUID(GUID, true);
    EXPECT_NE(pxClient, nullptr) << "the server's own client side holds no container";
    Kelto_Network::StartGame();
    Kelto_Network::QueueClientForCreateMessages(1001);
    Kelto_Network::SendCreateMessages();
    // The messages are packed into buffers, so they have to be flushed before the platform double
    // holds them and opened again before they can be counted.
    Kelto_Network::FlushMessageBuffers();
    u32 uCreates = 0;
    for (const kelto_network_test::SentMessage& x : kelto_network_test::OpenPacked(m_xPlatform.m_axSent))
        if (x.usID == KELTO_MSG_CLIENTCREATE && x.uFrom == GUID)
        {
            EXPECT_EQ(x.iMachine, 1);
            ++uCreates;
        }
    EXPECT_EQ(uCreates, 1u);
    delete pxClient;
}

// Adds the waypoints for the tests on link blocks. BuildGraph is not called from SetUp, because
// some tests lay out waypoints of their own.
class LinkBlockingTest : public ServerContainerTest
{
protected:
    // Two waypoints either side of the origin, linked both ways, and one further off.
    void BuildGraph()
    {
        m_a = m_xGraph.Add(V(-4.0f, 0.0f, 0.0f));
        m_b = m_xGraph.Add(V(4.0f, 0.0f, 0.0f));
        m_c = m_xGraph.Add(V(-4.0f, 0.0f, 30.0f));
        m_d = m_xGraph.Add(V(4.0f, 0.0f, 30.0f));
        m_xGraph.Connect(m_a, m_b);
        m_xGraph.Connect(m_c, m_d);
        m_xGraph.BuildTree();
    }
    u16 m_a = 0, m_b = 0, m_c = 0, m_d = 0;
};

TEST_F(LinkBlockingTest, BlockingTwiceAppliesEachLinkOnce)
{
    BuildGraph();
    SeenContainer* pxEntity = MakeContainer(GUID, ROOT, 0);
    const u32 uMesh = pxEntity->GetServerInstance()->GetChildInstance(0)->GetUniqueID();
    const u32 uFinder = pxEntity->GetServerInstance()->GetChildInstance(2)->GetUniqueID();
    GiveMeshBody(GUID, uFinder, m_pxMeshB, V(0.0f, 0.0f, 0.0f));
    // The call finds the links from the body and applies them: a to b and b to a, each with index
    // 0. The second call returns true as well but applies nothing new, so its answer does not mean
    // that something changed.
    EXPECT_TRUE(pxEntity->SetPartLinkBlocks(uFinder, m_pxMeshB, true));
    ASSERT_EQ(pxEntity->GetLinkBlocks().GetSize(), 2u) << "both directions of the link through the mesh";
    EXPECT_EQ(pxEntity->GetNumAppliedLinkBlocks(), 2);
    EXPECT_TRUE(pxEntity->SetPartLinkBlocks(uFinder, m_pxMeshB, true));
    EXPECT_EQ(pxEntity->GetNumAppliedLinkBlocks(), 2);
    EXPECT_EQ(pxEntity->m_axHooks.size(), 2u) << "a finding mesh goes through the entity's hook";
    EXPECT_EQ(m_xGraph.m_uChanges, 0u);
    // Unblocking a part that never blocked changes nothing.
    EXPECT_FALSE(pxEntity->SetPartLinkBlocks(uMesh, m_pxMesh, false));
    EXPECT_EQ(pxEntity->GetNumAppliedLinkBlocks(), 2);
    EXPECT_TRUE(pxEntity->SetPartLinkBlocks(uFinder, m_pxMeshB, false));
    EXPECT_TRUE(pxEntity->SetPartLinkBlocks(uFinder, m_pxMeshB, false));
    EXPECT_EQ(pxEntity->GetNumAppliedLinkBlocks(), 0);
    // Two calls for blocking and two for removing. The repeated block and the repeated removal
    // reach the hook no more than the unblocking of the other part did.
    EXPECT_EQ(pxEntity->m_axHooks.size(), 4u);
    EXPECT_FALSE(pxEntity->m_axHooks.back().second);
}

// The debug display's text.
class ServerDebugLines : public Kelto_ContainerDebugText
{
public:
    // Positions and colours are dropped and the text alone is kept, so the tests do not depend on
    // the layout of the display.
    void ScreenText(f32, f32, u32, const std::string& sText) override { m_asScreen.push_back(sText); }
    void WorldText(const Kelto_Vector_3&, u32, const std::string& sText) override { m_asWorld.push_back(sText); }
    std::vector<std::string> m_asScreen;
    std::vector<std::string> m_asWorld;
};

TEST_F(LinkBlockingTest, TheDebugTextCountsTheLinkBlocksAndOnlyTheChosenEntityShowsItsPanel)
{
    BuildGraph();
    SeenContainer* pxEntity = MakeContainer(GUID, ROOT, 0);
    const u32 uFinder = pxEntity->GetServerInstance()->GetChildInstance(2)->GetUniqueID();
    GiveMeshBody(GUID, uFinder, m_pxMeshB, V(0.0f, 0.0f, 0.0f));
    ASSERT_TRUE(pxEntity->SetPartLinkBlocks(uFinder, m_pxMeshB, true));
    ServerDebugLines xLines;
    Kelto_ContainerDebugText::Set(&xLines);
    // The two counts in the label come from the entity itself, so the test fixes the wording and
    // the waypoint numbers, not how many blocks the container happens to have.
    const std::string sLabel = std::to_string(GUID) + ": Server-Container (" +
                               std::to_string(pxEntity->GetNumPhysicsParam()) + " PB, " +
                               std::to_string(pxEntity->GetNumDynamicPhysicsObjects()) +
                               " dynamic) (WP: 2 links, 2 blocked)";
    Container::DoRenderDebugInfo();
    EXPECT_EQ(xLines.m_asWorld, std::vector<std::string>{sLabel});
    EXPECT_TRUE(xLines.m_asScreen.empty()) << "with the default GUID 999 no panel";

    Kelto_Container_System::SetRenderServerEntityGuid(GUID);
    ASSERT_TRUE(pxEntity->SetPartLinkBlocks(uFinder, m_pxMeshB, false));
    // The second label still shows 2 links but 0 blocked: removing blocks keeps the entries and
    // just marks them as not applied. With its GUID chosen, the container now draws its panel too.
    Container::DoRenderDebugInfo();
    ASSERT_EQ(xLines.m_asWorld.size(), 2u);
    EXPECT_NE(xLines.m_asWorld[1].find("(WP: 2 links, 0 blocked)"), std::string::npos) << xLines.m_asWorld[1];
    EXPECT_EQ(xLines.m_asScreen, std::vector<std::string>{"Kelto_ServerEntity_Container (GUID " + std::to_string(GUID) + ")"});
    // The chosen GUID and the text sink are global and the sink is a local object, so both are put
    // back before the test ends.
    Kelto_Container_System::SetRenderServerEntityGuid(999);
    Kelto_ContainerDebugText::Set(nullptr);
}

TEST_F(LinkBlockingTest, TwoContainersOnOneLinkKeepTheirOwnBlocks)
{
    BuildGraph();
    // Both direct: each adds its own block although the link is already blocked.
    RecordFields r;
    // Both records name part 1 with link 0 of waypoint a and link 0 of waypoint b. The links come
    // from the record, so no body is needed.
    r.axLinks = {{{1u, (u32)m_a << 16}}, {{1u, (u32)m_b << 16}}};
    SeenContainer* pxFirst = MakeContainer(GUID);
    SeenContainer* pxSecond = MakeContainer(GUID + 1);
    ReadInto(*pxFirst, Record(r));
    ReadInto(*pxSecond, Record(r));
    EXPECT_TRUE(pxFirst->SetPartLinkBlocks(1u, m_pxMesh, true));
    EXPECT_TRUE(pxSecond->SetPartLinkBlocks(1u, m_pxMesh, true));
    // The count for link (a, 0) goes 1, 2, then 1 when the first container opens, stays 1 at its
    // second removal and ends at 0 with the second container. A container that skipped a link
    // already blocked would let the path open too early.
    EXPECT_EQ(m_xGraph.Count(m_a, 0), 2);
    EXPECT_EQ(pxSecond->GetNumAppliedLinkBlocks(), 2);
    // The first opens: the second's block holds the link.
    EXPECT_TRUE(pxFirst->SetPartLinkBlocks(1u, m_pxMesh, false));
    EXPECT_EQ(m_xGraph.Count(m_a, 0), 1);
    EXPECT_TRUE(m_xGraph.IsLinkBlocked(m_a, 0));
    // A container that never blocked removes nothing.
    EXPECT_TRUE(pxFirst->SetPartLinkBlocks(1u, m_pxMesh, false));
    EXPECT_EQ(m_xGraph.Count(m_a, 0), 1);
    EXPECT_EQ(pxFirst->GetNumAppliedLinkBlocks(), 0);
    EXPECT_TRUE(pxSecond->SetPartLinkBlocks(1u, m_pxMesh, false));
    EXPECT_EQ(m_xGraph.Count(m_a, 0), 0);
}

TEST_F(LinkBlockingTest, ActivationAppliesAndRemovesTheBlocksOfSwitchedOnParts)
{
    BuildGraph();
    SeenContainer* pxEntity = MakeContainer(GUID);
    const u32 uMesh = pxEntity->GetServerInstance()->GetChildInstance(0)->GetUniqueID();
    // Deactivating with nothing applied visits nothing.
    pxEntity->Deactivate();
    pxEntity->OnDeactivated();
    EXPECT_EQ(m_xGraph.m_uChanges, 0u);
    pxEntity->Activate();
    // The container is active again before the record is read, and the record alone applies
    // nothing. The blocks come with OnActivated, which finds the part switched on by the record's
    // input.
    RecordFields r;
    r.axLinks = {{{uMesh, (u32)m_a << 16}}, {{uMesh, (u32)m_b << 16}}};
    ReadInto(*pxEntity, Record(r));
    pxEntity->OnActivated();
    EXPECT_EQ(pxEntity->GetNumAppliedLinkBlocks(), 2);
    EXPECT_EQ(m_xGraph.Count(m_a, 0), 1);
    EXPECT_TRUE(pxEntity->GetServerInstance()->GetChildInstance(0)->IsBlocking());
    pxEntity->Deactivate();
    pxEntity->OnDeactivated();
    EXPECT_EQ(pxEntity->GetNumAppliedLinkBlocks(), 0);
    EXPECT_EQ(m_xGraph.Count(m_a, 0), 0);
}

TEST_F(LinkBlockingTest, ListVersionTwoIsRefused)
{
    RecordFields r;
    r.uLinkListVersion = 2;
    // The entry after the version is well formed, so the refusal is due to the list version alone.
    r.axLinks = {{{1u, 0u}}};
    Kelto_TestAssertCapture xReports;
    Container xEntity(GUID);
    EXPECT_EQ(ReadInto(xEntity, Record(r)), 0u);
    EXPECT_TRUE(xReports.Has("Unexpected chunk-version found when reading collection"));
    EXPECT_TRUE(xEntity.GetLinkBlocks().IsEmpty());
}

TEST_F(LinkBlockingTest, EntriesStayGroupedWhateverTheOrderOfComputing)
{
    BuildGraph();
    SeenContainer* pxEntity = MakeContainer(GUID, ROOT, 0);
    const u32 uFirst = pxEntity->GetServerInstance()->GetChildInstance(0)->GetUniqueID();
    const u32 uThird = pxEntity->GetServerInstance()->GetChildInstance(2)->GetUniqueID();
    // The third part is computed first and covers the link at z = 30, the first part follows with
    // the link at z = 0. The entries still have to stand in order of part ID, as the blocks of one
    // part are expected next to each other.
    GiveMeshBody(GUID, uThird, m_pxMeshB, V(0.0f, 0.0f, 30.0f));
    GiveMeshBody(GUID, uFirst, m_pxMeshB, V(0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(pxEntity->ComputeLinkBlocks(uThird, m_pxMeshB));
    EXPECT_TRUE(pxEntity->ComputeLinkBlocks(uFirst, m_pxMeshB));
    // Computing again must find the existing entries; appending them once more would give 6
    // instead of 4.
    EXPECT_TRUE(pxEntity->ComputeLinkBlocks(uThird, m_pxMeshB)) << "again: nothing added twice";
    const Kelto_Collection_Vector<Kelto_Container_LinkBlock>& x = pxEntity->GetLinkBlocks();
    ASSERT_EQ(x.GetSize(), 4u);
    EXPECT_EQ(x[0].m_uUniqueID, uFirst);
    EXPECT_EQ(x[1].m_uUniqueID, uFirst);
    EXPECT_EQ(x[2].m_uUniqueID, uThird);
    EXPECT_EQ(x[2].m_usWaypointID, m_c);
    EXPECT_EQ(x[3].m_usWaypointID, m_d);
    // A part whose client instance is missing finds nothing.
    EXPECT_FALSE(pxEntity->ComputeLinkBlocks(0x51u, m_pxMeshB));
}

TEST_F(LinkBlockingTest, LinkEndingOnTheBoxSurfaceIsBlocked)
{
    // The link's target lies on the box's near face: the hit is at exactly the link's length.
    const u16 a = m_xGraph.Add(V(-5.0f, 0.0f, 0.0f)), b = m_xGraph.Add(V(-1.0f, 0.0f, 0.0f));
    // A one-way link, so exactly one entry can come from it. It runs from x = -5 to x = -1, a
    // length of 4, and the box's face is met at distance 4. Comparing with less than, not less or
    // equal, would lose it.
    m_xGraph.m_axWaypoints[a].ausLinks.push_back(b);
    // One ending short of the box.
    const u16 c = m_xGraph.Add(V(-5.0f, 0.0f, 0.5f)), d = m_xGraph.Add(V(-1.25f, 0.0f, 0.5f));
    // This link ends at x = -1.25, a quarter short of the face, and must stay open. It starts at
    // the same x as the first, so the two differ by their length and their place along z.
    m_xGraph.m_axWaypoints[c].ausLinks.push_back(d);
    m_xGraph.BuildTree();
    SeenContainer* pxEntity = MakeContainer(GUID, ROOT, 0);
    const u32 uFinder = pxEntity->GetServerInstance()->GetChildInstance(2)->GetUniqueID();
    GiveMeshBody(GUID, uFinder, m_pxMeshB, V(0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(pxEntity->ComputeLinkBlocks(uFinder, m_pxMeshB));
    ASSERT_EQ(pxEntity->GetLinkBlocks().GetSize(), 1u);
    EXPECT_EQ(pxEntity->GetLinkBlocks()[0].m_usWaypointID, a);
}

TEST_F(LinkBlockingTest, BlockerNeedsBothItsBoxAndItsVolumes)
{
    // Two cubes far apart: their box spans the gap between them.
    const Kelto_Quat xIdentity(0.0f, 0.0f, 0.0f, 1.0f);
    // The cubes reach along z from -1 to 1 and from 9 to 11, so the box around both runs from -1
    // to 11. The link at z = 0 meets the box and a cube, the one at z = 5 meets the box alone and
    // must not be blocked.
    m_pxBlocker->m_xVolumes.AddVolume(new Kelto_Volume_Cuboid(Kelto_Bounding_Box(-1, 1, -1, 1, -1, 1), xIdentity));
    m_pxBlocker->m_xVolumes.AddVolume(new Kelto_Volume_Cuboid(Kelto_Bounding_Box(-1, 1, -1, 1, 9, 11), xIdentity));
    const u16 a = m_xGraph.Add(V(-4.0f, 0.0f, 0.0f)), b = m_xGraph.Add(V(4.0f, 0.0f, 0.0f));
    const u16 c = m_xGraph.Add(V(-4.0f, 0.0f, 5.0f)), d = m_xGraph.Add(V(4.0f, 0.0f, 5.0f));
    m_xGraph.m_axWaypoints[a].ausLinks.push_back(b);
    m_xGraph.m_axWaypoints[c].ausLinks.push_back(d);
    m_xGraph.BuildTree();
    SeenContainer* pxEntity = MakeContainer(GUID, ROOT, 0);
    const u32 uBlocker = pxEntity->GetServerInstance()->GetChildInstance(1)->GetUniqueID();
    Kelto_ServerEntity_Container_ClientSide::BlockingPart xPart;
    xPart.m_uUniqueID = uBlocker;
    xPart.m_pxDefinition = m_pxBlocker;
    // No volumes are given for the client part, so the definition's own are tested where they
    // stand. The next test supplies them and expects another result.
    m_xClientSide.m_xParts[{GUID, uBlocker}] = {xPart};
    EXPECT_TRUE(pxEntity->ComputeLinkBlocks(uBlocker, m_pxBlocker));
    ASSERT_EQ(pxEntity->GetLinkBlocks().GetSize(), 1u) << "the gap's link meets the box only";
    EXPECT_EQ(pxEntity->GetLinkBlocks()[0].m_usWaypointID, a);
    // A direct blocker goes to the graph itself.
    EXPECT_TRUE(pxEntity->SetPartLinkBlocks(uBlocker, m_pxBlocker, true));
    EXPECT_EQ(m_xGraph.Count(a, 0), 1);
    EXPECT_TRUE(pxEntity->m_axHooks.empty());
    EXPECT_TRUE(pxEntity->SetPartLinkBlocks(uBlocker, m_pxBlocker, false));
}

TEST_F(LinkBlockingTest, BlockerVolumesAreTestedWhereTheClientPartStands)
{
    const Kelto_Quat xIdentity(0.0f, 0.0f, 0.0f, 1.0f);
    m_pxBlocker->m_xVolumes.AddVolume(new Kelto_Volume_Cuboid(Kelto_Bounding_Box(-1, 1, -1, 1, -1, 1), xIdentity));
    // One link through the definition's own place, one through where the part was moved.
    const u16 a = m_xGraph.Add(V(-4.0f, 0.0f, 0.0f)), b = m_xGraph.Add(V(4.0f, 0.0f, 0.0f));
    const u16 c = m_xGraph.Add(V(-4.0f, 0.0f, 20.0f)), d = m_xGraph.Add(V(4.0f, 0.0f, 20.0f));
    m_xGraph.m_axWaypoints[a].ausLinks.push_back(b);
    m_xGraph.m_axWaypoints[c].ausLinks.push_back(d);
    m_xGraph.BuildTree();
    Kelto_ContainerInterface_ClientInstance xInterface;
    Kelto_ClientContainerInstance_WaypointBlocker* pxClient = Kelto_ClientContainerInstance_WaypointBlocker::Cast(
        Kelto_Container_System::CreateClientInstance(BLOCKER, &xInterface, nullptr));
    ASSERT_NE(pxClient, nullptr);
    // Moves the client's volumes 20 along z, to between 19 and 21. The link at z = 0 would be cut
    // by the definition's cube and the one at z = 20 by the moved cube, so the waypoint found
    // tells which of the two was used.
    pxClient->UpdateTransform(V(0.0f, 0.0f, 20.0f), Kelto_Maths::IdentityMatrix3x3);
    SeenContainer* pxEntity = MakeContainer(GUID, ROOT, 0);
    const u32 uBlocker = pxEntity->GetServerInstance()->GetChildInstance(1)->GetUniqueID();
    Kelto_ServerEntity_Container_ClientSide::BlockingPart xPart;
    xPart.m_uUniqueID = uBlocker;
    xPart.m_pxDefinition = m_pxBlocker;
    // Points into the client instance without owning it. The instance is therefore destroyed after
    // the links have been computed.
    xPart.m_pxVolumes = &pxClient->GetVolumeGroup();
    m_xClientSide.m_xParts[{GUID, uBlocker}] = {xPart};
    EXPECT_TRUE(pxEntity->ComputeLinkBlocks(uBlocker, m_pxBlocker));
    ASSERT_EQ(pxEntity->GetLinkBlocks().GetSize(), 1u);
    EXPECT_EQ(pxEntity->GetLinkBlocks()[0].m_usWaypointID, c);
    Kelto_Container_System::DestroyClientInstance(pxClient);
}

TEST_F(LinkBlockingTest, DestructionWithBlocksStillAppliedIsReported)
{
    BuildGraph();
    // A plain container, deleted by the test itself. The record gives part 7 a single link, so
    // exactly one block is applied when the destructor runs, which is the count in the report.
    Container* pxEntity = new Container(GUID);
    pxEntity->SetContainerHash(ROOT);
    RecordFields r;
    r.axLinks = {{{7u, (u32)m_a << 16}}};
    ReadInto(*pxEntity, Record(r));
    EXPECT_TRUE(pxEntity->SetPartLinkBlocks(7u, m_pxMesh, true));
    // Starts just before the deletion, so what it catches comes from the destructor and not from
    // reading or blocking.
    Kelto_TestAssertCapture xReports;
    delete pxEntity;
    EXPECT_TRUE(xReports.Has("Failed to remove all of the waypoint link blocks (count=1)")) << xReports.Text();
}
} // namespace sec_test
