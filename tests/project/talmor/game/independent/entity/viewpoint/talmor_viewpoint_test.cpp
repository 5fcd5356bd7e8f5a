/*
 * Checks that the server and client view points read the same chunk alike in known, too new and
 * negative versions, and that a saved view point reads back unchanged. Each round feeds one byte
 * vector to both halves, made through the class registry under one GUID, then saves the server
 * half and loads the result into a copy. A second test covers the state of a new view point and
 * its removal from the list.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/entity/kelto_entityclass_registry.h"
#include "project/talmor/game/independent/entity/viewpoint/talmor_viewpoint.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/entity/locations/kelto_node_test_support.h"

using namespace kelto_node_test;

namespace
{
class ViewPointTest : public NodeFixture
{
protected:
    void SetUp() override
    {
        NodeFixture::SetUp();
        // The first test creates both halves through the registry, so the classes must be
        // registered before it runs. TearDown lets the base fixture finish before the registry
        // shuts down.
        Kelto_EntityClass_Registry::RegisterAll();
    }
    void TearDown() override
    {
        NodeFixture::TearDown();
        Kelto_EntityClass_Registry::Shutdown();
    }
};

// A viewpoint chunk: the version, the server part naming a blueprint, the position, a
// rotation about y, and the track-target word when given.
std::vector<u8> ViewPointChunk(s32 iVersion, bool bWithFlag, u32 uFlag)
{
    Kelto_TestBytes b;
    b.S32(iVersion);
    // Server part, version 6: the blueprint hash, its type hash, three single-byte values, and a
    // count of zero event bindings, so none follow.
    b.S32(6).U32(0xB1B1B1B1u).U32(0x7E7E7E7Eu).U8(1).U8(1).U8(1).S32(0);
    b.F32(1.0f).F32(2.0f).F32(3.0f);
    // A quarter turn, not the identity a new view point starts with. If one half failed to read
    // it, the comparison of the two orientations would fail.
    const float af[9] = {0, 0, 1, 0, 1, 0, -1, 0, 0};
    for (float f : af)
        b.F32(f);
    if (bWithFlag)
        b.U32(uFlag);
    return b.Get();
}

TEST_F(ViewPointTest, BothHalvesReadEveryVersionFromTheSameChunk)
{
    const struct
    {
        const char* szName;
        s32 iVersion;
        bool bWithFlag;
        u32 uFlag;
        bool bTrack;
        // The flag word counts as set when it is not zero, so 7 gives true. Version 2 is reported
        // but its flag is still read, while -1 is reported and read without one.
        bool bReports;
    } axCases[] = {
        {"v0 has no flag", 0, false, 0, false, false},
        {"v1 flag set", 1, true, 7, true, false},
        {"v1 flag clear", 1, true, 0, false, false},
        {"v2 reads as v1", 2, true, 1, true, true},
        {"negative reads as v0", -1, false, 0, false, true},
    };
    // Rounds use 7500 to 7504 and the saved copies 7550 to 7554, so no two server view points
    // share a GUID.
    u32 uGuid = 7500;
    for (const auto& c : axCases)
    {
        const std::vector<u8> auc = ViewPointChunk(c.iVersion, c.bWithFlag, c.uFlag);
        // Covers both reads, so a report from either half is enough for the check below.
        Kelto_TestAssertCapture xCapture;
        Kelto_Entity_Server* pxEntity = Kelto_EntityClass_Registry::CreateServerEntity(TALMOR_ENTITYCLASS_VIEWPOINT, uGuid);
        Talmor_ServerEntity_ViewPoint* pxServer = dynamic_cast<Talmor_ServerEntity_ViewPoint*>(pxEntity);
        ASSERT_NE(pxServer, nullptr) << c.szName;
        EXPECT_EQ(ReadInto(*pxServer, auc), 0u) << c.szName;
        Kelto_Chunk_Memory_Stream xStream((u32)auc.size(), (const void*)auc.data());
        Talmor_ClientEntity_ViewPoint* pxClient = dynamic_cast<Talmor_ClientEntity_ViewPoint*>(
            Kelto_EntityClass_Registry::CreateClientEntityFromChunk(TALMOR_ENTITYCLASS_VIEWPOINT, uGuid, xStream));
        ASSERT_NE(pxClient, nullptr) << c.szName;
        // The client must consume the whole chunk, flag word included when there is one.
        EXPECT_EQ(xStream.GetPosition(), (u32)auc.size()) << c.szName;
        EXPECT_EQ(xCapture.Has("Unknown chunk buffer version for view point."), c.bReports) << c.szName;

        EXPECT_EQ(pxServer->m_bTrackTarget, c.bTrack) << c.szName;
        EXPECT_EQ(pxClient->m_bTrackTarget, c.bTrack) << c.szName;
        EXPECT_EQ(pxServer->m_xPosition, Kelto_Vector_3(1.0f, 2.0f, 3.0f)) << c.szName;
        EXPECT_EQ(pxClient->m_xPosition, Kelto_Vector_3(1.0f, 2.0f, 3.0f)) << c.szName;
        EXPECT_TRUE(pxClient->m_xOrientation == pxServer->m_xOrientation) << c.szName;
        EXPECT_EQ(pxServer->GetBlueprintHash(), 0xB1B1B1B1u) << c.szName;
        EXPECT_EQ(pxClient->GetBlueprintHash(), 0xB1B1B1B1u) << c.szName;
        EXPECT_EQ(pxClient->GetBlueprintTypeHash(), 0x7E7E7E7Eu) << c.szName;
        // Both halves carry the same GUID, and each class finds its own.
        EXPECT_EQ(Talmor_ServerEntity_ViewPoint::FindByGUID(uGuid), pxServer) << c.szName;
        EXPECT_EQ(Talmor_ClientEntity_ViewPoint::FindByGUID(uGuid), pxClient) << c.szName;

        // What the server saves is the current version, and reads back the same.
        const std::vector<u8> aucSaved = Written(*pxServer);
        // Saving writes the flag word even for a view point loaded from version 0, so 71 bytes
        // read become 75 written.
        EXPECT_EQ(aucSaved.size(), ViewPointChunk(1, true, 0).size()) << c.szName;
        Talmor_ServerEntity_ViewPoint* pxCopy = new Talmor_ServerEntity_ViewPoint(uGuid + 50);
        EXPECT_EQ(ReadInto(*pxCopy, aucSaved), 0u) << c.szName;
        EXPECT_EQ(pxCopy->m_bTrackTarget, c.bTrack) << c.szName;
        // Comparing the bytes of a second save also covers fields that have no check of their own
        // here.
        EXPECT_EQ(Written(*pxCopy), aucSaved) << c.szName;
        ++uGuid;
    }
}

TEST_F(ViewPointTest, AViewPointIsSavedNeverUpdatesAndIsListedUnderItsGuid)
{
    Talmor_ServerEntity_ViewPoint* px = new Talmor_ServerEntity_ViewPoint(7600);
    EXPECT_TRUE(px->IsWrittenToEntityChunk());
    EXPECT_TRUE(px->SendsActivationToClients());
    EXPECT_FALSE(px->IsInUpdatableList());
    EXPECT_FALSE(px->IsInClientUpdateLists());
    EXPECT_TRUE(px->m_xOrientation == Kelto_Maths::IdentityMatrix3x3);
    EXPECT_EQ(Talmor_ServerEntity_ViewPoint::FindByGUID(999), nullptr);
    // Deleting the view point takes it off the list, so the lookup gives null and no entry
    // remains.
    delete px;
    EXPECT_EQ(Talmor_ServerEntity_ViewPoint::FindByGUID(7600), nullptr);
    EXPECT_EQ(Talmor_ServerEntity_ViewPoint::GetList().GetNumEntries(), 0u);
}
} // namespace
