#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/animation/kelto_animationattachment_containerinstance.h"
#include "kelto/independent/animation/kelto_containerinstance_operation.h"
#include "kelto/independent/animation/kelto_hierarchy.h"
#include "kelto/independent/core/kelto_classifiedlist_system.h"
#include "kelto/independent/core/kelto_endian.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/fsfx/kelto_fsfx_registry.h"
#include "kelto/independent/fsfx/kelto_fsfx_system.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_system.h"
#include "project/talmor/game/independent/camera/talmor_bulletcam_travelphase.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_cliententity_physicalobject.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_cliententity_vehicle.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_bulletcamvictimrecord.h"
#include "project/talmor/game/independent/network/talmor_bulletcamrecord.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "project/talmor/game/independent/rendering/talmor_meshrendereffect.h"
#include "tests/project/talmor/game/independent/camera/talmor_bulletcam_phase_testsupport.h"
#include "tests/support/kelto_test_asserts.h"

namespace
{
using namespace bulletcam_phase_test;
using BulletCam = Talmor_Bullet_Camera;
using VictimView = Talmor_BulletCam_TravelPhase_VictimView;

constexpr u32 uENTRY_CONTAINER = 0xC0A70001u, uEXIT_CONTAINER = 0xC0A70002u;
constexpr u32 uHIT_SOUND = 0x50D0201u, uXRAY_SOUND = 0x50D0202u, uEXIT_SOUND = 0x50D0203u, uPART_SOUND = 0x50D0204u;
constexpr u32 uPART_ROOT_CHILD = 0xD0B00001u;

Talmor_BoneIntersection VictimsCrossing(f32 z, s32 iBone, bool bExit)
{
    Talmor_BoneIntersection x;
    x.m_xPoint = Kelto_Vector_3(0.0f, 0.0f, z);
    x.m_iBone = iBone;
    x.m_bExit = bExit;
    return x;
}

// The entity lists a registered client object of the game's side needs, for the length of a test; the
// objects made meanwhile go with it.
class VictimEntitiesScope
{
public:
    VictimEntitiesScope() : m_bListsWereUp(Kelto_ClassifiedList_System::IsInitialised())
    {
        if (!m_bListsWereUp)
            Kelto_ClassifiedList_System::Initialise();
        Kelto_Entity_System::Initialise();
    }
    ~VictimEntitiesScope()
    {
        Kelto_Entity_System::DestroyAllEntities();
        Kelto_Entity_System::ResetRecentlyDestroyed();
        if (!m_bListsWereUp)
            Kelto_ClassifiedList_System::Shutdown();
    }

private:
    bool m_bListsWereUp;
};

// A registered client object of the game's side over an animation the test owns.
class AnimatedVictimObject : public Talmor_ClientEntity_PhysicalObject
{
public:
    AnimatedVictimObject(u32 uGuid, Kelto_Animation* pxAnimation)
        : Kelto_Entity(0x7013, uGuid), Kelto_ClientEntity_PhysicalObject(0x7013),
          Talmor_ClientEntity_PhysicalObject(0x7013, false), m_pxAnimation(pxAnimation)
    {
    }
    Kelto_Animation* GetAnimation() override { return m_pxAnimation; }

private:
    Kelto_Animation* m_pxAnimation;
};

class BulletCameraVictimsTest : public PhaseStage
{
protected:
    void SetUp() override
    {
        PhaseStage::SetUp();
        m_xVictims.abAnimated[uVICTIM] = true;
        // The victim view travels through the hit (end offset 0) and names the effects' data.
        AddPhase(uTRAVEL, VictimView::uCLASS_HASH,
                 {Param::Float("Duration", 2.0f), Param::Float("Duration.ImpactTime", 1.0f),
                  Param::Float("Camera.SideOffset.Initial", 1.0f), Param::Float("Camera.SideOffset.Final", 1.0f),
                  Param::Float("Camera.Offset.Initial", 2.0f), Param::Float("Camera.Offset.Final", 2.0f),
                  Param::HashKey(H("Camera.Target.Firer"), H("Head")), Param::HashKey(H("Camera.Target.Victim"), H("Chest")),
                  Param::HashKey(VictimView::uPARAM_PIVOT_NODE, H("Pivot")),
                  Param::HashKey(BulletCam::uPARAM_ENTRY_EFFECT_CONTAINER, uENTRY_CONTAINER),
                  Param::HashKey(BulletCam::uPARAM_EXIT_EFFECT_CONTAINER, uEXIT_CONTAINER),
                  Param::HashKey(BulletCam::uPARAM_HIT_SOUND, uHIT_SOUND),
                  Param::HashKey(BulletCam::uPARAM_XRAY_HIT_SOUND, uXRAY_SOUND),
                  Param::HashKey(BulletCam::uPARAM_EXIT_SOUND, uEXIT_SOUND),
                  Param::HashKey(BulletCam::uPARAM_DAMAGED_BODY_PART_SOUND, uPART_SOUND)});
        AddSequence(0, uTRAVEL, 0);
    }
    // A wound on the victim's hit: the effect blueprint, the entry and exit materials and value, and crossings.
    void SetWound(std::vector<Talmor_BoneIntersection> axCrossings)
    {
        Talmor_BulletCamVictimRecord* pxWound = new Talmor_BulletCamVictimRecord;
        pxWound->m_uHitRecordHash = 0xEFF00001u;
        pxWound->m_uEntryMaterial = 0x11110001u;
        pxWound->m_uExitMaterial = 0x11110002u;
        pxWound->m_uCollisionType = 4;
        for (const Talmor_BoneIntersection& x : axCrossings)
            pxWound->AddIntersection(x);
        m_axNodes[1].SetWoundRecord(pxWound);
    }
    void Restart()
    {
        m_xCamera.Stop(false);
        StartShot();
        ASSERT_TRUE(m_xCamera.IsActive());
    }
    // A damaged-body-part blueprint under the root, at a bone of the victim placed at z.
    void AddPart(u32 uHash, f32 z, std::vector<Param> axMore = {}, u32 uParent = BulletCam::uDAMAGED_BODY_PART_ROOT)
    {
        const u32 uBone = uHash ^ 0xB0000000u;
        axMore.push_back(Param::HashKey(0x714F9FB5u, uBone));
        Kelto_Blueprint* px = AddBlueprint(BulletCam::uDAMAGED_BODY_PART_TYPE, uHash, axMore);
        px->SetHashes(uHash, uParent);
        m_xVictims.axBones[uVICTIM][uBone] = Kelto_Vector_3(0.0f, 0.0f, z);
    }
    void LinkParts()
    {
        if (!Kelto_Blueprint_System::GetBlueprint(BulletCam::uDAMAGED_BODY_PART_TYPE, BulletCam::uDAMAGED_BODY_PART_ROOT))
            AddBlueprint(BulletCam::uDAMAGED_BODY_PART_TYPE, BulletCam::uDAMAGED_BODY_PART_ROOT, {});
        Kelto_Blueprint_System::EstablishLinkage(BulletCam::uDAMAGED_BODY_PART_TYPE);
    }
};
} // namespace

