// A player's hit claim on one of the default level's soldiers, judged on the bones of the server's twin of the
// soldier where the shooter's machine drew it (the soldier's recent places over the link's delay and the
// playback offset before the claim came), with room only for a limb and the records' precision: a wall in front of a soldier in cover
// stops a hit, a head shot at a walking soldier lands, and a head claim whose zone the bones do not show is
// the plain hit it also is.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/animation/kelto_hierarchy.h"
#include "kelto/independent/animation/kelto_animationattachment.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_classifiedlist_system.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/resources/kelto_resourcesystem.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/kelto_posandoriinterpolator.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "project/talmor/game/independent/actor/talmor_actor_animstatedata.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/entity/damage/talmor_entitydamage.h"
#include "project/talmor/game/independent/entity/damage/talmor_entitydamage_world.h"
#include "project/talmor/game/independent/entity/damage/talmor_hitclaimbounds.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_placehistory.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/projectile/talmor_serverentity_projectile.h"
#include "project/talmor/game/independent/inventory/groups/talmor_inventorygroup_weapons.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_inventoryweapon_rangedweapon.h"
#include "project/talmor/game/independent/inventory/talmor_ammostore.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_group.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "project/talmor/game/independent/network/talmor_server.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/pc-cli/core/kelto_platform_core.h"
#include "project/talmor/game/independent/inventory/items/talmor_inventoryitem_projectile.h"
#include "tests/project/talmor/game/independent/inventory/items/weapons/talmor_rangedweapon_shotworld_double.h"
#include "tests/project/talmor/game/independent/inventory/talmor_inventory_test_support.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_physicsenvironment.h"
#include "tests/kelto/independent/chunksystem/chunk_written_file.h"
#include "tests/kelto/independent/entity/physicalobject/kelto_physicalobject_attachment_doubles.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"
#include "tests/project/talmor/game/independent/network/talmor_server_playerinfos_double.h"
#include "tools/leveldata/talmor_leveldata_firingsoldiers.h"
#include "tools/leveldata/talmor_leveldata_quarry.h"
#include "tools/leveldata/talmor_leveldata_writer.h"

using namespace kelto_network_test;

namespace
{
const u32 uPLACES_ACTOR_TYPE = 0x0585A9F5; // "actor"
const u32 uPLACES_CLIENT_TYPE = 0x5D0001F0;
const u32 uPLACES_CLIENT_SOLDIER = 0x5D0001F1;
const u32 uPLACES_BANK = 0x5D0001F2;
const f32 fPLACES_NOW = 100.0f;

// The weapon field and the item token as a claim carries them: the game's shot sends its muzzle marker
// and the gun's blueprint.
struct Names
{
    u32 uWeaponHash = TALMOR_LEVELDATA_RIFLE_BLUEPRINT;
    u32 uItemToken = 0;
};

// Machine 1's player shoots from the origin with the players' rifle at a soldier 20 m along z, whose server
// copy and twin (the level's soldier skin, its -y up) the test places.
class HitClaimPlacesTest : public NetworkFixture
{
protected:
    static constexpr u32 PLAYER = 1002;
    static constexpr u32 SHOOTER = 30600;
    static constexpr u32 SOLDIER = 30700;

    void SetUp() override
    {
        NetworkFixture::SetUp();
        ASSERT_TRUE(StartServer(true));
        {
            Kelto_TestAssertCapture xQuiet;
            ASSERT_EQ(Kelto_Network::AddMachine(1), 1);
            Kelto_Network::AddPlayerToMachine(PLAYER, 1);
        }
        Kelto_FileAccess::Initialise();
        Kelto_Animation_System::Initialise();
        Kelto_Resource_System::CreateResourceBank(uPLACES_BANK, "Quarry", 1);
        Talmor_ClientEntity_PhysicalObject::ResetBulletTestState();
        kelto_attachment_test::AddBlueprint(Talmor_EntityDamage::uDAMAGETYPE_BLUEPRINT_TYPE,
                                            Kelto_GetHashID(TALMOR_LEVELDATA_DAMAGETYPE_BULLET), {});
        {
            Kelto_TestAssertCapture xAsserts;
            ASSERT_TRUE(LoadWrittenChunkFile(m_xFolder, [](Kelto_Chunk_Stream& s) {
                Talmor_LevelData_WriteFiringSkin(s);
                Talmor_LevelData_WriteQuarryBlueprints(s);
            }));
        }
        Talmor_Settings::SetIsSinglePlayer(false);
        Talmor_Settings::SetDifficulty(Kelto_GetHashID(TALMOR_LEVELDATA_QUARRY_DIFFICULTY));
        Talmor_Settings::ApplyLoadedDifficulty();
        const Kelto_Blueprint* pxSoldier =
            Kelto_Blueprint_System::GetBlueprint(uPLACES_ACTOR_TYPE, TALMOR_LEVELDATA_QUARRY_SOLDIER_BLUEPRINT);
        ASSERT_NE(pxSoldier, nullptr);
        const u32 uBody = pxSoldier->GetBlueprintValueHash(Talmor_ServerEntity_Actor::uBP_SKILL_BODY, 0);
        kelto_attachment_test::AddBlueprint(uPLACES_CLIENT_TYPE, uPLACES_CLIENT_SOLDIER,
                                            {kelto_attachment_test::Param::Hash("skin", uBody)});
        m_xInfos.m_xInfos[PLAYER].uActor = SHOOTER;
        m_xInfos.m_auOrder.push_back(PLAYER);
        Talmor_Server::SetPlayerInfos(&m_xInfos);
        Talmor_HitClaimBounds::ForgetClaims();
        Kelto_Timers::UpdateSyncedTime(fPLACES_NOW, 0.0f, true);

        Talmor_ServerEntity_Actor::Create(SHOOTER);
        m_pxShooter = Talmor_ServerEntity_Actor::FindByGUID(SHOOTER);
        ASSERT_NE(m_pxShooter, nullptr);
        m_pxShooter->SetPosition(Kelto_Vector_3(0.0f, 0.0f, 0.0f));
        // The players' rifle, in hand as the loadout brings it out.
        Talmor_Inventory_Group* pxGroup = new Talmor_Inventory_Group(
            m_pxShooter->GetInventory(), Talmor_Inventory_System::uGROUP_WEAPON, Talmor_Inventory_Group::KIND_WEAPONS);
        m_pxServerRifle = Talmor_InventoryWeapon_RangedWeapon::Create(pxGroup, TALMOR_LEVELDATA_RIFLE_BLUEPRINT);
        ASSERT_NE(m_pxServerRifle, nullptr);
        ASSERT_TRUE(pxGroup->SetCurrentItem(TALMOR_LEVELDATA_RIFLE_BLUEPRINT, true, false, false));
        m_pxShooter->GetTargetPoint(m_xEyes);

        Talmor_ServerEntity_Actor::Create(SOLDIER);
        m_pxSoldier = Talmor_ServerEntity_Actor::FindByGUID(SOLDIER);
        ASSERT_NE(m_pxSoldier, nullptr);
        Kelto_Entity_System::SetPendingCreationGuid(SOLDIER);
        m_pxTwin = new Talmor_ClientEntity_Actor(Talmor_ClientEntity_Actor::CLASS_ID);
        m_pxTwin->SetBlueprintTypeHash(uPLACES_CLIENT_TYPE);
        m_pxTwin->SetBlueprintHash(uPLACES_CLIENT_SOLDIER);
        m_pxTwin->SetHealth(100.0f, 0.0f);
        m_pxTwin->SetTransform(Kelto_Vector_3(0.0f, 0.0f, 20.0f), Kelto_Maths::IdentityMatrix3x3);
        Kelto_TestAssertCapture xAsserts;
        m_pxTwin->CreateAnimations();
        ASSERT_NE(m_pxTwin->GetBoneLOSBody(), nullptr);
        ASSERT_TRUE(m_pxTwin->GetBoneLOSBody()->HasBodyPartData());
    }
    void TearDown() override
    {
        if (m_pxTwin)
        {
            m_pxTwin->PreDestructionShutdown();
            delete m_pxTwin;
        }
        Kelto_Physics_Environment::Reset();
        Talmor_HitClaimBounds::ForgetClaims();
        Talmor_Server::SetPlayerInfos(nullptr);
        Talmor_ClientEntity_PhysicalObject::ResetBulletTestState();
        Talmor_Actor_AnimStateData::ClearAllWeaponData();
        NetworkFixture::TearDown();
        Kelto_Blueprint_System::Reset();
        Kelto_Resource_System::DestroyResourceBank(uPLACES_BANK);
        Kelto_Animation_System::Shutdown();
        Kelto_FileAccess::Shutdown();
        Talmor_Settings::ResetState();
    }

    // The soldier walked along x at fSpeed for the last 2 s to xNow, its places recorded each server frame
    // (30 or 60 a second), and stands there now, its twin with it.
    void Walk(const Kelto_Vector_3& xNow, f32 fSpeed, u32 uFramesPerSecond = 30)
    {
        for (u32 u = 2 * uFramesPerSecond + 1; u-- > 0;)
        {
            const f32 fAgo = static_cast<f32>(u) / static_cast<f32>(uFramesPerSecond);
            Kelto_Timers::UpdateSyncedTime(fPLACES_NOW - fAgo, 0.0f, true);
            m_pxSoldier->SetPosition(xNow - Kelto_Vector_3(fSpeed * fAgo, 0.0f, 0.0f));
            m_pxSoldier->RecordPlace();
        }
        m_pxTwin->SetTransform(xNow, Kelto_Maths::IdentityMatrix3x3);
    }
    // A wall across z (two-sided, 40 m wide), or none.
    static void Wall(f32 fZ)
    {
        Kelto_Physics_Environment::Reset();
        if (fZ == 0.0f)
            return;
        const std::vector<Kelto_Vector_3> axVertices = {
            Kelto_Vector_3(-20.0f, -20.0f, fZ), Kelto_Vector_3(20.0f, -20.0f, fZ), Kelto_Vector_3(20.0f, 20.0f, fZ),
            Kelto_Vector_3(-20.0f, 20.0f, fZ)};
        std::vector<Kelto_TestEnvironmentPolygon> axPolys = {
            Kelto_TestQuad(0, 1, 2, 3, Kelto_Physics_Environment::POLYGON_FLAG_TWO_SIDED)};
        ASSERT_TRUE(Kelto_TestEnvironment_Load(Kelto_TestEnvironment_Write(axPolys, axVertices)));
    }
    // The rifle's hit at xHit as machine 1 claims it, the claim arriving at fTime: a plain hit, a head hit (the rifle's damage
    // times the head's multiplier, the head's bone) or a head shot (a kill in the head's critical zone).
    // A kill of a critical sphere: the first sends no flag, the second its own.
    enum class Shot
    {
        PLAIN,
        HEAD_HIT,
        HEAD_KILL,
        SPHERE_A_KILL,
        SPHERE_B_KILL,
    };
    Talmor_HitClaimBounds::Verdict Claim(const Kelto_Vector_3& xHit, Shot eShot, f32 fTime,
                                         Talmor_EntityDamage_RequestVictim& rxRequest, const Names& xNames = Names())
    {
        Kelto_Vector_3 xDirection = xHit - m_xEyes;
        xDirection.Normalise();
        bool abFlags[6] = {false, false, false, false, false, false};
        abFlags[Talmor_EntityDamage_RequestVictim::uHIT_FLAG_ZONE_KILL] = eShot == Shot::HEAD_KILL;
        abFlags[Talmor_EntityDamage_RequestVictim::uHIT_FLAG_SPHERE_B] = eShot == Shot::SPHERE_B_KILL;
        const f32 fRifle = TALMOR_LEVELDATA_QUARRY_PLAYER_RIFLE_DAMAGE;
        const f32 fDamage = eShot == Shot::HEAD_KILL || eShot == Shot::SPHERE_A_KILL || eShot == Shot::SPHERE_B_KILL
                                ? 1023.0f
                            : eShot == Shot::HEAD_HIT ? fRifle * TALMOR_LEVELDATA_QUARRY_HEAD_DAMAGE_MULTIPLIER
                                                      : fRifle;
        rxRequest = Talmor_EntityDamage_RequestVictim(Kelto_GetHashID(TALMOR_LEVELDATA_DAMAGETYPE_BULLET), nullptr,
                                                      PLAYER, KELTO_GUID_UNREGISTERED, 0, fDamage, 0.0f,
                                                      xNames.uWeaponHash, SOLDIER, xHit, xDirection,
                                                      xDirection * -1.0f, 0.0f, nullptr, 0, 4,
                                                      eShot == Shot::PLAIN ? -1 : 3, -1, abFlags);
        rxRequest.m_uItemToken = xNames.uItemToken;
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(TALMOR_MSGID_ENTITYDAMAGE_REQUEST_VICTIM, 0, 0);
        pxMessage->SetFromGuid(PLAYER);
        pxMessage->SetReceivedFrom(1);
        pxMessage->SetTime(fTime);
        f32 fMeasure = 0.0f;
        Talmor_HitClaimBounds::ForgetClaims();
        const Talmor_HitClaimBounds::Verdict eVerdict = Talmor_HitClaimBounds::JudgeVictim(
            *pxMessage, Talmor_HitClaimBounds::ResolveClaimant(*pxMessage), rxRequest, fMeasure);
        Kelto_Network::FreeMessage(pxMessage);
        return eVerdict;
    }
    // A point of the soldier's chest and of its head (over the feet at xFeet), on the side that faces the shooter.
    static Kelto_Vector_3 Chest(const Kelto_Vector_3& xFeet) { return xFeet + Kelto_Vector_3(0.0f, -1.25f, -0.1f); }
    static Kelto_Vector_3 Head(const Kelto_Vector_3& xFeet) { return xFeet + Kelto_Vector_3(0.0f, -2.51f, -0.1f); }

