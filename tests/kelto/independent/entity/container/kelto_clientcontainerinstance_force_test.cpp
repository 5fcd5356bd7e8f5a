// Force parts on their timers: what a radial part asks of the server and when, and where a linear
// part reaches and which way it pushes, on the server and on a client.

#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_force.h"
#include "kelto/independent/entity/container/kelto_serverentity_container.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/physicalobject/kelto_applyforcedata.h"
#include "kelto/independent/physics/kelto_physics_rigidbody.h"
#include "kelto/independent/volume/kelto_volume.h"
#include "tests/kelto/independent/entity/container/container_mesh_test_support.h"

using namespace mesh_test;

namespace
{
const u32 F_RADIAL = 0x51A7B228u;
const u32 F_LINEAR = 0x51A7B229u;
const u32 F_FORCES = 0x51A7B22Au;
const u32 F_ROOT = 0x51A7B22Bu;
const u32 F_MESH = 0x51A7B22Cu;
const char* const F_SKIN = "TestLevel74_skin_box";
const u32 F_OWNER = 12750;
const u32 F_DYNAMIC = Kelto_ClientContainerInstance_Mesh::OPTION_DYNAMIC;
const u32 F_OWN_BLOCK = Kelto_ClientContainerInstance_Mesh::OPTION_OWN_BLOCK;

// One record for each call of the hook. The time is not among the hook's arguments but read from
// the game timer during the call, so the repeat test can measure the gaps between firings.
struct ForcePush
{
    u32 uSender;
    u32 uIgnore;
    f32 fTime;
    Kelto_Vector_3 xPosition;
};
// File-wide because the hook is a plain function pointer and has no fixture to write to. SetUp
// empties it, and a test that makes several parts must empty it again between them, or the counts
// add up.
std::vector<ForcePush> s_axForcePushes;

void RecordForcePush(const Kelto_ApplyForceData&, const Kelto_Vector_3& xPosition, u32 uSender, u32 uIgnore)
{
    s_axForcePushes.push_back({uSender, uIgnore, Kelto_Timers::GetGameTime(), xPosition});
}

// Hears the radial forces aimed at it alone.
class ForceTargetContainer : public Kelto_ServerEntity_Container
{
public:
    using Kelto_ServerEntity_Container::Kelto_ServerEntity_Container;
    // Takes the place of the real push and only records it. The three vectors grow together, so
    // equal indices describe the same call as long as they are cleared together between cases.
    bool ApplyRadialForce(const Kelto_Vector_3& xCentre, const Kelto_Vector_3&, const Kelto_Vector_3&,
                          const Kelto_ApplyForceData&, u32 uSenderGuid, s32 iPhysicsHandle) override
    {
        m_auSenders.push_back(uSenderGuid);
        m_axCentres.push_back(xCentre);
        m_aiHandles.push_back(iPhysicsHandle);
        return true;
    }
    std::vector<u32> m_auSenders;
    std::vector<Kelto_Vector_3> m_axCentres;
    std::vector<s32> m_aiHandles;
};

// Adds the one forces blueprint that the radial definitions name, with a far distance of 10 and no
// other parameter. A second call in the same test finds the hash already there and leaves the
// table as it is.
void AddForcePartBlueprint()
{
    Kelto_Blueprint_Type* pxType = Kelto_Blueprint_System::CreateType(Kelto_ApplyForceData::uFORCES_TYPE_HASH, 1);
    if (pxType->GetBlueprints().Find(F_FORCES))
        return;
    Kelto_Blueprint* pxBlueprint = KELTO_NEW Kelto_Blueprint;
    pxBlueprint->SetHashes(F_FORCES, 0);
    Kelto_Blueprint_Parameter xFar;
    xFar.m_uHashID = Kelto_ApplyForceData::uFAR_DISTANCE_KEY;
    xFar.m_xValue.SetFloat(10.0f);
    pxBlueprint->GetParameterTable().Add(xFar);
    pxType->GetBlueprints().Insert(F_FORCES, pxBlueprint);
}

class ForcePartTest : public MeshFixture
{
protected:
    void SetUp() override
    {
        MeshFixture::SetUp();
        s_axForcePushes.clear();
        Kelto_Entity_System::SetRadialForceHook(&RecordForcePush);
        m_pxInterface = new Kelto_ContainerInterface_ClientInstance();
    }
    void TearDown() override
    {
        // Parts go first, while the definitions and blueprints they were made from still exist.
        // DestroyParts empties the list, so parts a test has already destroyed are not destroyed
        // again here.
        for (Kelto_ClientContainerInstance* px : m_apxParts)
            Kelto_Container_System::DestroyClientInstance(px);
        Kelto_Entity_System::SetRadialForceHook(nullptr);
        Kelto_Blueprint_System::Reset();
        MeshFixture::TearDown();
    }
    // The delay is the time to the first firing and the repeat the time between later ones; a
    // repeat of 0 makes a one-shot part that is off after firing. The ASSERTs leave only this
    // helper, so a failure here shows up in the caller as a null part from MakePart.
    void AddRadial(u32 uFlags, f32 fDelay, f32 fRepeat)
    {
        std::unique_ptr<Kelto_Container_RadialForce> px(
            static_cast<Kelto_Container_RadialForce*>(Kelto_ContainerRegistry::CreateContainer(KeltoContainerClass_RadialForce)));
        ASSERT_TRUE(px);
        px->SetHash(F_RADIAL);
        px->SetDefinitionVersion(1);
        px->SetBlueprintHash(F_FORCES);
        px->m_uForceWord = uFlags;
        px->m_fFloatA = fDelay;
        px->m_fFloatB = fRepeat;
        ASSERT_TRUE(Kelto_Container_System::AddContainer(px.get()));
        // The container system owns the definition once AddContainer has accepted it. Releasing
        // any earlier would leak it when the ASSERT above returns.
        px.release();
    }
    // Reach comes either from the radius or from a volume: the volume test passes a radius of 0,
    // so that only the sphere can reach the body. No blueprint hash is set, which the
    // missing-blueprint test relies on.
    void AddLinear(f32 fRadius, bool bVolume = false)
    {
        std::unique_ptr<Kelto_Container_LinearForce> px(
            static_cast<Kelto_Container_LinearForce*>(Kelto_ContainerRegistry::CreateContainer(KeltoContainerClass_LinearForce)));
        ASSERT_TRUE(px);
        px->SetHash(F_LINEAR);
        px->SetDefinitionVersion(1);
        px->m_uValue = 0x2;
        px->m_fValueC = fRadius;
        if (bVolume)
        {
            // Two units along the part's own Z.
            Kelto_Volume_Sphere* pxSphere = new Kelto_Volume_Sphere();
            pxSphere->SetPosition(Kelto_Vector_3(0.0f, 0.0f, 2.0f));
            pxSphere->SetRadius(0.5f);
            px->m_xVolumes.AddVolume(pxSphere);
        }
        ASSERT_TRUE(Kelto_Container_System::AddContainer(px.get()));
        px.release();
    }
    // Returns null both when no instance could be created and when it is not a T. In the second
    // case the part is already in m_apxParts and still gets destroyed with the others.
    template <class T>
    T* MakePart(u32 uHash, const Kelto_Vector_3& xAt = Kelto_Vector_3(1.0f, 2.0f, 3.0f),
                const Kelto_Matrix_3x3& xOrientation = Kelto_Maths::IdentityMatrix3x3, u32 uOwner = F_OWNER)
    {
        // An interface of their own, so that their timers do not resolve into the crate's tree.
        Kelto_ClientContainerInstance* px = Kelto_Container_System::CreateClientInstance(uHash, &m_xPartInterface, nullptr);
        if (!px)
            return nullptr;
        m_apxParts.push_back(px);
        // Taken after the push, so the IDs run from 1 and start at 1 again after DestroyParts.
        px->SetUniqueID((u32)m_apxParts.size());
        // The transform is set before Initialise, so whatever Initialise starts already finds the
        // part in its place, even with a delay of 0.
        px->UpdateTransform(xAt, xOrientation);
        Kelto_ContainerInitialiseContext xContext;
        xContext.m_uOwnerGuid = uOwner;
        px->Initialise(nullptr, xContext);
        return dynamic_cast<T*>(px);
    }
    // A server with one small dynamic crate at the origin; its body.
    Kelto_Physics_RigidBodyInstance* BuildBody()
    {
        // Null comes back when the root, its mesh, the physics object or the body is missing, so
        // callers assert on the result before reading the body's position.
        BecomeServer();
        MakeSkin(F_SKIN, Kelto_Bounding_Box(-0.25f, 0.25f, -0.25f, 0.25f, -0.25f, 0.25f), false);
        AddMesh(F_MESH, {F_SKIN, nullptr, F_DYNAMIC | F_OWN_BLOCK});
        AddCollection(F_ROOT, {F_MESH});
        m_pxRoot = Kelto_ClientContainerInstance_Collection::Cast(
            Kelto_Container_System::CreateClientInstance(F_ROOT, m_pxInterface, nullptr));
        if (!m_pxRoot)
            return nullptr;
        m_pxRoot->UpdateState(On());
        Initialise();
        m_pxInterface->SetInstance(m_pxRoot);
        m_pxRoot->UpdateTransform(Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Maths::IdentityMatrix3x3);
        Kelto_Physics_Object* pxPhysics = Mesh(0) ? Mesh(0)->GetPhysicsObject() : nullptr;
        return pxPhysics ? pxPhysics->GetRigidBodyInstance() : nullptr;
    }
    void DestroyParts()
    {
        for (Kelto_ClientContainerInstance* px : m_apxParts)
            Kelto_Container_System::DestroyClientInstance(px);
        // Without this, TearDown would destroy the same instances a second time.
        m_apxParts.clear();
    }
    std::vector<Kelto_ClientContainerInstance*> m_apxParts;
    Kelto_ContainerInterface_ClientInstance m_xPartInterface;
};
} // namespace

