// Hierarchy animations built in code: packed rotations, compressed key frames, bone sampling
// with and without a cache, root motion and the skin-scale factor.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "kelto/independent/animation/kelto_hierarchyanim.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "support/kelto_test_asserts.h"

namespace
{

// One uncompressed key. fTime is a fraction of the animation from 0 to 1, not seconds, so the same
// keys serve whatever duration a query passes.
struct HierarchyAnimKey
{
    f32 fTime;
    Kelto_Vector_3 xPosition;
    Kelto_Quat xRotation;
};

// The constructor takes x, y, z, w, so the 1 for no rotation comes last.
const Kelto_Quat HIERARCHYANIM_IDENTITY(0.0f, 0.0f, 0.0f, 1.0f);

// One track per key list; the last list is the root track when bRoot is set.
std::unique_ptr<Kelto_HierarchyAnim> MakeHierarchyAnim(const std::vector<std::vector<HierarchyAnimKey>>& axTracks,
                                                       bool bRoot = false, std::vector<bool> abConstant = {})
{
    std::unique_ptr<Kelto_HierarchyAnim> pxAnim(new Kelto_HierarchyAnim());
    pxAnim->SetName("built");
    // The bone count leaves out the root track. Two lists with bRoot set make one bone, and the
    // root track then sits at index 1, right after the bones.
    EXPECT_TRUE(pxAnim->Initialise((s32)axTracks.size() - (bRoot ? 1 : 0), 1.0f, bRoot));
    for (size_t t = 0; t < axTracks.size(); ++t)
    {
        // abConstant may be shorter than the list of tracks; tracks beyond its end are not
        // constant.
        const bool bConstant = t < abConstant.size() && abConstant[t];
        EXPECT_TRUE(pxAnim->GetBoneAnim((s32)t)->Initialise((s32)axTracks[t].size(), bConstant));
        for (size_t k = 0; k < axTracks[t].size(); ++k)
            pxAnim->SetKeyFrame(axTracks[t][k].xPosition, axTracks[t][k].xRotation, axTracks[t][k].fTime, (s32)k, (s32)t);
    }
    // Compression has to come last, since it packs the keys as they stand at this moment; a key
    // changed afterwards reaches the packed data through a remake.
    EXPECT_TRUE(pxAnim->MakeCompressedKeyFrames());
    return pxAnim;
}

// A quaternion holds the sine and cosine of half the angle: a turn of 0.5 gives y = sin(0.25),
// about 0.247.
Kelto_Quat HierarchyAnimTurnY(f32 fAngle)
{
    return Kelto_Quat(0.0f, std::sin(fAngle * 0.5f), 0.0f, std::cos(fAngle * 0.5f));
}

// Position and turn follow the index of the key, not its time: key u lies at x = 4u and is turned
// by 0.5u radians. Five evenly spaced keys therefore end at x = 16, which makes x equal to 16
// times the sampled time.
std::vector<HierarchyAnimKey> HierarchyAnimLine(const std::vector<f32>& afTimes)
{
    std::vector<HierarchyAnimKey> ax;
    for (size_t u = 0; u < afTimes.size(); ++u)
        ax.push_back({afTimes[u], Kelto_Vector_3(4.0f * (f32)u, 0.0f, 0.0f), HierarchyAnimTurnY(0.5f * (f32)u)});
    return ax;
}

} // namespace

