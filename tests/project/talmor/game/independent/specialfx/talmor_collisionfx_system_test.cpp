// The game's choice of collision effect over the real engine table, particle, sound and decal
// systems: blueprints made in memory, game physical objects and rigid bodies for the bodies.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/entity/container/kelto_clientcontainerinstance_mesh.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/physics/kelto_physics_collisionfx_report.h"
#include "kelto/independent/physics/kelto_physics_rigidbody.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "kelto/independent/specialfx/kelto_collisionfx_system.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "project/talmor/game/independent/entity/container/talmor_cliententity_container.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_serverentity_physicalobject.h"
#include "project/talmor/game/independent/entity/physicalobject/trap/talmor_cliententity_trap.h"
#include "project/talmor/game/independent/specialfx/talmor_collisionfx_effect.h"
#include "project/talmor/game/independent/specialfx/talmor_collisionfx_system.h"
#include "tests/kelto/independent/specialfx/kelto_collisionfx_testfixture.h"

namespace
{
// All these hashes and IDs are distinct, so a test that finds the wrong particle, sound or decal
// set fails instead of passing on an equal number. Keep a new value unlike the others.
const u32 uCFX_EFFECT = 0x51A7B1F0u;     // PFX.01, PFX.03, a sound, no minimum speed
const u32 uCFX_SLOW = 0x51A7B1F1u;       // minimum speed 3
const u32 uCFX_REPLACED = 0x51A7B1F2u;   // what the material turns uCFX_EFFECT into
const u32 uCFX_MATERIAL = 0x51A7B1F3u;   // maps uCFX_EFFECT to uCFX_REPLACED, uCFX_SLOW to nothing
const u32 uCFX_NOPFX = 0x51A7B1F4u;      // PFX.02 only
const u32 uCFX_EXTRAS = 0x51A7B1F5u;     // PFX.01 to PFX.04, the third 0
const u32 uCFX_DECALS3 = 0x51A7B1F6u;    // decal set of 3
const u32 uCFX_DECALS0 = 0x51A7B1F7u;    // empty decal set
const u32 uCFX_SET3 = 0x51A7B1F8u;
const u32 uCFX_SET0 = 0x51A7B1F9u;
const u32 uCFX_SOUND = 0x51A7B1FAu;
const u32 uCFX_PFX_A = 0x51A7B1FBu;
const u32 uCFX_PFX_B = 0x51A7B1FCu;
const u32 uCFX_PFX_C = 0x51A7B1FDu;
const u32 uCFX_MISSING = 0x51A7B1FEu;    // names no blueprint
const u32 uCFX_DECAL_MATERIAL = 0x51A7B1FFu;

// Contact reports name their objects by these GUIDs. One case below uses 12649 as the GUID of no
// object, so that number must stay free.
const u32 uGUID_ACTOR = 12600;
const u32 uGUID_CRATE = 12601;
const u32 uGUID_BARREL = 12602;
const u32 uGUID_PLAIN = 12603;

// One parameter of an in-memory blueprint. A non-null szName is hashed to give the parameter's ID
// and uHash is ignored; with a null name uHash is the ID itself. Kind 'f' stores fValue, and every
// other kind stores uValue as a hash.
struct CFXParam
{
    const char* szName;
    u32 uHash;
    char cKind;
    float fValue;
    u32 uValue;
};

// Fills one blueprint type from a literal table of hash and parameter pairs. It returns void
// because ASSERT_NE needs that; a failed assertion leaves this helper but does not stop SetUp,
// which called it.
void CFXAddBlueprints(u32 uType, const std::vector<std::pair<u32, std::vector<CFXParam>>>& axBlueprints)
{
    Kelto_Blueprint_Type* pxType = Kelto_Blueprint_System::CreateType(uType, 16);
    ASSERT_NE(pxType, nullptr);
    for (const auto& rxBlueprint : axBlueprints)
    {
        Kelto_Blueprint* pxBlueprint = KELTO_NEW Kelto_Blueprint;
        pxBlueprint->SetHashes(rxBlueprint.first, 0);
        pxBlueprint->GetParameterTable().Preallocate(static_cast<u32>(rxBlueprint.second.size()) + 1);
        for (const CFXParam& p : rxBlueprint.second)
        {
            Kelto_Blueprint_Parameter xRecord;
            // The raw-hash route serves IDs that exist as constants, such as uSOUND_PARAM, and
            // material blueprints, where the ID is the hash of an effect and the value is the
            // effect that replaces it.
            xRecord.m_uHashID = p.szName ? Kelto_GetHashID(p.szName) : p.uHash;
            if (p.cKind == 'f')
                xRecord.m_xValue.SetFloat(p.fValue);
            else
                xRecord.m_xValue.SetHash(p.uValue);
            pxBlueprint->GetParameterTable().Add(xRecord);
        }
        // The blueprint is stored under the same hash it was given in SetHashes, so a lookup by
        // effect or material hash finds it.
        pxType->GetBlueprints().Insert(rxBlueprint.first, pxBlueprint);
    }
}

// Builds a contact whose velocity points straight down against an upward normal, so fSpeed is both
// the whole speed and the speed along the normal. A handle of -1 stands for an object without a
// rigid body, and a GUID of 0 for the world.
Kelto_Physics_CollisionFXReport Report(float fSpeed, u32 uGuid1, u32 uGuid2, s32 iHandle1 = -1, s32 iHandle2 = -1)
{
    return Kelto_Physics_CollisionFXReport(Kelto_AVector3(1.0f, 2.0f, 3.0f), Kelto_AVector3(0.0f, -fSpeed, 0.0f),
                                           Kelto_AVector3(0.0f, 1.0f, 0.0f), uGuid1, iHandle1, uGuid2, iHandle2, 0);
}

class TalmorCollisionFXTest : public kelto_cfx_test::CollisionFXTest
{
protected:
    // The base fixture comes up first, then physics and blueprints, because the tables and bodies
    // made afterwards live in those systems.
    void SetUp() override
    {
        CollisionFXTest::SetUp();
        // With this factory in place, Kelto_CollisionFX_System::Initialise makes the game's system
        // instead of the engine's own; the Initialise test checks that with a dynamic_cast.
        Kelto_CollisionFX_System::SetProjectFactory(&Talmor_CollisionFX_System::Create);
        Kelto_Physics_System::Initialise();
        Kelto_Blueprint_System::Initialise();
        const u32 uE = Talmor_CollisionFX_System::uEFFECT_BLUEPRINT_TYPE;
        const u32 uSoundParam = Talmor_CollisionFX_System::uSOUND_PARAM;
        CFXAddBlueprints(uE, {
            {uCFX_EFFECT, {{"PFX.01", 0, 'h', 0, uCFX_PFX_A}, {"PFX.03", 0, 'h', 0, uCFX_PFX_C},
                           {nullptr, uSoundParam, 'h', 0, uCFX_SOUND}}},
            {uCFX_SLOW, {{"PFX.01", 0, 'h', 0, uCFX_PFX_B},
                         {nullptr, Talmor_CollisionFX_System::uMIN_SPEED_PARAM, 'f', 3.0f, 0}}},
            {uCFX_REPLACED, {{"PFX.01", 0, 'h', 0, uCFX_PFX_C}}},
            {uCFX_NOPFX, {{"PFX.02", 0, 'h', 0, uCFX_PFX_A}}},
            {uCFX_EXTRAS, {{"PFX.01", 0, 'h', 0, uCFX_PFX_A}, {"PFX.02", 0, 'h', 0, uCFX_PFX_B},
                           {"PFX.03", 0, 'h', 0, 0}, {"PFX.04", 0, 'h', 0, uCFX_PFX_C}}},
            {uCFX_DECALS3, {{"DecalSet", 0, 'h', 0, uCFX_SET3}}},
            {uCFX_DECALS0, {{"DecalSet", 0, 'h', 0, uCFX_SET0}}},
        });
        // The material has two entries. One turns uCFX_EFFECT into uCFX_REPLACED, the other turns
        // uCFX_SLOW into a hash without a blueprint, so an effect on this surface can be swapped
        // or lost. Effects not listed here, such as uCFX_EXTRAS, pass through unchanged.
        CFXAddBlueprints(Talmor_CollisionFX_System::uMATERIAL_BLUEPRINT_TYPE,
                         {{uCFX_MATERIAL, {{nullptr, uCFX_EFFECT, 'h', 0, uCFX_REPLACED},
                                           {nullptr, uCFX_SLOW, 'h', 0, uCFX_MISSING}}}});
        std::vector<Kelto_Decal_Material_Data> axData(1);
        axData[0].m_uMaterialID = uCFX_DECAL_MATERIAL;
        std::vector<Kelto_Decal_Set> axSets(2);
        axSets[0].m_xName = "cfx_three";
        axSets[0].m_uSetID = uCFX_SET3;
        axSets[0].m_uMaterialID = uCFX_DECAL_MATERIAL;
        // Three default decals are enough, since the tests look at the chosen index and not at a
        // decal's content. The second set keeps its list empty on purpose.
        axSets[0].m_axDecals.resize(3);
        axSets[1].m_xName = "cfx_none";
        axSets[1].m_uSetID = uCFX_SET0;
        axSets[1].m_uMaterialID = uCFX_DECAL_MATERIAL;
        Kelto_Decal_Manager::SetMaterialData(axData);
        Kelto_Decal_Manager::SetSets(axSets);
        // The lookup tables are built from the material data and sets handed over just before, so
        // this call has to follow both.
        Kelto_Decal_Manager::BuildTables(false);
        // A fixed seed makes the random decal picks the same on each run.
        Kelto_Random::GetGenerator().Seed(234);
        // Drops whatever was reported during setup, so that a test's count of 0 speaks of its own
        // calls.
        m_xAsserts.Clear();
    }
    // Objects and bodies go first, while the blueprint and physics systems they belong to are
    // still up; the base fixture, which was set up first, goes last.
    void TearDown() override
    {
        for (Talmor_ServerEntity_PhysicalObject* px : m_apxObjects)
        {
            // An entity has to be shut down before it is deleted, so the two calls stay in this
            // order.
            px->PreDestructionShutdown();
            delete px;
        }
        for (int iHandle : m_aiBodies)
            Kelto_Physics_RigidBodyInstance::Destroy(iHandle);
        Kelto_Blueprint_System::Shutdown();
        Kelto_Physics_System::Shutdown();
        CollisionFXTest::TearDown();
    }
    // Makes a server object that a report can name by its GUID. uEffect is the effect it gives to
    // a collision, uMaterial the surface that may replace the other object's effect; 0 means it
    // has none. The fixture keeps the pointer and deletes it in TearDown, so a test must not.
    Talmor_ServerEntity_PhysicalObject* Object(u16 usClass, u32 uGuid, u32 uEffect, u32 uMaterial)
    {
        Talmor_ServerEntity_PhysicalObject* px = new Talmor_ServerEntity_PhysicalObject(usClass, uGuid, false);
        px->SetCollisionEffect(uEffect);
        px->SetSurfaceType(uMaterial);
        m_apxObjects.push_back(px);
        return px;
    }
    // Makes a dynamic body moving along x. The sign gives the direction alone, so Body(5) and
    // Body(-5) are equally fast, which the tie cases rely on. TearDown destroys the body.
    int Body(float fSpeed)
    {
        const int iHandle = Kelto_Physics_RigidBodyInstance::CreateDynamic();
        Kelto_Physics_RigidBodyInstance::FromHandle(iHandle)->SetLinearVelocity(Kelto_AVector3(fSpeed, 0.0f, 0.0f));
        m_aiBodies.push_back(iHandle);
        return iHandle;
    }

