#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kelto/independent/blueprint/blueprint_test_data.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_los.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/kelto_entityclass_registry.h"
#include "kelto/independent/entity/physicalobject/kelto_applyforcedata.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/entity/damage/talmor_bulletcamclaims.h"
#include "project/talmor/game/independent/entity/damage/talmor_entitydamage.h"
#include "project/talmor/game/independent/entity/damage/talmor_entitydamage_world.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_serverentity_physicalobject.h"
#include "project/talmor/game/independent/entity/damage/talmor_hitclaimbounds.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo.h"
#include "project/talmor/game/independent/inventory/groups/talmor_inventorygroup_weapons.h"
#include "project/talmor/game/independent/inventory/items/talmor_inventoryitem_projectile.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_inventoryweapon_rangedweapon.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_group.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo_stats.h"
#include "project/talmor/game/independent/network/talmor_message_compression.h"
#include "project/talmor/game/independent/multiplayer/talmor_multiplayer_game.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "project/talmor/game/independent/network/talmor_server.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_physicsenvironment.h"
#include "tests/project/talmor/game/independent/network/talmor_server_playerinfos_double.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"

using namespace kelto_network_test;

namespace
{
const u32 ENTITYDAMAGE_SERVER_BASE = Talmor_MessageCompression::DAMAGETYPE_BASE_BLUEPRINT;
const u32 ENTITYDAMAGE_SERVER_EXPLOSIVE = 0x22;
const u32 ENTITYDAMAGE_SERVER_GRENADE = 0x33;
const u32 ENTITYDAMAGE_SERVER_BULLET = 0x44;
const u32 RESPONSE_EXPLOSIVE = 0x501;
const u32 RESPONSE_BOTH = 0x502;
const u32 RESPONSE_NONE = 0x503;
const u32 ATTACKER = 20900;
// An object's blueprint that names the explosive response: its damage reads the damage type.
const u32 VICTIM_BLUEPRINT_TYPE = 0x7A10;
const u32 VICTIM_READS_TYPES = 0x7A11;
// Items of the level: a rifle whose rounds stop at walls, one whose rounds pass through, and a
// grenade whose blast is the level's largest.
const u32 ITEM_RIFLE = 0x9001;
const u32 ITEM_PIERCER = 0x9002;
const u32 ITEM_GRENADE = 0x9003;
// A gun of 2 rounds a second that fires bursts of up to 3.
const u32 ITEM_BURSTER = 0x9004;
// A heavy gun, of ten times the rifle's damage a round.
const u32 ITEM_HEAVY = 0x9007;
// A thrown item that names no damage and no radii, and a gun of explosive rounds of 80 within
// 1 m, none beyond 4 m (as its shot sends them: values 1 and 2), with a magazine of 2.
const u32 ITEM_DUD = 0x9005;
const u32 ITEM_SHELLER = 0x9006;
const f32 SHELL_DAMAGE = 80.0f;
// The magazine of the other guns: enough for every case's claims.
const s32 MAGAZINE = 1000;
const f32 RIFLE_DAMAGE = 40.0f;
const f32 HEAVY_DAMAGE = 400.0f;
const f32 GRENADE_DAMAGE = 150.0f;
// Wider than the 10 m within which a thrown item that names no radius bursts.
const f32 GRENADE_RADIUS = 12.0f;

TestParam FloatKeyed(u32 uKey, f32 f)
{
    u32 u;
    std::memcpy(&u, &f, 4);
    return {uKey, 0, 1, u, ""};
}
TestParam BoolKeyed(u32 uKey, bool b) { return {uKey, 0, 2, b ? 1u : 0u, ""}; }
TestParam IntKeyedParam(u32 uKey, s32 i) { return {uKey, 0, 0, static_cast<u32>(i), ""}; }

// A victim of the radial damage: a sphere of radius 1 at its centre; it records what it is handed.
class Victim : public Talmor_ServerEntity_PhysicalObject
{
public:
    Victim(u32 uGuid, const Kelto_Vector_3& xCentre)
        : Kelto_Entity_Server(KeltoEntityClass_PhysicalObject, uGuid),
          Kelto_ServerEntity_PhysicalObject(KeltoEntityClass_PhysicalObject, uGuid, false),
          Talmor_ServerEntity_PhysicalObject(KeltoEntityClass_PhysicalObject, uGuid, false), m_xCentre(xCentre)
    {
        SetDestructible(true);
        SetMaxHealth(100.0f);
        SetHealth(100.0f);
    }
    bool GetBoundingSphere(Kelto_Vector_3& rxCentre, f32& rfRadius) override
    {
        rxCentre = m_xCentre;
        rfRadius = 1.0f;
        return true;
    }
    bool IsPlayerControlled() const override { return m_bPlayer; }
    void ApplyDamage(const Talmor_PhysicalObject_DamageRequest& xRequest, bool, bool) override
    {
        m_axRequests.push_back(xRequest);
        // One reaction, run once.
        if (m_fnOnDamage)
        {
            std::function<void()> fnReaction = std::move(m_fnOnDamage);
            m_fnOnDamage = nullptr;
            fnReaction();
        }
    }
    Kelto_Vector_3 m_xCentre;
    bool m_bPlayer = false;
    std::vector<Talmor_PhysicalObject_DamageRequest> m_axRequests;
    std::function<void()> m_fnOnDamage;
};

// The world around the blast as a test lays it out.
class WorldDouble : public Talmor_EntityDamage_World
{
public:
    void QueryWorld(const Kelto_LOS_InputData& xInput, Kelto_LOS_Result& rxResult) override
    {
        m_axRays.push_back(xInput);
        if (m_bRealWorld)
            return Talmor_EntityDamage_World::QueryWorld(xInput, rxResult);
        rxResult.Initialise(xInput.m_fInitialMaximumRange);
        if (m_fWallDistance < xInput.m_fInitialMaximumRange)
        {
            rxResult.m_bHitWorld = true;
            rxResult.m_fDistanceToIntersection = m_fWallDistance;
            rxResult.m_xNormal = xInput.m_xDirection * -1.0f;
        }
    }
    // Rays towards a hidden point are blocked by the world.
    void QueryLineOfSight(const Kelto_LOS_InputData& xInput, Kelto_LOS_Result& rxResult) override
    {
        rxResult.Initialise(xInput.m_fInitialMaximumRange);
        for (const Kelto_Vector_3& xHidden : m_axHiddenPoints)
        {
            Kelto_Vector_3 xTo = xHidden - xInput.m_xStart;
            xTo.Normalise();
            if ((xTo - xInput.m_xDirection).MagnitudeSquared() < 1e-6f)
                rxResult.m_bHitWorld = true;
        }
    }
    bool HasRenderable(u32 uGuid) override { return uGuid == m_uRenderable; }
    bool RayTestRenderable(u32, const Kelto_LOS_InputData&, Kelto_LOS_Result&) override { return false; }
    void QueryBodies(const Kelto_Bounding_Box& xBox, Talmor_EntityDamage_BodySink& rxSink) override
    {
        m_axBoxes.push_back(xBox);
        for (u32 uGuid : m_auBodies)
            if (!rxSink.TakeBody({uGuid, Kelto_Vector_3(0.0f, 0.0f, 0.0f), 1.0f, -1}))
                break;
        if (m_fnOnQuery)
            m_fnOnQuery();
    }
    u32 GetNumActors() override { return static_cast<u32>(m_apxActors.size()); }
    Talmor_ServerEntity_PhysicalObject* GetActor(u32 u) override { return m_apxActors[u]; }
    bool IsActor(u32 uGuid) override
    {
        for (Victim* px : m_apxActors)
            if (px->GetGuid() == uGuid)
                return true;
        return false;
    }
    bool GetStateFlag5(u32) override { return true; }
    bool GetTargetPoint(u32, Kelto_Vector_3& rx) override
    {
        rx = m_xTargetPoint;
        return true;
    }
    bool GetSecondTargetPoint(u32, Kelto_Vector_3& rx) override
    {
        rx = m_xSecondPoint;
        return true;
    }
    u32 GetNumTraps() override { return static_cast<u32>(m_apxTraps.size()); }
    Talmor_ServerEntity_PhysicalObject* GetTrap(u32 u) override { return m_apxTraps[u]; }
    bool IsTrapInBox(u32, const Kelto_Bounding_Box&) override { return true; }

    // The part every hit's line meets on the victim's twin (-1: none).
    s32 FindStruckPart(u32, const Kelto_Vector_3&, const Kelto_Vector_3&, const Kelto_Vector_3&) override
    {
        return m_iStruckPart;
    }
    f32 m_fWallDistance = 1e30f;
    s32 m_iStruckPart = -1;
    // The static world's rays meet the level the physics holds instead.
    bool m_bRealWorld = false;
    std::vector<Kelto_LOS_InputData> m_axRays;
    std::vector<Kelto_Bounding_Box> m_axBoxes;
    std::vector<Kelto_Vector_3> m_axHiddenPoints;
    std::vector<u32> m_auBodies;
    std::vector<Victim*> m_apxActors;
    std::vector<Victim*> m_apxTraps;
    u32 m_uRenderable = 0;
    Kelto_Vector_3 m_xTargetPoint = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Kelto_Vector_3 m_xSecondPoint = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    std::function<void()> m_fnOnQuery;
};

class DamageServerTest : public NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        ASSERT_TRUE(StartServer(false, 1));
        Kelto_Blueprint_System::Reset();
        Talmor_Settings::ResetState();
        const TestType xTypes = {Talmor_EntityDamage::uDAMAGETYPE_BLUEPRINT_TYPE,
                                 {{ENTITYDAMAGE_SERVER_BASE, ENTITYDAMAGE_SERVER_BASE, 0, {}},
                                  {ENTITYDAMAGE_SERVER_EXPLOSIVE, ENTITYDAMAGE_SERVER_EXPLOSIVE, ENTITYDAMAGE_SERVER_BASE, {}},
                                  {ENTITYDAMAGE_SERVER_GRENADE, ENTITYDAMAGE_SERVER_GRENADE, ENTITYDAMAGE_SERVER_EXPLOSIVE, {BoolKeyed(0xE2AF55FBu, true)}},
                                  {ENTITYDAMAGE_SERVER_BULLET, ENTITYDAMAGE_SERVER_BULLET, ENTITYDAMAGE_SERVER_BASE, {}}}};
        const TestType xResponses = {Talmor_EntityDamage::uRESPONSE_BLUEPRINT_TYPE,
                                     {{RESPONSE_EXPLOSIVE, RESPONSE_EXPLOSIVE, 0, {FloatKeyed(ENTITYDAMAGE_SERVER_EXPLOSIVE, 2.0f)}},
                                      {RESPONSE_BOTH, RESPONSE_BOTH, 0,
                                       {FloatKeyed(ENTITYDAMAGE_SERVER_EXPLOSIVE, 2.0f), FloatKeyed(ENTITYDAMAGE_SERVER_GRENADE, 0.25f)}},
                                      {RESPONSE_NONE, RESPONSE_NONE, 0, {FloatKeyed(ENTITYDAMAGE_SERVER_BULLET, 3.0f)}}}};
        const TestType xAIDifficulty = {0xE3B31B2Cu, {{0x601, 0x601, 0, {FloatKeyed(0xFA77F999u, 0.5f)}}}};
        const TestType xWeaponDifficulty = {0x7699AF20u, {{0x602, 0x602, 0, {FloatKeyed(0x45B49973u, 3.0f)}}}};
        const TestType xForces = {Kelto_ApplyForceData::uFORCES_TYPE_HASH,
                                  {{0x701, 0x701, 0, {{0x00018075u, 0, 3, 0xEFEC7, ""}}}}};
        const TestType xWeapons = {Talmor_InventoryWeapon_RangedWeapon::uWEAPON_BLUEPRINT_TYPE,
                                   {{ITEM_RIFLE, ITEM_RIFLE, 0, {FloatKeyed(0xB02E8B6Fu, RIFLE_DAMAGE), IntKeyedParam(0x1DFDA195u, MAGAZINE)}},
                                    {ITEM_PIERCER, ITEM_PIERCER, 0,
                                     {FloatKeyed(0xB02E8B6Fu, RIFLE_DAMAGE), FloatKeyed(0x0FB40045u, 2.0f), IntKeyedParam(0x1DFDA195u, MAGAZINE)}},
                                    {ITEM_HEAVY, ITEM_HEAVY, 0, {FloatKeyed(0xB02E8B6Fu, HEAVY_DAMAGE), IntKeyedParam(0x1DFDA195u, MAGAZINE)}},
                                    {ITEM_BURSTER, ITEM_BURSTER, 0,
                                     {FloatKeyed(0xB02E8B6Fu, RIFLE_DAMAGE), FloatKeyed(0xAAB7656Du, 2.0f), IntKeyedParam(0x0A876B17u, 3),
                                      IntKeyedParam(0x1DFDA195u, MAGAZINE)}},
                                    {ITEM_SHELLER, ITEM_SHELLER, 0,
                                     {FloatKeyed(0xB02E8B6Fu, RIFLE_DAMAGE), IntKeyedParam(0x1DFDA195u, 2),
                                      FloatKeyed(0x3E470834u, SHELL_DAMAGE), FloatKeyed(0x66D5678Cu, 1.0f), FloatKeyed(0xEAE512D6u, 4.0f)}}}};
        const TestType xItems = {Talmor_Inventory_Item::uITEM_BLUEPRINT_TYPE,
                                 {{ITEM_GRENADE, ITEM_GRENADE, 0,
                                   {FloatKeyed(0x3E470834u, GRENADE_DAMAGE), FloatKeyed(0xEAE512D6u, 2.0f),
                                    FloatKeyed(0x5C3EDFA5u, GRENADE_RADIUS)}},
                                  {ITEM_DUD, ITEM_DUD, 0, {}}}};
        const TestType xVictims = {VICTIM_BLUEPRINT_TYPE,
                                   {{VICTIM_READS_TYPES, VICTIM_READS_TYPES, 0,
                                     {{Talmor_EntityDamage::uRESPONSE_BLUEPRINT_TYPE, 0, 3, RESPONSE_EXPLOSIVE, ""}}}}};
        LoadTestBody(WriteTestBody(3, false, {xTypes, xResponses, xAIDifficulty, xWeaponDifficulty, xForces, xWeapons, xItems,
                                              xVictims}),
                     false);
        Talmor_EntityDamage_World::Set(&m_xWorld);
        Talmor_HitClaimBounds::ForgetClaims();
    }
    void TearDown() override
    {
        Talmor_HitClaimBounds::ForgetClaims();
        Talmor_EntityDamage_World::Set(nullptr);
        for (Victim* px : m_apxVictims)
        {
            px->PreDestructionShutdown();
            delete px;
        }
        Talmor_Settings::ResetState();
        NetworkFixture::TearDown();
        Kelto_Blueprint_System::Shutdown();
    }
    // The actor holds one ranged weapon of the item among its weapons, in hand when it had none in hand
    // there yet, as a loadout brings out its first gun.
    static Talmor_InventoryWeapon_RangedWeapon* Arm(Talmor_ServerEntity_Actor& rxActor, u32 uItem)
    {
        Talmor_Inventory_Group* pxGroup = rxActor.GetInventory()->GetGroup(Talmor_Inventory_System::uGROUP_WEAPON);
        if (!pxGroup)
            pxGroup = new Talmor_Inventory_Group(rxActor.GetInventory(), Talmor_Inventory_System::uGROUP_WEAPON,
                                                 Talmor_Inventory_Group::KIND_WEAPONS);
        Talmor_InventoryWeapon_RangedWeapon* pxGun = Talmor_InventoryWeapon_RangedWeapon::Create(pxGroup, uItem);
        if (pxGun && !pxGroup->GetCurrentItem())
            TakeInHand(rxActor, uItem);
        return pxGun;
    }
    // The actor's weapons switch at once to the gun of the item, as its client's instant switch tells them.
    static void TakeInHand(Talmor_ServerEntity_Actor& rxActor, u32 uItem)
    {
        Talmor_Inventory_Group* pxGroup = rxActor.GetInventory()->GetGroup(Talmor_Inventory_System::uGROUP_WEAPON);
        ASSERT_NE(pxGroup, nullptr);
        ASSERT_TRUE(pxGroup->SetCurrentItem(uItem, true, false, false));
        ASSERT_EQ(pxGroup->GetCurrentItemHash(), uItem);
    }
    // The actor holds a thrown item of the kind, uCount of it.
    static Talmor_Inventory_Item* GiveThrown(Talmor_ServerEntity_Actor& rxActor, u32 uItem, u32 uCount)
    {
        Talmor_Inventory_Group* pxGroup = new Talmor_Inventory_Group(rxActor.GetInventory(), 0x8888u + uItem, 0);
        Talmor_Inventory_Item* pxItem = Talmor_InventoryItem_Projectile::Create(pxGroup, uItem);
        pxItem->SetQuantity(uCount);
        return pxItem;
    }
    Victim* AddVictim(u32 uGuid, const Kelto_Vector_3& xCentre)
    {
        Victim* px = new Victim(uGuid, xCentre);
        m_apxVictims.push_back(px);
        return px;
    }
    // A level's radial force of that damage: full within 3 m, none past 9 m, an explosive's.
    static Kelto_ApplyForceData LevelForce(f32 fDamageNear)
    {
        Kelto_ApplyForceData x;
        x.m_fDamageNear = fDamageNear;
        x.m_fNearDistance = 3.0f;
        x.m_fFarDistance = 9.0f;
        x.m_fForceNear = 12.0f;
        x.m_uDamageType = ENTITYDAMAGE_SERVER_EXPLOSIVE;
        x.m_uBlueprint = 0x701;
        return x;
    }
    static Talmor_EntityDamage_RequestRadial Blast(f32 fInner, f32 fOuter)
    {
        Talmor_EntityDamage_RequestRadial x;
        x.m_uDamageTypeHash = ENTITYDAMAGE_SERVER_EXPLOSIVE;
        x.m_pxItemBlueprint = nullptr;
        x.m_uAttackerGuid = ATTACKER;
        x.m_uInstigatorGuid = KELTO_GUID_UNREGISTERED;
        x.m_uSequenceId = 0;
        x.m_fDamage = 100.0f;
        x.m_fTime = 0.0f;
        x.m_uWeaponHash = 0;
        x.m_fImpulse = 40.0f;
        x.m_uIgnoreGuid = KELTO_GUID_UNREGISTERED;
        x.m_uCollisionEffectHash = 0;
        x.m_fRadiusFor100PercentDamage = fInner;
        x.m_fRadiusFor0PercentDamage = fOuter;
        x.m_bRequireLineOfSight = true;
        x.m_xCentre = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        return x;
    }

    WorldDouble m_xWorld;
    std::vector<Victim*> m_apxVictims;
};

