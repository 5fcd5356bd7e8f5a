/*
 * Checks how the listener's position turns into a reverb: volumes are loaded as chunk bytes, the
 * search picks one of them, and the audio system fades to the reverb named by its hash. The
 * fixture creates two reverbs whose room values tell them apart; the tests place the listener, run
 * an update and read back the reverb the fade ended on. Further tests cover record versions, a
 * reset, a missing controller and the audio manager's flags. The systems under test hold static
 * state, so they are set up and taken down around each test.
 */
#include "kelto/independent/sound/kelto_reverbvolume.h"

#include <gtest/gtest.h>

#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/sound/kelto_audio_system.h"
#include "kelto/independent/sound/kelto_audio_systems_manager.h"
#include "support/kelto_test_asserts.h"
#include "support/kelto_test_clock.h"
#include "tests/kelto/independent/sound/kelto_reverbvolume_testdata.h"

using kelto_audio_test::ReverbVolumeData;

namespace
{
const Kelto_Matrix_3x3 xLISTENER_AXES(1, 0, 0, 0, 1, 0, 0, 0, 1);

class ReverbVolumeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // ResetModule runs here and again last in TearDown, so reverbs and fades left by one test
        // do not reach the next.
        Kelto_Audio_System::ResetModule();
        Kelto_ReverbVolume_System::Initialise();
        m_pxSmall = Kelto_Audio_System::CreateReverb("TestLevel43_Small", nullptr);
        m_pxLarge = Kelto_Audio_System::CreateReverb("TestLevel43_Large", nullptr);
        // The room values serve as marks: ChosenRoom returns them negated, so 100 means the small
        // reverb and 2000 the large one.
        m_pxSmall->m_iRoom = -100;
        m_pxLarge->m_iRoom = -2000;
    }
    void TearDown() override
    {
        Kelto_ReverbVolume_System::Shutdown();
        Kelto_Audio_System::ResetModule();
    }
    static void PlaceListener(const Kelto_Vector_3& x) { Kelto_Audio_System::SetListenerTransform(x, xLISTENER_AXES, 0); }
    // The reverb the fade is heading for after one update of the volumes.
    u32 ChosenRoom()
    {
        Kelto_ReverbVolume_System::Update();
        // At most 100 steps of 0.1 s, so 10 s of fade; the bound ends the loop even if the
        // position does not come back to -1. Only the audio system is updated here, so the volumes
        // are searched once per call.
        for (u32 u = 0; u < 100 && Kelto_Audio_System::GetReverbFadePosition() != -1.0f; ++u)
        {
            m_xClock.StepFrames(1, 0.1f);
            Kelto_Audio_System::Update();
        }
        Kelto_Audio_Reverb xReverb;
        f32 fLevel = 0.0f;
        Kelto_Audio_System::GetCurrentReverb(xReverb, fLevel);
        return static_cast<u32>(-xReverb.m_iRoom);
    }

    Kelto_TestClock m_xClock;
    Kelto_Audio_Reverb* m_pxSmall = nullptr;
    Kelto_Audio_Reverb* m_pxLarge = nullptr;
};

const u32 uSMALL = 0;
const u32 uLARGE = 1;
u32 Hash(u32 u) { return Kelto_GetHashID(u == uSMALL ? "TestLevel43_Small" : "TestLevel43_Large"); }
} // namespace