    std::vector<Talmor_ServerEntity_PhysicalObject*> m_apxObjects;
    std::vector<int> m_aiBodies;
};

// What an effect was made from: main template, sound, extras, decal set and index, kind bits.
struct Made
{
    // This has no default, so a case has to say whether an effect is expected. With false the
    // remaining fields are not looked at.
    bool bMade;
    u32 uMain = 0;
    u32 uSound = 0;
    std::vector<u32> auExtras = {};
};

// Compares an effect with what a case expects, null included. It does not take ownership: a failed
// assertion returns to the caller, which still deletes the effect.
void ExpectMade(const Kelto_CFX_Effect* pxBase, const Made& xWant, const std::string& sCase)
{
    SCOPED_TRACE(sCase);
    ASSERT_EQ(pxBase != nullptr, xWant.bMade);
    if (!pxBase)
        return;
    // The cast proves that the game's own effect class was made, and gives access to the particle
    // and sound parts compared below.
    const Talmor_CollisionFX_Effect* px = dynamic_cast<const Talmor_CollisionFX_Effect*>(pxBase);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(px->GetMainParticle().m_uTemplateID, xWant.uMain);
    EXPECT_EQ(px->GetMainSound().m_uEventID, xWant.uSound);
    std::vector<u32> auExtras;
    for (u32 u = 0; u < px->GetNumExtraParticles(); ++u)
    {
        auExtras.push_back(px->GetExtraParticle(u).m_uTemplateID);
        EXPECT_EQ(px->GetExtraParticle(u).m_uCreationFlags, 15u);
    }
    // Comparing vectors checks order as well as content, so the extras must come in the order of
    // their PFX numbers.
    EXPECT_EQ(auExtras, xWant.auExtras);
}
} // namespace

