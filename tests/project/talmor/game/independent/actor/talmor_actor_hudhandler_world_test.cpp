// The HUD's own view of the game, as the product installs it: what it reads of real client
// actors, objective markers and the ranged weapons' shared settings.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/core/kelto_texture_management.h"
#include "kelto/independent/core/resources/kelto_resourcesystem.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/entity/objective/kelto_cliententity_objectivemarker.h"
#include "kelto/independent/fsfx/kelto_fsfx_system.h"
#include "kelto/independent/fsfx/kelto_fsfx_template.h"
#include "kelto/independent/entity/physicalobject/kelto_cliententity_physicalobject.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "project/talmor/game/independent/actor/talmor_actor_hudhandler.h"
#include "project/talmor/game/independent/actor/talmor_actor_hudhandler_world.h"
#include "project/talmor/game/independent/actor/talmor_actor_taggingsystem.h"
#include "project/talmor/game/independent/camera/talmor_actor_camera.h"
#include "project/talmor/game/independent/core/profile/talmor_playerprofile.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/entity/hudmarkers/talmor_cliententity_ammomarker.h"
#include "project/talmor/game/independent/entity/objective/talmor_cliententity_objectivemarker.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_msg_actor_clientupdate.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_inventoryweapon_rangedweapon.h"
#include "project/talmor/game/independent/inventory/talmor_ammostore.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_group.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_item.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"
#include "kelto/independent/affectors/kelto_affector_system.h"
#include "kelto/independent/core/kelto_tiledtexture_management.h"
#include "kelto/independent/guimenu/kelto_guimenu_image.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/network/kelto_network.h"
#include "project/talmor/game/independent/actor/talmor_actor_playerloadoutselector.h"
#include "project/talmor/game/independent/entity/affectors/talmor_cliententity_affector_wind.h"
#include "project/talmor/game/independent/entity/affectors/talmor_serverentity_affector_wind.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_movement_system.h"
#include "project/talmor/game/independent/frontend/ingame/talmor_hud_scope.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo_stats.h"
#include "project/talmor/game/independent/inventory/items/talmor_inventoryitem_projectile.h"
#include "project/talmor/game/independent/network/talmor_player.h"
#include "tests/kelto/independent/blueprint/blueprint_test_data.h"
#include "tests/kelto/independent/interface/kelto_console_testsupport.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"
#include "tests/kelto/independent/sound/kelto_soundevent_testfixture.h"

namespace
{
typedef Talmor_ClientEntity_Actor HdwActor;

// The readers under test look up their values by fixed parameter keys, so the key constants here
// must match theirs; with another key the written value isn't found and the default comes back.
// The 0x5151 values are IDs these tests choose: each is written into the test data and then asked
// for again.
constexpr u32 HDW_HEALTH_SCALE_KEY = 0x4DB5A07C;
constexpr u32 HDW_ACTOR_BLUEPRINT_TYPE = 0x0585A9F5;
constexpr u32 HDW_ACTOR_BLUEPRINT = 0x5151A001;
constexpr u32 HDW_AWARENESS_KEY = 0xCDB1A9A7;
constexpr u32 HDW_RIFLE = 0x5151B001;
constexpr u32 HDW_PISTOL = 0x5151B002;
constexpr u32 HDW_AMMO = 0x5151A0A1;

// The third field gives the kind of value: 0 for an integer here, 1 for a float below, and 3 in
// the hash entries that the tests write out by hand. The value travels as 32 raw bits, so a
// negative integer keeps its bit pattern: -1 is stored as 0xFFFFFFFF.
TestParam HudWorldInt(u32 uKey, s32 i) { return {uKey, 0, 0, static_cast<u32>(i), ""}; }

TestParam HudWorldFloat(u32 uKey, f32 f)
{
    // The bits are copied, not converted: 250.0f has to be stored as 0x437A0000. A plain cast to
    // u32 would store 250, which read back as a float is almost zero.
    u32 u;
    std::memcpy(&u, &f, 4);
    return {uKey, 0, 1, u, ""};
}

// A physical object whose line-of-sight box is given.
class HdwBoxedObject : public Kelto_ClientEntity_PhysicalObject
{
public:
    // Kelto_Entity is a virtual base, so this most derived class has to construct it itself. The
    // GUID given here is the one a marker names in SetAttachedEntity to follow the object.
    HdwBoxedObject(u32 uGuid, const Kelto_Bounding_Box& xBox)
        : Kelto_Entity(KeltoEntityClass_PhysicalObject, uGuid),
          Kelto_ClientEntity_PhysicalObject(KeltoEntityClass_PhysicalObject), m_xBox(xBox)
    {
        SetInterpolator(nullptr);
    }
    // Answers with the fixed box wherever the object stands, so a test can work out the centre by
    // hand: x 1 to 3, y 0 to 2 and z -1 to 1 give (2, 1, 0).
    void GetLineOfSightAABB(Kelto_Bounding_Box& rxBox) override { rxBox = m_xBox; }

private:
    Kelto_Bounding_Box m_xBox;
};

// Runs the HUD's world against real client entities. The fixture owns the actors and markers made
// through its helpers and destroys them after the test; an entity that a test creates by itself
// has to be shut down by that test.
class HudDefaultWorldTest : public kelto_network_test::NetworkFixture
{
protected:
    void SetUp() override
    {
        // The network base is set up first and torn down last. The resets that follow clear static
        // state, which outlives a single test: blueprints, fall types, the time scale and the
        // weapons' shared settings.
        NetworkFixture::SetUp();
        Kelto_Physics_System::Initialise();
        Kelto_Blueprint_System::Reset();
        HdwActor::ClearFallTypes();
        Talmor_Settings::SetIsServer(false);
        Kelto_Timers::SetGameTimeScale(1.0f);
        // Brings the range display exponent back to its default. Settings left by another test
        // would change the distances that the exponent test expects.
        Talmor_InventoryWeapon_RangedWeapon::ResetSharedSettings();
        // Drops any world that another test installed, so that Get() answers from the real
        // entities and not from a table of prepared facts.
        Talmor_Actor_HUD_World::Set(nullptr);
    }
    void TearDown() override
    {
        // Entities go before the systems they use: actors and markers are destroyed while the
        // physics, blueprint and network systems still run. Each is shut down as a complete object
        // first and only then deleted.
        for (HdwActor* pxActor : m_apxActors)
        {
            pxActor->PreDestructionShutdown();
            delete pxActor;
        }
        m_apxActors.clear();
        for (Kelto_ClientEntity_ObjectiveMarker* pxMarker : m_apxMarkers)
        {
            pxMarker->PreDestructionShutdown();
            delete pxMarker;
        }
        m_apxMarkers.clear();
        Talmor_InventoryWeapon_RangedWeapon::ResetSharedSettings();
        // Physics objects have to go while the physics system is still up, so this comes before
        // its Shutdown.
        Kelto_Physics_Object::DestroyAll();
        Kelto_Physics_System::Shutdown();
        Kelto_Blueprint_System::Reset();
        HdwActor::ClearFallTypes();
        NetworkFixture::TearDown();
    }
    HdwActor* MakeActor(u32 uGuid)
    {
        // The constructor takes no GUID; it picks up the pending one. The call therefore stands
        // directly before the new expression, with no other entity created in between.
        Kelto_Entity_System::SetPendingCreationGuid(uGuid);
        HdwActor* pxActor = new HdwActor(HdwActor::CLASS_ID);
        // Gives the actor a starting health of 100. Tests that apply a replicated record send 100
        // as well, so the two agree.
        pxActor->SetHealth(100.0f, 0.0f);
        m_apxActors.push_back(pxActor);
        return pxActor;
    }
    // A marker made from the create data the server sends: the engine's part, then the game's icon.
    template <class Marker> Marker* MakeMarker(u32 uGuid, s32 iIcon)
    {
        // As in MakeActor, the pending GUID is taken up by the next entity constructed. The marker
        // is put in the list at once, so it is cleaned up even if the test stops early on a failed
        // assertion.
        Kelto_Entity_System::SetPendingCreationGuid(uGuid);
        Marker* pxMarker = new Marker(KeltoEntityClass_ObjectiveMarker);
        m_apxMarkers.push_back(pxMarker);
        Kelto_Chunk_Memory_Stream xOut(64, true);
        // The order and width of these fields are the record's format: position, followed entity,
        // a float, a flag and last the icon. The cast makes the GUID go out as 32 bits.
        // KELTO_GUID_UNREGISTERED means that the marker follows nothing yet, so it starts at (1,
        // 2, 3).
        xOut << Kelto_Vector_3(1.0f, 2.0f, 3.0f) << static_cast<u32>(KELTO_GUID_UNREGISTERED) << 0.0f << false << iIcon;
        // The reading stream is as long as what was written, not the 64 bytes reserved, so a
        // reader can't run on into unused space and find values there.
        Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), static_cast<const void*>(xOut.GetBuffer()));
        pxMarker->ReadClientCreateData(xIn, 0.0f);
        return pxMarker;
    }
    // A neutral update: alive, not rotated, without a parent and visible. Each test changes only
    // the fields it is about, so a different readout can be put down to that change. The identity
    // rotation is set by hand because four zeros would not describe a rotation.
    static Talmor_Msg_Actor_ClientUpdate Record()
    {
        Talmor_Msg_Actor_ClientUpdate xRecord;
        xRecord.m_xPhysicalObject.m_fHealth = 100.0f;
        xRecord.m_xPhysicalObject.m_xOrientation = Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
        xRecord.m_xPhysicalObject.m_uParentGuid = KELTO_GUID_UNREGISTERED;
        xRecord.m_uActorFlags = TALMOR_ACTORFLAG_VISIBLE;
        return xRecord;
    }

    // These are owning raw pointers. A test must not delete an entry itself, as TearDown would
    // then delete it a second time.
    std::vector<HdwActor*> m_apxActors;
    std::vector<Kelto_ClientEntity_ObjectiveMarker*> m_apxMarkers;
};
} // namespace