// Claims from another machine: machine 1 joins the server; its player plays an actor at the origin,
// which each test arms, and the partner's actor, a sphere of radius 1, stands 20 m along x.
class RemoteClaimTest : public DamageServerTest
{
protected:
    static constexpr u32 PLAYER = 1002;
    static constexpr u32 ACTOR = 30500;

    void SetUp() override
    {
        DamageServerTest::SetUp();
        if (HasFatalFailure())
            return;
        Kelto_Network::Shutdown();
        ASSERT_TRUE(StartServer(true));
        {
            Kelto_TestAssertCapture xQuiet;
            ASSERT_EQ(Kelto_Network::AddMachine(1), 1);
            Kelto_Network::AddPlayerToMachine(PLAYER, 1);
        }
        m_xInfos.m_xInfos[PLAYER].uActor = ACTOR;
        m_xInfos.m_auOrder.push_back(PLAYER);
        Talmor_Server::SetPlayerInfos(&m_xInfos);
        Talmor_ServerEntity_Actor::Create(ACTOR);
        m_pxActor = Talmor_ServerEntity_Actor::FindByGUID(ACTOR);
        ASSERT_NE(m_pxActor, nullptr);
        m_pxActor->SetPosition(Kelto_Vector_3(0.0f, 0.0f, 0.0f));
        m_pxPartner = AddVictim(30000, Kelto_Vector_3(20.0f, 0.0f, 0.0f));
        m_pxPartner->m_bPlayer = true;
    }
    void TearDown() override
    {
        Talmor_Server::SetPlayerInfos(nullptr);
        DamageServerTest::TearDown();
    }

    // The hit claim as the player's machine (machine 1) sends it, handled by the victim.
    static void ClaimHitOn(Victim* pxVictim, const Talmor_EntityDamage_RequestVictim& xRequest)
    {
        Talmor_EntityDamage_Message_RequestVictim xWriter;
        xWriter.WriteRecord(xRequest);
        Kelto_Message* pxMessage =
            Kelto_Network::AllocateMessage(xWriter.GetMessageID(), xWriter.GetDataSize(), 0, xWriter.GetData());
        pxMessage->SetFromGuid(PLAYER);
        pxMessage->SetReceivedFrom(1);
        pxVictim->HandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
    }

    talmor_server_test::PlayerInfosDouble m_xInfos;
    Talmor_ServerEntity_Actor* m_pxActor = nullptr;
    Victim* m_pxPartner = nullptr;
};
} // namespace

TEST_F(DamageServerTest, MultipliersFollowTheTypesFamily)
{
    const struct
    {
        u32 uResponse;
        u32 uType;
        f32 fMultiplier;
    } axCases[] = {
        {RESPONSE_EXPLOSIVE, ENTITYDAMAGE_SERVER_GRENADE, 2.0f},  // the parent's value reaches the child
        {RESPONSE_EXPLOSIVE, ENTITYDAMAGE_SERVER_EXPLOSIVE, 2.0f},
        {RESPONSE_BOTH, ENTITYDAMAGE_SERVER_GRENADE, 0.25f},      // the nearest level wins
        {RESPONSE_NONE, ENTITYDAMAGE_SERVER_GRENADE, 1.0f},       // nothing for the family
        {0x999, ENTITYDAMAGE_SERVER_GRENADE, 1.0f},               // no response blueprint
        {RESPONSE_EXPLOSIVE, ENTITYDAMAGE_SERVER_BULLET, 1.0f},
    };
    for (const auto& x : axCases)
        EXPECT_FLOAT_EQ(Talmor_EntityDamage::GetDamageMultiplier(x.uResponse, x.uType), x.fMultiplier)
            << std::hex << x.uResponse << " " << x.uType;
    Kelto_TestAssertCapture xCapture;
    EXPECT_FLOAT_EQ(Talmor_EntityDamage::GetDamageMultiplier(RESPONSE_EXPLOSIVE, 0x77), 0.0f);
    EXPECT_TRUE(xCapture.Has("unknown damage type 0x00000077 - zeroing damage"));
}