TEST(HierarchyAnimPacking, RotationsPackAndUnpack)
{
    const f32 h = 0.5f;
    const struct
    {
        Kelto_Quat xIn;
        u32 uCode;
        Kelto_Quat xBack;
        // The dropped component is not stored and has to be rebuilt from the other three, so it
        // gathers their rounding errors. Hence the wider tolerance for the case whose components
        // fall between two steps.
        f32 fTolerance;
    } axCases[] = {
        {HIERARCHYANIM_IDENTITY, 0, HIERARCHYANIM_IDENTITY, 1e-4f},
        // Equal magnitudes: x (L = 0) is dropped, code 1; 0.5 lies between two 10-bit steps.
        {Kelto_Quat(h, h, h, h), 1, Kelto_Quat(h, h, h, h), 2e-3f},
        // A negative largest component: the same rotation comes back with it positive.
        {Kelto_Quat(0.0f, 0.0f, -1.0f, 0.0f), 3, Kelto_Quat(0.0f, 0.0f, 1.0f, 0.0f), 1e-4f},
    };
    for (const auto& c : axCases)
    {
        const u32 uBits = Kelto_HierarchyAnim_PackRotation(c.xIn);
        // The low two bits name the dropped component. In these cases w gives 0, x gives 1 and z
        // gives 3.
        EXPECT_EQ(uBits & 3u, c.uCode);
        Kelto_Quat q;
        q.Unpak(uBits);
        EXPECT_NEAR(q.x, c.xBack.x, c.fTolerance);
        EXPECT_NEAR(q.y, c.xBack.y, c.fTolerance);
        EXPECT_NEAR(q.z, c.xBack.z, c.fTolerance);
        EXPECT_NEAR(q.w, c.xBack.w, c.fTolerance);
    }
    const u32 uIdentity = Kelto_HierarchyAnim_PackRotation(HIERARCHYANIM_IDENTITY);
    // The three kept components take 10 bits each, starting at bits 22, 12 and 2. A component of 0
    // is stored as 511, near the middle of 0 to 1023, rather than as 0.
    EXPECT_EQ((uIdentity >> 22) & 0x3FFu, 511u);
    EXPECT_EQ((uIdentity >> 12) & 0x3FFu, 511u);
    EXPECT_EQ((uIdentity >> 2) & 0x3FFu, 511u);
    Kelto_TestAssertCapture xReports;
    // Length 2: rebuilding the dropped component relies on unit length, so the input is reported.
    Kelto_HierarchyAnim_PackRotation(Kelto_Quat(0.0f, 0.0f, 0.0f, 2.0f));
    EXPECT_TRUE(xReports.Has("Quat must be normalised"));
}

TEST(HierarchyAnimKeyFrames, CompressedLayoutOfTracks)
{
    auto pxAnim = MakeHierarchyAnim({HierarchyAnimLine({0.0f, 0.5f, 1.0f}), {}, HierarchyAnimLine({0.0f, 1.0f})}, false,
                                    {false, false, true});
    // Track 0 has three keys, track 1 none and track 2 two, which makes 5 key frames. Positions
    // are counted apart: track 2 is constant and stores one for both its keys, so there are 3 + 0
    // + 1 = 4.
    EXPECT_EQ(pxAnim->m_uTotalNumberOfCompressedKeyFrames, 5u);
    EXPECT_EQ(pxAnim->m_uTotalNumberOfCompressedBoneOffsets, 4u);
    EXPECT_EQ(pxAnim->m_axTracks[0].m_uFirstKeyFrameIndex, 0);
    EXPECT_EQ(pxAnim->m_axTracks[0].m_uNumberOfBoneOffsets, 3);
    EXPECT_EQ(pxAnim->m_axTracks[1].m_uNumberOfKeyFrames, 0);
    // Tracks lie one after another in the shared arrays, and an empty track takes no room: track 2
    // starts right after the three keys of track 0.
    EXPECT_EQ(pxAnim->m_axTracks[2].m_uFirstKeyFrameIndex, 3);
    EXPECT_EQ(pxAnim->m_axTracks[2].m_uFirstBoneOffsetIndex, 3);
    EXPECT_EQ(pxAnim->m_axTracks[2].m_uNumberOfBoneOffsets, 1);
    // Times are stored in 16 bits: 0.5 * 65535 = 32767.5, which is cut to 32767 rather than
    // rounded up.
    EXPECT_EQ(pxAnim->m_auKeyTimes[1], 32767);
    Kelto_Vector_3 p;
    // Index 1 is valid but its track has no keys, so sampling declines. Index 3 lies past the
    // three tracks and is reported as well.
    EXPECT_FALSE(pxAnim->SampleBone(1, 0.5f, &p, nullptr, nullptr));
    {
        Kelto_TestAssertCapture xReports;
        EXPECT_FALSE(pxAnim->SampleBone(3, 0.5f, &p, nullptr, nullptr));
        EXPECT_TRUE(xReports.Has("Invalid bone index"));
    }

    // Remaking after a value changed; a changed count is refused.
    pxAnim->BoneAnims[0].Positions[0] = Kelto_Vector_3(9.0f, 0.0f, 0.0f);
    EXPECT_TRUE(pxAnim->RemakeCompressedKeyFrames());
    EXPECT_EQ(pxAnim->GetBoneOffset(0, 0).x, 9.0f);
    // Track 1 now has two keys where the built layout holds none.
    pxAnim->BoneAnims[1].Initialise(2, false);
    // This capture lives to the end of the test, so it also takes the report of the second full
    // build.
    Kelto_TestAssertCapture xReports;
    EXPECT_FALSE(pxAnim->RemakeCompressedKeyFrames());
    EXPECT_TRUE(xReports.Has("only works if the number of key frames hasn't changed"));
    EXPECT_EQ(pxAnim->m_uTotalNumberOfCompressedKeyFrames, 5u);

    // Building again frees the old arrays and sizes them anew (ASan sees any leak).
    EXPECT_TRUE(pxAnim->MakeCompressedKeyFrames());
    EXPECT_TRUE(xReports.Has("already has compressed keyframes"));
    // The full build counts the keys again: 3 + 2 + 2 = 7, and track 2 moves from 3 to 3 + 2 = 5.
    EXPECT_EQ(pxAnim->m_uTotalNumberOfCompressedKeyFrames, 7u);
    EXPECT_EQ(pxAnim->m_axTracks[2].m_uFirstKeyFrameIndex, 5);
}

