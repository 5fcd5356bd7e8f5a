#ifndef TALMOR_LEVELDATA_LEVELS_H
#define TALMOR_LEVELDATA_LEVELS_H

// The levels the build writes and the files it makes of them: the level-metadata file (".mdat": a
// blueprint chunk with each level's metadata blueprint, a text chunk with the display names and
// one enciphered "dlcl" asset chunk per level), each level's file with the files it loads from
// inside it, the navigation graphs of older versions and the fonts the server loads at start-up.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "tools/leveldata/talmor_leveldata_writer.h"
#include "tools/leveldata/talmor_leveldata_actiontrees.h"
#include "tools/leveldata/talmor_leveldata_animationchunks.h"
#include "tools/leveldata/talmor_leveldata_animpreview.h"
#include "tools/leveldata/talmor_leveldata_animstatechunks.h"
#include "tools/leveldata/talmor_leveldata_animtemplateplayback.h"
#include "tools/leveldata/talmor_leveldata_animtemplates.h"
#include "tools/leveldata/talmor_leveldata_basics.h"
#include "tools/leveldata/talmor_leveldata_blockedroutes.h"
#include "tools/leveldata/talmor_leveldata_cameracutscenes.h"
#include "tools/leveldata/talmor_leveldata_camerashakes.h"
#include "tools/leveldata/talmor_leveldata_choosetrees.h"
#include "tools/leveldata/talmor_leveldata_collisioneffects.h"
#include "tools/leveldata/talmor_leveldata_compoundanimations.h"
#include "tools/leveldata/talmor_leveldata_containerbrain.h"
#include "tools/leveldata/talmor_leveldata_containerentities.h"
#include "tools/leveldata/talmor_leveldata_containerevents.h"
#include "tools/leveldata/talmor_leveldata_containerforces.h"
#include "tools/leveldata/talmor_leveldata_containermessages.h"
#include "tools/leveldata/talmor_leveldata_containerparts.h"
#include "tools/leveldata/talmor_leveldata_containerpickup.h"
#include "tools/leveldata/talmor_leveldata_containerroute.h"
#include "tools/leveldata/talmor_leveldata_containers.h"
#include "tools/leveldata/talmor_leveldata_contextmoves.h"
#include "tools/leveldata/talmor_leveldata_covermoves.h"
#include "tools/leveldata/talmor_leveldata_coversoldiers.h"
#include "tools/leveldata/talmor_leveldata_cutsceneattachments.h"
#include "tools/leveldata/talmor_leveldata_cutscenechunks.h"
#include "tools/leveldata/talmor_leveldata_cutscenelogic.h"
#include "tools/leveldata/talmor_leveldata_dialoguechunks.h"
#include "tools/leveldata/talmor_leveldata_dialoguegraph.h"
#include "tools/leveldata/talmor_leveldata_dialoguemoves.h"
#include "tools/leveldata/talmor_leveldata_dynamicmusic.h"
#include "tools/leveldata/talmor_leveldata_effectchunks.h"
#include "tools/leveldata/talmor_leveldata_facialanimation.h"
#include "tools/leveldata/talmor_leveldata_fallingcrate.h"
#include "tools/leveldata/talmor_leveldata_firingsoldiers.h"
#include "tools/leveldata/talmor_leveldata_fullscreenmovies.h"
#include "tools/leveldata/talmor_leveldata_gamescene.h"
#include "tools/leveldata/talmor_leveldata_hudrounds.h"
#include "tools/leveldata/talmor_leveldata_ikchunks.h"
#include "tools/leveldata/talmor_leveldata_leveleffectstats.h"
#include "tools/leveldata/talmor_leveldata_levelsounds.h"
#include "tools/leveldata/talmor_leveldata_liftsoundhandles.h"
#include "tools/leveldata/talmor_leveldata_menupages.h"
#include "tools/leveldata/talmor_leveldata_movement.h"
#include "tools/leveldata/talmor_leveldata_musicchunks.h"
#include "tools/leveldata/talmor_leveldata_navigation_materials.h"
#include "tools/leveldata/talmor_leveldata_objectiveinfo.h"
#include "tools/leveldata/talmor_leveldata_pairedmoves.h"
#include "tools/leveldata/talmor_leveldata_perception.h"
#include "tools/leveldata/talmor_leveldata_pfxgroups.h"
#include "tools/leveldata/talmor_leveldata_quarry.h"
#include "tools/leveldata/talmor_leveldata_renderchunks.h"
#include "tools/leveldata/talmor_leveldata_rootmotion.h"
#include "tools/leveldata/talmor_leveldata_snipers.h"
#include "tools/leveldata/talmor_leveldata_soldiermovement.h"
#include "tools/leveldata/talmor_leveldata_soundchunks.h"
#include "tools/leveldata/talmor_leveldata_squads.h"
#include "tools/leveldata/talmor_leveldata_tablechunks.h"
#include "tools/leveldata/talmor_leveldata_tagging.h"
#include "tools/leveldata/talmor_leveldata_textureanimation.h"
#include "tools/leveldata/talmor_leveldata_truckdismount.h"
#include "tools/leveldata/talmor_leveldata_trucks.h"
#include "tools/leveldata/talmor_leveldata_turnmoves.h"
#include "tools/leveldata/talmor_leveldata_turrets.h"
#include "tools/leveldata/talmor_leveldata_vehicleanimation.h"
#include "tools/leveldata/talmor_leveldata_vehiclebrains.h"
#include "tools/leveldata/talmor_leveldata_vehicledriving.h"
#include "tools/leveldata/talmor_leveldata_vehicledriving_ids.h"
#include "tools/leveldata/talmor_leveldata_vertebrates.h"
#include "tools/leveldata/talmor_leveldata_visionvehicles.h"
#include "tools/leveldata/talmor_leveldata_wall.h"
#include "tools/leveldata/talmor_leveldata_worldentities.h"
#include "tools/leveldata/talmor_leveldata_writer.h"