TEST_F(DamageServerTest, RadialDamageFallsOffBetweenTheRadii)
{
    const struct
    {
        f32 fInner;
        f32 fOuter;
        f32 fCentreDistance;
        bool bHit;
        f32 fDamage;
    } axCases[] = {
        {2.0f, 8.0f, 3.0f, true, 100.0f},  // effective distance at the 100 % radius
        {2.0f, 8.0f, 6.0f, true, 50.0f},   // halfway
        {2.0f, 8.0f, 1.5f, true, 100.0f},  // inside
        {2.0f, 8.0f, 9.0f, false, 0.0f},   // at the 0 % radius
        {4.0f, 4.0f, 4.5f, true, 100.0f},  // equal radii: full inside
        {4.0f, 4.0f, 5.0f, false, 0.0f},   // and nothing at them
        {0.0f, 0.0f, 0.5f, true, 100.0f},  // no radius: only a sphere around the centre
        {0.0f, 0.0f, 1.0f, false, 0.0f},
    };
    for (const auto& x : axCases)
    {
        Victim* pxVictim = AddVictim(21000 + static_cast<u32>(m_apxVictims.size()), Kelto_Vector_3(x.fCentreDistance, 0.0f, 0.0f));
        m_xWorld.m_auBodies = {pxVictim->GetGuid()};
        Talmor_EntityDamage_RequestRadial xBlast = Blast(x.fInner, x.fOuter);
        EXPECT_EQ(xBlast.Apply(), x.bHit) << x.fCentreDistance;
        ASSERT_EQ(pxVictim->m_axRequests.size(), x.bHit ? 1u : 0u) << x.fCentreDistance;
        if (!x.bHit)
            continue;
        const Talmor_PhysicalObject_DamageRequest& xRequest = pxVictim->m_axRequests[0];
        EXPECT_NEAR(xRequest.m_fAmount, x.fDamage, 1e-3f) << x.fCentreDistance;
        EXPECT_NEAR(xRequest.m_fImpulse, 40.0f * x.fDamage / 100.0f, 1e-3f);
        EXPECT_EQ(xRequest.m_uAttackerGuid, ATTACKER);
        EXPECT_EQ(xRequest.m_xDirection.x, 1.0f);
        EXPECT_EQ(xRequest.m_xSecondVector.x, -1.0f);
        EXPECT_EQ(xRequest.m_iHitPart, -1);
    }

    // A 0 % radius below the 100 % radius does nothing.
    Victim* pxNear = AddVictim(21100, Kelto_Vector_3(1.0f, 0.0f, 0.0f));
    m_xWorld.m_auBodies = {pxNear->GetGuid()};
    Kelto_TestAssertCapture xCapture;
    Talmor_EntityDamage_RequestRadial xBad = Blast(8.0f, 2.0f);
    EXPECT_FALSE(xBad.Apply());
    EXPECT_TRUE(pxNear->m_axRequests.empty());
    EXPECT_TRUE(xCapture.Has("Bad radius values - 100% = 8.000 -> 0% = 2.000, ignoring damage."));
    // A client's claim can carry such values: a note, never an assertion report.
    EXPECT_EQ(xCapture.Count("Bad radius values"), 0u);

    // Numbers that are not numbers reach nothing.
    const f32 fNaN = std::nanf("");
    const f32 fInfinity = 1.0f / 0.0f;
    for (int iCase = 0; iCase < 3; ++iCase)
    {
        Talmor_EntityDamage_RequestRadial xOdd = Blast(2.0f, 8.0f);
        if (iCase == 0)
            xOdd.m_fRadiusFor0PercentDamage = fNaN;
        else if (iCase == 1)
            xOdd.m_fRadiusFor100PercentDamage = fNaN;
        else
            xOdd.m_xCentre.y = fInfinity;
        Kelto_TestAssertCapture xOddCapture;
        EXPECT_FALSE(xOdd.Apply()) << iCase;
        EXPECT_TRUE(xOddCapture.Has("that is not a number; ignoring damage.")) << iCase;
        EXPECT_EQ(xOddCapture.Count("that is not a number"), 0u) << iCase;
    }
    EXPECT_TRUE(pxNear->m_axRequests.empty());

    // A victim centred on the blast is pushed down.
    Victim* pxOnTop = AddVictim(21101, Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    m_xWorld.m_auBodies = {pxOnTop->GetGuid()};
    Talmor_EntityDamage_RequestRadial xCentred = Blast(2.0f, 8.0f);
    EXPECT_TRUE(xCentred.Apply());
    ASSERT_EQ(pxOnTop->m_axRequests.size(), 1u);
    EXPECT_EQ(pxOnTop->m_axRequests[0].m_xDirection.y, -1.0f);
    EXPECT_EQ(pxOnTop->m_axRequests[0].m_xDirection.x, 0.0f);
    EXPECT_FLOAT_EQ(pxOnTop->m_axRequests[0].m_fAmount, 100.0f);
}

TEST_F(DamageServerTest, EnvironmentRaysAndTheSearchBox)
{
    for (f32 fOuter : {0.0f, 6.0f})
    {
        m_xWorld.m_axRays.clear();
        m_xWorld.m_axBoxes.clear();
        Talmor_EntityDamage_RequestRadial xBlast = Blast(0.0f, fOuter);
        xBlast.m_xCentre = Kelto_Vector_3(1.0f, 2.0f, 3.0f);
        xBlast.m_uIgnoreGuid = fOuter > 0.0f ? 20777u : KELTO_GUID_UNREGISTERED;
        EXPECT_FALSE(xBlast.Apply());
        ASSERT_EQ(m_xWorld.m_axRays.size(), 6u);
        const Kelto_Vector_3 axDirections[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
        for (u32 i = 0; i < 6; ++i)
        {
            const Kelto_LOS_InputData& xRay = m_xWorld.m_axRays[i];
            EXPECT_FLOAT_EQ(xRay.m_fInitialMaximumRange, fOuter > 0.0f ? 3.0f : 0.2f);
            EXPECT_EQ(xRay.m_xDirection.x, axDirections[i].x);
            EXPECT_EQ(xRay.m_xDirection.y, axDirections[i].y);
            EXPECT_EQ(xRay.m_xDirection.z, axDirections[i].z);
            EXPECT_EQ(xRay.m_uEntityToIgnore, fOuter > 0.0f ? 20777u : 0u);
        }
        ASSERT_EQ(m_xWorld.m_axBoxes.size(), 1u);
        EXPECT_FLOAT_EQ(m_xWorld.m_axBoxes[0].MinX, 1.0f - fOuter);
        EXPECT_FLOAT_EQ(m_xWorld.m_axBoxes[0].MaxZ, 3.0f + fOuter);
    }

    // A wall within reach: six environment hits go to every client machine, none counts as damage.
    Events().clear();
    m_xWorld.m_fWallDistance = 1.0f;
    Talmor_EntityDamage_RequestRadial xBlast = Blast(0.0f, 6.0f);
    EXPECT_FALSE(xBlast.Apply());
    Frame(0.05);
    u32 uEnvironment = 0;
    for (const std::string& s : Events())
        if (s == "client-handler " + std::to_string(TALMOR_MSGID_ENTITYDAMAGE_APPLY_TO_ENVIRONMENT) + " to 1")
            ++uEnvironment;
    EXPECT_EQ(uEnvironment, 6u);
}

TEST_F(DamageServerTest, CoverHalvesActorsAndStopsEverythingElse)
{
    const Kelto_Vector_3 xHead(5.0f, -1.0f, 0.0f);
    const Kelto_Vector_3 xChest(5.0f, 0.0f, 0.0f);
    m_xWorld.m_xTargetPoint = xHead;
    m_xWorld.m_xSecondPoint = xChest;
    const struct
    {
        bool bActor;
        bool bHeadHidden;
        bool bChestHidden;
        bool bRequireSight;
        u32 uRequests;
        f32 fFactor;
    } axCases[] = {
        {true, true, false, true, 1, 1.0f},   // the second point is in sight
        {true, true, true, true, 1, 0.5f},    // both hidden: half damage and impulse
        {true, false, true, true, 1, 1.0f},
        {false, true, false, true, 0, 0.0f},  // anything else behind cover takes nothing
        {false, true, false, false, 1, 1.0f}, // unless no sight is needed
    };
    for (const auto& x : axCases)
    {
        Victim* pxVictim = AddVictim(22000 + static_cast<u32>(m_apxVictims.size()), Kelto_Vector_3(4.0f, 0.0f, 0.0f));
        m_xWorld.m_uRenderable = pxVictim->GetGuid();
        m_xWorld.m_apxActors.clear();
        m_xWorld.m_auBodies.clear();
        if (x.bActor)
            m_xWorld.m_apxActors.push_back(pxVictim);
        else
            m_xWorld.m_auBodies.push_back(pxVictim->GetGuid());
        m_xWorld.m_axHiddenPoints.clear();
        if (x.bHeadHidden)
            m_xWorld.m_axHiddenPoints.push_back(x.bActor ? xHead : pxVictim->m_xCentre);
        if (x.bChestHidden)
            m_xWorld.m_axHiddenPoints.push_back(xChest);
        Talmor_EntityDamage_RequestRadial xBlast = Blast(10.0f, 20.0f);
        xBlast.m_bRequireLineOfSight = x.bRequireSight;
        EXPECT_EQ(xBlast.Apply(), x.uRequests != 0);
        ASSERT_EQ(pxVictim->m_axRequests.size(), x.uRequests) << x.bActor << x.bHeadHidden << x.bChestHidden;
        if (x.uRequests)
        {
            EXPECT_FLOAT_EQ(pxVictim->m_axRequests[0].m_fAmount, 100.0f * x.fFactor);
            EXPECT_FLOAT_EQ(pxVictim->m_axRequests[0].m_fImpulse, 40.0f * x.fFactor);
        }
    }
}

TEST_F(DamageServerTest, TheIgnoredGuidTrapsAndTheResultLimit)
{
    Victim* pxIgnored = AddVictim(23000, Kelto_Vector_3(1.0f, 0.0f, 0.0f));
    Victim* pxTrap = AddVictim(23001, Kelto_Vector_3(0.0f, 1.0f, 0.0f));
    m_xWorld.m_apxActors = {pxIgnored};
    m_xWorld.m_auBodies = {pxIgnored->GetGuid()};
    m_xWorld.m_apxTraps = {pxIgnored, pxTrap};
    Talmor_EntityDamage_RequestRadial xBlast = Blast(2.0f, 8.0f);
    xBlast.m_uIgnoreGuid = pxIgnored->GetGuid();
    // Only traps were damaged: that does not count.
    EXPECT_FALSE(xBlast.Apply());
    EXPECT_EQ(pxIgnored->m_axRequests.size(), 1u);
    EXPECT_EQ(pxTrap->m_axRequests.size(), 1u);

    // Every body is an entry of its own, up to 64.
    m_xWorld.m_apxActors.clear();
    m_xWorld.m_apxTraps.clear();
    Victim* pxMany = AddVictim(23002, Kelto_Vector_3(1.0f, 0.0f, 0.0f));
    m_xWorld.m_auBodies.assign(70, pxMany->GetGuid());
    Kelto_TestAssertCapture xCapture;
    Talmor_EntityDamage_RequestRadial xMany = Blast(2.0f, 8.0f);
    EXPECT_TRUE(xMany.Apply());
    EXPECT_EQ(pxMany->m_axRequests.size(), 64u);
    EXPECT_TRUE(xCapture.Has("Too many physics results returned by query. Ignoring the rest."));
}

TEST_F(DamageServerTest, BodiesTheSkipRulesPassOverTakeNoPlaceInTheResults)
{
    // 300 bodies of no entity, then 70 of one victim: the skipped ones are not counted against
    // the 64 places, so the victim's bodies fill them and the rest is reported.
    Victim* pxVictim = AddVictim(23010, Kelto_Vector_3(1.0f, 0.0f, 0.0f));
    m_xWorld.m_auBodies.assign(300, KELTO_GUID_UNREGISTERED);
    m_xWorld.m_auBodies.insert(m_xWorld.m_auBodies.end(), 70, pxVictim->GetGuid());
    Kelto_TestAssertCapture xCapture;
    Talmor_EntityDamage_RequestRadial xBlast = Blast(2.0f, 8.0f);
    EXPECT_TRUE(xBlast.Apply());
    EXPECT_EQ(pxVictim->m_axRequests.size(), 64u);
    EXPECT_TRUE(xCapture.Has("Too many physics results returned by query. Ignoring the rest."));
}

TEST_F(DamageServerTest, AVictimsReactionMayStartAnotherBlast)
{
    Victim* pxFirst = AddVictim(24000, Kelto_Vector_3(1.0f, 0.0f, 0.0f));
    Victim* pxSecond = AddVictim(24001, Kelto_Vector_3(-1.0f, 0.0f, 0.0f));
    Victim* pxInner = AddVictim(24002, Kelto_Vector_3(0.0f, 1.0f, 0.0f));
    m_xWorld.m_auBodies = {pxFirst->GetGuid(), pxSecond->GetGuid()};
    // The first victim explodes: its blast finds only the third object.
    pxFirst->m_fnOnDamage = [&]() {
        m_xWorld.m_auBodies = {pxInner->GetGuid()};
        Talmor_EntityDamage_RequestRadial xChain = Blast(2.0f, 8.0f);
        EXPECT_TRUE(xChain.Apply());
    };
    Talmor_EntityDamage_RequestRadial xBlast = Blast(2.0f, 8.0f);
    EXPECT_TRUE(xBlast.Apply());
    EXPECT_EQ(pxFirst->m_axRequests.size(), 1u);
    EXPECT_EQ(pxSecond->m_axRequests.size(), 1u);
    EXPECT_EQ(pxInner->m_axRequests.size(), 1u);
}

TEST_F(DamageServerTest, PlayersTakeTheDifficultysShare)
{
    const u32 PLAYER = 1001;
    Talmor_Settings::SetAIDifficulty(0x601);
    Talmor_Settings::SetWeaponDifficulty(0x602);
    const struct
    {
        bool bPlayer;
        u32 uInstigator;
        bool bCompetitive;
        f32 fDamage;
    } axCases[] = {
        {false, KELTO_GUID_UNREGISTERED, false, 100.0f},  // an AI victim keeps its damage
        {true, KELTO_GUID_UNREGISTERED, false, 50.0f},    // no instigating player: the AI difficulty
        {true, 21999, false, 50.0f},                      // nor is an unknown GUID a player
        {true, PLAYER, false, 300.0f},                    // a player's blast: the weapon difficulty
        {true, PLAYER, true, 100.0f},                     // but not between players in a competitive game
    };
    // A player (whose info names no actor) set off the blasts of the last cases.
    Talmor_ServerEntity_PlayerInfo* pxInfo =
        Talmor_ServerEntity_PlayerInfo::Create(PLAYER, *Talmor_PlayerInfo_Stats::FindOrCreate(PLAYER), false);
    ASSERT_NE(pxInfo, nullptr);
    Talmor_Settings::SetIsSinglePlayer(false);
    for (const auto& x : axCases)
    {
        Victim* pxVictim = AddVictim(25000 + static_cast<u32>(m_apxVictims.size()), Kelto_Vector_3(1.0f, 0.0f, 0.0f));
        pxVictim->m_bPlayer = x.bPlayer;
        m_xWorld.m_auBodies = {pxVictim->GetGuid()};
        Talmor_Settings::SetCompetitiveLevel(x.bCompetitive);
        Talmor_EntityDamage_RequestRadial xBlast = Blast(2.0f, 8.0f);
        xBlast.m_uInstigatorGuid = x.uInstigator;
        EXPECT_TRUE(xBlast.Apply());
        ASSERT_EQ(pxVictim->m_axRequests.size(), 1u);
        EXPECT_FLOAT_EQ(pxVictim->m_axRequests[0].m_fAmount, x.fDamage)
            << x.bPlayer << " " << x.uInstigator << " " << x.bCompetitive;
    }
    pxInfo->PreDestructionShutdown();
    delete pxInfo;
    Talmor_PlayerInfo_Stats::DestroyAll();
}

TEST_F(DamageServerTest, VictimRequestsTakeTheVictimsMultiplier)
{
    Victim* pxVictim = AddVictim(26000, Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    const bool abFlags[6] = {false, false, false, false, false, false};
    Talmor_EntityDamage_RequestVictim xRequest(ENTITYDAMAGE_SERVER_GRENADE, nullptr, ATTACKER, 999, 9, 30.0f, 1.0f, 0, 26000,
                                               Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Vector_3(0.0f, 0.0f, 1.0f),
                                               Kelto_Vector_3(0.0f, 0.0f, -1.0f), 2.0f, nullptr, 0, 3, -1, -1, abFlags);
    EXPECT_TRUE(xRequest.Apply());
    ASSERT_EQ(pxVictim->m_axRequests.size(), 1u);
    // No blueprint: nothing changes the damage.
    EXPECT_FLOAT_EQ(pxVictim->m_axRequests[0].m_fAmount, 30.0f);
    EXPECT_EQ(pxVictim->m_axRequests[0].m_uSequenceId, 9u);
    EXPECT_EQ(pxVictim->m_axRequests[0].m_iHitPart, 3);
    Talmor_EntityDamage_RequestVictim xOdd = xRequest;
    xOdd.m_fDamage = std::nanf("");
    {
        Kelto_TestAssertCapture xCapture;
        EXPECT_FALSE(xOdd.Apply());
        EXPECT_TRUE(xCapture.Has("values that are not numbers"));
    }
    EXPECT_EQ(pxVictim->m_axRequests.size(), 1u);
    // A victim that is nobody takes nothing.
    Talmor_EntityDamage_RequestVictim xNobody = xRequest;
    xNobody.m_uVictimGuid = 26999;
    EXPECT_FALSE(xNobody.Apply());
}

// Once the level has ended no road hurts an actor: a trap's or a level's blast, a level's radial
// force and a plain or a killing damage request all meet the actor's own damage, which refuses
// them; before the end the same roads hurt it.
TEST_F(DamageServerTest, AfterTheLevelHasEndedNoRoadHurtsAnActor)
{
    const u32 uActor = 27700;
    Talmor_ServerEntity_Actor::Create(uActor);
    Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(uActor);
    ASSERT_NE(pxActor, nullptr);
    pxActor->SetPosition(Kelto_Vector_3(1.0f, 0.0f, 0.0f));
    m_xWorld.m_auBodies = {uActor};
    const struct
    {
        const char* szName;
        std::function<void()> fnRoad;
    } axRoads[] = {
        {"a trap's blast", [&] {
             Talmor_EntityDamage_RequestRadial xBlast = Blast(2.0f, 6.0f);
             xBlast.m_uAttackerGuid = 27701;
             xBlast.m_fDamage = 30.0f;
             xBlast.Apply();
         }},
        {"a level's radial force", [&] {
             Talmor_EntityDamage::ApplyRadialForce(LevelForce(30.0f), Kelto_Vector_3(0.0f, 0.0f, 0.0f), 27702, 27703);
         }},
        {"a hazard's damage request", [&] {
             Talmor_PhysicalObject_DamageRequest xRequest;
             xRequest.m_fAmount = 30.0f;
             xRequest.m_uAttackerGuid = 27704;
             xRequest.m_uVictimGuid = uActor;
             pxActor->ApplyDamage(xRequest, false, false);
         }},
        {"a kill request", [&] {
             Talmor_PhysicalObject_DamageRequest xRequest;
             xRequest.m_fAmount = 0.0f;
             xRequest.m_uAttackerGuid = 27705;
             xRequest.m_uVictimGuid = uActor;
             pxActor->ApplyDamage(xRequest, true, false);
         }},
    };
    for (const bool bEnded : {false, true})
        for (const auto& x : axRoads)
        {
            SCOPED_TRACE(std::string(x.szName) + (bEnded ? ", after the end" : ", in play"));
            Talmor_Multiplayer_Game::Initialise();
            if (bEnded)
                Talmor_Multiplayer_Game::SetMatchEnding();
            pxActor->SetHealth(100.0f);
            Kelto_TestAssertCapture xCapture;
            x.fnRoad();
            if (bEnded)
                EXPECT_EQ(pxActor->GetHealth(), 100.0f);
            else
                EXPECT_LT(pxActor->GetHealth(), 100.0f);
        }
    Talmor_Multiplayer_Game::Initialise();
    pxActor->Destroy();
}

TEST_F(DamageServerTest, LevelForcesBecomeRadialDamageAndContainersRewardTheirDamager)
{
    Victim* pxVictim = AddVictim(27000, Kelto_Vector_3(2.0f, 0.0f, 0.0f));
    m_xWorld.m_auBodies = {pxVictim->GetGuid()};
    Kelto_ApplyForceData xForce = LevelForce(80.0f);
    Talmor_EntityDamage::ApplyRadialForce(xForce, Kelto_Vector_3(0.0f, 0.0f, 0.0f), 27500, 27501);
    ASSERT_EQ(pxVictim->m_axRequests.size(), 1u);
    EXPECT_FLOAT_EQ(pxVictim->m_axRequests[0].m_fAmount, 80.0f);
    EXPECT_FLOAT_EQ(pxVictim->m_axRequests[0].m_fImpulse, 12.0f);
    EXPECT_EQ(pxVictim->m_axRequests[0].m_uAttackerGuid, 27500u);
    EXPECT_EQ(pxVictim->m_axRequests[0].m_uInstigatorGuid, (u32)KELTO_GUID_UNREGISTERED);
    ASSERT_FALSE(m_xWorld.m_axRays.empty());
    EXPECT_EQ(m_xWorld.m_axRays[0].m_uEntityToIgnore, 27501u);

    // The reward: only for the hit of a shot whose damage type does not opt out.
    std::vector<SeenMessage> axSeen;
    static std::vector<SeenMessage>* s_paxSeen = nullptr;
    s_paxSeen = &axSeen;
    TestServerEntity* pxDamager = new TestServerEntity(KeltoEntityClass_PhysicalObject, 27600);
    pxDamager->m_pfnOnMessage = [](TestServerEntity*, Kelto_Message* pxMessage) {
        if (pxMessage->GetID() == KELTO_MSG_TRIGGER_REWARD_EVENT)
            s_paxSeen->push_back(See(pxMessage));
    };
    const struct
    {
        u32 uSequence;
        u32 uType;
        bool bSent;
    } axCases[] = {{0, ENTITYDAMAGE_SERVER_EXPLOSIVE, false}, {5, ENTITYDAMAGE_SERVER_GRENADE, false}, {5, ENTITYDAMAGE_SERVER_EXPLOSIVE, true}, {5, 0x77, false}};
    for (const auto& x : axCases)
        EXPECT_EQ(Talmor_EntityDamage::SendLastDamagerReward(27500, 27600, x.uSequence, x.uType), x.bSent);
    Frame(0.05);
    ASSERT_EQ(axSeen.size(), 1u);
    EXPECT_TRUE(axSeen[0].bGuaranteed);
    EXPECT_EQ(axSeen[0].uFrom, 27500u);
    ASSERT_EQ(axSeen[0].auWords.size(), 2u);
    EXPECT_EQ(axSeen[0].auWords[0], 0x664C29C9u);
    EXPECT_EQ(axSeen[0].auWords[1], 0u);
    pxDamager->PreDestructionShutdown();
    delete pxDamager;
}

TEST_F(DamageServerTest, RemoteRadialRequestsMustComeFromTheSendersPlayer)
{
    Victim* pxVictim = AddVictim(28000, Kelto_Vector_3(1.0f, 0.0f, 0.0f));
    m_xWorld.m_auBodies = {pxVictim->GetGuid()};
    Talmor_Settings::SetIsSinglePlayer(true);
    Talmor_EntityDamage_Message_RequestRadial xWriter;
    xWriter.WriteRecord(Blast(2.0f, 8.0f));
    for (bool bRemote : {false, true})
    {
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(TALMOR_MSGID_ENTITYDAMAGE_REQUEST_RADIAL,
                                                                  xWriter.GetDataSize(), 0, xWriter.GetData());
        ASSERT_NE(pxMessage, nullptr);
        pxMessage->SetToGuid(KELTO_GUID_SERVER);
        pxMessage->SetFromGuid(ATTACKER);
        if (bRemote)
            pxMessage->SetReceivedFrom(2);
        Kelto_TestAssertCapture xCapture;
        pxVictim->m_axRequests.clear();
        Talmor_Server::HandleMessage(pxMessage);
        EXPECT_EQ(pxVictim->m_axRequests.size(), bRemote ? 0u : 1u);
        EXPECT_EQ(xCapture.Has("Radial damage request from machine 2"), bRemote);
        Kelto_Network::FreeMessage(pxMessage);
    }
}

// Either request from another machine takes effect only in the name of that machine's player;
// a victim request reaches the victim it names through whichever object receives it.
TEST_F(DamageServerTest, RemoteRequestsOfBothKindsNeedTheSendingMachinesPlayer)
{
    const u32 PLAYER_ON_1 = 1002, PLAYER_ON_2 = 1003;
    // A server that other machines join.
    Kelto_Network::Shutdown();
    ASSERT_TRUE(StartServer(true));
    {
        Kelto_TestAssertCapture xQuiet;
        ASSERT_EQ(Kelto_Network::AddMachine(1), 1);
        ASSERT_EQ(Kelto_Network::AddMachine(1), 2);
        Kelto_Network::AddPlayerToMachine(PLAYER_ON_1, 1);
        Kelto_Network::AddPlayerToMachine(PLAYER_ON_2, 2);
        ASSERT_EQ(xQuiet.Count(), 0u) << xQuiet.Text();
    }
    Victim* pxVictim = AddVictim(29000, Kelto_Vector_3(1.0f, 0.0f, 0.0f));
    Victim* pxReceiver = AddVictim(29001, Kelto_Vector_3(40.0f, 0.0f, 0.0f));
    m_xWorld.m_auBodies = {pxVictim->GetGuid()};
    Talmor_Settings::SetIsSinglePlayer(true);
    // The player of machine 1 plays an actor; a radial request is taken only within a shot's
    // reach of it (the longest path of a ranged weapon's shot, 1000 m, and 10 m for its move).
    const u32 ACTOR_ON_1 = 29500;
    talmor_server_test::PlayerInfosDouble xInfos;
    xInfos.m_xInfos[PLAYER_ON_1].uActor = ACTOR_ON_1;
    xInfos.m_auOrder.push_back(PLAYER_ON_1);
    Talmor_Server::SetPlayerInfos(&xInfos);
    Talmor_ServerEntity_Actor::Create(ACTOR_ON_1);
    Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(ACTOR_ON_1);
    ASSERT_NE(pxActor, nullptr);
    Arm(*pxActor, ITEM_RIFLE);
    const bool abFlags[6] = {false, false, false, false, false, false};
    const struct
    {
        const char* szName;
        bool bRadial;
        s32 iMachine;  // 0: this machine
        u32 uAttacker;
        u32 uInstigator;
        bool bApplied;
        // Where machine 1's actor stands, along x from the blast at the origin.
        f32 fActorX = 3.0f;
        const char* szWhy = "";
    } axCases[] = {
        {"a victim request of this machine", false, 0, ATTACKER, KELTO_GUID_UNREGISTERED, true},
        {"a victim request naming nobody of the machine", false, 1, ATTACKER, KELTO_GUID_UNREGISTERED, false},
        {"a victim request by the machine's player", false, 1, PLAYER_ON_1, KELTO_GUID_UNREGISTERED, true},
        {"a victim request instigated by the machine's player", false, 1, KELTO_GUID_UNREGISTERED, PLAYER_ON_1, true},
        // Its player beside another as attacker: the claim is not the machine's alone.
        {"a victim request instigated by the machine's player for another attacker", false, 1, ATTACKER, PLAYER_ON_1,
         false},
        {"a victim request in another machine's player's name", false, 1, PLAYER_ON_2, PLAYER_ON_2, false},
        {"a radial request by the machine's player", true, 1, PLAYER_ON_1, KELTO_GUID_UNREGISTERED, true},
        {"a radial request in another machine's player's name", true, 2, PLAYER_ON_1, KELTO_GUID_UNREGISTERED, false},
        {"a radial request at the longest shot's reach", true, 1, PLAYER_ON_1, KELTO_GUID_UNREGISTERED, true, 1009.0f},
        {"a radial request beyond it", true, 1, PLAYER_ON_1, KELTO_GUID_UNREGISTERED, false, 1011.0f,
         "beyond any shot's reach"},
        {"a radial request from 1,400 m", true, 1, PLAYER_ON_1, KELTO_GUID_UNREGISTERED, false, 1400.0f,
         "beyond any shot's reach of its actor (1400)"},
    };
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        pxActor->SetPosition(Kelto_Vector_3(x.fActorX, 0.0f, 0.0f));
        // The message refers to the writer's data, which must outlive it.
        Talmor_EntityDamage_Message_RequestRadial xRadialWriter;
        Talmor_EntityDamage_Message_RequestVictim xVictimWriter;
        Kelto_Message* pxMessage = nullptr;
        if (x.bRadial)
        {
            Talmor_EntityDamage_RequestRadial xBlast = Blast(2.0f, 8.0f);
            xBlast.m_uAttackerGuid = x.uAttacker;
            xBlast.m_uInstigatorGuid = x.uInstigator;
            xRadialWriter.WriteRecord(xBlast);
            pxMessage = Kelto_Network::AllocateMessage(xRadialWriter.GetMessageID(), xRadialWriter.GetDataSize(), 0,
                                                       xRadialWriter.GetData());
            pxMessage->SetToGuid(KELTO_GUID_SERVER);
        }
        else
        {
            Talmor_EntityDamage_RequestVictim xRequest(
                ENTITYDAMAGE_SERVER_EXPLOSIVE, nullptr, x.uAttacker, x.uInstigator, 0, 30.0f, 0.0f, ITEM_RIFLE, pxVictim->GetGuid(),
                Kelto_Vector_3(1.0f, 0.0f, 0.0f), Kelto_Vector_3(1.0f, 0.0f, 0.0f), Kelto_Vector_3(-1.0f, 0.0f, 0.0f),
                2.0f, nullptr, 0, -1, -1, -1, abFlags);
            xVictimWriter.WriteRecord(xRequest);
            pxMessage = Kelto_Network::AllocateMessage(xVictimWriter.GetMessageID(), xVictimWriter.GetDataSize(), 0,
                                                       xVictimWriter.GetData());
            pxMessage->SetToGuid(pxReceiver->GetGuid());
        }
        ASSERT_NE(pxMessage, nullptr);
        pxMessage->SetFromGuid(x.uAttacker);
        if (x.iMachine)
            pxMessage->SetReceivedFrom(x.iMachine);
        pxVictim->m_axRequests.clear();
        Talmor_HitClaimBounds::ForgetClaims();
        // Each blast is of a projectile of the actor's that the server set off there a moment before.
        if (x.bRadial)
            Talmor_HitClaimBounds::NoteDetonation(ACTOR_ON_1, Kelto_Vector_3(0.0f, 0.0f, 0.0f), 100.0f, 2.0f, 8.0f);
        Kelto_TestAssertCapture xCapture;
        if (x.bRadial)
            Talmor_Server::HandleMessage(pxMessage);
        else
            pxReceiver->HandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
        // The server dealt each blast when it set the projectile off: a claim of it is taken and adds none.
        EXPECT_EQ(pxVictim->m_axRequests.size(), x.bApplied && !x.bRadial ? 1u : 0u);
        EXPECT_TRUE(pxReceiver->m_axRequests.empty());
        const std::string sReport = std::string(x.bRadial ? "Radial" : "Victim") + " damage request from machine " +
                                    std::to_string(x.iMachine);
        EXPECT_EQ(xCapture.Has(sReport.c_str()), !x.bApplied) << xCapture.Text();
        EXPECT_TRUE(xCapture.Has(x.szWhy)) << xCapture.Text();
    }
    Talmor_Server::SetPlayerInfos(nullptr);
}

// A claim from another machine is its owner's word only within what the claimant's actor could
// have done with the weapons it holds; friendly fire within those bounds, and a fall on the
// claimant's own actor, are taken as they were.
TEST_F(RemoteClaimTest, RemoteHitClaimsStayWithinWhatTheClaimantsActorCouldDo)
{
    Talmor_ServerEntity_Actor* pxActor = m_pxActor;
    Victim* pxPartner = m_pxPartner;
    const f32 fRange = Arm(*pxActor, ITEM_RIFLE)->GetMaxPathLength();
    ASSERT_GT(fRange, 100.0f);
    const f32 fReach = fRange + 1.0f + Talmor_HitClaimBounds::fMOVE_SLACK;
    const bool abFlags[6] = {false, false, false, false, false, false};
    auto Send = [&](Kelto_Message* pxMessage, bool bRadial) {
        pxMessage->SetFromGuid(PLAYER);
        pxMessage->SetReceivedFrom(1);
        if (bRadial)
            Talmor_Server::HandleMessage(pxMessage);
        else
            pxPartner->HandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
    };

    const u32 NOT_HELD = 0x9999;
    const u32 NO_ENTITY = 2000;
    const struct
    {
        const char* szName;
        u32 uItem;  // 0: the actor holds nothing
        f32 fPartnerX;
        f32 fDamage;
        f32 fWall;  // how far from the eyes every ray meets the world
        const char* szWhy;  // null: taken
        u32 uNamed = 0;     // the weapon the claim names; 0: the one held
        u32 uAlsoHeld = 0;  // a second weapon the actor holds
        u32 uVictim = 0;    // 0: the partner
        u32 uInHand = 0;    // the gun the actor holds in hand; 0: the first it holds
    } axVictimCases[] = {
        {"a plausible hit on the partner nearby", ITEM_RIFLE, 20.0f, RIFLE_DAMAGE, 1e30f, nullptr},
        {"a hit at the range's end with room for the moves", ITEM_RIFLE, fReach - 0.5f, RIFLE_DAMAGE, 1e30f, nullptr},
        {"a hit just past that", ITEM_RIFLE, fReach + 0.5f, RIFLE_DAMAGE, 1e30f, "beyond the range of the weapon"},
        {"the partner 565 m past the range", ITEM_RIFLE, fRange + 565.0f, RIFLE_DAMAGE, 1e30f, "beyond the range"},
        {"1e6 damage from nearby", ITEM_RIFLE, 20.0f, 1e6f, 1e30f, "more damage than one hit"},
        {"damage that would heal", ITEM_RIFLE, 20.0f, -RIFLE_DAMAGE, 1e30f, "more damage than one hit"},
        {"an actor that holds no weapon", 0, 20.0f, RIFLE_DAMAGE, 1e30f, "names no gun"},
        {"a partner behind a wall", ITEM_RIFLE, 20.0f, RIFLE_DAMAGE, 5.0f, "hides the victim"},
        {"a partner behind a wall, with rounds that pass through", ITEM_PIERCER, 20.0f, RIFLE_DAMAGE, 5.0f, nullptr},
        {"a hit on a GUID that is no entity", ITEM_RIFLE, 20.0f, RIFLE_DAMAGE, 1e30f, "the victim is no entity", 0, 0, NO_ENTITY},
        {"a hit naming a weapon the actor does not hold", ITEM_RIFLE, 20.0f, RIFLE_DAMAGE, 1e30f, "names no gun", NOT_HELD},
        {"the heavy gun's damage, naming the rifle", ITEM_RIFLE, 20.0f, HEAVY_DAMAGE, 1e30f,
         "more damage than one hit of the weapon it names", ITEM_RIFLE, ITEM_HEAVY},
        {"the heavy gun's damage, naming it", ITEM_RIFLE, 20.0f, HEAVY_DAMAGE, 1e30f, nullptr, ITEM_HEAVY, ITEM_HEAVY, 0,
         ITEM_HEAVY},
        {"the heavy gun's damage, naming it while the rifle is in hand", ITEM_RIFLE, 20.0f, HEAVY_DAMAGE, 1e30f,
         "the gun it names is not the one its actor holds in hand", ITEM_HEAVY, ITEM_HEAVY},
        {"the rifle's hit while the heavy gun is in hand", ITEM_RIFLE, 20.0f, RIFLE_DAMAGE, 1e30f,
         "the gun it names is not the one its actor holds in hand", ITEM_RIFLE, ITEM_HEAVY, 0, ITEM_HEAVY},
    };
    for (const auto& x : axVictimCases)
    {
        SCOPED_TRACE(x.szName);
        pxActor->GetInventory()->DeleteAllGroups();
        if (x.uItem)
            Arm(*pxActor, x.uItem);
        if (x.uAlsoHeld)
            Arm(*pxActor, x.uAlsoHeld);
        if (x.uInHand)
            TakeInHand(*pxActor, x.uInHand);
        m_xWorld.m_fWallDistance = x.fWall;
        pxPartner->m_xCentre = Kelto_Vector_3(x.fPartnerX, 0.0f, 0.0f);
        pxPartner->m_axRequests.clear();
        Talmor_HitClaimBounds::Reports().Reset();
        Talmor_HitClaimBounds::ForgetClaims();
        Talmor_EntityDamage_RequestVictim xRequest(ENTITYDAMAGE_SERVER_BULLET, nullptr, PLAYER, 999, 7, x.fDamage, 0.0f,
                                                   x.uNamed ? x.uNamed : x.uItem, x.uVictim ? x.uVictim : pxPartner->GetGuid(),
                                                   pxPartner->m_xCentre,
                                                   Kelto_Vector_3(1.0f, 0.0f, 0.0f), Kelto_Vector_3(-1.0f, 0.0f, 0.0f),
                                                   2.0f, nullptr, 0, -1, -1, -1, abFlags);
        Talmor_EntityDamage_Message_RequestVictim xWriter;
        xWriter.WriteRecord(xRequest);
        Kelto_TestAssertCapture xCapture;
        Send(Kelto_Network::AllocateMessage(xWriter.GetMessageID(), xWriter.GetDataSize(), 0, xWriter.GetData()), false);
        // A claim for a gun not in hand waits for a switch its machine may have sent behind it; none comes.
        Frame(Talmor_HitClaimBounds::fHELD_CLAIM_SECONDS + 0.05f);
        Talmor_HitClaimBounds::JudgeHeldClaims();
        ASSERT_EQ(pxPartner->m_axRequests.size(), x.szWhy ? 0u : 1u) << xCapture.Text();
        if (x.szWhy)
        {
            EXPECT_TRUE(xCapture.Has(x.szWhy)) << xCapture.Text();
        }
        else
            EXPECT_FLOAT_EQ(pxPartner->m_axRequests[0].m_fAmount, x.fDamage);
    }
    m_xWorld.m_fWallDistance = 1e30f;

    // A fall is the claimant's own actor's: whatever it costs, it harms nobody else.
    {
        pxActor->GetInventory()->DeleteAllGroups();
        Talmor_EntityDamage_RequestVictim xFall(0, nullptr, ACTOR, ACTOR, 0, 1e6f, 0.0f, 0, ACTOR, pxActor->GetPosition(),
                                                Kelto_Vector_3(0.0f, 1.0f, 0.0f), Kelto_Vector_3(0.0f, -1.0f, 0.0f), 0.0f,
                                                nullptr, 0, -1, -1, -1, abFlags);
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(TALMOR_MSGID_ENTITYDAMAGE_REQUEST_VICTIM, 0, 0);
        ASSERT_NE(pxMessage, nullptr);
        pxMessage->SetReceivedFrom(1);
        f32 fMeasure = -1.0f;
        EXPECT_EQ(Talmor_HitClaimBounds::JudgeVictim(*pxMessage, Talmor_HitClaimBounds::ResolveClaimant(*pxMessage), xFall,
                                                     fMeasure),
                  Talmor_HitClaimBounds::Verdict::TAKEN);
        Kelto_Network::FreeMessage(pxMessage);
    }

    // A blast: the burst of an explosive the server knows of, no stronger and no wider than it
    // bursts with: a round of a gun of explosive rounds the actor holds, which spends the round, or
    // a grenade of the actor's that the server set off there a moment before. A thrown item the
    // actor still holds has not gone off: it backs no blast, however well the claim matches it,
    // and keeps its count. What the actor holds comes first; the expected count is what it holds
    // after.
    m_xWorld.m_auBodies = {pxPartner->GetGuid()};
    pxPartner->m_xCentre = Kelto_Vector_3(1.0f, 0.0f, 0.0f);
    const struct
    {
        const char* szName;
        u32 uThrown;    // 0: none
        bool bGoneOff;  // a grenade of the actor's went off at the centre
        u32 uGun;       // 0: none
        f32 fInner;
        f32 fOuter;
        f32 fDamage;
        const char* szWhy;  // null: taken
        u32 uLeft;          // the thrown item's count, or the gun's magazine, after the claim
    } axBlastCases[] = {
        {"a held grenade's own blast", ITEM_GRENADE, false, ITEM_RIFLE, 2.0f, GRENADE_RADIUS, GRENADE_DAMAGE,
         "holds no explosive", 3},
        {"a held grenade's weaker blast", ITEM_GRENADE, false, 0, 2.0f, 5.0f, 100.0f, "holds no explosive", 3},
        {"a held dud's harmless blast within the default radius", ITEM_DUD, false, 0, 0.0f, 10.0f, 0.0f,
         "holds no explosive", 3},
        {"the blast of a grenade of its that went off", ITEM_GRENADE, true, ITEM_RIFLE, 2.0f, GRENADE_RADIUS,
         GRENADE_DAMAGE, nullptr, 3},
        {"a blast of radius 1e5 where it went off", ITEM_GRENADE, true, 0, 1e5f, 1e5f, 100.0f,
         "a blast wider than any explosive", 3},
        {"a wider inner radius only", ITEM_GRENADE, true, 0, 3.0f, GRENADE_RADIUS, 100.0f,
         "a blast wider than any explosive", 3},
        {"1,000,000 within the grenade's radii", ITEM_GRENADE, true, 0, 2.0f, 5.0f, 1e6f,
         "more damage than any explosive", 3},
        {"damage that would heal", ITEM_GRENADE, true, 0, 2.0f, 5.0f, -10.0f, "more damage than any explosive", 3},
        {"a rifle holder's blast: the rifle fires no explosive", 0, false, ITEM_RIFLE, 1.0f, 4.0f, 1.0f,
         "holds no explosive", MAGAZINE},
        {"an explosive round's blast", 0, false, ITEM_SHELLER, 1.0f, 4.0f, SHELL_DAMAGE, nullptr, 1},
        {"an explosive round's blast, stronger", 0, false, ITEM_SHELLER, 1.0f, 4.0f, SHELL_DAMAGE * 2.0f,
         "more damage than any explosive", 2},
    };
    for (const auto& x : axBlastCases)
    {
        SCOPED_TRACE(x.szName);
        pxActor->GetInventory()->DeleteAllGroups();
        Talmor_Inventory_Item* pxThrown = x.uThrown ? GiveThrown(*pxActor, x.uThrown, 3) : nullptr;
        Talmor_InventoryWeapon_RangedWeapon* pxGun = x.uGun ? Arm(*pxActor, x.uGun) : nullptr;
        Talmor_EntityDamage_RequestRadial xBlast = Blast(x.fInner, x.fOuter);
        xBlast.m_uAttackerGuid = PLAYER;
        xBlast.m_fDamage = x.fDamage;
        Talmor_EntityDamage_Message_RequestRadial xWriter;
        xWriter.WriteRecord(xBlast);
        Kelto_Message* pxMessage =
            Kelto_Network::AllocateMessage(xWriter.GetMessageID(), xWriter.GetDataSize(), 0, xWriter.GetData());
        ASSERT_NE(pxMessage, nullptr);
        pxMessage->SetToGuid(KELTO_GUID_SERVER);
        pxPartner->m_axRequests.clear();
        Talmor_HitClaimBounds::Reports().Reset();
        Talmor_HitClaimBounds::ForgetClaims();
        if (x.bGoneOff)
            Talmor_HitClaimBounds::NoteDetonation(ACTOR, xBlast.m_xCentre, GRENADE_DAMAGE, 2.0f, GRENADE_RADIUS);
        Kelto_TestAssertCapture xCapture;
        Send(pxMessage, true);
        // A blast of a projectile that went off the server dealt then; a claim of it adds none.
        EXPECT_EQ(pxPartner->m_axRequests.size(), x.szWhy || x.bGoneOff ? 0u : 1u) << xCapture.Text();
        EXPECT_TRUE(x.szWhy ? xCapture.Has(x.szWhy) : !xCapture.Has("refused")) << xCapture.Text();
        EXPECT_EQ(pxThrown ? pxThrown->GetQuantity() : pxGun->GetRoundsInClip(), x.uLeft);
    }

    // A player holding two grenades and no gun, two of whose grenades went off there: 100 blasts
    // in one frame take the two detonations, which add nothing to what they dealt, and the rest are
    // refused; the grenades it holds stay, and a blast is never charged to a gun's rounds.
    {
        pxActor->GetInventory()->DeleteAllGroups();
        Talmor_Inventory_Item* pxGrenades = GiveThrown(*pxActor, ITEM_GRENADE, 2);
        pxPartner->m_axRequests.clear();
        Talmor_HitClaimBounds::ForgetClaims();
        for (u32 u = 0; u < 2; ++u)
            Talmor_HitClaimBounds::NoteDetonation(ACTOR, Kelto_Vector_3(0.0f, 0.0f, 0.0f), GRENADE_DAMAGE, 2.0f,
                                                  GRENADE_RADIUS);
        Kelto_TestAssertCapture xCapture;
        for (u32 u = 0; u < 100; ++u)
        {
            Talmor_EntityDamage_RequestRadial xBlast = Blast(2.0f, 5.0f);
            xBlast.m_uAttackerGuid = PLAYER;
            Talmor_EntityDamage_Message_RequestRadial xWriter;
            xWriter.WriteRecord(xBlast);
            Kelto_Message* pxMessage =
                Kelto_Network::AllocateMessage(xWriter.GetMessageID(), xWriter.GetDataSize(), 0, xWriter.GetData());
            pxMessage->SetToGuid(KELTO_GUID_SERVER);
            Send(pxMessage, true);
        }
        EXPECT_TRUE(pxPartner->m_axRequests.empty());
        EXPECT_EQ(pxGrenades->GetQuantity(), 2u);
        EXPECT_TRUE(xCapture.Has("holds no explosive the blast could come from")) << xCapture.Text();
    }
}

// A client's blast of the shell its gun fires, on the partner and on an object whose response reads damage
// types: a type the server does not know is that client's word, refused with a note and never a report; a blast
// of no type hurts the partner and not the object, whose multiplier no type names (a note there). The server's
// own blast of a type its blueprints lack is a fault of its data: reported, as ever.
TEST_F(RemoteClaimTest, ABlastOfADamageTypeTheServerDoesNotKnowIsANoteAndHurtsNobodyItWouldBeReadFor)
{
    Victim* pxPartner = m_pxPartner;
    pxPartner->m_xCentre = Kelto_Vector_3(1.0f, 0.0f, 0.0f);
    Victim* pxReader = AddVictim(30001, Kelto_Vector_3(-1.0f, 0.0f, 0.0f));
    pxReader->SetBlueprintTypeHash(VICTIM_BLUEPRINT_TYPE);
    pxReader->SetBlueprintHash(VICTIM_READS_TYPES);
    m_xWorld.m_auBodies = {pxPartner->GetGuid(), pxReader->GetGuid()};
    const u32 UNKNOWN_TYPE = 0x77;
    const struct
    {
        const char* szName;
        u32 uType;
        bool bReceived;
        f32 fPartner;            // the damage each took (-1: none handed to it)
        f32 fReader;
        const char* szNote;      // the refusal's note, null: none
        const char* szReport;    // the assertion report, null: none
    } axCases[] = {
        {"the client's shell of the explosive type", ENTITYDAMAGE_SERVER_EXPLOSIVE, true, SHELL_DAMAGE,
         SHELL_DAMAGE * 2.0f, nullptr, nullptr},
        {"the client's shell of a type the server does not know", UNKNOWN_TYPE, true, -1.0f, -1.0f,
         "it names a damage type the server does not know", nullptr},
        {"the client's shell of no type", 0, true, SHELL_DAMAGE, -1.0f, "unknown damage type 0x00000000; refused", nullptr},
        {"the server's own blast of a type its blueprints lack", UNKNOWN_TYPE, false, SHELL_DAMAGE, 0.0f, nullptr,
         "unknown damage type 0x00000077 - zeroing damage"},
    };
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        m_pxActor->GetInventory()->DeleteAllGroups();
        ASSERT_NE(Arm(*m_pxActor, ITEM_SHELLER), nullptr);
        Talmor_HitClaimBounds::ForgetClaims();
        Talmor_HitClaimBounds::Reports().Reset();
        pxPartner->m_axRequests.clear();
        pxReader->m_axRequests.clear();
        Talmor_EntityDamage_RequestRadial xBlast = Blast(1.0f, 4.0f);
        xBlast.m_uAttackerGuid = PLAYER;
        xBlast.m_fDamage = SHELL_DAMAGE;
        xBlast.m_uDamageTypeHash = x.uType;
        Talmor_EntityDamage_Message_RequestRadial xWriter;
        xWriter.WriteRecord(xBlast);
        Kelto_Message* pxMessage =
            Kelto_Network::AllocateMessage(xWriter.GetMessageID(), xWriter.GetDataSize(), 0, xWriter.GetData());
        ASSERT_NE(pxMessage, nullptr);
        pxMessage->SetToGuid(KELTO_GUID_SERVER);
        pxMessage->SetFromGuid(PLAYER);
        if (x.bReceived)
            pxMessage->SetReceivedFrom(1);
        Kelto_TestAssertCapture xCapture;
        Talmor_Server::HandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
        for (const auto& [pxVictim, fTaken] : {std::pair<Victim*, f32>{pxPartner, x.fPartner}, {pxReader, x.fReader}})
        {
            EXPECT_EQ(pxVictim->m_axRequests.size(), fTaken < 0.0f ? 0u : 1u) << pxVictim->GetGuid() << xCapture.Text();
            if (fTaken >= 0.0f && !pxVictim->m_axRequests.empty())
            {
                EXPECT_NEAR(pxVictim->m_axRequests[0].m_fAmount, fTaken, 0.01f) << pxVictim->GetGuid();
            }
        }
        if (x.szNote)
        {
            EXPECT_TRUE(xCapture.DebugOutput().find(x.szNote) != std::string::npos) << xCapture.Text();
        }
        else
        {
            EXPECT_FALSE(xCapture.Has("refused")) << xCapture.Text();
        }
        EXPECT_EQ(xCapture.Count(), x.szReport ? 1u : 0u) << xCapture.Text();
        if (x.szReport && xCapture.Count() > 0)
        {
            EXPECT_NE(xCapture.Reports()[0].sMessage.find(x.szReport), std::string::npos) << xCapture.Text();
        }
    }
}

// A hit claim's point must lie on its victim, with room only for how far the victim can have moved
// since the claimant's machine drew it, and a clear line must join the claimant's eyes to it through
// the level's own collision: a point beside the victim, short of a wall, at the claimant's feet or
// far under the floor does not stand for it.
TEST_F(RemoteClaimTest, AHitPointLiesOnTheVictimInAClearLineFromTheEyes)
{
    Talmor_ServerEntity_Actor* pxActor = m_pxActor;
    Victim* pxPartner = m_pxPartner;
    Arm(*pxActor, ITEM_RIFLE);
    m_xWorld.m_bRealWorld = true;
    const bool abFlags[6] = {false, false, false, false, false, false};
    // The eyes at the origin, the partner (a sphere of radius 1) 20 m along x; a wall is a
    // two-sided plane of constant x, 40 m across.
    const f32 NONE = 0.0f;
    // The partner's sphere and the room beside it for a body on foot: well under 6 m.
    const f32 fRoom = 1.0f + Talmor_HitClaimBounds::HitPointMargin(0.0f);
    ASSERT_LT(fRoom, 6.0f);
    const struct
    {
        const char* szName;
        f32 fWallX;  // NONE: no wall
        Kelto_Vector_3 xHit;
        const char* szWhy;  // null: taken
        f32 fSpeed = 0.0f;  // how fast the server's copy of the partner moves
    } axCases[] = {
        {"on the partner's near side, nothing between", NONE, Kelto_Vector_3(19.0f, 0.0f, 0.0f), nullptr},
        {"on the partner's bounds, atop it", NONE, Kelto_Vector_3(20.0f, 1.0f, 0.0f), nullptr},
        {"on the partner, a wall behind it", 25.0f, Kelto_Vector_3(19.0f, 0.0f, 0.0f), nullptr},
        {"just within where the partner could have moved to", NONE, Kelto_Vector_3(20.0f, 0.0f, fRoom - 0.05f), nullptr},
        {"just past where the partner could have moved to", NONE, Kelto_Vector_3(20.0f, 0.0f, fRoom + 0.05f),
         "lies off the victim"},
        {"6 m off the partner's bounds, in sight", NONE, Kelto_Vector_3(20.0f, 0.0f, 7.0f), "lies off the victim"},
        {"3 m off a partner that drives at 20 m/s", NONE, Kelto_Vector_3(20.0f, 0.0f, 4.0f), nullptr, 20.0f},
        {"9 m off a partner that drives at 20 m/s", NONE, Kelto_Vector_3(20.0f, 0.0f, 10.0f), "lies off the victim", 20.0f},
        {"on the partner, a wall between", 10.0f, Kelto_Vector_3(19.0f, 0.0f, 0.0f), "hides the victim"},
        {"within the room, short of a wall that hides the partner", 18.0f, Kelto_Vector_3(17.5f, 0.0f, 0.0f),
         "hides the victim"},
        {"short of a wall 5 m before the partner", 15.0f, Kelto_Vector_3(14.5f, 0.0f, 0.0f), "lies off the victim"},
        {"before a wall, a metre from the eyes", 10.0f, Kelto_Vector_3(1.0f, 0.0f, 0.0f), "lies off the victim"},
        {"at the claimant's own feet", 10.0f, Kelto_Vector_3(0.0f, 0.0f, 0.0f), "lies off the victim"},
        {"50 m under the floor, under the partner", 10.0f, Kelto_Vector_3(20.0f, 50.0f, 0.0f), "lies off the victim"},
        {"beyond the room for the partner's move", NONE, Kelto_Vector_3(20.0f, 0.0f, 11.5f), "lies off the victim"},
    };
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        pxPartner->SetLinearVelocity(Kelto_Vector_3(0.0f, 0.0f, x.fSpeed));
        Kelto_Physics_Environment::Reset();
        if (x.fWallX != NONE)
        {
            const std::vector<Kelto_Vector_3> axVertices = {
                Kelto_Vector_3(x.fWallX, -20.0f, -20.0f), Kelto_Vector_3(x.fWallX, 20.0f, -20.0f),
                Kelto_Vector_3(x.fWallX, 20.0f, 20.0f), Kelto_Vector_3(x.fWallX, -20.0f, 20.0f)};
            std::vector<Kelto_TestEnvironmentPolygon> axPolys = {
                Kelto_TestQuad(0, 1, 2, 3, Kelto_Physics_Environment::POLYGON_FLAG_TWO_SIDED)};
            ASSERT_TRUE(Kelto_TestEnvironment_Load(Kelto_TestEnvironment_Write(axPolys, axVertices)));
        }
        pxPartner->m_axRequests.clear();
        Talmor_HitClaimBounds::Reports().Reset();
        Talmor_HitClaimBounds::ForgetClaims();
        Kelto_Vector_3 xDirection = x.xHit;
        xDirection.Normalise();
        Talmor_EntityDamage_RequestVictim xRequest(ENTITYDAMAGE_SERVER_BULLET, nullptr, PLAYER, 999, 7, RIFLE_DAMAGE, 0.0f,
                                                   ITEM_RIFLE, pxPartner->GetGuid(), x.xHit, xDirection,
                                                   xDirection * -1.0f, 2.0f, nullptr, 0, -1, -1, -1, abFlags);
        Kelto_TestAssertCapture xCapture;
        ClaimHitOn(pxPartner, xRequest);
        EXPECT_EQ(pxPartner->m_axRequests.size(), x.szWhy ? 0u : 1u) << xCapture.Text();
        EXPECT_TRUE(!x.szWhy || xCapture.Has(x.szWhy)) << xCapture.Text();
    }
    pxPartner->SetLinearVelocity(Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    Kelto_Physics_Environment::Reset();
}

// The same claims are also bounded in number: no more hits than the claimant's weapon fires in the
// time, with room for its burst and for shots a stalled link delivers together, and none from a
// weapon whose server copy is empty and has spent nothing since. Real play at the weapon's rate
// is taken whole.
TEST_F(RemoteClaimTest, HitClaimsComeNoFasterThanTheClaimantsWeaponFires)
{
    Talmor_ServerEntity_Actor* pxActor = m_pxActor;
    Victim* pxPartner = m_pxPartner;
    m_xWorld.m_auBodies = {pxPartner->GetGuid()};
    const bool abFlags[6] = {false, false, false, false, false, false};
    // One claim of a hit (or, radial, of a blast beside the partner) naming the weapon; what the
    // partner was handed tells whether it was taken.
    auto Claim = [&](u32 uWeapon, bool bRadial = false) {
        Talmor_EntityDamage_Message_RequestVictim xVictimWriter;
        Talmor_EntityDamage_Message_RequestRadial xRadialWriter;
        Kelto_Message* pxMessage = nullptr;
        if (bRadial)
        {
            Talmor_EntityDamage_RequestRadial xBlast = Blast(1.0f, 2.0f);
            xBlast.m_uAttackerGuid = PLAYER;
            xBlast.m_uWeaponHash = uWeapon;
            xBlast.m_fDamage = 1.0f;
            xBlast.m_xCentre = Kelto_Vector_3(19.0f, 0.0f, 0.0f);
            xRadialWriter.WriteRecord(xBlast);
            pxMessage = Kelto_Network::AllocateMessage(xRadialWriter.GetMessageID(), xRadialWriter.GetDataSize(), 0,
                                                       xRadialWriter.GetData());
            pxMessage->SetToGuid(KELTO_GUID_SERVER);
        }
        else
        {
            Talmor_EntityDamage_RequestVictim xRequest(ENTITYDAMAGE_SERVER_BULLET, nullptr, PLAYER, 999, 7, 1.0f, 0.0f,
                                                       uWeapon, pxPartner->GetGuid(), pxPartner->m_xCentre,
                                                       Kelto_Vector_3(1.0f, 0.0f, 0.0f), Kelto_Vector_3(-1.0f, 0.0f, 0.0f),
                                                       0.0f, nullptr, 0, -1, -1, -1, abFlags);
            xVictimWriter.WriteRecord(xRequest);
            pxMessage = Kelto_Network::AllocateMessage(xVictimWriter.GetMessageID(), xVictimWriter.GetDataSize(), 0,
                                                       xVictimWriter.GetData());
        }
        pxMessage->SetFromGuid(PLAYER);
        pxMessage->SetReceivedFrom(1);
        const size_t uBefore = pxPartner->m_axRequests.size();
        if (bRadial)
            Talmor_Server::HandleMessage(pxMessage);
        else
            pxPartner->HandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
        return pxPartner->m_axRequests.size() > uBefore;
    };
    auto Claims = [&](u32 uCount, u32 uWeapon, bool bRadial = false) {
        u32 uTaken = 0;
        for (u32 u = 0; u < uCount; ++u)
            uTaken += Claim(uWeapon, bRadial) ? 1 : 0;
        return uTaken;
    };

    const struct
    {
        const char* szName;
        u32 uItem;
        u32 uBurst;        // claims sent in one frame
        u32 uTakenAtOnce;  // of them taken: the weapon's burst and the jitter allowance
        f32 fGap;          // then claims this far apart for 2 s, all taken
    } axCases[] = {
        // No rate in its data: the default 10 a second; a burst of 1, and 2 more for jitter.
        {"a rifle, 4 in one frame", ITEM_RIFLE, 4, 3, 0.1f},
        {"a rifle, 100 in one frame", ITEM_RIFLE, 100, 3, 0.1f},
        {"a gun of bursts of 3 at 2 a second", ITEM_BURSTER, 10, 5, 0.5f},
        {"rounds that pass through: 4 bodies a round", ITEM_PIERCER, 20, 12, 0.1f / 4.0f},
    };
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        pxActor->GetInventory()->DeleteAllGroups();
        // A second weapon, whose budget is its own.
        Arm(*pxActor, x.uItem);
        if (x.uItem != ITEM_BURSTER)
            Arm(*pxActor, ITEM_BURSTER);
        Talmor_HitClaimBounds::ForgetClaims();
        Talmor_HitClaimBounds::Reports().Reset();
        Kelto_TestAssertCapture xCapture;
        EXPECT_EQ(Claims(x.uBurst, x.uItem), x.uTakenAtOnce);
        EXPECT_TRUE(xCapture.Has("more hits than its weapon fires in the time")) << xCapture.Text();
        // Nothing comes back within the frame; a gap of one round's time gives one more.
        EXPECT_EQ(Claims(1, x.uItem), 0u);
        Frame(x.fGap);
        EXPECT_EQ(Claims(1, x.uItem), 1u);
        u32 uTaken = 0;
        const u32 uSteady = static_cast<u32>(2.0f / x.fGap + 0.5f);
        for (u32 u = 0; u < uSteady; ++u)
        {
            Frame(x.fGap);
            uTaken += Claims(1, x.uItem);
        }
        EXPECT_EQ(uTaken, uSteady);
    }

    // An actor fires one gun at a time: its guns share one budget, and claims naming two of them come no
    // faster than one gun fires. A blast is no gun's: it is refused (the actor holds no explosive) and leaves
    // the budget whole.
    {
        pxActor->GetInventory()->DeleteAllGroups();
        Arm(*pxActor, ITEM_RIFLE);
        Arm(*pxActor, ITEM_BURSTER);
        Talmor_HitClaimBounds::ForgetClaims();
        Kelto_TestAssertCapture xCapture;
        EXPECT_EQ(Claims(2, ITEM_RIFLE, true), 0u);
        EXPECT_EQ(Claims(5, ITEM_RIFLE), 3u);
        TakeInHand(*pxActor, ITEM_BURSTER);
        EXPECT_EQ(Claims(6, ITEM_BURSTER), 0u) << "the rifle's burst spent the budget";
        // The burster's round time gives one of its hits, or about five of the rifle's, not both.
        Frame(0.5f);
        EXPECT_EQ(Claims(6, ITEM_BURSTER), 1u);
        TakeInHand(*pxActor, ITEM_RIFLE);
        EXPECT_EQ(Claims(6, ITEM_RIFLE), 0u);
        // Fired in turn, each at half its rate after a switch to it, both are taken: the honest switch loses nothing.
        u32 uTaken = 0;
        for (u32 u = 0; u < 8; ++u)
        {
            Frame(0.5f);
            TakeInHand(*pxActor, u % 2 ? ITEM_RIFLE : ITEM_BURSTER);
            uTaken += Claims(1, u % 2 ? ITEM_RIFLE : ITEM_BURSTER);
        }
        EXPECT_EQ(uTaken, 8u);
    }

    // Rounds: each hit spends one, a round its copy was told was fired, else the next in the
    // magazine; a higher count told is no round gained; an empty magazine refuses; a round of a
    // gun whose bullets pass through backs as many hits as bodies it passes.
    {
        pxActor->GetInventory()->DeleteAllGroups();
        Talmor_InventoryWeapon_RangedWeapon* pxRifle = Arm(*pxActor, ITEM_RIFLE);
        Talmor_HitClaimBounds::ForgetClaims();
        Talmor_HitClaimBounds::Reports().Reset();
        Kelto_TestAssertCapture xCapture;
        pxRifle->SetSyncAmmo(0);
        EXPECT_EQ(Claims(1, ITEM_RIFLE), 0u);
        // The claim waits for a reload that may follow it; none comes, and its hold ends in its refusal.
        Frame(Talmor_HitClaimBounds::fHELD_CLAIM_SECONDS + 0.05f);
        Talmor_HitClaimBounds::JudgeHeldClaims();
        EXPECT_TRUE(xCapture.Has("its weapon holds no round the hit could come from")) << xCapture.Text();
        pxRifle->SetSyncAmmo(3);
        // The client tells of one round fired: the hit it claims spends it.
        pxRifle->SetSyncQuantity(2);
        Frame(0.5f);
        EXPECT_EQ(Claims(1, ITEM_RIFLE), 1u);
        EXPECT_EQ(pxRifle->GetRoundsInClip(), 2u);
        // A hit told of no round fires the next.
        Frame(0.5f);
        EXPECT_EQ(Claims(1, ITEM_RIFLE), 1u);
        EXPECT_EQ(pxRifle->GetRoundsInClip(), 1u);
        // Its later report of that round spends nothing more, and a higher count gives none.
        pxRifle->SetSyncQuantity(1);
        pxRifle->SetSyncQuantity(30);
        EXPECT_EQ(pxRifle->GetRoundsInClip(), 1u);
        Frame(0.5f);
        EXPECT_EQ(Claims(3, ITEM_RIFLE), 1u);
        Frame(0.5f);
        EXPECT_EQ(Claims(1, ITEM_RIFLE), 0u);
        EXPECT_EQ(pxRifle->GetRoundsInClip(), 0u);

        pxActor->GetInventory()->DeleteAllGroups();
        Talmor_InventoryWeapon_RangedWeapon* pxPiercer = Arm(*pxActor, ITEM_PIERCER);
        pxPiercer->SetSyncAmmo(1);
        Talmor_HitClaimBounds::ForgetClaims();
        EXPECT_EQ(Claims(6, ITEM_PIERCER), Talmor_HitClaimBounds::uHITS_PER_PIERCING_BULLET);
    }

    // 150 hits, 10 a second, from a rifle of 30 rounds that was never fired: at most its 30 land.
    {
        pxActor->GetInventory()->DeleteAllGroups();
        Talmor_InventoryWeapon_RangedWeapon* pxRifle = Arm(*pxActor, ITEM_RIFLE);
        pxRifle->SetSyncAmmo(30);
        Talmor_HitClaimBounds::ForgetClaims();
        Kelto_TestAssertCapture xCapture;
        u32 uTaken = 0;
        for (u32 u = 0; u < 150; ++u)
        {
            Frame(0.1f);
            uTaken += Claims(1, ITEM_RIFLE);
        }
        EXPECT_EQ(uTaken, 30u);
    }
}

