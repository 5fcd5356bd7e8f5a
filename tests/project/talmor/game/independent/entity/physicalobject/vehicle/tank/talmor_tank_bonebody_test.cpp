// A client tank's bullets meet its skin bone by bone: the tank's skin and its driver part's skin come
// from a level file (the skin, marker and section-box chunks the skin reader takes), the tank mirrored
// from its server half takes its bone body and hangs its driver part on its marker as it is made, and
// a bullet through a hull bone marks that bone while one through the driver part names the part, whose
// key is the hit the server tank stops for.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_classifiedlist_system.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/maths/kelto_los_records.h"
#include "kelto/independent/core/resources/kelto_resourcesystem.h"
#include "kelto/independent/entity/kelto_entity_renderable.h"
#include "kelto/independent/entity/physicalobject/kelto_physicalobject_engineattachmentsystems.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/physics/kelto_physics_environment.h"
#include "project/talmor/game/independent/entity/damage/talmor_entitydamage.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_bonesurfaceintersectionlist.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/tank/talmor_clientvehicle_tank.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/tank/talmor_servervehicle_tank.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_inventoryweapon_rangedweapon.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_rangedweapon_shotworld.h"
#include "project/talmor/game/independent/vehicle/talmor_vehicle_animationhandler.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_physicsenvironment.h"
#include "tests/kelto/independent/chunksystem/chunk_file_builder.h"
#include "tests/project/talmor/game/independent/entity/damage/talmor_entitydamage_test_support.h"
#include "tests/project/talmor/game/independent/entity/physicalobject/vehicle/talmor_vehicle_test_support.h"
#include "tools/leveldata/talmor_leveldata_animationchunks.h"
#include "tools/leveldata/talmor_leveldata_trucks.h"

using namespace talmor_vehicle_test;

