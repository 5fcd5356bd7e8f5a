/*
 * Turns container classifications into registry slots and creates container definitions, instances
 * and entities through the creators held there. The registry is reached through static calls, so
 * its contents outlast a single test: a test that replaces a creator puts the earlier one back, or
 * empties the slot, before it ends. Reports are read from a capture object that has to exist
 * before the call that is expected to report.
 */
#include "kelto/independent/entity/container/kelto_containerregistry.h"
#include "kelto/independent/entity/container/kelto_cliententity_container.h"
#include "kelto/independent/entity/container/kelto_serverentity_container.h"

#include <gtest/gtest.h>

#include <memory>

#include "kelto/independent/entity/container/kelto_container.h"
#include "kelto/independent/entity/container/kelto_servercontainerinstance.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/entity/container/container_test_support.h"

using namespace container_test;

namespace
{
// Adds nothing to its base, so a dynamic_cast to this type tells which of two creators ran while
// everything else about the object stays equal.
class StrobeForGame : public Kelto_Container_Strobe
{
};

Kelto_Container* CreateStrobeForGame()
{
    return new StrobeForGame;
}

Kelto_Container* CreateMeshForGame()
{
    return new Kelto_Container_Mesh;
}
} // namespace

TEST(ContainerRegistryTest, ClassificationsMapToTheirSlotsAndTheRestIsReported)
{
    // A slot of -1 means that the code has none. uReports is an exact count, and a null szReport
    // skips the text check.
    struct Case
    {
        u32 uClassification;
        int iSlot;
        u32 uReports;
        const char* szReport;
    };
    // Engine codes take the slot one below their value, so 19 gives 18. Codes from 0x8000 go on at
    // slot 19, so 0x800C gives 19 + 12 = 31, the last slot. Zero is refused silently, 20 and
    // 0x7FFF fall between the two ranges, and 0x800D would need slot 32, which adds a second
    // report.
    for (const Case& x : {Case{1, 0, 0, nullptr}, Case{19, 18, 0, nullptr}, Case{0x8000, 19, 0, nullptr},
                          Case{0x800C, 31, 0, nullptr}, Case{0, -1, 0, nullptr},
                          Case{20, -1, 1, "Unknown KELTO_CONTAINER_CLASSIFICATION (20)"},
                          Case{0x7FFF, -1, 1, "Unknown KELTO_CONTAINER_CLASSIFICATION (32767)"},
                          Case{0x800D, -1, 2, "Unknown KELTO_CONTAINER_CLASSIFICATION (32781)"}})
    {
        SCOPED_TRACE(x.uClassification);
        Kelto_TestAssertCapture xReports;
        EXPECT_EQ(Kelto_ContainerRegistry::GetSlot(x.uClassification), x.iSlot);
        EXPECT_EQ(xReports.Count(), x.uReports) << xReports.Text();
        if (x.szReport)
        {
            EXPECT_TRUE(xReports.Has(x.szReport)) << xReports.Text();
        }
    }
    // The captures of the loop have ended, so the second report for 0x800D is looked for with a
    // new one.
    Kelto_TestAssertCapture xReports;
    Kelto_ContainerRegistry::GetSlot(0x800D);
    EXPECT_TRUE(xReports.Has("Index too large (32), may need to increase iCONTAINER_TYPES_MAX_NUMBER.")) << xReports.Text();
    // The override flag does not help a code that has no slot, so this leaves nothing to undo.
    Kelto_ContainerRegistry::RegisterContainer(20, &CreateMeshForGame, true);
    EXPECT_TRUE(xReports.Has("Failed to add Kelto container (class = 20) to registry."));
    Kelto_ContainerRegistry::RegisterServerInstance(0, nullptr, true);
    EXPECT_TRUE(xReports.Has("Failed to add container server instance (class = 0) to registry."));
}

