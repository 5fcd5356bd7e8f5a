/*
 * Drives container events from record to outcome: definitions are serialised, read back and
 * registered, a server container or a hand-made client tree is built on them, and raised events
 * are checked by what they leave behind. Those traces are the collection IDs noted by a recording
 * action, message IDs received by a recorder entity, health values, input states and captured
 * reports. Definitions and recorders are global state, so the fixture clears them around each
 * test. A container needs its root definition registered first, which is why AddRoot comes before
 * Make. Conditions and actions are also run outside a collection, through caches made directly and
 * contexts filled by hand.
 */
#include "kelto/independent/entity/container/kelto_containerevent.h"

#include <gtest/gtest.h>

#include "kelto/independent/specialfx/pfx/kelto_pfx_system.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kelto/independent/core/kelto_classfactory.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance.h"
#include "kelto/independent/entity/container/kelto_containerstate.h"
#include "kelto/independent/entity/container/kelto_serverentity_container.h"
#include "kelto/independent/entity/kelto_staticmessage.h"
#include "kelto/independent/entity/kelto_staticmessageblock.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/entity/container/container_test_support.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"

namespace cevent_test
{
typedef Kelto_ServerEntity_Container Container;
typedef Kelto_EventContextCollection Contexts;

// Some of these values are also written out in expected report texts, such as 51A7B089 for
// MISSING, 51A7B088 for ATTACH and 51A7B085 for MESH, so changing one means changing those strings
// too.
const u32 ROOT = 0x51A7B080u;
const u32 INNER_A = 0x51A7B081u;
const u32 INNER_B = 0x51A7B082u;
const u32 INNER_C = 0x51A7B083u;
const u32 HEALTH = 0x51A7B084u;
const u32 MESH = 0x51A7B085u;
const u32 FINE = 0x51A7B086u;
const u32 BROKEN = 0x51A7B087u;
const u32 ATTACH = 0x51A7B088u;
// Not registered as a definition and not placed in a tree, so a lookup by this hash has to fail.
const u32 MISSING = 0x51A7B089u;
const u32 TWO_INPUTS = 0x51A7B08Au;
const u32 BANK = 0x51A7B08Bu;
const u32 RECORD_CACHE_HASH = 0x51A7B08Du;
const u32 RECORD_ACTION_HASH = 0x51A7B08Fu;
// Appears as '11400' in the report texts expected from the effect action, so the two must change
// together.
const u32 GUID = 11400;
const u32 RECORDER = 11401;
const u32 S_ON = Kelto_ContainerState::uON_STATE_HASH;
// In ROOT: health 0x01, mesh 0x02, the inner collections 0x03, 0x04 and 0x05 (each with its
// health 0x..01 and mesh 0x..02).
const u32 ID_HEALTH = 0x01;
// A nested part's ID is its collection's ID moved up one byte, with its one-based position among
// the children in the low byte: the health inside INNER_B is (0x04 << 8) | 1 = 0x0401. The root
// itself is 0.
const u32 ID_INNER_A = 0x03;
const u32 ID_INNER_B = 0x04;
const u32 ID_INNER_C = 0x05;

// An action of the tests' own that records the collection it ran for, on either side.
std::vector<u32> s_auRecorded;
class RecordAction : public Kelto_EventAction
{
public:
    u32 GetClassHash() const override { return RECORD_ACTION_HASH; }
    // Either of the two low flag bits is enough, so the action gets a cache for a server or a
    // client context but not for flags of 0.
    bool CanCreateCache(const Contexts& x) const override { return (x.GetFlags() & 3u) != 0; }
    Kelto_EventActionCache* CreateCache(const Contexts&) const override;
};
class RecordActionCache : public Kelto_EventActionCache
{
public:
    using Kelto_EventActionCache::Kelto_EventActionCache;
    u32 GetClassHash() const override { return RECORD_CACHE_HASH; }
    void Trigger(Contexts& rx) override
    {
        // The pointer's type selects which kind of entry GetContext looks for, so it needs no hash
        // or key.
        Kelto_EventContext_ContainerUniqueID* pxID = nullptr;
        // A context without the entry is recorded as 0xDEAD, because 0 is a real result here: it
        // is the root collection's ID.
        s_auRecorded.push_back(rx.GetContext(pxID) ? pxID->GetUniqueID() : 0xDEADu);
    }
};
// Defined outside the class because it needs the complete RecordActionCache, which is declared
// after RecordAction.
Kelto_EventActionCache* RecordAction::CreateCache(const Contexts&) const
{
    return new RecordActionCache(this);
}
// Registered during static initialisation, before a test runs. AddEventCollection writes events to
// a stream and reads them back, and the class factory can make a RecordAction from its hash only
// if it is registered.
const Kelto_ClassFactory_Registrar<Kelto_EventAction, RecordAction> s_xRecordAction(RECORD_ACTION_HASH,
                                                                                   &Kelto_EventAction::GetClassFactory);
const Kelto_ClassFactory_Registrar<Kelto_EventActionCache, RecordActionCache>
    s_xRecordCache(RECORD_CACHE_HASH, &Kelto_EventActionCache::GetClassFactory);

// Swaps the list out, so a check sees just the collections recorded since the previous call, and
// the next check starts from an empty list.
std::vector<u32> TakeRecorded()
{
    std::vector<u32> au;
    au.swap(s_auRecorded);
    return au;
}

// Hands both raw pointers to the event. Callers pass a fresh object or a Clone() and do not delete
// it; an object held by a unique_ptr has to be cloned first, or it would have two owners.
Kelto_Event MakeEvent(Kelto_EventCondition* pxCondition, Kelto_EventAction* pxAction)
{
    Kelto_Event x;
    x.SetCondition(pxCondition);
    x.SetAction(pxAction);
    return x;
}

// Returns a raw pointer that the caller must hand to an event or a unique_ptr. What uOther means
// depends on the condition: for the child condition it is the hash of the collection to watch,
// while the condition on the own collection fires regardless of it.
template <class T> T* StateCondition(u32 uTarget, u32 uOther = 0)
{
    T* px = new T;
    px->SetTargetState(uTarget);
    px->SetOtherHash(uOther);
    return px;
}

// One state of a collection with the states that health can turn it into: {FINE, {{BROKEN,
// 50.0f}}} reads as BROKEN once health has dropped under half, although the input still says FINE.
struct StateDef
{
    u32 uHash;
    std::vector<Kelto_ContainerState::HealthThreshold> axThresholds;
};

// Writes a leading 1, the count and then the hashes, so {HEALTH, MESH} becomes 1, 2, HEALTH, MESH.
// An empty list still writes 1, 0, which keeps the fields behind it in place.
void WriteEventHashes(Kelto_Chunk_Stream& s, const std::vector<u32>& au)
{
    s << (u32)1 << (u32)au.size();
    for (u32 u : au)
        s << u;
}

// A collection of the children, inputs and states (every child on in each), with the events
// written into its record and read back by the collection's own reader.
void AddEventCollection(u32 uHash, const std::vector<u32>& auChildren, u32 uNumInputs, const std::vector<StateDef>& axStates,
                        const std::vector<const Kelto_Event*>& apxEvents, const std::vector<u32>& auMeshes = {})
{
    // The stream has no field names, so the order is the format: children, events, meshes, states,
    // and the base part last. A field moved here would be read as its neighbour.
    std::vector<u8> auc = container_test::Bytes([&](Kelto_Chunk_Stream& s) {
        s << (s32)4 << 0u;
        WriteEventHashes(s, auChildren);
        s << (u32)1 << (u32)apxEvents.size();
        for (const Kelto_Event* px : apxEvents)
            px->WriteToChunkStream(s);
        WriteEventHashes(s, auMeshes);
        s << (s32)1 << (u32)axStates.size() << uNumInputs;
        for (const StateDef& x : axStates)
        {
            // A state repeats the number of children and lists them in the same order as the
            // collection does, with S_ON for each.
            s << (s32)2 << x.uHash << (u32)auChildren.size();
            for (u32 u : auChildren)
                s << u << S_ON << 0u;
            s << (u32)x.axThresholds.size();
            for (const auto& t : x.axThresholds)
                s << t.m_uStateHash << t.m_fHealthPercentage;
        }
        container_test::WriteBase(s, uHash);
    });
    std::unique_ptr<Kelto_Container_Collection> px =
        container_test::ReadPart<Kelto_Container_Collection>(KeltoContainerClass_Collection, auc);
    // ASSERT_ macros return from the enclosing function, which is why this helper returns void. On
    // an early return the unique_ptr still frees the collection.
    ASSERT_TRUE(px);
    // Catches events that were lost on reading, for instance because the class of their condition
    // or action is not registered.
    ASSERT_EQ(px->GetEvents().GetSize(), (u32)apxEvents.size());
    px->SetDefinitionVersion(1);
    // The set holds the raw pointer from here on, so the unique_ptr lets go of it, but only after
    // the add has succeeded.
    ASSERT_TRUE(Kelto_Container_System::AddContainer(px.get()));
    px.release();
}

// Makes one slot per value, in order. A 0 marks a slot without a state, as in Inputs({BROKEN, 0}),
// where an override touches slot 0 and leaves slot 1 alone.
Kelto_Container_InputState Inputs(std::vector<u32> au)
{
    Kelto_Container_InputState x;
    x.SetCount((u32)au.size());
    for (u32 u = 0; u < au.size(); ++u)
        x.SetInput(u, au[u]);
    return x;
}

// A server context holding the four entries the server container entity fills in.
struct ServerContexts
{
    // The flags choose the side that conditions and actions believe they run on, while the entries
    // stay the server ones. Tests pass 0 or the client flag to change the side alone, and pxRoot
    // may be null to give a root entry without a tree.
    ServerContexts(u32 uGuid, Kelto_ServerContainerInstance* pxRoot, u32 uFlags = KELTO_EVENTCONTEXT_FLAG_SERVER)
        : x(uFlags)
    {
        Kelto_EventContext_ServerContainerEntity* pxEntity = nullptr;
        Kelto_EventContext_ServerContainerInstanceRoot* pxRootEntry = nullptr;
        // AddContext points its argument at the entry inside the collection. The unique ID and
        // mesh entries are kept as members so that a test can change them between calls; the
        // default nullptr initialisers run before this body and so do not wipe them.
        EXPECT_TRUE(x.AddContext(pxEntity) && x.AddContext(pxRootEntry) && x.AddContext(pxID) && x.AddContext(pxMesh));
        pxEntity->SetGuid(uGuid);
        pxRootEntry->SetInstance(pxRoot);
    }
    Contexts x;
    Kelto_EventContext_ContainerUniqueID* pxID = nullptr;
    Kelto_EventContext_ContainerMeshAnimFinished* pxMesh = nullptr;
};

// Every new cache of the event system's four families made from a definition.
Kelto_EventConditionCache* NewCache(const Kelto_EventCondition& x, const Contexts& xProbe)
{
    return x.CreateCache(xProbe);
}

// The record of one object in the class-factory wrapper, and the object read back from it.
template <class TBase> std::vector<u8> Wrapped(const TBase* px)
{
    return container_test::Bytes([&](Kelto_Chunk_Stream& s) { TBase::GetClassFactory().WriteObject(s, px); });
}
// Builds the expected wrapper by hand instead of through WriteObject, so that a comparison checks
// the layout itself: 2, the class hash, the body's size in bytes, the body. A body of Words({1,
// MESH}) is 8 bytes long and gives 20 bytes in all.
template <class TBase> std::vector<u8> WrappedBody(u32 uClassHash, const std::vector<u8>& aucBody)
{
    return container_test::Bytes([&](Kelto_Chunk_Stream& s) {
        s << 2u << uClassHash << (u32)aucBody.size();
        for (u8 uc : aucBody)
            s << uc;
    });
}
// The result is the caller's to delete and stays null if nothing was made. puLeft receives the
// number of bytes not consumed, which shows whether the reader stopped exactly at the end of the
// record.
template <class TBase> TBase* ReadWrapped(const std::vector<u8>& auc, bool& rbRead, u32* puLeft = nullptr)
{
    container_test::Reader xReader(auc);
    TBase* px = nullptr;
    rbRead = TBase::GetClassFactory().ReadObject(xReader.m_xStream, px, true);
    if (puLeft)
        *puLeft = xReader.m_xStream.GetBytesLeft();
    return px;
}
std::vector<u8> Words(const std::vector<u32>& au)
{
    return container_test::Bytes([&](Kelto_Chunk_Stream& s) {
        for (u32 u : au)
            s << u;
    });
}
// Gives the bit pattern of a float, so that floats can stand in a Words list. A cast would convert
// the value instead: F(1.0f) is 0x3F800000, while (u32)1.0f is 1.
u32 F(f32 f)
{
    u32 u;
    std::memcpy(&u, &f, 4);
    return u;
}

// The client tree as the client containers will build it: instances that hold their children.
class ClientPart : public Kelto_ClientContainerInstance
{
public:
    // Looks the definition up by hash, so it has to be registered before the part is made. SetUp
    // registers the inner collections and their parts; ROOT needs AddRoot first.
    ClientPart(u32 uHash, u32 uUniqueID) : Kelto_ClientContainerInstance(Kelto_Container_System::FindContainer(uHash), nullptr, nullptr)
    {
        SetUniqueID(uUniqueID);
    }
    u32 GetNumChildren() const override { return (u32)m_apxChildren.size(); }
    // Null is a valid answer both for an index past the end and for a slot deliberately left
    // empty, so code that walks the tree has to step over it.
    Kelto_ClientContainerInstance* GetChild(u32 u) const override { return u < m_apxChildren.size() ? m_apxChildren[u] : nullptr; }
    // Not owned. The tests put the parts on their stack and link them here.
    std::vector<Kelto_ClientContainerInstance*> m_apxChildren;
};

// Stands in for the client entities: it knows one GUID and one tree, and gives the same health and
// transform for whichever instance is asked about, so one assignment changes what the whole tree
// reports.
class ClientSideDouble : public Kelto_ContainerEvent_ClientSide
{
public:
    Kelto_ClientContainerInstance* FindInstance(u32 uGuid, Kelto_Container_UniqueID uID) override
    {
        // A GUID other than m_uGuid finds nothing even though the tree exists, which is how a test
        // imitates an event raised for another entity.
        return uGuid == m_uGuid ? Kelto_ContainerEvent_ClientTree::FindInstanceByUniqueID(m_pxRoot, uID) : nullptr;
    }
    f32 GetHealthPercentage(const Kelto_ClientContainerInstance&) override { return m_fHealth; }
    u32 GetOwnerGUID(const Kelto_ClientContainerInstance&) override { return m_uGuid; }
    bool GetWorldTransform(const Kelto_ClientContainerInstance&, Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation) override
    {
        rxPosition = Kelto_Vector_3(1.0f, 2.0f, 3.0f);
        rxOrientation.SetIdentity();
        // Counts the attempt even when m_bHasTransform makes it fail, so the counter tells whether
        // the action got as far as its attachment.
        ++m_uTransforms;
        return m_bHasTransform;
    }
    u32 m_uGuid = GUID;
    Kelto_ClientContainerInstance* m_pxRoot = nullptr;
    f32 m_fHealth = 100.0f;
    bool m_bHasTransform = true;
    u32 m_uTransforms = 0;
};

class ContainerEventTest : public kelto_network_test::NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        // The definition set is global and may hold entries from an earlier test, whose hashes
        // would clash with the ones added below.
        Kelto_Container_System::GetSet().Clear();
        Kelto_Resource_System::CreateResourceBank(BANK, "Container event tests", 3);
        ASSERT_TRUE(StartServer(false));
        Kelto_Physics_System::Initialise();
        Kelto_StaticMessage_System::Initialise();
        s_auRecorded.clear();
        s_ausArrived.clear();
        Kelto_Container_Health* pxHealth = nullptr;
        EXPECT_TRUE(container_test::AddPart(KeltoContainerClass_Health, HEALTH));
        pxHealth = static_cast<Kelto_Container_Health*>(Kelto_Container_System::FindContainer(HEALTH));
        pxHealth->m_fDamagePassThrough = 0.0f;
        EXPECT_TRUE(container_test::AddPart(KeltoContainerClass_Mesh, MESH));
        // Built by hand rather than with AddPart because it has to name the part it attaches. The
        // set keeps the pointer, so it is not deleted here.
        Kelto_Container_Attachment* pxAttachment = new Kelto_Container_Attachment;
        pxAttachment->SetClassification(KeltoContainerClass_Attachment);
        pxAttachment->SetHash(ATTACH);
        pxAttachment->m_uAttachedPartHash = MESH;
        EXPECT_TRUE(Kelto_Container_System::AddContainer(pxAttachment));
        // The three share one layout and differ in their hash alone, so a search by hash has to
        // pick the right one. Health is their first child, which makes the health IDs 0x0301,
        // 0x0401 and 0x0501.
        for (u32 u : {INNER_A, INNER_B, INNER_C})
            AddEventCollection(u, {HEALTH, MESH}, 1, {{FINE, {{BROKEN, 50.0f}}}, {BROKEN, {}}}, {});
        m_pxRecorder = new kelto_network_test::TestServerEntity(KeltoEntityClass_TimeTrigger, RECORDER);
        // The handler captures nothing and notes just the message ID, so the list it writes to has
        // to be static.
        m_pxRecorder->m_pfnOnMessage = [](kelto_network_test::TestServerEntity*, Kelto_Message* pxMessage) {
            s_ausArrived.push_back(pxMessage->GetID());
        };
    }
    void TearDown() override
    {
        // A test's ClientSideDouble lives on the stack of the test body and is already gone when
        // TearDown runs, so the pointer to it is dropped before anything else is shut down.
        Kelto_ContainerEvent_ClientSide::Set(nullptr);
        Kelto_StaticMessage_System::Shutdown();
        NetworkFixture::TearDown();
        // The physics objects go while the physics system is still running; it is shut down right
        // after.
        Kelto_Physics_Object::DestroyAll();
        Kelto_Physics_System::Shutdown();
        Kelto_Resource_System::DestroyResourceBank(BANK);
        Kelto_Container_System::GetSet().Clear();
    }
    // ROOT with the events: health, mesh and the three inner collections; FINE turns BROKEN at
    // half health.
    void AddRoot(const std::vector<const Kelto_Event*>& apxEvents, u32 uNumInputs = 1, const std::vector<u32>& auMeshes = {})
    {
        // The order of the children fixes the ID constants: HEALTH comes first and is 0x01,
        // INNER_A third and is 0x03. Inserting a child in front would shift the IDs that the tests
        // use.
        AddEventCollection(ROOT, {HEALTH, MESH, INNER_A, INNER_B, INNER_C}, uNumInputs,
                           {{FINE, {{BROKEN, 50.0f}}}, {BROKEN, {}}}, apxEvents, auMeshes);
    }
    // A container whose event table sends message 30000 + ID to the recorder for each event ID.
    Container* Make(std::vector<u32> auInputs = {FINE}, const std::vector<u16>& ausEvents = {}, u32 uGuid = GUID)
    {
        Kelto_StaticMessage_Handler& rxHandler = Kelto_StaticMessage_System::GetCurrentHandler();
        // One message block per event, so the block index and the position in ausEvents are the
        // same number; the entity's table written below relies on that.
        rxHandler.AllocateMessageBlockStorage((u32)ausEvents.size());
        for (u32 u = 0; u < ausEvents.size(); ++u)
        {
            Kelto_StaticMessage xMessage;
            // The cast wraps for large event IDs: 0xFFFF gives 30000 + 65535 = 95535, which
            // becomes 29999. That still differs from the messages of the other events, so a test
            // would notice it being sent.
            xMessage.m_usID = (u16)(30000 + ausEvents[u]);
            xMessage.m_uTargetGuid = RECORDER;
            // No delay and a probability of 1 make the outcome certain: a fired event shows up at
            // the next Fired().
            xMessage.m_fDelay = 0.0f;
            xMessage.m_fProbability = 1.0f;
            rxHandler.GetMessageBlock(u)->AddMessage(xMessage);
        }
        Container* px = new Container(uGuid);
        // The record ends in the event table: a count and then pairs of event ID and message block
        // index. For {7, 0xFFFF} these are (7, 0) and (0xFFFF, 1).
        container_test::Reader xReader(container_test::Bytes([&](Kelto_Chunk_Stream& s) {
            s << (s32)6 << 0u << 0u << (u8)1 << (u8)1 << true << (s32)ausEvents.size();
            for (u32 u = 0; u < ausEvents.size(); ++u)
                s << ausEvents[u] << (u16)u;
        }));
        // The qualified name runs the base class's reader alone, so the record needs nothing of
        // the container's own. The setters below supply that part.
        px->Kelto_Entity_Server::ReadFromChunkStream(xReader.m_xStream);
        px->SetContainerHash(ROOT);
        px->SetInputState(Inputs(auInputs));
        // Comes after the hash and the input state, since the instance tree is built from the
        // definition and starts in those states. A hash that is not registered yet leaves nothing
        // to build from.
        px->PostLoadInitialise();
        return px;
    }
    static Kelto_ServerContainerInstance_Collection* Collection(Container* px, u32 uID)
    {
        return Kelto_ServerContainerInstance::FindCollection(px->GetServerInstance(0), uID);
    }
    // The cast is unchecked, so uID must name a health part: ID_HEALTH, or (inner ID << 8) | 1.
    static f32 HealthOf(Container* px, u32 uID)
    {
        return static_cast<Kelto_ServerContainerInstance_Health*>(px->GetServerInstance(uID))->GetHealth();
    }
    // Raises the collection's events against the entity's own context.
    static void Raise(Container* px, u32 uID) { Collection(px, uID)->RaiseEvents(*px->GetOwnerEventContext()); }
    // Runs the message system first, because a sent message reaches the recorder during Update,
    // and then empties the list so that the next call reports new arrivals only.
    std::vector<u16> Fired()
    {
        Kelto_StaticMessage_System::Update();
        std::vector<u16> aus;
        aus.swap(s_ausArrived);
        return aus;
    }

    static std::vector<u16> s_ausArrived;
    kelto_network_test::TestServerEntity* m_pxRecorder = nullptr;
};
std::vector<u16> ContainerEventTest::s_ausArrived;