// The victim's effects: its entry, the wound's crossings between (the one at the entry itself
// left out), and its exit unless the wound's own exit is at the exit node; eight at most.
TEST_F(BulletCameraVictimsTest, TheVictimsEffectsFollowTheWoundFromEntryToExit)
{
    struct Expected
    {
        f32 z;
        u32 uPart;
        s32 iValue;
        bool bExit;
    };
    const struct
    {
        const char* szCase;
        bool bExitNode;
        bool bWound;
        std::vector<Talmor_BoneIntersection> axCrossings;
        std::vector<Expected> axEffects;
    } axCases[] = {
        {"no exit node", false, false, {}, {{10.0f, 3, -1, false}}},
        {"no wound", true, false, {}, {{10.0f, 3, -1, false}, {10.5f, BulletCam::uNO_BODY_PART, -1, true}}},
        {"a wound without crossings", true, true, {}, {{10.0f, 0x11110001u, 4, false}, {10.5f, 0x11110002u, 4, true}}},
        {"the wound's exit at the exit node",
         true,
         true,
         {VictimsCrossing(10.0f, 3, false), VictimsCrossing(10.2f, 7, false), VictimsCrossing(10.5f, -1, true)},
         {{10.0f, 0x11110001u, 4, false}, {10.2f, 7, -1, false}, {10.5f, BulletCam::uNO_BODY_PART, -1, true}}},
        {"the wound's exit short of the exit node",
         true,
         true,
         {VictimsCrossing(10.2f, 7, false), VictimsCrossing(10.4f, 8, true)},
         {{10.0f, 0x11110001u, 4, false}, {10.2f, 7, -1, false}, {10.4f, 8, -1, true}, {10.5f, 0x11110002u, 4, true}}},
    };
    for (const auto& c : axCases)
    {
        // A fresh stage for each case.
        TearDown();
        SetUp();
        if (!c.bExitNode)
            m_axNodes[2].m_uEntityGuid = uVICTIM + 1;
        if (c.bWound)
            SetWound(c.axCrossings);
        Restart();
        ASSERT_EQ(m_xCamera.GetNumVictimEffects(), c.axEffects.size()) << c.szCase;
        for (u32 u = 0; u < c.axEffects.size(); ++u)
        {
            const BulletCam::VictimEffect& rx = m_xCamera.GetVictimEffect(u);
            EXPECT_NEAR(rx.xPosition.z, c.axEffects[u].z, 1e-6f) << c.szCase << " " << u;
            EXPECT_EQ(rx.uPart, c.axEffects[u].uPart) << c.szCase << " " << u;
            EXPECT_EQ(rx.iValue, c.axEffects[u].iValue) << c.szCase << " " << u;
            EXPECT_EQ(rx.bExit, c.axEffects[u].bExit) << c.szCase << " " << u;
        }
        EXPECT_TRUE(m_xVictims.abMarks[uVICTIM]) << "marked as the victim";
    }
    TearDown();
    SetUp();
    std::vector<Talmor_BoneIntersection> axMany;
    for (u32 u = 0; u < 10; ++u)
        axMany.push_back(VictimsCrossing(10.01f + 0.04f * static_cast<f32>(u), 5, false));
    SetWound(axMany);
    Restart();
    EXPECT_EQ(m_xCamera.GetNumVictimEffects(), BulletCam::uMAX_VICTIM_EFFECTS);
    EXPECT_FALSE(m_xCamera.GetVictimEffect(7).bExit) << "no room left for the exit";
    {
        Kelto_TestAssertCapture xAsserts;
        m_xCamera.GetVictimEffect(8);
        EXPECT_TRUE(xAsserts.Has("Victim effect index out of range."));
    }
    m_xCamera.Stop(false);
    EXPECT_FALSE(m_xVictims.abMarks[uVICTIM]) << "the mark goes with the sequence";
}

// The hit triggers the entry; an index below the next does nothing; the exit triggers the rest.
// Effects of value -1 are attached at the victim's bone with the phase's container; the others
// are collision effects of the wound's blueprint with its material link.
TEST_F(BulletCameraVictimsTest, TheHitAndExitTriggerTheVictimsEffectsInOrder)
{
    SetWound({VictimsCrossing(10.2f, 7, false), VictimsCrossing(10.4f, 8, true)});
    Restart();
    ASSERT_EQ(m_xCamera.GetNumVictimEffects(), 4u);
    m_xServices.axPlayed.clear();
    m_xCamera.TriggerVictimHit(1);
    EXPECT_EQ(m_xCamera.GetNextVictimEffect(), 1u);
    ASSERT_EQ(m_xVictims.axStarted.size(), 1u) << "the entry has the wound's value";
    EXPECT_EQ(m_xVictims.axStarted[0].uEffect, 0xEFF00001u);
    EXPECT_EQ(m_xVictims.axStarted[0].uLink, 0x11110001u);
    EXPECT_EQ(m_xVictims.axStarted[0].iValue, 4);
    EXPECT_EQ(m_xVictims.axStarted[0].uFirer, uFIRER);
    EXPECT_EQ(m_xVictims.axStarted[0].uVictim, uVICTIM);
    ASSERT_FALSE(m_xServices.axPlayed.empty());
    EXPECT_EQ(m_xServices.axPlayed[0].uEvent, uHIT_SOUND) << "no damaged body parts: the hit sound";

    m_xCamera.TriggerVictimEffects(0);
    EXPECT_EQ(m_xVictims.axStarted.size(), 1u) << "below the next index";
    EXPECT_TRUE(m_xVictims.axAttached.empty());

    m_xServices.axPlayed.clear();
    m_xCamera.TriggerVictimExit(1);
    EXPECT_EQ(m_xCamera.GetNextVictimEffect(), 4u);
    ASSERT_EQ(m_xVictims.axAttached.size(), 2u);
    EXPECT_EQ(m_xVictims.axAttached[0].uPart, 7u);
    EXPECT_EQ(m_xVictims.axAttached[0].uContainer, uENTRY_CONTAINER);
    EXPECT_EQ(m_xVictims.axAttached[1].uPart, 8u);
    EXPECT_EQ(m_xVictims.axAttached[1].uContainer, uEXIT_CONTAINER);
    ASSERT_EQ(m_xVictims.axStarted.size(), 2u);
    EXPECT_EQ(m_xVictims.axStarted[1].uLink, 0x11110002u);
    ASSERT_FALSE(m_xServices.axPlayed.empty());
    EXPECT_EQ(m_xServices.axPlayed.back().uEvent, uEXIT_SOUND);

    // Without an animation the victim shows nothing.
    Restart();
    m_xVictims.abAnimated[uVICTIM] = false;
    m_xVictims.axStarted.clear();
    m_xCamera.TriggerVictimEffects(3);
    EXPECT_TRUE(m_xVictims.axStarted.empty());
    EXPECT_EQ(m_xCamera.GetNextVictimEffect(), 0u);
}

// Along the bullet's line through the victim: at most three parts, in order along the bullet; an
// exclusive part drops those before it and keeps out the ones after it.
TEST_F(BulletCameraVictimsTest, DamagedBodyPartsAreChosenAlongTheBulletsLine)
{
    const u32 uA = 0xD0B10001u, uB = 0xD0B10002u, uC = 0xD0B10003u, uD = 0xD0B10004u, uE = 0xD0B10005u;
    const u32 uF = 0xD0B10006u, uX = 0xD0B10000u;
    const struct
    {
        const char* szCase;
        std::vector<std::pair<u32, f32>> axParts;
        std::vector<u32> auExclusive;
        std::vector<u32> auExpected;
        bool bExclusive;
    } axCases[] = {
        {"in order along the bullet", {{uB, 10.3f}, {uA, 10.1f}}, {}, {uA, uB}, false},
        {"three at most, the nearest to the line kept", {{uA, 10.1f}, {uB, 10.2f}, {uC, 10.3f}, {uD, 10.4f}}, {}, {uA, uB, uC},
         false},
        // The candidates come in the order of their hashes.
        {"an exclusive part after two", {{uA, 10.1f}, {uB, 10.2f}, {uE, 10.3f}, {uF, 10.4f}}, {uE}, {uE}, true},
        {"parts after an exclusive one", {{uX, 10.3f}, {uA, 10.1f}, {uB, 10.2f}}, {uX}, {uX}, true},
    };
    for (const auto& c : axCases)
    {
        TearDown();
        SetUp();
        for (const auto& x : c.axParts)
        {
            std::vector<Param> ax;
            for (u32 uEx : c.auExclusive)
                if (uEx == x.first)
                    ax.push_back(Param::BoolKey(0x7CFA60ABu, true));
            AddPart(x.first, x.second, ax);
        }
        // A part off the line and a parent of others are no candidates.
        AddPart(0xD0B1FFFFu, 10.2f);
        m_xVictims.axBones[uVICTIM][0xD0B1FFFFu ^ 0xB0000000u] = Kelto_Vector_3(3.0f, 0.0f, 10.2f);
        AddPart(uPART_ROOT_CHILD, 10.25f);
        AddPart(0xD0B1EEEEu, 30.0f, {}, uPART_ROOT_CHILD);
        m_xVictims.axBones[uVICTIM][0xD0B1EEEEu ^ 0xB0000000u] = Kelto_Vector_3(3.0f, 0.0f, 30.0f);
        // A fourth part a little off the line loses to the three on it, whichever comes first.
        m_xVictims.axBones[uVICTIM][uD ^ 0xB0000000u] = Kelto_Vector_3(0.05f, 0.0f, 10.4f);
        LinkParts();
        Restart();
        // No phase of this sequence shows the parts, so Start dropped them: choose them again.
        m_xCamera.ChooseDamagedBodyParts(nullptr);
        ASSERT_EQ(m_xCamera.GetNumDamagedBodyParts(), c.auExpected.size()) << c.szCase;
        for (u32 u = 0; u < c.auExpected.size(); ++u)
            EXPECT_EQ(m_xCamera.GetDamagedBodyPart(u), c.auExpected[u]) << c.szCase << " " << u;
        EXPECT_EQ(m_xCamera.IsExclusiveBodyPart(), c.bExclusive) << c.szCase;
        EXPECT_TRUE(m_xCamera.AreBodyPartsChosenLocally());
        EXPECT_EQ(m_xVictims.auInternalsSet[uVICTIM], m_xVictims.auSlotCleared[uVICTIM]) << "the skin was lent";
    }
}

