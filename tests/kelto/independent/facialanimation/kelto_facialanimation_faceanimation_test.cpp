/*
 * Reads and writes face animations as byte records, then evaluates their tracks over time. A face
 * animation holds a duration, one track of weight and balance for each muscle group and, if
 * switched on, seven eye-parameter tracks. The record tests compare against a filled animation to
 * see what a read replaced or left alone. The evaluation tests pass in arrays that already hold
 * values, because Evaluate merges its result into them by magnitude instead of overwriting them;
 * the starting values are therefore part of each expected result.
 */
#include "kelto/independent/facialanimation/kelto_facialanimation_faceanimation.h"

#include <gtest/gtest.h>

#include "tests/kelto/independent/facialanimation/kelto_facialanimation_test_support.h"
#include "tests/support/kelto_test_asserts.h"

namespace FacialFaceAnimTest
{
// A track record of version 1 with (time, weight, balance) keys.
Kelto_TestBytes& Track(Kelto_TestBytes& x, std::vector<Kelto_FacialAnimation_MuscleGroupKey> axKeys)
{
    x.U32(1).U32(static_cast<u32>(axKeys.size()));
    for (const auto& k : axKeys)
        x.F32(k.m_fTime).F32(k.m_fWeight).F32(k.m_fBalance);
    return x;
}

// One track with a single key, 16 bytes in all: version, key count, time and value.
Kelto_TestBytes& EyeTrack(Kelto_TestBytes& x, f32 fTime, f32 fValue)
{
    return x.U32(1).U32(1).F32(fTime).F32(fValue);
}

// Two tracks and seven eye tracks whose values tell them apart.
void FillAnimation(Kelto_FacialAnimation_FaceAnimation& rxAnim)
{
    rxAnim.SetDuration(2.0f);
    // The tracks are created here and the eye tracks by the switch further down; both steps come
    // before the calls that fetch a track to fill it.
    rxAnim.SetNumMuscleGroupAnimations(2);
    const Kelto_FacialAnimation_MuscleGroupKey axKeys[] = {{0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, -1.0f}};
    rxAnim.GetMuscleGroupAnimation(0)->SetKeys(axKeys, 2);
    // Only the second key, so this track starts at 1 s and differs from the first in its number of
    // keys.
    rxAnim.GetMuscleGroupAnimation(1)->SetKeys(axKeys + 1, 1);
    rxAnim.SetHasEyeParamAnimations(true);
    for (u32 j = 0; j < KELTO_FACIALANIMATION_EYE_NUMPARAM; ++j)
    {
        const Kelto_FacialAnimation_EyeParamKey axEye[] = {{0.0f, 0.1f * static_cast<f32>(j)}, {1.5f, -0.5f}};
        // Odd tracks get two keys and even ones a single key. The count then tells neighbouring
        // tracks apart even where the values would not.
        rxAnim.GetEyeParamAnimation(j)->SetKeys(axEye, j % 2 ? 2 : 1);
    }
}
} // namespace FacialFaceAnimTest

using namespace FacialFaceAnimTest;

TEST(FacialAnimationFaceAnimRecords, VersionTwoWithEyeTracksRoundTrips)
{
    Kelto_FacialAnimation_FaceAnimation xAnim;
    FillAnimation(xAnim);
    const std::vector<u8> auBytes = Kelto_FacialTest_Write(xAnim);
    Kelto_TestAssertCapture xAsserts;
    Kelto_FacialAnimation_FaceAnimation xRead;
    Kelto_FacialTest_Read(xRead, auBytes);
    EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();
    EXPECT_FLOAT_EQ(xRead.GetDuration(), 2.0f);
    ASSERT_EQ(xRead.GetNumMuscleGroupAnimations(), 2u);
    ASSERT_EQ(xRead.GetMuscleGroupAnimation(0)->GetNumKeys(), 2u);
    EXPECT_FLOAT_EQ(xRead.GetMuscleGroupAnimation(0)->GetKeys()[1].m_fBalance, -1.0f);
    EXPECT_EQ(xRead.GetMuscleGroupAnimation(1)->GetNumKeys(), 1u);
    ASSERT_TRUE(xRead.HasEyeParamAnimations());
    for (u32 j = 0; j < KELTO_FACIALANIMATION_EYE_NUMPARAM; ++j)
    {
        const Kelto_FacialAnimation_EyeParamAnimation* px = xRead.GetEyeParamAnimation(j);
        ASSERT_EQ(px->GetNumKeys(), j % 2 ? 2u : 1u) << j;
        EXPECT_FLOAT_EQ(px->GetKeys()[0].m_fValue, 0.1f * static_cast<f32>(j));
    }
    // Written again, the same bytes: nothing was lost on the way.
    EXPECT_EQ(Kelto_FacialTest_Write(xRead), auBytes);

    // Without eye tracks the writer gives the count 0; a version-1 record keeps the eye tracks
    // of an earlier read.
    Kelto_FacialAnimation_FaceAnimation xPlain;
    xPlain.SetDuration(1.0f);
    const std::vector<u8> auPlain = Kelto_FacialTest_Write(xPlain);
    // Four words: version, duration, track count 0 and eye-track count 0. The eye count starts at
    // byte 12.
    ASSERT_EQ(auPlain.size(), 16u);
    EXPECT_EQ(auPlain[12], 0u);
    Kelto_TestBytes xV1;
    xV1.U32(1).F32(3.0f).U32(1);
    Track(xV1, {{0.0f, 0.5f, 0.5f}});
    // Read into the animation that already has two tracks and eye tracks. The duration and the
    // tracks are replaced, while the eye tracks stay because a version-1 record says nothing about
    // them.
    Kelto_FacialTest_Read(xRead, xV1.Get());
    EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();
    EXPECT_FLOAT_EQ(xRead.GetDuration(), 3.0f);
    EXPECT_EQ(xRead.GetNumMuscleGroupAnimations(), 1u);
    EXPECT_TRUE(xRead.HasEyeParamAnimations());
}

