/*
 * Checks which two frames, and which blend weight, a texture animation gives for an age, a
 * lifetime and a start offset. SetFrames numbers the frames through their minimum u, and Choose
 * reads those numbers back from the frames that GetFrames fills in. A table covers the timed,
 * looping and cross-fade modes. A second test feeds in frame lists with equal times, no frames or
 * a single frame, and checks both the report and the result.
 */
#include <gtest/gtest.h>

#include <initializer_list>

#include "kelto/independent/specialfx/pfx/kelto_pfx_textureanimation.h"
#include "support/kelto_test_asserts.h"

namespace
{
// Frames told apart by their minimum u (the frame's index), starting at the given ages.
void SetFrames(Kelto_PFX_TextureAnimation& rx, std::initializer_list<float> afStarts)
{
    // Emptied first, so that one animation can be given a new list in the middle of a test.
    rx.m_xFrames.Clear();
    rx.m_xFrames.Reserve((u32)afStarts.size());
    float fIndex = 0.0f;
    for (float fStart : afStarts)
    {
        Kelto_PFX_TextureFrame xFrame;
        xFrame.m_fMinU = fIndex;
        xFrame.m_fStartTime = fStart;
        rx.m_xFrames.PushBack(xFrame);
        fIndex += 1.0f;
    }
}

struct Choice
{
    int iA;
    int iB;
    float fWeight;
};

Choice Choose(const Kelto_PFX_TextureAnimation& rx, float fAge, float fLifetime, u32 uOffset = 0)
{
    Kelto_PFX_TextureFrame xA, xB;
    // Starts outside the range 0 to 1, so a weight that GetFrames left unset would fail the
    // comparison.
    float fWeight = -1.0f;
    rx.GetFrames(fAge, fLifetime, xA, xB, fWeight, uOffset);
    return Choice{(int)xA.m_fMinU, (int)xB.m_fMinU, fWeight};
}
} // namespace

TEST(PFXTextureAnimation, FrameChoiceByModeAgeAndOffset)
{
    Kelto_PFX_TextureAnimation x;
    SetFrames(x, {0.0f, 0.25f, 0.5f, 0.75f});
    x.m_fFrameRate = 4.0f;
    // Ages are shares of the lifetime. Timed, 0.3 * 8 = 2.4 picks frame 2; a looping offset of 3
    // makes that 5, and 5 % 4 = 1. Without looping, 0.9 * 8 = 7.2 is held at frame 3. Untimed, the
    // last frame that has started by that age wins, so exactly 0.25 picks frame 1.
    struct Case
    {
        const char* szName;
        bool bTimed, bLoop, bCrossfade;
        float fAge, fLifetime;
        u32 uOffset;
        Choice xExpected;
    } axCases[] = {
        // Timed: lifetime 2 s at 4 frames a second gives 8 frames over the life.
        {"timed start", true, false, false, 0.0f, 2.0f, 0, {0, 0, 0.0f}},
        {"timed middle", true, false, false, 0.3f, 2.0f, 0, {2, 2, 0.0f}},
        {"timed past the end stays on the last", true, false, false, 0.9f, 2.0f, 0, {3, 3, 0.0f}},
        {"timed beyond its life", true, false, false, 5.0f, 2.0f, 0, {3, 3, 0.0f}},
        {"looping wraps", true, true, false, 0.9f, 2.0f, 0, {3, 3, 0.0f}},
        {"looping wraps past the list", true, true, false, 0.6f, 2.0f, 0, {0, 0, 0.0f}},
        {"looping random start wraps", true, true, false, 0.3f, 2.0f, 3, {1, 1, 0.0f}},
        {"by start time", false, false, false, 0.6f, 2.0f, 0, {2, 2, 0.0f}},
        {"by start time on a boundary", false, false, false, 0.25f, 2.0f, 0, {1, 1, 0.0f}},
        {"cross-fade by start time", false, false, true, 0.3f, 2.0f, 0, {1, 2, 0.8f}},
        {"cross-fade past the last", false, false, true, 0.8f, 2.0f, 0, {3, 3, 0.0f}},
        {"cross-fade timed", true, false, true, 0.3125f, 2.0f, 0, {2, 3, 0.5f}},
        {"cross-fade timed clamps", true, false, true, 0.9f, 2.0f, 0, {3, 3, 1.0f - 0.2f}},
        {"cross-fade looping", true, true, true, 0.45f, 2.0f, 0, {3, 0, 1.0f - 0.6f}},
    };
    for (const Case& c : axCases)
    {
        x.m_bTimed = c.bTimed;
        x.m_bLoop = c.bLoop;
        x.m_bCrossfade = c.bCrossfade;
        const Choice xGot = Choose(x, c.fAge, c.fLifetime, c.uOffset);
        EXPECT_EQ(xGot.iA, c.xExpected.iA) << c.szName;
        EXPECT_EQ(xGot.iB, c.xExpected.iB) << c.szName;
        // The weight is the first frame's share. Age 0.3 is 0.2 of the way from 0.25 to 0.5, which
        // leaves 0.8; looping, 0.45 * 8 = 3.6 blends frame 3 into frame 0 with 0.4 left.
        EXPECT_NEAR(xGot.fWeight, c.xExpected.fWeight, 1e-5f) << c.szName;
    }
}