TEST(HierarchyAnimKeyFrames, BuildsPastSixteenBitIndexesAreRefused)
{
    const struct
    {
        // One entry per track, giving its number of keys.
        std::vector<s32> aiKeys;
        const char* szReport;
    } axCases[] = {
        {{65536}, "too many keyframes"},
        // Each track fits, but the third would start beyond 16-bit indexes.
        {{40000, 30000, 10}, "too many anim frames in anim 'big'"},
        // The totals pass the limit with the last track.
        {{40000, 30000}, "too many anim frames in anim 'big'"},
    };
    for (const auto& c : axCases)
    {
        Kelto_HierarchyAnim xAnim;
        xAnim.SetName("big");
        xAnim.Initialise((s32)c.aiKeys.size(), 1.0f, false);
        // The keys are sized but not filled, since the refusal depends on the counts alone. 65536
        // is one more than 16 bits can hold, and 40000 + 30000 = 70000 is past the limit as the
        // sum of two tracks that each fit.
        for (size_t t = 0; t < c.aiKeys.size(); ++t)
            xAnim.GetBoneAnim((s32)t)->Initialise(c.aiKeys[t], false);
        Kelto_TestAssertCapture xReports;
        EXPECT_FALSE(xAnim.MakeCompressedKeyFrames());
        EXPECT_TRUE(xReports.Has(c.szReport)) << c.szReport;
        // A refused build must leave nothing half made: samplers would otherwise take the arrays
        // it had begun as a finished set.
        EXPECT_FALSE(xAnim.HasCompressedKeyFrames());
        EXPECT_TRUE(xAnim.m_auRotationKeys.empty());
        EXPECT_TRUE(xAnim.m_axTracks.empty());
    }
}