TEST(FacialAnimationFaceAnimRecords, WrongEyeTrackCountsReportAndReadSeven)
{
    // Too few, negative and too many. Seven tracks are in the stream each time, and seven must be
    // read whatever the count says.
    for (s32 iCount : {3, -1, 8})
    {
        SCOPED_TRACE(iCount);
        Kelto_TestBytes x;
        x.U32(2).F32(1.0f).U32(0).S32(iCount);
        for (u32 j = 0; j < 7; ++j)
            EyeTrack(x, 0.0f, static_cast<f32>(j));
        // Tells whether the read stopped in the right place. Had the count been believed, 3 would
        // leave four tracks unread and 8 would take this marker for the start of another track.
        x.U32(0x600D);
        Kelto_TestAssertCapture xAsserts;
        Kelto_FacialAnimation_FaceAnimation xAnim;
        Kelto_Chunk_Memory_Stream xStream(x.Size(), static_cast<const void*>(x.Get().data()));
        xAnim.ReadFromChunkStream(xStream);
        EXPECT_EQ(xAsserts.Count(), 1u) << xAsserts.Text();
        EXPECT_TRUE(xAsserts.Has("Wrong number of animations for eye parameters"));
        ASSERT_TRUE(xAnim.HasEyeParamAnimations());
        // The last track has the value 6, so all seven were read in order.
        EXPECT_FLOAT_EQ(xAnim.GetEyeParamAnimation(6)->GetKeys()[0].m_fValue, 6.0f);
        u32 uNext = 0;
        xStream >> uNext;
        EXPECT_EQ(uNext, 0x600Du);
    }
}

TEST(FacialAnimationFaceAnimRecords, RefusedRecordsLeaveTheFaceAnimationAsItWas)
{
    struct Case
    {
        const char* szName;
        Kelto_TestBytes xBytes;
        const char* szReport;
    };
    std::vector<Case> axCases;
    // All the bad records carry the duration 9 against 2 in the filled animation, so a reader that
    // stored the duration before it had checked the rest would be caught.
    axCases.push_back({"unknown version", Kelto_TestBytes().U32(7).F32(9.0f).U32(0), "Unexpected chunk-version 7"});
    // A track takes at least 8 bytes, its version and key count. 0x20000000 times 8 is 2^32, which
    // is 0 in 32-bit arithmetic, so the bound must not be computed in 32 bits.
    axCases.push_back({"track count overruns", Kelto_TestBytes().U32(1).F32(9.0f).U32(0x20000000), "tracks"});
    {
        Kelto_TestBytes x;
        x.U32(1).F32(9.0f).U32(1).U32(1).U32(0x10000000);
        axCases.push_back({"key count overruns", x, "muscle-group keys"});
    }
    {
        Kelto_TestBytes x;
        x.U32(2).F32(9.0f).U32(0).S32(7);
        // One track of seven: the count itself is right, but the data ends after 16 bytes.
        EyeTrack(x, 0.0f, 1.0f);
        axCases.push_back({"eye tracks cut short", x, "eye tracks"});
    }
    {
        Kelto_TestBytes x;
        x.U32(2).F32(9.0f).U32(0).S32(7);
        for (u32 j = 0; j < 6; ++j)
            EyeTrack(x, 0.0f, 1.0f);
        // Six good tracks come first, then one that claims 0x01000000 keys and carries one. The
        // failure appears at the very last track, when the others have already been read, and none
        // of those may be kept.
        x.U32(1).U32(0x01000000).F32(0.0f).F32(0.0f);
        axCases.push_back({"eye keys overrun", x, "eye-parameter keys"});
    }
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        Kelto_FacialAnimation_FaceAnimation xAnim;
        FillAnimation(xAnim);
        Kelto_TestAssertCapture xAsserts;
        Kelto_FacialTest_Read(xAnim, c.xBytes.Get());
        EXPECT_EQ(xAsserts.Count(), 1u) << xAsserts.Text();
        EXPECT_TRUE(xAsserts.Has(c.szReport)) << xAsserts.Text();
        EXPECT_FLOAT_EQ(xAnim.GetDuration(), 2.0f);
        EXPECT_EQ(xAnim.GetNumMuscleGroupAnimations(), 2u);
        ASSERT_NE(xAnim.GetEyeParamAnimation(0), nullptr);
        // The tracks in the bad records have one key each at most, so two keys here mean that the
        // old track is still in place.
        EXPECT_EQ(xAnim.GetEyeParamAnimation(1)->GetNumKeys(), 2u);
    }
}

