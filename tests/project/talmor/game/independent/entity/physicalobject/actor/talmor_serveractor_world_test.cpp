#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serveractor_world.h"

#include <gtest/gtest.h>

#include <thread>

#include "kelto/independent/entity/kelto_entity_system.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"

using namespace kelto_network_test;

namespace
{
const u32 WORLD_TWIN_A = 7100;
// The same slot of the kept twins as A.
const u32 WORLD_TWIN_B = 7100 + 64;
const u32 WORLD_TWIN_C = 7101;

class ServerActorWorldTwinTest : public NetworkFixture
{
protected:
    // The fixture's end destroys every entity left.
    static Talmor_ClientEntity_Actor* MakeTwin(u32 uGuid)
    {
        Kelto_Entity_System::SetPendingCreationGuid(uGuid);
        return new Talmor_ClientEntity_Actor(Talmor_ClientEntity_Actor::CLASS_ID);
    }
    static void Delete(Talmor_ClientEntity_Actor* pxActor)
    {
        pxActor->PreDestructionShutdown();
        delete pxActor;
    }
};

// The kept twin is the list's answer at every step of a twin's life: found, asked again, its
// slot shared, marked for destruction, destroyed, made again under the same GUID (which may take
// the old one's memory), and asked from another thread.
TEST_F(ServerActorWorldTwinTest, TheTwinKeptIsAlwaysTheOneTheListWouldFind)
{
    EXPECT_EQ(Talmor_ServerActor_World::FindTwin(WORLD_TWIN_A), nullptr);
    Talmor_ClientEntity_Actor* pxA = MakeTwin(WORLD_TWIN_A);
    ASSERT_EQ(pxA->GetGuid(), WORLD_TWIN_A);
    // Asked for before it existed, found once it does.
    EXPECT_EQ(Talmor_ServerActor_World::FindTwin(WORLD_TWIN_A), pxA);
    EXPECT_EQ(Talmor_ServerActor_World::FindTwin(WORLD_TWIN_A), pxA);
    Talmor_ClientEntity_Actor* pxB = MakeTwin(WORLD_TWIN_B);
    Talmor_ClientEntity_Actor* pxC = MakeTwin(WORLD_TWIN_C);
    const struct
    {
        u32 uGuid;
        Talmor_ClientEntity_Actor* pxTwin;
    } axAsked[] = {{WORLD_TWIN_A, pxA}, {WORLD_TWIN_B, pxB}, {WORLD_TWIN_A, pxA}, {WORLD_TWIN_C, pxC},
                   {WORLD_TWIN_B, pxB}, {WORLD_TWIN_B, pxB}, {WORLD_TWIN_A, pxA}, {999, nullptr}};
    for (const auto& x : axAsked)
        EXPECT_EQ(Talmor_ServerActor_World::FindTwin(x.uGuid), x.pxTwin) << x.uGuid;

    // Marked for destruction: no longer a twin, as the list says.
    pxC->MarkForDestruction();
    EXPECT_EQ(Talmor_ClientEntity_Actor::FindByGUID(WORLD_TWIN_C), nullptr);
    EXPECT_EQ(Talmor_ServerActor_World::FindTwin(WORLD_TWIN_C), nullptr);

    // Destroyed and made again: the new twin, never the old pointer.
    Delete(pxA);
    EXPECT_EQ(Talmor_ServerActor_World::FindTwin(WORLD_TWIN_A), nullptr);
    EXPECT_EQ(Talmor_ServerActor_World::FindTwin(WORLD_TWIN_B), pxB);
    Talmor_ClientEntity_Actor* pxAgain = MakeTwin(WORLD_TWIN_A);
    EXPECT_EQ(Talmor_ServerActor_World::FindTwin(WORLD_TWIN_A), pxAgain);
    EXPECT_TRUE(Talmor_ServerActor_World::Get().TwinExists(WORLD_TWIN_A));

    Talmor_ClientEntity_Actor* pxFromThread = nullptr;
    std::thread xThread([&] { pxFromThread = Talmor_ServerActor_World::FindTwin(WORLD_TWIN_B); });
    xThread.join();
    EXPECT_EQ(pxFromThread, pxB);
}
} // namespace
