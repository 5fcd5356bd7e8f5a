/*
 * Tests the lookup of material responses by hash, with its fallback to a default response,
 * override maps, polygon flags driven by animation frames, and the level reset. Responses are
 * created first, changed through their fields and then announced with NotifyResponseChanged, after
 * which Update refreshes the flags. Mark divides the permanent set from the responses of a level,
 * and Reset(false) returns to that point. The system is static, so the fixture starts and stops it
 * around each test and keeps ResponseAnimationsDouble installed in between.
 */
#include "kelto/independent/core/kelto_materialresponse_system.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "kelto/independent/core/kelto_textureanimation_frames.h"
#include "support/kelto_test_asserts.h"

namespace
{

// Some tests look for these values as text in reports, so changing MR_A or MR_MAP means changing
// the expected messages too.
const u32 MR_A = 0x51A79DE0u;
const u32 MR_B = 0x51A79DE1u;
const u32 MR_C = 0x51A79DE2u;
const u32 MR_ANIMATION = 0x51A79DE3u;
const u32 MR_MAP = 0x51A79DE4u;

// Texture animations by hash with their current set and clear masks, and one owner's
// surface override.
class ResponseAnimationsDouble : public Kelto_TextureAnimation_Frames
{
public:
    // Each pair holds the bits to set first and the bits to clear second.
    std::map<u32, std::pair<u32, u32>> m_xMasks;
    const Kelto_TextureAnimation_OwnerState* m_pxOwner = nullptr;
    Kelto_TextureAnimation_SurfaceOverride m_xOverride;

    bool GetFrameTextures(u32, const Kelto_TextureAnimation_OwnerState*, s32[2]) override { return false; }
    bool GetFrameFlagMasks(u32 uHash, const Kelto_TextureAnimation_OwnerState*, u32& ruSet, u32& ruClear) override
    {
        auto it = m_xMasks.find(uHash);
        if (it == m_xMasks.end())
            return false;
        ruSet = it->second.first;
        ruClear = it->second.second;
        return true;
    }
    const Kelto_TextureAnimation_SurfaceOverride* GetSurfaceOverride(const Kelto_TextureAnimation_OwnerState* pxOwner) override
    {
        // The owner is matched by address and never read through, so any distinct pointer can play
        // the owner.
        return pxOwner == m_pxOwner ? &m_xOverride : nullptr;
    }
};

class MaterialResponseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Kelto_MaterialResponse_System::Initialise();
        // The double is a member of the fixture, so it outlives the whole test and is still valid
        // when TearDown takes it out.
        Kelto_TextureAnimation_Frames::Install(&m_xAnimations);
    }
    void TearDown() override
    {
        Kelto_TextureAnimation_Frames::Install(nullptr);
        Kelto_MaterialResponse_System::Shutdown();
    }
    // Gives null if the hash already exists and drops the existing response, so tests that need
    // that one call CreateMaterialResponse themselves. Fields written afterwards are not
    // announced; a test that sets an animation hash has to call NotifyResponseChanged.
    static Kelto_MaterialResponse* Create(u32 uHash, u32 uLink = 0)
    {
        Kelto_MaterialResponse* pxExisting = nullptr;
        Kelto_MaterialResponse* pxResponse = Kelto_MaterialResponse_System::CreateMaterialResponse(uHash, &pxExisting);
        if (pxResponse)
            pxResponse->m_uBlueprintHash = uLink;
        return pxResponse;
    }
    ResponseAnimationsDouble m_xAnimations;
};

