// What the firing code reads of real client actors: the zone classes a bullet's bone test marked on a
// victim, and whether the shooter holds its breath.

#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/maths/kelto_los_records.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "project/talmor/game/independent/actor/talmor_actor_heartrate.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_rangedweapon_shotworld.h"
#include "project/talmor/game/independent/network/talmor_player.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"

namespace
{
typedef Talmor_ClientEntity_Actor ShotWorldActor;

// A body of bones with spheres as shapes; bones off the bullet's line lie far to the side.
class ShotWorldSphereBody : public Talmor_BoneLOSBody
{
public:
    std::vector<Kelto_Vector_3> axCentres;

    bool HasBodyPartData() override { return true; }
    bool GetBoundingSphere(Kelto_Vector_3& rxCentre, f32& rfRadius) override
    {
        rxCentre = Kelto_Vector_3(0.0f, 0.0f, 20.0f);
        rfRadius = 100.0f;
        return true;
    }
    u32 GetNumSkins() override { return 1; }
    u32 GetNumCollisionBones(u32) override { return static_cast<u32>(axCentres.size()); }
    bool IsBoneDisabled(u32) override { return false; }
    void GetBoneWorldTransform(u32 uBone, bool, Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation) override
    {
        rxPosition = axCentres[uBone];
        rxOrientation.SetIdentity();
    }
    bool HasBoneShape(u32, u32) override { return true; }
    bool RayTestBoneShape(u32, u32, const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3&, const Kelto_Vector_3& xStart,
                          const Kelto_Vector_3& xDirection, f32 fLength, Hit& rxHit) override
    {
        f32 fDistance = 0.0f;
        if (!Kelto_Maths::RayIntersectsSphere(xStart, xDirection, xPosition, 0.2f, &fDistance) || fDistance > fLength)
            return false;
        rxHit.m_fDistance = fDistance;
        rxHit.m_xNormal = xStart + xDirection * fDistance - xPosition;
        return true;
    }
    bool GetBoneTestBox(u32, u32, Kelto_Bounding_Box&) override { return false; }
    u32 GetNumAttachments() override { return 0; }
    bool RayTestAttachment(u32, const Kelto_Vector_3&, const Kelto_Vector_3&, const Kelto_Vector_3&, f32,
                           AttachmentHit&) override
    {
        return false;
    }
};

class RangedWeaponShotWorldTest : public kelto_network_test::NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        ASSERT_TRUE(StartServer(false, 1));
        Kelto_Physics_System::Initialise();
        Kelto_Blueprint_System::Reset();
        ShotWorldActor::ClearFallTypes();
        Talmor_Settings::SetIsServer(false);
        Talmor_ClientEntity_PhysicalObject::ResetBulletTestState();
    }
    void TearDown() override
    {
        for (ShotWorldActor* pxActor : m_apxActors)
        {
            pxActor->SetBoneLOSBody(nullptr);
            pxActor->PreDestructionShutdown();
            delete pxActor;
        }
        m_apxActors.clear();
        Talmor_ClientEntity_PhysicalObject::ResetBulletTestState();
        Kelto_Physics_Object::DestroyAll();
        Kelto_Physics_System::Shutdown();
        Kelto_Blueprint_System::Reset();
        ShotWorldActor::ClearFallTypes();
        NetworkFixture::TearDown();
    }
    ShotWorldActor* MakeActor(u32 uGuid)
    {
        Kelto_Entity_System::SetPendingCreationGuid(uGuid);
        ShotWorldActor* pxActor = new ShotWorldActor(ShotWorldActor::CLASS_ID);
        pxActor->SetHealth(100.0f, 0.0f);
        pxActor->SetTransform(Kelto_Vector_3(0.0f, 0.0f, 20.0f), Kelto_Maths::IdentityMatrix3x3);
        m_apxActors.push_back(pxActor);
        return pxActor;
    }

    std::vector<ShotWorldActor*> m_apxActors;
};
} // namespace