TEST(ContainerRegistryTest, TheFirstRegistrationWinsUnlessALaterOneOverrides)
{
    // Saved before anything is replaced, because the override further down takes this creator out
    // of the registry.
    const Kelto_ContainerRegistry::DefinitionCreator pfnEngine =
        Kelto_ContainerRegistry::GetContainerCreator(KeltoContainerClass_Strobe);
    ASSERT_NE(pfnEngine, nullptr);
    // The slot is occupied and the flag is false, so the new creator is dropped and the object
    // made next is not a StrobeForGame.
    Kelto_ContainerRegistry::RegisterContainer(KeltoContainerClass_Strobe, &CreateStrobeForGame, false);
    std::unique_ptr<Kelto_Container> pxKept(Kelto_ContainerRegistry::CreateContainer(KeltoContainerClass_Strobe));
    EXPECT_EQ(dynamic_cast<StrobeForGame*>(pxKept.get()), nullptr);
    Kelto_ContainerRegistry::RegisterContainer(KeltoContainerClass_Strobe, &CreateStrobeForGame, true);
    std::unique_ptr<Kelto_Container> pxGame(Kelto_ContainerRegistry::CreateContainer(KeltoContainerClass_Strobe));
    EXPECT_NE(dynamic_cast<StrobeForGame*>(pxGame.get()), nullptr);
    EXPECT_EQ(pxGame->GetClassification(), (u32)KeltoContainerClass_Strobe);
    // The restore needs the flag as well: without it the game's creator would count as the first
    // registration and stay.
    Kelto_ContainerRegistry::RegisterContainer(KeltoContainerClass_Strobe, pfnEngine, true);

    // A game kind answers the code it was created for.
    Kelto_ContainerRegistry::RegisterContainer(0x8003, &CreateMeshForGame, true);
    // The creator returns a plain mesh, so the code 0x8003 comes from the creation request and not
    // from the class.
    std::unique_ptr<Kelto_Container> pxGameKind(Kelto_ContainerRegistry::CreateContainer(0x8003));
    ASSERT_NE(pxGameKind, nullptr);
    EXPECT_EQ(pxGameKind->GetClassification(), 0x8003u);
    // A null creator with the override flag empties the slot, so later tests find no game kind
    // there.
    Kelto_ContainerRegistry::RegisterContainer(0x8003, nullptr, true);
}

TEST(ContainerRegistryTest, MissingCreatorsGiveNullWithTheirReports)
{
    {
        Kelto_TestAssertCapture xReports;
        // The slot lookup says nothing about zero, so the single report is the one from creation
        // itself.
        EXPECT_EQ(Kelto_ContainerRegistry::CreateContainer(0), nullptr);
        EXPECT_EQ(xReports.Count(), 1u) << xReports.Text();
        EXPECT_TRUE(xReports.Has("Failed to create Kelto_Container (classification = 0)."));
    }
    {
        Kelto_TestAssertCapture xReports;
        // This code is valid and maps to slot 19 + 5 = 24, but no creator is registered there. The
        // report prints the code in decimal.
        EXPECT_EQ(Kelto_ContainerRegistry::CreateContainer(0x8005), nullptr);
        EXPECT_TRUE(xReports.Has("Failed to create Kelto_Container (classification = 32773)."));
    }
    // A part without a server instance creator has no server-side instance, and says nothing.
    std::unique_ptr<Kelto_Container> pxForce(Kelto_ContainerRegistry::CreateContainer(KeltoContainerClass_RadialForce));
    {
        Kelto_TestAssertCapture xReports;
        EXPECT_EQ(Kelto_ContainerRegistry::CreateServerInstance(pxForce.get(), nullptr, nullptr), nullptr);
        EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
    }
    // Every engine classification has its client instance, each of its own class.
    for (u32 u = KeltoContainerClass_Mesh; u <= KeltoContainerClass_WaypointBlocker; ++u)
    {
        std::unique_ptr<Kelto_Container> pxPart(Kelto_ContainerRegistry::CreateContainer(u));
        ASSERT_TRUE(pxPart) << u;
        Kelto_ClientContainerInstance* pxInstance = Kelto_ContainerRegistry::CreateClientInstance(pxPart.get(), nullptr, nullptr);
        EXPECT_NE(pxInstance, nullptr) << u;
        // Deleted before pxPart leaves scope, so the instance does not outlive the container it
        // was made from.
        delete pxInstance;
    }
    {
        // Without a client entity creator there is no client entity.
        Kelto_ContainerRegistry::RegisterClientEntity(nullptr, true);
        Kelto_TestAssertCapture xReports;
        EXPECT_EQ(Kelto_ContainerRegistry::CreateClientEntity(), nullptr);
        EXPECT_TRUE(xReports.Has("Container client entity creation function is null!"));
        // Put back at once, since client entities could not be created by later tests in the same
        // process.
        Kelto_ContainerRegistry::RegisterClientEntity(&Kelto_ClientEntity_Container::Create, true);
    }
    // The server entity's creator is registered at start-up: the container entity of the GUID.
    std::unique_ptr<Kelto_Entity_Server> pxEntity(Kelto_ContainerRegistry::CreateServerEntity(1234));
    ASSERT_TRUE(pxEntity);
    EXPECT_TRUE(dynamic_cast<Kelto_ServerEntity_Container*>(pxEntity.get()));
    EXPECT_EQ(pxEntity->GetGuid(), 1234u);
    EXPECT_EQ(pxEntity->GetClassification(), KeltoEntityClass_Container);
}