// A temporary skin slot already in use is left alone: the parts come from the victim's own bones
// and the slot keeps what it held.
TEST_F(BulletCameraVictimsTest, ATemporarySkinSlotInUseIsNotOverwritten)
{
    AddPart(0xD0B20001u, 10.2f);
    LinkParts();
    Restart();
    m_xVictims.abSlotInUse[uVICTIM] = true;
    m_xVictims.auInternalsSet.clear();
    m_xVictims.auSlotCleared.clear();
    m_xCamera.ChooseDamagedBodyParts(nullptr);
    EXPECT_EQ(m_xCamera.GetNumDamagedBodyParts(), 1u);
    EXPECT_EQ(m_xVictims.auInternalsSet[uVICTIM], 0u);
    EXPECT_EQ(m_xVictims.auSlotCleared[uVICTIM], 0u);
    EXPECT_TRUE(m_xVictims.abSlotInUse[uVICTIM]);

    m_xVictims.abShowsInternals[uVICTIM] = true;
    {
        Kelto_TestAssertCapture xAsserts;
        m_xCamera.ApplyInternalsSkin(uVICTIM);
        EXPECT_TRUE(xAsserts.Has("Temporary skin slot already in use, can't be safely used for internals skin"));
    }
    EXPECT_EQ(m_xVictims.auInternalsSet[uVICTIM], 0u);
    m_xCamera.RemoveInternalsSkin();
    EXPECT_EQ(m_xVictims.auSlotCleared[uVICTIM], 0u) << "the slot's holder keeps it";
    EXPECT_TRUE(m_xVictims.abSlotInUse[uVICTIM]);

    // Once the slot is free the internals skin is lent and taken back.
    m_xVictims.abSlotInUse[uVICTIM] = false;
    m_xCamera.ApplyInternalsSkin(uVICTIM);
    EXPECT_EQ(m_xVictims.auInternalsSet[uVICTIM], 1u);
    m_xCamera.RemoveInternalsSkin();
    EXPECT_EQ(m_xVictims.auSlotCleared[uVICTIM], 1u);
    EXPECT_FALSE(m_xVictims.abSlotInUse[uVICTIM]);
}

// The internals skin on a second entity first takes it off the first, with the parts chosen for it.
TEST_F(BulletCameraVictimsTest, TheInternalsSkinOnASecondEntityDropsTheFirstsParts)
{
    AddPart(0xD0B30001u, 10.2f, {Param::BoolKey(0xF7CFB16Cu, true), Param::HashKey(0x0F7091E0u, 21)});
    LinkParts();
    Restart();
    m_xCamera.ChooseDamagedBodyParts(nullptr);
    ASSERT_EQ(m_xCamera.GetNumDamagedBodyParts(), 1u);
    EXPECT_TRUE(m_xCamera.UsesSecondaryXRay());
    m_xVictims.abShowsInternals[uVICTIM] = m_xVictims.abShowsInternals[uFIRER] = true;
    const u32 uLent = m_xVictims.auInternalsSet[uVICTIM];
    m_xCamera.ApplyInternalsSkin(uVICTIM);
    EXPECT_EQ(m_xCamera.GetSkinnedGuid(), uVICTIM);
    EXPECT_TRUE(m_xVictims.abXRay[uVICTIM]);
    EXPECT_EQ(m_xVictims.auInternalsSet[uVICTIM], uLent + 1);
    ASSERT_EQ(m_xVictims.axContainers.size(), 0u) << "no container named";
    ASSERT_FALSE(m_xVictims.axSkinElements.empty()) << "the part shows with the internals";
    EXPECT_EQ(m_xVictims.axSkinElements[0].uElement, 21u);
    EXPECT_FALSE(m_xVictims.axSkinElements[0].bOn);
    m_xCamera.ApplyInternalsSkin(uFIRER);
    EXPECT_EQ(m_xCamera.GetSkinnedGuid(), uFIRER);
    EXPECT_FALSE(m_xVictims.abXRay[uVICTIM]);
    EXPECT_FALSE(m_xVictims.abSlotInUse[uVICTIM]);
    EXPECT_EQ(m_xCamera.GetNumDamagedBodyParts(), 0u);
}

// The internals look switches the full-screen effects to their internals map unless they are all off;
// the end of the sequence switches the map off and drops any particle filter left installed.
TEST_F(BulletCameraVictimsTest, TheInternalsLookSwitchesTheFullScreenMapAndTheEndClearsTheFilters)
{
    class KeptFilter : public Kelto_PFX_RenderTypeOverride
    {
    public:
        bool IsEnabled() const override { return true; }
        bool ShouldOverride(const Kelto_PFX_Effect*) const override { return true; }
    };
    Kelto_FSFX_Registry& rxSet = Kelto_FSFX_System::GetRegistry();
    m_xVictims.abShowsInternals[uVICTIM] = true;
    for (const bool bAllOff : {false, true})
    {
        SCOPED_TRACE(bAllOff ? "full-screen effects off" : "full-screen effects on");
        ASSERT_TRUE(Kelto_CommandConsole::SetVar_Bool("Talmor.BulletCam.DisableAllFSFX", bAllOff));
        Restart();
        rxSet.DisableOverrideMaps();
        Kelto_PFX_System::SetRenderTypeOverride(new KeptFilter);
        m_xCamera.ApplyInternalsSkin(uVICTIM);
        EXPECT_EQ(rxSet.GetEnabledOverrideMap(), bAllOff ? 0u : 0xD58C1FB1u);
        m_xCamera.Stop(false);
        EXPECT_EQ(rxSet.GetEnabledOverrideMap(), 0u);
        EXPECT_EQ(Kelto_PFX_System::GetRenderTypeOverride(), nullptr);
    }
    ASSERT_TRUE(Kelto_CommandConsole::SetVar_Bool("Talmor.BulletCam.DisableAllFSFX", false));
}