// The sound fixture without voice playback, as the engine's collision-effect tests run it.
INSTANTIATE_TEST_SUITE_P(Plain, TalmorCollisionFXTest, ::testing::Values(false));

// Calls CreateEffect with hand-made reports to pin down three decisions: whether the contact is
// fast enough, which object's effect is used, and which object's material may replace it.
TEST_P(TalmorCollisionFXTest, CreateEffectChoosesTheBlueprintAndRefusesSlowContacts)
{
    Object(TALMOR_ENTITYCLASS_ACTOR, uGUID_ACTOR, uCFX_EFFECT, 0);
    Object(KeltoEntityClass_PhysicalObject, uGUID_CRATE, uCFX_SLOW, 0);
    // The barrel has a material but no effect. When it is picked as the giver, nothing is made;
    // when it is the other object, its material changes the giver's effect.
    Object(KeltoEntityClass_PhysicalObject, uGUID_BARREL, 0, uCFX_MATERIAL);
    Object(KeltoEntityClass_PhysicalObject, uGUID_PLAIN, uCFX_EFFECT, 0);
    // The speeds are 5, 1 and 5 again in the opposite direction, giving a faster body, a slower
    // one and a tie.
    const int iFast = Body(5.0f);
    const int iSlow = Body(1.0f);
    const int iSame = Body(-5.0f);
    const Made xEffect = {true, uCFX_PFX_A, uCFX_SOUND, {}};
    const Made xReplaced = {true, uCFX_PFX_C, 0, {}};
    const Made xSlow = {true, uCFX_PFX_B, 0, {}};
    const Made xNone = {false};
    struct Case
    {
        const char* szName;
        Kelto_Physics_CollisionFXReport xReport;
        s32 iType;
        Made xWant;
    };
    // In "object 2 faster" the barrel moves at 1 and the plain object at 5, so the plain object
    // gives uCFX_EFFECT; the barrel's material turns it into uCFX_REPLACED, whose PFX.01 is
    // uCFX_PFX_C. In a tie object 1 gives the effect, so putting the barrel first yields none.
    // Handle -1 counts as speed 0 and loses even to 1. The actor limit of 2.5 holds for type 0 and
    // not for type 1.
    const Case axCases[] = {
        {"actor impact at 2.4 refused", Report(2.4f, uGUID_ACTOR, 0), 0, xNone},
        {"actor impact at 2.5 passes", Report(2.5f, uGUID_ACTOR, 0), 0, xEffect},
        {"actor slide at 0.5 goes on", Report(0.5f, uGUID_ACTOR, 0), 1, xEffect},
        {"other object impact at 0.5 goes on", Report(0.5f, uGUID_PLAIN, 0), 0, xEffect},
        {"minimum 3 refuses 2.9", Report(2.9f, uGUID_CRATE, 0), 0, xNone},
        {"minimum 3 takes 3.0", Report(3.0f, uGUID_CRATE, 0), 0, xSlow},
        {"no minimum never refuses", Report(0.0f, uGUID_PLAIN, 0), 1, xEffect},
        // The faster body's effect, the slower body's link.
        {"object 1 faster", Report(4.0f, uGUID_PLAIN, uGUID_BARREL, iFast, iSlow), 0, xReplaced},
        {"object 2 faster", Report(4.0f, uGUID_BARREL, uGUID_PLAIN, iSlow, iFast), 0, xReplaced},
        {"tie: object 1", Report(4.0f, uGUID_PLAIN, uGUID_BARREL, iFast, iSame), 0, xReplaced},
        {"tie: object 1, the barrel's own material", Report(4.0f, uGUID_BARREL, uGUID_PLAIN, iFast, iSame), 0,
         {false}},
        {"no body counts as still", Report(4.0f, uGUID_BARREL, uGUID_PLAIN, -1, iSlow), 0, xReplaced},
        // The barrel's material maps the slow blueprint to one that does not exist.
        {"mapped to a missing blueprint", Report(4.0f, uGUID_CRATE, uGUID_BARREL, iFast, iSlow), 0, xNone},
        {"a GUID that is no object", Report(4.0f, 12649, 0), 0, xNone},
    };
    Talmor_CollisionFX_System xSystem;
    for (const Case& c : axCases)
    {
        Kelto_CFX_Effect* px = xSystem.CreateEffect(c.xReport, c.iType);
        ExpectMade(px, c.xWant, c.szName);
        // CreateEffect hands the effect to the caller. For refused contacts this deletes a null
        // pointer, which is harmless in C++.
        delete px;
    }
}