TEST(FacialAnimationTracks, KeysInterpolateAndFallBackToTheFirstKey)
{
    Kelto_FacialAnimation_MuscleGroupAnimation xTrack;
    const Kelto_FacialAnimation_MuscleGroupKey axKeys[] = {{0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, -1.0f}};
    xTrack.SetKeys(axKeys, 2);
    Kelto_FacialAnimation_MuscleGroupAnimation xLate;
    const Kelto_FacialAnimation_MuscleGroupKey axLate[] = {{0.5f, 0.3f, 0.3f}};
    xLate.SetKeys(axLate, 1);
    Kelto_FacialAnimation_MuscleGroupAnimation xEmpty;
    struct Case
    {
        const Kelto_FacialAnimation_MuscleGroupAnimation* pxTrack;
        f32 fTime;
        bool bResult;
        f32 fWeight, fBalance;
    };
    // Before the first key, or without keys, the result is false and the 9s stay: see 0.2 on the
    // track that starts at 0.5. Exactly on the last key its own values hold, (1, -1) at 1 s. After
    // it the first key's values come back, so 1.5 s gives (0, 0).
    const Case axCases[] = {
        {&xTrack, 0.25f, true, 0.25f, -0.25f}, {&xTrack, 1.0f, true, 1.0f, -1.0f},
        {&xTrack, 0.0f, true, 0.0f, 0.0f},     {&xTrack, 1.5f, true, 0.0f, 0.0f},
        {&xLate, 0.2f, false, 9.0f, 9.0f},     {&xLate, 0.5f, true, 0.3f, 0.3f},
        {&xEmpty, 0.0f, false, 9.0f, 9.0f},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.fTime);
        f32 fWeight = 9.0f, fBalance = 9.0f;
        EXPECT_EQ(c.pxTrack->Evaluate(c.fTime, fWeight, fBalance), c.bResult);
        EXPECT_FLOAT_EQ(fWeight, c.fWeight);
        EXPECT_FLOAT_EQ(fBalance, c.fBalance);
    }

    // In an animation of 2 s: 1.5 s lies after the last key (the first key's values), 2.5 s
    // is past the end and changes nothing.
    Kelto_FacialAnimation_FaceAnimation xAnim;
    xAnim.SetDuration(2.0f);
    xAnim.SetNumMuscleGroupAnimations(1);
    xAnim.GetMuscleGroupAnimation(0)->SetKeys(axKeys, 2);
    f32 fW = 0.0f, fB = 0.0f;
    EXPECT_TRUE(xAnim.Evaluate(0.5f, &fW, &fB, nullptr, 1));
    EXPECT_FLOAT_EQ(fW, 0.5f);
    // Cleared because the result is merged by magnitude: the 0.5 left from the call before would
    // win over the 0 expected here.
    fW = fB = 0.0f;
    EXPECT_TRUE(xAnim.Evaluate(1.5f, &fW, &fB, nullptr, 1));
    EXPECT_EQ(fW, 0.0f);
    fW = 0.7f;
    EXPECT_FALSE(xAnim.Evaluate(2.5f, &fW, &fB, nullptr, 1));
    EXPECT_EQ(fW, 0.7f);
}