TEST_F(MaterialResponseTest, UnknownHashesAndHashZeroGiveTheDefault)
{
    Kelto_MaterialResponse* pxDefault = Create(KELTO_MATERIAL_RESPONSE_DEFAULT, 0x111);
    Kelto_MaterialResponse* pxA = Create(MR_A, 0x222);
    ASSERT_TRUE(pxDefault && pxA);
    EXPECT_EQ(Kelto_MaterialResponse_System::GetMaterialResponse(MR_A, true), pxA);
    EXPECT_EQ(Kelto_MaterialResponse_System::GetMaterialResponse(MR_C, true), pxDefault);
    EXPECT_EQ(Kelto_MaterialResponse_System::GetMaterialResponse(0, false), pxDefault);
    EXPECT_EQ(Talmor_GetMaterialResponseLink(Kelto_MaterialResponse_System::GetMaterialResponse(MR_A, true)), 0x222u);
    // A missing response has link 0, the same as one created without a link.
    EXPECT_EQ(Talmor_GetMaterialResponseLink(nullptr), 0u);

    // A response keyed 0 is never reached: hash 0 is the cached default.
    Kelto_MaterialResponse* pxZero = Create(0);
    ASSERT_NE(pxZero, nullptr);
    EXPECT_EQ(Kelto_MaterialResponse_System::GetMaterialResponse(0, true), pxDefault);

    // Creating an existing hash hands back the existing response.
    Kelto_MaterialResponse* pxExisting = nullptr;
    EXPECT_EQ(Kelto_MaterialResponse_System::CreateMaterialResponse(MR_A, &pxExisting), nullptr);
    EXPECT_EQ(pxExisting, pxA);
}

TEST_F(MaterialResponseTest, WithoutTheDefaultAnUnknownHashIsReportedAndGivesNull)
{
    // One ordinary response exists, so the nulls below come from the missing default and not from
    // an empty system.
    Create(MR_A);
    Kelto_TestAssertCapture xReports;
    EXPECT_EQ(Kelto_MaterialResponse_System::GetMaterialResponse(MR_B, true), nullptr);
    EXPECT_EQ(Kelto_MaterialResponse_System::GetMaterialResponse(0, true), nullptr);
    EXPECT_TRUE(xReports.Has("Cannot find either specified material OR default-material"));
    EXPECT_NE(Kelto_MaterialResponse_System::GetMaterialResponse(MR_A, true), nullptr);
}

