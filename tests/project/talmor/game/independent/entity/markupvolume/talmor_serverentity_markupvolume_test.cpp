/*
 * Tests markup volumes from loading a chunk to their effect on an actor standing in them. A chunk
 * made by hand gives a volume its region and blueprint, and the blueprint supplies the indoor
 * flag. Point queries then pick a volume, trying a remembered GUID before the list order, and the
 * actor keeps that GUID and its own inside flag from one update to the next. Blueprints and entity
 * classes are shared state set up around each test, and a blueprint must be added before the
 * volume that names it is loaded or initialised.
 */
#include "tests/project/talmor/game/independent/entity/physicalobject/actor/talmor_serveractor_test_support.h"

#include <vector>

#include "kelto/independent/entity/kelto_entityclass_registry.h"
#include "kelto/independent/volume/kelto_volume.h"
#include "kelto/independent/volume/kelto_volumegroup.h"
#include "project/talmor/game/independent/entity/markupvolume/talmor_serverentity_markupvolume.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_bytes.h"

using namespace serveractor_test;

namespace
{
typedef Talmor_ServerEntity_MarkupVolume Markup;
class MarkupVolumeTest : public ServerActorFixture
{
protected:
    void SetUp() override
    {
        ServerActorFixture::SetUp();
        Kelto_EntityClass_Registry::RegisterAll();
    }
    void TearDown() override
    {
        // The base fixture is torn down first, so the class registry still stands while it cleans
        // up.
        ServerActorFixture::TearDown();
        Kelto_EntityClass_Registry::Shutdown();
    }
};

const u32 BLUEPRINT_TYPE = 0x51A70B00u;
const u32 INDOOR_BLUEPRINT = 0x51A70B01u;

// The sphere is allocated here and handed straight to AddVolume by the callers, which don't delete
// it themselves.
Kelto_Volume_Sphere* Ball(Kelto_Vector_3 xAt, float fRadius)
{
    Kelto_Volume_Sphere* px = new Kelto_Volume_Sphere();
    px->SetPosition(xAt);
    px->SetRadius(fRadius);
    return px;
}

// A markup chunk of the version naming the blueprint, with one sphere of radius 2 at x = 50.
std::vector<u8> MarkupChunk(u32 uVersion, u32 uBlueprint)
{
    Kelto_TestBytes b;
    b.U32(uVersion);
    // This is the server part: 4 + 4 + 4 bytes, three single bytes and 4 more make 19. Together
    // with the 4-byte version it is what an unknown version still consumes. Without a blueprint
    // the type is 0 too, because the chunk is later compared byte for byte with a saved one.
    b.S32(6).U32(uBlueprint).U32(uBlueprint ? BLUEPRINT_TYPE : 0).U8(1).U8(1).U8(1).S32(0);
    b.F32(4.0f).F32(5.0f).F32(6.0f).S32(-12);
    Kelto_VolumeGroup xGroup;
    xGroup.AddVolume(Ball(Kelto_Vector_3(50.0f, 0.0f, 0.0f), 2.0f));
    // The group writes its own bytes, so this chunk follows the group's format without repeating
    // it here.
    b.Bytes(Kelto_TestWrite([&](Kelto_Chunk_Stream& x) { xGroup.Write(x, false); }));
    return b.Get();
}

// Returns how many bytes the entity left unread; 0 means the chunk was consumed to its end.
u32 ReadIntoServerentityMarkupvolume(Kelto_Entity_Server& rxEntity, const std::vector<u8>& au)
{
    Kelto_Chunk_Memory_Stream xStream((u32)au.size(), (const void*)au.data());
    rxEntity.ReadFromChunkStream(xStream);
    return (u32)au.size() - xStream.GetPosition();
}

TEST_F(MarkupVolumeTest, ChunksLoadTheRegionAndTheBlueprintsIndoorFlag)
{
    AddBlueprint(BLUEPRINT_TYPE, INDOOR_BLUEPRINT, {{Markup::uPARAM_IS_INDOOR, Bool(true)}});
    // Only version 1 loads the region. Versions 0 and 2 name the indoor blueprint as well, yet
    // must end with no volume and the flag clear, so reading the hash alone doesn't apply the
    // blueprint.
    const struct
    {
        const char* szName;
        u32 uVersion;
        u32 uBlueprint;
        u32 uVolumes;
        bool bIndoor;
        bool bReports;
    } axCases[] = {
        {"indoor blueprint", 1, INDOOR_BLUEPRINT, 1, true, false},
        {"no blueprint", 1, 0, 1, false, false},
        {"version 0", 0, INDOOR_BLUEPRINT, 0, false, true},
        {"version 2", 2, INDOOR_BLUEPRINT, 0, false, true},
    };
    u32 uGuid = 7800;
    for (const auto& c : axCases)
    {
        Kelto_TestAssertCapture xCapture;
        // The class registry creates the entity from its class ID; the cast gives null if it made
        // some other type.
        Markup* px =
            dynamic_cast<Markup*>(Kelto_EntityClass_Registry::CreateServerEntity(TALMOR_ENTITYCLASS_MARKUPVOLUME, ++uGuid));
        ASSERT_NE(px, nullptr) << c.szName;
        const std::vector<u8> auc = MarkupChunk(c.uVersion, c.uBlueprint);
        const u32 uLeft = ReadIntoServerentityMarkupvolume(*px, auc);
        EXPECT_EQ(px->GetBlueprintHash(), c.uBlueprint) << c.szName << ": the server part is read in every version";
        EXPECT_EQ(px->GetVolumeCount(), c.uVolumes) << c.szName;
        EXPECT_EQ(px->IsIndoor(), c.bIndoor) << c.szName;
        EXPECT_EQ(xCapture.Has("unhandled chunk version"), c.bReports) << c.szName << ": " << xCapture.Text();
        if (c.bReports)
        {
            // Nothing after the server part: the position, the value and the group stay unread.
            EXPECT_EQ(uLeft, (u32)auc.size() - 4 - 19) << c.szName;
            continue;
        }
        EXPECT_EQ(uLeft, 0u) << c.szName;
        // The sphere spans x from 48 to 52, so 51 is inside and 53 outside. The entity's position
        // (4, 5, 6) doesn't shift it: a centre moved to (54, 5, 6) would leave 51 outside.
        EXPECT_TRUE(px->ContainsPoint(Kelto_Vector_3(51.0f, 0.0f, 0.0f))) << c.szName;
        EXPECT_FALSE(px->ContainsPoint(Kelto_Vector_3(53.0f, 0.0f, 0.0f))) << c.szName;
        const std::vector<u8> aucSaved = Kelto_TestWrite([&](Kelto_Chunk_Stream& x) { px->WriteToChunkStream(x); });
        // Comparing the whole chunk also covers the fields that have no check of their own above,
        // such as the position and the value -12.
        EXPECT_EQ(aucSaved, auc) << c.szName;
    }
}

TEST_F(MarkupVolumeTest, AVolumeWithoutVolumesIsReportedAfterLoadingAndHoldsNothing)
{
    Markup* px = static_cast<Markup*>(Markup::Create(7810));
    EXPECT_FALSE(px->IsInUpdatableList());
    EXPECT_FALSE(px->IsInClientUpdateLists());
    EXPECT_FALSE(px->SendsActivationToClients());
    EXPECT_TRUE(px->IsWrittenToEntityChunk());
    Kelto_TestAssertCapture xCapture;
    px->PostLoadInitialise();
    EXPECT_TRUE(xCapture.Has("Game Play Volume with Guid 7810 has NO VOLUME!")) << xCapture.Text();
    // Passing the volume's own GUID makes it the preferred candidate, and with an empty group it
    // still contains no point.
    EXPECT_EQ(Markup::FindContaining(Kelto_Vector_3(0.0f, 0.0f, 0.0f), 7810), nullptr);

    // A blueprint given after loading is applied by the post-load step, reported or not.
    AddBlueprint(BLUEPRINT_TYPE, INDOOR_BLUEPRINT, {{Markup::uPARAM_IS_INDOOR, Bool(true)}});
    px->GetVolumeGroup().AddVolume(Ball(Kelto_Vector_3(0.0f, 0.0f, 0.0f), 1.0f));
    px->SetBlueprintHash(INDOOR_BLUEPRINT);
    px->SetBlueprintTypeHash(BLUEPRINT_TYPE);
    // Drops the report from the first call, which would otherwise still match the check below.
    xCapture.Clear();
    px->PostLoadInitialise();
    EXPECT_FALSE(xCapture.Has("NO VOLUME"));
    EXPECT_TRUE(px->IsIndoor());
    // Deleting directly takes the node out of the lookup at once, with no deletion pass needed.
    delete px;
    EXPECT_EQ(Markup::FindByGUID(7810), nullptr);
}

TEST_F(MarkupVolumeTest, TheActorKeepsItsLastVolumeWhileItHoldsItAndLosesTheFlagOutsideEveryVolume)
{
    AddBlueprint(BLUEPRINT_TYPE, INDOOR_BLUEPRINT, {{Markup::uPARAM_IS_INDOOR, Bool(true)}});
    // Two overlapping volumes; the outdoor one comes first in list order.
    const u32 OUTDOOR = 7824, INDOOR = 7825;
    Markup* pxOutdoor = static_cast<Markup*>(Markup::Create(OUTDOOR));
    // On the x axis this sphere covers -10 to 10 and the indoor one -2 to 18, so they share -2 to
    // 10. That puts 4 in both, 15 only in the indoor one, -5 only in the outdoor one and 40 in
    // neither.
    pxOutdoor->GetVolumeGroup().AddVolume(Ball(Kelto_Vector_3(0.0f, 0.0f, 0.0f), 10.0f));
    Markup* pxIndoor = static_cast<Markup*>(Markup::Create(INDOOR));
    pxIndoor->GetVolumeGroup().AddVolume(Ball(Kelto_Vector_3(8.0f, 0.0f, 0.0f), 10.0f));
    pxIndoor->SetBlueprintHash(INDOOR_BLUEPRINT);
    pxIndoor->SetBlueprintTypeHash(BLUEPRINT_TYPE);
    pxIndoor->PostLoadInitialise();
    ASSERT_TRUE(pxIndoor->IsIndoor());
    // 999 names no volume to prefer, so the list order decides.
    EXPECT_EQ(Markup::FindContaining(Kelto_Vector_3(4.0f, 0.0f, 0.0f), 999), pxOutdoor);

    Talmor_ServerEntity_Actor* pxActor = Make();
    ASSERT_NE(pxActor, nullptr);
    auto Indoor = [&] { return (pxActor->GetFlagsB() & Talmor_ServerEntity_Actor::FLAGB_INSIDE_MARKUP) != 0; };
    // One actor walks these steps in order, and each result depends on the volume remembered from
    // the step before: x = 4 gives the indoor volume after 15 but the outdoor one after -5.
    // Reordering the steps changes the expected values.
    const struct
    {
        const char* szStep;
        float fX;
        u32 uRemembered;
        bool bIndoor;
    } axSteps[] = {
        {"inside the indoor volume alone", 15.0f, INDOOR, true},
        {"in the overlap the last volume keeps priority", 4.0f, INDOOR, true},
        {"inside the outdoor volume alone", -5.0f, OUTDOOR, false},
        {"back in the overlap the outdoor volume keeps priority", 4.0f, OUTDOOR, false},
        {"inside the indoor volume again", 15.0f, INDOOR, true},
        {"outside every volume the flag clears at once", 40.0f, INDOOR, false},
        {"coming back into the overlap, the remembered one is tried first", 4.0f, INDOOR, true},
    };
    for (const auto& s : axSteps)
    {
        pxActor->SetPosition(Kelto_Vector_3(s.fX, 0.0f, 0.0f));
        // The markup state is brought up to date by this call after the move. At x = 40 it clears
        // the flag but keeps the GUID, which is why the next step finds the indoor volume first.
        pxActor->UpdateMarkupVolume();
        EXPECT_EQ(pxActor->GetMarkupVolumeGuid(), s.uRemembered) << s.szStep;
        EXPECT_EQ(Indoor(), s.bIndoor) << s.szStep;
    }
}
} // namespace