// The X-ray's new look lives on the victim itself: made once, focused on the bullet, its second point off
// unless asked for, and gone with the look; the old look makes none. The camera feeds it every drawn frame.
TEST_F(BulletCameraVictimsTest, TheXRayLookLivesOnTheVictimAndIsFedEachDrawnFrame)
{
    class XRayVictimObject : public Talmor_ClientEntity_PhysicalObject
    {
    public:
        explicit XRayVictimObject(u32 uGuid)
            : Kelto_Entity(0x7012, uGuid), Kelto_ClientEntity_PhysicalObject(0x7012),
              Talmor_ClientEntity_PhysicalObject(0x7012, false)
        {
        }
    };
    VictimEntitiesScope xEntities;
    XRayVictimObject& xObject = *new XRayVictimObject(7311);
    Talmor_BulletCam_Victims::Set(nullptr);
    Talmor_BulletCam_Victims& rxGame = Talmor_BulletCam_Victims::Get();
    EXPECT_FALSE(rxGame.CanShowInternals(7311)) << "nothing under a plain object's skin";
    rxGame.SetXRay(7311, true, Kelto_Vector_3(1.0f, 2.0f, 3.0f), false, false);
    EXPECT_EQ(xObject.GetMeshRenderEffect(), nullptr) << "the old look";
    rxGame.SetXRay(7311, true, Kelto_Vector_3(1.0f, 2.0f, 3.0f), true, false);
    const Talmor_MeshRenderEffect* pxLook = xObject.GetMeshRenderEffect();
    ASSERT_NE(pxLook, nullptr);
    ASSERT_EQ(pxLook->GetType(), static_cast<u32>(Talmor_MeshRenderEffect::TYPE_XRAY));
    const auto& rxXRay = static_cast<const Talmor_MeshRenderEffect_XRay&>(*pxLook);
    EXPECT_TRUE(rxXRay.IsEnabled());
    EXPECT_EQ(rxXRay.GetSphereCentre().z, 3.0f);
    EXPECT_FALSE(rxXRay.IsInnerSphereEnabled());
    rxGame.SetXRay(7311, true, Kelto_Vector_3(1.0f, 2.0f, 4.0f), true, true);
    EXPECT_EQ(xObject.GetMeshRenderEffect(), pxLook) << "made once";
    EXPECT_EQ(rxXRay.GetSphereCentre().z, 4.0f);
    rxGame.SetXRay(7311, false, Kelto_Vector_3(), true, false);
    EXPECT_EQ(xObject.GetMeshRenderEffect(), nullptr);
    rxGame.SetXRay(7311, true, Kelto_Vector_3(), true, false);
    xObject.SetMeshRenderEffect(Talmor_MeshRenderEffect::Create(Talmor_MeshRenderEffect::TYPE_XRAY));
    Talmor_BulletCam_Victims::Set(&m_xVictims);

    // The bullet's state every frame while the look is on; the second point's only when a part wants it.
    Restart();
    m_xCamera.RenderDebug();
    EXPECT_TRUE(m_xVictims.axDrawStates.empty()) << "no look yet";
    m_xVictims.abShowsInternals[uVICTIM] = true;
    m_xCamera.ApplyInternalsSkin(uVICTIM);
    m_xCamera.RenderDebug();
    ASSERT_EQ(m_xVictims.axDrawStates.size(), 1u);
    EXPECT_EQ(m_xVictims.axDrawStates[0], std::make_tuple(uVICTIM, false, 0.2f));
    AddPart(0xD0B30101u, 10.2f, {Param::BoolKey(0xF7CFB16Cu, true)});
    LinkParts();
    Restart();
    ASSERT_TRUE(m_xCamera.UsesSecondaryXRay());
    m_xCamera.ApplyInternalsSkin(uVICTIM);
    m_xVictims.axDrawStates.clear();
    m_xCamera.RenderDebug();
    ASSERT_EQ(m_xVictims.axDrawStates.size(), 2u);
    EXPECT_EQ(m_xVictims.axDrawStates[1], std::make_tuple(uVICTIM, true, 0.0f));
}

// On the game's side a container hangs at a bone of the victim's first skin, owned by the victim's
// animation, off until it is sent its input; the camera's handle finds it again by its ID, takes the
// event the same way, and lets it go; a bone the skin lacks hangs nothing.
TEST_F(BulletCameraVictimsTest, TheGameHangsContainersAtTheVictimsBonesAndSendsThemTheirInput)
{
    const u32 uSPINE = 0x5B1E0001u, uARM = 0x5B1E0002u, uCONTAINER = 0xC0C0B001u, uID = 0x40000007u;
    Kelto_Hierarchy* pxSkin = nullptr;
    if (Kelto_Animation_System::GetOrCreateSkin("bulletcam_victims_boned_skin", pxSkin))
    {
        pxSkin->Initialise(0, 2);
        pxSkin->GetSkeleton().m_aiParentBones = {-1, 0};
        pxSkin->m_auBoneHashes = {uSPINE, uARM};
    }
    ASSERT_NE(pxSkin, nullptr);
    Kelto_Animation xAnimation(pxSkin->GetHashID());
    VictimEntitiesScope xEntities;
    new AnimatedVictimObject(7312, &xAnimation);
    Talmor_BulletCam_Victims::Set(nullptr);
    Talmor_BulletCam_Victims& rxGame = Talmor_BulletCam_Victims::Get();

    EXPECT_EQ(rxGame.GetSkinNodeAtBone(7312, 1), uARM);
    EXPECT_EQ(rxGame.GetSkinNodeAtBone(7312, 2), 0u) << "past the skin's bones";
    EXPECT_EQ(rxGame.GetSkinNodeAtBone(7399, 0), 0u) << "no such victim";
    EXPECT_EQ(rxGame.AttachContainer(7312, 0x5B1E0009u, uCONTAINER, uID), 0u) << "no such bone";
    EXPECT_EQ(xAnimation.GetFirstAttachment(), nullptr);

    const u32 uHandle = rxGame.AttachContainer(7312, uARM, uCONTAINER, uID);
    ASSERT_NE(uHandle, 0u);
    auto* pxHung = dynamic_cast<Kelto_AnimationAttachment_BoneContainerInstance*>(
        xAnimation.FindAttachmentByID(static_cast<s32>(uID)));
    ASSERT_NE(pxHung, nullptr);
    EXPECT_EQ(pxHung->GetBoneIndex(), 1);
    EXPECT_TRUE(pxHung->IsDeleteWithParent());
    EXPECT_EQ(pxHung->GetHolder().GetContainerHash(), uCONTAINER);
    EXPECT_EQ(pxHung->GetHolder().GetOwnerGuid(), 7312u);
    EXPECT_TRUE(Kelto_ContainerInstance_Operations::IsOff(pxHung->GetHolder().GetInputState()));
    {
        // No such container here: the attachment tries to make it as its input comes.
        Kelto_TestAssertCapture xAsserts;
        rxGame.SendContainerInput(uHandle, BulletCam::uDAMAGED_BODY_PART_INPUT);
        EXPECT_TRUE(xAsserts.Has("Failed to create container instance (0xc0c0b001)"));
    }
    EXPECT_EQ(pxHung->GetHolder().GetInputState().GetInput(0), BulletCam::uDAMAGED_BODY_PART_INPUT);

    EXPECT_EQ(rxGame.FindAttachment(7312, uID + 1), 0u);
    const u32 uFound = rxGame.FindAttachment(7312, uID);
    EXPECT_EQ(uFound, uHandle);
    {
        Kelto_TestAssertCapture xAsserts;
        rxGame.SendContainerEvent(uFound, 0xD7D8C072u);
    }
    EXPECT_EQ(pxHung->GetHolder().GetInputState().GetInput(0), 0xD7D8C072u);
    EXPECT_TRUE(rxGame.HasParentAnimation(uHandle));
    rxGame.DeleteAttachment(uHandle);
    EXPECT_EQ(xAnimation.FindAttachmentByID(static_cast<s32>(uID)), nullptr);
    EXPECT_FALSE(rxGame.HasParentAnimation(uHandle)) << "a handle never outlives what it names";
    rxGame.SendContainerInput(uHandle, BulletCam::uDAMAGED_BODY_PART_INPUT);
    Talmor_BulletCam_Victims::Set(&m_xVictims);
}

