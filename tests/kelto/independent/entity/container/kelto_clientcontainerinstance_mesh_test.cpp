// Container meshes over the real animation, physics and container-system classes: what the
// definition's skin, options and flags make of the animation and the body, on the server and on
// a client; placement, ticks, timers and rebuilds; line tests and impulses.

#include "kelto/independent/entity/container/kelto_clientcontainerinstance_mesh.h"

#include <gtest/gtest.h>

#include "kelto/independent/animation/kelto_animationcontroller_animation.h"
#include "kelto/independent/animation/kelto_animationcontroller_group.h"
#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_los_records.h"
#include "tests/kelto/independent/entity/container/container_mesh_test_support.h"

namespace mesh_instance_test
{
using namespace mesh_test;

class MeshInstanceTest : public MeshFixture
{
};

// The Physics part's own instance is not the mesh's business: a plain instance stands for it.
Kelto_ClientContainerInstance* CreatePlainPart(const Kelto_Container* pxDefinition, Kelto_ContainerInterface_ClientInstance* pxInterface,
                                               Kelto_ClientContainerInstance* pxParent)
{
    // Matches the registry's creator signature, so tests can register it in place of a real class.
    // It serves for the Physics class and, in the last test, for the Mesh class, where it gives an
    // instance that has the mesh classification without being a mesh.
    return new Kelto_ClientContainerInstance(pxDefinition, pxInterface, pxParent);
}

const u32 DYNAMIC = Kelto_ClientContainerInstance_Mesh::OPTION_DYNAMIC;
const u32 OWN_BLOCK = Kelto_ClientContainerInstance_Mesh::OPTION_OWN_BLOCK;

// Covers both ways of having no skin: no name at all, and a name that is not loaded. The
// definition still asks for an animation and a dynamic body, and neither may appear.
TEST_F(MeshInstanceTest, WithoutASkinThereIsNoAnimationBodyOrBox)
{
    // The cast gives both entries of the braced list the same type; a bare nullptr beside a string
    // literal would not let the list's type be deduced.
    for (const char* szSkin : {(const char*)nullptr, "TestLevel64_skin_not_loaded"})
    {
        AddMesh(MESH_A, {szSkin, ANIM_A, DYNAMIC});
        AddCollection(ROOT, {MESH_A});
        ASSERT_NE(Build(), nullptr);
        Kelto_ClientContainerInstance_Mesh* pxMesh = Mesh(0);
        ASSERT_NE(pxMesh, nullptr);
        EXPECT_EQ(pxMesh->GetAnimation(), nullptr);
        EXPECT_EQ(pxMesh->GetPhysicsObject(), nullptr);
        Kelto_Bounding_Box xBox;
        EXPECT_FALSE(pxMesh->GetBoundingBox(xBox));
        // Ticking is tried as well, since a tick can refresh a mesh's box; with no animation there
        // is still nothing to measure.
        pxMesh->OnTick();
        EXPECT_FALSE(pxMesh->GetBoundingBox(xBox));
        EXPECT_EQ(m_xContext.m_auCounters[1], 0u) << "no body counted";
        DestroyRoot();
        Kelto_Container_System::GetSet().Clear();
    }
}

// On a client the body is externally controlled, and with the small skin it is disabled too. On
// the server it is dynamic whatever the skin, and it is disabled only when that is asked for.
TEST_F(MeshInstanceTest, ADynamicBodySimulatesOnTheServerAndFollowsElsewhere)
{
    struct Case
    {
        bool bServer;
        const char* szSkin;
        bool bAskDisabled;
        u32 uType;
        bool bDisabled;
    };
    // The client cases come first because the fixture is turned into a server part-way through and
    // is not turned back within the test.
    const Case axCases[] = {
        {false, SKIN_SMALL, false, KELTO_PHYSICS_OBJECT_EXTERNALCONTROL, true},
        {false, SKIN_BIG, false, KELTO_PHYSICS_OBJECT_EXTERNALCONTROL, false},
        {true, SKIN_SMALL, false, KELTO_PHYSICS_OBJECT_DYNAMIC, false},
        {true, SKIN_BIG, true, KELTO_PHYSICS_OBJECT_DYNAMIC, true},
    };
    for (const Case& x : axCases)
    {
        if (x.bServer && !m_bServer)
            BecomeServer();
        AddMesh(MESH_A, {x.szSkin, nullptr, DYNAMIC | OWN_BLOCK});
        AddCollection(ROOT, {MESH_A});
        ASSERT_NE(Build(), nullptr);
        Kelto_ClientContainerInstance_Mesh* pxMesh = Mesh(0);
        ASSERT_NE(pxMesh->GetPhysicsObject(), nullptr);
        if (x.bAskDisabled)
            pxMesh->SetPhysicsDisabled(true);
        EXPECT_EQ(pxMesh->GetPhysicsObject()->GetType(), x.uType) << x.szSkin << " server " << x.bServer;
        EXPECT_EQ(pxMesh->GetPhysicsObject()->IsDisabled(), x.bDisabled) << x.szSkin << " server " << x.bServer;
        // The instance flag follows the definition's option on both sides, so on a client it is
        // set even though the body there is not of the dynamic type.
        EXPECT_TRUE(pxMesh->GetFlag(KELTO_CONTAINER_INSTANCE_FLAG_DYNAMIC));
        // Its own block, under its own ID.
        EXPECT_NE(m_xBlocks.Find(pxMesh->GetUniqueID()), nullptr);
        EXPECT_EQ(m_xContext.m_auCounters[2], 1u);
        DestroyRoot();
        Kelto_Container_System::GetSet().Clear();
    }
}

// While the animation plays, the body is externally controlled and the mesh carries a waiting flag
// in place of the dynamic one. At the end the body's type changes and the two flags swap.
TEST_F(MeshInstanceTest, AMeshWaitingForItsAnimationTurnsDynamicWhenItEnds)
{
    BecomeServer();
    const u32 uWait = Kelto_ClientContainerInstance_Mesh::OPTION_DYNAMIC_AFTER_ANIM;
    AddMesh(MESH_A, {SKIN_BIG, ANIM_A, DYNAMIC | OWN_BLOCK | uWait});
    AddCollection(ROOT, {MESH_A});
    ASSERT_NE(Build(), nullptr);
    Kelto_ClientContainerInstance_Mesh* pxMesh = Mesh(0);
    ASSERT_NE(pxMesh->GetPhysicsObject(), nullptr);
    EXPECT_EQ(pxMesh->GetPhysicsObject()->GetType(), (u32)KELTO_PHYSICS_OBJECT_EXTERNALCONTROL);
    EXPECT_TRUE(pxMesh->GetFlag(Kelto_ClientContainerInstance_Mesh::FLAG_DYNAMIC_AFTER_ANIM));
    EXPECT_FALSE(pxMesh->GetFlag(KELTO_CONTAINER_INSTANCE_FLAG_DYNAMIC));
    // Kinematic, it follows its collection.
    m_pxRoot->SetTransform(Kelto_Vector_3(0.0f, 3.0f, 0.0f), Kelto_Maths::IdentityMatrix3x3, false);
    // Stops just short of the animation's end; the further 0.2 s brings the total to 1.1 s and
    // passes it. Both numbers depend on the length of ANIM_A, which has to lie between them.
    Run(0.9f);
    EXPECT_EQ(pxMesh->GetPhysicsObject()->GetType(), (u32)KELTO_PHYSICS_OBJECT_EXTERNALCONTROL);
    Run(0.2f);
    EXPECT_EQ(pxMesh->GetPhysicsObject()->GetType(), (u32)KELTO_PHYSICS_OBJECT_DYNAMIC);
    EXPECT_TRUE(pxMesh->GetFlag(KELTO_CONTAINER_INSTANCE_FLAG_DYNAMIC));
    EXPECT_FALSE(pxMesh->GetFlag(Kelto_ClientContainerInstance_Mesh::FLAG_DYNAMIC_AFTER_ANIM));
}

// The third argument of AddCollection names the meshes whose animation end the collection wants to
// hear of. With MESH_A in it, building the tree starts one container timer; without it there is
// none, though the mesh ticks either way.
TEST_F(MeshInstanceTest, TheEndOfTheAnimationIsToldToACollectionThatListensForIt)
{
    for (bool bListens : {false, true})
    {
        AddMesh(MESH_A, {SKIN_BIG, ANIM_A, 0});
        AddCollection(ROOT, {MESH_A}, bListens ? std::vector<u32>{MESH_A} : std::vector<u32>{});
        ASSERT_NE(Build(), nullptr);
        EXPECT_EQ(m_pxRoot->GetFlag(Kelto_ClientContainerInstance_Collection::FLAG_LISTENS_FOR_MESH_ANIMS), bListens);
        EXPECT_TRUE(Mesh(0)->IsRegisteredOnTick()) << "ticks while it plays";
        EXPECT_EQ(Kelto_Container_System::GetNumTimers(), bListens ? 1u : 0u);
        Kelto_TestAssertCapture xReports;
        Run(1.1f);
        // By 1.1 s the animation is over, so a timer that was started must have fired and gone.
        // The capture makes sure that its firing raised no report.
        EXPECT_EQ(Kelto_Container_System::GetNumTimers(), 0u);
        EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
        DestroyRoot();
        Kelto_Container_System::GetSet().Clear();
    }
}

// The position is remembered under the key in the mesh's definition and handed to the next mesh
// built with that key. First the same animation resumes where it stood, then a different one has
// to blend in over the old.
TEST_F(MeshInstanceTest, ARebuildCarriesThePlayPositionToTheNextMeshOfTheKey)
{
    const u32 uKey = 0x51A7B18Du;
    AddMesh(MESH_A, {SKIN_BIG, ANIM_A, 0, 0x60000000u, 0x0000000D, uKey, true});
    AddCollection(ROOT, {MESH_A});
    ASSERT_NE(Build(), nullptr);
    Run(0.4f);
    // The lookup gives a more general controller type, so the cast yields null, and the assertion
    // below fails, if the current controller does not play an animation.
    Kelto_AnimationController_Animation* pxFirst = dynamic_cast<Kelto_AnimationController_Animation*>(
        Mesh(0)->GetAnimation()->GetControllerAnimation(Mesh(0)->GetCurrentControllerID()));
    ASSERT_NE(pxFirst, nullptr);
    // Read before the rebuild, which destroys the mesh and its controllers. The check that it is
    // past 0.2 makes sure that a mesh starting again from 0 cannot pass for one that resumed.
    const f32 fPlayed = pxFirst->GetParametricTimer();
    EXPECT_GT(fPlayed, 0.2f);
    // Off and on again in one state change: the new mesh of the same animation starts where the
    // old one stood.
    Rebuild(Off());
    Rebuild(On());
    Kelto_AnimationController_Animation* pxSecond = dynamic_cast<Kelto_AnimationController_Animation*>(
        Mesh(0)->GetAnimation()->GetControllerAnimation(Mesh(0)->GetCurrentControllerID()));
    ASSERT_NE(pxSecond, nullptr);
    EXPECT_NEAR(pxSecond->GetParametricTimer(), fPlayed, 0.01f);
    // The next mesh under the key plays another animation: the old one is started again on a
    // controller of its own, and the new one tweens in over it for 0.1 s.
    Rebuild(Off());
    // The definition is edited in place while the collection is off, so the mesh made by the next
    // Rebuild reads the new animation hash under an unchanged key.
    static_cast<Kelto_Container_Mesh*>(Kelto_Container_System::FindContainer(MESH_A))->m_uAnimationHash =
        Kelto_GetHashID(ANIM_B);
    Rebuild(On());
    Kelto_Animation* pxAnimation = Mesh(0)->GetAnimation();
    ASSERT_NE(pxAnimation, nullptr);
    Kelto_AnimationController_Animation* pxNew = dynamic_cast<Kelto_AnimationController_Animation*>(
        pxAnimation->GetControllerAnimation(Mesh(0)->GetCurrentControllerID()));
    ASSERT_NE(pxNew, nullptr);
    EXPECT_EQ(pxNew->GetAnimHashID(), Kelto_GetHashID(ANIM_B));
    // The tween may be held either as the controller's tween or as its blend, so both places are
    // searched before the test gives up.
    const Kelto_AnimationBlend_Tween* pxTween = dynamic_cast<const Kelto_AnimationBlend_Tween*>(pxNew->GetTween());
    if (!pxTween)
        pxTween = dynamic_cast<const Kelto_AnimationBlend_Tween*>(pxNew->GetBlend());
    ASSERT_NE(pxTween, nullptr) << "the new animation tweens in";
    EXPECT_FLOAT_EQ(pxTween->GetTweenInDuration(), 0.1f);
}

// Distances are measured from the build position (0, 2, 0). Moves of 3 and 14 drive the body to
// its target, while 15.5 teleports it, so the limit lies between 14 and 15.5.
TEST_F(MeshInstanceTest, PlacingTheBodyTeleportsFarOrBeforeItsFirstPlacementAndDrivesItClose)
{
    struct Case
    {
        Kelto_Vector_3 xTo;
        bool bTeleports;
    };
    const Case axCases[] = {
        {Kelto_Vector_3(0.0f, 2.0f, 14.0f), false},
        {Kelto_Vector_3(0.0f, 2.0f, 15.5f), true},
        {Kelto_Vector_3(3.0f, 2.0f, 0.0f), false},
    };
    for (const Case& x : axCases)
    {
        AddMesh(MESH_A, {SKIN_BIG, nullptr, 0});
        AddMesh(MESH_B, {SKIN_BIG, nullptr, 0});
        AddCollection(ROOT, {MESH_A, MESH_B});
        ASSERT_NE(Build(Kelto_Vector_3(0.0f, 2.0f, 0.0f)), nullptr);
        Kelto_ClientContainerInstance_Mesh* pxMesh = Mesh(0);
        Kelto_Physics_Object* pxBody = pxMesh->GetPhysicsObject();
        ASSERT_NE(pxBody, nullptr);
        // The type is set by hand so that the body can be driven from outside, whatever type the
        // definition gave it.
        pxBody->SetType(KELTO_PHYSICS_OBJECT_EXTERNALCONTROL);
        pxMesh->MovePhysicsTo(x.xTo, Kelto_Maths::IdentityMatrix3x3);
        const Kelto_AVector3 xPrevious = pxBody->GetRigidBodyInstance()->m_xPreviousPosition;
        const Kelto_AVector3& xNow = pxBody->GetBodyPosition();
        EXPECT_NEAR(pxBody->GetPosition().z, x.xTo.z, 1e-4f);
        // The body ends at its target either way; its previous position tells the two apart. A
        // teleport moves the previous position along, so the difference is almost zero, while a
        // driven body still has the place it came from.
        EXPECT_EQ((xPrevious - xNow).MagnitudeSquared() < 1e-8f, x.bTeleports) << x.xTo.z;
        DestroyRoot();
        Kelto_Container_System::GetSet().Clear();
    }
    // Before the first placement a body is teleported even a short way.
    AddMesh(MESH_A, {SKIN_BIG, nullptr, 0});
    AddCollection(ROOT, {MESH_A});
    // The tree is put together by hand, without Build and the position it takes, so that the mesh
    // is initialised but has not yet been placed.
    m_pxRoot = Kelto_ClientContainerInstance_Collection::Cast(Kelto_Container_System::CreateClientInstance(ROOT, m_pxInterface, nullptr));
    m_pxRoot->UpdateState(On());
    Initialise();
    Kelto_Physics_Object* pxBody = Mesh(0)->GetPhysicsObject();
    ASSERT_NE(pxBody, nullptr);
    pxBody->SetType(KELTO_PHYSICS_OBJECT_EXTERNALCONTROL);
    // Moves the body directly and not through the mesh, which therefore still counts as unplaced.
    // The step of 0.5 that follows is far below the teleport distance, so a teleport can only come
    // from that first-placement rule.
    pxBody->TeleportPosition(Kelto_Vector_3(0.0f, 1.0f, 0.0f));
    Mesh(0)->MovePhysicsTo(Kelto_Vector_3(0.0f, 1.5f, 0.0f), Kelto_Maths::IdentityMatrix3x3);
    EXPECT_LT((pxBody->GetRigidBodyInstance()->m_xPreviousPosition - pxBody->GetBodyPosition()).MagnitudeSquared(), 1e-8f);
}

// Two results are checked per case: whether the render flags blacken the animation's tint, and
// whether a line through the mesh hits it.
TEST_F(MeshInstanceTest, RenderFlagsOptionsAndQueriesDecideTintAndLineTests)
{
    struct Case
    {
        u32 uOptions;
        u32 uRender;
        bool bStaticOnly;
        bool bHits;
        bool bBlack;
    };
    // The second case differs from the first by the single render bit 0x04000000, which turns the
    // tint black. In the last two the same dynamic mesh is missed by a query for root container
    // parts only and hit by an ordinary one.
    const Case axCases[] = {
        {0, 0x60000000u, false, true, false},
        {0, 0x64000000u, false, true, true},
        {Kelto_ClientContainerInstance_Mesh::OPTION_NO_LINE_TESTS, 0x60000000u, false, false, false},
        {0, 0x60000000u, true, true, false},
        {DYNAMIC | OWN_BLOCK, 0x60000000u, true, false, false},
        {DYNAMIC | OWN_BLOCK, 0x60000000u, false, true, false},
    };
    for (const Case& x : axCases)
    {
        AddMesh(MESH_A, {SKIN_BIG, nullptr, x.uOptions, x.uRender});
        AddCollection(ROOT, {MESH_A});
        ASSERT_NE(Build(Kelto_Vector_3(0.0f, 0.0f, 0.0f)), nullptr);
        Kelto_ClientContainerInstance_Mesh* pxMesh = Mesh(0);
        ASSERT_NE(pxMesh->GetAnimation(), nullptr);
        const Kelto_RGBA& xTint = pxMesh->GetAnimation()->GetTintColour();
        EXPECT_EQ(xTint.r == 0.0f && xTint.g == 0.0f && xTint.b == 0.0f, x.bBlack) << std::hex << x.uRender;
        // The line starts at z -5 and runs 10 units along z, so it passes right through the mesh
        // at the origin and ends at z 5.
        Kelto_LOS_InputData xQuery(Kelto_Vector_3(0.0f, 0.0f, -5.0f), Kelto_Vector_3(0.0f, 0.0f, 1.0f), 0, 10.0f);
        xQuery.m_bRootContainerPartsOnly = x.bStaticOnly ? 1u : 0u;
        Kelto_LOS_Result xResult;
        // Starts with the same length as the query, so a hit anywhere along the line is near
        // enough to be taken.
        xResult.Initialise(10.0f);
        EXPECT_EQ(pxMesh->LOSTest(xQuery, xResult), x.bHits) << std::hex << x.uOptions << " static only " << x.bStaticOnly;
        if (x.bHits)
        {
            // The result names the part by its unique ID, which is how a caller finds the mesh
            // that was hit.
            EXPECT_EQ(xResult.m_iPartID, (s32)pxMesh->GetUniqueID());
        }
        DestroyRoot();
        Kelto_Container_System::GetSet().Clear();
    }
}

// The options take effect during Render. Colour while enabled gives a white tint with the
// definition's intensity, or switches the tint off when the mesh is disabled. The two graph
// options switch it off here because no graph colour is supplied.
TEST_F(MeshInstanceTest, TheColourOptionsSetOrSwitchOffTheTextureAnimationTint)
{
    typedef Kelto_ClientContainerInstance_Mesh M;
    struct Case
    {
        const char* szWhat;
        u32 uOptions;
        bool bEnabled;
        bool bTinted; // else switched off, having been on
    };
    const Case axCases[] = {
        {"colour while enabled, enabled: the definition's intensity in white", M::OPTION_COLOUR_WHILE_ENABLED, true, true},
        {"colour while enabled, disabled: off", M::OPTION_COLOUR_WHILE_ENABLED, false, false},
        {"graph tint without a graph colour: off", M::OPTION_TINTED, true, false},
        {"graph intensity without a graph colour: off", M::OPTION_INTENSITY, true, false},
    };
    for (const Case& x : axCases)
    {
        SCOPED_TRACE(x.szWhat);
        MeshSpec xSpec{SKIN_BIG, nullptr, x.uOptions};
        // Both colour values are given, but only the first reaches the tint: fFirst becomes 0.5,
        // while fSecond is 0 and not 2.
        xSpec.fColourIntensity = 0.5f;
        xSpec.fColourSecond = 2.0f;
        AddMesh(MESH_A, xSpec);
        AddCollection(ROOT, {MESH_A});
        ASSERT_NE(Build(Kelto_Vector_3(0.0f, 0.0f, 0.0f)), nullptr);
        M* pxMesh = Mesh(0);
        Kelto_Animation* pxAnimation = pxMesh->GetAnimation();
        ASSERT_NE(pxAnimation, nullptr);
        // Switches the tint on with values that no case expects. A case that should end switched
        // off then proves that Render did it, and leftovers of 9 would show in the tinted case.
        pxAnimation->SetTextureAnimTint(9.0f, 9.0f, Kelto_RGBA(9.0f, 9.0f, 9.0f, 9.0f));
        // The flag is set or cleared directly, not through SetEnabled, so that Render alone
        // decides what becomes of the tint.
        if (x.bEnabled)
            pxMesh->SetFlag(KELTO_CONTAINER_INSTANCE_FLAG_ENABLED);
        else
            pxMesh->ClearFlag(KELTO_CONTAINER_INSTANCE_FLAG_ENABLED);
        pxMesh->Render(0, Kelto_ContainerTraversalMask());
        const Kelto_Animation::TextureAnimTint* pxTint = pxAnimation->GetTextureAnimTint();
        ASSERT_NE(pxTint, nullptr);
        EXPECT_EQ(pxTint->bEnabled, x.bTinted);
        if (x.bTinted)
        {
            EXPECT_FLOAT_EQ(pxTint->fFirst, 0.5f);
            EXPECT_FLOAT_EQ(pxTint->fSecond, 0.0f);
            EXPECT_FLOAT_EQ(pxTint->xColour.r, 1.0f);
            EXPECT_FLOAT_EQ(pxTint->xColour.g, 1.0f);
            EXPECT_FLOAT_EQ(pxTint->xColour.b, 1.0f);
            EXPECT_FLOAT_EQ(pxTint->xColour.a, 0.0f);
        }
        DestroyRoot();
        Kelto_Container_System::GetSet().Clear();
    }
}

// A collection with a Physics part passes that part's values on to the body of its mesh. They come
// from the part's own fields or, when it names a blueprint, from the blueprint's parameters after
// clamping.
TEST_F(MeshInstanceTest, TheCollectionsPhysicsPartSetsTheBodysMaterial)
{
    BecomeServer();
    Kelto_Blueprint_System::Initialise();
    Kelto_Blueprint_Type* pxType = Kelto_Blueprint_System::CreateType(Kelto_Container::uDEFAULT_BLUEPRINT_TYPE, 8);
    ASSERT_NE(pxType, nullptr);
    struct Value
    {
        u32 uKey;
        f32 f;
    };
    // The six parameters of one Physics part's blueprint.
    Kelto_Blueprint* pxBlueprint = KELTO_NEW Kelto_Blueprint;
    pxBlueprint->SetHashes(BLUEPRINT, 0);
    // In order, the values end up as gravity scale, restitution, friction, linear damping, angular
    // damping and mass. Three are out of range on purpose: 1.5 is cut to 1, -2 is raised to 0, and
    // 2 is cut to 1.
    const Value axValues[] = {{0xB65BD7BCu, 0.5f}, {0xD97F79B9u, 1.5f}, {0xAB1486FAu, -2.0f},
                              {0x002F2D34u, 0.25f}, {0x80C53A16u, 2.0f}, {0x003306F4u, 4.0f}};
    pxBlueprint->GetParameterTable().Preallocate(8);
    for (const Value& x : axValues)
    {
        Kelto_Blueprint_Parameter xRecord;
        xRecord.m_uHashID = x.uKey;
        xRecord.m_xValue.SetFloat(x.f);
        pxBlueprint->GetParameterTable().Add(xRecord);
    }
    // The blueprint is stored in the type's table under its hash, and nothing below deletes it;
    // the system is shut down at the end of the test.
    pxType->GetBlueprints().Insert(BLUEPRINT, pxBlueprint);
    const Kelto_ContainerRegistry::ClientInstanceCreator pfnSaved =
        Kelto_ContainerRegistry::GetClientInstanceCreator(KeltoContainerClass_Physics);
    Kelto_ContainerRegistry::RegisterClientInstance(KeltoContainerClass_Physics, &CreatePlainPart, true);
    struct Case
    {
        u32 uBlueprint;
        f32 fMass;
        f32 fGravity;
        f32 fRestitution;
        f32 fFriction;
        f32 fLinearDamping;
        f32 fAngularDamping;
        f32 fInverseMass;
    };
    // The inverse mass shows which mass was used. A mass of 0 gives 10, as for a mass of 0.1, and
    // not an infinitely heavy body. In the second case the blueprint's 4 gives 0.25, so the part's
    // own mass of 1 is passed over.
    const Case axCases[] = {
        // The part's own fields, a mass of 0 counting as a light body.
        {0, 0.0f, 1.0f, 0.5f, 1.0f, 0.001f, 0.01f, 10.0f},
        // The blueprint's values, clamped: elasticity to 1, friction to 0, angular drag to 1.
        {BLUEPRINT, 1.0f, 0.5f, 1.0f, 0.0f, 0.25f, 1.0f, 0.25f},
    };
    for (const Case& x : axCases)
    {
        // Held by a unique_ptr until the container system has accepted it, so a failed assertion
        // on the way does not leak the definition.
        std::unique_ptr<Kelto_Container_Physics> pxPhysics(
            static_cast<Kelto_Container_Physics*>(Kelto_ContainerRegistry::CreateContainer(KeltoContainerClass_Physics)));
        pxPhysics->SetHash(PHYSICS);
        pxPhysics->SetDefinitionVersion(1);
        pxPhysics->SetBlueprintHash(x.uBlueprint);
        pxPhysics->m_xParam.m_fMass = x.fMass;
        ASSERT_TRUE(Kelto_Container_System::AddContainer(pxPhysics.get()));
        // From here the container system owns the definition; keeping ownership as well would
        // delete it twice.
        pxPhysics.release();
        AddMesh(MESH_A, {SKIN_BIG, nullptr, DYNAMIC});
        AddCollection(ROOT, {MESH_A, PHYSICS});
        ASSERT_NE(Build(), nullptr);
        // The part is found by the collection's Initialise; the mesh's next one reads it.
        Initialise();
        // Fetched after the second Initialise, so that the values read below are those taken from
        // the Physics part.
        Kelto_Physics_Object* pxBody = Mesh(0)->GetPhysicsObject();
        ASSERT_NE(pxBody, nullptr);
        EXPECT_FLOAT_EQ(pxBody->GetGravityScale(), x.fGravity);
        EXPECT_FLOAT_EQ(pxBody->GetRestitution(), x.fRestitution);
        EXPECT_FLOAT_EQ(pxBody->GetFriction(), x.fFriction);
        EXPECT_NEAR(pxBody->GetLinearDamping(), x.fLinearDamping, 1e-5f);
        EXPECT_NEAR(pxBody->GetAngularDamping(), x.fAngularDamping, 1e-5f);
        EXPECT_FLOAT_EQ(pxBody->GetInverseMass(false), x.fInverseMass);
        DestroyRoot();
        Kelto_Container_System::GetSet().Clear();
    }
    Kelto_ContainerRegistry::RegisterClientInstance(KeltoContainerClass_Physics, pfnSaved, true);
    Kelto_Blueprint_System::Shutdown();
}

// The last value of the mesh's definition is a delay of 1 s. Normally the mesh is hidden until the
// delay has passed; with OPTION_HIDDEN_AFTER_DELAY it is shown at first and hidden afterwards.
TEST_F(MeshInstanceTest, TheAppearanceDelayHidesTheMeshBeforeOrAfterIt)
{
    struct Case
    {
        bool bHiddenAfter;
        f32 fWait;
        bool bHidden;
    };
    const Case axCases[] = {{false, 0.0f, true}, {false, 1.2f, false}, {true, 0.0f, false}, {true, 1.2f, true}};
    for (const Case& x : axCases)
    {
        AddMesh(MESH_A, {SKIN_BIG, nullptr, x.bHiddenAfter ? Kelto_ClientContainerInstance_Mesh::OPTION_HIDDEN_AFTER_DELAY : 0u,
                         0x60000000u, 0x0000000D, 0, false, 1.0f});
        AddCollection(ROOT, {MESH_A});
        ASSERT_NE(Build(), nullptr);
        // A wait of 0 looks at the state right after building, and 1.2 s is safely past the delay.
        Run(x.fWait);
        EXPECT_EQ(Mesh(0)->IsHiddenByDelay(), x.bHidden) << x.bHiddenAfter << " after " << x.fWait;
        DestroyRoot();
        Kelto_Container_System::GetSet().Clear();
    }
}

// An impulse takes effect only where the body is simulated, on the server and with the dynamic
// option. The refused ones on a client or on a body that is not dynamic must be silent, without a
// report.
TEST_F(MeshInstanceTest, ImpulsesMoveOnlyASimulatedBodyOnTheServer)
{
    struct Case
    {
        bool bServer;
        u32 uOptions;
        Kelto_Vector_3 xImpulse;
        bool bMoves;
    };
    const Case axCases[] = {
        {false, DYNAMIC | OWN_BLOCK, Kelto_Vector_3(0.0f, 5.0f, 0.0f), false},
        {true, 0, Kelto_Vector_3(0.0f, 5.0f, 0.0f), false},
        {true, DYNAMIC | OWN_BLOCK, Kelto_Vector_3(0.0f, 5.0f, 0.0f), true},
        // Drawn impulses of no length are still applied, and draw no ray.
        {true, DYNAMIC | OWN_BLOCK, Kelto_Vector_3(0.0f, 0.0f, 0.0f), false},
    };
    // A draw duration above 0 makes impulses write their debug text, which the server cases with a
    // dynamic body look for. It goes back to 0 at the end, since the setting is shared by the
    // whole container system.
    Kelto_Container_System::SetLinearImpulseDrawDuration(1.0f);
    Kelto_ContainerDebugText::Set(&m_xText);
    for (const Case& x : axCases)
    {
        if (x.bServer && !m_bServer)
            BecomeServer();
        AddMesh(MESH_A, {SKIN_BIG, nullptr, x.uOptions});
        AddCollection(ROOT, {MESH_A});
        ASSERT_NE(Build(), nullptr);
        Kelto_Physics_Object* pxBody = Mesh(0)->GetPhysicsObject();
        ASSERT_NE(pxBody, nullptr);
        Kelto_TestAssertCapture xReports;
        Mesh(0)->ApplyLinearImpulse(x.xImpulse, pxBody->GetPosition(), true);
        Kelto_Vector_3 xLinear, xAngular;
        pxBody->GetVelocities(xLinear, xAngular);
        // Only upward speed is looked at, as the impulses have no other component. The zero
        // impulse leaves the body at rest, but its text of 0.000 shows that it was still handled.
        EXPECT_EQ(xLinear.y > 0.0f, x.bMoves) << x.bServer << " " << std::hex << x.uOptions;
        EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
        if (x.bServer && x.uOptions)
        {
            EXPECT_TRUE(m_xText.Has(x.bMoves ? "Imp = 5.000 (ignoring mass)" : "Imp = 0.000 (ignoring mass)")) << m_xText.All();
        }
        DestroyRoot();
        Kelto_Container_System::GetSet().Clear();
    }
    // The text sink is a member of the fixture, so the pointer to it is taken away before the
    // fixture goes.
    Kelto_ContainerDebugText::Set(nullptr);
    Kelto_Container_System::SetLinearImpulseDrawDuration(0.0f);
}

// Records the animations a RenderInto draws.
class RecordingContainerRenderer : public Kelto_ContainerRenderer
{
public:
    // Keeps plain pointers without owning them, so an entry may be compared only while the mesh
    // that was drawn still exists.
    void RenderAnimation(Kelto_Animation& rxAnimation, s32 iValue) override { m_axDrawn.push_back({&rxAnimation, iValue}); }
    std::vector<std::pair<Kelto_Animation*, s32>> m_axDrawn;
};

// The value given to RenderInto has to reach the renderer unchanged with the mesh's animation.
// After SwitchOff the record still holds that single entry, so the call with 8 added nothing.
TEST_F(MeshInstanceTest, ACollectionPassesRenderIntoToItsMeshesOnlyWhileOn)
{
    AddMesh(MESH_A, {SKIN_BIG, ANIM_A, 0});
    AddCollection(ROOT, {MESH_A}, {});
    ASSERT_NE(Build(), nullptr);
    ASSERT_NE(Mesh(0)->GetAnimation(), nullptr);
    RecordingContainerRenderer xRenderer;
    m_pxRoot->RenderInto(xRenderer, false, 7);
    ASSERT_EQ(xRenderer.m_axDrawn.size(), 1u);
    EXPECT_EQ(xRenderer.m_axDrawn[0].first, Mesh(0)->GetAnimation());
    EXPECT_EQ(xRenderer.m_axDrawn[0].second, 7);
    m_pxRoot->SwitchOff();
    m_pxRoot->RenderInto(xRenderer, false, 8);
    m_pxRoot->RenderShadow(false, false);
    EXPECT_EQ(xRenderer.m_axDrawn.size(), 1u) << "a switched-off collection draws nothing";
}
// After each move the root's box must equal the union of the two meshes' boxes exactly. A root
// that only ever grew would pass the first two moves and fail when mesh 0 comes back from x 5 to
// 0.5.
TEST_F(MeshInstanceTest, TheCollectionsBoxFollowsEachMovingBodyAndTheAnimationItsTurn)
{
    AddMesh(MESH_A, {SKIN_BIG, nullptr, DYNAMIC | OWN_BLOCK});
    AddMesh(MESH_B, {SKIN_BIG, nullptr, DYNAMIC | OWN_BLOCK});
    AddCollection(ROOT, {MESH_A, MESH_B});
    ASSERT_NE(Build(), nullptr);
    Kelto_ClientContainerInstance_Mesh* apxMeshes[2] = {Mesh(0), Mesh(1)};
    for (Kelto_ClientContainerInstance_Mesh* px : apxMeshes)
        ASSERT_TRUE(px && px->GetPhysicsObject() && px->GetAnimation());
    Kelto_Matrix_3x3 xTurned;
    xTurned.SetIdentity();
    // A quarter turn about z that carries the x axis onto y. That is why the rotated (1, 0, 0) is
    // expected to have y 1 when turned and 0 otherwise.
    xTurned.e11 = 0.0f;
    xTurned.e12 = -1.0f;
    xTurned.e21 = 1.0f;
    xTurned.e22 = 0.0f;
    struct Move
    {
        u32 uMesh;
        Kelto_Vector_3 xTo;
        bool bTurned;
    };
    // Out, out the other way, then back in: the root box grows and shrinks with each.
    const Move axMoves[] = {
        {0, Kelto_Vector_3(5.0f, 2.0f, 0.0f), false},
        {1, Kelto_Vector_3(-4.0f, 3.0f, 1.0f), true},
        {0, Kelto_Vector_3(0.5f, 2.0f, 0.0f), true},
        {1, Kelto_Vector_3(0.0f, 2.0f, -0.5f), false},
    };
    for (const Move& x : axMoves)
    {
        Kelto_ClientContainerInstance_Mesh* pxMoved = apxMeshes[x.uMesh];
        pxMoved->GetPhysicsObject()->SetPosition(x.xTo);
        pxMoved->GetPhysicsObject()->SetOrientation(x.bTurned ? xTurned : Kelto_Maths::IdentityMatrix3x3, false);
        // The body was moved behind the mesh's back, so the mesh has to be told; this call brings
        // its animation, its box and the collection's box up to date.
        pxMoved->OnExternalMovement();
        Kelto_Bounding_Box axBoxes[2];
        ASSERT_TRUE(apxMeshes[0]->GetBoundingBox(axBoxes[0]) && apxMeshes[1]->GetBoundingBox(axBoxes[1]));
        EXPECT_TRUE(axBoxes[x.uMesh].Contains(x.xTo)) << x.xTo.x;
        Kelto_Bounding_Box xUnion = axBoxes[0];
        xUnion.Enclose(axBoxes[1]);
        Kelto_Bounding_Box xRoot;
        ASSERT_TRUE(m_pxRoot->GetBoundingBox(xRoot));
        EXPECT_EQ(xRoot, xUnion) << "after moving mesh " << x.uMesh << " to x " << x.xTo.x;
        // The animation's rotation is its body's, read after the move.
        EXPECT_NEAR(pxMoved->GetAnimation()->GetOrientationQuat().RotateVector(Kelto_Vector_3(1.0f, 0.0f, 0.0f)).y,
                    x.bTurned ? 1.0f : 0.0f, 1e-5f);
    }
}

// The collection keeps its own copy of each mesh child's box: whichever way the first mesh's box
// changes, a move of its sibling afterwards must give the root the union of what every child
// answers now. The first mesh is sent far off first, so that a copy left behind shows. Beside the
// meshes, a mesh without a skin (no box), or a nested collection and an attachment (asked).
TEST_F(MeshInstanceTest, ASiblingsMoveGivesTheUnionOfTheChildrensBoxesHoweverTheyChanged)
{
    // Nothing else in the tree comes near x 9, so a root box that still contains this point must
    // have kept an outdated copy of the first mesh's box.
    const Kelto_Vector_3 xFar(9.0f, 2.0f, 0.0f);
    const Kelto_Vector_3 xThere(-6.0f, 4.0f, 1.0f);
    enum Kind
    {
        PLACED_QUIETLY,
        REFRESHED,
        TICKED,
        REBUILT,
    };
    struct Change
    {
        const char* szName;
        Kind eKind;
    };
    const Change axChanges[] = {
        {"its body moved, then placed without a word to its collection", PLACED_QUIETLY},
        {"its animation moved and its box refreshed", REFRESHED},
        {"its animation moved and a tick found it", TICKED},
        {"the tree destroyed and made again", REBUILT},
    };
    // The four kinds of change run with both sets of siblings, eight trees in all. Each one is
    // built, sent far off, changed, checked and destroyed by itself.
    for (bool bOthers : {false, true})
        for (const Change& x : axChanges)
        {
            AddMesh(MESH_A, {SKIN_BIG, nullptr, DYNAMIC | OWN_BLOCK});
            AddMesh(MESH_B, {SKIN_SMALL, nullptr, DYNAMIC | OWN_BLOCK});
            if (bOthers)
            {
                AddMesh(MESH_C, {SKIN_SMALL, nullptr, 0});
                AddCollection(INNER, {MESH_C});
                AddAttachment(ATTACH, {MESH_C, 0, 0, Kelto_Vector_3(0.0f, 3.0f, 0.0f)});
                AddCollection(ROOT, {MESH_A, MESH_B, INNER, ATTACH});
            }
            else
            {
                // A mesh with no skin has no box, so it must be left out of the union without
                // spoiling it.
                AddMesh(MESH_C, {nullptr, nullptr, 0});
                AddCollection(ROOT, {MESH_A, MESH_B, MESH_C});
            }
            ASSERT_NE(Build(), nullptr);
            ASSERT_TRUE(Mesh(0) && Mesh(0)->GetPhysicsObject() && Mesh(1) && Mesh(1)->GetPhysicsObject());
            Mesh(0)->GetPhysicsObject()->SetPosition(xFar);
            Mesh(0)->OnExternalMovement();
            // This reference is good only until the REBUILT case, which destroys the mesh it
            // names. The code after the switch therefore fetches Mesh(0) and Mesh(1) again.
            Kelto_ClientContainerInstance_Mesh& rxFirst = *Mesh(0);
            switch (x.eKind)
            {
            case PLACED_QUIETLY:
                rxFirst.GetPhysicsObject()->SetPosition(xThere);
                // The body already stands at this place, so the call brings the mesh's own box
                // along, but the collection is not told that it changed.
                rxFirst.SetTransform(xThere, Kelto_Maths::IdentityMatrix3x3, false);
                break;
            case REFRESHED:
                // Moves the animation alone and leaves the body where it was; the box is then
                // expected to follow the animation once it is refreshed.
                rxFirst.GetAnimation()->SetPositionAndOrientation(xThere, Kelto_Maths::IdentityMatrix3x3);
                rxFirst.RefreshBounds();
                break;
            case TICKED:
                rxFirst.GetAnimation()->SetPositionAndOrientation(xThere, Kelto_Maths::IdentityMatrix3x3);
                rxFirst.OnTick();
                break;
            case REBUILT:
                // The new meshes start again at the collection's own place, so the far box
                // recorded for the old first mesh must not survive them.
                Rebuild(Off());
                Rebuild(On());
                break;
            }
            ASSERT_TRUE(Mesh(0) && Mesh(1) && Mesh(1)->GetPhysicsObject()) << x.szName;
            // The sibling's move is what makes the root work out its box again, and the first
            // mesh's earlier change has to be picked up along with it.
            Mesh(1)->GetPhysicsObject()->SetPosition(Kelto_Vector_3(2.0f, 2.0f, 3.0f));
            Mesh(1)->OnExternalMovement();
            Kelto_Bounding_Box xUnion;
            u32 uWithBoxes = 0;
            // Builds the expected box from what the children answer at this moment, passing over
            // empty slots and children without a box.
            for (u32 u = 0; u < m_pxRoot->GetNumChildren(); ++u)
            {
                Kelto_Bounding_Box xChild;
                if (m_pxRoot->GetChild(u) && m_pxRoot->GetChild(u)->GetBoundingBox(xChild))
                {
                    xUnion.Enclose(xChild);
                    ++uWithBoxes;
                }
            }
            // With the others present, both meshes, the nested collection and the attachment have
            // a box. Without them the mesh lacking a skin drops out and two remain.
            EXPECT_EQ(uWithBoxes, bOthers ? 4u : 2u) << x.szName;
            Kelto_Bounding_Box xRoot;
            ASSERT_TRUE(m_pxRoot->GetBoundingBox(xRoot)) << x.szName;
            EXPECT_EQ(xRoot, xUnion) << x.szName << (bOthers ? ", beside a collection and an attachment" : "");
            // Needed beside the equality, which would also hold if the first mesh itself still
            // answered with its old far box.
            EXPECT_FALSE(xRoot.Contains(xFar)) << x.szName;
            DestroyRoot();
            Kelto_Container_System::GetSet().Clear();
        }
}

// Being a mesh is decided by the instance's class and not by its classification. Code that casts
// to the mesh type must therefore rely on IsMeshInstance, or it would treat a plain instance as a
// mesh.
TEST_F(MeshInstanceTest, OnlyTheMeshClassAnswersAsAMesh)
{
    // A game kind of the mesh classification that is not the engine's mesh.
    const Kelto_ContainerRegistry::ClientInstanceCreator pfnSaved =
        Kelto_ContainerRegistry::GetClientInstanceCreator(KeltoContainerClass_Mesh);
    Kelto_ContainerRegistry::RegisterClientInstance(KeltoContainerClass_Mesh, &CreatePlainPart, true);
    AddMesh(MESH_A, {SKIN_BIG, nullptr, DYNAMIC});
    AddCollection(ROOT, {MESH_A});
    ASSERT_NE(Build(), nullptr);
    Kelto_ClientContainerInstance* pxPlain = m_pxRoot->GetChild(0);
    ASSERT_NE(pxPlain, nullptr);
    // The classification is that of the definition, so it says mesh although the instance behind
    // it is a plain one.
    EXPECT_EQ(pxPlain->GetClassification(), (u32)KeltoContainerClass_Mesh);
    EXPECT_FALSE(pxPlain->IsMeshInstance());
    EXPECT_EQ(Mesh(0), nullptr);
    Kelto_Bounding_Box xBox;
    EXPECT_FALSE(m_pxRoot->GetBoundingBox(xBox)) << "a part without a box gives its collection none";
    DestroyRoot();
    Kelto_Container_System::GetSet().Clear();
    // Put back before the second tree is built, so that the same definition now yields a real
    // mesh.
    Kelto_ContainerRegistry::RegisterClientInstance(KeltoContainerClass_Mesh, pfnSaved, true);

    AddMesh(MESH_A, {SKIN_BIG, nullptr, DYNAMIC});
    AddCollection(ROOT, {MESH_A});
    ASSERT_NE(Build(), nullptr);
    ASSERT_NE(Mesh(0), nullptr);
    EXPECT_TRUE(Mesh(0)->IsMeshInstance());
    // The mesh is its own leaf: asking the collection's child for its leaf instance leads to the
    // same object.
    EXPECT_EQ(Mesh(0), m_pxRoot->GetChild(0)->GetLeafInstance());
}
} // namespace mesh_instance_test
