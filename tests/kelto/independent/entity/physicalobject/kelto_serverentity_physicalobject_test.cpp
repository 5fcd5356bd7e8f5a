/*
 * Drives Kelto_ServerEntity_PhysicalObject through direct calls and hand-packed network messages,
 * then checks its state, its physics body, what its client entities receive and the bytes it reads
 * and writes. The fixture starts a server plus the physics and blueprint systems before a test and
 * takes them down afterwards, because objects are found through global systems by GUID. Payloads
 * are packed low byte first and go in through Deliver, while saved blocks go in through a memory
 * stream. Results are seen through doubles: a brain that logs its calls, a client entity that
 * records messages, and targets that append their GUID to one shared list.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/animation/kelto_hierarchy.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/maths/kelto_los_records.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/entity/kelto_entityclass_registry.h"
#include "kelto/independent/entity/kelto_staticmessage.h"
#include "kelto/independent/entity/kelto_staticmessageblock.h"
#include "kelto/independent/entity/physicalobject/kelto_applyforcedata.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"
#include "kelto/independent/network/kelto_netmsg.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"

using namespace kelto_network_test;

namespace
{
typedef Kelto_ServerEntity_PhysicalObject PhysObj;

// Objects under test take this GUID or a small offset from it, and static-message targets take
// TARGET_BASE plus a small number, so the two ranges do not meet. Several tests count upwards from
// here to give each case a fresh object.
const u32 SERVERENTITY_PHYSICALOBJECT_GUID = 20001;
const u32 TARGET_BASE = 40000;
// Key under which AddForcesBlueprint stores its blueprint. FORCES_HASH + 1 serves as the hash of a
// blueprint that does not exist.
const u32 FORCES_HASH = 0x0F0F0001u;

// A brain double that records what the object tells it.
class RecordingBrain : public Kelto_PhysicalObject_Brain
{
public:
    // Borrows the list. BrainyObject passes the address of its own m_asCalls, so a test reads the
    // log from the object and can still do so when the brain is gone.
    explicit RecordingBrain(std::vector<std::string>* pasCalls) : m_pasCalls(pasCalls) {}
    void PostLoadInitialise() override { m_pasCalls->push_back("post-load"); }
    void ApplyBlueprint(Kelto_Blueprint*) override {}
    bool GetProperty(u32 uKey, Kelto_Any_Type& rxOut, const Kelto_Any_Type&) override
    {
        // Claims a single key, so a test can let the brain answer one property while other keys
        // are left to the object.
        if (uKey != m_uOwnKey)
            return false;
        // The value differs from the object's default health figures of 1, which lets a test tell
        // that the brain gave the answer.
        rxOut = 7.0f;
        return true;
    }
    bool SetProperty(u32, const Kelto_Any_Type&) override { return false; }
    void EnumerateProperties(Kelto_PropertySink&) override {}
    void PostMessage(Kelto_Message* pxMessage) override
    {
        m_pasCalls->push_back("message " + std::to_string(pxMessage->GetID()));
    }
    void Activate() override
    {
        m_bActive = true;
        m_pasCalls->push_back("activate");
    }
    void Deactivate() override
    {
        m_bActive = false;
        m_pasCalls->push_back("deactivate");
    }
    void SetPaused(bool bPaused) override { m_pasCalls->push_back(bPaused ? "pause on" : "pause off"); }
    bool IsActive() const override { return m_bActive; }
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override
    {
        // Must take exactly the one u32 that WriteToChunkStream puts out. The brain's data sits in
        // the middle of the object's block, with the trigger events behind it, so a different size
        // would shift the fields that follow.
        u32 u = 0;
        xStream >> u;
        m_pasCalls->push_back("read " + std::to_string(u));
    }
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override { xStream << u32(77); }
    void RenderDebugInfo() override {}

    std::vector<std::string>* m_pasCalls;
    // Starts true without an Activate call, so unfreezing a new brain logs just the unpause. The
    // freezing test clears it by hand to reach the other path.
    bool m_bActive = true;
    u32 m_uOwnKey = 0;
};

// The object with a brain from CreateBrain when asked to carry one.
class BrainyObject : public PhysObj
{
public:
    // Kelto_Entity_Server is a virtual base, so the most derived class has to construct it. The
    // initialiser for it inside PhysObj is skipped when a BrainyObject is built, and leaving it
    // out here would change which constructor runs.
    BrainyObject(u32 uGuid, bool bMakesBrains) : Kelto_Entity_Server(KeltoEntityClass_PhysicalObject, uGuid),
        PhysObj(KeltoEntityClass_PhysicalObject, uGuid), m_bMakesBrains(bMakesBrains) {}
    Kelto_PhysicalObject_Brain* CreateBrain() override
    {
        // Null stands for an object that has no brain to make, a case CreateAndInitialiseBrain has
        // to cope with.
        return m_bMakesBrains ? new RecordingBrain(&m_asCalls) : nullptr;
    }
    std::vector<std::string> m_asCalls;
    bool m_bMakesBrains;
};

// A client entity with the object's SERVERENTITY_PHYSICALOBJECT_GUID: whatever the object sends to its client entities.
class CapturingClientServerentityPhysicalobject : public Kelto_Entity_Client
{
public:
    explicit CapturingClientServerentityPhysicalobject(u32 uGuid)
        : Kelto_Entity(KeltoEntityClass_PhysicalObject, uGuid), Kelto_Entity_Client(KeltoEntityClass_PhysicalObject, uGuid, false)
    {
    }
    bool HandleMessage(Kelto_Message* pxMessage) override
    {
        // Stores the record that See makes and not the message pointer, so tests can look at the
        // ID, the words and the guaranteed flag after the sender has finished with the message.
        m_axSeen.push_back(See(pxMessage));
        return true;
    }
    std::vector<SeenMessage> m_axSeen;
};

// The GUIDs of the level's targets that static messages reached, in order.
std::vector<u32>& Reached()
{
    // One list for the whole program, shared by the targets. SetUp empties it, and tests clear it
    // between steps so that a comparison covers just the last step.
    static std::vector<u32> s_au;
    return s_au;
}

// Receiver for static messages. It logs its GUID when a trigger arrives and reports other messages
// as handled without logging them.
class Target : public Kelto_Entity_Server
{
public:
    explicit Target(u32 uGuid) : Kelto_Entity_Server(KeltoEntityClass_TimeTrigger, uGuid) {}
    bool HandleMessage(Kelto_Message* pxMessage) override
    {
        if (pxMessage->GetID() == KELTO_MSG_TRIGGER)
            Reached().push_back(GetGuid());
        return true;
    }
};

// The answer ClientExists gives for whatever GUID it is asked about. SetUp puts it back to false,
// and the test for held anim-sequence messages turns it on.
bool s_bClientExists = false;
bool ClientExists(u32) { return s_bClientExists; }

// A cube from -1 to 1 on each axis. Being centred on the origin, it puts a body's centre at the
// object's position, so expected push directions and ray distances are easy to work out. It has
// static lifetime, so bodies may point to it and tests may compare its address.
Kelto_CollisionObject_Box s_xHookBox(-1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f);
// An installed hook that gives no answer. This differs from having no hook, and the lookup must
// fall through to its next source in both cases.
Kelto_CollisionObject* NullHook(u32, u32) { return nullptr; }
Kelto_CollisionObject* BoxHook(u32, u32) { return &s_xHookBox; }

// Appends four bytes, lowest first, whatever the host's byte order: 0x107 becomes 07 01 00 00.
void ObjectPutU32(std::vector<u8>& a, u32 u)
{
    for (int i = 0; i < 4; ++i)
        a.push_back(u8(u >> (8 * i)));
}
void PutF32(std::vector<u8>& a, f32 f)
{
    // Copies the bit pattern instead of converting the value, so 1.0f goes out as 00 00 80 3F. A
    // cast to u32 would give 1.
    u32 u;
    std::memcpy(&u, &f, 4);
    ObjectPutU32(a, u);
}

// Gives a test a running server with physics, blueprints and cleared shared state, plus helpers to
// build objects, static messages, payloads and a FORCES blueprint. The helpers are static because
// they work on the global systems and hold nothing of their own.
class PhysicalObjectTest : public NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs against a
        // server that did not start.
        ASSERT_TRUE(StartServer(false, 1));
        Kelto_Physics_System::Initialise();
        Kelto_Blueprint_System::Reset();
        Reached().clear();
        s_bClientExists = false;
        PhysObj::SetClientObjectExistsHook(&ClientExists);
    }
    void TearDown() override
    {
        NetworkFixture::TearDown();
        // Both hooks are static to the class and would outlive the test.
        PhysObj::SetClientObjectExistsHook(nullptr);
        // SetUp does not reset this callback, so the line keeps a box or null hook installed by
        // one test from deciding the collision objects of the next.
        PhysObj::SetCollisionObjectCallback(nullptr);
        Kelto_StaticMessage_System::GetCurrentHandler().FreeStorage();
        Kelto_Blueprint_System::Shutdown();
        // Bodies go first, while the physics system that Shutdown takes down is still there.
        Kelto_Physics_Object::DestroyAll();
        Kelto_Physics_System::Shutdown();
    }

    static PhysObj* Make(u32 uGuid, bool bBody)
    {
        PhysObj* pxObject = static_cast<PhysObj*>(dynamic_cast<PhysObj*>(PhysObj::Create(uGuid)));
        if (bBody)
        {
            // The body comes before the proxy call, since it is the refresh of the proxy that
            // hands the body its collision object. 0xFFFFFFFF is already the default blueprint, so
            // the call is made for that refresh and not for the value. A test that wants BoxHook's
            // cube on the body must therefore install the hook before calling Make.
            pxObject->SetPhysicsObject(Kelto_Physics_Object::Create(KELTO_PHYSICS_OBJECT_DYNAMIC));
            pxObject->SetCollisionProxyBlueprint(0xFFFFFFFFu);
        }
        return pxObject;
    }

    // Static-message block i sends KELTO_MSG_TRIGGER to target TARGET_BASE + aiTargets[i].
    static void MakeBlocks(const std::vector<u32>& auTargets)
    {
        Kelto_StaticMessage_Handler& xHandler = Kelto_StaticMessage_System::GetCurrentHandler();
        // Storage for the full number of blocks has to exist before GetMessageBlock is asked for
        // one by index.
        xHandler.AllocateMessageBlockStorage((u32)auTargets.size());
        for (u32 i = 0; i < auTargets.size(); ++i)
        {
            Kelto_StaticMessage x;
            x.m_usID = KELTO_MSG_TRIGGER;
            // The block index comes from the place in the list and the target from the number
            // itself. For {3, 15}, block 0 reaches 40003 and block 1 reaches 40015.
            x.m_uTargetGuid = TARGET_BASE + auTargets[i];
            xHandler.GetMessageBlock((u16)i)->AddMessage(x);
            // Looks first, so two blocks that share a target use one entity. The pointer is not
            // kept, because the message finds its target by GUID.
            if (!Kelto_Entity_System::FindServerEntity(TARGET_BASE + auTargets[i], false))
                new Target(TARGET_BASE + auTargets[i]);
        }
    }

    // Gives the object a server-entity event table: event IDs bound to blocks 0, 1, ...
    static void BindEvents(PhysObj* pxObject, const std::vector<u16>& ausEvents)
    {
        // Goes by way of a stream because that is how the event table gets into the object here:
        // the server part is written out and read straight back.
        Kelto_Chunk_Memory_Stream xOut(256, true);
        WriteServerPart(xOut, ausEvents);
        Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), (const void*)xOut.GetBuffer());
        // The qualified call bypasses the override in PhysObj and reads just the
        // Kelto_Entity_Server part. An unqualified call would expect a complete physical-object
        // block and run off the end of this short stream.
        pxObject->Kelto_Entity_Server::ReadFromChunkStream(xIn);
    }

    // Writes the fields in the order the base reader takes them, ending with a count and pairs of
    // event ID and block index. {3, 15} ends with 2, (3, 0), (15, 1). WriteOldBlock repeats this
    // layout with an empty table, so a change here has to be made there too.
    static void WriteServerPart(Kelto_Chunk_Stream& xOut, const std::vector<u16>& ausEvents = {})
    {
        xOut << s32(Kelto_Entity_Server::CHUNK_VERSION) << u32(0) << u32(0) << u8(1) << u8(1) << true
             << s32(ausEvents.size());
        for (u32 i = 0; i < ausEvents.size(); ++i)
            xOut << ausEvents[i] << u16(i);
    }

    static Kelto_Message* Message(u16 usID, const std::vector<u8>& aucData, u32 uFrom = 0)
    {
        // An empty payload is passed as size 0 with a null pointer, since data() of an empty
        // vector may be any pointer. The caller owns the message and gives it back through
        // Kelto_Network::FreeMessage.
        Kelto_Message* pxMessage =
            Kelto_Network::AllocateMessage(usID, (u32)aucData.size(), 0, aucData.empty() ? nullptr : aucData.data());
        pxMessage->SetFromGuid(uFrom);
        return pxMessage;
    }
    // Calls the handler directly, so the effects are there on return with no network update in
    // between. The message is freed right after the handler, so results have to be read from the
    // object or the client double.
    static bool Deliver(PhysObj* pxObject, u16 usID, const std::vector<u8>& aucData, u32 uFrom = 0)
    {
        Kelto_Message* pxMessage = Message(usID, aucData, uFrom);
        const bool bHandled = pxObject->HandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
        return bHandled;
    }

    static void AddForcesBlueprint(f32 fNear, f32 fFar, f32 fForceNear, f32 fForceFar, u32 uDamageType)
    {
        Kelto_Blueprint_Type* pxType = Kelto_Blueprint_System::CreateType(Kelto_ApplyForceData::uFORCES_TYPE_HASH, 1);
        Kelto_Blueprint* pxBlueprint = KELTO_NEW Kelto_Blueprint;
        pxBlueprint->SetHashes(FORCES_HASH, 0);
        // Room for four floats and one hash, the records added below. The number must follow if a
        // record is added.
        pxBlueprint->GetParameterTable().Preallocate(5);
        const struct
        {
            u32 uKey;
            f32 f;
        } axFloats[] = {{Kelto_ApplyForceData::uNEAR_DISTANCE_KEY, fNear},
                        {Kelto_ApplyForceData::uFAR_DISTANCE_KEY, fFar},
                        {Kelto_ApplyForceData::uFORCE_NEAR_KEY, fForceNear},
                        {Kelto_ApplyForceData::uFORCE_FAR_KEY, fForceFar}};
        for (const auto& x : axFloats)
        {
            Kelto_Blueprint_Parameter xRecord;
            xRecord.m_uHashID = x.uKey;
            xRecord.m_xValue.SetFloat(x.f);
            pxBlueprint->GetParameterTable().Add(xRecord);
        }
        Kelto_Blueprint_Parameter xType;
        xType.m_uHashID = Kelto_ApplyForceData::uDAMAGE_TYPE_KEY;
        xType.m_xValue.SetHash(uDamageType);
        pxBlueprint->GetParameterTable().Add(xType);
        // Goes into its type under FORCES_HASH once the table is filled. Force messages carry this
        // hash, and ReadFromBlueprint looks the values up by their keys.
        pxType->GetBlueprints().Insert(FORCES_HASH, pxBlueprint);
    }
};

// The body's velocity as the solver holds it, per second.
Kelto_Vector_3 BodyVelocity(PhysObj* pxObject)
{
    // The object must have a body, as the pointer is used without a check. The angular velocity is
    // fetched because the call returns both, and is then dropped.
    Kelto_Vector_3 xLinear, xAngular;
    pxObject->GetPhysicsObject()->GetVelocities(xLinear, xAngular);
    return xLinear;
}

// Compares by component, so a failure shows which axis is off. The tolerance is absolute, which
// suits the values of about 10 or less used here.
void ExpectNear(const Kelto_Vector_3& a, const Kelto_Vector_3& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}
} // namespace

TEST_F(PhysicalObjectTest, NewObjectHasItsDefaultsAndIsRegisteredByGuid)
{
    PhysObj* pxObject = Make(SERVERENTITY_PHYSICALOBJECT_GUID, false);
    EXPECT_EQ(pxObject->GetHealth(), 1.0f);
    EXPECT_EQ(pxObject->GetMaxHealth(), 1.0f);
    // 999 is the parent GUID of an object without a parent. Unlinking brings it back, and force
    // payloads use the same number where no object is named.
    EXPECT_EQ(pxObject->GetParentGuid(), 999u);
    EXPECT_EQ(pxObject->GetAnimFlags(), 0x10000);
    EXPECT_EQ(pxObject->GetAnimEndTime(), 1.0f);
    EXPECT_EQ(pxObject->GetTextureAnimSpeed(), 100);
    EXPECT_EQ(pxObject->GetSavedPhysicsType(), 2);
    EXPECT_EQ(pxObject->GetCollisionProxyBlueprint(), 0xFFFFFFFFu);
    EXPECT_TRUE(pxObject->IsClassification(KeltoEntityClass_PhysicalObject));
    EXPECT_EQ(PhysObj::FindByGUID(SERVERENTITY_PHYSICALOBJECT_GUID), pxObject);
    EXPECT_EQ(PhysObj::FindByGUID(999), nullptr);
    // The engine registers class 2, so a level's class-2 record becomes this object.
    Kelto_EntityClass_Registry::RegisterAll();
    Kelto_Entity_Server* pxCreated = Kelto_EntityClass_Registry::CreateServerEntity(KeltoEntityClass_PhysicalObject, SERVERENTITY_PHYSICALOBJECT_GUID + 1);
    ASSERT_NE(pxCreated, nullptr);
    // Finding the object by GUID and converting the entity pointer must lead to the same object,
    // which shows that the registry built a real PhysObj and that it registered itself.
    EXPECT_EQ(PhysObj::FromEntity(pxCreated), PhysObj::FindByGUID(SERVERENTITY_PHYSICALOBJECT_GUID + 1));
    // Marking alone takes the object out of the lookup. The pointer is still valid, but FindByGUID
    // must no longer return it.
    pxObject->MarkForDestruction();
    EXPECT_EQ(PhysObj::FindByGUID(SERVERENTITY_PHYSICALOBJECT_GUID), nullptr);
}

// Follows health downwards: 100 to 39.5, then to 0, then from 41 to exactly 40 and on to 39.5. An
// event fires in the hit that crosses or reaches its threshold, and one hit may fire several.
TEST_F(PhysicalObjectTest, DamageFiresThresholdEventsInTableOrderAndKillsOnce)
{
    // The same numbers serve as targets and as event IDs, so Reached reads directly as the list of
    // fired events: event 55 shows up as TARGET_BASE + 55.
    MakeBlocks({3, 15, 54, 55, 80, 114});
    PhysObj* pxObject = Make(SERVERENTITY_PHYSICALOBJECT_GUID, false);
    BindEvents(pxObject, {3, 15, 54, 55, 80, 114});
    pxObject->SetMaxHealth(100.0f);
    pxObject->SetHealth(100.0f);

    // Not destructible yet: nothing.
    pxObject->Damage(60.5f);
    EXPECT_EQ(pxObject->GetHealth(), 100.0f);
    EXPECT_TRUE(Reached().empty());

    pxObject->SetDestructible(true);
    // 100 - 60.5 = 39.5. The hit passes the thresholds of events 55, 80 and 114 together, and they
    // fire in the order of the table.
    pxObject->Damage(60.5f);
    EXPECT_FLOAT_EQ(pxObject->GetHealth(), 39.5f);
    EXPECT_EQ(Reached(), (std::vector<u32>{TARGET_BASE + 55, TARGET_BASE + 80, TARGET_BASE + 114}));

    Reached().clear();
    // 39.5 - 60.5 would be -21, so health is held at 0. The remaining events 3, 15 and 54 fire,
    // and the three from the first hit do not come again.
    pxObject->Damage(60.5f);
    EXPECT_EQ(pxObject->GetHealth(), 0.0f);
    EXPECT_TRUE(pxObject->IsDead());
    EXPECT_EQ(Reached(), (std::vector<u32>{TARGET_BASE + 3, TARGET_BASE + 15, TARGET_BASE + 54}));

    // Dead: no more damage or events.
    Reached().clear();
    pxObject->Damage(1.0f);
    EXPECT_TRUE(Reached().empty());

    // Landing exactly on a threshold (event 55 at 40) fires it; starting on it does not fire it again.
    pxObject->SetHealth(41.0f);
    // Raising the health above 0 made the object damageable again. 41 - 1 lands on 40, which
    // counts as reaching the threshold.
    pxObject->Damage(1.0f);
    EXPECT_EQ(Reached(), (std::vector<u32>{TARGET_BASE + 55}));
    Reached().clear();
    // Starts at 40 and goes to 39.5. Because the threshold was already reached, a start on it must
    // not count as a crossing.
    pxObject->Damage(0.5f);
    EXPECT_TRUE(Reached().empty());

    // Marked for destruction: no effect.
    pxObject->MarkForDestruction();
    // Health has to stay at the 39.5 left by the previous hit, although 100 points would kill the
    // object.
    pxObject->Damage(100.0f);
    EXPECT_FLOAT_EQ(pxObject->GetHealth(), 39.5f);
    EXPECT_TRUE(Reached().empty());
}

// Deactivation leaves a note in STATE_BODY_TO_ENABLE that the body should come back on activation.
// Switching collisions off in between has to cancel that note, or SetActive(true) would enable a
// body that must stay off.
TEST_F(PhysicalObjectTest, CollisionsOffWhileInactiveKeepTheBodyOffAfterActivation)
{
    PhysObj* pxObject = Make(SERVERENTITY_PHYSICALOBJECT_GUID, true);
    pxObject->SetActive(false);
    ASSERT_TRUE(pxObject->IsPhysicsDisabledOrAbsent());
    // Deactivation disabled an enabled body and remembered it.
    EXPECT_NE(pxObject->GetStateBits() & PhysObj::STATE_BODY_TO_ENABLE, 0u);
    // Adds the flag to those already set, since SetFlags replaces the whole word.
    pxObject->SetFlags(pxObject->GetFlags() | PhysObj::FLAG_COLLISIONS_OFF);
    EXPECT_EQ(pxObject->GetStateBits() & PhysObj::STATE_BODY_TO_ENABLE, 0u);
    pxObject->SetActive(true);
    EXPECT_TRUE(pxObject->IsPhysicsDisabledOrAbsent());
    // Collisions back on while active enable the body at once.
    pxObject->SetCollisionsOff(false);
    EXPECT_FALSE(pxObject->IsPhysicsDisabledOrAbsent());
}

TEST_F(PhysicalObjectTest, FreezingPausesTheBrainAndDisablesTheBodyUnfreezingUndoesBoth)
{
    BrainyObject* pxObject = new BrainyObject(SERVERENTITY_PHYSICALOBJECT_GUID, true);
    pxObject->SetPhysicsObject(Kelto_Physics_Object::Create(KELTO_PHYSICS_OBJECT_DYNAMIC));
    pxObject->CreateAndInitialiseBrain();
    ASSERT_NE(pxObject->GetBrain(), nullptr);
    pxObject->SetActive(true);
    // Drops what creation and activation logged, so the comparison below covers just the calls
    // made by SetFrozen.
    pxObject->m_asCalls.clear();

    pxObject->SetFrozen(true);
    EXPECT_EQ(pxObject->m_asCalls, (std::vector<std::string>{"pause on"}));
    EXPECT_TRUE(pxObject->IsPhysicsDisabledOrAbsent());

    pxObject->m_asCalls.clear();
    pxObject->SetFrozen(false);
    // The brain stayed active, so it is only unpaused.
    EXPECT_EQ(pxObject->m_asCalls, (std::vector<std::string>{"pause off"}));
    EXPECT_FALSE(pxObject->IsPhysicsDisabledOrAbsent());

    // Sets the brain's flag directly, without a Deactivate call, to imitate a brain that went
    // inactive. Unfreezing must then activate it before lifting the pause, and the expected list
    // checks that order.
    static_cast<RecordingBrain*>(pxObject->GetBrain())->m_bActive = false;
    pxObject->SetFrozen(true);
    pxObject->m_asCalls.clear();
    pxObject->SetFrozen(false);
    EXPECT_EQ(pxObject->m_asCalls, (std::vector<std::string>{"activate", "pause off"}));
}

// Fixes the wire format byte by byte: 8 floats, 5 words, 2 floats, 4 words, one s16 and two single
// bytes, which is 32 + 20 + 8 + 16 + 2 + 2 = 80. Moving or resizing a field breaks the match with
// receivers.
TEST_F(PhysicalObjectTest, ClientUpdateRecordIsTheGolden80Bytes)
{
    PhysObj* pxObject = Make(SERVERENTITY_PHYSICALOBJECT_GUID, false);
    pxObject->SetSkinID(0, 0x11);
    pxObject->SetSkinID(1, 0x22);
    pxObject->SetSkinID(2, 0x33);
    pxObject->SetBlueprintHash(0xABCD);
    pxObject->SetFlags(PhysObj::FLAG_HIDDEN);
    // The payload is a selector word, the sequence and the speed as a float. With selector 3 both
    // sequence and speed are taken, whereas the selector 2 used in a later test leaves the
    // sequence at 0.
    ASSERT_TRUE(Deliver(pxObject, KELTO_MSG_TEXTUREANIMATION, [] {
        std::vector<u8> a;
        ObjectPutU32(a, 3);
        ObjectPutU32(a, 0x107);
        PutF32(a, -1.5f);
        return a;
    }()));
    Kelto_PhysicalObject_ClientUpdate xRecord;
    pxObject->FillClientUpdate(xRecord);
    u8 aucBytes[80];
    // Fills the buffer with a value that is not expected anywhere, so a byte that Serialise leaves
    // unwritten shows up, including the free last byte that must be 0.
    std::memset(aucBytes, 0xEE, sizeof(aucBytes));
    xRecord.Serialise(aucBytes);

    std::vector<u8> aucExpected;
    for (f32 f : {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f})
        PutF32(aucExpected, f);
    for (u32 u : {0x11u, 0x22u, 0x33u, 0u, 0u /* anim flags 0 while there is no animation */})
        ObjectPutU32(aucExpected, u);
    PutF32(aucExpected, 0.0f);
    PutF32(aucExpected, 1.0f);
    for (u32 u : {0x40u, 999u, 0u, 0xABCDu})
        ObjectPutU32(aucExpected, u);
    // The speed is stored in hundredths: -1.5 * 100 = -150, which is 0xFF6A and goes out as 6A FF.
    // The sequence 0x107 is cut to its low byte, 07.
    for (u8 uc : {0x6A, 0xFF, 0x07, 0x00}) // -150 as s16, sequence 7, the free byte
        aucExpected.push_back(uc);
    EXPECT_EQ(std::vector<u8>(aucBytes, aucBytes + 80), aucExpected);

    // With an animation the flags are sent.
    std::vector<u8> aucAnim(32, 0);
    // The first word of the message is the animation ID, so this byte makes it 0x55 and leaves the
    // flags word at 0.
    aucAnim[0] = 0x55;
    ASSERT_TRUE(Deliver(pxObject, KELTO_MSG_CHANGE_ANIMATION, aucAnim));
    pxObject->FillClientUpdate(xRecord);
    EXPECT_EQ(xRecord.m_iAnimFlags, 0);
    // Byte 10 is the third byte of the flags word that begins at offset 8, so a 1 there means 1 <<
    // 16.
    aucAnim[10] = 0x01; // 0x10000
    ASSERT_TRUE(Deliver(pxObject, KELTO_MSG_CHANGE_ANIMATION, aucAnim));
    pxObject->FillClientUpdate(xRecord);
    EXPECT_EQ(xRecord.m_uAnimID, 0x55u);
    EXPECT_EQ(xRecord.m_iAnimFlags, 0x10000);
}