// Skips the choice between two objects and gives effect and link hashes directly, to test how a
// blueprint is read.
TEST_P(TalmorCollisionFXTest, CreateEffectFromBlueprintReadsParticlesDecalsAndKindBits)
{
    struct Case
    {
        const char* szName;
        u32 uEffect;
        u32 uLink;
        Made xWant;
    };
    // A missing index and a zero value differ. uCFX_EFFECT has PFX.01 and PFX.03 but no PFX.02, so
    // reading stops and PFX.03 is never an extra. uCFX_EXTRAS has PFX.03 with value 0, so that one
    // is skipped and PFX.04 still counts. An effect without PFX.01 is still made, with main
    // template 0.
    const Case axCases[] = {
        {"array ends at the first missing index", uCFX_EFFECT, 0, {true, uCFX_PFX_A, uCFX_SOUND, {}}},
        {"no PFX.01: no main, no extras", uCFX_NOPFX, 0, {true, 0, 0, {}}},
        {"an extra of 0 skipped", uCFX_EXTRAS, 0, {true, uCFX_PFX_A, 0, {uCFX_PFX_B, uCFX_PFX_C}}},
        {"a material without the hash keeps it", uCFX_EXTRAS, uCFX_MATERIAL, {true, uCFX_PFX_A, 0, {uCFX_PFX_B, uCFX_PFX_C}}},
        {"a link that is no material keeps it", uCFX_EFFECT, uCFX_MISSING, {true, uCFX_PFX_A, uCFX_SOUND, {}}},
        {"a material replaces it", uCFX_EFFECT, uCFX_MATERIAL, {true, uCFX_PFX_C, 0, {}}},
        {"a material maps to a missing one", uCFX_SLOW, uCFX_MATERIAL, {false}},
        {"zero hash", 0, 0, {false}},
        {"no blueprint", uCFX_MISSING, 0, {false}},
    };
    for (const Case& c : axCases)
    {
        Talmor_CollisionFX_Effect* px = Talmor_CollisionFX_System::CreateEffectFromBlueprint(c.uEffect, c.uLink, 0);
        ExpectMade(px, c.xWant, c.szName);
        delete px;
    }

    // Kind bits replace the low 24 bits and keep the engine's high byte.
    const struct
    {
        s32 iKind;
        // Bit 0x80 is set for every kind listed. Kind 4 adds 0x40, giving 0xC0, and kind 3 adds
        // 0x40 and 0x20, giving 0xE0.
        u32 uBits;
    } axKinds[] = {{0, 0x80u}, {1, 0x80u}, {3, 0xE0u}, {4, 0xC0u}, {7, 0x80u}};
    for (const auto& k : axKinds)
    {
        Talmor_CollisionFX_Effect* px = Talmor_CollisionFX_System::CreateEffectFromBlueprint(uCFX_NOPFX, 0, k.iKind);
        ASSERT_NE(px, nullptr);
        EXPECT_EQ(px->GetFlags(), k.uBits) << "kind " << k.iKind;
        // Sets all low 24 bits beforehand, so the next check fails if SetTypeFlags merely adds
        // bits. 0xFFFFFF has to become 0x000080 while the active flag survives.
        px->SetFlags(KELTO_CFX_ACTIVE | 0x00FFFFFFu);
        px->SetTypeFlags(0x80u);
        EXPECT_EQ(px->GetFlags(), KELTO_CFX_ACTIVE | 0x80u);
        delete px;
    }
}

