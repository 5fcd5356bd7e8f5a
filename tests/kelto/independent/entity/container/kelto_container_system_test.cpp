/*
 * Exercises Kelto_Container_System from outside: storing definitions by hash and version, making
 * and destroying client and server instances, and marking entities changed within a frame. The
 * fixture swaps the registry's creators for four kinds, so the client instances the system makes
 * are ones whose destruction can be counted. Destructors raise two file-wide counters, which SetUp
 * zeroes and a test may zero again before the step it measures. TearDown puts the saved creators
 * back, because the registry's entries outlast a single test. Ownership runs through AddContainer:
 * a definition it accepts belongs to the system, a refused one must be deleted by the test.
 */
#include "kelto/independent/entity/container/kelto_container_system.h"

#include <gtest/gtest.h>

#include "kelto/independent/entity/container/kelto_clientcontainerinstance.h"
#include "kelto/independent/entity/container/kelto_servercontainerinstance.h"
#include "kelto/independent/network/kelto_network.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/entity/container/container_test_support.h"

using namespace container_test;

namespace
{
int s_iHealthDestroyed = 0;
int s_iClientInstancesDestroyed = 0;

class CountedHealth : public Kelto_Container_Health
{
public:
    ~CountedHealth() override { ++s_iHealthDestroyed; }
};

// A version of one health definition offered to the system; the caller keeps one it refuses.
CountedHealth* OfferHealth(u32 uHash, u16 usVersion, bool& rbKept)
{
    CountedHealth* px = new CountedHealth;
    px->SetClassification(KeltoContainerClass_Health);
    px->SetHash(uHash);
    px->SetDefinitionVersion(usVersion);
    // The hash and version are set before this call because the system decides on them. After true
    // the returned pointer is good only for comparing and must not be deleted; after false the
    // caller has to delete it.
    rbKept = Kelto_Container_System::AddContainer(px);
    return px;
}

class CountedClientInstance : public Kelto_ClientContainerInstance
{
public:
    using Kelto_ClientContainerInstance::Kelto_ClientContainerInstance;
    ~CountedClientInstance() override { ++s_iClientInstancesDestroyed; }
};

Kelto_ClientContainerInstance* CreateCountedClientInstance(const Kelto_Container* pxDefinition,
                                                           Kelto_ContainerInterface_ClientInstance* pxInterface,
                                                           Kelto_ClientContainerInstance* pxParent)
{
    return new CountedClientInstance(pxDefinition, pxInterface, pxParent);
}

Kelto_ServerContainerInstance* CreatePlainServerInstance(const Kelto_Container* pxDefinition,
                                                         Kelto_ServerContainerInstanceContext* pxContext,
                                                         Kelto_ServerContainerInstance*)
{
    return new Kelto_ServerContainerInstance_Health(pxDefinition, pxContext, nullptr);
}

// Every kind this test instantiates gets the counted client instance, and health its server instance.
class ContainerSystemTest : public ContainerFixture
{
protected:
    void SetUp() override
    {
        ContainerFixture::SetUp();
        s_iHealthDestroyed = 0;
        s_iClientInstancesDestroyed = 0;
        for (u32 u : {KeltoContainerClass_Mesh, KeltoContainerClass_Collection, KeltoContainerClass_Attachment,
                      KeltoContainerClass_Health})
        {
            // The current creator is read before the next line replaces it; the other way round
            // TearDown would restore the counting creator.
            m_apfnClient[u] = Kelto_ContainerRegistry::GetClientInstanceCreator(u);
            Kelto_ContainerRegistry::RegisterClientInstance(u, &CreateCountedClientInstance, true);
        }
        m_pfnServerHealth = Kelto_ContainerRegistry::GetServerInstanceCreator(KeltoContainerClass_Health);
        Kelto_ContainerRegistry::RegisterServerInstance(KeltoContainerClass_Health, &CreatePlainServerInstance, true);
    }
    void TearDown() override
    {
        // The engine's own creators come back for the tests that follow.
        for (u32 u : {KeltoContainerClass_Mesh, KeltoContainerClass_Collection, KeltoContainerClass_Attachment,
                      KeltoContainerClass_Health})
            Kelto_ContainerRegistry::RegisterClientInstance(u, m_apfnClient[u], true);
        Kelto_ContainerRegistry::RegisterServerInstance(KeltoContainerClass_Health, m_pfnServerHealth, true);
        ContainerFixture::TearDown();
    }
    Kelto_ContainerRegistry::ServerInstanceCreator m_pfnServerHealth = nullptr;
    // Indexed by classification, with KeltoContainerClass_Health as the last valid index, so a
    // kind added to the loops in SetUp and TearDown must not have a larger number. Slots of other
    // kinds stay null and are not written back.
    Kelto_ContainerRegistry::ClientInstanceCreator m_apfnClient[KeltoContainerClass_Health + 1] = {};
};

// An attachment definition of that hash hanging the part given.
void AddAttachment(u32 uHash, u32 uAttached)
{
    Kelto_Container_Attachment* px = new Kelto_Container_Attachment;
    px->SetClassification(KeltoContainerClass_Attachment);
    px->SetHash(uHash);
    px->m_uAttachedPartHash = uAttached;
    // ASSERT_TRUE leaves just this helper, so after a refusal the calling test is marked failed
    // but runs on.
    ASSERT_TRUE(Kelto_Container_System::AddContainer(px));
}
} // namespace