TEST_F(PhysicalObjectTest, ClientUpdateRegistrationDeclaresSixteenFieldsOfEightyBytes)
{
    // An ID other than the client update's has to be refused, even for a class that takes the
    // record.
    EXPECT_FALSE(PhysObj::RegisterClientUpdateNetMsg(KELTO_MSG_CLIENTUPDATE + 1, KeltoEntityClass_PhysicsObject));
    // The entity system answers the physics object and the lift through this registration.
    ASSERT_TRUE(Kelto_Entity_System::RegisterUpdateMessage(KELTO_MSG_CLIENTUPDATE, KeltoEntityClass_Lift));
    Kelto_NetMsg* pxNetMsg = Kelto_NetMsg::FindNetMsgObject(KELTO_MSG_CLIENTUPDATE, KeltoEntityClass_Lift);
    ASSERT_NE(pxNetMsg, nullptr);
    EXPECT_EQ(pxNetMsg->GetEntityClassification(), KeltoEntityClass_Lift);
    EXPECT_EQ(pxNetMsg->GetNumFields(), 16);
    EXPECT_EQ(pxNetMsg->GetDataSize(), 80);
    // Offsets are those of the 80-byte record: 0 to 28 lie in the leading floats, 32 is the first
    // skin, 52 the float after the animation flags, 64 the parent GUID, 76 the s16 speed, 78 the
    // sequence and 79 the free byte. A field that moves makes the wrong threshold turn up at these
    // places.
    const struct
    {
        u32 uOffset;
        u8 ucThreshold;
    } axCases[] = {{0, 2}, {16, 2}, {28, 2}, {32, 1}, {52, 0}, {64, 1}, {76, 1}, {78, 1}, {79, 5}};
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.uOffset);
        EXPECT_EQ(pxNetMsg->GetThresholdType(x.uOffset), x.ucThreshold);
    }
    // Takes the registration made above out of the global list, so a later test does not find it.
    Kelto_NetMsg::DestroyOne(KELTO_MSG_CLIENTUPDATE, KeltoEntityClass_Lift);
}

