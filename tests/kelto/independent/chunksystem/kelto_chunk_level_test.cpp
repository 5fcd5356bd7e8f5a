// The generated levels through the loader, with the entity classes the server registers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kelto/independent/specialfx/pfx/kelto_pfx_templatestorage.h"
#include "kelto/independent/chunksystem/kelto_chunk_dialogue.h"
#include "kelto/independent/decals/kelto_decal_manager.h"
#include "kelto/independent/animation/kelto_textureanimation.h"
#include "kelto/independent/animation/compoundanimation/kelto_compoundanimation_system.h"
#include "kelto/independent/core/resources/kelto_resourcesystem.h"
#include "kelto/independent/ai/kelto_ai_gs2lookupdata.h"
#include "kelto/independent/ai/kelto_ai_lofdata.h"
#include "kelto/independent/animation/kelto_animation_system.h"
#include "kelto/independent/animation/kelto_animation.h"
#include "kelto/independent/animation/kelto_animationcontroller_animation.h"
#include "kelto/independent/animation/kelto_hierarchy.h"
#include "kelto/independent/animation/kelto_hierarchyanim.h"
#include "kelto/independent/core/resources/kelto_resourcesystem.h"
#include "kelto/independent/ai/kelto_ai_navigation_system.h"
#include "kelto/independent/animation/ik/kelto_animation_ik_template.h"
#include "kelto/independent/attractors/kelto_attractor_system.h"
#include "kelto/independent/blackboard/kelto_blackboard_system.h"
#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_gisolution.h"
#include "kelto/independent/chunksystem/kelto_chunk_loader.h"
#include "kelto/independent/core/maths/kelto_los.h"
#include "kelto/independent/chunksystem/kelto_saveblock.h"
#include "kelto/independent/entity/container/kelto_container_system.h"
#include "kelto/independent/entity/container/kelto_serverentity_container.h"
#include "kelto/independent/entity/kelto_entityclass_registry.h"
#include "kelto/independent/entity/kelto_staticmessage.h"
#include "kelto/independent/entity/kelto_staticmessageblock.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_actiontrigger.h"
#include "kelto/independent/entity/physicalobject/kelto_serverentity_physicalobject.h"
#include "kelto/independent/entity/spawners/kelto_cliententity_startpoint.h"
#include "kelto/independent/fileaccess/kelto_fileaccess.h"
#include "kelto/independent/guimenu/kelto_guimenu_menupage.h"
#include "kelto/independent/core/kelto_texture_management.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/loadandsave/kelto_loadandsave.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/mesh/kelto_env_system.h"
#include "kelto/independent/physics/kelto_physics_environment.h"
#include "kelto/independent/rendering/kelto_modulelist.h"
#include "kelto/independent/physics/kelto_physics_object.h"
#include "kelto/independent/physics/kelto_physics_ragdoll_description.h"
#include "project/vesk/animtemplates/vesk_gamescene_animtemplate.h"
#include "project/vesk/animtemplates/vesk_gamescene_animtemplate_system.h"
#include "project/talmor/game/independent/network/talmor_clientlevelactions.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/actions/talmor_choosenode_scoreitems.h"
#include "tests/kelto/independent/chunksystem/audio_system_double.h"
#include "tests/kelto/independent/chunksystem/chunk_file_builder.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"
#include "project/talmor/game/independent/physics/talmor_collision_descriptor.h"
#include "tools/leveldata/talmor_leveldata_levels.h"

using namespace kelto_network_test;

using LevelPart = Talmor_LevelData_Part;

namespace
{

class GeneratedLevelTest : public NetworkFixture
{
protected:
    void SetUp() override
    {
        m_bClassifiedListsWereUp = Kelto_ClassifiedList_System::IsInitialised();
        NetworkFixture::SetUp();
        ASSERT_TRUE(StartServer(false));
        Kelto_FileAccess::Initialise();
        // The level's console-variable entities add their variables to the console.
        Kelto_CommandConsole::Initialise();
        Kelto_EntityClass_Registry::RegisterAll();
        Kelto_StaticMessage_System::Initialise();
        Kelto_Env_System::Reset();
        Kelto_Module::Reset();
        Kelto_Physics_Environment::Reset();
        Kelto_Blackboard_System::Initialise();
        Kelto_AI_Navigation_System::Initialise();
        // The game's node-choice items, as the server's AI system installs them.
        Talmor_ChooseNode_InstallHooks(true);
    }
    void TearDown() override
    {
        Talmor_ChooseNode_InstallHooks(false);
        Kelto_AI_Navigation_System::Shutdown();
        Kelto_Blackboard_System::Shutdown();
        // The behaviour-tree level's trees and its brain's blueprints.
        Vesk_BehaviourTree_System::Shutdown();
        Kelto_Blueprint_System::Reset();
        Kelto_Animation_IK_TemplateSystem::Shutdown();
        NetworkFixture::TearDown();
        // The levels' own collision proxies: no body points at their boxes any more.
        Talmor_CollisionDescriptor::Clear();
        Kelto_Blueprint_System::Shutdown();
        Kelto_StaticMessage_System::Shutdown();
        Kelto_Env_System::Reset();
        Kelto_Module::Reset();
        Kelto_Physics_Environment::Reset();
        Kelto_EntityClass_Registry::Shutdown();
        Kelto_CommandConsole::Shutdown();
        Kelto_FileAccess::Shutdown();
        if (!m_bClassifiedListsWereUp)
            Kelto_ClassifiedList_System::Shutdown();
    }
    bool Load(const Talmor_LevelData_Level& rxLevel)
    {
        return Kelto_Chunk_LoadFile(m_xFolder.Write(rxLevel.sMission + ".pc", Talmor_LevelData_BuildLevelFile(rxLevel)).c_str());
    }

    ScratchFolder m_xFolder;
    bool m_bClassifiedListsWereUp = false;
};

} // namespace

