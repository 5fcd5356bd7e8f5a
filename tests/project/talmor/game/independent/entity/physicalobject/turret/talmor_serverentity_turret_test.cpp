/*
 * Unit tests drive a server turret through its blueprint ranges, aim limits, occupier changes,
 * inventory, saved record, create data, client messages and hit claims. A test builds turrets and
 * actors through the fixture's helpers, sets up a seat on the client turret or straight on the
 * server one, then calls Update or HandleMessage and checks the state, the fired events and the
 * captured asserts. The occupier normally flows from the client turret to the server turret during
 * Update, so tests that mirror a client turret change the seat there first. Table-driven tests
 * give each turret a fresh GUID or put shared objects back at the top of the loop, as one case's
 * leftovers would otherwise decide the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "kelto/independent/core/kelto_endian.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "project/talmor/game/independent/entity/damage/talmor_entitydamage.h"
#include "project/talmor/game/independent/entity/damage/talmor_hitclaimbounds.h"
#include "project/talmor/game/independent/entity/physicalobject/moves/talmor_move_ids.h"
#include "project/talmor/game/independent/inventory/talmor_ammostore.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_group.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "support/kelto_test_asserts.h"
#include "tests/project/talmor/game/independent/network/talmor_server_playerinfos_double.h"
#include "tests/project/talmor/game/independent/entity/physicalobject/actor/talmor_serveractor_frame_test_support.h"
#include "tests/project/talmor/game/independent/entity/physicalobject/turret/talmor_turret_test_support.h"

using namespace talmor_turret_test;

namespace
{
const u32 SERVERENTITY_TURRET_TURRET = 7560;
const u32 SERVERENTITY_TURRET_OCCUPIER = 7551;
// Lies off the origin, so a world position and an offset from the turret are different values in
// these tests.
const Kelto_Vector_3 SERVERENTITY_TURRET_AT(3.0f, 1.0f, -2.0f);
const Kelto_Matrix_3x3 IDENTITY(1, 0, 0, 0, 1, 0, 0, 0, 1);
// Facing world +x: right is -z, up is +y.
const Kelto_Matrix_3x3 FACING_X(0, 0, 1, 0, 1, 0, -1, 0, 0);

// GUIDs handed to RecordRelease, in call order. It is shared by the whole program, so SetUp
// empties it and tests with several cases empty it again between them. The GUIDs used here, around
// 7550, fit in a u16.
std::vector<u16> s_auReleased;
void RecordRelease(Talmor_ServerEntity_Actor& rxActor) { s_auReleased.push_back((u16)rxActor.GetGuid()); }

// A turret that counts the blueprints applied to it.
class CountingTurret : public Turret
{
public:
    // The two Kelto classes are virtual bases, so this most derived class has to construct them
    // itself. The arguments Turret's constructor would pass to them are ignored here, which is why
    // the class and GUID are repeated.
    explicit CountingTurret(u32 uGuid)
        : Kelto_Entity_Server(TALMOR_ENTITYCLASS_TURRET, uGuid),
          Kelto_ServerEntity_PhysicalObject(TALMOR_ENTITYCLASS_TURRET, uGuid, false),
          Turret(TALMOR_ENTITYCLASS_TURRET, uGuid, true)
    {
    }
    void ApplyBlueprint(Kelto_Blueprint* pxBlueprint) override
    {
        // Counts the call and then forwards it, so the turret still gets its ranges and weapon
        // from the blueprint.
        ++m_uApplied;
        Turret::ApplyBlueprint(pxBlueprint);
    }
    u32 m_uApplied = 0;
};

// Adds message delivery and record reading and writing to the turret fixture. The helpers are
// static and work on whichever turret is passed in, so one test can write from one turret and read
// into another.
class ServerTurretTest : public TurretFixture
{
protected:
    void SetUp() override
    {
        // The base fixture is set up first. The release list needs its own clearing because it
        // outlives the fixture object, which gtest creates anew for each test.
        TurretFixture::SetUp();
        s_auReleased.clear();
    }
    // Sends one message without payload straight to the turret's HandleMessage and returns its
    // result. A true result means the message was dealt with, not that it was obeyed: a dropped
    // one also returns true.
    static bool Handle(Turret& rxTurret, u16 usID, s32 iMachine = 0)
    {
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, 0, TALMOR_ENTITYCLASS_TURRET);
        pxMessage->SetToGuid(rxTurret.GetGuid());
        // Only a positive machine number marks the message as received from that machine. With the
        // default 0 the message keeps the origin it was allocated with.
        if (iMachine > 0)
            pxMessage->SetReceivedFrom(iMachine);
        const bool bHandled = rxTurret.HandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
        return bHandled;
    }
    // Returns the turret's level record as bytes. Only the part up to the write position is
    // copied, not the stream's full 1024 byte buffer, so the vector's size is the record's length
    // and offsets can be counted back from its end.
    static std::vector<u8> Chunk(Turret& rxTurret)
    {
        Kelto_Chunk_Memory_Stream xStream(1024, true);
        rxTurret.WriteToChunkStream(xStream);
        return std::vector<u8>(xStream.GetBuffer(), xStream.GetBuffer() + xStream.GetPosition());
    }
    // Reads the bytes into the turret; the bytes left unread.
    static u32 Read(Turret& rxTurret, const std::vector<u8>& auc)
    {
        Kelto_Chunk_Memory_Stream xStream((u32)auc.size(), (const void*)auc.data());
        rxTurret.ReadFromChunkStream(xStream);
        // Zero means the turret consumed the whole record. A larger value shows where reading
        // stopped, which the version checks rely on.
        return xStream.GetBytesLeft();
    }
    // Overwrites four bytes at byte offset uAt in the record's little-endian form. The offset must
    // leave four bytes before the end of the vector.
    static void SetFloat(std::vector<u8>& auc, size_t uAt, f32 f) { Kelto_Endian_StoreLEF32(&auc[uAt], f); }
};
} // namespace

TEST_F(ServerTurretTest, RangesComeFromTheBlueprintInDegreesWithTheirDefaults)
{
    // The yaw of GUN is 90 degrees, or 1.5708, the same as the value before any blueprint is
    // applied. Only the pitch tells the first two cases apart: 1.5708 unapplied against 0.5236
    // applied.
    const struct
    {
        u32 uBlueprint;
        bool bApplied;
        f32 fYaw;
        f32 fPitch;
    } axCases[] = {
        {GUN, false, 1.5707964f, 1.5707964f},                // never applied: a quarter turn both ways
        {GUN, true, 90.0f * 0.017453292f, 30.0f * 0.017453292f}, // no range keys
        {EMPTY, true, 60.0f * 0.017453292f, 30.0f * 0.017453292f},
        {WIDE, true, 180.0f * 0.017453292f, 180.0f * 0.017453292f},
    };
    u32 uGuid = SERVERENTITY_TURRET_TURRET;
    for (const auto& x : axCases)
    {
        // Constructed directly rather than through MakeTurret, so that the case itself decides
        // whether the blueprint is applied.
        Turret* pxTurret = new Turret(TALMOR_ENTITYCLASS_TURRET, uGuid++, true);
        EXPECT_EQ(pxTurret->GetBlueprintTypeHash(), Turret::uBLUEPRINT_TYPE);
        EXPECT_EQ(pxTurret->GetBlueprintHash(), Turret::uDEFAULT_BLUEPRINT);
        // Setting the hash alone leaves the ranges as they were, as the first case shows. They
        // change when the blueprint is applied.
        pxTurret->SetBlueprintHash(x.uBlueprint);
        if (x.bApplied)
            pxTurret->ApplyOwnBlueprint();
        EXPECT_FLOAT_EQ(pxTurret->GetYawRange(), x.fYaw) << x.uBlueprint << " applied " << x.bApplied;
        EXPECT_FLOAT_EQ(pxTurret->GetPitchRange(), x.fPitch) << x.uBlueprint << " applied " << x.bApplied;
        EXPECT_EQ(Turret::FindByGUID(pxTurret->GetGuid()), pxTurret);
    }
    // GUIDs were handed out from 7560 upwards, so 7561 is the second case, GUN applied. Its 30
    // degrees times 0.017453292 gives 0.5236 radians, a check that does not repeat the conversion
    // used in the table.
    EXPECT_NEAR(Turret::FindByGUID(SERVERENTITY_TURRET_TURRET + 1)->GetPitchRange(), 0.5236f, 1e-4f);
    // A level turret takes its blueprint once, from the level start's blueprint step, and its
    // post-load builds on it.
    CountingTurret* pxLevelTurret = new CountingTurret(uGuid);
    pxLevelTurret->SetBlueprintHash(GUN);
    // The blueprint step has to come before post-load, which builds the weapon from what the
    // blueprint supplied. A count of 1 after both calls shows that post-load does not apply the
    // blueprint a second time.
    Kelto_Entity_System::ApplyAllBlueprints();
    pxLevelTurret->PostLoadInitialise();
    EXPECT_EQ(pxLevelTurret->m_uApplied, 1u);
    EXPECT_FLOAT_EQ(pxLevelTurret->GetYawRange(), 90.0f * 0.017453292f);
    // Asserted rather than expected, because the next line dereferences the weapon.
    ASSERT_NE(pxLevelTurret->GetCurrentWeapon(), nullptr);
    EXPECT_EQ(pxLevelTurret->GetCurrentWeapon()->GetBlueprint(), RIFLE);
    EXPECT_EQ(Turret::FindByGUID(KELTO_GUID_UNREGISTERED), nullptr);
}

TEST_F(ServerTurretTest, AimLimitsAreTestedInTheTurretsFrameAndAPointWithoutDirectionIsOutside)
{
    // The limits compare the sideways or upward share of the offset with the sine of half the
    // range. For GUN these are sin 45 = 0.707 for yaw and sin 15 = 0.259 for pitch. Offset (2, 0,
    // 5) has length 5.385 and share 0.371, so it is inside; (0, -2, 5) has the same share in pitch
    // and is outside. For WIDE the sine is 1, so (1, 0, 0) with share exactly 1 is outside: the
    // comparison is strict.
    const struct
    {
        u32 uBlueprint;
        Kelto_Matrix_3x3 xOrientation;
        Kelto_Vector_3 xOffset;
        bool bInside;
        const char* szWhat;
    } axCases[] = {
        {GUN, IDENTITY, Kelto_Vector_3(0, 0, 5), true, "straight ahead"},
        {GUN, IDENTITY, Kelto_Vector_3(0, 0, -5), false, "behind"},
        {WIDE, IDENTITY, Kelto_Vector_3(0.5f, 0.5f, -0.01f), false, "just behind a turret that aims everywhere ahead"},
        {GUN, IDENTITY, Kelto_Vector_3(0, 0, 0), false, "the turret's own position"},
        {WIDE, IDENTITY, Kelto_Vector_3(0, 0, 0), false, "the own position of a turret that aims everywhere ahead"},
        {GUN, IDENTITY, Kelto_Vector_3(2, 0, 5), true, "inside half the yaw"},
        {GUN, IDENTITY, Kelto_Vector_3(5, 0, 1), false, "beyond half the yaw"},
        {GUN, IDENTITY, Kelto_Vector_3(0, 1, 5), true, "inside half the pitch"},
        {GUN, IDENTITY, Kelto_Vector_3(0, -2, 5), false, "beyond half the pitch"},
        {WIDE, IDENTITY, Kelto_Vector_3(1, 0, 0), false, "a yaw ratio equal to the sine of half the range"},
        {WIDE, IDENTITY, Kelto_Vector_3(0, 1, 0), false, "a pitch ratio equal to the sine of half the range"},
        {WIDE, IDENTITY, Kelto_Vector_3(1, 0, 0.001f), true, "a yaw ratio just below it"},
        {GUN, FACING_X, Kelto_Vector_3(5, 0, 0), true, "ahead of a turned turret"},
        {GUN, FACING_X, Kelto_Vector_3(0, 0, 5), false, "to the side of a turned turret"},
    };
    u32 uGuid = SERVERENTITY_TURRET_TURRET;
    for (const auto& x : axCases)
    {
        // With FACING_X the world offset (5, 0, 0) becomes straight ahead in the turret's frame,
        // while (0, 0, 5) lies fully to its left. With IDENTITY, (0, 0, 5) is the one straight
        // ahead, so a test made in world axes would fail the last two cases.
        Turret* pxTurret = MakeTurret(uGuid++, x.uBlueprint, SERVERENTITY_TURRET_AT, x.xOrientation);
        // The method takes a world position, hence the turret's own position is added to the
        // offset. A zero offset therefore asks about the turret's own position, which gives no
        // direction to measure.
        EXPECT_EQ(pxTurret->IsDirectionWithinAimLimits(SERVERENTITY_TURRET_AT + x.xOffset), x.bInside) << x.szWhat;
    }
}

TEST_F(ServerTurretTest, TheClientTurretsOccupierIsTakenOverWithOneEventPerChange)
{
    Turret* pxTurret = MakeTurret(SERVERENTITY_TURRET_TURRET, GUN, SERVERENTITY_TURRET_AT);
    // The client turret is the source of the seat here. The server turret compares its own
    // occupier with it in Update and fires an event only when they differ.
    ClientTurret* pxClient = Mirror(*pxTurret);
    ASSERT_NE(pxClient, nullptr);
    EXPECT_EQ(pxTurret->GetOccupierGuid(), KELTO_GUID_UNREGISTERED);
    // Both sides are unoccupied, so the first Update sees no change and fires nothing.
    pxTurret->Update();
    EXPECT_TRUE(TakeFired().empty());

    pxClient->SetOccupierGuid(SERVERENTITY_TURRET_OCCUPIER);
    pxTurret->Update();
    EXPECT_EQ(pxTurret->GetOccupierGuid(), SERVERENTITY_TURRET_OCCUPIER);
    EXPECT_EQ(TakeFired(), (std::vector<u16>{Turret::EVENT_OCCUPIED}));
    // TakeFired also empties the list, so what it returns next comes from this Update alone. The
    // occupier is already taken over, hence no second event.
    pxTurret->Update();
    EXPECT_TRUE(TakeFired().empty());

    // An occupier that changes without leaving is a new occupier.
    pxClient->SetOccupierGuid(SERVERENTITY_TURRET_OCCUPIER + 1);
    // Going from 7551 straight to 7552 gives one occupied event and no unoccupied event in
    // between.
    pxTurret->Update();
    EXPECT_EQ(TakeFired(), (std::vector<u16>{Turret::EVENT_OCCUPIED}));

    pxClient->SetOccupierGuid(KELTO_GUID_UNREGISTERED);
    pxTurret->Update();
    // The second Update finds the seat already free. The single event checked below covers both
    // calls.
    pxTurret->Update();
    EXPECT_EQ(pxTurret->GetOccupierGuid(), KELTO_GUID_UNREGISTERED);
    EXPECT_EQ(TakeFired(), (std::vector<u16>{Turret::EVENT_UNOCCUPIED}));
}

TEST_F(ServerTurretTest, ForcingTheOccupierOffReleasesOnlyAnAIWithABrainAndFiresNothing)
{
    // The turret asks the occupier's brain to let go through this hook. Recording the calls shows
    // whether a release happened and for which actor.
    Turret::SetBrainTurretRelease(&RecordRelease);
    Talmor_ServerEntity_Actor* pxPlayer = MakeActor(SERVERENTITY_TURRET_OCCUPIER, SERVERENTITY_TURRET_AT);
    pxPlayer->BecomePlayer(PLAYER_A);
    serveractor_test::BrainActor* pxAI = new serveractor_test::BrainActor(SERVERENTITY_TURRET_OCCUPIER + 1);
    pxAI->CreateAndInitialiseBrain();
    ASSERT_NE(pxAI->GetBrain(), nullptr);
    // An AI actor whose brain is gone.
    MakeActor(SERVERENTITY_TURRET_OCCUPIER + 2, SERVERENTITY_TURRET_AT)->DestroyBrain();
    // Only an actor with a brain can be released this way, so in the other cases the occupier
    // stays as it was. No actor is made with GUID 7599, so that case exercises a lookup that finds
    // nothing.
    const struct
    {
        u32 uOccupier;
        u32 uAfter;
        bool bReleased;
        const char* szWhat;
    } axCases[] = {
        {KELTO_GUID_UNREGISTERED, KELTO_GUID_UNREGISTERED, false, "unoccupied"},
        {SERVERENTITY_TURRET_OCCUPIER, SERVERENTITY_TURRET_OCCUPIER, false, "a player"},
        {SERVERENTITY_TURRET_OCCUPIER + 1, KELTO_GUID_UNREGISTERED, true, "an AI with a brain"},
        {SERVERENTITY_TURRET_OCCUPIER + 2, SERVERENTITY_TURRET_OCCUPIER + 2, false, "an AI without a brain"},
        {7599, 7599, false, "an actor that is gone"},
    };
    u32 uGuid = SERVERENTITY_TURRET_TURRET;
    for (const auto& x : axCases)
    {
        // The list holds the releases of one case only, so its size can be compared with 0 or 1.
        s_auReleased.clear();
        Turret* pxTurret = MakeTurret(uGuid++, GUN, SERVERENTITY_TURRET_AT);
        // The occupier is set directly on the server turret and no Update follows. An event seen
        // below could therefore come only from the message handling, and none is expected even
        // where the seat is freed.
        pxTurret->SetOccupierGuid(x.uOccupier);
        EXPECT_TRUE(Handle(*pxTurret, TALMOR_MSGID_TURRET_FORCE_OCCUPIER_OFF)) << x.szWhat;
        EXPECT_EQ(pxTurret->GetOccupierGuid(), x.uAfter) << x.szWhat;
        EXPECT_EQ(s_auReleased.size(), x.bReleased ? 1u : 0u) << x.szWhat;
        EXPECT_TRUE(TakeFired().empty()) << x.szWhat;
    }

    // Deactivation sends an AI occupier off too.
    s_auReleased.clear();
    Turret* pxTurret = MakeTurret(uGuid++, GUN, SERVERENTITY_TURRET_AT);
    pxTurret->SetOccupierGuid(SERVERENTITY_TURRET_OCCUPIER + 1);
    // Uses the same AI as the table's releasing case, so the freed seat and the recorded GUID show
    // that deactivation takes the same path without a message.
    pxTurret->SetActive(false);
    EXPECT_EQ(pxTurret->GetOccupierGuid(), KELTO_GUID_UNREGISTERED);
    EXPECT_EQ(s_auReleased, (std::vector<u16>{(u16)(SERVERENTITY_TURRET_OCCUPIER + 1)}));
}

TEST_F(ServerTurretTest, TheWeaponsAmmunitionNeverRunsOut)
{
    Turret* pxTurret = MakeTurret(SERVERENTITY_TURRET_TURRET, GUN, SERVERENTITY_TURRET_AT);
    ASSERT_NE(pxTurret->GetInventorySystem(), nullptr);
    Talmor_Inventory_Item* pxWeapon = pxTurret->GetCurrentWeapon();
    ASSERT_NE(pxWeapon, nullptr);
    EXPECT_EQ(pxWeapon->GetBlueprint(), RIFLE);
    Talmor_AmmoType* pxAmmo = pxTurret->GetInventorySystem()->GetAmmoStore()->GetOrCreateAmmoType(AMMO);
    ASSERT_NE(pxAmmo, nullptr);
    // Remembered before anything is taken out, so the later check compares with the real starting
    // quantity as well as with the blueprint's 200.
    const u32 uBefore = pxAmmo->GetQuantity();
    EXPECT_EQ(uBefore, 200u);
    // Two removals of 150 ask for 300 rounds out of 200, which would empty an ordinary store. The
    // direct SetQuantity(0) tests the other way to empty it, and the quantity must still read 200
    // afterwards.
    pxAmmo->RemoveAmmo(150);
    pxAmmo->RemoveAmmo(150);
    pxAmmo->SetQuantity(0);
    EXPECT_EQ(pxAmmo->GetQuantity(), uBefore);

    // A second inventory set-up keeps one weapon group with the one weapon.
    pxTurret->CreateInventory();
    // A repeated set-up that added to the old inventory would show two groups here.
    EXPECT_EQ(pxTurret->GetInventorySystem()->GetNumGroups(), 1u);
    EXPECT_EQ(pxTurret->GetCurrentWeapon()->GetBlueprint(), RIFLE);

    // A turret without a weapon has a group and nothing current.
    Turret* pxEmpty = MakeTurret(SERVERENTITY_TURRET_TURRET + 1, EMPTY, SERVERENTITY_TURRET_AT);
    // The inventory exists even without a weapon, so callers have to check the current weapon
    // separately for null.
    ASSERT_NE(pxEmpty->GetInventorySystem(), nullptr);
    EXPECT_EQ(pxEmpty->GetCurrentWeapon(), nullptr);
}

TEST_F(ServerTurretTest, TheReleaseTimeIsRefreshedOnlyWhileTheOccupierIsGoneOrDead)
{
    Turret* pxTurret = MakeTurret(SERVERENTITY_TURRET_TURRET, GUN, SERVERENTITY_TURRET_AT);
    std::vector<u8> auc = Chunk(*pxTurret);
    // The record ends with two floats, the release delay and then the release time, so the delay
    // starts eight bytes before the end. Writing 2.0 there and reading the record back gives the
    // turret its delay.
    SetFloat(auc, auc.size() - 8, 2.0f);
    Read(*pxTurret, auc);
    ASSERT_EQ(pxTurret->GetReleaseDelay(), 2.0f);
    Talmor_ServerEntity_Actor* pxActor = MakeActor(SERVERENTITY_TURRET_OCCUPIER, SERVERENTITY_TURRET_AT);
    pxActor->SetHealth(50.0f);

    // The release time is game time plus the delay, set anew in each Update that finds the
    // occupier gone or dead. At game time 4.0 with the delay of 2.0 it becomes 6.0. For an empty
    // seat or a living occupier it keeps its old value.
    const struct
    {
        u32 uOccupier;
        f32 fHealth;
        bool bRefreshed;
        const char* szWhat;
    } axCases[] = {
        {KELTO_GUID_UNREGISTERED, 50.0f, false, "unoccupied"},
        {SERVERENTITY_TURRET_OCCUPIER, 50.0f, false, "a living occupier"},
        {7599, 50.0f, true, "an occupier that is gone"},
        {SERVERENTITY_TURRET_OCCUPIER, 0.0f, true, "a dead occupier"},
        {7599, 50.0f, true, "still gone a frame later"},
    };
    for (const auto& x : axCases)
    {
        // A frame passes before each case, so a refresh is measured against the current game time.
        // The last case repeats a missing occupier to show that the refresh goes on frame after
        // frame and not just once.
        Frame(0.5);
        pxActor->SetHealth(x.fHealth);
        pxTurret->SetOccupierGuid(x.uOccupier);
        // Read after the occupier is set and just before Update, so the comparison covers what
        // Update alone does.
        const f32 fBefore = pxTurret->GetReleaseTime();
        pxTurret->Update();
        if (x.bRefreshed)
            EXPECT_FLOAT_EQ(pxTurret->GetReleaseTime(), Kelto_Timers::GetGameTime() + 2.0f) << x.szWhat;
        else
            EXPECT_EQ(pxTurret->GetReleaseTime(), fBefore) << x.szWhat;
    }
}

TEST_F(ServerTurretTest, TheBodyIgnoresTheOccupiersBodyByHowTheOccupierIsDriven)
{
    Turret* pxTurret = MakeTurret(SERVERENTITY_TURRET_TURRET, GUN, SERVERENTITY_TURRET_AT);
    Talmor_ServerEntity_Actor* pxServer = MakeActor(SERVERENTITY_TURRET_OCCUPIER, SERVERENTITY_TURRET_AT);
    // The actor may come without a body. The test needs one, because the server body's handle is
    // one of the two answers it tells apart.
    if (!pxServer->GetPhysicsObject())
        pxServer->SetPhysicsObject(Kelto_Physics_Object::Create(KELTO_PHYSICS_OBJECT_ACTOR));
    Talmor_ClientEntity_Actor* pxClient = MakeClientActor(SERVERENTITY_TURRET_OCCUPIER, false);
    pxClient->SetPhysicsObject(Kelto_Physics_Object::Create(KELTO_PHYSICS_OBJECT_ACTOR));
    Kelto_Physics_Object* pxBody = pxTurret->GetPhysicsObject();
    ASSERT_NE(pxBody, nullptr);
    const s32 iClientBody = pxClient->GetPhysicsObject()->GetHandle();
    const s32 iServerBody = pxServer->GetPhysicsObjectHandle();
    // If the two handles were equal, the checks below could not show which body the turret had
    // chosen.
    ASSERT_NE(iClientBody, iServerBody);

    pxTurret->Update();
    // A handle of -1 means that no body is ignored.
    EXPECT_EQ(pxBody->GetNoCollisionHandle(), -1) << "unoccupied";

    pxTurret->SetOccupierGuid(SERVERENTITY_TURRET_OCCUPIER);
    // A local player is moved by this machine's own simulation through the client actor's body, so
    // that is the body the turret must not collide with.
    pxClient->SetActorFlag(Talmor_ClientEntity_Actor::FLAG_LOCAL_PLAYER, true);
    pxTurret->Update();
    EXPECT_EQ(pxBody->GetNoCollisionHandle(), iClientBody) << "simulated on this machine";

    pxClient->SetActorFlag(Talmor_ClientEntity_Actor::FLAG_LOCAL_PLAYER, false);
    // Without the local player flag the choice falls to the server actor's body, and this case
    // depends on the client actor having an interpolator.
    ASSERT_NE(pxClient->GetInterpolator(), nullptr);
    pxTurret->Update();
    EXPECT_EQ(pxBody->GetNoCollisionHandle(), iServerBody) << "placed by the network interpolator";

    pxTurret->SetOccupierGuid(7599);
    // The turret still ignores the server body from the step before. With no client actor for 7599
    // it has to drop that handle instead of keeping it.
    pxTurret->Update();
    EXPECT_EQ(pxBody->GetNoCollisionHandle(), -1) << "no client actor";

    // The body is fetched before the actor lets go of it, as the actor's getter could not supply
    // it afterwards. Detaching comes before destroying so that the actor does not keep a pointer
    // to a destroyed body.
    Kelto_Physics_Object* pxClientBody = pxClient->GetPhysicsObject();
    pxClient->SetPhysicsObject(nullptr);
    Kelto_Physics_Object::Destroy(pxClientBody);
}

TEST_F(ServerTurretTest, TheLevelRecordCarriesTheReleaseTimesFromVersionOne)
{
    Turret* pxTurret = MakeTurret(SERVERENTITY_TURRET_TURRET, GUN, SERVERENTITY_TURRET_AT);
    std::vector<u8> aucV1 = Chunk(*pxTurret);
    // The record opens with its version as a 32-bit little-endian number. The offsets patched
    // below hold for version 1 only, so a different version stops the test here.
    ASSERT_EQ(Kelto_Endian_LoadLE32(aucV1.data()), 1u);
    // Delay and time get different values, 2.5 and 7.0, so that swapping the two fields while
    // reading would be noticed.
    SetFloat(aucV1, aucV1.size() - 8, 2.5f);
    SetFloat(aucV1, aucV1.size() - 4, 7.0f);

    Turret* pxRead = MakeTurret(SERVERENTITY_TURRET_TURRET + 1, GUN, SERVERENTITY_TURRET_AT);
    EXPECT_EQ(Read(*pxRead, aucV1), 0u);
    EXPECT_EQ(pxRead->GetReleaseDelay(), 2.5f);
    EXPECT_EQ(pxRead->GetReleaseTime(), 7.0f);
    // Writing the record again gives the same bytes, so reading and writing agree on the order and
    // size of the fields.
    EXPECT_EQ(Chunk(*pxRead), aucV1);

    // Version 0 ends with the physical object's record.
    std::vector<u8> aucV0(aucV1.begin(), aucV1.end() - 8);
    // The copy lacks the last eight bytes, the two floats, and its version word is changed to
    // match. Reading it must stop before those fields: trying to read them would run past the end
    // of the data.
    Kelto_Endian_StoreLE32(aucV0.data(), 0);
    Turret* pxOld = MakeTurret(SERVERENTITY_TURRET_TURRET + 2, GUN, SERVERENTITY_TURRET_AT);
    EXPECT_EQ(Read(*pxOld, aucV0), 0u);
    // The fields missing from version 0 stay at zero.
    EXPECT_EQ(pxOld->GetReleaseDelay(), 0.0f);
    EXPECT_EQ(pxOld->GetReleaseTime(), 0.0f);

    // A later version is not read at all.
    std::vector<u8> aucV2 = aucV1;
    Kelto_Endian_StoreLE32(aucV2.data(), 2);
    Turret* pxNew = MakeTurret(SERVERENTITY_TURRET_TURRET + 3, GUN, SERVERENTITY_TURRET_AT);
    // Has to exist before the read, since it counts the asserts raised while it is alive.
    Kelto_TestAssertCapture xAsserts;
    // Only the four bytes of the version were consumed. The reader gives up there, because it
    // cannot know the layout of what follows.
    EXPECT_EQ(Read(*pxNew, aucV2), aucV2.size() - 4);
    EXPECT_EQ(pxNew->GetReleaseDelay(), 0.0f);
    EXPECT_GE(xAsserts.Count(), 1u);
}

TEST_F(ServerTurretTest, CreateDataCarriesRangesMountInventoryAndBody)
{
    Turret* pxTurret = MakeTurret(SERVERENTITY_TURRET_TURRET, GUN, SERVERENTITY_TURRET_AT);
    const std::vector<u8> aucWith = CreateData(*pxTurret);
    // The body handle is the last field of the create data, so it is found from the end whatever
    // length the inventory before it has.
    const u32 uBody = Kelto_Endian_LoadLE32(&aucWith[aucWith.size() - 4]);
    EXPECT_EQ(static_cast<s32>(uBody), pxTurret->GetPhysicsObjectHandle());

    // Without an inventory the body handle follows the mount position.
    Turret* pxBare = MakeTurret(SERVERENTITY_TURRET_TURRET + 1, GUN, SERVERENTITY_TURRET_AT, IDENTITY, false);
    // The last argument of MakeTurret left this turret without an inventory, which gives the
    // create data a tail of fixed length.
    EXPECT_EQ(pxBare->GetInventorySystem(), nullptr);
    const std::vector<u8> aucWithout = CreateData(*pxBare);
    ASSERT_GE(aucWithout.size(), 24u);
    // The tail is 24 bytes: yaw at 0, pitch at 4, three floats of mount position from 8 to 19, and
    // the body handle at 20.
    const u8* puc = &aucWithout[aucWithout.size() - 24];
    EXPECT_FLOAT_EQ(Kelto_Endian_LoadLEF32(puc), 90.0f * 0.017453292f);
    EXPECT_FLOAT_EQ(Kelto_Endian_LoadLEF32(puc + 4), 30.0f * 0.017453292f);
    EXPECT_EQ(Kelto_Endian_LoadLEF32(puc + 8), 0.0f) << "the mount position is taken at post-load";
    EXPECT_EQ(static_cast<s32>(Kelto_Endian_LoadLE32(puc + 20)), pxBare->GetPhysicsObjectHandle());
    EXPECT_GT(aucWith.size(), aucWithout.size());

    // The bodiless form names no body.
    Kelto_Physics_Object* pxBody = pxBare->GetPhysicsObject();
    // The body is detached before it is destroyed, and the turret is then asked for create data
    // with no body at all. The handle is written as -1, which reads as 0xFFFFFFFF when loaded
    // unsigned.
    pxBare->SetPhysicsObject(nullptr);
    Kelto_Physics_Object::Destroy(pxBody);
    const std::vector<u8> aucNoBody = CreateData(*pxBare);
    EXPECT_EQ(Kelto_Endian_LoadLE32(&aucNoBody[aucNoBody.size() - 4]), 0xFFFFFFFFu);
}

TEST_F(ServerTurretTest, ItemMessagesFromAClientAreTakenOnlyFromTheOccupyingPlayersMachine)
{
    Turret* pxTurret = MakeTurret(SERVERENTITY_TURRET_TURRET, GUN, SERVERENTITY_TURRET_AT);
    Talmor_ServerEntity_Actor* pxPlayer = MakeActor(SERVERENTITY_TURRET_OCCUPIER, SERVERENTITY_TURRET_AT);
    pxPlayer->BecomePlayer(PLAYER_A);
    MakeActor(SERVERENTITY_TURRET_OCCUPIER + 1, SERVERENTITY_TURRET_AT);
    // Machine 1 is the one PLAYER_A plays on. Item use passes only with that player in the seat
    // and that machine as the sender, so an AI in the seat or an empty seat refuses it. Forcing
    // the occupier off is refused even from the occupant's own machine, while a request for the
    // create message is open to machine 2 as well.
    const struct
    {
        u32 uOccupier;
        u16 usID;
        s32 iMachine;
        bool bTaken;
    } axCases[] = {
        {SERVERENTITY_TURRET_OCCUPIER, TALMOR_MSGID_ITEM_BEGIN_USING, 1, true},
        {SERVERENTITY_TURRET_OCCUPIER, TALMOR_MSGID_ITEM_REQUEST_END_USAGE, 1, true},
        {SERVERENTITY_TURRET_OCCUPIER, TALMOR_MSGID_ITEM_BEGIN_USING, 2, false},
        {SERVERENTITY_TURRET_OCCUPIER + 1, TALMOR_MSGID_ITEM_BEGIN_USING, 1, false},
        {KELTO_GUID_UNREGISTERED, TALMOR_MSGID_ITEM_BEGIN_USING, 1, false},
        {SERVERENTITY_TURRET_OCCUPIER, TALMOR_MSGID_TURRET_FORCE_OCCUPIER_OFF, 1, false},
        {SERVERENTITY_TURRET_OCCUPIER, KELTO_MSG_CLIENT_REQUESTCREATEMSG, 2, true},
    };
    for (const auto& x : axCases)
    {
        pxTurret->SetOccupierGuid(x.uOccupier);
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(x.usID, 0, TALMOR_ENTITYCLASS_TURRET);
        pxMessage->SetReceivedFrom(x.iMachine);
        // This only asks whether the message would be accepted. Nothing is handled, so the cases
        // do not affect the turret.
        EXPECT_EQ(pxTurret->TakesMessageFromClient(*pxMessage), x.bTaken) << x.usID << " from " << x.iMachine;
        Kelto_Network::FreeMessage(pxMessage);
    }
    // A refused one changes nothing and is reported: an AI gunner stays on.
    serveractor_test::BrainActor* pxAI = new serveractor_test::BrainActor(SERVERENTITY_TURRET_OCCUPIER + 2);
    pxAI->CreateAndInitialiseBrain();
    Kelto_TestAssertCapture xAsserts;
    // An AI with a brain is the one occupier that this message does put off when it is accepted.
    // Its staying in the seat therefore shows that the message was refused.
    pxTurret->SetOccupierGuid(SERVERENTITY_TURRET_OCCUPIER + 2);
    // The message counts as handled although it was dropped. The refusal shows only in the
    // unchanged occupier and the captured report.
    EXPECT_TRUE(Handle(*pxTurret, TALMOR_MSGID_TURRET_FORCE_OCCUPIER_OFF, 2));
    EXPECT_EQ(pxTurret->GetOccupierGuid(), SERVERENTITY_TURRET_OCCUPIER + 2);
    EXPECT_TRUE(xAsserts.Has("dropped message"));
}

// A player's seat lasts only while the server's copy of its actor stands within the mount's reach:
// one its reports took farther is put off (the seat freed here, its dismount sent to every machine,
// a note), and its use from there is dropped. An AI gunner's place is the server's own.
TEST_F(ServerTurretTest, ARiderWhoseServerCopyLeftTheSeatIsPutOffAndItsUseDropped)
{
    Turret* pxTurret = MakeTurret(SERVERENTITY_TURRET_TURRET, GUN, SERVERENTITY_TURRET_AT);
    ClientTurret* pxClient = Mirror(*pxTurret);
    ASSERT_NE(pxClient, nullptr);
    Talmor_ServerEntity_Actor* pxPlayer = MakeActor(SERVERENTITY_TURRET_OCCUPIER, SERVERENTITY_TURRET_AT);
    pxPlayer->BecomePlayer(PLAYER_A);
    MakeActor(SERVERENTITY_TURRET_OCCUPIER + 1, SERVERENTITY_TURRET_AT);
    serveractor_test::ListeningClient* pxRiderClients = new serveractor_test::ListeningClient(SERVERENTITY_TURRET_OCCUPIER);
    // The reach is tested 0.1 to either side of fMOUNT_REACH rather than exactly on it, so
    // rounding in the distance cannot decide a case.
    const struct
    {
        const char* szName;
        u32 uOccupier;
        f32 fOff;  // the rider's distance from the seat along x
        bool bPutOff;
    } axCases[] = {
        {"a player at the seat", SERVERENTITY_TURRET_OCCUPIER, 0.0f, false},
        {"a player at the edge of the mount's reach", SERVERENTITY_TURRET_OCCUPIER, Turret::fMOUNT_REACH - 0.1f, false},
        {"a player just past it", SERVERENTITY_TURRET_OCCUPIER, Turret::fMOUNT_REACH + 0.1f, true},
        {"a player 30 m off", SERVERENTITY_TURRET_OCCUPIER, 30.0f, true},
        {"an AI 30 m off", SERVERENTITY_TURRET_OCCUPIER + 1, 30.0f, false},
    };
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        Talmor_ServerEntity_Actor* pxRider = Talmor_ServerEntity_Actor::FindByGUID(x.uOccupier);
        // The case before may have left the rider 30 m away. It must be back at the seat before
        // the Update below, or it would be put off before its own case begins.
        pxRider->SetPosition(SERVERENTITY_TURRET_AT);
        pxClient->SetOccupierGuid(x.uOccupier);
        pxTurret->Update();
        ASSERT_EQ(pxTurret->GetOccupierGuid(), x.uOccupier);
        // Update took over the turret's side of the mount only. The actor's side is set here by
        // hand, so both name each other as they do during play.
        pxRider->SetMountedTurretGuid(pxTurret->GetGuid());
        // Throws away the events of taking the seat, and the next line the messages heard so far.
        // What is checked later then belongs to this case alone.
        TakeFired();
        pxRiderClients->m_axSeen.clear();
        Kelto_TestAssertCapture xCapture;
        // The use comes in the frame a report took the rider away, before the turret's update.
        pxRider->SetPosition(SERVERENTITY_TURRET_AT + Kelto_Vector_3(x.fOff, 0.0f, 0.0f));
        Kelto_Message* pxUse = Kelto_Network::AllocateMessage(TALMOR_MSGID_ITEM_BEGIN_USING, 0, TALMOR_ENTITYCLASS_TURRET);
        pxUse->SetToGuid(pxTurret->GetGuid());
        pxUse->SetReceivedFrom(1);
        // True is expected in every case, as a dropped use is still a handled message.
        EXPECT_TRUE(pxTurret->HandleMessage(pxUse));
        Kelto_Network::FreeMessage(pxUse);
        // The rider's actor names the turret no more from that moment: its claims name no turret's gun.
        EXPECT_EQ(pxRider->GetMountedTurretGuid(), x.bPutOff ? KELTO_GUID_UNREGISTERED : pxTurret->GetGuid());
        pxTurret->Update();
        EXPECT_EQ(pxTurret->GetOccupierGuid(), x.bPutOff ? KELTO_GUID_UNREGISTERED : x.uOccupier);
        // The client turret's seat has to be freed too. Update copies the occupier from there, so
        // a GUID left behind would put the rider back in the seat.
        EXPECT_EQ(pxClient->GetOccupierGuid(), x.bPutOff ? KELTO_GUID_UNREGISTERED : x.uOccupier);
        // One unoccupied event, although both the message and the Update had the chance to free
        // the seat.
        EXPECT_EQ(TakeFired(), x.bPutOff ? std::vector<u16>{Turret::EVENT_UNOCCUPIED} : std::vector<u16>{});
        EXPECT_EQ(xCapture.Has("put off it"), x.bPutOff) << xCapture.Text();
        EXPECT_EQ(xCapture.Has("its rider is off the seat"), x.bPutOff) << xCapture.Text();
        // Every machine is told of the rider's dismount as of its own.
        const bool bDismountSent = pxRiderClients->Count(KELTO_MSG_MOVE_START) == 1 &&
                                   pxRiderClients->m_axSeen[0].auWords[0] == Talmor_GetMoveID("Talmor_Move_Dismount");
        // The count is tested before the first message is looked at, so the list is not indexed
        // when nothing was sent.
        EXPECT_EQ(bDismountSent, x.bPutOff);
    }
}

// A rider claims with the gun in its hands: while it mans the turret, the turret's gun (named by the turret's
// muzzle marker, as the game's shot names it), not the rifle it carries; once off the seat, its rifle, and no
// longer the turret's gun.
TEST_F(ServerTurretTest, ARidersHitClaimNamesTheTurretsGunWhileItMansItAndItsOwnGunOtherwise)
{
    using Verdict = Talmor_HitClaimBounds::Verdict;
    const u32 OWN_RIFLE = 0x75500011, OWN_MUZZLE = 0x75500012, TURRET_MUZZLE = 0x0001A7D2;
    // Gives the rider a rifle with a muzzle marker of its own, different from the turret's. The
    // marker in a claim can then tell which of the two guns was fired.
    AddBlueprint(Talmor_InventoryWeapon_RangedWeapon::uWEAPON_BLUEPRINT_TYPE, OWN_RIFLE,
                 {Param::HashKey(KEY_AMMO_TYPE, AMMO), Param{KEY_ITEM_TYPE, 'i', 0, 1, 0.0f}, Param{KEY_CLIP, 'i', 0, 30, 0.0f},
                  Param::HashKey(0x3A2380F6u, OWN_MUZZLE)});
    Turret* pxTurret = MakeTurret(SERVERENTITY_TURRET_TURRET, GUN, SERVERENTITY_TURRET_AT);
    ASSERT_NE(pxTurret->GetCurrentWeapon(), nullptr);
    Talmor_ServerEntity_Actor* pxRider = MakeActor(SERVERENTITY_TURRET_OCCUPIER, SERVERENTITY_TURRET_AT);
    pxRider->BecomePlayer(PLAYER_A);
    Talmor_Inventory_Group* pxWeapons = new Talmor_Inventory_Group(
        pxRider->GetInventory(), Talmor_Inventory_System::uGROUP_WEAPON, Talmor_Inventory_Group::KIND_WEAPONS);
    Talmor_InventoryWeapon_RangedWeapon* pxOwn = Talmor_InventoryWeapon_RangedWeapon::Create(pxWeapons, OWN_RIFLE);
    ASSERT_NE(pxOwn, nullptr);
    // The rifle has to be the current item, or the case off the seat would have no gun in hand to
    // accept.
    ASSERT_TRUE(pxWeapons->SetCurrentItem(OWN_RIFLE, true, false, false));
    pxOwn->SetSyncAmmo(30);
    const u32 VICTIM = SERVERENTITY_TURRET_OCCUPIER + 1;
    // Ten units along +x, in line with the (1, 0, 0) vector given in the request.
    const Kelto_Vector_3 xVictimAt = SERVERENTITY_TURRET_AT + Kelto_Vector_3(10.0f, 0.0f, 0.0f);
    MakeActor(VICTIM, xVictimAt);
    talmor_server_test::PlayerInfosDouble xInfos;
    xInfos.m_xInfos[PLAYER_A].uActor = SERVERENTITY_TURRET_OCCUPIER;
    xInfos.m_auOrder.push_back(PLAYER_A);
    // The server is handed a pointer to a local object, so it is set back to null before the test
    // returns.
    Talmor_Server::SetPlayerInfos(&xInfos);
    // With the rider mounted, its own rifle is known but not in hand, hence NOT_IN_HAND. Off the
    // seat, the turret's gun belongs to nothing the rider has, hence NO_WEAPON. Marker and token
    // always name the same gun within a case, so the verdict depends on the mount alone.
    const struct
    {
        const char* szName;
        bool bMounted;
        u32 uWeaponField;  // the muzzle marker the shot names
        u32 uToken;
        Verdict eVerdict;
    } axCases[] = {
        {"manning the turret, its gun", true, TURRET_MUZZLE, GUN, Verdict::TAKEN},
        {"manning the turret, the rifle it carries", true, OWN_MUZZLE, OWN_RIFLE, Verdict::NOT_IN_HAND},
        {"off the seat, its rifle", false, OWN_MUZZLE, OWN_RIFLE, Verdict::TAKEN},
        {"off the seat, the turret's gun", false, TURRET_MUZZLE, GUN, Verdict::NO_WEAPON},
    };
    const bool abFlags[6] = {false, false, false, false, false, false};
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        // The seat and the actor's mounted turret are changed together, because a mount is
        // recorded on both sides.
        pxTurret->SetOccupierGuid(x.bMounted ? SERVERENTITY_TURRET_OCCUPIER : KELTO_GUID_UNREGISTERED);
        pxRider->SetMountedTurretGuid(x.bMounted ? pxTurret->GetGuid() : KELTO_GUID_UNREGISTERED);
        // Earlier claims are dropped so that they cannot influence the verdict on this one.
        Talmor_HitClaimBounds::ForgetClaims();
        Talmor_EntityDamage_RequestVictim xRequest(0, nullptr, SERVERENTITY_TURRET_OCCUPIER, KELTO_GUID_UNREGISTERED, 7,
                                                   0.0f, 0.0f, x.uWeaponField, VICTIM, xVictimAt,
                                                   Kelto_Vector_3(1.0f, 0.0f, 0.0f), Kelto_Vector_3(-1.0f, 0.0f, 0.0f),
                                                   0.0f, nullptr, 0, -1, -1, -1, abFlags);
        xRequest.m_uItemToken = x.uToken;
        // The message carries no payload. It only says who sent the claim and from which machine,
        // and the request itself is passed to the judge separately.
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(TALMOR_MSGID_ENTITYDAMAGE_REQUEST_VICTIM, 0, 0);
        pxMessage->SetFromGuid(PLAYER_A);
        pxMessage->SetReceivedFrom(1);
        f32 fMeasure = 0.0f;
        Kelto_TestAssertCapture xQuiet;
        EXPECT_EQ(Talmor_HitClaimBounds::JudgeVictim(*pxMessage, Talmor_HitClaimBounds::ResolveClaimant(*pxMessage),
                                                     xRequest, fMeasure),
                  x.eVerdict)
            << xQuiet.Text();
        Kelto_Network::FreeMessage(pxMessage);
    }
    pxTurret->SetOccupierGuid(KELTO_GUID_UNREGISTERED);
    pxRider->SetMountedTurretGuid(KELTO_GUID_UNREGISTERED);
    Talmor_HitClaimBounds::ForgetClaims();
    Talmor_Server::SetPlayerInfos(nullptr);
}

// A rider's first shot from the turret it has just mounted: the claim, naming the turret's gun, comes ahead of
// the mount its machine sent before it, while the server's copy of the actor mans nothing yet. The claim waits
// for the mount: taken once the server holds the rider on the seat, right behind the claim or a frame later;
// refused, and noted, when its hold ends and no mount came. A claim naming the turret itself as its attacker, as
// a vehicle's gun names its vehicle, waits the same way.
TEST_F(ServerTurretTest, ARidersFirstHitClaimWaitsForTheMountSentBeforeIt)
{
    const u32 TURRET_MUZZLE = 0x0001A7D2;
    Turret* pxTurret = MakeTurret(SERVERENTITY_TURRET_TURRET, GUN, SERVERENTITY_TURRET_AT);
    ASSERT_NE(pxTurret->GetCurrentWeapon(), nullptr);
    ClientTurret* pxClient = Mirror(*pxTurret);
    ASSERT_NE(pxClient, nullptr);
    Talmor_ServerEntity_Actor* pxRider = MakeActor(SERVERENTITY_TURRET_OCCUPIER, SERVERENTITY_TURRET_AT);
    pxRider->BecomePlayer(PLAYER_A);
    const u32 VICTIM = SERVERENTITY_TURRET_OCCUPIER + 1;
    const Kelto_Vector_3 xVictimAt = SERVERENTITY_TURRET_AT + Kelto_Vector_3(10.0f, 0.0f, 0.0f);
    Talmor_ServerEntity_Actor* pxVictim = MakeActor(VICTIM, xVictimAt);
    talmor_server_test::PlayerInfosDouble xInfos;
    xInfos.m_xInfos[PLAYER_A].uActor = SERVERENTITY_TURRET_OCCUPIER;
    xInfos.m_auOrder.push_back(PLAYER_A);
    Talmor_Server::SetPlayerInfos(&xInfos);
    const bool abFlags[6] = {false, false, false, false, false, false};
    // The length of one server frame at 30 per second. It is also the step by which the loop below
    // counts off the hold time.
    const f32 fFrame = 1.0f / 30.0f;
    const struct
    {
        const char* szName;
        bool bMount;         // the mount reaches the server
        u32 uFramesBetween;  // server frames between the claim and the mount's arrival
        bool bNamesCarrier;  // the claim names the turret as its attacker, as a vehicle's gun names its vehicle
        const char* szWhy;   // the refusal's when no mount comes
    } axCases[] = {
        {"the mount right behind the claim", true, 0, false, nullptr},
        {"the mount a frame behind the claim", true, 1, false, nullptr},
        {"no mount comes", false, 0, false, "it names no gun its actor holds"},
        {"the carrier named, the mount right behind the claim", true, 0, true, nullptr},
        {"the carrier named, no mount comes", false, 0, true, "a turret or vehicle its actor does not man"},
    };
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.szName);
        // The client seat is cleared before Update, so that the server turret follows it and
        // becomes free. Without this a mount from the case before would let the new claim pass at
        // once.
        pxClient->SetOccupierGuid(KELTO_GUID_UNREGISTERED);
        pxTurret->Update();
        pxRider->SetMountedTurretGuid(KELTO_GUID_UNREGISTERED);
        Talmor_HitClaimBounds::ForgetClaims();
        Talmor_HitClaimBounds::Reports().Reset();
        // A health below 1000 later on means that the claim was applied.
        pxVictim->SetHealth(1000.0f);
        Kelto_TestAssertCapture xCapture;
        Talmor_EntityDamage_RequestVictim xRequest(0, nullptr,
                                                   x.bNamesCarrier ? pxTurret->GetGuid() : SERVERENTITY_TURRET_OCCUPIER,
                                                   KELTO_GUID_UNREGISTERED, 7,
                                                   1.0f, 0.0f, TURRET_MUZZLE, VICTIM, xVictimAt,
                                                   Kelto_Vector_3(1.0f, 0.0f, 0.0f), Kelto_Vector_3(-1.0f, 0.0f, 0.0f),
                                                   0.0f, nullptr, 0, -1, -1, -1, abFlags);
        xRequest.m_uItemToken = GUN;
        // Here the claim is written out as a real message and goes through the rider's
        // HandleMessage, so the holding of the claim is tested as well as the verdict.
        Talmor_EntityDamage_Message_RequestVictim xWriter;
        xWriter.WriteRecord(xRequest);
        Kelto_Message* pxMessage =
            Kelto_Network::AllocateMessage(xWriter.GetMessageID(), xWriter.GetDataSize(), 0, xWriter.GetData());
        pxMessage->SetFromGuid(PLAYER_A);
        pxMessage->SetToGuid(SERVERENTITY_TURRET_OCCUPIER);
        pxMessage->SetReceivedFrom(1);
        EXPECT_TRUE(pxRider->HandleMessage(pxMessage));
        Kelto_Network::FreeMessage(pxMessage);
        // The claim is neither applied nor lost at this point. It is held until JudgeHeldClaims
        // can settle it.
        EXPECT_EQ(pxVictim->GetHealth(), 1000.0f) << "the rider mans nothing yet";
        // With one frame between, the held claim is judged once while there is still no mount, and
        // it must survive that. With zero the loop does nothing.
        for (u32 u = 0; u < x.uFramesBetween; ++u)
        {
            Frame(fFrame);
            Talmor_HitClaimBounds::JudgeHeldClaims();
        }
        if (x.bMount)
        {
            // The server takes the mount: the seat is the rider's, and its actor mans the turret.
            pxClient->SetOccupierGuid(SERVERENTITY_TURRET_OCCUPIER);
            pxTurret->Update();
            ASSERT_EQ(pxTurret->GetOccupierGuid(), SERVERENTITY_TURRET_OCCUPIER);
            pxRider->SetMountedTurretGuid(pxTurret->GetGuid());
        }
        Frame(fFrame);
        Talmor_HitClaimBounds::JudgeHeldClaims();
        // Also holds where no mount comes: a claim that cannot be confirmed yet is not refused
        // before its hold runs out.
        EXPECT_FALSE(xCapture.Has("; refused.")) << "within its hold: " << xCapture.Text();
        // Frames are added until their sum is greater than the hold time, so a claim still waiting
        // is certain to have expired when the loop ends.
        for (f32 f = 0.0f; f <= Talmor_HitClaimBounds::fHELD_CLAIM_SECONDS; f += fFrame)
        {
            Frame(fFrame);
            Talmor_HitClaimBounds::JudgeHeldClaims();
        }
        if (x.bMount)
        {
            // The mount came in time, so the victim lost health and no refusal was noted at any
            // moment of the hold.
            EXPECT_LT(pxVictim->GetHealth(), 1000.0f) << xCapture.Text();
            EXPECT_FALSE(xCapture.Has("refused")) << xCapture.Text();
        }
        else
        {
            EXPECT_EQ(pxVictim->GetHealth(), 1000.0f);
            // The reason depends on whom the claim named: the rider without a matching gun, or a
            // turret the rider does not man. The second text, shared by both cases, shows that the
            // refusal came from the expired hold.
            EXPECT_TRUE(xCapture.Has(x.szWhy)) << xCapture.Text();
            EXPECT_TRUE(xCapture.Has("and nothing its machine sent within")) << xCapture.Text();
        }
    }
    pxClient->SetOccupierGuid(KELTO_GUID_UNREGISTERED);
    pxTurret->Update();
    pxRider->SetMountedTurretGuid(KELTO_GUID_UNREGISTERED);
    Talmor_HitClaimBounds::ForgetClaims();
    // xInfos is about to go out of scope, so the server must not keep its address.
    Talmor_Server::SetPlayerInfos(nullptr);
}
