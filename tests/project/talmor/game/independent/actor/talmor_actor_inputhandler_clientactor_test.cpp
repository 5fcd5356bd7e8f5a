// The input handler's view of the game's own client actor: what its aim assistance finds along the view.

#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/physics/kelto_physics_environment.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "project/talmor/game/independent/actor/talmor_actor_inputhandler.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_group.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_item.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_inventoryweapon_rangedweapon.h"
#include "support/kelto_test_clock.h"
#include "tests/kelto/independent/entity/physicalobject/kelto_physicalobject_attachment_doubles.h"
#include "support/kelto_test_physicsenvironment.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"

namespace
{
typedef Talmor_ClientEntity_Actor IcaActor;

class IcaWeapon : public Talmor_Inventory_Item
{
public:
    IcaWeapon(Talmor_Inventory_Group* pxGroup, u32 uHash) : Talmor_Inventory_Item(CLASS_WEAPON, pxGroup, uHash) {}
    void UpdateClientState() override {}
    void UpdateServerState() override {}
};

class InputClientActorTest : public kelto_network_test::NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        Kelto_Physics_System::Initialise();
        Kelto_Blueprint_System::Reset();
        IcaActor::ClearFallTypes();
        m_xCameraBefore = Kelto_Camera::GetPosition();
    }
    void TearDown() override
    {
        for (IcaActor* pxActor : m_apxActors)
        {
            pxActor->PreDestructionShutdown();
            delete pxActor;
        }
        m_apxActors.clear();
        Kelto_Camera::SetPosition(m_xCameraBefore, true);
        Kelto_Physics_Environment::Reset();
        Kelto_Physics_Object::DestroyAll();
        Kelto_Physics_System::Shutdown();
        Kelto_Blueprint_System::Reset();
        IcaActor::ClearFallTypes();
        NetworkFixture::TearDown();
    }
    // An actor standing with its feet there; without an animation its head is 1 above them (the Y axis points
    // down). An armed one is a target.
    IcaActor* Place(u32 uGuid, const Kelto_Vector_3& xFeet, bool bArmed)
    {
        Kelto_Entity_System::SetPendingCreationGuid(uGuid);
        IcaActor* pxActor = new IcaActor(IcaActor::CLASS_ID);
        m_apxActors.push_back(pxActor);
        pxActor->SetHealth(100.0f, 0.0f);
        pxActor->SetTransform(xFeet, Kelto_Maths::IdentityMatrix3x3);
        if (bArmed)
        {
            pxActor->CreateInventorySystem();
            Talmor_Inventory_Group* pxGroup = new Talmor_Inventory_Group(pxActor->GetInventorySystem(),
                                                                         Talmor_Inventory_System::uGROUP_WEAPON, 0);
            new IcaWeapon(pxGroup, 0x57100010);
            pxGroup->SetCurrentItem(0x57100010, true, false, false);
        }
        return pxActor;
    }
    // A two-sided wall of side 4 across the z axis at depth z.
    static void LoadWall(f32 z)
    {
        std::vector<Kelto_Vector_3> axVertices = {Kelto_Vector_3(-2, -2, z), Kelto_Vector_3(2, -2, z),
                                                  Kelto_Vector_3(2, 2, z), Kelto_Vector_3(-2, 2, z)};
        std::vector<Kelto_TestEnvironmentPolygon> axPolys = {
            Kelto_TestQuad(0, 1, 2, 3, Kelto_Physics_Environment::POLYGON_FLAG_TWO_SIDED)};
        ASSERT_TRUE(Kelto_TestEnvironment_Load(Kelto_TestEnvironment_Write(axPolys, axVertices)));
    }

    std::vector<IcaActor*> m_apxActors;
    Kelto_Vector_3 m_xCameraBefore;
};
} // namespace

// Aim assistance looks from the current camera along the player's view for the nearest armed actor whose head
// the view passes within its outer radius, never the player himself, and only while the static world leaves the
// camera's line to that head clear.
TEST_F(InputClientActorTest, AimAssistanceFindsTheTargetTheCameraSeesNearTheView)
{
    IcaActor* pxPlayer = Place(5760, Kelto_Vector_3(0.0f, 0.0f, 0.0f), true);
    Place(5761, Kelto_Vector_3(0.5f, 0.0f, 5.0f), true);
    Place(5762, Kelto_Vector_3(0.0f, 0.0f, 3.0f), false);
    Kelto_Camera::SetPosition(Kelto_Vector_3(0.0f, -1.0f, -1.0f), true);
    Talmor_Actor_InputHandler_Services xServices;
    Talmor_Actor_InputHandler_Actor* pxView = xServices.FindActor(pxPlayer->GetGuid());
    ASSERT_NE(pxView, nullptr);
    pxView->SetViewDirection(Kelto_Vector_3(0.0f, 0.0f, 1.0f));

    f32 fDistance = -1.0f;
    f32 fOffCentre = -1.0f;
    ASSERT_TRUE(pxView->FindAimAssistTarget(30.0f, fDistance, fOffCentre));
    EXPECT_NEAR(fDistance, 6.0f, 1e-5f) << "along the view from the camera";
    EXPECT_NEAR(fOffCentre, 0.5f, 1e-5f) << "(0.5 - 0.25) / (0.75 - 0.25)";

    fDistance = fOffCentre = -1.0f;
    EXPECT_FALSE(pxView->FindAimAssistTarget(5.0f, fDistance, fOffCentre)) << "beyond the range";
    EXPECT_EQ(fDistance, -1.0f);
    EXPECT_EQ(fOffCentre, -1.0f);

    LoadWall(2.0f);
    EXPECT_FALSE(pxView->FindAimAssistTarget(30.0f, fDistance, fOffCentre)) << "a wall between camera and head";
    Kelto_Physics_Environment::Reset();
    LoadWall(8.0f);
    EXPECT_TRUE(pxView->FindAimAssistTarget(30.0f, fDistance, fOffCentre)) << "a wall behind the target";
}

