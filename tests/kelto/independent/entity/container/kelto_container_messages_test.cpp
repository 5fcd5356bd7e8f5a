/*
 * Drives a server container entity through its messages, damage, health and replication, and
 * checks the resulting state and the bytes that leave for a client machine. The fixture registers
 * small definition trees under fixed hashes, and Make or MakeWithEvents builds an entity on one of
 * them. Deliver hands a message straight to the entity, and Sent flushes the network and returns
 * what left since the last call, so tests call it first to drop setup traffic. Update and creation
 * records are then replayed into TwinTarget, which logs what it is handed, while ClientPartsDouble
 * supplies the bodies, spheres and force parts that the server side asks its client half for.
 */
#include "kelto/independent/entity/container/kelto_container_messages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <vector>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_endian.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/entity/container/kelto_cliententity_container.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_collection.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_health.h"
#include "kelto/independent/entity/container/kelto_containerstate.h"
#include "kelto/independent/entity/container/kelto_serverentity_container.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/kelto_staticmessage.h"
#include "kelto/independent/entity/kelto_staticmessageblock.h"
#include "kelto/independent/entity/physicalobject/kelto_applyforcedata.h"
#include "kelto/independent/network/kelto_netmsg.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/entity/container/container_test_support.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"

namespace cmsg_test
{
typedef Kelto_ServerEntity_Container Container;
typedef Kelto_Vector_3 V;
using kelto_network_test::SentMessage;

// Definitions live in one system and are looked up by hash, so these must differ from each other.
// The hash 0x51A7B0FF is left unregistered on purpose of one test, which needs a container without
// a tree.
const u32 ROOT = 0x51A7B000u;
const u32 HEALTH = 0x51A7B001u;
const u32 MESH_A = 0x51A7B002u;
const u32 INNER = 0x51A7B003u;
const u32 BLUEPRINT = 0x51A7B004u;
const u32 HEALTH_INNER = 0x51A7B005u;
const u32 MESH_B = 0x51A7B006u;
const u32 THREE = 0x51A7B007u;
const u32 CLOSED = 0x51A7B008u;
const u32 OPEN = 0x51A7B009u;
const u32 BROKEN = 0x51A7B00Au;
const u32 MESH_R = 0x51A7B00Bu;
const u32 BP_TYPE = 0x51A7B00Cu;
const u32 BANK = 0x51A7B00Du;
const u32 MANY = 0x51A7B00Eu;
const u32 HALF = 0x51A7B00Fu;
// ClientPartsDouble hands out physics entries for this entity ID and no other, so a second
// container made under another ID gets no bodies.
const u32 GUID = 11000;
const u32 RECORDER = 11001;
// These two hashes serve both as states assigned to children and as input values. In an update
// record on becomes index 1 and off becomes index 0, ahead of the states a collection defines
// itself.
const u32 S_ON = Kelto_ContainerState::uON_STATE_HASH;
const u32 S_OFF = Kelto_ContainerState::uOFF_STATE_HASH;
// Unique IDs in ROOT: its children are health 0x01, mesh 0x02, inner 0x03 (health 0x0301, mesh
// 0x0302), blueprint 0x04, refusing mesh 0x05.
const u32 ID_HEALTH = 0x01;
const u32 ID_MESH_A = 0x02;
const u32 ID_INNER = 0x03;
// A nested ID is the parent's ID moved up one byte with the child's position, counted from 1, in
// the low byte: child 1 of inner 0x03 gives 0x0301. Reordering the children in SetUp therefore
// changes these values.
const u32 ID_INNER_HEALTH = 0x0301;
const u32 ID_INNER_MESH = 0x0302;
const u32 ID_MESH_R = 0x05;

// One state as AddMachineCollection writes it: its hash, then the children it assigns, then the
// health percentages at which it gives way to another state.
struct MachineState
{
    u32 uHash;
    std::vector<Kelto_ContainerState::ChildAssignment> axAssignments;
    std::vector<Kelto_ContainerState::HealthThreshold> axThresholds;
};

// Writes a leading 1, the count and then the hashes. An empty list still puts two words in the
// stream, which the reader needs to stay in step.
void WriteHashes(Kelto_Chunk_Stream& s, const std::vector<u32>& au)
{
    s << (u32)1 << (u32)au.size();
    for (u32 u : au)
        s << u;
}

// Registers a collection by writing it as a byte stream and reading it back through the ordinary
// loader, so the stream format is exercised too. The assertions return from this helper alone: a
// caller carries on after a failure here.
void AddMachineCollection(u32 uHash, const std::vector<u32>& auChildren, u32 uNumInputs,
                          const std::vector<MachineState>& axStates)
{
    // The order of these writes is the format the collection's reader expects. A field added,
    // dropped or moved here shifts everything after it.
    std::vector<u8> auc = container_test::Bytes([&](Kelto_Chunk_Stream& s) {
        s << (s32)4 << 0u;
        WriteHashes(s, auChildren);
        s << (u32)1 << 0u;
        WriteHashes(s, {});
        s << (s32)1 << (u32)axStates.size() << uNumInputs;
        for (const MachineState& x : axStates)
        {
            s << (s32)2 << x.uHash << (u32)x.axAssignments.size();
            for (const auto& a : x.axAssignments)
                s << a.m_uChildHash << a.m_uStateHash << a.m_uInputIndex;
            s << (u32)x.axThresholds.size();
            for (const auto& t : x.axThresholds)
                s << t.m_uStateHash << t.m_fHealthPercentage;
        }
        // The base part comes last and carries the hash under which the collection is later found.
        container_test::WriteBase(s, uHash);
    });
    std::unique_ptr<Kelto_Container_Collection> px =
        container_test::ReadPart<Kelto_Container_Collection>(KeltoContainerClass_Collection, auc);
    ASSERT_TRUE(px);
    px->SetDefinitionVersion(1);
    ASSERT_TRUE(Kelto_Container_System::AddContainer(px.get()));
    // Ownership is given up only after AddContainer has succeeded. If an assertion above returns
    // early, the unique_ptr still frees the collection.
    px.release();
}

// Registers a part with default content and returns the stored definition for further changes. The
// cast is unchecked, so T has to match uClassification, and SetUp dereferences some results
// directly. EXPECT is used because ASSERT cannot return from a function with a result.
template <class T>
T* AddDefinition(u32 uClassification, u32 uHash)
{
    EXPECT_TRUE(container_test::AddPart(uClassification, uHash));
    return static_cast<T*>(Kelto_Container_System::FindContainer(uHash));
}

// Every child of a state is switched on in it.
std::vector<Kelto_ContainerState::ChildAssignment> AllOn(const std::vector<u32>& auChildren)
{
    std::vector<Kelto_ContainerState::ChildAssignment> ax;
    // The last member is the input index, so the children follow input 0 whatever number of inputs
    // the collection has.
    for (u32 u : auChildren)
        ax.push_back({u, S_ON, 0});
    return ax;
}

// The client container entity as the records see it: what they hand it, in order (m_asOrder
// names every call; "inputs*" is the input state applied while the creation flag is up).
class TwinTarget : public Kelto_Container_ClientTarget
{
public:
    u32 GetGuid() const override { return GUID; }
    u32 GetNumInputs() const override { return m_uNumInputs; }
    const Kelto_ContainerStateMachine* GetStateMachine() const override { return m_pxMachine; }
    // Takes an input state unless it is older than the last one taken or equal to it. After an
    // update at time 2, one at time 1 returns false and changes nothing. An equal time passes if
    // the inputs differ.
    bool SetInputState(const Kelto_Container_InputState& x, f32 fTime) override
    {
        // The creation flag is static and is read at the moment of the call, so the log shows
        // whether inputs came from a creation record or from an update. Refused calls are logged
        // here as well.
        m_asOrder.push_back(Kelto_Msg_Container_ClientCreate::IsApplyingCreation() ? "inputs*" : "inputs");
        if (fTime < m_fLastTime || x == m_xInputs)
            return false;
        // The time moves forward only with an accepted state. A repeat of the current inputs
        // leaves it where it was.
        m_fLastTime = fTime;
        m_xInputs = x;
        m_asCalls.push_back("inputs");
        return true;
    }
    // Keeps the newest batch in m_axParams and appends the same entries to m_axCreateParams, so a
    // creation test can see the sum of several calls.
    void SetBlockNetworkStates(const Kelto_Msg_Container_PhysicsParam* px, u32 uCount, f32) override
    {
        m_asOrder.push_back("blocks");
        m_axParams.assign(px, px + uCount);
        m_axCreateParams.insert(m_axCreateParams.end(), px, px + uCount);
    }
    // Logged as "changed" in m_asCalls. The index test expects no such entry after an outdated
    // update, so the record must not finish an update that altered nothing.
    void FinishUpdate() override
    {
        m_asOrder.push_back("finish");
        m_asCalls.push_back("changed");
    }
    void SetContainerHash(u32 uHash) override
    {
        m_asOrder.push_back("hash");
        m_uHash = uHash;
    }
    void SetPositionAndOrientation(const V& xPosition, const Kelto_Quat& xOrientation, f32) override
    {
        m_asOrder.push_back("pose");
        m_xPosition = xPosition;
        m_xOrientation = xOrientation;
    }
    void SetDirectionAndSpeed(const u8* aucPacked, f32 fSpeed) override
    {
        m_asOrder.push_back("direction");
        // The normal is unpacked here, so the twin holds what survives the packing and not the
        // exact input. Its product with the speed is kept so that a test can check both at once.
        m_xNormal = Kelto_Msg_Container_ClientCreate::UnpackPlaneNormal(aucPacked);
        m_xPoint = m_xNormal * fSpeed;
    }
    void SetShadowFlag30(bool bOn) override
    {
        m_asOrder.push_back("flag30");
        m_bClientA = bOn;
    }
    void SetShadowFlag29(bool bOn) override
    {
        m_asOrder.push_back("flag29");
        m_bClientB = bOn;
    }
    // The first number is the count of float parameters in the whole tree, while uCount is how
    // many values follow. With two health parts and one of them damaged the twin gets 2 and 1.
    void SetFloatParams(u8 ucMaximum, u8, const Kelto_Container_FloatParam* px, u32 uCount, f32) override
    {
        m_asOrder.push_back("floats");
        m_uFloatTotal = ucMaximum;
        m_axFloats.assign(px, px + uCount);
    }
    void SetSharedMeshData(u8, const Kelto_Container_SharedMeshCachedData* px, u32 uCount, f32) override
    {
        m_asOrder.push_back("shared");
        m_axShared.assign(px, px + uCount);
    }
    void OnProjectCreateData(u8 ucSize, const u8* puc) override
    {
        m_asOrder.push_back("project");
        // The bytes are copied, so the twin can be inspected after the stream they came from is
        // gone.
        m_aucExtra.assign(puc, puc + ucSize);
    }
    void ApplyInputOverrides(const Kelto_Container_OverrideState* px, u32 uCount, f32) override
    {
        // Overrides and forced-off instances are expected while the creation flag is still up,
        // whereas external control below is expected after it has dropped. These checks pin that
        // order inside Apply.
        EXPECT_TRUE(Kelto_Msg_Container_ClientCreate::IsApplyingCreation());
        m_asOrder.push_back("overrides");
        m_axOverrides.assign(px, px + uCount);
    }
    void ApplyForcedOffInstances(const Kelto_Container_ForcedOffParam* px, u32 uCount, f32) override
    {
        EXPECT_TRUE(Kelto_Msg_Container_ClientCreate::IsApplyingCreation());
        m_asOrder.push_back("forced-off");
        // IDs are appended and not assigned, so the list also holds its full content if it arrives
        // in several calls.
        for (u32 u = 0; u < uCount; ++u)
            m_auForcedOff.push_back(px[u].m_uUniqueID);
    }
    void SetExternallyControlled(bool bOn) override
    {
        EXPECT_FALSE(Kelto_Msg_Container_ClientCreate::IsApplyingCreation());
        m_asOrder.push_back("external");
        m_bExternal = bOn;
    }

