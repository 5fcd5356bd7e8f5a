/*
 * Takes the server's projectile through its life: held or launched, in flight, at an impact, as a
 * dud, as a blast and as a pickup, and checks its records and the limits put on another machine's
 * requests. The fixture loads the blueprints, starts a server and installs a sink that records
 * damage requests, so a blast is seen as an entry in a list and not by what it does to a victim.
 * Most tests create a projectile, move time with Step and read back its state. The inventory tests
 * send create and launch records through the actors' world instead. The sink pointer, the data
 * cache, the report limiter and the physics system are static, so the order of set-up and teardown
 * matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "kelto/independent/blueprint/blueprint_test_data.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_materialresponse_system.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/dynamics/kelto_collisionobject.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_netmsg.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_rigidbody.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/entity/damage/talmor_entitydamage.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serveractor_world.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/damage/talmor_hitclaimbounds.h"
#include "project/talmor/game/independent/entity/physicalobject/pickup/talmor_serverentity_pickup.h"
#include "project/talmor/game/independent/entity/physicalobject/projectile/talmor_genericprojectiledata.h"
#include "project/talmor/game/independent/entity/physicalobject/projectile/talmor_msg_projectile.h"
#include "project/talmor/game/independent/entity/physicalobject/projectile/talmor_serverentity_projectile.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_dynamicextents.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo_stats.h"
#include "project/talmor/game/independent/inventory/items/talmor_inventoryitem_projectile.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_group.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_item.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"

using namespace kelto_network_test;

namespace
{
typedef Talmor_ServerProjectile_GenericProjectile Projectile;
typedef Talmor_GenericProjectileData Data;

// Taken from Data, so the records written here carry the type that Data::Find is asked for.
const u32 SERVERENTITY_PROJECTILE_TYPE = Data::uBLUEPRINT_TYPE;
const u32 PICKUP_TYPE = Talmor_ServerEntity_Pickup::uBLUEPRINT_TYPE;
// Projectile blueprints: a bouncing grenade, an impact grenade armed at once, one armed after 2 s that
// becomes a pickup, a tumbling one, an impact-type-free one with a collision effect, and one of an
// impact type no projectile has.
const u32 BOUNCER = 0x5100, IMPACT = 0x5101, ARMING = 0x5102, TUMBLER = 0x5103, EFFECT = 0x5104, ODD = 0x5105;
// A grenade a thrower holds as an item (thrown projectile, at most two).
const u32 THROWN = 0x5106;
// One whose data gives its body a 10 cm box.
const u32 BOXED = 0x5107;
const u32 GRENADE_PICKUP = 0x5200;

// Stores the float's own 32 bits under the tag 1. 40.0f becomes 0x42200000; a cast would store the
// integer 40, which read back as a float is a tiny number.
TestParam SERVERENTITY_PROJECTILE_F(u32 uKey, f32 f)
{
    u32 u;
    std::memcpy(&u, &f, 4);
    return {uKey, 0, 1, u, ""};
}
TestParam SERVERENTITY_PROJECTILE_I(u32 uKey, s32 i) { return {uKey, 0, 0, static_cast<u32>(i), ""}; }
TestParam SERVERENTITY_PROJECTILE_B(u32 uKey, bool b) { return {uKey, 0, 2, b ? 1u : 0u, ""}; }
TestParam SERVERENTITY_PROJECTILE_H(u32 uKey, u32 u) { return {uKey, 0, 3, u, ""}; }

// Gives each blueprint the same base values, which the tests later read back from the sink: damage
// type 0x22, damage 100, impulse 50 and radii 2 and 8 for a blast, and an impulse of 7 for a
// touch. The extra values are appended, and none of the callers repeats a key of the base list, so
// no row depends on which of two equal keys would win.
std::vector<TestParam> Common(std::vector<TestParam> axMore)
{
    std::vector<TestParam> ax = {SERVERENTITY_PROJECTILE_H(0x0035E57D, 0xABC), SERVERENTITY_PROJECTILE_H(0xFF85A8EF, 0x11), SERVERENTITY_PROJECTILE_H(0xDE875A88, 0x22),
                                 SERVERENTITY_PROJECTILE_F(0x0ACE07ED, 40.0f), SERVERENTITY_PROJECTILE_F(0x2B2E5EF3, 7.0f), SERVERENTITY_PROJECTILE_F(0x3E470834, 100.0f),
                                 SERVERENTITY_PROJECTILE_F(0x66D5678C, 50.0f), SERVERENTITY_PROJECTILE_F(0xEAE512D6, 2.0f), SERVERENTITY_PROJECTILE_F(0x5C3EDFA5, 8.0f)};
    ax.insert(ax.end(), axMore.begin(), axMore.end());
    return ax;
}

// Stands in for the real damage path and applies nothing. Each request is copied into a list, so
// it can be read after the projectile's call has returned. A reference into one of these lists
// holds only until the next request is added or the list is cleared, because the vector may move
// its entries.
class Sink : public Talmor_ProjectileDamageSink
{
public:
    void ApplyVictim(Talmor_EntityDamage_RequestVictim& r) override { m_axVictims.push_back(r); }
    void ApplyRadial(Talmor_EntityDamage_RequestRadial& r) override { m_axRadials.push_back(r); }
    void SendToEnvironment(const Talmor_EntityDamage_ApplyToEnvironment& r, u32) override { m_axEnvironment.push_back(r); }
    std::vector<Talmor_EntityDamage_RequestVictim> m_axVictims;
    std::vector<Talmor_EntityDamage_RequestRadial> m_axRadials;
    std::vector<Talmor_EntityDamage_ApplyToEnvironment> m_axEnvironment;
};

// The item in a holder's hand: it notes how its use is ended.
class ProjectileHeldItem : public Talmor_Inventory_Item
{
public:
    ProjectileHeldItem(Talmor_Inventory_Group* pxGroup, u32 uHash) : Talmor_Inventory_Item(CLASS_THROWN_PROJECTILE, pxGroup, uHash) {}
    void UpdateClientState() override {}
    void UpdateServerState() override {}
    bool RequestEndUsage(bool bInstant, u32 uTransition) override
    {
        // Answers true without ending anything, so the item stays current and can be used again by
        // the next case.
        m_axEnds.push_back({bInstant, uTransition});
        return true;
    }
    std::vector<std::pair<bool, u32>> m_axEnds;
};

// Sets up all static state a projectile leans on and puts it back afterwards. The sink is a
// member, and the projectile class holds a plain pointer to it, so that pointer must not outlive
// the fixture.
class ProjectileTest : public NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        // The tests count the refusals reported in full, which only the first few of a run are.
        Projectile::GetLaunchReportLimiter().Reset();
        Kelto_Physics_System::Initialise();
        Talmor_Settings::SetIsSinglePlayer(false);
        // Records are cached by key, so any left from another test have to go before the
        // blueprints with these hashes are loaded.
        Data::ClearAll();
        Kelto_Blueprint_System::Reset();
        // Each row starts from Common, so a difference in behaviour between two of these
        // projectiles comes from the values added in its row. BOUNCER and THROWN set a fuse of 3
        // s; the others keep the default of the data.
        const TestType xProjectiles = {
            SERVERENTITY_PROJECTILE_TYPE,
            {{BOUNCER, BOUNCER, 0, Common({SERVERENTITY_PROJECTILE_F(0x06940745, 3.0f)})},
             {IMPACT, IMPACT, 0, Common({SERVERENTITY_PROJECTILE_I(0x808BB980, 1)})},
             {ARMING, ARMING, 0, Common({SERVERENTITY_PROJECTILE_I(0x808BB980, 1), SERVERENTITY_PROJECTILE_F(0xFA448933, 2.0f), SERVERENTITY_PROJECTILE_H(0xC5150A7C, GRENADE_PICKUP)})},
             {TUMBLER, TUMBLER, 0, Common({SERVERENTITY_PROJECTILE_B(0xCFBD765D, false), SERVERENTITY_PROJECTILE_F(0x003306F4, 2.0f)})},
             {EFFECT, EFFECT, 0, Common({SERVERENTITY_PROJECTILE_H(0xABA3CEA7, 0x77), SERVERENTITY_PROJECTILE_H(0xC76DDD6C, 0x88)})},
             {ODD, ODD, 0, Common({SERVERENTITY_PROJECTILE_I(0x808BB980, 2)})},
             {THROWN, THROWN, 0,
              Common({SERVERENTITY_PROJECTILE_F(0x06940745, 3.0f), SERVERENTITY_PROJECTILE_I(0x51DDE356, 5),
                      SERVERENTITY_PROJECTILE_F(0x28B065EF, 2.0f)})},
             {BOXED, BOXED, 0, Common({SERVERENTITY_PROJECTILE_F(0x35E1B465, 0.05f)})}}};
        // The 3 is what the dud test reads back as the type of the pickup it finds.
        const TestType xPickups = {PICKUP_TYPE, {{GRENADE_PICKUP, GRENADE_PICKUP, 0, {SERVERENTITY_PROJECTILE_I(0xC689FBB6, 3)}}}};
        LoadTestBody(WriteTestBody(3, false, {xProjectiles, xPickups}), false);
        ASSERT_TRUE(StartServer(false, 1));
        Projectile::SetDamageSink(&m_xSink);
    }
    void TearDown() override
    {
        // Taken out before the rest is torn down: a projectile that asked for damage after the
        // fixture had gone would call through a pointer to a dead object.
        Projectile::SetDamageSink(nullptr);
        NetworkFixture::TearDown();
        // The multiplayer switch set up above would change how later tests' messages are packed.
        Talmor_Settings::ResetState();
        // A second registration for the same message and class is refused with a report, so one
        // made during this test is removed before the next test can register its own.
        Kelto_NetMsg::DestroyOne(KELTO_MSG_CLIENTUPDATE, TALMOR_ENTITYCLASS_GENERICPROJECTILE);
        // The bodies go before the physics system is shut down, and before the data is cleared
        // below, since a body may point straight at the collision box its data owns.
        Kelto_Physics_Object::DestroyAll();
        Kelto_Physics_System::Shutdown();
        Data::ClearAll();
        Kelto_Blueprint_System::Shutdown();
    }

    // Fills in a launch and leaves the velocity, the orientation and the multiplier at the
    // record's defaults, which gives a flight along +z at the data's launch speed. The fixed
    // position (1, 2, 3) is what the tests with a second body count from: one put at (1, 2, 10) is
    // 7 m straight ahead.
    static Talmor_GenericProjectileCreateData Launched(u32 uBlueprint, bool bNoFuse)
    {
        Talmor_GenericProjectileCreateData x;
        x.m_uBlueprintHash = uBlueprint;
        x.m_bLaunched = true;
        x.m_bNoFuse = bNoFuse;
        x.m_xPosition = Kelto_Vector_3(1.0f, 2.0f, 3.0f);
        return x;
    }

    // One game frame, then the projectile's update.
    void Step(Projectile* px, f64 dSeconds = 0.05)
    {
        Frame(dSeconds);
        px->Update();
    }

    Sink m_xSink;
};
} // namespace

TEST_F(ProjectileTest, FuseAndNoFuseFlag)
{
    Projectile* pxTimed = Projectile::Create(Launched(BOUNCER, false), KELTO_GUID_UNREGISTERED);
    ASSERT_NE(pxTimed, nullptr);
    EXPECT_TRUE(pxTimed->IsLaunched());
    EXPECT_FLOAT_EQ(pxTimed->GetFuseTime(), 3.0f);
    EXPECT_EQ(pxTimed->GetClassification(), TALMOR_ENTITYCLASS_GENERICPROJECTILE);
    EXPECT_EQ(Projectile::FindByGUID(pxTimed->GetGuid()), pxTimed);
    // Launched along the orientation's z at the default 20 m/s.
    Kelto_Vector_3 xLinear, xAngular;
    pxTimed->GetPhysicsObject()->GetVelocities(xLinear, xAngular);
    // The orientation was left at its default and the blueprint sets no launch speed, so the
    // data's default of 20 is the z part of the velocity.
    EXPECT_NEAR(xLinear.z, 20.0f, 1e-4f);

    Projectile* pxNoFuse = nullptr;
    {
        // Nobody to exclude and nothing to ignore: a launch without an owner reports nothing.
        Kelto_TestAssertCapture xQuiet;
        pxNoFuse = Projectile::Create(Launched(BOUNCER, true), KELTO_GUID_UNREGISTERED);
        EXPECT_EQ(xQuiet.Count(), 0u) << xQuiet.Text();
    }
    ASSERT_NE(pxNoFuse, nullptr);
    EXPECT_TRUE(pxNoFuse->IsLaunched());
    EXPECT_FLOAT_EQ(pxNoFuse->GetFuseTime(), 0.0f);
    Step(pxNoFuse);
    // The flag gives a fuse of 0, so the first update sets it off. Destruction is a mark at this
    // point and the object still exists, which is why its GUID can be compared below.
    EXPECT_TRUE(pxNoFuse->IsMarkedForDestruction());
    ASSERT_EQ(m_xSink.m_axRadials.size(), 1u);
    const Talmor_EntityDamage_RequestRadial& r = m_xSink.m_axRadials[0];
    EXPECT_EQ(r.m_uDamageTypeHash, 0x22u);
    EXPECT_FLOAT_EQ(r.m_fDamage, 100.0f);
    EXPECT_FLOAT_EQ(r.m_fImpulse, 50.0f);
    EXPECT_FLOAT_EQ(r.m_fRadiusFor100PercentDamage, 2.0f);
    EXPECT_FLOAT_EQ(r.m_fRadiusFor0PercentDamage, 8.0f);
    // Without an owner the projectile names itself as the attacker. It is also the one the blast
    // ignores, so it does not hit itself.
    EXPECT_EQ(r.m_uIgnoreGuid, pxNoFuse->GetGuid());
    EXPECT_EQ(r.m_uAttackerGuid, pxNoFuse->GetGuid());
    EXPECT_TRUE(r.m_bRequireLineOfSight);
    // No collision effect in the data: no environment record.
    EXPECT_TRUE(m_xSink.m_axEnvironment.empty());

    // The timed one counts down while held or flying and goes off once the fuse is spent; its
    // flight is counted from its launch.
    EXPECT_FLOAT_EQ(pxTimed->GetFlightTime(), 0.0f);
    for (int i = 0; i < 20; ++i)
        Step(pxTimed);
    EXPECT_FALSE(pxTimed->IsMarkedForDestruction());
    // 20 steps of 0.05 s make 1 s, so the fuse is at 3 - 1 = 2 and the flight at 1. The tolerance
    // takes up the rounding of twenty small additions.
    EXPECT_NEAR(pxTimed->GetFuseTime(), 2.0f, 1e-3f);
    EXPECT_NEAR(pxTimed->GetFlightTime(), 1.0f, 1e-3f);
    // Loops on the fuse and not on a count of steps, since rounding may put the last step one
    // earlier or later. The check after it needs the update that spends the fuse to be the one
    // that explodes, with no extra step between.
    while (pxTimed->GetFuseTime() > 0.0f && !pxTimed->IsMarkedForDestruction())
        Step(pxTimed);
    EXPECT_TRUE(pxTimed->IsMarkedForDestruction());
    EXPECT_EQ(m_xSink.m_axRadials.size(), 2u);
}

TEST_F(ProjectileTest, ExplosionWithCollisionEffectTellsTheClientMachines)
{
    Projectile* px = Projectile::Create(Launched(EFFECT, true), KELTO_GUID_UNREGISTERED);
    ASSERT_NE(px, nullptr);
    // This blueprint sets no impact type, so the impact does not explode it but leaves its normal
    // behind. The blast comes from the empty fuse in the next step and takes that normal for its
    // effect.
    px->OnImpact(Kelto_Vector_3(0.0f, 1.0f, 0.0f));
    Step(px);
    ASSERT_EQ(m_xSink.m_axEnvironment.size(), 1u);
    const Talmor_EntityDamage_ApplyToEnvironment& e = m_xSink.m_axEnvironment[0];
    EXPECT_EQ(e.m_uCollisionEffectHash, 0x77u);
    EXPECT_EQ(e.m_uCameraShakeHash, 0x88u);
    EXPECT_FLOAT_EQ(e.m_fDamage, 100.0f);
    EXPECT_EQ(e.m_xNormal, Kelto_Vector_3(0.0f, 1.0f, 0.0f));
    // The direction is the normal turned round: a hit on a floor facing up, (0, 1, 0), gives an
    // effect that points down, (0, -1, 0).
    EXPECT_EQ(e.m_xDirection, Kelto_Vector_3(0.0f, -1.0f, 0.0f));
}

TEST_F(ProjectileTest, ImpactTypeOneExplodesAtTheFirstContactOnceArmed)
{
    Projectile* px = Projectile::Create(Launched(IMPACT, false), KELTO_GUID_UNREGISTERED);
    ASSERT_NE(px, nullptr);
    // A step without any contact comes first, to show that an impact type of 1 does nothing until
    // something is hit.
    Step(px);
    EXPECT_FALSE(px->IsMarkedForDestruction());
    // A wall reported by the physics step.
    px->GetPhysicsObject()->GetRigidBodyInstance()->AddEnvironmentCollisionReport(
        1, Kelto_AVector3(0.0f, 0.0f, -1.0f), Kelto_AVector3(1.0f, 2.0f, 4.0f));
    // The update picks up the contact report that was placed on the rigid body by hand and treats
    // it as an impact. This blueprint asks for no arming time, so the blast follows in the same
    // update, and the wall's normal is kept as the last one.
    Step(px);
    EXPECT_TRUE(px->IsMarkedForDestruction());
    EXPECT_EQ(m_xSink.m_axRadials.size(), 1u);
    EXPECT_EQ(px->GetLastImpactNormal(), Kelto_Vector_3(0.0f, 0.0f, -1.0f));
}

TEST_F(ProjectileTest, ADudBeforeArmingRestsAndBecomesAPickup)
{
    Projectile* px = Projectile::Create(Launched(ARMING, false), KELTO_GUID_UNREGISTERED);
    ASSERT_NE(px, nullptr);
    // 20 steps of 0.05 s bring it to 1 s, half of the 2 s this blueprint needs to arm. The impact
    // below therefore makes it a dud, where the same impact on the IMPACT blueprint explodes.
    for (int i = 0; i < 20; ++i)
        Step(px);
    EXPECT_NEAR(px->GetTimeSinceCreation(), 1.0f, 1e-3f);
    px->OnImpact(Kelto_Vector_3(-1.0f, 0.0f, 0.0f));
    EXPECT_TRUE(px->IsInert());
    EXPECT_FALSE(px->IsMarkedForDestruction());
    EXPECT_TRUE(px->GetPhysicsObject()->IsExcludedFromBroadphaseB());
    EXPECT_TRUE(px->GetPhysicsObject()->IsExcludedFromBroadphaseC());

    // A dud that touches an actor hits it with no damage but its force.
    Kelto_Physics_Object* pxOther = Kelto_Physics_Object::Create(KELTO_PHYSICS_OBJECT_DYNAMIC);
    // The body is given an owner GUID although no entity with that GUID is made here. A touch is
    // thus recorded as a victim from the GUID and the body alone.
    pxOther->SetOwnerGuid(6510);
    pxOther->SetPosition(Kelto_Vector_3(1.0f, 2.0f, 10.0f));
    px->OnTouchObject(6510, pxOther->GetHandle());
    ASSERT_EQ(m_xSink.m_axVictims.size(), 1u);
    // The damage is 0 because the projectile is inert, while the impulse is still the 7 from the
    // common values.
    EXPECT_FLOAT_EQ(m_xSink.m_axVictims[0].m_fDamage, 0.0f);
    EXPECT_FLOAT_EQ(m_xSink.m_axVictims[0].m_fImpulse, 7.0f);
    EXPECT_EQ(m_xSink.m_axVictims[0].m_uVictimGuid, 6510u);
    EXPECT_EQ(m_xSink.m_axVictims[0].m_iHitPart, -1);
    // Touches with nothing real are ignored.
    px->OnTouchObject(KELTO_GUID_UNREGISTERED, pxOther->GetHandle());
    // Each of the two calls lacks one half of a contact, first the GUID and then the body. Either
    // one missing is enough for the touch to be dropped, so the list stays at one.
    px->OnTouchObject(6510, -1);
    EXPECT_EQ(m_xSink.m_axVictims.size(), 1u);

    // Still moving: it stays; asleep: it goes and a pickup lies where it rested.
    Step(px);
    EXPECT_FALSE(px->IsMarkedForDestruction());
    // Nothing here gives the projectile ground to rest on, so sleep is forced. The position is
    // taken before the next step, because that step replaces the projectile with a pickup and the
    // pickup must lie at exactly this spot.
    px->GetPhysicsObject()->PutToSleep();
    const Kelto_Vector_3 xRest = px->GetPosition();
    Step(px);
    EXPECT_TRUE(px->IsMarkedForDestruction());
    EXPECT_TRUE(m_xSink.m_axRadials.empty());
    // The pickup is looked up in the list of dropped ones, since the projectile gives back no
    // pointer to it. One entry also shows that the dud left one pickup and not one for each
    // update.
    ASSERT_EQ(Talmor_ServerEntity_Pickup::GetDroppedList().GetNumEntries(), 1u);
    Kelto_HashedList_It<Talmor_ServerEntity_Pickup> it(&Talmor_ServerEntity_Pickup::GetDroppedList(), true);
    Talmor_ServerEntity_Pickup* pxPickup = it.GetCurrent();
    ASSERT_NE(pxPickup, nullptr);
    EXPECT_EQ(pxPickup->GetBlueprintHash(), GRENADE_PICKUP);
    EXPECT_EQ(pxPickup->GetPickupQuantity(), 1u);
    EXPECT_EQ(pxPickup->GetPickupType(), 3);
    // A disabled body is not moved by the physics, which fits the exact comparison of positions
    // below.
    EXPECT_TRUE(pxPickup->GetPhysicsObject()->IsDisabled());
    EXPECT_EQ(pxPickup->GetPosition(), xRest);
}

TEST_F(ProjectileTest, AHeldProjectileWithoutHealthExplodesAndEndsItsHoldersUse)
{
    const u32 HOLDER = 6712, ITEM = 0x6712;
    Talmor_ServerEntity_Actor::Create(HOLDER);
    Talmor_ServerEntity_Actor* pxHolder = Talmor_ServerEntity_Actor::FindByGUID(HOLDER);
    ASSERT_NE(pxHolder, nullptr);
    Talmor_Inventory_Group* pxGroup = new Talmor_Inventory_Group(
        pxHolder->GetInventory(), Talmor_Inventory_System::uGROUP_ITEM, Talmor_Inventory_Group::KIND_GENERAL);
    // Building the item with its group is enough to enter it there: the next line makes it current
    // by its hash, and the holder's inventory then returns this same pointer.
    ProjectileHeldItem* pxItem = new ProjectileHeldItem(pxGroup, ITEM);
    ASSERT_TRUE(pxGroup->SetCurrentItem(ITEM, true, false, false));
    ASSERT_EQ(pxHolder->GetInventorySystem()->GetCurrentItem(Talmor_Inventory_System::uGROUP_ITEM), pxItem);

    // The two cases differ in whether the projectile leaves the hand at creation. In the hand, its
    // blast has to end the use of the item once, with the arguments false and 3; thrown, the list
    // of ends has to stay empty.
    const struct
    {
        const char* szName;
        bool bLaunched;
        std::vector<std::pair<bool, u32>> axEnds;
    } axCases[] = {
        {"held in the hand", false, {{false, 3}}},
        // Out of the hand, the holder's item is no longer its to end.
        {"thrown", true, {}},
    };
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        // Item and sink are shared by both cases, so their lists are emptied or the second case
        // would count the first one's entries.
        pxItem->m_axEnds.clear();
        m_xSink.m_axRadials.clear();
        Talmor_GenericProjectileCreateData xData = Launched(BOUNCER, false);
        xData.m_bLaunched = x.bLaunched;
        Projectile* px = nullptr;
        {
            // This holder has no body for a thrown projectile to pass through: that alone is reported.
            Kelto_TestAssertCapture xCapture;
            px = Projectile::Create(xData, HOLDER);
            // Compares the count of all reports with the count of the expected one, so any other
            // report fails the test. The held case, which launches nothing and may report nothing,
            // passes with 0 on both sides.
            EXPECT_EQ(xCapture.Count(), xCapture.Count("has no physics object at time of launch")) << xCapture.Text();
        }
        ASSERT_NE(px, nullptr);
        EXPECT_EQ(px->GetParentGuid(), x.bLaunched ? KELTO_GUID_UNREGISTERED : HOLDER);
        // Whole, it waits for its throw or its fuse.
        Step(px);
        EXPECT_FALSE(px->IsMarkedForDestruction());
        EXPECT_TRUE(pxItem->m_axEnds.empty());
        // The fuse still has most of its 3 s left, so the blast in the next step is due to the
        // lost health alone.
        px->SetHealth(0.0f);
        Step(px);
        EXPECT_TRUE(px->IsMarkedForDestruction());
        EXPECT_EQ(m_xSink.m_axRadials.size(), 1u);
        EXPECT_EQ(pxItem->m_axEnds, x.axEnds);
    }
}

TEST_F(ProjectileTest, APlayersBlastIsAShotOfItsOwn)
{
    // A player's actor and an actor nobody plays.
    const u32 PLAYER = 1001, PLAYERS_ACTOR = 6720, AI_ACTOR = 6721;
    // The player and the actor it plays have GUIDs of their own, and ChangePuppetGuid below ties
    // them together. A projectile may name either as its owner, and both must count as the
    // player's shot.
    Talmor_ServerEntity_Actor::Create(PLAYERS_ACTOR);
    Talmor_ServerEntity_Actor::Create(AI_ACTOR);
    Talmor_ServerEntity_PlayerInfo* pxInfo =
        Talmor_ServerEntity_PlayerInfo::Create(PLAYER, *Talmor_PlayerInfo_Stats::FindOrCreate(PLAYER), false);
    ASSERT_NE(pxInfo, nullptr);
    pxInfo->ChangePuppetGuid(PLAYERS_ACTOR);
    const struct
    {
        const char* szName;
        u32 uOwner;
        bool bShot;
    } axCases[] = {
        {"the player's actor", PLAYERS_ACTOR, true},
        {"the player", PLAYER, true},
        {"an actor nobody plays", AI_ACTOR, false},
        {"nobody", KELTO_GUID_UNREGISTERED, false},
    };
    std::vector<u32> auShots;
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        m_xSink.m_axRadials.clear();
        Projectile* px = nullptr;
        {
            // Owners without a body make a launch report something. The capture collects those
            // reports, and they are not checked here.
            Kelto_TestAssertCapture xQuiet;
            px = Projectile::Create(Launched(BOUNCER, true), x.uOwner);
        }
        ASSERT_NE(px, nullptr);
        Step(px);
        ASSERT_EQ(m_xSink.m_axRadials.size(), 1u);
        // A sequence number of 0 means the blast is no player's shot. The player cases must bring
        // a number other than 0, and these are collected to be compared after the loop.
        const u32 uShot = m_xSink.m_axRadials[0].m_uSequenceId;
        EXPECT_EQ(uShot != 0, x.bShot) << uShot;
        if (uShot)
            auShots.push_back(uShot);
    }
    // Each blast is a new shot.
    ASSERT_EQ(auShots.size(), 2u);
    EXPECT_NE(auShots[0], auShots[1]);
    // Taken down in the reverse order of making: the info was built from the player's statistics,
    // so it is shut down and deleted before they are destroyed.
    pxInfo->PreDestructionShutdown();
    delete pxInfo;
    Talmor_PlayerInfo_Stats::DestroyAll();
}

TEST_F(ProjectileTest, ExplodeOfADudSendsNothingAndDestroys)
{
    Projectile* px = Projectile::Create(Launched(ARMING, false), KELTO_GUID_UNREGISTERED);
    ASSERT_NE(px, nullptr);
    // Made a dud directly, without an impact, so what is tested is that Explode itself looks at
    // the inert state. It still marks the projectile for destruction but sends neither a blast nor
    // an effect.
    px->MakeInert();
    px->Explode();
    EXPECT_TRUE(px->IsMarkedForDestruction());
    EXPECT_TRUE(m_xSink.m_axRadials.empty());
    EXPECT_TRUE(m_xSink.m_axEnvironment.empty());
}

TEST_F(ProjectileTest, ImpactsCapTheSpeedAndKeepTheSpin)
{
    Projectile* px = Projectile::Create(Launched(BOUNCER, false), KELTO_GUID_UNREGISTERED);
    ASSERT_NE(px, nullptr);
    Kelto_Physics_Object* pxBody = px->GetPhysicsObject();
    // Set after the launch, so that the spin to be kept is a known one and not what the launch
    // gave.
    pxBody->SetAngularVelocity(Kelto_Vector_3(0.0f, 3.0f, 0.0f));
    px->OnImpact(Kelto_Vector_3(0.0f, 1.0f, 0.0f));
    Kelto_Vector_3 xLinear, xAngular;
    pxBody->GetVelocities(xLinear, xAngular);
    // The launch speed of 20 is above the 5 this data allows after an impact, so the velocity is
    // scaled by 5 / 20 and keeps its way along z. The normal does not turn it: the bounce itself
    // is left to the physics.
    EXPECT_NEAR(xLinear.Magnitude(), 5.0f, 1e-4f);
    EXPECT_NEAR(xLinear.z, 5.0f, 1e-4f);
    EXPECT_NEAR(xAngular.y, 3.0f, 1e-4f);
    // Slower than the cap: untouched.
    pxBody->SetLinearVelocity(Kelto_Vector_3(1.0f, 0.0f, 0.0f));
    px->OnImpact(Kelto_Vector_3(0.0f, 1.0f, 0.0f));
    pxBody->GetVelocities(xLinear, xAngular);
    EXPECT_NEAR(xLinear.x, 1.0f, 1e-5f);
    EXPECT_FALSE(px->IsMarkedForDestruction());

    // An impact type nobody knows is reported and explodes nothing; the cap still holds.
    Projectile* pxOdd = Projectile::Create(Launched(ODD, false), KELTO_GUID_UNREGISTERED);
    ASSERT_NE(pxOdd, nullptr);
    Kelto_TestAssertCapture xCapture;
    pxOdd->OnImpact(Kelto_Vector_3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(xCapture.Count("Unhandled case"), 1u) << xCapture.Text();
    EXPECT_FALSE(pxOdd->IsMarkedForDestruction());
    // An unknown type neither explodes the projectile nor makes it a dud, so it goes on as a plain
    // bouncing one.
    EXPECT_FALSE(pxOdd->IsInert());
    EXPECT_TRUE(m_xSink.m_axRadials.empty());
    pxOdd->GetPhysicsObject()->GetVelocities(xLinear, xAngular);
    EXPECT_NEAR(xLinear.Magnitude(), 5.0f, 1e-4f);
}

TEST_F(ProjectileTest, AlignmentFollowsFlightAboveTheMinimumSpeed)
{
    Projectile* px = Projectile::Create(Launched(BOUNCER, false), KELTO_GUID_UNREGISTERED);
    ASSERT_NE(px, nullptr);
    Kelto_Physics_Object* pxBody = px->GetPhysicsObject();
    // The limit is compared with the squared speed: 0.3 gives 0.09 and 0.4 gives 0.16, on either
    // side of 0.1, which is a speed of about 0.316. Both velocities point along x, away from the z
    // that an identity orientation faces, so an aligned body can be told from one left alone.
    struct Case
    {
        Kelto_Vector_3 xVelocity;
        bool bAligned;
    };
    // 0.3 squared is below 0.1, 0.4 squared above.
    const Case axCases[] = {{Kelto_Vector_3(0.3f, 0.0f, 0.0f), false}, {Kelto_Vector_3(0.4f, 0.0f, 0.0f), true}};
    for (const Case& c : axCases)
    {
        // Put back for each case, or the orientation reached in one case would be the starting
        // point of the next.
        pxBody->SetOrientation(Kelto_Maths::IdentityMatrix3x3, false);
        pxBody->SetLinearVelocity(c.xVelocity);
        // A thousandth of a second leaves the frame hardly any time to change the velocity, so it
        // stays on its side of the limit and close to the expected direction.
        Step(px, 0.001);
        Kelto_Matrix_3x3 xExpected;
        Kelto_Matrix_3x3::FromDirection(xExpected, c.xVelocity);
        const Kelto_Matrix_3x3& xNow = pxBody->GetOrientation();
        // The four elements compared are those that change in a turn about y, from z towards x. A
        // case counts as aligned when all four agree, and one that is off is enough for not
        // aligned.
        const bool bMatches = std::fabs(xNow.e11 - xExpected.e11) < 1e-4f && std::fabs(xNow.e13 - xExpected.e13) < 1e-4f &&
                              std::fabs(xNow.e31 - xExpected.e31) < 1e-4f && std::fabs(xNow.e33 - xExpected.e33) < 1e-4f;
        EXPECT_EQ(bMatches, c.bAligned) << c.xVelocity.x << " " << c.xVelocity.z;
    }
}

TEST_F(ProjectileTest, ATumblerSpinsFromItsLaunchMomentum)
{
    // Created held, because the shape has to be on the body before Launch works out the spin from
    // its inertia.
    Talmor_GenericProjectileCreateData xHeld;
    xHeld.m_uBlueprintHash = TUMBLER;
    Projectile* px = Projectile::Create(xHeld, KELTO_GUID_UNREGISTERED);
    ASSERT_NE(px, nullptr);
    EXPECT_FALSE(px->AlignsToVelocity());
    Kelto_Physics_Object* pxBody = px->GetPhysicsObject();
    // A shape of its own, so that the body has an inertia (a skin would give it one).
    Kelto_CollisionObject_Box xBox(-0.1f, 0.2f, -0.05f, 0.05f, -0.3f, 0.3f);
    pxBody->SetCollisionProxyData(&xBox);
    const Kelto_Vector_3 xVelocity(3.0f, 1.0f, 20.0f);
    px->Launch(Kelto_Vector_3(0.0f, 1.0f, 0.0f), Kelto_Maths::IdentityMatrix3x3, xVelocity, KELTO_GUID_UNREGISTERED, 1.0f,
               5.0f);
    // Read after the launch, since the inertia in world space depends on the orientation the
    // launch sets.
    Kelto_Matrix_3x3 xInverseInertia;
    pxBody->GetRigidBodyInstance()->GetInverseInertiaWorld().ToMatrix_3x3(xInverseInertia);
    const f32 fInverseMass = pxBody->GetInverseMass(false);
    // The mass of 2 in the blueprint's row gives an inverse of 1 / 2.
    EXPECT_FLOAT_EQ(fInverseMass, 0.5f);
    // The spin is that of a push applied 1 cm below the centre. Crossing (0, -0.01, 0) with (3, 1,
    // 20) leaves parts of size 0.2 on x and 0.03 on z and nothing on y. This is multiplied by the
    // inverse inertia and by the mass, 1 / 0.5 = 2.
    const Kelto_Vector_3 xExpected =
        ((Kelto_Vector_3(0.0f, -0.01f, 0.0f) ^ xVelocity) * xInverseInertia) * (1.0f / fInverseMass);
    EXPECT_GT(xExpected.Magnitude(), 0.0f);
    Kelto_Vector_3 xLinear, xAngular;
    pxBody->GetVelocities(xLinear, xAngular);
    // The tolerance is a thousandth of the whole spin and not of each part, so a part that should
    // be near 0 does not need an impossible precision.
    EXPECT_NEAR(xAngular.x, xExpected.x, 1e-3f * xExpected.Magnitude());
    EXPECT_NEAR(xAngular.y, xExpected.y, 1e-3f * xExpected.Magnitude());
    EXPECT_NEAR(xAngular.z, xExpected.z, 1e-3f * xExpected.Magnitude());
    // The box dies at the end of this function, while the body stays until the fixture's teardown,
    // so the pointer is taken out first.
    pxBody->SetCollisionProxyData(nullptr);
}

TEST_F(ProjectileTest, ChunkVersions)
{
    Projectile* px = Projectile::Create(Launched(BOUNCER, false), KELTO_GUID_UNREGISTERED);
    ASSERT_NE(px, nullptr);
    // Projectiles are left out when entities are saved, so the functions below are called directly
    // to keep both layouts readable.
    EXPECT_FALSE(px->IsWrittenToEntityChunk());
    Kelto_Chunk_Memory_Stream xOut(4096, true);
    px->WriteToChunkStream(xOut);
    const std::vector<u8> aucV2(xOut.GetBuffer(), xOut.GetBuffer() + xOut.GetPosition());
    ASSERT_GE(aucV2.size(), 4u);
    // The version is the first word, with its low byte first. That is what lets the cases below
    // change the version by writing a single byte.
    EXPECT_EQ(aucV2[0], 2u);
    // Version 1 as it was written: its extra bool between the version and the game's block.
    Kelto_Chunk_Memory_Stream xOld(4096, true);
    // The call after this names the base class, which skips the projectile's own writer. Otherwise
    // the stream would get a second version word in front of the block.
    xOld << u32(1) << true;
    px->Talmor_ServerEntity_PhysicalObject::WriteToChunkStream(xOld);
    const std::vector<u8> aucV1(xOld.GetBuffer(), xOld.GetBuffer() + xOld.GetPosition());

    struct Case
    {
        u32 uVersion;
        bool bExtraBool;
        bool bReported;
    };
    // Version 3 is fed with the bytes of version 2. It must be reported, yet read to the end as
    // the newest known layout.
    const Case axCases[] = {{1, true, false}, {2, false, false}, {3, false, true}};
    for (const Case& c : axCases)
    {
        std::vector<u8> auc = c.bExtraBool ? aucV1 : aucV2;
        auc[0] = static_cast<u8>(c.uVersion);
        Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(auc.size()), static_cast<const void*>(auc.data()));
        Kelto_TestAssertCapture xCapture;
        px->ReadFromChunkStream(xIn);
        // Ending exactly at the last byte proves that the right layout was taken: reading version
        // 1 without its extra bool would stop short of the end.
        EXPECT_EQ(xIn.GetPosition(), auc.size()) << c.uVersion;
        EXPECT_EQ(xCapture.Count("Unsupported chunk version"), c.bReported ? 1u : 0u) << c.uVersion;
    }
}

TEST_F(ProjectileTest, RemoteCreationNeedsAFullRecordAndDataAndClampsTheMultiplier)
{
    // Serialises a full record, then sends the first uSize bytes of it, which is how a cut-off
    // record is made. uSize must not exceed uSIZE, as the copy reads from a buffer of that length.
    // With 0 the copy is skipped. The message is freed here after the creation, which does not
    // take it over.
    auto Send = [](const Talmor_GenericProjectileCreateData& x, u32 uSize) {
        u8 auc[Talmor_GenericProjectileCreateData::uSIZE];
        x.Serialise(auc);
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(TALMOR_MSGID_CREATE_GENERICPROJECTILE, uSize, 0);
        if (uSize)
            std::memcpy(pxMessage->GetData(), auc, uSize);
        // The sender's GUID becomes the owner of the created projectile, as the cases check with
        // 6501.
        pxMessage->SetFromGuid(6501);
        Projectile* px = Projectile::CreateFromMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
        return px;
    };
    EXPECT_EQ(Projectile::CreateFromMessage(nullptr), nullptr);
    struct Case
    {
        u32 uBlueprint;
        u32 uSize;
        f32 fMultiplier;
        bool bCreated;
        f32 fExpected;
        const char* szReport;
    };
    // The multiplier is held between 0 and 1: 30 becomes 1, -4 becomes 0, and 0.25 stays. A record
    // one byte short is refused as firmly as an empty one, and so is a full record that names a
    // blueprint nobody loaded.
    const Case axCases[] = {
        {BOUNCER, 60, 1.0f, true, 1.0f, nullptr},
        {BOUNCER, 60, 30.0f, true, 1.0f, nullptr},
        {BOUNCER, 60, -4.0f, true, 0.0f, nullptr},
        {BOUNCER, 60, 0.25f, true, 0.25f, nullptr},
        {BOUNCER, 59, 1.0f, false, 0.0f, "has 59 bytes of data, not 60"},
        {BOUNCER, 0, 1.0f, false, 0.0f, "has 0 bytes"},
        {0xDEAD, 60, 1.0f, false, 0.0f, "no projectile blueprint 0x0000dead"},
    };
    for (const Case& c : axCases)
    {
        Talmor_GenericProjectileCreateData x = Launched(c.uBlueprint, false);
        x.m_fDamageMultiplier = c.fMultiplier;
        Kelto_TestAssertCapture xCapture;
        Projectile* px = Send(x, c.uSize);
        EXPECT_EQ(px != nullptr, c.bCreated) << c.uSize << " " << c.fMultiplier;
        if (px)
        {
            EXPECT_FLOAT_EQ(px->GetDamageMultiplier(), c.fExpected);
            EXPECT_EQ(px->GetOwnerGuid(), 6501u);
        }
        // Cases without a text are not checked for silence, because the owner 6501 has no entity
        // here and a creation for a missing owner reports that.
        if (c.szReport)
        {
            EXPECT_EQ(xCapture.Count(c.szReport), 1u) << xCapture.Text();
        }
    }
}

TEST_F(ProjectileTest, OnlyTheOwnerLaunchesItsHeldProjectileOnce)
{
    Talmor_GenericProjectileCreateData xHeld;
    xHeld.m_uBlueprintHash = BOUNCER;
    Projectile* px = Projectile::Create(xHeld, KELTO_GUID_UNREGISTERED);
    ASSERT_NE(px, nullptr);
    EXPECT_FALSE(px->IsLaunched());
    // A projectile nobody holds cannot be launched by anyone.
    {
        Kelto_TestAssertCapture xCapture;
        // The asker's GUID equals the projectile's owner here, both being unregistered. The match
        // must not count, or anyone without a GUID could launch what nobody holds.
        EXPECT_EQ(Talmor_ServerEntity_Projectile::FindLaunchableBy(px->GetGuid(), KELTO_GUID_UNREGISTERED), nullptr);
        EXPECT_EQ(xCapture.Count("not its owner"), 1u) << xCapture.Text();
    }

    Kelto_TestAssertCapture xOwnerMissing;
    Projectile* pxOwned = Projectile::Create(xHeld, 6502);
    ASSERT_NE(pxOwned, nullptr);
    // A missing owner entity is reported but does not stop the creation. The checks below then
    // work on the owner's GUID alone, so 6502 is accepted without having an entity.
    EXPECT_EQ(xOwnerMissing.Count("Cannot find owner-entity when creating projectile."), 1u);
    EXPECT_EQ(Talmor_ServerEntity_Projectile::FindLaunchableBy(pxOwned->GetGuid(), 6502), pxOwned);
    {
        Kelto_TestAssertCapture xCapture;
        EXPECT_EQ(Talmor_ServerEntity_Projectile::FindLaunchableBy(pxOwned->GetGuid(), 6503), nullptr);
        EXPECT_EQ(xCapture.Count("not its owner"), 1u) << xCapture.Text();
    }
    {
        Kelto_TestAssertCapture xCapture;
        EXPECT_EQ(Talmor_ServerEntity_Projectile::FindLaunchableBy(424242, 6502), nullptr);
        EXPECT_EQ(xCapture.Count("no such projectile"), 1u) << xCapture.Text();
    }
    pxOwned->Launch(Kelto_Vector_3(0.0f, 1.0f, 0.0f), Kelto_Maths::IdentityMatrix3x3, Kelto_Vector_3(0.0f, 0.0f, 4.0f),
                    KELTO_GUID_UNREGISTERED, 1.0f, 2.5f);
    EXPECT_TRUE(pxOwned->IsLaunched());
    // The fuse given to Launch replaces the 3 s of the blueprint.
    EXPECT_FLOAT_EQ(pxOwned->GetFuseTime(), 2.5f);
    EXPECT_FALSE(pxOwned->GetPhysicsObject()->IsDisabled());
    // The bit 0x200 is already part of 0x204, so the value compared is 0x204.
    EXPECT_EQ(pxOwned->GetPhysicsObject()->GetPolygonFlagsToIgnore(), 0x204 | 0x200);
    Kelto_TestAssertCapture xCapture;
    // The same call succeeded for this owner before the launch. Being launched ends that right,
    // which is what keeps one projectile from being thrown twice.
    EXPECT_EQ(Talmor_ServerEntity_Projectile::FindLaunchableBy(pxOwned->GetGuid(), 6502), nullptr);
    EXPECT_EQ(xCapture.Count("already launched"), 1u) << xCapture.Text();
}

TEST_F(ProjectileTest, RecordsAreLaidOutFieldByField)
{
    Projectile* px = Projectile::Create(Launched(BOUNCER, false), KELTO_GUID_UNREGISTERED);
    ASSERT_NE(px, nullptr);
    Talmor_GenericProjectileClientUpdate xUpdate;
    Talmor_GenericProjectileClientUpdate::Fill(xUpdate, *px);
    // These values have four different bytes each, so a swapped byte order or a wrong offset shows
    // up in the single bytes checked below.
    xUpdate.m_uOwnerGuid = 0x01020304;
    xUpdate.m_fScale = 0.5f;
    xUpdate.m_uTargetGuid = 0x0A0B0C0D;
    u8 auc[104];
    // Filled with a value other than 0, so that padding the serialiser does not write is found:
    // the three bytes after the flag at 88 must come out as 0, not 0xEE.
    std::memset(auc, 0xEE, sizeof(auc));
    xUpdate.Serialise(auc);
    // The low byte comes first: 0x01020304 puts 0x04 at offset 80 and 0x01 at 83.
    EXPECT_EQ(auc[80], 0x04);
    EXPECT_EQ(auc[83], 0x01);
    f32 fScale;
    std::memcpy(&fScale, auc + 84, 4);
    EXPECT_FLOAT_EQ(fScale, 0.5f);
    EXPECT_EQ(auc[88], 1);
    EXPECT_EQ(auc[89] | auc[90] | auc[91], 0);
    // The top byte is widened to u32 before the shift, since a value of 0x80 or more shifted by 24
    // would reach the sign bit of an int.
    EXPECT_EQ(auc[92] | (auc[93] << 8) | (auc[94] << 16) | (u32(auc[95]) << 24), SERVERENTITY_PROJECTILE_TYPE);
    EXPECT_EQ(auc[96] | (auc[97] << 8), BOUNCER & 0xFFFF);
    EXPECT_EQ(auc[100], 0x0D);
    Talmor_GenericProjectileClientUpdate xBack;
    // One byte less than the record's 104 is refused, so a short message cannot be read past its
    // end.
    EXPECT_FALSE(xBack.Read(auc, 103));
    ASSERT_TRUE(xBack.Read(auc, 104));
    EXPECT_EQ(xBack.m_uTargetGuid, 0x0A0B0C0Du);
    EXPECT_EQ(xBack.m_xBase.m_uBlueprintHashID, xUpdate.m_xBase.m_uBlueprintHashID);
    EXPECT_EQ(xBack.m_xBase.m_xPosition, xUpdate.m_xBase.m_xPosition);

    Talmor_GenericProjectileCreateData xCreate;
    xCreate.m_xOrientation = Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
    xCreate.m_fDamageMultiplier = 0.75f;
    xCreate.m_uBlueprintHash = 0xAABBCCDD;
    xCreate.m_bLaunched = true;
    // 999 is 0x3E7, so the bytes at 52 and 53 are 231 and 3, and 231 + 3 * 256 gives 999 again.
    xCreate.m_uSpareGuid = 999;
    xCreate.m_bNoFuse = true;
    u8 aucCreate[60];
    xCreate.Serialise(aucCreate);
    EXPECT_EQ(aucCreate[36 + 3], 0x3F);  // w = 1.0f at 36
    EXPECT_EQ(aucCreate[44], 0xDD);
    EXPECT_EQ(aucCreate[48], 1);
    EXPECT_EQ(aucCreate[52] | (aucCreate[53] << 8), 999);
    EXPECT_EQ(aucCreate[56], 1);
    Talmor_GenericProjectileCreateData xCreateBack;
    EXPECT_FALSE(xCreateBack.Read(aucCreate, 59));
    ASSERT_TRUE(xCreateBack.Read(aucCreate, 60));
    EXPECT_EQ(xCreateBack.m_uBlueprintHash, 0xAABBCCDDu);
    EXPECT_TRUE(xCreateBack.m_bNoFuse);

    Talmor_ProjectileLaunchData xLaunch;
    xLaunch.m_uProjectileGuid = 6520;
    xLaunch.m_xVelocity = Kelto_Vector_3(1.0f, 2.0f, 3.0f);
    xLaunch.m_fFuseTime = 1.5f;
    u8 aucLaunch[56];
    xLaunch.Serialise(aucLaunch);
    // The test sets no such value: the record writes this word at its head by itself, ahead of the
    // projectile's GUID at offset 4.
    EXPECT_EQ(aucLaunch[0] | (aucLaunch[1] << 8), 0x800B);
    EXPECT_EQ(aucLaunch[4] | (aucLaunch[5] << 8), 6520);
    f32 fVy, fFuse;
    std::memcpy(&fVy, aucLaunch + 40, 4);
    std::memcpy(&fFuse, aucLaunch + 52, 4);
    // The y part at 40 checks the place of the velocity, and the fuse at 52 fills the last four of
    // the record's 56 bytes.
    EXPECT_FLOAT_EQ(fVy, 2.0f);
    EXPECT_FLOAT_EQ(fFuse, 1.5f);
    Talmor_ProjectileLaunchData xLaunchBack;
    EXPECT_FALSE(xLaunchBack.Read(aucLaunch, 55));
    ASSERT_TRUE(xLaunchBack.Read(aucLaunch, 56));
    EXPECT_EQ(xLaunchBack.m_uProjectileGuid, 6520u);
}

TEST_F(ProjectileTest, UpdateDescriptionRegistration)
{
    // Removes any description that is already there, so that the first valid registration below
    // can succeed.
    Kelto_NetMsg::DestroyOne(KELTO_MSG_CLIENTUPDATE, TALMOR_ENTITYCLASS_GENERICPROJECTILE);
    {
        Kelto_TestAssertCapture xCapture;
        EXPECT_FALSE(Talmor_GenericProjectileClientUpdate::RegisterNetMsg(151, TALMOR_ENTITYCLASS_GENERICPROJECTILE));
        EXPECT_EQ(xCapture.Count("invalid msg ID"), 1u);
    }
    // Goes through the entity system and not the class itself, to show that the projectile's class
    // is wired to its description. That it succeeds also shows that the refused call above left
    // nothing behind.
    ASSERT_TRUE(Kelto_Entity_System::RegisterUpdateMessage(KELTO_MSG_CLIENTUPDATE, TALMOR_ENTITYCLASS_GENERICPROJECTILE));
    const Kelto_NetMsg* pxNetMsg = Kelto_NetMsg::FindNetMsgObject(KELTO_MSG_CLIENTUPDATE, TALMOR_ENTITYCLASS_GENERICPROJECTILE);
    ASSERT_NE(pxNetMsg, nullptr);
    // The same 104 bytes that Read asks for. Description and record have to change together, or a
    // packed update would no longer fit what the other side reads.
    EXPECT_EQ(pxNetMsg->GetDataSize(), 104u);
    EXPECT_EQ(pxNetMsg->GetNumFields(), 22u);
    Kelto_TestAssertCapture xCapture;
    EXPECT_FALSE(Talmor_GenericProjectileClientUpdate::RegisterNetMsg(KELTO_MSG_CLIENTUPDATE,
                                                                     TALMOR_ENTITYCLASS_GENERICPROJECTILE));
    EXPECT_EQ(xCapture.Count("already exists"), 1u);
}

TEST_F(ProjectileTest, TheActorsWorldCreatesAHeldProjectileThatOnlyItsActorLaunchesOnce)
{
    Talmor_ServerActor_World& rxWorld = Talmor_ServerActor_World::Get();
    const u32 HOLDER = 6601, STRANGER = 6602;
    Talmor_ServerEntity_Actor::Create(HOLDER);
    Talmor_ServerEntity_Actor* pxHolder = Talmor_ServerEntity_Actor::FindByGUID(HOLDER);
    ASSERT_NE(pxHolder, nullptr);
    // The result is not kept because the group enters itself in the inventory, where GetGroup
    // finds it in the next statement.
    new Talmor_Inventory_Group(pxHolder->GetInventory(), Talmor_Inventory_System::uGROUP_ITEM,
                               Talmor_Inventory_Group::KIND_GENERAL);
    ASSERT_NE(Talmor_Inventory_Item::CreateItem(THROWN, pxHolder->GetInventory()->GetGroup(Talmor_Inventory_System::uGROUP_ITEM)),
              nullptr);
    Talmor_GenericProjectileCreateData xHeld;
    xHeld.m_uBlueprintHash = THROWN;
    // Above the limit on purpose, so the created projectile must show 1 and not 9.
    xHeld.m_fDamageMultiplier = 9.0f;
    u8 auc[Talmor_GenericProjectileCreateData::uSIZE];
    xHeld.Serialise(auc);
    Kelto_Message* pxCreate = Kelto_Network::AllocateMessage(TALMOR_MSGID_CREATE_GENERICPROJECTILE, sizeof(auc), 0, auc);
    pxCreate->SetFromGuid(HOLDER);
    pxCreate->SetToGuid(HOLDER);
    const u32 uBefore = Projectile::GetList().GetNumEntries();
    {
        Kelto_TestAssertCapture xCapture;
        rxWorld.CreateGenericProjectile(*pxCreate, pxHolder->GetInventorySystem());
    }
    Kelto_Network::FreeMessage(pxCreate);
    ASSERT_EQ(Projectile::GetList().GetNumEntries(), uBefore + 1);
    Projectile* px = nullptr;
    // The world's call gives back no projectile, so the new one is found in the global list by its
    // owner.
    for (Kelto_HashedList_It<Projectile> it(&Projectile::GetList(), true); !it.IsFinished(); it.Next())
        if (it.GetCurrent()->GetOwnerGuid() == HOLDER)
            px = it.GetCurrent();
    ASSERT_NE(px, nullptr);
    EXPECT_FALSE(px->IsLaunched());
    EXPECT_FLOAT_EQ(px->GetDamageMultiplier(), 1.0f);

    Talmor_ProjectileLaunchData xLaunch;
    xLaunch.m_uProjectileGuid = px->GetGuid();
    xLaunch.m_xPosition = Kelto_Vector_3(0.0f, 1.0f, 0.0f);
    xLaunch.m_xVelocity = Kelto_Vector_3(0.0f, 0.0f, 4.0f);
    // A remote launch cannot raise the multiplier the creation clamped.
    xLaunch.m_fDamageMultiplier = 30.0f;
    xLaunch.m_fFuseTime = 2.5f;
    // The order of the rows matters. The refused throws come first and must leave the projectile
    // in the hand, the third launches it, and the fourth repeats the third and fails just because
    // that one succeeded.
    const struct
    {
        const char* szName;
        u32 uProjectile;
        u32 uActor;
        bool bLaunched;
    } axCases[] = {
        {"another actor's throw", px->GetGuid(), STRANGER, false},
        {"no such projectile", 424242, HOLDER, false},
        // A dead holder still throws; only its body is no longer ignored.
        {"the holder's throw", px->GetGuid(), HOLDER, true},
        {"a second throw", px->GetGuid(), HOLDER, false},
    };
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        xLaunch.m_uProjectileGuid = x.uProjectile;
        Kelto_TestAssertCapture xCapture;
        EXPECT_EQ(rxWorld.LaunchProjectile(x.uActor, xLaunch, KELTO_GUID_UNREGISTERED), x.bLaunched);
        if (x.bLaunched)
        {
            EXPECT_TRUE(px->IsLaunched());
            EXPECT_FLOAT_EQ(px->GetFuseTime(), 2.5f);
            // The record asked for 30, but the multiplier stays at the 1 that the creation settled
            // on.
            EXPECT_FLOAT_EQ(px->GetDamageMultiplier(), 1.0f);
            EXPECT_EQ(px->GetPosition(), Kelto_Vector_3(0.0f, 1.0f, 0.0f));
        }
    }
}

// The copy of the item that throws is the master. For an actor this machine runs (a soldier) that
// is its client copy here: it learns the held projectile's GUID when the server makes it, since the
// create record that would tell it goes out only with the launch, which needs that GUID. A slave
// client copy (a remote player's) still learns it from that record alone.
TEST_F(ProjectileTest, AHeldProjectilesGuidReachesTheMasterCopyThatThrowsIt)
{
    // The projectile of the first pass is still in the list during the second, so each pass has a
    // holder GUID of its own to search by.
    for (const bool bMaster : {true, false})
    {
        SCOPED_TRACE(bMaster ? "master client copy" : "slave client copy");
        const u32 HOLDER = bMaster ? 6611 : 6612;
        Talmor_ServerEntity_Actor::Create(HOLDER);
        Talmor_ServerEntity_Actor* pxHolder = Talmor_ServerEntity_Actor::FindByGUID(HOLDER);
        ASSERT_NE(pxHolder, nullptr);
        // Builds the same group and item in whichever inventory it is given, once for the server's
        // copy and once for the client's. The cast gives null if the hash makes an item of another
        // class, and both callers check for that.
        auto AddThrown = [](Talmor_Inventory_System* pxSystem) {
            new Talmor_Inventory_Group(pxSystem, Talmor_Inventory_System::uGROUP_ITEM, Talmor_Inventory_Group::KIND_GENERAL);
            return dynamic_cast<Talmor_InventoryItem_Projectile*>(
                Talmor_Inventory_Item::CreateItem(THROWN, pxSystem->GetGroup(Talmor_Inventory_System::uGROUP_ITEM)));
        };
        Talmor_InventoryItem_Projectile* pxServerItem = AddThrown(pxHolder->GetInventory());
        ASSERT_NE(pxServerItem, nullptr);
        // The constructor below is given a class and no GUID, so the GUID has to be announced
        // first. With it the client actor becomes the counterpart of the server's holder.
        Kelto_Entity_System::SetPendingCreationGuid(HOLDER);
        Talmor_ClientEntity_Actor* pxClient = new Talmor_ClientEntity_Actor(Talmor_ClientEntity_Actor::CLASS_ID);
        pxClient->CreateInventorySystem();
        Talmor_Inventory_System* pxClientSystem = pxClient->GetInventorySystem();
        ASSERT_NE(pxClientSystem, nullptr);
        // Master or slave is the one thing that differs between the two passes, so it alone
        // decides whether the client copy learns the GUID.
        if (bMaster)
            pxClientSystem->SetMaster();
        else
            pxClientSystem->SetSlave();
        Talmor_InventoryItem_Projectile* pxClientItem = AddThrown(pxClientSystem);
        ASSERT_NE(pxClientItem, nullptr);
        // Makes sure the server item can reach its client copy. Without this link the slave pass
        // would succeed for the wrong reason, as the GUID could not have been handed over at all.
        ASSERT_EQ(pxServerItem->GetCorrespondingClientItem(), pxClientItem);

        Talmor_GenericProjectileCreateData xHeld;
        xHeld.m_uBlueprintHash = THROWN;
        u8 auc[Talmor_GenericProjectileCreateData::uSIZE];
        xHeld.Serialise(auc);
        Kelto_Message* pxCreate = Kelto_Network::AllocateMessage(TALMOR_MSGID_CREATE_GENERICPROJECTILE, sizeof(auc), 0, auc);
        pxCreate->SetFromGuid(HOLDER);
        pxCreate->SetToGuid(HOLDER);
        {
            Kelto_TestAssertCapture xCapture;
            Talmor_ServerActor_World::Get().CreateGenericProjectile(*pxCreate, pxHolder->GetInventorySystem());
        }
        Kelto_Network::FreeMessage(pxCreate);
        Projectile* px = nullptr;
        for (Kelto_HashedList_It<Projectile> it(&Projectile::GetList(), true); !it.IsFinished(); it.Next())
            if (it.GetCurrent()->GetOwnerGuid() == HOLDER)
                px = it.GetCurrent();
        ASSERT_NE(px, nullptr);
        // The server's item knows the GUID in both passes; the client's has it as a master and
        // keeps uNO_GUID as a slave.
        EXPECT_EQ(pxServerItem->GetProjectileGuid(), px->GetGuid());
        EXPECT_EQ(pxClientItem->GetProjectileGuid(), bMaster ? px->GetGuid() : Talmor_InventoryItem_Projectile::uNO_GUID);
        delete pxClient;
    }
}

// A held projectile is a throw from the hand: it takes a unit of the holder's item that makes it,
// the master's word gives the server copy no units back, an endless item still puts no more in the
// hand than the item holds at most, and what is still in the hand goes with its holder.
TEST_F(ProjectileTest, AHeldProjectileTakesAUnitOfItsHoldersItemAndGoesWithItsHolder)
{
    Talmor_ServerActor_World& rxWorld = Talmor_ServerActor_World::Get();
    const u32 HOLDER = 6603;
    Talmor_ServerEntity_Actor::Create(HOLDER);
    Talmor_ServerEntity_Actor* pxHolder = Talmor_ServerEntity_Actor::FindByGUID(HOLDER);
    ASSERT_NE(pxHolder, nullptr);
    Talmor_Inventory_Group* pxGroup = new Talmor_Inventory_Group(
        pxHolder->GetInventory(), Talmor_Inventory_System::uGROUP_ITEM, Talmor_Inventory_Group::KIND_GENERAL);
    Talmor_GenericProjectileCreateData xHeld;
    xHeld.m_uBlueprintHash = THROWN;
    u8 auc[Talmor_GenericProjectileCreateData::uSIZE];
    xHeld.Serialise(auc);
    // Sends the same create record a number of times as if it came from another machine, and
    // returns how many projectiles the holder then has in the hand. The count is a total and not
    // what this call added. The tests ask 50 times, far beyond any limit here, so the answer shows
    // the limit and not the number of requests.
    auto Ask = [&](u32 uTimes) {
        Kelto_TestAssertCapture xCapture;
        for (u32 u = 0; u < uTimes; ++u)
        {
            Kelto_Message* pxCreate =
                Kelto_Network::AllocateMessage(TALMOR_MSGID_CREATE_GENERICPROJECTILE, sizeof(auc), 0, auc);
            pxCreate->SetFromGuid(HOLDER);
            pxCreate->SetToGuid(HOLDER);
            // Marks the message as received from a peer. The request near the end of the test
            // leaves this out, and is then treated as this machine's own.
            pxCreate->SetReceivedFrom(1);
            rxWorld.CreateGenericProjectile(*pxCreate, pxHolder->GetInventorySystem());
            Kelto_Network::FreeMessage(pxCreate);
        }
        return Projectile::CountHeldBy(HOLDER);
    };
    // The counter is static and keeps what earlier tests added, so it is compared with its value
    // from before.
    const u32 uRefusedBefore = Talmor_InventoryItem_Projectile::GetRefusedCreations();
    EXPECT_EQ(Ask(50), 0u) << "an empty inventory makes none";
    EXPECT_GT(Talmor_InventoryItem_Projectile::GetRefusedCreations(), uRefusedBefore) << "and the refusals are noted";

    Talmor_Inventory_Item* pxItem = Talmor_Inventory_Item::CreateItem(THROWN, pxGroup);
    ASSERT_NE(dynamic_cast<Talmor_InventoryItem_Projectile*>(pxItem), nullptr);
    pxItem->SetQuantity(2);
    EXPECT_EQ(Ask(50), 2u) << "two units make two";
    // Two units went into the two projectiles, so the other 48 requests cost nothing.
    EXPECT_EQ(pxItem->GetQuantity(), 0u);
    pxItem->SetSyncQuantity(9);
    EXPECT_EQ(pxItem->GetQuantity(), 0u) << "the master's word adds no unit";
    // Still the same two in the hand: neither the 9 of the sync nor 50 more requests made another.
    EXPECT_EQ(Ask(50), 2u);

    // One thrown: it leaves the hand, and an endless item fills the hand again, to its most.
    Projectile* pxThrown = nullptr;
    for (Kelto_HashedList_It<Projectile> it(&Projectile::GetList(), true); !it.IsFinished(); it.Next())
        if (it.GetCurrent()->GetOwnerGuid() == HOLDER)
            pxThrown = it.GetCurrent();
    ASSERT_NE(pxThrown, nullptr);
    Talmor_ProjectileLaunchData xLaunch;
    xLaunch.m_uProjectileGuid = pxThrown->GetGuid();
    // Long enough that it does not go off in what follows, so it is still flying when the holder
    // is destroyed.
    xLaunch.m_fFuseTime = 60.0f;
    {
        Kelto_TestAssertCapture xCapture;
        ASSERT_TRUE(rxWorld.LaunchProjectile(HOLDER, xLaunch, KELTO_GUID_UNREGISTERED));
    }
    EXPECT_EQ(Projectile::CountHeldBy(HOLDER), 1u);
    // The throw brought the hand from two to one, and with a quantity of 0 no request can fill the
    // gap.
    EXPECT_EQ(Ask(50), 1u) << "no unit left";
    pxItem->SetInfinite(true);
    // No unit is needed now, so what stops the 50 requests is the item's limit of two in the hand.
    EXPECT_EQ(Ask(50), 2u) << "an endless item puts at most its most in the hand";

    // This machine's own items (the AI's) spend their units themselves: their requests are taken.
    {
        Kelto_Message* pxOwn = Kelto_Network::AllocateMessage(TALMOR_MSGID_CREATE_GENERICPROJECTILE, sizeof(auc), 0, auc);
        pxOwn->SetFromGuid(HOLDER);
        pxOwn->SetToGuid(HOLDER);
        Kelto_TestAssertCapture xCapture;
        rxWorld.CreateGenericProjectile(*pxOwn, pxHolder->GetInventorySystem());
        Kelto_Network::FreeMessage(pxOwn);
    }
    // The hand was at its limit of two, and this machine's own request still adds a third: neither
    // the units nor the limit are applied to it.
    EXPECT_EQ(Projectile::CountHeldBy(HOLDER), 3u);

    // The holder goes: what it held goes in the next update, without looking for the hand it was
    // linked to, and what it threw flies on.
    std::vector<Projectile*> apxAll;
    for (Kelto_HashedList_It<Projectile> it(&Projectile::GetList(), true); !it.IsFinished(); it.Next())
        if (it.GetCurrent()->GetOwnerGuid() == HOLDER)
            apxAll.push_back(it.GetCurrent());
    // Three held and one thrown.
    ASSERT_EQ(apxAll.size(), 4u);
    // Destroy alone does not remove the actor at once. ProcessDeletions carries it out, and the
    // lookup after it makes sure the GUID leads nowhere before the projectiles are updated.
    pxHolder->Destroy();
    Kelto_Entity_System::ProcessDeletions();
    ASSERT_EQ(Talmor_ServerEntity_Actor::FindByGUID(HOLDER), nullptr);
    Frame(0.05);
    Kelto_TestAssertCapture xCapture;
    for (Projectile* px : apxAll)
    {
        // A held projectile keeps the GUID of its parent although that actor is gone, so its
        // update has to cope with a parent that cannot be found. It does so by marking itself for
        // destruction, while the launched one, which has no parent, flies on.
        EXPECT_EQ(px->GetParentGuid(), px->IsLaunched() ? KELTO_GUID_UNREGISTERED : HOLDER);
        px->Update();
        EXPECT_EQ(px->IsMarkedForDestruction(), !px->IsLaunched());
    }
    EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();
}

TEST_F(ProjectileTest, AGamePhysicalObjectVictimBringsItsSurfacesResponse)
{
    // The fixture does not start this system, so the test starts it and shuts it down itself.
    Kelto_MaterialResponse_System::Initialise();
    Kelto_MaterialResponse* pxExisting = nullptr;
    Kelto_MaterialResponse* pxResponse = Kelto_MaterialResponse_System::CreateMaterialResponse(0x51A79DF8u, &pxExisting);
    ASSERT_NE(pxResponse, nullptr);
    Talmor_ServerEntity_PhysicalObject* pxSurfaced =
        new Talmor_ServerEntity_PhysicalObject(KeltoEntityClass_PhysicalObject, 9601, false);
    pxSurfaced->SetSurfaceType(0x51A79DF8u);
    Talmor_ServerEntity_PhysicalObject* pxPlain =
        new Talmor_ServerEntity_PhysicalObject(KeltoEntityClass_PhysicalObject, 9602, false);
    Projectile* px = Projectile::Create(Launched(ARMING, false), KELTO_GUID_UNREGISTERED);
    ASSERT_NE(px, nullptr);
    Kelto_Physics_Object* pxBody = Kelto_Physics_Object::Create(KELTO_PHYSICS_OBJECT_DYNAMIC);
    pxBody->SetPosition(Kelto_Vector_3(1.0f, 2.0f, 10.0f));
    // A surfaced object, one without a surface type, and a GUID that is no game object.
    for (u32 uGuid : {9601u, 9602u, 9603u})
        px->OnTouchObject(uGuid, pxBody->GetHandle());
    ASSERT_EQ(m_xSink.m_axVictims.size(), 3u);
    // Victims are in the order of the touches: 9601 has the surface type registered above, 9602
    // has none, and 9603 belongs to no object. The last two still give a victim, with a null
    // response.
    EXPECT_EQ(m_xSink.m_axVictims[0].m_pxMaterialResponse, pxResponse);
    EXPECT_EQ(m_xSink.m_axVictims[1].m_pxMaterialResponse, nullptr);
    EXPECT_EQ(m_xSink.m_axVictims[2].m_pxMaterialResponse, nullptr);
    // The objects go before the system whose response one of them refers to by its surface type.
    delete pxSurfaced;
    delete pxPlain;
    Kelto_MaterialResponse_System::Shutdown();
}

// A projectile's body is made before the projectile has its blueprint and skin: held or launched,
// it gets the shape the game's extents give it (here its data's 10 cm box), not a kind of shape alone.
TEST_F(ProjectileTest, AHeldOrLaunchedProjectilesBodyHasTheShapeOfItsExtents)
{
    // The callback is static, so the destructor takes it out on every way out of the test, also
    // when a failed ASSERT returns early.
    struct Hook
    {
        Hook() { Kelto_ServerEntity_PhysicalObject::SetCollisionObjectCallback(&Talmor_GetDynamicExtents); }
        ~Hook() { Kelto_ServerEntity_PhysicalObject::SetCollisionObjectCallback(nullptr); }
    } xHook;
    Talmor_GenericProjectileCreateData xHeld;
    xHeld.m_uBlueprintHash = BOXED;
    Talmor_GenericProjectileCreateData xLaunched = Launched(BOXED, false);
    // Both ways of creation are tried, as a held projectile and a launched one may take different
    // paths to their shape.
    for (const Talmor_GenericProjectileCreateData* pxData : {&xHeld, &xLaunched})
    {
        SCOPED_TRACE(pxData->m_bLaunched ? "launched" : "held");
        Kelto_TestAssertCapture xCapture;
        Projectile* px = Projectile::Create(*pxData, KELTO_GUID_UNREGISTERED);
        ASSERT_NE(px, nullptr);
        ASSERT_NE(px->GetProjectileData(), nullptr);
        Kelto_Physics_Object* pxBody = px->GetPhysicsObject();
        ASSERT_NE(pxBody, nullptr);
        ASSERT_NE(pxBody->GetCollisionProxyData(), nullptr);
        // The body uses the very box the data owns and has no copy, so the data must stay until
        // the body is gone.
        EXPECT_EQ(pxBody->GetCollisionProxyData(), px->GetProjectileData()->GetCollisionBox());
        // The blueprint's 0.05 is half a side, so the box measures 10 cm, and its corner lies 0.05
        // * sqrt(3), about 0.087 m, from the centre.
        EXPECT_NEAR(pxBody->GetCollisionProxyData()->GetBoundingRadius(), 0.05f * std::sqrt(3.0f), 1e-4f);
        ASSERT_NE(pxBody->GetRigidBodyInstance(), nullptr);
        EXPECT_FALSE(pxBody->GetRigidBodyInstance()->IsIgnored());
        Step(px);
        EXPECT_EQ(xCapture.Count("Rigid body definition not yet set"), 0u) << xCapture.Text();
    }
}

// Another machine's actor throws only what it holds, from the hand the server holds it in: a
// record asking for a projectile already flying is refused, and a launch of a held one leaves
// within a few metres of that hand in a clear line from it, between its drop speed and the data's
// throw speed, with the data's whole fuse however long it was held; a launch off those bounds is
// placed within them, never refused.
TEST_F(ProjectileTest, ARemoteActorThrowsOnlyAHeldProjectileFromItsHandAtItsThrowSpeedWithItsFuse)
{
    Talmor_ServerActor_World& rxWorld = Talmor_ServerActor_World::Get();
    const u32 HOLDER = 6604;
    Talmor_ServerEntity_Actor::Create(HOLDER);
    Talmor_ServerEntity_Actor* pxHolder = Talmor_ServerEntity_Actor::FindByGUID(HOLDER);
    ASSERT_NE(pxHolder, nullptr);
    pxHolder->SetPosition(Kelto_Vector_3(-6.0f, 0.0f, 4.0f));
    Talmor_Inventory_Group* pxGroup = new Talmor_Inventory_Group(
        pxHolder->GetInventory(), Talmor_Inventory_System::uGROUP_ITEM, Talmor_Inventory_Group::KIND_GENERAL);
    Talmor_Inventory_Item* pxItem = Talmor_Inventory_Item::CreateItem(THROWN, pxGroup);
    ASSERT_NE(pxItem, nullptr);
    // Each case below takes one unit for the projectile it holds, so the stock must be larger than
    // the number of cases.
    pxItem->SetQuantity(100);
    const Data* pxData = Data::Find(THROWN, SERVERENTITY_PROJECTILE_TYPE, THROWN);
    ASSERT_NE(pxData, nullptr);
    const f32 fThrowSpeed = pxData->GetLaunchSpeed();
    const f32 fFuse = pxData->GetFuseTime();
    // The drop speed is 1, and the cases can tell a drop from a throw only if the throw is faster.
    ASSERT_GT(fThrowSpeed, 1.0f);
    // The actor's handler asks the bounds of a received launch before the world launches it.
    auto Send = [&](u16 usId, const u8* puc, u32 uSize) {
        Kelto_Message* px = Kelto_Network::AllocateMessage(usId, uSize, 0, puc);
        px->SetFromGuid(HOLDER);
        px->SetToGuid(HOLDER);
        px->SetReceivedFrom(1);
        Talmor_ProjectileLaunchData xLaunch;
        if (usId == TALMOR_MSGID_CREATE_GENERICPROJECTILE)
            rxWorld.CreateGenericProjectile(*px, pxHolder->GetInventorySystem());
        else if (Talmor_ReadProjectileRecord(xLaunch, *px))
        {
            Projectile::BoundRemoteLaunch(xLaunch, HOLDER);
            rxWorld.LaunchProjectile(HOLDER, xLaunch, HOLDER);
        }
        Kelto_Network::FreeMessage(px);
    };
    // Asks for a projectile and returns the new one, or null if the request was refused. It
    // compares the list before and after, because the projectiles of earlier cases have the same
    // owner and may still be listed. A true argument asks for one that is already flying and has
    // no fuse.
    auto Hold = [&](bool bLaunched) -> Projectile* {
        Talmor_GenericProjectileCreateData xCreate;
        xCreate.m_uBlueprintHash = THROWN;
        xCreate.m_bLaunched = bLaunched;
        xCreate.m_bNoFuse = bLaunched;
        xCreate.m_xPosition = Kelto_Vector_3(-1.0f, -0.3f, -8.0f);
        u8 auc[Talmor_GenericProjectileCreateData::uSIZE];
        xCreate.Serialise(auc);
        std::vector<Projectile*> apxBefore;
        for (Kelto_HashedList_It<Projectile> it(&Projectile::GetList(), true); !it.IsFinished(); it.Next())
            apxBefore.push_back(it.GetCurrent());
        Send(TALMOR_MSGID_CREATE_GENERICPROJECTILE, auc, sizeof(auc));
        for (Kelto_HashedList_It<Projectile> it(&Projectile::GetList(), true); !it.IsFinished(); it.Next())
            if (std::find(apxBefore.begin(), apxBefore.end(), it.GetCurrent()) == apxBefore.end())
                return it.GetCurrent();
        return nullptr;
    };

    {
        const u32 uRefusedBefore = Talmor_InventoryItem_Projectile::GetRefusedCreations();
        Kelto_TestAssertCapture xCapture;
        EXPECT_EQ(Hold(true), nullptr) << "a projectile made already flying, with no fuse";
        EXPECT_EQ(Talmor_InventoryItem_Projectile::GetRefusedCreations(), uRefusedBefore + 1) << "noted";
        EXPECT_EQ(pxItem->GetQuantity(), 100u);
    }

    // The arm's reach and what a body on foot moves over the lag a hit claim is allowed: a few metres.
    const f32 fReach = Projectile::GetLaunchReach(0.0f);
    EXPECT_NEAR(fReach, Projectile::fHAND_REACH + Talmor_ServerEntity_Actor::fFASTEST_ON_FOOT *
                                                      Talmor_HitClaimBounds::fHIT_LAG_SECONDS, 1e-5f);
    // Keeps the far cases meaningful: the launch points at 12 m and 13 m have to lie beyond the
    // reach. The offset (5, -1.3, -12), for example, is about 13.07 m long.
    ASSERT_LT(fReach, 7.0f);
    EXPECT_GT(Projectile::GetLaunchReach(20.0f), fReach) << "an actor the server sees riding fast";
    const Kelto_Vector_3 xForward(0.0f, 0.0f, 1.0f);
    const char* const szPLACED = "placed at the hand it is held in;";
    const char* const szFUSED = "its fuse given its data's full time;";
    const char* const szSPEED = "its speed set to its throw speed;";
    const char* const szDROP = "its speed set to its drop speed, its holder down;";
    const struct
    {
        const char* szName;
        f32 fHeld;                 // seconds the server holds it before the launch
        Kelto_Vector_3 xFromHand;  // where the launch says it leaves, from the held projectile
        f32 fSpeed;
        f32 fFuse;                 // < 0: the data's
        f32 fWallAhead;            // > 0: a wall across the way ahead of the hand, this far off
        bool bPlacedAtHand;
        // The speed the projectile must have once launched. A record at 0.998 of the throw speed
        // is taken as sent, while one at 0.95 is set to the full throw speed, so the bound leaves
        // a small margin for rounding and no more.
        f32 fSpeedAfter;
        bool bDown;          // the holder lies felled as it launches
        const char* szWhy;   // null: taken as sent, unreported
        const char* szWhy2;  // a second part of the report, or null
    } axCases[] = {
        {"a throw from the hand", 0.0f, Kelto_Vector_3(0.0f, 0.0f, 0.3f), fThrowSpeed, -1.0f, 0.0f, false, fThrowSpeed,
         false, nullptr, nullptr},
        {"a throw a hair slow, as a record's floats carry it", 0.0f, Kelto_Vector_3(0.0f, 0.0f, 0.3f),
         fThrowSpeed * 0.998f, -1.0f, 0.0f, false, fThrowSpeed * 0.998f, false, nullptr, nullptr},
        {"a throw held long, with its whole fuse", 4.0f, Kelto_Vector_3(0.0f, 0.0f, 0.3f), fThrowSpeed, -1.0f, 0.0f,
         false, fThrowSpeed, false, nullptr, nullptr},
        {"a throw a lagging copy sees within the reach", 0.0f, Kelto_Vector_3(0.0f, 0.0f, fReach - 0.5f), fThrowSpeed,
         -1.0f, 0.0f, false, fThrowSpeed, false, nullptr, nullptr},
        {"a throw in a clear line, a wall beyond it", 0.0f, Kelto_Vector_3(0.0f, 0.0f, 3.0f), fThrowSpeed, -1.0f, 4.0f,
         false, fThrowSpeed, false, nullptr, nullptr},
        {"a throw from beyond a wall within the reach", 0.0f, Kelto_Vector_3(0.0f, 0.0f, 3.0f), fThrowSpeed, -1.0f,
         1.5f, true, fThrowSpeed, false, "the world hiding the launch point from it;", nullptr},
        {"a grenade's fuse burnt down by its holding", 1.5f, Kelto_Vector_3(0.0f, 0.0f, 0.3f), fThrowSpeed,
         fFuse - 1.5f, 0.0f, false, fThrowSpeed, false, szFUSED, nullptr},
        {"held 4 s, then at a soldier 12 m off, at rest, with no fuse", 4.0f, Kelto_Vector_3(5.0f, -1.3f, -10.8f), 0.0f,
         0.0f, 0.0f, true, fThrowSpeed, false, szPLACED, szFUSED},
        {"a throw at a soldier 13 m off, at rest, with no fuse", 1.5f, Kelto_Vector_3(5.0f, -1.3f, -12.0f), 0.0f, 0.0f,
         0.0f, true, fThrowSpeed, false, szPLACED, szSPEED},
        {"a throw just beyond the reach", 0.0f, Kelto_Vector_3(0.0f, 0.0f, fReach + 0.5f), fThrowSpeed, -1.0f, 0.0f,
         true, fThrowSpeed, false, szPLACED, nullptr},
        {"ten times the throw speed", 0.0f, Kelto_Vector_3(0.0f, 0.0f, 0.3f), fThrowSpeed * 10.0f, -1.0f, 0.0f, false,
         fThrowSpeed, false, szSPEED, nullptr},
        {"a twentieth short of the throw speed", 0.0f, Kelto_Vector_3(0.0f, 0.0f, 0.3f), fThrowSpeed * 0.95f, -1.0f,
         0.0f, false, fThrowSpeed, false, szSPEED, nullptr},
        {"a living holder dropping it at its feet", 0.0f, Kelto_Vector_3(0.0f, 0.0f, 0.0f), 1.0f, -1.0f, 0.0f, false,
         fThrowSpeed, false, szSPEED, nullptr},
        {"half the drop speed", 0.0f, Kelto_Vector_3(0.0f, 0.0f, 0.3f), 0.5f, -1.0f, 0.0f, false, fThrowSpeed, false,
         szSPEED, nullptr},
        {"a fuse a minute long", 0.0f, Kelto_Vector_3(0.0f, 0.0f, 0.3f), fThrowSpeed, 60.0f, 0.0f, false, fThrowSpeed,
         false, szFUSED, nullptr},
        {"a felled holder dropping it", 0.0f, Kelto_Vector_3(0.0f, 0.0f, 0.0f), 1.0f, -1.0f, 0.0f, false, 1.0f, true,
         nullptr, nullptr},
        {"a felled holder throwing it", 0.0f, Kelto_Vector_3(0.0f, 0.0f, 0.3f), fThrowSpeed, -1.0f, 0.0f, false, 1.0f,
         true, szDROP, nullptr},
    };
    // A world whose static part is one wall across the way ahead (+z) at the given z.
    struct WalledWorld : Talmor_ServerActor_World
    {
        f32 fWallZ = 0.0f;
        // Returns the distance along the ray to the wall, or -1 if the ray does not reach it. With
        // the wall 1.5 ahead and a ray of length 3 along z, the result is 1.5; with the wall at 4
        // it lies past the end, and the result is -1. Scaling by the magnitude makes this hold for
        // a direction that is not a unit vector.
        f32 QueryWorld(const Kelto_Vector_3& xFrom, const Kelto_Vector_3& xDirection, f32 fLength) override
        {
            const f32 fMagnitude = xDirection.Magnitude();
            // A ray with no direction, one that does not go towards +z, and one that starts at or
            // behind the wall cannot hit it. Written with a negation, the tests also turn away
            // NaN, and they keep the division below from dividing by 0.
            if (!(fMagnitude > 0.0f) || !(xDirection.z > 0.0f) || xFrom.z >= fWallZ)
                return -1.0f;
            const f32 fAt = (fWallZ - xFrom.z) * fMagnitude / xDirection.z;
            return fAt <= fLength ? fAt : -1.0f;
        }
    } xWalled;
    const s32 iStance = pxHolder->GetStance();
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        // Just the first few reports of a run are written in full, and the cases look for words
        // from the full text, so each case starts with a new allowance.
        Projectile::GetLaunchReportLimiter().Reset();
        Projectile* px = Hold(false);
        ASSERT_NE(px, nullptr);
        ASSERT_FALSE(px->IsLaunched());
        // Steps of 0.05 s: 80 of them for 4 s and 30 for 1.5 s. The 0.01 taken off the end keeps a
        // sum that rounds to just under the target from adding another step.
        for (f32 fHeld = 0.0f; fHeld < x.fHeld - 0.01f; fHeld += 0.05f)
            Step(px);
        // The cases that hold for 4 s go past the 3 s fuse of this blueprint, so they would show a
        // fuse that runs out in the hand.
        ASSERT_FALSE(px->IsLaunched()) << "a held grenade never goes off in the hand";
        // Read after the holding and just before the launch, as this is the place the launch point
        // is measured from and put back to.
        const Kelto_Vector_3 xHand = px->GetPosition();
        Talmor_ProjectileLaunchData xLaunch;
        xLaunch.m_uProjectileGuid = px->GetGuid();
        xLaunch.m_xPosition = xHand + x.xFromHand;
        xLaunch.m_xVelocity = xForward * x.fSpeed;
        xLaunch.m_fFuseTime = x.fFuse < 0.0f ? fFuse : x.fFuse;
        u8 auc[Talmor_ProjectileLaunchData::uSIZE];
        xLaunch.Serialise(auc);
        Kelto_TestAssertCapture xCapture;
        // The wall is placed relative to the hand. A launch 3 m ahead is in front of a wall at 4
        // m, but behind one at 1.5 m, and is then put back at the hand.
        xWalled.fWallZ = xHand.z + x.fWallAhead;
        // Installed just for cases with a wall, and taken out again after the launch. Send still
        // launches through the world fetched at the start, so the wall matters to code that asks
        // for the current world, as the bounding of the launch does.
        if (x.fWallAhead > 0.0f)
            Talmor_ServerActor_World::Set(&xWalled);
        // The holder is felled after it has been given the projectile and raised right after the
        // launch, so the next case can hold one in the usual way.
        pxHolder->SetInitialStance(x.bDown ? Talmor_ServerEntity_Actor::STANCE_INCAPACITATED : iStance);
        Send(TALMOR_MSGID_LAUNCH_PROJECTILE, auc, sizeof(auc));
        pxHolder->SetInitialStance(iStance);
        Talmor_ServerActor_World::Set(nullptr);
        ASSERT_TRUE(px->IsLaunched()) << xCapture.Text();
        EXPECT_NEAR(px->GetFuseTime(), fFuse, 1e-3f) << "always the data's whole fuse";
        const Kelto_Vector_3 xAt = px->GetPosition();
        const Kelto_Vector_3 xExpected = x.bPlacedAtHand ? xHand : xLaunch.m_xPosition;
        // Moving the launch point must be all or nothing: it is either the hand's place or exactly
        // the point that was sent, with nothing in between.
        EXPECT_LT((xAt - xExpected).Magnitude(), 1e-3f) << xAt.x << " " << xAt.y << " " << xAt.z;
        Kelto_Vector_3 xVelocity, xSpin;
        px->GetPhysicsObject()->GetVelocities(xVelocity, xSpin);
        // The tolerance grows with the speed: for a drop at 1 it is 0.0021.
        EXPECT_NEAR(xVelocity.Magnitude(), x.fSpeedAfter, x.fSpeedAfter * 0.002f + 1e-4f);
        // A launch's own way, or the holder's aim (ahead here) for one at rest, is kept.
        EXPECT_NEAR(xVelocity.z, xVelocity.Magnitude(), 1e-3f) << xVelocity.x << " " << xVelocity.y;
        // A launch taken as sent must leave no report about it. A changed one must name the
        // reason, and where two things were out of bounds the report has to name both.
        if (x.szWhy)
            EXPECT_TRUE(xCapture.Has(x.szWhy)) << xCapture.Text();
        else
            EXPECT_FALSE(xCapture.Has("Launch of projectile")) << xCapture.Text();
        if (x.szWhy2)
        {
            EXPECT_TRUE(xCapture.Has(x.szWhy2)) << xCapture.Text();
        }
    }
}
