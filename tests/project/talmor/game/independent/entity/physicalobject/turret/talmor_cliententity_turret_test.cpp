/*
 * Checks the client's turret against the server turret it is mirrored from: creation data, aim
 * limits, inventory ownership, seat handling and the animation handler. Most tests make a server
 * turret, pass it to Mirror() to get the client object, then call or message that object directly
 * and read back the result. The handler factory is static and is consulted during creation, so a
 * test that wants another factory must install it before mirroring.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "project/talmor/game/independent/actor/talmor_turret_animationhandler.h"
#include "project/talmor/game/independent/inventory/talmor_inventory_system.h"
#include "support/kelto_test_asserts.h"
#include "tests/project/talmor/game/independent/entity/physicalobject/turret/talmor_turret_test_support.h"

using namespace talmor_turret_test;

namespace
{
const u32 TURRET = 7570;
const u32 OCCUPIER = 7551;
const Kelto_Vector_3 AT(3.0f, 1.0f, -2.0f);

// Each update without a gun animation looks for it again: the looks count the updates.
class CountingAnimationHandler : public Talmor_Turret_AnimationHandler
{
public:
    CountingAnimationHandler(Talmor_ClientEntity_Turret& rxTurret, u32& ruUpdates)
        : Talmor_Turret_AnimationHandler(&rxTurret), m_ruUpdates(ruUpdates)
    {
    }
    // Returning null keeps the handler without a gun animation, so the next update looks again and
    // is counted too.
    Kelto_Animation* FindGunAnimation() override
    {
        ++m_ruUpdates;
        return nullptr;
    }
    // Refers to a counter outside the handler, so the count can be read without access to the
    // handler's own type.
    u32& m_ruUpdates;
};

// These are file-level variables because the factory is a plain function pointer and cannot reach
// the fixture. SetUp sets them back to 0 for each test.
u32 s_uHandlersMade = 0;
u32 s_uHandlerUpdates = 0;
Talmor_Turret_AnimationHandler* MakeHandler(Talmor_ClientEntity_Turret& rxTurret)
{
    ++s_uHandlersMade;
    return new CountingAnimationHandler(rxTurret, s_uHandlerUpdates);
}

class ClientTurretTest : public TurretFixture
{
protected:
    void SetUp() override
    {
        TurretFixture::SetUp();
        s_uHandlersMade = 0;
        s_uHandlerUpdates = 0;
        // The client objects share one report limiter with every earlier test: this test's reports are written in full.
        Talmor_ClientEntity_PhysicalObject::GetReportLimiter().Reset();
    }
    // Hands the message straight to the turret instead of queueing it, so its effects are visible
    // on return. The sender frees the message, after the handler is done with it.
    static void Send(ClientTurret& rxTurret, u16 usID)
    {
        Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, 0, TALMOR_ENTITYCLASS_TURRET);
        pxMessage->SetFromGuid(rxTurret.GetGuid());
        rxTurret.HandleMessage(pxMessage);
        Kelto_Network::FreeMessage(pxMessage);
    }
    // A turret facing the horizontal direction at fYaw from +z, towards +x.
    static void Face(ClientTurret& rxTurret, f32 fYaw)
    {
        // Read in rows, the matrix has (s, 0, c) as its third column, the facing direction: yaw 0
        // gives (0, 0, 1) and a quarter turn gives (1, 0, 0).
        const f32 s = std::sin(fYaw), c = std::cos(fYaw);
        rxTurret.SetTransform(AT, Kelto_Matrix_3x3(c, 0, s, 0, 1, 0, -s, 0, c));
    }
};
} // namespace

TEST_F(ClientTurretTest, CreateDataGivesRangesMountBodyInventoryAndAnimations)
{
    Turret* pxTurret = MakeTurret(TURRET, GUN, AT);
    ClientTurret* pxClient = Mirror(*pxTurret);
    ASSERT_NE(pxClient, nullptr);
    EXPECT_EQ(ClientTurret::FindByGUID(TURRET), pxClient);
    EXPECT_EQ(pxClient->GetClassification(), TALMOR_ENTITYCLASS_TURRET);
    // The ranges are full angles in radians, 90 degrees of yaw and 30 of pitch. The aim test
    // halves them to get the limit on either side.
    EXPECT_NEAR(pxClient->GetYawRange(), 1.5708f, 1e-4f);
    EXPECT_NEAR(pxClient->GetPitchRange(), 0.5236f, 1e-4f);
    Kelto_Vector_3 xMount;
    pxClient->GetMountPosition(xMount);
    EXPECT_EQ(xMount.x, AT.x);
    EXPECT_EQ(xMount.y, AT.y);
    EXPECT_EQ(xMount.z, AT.z);
    EXPECT_EQ(pxClient->GetServerBodyHandle(), pxTurret->GetPhysicsObjectHandle());
    EXPECT_EQ(pxClient->GetPhysicsHandle(), pxTurret->GetPhysicsObjectHandle()) << "it has no body of its own";
    ASSERT_NE(pxClient->GetInventorySystem(), nullptr);
    ASSERT_NE(pxClient->GetCurrentWeapon(), nullptr);
    EXPECT_EQ(pxClient->GetCurrentWeapon()->GetBlueprint(), RIFLE);
    EXPECT_EQ(pxClient->GetAnimationHash(2), ANIMATION_3);
    EXPECT_EQ(pxClient->GetAnimationHash(3), ANIMATION_4);
    EXPECT_EQ(pxClient->GetAnimationHash(0), 0u);
    EXPECT_FALSE(pxClient->GetStateFlag());
    EXPECT_EQ(ClientTurret::Create(nullptr), nullptr);

    // A payload cut short is reported and read no further than it goes.
    std::vector<u8> aucShort = CreateData(*pxTurret);
    // Half of the payload is missing, yet a turret is still made: the shortage shows up as an
    // assert, not as a null result.
    aucShort.resize(aucShort.size() / 2);
    Kelto_TestAssertCapture xAsserts;
    ClientTurret* pxShort = MirrorData(TURRET + 1, aucShort);
    ASSERT_NE(pxShort, nullptr);
    EXPECT_TRUE(xAsserts.Has("Failed to read all data in client creation chunk"));
}

TEST_F(ClientTurretTest, AimLimitsPassTheirExactBoundaries)
{
    ClientTurret* pxClient = Mirror(*MakeTurret(TURRET, GUN, AT));
    ASSERT_NE(pxClient, nullptr);
    // Half of the 90 degree yaw is 45 degrees, and half of the 30 degree pitch is 15 degrees,
    // whose sine is about 0.2588. The pitch limit is tested on the direction's y, so that sine is
    // the exact boundary.
    const f32 fHalfYaw = pxClient->GetYawRange() * 0.5f;
    const f32 fSinHalfPitch = std::sin(pxClient->GetPitchRange() * 0.5f);
    // The next float above the boundary is the smallest step outside it, so the cases can tell an
    // inclusive comparison from an exclusive one.
    const f32 fOver = std::nextafter(fSinHalfPitch, 1.0f);
    const struct
    {
        f32 fFacing;
        Kelto_Vector_3 xDirection;
        bool bInside;
        const char* szWhat;
    } axCases[] = {
        {0.0f, Kelto_Vector_3(0, 0, 1), true, "straight ahead"},
        {0.0f, Kelto_Vector_3(0, fSinHalfPitch, std::sqrt(1 - fSinHalfPitch * fSinHalfPitch)), true,
         "|y| exactly the sine of half the pitch"},
        {0.0f, Kelto_Vector_3(0, -fOver, std::sqrt(1 - fOver * fOver)), false, "|y| just over it"},
        {fHalfYaw, Kelto_Vector_3(0, 0, 1), true, "a horizontal direction exactly at half the yaw"},
        {std::nextafter(fHalfYaw, 2.0f), Kelto_Vector_3(0, 0, 1), false, "just beyond half the yaw"},
        {-fHalfYaw, Kelto_Vector_3(0, 0, 1), true, "at half the yaw on the other side"},
        {0.0f, Kelto_Vector_3(0, 0, -1), false, "behind"},
    };
    // For the yaw cases the turret is turned and the direction stays (0, 0, 1), which keeps
    // rounding out of the direction. The pitch cases choose z as the root of 1 - y * y so that the
    // direction has unit length.
    for (const auto& x : axCases)
    {
        Face(*pxClient, x.fFacing);
        EXPECT_EQ(pxClient->IsDirectionWithinAimLimits(x.xDirection), x.bInside) << x.szWhat;
    }
}

TEST_F(ClientTurretTest, TheInventoryIsMasterExactlyWhileTheOccupiersIs)
{
    ClientTurret* pxClient = Mirror(*MakeTurret(TURRET, GUN, AT));
    ASSERT_NE(pxClient, nullptr);
    Talmor_Inventory_System* pxInventory = pxClient->GetInventorySystem();
    ASSERT_NE(pxInventory, nullptr);
    MakeClientActor(OCCUPIER, true);
    MakeClientActor(OCCUPIER + 1, false);
    EXPECT_FALSE(pxInventory->IsMaster()) << "an unoccupied turret's inventory";
    const struct
    {
        u32 uOccupier;
        bool bMaster;
    } axCases[] = {{OCCUPIER, true}, {OCCUPIER + 1, false}, {OCCUPIER, true}, {7599, false}, {OCCUPIER, true},
                   {KELTO_GUID_UNREGISTERED, false}};
    // The same turret goes through the cases in order, so they test changes in both directions:
    // from a master occupier to one that is not, to the guid 7599 for which no actor was made, and
    // to nobody, with a master in between.
    for (const auto& x : axCases)
    {
        pxClient->SetOccupierGuid(x.uOccupier);
        EXPECT_EQ(pxClient->GetOccupierGuid(), x.uOccupier);
        EXPECT_EQ(pxInventory->IsMaster(), x.bMaster) << "occupier " << x.uOccupier;
    }
}

TEST_F(ClientTurretTest, DestructAndDeactivateDismountTheOccupierFirst)
{
    for (u16 usID : {KELTO_MSG_DESTRUCT, KELTO_MSG_DEACTIVATE})
    {
        // Adding the message id gives each pass its own guids, so the objects of the first pass
        // cannot be mistaken for those of the second.
        const u32 uTurret = TURRET + usID;
        ClientTurret* pxClient = Mirror(*MakeTurret(uTurret, GUN, AT));
        ASSERT_NE(pxClient, nullptr);
        Talmor_ClientEntity_Actor* pxActor = MakeClientActor(OCCUPIER + usID, false);
        // The seat is recorded on both sides, in the actor and in the turret, and the test has to
        // set both. The message to the turret must clear both as well, or the actor would still
        // point at a turret that is gone.
        pxActor->SetTurretGuids(uTurret, uTurret);
        pxClient->SetOccupierGuid(pxActor->GetGuid());
        ASSERT_EQ(pxActor->GetCurrentWeapon(), pxClient->GetCurrentWeapon()) << "the actor fires the turret's weapon";
        Send(*pxClient, usID);
        EXPECT_EQ(pxClient->GetOccupierGuid(), KELTO_GUID_UNREGISTERED) << usID;
        EXPECT_EQ(pxActor->GetMountedTurretGuid(), KELTO_GUID_UNREGISTERED) << usID;
        EXPECT_EQ(pxActor->GetTurretGuid(), KELTO_GUID_UNREGISTERED) << usID;
    }
}

// A seat or a carry lasts only while its actor is there to hold it: an actor put out of play (its
// deactivation; its destruct when its player leaves) leaves its seat and puts down the body it carries.
TEST_F(ClientTurretTest, AnActorPutOutOfPlayLeavesItsSeatAndPutsDownWhatItCarries)
{
    ClientTurret* pxClient = Mirror(*MakeTurret(TURRET, GUN, AT));
    ASSERT_NE(pxClient, nullptr);
    Talmor_ClientEntity_Actor* pxActor = MakeClientActor(OCCUPIER, false);
    Talmor_ClientEntity_Actor* pxBody = MakeClientActor(OCCUPIER + 1, false);
    // Sets up the seat and the carry by hand on both of their ends. The message goes to the actor
    // alone, so its handler has to reach the turret and the body to undo their halves.
    pxActor->SetTurretGuids(TURRET, TURRET);
    pxClient->SetOccupierGuid(OCCUPIER);
    pxBody->SetCarrierGuid(OCCUPIER);
    pxBody->SetCarriedState(TALMOR_ACTORCARRIED_CARRIED);
    pxActor->SetCarryingBody(true);
    pxActor->SetCarriedBodyGuid(OCCUPIER + 1);
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_DEACTIVATE, 0, 0);
    pxMessage->SetToGuid(OCCUPIER);
    pxMessage->SetFromGuid(OCCUPIER);
    pxActor->HandleMessage(pxMessage);
    Kelto_Network::FreeMessage(pxMessage);
    EXPECT_EQ(pxClient->GetOccupierGuid(), KELTO_GUID_UNREGISTERED);
    EXPECT_FALSE(pxActor->IsCarryingBody());
    EXPECT_EQ(pxBody->GetCarrierGuid(), KELTO_GUID_UNREGISTERED);
    EXPECT_FALSE(pxBody->IsCarriedStateCarried());
}

TEST_F(ClientTurretTest, OneAnimationHandlerIsMadeAndUpdatedAndASecondIsRefused)
{
    // Installed before Mirror() because the handler is made as part of the creation.
    ClientTurret::SetAnimationHandlerFactory(&MakeHandler);
    ClientTurret* pxClient = Mirror(*MakeTurret(TURRET, GUN, AT));
    ASSERT_NE(pxClient, nullptr);
    EXPECT_EQ(s_uHandlersMade, 1u) << "made after creation, the turret having a blueprint";
    Talmor_Turret_AnimationHandler* pxFirst = pxClient->GetAnimationHandler();
    ASSERT_NE(pxFirst, nullptr);
    pxClient->Update();
    pxClient->Update();
    // Each turret update leads to one handler update.
    EXPECT_EQ(s_uHandlerUpdates, 2u);

    Kelto_TestAssertCapture xAsserts;
    // The refusal comes before the factory is called: the count stays at 1 and the first handler
    // stays in place.
    pxClient->CreateAnimationHandler();
    EXPECT_TRUE(xAsserts.Has("Already got an animation handler"));
    EXPECT_EQ(pxClient->GetAnimationHandler(), pxFirst);
    EXPECT_EQ(s_uHandlersMade, 1u);

    // Without a factory a turret has no handler, and updates without one.
    ClientTurret::SetAnimationHandlerFactory(nullptr);
    ClientTurret* pxPlain = Mirror(*MakeTurret(TURRET + 1, GUN, AT));
    ASSERT_NE(pxPlain, nullptr);
    EXPECT_EQ(pxPlain->GetAnimationHandler(), nullptr);
    // There is no result to compare: the check is that an update gets through without a handler.
    pxPlain->Update();

    // The actor handlers' own factory is the one a turret has by default.
    Talmor_Turret_AnimationHandler::InstallTurretFactory();
    // A new turret is needed because the factory takes effect at creation, so pxPlain does not
    // gain a handler from the installation.
    ClientTurret* pxDefault = Mirror(*MakeTurret(TURRET + 2, GUN, AT));
    ASSERT_NE(pxDefault, nullptr);
    EXPECT_NE(pxDefault->GetAnimationHandler(), nullptr);
    pxDefault->Update();
}