    // Holds the name of each recorded call, refused inputs included. m_asCalls further down holds
    // just the accepted inputs and the finished updates.
    std::vector<std::string> m_asOrder;
    // Must equal the input count of the sending container: the index test sets 3 and expects three
    // inputs back out of the eight bytes in the record.
    u32 m_uNumInputs = 1;
    // Null unless a test sets it. Tests that compare decoded states take it from the sending
    // container, because an index has a meaning only within that machine.
    const Kelto_ContainerStateMachine* m_pxMachine = nullptr;
    // Starts at zero, so the first record applied at a positive time is accepted as long as its
    // inputs differ from the empty state.
    f32 m_fLastTime = 0.0f;
    Kelto_Container_InputState m_xInputs;
    std::vector<std::string> m_asCalls;
    std::vector<Kelto_Msg_Container_PhysicsParam> m_axParams;
    u32 m_uHash = 0;
    V m_xPosition = V(0.0f, 0.0f, 0.0f);
    Kelto_Quat m_xOrientation = Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
    V m_xNormal = V(0.0f, 0.0f, 0.0f);
    V m_xPoint = V(0.0f, 0.0f, 0.0f);
    // Shadow flag 30 lands here and flag 29 in m_bClientB. The creation test feeds different
    // values for the two, so a swap would show.
    bool m_bClientA = false;
    bool m_bClientB = false;
    std::vector<Kelto_Msg_Container_PhysicsParam> m_axCreateParams;
    u32 m_uFloatTotal = 0;
    std::vector<Kelto_Container_FloatParam> m_axFloats;
    std::vector<Kelto_Container_SharedMeshCachedData> m_axShared;
    std::vector<u8> m_aucExtra;
    std::vector<Kelto_Container_OverrideState> m_axOverrides;
    std::vector<u32> m_auForcedOff;
    bool m_bExternal = false;
};

// The client container entities: bodies, bounding spheres and force parts by ID.
class ClientPartsDouble : public Kelto_ServerEntity_Container_ClientSide
{
public:
    // Answers for the test's main entity alone, and fails when the client entity is marked absent.
    // On failure the caller's list stays untouched.
    bool GetPhysicsEntries(u32 uGuid, std::vector<PhysicsEntry>& rax) override
    {
        if (!m_bPresent || uGuid != GUID)
            return false;
        rax = m_axBodies;
        return true;
    }
    // This and the other fixed answers below, for animation time, client instance and waking, tell
    // the server that the client half has nothing to offer.
    bool GetBlockingParts(u32, Kelto_Container_UniqueID, std::vector<BlockingPart>&) override { return false; }
    bool GetMeshAnimationTime(u32, Kelto_Container_UniqueID, f32&) override { return false; }
    const Kelto_ClientContainerInstance* FindClientInstance(u32, Kelto_Container_UniqueID) override { return nullptr; }
    // Looks the sphere up by part ID and ignores the entity. A part without an entry returns false
    // and leaves both outputs as they were, which takes it out of the search for a part holding a
    // point.
    bool GetPartBoundingSphere(u32, Kelto_Container_UniqueID uID, f32& rfRadius, V& rxCentre) override
    {
        const auto it = m_xSpheres.find(uID);
        if (it == m_xSpheres.end())
            return false;
        rfRadius = it->second.first;
        rxCentre = it->second.second;
        return true;
    }
    // The list is filled even when the client entity is marked absent. The return value is what
    // tells the caller, and the radial force test relies on it to see the force fail.
    bool GetForceParts(u32, std::vector<ForcePart>& rax) override
    {
        rax = m_axForceParts;
        return m_bPresent;
    }
    // Counts the push without moving a body, so positions stay as the test set them.
    bool ApplyRadialImpulse(u32, const V&, const V&, const V&, const Kelto_ApplyForceData&, s32) override
    {
        ++m_uImpulses;
        return true;
    }
    bool WakeDynamicPhysics(u32, Kelto_Container_UniqueID) override { return false; }

    bool m_bPresent = true;
    // The bodies are held by plain pointers and are destroyed in the fixture's TearDown, not here.
    std::vector<PhysicsEntry> m_axBodies;
    // Maps a part's unique ID to its radius and centre.
    std::map<u32, std::pair<f32, V>> m_xSpheres;
    std::vector<ForcePart> m_axForceParts;
    u32 m_uImpulses = 0;
};

// The game's container: an extra creation block of 7 bytes, and the radial force it is asked for.
class GameContainer : public Container
{
public:
    explicit GameContainer(u32 uGuid) : Container(uGuid) {}
    u32 GetExtraCreateDataSize() const override { return m_uExtra; }
    // Fills the block with 0xA0, 0xA1 and so on, so that a shifted or shortened block shows up in
    // the bytes. The buffer has to offer at least GetExtraCreateDataSize bytes.
    void WriteExtraCreateData(u8* puc) const override
    {
        for (u32 u = 0; u < m_uExtra; ++u)
            puc[u] = (u8)(0xA0 + u);
    }
    // Has two modes. While recording it notes the centre and first vector and reports success
    // without any damage, which isolates what the linear force message computes. Otherwise the
    // container's own force handling runs.
    bool ApplyRadialForce(const V& xCentre, const V& xFirst, const V& xSecond, const Kelto_ApplyForceData& xParams,
                          u32 uSender, s32 iHandle) override
    {
        if (!m_bRecordForce)
            return Container::ApplyRadialForce(xCentre, xFirst, xSecond, xParams, uSender, iHandle);
        m_axForceCentres.push_back(xCentre);
        m_axForceDirections.push_back(xFirst);
        return true;
    }
    // Zero leaves the extra block out of the creation message. The tests that want one set 7 and
    // get the bytes 0xA0 to 0xA6.
    u32 m_uExtra = 0;
    bool m_bRecordForce = false;
    std::vector<V> m_axForceCentres;
    std::vector<V> m_axForceDirections;
};

// Gives the unique ID of mesh u in MANY, counting two meshes to a collection: 0 gives 0x0101, 5
// gives 0x0302 and 254 gives 0x8001. The tree holds 510 meshes, so u must stay below 510.
u32 MeshID(u32 u) { return ((u / 2 + 1) << 8) | (u % 2 + 1); }

// The offset counts bytes, and four bytes from there must lie inside the vector. Nothing checks
// this here, which is why many tests assert the payload size first.
u32 U32(const std::vector<u8>& auc, u32 uOffset) { return Kelto_Endian_LoadLE32(auc.data() + uOffset); }
f32 F32(const std::vector<u8>& auc, u32 uOffset) { return Kelto_Endian_LoadLEF32(auc.data() + uOffset); }

class ContainerMessagesTest : public kelto_network_test::NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        // The definition set is global, so it is emptied before the hashes are registered again
        // for this test.
        Kelto_Container_System::GetSet().Clear();
        Kelto_Resource_System::CreateResourceBank(BANK, "Container message tests", 3);
        ASSERT_TRUE(StartServer(true, 0, 4));
        ASSERT_EQ(Kelto_Network::AddMachine(1), 1);
        // This player lives on the client machine. Requests for the creation message are later
        // delivered as coming from 1001.
        Kelto_Network::AddPlayerToMachine(1001, 1);
        Kelto_Physics_System::Initialise();
        // The server code reaches the double through this global pointer, which TearDown has to
        // unset before the fixture goes away.
        Kelto_ServerEntity_Container_ClientSide::Set(&m_xClient);
        m_pxHealth = AddDefinition<Kelto_Container_Health>(KeltoContainerClass_Health, HEALTH);
        // Half of the damage is passed on when a state changes: a blow of 60 puts 30 on the chosen
        // child. One test overwrites this value before it builds its container.
        m_pxHealth->m_fDamagePassThrough = 0.5f;
        AddDefinition<Kelto_Container_Health>(KeltoContainerClass_Health, HEALTH_INNER);
        AddDefinition<Kelto_Container_Mesh>(KeltoContainerClass_Mesh, MESH_A);
        AddDefinition<Kelto_Container_Mesh>(KeltoContainerClass_Mesh, MESH_B);
        Kelto_Container_Mesh* pxRefusing = AddDefinition<Kelto_Container_Mesh>(KeltoContainerClass_Mesh, MESH_R);
        // Makes this mesh turn damage away although its collection has a live health part.
        pxRefusing->m_uMeshFlags |= Kelto_Container_Mesh::MESHFLAG_REFUSES_DAMAGE;
        AddDefinition<Kelto_Container_Blueprint>(KeltoContainerClass_Blueprint, BLUEPRINT)->m_uBlueprintTypeHash = BP_TYPE;
        AddMachineCollection(INNER, {HEALTH_INNER, MESH_B}, 1, {});
        const std::vector<u32> auChildren = {HEALTH, MESH_A, INNER, BLUEPRINT, MESH_R};
        // Only OPEN has a threshold, so a test that wants damage to change the state starts there:
        // 100 less 60 leaves 40, below 50, and the root turns to BROKEN. Damage in CLOSED leaves
        // the state alone.
        AddMachineCollection(ROOT, auChildren, 1,
                             {{CLOSED, AllOn(auChildren), {}},
                              {OPEN, AllOn(auChildren), {{BROKEN, 50.0f}}},
                              {BROKEN, AllOn(auChildren), {}}});
        // The order of the states fixes the indices that travel in updates: after off and on,
        // CLOSED is 2 and OPEN is 3. The collection takes three inputs although its child follows
        // input 0.
        AddMachineCollection(THREE, {MESH_A}, 3, {{CLOSED, AllOn({MESH_A}), {}}, {OPEN, AllOn({MESH_A}), {}}});
        // 255 collections of two meshes: the mesh u of the tree is MeshID(u).
        AddMachineCollection(HALF, {MESH_A, MESH_A}, 1, {});
        // With 255 children the positions still fit the one byte of an ID, and the 510 meshes
        // below are enough to run past the one-byte counts of the creation record.
        AddMachineCollection(MANY, std::vector<u32>(255, HALF), 1, {});
    }
    void TearDown() override
    {
        // The pointer to the double is dropped first, so nothing that runs during the rest of the
        // teardown can reach it. Physics objects go before the physics system, and the definitions
        // are cleared last.
        Kelto_ServerEntity_Container_ClientSide::Set(nullptr);
        NetworkFixture::TearDown();
        Kelto_NetMsg::DestroyAll();
        Kelto_Physics_Object::DestroyAll();
        Kelto_Physics_System::Shutdown();
        Kelto_Resource_System::DestroyResourceBank(BANK);
        Kelto_Container_System::GetSet().Clear();
    }

    // The hash and the input must be set before PostLoadInitialise, which sets the container up
    // from them. The result is a plain pointer, and tests that build one per loop pass delete it
    // before the next takes the same entity ID.
    GameContainer* Make(u32 uHash = ROOT, u32 uInput = CLOSED, u32 uGuid = GUID)
    {
        GameContainer* px = new GameContainer(uGuid);
        px->SetContainerHash(uHash);
        px->SetInputState(Kelto_Container_InputState(uInput));
        px->PostLoadInitialise();
        return px;
    }
    // The messages that left for the client machine since the last call; of one ID when given.
    std::vector<SentMessage> Sent(u16 usID = 0)
    {
        // Messages wait in buffers until they are flushed. Without this the capture below would
        // miss what the entity has just sent.
        Kelto_Network::FlushMessageBuffers();
        std::vector<SentMessage> ax;
        for (const SentMessage& x : kelto_network_test::OpenPacked(m_xPlatform.m_axSent))
            if ((usID == 0 && x.usID != KELTO_MSG_NETMSGUPDATE) || x.usID == usID)
                ax.push_back(x);
        // The capture is emptied whatever the filter was, so messages of other IDs are lost with
        // this call. A test that needs two kinds from one action has to take them unfiltered.
        m_xPlatform.m_axSent.clear();
        return ax;
    }
    // Calls HandleMessage directly and returns its answer. Neither the network nor the filter for
    // messages from clients is involved, so a test of that filter has to call
    // TakesMessageFromClient itself.
    static bool Deliver(Container* px, u16 usID, const std::vector<u8>& aucData = {}, bool bGuaranteed = false,
                        u32 uFrom = KELTO_GUID_SERVER)
    {
        // An empty payload is passed as a null pointer with size 0, which is how the rows without
        // data reach the handler.
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, (u32)aucData.size(), 0,
                                                                  aucData.empty() ? nullptr : aucData.data());
        pxMessage->SetFromGuid(uFrom);
        pxMessage->SetToGuid(px->GetGuid());
        pxMessage->SetGuaranteedDelivery(bGuaranteed);
        const bool bTaken = px->HandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
        return bTaken;
    }
    // Lays the values out as little-endian words, the order the payloads use. Words({9, OPEN})
    // makes the 8 bytes of an input index followed by a state hash.
    static std::vector<u8> Words(const std::vector<u32>& au)
    {
        std::vector<u8> auc(au.size() * 4);
        for (u32 u = 0; u < au.size(); ++u)
            Kelto_Endian_StoreLE32(auc.data() + 4 * u, au[u]);
        return auc;
    }
    // The cast is unchecked and the callers dereference the result, so the ID has to name a health
    // part that exists in the container's tree.
    Kelto_ServerContainerInstance_Health* Health(Container* px, u32 uID = ID_HEALTH)
    {
        return static_cast<Kelto_ServerContainerInstance_Health*>(px->GetServerInstance(uID));
    }
    // The caller does not free the body: TearDown destroys the physics objects together.
    Kelto_Physics_Object* Body(const V& xPosition)
    {
        Kelto_Physics_Object* pxBody = Kelto_Physics_Object::Create(KELTO_PHYSICS_OBJECT_DYNAMIC);
        pxBody->SetPosition(xPosition);
        return pxBody;
    }

    ClientPartsDouble m_xClient;
    // Belongs to the container system and is kept to let a test change the definition. It is valid
    // until the set is cleared.
    Kelto_Container_Health* m_pxHealth = nullptr;
};