    ScratchFolder m_xFolder;
    talmor_server_test::PlayerInfosDouble m_xInfos;
    Talmor_ServerEntity_Actor* m_pxShooter = nullptr;
    Talmor_InventoryWeapon_RangedWeapon* m_pxServerRifle = nullptr;
    Talmor_ServerEntity_Actor* m_pxSoldier = nullptr;
    Talmor_ClientEntity_Actor* m_pxTwin = nullptr;
    Kelto_Vector_3 m_xEyes = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
};
} // namespace

// A soldier in cover, standing still behind a wall 1 to 2 m in front of it: a point on its body is hidden by the
// wall, and a point on the shooter's side of the wall is off its body (a sphere round it grown by the room for
// its moves took both). Without the wall, or with the wall behind it, the points on the body are hits.
TEST_F(HitClaimPlacesTest, AWallInFrontOfASoldierInCoverStopsAHit)
{
    using Verdict = Talmor_HitClaimBounds::Verdict;
    const Kelto_Vector_3 xFeet(0.0f, 0.0f, 20.0f);
    Walk(xFeet, 0.0f);
    const struct
    {
        const char* szName;
        f32 fWallZ;  // 0: none
        Kelto_Vector_3 xHit;
        Verdict eVerdict;
    } axCases[] = {
        {"the chest, no wall", 0.0f, Chest(xFeet), Verdict::TAKEN},
        {"the head, no wall", 0.0f, Head(xFeet), Verdict::TAKEN},
        {"the chest, a wall behind the soldier", 21.5f, Chest(xFeet), Verdict::TAKEN},
        {"the chest behind a wall 1 m in front", 19.0f, Chest(xFeet), Verdict::NO_SIGHT},
        {"the chest behind a wall 2 m in front", 18.0f, Chest(xFeet), Verdict::NO_SIGHT},
        {"the wall's near face 1 m in front, at the chest", 19.0f, Kelto_Vector_3(0.0f, -1.25f, 18.95f), Verdict::OFF_VICTIM},
        {"the wall's near face 1.5 m in front, at the head", 18.5f, Kelto_Vector_3(0.0f, -2.5f, 18.45f), Verdict::OFF_VICTIM},
        {"the wall's near face 2 m in front, at the chest", 18.0f, Kelto_Vector_3(0.0f, -1.25f, 17.95f), Verdict::OFF_VICTIM},
        {"a metre beside the soldier, no wall", 0.0f, Kelto_Vector_3(1.0f, -1.25f, 20.0f), Verdict::OFF_VICTIM},
    };
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        Wall(x.fWallZ);
        Talmor_EntityDamage_RequestVictim xRequest;
        Kelto_TestAssertCapture xQuiet;
        EXPECT_EQ(Claim(x.xHit, Shot::PLAIN, fPLACES_NOW - 0.05f, xRequest), x.eVerdict);
    }
}

// A soldier walking at 1.5 m/s: the shooter's machine drew it the playback offset behind its records, and the
// claim took a link's time to come, so where the soldier stands now its head is 0.45 m from the one the shot
// met. Judged where the shooter's machine drew it (on its path over the link's delay and the offset before the
// claim came), the head shot kills and the head hit takes the head's multiplier; the same claim at a body that
// the history shows standing where it stands now is a plain hit, and a point where it was too long before is
// off it.
TEST_F(HitClaimPlacesTest, AHeadShotAtAWalkingSoldierIsJudgedWhereTheShootersMachineDrewIt)
{
    using Verdict = Talmor_HitClaimBounds::Verdict;
    Wall(0.0f);
    const Kelto_Vector_3 xNow(0.0f, 0.0f, 20.0f);
    const f32 fLate = 0.2f;  // the claim's way to the server
    const f32 fDrawn = fLate + Kelto_PosAndOriInterpolator::DEFAULT_TIME_OFFSET;
    const Kelto_Vector_3 xThen = xNow - Kelto_Vector_3(1.5f * fDrawn, 0.0f, 0.0f);
    const f32 fRifle = TALMOR_LEVELDATA_QUARRY_PLAYER_RIFLE_DAMAGE;
    const struct
    {
        const char* szName;
        f32 fSpeed;
        Shot eShot;
        Kelto_Vector_3 xHit;
        f32 fCameAgo;  // the claim came this long before now
        Verdict eVerdict;
        f32 fDamage;  // what is taken
        bool bKill;
    } axCases[] = {
        {"a head shot where the walker was drawn", 1.5f, Shot::HEAD_KILL, Head(xThen), fLate, Verdict::TAKEN, 1023.0f, true},
        {"a head hit where the walker was drawn", 1.5f, Shot::HEAD_HIT, Head(xThen), fLate, Verdict::TAKEN,
         fRifle * TALMOR_LEVELDATA_QUARRY_HEAD_DAMAGE_MULTIPLIER, false},
        {"a head hit over a 300 ms link with a record lost", 1.5f, Shot::HEAD_HIT,
         Head(xNow - Kelto_Vector_3(1.5f * 0.55f, 0.0f, 0.0f)), 0.05f, Verdict::TAKEN,
         fRifle * TALMOR_LEVELDATA_QUARRY_HEAD_DAMAGE_MULTIPLIER, false},
        {"the same head shot at a soldier that stood there all along", 0.0f, Shot::HEAD_KILL, Head(xThen), fLate,
         Verdict::TAKEN, fRifle, false},
        {"a head shot where the walker was 2.5 s before the claim, beyond the judged span", 1.5f, Shot::HEAD_KILL,
         Head(xNow - Kelto_Vector_3(1.5f * 2.5f, 0.0f, 0.0f)), 0.0f, Verdict::OFF_VICTIM, 0.0f, false},
    };
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        Walk(xNow, x.fSpeed);
        Talmor_EntityDamage_RequestVictim xRequest;
        Kelto_TestAssertCapture xQuiet;
        ASSERT_EQ(Claim(x.xHit, x.eShot, fPLACES_NOW - x.fCameAgo, xRequest), x.eVerdict) << xQuiet.Text();
        if (x.eVerdict != Verdict::TAKEN)
            continue;
        EXPECT_FLOAT_EQ(xRequest.m_fDamage, x.fDamage);
        EXPECT_EQ(xRequest.m_abHitFlags[Talmor_EntityDamage_RequestVictim::uHIT_FLAG_ZONE_KILL], x.bKill);
    }
}

// A claim's stamp is the sender's: an honest one 1.4 s back is judged where a running soldier was then, while one
// made 5 s old reaches back no further than an honest stamp's span, so a point the runner left 2 s ago, still
// within the history's ring, is off it.
TEST_F(HitClaimPlacesTest, AStampMadeOldReachesNoOlderPlaceThanTheJudgedSpan)
{
    using Verdict = Talmor_HitClaimBounds::Verdict;
    Wall(0.0f);
    const Kelto_Vector_3 xNow(0.0f, 0.0f, 20.0f);
    const f32 fSpeed = 3.0f;
    auto Ago = [&](f32 f) { return xNow - Kelto_Vector_3(fSpeed * f, 0.0f, 0.0f); };
    const struct
    {
        const char* szName;
        f32 fStampAgo;
        Kelto_Vector_3 xHit;
        Verdict eVerdict;
    } axCases[] = {
        {"an honest stamp 1.4 s back, where the runner was then", 1.4f, Chest(Ago(1.4f)), Verdict::TAKEN},
        {"a stamp made 5 s old, where the runner was 2 s ago", 5.0f, Chest(Ago(2.0f)), Verdict::OFF_VICTIM},
        {"a stamp made 5 s old, where the runner was 1.5 s ago", 5.0f, Chest(Ago(1.5f)), Verdict::TAKEN},
    };
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        Walk(xNow, fSpeed);
        ASSERT_LT(m_pxSoldier->GetPlaceHistory().GetOldestTime(), fPLACES_NOW - 1.9f) << "the ring holds the place 2 s ago";
        Talmor_EntityDamage_RequestVictim xRequest;
        Kelto_TestAssertCapture xQuiet;
        EXPECT_EQ(Claim(x.xHit, Shot::PLAIN, fPLACES_NOW - x.fStampAgo, xRequest), x.eVerdict) << xQuiet.Text();
    }
}

// What the bones show of a zone claim is what is taken: a head claim whose line meets the chest, not the head,
// is a plain hit of the rifle (its kill flag cleared), and so is a head shot at the chest; a claim of more than
// any zone makes stays refused, and a plain hit is taken as it is.
TEST_F(HitClaimPlacesTest, AZoneClaimTheBonesDoNotShowIsAPlainHit)
{
    using Verdict = Talmor_HitClaimBounds::Verdict;
    Wall(0.0f);
    const Kelto_Vector_3 xFeet(0.0f, 0.0f, 20.0f);
    Walk(xFeet, 0.0f);
    const f32 fRifle = TALMOR_LEVELDATA_QUARRY_PLAYER_RIFLE_DAMAGE;
    const struct
    {
        const char* szName;
        Shot eShot;
        Kelto_Vector_3 xHit;
        f32 fDamage;  // 0: the shot's own
        Verdict eVerdict;
        f32 fTaken;
    } axCases[] = {
        {"a head hit on the head", Shot::HEAD_HIT, Head(xFeet), 0.0f, Verdict::TAKEN,
         fRifle * TALMOR_LEVELDATA_QUARRY_HEAD_DAMAGE_MULTIPLIER},
        {"a head hit on the chest", Shot::HEAD_HIT, Chest(xFeet), 0.0f, Verdict::TAKEN, fRifle},
        {"a head shot on the chest", Shot::HEAD_KILL, Chest(xFeet), 0.0f, Verdict::TAKEN, fRifle},
        {"a first sphere's kill on the chest", Shot::SPHERE_A_KILL, Chest(xFeet), 0.0f, Verdict::TAKEN, fRifle},
        {"a second sphere's kill on the chest", Shot::SPHERE_B_KILL, Chest(xFeet), 0.0f, Verdict::TAKEN, fRifle},
        {"a plain hit on the chest", Shot::PLAIN, Chest(xFeet), 0.0f, Verdict::TAKEN, fRifle},
        {"ten plain hits' damage on the head", Shot::PLAIN, Head(xFeet), fRifle * 10.0f, Verdict::DAMAGE_TOO_HIGH, 0.0f},
        {"a head hit off the body", Shot::HEAD_HIT, Kelto_Vector_3(2.0f, -2.5f, 20.0f), 0.0f, Verdict::OFF_VICTIM, 0.0f},
    };
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        Talmor_EntityDamage_RequestVictim xRequest;
        Kelto_TestAssertCapture xQuiet;
        Talmor_HitClaimBounds::Verdict eVerdict;
        if (x.fDamage > 0.0f)
        {
            // The claim as the shot makes it, with its damage raised.
            Claim(x.xHit, x.eShot, fPLACES_NOW, xRequest);
            xRequest.m_fDamage = x.fDamage;
            Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(TALMOR_MSGID_ENTITYDAMAGE_REQUEST_VICTIM, 0, 0);
            pxMessage->SetFromGuid(PLAYER);
            pxMessage->SetReceivedFrom(1);
            pxMessage->SetTime(fPLACES_NOW);
            f32 fMeasure = 0.0f;
            Talmor_HitClaimBounds::ForgetClaims();
            eVerdict = Talmor_HitClaimBounds::JudgeVictim(*pxMessage, Talmor_HitClaimBounds::ResolveClaimant(*pxMessage),
                                                          xRequest, fMeasure);
            Kelto_Network::FreeMessage(pxMessage);
        }
        else
            eVerdict = Claim(x.xHit, x.eShot, fPLACES_NOW, xRequest);
        ASSERT_EQ(eVerdict, x.eVerdict) << xQuiet.Text();
        if (eVerdict != Verdict::TAKEN)
            continue;
        EXPECT_FLOAT_EQ(xRequest.m_fDamage, x.fTaken);
        EXPECT_FALSE(x.fTaken == fRifle && xRequest.m_abHitFlags[Talmor_EntityDamage_RequestVictim::uHIT_FLAG_ZONE_KILL]);
        EXPECT_FALSE(x.fTaken == fRifle && xRequest.m_abHitFlags[Talmor_EntityDamage_RequestVictim::uHIT_FLAG_SPHERE_B]);
        EXPECT_EQ(xQuiet.Has("taken as a plain hit"), x.eShot != Shot::PLAIN && x.fTaken == fRifle) << xQuiet.Text();
    }
}

