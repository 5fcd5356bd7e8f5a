// A client actor's bullets meet its skin bone by bone: the actor takes its body from its skin's per-bone
// boxes as it is made, and a bullet through a bone marks that bone, whose hit region is the victim's zone.

#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/animation/kelto_hierarchy.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_classifiedlist_system.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/maths/kelto_los_records.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_bonesurfaceintersectionlist.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_rangedweapon_shotworld.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/animation/kelto_animation_test_support.h"
#include "tests/kelto/independent/blueprint/blueprint_test_data.h"

namespace
{
typedef Talmor_ClientEntity_Actor SkinBodyActor;
const u32 uSKINBODY_BP_TYPE = 0x0585A9F5; // "actor"
const u32 uSKINBODY_BP_BOXED = 0xAB000611;
const u32 uSKINBODY_BP_BARE = 0xAB000612;
const s32 iSKINBODY_BONES = 12;
// The head's bone of the hit-location table.
const u32 uSKINBODY_HEAD_BONE = 9;

class SkinBoneLOSBodyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The boxed skin's bones each carry a box of 0.4 about their origin, marked for testing; the bare one's
        // carry none.
        Kelto_Hierarchy* pxBoxed = Kelto_TestAnimationSkin("skinbody_boxed_skin", iSKINBODY_BONES);
        if (!pxBoxed->m_bHasSectionBoundingBoxes)
        {
            pxBoxed->m_axSectionBoundingBoxes.resize(iSKINBODY_BONES);
            for (Kelto_Hierarchy_SectionBoundingBox& rxBox : pxBoxed->m_axSectionBoundingBoxes)
            {
                rxBox.m_xBB = Kelto_Bounding_Box(-0.2f, 0.2f, -0.2f, 0.2f, -0.2f, 0.2f);
                rxBox.m_uFlags = Kelto_Hierarchy_SectionBoundingBox::FLAG_VALID;
            }
            pxBoxed->m_bHasSectionBoundingBoxes = true;
            pxBoxed->SetupBoneRestPoseTransforms();
            pxBoxed->SetupBB();
        }
        Kelto_TestAnimationSkin("skinbody_bare_skin", iSKINBODY_BONES);
        LoadTestBody(WriteTestBody(1, false,
                                   {{uSKINBODY_BP_TYPE,
                                     {{uSKINBODY_BP_BOXED, uSKINBODY_BP_BOXED, 0,
                                       {TestParam::Hash("skin", Kelto_GetHashID("skinbody_boxed_skin"))}},
                                      {uSKINBODY_BP_BARE, uSKINBODY_BP_BARE, 0,
                                       {TestParam::Hash("skin", Kelto_GetHashID("skinbody_bare_skin"))}}}}}),
                     false);
        m_bOwnLists = !Kelto_ClassifiedList_System::IsInitialised();
        if (m_bOwnLists)
            Kelto_ClassifiedList_System::Initialise();
        Talmor_ClientEntity_PhysicalObject::ResetBulletTestState();
    }
    void TearDown() override
    {
        for (SkinBodyActor* pxActor : m_apxActors)
        {
            pxActor->PreDestructionShutdown();
            delete pxActor;
        }
        Talmor_ClientEntity_PhysicalObject::ResetBulletTestState();
        if (m_bOwnLists)
            Kelto_ClassifiedList_System::Shutdown();
        Kelto_Blueprint_System::Reset();
    }
    SkinBodyActor* MakeActor(u32 uGuid, u32 uBlueprint)
    {
        Kelto_Entity_System::SetPendingCreationGuid(uGuid);
        SkinBodyActor* pxActor = new SkinBodyActor(SkinBodyActor::CLASS_ID);
        m_apxActors.push_back(pxActor);
        pxActor->SetBlueprintTypeHash(uSKINBODY_BP_TYPE);
        pxActor->SetBlueprintHash(uBlueprint);
        pxActor->SetHealth(100.0f, 0.0f);
        pxActor->SetTransform(Kelto_Vector_3(0.0f, 0.0f, 20.0f), Kelto_Maths::IdentityMatrix3x3);
        Kelto_TestAssertCapture xAsserts;
        pxActor->CreateAnimations();
        return pxActor;
    }
    // A bullet from 20 m in front of the point, straight at it along z.
    bool Shoot(SkinBodyActor& rxActor, const Kelto_Vector_3& xAt, Kelto_LOS_Result& rxResult)
    {
        const Kelto_Vector_3 xFrom = xAt - Kelto_Vector_3(0.0f, 0.0f, 20.0f);
        Talmor_RangedWeapon_ShotWorld::Get().BeginCurrentShot(xFrom, 500.0f, false);
        const Kelto_LOS_InputData xInput(xFrom, Kelto_Vector_3(0.0f, 0.0f, 1.0f), 0, 40.0f);
        rxResult.Initialise(40.0f);
        const bool bHit = rxActor.TestLineOfSight(xInput, rxResult);
        Talmor_RangedWeapon_ShotWorld::Get().EndCurrentShot();
        return bHit;
    }

    bool m_bOwnLists = false;
    std::vector<SkinBodyActor*> m_apxActors;
};
} // namespace

