// The client actor's cover tests, which the cover moves read.

#include <gtest/gtest.h>

#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/physics/kelto_physics_system.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"

using namespace kelto_network_test;

namespace
{
class ClientActorCoverTest : public NetworkFixture
{
protected:
    // Physics comes up after the network fixture and before the test body creates its actor.
    void SetUp() override
    {
        NetworkFixture::SetUp();
        Kelto_Physics_System::Initialise();
    }
    void TearDown() override
    {
        NetworkFixture::TearDown();
        Kelto_Physics_System::Shutdown();
    }
};
} // namespace

// One actor walks through all ten states in turn, so a row also fails if something of the state
// before it lingers. State 12 reads as side 2 and state 13 as side 1 although neither counts as
// being in cover, while states 4 to 6 are emerging and on no side.
TEST_F(ClientActorCoverTest, CoverAndItsSidesFollowTheActorsOwnMovementState)
{
    // The constructor takes just a class id, so the GUID has to be left pending before it runs.
    Kelto_Entity_System::SetPendingCreationGuid(20900);
    Talmor_ClientEntity_Actor* pxActor = new Talmor_ClientEntity_Actor(Talmor_ClientEntity_Actor::CLASS_ID);
    const struct
    {
        u32 uState;
        bool bCover;
        bool bSide1;
        bool bSide2;
        bool bEmerging;
    } axCases[] = {{0, false, false, false, false},  {1, true, true, false, false},   {2, true, false, true, false},
                   {3, false, false, false, false},  {4, false, false, false, true},  {5, false, false, false, true},
                   {6, false, false, false, true},   {7, false, false, false, false}, {12, false, false, true, false},
                   {13, false, true, false, false}};
    for (const auto& x : axCases)
    {
        pxActor->SetMovementState(x.uState);
        EXPECT_EQ(pxActor->IsInCover(), x.bCover) << x.uState;
        EXPECT_EQ(pxActor->IsInCoverSide1(), x.bSide1) << x.uState;
        EXPECT_EQ(pxActor->IsInCoverSide2(), x.bSide2) << x.uState;
        EXPECT_EQ(pxActor->IsEmergingFromCover(), x.bEmerging) << x.uState;
        // Zero is the one listed state that counts as having none, with or without the argument.
        EXPECT_EQ(pxActor->HasMovementState(), x.uState != 0) << x.uState;
        EXPECT_EQ(pxActor->HasMovementState(true), x.uState != 0) << x.uState;
    }
    // The test owns this actor, and the shutdown step has to run before the delete.
    pxActor->PreDestructionShutdown();
    delete pxActor;
}