// What a level holds beyond what every level holds (its environment, floor, start positions,
// material response, static-message table and FMV entities). A level lists its parts in
// Talmor_LevelData_DefaultLevels(); each part names the writers that make it.
enum class Talmor_LevelData_Part
{
    // The default level's places and fight with a squad of 32 (tools/leveldata/talmor_leveldata_quarry.h),
    // for the performance benchmark.
    LargeSquad,
    // Chunks a damaged export leaves (a repeated entity, a chunk code no reader knows), with
    // one more entity after them, and location nodes, two of them from a newer exporter.
    DamagedChunks,
    // Level logic: action triggers (one with an old trigger part) and a counted trigger whose
    // static messages reach every client machine, a 10 s timer and two console variables.
    LevelLogic,
    // The game's location nodes: a low cover point, a sniper point, an anchor point and an
    // anchor point of a version no longer read.
    LocationNodes,
    // Physical objects placed inactive, each woken by an action of its own: a plain object
    // (class 2) that tags itself when it is activated and a crate (class 7) 2 m above the floor;
    // and an active crate on the floor near the origin.
    // A static message the game does not know, with a payload. Needs the level logic's blocks.
    PhysicalObjects,
    // Files loaded from inside the level: its localised companion ("<mission>.<language code>",
    // named by its file information chunk) and a file named by a resource-file chunk, each with one entity;
    // and a file that names itself and two that name each other, whose cycles the load refuses.
    NestedFiles,
    // A physical object whose brain runs a behaviour tree of the framework's nodes, and a tree of
    // a node type that does not exist.
    BehaviourTrees,
    // Two physical objects whose brains run trees of the Probability and Reference managers, and
    // a tree of a Continuous manager stored with another policy.
    ManagerTrees,
    // Physics objects whose trees branch on a range check (one near the checked point, one far
    // from it), build a Has Threat node, and stop at a breakpoint.
    ConditionTrees,
    // No collision-proxy blueprints for the actors in the level's own blueprint chunk: every actor
    // body takes the small built-in box, and each missing proxy is reported once.
    WithoutActorCollisionProxies,
    // Two more objects whose trees teleport them and play a line and a sound event, one with
    // hashes and one without (tools/leveldata/talmor_leveldata_actiontrees.h).
    ActionTrees,
    // Objects whose trees choose the nearest cover point and teleport to it, one of them after
    // another object locked its nearest (tools/leveldata/talmor_leveldata_choosetrees.h).
    ChooseTrees,
    // An AI actor placed 1 m above the floor, which falls and comes to rest on it.
    FallingActor,
    // The floor's waypoint graph (Talmor_LevelData_GridNavigation) and its waypointing settings.
    Navigation,
    // Soldiers whose trees fire at their threat and tell the clients when they start, and trees
    // and an import that load with one report each (tools/leveldata/talmor_leveldata_firingsoldiers.h).
    FiringSoldiers,
    // A tank with its brain and a controller that spawns an alert AI actor
    // (tools/leveldata/talmor_leveldata_vehiclebrains.h).
    VehicleBrains,
    // Soldiers walking a waypoint graph of their own (tools/leveldata/talmor_leveldata_movement.h).
    MovementRoutes,
    // AI soldiers attached to a crate, wandering and guarding a zone, and the tree change that
    // detaches the first (tools/leveldata/talmor_leveldata_soldiermovement.h).
    SoldierMovement,
    // A soldier that sees one start point, and two teleporters that take the players out of its
    // sight and back (tools/leveldata/talmor_leveldata_perception.h).
    Perception,
    // The players' actors on the animated soldiers' skin (its animations and state data, without its
    // soldiers), so that each player's server actor keeps a last-known-position ghost.
    PlayersOnSkin,
    // A soldier cycling through a cover point's phases and one selecting an emerge point where
    // there is none (tools/leveldata/talmor_leveldata_coversoldiers.h).
    CoverSoldiers,
    // Tactical nodes, a sniper point, soldiers planning routes and a passive sniper.
    Snipers,
    // "CONA" chunks of every container part kind at every record version, a door collection with two
    // states and a health part, a definition replaced by its next version, a repeated one and two
    // damaged chunks, then an entity (tools/leveldata/talmor_leveldata_containers.h).
    Containers,
    // Two soldiers whose twins animate on a generated skin, one of them lacking its head skin
    // (tools/leveldata/talmor_leveldata_vertebrates.h).
    Vertebrates,
    // IK templates, good and damaged, and an entity after them.
    IKTemplates,
    // Compound animations of every kind the data holds, two that give none and a query cache
    // naming one that is missing, then an entity (tools/leveldata/talmor_leveldata_compoundanimations.h).
    CompoundAnimations,
    // "VKAT" chunks of every version with plain and fidget templates, a duplicate ID, an entry and
    // a template block of unknown versions and a chunk of an unknown version
    // (tools/leveldata/talmor_leveldata_animtemplates.h).
    AnimTemplates,
    // Soldiers on that skin whose trees walk them along rows of waypoints of their own, one of
    // them over a blocked link (tools/leveldata/talmor_leveldata_rootmotion.h).
    RootMotionSoldiers,
    // Soldiers on that skin: one whose row a blocker volume closes when a level event activates it
    // and then the soldier, two walking threat courses with the game's and the plain route search
    // (tools/leveldata/talmor_leveldata_blockedroutes.h).
    BlockedRoutes,
    TurningSoldier,
    // One soldier for the players to tag (tools/leveldata/talmor_leveldata_tagging.h).
    Tagging,
    // A soldier on that skin whose cover entry two action triggers start, with a short record and
    // a whole one (tools/leveldata/talmor_leveldata_covermoves.h).
    CoverMoves,
    // An AI truck that drives a chain of game-scene nodes, an AI tank whose turret fires on
    // command, and the action triggers that stop the one and fire the other
    // (tools/leveldata/talmor_leveldata_vehicledriving.h).
    VehicleDriving,
    // An AI truck whose blueprint names no skin and an AI tank without track parts, each driving a
    // chain of nodes of its own (tools/leveldata/talmor_leveldata_vehicleanimation.h).
    VehicleAnimation,
    // A truck whose skin carries its seats' markers, two soldiers seated in it and an action
    // trigger that orders both out (tools/leveldata/talmor_leveldata_truckdismount.h).
    TruckDismount,
    // Two game-scene nodes joined by a link whose tree carries a soldier on that skin from the
    // first to the second, and whose event sends a level block (tools/leveldata/talmor_leveldata_gamescene.h).
    GameScene,
    // A soldier on that skin carried by a link to a game-scene node whose tree plays a template of
    // the level's own (tools/leveldata/talmor_leveldata_animtemplateplayback.h).
    TemplatePlayback,
    // More materials than the table has slots, after a floor whose collision mesh names a
    // material number beyond its file's own materials, and one entity after them.
    MaterialSlots,
    // A soldier whose tree plays a move and then speaks an event's line
    // (tools/leveldata/talmor_leveldata_dialoguemoves.h).
    DialogueMoves,
    // A camera-shake blueprint and two action triggers starting shakes on the client machines, one
    // of the level's blueprint, one of a blueprint no data holds (tools/leveldata/talmor_leveldata_camerashakes.h).
    CameraShakes,
    // A movie trigger and two action triggers sending full-screen movie messages, one of them
    // without data (tools/leveldata/talmor_leveldata_fullscreenmovies.h).
    FullscreenMovies,
    // Container entities of a collection at every record version an exporter wrote, and one of a
    // version no reader knows (tools/leveldata/talmor_leveldata_containerentities.h).
    ContainerEntities,
    // A container entity with states, a health part and event messages, and an action trigger that
    // changes its input (tools/leveldata/talmor_leveldata_containermessages.h).
    ContainerMessages,
    // A container whose collection event sends the entity's messages when it turns "broken", and
    // an action trigger that breaks it (tools/leveldata/talmor_leveldata_containerevents.h).
    ContainerEvents,
    // Faces and face animations of every record version, two of them damaged
    // (tools/leveldata/talmor_leveldata_facialanimation.h).
    FacialAnimation,
    // Two texture animations whose names share a hash, and a texture-animation controller
    // (tools/leveldata/talmor_leveldata_textureanimation.h).
    TextureAnimationClash,
    // A second active sunlight beside the level logic's one, for the lighting's one-sun rule.
    SecondSun,
    // A cutscene that starts with its controller and whose end messages activate a sound
    // controller (tools/leveldata/talmor_leveldata_cutscenelogic.h).
    CutsceneLogic,
    // A skippable and a held camera cutscene, each started with its controller, whose end
    // messages activate a sound controller each (tools/leveldata/talmor_leveldata_cameracutscenes.h).
    CameraCutscenes,
    // A cutscene whose hierarchy actor carries an entity attachment on a dynamic light
    // (tools/leveldata/talmor_leveldata_cutsceneattachments.h).
    CutsceneAttachments,
    // Decal chunks of every version, then one whose set count runs past its end.
    Decals,
    // Music tracks, triggers and an automation preset whose trigger names a track the level lacks,
    // and the music trigger entities that start them (tools/leveldata/talmor_leveldata_dynamicmusic.h).
    DynamicMusic,
    // A dialogue graph entity playing two lines (the server's own dialogue system answers).
    DialogueGraph,
    // A container entity whose collection holds a part of each dressing kind: sound, effect,
    // lights, strobe and colour graph (tools/leveldata/talmor_leveldata_containerparts.h).
    ContainerParts,
    // A container entity of one dynamic crate mesh 2 m above the floor
    // (tools/leveldata/talmor_leveldata_fallingcrate.h).
    FallingCrate,
    // An animation-preview object on a loaded skin with two loaded animations
    // (tools/leveldata/talmor_leveldata_animpreview.h).
    AnimPreview,
    // A class-92 pickup whose blueprint names a container
    // (tools/leveldata/talmor_leveldata_containerpickup.h).
    ContainerPickup,
    // A crate container whose radial-force part damages and pushes it every half second
    // (tools/leveldata/talmor_leveldata_containerforces.h).
    ContainerForces,
    ContainerBrain,
    ContainerRoute,
    // A menu page with its commands and a text page, whose file the build writes beside the
    // levels (tools/leveldata/talmor_leveldata_menupages.h).
    MenuPages,
    // A truck (TestLevel90) or a tank (TestLevel91) whose targets come from its vision.
    VisionTruck,
    VisionTank,
    // The game's cutscenes of versions 21 and 22 and its stop-replacing events, one of them
    // refused (tools/leveldata/talmor_leveldata_cutscenechunks.h), and a cutscene that puts a
    // light out and relights it through an attachment (talmor_leveldata_cutsceneattachments.h).
    GameCutscenes,
    // The lift's start sound and the sound controller's phonon with their looping events
    // (tools/leveldata/talmor_leveldata_levelsounds.h).
    LevelSounds,
    // The objectives and player markers of the loading screen's "oinf" chunk
    // (tools/leveldata/talmor_leveldata_objectiveinfo.h).
    ObjectiveInfo,
    // 301 enabled looping phonons at the origin, one more than the sound handles.
    PhononFlood,
    // A lift's held start sound among 299 looping phonons, and a sound controller's phonon that
    // finds no handle left (tools/leveldata/talmor_leveldata_liftsoundhandles.h).
    LiftSoundHandles,
    // The players and one soldier on the animated soldiers' skin with a carry marker, the grab,
    // carry and drop animations, their animation set and the grab point naming them
    // (tools/leveldata/talmor_leveldata_pairedmoves.h).
    PairedMoves,
    // A physics object with a collision-effect blueprint that falls onto the floor at the start
    // (tools/leveldata/talmor_leveldata_collisioneffects.h).
    CollisionEffects,
    // A looping level particle effect that two actions switch on and off
    // (tools/leveldata/talmor_leveldata_leveleffectstats.h).
    LevelEffectStats,
    // Two actions that send a co-op round's wave description and statistics
    // (tools/leveldata/talmor_leveldata_hudrounds.h).
    HUDRounds,
    // The animated soldiers' skin with its animations and state data, which the players' actors
    // then stand on (whatever else of a level names it).
    SoldiersSkin,
    // Start-point blueprints of the level's own that name a players' kind of its own.
    OwnPlayersKind,
    // Quarry's places and fight (its squad of 8, or 32 with LargeSquad).
    QuarryFight,
    // The floor's waypoint grid goes on behind Quarry's line.
    GridBehindTheLine,
    // A wall standing on the floor behind the start points, in the physics environment only
    // (tools/leveldata/talmor_leveldata_wall.h).
    Wall,
};