// Every actor is given the body; it answers for bones only when the actor's skin carries per-bone shapes, so
// a bare skin leaves the bullet to the skin's own test.
TEST_F(SkinBoneLOSBodyTest, AnActorTakesItsBoneBodyFromItsSkin)
{
    SkinBodyActor* pxBoxed = MakeActor(31961, uSKINBODY_BP_BOXED);
    SkinBodyActor* pxBare = MakeActor(31962, uSKINBODY_BP_BARE);
    ASSERT_NE(pxBoxed->GetAnimation(), nullptr);
    ASSERT_NE(pxBare->GetAnimation(), nullptr);
    ASSERT_NE(pxBoxed->GetBoneLOSBody(), nullptr);
    ASSERT_NE(pxBare->GetBoneLOSBody(), nullptr);
    EXPECT_TRUE(pxBoxed->GetBoneLOSBody()->HasBodyPartData());
    EXPECT_EQ(pxBoxed->GetBoneLOSBody()->GetNumCollisionBones(0), static_cast<u32>(iSKINBODY_BONES));
    EXPECT_FALSE(pxBare->GetBoneLOSBody()->HasBodyPartData());
    EXPECT_EQ(pxBare->GetBoneLOSBody()->GetNumCollisionBones(0), 0u);
    // Nor does the bare skin's body bound the actor: the server's blasts then take the actor's own box.
    Kelto_Vector_3 xCentre(0.0f, 0.0f, 0.0f);
    f32 fRadius = 0.0f;
    EXPECT_TRUE(pxBoxed->GetBoneLOSBody()->GetBoundingSphere(xCentre, fRadius));
    EXPECT_FALSE(pxBare->GetBoneLOSBody()->GetBoundingSphere(xCentre, fRadius));
}

// A bullet through the head's bone marks that bone alone and reports its zone, the head's; the entry and the
// exit lie on the bone's box; a bullet beside the body meets nothing.
TEST_F(SkinBoneLOSBodyTest, ARayThroughTheHeadBoneReportsTheHeadZone)
{
    SkinBodyActor* pxActor = MakeActor(31963, uSKINBODY_BP_BOXED);
    // The head where a bullet test finds it: the bounds settle the root bone before the bones are placed.
    Kelto_Bounding_Box xBounds;
    pxActor->GetAnimation()->GetBoundingBox(xBounds);
    Kelto_Vector_3 xHead(0.0f, 0.0f, 0.0f);
    ASSERT_TRUE(pxActor->GetAnimation()->GetBoneTransform(static_cast<s32>(uSKINBODY_HEAD_BONE), &xHead, nullptr, false));
    xHead += pxActor->GetPosition();

    Kelto_LOS_Result xResult;
    ASSERT_TRUE(Shoot(*pxActor, xHead, xResult));
    EXPECT_EQ(xResult.m_iPartID, static_cast<s32>(uSKINBODY_HEAD_BONE));
    EXPECT_EQ(xResult.m_uEntityHit, pxActor->GetGuid());
    EXPECT_NEAR(xResult.m_fDistanceToIntersection, 19.8f, 1e-3f);
    const Talmor_BoneSurfaceIntersectionList* pxList = pxActor->GetBoneIntersectionList();
    ASSERT_NE(pxList, nullptr);
    for (u32 uBone = 0; uBone < pxList->GetNumBones(); ++uBone)
        EXPECT_EQ(pxList->IsBoneHit(uBone), uBone == uSKINBODY_HEAD_BONE) << "bone " << uBone;
    ASSERT_NE(pxList->GetFirstEntry(), nullptr);
    ASSERT_NE(pxList->GetLastExit(), nullptr);
    EXPECT_NEAR(pxList->GetExitPosition().z, xHead.z + 0.2f, 1e-3f);

    const Talmor_RangedWeapon_VictimView xView = Talmor_RangedWeapon_ShotWorld::Get().GetVictimView(pxActor->GetGuid());
    ASSERT_TRUE(xView.bHitRecordThisFrame);
    EXPECT_EQ(xView.uNumZones, 1u);
    EXPECT_TRUE(xView.HasZone(SkinBodyActor::GetHitRegion(uSKINBODY_HEAD_BONE)));
    EXPECT_EQ(SkinBodyActor::GetHitRegion(uSKINBODY_HEAD_BONE), 8u) << "the head's region";

    Kelto_LOS_Result xBeside;
    EXPECT_FALSE(Shoot(*pxActor, xHead + Kelto_Vector_3(0.0f, 3.0f, 0.0f), xBeside));
}