// A shared bullet-camera sequence costs its sender nothing, so it counts as the shot that grants
// a waiting end claim only when it follows closely on a kill shot the server took from the same
// actor on a body it names; each such kill backs one sequence, and the sender's own actor backs
// none. A hit that felled nothing, or one on no entity, backs no sequence.
TEST_F(RemoteClaimTest, ASharedSequenceGrantsAnEndClaimOnlyAfterATakenKillShotOnItsVictim)
{
    Talmor_ServerEntity_Actor* pxActor = m_pxActor;
    Victim* pxPartner = m_pxPartner;
    m_xWorld.m_auBodies = {pxPartner->GetGuid()};
    Arm(*pxActor, ITEM_RIFLE);
    const bool abFlags[6] = {false, false, false, false, false, false};
    // A rifle hit on the victim; one that kills leaves the partner at no health.
    auto Hit = [&](u32 uVictim, bool bKills) {
        pxPartner->SetHealth(100.0f);
        if (bKills)
            pxPartner->m_fnOnDamage = [pxPartner] { pxPartner->SetHealth(0.0f); };
        Talmor_EntityDamage_RequestVictim xRequest(ENTITYDAMAGE_SERVER_BULLET, nullptr, PLAYER, 999, 7, 1.0f, 0.0f, ITEM_RIFLE,
                                                   uVictim, pxPartner->m_xCentre, Kelto_Vector_3(1.0f, 0.0f, 0.0f),
                                                   Kelto_Vector_3(-1.0f, 0.0f, 0.0f), 0.0f, nullptr, 0, -1, -1, -1, abFlags);
        ClaimHitOn(pxPartner, xRequest);
        pxPartner->m_fnOnDamage = nullptr;
    };
    // The sequence of the machine's shot, naming the bodies; whether it granted the waiting claim.
    auto Sequence = [&](std::vector<u32> auNamed) {
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(TALMOR_MSGID_SYNCHRONISED_BULLETCAM, 0, 0);
        pxMessage->SetFromGuid(PLAYER);
        pxMessage->SetReceivedFrom(1);
        const f32 fBefore = pxActor->GetInvulnerabilityLeft();
        Talmor_BulletCamClaims::NoteSharedSequence(*pxMessage, ACTOR, auNamed.data(), static_cast<u32>(auNamed.size()));
        Kelto_Network::FreeMessage(pxMessage);
        return pxActor->GetInvulnerabilityLeft() > fBefore + 1.0f;
    };
    const u32 PARTNER = pxPartner->GetGuid();
    const u32 NOBODY = 0;  // no hit before the sequence
    const u32 NO_ENTITY = 2000;
    const struct
    {
        const char* szName;
        u32 uHit;
        bool bKills;
        f32 fAfter;  // seconds from the hit to the sequence
        std::vector<u32> auNamed;
        bool bGranted;
    } axCases[] = {
        {"a sequence just after a taken kill shot on the body it names", PARTNER, true, 0.5f, {NO_ENTITY, PARTNER}, true},
        {"a sequence just after a hit on it that felled nothing", PARTNER, false, 0.5f, {PARTNER}, false},
        {"a sequence after a hit on a GUID that is no entity, naming it", NO_ENTITY, true, 0.5f, {NO_ENTITY}, false},
        {"a sequence that names no body the kill was on", PARTNER, true, 0.5f, {NO_ENTITY}, false},
        {"a sequence with no hit before it", NOBODY, false, 0.5f, {PARTNER}, false},
        {"a sequence long after the kill", PARTNER, true, Talmor_BulletCamClaims::fKILL_BACKS_SEQUENCE_SECONDS + 1.0f,
         {PARTNER}, false},
        {"a sequence naming the sender's own actor, after a fall on it", ACTOR, false, 0.5f, {ACTOR}, false},
    };
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        Talmor_BulletCamClaims::Forget();
        Talmor_HitClaimBounds::ForgetClaims();
        pxActor->SetBulletCamEndTime(0.0f);
        Frame(1.0f);
        Talmor_HitClaimBounds::Reports().Reset();
        Kelto_TestAssertCapture xCapture;
        if (x.uHit != NOBODY)
            Hit(x.uHit, x.bKills);
        EXPECT_EQ(xCapture.Has("the victim is no entity"), x.uHit == NO_ENTITY) << xCapture.Text();
        ASSERT_LT(Talmor_BulletCamClaims::TakeEndClaim(ACTOR, 20.0f), 0.0f) << "the claim waits";
        Frame(x.fAfter);
        EXPECT_EQ(Sequence(x.auNamed), x.bGranted);
    }

    // One kill backs one sequence.
    Talmor_BulletCamClaims::Forget();
    pxActor->SetBulletCamEndTime(0.0f);
    Frame(1.0f);
    Hit(PARTNER, true);
    ASSERT_LT(Talmor_BulletCamClaims::TakeEndClaim(ACTOR, 20.0f), 0.0f);
    EXPECT_TRUE(Sequence({PARTNER}));
    pxActor->SetBulletCamEndTime(0.0f);
    ASSERT_LT(Talmor_BulletCamClaims::TakeEndClaim(ACTOR, 20.0f), 0.0f);
    EXPECT_FALSE(Sequence({PARTNER})) << "the kill was spent on the first";
}