TEST_F(MaterialResponseTest, TheCurrentOverrideMapSwapsMaterialsOnlyWhenConverting)
{
    Kelto_MaterialResponse* pxDefault = Create(KELTO_MATERIAL_RESPONSE_DEFAULT);
    Kelto_MaterialResponse* pxA = Create(MR_A);
    Kelto_MaterialResponse* pxB = Create(MR_B);
    Kelto_MaterialResponse* pxC = Create(MR_C);
    Kelto_MaterialResponseOverrideMap* pxMap = Kelto_MaterialResponse_System::CreateOverrideMap(MR_MAP, 2);
    ASSERT_NE(pxMap, nullptr);
    // AddOverride returns the new entry with its replacement still to be filled in.
    pxMap->AddOverride(MR_A)->m_uReplacementHash = MR_B;
    Kelto_MaterialResponse_System::SetCurrentOverrideMap(MR_MAP);
    EXPECT_EQ(Kelto_MaterialResponse_System::GetMaterialResponse(MR_A, true), pxB);
    EXPECT_EQ(Kelto_MaterialResponse_System::GetMaterialResponse(MR_A, false), pxA);
    // MR_C has no entry and the map has no default override yet, so it stays itself.
    EXPECT_EQ(Kelto_MaterialResponse_System::GetMaterialResponse(MR_C, true), pxC);

    // A default override catches every material without an entry.
    pxMap->CreateDefaultOverride()->m_uReplacementHash = MR_C;
    EXPECT_EQ(Kelto_MaterialResponse_System::GetMaterialResponse(MR_B, true), pxC);
    EXPECT_EQ(Kelto_MaterialResponse_System::GetMaterialResponse(0, true), pxC);
    // The entry wins over the default override, and replacement happens once: MR_A becomes MR_B
    // and is not turned into MR_C, although a direct lookup of MR_B now is.
    EXPECT_EQ(Kelto_MaterialResponse_System::GetMaterialResponse(MR_A, true), pxB);
    Kelto_TestAssertCapture xReports;
    EXPECT_EQ(pxMap->CreateDefaultOverride(), nullptr);
    EXPECT_TRUE(xReports.Has("cannot create a second one."));
    EXPECT_EQ(pxMap->AddOverride(MR_A), nullptr);
    EXPECT_TRUE(xReports.Has("Attemping to create duplicate material response override (hash ID 0x51A79DE0)"));
    // A second map under a taken hash is refused whatever its size.
    EXPECT_EQ(Kelto_MaterialResponse_System::CreateOverrideMap(MR_MAP, 3), nullptr);
    EXPECT_TRUE(xReports.Has("Failed to create material-response override-map for hash ID 0x51A79DE4. Duplicate?"));

    // The game's frame step ends the map's effect.
    Kelto_MaterialResponse_System::ResetCurrentOverrideMap();
    // Only the selection ends here; the map itself remains, so it can be made current again by its
    // hash.
    EXPECT_EQ(Kelto_MaterialResponse_System::GetMaterialResponse(MR_A, true), pxA);

    // Deleting the current map clears it.
    Kelto_MaterialResponse_System::SetCurrentOverrideMap(MR_MAP);
    EXPECT_TRUE(Kelto_MaterialResponse_System::DeleteOverrideMap(MR_MAP));
    // Without this, the system would go on using a map that has been deleted.
    EXPECT_EQ(Kelto_MaterialResponse_System::GetCurrentOverrideMap(), nullptr);
    EXPECT_EQ(Kelto_MaterialResponse_System::GetMaterialResponse(MR_A, true), pxA);
    EXPECT_EQ(Kelto_MaterialResponse_System::GetMaterialResponse(0, true), pxDefault);
    EXPECT_FALSE(Kelto_MaterialResponse_System::DeleteOverrideMap(MR_MAP));
    EXPECT_TRUE(xReports.Has("Failed to delete material-response override-map for hash-ID 51A79DE4"));
}

TEST_F(MaterialResponseTest, OverrideMapsHaveTheLargestPowerOfTwoBinsNotAboveTheCount)
{
    // A count is rounded down to a power of two, so 5 gives 4 and 1000 gives 512, and a count of 0
    // still gets one bin.
    const std::pair<u32, u32> axCases[] = {{0, 1}, {1, 1}, {2, 2}, {5, 4}, {8, 8}, {1000, 512}};
    // Starts clear of the hashes used elsewhere and steps by one, since a repeated hash would be
    // refused.
    u32 uHash = 0x51A79DF0u;
    for (const auto& x : axCases)
    {
        Kelto_MaterialResponseOverrideMap* pxMap = Kelto_MaterialResponse_System::CreateOverrideMap(uHash++, x.first);
        ASSERT_NE(pxMap, nullptr);
        EXPECT_EQ(pxMap->GetBinCount(), x.second) << x.first;
    }
}

