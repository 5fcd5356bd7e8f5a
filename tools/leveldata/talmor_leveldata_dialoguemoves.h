#ifndef TALMOR_LEVELDATA_DIALOGUEMOVES_H
#define TALMOR_LEVELDATA_DIALOGUEMOVES_H

// The dialogue level: one german AI soldier, in no squad and far from the players' starts, whose
// tree plays "Look Around" with a Play Move node and then speaks the "Become Alert" event with a
// Play Dialogue node, and keeps running. Its dialogue set names one dialogue blueprint whose line
// of dialogue type 43 (what "Become Alert" plays) is the level's own line.

#include "kelto/independent/core/kelto_classifiedlist_system.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movement_system.h"
#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"
#include "project/talmor/game/independent/entity/squad/talmor_serverentity_squad_infantry.h"
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/actions/talmor_behaviourparams_bta_playdialogue.h"
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/actions/talmor_behaviourparams_bta_playmove.h"
#include "tools/leveldata/talmor_leveldata_squads.h"

static const u32 TALMOR_LEVELDATA_DIALOGUE_SOLDIER_GUID = 9520;
static const Kelto_Vector_3 TALMOR_LEVELDATA_DIALOGUE_SOLDIER_POSITION(-20.0f, 0.0f, -20.0f);
static const u32 TALMOR_LEVELDATA_DIALOGUE_ACTOR_BLUEPRINT = 0x51A79DB0u;
static const u32 TALMOR_LEVELDATA_DIALOGUE_TREE = 0x51A79DB1u;
static const u32 TALMOR_LEVELDATA_DIALOGUE_SET = 0x51A79DB2u;
static const u32 TALMOR_LEVELDATA_DIALOGUE_BLUEPRINT = 0x51A79DB3u;
static const u32 TALMOR_LEVELDATA_DIALOGUE_ALERT_LINE = 0x51A79DB4u;
// The dialogue event of that hash, which the level carries.
static const char* const TALMOR_LEVELDATA_DIALOGUE_ALERT_EVENT = "BecomeAlert_1a9giat";
static const u32 TALMOR_LEVELDATA_DIALOGUE_LOOK_AROUND = 0x5E3C8F3Eu;
static const s32 TALMOR_LEVELDATA_DIALOGUE_BECOME_ALERT_TYPE = 43;

// The Play Move block as the tools write it for a move without parameters of its own, without
// the move registry the tools' process lacks: the game's version, the framework's block of
// version 3 with the move's 12-byte start request, and nothing after it.
class Talmor_LevelData_LookAroundParams : public Talmor_BehaviourParams_BTA_PlayMove
{
public:
    Talmor_LevelData_LookAroundParams() : Talmor_BehaviourParams_BTA_PlayMove(111, 111)
    {
        m_uMoveHash = TALMOR_LEVELDATA_DIALOGUE_LOOK_AROUND;
    }
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override
    {
        xStream << (u32)0 << (u32)3;
        Vesk_BehaviourParams_BTA_Base::WriteToChunkStream(xStream);
        xStream << m_uMoveHash << true << (u32)Kelto_Message_MoveStart::uCHUNK_SIZE;
        Kelto_Message_MoveStart xStart;
        xStart.SetMoveHash(m_uMoveHash);
        xStart.WriteToChunk(xStream);
        xStream << m_bInterruptible;
    }
};

// A "BLUE" chunk of the soldier's kind (its tree and dialogue set) and its dialogue.
void Talmor_LevelData_WriteDialogueBlueprints(Kelto_Chunk_Stream& rxStream);

void Talmor_LevelData_WriteDialogueLevel(Kelto_Chunk_Stream& rxStream);

#endif