typedef std::vector<u32> IDs;


// ---------------------------------------------------------------------------
// Context entries

TEST_F(ContainerEventTest, EntriesAreMadeByHashWithTheirInitialValuesAndCloneWhatTheyHold)
{
    // The hashes are written out instead of being taken from the classes, so a changed class hash
    // fails here rather than later, when stored data no longer loads.
    const struct
    {
        u32 uHash;
        const char* szName;
    } axKinds[] = {{0xA6413EDEu, "server entity"}, {0x828DD956u, "client entity"},  {0x3C28BEF6u, "server instance"},
                   {0x315D6F87u, "server root"},   {0x37B89B6Eu, "client instance"}, {0xFBD1980Fu, "client root"},
                   {0x1C433812u, "unique ID"},     {0xA5DE394Bu, "mesh animation"}};
    for (const auto& x : axKinds)
    {
        SCOPED_TRACE(x.szName);
        Kelto_EventContext* px = nullptr;
        ASSERT_TRUE(Kelto_EventContext::GetClassFactory().CreateClass(x.uHash, px, true));
        ASSERT_NE(px, nullptr);
        EXPECT_EQ(px->GetClassHash(), x.uHash);
        // The casts sort the entries by base class: both entity kinds start with the GUID 999, and
        // instance entries start without an instance. The unique ID and mesh entries match none of
        // them and are checked by hash alone.
        if (auto* pxGuid = dynamic_cast<Kelto_EventContext_ContainerEntityGuid*>(px))
        {
            EXPECT_EQ(pxGuid->GetGuid(), 999u);
        }
        if (auto* pxServer = dynamic_cast<Kelto_EventContext_ServerContainerInstance*>(px))
        {
            EXPECT_EQ(pxServer->GetInstance(), nullptr);
        }
        if (auto* pxClient = dynamic_cast<Kelto_EventContext_ClientContainerInstance*>(px))
        {
            EXPECT_EQ(pxClient->GetInstance(), nullptr);
        }
        delete px;
    }

    Contexts xContexts(KELTO_EVENTCONTEXT_FLAG_SERVER);
    Kelto_EventContext_ServerContainerEntity* pxEntity = nullptr;
    ASSERT_TRUE(xContexts.AddContext(pxEntity));
    pxEntity->SetGuid(11402);
    Kelto_EventContext_ServerContainerEntity* pxTwice = nullptr;
    // A refused second entry must leave the first one as it was, so the lookup below has to return
    // the same pointer and GUID.
    EXPECT_FALSE(xContexts.AddContext(pxTwice)) << "one entry per kind";
    Kelto_EventContext_ServerContainerEntity* pxFound = nullptr;
    ASSERT_TRUE(xContexts.GetContext(pxFound));
    EXPECT_EQ(pxFound, pxEntity);
    EXPECT_EQ(pxFound->GetGuid(), 11402u) << "the first entry stays";
    Kelto_EventContext_ContainerUniqueID* pxID = nullptr;
    Kelto_EventContext_ContainerMeshAnimFinished* pxMesh = nullptr;
    Kelto_EventContext_ClientContainerInstanceRoot* pxClientRoot = nullptr;
    ASSERT_TRUE(xContexts.AddContext(pxID) && xContexts.AddContext(pxMesh) && xContexts.AddContext(pxClientRoot));
    ClientPart xPart(MESH, 0x02);
    pxID->SetUniqueID(0x0302);
    pxMesh->SetMeshHash(MESH);
    pxClientRoot->SetInstance(&xPart);

    std::unique_ptr<Contexts> pxCopy(xContexts.Clone());
    ASSERT_TRUE(pxCopy);
    // The entity, the unique ID, the mesh and the client root make four; the refused duplicate
    // does not count.
    EXPECT_EQ(pxCopy->GetNumContexts(), 4u);
    EXPECT_EQ(pxCopy->GetFlags(), KELTO_EVENTCONTEXT_FLAG_SERVER);
    Kelto_EventContext_ServerContainerEntity* pxEntityCopy = nullptr;
    Kelto_EventContext_ContainerUniqueID* pxIDCopy = nullptr;
    Kelto_EventContext_ContainerMeshAnimFinished* pxMeshCopy = nullptr;
    Kelto_EventContext_ClientContainerInstanceRoot* pxRootCopy = nullptr;
    ASSERT_TRUE(pxCopy->GetContext(pxEntityCopy) && pxCopy->GetContext(pxIDCopy) && pxCopy->GetContext(pxMeshCopy) &&
                pxCopy->GetContext(pxRootCopy));
    // The copy has entries of its own, so changing one collection does not reach the other.
    EXPECT_NE(pxIDCopy, pxID);
    EXPECT_EQ(pxEntityCopy->GetGuid(), 11402u);
    EXPECT_EQ(pxIDCopy->GetUniqueID(), 0x0302u);
    EXPECT_EQ(pxMeshCopy->GetMeshHash(), MESH);
    // The instance pointer is copied, not the instance, so both collections refer to xPart. The
    // class hash checked next shows that the copy is still a root entry and not just its base
    // kind.
    EXPECT_EQ(pxRootCopy->GetInstance(), &xPart);
    EXPECT_EQ(pxRootCopy->GetClassHash(), Kelto_EventContext_ClientContainerInstanceRoot::uCLASS_HASH);
}