// The aim's throw flag is the actor's cover-throw flag, which a thrown item raises; an actor that plays no move
// has no move to steer it, and the handler's direction and speed are left as they were.
TEST_F(InputClientActorTest, TheCoverThrowFlagIsTheActorsAndNoMoveSteersWithoutAMove)
{
    IcaActor* pxActor = Place(5770, Kelto_Vector_3(0.0f, 0.0f, 0.0f), false);
    Talmor_Actor_InputHandler_Services xServices;
    Talmor_Actor_InputHandler_Actor* pxView = xServices.FindActor(pxActor->GetGuid());
    ASSERT_NE(pxView, nullptr);
    EXPECT_FALSE(pxView->IsCoverThrowPending());
    pxActor->SetCoverThrowPending(true);
    EXPECT_TRUE(pxView->IsCoverThrowPending());
    pxActor->SetCoverThrowPending(false);
    EXPECT_FALSE(pxView->IsCoverThrowPending());

    Kelto_Vector_3 xDirection(1.0f, 2.0f, 3.0f);
    s32 iSpeedLevel = 7;
    EXPECT_FALSE(pxView->GetMoveSteering(xDirection, iSpeedLevel));
    EXPECT_EQ(xDirection, Kelto_Vector_3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(iSpeedLevel, 7);
}

// The player's controls reach the weapon it holds: a press of fire begins a single shot of a rifle
// that is not automatic, unless the player sprints, and holding fire alone never does.
TEST_F(InputClientActorTest, TheControlsTheHandlerReadsReachTheCurrentRangedWeapon)
{
    typedef Talmor_InventoryWeapon_RangedWeapon W;
    using kelto_attachment_test::Param;
    const u32 uRifle = 0x57100020;
    kelto_attachment_test::AddBlueprint(W::uWEAPON_BLUEPRINT_TYPE, uRifle,
                                        {Param{0x51DDE356, 'i', 0, 1, 0.0f}, Param::BoolKey(0x1C3963E8, false),
                                         Param{0x1DFDA195, 'i', 0, 30, 0.0f}});
    IcaActor* pxActor = Place(5780, Kelto_Vector_3(0.0f, 0.0f, 0.0f), false);
    pxActor->CreateInventorySystem();
    pxActor->GetInventorySystem()->SetMaster();
    Talmor_Inventory_Group* pxGroup =
        new Talmor_Inventory_Group(pxActor->GetInventorySystem(), Talmor_Inventory_System::uGROUP_WEAPON, 0);
    W* pxRifle = W::Create(pxGroup, uRifle);
    ASSERT_NE(pxRifle, nullptr);
    ASSERT_TRUE(pxGroup->SetCurrentItem(uRifle, true, false, false));
    pxRifle->SetSyncAmmo(30);
    Kelto_TestClock xClock;
    pxRifle->ChangeState(Talmor_Inventory_Item::IDLING);
    for (int i = 0; i < 3; ++i)
    {
        xClock.StepFrames(1, 0.05f);
        pxRifle->Update();
    }
    ASSERT_EQ(pxRifle->GetCurrentState(), Talmor_Inventory_Item::IDLING);
    Talmor_Actor_InputHandler_Services xServices;
    Talmor_Actor_InputHandler_Actor* pxView = xServices.FindActor(pxActor->GetGuid());
    ASSERT_NE(pxView, nullptr);

    Talmor_Actor_InputHandler_Actor::WeaponControls xHeld;
    xHeld.bFireHeld = true;
    pxView->HandleWeaponInput(xHeld);
    EXPECT_TRUE(pxRifle->IsIdling(true)) << "held alone";
    Talmor_Actor_InputHandler_Actor::WeaponControls xPressed = xHeld;
    xPressed.bFirePressed = true;
    pxActor->SetMoveSpeed(3);
    pxView->HandleWeaponInput(xPressed);
    EXPECT_TRUE(pxRifle->IsIdling(true)) << "pressed while sprinting";
    pxActor->SetMoveSpeed(1);
    pxView->HandleWeaponInput(xPressed);
    EXPECT_TRUE(pxRifle->IsUsing(false));
    EXPECT_EQ(pxRifle->GetCurrentUsageType(), 3u) << "a single shot";
}