// ---------------------------------------------------------------------------
// Messages and state inputs

TEST_F(ContainerMessagesTest, InputMessagesChangeOnlyWhatTheyCarryAndReportShortPayloads)
{
    GameContainer* px = Make(THREE, CLOSED);
    ASSERT_EQ(px->GetInputState().GetCount(), 3u);
    // Throws away what the creation sent, so that the emptiness checks in the loop see just the
    // traffic of the delivered message.
    Sent();
    struct Case
    {
        const char* szName;
        u16 usID;
        std::vector<u8> aucData;
        bool bReported;
        std::vector<u32> auAfter;
    };
    // The rows share one container, so their order matters. The first ten leave {CLOSED, 0, 0}
    // standing. Then input 2 becomes OPEN, the next row sets input 1 and keeps 0 and 2 because
    // their entries are zero, and the last one replaces input 0. Entries 3 to 7 have no input to
    // go to and are ignored.
    const std::vector<Case> axCases = {
        {"106 with the current input 0", KELTO_MSG_CONTAINER_CHANGE_STATE, Words({CLOSED}), false, {CLOSED, 0, 0}},
        {"110 with index 9", KELTO_MSG_CONTAINER_CHANGE_STATE_EXTENDED, Words({9, OPEN}), true, {CLOSED, 0, 0}},
        {"110 with index 3 of 3 inputs", KELTO_MSG_CONTAINER_CHANGE_STATE_EXTENDED, Words({3, OPEN}), true, {CLOSED, 0, 0}},
        {"120 with all zeros", KELTO_MSG_CONTAINER_CHANGE_STATE_MULTIPLE_INPUTS, Words({0, 0, 0, 0, 0, 0, 0, 0}), false,
         {CLOSED, 0, 0}},
        {"106 without data", KELTO_MSG_CONTAINER_CHANGE_STATE, {}, true, {CLOSED, 0, 0}},
        {"110 without data", KELTO_MSG_CONTAINER_CHANGE_STATE_EXTENDED, {}, true, {CLOSED, 0, 0}},
        {"120 without data", KELTO_MSG_CONTAINER_CHANGE_STATE_MULTIPLE_INPUTS, {}, true, {CLOSED, 0, 0}},
        {"106 of 3 bytes", KELTO_MSG_CONTAINER_CHANGE_STATE, {1, 2, 3}, true, {CLOSED, 0, 0}},
        {"110 of 4 bytes", KELTO_MSG_CONTAINER_CHANGE_STATE_EXTENDED, Words({1}), true, {CLOSED, 0, 0}},
        {"120 of 28 bytes", KELTO_MSG_CONTAINER_CHANGE_STATE_MULTIPLE_INPUTS, Words({OPEN, 0, 0, 0, 0, 0, 0}), true,
         {CLOSED, 0, 0}},
        {"110 sets input 2", KELTO_MSG_CONTAINER_CHANGE_STATE_EXTENDED, Words({2, OPEN}), false, {CLOSED, 0, OPEN}},
        {"120 keeps zero entries", KELTO_MSG_CONTAINER_CHANGE_STATE_MULTIPLE_INPUTS,
         Words({0, S_ON, 0, OPEN, OPEN, OPEN, OPEN, OPEN}), false, {CLOSED, S_ON, OPEN}},
        {"106 sets input 0", KELTO_MSG_CONTAINER_CHANGE_STATE, Words({OPEN}), false, {OPEN, S_ON, OPEN}},
    };
    for (const Case& x : axCases)
    {
        // Reports on short payloads are limited, so the limiter is reset for each row. Otherwise a
        // report from one row could silence the one the next row expects.
        Container::GetPayloadReportLimiter().Reset();
        Kelto_TestAssertCapture xReports;
        // A short payload or a bad index still counts as handled, so it must not fall through to
        // the base class.
        EXPECT_TRUE(Deliver(px, x.usID, x.aucData)) << x.szName << ": still handled";
        EXPECT_EQ(xReports.Count() > 0, x.bReported) << x.szName;
        for (u32 u = 0; u < 3; ++u)
            EXPECT_EQ(px->GetInputState().GetInput(u), x.auAfter[u]) << x.szName << " input " << u;
        EXPECT_TRUE(Sent().empty()) << x.szName << ": inputs reach the clients in the client update only";
    }
}

// Covers two separate questions: whether HandleMessage recognises an ID, and whether a message may
// come from a client at all. The second needs its own calls because Deliver goes past that check.
TEST_F(ContainerMessagesTest, UnhandledMessagesReachTheBaseAndClientsMayOnlyAskForTheCreation)
{
    GameContainer* px = Make();
    // The base answers an expression (150) without data as handled, deactivates on its message, and
    // knows no ID of its own beyond those.
    EXPECT_TRUE(Deliver(px, KELTO_MSG_EXPRESSION));
    EXPECT_FALSE(Deliver(px, 9999));
    EXPECT_TRUE(Deliver(px, KELTO_MSG_DEACTIVATE));
    EXPECT_FALSE(px->IsActive());
    for (u16 usID : {(u16)KELTO_MSG_DESTRUCT, (u16)KELTO_MSG_RESTORE_HEALTH, (u16)KELTO_MSG_CONTAINER_CHANGE_STATE,
                     (u16)KELTO_MSG_CONTAINER_CHANGE_STATE_EXTENDED, (u16)KELTO_MSG_APPLY_LINEAR_FORCE,
                     (u16)KELTO_MSG_CONTAINER_CHANGE_STATE_MULTIPLE_INPUTS, (u16)KELTO_MSG_CONTAINER_ENABLE_EXTERNAL_CONTROL,
                     (u16)KELTO_MSG_CONTAINER_DISABLE_EXTERNAL_CONTROL, (u16)KELTO_MSG_VESK_GS2_PATHFIND_TO_NODE})
    {
        // The messages carry no data, so the answer has to come from the ID and not from the
        // content.
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, 0, 0);
        EXPECT_FALSE(px->TakesMessageFromClient(*pxMessage)) << usID;
        Kelto_Network::FreeMessage(pxMessage);
    }
    Kelto_Message* pxRequest = Kelto_Network::AllocateMessage(KELTO_MSG_CLIENT_REQUESTCREATEMSG, 0, 0);
    EXPECT_TRUE(px->TakesMessageFromClient(*pxRequest));
    Kelto_Network::FreeMessage(pxRequest);
}

// Checks that repeating a change sends nothing more. Each Sent call empties the capture, so the
// steps have to stay in this order and each looks at its own action alone.
TEST_F(ContainerMessagesTest, ForcedOffExternalControlOverridesAndTeleportTellTheClientsOnce)
{
    GameContainer* px = Make();
    Sent();
    EXPECT_TRUE(px->ForceInstanceOff(ID_MESH_A, true));
    EXPECT_FALSE(px->ForceInstanceOff(ID_MESH_A, true)) << "already off";
    std::vector<SentMessage> ax = Sent(KELTO_MSG_CONTAINER_FORCE_INSTANCE_OFF);
    ASSERT_EQ(ax.size(), 1u);
    EXPECT_EQ(U32(ax[0].aucData, 0), ID_MESH_A);
    EXPECT_TRUE(ax[0].bGuaranteed);
    EXPECT_EQ(ax[0].uTo, (u32)KELTO_GUID_MY_CLIENT_ENTITIES);
    // Both ways of asking for the number must agree, as the creation record relies on it.
    EXPECT_EQ(px->GetNumForcedOffInstanceParam(), 1u);
    EXPECT_EQ(px->CalculateNumForcedOffInstanceParam(), 1u);
    {
        Kelto_TestAssertCapture xReports;
        // The ID 0x0909 would be the ninth child of a ninth child. The root has five children, so
        // it names nothing, and the call has to report that and return false.
        EXPECT_FALSE(px->ForceInstanceOff(0x0909, true));
        EXPECT_EQ(xReports.Count("Failed to find container instance"), 1u);
    }

    EXPECT_TRUE(Deliver(px, KELTO_MSG_CONTAINER_ENABLE_EXTERNAL_CONTROL));
    // The second delivery is handled too but finds control already enabled, which is why just one
    // message leaves.
    EXPECT_TRUE(Deliver(px, KELTO_MSG_CONTAINER_ENABLE_EXTERNAL_CONTROL));
    EXPECT_TRUE(px->IsUnderExternalControl());
    EXPECT_EQ(Sent(KELTO_MSG_CONTAINER_ENABLE_EXTERNAL_CONTROL).size(), 1u);
    EXPECT_TRUE(Deliver(px, KELTO_MSG_CONTAINER_DISABLE_EXTERNAL_CONTROL));
    EXPECT_FALSE(px->IsUnderExternalControl());
    EXPECT_EQ(Sent(KELTO_MSG_CONTAINER_DISABLE_EXTERNAL_CONTROL).size(), 1u);

    // One-shot, then held, on the root collection.
    px->OverrideInputState(0, Kelto_Container_InputState(OPEN), false);
    ax = Sent(KELTO_MSG_CONTAINER_OVERRIDE_STATE);
    ASSERT_EQ(ax.size(), 1u);
    // The 40 bytes are the collection's ID, the mask and eight input values: 4 + 4 + 32.
    ASSERT_EQ(ax[0].aucData.size(), 40u);
    EXPECT_EQ(U32(ax[0].aucData, 0), 0u);
    // The upper half of the mask marks one-shot inputs and the lower half held ones. The message
    // covers 15 input bits at once, 0x7FFF in one half, and the held message further down carries
    // the same bits in the lower half.
    EXPECT_EQ(U32(ax[0].aucData, 4), 0x80000000u | 0x7FFF0000u);
    EXPECT_EQ(U32(ax[0].aucData, 8), OPEN);
    EXPECT_EQ(U32(ax[0].aucData, 12), 0u);
    // Bits 15 and 31 are masked away, which leaves one bit per input in each half. Input 0 as a
    // one-shot is 0x00010000 and as a held override 0x00000001.
    EXPECT_EQ(px->GetServerInstance()->GetInputOverrideMask() & 0x7FFF7FFFu, 0x00010000u) << "input 0 one-shot";
    EXPECT_EQ(px->GetNumOverrideStatesToSend(), 1u);
    px->OverrideInputState(0, Kelto_Container_InputState(OPEN), false);
    EXPECT_TRUE(Sent(KELTO_MSG_CONTAINER_OVERRIDE_STATE).empty()) << "nothing changed";
    // Turning the one-shot into a held override is a change and is sent. The number of collections
    // with overrides stays at 1 because it is the same collection.
    px->OverrideInputState(0, Kelto_Container_InputState(CLOSED), true);
    ax = Sent(KELTO_MSG_CONTAINER_OVERRIDE_STATE);
    ASSERT_EQ(ax.size(), 1u);
    EXPECT_EQ(U32(ax[0].aucData, 4), 0x00007FFFu);
    EXPECT_EQ(px->GetServerInstance()->GetInputOverrideMask() & 0x7FFF7FFFu, 0x00000001u) << "input 0 held";
    EXPECT_EQ(px->GetNumOverrideStatesToSend(), 1u) << "counted when the collection got its first override";
    {
        Kelto_TestAssertCapture xReports;
        px->OverrideInputState(0x0909, Kelto_Container_InputState(OPEN), true);
        EXPECT_EQ(xReports.Count("Null container collection pointer"), 1u);
    }

    // The last argument decides whether the clients are told. The message holds three position
    // floats and four of the quaternion, 28 bytes, so offset 8 is z and offset 16 is the
    // quaternion's y.
    px->Teleport(V(1.0f, 2.0f, 3.0f), Kelto_Quat(0.0f, 1.0f, 0.0f, 0.0f), true);
    ax = Sent(KELTO_MSGID_TELEPORT);
    ASSERT_EQ(ax.size(), 1u);
    ASSERT_EQ(ax[0].aucData.size(), 28u);
    EXPECT_EQ(F32(ax[0].aucData, 8), 3.0f);
    EXPECT_EQ(F32(ax[0].aucData, 16), 1.0f);
    px->Teleport(V(5.0f, 5.0f, 5.0f), Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f), false);
    EXPECT_TRUE(Sent(KELTO_MSGID_TELEPORT).empty());
    // The silent teleport still moves the entity; it just leaves the clients without a message.
    EXPECT_EQ(px->GetBasePosition().x, 5.0f);
}