// Versions are compared strictly. With 1 stored, another 1 is refused and 2 replaces it; with 2
// stored, a late 1 is refused, so the order in which definitions arrive does not bring an older
// one back.
TEST_F(ContainerSystemTest, ANewerVersionReplacesTheStoredDefinitionAndAnyOtherIsRefused)
{
    bool bKept = false;
    CountedHealth* pxFirst = OfferHealth(HASH_A, 1, bKept);
    ASSERT_TRUE(bKept);
    {
        Kelto_TestAssertCapture xReports;
        CountedHealth* pxTwice = OfferHealth(HASH_A, 1, bKept);
        EXPECT_FALSE(bKept);
        delete pxTwice;
        EXPECT_TRUE(xReports.Has("Tried to add container (hash 0x51a79dc0) to resource set twice")) << xReports.Text();
        EXPECT_EQ(xReports.Count(), 1u);
        EXPECT_EQ(Kelto_Container_System::FindContainer(HASH_A), pxFirst);
    }
    // Deleting pxTwice has already raised the counter. Starting again from 0, the 1 expected below
    // can come only from the system destroying pxFirst, which must not be dereferenced after this
    // offer.
    s_iHealthDestroyed = 0;
    CountedHealth* pxSecond = OfferHealth(HASH_A, 2, bKept);
    EXPECT_TRUE(bKept);
    EXPECT_EQ(s_iHealthDestroyed, 1) << "the old definition is destroyed";
    EXPECT_EQ(Kelto_Container_System::FindContainer(HASH_A), pxSecond);
    EXPECT_EQ(Kelto_Container_System::GetSet().GetNumResources(), 1u);
    {
        // These refusals are silent: 1 against the stored 2, and a second 3 against a stored 3.
        // The repeated 1 above did report, so being refused and being reported are separate
        // matters.
        Kelto_TestAssertCapture xReports;
        delete OfferHealth(HASH_A, 1, bKept);
        EXPECT_FALSE(bKept);
        CountedHealth* pxThree = OfferHealth(HASH_B, 3, bKept);
        EXPECT_TRUE(bKept);
        delete OfferHealth(HASH_B, 3, bKept);
        EXPECT_FALSE(bKept);
        EXPECT_EQ(xReports.Count(), 0u) << xReports.Text();
        EXPECT_EQ(Kelto_Container_System::FindContainer(HASH_B), pxThree);
    }
    EXPECT_EQ(Kelto_Container_System::FindContainer(HASH_A), pxSecond);
    EXPECT_FALSE(Kelto_Container_System::AddContainer(nullptr));
    Kelto_TestAssertCapture xReports;
    // The pointer is dropped because a kept definition belongs to the system, which stores this
    // one even under hash 0.
    OfferHealth(0, 1, bKept);
    EXPECT_TRUE(bKept) << "a definition without a hash is reported and still kept";
    EXPECT_TRUE(xReports.Has("Hash not set for Kelto_Container!"));
    EXPECT_EQ(Kelto_Container_System::FindContainer(HASH_C), nullptr);
}

