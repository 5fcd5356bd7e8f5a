/*
 * Drives the game core through its life cycle, from player initialisation over frames and renders
 * to shutdown, and checks what each stage leaves in the engine's shared systems. Two fixtures
 * build the frame sequences before a test and clear them after it: one adds the checkpoint hooks
 * and a test clock, the other stands on a network fixture for tests that need a server. Nearly
 * everything under test is static state, so a test starts the extra systems it needs, such as the
 * console, the menus or the tasks, and shuts them down again before it ends. Beginning player
 * initialisation adds the game's frame steps and Shutdown takes them out, so the two belong
 * together in a test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <cstring>
#include <string>
#include <vector>

#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/blackboard/kelto_blackboard_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/chunksystem/kelto_chunk_saveblock_stream.h"
#include "kelto/independent/chunksystem/kelto_saveblock.h"
#include "kelto/independent/core/kelto_core.h"
#include "kelto/independent/loadandsave/kelto_loadandsave.h"
#include "kelto/independent/core/kelto_functionsequencer.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/resources/kelto_resourcesystem.h"
#include "kelto/independent/core/kelto_texture_management.h"
#include "kelto/independent/physics/kelto_physics_ragdoll_description.h"
#include "kelto/independent/rendering/kelto_font.h"
#include "kelto/independent/core/threads/kelto_tasksystem.h"
#include "kelto/independent/core/kelto_classifiedlist_system.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/locations/kelto_serverentity_node.h"
#include "kelto/independent/network/dlc/kelto_dlc_system.h"
#include "kelto/independent/network/kelto_network_test_support.h"
#include "kelto/independent/network/online/kelto_lan_apis.h"
#include "kelto/independent/network/online/kelto_singleplayerstats.h"
#include "project/talmor/game/independent/actor/talmor_actor_animstatedata.h"
#include "project/talmor/game/independent/chunksystem/talmor_chunk_projectchunks.h"
#include "project/talmor/game/independent/core/profile/talmor_playerprofileloadandsave.h"
#include "project/talmor/game/independent/core/talmor_core.h"
#include "project/talmor/game/independent/core/talmor_game.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movement_system.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/inventory/items/weapons/talmor_rangedweapon_clienteffectshandler.h"
#include "project/talmor/game/independent/core/talmor_playerstats.h"
#include "project/talmor/game/independent/core/talmor_settings.h"
#include "project/talmor/game/independent/frontend/ingame/talmor_frontend_ingame.h"
#include "project/talmor/game/independent/entity/physicalobject/projectile/talmor_genericprojectiledata.h"
#include "kelto/independent/debugging/kelto_debugtext.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo_stats.h"
#include "project/talmor/game/independent/entity/playerinfo/talmor_playerinfo.h"
#include "project/talmor/game/independent/network/talmor_player.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/interface/kelto_console_testsupport.h"
#include "project/talmor/game/independent/multiplayer/talmor_multiplayer_gamemessagesystem.h"
#include "project/talmor/game/independent/network/talmor_messagebuffer.h"
#include "kelto/independent/cutscene/kelto_cutscene.h"
#include "support/kelto_test_asserts.h"
#include "tests/kelto/independent/guimenu/kelto_guimenu_pagetestsupport.h"
#include "support/kelto_test_clock.h"
#include "kelto/independent/animation/kelto_animation.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_cliententity_actor.h"
#include "tests/kelto/independent/animation/ik/kelto_animation_ik_test_support.h"
#include "tests/kelto/independent/blueprint/blueprint_test_data.h"

namespace
{
// Returns a copy of the display names in running order, so a list taken before the game adds its
// steps can still be compared after Shutdown has removed them.
std::vector<std::string> SequenceNames(const Kelto_FunctionSequencer& rxSequence)
{
    std::vector<std::string> as;
    for (u32 u = 0; u < rxSequence.GetNumSteps(); ++u)
        as.push_back(rxSequence.GetStep(u)->m_szDisplayName);
    return as;
}

class GameCoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The sequences have to be built first: the step switched off below is looked up in them
        // by its hash.
        Kelto_Core::BuildFrameSequences();
        // The level the tests play has no physics world.
        UpdateSequence.SetEnabled(Kelto_GetHashID("Physics Update"), false);
        Talmor_Core::ResetState();
        // The profile layer is reset before the hooks go in, so nothing the reset clears can take
        // them away again.
        Talmor_PlayerProfileLoadAndSave::ResetState();
        // Every save carries the game's own chunks, as in the running program.
        Talmor_PlayerProfileLoadAndSave::InstallLoadAndSaveHooks();
        Talmor_Game::InstallCheckpointGameHooks();
    }
    void TearDown() override
    {
        // Empty hooks replace the game's callbacks that SetUp installed, so a later test without
        // them does not save through this one's.
        Talmor_PlayerProfileLoadAndSave::SetCheckpointGameHooks({});
        Talmor_PlayerProfileLoadAndSave::ResetState();
        Talmor_Core::ResetState();
        Kelto_Core::ClearFrameSequences();
    }
    // Whole game frames: the update, then the frame's end moves the frame count on.
    void GameFrames(u32 uFrames)
    {
        // There is no render in here; a test that needs one calls Talmor_Game_Core::Render itself.
        for (u32 u = 0; u < uFrames; ++u)
        {
            Talmor_Game_Core::Update();
            m_xClock.StepFrames(1);
        }
    }
    Kelto_TestClock m_xClock;
};

TEST_F(GameCoreTest, FrameStepsGoInTheirPlacesOnceAndComeOutAgain)
{
    Kelto_TestAssertCapture xCapture;
    // Taken before the game adds anything. The lists serve twice: the engine's tail of the
    // expected order is copied from the update list, and after Shutdown both sequences must equal
    // them again.
    const std::vector<std::string> asEngineUpdate = SequenceNames(UpdateSequence);
    const std::vector<std::string> asEngineRender = SequenceNames(RenderSequence);

    // Switched off by hand first, so that finding it on afterwards can only be the work of the
    // initialisation.
    Kelto_Movement_System::SetDeferUpdates(false);
    Talmor_Game_Core::BeginPlayerInitialisation();
    EXPECT_TRUE(Kelto_Movement_System::IsDeferringUpdates()) << "movement systems update in their frame step";
    Kelto_Movement_System::SetDeferUpdates(false);
    std::vector<std::string> asExpected = {
        "Input Update", "Update Control Maps", "Control Manager Update", "Material-Response Update",
        "LOS Begin Frame", "Network Update", "Cutscene Update", "Video To Texture Update", "Teleport Update",
        "Update Player Early", "Reset Material Override", "Update Message Buffer", "Entity Update", "Update Cheats",
        "Movement System Update", "Container Update", "Event Update", "AI Navigation System Update", "Vesk Update",
        "Physics Update", "Special FX Update", "Update bullet trails", "Collision FX Update", "Update Player",
        "Set Player Camera", "Menu Update", "Command Console Update"};
    // The engine's remaining steps to the end, then the game's own.
    bool bAfterConsole = false;
    // Up to the console step the order is written out above, with the game's steps in their
    // places. After it the engine's own steps are copied from the earlier list, so a new engine
    // step there needs no change here.
    for (const std::string& s : asEngineUpdate)
    {
        if (bAfterConsole)
            asExpected.push_back(s);
        // Set after the check above, so the console step itself, which the written list already
        // ends with, is not added a second time.
        bAfterConsole = bAfterConsole || s == "Command Console Update";
    }
    for (const char* sz : {"Update player profile load/save", "Update MP game msg system", "Update MP game",
                           "Update Game Time Scale", "Update Reward System"})
        asExpected.push_back(sz);
    EXPECT_EQ(SequenceNames(UpdateSequence), asExpected);

    const std::vector<std::string> asRender = SequenceNames(RenderSequence);
    for (size_t u = 0; u < asRender.size(); ++u)
        if (asRender[u] == "GUI Menu Render")
        {
            // The five names compared below are the entries u + 1 to u + 5, so the end of that
            // range, u + 6, may be at most the size. With 12 steps the menu step may stand at
            // index 6 but not at 7.
            ASSERT_LE(u + 6, asRender.size());
            EXPECT_EQ(std::vector<std::string>(asRender.begin() + u + 1, asRender.begin() + u + 6),
                      (std::vector<std::string>{"Render Player coordinates", "Render Player AimingAid",
                                                "Render Player Scope Hit Indicators", "Debug render for tagging system",
                                                "Debug render for shot score breakdown"}));
        }

    // A restart of the level begins again from state 2: nothing is added twice.
    Talmor_Game_Core::EndPlayerInitialisation();
    Talmor_Game_Core::BeginPlayerInitialisation();
    // A begin leaves the state at 1, here coming from 2 instead of 0, and Shutdown brings it back
    // to 0. That is why the end after Shutdown is out of order: no initialisation has been begun
    // for it to finish.
    EXPECT_EQ(Talmor_Game_Core::GetInitialisationState(), 1);
    EXPECT_EQ(SequenceNames(UpdateSequence), asExpected);
    EXPECT_FALSE(xCapture.Has("already in function sequencer"));
    EXPECT_FALSE(xCapture.Has("Invalid call"));

    Talmor_Game_Core::Shutdown();
    // The whole lists are compared, so a game step left behind fails here, and so does an engine
    // step that was taken out or moved.
    EXPECT_EQ(SequenceNames(UpdateSequence), asEngineUpdate);
    EXPECT_EQ(SequenceNames(RenderSequence), asEngineRender);
    EXPECT_EQ(Talmor_Game_Core::GetInitialisationState(), 0);

    // Out of order: reported, and the operation goes on.
    Talmor_Game_Core::EndPlayerInitialisation();
    EXPECT_TRUE(xCapture.Has("Invalid call"));
}

// The squads' debug text is a step of the entity debug render while the game runs, off until switched on.
TEST_F(GameCoreTest, TheSquadsDebugStepJoinsTheEntityDebugRenderSwitchedOff)
{
    const u32 uSquads = 0xCAAC5779;
    Talmor_Game_Core::BeginPlayerInitialisation();
    // A step that is switched off and a step that is missing both read as disabled, as the last
    // check of this test shows. The toggle that follows tells them apart.
    EXPECT_FALSE(Kelto_Entity_System::IsDebugRenderCategoryEnabled(uSquads));
    Kelto_Entity_System::ToggleDebugRenderCategory(uSquads);
    EXPECT_TRUE(Kelto_Entity_System::IsDebugRenderCategoryEnabled(uSquads)) << "the step is there";
    Talmor_Game_Core::EndPlayerInitialisation();
    // If the restart added the step anew it would come back switched off, so the setting made
    // above would be lost.
    Talmor_Game_Core::BeginPlayerInitialisation();
    EXPECT_TRUE(Kelto_Entity_System::IsDebugRenderCategoryEnabled(uSquads)) << "a restart leaves it alone";
    Talmor_Game_Core::Shutdown();
    EXPECT_FALSE(Kelto_Entity_System::IsDebugRenderCategoryEnabled(uSquads)) << "gone with the game";
}

// A level entity that notes when its blueprint is applied and when it initialises after the load.
class BlueprintOrderNode : public Kelto_ServerEntity_Node
{
public:
    // Holds a reference to the test's list, not a copy, so the list has to outlive the node. The
    // test keeps to this by calling Shutdown, which destroys the node, while the list is still in
    // scope.
    BlueprintOrderNode(u32 uGuid, std::vector<std::string>& rasSteps) : Kelto_ServerEntity_Node(uGuid), m_rasSteps(rasSteps) {}
    void ApplyBlueprint(Kelto_Blueprint* pxBlueprint) override
    {
        // Noted before the base does its work, so the list gives the order in which the calls
        // arrive.
        m_rasSteps.push_back("blueprint");
        Kelto_ServerEntity_Node::ApplyBlueprint(pxBlueprint);
    }
    void PostLoadInitialise() override
    {
        m_rasSteps.push_back("post-load");
        Kelto_ServerEntity_Node::PostLoadInitialise();
    }

private:
    std::vector<std::string>& m_rasSteps;
};

// A level's entities take their blueprints before they initialise from them; a restart, whose entities come
// from a save block that applies each blueprint as it is read, does not apply them again.
TEST_F(GameCoreTest, TheLevelsEntitiesTakeTheirBlueprintsBeforeTheyInitialise)
{
    // An earlier user may have left the list system running, so it is started only when it is not
    // up yet.
    if (!Kelto_ClassifiedList_System::IsInitialised())
        Kelto_ClassifiedList_System::Initialise();
    const u32 uTYPE = 0x0B1E7001, uBLUEPRINT = 0x0B1E7002;
    Kelto_Blueprint_Type* pxType = Kelto_Blueprint_System::CreateType(uTYPE, 2);
    ASSERT_TRUE(pxType);
    Kelto_Blueprint* pxBlueprint = KELTO_NEW Kelto_Blueprint;
    pxBlueprint->SetHashes(uBLUEPRINT, 0);
    pxType->GetBlueprints().Insert(uBLUEPRINT, pxBlueprint);
    // Runs after the insert, so the blueprint is already in its type when the linkage is made.
    Kelto_Blueprint_System::EstablishLinkage(uTYPE);

    std::vector<std::string> asSteps;
    // Created with new and not deleted in this test, because Shutdown destroys the level's
    // entities; a delete here would free the node twice.
    BlueprintOrderNode* pxNode = new BlueprintOrderNode(5301, asSteps);
    // Both hashes must be set before the initialisation begins, since that is when the blueprint
    // is looked up and applied.
    pxNode->SetBlueprintTypeHash(uTYPE);
    pxNode->SetBlueprintHash(uBLUEPRINT);
    Talmor_Game_Core::BeginPlayerInitialisation();
    EXPECT_EQ(asSteps, (std::vector<std::string>{"blueprint", "post-load"}));

    // Emptied so that the next comparison sees the restart's calls alone: one "post-load" and no
    // second "blueprint".
    asSteps.clear();
    Talmor_Game_Core::EndPlayerInitialisation();
    Talmor_Game_Core::BeginPlayerInitialisation();
    EXPECT_EQ(asSteps, std::vector<std::string>{"post-load"});

    Talmor_Game_Core::Shutdown(); // the game's end destroys the level's entities
    Kelto_Blueprint_System::Reset();
}

TEST_F(GameCoreTest, LevelPlayBuildsTheNodeIndexOverTheLevelsNodes)
{
    if (!Kelto_ClassifiedList_System::IsInitialised())
        Kelto_ClassifiedList_System::Initialise();
    Kelto_ServerEntity_Node* pxNode = new Kelto_ServerEntity_Node(5300);
    pxNode->SetPosition(Kelto_Vector_3(10.0f, 0.0f, 0.0f));
    // The index is emptied after the node has its position, so the search below can find the node
    // only if StartLevelPlay has built the index again.
    Kelto_ServerEntity_Node::ClearKDTree();
    Talmor_Game_Core::StartLevelPlay();
    std::vector<Kelto_ServerEntity_Node*> apxFound;
    // The search point is exactly 1 unit from the node at (10, 0, 0) and the radius is 1 as well,
    // so a node on the very edge has to count as in range.
    Kelto_ServerEntity_Node::FindAllInRange(Kelto_Vector_3(10.0f, 0.0f, 1.0f), 1.0f,
                                            [&](Kelto_ServerEntity_Node* const& px) { apxFound.push_back(px); });
    EXPECT_EQ(apxFound, std::vector<Kelto_ServerEntity_Node*>{pxNode});
    delete pxNode;
    // The index is cleared along with the node, so that no later search comes upon a pointer to
    // the deleted object.
    Kelto_ServerEntity_Node::ClearKDTree();
}

TEST_F(GameCoreTest, TimeScaleOverrideReplacesTheComputedScaleUntilNegative)
{
    struct Case
    {
        s32 iPercentage;
        f32 fOverride;
        f32 fExpected;
    };
    // Zero is a real override that stops game time, so only a negative value can mean that there
    // is none: {100, 0} gives 0, while {100, -1} gives 100 percent, which is 1, and {50, -1} gives
    // 0.5. The fourth row follows an override of 0.25 and shows that it does not linger.
    const Case axCases[] = {
        {100, -1.0f, 1.0f}, {100, 0.0f, 0.0f}, {100, 0.25f, 0.25f}, {100, -1.0f, 1.0f}, {50, -1.0f, 0.5f},
    };
    Talmor_Game_Core::StartLevelPlay();
    for (const Case& c : axCases)
    {
        Talmor_Game_Core::SetTimeScalePercentage(c.iPercentage);
        Talmor_Game_Core::SetTimeScaleOverride(c.fOverride);
        // The two setters only store their values; the scale reaches the timers in this call,
        // which the running game makes as a frame step.
        Talmor_Game_Core::UpdateGameTimeScale();
        // Exact comparison works here because 0, 0.25, 0.5 and 1 have exact binary forms.
        EXPECT_EQ(Kelto_Timers::GetGameTimeScale(), c.fExpected) << c.iPercentage << " " << c.fOverride;
    }
    // The cutscenes' setter is the override the driver reads: 0 stops game time while real
    // time runs on; -1 gives the computed scale back.
    Talmor_Core::SetTimeScaleOverride(0.0f);
    Talmor_Game_Core::UpdateGameTimeScale();
    EXPECT_EQ(Kelto_Timers::GetGameTimeScale(), 0.0f);
    // Read after the scale has become 0, so over the five frames below game time must stay exactly
    // equal while real time has to grow.
    const f32 fGameTime = Kelto_Timers::GetGameTime();
    const f32 fRealTime = Kelto_Timers::GetRealTime();
    m_xClock.StepFrames(5);
    EXPECT_EQ(Kelto_Timers::GetGameTime(), fGameTime);
    EXPECT_GT(Kelto_Timers::GetRealTime(), fRealTime);
    Talmor_Core::SetTimeScaleOverride(-1.0f);
    Talmor_Game_Core::UpdateGameTimeScale();
    // The percentage is still 50 from the last row of the table, so the computed scale that comes
    // back is 0.5 and not 1.
    EXPECT_EQ(Kelto_Timers::GetGameTimeScale(), 0.5f);
}

// The current camera index as the render sequence's first step runs; -1 before it.
s32 g_iCameraAtFirstRenderStep = -1;
// Only the first call records anything: a camera index is never negative once stored, so the test
// below fails the check on every later call and the first value stands.
void SeeRenderStep()
{
    if (g_iCameraAtFirstRenderStep < 0)
        g_iCameraAtFirstRenderStep = static_cast<s32>(Kelto_Camera::GetCurrentCameraIndex());
}

TEST_F(GameCoreTest, TheRenderSequenceStartsFromTheFirstCamera)
{
    // Two cameras with the second one current: an index of 0 seen in the render can then only come
    // from Render itself, not from the state left before it.
    Kelto_Camera::SetNumberOfCameras(2);
    Kelto_Camera::SetCurrentCamera(1);
    ASSERT_EQ(Kelto_Camera::GetCurrentCameraIndex(), 1u);
    // Set back to -1 so that the probe records again, whatever an earlier render stored.
    g_iCameraAtFirstRenderStep = -1;
    const u32 uSTEP = 0x51A7C002u;
    // Put at the front so that the probe runs ahead of the engine's own steps and sees the camera
    // the sequence starts with, before any of them can change it.
    RenderSequence.PushFront(uSTEP, &SeeRenderStep, "SeeRenderStep", "Camera probe", 0);
    Talmor_Game_Core::Render();
    RenderSequence.Remove(uSTEP);
    EXPECT_EQ(g_iCameraAtFirstRenderStep, 0);
    Kelto_Camera::ResetModule();
}

TEST_F(GameCoreTest, RenderStatsPrintsTheGamesStatisticsInAColumn)
{
    // The factory goes in before Initialise so that the console comes up on the test's input and
    // output. The end of the test undoes the two in the opposite order.
    Kelto_CommandConsole::SetIOFactory(Kelto_TestConsoleIO::Create);
    Kelto_CommandConsole::Initialise();
    Talmor_Game_Core::RegisterConsoleItems();
    // The statistics are shared between tests, so they are cleared here and again at the end; the
    // expected "44: 0" depends on it.
    Talmor_PlayerStats::GetGameStats().Clear();
    Talmor_PlayerStats::GetGameStats().SetStat(3, 7);
    Talmor_PlayerStats::GetGameStats().SetFloatStat(1, 2.5f);
    // Resets the debug text before it renders, so the blocks it collects come from this one
    // render, and keeps those in column 2 as pairs of row and text.
    auto StatLines = []() {
        Kelto_DebugText_Reset();
        Talmor_Game_Core::Render();
        std::vector<std::pair<int, std::string>> ax;
        for (u32 u = 0; u < Kelto_DebugText_GetNumBlocks(); ++u)
            if (Kelto_DebugText_GetBlock(u)->iColumn == 2)
                ax.push_back({Kelto_DebugText_GetBlock(u)->iRow, Kelto_DebugText_GetBlock(u)->szText});
        return ax;
    };
    EXPECT_TRUE(StatLines().empty()) << "off by default";
    Kelto_CommandConsole::ExecuteLineAllAccess(u"Talmor.Settings.RenderStats 1", nullptr, nullptr);
    const std::vector<std::pair<int, std::string>> ax = StatLines();
    // Integer statistics fill the rows 0 to 44. The float statistic 1 stands on row 46, so the
    // floats begin on row 45, and 45 integers with 3 floats make 48 lines. Fatal, because the
    // checks below index up to 46.
    ASSERT_EQ(ax.size(), 48u);
    EXPECT_EQ(ax[3], (std::pair<int, std::string>{3, "3: 7"}));
    EXPECT_EQ(ax[44], (std::pair<int, std::string>{44, "44: 0"}));
    EXPECT_EQ(ax[46], (std::pair<int, std::string>{46, "1: 2.50"}));
    Talmor_PlayerStats::GetGameStats().Clear();
    Kelto_DebugText_Reset();
    Kelto_CommandConsole::Shutdown();
    Kelto_CommandConsole::SetIOFactory(nullptr);
}

// A level state of 32 bytes in the "DYMG" chunk, and the number of times it was read back.
const u32 STATE_CODE = KELTO_CHUNK_ID('D', 'Y', 'M', 'G');
// Raised by ReadLevelState only when the content came back right, so it counts good loads and not
// mere calls.
u32 g_uStateReads = 0;
// The writer hook for the test's chunk. It reports failure through its result, and asks for that
// after EndChunk so that an error while closing the chunk counts too.
bool WriteLevelState(Kelto_SaveBlockBase* pxBlock)
{
    Kelto_Chunk_SaveBlock_Stream xStream(pxBlock);
    xStream.BeginChunk(STATE_CODE, 0, 0);
    // The bytes not listed are zero. The third byte, 3, is the one that the reader checks.
    const u8 aucState[32] = {1, 2, 3};
    xStream.Write(sizeof(aucState), aucState);
    xStream.EndChunk();
    return !xStream.HasWriteFailed();
}
bool ReadLevelState(u32* puHeader, Kelto_Chunk_Stream& xStream)
{
    u8 aucState[32] = {};
    // The size in a chunk's header includes the 16 bytes of the header itself, so 32 bytes of
    // state must show as 48. The size is compared first; a chunk of another size is refused
    // without reading from it.
    if (puHeader[1] != 16 + sizeof(aucState) || xStream.Read(sizeof(aucState), aucState) != sizeof(aucState))
        return false;
    g_uStateReads += aucState[2] == 3 ? 1u : 0u;
    return true;
}

TEST_F(GameCoreTest, SaveBlocksReportAnEmptyBlockAndTheCheckpointWaitsUntilSavingIsAllowed)
{
    Kelto_TestAssertCapture xCapture;
    // A checkpoint block never saved holds nothing to load.
    EXPECT_FALSE(Talmor_Game_Core::LoadCheckpointBlock());
    // Counted here and again after the level start block has loaded. The count staying at 1 shows
    // that the second load did not find its block empty.
    EXPECT_EQ(xCapture.Count("Empty save block"), 1u);
    EXPECT_FALSE(Talmor_Game_Core::DoesCheckpointBlockHoldData());
    // Even a level with nothing of its own saves the game's checkpoint information, input
    // and rewards chunks, so its level start block loads.
    ASSERT_TRUE(Talmor_Game_Core::SaveLevelStartBlock());
    EXPECT_TRUE(Talmor_Game_Core::LoadLevelStartBlock());
    EXPECT_EQ(xCapture.Count("Empty save block"), 1u);

    // The old writer and reader are kept and put back at the end, because the registration is
    // static and would otherwise stay for later tests.
    const Kelto_LoadAndSave_ChunkWriter pfnOldWriter = Kelto_LoadAndSave::SetSaveChunkWriter(STATE_CODE, &WriteLevelState);
    const Kelto_Chunk_StreamReader pfnOldReader = Kelto_LoadAndSave::SetSaveChunkReader(STATE_CODE, &ReadLevelState);
    g_uStateReads = 0;
    // While the game is ending no checkpoint is saved; the request waits.
    Talmor_Settings::SetIsGameEnding(true);
    // This only notes the request. Update makes the save once it is allowed, so the request must
    // survive the frame in which the game is ending, and until then the block stays empty and the
    // profile layer hears nothing.
    Talmor_Game_Core::RequestCheckpointSave();
    Talmor_Game_Core::Update();
    EXPECT_TRUE(Talmor_Game_Core::IsCheckpointSaveRequested());
    EXPECT_FALSE(Talmor_Game_Core::DoesCheckpointBlockHoldData());
    EXPECT_EQ(Talmor_PlayerProfileLoadAndSave::GetPendingRequest(), TALMOR_PROFILEREQUEST_NONE);
    Talmor_Settings::SetIsGameEnding(false);
    // With the ending flag down the same waiting request is carried out by the next update,
    // without being made again.
    Talmor_Game_Core::Update();
    EXPECT_FALSE(Talmor_Game_Core::IsCheckpointSaveRequested());
    EXPECT_TRUE(Talmor_Game_Core::DoesCheckpointBlockHoldData());
    // The saved checkpoint is handed on to the profile layer.
    EXPECT_EQ(Talmor_PlayerProfileLoadAndSave::GetPendingRequest(), TALMOR_PROFILEREQUEST_CHECKPOINT_SAVED);
    EXPECT_TRUE(xCapture.Has("Saved checkpoint block. Used "));
    EXPECT_TRUE(Talmor_Game_Core::LoadCheckpointBlock());

    // Saved anew because the earlier level start block was written before the test's writer was
    // installed and holds no state chunk.
    ASSERT_TRUE(Talmor_Game_Core::SaveLevelStartBlock());
    EXPECT_TRUE(Talmor_Game_Core::LoadLevelStartBlock());
    // One read comes from the checkpoint load and one from the level start load just above. The
    // load at the start of the test ran without this reader and is not counted.
    EXPECT_EQ(g_uStateReads, 2u);
    Talmor_Game_Core::ClearCheckpointBlock();
    EXPECT_FALSE(Talmor_Game_Core::DoesCheckpointBlockHoldData());
    Kelto_LoadAndSave::SetSaveChunkWriter(STATE_CODE, pfnOldWriter);
    Kelto_LoadAndSave::SetSaveChunkReader(STATE_CODE, pfnOldReader);
}

TEST_F(GameCoreTest, TheBlocksAreTheProfilesFixedBlocksAndTheLevelStartSaveReportsItsUse)
{
    Kelto_TestAssertCapture xCapture;
    Kelto_SaveBlockBase& rxLevelStart = Talmor_Game_Core::GetLevelStartBlock();
    Kelto_SaveBlockBase& rxCheckpoint = Talmor_Game_Core::GetCheckpointBlock();
    // Addresses are compared, not contents: the game core hands out the profile layer's own
    // blocks, so a save made through one is seen through the other. The casts bring both sides to
    // the same base type.
    EXPECT_EQ(&rxLevelStart, static_cast<Kelto_SaveBlockBase*>(&Talmor_PlayerProfileLoadAndSave::GetLevelStartBlock()));
    EXPECT_EQ(&rxCheckpoint, static_cast<Kelto_SaveBlockBase*>(&Talmor_PlayerProfileLoadAndSave::GetCheckpointBlock()));
    // Used and free space together give the fixed capacity, however much an earlier save has left
    // in the block.
    EXPECT_EQ(rxCheckpoint.GetSpaceUsed() + rxCheckpoint.GetFreeSpace(), 3145728u);

    ASSERT_TRUE(Talmor_Game_Core::SaveLevelStartBlock());
    // The number of bytes depends on which chunks the save writes, so it is read from the block
    // and put into the expected message instead of being written out.
    const u32 uUsed = rxLevelStart.GetSpaceUsed();
    EXPECT_EQ(uUsed + rxLevelStart.GetFreeSpace(), 1572864u);
    // The block is far from full: the percentage rounds to 0.
    const std::string sExpected =
        "Saved level start block. Used " + std::to_string(uUsed) + " bytes of 1572864 (0% full).\n";
    EXPECT_NE(xCapture.DebugOutput().find(sExpected), std::string::npos) << xCapture.DebugOutput();
}

TEST_F(GameCoreTest, ACheckpointCarriesTheGamesObjectiveCountersAndPlayerRecords)
{
    Kelto_TestAssertCapture xCapture;
    Talmor_Game::SetObjectives(3, 1);
    // Room for the record is reserved before it is pushed; a refused push would stop the test two
    // lines on.
    Talmor_Game::ReserveCheckpointRecords(1);
    // The fields checked after the load, 2.0, 0.5 and 7, differ from one another, so values
    // landing in the wrong field would show.
    const Talmor_CheckpointPlayerRecord xRecord = {{1.0f, 2.0f, 3.0f}, {0.0f, 0.5f, 0.0f}, 7};
    ASSERT_TRUE(Talmor_Game::PushCheckpointRecord(xRecord));
    ASSERT_TRUE(Talmor_Game_Core::SaveCheckpointBlock());

    // Wipes the counters and records after the save, so whatever is found after the load must have
    // come out of the block.
    Talmor_Game::ResetState();
    ASSERT_EQ(Talmor_Game::GetNumCheckpointRecords(), 0u);

    ASSERT_TRUE(Talmor_Game_Core::LoadCheckpointBlock());
    EXPECT_EQ(Talmor_Game::GetTotalObjectives(), 3);
    EXPECT_EQ(Talmor_Game::GetCompletedObjectives(), 1);
    ASSERT_EQ(Talmor_Game::GetNumCheckpointRecords(), 1u);
    const Talmor_CheckpointPlayerRecord& rxRead = Talmor_Game::GetCheckpointRecord(0);
    EXPECT_EQ(rxRead.xPosition.y, 2.0f);
    EXPECT_EQ(rxRead.xFacing.y, 0.5f);
    EXPECT_EQ(rxRead.iPlayerValue, 7);
    // Counts reports of every kind: saving, resetting and loading must all pass without a single
    // one.
    EXPECT_EQ(xCapture.Count(), 0u);
}

struct Skeleton
{
    // Atomic because the refreshes may run on several worker threads. It also makes the struct
    // impossible to copy or move, so a vector of these has to get its size when it is made and
    // cannot grow.
    std::atomic<u32> uRefreshes{0};
};

// Receives the last field of a candidate as an untyped pointer, so that field must point to a
// Skeleton for as long as the refreshes run.
void Refresh(void* pEntity)
{
    ++static_cast<Skeleton*>(pEntity)->uRefreshes;
}

// Refreshes over six frames; the count of each skeleton afterwards.
std::vector<u32> RunSixFrames(Kelto_TestClock& rxClock)
{
    // Each run starts from the same reset state, since the second must not go on where the first
    // one stopped if their counts are to be compared.
    Talmor_Core::ResetState();
    std::vector<Skeleton> axSkeletons(40);
    std::vector<Talmor_SkeletonCandidate> axCandidates;
    // The three rules overlap: number 0 is inactive, dead and already done at once, and number 35
    // is both inactive and dead.
    for (u32 u = 0; u < axSkeletons.size(); ++u)
    {
        // Every fifth is inactive, every seventh dead, every eleventh already done this frame.
        Talmor_SkeletonCandidate c = {1000 + u, u % 5 != 0, u % 7 == 0, true, 0, &axSkeletons[u]};
        axCandidates.push_back(c);
    }
    for (u32 uFrame = 0; uFrame < 6; ++uFrame)
    {
        rxClock.StepFrames(1);
        // Done after the clock has moved, so every eleventh candidate bears the current frame's
        // number in each of the six frames and is passed over whichever of them is its turn. The
        // others are set to 0, meaning not done.
        for (u32 u = 0; u < axCandidates.size(); ++u)
            axCandidates[u].uLastAnimationFrame = u % 11 == 0 ? Kelto_Timers::GetFrameNumber() : 0;
        Talmor_Game_Core::RefreshSkeletons(axCandidates.data(), (u32)axCandidates.size(), &Refresh);
    }
    std::vector<u32> au;
    // The counts are read with no further waiting, so this relies on RefreshSkeletons having
    // finished its workers' jobs by the time it returns.
    for (const Skeleton& x : axSkeletons)
        au.push_back(x.uRefreshes.load());
    return au;
}

TEST_F(GameCoreTest, SkeletonRefreshGivesTheSameResultsWithAndWithoutWorkers)
{
    Kelto_Task_System::Initialise();
    Kelto_Task_System::SetMultithreaded(false);
    const std::vector<u32> auAlone = RunSixFrames(m_xClock);
    Kelto_Task_System::SetMultithreaded(true);
    const std::vector<u32> auWorkers = RunSixFrames(m_xClock);
    Kelto_Task_System::Shutdown();
    EXPECT_EQ(auAlone, auWorkers);
    // Six frames bring each skeleton's turn once. Number 1 is therefore refreshed once, while 5 is
    // inactive, 7 is dead and 11 is already done, which leaves them at 0.
    for (u32 u = 0; u < auAlone.size(); ++u)
        EXPECT_EQ(auAlone[u], (u % 5 != 0 && u % 7 != 0 && u % 11 != 0) ? 1u : 0u) << u;

    // No candidates: nothing runs and the slot still moves on.
    const u32 uSlot = Talmor_Game_Core::GetAnimationSlot();
    Talmor_Game_Core::UpdateActorAnimations();
    // The slot wraps round, so from the last one the next is 0.
    EXPECT_EQ(Talmor_Game_Core::GetAnimationSlot(), (uSlot + 1) % Talmor_Game_Core::NUM_ANIMATION_SLOTS);
}

// Client actors on a skin: a living one and a dead one, six frames of the unrendered actors' step.
// The living one's skeleton is rebuilt from the pose its animation already holds, once, in the
// frame of its slot, and its animation's timers are not run; the dead one's is left alone.
TEST_F(GameCoreTest, TheUnrenderedActorsSkeletonsFollowTheirPoseWithoutRunningTheirAnimations)
{
    const u32 uActorType = 0x0585A9F5; // "actor"
    const u32 uBody = 0xAB0002B7;
    // The skin is made before the body is loaded, because the body's "skin" parameter names it by
    // its hash.
    Kelto_IKTestLegSkin("game_core_skeleton_skin", Kelto_IKTestLegOffsets());
    LoadTestBody(WriteTestBody(1, false,
                               {{uActorType,
                                 {{uBody, uBody, 0, {TestParam::Hash("skin", Kelto_GetHashID("game_core_skeleton_skin"))}}}}}),
                 false);
    // Remembers whether this test started the list system, so that at the end it shuts down only
    // what it brought up itself.
    const bool bOwnLists = !Kelto_ClassifiedList_System::IsInitialised();
    if (bOwnLists)
        Kelto_ClassifiedList_System::Initialise();
    Kelto_Task_System::Initialise();
    Kelto_Task_System::SetMultithreaded(true);
    m_xClock.StepFrames(1, 0.05f);
    std::vector<Talmor_ClientEntity_Actor*> apxActors;
    for (u32 uGuid : {31240u, 31241u})
    {
        // The guid is set just ahead of the constructor, which takes no guid of its own; the order
        // has to stay, or the actor is made under another one.
        Kelto_Entity_System::SetPendingCreationGuid(uGuid);
        auto* pxActor = new Talmor_ClientEntity_Actor(Talmor_ClientEntity_Actor::CLASS_ID);
        pxActor->SetBlueprintTypeHash(uActorType);
        pxActor->SetBlueprintHash(uBody);
        // The guid picks the role: 31240 lives with a health of 100, and 31241 is dead with 0.
        pxActor->SetHealth(uGuid == 31241u ? 0.0f : 100.0f, 0.0f);
        // Comes after both blueprint hashes, since the actor gets its skin, and with it the
        // animation used below, from that blueprint.
        pxActor->PostCreateInitialise();
        apxActors.push_back(pxActor);
    }
    // What the animation showed before the frames ran: the update frame tells whether its timers
    // were run, the bone data version whether its matrices were rebuilt.
    struct Before
    {
        u32 uLastUpdateFrame;
        u32 uBoneDataVersion;
    };
    std::vector<Before> axBefore;
    for (Talmor_ClientEntity_Actor* pxActor : apxActors)
    {
        Kelto_Animation* pxAnimation = pxActor->GetAnimation();
        ASSERT_NE(pxAnimation, nullptr);
        // A pose not yet built into bone matrices.
        ASSERT_NE(pxAnimation->GetControllerData().GetBoneDataVersion(), pxAnimation->GetControllerData().GetChangeCount());
        axBefore.push_back({pxAnimation->GetLastUpdateFrame(), pxAnimation->GetControllerData().GetBoneDataVersion()});
    }
    // One frame for each slot, so every actor's turn comes exactly once whichever slot its guid
    // puts it in.
    for (u32 uFrame = 0; uFrame < Talmor_Game_Core::NUM_ANIMATION_SLOTS; ++uFrame)
    {
        m_xClock.StepFrames(1, 0.05f);
        Talmor_Game_Core::UpdateActorAnimations();
    }
    for (u32 u = 0; u < apxActors.size(); ++u)
    {
        SCOPED_TRACE(apxActors[u]->GetGuid());
        const Kelto_Animation* pxAnimation = apxActors[u]->GetAnimation();
        EXPECT_EQ(pxAnimation->GetLastUpdateFrame(), axBefore[u].uLastUpdateFrame);
        // For the living actor the bone data has caught up with the pose's change count; the dead
        // one must still have the version it had before, which differs from that count.
        if (u == 0)
            EXPECT_EQ(pxAnimation->GetControllerData().GetBoneDataVersion(), pxAnimation->GetControllerData().GetChangeCount());
        else
            EXPECT_EQ(pxAnimation->GetControllerData().GetBoneDataVersion(), axBefore[u].uBoneDataVersion);
    }
    for (Talmor_ClientEntity_Actor* pxActor : apxActors)
    {
        // The shutdown step comes before the delete for every actor made by hand here, as the
        // actors are not left to the game's end.
        pxActor->PreDestructionShutdown();
        delete pxActor;
    }
    Kelto_Task_System::Shutdown();
    if (bOwnLists)
        Kelto_ClassifiedList_System::Shutdown();
    Kelto_Blueprint_System::Reset();
}
} // namespace

namespace
{
// The dedicated server has no local player but runs the message buffer and the in-game
// message system through the level like any machine.
TEST_F(GameCoreTest, PlayerInitialisationStartsTheMessageSystemsAndShutdownEndsThem)
{
    Kelto_TestAssertCapture xCapture;
    // Projectile data decoded in the last level.
    typedef Talmor_GenericProjectileData Data;
    // Looks an entry up, which leaves it in the cache of decoded data; the cache size of 1 after
    // it gives the later checks something to see go.
    auto Decode = [] { Data::Find(0x999, Data::uBLUEPRINT_TYPE, 0x999); };
    Decode();
    ASSERT_EQ(Data::GetNumCached(), 1u);
    // No local players, as on a dedicated server: there is then no player object, yet both message
    // systems must come up.
    Talmor_Core::SetNumLocalPlayers(0);
    Talmor_Game_Core::BeginPlayerInitialisation();
    EXPECT_EQ(Talmor_Game_Core::GetPlayer(), nullptr);
    EXPECT_TRUE(Talmor_MessageBuffer::IsActive());
    EXPECT_TRUE(Talmor_Multiplayer_GameMessageSystem::IsActive());
    EXPECT_EQ(Talmor_Multiplayer_GameMessageSystem::GetNumKilledMessages(), 0u);
    // Beginning a level already drops what the last one decoded, without a Shutdown in between.
    EXPECT_EQ(Data::GetNumCached(), 0u);
    Talmor_Game_Core::EndPlayerInitialisation();

    // Decoded once more during play, so that the cache emptied by Shutdown can be told from the
    // one emptied at the beginning.
    Decode();
    ASSERT_EQ(Data::GetNumCached(), 1u);
    Talmor_Game_Core::Shutdown();
    EXPECT_EQ(Data::GetNumCached(), 0u);
    EXPECT_FALSE(Talmor_MessageBuffer::IsActive());
    EXPECT_FALSE(Talmor_Multiplayer_GameMessageSystem::IsActive());
    EXPECT_EQ(Talmor_Multiplayer_GameMessageSystem::GetSpamMessage(0), nullptr);
}

// Reads a level's "pasd" chunk for one weapon whose standing idle state plays uAnimation.
bool GameCoreReadLevelAnimStates(u32 uWeapon, u32 uAnimation)
{
    Talmor_Actor_AnimStateData_Single xIdle;
    xIdle.m_uAnimationHash = uAnimation;
    Kelto_Chunk_Memory_Stream xOut(64, true);
    // The chunk's order matters to its reader: a flag, the weapon, the three table dimensions,
    // then for each cell a flag that says whether an object follows.
    xOut << true << uWeapon << (u32)TALMOR_AIMINGSTATE_END << (u32)TALMOR_MOVESTATE_END << (u32)TALMOR_MOVESPEED_END;
    for (u32 uCell = 0; uCell < TALMOR_ACTOR_ANIMSTATEDATA_NUM_CELLS; ++uCell)
    {
        xOut << (uCell == 0);
        // Only cell 0 holds an object; it is the one that GetAnimStateData returns for the indices
        // 0, 0, 0. All other cells are written as absent.
        if (uCell == 0)
            Talmor_Actor_AnimStateData::GetClassFactory().WriteObject(
                xOut, static_cast<const Talmor_Actor_AnimStateData*>(&xIdle));
    }
    Kelto_Chunk_Memory_Stream xIn(xOut.GetPosition(), static_cast<const void*>(xOut.GetBuffer()));
    // As in any chunk header the size is the data plus the header's own 16 bytes. The data is what
    // was written, not the size of the buffer.
    const Kelto_Chunk_Header xHeader = {TALMOR_CHUNK_PASD, static_cast<s32>(xOut.GetPosition() + 16), 2, 0};
    return Talmor_Chunk_AnimStateData::ReadFromChunkStream(xHeader, xIn);
}

// The server loads no common data: each level carries its own anim states, ragdoll descriptions,
// blackboard templates and fonts. In a rotation the next level's copies must be taken, not
// refused as second ones, while what the program loaded at its start stays.
TEST_F(GameCoreTest, ALevelsOwnDataGoesWithTheGameSoTheNextLevelsCopiesAreTaken)
{
    Kelto_TestAssertCapture xCapture;
    Kelto_Blackboard_System::Initialise();
    const u32 uWEAPON = 0x0A115EED;
    const Kelto_String xRagdoll("Soldier_Ragdoll");
    // Loads one level's worth of data under the same names each time, so a copy left over from the
    // level before would collide with it. The animation is the one thing that differs, and the
    // template's id is returned for comparison.
    auto LoadLevel = [&](u32 uAnimation) {
        EXPECT_TRUE(GameCoreReadLevelAnimStates(uWEAPON, uAnimation));
        EXPECT_NE(Kelto_Physics_Ragdoll_Description::Create(xRagdoll), nullptr);
        // The group that is current when a font is added decides its fate: the font added under
        // the in-game group goes with the level, while the one added under group 1 stays.
        Kelto_Texture_Management::SetCurrentGroup(TALMOR_RESOURCEBANK_INGAME_TEXTURE_GROUP);
        Kelto_Font* pxFont = new Kelto_Font;
        std::strcpy(pxFont->m_szFileName, "\\fonts\\Debug");
        EXPECT_TRUE(Kelto_Font_System::AddFont(pxFont));
        return Kelto_Blackboard_System::AddBBTemplate("Level", "Squad");
    };
    Kelto_Texture_Management::SetCurrentGroup(1);
    Kelto_Font* pxPermanent = new Kelto_Font;
    std::strcpy(pxPermanent->m_szFileName, "\\fonts\\Arial_11_Bold");
    ASSERT_TRUE(Kelto_Font_System::AddFont(pxPermanent));
    const u32 uTemplate = LoadLevel(0xA1);
    ASSERT_NE(uTemplate, 0u);
    Talmor_Core::SetNumLocalPlayers(0);
    Talmor_Game_Core::BeginPlayerInitialisation();
    Talmor_Game_Core::EndPlayerInitialisation();
    Talmor_Game_Core::Shutdown();
    EXPECT_EQ(Talmor_Actor_AnimStateData::FindWeaponData(uWEAPON), nullptr);
    EXPECT_EQ(Kelto_Physics_Ragdoll_Description::FindByHashID(xRagdoll.GetHashID()), nullptr);
    EXPECT_EQ(Kelto_Blackboard_System::GetBBTemplate(uTemplate), nullptr);
    EXPECT_FALSE(Kelto_Font_System::IsFontLoaded("\\fonts\\Debug"));
    EXPECT_TRUE(Kelto_Font_System::IsFontLoaded("\\fonts\\Arial_11_Bold")) << "the program's own font stays";

    // Getting the same id again shows that the first level's template was really gone and this one
    // was taken in its place.
    EXPECT_EQ(LoadLevel(0xB2), uTemplate);
    EXPECT_FALSE(xCapture.Has("Unable to add new weapon data")) << xCapture.Text();
    EXPECT_FALSE(xCapture.Has("already exists")) << xCapture.Text();
    const Talmor_Actor_AnimStateData* pxIdle = Talmor_Actor_AnimStateData::GetAnimStateData(uWEAPON, 0, 0, 0);
    ASSERT_NE(pxIdle, nullptr);
    // 0xB2 is the second level's animation; finding 0xA1 here would mean that the first level's
    // states had survived.
    EXPECT_EQ(pxIdle->GetAnimationHash(), 0xB2u) << "the second level's own states";

    // No Shutdown follows the second load, so its data is cleared by hand, and with it the font
    // that belongs to the whole program.
    Talmor_Actor_AnimStateData::ClearAllWeaponData();
    Kelto_Physics_Ragdoll_Description::DestroyAll();
    Kelto_Font_System::DeleteAllFonts();
    Kelto_Blackboard_System::Shutdown();
    Kelto_Texture_Management::SetCurrentGroup(KELTO_TEXTURE_RESETTABLE_GROUP_DEFAULT);
}
} // namespace

namespace
{
// The lookup gives a negative index when no bank has that hash.
bool DLCBankExists() { return Kelto_Resource_System::FindResourceBankIndex(Kelto_DLC_System::RESOURCE_BANK_HASH) >= 0; }

class GameCoreGameKindTest : public kelto_network_test::NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        Kelto_Core::BuildFrameSequences();
        Talmor_Core::ResetState();
        // The tests start without a local player; the one that needs a player sets it itself and
        // takes it back before it ends.
        Talmor_Core::SetNumLocalPlayers(0);
        Kelto_SinglePlayerStats::ResetForTest();
    }
    void TearDown() override
    {
        Kelto_SinglePlayerStats::ResetForTest();
        // The multiplayer test turns this off, and the setting is static, so it is put back on
        // after each test.
        Talmor_Settings::SetIsSinglePlayer(true);
        Talmor_Core::ResetState();
        Kelto_Core::ClearFrameSequences();
        NetworkFixture::TearDown();
    }
};

// "Talmor.Weapon.RenderScores" prints the local player's recent kill scores as the statistics
// see them (in steps of 5) with their kill counts, newest first, each fading out over the 10 game
// seconds after it was scored.
TEST_F(GameCoreGameKindTest, RenderScoresPrintsTheLocalPlayersRecentKillScoresWhileTheyFade)
{
    Kelto_CommandConsole::SetIOFactory(Kelto_TestConsoleIO::Create);
    Kelto_CommandConsole::Initialise();
    Talmor_Game_Core::RegisterConsoleItems();
    ASSERT_TRUE(StartServer(true));
    // Lives on the stack while the game core keeps its address, so SetPlayer(nullptr) has to come
    // before the test returns.
    Talmor_Player xPlayer;
    Talmor_Game_Core::SetPlayer(&xPlayer);
    Talmor_PlayerInfo_Stats* pxStats = Talmor_PlayerInfo_Stats::FindOrCreate(xPlayer.GetGuid());
    ASSERT_NE(pxStats, nullptr);
    // Built on a reference to the statistics, so at the end it is deleted before DestroyAll takes
    // them away.
    auto* pxInfo = new Talmor_ClientEntity_PlayerInfo(TALMOR_ENTITYCLASS_PLAYERINFO, xPlayer.GetGuid(), *pxStats);
    struct Line
    {
        std::string sText;
        u32 uAlpha;
    };
    // Renders once on emptied debug text and keeps the blocks at column 2, row 2. The alpha is the
    // top byte of the ARGB colour, hence the shift by 24.
    auto ScoreLines = []() {
        Kelto_DebugText_Reset();
        Talmor_Game_Core::Render();
        std::vector<Line> ax;
        for (u32 u = 0; u < Kelto_DebugText_GetNumBlocks(); ++u)
            if (Kelto_DebugText_GetBlock(u)->iColumn == 2 && Kelto_DebugText_GetBlock(u)->iRow == 2)
                ax.push_back({Kelto_DebugText_GetBlock(u)->szText, Kelto_DebugText_GetBlock(u)->uARGB >> 24});
        return ax;
    };
    // Five frames of 0.2 seconds make one second, so Seconds(6) runs 30 frames.
    auto Seconds = [this](u32 uSeconds) {
        for (u32 u = 0; u < uSeconds * 5; ++u)
            Frame(0.2);
    };

    pxStats->AddKillScore(7, 12.0f, 1, 0);
    Seconds(6);
    pxStats->AddKillScore(8, 31.0f, 1, 0);
    Seconds(1);
    // At this point the first score is 6 + 1 = 7 seconds old and the second 1 second. Nothing may
    // be drawn before the console variable is on.
    EXPECT_TRUE(ScoreLines().empty()) << "off by default";
    Kelto_CommandConsole::ExecuteLineAllAccess(u"Talmor.Weapon.RenderScores 1", nullptr, nullptr);
    // The player info goes at the end whatever is found, so no early return.
    std::vector<Line> ax = ScoreLines();
    EXPECT_EQ(ax.size(), 2u);
    if (ax.size() == 2u)
    {
        // The newer score of 31 comes first and shows as 30; the older one of 12 shows as 10. The
        // number in brackets is the kill count given to AddKillScore.
        EXPECT_EQ(ax[0].sText, "30 (1)");
        EXPECT_EQ(ax[1].sText, "10 (1)");
        // The alpha falls evenly from 255 to 0 over 10 seconds: 255 * 9 / 10 is 229.5 after one
        // second and 255 * 3 / 10 is 76.5 after seven. The tolerance of 1 allows for rounding.
        EXPECT_NEAR(ax[0].uAlpha, 230u, 1u) << "a second old";
        EXPECT_NEAR(ax[1].uAlpha, 77u, 1u) << "seven seconds old";
    }
    // Four seconds more make the ages 11 and 5, so only the score of 31 is still within its 10
    // seconds.
    Seconds(4);
    ax = ScoreLines();
    EXPECT_EQ(ax.size(), 1u) << "the first score is eleven seconds old";
    if (!ax.empty())
    {
        EXPECT_EQ(ax[0].sText, "30 (1)");
    }

    pxInfo->PreDestructionShutdown();
    delete pxInfo;
    Talmor_PlayerInfo_Stats::DestroyAll();
    Talmor_Game_Core::SetPlayer(nullptr);
    Kelto_DebugText_Reset();
    Kelto_CommandConsole::Shutdown();
    Kelto_CommandConsole::SetIOFactory(nullptr);
}

// A multiplayer game brings the downloadable content's bank once, also when a restart
// initialises the players again, and the level reset of the game's end takes it away.
TEST_F(GameCoreGameKindTest, MultiplayerLoadsTheContentBankOnceUntilTheGameEnds)
{
    Kelto_TestAssertCapture xCapture;
    ASSERT_TRUE(StartServer(true));
    Talmor_Settings::SetIsSinglePlayer(false);
    ASSERT_FALSE(DLCBankExists());
    Talmor_Game_Core::BeginPlayerInitialisation();
    EXPECT_TRUE(DLCBankExists());
    // The bank is not only there, it is also the current one after the initialisation.
    EXPECT_EQ(Kelto_Resource_System::GetBankHash(Kelto_Resource_System::GetCurrentResourceBank()),
              Kelto_DLC_System::RESOURCE_BANK_HASH);
    // Begun again without an end or a shutdown in between. A second attempt to make the bank would
    // be reported by the resource system, which the next check rules out.
    Talmor_Game_Core::BeginPlayerInitialisation();
    EXPECT_FALSE(xCapture.Has("Resource bank already exists"));
    EXPECT_EQ(Kelto_SinglePlayerStats::GetState(), (u32)KELTO_SINGLEPLAYERSTATS_STATE_IDLE) << "no single-player report";
    Talmor_Game_Core::Shutdown();
    EXPECT_FALSE(DLCBankExists());
}

// A single-player game is reported to the statistics back end at its start and its end, and
// loads no downloadable content.
TEST_F(GameCoreGameKindTest, SinglePlayerReportsItsStartAndEndToTheStatistics)
{
    Kelto_TestAssertCapture xCapture;
    ASSERT_TRUE(StartServer(false, 1));
    Talmor_Settings::SetIsSinglePlayer(true);
    Kelto_LAN_SinglePlayerStats xStats;
    Talmor_Game_Core::BeginPlayerInitialisation();
    EXPECT_EQ(Kelto_SinglePlayerStats::GetState(), (u32)KELTO_SINGLEPLAYERSTATS_STATE_STARTING);
    EXPECT_FALSE(DLCBankExists());
    // The start stays pending until this update completes it. The state must be idle again before
    // Shutdown, so that the ending state seen afterwards is the work of the game's end.
    Kelto_SinglePlayerStats::Update();
    ASSERT_EQ(Kelto_SinglePlayerStats::GetState(), (u32)KELTO_SINGLEPLAYERSTATS_STATE_IDLE);
    Talmor_Game_Core::Shutdown();
    EXPECT_EQ(Kelto_SinglePlayerStats::GetState(), (u32)KELTO_SINGLEPLAYERSTATS_STATE_ENDING);
}
} // namespace

// The "Cutscene" menu page is opened when a camera cutscene starts playing and closed once when
// it stops, through the frame's menu update.
TEST_F(GameCoreTest, TheCutscenePageIsOpenExactlyWhileACameraCutscenePlays)
{
    Kelto_GUIMenu_System::SetLoadAudio(false);
    Kelto_GUIMenu_System::Initialise();
    Kelto_GUIMenu_Menu_Page* pxPage = KELTO_NEW Kelto_GUIMenu_Menu_Page;
    // The name comes before UpdatePathHashID, and that before GetID below, so that the id used in
    // the checks is the page's final one.
    pxPage->SetName("Cutscene");
    pxPage->UpdatePathHashID();
    ASSERT_TRUE(Kelto_GUIMenu_System::AddToMenuList(pxPage));
    const u32 uPage = pxPage->GetID();

    // Frames without a cutscene come first, to show that the page does not open by itself.
    GameFrames(3);
    EXPECT_FALSE(Kelto_GUIMenu_System::IsInRenderUpdateList(pxPage));
    Kelto_Cutscene::SetCameraCutscenePlaying(true);
    GameFrames(3);
    EXPECT_TRUE(Kelto_GUIMenu_System::IsMenuPageOpen(uPage));
    EXPECT_TRUE(Kelto_GUIMenu_System::IsMenuPageActive(uPage));
    // Opened once, however many frames the cutscene plays.
    EXPECT_EQ(1u, Kelto_GUIMenu_System::GetRenderUpdateEntryCount());
    Kelto_Cutscene::SetCameraCutscenePlaying(false);
    // Some frames are given for the change to pass through the menu update, after which the page
    // must be neither open nor in the update list.
    GameFrames(3);
    EXPECT_FALSE(Kelto_GUIMenu_System::IsMenuPageOpen(uPage));
    EXPECT_FALSE(Kelto_GUIMenu_System::IsInRenderUpdateList(pxPage));

    Kelto_GUIMenu_System::Shutdown();
}

// The entities' debug drawing is switched off for exactly as long as the pause page is open.
TEST_F(GameCoreTest, TheEntitiesDebugDrawingIsOffWhileThePausePageIsOpen)
{
    Kelto_GUIMenu_System::SetLoadAudio(false);
    Kelto_GUIMenu_System::Initialise();
    Kelto_GUIMenu_Menu_Page* pxPage = KELTO_NEW Kelto_GUIMenu_Menu_Page;
    pxPage->SetName("Pause");
    // The front end knows the pause page by its id, so that id is set directly instead of being
    // worked out from the name.
    pxPage->SetPathHashID(Talmor_FrontEnd_InGame::GetPausePageID());
    ASSERT_TRUE(Kelto_GUIMenu_System::AddToMenuList(pxPage));
    const u32 uStep = Kelto_GetHashID("Entity Debug Render");
    // Whatever it was left at, the first render with the pause page closed switches it on.
    RenderSequence.SetEnabled(uStep, false);
    Talmor_Game_Core::Render();
    EXPECT_TRUE(RenderSequence.IsEnabled(uStep));

    ASSERT_TRUE(Kelto_GUIMenu_System::OpenMenuPage(pxPage->GetID(), true, false));
    // Opening a page takes effect through the frames' menu updates, so they run before the page is
    // expected to be open.
    GameFrames(2);
    ASSERT_TRUE(Talmor_FrontEnd_InGame::IsPauseOpen(false));
    Talmor_Game_Core::Render();
    EXPECT_FALSE(RenderSequence.IsEnabled(uStep));
    // Rendered twice with the page open: the step has to follow the page's state, and a mere
    // toggle would switch it back on here.
    Talmor_Game_Core::Render();
    EXPECT_FALSE(RenderSequence.IsEnabled(uStep));

    Kelto_GUIMenu_System::CloseMenuPage(pxPage->GetID(), false);
    GameFrames(3);
    ASSERT_FALSE(Talmor_FrontEnd_InGame::IsPauseOpen(false));
    Talmor_Game_Core::Render();
    EXPECT_TRUE(RenderSequence.IsEnabled(uStep));

    Kelto_GUIMenu_System::Shutdown();
}

namespace
{
// Trails that live until released.
class GameCoreTrailEffects : public Talmor_RangedWeapon_TrailEffects
{
public:
    // Registers itself with the pool, and the destructor takes it out again, so the object has to
    // live as long as trails are made. The test declares it before the initialisation and shuts
    // the game down before it goes.
    GameCoreTrailEffects() { Talmor_RangedWeapon_TrailPool::SetEffects(this); }
    ~GameCoreTrailEffects() override { Talmor_RangedWeapon_TrailPool::SetEffects(nullptr); }
    u32 CreateWithDirection(u32, const Kelto_Vector_3&, const Kelto_Vector_3&, u32, u32, const Kelto_Spline&) override
    {
        // Counted up before use, so the ids start at 1 and m_uNext is the id given out last, which
        // the test reads after each new trail.
        m_axLive.insert(++m_uNext);
        return m_uNext;
    }
    bool IsValid(u32 uEffect) override { return m_axLive.count(uEffect) != 0; }
    // A released id leaves the set, so the size of the set is the number of effects that the pool
    // has not given back.
    void Release(u32 uEffect) override { m_axLive.erase(uEffect); }
    u32 m_uNext = 0;
    std::set<u32> m_axLive;
};
} // namespace

// The game's frames age the trails: once all slots are taken, each new trail takes the oldest slot,
// not the one the last new trail took.
TEST_F(GameCoreTest, TheFramesAgeTheBulletTrailsSoAFullPoolReusesItsOldestSlot)
{
    typedef Talmor_RangedWeapon_TrailPool P;
    GameCoreTrailEffects xEffects;
    Talmor_Game_Core::BeginPlayerInitialisation();
    ASSERT_TRUE(P::Exists());
    const Kelto_Vector_3 axPoints[2] = {{0, 0, 0}, {1, 0, 0}};
    const Kelto_Vector_3 xDirection(1.0f, 0.0f, 0.0f);
    for (u32 u = 0; u < P::NUM_SLOTS; ++u)
    {
        P::CreateTrail(xDirection, axPoints, 2, 2, 0x77, 0);
        // One frame after each trail gives every slot an age of its own, falling from slot 0 to
        // the last one.
        GameFrames(1);
    }
    // Neighbours are compared at both ends of the pool, to show that the ages fall throughout the
    // filling.
    EXPECT_GT(P::GetSlotAge(0), P::GetSlotAge(1));
    EXPECT_GT(P::GetSlotAge(P::NUM_SLOTS - 2), P::GetSlotAge(P::NUM_SLOTS - 1));
    // Two more, a frame apart: the first takes slot 0, the oldest; the second slot 1, now the oldest.
    P::CreateTrail(xDirection, axPoints, 2, 2, 0x77, 0);
    const u32 uFirstNew = xEffects.m_uNext;
    GameFrames(1);
    P::CreateTrail(xDirection, axPoints, 2, 2, 0x77, 0);
    EXPECT_EQ(P::GetSlotEffect(0), uFirstNew);
    EXPECT_EQ(P::GetSlotEffect(1), xEffects.m_uNext);
    // NUM_SLOTS + 2 trails were created and as many are alive as there are slots, so each reuse
    // released the effect that its slot held before.
    EXPECT_EQ(xEffects.m_axLive.size(), static_cast<size_t>(P::NUM_SLOTS));
    Talmor_Game_Core::Shutdown();
}

// A subtitle line is kept for the console and sets "Talmor.HUD.ShowSubtitles" until the next update.
TEST_F(GameCoreTest, ASubtitleLineSetsShowSubtitlesUntilTheNextUpdate)
{
    Kelto_CommandConsole::SetIOFactory(Kelto_TestConsoleIO::Create);
    Kelto_CommandConsole::Initialise();
    Talmor_Game_Core::RegisterConsoleItems();
    Talmor_Game_Core::BeginPlayerInitialisation();
    // Drops what the console printed before, runs the command and joins the lines that it prints,
    // so the text found is the command's own answer.
    auto Popped = []() {
        Kelto_TestConsoleIO::Current()->TakeLines();
        Kelto_CommandConsole::ExecuteLineAllAccess(u"Talmor.HUD.SubtitlesPopFn 0", nullptr, nullptr);
        std::string sText;
        for (const std::string& s : Kelto_TestConsoleIO::Current()->TakeLines())
            sText += s;
        return sText;
    };
    ASSERT_NE(Kelto_TestConsoleIO::Current(), nullptr);
    EXPECT_FALSE(Kelto_CommandConsole::GetVar_Bool("Talmor.HUD.ShowSubtitles"));
    Talmor_Game_Core::ShowSubtitle(u"Get down!");
    // Set by ShowSubtitle at once, with no frame in between; the frame further down is what clears
    // it.
    EXPECT_TRUE(Kelto_CommandConsole::GetVar_Bool("Talmor.HUD.ShowSubtitles"));
    EXPECT_NE(Popped().find("Get down!"), std::string::npos);
    GameFrames(1);
    EXPECT_FALSE(Kelto_CommandConsole::GetVar_Bool("Talmor.HUD.ShowSubtitles"));

    // The game goes first, while the console that holds its variables and commands is still up.
    Talmor_Game_Core::Shutdown();
    Kelto_CommandConsole::Shutdown();
    Kelto_CommandConsole::SetIOFactory(nullptr);
}