TEST_F(ContainerEventTest, WithoutEntriesEveryConditionIsFalseAndEveryActionDoesNothing)
{
    AddRoot({});
    // The root starts in the target state, so a condition that looked past the missing entries
    // would turn true and be noticed.
    Container* px = Make({BROKEN});
    const f32 fHealth = HealthOf(px, ID_HEALTH);
    std::vector<std::unique_ptr<Kelto_EventCondition>> apxConditions;
    apxConditions.emplace_back(StateCondition<Kelto_EventCondition_ContainerCollectionStateChangedTo>(BROKEN));
    apxConditions.emplace_back(StateCondition<Kelto_EventCondition_ContainerCollectionParentStateChangedTo>(BROKEN));
    apxConditions.emplace_back(StateCondition<Kelto_EventCondition_ContainerCollectionChildStateChangedTo>(BROKEN, ROOT));
    apxConditions.emplace_back(new Kelto_EventCondition_ContainerMeshAnimFinished);
    static_cast<Kelto_EventCondition_ContainerMeshAnimFinished*>(apxConditions.back().get())->SetMeshHash(MESH);
    std::vector<std::unique_ptr<Kelto_EventAction>> apxActions;
    apxActions.emplace_back(new Kelto_EventAction_ContainerCollectionApplyDamageTo);
    apxActions.emplace_back(new Kelto_EventAction_ContainerCollectionApplyDamageToParent);
    auto* pxChild = new Kelto_EventAction_ContainerCollectionApplyDamageToChild;
    const u32 uHealth = HEALTH;
    pxChild->SetChildHashes(&uHealth, 1);
    apxActions.emplace_back(pxChild);
    apxActions.emplace_back(new Kelto_EventAction_ContainerAttachmentPlayOneshotPFX);
    apxActions.emplace_back(new Kelto_EventAction_ContainerEntitySendMessages);
    apxActions.emplace_back(new Kelto_EventAction_ContainerCollectionChangeInputState);
    for (u32 uFlags : {KELTO_EVENTCONTEXT_FLAG_SERVER, KELTO_EVENTCONTEXT_FLAG_CLIENT})
    {
        SCOPED_TRACE(uFlags);
        Contexts xEmpty(uFlags);
        for (const auto& pxCondition : apxConditions)
        {
            std::unique_ptr<Kelto_EventConditionCache> pxCache(pxCondition->CreateCache(xEmpty));
            // The capture starts after the cache is made, so it holds the reports of Test alone.
            Kelto_TestAssertCapture xReports;
            EXPECT_FALSE(pxCache->Test(xEmpty));
            EXPECT_TRUE(xReports.Has("Failed to find event-context")) << std::hex << pxCondition->GetClassHash();
        }
        for (const auto& pxAction : apxActions)
        {
            std::unique_ptr<Kelto_EventActionCache> pxCache(pxAction->CreateCache(xEmpty));
            Kelto_TestAssertCapture xReports;
            pxCache->Trigger(xEmpty);
            // Server actions look nothing up on the client side; the effect has no side test.
            const bool bLooksUp = uFlags == KELTO_EVENTCONTEXT_FLAG_SERVER ||
                                  pxAction->GetClassHash() == Kelto_EventAction_ContainerAttachmentPlayOneshotPFX::uCLASS_HASH;
            EXPECT_EQ(xReports.Has("Failed to find event-context"), bLooksUp) << std::hex << pxAction->GetClassHash();
            EXPECT_FALSE(xReports.Has("Failed to create class")) << xReports.Text();
        }
        EXPECT_TRUE(s_auRecorded.empty());
    }
    // Checked after both sides have run: none of the actions may have left damage, a message or an
    // input override behind.
    EXPECT_EQ(HealthOf(px, ID_HEALTH), fHealth);
    EXPECT_TRUE(Fired().empty());
    EXPECT_EQ(Collection(px, 0)->GetInputOverrideMask(), 0u);

    // Neither side: no cache can be made, and a cache made all the same never fires.
    Contexts xNoSide(0);
    for (const auto& pxCondition : apxConditions)
    {
        EXPECT_FALSE(pxCondition->CanCreateCache(xNoSide));
        std::unique_ptr<Kelto_EventConditionCache> pxCache(pxCondition->CreateCache(xNoSide));
        // Everything but the side now speaks for firing: the root is BROKEN, the ID names it and
        // the mesh hash matches. A false result can therefore only come from the flags being 0.
        ServerContexts xFull(GUID, px->GetServerInstance(0), 0);
        xFull.pxMesh->SetMeshHash(MESH);
        xFull.pxID->SetUniqueID(0);
        EXPECT_FALSE(pxCache->Test(xFull.x)) << std::hex << pxCondition->GetClassHash();
    }
    for (const auto& pxAction : apxActions)
        EXPECT_FALSE(pxAction->CanCreateCache(xNoSide));
    // Clones, because the vectors own the originals and the event takes over what it is given.
    Kelto_Event xEvent = MakeEvent(apxConditions[0]->Clone(), apxActions[0]->Clone());
    EXPECT_FALSE(xEvent.CanCreateCache(xNoSide));
}