// Creating by hash raises the definition's count and destroying through the system lowers it, here
// 0, 1, 0. A hash of 0 or one with no definition gives null and counts nothing.
TEST_F(ContainerSystemTest, ClientInstancesAreCountedOnTheirDefinitions)
{
    ASSERT_TRUE(AddPart(KeltoContainerClass_Mesh, HASH_A));
    Kelto_Container* pxMesh = Kelto_Container_System::FindContainer(HASH_A);
    EXPECT_EQ(Kelto_Container_System::CreateClientInstance(0, nullptr, nullptr), nullptr);
    EXPECT_EQ(Kelto_Container_System::CreateClientInstance(HASH_UNLOADED, nullptr, nullptr), nullptr);
    EXPECT_EQ(pxMesh->GetNumInstances(), 0u);
    Kelto_ClientContainerInstance* pxInstance = Kelto_Container_System::CreateClientInstance(HASH_A, nullptr, nullptr);
    ASSERT_NE(pxInstance, nullptr);
    EXPECT_EQ(pxInstance->GetContainerHash(), HASH_A);
    EXPECT_EQ(pxInstance->GetUniqueID(), uKELTO_CONTAINER_UNIQUE_ID_INVALID);
    EXPECT_EQ(pxMesh->GetNumInstances(), 1u);
    Kelto_Container_System::DestroyClientInstance(pxInstance);
    EXPECT_EQ(pxMesh->GetNumInstances(), 0u);
    EXPECT_EQ(s_iClientInstancesDestroyed, 1);

    // One made around the system is still destroyed, and the count stays at 0.
    Kelto_TestAssertCapture xReports;
    Kelto_Container_System::DestroyClientInstance(new CountedClientInstance(pxMesh, nullptr, nullptr));
    EXPECT_TRUE(xReports.Has("Instance count wrong for container (hash 0x51a79dc0)")) << xReports.Text();
    EXPECT_EQ(s_iClientInstancesDestroyed, 2);
    EXPECT_EQ(pxMesh->GetNumInstances(), 0u);
    Kelto_Container_System::DestroyClientInstance(nullptr);
}

// An attachment is judged by the part it hangs: HASH_C hangs a collection and gets an instance,
// HASH_D hangs a mesh and gets null. The instance is the attachment's own, so the count rises on
// HASH_C and not on HASH_B.
TEST_F(ContainerSystemTest, PersistentInstancesAreMadeOnlyForCollectionsHealthAndBlockers)
{
    ASSERT_TRUE(AddPart(KeltoContainerClass_Mesh, HASH_A));
    ASSERT_TRUE(AddPart(KeltoContainerClass_Collection, HASH_B));
    AddAttachment(HASH_C, HASH_B);
    AddAttachment(HASH_D, HASH_A);
    EXPECT_EQ(Kelto_Container_System::CreatePersistentClientInstance(HASH_A, nullptr, nullptr), nullptr);
    EXPECT_EQ(Kelto_Container_System::CreatePersistentClientInstance(HASH_D, nullptr, nullptr), nullptr);
    Kelto_ClientContainerInstance* pxInstance =
        Kelto_Container_System::CreatePersistentClientInstance(HASH_C, nullptr, nullptr);
    ASSERT_NE(pxInstance, nullptr);
    EXPECT_EQ(pxInstance->GetClassification(), (u32)KeltoContainerClass_Attachment);
    EXPECT_EQ(Kelto_Container_System::FindContainer(HASH_C)->GetNumInstances(), 1u);
    EXPECT_EQ(Kelto_Container_System::FindContainer(HASH_B)->GetNumInstances(), 0u);
    Kelto_Container_System::DestroyClientInstance(pxInstance);
    for (u32 u = 0; u < 25; ++u)
        EXPECT_EQ(Kelto_Container_System::IsPersistentClassification(u), u == 3 || u == 12 || u == 19) << u;
}