// ---------------------------------------------------------------------------
// Damage and health

class ContainerDamageTest : public ContainerMessagesTest
{
protected:
    void SetUp() override
    {
        ContainerMessagesTest::SetUp();
        Kelto_StaticMessage_System::Initialise();
        Kelto_Blueprint_System::Reset();
        // The list is static and outlives the fixture, so what an earlier test left has to go.
        s_ausArrived.clear();
        m_pxRecorder = new kelto_network_test::TestServerEntity(KeltoEntityClass_TimeTrigger, RECORDER);
        // The callback captures nothing and therefore cannot reach the fixture. That is why it
        // stores the IDs in a static member.
        m_pxRecorder->m_pfnOnMessage = [](kelto_network_test::TestServerEntity*, Kelto_Message* pxMessage) {
            s_ausArrived.push_back(pxMessage->GetID());
        };
    }
    void TearDown() override
    {
        // The systems started by this fixture are shut down before the base fixture takes away the
        // network, physics and definitions beneath them.
        Kelto_StaticMessage_System::Shutdown();
        Kelto_Blueprint_System::Shutdown();
        ContainerMessagesTest::TearDown();
    }
    // A container whose event table sends message 30000 + ID for each listed event ID.
    GameContainer* MakeWithEvents(const std::vector<u16>& ausEvents, u32 uInput = OPEN)
    {
        Kelto_StaticMessage_Handler& rxHandler = Kelto_StaticMessage_System::GetCurrentHandler();
        // Storage comes first, one block per event, because the loop below fetches blocks by
        // index.
        rxHandler.AllocateMessageBlockStorage((u32)ausEvents.size());
        for (u32 u = 0; u < ausEvents.size(); ++u)
        {
            Kelto_StaticMessage xMessage;
            // Encodes the event in the message ID: event 55 arrives at the recorder as 30055. No
            // delay and a probability of 1 make it arrive at the next update without any chance
            // involved.
            xMessage.m_usID = (u16)(30000 + ausEvents[u]);
            xMessage.m_uTargetGuid = RECORDER;
            xMessage.m_fDelay = 0.0f;
            xMessage.m_fProbability = 1.0f;
            rxHandler.GetMessageBlock(u)->AddMessage(xMessage);
        }
        GameContainer* px = new GameContainer(GUID);
        // Writes the entity's own part of the stream, ending in pairs of event ID and block index.
        // Event u in the list points at message block u filled above.
        container_test::Reader xReader(container_test::Bytes([&](Kelto_Chunk_Stream& s) {
            s << (s32)6 << 0u << 0u << (u8)1 << (u8)1 << true << (s32)ausEvents.size();
            for (u32 u = 0; u < ausEvents.size(); ++u)
                s << ausEvents[u] << (u16)u;
        }));
        // The qualified call runs the reader of the entity base alone, so the stream needs none of
        // the container's data. The hash and input are therefore set by hand on the next lines,
        // ahead of PostLoadInitialise.
        px->Kelto_Entity_Server::ReadFromChunkStream(xReader.m_xStream);
        px->SetContainerHash(ROOT);
        px->SetInputState(Kelto_Container_InputState(uInput));
        px->PostLoadInitialise();
        return px;
    }
    std::vector<u16> Fired()
    {
        // The update delivers the waiting messages to the recorder. The swap then empties the
        // list, so each call returns what fired since the previous one.
        Kelto_StaticMessage_System::Update();
        std::vector<u16> aus;
        aus.swap(s_ausArrived);
        return aus;
    }
    // Applies damage to a part at a point and fills the caller's result if one is given, or a
    // local one that is dropped. The return value tells whether the damage took effect.
    bool Damage(Container* px, u32 uID, f32 fAmount, Kelto_ContainerDamageResult* pxResult = nullptr,
                const V& xAt = V(0.0f, 0.0f, 0.0f))
    {
        Kelto_ContainerDamageResult xResult;
        Kelto_ContainerDamage xDamage;
        xDamage.m_fAmount = fAmount;
        xDamage.m_xPosition = xAt;
        const bool b = px->ApplyDamage(pxResult ? *pxResult : xResult, xDamage, uID, true);
        return b;
    }

    // A forces blueprint of the hash with a near distance of 1 and a far one of 5.
    static void AddForces(u32 uHash)
    {
        Kelto_Blueprint_Type* pxType = Kelto_Blueprint_System::CreateType(Kelto_ApplyForceData::uFORCES_TYPE_HASH, 1);
        Kelto_Blueprint* pxBlueprint = KELTO_NEW Kelto_Blueprint;
        pxBlueprint->SetHashes(uHash, 0);
        // The table is sized for the two parameters added below, so a third one needs a larger
        // number here.
        pxBlueprint->GetParameterTable().Preallocate(2);
        for (const auto& x : {std::pair<u32, f32>{Kelto_ApplyForceData::uNEAR_DISTANCE_KEY, 1.0f},
                              std::pair<u32, f32>{Kelto_ApplyForceData::uFAR_DISTANCE_KEY, 5.0f}})
        {
            Kelto_Blueprint_Parameter xRecord;
            xRecord.m_uHashID = x.first;
            xRecord.m_xValue.SetFloat(x.second);
            pxBlueprint->GetParameterTable().Add(xRecord);
        }
        pxType->GetBlueprints().Insert(uHash, pxBlueprint);
    }

    static std::vector<u16> s_ausArrived;
    kelto_network_test::TestServerEntity* m_pxRecorder = nullptr;
};
std::vector<u16> ContainerDamageTest::s_ausArrived;

// An event ID is 15 plus a percentage, for 0 to 99 percent. Going from 60 to 40 crosses 59 down to
// 40, so 74 and 55 fire while 75, the starting value, does not. The blow of 500 goes on from 40 to
// 0 and fires 15.
TEST_F(ContainerDamageTest, DamageFiresTheThresholdsItCrossesAndOnlyTheFinalBlowIsGuaranteed)
{
    GameContainer* px = MakeWithEvents({55, 74, 75, 14, 115, 15});
    // Sets the value directly. If this fired thresholds, 30075 would turn up in the first list
    // below.
    Health(px)->SetHealth(60.0f);
    Sent();
    EXPECT_FALSE(Damage(px, ID_MESH_A, 0.0f));
    EXPECT_TRUE(Sent().empty()) << "damage of 0 sends nothing";

    Kelto_ContainerDamageResult xResult;
    // The blow names a mesh, but the health that drops is that of the collection holding the mesh,
    // and the message carries the health part's ID.
    EXPECT_TRUE(Damage(px, ID_MESH_A, 20.0f, &xResult));
    EXPECT_TRUE(xResult.m_bApplied && xResult.m_bHealthChanged);
    EXPECT_EQ(xResult.m_fPercentageBefore, 60.0f);
    EXPECT_EQ(xResult.m_fPercentageAfter, 40.0f);
    EXPECT_EQ(Fired(), (std::vector<u16>{30055, 30074})) << "40 to 59 percent, not 60";
    std::vector<SentMessage> ax = Sent(KELTO_MSG_CONTAINER_CHANGE_HEALTH);
    ASSERT_EQ(ax.size(), 1u);
    EXPECT_EQ(U32(ax[0].aucData, 0), ID_HEALTH) << "the health part of the mesh's collection";
    EXPECT_EQ(F32(ax[0].aucData, 4), 40.0f);
    EXPECT_FALSE(ax[0].bGuaranteed);

    // The damage exceeds what is left, and the health stops at 0 instead of going negative.
    EXPECT_TRUE(Damage(px, ID_HEALTH, 500.0f));
    EXPECT_EQ(Fired(), (std::vector<u16>{30015})) << "0 percent is event 15; 14 and 115 are no thresholds";
    ax = Sent(KELTO_MSG_CONTAINER_CHANGE_HEALTH);
    ASSERT_EQ(ax.size(), 1u);
    EXPECT_EQ(F32(ax[0].aucData, 4), 0.0f);
    EXPECT_TRUE(ax[0].bGuaranteed) << "the final blow";

    EXPECT_FALSE(Damage(px, ID_MESH_A, 10.0f)) << "already at 0";
    EXPECT_TRUE(Fired().empty());
    EXPECT_TRUE(Sent(KELTO_MSG_CONTAINER_CHANGE_HEALTH).empty());
}

// Covers three ways of being turned away: a mesh that refuses, the invalid ID and an ID without a
// part. The last two are reported, and none of them may cost the root any health.
TEST_F(ContainerDamageTest, RefusedDamageAndTheHealthQueries)
{
    GameContainer* px = MakeWithEvents({});
    {
        Kelto_TestAssertCapture xReports;
        EXPECT_FALSE(Damage(px, ID_MESH_R, 10.0f)) << "the mesh refuses damage";
        EXPECT_FALSE(px->IsDamageable(ID_MESH_R));
        EXPECT_FALSE(Damage(px, uKELTO_CONTAINER_UNIQUE_ID_INVALID, 10.0f));
        EXPECT_FALSE(Damage(px, 0x0909, 10.0f));
        EXPECT_EQ(xReports.Count("Invalid unique ID"), 1u);
        EXPECT_EQ(xReports.Count("Couldn't find relevant collection"), 1u);
    }
    EXPECT_EQ(Health(px)->GetHealth(), 100.0f);
    EXPECT_TRUE(px->IsDamageable(ID_MESH_A));
    // The inner mesh resolves to the inner collection's health part, not to the root's.
    EXPECT_EQ(px->GetHealth(ID_INNER_MESH), 100.0f);
    EXPECT_EQ(px->GetMaxHealth(ID_MESH_A), 100.0f);
    // For the invalid ID the percentage reads as full while the amount reads as zero, so the two
    // queries must not be derived from one another.
    EXPECT_EQ(px->GetHealthPercentage(uKELTO_CONTAINER_UNIQUE_ID_INVALID), 100.0f);
    EXPECT_EQ(px->GetHealth(uKELTO_CONTAINER_UNIQUE_ID_INVALID), 0.0f);
    // Asked while both parts are alive, so that a stored answer exists by the time the last line
    // asks again.
    EXPECT_TRUE(px->HasLiveHealth());
    EXPECT_TRUE(Damage(px, ID_HEALTH, 100.0f));
    EXPECT_TRUE(Damage(px, ID_INNER_HEALTH, 100.0f));
    EXPECT_FALSE(px->IsDamageable(ID_MESH_A));
    EXPECT_FALSE(px->HasLiveHealth()) << "the cached answer is rebuilt after the last health went";
}