TEST(HierarchyAnimSampling, KeyIntervalsWithAndWithoutACache)
{
    {
        // Two keys span the whole animation whatever their times.
        auto pxAnim = MakeHierarchyAnim({HierarchyAnimLine({0.2f, 0.8f})});
        Kelto_Vector_3 p;
        Kelto_Quat q;
        ASSERT_TRUE(pxAnim->SampleBone(0, 0.25f, &p, &q, nullptr));
        // A quarter of the way from 0 to 4 is 1. Going by the stored times would give (0.25 - 0.2)
        // / 0.6 * 4, about 0.33.
        EXPECT_NEAR(p.x, 1.0f, 1e-5f);
        Kelto_HierarchyAnim_BoneCache xCache;
        // The cached path needs the same special case for two keys, and the rotation output may be
        // left null.
        ASSERT_TRUE(pxAnim->SampleBone(0, 0.25f, &p, nullptr, &xCache));
        EXPECT_NEAR(p.x, 1.0f, 1e-5f);
    }
    auto pxAnim = MakeHierarchyAnim({HierarchyAnimLine({0.0f, 0.25f, 0.5f, 0.75f, 1.0f})});
    {
        // A time on a key starts the interval there.
        const f32 fOnKey = pxAnim->GetKeyFrameTime(0, 2);
        Kelto_Vector_3 p;
        // The time comes from the stored key rather than from the literal 0.5. Storing rounds 0.5
        // down slightly, so sampling at 0.5 would land just past the key and miss the exact 8.
        ASSERT_TRUE(pxAnim->SampleBone(0, fOnKey, &p, nullptr, nullptr));
        EXPECT_EQ(p.x, 8.0f);
    }
    // One cache serves all the steps below, so each search starts from the interval that the
    // previous step left behind.
    Kelto_HierarchyAnim_BoneCache xCache;
    const struct
    {
        f32 fTime;
        // Index of the key that starts the interval. The steps stay in an interval (0.1 to 0.2),
        // move on by one (0.2 to 0.3), fall back to the start (0.95 to 0.1) and skip ahead by
        // several (0.1 to 0.9).
        s32 iKeyA;
    } axSteps[] = {{0.1f, 0}, {0.2f, 0}, {0.3f, 1}, {0.6f, 2}, {0.8f, 3}, {0.95f, 3}, {0.1f, 0}, {0.9f, 3}};
    for (const auto& s : axSteps)
    {
        Kelto_Vector_3 pCached, pSearched;
        Kelto_Quat qCached, qSearched;
        ASSERT_TRUE(pxAnim->SampleBone(0, s.fTime, &pCached, &qCached, &xCache));
        // The search without a cache holds no state from earlier steps, so it serves as the
        // reference for the cached result.
        ASSERT_TRUE(pxAnim->SampleBone(0, s.fTime, &pSearched, &qSearched, nullptr));
        EXPECT_EQ(xCache.m_iKeyIndexA, s.iKeyA) << s.fTime;
        // The keys lie on a straight line, so 0.3 gives 4.8; the tolerance leaves room for the
        // rounding of stored times.
        EXPECT_NEAR(pCached.x, 16.0f * s.fTime, 1e-3f) << s.fTime;
        EXPECT_NEAR(pCached.x, pSearched.x, 1e-5f);
        EXPECT_NEAR(qCached.y, qSearched.y, 1e-5f);
        EXPECT_NEAR(qCached.w, qSearched.w, 1e-5f);
    }
}

TEST(HierarchyAnimSampling, KeysAtOneTimeGiveTheEarlierKeyNotNaN)
{
    // The last two keys share time 1: the interval between them has zero length.
    std::vector<HierarchyAnimKey> axKeys = HierarchyAnimLine({0.0f, 1.0f, 1.0f});
    auto pxAnim = MakeHierarchyAnim({axKeys, HierarchyAnimLine({0.0f, 0.5f, 1.0f, 1.0f})}, true);
    // Null and a fresh cache take the two ways of finding the interval, and both have to cope with
    // its zero length.
    for (Kelto_HierarchyAnim_BoneCache* pxCache : {(Kelto_HierarchyAnim_BoneCache*)nullptr, new Kelto_HierarchyAnim_BoneCache()})
    {
        Kelto_Vector_3 p;
        Kelto_Quat q;
        ASSERT_TRUE(pxAnim->SampleBone(0, 1.0f, &p, &q, pxCache));
        // Keys 1 and 2 lie at x = 4 and x = 8, both at time 1. Dividing by the gap between them
        // would be 0 / 0, so the earlier key's 4 is expected.
        EXPECT_EQ(p.x, 4.0f);
        EXPECT_FALSE(std::isnan(q.x) || std::isnan(q.y) || std::isnan(q.z) || std::isnan(q.w));
        EXPECT_NEAR(q.y, HierarchyAnimTurnY(0.5f).y, 1e-3f);
        // Deleting the null pointer of the first pass does nothing.
        delete pxCache;
    }
    // At the end the root queries take the last interval, of zero length: zero, not infinite.
    Kelto_Vector_3 v;
    // The last two root keys are 4 units apart at the same time, so a plain division would be 4 /
    // 0.
    ASSERT_TRUE(pxAnim->GetRootVelocity(nullptr, 1.0f, 1.0f, &v, false, false));
    EXPECT_TRUE(std::isfinite(v.x));
    EXPECT_EQ(v.x, 0.0f);
    Kelto_Vector_3 a;
    // Starts at -1, so that a speed left unwritten cannot pass for the expected 0.
    f32 fSpeed = -1.0f;
    ASSERT_TRUE(pxAnim->GetRootAngularVelocity(1.0f, 1.0f, &a, &fSpeed, false, false));
    EXPECT_EQ(fSpeed, 0.0f);
}

