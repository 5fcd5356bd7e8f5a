/*
 * Builds attachments that hold a container instance and checks when they create, move, draw and
 * release it, then tests the container system's external movement list, filters and visitors
 * directly. The fixture swaps the registry's client creators for one returning a recording part,
 * so whatever an attachment does to its instance lands in one static log. Data also flows the
 * other way: a test writes a mask, counters or a physics type into the log to shape the next part.
 * The mask and counters must be set before the attachment builds, because the part takes them
 * while it is being created.
 */
#include "kelto/independent/animation/kelto_animationattachment_containerinstance.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_containerinstance_operation.h"
#include "kelto/independent/animation/kelto_hierarchy.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/maths/kelto_los_records.h"
#include "kelto/independent/core/resources/kelto_resourcesystem.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance.h"
#include "kelto/independent/entity/container/kelto_container.h"
#include "kelto/independent/entity/container/kelto_container_system.h"
#include "kelto/independent/entity/container/kelto_containerregistry.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"
#include "support/kelto_test_markerskin.h"

namespace
{

const u32 ACI_HASH_MESH = 0x51A79EB0u;
const u32 ACI_HASH_COLLECTION = 0x51A79EB1u;
// SetUp adds no definition under this hash, so building from it takes the failure path. The report
// expected there prints it in lower-case hex.
const u32 ACI_HASH_UNLOADED = 0x51A79EB2u;
const u32 ACI_BANK = 0x51A79EB3u;
const u32 ACI_MARKER_A = 0x51A79EB4u;
const u32 ACI_MARKER_B = 0x51A79EB5u;
// Given to each attachment in the fixture's tests, and checked when it comes back in the creation
// record that AciPart::Initialise receives.
const u32 ACI_OWNER = 9960;

// What the attachment did to the instances it held, across their lives.
struct AciLog
{
    // Only ever counts up. Created minus destroyed is the number of parts alive, which Live()
    // returns.
    int iCreated = 0;
    int iDestroyed = 0;
    int iMoves = 0;
    int iRenders = 0;
    int iImpulses = 0;
    int iDisableEvents = 0;
    bool bPhysicsDisabled = false;
    // Held by value, so it can still be compared after the instance that received it is gone.
    Kelto_Container_InputState xLastInputState;
    Kelto_Vector_3 xLastMove = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    // What new instances report and are.
    u32 auCounters[5] = {0, 0, 0, 0, 0};
    // Read on each call to GetPhysicsObjectType, whereas the mask is copied in the constructor and
    // the counters in Initialise.
    s32 iPhysicsType = -1;
    Kelto_ContainerTraversalMask xMask;
};
// One log for the whole process, returned by reference. SetUp assigns a fresh AciLog over it,
// which also puts back the defaults that a test changed.
AciLog& AciLogOf()
{
    static AciLog s_xLog;
    return s_xLog;
}

// Stands in for the real instance classes. SetInputState and Initialise run the base version and
// then record or add to it. Moving, drawing, disabling physics and impulses are only counted or
// noted and do not reach the base.
class AciPart : public Kelto_ClientContainerInstance
{
public:
    AciPart(const Kelto_Container* pxDefinition, Kelto_ContainerInterface_ClientInstance* pxInterface,
            Kelto_ClientContainerInstance* pxParent)
        : Kelto_ClientContainerInstance(pxDefinition, pxInterface, pxParent)
    {
        ++AciLogOf().iCreated;
        // A copy, so changing the log's mask later affects only parts built afterwards.
        SetTraversalMask(AciLogOf().xMask);
        // Each part gets the root's ID whatever its parent is. That fits the definitions used
        // here, to which AddDefinition adds no children.
        SetUniqueID(uKELTO_CONTAINER_UNIQUE_ID_ROOT);
    }
    ~AciPart() override { ++AciLogOf().iDestroyed; }
    s32 GetPhysicsObjectType() const override { return AciLogOf().iPhysicsType; }
    void SetInputState(const Kelto_Container_InputState& xState) override
    {
        Kelto_ClientContainerInstance::SetInputState(xState);
        AciLogOf().xLastInputState = xState;
    }
    void Initialise(Kelto_ClientContainerInstance* pxParent, Kelto_ClientContainerInstance_CreationRecord& rxRecord) override
    {
        Kelto_ClientContainerInstance::Initialise(pxParent, rxRecord);
        // Runs inside the attachment's build, so a wrong owner fails whichever test caused the
        // build and lets it carry on.
        EXPECT_EQ(rxRecord.m_uOwnerGuid, ACI_OWNER);
        // Written after the base call, so these are the values the record holds when Initialise
        // returns to its caller.
        for (u32 u = 0; u < 5; ++u)
            rxRecord.m_auCounters[u] = AciLogOf().auCounters[u];
    }
    void MoveAndUpdate(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3&, bool) override
    {
        ++AciLogOf().iMoves;
        AciLogOf().xLastMove = xPosition;
    }
    void Render(u32, const Kelto_ContainerInstanceFilter&) override { ++AciLogOf().iRenders; }
    void SetPhysicsDisabled(bool bDisabled) override
    {
        ++AciLogOf().iDisableEvents;
        AciLogOf().bPhysicsDisabled = bDisabled;
    }
    void ApplyLinearImpulse(const Kelto_Vector_3&, const Kelto_Vector_3&, f32, u32, u32) override
    {
        ++AciLogOf().iImpulses;
    }
};

// Has the signature the registry expects of a creator. The part is handed over as a raw pointer,
// and the Live() checks show whether its holder destroys it.
Kelto_ClientContainerInstance* AciCreatePart(const Kelto_Container* pxDefinition,
                                             Kelto_ContainerInterface_ClientInstance* pxInterface,
                                             Kelto_ClientContainerInstance* pxParent)
{
    return new AciPart(pxDefinition, pxInterface, pxParent);
}

// Builds a state whose count is the length of the list. AciState({0, 5}) has count 2, with 0 at
// index 0 and 5 at index 1. The count is set first, so each index written lies below it.
Kelto_Container_InputState AciState(std::initializer_list<u32> auValues)
{
    Kelto_Container_InputState xState;
    xState.SetCount((u32)auValues.size());
    u32 u = 0;
    for (u32 uValue : auValues)
        xState.SetInput(u++, uValue);
    return xState;
}

// Each test starts with a cleared log, two known definitions and the recording creators in place
// of the registered ones.
class ContainerInstanceAttachmentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AciLogOf() = AciLog();
        // Definitions left by an earlier test would still be found by hash. An empty set also lets
        // the AddContainer check below mean what it says.
        Kelto_Container_System::GetSet().Clear();
        Kelto_Resource_System::CreateResourceBank(ACI_BANK, "Container attachment tests", 3);
        Kelto_Resource_System::SetCurrentResourceBank(ACI_BANK);
        for (u32 u : {KeltoContainerClass_Mesh, KeltoContainerClass_Collection})
        {
            // The old creator is saved before it is replaced, as TearDown has nothing else to
            // restore from.
            m_apfnClient[u] = Kelto_ContainerRegistry::GetClientInstanceCreator(u);
            Kelto_ContainerRegistry::RegisterClientInstance(u, &AciCreatePart, true);
        }
        // The ASSERT macros in this helper return from the helper only. SetUp carries on after a
        // failure, although the test is already marked as failed.
        AddDefinition(KeltoContainerClass_Mesh, ACI_HASH_MESH);
        AddDefinition(KeltoContainerClass_Collection, ACI_HASH_COLLECTION);
        m_xClock.StepFrames(1);
    }
    void TearDown() override
    {
        // The registry is shared by the process, so without this later tests would get AciPart
        // instances from these two classes.
        for (u32 u : {KeltoContainerClass_Mesh, KeltoContainerClass_Collection})
            Kelto_ContainerRegistry::RegisterClientInstance(u, m_apfnClient[u], true);
        Kelto_Resource_System::DestroyResourceBank(ACI_BANK);
        Kelto_Container_System::GetSet().Clear();
        Kelto_Container_System::Reset();
    }
    static void AddDefinition(u32 uClassification, u32 uHash)
    {
        Kelto_Container* px = Kelto_ContainerRegistry::CreateContainer(uClassification);
        ASSERT_NE(px, nullptr);
        px->SetHash(uHash);
        ASSERT_TRUE(Kelto_Container_System::AddContainer(px));
    }
    // Returns a reference that lasts for the whole test body. The vector stores pointers, so a
    // second call may regrow it without moving the animation returned by the first.
    Kelto_Animation& Make(const Kelto_Hierarchy* pxSkin)
    {
        m_apxAnimations.emplace_back(new Kelto_Animation(pxSkin->GetHashID()));
        return *m_apxAnimations.back();
    }
    int Live() const { return AciLogOf().iCreated - AciLogOf().iDestroyed; }

    Kelto_TestClock m_xClock;
    // Indexed directly by class number and sized one past Collection. Swapping the creator of a
    // higher-numbered class needs a larger array.
    Kelto_ContainerRegistry::ClientInstanceCreator m_apfnClient[KeltoContainerClass_Collection + 1] = {};
    std::vector<std::unique_ptr<Kelto_Animation>> m_apxAnimations;
};