// The root falls from 100 to 40, below the 50 at which OPEN turns to BROKEN. With the pass-through
// of 0.5 the inner collection then takes 30 of the 60 and stands at 70. The later blow of 10
// changes no state and leaves it there.
TEST_F(ContainerDamageTest, AStateChangePassesAFractionToTheNearestChildHoldingThePoint)
{
    GameContainer* px = MakeWithEvents({}, OPEN);
    // The inner collection's sphere holds the point; the mesh's is nearer but does not.
    m_xClient.m_xSpheres[ID_INNER] = {5.0f, V(3.0f, 0.0f, 0.0f)};
    m_xClient.m_xSpheres[ID_MESH_A] = {0.5f, V(1.0f, 0.0f, 0.0f)};
    // This sphere holds the point as well, but its centre is 4 away and the inner one's is 3. It
    // shows that the nearest holder wins and not the largest.
    m_xClient.m_xSpheres[ID_MESH_R] = {10.0f, V(-4.0f, 0.0f, 0.0f)};
    Kelto_ContainerDamageResult xResult;
    EXPECT_TRUE(Damage(px, ID_MESH_A, 60.0f, &xResult, V(0.0f, 0.0f, 0.0f)));
    EXPECT_TRUE(xResult.m_bStateChanged) << "open goes to broken at 50 percent";
    EXPECT_EQ(Health(px, ID_INNER_HEALTH)->GetHealth(), 70.0f) << "half of 60 on the nearest holding sphere";

    // No state change: nothing passes on.
    EXPECT_TRUE(Damage(px, ID_MESH_A, 10.0f, &xResult));
    EXPECT_FALSE(xResult.m_bStateChanged);
    EXPECT_EQ(Health(px, ID_INNER_HEALTH)->GetHealth(), 70.0f);
}

// The fraction counts only below one. At 1.0 and at 1.5 the state still changes, yet the inner
// health keeps its full 100.
TEST_F(ContainerDamageTest, APassThroughOfOneOrMorePassesNothingOn)
{
    for (f32 fPass : {1.0f, 1.5f})
    {
        // The definition is changed before the container is built from it.
        m_pxHealth->m_fDamagePassThrough = fPass;
        GameContainer* px = MakeWithEvents({}, OPEN);
        m_xClient.m_xSpheres[ID_INNER] = {5.0f, V(0.0f, 0.0f, 0.0f)};
        Kelto_ContainerDamageResult xResult;
        EXPECT_TRUE(Damage(px, ID_MESH_A, 60.0f, &xResult));
        EXPECT_TRUE(xResult.m_bStateChanged);
        EXPECT_EQ(Health(px, ID_INNER_HEALTH)->GetHealth(), 100.0f) << fPass;
        // The next pass builds a container with the same entity ID, so this one has to be gone
        // first.
        delete px;
    }
}

// A fall from 100 to 50 passes 99 and 84 percent, events 114 and 99, and the restore passes them
// again upwards, where nothing may fire. The container is in CLOSED, so the damage does not change
// its state.
TEST_F(ContainerDamageTest, RestoringHealthFiresNothingClearsOverridesAndForwardsTheMessage)
{
    GameContainer* px = MakeWithEvents({55, 99, 114}, CLOSED);
    Sent();
    for (bool bGuaranteed : {true, false})
    {
        EXPECT_TRUE(Damage(px, ID_HEALTH, 50.0f));
        px->OverrideInputState(0, Kelto_Container_InputState(OPEN), true);
        // Drops the events of the damage itself, so the check below sees the restore alone.
        Fired();
        Sent();
        EXPECT_TRUE(Deliver(px, KELTO_MSG_RESTORE_HEALTH, {}, bGuaranteed));
        EXPECT_EQ(Health(px)->GetHealth(), 100.0f);
        EXPECT_EQ(px->GetServerInstance()->GetInputOverrideMask() & 0x7FFF7FFFu, 0u);
        EXPECT_EQ(px->GetNumOverrideStatesToSend(), 0u);
        EXPECT_TRUE(Fired().empty()) << "restoring health fires no threshold";
        std::vector<SentMessage> ax = Sent(KELTO_MSG_RESTORE_HEALTH);
        ASSERT_EQ(ax.size(), 1u);
        // The forwarded message takes over the delivery guarantee of the one received, which is
        // why the loop tries both, and it names the container as sender.
        EXPECT_EQ(ax[0].bGuaranteed, bGuaranteed);
        EXPECT_EQ(ax[0].uFrom, GUID);
    }
    // Health is full and no override is left after the loop. The message is still handled but has
    // nothing to pass on.
    EXPECT_TRUE(Deliver(px, KELTO_MSG_RESTORE_HEALTH));
    EXPECT_TRUE(Sent(KELTO_MSG_RESTORE_HEALTH).empty()) << "nothing to restore";
}

// The body at 0.5 lies within the near distance of 1 and costs the root the full 30. The one at 9
// lies beyond the far distance of 5 and costs the inner collection nothing.
TEST_F(ContainerDamageTest, RadialForcesDamageTheCollectionsInRangeAndPush)
{
    GameContainer* px = MakeWithEvents({});
    Kelto_ApplyForceData xForce;
    xForce.m_fDamageNear = 30.0f;
    xForce.m_fDamageFar = 10.0f;
    xForce.m_fNearDistance = 1.0f;
    xForce.m_fFarDistance = 5.0f;
    Kelto_Physics_Object* pxBody = Body(V(0.5f, 0.0f, 0.0f));
    m_xClient.m_axBodies = {{ID_MESH_A, pxBody}};
    Kelto_ServerEntity_Container_ClientSide::ForcePart xPart;
    xPart.m_uUniqueID = ID_MESH_A;
    xPart.m_pxPhysics = pxBody;
    // The collection ID 0 is the root, so the damage goes to the root's health part.
    xPart.m_uCollectionID = 0;
    xPart.m_bCollectionHealthLive = true;
    Kelto_ServerEntity_Container_ClientSide::ForcePart xFar = xPart;
    xFar.m_uUniqueID = ID_INNER_MESH;
    xFar.m_uCollectionID = ID_INNER;
    xFar.m_pxPhysics = Body(V(9.0f, 0.0f, 0.0f));
    m_xClient.m_axForceParts = {xPart, xFar};
    EXPECT_TRUE(px->ApplyRadialForce(V(0.0f, 0.0f, 0.0f), V(0.0f, 0.0f, 0.0f), V(0.0f, 0.0f, 0.0f), xForce, RECORDER, -1));
    EXPECT_EQ(Health(px)->GetHealth(), 70.0f) << "the near value inside the near distance";
    EXPECT_EQ(Health(px, ID_INNER_HEALTH)->GetHealth(), 100.0f) << "beyond the far distance";
    EXPECT_EQ(m_xClient.m_uImpulses, 1u);

    // All inputs off: success, and nothing happens.
    px->ChangeInputState(Kelto_Container_InputState(S_OFF));
    EXPECT_TRUE(px->ApplyRadialForce(V(0.0f, 0.0f, 0.0f), V(0.0f, 0.0f, 0.0f), V(0.0f, 0.0f, 0.0f), xForce, RECORDER, -1));
    EXPECT_EQ(Health(px)->GetHealth(), 70.0f);
    EXPECT_EQ(m_xClient.m_uImpulses, 1u);

    // Without a client entity the force fails.
    px->ChangeInputState(Kelto_Container_InputState(CLOSED));
    m_xClient.m_bPresent = false;
    EXPECT_FALSE(px->ApplyRadialForce(V(0.0f, 0.0f, 0.0f), V(0.0f, 0.0f, 0.0f), V(0.0f, 0.0f, 0.0f), xForce, RECORDER, -1));
}

// At most 32 collections take part in one force. Each of them costs the root 1 here, so 100 falls
// to 68, and the 33rd gives a report instead of damage.
TEST_F(ContainerDamageTest, TheThirtyThirdHealthBearingCollectionInRangeIsLeftOut)
{
    GameContainer* px = MakeWithEvents({});
    Kelto_ApplyForceData xForce;
    xForce.m_fDamageNear = 1.0f;
    xForce.m_fFarDistance = 100.0f;
    Kelto_Physics_Object* pxBody = Body(V(0.0f, 0.0f, 0.0f));
    m_xClient.m_axBodies = {{ID_MESH_A, pxBody}};
    for (u32 u = 0; u < 33; ++u)
    {
        Kelto_ServerEntity_Container_ClientSide::ForcePart xPart;
        xPart.m_uUniqueID = ID_MESH_A;
        xPart.m_pxPhysics = pxBody;
        // The made-up collection IDs differ so that they count as separate collections, although
        // the parts all name the same mesh of the root.
        xPart.m_uCollectionID = 0x1000 + u;
        xPart.m_bCollectionHealthLive = true;
        m_xClient.m_axForceParts.push_back(xPart);
    }
    Kelto_TestAssertCapture xReports;
    EXPECT_TRUE(px->ApplyRadialForce(V(0.0f, 0.0f, 0.0f), V(0.0f, 0.0f, 0.0f), V(0.0f, 0.0f, 0.0f), xForce, RECORDER, -1));
    EXPECT_EQ(xReports.Count("Too many health containers"), 1u);
    EXPECT_EQ(Health(px)->GetHealth(), 68.0f) << "32 entries, each naming the mesh of the root";
}

TEST_F(ContainerDamageTest, LinearForcesFindTheirSourceOrFallBackAndNeedTheirBlueprint)
{
    GameContainer* px = MakeWithEvents({});
    // The force is noted and not carried out, so the test sees the centre and direction the
    // message was turned into.
    px->m_bRecordForce = true;
    const f32 fYaw = 0.5f;
    const f32 fPitch = 0.25f;
    // Builds the 28-byte payload: 12 bytes left at zero, then the source entity, the blueprint,
    // yaw and pitch, 4 bytes each.
    auto Record = [&](u32 uSource, u32 uBlueprint) {
        std::vector<u8> auc(28, 0);
        Kelto_Endian_StoreLE32(auc.data() + 12, uSource);
        Kelto_Endian_StoreLE32(auc.data() + 16, uBlueprint);
        Kelto_Endian_StoreLEF32(auc.data() + 20, fYaw);
        Kelto_Endian_StoreLEF32(auc.data() + 24, fPitch);
        return auc;
    };
    {
        Kelto_TestAssertCapture xReports;
        // The message counts as handled, but without its blueprint no force is applied, so nothing
        // is recorded.
        EXPECT_TRUE(Deliver(px, KELTO_MSG_APPLY_LINEAR_FORCE, Record(999, BP_TYPE)));
        EXPECT_GE(xReports.Count(), 1u) << "the missing blueprint";
        EXPECT_TRUE(px->m_axForceCentres.empty());
    }
    AddForces(BP_TYPE);
    px->Teleport(V(10.0f, 20.0f, 30.0f), Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f), false);
    EXPECT_TRUE(Deliver(px, KELTO_MSG_APPLY_LINEAR_FORCE, Record(999, BP_TYPE)));
    ASSERT_EQ(px->m_axForceDirections.size(), 1u);
    // Yaw and pitch make a unit vector, here about (0.46, -0.25, 0.85). The centre lies one such
    // step behind the base position, so its y is about 20.25.
    const V xDirection(std::sin(fYaw) * std::cos(fPitch), -std::sin(fPitch), std::cos(fYaw) * std::cos(fPitch));
    EXPECT_FLOAT_EQ(px->m_axForceDirections[0].x, xDirection.x);
    EXPECT_FLOAT_EQ(px->m_axForceDirections[0].y, xDirection.y);
    EXPECT_FLOAT_EQ(px->m_axForceDirections[0].z, xDirection.z);
    EXPECT_FLOAT_EQ(px->m_axForceCentres[0].y, 20.0f - xDirection.y) << "the base position less the direction";
    // Missing source and sender: reported, ignored.
    {
        Kelto_TestAssertCapture xReports;
        const std::vector<u8> aucNoBlueprint = Record(11040, 1);
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_APPLY_LINEAR_FORCE, 28, 0, aucNoBlueprint.data());
        // Neither the source 11040 nor the sender 11041 exists at this point, so both lookups
        // report and the call returns false.
        pxMessage->SetFromGuid(11041);
        EXPECT_FALSE(px->ApplyLinearForce(pxMessage));
        EXPECT_EQ(xReports.Count("Can't find Source pos object"), 1u);
        EXPECT_EQ(xReports.Count("Can't even find the sender"), 1u);

        // The sender is a container: its average physics position (its base without parameters).
        GameContainer* pxSender = Make(ROOT, CLOSED, 11041);
        pxSender->Teleport(V(7.0f, 8.0f, 9.0f), Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f), false);
        Kelto_Network::FreeMessage(pxMessage);
        const std::vector<u8> aucFromSender = Record(11040, BP_TYPE);
        // The same two IDs are used again after the sender has been created. The source is still
        // unknown, so the force now starts from the sender.
        pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_APPLY_LINEAR_FORCE, 28, 0, aucFromSender.data());
        pxMessage->SetFromGuid(11041);
        EXPECT_TRUE(px->ApplyLinearForce(pxMessage));
        Kelto_Network::FreeMessage(pxMessage);
        ASSERT_EQ(px->m_axForceCentres.size(), 2u);
        EXPECT_EQ(px->m_axForceCentres[1].x, 7.0f) << "the sender's position";
        EXPECT_EQ(px->m_axForceDirections[1].MagnitudeSquared(), 0.0f) << "no direction then";
        V xSource(0.0f, 0.0f, 0.0f);
        EXPECT_TRUE(Kelto_Entity_System::FindForceSourcePosition(11041, xSource));
        EXPECT_EQ(xSource.x, 7.0f);
        EXPECT_FALSE(Kelto_Entity_System::FindForceSourcePosition(11040, xSource));
    }
    {
        Kelto_TestAssertCapture xReports;
        // The short payload has to be reported in its own right, whatever the limiter has let
        // through before.
        Container::GetPayloadReportLimiter().Reset();
        // One byte less than the record needs. The message counts as handled, but no field of it
        // may be used, so the list of forces stays at two.
        EXPECT_TRUE(Deliver(px, KELTO_MSG_APPLY_LINEAR_FORCE, std::vector<u8>(27, 0))) << "short: nothing used";
        EXPECT_EQ(px->m_axForceCentres.size(), 2u);
        EXPECT_EQ(xReports.Count("carries 27 bytes of its 28"), 1u);
    }
}