TEST(HierarchyAnimRootMotion, VelocitiesTransformsAndTheirFlags)
{
    auto pxAnim = MakeHierarchyAnim({HierarchyAnimLine({0.0f, 1.0f}), HierarchyAnimLine({0.0f, 0.5f, 1.0f})}, true);
    EXPECT_EQ(pxAnim->GetRootBoneIndex(), 1);
    Kelto_Vector_3 v(7.0f, 7.0f, 7.0f);
    // The third argument is the duration in seconds. With 0 there is no speed to give, and the 7s
    // show that the output stays untouched when the query declines.
    EXPECT_FALSE(pxAnim->GetRootVelocity(nullptr, 0.5f, 0.0f, &v, false, false));
    EXPECT_EQ(v.x, 7.0f);
    EXPECT_EQ(v.y, 7.0f);
    // 4 units over half of a 2 s animation: 4 per second; reversed and mirrored both negate x.
    const struct
    {
        bool bMirror, bReverse;
        f32 fX;
    } axCases[] = {{false, false, 4.0f}, {true, false, -4.0f}, {false, true, -4.0f}, {true, true, 4.0f}};
    for (const auto& c : axCases)
    {
        // Mirroring and reversing each change the sign, so with both set the velocity is back to
        // +4.
        ASSERT_TRUE(pxAnim->GetRootVelocity(nullptr, 0.25f, 2.0f, &v, c.bMirror, c.bReverse));
        EXPECT_NEAR(v.x, c.fX, 1e-3f);
    }
    Kelto_Vector_3 xAxis;
    f32 fSpeed = 0.0f;
    ASSERT_TRUE(pxAnim->GetRootAngularVelocity(0.25f, 2.0f, &xAxis, &fSpeed, false, false));
    // Half a radian about y over one second.
    EXPECT_NEAR(std::fabs(fSpeed), 0.5f, 5e-3f);
    // A turn about y and the opposite turn about -y are the same rotation, so speed and axis are
    // compared without their signs.
    EXPECT_NEAR(std::fabs(xAxis.y), 1.0f, 1e-3f);
    Kelto_Vector_3 p;
    Kelto_Quat q;
    ASSERT_TRUE(pxAnim->GetRootTransform(nullptr, 0.75f, &p, &q, true));
    // 0.75 lies half way between the root keys at x = 4 and x = 8, giving 6, which mirroring
    // negates. The turn there is half way from 0.5 to 1 radian, 0.75, and its y component changes
    // sign too.
    EXPECT_NEAR(p.x, -6.0f, 1e-3f);
    EXPECT_NEAR(q.y, -HierarchyAnimTurnY(0.75f).y, 2e-3f);
    // No root track: every root query declines.
    auto pxNoRoot = MakeHierarchyAnim({HierarchyAnimLine({0.0f, 1.0f})});
    EXPECT_FALSE(pxNoRoot->GetRootPosition(nullptr, 0.5f, &p, false));
    EXPECT_FALSE(pxNoRoot->GetRootVelocity(nullptr, 0.5f, 1.0f, &v, false, false));
    // Without a root track the query declines, here with a null output as well.
    EXPECT_FALSE(pxNoRoot->GetRootPosition(nullptr, 0.5f, nullptr, false));
}