TEST_F(ContainerInstanceAttachmentTest, OffInputStatesBuildNothingAndAnotherStateBuilds)
{
    const u32 uOff = Kelto_ContainerInstance_Operations::GetOffHash();
    // Pins the number itself, so a change to the hash shows up here and not only as odd behaviour
    // in the cases below.
    EXPECT_EQ(uOff, 109935u);
    // Three ways of being off: a zero, the off hash, and a mixture of both. In each state every
    // value is one of the two.
    const Kelto_Container_InputState axOff[] = {AciState({0}), AciState({uOff}), AciState({0, uOff, 0})};
    for (const Kelto_Container_InputState& xOff : axOff)
    {
        // Declared before the attachment, so it is destroyed after it and the attachment's own
        // destruction still falls within the capture.
        Kelto_TestAssertCapture xReports;
        Kelto_AnimationAttachment_ContainerInstance xAttachment(ACI_HASH_MESH, xOff, ACI_OWNER);
        EXPECT_EQ(xAttachment.GetClientInstance(), nullptr);
        EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();

        // One value switched to another state's hash builds it, with that input state.
        Kelto_Container_InputState xOn = xOff;
        // Only the last value changes. {0, off, 0} becomes {0, off, open}, which shows that a
        // single value that is not off is enough to build.
        xOn.SetInput(xOn.GetCount() - 1, Kelto_GetHashID("open"));
        xAttachment.SetInputState(xOn);
        ASSERT_NE(xAttachment.GetClientInstance(), nullptr);
        EXPECT_EQ(AciLogOf().xLastInputState, xOn);
        // Read after SetInputState has returned, so this checks that the static flag is not left
        // raised by the build.
        EXPECT_FALSE(Kelto_ClientContainerInstance::IsStateTransition());
        // The link between interface and instance has to hold both ways: going from the instance
        // to its interface and back gives the same instance.
        EXPECT_EQ(xAttachment.GetClientInstance()->GetInterface()->GetInstance(), xAttachment.GetClientInstance());

        // Off again releases it.
        xAttachment.SetInputState(xOff);
        EXPECT_EQ(xAttachment.GetClientInstance(), nullptr);
        EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
    }
    EXPECT_EQ(Live(), 0);

    // A hash the container system does not know leaves it empty, reported once; setting the
    // same input state again does nothing at all.
    Kelto_TestAssertCapture xReports;
    // 7 is neither zero nor the off hash, so the attachment does try to build and fails at the
    // lookup.
    Kelto_AnimationAttachment_ContainerInstance xUnknown(ACI_HASH_UNLOADED, AciState({7}), ACI_OWNER);
    EXPECT_EQ(xUnknown.GetClientInstance(), nullptr);
    EXPECT_TRUE(xReports.Has("Failed to create container instance (0x51a79eb2)")) << xReports.Text();
    // Drops the first failure's report, so the count below covers only the repeated call. A second
    // attempt to build would report again.
    xReports.Clear();
    xUnknown.SetInputState(AciState({7}));
    EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
    EXPECT_EQ(Kelto_Container_System::FindContainer(ACI_HASH_MESH)->GetNumInstances(), 0u);
}