TEST_F(ReverbVolumeTest, TheSmallestVolumeAroundTheListenerChoosesTheReverb)
{
    Kelto_TestAssertCapture xAsserts;
    // Boxes of 1000 and 8 cubic units, both around the listener; the large one listed first.
    ASSERT_TRUE(ReverbVolumeData::Load({
        {11150, 0, 1, Hash(uLARGE), 0.25f, {ReverbVolumeData::Cube(Kelto_Vector_3(0, 0, 0), 10.0f)}},
        {11151, 0, 1, Hash(uSMALL), 0.75f, {ReverbVolumeData::Cube(Kelto_Vector_3(1, 0, 0), 2.0f)}},
    }));
    const Kelto_ReverbVolume* pxLarge =
        static_cast<const Kelto_ReverbVolume*>(Kelto_ReverbVolume_System::GetController()->GetZone(0));
    // Priority is the box's volume negated: side 10 gives 10 * 10 * 10 = 1000, hence -1000. A
    // smaller box therefore ranks higher, whatever its place in the list.
    EXPECT_FLOAT_EQ(pxLarge->GetVolumePriority(0), -1000.0f);

    PlaceListener(Kelto_Vector_3(1, 0, 0));
    // On x the large box covers -5 to 5 and the small one 0 to 2, so 1 lies in both.
    const Kelto_ReverbVolume* pxFound = Kelto_ReverbVolume_System::FindReverbVolume(Kelto_Vector_3(1, 0, 0));
    ASSERT_NE(pxFound, nullptr);
    EXPECT_EQ(pxFound->GetReverbHash(), Hash(uSMALL));
    EXPECT_FLOAT_EQ(pxFound->GetReverbLevel(), 0.75f);
    EXPECT_EQ(ChosenRoom(), 100u);

    // The last match is not preferred: outside the small box the large one holds again.
    PlaceListener(Kelto_Vector_3(-3, 0, 0));
    EXPECT_EQ(ChosenRoom(), 2000u);
    Kelto_Audio_Reverb xReverb;
    f32 fLevel = 0.0f;
    Kelto_Audio_System::GetCurrentReverb(xReverb, fLevel);
    // The level changes along with the reverb: 0.25 belongs to the large volume, where the small
    // one gave 0.75.
    EXPECT_FLOAT_EQ(fLevel, 0.25f);
    EXPECT_EQ(xAsserts.Count(), 0u) << xAsserts.Text();
}

TEST_F(ReverbVolumeTest, OutsideEveryVolumeOnlyADefaultFirstVolumeIsChosen)
{
    // The two boxes cover x from -2 to 2 and from 9 to 11, so 50 lies in neither.
    const Kelto_Vector_3 xOutside(50, 0, 0);
    struct Case
    {
        u32 uFirstFlags;
        u32 uExpectedRoom;
    } axCases[] = {
        // The first volume flagged as the default: its reverb.
        {Kelto_Zone::FLAG_DEFAULT_ZONE, 2000u},
        // No default: no call, the reverb chosen before stays.
        {0u, 100u},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.uFirstFlags);
        // Empties the controller, so that the second case finds only its own two volumes.
        Kelto_ReverbVolume_System::Reset();
        ASSERT_TRUE(ReverbVolumeData::Load({
            {11152, c.uFirstFlags, 1, Hash(uLARGE), 1.0f, {ReverbVolumeData::Cube(Kelto_Vector_3(0, 0, 0), 4.0f)}},
            {11153, 0, 1, Hash(uSMALL), 1.0f, {ReverbVolumeData::Cube(Kelto_Vector_3(10, 0, 0), 2.0f)}},
        }));
        PlaceListener(Kelto_Vector_3(10, 0, 0));
        // Both cases start from the small reverb. Without this step the second case would begin
        // with the 2000 left by the first, and its expected 100 would have nothing to stay from.
        ASSERT_EQ(ChosenRoom(), 100u);
        PlaceListener(xOutside);
        EXPECT_EQ(ChosenRoom(), c.uExpectedRoom);
    }
}