TEST(PFXTextureAnimation, FrameFaultsAreReportedAndGiveUsableFrames)
{
    Kelto_PFX_TextureAnimation x;
    {
        Kelto_TestAssertCapture xAsserts;
        SetFrames(x, {0.0f, 0.5f, 0.5f, 1.0f});
        x.m_bCrossfade = true;
        const Choice xGot = Choose(x, 0.2f, 1.0f);
        EXPECT_TRUE(xAsserts.Has("non-sequential frame times"));
        EXPECT_EQ(xGot.iA, 0);
        EXPECT_EQ(xGot.iB, 1);
        // The equal pair is reported although this age lies before it: 0.2 of 0.5 is 0.4 of the
        // way, so frame 0 keeps 0.6.
        EXPECT_NEAR(xGot.fWeight, 0.6f, 1e-5f);
    }
    // No frames: the default frame, in every mode (a remainder by zero otherwise).
    for (bool bTimed : {false, true})
        for (bool bCrossfade : {false, true})
        {
            Kelto_TestAssertCapture xAsserts;
            x.m_xFrames.Clear();
            x.m_bTimed = bTimed;
            x.m_bLoop = true;
            x.m_bCrossfade = bCrossfade;
            Kelto_PFX_TextureFrame xA, xB;
            float fWeight = -1.0f;
            x.GetFrames(0.7f, 3.0f, xA, xB, fWeight, 5);
            EXPECT_EQ(xA.m_fMaxU, 0.125f);
            EXPECT_EQ(xA.m_fMaxV, 0.125f);
            EXPECT_EQ(xB.m_fMaxU, 0.125f);
            EXPECT_EQ(fWeight, 0.0f);
            // An empty list is a valid state and raises no report, unlike the single frame below.
            EXPECT_EQ(xAsserts.Count(), 0u);
        }
    // One frame and a cross-fade: reported, then the plain choice of that frame.
    {
        Kelto_TestAssertCapture xAsserts;
        SetFrames(x, {0.0f});
        x.m_bTimed = true;
        // The loop above left looping on, so it is switched off for the clamped choice.
        x.m_bLoop = false;
        x.m_bCrossfade = true;
        const Choice xGot = Choose(x, 0.9f, 10.0f);
        EXPECT_TRUE(xAsserts.Has("can't crossfade with less than 2 frames"));
        EXPECT_EQ(xGot.iA, 0);
        EXPECT_EQ(xGot.iB, 0);
        EXPECT_EQ(xGot.fWeight, 0.0f);
    }
}