// Hiding destroys the instance while the attachment remembers its input state and physics setting,
// and showing it again applies both to a new instance.
TEST_F(ContainerInstanceAttachmentTest, HidingReleasesAndShowingRebuildsWithPhysicsStillDisabled)
{
    const Kelto_Container_InputState xOn = AciState({Kelto_GetHashID("open"), 0});
    Kelto_AnimationAttachment_ContainerInstance xAttachment(ACI_HASH_MESH, xOn, ACI_OWNER);
    ASSERT_NE(xAttachment.GetClientInstance(), nullptr);
    EXPECT_EQ(Kelto_Container_System::FindContainer(ACI_HASH_MESH)->GetNumInstances(), 1u);
    xAttachment.SetPhysicsDisabled(true);
    EXPECT_EQ(AciLogOf().iDisableEvents, 1);
    xAttachment.SetPhysicsDisabled(true);
    EXPECT_EQ(AciLogOf().iDisableEvents, 1) << "an unchanged value sends nothing";

    xAttachment.SetHidden(true);
    EXPECT_EQ(xAttachment.GetClientInstance(), nullptr);
    EXPECT_EQ(Live(), 0);
    // The definition keeps its own count of instances, which must fall along with the part or the
    // container would look in use.
    EXPECT_EQ(Kelto_Container_System::FindContainer(ACI_HASH_MESH)->GetNumInstances(), 0u);
    // An input state set while hidden is kept for later, and builds nothing now.
    const Kelto_Container_InputState xOther = AciState({Kelto_GetHashID("broken"), 0});
    xAttachment.SetInputState(xOther);
    EXPECT_EQ(Live(), 0);

    // The log still says true from the first instance. Without this reset the last physics check
    // would pass even if the new part were never told.
    AciLogOf().bPhysicsDisabled = false;
    xAttachment.SetHidden(false);
    ASSERT_NE(xAttachment.GetClientInstance(), nullptr);
    EXPECT_EQ(xAttachment.GetClientInstance()->GetContainerHash(), ACI_HASH_MESH);
    EXPECT_EQ(xAttachment.GetHolder().GetInputState(), xOther);
    EXPECT_EQ(AciLogOf().xLastInputState, xOther);
    // One event came from the first SetPhysicsDisabled call and one from the rebuild. The repeated
    // call and the hiding added none.
    EXPECT_EQ(AciLogOf().iDisableEvents, 2);
    EXPECT_TRUE(AciLogOf().bPhysicsDisabled) << "the new instance is told physics is off";
    EXPECT_EQ(Live(), 1);
}

