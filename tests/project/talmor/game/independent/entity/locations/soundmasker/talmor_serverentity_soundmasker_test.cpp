/*
 * Tests the sound masker: which sound types its flags cover, which masker answers for a position,
 * how it follows another entity, and how its chunk is read and written. Position queries go
 * through the static IsSoundMasked, which searches the list of maskers, so the order and activity
 * of the maskers made earlier in a test affect later answers.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/entity/kelto_entityclass_registry.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"
#include "kelto/independent/volume/kelto_volume.h"
#include "kelto/independent/volume/kelto_volumegroup.h"
#include "project/talmor/game/independent/entity/locations/soundmasker/talmor_serverentity_soundmasker.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/entity/locations/kelto_node_test_support.h"

using namespace kelto_node_test;

namespace
{
typedef Talmor_ServerEntity_SoundMasker Masker;

// Registers the entity classes on top of the node fixture, since the chunk test creates its masker
// by class id through the registry.
class SoundMaskerTest : public NodeFixture
{
protected:
    void SetUp() override
    {
        NodeFixture::SetUp();
        Kelto_EntityClass_Registry::RegisterAll();
    }
    void TearDown() override
    {
        NodeFixture::TearDown();
        Kelto_EntityClass_Registry::Shutdown();
    }
    // Neither SetActive nor m_bUseVolumes is touched here: the tests rely on a new masker being
    // active and using its sphere.
    static Masker* Sphere(u32 uGuid, Kelto_Vector_3 xAt, float fRadius, u32 uFlags)
    {
        Masker* px = static_cast<Masker*>(Masker::Create(uGuid));
        px->SetPosition(xAt);
        px->m_fRadius = fRadius;
        px->m_uMaskFlags = uFlags;
        return px;
    }
};

TEST_F(SoundMaskerTest, TheFlagsChooseTheTypesAndBitZeroMasksEveryType)
{
    const u32 GAME = 0x10000;
    // Bit 1 covers two types, 1 and GAME; bits 2 to 4 cover types 2 to 4, and bits 5 to 9 cover
    // GAME + 1 to GAME + 5. 0x3FE sets bits 1 to 9 without bit 0, so types 5, GAME + 6 and 0 show
    // that a type with no bit of its own needs bit 0.
    const struct
    {
        u32 uFlags;
        u32 uSoundType;
        bool bMasked;
    } axCases[] = {
        {1u << 1, 1, true},        {1u << 1, GAME, true},       {1u << 2, 2, true},         {1u << 3, 3, true},
        {1u << 4, 4, true},        {1u << 5, GAME + 1, true},   {1u << 6, GAME + 2, true},  {1u << 7, GAME + 3, true},
        {1u << 8, GAME + 4, true}, {1u << 9, GAME + 5, true},   {1u << 2, 1, false},        {1u << 1, GAME + 1, false},
        {0x3FE, 5, false},         {0x3FE, GAME + 6, false},    {0x3FE, 0, false},          {1, 5, true},
        {1, GAME + 77, true},      {0, 1, false},
    };
    Masker* px = static_cast<Masker*>(Masker::Create(7700));
    for (const auto& c : axCases)
    {
        px->m_uMaskFlags = c.uFlags;
        EXPECT_EQ(px->IsMaskingSoundType(c.uSoundType), c.bMasked) << std::hex << c.uFlags << " " << c.uSoundType;
    }
}

TEST_F(SoundMaskerTest, TheFirstActiveMaskerHoldingThePositionDecides)
{
    const Kelto_Vector_3 xOrigin(0.0f, 0.0f, 0.0f);
    // In list order 7700 comes before 7701 (bins by the GUID's low bits).
    Masker* pxFirst = Sphere(7700, xOrigin, 5.0f, 1u << 2);
    Masker* pxSecond = Sphere(7701, xOrigin, 5.0f, 1u << 1);
    // 7700 holds the origin but covers type 2, so type 1 is refused although 7701, further down
    // the list, would mask it.
    EXPECT_FALSE(Masker::IsSoundMasked(xOrigin, 1)) << "the first does not mask type 1, and it decides";
    EXPECT_TRUE(Masker::IsSoundMasked(xOrigin, 2));
    pxFirst->SetActive(false);
    EXPECT_TRUE(Masker::IsSoundMasked(xOrigin, 1)) << "an inactive masker is passed over";
    pxSecond->SetActive(false);
    EXPECT_FALSE(Masker::IsSoundMasked(xOrigin, 1)) << "an inactive masker masks nothing";
    pxFirst->SetActive(true);
    pxFirst->MarkForDestruction();
    pxSecond->SetActive(true);
    EXPECT_TRUE(Masker::IsSoundMasked(xOrigin, 1)) << "a masker marked for destruction is passed over";

    // The sphere excludes its surface; radius 0 holds nothing, even its centre.
    Masker* pxZero = Sphere(7702, Kelto_Vector_3(100.0f, 0.0f, 0.0f), 0.0f, 1);
    // Flag bit 0 masks every type, so a false here comes from the position alone: distance 0 is
    // not below radius 0.
    EXPECT_FALSE(Masker::IsSoundMasked(Kelto_Vector_3(100.0f, 0.0f, 0.0f), 1));
    EXPECT_FALSE(Masker::IsSoundMasked(Kelto_Vector_3(5.0f, 0.0f, 0.0f), 1));
    EXPECT_TRUE(Masker::IsSoundMasked(Kelto_Vector_3(4.9f, 0.0f, 0.0f), 1));

    // With volumes the group decides and the sphere no longer counts.
    pxZero->m_bUseVolumes = true;
    Kelto_Volume_Sphere* pxBall = new Kelto_Volume_Sphere();
    pxBall->SetPosition(Kelto_Vector_3(200.0f, 0.0f, 0.0f));
    pxBall->SetRadius(2.0f);
    pxZero->GetVolumeGroup().AddVolume(pxBall);
    // 201 lies 1 from the ball's centre, within its radius 2, but 101 from the masker, so the
    // volumes need not be near the masker's own position.
    EXPECT_TRUE(Masker::IsSoundMasked(Kelto_Vector_3(201.0f, 0.0f, 0.0f), 3));
    EXPECT_FALSE(Masker::IsSoundMasked(Kelto_Vector_3(100.0f, 0.0f, 0.0f), 3));
}

// A plain server physical object to follow.
class Followed : public Kelto_ServerEntity_PhysicalObject
{
public:
    // Kelto_Entity_Server is a virtual base, so this most derived class has to initialise it
    // itself.
    explicit Followed(u32 uGuid)
        : Kelto_Entity_Server(KeltoEntityClass_PhysicalObject, uGuid),
          Kelto_ServerEntity_PhysicalObject(KeltoEntityClass_PhysicalObject, uGuid), m_xPosition(0.0f, 0.0f, 0.0f)
    {
    }
    Kelto_Vector_3 GetPosition() const override { return m_xPosition; }
    Kelto_Vector_3 m_xPosition;
};

TEST_F(SoundMaskerTest, AFollowingMaskerTakesItsEntitysPositionAndKeepsTheLastOneWhenItIsGone)
{
    Masker* px = Sphere(7710, Kelto_Vector_3(0.0f, 0.0f, 0.0f), 1.0f, 1);
    EXPECT_TRUE(px->IsInUpdatableList());
    EXPECT_FALSE(px->IsInClientUpdateLists());
    EXPECT_FALSE(px->SendsActivationToClients());
    Followed* pxObject = new Followed(7711);
    pxObject->m_xPosition = Kelto_Vector_3(10.0f, 0.0f, 0.0f);
    px->m_uFollowGuid = 7711;
    px->SetActive(false);
    px->Update();
    EXPECT_EQ(px->GetPosition(), Kelto_Vector_3(0.0f, 0.0f, 0.0f)) << "an inactive masker stays";
    px->SetActive(true);
    px->Update();
    EXPECT_EQ(px->GetPosition(), Kelto_Vector_3(10.0f, 0.0f, 0.0f));
    // 10.5 is 0.5 from the new centre and far outside radius 1 of the old one, so the masked area
    // has moved with the position.
    EXPECT_TRUE(Masker::IsSoundMasked(Kelto_Vector_3(10.5f, 0.0f, 0.0f), 4));
    // The masker knows its entity by GUID: once 7711 is gone the lookup finds nothing and Update
    // leaves the position alone instead of resetting it.
    delete pxObject;
    px->Update();
    EXPECT_EQ(px->GetPosition(), Kelto_Vector_3(10.0f, 0.0f, 0.0f));
}

TEST_F(SoundMaskerTest, ChunksOfVersionZeroRoundTripAndOtherVersionsStopAfterTheWord)
{
    Kelto_VolumeGroup xGroup;
    Kelto_Volume_Sphere* pxBall = new Kelto_Volume_Sphere();
    pxBall->SetRadius(3.0f);
    xGroup.AddVolume(pxBall);
    // The fields carry no tags, so this order has to match the masker's reader: node part,
    // version, volumes, data, volume switch, radius, followed GUID, flags. The group writes its
    // own part, which keeps its layout out of this test.
    auto Chunk = [&](u32 uVersion) {
        Kelto_TestBytes b;
        NodePart(b, 3, 0x2001, {1, 2, 3});
        b.U32(uVersion);
        b.Bytes(Kelto_TestWrite([&](Kelto_Chunk_Stream& x) { xGroup.Write(x, false); }));
        b.U32(0xDA7A).U8(1).F32(4.5f).S32(7711).U32(0x22);
        return b.Get();
    };
    const std::vector<u8> auc = Chunk(0);
    Kelto_Entity_Server* pxEntity = Kelto_EntityClass_Registry::CreateServerEntity(TALMOR_ENTITYCLASS_SOUNDMASKER, 7720);
    Masker* px = dynamic_cast<Masker*>(pxEntity);
    ASSERT_NE(px, nullptr);
    // ReadInto returns the number of bytes left over, so 0 means the whole chunk was used.
    EXPECT_EQ(ReadInto(*px, auc), 0u);
    EXPECT_EQ(px->GetPosition(), Kelto_Vector_3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(px->GetVolumeGroup().GetNumberOfVolumes(), 1u);
    EXPECT_EQ(px->m_uData, 0xDA7Au);
    EXPECT_TRUE(px->m_bUseVolumes);
    EXPECT_FLOAT_EQ(px->m_fRadius, 4.5f);
    EXPECT_EQ(px->m_uFollowGuid, 7711u);
    EXPECT_EQ(px->m_uMaskFlags, 0x22u);
    EXPECT_EQ(Written(*px), auc);
    EXPECT_EQ(Masker::FindByGUID(7720), px);

    Masker* pxOther = static_cast<Masker*>(Masker::Create(7721));
    const std::vector<u8> aucOther = Chunk(1);
    Kelto_Chunk_Memory_Stream xStream((u32)aucOther.size(), (const void*)aucOther.data());
    pxOther->ReadFromChunkStream(xStream);
    Kelto_TestBytes xNode;
    NodePart(xNode, 3, 0x2001, {1, 2, 3});
    // The node part and the 4-byte version were read and nothing after them, so the members below
    // still have their starting values.
    EXPECT_EQ(xStream.GetPosition(), xNode.Size() + 4);
    EXPECT_EQ(pxOther->GetVolumeGroup().GetNumberOfVolumes(), 0u);
    EXPECT_EQ(pxOther->m_uData, 0u);
    EXPECT_FALSE(pxOther->m_bUseVolumes);
    EXPECT_FLOAT_EQ(pxOther->m_fRadius, 1.0f);
    EXPECT_EQ(pxOther->m_uFollowGuid, 999u);
    EXPECT_EQ(pxOther->m_uMaskFlags, 0u);
}
} // namespace