TEST_F(PhysicalObjectTest, TextureAnimationAndChangeAnimationMessagesSetTheirFields)
{
    PhysObj* pxObject = Make(SERVERENTITY_PHYSICALOBJECT_GUID, false);
    CapturingClientServerentityPhysicalobject* pxClient = new CapturingClientServerentityPhysicalobject(SERVERENTITY_PHYSICALOBJECT_GUID);
    std::vector<u8> a;
    ObjectPutU32(a, 2);
    ObjectPutU32(a, 9);
    PutF32(a, 2.5f);
    EXPECT_TRUE(Deliver(pxObject, KELTO_MSG_TEXTUREANIMATION, a));
    // 2.5 is held as 250 hundredths. The 9 sent as the sequence is ignored because the selector is
    // 2, so the sequence stays 0 in the next check.
    EXPECT_EQ(pxObject->GetTextureAnimSpeed(), 250);
    EXPECT_EQ(pxObject->GetTextureAnimSequence(), 0);
    ASSERT_EQ(pxClient->m_axSeen.size(), 1u);
    EXPECT_EQ(pxClient->m_axSeen[0].usID, KELTO_MSG_TEXTUREANIMATION);

    // Without a given end time the flags choose it and the 7.0 in the payload is ignored: 0x20000
    // yields 0 and 0x10000 yields 1. With the given word set to 1, the 3.5 is taken as it is.
    const struct
    {
        u32 uFlags;
        u32 uEndTimeGiven;
        f32 fEndTime;
        f32 fExpected;
    } axCases[] = {{0x20000, 0, 7.0f, 0.0f}, {0x10000, 0, 7.0f, 1.0f}, {0x20000, 1, 3.5f, 3.5f}};
    for (const auto& x : axCases)
    {
        // The sum differs for the three cases (0x20000, 0x10000, 0x20001), so a failure names its
        // row.
        SCOPED_TRACE(x.uFlags + x.uEndTimeGiven);
        std::vector<u8> aucData;
        // Seven words and the float below make the 32 bytes this message needs. The animation ID
        // comes first, the flags third, and the end time last, behind the word that says whether
        // it is given.
        for (u32 u : {0x99u, 0u, x.uFlags, 0u, 0u, 0u, x.uEndTimeGiven})
            ObjectPutU32(aucData, u);
        PutF32(aucData, x.fEndTime);
        EXPECT_TRUE(Deliver(pxObject, KELTO_MSG_CHANGE_ANIMATION, aucData));
        EXPECT_EQ(pxObject->GetAnimEndTime(), x.fExpected);
        EXPECT_EQ(pxObject->GetAnimFlags(), (s32)x.uFlags);
        EXPECT_EQ(pxClient->m_axSeen.back().usID, KELTO_MSG_CHANGE_ANIMATION);
    }
}