TEST_F(ContainerInstanceAttachmentTest, SmallMovesAreIgnoredAndRenderPassesFiltered)
{
    Kelto_AnimationAttachment_ContainerInstance xAttachment(ACI_HASH_MESH, AciState({1}), ACI_OWNER);
    ASSERT_NE(xAttachment.GetClientInstance(), nullptr);
    const Kelto_Matrix_3x3 xIdentity(1, 0, 0, 0, 1, 0, 0, 0, 1);
    // The cast gives the test direct use of UpdateTransform, so it can feed exact steps without
    // linking the attachment to an animation.
    Kelto_AnimationAttachment_ContainerInstanceHolder& rxHolder =
        const_cast<Kelto_AnimationAttachment_ContainerInstanceHolder&>(xAttachment.GetHolder());
    // The first transform goes through and makes the count 1, which is the base for the figures in
    // the table below.
    rxHolder.UpdateTransform(Kelto_Vector_3(1.0f, 0.0f, 0.0f), xIdentity);
    EXPECT_EQ(AciLogOf().iMoves, 1);
    struct Move
    {
        f32 fStep;
        bool bTurn;
        int iMoves;
    };
    // Counts are running totals. A step of 0.0005 is dropped, and the next, 0.002, is sent. A turn
    // without a step is sent too, and repeating that same transform is not.
    const Move axMoves[] = {{0.0005f, false, 1}, {0.002f, false, 2}, {0.0f, true, 3}, {0.0f, false, 3}};
    Kelto_Vector_3 xAt(1.0f, 0.0f, 0.0f);
    Kelto_Matrix_3x3 xTurn = xIdentity;
    for (const Move& m : axMoves)
    {
        // Steps add up: y is 0.0005 after the first row and 0.0025 after the second, where it
        // stays.
        xAt.y += m.fStep;
        // A quarter turn about z. xTurn keeps it for the last row, so that row repeats both
        // position and orientation.
        if (m.bTurn)
            xTurn = Kelto_Matrix_3x3(0, 1, 0, -1, 0, 0, 0, 0, 1);
        rxHolder.UpdateTransform(xAt, xTurn);
        EXPECT_EQ(AciLogOf().iMoves, m.iMoves) << m.fStep;
    }

    struct Pass
    {
        u32 uFlags;
        int iRenders;
    };
    // Running totals again. 0x2000000 alone draws nothing, while 0x1000000 alone, both together
    // and no flags at all each add one render.
    const Pass axPasses[] = {{0x2000000u, 0}, {0x1000000u, 1}, {0x3000000u, 2}, {0u, 3}};
    for (const Pass& p : axPasses)
    {
        xAttachment.Render(xAt, xTurn, p.uFlags);
        EXPECT_EQ(AciLogOf().iRenders, p.iRenders) << std::hex << p.uFlags;
    }
    // An instance whose first mask is on without bit 1 is not drawn by this pass.
    AciLogOf().xMask.m_uEvents = 0x1u;
    AciLogOf().xMask.m_bEventsValid = true;
    // Has to be built after the log's mask is set, because the part copies it in its constructor.
    // The first attachment's part keeps its old mask.
    Kelto_AnimationAttachment_ContainerInstance xFiltered(ACI_HASH_MESH, AciState({1}), ACI_OWNER);
    xFiltered.Render(xAt, xTurn, 0);
    EXPECT_EQ(AciLogOf().iRenders, 3);
}