namespace
{
typedef Talmor_ServerVehicle_Tank BoneBodyTank;
typedef Talmor_ClientVehicle_Tank BoneBodyClientTank;

// A tank on a boxed skin with its driver part, and one on a skin without section boxes.
const u32 TBB_BOXED_TANK = 0x74B01, TBB_BARE_TANK = 0x74B02, TBB_DRIVER_PART = 0x74B03;
const char* const TBB_HULL_SKIN = "BoneBodyTank_Hull";
const char* const TBB_BARE_SKIN = "BoneBodyTank_Bare";
const char* const TBB_DRIVER_SKIN = "BoneBodyTank_Driver";
const char* const TBB_DRIVER_MARKER = "BoneBodyTank_DriverSeat";
const s32 TBB_HULL_BONES = 3;
// The hull's bones stand at 0, 0.5 and 1.5 m up (each bone of a written skin half a unit more above its
// parent); their boxes, 0.4 m high, never meet. The driver sits between the upper two, at the hull's front.
const Kelto_Vector_3 TBB_HULL_HALF(1.5f, 0.2f, 2.5f);
const Kelto_Vector_3 TBB_DRIVER_HALF(0.3f, 0.3f, 0.3f);
const Kelto_Vector_3 TBB_DRIVER_SEAT(0.0f, -1.0f, 2.0f);
const u32 TBB_BANK = 0x74B10;

std::vector<TestParam> BoneBodyTankParams(const char* szSkin)
{
    return {F(Vehicle::uMAX_HEALTH, 1000.0f), B(Vehicle::uDESTRUCTIBLE, true),
            H(BoneBodyTank::uALLEGIANCE_KEY, Kelto_GetHashID("german")), B(BoneBodyClientTank::uHAS_FUEL_CAPS, false),
            H(Talmor_Vehicle_AnimationHandler::uSKIN, Kelto_GetHashID(szSkin)),
            H(BoneBodyClientTank::s_auPartKeys[BoneBodyClientTank::uDRIVER_PART_INDEX], TBB_DRIVER_PART)};
}

class TankBoneBodyTest : public VehicleFixture
{
protected:
    void SetUp() override
    {
        m_bOwnLists = !Kelto_ClassifiedList_System::IsInitialised();
        VehicleFixture::SetUp();
        Kelto_FileAccess::Initialise();
        // The animation system adds its variables to the console.
        Kelto_CommandConsole::Initialise();
        Kelto_Animation_System::Initialise();
        Kelto_Resource_System::CreateResourceBank(TBB_BANK, "Tank bone body tests", 1);
        Kelto_Resource_System::SetCurrentResourceBank(TBB_BANK);
        Kelto_PhysicalObject_EngineAttachmentSystems::Install();
        Talmor_ClientEntity_PhysicalObject::ResetBulletTestState();

        Kelto_Chunk_Memory_Stream xFile(4096, true);
        xFile.Write(8, "Kelto   ");
        Talmor_LevelData_WriteMarkedSkin(xFile, TBB_HULL_SKIN, {{TBB_DRIVER_MARKER, TBB_DRIVER_SEAT}}, TBB_HULL_BONES);
        Talmor_LevelData_WriteSectionBoxes(xFile, TBB_HULL_SKIN, (u32)TBB_HULL_BONES, TBB_HULL_HALF);
        Talmor_LevelData_WriteSkinChunk(xFile, TBB_DRIVER_SKIN, 14, 1);
        Talmor_LevelData_WriteSectionBoxes(xFile, TBB_DRIVER_SKIN, 1, TBB_DRIVER_HALF);
        Talmor_LevelData_WriteMarkedSkin(xFile, TBB_BARE_SKIN, {{TBB_DRIVER_MARKER, TBB_DRIVER_SEAT}}, TBB_HULL_BONES);
        xFile << 0u << 0u << 0u << 0u;
        const std::string sPath =
            m_xFolder.Write("tank.klt", std::vector<u8>(xFile.GetBuffer(), xFile.GetBuffer() + xFile.GetPosition()));
        ASSERT_TRUE(Kelto_Chunk_LoadFile(sPath.c_str()));
    }
    void TearDown() override
    {
        Kelto_Physics_Environment::Reset();
        VehicleFixture::TearDown();
        Talmor_InventoryWeapon_RangedWeapon::FreeEffects();
        Talmor_ClientEntity_PhysicalObject::ResetBulletTestState();
        Kelto_PhysicalObject_EngineAttachmentSystems::Uninstall();
        Kelto_Animation_System::Shutdown();
        Kelto_Resource_System::DestroyResourceBank(TBB_BANK);
        Kelto_CommandConsole::Shutdown();
        Kelto_FileAccess::Shutdown();
        if (m_bOwnLists)
            Kelto_ClassifiedList_System::Shutdown();
    }
    std::vector<TestType> Blueprints() override
    {
        return {VehicleBlueprints({
            {TBB_BOXED_TANK, TBB_BOXED_TANK, 0, BoneBodyTankParams(TBB_HULL_SKIN)},
            {TBB_BARE_TANK, TBB_BARE_TANK, 0, BoneBodyTankParams(TBB_BARE_SKIN)},
            {TBB_DRIVER_PART,
             TBB_DRIVER_PART,
             0,
             {H(Kelto_GetHashID("Skin"), Kelto_GetHashID(TBB_DRIVER_SKIN)),
              H(Kelto_GetHashID("MarkerPoint"), Kelto_GetHashID(TBB_DRIVER_MARKER))}},
        })};
    }
    BoneBodyTank* MakeTank(u32 uGuid, u32 uBlueprint)
    {
        BoneBodyTank* pxTank = MakeVehicle<BoneBodyTank>(TALMOR_ENTITYCLASS_TANK, uGuid, uBlueprint);
        pxTank->SetPosition(Kelto_Vector_3(0.0f, 0.0f, 30.0f));
        pxTank->PostLoadInitialise();
        return pxTank;
    }
    BoneBodyClientTank* MirrorTank(BoneBodyTank& rxTank)
    {
        Kelto_TestAssertCapture xAsserts;
        return Mirror<BoneBodyClientTank>(rxTank, &BoneBodyClientTank::Create);
    }
    // A bullet from 20 m to the tank's left, straight across it along x through the point.
    static bool Shoot(BoneBodyClientTank& rxTank, const Kelto_Vector_3& xAt, Kelto_LOS_Result& rxResult)
    {
        const Kelto_Vector_3 xFrom = xAt - Kelto_Vector_3(20.0f, 0.0f, 0.0f);
        Talmor_RangedWeapon_ShotWorld::Get().BeginCurrentShot(xFrom, 500.0f, false);
        const Kelto_LOS_InputData xInput(xFrom, Kelto_Vector_3(1.0f, 0.0f, 0.0f), 0, 40.0f);
        rxResult.Initialise(40.0f);
        const bool bHit = rxTank.TestLineOfSight(xInput, rxResult);
        Talmor_RangedWeapon_ShotWorld::Get().EndCurrentShot();
        return bHit;
    }
    // Where a bullet test finds the hull's bone: the bounds settle the root before the bones are placed.
    static Kelto_Vector_3 BoneAt(BoneBodyClientTank& rxTank, s32 iBone)
    {
        Kelto_Bounding_Box xBounds;
        rxTank.GetAnimation()->GetBoundingBox(xBounds);
        Kelto_Vector_3 xBone(0.0f, 0.0f, 0.0f);
        EXPECT_TRUE(rxTank.GetAnimation()->GetBoneTransform(iBone, &xBone, nullptr, false));
        return xBone + rxTank.GetPosition();
    }

