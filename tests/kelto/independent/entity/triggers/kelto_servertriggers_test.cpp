/*
 * Checks server-side triggers by building chunk bytes by hand, reading them into entities, and
 * running messages or frame passes over them. Stub subclasses replace the questions an engine
 * trigger would ask the world, so a test sets the answer in a field and then looks at the events
 * that came out. Reading a chunk comes before PostLoadInitialise, and a Pass must follow before a
 * frame test can fire. TakeFired empties the event list as it returns it, so each expected list
 * covers just the steps since the previous call.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/core/kelto_anytype.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/kelto_entityclass_registry.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"
#include "kelto/independent/entity/triggers/kelto_cliententity_volumetrigger.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_actiontrigger.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_volumetrigger.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "kelto/independent/volume/kelto_volume.h"
#include "kelto/independent/volume/kelto_volumegroup.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/entity/triggers/kelto_triggers_test_support.h"

using namespace kelto_triggers_test;

namespace
{
// Base for the entity ids. Tests that need several entities add small offsets so that the ids stay
// distinct within a test.
const u32 SERVERTRIGGERS_GUID = 21000;
// An id to construct the stubs with, not a statement of what they are: a volume trigger built with
// it must still answer to KeltoEntityClass_VolumeTrigger.
const u16 TEST_CLASS = KeltoEntityClass_TimeTrigger;

// Answers what the test sets, and counts the questions.
class TestTrigger : public Kelto_ServerEntity_Trigger
{
public:
    explicit TestTrigger(u32 uGuid) : Kelto_ServerEntity_Trigger(TEST_CLASS, uGuid) {}
    // The count goes up whatever the answer is, so a test can tell a trigger that was asked and
    // said no from one that was never asked.
    bool ShouldTrigger() override
    {
        ++m_uAsked;
        return m_bTrigger;
    }
    bool ShouldUntrigger() override { return m_bUntrigger; }
    // Counts first, then hands on to the base handler, so the override observes the firing without
    // replacing what the engine does with it. OnUntrigger works the same way.
    void OnTrigger() override
    {
        ++m_uTriggered;
        Kelto_ServerEntity_Trigger::OnTrigger();
    }
    void OnUntrigger() override
    {
        ++m_uUntriggered;
        Kelto_ServerEntity_Trigger::OnUntrigger();
    }
    bool m_bTrigger = false, m_bUntrigger = false;
    u32 m_uAsked = 0, m_uTriggered = 0, m_uUntriggered = 0;
};

// Takes its occupant from m_uInside instead of searching the region, so no physics object has to
// be placed inside. ContainsPoint is not overridden and still tests the real volume group.
class TestVolumeTrigger : public Kelto_ServerEntity_VolumeTrigger
{
public:
    explicit TestVolumeTrigger(u32 uGuid, u16 usClass = TEST_CLASS) : Kelto_ServerEntity_VolumeTrigger(usClass, uGuid) {}
    u32 GetTriggeringObject() override { return m_uInside; }
    // Seven for an occupied region is a made-up count that cannot be mistaken for a default or for
    // a simple yes or no, so a test can see whether a value came from this call.
    s32 GetNumberOfOccupiers() override { return m_uInside == KELTO_GUID_UNREGISTERED ? 0 : 7; }
    u32 m_uInside = KELTO_GUID_UNREGISTERED;
};

// Collects what an entity lists.
struct Listing : Kelto_PropertySink
{
    // Adds to both vectors in step, so an index found among the names also finds its value.
    void AddProperty(u32 uID, const Kelto_Any_Type& xValue, u32, u32, const char* szName, const char*) override
    {
        m_asNames.push_back(szName);
        m_axValues.emplace_back(uID, xValue);
    }
    std::vector<std::string> m_asNames;
    std::vector<std::pair<u32, Kelto_Any_Type>> m_axValues;
};

// Sends the bare message in the server's name. Callers check the entity straight afterwards
// without a Pass, so they rely on the message having been handled when this returns.
void SendServertriggers(u16 usID, u32 uTo)
{
    kelto_network_test::Send(usID, uTo, KELTO_GUID_SERVER);
}

class ServerTriggerTest : public TriggerFixture
{
};

// A parent that stands where the test puts it.
class TestParent : public Kelto_ServerEntity_PhysicalObject
{
public:
    // Kelto_Entity_Server is a virtual base, so the most derived class has to construct it. The
    // arguments given to Kelto_ServerEntity_PhysicalObject would not reach it by themselves.
    explicit TestParent(u32 uGuid)
        : Kelto_Entity_Server(KeltoEntityClass_PhysicalObject, uGuid),
          Kelto_ServerEntity_PhysicalObject(KeltoEntityClass_PhysicalObject, uGuid)
    {
    }
    // Overridden so that a test can move or turn the parent between two passes simply by assigning
    // the fields, with no physics object behind it.
    Kelto_Vector_3 GetPosition() const override { return m_xPosition; }
    Kelto_Matrix_3x3 GetOrientation() const override { return m_xOrientation; }
    Kelto_Vector_3 m_xPosition{0.0f, 0.0f, 0.0f};
    Kelto_Matrix_3x3 m_xOrientation{Kelto_Maths::IdentityMatrix3x3};
};

// A volume trigger chunk of the given version: flags, a parent, a unit sphere at the origin.
std::vector<u8> VolumeTriggerChunk(s32 iVersion, u32 uFlags, u32 uParent)
{
    // The layout is not purely additive: the bool is written up to version 3 and then disappears.
    // Version 0 holds flags, watched object, bool and group; version 3 adds the parent, seven
    // floats and an id; version 4 is the same without the bool; version 5 puts two more floats
    // before the group.
    return Bytes([&](Kelto_Chunk_Stream& x) {
        x << iVersion;
        TriggerParts(x, true);
        x << uFlags << 4242u;
        if (iVersion >= 1)
            x << uParent;
        // Three zeros for the parent's stored position, then 0, 0, 0, 1 for its stored rotation,
        // which is no turn. The first update measures the parent's movement from these values.
        if (iVersion >= 2)
            x << 0.0f << 0.0f << 0.0f << 0.0f << 0.0f << 0.0f << 1.0f;
        if (iVersion >= 3)
            x << (u32)KELTO_GUID_UNREGISTERED;
        if (iVersion <= 3)
            x << false;
        if (iVersion >= 5)
            x << -1.0f << 0.0f;
        Kelto_VolumeGroup xGroup;
        Kelto_Volume_Sphere* pxSphere = new Kelto_Volume_Sphere;
        pxSphere->SetRadius(1.0f);
        xGroup.AddVolume(pxSphere);
        xGroup.Write(x, false);
        // A marker behind the body. A reader that takes one byte too many or too few gets some
        // other value when it reads the next word.
        x << 0xFEEDu;
    });
}

} // namespace

TEST_F(ServerTriggerTest, ActivatablesTakeMessagesOnlyWhileActiveAndIgnoreEverythingOnceDestroyed)
{
    TestTrigger* pxTrigger = new TestTrigger(SERVERTRIGGERS_GUID);
    Read(*pxTrigger, Bytes([](Kelto_Chunk_Stream& x) { TriggerParts(x, true); }));
    pxTrigger->PostLoadInitialise();
    EXPECT_TRUE(pxTrigger->IsActive());
    EXPECT_TRUE(TakeFired().empty()) << "a level entity that starts active fires no event 0";

    // Frozen, or inactive: trigger and untrigger do nothing.
    SendServertriggers(KELTO_MSG_FREEZE, SERVERTRIGGERS_GUID);
    SendServertriggers(KELTO_MSG_TRIGGER, SERVERTRIGGERS_GUID);
    // Sent while frozen and before the unfreeze, so the trigger is already inactive when the
    // freeze ends. The next two messages are then refused for inactivity alone.
    SendServertriggers(KELTO_MSG_DEACTIVATE, SERVERTRIGGERS_GUID);
    SendServertriggers(KELTO_MSG_UNFREEZE, SERVERTRIGGERS_GUID);
    SendServertriggers(KELTO_MSG_TRIGGER, SERVERTRIGGERS_GUID);
    SendServertriggers(KELTO_MSG_UNTRIGGER, SERVERTRIGGERS_GUID);
    EXPECT_EQ(pxTrigger->m_uTriggered + pxTrigger->m_uUntriggered, 0u);
    // The single 1 comes from the deactivation, so a freeze holds back triggering but does not
    // lose that message.
    EXPECT_EQ(TakeFired(), (std::vector<u16>{1}));
    SendServertriggers(KELTO_MSG_ACTIVATE, SERVERTRIGGERS_GUID);
    SendServertriggers(KELTO_MSG_TRIGGER, SERVERTRIGGERS_GUID);
    SendServertriggers(KELTO_MSG_UNTRIGGER, SERVERTRIGGERS_GUID);
    EXPECT_EQ(TakeFired(), (std::vector<u16>{0, 2, 4}));

    // Destroying an active one fires 119 and 1 once; afterwards nothing is heard.
    SendServertriggers(KELTO_MSG_DESTRUCT, SERVERTRIGGERS_GUID);
    EXPECT_TRUE(pxTrigger->IsMarkedForDestruction());
    SendServertriggers(KELTO_MSG_ACTIVATE, SERVERTRIGGERS_GUID);
    SendServertriggers(KELTO_MSG_TRIGGER, SERVERTRIGGERS_GUID);
    SendServertriggers(KELTO_MSG_DESTRUCT, SERVERTRIGGERS_GUID);
    EXPECT_EQ(TakeFired(), (std::vector<u16>{119, 1}));
    // The one firing is the trigger sent before the destruct; the one sent after it adds nothing.
    EXPECT_EQ(pxTrigger->m_uTriggered, 1u);
}

TEST_F(ServerTriggerTest, OldActivatablePartsAndSkippingThemForClients)
{
    // v3: the server part says inactive, the old word says active: it starts active. v2: only the word.
    struct Case
    {
        s32 iVersion;
        bool bServerPartActive;
        u32 uWord;
        // Where a version does not store a field, the table gives that field the value that would
        // lead to the wrong answer. The third case says active in a server part that version 2
        // never writes, and the fourth has a zero word that version 4 never writes, so a reader
        // using the wrong source fails.
        bool bActive;
    } axCases[] = {{3, false, 1, true}, {2, false, 1, true}, {2, true, 0, false}, {4, true, 0, true}};
    for (const Case& c : axCases)
    {
        const std::vector<u8> auc = Bytes([&](Kelto_Chunk_Stream& x) {
            x << c.iVersion;
            if (c.iVersion >= 3)
                ServerEntityPart(x, c.bServerPartActive);
            if (c.iVersion < 4)
                x << c.uWord;
            // The trigger part that follows the activatable part. At version 6 it has no obsolete
            // bytes, so just its version and the padding stand before the marker.
            x << (s32)6;
            x.WriteAlignmentPadding();
            x << 0xFEEDu;
        });
        // Version 2 occurs twice, so ten is added when the word is set. The ids end in 013, 012,
        // 002 and 004 and do not collide.
        TestTrigger* pxTrigger = new TestTrigger(SERVERTRIGGERS_GUID + (u32)c.iVersion + (c.uWord ? 10 : 0));
        Kelto_Chunk_Memory_Stream xStream((u32)auc.size(), (const void*)auc.data());
        pxTrigger->ReadFromChunkStream(xStream);
        u32 uNext = 0;
        xStream >> uNext;
        EXPECT_EQ(uNext, 0xFEEDu) << c.iVersion;
        pxTrigger->PostLoadInitialise();
        EXPECT_EQ(pxTrigger->IsActive(), c.bActive) << c.iVersion;
        // The client readers come out with the same state and stop at the same byte.
        Kelto_Chunk_Memory_Stream xAgain((u32)auc.size(), (const void*)auc.data());
        // Starts with no flags set, so an active bit found afterwards must have come from the
        // reader.
        Kelto_Entity_StateFlags ucState = 0;
        Kelto_ServerEntity_Activatable::SkipChunkData(xAgain, ucState);
        EXPECT_EQ((ucState & KELTO_ENTITY_STATE_ACTIVE) != 0, c.bActive) << c.iVersion;
    }
    // A version-1 part: four bytes read, the state left alone.
    Kelto_TestAssertCapture xCapture;
    const std::vector<u8> auc = Bytes([](Kelto_Chunk_Stream& x) { x << (s32)1 << 0xAAAAAAAAu; });
    Kelto_Chunk_Memory_Stream xStream((u32)auc.size(), (const void*)auc.data());
    // Starts with a flag already set: had the reader cleared or overwritten the state, the
    // comparison below would show it. The second word in the stream stays unread, which leaves the
    // position at 4.
    Kelto_Entity_StateFlags ucState = KELTO_ENTITY_STATE_FROZEN;
    Kelto_ServerEntity_Activatable::SkipChunkData(xStream, ucState);
    EXPECT_EQ(xStream.GetPosition(), 4u);
    EXPECT_EQ(ucState, KELTO_ENTITY_STATE_FROZEN);
    EXPECT_TRUE(xCapture.Has("Ancient activatable entity.... loading will be screwed up."));
}

TEST_F(ServerTriggerTest, OldTriggerPartsAreReportedOncePerObsoleteFieldAndEndAligned)
{
    struct Case
    {
        s32 iVersion;
        u32 uSkipped;
        // The reports follow the version and not the bytes: version 5 has nothing to skip and
        // still gives five. Version 4 has five bytes after its four-byte version, nine in total,
        // so the reader must also step over the padding to reach the marker.
        size_t uReports;
    } axCases[] = {{4, 5, 5}, {5, 0, 5}, {6, 0, 0}};
    for (const Case& c : axCases)
    {
        const std::vector<u8> auc = Bytes([&](Kelto_Chunk_Stream& x) {
            x << c.iVersion;
            for (u32 u = 0; u < c.uSkipped; ++u)
                x << (u8)0x77;
            x.WriteAlignmentPadding();
            x << 0xFEEDu;
        });
        Kelto_TestAssertCapture xCapture;
        Kelto_Chunk_Memory_Stream xStream((u32)auc.size(), (const void*)auc.data());
        Kelto_ServerEntity_Trigger::ReadTriggerPart(xStream);
        u32 uNext = 0;
        xStream >> uNext;
        EXPECT_EQ(uNext, 0xFEEDu) << c.iVersion;
        EXPECT_EQ(xCapture.Count(), c.uReports) << c.iVersion;
        if (c.uReports)
        {
            EXPECT_TRUE(xCapture.Has("This level contains old trigger entities."));
        }
        Kelto_Chunk_Memory_Stream xClient((u32)auc.size(), (const void*)auc.data());
        Kelto_ServerEntity_Trigger::ReadTriggerPart(xClient, true);
        // The server stream has also read the four-byte marker by now and the client stream has
        // not, hence the 4.
        EXPECT_EQ(xClient.GetPosition(), xStream.GetPosition() - 4) << "client reader stops at the same byte";
    }
}

TEST_F(ServerTriggerTest, TheFrameTestAsksOnlyActiveTriggersAndFiringWins)
{
    TestTrigger* pxTrigger = new TestTrigger(SERVERTRIGGERS_GUID);
    // Both answers are yes, so the active pass below shows which one wins: one firing and no
    // untrigger in the same frame. Once m_bTrigger is cleared, the untrigger answer gets its turn.
    pxTrigger->m_bTrigger = pxTrigger->m_bUntrigger = true;
    pxTrigger->SetActive(false);
    Pass();
    EXPECT_EQ(pxTrigger->m_uAsked, 0u);
    pxTrigger->SetActive(true);
    Pass();
    EXPECT_EQ(pxTrigger->m_uTriggered, 1u);
    EXPECT_EQ(pxTrigger->m_uUntriggered, 0u);
    pxTrigger->m_bTrigger = false;
    Pass();
    EXPECT_EQ(pxTrigger->m_uUntriggered, 1u);
    pxTrigger->MarkForDestruction();
    const u32 uAsked = pxTrigger->m_uAsked;
    // Called directly instead of through Pass, so it is the trigger's own Update that has to
    // refuse once marked. Marking does not free the object, which is why its counters and
    // properties can still be read.
    pxTrigger->Update();
    EXPECT_EQ(pxTrigger->m_uAsked, uAsked);

    Listing xListing;
    pxTrigger->EnumerateProperties(xListing);
    ASSERT_FALSE(xListing.m_asNames.empty());
    // The base classes list their properties first and the trigger appends its own, so the two
    // ends of the list show that the whole chain ran.
    EXPECT_EQ(xListing.m_asNames.front(), "Guid");
    EXPECT_EQ(xListing.m_asNames.back(), "Is Triggered");
}

TEST_F(ServerTriggerTest, ActionTriggersFireOnTheUpdateAfterTheirActionIsNamed)
{
    const u32 ACTION = 0xAC710001;
    // Builds a trigger the way a level load does: create, read a version 0 chunk, then finish with
    // PostLoadInitialise. The body is the trigger parts, the action hash and the deactivate flag.
    auto Make = [](u32 uGuid, u32 uHash, bool bActive, bool bDeactivate) {
        Kelto_ServerEntity_ActionTrigger* px = static_cast<Kelto_ServerEntity_ActionTrigger*>(
            Kelto_ServerEntity_ActionTrigger::Create(uGuid));
        Read(*px, Bytes([&](Kelto_Chunk_Stream& x) {
            x << 0u;
            TriggerParts(x, bActive);
            x << uHash << bDeactivate;
        }));
        px->PostLoadInitialise();
        return px;
    };
    Kelto_ServerEntity_ActionTrigger* pxA = Make(SERVERTRIGGERS_GUID, ACTION, true, true);
    Kelto_ServerEntity_ActionTrigger* pxB = Make(SERVERTRIGGERS_GUID + 1, ACTION, true, false);
    Kelto_ServerEntity_ActionTrigger* pxOff = Make(SERVERTRIGGERS_GUID + 2, ACTION, false, true);
    // Same setup but another hash. Its pointer is not kept, because a wrong match would show up as
    // an extra 2 in the event list below.
    Make(SERVERTRIGGERS_GUID + 3, ACTION + 1, true, true);

    Kelto_ServerEntity_ActionTrigger::TriggerAction(ACTION);
    EXPECT_TRUE(pxA->IsPending());
    EXPECT_TRUE(pxB->IsPending());
    EXPECT_FALSE(pxOff->IsPending());
    // Named a second time before any update. Pending is a mark and not a count, so each trigger
    // still fires once.
    Kelto_ServerEntity_ActionTrigger::TriggerAction(ACTION);
    Pass();
    EXPECT_FALSE(pxA->IsActive()) << "deactivates when triggered";
    EXPECT_TRUE(pxB->IsActive());
    EXPECT_EQ(TakeFired(), (std::vector<u16>{2, 1, 2})) << "each fires once; A then deactivates";

    // An inactive trigger is not marked, and fires nothing once activated.
    pxOff->SetActive(true);
    Pass();
    EXPECT_EQ(TakeFired(), (std::vector<u16>{0}));
    // Marked, then deactivated: it keeps the mark and fires after it is activated again.
    Kelto_ServerEntity_ActionTrigger::TriggerAction(ACTION);
    pxOff->SetActive(false);
    Pass();
    // Drops the events of this pass: pxOff's deactivation, and the firing of pxB, which was active
    // and got marked by the same call. Without this they would mix with the list checked next.
    TakeFired();
    pxOff->SetActive(true);
    Pass();
    // Activation, the held firing, then the deactivation that pxOff's own flag asks for. pxB used
    // up its mark in the earlier pass and adds nothing.
    EXPECT_EQ(TakeFired(), (std::vector<u16>{0, 2, 1}));

    // Over the network: 214 with a hash marks the triggers of that hash.
    kelto_network_test::SendWords(KELTO_MSG_TRIGGER_ACTION, KELTO_GUID_SERVER, KELTO_GUID_UNREGISTERED, {ACTION}, 4);
    EXPECT_TRUE(pxB->IsPending());

    // Chunk: version, activatable and trigger parts, hash, flag; round trip.
    const std::vector<u8> auc = Bytes([&](Kelto_Chunk_Stream& x) { pxB->WriteToChunkStream(x); });
    Kelto_ServerEntity_ActionTrigger* pxCopy = static_cast<Kelto_ServerEntity_ActionTrigger*>(
        Kelto_ServerEntity_ActionTrigger::Create(SERVERTRIGGERS_GUID + 9));
    Read(*pxCopy, auc);
    EXPECT_EQ(pxCopy->GetActionHash(), ACTION);
    EXPECT_FALSE(pxCopy->GetDeactivateWhenTriggered());
    std::vector<u8> aucNewer = auc;
    // The lowest byte of the version comes first, so this turns version 0 into version 1 and
    // leaves the rest of the chunk as it was.
    aucNewer[0] = 1;
    Kelto_ServerEntity_ActionTrigger* pxNewer = static_cast<Kelto_ServerEntity_ActionTrigger*>(
        Kelto_ServerEntity_ActionTrigger::Create(SERVERTRIGGERS_GUID + 10));
    Kelto_TestAssertCapture xCapture;
    Read(*pxNewer, aucNewer);
    EXPECT_TRUE(xCapture.Has("Unknown chunk version (1), max version recognised is 0"));
    // Zero and true are what a new trigger holds, while the chunk carries ACTION and false. Seeing
    // the former proves that the body of an unknown version was not read.
    EXPECT_EQ(pxNewer->GetActionHash(), 0u);
    EXPECT_TRUE(pxNewer->GetDeactivateWhenTriggered());
}

TEST_F(ServerTriggerTest, AClientNamesItsActionToTheServer)
{
    // The fixture has brought the network up as a server, so it is shut down before starting again
    // as a client.
    Kelto_Network::Shutdown();
    StartClient();
    m_xPlatform.m_axSent.clear();
    Kelto_ServerEntity_ActionTrigger::TriggerAction(0xAC710002);
    // Messages wait in buffers until they are flushed, and they leave packed together, so
    // OpenPacked has to split them before the ids can be compared.
    Kelto_Network::FlushMessageBuffers();
    bool bFound = false;
    for (const SentMessage& x : OpenPacked(m_xPlatform.m_axSent))
        if (x.usID == KELTO_MSG_TRIGGER_ACTION)
        {
            bFound = true;
            EXPECT_EQ(x.uTo, (u32)KELTO_GUID_SERVER);
            EXPECT_EQ(x.uFrom, (u32)KELTO_GUID_UNREGISTERED);
            // The hash 0xAC710002 with its lowest byte first, and nothing else in the payload.
            EXPECT_EQ(x.aucData, (std::vector<u8>{0x02, 0x00, 0x71, 0xAC}));
            EXPECT_FALSE(x.bGuaranteed);
        }
    // Needed because the checks sit inside the loop: with no such message sent, they would not run
    // and the test would pass.
    EXPECT_TRUE(bFound);
}

TEST_F(ServerTriggerTest, VolumeTriggersFireWhileOccupiedForAtMostTheirDuration)
{
    TestVolumeTrigger* pxTrigger = new TestVolumeTrigger(SERVERTRIGGERS_GUID);
    Read(*pxTrigger, VolumeTriggerChunk(5, 0, KELTO_GUID_UNREGISTERED));
    pxTrigger->PostLoadInitialise();
    pxTrigger->SetDuration(0.0f);
    pxTrigger->m_uInside = 5555;
    Pass();
    EXPECT_TRUE(pxTrigger->IsTriggered());
    EXPECT_EQ(pxTrigger->GetTriggeringObjectGuid(), 5555u);
    EXPECT_EQ(TakeFired(), (std::vector<u16>{2}));
    // Duration 0: it stops in the first later frame, though the object is still inside, and fires again.
    Pass();
    EXPECT_EQ(TakeFired(), (std::vector<u16>{4}));
    Pass();
    EXPECT_EQ(TakeFired(), (std::vector<u16>{2}));

    // Inverted: fires while empty, with no triggering object; stops when someone enters.
    TestVolumeTrigger* pxInverted = new TestVolumeTrigger(SERVERTRIGGERS_GUID + 1);
    pxInverted->SetFlags(Kelto_ServerEntity_VolumeTrigger::FLAG_INVERTED | Kelto_ServerEntity_VolumeTrigger::FLAG_DEACTIVATE_ON_UNTRIGGER);
    // The first trigger still has its occupant and would go on firing and stopping, so it is
    // switched off and its events are dropped before the inverted one is watched.
    pxTrigger->SetActive(false);
    TakeFired();
    Arrived().clear();
    Pass();
    EXPECT_TRUE(pxInverted->IsTriggered());
    EXPECT_EQ(pxInverted->GetTriggeringObjectGuid(), (u32)KELTO_GUID_UNREGISTERED);
    pxInverted->m_uInside = 6666;
    Pass();
    EXPECT_FALSE(pxInverted->IsTriggered());
    EXPECT_FALSE(pxInverted->IsActive()) << "one shot: bit 1 deactivates";

    Kelto_Any_Type xOccupiers;
    // Asking for the property by id goes to GetNumberOfOccupiers and gives the stub's 7, since
    // 6666 is still inside. The listing below gives 0 for the same property, so a listed value
    // does not stand for the live count.
    EXPECT_TRUE(pxInverted->GetProperty(0x1E6BD8B3, xOccupiers, Kelto_Any_Type()));
    s32 iOccupiers = -1;
    EXPECT_TRUE(xOccupiers.GetValue(iOccupiers));
    EXPECT_EQ(iOccupiers, 7);
    Listing xListing;
    pxInverted->EnumerateProperties(xListing);
    ASSERT_GE(xListing.m_axValues.size(), 2u);
    EXPECT_EQ(xListing.m_asNames.back(), "Number Of Occupiers");
    s32 iListed = -1;
    EXPECT_TRUE(xListing.m_axValues.back().second.GetValue(iListed));
    EXPECT_EQ(iListed, 0);
    EXPECT_TRUE(pxInverted->IsClassification(KeltoEntityClass_VolumeTrigger));
}

TEST_F(ServerTriggerTest, VolumeTriggerChunksAndParents)
{
    Kelto_Physics_System::Initialise();
    const u32 PARENT = 22000;
    TestParent* pxParent = new TestParent(PARENT);
    pxParent->m_xPosition = Kelto_Vector_3(10.0f, 0.0f, 0.0f);

    // Version 1 has no stored parent position: the first update moves the region by the whole of it.
    TestVolumeTrigger* pxOld = new TestVolumeTrigger(SERVERTRIGGERS_GUID);
    Read(*pxOld, VolumeTriggerChunk(1, 0, PARENT));
    pxOld->PostLoadInitialise();
    EXPECT_EQ(pxOld->GetWatchedObject(), 4242u);
    Pass();
    // The unit sphere was stored at the origin and the parent stands at x = 10. With a stored
    // position of zero, the movement is the full 10, which takes the region off the origin.
    EXPECT_TRUE(pxOld->ContainsPoint(Kelto_Vector_3(10.0f, 0.0f, 0.0f)));
    EXPECT_FALSE(pxOld->ContainsPoint(Kelto_Vector_3(0.0f, 0.0f, 0.0f)));

    // Bit 4: the region turns about the parent's old position as the parent turns.
    TestVolumeTrigger* pxTurning = new TestVolumeTrigger(SERVERTRIGGERS_GUID + 1);
    Read(*pxTurning, VolumeTriggerChunk(5, Kelto_ServerEntity_VolumeTrigger::FLAG_FOLLOW_PARENT_ROTATION, PARENT));
    // Moves the sphere five units away from the pivot. Centred on the pivot, it would look the
    // same after any turn.
    pxTurning->GetVolumeGroup().Translate(Kelto_Vector_3(0.0f, 0.0f, 5.0f));
    pxTurning->PostLoadInitialise();
    // Back at the position stored in the version 5 chunk, and no Pass has run for pxTurning in
    // between, so its update sees a turn with no movement.
    pxParent->m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Kelto_Matrix_3x3 xQuarterTurn;
    xQuarterTurn.e11 = 0.0f, xQuarterTurn.e12 = 0.0f, xQuarterTurn.e13 = 1.0f;
    xQuarterTurn.e21 = 0.0f, xQuarterTurn.e22 = 1.0f, xQuarterTurn.e23 = 0.0f;
    xQuarterTurn.e31 = -1.0f, xQuarterTurn.e32 = 0.0f, xQuarterTurn.e33 = 0.0f;
    pxParent->m_xOrientation = xQuarterTurn;
    Pass();
    // Worked out from the same matrix, so the test does not depend on which way the matrix turns.
    // The result lies five units out along x, too far from (0, 0, 5) for one unit sphere to hold
    // both points.
    const Kelto_Vector_3 xTurned = Kelto_Quat(xQuarterTurn).RotateVector(Kelto_Vector_3(0.0f, 0.0f, 5.0f));
    EXPECT_TRUE(pxTurning->ContainsPoint(xTurned));
    EXPECT_FALSE(pxTurning->ContainsPoint(Kelto_Vector_3(0.0f, 0.0f, 5.0f)));

    // A saved fired bit starts fired, and an empty region stops it at the first update.
    TestVolumeTrigger* pxFired = new TestVolumeTrigger(SERVERTRIGGERS_GUID + 2);
    Read(*pxFired, VolumeTriggerChunk(5, Kelto_ServerEntity_VolumeTrigger::FLAG_TRIGGERED, KELTO_GUID_UNREGISTERED));
    pxFired->PostLoadInitialise();
    EXPECT_TRUE(pxFired->IsTriggered());
    Arrived().clear();
    Pass();
    EXPECT_FALSE(pxFired->IsTriggered());

    // Every version stops at the end of its chunk; a damaged group stops the read with a report.
    for (s32 iVersion = 0; iVersion <= 5; ++iVersion)
    {
        const std::vector<u8> auc = VolumeTriggerChunk(iVersion, 0, KELTO_GUID_UNREGISTERED);
        TestVolumeTrigger xTrigger(SERVERTRIGGERS_GUID + 10 + (u32)iVersion);
        Kelto_Chunk_Memory_Stream xStream((u32)auc.size(), (const void*)auc.data());
        xTrigger.ReadFromChunkStream(xStream);
        u32 uNext = 0;
        xStream >> uNext;
        EXPECT_EQ(uNext, 0xFEEDu) << iVersion;
    }
    std::vector<u8> aucDamaged = VolumeTriggerChunk(5, 0, KELTO_GUID_UNREGISTERED);
    // Removes the four-byte marker and the last eight bytes of the volume group, so the data ends
    // inside the group.
    aucDamaged.resize(aucDamaged.size() - 12);
    TestVolumeTrigger* pxDamaged = new TestVolumeTrigger(SERVERTRIGGERS_GUID + 20);
    Kelto_TestAssertCapture xCapture;
    Read(*pxDamaged, aucDamaged);
    EXPECT_TRUE(xCapture.Has("its volume group could not be read whole")) << xCapture.Text();

    // Written at version 5 and read back.
    const std::vector<u8> aucWritten = Bytes([&](Kelto_Chunk_Stream& x) { pxTurning->WriteToChunkStream(x); });
    TestVolumeTrigger* pxCopy = new TestVolumeTrigger(SERVERTRIGGERS_GUID + 21);
    Read(*pxCopy, aucWritten);
    EXPECT_EQ(pxCopy->GetFlags(), pxTurning->GetFlags());
    EXPECT_EQ(pxCopy->GetParent(), PARENT);
    // Holds without a Pass for the copy: the region is written as it stands after the turn, not as
    // it was first loaded.
    EXPECT_TRUE(pxCopy->ContainsPoint(xTurned));

    // Entities go first, then physics objects, then the system they live in. The entity pointers
    // above must not be used after this.
    Kelto_Entity_System::DestroyAllEntities();
    Kelto_Physics_Object::DestroyAll();
    Kelto_Physics_System::Shutdown();
}

TEST_F(ServerTriggerTest, AClientSideVolumeTriggerLeavesTheTestToTheClients)
{
    // The registry must be filled before the trigger is activated, because the client twin is made
    // from its class id. That is also why the real volume trigger id is passed here instead of
    // TEST_CLASS.
    Kelto_EntityClass_Registry::RegisterAll();
    // On this server, which runs client entities too, the create message makes the engine's client twin.
    TestVolumeTrigger* pxTrigger = new TestVolumeTrigger(SERVERTRIGGERS_GUID, KeltoEntityClass_VolumeTrigger);
    // The extra bit makes the later comparison cover the flag word as a whole and not just the
    // client-side bit.
    pxTrigger->SetFlags(Kelto_ServerEntity_VolumeTrigger::FLAG_CLIENT_SIDE | 0x100);
    pxTrigger->SetDuration(2.5f);
    Kelto_Volume_Sphere* pxSphere = new Kelto_Volume_Sphere;
    pxSphere->SetRadius(2.0f);
    pxTrigger->GetVolumeGroup().AddVolume(pxSphere);
    pxTrigger->m_uInside = 5555;
    // Switched off and on after the setup, so that the twin is created from the final flags,
    // duration and region.
    pxTrigger->SetActive(false);
    pxTrigger->SetActive(true);
    Pass();
    EXPECT_FALSE(pxTrigger->IsTriggered()) << "the server never tests a client-side region";
    EXPECT_EQ(pxTrigger->GetTriggeringObjectGuid(), (u32)KELTO_GUID_UNREGISTERED);
    Kelto_ClientEntity_VolumeTrigger* pxTwin =
        dynamic_cast<Kelto_ClientEntity_VolumeTrigger*>(Kelto_Entity_System::FindClientEntity(SERVERTRIGGERS_GUID, false));
    ASSERT_NE(pxTwin, nullptr);
    EXPECT_EQ(pxTwin->GetFlags(), pxTrigger->GetFlags());
    EXPECT_EQ(pxTwin->GetUntriggerDelay(), 2.5f);
    EXPECT_EQ(pxTwin->GetNumEvents(), 0);
    // A point 1.5 from the centre lies inside the radius of 2 set above, so the twin must have
    // received the region with its real size.
    EXPECT_TRUE(pxTwin->ContainsPoint(Kelto_Vector_3(0.0f, 1.5f, 0.0f)));
    EXPECT_TRUE(pxTwin->IsActive());

    // Deactivation takes the twin down (it is made afresh by the next activation).
    pxTrigger->SetActive(false);
    Pass();
    EXPECT_EQ(Kelto_Entity_System::FindClientEntity(SERVERTRIGGERS_GUID, true), nullptr);
    Kelto_EntityClass_Registry::UnregisterAll();
}

TEST_F(ServerTriggerTest, ActivatablesWithPositionListTheirFramesUpVectorNegatedOnlyWhenAsked)
{
    class Positioned : public Kelto_ServerEntity_ActivatableWithPosition
    {
    public:
        explicit Positioned(u32 uGuid) : Kelto_ServerEntity_ActivatableWithPosition(TEST_CLASS, uGuid) {}
    };
    Positioned* pxEntity = new Positioned(SERVERTRIGGERS_GUID);
    Read(*pxEntity, Bytes([](Kelto_Chunk_Stream& x) {
        x << (s32)4;
        ServerEntityPart(x, true);
        x << (s32)0 << 1.0f << 2.0f << 3.0f;
        // Rows: right (1,0,0) in column 0, up (0,1,0) in column 1, forward (0,0,1) in column 2.
        x << 1.0f << 0.0f << 0.0f << 0.0f << 1.0f << 0.0f << 0.0f << 0.0f << 1.0f;
    }));
    EXPECT_TRUE(pxEntity->IsWrittenToEntityChunk());
    Kelto_Any_Type xUp;
    ASSERT_TRUE(pxEntity->GetProperty(0x288598AB, xUp, Kelto_Any_Type()));
    Kelto_Vector_3 xAsked;
    ASSERT_TRUE(xUp.GetValue(xAsked));
    // The frame's up is (0, 1, 0), but asking by id gives it negated. The listing further down
    // gives the same vector unchanged, and both results are pinned here so that neither is brought
    // into line with the other by accident.
    EXPECT_EQ(xAsked, Kelto_Vector_3(0.0f, -1.0f, 0.0f));
    Listing xListing;
    pxEntity->EnumerateProperties(xListing);
    const std::vector<std::string> asTail(xListing.m_asNames.end() - 5, xListing.m_asNames.end());
    EXPECT_EQ(asTail, (std::vector<std::string>{"Position", "Orientation", "Forward Vector", "Up Vector", "Right Vector"}));
    Kelto_Vector_3 xListed;
    // Second from the end is "Up Vector" in the order checked above, so a change to the listing
    // order has to be followed here.
    ASSERT_TRUE(xListing.m_axValues[xListing.m_axValues.size() - 2].second.GetValue(xListed));
    EXPECT_EQ(xListed, Kelto_Vector_3(0.0f, 1.0f, 0.0f));
    Kelto_Any_Type xPosition;
    ASSERT_TRUE(pxEntity->GetProperty(0x02A6AF24, xPosition, Kelto_Any_Type()));
    Kelto_Vector_3 xWhere;
    ASSERT_TRUE(xPosition.GetValue(xWhere));
    EXPECT_EQ(xWhere, Kelto_Vector_3(1.0f, 2.0f, 3.0f));
}
