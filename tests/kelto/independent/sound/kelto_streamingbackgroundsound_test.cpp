#include "kelto/independent/sound/kelto_streamingbackgroundsound.h"

#include <memory>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_streamingsound.h"
#include "kelto/independent/core/maths/kelto_aabb_tree.h"
#include "kelto/independent/volume/kelto_volume.h"
#include "tests/kelto/independent/sound/kelto_soundevent_testfixture.h"

namespace kelto_soundevent_test
{
namespace
{
typedef Kelto_StreamingBackgroundSound_System SBS;
typedef Kelto_StreamingBackgroundSound_Zone Zone;

const u32 uDEFAULT = 0x51A7B150u;
const u32 uZONE_A = 0x51A7B151u;
const u32 uZONE_B = 0x51A7B152u;

// Zones given to the system with a box tree of their outer bounds.
std::vector<Kelto_Bounding_Box> s_axBounds;

class BackgroundSoundTest : public SoundEventTest
{
protected:
    void SetUp() override
    {
        SoundEventTest::SetUp();
        SBS::Reset();
        SBS::SetDefaultSound(uDEFAULT, 1.0f, 0);
    }
    void TearDown() override
    {
        SBS::Reset();
        SoundEventTest::TearDown();
    }
    static std::unique_ptr<Zone> Sphere(u32 uHash, u32 uID, float fInner, float fOuter, u32 uPriority = 0)
    {
        std::unique_ptr<Zone> px(new Zone);
        px->m_uSoundKey = uHash;
        px->m_fVolume = 1.0f;
        px->m_iValueS = 1;
        px->m_afRange[0] = fInner;
        px->m_afRange[1] = fOuter;
        px->m_uControllerGuid = uID;
        px->m_uPriority = uPriority;
        return px;
    }
    static void Load(std::vector<std::unique_ptr<Zone>> apxZones)
    {
        s_axBounds.clear();
        for (auto& rpx : apxZones)
        {
            const float r = rpx->m_afRange[1];
            const Kelto_Vector_3& c = rpx->m_xFocusPoint;
            s_axBounds.push_back(Kelto_Bounding_Box(c.x - r, c.x + r, c.y - r, c.y + r, c.z - r, c.z + r));
        }
        std::unique_ptr<Kelto_AABB_Tree> pxTree(
            Kelto_AABB_Tree::Build((int)s_axBounds.size(), [](int iCount, Kelto_Bounding_Box* pxBoxes, Kelto_Vector_3*) {
                for (int i = 0; i < iCount; ++i)
                    pxBoxes[i] = s_axBounds[(size_t)i];
                return false;
            }));
        SBS::SetZones(apxZones, pxTree);
    }
    void Update(const Kelto_Vector_3& xListener, u32 uFrames = 1, f32 fSeconds = 0.02f)
    {
        PlaceListener(xListener);
        for (u32 u = 0; u < uFrames; ++u)
        {
            m_xClock.StepFrames(1, fSeconds);
            SBS::Update();
        }
    }
    static SBS::StreamInfo StreamOf(u32 uID)
    {
        for (u32 u = 0; u < 2; ++u)
            if (SBS::GetStreamInfo(u).bPresent && SBS::GetStreamInfo(u).uID == uID)
                return SBS::GetStreamInfo(u);
        return SBS::StreamInfo{false, 0, 0, SBS::SBS_STATE_FINISHED, 0.0f, 0.0f, false};
    }
    static void Flags(u32 uMask, u32 uValues, u32 uID) { SBS::ApplyFlags(uMask, uValues, uID); }
};

TEST_P(BackgroundSoundTest, ChoosesAndFadesTheStreamsForTheListener)
{
    const Kelto_Vector_3 xFar(500, 0, 0), xHalf(12.5f, 0, 0), xCentre(0, 0, 0);
    std::vector<std::unique_ptr<Zone>> apx;
    apx.push_back(Sphere(uZONE_A, 1, 5.0f, 20.0f));
    Load(std::move(apx));

    // Outside every zone: the default alone, faded in to full volume.
    Update(xFar, 200);
    EXPECT_EQ(KELTO_SBS_DEFAULT_ID, SBS::GetDesiredStream(0).uSoundID);
    EXPECT_FALSE(SBS::GetDesiredStream(1).uSoundID != 0);
    if (Voiced())
    {
        EXPECT_EQ(1.0f, StreamOf(KELTO_SBS_DEFAULT_ID).fCurrentVolume);
        EXPECT_EQ(SBS::SBS_STATE_PLAYING, StreamOf(KELTO_SBS_DEFAULT_ID).eState);
    }
    // Halfway through the outer region: the zone at 0.5 and the default at 1 - 0.5.
    Update(xHalf, 2);
    EXPECT_EQ(1u, SBS::GetDesiredStream(0).uSoundID);
    EXPECT_EQ(0.5f, SBS::GetDesiredStream(0).fVolume);
    EXPECT_EQ(KELTO_SBS_DEFAULT_ID, SBS::GetDesiredStream(1).uSoundID);
    if (Voiced())
    {
        EXPECT_EQ(0.5f, StreamOf(1).fDesiredVolume);
        EXPECT_EQ(0.5f, StreamOf(KELTO_SBS_DEFAULT_ID).fDesiredVolume);
    }
    // Inside the inner region the zone is full and the default is not wanted: it is keyed off
    // and falls at 0.33 a second.
    Update(xCentre, 1);
    EXPECT_EQ(0u, SBS::GetDesiredStream(1).uSoundID);
    if (Voiced())
    {
        const float fBefore = StreamOf(KELTO_SBS_DEFAULT_ID).fCurrentVolume;
        EXPECT_EQ(SBS::SBS_STATE_KEYOFF, StreamOf(KELTO_SBS_DEFAULT_ID).eState);
        Update(xCentre, 1, 0.1f);
        EXPECT_NEAR(fBefore - 0.033f, StreamOf(KELTO_SBS_DEFAULT_ID).fCurrentVolume, 1e-4f);
    }
    else
    {
        // Without voices every update drops the finished stream and makes a new one.
        const u32 uBefore = SBS::GetStreamsCreated();
        Update(xCentre, 3);
        EXPECT_EQ(uBefore + 3, SBS::GetStreamsCreated());
        EXPECT_FALSE(StreamOf(1).bHasVoice);
    }
}

TEST_P(BackgroundSoundTest, AntiSoundsPrioritiesAndFlags)
{
    const Kelto_Vector_3 xCentre(0, 0, 0);
    struct Case
    {
        const char* szName;
        u32 uHashA, uPriorityA, uHashB, uPriorityB;
        float fOuterB;
        u32 uExpected0, uExpected1;
    } axCases[] = {
        // An anti-sound's inner region keys the default off; it needs no voice.
        {"anti-sound", 0, 0, uZONE_B, 0, 0.0f, 1, 0},
        {"higher priority stays", uZONE_A, 1, uZONE_B, 2, 30.0f, 2, 0},
        {"equal priorities both stay", uZONE_A, 1, uZONE_B, 1, 30.0f, 1, 2},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        SBS::Reset();
        SBS::SetDefaultSound(uDEFAULT, 1.0f, 0);
        std::vector<std::unique_ptr<Zone>> apx;
        apx.push_back(Sphere(c.uHashA, 1, 5.0f, 20.0f, c.uPriorityA));
        if (c.fOuterB > 0.0f)
            apx.push_back(Sphere(c.uHashB, 2, 5.0f, c.fOuterB, c.uPriorityB));
        Load(std::move(apx));
        Update(xCentre, 3);
        // Equal candidates keep the tree's order, so the pair is compared without its order.
        const u32 u0 = SBS::GetDesiredStream(0).uSoundID, u1 = SBS::GetDesiredStream(1).uSoundID;
        EXPECT_TRUE((u0 == c.uExpected0 && u1 == c.uExpected1) || (u0 == c.uExpected1 && u1 == c.uExpected0))
            << u0 << " " << u1;
        if (c.uHashA == 0)
        {
            EXPECT_EQ(SBS::SBS_STATE_PLAYING, StreamOf(1).eState);
            EXPECT_FALSE(StreamOf(1).bHasVoice);
            // In its outer region the default comes back at 1 - v.
            Update(Kelto_Vector_3(17, 0, 0), 2);
            EXPECT_EQ(KELTO_SBS_DEFAULT_ID, SBS::GetDesiredStream(1).uSoundID);
            if (Voiced())
            {
                EXPECT_NEAR(0.8f, StreamOf(KELTO_SBS_DEFAULT_ID).fDesiredVolume, 1e-5f);
            }
        }
    }

    // A zone over a lower one: the lower plays at 1 - the higher's attenuation.
    SBS::Reset();
    std::vector<std::unique_ptr<Zone>> apx;
    apx.push_back(Sphere(uZONE_A, 1, 5.0f, 40.0f, 0));
    apx.push_back(Sphere(uZONE_B, 2, 5.0f, 20.0f, 3));
    Load(std::move(apx));
    Update(Kelto_Vector_3(12.5f, 0, 0), 3);
    if (Voiced())
    {
        EXPECT_EQ(0.5f, StreamOf(2).fDesiredVolume);
        EXPECT_EQ(0.5f, StreamOf(1).fDesiredVolume);
    }

    // Message 192 with mask 1 and values 0 disables zone 2 from the next update.
    Flags(1, 0, 2);
    Flags(1, 0, 77); // names no zone
    EXPECT_EQ(0u, SBS::FindSoundByID(2)->m_uFlags & 1u);
    Update(Kelto_Vector_3(12.5f, 0, 0), 1);
    EXPECT_EQ(1u, SBS::GetDesiredStream(0).uSoundID);
    EXPECT_NE(2u, SBS::GetDesiredStream(1).uSoundID);
    if (Voiced())
    {
        EXPECT_TRUE(!StreamOf(2).bPresent || StreamOf(2).eState == SBS::SBS_STATE_KEYOFF);
    }
}

TEST_P(BackgroundSoundTest, ShapesAndVolumeGroups)
{
    Zone xBox;
    xBox.m_xInnerBox = Kelto_Bounding_Box(-1, 1, -1, 1, -1, 1);
    xBox.m_xOuterBox = Kelto_Bounding_Box(-3, 3, -1, 1, -1, 1);
    Zone xCylinder;
    xCylinder.m_iValueS = 2;
    xCylinder.m_afRange[0] = 2.0f;
    xCylinder.m_afRange[1] = 4.0f;
    xCylinder.m_afRange[2] = 2.0f;
    xCylinder.m_afRange[3] = 6.0f;
    const struct
    {
        const Zone* pxZone;
        Kelto_Vector_3 xPoint;
        bool bContains;
        float fVolume;
    } axCases[] = {
        {&xBox, Kelto_Vector_3(0, 0, 0), true, 1.0f},   {&xBox, Kelto_Vector_3(2, 0, 0), true, 0.5f},
        {&xBox, Kelto_Vector_3(3.5f, 0, 0), false, 0.0f}, {&xCylinder, Kelto_Vector_3(3, 2, 0), true, 0.25f},
        {&xCylinder, Kelto_Vector_3(0, 3.5f, 0), false, 0.0f},
    };
    for (const auto& c : axCases)
    {
        EXPECT_EQ(c.bContains, SBS::ContainsPoint(*c.pxZone, c.xPoint)) << c.xPoint.x << "," << c.xPoint.y;
        EXPECT_NEAR(c.fVolume, SBS::ComputeVolume(*c.pxZone, c.xPoint), 1e-5f) << c.xPoint.x << "," << c.xPoint.y;
    }
    // Flag bits 2 and 3: not offered inside the volume group, offered elsewhere in the shape.
    std::vector<std::unique_ptr<Zone>> apx;
    apx.push_back(Sphere(uZONE_A, 1, 5.0f, 20.0f));
    apx.back()->m_uFlags |= 0x4u | 0x8u;
    apx.back()->m_pxVolumeGroup.reset(new Kelto_VolumeGroup);
    apx.back()->m_pxVolumeGroup->AddVolume(
        new Kelto_Volume_Cuboid(Kelto_Bounding_Box(-2, 2, -2, 2, -2, 2), Kelto_Maths::IdentityQuat));
    Load(std::move(apx));
    Update(Kelto_Vector_3(0, 0, 0), 1);
    EXPECT_EQ(KELTO_SBS_DEFAULT_ID, SBS::GetDesiredStream(0).uSoundID);
    Update(Kelto_Vector_3(3, 0, 0), 1);
    EXPECT_EQ(1u, SBS::GetDesiredStream(0).uSoundID);
}

INSTANTIATE_TEST_SUITE_P(BackgroundSounds, BackgroundSoundTest, ::testing::Values(false, true), PlatformName);
} // namespace
} // namespace kelto_soundevent_test