// A hit claim names its gun as the game's shot does: the gun's blueprint as the item's token, and the muzzle
// marker in the weapon field (the rifle's default, a scoped local player's camera 0). Each is taken as a hit of
// the rifle the shooter holds, as is an older client's blueprint in the weapon field; a claim that names no gun
// its actor holds by either is refused.
TEST_F(HitClaimPlacesTest, AHitClaimNamesItsGunAsTheGamesShotDoes)
{
    using Verdict = Talmor_HitClaimBounds::Verdict;
    Wall(0.0f);
    const Kelto_Vector_3 xFeet(0.0f, 0.0f, 20.0f);
    Walk(xFeet, 0.0f);
    const u32 uDEFAULT_MARKER = 0xF650EB61, uCAMERA_MARKER = 0, uTURRET_MARKER = 0x0001A7D2;
    const u32 uRIFLE = TALMOR_LEVELDATA_RIFLE_BLUEPRINT, uNO_GUN = 0x0BADF00D;
    const struct
    {
        const char* szName;
        Names xNames;
        Verdict eVerdict;
    } axCases[] = {
        {"the default muzzle marker and the rifle's token", {uDEFAULT_MARKER, uRIFLE}, Verdict::TAKEN},
        {"a scoped shot's camera marker and the rifle's token", {uCAMERA_MARKER, uRIFLE}, Verdict::TAKEN},
        {"the default muzzle marker, no token", {uDEFAULT_MARKER, 0}, Verdict::TAKEN},
        {"the scope's camera marker, no token", {uCAMERA_MARKER, 0}, Verdict::TAKEN},
        {"the rifle's blueprint in the weapon field", {uRIFLE, 0}, Verdict::TAKEN},
        {"a gun it does not hold as the token, the default marker", {uDEFAULT_MARKER, uNO_GUN}, Verdict::TAKEN},
        {"a turret's marker, no turret manned", {uTURRET_MARKER, 0}, Verdict::NO_WEAPON},
        {"a gun it does not hold by both", {uNO_GUN, uNO_GUN}, Verdict::NO_WEAPON},
    };
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        Talmor_EntityDamage_RequestVictim xRequest;
        Kelto_TestAssertCapture xQuiet;
        EXPECT_EQ(Claim(Chest(xFeet), Shot::PLAIN, fPLACES_NOW - 0.05f, xRequest, x.xNames), x.eVerdict) << xQuiet.Text();
    }
}

// The ring of places spans the judged span whatever the server's frame rate: after 2 s of places recorded at
// 30 and at 60 a second it reaches back past the claim's time less the playback offset and the link's delay,
// and a chest hit where a 3 m/s soldier was drawn 1.45 s before the claim came lands at both rates. Drawn
// 2 s before, beyond the judged span, it is off the soldier.
TEST_F(HitClaimPlacesTest, ThePlacesSpanTheJudgedSpanAtEveryServerFrameRate)
{
    using Verdict = Talmor_HitClaimBounds::Verdict;
    Wall(0.0f);
    const Kelto_Vector_3 xNow(0.0f, 0.0f, 20.0f);
    const f32 fSpeed = 3.0f;
    const f32 fJudged = Kelto_PosAndOriInterpolator::DEFAULT_TIME_OFFSET + Talmor_HitClaimBounds::fHIT_LINK_SECONDS;
    const struct
    {
        const char* szName;
        u32 uFramesPerSecond;
        f32 fDrawnAgo;
        Verdict eVerdict;
    } axCases[] = {
        {"at 30 a second, drawn 1.3 s before", 30, 1.3f, Verdict::TAKEN},
        {"at 30 a second, drawn 1.45 s before", 30, 1.45f, Verdict::TAKEN},
        {"at 60 a second, drawn 1.3 s before", 60, 1.3f, Verdict::TAKEN},
        {"at 60 a second, drawn 1.45 s before", 60, 1.45f, Verdict::TAKEN},
        {"at 30 a second, drawn 2 s before", 30, 2.0f, Verdict::OFF_VICTIM},
        {"at 60 a second, drawn 2 s before", 60, 2.0f, Verdict::OFF_VICTIM},
    };
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        Walk(xNow, fSpeed, x.uFramesPerSecond);
        const Talmor_PlaceHistory& xPlaces = m_pxSoldier->GetPlaceHistory();
        EXPECT_GE(xPlaces.GetNewestTime() - xPlaces.GetOldestTime(), fJudged);
        Talmor_EntityDamage_RequestVictim xRequest;
        Kelto_TestAssertCapture xQuiet;
        EXPECT_EQ(Claim(Chest(xNow - Kelto_Vector_3(fSpeed * x.fDrawnAgo, 0.0f, 0.0f)), Shot::PLAIN, fPLACES_NOW,
                        xRequest),
                  x.eVerdict)
            << xQuiet.Text();
    }
}

namespace
{
// A part of the soldier's twin that a bullet meets within a sphere, as an item hung on the body is: the shot's
// bone test names the nearest such part by its key. Placed where the test hangs it, whatever bone it rides.
class HungPart : public Kelto_AnimationAttachment_BoneRelative
{
public:
    HungPart(const Kelto_Vector_3& xCentre, s32 iKey) : m_xCentre(xCentre), m_iKey(iKey) { SetLineOfSightTested(true); }
    bool TestLineOfSight(const Kelto_Vector_3&, const Kelto_Matrix_3x3&, const Kelto_LOS_InputData& xInput,
                         Kelto_LOS_Result& rxResult) override
    {
        const Kelto_Vector_3 xFromCentre = xInput.m_xStart - m_xCentre;
        const f32 fAlong = xFromCentre.Dot(xInput.m_xDirection);
        const f32 fGap = xFromCentre.Dot(xFromCentre) - fRADIUS * fRADIUS;
        const f32 fDisc = fAlong * fAlong - fGap;
        if (fDisc < 0.0f || (fGap > 0.0f && fAlong > 0.0f))
            return false;
        const f32 fDistance = std::max(-fAlong - std::sqrt(fDisc), 0.0f);
        if (!(fDistance < rxResult.m_fDistanceToIntersection))
            return false;
        rxResult.m_fDistanceToIntersection = fDistance;
        rxResult.m_xNormal = xInput.m_xDirection * -1.0f;
        rxResult.m_iPartID = m_iKey;
        return true;
    }
    Kelto_AnimationAttachment* Clone(Kelto_Animation*) override { return nullptr; }

private:
    static constexpr f32 fRADIUS = 0.15f;
    Kelto_Vector_3 m_xCentre;
    s32 m_iKey;
};

// The game's own shot on the shooter's machine: its copy of the players' rifle, fired by the shot code at the
// soldier as that machine drew it, through a world that shows the soldier's twin's zones and markers on the
// bullet's way; every victim and radial request the shot sends goes, in the order sent, through the server's
// gate (the soldier's server copy, the server's handler) as machine 1's.
class GameShotClaimTest : public HitClaimPlacesTest
{
protected:
    void SetUp() override
    {
        HitClaimPlacesTest::SetUp();
        if (HasFatalFailure())
            return;
        Kelto_Platform_RecordMainThread();
        Kelto_CommandConsole::Initialise();
        Talmor_InventoryWeapon_RangedWeapon::RegisterConsoleItems();
        Talmor_InventoryWeapon_RangedWeapon::ResetSharedSettings();
        // The bullet goes where the shooter aimed, so that the test knows the zones and markers on its way.
        ASSERT_TRUE(Kelto_CommandConsole::SetVar_Bool("Talmor.Weapon.NoSpread", true));
        Talmor_RangedWeapon_ShotWorld::Set(&m_xShotWorld);
        // The shooter's actor is its player's: the gate takes a client's claim through it.
        m_pxShooter->AttachPlayerInfo(PLAYER);
        m_xShotWorld.xOwner.bClientActor = true;
        m_xShotWorld.xOwner.bPlayerControlled = true;
        m_xShotWorld.xOwner.bLocalPlayer = true;
        m_xShotWorld.xOwner.uStance = 2;
        m_xShotWorld.xOwner.xPosition = m_xEyes;
        m_xOwner.m_bPlayer = true;
        m_xOwner.m_bAI = false;
        m_xOwner.m_bLocal = true;
        m_xClientInventory.SetMaster();
        m_pxClientRifle = Talmor_InventoryWeapon_RangedWeapon::Create(m_pxClientGroup, TALMOR_LEVELDATA_RIFLE_BLUEPRINT);
        ASSERT_NE(m_pxClientRifle, nullptr);
        m_pxSoldier->SetHealth(10000.0f);
    }
    void TearDown() override
    {
        Unhang();
        Talmor_RangedWeapon_ShotWorld::Set(nullptr);
        Kelto_CommandConsole::SetVar_Bool("Talmor.Weapon.NoSpread", false);
        Kelto_CommandConsole::Shutdown();
        Talmor_InventoryWeapon_RangedWeapon::ResetSharedSettings();
        HitClaimPlacesTest::TearDown();
    }
    // The shot at xAt, the soldier drawn xDrawnOffset from where its twin stands: the world shows the ray
    // meeting the soldier there, in the zones the twin's bones show along it.
    void Fire(const Kelto_Vector_3& xAt, const Kelto_Vector_3& xDrawnOffset)
    {
        Talmor_RangedWeapon_VictimView xVictim;
        xVictim.bPhysicalObject = true;
        xVictim.bActor = true;
        xVictim.bAIControlled = true;
        xVictim.uTeam = 2;
        xVictim.fHealth = 100.0f;
        xVictim.bHitRecordThisFrame = true;
        xVictim.bHasSurfaceData = true;
        xVictim.iRecordPartId = 4;
        const Talmor_HitClaimBounds::Zones xZones = Talmor_HitClaimBounds::MeasureZones(SOLDIER, m_xEyes, xAt, xDrawnOffset);
        for (u32 u = 0; u < xZones.uNum; ++u)
            xVictim.auZoneClasses[xVictim.uNumZones++] = xZones.auZones[u];
        Kelto_Vector_3 xAim = xAt - m_xEyes;
        xAim.Normalise();
        xVictim.xRecordExitPoint = xAt + xAim * 0.4f;
        m_xShotWorld.axVictims[SOLDIER] = xVictim;
        m_xShotWorld.axWalls = {{xAt.z, SOLDIER, 0, Kelto_Vector_3(0.0f, 0.0f, -1.0f), 4}};
        m_xShotWorld.asSent.clear();
        m_xShotWorld.axVictimDamage.clear();
        m_xShotWorld.axRadial.clear();
        m_pxClientRifle->FireBullet(xAim);
    }
    // Hands what the shot sent to the server, in its order, as machine 1's messages that came now, addressed
    // as the shot world addresses them: a victim request from and to the shooter (the record names the
    // victim), a radial request from the shooter to the server. Not received: as this machine's own.
    void Deliver(bool bReceived = true)
    {
        size_t uVictim = 0, uRadial = 0;
        // The records' plain form: the bit-packed one carries the same fields.
        Talmor_Settings::SetIsSinglePlayer(true);
        for (const std::string& sSent : m_xShotWorld.asSent)
        {
            Kelto_Message* pxMessage = nullptr;
            if (sSent == "victim")
            {
                Talmor_EntityDamage_Message_RequestVictim xWriter;
                xWriter.WriteRecord(m_xShotWorld.axVictimDamage[uVictim]);
                pxMessage = Kelto_Network::AllocateMessage(xWriter.GetMessageID(), xWriter.GetDataSize(), 0, xWriter.GetData());
                ++uVictim;
                pxMessage->SetToGuid(m_xShotWorld.uSentFrom);
            }
            else
            {
                Talmor_EntityDamage_Message_RequestRadial xWriter;
                xWriter.WriteRecord(m_xShotWorld.axRadial[uRadial++]);
                pxMessage = Kelto_Network::AllocateMessage(xWriter.GetMessageID(), xWriter.GetDataSize(), 0, xWriter.GetData());
                pxMessage->SetToGuid(KELTO_GUID_SERVER);
            }
            pxMessage->SetFromGuid(m_xShotWorld.uSentFrom);
            if (bReceived)
                pxMessage->SetReceivedFrom(1);
            pxMessage->SetTime(fPLACES_NOW);
            Talmor_Settings::SetIsSinglePlayer(false);
            if (sSent == "victim")
                Kelto_Entity_System::DeliverToServerEntity(pxMessage);
            else
                Talmor_Server::HandleMessage(pxMessage);
            Kelto_Network::FreeMessage(pxMessage);
            Talmor_Settings::SetIsSinglePlayer(true);
        }
        Talmor_Settings::SetIsSinglePlayer(false);
    }