// The decal index is drawn at random, so the test makes many effects and looks at the indices
// together.
TEST_P(TalmorCollisionFXTest, DecalIndicesStayInTheSetAndAnEmptySetIsReported)
{
    std::set<u32> auIndices;
    // With even picks among three, the chance that 60 draws miss a given index is (2/3)^60, below
    // one in ten billion.
    for (int i = 0; i < 60; ++i)
    {
        Talmor_CollisionFX_Effect* px = Talmor_CollisionFX_System::CreateEffectFromBlueprint(uCFX_DECALS3, 0, 0);
        ASSERT_NE(px, nullptr);
        EXPECT_EQ(px->GetDecalPart().m_xParameters.m_uID, uCFX_SET3);
        auIndices.insert(px->GetDecalPart().m_xParameters.m_uIndex);
        delete px;
    }
    // Equality checks both sides: no index reaches 3, the size of the set, and none of 0, 1 and 2
    // is left out.
    EXPECT_EQ(auIndices, (std::set<u32>{0, 1, 2}));
    // This must come before the empty set is used below, since that one does raise a report.
    EXPECT_EQ(m_xAsserts.Count(), 0u);

    // An empty set offers no index to draw. The effect is still made, but its decal ID stays 0 and
    // the report names the set by its m_xName.
    Talmor_CollisionFX_Effect* px = Talmor_CollisionFX_System::CreateEffectFromBlueprint(uCFX_DECALS0, 0, 0);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(px->GetDecalPart().m_xParameters.m_uID, 0u);
    EXPECT_TRUE(m_xAsserts.Has("No Decals in Set cfx_none")) << m_xAsserts.Text();
    delete px;
}