TEST_F(GeneratedLevelTest, EachLevelHasItsEnvironmentFloorStartPositionsAndEntities)
{
    for (const Talmor_LevelData_Level& rxLevel : Talmor_LevelData_DefaultLevels())
    {
        SCOPED_TRACE(rxLevel.sMission);
        Kelto_Entity_System::DestroyAllEntities();
        Kelto_StaticMessage_System::Reset();
        Kelto_Env_System::Reset();
        Kelto_Module::Reset();
        Kelto_Physics_Ragdoll_Description::DestroyAll();
        Kelto_Animation_IK_TemplateSystem::Reset();
        Kelto_Chunk_GI_Solution::FreeSamples();
        Kelto_AI_Navigation_System::Clear();
        // Container definitions join the current resource bank, as while the server loads a level.
        const u32 uContainerBank = 0x51A79DDDu;
        Kelto_Resource_System::DestroyResourceBank(uContainerBank);
        Kelto_Container_System::GetSet().Clear();
        if (rxLevel.Holds(LevelPart::DamagedChunks) || rxLevel.Holds(LevelPart::Containers) ||
            rxLevel.Holds(LevelPart::ContainerEntities) ||
            (rxLevel.Holds(LevelPart::LevelLogic) && rxLevel.Holds(LevelPart::PhysicalObjects)) ||
            rxLevel.Holds(LevelPart::TextureAnimationClash) || rxLevel.Holds(LevelPart::ContainerMessages) ||
            rxLevel.Holds(LevelPart::ContainerEvents) || rxLevel.Holds(LevelPart::ContainerParts))
            Kelto_Resource_System::CreateResourceBank(uContainerBank, rxLevel.sMission.c_str(), 3);
        // Compound animations follow the resource banks: the level's load has one.
        if (rxLevel.Holds(LevelPart::CompoundAnimations))
        {
            Kelto_CompoundAnimation_System::Initialise();
            Kelto_Resource_System::CreateResourceBank(0x51A79622, "TestLevel20", 3);
        }
        Kelto_TestAssertCapture xCapture;
        // The animated soldiers' skin goes into the skin set the server's twins look in.
        const u32 uVertebrateBank = Kelto_GetHashID("TestLevel14 bank");
        const bool bSkinBank = rxLevel.Holds(LevelPart::Vertebrates) || rxLevel.Holds(LevelPart::RootMotionSoldiers) ||
                               rxLevel.Holds(LevelPart::BlockedRoutes) || rxLevel.Holds(LevelPart::SoldierMovement) ||
                               rxLevel.Holds(LevelPart::FiringSoldiers) || rxLevel.Holds(LevelPart::TurningSoldier) ||
                               rxLevel.Holds(LevelPart::GameScene) || rxLevel.Holds(LevelPart::CoverMoves) ||
                               rxLevel.Holds(LevelPart::TemplatePlayback) || rxLevel.Holds(LevelPart::TruckDismount) ||
                               rxLevel.Holds(LevelPart::PairedMoves) || rxLevel.bDefault ||
                               rxLevel.Holds(LevelPart::LargeSquad) || rxLevel.Holds(LevelPart::PlayersOnSkin);
        if (bSkinBank)
        {
            Kelto_Animation_System::Initialise();
            Kelto_Resource_System::CreateResourceBank(uVertebrateBank, rxLevel.sMission.c_str(), 1);
        }
        // A menu page's image element finds its texture in the texture table, as on the server.
        if (rxLevel.Holds(LevelPart::MenuPages))
            Kelto_Texture_Management::Initialise();
        EXPECT_TRUE(Load(rxLevel));
        // Wherever the level carries the soldiers' skin, each of its start points (both slots' and the
        // "base" one) names a players' kind that the level's actor type still holds, on that skin,
        // whichever of the level's chunks wrote that type last.
        const u32 uSoldierSkin = Kelto_GetHashID(TALMOR_LEVELDATA_VERTEBRATE_SKIN);
        if (bSkinBank && Kelto_Animation_System::FindSkin(uSoldierSkin))
            for (const char* szStart : {TALMOR_LEVELDATA_STARTPOINT_BLUEPRINTS[0], TALMOR_LEVELDATA_STARTPOINT_BLUEPRINTS[1], "base"})
            {
                SCOPED_TRACE(szStart);
                const Kelto_Blueprint* pxStart =
                    Kelto_Blueprint_System::GetBlueprint(TALMOR_LEVELDATA_STARTPOINT_BLUEPRINT_TYPE, Kelto_GetHashID(szStart));
                ASSERT_NE(pxStart, nullptr);
                const u32 uKind = pxStart->GetBlueprintValueHash(Kelto_GetHashID("actor"), 0);
                const Kelto_Blueprint* pxKind = Kelto_Blueprint_System::GetBlueprint(TALMOR_LEVELDATA_ACTOR_BLUEPRINT_TYPE, uKind);
                ASSERT_NE(pxKind, nullptr) << uKind;
                EXPECT_EQ(pxKind->GetBlueprintValueHash(Talmor_ServerEntity_Actor::uBP_SKILL_BODY, 0), uSoldierSkin);
            }
        // Every level carries the program-wide friendly-fire test its soldiers' brains read, also
        // where its own "AI" blueprints replace the type.
        const Kelto_Blueprint* pxFriendlyFire =
            Kelto_Blueprint_System::GetBlueprint(0x00000C28u, Kelto_GetHashID("FriendlyFireTest"));
        ASSERT_NE(pxFriendlyFire, nullptr);
        EXPECT_FLOAT_EQ(pxFriendlyFire->GetBlueprintValueFloat(Kelto_GetHashID("Range"), 0.0f), 12.0f);
        EXPECT_FLOAT_EQ(pxFriendlyFire->GetBlueprintValueFloat(0x3B06A3ECu, 0.0f), 8.0f);
        EXPECT_FLOAT_EQ(pxFriendlyFire->GetBlueprintValueFloat(0x9E0C64DAu, 0.0f), 6.0f);
        if (rxLevel.Holds(LevelPart::Navigation))
        {
            // The floor's graph, its waypoints as the file numbers them, with the level's clearance;
            // Quarry's goes on behind the soldiers' line: rows of five more, each joined to its
            // neighbours both ways.
            const u32 uRowsBehind = rxLevel.bDefault ? (u32)TALMOR_LEVELDATA_QUARRY_GRID_ROWS_BEHIND : 0u;
            const u32 uWaypoints = TALMOR_LEVELDATA_GRID_WAYPOINTS + 5 * uRowsBehind;
            EXPECT_EQ(Kelto_AI_Navigation_System::GetNumberOfWaypoints(), uWaypoints);
            EXPECT_EQ(Kelto_AI_Navigation_System::GetNumberOfConnections(),
                      TALMOR_LEVELDATA_GRID_CONNECTIONS + 2 * (4 + 5) * uRowsBehind);
            EXPECT_GT(Kelto_AI_Navigation_System::GetWaypointBVH().GetNumberOfNodes(), 1u);
            EXPECT_EQ(Kelto_AI_Navigation_System::GetWaypointingDistance(), TALMOR_LEVELDATA_WAYPOINTING_DISTANCE);
            for (const Kelto_Vector_3& xPlace :
                 {TALMOR_LEVELDATA_FIRST_SLOT_START, TALMOR_LEVELDATA_GERMAN_ACTOR_POSITIONS[0], TALMOR_LEVELDATA_GERMAN_ACTOR_POSITIONS[1]})
                EXPECT_TRUE(Kelto_AI_Navigation_System::IsPositionInAnyWaypoint(xPlace, Kelto_Navigation::s_xDefaultTestParams));
            // Its optional blocks: line-of-fire data for every waypoint, and the lookup naming the
            // level's game-scene node.
            ASSERT_NE(Kelto_AI_LOFData::GetInstance(), nullptr);
            EXPECT_EQ(Kelto_AI_LOFData::GetInstance()->GetNumRecords(), uWaypoints);
            const u32* puNodes = nullptr;
            u32 uNodes = 0;
            ASSERT_TRUE(Kelto_AI_Navigation_System::GetGS2LookupData().GetNodesForWaypoint(22, puNodes, uNodes));
            ASSERT_EQ(uNodes, 1u);
            EXPECT_EQ(puNodes[0], TALMOR_LEVELDATA_GS2_NODE_GUID);
        }
        if (rxLevel.Holds(LevelPart::DamagedChunks))
        {
            // Exactly the damaged chunks' reports, and the entities after them are there.
            EXPECT_EQ(xCapture.Count(), 44u) << xCapture.Text();
            // The displacement map of a version the game's component does not read.
            EXPECT_EQ(xCapture.Count("Talmor_FSFX_Component_DisplacementMap version not supported. Skipping."), 1u);
            // The menu page chunk holds its header and no page.
            EXPECT_EQ(xCapture.Count("GUI Menu ROOT: the block is cut short (4 bytes wanted, 0 left)"), 1u);
            EXPECT_EQ(xCapture.Count("Too many sound types in GUIMenu audio file."), 1u);
            EXPECT_EQ(xCapture.Count("GUIMenu Animator Sequence version unknown (6 > 5)"), 1u);
            EXPECT_TRUE(xCapture.Has("Kelto_ServerNode_GS2Node::ReadFromChunkStream - unhandled chunk version (6)"));
            EXPECT_TRUE(
                xCapture.Has("Talmor_ServerNode_GS2Node::ReadFromChunkStream - unhandled chunk version (1000001)"));
            EXPECT_TRUE(xCapture.Has("Server entity with uGuid 2001 already exists - ignoring subsequent occurences"));
            EXPECT_TRUE(xCapture.Has("ERROR: Unknown chunk type 'ABCD'."));
            EXPECT_TRUE(xCapture.Has("Kelto_ServerNode_LiftNode::ReadFromChunkStream - unhandled chunk version (1)"));
            EXPECT_TRUE(xCapture.Has("Kelto_ServerEntity_Node::InitialiseFromChunkStream - unhandled chunk version (4)"));
            EXPECT_TRUE(xCapture.Has("Kelto_ServerNode_Coverpoint::ReadFromChunkStream - unhandled chunk version (13)"));
            EXPECT_TRUE(xCapture.Has("Unknown chunk version (12), max version recognised is 11"));
            EXPECT_TRUE(xCapture.Has("Unknown chunk version 20 for Kelto_Chunk_RagdollDescription"));
            EXPECT_TRUE(xCapture.Has("Skin Giant has 129 bones."));
            EXPECT_TRUE(xCapture.Has("Dynamic music: 1000 tracks do not fit the 4 bytes left"));
            EXPECT_TRUE(xCapture.Has("Unknown chunk version 5 for dialogue line"));
            EXPECT_TRUE(xCapture.Has("Streaming sounds chunk version (3) is too new. Must be <= 2. You may need new code."));
            EXPECT_TRUE(xCapture.Has("Streaming background sound chunk: 1000 zones do not fit the 0 bytes left"));
            EXPECT_TRUE(xCapture.Has("This chunk version (17) is no longer supported outside tools"));
            EXPECT_TRUE(xCapture.Has("Naughty naughty, you've been playing with trails before they were officially released"));
            EXPECT_TRUE(xCapture.Has("Unexpected chunk version found."));
            EXPECT_TRUE(xCapture.Has("FSFX template 'Broken': component payload of 4096 bytes does not fit the 0 bytes left"));
            EXPECT_NE(Kelto_Entity_System::FindServerEntity(TALMOR_LEVELDATA_AFTER_FSFX_GUID, false), nullptr);
            EXPECT_NE(Kelto_Physics_Ragdoll_Description::FindByHashID(Kelto_GetHashID(TALMOR_LEVELDATA_RAGDOLL)), nullptr);
            // One damaged chunk per navigation, material and container reader; the valid chunks of
            // every version they load say nothing.
            EXPECT_TRUE(xCapture.Has("Unsupported version 16. Must be greater than or equal to 17."));
            // A graph whose lane block is of version 0 is refused whole.
            EXPECT_TRUE(xCapture.Has("Kelto_AI_Navigation_System::ReadFromChunkStream - bad chunk version (0)"));
            // The first graph is kept; a level holds one.
            EXPECT_TRUE(xCapture.Has("Kelto_Chunk_Navigation::Process - already loaded navigation data"));
            EXPECT_EQ(Kelto_AI_Navigation_System::GetNumberOfWaypoints(), 3);
            // A blocker out of step with the graph says so when it blocks, and changes nothing.
            Kelto_Entity_Server* pxBlocker = Kelto_Entity_System::FindServerEntity(TALMOR_LEVELDATA_STALE_BLOCKER_GUID, false);
            ASSERT_NE(pxBlocker, nullptr);
            {
                Kelto_TestAssertCapture xBlocking;
                pxBlocker->PostLoadInitialise();
                EXPECT_TRUE(xBlocking.Has("Waypoint index out of range - this is probably because the entity file is out "
                                          "of sync with the nav file"))
                    << xBlocking.Text();
                EXPECT_EQ(xBlocking.Count(), 1u) << xBlocking.Text();
                EXPECT_EQ(Kelto_AI_Navigation_System::GetNumberOfChangedWaypoints(), 0u);
            }
            EXPECT_TRUE(xCapture.Has("Material response chunk is too new (version 30, should be 29.) You need a new build."));
            EXPECT_TRUE(xCapture.Has("Material chunk: 3 materials of 40 bytes do not fit the 80 bytes left of the chunk"));
            EXPECT_TRUE(xCapture.Has("Unknown chunk version 1 for Kelto_Container"));
            // Its cutscenes report only the track before any actor, the actor beyond its
            // cutscene's count and the event of an unknown type.
            EXPECT_TRUE(xCapture.Has("CurrentActor"));
            EXPECT_TRUE(xCapture.Has("NextActorIndex<CurrentCutscene->NumberOfActors"));
            EXPECT_TRUE(xCapture.Has("Unknown event type 99"));
            // The sound chunks of every version say nothing but their damaged ones.
            EXPECT_TRUE(xCapture.Has("Invalid effect enum"));
            EXPECT_TRUE(xCapture.Has("Sound event chunk  version 7 is too old (oldest supported is 8)"));
            EXPECT_TRUE(xCapture.Has("Unknown chunk version 14 for sound mixers"));
            EXPECT_TRUE(xCapture.Has("Phonon chunk: 1000 phonons do not fit"));
            // The render and font chunks of every version say nothing but their damaged ones and the
            // replacing of the first global-illumination solution by the next (said once).
            EXPECT_TRUE(xCapture.Has("Mixing current-gen and next-gen GI solution chunks. Recalc and resave."));
            EXPECT_TRUE(xCapture.Has("Chunk version is too new. You need a new executable."));
            EXPECT_TRUE(xCapture.Has("Font chunk: 1000 pages do not fit the 0 bytes left"));
            EXPECT_TRUE(xCapture.Has("Samples already loaded?"));
            // The codes no other chunk of the levels carries say nothing but the obsolete ones.
            EXPECT_TRUE(xCapture.Has("Anim table not supported"));
            EXPECT_TRUE(xCapture.Has("loading uncompressed anim - no longer supported."));
            EXPECT_TRUE(xCapture.Has("Attempting to load Module Reverb chunk, the module reverb system has been removed."));
            // The AI chunks: a blackboard template from each form; a version no reader knows.
            EXPECT_NE(Kelto_Blackboard_System::GetBBTemplate(Kelto_GetHashID("Level.Squad")), nullptr);
            EXPECT_NE(Kelto_Blackboard_System::GetBBTemplate(Kelto_GetHashID("Level.Actor")), nullptr);
            EXPECT_TRUE(xCapture.Has("Vesk_Chunk_BehaviourTrees::Process - unhandled chunk version (1)"));
            EXPECT_TRUE(xCapture.Has("Process - unhandled chunk version (1)"));
            for (u32 uGuid : {TALMOR_LEVELDATA_LATE_SPEAKER_GUID, TALMOR_LEVELDATA_NODE_GUID,
                              TALMOR_LEVELDATA_ORIENTED_NODE_GUID})
                EXPECT_NE(Kelto_Entity_System::FindServerEntity(uGuid, false), nullptr) << uGuid;
        }
        else if (rxLevel.Holds(LevelPart::LevelLogic))
        {
            // The level-logic trigger exported with an old trigger part says so once per old field,
            // and an anchor point of an old version says so once.
            // A static message the game has no class for says so when it carries a payload.
            // With the physical objects come the squads, of which a second default german one says so, and
            // the tank, which finds neither its blueprint (whose chunk the level file does not hold) nor so
            // the collision descriptor the blueprint names. The turrets find theirs in the level's own
            // collision proxies.
            // This fixture has no project chunk handler: the game's own chunks are unknown here.
            EXPECT_EQ(xCapture.Count() - xCapture.Count("Unknown chunk type 'pasd'") -
                          xCapture.Count("Unknown chunk type 'oinf'"),
                      (rxLevel.Holds(LevelPart::LocationNodes) ? 6u : 5u) +
                          (rxLevel.Holds(LevelPart::PhysicalObjects) ? 4u : 0u))
                << xCapture.Text();
            if (rxLevel.Holds(LevelPart::PhysicalObjects))
            {
                EXPECT_TRUE(xCapture.Has("Actor has no default collision object, physics won't be set up"));
            }
            EXPECT_TRUE(xCapture.Has("This level contains old trigger entities."));
            for (u32 uGuid : {TALMOR_LEVELDATA_ONCE_TRIGGER_GUID, TALMOR_LEVELDATA_COUNTING_TRIGGER_GUID,
                              TALMOR_LEVELDATA_COUNTED_TRIGGER_GUID, TALMOR_LEVELDATA_OLD_TRIGGER_GUID,
                              TALMOR_LEVELDATA_COUNTDOWN_TIMER_GUID, TALMOR_LEVELDATA_COUNTDOWN_VAR_GUID,
                              TALMOR_LEVELDATA_FLAG_VAR_GUID, TALMOR_LEVELDATA_FLAG_TRIGGER_GUID,
                              TALMOR_LEVELDATA_DOOR_TRIGGER_GUID, TALMOR_LEVELDATA_FLOWGRAPH_BLOCK_GUID,
                              TALMOR_LEVELDATA_PROXY_ACTION_TRIGGER_GUID, TALMOR_LEVELDATA_PROXY_TRIGGER_GUID,
                              TALMOR_LEVELDATA_PROXY_TARGET_GUIDS[0], TALMOR_LEVELDATA_PROXY_TARGET_GUIDS[1],
                              TALMOR_LEVELDATA_TEMPLATE_GUID, TALMOR_LEVELDATA_TEMPLATE_MEMBER_GUID,
                              TALMOR_LEVELDATA_TEMPLATE_ACTION_TRIGGER_GUID})
                EXPECT_NE(Kelto_Entity_System::FindServerEntity(uGuid, false), nullptr) << uGuid;
            // The console variables have their client halves, which own the console's variables.
            for (u32 uGuid : {TALMOR_LEVELDATA_COUNTDOWN_VAR_GUID, TALMOR_LEVELDATA_FLAG_VAR_GUID})
                EXPECT_NE(Kelto_Entity_System::FindClientEntity(uGuid, false), nullptr) << uGuid;
        }
        if (rxLevel.Holds(LevelPart::PhysicalObjects))
        {
            EXPECT_TRUE(xCapture.Has("Failed to get static message node for message type 32775 , which has some message "
                                     "data associated with it."));
            EXPECT_TRUE(xCapture.Has("already got a default German Infantry squad and another loaded"));
            for (u32 uGuid : {TALMOR_LEVELDATA_DEFAULT_SQUAD_GUID, TALMOR_LEVELDATA_SECOND_DEFAULT_SQUAD_GUID,
                              TALMOR_LEVELDATA_SQUAD_GUID})
                EXPECT_NE(Kelto_Entity_System::FindServerEntity(uGuid, false), nullptr) << uGuid;
            EXPECT_FALSE(xCapture.Has("unable to get turret collision box details"));
            EXPECT_NE(Talmor_CollisionDescriptor::GetTable().Find(Talmor_ServerEntity_Turret::uCOLLISION_DESCRIPTOR, false),
                      nullptr);
            for (u32 uGuid : {TALMOR_LEVELDATA_TURRET_GUID, TALMOR_LEVELDATA_INACTIVE_TURRET_GUID})
                EXPECT_NE(Talmor_ServerEntity_Turret::FindByGUID(uGuid), nullptr) << uGuid;
            EXPECT_NE(Kelto_Entity_System::FindServerEntity(TALMOR_LEVELDATA_TURRET_SQUAD_GUID, false), nullptr);
            // The squads' actors stand active where they were placed, AI of their allegiances and
            // in no squad until the triggers ask for them (the second german names one the level lacks).
            const struct
            {
                u32 uGuid;
                Kelto_Vector_3 xPosition;
                u32 uAllegiance;
                u32 uSquad;
                bool bBrain;
            } axActors[] = {
                {TALMOR_LEVELDATA_GERMAN_ACTOR_GUIDS[0], TALMOR_LEVELDATA_GERMAN_ACTOR_POSITIONS[0],
                 Talmor_ServerEntity_Squad_Infantry::uALLEGIANCE_GERMAN, KELTO_GUID_UNREGISTERED, true},
                {TALMOR_LEVELDATA_GERMAN_ACTOR_GUIDS[1], TALMOR_LEVELDATA_GERMAN_ACTOR_POSITIONS[1],
                 Talmor_ServerEntity_Squad_Infantry::uALLEGIANCE_GERMAN, TALMOR_LEVELDATA_MISSING_SQUAD_GUID, true},
                {TALMOR_LEVELDATA_RUSSIAN_ACTOR_GUID, TALMOR_LEVELDATA_RUSSIAN_ACTOR_POSITION,
                 Talmor_ServerEntity_Squad_Infantry::uALLEGIANCE_RUSSIAN, KELTO_GUID_UNREGISTERED, true},
                {TALMOR_LEVELDATA_TRUCK_PASSENGER_GUIDS[0], TALMOR_LEVELDATA_TRUCK_PASSENGER_POSITIONS[0],
                 Talmor_ServerEntity_Squad_Infantry::uALLEGIANCE_GERMAN, KELTO_GUID_UNREGISTERED, false},
                {TALMOR_LEVELDATA_TRUCK_PASSENGER_GUIDS[1], TALMOR_LEVELDATA_TRUCK_PASSENGER_POSITIONS[1],
                 Talmor_ServerEntity_Squad_Infantry::uALLEGIANCE_GERMAN, KELTO_GUID_UNREGISTERED, false},
            };
            for (const auto& x : axActors)
            {
                Talmor_ServerEntity_Actor* pxActor = Talmor_ServerEntity_Actor::FindByGUID(x.uGuid);
                ASSERT_NE(pxActor, nullptr) << x.uGuid;
                EXPECT_TRUE(pxActor->IsActive()) << x.uGuid;
                EXPECT_FALSE(pxActor->IsPlayer()) << x.uGuid;
                EXPECT_FALSE(pxActor->IsDead()) << x.uGuid;
                EXPECT_EQ(pxActor->GetAllegiance(), x.uAllegiance) << x.uGuid;
                EXPECT_EQ(pxActor->GetSquadGuid(), x.uSquad) << x.uGuid;
                // The squads' soldiers carry their brains in their records.
                EXPECT_EQ(pxActor->GetBrain() != nullptr, x.bBrain) << x.uGuid;
                const Kelto_Vector_3 xAt = pxActor->GetPosition();
                EXPECT_TRUE(xAt.x == x.xPosition.x && xAt.y == x.xPosition.y && xAt.z == x.xPosition.z) << x.uGuid;
            }
            for (u32 uGuid : {TALMOR_LEVELDATA_ADD_GERMAN_TRIGGER_GUID, TALMOR_LEVELDATA_ADD_RUSSIAN_TRIGGER_GUID,
                              TALMOR_LEVELDATA_DISMOUNT_TRIGGER_GUID})
                EXPECT_NE(Kelto_Entity_System::FindServerEntity(uGuid, false), nullptr) << uGuid;
            // The truck names the two actors as its passengers of seats 0 and 2 and has seated nobody:
            // this machine shows neither it nor them yet.
            const Talmor_ServerVehicle_Truck* pxTruck = Talmor_ServerVehicle_Truck::FindByGUID(TALMOR_LEVELDATA_TRUCK_GUID);
            ASSERT_NE(pxTruck, nullptr);
            for (u32 uSeat = 0; uSeat < Talmor_ServerVehicle_Truck::uNUM_SEATS; ++uSeat)
                EXPECT_EQ(pxTruck->GetInitialPassengerGuid(uSeat),
                          uSeat == 0 ? TALMOR_LEVELDATA_TRUCK_PASSENGER_GUIDS[0]
                                     : uSeat == 2 ? TALMOR_LEVELDATA_TRUCK_PASSENGER_GUIDS[1] : (u32)KELTO_GUID_UNREGISTERED)
                    << uSeat;
            EXPECT_FALSE(pxTruck->AreInitialPassengersSeated());
            EXPECT_EQ(pxTruck->GetPassengerGuid(0), (u32)KELTO_GUID_UNREGISTERED);
            for (u32 uGuid : {TALMOR_LEVELDATA_TAGGED_OBJECT_GUID, TALMOR_LEVELDATA_TAG_TRIGGER_GUID,
                              TALMOR_LEVELDATA_CRATE_GUID, TALMOR_LEVELDATA_CRATE_TRIGGER_GUID})
            {
                const Kelto_Entity_Server* pxEntity = Kelto_Entity_System::FindServerEntity(uGuid, false);
                ASSERT_NE(pxEntity, nullptr) << uGuid;
                // The objects wait for their actions.
                if (uGuid == TALMOR_LEVELDATA_TAGGED_OBJECT_GUID || uGuid == TALMOR_LEVELDATA_CRATE_GUID)
                {
                    EXPECT_FALSE(pxEntity->IsActive()) << uGuid;
                }
            }
        }
        if (rxLevel.Holds(LevelPart::LocationNodes))
        {
            EXPECT_TRUE(xCapture.Has("This old anchor point data is not supported. You need to delete and re-add them."));
            for (u32 uGuid : {TALMOR_LEVELDATA_COVERPOINT_GUID, TALMOR_LEVELDATA_SNIPERPOINT_GUID,
                              TALMOR_LEVELDATA_ANCHORPOINT_GUID, TALMOR_LEVELDATA_OLD_ANCHORPOINT_GUID})
                EXPECT_NE(Kelto_Entity_System::FindServerEntity(uGuid, false), nullptr) << uGuid;
            // The game scene: the node owns the tree its chunk carries, under its name's key.
            Kelto_ServerNode_GS2Node* pxNode = Kelto_ServerNode_GS2Node::FindByGUID(TALMOR_LEVELDATA_GS2_NODE_GUID);
            ASSERT_NE(pxNode, nullptr);
            EXPECT_TRUE(pxNode->OwnsBehaviourTree());
            EXPECT_EQ(pxNode->GetBehaviourTreeKey(), Kelto_GetHashID("GS2 Node 5300 BT"));
            EXPECT_NE(pxNode->GetOwnBehaviourTreeRoot(), nullptr);
            EXPECT_NE(Kelto_ServerNode_GS2Attractor::FindByGUID(TALMOR_LEVELDATA_GS2_ATTRACTOR_GUID), nullptr);
            EXPECT_NE(Kelto_ServerNode_GS2Spline::FindByGUID(TALMOR_LEVELDATA_GS2_SPLINE_GUID), nullptr);
        }
        else if (rxLevel.Holds(LevelPart::BehaviourTrees))
        {
            // Both Serials' policies are changed, and the second tree's missing type refuses that tree
            // alone: the first is there, and so is the object whose brain runs it.
            EXPECT_EQ(xCapture.Count(), 3u) << xCapture.Text();
            EXPECT_TRUE(xCapture.Has("Changed Serial manager 'Serial' to use EXECUTE_UNTIL_FAILURE execution scheme."));
            EXPECT_TRUE(xCapture.Has("Changed Serial manager 'Serial' to use EXECUTE_ALL execution scheme."));
            EXPECT_TRUE(xCapture.Has("Vesk_BehaviourParams::Create - could not create behaviour parameters"));
            EXPECT_NE(Vesk_BehaviourTree_System::FindTree(TALMOR_LEVELDATA_AI_TREE_KEY), nullptr);
            EXPECT_EQ(Vesk_BehaviourTree_System::FindTree(TALMOR_LEVELDATA_AI_BROKEN_TREE_KEY), nullptr);
            EXPECT_NE(Kelto_Entity_System::FindServerEntity(TALMOR_LEVELDATA_AI_OBJECT_GUID, false), nullptr);
        }
        else if (rxLevel.Holds(LevelPart::ManagerTrees))
        {
            // The Probability's stored "all" is changed with a report, the Continuous manager's
            // policy with a note; every tree is there, and both objects.
            EXPECT_EQ(xCapture.Count(), 1u) << xCapture.Text();
            EXPECT_TRUE(xCapture.Has("Changed Probability manager 'Probability' to use EXECUTE_ONE execution scheme."));
            EXPECT_TRUE(xCapture.Has("Changed Continuous manager 'Continuous' to use EXECUTE_CONTINUOUSLY execution scheme."));
            for (u32 uKey : {TALMOR_LEVELDATA_MANAGERS_TREE_A, TALMOR_LEVELDATA_MANAGERS_TREE_B,
                             TALMOR_LEVELDATA_MANAGERS_TREE_REFERENCED, TALMOR_LEVELDATA_MANAGERS_TREE_CONTINUOUS})
                EXPECT_NE(Vesk_BehaviourTree_System::FindTree(uKey), nullptr) << uKey;
            EXPECT_NE(Kelto_Entity_System::FindServerEntity(TALMOR_LEVELDATA_MANAGERS_OBJECT_A_GUID, false), nullptr);
            EXPECT_NE(Kelto_Entity_System::FindServerEntity(TALMOR_LEVELDATA_MANAGERS_OBJECT_B_GUID, false), nullptr);
        }
        else if (rxLevel.Holds(LevelPart::CoverSoldiers))
        {
            // The cover trees and their six phase trees load.
            for (u32 uKey : {TALMOR_LEVELDATA_COVER_TREE, TALMOR_LEVELDATA_COVER_SELECT_TREE, TALMOR_LEVELDATA_COVER_PHASE_TREE + 1,
                             TALMOR_LEVELDATA_COVER_PHASE_TREE + 6, TALMOR_LEVELDATA_COVER_PACED_TREE,
                             TALMOR_LEVELDATA_COVER_PACED_PHASE_TREE + 1, TALMOR_LEVELDATA_COVER_PACED_PHASE_TREE + 6})
                EXPECT_NE(Vesk_BehaviourTree_System::FindTree(uKey), nullptr) << uKey;
            for (u32 uGuid : {TALMOR_LEVELDATA_COVER_CYCLER_GUID, TALMOR_LEVELDATA_COVER_PACED_GUID})
                EXPECT_NE(Kelto_Entity_System::FindServerEntity(uGuid, false), nullptr) << uGuid;
            // Phase k's block tells the players' machines the phase's own message.
            for (u32 u = 0; u < 6; ++u)
            {
                const Kelto_StaticMessage* pxPhase = Kelto_StaticMessage_System::GetCurrentHandler()
                                                         .m_pxMessageBlocks[TALMOR_LEVELDATA_COVER_EVENT_BLOCK + u]
                                                         .GetMessage(0);
                ASSERT_NE(pxPhase, nullptr) << u;
                EXPECT_EQ(pxPhase->m_usID, TALMOR_LEVELDATA_COVER_PHASE_MESSAGES[u]) << u;
                EXPECT_EQ(pxPhase->m_uTargetGuid, (u32)KELTO_GUID_ALL_OTHER_CLIENTMACHINES) << u;
            }
        }
        else if (rxLevel.Holds(LevelPart::Snipers))
        {
            // The three trees, the tactical nodes with their links, the sniper point and the soldiers.
            EXPECT_EQ(xCapture.Count() - xCapture.Count("Unknown chunk type 'pasd'"), 0u) << xCapture.Text();
            for (u32 uKey : {TALMOR_LEVELDATA_SNIPERS_ROUTER_TREE, TALMOR_LEVELDATA_SNIPERS_NO_ROUTE_TREE,
                             TALMOR_LEVELDATA_SNIPERS_SNIPER_TREE})
                EXPECT_NE(Vesk_BehaviourTree_System::FindTree(uKey), nullptr) << uKey;
            const Talmor_ServerEntity_TacticalNode* pxMiddle =
                Talmor_ServerEntity_TacticalNode::FindByGUID(TALMOR_LEVELDATA_SNIPERS_NODE_GUIDS[1]);
            ASSERT_NE(pxMiddle, nullptr);
            EXPECT_EQ(pxMiddle->GetNumLinkedNodes(), 2u);
            EXPECT_EQ(pxMiddle->GetLinkedNodeGuid(0), TALMOR_LEVELDATA_SNIPERS_NODE_GUIDS[0]);
            EXPECT_EQ(pxMiddle->GetPosition(), TALMOR_LEVELDATA_SNIPERS_NODE_POSITIONS[1]);
            const Talmor_ServerNode_SniperPoint* pxPoint = Talmor_ServerNode_SniperPoint::FindByGUID(TALMOR_LEVELDATA_SNIPERS_POINT_GUID);
            ASSERT_NE(pxPoint, nullptr);
            EXPECT_EQ(pxPoint->GetPosition(), TALMOR_LEVELDATA_SNIPERS_POINT_POSITION);
            for (u32 uGuid : {TALMOR_LEVELDATA_SNIPERS_ROUTER_GUID, TALMOR_LEVELDATA_SNIPERS_NO_ROUTE_GUID,
                              TALMOR_LEVELDATA_SNIPERS_SNIPER_GUID})
                EXPECT_NE(Kelto_Entity_System::FindServerEntity(uGuid, false), nullptr) << uGuid;
        }
        else if (rxLevel.Holds(LevelPart::FiringSoldiers))
        {
            // The newer Set Fidget Override block refuses its tree alone; the soldiers' tree is there.
            EXPECT_TRUE(xCapture.Has("Talmor_BehaviourParams_BTA_SetFidgetOverride::ReadFromChunkStream - unhandled chunk version (2)"))
                << xCapture.Text();
            EXPECT_NE(Vesk_BehaviourTree_System::FindTree(TALMOR_LEVELDATA_FIRING_TREE), nullptr);
            EXPECT_NE(Vesk_BehaviourTree_System::FindTree(TALMOR_LEVELDATA_FIRING_TACTICAL_TREE), nullptr);
            EXPECT_EQ(Vesk_BehaviourTree_System::FindTree(TALMOR_LEVELDATA_FIRING_FIDGET_TREE), nullptr);
            EXPECT_NE(Kelto_Entity_System::FindServerEntity(TALMOR_LEVELDATA_FIRING_SHOOTER_GUID, false), nullptr);
            // The shooters' skin carries the muzzle marker their friend test looks through, first,
            // then the hand a grenade is held in.
            const Kelto_Hierarchy* pxSkin = Kelto_Animation_System::FindSkin(Kelto_GetHashID(TALMOR_LEVELDATA_VERTEBRATE_SKIN));
            EXPECT_NE(pxSkin, nullptr);
            if (pxSkin)
            {
                const std::vector<Kelto_Hierarchy_MarkerPoint>& axMarkers = pxSkin->GetSkeleton().m_axMarkerPoints;
                EXPECT_EQ(axMarkers.size(), 2u);
                if (axMarkers.size() == 2u)
                {
                    EXPECT_EQ(axMarkers[0].m_uNameHash, 0x0001A7D2u);
                    EXPECT_EQ(axMarkers[1].m_uNameHash, Kelto_GetHashID(TALMOR_LEVELDATA_GRENADE_HOLD_MARKER));
                }
            }
            Kelto_Animation_System::Shutdown();
            Kelto_Resource_System::DestroyResourceBank(uVertebrateBank);
        }
        else if (rxLevel.Holds(LevelPart::TruckDismount))
        {
            // The truck's skin carries every marker its seats name, each where its dismount expects it,
            // then the markers its wheels stand on.
            const Kelto_Hierarchy* pxSkin = Kelto_Animation_System::FindSkin(Kelto_GetHashID(TALMOR_LEVELDATA_DISMOUNT_TRUCK_SKIN));
            ASSERT_NE(pxSkin, nullptr);
            const std::vector<Kelto_Hierarchy_MarkerPoint>& axMarkers = pxSkin->GetSkeleton().m_axMarkerPoints;
            const u32 uWheels = Talmor_WheeledVehicle_AnimationHandler::uNUM_WHEELS;
            ASSERT_EQ(axMarkers.size(), (size_t)(DISMOUNT_MARKER_COUNT + uWheels));
            for (u32 u = 0; u < DISMOUNT_MARKER_COUNT; ++u)
            {
                EXPECT_EQ(axMarkers[u].m_uNameHash, Talmor_LevelData_DismountMarkerHash(u)) << u;
                EXPECT_EQ(axMarkers[u].m_afPosition[2], TALMOR_LEVELDATA_DISMOUNT_MARKER_OFFSETS[u].z) << u;
            }
            for (u32 u = 0; u < uWheels; ++u)
                EXPECT_EQ(axMarkers[DISMOUNT_MARKER_COUNT + u].m_uNameHash,
                          Kelto_GetHashID(TALMOR_LEVELDATA_VISION_WHEEL_MARKERS[u])) << u;
            for (u32 u = 0; u < DISMOUNT_ANIM_COUNT; ++u)
                EXPECT_NE(Kelto_Animation_System::FindHierarchyAnim(Talmor_LevelData_DismountAnimHash(u)), nullptr) << u;
            const Kelto_Blueprint* pxRear = Kelto_Blueprint_System::GetBlueprint(
                Talmor_ServerEntity_Vehicle::uBLUEPRINT_TYPE, TALMOR_LEVELDATA_DISMOUNT_SEAT_BLUEPRINTS[1]);
            ASSERT_NE(pxRear, nullptr);
            EXPECT_EQ(pxRear->GetBlueprintValueHash(Talmor_ServerEntity_Vehicle::uSEAT_REAR_ANIM_5, 0),
                      Talmor_LevelData_DismountMarkerHash(DISMOUNT_MARKER_WALK));
            for (u32 uGuid : {TALMOR_LEVELDATA_DISMOUNT_TRUCK_GUID, TALMOR_LEVELDATA_DISMOUNT_PASSENGER_GUIDS[0],
                              TALMOR_LEVELDATA_DISMOUNT_PASSENGER_GUIDS[1], TALMOR_LEVELDATA_DISMOUNT_ORDER_TRIGGER_GUID})
                EXPECT_NE(Kelto_Entity_System::FindServerEntity(uGuid, false), nullptr) << uGuid;
            Kelto_Animation_System::Shutdown();
            Kelto_Resource_System::DestroyResourceBank(uVertebrateBank);
        }
        else if (rxLevel.Holds(LevelPart::VehicleBrains))
        {
            // The tank finds neither its blueprint (the levels' metadata holds it) nor the collision descriptor
            // the blueprint names; its record says it has a brain, so loading made one to read the brain's block.
            // The spawned actor's state data is read by a system this load does not start.
            EXPECT_EQ(xCapture.Count() - xCapture.Count("Unknown chunk type 'pasd'"), 2u) << xCapture.Text();
            const Talmor_ServerVehicle_Tank* pxTank = Talmor_ServerVehicle_Tank::FindByGUID(TALMOR_LEVELDATA_BRAIN_TANK_GUID);
            ASSERT_NE(pxTank, nullptr);
            EXPECT_NE(pxTank->GetAIBrain(), nullptr);
        }
        else if (rxLevel.Holds(LevelPart::MovementRoutes))
        {
            // The walking graph keeps the ids it was written with: the blocker, once it has taken
            // its place, holds both ways of the row's middle link, and the threat courses' exposed
            // waypoints have their records.
            const Talmor_LevelData_MovementGraph xGraph = Talmor_LevelData_MovementWaypoints();
            ASSERT_EQ(Kelto_AI_Navigation_System::GetNumberOfWaypoints(), xGraph.axPoints.size());
            for (u16 u = 0; u < (u16)xGraph.axPoints.size(); ++u)
                EXPECT_EQ(Kelto_AI_Navigation_System::GetWaypoint(u)->GetPosition().x, xGraph.axPoints[u].x) << u;
            EXPECT_EQ(xCapture.Count() - xCapture.Count("Unknown chunk type 'pasd'"), 0u) << xCapture.Text();
            Kelto_Entity_Server* pxBlocker = Kelto_Entity_System::FindServerEntity(TALMOR_LEVELDATA_MOVEMENT_BLOCKER_GUID, false);
            ASSERT_NE(pxBlocker, nullptr);
            pxBlocker->PostLoadInitialise();
            const u16 usSecond = TALMOR_LEVELDATA_MOVEMENT_ROW_FIRST_WAYPOINT + 1;
            for (const auto& xLink : {std::make_pair(usSecond, (u16)(usSecond + 1)), std::make_pair((u16)(usSecond + 1), usSecond)})
            {
                const Kelto_AI_NavConnection* pxLink = Kelto_AI_Navigation_System::FindConnection(xLink.first, xLink.second);
                ASSERT_NE(pxLink, nullptr);
                EXPECT_TRUE(pxLink->IsBlocked()) << xLink.first;
            }
            const Kelto_AI_LOFData* pxLOF = Kelto_AI_LOFData::GetInstance();
            ASSERT_NE(pxLOF, nullptr);
            const u16 usThreat = TALMOR_LEVELDATA_MOVEMENT_ROW_FIRST_WAYPOINT + 4 + TALMOR_LEVELDATA_THREAT_AT;
            EXPECT_EQ(pxLOF->GetFirstSetValueBySector(usThreat, 3), (f32)TALMOR_LEVELDATA_THREAT_EXPOSURE_VALUE);
            EXPECT_EQ(pxLOF->GetSecondSetValueBySector(usThreat - TALMOR_LEVELDATA_THREAT_AT, 3), 0.0f);
            for (u32 uKey : {TALMOR_LEVELDATA_MOVEMENT_WALKER_TREE, TALMOR_LEVELDATA_MOVEMENT_BLOCKED_TREE,
                             TALMOR_LEVELDATA_THREAT_TREES[0], TALMOR_LEVELDATA_THREAT_TREES[1]})
                EXPECT_NE(Vesk_BehaviourTree_System::FindTree(uKey), nullptr) << uKey;
            for (u32 uGuid : {TALMOR_LEVELDATA_MOVEMENT_WALKER_GUID, TALMOR_LEVELDATA_MOVEMENT_BLOCKED_GUID,
                              TALMOR_LEVELDATA_THREAT_MOVER_GUIDS[0], TALMOR_LEVELDATA_THREAT_MOVER_GUIDS[1]})
                EXPECT_NE(Kelto_Entity_System::FindServerEntity(uGuid, false), nullptr) << uGuid;
        }
        else if (rxLevel.Holds(LevelPart::HUDRounds))
        {
            // The round's two action triggers load quietly.
            EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();
            for (u32 uGuid : {TALMOR_LEVELDATA_HUD_WAVE_TRIGGER_GUID, TALMOR_LEVELDATA_HUD_ROUND_STATS_TRIGGER_GUID})
                EXPECT_NE(Kelto_Entity_System::FindServerEntity(uGuid, false), nullptr) << uGuid;
        }
        else if (rxLevel.Holds(LevelPart::LevelEffectStats))
        {
            // The effect's templates load quietly and its entity waits, inactive, for its action.
            EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();
            EXPECT_NE(Kelto_PFX_EffectTemplateStorage::Get().Find(TALMOR_LEVELDATA_STATS_PFX_EFFECT, false), nullptr);
            EXPECT_NE(Kelto_PFX_SourceTemplateStorage::Get().Find(TALMOR_LEVELDATA_STATS_PFX_SOURCE, false), nullptr);
            EXPECT_NE(Kelto_PFX_ParticleTemplateStorage::Get().Find(TALMOR_LEVELDATA_STATS_PFX_PARTICLE, false), nullptr);
            for (u32 uGuid : {TALMOR_LEVELDATA_STATS_PFX_GUID, TALMOR_LEVELDATA_STATS_PFX_ON_TRIGGER_GUID,
                              TALMOR_LEVELDATA_STATS_PFX_OFF_TRIGGER_GUID})
                EXPECT_NE(Kelto_Entity_System::FindServerEntity(uGuid, false), nullptr) << uGuid;
        }
        else if (rxLevel.Holds(LevelPart::PlayersOnSkin))
        {
            // The players' kind joins the soldier's in the actors' type rather than replacing it, and
            // every start point names it.
            EXPECT_EQ(xCapture.Count() - xCapture.Count("Unknown chunk type 'pasd'"), 0u) << xCapture.Text();
            EXPECT_NE(Kelto_Blueprint_System::GetBlueprint(TALMOR_LEVELDATA_ACTOR_BLUEPRINT_TYPE,
                                                           TALMOR_LEVELDATA_PERCEPTION_ACTOR_BLUEPRINT),
                      nullptr);
            const Kelto_Blueprint* pxPlayer = Kelto_Blueprint_System::GetBlueprint(TALMOR_LEVELDATA_ACTOR_BLUEPRINT_TYPE,
                                                                                 TALMOR_LEVELDATA_PERCEPTION_PLAYER_BLUEPRINT);
            ASSERT_NE(pxPlayer, nullptr);
            EXPECT_EQ(pxPlayer->GetBlueprintValueHash(Talmor_ServerEntity_Actor::uBP_SKILL_BODY, 0),
                      Kelto_GetHashID(TALMOR_LEVELDATA_VERTEBRATE_SKIN));
            for (const char* szStart : {TALMOR_LEVELDATA_STARTPOINT_BLUEPRINTS[0], TALMOR_LEVELDATA_STARTPOINT_BLUEPRINTS[1], "base"})
            {
                const Kelto_Blueprint* pxStart =
                    Kelto_Blueprint_System::GetBlueprint(TALMOR_LEVELDATA_STARTPOINT_BLUEPRINT_TYPE, Kelto_GetHashID(szStart));
                ASSERT_NE(pxStart, nullptr) << szStart;
                EXPECT_EQ(pxStart->GetBlueprintValueHash(Kelto_GetHashID("actor"), 0), TALMOR_LEVELDATA_PERCEPTION_PLAYER_BLUEPRINT)
                    << szStart;
            }
            EXPECT_NE(Kelto_Animation_System::FindSkin(Kelto_GetHashID(TALMOR_LEVELDATA_VERTEBRATE_SKIN)), nullptr);
            EXPECT_NE(Kelto_Entity_System::FindServerEntity(TALMOR_LEVELDATA_PERCEPTION_SOLDIER_GUID, false), nullptr);
            Kelto_Animation_System::Shutdown();
            Kelto_Resource_System::DestroyResourceBank(uVertebrateBank);
        }
        else if (rxLevel.Holds(LevelPart::PairedMoves))
        {
            // The grab point joins the context moves' parameters rather than replacing them, and the
            // soldier finds its blueprint.
            EXPECT_EQ(xCapture.Count() - xCapture.Count("Unknown chunk type 'pasd'"), 0u) << xCapture.Text();
            EXPECT_NE(Kelto_Blueprint_System::GetBlueprint(0x43563E73u, TALMOR_LEVELDATA_PAIRED_GRAB_POINT), nullptr);
            EXPECT_NE(Kelto_Blueprint_System::GetBlueprint(0x43563E73u, 0x090A20D2u), nullptr);
            EXPECT_NE(Kelto_Entity_System::FindServerEntity(TALMOR_LEVELDATA_PAIRED_SOLDIER_GUID, false), nullptr);
            ASSERT_NE(Kelto_Animation_System::FindSkin(Kelto_GetHashID(TALMOR_LEVELDATA_VERTEBRATE_SKIN)), nullptr);
        }
        else if (rxLevel.Holds(LevelPart::Vertebrates))
        {
            // The skin loads with its bones, and both soldiers are there without a report (the state
            // data's reader is the game's, which this program may not hold).
            EXPECT_EQ(xCapture.Count() - xCapture.Count("Unknown chunk type 'pasd'"), 0u) << xCapture.Text();
            const Kelto_Hierarchy* pxSkin = Kelto_Animation_System::FindSkin(Kelto_GetHashID(TALMOR_LEVELDATA_VERTEBRATE_SKIN));
            ASSERT_NE(pxSkin, nullptr);
            EXPECT_EQ(pxSkin->GetNumberOfBones(), TALMOR_LEVELDATA_VERTEBRATE_SKIN_BONES);
            EXPECT_EQ(Kelto_Animation_System::FindSkin(TALMOR_LEVELDATA_VERTEBRATE_MISSING_HEAD_SKIN), nullptr);
            // The body stands on the floor as the server's eyes and chest do (-y up): every bone of
            // the rest pose, the skin's box and the animations' bone offsets lie at or above the
            // feet, and the skin carries the hit boxes a ray tests.
            f32 fRestY = 0.0f;
            for (const Kelto_Hierarchy_RestPose& rxBone : pxSkin->GetSkeleton().m_axRestPose)
            {
                fRestY += rxBone.m_afPosition[1];
                EXPECT_LE(fRestY, 0.0f);
            }
            EXPECT_LT(fRestY, -1.0f);
            EXPECT_LE(pxSkin->GetBoundingBox().MaxY, 0.0f);
            EXPECT_LT(pxSkin->GetBoundingBox().MinY, -1.0f);
            EXPECT_TRUE(pxSkin->m_bHasSectionBoundingBoxes);
            EXPECT_EQ(pxSkin->m_axSectionBoundingBoxes.size(), (size_t)TALMOR_LEVELDATA_VERTEBRATE_SKIN_BONES);
            // The walk's root goes its distance along z; the placeholder has no root track.
            const Kelto_HierarchyAnim* pxWalk =
                Kelto_Animation_System::FindHierarchyAnim(Kelto_GetHashID(TALMOR_LEVELDATA_VERTEBRATE_WALK));
            ASSERT_NE(pxWalk, nullptr);
            ASSERT_GE(pxWalk->m_afPositionKeys.size(), 3u);
            EXPECT_LT(pxWalk->m_afPositionKeys[1], 0.0f);
            Kelto_Vector_3 xVelocity;
            ASSERT_TRUE(pxWalk->GetRootVelocity(pxSkin, 0.5f, 1.0f, &xVelocity, false, false));
            EXPECT_NEAR(xVelocity.z, TALMOR_LEVELDATA_VERTEBRATE_WALK_DISTANCE, 1e-4f);
            const Kelto_HierarchyAnim* pxPlaceholder = Kelto_Animation_System::FindHierarchyAnim(0x2370C850);
            ASSERT_NE(pxPlaceholder, nullptr);
            EXPECT_FALSE(pxPlaceholder->GetRootVelocity(pxSkin, 0.5f, 1.0f, &xVelocity, false, false));
            for (u32 uGuid : {TALMOR_LEVELDATA_VERTEBRATE_SOLDIER_GUID, TALMOR_LEVELDATA_VERTEBRATE_HEADLESS_GUID})
                EXPECT_NE(Kelto_Entity_System::FindServerEntity(uGuid, false), nullptr) << uGuid;
            Kelto_Animation_System::Shutdown();
            Kelto_Resource_System::DestroyResourceBank(uVertebrateBank);
        }
        else if (rxLevel.Holds(LevelPart::IKTemplates))
        {
            // The two damaged templates' reports; the entity after them is there.
            EXPECT_EQ(xCapture.Count(), 2u) << xCapture.Text();
            EXPECT_EQ(xCapture.Count("Unrecognised IK chain type 3"), 1u) << xCapture.Text();
            EXPECT_EQ(xCapture.Count("Bad bone array in IK chain template"), 1u) << xCapture.Text();
            EXPECT_NE(Kelto_Entity_System::FindServerEntity(TALMOR_LEVELDATA_IK_AFTER_GUID, false), nullptr);
        }
        else if (rxLevel.Holds(LevelPart::AnimTemplates))
        {
            // The entry and template blocks of unknown versions and the chunk of one; the duplicate
            // ID is refused without a word and the first template of it stays.
            EXPECT_EQ(xCapture.Count(), 3u) << xCapture.Text();
            EXPECT_TRUE(xCapture.Has("Vesk_Gamescene_AnimTemplate_Entry::ReadFromChunkStream - unhandled chunk version (9)"))
                << xCapture.Text();
            EXPECT_TRUE(xCapture.Has("Vesk_Gamescene_AnimTemplate::ReadFromChunkStream - unhandled chunk version (7)"));
            EXPECT_TRUE(xCapture.Has("Vesk_Chunk_AnimTemplates::Process - unhandled chunk version (4)"));
            const Vesk_Gamescene_AnimTemplate* pxSit = Vesk_Gamescene_AnimTemplate_System::GetTemplate(TALMOR_LEVELDATA_ANIMTEMPLATE_SIT);
            ASSERT_NE(pxSit, nullptr);
            EXPECT_EQ(pxSit->GetNumLinkedTemplates(), 1u);
            EXPECT_EQ(pxSit->GetMetaTagList().GetSize(), 1u);
            for (u32 uID : {TALMOR_LEVELDATA_ANIMTEMPLATE_FIDGETS, TALMOR_LEVELDATA_ANIMTEMPLATE_OLD_FIDGETS})
            {
                ASSERT_NE(Vesk_Gamescene_AnimTemplate_System::GetTemplate(uID), nullptr) << uID;
                EXPECT_EQ(Vesk_Gamescene_AnimTemplate_System::GetTemplate(uID)->GetType(), Vesk_Gamescene_AnimTemplate::TYPE_FIDGET);
            }
            ASSERT_NE(Vesk_Gamescene_AnimTemplate_System::GetTemplate(TALMOR_LEVELDATA_ANIMTEMPLATE_OLD_PLAIN), nullptr);
            EXPECT_EQ(Vesk_Gamescene_AnimTemplate_System::GetTemplate(TALMOR_LEVELDATA_ANIMTEMPLATE_OLD_PLAIN)->GetNumEntries(), 1u);
            // The template with the unknown entry keeps the entry it began.
            ASSERT_NE(Vesk_Gamescene_AnimTemplate_System::GetTemplate(TALMOR_LEVELDATA_ANIMTEMPLATE_BROKEN_ENTRY), nullptr);
            EXPECT_EQ(Vesk_Gamescene_AnimTemplate_System::GetNumTemplates(), 6u);
            Vesk_Gamescene_AnimTemplate_System::Shutdown();
        }
        else if (rxLevel.Holds(LevelPart::CompoundAnimations))
        {
            // The unregistered class (the factory's and the record's report), the failed creation
            // for it and for class 0, and the query cache's missing animation.
            EXPECT_EQ(xCapture.Count(), 5u) << xCapture.Text();
            EXPECT_EQ(xCapture.Count("Failed to create class with hash-ID of 51A796FF - has it been registered?"), 2u);
            EXPECT_EQ(xCapture.Count("Failed to create a compound-animation from the specified chunk-stream."), 2u);
            EXPECT_TRUE(xCapture.Has("Failed to find resource 51A79605 when reading data for the mete-tag query-cache."));
            for (u32 uHash : {TALMOR_LEVELDATA_COMPOUND_BLEND, TALMOR_LEVELDATA_COMPOUND_FLINCH, TALMOR_LEVELDATA_COMPOUND_RANDOM})
                EXPECT_NE(Kelto_CompoundAnimation_System::FindCompoundAnimation(uHash), nullptr) << uHash;
            EXPECT_EQ(Kelto_CompoundAnimation_System::GetNumCompoundAnimations(), 3u);
            EXPECT_NE(Kelto_Entity_System::FindServerEntity(TALMOR_LEVELDATA_COMPOUND_ENTITY_GUID, false), nullptr);
            Kelto_Resource_System::DestroyResourceBank(0x51A79622);
            Kelto_CompoundAnimation_System::Shutdown();
        }
        else if (rxLevel.Holds(LevelPart::RootMotionSoldiers))
        {
            // The skin and its walk, the rows' graph with the blocker holding the second row's
            // middle link, both trees and both soldiers.
            EXPECT_EQ(xCapture.Count() - xCapture.Count("Unknown chunk type 'pasd'"), 0u) << xCapture.Text();
            EXPECT_NE(Kelto_Animation_System::FindSkin(Kelto_GetHashID(TALMOR_LEVELDATA_VERTEBRATE_SKIN)), nullptr);
            EXPECT_NE(Kelto_Animation_System::FindHierarchyAnim(Kelto_GetHashID(TALMOR_LEVELDATA_VERTEBRATE_WALK)), nullptr);
            ASSERT_EQ(Kelto_AI_Navigation_System::GetNumberOfWaypoints(), Talmor_LevelData_RootMotionWaypoints().axPoints.size());
            Kelto_Entity_Server* pxBlocker = Kelto_Entity_System::FindServerEntity(TALMOR_LEVELDATA_ROOTMOTION_BLOCKER_GUID, false);
            ASSERT_NE(pxBlocker, nullptr);
            pxBlocker->PostLoadInitialise();
            const u16 usSecond = TALMOR_LEVELDATA_ROOTMOTION_ROW_FIRST_WAYPOINT + 1;
            const Kelto_AI_NavConnection* pxLink = Kelto_AI_Navigation_System::FindConnection(usSecond, (u16)(usSecond + 1));
            ASSERT_NE(pxLink, nullptr);
            EXPECT_TRUE(pxLink->IsBlocked());
            for (u32 uKey : {TALMOR_LEVELDATA_ROOTMOTION_WALKER_TREE, TALMOR_LEVELDATA_ROOTMOTION_BLOCKED_TREE})
                EXPECT_NE(Vesk_BehaviourTree_System::FindTree(uKey), nullptr) << uKey;
            for (u32 uGuid : {TALMOR_LEVELDATA_ROOTMOTION_WALKER_GUID, TALMOR_LEVELDATA_ROOTMOTION_BLOCKED_GUID})
                EXPECT_NE(Kelto_Entity_System::FindServerEntity(uGuid, false), nullptr) << uGuid;
            Kelto_Animation_System::Shutdown();
            Kelto_Resource_System::DestroyResourceBank(uVertebrateBank);
        }
        else if (rxLevel.Holds(LevelPart::VehicleDriving))
        {
            // The chain's nodes with their links, both trees, the truck's brain told its start node
            // and the tank's told its shoot-at entity.
            EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();
            for (u32 u = 0; u < TALMOR_LEVELDATA_DRIVING_NUM_NODES; ++u)
            {
                const Kelto_ServerNode_GS2Node* pxNode = Kelto_ServerNode_GS2Node::FindByGUID(TALMOR_LEVELDATA_DRIVING_NODE_GUIDS[u]);
                ASSERT_NE(pxNode, nullptr) << u;
                EXPECT_EQ(pxNode->GetNumberLinks(), u + 1 < TALMOR_LEVELDATA_DRIVING_NUM_NODES ? 1u : 0u) << u;
            }
            for (u32 uKey : {TALMOR_LEVELDATA_DRIVING_TRUCK_TREE, TALMOR_LEVELDATA_DRIVING_TANK_TREE})
                EXPECT_NE(Vesk_BehaviourTree_System::FindTree(uKey), nullptr) << uKey;
            const Talmor_ServerVehicle_Truck* pxTruck = Talmor_ServerVehicle_Truck::FindByGUID(TALMOR_LEVELDATA_DRIVING_TRUCK_GUID);
            ASSERT_NE(pxTruck, nullptr);
            ASSERT_NE(pxTruck->GetAIBrain(), nullptr);
            EXPECT_EQ(pxTruck->GetAIBrain()->GetStartNodeGUID(), TALMOR_LEVELDATA_DRIVING_NODE_GUIDS[0]);
            const Talmor_ServerVehicle_Tank* pxTank = Talmor_ServerVehicle_Tank::FindByGUID(TALMOR_LEVELDATA_DRIVING_TANK_GUID);
            ASSERT_NE(pxTank, nullptr);
            ASSERT_NE(pxTank->GetAIBrain(), nullptr);
            EXPECT_EQ(pxTank->GetAIBrain()->GetPrimaryShootAtTarget(), TALMOR_LEVELDATA_DRIVING_SHOOTAT_GUID);
        }
        else if (rxLevel.Holds(LevelPart::VisionTruck) || rxLevel.Holds(LevelPart::VisionTank))
        {
            // The soldiers' anim state data has no reader in this program; nothing else is reported.
            EXPECT_EQ(xCapture.Count() - xCapture.Count("Unknown chunk type 'pasd'"), 0u) << xCapture.Text();
            // The vehicle's blueprint names its sensors; its event sends the level's block.
            const Kelto_Blueprint* pxVehicle = Kelto_Blueprint_System::GetBlueprint(
                TALMOR_LEVELDATA_VISION_BLUEPRINT_TYPE, rxLevel.Holds(LevelPart::VisionTank)
                                                            ? TALMOR_LEVELDATA_VISION_TANK_BLUEPRINT
                                                            : TALMOR_LEVELDATA_VISION_TRUCK_BLUEPRINT);
            ASSERT_NE(pxVehicle, nullptr);
            const Kelto_Blueprint* pxSensors = Kelto_Blueprint_System::GetBlueprint(
                Talmor_Sense_Vision_Vehicle::uSENSOR_BLUEPRINT_TYPE,
                pxVehicle->GetBlueprintValueHash(Talmor_Sense_Vision_Vehicle::uBP_SENSOR_BLUEPRINT, 0));
            ASSERT_NE(pxSensors, nullptr);
            const Talmor_ServerEntity_Vehicle* pxEntity = Talmor_ServerEntity_Vehicle::FindByGUID(
                rxLevel.Holds(LevelPart::VisionTank) ? TALMOR_LEVELDATA_VISION_TANK_GUID
                                                     : TALMOR_LEVELDATA_VISION_TRUCK_GUID);
            ASSERT_NE(pxEntity, nullptr);
            ASSERT_EQ(pxEntity->GetNumEvents(), 1);
            EXPECT_EQ(pxEntity->GetEvents()[0].m_usEventID,
                      rxLevel.Holds(LevelPart::VisionTank) ? Talmor_Behaviour_BTA_VehicleTurret::usTARGET_ACQUIRED_EVENT
                                          : Talmor_Knowledge_System_Vehicle::usNEAREST_TARGET_EVENT);
            if (const Talmor_ServerVehicle_Truck* pxTruck = dynamic_cast<const Talmor_ServerVehicle_Truck*>(pxEntity))
            {
                EXPECT_TRUE(pxTruck->IsDismountOnTarget());
            }
        }
        else if (rxLevel.Holds(LevelPart::ContainerRoute))
        {
            // The soldier's anim state data has no reader in this program; nothing else is reported.
            EXPECT_EQ(xCapture.Count() - xCapture.Count("Unknown chunk type 'pasd'"), 0u) << xCapture.Text();
        }
        else if (rxLevel.Holds(LevelPart::BlockedRoutes))
        {
            // The blocker and the soldier it stops wait for the level's event: after loading the
            // row's middle link is open and neither is active; the trigger's block activates the
            // blocker before the soldier. The threat courses' exposed waypoints have their records.
            EXPECT_EQ(xCapture.Count() - xCapture.Count("Unknown chunk type 'pasd'"), 0u) << xCapture.Text();
            EXPECT_NE(Kelto_Animation_System::FindSkin(Kelto_GetHashID(TALMOR_LEVELDATA_VERTEBRATE_SKIN)), nullptr);
            const Talmor_LevelData_MovementGraph xGraph = Talmor_LevelData_BlockedRoutesWaypoints();
            ASSERT_EQ(Kelto_AI_Navigation_System::GetNumberOfWaypoints(), xGraph.axPoints.size());
            Kelto_Entity_Server* pxBlocker = Kelto_Entity_System::FindServerEntity(TALMOR_LEVELDATA_BLOCKEDROUTES_BLOCKER_GUID, false);
            Kelto_Entity_Server* pxSoldier = Kelto_Entity_System::FindServerEntity(TALMOR_LEVELDATA_BLOCKEDROUTES_SOLDIER_GUID, false);
            ASSERT_NE(pxBlocker, nullptr);
            ASSERT_NE(pxSoldier, nullptr);
            pxBlocker->PostLoadInitialise();
            EXPECT_FALSE(pxBlocker->IsActive());
            EXPECT_FALSE(pxSoldier->IsActive());
            for (const auto& xLink : {std::make_pair((u16)1, (u16)2), std::make_pair((u16)2, (u16)1)})
            {
                const Kelto_AI_NavConnection* pxLink = Kelto_AI_Navigation_System::FindConnection(xLink.first, xLink.second);
                ASSERT_NE(pxLink, nullptr);
                EXPECT_FALSE(pxLink->IsBlocked()) << xLink.first;
            }
            const Kelto_StaticMessageBlock& rxClose =
                Kelto_StaticMessage_System::GetCurrentHandler().m_pxMessageBlocks[TALMOR_LEVELDATA_BLOCKEDROUTES_CLOSE_BLOCK];
            ASSERT_EQ(rxClose.GetNumMessages(), 2u);
            EXPECT_EQ(rxClose.GetMessage(0)->m_usID, (u16)KELTO_MSG_ACTIVATE);
            EXPECT_EQ(rxClose.GetMessage(0)->GetTargetGuid(), TALMOR_LEVELDATA_BLOCKEDROUTES_BLOCKER_GUID);
            EXPECT_EQ(rxClose.GetMessage(1)->m_usID, (u16)KELTO_MSG_ACTIVATE);
            EXPECT_EQ(rxClose.GetMessage(1)->GetTargetGuid(), TALMOR_LEVELDATA_BLOCKEDROUTES_SOLDIER_GUID);
            EXPECT_NE(Kelto_Entity_System::FindServerEntity(TALMOR_LEVELDATA_BLOCKEDROUTES_TRIGGER_GUID, false), nullptr);
            const Kelto_AI_LOFData* pxLOF = Kelto_AI_LOFData::GetInstance();
            ASSERT_NE(pxLOF, nullptr);
            const u16 usThreat = TALMOR_LEVELDATA_BLOCKEDROUTES_FIRST_COURSE_WAYPOINT + TALMOR_LEVELDATA_BLOCKEDROUTES_THREAT;
            EXPECT_EQ(Kelto_AI_Navigation_System::GetWaypoint(usThreat)->GetPosition().z,
                      Talmor_LevelData_BlockedRoutesCoursePoint(0, TALMOR_LEVELDATA_BLOCKEDROUTES_THREAT).z);
            EXPECT_EQ(pxLOF->GetFirstSetValueBySector(usThreat, 3), (f32)TALMOR_LEVELDATA_THREAT_EXPOSURE_VALUE);
            EXPECT_EQ(pxLOF->GetFirstSetValueBySector(usThreat + TALMOR_LEVELDATA_BLOCKEDROUTES_DETOUR - TALMOR_LEVELDATA_BLOCKEDROUTES_THREAT, 3),
                      0.0f);
            for (u32 uKey : {TALMOR_LEVELDATA_BLOCKEDROUTES_SOLDIER_TREE, TALMOR_LEVELDATA_BLOCKEDROUTES_THREAT_TREES[0],
                             TALMOR_LEVELDATA_BLOCKEDROUTES_THREAT_TREES[1]})
                EXPECT_NE(Vesk_BehaviourTree_System::FindTree(uKey), nullptr) << uKey;
            for (u32 uGuid : TALMOR_LEVELDATA_BLOCKEDROUTES_THREAT_GUIDS)
            {
                const Kelto_Entity_Server* pxMover = Kelto_Entity_System::FindServerEntity(uGuid, false);
                ASSERT_NE(pxMover, nullptr) << uGuid;
                EXPECT_TRUE(pxMover->IsActive()) << uGuid;
            }
            Kelto_Animation_System::Shutdown();
            Kelto_Resource_System::DestroyResourceBank(uVertebrateBank);
        }
        else if (rxLevel.Holds(LevelPart::TurningSoldier))
        {
            // The skin, its six turns, the tree, the soldier and its triggers, and the two move
            // starts kept as the level wrote them: 64 bytes, the turn's identifier, the angle at 60.
            EXPECT_EQ(xCapture.Count() - xCapture.Count("Unknown chunk type 'pasd'"), 0u) << xCapture.Text();
            EXPECT_NE(Kelto_Animation_System::FindSkin(Kelto_GetHashID(TALMOR_LEVELDATA_VERTEBRATE_SKIN)), nullptr);
            for (const char* szTurn : TALMOR_LEVELDATA_TURN_ANIMATIONS)
                EXPECT_NE(Kelto_Animation_System::FindHierarchyAnim(Kelto_GetHashID(szTurn)), nullptr) << szTurn;
            for (u32 uKey : {TALMOR_LEVELDATA_TURN_SOLDIER_TREE, TALMOR_LEVELDATA_TURN_WALKER_TREE})
                EXPECT_NE(Vesk_BehaviourTree_System::FindTree(uKey), nullptr) << uKey;
            // The walker's row, and its turns' break windows.
            EXPECT_EQ(Kelto_AI_Navigation_System::GetNumberOfWaypoints(), 3u);
            const Kelto_HierarchyAnim* pxTurn =
                Kelto_Animation_System::FindHierarchyAnim(Kelto_GetHashID(TALMOR_LEVELDATA_TURN_ANIMATIONS[5]));
            ASSERT_NE(pxTurn, nullptr);
            ASSERT_EQ(pxTurn->m_axFlagRanges.size(), 1u);
            EXPECT_EQ(pxTurn->m_axFlagRanges[0].m_iFlags, 0x8000);
            EXPECT_FLOAT_EQ(pxTurn->m_axFlagRanges[0].m_fStart, TALMOR_LEVELDATA_TURN_BREAK_WINDOW);
            for (u32 uGuid : {TALMOR_LEVELDATA_TURN_WALKER_GUID, TALMOR_LEVELDATA_TURN_SOLDIER_GUID,
                              TALMOR_LEVELDATA_TURN_NAN_TRIGGER_GUID,
                              TALMOR_LEVELDATA_TURN_QUARTER_TRIGGER_GUID, TALMOR_LEVELDATA_TURN_COVER_SOLDIER_GUID,
                              TALMOR_LEVELDATA_TURN_NAN_COVER_TRIGGER_GUID, TALMOR_LEVELDATA_TURN_COVER_TRIGGER_GUID})
                EXPECT_NE(Kelto_Entity_System::FindServerEntity(uGuid, false), nullptr) << uGuid;
            Kelto_StaticMessage_Handler& rxHandler = Kelto_StaticMessage_System::GetCurrentHandler();
            for (u16 usBlock : {TALMOR_LEVELDATA_TURN_NAN_BLOCK, TALMOR_LEVELDATA_TURN_QUARTER_BLOCK})
            {
                Kelto_StaticMessageBlock* pxBlock = rxHandler.GetMessageBlock(usBlock);
                ASSERT_NE(pxBlock, nullptr) << usBlock;
                ASSERT_EQ(pxBlock->GetNumMessages(), 1u);
                const Kelto_StaticMessage* pxMessage = pxBlock->GetMessage(0);
                ASSERT_NE(pxMessage, nullptr);
                EXPECT_EQ(pxMessage->m_usID, KELTO_MSG_MOVE_START);
                EXPECT_EQ(pxMessage->m_uTargetGuid, TALMOR_LEVELDATA_TURN_SOLDIER_GUID);
                ASSERT_EQ(pxMessage->m_usDataSize, 64);
                u32 uMove = 0;
                f32 fAngle = 0.0f;
                std::memcpy(&uMove, pxMessage->m_pData, 4);
                std::memcpy(&fAngle, pxMessage->m_pData + 60, 4);
                EXPECT_EQ(uMove, Talmor_GetMoveID("Talmor_Move_AITurn"));
                if (usBlock == TALMOR_LEVELDATA_TURN_NAN_BLOCK)
                    EXPECT_TRUE(std::isnan(fAngle));
                else
                    EXPECT_FLOAT_EQ(fAngle, 1.5707963f);
            }
            for (u16 usBlock : {TALMOR_LEVELDATA_TURN_NAN_COVER_BLOCK, TALMOR_LEVELDATA_TURN_COVER_BLOCK})
            {
                Kelto_StaticMessageBlock* pxBlock = rxHandler.GetMessageBlock(usBlock);
                ASSERT_NE(pxBlock, nullptr) << usBlock;
                const Kelto_StaticMessage* pxMessage = pxBlock->GetMessage(0);
                ASSERT_NE(pxMessage, nullptr);
                EXPECT_EQ(pxMessage->m_uTargetGuid, TALMOR_LEVELDATA_TURN_COVER_SOLDIER_GUID);
                ASSERT_EQ(pxMessage->m_usDataSize, 108);
                u32 uMove = 0;
                f32 afTarget[3] = {};
                f32 fDuration = 0.0f;
                std::memcpy(&uMove, pxMessage->m_pData, 4);
                std::memcpy(afTarget, pxMessage->m_pData + 8, 12);
                std::memcpy(&fDuration, pxMessage->m_pData + 104, 4);
                EXPECT_EQ(uMove, Talmor_GetMoveID("Talmor_Move_AICover_Enter"));
                EXPECT_EQ(std::isnan(afTarget[0]), usBlock == TALMOR_LEVELDATA_TURN_NAN_COVER_BLOCK);
                EXPECT_EQ(afTarget[2], TALMOR_LEVELDATA_TURN_COVER_TARGET.z);
                EXPECT_EQ(fDuration, TALMOR_LEVELDATA_TURN_COVER_DURATION);
                EXPECT_EQ(pxMessage->m_pData[100], 0); // the duration is the record's, not an animation's
            }
            {
                // The animated entry: its own unlooped 1 s animation, in the states group, the
                // tracks' duration taken from it.
                const Kelto_HierarchyAnim* pxEntry =
                    Kelto_Animation_System::FindHierarchyAnim(Kelto_GetHashID(TALMOR_LEVELDATA_TURN_ENTRY_ANIMATION));
                ASSERT_NE(pxEntry, nullptr);
                EXPECT_FLOAT_EQ(pxEntry->GetLength(), 1.0f);
                for (u32 uGuid : {TALMOR_LEVELDATA_TURN_ANIMATED_SOLDIER_GUID, TALMOR_LEVELDATA_TURN_ANIMATED_TRIGGER_GUID})
                    EXPECT_NE(Kelto_Entity_System::FindServerEntity(uGuid, false), nullptr) << uGuid;
                Kelto_StaticMessageBlock* pxBlock = rxHandler.GetMessageBlock(TALMOR_LEVELDATA_TURN_ANIMATED_BLOCK);
                ASSERT_NE(pxBlock, nullptr);
                const Kelto_StaticMessage* pxMessage = pxBlock->GetMessage(0);
                ASSERT_NE(pxMessage, nullptr);
                EXPECT_EQ(pxMessage->m_usID, KELTO_MSG_MOVE_START);
                EXPECT_EQ(pxMessage->m_uTargetGuid, TALMOR_LEVELDATA_TURN_ANIMATED_SOLDIER_GUID);
                ASSERT_EQ(pxMessage->m_usDataSize, 108);
                u32 uMove = 0, uAnim = 0;
                std::memcpy(&uMove, pxMessage->m_pData, 4);
                std::memcpy(&uAnim, pxMessage->m_pData + 80, 4);
                EXPECT_EQ(uMove, Talmor_GetMoveID("Talmor_Move_AICover_Enter"));
                EXPECT_EQ(uAnim, Kelto_GetHashID(TALMOR_LEVELDATA_TURN_ENTRY_ANIMATION));
                EXPECT_EQ(pxMessage->m_pData[92], 1);
                EXPECT_EQ(pxMessage->m_pData[100], 1);
            }
            Kelto_Animation_System::Shutdown();
            Kelto_Resource_System::DestroyResourceBank(uVertebrateBank);
        }
        else if (rxLevel.Holds(LevelPart::CoverMoves))
        {
            // The skin, the 1 s entry, the tree, the soldier and its triggers, and the two starts of
            // the cover entry: 40 and 60 bytes, the entry's identifier, the start position 1 m ahead.
            EXPECT_EQ(xCapture.Count() - xCapture.Count("Unknown chunk type 'pasd'"), 0u) << xCapture.Text();
            EXPECT_NE(Kelto_Animation_System::FindSkin(Kelto_GetHashID(TALMOR_LEVELDATA_VERTEBRATE_SKIN)), nullptr);
            const Kelto_HierarchyAnim* pxEntry =
                Kelto_Animation_System::FindHierarchyAnim(Kelto_GetHashID(TALMOR_LEVELDATA_COVERMOVE_ENTRY_ANIMATION));
            ASSERT_NE(pxEntry, nullptr);
            EXPECT_FLOAT_EQ(pxEntry->GetLength(), TALMOR_LEVELDATA_COVERMOVE_ENTRY_LENGTH);
            EXPECT_NE(Vesk_BehaviourTree_System::FindTree(TALMOR_LEVELDATA_COVERMOVE_SOLDIER_TREE), nullptr);
            for (u32 uGuid : {TALMOR_LEVELDATA_COVERMOVE_SOLDIER_GUID, TALMOR_LEVELDATA_COVERMOVE_SHORT_TRIGGER_GUID,
                              TALMOR_LEVELDATA_COVERMOVE_TRIGGER_GUID, TALMOR_LEVELDATA_COVERMOVE_CROUCH_TRIGGER_GUID})
                EXPECT_NE(Kelto_Entity_System::FindServerEntity(uGuid, false), nullptr) << uGuid;
            Kelto_StaticMessage_Handler& rxHandler = Kelto_StaticMessage_System::GetCurrentHandler();
            for (u16 usBlock : {TALMOR_LEVELDATA_COVERMOVE_SHORT_BLOCK, TALMOR_LEVELDATA_COVERMOVE_BLOCK})
            {
                Kelto_StaticMessageBlock* pxBlock = rxHandler.GetMessageBlock(usBlock);
                ASSERT_NE(pxBlock, nullptr) << usBlock;
                ASSERT_EQ(pxBlock->GetNumMessages(), 1u);
                const Kelto_StaticMessage* pxMessage = pxBlock->GetMessage(0);
                ASSERT_NE(pxMessage, nullptr);
                EXPECT_EQ(pxMessage->m_usID, KELTO_MSG_MOVE_START);
                EXPECT_EQ(pxMessage->m_uTargetGuid, TALMOR_LEVELDATA_COVERMOVE_SOLDIER_GUID);
                ASSERT_EQ(pxMessage->m_usDataSize, usBlock == TALMOR_LEVELDATA_COVERMOVE_BLOCK ? 60 : 40);
                u32 uMove = 0;
                f32 afPosition[3] = {};
                std::memcpy(&uMove, pxMessage->m_pData, 4);
                std::memcpy(afPosition, pxMessage->m_pData + 8, 12);
                EXPECT_EQ(uMove, Talmor_GetMoveID("Talmor_Move_EnterCover"));
                EXPECT_EQ(afPosition[2], TALMOR_LEVELDATA_COVERMOVE_TARGET.z);
            }
            // The crouch's whole record names the move and nothing else; its 1 s animation is there, and
            // the players' kind beside the soldier's stands on the skin.
            Kelto_StaticMessageBlock* pxCrouch = rxHandler.GetMessageBlock(TALMOR_LEVELDATA_COVERMOVE_CROUCH_BLOCK);
            ASSERT_NE(pxCrouch, nullptr);
            ASSERT_EQ(pxCrouch->GetNumMessages(), 1u);
            const Kelto_StaticMessage* pxCrouchStart = pxCrouch->GetMessage(0);
            ASSERT_NE(pxCrouchStart, nullptr);
            EXPECT_EQ(pxCrouchStart->m_usID, KELTO_MSG_MOVE_START);
            ASSERT_EQ(pxCrouchStart->m_usDataSize, 60);
            u32 uCrouch = 0;
            std::memcpy(&uCrouch, pxCrouchStart->m_pData, 4);
            EXPECT_EQ(uCrouch, Talmor_GetMoveID("Talmor_Move_ToCrouch"));
            EXPECT_NE(Kelto_Animation_System::FindHierarchyAnim(Kelto_GetHashID(TALMOR_LEVELDATA_COVERMOVE_CROUCH_ANIMATION)),
                      nullptr);
            EXPECT_NE(Kelto_Blueprint_System::GetBlueprint(TALMOR_LEVELDATA_ACTOR_BLUEPRINT_TYPE,
                                                           TALMOR_LEVELDATA_COVERMOVE_SOLDIER_BLUEPRINT),
                      nullptr);
            const Kelto_Blueprint* pxStart = Kelto_Blueprint_System::GetBlueprint(TALMOR_LEVELDATA_STARTPOINT_BLUEPRINT_TYPE,
                                                                                Kelto_GetHashID("base"));
            ASSERT_NE(pxStart, nullptr);
            EXPECT_EQ(pxStart->GetBlueprintValueHash(Kelto_GetHashID("actor"), 0), TALMOR_LEVELDATA_COVERMOVE_PLAYER_BLUEPRINT);
            Kelto_Animation_System::Shutdown();
            Kelto_Resource_System::DestroyResourceBank(uVertebrateBank);
        }
        else if (rxLevel.Holds(LevelPart::GameScene))
        {
            // Both nodes, the link between them with its timing, its event and its own tree of
            // the link-timing mode, the first node's waiting tree and the soldier.
            EXPECT_EQ(xCapture.Count() - xCapture.Count("Unknown chunk type 'pasd'"), 0u) << xCapture.Text();
            EXPECT_NE(Kelto_Animation_System::FindSkin(Kelto_GetHashID(TALMOR_LEVELDATA_VERTEBRATE_SKIN)), nullptr);
            const Kelto_ServerNode_GS2Node* pxStart =
                Kelto_ServerNode_GS2Node::FindByGUID(TALMOR_LEVELDATA_GAMESCENE_START_NODE_GUID);
            const Kelto_ServerNode_GS2Node* pxEnd = Kelto_ServerNode_GS2Node::FindByGUID(TALMOR_LEVELDATA_GAMESCENE_END_NODE_GUID);
            Kelto_ServerNode_GS2Spline* pxLink = Kelto_ServerNode_GS2Spline::FindByGUID(TALMOR_LEVELDATA_GAMESCENE_LINK_GUID);
            ASSERT_NE(pxStart, nullptr);
            ASSERT_NE(pxEnd, nullptr);
            ASSERT_NE(pxLink, nullptr);
            ASSERT_EQ(pxStart->GetNumberLinks(), 1u);
            EXPECT_EQ(pxStart->GetSplineGuid(0), TALMOR_LEVELDATA_GAMESCENE_LINK_GUID);
            EXPECT_EQ(pxEnd->GetNumberLinks(), 0u);
            EXPECT_EQ(pxEnd->GetBehaviourTree(), nullptr);
            const Vesk_BehaviourTree* pxWait = pxStart->GetBehaviourTree();
            ASSERT_NE(pxWait, nullptr);
            ASSERT_NE(pxWait->GetRootNode(), nullptr);
            ASSERT_TRUE(pxWait->GetRootNode()->IsBaseOrDerivativeOf(VESK_BP_TYPE_GS2_NODE));
            const auto* pxWaitRoot = static_cast<const Vesk_BehaviourParams_GS2Node*>(pxWait->GetRootNode());
            EXPECT_EQ(pxWaitRoot->m_eExitCondition, (s32)Vesk_Behaviour_GS2Node::EXIT_TIMEOUT);
            EXPECT_EQ(pxWaitRoot->m_fMinTimeout, TALMOR_LEVELDATA_GAMESCENE_START_WAIT);
            EXPECT_EQ(pxLink->GetStartNodeGuid(), TALMOR_LEVELDATA_GAMESCENE_START_NODE_GUID);
            EXPECT_EQ(pxLink->GetEndNodeGuid(), TALMOR_LEVELDATA_GAMESCENE_END_NODE_GUID);
            EXPECT_NEAR(pxLink->GetTotalLength(), 7.0f, 1e-3f);
            EXPECT_EQ(pxLink->GetDuration(), TALMOR_LEVELDATA_GAMESCENE_LINK_SECONDS);
            // Halfway in time is halfway along: the default speed crosses 7 m in the 4 s.
            EXPECT_NEAR(pxLink->GetFractionAtTime(2.0f), 0.5f, 1e-3f);
            ASSERT_EQ(pxLink->GetNumberOfEvents(), 1u);
            EXPECT_EQ(pxLink->GetEventDistance(0), TALMOR_LEVELDATA_GAMESCENE_EVENT_DISTANCE);
            EXPECT_EQ(pxLink->GetEventMessageBlock(0).m_usIndex, TALMOR_LEVELDATA_GAMESCENE_EVENT_BLOCK);
            const Vesk_BehaviourTree* pxCarry = pxLink->GetBehaviourTree();
            ASSERT_NE(pxCarry, nullptr);
            ASSERT_NE(pxCarry->GetRootNode(), nullptr);
            ASSERT_TRUE(pxCarry->GetRootNode()->IsBaseOrDerivativeOf(VESK_BP_TYPE_GS2_SPLINE));
            EXPECT_EQ(static_cast<const Vesk_BehaviourParams_GS2Spline*>(pxCarry->GetRootNode())->m_eMoveMode,
                      (s32)Vesk_Behaviour_GS2Spline::MODE_LINK_TIMING);
            EXPECT_NE(Kelto_Entity_System::FindServerEntity(TALMOR_LEVELDATA_GAMESCENE_SOLDIER_GUID, false), nullptr);
            // The spawn point starting its soldiers at the spawn node, and the attractor naming the
            // placed soldier, with both its trees.
            const Kelto_ServerNode_SpawnPoint* pxSpawnPoint =
                Kelto_ServerNode_SpawnPoint::FindByGUID(TALMOR_LEVELDATA_GAMESCENE_SPAWN_POINT_GUID);
            ASSERT_NE(pxSpawnPoint, nullptr);
            EXPECT_EQ(pxSpawnPoint->GetGS2NodeGuid(), TALMOR_LEVELDATA_GAMESCENE_SPAWN_NODE_GUID);
            EXPECT_NE(pxSpawnPoint->GetSpawnPointFlags() & Kelto_ServerNode_SpawnPoint::FLAG_TELEPORT_TO_GS2_NODE, 0u);
            EXPECT_NE(Kelto_ServerNode_GS2Node::FindByGUID(TALMOR_LEVELDATA_GAMESCENE_SPAWN_NODE_GUID), nullptr);
            EXPECT_NE(Kelto_Blueprint_System::GetBlueprint(TALMOR_LEVELDATA_ACTOR_BLUEPRINT_TYPE,
                                                            TALMOR_LEVELDATA_GAMESCENE_SPAWNED_BLUEPRINT),
                      nullptr);
            const Kelto_ServerNode_GS2Attractor* pxAttractor =
                Kelto_ServerNode_GS2Attractor::FindByGUID(TALMOR_LEVELDATA_GAMESCENE_ATTRACTOR_GUID);
            ASSERT_NE(pxAttractor, nullptr);
            EXPECT_EQ(pxAttractor->GetTargetMode(), (s32)Kelto_ServerNode_GS2Attractor::TARGET_SINGLE);
            EXPECT_EQ(pxAttractor->GetTargetGuid(), TALMOR_LEVELDATA_GAMESCENE_ATTRACTED_GUID);
            ASSERT_NE(pxAttractor->GetEnRouteTree(), nullptr);
            ASSERT_NE(pxAttractor->GetEnRouteTree()->GetRootNode(), nullptr);
            EXPECT_TRUE(pxAttractor->GetEnRouteTree()->GetRootNode()->IsBaseOrDerivativeOf(VESK_BP_TYPE_GS2_ATTRACTOR_ENROUTE));
            EXPECT_NE(pxAttractor->GetBehaviourTree(), nullptr);
            EXPECT_NE(Kelto_Entity_System::FindServerEntity(TALMOR_LEVELDATA_GAMESCENE_ATTRACTED_GUID, false), nullptr);
            Kelto_Animation_System::Shutdown();
            Kelto_Resource_System::DestroyResourceBank(uVertebrateBank);
        }
        else if (rxLevel.Holds(LevelPart::TemplatePlayback))
        {
            // The level's one template, the walk looped twice, and the node whose tree plays it at the end of
            // the link from the soldier's first node.
            EXPECT_EQ(xCapture.Count() - xCapture.Count("Unknown chunk type 'pasd'"), 0u) << xCapture.Text();
            const Vesk_Gamescene_AnimTemplate* pxTemplate =
                Vesk_Gamescene_AnimTemplate_System::GetTemplate(TALMOR_LEVELDATA_PLAYBACK_TEMPLATE);
            ASSERT_NE(pxTemplate, nullptr);
            ASSERT_EQ(pxTemplate->GetNumEntries(), 1u);
            EXPECT_EQ(Vesk_Gamescene_AnimTemplate_System::GetNumTemplates(), 1u);
            const Kelto_ServerNode_GS2Node* pxNode =
                Kelto_ServerNode_GS2Node::FindByGUID(TALMOR_LEVELDATA_PLAYBACK_TEMPLATE_NODE_GUID);
            ASSERT_NE(pxNode, nullptr);
            ASSERT_NE(pxNode->GetBehaviourTree(), nullptr);
            const Vesk_BehaviourParams* pxRoot = pxNode->GetBehaviourTree()->GetRootNode();
            ASSERT_NE(pxRoot, nullptr);
            ASSERT_TRUE(pxRoot->IsBaseOrDerivativeOf(VESK_BP_TYPE_GS2_NODE));
            const auto* pxPlay = static_cast<const Vesk_BehaviourParams_GS2Node*>(pxRoot);
            EXPECT_EQ(pxPlay->m_uAnimTemplateId, TALMOR_LEVELDATA_PLAYBACK_TEMPLATE);
            EXPECT_EQ(pxPlay->m_eExitCondition, (s32)Vesk_Behaviour_GS2Node::EXIT_NONE);
            const Kelto_ServerNode_GS2Node* pxFirst =
                Kelto_ServerNode_GS2Node::FindByGUID(TALMOR_LEVELDATA_PLAYBACK_FIRST_NODE_GUID);
            ASSERT_NE(pxFirst, nullptr);
            ASSERT_EQ(pxFirst->GetNumberLinks(), 1u);
            const Kelto_ServerNode_GS2Spline* pxLink = Kelto_ServerNode_GS2Spline::FindByGUID(pxFirst->GetSplineGuid(0));
            ASSERT_NE(pxLink, nullptr);
            EXPECT_EQ(pxLink->GetEndNodeGuid(), TALMOR_LEVELDATA_PLAYBACK_TEMPLATE_NODE_GUID);
            EXPECT_EQ(pxLink->GetNumberOfEvents(), 0u);
            EXPECT_NE(Kelto_Entity_System::FindServerEntity(TALMOR_LEVELDATA_PLAYBACK_SOLDIER_GUID, false), nullptr);
            Vesk_Gamescene_AnimTemplate_System::Shutdown();
            Kelto_Animation_System::Shutdown();
            Kelto_Resource_System::DestroyResourceBank(uVertebrateBank);
        }
        else if (rxLevel.Holds(LevelPart::SoldierMovement))
        {
            // The soldiers' skin with its walk, without a report.
            EXPECT_EQ(xCapture.Count() - xCapture.Count("Unknown chunk type 'pasd'"), 0u) << xCapture.Text();
            EXPECT_NE(Kelto_Animation_System::FindSkin(Kelto_GetHashID(TALMOR_LEVELDATA_VERTEBRATE_SKIN)), nullptr);
            EXPECT_NE(Kelto_Animation_System::FindHierarchyAnim(Kelto_GetHashID(TALMOR_LEVELDATA_VERTEBRATE_WALK)), nullptr);
            for (u32 uGuid : {TALMOR_LEVELDATA_MOVEMENT_ATTACHED_GUID, TALMOR_LEVELDATA_MOVEMENT_WANDERER_GUID,
                              TALMOR_LEVELDATA_MOVEMENT_GUARD_GUIDS[0], TALMOR_LEVELDATA_MOVEMENT_GUARD_GUIDS[1]})
                EXPECT_NE(Kelto_Entity_System::FindServerEntity(uGuid, false), nullptr) << uGuid;
            // A link needs the parent's animation and the marker it names: the crate's skin has it.
            auto* pxCrate = dynamic_cast<Kelto_ServerEntity_PhysicalObject*>(
                Kelto_Entity_System::FindServerEntity(TALMOR_LEVELDATA_MOVEMENT_CRATE_GUID, false));
            ASSERT_NE(pxCrate, nullptr);
            const Kelto_Hierarchy* pxCrateSkin = Kelto_Animation_System::FindSkin(pxCrate->GetSkinID(0));
            ASSERT_NE(pxCrateSkin, nullptr);
            s32 iMarker = -1;
            EXPECT_TRUE(Kelto_Animation::FindMarkerPointIndex(
                *pxCrateSkin, Kelto_GetHashID(TALMOR_LEVELDATA_MOVEMENT_CRATE_MARKER), iMarker));
            Kelto_Animation_System::Shutdown();
            Kelto_Resource_System::DestroyResourceBank(uVertebrateBank);
        }
        else if (rxLevel.Holds(LevelPart::Containers))
        {
            // The repeated version-1 door, the mesh record of version 7 (which keeps its hash of 0) and
            // the chunk of format version 1; the door's health is the one of definition version 2.
            EXPECT_EQ(xCapture.Count(), 4u) << xCapture.Text();
            EXPECT_EQ(xCapture.Count("Tried to add container (hash 0x"), 1u) << xCapture.Text();
            EXPECT_TRUE(xCapture.Has("Unknown chunk version (7) in Kelto_Container_Mesh"));
            EXPECT_TRUE(xCapture.Has("Hash not set for Kelto_Container!"));
            EXPECT_TRUE(xCapture.Has("Unknown chunk version 1 for Kelto_Container"));
            for (const Talmor_LevelData_ContainerPart& rxPart : Talmor_LevelData_ContainerParts())
            {
                const Kelto_Container* pxPart = Kelto_Container_System::FindContainer(Talmor_LevelData_ContainerHash(rxPart.szName));
                ASSERT_NE(pxPart, nullptr) << rxPart.szName;
                EXPECT_EQ(pxPart->GetClassification(), rxPart.uClassification) << rxPart.szName;
            }
            EXPECT_EQ(Kelto_Container_System::GetSet().GetNumResources(), Talmor_LevelData_ContainerParts().size() + 1);
            const auto* pxHealth = static_cast<const Kelto_Container_Health*>(
                Kelto_Container_System::FindContainer(Talmor_LevelData_ContainerHash("TestLevel30.Health")));
            EXPECT_EQ(pxHealth->GetVersionNumber(), 2u);
            EXPECT_EQ(pxHealth->m_fInitialHealth, 80.0f);
            const auto* pxDoor = static_cast<const Kelto_Container_Collection*>(
                Kelto_Container_System::FindContainer(Talmor_LevelData_ContainerHash("TestLevel30.Door")));
            EXPECT_EQ(pxDoor->GetStateMachine().GetNumStates(), 2u);
            EXPECT_EQ(pxDoor->GetNumInputs(), 2u);
            EXPECT_EQ(pxDoor->GetHealthChildIndex(), 0);
            EXPECT_NE(Kelto_Entity_System::FindServerEntity(TALMOR_LEVELDATA_CONTAINERS_AFTER_GUID, false), nullptr);
        }
        else if (rxLevel.Holds(LevelPart::MaterialSlots))
        {
            // Without a material table only the floor's material number is refused; the
            // materials are read past to the entity after them.
            EXPECT_EQ(xCapture.Count(), 1u) << xCapture.Text();
            EXPECT_TRUE(xCapture.Has("Invalid original index")) << xCapture.Text();
            EXPECT_NE(Kelto_Entity_System::FindServerEntity(TALMOR_LEVELDATA_MATERIAL_SLOTS_GUID, false), nullptr);
        }
        else if (rxLevel.Holds(LevelPart::DialogueMoves))
        {
            // The soldier and its line. Without the game's move registry, which the server has and
            // this load lacks, the Play Move's block names no known move: its tree is refused.
            EXPECT_EQ(xCapture.Count() - xCapture.Count("Unknown chunk type 'pasd'") -
                          xCapture.Count("ReadFromChunkStream() - Failed to get move (1581027134) from "
                                         "MoveRegistry. Has the move been removed."),
                      1u)
                << xCapture.Text();
            EXPECT_NE(Kelto_Entity_System::FindServerEntity(TALMOR_LEVELDATA_DIALOGUE_SOLDIER_GUID, false), nullptr);
            const Kelto_Blueprint* pxLines =
                Kelto_Blueprint_System::GetBlueprint(Talmor_ServerEntity_Actor::uBLUEPRINT_TYPE_DIALOGUE,
                                                     TALMOR_LEVELDATA_DIALOGUE_BLUEPRINT);
            ASSERT_NE(pxLines, nullptr);
            EXPECT_EQ(pxLines->GetBlueprintValueHash(
                          Talmor_ServerEntity_Actor::s_auDIALOGUE_KEYS[TALMOR_LEVELDATA_DIALOGUE_BECOME_ALERT_TYPE], 0),
                      TALMOR_LEVELDATA_DIALOGUE_ALERT_LINE);
        }
        else if (rxLevel.Holds(LevelPart::ContainerEntities))
        {
            // Only the record of a version no reader knows says so; it stands at the origin.
            EXPECT_EQ(xCapture.Count(), 1u) << xCapture.Text();
            EXPECT_TRUE(xCapture.Has("Unknown chunk version 12 for container entity"));
            u32 uIndex = 0;
            for (u32 uVersion : TALMOR_LEVELDATA_CONTAINER_ENTITY_VERSIONS)
            {
                const Kelto_ServerEntity_Container* pxEntity =
                    Kelto_ServerEntity_Container::FindByGUID(TALMOR_LEVELDATA_CONTAINER_ENTITY_FIRST_GUID + uIndex, false);
                ASSERT_NE(pxEntity, nullptr) << uVersion;
                EXPECT_EQ(pxEntity->GetBasePosition(), uVersion > 11 ? Kelto_Vector_3(0.0f, 0.0f, 0.0f)
                                                                     : Talmor_LevelData_ContainerEntityPosition(uIndex))
                    << uVersion;
                EXPECT_EQ(pxEntity->GetServerInstance() != nullptr, uVersion >= 3 && uVersion <= 11) << uVersion;
                ++uIndex;
            }
            EXPECT_NE(Kelto_Entity_System::FindServerEntity(TALMOR_LEVELDATA_CONTAINER_ENTITY_AFTER_GUID, false), nullptr);
        }
        else if (rxLevel.Holds(LevelPart::ContainerMessages))
        {
            EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();
            const Kelto_ServerEntity_Container* pxEntity =
                Kelto_ServerEntity_Container::FindByGUID(TALMOR_LEVELDATA_CMSG_CONTAINER_GUID, false);
            ASSERT_NE(pxEntity, nullptr);
            ASSERT_NE(pxEntity->GetServerInstance(), nullptr);
            EXPECT_EQ(pxEntity->GetInputState().GetInput(0), TALMOR_LEVELDATA_CMSG_CLOSED);
            EXPECT_EQ(pxEntity->GetNumEvents(), 2);
            EXPECT_NE(pxEntity->GetServerInstance()->GetHealthInstance(false), nullptr);
            EXPECT_NE(Kelto_Entity_System::FindServerEntity(TALMOR_LEVELDATA_CMSG_TRIGGER_GUID, false), nullptr);
        }
        else if (rxLevel.Holds(LevelPart::ContainerEvents))
        {
            // The collection's event is read and gets its cache pair on the server side.
            EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();
            const Kelto_ServerEntity_Container* pxEntity =
                Kelto_ServerEntity_Container::FindByGUID(TALMOR_LEVELDATA_CEVT_CONTAINER_GUID, false);
            ASSERT_NE(pxEntity, nullptr);
            ASSERT_NE(pxEntity->GetServerInstance(), nullptr);
            EXPECT_EQ(pxEntity->GetServerInstance()->GetNumEventCaches(), 1u);
            EXPECT_EQ(pxEntity->GetInputState().GetInput(0), TALMOR_LEVELDATA_CEVT_WHOLE);
            EXPECT_NE(Kelto_Entity_System::FindServerEntity(TALMOR_LEVELDATA_CEVT_TRIGGER_GUID, false), nullptr);
        }
        else if (rxLevel.Holds(LevelPart::TextureAnimationClash))
        {
            // The second spelling of one hash is refused, once; the first stays in the set.
            EXPECT_EQ(xCapture.Count(), 1u) << xCapture.Text();
            EXPECT_TRUE(xCapture.Has("Texture animations 'Water_az' and 'Water_b[' share the same hash ID."))
                << xCapture.Text();
            const Kelto_TextureAnimation* pxKept = Kelto_TextureAnimation::Find(Kelto_GetHashID("Water_az"));
            ASSERT_NE(pxKept, nullptr);
            EXPECT_STREQ(pxKept->m_xName.GetString(), "Water_az");
            EXPECT_NE(Kelto_Entity_System::FindServerEntity(TALMOR_LEVELDATA_TEXTURE_ANIMATION_CLASH_GUID, false),
                      nullptr);
        }
        else if (rxLevel.Holds(LevelPart::Decals))
        {
            // The six good chunks load quietly; the last one's set count is refused (the loader
            // then skips its bytes) and leaves only the default slots.
            EXPECT_EQ(xCapture.Count(), 2u) << xCapture.Text();
            EXPECT_TRUE(xCapture.Has("Decal chunk: 1000000 decal sets do not fit")) << xCapture.Text();
            EXPECT_TRUE(xCapture.Has("Unexpected end position for chunk DCAL")) << xCapture.Text();
            EXPECT_EQ(Kelto_Decal_Manager::GetNumTemplates(), 1);
            EXPECT_EQ(Kelto_Decal_Manager::GetNumMaterials(), 1);
            EXPECT_EQ(Kelto_Decal_Manager::FindSet(0x51A7B071u), nullptr);
        }
        else if (rxLevel.Holds(LevelPart::FullscreenMovies))
        {
            // The static messages have no block kind for the movie message: its block keeps ID 212
            // without data.
            EXPECT_EQ(xCapture.Count(), 1u) << xCapture.Text();
            EXPECT_TRUE(xCapture.Has("Failed to get static message node for message type 212")) << xCapture.Text();
        }
        else if (rxLevel.Holds(LevelPart::GameCutscenes))
        {
            // The game's cutscenes of both versions read their words in step; only the
            // stop-replacing event of a newer version is refused.
            EXPECT_EQ(xCapture.Count(), 1u) << xCapture.Text();
            EXPECT_TRUE(xCapture.Has("Unknown chunk version (1) in Talmor_Cutscene_Event_StopReplacing")) << xCapture.Text();
        }
        else if (rxLevel.bDefault || rxLevel.Holds(LevelPart::LargeSquad))
        {
            const u32 uSoldiers = rxLevel.Holds(LevelPart::LargeSquad) ? TALMOR_LEVELDATA_LARGE_SQUAD_SOLDIERS
                                                                       : TALMOR_LEVELDATA_QUARRY_SOLDIERS;
            // No report but this program's own: it holds no reader of the game's state data, and it
            // builds this first level's soldiers before any level gave it the actors' collision
            // proxies (the generator loads them before it builds a level).
            EXPECT_EQ(xCapture.Count() - xCapture.Count("Unknown chunk type 'pasd'") -
                          xCapture.Count("Unable to get collision proxy BP"),
                      0u)
                << xCapture.Text();
            // The squad, its soldiers, their tree, the objective that counts them, and the skin
            // with its muzzle marker and hit boxes.
            EXPECT_NE(Kelto_Entity_System::FindServerEntity(TALMOR_LEVELDATA_QUARRY_SQUAD_GUID, false), nullptr);
            for (u32 u = 0; u < uSoldiers; ++u)
                EXPECT_NE(Kelto_Entity_System::FindServerEntity(TALMOR_LEVELDATA_QUARRY_FIRST_SOLDIER_GUID + u, false), nullptr)
                    << u;
            EXPECT_NE(Vesk_BehaviourTree_System::FindTree(TALMOR_LEVELDATA_QUARRY_TREE), nullptr);
            const Kelto_ServerEntity_Objective* pxObjective = dynamic_cast<const Kelto_ServerEntity_Objective*>(
                Kelto_Entity_System::FindServerEntity(TALMOR_LEVELDATA_QUARRY_OBJECTIVE_GUID, false));
            ASSERT_NE(pxObjective, nullptr);
            EXPECT_EQ(pxObjective->GetTargetValue(), uSoldiers);
            const Kelto_Hierarchy* pxSkin = Kelto_Animation_System::FindSkin(Kelto_GetHashID(TALMOR_LEVELDATA_VERTEBRATE_SKIN));
            ASSERT_NE(pxSkin, nullptr);
            // The muzzle the shots leave from and the hand a soldier holds a grenade in before the
            // throw (a held grenade links to the thrower's skin at the marker its blueprint names).
            const std::vector<Kelto_Hierarchy_MarkerPoint>& axMarkers = pxSkin->GetSkeleton().m_axMarkerPoints;
            EXPECT_EQ(axMarkers.size(), 2u);
            for (const char* szMarker : {TALMOR_LEVELDATA_FIRING_MUZZLE_MARKER, TALMOR_LEVELDATA_GRENADE_HOLD_MARKER})
                EXPECT_TRUE(std::any_of(axMarkers.begin(), axMarkers.end(),
                                        [szMarker](const Kelto_Hierarchy_MarkerPoint& rx)
                                        { return rx.m_uNameHash == Kelto_GetHashID(szMarker); }))
                    << szMarker;
            EXPECT_TRUE(pxSkin->m_bHasSectionBoundingBoxes);
            // The soldiers' loadout gives each its grenades, held and thrown on the grenade's skin,
            // whose section box a shot's sight line tests while a soldier holds one.
            const Kelto_Blueprint* pxLoadout = Kelto_Blueprint_System::GetBlueprint(
                TALMOR_LEVELDATA_LOADOUT_BLUEPRINT_TYPE, TALMOR_LEVELDATA_QUARRY_LOADOUT_BLUEPRINT);
            ASSERT_NE(pxLoadout, nullptr);
            EXPECT_EQ(pxLoadout->GetBlueprintValueHash(Kelto_GetHashID_FromSeed(0x00317B13u, "01"), 0),
                      TALMOR_LEVELDATA_GRENADE_BLUEPRINT);
            EXPECT_EQ(pxLoadout->GetBlueprintValueInt(Kelto_GetHashID_FromSeed(0x8096C9DCu, "01"), 0),
                      TALMOR_LEVELDATA_QUARRY_SOLDIER_GRENADES);
            const Kelto_Hierarchy* pxGrenadeSkin = Kelto_Animation_System::FindSkin(Kelto_GetHashID(TALMOR_LEVELDATA_GRENADE_SKIN));
            ASSERT_NE(pxGrenadeSkin, nullptr);
            EXPECT_TRUE(pxGrenadeSkin->m_bHasSectionBoundingBoxes);
            // The level's own projectiles replace every level's: its grenade, thrown no farther than
            // from the cover line to the players, and the rifles' rounds, without which a rifle
            // fires no shot ("weapon has no ammo type").
            const Kelto_Blueprint* pxGrenade = Kelto_Blueprint_System::GetBlueprint(
                TALMOR_LEVELDATA_PROJECTILE_BLUEPRINT_TYPE, TALMOR_LEVELDATA_GRENADE_BLUEPRINT);
            ASSERT_NE(pxGrenade, nullptr);
            EXPECT_FLOAT_EQ(pxGrenade->GetBlueprintValueFloat(0xDA28923Eu, 0.0f), TALMOR_LEVELDATA_QUARRY_GRENADE_THROW_SPEED);
            EXPECT_EQ(pxGrenade->GetBlueprintValueHash(0x0035E57Du, 0), Kelto_GetHashID(TALMOR_LEVELDATA_GRENADE_SKIN));
            const Kelto_Blueprint* pxRounds = Kelto_Blueprint_System::GetBlueprint(
                TALMOR_LEVELDATA_PROJECTILE_BLUEPRINT_TYPE, TALMOR_LEVELDATA_RIFLE_ROUNDS_BLUEPRINT);
            ASSERT_NE(pxRounds, nullptr);
            EXPECT_FLOAT_EQ(pxRounds->GetBlueprintValueFloat(0x28B065EFu, 0.0f), TALMOR_LEVELDATA_RIFLE_ROUNDS_MAX);
            // The players' start points name the players' kind, which stands on that skin.
            const Kelto_Blueprint* pxStart = Kelto_Blueprint_System::GetBlueprint(
                TALMOR_LEVELDATA_STARTPOINT_BLUEPRINT_TYPE, Kelto_GetHashID(TALMOR_LEVELDATA_STARTPOINT_BLUEPRINTS[0]));
            ASSERT_NE(pxStart, nullptr);
            EXPECT_EQ(pxStart->GetBlueprintValueHash(Kelto_GetHashID("actor"), 0), TALMOR_LEVELDATA_QUARRY_PLAYER_BLUEPRINT);
            const Kelto_Blueprint* pxPlayer =
                Kelto_Blueprint_System::GetBlueprint(TALMOR_LEVELDATA_ACTOR_BLUEPRINT_TYPE, TALMOR_LEVELDATA_QUARRY_PLAYER_BLUEPRINT);
            ASSERT_NE(pxPlayer, nullptr);
            EXPECT_EQ(pxPlayer->GetBlueprintValueHash(Talmor_ServerEntity_Actor::uBP_SKILL_BODY, 0),
                      Kelto_GetHashID(TALMOR_LEVELDATA_VERTEBRATE_SKIN));
            // Each soldier's cover points, as the server reads them: the one in front and the one
            // to fall back to cover it from the players' start points and the flank's on either
            // side do not; from round the
            // line's right end the right flank's points of the soldiers left of x 2 cover, and of
            // the front ones only those right of x 4 still do; round its left end, the mirror image.
            const Kelto_Vector_3 xRightFlank(8.0f, 0.0f, -4.0f);
            const Kelto_Vector_3 xLeftFlank(-8.0f, 0.0f, -4.0f);
            for (u32 u = 0; u < TALMOR_LEVELDATA_QUARRY_SOLDIERS; ++u)
            {
                Kelto_ServerNode_Coverpoint* pxFront =
                    Kelto_ServerNode_Coverpoint::FindCoverpoint(TALMOR_LEVELDATA_QUARRY_FIRST_COVER_GUID + u);
                Kelto_ServerNode_Coverpoint* pxRight =
                    Kelto_ServerNode_Coverpoint::FindCoverpoint(TALMOR_LEVELDATA_QUARRY_FIRST_FLANK_COVER_GUID + u);
                Kelto_ServerNode_Coverpoint* pxLeft =
                    Kelto_ServerNode_Coverpoint::FindCoverpoint(TALMOR_LEVELDATA_QUARRY_FIRST_LEFT_FLANK_COVER_GUID + u);
                Kelto_ServerNode_Coverpoint* pxBehind =
                    Kelto_ServerNode_Coverpoint::FindCoverpoint(TALMOR_LEVELDATA_QUARRY_FIRST_FALLBACK_COVER_GUID + u);
                ASSERT_NE(pxBehind, nullptr) << u;
                ASSERT_NE(pxFront, nullptr) << u;
                ASSERT_NE(pxRight, nullptr) << u;
                ASSERT_NE(pxLeft, nullptr) << u;
                for (u32 uGuid : TALMOR_LEVELDATA_START_POINT_GUIDS)
                {
                    const Kelto_ServerEntity_StartPoint* pxPoint = Kelto_ServerEntity_StartPoint::FindByGUID(uGuid);
                    ASSERT_NE(pxPoint, nullptr) << uGuid;
                    EXPECT_TRUE(pxFront->ProvidesCoverFrom(pxPoint->GetPosition())) << u << " " << uGuid;
                    EXPECT_TRUE(pxBehind->ProvidesCoverFrom(pxPoint->GetPosition())) << u << " " << uGuid;
                    EXPECT_FALSE(pxRight->ProvidesCoverFrom(pxPoint->GetPosition())) << u << " " << uGuid;
                    EXPECT_FALSE(pxLeft->ProvidesCoverFrom(pxPoint->GetPosition())) << u << " " << uGuid;
                }
                const f32 fX = pxFront->GetPosition().x;
                EXPECT_EQ(pxRight->ProvidesCoverFrom(xRightFlank), fX < 2.0f) << u;
                EXPECT_EQ(pxFront->ProvidesCoverFrom(xRightFlank), fX > 4.0f) << u;
                EXPECT_EQ(pxLeft->ProvidesCoverFrom(xLeftFlank), fX > -2.0f) << u;
                EXPECT_EQ(pxFront->ProvidesCoverFrom(xLeftFlank), fX < -4.0f) << u;
                EXPECT_FALSE(pxLeft->ProvidesCoverFrom(xRightFlank)) << u;
                EXPECT_FALSE(pxRight->ProvidesCoverFrom(xLeftFlank)) << u;
            }
            Kelto_Animation_System::Shutdown();
            Kelto_Resource_System::DestroyResourceBank(uVertebrateBank);
        }
        else if (!rxLevel.Holds(LevelPart::LevelLogic) && !rxLevel.Holds(LevelPart::DamagedChunks))
        {
            // The perception soldier's states chunk, which this process reads no system for.
            const std::size_t uStates =
                rxLevel.Holds(LevelPart::Perception) ? xCapture.Count("Unknown chunk type 'pasd'") : 0;
            EXPECT_EQ(xCapture.Count() - uStates, 0u) << xCapture.Text();
        }
        if (rxLevel.bDefault)
        {
            // Its places, on both sides where a place has two, and the lift between its nodes.
            for (u32 uGuid : TALMOR_LEVELDATA_START_POINT_GUIDS)
            {
                EXPECT_NE(Kelto_ServerEntity_StartPoint::FindByGUID(uGuid), nullptr) << uGuid;
                EXPECT_NE(Kelto_ClientEntity_StartPoint::FindByGUID(uGuid), nullptr) << uGuid;
            }
            EXPECT_NE(Kelto_ServerEntity_TeleportDestination::FindByGUID(TALMOR_LEVELDATA_TELEPORT_DESTINATION_GUID), nullptr);
            const Kelto_ServerNode_LiftSpline* pxLift =
                Kelto_ServerNode_LiftSpline::FindByGUID(TALMOR_LEVELDATA_LIFT_SPLINE_GUID);
            ASSERT_NE(pxLift, nullptr);
            EXPECT_NE(Kelto_ServerNode_LiftNode::FindByGUID(pxLift->GetStartNodeGuid()), nullptr);
            EXPECT_NE(Kelto_ServerNode_LiftNode::FindByGUID(pxLift->GetEndNodeGuid()), nullptr);
            EXPECT_EQ(pxLift->GetDuration(), 4.0f);
        }
        Kelto_Env* pxEnv = Kelto_Env_System::GetCurrent();
        ASSERT_NE(pxEnv, nullptr);
        EXPECT_STREQ(pxEnv->GetName().GetString(), rxLevel.sEnvironment.c_str());
        EXPECT_EQ(pxEnv->GetNumberOfModules(), 1u);
        ASSERT_EQ(pxEnv->GetNumberOfStartPositions(), 2u);
        EXPECT_EQ(pxEnv->GetStartPosition(0)->m_xPosition.x, -2.0f);
        EXPECT_EQ(pxEnv->GetStartPosition(1)->m_xPosition.x, 2.0f);
        // The floor, and a wall's six faces.
        EXPECT_EQ(Kelto_Physics_Environment::GetNumberOfPolygons(), rxLevel.Holds(LevelPart::Wall) ? 7u : 1u);
        EXPECT_EQ(
            Kelto_StaticMessage_System::GetCurrentHandler().GetNumberOfMessageBlocks(),
            rxLevel.Holds(LevelPart::LevelLogic)
                ? TALMOR_LEVELDATA_LAST_BLOCK + 1u
                : 1u +
                      (rxLevel.Holds(LevelPart::MovementRoutes) ? (u32)Talmor_LevelData_MovementMessageBlocks().size()
                                                                : 0u) +
                      (rxLevel.Holds(LevelPart::FiringSoldiers) || rxLevel.Holds(LevelPart::Snipers) ? 1u : 0u) +
                      (rxLevel.Holds(LevelPart::CameraCutscenes)
                           ? (u32)Talmor_LevelData_CameraCutsceneMessageBlocks().size()
                           : 0u) +
                      (rxLevel.Holds(LevelPart::CoverSoldiers) ? (u32)Talmor_LevelData_CoverMessageBlocks().size()
                                                               : 0u) +
                      (rxLevel.Holds(LevelPart::SoldierMovement) ? 1u : 0u) +
                      (rxLevel.Holds(LevelPart::Perception) ? 2u : 0u) +
                      (rxLevel.Holds(LevelPart::RootMotionSoldiers)
                           ? (u32)Talmor_LevelData_RootMotionMessageBlocks().size()
                           : 0u) +
                      (rxLevel.Holds(LevelPart::BlockedRoutes)
                           ? (u32)(Talmor_LevelData_BlockedRoutesMessageBlocks().size() +
                                   Talmor_LevelData_BlockedRoutesPairedBlocks().size())
                           : 0u) +
                      (rxLevel.Holds(LevelPart::TurningSoldier) ? (u32)Talmor_LevelData_TurnMessageBlocks().size()
                                                                : 0u) +
                      (rxLevel.Holds(LevelPart::CoverMoves) ? (u32)Talmor_LevelData_CoverMoveMessageBlocks().size()
                                                            : 0u) +
                      (rxLevel.Holds(LevelPart::VehicleDriving) ? (u32)Talmor_LevelData_DrivingMessageBlocks().size()
                                                                : 0u) +
                      (rxLevel.Holds(LevelPart::TruckDismount)
                           ? (u32)Talmor_LevelData_TruckDismountMessageBlocks().size()
                           : 0u) +
                      (rxLevel.Holds(LevelPart::GameScene) ? (u32)(Talmor_LevelData_GameSceneMessageBlocks().size() +
                                                                   Talmor_LevelData_GameSceneSpawnBlocks().size())
                                                           : 0u) +
                      (rxLevel.Holds(LevelPart::CameraShakes) ? (u32)Talmor_LevelData_CameraShakeMessageBlocks().size()
                                                              : 0u) +
                      (rxLevel.Holds(LevelPart::ContainerMessages)
                           ? (u32)Talmor_LevelData_ContainerMessageBlocks().size()
                           : 0u) +
                      (rxLevel.Holds(LevelPart::ContainerEvents) ? (u32)Talmor_LevelData_ContainerEventBlocks().size()
                                                                 : 0u) +
                      (rxLevel.Holds(LevelPart::DynamicMusic) ? (u32)Talmor_LevelData_DynamicMusicBlocks().size()
                                                              : 0u) +
                      (rxLevel.Holds(LevelPart::FullscreenMovies)
                           ? (u32)Talmor_LevelData_FullscreenMovieMessageBlocks().size()
                           : 0u) +
                      (rxLevel.Holds(LevelPart::CutsceneAttachments) ? 1u : 0u) +
                      (rxLevel.Holds(LevelPart::GameCutscenes) ? 1u : 0u) +
                      (rxLevel.Holds(LevelPart::LevelEffectStats) ? 2u : 0u) +
                      (rxLevel.Holds(LevelPart::HUDRounds) ? (u32)Talmor_LevelData_HUDRoundsBlocks().size() : 0u) +
                      (rxLevel.Holds(LevelPart::DialogueGraph) ? (u32)Talmor_LevelData_DialogueGraphBlocks().size()
                                                               : 0u) +
                      (rxLevel.Holds(LevelPart::CollisionEffects)
                           ? (u32)Talmor_LevelData_CollisionEffectMessageBlocks().size()
                           : 0u) +
                      (rxLevel.Holds(LevelPart::LiftSoundHandles)
                           ? (u32)Talmor_LevelData_LiftSoundHandlesBlocks().size()
                           : 0u) +
                      (rxLevel.Holds(LevelPart::FallingCrate) ? (u32)Talmor_LevelData_FallingCrateMessageBlocks().size()
                                                              : 0u) +
                      (rxLevel.Holds(LevelPart::ContainerBrain)
                           ? (u32)Talmor_LevelData_ContainerBrainMessageBlocks().size()
                           : 0u) +
                      (rxLevel.Holds(LevelPart::VisionTruck)
                           ? (u32)Talmor_LevelData_VisionVehicleBlocks(TALMOR_LEVELDATA_VISION_TRUCK_SEEN_MARK).size()
                       : rxLevel.Holds(LevelPart::VisionTank) ? 1u
                                                              : 0u) +
                      (rxLevel.Holds(LevelPart::ContainerRoute)
                           ? (u32)(Talmor_LevelData_ContainerRouteMessageBlocks().size() +
                                   Talmor_LevelData_ContainerRoutePairedBlocks().size())
                           : 0u) +
                      (rxLevel.bDefault || rxLevel.Holds(LevelPart::LargeSquad)
                           ? (u32)Talmor_LevelData_QuarryMessageBlocks().size()
                           : 0u));
        if (rxLevel.Holds(LevelPart::MenuPages))
        {
            // The menu page joined the page table with its commands (its text page's file lies
            // beside the server's levels, not here).
            Kelto_GUIMenu_Menu_Page* pxPage = Kelto_GUIMenu_System::GetMenuPageByID(Kelto_GetHashID(TALMOR_LEVELDATA_MENU_PAGE));
            ASSERT_NE(pxPage, nullptr);
            EXPECT_STREQ(pxPage->GetInitCommand().GetName().GetString(), "GUIMenu.RenderDebugBounds");
            EXPECT_STREQ(pxPage->GetDeInitCommand().GetName().GetString(), "GUIMenu.RenderDebugBounds");
            // Its elements and its button, and the page the button opens.
            EXPECT_EQ(pxPage->GetContainerPartCount(),
                      TALMOR_LEVELDATA_MENU_ELEMENT_COUNT + TALMOR_LEVELDATA_MENU_MODEL_ELEMENT_COUNT + 1u);
            EXPECT_NE(Kelto_GUIMenu_System::GetMenuPageByID(Kelto_GetHashID(TALMOR_LEVELDATA_MENU_SECOND_PAGE)), nullptr);
            Kelto_GUIMenu_System::UnloadAllMenuPages();
            Kelto_Texture_Management::Shutdown();
        }
        if (rxLevel.Holds(LevelPart::FallingCrate))
        {
            // The push: the radial force from the second container's place, which its timer sends.
            EXPECT_NE(Kelto_ServerEntity_Container::FindByGUID(TALMOR_LEVELDATA_CRATE_SOURCE_GUID, false), nullptr);
            EXPECT_NE(Kelto_Entity_System::FindServerEntity(TALMOR_LEVELDATA_CRATE_PUSH_TIMER_GUID, false), nullptr);
            Kelto_StaticMessageBlock* pxBlock =
                Kelto_StaticMessage_System::GetCurrentHandler().GetMessageBlock(TALMOR_LEVELDATA_CRATE_PUSH_BLOCK);
            ASSERT_NE(pxBlock, nullptr);
            const Kelto_StaticMessage* pxMessage = pxBlock->GetMessage(0);
            ASSERT_NE(pxMessage, nullptr);
            EXPECT_EQ(pxMessage->m_usID, KELTO_MSG_APPLY_RADIAL_FORCE);
            EXPECT_EQ(pxMessage->m_uTargetGuid, (u32)KELTO_GUID_SERVER);
            ASSERT_EQ(pxMessage->m_usDataSize, 8);
            u32 auWords[2] = {};
            std::memcpy(auWords, pxMessage->m_pData, 8);
            EXPECT_EQ(auWords[0], TALMOR_LEVELDATA_CRATE_SOURCE_GUID);
            EXPECT_EQ(auWords[1], TALMOR_LEVELDATA_CRATE_FORCES);
        }
        if (rxLevel.Holds(LevelPart::CollisionEffects))
        {
            // The falling object waits inactive with its collision-effect blueprint, its trigger beside it.
            const Talmor_ServerEntity_PhysicsObject* pxObject =
                Talmor_ServerEntity_PhysicsObject::FindByGUID(TALMOR_LEVELDATA_CFX_OBJECT_GUID);
            ASSERT_NE(pxObject, nullptr);
            EXPECT_EQ(pxObject->GetCollisionEffect(), TALMOR_LEVELDATA_CFX_BLUEPRINT);
            EXPECT_FALSE(Kelto_Entity_System::FindServerEntity(TALMOR_LEVELDATA_CFX_OBJECT_GUID, true)->IsActive());
            EXPECT_NE(Kelto_Entity_System::FindServerEntity(TALMOR_LEVELDATA_CFX_TRIGGER_GUID, true), nullptr);
        }
        if (rxLevel.Holds(LevelPart::DynamicMusic))
        {
            // The music trigger entities: the preset's on the server, the trigger's to every client.
            const struct
            {
                u32 uGuid;
                u32 uHash;
                s32 iMode;
            } axMusic[] = {
                {TALMOR_LEVELDATA_MUSIC_AUTOMATION_ENTITY_GUID, TALMOR_LEVELDATA_MUSIC_PRESET, 1},
                {TALMOR_LEVELDATA_MUSIC_TRACK_ENTITY_GUID, TALMOR_LEVELDATA_MUSIC_JOIN, 0},
            };
            for (const auto& x : axMusic)
            {
                auto* pxMusic = static_cast<Kelto_ServerEntity_DynamicMusicTrigger*>(
                    Kelto_Entity_System::FindServerEntity(x.uGuid, true));
                ASSERT_NE(pxMusic, nullptr) << x.uGuid;
                EXPECT_TRUE(pxMusic->IsClassification(KeltoEntityClass_DynamicMusicTrigger));
                EXPECT_EQ(pxMusic->GetMusicHash(), x.uHash);
                EXPECT_EQ(pxMusic->GetMode(), x.iMode);
            }
        }
        if (rxLevel.Holds(LevelPart::CameraShakes))
        {
            const Kelto_Blueprint* pxShake = Kelto_Blueprint_System::GetBlueprint(TALMOR_LEVELDATA_SHAKE_BLUEPRINT_TYPE,
                                                                                  TALMOR_LEVELDATA_SHAKE_BLUEPRINT);
            ASSERT_NE(pxShake, nullptr);
            EXPECT_EQ(pxShake->GetBlueprintValueFloat(0xC50717EBu, 0.0f), 5.0f);
            EXPECT_NE(Kelto_Entity_System::FindServerEntity(TALMOR_LEVELDATA_SHAKE_TRIGGER_GUID, false), nullptr);
            EXPECT_NE(Kelto_Entity_System::FindServerEntity(TALMOR_LEVELDATA_MISSING_SHAKE_TRIGGER_GUID, false), nullptr);
        }
        if (rxLevel.Holds(LevelPart::SoldierMovement))
        {
            // The zone holds both its points, and the tree change names the attached soldier.
            auto* pxZone = dynamic_cast<Kelto_ServerNode_GuardZone*>(
                Kelto_Entity_System::FindServerEntity(TALMOR_LEVELDATA_MOVEMENT_GUARD_ZONE_GUID, false));
            ASSERT_NE(pxZone, nullptr);
            ASSERT_EQ(pxZone->GetNumGuardPoints(), 2);
            EXPECT_EQ(pxZone->GetGuardPointGuids()[1], TALMOR_LEVELDATA_MOVEMENT_GUARD_POINT_GUIDS[1]);
            const Kelto_StaticMessage* pxChange = Kelto_StaticMessage_System::GetCurrentHandler()
                                                      .m_pxMessageBlocks[TALMOR_LEVELDATA_MOVEMENT_RETREE_BLOCK]
                                                      .GetMessage(0);
            ASSERT_NE(pxChange, nullptr);
            EXPECT_EQ(pxChange->m_usID, (u16)KELTO_MSG_VESK_SET_BEHAVIOUR_TREE);
            EXPECT_EQ(pxChange->m_uTargetGuid, TALMOR_LEVELDATA_MOVEMENT_ATTACHED_GUID);
        }
        if (rxLevel.Holds(LevelPart::Perception))
        {
            for (u32 uGuid : {TALMOR_LEVELDATA_PERCEPTION_SOLDIER_GUID, TALMOR_LEVELDATA_PERCEPTION_TELEPORTER_GUIDS[0],
                              TALMOR_LEVELDATA_PERCEPTION_TELEPORTER_GUIDS[1], TALMOR_LEVELDATA_PERCEPTION_TRIGGER_GUIDS[1]})
                EXPECT_NE(Kelto_Entity_System::FindServerEntity(uGuid, false), nullptr) << uGuid;
        }
        for (u32 uGuid : {TALMOR_LEVELDATA_CONTROLLER_GUID, TALMOR_LEVELDATA_SPEAKER_GUID})
        {
            EXPECT_NE(Kelto_Entity_System::FindServerEntity(uGuid, false), nullptr) << uGuid;
            EXPECT_NE(Kelto_Entity_System::FindClientEntity(uGuid, false), nullptr) << uGuid;
        }
        // Every action the level's triggers answer is taken from a client's machine, read through the
        // whole of its logic, but the fire orders the vehicle-driving level holds for the check to refuse.
        {
            std::vector<Kelto_ServerEntity_ActionTrigger*> apxTriggers;
            Kelto_HashedList_It<Kelto_ServerEntity_ActionTrigger> xIt(&Kelto_ServerEntity_ActionTrigger::GetList(),
                                                                      true);
            for (; !xIt.IsFinished(); xIt.Next())
                if (xIt.GetCurrent())
                    apxTriggers.push_back(xIt.GetCurrent());
            // The load leaves the active state to the level's start.
            for (Kelto_ServerEntity_ActionTrigger* px : apxTriggers)
                px->SetActive((px->GetActiveValue() & KELTO_ENTITY_STATE_ACTIVE) != 0);
            std::vector<u32> auRefused;
            std::string sWhy;
            for (const Kelto_ServerEntity_ActionTrigger* px : apxTriggers)
                if (const char* szWhy = Talmor_ClientLevelActions::WhyRefused(px->GetActionHash()))
                    if (std::find(auRefused.begin(), auRefused.end(), px->GetActionHash()) == auRefused.end())
                    {
                        auRefused.push_back(px->GetActionHash());
                        char acHash[16];
                        std::snprintf(acHash, sizeof(acHash), "0x%08X: ", px->GetActionHash());
                        sWhy += std::string(acHash) + szWhy + "\n";
                    }
            std::sort(auRefused.begin(), auRefused.end());
            std::vector<u32> auExpected;
            if (rxLevel.Holds(LevelPart::VehicleDriving))
                auExpected = {TALMOR_LEVELDATA_DRIVING_FIRE_ACTION, TALMOR_LEVELDATA_DRIVING_CHAIN_ACTION,
                              TALMOR_LEVELDATA_DRIVING_PLAYER_FIRE_ACTION};
            EXPECT_EQ(auRefused, auExpected) << sWhy;
        }
    }
    Kelto_Resource_System::DestroyResourceBank(0x51A79DDDu);
    Kelto_Container_System::GetSet().Clear();
}