// A part with an attachment is sent the container input; without one its blueprint is applied:
// skin elements off and on, and its container attached at the bone with an ID from the index.
TEST_F(BulletCameraVictimsTest, TriggeringADamagedBodyPartShowsItOnTheVictim)
{
    const u32 uPart = 0xD0B40001u;
    AddPart(uPart, 10.2f, {Param::HashKey(0x0F7091E0u, 21), Param::HashKey(0xF5939FA4u, 22), Param::HashKey(0x6BDA574Eu, 23),
                           Param::HashKey(0xE7814C81u, 0xC0C00001u)});
    LinkParts();
    Restart();
    m_xCamera.AddDamagedBodyPart(uPart, Kelto_Vector_3(0.0f, 0.0f, 10.2f));
    m_xCamera.AddDamagedBodyPart(uPart, Kelto_Vector_3(0.0f, 0.0f, 10.2f));
    EXPECT_FALSE(m_xCamera.AreBodyPartsChosenLocally());
    m_xServices.axPlayed.clear();
    m_xCamera.TriggerDamagedBodyPart(1);
    ASSERT_EQ(m_xVictims.axSkinElements.size(), 3u);
    EXPECT_EQ(m_xVictims.axSkinElements[0].uElement, 21u);
    EXPECT_FALSE(m_xVictims.axSkinElements[0].bOn);
    EXPECT_EQ(m_xVictims.axSkinElements[1].uElement, 22u);
    EXPECT_FALSE(m_xVictims.axSkinElements[1].bOn);
    EXPECT_EQ(m_xVictims.axSkinElements[2].uElement, 23u);
    EXPECT_TRUE(m_xVictims.axSkinElements[2].bOn);
    ASSERT_EQ(m_xVictims.axContainers.size(), 1u);
    EXPECT_EQ(m_xVictims.axContainers[0].uContainer, 0xC0C00001u);
    EXPECT_EQ(m_xVictims.axContainers[0].uBone, uPart ^ 0xB0000000u);
    EXPECT_EQ(m_xVictims.axContainers[0].uID, 1u - 0x3FE5C596u);
    EXPECT_TRUE(m_xVictims.axInputs.empty());
    ASSERT_FALSE(m_xServices.axPlayed.empty());
    EXPECT_EQ(m_xServices.axPlayed[0].uEvent, uPART_SOUND) << "a later part";
    EXPECT_TRUE(m_xCamera.IsImpactReached());
    EXPECT_TRUE(m_xCamera.AreImpactEffectsDone());

    const u32 uAttachment = m_xCamera.GetDamagedBodyPartAttachment(1);
    ASSERT_NE(uAttachment, 0u);
    m_xCamera.TriggerDamagedBodyPart(1);
    ASSERT_EQ(m_xVictims.axInputs.size(), 1u);
    EXPECT_EQ(m_xVictims.axInputs[0].first, uAttachment);
    EXPECT_EQ(m_xVictims.axInputs[0].second, BulletCam::uDAMAGED_BODY_PART_INPUT);
    EXPECT_EQ(m_xVictims.axContainers.size(), 1u) << "not attached twice";

    m_xServices.axPlayed.clear();
    m_xCamera.TriggerDamagedBodyPart(0);
    ASSERT_FALSE(m_xServices.axPlayed.empty());
    EXPECT_EQ(m_xServices.axPlayed[0].uEvent, uHIT_SOUND) << "the first part, no hit sound running";
    // Out of range or empty: nothing.
    const size_t uSkins = m_xVictims.axSkinElements.size();
    m_xCamera.TriggerDamagedBodyPart(2);
    m_xCamera.AddDamagedBodyPart(0, Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    m_xCamera.TriggerDamagedBodyPart(2);
    EXPECT_EQ(m_xVictims.axSkinElements.size(), uSkins);
    // An attachment whose parent animation went is deleted on the next frame.
    m_xVictims.abOrphaned[uAttachment] = true;
    m_xCamera.Update();
    EXPECT_EQ(m_xCamera.GetDamagedBodyPartAttachment(1), 0u);
    ASSERT_FALSE(m_xVictims.auDeleted.empty());
    EXPECT_EQ(m_xVictims.auDeleted[0], uAttachment);
    {
        Kelto_TestAssertCapture xAsserts;
        m_xCamera.GetDamagedBodyPartPosition(3);
        EXPECT_TRUE(xAsserts.Has("Damaged body part index out of range."));
    }
}

// A replay takes the record's parts, placed at their boxes' centres; a vehicle maps its hit part
// to one blueprint.
TEST_F(BulletCameraVictimsTest, AReplayTakesTheRecordsPartsAndAVehicleMapsItsPart)
{
    const u32 uPart = 0xD0B50001u;
    AddPart(uPart, 10.3f);
    LinkParts();
    Restart();
    Talmor_BulletCamRecord::Record xRecord;
    xRecord.uNumDamagedBodyParts = 2;
    xRecord.auDamagedBodyParts[0] = uPart;
    xRecord.auDamagedBodyParts[1] = 0xD0B5FFFFu;
    m_xCamera.ChooseDamagedBodyParts(&xRecord);
    ASSERT_EQ(m_xCamera.GetNumDamagedBodyParts(), 2u);
    EXPECT_EQ(m_xCamera.GetDamagedBodyPart(0), uPart);
    EXPECT_NEAR(m_xCamera.GetDamagedBodyPartPosition(0).z, 10.3f, 1e-6f) << "the box's centre";
    EXPECT_NEAR(m_xCamera.GetDamagedBodyPartPosition(1).z, 10.0f, 1e-6f) << "no blueprint: the hit";
    EXPECT_FALSE(m_xCamera.AreBodyPartsChosenLocally());
    EXPECT_EQ(m_xVictims.auSlotCleared[uVICTIM], m_xVictims.auInternalsSet[uVICTIM]);

    m_xActors.axEntities[uVICTIM].bActor = false;
    m_xVictims.abVehicles[uVICTIM] = true;
    m_xVictims.auVehicleParts[6] = uPart;
    SetWound({});
    m_axNodes[1].GetCameraRecord()->m_iPartId = 6;
    Restart();
    m_xCamera.ChooseDamagedBodyParts(nullptr);
    ASSERT_EQ(m_xCamera.GetNumDamagedBodyParts(), 1u);
    EXPECT_EQ(m_xCamera.GetDamagedBodyPart(0), uPart);
    EXPECT_NEAR(m_xCamera.GetDamagedBodyPartPosition(0).z, 10.0f, 1e-6f) << "at the hit";
    EXPECT_FALSE(m_xCamera.IsExclusiveBodyPart());
}

// The mixer preset is queued once per sequence; a victim hit with damaged body parts plays the
// X-ray hit sound; the impact effects run once.
TEST_F(BulletCameraVictimsTest, SoundsAndImpactEffectsOfASequence)
{
    Restart();
    ASSERT_EQ(m_xServices.auQueued.size(), 1u);
    EXPECT_EQ(m_xServices.auQueued[0], BulletCam::uMIXER_PRESET);
    {
        Kelto_TestAssertCapture xAsserts;
        m_xCamera.InitialiseSounds();
        EXPECT_TRUE(xAsserts.Has("Talmor_Bullet_Camera::InitialiseSounds() - Preset alreay queued .. hmmmm"));
    }
    EXPECT_EQ(m_xServices.auQueued.size(), 1u);
    m_xCamera.AddDamagedBodyPart(0xD0B60001u, Kelto_Vector_3(0.0f, 0.0f, 10.0f));
    m_xServices.axPlayed.clear();
    m_xCamera.TriggerVictimHit(1);
    ASSERT_FALSE(m_xServices.axPlayed.empty());
    EXPECT_EQ(m_xServices.axPlayed[0].uEvent, uXRAY_SOUND);
    EXPECT_FALSE(m_xCamera.AreImpactEffectsDone());
    m_xCamera.PlayImpactEffects();
    EXPECT_TRUE(m_xCamera.AreImpactEffectsDone());
    m_xCamera.Stop(false);
    ASSERT_EQ(m_xServices.auUnqueued.size(), 1u);
    m_xCamera.Stop(false);
    EXPECT_EQ(m_xServices.auUnqueued.size(), 1u) << "unqueued once";

    // The hit sound loops by default and then counts as playing: a second hit plays the X-ray sound.
    Restart();
    m_xServices.bSoundsRun = true;
    m_xServices.axPlayed.clear();
    m_xCamera.PlayHitSound();
    EXPECT_TRUE(m_xCamera.IsHitSoundPlaying());
    m_xCamera.TriggerVictimHit(1);
    ASSERT_EQ(m_xServices.axPlayed.size(), 2u);
    EXPECT_EQ(m_xServices.axPlayed[1].uEvent, uXRAY_SOUND);
}

// The particle filter's test: off unless enabled; the box is out when both corners lie beyond the
// target plane, in when either corner is not behind the camera; a point the same way.
TEST_F(BulletCameraVictimsTest, TheProjectionTestWithAndWithoutTheFullBox)
{
    Restart();
    m_xCamera.Update();
    const Kelto_Vector_3 xCamera = m_xCamera.GetPosition();
    Kelto_Vector_3 xAhead = m_xCamera.GetBulletPosition() - xCamera;
    xAhead.Normalise();
    m_xCamera.SetProjectionPlanes(xCamera + xAhead * 4.0f);
    auto At = [&](f32 f) { return xCamera + xAhead * f; };
    EXPECT_FALSE(m_xCamera.IsEffectInProjection(At(2.0f), At(1.9f), At(2.1f))) << "not enabled";
    Kelto_CommandConsole::SetVar_Bool("Talmor.BulletCam.ProjectPFXRenderEnabled", true);
    const struct
    {
        bool bFullBox;
        f32 fPoint, fMin, fMax;
        bool bIn;
    } axCases[] = {
        {true, 2.0f, 1.9f, 2.1f, true},   {true, 2.0f, 4.5f, 5.0f, false}, {true, 2.0f, 3.5f, 5.0f, true},
        {true, 2.0f, -2.0f, -1.0f, false}, {true, 2.0f, -1.0f, 1.0f, true}, {false, 2.0f, 5.0f, 6.0f, true},
        {false, 5.0f, 1.0f, 2.0f, false},  {false, -1.0f, 1.0f, 2.0f, false},
    };
    for (const auto& c : axCases)
    {
        Kelto_CommandConsole::SetVar_Bool("Talmor.BulletCam.ProjectPFXCheckFullBB", c.bFullBox);
        EXPECT_EQ(m_xCamera.IsEffectInProjection(At(c.fPoint), At(c.fMin), At(c.fMax)), c.bIn)
            << c.bFullBox << " " << c.fPoint << " " << c.fMin << " " << c.fMax;
    }
    Kelto_CommandConsole::SetVar_Bool("Talmor.BulletCam.ProjectPFXRenderEnabled", false);
    Kelto_CommandConsole::SetVar_Bool("Talmor.BulletCam.ProjectPFXCheckFullBB", true);
}

// An actor the bullet passes through on its way to the victim reacts as the bullet passes it: its
// exit plays the exit sound. An entity that is no actor does not.
TEST_F(BulletCameraVictimsTest, AnActorOnTheWayReactsAsTheBulletPassesIt)
{
    const u32 uOther = 600;
    const struct
    {
        bool bActor;
        size_t uExitSounds;
    } axCases[] = {{true, 1}, {false, 0}};
    for (const auto& c : axCases)
    {
        TearDown();
        m_xActors = ActorsDouble();
        SetUp();
        m_xActors.axEntities[uOther].bActor = c.bActor;
        std::vector<Talmor_BulletPathNode> axNodes(6);
        axNodes[0].SetKind(TALMOR_BULLETPATH_START);
        axNodes[1].SetKind(TALMOR_BULLETPATH_ENTITY_HIT, 2);
        axNodes[1].m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 4.0f);
        axNodes[1].m_uEntityGuid = uOther;
        axNodes[2].SetKind(TALMOR_BULLETPATH_ENTITY_EXIT);
        axNodes[2].m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 4.4f);
        axNodes[2].m_uEntityGuid = uOther;
        for (u32 u = 3; u < 6; ++u)
            axNodes[u] = m_axNodes[u - 2];
        m_axNodes = axNodes;
        Restart();
        m_xServices.axPlayed.clear();
        m_xServices.fFrame = 0.5f;
        m_xCamera.Update();
        ASSERT_GE(m_xCamera.GetLastPassedNode(), 2u) << c.bActor;
        size_t uExits = 0;
        for (const PlayedSound& x : m_xServices.axPlayed)
            uExits += x.uEvent == uEXIT_SOUND;
        EXPECT_EQ(uExits, c.uExitSounds) << c.bActor;
        // Its held reaction plays, and the hit reaches it.
        // As it passes, and again as its animation is let go (the hit may have held a new one).
        const std::vector<u32> auPlayed = c.bActor ? std::vector<u32>{uOther, uOther} : std::vector<u32>{};
        EXPECT_EQ(m_xActors.auHeldPlayed, auPlayed) << c.bActor;
        bool bHit = false;
        for (const auto& x : m_xActors.axHits)
            bHit |= x.uGuid == uOther;
        EXPECT_EQ(bHit, c.bActor);
    }
}