TEST_F(PhysicalObjectTest, TriggerEventFiresEveryMatchingEntryInOrder)
{
    MakeBlocks({1, 2, 3});
    PhysObj* pxObject = Make(SERVERENTITY_PHYSICALOBJECT_GUID, false);
    // Blocks are assigned in the opposite order to the entries, so firing by entry can be told
    // from firing by block index. Hash 0xAA matches entries 0 and 2, which use blocks 2 and 0 and
    // so reach targets 3 and 1 in that order.
    PhysObj::TriggerEvent axEvents[3];
    axEvents[0].m_uEventHash = 0xAA;
    axEvents[0].m_xBlock = Kelto_StaticMessageBlockRef(2);
    axEvents[1].m_uEventHash = 0xBB;
    axEvents[1].m_xBlock = Kelto_StaticMessageBlockRef(1);
    axEvents[2].m_uEventHash = 0xAA;
    axEvents[2].m_xBlock = Kelto_StaticMessageBlockRef(0);
    pxObject->SetTriggerEvents(axEvents, 3);
    std::vector<u8> a;
    ObjectPutU32(a, 0xAA);
    EXPECT_TRUE(Deliver(pxObject, KELTO_MSG_TRIGGER_EVENT, a));
    EXPECT_EQ(Reached(), (std::vector<u32>{TARGET_BASE + 3, TARGET_BASE + 1}));
    Reached().clear();
    std::vector<u8> b;
    ObjectPutU32(b, 0xCC);
    // A hash without a matching entry is still reported as handled. It just fires nothing.
    EXPECT_TRUE(Deliver(pxObject, KELTO_MSG_TRIGGER_EVENT, b));
    EXPECT_TRUE(Reached().empty());
}

TEST_F(PhysicalObjectTest, LinkWithPhysicsThenUnlinkRestoresTheBodyTypeAndCollisionHandle)
{
    // The parent needs a body too, because the child's no-collision handle is set to the parent's
    // body. Without it the comparison below would prove nothing.
    PhysObj* pxParent = Make(SERVERENTITY_PHYSICALOBJECT_GUID + 5, true);
    PhysObj* pxObject = Make(SERVERENTITY_PHYSICALOBJECT_GUID, true);
    CapturingClientServerentityPhysicalobject* pxClient = new CapturingClientServerentityPhysicalobject(SERVERENTITY_PHYSICALOBJECT_GUID);
    std::vector<u8> a;
    ObjectPutU32(a, SERVERENTITY_PHYSICALOBJECT_GUID + 5);
    ObjectPutU32(a, 0x1234);
    EXPECT_TRUE(Deliver(pxObject, KELTO_MSG_LINK_TO_PARENT_WITH_PHYSICS, a));
    EXPECT_EQ(pxObject->GetParentGuid(), SERVERENTITY_PHYSICALOBJECT_GUID + 5);
    EXPECT_EQ(pxObject->GetParentMarkerHashID(), 0x1234u);
    EXPECT_TRUE(pxObject->IsLinkedWithPhysics());
    // The linked body changes from dynamic to external control. The object has to remember the old
    // type, since unlinking must bring back the dynamic one.
    EXPECT_EQ(pxObject->GetPhysicsObject()->GetType(), (u32)KELTO_PHYSICS_OBJECT_EXTERNALCONTROL);
    EXPECT_EQ(pxObject->GetPhysicsObject()->GetNoCollisionHandle(), pxParent->GetPhysicsObjectHandle());
    ASSERT_EQ(pxClient->m_axSeen.size(), 1u);
    EXPECT_TRUE(pxClient->m_axSeen[0].bGuaranteed);
    EXPECT_EQ(pxClient->m_axSeen[0].auWords, (std::vector<u32>{SERVERENTITY_PHYSICALOBJECT_GUID + 5, 0x1234}));

    {
        // A second link is refused and changes nothing.
        Kelto_TestAssertCapture xAsserts;
        // The refusal depends on the link already held, so the old parent has to stay in place
        // even though another GUID was asked for.
        EXPECT_FALSE(pxObject->LinkToParent(SERVERENTITY_PHYSICALOBJECT_GUID + 6, 0u, false));
        EXPECT_TRUE(xAsserts.Has("Already have a parent"));
        EXPECT_EQ(pxObject->GetParentGuid(), SERVERENTITY_PHYSICALOBJECT_GUID + 5);
    }

    // Unlinking needs no payload, so an empty message must be accepted. It also resets the marker
    // and the no-collision handle, where -1 means that no body is excluded.
    EXPECT_TRUE(Deliver(pxObject, KELTO_MSG_UNLINK_FROM_PARENT, {}));
    EXPECT_EQ(pxObject->GetParentGuid(), 999u);
    EXPECT_EQ(pxObject->GetParentMarkerHashID(), 0u);
    EXPECT_FALSE(pxObject->IsLinkedWithPhysics());
    EXPECT_EQ(pxObject->GetPhysicsObject()->GetType(), (u32)KELTO_PHYSICS_OBJECT_DYNAMIC);
    EXPECT_EQ(pxObject->GetPhysicsObject()->GetNoCollisionHandle(), -1);
    EXPECT_EQ(pxClient->m_axSeen.back().usID, KELTO_MSG_UNLINK_FROM_PARENT);

    // Linked without physics the body is off and the object follows its parent.
    pxParent->SetPosition(Kelto_Vector_3(1.0f, 2.0f, 3.0f));
    ASSERT_TRUE(pxObject->LinkToParent(SERVERENTITY_PHYSICALOBJECT_GUID + 5, 0u, false));
    EXPECT_TRUE(pxObject->IsPhysicsDisabledOrAbsent());
    // The link alone is not expected to move the object. Its position is compared after an Update,
    // which takes it from the parent.
    pxObject->Update();
    ExpectNear(pxObject->GetPosition(), Kelto_Vector_3(1.0f, 2.0f, 3.0f));
    ASSERT_TRUE(pxObject->UnlinkFromParent());
    EXPECT_FALSE(pxObject->IsPhysicsDisabledOrAbsent());
}