// The codes of a state block's chunks in order, a run of entity chunks as one.
std::vector<std::string> StateChunkCodes()
{
    Kelto_SaveBlock xBlock;
    xBlock.Reset(true);
    std::vector<std::string> asCodes;
    if (!Kelto_LoadAndSave::Save(&xBlock))
        return asCodes;
    const u8* puc = xBlock.GetBuffer();
    for (u32 uAt = KELTO_SAVEBLOCK_MAGIC_SIZE; uAt + 16 <= xBlock.GetBytesWritten();)
    {
        u32 uCode = 0;
        u32 uSize = 0;
        std::memcpy(&uCode, puc + uAt, 4);
        std::memcpy(&uSize, puc + uAt + 4, 4);
        if (uSize < 16)
            break;
        const std::string sCode(reinterpret_cast<const char*>(&uCode), 4);
        if (asCodes.empty() || asCodes.back() != sCode || sCode != "ENTI")
            asCodes.push_back(sCode);
        uAt += uSize;
    }
    return asCodes;
}

// The wall level's physics environment, asked as the server asks it whether a body's way is clear:
// a line at the waist through the wall stops at the wall's face on either side, and a line as long
// along the wall, round its end or over its top meets nothing, the floor included.
TEST_F(GeneratedLevelTest, TheWallStopsALineThroughItFromEitherSideAndNoLinePastIt)
{
    const std::vector<Talmor_LevelData_Level> axLevels = Talmor_LevelData_DefaultLevels();
    const auto itLevel = std::find_if(axLevels.begin(), axLevels.end(),
                                      [](const Talmor_LevelData_Level& rx) { return rx.Holds(LevelPart::Wall); });
    ASSERT_NE(itLevel, axLevels.end());
    ASSERT_TRUE(Load(*itLevel));
    const f32 fWaist = -0.9f;
    const struct
    {
        const char* szName;
        Kelto_Vector_3 xFrom;
        Kelto_Vector_3 xTo;
        f32 fHitAt; // below 0: the line is clear
    } axCases[] = {
        {"from the first start point to 20 m behind the wall", {-2.0f, fWaist, 0.0f}, {-2.0f, fWaist, -20.0f}, 7.9f},
        {"from 20 m behind the wall back to the start point", {-2.0f, fWaist, -20.0f}, {-2.0f, fWaist, 0.0f}, 11.9f},
        {"from the second start point to 20 m behind the wall", {2.0f, fWaist, 0.0f}, {2.0f, fWaist, -20.0f}, 7.9f},
        {"from the first start point 20 m along the wall", {-2.0f, fWaist, 0.0f}, {-22.0f, fWaist, 0.0f}, -1.0f},
        {"round the wall's end", {38.0f, fWaist, 0.0f}, {50.0f, fWaist, -20.0f}, -1.0f},
        {"over the wall's top", {-2.0f, -3.5f, 0.0f}, {-2.0f, -3.5f, -20.0f}, -1.0f},
    };
    for (const auto& c : axCases)
    {
        SCOPED_TRACE(c.szName);
        const Kelto_Vector_3 xStep = c.xTo - c.xFrom;
        const f32 fLength = xStep.Magnitude();
        const Kelto_LOS_Result* pxResult =
            Kelto_LOS::QueryWorld(Kelto_LOS_InputData(c.xFrom, xStep / fLength, Kelto_LOS::uNO_ENTITY, fLength));
        EXPECT_EQ(pxResult->m_bHitWorld, c.fHitAt >= 0.0f);
        if (c.fHitAt >= 0.0f)
        {
            EXPECT_NEAR(pxResult->m_fDistanceToIntersection, c.fHitAt, 1e-3f);
        }
    }
}