// The camera holds the firer where it stands and each entity hit where the shot found it, tells the
// other machines where a held actor is (only for a shot of this machine's), and lets every one go at
// the end. A vehicle is held by the node's victim flag, an actor by its actor flag.
TEST_F(BulletCameraVictimsTest, TheFirerAndTheEntitiesHitAreHeldUntilTheEnd)
{
    const struct
    {
        bool bVictimIsActor;
        bool bReplay;
        bool bActorFlag;
    } axCases[] = {{true, false, true}, {true, true, false}, {false, false, true}};
    for (const auto& c : axCases)
    {
        TearDown();
        m_xActors = ActorsDouble();
        m_xServices = PhaseServicesDouble();
        SetUp();
        m_xActors.axEntities[uFIRER].xPosition = Kelto_Vector_3(0.0f, 0.0f, -0.5f);
        m_xActors.axEntities[uVICTIM].bActor = c.bVictimIsActor;
        if (c.bActorFlag)
            m_axNodes[1].m_uTypeAndFlags |= Talmor_BulletPathNode::FLAG_ACTOR;
        SetWound({});
        m_axNodes[1].GetCameraRecord()->m_xPosition = Kelto_Vector_3(1.0f, 2.0f, 9.75f);
        Talmor_BulletCamRecord::Record xReplay;
        xReplay.uSequenceID = 1;
        xReplay.uTravelPhaseID = 1;
        m_xCamera.Start(m_axNodes.data(), static_cast<u32>(m_axNodes.size()), uFIRER, c.bReplay ? 0 : 5,
                        Kelto_Blueprint_System::GetBlueprint(BulletCam::uBLUEPRINT_TYPE, uBULLETCAM), 10.0f, c.bReplay,
                        c.bReplay ? &xReplay : nullptr);
        ASSERT_TRUE(m_xCamera.IsActive());
        const auto& ax = m_xActors.axHolds;
        ASSERT_EQ(ax.size(), 2u);
        EXPECT_TRUE(ax[0].uGuid == uFIRER && ax[0].bEnter && ax[0].bFirer && !ax[0].bAtGiven && !ax[0].bFlag);
        EXPECT_TRUE(ax[1].uGuid == uVICTIM && ax[1].bEnter && !ax[1].bFirer && ax[1].bAtGiven);
        EXPECT_EQ(ax[1].bFlag, c.bVictimIsActor ? c.bActorFlag : true) << "the victim flag holds a vehicle";
        EXPECT_EQ(ax[1].xAt.z, 9.75f) << "where the wound record puts it";
        std::vector<PhaseServicesDouble::SentMessage> axTeleports;
        for (const auto& x : m_xServices.axSent)
            if (x.usID == KELTO_MSGID_TELEPORT)
                axTeleports.push_back(x);
        if (c.bVictimIsActor && !c.bReplay)
        {
            ASSERT_EQ(axTeleports.size(), 1u);
            EXPECT_EQ(axTeleports[0].uTo, uVICTIM);
            EXPECT_EQ(axTeleports[0].uFrom, uFIRER);
            ASSERT_EQ(axTeleports[0].auc.size(), 28u);
            f32 af[7];
            for (u32 u = 0; u < 7; ++u)
                af[u] = Kelto_Endian_LoadLEF32(axTeleports[0].auc.data() + 4 * u);
            EXPECT_EQ(af[0], 1.0f);
            EXPECT_EQ(af[1], 2.0f);
            EXPECT_EQ(af[2], 9.75f);
            EXPECT_EQ(af[6], 1.0f) << "the held orientation, unturned";
        }
        else
            EXPECT_TRUE(axTeleports.empty()) << c.bVictimIsActor << c.bReplay;
        m_xCamera.Stop(true);
        ASSERT_EQ(ax.size(), 4u);
        EXPECT_TRUE(ax[2].uGuid == uVICTIM && !ax[2].bEnter);
        EXPECT_TRUE(ax[3].uGuid == uFIRER && !ax[3].bEnter);
        m_xCamera.Stop(false);
        EXPECT_EQ(ax.size(), 4u) << "nothing is let go twice";
    }
    // A new shot over a running sequence lets the old one's entities go before it holds its own.
    m_xActors.axHolds.clear();
    StartShot();
    StartShot();
    ASSERT_TRUE(m_xCamera.IsActive());
    const auto& ax = m_xActors.axHolds;
    ASSERT_EQ(ax.size(), 6u);
    EXPECT_TRUE(ax[0].bEnter && ax[1].bEnter && !ax[2].bEnter && !ax[3].bEnter && ax[4].bEnter && ax[5].bEnter);
}