TEST_F(MaterialResponseTest, PolygonFlagsFollowTheAnimatedFrameFromTheNextUpdate)
{
    Create(KELTO_MATERIAL_RESPONSE_DEFAULT);
    Kelto_MaterialResponse* pxStill = Create(MR_A);
    pxStill->m_uPolygonMode = 2;
    // Announced after the field is written, so that the system sees the new value.
    Kelto_MaterialResponse_System::NotifyResponseChanged(pxStill);
    Kelto_MaterialResponse* pxAnimated = Create(MR_B);
    pxAnimated->m_uTextureAnimationHash = MR_ANIMATION;
    Kelto_MaterialResponse_System::NotifyResponseChanged(pxAnimated);
    m_xAnimations.m_xMasks[MR_ANIMATION] = {0x400000, 0};
    // The flags are cached: until Update runs, the frame's bits do not show.
    EXPECT_EQ(Kelto_MaterialResponse_System::GetPolygonFlags(MR_B), 0);

    Kelto_MaterialResponse_System::Update();
    // Polygon flags come from animation alone. The still response is hidden by its mode of 2 but
    // its flags stay 0, and it is not counted as animated.
    EXPECT_EQ(Kelto_MaterialResponse_System::GetPolygonFlags(MR_A), 0);
    EXPECT_TRUE(pxStill->IsHidden());
    EXPECT_EQ(Kelto_MaterialResponse_System::GetPolygonFlags(MR_B), 0x28);
    EXPECT_EQ(Kelto_MaterialResponse_System::GetNumAnimated(), 1u);

    struct Case
    {
        u32 uSet, uClear;
        u16 uFlags;
    };
    // Each set bit contributes its own flags: 0x80000 gives 0x02, 0x200000 gives 0x04 and 0x400000
    // gives 0x28. Clearing wins over setting, so 0x680000 without 0x200000 leaves 0x480000, which
    // gives 0x28 | 0x02 = 0x2A.
    const Case axCases[] = {
        {0x80000, 0, 0x02}, {0x200000, 0, 0x04}, {0x600000, 0, 0x2C}, {0x680000, 0x200000, 0x2A}, {0, 0, 0},
    };
    for (const Case& x : axCases)
    {
        m_xAnimations.m_xMasks[MR_ANIMATION] = {x.uSet, x.uClear};
        Kelto_MaterialResponse_System::Update();
        EXPECT_EQ(Kelto_MaterialResponse_System::GetPolygonFlags(MR_B), x.uFlags) << std::hex << x.uSet;
    }
    // There is no Update after this change. The tests on the response itself read the frame
    // directly and see the new bits at once, unlike the cached polygon flags.
    m_xAnimations.m_xMasks[MR_ANIMATION] = {0x80000, 0};
    EXPECT_TRUE(pxAnimated->IsHidden());
    EXPECT_TRUE(pxAnimated->IsModeOne());
    EXPECT_TRUE(pxAnimated->TestAnimationFlags(0x80000));
    EXPECT_FALSE(pxAnimated->TestAnimationFlags(0x400000));
    // An animation the library does not know gives no bits.
    m_xAnimations.m_xMasks.clear();
    Kelto_MaterialResponse_System::Update();
    EXPECT_EQ(Kelto_MaterialResponse_System::GetPolygonFlags(MR_B), 0);
    EXPECT_FALSE(pxAnimated->IsHidden());
}