TEST_F(PhysicalObjectTest, OnlyTheLastHeldAnimSequenceMessageIsForwardedOnce)
{
    PhysObj* pxObject = Make(SERVERENTITY_PHYSICALOBJECT_GUID, false);
    // This entity exists from the beginning, so it is the ClientExists hook and not a missing
    // receiver that holds the message back. A message sent too early would be recorded here.
    CapturingClientServerentityPhysicalobject* pxClient = new CapturingClientServerentityPhysicalobject(SERVERENTITY_PHYSICALOBJECT_GUID);
    for (u32 u : {1u, 2u})
    {
        std::vector<u8> a;
        ObjectPutU32(a, u);
        EXPECT_TRUE(Deliver(pxObject, KELTO_MSG_VESK_GS2_ANIM_SEQUENCE_DATA, a));
    }
    pxObject->Update();
    EXPECT_TRUE(pxClient->m_axSeen.empty());
    s_bClientExists = true;
    // The first Update after the hook turns true sends the held message and lets go of it, so the
    // second one has nothing to send. The payload must be 2, as the later message replaced the
    // earlier one.
    pxObject->Update();
    pxObject->Update();
    ASSERT_EQ(pxClient->m_axSeen.size(), 1u);
    EXPECT_EQ(pxClient->m_axSeen[0].auWords, std::vector<u32>{2u});
    EXPECT_FALSE(pxObject->HasPendingAnimSequenceMessage());
}

TEST_F(PhysicalObjectTest, ShortPayloadsAreReportedAndNotApplied)
{
    PhysObj* pxObject = Make(SERVERENTITY_PHYSICALOBJECT_GUID, true);
    // A position away from the origin, so that a teleport applied from a short payload would be
    // noticed.
    const Kelto_Vector_3 xStart(4.0f, 5.0f, 6.0f);
    pxObject->SetPosition(xStart);
    // Sizes below what the handlers need, for instance 31 of 32 bytes for a change of animation,
    // 11 of 12 for a texture animation and 27 of 28 for a linear force. They catch a length check
    // that is off by one.
    const struct
    {
        u16 usID;
        u32 uSize;
    } axCases[] = {
        {KELTO_MSG_CHANGE_ANIMATION, 31}, {KELTO_MSG_TEXTUREANIMATION, 11}, {KELTO_MSG_LINK_TO_PARENT, 7},
        {KELTO_MSG_LINK_TO_PARENT_WITH_PHYSICS, 4}, {KELTO_MSG_LINK_TO_PARENT_BONE_RELATIVE, 35},
        {KELTO_MSG_LINK_TO_PARENT_STICKY, 23}, {KELTO_MSGID_TELEPORT, 27}, {KELTO_MSG_TRIGGER_EVENT, 3},
        {KELTO_MSG_SET_DESTRUCTIBLE, 0}, {KELTO_MSG_HIDEFORCUTSCENE, 0}, {KELTO_MSG_APPLY_LINEAR_FORCE, 27},
    };
    AddForcesBlueprint(2.0f, 6.0f, 10.0f, 2.0f, 0);
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.usID);
        // Fills the payload with non-zero bytes, so a field read from it would change the state
        // checked below. The object is shared by the cases, so a late effect of one would also
        // fail the next.
        std::vector<u8> a(x.uSize, 0x01);
        Kelto_TestAssertCapture xAsserts;
        // A short message still counts as handled. It is dropped with a report and not passed on
        // as unknown.
        EXPECT_TRUE(Deliver(pxObject, x.usID, a));
        EXPECT_TRUE(xAsserts.Has("needed; dropped"));
        EXPECT_EQ(pxObject->GetParentGuid(), 999u);
        EXPECT_EQ(pxObject->GetTextureAnimSpeed(), 100);
        EXPECT_EQ(pxObject->GetAnimID(), 0u);
        EXPECT_FALSE(pxObject->IsDestructible());
        ExpectNear(pxObject->GetPosition(), xStart);
        ExpectNear(BodyVelocity(pxObject), Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    }
}

// The lookup tries three sources in turn: the installed hook, the collision object of the first
// skin, and the default box. The steps below remove or add one source at a time to show the order.
TEST_F(PhysicalObjectTest, CollisionObjectLookupTakesTheHookThenTheDefaultBox)
{
    PhysObj* pxObject = Make(SERVERENTITY_PHYSICALOBJECT_GUID, false);
    Kelto_CollisionObject* pxDefault = PhysObj::GetDefaultCollisionObject();
    const Kelto_Bounding_Box& xBox = pxDefault->GetBoundingBox();
    ExpectNear(Kelto_Vector_3(xBox.MinX, xBox.MinY, xBox.MinZ), Kelto_Vector_3(-0.3f, -1.8f, -0.3f));
    ExpectNear(Kelto_Vector_3(xBox.MaxX, xBox.MaxY, xBox.MaxZ), Kelto_Vector_3(0.3f, 0.0f, 0.3f));
    EXPECT_EQ(PhysObj::GetCollisionObject(0xFFFFFFFFu, SERVERENTITY_PHYSICALOBJECT_GUID), pxDefault);
    PhysObj::SetCollisionObjectCallback(&NullHook);
    EXPECT_EQ(PhysObj::GetCollisionObject(0xFFFFFFFFu, SERVERENTITY_PHYSICALOBJECT_GUID), pxDefault);
    // Without a hook answer the first skin's collision object comes before the default box.
    Kelto_Hierarchy* pxSkin = nullptr;
    Kelto_Animation_System::GetOrCreateSkin("physicalobject_test_skin", pxSkin);
    ASSERT_NE(pxSkin, nullptr);
    pxSkin->SetCollisionBox(Kelto_Bounding_Box(-2, 2, 0, 4, -2, 2));
    pxObject->SetSkinID(0, Kelto_GetHashID("physicalobject_test_skin"));
    EXPECT_EQ(PhysObj::GetCollisionObject(0xFFFFFFFFu, SERVERENTITY_PHYSICALOBJECT_GUID), pxSkin->GetCollisionObject());
    // A hash without a skin behind it must not yield a null collision object, so the lookup goes
    // on to the default box.
    pxObject->SetSkinID(0, Kelto_GetHashID("physicalobject_test_no_such_skin"));
    EXPECT_EQ(PhysObj::GetCollisionObject(0xFFFFFFFFu, SERVERENTITY_PHYSICALOBJECT_GUID), pxDefault);
    pxObject->SetSkinID(0, 0);
    PhysObj::SetCollisionObjectCallback(&BoxHook);
    EXPECT_EQ(PhysObj::GetCollisionObject(0xFFFFFFFFu, SERVERENTITY_PHYSICALOBJECT_GUID), &s_xHookBox);
    // The body takes the answer when the proxy is refreshed.
    pxObject->SetPhysicsObject(Kelto_Physics_Object::Create(KELTO_PHYSICS_OBJECT_DYNAMIC));
    // The body was attached after the hook was installed, but it gets the cube from this call,
    // which looks the collision object up again.
    pxObject->SetCollisionProxyBlueprint(5);
    EXPECT_EQ(pxObject->GetPhysicsObject()->GetCollisionProxyData(), &s_xHookBox);
}

namespace
{
// A hand-written block of an older version: the fields each version has, in order.
struct OldBlock
{
    // The case table fills this struct by position, so reordering the fields would silently change
    // the cases: {26, 3, 0x10000, 0, 0x401} is version 26 with flag word 0x401. The defaults
    // describe a plain block of version 28, and counts may be negative or huge on purpose.
    u32 uVersion = 28;
    s32 iNumSkins = 3;
    s32 iAnimFlags = 0;
    u32 uStateBits = 0;
    u32 uFlags = 0;
    u32 uNumLinkBlocks = 0;
    s32 iNumTriggerEvents = 0;
    s32 iNumLegacy = 0;
    bool bRandomise = false;
};

// Writes a block as the given version laid it out. The version tests inside must mirror the
// reader, since the stream has no field names and one extra or absent value shifts what follows.
std::vector<u8> WriteOldBlock(const OldBlock& b)
{
    Kelto_Chunk_Memory_Stream xOut(512, true);
    const u32 v = b.uVersion;
    xOut << v;
    xOut << s32(Kelto_Entity_Server::CHUNK_VERSION) << u32(0) << u32(0) << u8(1) << u8(1) << true << s32(0);
    // Below version 16 just the version and the server part are written, which is enough because
    // the reader stops at the version.
    if (v >= 16)
    {
        xOut << Kelto_Vector_3(1.0f, 2.0f, 3.0f) << Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
        if (v >= 18)
            xOut << Kelto_Vector_3(0.0f, 0.0f, 0.0f) << Kelto_Vector_3(0.0f, 0.0f, 0.0f) << true;
        xOut << 50.0f;
        if (v >= 17)
            xOut << 80.0f;
        // Versions up to 22 carry an extra word here and another after the animation flags. The
        // value matches no expected result, so it would be noticed if it were read as a
        // neighbouring field.
        if (v <= 22)
            xOut << u32(0xDEAD);
        if (v >= 21)
        {
            // Writes the count as it is but at most 8 skins, so a count of 100000 produces a block
            // that is too short for its claim. With five skins the values are 0x100, 0x101, 0x102,
            // 0 and 0.
            xOut << b.iNumSkins;
            for (s32 i = 0; i < b.iNumSkins && i < 8; ++i)
                xOut << u32(i < 3 ? 0x100 + i : 0);
        }
        else
            xOut << u32(0x100);
        xOut << u32(0x77) << b.iAnimFlags;
        if (v <= 22)
            xOut << u32(0xDEAD);
        xOut << s32(-1) << b.uStateBits << b.uFlags << 0.25f << s16(100) << u8(0);
        // The link count grew from one byte to a word in version 20, so an older block keeps just
        // the low 8 bits.
        if (v >= 20)
            xOut << b.uNumLinkBlocks;
        else
            xOut << u8(b.uNumLinkBlocks);
        xOut << 1.0f;
        // The padding depends on the current stream position, so the reader must skip it at the
        // same point, before the link blocks.
        xOut.WriteAlignmentPadding();
        for (u32 i = 0; i < b.uNumLinkBlocks && i < 8; ++i)
            xOut << u16(i) << u16(i + 1);
        // State bit 8 announces a brain block, and 77 is the word RecordingBrain would write.
        if (v >= 19 && (b.uStateBits & 8))
            xOut << u32(77);
        if (v >= 22)
        {
            xOut << b.iNumTriggerEvents;
            for (s32 i = 0; i < b.iNumTriggerEvents && i < 8; ++i)
                xOut << u32(0xE0 + i) << u16(i);
            // Just the count is written, without entries, so a count above 0 claims data that the
            // block does not hold.
            xOut << b.iNumLegacy;
        }
        if (v >= 28)
            xOut << b.bRandomise;
    }
    // Copies the written bytes out, because the buffer belongs to the local stream.
    const u8* p = static_cast<const u8*>(xOut.GetBuffer());
    return std::vector<u8>(p, p + xOut.GetPosition());
}

void ReadBlockServerentityPhysicalobject(PhysObj* pxObject, const std::vector<u8>& aucBlock)
{
    // The stream ends exactly where the block ends, which lets the reader compare a claimed count
    // with the bytes that are left.
    Kelto_Chunk_Memory_Stream xIn((u32)aucBlock.size(), (const void*)aucBlock.data());
    pxObject->ReadFromChunkStream(xIn);
}
} // namespace