// ---------------------------------------------------------------------------
// Conditions

TEST_F(ContainerEventTest, AStateConditionFiresWhenASlotEntersTheTargetOneSlotPerRaise)
{
    // The other hash 0xBEEF names nothing here and must not keep the condition from firing.
    Kelto_Event xEvent = MakeEvent(StateCondition<Kelto_EventCondition_ContainerCollectionStateChangedTo>(BROKEN, 0xBEEF),
                                   new RecordAction);
    AddRoot({&xEvent}, 2);
    // Slot 1 starts in the target and slot 0 does not, so the first raise already has something to
    // find.
    Container* px = Make({FINE, BROKEN});
    ASSERT_EQ(Collection(px, 0)->GetNumEventCaches(), 1u);
    // Each step: the inputs set (none: as they are), then the raises that fire.
    const struct
    {
        std::vector<u32> auInputs;
        IDs auFired;
        const char* szWhy;
    } axSteps[] = {
        {{}, {0}, "the first raise fires for a slot already in the target"},
        {{}, {}, "a slot that stays fires once"},
        {{BROKEN, BROKEN}, {0}, "slot 0 entered"},
        {{FINE, FINE}, {}, "leaving fires nothing"},
        {{BROKEN, BROKEN}, {0}, "both entered: the lower slot first"},
        {{}, {0}, "the higher slot at the next raise"},
        {{}, {}, "and nothing more"},
    };
    for (const auto& x : axSteps)
    {
        // An empty list means raising again with the inputs untouched, not setting zero slots.
        if (!x.auInputs.empty())
            px->ChangeInputState(Inputs(x.auInputs));
        Raise(px, 0);
        EXPECT_EQ(TakeRecorded(), x.auFired) << x.szWhy;
    }
}

TEST_F(ContainerEventTest, DamageAcrossAHealthThresholdFiresWithoutAnInputChange)
{
    Kelto_Event xEvent =
        MakeEvent(StateCondition<Kelto_EventCondition_ContainerCollectionStateChangedTo>(BROKEN), new RecordAction);
    AddRoot({&xEvent});
    Container* px = Make({FINE});
    // Lets the cache see FINE first, so that what fires later is the change made by the damage.
    Raise(px, 0);
    EXPECT_TRUE(TakeRecorded().empty());
    Kelto_ContainerDamageResult xResult;
    Kelto_ContainerDamage xDamage;
    // 100 - 60 leaves 40, which is under the threshold of 50 and turns FINE into BROKEN.
    xDamage.m_fAmount = 60.0f;
    ASSERT_TRUE(px->ApplyDamage(xResult, xDamage, ID_HEALTH, false));
    ASSERT_EQ(px->GetServerInstance(0)->GetInputState().GetInput(0), FINE) << "the input stays";
    Kelto_Container_System::Update();
    EXPECT_EQ(TakeRecorded(), (IDs{0})) << "the container update raises the marked collection";
    // The update has already shown BROKEN to the cache, so raising again finds nothing new.
    Raise(px, 0);
    EXPECT_TRUE(TakeRecorded().empty());
}

