#ifndef TALMOR_LEVELDATA_FIRINGSOLDIERS_H
#define TALMOR_LEVELDATA_FIRINGSOLDIERS_H

// The firing-soldier level: two german soldiers carrying the loadout's rifle, who see through
// one cone of 30 m and whose tree is a Continuous over a Serial of a Has Threat
// and a Send Messages decorator around a Fire Weapon at the brain's current threat. The Send
// Messages' entry event is bound, on each soldier, to the level's static-message block that
// tells every client machine. The first soldier stands with a clear line to the players' start;
// the second has the third german (no tree, no rifle) standing in its line to them, which holds
// its fire. The two shooters' body is the animated soldiers' skin, which here carries a muzzle
// marker half a metre ahead of the chest, so that the server knows where their shots leave and
// which friends stand in that line. A russian soldier's tree is one Should Use Tactical Node
// condition, which no brain builds.
// Three more behaviour-tree chunks load with one report each: a tree whose Set Fidget Override
// block is of a version newer than its reader, and an import (header flag bit 0) of a version
// the importer does not read.

#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/actions/talmor_behaviourparams_bta_setfidgetoverride.h"
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/actions/talmor_behaviourparams_bta_weapon.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/talmor_bt_nodetypes.h"
#include "project/talmor/vesk/core/braintypes/vesk_project_brain.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/decorators/vesk_behaviourparams_btd_sendmessages.h"
#include "tools/leveldata/talmor_leveldata_vertebrates.h"
#include "tools/leveldata/talmor_leveldata_writer.h"

static const u32 TALMOR_LEVELDATA_FIRING_SHOOTER_GUID = 8200;
static const u32 TALMOR_LEVELDATA_FIRING_BLOCKED_SHOOTER_GUID = 8201;
static const u32 TALMOR_LEVELDATA_FIRING_FRIEND_GUID = 8202;
static const u32 TALMOR_LEVELDATA_FIRING_RUSSIAN_GUID = 8203;
static const u32 TALMOR_LEVELDATA_FIRING_SHOOTER_BLUEPRINT = 0x51A78701u;
static const u32 TALMOR_LEVELDATA_FIRING_RUSSIAN_BLUEPRINT = 0x51A78702u;
static const u32 TALMOR_LEVELDATA_FIRING_VISION_BLUEPRINT = 0x51A78703u;
// The soldiers' loadout: a rifle firing bursts of three at ten rounds a second from a magazine
// of six, with 30 rounds to reload from.
static const u32 TALMOR_LEVELDATA_FIRING_LOADOUT_BLUEPRINT = 0x51A78704u;
static const u32 TALMOR_LEVELDATA_FIRING_RIFLE_BLUEPRINT = 0x51A78705u;
static const s32 TALMOR_LEVELDATA_FIRING_BURST = 3;
static const s32 TALMOR_LEVELDATA_FIRING_MAGAZINE = 6;
static const u32 TALMOR_LEVELDATA_FIRING_TREE = 0x51A78710u;
static const u32 TALMOR_LEVELDATA_FIRING_TACTICAL_TREE = 0x51A78720u;
static const u32 TALMOR_LEVELDATA_FIRING_FIDGET_TREE = 0x51A78730u;
static const u32 TALMOR_LEVELDATA_FIRING_EVENT = 0x51A78740u;
// The static-message block the soldiers' entry event sends (after the level's block 0).
static const u16 TALMOR_LEVELDATA_FIRING_EVENT_BLOCK = 1;
// The burst pauses of the soldiers' kind: 3 s, whatever the distance.
static const f32 TALMOR_LEVELDATA_FIRING_BURST_PAUSE = 3.0f;
// The brain's "Current Threat" variable.
static const u32 TALMOR_LEVELDATA_FIRING_CURRENT_THREAT = 0xAD3C592Bu;
// Facing the players' start (+z) from 10 m behind it; the blocked shooter's friend stands
// halfway between it and the first slot's start.
static const Kelto_Vector_3 TALMOR_LEVELDATA_FIRING_SHOOTER_POSITION(2.0f, 0.0f, -10.0f);
static const Kelto_Vector_3 TALMOR_LEVELDATA_FIRING_BLOCKED_SHOOTER_POSITION(-2.0f, 0.0f, -10.0f);
static const Kelto_Vector_3 TALMOR_LEVELDATA_FIRING_FRIEND_POSITION(-2.0f, 0.0f, -5.0f);
static const Kelto_Vector_3 TALMOR_LEVELDATA_FIRING_RUSSIAN_POSITION(-12.0f, 0.0f, -10.0f);

// The muzzle marker of the shooters' skin (its name's hash is the muzzle node 0x0001A7D2), off the
// model's origin rather than a bone, at the height of an actor's chest (the model's -y is up).
static const char* const TALMOR_LEVELDATA_FIRING_MUZZLE_MARKER = "Muz";
static const Kelto_Vector_3 TALMOR_LEVELDATA_FIRING_MUZZLE_OFFSET(0.0f, -1.0f, 0.5f);
// Where a soldier holds a grenade before throwing it: at the right shoulder.
static const Kelto_Vector_3 TALMOR_LEVELDATA_FIRING_GRENADE_HAND_OFFSET(0.3f, -1.5f, 0.0f);

// The animated soldiers' skin and animations, with the muzzle marker and the hand that holds a grenade.
void Talmor_LevelData_WriteFiringSkin(Kelto_Chunk_Stream& rxStream);

// A "BLUE" chunk of the soldiers' kinds (type "actor") and their vision (type "AI").
void Talmor_LevelData_WriteFiringBlueprints(Kelto_Chunk_Stream& rxStream);

// A Set Fidget Override block as a newer exporter writes it: version 2, the same fields.
class Talmor_LevelData_NewerFidgetParams : public Talmor_BehaviourParams_BTA_SetFidgetOverride
{
public:
    Talmor_LevelData_NewerFidgetParams()
        : Talmor_BehaviourParams_BTA_SetFidgetOverride(TALMOR_BT_TYPE_BTA_SET_FIDGET_OVERRIDE,
                                                       TALMOR_BT_TYPE_BTA_SET_FIDGET_OVERRIDE)
    {
    }
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const override
    {
        xStream << (u32)2;
        Vesk_BehaviourParams_BTA_Base::WriteToChunkStream(xStream);
        xStream << m_iFidgetOverride;
    }
};

void Talmor_LevelData_WriteFiringTrees(Kelto_Chunk_Stream& rxStream);

void Talmor_LevelData_WriteFiringSoldiers(Kelto_Chunk_Stream& rxStream);

#endif
