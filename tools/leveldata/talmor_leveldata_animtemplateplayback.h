#ifndef TALMOR_LEVELDATA_ANIMTEMPLATEPLAYBACK_H
#define TALMOR_LEVELDATA_ANIMTEMPLATEPLAYBACK_H

// The template playback level: a soldier on the animated soldiers' skin whose brain starts it at a
// first game-scene node, whose tree holds it there for a while and plays no template, then a
// straight link to a second node whose tree plays a template of the level's own ("VKAT": the
// skin's walk looped twice, so the template has an end and its root carries the soldier 3 m on from
// the node) and keeps the soldier where the template leaves it. The soldier reaches the
// template's node well after the clients have its records, so they see the template start.

#include "tools/leveldata/talmor_leveldata_animtemplates.h"
#include "tools/leveldata/talmor_leveldata_gamescene.h"

static const u32 TALMOR_LEVELDATA_PLAYBACK_SOLDIER_GUID = 9350;
static const u32 TALMOR_LEVELDATA_PLAYBACK_FIRST_NODE_GUID = 9351;
static const u32 TALMOR_LEVELDATA_PLAYBACK_TEMPLATE_NODE_GUID = 9352;
static const u32 TALMOR_LEVELDATA_PLAYBACK_LINK_GUID = 9353;
static const u32 TALMOR_LEVELDATA_PLAYBACK_TEMPLATE = 0x51A79D40u;
static const f32 TALMOR_LEVELDATA_PLAYBACK_FIRST_WAIT = 3.0f;
static const f32 TALMOR_LEVELDATA_PLAYBACK_LINK_SECONDS = 2.0f;
static const Kelto_Vector_3 TALMOR_LEVELDATA_PLAYBACK_FIRST(-20.0f, 0.0f, 20.0f);
static const Kelto_Vector_3 TALMOR_LEVELDATA_PLAYBACK_TEMPLATE_NODE(-20.0f, 0.0f, 23.5f);
// The walk's loops in the template: twice its length and twice its root's distance.
static const u32 TALMOR_LEVELDATA_PLAYBACK_TEMPLATE_LOOPS = 2;

// One plain template without tags or links: an entry looping the walk a fixed number of times.
inline void Talmor_LevelData_WritePlaybackTemplates(Kelto_Chunk_Stream& rxStream)
{
    rxStream.BeginChunk(KELTO_CHUNK_ID('V', 'K', 'A', 'T'), 3, 0);
    rxStream << 1u << 0u;
    Talmor_LevelData_WriteTemplateHead(rxStream, 6, TALMOR_LEVELDATA_PLAYBACK_TEMPLATE, "PlaybackIdle");
    rxStream << 0u << 1u;
    // Version 8: names its animation and loops it the given times, blend type 2 over 0.2 s.
    rxStream << 8u << 0x41u << TALMOR_LEVELDATA_PLAYBACK_TEMPLATE_LOOPS << 2u << 0.2f << 0u << 0.0f << 0u << 0.0f
             << 0.0f << Kelto_GetHashID(TALMOR_LEVELDATA_VERTEBRATE_WALK) << 0u << 0u;
    rxStream << 0u << (u8)0 << 0u;
    rxStream.EndChunk();
}

inline void Talmor_LevelData_WritePlaybackLevel(Kelto_Chunk_Stream& rxStream)
{
    Talmor_LevelData_WriteVertebrateAnimations(rxStream);
    Talmor_LevelData_WriteVertebrateStates(rxStream, TALMOR_LEVELDATA_RIFLE_BLUEPRINT);
    Talmor_LevelData_WriteGameSceneBlueprints(rxStream);
    Talmor_LevelData_WritePlaybackTemplates(rxStream);
    const bool bListsWereUp = Kelto_ClassifiedList_System::IsInitialised();
    if (!bListsWereUp)
        Kelto_ClassifiedList_System::Initialise();
    Vesk_BehaviourParams_GS2Node* pxWait = new Vesk_BehaviourParams_GS2Node();
    pxWait->m_eExitCondition = Vesk_Behaviour_GS2Node::EXIT_TIMEOUT;
    pxWait->m_fMinTimeout = TALMOR_LEVELDATA_PLAYBACK_FIRST_WAIT;
    pxWait->m_fMaxTimeout = TALMOR_LEVELDATA_PLAYBACK_FIRST_WAIT;
    Talmor_LevelData_GameSceneNode* pxFirst =
        new Talmor_LevelData_GameSceneNode(TALMOR_LEVELDATA_PLAYBACK_FIRST_NODE_GUID, TALMOR_LEVELDATA_PLAYBACK_FIRST,
                                           {TALMOR_LEVELDATA_PLAYBACK_LINK_GUID}, pxWait);
    Talmor_LevelData_PlaceActive(*pxFirst);
    Talmor_LevelData_WriteEntity(rxStream, pxFirst);
    Vesk_BehaviourParams_GS2Node* pxPlay = new Vesk_BehaviourParams_GS2Node();
    pxPlay->m_uAnimTemplateId = TALMOR_LEVELDATA_PLAYBACK_TEMPLATE;
    pxPlay->m_eExitCondition = Vesk_Behaviour_GS2Node::EXIT_NONE;
    Talmor_LevelData_GameSceneNode* pxTemplateNode = new Talmor_LevelData_GameSceneNode(
        TALMOR_LEVELDATA_PLAYBACK_TEMPLATE_NODE_GUID, TALMOR_LEVELDATA_PLAYBACK_TEMPLATE_NODE, {}, pxPlay);
    Talmor_LevelData_PlaceActive(*pxTemplateNode);
    Talmor_LevelData_WriteEntity(rxStream, pxTemplateNode);
    Talmor_LevelData_GameSceneLink* pxLink = new Talmor_LevelData_GameSceneLink(
        TALMOR_LEVELDATA_PLAYBACK_LINK_GUID, TALMOR_LEVELDATA_PLAYBACK_FIRST_NODE_GUID,
        TALMOR_LEVELDATA_PLAYBACK_TEMPLATE_NODE_GUID, TALMOR_LEVELDATA_PLAYBACK_FIRST,
        TALMOR_LEVELDATA_PLAYBACK_TEMPLATE_NODE, TALMOR_LEVELDATA_PLAYBACK_LINK_SECONDS, false);
    Talmor_LevelData_PlaceActive(*pxLink);
    Talmor_LevelData_WriteEntity(rxStream, pxLink);
    Talmor_LevelData_Actor* pxSoldier =
        new Talmor_LevelData_Actor(TALMOR_LEVELDATA_PLAYBACK_SOLDIER_GUID, TALMOR_LEVELDATA_PLAYBACK_FIRST,
                                   Talmor_ServerEntity_Squad_Infantry::uALLEGIANCE_GERMAN,
                                   TALMOR_LEVELDATA_GAMESCENE_SOLDIER_BLUEPRINT);
    pxSoldier->CreateAndInitialiseBrain();
    if (Vesk_Project_Brain* pxBrain = pxSoldier->GetProjectBrain())
        pxBrain->SetStartGS2Node(TALMOR_LEVELDATA_PLAYBACK_FIRST_NODE_GUID);
    Talmor_LevelData_WriteEntity(rxStream, pxSoldier);
    if (!bListsWereUp)
        Kelto_ClassifiedList_System::Shutdown();
}

#endif