TEST_F(ContainerEventTest, ParentAndChildConditionsWatchTheCollectionsTheirHashesName)
{
    // The parent condition's target is its first hash, the others' their second.
    const std::vector<u8> aucParent = Words({1, BROKEN, 0xABCD0001u});
    const std::vector<u8> aucOwn = Words({1, 0xABCD0002u, BROKEN});
    container_test::Reader xParentReader(aucParent);
    container_test::Reader xOwnReader(aucOwn);
    auto* pxParent = new Kelto_EventCondition_ContainerCollectionParentStateChangedTo;
    auto pxOwn = std::make_unique<Kelto_EventCondition_ContainerCollectionStateChangedTo>();
    ASSERT_TRUE(pxParent->ReadFromChunkStream(xParentReader.m_xStream));
    ASSERT_TRUE(pxOwn->ReadFromChunkStream(xOwnReader.m_xStream));
    EXPECT_EQ(pxParent->GetTargetState(), BROKEN);
    EXPECT_EQ(pxOwn->GetTargetState(), BROKEN);
    Kelto_Event xParentEvent = MakeEvent(pxParent, new RecordAction);
    Kelto_Event xChildEvent =
        MakeEvent(StateCondition<Kelto_EventCondition_ContainerCollectionChildStateChangedTo>(BROKEN, INNER_B), new RecordAction);
    // Naming the raising collection's own hash in a child condition finds that collection itself.
    Kelto_Event xSelfEvent =
        MakeEvent(StateCondition<Kelto_EventCondition_ContainerCollectionChildStateChangedTo>(BROKEN, ROOT), new RecordAction);
    AddRoot({&xParentEvent, &xChildEvent, &xSelfEvent});
    Container* px = Make({BROKEN});
    // Raised by the root: the parent condition watches the root itself, the child condition the
    // second inner collection (still FINE), the third the root through its own hash.
    Raise(px, 0);
    // The parent and self conditions fire and INNER_B is still FINE. Both entries are 0 because
    // the action records the raising collection, not the watched one.
    EXPECT_EQ(TakeRecorded(), (IDs{0, 0}));
    Collection(px, ID_INNER_B)->SetInputState(Kelto_Container_InputState(BROKEN), nullptr);
    Raise(px, 0);
    // This time it is the child condition; the other two have already seen the root as BROKEN.
    EXPECT_EQ(TakeRecorded(), (IDs{0}));

    // From an inner collection the parent condition watches the root, which is broken.
    std::unique_ptr<Kelto_EventConditionCache> pxCache(pxParent->CreateCache(Contexts(1)));
    // Filled by hand because this cache belongs to no collection, so the test itself must say
    // which collection raises.
    ServerContexts xContexts(GUID, px->GetServerInstance(0));
    xContexts.pxID->SetUniqueID(ID_INNER_A);
    EXPECT_TRUE(pxCache->Test(xContexts.x));
    EXPECT_EQ(static_cast<Kelto_EventConditionCache_ContainerStateBase*>(pxCache.get())->GetWatchedID(), 0u);
}

TEST_F(ContainerEventTest, TheChildConditionResolvesAgainUntilItFindsItsCollection)
{
    AddRoot({});
    Container* px = Make({FINE});
    // Broken in advance, so the child condition becomes true in the very test that first finds the
    // collection.
    Collection(px, ID_INNER_C)->SetInputState(Kelto_Container_InputState(BROKEN), nullptr);
    std::unique_ptr<Kelto_EventCondition> pxChild(
        StateCondition<Kelto_EventCondition_ContainerCollectionChildStateChangedTo>(BROKEN, INNER_C));
    std::unique_ptr<Kelto_EventCondition> pxOwn(StateCondition<Kelto_EventCondition_ContainerCollectionStateChangedTo>(BROKEN));
    std::unique_ptr<Kelto_EventConditionCache> pxChildCache(pxChild->CreateCache(Contexts(1)));
    std::unique_ptr<Kelto_EventConditionCache> pxOwnCache(pxOwn->CreateCache(Contexts(1)));
    auto* pxChildState = static_cast<Kelto_EventConditionCache_ContainerStateBase*>(pxChildCache.get());
    auto* pxOwnState = static_cast<Kelto_EventConditionCache_ContainerStateBase*>(pxOwnCache.get());
    {
        // A root entry without a tree: the child stays unresolved, the own collection keeps its ID.
        ServerContexts xNoTree(GUID, nullptr);
        xNoTree.pxID->SetUniqueID(ID_INNER_C);
        Kelto_TestAssertCapture xReports;
        EXPECT_FALSE(pxChildCache->Test(xNoTree.x));
        EXPECT_FALSE(pxOwnCache->Test(xNoTree.x));
        EXPECT_TRUE(xReports.Has("Null instance root pointer")) << xReports.Text();
        EXPECT_EQ(pxChildState->GetWatchedID(), uKELTO_CONTAINER_UNIQUE_ID_INVALID);
        // The own collection's ID is simply the one in the context and needs no tree, whereas the
        // child has to be searched for by hash and so remains invalid.
        EXPECT_EQ(pxOwnState->GetWatchedID(), (u32)ID_INNER_C);
    }
    ServerContexts xContexts(GUID, px->GetServerInstance(0));
    // The child search starts at the collection named here, so the root's ID lets it find INNER_C
    // among the root's children.
    xContexts.pxID->SetUniqueID(0);
    EXPECT_TRUE(pxChildCache->Test(xContexts.x)) << "resolved at the next test";
    EXPECT_EQ(pxChildState->GetWatchedID(), (u32)ID_INNER_C);
    // One remembered state, for the single input slot of INNER_C.
    EXPECT_EQ(pxChildState->GetLastSeen().GetSize(), 1u);
    // This cache kept 0x05 from the call without a tree, and INNER_C is BROKEN by now, yet it
    // remains false.
    EXPECT_FALSE(pxOwnCache->Test(xContexts.x)) << "its list was never sized: it does not try again";

    // A hash naming nothing below the collection is reported at every test; a part that is not a
    // collection likewise.
    for (u32 uHash : {MISSING, HEALTH})
    {
        std::unique_ptr<Kelto_EventCondition> px2(
            StateCondition<Kelto_EventCondition_ContainerCollectionChildStateChangedTo>(BROKEN, uHash));
        std::unique_ptr<Kelto_EventConditionCache> pxCache(px2->CreateCache(Contexts(1)));
        // Testing twice shows that a failed search is not kept: the same report has to come again.
        for (int i = 0; i < 2; ++i)
        {
            Kelto_TestAssertCapture xReports;
            EXPECT_FALSE(pxCache->Test(xContexts.x));
            char sz[160];
            if (uHash == MISSING)
                std::snprintf(sz, sizeof(sz), "Failed to find container-instance for child-hash 0x%08X of container 0x%08X, entity %u",
                              MISSING, ROOT, GUID);
            else
                std::snprintf(sz, sizeof(sz), "Child-instance is not a container-collection (child-hash %08X)", HEALTH);
            EXPECT_TRUE(xReports.Has(sz)) << xReports.Text();
        }
    }
}

TEST_F(ContainerEventTest, AFinishedMeshAnimationFiresOnlyItsOwnNonZeroHash)
{
    // The last row is the case that needs a rule of its own: two zeros are equal, but 0 stands for
    // no finished animation and must not fire.
    const struct
    {
        u32 uRecord;
        u32 uEntry;
        bool bMet;
    } axCases[] = {{MESH, MESH, true}, {MESH, ATTACH, false}, {MESH, 0, false}, {0, 0, false}};
    Contexts xProbe(KELTO_EVENTCONTEXT_FLAG_CLIENT);
    for (const auto& x : axCases)
    {
        Kelto_EventCondition_ContainerMeshAnimFinished xCondition;
        xCondition.SetMeshHash(x.uRecord);
        std::unique_ptr<Kelto_EventConditionCache> pxCache(NewCache(xCondition, xProbe));
        // The client flag and a null root do no harm here, because this condition compares hashes
        // and needs neither an entity nor a tree.
        ServerContexts xContexts(GUID, nullptr, KELTO_EVENTCONTEXT_FLAG_CLIENT);
        xContexts.pxMesh->SetMeshHash(x.uEntry);
        EXPECT_EQ(pxCache->Test(xContexts.x), x.bMet) << std::hex << x.uRecord << " " << x.uEntry;
    }

    // Through the collection: the entry holds the mesh's hash during the raise only.
    auto* pxCondition = new Kelto_EventCondition_ContainerMeshAnimFinished;
    pxCondition->SetMeshHash(MESH);
    Kelto_Event xEvent = MakeEvent(pxCondition, new RecordAction);
    AddRoot({&xEvent}, 1, {MESH});
    Container* px = Make({FINE});
    // ID 0x02 is the root's mesh, and its hash is in the mesh list given to AddRoot. The
    // collection puts that hash into the entry, raises its events and sets the entry back to 0.
    Collection(px, 0)->NotifyMeshAnimFinished(*px->GetServerInstance(0x02));
    EXPECT_EQ(TakeRecorded(), (IDs{0}));
    Kelto_EventContext_ContainerMeshAnimFinished* pxEntry = nullptr;
    ASSERT_TRUE(px->GetOwnerEventContext()->GetContext(pxEntry));
    EXPECT_EQ(pxEntry->GetMeshHash(), 0u);
    Raise(px, 0);
    EXPECT_TRUE(TakeRecorded().empty()) << "a raise for a state change is no animation end";
}