TEST_F(ForcePartTest, RadialFlagsChooseWhomTheServerPushes)
{
    // bToAll expects one call of the radial hook, with uIgnore as the guid it leaves out; bToOwner
    // expects one call made straight to the owner's container.
    struct Case
    {
        u32 uFlags;
        bool bToAll;
        u32 uIgnore;
        bool bToOwner;
    };
    // 0x2 pushes everyone but the owner, so the hook is told to ignore 12750. 0x4 alone skips the
    // hook and goes to the owner only. With both bits the hook is used and the owner is no longer
    // the one ignored. With neither, nobody is pushed, though the timer still runs.
    const Case axCases[] = {
        {0x2, true, F_OWNER, false},
        {0x4, false, 0, true},
        {0x6, true, 999, false},
        {0x0, false, 0, false},
    };
    BecomeServer();
    AddForcePartBlueprint();
    // Built with the guid that MakePart passes as the part's owner, so that a force meant for the
    // owner alone has somewhere to arrive.
    ForceTargetContainer* pxOwner = new ForceTargetContainer(F_OWNER);
    for (const Case& x : axCases)
    {
        s_axForcePushes.clear();
        pxOwner->m_auSenders.clear();
        AddRadial(x.uFlags, 0.1f, 0.0f);
        Kelto_ClientContainerInstance_RadialForce* px = MakePart<Kelto_ClientContainerInstance_RadialForce>(F_RADIAL);
        ASSERT_NE(px, nullptr);
        Run(0.2f);
        // An ASSERT, because the checks below index the first record.
        ASSERT_EQ(s_axForcePushes.size(), x.bToAll ? 1u : 0u) << std::hex << x.uFlags;
        if (x.bToAll)
        {
            EXPECT_EQ(s_axForcePushes[0].uSender, F_OWNER);
            EXPECT_EQ(s_axForcePushes[0].uIgnore, x.uIgnore) << std::hex << x.uFlags;
            EXPECT_NEAR((s_axForcePushes[0].xPosition - Kelto_Vector_3(1.0f, 2.0f, 3.0f)).Magnitude(), 0.0f, 1e-6f);
        }
        EXPECT_EQ(pxOwner->m_auSenders.size(), x.bToOwner ? 1u : 0u) << std::hex << x.uFlags;
        // The timer ran and ended the one-shot part whatever the flags.
        EXPECT_TRUE(px->IsOff()) << std::hex << x.uFlags;
        DestroyParts();
        // The next case adds a definition under the same hash with other flags, so the old one has
        // to go, and its part before it.
        Kelto_Container_System::GetSet().Clear();
    }
    delete pxOwner;
}