// The buddy readouts and the health fraction read the actor's replicated revive and bleed-out
// state and its blueprint's health; a GUID without an actor answers nothing.
TEST_F(HudDefaultWorldTest, TheActorsReviveBleedOutAndHealthAreTheReplicatedOnes)
{
    // The three parameters supply what the last case expects: 250 health, the awareness hash and a
    // revive time of 6 s. The cases without the blueprint expect the defaults instead: 100, 0 and
    // 10 s.
    LoadTestBody(WriteTestBody(1, false,
                               {{HDW_ACTOR_BLUEPRINT_TYPE,
                                 {{HDW_ACTOR_BLUEPRINT, HDW_ACTOR_BLUEPRINT, 0,
                                   {HudWorldFloat(HDW_HEALTH_SCALE_KEY, 250.0f), {HDW_AWARENESS_KEY, 0, 3, 0xABCD0001u, ""},
                                    HudWorldFloat(0x19D5C472, 6.0f)}}}}}),
                 false);
    struct Case
    {
        const char* szName;
        bool bIncapacitated;
        bool bBeingRevived;
        bool bBlueprint;
        bool bExpectRevived;
        f32 fReviveLeft;
        f32 fReviveTime;
        f32 fBleedOutLeft;
        f32 fMaxHealth;
        u32 uAwarenessHash;
    } axCases[] = {
        {"standing, the default health", false, false, false, false, 0.0f, 10.0f, 0.0f, 100.0f, 0},
        {"down, bleeding out", true, false, false, false, 0.0f, 10.0f, 7.0f, 100.0f, 0},
        {"down and being revived", true, true, false, true, 3.0f, 10.0f, 7.0f, 100.0f, 0},
        {"with its blueprint", true, true, true, true, 3.0f, 6.0f, 7.0f, 250.0f, 0xABCD0001u},
    };
    Talmor_Actor_HUD_World& w = Talmor_Actor_HUD_World::Get();
    u32 uGuid = 31500;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        // The actors of earlier cases live on until TearDown, so every case needs a GUID of its
        // own.
        HdwActor* pxActor = MakeActor(uGuid++);
        pxActor->MakeIntoAI(KELTO_GUID_UNREGISTERED);
        if (c.bBlueprint)
        {
            // Both hashes have to be set before GetBlueprint, which finds the blueprint by type
            // and ID. Setting them is not enough for the readouts: the values reach the actor
            // through ApplyBlueprint.
            pxActor->SetBlueprintTypeHash(HDW_ACTOR_BLUEPRINT_TYPE);
            pxActor->SetBlueprintHash(HDW_ACTOR_BLUEPRINT);
            pxActor->ApplyBlueprint(pxActor->GetBlueprint());
        }
        // The record carries end times, not durations, so both are built on one reading of the
        // clock. An end time of now + 7 reads as about 7 s left; the small tolerance below covers
        // any time that passes before the readout.
        const f32 fNow = Kelto_Timers::GetSyncedTime();
        Talmor_Msg_Actor_ClientUpdate xRecord = Record();
        if (c.bIncapacitated)
        {
            xRecord.m_uActorFlags |= TALMOR_ACTORFLAG_INCAPACITATED;
            xRecord.m_fIncapacitationEndTime = fNow + 7.0f;
        }
        // A revived actor keeps its incapacitated flag and its bleed-out end time. The world
        // therefore reports 3 s of revive and 7 s of bleed-out side by side, and it is left to the
        // HUD handler to choose which one it shows.
        if (c.bBeingRevived)
        {
            xRecord.m_uActorFlags |= TALMOR_ACTORFLAG_BEING_REVIVED;
            xRecord.m_fResuscitationEndTime = fNow + 3.0f;
        }
        pxActor->ApplyReplicatedState(xRecord, fNow, true);
        const u32 uId = pxActor->GetGuid();
        EXPECT_EQ(w.IsBeingRevived(uId), c.bExpectRevived);
        EXPECT_NEAR(w.GetReviveTimeLeft(uId), c.fReviveLeft, 1e-3f);
        // Compared exactly, unlike the two times left: this is the full length of a revive, which
        // comes from the default or the blueprint and does not depend on the clock.
        EXPECT_EQ(w.GetReviveTime(uId), c.fReviveTime);
        EXPECT_NEAR(w.GetBleedOutTimeLeft(uId), c.fBleedOutLeft, 1e-3f);
        EXPECT_EQ(w.GetMaxHealth(uId), c.fMaxHealth);
        // Starts as the opposite of the expected answer, so the check below passes only if the
        // call really writes the flag, in the false case too.
        bool bHasBlueprint = !c.bBlueprint;
        EXPECT_EQ(w.GetActorBlueprintHash(uId, HDW_AWARENESS_KEY, bHasBlueprint), c.uAwarenessHash);
        EXPECT_EQ(bHasBlueprint, c.bBlueprint);
    }
    // No actor: nobody is revived and there is no health to measure against.
    bool bHasBlueprint = true;
    EXPECT_FALSE(w.IsBeingRevived(40404));
    EXPECT_EQ(w.GetReviveTimeLeft(40404), 0.0f);
    EXPECT_EQ(w.GetBleedOutTimeLeft(40404), 0.0f);
    EXPECT_EQ(w.GetMaxHealth(40404), 0.0f);
    // The flag is true before this call. For an unknown GUID the reader must therefore clear it as
    // well as return a zero hash.
    EXPECT_EQ(w.GetActorBlueprintHash(40404, HDW_AWARENESS_KEY, bHasBlueprint), 0u);
    EXPECT_FALSE(bHasBlueprint);
}