TEST_F(ContainerEventTest, TheClientSideTestsThroughTheClientEntityAndItsHealth)
{
    // Makes no container; it registers the ROOT definition that ClientPart looks up in its
    // constructor.
    AddRoot({});
    ClientPart xRoot(ROOT, 0);
    ClientPart xInner(INNER_A, ID_INNER_A);
    ClientPart xHealth(HEALTH, 0x01);
    // The positions match the IDs: index 0 is 0x01 and index 2 is 0x03. The empty slot between
    // them, where the mesh would be, checks that the search steps over a null child.
    xRoot.m_apxChildren = {&xHealth, nullptr, &xInner};
    xRoot.SetInputState(Kelto_Container_InputState(FINE));
    xInner.SetInputState(Kelto_Container_InputState(FINE));
    ClientSideDouble xClient;
    xClient.m_pxRoot = &xRoot;
    Kelto_ContainerEvent_ClientSide::Set(&xClient);

    Contexts xContexts(KELTO_EVENTCONTEXT_FLAG_CLIENT);
    Kelto_EventContext_ClientContainerEntity* pxEntity = nullptr;
    Kelto_EventContext_ClientContainerInstanceRoot* pxRoot = nullptr;
    Kelto_EventContext_ContainerUniqueID* pxID = nullptr;
    ASSERT_TRUE(xContexts.AddContext(pxEntity) && xContexts.AddContext(pxRoot) && xContexts.AddContext(pxID));
    pxEntity->SetGuid(GUID);
    pxRoot->SetInstance(&xRoot);
    pxID->SetUniqueID(0);
    std::unique_ptr<Kelto_EventCondition> pxChild(
        StateCondition<Kelto_EventCondition_ContainerCollectionChildStateChangedTo>(BROKEN, INNER_A));
    std::unique_ptr<Kelto_EventCondition> pxOwn(StateCondition<Kelto_EventCondition_ContainerCollectionStateChangedTo>(BROKEN));
    std::unique_ptr<Kelto_EventConditionCache> pxChildCache(pxChild->CreateCache(xContexts));
    std::unique_ptr<Kelto_EventConditionCache> pxOwnCache(pxOwn->CreateCache(xContexts));
    // These first tests see FINE at full health and let both caches remember it, so the drop below
    // counts as entering BROKEN.
    EXPECT_FALSE(pxChildCache->Test(xContexts));
    EXPECT_FALSE(pxOwnCache->Test(xContexts));
    // The inputs stay FINE; the state changes through health alone, and the double reports 40 for
    // the root and the inner collection alike.
    xClient.m_fHealth = 40.0f;
    EXPECT_TRUE(pxOwnCache->Test(xContexts)) << "FINE is BROKEN below half health";
    EXPECT_TRUE(pxChildCache->Test(xContexts));
    EXPECT_EQ(static_cast<Kelto_EventConditionCache_ContainerStateBase*>(pxChildCache.get())->GetWatchedID(), (u32)ID_INNER_A);
    // Another client entity's GUID finds nothing.
    xClient.m_fHealth = 100.0f;
    pxEntity->SetGuid(11403);
    EXPECT_FALSE(pxOwnCache->Test(xContexts));
    pxEntity->SetGuid(GUID);
    // This test is also needed for the last one: it lets the cache see FINE again, without which
    // 10 percent would be no new entry into BROKEN.
    EXPECT_FALSE(pxOwnCache->Test(xContexts)) << "back to FINE";
    xClient.m_fHealth = 10.0f;
    EXPECT_TRUE(pxOwnCache->Test(xContexts));
}

// ---------------------------------------------------------------------------
// Records

TEST_F(ContainerEventTest, RecordsReadThroughTheWrapperCloneAndWriteBackWhatTheyRead)
{
    // An empty aucWritten means that the record comes back byte for byte. Two bodies of version 1
    // come back as version 2: the child damage body 1, INNER_B, 3.0, 4.0 gains a 1 and a count of
    // 1 in front of its hash, and the input state body 1, 1, BROKEN gains a last word of 1.
    const struct
    {
        bool bCondition;
        u32 uHash;
        std::vector<u8> aucBody;
        std::vector<u8> aucWritten;
    } axRecords[] = {
        {true, 0x54D9BA0Cu, Words({1, 0xC0FFEE01u, BROKEN}), {}},
        {true, 0x8CD41EB6u, Words({1, BROKEN, 0xC0FFEE02u}), {}},
        {true, 0xC0E2404Cu, Words({1, INNER_A, BROKEN}), {}},
        {true, 0x4E114120u, Words({1, MESH}), {}},
        {false, 0x6DABF855u, Words({1, 0xC0FFEE03u, F(10.0f), F(20.0f)}), {}},
        {false, 0xA3353973u, Words({1, F(5.0f), F(6.0f)}), {}},
        {false, 0x2DBEE9E7u, Words({2, 1, 3, INNER_A, INNER_B, INNER_C, F(1.0f), F(2.0f)}), {}},
        {false, 0x2DBEE9E7u, Words({1, INNER_B, F(3.0f), F(4.0f)}), Words({2, 1, 1, INNER_B, F(3.0f), F(4.0f)})},
        {false, 0xFFA9F5BEu, container_test::Bytes([](Kelto_Chunk_Stream& s) { s << 1u << ATTACH << MESH << (u8)1; }), {}},
        {false, 0xCA7B34BCu, Words({1, 7}), {}},
        {false, 0x89F594DAu, Words({2, 2, BROKEN, 0, 0}), {}},
        {false, 0x89F594DAu, Words({1, 1, BROKEN}), Words({2, 1, BROKEN, 1})},
    };
    for (const auto& x : axRecords)
    {
        SCOPED_TRACE(::testing::Message() << std::hex << x.uHash << " version " << (int)x.aucBody[0]);
        const std::vector<u8>& aucExpected = x.aucWritten.empty() ? x.aucBody : x.aucWritten;
        bool bRead = false;
        // Starts at 1, so the check for 0 at the end cannot pass on a value that was never set.
        u32 uLeft = 1;
        if (x.bCondition)
        {
            std::unique_ptr<Kelto_EventCondition> px(
                ReadWrapped<Kelto_EventCondition>(WrappedBody<Kelto_EventCondition>(x.uHash, x.aucBody), bRead, &uLeft));
            ASSERT_TRUE(bRead && px);
            // Writing the clone instead of the object that was read lets one comparison cover
            // reading, cloning and writing.
            std::unique_ptr<Kelto_EventCondition> pxClone(px->Clone());
            ASSERT_TRUE(pxClone);
            EXPECT_EQ(Wrapped<Kelto_EventCondition>(pxClone.get()), WrappedBody<Kelto_EventCondition>(x.uHash, aucExpected));
        }
        else
        {
            std::unique_ptr<Kelto_EventAction> px(
                ReadWrapped<Kelto_EventAction>(WrappedBody<Kelto_EventAction>(x.uHash, x.aucBody), bRead, &uLeft));
            ASSERT_TRUE(bRead && px);
            std::unique_ptr<Kelto_EventAction> pxClone(px->Clone());
            ASSERT_TRUE(pxClone);
            EXPECT_EQ(Wrapped<Kelto_EventAction>(pxClone.get()), WrappedBody<Kelto_EventAction>(x.uHash, aucExpected));
        }
        EXPECT_EQ(uLeft, 0u);
    }

    // An unknown version is refused with the class's own words, and the wrapper steps over it.
    const struct
    {
        bool bCondition;
        u32 uHash;
        std::vector<u8> aucBody;
        const char* szReport;
    } axRefused[] = {
        {true, 0x54D9BA0Cu, Words({2, 0, 0}),
         "\"Kelto_EventCondition_ContainerCollectionStateChangedTo\" (found 2, current 1)."},
        {true, 0x8CD41EB6u, Words({2, 0, 0}),
         "\"Kelto_EventCondition_ContainerCollectionParentStateChangedTo\" (found 2, current 1)."},
        {true, 0xC0E2404Cu, Words({2, 0, 0}),
         "\"Kelto_EventCondition_ContainerCollectionChildStateChangedTo\" (found 2, current 1)."},
        {true, 0x4E114120u, Words({2, 0}),
         "Unexpected chunk version for Kelto_EventCondition_ContainerMeshAnimFinished (found 2, current 1)."},
        {false, 0x6DABF855u, Words({2, 0, 0, 0}), "\"Kelto_EventAction_ContainerCollectionApplyDamageTo\" (found 2, current 1)."},
        {false, 0xA3353973u, Words({0, 0, 0}),
         "\"Kelto_EventAction_ContainerCollectionApplyDamageToParent\" (found 0, current 1)."},
        {false, 0x2DBEE9E7u, Words({3, 1, 0, 0, 0}),
         "\"Kelto_EventAction_ContainerCollectionApplyDamageToChild\" (found 3, current 2)."},
        {false, 0xFFA9F5BEu, Words({2, 0, 0, 0}),
         "\"Kelto_EventAction_ContainerAttachmentPlayOneshotPFX\" (found 2, current 1)."},
        {false, 0xCA7B34BCu, Words({2, 0}), "\"Kelto_EventAction_ContainerEntitySendMessages\" (found 2, current 1)."},
        {false, 0x89F594DAu, Words({3, 1, 0, 1}),
         "\"Kelto_EventAction_ContainerCollectionChangeInputState\" (found 3, current 2)."},
        // Counts whose items cannot lie within the record.
        {false, 0x2DBEE9E7u, Words({2, 1, 0x40000000u, INNER_A, F(1.0f), F(2.0f)}),
         "\"Kelto_EventAction_ContainerCollectionApplyDamageToChild\" (found 2, current 2)."},
        {false, 0x2DBEE9E7u, Words({2, 1, 2, INNER_A, F(1.0f), F(2.0f)}),
         "\"Kelto_EventAction_ContainerCollectionApplyDamageToChild\" (found 2, current 2)."},
        {false, 0x89F594DAu, Words({2, 3, BROKEN, 1}),
         "\"Kelto_EventAction_ContainerCollectionChangeInputState\" (found 2, current 2)."},
        {false, 0x89F594DAu, Words({2, 1, BROKEN}),
         "\"Kelto_EventAction_ContainerCollectionChangeInputState\" (found 2, current 2)."},
    };
    // The oversized count 0x40000000 is chosen for its arithmetic: times 4 bytes it is
    // 0x100000000, which wraps to 0 in 32 bits, so a size check done by plain multiplication would
    // accept it. In the other three count rows the body is too short for the count or the last
    // word: a count of 2 followed by one hash and two floats lacks one word.
    for (const auto& x : axRefused)
    {
        SCOPED_TRACE(x.szReport);
        std::vector<u8> auc = x.bCondition ? WrappedBody<Kelto_EventCondition>(x.uHash, x.aucBody)
                                           : WrappedBody<Kelto_EventAction>(x.uHash, x.aucBody);
        // One byte beyond the record. If exactly that byte is left afterwards, the wrapper has
        // skipped the refused body by its stored size and not by how far the class had read.
        auc.push_back(0x5A);
        Kelto_TestAssertCapture xReports;
        // Both start at the opposite of what is expected, so a call that does not set them fails
        // the checks.
        bool bRead = true;
        u32 uLeft = 0;
        if (x.bCondition)
            delete ReadWrapped<Kelto_EventCondition>(auc, bRead, &uLeft);
        else
            delete ReadWrapped<Kelto_EventAction>(auc, bRead, &uLeft);
        EXPECT_FALSE(bRead);
        EXPECT_EQ(uLeft, 1u) << "the next byte after the record";
        EXPECT_TRUE(xReports.Has(x.szReport)) << xReports.Text();
    }
}