// The level with physical objects: its truck, tank and soldiers stand on skins it carries.
TEST_F(GeneratedLevelTest, TheVehiclesAndSoldiersOfTheLevelWithPhysicalObjectsStandOnSkinsAndPartsItCarries)
{
    const std::vector<Talmor_LevelData_Level> axLevels = Talmor_LevelData_DefaultLevels();
    const auto itLevel = std::find_if(axLevels.begin(), axLevels.end(), [](const Talmor_LevelData_Level& rx) {
        return rx.Holds(LevelPart::LevelLogic) && rx.Holds(LevelPart::PhysicalObjects) &&
               !rx.Holds(LevelPart::SecondSun);
    });
    ASSERT_NE(itLevel, axLevels.end());
    const u32 uContainerBank = 0x51A79DDDu;
    const u32 uSkinBank = Kelto_GetHashID("TestLevel1 bank");
    Kelto_Resource_System::CreateResourceBank(uContainerBank, itLevel->sMission.c_str(), 3);
    Kelto_Animation_System::Initialise();
    Kelto_Resource_System::CreateResourceBank(uSkinBank, itLevel->sMission.c_str(), 1);
    // Whatever fails, the systems set up here are shut down.
    [&] {
        ASSERT_TRUE(Load(*itLevel));
        // The vehicles' blueprints are program-wide ("levels.mdat"), as the server holds them.
        {
            Kelto_Chunk_Memory_Stream xChunk(4096, true);
            xChunk.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
            xChunk << (u32)3 << (s32)1;
            Talmor_LevelData_WriteVehicleBlueprints(xChunk);
            xChunk.EndChunk();
            Kelto_Chunk_Memory_Stream xRead(xChunk.GetPosition(), xChunk.GetBuffer());
            alignas(4) u32 auHeader[4] = {};
            ASSERT_TRUE(xRead.GetNewChunkID(auHeader));
            ASSERT_TRUE(xRead.GetNewChunkHeader(auHeader, Kelto_Chunk_Blueprints::HEADER_SIZE));
            Kelto_Chunk_Blueprints::Process(auHeader, xRead);
            xRead.EndChunkRead(false);
        }
        // Each vehicle stands on a skin the level carries, with every animation its blueprint names
        // for it; each part its blueprint names is a skin of the level on a marker of the vehicle's
        // skin, with the animation that turns it. (The truck's skin has no seat markers.)
        using Wheels = Talmor_WheeledVehicle_AnimationHandler;
        using Tracks = Talmor_Tank_AnimationHandler;
        const struct
        {
            u32 uBlueprint;
            std::vector<u32> auAnimKeys;
            std::vector<std::pair<u32, u32>> axParts; // the part's key, the key of its animation
        } axVehicles[] = {
            {TALMOR_LEVELDATA_TRUCK_BLUEPRINT,
             {Wheels::uSTEERING_ANIM},
             {{Wheels::s_auWheelKeys[0], Wheels::uWHEEL_ROLL_ANIM},
              {Wheels::s_auWheelKeys[1], Wheels::uWHEEL_ROLL_ANIM},
              {Wheels::s_auWheelKeys[2], Wheels::uWHEEL_ROLL_ANIM},
              {Wheels::s_auWheelKeys[3], Wheels::uWHEEL_ROLL_ANIM}}},
            {TALMOR_LEVELDATA_TANK_BLUEPRINT,
             {Tracks::uTURRET_ANIM, Tracks::uGUN_ELEVATION_ANIM, Tracks::uMG_TRAVERSE_ANIM,
              Tracks::uMG_ELEVATION_ANIM},
             {{Tracks::s_auTrackKeys[0], Tracks::s_auRoadWheelAnims[0]},
              {Tracks::s_auTrackKeys[1], Tracks::s_auRoadWheelAnims[1]}}},
        };
        for (const auto& x : axVehicles)
        {
            SCOPED_TRACE(x.uBlueprint);
            const Kelto_Blueprint* pxVehicle =
                Kelto_Blueprint_System::GetBlueprint(TALMOR_LEVELDATA_VEHICLE_BLUEPRINT_TYPE, x.uBlueprint);
            ASSERT_NE(pxVehicle, nullptr);
            const Kelto_Hierarchy* pxSkin =
                Kelto_Animation_System::FindSkin(pxVehicle->GetBlueprintValueHash(Talmor_Vehicle_AnimationHandler::uSKIN, 0));
            ASSERT_NE(pxSkin, nullptr);
            for (u32 uKey : x.auAnimKeys)
                EXPECT_NE(Kelto_Animation_System::FindHierarchyAnim(pxVehicle->GetBlueprintValueHash(uKey, 0)), nullptr)
                    << std::hex << uKey;
            const std::vector<Kelto_Hierarchy_MarkerPoint>& axMarkers = pxSkin->GetSkeleton().m_axMarkerPoints;
            ASSERT_EQ(axMarkers.size(), x.axParts.size());
            for (const auto& xPart : x.axParts)
            {
                SCOPED_TRACE(xPart.first);
                const Kelto_Blueprint* pxPart = Kelto_Blueprint_System::GetBlueprint(
                    TALMOR_LEVELDATA_VEHICLE_BLUEPRINT_TYPE, pxVehicle->GetBlueprintValueHash(xPart.first, 0));
                ASSERT_NE(pxPart, nullptr);
                EXPECT_NE(Kelto_Animation_System::FindSkin(pxPart->GetBlueprintValueHash(Kelto_GetHashID("Skin"), 0)),
                          nullptr);
                const u32 uMarker = pxPart->GetBlueprintValueHash(Kelto_GetHashID("MarkerPoint"), 0);
                EXPECT_TRUE(std::any_of(axMarkers.begin(), axMarkers.end(),
                                        [uMarker](const Kelto_Hierarchy_MarkerPoint& rx) { return rx.m_uNameHash == uMarker; }));
                EXPECT_NE(Kelto_Animation_System::FindHierarchyAnim(pxVehicle->GetBlueprintValueHash(xPart.second, 0)),
                          nullptr);
            }
        }
        // The level's soldiers' kinds (the truck's passengers', the mistuned one) stand on a skin of
        // the level with hit boxes (shots and blasts meet them) and carry the loadout; the animations
        // their states name and the hit reaction are there.
        for (u32 uKind : {TALMOR_LEVELDATA_SQUAD_SOLDIER_BLUEPRINT, TALMOR_LEVELDATA_MISTUNED_ACTOR_BLUEPRINT})
        {
            const Kelto_Blueprint* pxKind = Kelto_Blueprint_System::GetBlueprint(TALMOR_LEVELDATA_ACTOR_BLUEPRINT_TYPE, uKind);
            ASSERT_NE(pxKind, nullptr) << uKind;
            const Kelto_Hierarchy* pxBody =
                Kelto_Animation_System::FindSkin(pxKind->GetBlueprintValueHash(Talmor_ServerEntity_Actor::uBP_SKILL_BODY, 0));
            ASSERT_NE(pxBody, nullptr) << uKind;
            EXPECT_TRUE(pxBody->m_bHasSectionBoundingBoxes) << uKind;
            EXPECT_EQ(pxKind->GetBlueprintValueHash(Talmor_ServerEntity_Actor::uBP_LOADOUT, 0),
                      TALMOR_LEVELDATA_LOADOUT_BLUEPRINT)
                << uKind;
        }
        for (const char* szAnim : {TALMOR_LEVELDATA_VERTEBRATE_IDLE, TALMOR_LEVELDATA_VERTEBRATE_WALK,
                                   TALMOR_LEVELDATA_VERTEBRATE_PLACEHOLDER})
            EXPECT_NE(Kelto_Animation_System::FindHierarchyAnim(Kelto_GetHashID(szAnim)), nullptr) << szAnim;
        // The grenade a player throws here flies on the skin its blueprint ("levels.mdat") names:
        // one of the level, with a body of its own rather than none or a tiny one.
        {
            Kelto_Chunk_Memory_Stream xChunk(4096, true);
            Talmor_LevelData_WriteBlueprintChunk(xChunk, axLevels);
            Kelto_Chunk_Memory_Stream xRead(xChunk.GetPosition(), xChunk.GetBuffer());
            alignas(4) u32 auHeader[4] = {};
            ASSERT_TRUE(xRead.GetNewChunkID(auHeader));
            ASSERT_TRUE(xRead.GetNewChunkHeader(auHeader, Kelto_Chunk_Blueprints::HEADER_SIZE));
            Kelto_Chunk_Blueprints::Process(auHeader, xRead);
            xRead.EndChunkRead(false);
            const Kelto_Blueprint* pxGrenade = Kelto_Blueprint_System::GetBlueprint(
                TALMOR_LEVELDATA_PROJECTILE_BLUEPRINT_TYPE, TALMOR_LEVELDATA_GRENADE_BLUEPRINT);
            ASSERT_NE(pxGrenade, nullptr);
            const Kelto_Hierarchy* pxSkin = Kelto_Animation_System::FindSkin(pxGrenade->GetBlueprintValueHash(0x0035E57Du, 0));
            ASSERT_NE(pxSkin, nullptr) << "the grenade's skin";
            ASSERT_NE(pxSkin->GetCollisionObject(), nullptr);
            EXPECT_GT(pxSkin->GetCollisionObject()->GetBoundingRadius(), 0.05f);
            EXPECT_LT(pxSkin->GetCollisionObject()->GetBoundingRadius(), 0.5f);
            // Held, it is on the sight line of shots at its holder: a section box of its size.
            EXPECT_TRUE(pxSkin->m_bHasSectionBoundingBoxes);
            EXPECT_GT(pxSkin->GetRadius(), 0.05f);
            EXPECT_LT(pxSkin->GetRadius(), 0.5f);
            // Held before the throw at the hand marker the throwers' skin carries, never at an unset one.
            EXPECT_EQ(pxGrenade->GetBlueprintValueHash(0x29494A90u, 0), Kelto_GetHashID(TALMOR_LEVELDATA_GRENADE_HOLD_MARKER));
        }
        EXPECT_NE(Kelto_Blueprint_System::GetBlueprint(Talmor_Vertebrate_AnimationHandler::uHIT_REACTION_TYPE,
                                                       TALMOR_LEVELDATA_SQUAD_SOLDIER_HIT_REACTION),
                  nullptr);
    }();
    Kelto_Entity_System::DestroyAllEntities();
    Kelto_Animation_System::Shutdown();
    Kelto_Resource_System::DestroyResourceBank(uSkinBank);
    Kelto_Resource_System::DestroyResourceBank(uContainerBank);
}