TEST(HierarchyAnimRootMotion, SkinScaleAndReferenceBone)
{
    Kelto_Hierarchy xSkin;
    xSkin.Initialise(0, 2);
    // The rest offsets have lengths 4 for bone 1 and 3 for bone 0. The scale is the skin's length
    // divided by the animation's length for the same bone.
    xSkin.GetSkeleton().m_axRestPose[1] = Kelto_Hierarchy_RestPose{{0.0f, 4.0f, 0.0f}, {0, 0, 0, 1}};
    xSkin.GetSkeleton().m_axRestPose[0] = Kelto_Hierarchy_RestPose{{3.0f, 0.0f, 0.0f}, {0, 0, 0, 1}};
    const struct
    {
        std::vector<f32> afLengths;
        s32 iBones;
        u32 uReference;
        // Worked from the table: 4 / 2 = 2 with bone 1, 3 / 0.2 = 15 and 3 / 0.05 = 60 with bone
        // 0. A reference length of 0.005 would give 600, so it falls back to 1.
        f32 fScale;
    } axCases[] = {
        {{0.05f, 2.0f}, 2, 1, 2.0f},   // short root bone: bone 1 is the reference
        {{0.2f, 2.0f}, 2, 0, 15.0f},   // root bone long enough: bone 0
        {{0.05f, 0.01f}, 2, 0, 60.0f}, // bone 1 shorter than bone 0
        {{0.05f, 2.0f}, 1, 0, 60.0f},  // one bone only
        {{0.005f}, 1, 0, 1.0f},        // reference length too small
        {{}, 2, 0, 1.0f},              // no reference lengths
    };
    for (const auto& c : axCases)
    {
        Kelto_HierarchyAnim xAnim;
        xAnim.m_iNumberOfBones = c.iBones;
        xAnim.m_afBoneLengths = c.afLengths;
        // The choice depends on both the bone count and the lengths, so this has to run after the
        // two are set.
        xAnim.UpdateReferenceBone();
        EXPECT_EQ(xAnim.m_uReferenceTrack, c.uReference);
        EXPECT_NEAR(xAnim.GetSkinScale(&xSkin), c.fScale, 1e-4f);
        EXPECT_EQ(xAnim.GetSkinScale(nullptr), 1.0f);
    }
    // A reference bone the skin does not have scales by 1.
    Kelto_Hierarchy xSmall;
    xSmall.Initialise(0, 1);
    Kelto_HierarchyAnim xAnim;
    xAnim.m_iNumberOfBones = 2;
    xAnim.m_afBoneLengths = {0.05f, 2.0f};
    xAnim.UpdateReferenceBone();
    // The reference is bone 1, but this skin has bone 0 alone.
    EXPECT_EQ(xAnim.GetSkinScale(&xSmall), 1.0f);
}

TEST(HierarchyAnimEvents, RangesAndSoundDefinitions)
{
    Kelto_HierarchyAnim xAnim;
    xAnim.m_axFlagRanges = {{0x1, 0.1f, 0.2f, 6}, {0x6, 0.3f, 0.4f, 6}, {0x4, 0.5f, 0.6f, 6}};
    f32 f = -1.0f;
    // The first range in the list that shares a bit with the mask wins: 0x6 contains 0x4, so the
    // answer is 0.3 and not the 0.5 of the exact match further on.
    EXPECT_TRUE(xAnim.FindEventRangeStart(0x4, f));
    EXPECT_EQ(f, 0.3f);
    // One shared bit is enough: 0x5 meets 0x1 in the first range, although that range lacks 0x4.
    EXPECT_TRUE(xAnim.FindEventRangeEnd(0x5, f));
    EXPECT_EQ(f, 0.2f);
    EXPECT_FALSE(xAnim.FindEventRangeStart(0x8, f));
    Kelto_Hierarchy_SoundDefinition x;
    x.m_iSoundID = -3;
    xAnim.m_axSoundDefinitions = {x};
    EXPECT_NE(xAnim.FindSoundDefn(-3), nullptr);
    // Identifiers are signed and compared with their sign, so 3 does not find -3.
    EXPECT_EQ(xAnim.FindSoundDefn(3), nullptr);
}