// A blast is also taken where the server saw its explosive go off: a projectile of the claimant's
// that the server set off there a moment before (one claim for each), or an explosive another
// actor carries that a scoped hit of the claimant's struck on the part that carries it, which the
// server took a moment before near the blast (one claim for each such hit; the explosive goes with
// its blast). What a rifle could have struck, and a hit elsewhere on the carrier, back nothing. Whether the world shields a body from the blast is the server's
// test, whatever the claim says.
TEST_F(RemoteClaimTest, ABlastIsTakenWhereTheServerSawItsExplosiveGoOff)
{
    Talmor_ServerEntity_Actor* pxActor = m_pxActor;
    Victim* pxPartner = m_pxPartner;
    m_xWorld.m_auBodies = {pxPartner->GetGuid()};
    // A soldier 10 m off carries the grenade a scoped shot may set off.
    const u32 CARRIER = 31000, STRANGER = 31001;
    Talmor_ServerEntity_Actor::Create(CARRIER);
    Talmor_ServerEntity_Actor* pxCarrier = Talmor_ServerEntity_Actor::FindByGUID(CARRIER);
    ASSERT_NE(pxCarrier, nullptr);
    const Kelto_Vector_3 xAtCarrier(10.0f, 0.0f, 0.0f);
    pxCarrier->SetPosition(xAtCarrier);
    const Kelto_Vector_3 xGoneOff(15.0f, 0.0f, 0.0f);
    // A shot's blast carries the shot's id, as the hit of that shot does.
    const u32 uSHOT = 7;
    auto Claim = [&](const Kelto_Vector_3& xCentre, f32 fDamage, bool bSight = true, f32 fInner = 2.0f,
                     f32 fOuter = GRENADE_RADIUS, u32 uShot = 0) {
        Talmor_EntityDamage_RequestRadial xBlast = Blast(fInner, fOuter);
        xBlast.m_uAttackerGuid = PLAYER;
        xBlast.m_uSequenceId = uShot;
        xBlast.m_fDamage = fDamage;
        xBlast.m_xCentre = xCentre;
        xBlast.m_bRequireLineOfSight = bSight;
        Talmor_EntityDamage_Message_RequestRadial xWriter;
        xWriter.WriteRecord(xBlast);
        Kelto_Message* pxMessage =
            Kelto_Network::AllocateMessage(xWriter.GetMessageID(), xWriter.GetDataSize(), 0, xWriter.GetData());
        pxMessage->SetToGuid(KELTO_GUID_SERVER);
        pxMessage->SetFromGuid(PLAYER);
        pxMessage->SetReceivedFrom(1);
        const size_t uBefore = pxPartner->m_axRequests.size();
        Talmor_Server::HandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
        return pxPartner->m_axRequests.size() > uBefore;
    };
    // The part the soldier's grenade hangs on: its blueprint names no attachment, and the shot's part
    // test matches it by that key.
    const s32 GRENADE_PART = 0;
    // The claimant's rifle hit on the soldier's body (the record names the victim, whoever handles it),
    // through the scope as the game's shot that sets off a carried explosive is.
    bool abFlags[6] = {false, false, false, false, false, false};
    auto HitCarrier = [&]() {
        Talmor_EntityDamage_RequestVictim xRequest(ENTITYDAMAGE_SERVER_BULLET, nullptr, PLAYER, 999, uSHOT, 1.0f, 0.0f,
                                                   ITEM_RIFLE, CARRIER, xAtCarrier, Kelto_Vector_3(1.0f, 0.0f, 0.0f),
                                                   Kelto_Vector_3(-1.0f, 0.0f, 0.0f), 0.0f, nullptr, 0, -1, -1, -1, abFlags);
        ClaimHitOn(pxPartner, xRequest);
    };

    enum class Hit
    {
        NONE,            // nothing struck the soldier
        CLAIMED,         // the claimant's hit claim on it, judged by the bounds, right behind the blast as the game's shot sends them
        CLAIMED_BEFORE,  // the same hit claim before the blast
        STRANGER,        // a hit the server took of another actor's
    };
    const struct
    {
        const char* szName;
        bool bRifle;
        u32 uOwnGrenades;
        u32 uCarried;         // grenades the soldier carries
        Hit eHit;             // on the soldier
        u32 uGoneOffOwner;    // 0: no projectile went off
        f32 fSecondsAfter;    // from the hit or the detonation to the claim; from the claim to a hit behind it
        Kelto_Vector_3 xCentre;
        f32 fDamage;
        f32 fWall;            // how far from the claimant's eyes every ray meets the world
        u32 uTaken;           // of two claims alike
        const char* szWhy;    // the refusal's, when fewer are taken
        s32 iStruckPart = GRENADE_PART;  // the part of the soldier the hit's line meets
        bool bScoped = true;
    } axCases[] = {
        {"the grenade a soldier carries, struck by a taken rifle hit right behind the blast", true, 0, 1, Hit::CLAIMED, 0,
         0.0f, xAtCarrier, GRENADE_DAMAGE, 1e30f, 1, "no hit of its shot"},
        {"the same, the hit a frame behind the blast", true, 0, 1, Hit::CLAIMED, 0, 0.05f, xAtCarrier, GRENADE_DAMAGE,
         1e30f, 1, "no hit of its shot"},
        {"the same, the hit before the blast", true, 0, 1, Hit::CLAIMED_BEFORE, 0, 0.2f, xAtCarrier, GRENADE_DAMAGE,
         1e30f, 1, "no hit of its shot"},
        {"a grenade holder's taken hit: the soldier's goes, and its own back no second", true, 3, 1, Hit::CLAIMED, 0, 0.0f,
         xAtCarrier, GRENADE_DAMAGE, 1e30f, 1, "no hit of its shot"},
        {"a rifle that could have struck it, but no hit", true, 0, 1, Hit::NONE, 0, 0.0f, xAtCarrier, GRENADE_DAMAGE,
         1e30f, 0, "no hit of its shot"},
        {"another actor's taken hit on the soldier", true, 0, 1, Hit::STRANGER, 0, 0.2f, xAtCarrier, GRENADE_DAMAGE, 1e30f,
         0, "no hit of its shot"},
        {"a blast at the soldier stronger than its grenade", true, 0, 1, Hit::CLAIMED, 0, 0.0f, xAtCarrier,
         GRENADE_DAMAGE * 2.0f, 1e30f, 0, "more damage than any explosive"},
        {"a hit on a soldier behind a wall, refused, backs nothing", true, 0, 1, Hit::CLAIMED, 0, 0.0f, xAtCarrier,
         GRENADE_DAMAGE, 5.0f, 0, "hides the victim"},
        {"a claimant with no gun to hit it", false, 0, 1, Hit::CLAIMED, 0, 0.0f, xAtCarrier, GRENADE_DAMAGE, 1e30f, 0,
         "it names no gun its actor holds"},
        {"a taken hit on the soldier's chest, which meets no part of it", true, 0, 1, Hit::CLAIMED, 0, 0.0f, xAtCarrier,
         GRENADE_DAMAGE, 1e30f, 0, "no hit of its shot", -1},
        {"a taken hit on a part the grenade does not hang on", true, 0, 1, Hit::CLAIMED, 0, 0.0f, xAtCarrier,
         GRENADE_DAMAGE, 1e30f, 0, "no hit of its shot", 7},
        {"the same hit before the blast, on the chest", true, 0, 1, Hit::CLAIMED_BEFORE, 0, 0.2f, xAtCarrier,
         GRENADE_DAMAGE, 1e30f, 0, "no hit of its shot", -1},
        {"an unscoped taken hit on the grenade's part", true, 0, 1, Hit::CLAIMED, 0, 0.0f, xAtCarrier, GRENADE_DAMAGE,
         1e30f, 0, "no hit of its shot", GRENADE_PART, false},
        {"a blast 3 m from the hit", true, 0, 1, Hit::CLAIMED, 0, 0.0f, xAtCarrier + Kelto_Vector_3(0.0f, 0.0f, 3.0f),
         GRENADE_DAMAGE, 1e30f, 0, "no hit of its shot"},
        {"a hit 0.3 s behind the blast backs only the blast after it", true, 0, 1, Hit::CLAIMED, 0, 0.3f, xAtCarrier,
         GRENADE_DAMAGE, 1e30f, 1, "no hit of its shot"},
        {"a blast 1.5 s after the hit", true, 0, 1, Hit::CLAIMED_BEFORE, 0, 1.5f, xAtCarrier, GRENADE_DAMAGE, 1e30f, 0,
         "no hit of its shot"},
        {"where the claimant's grenade went off", false, 0, 0, Hit::NONE, ACTOR, 0.5f,
         xGoneOff + Kelto_Vector_3(0.5f, 0.0f, 0.0f), GRENADE_DAMAGE, 1e30f, 1, "holds no explosive the blast could come from"},
        {"where another's grenade went off", false, 0, 0, Hit::NONE, STRANGER, 0.5f, xGoneOff, GRENADE_DAMAGE, 1e30f, 0,
         "holds no explosive the blast could come from"},
        {"3 m from where the claimant's went off", false, 0, 0, Hit::NONE, ACTOR, 0.5f,
         xGoneOff + Kelto_Vector_3(0.0f, 0.0f, 3.0f), GRENADE_DAMAGE, 1e30f, 0, "holds no explosive the blast could come from"},
        {"4 s after the claimant's went off", false, 0, 0, Hit::NONE, ACTOR, 4.0f, xGoneOff, GRENADE_DAMAGE, 1e30f, 0,
         "holds no explosive the blast could come from"},
        {"stronger than the claimant's that went off", false, 0, 0, Hit::NONE, ACTOR, 0.5f, xGoneOff, GRENADE_DAMAGE * 2.0f,
         1e30f, 0, "more damage than any explosive"},
    };
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        pxActor->GetInventory()->DeleteAllGroups();
        pxCarrier->GetInventory()->DeleteAllGroups();
        pxCarrier->SetHealth(1000.0f);
        Talmor_InventoryWeapon_RangedWeapon* pxRifle = x.bRifle ? Arm(*pxActor, ITEM_RIFLE) : nullptr;
        Talmor_Inventory_Item* pxOwn = x.uOwnGrenades ? GiveThrown(*pxActor, ITEM_GRENADE, x.uOwnGrenades) : nullptr;
        Talmor_Inventory_Item* pxCarried = x.uCarried ? GiveThrown(*pxCarrier, ITEM_GRENADE, x.uCarried) : nullptr;
        m_xWorld.m_fWallDistance = x.fWall;
        m_xWorld.m_iStruckPart = x.iStruckPart;
        abFlags[Talmor_EntityDamage_RequestVictim::uHIT_FLAG_SCOPED] = x.bScoped;
        Talmor_HitClaimBounds::ForgetClaims();
        Talmor_HitClaimBounds::Reports().Reset();
        if (x.uGoneOffOwner)
            Talmor_HitClaimBounds::NoteDetonation(x.uGoneOffOwner, xGoneOff, GRENADE_DAMAGE, 2.0f, GRENADE_RADIUS);
        Kelto_TestAssertCapture xCapture;
        // A refusal at the claim is reported, a held blast refused once its hold has passed is a note:
        // the debug output shows each once.
        const auto Refusals = [&xCapture]
        {
            const std::string sNotes = xCapture.DebugOutput();
            size_t uCount = 0;
            for (size_t uAt = sNotes.find("Radial damage request"); uAt != std::string::npos;
                 uAt = sNotes.find("Radial damage request", uAt + 1))
                ++uCount;
            return uCount;
        };
        // A shot's blast names the shot; a thrown grenade's blast names none.
        const u32 uShot = x.bRifle ? uSHOT : 0;
        u32 uTaken = 0, uApplied = 0;
        if (x.eHit == Hit::CLAIMED)
        {
            // The blast, the hit behind it, and a second blast alike that no hit follows: each held, and
            // applied when a hit backs it, or refused once its hold has passed.
            const size_t uBefore = pxPartner->m_axRequests.size();
            Claim(x.xCentre, x.fDamage, true, 2.0f, GRENADE_RADIUS, uShot);
            Frame(x.fSecondsAfter);
            HitCarrier();
            Claim(x.xCentre, x.fDamage, true, 2.0f, GRENADE_RADIUS, uShot);
            const size_t uReportsBeforeTheHoldEnds = xCapture.Count("Radial damage request");
            Frame(Talmor_HitClaimBounds::fHELD_BLAST_SECONDS + 0.05f);
            Talmor_HitClaimBounds::DropHeldBlasts();
            EXPECT_EQ(xCapture.Count("Radial damage request"), uReportsBeforeTheHoldEnds)
                << "a held blast refused when its hold ended is a report, not a note: " << xCapture.Text();
            uApplied = static_cast<u32>(pxPartner->m_axRequests.size() - uBefore);
            uTaken = uApplied;
            EXPECT_EQ(Refusals(), 2u - uTaken) << xCapture.Text();
            // A hit claim of a gun the claimant does not hold waits for a pickup its machine may have sent
            // behind it; none comes, and it is refused when its hold ends.
            Frame(Talmor_HitClaimBounds::fHELD_CLAIM_SECONDS + 0.05f);
            Talmor_HitClaimBounds::JudgeHeldClaims();
        }
        else
        {
            if (x.eHit == Hit::CLAIMED_BEFORE)
                HitCarrier();
            else if (x.eHit == Hit::STRANGER)
                Talmor_HitClaimBounds::NoteTakenHit(STRANGER, CARRIER, xAtCarrier, GRENADE_PART);
            Frame(x.fSecondsAfter);
            // Taken: not refused. A claim of a detonation adds nothing to the blast the server dealt.
            for (u32 u = 0; u < 2; ++u)
            {
                const size_t uRefused = Refusals();
                const bool bApplied = Claim(x.xCentre, x.fDamage, true, 2.0f, GRENADE_RADIUS, uShot);
                Frame(Talmor_HitClaimBounds::fHELD_BLAST_SECONDS + 0.05f);
                Talmor_HitClaimBounds::DropHeldBlasts();
                uApplied += bApplied ? 1 : 0;
                uTaken += bApplied || Refusals() == uRefused ? 1 : 0;
            }
        }
        EXPECT_EQ(uTaken, x.uTaken) << xCapture.Text();
        EXPECT_EQ(uApplied, x.uGoneOffOwner ? 0u : x.uTaken) << xCapture.Text();
        if (x.uTaken < 2)
        {
            EXPECT_TRUE(xCapture.Has(x.szWhy)) << xCapture.Text();
        }
        if (pxCarried)
        {
            EXPECT_EQ(pxCarried->GetQuantity(), x.uTaken > 0 ? 0u : x.uCarried);
        }
        // The grenades the claimant holds back no claim: none is spent.
        if (pxOwn)
        {
            EXPECT_EQ(pxOwn->GetQuantity(), x.uOwnGrenades);
        }
        // The hit spent its round; the blast it backs spends none.
        if (pxRifle && pxCarried)
        {
            const bool bHitTaken = (x.eHit == Hit::CLAIMED || x.eHit == Hit::CLAIMED_BEFORE) && x.fWall > 100.0f;
            EXPECT_EQ(pxRifle->GetRoundsInClip(), static_cast<u32>(MAGAZINE) - (bHitTaken ? 1u : 0u));
        }
    }
    m_xWorld.m_fWallDistance = 1e30f;
    m_xWorld.m_iStruckPart = GRENADE_PART;
    abFlags[Talmor_EntityDamage_RequestVictim::uHIT_FLAG_SCOPED] = true;

    // A carried explosive bursts as its blueprint reads: a dud that names no radii within the 10 m
    // default, and one that names no damage deals none.
    const struct
    {
        const char* szName;
        f32 fInner;
        f32 fOuter;
        f32 fDamage;
        bool bTaken;
    } axDudCases[] = {
        {"a dud's harmless blast within the default radius", 0.0f, 10.0f, 0.0f, true},
        {"a dud's blast wider than the default", 0.0f, 11.0f, 0.0f, false},
        {"a dud's blast that harms", 0.0f, 10.0f, 1.0f, false},
    };
    for (const auto& x : axDudCases)
    {
        SCOPED_TRACE(x.szName);
        pxActor->GetInventory()->DeleteAllGroups();
        pxCarrier->GetInventory()->DeleteAllGroups();
        Arm(*pxActor, ITEM_RIFLE);
        Talmor_Inventory_Item* pxDud = GiveThrown(*pxCarrier, ITEM_DUD, 1);
        Talmor_HitClaimBounds::ForgetClaims();
        Talmor_HitClaimBounds::Reports().Reset();
        Kelto_TestAssertCapture xCapture;
        HitCarrier();
        EXPECT_EQ(Claim(xAtCarrier, x.fDamage, true, x.fInner, x.fOuter), x.bTaken) << xCapture.Text();
        EXPECT_EQ(pxDud->GetQuantity(), x.bTaken ? 0u : 1u);
    }
    m_xWorld.m_iStruckPart = -1;

    // A blast the world keeps from the partner leaves it untouched, though the claim says it needs
    // no sight.
    pxActor->GetInventory()->DeleteAllGroups();
    m_xWorld.m_uRenderable = pxPartner->GetGuid();
    m_xWorld.m_axHiddenPoints = {pxPartner->m_xCentre};
    for (const bool bSight : {true, false})
    {
        SCOPED_TRACE(bSight ? "a claim that asks for sight" : "a claim that says it needs none");
        Talmor_HitClaimBounds::ForgetClaims();
        Talmor_HitClaimBounds::NoteDetonation(ACTOR, xGoneOff, GRENADE_DAMAGE, 2.0f, GRENADE_RADIUS);
        Kelto_TestAssertCapture xCapture;
        EXPECT_FALSE(Claim(xGoneOff, GRENADE_DAMAGE, bSight)) << xCapture.Text();
        EXPECT_FALSE(xCapture.Has("refused")) << "the claim itself is taken: " << xCapture.Text();
    }
    m_xWorld.m_axHiddenPoints.clear();
    m_xWorld.m_uRenderable = 0;

    // The partner stands in the blast of the claimant's grenade, which the server sets off and
    // deals as its projectile does; the thrower's machine then claims that blast, as an honest
    // client does, and again: the partner is hurt once, the first claim is taken without a note and
    // the second refused.
    {
        pxActor->GetInventory()->DeleteAllGroups();
        Talmor_HitClaimBounds::ForgetClaims();
        Talmor_HitClaimBounds::Reports().Reset();
        pxPartner->m_axRequests.clear();
        const Kelto_Vector_3 xBesidePartner = pxPartner->m_xCentre + Kelto_Vector_3(-3.0f, 0.0f, 0.0f);
        Talmor_EntityDamage_RequestRadial xServersBlast = Blast(2.0f, GRENADE_RADIUS);
        xServersBlast.m_uInstigatorGuid = ACTOR;
        xServersBlast.m_fDamage = GRENADE_DAMAGE;
        xServersBlast.m_xCentre = xBesidePartner;
        Talmor_HitClaimBounds::NoteDetonation(ACTOR, xBesidePartner, GRENADE_DAMAGE, 2.0f, GRENADE_RADIUS);
        xServersBlast.Apply();
        ASSERT_EQ(pxPartner->m_axRequests.size(), 1u);
        Frame(0.5f);
        Kelto_TestAssertCapture xCapture;
        EXPECT_FALSE(Claim(xBesidePartner, GRENADE_DAMAGE)) << xCapture.Text();
        EXPECT_FALSE(xCapture.Has("refused")) << xCapture.Text();
        EXPECT_FALSE(Claim(xBesidePartner, GRENADE_DAMAGE)) << xCapture.Text();
        EXPECT_TRUE(xCapture.Has("refused")) << xCapture.Text();
        EXPECT_EQ(pxPartner->m_axRequests.size(), 1u);
    }
    pxCarrier->Destroy();
}