    ScratchFolder m_xFolder;
    bool m_bOwnLists = false;
};
} // namespace

// The tank takes its bone body as it is made; it answers for bones only when the tank's skin carries section
// boxes, so the tank on the bare skin is left to its own box, for bullets and blasts alike.
TEST_F(TankBoneBodyTest, ATankTakesItsBoneBodyFromItsSkin)
{
    struct Case
    {
        const char* szWhat;
        u32 uBlueprint;
        bool bBoxed;
    };
    const Case axCases[] = {{"boxed skin", TBB_BOXED_TANK, true}, {"bare skin", TBB_BARE_TANK, false}};
    u32 uGuid = 7550;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szWhat);
        BoneBodyClientTank* pxClient = MirrorTank(*MakeTank(uGuid++, c.uBlueprint));
        ASSERT_NE(pxClient, nullptr);
        ASSERT_NE(pxClient->GetAnimation(), nullptr);
        ASSERT_NE(pxClient->GetBoneLOSBody(), nullptr);
        EXPECT_EQ(pxClient->GetBoneLOSBody()->HasBodyPartData(), c.bBoxed);
        EXPECT_EQ(pxClient->GetBoneLOSBody()->GetNumCollisionBones(0), c.bBoxed ? (u32)TBB_HULL_BONES : 0u);
        Kelto_Vector_3 xCentre(0.0f, 0.0f, 0.0f);
        f32 fRadius = 0.0f;
        EXPECT_EQ(pxClient->GetBoneLOSBody()->GetBoundingSphere(xCentre, fRadius), c.bBoxed);
    }
}

// A bullet through the middle bone of the hull marks that bone alone, with no part named and no actor's zone;
// one through the driver part names the part's key, the record's nearest part, and that key is the hit that
// stops the server tank and kills its driver.
TEST_F(TankBoneBodyTest, ABulletThroughTheHullMarksItsBoneAndOneThroughTheDriverNamesHisPart)
{
    BoneBodyTank* pxTank = MakeTank(7560, TBB_BOXED_TANK);
    BoneBodyClientTank* pxClient = MirrorTank(*pxTank);
    ASSERT_NE(pxClient, nullptr);
    ASSERT_NE(pxClient->GetAnimation(), nullptr);

    const Kelto_Vector_3 xBone = BoneAt(*pxClient, 1);
    Kelto_LOS_Result xHull;
    ASSERT_TRUE(Shoot(*pxClient, xBone, xHull));
    EXPECT_EQ(xHull.m_uEntityHit, pxClient->GetGuid());
    EXPECT_EQ(xHull.m_iPartID, 1);
    EXPECT_EQ(xHull.m_iSectionIndex, -1);
    EXPECT_NEAR(xHull.m_fDistanceToIntersection, 20.0f - TBB_HULL_HALF.x, 1e-3f);
    const Talmor_BoneSurfaceIntersectionList* pxList = pxClient->GetBoneIntersectionList();
    ASSERT_NE(pxList, nullptr);
    ASSERT_EQ(pxList->GetNumBones(), (u32)TBB_HULL_BONES);
    for (u32 uBone = 0; uBone < pxList->GetNumBones(); ++uBone)
        EXPECT_EQ(pxList->IsBoneHit(uBone), uBone == 1) << "bone " << uBone;
    ASSERT_NE(pxList->GetLastExit(), nullptr);
    EXPECT_NEAR(pxList->GetExitPosition().x, xBone.x + TBB_HULL_HALF.x, 1e-3f);
    const Talmor_RangedWeapon_VictimView xView = Talmor_RangedWeapon_ShotWorld::Get().GetVictimView(pxClient->GetGuid());
    EXPECT_TRUE(xView.bHitRecordThisFrame);
    EXPECT_EQ(xView.uNumZones, 0u) << "zones are an actor's";
    EXPECT_EQ(xView.iRecordPartId, -1);

    Kelto_LOS_Result xDriver;
    ASSERT_TRUE(Shoot(*pxClient, pxClient->GetPosition() + TBB_DRIVER_SEAT, xDriver));
    EXPECT_EQ(xDriver.m_uEntityHit, pxClient->GetGuid());
    EXPECT_EQ((u32)xDriver.m_iSectionIndex, BoneBodyTank::uDRIVER_PART);
    EXPECT_NEAR(xDriver.m_fDistanceToIntersection, 20.0f - TBB_DRIVER_HALF.x, 1e-3f);
    const Talmor_RangedWeapon_VictimView xDriverView =
        Talmor_RangedWeapon_ShotWorld::Get().GetVictimView(pxClient->GetGuid());
    EXPECT_EQ((u32)xDriverView.iRecordPartId, BoneBodyTank::uDRIVER_PART);

    // The weapon's damage request names the part the bullet test gave as its hit part.
    Talmor_PhysicalObject_DamageRequest xHit;
    xHit.m_uAttackerGuid = 7599;
    xHit.m_fAmount = 10.0f;
    xHit.m_iHitPart = xDriver.m_iSectionIndex;
    pxTank->ApplyDamage(xHit, false, false);
    EXPECT_TRUE(pxTank->IsDriverKilled());
    EXPECT_FALSE(pxTank->IsDestroyed());

    // A bullet over the hull meets nothing.
    Kelto_LOS_Result xOver;
    EXPECT_FALSE(Shoot(*pxClient, pxClient->GetPosition() + Kelto_Vector_3(0.0f, -5.0f, 0.0f), xOver));
}

