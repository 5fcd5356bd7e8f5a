/*
 * Tests how a physical object's attachment manager creates, hides, groups, detaches and transfers
 * attachments, and what it reports when it refuses. The fixture starts the network, fills a
 * freshly reset blueprint system with six small blueprints and makes one owner; tests then act
 * through M() or deliver messages to the owner. Results are read from two sides: the manager's own
 * answers, and the systems double, which records carriers, animations and free containers. A
 * derived fixture repeats the setup as a client, where detaching has a different outcome.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/resources/kelto_resourcesystem.h"
#include "kelto/independent/entity/container/kelto_container_system.h"
#include "kelto/independent/entity/physicalobject/kelto_physicalobject_attachmentmanager.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "tests/kelto/independent/entity/physicalobject/kelto_physicalobject_attachment_doubles.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"
#include "tests/support/kelto_test_asserts.h"

using namespace kelto_network_test;
using namespace kelto_attachment_test;

namespace
{
typedef Kelto_PhysicalObject_AttachmentManager Manager;

const u32 TYPE = Manager::ATTACHMENTS_TYPE_HASH;
// A blueprint with this parameter is a container, and the value names the container to show.
const u32 CONTAINER_KEY = 0xE7814C81u;
// Expected in input 0 while a container is attached; the free container made by detaching it has
// DETACHED there instead.
const u32 ATTACHED = 0x201C7DA4u;
const u32 DETACHED = 0x3E428B72u;
// Expected in the inputs after the first until something sets them.
const u32 OFF = 109935u;
const u32 MARKER = 0x4D41524Bu;
const u32 OTHER_MARKER = 0x4F544852u;

// The crate is a container in two groups and the hat a skin in one. The badge and the named
// blueprint switch skin elements. BP_NOTHING has a marker but nothing to show, and BP_UNMARKED is
// a container without a marker.
const u32 BP_CRATE = 0xC0000001u;
const u32 PHYSICALOBJECT_ATTACHMENTMANAGER_BP_HAT = 0xC0000002u;
const u32 PHYSICALOBJECT_ATTACHMENTMANAGER_BP_BADGE = 0xC0000003u;
const u32 BP_NAMED = 0xC0000004u;
const u32 BP_NOTHING = 0xC0000005u;
const u32 BP_UNMARKED = 0xC0000006u;

class Owner : public Kelto_ClientEntity_PhysicalObject
{
public:
    explicit Owner(u32 uGuid)
        : Kelto_Entity(KeltoEntityClass_PhysicalObject, uGuid),
          Kelto_ClientEntity_PhysicalObject(KeltoEntityClass_PhysicalObject)
    {
        SetInterpolator(nullptr);
        SetSkin(&m_xAnimation);
        m_xAnimation.m_xMarkers = {MARKER, OTHER_MARKER};
    }
    // The animation is this class's, so its attachments go while it exists.
    ~Owner() override
    {
        // Members are destroyed before base classes, so m_xAnimation is gone when the base
        // destructor runs, and an attachment still linked to it would have a dead target.
        // FindAttachmentManager is used because, unlike GetAttachmentManager, it does not create a
        // manager just to empty it.
        if (Manager* pxManager = FindAttachmentManager(); pxManager && !m_bLeaveToManager)
            pxManager->RemoveAllAttachments();
    }
    AnimationDouble m_xAnimation;
    // Set by a test that has swapped in a longer-lived animation and wants the attachments left
    // for the base class to delete.
    bool m_bLeaveToManager = false;
};

bool DeliverPhysicalobjectAttachmentmanager(Kelto_ClientEntity_PhysicalObject* pxObject, u16 usID, const std::vector<u8>& aucData)
{
    // An empty payload goes in as a null pointer with size 0. The message remains this function's
    // to free, whatever the handler answers.
    Kelto_Message* pxMessage =
        Kelto_Network::AllocateMessage(usID, (u32)aucData.size(), 0, aucData.empty() ? nullptr : aucData.data());
    // The answer says only that the message was recognised: malformed attachment messages also
    // give true.
    const bool bHandled = pxObject->HandleMessage(pxMessage);
    Kelto_Network::FreeMessage(pxMessage);
    return bHandled;
}

class AttachmentTest : public NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        Start();
        // The blueprint system and the report limiter are static and outlive a test. Resetting
        // both keeps types and reports of an earlier test from changing what this one sees.
        Kelto_Blueprint_System::Reset();
        Manager::GetPayloadReportLimiter().Reset();
        AddBlueprint(TYPE, BP_CRATE,
                     {Param::HashKey(CONTAINER_KEY, 0xC0C0), Param::Hash("MarkerPoint", MARKER),
                      Param::Hash("Group01", H("Cargo")), Param::Hash("Group02", H("Heavy"))});
        AddBlueprint(TYPE, PHYSICALOBJECT_ATTACHMENTMANAGER_BP_HAT,
                     {Param::Hash("Skin", 0x5151), Param::Hash("MarkerPoint", MARKER), Param::Hash("Group01", H("Cargo")),
                      Param::Hash("Red", 0xEDED)});
        AddBlueprint(TYPE, PHYSICALOBJECT_ATTACHMENTMANAGER_BP_BADGE, {Param::Int("SkinElement", 4), Param::Hash("MarkerPoint", MARKER)});
        AddBlueprint(TYPE, BP_NAMED, {Param::Int("SkinElement", 2), Param::Hash("ID", 0x1D1D)});
        AddBlueprint(TYPE, BP_NOTHING, {Param::Hash("MarkerPoint", MARKER)});
        AddBlueprint(TYPE, BP_UNMARKED, {Param::HashKey(CONTAINER_KEY, 0xC0C1)});
        m_pxOwner = new Owner(30001);
    }
    void TearDown() override
    {
        // Blueprints go last, because attachments refer to them by pointer.
        NetworkFixture::TearDown();
        Kelto_Blueprint_System::Shutdown();
    }
    // Virtual so that a derived fixture can choose the network role while the rest of SetUp stays
    // the same.
    virtual void Start() { ASSERT_TRUE(StartServer(false, 1)); }

    // Creates the manager on first use, so a test that checks for its absence must call
    // FindAttachmentManager before this.
    Manager* M() { return m_pxOwner->GetAttachmentManager(); }
    static const Kelto_Blueprint* BP(u32 uHash) { return Kelto_Blueprint_System::GetBlueprint(TYPE, uHash); }

    // A fixture member exists before SetUp and until after TearDown, so the double is registered
    // for as long as the tests use the manager.
    SystemsDouble m_xSystems;
    Owner* m_pxOwner = nullptr;
};

class RemoteClientAttachmentTest : public AttachmentTest
{
protected:
    // Kelto_Network::IsServer is false in this role, which is what the detach test below depends
    // on.
    void Start() override { StartClient(); }
};
} // namespace

TEST_F(AttachmentTest, TheFirstAttachmentMessageMakesTheManagerAndMalformedCreatesMakeNothing)
{
    EXPECT_EQ(m_pxOwner->FindAttachmentManager(), nullptr);
    struct Case
    {
        const char* szName;
        u16 usID;
        std::vector<u8> aucData;
        // True where the payload is too short and must be reported as not applied. The two creates
        // that have all 12 bytes but name no blueprint fail without that report.
        bool bShort;
    } axCases[] = {
        {"blueprint 0", KELTO_MSG_ATTACHMENT_CREATE, Words({0, MARKER, 0}), false},
        {"unknown blueprint", KELTO_MSG_ATTACHMENT_CREATE, Words({0, MARKER, 0xDEADBEEF}), false},
        {"create without data", KELTO_MSG_ATTACHMENT_CREATE, {}, true},
        {"create of 8 bytes", KELTO_MSG_ATTACHMENT_CREATE, Words({0, MARKER}), true},
        {"destroy of 3 bytes", KELTO_MSG_ATTACHMENT_DESTROY, {1, 2, 3}, true},
        {"change state of 4 bytes", KELTO_MSG_ATTACHMENT_CONTAINER_CHANGESTATE, Words({BP_CRATE}), true},
    };
    for (const Case& x : axCases)
    {
        // A new capture for each case, so that a report from one case cannot satisfy the check of
        // the next.
        Kelto_TestAssertCapture xAsserts;
        EXPECT_TRUE(DeliverPhysicalobjectAttachmentmanager(m_pxOwner, x.usID, x.aucData)) << x.szName;
        EXPECT_EQ(M()->GetNumAttachments(), 0u) << x.szName;
        EXPECT_EQ(x.bShort, xAsserts.Has("is not applied")) << x.szName;
    }
    ASSERT_NE(m_pxOwner->FindAttachmentManager(), nullptr);

    // A well-formed create through the owner, then a state change and a destroy.
    EXPECT_TRUE(DeliverPhysicalobjectAttachmentmanager(m_pxOwner, KELTO_MSG_ATTACHMENT_CREATE, Words({0, 0, BP_CRATE})));
    // The create carried marker 0, so the blueprint's own MARKER is used, which the owner has. The
    // attachment's ID is the blueprint's hash, since the blueprint has no ID parameter.
    ASSERT_TRUE(M()->HasAttachment(BP_CRATE));
    EXPECT_TRUE(M()->IsAttachmentAttached(BP_CRATE));
    // The payload is the attachment's ID and a value; the value lands in input 0, as the check
    // below shows.
    EXPECT_TRUE(DeliverPhysicalobjectAttachmentmanager(m_pxOwner, KELTO_MSG_ATTACHMENT_CONTAINER_CHANGESTATE, Words({BP_CRATE, 0xABC})));
    Kelto_PhysicalObject_InputState xState;
    ASSERT_TRUE(M()->GetAttachmentObject(BP_CRATE)->GetInputState(xState));
    EXPECT_EQ(xState.GetInput(0), 0xABCu);
    EXPECT_TRUE(DeliverPhysicalobjectAttachmentmanager(m_pxOwner, KELTO_MSG_ATTACHMENT_HIDE, Words({BP_CRATE})));
    EXPECT_FALSE(M()->IsAttachmentAttached(BP_CRATE));
    EXPECT_TRUE(DeliverPhysicalobjectAttachmentmanager(m_pxOwner, KELTO_MSG_ATTACHMENT_UNHIDE, Words({BP_CRATE})));
    EXPECT_TRUE(M()->IsAttachmentAttached(BP_CRATE));
    EXPECT_TRUE(DeliverPhysicalobjectAttachmentmanager(m_pxOwner, KELTO_MSG_ATTACHMENT_DESTROY, Words({BP_CRATE})));
    EXPECT_FALSE(M()->HasAttachment(BP_CRATE));
    EXPECT_EQ(m_xSystems.m_xLog.uCarriersAlive, 0u);
    // Other messages are the owner's.
    EXPECT_FALSE(M()->HandleMessage(nullptr));
}

TEST_F(AttachmentTest, IDsComeFromTheCallerTheIDParameterOrTheBlueprintAndStayUnique)
{
    // The named blueprint supplies 0x1D1D through its ID parameter. The badge has no such
    // parameter and falls back to its own hash, and for the hat the caller's 0x77 is used in place
    // of the hash.
    EXPECT_EQ(M()->CreateAttachment(BP(BP_NAMED), 0, 0, 0), 0x1D1Du);
    EXPECT_EQ(M()->CreateAttachment(BP(PHYSICALOBJECT_ATTACHMENTMANAGER_BP_BADGE), 0, 0, 0), PHYSICALOBJECT_ATTACHMENTMANAGER_BP_BADGE);
    EXPECT_EQ(M()->CreateAttachment(BP(PHYSICALOBJECT_ATTACHMENTMANAGER_BP_HAT), 0x77, 0, 0), 0x77u);
    EXPECT_EQ(M()->CreateAttachment(nullptr, 0x78, 0, 0), 0u);
    {
        Kelto_TestAssertCapture xAsserts;
        // The duplicate is refused with 0 and the first attachment keeps the ID; the blueprint
        // check after this block confirms that the hat was not replaced.
        EXPECT_EQ(M()->CreateAttachment(BP(BP_CRATE), 0x77, 0, 0), 0u);
        EXPECT_TRUE(xAsserts.Has("Failed to create attachment from blueprint as attachment with ID 0x77 already exists."));
    }
    EXPECT_EQ(M()->GetAttachmentBlueprint(0x77), BP(PHYSICALOBJECT_ATTACHMENTMANAGER_BP_HAT));
    {
        Kelto_TestAssertCapture xAsserts;
        // A marker alone names no container, skin or skin element, so there is nothing to create.
        EXPECT_EQ(M()->CreateAttachment(BP(BP_NOTHING), 0, 0, 0), 0u);
        EXPECT_TRUE(xAsserts.Has("Failed to create attachment from blueprint: 0c0000005"));
    }
    // These are the named one, the badge and the hat; the three refused calls registered nothing.
    EXPECT_EQ(M()->GetNumAttachments(), 3u);
    // The skin-element kinds switch the owner's elements.
    EXPECT_EQ(m_pxOwner->m_xAnimation.m_xElementsOn, (std::set<s32>{2, 4}));
    // Only the badge's element 4 goes off. Element 2 belongs to the other attachment and must stay
    // on.
    M()->HideAttachment(PHYSICALOBJECT_ATTACHMENTMANAGER_BP_BADGE);
    EXPECT_EQ(m_pxOwner->m_xAnimation.m_xElementsOn, (std::set<s32>{2}));
}

TEST_F(AttachmentTest, AnUnlinkableAttachmentIsRegisteredAndUnhidingRetriesTheLink)
{
    {
        Kelto_TestAssertCapture xAsserts;
        EXPECT_EQ(M()->CreateAttachment(BP(BP_UNMARKED), 0, 0, 0), BP_UNMARKED);
        EXPECT_TRUE(xAsserts.Has("Failed to link attachment '0xc0000006' to object with first skin '<none>'. Was "
                                 "looking for a marker with ID '0x0'"));
    }
    EXPECT_TRUE(M()->HasAttachment(BP_UNMARKED));
    EXPECT_FALSE(M()->IsAttachmentAttached(BP_UNMARKED));
    // A marker the owner lacks: still registered.
    m_pxOwner->m_xAnimation.m_auSkins[0] = 0x5EED;
    {
        Kelto_TestAssertCapture xAsserts;
        // The marker passed by the caller takes precedence. The blueprint's MARKER is present on
        // the owner and would have linked, so a failure here shows that 0xBAD was used.
        EXPECT_EQ(M()->CreateAttachment(BP(PHYSICALOBJECT_ATTACHMENTMANAGER_BP_HAT), 0, 0xBAD, 0), PHYSICALOBJECT_ATTACHMENTMANAGER_BP_HAT);
        EXPECT_TRUE(xAsserts.Has("first skin '0x00005eed'"));
    }
    EXPECT_FALSE(M()->IsAttachmentAttached(PHYSICALOBJECT_ATTACHMENTMANAGER_BP_HAT));
    m_pxOwner->m_xAnimation.m_xMarkers.insert(0xBAD);
    // This attachment was never hidden, only unlinked. Unhiding tries its stored marker again,
    // which the owner now has.
    M()->UnhideAttachment(PHYSICALOBJECT_ATTACHMENTMANAGER_BP_HAT);
    EXPECT_TRUE(M()->IsAttachmentAttached(PHYSICALOBJECT_ATTACHMENTMANAGER_BP_HAT));

    // The current marker answers true without relinking; another marker relinks.
    const u32 uLinks = m_xSystems.m_xLog.uLinks;
    // The double counts failed Link calls too, so an unchanged count shows that no link was even
    // attempted.
    EXPECT_TRUE(M()->SetAttachmentMarker(PHYSICALOBJECT_ATTACHMENTMANAGER_BP_HAT, 0xBAD));
    EXPECT_EQ(m_xSystems.m_xLog.uLinks, uLinks);
    EXPECT_TRUE(M()->SetAttachmentMarker(PHYSICALOBJECT_ATTACHMENTMANAGER_BP_HAT, OTHER_MARKER));
    EXPECT_EQ(M()->GetAttachmentMarker(PHYSICALOBJECT_ATTACHMENTMANAGER_BP_HAT), OTHER_MARKER);
    EXPECT_EQ(m_xSystems.m_xLog.uLinks, uLinks + 1);
    EXPECT_FALSE(M()->SetAttachmentMarker(0x999, MARKER));
}

TEST_F(AttachmentTest, ContainerListsAreChosenUniformlyOncePerAttachment)
{
    // There is no Container04, so the list ends at 03 and 0xA5 must never be chosen.
    AddBlueprint(TYPE, 0xC1000000u,
                 {Param::Hash("Container01", 0xA1), Param::Hash("Container02", 0xA2), Param::Hash("Container03", 0xA3),
                  Param::Hash("Container05", 0xA5), Param::Hash("MarkerPoint", MARKER)});
    // "Container" must exist for the kind; an unset value makes the list count.
    Kelto_Blueprint* pxBlueprint = Kelto_Blueprint_System::GetBlueprint(TYPE, 0xC1000000u);
    Kelto_Blueprint_Parameter xKind;
    xKind.m_uHashID = CONTAINER_KEY;
    xKind.m_xValue.SetHash(0);
    pxBlueprint->GetParameterTable().Add(xKind);

    std::map<u32, u32> xCounts;
    const u32 uRuns = 300;
    for (u32 u = 0; u < uRuns; ++u)
    {
        // Each attachment needs its own ID: with 0, the second would collide with the first on the
        // blueprint's hash.
        ASSERT_EQ(M()->CreateAttachment(pxBlueprint, 0x100 + u, 0, 0), 0x100 + u);
        ASSERT_EQ(m_xSystems.m_auContainersShown.size(), u + 1) << "one choice per attachment";
        ++xCounts[m_xSystems.m_auContainersShown.back()];
        // Neither this nor the state change may choose a container again. An extra choice would
        // fail the size check in the next round, or the one after the loop for the last
        // attachment.
        M()->UnhideAttachment(0x100 + u);
        M()->SetAttachmentState(0x100 + u, 0x1, 0);
    }
    EXPECT_EQ(m_xSystems.m_auContainersShown.size(), uRuns);
    ASSERT_EQ(xCounts.size(), 3u) << "the list ends at the first missing number";
    for (u32 uContainer : {0xA1u, 0xA2u, 0xA3u})
    {
        // 300 choices among 3 containers average 100 each, with a standard deviation of about 8.2.
        // The accepted range of 61 to 139 therefore reaches almost five deviations either way: an
        // even choice practically never fails, while a strongly skewed one does.
        EXPECT_GT(xCounts[uContainer], 60u);
        EXPECT_LT(xCounts[uContainer], 140u);
    }
}

// A loaded collection (record version 1) whose state machine has that many inputs and no states.
void AddCollectionWithInputs(u32 uHash, u32 uNumInputs)
{
    Kelto_Chunk_Memory_Stream xStream(256, true);
    // The values are read back by position, so their order and types must match what
    // ReadFromChunkStream takes; uNumInputs is the fifth.
    xStream << (s32)1 << 0u << (s32)1 << 0u << uNumInputs << (s32)1 << uHash << 0u;
    // Writing leaves the position behind the last value, and reading has to begin at the first.
    xStream.SetPosition(0);
    Kelto_Container_Collection* pxCollection = new Kelto_Container_Collection;
    pxCollection->SetClassification(KeltoContainerClass_Collection);
    pxCollection->ReadFromChunkStream(xStream);
    // The collection is handed over only if the system accepts it; otherwise it is still this
    // function's to delete.
    if (!Kelto_Container_System::AddContainer(pxCollection))
        delete pxCollection;
}

TEST_F(AttachmentTest, ContainerInputsAreClampedAndAnIndexOutOfRangeChangesNothing)
{
    // The input counts are those of the collections' state machines, loaded in a bank of their own.
    const u32 uBank = 0x51A79DDCu;
    Kelto_Resource_System::CreateResourceBank(uBank, "Attachment containers", 3);
    // The two counts lie on either side of the allowed range: 12 is cut to 8, and 0 is raised to 1
    // with a report.
    AddCollectionWithInputs(0xC0C0, 12);
    AddCollectionWithInputs(0xC0C1, 0);
    EXPECT_EQ(M()->CreateAttachment(BP(BP_CRATE), 0, 0, 0), BP_CRATE);
    Kelto_PhysicalObject_InputState xState;
    ASSERT_TRUE(M()->GetAttachmentObject(BP_CRATE)->GetInputState(xState));
    ASSERT_EQ(xState.GetNumInputs(), 8u);
    EXPECT_EQ(xState.GetInput(0), ATTACHED);
    for (u32 u = 1; u < 8; ++u)
        EXPECT_EQ(xState.GetInput(u), OFF);
    {
        Kelto_TestAssertCapture xAsserts;
        EXPECT_EQ(M()->CreateAttachment(BP(BP_UNMARKED), 0, MARKER, 0), BP_UNMARKED);
        EXPECT_TRUE(xAsserts.Has("Invalid number of container inputs (0)!"));
    }
    ASSERT_TRUE(M()->GetAttachmentObject(BP_UNMARKED)->GetInputState(xState));
    EXPECT_EQ(xState.GetNumInputs(), 1u);
    EXPECT_EQ(xState.GetInput(0), ATTACHED);
    EXPECT_TRUE(M()->IsAttachmentAttached(BP_UNMARKED)) << "the marker argument links it";

    // Index 7 changes the last input; index 8 reports and changes nothing.
    CarrierDouble* pxCarrier = m_xSystems.Carrier(M()->GetAttachmentObject(BP_CRATE));
    M()->SetAttachmentState(BP_CRATE, 0x42, 7);
    EXPECT_EQ(pxCarrier->m_xState.GetInput(7), 0x42u);
    // Creating the attachment does not raise this count, so 1 means that the state change alone
    // passed a new state to the carrier.
    EXPECT_EQ(pxCarrier->m_uRebuilds, 1u);
    {
        Kelto_TestAssertCapture xAsserts;
        M()->SetAttachmentState(BP_CRATE, 0x43, 8);
        EXPECT_TRUE(xAsserts.Has("Invalid input index 8, container (0x0000c0c0) only has 8 inputs"));
    }
    EXPECT_EQ(pxCarrier->m_uRebuilds, 1u);
    // The physical parts stay disabled by default.
    EXPECT_TRUE(pxCarrier->m_bPhysicsDisabled);
    // Removes the bank made for this test, so it does not remain for later ones.
    Kelto_Resource_System::DestroyResourceBank(uBank);
}

TEST_F(AttachmentTest, DetachingAContainerOnTheServerMakesAFreeContainerUntilTheIDIsCreatedAgain)
{
    ASSERT_TRUE(Kelto_Network::IsServer());
    M()->CreateAttachment(BP(BP_CRATE), 0, 0, 0);
    M()->CreateAttachment(BP(PHYSICALOBJECT_ATTACHMENTMANAGER_BP_HAT), 0, 0, 0);
    // The message holds only the ID and no velocity, which is why the free container is expected
    // to start at rest.
    ASSERT_TRUE(DeliverPhysicalobjectAttachmentmanager(m_pxOwner, KELTO_MSG_ATTACHMENT_DETACH, Words({BP_CRATE})));
    EXPECT_FALSE(M()->HasAttachment(BP_CRATE));
    ASSERT_EQ(m_xSystems.m_axCreated.size(), 1u);
    // This refers into a vector and holds only until another container is recorded. Its last use
    // comes before the next detach.
    const CreatedContainer& x = m_xSystems.m_axCreated[0];
    EXPECT_EQ(x.uContainer, 0xC0C0u);
    EXPECT_EQ(x.xState.GetInput(0), DETACHED);
    // This is the position the double gives for a marker, so the free container starts where the
    // attachment was linked.
    EXPECT_EQ(x.xPosition, Kelto_Vector_3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(x.xVelocity, Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(x.bWoken);
    // The first guid the double hands out. The manager remembers it under the attachment's ID
    // although the attachment itself is gone.
    EXPECT_EQ(M()->GetDetachedEntityGUID(BP_CRATE), SystemsDouble::FIRST_GUID);
    EXPECT_EQ(M()->GetDetachedEntityGUID(PHYSICALOBJECT_ATTACHMENTMANAGER_BP_HAT), 999u);

    // A skin makes nothing: 0 while attached, 999 when not; both are deleted.
    EXPECT_EQ(M()->DetachAttachment(PHYSICALOBJECT_ATTACHMENTMANAGER_BP_HAT, Kelto_Vector_3(0, 1, 0)), 0u);
    EXPECT_FALSE(M()->HasAttachment(PHYSICALOBJECT_ATTACHMENTMANAGER_BP_HAT));
    // The carrier has to be deleted, or at least unlinked, before the animation it shows; the
    // reverse order would set this flag.
    EXPECT_FALSE(m_xSystems.m_xLog.bAnimationDeletedUnderLink);
    EXPECT_EQ(m_xSystems.m_xLog.uAnimationsAlive, 0u);
    M()->CreateAttachment(BP(PHYSICALOBJECT_ATTACHMENTMANAGER_BP_HAT), 0, 0, 0);
    M()->HideAttachment(PHYSICALOBJECT_ATTACHMENTMANAGER_BP_HAT);
    EXPECT_EQ(M()->DetachAttachment(PHYSICALOBJECT_ATTACHMENTMANAGER_BP_HAT, Kelto_Vector_3(0, 1, 0)), 999u);
    EXPECT_EQ(M()->DetachAttachment(PHYSICALOBJECT_ATTACHMENTMANAGER_BP_HAT, Kelto_Vector_3(0, 1, 0)), 999u) << "not found";

    M()->CreateAttachment(BP(BP_CRATE), 0, 0, 0);
    // Creating the ID again forgets the guid recorded by the earlier detach.
    EXPECT_EQ(M()->GetDetachedEntityGUID(BP_CRATE), 999u);
    // The one left is the new crate's; the carriers of the detached crate and of both hats are
    // deleted.
    EXPECT_EQ(m_xSystems.m_xLog.uCarriersAlive, 1u);
}

TEST_F(RemoteClientAttachmentTest, DetachingOnARemoteClientRemovesTheAttachmentAndCreatesNothing)
{
    ASSERT_FALSE(Kelto_Network::IsServer());
    M()->CreateAttachment(BP(BP_CRATE), 0, 0, 0);
    EXPECT_TRUE(M()->IsAttachmentAttached(BP_CRATE));
    // The attachment is removed here too, but the answer is 999, where the server would return the
    // guid of the new container.
    EXPECT_EQ(M()->DetachAttachment(BP_CRATE, Kelto_Vector_3(0, 0, 0)), 999u);
    EXPECT_FALSE(M()->HasAttachment(BP_CRATE));
    EXPECT_TRUE(m_xSystems.m_axCreated.empty());
    EXPECT_EQ(M()->GetDetachedEntityGUID(BP_CRATE), 999u);
}

TEST_F(AttachmentTest, GroupsLiveExactlyWhileTheyHaveMembers)
{
    M()->CreateAttachment(BP(BP_CRATE), 0, 0, 0);
    M()->CreateAttachment(BP(PHYSICALOBJECT_ATTACHMENTMANAGER_BP_HAT), 0, 0, 0);
    ASSERT_NE(M()->FindGroup(H("Cargo")), nullptr);
    // The crate and the hat both name Cargo in their blueprints; only the crate names Heavy.
    EXPECT_EQ(M()->FindGroup(H("Cargo"))->GetNumMembers(), 2u);
    EXPECT_EQ(M()->FindGroup(H("Heavy"))->GetNumMembers(), 1u);

    // The answer tells whether the group was emptied and deleted, not whether the member left. The
    // crate does leave Cargo here, but the hat is still in it, so the answer is false.
    EXPECT_FALSE(M()->RemoveFromGroup(BP_CRATE, H("Cargo")));
    EXPECT_TRUE(M()->RemoveFromGroup(BP_CRATE, H("Heavy"))) << "its last member left";
    EXPECT_EQ(M()->FindGroup(H("Heavy")), nullptr);
    EXPECT_FALSE(M()->RemoveFromGroup(BP_CRATE, H("Heavy")));
    EXPECT_TRUE(M()->AddToGroup(BP_CRATE, H("Heavy")));
    // Adding a member a second time succeeds but does not count it twice.
    EXPECT_TRUE(M()->AddToGroup(BP_CRATE, H("Heavy")));
    EXPECT_EQ(M()->FindGroup(H("Heavy"))->GetNumMembers(), 1u);
    EXPECT_FALSE(M()->AddToGroup(0x999, H("Heavy")));

    // Removing a member deletes the groups it empties.
    M()->RemoveAttachment(BP_CRATE);
    EXPECT_EQ(M()->FindGroup(H("Heavy")), nullptr);
    // The crate had already left Cargo, so its removal changes nothing here and the hat remains.
    EXPECT_EQ(M()->FindGroup(H("Cargo"))->GetNumMembers(), 1u);

    // Group forms, state and parent.
    M()->CreateAttachment(BP(BP_CRATE), 0, 0, 0);
    // The new crate is back in Cargo through its blueprint, although the earlier one with the same
    // ID had been taken out.
    M()->HideGroup(H("Cargo"));
    EXPECT_FALSE(M()->IsAttachmentAttached(BP_CRATE));
    EXPECT_FALSE(M()->IsAttachmentAttached(PHYSICALOBJECT_ATTACHMENTMANAGER_BP_HAT));
    M()->UnhideGroup(H("Cargo"));
    EXPECT_TRUE(M()->IsAttachmentAttached(BP_CRATE));
    // For a skin the state is the hash of a blueprint parameter: the hat's Red holds 0xEDED, and
    // that becomes its skin.
    M()->SetGroupState(H("Cargo"), H("Red"), 0);
    EXPECT_EQ(m_xSystems.m_pxLastAnimation->m_auSkins[0], 0xEDEDu) << "the skin swaps to the named parameter";
    // Hung on the hat's own animation, which has no markers: the crate falls off.
    M()->SetGroupParent(H("Heavy"), PHYSICALOBJECT_ATTACHMENTMANAGER_BP_HAT);
    EXPECT_FALSE(M()->IsAttachmentAttached(BP_CRATE));
    // Adding the marker relinks nothing by itself. Unhiding tries again, and the target is now the
    // hat's animation instead of the owner's.
    m_xSystems.m_pxLastAnimation->m_xMarkers.insert(MARKER);
    M()->UnhideAttachment(BP_CRATE);
    EXPECT_EQ(m_xSystems.Carrier(M()->GetAttachmentObject(BP_CRATE))->m_pxTarget, m_xSystems.m_pxLastAnimation);
}

TEST_F(AttachmentTest, WholeGroupsAreRemovedDetachedAndTransferredWithEachMemberDeletedOnce)
{
    // Every member's only group is the one handled, so each deletion empties it.
    for (u32 u = 0; u < 3; ++u)
    {
        // One blueprint can serve several attachments as long as their IDs differ.
        M()->CreateAttachment(BP(PHYSICALOBJECT_ATTACHMENTMANAGER_BP_HAT), 0x10 + u, 0, 0);
        M()->AddToGroup(0x10 + u, H("Solo"));
        // The blueprint had put the hat in Cargo. Once it leaves, Solo is its only group, so Solo
        // itself disappears while RemoveGroup is still working through the members.
        M()->RemoveFromGroup(0x10 + u, H("Cargo"));
    }
    EXPECT_TRUE(M()->RemoveGroup(H("Solo")));
    EXPECT_EQ(M()->GetNumAttachments(), 0u);
    EXPECT_EQ(M()->GetNumGroups(), 0u);
    EXPECT_FALSE(M()->RemoveGroup(H("Solo")));

    M()->CreateAttachment(BP(BP_CRATE), 0, 0, 0);
    M()->CreateAttachment(BP(PHYSICALOBJECT_ATTACHMENTMANAGER_BP_HAT), 0, 0, 0);
    // The velocity is passed on to the free container. The hat is a skin and makes none, so two
    // members give one record.
    EXPECT_TRUE(M()->DetachGroup(H("Cargo"), Kelto_Vector_3(0, 0, 5)));
    EXPECT_EQ(M()->GetNumAttachments(), 0u);
    EXPECT_EQ(M()->GetNumGroups(), 0u) << "the crate's other group emptied too";
    ASSERT_EQ(m_xSystems.m_axCreated.size(), 1u);
    EXPECT_EQ(m_xSystems.m_axCreated[0].xVelocity, Kelto_Vector_3(0, 0, 5));
    EXPECT_EQ(m_xSystems.m_xLog.uCarriersAlive, 0u);
}

TEST_F(AttachmentTest, TransferringAGroupRecreatesItsMembersOnTheTargetAndKeepsHiddenOnesHidden)
{
    Owner* pxTarget = new Owner(30002);
    M()->CreateAttachment(BP(BP_CRATE), 0, 0, 0);
    M()->CreateAttachment(BP(PHYSICALOBJECT_ATTACHMENTMANAGER_BP_HAT), 0, 0, 0);
    M()->CreateAttachment(BP(PHYSICALOBJECT_ATTACHMENTMANAGER_BP_HAT), 0x55, 0, 0);
    M()->AddToGroup(0x55, H("Cargo"));
    M()->HideAttachment(PHYSICALOBJECT_ATTACHMENTMANAGER_BP_HAT);

    // Without a manager on the target the members are only dropped.
    Owner* pxBare = new Owner(30003);
    // Spare holds only the crate, so this transfer leaves both hats where they are for the next
    // one.
    M()->AddToGroup(BP_CRATE, H("Spare"));
    EXPECT_TRUE(M()->TransferGroup(H("Spare"), pxBare, false));
    EXPECT_EQ(pxBare->FindAttachmentManager(), nullptr);
    EXPECT_FALSE(M()->HasAttachment(BP_CRATE));
    // The blueprint puts the new crate back in Cargo, ready to be transferred with the hats.
    M()->CreateAttachment(BP(BP_CRATE), 0, 0, 0);

    // This call creates the target's manager; without one the members would be dropped, as they
    // were for pxBare.
    Manager* pxTargetManager = pxTarget->GetAttachmentManager();
    EXPECT_TRUE(M()->TransferGroup(H("Cargo"), pxTarget, false));
    EXPECT_EQ(M()->GetNumAttachments(), 0u);
    EXPECT_EQ(M()->GetNumGroups(), 0u);
    EXPECT_TRUE(pxTargetManager->IsAttachmentAttached(BP_CRATE));
    EXPECT_TRUE(pxTargetManager->HasAttachment(PHYSICALOBJECT_ATTACHMENTMANAGER_BP_HAT));
    EXPECT_FALSE(pxTargetManager->IsAttachmentAttached(PHYSICALOBJECT_ATTACHMENTMANAGER_BP_HAT)) << "hidden here, hidden there";
    // The transfer finds the blueprint through the attachment's ID. The crate and the first hat
    // have their blueprint's hash as ID and are found, while this hat was created under 0x55.
    EXPECT_FALSE(pxTargetManager->HasAttachment(0x55)) << "an ID that names no blueprint is dropped";
    EXPECT_EQ(pxTargetManager->FindGroup(H("Cargo"))->GetNumMembers(), 2u);

    // With show-all the hidden member shows on the target.
    pxTargetManager->HideAttachment(BP_CRATE);
    Owner* pxThird = new Owner(30004);
    Manager* pxThirdManager = pxThird->GetAttachmentManager();
    // Both members are hidden at this point: the hat arrived hidden, and the crate was hidden just
    // above.
    EXPECT_TRUE(pxTargetManager->TransferGroup(H("Cargo"), pxThird, true));
    EXPECT_TRUE(pxThirdManager->IsAttachmentAttached(BP_CRATE));
    EXPECT_TRUE(pxThirdManager->IsAttachmentAttached(PHYSICALOBJECT_ATTACHMENTMANAGER_BP_HAT));
}

TEST_F(AttachmentTest, DeletingTheOwnerDeletesEveryAttachmentAndItsAnimationAfterItsCarrier)
{
    // Declared in the test so that it outlives the owner. The base class deletes the attachments
    // after ~Owner has already destroyed m_xAnimation, so they must not be linked to that one.
    AnimationDouble xLonger;
    xLonger.m_xMarkers = {MARKER};
    m_pxOwner->SetSkin(&xLonger);
    // Keeps ~Owner from removing the attachments first, so the test exercises the cleanup that
    // comes with the base class and its manager.
    m_pxOwner->m_bLeaveToManager = true;
    M()->CreateAttachment(BP(PHYSICALOBJECT_ATTACHMENTMANAGER_BP_BADGE), 0, 0, 0);
    M()->CreateAttachment(BP(BP_CRATE), 0, 0, 0);
    M()->CreateAttachment(BP(PHYSICALOBJECT_ATTACHMENTMANAGER_BP_HAT), 0, 0, 0);
    // Only the hat makes an animation: the badge switches an element of the owner's skin, and the
    // crate is a container.
    EXPECT_EQ(m_xSystems.m_xLog.uAnimationsAlive, 1u);
    M()->Update();
    m_pxOwner->Update();
    m_pxOwner->PreDestructionShutdown();
    delete m_pxOwner;
    // Cleared so that nothing reaches the deleted owner through the fixture.
    m_pxOwner = nullptr;
    EXPECT_EQ(m_xSystems.m_xLog.uCarriersAlive, 0u);
    EXPECT_EQ(m_xSystems.m_xLog.uAnimationsAlive, 0u);
    EXPECT_FALSE(m_xSystems.m_xLog.bAnimationDeletedUnderLink);
    // The element concerned is 4, which creating the badge had switched on.
    EXPECT_TRUE(xLonger.m_xElementsOn.empty()) << "an attached element is switched off";
}