TEST_F(ContainerEventTest, ServerActionsGetCachesOnlyOnTheServerSideAndTheEffectOnlyOnTheClientSide)
{
    std::vector<std::unique_ptr<Kelto_EventAction>> apx;
    apx.emplace_back(new Kelto_EventAction_ContainerCollectionApplyDamageTo);
    apx.emplace_back(new Kelto_EventAction_ContainerCollectionApplyDamageToParent);
    apx.emplace_back(new Kelto_EventAction_ContainerCollectionApplyDamageToChild);
    apx.emplace_back(new Kelto_EventAction_ContainerEntitySendMessages);
    apx.emplace_back(new Kelto_EventAction_ContainerCollectionChangeInputState);
    // Has to stay last: the loop recognises the effect by its position, and apx[5] and apx[0] are
    // used by index further down.
    apx.emplace_back(new Kelto_EventAction_ContainerAttachmentPlayOneshotPFX);
    const Contexts xServer(KELTO_EVENTCONTEXT_FLAG_SERVER);
    const Contexts xClient(KELTO_EVENTCONTEXT_FLAG_CLIENT);
    const Contexts xBoth(KELTO_EVENTCONTEXT_FLAG_SERVER | KELTO_EVENTCONTEXT_FLAG_CLIENT);
    for (u32 u = 0; u < apx.size(); ++u)
    {
        const bool bEffect = u == apx.size() - 1;
        EXPECT_EQ(apx[u]->CanCreateCache(xServer), !bEffect) << u;
        EXPECT_EQ(apx[u]->CanCreateCache(xClient), bEffect) << u;
        EXPECT_TRUE(apx[u]->CanCreateCache(xBoth)) << u;
    }
    // On a server collection an event pairing a condition with the effect has no cache pair.
    Kelto_Event xEffect =
        MakeEvent(StateCondition<Kelto_EventCondition_ContainerCollectionStateChangedTo>(BROKEN), apx[5]->Clone());
    Kelto_Event xDamage =
        MakeEvent(StateCondition<Kelto_EventCondition_ContainerCollectionStateChangedTo>(BROKEN), apx[0]->Clone());
    AddRoot({&xEffect, &xDamage});
    Container* px = Make({FINE});
    // Of the two events only the damage one gets its pair of caches, since the collection's
    // context has the server side alone.
    EXPECT_EQ(Collection(px, 0)->GetNumEventCaches(), 1u);
}

// ---------------------------------------------------------------------------
// Actions

TEST_F(ContainerEventTest, ChildDamageDrawsOneAmountPerChildAndSkipsHashesThatNameNothing)
{
    AddRoot({});
    // MISSING stands between two valid hashes, so a search that stopped at the first failure would
    // leave INNER_B and INNER_C undamaged.
    const u32 auHashes[] = {INNER_A, MISSING, INNER_B, INNER_C};
    Kelto_EventAction_ContainerCollectionApplyDamageToChild xAction;
    xAction.SetChildHashes(auHashes, 4);
    for (bool bFixed : {false, true})
    {
        SCOPED_TRACE(bFixed ? "fixed" : "range");
        // The container of the first pass still exists, so the second gets a GUID of its own.
        Container* px = Make({FINE}, {}, bFixed ? GUID + 10 : GUID);
        xAction.SetDamageRange(bFixed ? 25.0f : 10.0f, bFixed ? 25.0f : 40.0f);
        // Draws the three amounts in advance and then sets the same seed again, so Trigger must
        // draw the same numbers in the same order. A draw spent on MISSING would shift the amounts
        // for INNER_B and INNER_C and fail the comparison.
        Kelto_Random::SetSeed(0x51A7u);
        std::vector<f32> afExpected;
        for (int i = 0; i < 3; ++i)
            afExpected.push_back(Kelto_Random::GetFloatInRange(xAction.GetMinDamage(), xAction.GetMaxDamage()));
        Kelto_Random::SetSeed(0x51A7u);
        std::unique_ptr<Kelto_EventActionCache> pxCache(xAction.CreateCache(Contexts(1)));
        {
            Kelto_TestAssertCapture xReports;
            pxCache->Trigger(*px->GetOwnerEventContext());
            EXPECT_TRUE(xReports.Has("Failed to find container-instance for child-hash 51A7B089")) << xReports.Text();
        }
        const u32 auInner[] = {ID_INNER_A, ID_INNER_B, ID_INNER_C};
        for (u32 u = 0; u < 3; ++u)
            EXPECT_FLOAT_EQ(HealthOf(px, (auInner[u] << 8) | 1), 100.0f - afExpected[u]) << u;
        // A range from 25 to 25 leaves 100 - 25 = 75. For the wide range the amounts must differ,
        // or one shared draw for the three children would go unnoticed.
        if (bFixed)
            EXPECT_EQ(HealthOf(px, (ID_INNER_A << 8) | 1), 75.0f);
        else
            EXPECT_TRUE(afExpected[0] != afExpected[1] && afExpected[1] != afExpected[2]);
        EXPECT_EQ(HealthOf(px, ID_HEALTH), 100.0f) << "the raising collection is not one of them";
        EXPECT_EQ(static_cast<Kelto_EventActionCache_ContainerCollectionApplyDamageToChild*>(pxCache.get())
                      ->GetDamagedIDs()
                      .GetSize(),
                  3u);
        // The list is kept: the missing hash is not searched again.
        Kelto_TestAssertCapture xReports;
        // The first trigger stored the three IDs it found, so this one applies damage from that
        // list without looking at the hashes again.
        pxCache->Trigger(*px->GetOwnerEventContext());
        EXPECT_FALSE(xReports.Has("child-hash")) << xReports.Text();
    }
}

TEST_F(ContainerEventTest, DamageToTheOwnCollectionAndToTheParentWhichForTheRootIsTheRoot)
{
    AddRoot({});
    Container* px = Make({FINE});
    Kelto_EventAction_ContainerCollectionApplyDamageTo xOwn;
    xOwn.SetDamageRange(10.0f, 10.0f);
    Kelto_EventAction_ContainerCollectionApplyDamageToParent xParent;
    xParent.SetDamageRange(5.0f, 5.0f);
    const struct
    {
        const Kelto_EventAction* pxAction;
        u32 uRaisedBy;
        u32 uHealthID;
        f32 fHealth;
    } axCases[] = {
        {&xParent, 0, ID_HEALTH, 95.0f},
        {&xParent, ID_INNER_B, ID_HEALTH, 90.0f},
        {&xOwn, ID_INNER_B, (ID_INNER_B << 8) | 1, 90.0f},
        {&xOwn, 0, ID_HEALTH, 80.0f},
    };
    Contexts& rxContexts = *px->GetOwnerEventContext();
    // This is the entry in the container's own context, so writing to it decides which collection
    // counts as the raising one.
    Kelto_EventContext_ContainerUniqueID* pxID = nullptr;
    ASSERT_TRUE(rxContexts.GetContext(pxID));
    for (const auto& x : axCases)
    {
        // A new cache per row, because a cache keeps the ID it found the first time and would go
        // on hitting the collection of an earlier row.
        std::unique_ptr<Kelto_EventActionCache> pxCache(x.pxAction->CreateCache(Contexts(1)));
        pxID->SetUniqueID(x.uRaisedBy);
        pxCache->Trigger(rxContexts);
        EXPECT_EQ(HealthOf(px, x.uHealthID), x.fHealth) << std::hex << x.pxAction->GetClassHash() << " " << x.uRaisedBy;
    }
    // The own collection's ID is kept from the first execution.
    std::unique_ptr<Kelto_EventActionCache> pxCache(xOwn.CreateCache(Contexts(1)));
    pxID->SetUniqueID(ID_INNER_C);
    pxCache->Trigger(rxContexts);
    // The context now names the root, but the cache still holds INNER_C, which takes both blows:
    // 100 - 10 - 10 = 80. The root stays at the 80 it had from the rows above.
    pxID->SetUniqueID(0);
    pxCache->Trigger(rxContexts);
    EXPECT_EQ(HealthOf(px, (ID_INNER_C << 8) | 1), 80.0f);
    EXPECT_EQ(HealthOf(px, ID_HEALTH), 80.0f);
}