TEST_F(ReverbVolumeTest, RecordVersionsLevelsAndReset)
{
    Kelto_TestAssertCapture xAsserts;
    // The writer leaves the level out of a version 0 record, so the 0.5 given for the first volume
    // does not reach the bytes. Versions 3 and 4 are written with the same fields, so the last
    // record can be read whole although its version is reported.
    ASSERT_TRUE(ReverbVolumeData::Load({
        {11154, 0, 0, 0x51A7B030u, 0.5f, {ReverbVolumeData::Cube(Kelto_Vector_3(0, 0, 0), 2.0f)}},
        {11155, 0, 3, 0x51A7B031u, 0.5f, {ReverbVolumeData::Cube(Kelto_Vector_3(10, 0, 0), 2.0f)}},
        {11156, 0, 4, 0x51A7B032u, 0.25f, {ReverbVolumeData::Cube(Kelto_Vector_3(20, 0, 0), 2.0f)}},
    }));
    Kelto_ReverbVolume_Controller* pxController = Kelto_ReverbVolume_System::GetController();
    ASSERT_EQ(pxController->GetNumberOfZones(), 3);
    const Kelto_ReverbVolume* apx[3];
    for (s32 i = 0; i < 3; ++i)
        apx[i] = static_cast<const Kelto_ReverbVolume*>(pxController->GetZone(i));
    // A record without a level plays at full level, not silent.
    EXPECT_EQ(apx[0]->GetReverbHash(), 0x51A7B030u);
    EXPECT_FLOAT_EQ(apx[0]->GetReverbLevel(), 1.0f);
    EXPECT_FLOAT_EQ(apx[1]->GetReverbLevel(), 0.5f);
    // A newer record is reported and read as the newest known.
    EXPECT_TRUE(xAsserts.Has("Unknown chunk version 4 for reverb volume"));
    EXPECT_TRUE(xAsserts.Has("iVersion <= KELTO_REVERBVOLUME_CHUNK_VERSION"));
    EXPECT_EQ(apx[2]->GetReverbHash(), 0x51A7B032u);
    EXPECT_FLOAT_EQ(apx[2]->GetReverbLevel(), 0.25f);
    EXPECT_EQ(Kelto_ReverbVolume_System::FindReverbVolume(Kelto_Vector_3(20, 0, 0)), apx[2]);

    // A level reset empties the controller: nothing is found until volumes are read again.
    Kelto_ReverbVolume_System::Reset();
    // The controller object survives the reset, so a pointer to it stays good. The zones in apx
    // are no longer in it and are not touched again.
    EXPECT_EQ(pxController, Kelto_ReverbVolume_System::GetController());
    EXPECT_EQ(pxController->GetNumberOfZones(), 0);
    EXPECT_FALSE(pxController->HasZoneTree());
    EXPECT_EQ(Kelto_ReverbVolume_System::FindReverbVolume(Kelto_Vector_3(0, 0, 0)), nullptr);
}

TEST_F(ReverbVolumeTest, WithoutAControllerTheSearchIsReportedAndFindsNothing)
{
    // TearDown shuts the system down a second time, so Shutdown has to bear a missing controller.
    Kelto_ReverbVolume_System::Shutdown();
    EXPECT_EQ(Kelto_ReverbVolume_System::GetController(), nullptr);
    Kelto_TestAssertCapture xAsserts;
    EXPECT_EQ(Kelto_ReverbVolume_System::FindReverbVolume(Kelto_Vector_3(0, 0, 0)), nullptr);
    EXPECT_TRUE(xAsserts.Has("m_pxReverbVolumeController"));
    // The update asks too, and makes no reverb call.
    Kelto_ReverbVolume_System::Update();
    // The position is -1 while no fade runs; a reverb request would have moved it to 0, as the
    // manager test shows.
    EXPECT_EQ(Kelto_Audio_System::GetReverbFadePosition(), -1.0f);
    Kelto_ReverbVolume_System::Reset();
}

TEST_F(ReverbVolumeTest, TheManagerRunsTheVolumesAndTheLevelChunkFillsThem)
{
    // SetUp has already initialised the volume system. Shutting it down first makes sure that the
    // controller found below comes from the manager's own Initialise.
    Kelto_ReverbVolume_System::Shutdown();
    Kelto_Audio_Systems_Manager::ResetModule();
    Kelto_Audio_Systems_Manager::Initialise();
    ASSERT_NE(Kelto_ReverbVolume_System::GetController(), nullptr);
    ASSERT_TRUE(ReverbVolumeData::Load({
        {11157, 0, 1, Hash(uSMALL), 1.0f, {ReverbVolumeData::Cube(Kelto_Vector_3(0, 0, 0), 2.0f)}},
    }));
    PlaceListener(Kelto_Vector_3(0, 0, 0));
    // Without bit 0x20 the reverb is not chosen; with it, it is.
    Kelto_Audio_Systems_Manager::Update(KELTO_AUDIO_UPDATE_NO_FRAME_CHECK);
    EXPECT_EQ(Kelto_Audio_System::GetReverbFadePosition(), -1.0f);
    Kelto_Audio_Systems_Manager::Update(KELTO_AUDIO_UPDATE_NO_FRAME_CHECK | KELTO_AUDIO_UPDATE_REVERB_VOLUMES);
    // A position of 0 is a fade just begun: the reverb has been requested but no time has passed.
    EXPECT_EQ(Kelto_Audio_System::GetReverbFadePosition(), 0.0f);

    Kelto_Audio_Systems_Manager::Reset();
    EXPECT_EQ(Kelto_ReverbVolume_System::GetController()->GetNumberOfZones(), 0);
    Kelto_Audio_Systems_Manager::Shutdown();
    EXPECT_EQ(Kelto_ReverbVolume_System::GetController(), nullptr);
    Kelto_Audio_Systems_Manager::ResetModule();
}