TEST_F(PhysicalObjectTest, Version28BlockRoundTripsWithLinksUnblocked)
{
    BrainyObject* pxObject = new BrainyObject(SERVERENTITY_PHYSICALOBJECT_GUID, true);
    pxObject->SetPhysicsObject(Kelto_Physics_Object::Create(KELTO_PHYSICS_OBJECT_DYNAMIC));
    pxObject->SetPosition(Kelto_Vector_3(1.0f, 2.0f, 3.0f));
    // Maximum and current health differ here, so a mix-up of the two fields on reading would fail.
    pxObject->SetMaxHealth(80.0f);
    pxObject->SetHealth(60.0f);
    pxObject->SetSkinID(0, 0x1);
    pxObject->SetSkinID(2, 0x3);
    pxObject->SetDestructible(true);
    pxObject->SetFlags(PhysObj::FLAG_HIDDEN | PhysObj::FLAG_BLOCKS_WAYPOINT_LINKS);
    pxObject->CreateAndInitialiseBrain();
    const PhysObj::LinkBlock axLinks[2] = {{4, 1}, {9, 0}};
    pxObject->SetLinkBlocks(axLinks, 2);
    // Sets STATE_LINKS_BLOCKED before writing. Without it the check that the bit is clear after
    // reading would pass for nothing.
    pxObject->UpdateWaypointLinkBlocking(false);
    ASSERT_NE(pxObject->GetStateBits() & PhysObj::STATE_LINKS_BLOCKED, 0u);
    PhysObj::TriggerEvent axEvents[1];
    axEvents[0].m_uEventHash = 0xAB;
    axEvents[0].m_xBlock = Kelto_StaticMessageBlockRef(3);
    pxObject->SetTriggerEvents(axEvents, 1);
    Kelto_Chunk_Memory_Stream xOut(512, true);
    pxObject->WriteToChunkStream(xOut);

    // Another GUID keeps both objects registered side by side. The reader needs a brain of its
    // own, because the block contains the word written by the first one's brain.
    BrainyObject* pxRead = new BrainyObject(SERVERENTITY_PHYSICALOBJECT_GUID + 1, true);
    pxRead->SetPhysicsObject(Kelto_Physics_Object::Create(KELTO_PHYSICS_OBJECT_DYNAMIC));
    Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), (const void*)xOut.GetBuffer());
    pxRead->ReadFromChunkStream(xIn);
    // Nothing may be left over. This catches a writer and a reader that disagree on the size of a
    // field, the brain's word included.
    EXPECT_EQ(xIn.GetBytesLeft(), 0u);
    ExpectNear(pxRead->GetPosition(), Kelto_Vector_3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(pxRead->GetHealth(), 60.0f);
    EXPECT_EQ(pxRead->GetMaxHealth(), 80.0f);
    EXPECT_EQ(pxRead->GetSkinID(0), 1u);
    // Skin 1 was left empty between two set skins, so the slots have to keep their places and not
    // close up.
    EXPECT_EQ(pxRead->GetSkinID(1), 0u);
    EXPECT_EQ(pxRead->GetSkinID(2), 3u);
    EXPECT_TRUE(pxRead->IsDestructible());
    // The writer had the bit set, but it is not carried over. The flag that asks for blocking and
    // the list of links do survive, as the next checks show.
    EXPECT_EQ(pxRead->GetStateBits() & PhysObj::STATE_LINKS_BLOCKED, 0u);
    EXPECT_EQ(pxRead->GetFlags(), PhysObj::FLAG_HIDDEN | PhysObj::FLAG_BLOCKS_WAYPOINT_LINKS);
    ASSERT_EQ(pxRead->GetNumLinkBlocks(), 2u);
    EXPECT_EQ(pxRead->GetLinkBlocks()[1].m_usWaypointID, 9);
    ASSERT_EQ(pxRead->GetNumTriggerEvents(), 1u);
    EXPECT_EQ(pxRead->GetTriggerEvents()[0].m_uEventHash, 0xABu);
    EXPECT_EQ(pxRead->GetTriggerEvents()[0].m_xBlock.m_usIndex, 3);
    EXPECT_EQ(pxRead->GetCollisionProxyBlueprint(), 0xFFFFFFFFu);
    // Reading the block also refreshes the proxy, so the body has a collision object without a
    // further call.
    EXPECT_NE(pxRead->GetPhysicsObject()->GetCollisionProxyData(), nullptr);
}

TEST_F(PhysicalObjectTest, BlockOfAnObjectWithoutABodyHoldsTheIdentityAndAsleep)
{
    PhysObj* pxObject = Make(SERVERENTITY_PHYSICALOBJECT_GUID, false);
    Kelto_Chunk_Memory_Stream xOut(512, true);
    pxObject->WriteToChunkStream(xOut);
    Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), (const void*)xOut.GetBuffer());
    u32 uVersion = 0;
    xIn >> uVersion;
    EXPECT_EQ(uVersion, 28u);
    // Steps over the part of the base class to reach the fields of the object itself. Without a
    // body these still hold neutral values, so the layout is the same with and without one.
    Kelto_Entity_Server::SkipChunkData(xIn, nullptr);
    Kelto_Vector_3 xPosition, xLinear, xAngular;
    Kelto_Quat xOrientation;
    bool bAsleep = false;
    xIn >> xPosition >> xOrientation >> xLinear >> xAngular >> bAsleep;
    ExpectNear(xPosition, Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(xOrientation.x, 0.0f);
    EXPECT_EQ(xOrientation.y, 0.0f);
    EXPECT_EQ(xOrientation.z, 0.0f);
    EXPECT_EQ(xOrientation.w, 1.0f);
    ExpectNear(xLinear, Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(bAsleep);
}

TEST_F(PhysicalObjectTest, OlderBlocksAreConvertedAndBadOnesStop)
{
    // A null szReport means that no assert may be raised. Flag words are converted by version: in
    // version 20, 0x405 becomes 0x70009, and in version 26, 0x401 becomes 0x021 while 0x020
    // without bit 0 becomes 0. A first reference of 0xFFFF marks an event without a block.
    const struct
    {
        const char* szName;
        OldBlock xBlock;
        s32 iAnimFlags;
        u32 uFlags;
        u32 uTriggerEvents;
        u16 usFirstReference;
        const char* szReport;
        bool bTailApplied;
    } axCases[] = {
        {"v20 anim flags", {20, 3, 0x405}, 0x70009, 0, 0, 0xFFFF, nullptr, true},
        {"v26 flag word", {26, 3, 0x10000, 0, 0x401}, 0x10000, 0x021, 0, 0xFFFF, nullptr, true},
        {"v26 flag word without bit 0", {26, 3, 0x10000, 0, 0x020}, 0x10000, 0x000, 0, 0xFFFF, nullptr, true},
        {"v23 events lose their blocks", {23, 3, 0x1, 0, 0, 0, 2}, 0x10009, 0, 2, 0xFFFF, nullptr, true},
        {"v24 events keep their blocks", {24, 3, 0x1, 0, 0, 0, 2}, 0x10009, 0, 2, 0, nullptr, true},
        {"five skins, the extra ones 0", {28, 5, 0x10000}, 0x10000, 0, 0, 0xFFFF, nullptr, true},
        {"below 16", {15}, 0x10000, 0, 0, 0xFFFF, "version no longer supported (15)", false},
        {"negative skin count", {28, -1, 0x10000}, 0x10000, 0, 0, 0xFFFF, "bad skin count", false},
        {"skin count beyond the block", {28, 100000, 0x10000}, 0x10000, 0, 0, 0xFFFF, "bad skin count", false},
        {"link blocks beyond the block", {28, 3, 0x10000, 0, 0, 0x7FFFFFFF}, 0x10000, 0, 0, 0xFFFF,
         "bad link-block count", false},
        {"negative trigger-event count", {28, 3, 0x10000, 0, 0, 0, -2}, 0x10000, 0, 0, 0xFFFF,
         "bad trigger-event count", false},
        {"legacy list beyond the block", {28, 3, 0x10000, 0, 0, 0, 0, 1000}, 0x10000, 0, 0, 0xFFFF,
         "bad legacy list count", false},
        {"brain block the brain refuses", {28, 3, 0x10000, 8, 0, 0, 1}, 0x10000, 0, 0, 0xFFFF,
         "we will not read all of our chunk data", false},
    };
    u32 uGuid = SERVERENTITY_PHYSICALOBJECT_GUID;
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        // A new GUID and body for each row, so a block that stopped halfway leaves nothing behind
        // for the next.
        PhysObj* pxObject = Make(++uGuid, true);
        Kelto_TestAssertCapture xAsserts;
        ReadBlockServerentityPhysicalobject(pxObject, WriteOldBlock(x.xBlock));
        if (x.szReport)
        {
            EXPECT_TRUE(xAsserts.Has(x.szReport));
        }
        else
        {
            EXPECT_EQ(xAsserts.Count(), 0u);
        }
        // Fields read before a stop are not compared, because a bad block may have set some of
        // them already.
        if (x.xBlock.uVersion >= 16 && x.bTailApplied)
        {
            EXPECT_EQ(pxObject->GetAnimFlags(), x.iAnimFlags);
            EXPECT_EQ(pxObject->GetFlags(), x.uFlags);
            EXPECT_EQ(pxObject->GetSkinID(0), 0x100u);
            EXPECT_EQ(pxObject->GetHealth(), 50.0f);
        }
        // The position is placed only by a block read to its end.
        ExpectNear(pxObject->GetPosition(),
                   x.bTailApplied ? Kelto_Vector_3(1.0f, 2.0f, 3.0f) : Kelto_Vector_3(0.0f, 0.0f, 0.0f));
        // A stopped block leaves no trigger events. The brain case has one in its bytes, but it
        // lies behind the brain's word, where reading ended. The fatal assert also guards the
        // index 0 used below.
        ASSERT_EQ(pxObject->GetNumTriggerEvents(), x.uTriggerEvents);
        if (x.uTriggerEvents)
        {
            EXPECT_EQ(pxObject->GetTriggerEvents()[0].m_xBlock.m_usIndex, x.usFirstReference);
        }
    }
    // A version above 28 is reported and read as 28.
    OldBlock xNewer;
    // The writer treats 29 like 28, so apart from the version number the bytes are those of a 28
    // block and can be read as such.
    xNewer.uVersion = 29;
    PhysObj* pxObject = Make(++uGuid, true);
    Kelto_TestAssertCapture xAsserts;
    ReadBlockServerentityPhysicalobject(pxObject, WriteOldBlock(xNewer));
    EXPECT_TRUE(xAsserts.Has("newer than 28"));
    EXPECT_EQ(pxObject->GetHealth(), 50.0f);
}

