/*
 * Feeds the engine sounds one Frame per Update and checks what a recording sound double was told
 * to play, stop or change in pitch. Four handles carry the state between Updates: 0 for the idle
 * sound, 1 for the engine, 2 and 3 for the wheels, with -1 for a sound that is not held. A held
 * handle is what keeps a sound from being started again. SetEngineOff shows its effect in the
 * following Update, and after that the object stays silent for good.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "kelto/independent/blueprint/blueprint_test_data.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/talmor_wheeledvehicle_test_support.h"
#include "project/talmor/game/independent/entity/physicalobject/vehicle/truck/talmor_vehicle_enginesounds.h"

using namespace talmor_wheeledvehicle_test;

namespace
{
typedef Talmor_Vehicle_EngineSounds Sounds;

const u32 TYPE = 0x14638F2C;
const u32 VEHICLE = 0x75001;
const u32 IDLE = 0xA1, ENGINE = 0xA2, WHEELS = 0xA3, ENGINE_STOP = 0xA4;
const u32 SOURCE = 7501;

// The parameter holds a raw 32-bit word, so the bits of the float are copied without converting
// the number: 10.0f becomes 0x41200000. A cast would store the integer 10 instead, which reads
// back as a tiny float.
TestParam VEHICLE_ENGINESOUNDS_F(u32 uKey, f32 f)
{
    u32 u;
    std::memcpy(&u, &f, 4);
    return {uKey, 0, 1, u, ""};
}
TestParam VEHICLE_ENGINESOUNDS_H(u32 uKey, u32 u) { return {uKey, 0, 3, u, ""}; }

class VehicleEngineSoundsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The blueprint system is static, so each test starts from an empty one and TearDown shuts
        // it down again.
        Kelto_Blueprint_System::Reset();
        const TestType xVehicles = {TYPE,
                                    {{VEHICLE, VEHICLE, 0,
                                      {VEHICLE_ENGINESOUNDS_H(Sounds::uIDLE_SOUND, IDLE), VEHICLE_ENGINESOUNDS_H(Sounds::uENGINE_SOUND, ENGINE),
                                       VEHICLE_ENGINESOUNDS_H(Sounds::uWHEEL_SOUND, WHEELS), VEHICLE_ENGINESOUNDS_H(Sounds::uENGINE_STOP_SOUND, ENGINE_STOP),
                                       VEHICLE_ENGINESOUNDS_F(Sounds::uMIN_ENGINE_PITCH, 0.2f), VEHICLE_ENGINESOUNDS_F(Sounds::uMAX_ENGINE_PITCH, 10.0f)}}}};
        LoadTestBody(WriteTestBody(3, false, {xVehicles}), false);
        // The double has to know the four events before the sounds object is initialised and
        // updated.
        for (u32 u : {IDLE, ENGINE, WHEELS, ENGINE_STOP})
            m_xSound.AddEvent(u);
        m_xSounds.Initialise(Kelto_Blueprint_System::GetBlueprint(TYPE, VEHICLE));
    }
    void TearDown() override { Kelto_Blueprint_System::Shutdown(); }

    // The body and the two wheel pairs get different positions, so the place of a recorded play
    // tells which of them it came from.
    static Sounds::Frame Frame(bool bMoving, f32 fSpeed, bool bDestroyed = false)
    {
        Sounds::Frame x;
        x.m_xPosition = Kelto_Vector_3(1.0f, 0.0f, 0.0f);
        x.m_xWheels01 = Kelto_Vector_3(0.0f, 0.0f, 2.0f);
        x.m_xWheels23 = Kelto_Vector_3(0.0f, 0.0f, -2.0f);
        x.m_bMoving = bMoving;
        x.m_fSpeed = fSpeed;
        x.m_bDestroyed = bDestroyed;
        x.m_uSourceGuid = SOURCE;
        return x;
    }

    // Declared before the sounds object and therefore destroyed after it, so the double outlives
    // the object that plays through it.
    VehiclePresentationDouble m_xSound;
    Sounds m_xSounds;
};

TEST_F(VehicleEngineSoundsTest, IdleWhileStoppedEngineAndWheelsWhileMoving)
{
    m_xSounds.Update(Frame(false, 0.0f));
    ASSERT_EQ(m_xSound.m_axPlays.size(), 1u);
    EXPECT_EQ(m_xSound.m_axPlays[0].uEvent, IDLE);
    EXPECT_EQ(m_xSound.m_axPlays[0].uSource, SOURCE);
    EXPECT_EQ(m_xSound.m_axPlays[0].xAt, Frame(false, 0).m_xPosition);
    // A playing idle sound follows the vehicle rather than starting again.
    m_xSounds.Update(Frame(false, 0.0f));
    EXPECT_EQ(m_xSound.m_axPlays.size(), 1u);

    m_xSound.m_axPlays.clear();
    m_xSounds.Update(Frame(true, 5.0f));
    EXPECT_FALSE(m_xSound.IsPlayingEvent(IDLE));
    EXPECT_EQ(m_xSounds.GetHandle(0), -1);
    // The wheel event plays twice, once for each pair of wheels, after the engine. The pair 23
    // comes before the pair 01.
    ASSERT_EQ(m_xSound.m_axPlays.size(), 3u);
    EXPECT_EQ(m_xSound.m_axPlays[0].uEvent, ENGINE);
    EXPECT_EQ(m_xSound.m_axPlays[1].uEvent, WHEELS);
    EXPECT_EQ(m_xSound.m_axPlays[1].xAt, Frame(true, 0).m_xWheels23);
    EXPECT_EQ(m_xSound.m_axPlays[2].xAt, Frame(true, 0).m_xWheels01);

    m_xSound.m_axPlays.clear();
    m_xSounds.Update(Frame(false, 0.0f));
    // Stopping must release the engine handle and both wheel handles. A handle left behind would
    // look like a sound still playing, and the next start would be skipped.
    for (u32 u = 1; u < 4; ++u)
        EXPECT_EQ(m_xSounds.GetHandle(u), -1) << u;
    EXPECT_FALSE(m_xSound.IsPlayingEvent(ENGINE));
    EXPECT_FALSE(m_xSound.IsPlayingEvent(WHEELS));
    ASSERT_EQ(m_xSound.m_axPlays.size(), 1u);
    EXPECT_EQ(m_xSound.m_axPlays[0].uEvent, IDLE);
}

TEST_F(VehicleEngineSoundsTest, EnginePitchClimbsSlowlyAndFallsAtOnceWithinItsBounds)
{
    // The first moving frame starts the engine at its own pitch (1.0 here).
    m_xSounds.Update(Frame(true, 20.0f));
    ASSERT_NE(m_xSounds.GetHandle(1), -1);
    EXPECT_EQ(m_xSounds.GetEnginePitchScale(), 1.0f);
    EXPECT_EQ(m_xSounds.GetEnginePitch(), 1.0f);
    u32 uFrames = 0;
    // At speed 20 the pitch aims for 2.0. Climbing there from 1.0 takes about 1000 Updates, so
    // each adds roughly 0.001; the limit of 5000 ends the loop if the pitch stops rising.
    while (m_xSounds.GetEnginePitch() < 2.0f && uFrames < 5000)
    {
        m_xSounds.Update(Frame(true, 20.0f));
        ++uFrames;
    }
    EXPECT_GE(uFrames, 1000u);
    EXPECT_LE(uFrames, 1002u);
    // Compared exactly, because the last step must land on the target and not overshoot it.
    EXPECT_EQ(m_xSounds.GetEnginePitch(), 2.0f);
    EXPECT_EQ(m_xSound.m_afPitch[m_xSounds.GetHandle(1)], 2.0f);

    // Falling has no such step: a single Update takes the pitch from 2.0 to 5 / 10 = 0.5.
    m_xSounds.Update(Frame(true, 5.0f));
    EXPECT_FLOAT_EQ(m_xSounds.GetEnginePitch(), 0.5f);
    // The blueprint's lower bound holds.
    m_xSounds.Update(Frame(true, 1.0f));
    EXPECT_FLOAT_EQ(m_xSounds.GetEnginePitch(), 0.2f);
}

TEST_F(VehicleEngineSoundsTest, EngineOffStopsEverythingOnceAndPlaysTheStopUnlessDestroyed)
{
    for (bool bDestroyed : {false, true})
    {
        SCOPED_TRACE(bDestroyed);
        // Switching the engine off cannot be undone, so each run needs its own double and its own
        // sounds object.
        VehiclePresentationDouble xSound;
        for (u32 u : {IDLE, ENGINE, WHEELS, ENGINE_STOP})
            xSound.AddEvent(u);
        Sounds xSounds;
        xSounds.Initialise(Kelto_Blueprint_System::GetBlueprint(TYPE, VEHICLE));
        xSounds.Update(Frame(true, 5.0f));
        xSounds.SetEngineOff();
        xSound.m_axPlays.clear();
        // The frame still reports a moving vehicle, which shows that the switched-off engine takes
        // precedence over movement.
        xSounds.Update(Frame(true, 5.0f, bDestroyed));
        EXPECT_TRUE(xSounds.IsEngineOffHandled());
        for (u32 u : {IDLE, ENGINE, WHEELS})
            EXPECT_FALSE(xSound.IsPlayingEvent(u));
        for (u32 u = 0; u < 4; ++u)
            EXPECT_EQ(xSounds.GetHandle(u), -1);
        if (bDestroyed)
            EXPECT_TRUE(xSound.m_axPlays.empty());
        else
        {
            ASSERT_EQ(xSound.m_axPlays.size(), 1u);
            EXPECT_EQ(xSound.m_axPlays[0].uEvent, ENGINE_STOP);
            // Played once: nothing keeps its handle.
            EXPECT_TRUE(xSound.IsPlayingEvent(ENGINE_STOP));
            EXPECT_EQ(xSound.m_axPlays[0].xAt, Frame(false, 0).m_xPosition);
        }
        // The engine stays off: nothing plays again, moving or not.
        xSound.m_axPlays.clear();
        xSounds.Update(Frame(false, 0.0f));
        xSounds.Update(Frame(true, 5.0f));
        EXPECT_TRUE(xSound.m_axPlays.empty());
    }
}

TEST_F(VehicleEngineSoundsTest, WithoutASoundSystemNothingIsFoundOrPlayed)
{
    Talmor_ClientEntity_Vehicle::SetPresentation(nullptr);
    Sounds xSounds;
    xSounds.Initialise(Kelto_Blueprint_System::GetBlueprint(TYPE, VEHICLE));
    xSounds.Update(Frame(true, 5.0f));
    // Takes the engine-off path as well, which must cope with having no sound system when it would
    // play the stop sound.
    xSounds.SetEngineOff();
    xSounds.Update(Frame(true, 5.0f));
    for (u32 u = 0; u < 4; ++u)
    {
        EXPECT_EQ(xSounds.GetEvent(u), 0u);
        EXPECT_EQ(xSounds.GetHandle(u), -1);
    }
    // The presentation is shared by the whole class, so the fixture's double is put back before
    // the test ends.
    Talmor_ClientEntity_Vehicle::SetPresentation(&m_xSound);
}

TEST(VehicleEngineSoundsMidpoint, HalfwayAlongTheLineAndTheSecondPointWhenBothAreEqual)
{
    const Kelto_Vector_3 xA(4.0f, 0.0f, 2.0f), xB(0.0f, 0.0f, 2.0f);
    const Kelto_Vector_3 xMid = Talmor_Vehicle_EngineSounds::Midpoint(xA, xB);
    EXPECT_FLOAT_EQ(xMid.x, 2.0f);
    EXPECT_FLOAT_EQ(xMid.z, 2.0f);
    // Equal points leave a line of length zero, which has no direction, and normalising it would
    // divide by zero. The point itself must come back, so the comparison is exact.
    EXPECT_EQ(Talmor_Vehicle_EngineSounds::Midpoint(xB, xB), xB);
}
} // namespace