// ---------------------------------------------------------------------------
// Replication

// The entity's record at version 11 with the plane and flags given, and no tree data.
std::vector<u8> EntityRecord(u32 uHash, const std::vector<u32>& auInputs, const V& xNormal, const V& xPoint, bool bExternal,
                             bool bClientA, bool bClientB)
{
    // Follows the order in which the container reads itself, and the creation test asserts that no
    // byte is left over. The second line is the same entity part that MakeWithEvents writes, here
    // with no events.
    return container_test::Bytes([&](Kelto_Chunk_Stream& s) {
        s << (u32)11;
        s << (s32)6 << 0u << 0u << (u8)1 << (u8)1 << true << (s32)0;
        s << uHash << V(1.0f, 2.0f, 3.0f) << Kelto_Quat(0.0f, 0.6f, 0.0f, 0.8f);
        s << (u32)auInputs.size();
        for (u32 u : auInputs)
            s << u;
        s << (u32)1 << (u32)0;
        s << (s32)0;
        s << (u32)0;
        s << xNormal << xPoint;
        // The last three flags are external control and the two client flags, kept apart as
        // parameters so a test can give each its own value.
        s << false << bExternal << bClientA << bClientB;
    });
}

// The fields of a description: type, offset, bits sent, threshold type.
struct FieldSpec
{
    u8 ucType;
    u16 usOffset;
    u8 ucSendBits;
    u8 ucThreshold;
};

// Copies the compared parts of each field into plain values, so whole descriptions can be checked
// with one comparison that prints both sides on failure.
std::vector<FieldSpec> Fields(const Kelto_NetMsg& x)
{
    std::vector<FieldSpec> ax;
    for (u32 u = 0; u < x.GetNumFields(); ++u)
    {
        const Kelto_NetMsg_Field* pxField = x.GetField(u);
        ax.push_back({pxField->m_ucFieldType, pxField->m_usByteOffset, pxField->m_ucFieldDataSendSizeInBits,
                      pxField->m_ucThresholdType});
    }
    return ax;
}

// Needed for comparing vectors of FieldSpec in EXPECT_EQ. It has to sit in the namespace of the
// type to be found.
bool operator==(const FieldSpec& a, const FieldSpec& b)
{
    return a.ucType == b.ucType && a.usOffset == b.usOffset && a.ucSendBits == b.ucSendBits && a.ucThreshold == b.ucThreshold;
}

std::ostream& operator<<(std::ostream& o, const FieldSpec& x)
{
    // The bytes are cast to int because a stream would otherwise print them as characters.
    return o << "{" << (int)x.ucType << ", " << x.usOffset << ", " << (int)x.ucSendBits << ", " << (int)x.ucThreshold << "}";
}

// Adds containers with a chosen number of physics bodies, and the path back: the creation message
// that left is applied to a twin to see whether reader and writer agree.
class ContainerReplicationTest : public ContainerMessagesTest
{
protected:
    // A container of MANY whose first n meshes have bodies at x = 1, 2, 3...
    GameContainer* MakeWithBodies(u32 uCount)
    {
        GameContainer* px = Make(MANY, S_ON);
        m_xClient.m_axBodies.clear();
        for (u32 u = 0; u < uCount; ++u)
            m_xClient.m_axBodies.push_back({MeshID(u), Body(V((f32)(u + 1), 0.0f, 0.0f))});
        // Makes the container take in the bodies just listed. The scan comes after the list is
        // complete because Make ran before it was filled.
        px->ScanPhysics(true);
        return px;
    }
    // The create message that left, and the stream after its head applied to a twin.
    std::vector<u8> CreateSent()
    {
        // Uses EXPECT and falls back to an empty vector, since ASSERT cannot leave a function that
        // returns a value.
        std::vector<SentMessage> ax = Sent(KELTO_MSG_CLIENTCREATE);
        EXPECT_EQ(ax.size(), 1u);
        return ax.empty() ? std::vector<u8>() : ax[0].aucData;
    }
    // Splits the message as a receiver does: the fixed head is copied out and the stream is set
    // behind it before Apply reads the lists. It returns the unread bytes, so 0 means that the
    // reader consumed just what was written. The data must hold at least a whole head.
    static u32 ApplyCreate(const std::vector<u8>& auc, TwinTarget& rxTwin)
    {
        Kelto_Msg_Container_ClientCreate xHead;
        std::memcpy(xHead.m_aucHead, auc.data(), Kelto_Msg_Container_ClientCreate::uHEAD_SIZE);
        Kelto_Chunk_Memory_Stream xStream((u32)auc.size(), (const void*)auc.data());
        xStream.SetPosition(Kelto_Msg_Container_ClientCreate::uHEAD_SIZE);
        xHead.Apply(xStream, &rxTwin, 1.0f);
        return xStream.GetBytesLeft();
    }
};

// The sizes follow from the fields: 8 index bytes; those plus 12 for a position, 16 for a
// quaternion and 4 for an ID, 40; and 8 + 4 + 5 times 32, which is 172.
TEST_F(ContainerReplicationTest, TheThreeClientUpdateDescriptions)
{
    const u8 A = Kelto_Threshold_AnyChange;
    const u8 M = Kelto_Threshold_Magnitude;
    std::vector<FieldSpec> axIndices;
    for (u16 u = 0; u < 8; ++u)
        axIndices.push_back({Kelto_FieldType_uchar, u, 8, A});
    // The descriptions are registered first, as the lookups below find them by message ID and
    // entity class.
    for (u16 usID : {(u16)KELTO_MSG_CLIENTUPDATE, (u16)KELTO_MSG_CONTAINER_CLIENTUPDATE_EXTENDED1,
                     (u16)KELTO_MSG_CONTAINER_CLIENTUPDATE_EXTENDED})
        EXPECT_TRUE(Kelto_Entity_System::RegisterUpdateMessage(usID, KeltoEntityClass_Container)) << usID;
    const Kelto_NetMsg* px152 = Kelto_NetMsg::FindNetMsgObject(KELTO_MSG_CLIENTUPDATE, KeltoEntityClass_Container);
    const Kelto_NetMsg* px196 =
        Kelto_NetMsg::FindNetMsgObject(KELTO_MSG_CONTAINER_CLIENTUPDATE_EXTENDED1, KeltoEntityClass_Container);
    const Kelto_NetMsg* px197 =
        Kelto_NetMsg::FindNetMsgObject(KELTO_MSG_CONTAINER_CLIENTUPDATE_EXTENDED, KeltoEntityClass_Container);
    ASSERT_TRUE(px152 && px196 && px197);
    EXPECT_EQ(px152->GetDataSize(), 8u);
    EXPECT_EQ(px196->GetDataSize(), 40u);
    EXPECT_EQ(px197->GetDataSize(), 172u);
    EXPECT_EQ(Fields(*px152), axIndices);

    std::vector<FieldSpec> ax196 = axIndices;
    ax196.push_back({Kelto_FieldType_CompressedVector3, 8, 96, M});
    ax196.push_back({Kelto_FieldType_CompressedQuat, 20, 128, M});
    ax196.push_back({Kelto_FieldType_ContainerUniqueID, 36, 32, A});
    EXPECT_EQ(Fields(*px196), ax196);

    std::vector<FieldSpec> ax197 = axIndices;
    // The count of parameters is sent in 3 bits, which reach 7 and so cover the 5 entries there is
    // room for.
    ax197.push_back({Kelto_FieldType_uint_bits, 8, 3, A});
    for (u16 u = 0; u < 5; ++u)
    {
        // Entries are 32 bytes apart after the index bytes and the count word. For the last one, u
        // = 4, the offsets are 140, 152 and 168, and 168 + 4 ends the record at 172.
        ax197.push_back({Kelto_FieldType_CompressedPositionOrZero, (u16)(12 + 32 * u), 96, M});
        ax197.push_back({Kelto_FieldType_CompressedQuatOrIdentity, (u16)(24 + 32 * u), 128, M});
        ax197.push_back({Kelto_FieldType_ContainerUniqueID, (u16)(40 + 32 * u), 32, A});
    }
    EXPECT_EQ(Fields(*px197), ax197);
    // Vector thresholds are held squared.
    EXPECT_FLOAT_EQ(px196->GetField(8)->m_fThresholdValue, 0.0075f * 0.0075f);
    EXPECT_FLOAT_EQ(px196->GetField(9)->m_fThresholdValue, 0.0001f);
    // The indices are one higher than in the shorter record because the count field sits between
    // the state indices and the first position.
    EXPECT_FLOAT_EQ(px197->GetField(9)->m_fThresholdValue, 0.0075f * 0.0075f);
    EXPECT_FLOAT_EQ(px197->GetField(10)->m_fThresholdValue, 0.0001f);
}

// The number of bodies picks the message: none gives 8 bytes, one gives 40, and two or more give
// 172. Six bodies still use the largest record, which then carries the first five and reports the
// excess.
TEST_F(ContainerReplicationTest, TheUpdateRecordFollowsTheNumberOfPhysicsParameters)
{
    struct Case
    {
        u32 uBodies;
        u16 usID;
        u32 uSize;
        u32 uReports;
    };
    for (const Case& x : {Case{0, KELTO_MSG_CLIENTUPDATE, 8, 0}, Case{1, KELTO_MSG_CONTAINER_CLIENTUPDATE_EXTENDED1, 40, 0},
                          Case{2, KELTO_MSG_CONTAINER_CLIENTUPDATE_EXTENDED, 172, 0},
                          Case{5, KELTO_MSG_CONTAINER_CLIENTUPDATE_EXTENDED, 172, 0},
                          Case{6, KELTO_MSG_CONTAINER_CLIENTUPDATE_EXTENDED, 172, 1}})
    {
        GameContainer* px = MakeWithBodies(x.uBodies);
        ASSERT_EQ(px->GetNumPhysicsParam(), x.uBodies);
        Sent();
        {
            Kelto_TestAssertCapture xReports;
            px->SendClientUpdate();
            EXPECT_EQ(xReports.Count("too many dynamic physics objects"), x.uReports) << x.uBodies;
        }
        std::vector<SentMessage> ax = Sent(x.usID);
        ASSERT_EQ(ax.size(), 1u) << x.uBodies;
        EXPECT_EQ(ax[0].aucData.size(), x.uSize);
        EXPECT_FALSE(ax[0].bGuaranteed);
        EXPECT_EQ(ax[0].uTo, (u32)KELTO_GUID_MY_CLIENT_ENTITIES);

        // Written to a twin: the parameters in tree order, five at most.
        TwinTarget xTwin;
        xTwin.m_uNumInputs = 1;
        if (x.usID == KELTO_MSG_CONTAINER_CLIENTUPDATE_EXTENDED)
        {
            // The bytes are copied straight into the record, so its layout in memory has to match
            // what was sent.
            Kelto_Msg_Container_ClientUpdateExtended xRecord;
            std::memcpy(&xRecord, ax[0].aucData.data(), sizeof(xRecord));
            EXPECT_EQ(xRecord.m_uNumPhysicsParam, std::min(x.uBodies, 5u));
            // With fewer than five bodies the last slot must hold the invalid ID and no leftover
            // data.
            EXPECT_EQ(xRecord.m_axPhysicsParam[4].m_uUniqueID, x.uBodies >= 5 ? MeshID(4) : 0xFFFFFFFFu) << "cleared beyond";
            xRecord.Apply(&xTwin, 1.0f);
            ASSERT_EQ(xTwin.m_axParams.size(), std::min(x.uBodies, 5u));
            EXPECT_EQ(xTwin.m_axParams.back().m_uUniqueID, MeshID(std::min(x.uBodies, 5u) - 1));
            // Body u stands at x = u + 1, so the last position equals the number of entries sent:
            // 2, 5 and again 5 for six bodies.
            EXPECT_EQ(xTwin.m_axParams.back().m_afPosition[0], (f32)std::min(x.uBodies, 5u));
        }
        else if (x.usID == KELTO_MSG_CONTAINER_CLIENTUPDATE_EXTENDED1)
        {
            Kelto_Msg_Container_ClientUpdateExtended1 xRecord;
            std::memcpy(&xRecord, ax[0].aucData.data(), sizeof(xRecord));
            xRecord.Apply(&xTwin, 1.0f);
            ASSERT_EQ(xTwin.m_axParams.size(), 1u);
            EXPECT_EQ(xTwin.m_axParams[0].m_uUniqueID, 0x0101u);
        }
        // Frees the entity ID for the container of the next case.
        delete px;
    }
}