// A level: its mission, environment folder, display name, game type and player count, whether
// it is the default level and whether an operator hosts it (the operator's build writes it), and
// the parts it holds.
struct Talmor_LevelData_Level
{
    std::string sMission;
    std::string sEnvironment = "TestGrounds";
    std::string sDisplayName;
    int iGameMode = Talmor_Asset_Metadata_Level::GAMEMODE_OUTSIDE_CAMPAIGN;
    int iNumPlayers = 2;
    bool bDefault = false;
    bool bOperator = false;
    std::vector<Talmor_LevelData_Part> axParts;

    bool Holds(Talmor_LevelData_Part ePart) const
    {
        return std::find(axParts.begin(), axParts.end(), ePart) != axParts.end();
    }
};

u32 Talmor_LevelData_AssetID(const Talmor_LevelData_Level& rxLevel);

void Talmor_LevelData_WriteBlueprintChunk(Kelto_Chunk_Stream& rxStream,
                                          const std::vector<Talmor_LevelData_Level>& axLevels);

// An "HTXT" chunk of version 2 with the display names: string count, page ID, buffer size,
// per string its hash, its length in 16-bit characters (with its zero) and the text, then the
// name of the source the texts came from and an empty trailing block.
void Talmor_LevelData_WriteTextChunk(Kelto_Chunk_Stream& rxStream,
                                     const std::vector<Talmor_LevelData_Level>& axLevels);