// A victim hit gives its actor the shot's hit from the camera's owner; an actor-flag node holds the
// reaction for later, which the victim's animation then plays.
TEST_F(BulletCameraVictimsTest, AVictimHitReachesTheActorAndItsHeldReactionPlaysLater)
{
    for (const bool bActorFlag : {false, true})
    {
        TearDown();
        m_xActors = ActorsDouble();
        SetUp();
        if (bActorFlag)
            m_axNodes[1].m_uTypeAndFlags |= Talmor_BulletPathNode::FLAG_ACTOR;
        m_axNodes[1].m_xNormal = Kelto_Vector_3(0.0f, 0.0f, -1.0f);
        Restart();
        m_xCamera.TriggerVictimHit(1);
        ASSERT_EQ(m_xActors.axHits.size(), 1u) << bActorFlag;
        const auto& x = m_xActors.axHits[0];
        EXPECT_EQ(x.uGuid, uVICTIM);
        EXPECT_EQ(x.bHold, bActorFlag);
        EXPECT_EQ(x.xHit.m_uAttackerGuid, 30u) << "the camera's owner";
        EXPECT_EQ(x.xHit.m_xPosition.z, 10.0f);
        EXPECT_EQ(x.xHit.m_xDirection.z, 1.0f) << "from the muzzle, unit";
        EXPECT_EQ(x.xHit.m_xNormal.z, -1.0f);
        EXPECT_EQ(x.xHit.m_iPart, 3);
        m_xCamera.ActivateVictimAnimation(1);
        EXPECT_EQ(m_xActors.auHeldPlayed, std::vector<u32>{uVICTIM});
    }
    // A node without a bone gives no part.
    m_axNodes[1].SetKind(TALMOR_BULLETPATH_ENTITY_HIT);
    m_axNodes[1].m_uTypeAndFlags |= Talmor_BulletPathNode::FLAG_VICTIM;
    Restart();
    m_xActors.axHits.clear();
    m_xCamera.TriggerVictimHit(1);
    ASSERT_EQ(m_xActors.axHits.size(), 1u);
    EXPECT_EQ(m_xActors.axHits[0].xHit.m_iPart, -1);
}

// A container hit is looked at from the side the container gives for the hit; any other victim from
// back along the bullet's line.
TEST_F(BulletCameraVictimsTest, AContainerVictimGivesTheSideItIsLookedAtFrom)
{
    StartShot();
    ASSERT_TRUE(m_xCamera.IsActive());
    EXPECT_EQ(m_xCamera.GetAwayDirection(), Kelto_Vector_3(0.0f, 0.0f, -1.0f)) << "no container";
    m_xCamera.Stop(false);
    m_xActors.axContainers[uVICTIM] = Kelto_Vector_3(1.0f, 0.0f, 0.0f);
    StartShot();
    ASSERT_TRUE(m_xCamera.IsActive());
    EXPECT_EQ(m_xCamera.GetAwayDirection(), Kelto_Vector_3(1.0f, 0.0f, 0.0f)) << "a container";
}

// A replay freezes each victim held as an actor in the pose the record brings for it, in node order; the
// shooter's machine sends the pose each such victim with an animation handler shows.
TEST_F(BulletCameraVictimsTest, VictimPosesTravelWithASharedSequence)
{
    const struct
    {
        bool bActorFlag;
        u32 uPoses;
        std::vector<std::pair<u32, s32>> axApplied;
    } axCases[] = {{true, 2, {{uVICTIM, 3}}}, {true, 0, {}}, {false, 2, {}}};
    // Looked up again after each case's new stage.
    const auto BulletCamBlueprint = [] {
        return Kelto_Blueprint_System::GetBlueprint(BulletCam::uBLUEPRINT_TYPE, uBULLETCAM);
    };
    for (const auto& c : axCases)
    {
        TearDown();
        m_xActors = ActorsDouble();
        m_xServices = PhaseServicesDouble();
        SetUp();
        if (c.bActorFlag)
            m_axNodes[1].m_uTypeAndFlags |= Talmor_BulletPathNode::FLAG_ACTOR;
        Talmor_BulletCamRecord::Record xReplay;
        xReplay.uSequenceID = 1;
        xReplay.uTravelPhaseID = 1;
        xReplay.uNumVictimPoses = c.uPoses;
        xReplay.axVictimPoses[0].m_iMoveState = 3;
        xReplay.axVictimPoses[1].m_iMoveState = 4;
        m_xCamera.Start(m_axNodes.data(), static_cast<u32>(m_axNodes.size()), uFIRER, 0, BulletCamBlueprint(), 10.0f, true,
                        &xReplay);
        ASSERT_TRUE(m_xCamera.IsActive());
        EXPECT_EQ(m_xActors.axPosesApplied, c.axApplied) << c.bActorFlag << " " << c.uPoses;
        m_xCamera.Stop(false);
    }

    m_axNodes[1].m_uTypeAndFlags |= Talmor_BulletPathNode::FLAG_ACTOR;
    m_xServices.bMultiplayer = true;
    for (const bool bHandler : {true, false})
    {
        m_xActors.aiPoseMoveStates.clear();
        if (bHandler)
            m_xActors.aiPoseMoveStates[uVICTIM] = 6;
        m_xServices.axSent.clear();
        m_xCamera.Start(m_axNodes.data(), static_cast<u32>(m_axNodes.size()), uFIRER, 5, BulletCamBlueprint(), 10.0f, true,
                        nullptr);
        ASSERT_TRUE(m_xCamera.IsActive());
        const PhaseServicesDouble::SentMessage* pxSent = nullptr;
        for (const auto& x : m_xServices.axSent)
            if (x.usID == TALMOR_MSGID_SYNCHRONISED_BULLETCAM)
                pxSent = &x;
        ASSERT_NE(pxSent, nullptr) << bHandler;
        Talmor_BulletCamRecord::Record xSent;
        ASSERT_EQ(Talmor_BulletCamRecord::Unpack(pxSent->auc.data(), static_cast<u32>(pxSent->auc.size()), xSent),
                  nullptr);
        ASSERT_EQ(xSent.uNumVictimPoses, bHandler ? 1u : 0u);
        if (bHandler)
        {
            EXPECT_EQ(xSent.axVictimPoses[0].m_iMoveState, 6);
        }
        m_xCamera.Stop(false);
    }
}