// A server plays its levels one after another over the program-wide blueprints ("levels.mdat"),
// and a type that a level's own "BLUE" chunk holds replaces that type for the rest of the run:
// whatever types each level replaces, the players' loadout and the rifle it names are still there,
// on that level and on every level played after it.
TEST_F(GeneratedLevelTest, ThePlayersLoadoutAndRifleOutlastEveryLevelsOwnBlueprints)
{
    const std::vector<Talmor_LevelData_Level> axLevels = Talmor_LevelData_DefaultLevels();
    // Every "BLUE" chunk of the data, in order, as the loader reads them; the others are passed over.
    auto ReadBlueprintChunks = [](const u8* pucData, u32 uSize) {
        Kelto_Chunk_Memory_Stream xRead(uSize, pucData);
        alignas(4) u32 auHeader[4] = {};
        while (xRead.GetNewChunkID(auHeader) && xRead.GetNewChunkHeader(auHeader, Kelto_Chunk_Blueprints::HEADER_SIZE))
        {
            if (auHeader[0] == KELTO_CHUNK_ID('B', 'L', 'U', 'E'))
                Kelto_Chunk_Blueprints::Process(auHeader, xRead);
            xRead.EndChunkRead(false);
        }
    };
    {
        Kelto_Chunk_Memory_Stream xChunk(4096, true);
        Talmor_LevelData_WriteBlueprintChunk(xChunk, axLevels);
        xChunk << (u32)0;
        ReadBlueprintChunks(xChunk.GetBuffer(), xChunk.GetPosition());
    }
    const u32 uRifleSlot = 0x73A104C6u;
    auto HasLoadoutAndRifle = [] {
        const Kelto_Blueprint* pxLoadout = Kelto_Blueprint_System::GetBlueprint(TALMOR_LEVELDATA_LOADOUT_BLUEPRINT_TYPE,
                                                                                TALMOR_LEVELDATA_LOADOUT_BLUEPRINT);
        const u32 uRifle = pxLoadout ? pxLoadout->GetBlueprintValueHash(uRifleSlot, 0) : 0;
        return uRifle == TALMOR_LEVELDATA_RIFLE_BLUEPRINT &&
               Kelto_Blueprint_System::GetBlueprint(TALMOR_LEVELDATA_WEAPON_BLUEPRINT_TYPE, uRifle) != nullptr;
    };
    ASSERT_TRUE(HasLoadoutAndRifle()) << "the program-wide blueprints";
    // The levels that took them away, and how many levels were played without them.
    std::vector<std::string> asTakers;
    u32 uWithout = 0;
    bool bHad = true;
    for (const Talmor_LevelData_Level& rxLevel : axLevels)
    {
        const std::vector<u8> aucFile = Talmor_LevelData_BuildLevelFile(rxLevel);
        // The file begins with its 8-byte magic.
        ASSERT_GT(aucFile.size(), 8u);
        ReadBlueprintChunks(aucFile.data() + 8, (u32)aucFile.size() - 8);
        const bool bHas = HasLoadoutAndRifle();
        if (bHad && !bHas)
            asTakers.push_back(rxLevel.sMission);
        uWithout += bHas ? 0 : 1;
        bHad = bHas;
    }
    EXPECT_EQ(uWithout, 0u) << "levels played without the players' loadout or its rifle; taken away by "
                            << ::testing::PrintToString(asTakers);
}

