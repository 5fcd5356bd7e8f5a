/*
 * Checks effect volumes from their parameters block up to the server and client entities. A block
 * holds a version, fade times, a priority, a counted list of effects and the volume groups. The
 * tests build such blocks by hand or from a Params object, read them back and compare bytes. The
 * entity tests wrap a block in a server chunk and follow it through the create message to the
 * client. The special effects are replaced by a recording maker, which is shared static state and
 * has to be reset after use.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kelto/independent/entity/triggers/effectvolume/kelto_cliententity_effectvolume.h"
#include "kelto/independent/entity/triggers/effectvolume/kelto_effectvolume_effect.h"
#include "kelto/independent/entity/triggers/effectvolume/kelto_serverentity_effectvolume.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/entity/objective/kelto_objective_test_support.h"

using namespace kelto_objective_test;

namespace
{
typedef Kelto_EffectVolume_EntityParameters Params;
// Base GUID for the entity tests. Further entities in one test use VOLUME + 1 to VOLUME + 4, so
// their GUIDs don't collide.
const u32 VOLUME = 6950;

// Returns a heap object that the tests hand to a volume group and do not delete themselves.
Kelto_Volume_Sphere* Sphere(const Kelto_Vector_3& xCentre, f32 fRadius)
{
    Kelto_Volume_Sphere* px = new Kelto_Volume_Sphere;
    px->SetPosition(xCentre);
    px->SetRadius(fRadius);
    return px;
}

std::vector<u8> BlockEffectvolume(const Params& x)
{
    return Bytes([&](Kelto_Chunk_Stream& s) { x.WriteToChunkStream(s); });
}

// The number of unread bytes is set even when the read fails, so it also tells how far a refused
// block was read.
bool ReadBlockEffectvolume(Params& rx, const std::vector<u8>& auc, u32* puLeft = nullptr)
{
    Kelto_Chunk_Memory_Stream xStream((u32)auc.size(), (const void*)auc.data());
    const bool b = rx.ReadFromChunkStream(xStream);
    if (puLeft)
        *puLeft = (u32)auc.size() - xStream.GetPosition();
    return b;
}

// One effect of every kind, each with values of its own.
void AddEveryKind(Params& rx)
{
    // The order matters: the type hashes and the recorded values in the tests below are listed in
    // this same order. The fog start, template hash, HDR integer and weather hash are all
    // different, so a recorded value can be traced to its kind.
    Kelto_EffectVolume_Effect_Fog* pxFog = new Kelto_EffectVolume_Effect_Fog;
    pxFog->m_xFog.SetStart(3.0f);
    rx.AddEffect(pxFog);
    Kelto_EffectVolume_Effect_FSFX* pxFSFX = new Kelto_EffectVolume_Effect_FSFX;
    pxFSFX->m_xParameters.m_uTemplateHash = 0x1234;
    pxFSFX->m_xParameters.m_fValue = 0.5f;
    rx.AddEffect(pxFSFX);
    Kelto_EffectVolume_Effect_HDRBloom* pxHDR = new Kelto_EffectVolume_Effect_HDRBloom;
    pxHDR->m_xSettings.iValue17 = 9;
    rx.AddEffect(pxHDR);
    Kelto_EffectVolume_Effect_Weather* pxWeather = new Kelto_EffectVolume_Effect_Weather;
    pxWeather->m_uWeatherHash = 0xBEEF;
    rx.AddEffect(pxWeather);
    rx.AddEffect(new Kelto_EffectVolume_Effect_Shelter);
    // Goes through the factory by type hash and sets no GUID, so the effect keeps its default of
    // 999.
    rx.AddEffect(Kelto_EffectVolume_Effect::CreateOfType(Kelto_EffectVolume_Effect_PFX::TYPE_HASH));
}

// Records what each kind hands the special effects.
class RecordingMaker : public Kelto_EffectVolume_EffectStateMaker
{
public:
    std::vector<u32> m_auMade;
    bool m_bFail = false;
    // The result stands for a state only by being non-null. It points at a single char, so callers
    // may compare it with null but must not use it as an object. The value is recorded even when
    // m_bFail makes the result null.
    Kelto_EffectVolume_EffectState* Note(u32 u)
    {
        m_auMade.push_back(u);
        static char s_ac[1];
        return m_bFail ? nullptr : reinterpret_cast<Kelto_EffectVolume_EffectState*>(s_ac);
    }
    Kelto_EffectVolume_EffectState* MakeFog(const Kelto_Fog_Parameters& x) override { return Note((u32)x.GetStart()); }
    Kelto_EffectVolume_EffectState* MakeFSFX(u32 uHash, f32) override { return Note(uHash); }
    Kelto_EffectVolume_EffectState* MakeHDRBloom(const Kelto_HDR_Settings& x) override { return Note((u32)x.iValue17); }
    Kelto_EffectVolume_EffectState* MakeWeather(u32 uHash) override { return Note(uHash); }
    Kelto_EffectVolume_EffectState* MakeShelter() override { return Note(0); }
    Kelto_EffectVolume_EffectState* MakePFX(u32 uGuid) override { return Note(uGuid); }
};

class EffectVolumeTest : public ObjectiveFixture
{
protected:
    void TearDown() override
    {
        // The maker is static and would outlive the test that set it. Clearing it keeps a later
        // test from calling an object that is gone.
        Kelto_EffectVolume_Effect::SetStateMaker(nullptr);
        ObjectiveFixture::TearDown();
    }
    // Builds a server chunk as version, server part and raw parameters block, then completes the
    // load with PostLoadInitialise. The block goes in byte for byte, so a test can combine any
    // block with any entity version.
    Kelto_ServerEntity_EffectVolume* Load(u32 uGuid, const std::vector<u8>& aucParams, bool bActive, u32 uVersion = 1)
    {
        Kelto_ServerEntity_EffectVolume* px =
            static_cast<Kelto_ServerEntity_EffectVolume*>(Kelto_ServerEntity_EffectVolume::Create(uGuid));
        Read(*px, Bytes([&](Kelto_Chunk_Stream& x) {
            x << uVersion;
            ServerEntityPart(x, bActive, false);
            x.Write((u32)aucParams.size(), aucParams.data());
        }));
        px->PostLoadInitialise();
        return px;
    }
};
} // namespace

TEST(EffectVolumeFalloff, TheDeepestFalloffVolumeDecides)
{
    const Kelto_Quat xIdentity(0, 0, 0, 1);
    // A sphere gives 1 - d^2 / r^2: at distance 1 in radius 2 that is 1 - 1/4 = 0.75, and 0 on the
    // surface. A cuboid gives the height above its bottom face as a share of its full height, so
    // 7.5 of 10 is 0.75. With several volumes the largest result counts, not the sum or the first.
    struct Case
    {
        const char* szName;
        std::vector<Kelto_Volume*> apxVolumes;
        Kelto_Vector_3 xPoint;
        f32 fExpected;
    } axCases[] = {
        {"sphere of radius 2 at 1", {Sphere(Kelto_Vector_3(0, 0, 0), 2)}, Kelto_Vector_3(1, 0, 0), 0.75f},
        {"on the sphere's surface", {Sphere(Kelto_Vector_3(0, 0, 0), 2)}, Kelto_Vector_3(0, 2, 0), 0.0f},
        {"outside every volume", {Sphere(Kelto_Vector_3(0, 0, 0), 2)}, Kelto_Vector_3(5, 0, 0), 0.0f},
        // 30 % up the cuboid, and at 0.6 in the sphere (|p - c|^2 = 1.6 of r^2 = 4).
        {"cuboid at 30 % and sphere at 0.6",
         {new Kelto_Volume_Cuboid(Kelto_Bounding_Box(-5, 5, -5, 5, 0, 10), xIdentity),
          Sphere(Kelto_Vector_3(0, 0, 3 - 1.2649111f), 2)},
         Kelto_Vector_3(0, 0, 3),
         0.6f},
        {"cuboid alone grows from its bottom face",
         {new Kelto_Volume_Cuboid(Kelto_Bounding_Box(-5, 5, -5, 5, 0, 10), xIdentity)},
         Kelto_Vector_3(0, 0, 7.5f),
         0.75f},
        // The cylinder hangs from its top at y 0 down to y -4; the point is above it.
        {"above a cylinder, inside a sphere",
         {new Kelto_Volume_Cylinder(Kelto_Vector_3(0, 0, 0), xIdentity, 3, 4), Sphere(Kelto_Vector_3(0, 1, 0), 2)},
         Kelto_Vector_3(0, 1, 1),
         0.75f},
        {"on a cylinder's axis", {new Kelto_Volume_Cylinder(Kelto_Vector_3(0, 0, 0), xIdentity, 3, 4)},
         Kelto_Vector_3(0, -2, 0), 1.0f},
    };
    // Each case gets fresh parameters, so no falloff volume carries over into the next one.
    for (Case& c : axCases)
    {
        Params x;
        for (Kelto_Volume* px : c.apxVolumes)
            x.GetFalloffVolumeGroup().AddVolume(px);
        EXPECT_NEAR(x.GetFalloffFraction(c.xPoint), c.fExpected, 1e-5f) << c.szName;
    }
}

TEST(EffectVolumeParameters, EveryKindGoesRoundInOrderAndHDRKeepsItsStoredOrder)
{
    Params x;
    x.SetFadeTimes(1.5f, 2.5f);
    x.SetPriority(3);
    AddEveryKind(x);
    x.GetVolumeGroup().AddVolume(Sphere(Kelto_Vector_3(1, 2, 3), 4));
    x.GetFalloffVolumeGroup().AddVolume(Sphere(Kelto_Vector_3(1, 2, 3), 2));
    const std::vector<u8> auc = BlockEffectvolume(x);
    Params xRead;
    // Starts at a value that can't be a correct result, so the 0 below must have been written by
    // the helper.
    u32 uLeft = 99;
    ASSERT_TRUE(ReadBlockEffectvolume(xRead, auc, &uLeft));
    EXPECT_EQ(uLeft, 0u);
    EXPECT_EQ(auc[0], 2) << "written at version 2";
    ASSERT_EQ(xRead.GetNumberOfEffects(), 6u);
    // Follows the order in AddEveryKind. Reading has to keep it, because effects are addressed by
    // index.
    const u32 auHashes[] = {0xABAB24E5u, 0xC9BB4ED6u, 0x85E30304u, 0xB341AEDDu, 0xE4FC33CEu, 0xA27104ABu};
    for (u32 u = 0; u < 6; ++u)
        EXPECT_EQ(xRead.GetEffect(u)->GetTypeHash(), auHashes[u]) << u;
    EXPECT_EQ(xRead.GetFadeInTime(), 1.5f);
    EXPECT_EQ(xRead.GetPriority(), 3u);
    EXPECT_EQ(BlockEffectvolume(xRead), auc);
    // The point is 3.5 from the centre, inside the main sphere of radius 4 but outside the falloff
    // sphere of radius 2. It would fail if the two groups were read in swapped order.
    EXPECT_TRUE(xRead.GetVolumeGroup().ContainsPoint(Kelto_Vector_3(1, 2, 6.5f)));
    // One unit from the centre gives 1 - 1/4 = 0.75 with the falloff sphere. The main sphere would
    // give 1 - 1/16 = 0.9375, so the result shows which group was used.
    EXPECT_NEAR(xRead.GetFalloffFraction(Kelto_Vector_3(2, 2, 3)), 0.75f, 1e-6f);

    // The 14 HDR values as stored: value 1, 5, 6, switch A, 2, 3, 4, 7, switch B, 8, 9, 10, the S32, 11.
    Kelto_EffectVolume_Effect_HDRBloom xHDR;
    Kelto_HDR_Settings& h = xHDR.m_xSettings;
    // Numbers the floats 1 to 7 here, 8 to 10 in the next loop and 11 at the end. After reading,
    // each number tells which field a stored position came from. The two switches get opposite
    // values for the same reason.
    for (u32 u = 0; u < 7; ++u)
        h.afValue5To11[u] = 1.0f + u;
    for (u32 u = 0; u < 3; ++u)
        h.afValue14To16[u] = 8.0f + u;
    h.bValue12 = false;
    h.bValue13 = true;
    h.iValue17 = -3;
    h.fValue18 = 11.0f;
    Kelto_Chunk_Memory_Stream xOut(64, true);
    xHDR.WriteToChunkStream(xOut);
    // Four bytes of kind version, twelve of base block (version, hash, one more value), twelve
    // 4-byte values (eleven floats and the S32) and two one-byte switches make 66.
    ASSERT_EQ(xOut.GetPosition(), 4u + 12 + 12 * 4 + 2);
    Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), xOut.GetBuffer());
    u32 uKindVersion = 0, uBaseVersion = 0, uHash = 0, uExtra = 0;
    f32 af[14] = {};
    // Both start as the opposite of what is expected, so they pass only if the read sets them.
    bool bA = true, bB = false;
    s32 iS32 = 0;
    // Reads in stored order, which is not the order of the fields: 1, 5 and 6 come before 2, 3 and
    // 4. Blocks already stored depend on this sequence, so changing it in the writer would
    // misplace their values.
    xIn >> uKindVersion >> uBaseVersion >> uHash >> uExtra >> af[1] >> af[5] >> af[6] >> bA >> af[2] >> af[3] >> af[4] >>
        af[7] >> bB >> af[8] >> af[9] >> af[10] >> iS32 >> af[11];
    EXPECT_EQ(uKindVersion, 1u);
    EXPECT_EQ(uHash, 0x85E30304u);
    for (u32 u = 1; u <= 11; ++u)
        EXPECT_EQ(af[u], (f32)u) << "value " << u;
    EXPECT_FALSE(bA);
    EXPECT_TRUE(bB);
    EXPECT_EQ(iS32, -3);
}

TEST(EffectVolumeParameters, OlderVersionsAndRefusedBlocks)
{
    Params xSource;
    AddEveryKind(xSource);
    xSource.GetVolumeGroup().AddVolume(Sphere(Kelto_Vector_3(0, 0, 0), 4));
    const std::vector<u8> aucMain = GroupBytes(xSource.GetVolumeGroup());
    std::vector<u8> aucEffects = BlockEffectvolume(xSource);
    // The effects alone: after version, two fade times, priority and count, before the two groups.
    const std::vector<u8> aucFalloff = GroupBytes(xSource.GetFalloffVolumeGroup());
    // Cuts out the bare effect list. The head is 20 bytes: 4 for the version, 8 for the fade
    // times, 4 for the priority and 4 for the count. The falloff group is empty but still takes up
    // bytes, so its size has to come off the end as well.
    aucEffects = std::vector<u8>(aucEffects.begin() + 20, aucEffects.end() - aucFalloff.size() - aucMain.size());

    for (u32 uVersion : {0u, 1u})
    {
        const std::vector<u8> auc = Bytes([&](Kelto_Chunk_Stream& x) {
            x << uVersion << 0.0f << 0.0f << 5u << 6u;
            x.Write((u32)aucEffects.size(), aucEffects.data());
            // Version 1 has one extra u32 between the effects and the main group, and version 0
            // has none. The reader must step over it without using it, or the group after it would
            // be read four bytes off.
            if (uVersion == 1)
                x << 0xDEADu;
            x.Write((u32)aucMain.size(), aucMain.data());
        });
        Params x;
        // Puts a falloff volume in place before the read. If it survived, the fraction at the
        // origin, its centre, would be 1 instead of 0.
        x.GetFalloffVolumeGroup().AddVolume(Sphere(Kelto_Vector_3(0, 0, 0), 9));
        u32 uLeft = 99;
        EXPECT_TRUE(ReadBlockEffectvolume(x, auc, &uLeft)) << uVersion;
        EXPECT_EQ(uLeft, 0u) << uVersion;
        EXPECT_EQ(x.GetNumberOfEffects(), 6u) << uVersion;
        EXPECT_EQ(x.GetFalloffVolumeGroup().GetNumberOfVolumes(), 0u) << "emptied, and no falloff group before 2";
        EXPECT_EQ(x.GetFalloffFraction(Kelto_Vector_3(0, 0, 0)), 0.0f);
        EXPECT_TRUE(x.GetVolumeGroup().ContainsPoint(Kelto_Vector_3(0, 0, 3)));
    }

    // A listed effect is stored as the kind's hash, its kind version, the base block (version,
    // hash, one more value) and then its own data. Reading stops at the first effect that is
    // refused. That effect is not kept, but those read before it are, which uEffectsKept counts.
    struct Refused
    {
        const char* szName;
        std::vector<u8> aucBlock;
        const char* szReport;
        u32 uEffectsKept;
    } axRefused[] = {
        {"version 3", Bytes([&](Kelto_Chunk_Stream& x) { x << 3u << 0.0f << 0.0f << 5u << 0u; }),
         "Unexpected EffectVolume_EntityParameters chunk version", 0},
        // An unknown kind first, then a weather effect whose block must not be read as the unknown's.
        {"unknown kind", Bytes([&](Kelto_Chunk_Stream& x) {
             x << 2u << 0.0f << 0.0f << 5u << 2u << 0x11111111u << 1u << 1u << 0xB341AEDDu << 0u << 7u;
             x << 0xB341AEDDu << 1u << 1u << 0xB341AEDDu << 0u << 7u;
         }),
         "Cannot reach this code! Kelto_EffectVolume_EntityParameters::ReadFromChunkStream.", 0},
        {"more effects than bytes", Bytes([&](Kelto_Chunk_Stream& x) { x << 2u << 0.0f << 0.0f << 5u << 0x40000000u; }),
         "claims 1073741824 effects", 0},
        {"a kind version of 2", Bytes([&](Kelto_Chunk_Stream& x) {
             // The first weather effect is valid and the second has kind version 2, so one effect
             // remains although the read as a whole fails.
             x << 2u << 0.0f << 0.0f << 5u << 2u << 0xB341AEDDu << 1u << 1u << 0xB341AEDDu << 0u << 7u;
             x << 0xB341AEDDu << 2u << 1u << 0xB341AEDDu << 0u << 7u;
         }),
         "Unknown chunk version 2 for streaming Kelto_EffectVolume_Effect_Weather", 1},
        {"a base version of 2", Bytes([&](Kelto_Chunk_Stream& x) {
             // A shelter effect has no kind version of its own: the 2 right after its hash is
             // already the base version, and so the report names the base class.
             x << 2u << 0.0f << 0.0f << 5u << 1u << 0xE4FC33CEu << 2u << 0xE4FC33CEu << 0u;
         }),
         "Unknown chunk version 2 for streaming Kelto_EffectVolume_Effect", 0},
        {"FSFX parameters of version 2", Bytes([&](Kelto_Chunk_Stream& x) {
             // Kind and base version are both 1 here. The 2 comes later, at the start of the
             // nested parameters, which carry a version of their own.
             x << 2u << 0.0f << 0.0f << 5u << 1u << 0xC9BB4ED6u << 1u << 1u << 0xC9BB4ED6u << 0u << 2u << 1u << 0.0f;
         }),
         "Unknown chunk version 2 for Kelto_FSFXTemplate_Parameters", 0},
    };
    for (const Refused& r : axRefused)
    {
        Params x;
        // A new capture for each case, so a report from an earlier block can't satisfy this one.
        Kelto_TestAssertCapture xCapture;
        EXPECT_FALSE(ReadBlockEffectvolume(x, r.aucBlock)) << r.szName;
        EXPECT_TRUE(xCapture.Has(r.szReport)) << r.szName << ": " << xCapture.Text();
        EXPECT_EQ(x.GetNumberOfEffects(), r.uEffectsKept) << r.szName;
    }
}

TEST(EffectVolumeParameters, EffectsMakeTheirStatesAndTheListCanBeEdited)
{
    Params x;
    AddEveryKind(x);
    // Without a maker, creating a state quietly gives null. This has to run before the maker is
    // set below.
    for (u32 u = 0; u < x.GetNumberOfEffects(); ++u)
        EXPECT_EQ(x.GetEffect(u)->CreateState(), nullptr) << "no special effects yet";
    RecordingMaker xMaker;
    Kelto_EffectVolume_Effect::SetStateMaker(&xMaker);
    for (u32 u = 0; u < x.GetNumberOfEffects(); ++u)
        EXPECT_NE(x.GetEffect(u)->CreateState(), nullptr) << u;
    // One value per effect in list order: fog start, template hash, HDR integer, weather hash, 0
    // for shelter and the default GUID 999 of the particle effect.
    EXPECT_EQ(xMaker.m_auMade, (std::vector<u32>{3, 0x1234, 9, 0xBEEF, 0, 999}));
    xMaker.m_bFail = true;
    {
        Kelto_TestAssertCapture xCapture;
        EXPECT_EQ(x.GetEffect(2)->CreateState(), nullptr);
        EXPECT_TRUE(xCapture.Has("Failed to allocate memory for EffectState_HDRBloom"));
    }
    // This test does not use the fixture that resets the maker, so it has to do so itself before
    // xMaker goes out of scope.
    Kelto_EffectVolume_Effect::SetStateMaker(nullptr);

    // Removal closes the gap: with the fog gone, the FSFX effect moves from index 1 to 0.
    x.RemoveEffect(0);
    EXPECT_EQ(x.GetNumberOfEffects(), 5u);
    EXPECT_EQ(x.GetEffect(0)->GetTypeHash(), Kelto_EffectVolume_Effect_FSFX::TYPE_HASH);
    Kelto_TestAssertCapture xCapture;
    // With five effects left, index 5 is one past the end. Removing and getting each report it
    // once, which makes the count of 2, and the list stays as it is.
    x.RemoveEffect(5);
    EXPECT_EQ(x.GetEffect(5), nullptr);
    EXPECT_EQ(xCapture.Count(), 2u);
    EXPECT_EQ(x.GetNumberOfEffects(), 5u);
    while (x.GetNumberOfEffects() > 0)
        x.RemoveEffect(0);
    // An empty list leaves the 20-byte head and the two groups, which are both empty and therefore
    // equal in size.
    EXPECT_EQ(BlockEffectvolume(x).size(), 20u + 2 * GroupBytes(x.GetVolumeGroup()).size());
}

TEST(EffectVolumeParameters, ParticleEffectsNamedByAVolumeAreListedWhileItHoldsThem)
{
    // There is no leading kind hash as in a list entry, because the effect reads its own block
    // directly: kind version, base version, base hash, one more value and the GUID.
    const std::vector<u8> auc = Bytes([&](Kelto_Chunk_Stream& x) { x << 1u << 1u << 0xA27104ABu << 0u << 6960u; });
    EXPECT_FALSE(Kelto_EffectVolume_Effect_PFX::IsControlledByEffectVolume(6960));
    {
        Kelto_EffectVolume_Effect_PFX x;
        EXPECT_EQ(x.GetEntityGuid(), 999u);
        Kelto_Chunk_Memory_Stream xStream((u32)auc.size(), (const void*)auc.data());
        ASSERT_TRUE(x.ReadFromChunkStream(xStream));
        EXPECT_TRUE(Kelto_EffectVolume_Effect_PFX::IsControlledByEffectVolume(6960));
        // Reading lists the GUID from the block, and the default of 999 that the effect held
        // before is not listed.
        EXPECT_FALSE(Kelto_EffectVolume_Effect_PFX::IsControlledByEffectVolume(999));
    }
    // The effect has gone out of scope, and its destruction must have taken the GUID off the list.
    EXPECT_FALSE(Kelto_EffectVolume_Effect_PFX::IsControlledByEffectVolume(6960));
}

TEST_F(EffectVolumeTest, ClientsHoldTheVolumeExactlyWhileItIsActive)
{
    Params xSource;
    AddEveryKind(xSource);
    xSource.GetVolumeGroup().AddVolume(Sphere(Kelto_Vector_3(0, 0, 0), 4));
    const std::vector<u8> aucParams = BlockEffectvolume(xSource);
    Kelto_ServerEntity_EffectVolume* pxServer = Load(VOLUME, aucParams, false);
    EXPECT_FALSE(pxServer->IsInUpdatableList());
    EXPECT_TRUE(pxServer->IsWrittenToEntityChunk());
    Pass();
    EXPECT_EQ(Kelto_ClientEntity_EffectVolume::FindByGUID(VOLUME), nullptr) << "inactive: not on the clients";

    // The second round shows that switching off leaves nothing behind that would keep the client
    // volume from being created again under the same GUID.
    for (u32 uRound = 0; uRound < 2; ++uRound)
    {
        Kelto_TestAssertCapture xCapture;
        pxServer->SetActive(true);
        Pass();
        Kelto_ClientEntity_EffectVolume* pxClient = Kelto_ClientEntity_EffectVolume::FindByGUID(VOLUME);
        ASSERT_NE(pxClient, nullptr) << uRound;
        EXPECT_EQ(BlockEffectvolume(pxClient->GetParameters()), aucParams) << "the same parameters";
        // The create message must end exactly where the parameters end, or the client would report
        // the rest.
        EXPECT_FALSE(xCapture.Has("bytes unread")) << xCapture.Text();
        pxServer->SetActive(false);
        Pass();
        EXPECT_EQ(Kelto_ClientEntity_EffectVolume::FindByGUID(VOLUME), nullptr) << uRound;
    }

    // The create message carries exactly the parameters block.
    new RecordingClient(KeltoEntityClass_EffectVolume, VOLUME + 1);
    Kelto_ServerEntity_EffectVolume* pxOther = Load(VOLUME + 1, aucParams, false);
    // Drops whatever loading may have recorded, so the single message counted below is the one
    // sent by the next call.
    ReceivedMessages().clear();
    pxOther->SendCreateMessage(KELTO_GUID_UNREGISTERED, true);
    std::vector<Received> ax = TakeReceived(KELTO_MSG_CLIENTCREATE);
    ASSERT_EQ(ax.size(), 1u);
    EXPECT_EQ(ax[0].aucData, aucParams);

    // The chunk goes round; a newer version is refused.
    const std::vector<u8> aucChunk = Bytes([&](Kelto_Chunk_Stream& x) { pxServer->WriteToChunkStream(x); });
    Kelto_ServerEntity_EffectVolume* pxCopy = Load(VOLUME + 2, aucParams, true, 0);
    EXPECT_EQ(pxCopy->GetNumberOfEffects(), 6u) << "version 0 reads like 1";
    Kelto_ServerEntity_EffectVolume* pxAgain =
        static_cast<Kelto_ServerEntity_EffectVolume*>(Kelto_ServerEntity_EffectVolume::Create(VOLUME + 3));
    Read(*pxAgain, aucChunk);
    // Comparing the rewritten chunk covers the server part and the parameters together.
    EXPECT_EQ(Bytes([&](Kelto_Chunk_Stream& x) { pxAgain->WriteToChunkStream(x); }), aucChunk);
    Kelto_TestAssertCapture xCapture;
    // The block itself is valid here, so the count of 0 shows that the entity's version is checked
    // before the parameters are read.
    Kelto_ServerEntity_EffectVolume* pxNewer = Load(VOLUME + 4, aucParams, true, 2);
    EXPECT_TRUE(xCapture.Has("Unknown chunk version 2 for Server EffectVolume entity"));
    EXPECT_EQ(pxNewer->GetNumberOfEffects(), 0u);
}

TEST_F(EffectVolumeTest, AddEffectMakesKnownKindsOnly)
{
    Kelto_ServerEntity_EffectVolume* px = Load(VOLUME, BlockEffectvolume(Params()), true);
    Kelto_EffectVolume_Effect* pxEffect = px->AddEffect(0x85E30304u);
    ASSERT_NE(pxEffect, nullptr);
    EXPECT_EQ(px->GetNumberOfEffects(), 1u);
    // The cast relies on AddEffect having picked the class from the hash, 0x85E30304 being the HDR
    // bloom kind. The settings must already hold their defaults, because nothing is read into them
    // here.
    const Kelto_HDR_Settings& h = static_cast<Kelto_EffectVolume_Effect_HDRBloom*>(pxEffect)->m_xSettings;
    EXPECT_EQ(h.afMeteringRect[0], -0.9f);
    EXPECT_EQ(h.afValue5To11[0], 0.18f);
    EXPECT_EQ(h.afValue5To11[4], 3.0f);
    EXPECT_EQ(h.iValue17, 6);
    EXPECT_EQ(h.fValue18, 0.85f);
    Kelto_TestAssertCapture xCapture;
    // An unknown hash gives null and a report, and no empty entry is added to the list.
    EXPECT_EQ(px->AddEffect(0x12345678u), nullptr);
    EXPECT_TRUE(xCapture.Has("Unknown type of effect to add in Kelto_ServerEntity_EffectVolume::AddEffect."));
    EXPECT_EQ(px->GetNumberOfEffects(), 1u);
    px->RemoveEffect(0);
    EXPECT_EQ(px->GetNumberOfEffects(), 0u);
}

TEST_F(EffectVolumeTest, ClientCreationRefusesOtherMessagesAndReportsUnreadBytes)
{
    Kelto_TestAssertCapture xCapture;
    EXPECT_EQ(Kelto_ClientEntity_EffectVolume::CreateFromCreateMessage(nullptr), nullptr);
    EXPECT_TRUE(xCapture.Has("No message to create from!"));
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(KELTO_MSG_CLIENTUPDATE, 0, KeltoEntityClass_EffectVolume);
    EXPECT_EQ(Kelto_ClientEntity_EffectVolume::CreateFromCreateMessage(pxMessage), nullptr);
    // The refused message still belongs to the caller, so the test frees it.
    Kelto_Network::FreeMessage(pxMessage);
    EXPECT_TRUE(xCapture.Has("can only create from create message"));

    std::vector<u8> auc = BlockEffectvolume(Params());
    // Three bytes after a complete block. They are reported, but what was read before them is
    // valid, so the client entity is still created.
    auc.resize(auc.size() + 3, 0);
    Kelto_ClientEntity_EffectVolume* px =
        CreateClient<Kelto_ClientEntity_EffectVolume>(VOLUME, KeltoEntityClass_EffectVolume, auc);
    ASSERT_NE(px, nullptr) << "the volume stays with what was read";
    EXPECT_TRUE(xCapture.Has("3 bytes unread")) << xCapture.Text();
}

TEST(EffectVolumeParameters, AnEffectWhoseBaseBlockNamesAnotherHashStillReadsBackAsItsKind)
{
    // A weather effect whose base block stores 0x404 as its type hash.
    const std::vector<u8> auc = Bytes([&](Kelto_Chunk_Stream& x) {
        // The weather hash after the count picks the class to create, and the 0x404 after the two
        // versions is the hash inside the base block.
        x << 2u << 0.0f << 0.0f << 5u << 1u << 0xB341AEDDu << 1u << 1u << 0x404u << 0u << 0xBEEFu;
        Kelto_VolumeGroup xEmpty;
        // Two empty groups, main and falloff, because version 2 expects both even when they hold
        // no volumes.
        xEmpty.Write(x, false);
        xEmpty.Write(x, false);
    });
    Params x;
    ASSERT_TRUE(ReadBlockEffectvolume(x, auc));
    EXPECT_EQ(x.GetEffect(0)->GetTypeHash(), 0x404u) << "kept as stored";
    // The writer must take the listed hash from the effect's class, not from GetTypeHash.
    // Otherwise the list would name 0x404, and reading it back would stop at an unknown kind.
    EXPECT_EQ(BlockEffectvolume(x), auc) << "the list names the kind, the base block keeps what it held";
    Params xAgain;
    ASSERT_TRUE(ReadBlockEffectvolume(xAgain, BlockEffectvolume(x)));
    EXPECT_EQ(static_cast<Kelto_EffectVolume_Effect_Weather*>(xAgain.GetEffect(0))->m_uWeatherHash, 0xBEEFu);
}