// On the game's side a wound's effect hangs at the victim's bone that its body part names (the index
// of its first skin's bone), placed where the bullet crossed and turned along its line in that bone's
// frame, owned by the victim's animation and on at once; no bone, no container or no victim hangs nothing.
TEST_F(BulletCameraVictimsTest, TheGameHangsAWoundsEffectAtTheBoneItsPartNames)
{
    // Bone 1 stands 10 up from bone 0, turned a quarter about y.
    const Kelto_Quat xQuarterY(0.0f, 0.70710678f, 0.0f, 0.70710678f);
    Kelto_Hierarchy* pxSkin = nullptr;
    if (Kelto_Animation_System::GetOrCreateSkin("bulletcam_victims_wounded_skin", pxSkin))
    {
        pxSkin->Initialise(0, 2);
        Kelto_Hierarchy_Skeleton& xSkeleton = pxSkin->GetSkeleton();
        xSkeleton.m_aiParentBones = {-1, 0};
        xSkeleton.m_axRestPose[0] = Kelto_Hierarchy_RestPose{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
        xSkeleton.m_axRestPose[1] =
            Kelto_Hierarchy_RestPose{{0.0f, 0.0f, 10.0f}, {xQuarterY.x, xQuarterY.y, xQuarterY.z, xQuarterY.w}};
        pxSkin->m_auBoneHashes = {0x5B1E0011u, 0x5B1E0012u};
    }
    ASSERT_NE(pxSkin, nullptr);
    Kelto_Animation xAnimation(pxSkin->GetHashID());
    xAnimation.GetControllerData().RefreshBoneData(xAnimation, 0);
    Kelto_Vector_3 xBonePosition;
    Kelto_Matrix_3x3 xBoneOrientation;
    ASSERT_TRUE(xAnimation.GetBoneTransform(1, &xBonePosition, &xBoneOrientation, true));
    VictimEntitiesScope xEntities;
    new AnimatedVictimObject(7313, &xAnimation);
    Talmor_BulletCam_Victims::Set(nullptr);
    Talmor_BulletCam_Victims& rxGame = Talmor_BulletCam_Victims::Get();
    const u32 uCONTAINER = 0xC0C0B002u;
    const Kelto_Vector_3 xAt(0.25f, 0.5f, 10.2f);
    Kelto_Vector_3 xAlong(1.0f, 0.0f, 1.0f);
    xAlong.Normalise();

    const struct
    {
        u32 uGuid, uPart, uContainer;
    } axNothing[] = {
        {7313, BulletCam::uNO_BODY_PART, uCONTAINER}, {7313, 2, uCONTAINER}, {7313, 1, 0}, {7399, 1, uCONTAINER}};
    for (const auto& c : axNothing)
    {
        EXPECT_FALSE(rxGame.AttachVictimEffect(c.uGuid, c.uPart, false, c.uContainer, xAt, xAlong))
            << c.uGuid << " " << c.uPart << " " << c.uContainer;
        EXPECT_EQ(xAnimation.GetFirstAttachment(), nullptr);
    }

    {
        // No such container here: the attachment tries to make it at once, being on.
        Kelto_TestAssertCapture xAsserts;
        EXPECT_TRUE(rxGame.AttachVictimEffect(7313, 1, true, uCONTAINER, xAt, xAlong));
        EXPECT_TRUE(xAsserts.Has("Failed to create container instance (0xc0c0b002)"));
    }
    auto* pxHung = dynamic_cast<Kelto_AnimationAttachment_BoneContainerInstance*>(xAnimation.GetFirstAttachment());
    ASSERT_NE(pxHung, nullptr);
    EXPECT_EQ(pxHung->GetBoneIndex(), 1);
    EXPECT_TRUE(pxHung->IsDeleteWithParent());
    EXPECT_EQ(pxHung->GetHolder().GetContainerHash(), uCONTAINER);
    EXPECT_EQ(pxHung->GetHolder().GetOwnerGuid(), 7313u);
    EXPECT_FALSE(Kelto_ContainerInstance_Operations::IsOff(pxHung->GetHolder().GetInputState()));
    // Back in the world through the bone: the crossing, and the bullet's line.
    const Kelto_Quat xBone(xBoneOrientation);
    const Kelto_Vector_3 xBack = xBonePosition + xBone.RotateVector(pxHung->GetBoneOffsetPosition());
    EXPECT_NEAR((xBack - xAt).Magnitude(), 0.0f, 1e-4f);
    Kelto_Matrix_3x3 xAlongMatrix;
    Kelto_Matrix_3x3::FromDirection(xAlongMatrix, xAlong);
    const Kelto_Quat xWant(xAlongMatrix);
    const Kelto_Quat xGot = xBone * pxHung->GetBoneOffsetOrientation();
    EXPECT_NEAR(std::fabs(xGot.x * xWant.x + xGot.y * xWant.y + xGot.z * xWant.z + xGot.w * xWant.w), 1.0f, 1e-4f);
    Talmor_BulletCam_Victims::Set(&m_xVictims);
}

// A vehicle's part is the attachment its animation holds under the wound's part ID; the vehicle maps
// that part to its own blueprint. A part it does not hold, no part, or no vehicle maps to nothing.
TEST_F(BulletCameraVictimsTest, TheGameMapsAVehiclesStruckPartThroughItsAnimation)
{
    const u32 uFUEL_CAP = 0x15183612u, uFUEL_CAP_BLUEPRINT = 0xF0E10001u, uWHEEL = 0x4639548Fu;
    class WoundedVehicle : public Talmor_ClientEntity_Vehicle
    {
    public:
        WoundedVehicle(u32 uGuid, Kelto_Animation* pxAnimation, u32 uFuelCap, u32 uFuelCapBlueprint)
            : Kelto_Entity(0x8014, uGuid), Kelto_ClientEntity_PhysicalObject(0x8014),
              Talmor_ClientEntity_Vehicle(0x8014, true), m_pxAnimation(pxAnimation), m_uFuelCap(uFuelCap),
              m_uFuelCapBlueprint(uFuelCapBlueprint)
        {
        }
        Kelto_Animation* GetAnimation() override { return m_pxAnimation; }
        u32 GetBulletCamBlueprintForPart(u32 uPartHash) override
        {
            auPartsAsked.push_back(uPartHash);
            return uPartHash == m_uFuelCap ? m_uFuelCapBlueprint : 0;
        }
        Kelto_Animation* m_pxAnimation;
        u32 m_uFuelCap, m_uFuelCapBlueprint;
        std::vector<u32> auPartsAsked;
    };
    Kelto_Hierarchy* pxSkin = nullptr;
    if (Kelto_Animation_System::GetOrCreateSkin("bulletcam_victims_vehicle_skin", pxSkin))
    {
        pxSkin->Initialise(0, 1);
        pxSkin->GetSkeleton().m_aiParentBones = {-1};
        pxSkin->m_auBoneHashes = {0x5B1E0021u};
    }
    ASSERT_NE(pxSkin, nullptr);
    Kelto_Animation xAnimation(pxSkin->GetHashID());
    VictimEntitiesScope xEntities;
    // Two parts hang on the vehicle; only the fuel cap has a shot of its own.
    for (const u32 uPart : {uFUEL_CAP, uWHEEL})
    {
        auto* pxPart =
            new Kelto_AnimationAttachment_BoneContainerInstance(0xC0C0B003u, Kelto_Container_InputState(), 0);
        const Kelto_Quat xNoTurn(0.0f, 0.0f, 0.0f, 1.0f);
        ASSERT_TRUE(pxPart->LinkToBone(&xAnimation, Kelto_Vector_3(0.0f, 0.0f, 0.0f), xNoTurn, 0, true));
        pxPart->SetID(static_cast<s32>(uPart));
    }
    auto* pxVehicle = new WoundedVehicle(7314, &xAnimation, uFUEL_CAP, uFUEL_CAP_BLUEPRINT);
    Talmor_BulletCam_Victims::Set(nullptr);
    Talmor_BulletCam_Victims& rxGame = Talmor_BulletCam_Victims::Get();

    const struct
    {
        u32 uGuid;
        s32 iPart;
        u32 uBlueprint;
        std::vector<u32> auAsked;
    } axCases[] = {
        {7314, static_cast<s32>(uFUEL_CAP), uFUEL_CAP_BLUEPRINT, {uFUEL_CAP}},
        {7314, static_cast<s32>(uWHEEL), 0, {uWHEEL}},
        {7314, 0x2F096E1F, 0, {}},
        {7314, -1, 0, {}},
        {7399, static_cast<s32>(uFUEL_CAP), 0, {}},
    };
    for (const auto& c : axCases)
    {
        pxVehicle->auPartsAsked.clear();
        EXPECT_EQ(rxGame.GetVehiclePartBlueprint(c.uGuid, c.iPart), c.uBlueprint) << c.uGuid << " " << c.iPart;
        EXPECT_EQ(pxVehicle->auPartsAsked, c.auAsked) << c.uGuid << " " << c.iPart;
    }
    Talmor_BulletCam_Victims::Set(&m_xVictims);
}