    // Hangs a part on the twin at xCentre (where the twin stands now) with the key of the part the level's
    // grenade matches (its blueprint names no attachment), or takes it off.
    void Hang(const Kelto_Vector_3& xCentre)
    {
        Unhang();
        m_pxHung = std::make_unique<HungPart>(xCentre, 0);
        ASSERT_TRUE(m_pxHung->LinkToBone(m_pxTwin->GetAnimation(), Kelto_Vector_3(0.0f, 0.0f, 0.0f),
                                         Kelto_Maths::IdentityQuat, 0, false));
    }
    void Unhang()
    {
        if (m_pxHung && m_pxHung->HasParentAnimation())
            m_pxHung->Unlink();
        m_pxHung.reset();
    }
    // The level's grenade on the soldier's server copy, and the shooter's world told that its bullet met the
    // part that carries it (the client's word, which the server tests on its own twin).
    Talmor_Inventory_Item* CarryGrenade()
    {
        Talmor_Inventory_Group* pxGroup = new Talmor_Inventory_Group(m_pxSoldier->GetInventory(), 0x8888u, 0);
        Talmor_Inventory_Item* pxGrenade = Talmor_InventoryItem_Projectile::Create(pxGroup, TALMOR_LEVELDATA_GRENADE_BLUEPRINT);
        if (!pxGrenade)
            return nullptr;
        pxGrenade->SetQuantity(1);
        m_xShotWorld.xOwner.bHasInputHandler = true;
        m_xShotWorld.xOwner.uAimingMode = 3;
        m_xShotWorld.uExplosiveCarrier = SOLDIER;
        m_xShotWorld.iExplosivePart = 4;
        m_xShotWorld.xExplosive.uGroupHash = 0x8888u;
        m_xShotWorld.xExplosive.uItemHash = TALMOR_LEVELDATA_GRENADE_BLUEPRINT;
        m_xShotWorld.xExplosive.uDamageTypeHash = Kelto_GetHashID(TALMOR_LEVELDATA_DAMAGETYPE_BULLET);
        m_xShotWorld.xExplosive.fDamage = TALMOR_LEVELDATA_QUARRY_GRENADE_DAMAGE;
        m_xShotWorld.xExplosive.fInnerRadius = TALMOR_LEVELDATA_QUARRY_GRENADE_FULL_RADIUS;
        m_xShotWorld.xExplosive.fOuterRadius = TALMOR_LEVELDATA_QUARRY_GRENADE_NONE_RADIUS;
        return pxGrenade;
    }

    std::unique_ptr<HungPart> m_pxHung;
    talmor_shotworld_test::ShotWorldDouble m_xShotWorld;
    talmor_inventory_test::TestOwner m_xOwner{SHOOTER, talmor_inventory_test::ClientSide(), nullptr};
    Talmor_Inventory_System m_xClientInventory{&m_xOwner};
    Talmor_Inventory_Group* m_pxClientGroup = new Talmor_Inventory_Group(
        &m_xClientInventory, Talmor_Inventory_System::uGROUP_WEAPON, Talmor_Inventory_Group::KIND_WEAPONS);
    Talmor_InventoryWeapon_RangedWeapon* m_pxClientRifle = nullptr;
};
} // namespace

// The game's own shot at a soldier walking at 1.5 m/s, drawn where the shooter's machine drew it (0.3 s behind
// where it stands now): its rifle hit, its head kill, its kill of a critical sphere (whose markers the server's
// twin does not carry: the plain hit it also is) and its scoped shot into the grenade the soldier carries, whose blast
// the shot sends before the hit that struck it, are each taken with their damage, none refused.
TEST_F(GameShotClaimTest, TheGamesOwnShotsAreTakenWithTheirDamage)
{
    Wall(0.0f);
    const Kelto_Vector_3 xNow(0.0f, 0.0f, 20.0f);
    const f32 fSpeed = 1.5f;
    const Kelto_Vector_3 xDrawn = xNow - Kelto_Vector_3(fSpeed * 0.3f, 0.0f, 0.0f);
    const f32 fRifle = TALMOR_LEVELDATA_QUARRY_PLAYER_RIFLE_DAMAGE;
    enum class Kind
    {
        HIT,
        HEAD_KILL,
        SPHERE_KILL,
        CARRIED_GRENADE,
    };
    const struct
    {
        const char* szName;
        Kind eKind;
        Kelto_Vector_3 xAt;
    } axCases[] = {
        {"a rifle hit at the chest", Kind::HIT, Chest(xDrawn)},
        {"a head kill", Kind::HEAD_KILL, Head(xDrawn)},
        {"a kill of the critical sphere about the leg", Kind::SPHERE_KILL, xDrawn + Kelto_Vector_3(0.0f, -0.45f, -0.1f)},
        {"a scoped shot into the grenade the soldier carries", Kind::CARRIED_GRENADE, Chest(xDrawn)},
    };
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        Walk(xNow, fSpeed);
        Talmor_HitClaimBounds::ForgetClaims();
        m_pxSoldier->SetHealth(10000.0f);
        m_pxSoldier->GetInventory()->DeleteAllGroups();
        Talmor_Inventory_Item* pxGrenade = nullptr;
        m_xShotWorld.axMarkers.clear();
        m_xShotWorld.uExplosiveCarrier = 0;
        m_xShotWorld.xOwner.bHasInputHandler = false;
        m_xShotWorld.xOwner.uAimingMode = 0;
        // Only a gun of the first slot kills within a critical sphere or sets off a carried explosive; the
        // players' rifle rides in the third, so its copy here is moved to the first for those shots.
        m_pxClientRifle->SetSlot(x.eKind == Kind::SPHERE_KILL || x.eKind == Kind::CARRIED_GRENADE ? 0 : 2);
        if (x.eKind == Kind::SPHERE_KILL)
        {
            // Both critical spheres lie on the bullet's way, as the twin's carry nodes would.
            Kelto_Vector_3 xAim = x.xAt - m_xEyes;
            xAim.Normalise();
            m_xShotWorld.axMarkers[0x888689A5] = x.xAt + xAim * 0.2f;
            m_xShotWorld.axMarkers[0x888689A4] = x.xAt + xAim * 0.2f;
        }
        Unhang();
        if (x.eKind == Kind::CARRIED_GRENADE)
        {
            // The grenade hangs at the chest the bullet meets.
            pxGrenade = CarryGrenade();
            ASSERT_NE(pxGrenade, nullptr);
            Hang(Chest(xNow) + Kelto_Vector_3(0.0f, 0.0f, 0.1f));
        }
        Kelto_TestAssertCapture xCapture;
        Fire(x.xAt, xDrawn - xNow);
        ASSERT_EQ(m_xShotWorld.axVictimDamage.size(), 1u) << xCapture.Text();
        const Talmor_EntityDamage_RequestVictim& xSent = m_xShotWorld.axVictimDamage[0];
        // What the game's shot sends: its muzzle marker, not the gun, in the weapon field.
        EXPECT_NE(xSent.m_uWeaponHash, TALMOR_LEVELDATA_RIFLE_BLUEPRINT);
        const f32 fClaimed = xSent.m_fDamage;
        if (x.eKind == Kind::HEAD_KILL || x.eKind == Kind::SPHERE_KILL)
        {
            ASSERT_EQ(fClaimed, Talmor_InventoryWeapon_RangedWeapon::fKILL_DAMAGE) << "the shot claims a kill";
        }
        if (x.eKind == Kind::CARRIED_GRENADE)
        {
            ASSERT_EQ(m_xShotWorld.asSent, (std::vector<std::string>{"radial", "victim"})) << "the blast goes first";
        }
        Deliver();
        EXPECT_FALSE(xCapture.Has("refused")) << xCapture.Text();
        const f32 fTaken = 10000.0f - m_pxSoldier->GetHealth();
        switch (x.eKind)
        {
        case Kind::HIT:
            EXPECT_NEAR(fTaken, fClaimed, 0.01f) << xCapture.Text();
            EXPECT_GT(fTaken, 0.0f);
            break;
        case Kind::HEAD_KILL:
            EXPECT_NEAR(fTaken, Talmor_InventoryWeapon_RangedWeapon::fKILL_DAMAGE, 0.01f) << xCapture.Text();
            break;
        case Kind::SPHERE_KILL:
            EXPECT_NEAR(fTaken, fRifle, 0.01f) << xCapture.Text();
            EXPECT_TRUE(xCapture.Has("taken as a plain hit")) << xCapture.Text();
            break;
        case Kind::CARRIED_GRENADE:
            EXPECT_EQ(pxGrenade->GetQuantity(), 0u) << "the blast spent the grenade: " << xCapture.Text();
            break;
        }
    }
}