// The server side follows attachments to their end: HASH_C hangs HASH_B, which hangs HASH_A, and
// the instance carries HASH_A. Client instances differ, as the test above finds one made for the
// attachment itself.
TEST_F(ContainerSystemTest, ServerInstancesOfAttachmentsAreThoseOfTheAttachedPart)
{
    ASSERT_TRUE(AddPart(KeltoContainerClass_Health, HASH_A));
    AddAttachment(HASH_B, HASH_A);
    AddAttachment(HASH_C, HASH_B);
    Kelto_ServerContainerInstance* pxInstance = Kelto_Container_System::CreateServerInstance(HASH_C, nullptr, nullptr);
    ASSERT_NE(pxInstance, nullptr);
    EXPECT_EQ(pxInstance->GetContainerHash(), HASH_A);
    EXPECT_EQ(Kelto_Container_System::FindContainer(HASH_A)->GetNumInstances(), 0u) << "server instances are not counted";
    Kelto_Container_System::DestroyServerInstance(pxInstance);
    Kelto_Container_System::DestroyServerInstance(nullptr);
    EXPECT_EQ(Kelto_Container_System::CreateServerInstance(0, nullptr, nullptr), nullptr);

    // Two attachments that hang each other end the chain with a report.
    AddAttachment(HASH_D, HASH_E);
    // HASH_D could be added before HASH_E existed, as the attached part is held as a hash and
    // looked up when an instance is made. Here the walk goes D, E, D and so on until the limit
    // stops it, and the result is null.
    AddAttachment(HASH_E, HASH_D);
    Kelto_TestAssertCapture xReports;
    EXPECT_EQ(Kelto_Container_System::CreateServerInstance(HASH_D, nullptr, nullptr), nullptr);
    EXPECT_TRUE(xReports.Has("is part of a chain of more than 8 attachments")) << xReports.Text();
}

// Marking returns true for an entity's first mark and false for a repeat. The client and server
// marks are separate, so 5001 counts as new on each side.
TEST_F(ContainerSystemTest, ChangedEntitiesAreMarkedOncePerFrameAndResetKeepsTheDefinitions)
{
    ASSERT_TRUE(AddPart(KeltoContainerClass_Mesh, HASH_A));
    EXPECT_TRUE(Kelto_Container_System::MarkClientEntityChanged(5001));
    EXPECT_FALSE(Kelto_Container_System::MarkClientEntityChanged(5001));
    EXPECT_TRUE(Kelto_Container_System::MarkServerEntityChanged(5001));
    EXPECT_FALSE(Kelto_Container_System::MarkServerEntityChanged(5001));
    Kelto_Container_System::Update();
    EXPECT_EQ(Kelto_Container_System::GetNumClientEntitiesChanged(), 0u);
    EXPECT_EQ(Kelto_Container_System::GetNumServerEntitiesChanged(), 0u);
    EXPECT_TRUE(Kelto_Container_System::MarkClientEntityChanged(5001)) << "a new frame marks again";
    EXPECT_TRUE(Kelto_Container_System::MarkServerEntityChanged(5002));
    // Of the two marks made above, Reset drops the client's 5001 and leaves the server's 5002,
    // which the Update at the end clears.
    Kelto_Container_System::Reset();
    EXPECT_EQ(Kelto_Container_System::GetNumClientEntitiesChanged(), 0u);
    EXPECT_EQ(Kelto_Container_System::GetNumServerEntitiesChanged(), 1u) << "the level reset keeps the server's marks";
    EXPECT_NE(Kelto_Container_System::FindContainer(HASH_A), nullptr);
    Kelto_Container_System::Shutdown();
    EXPECT_NE(Kelto_Container_System::FindContainer(HASH_A), nullptr);
    // No physics-block scorer is installed: the list stays empty.
    Kelto_Container_System::Update();
    EXPECT_EQ(Kelto_Container_System::GetNumPhysicsBlocks(), 0u);
    EXPECT_EQ(Kelto_Container_System::GetNumServerEntitiesChanged(), 0u);
}