TEST_F(PhysicalObjectTest, PropertiesAnswerTheirTableAndTheListingShowsTheReadValues)
{
    PhysObj* pxObject = Make(SERVERENTITY_PHYSICALOBJECT_GUID, true);
    // 150 of 100 is capped at 100, a maximum of 0 yields 0 without a division, and 0.5 of 2 is 25.
    const struct
    {
        f32 fHealth;
        f32 fMax;
        f32 fPercent;
    } axPercent[] = {{150.0f, 100.0f, 100.0f}, {50.0f, 0.0f, 0.0f}, {0.5f, 2.0f, 25.0f}};
    const Kelto_Any_Type xNone;
    for (const auto& x : axPercent)
    {
        pxObject->SetMaxHealth(x.fMax);
        pxObject->SetHealth(x.fHealth);
        Kelto_Any_Type xValue;
        ASSERT_TRUE(pxObject->GetProperty(0x9F6F5F1Du, xValue, xNone));
        // Starts at a value that no row expects, so a value left unset cannot pass for the
        // expected 0.
        f32 f = -1.0f;
        ASSERT_TRUE(xValue.GetValue(f));
        EXPECT_EQ(f, x.fPercent);
    }
    pxObject->SetHealth(0.0f);
    Kelto_Any_Type xDead;
    bool bDead = false;
    ASSERT_TRUE(pxObject->GetProperty(0x727910FEu, xDead, xNone));
    ASSERT_TRUE(xDead.GetValue(bDead));
    EXPECT_TRUE(bDead);

    Kelto_Any_Type xUp;
    Kelto_Vector_3 xUpVector;
    ASSERT_TRUE(pxObject->GetProperty(0x288598ABu, xUp, xNone));
    ASSERT_TRUE(xUp.GetValue(xUpVector));
    ExpectNear(xUpVector, Kelto_Vector_3(0.0f, -1.0f, 0.0f));

    pxObject->SetPosition(Kelto_Vector_3(7.0f, 8.0f, 9.0f));
    // The argument names a marker on the object. It has no skin to look one up in, so an unknown
    // marker must give the object's own position, just as marker 0 does.
    for (u32 uMarker : {0u, 0x1234u})
    {
        Kelto_Any_Type xPosition;
        Kelto_Vector_3 xValue;
        ASSERT_TRUE(pxObject->GetProperty(0x02A6AF24u, xPosition, Kelto_Any_Type(Kelto_Any_HashID(uMarker))));
        ASSERT_TRUE(xPosition.GetValue(xValue));
        ExpectNear(xValue, Kelto_Vector_3(7.0f, 8.0f, 9.0f));
    }

    struct Sink : Kelto_PropertySink
    {
        void AddProperty(u32 uKey, const Kelto_Any_Type& xValue, u32 uKind, u32 uAccess, const char* szName,
                         const char*) override
        {
            asNames.push_back(szName);
            if (uKey == 0x288598ABu)
                xValue.GetValue(xUp);
            if (uKey == 0x9F6F5F1Du)
            {
                EXPECT_EQ(uKind, 3u);
                EXPECT_EQ(uAccess, 1u);
            }
        }
        std::vector<std::string> asNames;
        Kelto_Vector_3 xUp;
    } xSink;
    pxObject->EnumerateProperties(xSink);
    // Guards the step back of 12 from the end. The object's own properties come last, and whatever
    // the listing puts before them is not checked.
    ASSERT_GE(xSink.asNames.size(), 12u);
    const std::vector<std::string> asOwn(xSink.asNames.end() - 12, xSink.asNames.end());
    EXPECT_EQ(asOwn, (std::vector<std::string>{"Is Destructible", "Is Dead", "Position", "Orientation",
                                               "Forward Vector", "Up Vector", "Right Vector", "Speed",
                                               "Current Health", "Max Health", "Is Playing A Move",
                                               "Health Percent"}));
    ExpectNear(xSink.xUp, Kelto_Vector_3(0.0f, -1.0f, 0.0f));

    // A brain's answer hides the object's own property of that key.
    BrainyObject* pxBrainy = new BrainyObject(SERVERENTITY_PHYSICALOBJECT_GUID + 1, true);
    pxBrainy->CreateAndInitialiseBrain();
    static_cast<RecordingBrain*>(pxBrainy->GetBrain())->m_uOwnKey = 0xDCCBC4D2u;
    Kelto_Any_Type xMax;
    f32 fMax = 0.0f;
    // The object holds a maximum health of 1, so the 7 shows that the brain was asked first.
    ASSERT_TRUE(pxBrainy->GetProperty(0xDCCBC4D2u, xMax, xNone));
    ASSERT_TRUE(xMax.GetValue(fMax));
    EXPECT_EQ(fMax, 7.0f);
}