// The damage type of a hit claim picks the victim's multiplier. The game's own shot names its rounds' type
// ("Bullet") or, through the scope, the scope's, which the default level does not define: each is taken with its
// damage on a soldier whose response names no types. The same claim with a type neither the level nor the shot
// names is that client's word: refused with a note, no report, no damage, and a flood of it costs a handful of
// lines; one with a type the level defines but the rifle's shot never names (the grenade's) is refused too, while
// one of no type, which no response multiplies, is taken. Where the soldier's response reads types, a type the server does not know has no multiplier: a client's
// claim of it is refused with a note, while the same request built on this machine reports its data's fault.
TEST_F(GameShotClaimTest, AHitClaimOfADamageTypeTheServerDoesNotKnowIsANoteAndDealsNothing)
{
    Wall(0.0f);
    const Kelto_Vector_3 xNow(0.0f, 0.0f, 20.0f);
    const u32 UNKNOWN_TYPE = 0x77;
    // A response that names the rounds' type, and the soldier's blueprint that names the response.
    const u32 uResponse = 0x5D0001F3, uReaderType = 0x5D0001F4, uReader = 0x5D0001F5;
    kelto_attachment_test::AddBlueprint(Talmor_EntityDamage::uRESPONSE_BLUEPRINT_TYPE, uResponse,
                                        {kelto_attachment_test::Param::FloatKey(
                                            Kelto_GetHashID(TALMOR_LEVELDATA_DAMAGETYPE_BULLET), 1.0f)});
    // The level's grenade's type, which every level defines.
    kelto_attachment_test::AddBlueprint(Talmor_EntityDamage::uDAMAGETYPE_BLUEPRINT_TYPE, Kelto_GetHashID("Grenade"), {});
    kelto_attachment_test::AddBlueprint(uReaderType, uReader,
                                        {kelto_attachment_test::Param::HashKey(Talmor_EntityDamage::uRESPONSE_BLUEPRINT_TYPE,
                                                                               uResponse)});
    enum class Type
    {
        THE_SHOTS,  // as the shot named it
        UNKNOWN,    // replaced by one nobody defines
        GRENADES,   // replaced by the level's grenade's, which the rifle's shot never names
        NONE,       // replaced by none
    };
    const struct
    {
        const char* szName;
        bool bScoped;
        Type eType;
        bool bReadsTypes;  // the soldier's response reads damage types
        bool bReceived;
        bool bTaken;
        const char* szNote;    // null: none
        const char* szReport;  // null: none
    } axCases[] = {
        {"the game's rifle head kill", false, Type::THE_SHOTS, false, true, true, nullptr, nullptr},
        {"the game's scoped head kill, of the scope's type", true, Type::THE_SHOTS, false, true, true, nullptr, nullptr},
        {"the game's rifle head kill on a soldier whose response reads types", false, Type::THE_SHOTS, true, true, true,
         nullptr, nullptr},
        {"a head kill of a type nobody defines", false, Type::UNKNOWN, false, true, false,
         "it names a damage type the server does not know", nullptr},
        {"a head kill of a type nobody defines, on a soldier whose response reads types", false, Type::UNKNOWN, true,
         true, false, "it names a damage type the server does not know", nullptr},
        {"the game's scoped head kill on a soldier whose response reads types", true, Type::THE_SHOTS, true, true, false,
         "it names a damage type the server does not know", nullptr},
        {"a head kill of the grenade's type, which the level defines", false, Type::GRENADES, false, true, false,
         "it names a damage type the shot of its gun does not deal", nullptr},
        {"a head kill of no type, which no response multiplies", false, Type::NONE, false, true, true, nullptr, nullptr},
        {"a request of a type nobody defines built on this machine", false, Type::UNKNOWN, true, false, true, nullptr,
         "unknown damage type 0x00000077 - zeroing damage"},
    };
    m_pxClientRifle->SetSlot(2);
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        Walk(xNow, 0.0f);
        Talmor_HitClaimBounds::ForgetClaims();
        Talmor_HitClaimBounds::Reports().Reset();
        m_pxSoldier->SetHealth(10000.0f);
        m_pxSoldier->SetBlueprintTypeHash(x.bReadsTypes ? uReaderType : 0);
        m_pxSoldier->SetBlueprintHash(x.bReadsTypes ? uReader : 0);
        m_xShotWorld.xOwner.bHasInputHandler = x.bScoped;
        m_xShotWorld.xOwner.uAimingMode = x.bScoped ? 3 : 0;
        Fire(Head(xNow), Kelto_Vector_3(0.0f, 0.0f, 0.0f));
        ASSERT_EQ(m_xShotWorld.axVictimDamage.size(), 1u);
        Talmor_EntityDamage_RequestVictim& rxSent = m_xShotWorld.axVictimDamage[0];
        ASSERT_EQ(rxSent.m_fDamage, Talmor_InventoryWeapon_RangedWeapon::fKILL_DAMAGE) << "the shot claims a kill";
        ASSERT_EQ(rxSent.m_uDamageTypeHash == Kelto_GetHashID(TALMOR_LEVELDATA_DAMAGETYPE_BULLET), !x.bScoped)
            << "the shot names its rounds' type, or the scope's";
        ASSERT_EQ(Kelto_Blueprint_System::GetBlueprint(Talmor_EntityDamage::uDAMAGETYPE_BLUEPRINT_TYPE, UNKNOWN_TYPE), nullptr);
        if (x.eType != Type::THE_SHOTS)
            rxSent.m_uDamageTypeHash = x.eType == Type::UNKNOWN    ? UNKNOWN_TYPE
                                       : x.eType == Type::GRENADES ? Kelto_GetHashID("Grenade")
                                                                   : 0u;
        Kelto_TestAssertCapture xCapture;
        Deliver(x.bReceived);
        const f32 fTaken = 10000.0f - m_pxSoldier->GetHealth();
        // What this machine built is applied, its data's fault zeroing it.
        const f32 fDealt = x.bTaken && !x.szReport ? Talmor_InventoryWeapon_RangedWeapon::fKILL_DAMAGE : 0.0f;
        EXPECT_NEAR(fTaken, fDealt, 0.01f) << xCapture.Text();
        if (x.szNote)
        {
            EXPECT_NE(xCapture.DebugOutput().find(x.szNote), std::string::npos) << xCapture.Text();
        }
        else
        {
            EXPECT_FALSE(xCapture.Has("refused")) << xCapture.Text();
        }
        // A kill the server applies reports what this test leaves out of its world (its clients' copies): only
        // the damage type's report counts here.
        bool bTypeReport = false;
        for (const Kelto_TestAssertCapture::Report& xReport : xCapture.Reports())
            bTypeReport |= xReport.sMessage.find("damage type") != std::string::npos;
        EXPECT_EQ(bTypeReport, x.szReport != nullptr) << xCapture.Text();
        if (x.szReport)
        {
            EXPECT_TRUE(xCapture.Has(x.szReport)) << xCapture.Text();
        }
    }

    // 200 of the forged claims in a row: nothing dealt, no report, and the notes the limiter lets through (the
    // first four, then the 8th, 16th, 32nd, 64th and 128th).
    m_pxSoldier->SetBlueprintTypeHash(0);
    m_pxSoldier->SetBlueprintHash(0);
    m_xShotWorld.xOwner.bHasInputHandler = false;
    m_xShotWorld.xOwner.uAimingMode = 0;
    Talmor_HitClaimBounds::ForgetClaims();
    Talmor_HitClaimBounds::Reports().Reset();
    m_pxSoldier->SetHealth(10000.0f);
    Fire(Head(xNow), Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    ASSERT_EQ(m_xShotWorld.axVictimDamage.size(), 1u);
    m_xShotWorld.axVictimDamage[0].m_uDamageTypeHash = UNKNOWN_TYPE;
    Kelto_TestAssertCapture xCapture;
    for (u32 u = 0; u < 200; ++u)
        Deliver();
    EXPECT_EQ(m_pxSoldier->GetHealth(), 10000.0f);
    EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();
    const std::string sOutput = xCapture.DebugOutput();
    size_t uNotes = 0;
    for (size_t i = sOutput.find("does not know"); i != std::string::npos; i = sOutput.find("does not know", i + 1))
        ++uNotes;
    EXPECT_EQ(uNotes, 9u) << sOutput;
}

// The game's own scoped shot at a soldier's chest, the shooter's world saying that its bullet met the part that
// carries the soldier's grenade, so that the shot sends that grenade's blast before its hit: the blast is taken
// only where the server's twin shows the grenade's part on the hit's line. A grenade hung at the hip, or on no
// part at all (the level's soldiers carry theirs so), stays whole, and its blast is refused once its hold has
// passed; the hit itself is taken.
TEST_F(GameShotClaimTest, ACarriedGrenadeGoesOffOnlyForTheHitOnItsOwnPart)
{
    Wall(0.0f);
    const Kelto_Vector_3 xNow(0.0f, 0.0f, 20.0f);
    const struct
    {
        const char* szName;
        bool bHung;
        Kelto_Vector_3 xHungAt;
        bool bGoesOff;
    } axCases[] = {
        {"the grenade hangs at the chest the bullet met", true, Chest(xNow) + Kelto_Vector_3(0.0f, 0.0f, 0.1f), true},
        {"the grenade hangs at the hip, the bullet met the chest", true, xNow + Kelto_Vector_3(0.0f, -0.8f, 0.1f), false},
        {"the grenade hangs on no part a bullet meets", false, xNow, false},
    };
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        Walk(xNow, 0.0f);
        Talmor_HitClaimBounds::ForgetClaims();
        Talmor_HitClaimBounds::Reports().Reset();
        m_pxSoldier->SetHealth(10000.0f);
        m_pxSoldier->GetInventory()->DeleteAllGroups();
        m_pxClientRifle->SetSlot(0);
        Talmor_Inventory_Item* pxGrenade = CarryGrenade();
        ASSERT_NE(pxGrenade, nullptr);
        Unhang();
        if (x.bHung)
            Hang(x.xHungAt);
        Kelto_TestAssertCapture xCapture;
        Fire(Chest(xNow), Kelto_Vector_3(0.0f, 0.0f, 0.0f));
        ASSERT_EQ(m_xShotWorld.asSent, (std::vector<std::string>{"radial", "victim"})) << "the blast goes first";
        ASSERT_TRUE(m_xShotWorld.axVictimDamage[0].m_abHitFlags[Talmor_EntityDamage_RequestVictim::uHIT_FLAG_SCOPED]);
        Deliver();
        Frame(Talmor_HitClaimBounds::fHELD_BLAST_SECONDS + 0.05f);
        Talmor_HitClaimBounds::DropHeldBlasts();
        EXPECT_EQ(pxGrenade->GetQuantity(), x.bGoesOff ? 0u : 1u) << xCapture.Text();
        EXPECT_FALSE(xCapture.Has("Victim damage request")) << "the hit is taken: " << xCapture.Text();
        EXPECT_EQ(xCapture.Has("no hit of its shot"), !x.bGoesOff) << xCapture.Text();
    }
}

