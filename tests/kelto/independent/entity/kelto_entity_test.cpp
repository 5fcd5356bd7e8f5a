/*
 * Drives entities through state changes, messages, properties, event watching and chunk reading,
 * and compares what they record with what is expected. Each test runs on a server started by the
 * fixture. The state and message tests act on an entity directly or through its GUID, then read
 * back its flags, the recorded calls or the shared event log, which has to be emptied before a
 * step whose events are compared. The chunk tests write bytes by hand into a memory stream and
 * feed them to an entity, or to the static reader that needs no entity. Reports raised on bad
 * input are caught by a capture object that is in scope while the call runs.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_anytype.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"

using namespace kelto_network_test;

namespace
{
typedef std::vector<std::string> Strings;

class EntityTest : public NetworkFixture
{
protected:
    void SetUp() override
    {
        // The base fixture has to be set up before the server starts. A failed ASSERT in SetUp is
        // fatal, so GoogleTest skips the test body instead of running it without a server.
        NetworkFixture::SetUp();
        ASSERT_TRUE(StartServer(false, 1));
    }
};

enum StateAction
{
    SET_ACTIVE,
    SET_FROZEN,
    SET_TEMPLATE_ACTIVE,
    SET_TEMPLATE_FROZEN,
};

// One row of the transition table: the flags and setup before the action, the action with its
// argument, and the calls and state that must follow.
struct StateCase
{
    const char* szName;
    // Bit flags. The rows use 1 for active and 3 for active plus frozen, kept separately for the
    // entity's own state and for its template's.
    Kelto_Entity_StateFlags ucOwn;
    Kelto_Entity_StateFlags ucTemplate;
    bool bFreezable;
    // Whether a first SetActive has already run on the entity before the action. The first one
    // behaves differently from later ones.
    bool bApplied;
    StateAction eAction;
    bool bValue;
    // The exact calls in their order; an empty list means that the action must make no call.
    Strings asCalls;
    bool bActiveAfter;
    bool bFrozenAfter;
};

TEST_F(EntityTest, StateChangesMakeTheCallsOfTheirTransition)
{
    // An entity counts as active when both flag sets have the active bit and neither has the
    // frozen bit. With own 1 and template 3 it is frozen and inactive, and clearing the template's
    // frozen bit gives Activate, then OnActivated. The first apply calls only Activate or
    // Deactivate, without the On calls and even if the bit does not change. Not being freezable
    // blocks freezing but not unfreezing.
    const StateCase axCases[] = {
        {"first apply, deactivate", 1, 1, true, false, SET_ACTIVE, false, {"Deactivate"}, false, false},
        {"first apply, activate", 1, 1, true, false, SET_ACTIVE, true, {"Activate"}, true, false},
        {"deactivate", 1, 1, true, true, SET_ACTIVE, false, {"OnDeactivated", "Deactivate"}, false, false},
        {"activate", 0, 1, true, true, SET_ACTIVE, true, {"Activate", "OnActivated"}, true, false},
        {"activate again", 1, 1, true, true, SET_ACTIVE, true, {}, true, false},
        {"freeze", 1, 1, true, true, SET_FROZEN, true, {"OnDeactivated", "Deactivate"}, false, true},
        {"freeze, not freezable", 1, 1, false, true, SET_FROZEN, true, {}, true, false},
        {"unfreeze, not freezable", 3, 1, false, true, SET_FROZEN, false, {"Activate", "OnActivated"}, true, false},
        {"freeze an inactive one", 0, 1, true, true, SET_FROZEN, true, {}, false, true},
        {"template deactivates", 1, 1, true, true, SET_TEMPLATE_ACTIVE, false, {"OnDeactivated", "Deactivate"}, false,
         false},
        {"template keeps it inactive", 0, 0, true, true, SET_ACTIVE, true, {}, false, false},
        {"template never applies first", 1, 1, true, false, SET_TEMPLATE_ACTIVE, false, {}, false, false},
        {"template freezes", 1, 1, true, true, SET_TEMPLATE_FROZEN, true, {"OnDeactivated", "Deactivate"}, false, true},
        {"template freeze, not freezable", 1, 1, false, true, SET_TEMPLATE_FROZEN, true, {}, true, false},
        {"template unfreezes", 1, 3, false, true, SET_TEMPLATE_FROZEN, false, {"Activate", "OnActivated"}, true, false},
    };
    // Incremented before use, so the first row gets 20001 and no two rows share a GUID.
    u32 uGuid = 20000;
    for (const StateCase& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        TestServerEntity* pxEntity = new TestServerEntity(KeltoEntityClass_TimeTrigger, ++uGuid);
        pxEntity->SetFreezable(x.bFreezable);
        // The raw values are stored before anything is applied, so a row can start from a state
        // such as own 3 without going through the transitions that lead to it.
        pxEntity->SetActiveValue(x.ucOwn);
        pxEntity->SetTemplateValue(x.ucTemplate);
        // Applies the value the own flags already hold, so the row's starting flags stay as given
        // and only the applied mark changes.
        if (x.bApplied)
            pxEntity->SetActive((x.ucOwn & KELTO_ENTITY_STATE_ACTIVE) != 0);
        // Drops the calls made by the setup above, leaving only those of the action under test.
        pxEntity->m_asCalls.clear();
        switch (x.eAction)
        {
        case SET_ACTIVE: pxEntity->SetActive(x.bValue); break;
        case SET_FROZEN: pxEntity->SetFrozen(x.bValue); break;
        case SET_TEMPLATE_ACTIVE: pxEntity->SetTemplateActive(x.bValue); break;
        case SET_TEMPLATE_FROZEN: pxEntity->SetTemplateFrozen(x.bValue); break;
        }
        EXPECT_EQ(pxEntity->m_asCalls, x.asCalls);
        EXPECT_EQ(pxEntity->IsActive(), x.bActiveAfter);
        EXPECT_EQ(pxEntity->IsFrozen(), x.bFrozenAfter);
        // Template changes do not count as a first apply: the row that changes the template of an
        // unapplied entity must end with no calls and the state still unapplied.
        EXPECT_EQ(pxEntity->IsStateApplied(), x.bApplied || x.eAction == SET_ACTIVE || x.eAction == SET_FROZEN);
    }
}

// Deactivation leaves the update list and activation comes back to it; the
// client entities are told with guaranteed messages.
TEST_F(EntityTest, ServerActivationMovesTheUpdateListAndTellsTheClientEntities)
{
    TestServerEntity* pxEntity = new TestServerEntity(KeltoEntityClass_TimeTrigger, 20001);
    // Has the same GUID as the server entity, and is the one that shows up in the event log below.
    TestClientEntity* pxClient = new TestClientEntity(KeltoEntityClass_TimeTrigger, 20001);
    (void)pxClient;
    pxEntity->PostLoadInitialise();
    EXPECT_TRUE(pxEntity->IsInUpdatableList());
    // Removes whatever initialisation logged, because the next comparison is against the whole
    // log.
    Events().clear();
    pxEntity->SetActive(false);
    EXPECT_FALSE(pxEntity->IsInUpdatableList());
    // The number after the name tells the three steps apart: 4 follows deactivation, 3 activation
    // and 2 destruction. TakeEvents is compared after each step, so an extra or missing message
    // fails at the step that caused it.
    EXPECT_EQ(TakeEvents(), Strings{"client-entity-20001 4 to 2"});
    pxEntity->SetActive(true);
    EXPECT_TRUE(pxEntity->IsInUpdatableList());
    EXPECT_EQ(TakeEvents(), Strings{"client-entity-20001 3 to 2"});
    pxEntity->Destroy();
    EXPECT_TRUE(pxEntity->IsMarkedForDestruction());
    EXPECT_EQ(TakeEvents(), Strings{"client-entity-20001 2 to 2"});
    // Messages come from a counted pool; zero here means that each one sent above was given back
    // after delivery.
    EXPECT_EQ(Kelto_Network::GetNumMessagesAllocated(), 0u);
}

// Only the periodic list is left and restored around deactivation; an entity in
// the constant list is reported instead of silently keeping its place.
TEST_F(EntityTest, DeactivatingAnEntityInTheConstantListIsReported)
{
    TestServerEntity* pxEntity = new TestServerEntity(KeltoEntityClass_TimeTrigger, 20010);
    pxEntity->PostLoadInitialise();
    pxEntity->SetConstantClientUpdate(true);
    // One capture spans both deactivations, so its count adds up. It stays at 1 the second time
    // because the entity has left the constant list by then.
    Kelto_TestAssertCapture xCapture;
    pxEntity->SetActive(false);
    EXPECT_EQ(xCapture.Count("code path not supported yet"), 1u) << xCapture.Text();
    pxEntity->SetConstantClientUpdate(false);
    pxEntity->SetActive(true);
    pxEntity->SetActive(false);
    EXPECT_EQ(xCapture.Count("code path not supported yet"), 1u) << xCapture.Text();
}

TEST_F(EntityTest, BaseMessagesAndUnhandledOnes)
{
    TestServerEntity* pxEntity = new TestServerEntity(KeltoEntityClass_TimeTrigger, 20002);
    // Set before the first message is sent, since the checks below are about what the base does
    // with each one.
    pxEntity->m_bPassToBase = true;
    pxEntity->PostLoadInitialise();
    Send(KELTO_MSG_DEACTIVATE, 20002, 12);
    EXPECT_FALSE(pxEntity->IsActive());
    Send(KELTO_MSG_ACTIVATE, 20002, 12);
    Send(KELTO_MSG_FREEZE, 20002, 12);
    EXPECT_TRUE(pxEntity->IsFrozen());
    // Freezing does not clear the active bit, so unfreezing alone makes the entity active again,
    // with no further activate message.
    Send(KELTO_MSG_UNFREEZE, 20002, 12);
    EXPECT_TRUE(pxEntity->IsActive());
    {
        Kelto_TestAssertCapture xCapture;
        Send(KELTO_MSG_LOCK, 20002, KELTO_GUID_SERVER);
        // The report prints the ordinary GUID as a number but the server's GUID and the message ID
        // by name.
        EXPECT_TRUE(xCapture.Has("Unhandled message (To: 20002 From: KELTO_GUID_SERVER ID:KELTO_MSG_LOCK)"))
            << xCapture.Text();
    }
    {
        // An expression message without data does nothing and is taken.
        Kelto_TestAssertCapture xCapture;
        Send(KELTO_MSG_EXPRESSION, 20002, 12);
        EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();
    }
    Send(KELTO_MSG_DESTRUCT, 20002, 12);
    EXPECT_TRUE(pxEntity->IsMarkedForDestruction());
    // A marked entity is not found for delivery any more.
    Events().clear();
    Send(KELTO_MSG_ACTIVATE, 20002, 12);
    EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(EntityTest, SendingTo999ReachesTheSenderAndAnUnregisteredSenderIsReported)
{
    TestServerEntity* pxEntity = new TestServerEntity(KeltoEntityClass_TimeTrigger, 20003);
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_TRIGGER, 0, 0);
    // With the unregistered GUID as target the message goes back to its sender, so the log shows
    // 20003 as both the receiver and the target.
    ASSERT_TRUE(pxEntity->SendMessage(pxMessage, KELTO_GUID_UNREGISTERED));
    EXPECT_EQ(TakeEvents(), Strings{"server-entity-20003 5 to 20003"});

    // A server entity made at run time takes the next game-created GUID.
    TestServerEntity* pxRunTime = new TestServerEntity(KeltoEntityClass_TimeTrigger, KELTO_GUID_UNREGISTERED);
    // Expects the very first GUID of the range, so no other entity may be created without a GUID
    // earlier in this test.
    EXPECT_EQ(pxRunTime->GetGuid(), (u32)KELTO_GUID_GAMECREATEDENTITY_START);

    // Derives straight from Kelto_Entity, which keeps the unregistered GUID it is given, unlike
    // the server entity above that was handed a new one.
    class Unregistered : public Kelto_Entity
    {
    public:
        Unregistered() : Kelto_Entity(KeltoEntityClass_TimeTrigger, KELTO_GUID_UNREGISTERED) {}
        // The object lives on the stack and is never passed to Destroy, so its own destructor
        // makes the shutdown call.
        ~Unregistered() override { PreDestructionShutdown(); }
    };
    Unregistered xEntity;
    Kelto_TestAssertCapture xCapture;
    xEntity.SendMessage(Kelto_Network::AllocateMessage(KELTO_MSG_TRIGGER, 0, 0), 20003);
    EXPECT_TRUE(xCapture.Has("Unregistered entity!"));
}

TEST_F(EntityTest, PropertiesOfTheBase)
{
    TestServerEntity* pxEntity = new TestServerEntity(KeltoEntityClass_CountedTrigger, 20004);
    pxEntity->PostLoadInitialise();
    Kelto_Any_Type xValue;
    Kelto_Any_Guid xGuid;
    // Values come back in a generic holder. GetProperty finds the property and GetValue then
    // extracts it as the requested type, and either can fail, hence two asserts for each property.
    ASSERT_TRUE(pxEntity->GetProperty(Kelto_Entity::PROPERTY_GUID, xValue, Kelto_Any_Type()));
    ASSERT_TRUE(xValue.GetValue(xGuid));
    EXPECT_EQ(xGuid.m_uGuid, 20004u);
    s32 iClass = 0;
    ASSERT_TRUE(pxEntity->GetProperty(Kelto_Entity::PROPERTY_CLASSIFICATION, xValue, Kelto_Any_Type()));
    ASSERT_TRUE(xValue.GetValue(iClass));
    EXPECT_EQ(iClass, (s32)KeltoEntityClass_CountedTrigger);

    Kelto_Any_Blueprint xBlueprint;
    xBlueprint.m_uTypeHashID = 0x1234;
    xBlueprint.m_uBlueprintHashID = 0x5678;
    // One property carries both hashes, so a single write must set the type hash and the blueprint
    // hash without swapping them.
    EXPECT_TRUE(pxEntity->SetProperty(Kelto_Entity::PROPERTY_BLUEPRINT, Kelto_Any_Type(xBlueprint)));
    EXPECT_EQ(pxEntity->GetBlueprintTypeHash(), 0x1234u);
    EXPECT_EQ(pxEntity->GetBlueprintHash(), 0x5678u);
    // A value of the wrong kind and a read-only or unknown property are refused.
    EXPECT_FALSE(pxEntity->SetProperty(Kelto_Entity::PROPERTY_IS_ACTIVE, Kelto_Any_Type(1.0f)));
    EXPECT_FALSE(pxEntity->SetProperty(Kelto_Entity::PROPERTY_GUID, Kelto_Any_Type(Kelto_Any_Guid(5))));
    EXPECT_FALSE(pxEntity->GetProperty(0x12345678u, xValue, Kelto_Any_Type()));
    // Goes through the property, not SetFrozen, and is read back the same way.
    EXPECT_TRUE(pxEntity->SetProperty(Kelto_Entity::PROPERTY_IS_FROZEN, Kelto_Any_Type(true)));
    bool bFrozen = false;
    ASSERT_TRUE(pxEntity->GetProperty(Kelto_Entity::PROPERTY_IS_FROZEN, xValue, Kelto_Any_Type()));
    ASSERT_TRUE(xValue.GetValue(bFrozen));
    EXPECT_TRUE(bFrozen);

    // Collects each property as its name and access value, for example "Guid/1", and ignores the
    // other arguments.
    class Names : public Kelto_PropertySink
    {
    public:
        void AddProperty(u32, const Kelto_Any_Type&, u32, u32 uAccess, const char* szName, const char*) override
        {
            m_as.push_back(std::string(szName) + "/" + std::to_string(uAccess));
        }
        Strings m_as;
    } xNames;
    pxEntity->EnumerateProperties(xNames);
    // Both the set of properties and their order are compared. Guid, with access 1, refused a
    // write above, while Blueprint and Is Frozen, with access 3, took one.
    EXPECT_EQ(xNames.m_as, (Strings{"Guid/1", "Classification/1", "Blueprint/3", "Blueprint Parameter Value/1",
                                    "Is Active/3", "Is Frozen/3"}));
}

TEST_F(EntityTest, ProxyWatchersAndTheirEvents)
{
    TestServerEntity* pxEntity = new TestServerEntity(KeltoEntityClass_TimeTrigger, 20005);
    TestServerEntity* pxProxy = new TestServerEntity(KeltoEntityClass_ProxyTrigger, 20006);
    pxEntity->WatchForEvents(20006);
    {
        Kelto_TestAssertCapture xCapture;
        // An entity has room for one watcher. The second attempt is reported and the first
        // watcher, 20006, stays.
        pxEntity->WatchForEvents(20007);
        EXPECT_TRUE(xCapture.Has("Second proxy trigger attempting to watch entity 20005 for events."));
        EXPECT_EQ(pxEntity->GetProxyTriggerGuid(), 20006u);
    }
    // Stopping with a GUID that is not the current watcher is ignored, so one trigger cannot
    // remove another's watch.
    pxEntity->StopWatchingForEvents(20007);
    EXPECT_EQ(pxEntity->GetProxyTriggerGuid(), 20006u);

    // A watcher of the wrong class is reported.
    TestServerEntity* pxWrong = new TestServerEntity(KeltoEntityClass_TimeTrigger, 20008);
    TestServerEntity* pxWatched = new TestServerEntity(KeltoEntityClass_TimeTrigger, 20009);
    pxWatched->WatchForEvents(20008);
    {
        Kelto_TestAssertCapture xCapture;
        // The watcher's class is checked when an event fires, where its GUID is looked up.
        pxWatched->FireEvent(0);
        EXPECT_TRUE(xCapture.Has("Expecting to get a proxy trigger from m_uProxyTriggerGuid"));
        pxEntity->FireEvent(0);
        // Firing on the entity with a real proxy trigger adds no report, so the count stays at the
        // one from the wrong watcher.
        EXPECT_EQ(xCapture.Count(), 1u);
    }
    // The matching GUID does clear the watch, and the field returns to the unregistered value that
    // means no watcher.
    pxEntity->StopWatchingForEvents(20006);
    EXPECT_EQ(pxEntity->GetProxyTriggerGuid(), (u32)KELTO_GUID_UNREGISTERED);
    (void)pxProxy;
    (void)pxWrong;
}

// ---------------------------------------------------------------------------
// The server-entity chunk

std::vector<u8> EntityChunkBytes(const std::function<void(Kelto_Chunk_Stream&)>& fnWrite)
{
    Kelto_Chunk_Memory_Stream xStream(512, false);
    fnWrite(xStream);
    // Copies only the part that was written, up to the stream position, not the whole 512-byte
    // buffer. The vector owns its bytes, so they outlive the stream.
    return std::vector<u8>(xStream.GetBuffer(), xStream.GetBuffer() + xStream.GetPosition());
}

// One stored chunk and the entity state it must produce. When bKnown is false the reader refuses
// the version and the fields after it are not compared.
struct ChunkCase
{
    const char* szName;
    std::vector<u8> aucBytes;
    bool bKnown;
    Kelto_Entity_StateFlags ucOwn;
    Kelto_Entity_StateFlags ucTemplate;
    bool bFreezable;
    // Pairs of event ID and message block index, in stored order.
    std::vector<std::pair<u16, u16>> axEvents;
};

TEST_F(EntityTest, ServerEntityChunksOfEveryVersion)
{
    const u16 NONE = Kelto_StaticMessageBlockRef::NONE;
    // All versions start with version, blueprint hash and type hash, and end with an event count
    // and pairs of u16. The v2 row has one s32 for the own state, and the template value comes out
    // as 1. Its block index 7 is dropped and reads as NONE.
    const ChunkCase axCases[] = {
        {"v2", EntityChunkBytes([](Kelto_Chunk_Stream& x) { x << (s32)2 << 0xB1u << 0xB2u << (s32)0 << (s32)1 << (u16)0 << (u16)7; }),
         true, 0, 1, false, {{0, NONE}}},
        {"v3", EntityChunkBytes([](Kelto_Chunk_Stream& x) {
             // The first two bools are the own and the template active bits, giving 1 and 0. The
             // last two are true here, yet no frozen bit is expected. Block index 9 is still
             // dropped in this version.
             x << (s32)3 << 0xB1u << 0xB2u << true << false << true << true << (s32)1 << (u16)1 << (u16)9;
         }),
         true, 1, 0, false, {{1, NONE}}},
        {"v4", EntityChunkBytes([](Kelto_Chunk_Stream& x) {
             // Same layout as v3, but from here on the stored block index is kept.
             x << (s32)4 << 0xB1u << 0xB2u << true << true << false << false << (s32)1 << (u16)1 << (u16)9;
         }),
         true, 1, 1, false, {{1, 9}}},
        {"v5", EntityChunkBytes([](Kelto_Chunk_Stream& x) {
             // State is now two flag bytes, own then template. Both entries have event ID 0 and
             // both are kept in order. The row expects a freezable entity, while v2 to v4 expect
             // the false set before reading to stay.
             x << (s32)5 << 0xB1u << 0xB2u << (u8)1 << (u8)1 << (s32)2 << (u16)0 << (u16)3 << (u16)0 << (u16)4;
         }),
         true, 1, 1, true, {{0, 3}, {0, 4}}},
        {"v6", EntityChunkBytes([](Kelto_Chunk_Stream& x) {
             // Adds a freezable bool after the state bytes. Own value 3 shows that the frozen bit
             // is stored as well, and a stored NONE stays NONE.
             x << (s32)6 << 0xB1u << 0xB2u << (u8)3 << (u8)1 << false << (s32)1 << (u16)5 << (u16)NONE;
         }),
         true, 3, 1, false, {{5, NONE}}},
        {"v7", EntityChunkBytes([](Kelto_Chunk_Stream& x) { x << (s32)7 << 0xB1u << 0xB2u; }), false, 1, 1, false, {}},
        {"v1", EntityChunkBytes([](Kelto_Chunk_Stream& x) { x << (s32)1 << 0xB1u << 0xB2u; }), false, 1, 1, false, {}},
    };
    u32 uGuid = 21000;
    for (const ChunkCase& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        TestServerEntity* pxEntity = new TestServerEntity(KeltoEntityClass_TimeTrigger, ++uGuid);
        // Versions that carry no freezable flag leave the entity's own.
        pxEntity->SetFreezable(false);
        Kelto_TestAssertCapture xCapture;
        Kelto_Chunk_Memory_Stream xStream((u32)x.aucBytes.size(), (const void*)x.aucBytes.data());
        pxEntity->ReadFromChunkStream(xStream);
        if (!x.bKnown)
        {
            // The first byte is the low byte of the little-endian version number, which is enough
            // for 7 and 1.
            EXPECT_TRUE(xCapture.Has("Unknown chunk version " + std::to_string(x.aucBytes[0]) +
                                     " for Kelto_Entity_Server"));
            // The bytes do hold 0xB1, so a zero hash shows that reading stopped at the version.
            EXPECT_EQ(pxEntity->GetBlueprintHash(), 0u);
            EXPECT_EQ(pxEntity->GetNumEvents(), 0);
            continue;
        }
        EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();
        // Nothing may be left over, since a wrong field width would shift whatever follows the
        // entity data in a chunk.
        EXPECT_EQ(xStream.GetBytesLeft(), 0u);
        EXPECT_EQ(pxEntity->GetBlueprintHash(), 0xB1u);
        EXPECT_EQ(pxEntity->GetBlueprintTypeHash(), 0xB2u);
        EXPECT_EQ(pxEntity->GetActiveValue(), x.ucOwn);
        EXPECT_EQ(pxEntity->GetTemplateValue(), x.ucTemplate);
        EXPECT_EQ(pxEntity->IsFreezable(), x.bFreezable);
        // Reading only stores the flags. No transition happens until a later call applies them.
        EXPECT_FALSE(pxEntity->IsStateApplied());
        std::vector<std::pair<u16, u16>> axEvents;
        for (s32 i = 0; i < pxEntity->GetNumEvents(); ++i)
            axEvents.push_back({pxEntity->GetEvents()[i].m_usEventID, pxEntity->GetEvents()[i].m_xBlock.m_usIndex});
        EXPECT_EQ(axEvents, x.axEvents);

        // What is read is written back as version 6 and reads the same.
        Kelto_Chunk_Memory_Stream xOut(256, false);
        pxEntity->WriteToChunkStream(xOut);
        // The copy gets no setup of its own, so what is compared below has to come from the
        // written stream.
        TestServerEntity* pxCopy = new TestServerEntity(KeltoEntityClass_TimeTrigger, ++uGuid);
        Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), (const void*)xOut.GetBuffer());
        pxCopy->ReadFromChunkStream(xIn);
        EXPECT_EQ(pxCopy->GetActiveValue(), x.ucOwn);
        EXPECT_EQ(pxCopy->GetTemplateValue(), x.ucTemplate);
        EXPECT_EQ(pxCopy->IsFreezable(), x.bFreezable);
        EXPECT_EQ(pxCopy->GetNumEvents(), pxEntity->GetNumEvents());
    }
}

// A stored event count that is negative or larger than the chunk reads no entries.
TEST_F(EntityTest, EventCountsThatDoNotFitTheChunkReadNothing)
{
    // Two entries of 4 bytes follow the count, so 3 entries would need 12 bytes where 8 are left.
    // 0x40000000 times 4 wraps to 0 in 32 bits, so a size check done by such a multiplication
    // would let it pass.
    for (s32 iCount : {-1, 3, 0x40000000})
    {
        SCOPED_TRACE(iCount);
        const std::vector<u8> aucBytes = EntityChunkBytes([iCount](Kelto_Chunk_Stream& x) {
            x << (s32)6 << 0xB1u << 0xB2u << (u8)1 << (u8)1 << true << iCount << (u16)0 << (u16)1 << (u16)0 << (u16)2;
        });
        // The low byte of the count keeps the GUIDs apart: -1 gives 22255, 3 gives 22003 and
        // 0x40000000 gives 22000.
        TestServerEntity* pxEntity = new TestServerEntity(KeltoEntityClass_TimeTrigger, 22000 + (u32)(iCount & 0xFF));
        Kelto_TestAssertCapture xCapture;
        Kelto_Chunk_Memory_Stream xStream((u32)aucBytes.size(), (const void*)aucBytes.data());
        pxEntity->ReadFromChunkStream(xStream);
        EXPECT_EQ(pxEntity->GetNumEvents(), 0);
        EXPECT_EQ(pxEntity->GetEvents(), nullptr);
        EXPECT_TRUE(xCapture.Has("event table of " + std::to_string(iCount) + " entries does not fit"));
        // Marking only queues the entity; ProcessDeletions then removes it before the next round.
        pxEntity->MarkForDestruction();
        Kelto_Entity_System::ProcessDeletions();
    }
    // The same check holds when the table is read without an entity.
    const std::vector<u8> aucBytes = EntityChunkBytes([](Kelto_Chunk_Stream& x) {
        x << (s32)6 << 0xB1u << 0xB2u << (u8)1 << (u8)1 << true << (s32)-5;
    });
    Kelto_EntityEventTable xTable;
    xTable.m_bKeepEvents = true;
    Kelto_TestAssertCapture xCapture;
    Kelto_Chunk_Memory_Stream xStream((u32)aucBytes.size(), (const void*)aucBytes.data());
    Kelto_Entity_Server::SkipChunkData(xStream, &xTable);
    EXPECT_EQ(xTable.m_iNumEvents, 0);
    EXPECT_EQ(xTable.m_pxEvents, nullptr);
    // The hash is stored ahead of the count, so it is still filled in when the table is refused.
    EXPECT_EQ(xTable.m_uBlueprintHashID, 0xB1u);
}

TEST_F(EntityTest, SkipChunkDataKeepsTheEntriesOnlyWhenAsked)
{
    const std::vector<u8> aucBytes = EntityChunkBytes([](Kelto_Chunk_Stream& x) {
        x << (s32)6 << 0xB1u << 0xB2u << (u8)0 << (u8)1 << false << (s32)2 << (u16)0 << (u16)1 << (u16)1 << (u16)2;
    });
    // The same bytes are read both ways: the count and the flags are filled in each time, but the
    // entry pointer is set only when keeping was asked for. A count of 2 can therefore go with a
    // null pointer, and code that walks the entries must check the pointer.
    for (bool bKeep : {false, true})
    {
        Kelto_EntityEventTable xTable;
        xTable.m_bKeepEvents = bKeep;
        Kelto_Chunk_Memory_Stream xStream((u32)aucBytes.size(), (const void*)aucBytes.data());
        Kelto_Entity_Server::SkipChunkData(xStream, &xTable);
        EXPECT_EQ(xStream.GetBytesLeft(), 0u);
        EXPECT_EQ(xTable.m_iNumEvents, 2);
        EXPECT_EQ(xTable.m_ucState, 0);
        EXPECT_FALSE(xTable.m_bFreezable);
        EXPECT_EQ(xTable.m_pxEvents != nullptr, bKeep);
        if (bKeep)
        {
            // The second entry has event ID 1 and block index 2, so mixing up the two fields would
            // show.
            EXPECT_EQ(xTable.m_pxEvents[1].m_xBlock.m_usIndex, 2u);
        }
        // Called in both rounds, so it also has to accept a table that holds a count but no
        // entries.
        xTable.Free();
    }
}
} // namespace