// Shots' blasts wait for their hits machine by machine: one client's flood of unbacked blasts pushes
// out only its own oldest, and another machine's blast still waits for its hit and is taken with it.
TEST_F(RemoteClaimTest, OneMachinesHeldBlastsNeverPushOutAnothers)
{
    m_xWorld.m_auBodies = {m_pxPartner->GetGuid()};
    m_xWorld.m_iStruckPart = 0;  // the part the carrier's grenade hangs on
    const u32 PLAYER_B = PLAYER + 1, ACTOR_B = ACTOR + 1, CARRIER = 31000;
    {
        Kelto_TestAssertCapture xQuiet;
        ASSERT_EQ(Kelto_Network::AddMachine(1), 2);
        Kelto_Network::AddPlayerToMachine(PLAYER_B, 2);
    }
    m_xInfos.m_xInfos[PLAYER_B].uActor = ACTOR_B;
    m_xInfos.m_auOrder.push_back(PLAYER_B);
    Talmor_ServerEntity_Actor::Create(ACTOR_B);
    Talmor_ServerEntity_Actor* pxActorB = Talmor_ServerEntity_Actor::FindByGUID(ACTOR_B);
    ASSERT_NE(pxActorB, nullptr);
    pxActorB->SetPosition(Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    Talmor_ServerEntity_Actor::Create(CARRIER);
    Talmor_ServerEntity_Actor* pxCarrier = Talmor_ServerEntity_Actor::FindByGUID(CARRIER);
    ASSERT_NE(pxCarrier, nullptr);
    const Kelto_Vector_3 xAtCarrier(10.0f, 0.0f, 0.0f);
    pxCarrier->SetPosition(xAtCarrier);
    Arm(*m_pxActor, ITEM_RIFLE);
    Arm(*pxActorB, ITEM_RIFLE);
    Talmor_Inventory_Item* pxCarried = GiveThrown(*pxCarrier, ITEM_GRENADE, 1);
    const u32 uSHOT = 7;
    // A shot's blast at the carrier from the machine's player, of that damage; whether the partner took it.
    const auto Blast = [&](s32 iMachine, u32 uPlayer, f32 fDamage) {
        Talmor_EntityDamage_RequestRadial xBlast = DamageServerTest::Blast(2.0f, GRENADE_RADIUS);
        xBlast.m_uAttackerGuid = uPlayer;
        xBlast.m_uSequenceId = uSHOT;
        xBlast.m_fDamage = fDamage;
        xBlast.m_xCentre = xAtCarrier;
        Talmor_EntityDamage_Message_RequestRadial xWriter;
        xWriter.WriteRecord(xBlast);
        Kelto_Message* pxMessage =
            Kelto_Network::AllocateMessage(xWriter.GetMessageID(), xWriter.GetDataSize(), 0, xWriter.GetData());
        pxMessage->SetToGuid(KELTO_GUID_SERVER);
        pxMessage->SetFromGuid(uPlayer);
        pxMessage->SetReceivedFrom(iMachine);
        const size_t uBefore = m_pxPartner->m_axRequests.size();
        Talmor_Server::HandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
        return m_pxPartner->m_axRequests.size() > uBefore;
    };
    // Machine B's scoped rifle hit on the carrier, the hit of its shot.
    const auto HitCarrierFromB = [&]() {
        bool abFlags[6] = {false, false, false, false, false, false};
        abFlags[Talmor_EntityDamage_RequestVictim::uHIT_FLAG_SCOPED] = true;
        Talmor_EntityDamage_RequestVictim xRequest(ENTITYDAMAGE_SERVER_BULLET, nullptr, PLAYER_B, 999, uSHOT, 1.0f, 0.0f,
                                                   ITEM_RIFLE, CARRIER, xAtCarrier, Kelto_Vector_3(1.0f, 0.0f, 0.0f),
                                                   Kelto_Vector_3(-1.0f, 0.0f, 0.0f), 0.0f, nullptr, 0, -1, -1, -1, abFlags);
        Talmor_EntityDamage_Message_RequestVictim xWriter;
        xWriter.WriteRecord(xRequest);
        Kelto_Message* pxMessage =
            Kelto_Network::AllocateMessage(xWriter.GetMessageID(), xWriter.GetDataSize(), 0, xWriter.GetData());
        pxMessage->SetFromGuid(PLAYER_B);
        pxMessage->SetReceivedFrom(2);
        m_pxPartner->HandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
    };
    const u32 uBOUND = Talmor_HitClaimBounds::uHELD_BLASTS_PER_MACHINE;
    Talmor_HitClaimBounds::ForgetClaims();
    Talmor_HitClaimBounds::Reports().Reset();
    Kelto_TestAssertCapture xCapture;
    // B's blast waits; A then fills its own bound, each blast a little weaker so that its refusal names it.
    EXPECT_FALSE(Blast(2, PLAYER_B, GRENADE_DAMAGE)) << xCapture.Text();
    for (u32 u = 0; u < uBOUND; ++u)
    {
        EXPECT_FALSE(Blast(1, PLAYER, GRENADE_DAMAGE - 1.0f - static_cast<f32>(u))) << xCapture.Text();
    }
    EXPECT_FALSE(xCapture.Has("Radial damage request")) << "every machine's blasts within its bound wait: " << xCapture.Text();
    // A's next pushes out A's oldest, and only it.
    EXPECT_FALSE(Blast(1, PLAYER, GRENADE_DAMAGE - 1.0f - static_cast<f32>(uBOUND))) << xCapture.Text();
    const std::string sNotes = xCapture.DebugOutput();
    EXPECT_EQ(sNotes.find("Radial damage request"), sNotes.rfind("Radial damage request")) << "one refused: " << sNotes;
    EXPECT_TRUE(xCapture.Has("from machine 1 of " + std::to_string(static_cast<int>(GRENADE_DAMAGE - 1.0f)) + " damage"))
        << xCapture.Text();
    EXPECT_FALSE(xCapture.Has("from machine 2")) << xCapture.Text();
    // B's hit backs B's waiting blast, which is dealt at once.
    const size_t uBefore = m_pxPartner->m_axRequests.size();
    HitCarrierFromB();
    EXPECT_EQ(m_pxPartner->m_axRequests.size(), uBefore + 1) << "B's held blast is taken with its hit: " << xCapture.Text();
    EXPECT_EQ(pxCarried->GetQuantity(), 0u);
    EXPECT_FALSE(xCapture.Has("from machine 2")) << xCapture.Text();
    pxCarrier->Destroy();
}

// While a player's pause holds the match the paused partner cannot answer: the claimant's hit and its gun's
// explosive round's blast on the partner are refused and noted, and the same claims after a resume are taken.
TEST_F(RemoteClaimTest, APausedMatchTakesNoClaims)
{
    Victim* pxPartner = m_pxPartner;
    m_xWorld.m_auBodies = {pxPartner->GetGuid()};
    const bool abFlags[6] = {false, false, false, false, false, false};
    auto Pause = [](u16 usID) {
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, 0, 0);
        pxMessage->SetFromGuid(PLAYER);
        pxMessage->SetReceivedFrom(1);
        Talmor_Server::ProcessPauseMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
    };
    // A blast of the sheller's round, centred on the partner.
    auto ClaimBlast = [&]() {
        Talmor_EntityDamage_RequestRadial xBlast = Blast(1.0f, 4.0f);
        xBlast.m_uAttackerGuid = PLAYER;
        xBlast.m_fDamage = SHELL_DAMAGE;
        xBlast.m_xCentre = pxPartner->m_xCentre;
        Talmor_EntityDamage_Message_RequestRadial xWriter;
        xWriter.WriteRecord(xBlast);
        Kelto_Message* pxMessage =
            Kelto_Network::AllocateMessage(xWriter.GetMessageID(), xWriter.GetDataSize(), 0, xWriter.GetData());
        pxMessage->SetToGuid(KELTO_GUID_SERVER);
        pxMessage->SetFromGuid(PLAYER);
        pxMessage->SetReceivedFrom(1);
        Talmor_Server::HandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
    };
    auto ClaimHit = [&]() {
        ClaimHitOn(pxPartner, Talmor_EntityDamage_RequestVictim(ENTITYDAMAGE_SERVER_BULLET, nullptr, PLAYER, 999, 7,
                                                                RIFLE_DAMAGE, 0.0f, ITEM_RIFLE, pxPartner->GetGuid(),
                                                                pxPartner->m_xCentre, Kelto_Vector_3(1.0f, 0.0f, 0.0f),
                                                                Kelto_Vector_3(-1.0f, 0.0f, 0.0f), 0.0f, nullptr, 0, -1,
                                                                -1, -1, abFlags));
    };
    const struct
    {
        const char* szName;
        u32 uGun;
        bool bBlast;
        const char* szNote;
    } axCases[] = {
        {"a rifle hit", ITEM_RIFLE, false, "Victim damage request from machine 1 on 30000 of 40 damage: a pause holds the match"},
        {"an explosive round's blast", ITEM_SHELLER, true, "Radial damage request from machine 1 of 80 damage: a pause holds the match"},
    };
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        m_pxActor->GetInventory()->DeleteAllGroups();
        Arm(*m_pxActor, x.uGun);
        Talmor_HitClaimBounds::ForgetClaims();
        Talmor_HitClaimBounds::Reports().Reset();
        pxPartner->m_axRequests.clear();
        Kelto_TestAssertCapture xCapture;
        Pause(TALMOR_MSGID_PAUSED);
        ASSERT_TRUE(Talmor_Server::IsMatchPaused()) << xCapture.Text();
        x.bBlast ? ClaimBlast() : ClaimHit();
        EXPECT_TRUE(pxPartner->m_axRequests.empty()) << "refused while paused: " << xCapture.Text();
        EXPECT_TRUE(xCapture.Has(x.szNote)) << xCapture.Text();
        Pause(TALMOR_MSGID_UNPAUSED);
        ASSERT_FALSE(Talmor_Server::IsMatchPaused()) << xCapture.Text();
        Kelto_TestAssertCapture xAfter;
        x.bBlast ? ClaimBlast() : ClaimHit();
        EXPECT_EQ(pxPartner->m_axRequests.size(), 1u) << "taken after the resume: " << xAfter.Text();
        EXPECT_FALSE(xAfter.Has("refused")) << xAfter.Text();
    }
}