// A kill of a critical sphere by the game's own shot from a gun of the first slot, at the leg of a soldier walking at
// 1.5 m/s, drawn 0.3 s behind where it stands. The shooter's machine draws the critical markers in that leg on the
// bullet's way, so its shot claims the kill. Where the server's twin carries those markers, in its leg as it was
// drawn, the kill is taken with the kill's damage; where the twin carries them elsewhere (the shooter's world put
// them on the bullet's way, as a forger's would), or carries none, the claim is the plain hit it also is.
TEST_F(GameShotClaimTest, ASphereKillIsTakenWhereTheTwinShowsItsSphereOnTheBulletsWay)
{
    Wall(0.0f);
    const Kelto_Vector_3 xNow(0.0f, 0.0f, 20.0f);
    const f32 fSpeed = 1.5f;
    const Kelto_Vector_3 xDrawnOffset(-fSpeed * 0.3f, 0.0f, 0.0f);
    const Kelto_Vector_3 xAt = xNow + xDrawnOffset + Kelto_Vector_3(0.0f, -0.45f, -0.1f);
    Kelto_Vector_3 xAim = xAt - m_xEyes;
    xAim.Normalise();
    // Inside the leg on the bullet's way, where the shooter's machine drew it, and on the twin as it stands now.
    const Kelto_Vector_3 xDrawnInLeg = xAt + xAim * 0.12f;
    const Kelto_Vector_3 xTwinInLeg = xDrawnInLeg - xDrawnOffset;
    const f32 fRifle = TALMOR_LEVELDATA_QUARRY_PLAYER_RIFLE_DAMAGE;
    const struct
    {
        const char* szName;
        bool bMarked;
        Kelto_Vector_3 xTwinMarkers;
        bool bKill;
    } axCases[] = {
        {"the twin's markers in the leg, on the bullet's way", true, xTwinInLeg, true},
        {"the twin's markers in the leg, 0.45 m beside the bullet's way as drawn", true, xDrawnInLeg, false},
        {"the twin's markers at its head", true, Head(xNow) + Kelto_Vector_3(0.0f, 0.0f, 0.1f), false},
        {"the twin carries no critical marker", false, xTwinInLeg, false},
    };
    Kelto_Hierarchy* pxSkin = m_pxTwin->GetAnimation()->GetSkin(0);
    ASSERT_NE(pxSkin, nullptr);
    std::vector<Kelto_Hierarchy_MarkerPoint>& axSkinMarkers = pxSkin->GetSkeleton().m_axMarkerPoints;
    const std::vector<Kelto_Hierarchy_MarkerPoint> axOwnMarkers = axSkinMarkers;
    m_pxServerRifle->SetSlot(0);
    m_pxClientRifle->SetSlot(0);
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        Walk(xNow, fSpeed);
        Talmor_HitClaimBounds::ForgetClaims();
        m_pxSoldier->SetHealth(10000.0f);
        // The twin's skin carries the two critical markers on its root at the place the case names, placed on the
        // pose a bullet's test of its bones leaves, as the server reads them.
        axSkinMarkers = axOwnMarkers;
        Talmor_HitClaimBounds::MeasureZones(SOLDIER, m_xEyes, xAt, xDrawnOffset);
        for (u32 uMarker : {0x888689A5u, 0x888689A4u})
        {
            if (!x.bMarked)
                break;
            Kelto_Hierarchy_MarkerPoint xMarker;
            xMarker.m_uNameHash = uMarker;
            xMarker.m_afOrientation[0] = xMarker.m_afOrientation[4] = xMarker.m_afOrientation[8] = 1.0f;
            axSkinMarkers.push_back(xMarker);
            m_pxTwin->GetAnimation()->GetMarkerPointData().Clear();
            Kelto_Vector_3 xRoot;
            ASSERT_TRUE(m_pxTwin->GetAnimation()->GetMarkerPointTransform(uMarker, &xRoot, nullptr, true));
            const Kelto_Vector_3 xLocal = x.xTwinMarkers - xRoot;
            axSkinMarkers.back().m_afPosition[0] = xLocal.x;
            axSkinMarkers.back().m_afPosition[1] = xLocal.y;
            axSkinMarkers.back().m_afPosition[2] = xLocal.z;
            m_pxTwin->GetAnimation()->GetMarkerPointData().Clear();
            Kelto_Vector_3 xPlaced;
            ASSERT_TRUE(m_pxTwin->GetAnimation()->GetMarkerPointTransform(uMarker, &xPlaced, nullptr, true));
            ASSERT_LT((xPlaced - x.xTwinMarkers).Magnitude(), 0.01f) << "the twin's root turns its markers";
        }
        m_pxTwin->GetAnimation()->GetMarkerPointData().Clear();
        m_xShotWorld.axMarkers[0x888689A5] = xDrawnInLeg;
        m_xShotWorld.axMarkers[0x888689A4] = xDrawnInLeg;
        Kelto_TestAssertCapture xCapture;
        Fire(xAt, xDrawnOffset);
        ASSERT_EQ(m_xShotWorld.axVictimDamage.size(), 1u) << xCapture.Text();
        ASSERT_EQ(m_xShotWorld.axVictimDamage[0].m_fDamage, Talmor_InventoryWeapon_RangedWeapon::fKILL_DAMAGE)
            << "the shot claims a sphere's kill";
        ASSERT_FALSE(m_xShotWorld.axVictimDamage[0].m_abHitFlags[Talmor_EntityDamage_RequestVictim::uHIT_FLAG_ZONE_KILL]);
        Deliver();
        EXPECT_FALSE(xCapture.Has("refused")) << xCapture.Text();
        const f32 fTaken = 10000.0f - m_pxSoldier->GetHealth();
        EXPECT_NEAR(fTaken, x.bKill ? Talmor_InventoryWeapon_RangedWeapon::fKILL_DAMAGE : fRifle, 0.01f) << xCapture.Text();
        EXPECT_EQ(xCapture.Has("taken as a plain hit"), !x.bKill) << xCapture.Text();
    }
    axSkinMarkers = axOwnMarkers;
}

namespace
{
// What the thrower's machine sent its actor, as the bytes left.
struct SentBytes
{
    u16 usID;
    std::vector<u8> auc;
};
std::vector<SentBytes>& ThrowSent()
{
    static std::vector<SentBytes> s_ax;
    return s_ax;
}
} // namespace

// The game's own throw on the thrower's machine: its copy of the level's grenade, begun, held and let go by the
// item's own code, asks for the projectile and launches it; each message goes, in the order sent, through the
// server's gate as machine 1's from the shooter's actor, and the launch is taken as sent, no bound noted.
TEST_F(GameShotClaimTest, TheGamesOwnThrowIsTakenAsItsClientSendsIt)
{
    // The client's copy sends to its owner's server entity, which here only keeps what came.
    const u32 CATCHER = 30601;
    ThrowSent().clear();
    TestServerEntity* pxCatcher = new TestServerEntity(KeltoEntityClass_TimeTrigger, CATCHER);
    pxCatcher->m_pfnOnMessage = [](TestServerEntity*, Kelto_Message* pxMessage) {
        const u8* puc = static_cast<const u8*>(pxMessage->GetData());
        ThrowSent().push_back({pxMessage->GetID(), std::vector<u8>(puc, puc + pxMessage->GetDataSize())});
    };
    // The thrower's client actor (no body drawn: its throw's events fire at once) with its master inventory.
    Kelto_Entity_System::SetPendingCreationGuid(CATCHER);
    Talmor_ClientEntity_Actor* pxThrower = new Talmor_ClientEntity_Actor(Talmor_ClientEntity_Actor::CLASS_ID);
    pxThrower->CreateInventorySystem();
    Talmor_Inventory_System& xClient = *pxThrower->GetInventorySystem();
    xClient.SetMaster();
    pxThrower->SetHealth(100.0f, 0.0f);
    // The player aims ahead, along z, as its camera leaves the actor's aim.
    pxThrower->SetAimDirection(Kelto_AVector3(0.0f, 0.0f, 1.0f), 0.0f);
    Talmor_Inventory_Group* pxClientItems =
        new Talmor_Inventory_Group(&xClient, Talmor_Inventory_System::uGROUP_ITEM, Talmor_Inventory_Group::KIND_GENERAL);
    Talmor_Inventory_Item* pxClientGrenade = Talmor_InventoryItem_Projectile::Create(pxClientItems, TALMOR_LEVELDATA_GRENADE_BLUEPRINT);
    ASSERT_NE(pxClientGrenade, nullptr);
    pxClientGrenade->SetQuantity(2);
    Talmor_Inventory_Group* pxServerItems = new Talmor_Inventory_Group(
        m_pxShooter->GetInventory(), Talmor_Inventory_System::uGROUP_ITEM, Talmor_Inventory_Group::KIND_GENERAL);
    Talmor_Inventory_Item* pxServerGrenade = Talmor_InventoryItem_Projectile::Create(pxServerItems, TALMOR_LEVELDATA_GRENADE_BLUEPRINT);
    ASSERT_NE(pxServerGrenade, nullptr);
    pxServerGrenade->SetQuantity(2);
    auto* pxThrow = static_cast<Talmor_InventoryItem_Projectile*>(pxClientGrenade);

    Kelto_TestAssertCapture xCapture;
    size_t uDelivered = 0;
    bool bLaunched = false;
    // Hands on what came, as machine 1's messages from and to the shooter's actor.
    auto DeliverSent = [&]() {
        for (; uDelivered < ThrowSent().size(); ++uDelivered)
        {
            const SentBytes& x = ThrowSent()[uDelivered];
            Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(x.usID, static_cast<u32>(x.auc.size()), 0);
            if (!x.auc.empty())
                std::memcpy(pxMessage->GetData(), x.auc.data(), x.auc.size());
            pxMessage->SetFromGuid(SHOOTER);
            pxMessage->SetToGuid(SHOOTER);
            pxMessage->SetReceivedFrom(1);
            pxMessage->SetTime(Kelto_Timers::GetSyncedTime());
            Kelto_Entity_System::DeliverToServerEntity(pxMessage);
            Kelto_Network::FreeMessage(pxMessage);
            bLaunched = bLaunched || x.usID == TALMOR_MSGID_LAUNCH_PROJECTILE;
        }
        // The server's answer to the creation names the projectile to the thrower's copy.
        if (pxThrow->IsProjectileCreated() && pxThrow->GetProjectileGuid() == Talmor_InventoryItem_Projectile::uNO_GUID &&
            !pxThrow->IsProjectileThrown())
        {
            u32 uHeld = Talmor_InventoryItem_Projectile::uNO_GUID;
            for (Kelto_HashedList_It<Talmor_ServerProjectile_GenericProjectile> it(
                     &Talmor_ServerProjectile_GenericProjectile::GetList(), true);
                 !it.IsFinished(); it.Next())
                if (it.GetCurrent()->GetOwnerGuid() == SHOOTER)
                    uHeld = it.GetCurrent()->GetGuid();
            if (uHeld != Talmor_InventoryItem_Projectile::uNO_GUID)
                pxThrow->SetProjectileGuid(uHeld);
        }
    };
    ASSERT_TRUE(pxThrow->RequestBeginUsage(1, 0)) << xCapture.Text();
    for (u32 u = 0; u < 120 && !bLaunched; ++u)
    {
        // The player holds the throw half a second, then lets go.
        if (u == 30)
            pxThrow->RequestEndUsage(false, Talmor_Inventory_Item::TRANSITION_USE_RELEASED);
        Frame(1.0 / 30.0);
        pxThrow->Update();
        Frame(0.0);
        DeliverSent();
    }
    std::vector<u16> ausSent;
    std::string sSent;
    for (const SentBytes& x : ThrowSent())
    {
        ausSent.push_back(x.usID);
        sSent += " " + std::to_string(x.usID) + "/" + std::to_string(x.auc.size());
    }
    ASSERT_TRUE(bLaunched) << "sent" << sSent << "; state " << pxThrow->GetCurrentState() << ", created "
                           << pxThrow->IsProjectileCreated() << ", guid " << pxThrow->GetProjectileGuid() << "\n" << xCapture.Text();
    const auto itCreate = std::find(ausSent.begin(), ausSent.end(), TALMOR_MSGID_CREATE_GENERICPROJECTILE);
    EXPECT_LT(itCreate, std::find(ausSent.begin(), ausSent.end(), TALMOR_MSGID_LAUNCH_PROJECTILE)) << "held first" << sSent;
    EXPECT_FALSE(xCapture.Has("bounded")) << xCapture.Text();
    EXPECT_FALSE(xCapture.Has("refused")) << xCapture.Text();
    delete pxThrower;
}