namespace
{
// The level's floor at y 0 under the tank, 40 m across, and, at x (unless 0), a wall across the x axis as
// high and as long as the floor is wide; both two-sided.
void LoadFloorAndWall(f32 fWallX)
{
    std::vector<Kelto_Vector_3> axVertices = {Kelto_Vector_3(-20.0f, 0.0f, 10.0f), Kelto_Vector_3(20.0f, 0.0f, 10.0f),
                                              Kelto_Vector_3(20.0f, 0.0f, 50.0f), Kelto_Vector_3(-20.0f, 0.0f, 50.0f)};
    std::vector<Kelto_TestEnvironmentPolygon> axPolys = {
        Kelto_TestQuad(0, 1, 2, 3, Kelto_Physics_Environment::POLYGON_FLAG_TWO_SIDED)};
    if (fWallX != 0.0f)
    {
        for (const Kelto_Vector_3& x : {Kelto_Vector_3(fWallX, 0.0f, 10.0f), Kelto_Vector_3(fWallX, 0.0f, 50.0f),
                                        Kelto_Vector_3(fWallX, -20.0f, 50.0f), Kelto_Vector_3(fWallX, -20.0f, 10.0f)})
            axVertices.push_back(x);
        axPolys.push_back(Kelto_TestQuad(4, 5, 6, 7, Kelto_Physics_Environment::POLYGON_FLAG_TWO_SIDED));
    }
    ASSERT_TRUE(Kelto_TestEnvironment_Load(Kelto_TestEnvironment_Write(axPolys, axVertices)));
}
} // namespace

// A blast reaches the boxed tank wherever it goes off within its reach with nothing between: on the tank's
// deck, where its line towards the tank's middle runs on down to the floor, and beside it with a wall
// behind the tank; a wall between the blast and the tank stops it.
TEST_F(TankBoneBodyTest, ABlastReachesTheBoxedTankUnlessAWallStandsBetween)
{
    struct Case
    {
        const char* szWhat;
        Kelto_Vector_3 xBlast;
        f32 fWallX;
        bool bDamaged;
    };
    const Case axCases[] = {
        {"on its deck, the floor below", Kelto_Vector_3(0.5f, -2.0f, 30.0f), 0.0f, true},
        {"beside it, a wall behind it", Kelto_Vector_3(-4.0f, -0.5f, 30.0f), 3.0f, true},
        {"beside it, a wall between", Kelto_Vector_3(-4.0f, -0.5f, 30.0f), -2.5f, false},
    };
    u32 uGuid = 7570;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szWhat);
        LoadFloorAndWall(c.fWallX);
        BoneBodyTank* pxTank = MakeTank(uGuid++, TBB_BOXED_TANK);
        BoneBodyClientTank* pxClient = MirrorTank(*pxTank);
        ASSERT_NE(pxClient, nullptr);
        ASSERT_TRUE(pxClient->GetBoneLOSBody()->HasBodyPartData());
        // The client tank stands where its server half does, as the tank's updates place it.
        pxClient->SetTransform(pxTank->GetPosition(), pxTank->GetOrientation());
        Kelto_Entity_Renderable::UpdateRenderableBVH();
        Kelto_Entity_Renderable::EndRenderableBVHUse();

        Talmor_EntityDamage_RequestRadial xBlast = Talmor_TestSightBlast(c.xBlast, 7599);
        EXPECT_EQ(xBlast.ApplyToPhysicalObject(*pxTank), c.bDamaged);
        EXPECT_EQ(pxTank->GetHealth() < 1000.0f, c.bDamaged) << "health " << pxTank->GetHealth();
        Kelto_Physics_Environment::Reset();
    }
}