TEST_F(MaterialResponseTest, ALevelResetKeepsThePermanentSetAndItsAnimationsGoOn)
{
    Kelto_MaterialResponse* pxDefault = Create(KELTO_MATERIAL_RESPONSE_DEFAULT);
    Kelto_MaterialResponse* pxPermanent = Create(MR_A);
    pxPermanent->m_uTextureAnimationHash = MR_ANIMATION;
    Kelto_MaterialResponse_System::NotifyResponseChanged(pxPermanent);
    // The index base is the number of responses at the mark, so it is 0 until Mark is called and
    // then 2.
    EXPECT_EQ(Kelto_MaterialResponse_System::GetIndexBase(), 0);
    Kelto_MaterialResponse_System::Mark();
    EXPECT_TRUE(Kelto_MaterialResponse_System::IsMarked());
    EXPECT_EQ(Kelto_MaterialResponse_System::GetNumResponsesAtMark(), 2u);
    EXPECT_EQ(Kelto_MaterialResponse_System::GetIndexBase(), 2);

    Kelto_MaterialResponse* pxLevel = Create(MR_B);
    // Responses made after Mark belong to the level, and those made before it do not; this flag
    // decides what Reset(false) drops.
    ASSERT_TRUE(pxLevel->m_bLevelSpecific);
    EXPECT_FALSE(pxPermanent->m_bLevelSpecific);
    // Both responses share one animation, so a reset has to drop the level's one from the animated
    // set without losing the permanent one.
    pxLevel->m_uTextureAnimationHash = MR_ANIMATION;
    Kelto_MaterialResponse_System::NotifyResponseChanged(pxLevel);
    m_xAnimations.m_xMasks[MR_ANIMATION] = {0x200000, 0};
    Kelto_MaterialResponse_System::Update();
    EXPECT_EQ(Kelto_MaterialResponse_System::GetPolygonFlags(MR_B), 0x04);
    Kelto_MaterialResponse_System::CreateOverrideMap(MR_MAP, 1);
    Kelto_MaterialResponse_System::SetCurrentOverrideMap(MR_MAP);

    Kelto_MaterialResponse_System::Reset(false);
    EXPECT_EQ(Kelto_MaterialResponse_System::GetNumResponses(), 2u);
    EXPECT_EQ(Kelto_MaterialResponse_System::GetMaterialResponse(MR_A, false), pxPermanent);
    // The hash is unknown again and falls back to the default, and its cached polygon flags must
    // be gone too.
    EXPECT_EQ(Kelto_MaterialResponse_System::GetMaterialResponse(MR_B, false), pxDefault);
    EXPECT_EQ(Kelto_MaterialResponse_System::GetMaterialResponse(0, false), pxDefault);
    EXPECT_EQ(Kelto_MaterialResponse_System::GetPolygonFlags(MR_B), 0);
    // The level reset deselects the current map but keeps it, so it can still be found by its
    // hash.
    EXPECT_EQ(Kelto_MaterialResponse_System::GetCurrentOverrideMapHash(), 0u);
    EXPECT_NE(Kelto_MaterialResponse_System::FindOverrideMap(MR_MAP), nullptr);

    // The permanent animated response refreshes from the next Update, with no new chunk read.
    m_xAnimations.m_xMasks[MR_ANIMATION] = {0x400000, 0};
    Kelto_MaterialResponse_System::Update();
    EXPECT_EQ(Kelto_MaterialResponse_System::GetPolygonFlags(MR_A), 0x28);
    // Only the permanent response is left in the animated set; a level entry still there would
    // refer to a removed response.
    EXPECT_EQ(Kelto_MaterialResponse_System::GetNumAnimated(), 1u);

    // Everything goes with the all flag, override maps too.
    Kelto_TestAssertCapture xReports;
    Kelto_MaterialResponse_System::Reset(true);
    EXPECT_EQ(xReports.Count(), 0u);
    EXPECT_EQ(Kelto_MaterialResponse_System::GetNumResponses(), 0u);
    EXPECT_EQ(Kelto_MaterialResponse_System::FindOverrideMap(MR_MAP), nullptr);
    EXPECT_EQ(Kelto_MaterialResponse_System::GetPolygonFlags(MR_A), 0);
}