// The claimant is the sending machine: a hit or blast claim is judged only when every attacker and
// instigator it names is the machine's own (its player, its actor, a projectile of that actor), and
// one of them is; naming anyone else beside it (the partner, a soldier) drops the claim with a note.
TEST_F(RemoteClaimTest, AClaimNamesOnlyTheSendingMachineAsItsAttackerAndInstigator)
{
    Victim* pxPartner = m_pxPartner;
    m_xWorld.m_auBodies = {pxPartner->GetGuid()};
    Arm(*m_pxActor, ITEM_RIFLE);
    const u32 SOLDIER = 31000, PARTNERS_PLAYER = 1001, NOBODY = KELTO_GUID_UNREGISTERED;
    Talmor_ServerEntity_Actor::Create(SOLDIER);
    const bool abFlags[6] = {false, false, false, false, false, false};
    const struct
    {
        const char* szName;
        u32 uAttacker;
        u32 uInstigator;
        bool bJudged;
    } axCases[] = {
        {"its player, as a client's weapon names it", PLAYER, NOBODY, true},
        {"its actor", ACTOR, NOBODY, true},
        {"its player and its actor", PLAYER, ACTOR, true},
        {"nobody", NOBODY, NOBODY, false},
        {"its player, the partner's player as instigator", PLAYER, PARTNERS_PLAYER, false},
        {"a soldier, its actor as instigator", SOLDIER, ACTOR, false},
        {"the partner's actor", pxPartner->GetGuid(), NOBODY, false},
    };
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        Talmor_HitClaimBounds::ForgetClaims();
        pxPartner->m_axRequests.clear();
        Kelto_TestAssertCapture xCapture;
        Talmor_EntityDamage_RequestVictim xHit(ENTITYDAMAGE_SERVER_BULLET, nullptr, x.uAttacker, x.uInstigator, 7, 1.0f,
                                               0.0f, ITEM_RIFLE, pxPartner->GetGuid(), pxPartner->m_xCentre,
                                               Kelto_Vector_3(1.0f, 0.0f, 0.0f), Kelto_Vector_3(-1.0f, 0.0f, 0.0f), 0.0f,
                                               nullptr, 0, -1, -1, -1, abFlags);
        ClaimHitOn(pxPartner, xHit);
        EXPECT_EQ(pxPartner->m_axRequests.size(), x.bJudged ? 1u : 0u) << xCapture.Text();
        Talmor_HitClaimBounds::Reports().Reset();

        Talmor_EntityDamage_RequestRadial xBlast = Blast(2.0f, GRENADE_RADIUS);
        xBlast.m_uAttackerGuid = x.uAttacker;
        xBlast.m_uInstigatorGuid = x.uInstigator;
        xBlast.m_xCentre = pxPartner->m_xCentre;
        Talmor_EntityDamage_Message_RequestRadial xWriter;
        xWriter.WriteRecord(xBlast);
        Kelto_Message* pxMessage =
            Kelto_Network::AllocateMessage(xWriter.GetMessageID(), xWriter.GetDataSize(), 0, xWriter.GetData());
        pxMessage->SetToGuid(KELTO_GUID_SERVER);
        pxMessage->SetFromGuid(PLAYER);
        pxMessage->SetReceivedFrom(1);
        Talmor_Server::HandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
        // Only a claim the machine's alone meets the blast's bounds (the rifle fires no explosive: refused there).
        EXPECT_EQ(xCapture.Has("holds no explosive the blast could come from"), x.bJudged) << xCapture.Text();
    }
    Talmor_ServerEntity_Actor::FindByGUID(SOLDIER)->Destroy();
}