TEST_F(PhysicalObjectTest, ForceFallsOffWithDistanceWithoutDividingByAZeroSpan)
{
    Kelto_ApplyForceData xData;
    xData.m_fNearDistance = 2.0f;
    xData.m_fFarDistance = 6.0f;
    xData.m_fForceNear = 10.0f;
    xData.m_fForceFar = 2.0f;
    // Below the near distance and beyond the far one the force is constant. In between it is
    // linear: 4 is halfway from 2 to 6, so 10 + (2 - 10) * 0.5 = 6.
    const f32 afDistances[] = {1.0f, 4.0f, 8.0f};
    const f32 afForces[] = {10.0f, 6.0f, 2.0f};
    for (int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(xData.GetForceAtDistance(afDistances[i]), afForces[i]);
    // With near and far equal the span is 0. The force then steps from 10 at the distance itself
    // to 2 just beyond it, and no assert may be raised.
    xData.m_fFarDistance = 2.0f;
    Kelto_TestAssertCapture xAsserts;
    EXPECT_EQ(xData.GetForceAtDistance(2.0f), 10.0f);
    EXPECT_EQ(xData.GetForceAtDistance(2.0001f), 2.0f);
    EXPECT_EQ(xAsserts.Count(), 0u);
}

TEST_F(PhysicalObjectTest, LinearForcePushesAlongItsAnglesOrUpFromTheCentre)
{
    // Near and far force are both 3, so the distance does not affect the size of the push and the
    // cases test just its direction.
    AddForcesBlueprint(100.0f, 200.0f, 3.0f, 3.0f, 1);
    Kelto_ApplyForceData xData;
    ASSERT_TRUE(xData.ReadFromBlueprint(FORCES_HASH));
    EXPECT_EQ(xData.m_uDamageType, 0u);
    EXPECT_EQ(xData.m_uBlueprint, FORCES_HASH);

    // A box around the position, so the body's centre is at its position.
    PhysObj::SetCollisionObjectCallback(&BoxHook);
    const f32 fHalfPi = 1.5707963f;
    const struct
    {
        f32 fYaw;
        f32 fPitch;
        Kelto_Vector_3 xVelocity;
    } axCases[] = {{0.0f, 0.0f, Kelto_Vector_3(0.0f, 0.0f, 3.0f)}, {0.0f, fHalfPi, Kelto_Vector_3(0.0f, -3.0f, 0.0f)}};
    u32 uGuid = SERVERENTITY_PHYSICALOBJECT_GUID;
    for (const auto& x : axCases)
    {
        // A fresh body for each case, because velocities left by an earlier push would add to the
        // next result.
        PhysObj* pxObject = Make(++uGuid, true);
        std::vector<u8> a;
        // Source point, a GUID of 999, the FORCES hash, yaw and pitch make up the 28 bytes of the
        // message. Zero angles push along +z, and a pitch of a quarter turn pushes along -y.
        for (int i = 0; i < 3; ++i)
            PutF32(a, 0.0f);
        ObjectPutU32(a, 999);
        ObjectPutU32(a, FORCES_HASH);
        PutF32(a, x.fYaw);
        PutF32(a, x.fPitch);
        EXPECT_TRUE(Deliver(pxObject, KELTO_MSG_APPLY_LINEAR_FORCE, a));
        ExpectNear(BodyVelocity(pxObject), x.xVelocity);
    }

    // A source at the body's centre pushes straight up.
    PhysObj* pxObject = Make(++uGuid, true);
    // Source and centre coincide, so no direction can be taken from the offset between them, and
    // normalising it would divide by zero. The push falls back to +y.
    pxObject->ApplyForceFromPoint(Kelto_Vector_3(pxObject->GetPhysicsObject()->GetBodyPosition()),
                                  Kelto_Vector_3(0.0f, 0.0f, 0.0f), xData, 0);
    ExpectNear(BodyVelocity(pxObject), Kelto_Vector_3(0.0f, 3.0f, 0.0f));

    // A FORCES blueprint that does not exist is reported and pushes nothing.
    PhysObj* pxStill = Make(++uGuid, true);
    std::vector<u8> a;
    for (int i = 0; i < 3; ++i)
        PutF32(a, 0.0f);
    ObjectPutU32(a, 999);
    ObjectPutU32(a, FORCES_HASH + 1);
    PutF32(a, 0.0f);
    PutF32(a, 0.0f);
    Kelto_TestAssertCapture xAsserts;
    EXPECT_TRUE(Deliver(pxStill, KELTO_MSG_APPLY_LINEAR_FORCE, a));
    EXPECT_TRUE(xAsserts.Has("Failed to extract data from FORCES blueprint"));
    ExpectNear(BodyVelocity(pxStill), Kelto_Vector_3(0.0f, 0.0f, 0.0f));
}

TEST_F(PhysicalObjectTest, ServerLineOfSightMeetsActiveObjectsNotLeftOut)
{
    // A server without client entities walks the physical objects itself.
    Kelto_Network::Shutdown();
    // SetUp has already started a server, which is why it was shut down first. This one takes
    // different arguments so that the query goes down the server's own path.
    ASSERT_TRUE(StartServer(false, 1, 4, false));
    // Bodies are boxes around their positions; the ray runs along +x at the objects' height.
    PhysObj::SetCollisionObjectCallback(&BoxHook);
    // The parent has no body, so the ray cannot hit it and a hit has to come from the linked
    // object.
    PhysObj* pxParent = Make(SERVERENTITY_PHYSICALOBJECT_GUID + 9, false);
    PhysObj* pxObject = Make(SERVERENTITY_PHYSICALOBJECT_GUID, true);
    pxObject->SetPosition(Kelto_Vector_3(10.0f, 0.0f, 0.0f));
    // Linking with physics leaves the body enabled. A link without physics would switch it off and
    // the ray would pass through.
    ASSERT_TRUE(pxObject->LinkToParent(pxParent->GetGuid(), 0u, true));
    const Kelto_Vector_3 xStart(0.0f, 0.0f, 0.0f);
    const Kelto_Vector_3 xDirection(1.0f, 0.0f, 0.0f);
    const struct
    {
        const char* szName;
        u32 uIgnore;
        u32 uFlags;
        bool bActive;
        u32 uHit;
    } axCases[] = {
        {"hit", 0, 0, true, SERVERENTITY_PHYSICALOBJECT_GUID},
        {"ignoring the object", SERVERENTITY_PHYSICALOBJECT_GUID, 0, true, 0},
        {"ignoring its parent", SERVERENTITY_PHYSICALOBJECT_GUID + 9, 0, true, 0},
        {"inactive", 0, 0, false, 0},
        {"left out by flag 0x400", 0, 0x400, true, 0},
        {"left out by flag 0x1000", 0, 0x1000, true, 0},
    };
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        // SetFlags replaces the whole word, so the link flag is put back with the flag of the
        // case. SetActive likewise undoes the inactive case for the rows after it.
        pxObject->SetFlags(x.uFlags | PhysObj::FLAG_LINKED_WITH_PHYSICS);
        pxObject->SetActive(x.bActive);
        Kelto_LOS_InputData xInput(xStart, xDirection, x.uIgnore, 100.0f);
        Kelto_LOS_Result xResult;
        // Starts from the full length of the ray, as an older and shorter hit would hide a new
        // one.
        xResult.Initialise(100.0f);
        Kelto_Entity_System::QueryLineOfSight(&xInput, &xResult);
        EXPECT_EQ(xResult.m_uEntityHit, x.uHit);
        if (x.uHit)
        {
            // The object sits at x = 10 and its cube reaches 1 towards the start, so the ray meets
            // it at 9.
            EXPECT_NEAR(xResult.m_fDistanceToIntersection, 9.0f, 1e-3f);
        }
    }
}

TEST_F(PhysicalObjectTest, RadialForcePushesTargetsInRangeAndEveryBodyAroundItsCentre)
{
    PhysObj::SetCollisionObjectCallback(&BoxHook);
    // The force is 4 at both ends and the range 5, so the object at distance 3 gets the full push
    // and the one at 9 gets none.
    AddForcesBlueprint(0.0f, 5.0f, 4.0f, 4.0f, 0);
    PhysObj* pxNear = Make(SERVERENTITY_PHYSICALOBJECT_GUID, true);
    pxNear->SetPosition(Kelto_Vector_3(3.0f, 0.0f, 0.0f));
    PhysObj* pxFar = Make(SERVERENTITY_PHYSICALOBJECT_GUID + 1, true);
    pxFar->SetPosition(Kelto_Vector_3(0.0f, 0.0f, 9.0f));
    // Packs the centre at the origin, the FORCES hash, the GUID to ignore and the GUID to push.
    // 999 in either place names nobody, and as the target it means the bodies in range.
    auto Extended = [](u32 uIgnore, u32 uTarget) {
        std::vector<u8> a;
        for (int i = 0; i < 3; ++i)
            PutF32(a, 0.0f);
        ObjectPutU32(a, FORCES_HASH);
        ObjectPutU32(a, uIgnore);
        ObjectPutU32(a, uTarget);
        return a;
    };
    // A named target out of range is left alone; one in range is pushed away from the centre.
    for (u32 uTarget : {SERVERENTITY_PHYSICALOBJECT_GUID + 1, SERVERENTITY_PHYSICALOBJECT_GUID})
    {
        const std::vector<u8> aucData = Extended(999, uTarget);
        Kelto_Message* pxMessage = Message(KELTO_MSG_APPLY_RADIAL_FORCE_EXTENDED, aucData);
        // Goes to the entity system and not to one object, since it has to find the bodies itself.
        // The message still belongs to the test and is freed here.
        Kelto_Entity_System::ApplyRadialForce(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
    }
    ExpectNear(BodyVelocity(pxFar), Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    ExpectNear(BodyVelocity(pxNear), Kelto_Vector_3(4.0f, 0.0f, 0.0f));

    // Every body in range, except the ignored one.
    PhysObj* pxOther = Make(SERVERENTITY_PHYSICALOBJECT_GUID + 2, true);
    pxOther->SetPosition(Kelto_Vector_3(0.0f, 0.0f, -2.0f));
    const std::vector<u8> aucData = Extended(SERVERENTITY_PHYSICALOBJECT_GUID, 999);
    Kelto_Message* pxMessage = Message(KELTO_MSG_APPLY_RADIAL_FORCE_EXTENDED, aucData);
    Kelto_Entity_System::ApplyRadialForce(pxMessage);
    Kelto_Network::FreeMessage(pxMessage);
    ExpectNear(BodyVelocity(pxOther), Kelto_Vector_3(0.0f, 0.0f, -4.0f));
    // The ignored object keeps the 4 from the first part. A second push would have added to it.
    ExpectNear(BodyVelocity(pxNear), Kelto_Vector_3(4.0f, 0.0f, 0.0f));
    ExpectNear(BodyVelocity(pxFar), Kelto_Vector_3(0.0f, 0.0f, 0.0f));
}

namespace
{
// STATE_HAS_BRAIN decides whether a saved block announces brain data, so it must agree with
// GetBrain after creating, creating twice, destroying, and failing to create.
TEST_F(PhysicalObjectTest, TheBrainStateBitFollowsWhetherABrainExists)
{
    BrainyObject* pxObject = new BrainyObject(SERVERENTITY_PHYSICALOBJECT_GUID, true);
    pxObject->CreateAndInitialiseBrain();
    Kelto_PhysicalObject_Brain* pxBrain = pxObject->GetBrain();
    ASSERT_NE(pxBrain, nullptr);
    EXPECT_NE(pxObject->GetStateBits() & PhysObj::STATE_HAS_BRAIN, 0u);
    // A second request is refused and keeps the brain it has.
    pxObject->CreateAndInitialiseBrain();
    EXPECT_EQ(pxObject->GetBrain(), pxBrain);
    pxObject->DestroyBrain();
    EXPECT_EQ(pxObject->GetBrain(), nullptr);
    EXPECT_EQ(pxObject->GetStateBits() & PhysObj::STATE_HAS_BRAIN, 0u);

    // Without a brain to make, or to destroy, the bit is cleared all the same.
    BrainyObject* pxEmpty = new BrainyObject(SERVERENTITY_PHYSICALOBJECT_GUID + 1, false);
    pxEmpty->CreateAndInitialiseBrain();
    EXPECT_EQ(pxEmpty->GetStateBits() & PhysObj::STATE_HAS_BRAIN, 0u);
    pxEmpty->DestroyBrain();
    EXPECT_EQ(pxEmpty->GetStateBits() & PhysObj::STATE_HAS_BRAIN, 0u);
}
} // namespace