TEST_F(ContainerInstanceAttachmentTest, LineTestsExternalMovementAndImpulses)
{
    // The fourth counter makes it take part in line tests; physics type 2 moves under outside control.
    AciLogOf().auCounters[3] = 1;
    AciLogOf().iPhysicsType = 2;
    // The tests compare against this starting value and do not assume that the list is empty.
    const u32 uBefore = Kelto_Container_System::GetNumExternalMovement();
    {
        Kelto_TestAssertCapture xReports;
        Kelto_AnimationAttachment_ContainerInstance xAttachment(ACI_HASH_MESH, AciState({1}), ACI_OWNER);
        ASSERT_NE(xAttachment.GetClientInstance(), nullptr);
        EXPECT_TRUE(xAttachment.IsLineOfSightTested());
        EXPECT_EQ(xAttachment.GetHolder().GetNumExternalMovement(), 1);
        EXPECT_EQ(Kelto_Container_System::GetNumExternalMovement(), uBefore + 1);

        Kelto_LOS_InputData xQuery(Kelto_Vector_3(0, 0, 0), Kelto_Vector_3(1, 0, 0), ACI_OWNER);
        Kelto_LOS_Result xResult;
        xResult.Initialise(10.0f);
        // Taking part in line tests does not imply a hit. Here the call returns false and the
        // result still names no entity.
        EXPECT_FALSE(xAttachment.TestLineOfSight(Kelto_Vector_3(0, 0, 0), Kelto_Matrix_3x3(1, 0, 0, 0, 1, 0, 0, 0, 1),
                                                 xQuery, xResult));
        EXPECT_EQ(xResult.m_uEntityHit, 0u);

        // Off the server an impulse is refused.
        xAttachment.ApplyLinearImpulseFromMsg(Kelto_Vector_3(0, 1, 0), Kelto_Vector_3(0, 0, 0), 1.0f, 0, 0);
        EXPECT_EQ(AciLogOf().iImpulses, 0);
        EXPECT_TRUE(xReports.Has("Only server can call ApplyLinearImpulseFromMsg!"));

        // A rebuild for another state registers again, once.
        xAttachment.SetInputState(AciState({2}));
        EXPECT_EQ(xAttachment.GetHolder().GetNumExternalMovement(), 1);
        EXPECT_EQ(Kelto_Container_System::GetNumExternalMovement(), uBefore + 1);
        xAttachment.SetHidden(true);
        EXPECT_FALSE(xAttachment.IsLineOfSightTested());
        EXPECT_EQ(Kelto_Container_System::GetNumExternalMovement(), uBefore);
        // Shown again so that the scope ends with a live, registered part. The checks after the
        // brace then cover the attachment's destructor, as hiding has already been checked.
        xAttachment.SetHidden(false);
        xReports.Clear();
    }
    EXPECT_EQ(Kelto_Container_System::GetNumExternalMovement(), uBefore);
    EXPECT_EQ(Live(), 0);
}

