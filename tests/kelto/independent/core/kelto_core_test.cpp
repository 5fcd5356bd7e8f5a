/*
 * Pins the engine's four lifecycle tables to literal lists and drives one full cycle of
 * pre-initialise, initialise, level reset and shutdown through them. For each phase a helper
 * compares the table with its list, runs the phase with a recorder installed, and checks that just
 * the steps with a function ran, in table order. The phases share one test because each builds on
 * the global state the previous one left, such as the command console and the frame sequences. Two
 * smaller tests use captured asserts to check the quit callback and the basic type check.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kelto/independent/core/kelto_core.h"
#include "kelto/independent/core/kelto_functionsequencer.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/mesh/kelto_env_system.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "project/talmor/game/independent/entity/squad/talmor_serverentity_squad_infantry.h"
#include "support/kelto_test_asserts.h"

// The four lifecycle orders as designed. Each table of the engine must list
// exactly these operations in this order; only the steps whose systems exist
// run, and they run in this order.
namespace
{
// The comparison is by index and by length, so adding, moving or renaming a step in the engine's
// table needs the same edit here. Repeated entries such as "empty core hook" count too: each must
// stand in its own place. The console comes up second, ahead of the three AddCmd_Void entries that
// follow it.
const char* const g_aszPreInitialise[] = {
    "Kelto_Resource_System::Initialise",
    "Kelto_CommandConsole::Initialise",
    "Kelto_CommandConsole::AddCmd_Void(Asserts.Enable)",
    "Kelto_CommandConsole::AddCmd_Void(Memory.DumpMallocInfo)",
    "Kelto_CommandConsole::AddCmd_Void(Memory.DumpMallocSummary)",
    "Kelto_ResourceSet_RegisterConsoleItems",
    "Kelto_Task_System::Initialise",
    "Kelto_DebugOverlay::Initialise",
    "Kelto_Timers::Initialise",
    "Kelto_Profiling_System::Initialise",
    "Kelto_FileAccess::Initialise",
    "empty core hook",
    "Kelto_HashedLocalisedText::Initialise",
    "Platform_PreInitialise",
    "empty game hook",
    "Platform_Render_PreInitialise",
    "Kelto_Camera::Initialise",
    "Kelto_Maths::Initialise",
    "Kelto_ControlManager::Initialise",
    "Kelto_Blueprint_System::Initialise",
    "Kelto_Input::Initialise",
    "Kelto_Env_System::Initialise",
    "Kelto_Module::Initialise",
    "Kelto_Material_System::Initialise",
    "Kelto_Texture_Management::Initialise",
    "Kelto_TiledTextureManagement::Initialise",
    "Kelto_Font_SpecialEffects::Initialise",
    "Kelto_MaterialResponse_System::Initialise",
    "Kelto_Visibility_System::Initialise",
    "Kelto_DeferredShading::Initialise",
    "Kelto_LightShaft_System::Initialise",
    "empty core hook",
    "Kelto_FacialAnimation_MuscleGroupAnimation::Initialise",
    "Kelto_DLC_System::Initialise",
    "Kelto_NetDebug::Initialise",
    "Kelto_FMV::Initialise",
    "Kelto_EntityClass_Registry::Initialise",
};

// BuildFrameSequences stands near the end, after the systems' own entries, with only the platform
// window behind it. The checks on UpdateSequence and RenderSequence rely on this phase having run.
const char* const g_aszInitialise[] = {
    "Platform_Initialise",
    "empty game hook",
    "Kelto_Primitive_Render::Initialise",
    "Kelto_CommandConsole::RegisterEngineItems",
    "Kelto_FlyCam::Initialise",
    "Kelto_DebugText::Initialise",
    "Kelto_VideoToTexture_System::Initialise",
    "Kelto_GUIMenu_System::Initialise",
    "Kelto_TextureAnimation::Initialise",
    "Kelto_Animation_System::Initialise",
    "Kelto_CompoundAnimation_System::Initialise",
    "Kelto_CommandConsole_IO::Initialise",
    "Kelto_Photon_System::Initialise",
    "Kelto_Blackboard_System::Initialise",
    "Kelto_Audio_Systems_Manager::Initialise",
    "Kelto_AI_Navigation_System::Initialise",
    "Vesk_System::Initialise",
    "Kelto_SpecialFX_System::Initialise",
    "Kelto_SpecialFX_RecordArray::Initialise",
    "Kelto_Container_System::Initialise",
    "Kelto_Event_System::Initialise",
    "Kelto_ClassifiedList_System::Initialise",
    "Kelto_Entity_System::Initialise",
    "Kelto_StaticMessage_System::Initialise",
    "Kelto_Cutscene_Track::Initialise",
    "Kelto_Cutscene_System::Initialise",
    "Kelto_FlyCam::PlatformInitialise",
    "Kelto_FSFX_System::Initialise",
    "Kelto_Attractor_System::Initialise",
    "Kelto_Physics_System::Initialise",
    "Kelto_CollisionFX_System::Initialise",
    "Platform_Shadow_Initialise",
    "Kelto_Core::CheckBasicTypes",
    "Kelto_Teleport_System::Initialise",
    "Kelto_Animation_IK_Template_System::Initialise",
    "Kelto_NetLinkManager::Initialise",
    "Kelto_Lobby::Initialise",
    "Kelto_Leaderboards::Initialise",
    "Kelto_Shake_System::Initialise",
    "Kelto_LOS::Initialise",
    "Kelto_Core::BuildFrameSequences",
    "Platform_Window_Initialise",
};

// Neither building nor clearing the frame sequences is listed here, which agrees with the later
// check that UpdateSequence still has its 31 steps after a level reset.
const char* const g_aszResetForLevel[] = {
    "Kelto_GUIMenu_ElementAnimation::Reset",
    "Kelto_GUIMenu_Root::Reset",
    "Platform_Render_Reset",
    "Kelto_Task_System::Reset",
    "Kelto_CommandConsole::Reset",
    "Kelto_DebugText::Reset",
    "Platform_Reset",
    "Kelto_Entity_System::Reset",
    "Kelto_ServerEntity_DebugWaypointTrigger::Reset",
    "Kelto_VideoToTexture_System::Reset",
    "Kelto_FacialAnimation_MuscleGroupAnimation::Reset",
    "Kelto_Container_System::Reset",
    "Kelto_Event_System::Reset",
    "Kelto_NetMsg_System::Reset",
    "Kelto_NetDebug::Reset",
    "Kelto_AI_Navigation_System::Reset",
    "Kelto_StaticMessage_System::Reset",
    "Kelto_Env_System::Reset",
    "Kelto_Cutscene_System::Reset",
    "Kelto_CompoundAnimation_System::Reset",
    "Kelto_Animation_System::Reset",
    "Kelto_Module::Reset",
    "Kelto_SpecialFX_RecordArray::Reset",
    "Kelto_TextureAnimation::Reset",
    "Kelto_TiledTextureManagement::Reset",
    "Kelto_MaterialResponse_System::Reset",
    "Kelto_Texture_Management::Reset",
    "Kelto_Material_System::Reset",
    "Kelto_Timers::Reset",
    "Kelto_CollisionFX_System::Reset",
    "Kelto_SpecialFX_System::Reset",
    "Kelto_Shake_System::Reset",
    "Kelto_GUIMenu_System::Reset",
    "Kelto_Audio_Systems_Manager::Reset",
    "Kelto_CommandConsole_IO::Reset",
    "Kelto_Photon_System::Reset",
    "Kelto_FlyCam::PlatformReset",
    "Kelto_FSFX_System::Reset",
    "Kelto_Attractor_System::Reset",
    "Vesk_System::Reset",
    "Kelto_Physics_System::Reset",
    "Kelto_Visibility_System::Reset",
    "Platform_Shadow_Reset",
    "Kelto_ControlManager::Reset",
    "Kelto_LightShaft_System::Reset",
    "Kelto_DeferredShading::Reset",
    "empty core hook",
    "Kelto_Teleport_System::Reset",
    "Kelto_DebugOverlay::Reset",
    "Kelto_Primitive_Render::Reset",
    "Kelto_DLC_System::Reset",
    "Platform_Window_Reset",
};

// This is not the initialise order reversed, so don't derive one list from the other. The frame
// sequences are cleared third, while the resource system, first to come up, goes last. The console
// shuts down in the middle: Kelto_Camera and Kelto_Physics_System, for example, follow it and have
// to cope with its absence.
const char* const g_aszShutdown[] = {
    "Platform_Render_Shutdown",
    "Kelto_Texture_Streaming_System::Shutdown",
    "Kelto_Core::ClearFrameSequences",
    "Kelto_LOS::Shutdown",
    "Kelto_Shake_System::Shutdown",
    "Kelto_NetDebug::Shutdown",
    "Kelto_NetLinkManager::Shutdown",
    "Kelto_Teleport_System::Shutdown",
    "Kelto_LightShaft_System::Shutdown",
    "Kelto_DeferredShading::Shutdown",
    "empty core hook",
    "Platform_Shadow_Shutdown",
    "Kelto_GUIMenu_System::Shutdown",
    "Kelto_VideoToTexture_System::Shutdown",
    "Kelto_CommandConsole::RemoveControlMapOverride",
    "Kelto_ControlManager::Shutdown",
    "Kelto_HashedLocalisedText::ReleaseAll",
    "Kelto_Timers::Shutdown",
    "Kelto_Cutscene_System::Shutdown",
    "Kelto_Cutscene_Track::Shutdown",
    "Kelto_SpecialFX_RecordArray::Shutdown",
    "Kelto_Entity_System::Shutdown",
    "Kelto_EntityClass_Registry::Shutdown",
    "Kelto_ClassifiedList_System::Shutdown",
    "Kelto_Container_System::Shutdown",
    "Kelto_Event_System::Shutdown",
    "Kelto_CollisionFX_System::Shutdown",
    "Kelto_SpecialFX_System::Shutdown",
    "Kelto_FMV::Shutdown",
    "Kelto_DLC_System::Shutdown",
    "Kelto_FacialAnimation_MuscleGroupAnimation::Shutdown",
    "Vesk_System::Shutdown",
    "Kelto_Blackboard_System::Shutdown",
    "Kelto_Blueprint_System::Shutdown",
    "Kelto_AI_Navigation_System::Shutdown",
    "Kelto_StaticMessage_System::Shutdown",
    "Kelto_CommandConsole_IO::Shutdown",
    "Kelto_Photon_System::Shutdown",
    "Kelto_Audio_Systems_Manager::Shutdown",
    "Kelto_CompoundAnimation_System::Shutdown",
    "Kelto_Animation_System::Shutdown",
    "Kelto_TextureAnimation::Shutdown",
    "Kelto_TiledTextureManagement::Shutdown",
    "Kelto_CommandConsole::Shutdown",
    "Kelto_MaterialResponse_System::Shutdown",
    "Kelto_Texture_Management::Shutdown",
    "Kelto_Material_System::Shutdown",
    "Kelto_Input::Shutdown",
    "Kelto_Env_System::Shutdown",
    "Kelto_Module::Shutdown",
    "Kelto_Font_SpecialEffects::Shutdown",
    "Kelto_LocalisedText::Shutdown",
    "empty core hook",
    "Kelto_FileAccess::Shutdown",
    "Kelto_DebugText::Shutdown",
    "Kelto_Camera::Shutdown",
    "Platform_Window_Shutdown",
    "Kelto_FlyCam::PlatformShutdown",
    "Kelto_FSFX_System::Shutdown",
    "Kelto_Attractor_System::Shutdown",
    "Kelto_Visibility_System::Shutdown",
    "Platform_Render_ShutdownLate",
    "Platform_Shutdown",
    "Kelto_Physics_System::Shutdown",
    "Kelto_DebugOverlay::Shutdown",
    "Kelto_Primitive_Render::Shutdown",
    "Kelto_Task_System::Shutdown",
    "Kelto_Animation_IK_Template_System::Shutdown",
    "Kelto_Resource_System::Shutdown",
};

// Names of the steps run since the last clear, in order. It is global so that the free function
// Record can reach it as the step observer.
std::vector<std::string> g_asRun;
void Record(const char* szOperation) { g_asRun.push_back(szOperation); }

// N is deduced from the expected array, so the length check needs no separate count to maintain.
// On a length mismatch the ASSERT returns from this helper alone: the phase is not run, and the
// calling test carries on with its next check.
template <size_t N> void CheckTable(Kelto_Core::Table eTable, const char* const (&aszExpected)[N],
                                    void (*pfnRun)())
{
    u32 uNumSteps = 0;
    const Kelto_Core::Step* pxSteps = Kelto_Core::GetTable(eTable, uNumSteps);
    // Must come before the loop, which indexes aszExpected by the engine's own step count and
    // would read past its end if the table were longer.
    ASSERT_EQ(uNumSteps, N);
    std::vector<std::string> asExpectedRun;
    for (u32 i = 0; i < uNumSteps; ++i)
    {
        // The message counts steps from 1, so "step 3" means index 2 in the list.
        EXPECT_EQ(std::string(pxSteps[i].szOperation), aszExpected[i]) << "step " << i + 1;
        // A step without a function is listed but never run, so it is left out of the expected
        // run. If steps 1 and 3 of three have functions, the recorder must report exactly those
        // two names, in that order.
        if (pxSteps[i].pfnOperation)
            asExpectedRun.push_back(aszExpected[i]);
    }
    // Clearing drops the names left by the previous phase, which would otherwise stand in front of
    // this one's.
    g_asRun.clear();
    Kelto_Core::SetStepObserver(&Record);
    pfnRun();
    // The observer is taken out before the comparison, so nothing that runs between two phases is
    // recorded.
    Kelto_Core::SetStepObserver(nullptr);
    EXPECT_EQ(g_asRun, asExpectedRun);
}
} // namespace

TEST(KeltoCore, LifecycleRunsItsTablesInOrder)
{
    // The console is global to the test program and may be up already. It is shut down first so
    // that the pre-initialise table brings it up itself, and the flag lets the end of the test
    // bring it up again.
    const bool bConsoleWasUp = Kelto_CommandConsole::IsInitialised();
    if (bConsoleWasUp)
        Kelto_CommandConsole::Shutdown();

    // The four CheckTable calls must keep this order, since each one really runs its phase and
    // doesn't merely compare names.
    CheckTable(Kelto_Core::TABLE_PREINITIALISE, g_aszPreInitialise, &Kelto_Core::PreInitialise);
    // These three commands belong to the AddCmd_Void entries in the pre-initialise list, so
    // finding them shows that those steps took effect and didn't just run.
    EXPECT_TRUE(Kelto_CommandConsole::CmdExists(u"Asserts.Enable"));
    EXPECT_TRUE(Kelto_CommandConsole::CmdExists(u"Memory.DumpMallocInfo"));
    EXPECT_TRUE(Kelto_CommandConsole::CmdExists(u"Memory.DumpMallocSummary"));

    CheckTable(Kelto_Core::TABLE_INITIALISE, g_aszInitialise, &Kelto_Core::Initialise);
    // The counts tie in with the variable names below: numbering starts at 01, so the last
    // variables are number 31 of UpdateSequence and number 38 of RenderSequence. Inserting a step
    // shifts the numbers after it, and the names here must follow.
    EXPECT_EQ(UpdateSequence.GetNumSteps(), 31u);
    EXPECT_EQ(RenderSequence.GetNumSteps(), 38u);
    EXPECT_TRUE(Kelto_CommandConsole::VarExists(u"RenderSequence.01_Begin_Frame"));
    EXPECT_TRUE(Kelto_CommandConsole::VarExists(u"RenderSequence.38_End_Frame"));
    EXPECT_TRUE(Kelto_CommandConsole::VarExists(u"UpdateSequence.01_Input_Update"));
    EXPECT_TRUE(Kelto_CommandConsole::VarExists(u"UpdateSequence.31_Facial_Animation_Update"));
    EXPECT_TRUE(Kelto_CommandConsole::VarExists(u"UpdateSequence.23_Visibilty_System_Update"));
    // Pins the starting value: nothing in this test sets the variable, so the debug container step
    // has to begin as false.
    EXPECT_FALSE(Kelto_CommandConsole::GetVar_Bool("RenderSequence.31_Debug_Container_Render"));
    // The variables of these seven steps must refuse changes from the console. They include the
    // first and last steps of the render sequence and both ends of its MRT section, 04 and 14.
    const char16_t* const awszLocked[] = {u"RenderSequence.01_Begin_Frame", u"RenderSequence.04_Begin_MRT",
                                          u"RenderSequence.14_End_MRT", u"RenderSequence.38_End_Frame",
                                          u"UpdateSequence.01_Input_Update",
                                          u"UpdateSequence.02_Control_Manager_Update",
                                          u"UpdateSequence.19_Command_Console_Update"};
    for (const char16_t* wszName : awszLocked)
        EXPECT_TRUE(Kelto_CommandConsole::IsVarReadOnly(wszName));
    // The counterpart to the loop: an ordinary step stays writable, so a lock put on every
    // variable would fail here.
    EXPECT_FALSE(Kelto_CommandConsole::IsVarReadOnly(u"UpdateSequence.15_Physics_Update"));
    // The squads' record pools live while the AI framework does.
    EXPECT_TRUE(Talmor_ServerEntity_Squad_Infantry::AreMempoolsInitialised());

    // A level's environments do not outlive it.
    ASSERT_NE(Kelto_Env_System::Create("Level_Docks"), nullptr);
    CheckTable(Kelto_Core::TABLE_RESETFORLEVEL, g_aszResetForLevel, &Kelto_Core::ResetForLevel);
    // Create returned an environment just before the reset, so a null result here means the reset
    // removed it, not that it was never there. The lookup goes by the hash of the same name.
    EXPECT_EQ(Kelto_Env_System::Find(Kelto_GetHashID("Level_Docks")), nullptr);
    EXPECT_EQ(Kelto_Env_System::GetCurrent(), nullptr);
    // A level reset must leave engine-wide state alone: the update sequence keeps its steps and
    // the console its commands.
    EXPECT_EQ(UpdateSequence.GetNumSteps(), 31u);
    EXPECT_TRUE(Kelto_CommandConsole::CmdExists(u"Asserts.Enable"));

    {
        // Systems shut down after the console remove their items silently.
        Kelto_TestAssertCapture xReports;
        // Runs inside the capture's block, so asserts raised by any shutdown step are collected
        // and can be searched before the capture ends.
        CheckTable(Kelto_Core::TABLE_SHUTDOWN, g_aszShutdown, &Kelto_Core::Shutdown);
        EXPECT_FALSE(xReports.Has("Trying to unregister"));
    }
    // Both sequences are empty again, the counterpart to the 31 and 38 steps found after
    // initialise.
    EXPECT_EQ(UpdateSequence.GetNumSteps(), 0u);
    EXPECT_EQ(RenderSequence.GetNumSteps(), 0u);
    EXPECT_FALSE(Kelto_CommandConsole::IsInitialised());
    // No entry in the shutdown list names these pools, so this checks that they went down along
    // with another step.
    EXPECT_FALSE(Talmor_ServerEntity_Squad_Infantry::AreMempoolsInitialised());

    // Puts the console back in the state the test found it in, for tests that run later in the
    // same program.
    if (bConsoleWasUp)
        Kelto_CommandConsole::Initialise();
}

// Covers both states of the callback. The first half needs no quit function to be set on entry,
// which is why the test ends by setting it back to null.
TEST(KeltoCore, RequestQuitNeedsAFunction)
{
    {
        Kelto_TestAssertCapture xReports;
        // Without a function the request is reported through an assert and the call returns
        // normally.
        Kelto_Core::RequestQuit();
        EXPECT_TRUE(xReports.Has("Request quit called but has not been set."));
    }
    // Static because the lambda captures nothing and can only reach a variable with static
    // storage.
    static int s_iCalls = 0;
    Kelto_Core::SetRequestQuitFunction([] { ++s_iCalls; });
    Kelto_Core::RequestQuit();
    EXPECT_EQ(s_iCalls, 1);
    Kelto_Core::SetRequestQuitFunction(nullptr);
}

// The same check is a step of the initialise table. Here it runs on its own, and an empty capture
// means that no type failed.
TEST(KeltoCore, BasicTypesPass)
{
    Kelto_TestAssertCapture xReports;
    Kelto_Core::CheckBasicTypes();
    EXPECT_EQ(xReports.Count(), 0u);
}