TEST_F(ForcePartTest, RepeatIntervalSetsTheFiringsAndAPartOffAtExpiryStopsForGood)
{
    BecomeServer();
    AddForcePartBlueprint();
    AddRadial(0x2, 0.1f, 0.1f);
    Kelto_ClientContainerInstance_RadialForce* px = MakePart<Kelto_ClientContainerInstance_RadialForce>(F_RADIAL);
    ASSERT_NE(px, nullptr);
    const f32 fStart = Kelto_Timers::GetGameTime();
    Run(1.0f);
    // Every 0.1 s of game time, each firing at the first timer step after its expiry.
    ASSERT_GE(s_axForcePushes.size(), 8u);
    ASSERT_LE(s_axForcePushes.size(), 10u);
    EXPECT_NEAR(s_axForcePushes[0].fTime - fStart, 0.1f, 0.021f);
    // The tolerance accepts 0.099 to 0.121 s: an interval is never cut short, but may run over by
    // up to about two hundredths.
    for (u32 u = 1; u < s_axForcePushes.size(); ++u)
        EXPECT_NEAR(s_axForcePushes[u].fTime - s_axForcePushes[u - 1].fTime, 0.11f, 0.011f) << u;
    const size_t uFired = s_axForcePushes.size();
    px->SwitchOff();
    // Longer than the 0.1 s interval, so the timer expires while the part is off. That expiry does
    // not arm the next one, which is why switching on again brings no more firings in the
    // following 0.5 s.
    Run(0.2f);
    px->SwitchOn();
    Run(0.5f);
    EXPECT_EQ(s_axForcePushes.size(), uFired);
}