// The marker's icon is the game marker's; an engine-only marker shows the standard one.
TEST_F(HudDefaultWorldTest, AMarkersTypeIsTheGameMarkersIcon)
{
    struct Case
    {
        u32 uGuid;
        bool bGameMarker;
        s32 iIcon;
        u32 uExpected;
    } axCases[] = {{7501, true, 4, 4}, {7502, true, 11, 11}, {7503, true, 0, 0}, {7504, false, 0, 0}};
    // Icon 0 can't tell a game marker from an engine marker, since both then report 0. The cases
    // with icons 4 and 11 are the ones that prove the icon is read from the marker.
    for (const Case& c : axCases)
    {
        if (c.bGameMarker)
            MakeMarker<Talmor_ClientEntity_ObjectiveMarker>(c.uGuid, c.iIcon);
        else
        {
            // The engine marker is built without create data, so it has no icon from anywhere and
            // the reported 0 is the world's own answer for this class.
            Kelto_Entity_System::SetPendingCreationGuid(c.uGuid);
            m_apxMarkers.push_back(new Kelto_ClientEntity_ObjectiveMarker(KeltoEntityClass_ObjectiveMarker));
        }
        // Neither 99 nor true is an expected result, so an output that the call leaves unwritten
        // fails the test.
        u32 uType = 99;
        bool bHoldsVolume = true;
        EXPECT_TRUE(Talmor_Actor_HUD_World::Get().GetMarker(c.uGuid, uType, bHoldsVolume)) << c.uGuid;
        EXPECT_EQ(uType, c.uExpected) << c.uGuid;
        EXPECT_FALSE(bHoldsVolume) << c.uGuid;
    }
    u32 uType = 0;
    bool bHoldsVolume = false;
    EXPECT_FALSE(Talmor_Actor_HUD_World::Get().GetMarker(7599, uType, bHoldsVolume));
}

// The distances the HUD shows grow by the ranged weapons' range display exponent (1.05 until
// their settings blueprint says otherwise).
TEST_F(HudDefaultWorldTest, ShownDistancesTakeTheRangedWeaponsExponent)
{
    Talmor_Actor_HUD_World& w = Talmor_Actor_HUD_World::Get();
    // 0 and 1 are unchanged by any positive exponent. The larger distances show the growth: 100
    // becomes about 125.9 and 250 about 329.5.
    for (f32 fDistance : {0.0f, 1.0f, 100.0f, 250.0f})
    {
        EXPECT_FLOAT_EQ(w.ApplyDistanceExponent(fDistance), std::pow(fDistance, 1.05f)) << fDistance;
        // The world must give the same figure as the weapon class, or the HUD's distances would
        // differ from those of the weapons that share the setting.
        EXPECT_FLOAT_EQ(Talmor_InventoryWeapon_RangedWeapon::ApplyDistanceExponent(fDistance),
                        std::pow(fDistance, 1.05f));
    }
    // A check that does not repeat the formula: with an exponent of 1, 100 would stay 100, while
    // 1.05 gives about 125.9.
    EXPECT_GT(w.ApplyDistanceExponent(100.0f), 125.0f);
}

// While a HUD exists the markers it draws sit half a metre below the centre of what they follow;
// without one (a dedicated server) a marker keeps the engine's own placement at the centre.
TEST_F(HudDefaultWorldTest, MarkersFollowTheirEntityHalfAMetreLowerWhileTheHUDPlacesThem)
{
    HdwBoxedObject xObject(7610, Kelto_Bounding_Box(1.0f, 3.0f, 0.0f, 2.0f, -1.0f, 1.0f));
    Kelto_ClientEntity_ObjectiveMarker* pxMarker = MakeMarker<Kelto_ClientEntity_ObjectiveMarker>(7611, 0);
    pxMarker->SetAttachedEntity(7610);
    // This marker follows a GUID that no entity has. It covers the path where the lookup fails and
    // the marker must keep the position from its create data.
    Kelto_ClientEntity_ObjectiveMarker* pxLost = MakeMarker<Kelto_ClientEntity_ObjectiveMarker>(7612, 0);
    pxLost->SetAttachedEntity(7699);

    // The hook is one static pointer shared by all markers, so a hook left behind by a HUD
    // elsewhere would spoil the first measurement, which needs the engine's own placement.
    ASSERT_EQ(Kelto_ClientEntity_ObjectiveMarker::GetPositionHook(), nullptr);
    pxMarker->Update();
    EXPECT_EQ(pxMarker->GetPosition(), Kelto_Vector_3(2.0f, 1.0f, 0.0f));

    struct Case
    {
        const char* szName;
        bool bHook;
        Kelto_Vector_3 xExpected;
    } axCases[] = {{"the HUD's placement", true, Kelto_Vector_3(2.0f, 0.5f, 0.0f)},
                   {"the engine's again", false, Kelto_Vector_3(2.0f, 1.0f, 0.0f)}};
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        // The hook is read at each Update, so markers that already exist follow the change: y goes
        // from 1.0 to 0.5 and back to 1.0. The last case also leaves the pointer null, as the next
        // test expects.
        Kelto_ClientEntity_ObjectiveMarker::SetPositionHook(c.bHook ? &Talmor_Actor_HUDHandler::GetObjectiveMarkerPosition
                                                                    : nullptr);
        pxMarker->Update();
        EXPECT_EQ(pxMarker->GetPosition(), c.xExpected);
        pxLost->Update();
        EXPECT_EQ(pxLost->GetPosition(), Kelto_Vector_3(1.0f, 2.0f, 3.0f)) << "its entity is missing: it stays";
    }
    // The object lives on the stack and is in neither of the fixture's lists, so it needs its own
    // shutdown before its destructor runs at the end of the test.
    xObject.PreDestructionShutdown();
}