// Inputs travel as positions in the machine's state list: off 0, on 1, CLOSED 2, OPEN 3. An input
// of 0 also travels as index 0 and so comes back as off, which the second case shows.
TEST_F(ContainerReplicationTest, StateIndicesTravelAsOneByteAndComeBackAsTheirStates)
{
    GameContainer* px = Make(THREE, CLOSED);
    const Kelto_ContainerStateMachine* pxMachine = px->GetRootStateMachine();
    ASSERT_NE(pxMachine, nullptr);
    struct Case
    {
        std::vector<u32> auInputs;
        std::vector<u8> aucIndices;
        std::vector<u32> auBack;
    };
    for (const Case& x : {Case{{OPEN, CLOSED, S_ON}, {3, 2, 1, 0, 0, 0, 0, 0}, {OPEN, CLOSED, S_ON}},
                          Case{{0, S_OFF, S_ON}, {0, 0, 1, 0, 0, 0, 0, 0}, {S_OFF, S_OFF, S_ON}}})
    {
        Kelto_Container_InputState xInputs;
        xInputs.SetCount(3);
        for (u32 u = 0; u < 3; ++u)
            xInputs.SetInput(u, x.auInputs[u]);
        px->ChangeInputState(xInputs);
        Kelto_Msg_Container_ClientUpdate xRecord;
        xRecord.Fill(px);
        EXPECT_EQ(std::vector<u8>(xRecord.m_aucStateIndex, xRecord.m_aucStateIndex + 8), x.aucIndices);
        // A fresh twin for each case starts at time 0 again, so the update at time 2 is accepted
        // both times.
        TwinTarget xTwin;
        xTwin.m_uNumInputs = 3;
        xTwin.m_pxMachine = pxMachine;
        xRecord.Apply(&xTwin, 2.0f);
        ASSERT_EQ(xTwin.m_xInputs.GetCount(), 3u);
        for (u32 u = 0; u < 3; ++u)
            EXPECT_EQ(xTwin.m_xInputs.GetInput(u), x.auBack[u]) << u;
        EXPECT_EQ(xTwin.m_asCalls, (std::vector<std::string>{"inputs", "changed"}));
        xTwin.m_asCalls.clear();
        // The same record at time 1 is older than the one taken at time 2, so it must neither set
        // inputs nor finish an update.
        xRecord.Apply(&xTwin, 1.0f);
        EXPECT_TRUE(xTwin.m_asCalls.empty()) << "an older update changes nothing";
    }
    // A change of input is sent with the periodic update: the entity asks for one.
    px->ChangeInputState(Kelto_Container_InputState(OPEN));
    EXPECT_TRUE(px->IsInClientUpdateLists());
}

// Gives each part of the creation record something to carry except the shared mesh data, then
// checks the bytes, a twin and finally a real client entity against the same values.
TEST_F(ContainerReplicationTest, TheCreationRecordWrittenIsAppliedWhole)
{
    GameContainer* px = new GameContainer(GUID);
    // The normal is (0.6, 0, 0.8) and the point (5, 0, 10), so the record has to carry their dot
    // product, 3 + 8 = 11. The three flags are given as true, false, true to tell them apart.
    container_test::Reader xReader(EntityRecord(ROOT, {CLOSED}, V(0.6f, 0.0f, 0.8f), V(5.0f, 0.0f, 10.0f), true, false, true));
    px->ReadFromChunkStream(xReader.m_xStream);
    ASSERT_EQ(xReader.m_xStream.GetBytesLeft(), 0u);
    px->PostLoadInitialise();
    px->m_uExtra = 7;
    m_xClient.m_axBodies = {{ID_MESH_A, Body(V(4.0f, 5.0f, 6.0f))}};
    px->ScanPhysics(true);
    // Only this health part differs from full, so one float is written although the tree has two.
    Health(px)->SetHealth(40.0f);
    px->OverrideInputState(0, Kelto_Container_InputState(OPEN), true);
    EXPECT_TRUE(px->ForceInstanceOff(ID_INNER_MESH, false));
    Sent();
    px->SendCreateMessage(KELTO_GUID_UNREGISTERED, true);
    std::vector<SentMessage> ax = Sent(KELTO_MSG_CLIENTCREATE);
    ASSERT_EQ(ax.size(), 1u);
    EXPECT_TRUE(ax[0].bGuaranteed);
    EXPECT_EQ(ax[0].uFrom, GUID);
    EXPECT_EQ(ax[0].usClassification, (u16)KeltoEntityClass_Container);
    const std::vector<u8>& auc = ax[0].aucData;
    // Adds up to 147 bytes: the head of 52, one input, one physics parameter of 32, one float
    // entry of 8, the game's 7, one override of 40 and one forced-off ID.
    ASSERT_EQ(auc.size(), 52u + 4 + 32 + 8 + 7 + 40 + 4);
    EXPECT_EQ(U32(auc, 0), ROOT);
    EXPECT_EQ((std::vector<u8>(auc.begin() + 4, auc.begin() + 12)), (std::vector<u8>{1, 1, 1, 2, 1, 1, 0, 7}))
        << "inputs, physics, floats written, floats in all (two health parts), forced off, overrides, shared, extra";
    EXPECT_EQ(F32(auc, 12), 1.0f);
    EXPECT_EQ(F32(auc, 28), 0.6f);
    EXPECT_EQ(auc[42] & 0x7F, 0) << "17 bits";
    EXPECT_EQ(auc[43], 0);
    EXPECT_EQ(auc[42] & 0x80, 0) << "y is not negative";
    EXPECT_FLOAT_EQ(F32(auc, 44), 0.6f * 5.0f + 0.8f * 10.0f);
    // Two bits are set because external control and the second client flag are on while the first
    // client flag is off.
    EXPECT_EQ(auc[48], 0x1 | 0x4);
    EXPECT_EQ(auc[49] | auc[50] | auc[51], 0);
    EXPECT_EQ(U32(auc, 52), CLOSED) << "the entity's input values first; the override is the collection's";

    TwinTarget xTwin;
    xTwin.m_pxMachine = px->GetRootStateMachine();
    EXPECT_EQ(ApplyCreate(auc, xTwin), 0u) << "no byte left";
    EXPECT_EQ(xTwin.m_uHash, ROOT);
    EXPECT_EQ(xTwin.m_xPosition.z, 3.0f);
    EXPECT_EQ(xTwin.m_xOrientation.w, 0.8f);
    EXPECT_NEAR(xTwin.m_xNormal.x, 0.6f, 0.01f);
    // The tolerance for y is wider because the record stores just its sign, and the size has to
    // come from the other two. Near zero a small error there grows: 0.01 in the squares becomes
    // 0.1 in y.
    EXPECT_NEAR(xTwin.m_xNormal.y, 0.0f, 0.15f);
    EXPECT_NEAR(xTwin.m_xNormal.z, 0.8f, 0.01f);
    // The twin multiplied its unpacked normal by the received speed, so this checks the 11 and the
    // direction together.
    EXPECT_NEAR(xTwin.m_xPoint.x, xTwin.m_xNormal.x * 11.0f, 0.01f);
    EXPECT_FALSE(xTwin.m_bClientA);
    EXPECT_TRUE(xTwin.m_bClientB);
    EXPECT_TRUE(xTwin.m_bExternal);
    EXPECT_EQ(xTwin.m_xInputs.GetInput(0), CLOSED);
    ASSERT_EQ(xTwin.m_axCreateParams.size(), 1u);
    EXPECT_EQ(xTwin.m_axCreateParams[0].m_uUniqueID, ID_MESH_A);
    EXPECT_EQ(xTwin.m_axCreateParams[0].m_afPosition[1], 5.0f);
    EXPECT_EQ(xTwin.m_uFloatTotal, 2u);
    ASSERT_EQ(xTwin.m_axFloats.size(), 1u);
    EXPECT_EQ(xTwin.m_axFloats[0].m_uUniqueID, ID_HEALTH);
    EXPECT_EQ(xTwin.m_axFloats[0].m_fValue, 40.0f);
    EXPECT_EQ(xTwin.m_aucExtra, (std::vector<u8>{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6}));
    ASSERT_EQ(xTwin.m_axOverrides.size(), 1u);
    EXPECT_EQ(xTwin.m_axOverrides[0].m_uUniqueID, 0u);
    EXPECT_EQ(xTwin.m_axOverrides[0].m_auInputs[0], OPEN);
    EXPECT_EQ(xTwin.m_auForcedOff, (std::vector<u32>{ID_INNER_MESH}));

    // Plane normal (0, -1, 0): the sign bit.
    u8 auc4[4];
    // With x and z at zero the whole normal rests on the sign bit in the third byte. Losing it
    // would turn the plane over.
    Kelto_Msg_Container_ClientCreate::PackPlaneNormal(V(0.0f, -1.0f, 0.0f), auc4);
    EXPECT_EQ(auc4[2], 0x80);
    EXPECT_EQ(auc4[3], 0);
    const V xBack = Kelto_Msg_Container_ClientCreate::UnpackPlaneNormal(auc4);
    EXPECT_NEAR(xBack.y, -1.0f, 0.01f);

    // The client container entity reads the same record whole and builds its tree from it.
    Kelto_Entity_System::SetPendingCreationGuid(12245);
    // The constructor takes no entity ID, which is why the pending one is set just before.
    Kelto_ClientEntity_Container* pxClient = new Kelto_ClientEntity_Container();
    Kelto_Message* pxCreate = Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTCREATE, (u32)auc.size(), KeltoEntityClass_Container,
                                                             auc.data());
    pxCreate->SetTime(1.0f);
    {
        Kelto_TestAssertCapture xReports;
        pxClient->HandleMessage(pxCreate);
        EXPECT_FALSE(xReports.Has("Failed to read all data")) << xReports.Text();
    }
    Kelto_Network::FreeMessage(pxCreate);
    EXPECT_EQ(pxClient->GetContainerHash(), ROOT);
    EXPECT_EQ(pxClient->GetPosition().z, 3.0f);
    EXPECT_EQ(pxClient->GetRenderFlags(), Kelto_ClientEntity_Container::uRENDER_FLAG_SHADOW_29);
    EXPECT_TRUE(pxClient->GetInterface().GetMeshesExternallyControlled());
    EXPECT_NEAR(pxClient->GetStartVelocity().x, pxClient->GetStartDirection().x * 11.0f, 1e-4f);
    // The entity makes room for the total of two although one value was sent, so the undamaged
    // part has a place as well.
    ASSERT_EQ(pxClient->GetFloatParams().GetCount(), 2u) << "room for both health parts";
    const Kelto_ClientContainerInstance_Health* pxHealth =
        Kelto_ClientContainerInstance_Health::Cast(pxClient->FindInstance(ID_HEALTH));
    ASSERT_NE(pxHealth, nullptr);
    EXPECT_EQ(pxHealth->GetCurrentHealth(), 40.0f);
    const Kelto_ClientContainerInstance_Collection* pxClientRoot =
        Kelto_ClientContainerInstance_Collection::Cast(pxClient->GetInstance());
    ASSERT_NE(pxClientRoot, nullptr);
    // The record says CLOSED for the entity's input and OPEN in the root's override. The override
    // has to win in the tree the client builds.
    EXPECT_EQ(pxClientRoot->GetCurrentInputs().GetInput(0), OPEN) << "the held override of the root";
}