// Both kinds move from one animation and marker to another. The marker kind must keep its
// instance, while the bone kind must drop it and build one more.
TEST_F(ContainerInstanceAttachmentTest, RelinkingKeepsTheMarkerKindsInstanceAndRebuildsTheBoneKinds)
{
    Kelto_Animation& rxFirst = Make(Kelto_TestMarkerSkin("aci_first", ACI_MARKER_A, Kelto_Maths::ZeroVector3));
    Kelto_Animation& rxSecond = Make(Kelto_TestMarkerSkin("aci_second", ACI_MARKER_B, Kelto_Maths::ZeroVector3));

    Kelto_AnimationAttachment_ContainerInstance xMarker(ACI_HASH_MESH, AciState({1}), ACI_OWNER);
    ASSERT_TRUE(xMarker.LinkToAnimation(&rxFirst, ACI_MARKER_A, false));
    Kelto_ClientContainerInstance* pxHeld = xMarker.GetClientInstance();
    ASSERT_NE(pxHeld, nullptr);
    // The pointer comparison alone would not prove that the instance was kept, since a new part
    // could be allocated at the old address. An unchanged creation count settles it.
    const int iCreated = AciLogOf().iCreated;
    ASSERT_TRUE(xMarker.Relink(&rxSecond, ACI_MARKER_B, false));
    EXPECT_EQ(xMarker.GetClientInstance(), pxHeld);
    EXPECT_EQ(AciLogOf().iCreated, iCreated);

    Kelto_AnimationAttachment_BoneContainerInstance xBone(ACI_HASH_MESH, AciState({1}), ACI_OWNER);
    ASSERT_TRUE(xBone.LinkToAnimation(&rxFirst, ACI_MARKER_A, false));
    // Taken after the first link, so the differences below belong to Relink alone: one part
    // created and one destroyed.
    const int iBoneCreated = AciLogOf().iCreated;
    const int iBoneDestroyed = AciLogOf().iDestroyed;
    ASSERT_TRUE(xBone.Relink(&rxSecond, ACI_MARKER_B, false));
    ASSERT_NE(xBone.GetClientInstance(), nullptr);
    EXPECT_EQ(AciLogOf().iCreated, iBoneCreated + 1);
    EXPECT_EQ(AciLogOf().iDestroyed, iBoneDestroyed + 1);

    // Unlinked, neither holds an instance; the type IDs tell the kinds apart.
    xMarker.Unlink();
    xBone.Unlink();
    EXPECT_EQ(xMarker.GetClientInstance(), nullptr);
    EXPECT_EQ(xBone.GetClientInstance(), nullptr);
    EXPECT_EQ(xMarker.GetTypeID(), 0x61391646u);
    EXPECT_EQ(xBone.GetTypeID(), 0x6E7B1236u);
    EXPECT_EQ(Kelto_AnimationAttachment_ContainerInstance::GetStaticTypeID(), xMarker.GetTypeID());
    // Both attachments are still in scope, so it is Unlink and not their destructors that brings
    // the count to zero.
    EXPECT_EQ(Live(), 0);
}

// Inherits the base constructors and counts its calls, so a test can see how many updates reached
// this part.
class AciMovedPart : public Kelto_ClientContainerInstance
{
public:
    using Kelto_ClientContainerInstance::Kelto_ClientContainerInstance;
    void OnExternalMovement() override { ++m_iCalls; }
    int m_iCalls = 0;
};