// The whole ".mdat" file of the levels.
std::vector<u8> Talmor_LevelData_BuildMetadataFile(const std::vector<Talmor_LevelData_Level>& axLevels);

// A nested file's path from the data folder, "envs/<environment>/<mission><suffix>".
std::string Talmor_LevelData_NestedFilePath(const Talmor_LevelData_Level& rxLevel, const char* szSuffix);

// The level's own chunks that load its nested files: the file information asking for the
// localised companion, and the references to the nested file (its folder spelt in other case
// and separators), the file naming itself and the first of the pair.
void Talmor_LevelData_WriteNestedFileChunks(Kelto_Chunk_Stream& rxStream, const Talmor_LevelData_Level& rxLevel);

// The nested files of a level, each with its path from the data folder.
std::vector<std::pair<std::string, std::vector<u8>>> Talmor_LevelData_BuildNestedFiles(
    const Talmor_LevelData_Level& rxLevel);

// Levels of their own for the navigation chunk versions the damaged level does not carry
// (a level holds one graph): "envs/TestGrounds/NavigationV<version>.pc", each with its graph
// and waypointing settings.
std::vector<std::pair<std::string, std::vector<u8>>> Talmor_LevelData_BuildNavigationLevelFiles();

// "fonts\dfont.klt", which the game loads at start-up.
std::vector<u8> Talmor_LevelData_BuildDefaultFontFile();

// "Fonts\PrimitiveRenderFonts.klt", which the debug drawing loads at start-up.
std::vector<u8> Talmor_LevelData_BuildPrimitiveRenderFontFile();

// Whether the level carries the animated soldiers' skin with animations and state data, which the
// players' actors then stand on.
bool Talmor_LevelData_CarriesSoldierSkin(const Talmor_LevelData_Level& rxLevel);

// Whether the level's own start-point blueprints name a players' kind of its own.
bool Talmor_LevelData_NamesOwnPlayersKind(const Talmor_LevelData_Level& rxLevel);

// The level's "SMSG" chunk: block 0 locks the controller's movie, then each part the level holds
// adds its blocks.
void Talmor_LevelData_WriteStaticMessagesChunk(Kelto_Chunk_Stream& rxStream, const Talmor_LevelData_Level& rxLevel,
                                               u32 uVersion = KELTO_CHUNK_STATICMESSAGES_VERSION);

std::vector<u8> Talmor_LevelData_BuildLevelFile(const Talmor_LevelData_Level& rxLevel);

// The levels the build writes: the default level the server offers and the test levels.
std::vector<Talmor_LevelData_Level> Talmor_LevelData_DefaultLevels();

#endif