// A bullet through an actor's bones gives the victim the zone class of each bone it marked, which is the hit
// region of that hit location, each class once; bones it missed give none.
TEST_F(RangedWeaponShotWorldTest, TheVictimsZoneClassesAreTheHitRegionsOfTheBonesTheBulletMarked)
{
    ShotWorldActor* pxActor = MakeActor(31950);
    ShotWorldSphereBody xBody;
    xBody.axCentres.assign(12, Kelto_Vector_3(50.0f, 0.0f, 20.0f));
    // The torso's bone 3 (region 9) and the head's 9 and 10 (region 8) lie on the bullet's line.
    xBody.axCentres[3] = Kelto_Vector_3(0.0f, 0.0f, 19.0f);
    xBody.axCentres[9] = Kelto_Vector_3(0.0f, 0.0f, 20.0f);
    xBody.axCentres[10] = Kelto_Vector_3(0.0f, 0.0f, 21.0f);
    pxActor->SetBoneLOSBody(&xBody);
    Talmor_RangedWeapon_ShotWorld& rxWorld = Talmor_RangedWeapon_ShotWorld::Get();
    EXPECT_EQ(rxWorld.GetVictimView(31950).uNumZones, 0u) << "no bullet yet";

    rxWorld.BeginCurrentShot(Kelto_Vector_3(0.0f, 0.0f, 0.0f), 500.0f, false);
    const Kelto_LOS_InputData xInput(Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Vector_3(0.0f, 0.0f, 1.0f), 0, 40.0f);
    Kelto_LOS_Result xResult;
    xResult.Initialise(40.0f);
    // The bone test of the game's physical object, which the actor's own line of sight runs for a skinned body.
    ASSERT_TRUE(pxActor->Talmor_ClientEntity_PhysicalObject::TestLineOfSight(xInput, xResult));
    rxWorld.EndCurrentShot();
    const Talmor_RangedWeapon_VictimView xView = rxWorld.GetVictimView(31950);
    ASSERT_TRUE(xView.bHitRecordThisFrame);
    EXPECT_EQ(xView.uNumZones, 2u);
    EXPECT_TRUE(xView.HasZone(ShotWorldActor::GetHitRegion(3)));
    EXPECT_TRUE(xView.HasZone(ShotWorldActor::GetHitRegion(9)));
    EXPECT_EQ(ShotWorldActor::GetHitRegion(9), 8u);
    EXPECT_FALSE(xView.HasZone(ShotWorldActor::GetHitRegion(0))) << "bone 0 was not marked";
}

// A shooter holds its breath only while its heart's breath hold runs; an actor without a heart (any but the local
// player's) never does.
TEST_F(RangedWeaponShotWorldTest, AShooterHoldsItsBreathWhileItsHeartsBreathHoldRuns)
{
    ShotWorldActor* pxOther = MakeActor(31960);
    Talmor_RangedWeapon_ShotWorld& rxWorld = Talmor_RangedWeapon_ShotWorld::Get();
    EXPECT_FALSE(rxWorld.GetOwnerView(31960).bHoldingBreath);
    EXPECT_EQ(pxOther->GetHeartRate(), nullptr);
    Talmor_Player xPlayer;
    Talmor_Game_Core::SetPlayer(&xPlayer);
    xPlayer.SetActorGuid(31961);
    ShotWorldActor* pxLocal = MakeActor(31961);
    pxLocal->MakeIntoPlayer(1001);
    Talmor_Actor_HeartRate* pxHeart = pxLocal->GetHeartRate();
    Talmor_Game_Core::SetPlayer(nullptr);
    ASSERT_NE(pxHeart, nullptr);
    EXPECT_FALSE(rxWorld.GetOwnerView(31961).bHoldingBreath);
    pxHeart->SetBreathHold(true);
    ASSERT_TRUE(pxHeart->IsBreathHoldActive());
    EXPECT_TRUE(rxWorld.GetOwnerView(31961).bHoldingBreath);
    pxHeart->SetBreathHold(false);
    EXPECT_FALSE(rxWorld.GetOwnerView(31961).bHoldingBreath);
}