TEST(ContainerExternalMovement, RegisteredPartsAreCalledEachUpdateUntilTheyGo)
{
    // This test has no fixture, so it clears the system's state itself; the exact totals below
    // depend on that.
    Kelto_Container_System::Reset();
    Kelto_ContainerInterface_ClientInstance xInterface;
    // Constructing an interface is enough for the system to find it by its handle, which the
    // identifiers below rely on.
    EXPECT_EQ(Kelto_Container_System::FindInterface(xInterface.GetHandle()), &xInterface);
    // On the heap because it is deleted halfway through, while the other part lives on the stack
    // until the end.
    auto* pxPart = new AciMovedPart(nullptr, &xInterface, nullptr);
    pxPart->SetUniqueID(0x0102u);
    AciMovedPart xOther(nullptr, &xInterface, nullptr);
    xOther.SetUniqueID(0x01u);
    // Names the part by interface handle and unique ID, not by pointer, so the identifier can
    // still be used for queries after the part is deleted.
    Kelto_ContainerInstanceIdentifier xPart{xInterface.GetHandle(), 0x0102u, 0};
    Kelto_ContainerInstanceIdentifier xOtherID{xInterface.GetHandle(), 0x01u, 0};
    EXPECT_TRUE(Kelto_Container_System::RegisterForExternalMovement(xPart));
    EXPECT_TRUE(Kelto_Container_System::RegisterForExternalMovement(xPart)) << "already registered";
    EXPECT_TRUE(Kelto_Container_System::RegisterForExternalMovement(xOtherID));
    // Three calls succeeded but only two entries exist, since registering the same part twice is
    // accepted without a second entry.
    EXPECT_EQ(Kelto_Container_System::GetNumExternalMovement(), 2u);

    Kelto_Container_System::UpdateExternalMovement();
    EXPECT_EQ(pxPart->m_iCalls, 1);
    EXPECT_EQ(xOther.m_iCalls, 1);
    // A part that has gone is dropped quietly at the next update; the other goes on.
    delete pxPart;
    Kelto_Container_System::UpdateExternalMovement();
    EXPECT_EQ(xOther.m_iCalls, 2);
    EXPECT_FALSE(Kelto_Container_System::IsRegisteredForExternalMovement(xPart));
    EXPECT_TRUE(Kelto_Container_System::UnregisterForExternalMovement(xOtherID));
    // The entry went with the call above, so a second removal finds nothing and says so by
    // returning false.
    EXPECT_FALSE(Kelto_Container_System::UnregisterForExternalMovement(xOtherID));
    EXPECT_EQ(Kelto_Container_System::GetNumExternalMovement(), 0u);
}

// ---------------------------------------------------------------------------------------------
// Filters, input states and visitors

Kelto_ContainerInstanceFilter AciFilter(u32 uMaskA, u32 uMaskB, bool bEnableA, bool bEnableB)
{
    // The arguments are both masks, then both flags: A is the events pair and B the kinds pair. A
    // mask counts only when its flag is set.
    Kelto_ContainerInstanceFilter xFilter;
    xFilter.m_uEvents = uMaskA;
    xFilter.m_uKinds = uMaskB;
    xFilter.m_bEventsValid = bEnableA;
    xFilter.m_bKindsValid = bEnableB;
    return xFilter;
}

TEST(ContainerInstanceOperation, FiltersAcceptUnlessBothEnableAMaskTheyDoNotShare)
{
    struct Case
    {
        Kelto_ContainerInstanceFilter xInstance;
        Kelto_ContainerInstanceFilter xQuery;
        bool bAccepted;
    };
    const Kelto_ContainerInstanceFilter xQueryA2 = AciFilter(2, 0, true, false);
    // Each mask is judged separately. 0x3 and 2 share a bit and pass; 0x1 and 2 share none and
    // fail, unless one side's flag is off. With both pairs enabled both must pass: events share 2,
    // but kinds 0x4 against 0x8 refuse, while 0x4 against 0xC accept.
    const Case axCases[] = {
        {AciFilter(0x3, 0, true, false), xQueryA2, true},
        {AciFilter(0x1, 0, true, false), xQueryA2, false},
        {AciFilter(0x1, 0, false, false), xQueryA2, true},
        {AciFilter(0x1, 0x4, false, true), xQueryA2, true},
        {AciFilter(0x2, 0x4, true, true), AciFilter(2, 0x8, true, true), false},
        {AciFilter(0x2, 0x4, true, true), AciFilter(2, 0xC, true, true), true},
        {AciFilter(0, 0, false, false), AciFilter(0, 0, false, false), true},
    };
    for (const Case& c : axCases)
        EXPECT_EQ(Kelto_ContainerInstanceOperation::TestFilter(c.xInstance, c.xQuery), c.bAccepted)
            << c.xInstance.m_uEvents << "/" << c.xInstance.m_bEventsValid << " vs " << c.xQuery.m_uEvents;
}