// The reticule, ammo and item readouts read the actor's current weapon and its current item of the
// "Item" group: type, rounds in the clip, the owner's store of the weapon's ammunition, spread, the
// scope page and the weapon group's size; an actor without them reads none.
TEST_F(HudDefaultWorldTest, TheWeaponAndItemReadoutsAreTheActorsCurrentOnes)
{
    // This reference ties a weapon to the ammunition it fires. The rounds in store are counted per
    // ammunition type, so the 40 rounds added below under the same hash are the ones the rifle's
    // readout finds.
    const TestParam xAmmo = {0xA2AC3708u, 0, 3, HDW_AMMO, ""};
    // The rifle carries 1 as its item type and 2 as its scope page; the pistol carries type 3 and
    // no scope page at all. The missing parameter is what should be reported as -1, and not as
    // page 0.
    LoadTestBody(WriteTestBody(1, false,
                               {{Talmor_InventoryWeapon_RangedWeapon::uWEAPON_BLUEPRINT_TYPE,
                                 {{HDW_RIFLE, HDW_RIFLE, 0,
                                   {HudWorldInt(0x51DDE356u, 1), xAmmo, HudWorldInt(0x1DFDA195u, 30),
                                    HudWorldInt(0x1E2CC08Fu, 2)}},
                                  {HDW_PISTOL, HDW_PISTOL, 0, {HudWorldInt(0x51DDE356u, 3), xAmmo}}}},
                                {Talmor_Inventory_Item::uITEM_BLUEPRINT_TYPE,
                                 {{HDW_AMMO, HDW_AMMO, 0, {HudWorldFloat(0x28B065EFu, 300.0f)}}}}}),
                 false);
    Talmor_Actor_HUD_World& w = Talmor_Actor_HUD_World::Get();
    HdwActor* pxActor = MakeActor(31600);
    pxActor->MakeIntoAI(KELTO_GUID_UNREGISTERED);
    pxActor->CreateInventorySystem();
    Talmor_Inventory_System* pxInventory = pxActor->GetInventorySystem();
    ASSERT_NE(pxInventory, nullptr);
    pxInventory->SetMaster();
    // At this point the inventory exists but has no groups, a different case from a missing actor.
    // Both readouts must cope with it and report that nothing exists.
    EXPECT_FALSE(w.GetCurrentWeapon(31600).bExists);
    EXPECT_FALSE(w.GetCurrentItem(31600).bExists);

    // The group joins the inventory through its constructor; no other call here links the two. The
    // world later reaches the group, and the rifle in it, by way of the actor's inventory.
    Talmor_Inventory_Group* pxWeapons = new Talmor_Inventory_Group(pxInventory, Talmor_Inventory_System::uGROUP_WEAPON, 0);
    Talmor_InventoryWeapon_RangedWeapon* pxRifle = Talmor_InventoryWeapon_RangedWeapon::Create(pxWeapons, HDW_RIFLE);
    // Creating a weapon in a group does not yet make it the one in hand as far as this test relies
    // on it; the readouts follow the group's current item, so it is chosen explicitly.
    pxWeapons->SetCurrentItem(HDW_RIFLE, true, false, false);
    // 7 in the clip and 40 in the store are different on purpose, so a readout that mixes up the
    // two counts fails.
    pxRifle->SetSyncAmmo(7);
    pxRifle->SetSpread(0.25f);
    ASSERT_NE(pxInventory->GetAmmoStore(), nullptr);
    pxInventory->GetAmmoStore()->AddAmmo(40, HDW_AMMO);
    Talmor_Inventory_Group* pxItems = new Talmor_Inventory_Group(pxInventory, Talmor_Inventory_System::uGROUP_ITEM, 0);
    // A ranged weapon is placed in the item group here. GetCurrentItem must therefore go by the
    // group and not by the class of what it finds there.
    Talmor_InventoryWeapon_RangedWeapon::Create(pxItems, HDW_PISTOL);
    pxItems->SetCurrentItem(HDW_PISTOL, true, false, false);

    const Talmor_HUD_ItemFacts xWeapon = w.GetCurrentWeapon(31600);
    EXPECT_TRUE(xWeapon.bExists);
    EXPECT_EQ(xWeapon.uItemType, 1u);
    EXPECT_EQ(xWeapon.uRoundsInClip, 7u);
    EXPECT_TRUE(xWeapon.bHasAmmoStore);
    EXPECT_FALSE(xWeapon.bUnlimitedAmmo);
    EXPECT_EQ(xWeapon.uRoundsInStore, 40u);
    EXPECT_EQ(xWeapon.fSpread, 0.25f);
    EXPECT_EQ(xWeapon.iScopeIndex, 2);
    // The idle states are compared with the weapon's own answers, not with fixed values. What
    // matters is that the strict and the loose reading each go to the right field.
    EXPECT_EQ(xWeapon.bIdleStrict, pxRifle->IsIdling(true));
    EXPECT_EQ(xWeapon.bIdleLoose, pxRifle->IsIdling(false));
    const Talmor_HUD_ItemFacts xItem = w.GetCurrentItem(31600);
    EXPECT_TRUE(xItem.bExists);
    EXPECT_EQ(xItem.uItemType, 3u);
    EXPECT_EQ(xItem.iScopeIndex, -1) << "a weapon without a scope page";
    // One, although the actor carries two weapons: the pistol is in the item group, and only the
    // weapon group is counted.
    EXPECT_EQ(w.GetWeaponSlotCount(31600), 1u);
    EXPECT_EQ(w.GetWeaponSlotCount(40404), 0u);
    EXPECT_FALSE(w.GetCurrentWeapon(40404).bExists);
    EXPECT_EQ(w.GetWeaponZoomFraction(31600), pxRifle->GetNormalisedZoom());
    EXPECT_EQ(w.GetWeaponZoomFraction(40404), 0.0f);
    Kelto_Vector_3 xImpact(9.0f, 9.0f, 9.0f);
    EXPECT_FALSE(w.GetPredictedImpact(31600, xImpact)) << "an AI does not look through a scope";
}

// The co-op ammunition icons go over every client ammo marker, each with its position and
// whether it is active.
TEST_F(HudDefaultWorldTest, TheAmmoMarkersAreTheClientOnes)
{
    std::vector<Talmor_HUD_AmmoMarkerFacts> axNone;
    Talmor_Actor_HUD_World::Get().GetAmmoMarkers(axNone);
    EXPECT_TRUE(axNone.empty());
    std::vector<Talmor_ClientEntity_AmmoMarker*> apxMarkers;
    for (u32 u = 0; u < 2; ++u)
    {
        Kelto_Entity_System::SetPendingCreationGuid(7700 + u);
        // These markers are not in the fixture's lists, which hold actors and objective markers
        // only. The test keeps them in apxMarkers and destroys them itself at the end.
        Talmor_ClientEntity_AmmoMarker* pxMarker = new Talmor_ClientEntity_AmmoMarker(32799);
        Kelto_Chunk_Memory_Stream xOut(16, true);
        xOut << Kelto_Vector_3(10.0f * (u + 1), 0.0f, 5.0f);
        Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), static_cast<const void*>(xOut.GetBuffer()));
        pxMarker->ReadClientCreateData(xIn);
        // Only the first marker, at x = 10, is active; the second, at x = 20, is not. The activity
        // can then be checked against the position.
        pxMarker->SetActive(u == 0);
        apxMarkers.push_back(pxMarker);
    }
    std::vector<Talmor_HUD_AmmoMarkerFacts> axMarkers;
    Talmor_Actor_HUD_World::Get().GetAmmoMarkers(axMarkers);
    ASSERT_EQ(axMarkers.size(), 2u);
    // Assumes no order for the list. The comparison works both ways: the marker at x = 10 has to
    // be active and a marker anywhere else has to be inactive.
    for (const Talmor_HUD_AmmoMarkerFacts& x : axMarkers)
        EXPECT_EQ(x.bActive, x.xPosition == Kelto_Vector_3(10.0f, 0.0f, 5.0f)) << x.xPosition.x;
    // Without this check, the same marker listed twice would get through the loop above.
    EXPECT_NE(axMarkers[0].xPosition, axMarkers[1].xPosition);
    for (Talmor_ClientEntity_AmmoMarker* pxMarker : apxMarkers)
    {
        pxMarker->PreDestructionShutdown();
        delete pxMarker;
    }
}

// The prompt handler's tutorials seen are the profile's nine option flags, saved with it; prompt
// IDs from 9 up count as seen and change nothing.
TEST_F(HudDefaultWorldTest, TutorialsSeenAreTheProfilesFlags)
{
    Talmor_Actor_HUD_World& w = Talmor_Actor_HUD_World::Get();
    Talmor_GeneralGameSettings& rxGeneral = g_xPlayerProfile.GetGeneralGameSettings();
    // The profile is a global that other tests share, so its settings are copied here and put back
    // at the end. Clearing the flags gives the checks a known start.
    const Talmor_GeneralGameSettings xBefore = rxGeneral;
    for (u32 u = 0; u < Talmor_GeneralGameSettings::NUM_OPTION_FLAGS; ++u)
        rxGeneral.m_abOptionFlags[u] = false;
    struct Case
    {
        u32 uID;
        bool bSet;
        // 8 is the last of the nine flags and 9 the first ID past them. The cases from 9 up pass
        // false and still expect true, which shows that the call has no effect there.
        bool bExpected;
    } axCases[] = {{0, true, true}, {8, true, true}, {4, false, false}, {9, false, true}, {200, false, true}};
    for (const Case& c : axCases)
    {
        w.SetTutorialSeen(c.uID, c.bSet);
        EXPECT_EQ(w.IsTutorialSeen(c.uID), c.bExpected) << c.uID;
        // Keeps the test from reading past the array for the IDs 9 and 200, which have no flag.
        if (c.uID < Talmor_GeneralGameSettings::NUM_OPTION_FLAGS)
        {
            EXPECT_EQ(rxGeneral.m_abOptionFlags[c.uID], c.bSet) << c.uID;
        }
    }
    // No case touched 3, so it must still be unseen; a write that landed on the wrong flag could
    // show up here.
    EXPECT_FALSE(w.IsTutorialSeen(3));
    w.SetTutorialSeen(0, false);
    EXPECT_FALSE(w.IsTutorialSeen(0));
    rxGeneral = xBefore;
}