TEST(HierarchyAnimSampling, LoadedTracksPointingPastTheirArraysReadNothingOutside)
{
    // The loaded form: no uncompressed keys, a track whose first key lies beyond the arrays.
    Kelto_HierarchyAnim xAnim;
    xAnim.m_iNumberOfBones = 1;
    // Makes the second track the root track, which the two velocity queries at the end read.
    xAnim.m_bExtraTrack = true;
    xAnim.m_axTracks = {Kelto_HierarchyAnim_TrackKeys{3, 60000, 3, 60000}, Kelto_HierarchyAnim_TrackKeys{2, 900, 2, 900}};
    xAnim.m_auRotationKeys = {0, 0};
    xAnim.m_auKeyTimes = {0, 65535};
    // Three floats make one position, so the six here are two offsets, matching the totals below;
    // the tracks claim to start at 60000 and 900.
    xAnim.m_afPositionKeys = {1, 2, 3, 4, 5, 6};
    xAnim.m_uTotalNumberOfCompressedKeyFrames = 2;
    xAnim.m_uTotalNumberOfCompressedBoneOffsets = 2;
    Kelto_Vector_3 p;
    Kelto_Quat q;
    Kelto_HierarchyAnim_BoneCache xCache;
    // The track says it has keys, so sampling answers true. The values are not checked, because
    // they have no meaning; what matters is that no index leaves the arrays.
    EXPECT_TRUE(xAnim.SampleBone(0, 0.5f, &p, &q, nullptr));
    EXPECT_TRUE(xAnim.SampleBone(0, 0.5f, &p, &q, &xCache));
    Kelto_Vector_3 xAxis;
    f32 fSpeed = 0.0f;
    // The two root queries differ on such a track: the angular one declines, while the linear one
    // still answers.
    EXPECT_FALSE(xAnim.GetRootAngularVelocity(0.5f, 1.0f, &xAxis, &fSpeed, false, false));
    EXPECT_TRUE(xAnim.GetRootVelocity(nullptr, 0.5f, 1.0f, &p, false, false));
}

namespace
{

// Comparing bytes is stricter than ==: it tells 0 from -0 and accepts a NaN that has the same
// bits. Copying into plain arrays first keeps anything else in the vector type out of the
// comparison.
bool HierarchyAnimSameBits(const Kelto_Vector_3& a, const Kelto_Vector_3& b)
{
    const f32 af[3] = {a.x, a.y, a.z}, bf[3] = {b.x, b.y, b.z};
    return std::memcmp(af, bf, sizeof(af)) == 0;
}

bool HierarchyAnimSameBits(const Kelto_Quat& a, const Kelto_Quat& b)
{
    const f32 af[4] = {a.x, a.y, a.z, a.w}, bf[4] = {b.x, b.y, b.z, b.w};
    return std::memcmp(af, bf, sizeof(af)) == 0;
}

} // namespace