// The vision tank's level stands its tank and armoured car on the skin whose turret bone their
// turret's animation turns. Held at a time t as their handlers hold it, the animation points the
// barrel, the coaxial machine gun and the muzzle t half turns from the hull's front about the
// turret's base: to the base's negative side (where the turret nodes' left flag sends it)
// unmirrored, to its positive side mirrored. The base stays, and the vehicles' other animations,
// held with it, leave the turret to it.
TEST_F(GeneratedLevelTest, TheVisionTanksTurretAnimationTurnsItsGunsAboutTheTurretBase)
{
    const std::vector<Talmor_LevelData_Level> axLevels = Talmor_LevelData_DefaultLevels();
    const auto itLevel = std::find_if(axLevels.begin(), axLevels.end(),
                                      [](const Talmor_LevelData_Level& rx) { return rx.Holds(LevelPart::VisionTank); });
    ASSERT_NE(itLevel, axLevels.end());
    const u32 uSkinBank = Kelto_GetHashID("TestLevel91 bank");
    Kelto_Animation_System::Initialise();
    Kelto_Resource_System::CreateResourceBank(uSkinBank, itLevel->sMission.c_str(), 1);
    [&] {
        ASSERT_TRUE(Load(*itLevel));
        for (const u32 uVehicle : {TALMOR_LEVELDATA_VISION_TANK_BLUEPRINT, TALMOR_LEVELDATA_VISION_CAR_BLUEPRINT})
        {
            SCOPED_TRACE(uVehicle);
            const Kelto_Blueprint* pxVehicle =
                Kelto_Blueprint_System::GetBlueprint(TALMOR_LEVELDATA_VISION_BLUEPRINT_TYPE, uVehicle);
            ASSERT_NE(pxVehicle, nullptr);
            Kelto_Animation xAnimation(pxVehicle->GetBlueprintValueHash(Talmor_Vehicle_AnimationHandler::uSKIN, 0));
            ASSERT_NE(xAnimation.GetSkin(0), nullptr);
            for (const char* szAnim : {TALMOR_LEVELDATA_VISION_STEERING_ANIM, TALMOR_LEVELDATA_VISION_GUN_ANIMS[1],
                                       TALMOR_LEVELDATA_VISION_GUN_ANIMS[2], TALMOR_LEVELDATA_VISION_GUN_ANIMS[3]})
            {
                const u32 uAnim = Kelto_GetHashID(szAnim);
                ASSERT_NE(Talmor_Vehicle_AnimationHandler::AddHeldController(&xAnimation, uAnim, 0.5f), nullptr)
                    << szAnim;
            }
            Kelto_AnimationController_Animation* pxTurret = Talmor_Vehicle_AnimationHandler::AddHeldController(
                &xAnimation, pxVehicle->GetBlueprintValueHash(Talmor_Tank_AnimationHandler::uTURRET_ANIM, 0), 0.0f);
            ASSERT_NE(pxTurret, nullptr);
            Kelto_Vector_3 xBase;
            Kelto_Matrix_3x3 xBaseOrientation;
            const u32 uBase = Talmor_Behaviour_BTA_VehicleGunBase::uTURRET_BASE_MARKER;
            ASSERT_TRUE(xAnimation.GetMarkerPointTransform(uBase, &xBase, &xBaseOrientation, false, -1));
            const Kelto_Vector_3 xFront = xBaseOrientation.GetColumn2();
            const Kelto_Vector_3 xSide = xBaseOrientation.GetColumn0();
            for (const bool bMirrored : {false, true})
                for (const f32 t : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f})
                {
                    SCOPED_TRACE(::testing::Message() << "time " << t << (bMirrored ? ", mirrored" : ""));
                    const u32 uFlags = pxTurret->GetFlags() & ~Talmor_Vehicle_TurretTurn::uMIRROR_FLAG;
                    pxTurret->SetFlags(uFlags | (bMirrored ? Talmor_Vehicle_TurretTurn::uMIRROR_FLAG : 0u));
                    pxTurret->SetParametricTime(t, false);
                    // The handler's frame ends by advancing the animation, which poses it anew.
                    xAnimation.Update(0.0f, true);
                    Kelto_Vector_3 xNow;
                    ASSERT_TRUE(xAnimation.GetMarkerPointTransform(uBase, &xNow, nullptr, false, -1));
                    EXPECT_LT((xNow - xBase).Magnitude(), 1e-4f) << "the base stays on the hull";
                    for (const u32 uMarker : {Talmor_Behaviour_BTA_VehicleTurret::uGUN_MARKER,
                                              Talmor_Behaviour_BTA_TankMachineGun::uGUN_MARKER,
                                              Kelto_GetHashID(TALMOR_LEVELDATA_VEHICLE_MUZZLE_MARKER)})
                    {
                        SCOPED_TRACE(uMarker);
                        Kelto_Vector_3 xAt;
                        Kelto_Matrix_3x3 xOrientation;
                        ASSERT_TRUE(xAnimation.GetMarkerPointTransform(uMarker, &xAt, &xOrientation, false, -1));
                        const Kelto_Vector_3 xForward = xOrientation.GetColumn2();
                        const f32 fTurned = std::acos(std::max(-1.0f, std::min(1.0f, xForward.Dot(xFront))));
                        EXPECT_NEAR(fTurned, t * 3.14159265f, 0.01f);
                        if (t > 0.0f && t < 1.0f)
                        {
                            EXPECT_EQ(xForward.Dot(xSide) > 0.0f, bMirrored) << xForward.Dot(xSide);
                        }
                        EXPECT_NEAR(std::fabs(xForward.y), 0.0f, 1e-3f) << "it turns level";
                        // On the turret, about the base's upright.
                        const Kelto_Vector_3 xOff = xAt - xBase;
                        const Kelto_Vector_3& xMuzzle = TALMOR_LEVELDATA_VEHICLE_MUZZLE_OFFSET;
                        EXPECT_NEAR(std::hypot(xOff.x, xOff.z), std::hypot(xMuzzle.x, xMuzzle.z), 1e-2f);
                        EXPECT_NEAR(xAt.y, xMuzzle.y, 1e-2f) << "the muzzle's height";
                    }
                }
        }
    }();
    Kelto_Entity_System::DestroyAllEntities();
    Kelto_Animation_System::Shutdown();
    Kelto_Resource_System::DestroyResourceBank(uSkinBank);
}