// Both flags and no delay would fire at once on a server; BecomeServer is deliberately not called.
// The part repeats, so it also has to be still on at the end.
TEST_F(ForcePartTest, NothingFiresOnAClient)
{
    AddForcePartBlueprint();
    AddRadial(0x6, 0.0f, 0.1f);
    Kelto_ClientContainerInstance_RadialForce* px = MakePart<Kelto_ClientContainerInstance_RadialForce>(F_RADIAL);
    ASSERT_NE(px, nullptr);
    Run(0.5f);
    EXPECT_TRUE(s_axForcePushes.empty());
    EXPECT_FALSE(px->IsOff());
}

// The radius is inclusive and measured to the body's position, not its surface: at 5.01 the near
// face of the box is only 4.76 away, yet the body is not reached.
TEST_F(ForcePartTest, LinearSphereReachesItsRadiusAndPushesFromBehindAlongZ)
{
    Kelto_Physics_RigidBodyInstance* pxBody = BuildBody();
    ASSERT_NE(pxBody, nullptr);
    const Kelto_Vector_3 xBody(pxBody->m_xPosition);

    AddLinear(5.0f);
    struct Case
    {
        f32 fDistance;
        bool bReached;
    };
    const Case axCases[] = {{5.0f, true}, {5.01f, false}, {3.0f, true}};
    for (const Case& x : axCases)
    {
        auto* pxForce = MakePart<Kelto_ClientContainerInstance_LinearForce>(F_LINEAR, xBody + Kelto_Vector_3(x.fDistance, 0.0f, 0.0f));
        ASSERT_NE(pxForce, nullptr);
        EXPECT_EQ(pxForce->Reaches(*pxBody), x.bReached) << x.fDistance;
        // Whatever side the body is on, the push comes from straight below it.
        const Kelto_Vector_3 xCentre = pxForce->GetVirtualCentre(Kelto_Vector_3(0.0f, 0.0f, 1.0f), xBody);
        EXPECT_NEAR((xCentre - (xBody - Kelto_Vector_3(0.0f, 0.0f, x.fDistance))).Magnitude(), 0.0f, 1e-5f) << x.fDistance;
        DestroyParts();
    }
}

TEST_F(ForcePartTest, LinearVolumesArePlacedWithThePartAndMetInTheBodysFrame)
{
    Kelto_Physics_RigidBodyInstance* pxBody = BuildBody();
    ASSERT_NE(pxBody, nullptr);
    const Kelto_Vector_3 xBody(pxBody->m_xPosition);
    Kelto_Matrix_3x3 xQuarterTurnAboutX;
    // Sine and cosine of 45 degrees, which makes a turn of 90 degrees about X.
    Kelto_Quat(0.70710678f, 0.0f, 0.0f, 0.70710678f).ToMatrix(xQuarterTurnAboutX);
    AddLinear(0.0f, true);
    struct Case
    {
        Kelto_Vector_3 xFromBody;
        bool bTurned;
        bool bReached;
    };
    // The volume's sphere (radius 0.5) against the body's box (half extent 0.25).
    const Case axCases[] = {
        {Kelto_Vector_3(0.0f, 0.0f, -2.0f), false, true},
        {Kelto_Vector_3(0.0f, 0.0f, -2.7f), false, true},
        {Kelto_Vector_3(0.0f, 0.0f, -2.8f), false, false},
        // Turned first about the part's origin, then moved: local +Z becomes world -Y.
        {Kelto_Vector_3(0.0f, 2.0f, 0.0f), true, true},
        {Kelto_Vector_3(0.0f, 2.0f, 0.0f), false, false},
    };
    for (const Case& x : axCases)
    {
        auto* pxForce = MakePart<Kelto_ClientContainerInstance_LinearForce>(
            F_LINEAR, xBody + x.xFromBody, x.bTurned ? xQuarterTurnAboutX : Kelto_Maths::IdentityMatrix3x3);
        ASSERT_NE(pxForce, nullptr);
        EXPECT_EQ(pxForce->Reaches(*pxBody), x.bReached) << x.xFromBody.y << " " << x.xFromBody.z << " " << x.bTurned;
        DestroyParts();
    }
}