// Far more materials than a level holds, so the lookups outgrow their first table twice; hashes
// spread and hashes that differ only in their high bits alike. A level reset rebuilds the lookups
// from the permanent set, which keeps its responses and its polygon flags with no Update.
TEST_F(MaterialResponseTest, ThousandsOfMaterialsAreFoundWithTheirFlagsBeforeAndAfterALevelReset)
{
    Kelto_MaterialResponse* pxDefault = Create(KELTO_MATERIAL_RESPONSE_DEFAULT);
    // Odd numbers give close hashes and even ones differ only from bit 19 up: 1 gives 0x1001 and 2
    // gives 0x100007. With u below 5500 the shift loses no bits, so no two hashes are equal and no
    // create is refused.
    const auto fnHash = [](u32 u) { return (u & 1) ? 0x1000u + u : (u << 19) | 0x7u; };
    const u32 uPermanent = 3000, uLevel = 2500;
    std::vector<Kelto_MaterialResponse*> apx;
    for (u32 u = 0; u < uPermanent + uLevel; ++u)
    {
        // Marked just before number 3000 is created, so 0 to 2999 and the default are permanent
        // and the remaining 2500 belong to the level.
        if (u == uPermanent)
            Kelto_MaterialResponse_System::Mark();
        Kelto_MaterialResponse* px = Create(fnHash(u), u + 1);
        ASSERT_NE(px, nullptr) << u;
        // Every seventh response is animated, so the flag lookup must tell animated from still
        // ones across both kinds of hash.
        if (u % 7 == 0)
        {
            px->m_uTextureAnimationHash = MR_ANIMATION;
            Kelto_MaterialResponse_System::NotifyResponseChanged(px);
        }
        apx.push_back(px);
    }
    m_xAnimations.m_xMasks[MR_ANIMATION] = {0x200000, 0};
    Kelto_MaterialResponse_System::Update();
    // The first uKept responses must be found at their original addresses and the others must give
    // the default. The pointers kept for dropped responses are never compared or followed, because
    // bKept selects pxDefault for them.
    const auto fnCheck = [&](u32 uKept) {
        for (u32 u = 0; u < uPermanent + uLevel; ++u)
        {
            const bool bKept = u < uKept;
            Kelto_MaterialResponse* px = Kelto_MaterialResponse_System::GetMaterialResponse(fnHash(u), false);
            ASSERT_EQ(px, bKept ? apx[u] : pxDefault) << u;
            ASSERT_EQ(Kelto_MaterialResponse_System::GetPolygonFlags(fnHash(u)), bKept && u % 7 == 0 ? 0x04 : 0) << u;
        }
        // 0x0FFF lies just below the smallest odd hash, 0x1001, and does not end in the even
        // pattern, so nothing was created under it.
        EXPECT_EQ(Kelto_MaterialResponse_System::GetMaterialResponse(0x0FFFu, false), pxDefault);
        // The extra one is the default response.
        EXPECT_EQ(Kelto_MaterialResponse_System::GetNumResponses(), uKept + 1);
    };
    fnCheck(uPermanent + uLevel);
    Kelto_MaterialResponse_System::Reset(false);
    // No Update comes between the reset and this check, so the flags of the permanent set must
    // survive the rebuild by themselves.
    fnCheck(uPermanent);
    // A level's materials come back after the reset.
    EXPECT_NE(Create(fnHash(uPermanent)), nullptr);
    EXPECT_NE(Kelto_MaterialResponse_System::GetMaterialResponse(fnHash(uPermanent), false), pxDefault);
}

TEST_F(MaterialResponseTest, SurfaceParamsTakeAnEnabledOwnerOverride)
{
    Kelto_MaterialResponse* pxResponse = Create(MR_A);
    pxResponse->m_fScalar0 = 0.5f;
    pxResponse->m_fScalar1 = 0.75f;
    pxResponse->m_xColour0 = Kelto_RGBA(0.1f, 0.2f, 0.3f, 0.4f);
    // The address is only a token for the double to compare; no owner state exists behind it.
    const Kelto_TextureAnimation_OwnerState* pxOwner = reinterpret_cast<const Kelto_TextureAnimation_OwnerState*>(&m_xAnimations);
    m_xAnimations.m_pxOwner = pxOwner;
    m_xAnimations.m_xOverride.m_fValue1 = 2.0f;
    m_xAnimations.m_xOverride.m_fValue2 = 3.0f;
    m_xAnimations.m_xOverride.m_xColour = Kelto_RGBA(1.0f, 0.0f, 0.0f, 1.0f);

    f32 f1 = 0.0f;
    f32 f2 = 0.0f;
    Kelto_RGBA xColour;
    // Switched off, the owner's override is not taken.
    pxResponse->GetSurfaceParams(pxOwner, f1, f2, xColour);
    EXPECT_EQ(f1, 0.5f);
    EXPECT_EQ(f2, 0.75f);
    EXPECT_EQ(xColour.b, 0.3f);
    m_xAnimations.m_xOverride.m_ucEnabled = 1;
    pxResponse->GetSurfaceParams(pxOwner, f1, f2, xColour);
    EXPECT_EQ(f1, 2.0f);
    EXPECT_EQ(f2, 3.0f);
    EXPECT_EQ(xColour.r, 1.0f);
    // Without an owner, a frame that clears bit 0 takes the first value away.
    pxResponse->m_uTextureAnimationHash = MR_ANIMATION;
    m_xAnimations.m_xMasks[MR_ANIMATION] = {0, 1};
    // A null owner does not match the one registered above, so the values come from the response
    // and its animation frame. Only the first is zeroed; the second keeps its 0.75.
    pxResponse->GetSurfaceParams(nullptr, f1, f2, xColour);
    EXPECT_EQ(f1, 0.0f);
    EXPECT_EQ(f2, 0.75f);
}