// The hash used here was not registered, so there are no instances to count. The input value and
// the game's block do not depend on the tree and still follow the head.
TEST_F(ContainerReplicationTest, WithoutATreeTheCountsAreZeroAndTheExtraBlockStays)
{
    {
        Kelto_TestAssertCapture xReports;
        GameContainer* px = Make(0x51A7B0FFu, CLOSED);
        px->m_uExtra = 7;
        Sent();
        px->SendCreateMessage(KELTO_GUID_UNREGISTERED, false);
        const std::vector<u8> auc = CreateSent();
        // The head of 52, one input of 4 and the 7 extra bytes, with no list in between.
        ASSERT_EQ(auc.size(), 52u + 4 + 7);
        EXPECT_EQ((std::vector<u8>(auc.begin() + 4, auc.begin() + 12)), (std::vector<u8>{1, 0, 0, 0, 0, 0, 0, 7}));
        TwinTarget xTwin;
        EXPECT_EQ(ApplyCreate(auc, xTwin), 0u);
        EXPECT_EQ(xTwin.m_aucExtra.size(), 7u);
    }
}

// The request counts as handled in both states, so the return value does not tell whether an
// answer left. The captured messages do.
TEST_F(ContainerReplicationTest, AnInactiveContainerSendsNoCreationNotEvenOnRequest)
{
    GameContainer* px = Make();
    Sent();
    EXPECT_TRUE(Deliver(px, KELTO_MSG_CLIENT_REQUESTCREATEMSG, {}, false, 1001));
    std::vector<SentMessage> ax = Sent(KELTO_MSG_CLIENTCREATE);
    ASSERT_EQ(ax.size(), 1u) << "answered while active";
    EXPECT_FALSE(ax[0].bGuaranteed) << "an answer to a request";
    EXPECT_TRUE(Deliver(px, KELTO_MSG_DEACTIVATE));
    ASSERT_FALSE(px->IsActive());
    Sent();
    EXPECT_TRUE(Deliver(px, KELTO_MSG_CLIENT_REQUESTCREATEMSG, {}, false, 1001));
    // A direct call has to be silent as well, so the check for activity must not sit in the
    // request handler alone.
    px->SendCreateMessage(KELTO_GUID_UNREGISTERED, true);
    EXPECT_TRUE(Sent(KELTO_MSG_CLIENTCREATE).empty());
}

// The head counts each list in one byte. Of 300 forced-off instances 255 are written and counted,
// and the rest is reported once. Writing more than the head counts would put the reader out of
// step.
TEST_F(ContainerReplicationTest, ListsBeyondTheirCountByteAreCutAtTheLastItemTheHeadCounts)
{
    GameContainer* px = Make(MANY, S_ON);
    for (u32 u = 0; u < 300; ++u)
        ASSERT_TRUE(px->ForceInstanceOff(MeshID(u), false)) << u;
    Sent();
    {
        Kelto_TestAssertCapture xReports;
        px->SendCreateMessage(KELTO_GUID_UNREGISTERED, false);
        EXPECT_EQ(xReports.Count("too large"), 1u);
    }
    const std::vector<u8> auc = CreateSent();
    EXPECT_EQ(auc[8], 255);
    EXPECT_EQ(auc.size(), 52u + 4 + 255 * 4) << "255 items follow, no more";
    TwinTarget xTwin;
    EXPECT_EQ(ApplyCreate(auc, xTwin), 0u);
    EXPECT_EQ(xTwin.m_auForcedOff.size(), 255u);
    // The list is cut at its end, so the last ID is that of the 255th mesh, 0x8001.
    EXPECT_EQ(xTwin.m_auForcedOff.back(), MeshID(254));
}

// The fixed parts and the physics list take 52 + 4 + 7 + 8160 = 8223 bytes and leave 8161. That
// holds 204 overrides of 40 bytes with one byte to spare, so a 205th must not be started.
TEST_F(ContainerReplicationTest, AWriterThatWouldPassTheEndOfTheStreamStopsAtItsLastWholeItem)
{
    // 255 physics parameters (8160 bytes), then 255 override states of 40 bytes: the 16384-byte
    // message has room for 204 of them after the head, the input and the game's 7 bytes.
    GameContainer* px = MakeWithBodies(0);
    px->m_uExtra = 7;
    // The IDs 1 to 255 are the collections directly below the root, so each override counts as a
    // collection of its own.
    for (u32 u = 0; u < 255; ++u)
        px->OverrideInputState(u + 1, Kelto_Container_InputState(S_OFF), true);
    ASSERT_EQ(px->GetNumOverrideStatesToSend(), 255u);
    // Steps by two to take the first mesh of each collection, up to MeshID(508), which is 0xFF01.
    for (u32 u = 0; u < 255; ++u)
        m_xClient.m_axBodies.push_back({MeshID(2 * u), Body(V((f32)u, 0.0f, 0.0f))});
    px->ScanPhysics(true);
    ASSERT_EQ(px->GetNumPhysicsParam(), 255u);
    Sent();
    {
        Kelto_TestAssertCapture xReports;
        px->SendCreateMessage(KELTO_GUID_UNREGISTERED, false);
        EXPECT_EQ(xReports.Count("has room for 204 of its 255 override states"), 1u) << xReports.Text();
    }
    const std::vector<u8> auc = CreateSent();
    ASSERT_EQ(auc.size(), 52u + 4 + 255 * 32 + 7 + 204 * 40);
    EXPECT_EQ(auc[5], 255);
    // The count has to be lowered to what was really written. A head still saying 255 would send
    // the reader past the end.
    EXPECT_EQ(auc[9], 204) << "the head counts what follows";
    TwinTarget xTwin;
    xTwin.m_pxMachine = px->GetRootStateMachine();
    EXPECT_EQ(ApplyCreate(auc, xTwin), 0u);
    EXPECT_EQ(xTwin.m_axCreateParams.size(), 255u);
    EXPECT_EQ(xTwin.m_axOverrides.size(), 204u);
    EXPECT_EQ(xTwin.m_axOverrides.back().m_uUniqueID, 204u);
}

// Each count byte in turn claims 200 items that are not there. The list must be refused as a whole
// with one report, and the stream has to end up with nothing left to read.
TEST_F(ContainerReplicationTest, ACountRunningPastTheMessageStopsItsListWithAReport)
{
    // A head that counts one item of a kind, with no bytes after it.
    for (u32 uByte : {4u, 5u, 6u, 8u, 9u, 10u, 11u})
    {
        std::vector<u8> auc(52, 0);
        auc[uByte] = 200;
        // For the other kinds one valid input is put in first, so that the count under test is the
        // one that runs past the end. Byte 7 is not tried: it is the total of floats, and no bytes
        // of its own follow it.
        if (uByte != 4)
        {
            auc[4] = 1;
            auc.resize(56, 0);
        }
        TwinTarget xTwin;
        Kelto_TestAssertCapture xReports;
        EXPECT_EQ(ApplyCreate(auc, xTwin), 0u) << (int)uByte;
        EXPECT_EQ(xReports.Count("do not fit"), 1u) << (int)uByte;
        EXPECT_TRUE(xTwin.m_axCreateParams.empty() && xTwin.m_axFloats.empty() && xTwin.m_axShared.empty() &&
                    xTwin.m_aucExtra.empty() && xTwin.m_axOverrides.empty() && xTwin.m_auForcedOff.empty())
            << (int)uByte;
    }
}

// Seven bodies at 1 to 7 would average 4. The expected 3 shows that the average takes the first
// five, the same number the largest update record carries.
TEST_F(ContainerReplicationTest, AveragePositionConstraintsAndTheSlowRefreshState)
{
    GameContainer* px = MakeWithBodies(7);
    ASSERT_EQ(px->GetNumPhysicsParam(), 7u);
    const V xAverage = px->GetAveragePhysicsPosition();
    EXPECT_FLOAT_EQ(xAverage.x, 3.0f) << "the first five: 1 to 5";
    V xSource(0.0f, 0.0f, 0.0f);
    EXPECT_TRUE(Kelto_Entity_System::FindForceSourcePosition(GUID, xSource));
    EXPECT_FLOAT_EQ(xSource.x, 3.0f);

    // Attaching the same constraint twice counts once, and the unregistered ID is not counted at
    // all.
    px->AttachConstraint(11002);
    px->AttachConstraint(11002);
    px->AttachConstraint(KELTO_GUID_UNREGISTERED);
    EXPECT_EQ(px->GetNumAttachedConstraints(), 1u);
    EXPECT_TRUE(px->HasAttachedConstraint(11002));

    // A burst ends in the slow-refresh state: the entity leaves the list instead of sending.
    GameContainer* pxStill = Make(ROOT, CLOSED, 11003);
    pxStill->RequestClientUpdate();
    Sent();
    u32 uPasses = 0;
    u32 uSent = 0;
    // The limit of 20 passes ends the loop if the state never turns negative, and the check after
    // it then fails.
    while (pxStill->GetPeriodicState() >= 0 && uPasses < 20)
    {
        Frame(0.033);
        Kelto_Entity_System::UpdateClients(true);
        // The other container is still present, so messages are counted by their sender.
        for (const SentMessage& x : Sent(KELTO_MSG_CLIENTUPDATE))
            uSent += x.uFrom == 11003 ? 1 : 0;
        ++uPasses;
    }
    EXPECT_LT(pxStill->GetPeriodicState(), 0) << "left the list";
    // One update left in each pass but the last, where the entity dropped out of the list instead
    // of sending.
    EXPECT_EQ(uSent + 1, uPasses) << "the last pass sent nothing";
}
} // namespace cmsg_test

namespace cmsg_test
{
// Creation messages sent on activation are not guaranteed, while the one for an entity spawned
// during play is.
TEST_F(ContainerReplicationTest, CreationIsSentOnceAtFirstActivationAndGuaranteedAtRunTimeCreation)
{
    GameContainer* px = new GameContainer(GUID);
    px->SetContainerHash(ROOT);
    px->SetInputState(Kelto_Container_InputState(CLOSED));
    px->PostLoadInitialise();
    // The container is deactivated before the capture is emptied, so the next activation starts
    // from a clean count.
    EXPECT_TRUE(Deliver(px, KELTO_MSG_DEACTIVATE));
    Sent();
    EXPECT_TRUE(Deliver(px, KELTO_MSG_ACTIVATE));
    std::vector<SentMessage> ax = Sent(KELTO_MSG_CLIENTCREATE);
    ASSERT_EQ(ax.size(), 1u) << "the first activation, once";
    EXPECT_FALSE(ax[0].bGuaranteed);
    // A later activation follows a deactivation that destroyed the clients' half: it is sent again.
    EXPECT_TRUE(Deliver(px, KELTO_MSG_DEACTIVATE));
    // Deactivation tells the clients to destroy their half, so the following activation has to
    // send the creation again.
    EXPECT_EQ(Sent(KELTO_MSG_DESTRUCT).size(), 1u);
    EXPECT_TRUE(Deliver(px, KELTO_MSG_ACTIVATE));
    EXPECT_EQ(Sent(KELTO_MSG_CLIENTCREATE).size(), 1u);

    Container* pxSpawned =
        Container::CreateServerEntity(ROOT, Kelto_Container_InputState(OPEN), V(1.0f, 2.0f, 3.0f), Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f));
    ASSERT_NE(pxSpawned, nullptr);
    // CreateServerEntity sends the creation itself, with no activation message from the test.
    ax = Sent(KELTO_MSG_CLIENTCREATE);
    ASSERT_EQ(ax.size(), 1u);
    EXPECT_TRUE(ax[0].bGuaranteed) << "made at run time";
    EXPECT_EQ(ax[0].uFrom, pxSpawned->GetGuid());
    // The first input value follows directly after the 52-byte head, so the state asked for at the
    // spawn is already in the message.
    EXPECT_EQ(U32(ax[0].aucData, 52), OPEN);
}
} // namespace cmsg_test