TEST_F(ForcePartTest, LinearFiringWithoutItsForcesBlueprintIsReported)
{
    Kelto_Physics_RigidBodyInstance* pxBody = BuildBody();
    ASSERT_NE(pxBody, nullptr);
    AddLinear(5.0f);
    // Has to exist before the part does, so that a report from its very first firing is caught.
    Kelto_TestAssertCapture xReports;
    // Placed on the body itself, well within the radius.
    auto* pxForce = MakePart<Kelto_ClientContainerInstance_LinearForce>(F_LINEAR, Kelto_Vector_3(pxBody->m_xPosition));
    ASSERT_NE(pxForce, nullptr);
    Run(0.05f);
    EXPECT_TRUE(xReports.Has("Failed to extract data from FORCES blueprint")) << xReports.Text();
    // Repeating by default: still armed.
    EXPECT_FALSE(pxForce->IsOff());
}

TEST_F(ForcePartTest, LinearOwnerFlagsChooseTheBodiesPushedFromBehindAlongZ)
{
    Kelto_Physics_RigidBodyInstance* pxBody = BuildBody();
    ASSERT_NE(pxBody, nullptr);
    const Kelto_Vector_3 xBody(pxBody->m_xPosition);
    const u32 uBodyOwner = pxBody->GetOwnerGuid();
    // Carries the body's own owner guid, so a push aimed at that body is recorded here.
    ForceTargetContainer* pxCrate = new ForceTargetContainer(uBodyOwner);
    struct Case
    {
        u32 uFlags;
        bool bPartOwnsBody;
        bool bPushed;
    };
    // 0x2 pushes bodies the part's owner does not own, 0x4 those it does, 0x6 takes in the owner's
    // body as well, and 0x0 pushes none.
    const Case axCases[] = {
        {0x2, false, true}, {0x2, true, false}, {0x4, false, false}, {0x4, true, true}, {0x6, true, true}, {0x0, false, false},
    };
    AddLinear(5.0f);
    auto* pxDefinition = static_cast<Kelto_Container_LinearForce*>(Kelto_Container_System::FindContainer(F_LINEAR));
    ASSERT_NE(pxDefinition, nullptr);
    for (const Case& x : axCases)
    {
        pxCrate->m_axCentres.clear();
        // Changed in the registered definition itself and before the part is made, so one
        // definition serves all the cases.
        pxDefinition->m_uValue = x.uFlags;
        // Beside the body, 3 units off along x.
        auto* pxForce = MakePart<Kelto_ClientContainerInstance_LinearForce>(
            F_LINEAR, xBody + Kelto_Vector_3(3.0f, 0.0f, 0.0f), Kelto_Maths::IdentityMatrix3x3,
            x.bPartOwnsBody ? uBodyOwner : F_OWNER);
        ASSERT_NE(pxForce, nullptr);
        // The part repeats by default, so the run is kept short enough to see exactly one push.
        Run(0.02f);
        ASSERT_EQ(pxCrate->m_axCentres.size(), x.bPushed ? 1u : 0u) << std::hex << x.uFlags << " " << x.bPartOwnsBody;
        if (x.bPushed)
        {
            EXPECT_NEAR((pxCrate->m_axCentres[0] - (xBody - Kelto_Vector_3(0.0f, 0.0f, 3.0f))).Magnitude(), 0.0f, 1e-4f);
            EXPECT_EQ(pxCrate->m_aiHandles[0], pxBody->GetHandle());
            // The sender is 999 whoever owns the part, unlike the radial push above, which names
            // the part's owner.
            EXPECT_EQ(pxCrate->m_auSenders[0], 999u);
        }
        // The centres are cleared at the top of the loop and these two here, so index 0 belongs to
        // the current case in all three.
        pxCrate->m_auSenders.clear();
        pxCrate->m_aiHandles.clear();
        DestroyParts();
    }
    delete pxCrate;
}
