// Where a player's bullet strikes one of the default level's soldiers sets what it does: the generated skin's
// hit boxes sit on bones whose hit regions are the zone classes the level's weapon difficulty means, so a
// leg takes a limb's share of the rifle's damage, the body the rifle's own and the head half as much again.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/animation/kelto_hierarchy.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_classifiedlist_system.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/maths/kelto_los_records.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/resources/kelto_resourcesystem.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "project/talmor/game/independent/actor/talmor_actor_animstatedata.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/entity/damage/talmor_entitydamage.h"
#include "project/talmor/game/independent/entity/damage/talmor_hitclaimbounds.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_inventoryweapon_rangedweapon.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_rangedweapon_shotworld.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/chunksystem/chunk_written_file.h"
#include "tests/kelto/independent/entity/physicalobject/kelto_physicalobject_attachment_doubles.h"
#include "tools/leveldata/talmor_leveldata_firingsoldiers.h"
#include "tools/leveldata/talmor_leveldata_quarry.h"
#include "tools/leveldata/talmor_leveldata_squads.h"
#include "tools/leveldata/talmor_leveldata_vertebrates.h"
#include "tools/leveldata/talmor_leveldata_writer.h"

namespace
{
typedef Talmor_ClientEntity_Actor QuarryZonesActor;
const u32 uQUARRY_ZONES_ACTOR_TYPE = 0x0585A9F5; // "actor"
// The client's kind of the soldier: the server hands its machines the body its own kind names, which the
// client's twin takes as its skin.
const u32 uQUARRY_ZONES_CLIENT_TYPE = 0x5D0000F0;
const u32 uQUARRY_ZONES_CLIENT_SOLDIER = 0x5D0000F1;
const u32 uQUARRY_ZONES_BANK = 0x5D0000F2;

class QuarryHitZonesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Kelto_FileAccess::Initialise();
        Kelto_Animation_System::Initialise();
        Kelto_Resource_System::CreateResourceBank(uQUARRY_ZONES_BANK, "Quarry", 1);
        m_bOwnLists = !Kelto_ClassifiedList_System::IsInitialised();
        if (m_bOwnLists)
            Kelto_ClassifiedList_System::Initialise();
        Talmor_ClientEntity_PhysicalObject::ResetBulletTestState();
        kelto_attachment_test::AddBlueprint(Talmor_EntityDamage::uDAMAGETYPE_BLUEPRINT_TYPE,
                                            Kelto_GetHashID(TALMOR_LEVELDATA_DAMAGETYPE_BULLET), {});
        // The soldiers' skin as the level carries it, and the level's kinds and difficulty.
        Kelto_TestAssertCapture xAsserts;
        ASSERT_TRUE(LoadWrittenChunkFile(m_xFolder, [](Kelto_Chunk_Stream& s) {
            Talmor_LevelData_WriteFiringSkin(s);
            Talmor_LevelData_WriteQuarryBlueprints(s);
        }));
        Talmor_Settings::SetDifficulty(Kelto_GetHashID(TALMOR_LEVELDATA_QUARRY_DIFFICULTY));
        Talmor_Settings::ApplyLoadedDifficulty();
        ASSERT_NE(Talmor_Settings::GetWeaponDifficultyBlueprint(), nullptr);
        const Kelto_Blueprint* pxSoldier =
            Kelto_Blueprint_System::GetBlueprint(uQUARRY_ZONES_ACTOR_TYPE, TALMOR_LEVELDATA_QUARRY_SOLDIER_BLUEPRINT);
        ASSERT_NE(pxSoldier, nullptr);
        const u32 uBody = pxSoldier->GetBlueprintValueHash(Talmor_ServerEntity_Actor::uBP_SKILL_BODY, 0);
        ASSERT_NE(Kelto_Animation_System::FindSkin(uBody), nullptr);
        kelto_attachment_test::AddBlueprint(uQUARRY_ZONES_CLIENT_TYPE, uQUARRY_ZONES_CLIENT_SOLDIER,
                                            {kelto_attachment_test::Param::Hash("skin", uBody)});
    }
    void TearDown() override
    {
        for (QuarryZonesActor* pxActor : m_apxActors)
        {
            pxActor->PreDestructionShutdown();
            delete pxActor;
        }
        Talmor_ClientEntity_PhysicalObject::ResetBulletTestState();
        // The skin's state data, which the level's load brought.
        Talmor_Actor_AnimStateData::ClearAllWeaponData();
        if (m_bOwnLists)
            Kelto_ClassifiedList_System::Shutdown();
        Kelto_Blueprint_System::Reset();
        Kelto_Resource_System::DestroyResourceBank(uQUARRY_ZONES_BANK);
        Kelto_Animation_System::Shutdown();
        Kelto_FileAccess::Shutdown();
    }
    QuarryZonesActor* MakeSoldier(u32 uGuid)
    {
        Kelto_Entity_System::SetPendingCreationGuid(uGuid);
        QuarryZonesActor* pxActor = new QuarryZonesActor(QuarryZonesActor::CLASS_ID);
        m_apxActors.push_back(pxActor);
        pxActor->SetBlueprintTypeHash(uQUARRY_ZONES_CLIENT_TYPE);
        pxActor->SetBlueprintHash(uQUARRY_ZONES_CLIENT_SOLDIER);
        pxActor->SetHealth(100.0f, 0.0f);
        pxActor->SetTransform(Kelto_Vector_3(0.0f, 0.0f, 20.0f), Kelto_Maths::IdentityMatrix3x3);
        Kelto_TestAssertCapture xAsserts;
        pxActor->CreateAnimations();
        return pxActor;
    }
    // A player's rifle round from 20 m in front of the point, straight at it along z: the damage the firing
    // code gives a hit that does not kill, the rifle's times the multiplier of the zones the bullet marked.
    f32 ShootDamage(QuarryZonesActor& rxActor, const Kelto_Vector_3& xAt)
    {
        const Kelto_Vector_3 xFrom = xAt - Kelto_Vector_3(0.0f, 0.0f, 20.0f);
        Talmor_RangedWeapon_ShotWorld& rxWorld = Talmor_RangedWeapon_ShotWorld::Get();
        rxWorld.BeginCurrentShot(xFrom, 500.0f, false);
        const Kelto_LOS_InputData xInput(xFrom, Kelto_Vector_3(0.0f, 0.0f, 1.0f), 0, 40.0f);
        Kelto_LOS_Result xResult;
        xResult.Initialise(40.0f);
        const bool bHit = rxActor.TestLineOfSight(xInput, xResult);
        rxWorld.EndCurrentShot();
        const Talmor_RangedWeapon_VictimView xView = rxWorld.GetVictimView(rxActor.GetGuid());
        if (!bHit || !xView.bHitRecordThisFrame || xView.uNumZones == 0)
            return -1.0f;
        return TALMOR_LEVELDATA_QUARRY_PLAYER_RIFLE_DAMAGE *
               Talmor_InventoryWeapon_RangedWeapon::ComputeZoneDamageMultiplier(
                   xView.auZoneClasses, xView.uNumZones, Kelto_GetHashID(TALMOR_LEVELDATA_DAMAGETYPE_BULLET));
    }

    // The multiplier the server finds for a claim of that hit: its own twin of the soldier tested bone by bone
    // along the claimed line, as it does for a claim above a plain hit.
    static f32 ServerMultiplier(const QuarryZonesActor& rxActor, const Kelto_Vector_3& xAt)
    {
        const Talmor_HitClaimBounds::Zones xZones =
            Talmor_HitClaimBounds::MeasureZones(rxActor.GetGuid(), xAt - Kelto_Vector_3(0.0f, 0.0f, 20.0f), xAt);
        return Talmor_InventoryWeapon_RangedWeapon::ComputeZoneDamageMultiplier(
            xZones.auZones, xZones.uNum, Kelto_GetHashID(TALMOR_LEVELDATA_DAMAGETYPE_BULLET));
    }

    ScratchFolder m_xFolder;
    bool m_bOwnLists = false;
    std::vector<QuarryZonesActor*> m_apxActors;
};
} // namespace