// A value two keys share is held exactly between them: interpolating 0.1 with itself at a third
// of the way gives 0.099999994 in single precision, and a held weight or eye parameter must not
// drift from the value the keys give.
TEST(FacialAnimationTracks, AValueTwoKeysShareIsHeldExactlyBetweenThem)
{
    Kelto_FacialAnimation_FaceAnimation xAnim;
    xAnim.SetDuration(3.0f);
    xAnim.SetNumMuscleGroupAnimations(1);
    // The weights are equal and the balances are not, so the same pair of keys shows both the held
    // value and ordinary interpolation.
    const Kelto_FacialAnimation_MuscleGroupKey axKeys[] = {{0.0f, 0.1f, 0.3f}, {3.0f, 0.1f, 0.9f}};
    xAnim.GetMuscleGroupAnimation(0)->SetKeys(axKeys, 2);
    xAnim.SetHasEyeParamAnimations(true);
    const Kelto_FacialAnimation_EyeParamKey axEye[] = {{0.0f, 0.1f}, {3.0f, 0.1f}};
    for (u32 j = 0; j < KELTO_FACIALANIMATION_EYE_NUMPARAM; ++j)
        xAnim.GetEyeParamAnimation(j)->SetKeys(axEye, 2);
    for (const f32 fTime : {1.0f, 2.0f, 0.5f, 3.0f})
    {
        SCOPED_TRACE(fTime);
        f32 fWeight = 0.0f, fBalance = 0.0f;
        // Parameters 4 and 6 start at 1 because they keep the smaller magnitude; from 0 they would
        // stay 0 and never show the track's 0.1.
        f32 afEye[7] = {0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 1.0f};
        ASSERT_TRUE(xAnim.Evaluate(fTime, &fWeight, &fBalance, afEye, 1));
        // Compared exactly. The looser float comparison accepts a few units in the last place and
        // would let 0.099999994 pass as 0.1.
        EXPECT_EQ(fWeight, 0.1f);
        // From 0.3 to 0.9 in 3 s is 0.2 per second, which gives 0.5 at 1 s.
        EXPECT_FLOAT_EQ(fBalance, 0.3f + 0.2f * fTime);
        for (u32 j = 0; j < KELTO_FACIALANIMATION_EYE_NUMPARAM; ++j)
            EXPECT_EQ(afEye[j], 0.1f) << j;
    }
}

TEST(FacialAnimationTracks, EvaluationKeepsTheLargerMagnitudeAndStaysInsideTheArrays)
{
    Kelto_FacialAnimation_FaceAnimation xAnim;
    xAnim.SetDuration(1.0f);
    xAnim.SetNumMuscleGroupAnimations(3);
    const Kelto_FacialAnimation_MuscleGroupKey axPlus[] = {{0.0f, 0.5f, 0.2f}};
    const Kelto_FacialAnimation_MuscleGroupKey axMinus[] = {{0.0f, -0.7f, -0.1f}};
    xAnim.GetMuscleGroupAnimation(0)->SetKeys(axPlus, 1);
    xAnim.GetMuscleGroupAnimation(1)->SetKeys(axMinus, 1);
    xAnim.GetMuscleGroupAnimation(2)->SetKeys(axMinus, 1);
    xAnim.SetHasEyeParamAnimations(true);
    const f32 afTrack[7] = {-0.3f, 0.2f, 0.0f, 0.5f, 0.4f, -0.2f, 0.0f};
    for (u32 j = 0; j < 7; ++j)
    {
        const Kelto_FacialAnimation_EyeParamKey xKey = {0.0f, afTrack[j]};
        xAnim.GetEyeParamAnimation(j)->SetKeys(&xKey, 1);
    }
    // Three values where the face has room for two: the third track is not evaluated and the
    // guard value behind the arrays stays.
    f32 afWeights[3] = {-0.6f, -0.6f, 42.0f};
    // Weight and balance are decided separately. Track 0 loses on weight, 0.5 against -0.6, but
    // wins on balance, 0.2 against 0.15; track 1 is the other way round. The sign goes with the
    // winner, so -0.7 stays negative.
    f32 afBalances[3] = {0.15f, 0.15f, 42.0f};
    // Parameter 4 goes from 1 to 0.4 and parameter 6 from 1 to 0, while parameter 5 goes from 0.1
    // to -0.2 because that is the larger magnitude.
    f32 afEye[7] = {0.0f, 0.5f, 0.0f, 0.0f, 1.0f, 0.1f, 1.0f};
    EXPECT_TRUE(xAnim.Evaluate(0.5f, afWeights, afBalances, afEye, 2));
    EXPECT_FLOAT_EQ(afWeights[0], -0.6f);
    EXPECT_FLOAT_EQ(afWeights[1], -0.7f);
    EXPECT_FLOAT_EQ(afBalances[0], 0.2f);
    EXPECT_FLOAT_EQ(afBalances[1], 0.15f);
    EXPECT_EQ(afWeights[2], 42.0f);
    EXPECT_EQ(afBalances[2], 42.0f);
    // Parameters 4 and 6 keep the smaller magnitude, the others the larger.
    const f32 afExpected[7] = {-0.3f, 0.5f, 0.0f, 0.5f, 0.4f, -0.2f, 0.0f};
    for (u32 j = 0; j < 7; ++j)
        EXPECT_FLOAT_EQ(afEye[j], afExpected[j]) << j;
}