TEST(HierarchyAnimSampling, AllTracksInOnePassMatchBoneByBoneBitForBit)
{
    // Tracks of every shape: many uneven keys turning far between keys, two keys, one key, none,
    // a constant position, and two keys at one time.
    std::vector<HierarchyAnimKey> axMany;
    // The first and last keys are held at 0 and 1; those between move by at most 0.3 of a step, so
    // their order is kept. The large turns make stored signs change: key 6 has w = cos(2.7), about
    // -0.9, which packing turns positive, so keys 5 and 6 come back with opposite signs.
    for (s32 k = 0; k < 9; ++k)
        axMany.push_back({k == 0 ? 0.0f : (k == 8 ? 1.0f : (k + 0.3f * std::sin(3.0f * k)) / 8.0f),
                          Kelto_Vector_3(0.3f * k, std::cos(0.7f * k), -0.1f * k), HierarchyAnimTurnY(0.9f * k)});
    std::vector<HierarchyAnimKey> axEqualTimes = HierarchyAnimLine({0.0f, 0.5f, 0.5f, 1.0f});
    const std::vector<std::vector<HierarchyAnimKey>> axTracks = {
        axMany, HierarchyAnimLine({0.0f, 1.0f}), HierarchyAnimLine({0.3f}), {}, axMany, axEqualTimes, axMany};
    auto pxAnim = MakeHierarchyAnim(axTracks, true, {false, false, false, false, true, false, false});
    // The size includes the root track: six bones and the root make 7.
    const s32 iTracks = pxAnim->GetBoneArraySize();
    ASSERT_EQ(iTracks, 7);

    // Forward steps, a repeat, a jump on, times going backwards, a time on a stored key, the
    // last key, and a loop wrap back to the start.
    const f32 fOnKey = pxAnim->GetKeyFrameTime(0, 3);
    const f32 afTimes[] = {0.0f,  0.016f, 0.033f, 0.033f, 0.05f, 0.4f,   0.2f,  fOnKey, 0.61f,
                           0.58f, 0.97f,  1.0f,   1.0f,   0.01f, 0.125f, 0.5f, 0.999f, 0.0f};
    // Each way of sampling keeps its own caches across all times, so a cache that went wrong at
    // one time can show up at the next. The pass from track 1 reuses caches that the pass from
    // track 0 has just brought to the same time.
    std::vector<Kelto_HierarchyAnim_BoneCache> axOnePass((size_t)iTracks), axByBone((size_t)iTracks);
    for (size_t uTime = 0; uTime < sizeof(afTimes) / sizeof(afTimes[0]); ++uTime)
    {
        const f32 t = afTimes[uTime];
        // A sub-range too, as a controller asks for bones from 1.
        for (s32 iFirst : {0, 1})
        {
            const u32 uCount = (u32)(iTracks - iFirst);
            // The outputs are filled with -9 on both sides. For the track without keys the
            // comparison then shows that both ways leave the outputs alike.
            std::vector<Kelto_Vector_3> axPositions(uCount, Kelto_Vector_3(-9.0f, -9.0f, -9.0f));
            std::vector<Kelto_Quat> axRotations(uCount, Kelto_Quat(-9.0f, -9.0f, -9.0f, -9.0f));
            // A vector of bool has no plain bool array to hand over, so an allocated array is
            // used.
            std::unique_ptr<bool[]> abWritten(new bool[uCount]);
            pxAnim->SampleBones(iFirst, uCount, t, axPositions.data(), axRotations.data(), abWritten.get(),
                                &axOnePass[(size_t)iFirst]);
            for (u32 u = 0; u < uCount; ++u)
            {
                // Outputs count from the start of the range, caches from track 0, so the two need
                // different indexes when the range starts at 1.
                const s32 iTrack = iFirst + (s32)u;
                Kelto_Vector_3 xPosition(-9.0f, -9.0f, -9.0f);
                Kelto_Quat xRotation(-9.0f, -9.0f, -9.0f, -9.0f);
                const bool bWritten =
                    pxAnim->SampleBone(iTrack, t, &xPosition, &xRotation, &axByBone[(size_t)iTrack]);
                SCOPED_TRACE(::testing::Message() << "time " << t << " first " << iFirst << " track " << iTrack);
                ASSERT_EQ(abWritten[u], bWritten);
                EXPECT_TRUE(HierarchyAnimSameBits(axPositions[u], xPosition));
                EXPECT_TRUE(HierarchyAnimSameBits(axRotations[u], xRotation));
                // A wrong key index could still give the right sample at this time and mislead the
                // search at the next, so it is compared too.
                EXPECT_EQ(axOnePass[(size_t)iTrack].m_iKeyIndexA, axByBone[(size_t)iTrack].m_iKeyIndexA);
            }
        }
    }
    // A range reaching past the tracks is reported and samples the tracks that exist.
    Kelto_Vector_3 axPositions[2];
    Kelto_Quat axRotations[2];
    // Both start true, so the false expected for the second entry shows that the call clears it
    // for a track that does not exist.
    bool abWritten[2] = {true, true};
    Kelto_HierarchyAnim_BoneCache axCaches[2];
    {
        Kelto_TestAssertCapture xReports;
        // Starting at track 6 with a count of 2 asks for tracks 6 and 7, and 6 is the last.
        pxAnim->SampleBones(iTracks - 1, 2, 0.5f, axPositions, axRotations, abWritten, axCaches);
        EXPECT_TRUE(xReports.Has("Invalid bone index"));
    }
    EXPECT_TRUE(abWritten[0]);
    EXPECT_FALSE(abWritten[1]);
}