TEST(ContainerInstanceOperation, InputStatesCompareBelowTheirCountAndAreOffWhenEveryValueIs)
{
    Kelto_Container_InputState xA = AciState({5, 6});
    Kelto_Container_InputState xB = AciState({5, 6, 7});
    // Lowering the count leaves xB with the same two leading values as xA, although it was filled
    // with three.
    xB.SetCount(2);
    EXPECT_TRUE(xA == xB) << "a value beyond the count does not count";
    xB.SetCount(3);
    EXPECT_TRUE(xA != xB);

    const u32 uOff = Kelto_GetHashID("off");
    EXPECT_TRUE(Kelto_ContainerInstance_Operations::IsOff(AciState({0})));
    EXPECT_TRUE(Kelto_ContainerInstance_Operations::IsOff(AciState({uOff, 0, uOff})));
    EXPECT_FALSE(Kelto_ContainerInstance_Operations::IsOff(AciState({uOff, 5})));
    // A value beyond the count is not looked at.
    Kelto_Container_InputState xShort = AciState({0, 5});
    xShort.SetCount(1);
    EXPECT_TRUE(Kelto_ContainerInstance_Operations::IsOff(xShort));
}

// A tree of one root and two children, the second of which has an animation.
class AciTreePart : public Kelto_ClientContainerInstance
{
public:
    using Kelto_ClientContainerInstance::Kelto_ClientContainerInstance;
    u32 GetNumChildren() const override { return (u32)m_apxChildren.size(); }
    // Has no range check, so the index must be below GetNumChildren().
    Kelto_ClientContainerInstance* GetChild(u32 u) const override { return m_apxChildren[u]; }
    Kelto_Animation* GetAnimation() override
    {
        // Lets a test tell whether a walk reached this part, even when the part had no animation
        // to give.
        ++m_iAsked;
        return m_pxAnimation;
    }
    // Plain pointers that are not owned; the test keeps the parts on its stack.
    std::vector<Kelto_ClientContainerInstance*> m_apxChildren;
    Kelto_Animation* m_pxAnimation = nullptr;
    int m_iAsked = 0;
};

TEST(ContainerInstanceOperation, FindAnimationStopsAtTheFirstPartThatHasOne)
{
    AciTreePart xRoot(nullptr, nullptr, nullptr);
    AciTreePart xFirst(nullptr, nullptr, &xRoot);
    AciTreePart xSecond(nullptr, nullptr, &xRoot);
    AciTreePart xThird(nullptr, nullptr, &xRoot);
    // Passing the root as parent does not fill this list, and the walk sees only what
    // GetNumChildren and GetChild report.
    xRoot.m_apxChildren = {&xFirst, &xSecond, &xThird};

    Kelto_ContainerInstanceVisitor_FindAnimation xNone;
    Kelto_ContainerInstance_Operations::Visit(xRoot, xNone);
    EXPECT_EQ(xNone.m_pxResult, nullptr);
    // With no animation anywhere, the walk has to go on to the last child, asking it once.
    EXPECT_EQ(xThird.m_iAsked, 1);

    // Only a non-null value to recognise in the result. It does not point to an animation, so
    // nothing may read through it.
    Kelto_Animation* pxAnimation = reinterpret_cast<Kelto_Animation*>(&xSecond);
    xSecond.m_pxAnimation = pxAnimation;
    // The first walk left this at 1, which would hide whether the second one got this far.
    xThird.m_iAsked = 0;
    Kelto_ContainerInstanceVisitor_FindAnimation xFound;
    Kelto_ContainerInstance_Operations::Visit(xRoot, xFound);
    EXPECT_EQ(xFound.m_pxResult, pxAnimation);
    EXPECT_EQ(xThird.m_iAsked, 0) << "the walk ends at the first answer";

    // A child whose filter the walk's refuses is not visited.
    Kelto_ContainerTraversalMask xMask;
    xMask.m_uEvents = 0x1u;
    xMask.m_bEventsValid = true;
    xSecond.SetTraversalMask(xMask);
    // Keeps the search but supplies events mask 2, enabled. The second child's mask of 0x1 shares
    // no bit with it, so the only part with an animation is skipped and the result stays null.
    struct AciRenderFilterVisitor : public Kelto_ContainerInstanceVisitor_FindAnimation
    {
        void GetFilter(Kelto_ContainerInstanceFilter& rxFilter) const override
        {
            rxFilter = AciFilter(2, 0, true, false);
        }
    } xFiltered;
    Kelto_ContainerInstance_Operations::Visit(xRoot, xFiltered);
    EXPECT_EQ(xFiltered.m_pxResult, nullptr);
}

} // namespace