// The game's own reload and shot on the shooter's machine, its magazine and the server copy's both empty: the
// client's frame sends the shot's claim (unguaranteed) ahead of the reload (guaranteed), and the server judges the
// claim with the reload taken, whether the reload comes right behind it or a frame later; a claim no reload ever
// backs is refused, and noted, only when its hold ends.
TEST_F(GameShotClaimTest, AHitClaimAheadOfItsReloadIsJudgedWithTheReloadTaken)
{
    Wall(0.0f);
    const Kelto_Vector_3 xNow(0.0f, 0.0f, 20.0f);
    // The reload leaves the client's copy as the bytes went, caught on their way to the shooter's server copy.
    const u32 CATCHER = 30602;
    ThrowSent().clear();
    TestServerEntity* pxCatcher = new TestServerEntity(KeltoEntityClass_TimeTrigger, CATCHER);
    pxCatcher->m_pfnOnMessage = [](TestServerEntity*, Kelto_Message* pxMessage) {
        const u8* puc = static_cast<const u8*>(pxMessage->GetData());
        ThrowSent().push_back({pxMessage->GetID(), std::vector<u8>(puc, puc + pxMessage->GetDataSize())});
    };
    // A copy of the shooter's machine's rifle whose inventory sends to the catcher, reloaded by the game's own code.
    talmor_inventory_test::TestOwner xReloader{CATCHER, talmor_inventory_test::ClientSide(), nullptr};
    xReloader.m_bPlayer = true;
    xReloader.m_bAI = false;
    xReloader.m_bLocal = true;
    Talmor_Inventory_System xReloaderInventory{&xReloader};
    xReloaderInventory.SetMaster();
    Talmor_InventoryWeapon_RangedWeapon* pxReloading = Talmor_InventoryWeapon_RangedWeapon::Create(
        new Talmor_Inventory_Group(&xReloaderInventory, Talmor_Inventory_System::uGROUP_WEAPON,
                                   Talmor_Inventory_Group::KIND_WEAPONS),
        TALMOR_LEVELDATA_RIFLE_BLUEPRINT);
    ASSERT_NE(pxReloading, nullptr);
    const f32 fFrame = 1.0f / 30.0f;
    const struct
    {
        const char* szName;
        bool bReload;
        u32 uFramesBetween;  // server frames between the claim and the reload's arrival
        bool bTaken;
    } axCases[] = {
        {"the reload right behind the claim, in the order the frame left", true, 0, true},
        {"the reload a frame behind the claim", true, 1, true},
        {"the reload three frames behind the claim", true, 3, true},
        {"no reload: the magazine stays empty", false, 0, false},
    };
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        Walk(xNow, 0.0f);
        Talmor_HitClaimBounds::ForgetClaims();
        Talmor_HitClaimBounds::Reports().Reset();
        m_pxSoldier->SetHealth(10000.0f);
        // The server's copy of the rifle, fresh each time, rides in the group the client's reload names.
        m_pxShooter->GetInventory()->DeleteAllGroups();
        Talmor_Inventory_Group* pxServerWeapons = new Talmor_Inventory_Group(
            m_pxShooter->GetInventory(), Talmor_Inventory_System::uGROUP_WEAPON, Talmor_Inventory_Group::KIND_WEAPONS);
        Talmor_InventoryWeapon_RangedWeapon* pxServerRifle =
            Talmor_InventoryWeapon_RangedWeapon::Create(pxServerWeapons, TALMOR_LEVELDATA_RIFLE_BLUEPRINT);
        ASSERT_NE(pxServerRifle, nullptr);
        ASSERT_TRUE(pxServerWeapons->SetCurrentItem(TALMOR_LEVELDATA_RIFLE_BLUEPRINT, true, false, false));
        m_pxClientRifle->SetSlot(2);
        pxReloading->SetSyncAmmo(0);
        xReloaderInventory.GetAmmoStore()->GetOrCreateAmmoType(pxReloading->GetAmmoType())->SetQuantity(60);
        pxServerRifle->SetSyncAmmo(0);
        m_pxShooter->GetInventory()->GetAmmoStore()->GetOrCreateAmmoType(pxServerRifle->GetAmmoType())->SetQuantity(60);
        ThrowSent().clear();
        Kelto_TestAssertCapture xCapture;
        u32 uReloaded = 0;
        if (x.bReload)
        {
            pxReloading->CompleteReload();
            ASSERT_EQ(ThrowSent().size(), 1u) << xCapture.Text();
            ASSERT_EQ(ThrowSent()[0].usID, TALMOR_MSGID_INVENTORY_ITEM_RELOAD);
            uReloaded = pxReloading->GetRoundsInClip();
            ASSERT_GT(uReloaded, 0u);
        }
        Fire(Chest(xNow), Kelto_Vector_3(0.0f, 0.0f, 0.0f));
        ASSERT_EQ(m_xShotWorld.axVictimDamage.size(), 1u) << xCapture.Text();
        const f32 fClaimed = m_xShotWorld.axVictimDamage[0].m_fDamage;
        Deliver();
        EXPECT_EQ(m_pxSoldier->GetHealth(), 10000.0f) << "nothing backs the claim yet";
        for (u32 u = 0; u < x.uFramesBetween; ++u)
        {
            Frame(fFrame);
            Talmor_HitClaimBounds::JudgeHeldClaims();
        }
        if (x.bReload)
        {
            const SentBytes& xSent = ThrowSent()[0];
            Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(xSent.usID, static_cast<u32>(xSent.auc.size()), 0);
            std::memcpy(pxMessage->GetData(), xSent.auc.data(), xSent.auc.size());
            pxMessage->SetFromGuid(SHOOTER);
            pxMessage->SetToGuid(SHOOTER);
            pxMessage->SetReceivedFrom(1);
            pxMessage->SetTime(fPLACES_NOW);
            pxMessage->SetGuaranteedDelivery(true);
            Kelto_Entity_System::DeliverToServerEntity(pxMessage);
            Kelto_Network::FreeMessage(pxMessage);
        }
        Frame(fFrame);
        Talmor_HitClaimBounds::JudgeHeldClaims();
        EXPECT_FALSE(xCapture.Has("refused")) << "within its hold: " << xCapture.Text();
        // The hold ends.
        for (f32 f = 0.0f; f <= Talmor_HitClaimBounds::fHELD_CLAIM_SECONDS; f += fFrame)
        {
            Frame(fFrame);
            Talmor_HitClaimBounds::JudgeHeldClaims();
        }
        const f32 fTaken = 10000.0f - m_pxSoldier->GetHealth();
        if (x.bTaken)
        {
            EXPECT_GT(fTaken, 0.0f) << xCapture.Text();
            EXPECT_NEAR(fTaken, fClaimed, 0.01f) << xCapture.Text();
            EXPECT_FALSE(xCapture.Has("refused")) << xCapture.Text();
            EXPECT_EQ(pxServerRifle->GetRoundsInClip() + 1u, uReloaded) << "the hit spent a round of the reloaded magazine";
        }
        else
        {
            EXPECT_EQ(fTaken, 0.0f);
            EXPECT_TRUE(xCapture.Has("its weapon holds no round the hit could come from")) << xCapture.Text();
            EXPECT_TRUE(xCapture.Has("refused")) << xCapture.Text();
        }
    }
}

// The game's own switch and shot on the shooter's machine, which carries the rifle and a sidearm: a hit claim names
// the gun the server's copy holds in hand. With the rifle in hand its claim is taken; with the sidearm in hand a
// claim of the carried rifle is refused, and noted, when its hold ends. The client's frame sends the shot's claim
// (unguaranteed) ahead of its switch to the rifle (guaranteed), instant or drawn: the claim waits for the switch and
// is taken once it comes, right behind the claim or frames later, and refused when it never comes.
TEST_F(GameShotClaimTest, AHitClaimNamesTheGunInHandAndWaitsForTheSwitchSentBeforeIt)
{
    Wall(0.0f);
    const Kelto_Vector_3 xNow(0.0f, 0.0f, 20.0f);
    // A sidearm of its own muzzle marker: the shot names its gun by that marker.
    const u32 SIDEARM = 0x5D0001F3, SIDEARM_MUZZLE = 0x5D0001F4;
    kelto_attachment_test::AddBlueprint(Talmor_InventoryWeapon_RangedWeapon::uWEAPON_BLUEPRINT_TYPE, SIDEARM,
                                        {kelto_attachment_test::Param{0x51DDE356u, 'i', 0, 1, 0.0f},
                                         kelto_attachment_test::Param{0x1DFDA195u, 'i', 0, 12, 0.0f},
                                         kelto_attachment_test::Param::HashKey(0x3A2380F6u, SIDEARM_MUZZLE)});
    // The switch leaves the client's copy as the bytes went, caught on their way to the shooter's server copy.
    const u32 CATCHER = 30603;
    ThrowSent().clear();
    TestServerEntity* pxCatcher = new TestServerEntity(KeltoEntityClass_TimeTrigger, CATCHER);
    pxCatcher->m_pfnOnMessage = [](TestServerEntity*, Kelto_Message* pxMessage) {
        const u8* puc = static_cast<const u8*>(pxMessage->GetData());
        ThrowSent().push_back({pxMessage->GetID(), std::vector<u8>(puc, puc + pxMessage->GetDataSize())});
    };
    // A copy of the shooter's machine's weapons whose inventory sends to the catcher, switched by the game's own code.
    talmor_inventory_test::TestOwner xSwitcher{CATCHER, talmor_inventory_test::ClientSide(), nullptr};
    xSwitcher.m_bPlayer = true;
    xSwitcher.m_bAI = false;
    xSwitcher.m_bLocal = true;
    Talmor_Inventory_System xSwitcherInventory{&xSwitcher};
    xSwitcherInventory.SetMaster();
    Talmor_Inventory_Group* pxSwitching = new Talmor_Inventory_Group(
        &xSwitcherInventory, Talmor_Inventory_System::uGROUP_WEAPON, Talmor_Inventory_Group::KIND_WEAPONS);
    ASSERT_NE(Talmor_InventoryWeapon_RangedWeapon::Create(pxSwitching, TALMOR_LEVELDATA_RIFLE_BLUEPRINT), nullptr);
    ASSERT_NE(Talmor_InventoryWeapon_RangedWeapon::Create(pxSwitching, SIDEARM), nullptr);
    const f32 fFrame = 1.0f / 30.0f;
    const char* const szNOT_IN_HAND = "the gun it names is not the one its actor holds in hand";
    enum class Switch
    {
        NONE,     // the rifle's claim is sent with whatever the server's copy holds in hand
        INSTANT,  // the game's instant switch to the rifle
        DRAWN,    // the game's switch to the rifle that puts the sidearm away and draws the rifle
    };
    const struct
    {
        const char* szName;
        u32 uInHand;  // what the server's copy holds in hand as the claim comes
        Switch eSwitch;
        bool bDelivered;        // the switch reaches the server
        u32 uFramesBetween;     // server frames between the claim and the switch's arrival
        bool bTaken;
    } axCases[] = {
        {"the rifle in hand", TALMOR_LEVELDATA_RIFLE_BLUEPRINT, Switch::NONE, false, 0, true},
        {"the sidearm in hand, the carried rifle's claim", SIDEARM, Switch::NONE, false, 0, false},
        {"an instant switch right behind the claim", SIDEARM, Switch::INSTANT, true, 0, true},
        {"an instant switch three frames behind the claim", SIDEARM, Switch::INSTANT, true, 3, true},
        {"a switch that never comes", SIDEARM, Switch::INSTANT, false, 0, false},
        // Last: the client's own copy is still drawing the rifle after it.
        {"a drawn switch a frame behind the claim", SIDEARM, Switch::DRAWN, true, 1, true},
    };
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        Walk(xNow, 0.0f);
        Talmor_HitClaimBounds::ForgetClaims();
        Talmor_HitClaimBounds::Reports().Reset();
        m_pxSoldier->SetHealth(10000.0f);
        // The server's copy of the weapons follows its client's, fresh each time, the rifle's magazine full.
        m_pxShooter->GetInventory()->DeleteAllGroups();
        m_pxShooter->GetInventory()->SetSlave();
        Talmor_InventoryGroup_Weapons* pxServerWeapons =
            new Talmor_InventoryGroup_Weapons(m_pxShooter->GetInventory(), Talmor_Inventory_System::uGROUP_WEAPON);
        Talmor_InventoryWeapon_RangedWeapon* pxServerRifle =
            Talmor_InventoryWeapon_RangedWeapon::Create(pxServerWeapons, TALMOR_LEVELDATA_RIFLE_BLUEPRINT);
        ASSERT_NE(pxServerRifle, nullptr);
        ASSERT_NE(Talmor_InventoryWeapon_RangedWeapon::Create(pxServerWeapons, SIDEARM), nullptr);
        pxServerRifle->SetSyncAmmo(30);
        ASSERT_TRUE(pxServerWeapons->SetCurrentItem(x.uInHand, true, false, false));
        ASSERT_TRUE(pxSwitching->SetCurrentItem(x.uInHand, true, false, false));
        pxSwitching->Update();
        ThrowSent().clear();
        Kelto_TestAssertCapture xCapture;
        if (x.eSwitch != Switch::NONE)
        {
            ASSERT_TRUE(pxSwitching->RequestItem(TALMOR_LEVELDATA_RIFLE_BLUEPRINT, x.eSwitch == Switch::INSTANT));
            ASSERT_EQ(ThrowSent().size(), 1u) << xCapture.Text();
            ASSERT_EQ(ThrowSent()[0].usID, x.eSwitch == Switch::INSTANT ? TALMOR_MSGID_INVENTORY_CHANGE_ITEM_INSTANT
                                                                         : TALMOR_MSGID_INVENTORY_CHANGE_ITEM);
        }
        Fire(Chest(xNow), Kelto_Vector_3(0.0f, 0.0f, 0.0f));
        ASSERT_EQ(m_xShotWorld.axVictimDamage.size(), 1u) << xCapture.Text();
        const f32 fClaimed = m_xShotWorld.axVictimDamage[0].m_fDamage;
        Deliver();
        if (x.uInHand != TALMOR_LEVELDATA_RIFLE_BLUEPRINT)
        {
            EXPECT_EQ(m_pxSoldier->GetHealth(), 10000.0f) << "the rifle is not in hand yet";
        }
        for (u32 u = 0; u < x.uFramesBetween; ++u)
        {
            Frame(fFrame);
            Talmor_HitClaimBounds::JudgeHeldClaims();
        }
        if (x.bDelivered)
        {
            const SentBytes& xSent = ThrowSent()[0];
            Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(xSent.usID, static_cast<u32>(xSent.auc.size()), 0);
            std::memcpy(pxMessage->GetData(), xSent.auc.data(), xSent.auc.size());
            pxMessage->SetFromGuid(SHOOTER);
            pxMessage->SetToGuid(SHOOTER);
            pxMessage->SetReceivedFrom(1);
            pxMessage->SetTime(fPLACES_NOW);
            pxMessage->SetGuaranteedDelivery(true);
            Kelto_Entity_System::DeliverToServerEntity(pxMessage);
            Kelto_Network::FreeMessage(pxMessage);
            EXPECT_TRUE(pxServerWeapons->GetCurrentItemHash() == TALMOR_LEVELDATA_RIFLE_BLUEPRINT ||
                        pxServerWeapons->GetPendingItemHash() == TALMOR_LEVELDATA_RIFLE_BLUEPRINT)
                << "the switch reached the server's copy";
        }
        Frame(fFrame);
        Talmor_HitClaimBounds::JudgeHeldClaims();
        EXPECT_FALSE(xCapture.Has("refused")) << "within its hold: " << xCapture.Text();
        // The hold ends.
        for (f32 f = 0.0f; f <= Talmor_HitClaimBounds::fHELD_CLAIM_SECONDS; f += fFrame)
        {
            Frame(fFrame);
            Talmor_HitClaimBounds::JudgeHeldClaims();
        }
        const f32 fTaken = 10000.0f - m_pxSoldier->GetHealth();
        if (x.bTaken)
        {
            EXPECT_NEAR(fTaken, fClaimed, 0.01f) << xCapture.Text();
            EXPECT_GT(fTaken, 0.0f);
            EXPECT_FALSE(xCapture.Has("refused")) << xCapture.Text();
            EXPECT_EQ(pxServerRifle->GetRoundsInClip(), 29u) << "the hit spent a round of the rifle";
        }
        else
        {
            EXPECT_EQ(fTaken, 0.0f);
            EXPECT_TRUE(xCapture.Has(szNOT_IN_HAND)) << xCapture.Text();
            EXPECT_TRUE(xCapture.Has("refused")) << xCapture.Text();
            EXPECT_EQ(pxServerRifle->GetRoundsInClip(), 30u) << "a refused claim spends nothing";
        }
    }
}