TEST_P(TalmorCollisionFXTest, InitialiseTunesTheEngineAndRegistersTheDecalSizeOnce)
{
    // These settings are first moved away from the values expected later, so the checks show that
    // Initialise itself changed them.
    Kelto_CollisionFX_Tuning::m_fMinSpeed = 0.5f;
    Kelto_CollisionFX_Tuning::m_bSlidesEnabled = false;
    Kelto_ClientContainerInstance_Mesh::SetBodyFlagSwitches(false, false);
    Kelto_CollisionFX_System::Initialise();
    ASSERT_NE(dynamic_cast<Talmor_CollisionFX_System*>(Kelto_CollisionFX_System::GetInstance()), nullptr);
    EXPECT_FLOAT_EQ(Kelto_CollisionFX_Tuning::m_fMinSpeed, 0.01f);
    EXPECT_TRUE(Kelto_CollisionFX_Tuning::m_bSlidesEnabled);
    // Container meshes' bodies made from now on report their collisions with objects and the world.
    bool bObjects = false;
    bool bWorld = false;
    Kelto_ClientContainerInstance_Mesh::GetBodyFlagSwitches(bObjects, bWorld);
    // The switches are static and would carry over into later tests, so they are read into locals
    // and put back before the checks.
    Kelto_ClientContainerInstance_Mesh::SetBodyFlagSwitches(false, false);
    EXPECT_TRUE(bObjects);
    EXPECT_TRUE(bWorld);

    const Kelto_UnicodeChar* wszName = u"Talmor.CFX.MinObjectSizeForDecals";
    ASSERT_TRUE(Kelto_CommandConsole::VarExists(wszName));
    EXPECT_FLOAT_EQ(Talmor_CollisionFX_System::GetMinObjectSizeForDecals(), 0.25f);
    // A second factory call finds it and registers nothing.
    Kelto_CollisionFX_System* pxSecond = Talmor_CollisionFX_System::Create();
    // Create passes the new system to its caller. Deleting this second one must leave the console
    // variable registered, as the last check confirms.
    delete pxSecond;
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();
    EXPECT_TRUE(Kelto_CommandConsole::VarExists(wszName));
}