// The player's full-screen effect takes the HUD's intensity at once; a zero hash or an effect
// that was never loaded is left alone.
TEST_F(HudDefaultWorldTest, TheFullScreenEffectTakesTheHUDsIntensity)
{
    constexpr u32 uEFFECT = 0x5151F001;
    constexpr u32 uBANK = 0x5151F0B0;
    Kelto_Texture_Management::Initialise();
    Kelto_FSFX_System::Initialise();
    ASSERT_TRUE(Kelto_Resource_System::CreateResourceBank(uBANK, "HUD world effects", 0));
    // A template with no components: ID, name "T", priority 5, exclusive, the whole screen.
    std::vector<u8> auc;
    // Appends the bytes of a value just as they lie in memory. The template has no padding between
    // its fields, so the order and the sizes of the Put calls are the file layout that Read walks
    // through.
    auto Put = [&auc](const void* p, size_t n) { auc.insert(auc.end(), (const u8*)p, (const u8*)p + n); };
    const u32 uID = uEFFECT;
    const s32 iPriority = 5;
    const f32 afViewport[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    const s32 iComponents = 0;
    Put(&uID, 4);
    // The name takes four bytes: the letter, its terminator and two zeros that fill it up to a
    // multiple of four. With fewer bytes, every field after it would be read from the wrong place.
    Put("T\0\0\0", 4);
    Put(&iPriority, 4);
    // The exclusive flag is a single byte with no padding after it, so the viewport starts at an
    // odd offset: 4 + 4 + 4 + 1 = 13.
    auc.push_back(1);
    Put(afViewport, sizeof(afViewport));
    Put(&iComponents, 4);
    Kelto_FSFX_Template* pxTemplate = new Kelto_FSFX_Template;
    Kelto_Chunk_Memory_Stream xStream(static_cast<u32>(auc.size()), static_cast<const void*>(auc.data()));
    pxTemplate->Read(xStream, 4);
    ASSERT_TRUE(Kelto_FSFX_System::AddTemplate(pxTemplate));

    Talmor_Actor_HUD_World& w = Talmor_Actor_HUD_World::Get();
    // The order matters: full, off, then half. Ending on 0.5 leaves a value that is neither 0 nor
    // 1, so the later check can tell an effect left alone from one that was switched off or fully
    // on.
    for (f32 fIntensity : {1.0f, 0.0f, 0.5f})
    {
        w.SetFullScreenEffect(uEFFECT, fIntensity);
        Kelto_FSFX_System::Update();
        EXPECT_EQ(Kelto_FSFX_System::GetValue(uEFFECT), fIntensity);
    }
    // The known effect must still read 0.5 after these two calls, so neither a zero hash nor an
    // unknown one may fall through to an effect that exists.
    w.SetFullScreenEffect(0, 1.0f);
    w.SetFullScreenEffect(0x5151F0FF, 1.0f);
    Kelto_FSFX_System::Update();
    EXPECT_EQ(Kelto_FSFX_System::GetValue(uEFFECT), 0.5f);
    EXPECT_EQ(Kelto_FSFX_System::GetValue(0x5151F0FF), 0.0f);
    // The systems are shut down in the reverse of the order in which they were started: effects,
    // then the resource bank, then the textures.
    Kelto_FSFX_System::Shutdown();
    Kelto_Resource_System::DestroyResourceBank(uBANK);
    Kelto_Texture_Management::Shutdown();
}

// The awareness meter and the stealth kill skip an actor with any of its thirteen status flags, which are the
// passenger bits its replicated record brings.
TEST_F(HudDefaultWorldTest, AnActorsStatusFlagsAreItsReplicatedPassengerBits)
{
    Talmor_Actor_HUD_World& w = Talmor_Actor_HUD_World::Get();
    HdwActor* pxActor = MakeActor(31600);
    pxActor->MakeIntoAI(KELTO_GUID_UNREGISTERED);
    for (u32 uBit = 0; uBit < 15; ++uBit)
    {
        // A fresh record for each round keeps exactly one bit set. Bit 12 (0x1000) is the last
        // that counts; bits 13 and 14 are carried by the record but must not make the actor count
        // as flagged.
        Talmor_Msg_Actor_ClientUpdate xRecord = Record();
        xRecord.m_uVehiclePassengerFlags = 1u << uBit;
        pxActor->ApplyReplicatedState(xRecord, Kelto_Timers::GetSyncedTime(), true);
        EXPECT_EQ(w.HasStatusFlags(31600), uBit < 13) << "bit " << uBit;
    }
    // A record without bits has to clear the state. Flags that were only ever added would keep the
    // actor skipped after it has left its vehicle.
    Talmor_Msg_Actor_ClientUpdate xRecord = Record();
    pxActor->ApplyReplicatedState(xRecord, Kelto_Timers::GetSyncedTime(), true);
    EXPECT_FALSE(w.HasStatusFlags(31600));
    EXPECT_FALSE(w.HasStatusFlags(31699)) << "no actor";
    EXPECT_FALSE(w.HasStatusFlags(999));
}

// The health effect's low-health value overrides the HUD blueprint's parameter for whoever reads it, until the
// HUD clears it; without the HUD blueprint nothing happens.
TEST_F(HudDefaultWorldTest, TheLowHealthValueOverridesTheHUDBlueprintUntilCleared)
{
    constexpr u32 uLOW_HEALTH_KEY = 0xE0FE9758;
    Talmor_Actor_HUD_World& w = Talmor_Actor_HUD_World::Get();
    // Both calls run before the HUD blueprint is loaded. The check after loading expects 0.1, so a
    // value set too early must be dropped and not kept back for later.
    w.SetLowHealthOverride(0.5f);
    w.ClearLowHealthOverride();
    LoadTestBody(WriteTestBody(1, false,
                               {{Talmor_Actor_HUDHandler::HUD_BLUEPRINT_TYPE,
                                 {{Talmor_Actor_HUDHandler::HUD_BLUEPRINT, Talmor_Actor_HUDHandler::HUD_BLUEPRINT, 0,
                                   {HudWorldFloat(uLOW_HEALTH_KEY, 0.1f)}}}}}),
                 false);
    const Kelto_Blueprint* pxHUD =
        Kelto_Blueprint_System::GetBlueprint(Talmor_Actor_HUDHandler::HUD_BLUEPRINT_TYPE, Talmor_Actor_HUDHandler::HUD_BLUEPRINT);
    ASSERT_NE(pxHUD, nullptr);
    // The default of -1 differs from every value in use, so a parameter that is not found can't
    // pass for one that is.
    EXPECT_EQ(pxHUD->GetBlueprintValueFloat(uLOW_HEALTH_KEY, -1.0f), 0.1f) << "an override made without the blueprint";
    // The second value replaces the first without a clear in between. The single clear afterwards
    // must lead back to the 0.1 from the data, not to 0.8, so overrides don't stack.
    for (f32 fValue : {0.8f, 0.35f})
    {
        w.SetLowHealthOverride(fValue);
        EXPECT_EQ(pxHUD->GetBlueprintValueFloat(uLOW_HEALTH_KEY, -1.0f), fValue);
    }
    w.ClearLowHealthOverride();
    EXPECT_EQ(pxHUD->GetBlueprintValueFloat(uLOW_HEALTH_KEY, -1.0f), 0.1f);
    // Clearing twice has to be harmless: the parameter keeps its loaded value when no override is
    // left to remove.
    w.ClearLowHealthOverride();
    EXPECT_EQ(pxHUD->GetBlueprintValueFloat(uLOW_HEALTH_KEY, -1.0f), 0.1f);
}

// The tags look from the local player's actor's camera; an actor without one gives no view.
TEST_F(HudDefaultWorldTest, TheTagsLookFromTheActorsOwnCamera)
{
    HdwActor* pxActor = MakeActor(31700);
    Kelto_Vector_3 xPosition(7.0f, 7.0f, 7.0f);
    Kelto_Vector_3 xDirection(7.0f, 7.0f, 7.0f);
    Talmor_Actor_Tagging_World& t = Talmor_Actor_Tagging_System::World();
    // Here the actor exists but has no camera, while the next call names no actor at all. Both
    // must give false, because the caller can only use the position and direction when there is a
    // view.
    EXPECT_FALSE(t.GetCamera(31700, xPosition, xDirection));
    EXPECT_FALSE(t.GetCamera(40404, xPosition, xDirection));
    // The flag is set before PostCreateInitialise, and the camera exists only after both steps.
    // This is how the test gets a camera without building one itself.
    pxActor->SetActorFlag(HdwActor::FLAG_LOCAL_PLAYER, true);
    pxActor->PostCreateInitialise();
    Talmor_Actor_Camera* pxCamera = pxActor->GetCamera();
    ASSERT_NE(pxCamera, nullptr);
    pxCamera->SetPosition(Kelto_Vector_3(1.0f, 2.0f, 3.0f));
    ASSERT_TRUE(t.GetCamera(31700, xPosition, xDirection));
    EXPECT_EQ(xPosition, Kelto_Vector_3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(xDirection, pxCamera->GetViewDirection());
}

// The aim helpers go to an actor's head point, where the soldiers aim too: above the feet of a
// standing actor without a skin (the world's y points down); a missing entity has none.
TEST_F(HudDefaultWorldTest, AnActorsTargetPointIsItsHeadPoint)
{
    HdwActor* pxActor = MakeActor(31800);
    // Places the feet at y = 0 without rotation, so the expected head point differs from the
    // actor's position in y only: 0 becomes -1.
    pxActor->SetTransform(Kelto_Vector_3(3.0f, 0.0f, 4.0f), Kelto_Maths::IdentityMatrix3x3);
    Kelto_Vector_3 xPoint;
    ASSERT_TRUE(Talmor_Actor_HUD_World::Get().GetTargetPoint(31800, xPoint));
    EXPECT_EQ(xPoint, Kelto_Vector_3(3.0f, -1.0f, 4.0f)) << "a metre above the feet";
    EXPECT_FALSE(Talmor_Actor_HUD_World::Get().GetTargetPoint(40404, xPoint));
}

namespace
{
class HudWorldSoundTest : public kelto_soundevent_test::SoundEventTest
{
};
} // namespace

// A heartbeat carries its rate against the resting rate with the play it starts, from the actor as its source,
// and the HUD lets the one-shot go at once; a heartbeat the data lack plays nothing.
TEST_P(HudWorldSoundTest, AHeartbeatPlaysWithTheFactorItWasGiven)
{
    using kelto_soundevent_test::SoundEvents;
    Talmor_Actor_HUD_World& w = Talmor_Actor_HUD_World::Get();
    // The hash belongs to no loaded event. The call must report failure and also take no handle,
    // which the count below confirms.
    EXPECT_FALSE(w.PlayHeartbeat(0x5151C0DE, 31900, 1.4f));
    EXPECT_EQ(ActiveHandles(), 0u);
    Kelto_SoundEvent* pxBeat = Simple("TestLevel70Heartbeat");
    ASSERT_TRUE(w.PlayHeartbeat(pxBeat->GetHashID(), 31900, 1.4f));
    ASSERT_EQ(ActiveHandles(), 1u);
    const Kelto_SoundEvent_Instance* pxPlay = nullptr;
    // Slots may be empty, so the loop takes the first one in use. As exactly one handle is active,
    // this is the heartbeat; the bound keeps the search inside the instance table.
    for (s32 i = 0; i < static_cast<s32>(uKELTO_SOUND_EVENT_MAX_INSTANCES) && !pxPlay; ++i)
        pxPlay = SoundEvents::GetInstance(i);
    ASSERT_NE(pxPlay, nullptr);
    EXPECT_EQ(pxPlay->GetEvent(), pxBeat);
    EXPECT_EQ(pxPlay->GetFactor(), 1.4f);
    EXPECT_EQ(pxPlay->GetSourceGuid(), 31900);
    // The voices are ended by hand and the frames let the sound system tidy up. If the HUD still
    // held the play, the handle count would stay at 1 here.
    EndVoices();
    Frames(2);
    EXPECT_EQ(ActiveHandles(), 0u) << "the HUD keeps no handle";
    EXPECT_EQ(m_xAsserts.Count(), 0u) << m_xAsserts.Text();
}

// Bool() runs the heartbeat test twice, with false and with true, and PlatformName makes the two
// readable in the test names.
INSTANTIATE_TEST_SUITE_P(Platforms, HudWorldSoundTest, ::testing::Bool(), kelto_soundevent_test::PlatformName);

namespace
{
// A move of a given kind that plays until stopped.
class HdwKindMove : public Kelto_Move, public Talmor_Move_GameOperations
{
public:
    // The move's ID is the base plus its kind, for example 0x5151D00D for 13, so moves of
    // different kinds never share an ID and the kind can't be mistaken for it.
    HdwKindMove(Kelto_Movement_System* pxSystem, u32 uKind)
        : Kelto_Move(pxSystem, 0x5151D000u + uKind), m_uKind(uKind)
    {
    }
    // The move never ends by itself, so it is still the current one when the test asks for its
    // type.
    bool IsFinished() override { return false; }
    bool GetMoveDesiredVelocity(Kelto_Vector_3& rxDirection, u32& ruValue) override
    {
        rxDirection = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        ruValue = 0;
        return false;
    }
    Talmor_MoveData* GetMoveData() override { return nullptr; }
    void PassAnimationFlags(u32) override {}
    u32 GetGameFlags() const override { return 0; }
    void SetGameFlags(u32) override {}
    // The one answer the test is about. The remaining overrides return neutral values so that the
    // move has no influence on the actor.
    u32 GetMoveKind() const override { return m_uKind; }
    u32 GetMovementState() const override { return 0; }
    u32 GetPermissions() const override { return 0; }
    u32 m_uKind;
};

// An empty move set: the actor plays only what a test starts.
class HdwNoMoves : public Talmor_ClientActor_MoveFactory
{
public:
    // Creates nothing for any request. The actor thus has a movement system but no move, a state
    // the test has to see before it starts a move of its own.
    Kelto_Move* CreateMove(u32, Talmor_Movement_System*) override { return nullptr; }
};
} // namespace

// The heart-rate kicks read the type of the move the actor plays, which is its game move's kind.
TEST_F(HudDefaultWorldTest, AMovesTypeIsTheKindOfTheActorsCurrentGameMove)
{
    HdwNoMoves xFactory;
    // The factory pointer is static while the factory lives on this test's stack. It is set before
    // the movement system is created and taken back at the end, so that it does not point to a
    // destroyed object.
    HdwActor::SetMoveFactory(&xFactory);
    Talmor_Actor_HUD_World& w = Talmor_Actor_HUD_World::Get();
    HdwActor* pxActor = MakeActor(31900);
    EXPECT_EQ(w.GetMoveType(31900), 0u) << "no movement system";
    ASSERT_TRUE(pxActor->CreateMovementSystem());
    EXPECT_EQ(w.GetMoveType(31900), 0u) << "no move";
    // Each round replaces the move of the round before, which never finishes by itself. The type
    // must therefore follow the change at once and not stay with the first move.
    for (u32 uKind : {1u, 2u, 3u, 13u})
    {
        HdwKindMove* pxMove = new HdwKindMove(pxActor->GetMovementSystem(), uKind);
        ASSERT_TRUE(pxActor->GetMovementSystem()->StartMove(pxMove, nullptr));
        EXPECT_EQ(w.GetMoveType(31900), uKind);
    }
    EXPECT_EQ(w.GetMoveType(40404), 0u) << "no actor";
    HdwActor::SetMoveFactory(nullptr);
}

// The wind meter reads the level's one client wind: its velocity and maximum speed; without it there is no wind.
TEST_F(HudDefaultWorldTest, TheWindMeterReadsTheClientWind)
{
    // The create message below comes from the network's own allocator, so the network is started
    // before the message can be built.
    ASSERT_TRUE(StartServer(false));
    Kelto_Affector_System::Initialise();
    Talmor_Actor_HUD_World& w = Talmor_Actor_HUD_World::Get();
    Kelto_Vector_3 xWind(7.0f, 7.0f, 7.0f);
    f32 fMax = 7.0f;
    EXPECT_FALSE(w.GetWind(xWind, fMax));
    // The server's create record: the maximum speed, the velocity and the blueprint.
    Kelto_Chunk_Memory_Stream xOut(32, true);
    // The order is the wind's create format: maximum speed, velocity, blueprint. The types count
    // too: 0u goes out as a 32-bit value, here for no blueprint.
    xOut << 16.0f << Kelto_Vector_3(0.0f, 0.0f, -3.0f) << 0u;
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTCREATE, xOut.GetPosition(),
                                                              TALMOR_ENTITYCLASS_AFFECTOR_WIND, xOut.GetBuffer());
    pxMessage->SetTime(1.0f);
    Kelto_Entity_Client* pxWind = Talmor_ClientEntity_Affector_Wind::CreateFromCreateMessage(pxMessage);
    // The message goes back to the network as soon as the wind is made, before the result is
    // checked, so it is released even when creation failed.
    Kelto_Network::FreeMessage(pxMessage);
    ASSERT_NE(pxWind, nullptr);
    ASSERT_TRUE(w.GetWind(xWind, fMax));
    EXPECT_EQ(xWind, Kelto_Vector_3(0.0f, 0.0f, -3.0f));
    EXPECT_EQ(fMax, 16.0f);
    // Removing the wind is part of the test: the world must notice that it is gone and return
    // false, not the velocity it read before.
    pxWind->PreDestructionShutdown();
    delete pxWind;
    EXPECT_FALSE(w.GetWind(xWind, fMax));
    Kelto_Affector_System::Shutdown();
}

// The HUD shows the picture the loadout shows of a weapon's or an item's blueprint, for the current one and for
// each weapon slot; a grenade in hand counts down from its fuse.
TEST_F(HudDefaultWorldTest, AnItemsHUDImageIsItsBlueprintsLoadoutPictureAndAGrenadeShowsItsFuse)
{
    constexpr u32 uGRENADE = 0x5151B003;
    constexpr u32 uRIFLE_IMAGE = 0x5151E001;
    constexpr u32 uPISTOL_IMAGE = 0x5151E002;
    constexpr u32 uGRENADE_IMAGE = 0x5151E003;
    typedef Talmor_Actor_PlayerLoadoutSelector Loadout;
    // The rifle and the grenade each carry both image keys, with the picture under the wrong key
    // being the other one's. A reader that uses the item key for a weapon would show the grenade's
    // picture instead of the rifle's.
    LoadTestBody(WriteTestBody(1, false,
                               {{Talmor_InventoryWeapon_RangedWeapon::uWEAPON_BLUEPRINT_TYPE,
                                 {{HDW_RIFLE, HDW_RIFLE, 0,
                                   {HudWorldInt(0x51DDE356u, 1), {Loadout::PARAM_WEAPON_IMAGE, 0, 3, uRIFLE_IMAGE, ""},
                                    {Loadout::PARAM_ITEM_IMAGE, 0, 3, uGRENADE_IMAGE, ""}}},
                                  {HDW_PISTOL, HDW_PISTOL, 0,
                                   {HudWorldInt(0x51DDE356u, 3), {Loadout::PARAM_WEAPON_IMAGE, 0, 3, uPISTOL_IMAGE, ""}}}}},
                                {Talmor_Inventory_Item::uITEM_BLUEPRINT_TYPE,
                                 {{uGRENADE, uGRENADE, 0,
                                   {HudWorldInt(0x51DDE356u, 5), HudWorldFloat(0x06940745u, 3.5f),
                                    {Loadout::PARAM_ITEM_IMAGE, 0, 3, uGRENADE_IMAGE, ""},
                                    {Loadout::PARAM_WEAPON_IMAGE, 0, 3, uRIFLE_IMAGE, ""}}}}}}),
                 false);
    Talmor_Actor_HUD_World& w = Talmor_Actor_HUD_World::Get();
    HdwActor* pxActor = MakeActor(31610);
    pxActor->MakeIntoAI(KELTO_GUID_UNREGISTERED);
    pxActor->CreateInventorySystem();
    Talmor_Inventory_System* pxInventory = pxActor->GetInventorySystem();
    ASSERT_NE(pxInventory, nullptr);
    pxInventory->SetMaster();
    Talmor_Inventory_Group* pxWeapons = new Talmor_Inventory_Group(pxInventory, Talmor_Inventory_System::uGROUP_WEAPON, 0);
    Talmor_InventoryWeapon_RangedWeapon* pxRifle = Talmor_InventoryWeapon_RangedWeapon::Create(pxWeapons, HDW_RIFLE);
    Talmor_InventoryWeapon_RangedWeapon* pxPistol = Talmor_InventoryWeapon_RangedWeapon::Create(pxWeapons, HDW_PISTOL);
    pxWeapons->SetCurrentItem(HDW_RIFLE, true, false, false);
    Talmor_Inventory_Group* pxItems = new Talmor_Inventory_Group(pxInventory, Talmor_Inventory_System::uGROUP_ITEM, 0);
    ASSERT_NE(Talmor_InventoryItem_Projectile::Create(pxItems, uGRENADE), nullptr);
    pxItems->SetCurrentItem(uGRENADE, true, false, false);

    const Talmor_HUD_ItemFacts xWeapon = w.GetCurrentWeapon(31610);
    EXPECT_EQ(xWeapon.uImageHash, uRIFLE_IMAGE) << "a weapon's picture is the weapon key's";
    // Only the grenade has a fuse, so the rifle's countdown must be 0; the grenade has just been
    // created and still shows its full 3.5 s.
    EXPECT_EQ(xWeapon.fCountdown, 0.0f);
    const Talmor_HUD_ItemFacts xGrenade = w.GetCurrentItem(31610);
    ASSERT_TRUE(xGrenade.bExists);
    EXPECT_EQ(xGrenade.uImageHash, uGRENADE_IMAGE) << "an item's picture is the item key's";
    EXPECT_EQ(xGrenade.fCountdown, 3.5f);
    // The slots are asked of the weapons, so the test doesn't depend on how the group hands them
    // out. The pistol is not in hand, which shows that a slot's picture does not go by the current
    // weapon.
    EXPECT_EQ(w.GetWeaponSlotImage(31610, pxRifle->GetSlot()), uRIFLE_IMAGE);
    EXPECT_EQ(w.GetWeaponSlotImage(31610, pxPistol->GetSlot()), uPISTOL_IMAGE);
    EXPECT_EQ(w.GetWeaponSlotImage(31610, 7), 0u) << "an empty slot keeps its default picture";
    EXPECT_EQ(w.GetWeaponSlotImage(40404, 0), 0u);
}

// The buddy marker goes over every other player's actor, placed by its body's box; the local player's own info and
// an info without an actor give none.
TEST_F(HudDefaultWorldTest, TheBuddiesAreTheOtherPlayersActors)
{
    ASSERT_TRUE(StartServer(false, 1));
    Talmor_Player xPlayer;
    Talmor_Game_Core::SetPlayer(&xPlayer);
    // The other two GUIDs are derived from the local one, so they are certain to differ from it.
    // The check below rules out an unregistered player, whose GUID would match no real info.
    const u32 uLOCAL = xPlayer.GetGuid(), uPARTNER = uLOCAL + 1, uLOST = uLOCAL + 2;
    ASSERT_NE(uLOCAL, KELTO_GUID_UNREGISTERED);
    Talmor_PlayerInfo_Stats xLocalStats(uLOCAL), xPartnerStats(uPARTNER), xLostStats(uLOST);
    std::vector<Talmor_ClientEntity_PlayerInfo*> apxInfos = {
        new Talmor_ClientEntity_PlayerInfo(TALMOR_ENTITYCLASS_PLAYERINFO, uLOCAL, xLocalStats),
        new Talmor_ClientEntity_PlayerInfo(TALMOR_ENTITYCLASS_PLAYERINFO, uPARTNER, xPartnerStats),
        new Talmor_ClientEntity_PlayerInfo(TALMOR_ENTITYCLASS_PLAYERINFO, uLOST, xLostStats)};
    ASSERT_EQ(Talmor_Actor_HUD_World::Get().GetLocalPlayerGuid(), xPlayer.GetGuid());
    HdwActor* pxOwn = MakeActor(31970);
    HdwActor* pxPartner = MakeActor(31971);
    pxPartner->SetTransform(Kelto_Vector_3(4.0f, 0.0f, 9.0f), Kelto_Maths::IdentityMatrix3x3);
    // The qualified name calls the base class's own version, without virtual dispatch, so only the
    // link from the player to the actor is set.
    apxInfos[0]->Kelto_ClientEntity_ActorController::SetPuppetGuid(pxOwn->GetGuid());
    apxInfos[1]->Kelto_ClientEntity_ActorController::SetPuppetGuid(pxPartner->GetGuid());
    // No actor has this GUID. The info exists but leads nowhere, as for a player whose actor is
    // not there, and it must be left out of the list.
    apxInfos[2]->Kelto_ClientEntity_ActorController::SetPuppetGuid(31979);

    std::vector<Talmor_HUD_BuddyFacts> axBuddies;
    Talmor_Actor_HUD_World::Get().GetOtherPlayers(axBuddies);
    // One of three: the local player's info is dropped because it is his own, and the last because
    // it has no actor. The access to entry 0 below relies on this check.
    ASSERT_EQ(axBuddies.size(), 1u);
    EXPECT_EQ(axBuddies[0].uActorGuid, pxPartner->GetGuid());
    EXPECT_TRUE(axBuddies[0].bHasPhysicalObject);
    Kelto_Bounding_Box xBox;
    // The expected centre and height come from the actor's own box, so the test holds for whatever
    // size the body has.
    pxPartner->GetLineOfSightAABB(xBox);
    EXPECT_EQ(axBuddies[0].xBoxCentre, xBox.GetCentre());
    EXPECT_EQ(axBuddies[0].fBoxHeight, xBox.MaxY - xBox.MinY);
    EXPECT_EQ(axBuddies[0].uState, 0u);
    for (Talmor_ClientEntity_PlayerInfo* pxInfo : apxInfos)
    {
        pxInfo->PreDestructionShutdown();
        delete pxInfo;
    }
    // xPlayer is a local variable, so the game core must let go of it before the test returns.
    Talmor_Game_Core::SetPlayer(nullptr);
}

namespace
{
class HudWorldConsoleTest : public ConsoleTest
{
protected:
    void SetUp() override
    {
        ConsoleTest::SetUp();
        // The scope page keeps its state in statics. It is reset before the variables are
        // registered, so each test starts with the icons hidden, and again afterwards so that
        // nothing reaches the next test.
        Talmor_HUD_Scope::ResetState();
        Talmor_HUD_Scope::RegisterConsoleVariables();
    }
    void TearDown() override
    {
        Talmor_HUD_Scope::ResetState();
        ConsoleTest::TearDown();
    }
    static bool Var(const char* szName) { return Kelto_CommandConsole::GetVar_Bool(szName); }
};

// A console command is a plain function that receives only the help flag. The hash and the tiled
// flag therefore reach it through these two variables, which have to be set before the command
// runs.
u32 s_uHdwImageHash = 0;
bool s_bHdwImageTiled = false;

// With bHelp set the command only counts as asked about, so the image is left alone; otherwise it
// passes the two variables on. It returns true in both cases.
bool HdwSetImage(bool bHelp)
{
    if (!bHelp)
        Talmor_Actor_HUD_World::Get().SetElementImage(s_uHdwImageHash, s_bHdwImageTiled);
    return true;
}
} // namespace

// The HUD's scope hooks are the scope page's: the ammo readout shown and, when the HUD is built, hidden with the
// stance icons.
TEST_F(HudWorldConsoleTest, TheScopeHooksShowAndHideTheScopePagesIcons)
{
    Talmor_Actor_HUD_World& w = Talmor_Actor_HUD_World::Get();
    EXPECT_FALSE(Var("TLM.HUD.Scope.DisplayAmmo"));
    // Either low-ammo condition must show the same readout. The second round also shows that a
    // reset doesn't block the readout from coming back.
    for (bool bLow : {true, false})
    {
        SCOPED_TRACE(bLow ? "two rounds or fewer" : "the other low-ammo condition");
        w.ShowScopeAmmo(bLow);
        EXPECT_TRUE(Var("TLM.HUD.Scope.DisplayAmmo"));
        // The stance icons are shown directly so that the reset has something to hide; otherwise
        // the last check would pass even if the reset left them alone.
        Talmor_HUD_Scope::ShowStanceIcons();
        w.ResetScopeAmmo();
        EXPECT_FALSE(Var("TLM.HUD.Scope.DisplayAmmo"));
        EXPECT_FALSE(Var("TLM.HUD.Scope.DisplayStanceIcons"));
    }
}

// An image command of the HUD sets the texture of the image element that runs it: a tile's texture and
// rectangle, or a whole texture; a texture not loaded, or no image running, changes nothing.
TEST_F(HudWorldConsoleTest, AnImageCommandSetsTheTextureOfTheImageThatRunsIt)
{
    constexpr u32 uTILE = 0x5151C101;
    Kelto_Texture_Management::Initialise();
    bool bNew = false;
    const s32 iWhole = Kelto_Texture_Management::AddTexture("hud\\whole.tga", bNew);
    // Textures are looked up by the hash of their path without the extension. The assertion makes
    // sure that the hash finds the index just added before the cases rely on it.
    const u32 uWhole = Kelto_GetHashID_NoExtension("hud\\whole.tga");
    ASSERT_EQ(Kelto_Texture_Management::GetTextureIndex(uWhole), iWhole);
    Kelto_TiledTexture xTile;
    // A tile names its texture by index and its part of it by a rectangle. Both values are easy to
    // recognise: 9 has to arrive as the image's index and 0.25 as the u of its first corner.
    xTile.m_iTextureIndex = 9;
    xTile.m_afRectangle[0] = 0.25f, xTile.m_afRectangle[1] = 0.5f, xTile.m_afRectangle[2] = 0.75f,
    xTile.m_afRectangle[3] = 1.0f;
    ASSERT_TRUE(Kelto_TiledTextureManagement::AddTileWithHash(uTILE, xTile));
    Kelto_CommandConsole::AddCmd_Void(u"HUDTest.Image", &HdwSetImage);

    struct Case
    {
        const char* szName;
        u32 uHash;
        bool bTiled;
        s32 iTexture;
        f32 fU0;
    } axCases[] = {
        {"a tile", uTILE, true, 9, 0.25f},
        {"a whole texture", uWhole, false, iWhole, 0.0f},
        {"a tile not loaded", 0x5151C1FF, true, -1, 0.0f},
        {"a texture not loaded", 0x5151C1FE, false, -1, 0.0f},
        {"no image", 0, false, -1, 0.0f},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        // A new image for each case starts with texture index -1. In the cases with nothing to
        // set, -1 therefore means untouched; a reused image would still show the texture of the
        // case before.
        Kelto_GUIMenu_Element_Image xImage;
        xImage.SetUpdateCommand("HUDTest.Image", "");
        s_uHdwImageHash = c.uHash;
        s_bHdwImageTiled = c.bTiled;
        // Update runs the command, and only while it does is xImage the element that
        // SetElementImage changes.
        xImage.Update(0.02f);
        EXPECT_EQ(xImage.GetTextureIndex(), c.iTexture);
        EXPECT_EQ(xImage.GetUV(0).x, c.fU0);
    }
    Kelto_GUIMenu_Element_Image xIdle;
    s_uHdwImageHash = uTILE;
    s_bHdwImageTiled = true;
    // Called directly, with a hash that is known to work from the first case. Nothing but the
    // missing running element can then keep the index at -1, and the elements of earlier cases
    // must not be remembered.
    HdwSetImage(false);
    EXPECT_EQ(xIdle.GetTextureIndex(), -1) << "outside a command no element is changed";
    Kelto_TiledTextureManagement::Shutdown();
    Kelto_Texture_Management::Shutdown();
}