// The game's own pickup of a rifle on the shooter's machine, which held only a sidearm: the collect it sends is
// guaranteed, the shot's claim of the rifle right after it is not, so the claim reaches the server first, naming
// a gun the server's copy does not hold at all. The claim waits for the collect: taken once a collect the server's
// pickup backs comes, right behind the claim or a frame later; refused, and noted, when its hold ends with no
// collect, or with one no pickup backs.
TEST_F(GameShotClaimTest, AHitClaimWithAGunJustPickedUpWaitsForThePickupSentBeforeIt)
{
    Wall(0.0f);
    const Kelto_Vector_3 xNow(0.0f, 0.0f, 20.0f);
    const u32 SIDEARM = 0x5D0002F3, SIDEARM_MUZZLE = 0x5D0002F4;
    kelto_attachment_test::AddBlueprint(Talmor_InventoryWeapon_RangedWeapon::uWEAPON_BLUEPRINT_TYPE, SIDEARM,
                                        {kelto_attachment_test::Param{0x51DDE356u, 'i', 0, 1, 0.0f},
                                         kelto_attachment_test::Param{0x1DFDA195u, 'i', 0, 12, 0.0f},
                                         kelto_attachment_test::Param::HashKey(0x3A2380F6u, SIDEARM_MUZZLE)});
    // The collect leaves the client's copy as the bytes went, caught on their way to the shooter's server copy.
    const u32 CATCHER = 30604;
    ThrowSent().clear();
    TestServerEntity* pxCatcher = new TestServerEntity(KeltoEntityClass_TimeTrigger, CATCHER);
    pxCatcher->m_pfnOnMessage = [](TestServerEntity*, Kelto_Message* pxMessage) {
        const u8* puc = static_cast<const u8*>(pxMessage->GetData());
        ThrowSent().push_back({pxMessage->GetID(), std::vector<u8>(puc, puc + pxMessage->GetDataSize())});
    };
    // A copy of the shooter's machine's weapons whose inventory sends to the catcher: the pickup's collect is the
    // game's own, as its actor collects a weapon pickup.
    talmor_inventory_test::TestOwner xCollector{CATCHER, talmor_inventory_test::ClientSide(), nullptr};
    xCollector.m_bPlayer = true;
    xCollector.m_bAI = false;
    xCollector.m_bLocal = true;
    Talmor_Inventory_System xCollectorInventory{&xCollector};
    xCollectorInventory.SetMaster();
    const f32 fFrame = 1.0f / 30.0f;
    const char* const szNO_WEAPON = "it names no gun its actor holds";
    const struct
    {
        const char* szName;
        bool bPickupTaken;   // the server took the pickup, which backs its collect
        bool bDelivered;     // the collect reaches the server
        u32 uFramesBetween;  // server frames between the claim and the collect's arrival
        bool bTaken;
    } axCases[] = {
        {"the collect right behind the claim", true, true, 0, true},
        {"the collect a frame behind the claim", true, true, 1, true},
        // Before a row whose pickup leaves its grant uncollected.
        {"a collect no pickup of the server's backs", false, true, 0, false},
        {"no collect comes", true, false, 0, false},
    };
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        Walk(xNow, 0.0f);
        Talmor_HitClaimBounds::ForgetClaims();
        Talmor_HitClaimBounds::Reports().Reset();
        Talmor_ServerEntity_Actor::GetRefusedInventoryReportLimiter().Reset();
        m_pxSoldier->SetHealth(10000.0f);
        // Both copies hold the sidearm in hand and no rifle, fresh each time.
        m_pxShooter->GetInventory()->DeleteAllGroups();
        m_pxShooter->GetInventory()->SetSlave();
        Talmor_InventoryGroup_Weapons* pxServerWeapons =
            new Talmor_InventoryGroup_Weapons(m_pxShooter->GetInventory(), Talmor_Inventory_System::uGROUP_WEAPON);
        ASSERT_NE(Talmor_InventoryWeapon_RangedWeapon::Create(pxServerWeapons, SIDEARM), nullptr);
        ASSERT_TRUE(pxServerWeapons->SetCurrentItem(SIDEARM, true, false, false));
        xCollectorInventory.DeleteAllGroups();
        Talmor_InventoryGroup_Weapons* pxCollecting =
            new Talmor_InventoryGroup_Weapons(&xCollectorInventory, Talmor_Inventory_System::uGROUP_WEAPON);
        ASSERT_NE(Talmor_InventoryWeapon_RangedWeapon::Create(pxCollecting, SIDEARM), nullptr);
        ASSERT_TRUE(pxCollecting->SetCurrentItem(SIDEARM, true, false, false));
        if (x.bPickupTaken)
            m_pxShooter->GrantCollect(TALMOR_LEVELDATA_RIFLE_BLUEPRINT);
        ThrowSent().clear();
        Kelto_TestAssertCapture xCapture;
        u32 uCount = 30;
        u32 uCollected = 0;
        ASSERT_TRUE(pxCollecting->CollectItem(TALMOR_LEVELDATA_RIFLE_BLUEPRINT, uCount, false, false));
        ASSERT_EQ(ThrowSent().size(), 1u) << xCapture.Text();
        ASSERT_EQ(ThrowSent()[0].usID, TALMOR_MSGID_INVENTORY_COLLECT_ITEM);
        Fire(Chest(xNow), Kelto_Vector_3(0.0f, 0.0f, 0.0f));
        ASSERT_EQ(m_xShotWorld.axVictimDamage.size(), 1u) << xCapture.Text();
        const f32 fClaimed = m_xShotWorld.axVictimDamage[0].m_fDamage;
        Deliver();
        EXPECT_EQ(m_pxSoldier->GetHealth(), 10000.0f) << "the server's copy holds no rifle yet";
        for (u32 u = 0; u < x.uFramesBetween; ++u)
        {
            Frame(fFrame);
            Talmor_HitClaimBounds::JudgeHeldClaims();
        }
        if (x.bDelivered)
        {
            const SentBytes& xSent = ThrowSent()[0];
            Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(xSent.usID, static_cast<u32>(xSent.auc.size()), 0);
            std::memcpy(pxMessage->GetData(), xSent.auc.data(), xSent.auc.size());
            pxMessage->SetFromGuid(SHOOTER);
            pxMessage->SetToGuid(SHOOTER);
            pxMessage->SetReceivedFrom(1);
            pxMessage->SetTime(fPLACES_NOW);
            pxMessage->SetGuaranteedDelivery(true);
            Kelto_Entity_System::DeliverToServerEntity(pxMessage);
            Kelto_Network::FreeMessage(pxMessage);
            EXPECT_EQ(pxServerWeapons->GetItem(TALMOR_LEVELDATA_RIFLE_BLUEPRINT) != nullptr, x.bPickupTaken)
                << "the collect reached the server's copy only as far as the pickup backs it";
            if (const auto* pxRifle = dynamic_cast<const Talmor_InventoryWeapon_RangedWeapon*>(
                    pxServerWeapons->GetItem(TALMOR_LEVELDATA_RIFLE_BLUEPRINT)))
                uCollected = pxRifle->GetRoundsInClip();
        }
        Frame(fFrame);
        Talmor_HitClaimBounds::JudgeHeldClaims();
        EXPECT_FALSE(xCapture.Has("; refused.")) << "within its hold: " << xCapture.Text();
        // The hold ends.
        for (f32 f = 0.0f; f <= Talmor_HitClaimBounds::fHELD_CLAIM_SECONDS; f += fFrame)
        {
            Frame(fFrame);
            Talmor_HitClaimBounds::JudgeHeldClaims();
        }
        const f32 fTaken = 10000.0f - m_pxSoldier->GetHealth();
        if (x.bTaken)
        {
            EXPECT_GT(fTaken, 0.0f) << xCapture.Text();
            EXPECT_NEAR(fTaken, fClaimed, 0.01f) << xCapture.Text();
            EXPECT_FALSE(xCapture.Has(szNO_WEAPON)) << xCapture.Text();
            const Talmor_InventoryWeapon_RangedWeapon* pxRifle = dynamic_cast<const Talmor_InventoryWeapon_RangedWeapon*>(
                pxServerWeapons->GetItem(TALMOR_LEVELDATA_RIFLE_BLUEPRINT));
            ASSERT_NE(pxRifle, nullptr);
            EXPECT_GT(uCollected, 0u);
            EXPECT_EQ(pxRifle->GetRoundsInClip() + 1u, uCollected) << "the hit spent a round of the picked-up rifle";
        }
        else
        {
            EXPECT_EQ(fTaken, 0.0f);
            EXPECT_TRUE(xCapture.Has(szNO_WEAPON)) << xCapture.Text();
            EXPECT_TRUE(xCapture.Has("and nothing its machine sent within")) << "refused at its hold's end: "
                                                                              << xCapture.Text();
        }
    }
}