TEST_F(ContainerEventTest, SendMessagesFiresTheEntitysEventAndMinusOneSendsNothing)
{
    AddRoot({});
    // The event 0xFFFF is there as a trap: it is what -1 becomes when cut to 16 bits, and it would
    // then send message 29999.
    Container* px = Make({FINE}, {7, 0xFFFF});
    Kelto_EventAction_ContainerEntitySendMessages xAction;
    std::unique_ptr<Kelto_EventActionCache> pxCache(xAction.CreateCache(Contexts(1)));
    pxCache->Trigger(*px->GetOwnerEventContext());
    EXPECT_TRUE(Fired().empty()) << "the initial -1 names no entry, not even 0xFFFF";
    // The cache was made before this call and still sends event 7 below, so it reads the ID from
    // the action when triggered; the action must outlive its cache.
    xAction.SetEventID(7);
    pxCache->Trigger(*px->GetOwnerEventContext());
    EXPECT_EQ(Fired(), (std::vector<u16>{30007}));
    // An entity entry still holding its initial 999 finds no entity.
    ServerContexts xOther(999, px->GetServerInstance(0));
    Kelto_TestAssertCapture xReports;
    pxCache->Trigger(xOther.x);
    EXPECT_TRUE(xReports.Has("Failed to find server entity for SendMessages event action.")) << xReports.Text();
    EXPECT_TRUE(Fired().empty());
}

TEST_F(ContainerEventTest, ChangeInputStateOverridesTheSlotsItSetsHeldOrOnce)
{
    AddRoot({}, 2);
    for (bool bHeld : {true, false})
    {
        SCOPED_TRACE(bHeld);
        Container* px = Make({FINE, FINE}, {}, bHeld ? GUID : GUID + 10);
        Kelto_EventAction_ContainerCollectionChangeInputState xAction;
        // Slot 0 is to be overridden and slot 1 left alone, which the two input checks below tell
        // apart.
        xAction.Set(Inputs({BROKEN, 0}), bHeld);
        std::unique_ptr<Kelto_EventActionCache> pxCache(xAction.CreateCache(Contexts(1)));
        pxCache->Trigger(*px->GetOwnerEventContext());
        const Kelto_ServerContainerInstance_Collection* pxRoot = Collection(px, 0);
        EXPECT_EQ(pxRoot->GetInputState().GetInput(0), BROKEN);
        EXPECT_EQ(pxRoot->GetInputState().GetInput(1), FINE) << "a value of 0 is not overridden";
        // The mask tells the two kinds of override apart for the same slot: held sets bit 0, once
        // sets bit 16 (0x10000).
        EXPECT_EQ(pxRoot->GetInputOverrideMask(), bHeld ? 0x1u : 0x10000u);
    }
}

TEST_F(ContainerEventTest, TheEffectActionFindsItsAttachmentAgainWhenItsParentWent)
{
    AddRoot({});
    ClientPart xRoot(ROOT, 0);
    ClientPart xInner(INNER_A, ID_INNER_A);
    ClientPart xMesh(MESH, (ID_INNER_A << 8) | 1);
    ClientPart xAttachment(ATTACH, (ID_INNER_A << 8) | 2);
    xInner.m_apxChildren = {&xMesh, &xAttachment};
    // Index 2 matches the ID 0x03. The attachment is the second child of the inner collection,
    // hence 0x0302.
    xRoot.m_apxChildren = {nullptr, nullptr, &xInner};
    ClientSideDouble xClient;
    xClient.m_pxRoot = &xRoot;
    Kelto_ContainerEvent_ClientSide::Set(&xClient);
    Contexts xContexts(KELTO_EVENTCONTEXT_FLAG_CLIENT);
    Kelto_EventContext_ClientContainerInstanceRoot* pxRoot = nullptr;
    Kelto_EventContext_ContainerUniqueID* pxID = nullptr;
    // There is no entity entry: the action gets by with the root and the unique ID, and the GUID
    // in its reports comes from GetOwnerGUID.
    ASSERT_TRUE(xContexts.AddContext(pxRoot) && xContexts.AddContext(pxID));
    pxRoot->SetInstance(&xRoot);
    pxID->SetUniqueID(0);

    Kelto_EventAction_ContainerAttachmentPlayOneshotPFX xAction;
    xAction.Set(ATTACH, 0x51A7B08Cu, false);
    std::unique_ptr<Kelto_EventActionCache> pxCache(xAction.CreateCache(xContexts));
    auto* pxEffect = static_cast<Kelto_EventActionCache_ContainerAttachmentPlayOneshotPFX*>(pxCache.get());
    {
        // The effect is asked for at the attachment; its template is not loaded here.
        Kelto_TestAssertCapture xReports;
        pxCache->Trigger(xContexts);
        // Exactly one report, the one about the template, shows that finding the attachment and
        // its transform went through without complaint.
        EXPECT_EQ(xReports.Count(), 1u) << xReports.Text();
        EXPECT_TRUE(xReports.Has("No template found for effect (0x51a7b08c)")) << xReports.Text();
        Kelto_PFX_System::ClearAll();
    }
    // The cache holds the parent's ID and a zero-based child index instead of a pointer, so it has
    // to look the parent up again at each trigger and can tell when it has gone.
    EXPECT_EQ(pxEffect->GetParentID(), (u32)ID_INNER_A);
    EXPECT_EQ(pxEffect->GetChildIndex(), 1u);
    EXPECT_EQ(xClient.m_uTransforms, 1u);

    // The parent went: forgotten without a report, found afresh (here in another place) next time.
    xRoot.m_apxChildren = {nullptr, nullptr, nullptr, &xInner};
    xInner.SetUniqueID(0x04);
    xAttachment.SetUniqueID(0x0402);
    pxCache->Trigger(xContexts);
    EXPECT_EQ(pxEffect->GetParentID(), uKELTO_CONTAINER_UNIQUE_ID_INVALID);
    EXPECT_EQ(xClient.m_uTransforms, 1u);
    pxCache->Trigger(xContexts);
    EXPECT_EQ(pxEffect->GetParentID(), 0x04u);
    EXPECT_EQ(xClient.m_uTransforms, 2u);

    // Failures are reported with the owner's GUID.
    xClient.m_bHasTransform = false;
    {
        Kelto_TestAssertCapture xReports;
        pxCache->Trigger(xContexts);
        EXPECT_TRUE(xReports.Has("couldn't get the pos/ori from the attachment 51A7B088. Owner guid '11400'."))
            << xReports.Text();
    }
    // MESH does exist in this tree as xMesh, yet the report says it was not found: a part with the
    // right hash does not count unless it is an attachment.
    xAction.Set(MESH, 0x51A7B08Cu, true);
    std::unique_ptr<Kelto_EventActionCache> pxMeshCache(xAction.CreateCache(xContexts));
    Kelto_TestAssertCapture xReports;
    pxMeshCache->Trigger(xContexts);
    EXPECT_TRUE(xReports.Has("Failed to find container-instance for attachment-hash 51A7B085. Owner guid '11400'"))
        << xReports.Text();
    // The cache found nothing before, so it searches again here and now fails one step earlier, at
    // the root.
    pxRoot->SetInstance(nullptr);
    pxMeshCache->Trigger(xContexts);
    EXPECT_TRUE(xReports.Has("Couldn't find root instance"));
}

TEST_F(ContainerEventTest, ABreakingBlowSendsTheEntitysMessagesOnceThroughTheContainerUpdate)
{
    auto* pxMessages = new Kelto_EventAction_ContainerEntitySendMessages;
    pxMessages->SetEventID(7);
    Kelto_Event xEvent =
        MakeEvent(StateCondition<Kelto_EventCondition_ContainerCollectionStateChangedTo>(BROKEN), pxMessages);
    AddRoot({&xEvent});
    Container* px = Make({FINE}, {7});
    EXPECT_EQ(px->GetOwnerEventContext()->GetNumContexts(), 4u);
    // The first round takes health from 100 to 70 and then to 40, crossing 50 at the second blow.
    // In the second round the collection is BROKEN from the start, so no further blow enters the
    // state and no message goes out.
    for (int iBlow = 0; iBlow < 2; ++iBlow)
    {
        Kelto_ContainerDamageResult xResult;
        Kelto_ContainerDamage xDamage;
        xDamage.m_fAmount = 30.0f;
        px->ApplyDamage(xResult, xDamage, ID_HEALTH, false);
        // Must run before Fired(): this update raises the events and queues the message, and
        // Fired() then delivers it.
        Kelto_Container_System::Update();
        EXPECT_TRUE(Fired().empty()) << "above half health it stays FINE";
        px->ApplyDamage(xResult, xDamage, ID_HEALTH, false);
        Kelto_Container_System::Update();
        EXPECT_EQ(Fired(), iBlow == 0 ? std::vector<u16>{30007} : std::vector<u16>{}) << iBlow;
    }
}

} // namespace cevent_test