// Starts effects without a contact report and reads back the entries they leave in the engine's
// table.
TEST_P(TalmorCollisionFXTest, DirectEffectsTakeANewOneShotLocalEntryEach)
{
    Kelto_CollisionFX_System::Initialise();
    const Kelto_Vector_3 xAt(1.0f, 0.0f, 2.0f), xDown(0.0f, -1.0f, 0.0f), xUp(0.0f, 1.0f, 0.0f);
    Talmor_CollisionFX_System::StartImpactEffect(xAt, xDown, xUp, uCFX_NOPFX, 0, uGUID_PLAIN);
    Talmor_CollisionFX_System::StartImpactEffect(xAt, xDown, xUp, uCFX_NOPFX, 0, uGUID_PLAIN);
    Talmor_CollisionFX_System::StartSurfaceEffect(xAt, xDown, xUp, uCFX_NOPFX, 0, uGUID_PLAIN);
    // The linked form takes a GUID for both sides, and the second one ends up in m_uGuid2. The
    // other two forms leave that at 0.
    Talmor_CollisionFX_System::StartLinkedImpactEffect(xAt, xDown, xUp, uCFX_NOPFX, uGUID_PLAIN, uGUID_CRATE, 0);
    // No blueprint: no entry.
    Talmor_CollisionFX_System::StartImpactEffect(xAt, xDown, xUp, uCFX_MISSING, 0, uGUID_PLAIN);
    std::vector<Kelto_CollisionFX_Entry*> apxEntries;
    Kelto_CollisionFX_System::GetEntries(apxEntries);
    // Five calls were made, but the one with the missing blueprint leaves no entry.
    ASSERT_EQ(apxEntries.size(), 4u);
    // A multiset, because two impacts share the key {4, 0} and both have to be counted; it also
    // keeps the check independent of the order of the entries.
    std::multiset<std::pair<s32, u32>> axKeys;
    for (const Kelto_CollisionFX_Entry* px : apxEntries)
    {
        ASSERT_NE(px->m_pxEffect, nullptr);
        EXPECT_TRUE(px->m_pxEffect->IsActive());
        EXPECT_TRUE(px->m_pxEffect->HasFlags(KELTO_CFX_FIRE_AND_FORGET | KELTO_CFX_LOCAL_ONLY));
        EXPECT_EQ(px->m_uGuid1, uGUID_PLAIN);
        axKeys.insert({px->m_iType, px->m_uGuid2});
    }
    // Type 3 is the surface effect and type 4 an impact, linked or not.
    EXPECT_EQ(axKeys, (std::multiset<std::pair<s32, u32>>{{3, 0u}, {4, 0u}, {4, 0u}, {4, uGUID_CRATE}}));

    // Never the existing entry of the key: every call is an effect of its own.
    for (int i = 0; i < 16; ++i)
        Talmor_CollisionFX_System::StartImpactEffect(xAt, xDown, xUp, uCFX_NOPFX, 0, uGUID_PLAIN);
    // The 4 entries from before plus 16 new ones with an identical key make 20; reusing entries by
    // key would have left 4.
    EXPECT_EQ(Kelto_CollisionFX_System::GetNumEntries(), 20u);
}

// A client trap's surface effect, played through the trap's own presentation, is a surface effect of
// the trap's, already linked to the ground's material.
TEST_P(TalmorCollisionFXTest, ATrapsSurfaceEffectIsASurfaceEntryOfTheTrap)
{
    Kelto_CollisionFX_System::Initialise();
    // After a null presentation, GetPresentation still has to return one. Setting null first also
    // drops a presentation that an earlier test may have put in.
    Talmor_ClientEntity_Trap::SetPresentation(nullptr);
    Talmor_ClientTrap_Presentation* pxShow = Talmor_ClientEntity_Trap::GetPresentation();
    ASSERT_NE(pxShow, nullptr);
    const Kelto_Vector_3 xUp(0.0f, 1.0f, 0.0f);
    // The normal comes before the velocity here, while StartSurfaceEffect takes them the other way
    // round. Both are Kelto_Vector_3, so the compiler would not notice a swap.
    pxShow->PlayCollisionEffect(uCFX_NOPFX, Kelto_Vector_3(1.0f, 0.0f, 2.0f), xUp, Kelto_Vector_3(0.0f, -1.0f, 0.0f), 0,
                                uGUID_PLAIN, -1);
    std::vector<Kelto_CollisionFX_Entry*> apxEntries;
    Kelto_CollisionFX_System::GetEntries(apxEntries);
    ASSERT_EQ(apxEntries.size(), 1u);
    EXPECT_EQ(apxEntries[0]->m_iType, Talmor_CollisionFX_System::iKIND_SURFACE);
    EXPECT_EQ(apxEntries[0]->m_uGuid1, uGUID_PLAIN);
    // The ground is no object, so the second GUID is 0.
    EXPECT_EQ(apxEntries[0]->m_uGuid2, 0u);
    ASSERT_NE(apxEntries[0]->m_pxEffect, nullptr);
    EXPECT_TRUE(apxEntries[0]->m_pxEffect->HasFlags(KELTO_CFX_FIRE_AND_FORGET | KELTO_CFX_LOCAL_ONLY |
                                                    KELTO_CFX_DECAL_ALONG_VELOCITY));
}