TEST_F(MaterialResponseTest, ShaderHashesNeedTheirTerminator)
{
    Kelto_MaterialResponse* pxA = Create(MR_A);
    Kelto_MaterialResponse* pxB = Create(MR_B);
    // Both hashes carry the terminator bits, without which combining them is reported.
    pxA->m_uPartialShaderHash = uKELTO_MRPS_HASH_BITMASK_TERMINATOR | 0x100000ull;
    pxB->m_uPartialShaderHash = uKELTO_MRPS_HASH_BITMASK_TERMINATOR | 0x3ull;
    Kelto_TestAssertCapture xReports;
    // The 0x100000 of pxA is kept, the 0x3 of pxB appears one bit higher as 0x6, and 0x10000000
    // comes from neither input.
    EXPECT_EQ(Kelto_MaterialResponse_System::CombineShaderHashes(pxA, pxB, true),
              uKELTO_MRPS_HASH_BITMASK_TERMINATOR | 0x100000ull | 0x6ull | 0x10000000ull);
    EXPECT_EQ(xReports.Count(), 0u);
    // 0x5 has no terminator, so combining reports it, with the last argument false as well.
    pxB->m_uPartialShaderHash = 0x5ull;
    Kelto_MaterialResponse_System::CombineShaderHashes(pxA, pxB, false);
    EXPECT_TRUE(xReports.Has("Invalid 64bit shader HashID"));
    // The field starts at bit 14: 0x4000 counts as set, 0x3FFF does not, and clearing it takes
    // 0xC000 out of 0xFFFF.
    EXPECT_TRUE(Kelto_MaterialResponse_System::IsShaderFieldSet(0x4000ull));
    EXPECT_FALSE(Kelto_MaterialResponse_System::IsShaderFieldSet(0x3FFFull));
    EXPECT_EQ(Kelto_MaterialResponse_System::ClearShaderField(0xFFFFull), 0x3FFFull);
}

TEST_F(MaterialResponseTest, TheTintCallbackSeesTheTintIndex)
{
    Kelto_MaterialResponse* pxResponse = Create(MR_A);
    pxResponse->m_uColourCallbackID = 7;
    Kelto_RGBA xColour;
    // With no callback installed, the tint has red 1 and alpha 0.
    pxResponse->GetTintColour(nullptr, xColour);
    EXPECT_EQ(xColour.r, 1.0f);
    EXPECT_EQ(xColour.a, 0.0f);
    // The callback writes the index it receives into green, so the 7 read back is the response's
    // m_uColourCallbackID.
    Kelto_MaterialResponse_System::SetTintCallback([](const void*, u32 uIndex, Kelto_RGBA& rxColour) {
        rxColour.g = static_cast<f32>(uIndex);
    });
    pxResponse->GetTintColour(nullptr, xColour);
    EXPECT_EQ(xColour.g, 7.0f);
    // The callback belongs to the system rather than to the fixture, so it is taken out here and
    // cannot reach a later test.
    Kelto_MaterialResponse_System::SetTintCallback(nullptr);
}

} // namespace