TEST_F(GeneratedLevelTest, EachOlderNavigationVersionHasALevelOfItsOwn)
{
    const auto axFiles = Talmor_LevelData_BuildNavigationLevelFiles();
    ASSERT_EQ(axFiles.size(), 4u);
    for (const auto& rxFile : axFiles)
    {
        SCOPED_TRACE(rxFile.first);
        Kelto_AI_Navigation_System::Clear();
        Kelto_TestAssertCapture xCapture;
        const std::string sName = rxFile.first.substr(rxFile.first.rfind('/') + 1);
        EXPECT_TRUE(Kelto_Chunk_LoadFile(m_xFolder.Write(sName, rxFile.second).c_str()));
        EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();
        // Older versions carry no usable tree: the system builds it.
        EXPECT_EQ(Kelto_AI_Navigation_System::GetNumberOfWaypoints(), 3);
        EXPECT_EQ(Kelto_AI_Navigation_System::GetNumberOfConnections(), 4u);
        EXPECT_EQ(Kelto_AI_Navigation_System::GetWaypointBVH().GetNumberOfNodes(), 1u);
        EXPECT_EQ(Kelto_AI_Navigation_System::GetWaypointingDistance(), TALMOR_LEVELDATA_WAYPOINTING_DISTANCE);
    }
}