// A bullet's hit on a client container plays the game's impact effect there, between the attacker
// and the container, as a hit on a physical object does.
TEST_P(TalmorCollisionFXTest, AContainersBulletHitPlaysALinkedImpactEffect)
{
    Kelto_CollisionFX_System::Initialise();
    Talmor_ClientEntity_Container xContainer;
    // The velocity comes before the normal in this call, unlike in the trap's PlayCollisionEffect.
    xContainer.PlayExitDamageEffect(uCFX_NOPFX, Kelto_Vector_3(1.0f, 0.0f, 2.0f), Kelto_Vector_3(0.0f, -1.0f, 0.0f),
                                    Kelto_Vector_3(0.0f, 1.0f, 0.0f), uGUID_PLAIN, nullptr);
    std::vector<Kelto_CollisionFX_Entry*> apxEntries;
    Kelto_CollisionFX_System::GetEntries(apxEntries);
    ASSERT_EQ(apxEntries.size(), 1u);
    EXPECT_EQ(apxEntries[0]->m_iType, 4);
    EXPECT_EQ(apxEntries[0]->m_uGuid1, uGUID_PLAIN);
    // Compared with the container's own GUID instead of a constant, as the test never assigns one.
    EXPECT_EQ(apxEntries[0]->m_uGuid2, xContainer.GetGuid());
    EXPECT_TRUE(apxEntries[0]->m_pxEffect->HasFlags(KELTO_CFX_FIRE_AND_FORGET | KELTO_CFX_LOCAL_ONLY));
}

// Runs the whole path from a physics contact during a server tick to an entry in the table, where
// the tests above call the game's functions directly.
TEST_P(TalmorCollisionFXTest, AServerContactBecomesAReplicatedOneShotGameEffect)
{
    // Both objects carry the same effect, which has no minimum speed, so a difference in outcome
    // comes from the actor's class and the contact's speed.
    Object(KeltoEntityClass_PhysicalObject, uGUID_PLAIN, uCFX_NOPFX, 0);
    Object(TALMOR_ENTITYCLASS_ACTOR, uGUID_ACTOR, uCFX_NOPFX, 0);
    StartSystem(true);
    // An object landing on the world, and an actor merely bumping into it (speed 2).
    Tick([] {
        Impact(uGUID_PLAIN, 0, Kelto_Vector_3(0.0f, -4.0f, 0.0f));
        Impact(uGUID_ACTOR, 0, Kelto_Vector_3(0.0f, -2.0f, 0.0f));
    });
    std::vector<Kelto_CollisionFX_Entry*> apx = Entries();
    // The actor's contact at 2 is below its impact limit of 2.5 and leaves no entry. The plain
    // object has no such limit, so its contact at 4 does.
    ASSERT_EQ(apx.size(), 1u);
    EXPECT_EQ(apx[0]->m_uGuid1, uGUID_PLAIN);
    EXPECT_EQ(apx[0]->m_uGuid2, 0u);
    // A contact keeps type 0, whereas the directly started impacts above are stored as type 4.
    EXPECT_EQ(apx[0]->m_iType, 0);
    ASSERT_NE(dynamic_cast<Talmor_CollisionFX_Effect*>(apx[0]->m_pxEffect), nullptr);
    EXPECT_TRUE(apx[0]->m_pxEffect->IsActive());
    // One-shot and sent to the clients.
    EXPECT_TRUE(apx[0]->m_pxEffect->HasFlags(KELTO_CFX_FIRE_AND_FORGET));
    // This is where it differs from the directly started effects, which carry the local-only flag.
    EXPECT_FALSE(apx[0]->m_pxEffect->HasFlags(KELTO_CFX_LOCAL_ONLY));
}