TEST_F(RemoteClaimTest, ALevelsWeaponAndASwitchReachTheCopyThatJudgesHits)
{
    Talmor_ServerEntity_Actor* pxActor = m_pxActor;
    Victim* pxPartner = m_pxPartner;
    pxActor->BecomePlayer(PLAYER);
    // On the server every actor's copy of its inventory follows the master its client holds.
    pxActor->GetInventory()->SetSlave();
    const u32 uWeapons = Talmor_Inventory_System::uGROUP_WEAPON;
    Talmor_InventoryGroup_Weapons* pxGroup = new Talmor_InventoryGroup_Weapons(pxActor->GetInventory(), uWeapons);
    ASSERT_NE(Talmor_InventoryWeapon_RangedWeapon::Create(pxGroup, ITEM_RIFLE), nullptr);
    // The partner stands behind a wall: only a weapon whose rounds pass through reaches it.
    m_xWorld.m_fWallDistance = 5.0f;
    const bool abFlags[6] = {false, false, false, false, false, false};
    // A hit claim names the gun it was fired with.
    auto HitTaken = [&](u32 uWeapon) {
        pxPartner->m_axRequests.clear();
        Talmor_HitClaimBounds::ForgetClaims();
        Talmor_EntityDamage_RequestVictim xRequest(ENTITYDAMAGE_SERVER_BULLET, nullptr, PLAYER, 999, 7, RIFLE_DAMAGE, 0.0f,
                                                   uWeapon, pxPartner->GetGuid(), pxPartner->m_xCentre,
                                                   Kelto_Vector_3(1.0f, 0.0f, 0.0f), Kelto_Vector_3(-1.0f, 0.0f, 0.0f),
                                                   2.0f, nullptr, 0, -1, -1, -1, abFlags);
        ClaimHitOn(pxPartner, xRequest);
        return pxPartner->m_axRequests.size() == 1;
    };
    // What the player's master inventory sends its server copy: to and from the actor, from machine 1,
    // through the entity system's gate.
    auto FromClient = [&](u16 usID, u32 uGroup, u32 uItem, s32 iMachine = 1) {
        std::vector<u8> auc(usID == TALMOR_MSGID_INVENTORY_COLLECT_ITEM ? 16 : 8, 0);
        std::memcpy(auc.data(), &uGroup, 4);
        std::memcpy(auc.data() + 4, &uItem, 4);
        if (auc.size() == 16)
        {
            const u32 uQuantity = 30;
            std::memcpy(auc.data() + 8, &uQuantity, 4);
        }
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, static_cast<u32>(auc.size()), 0, auc.data());
        pxMessage->SetFromGuid(ACTOR);
        pxMessage->SetToGuid(ACTOR);
        pxMessage->SetReceivedFrom(iMachine);
        Kelto_Entity_System::DeliverToServerEntity(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
    };
    Kelto_TestAssertCapture xCapture;
    EXPECT_FALSE(HitTaken(ITEM_RIFLE)) << "a rifle's round does not pass the wall";

    // A collect nothing gave is refused: the copy still holds only the rifle.
    Talmor_ServerEntity_Actor::GetRefusedInventoryReportLimiter().Reset();
    FromClient(TALMOR_MSGID_INVENTORY_COLLECT_ITEM, uWeapons, ITEM_PIERCER);
    EXPECT_EQ(pxGroup->GetItem(ITEM_PIERCER), nullptr) << xCapture.Text();
    EXPECT_TRUE(xCapture.Has("an item neither the level nor a pickup gave the actor")) << xCapture.Text();
    EXPECT_FALSE(HitTaken(ITEM_PIERCER)) << "a weapon the copy does not hold";

    // The level gives the player the piercing weapon through its player info; the client's collect of it
    // then reaches the copy, once.
    Talmor_ServerEntity_PlayerInfo* pxInfo =
        Talmor_ServerEntity_PlayerInfo::Create(PLAYER, *Talmor_PlayerInfo_Stats::FindOrCreate(PLAYER), false);
    ASSERT_NE(pxInfo, nullptr);
    pxInfo->ChangePuppetGuid(ACTOR);
    {
        const u32 auGive[3] = {ITEM_PIERCER, 0xFFFFFFFFu, 1};
        Kelto_Message* pxGive = Kelto_Network::AllocateMessage(TALMOR_MSGID_GIVEWEAPON, sizeof(auGive), 0, auGive);
        pxGive->SetFromGuid(KELTO_GUID_SERVER);
        pxGive->SetToGuid(PLAYER);
        pxInfo->HandleMessage(pxGive);
        Kelto_Network::FreeMessage(pxGive);
    }
    FromClient(TALMOR_MSGID_INVENTORY_COLLECT_ITEM, uWeapons, ITEM_PIERCER);
    ASSERT_NE(pxGroup->GetItem(ITEM_PIERCER), nullptr) << xCapture.Text();
    EXPECT_TRUE(pxGroup->GetPendingItemHash() == ITEM_PIERCER || pxGroup->GetCurrentItem() == pxGroup->GetItem(ITEM_PIERCER))
        << "the copy brings the collected weapon out as its client does";
    EXPECT_TRUE(HitTaken(ITEM_PIERCER)) << "the level's weapon now judges the hit: its rounds pass the wall";
    // The giving was spent by its collect: the same weapon again needs another giving.
    pxGroup->RemoveItem(ITEM_PIERCER);
    FromClient(TALMOR_MSGID_INVENTORY_COLLECT_ITEM, uWeapons, ITEM_PIERCER);
    EXPECT_EQ(pxGroup->GetItem(ITEM_PIERCER), nullptr);

    // A switch reaches the copy only to an item it holds, and only from the actor's own machine; a hit claim
    // then names the gun the copy holds in hand, and one naming the other gun it carries waits for a switch
    // that does not come.
    pxActor->GetInventory()->DeleteAllGroups();
    pxGroup = new Talmor_InventoryGroup_Weapons(pxActor->GetInventory(), uWeapons);
    ASSERT_NE(Talmor_InventoryWeapon_RangedWeapon::Create(pxGroup, ITEM_RIFLE), nullptr);
    ASSERT_NE(Talmor_InventoryWeapon_RangedWeapon::Create(pxGroup, ITEM_PIERCER), nullptr);
    {
        Kelto_TestAssertCapture xQuiet;
        ASSERT_EQ(Kelto_Network::AddMachine(1), 2);
        Kelto_Network::AddPlayerToMachine(PLAYER + 1, 2);
    }
    const struct
    {
        const char* szName;
        u32 uItem;
        s32 iMachine;
        u32 uCurrentAfter;
        const char* szWhy;  // null: taken
    } axSwitches[] = {
        {"a switch to the piercing weapon", ITEM_PIERCER, 1, ITEM_PIERCER, nullptr},
        {"a switch to a weapon the actor does not hold", ITEM_SHELLER, 1, ITEM_PIERCER, "an item the actor does not hold"},
        {"a switch back to the rifle", ITEM_RIFLE, 1, ITEM_RIFLE, nullptr},
        {"a switch from another machine", ITEM_PIERCER, 2, ITEM_RIFLE, nullptr},
    };
    const char* const szNOT_IN_HAND = "the gun it names is not the one its actor holds in hand";
    for (const auto& x : axSwitches)
    {
        SCOPED_TRACE(x.szName);
        Talmor_ServerEntity_Actor::GetRefusedInventoryReportLimiter().Reset();
        Talmor_HitClaimBounds::Reports().Reset();
        Kelto_TestAssertCapture xSwitch;
        FromClient(TALMOR_MSGID_INVENTORY_CHANGE_ITEM_INSTANT, uWeapons, x.uItem, x.iMachine);
        const Talmor_Inventory_Item* pxCurrent = pxGroup->GetCurrentItem();
        ASSERT_NE(pxCurrent, nullptr) << xSwitch.Text();
        EXPECT_EQ(pxCurrent->GetBlueprint(), x.uCurrentAfter) << xSwitch.Text();
        if (x.szWhy)
        {
            EXPECT_TRUE(xSwitch.Has(x.szWhy)) << xSwitch.Text();
        }
        // Only the piercing weapon's rounds pass the wall: its hit is taken while it is in hand.
        EXPECT_EQ(HitTaken(ITEM_PIERCER), x.uCurrentAfter == ITEM_PIERCER) << xSwitch.Text();
        Frame(Talmor_HitClaimBounds::fHELD_CLAIM_SECONDS + 0.05f);
        Talmor_HitClaimBounds::JudgeHeldClaims();
        EXPECT_EQ(xSwitch.Has(szNOT_IN_HAND), x.uCurrentAfter != ITEM_PIERCER) << xSwitch.Text();
        EXPECT_EQ(pxPartner->m_axRequests.size(), x.uCurrentAfter == ITEM_PIERCER ? 1u : 0u) << xSwitch.Text();
    }
    m_xWorld.m_fWallDistance = 1e30f;
    pxInfo->PreDestructionShutdown();
    delete pxInfo;
    Talmor_PlayerInfo_Stats::DestroyAll();
}