// Each of the soldier's hit boxes, shot through its middle where the skin's bones stand: from the feet up the
// legs, the torso, the neck and the head, which take three quarters of the rifle's damage, the rifle's own,
// the rifle's own and half as much again, at the shooter's machine and by the server's own measure of the claim.
TEST_F(QuarryHitZonesTest, ALegTakesThreeQuartersOfAChestHitAndTheHeadHalfAsMuchAgain)
{
    QuarryZonesActor* pxSoldier = MakeSoldier(31970);
    ASSERT_NE(pxSoldier->GetAnimation(), nullptr);
    Talmor_BoneLOSBody* pxBody = pxSoldier->GetBoneLOSBody();
    ASSERT_NE(pxBody, nullptr);
    ASSERT_TRUE(pxBody->HasBodyPartData());
    Kelto_Bounding_Box xBounds;
    pxSoldier->GetAnimation()->GetBoundingBox(xBounds);

    // The middles of the boxes where a bullet test finds the bones (the bounds settle the root bone before the
    // bones are placed), lowest first (the model's -y is up); the bones stand upright.
    std::vector<Kelto_Vector_3> axMiddles;
    for (u32 uBone = 0; uBone < pxBody->GetNumCollisionBones(0); ++uBone)
    {
        Kelto_Bounding_Box xBox;
        Kelto_Vector_3 xBone(0.0f, 0.0f, 0.0f);
        if (!pxBody->GetBoneTestBox(0, uBone, xBox))
            continue;
        ASSERT_TRUE(pxSoldier->GetAnimation()->GetBoneTransform(static_cast<s32>(uBone), &xBone, nullptr, false));
        axMiddles.push_back(pxSoldier->GetPosition() + xBone + xBox.GetCentre());
    }
    std::sort(axMiddles.begin(), axMiddles.end(),
              [](const Kelto_Vector_3& a, const Kelto_Vector_3& b) { return a.y > b.y; });
    const f32 fRifle = TALMOR_LEVELDATA_QUARRY_PLAYER_RIFLE_DAMAGE;
    const struct
    {
        const char* szPart;
        f32 fHeight;
        f32 fDamage;
    } axParts[] = {
        {"a leg", 0.45f, fRifle * TALMOR_LEVELDATA_QUARRY_LIMB_DAMAGE_MULTIPLIER},
        {"the chest", 1.25f, fRifle},
        {"the neck", 1.95f, fRifle},
        {"the head", 2.51f, fRifle * TALMOR_LEVELDATA_QUARRY_HEAD_DAMAGE_MULTIPLIER},
    };
    ASSERT_EQ(axMiddles.size(), std::size(axParts));
    const f32 fFeet = axMiddles[0].y + axParts[0].fHeight;
    for (std::size_t u = 0; u < std::size(axParts); ++u)
    {
        // Each box stands where the body's part is over the feet, so a shot there is a shot at that part.
        EXPECT_NEAR(fFeet - axMiddles[u].y, axParts[u].fHeight, 1e-3f) << axParts[u].szPart;
        EXPECT_FLOAT_EQ(ShootDamage(*pxSoldier, axMiddles[u]), axParts[u].fDamage) << axParts[u].szPart;
        EXPECT_FLOAT_EQ(fRifle * ServerMultiplier(*pxSoldier, axMiddles[u]), axParts[u].fDamage) << axParts[u].szPart;
    }
    EXPECT_FLOAT_EQ(axParts[0].fDamage, 0.75f * axParts[1].fDamage);
}