namespace
{
// Eight waypoints along x written out of their order along the row (the waypoint of id i stands
// at slot NavFileOrderSlots[i]), each joined to its neighbours in the row, lower slot first.
// Their tree groups them by place, so building it in leaf order would move them.
const u16 NavFileOrderSlots[8] = {5, 2, 7, 0, 3, 6, 1, 4};
const u32 NAV_FILE_ORDER_NODE_GUID = 5400;
const u32 NAV_FILE_ORDER_BLOCKER_GUID = 5401;

Talmor_LevelData_Navigation NavFileOrderGraph(u32 uVersion)
{
    u16 ausAtSlot[8];
    for (u16 u = 0; u < 8; ++u)
        ausAtSlot[NavFileOrderSlots[u]] = u;
    Talmor_LevelData_Navigation x;
    x.uVersion = uVersion;
    for (u16 u = 0; u < 8; ++u)
    {
        Talmor_LevelData_Waypoint w;
        w.xPosition = Kelto_Vector_3(4.0f * NavFileOrderSlots[u], 0.0f, 0.0f);
        w.fRadius = 3.0f;
        w.ucNormalIndex = 252;
        for (int iSlot : {NavFileOrderSlots[u] - 1, NavFileOrderSlots[u] + 1})
        {
            if (iSlot < 0 || iSlot > 7)
                continue;
            Talmor_LevelData_Connection c;
            c.usTarget = ausAtSlot[iSlot];
            c.fLength = 4.0f;
            x.axConnections.push_back(c);
            ++w.ucConnections;
        }
        x.axWaypoints.push_back(w);
        // Every waypoint's records tell it apart.
        Kelto_AI_LOFData::Record r;
        std::memset(r.m_aucFirstSet, 10 + u, sizeof(r.m_aucFirstSet));
        std::memset(r.m_aucSecondSet, 100 + u, sizeof(r.m_aucSecondSet));
        x.axLineOfFireRecords.push_back(r);
    }
    // The game-scene node stands on waypoint 3, the row's first.
    x.axWaypoints[3].usFlags = Kelto_AI_NavVertex::FLAG_GAMESCENE;
    x.axLookupEntries = {{(u16)3, {NAV_FILE_ORDER_NODE_GUID}}};
    return x;
}
} // namespace

TEST_F(GeneratedLevelTest, AGraphWhoseTreeTheServerBuildsKeepsTheIdsItsLevelNames)
{
    // Both ways of the row's link between slots 3 and 4: waypoint 4's second link and waypoint
    // 7's first.
    const std::vector<std::pair<u16, u16>> axBlocked = {{4, 1}, {7, 0}};
    const auto fnSlot = [](const Kelto_AI_NavVertex* pxWaypoint) { return (int)(pxWaypoint->GetPosition().x / 4.0f); };
    for (u32 uVersion : {19u, 20u, 21u})
    {
        SCOPED_TRACE(uVersion);
        Kelto_Entity_System::DestroyAllEntities();
        Kelto_AI_Navigation_System::Clear();
        const Talmor_LevelData_Navigation xGraph = NavFileOrderGraph(uVersion);
        Kelto_TestAssertCapture xCapture;
        Kelto_Chunk_Memory_Stream xFile(1024, true);
        Talmor_LevelData_WriteMagic(xFile);
        Talmor_LevelData_WriteNavigationChunk(xFile, xGraph);
        Talmor_LevelData_WriteWaypointBlocker(xFile, NAV_FILE_ORDER_BLOCKER_GUID, axBlocked);
        Talmor_LevelData_WriteEnd(xFile);
        ASSERT_TRUE(Kelto_Chunk_LoadFile(
            m_xFolder.Write("FileOrder.pc", std::vector<u8>(xFile.GetBuffer(), xFile.GetBuffer() + xFile.GetPosition()))
                .c_str()));
        Kelto_Entity_Server* pxBlocker = Kelto_Entity_System::FindServerEntity(NAV_FILE_ORDER_BLOCKER_GUID, false);
        ASSERT_NE(pxBlocker, nullptr);
        pxBlocker->PostLoadInitialise();
        EXPECT_EQ(xCapture.Count(), 0u) << xCapture.Text();

        ASSERT_EQ(Kelto_AI_Navigation_System::GetNumberOfWaypoints(), 8);
        const Kelto_AI_LOFData& rxLOF = *Kelto_AI_LOFData::GetInstance();
        u32 uBlocked = 0;
        for (u16 u = 0; u < 8; ++u)
        {
            SCOPED_TRACE(u);
            const Kelto_AI_NavVertex* pxWaypoint = Kelto_AI_Navigation_System::GetWaypoint(u);
            const int iSlot = fnSlot(pxWaypoint);
            EXPECT_EQ(iSlot, NavFileOrderSlots[u]);
            // The tree delivers it under that id (the default params pass over the game-scene one).
            if (!(pxWaypoint->GetFlags() & Kelto_AI_NavVertex::FLAG_GAMESCENE))
            {
                EXPECT_EQ(Kelto_AI_Navigation_System::GetNearestWaypointID(pxWaypoint->GetPosition(),
                                                                          Kelto_Navigation::s_xDefaultTestParams),
                          u);
            }
            // The waypoint's own records, whatever its id.
            u16 usFileID = 0;
            while (usFileID < 8 && NavFileOrderSlots[usFileID] != iSlot)
                ++usFileID;
            EXPECT_EQ(rxLOF.GetFirstSetValueBySector(u, 2), (f32)(10 + usFileID));
            EXPECT_EQ(rxLOF.GetSecondSetValueBySector(u, 6), (f32)(100 + usFileID));
            // Only the link between slots 3 and 4 is closed, both ways.
            for (u32 k = 0; k < pxWaypoint->GetNumConnections(); ++k)
            {
                const int iTo = fnSlot(pxWaypoint->GetConnectedWaypoint(k));
                EXPECT_EQ(std::abs(iTo - iSlot), 1) << k;
                const bool bBetween = std::min(iSlot, iTo) == 3 && std::max(iSlot, iTo) == 4;
                EXPECT_EQ(pxWaypoint->GetConnection(k)->IsBlocked(), bBetween) << k;
                uBlocked += pxWaypoint->GetConnection(k)->IsBlocked() ? 1 : 0;
            }
        }
        EXPECT_EQ(uBlocked, 2u);
        // The lookup names the waypoint the game-scene node stands on, the row's first.
        const u32* puNodes = nullptr;
        u32 uNodes = 0;
        ASSERT_TRUE(Kelto_AI_Navigation_System::GetGS2LookupData().GetNodesForWaypoint(3, puNodes, uNodes));
        ASSERT_EQ(uNodes, 1u);
        EXPECT_EQ(puNodes[0], NAV_FILE_ORDER_NODE_GUID);
        EXPECT_EQ(fnSlot(Kelto_AI_Navigation_System::GetWaypoint(3)), 0);
        EXPECT_TRUE(Kelto_AI_Navigation_System::GetWaypoint(3)->GetFlags() & Kelto_AI_NavVertex::FLAG_GAMESCENE);
    }
    Kelto_Entity_System::DestroyAllEntities();
}

TEST_F(GeneratedLevelTest, TheLevelsStateBlockCarriesTheStateChunksOfTheSystemsThatExist)
{
    Talmor_LevelData_Level xLevel = Talmor_LevelData_DefaultLevels()[2];
    ASSERT_TRUE(xLevel.Holds(LevelPart::DamagedChunks));
    Kelto_Chunk_GI_Solution::FreeSamples();
    {
        Kelto_TestAssertCapture xQuiet;
        ASSERT_TRUE(Load(xLevel));
    }
    // The dialogue data installs itself before main and a test may take it out: while it is
    // there its slots are saved, empty or not.
    const bool bDialogue = Kelto_Chunk_DialogueSystem::GetInstance() != nullptr;
    auto With = [bDialogue](std::vector<std::string> as) {
        if (bDialogue)
            as.insert(std::find(as.begin(), as.end(), "ENTI") + 1, "DLIG");
        return as;
    };
    // The entities alone: no message is on its way and no other system keeps state.
    EXPECT_EQ(StateChunkCodes(), With({"ENTI"}));

    Kelto_StaticMessage xMessage;
    xMessage.m_usID = KELTO_MSG_LOCK;
    xMessage.m_uTargetGuid = TALMOR_LEVELDATA_CONTROLLER_GUID;
    xMessage.m_fDelay = 2.0f;
    xMessage.m_fProbability = 1.0f;
    Kelto_StaticMessage_System::GetCurrentHandler().AddDelayedMessage(xMessage, TALMOR_LEVELDATA_SPEAKER_GUID, 0, 0.0f);
    Kelto_Attractor_System::Create();
    {
        AudioSystemDouble xAudio;
        EXPECT_EQ(StateChunkCodes(), With({"SMGM", "ENTI", "SMXG", "ATIG"}));
    }
    EXPECT_EQ(StateChunkCodes(), With({"SMGM", "ENTI", "ATIG"}));
    Kelto_Attractor_System::Destroy();
    Kelto_StaticMessage_System::Reset();
    Kelto_Chunk_GI_Solution::FreeSamples();
}
