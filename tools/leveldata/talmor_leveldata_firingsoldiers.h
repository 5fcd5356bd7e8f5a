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
inline void Talmor_LevelData_WriteFiringSkin(Kelto_Chunk_Stream& rxStream)
{
    Talmor_LevelData_WriteVertebrateAnimations(rxStream);
    rxStream.BeginChunk(KELTO_CHUNK_ID('H', 'M', 'P', 'T'), 0, 0);
    rxStream << 2;
    Talmor_LevelData_WriteString(rxStream, TALMOR_LEVELDATA_VERTEBRATE_SKIN);
    auto Marker = [&](const Kelto_Vector_3& rxAt, const char* szName) {
        rxStream << rxAt.x << rxAt.y << rxAt.z;
        for (int i = 0; i < 9; ++i)
            rxStream << (i % 4 == 0 ? 1.0f : 0.0f);
        rxStream << -1;
        Talmor_LevelData_WriteString(rxStream, szName);
    };
    Marker(TALMOR_LEVELDATA_FIRING_MUZZLE_OFFSET, TALMOR_LEVELDATA_FIRING_MUZZLE_MARKER);
    Marker(TALMOR_LEVELDATA_FIRING_GRENADE_HAND_OFFSET, TALMOR_LEVELDATA_GRENADE_HOLD_MARKER);
    rxStream.EndChunk();
}

// A "BLUE" chunk of the soldiers' kinds (type "actor") and their vision (type "AI").
inline void Talmor_LevelData_WriteFiringBlueprints(Kelto_Chunk_Stream& rxStream)
{
    auto Float = [](f32 f) {
        u32 u;
        std::memcpy(&u, &f, 4);
        return u;
    };
    rxStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
    rxStream << (u32)3 << (s32)4;
    Talmor_LevelData_WriteActorBlueprintType(rxStream, 2);
    rxStream << TALMOR_LEVELDATA_FIRING_SHOOTER_BLUEPRINT << (u32)10 << TALMOR_LEVELDATA_FIRING_SHOOTER_BLUEPRINT << (u32)0
             << (s32)6;
    rxStream << Talmor_ServerEntity_Actor::uBP_SKILL_BODY << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
             << Kelto_GetHashID(TALMOR_LEVELDATA_VERTEBRATE_SKIN);
    rxStream << Vesk_Brain::uBEHAVIOUR_TREE_KEY_PARAMETER << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
             << TALMOR_LEVELDATA_FIRING_TREE;
    rxStream << Talmor_ServerEntity_Actor::uBP_LOADOUT << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
             << TALMOR_LEVELDATA_FIRING_LOADOUT_BLUEPRINT;
    rxStream << TALMOR_LEVELDATA_VISION_KEY_PASSIVE << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
             << TALMOR_LEVELDATA_FIRING_VISION_BLUEPRINT;
    rxStream << Vesk_Project_Brain::uBP_BURST_MIN_PAUSE << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1
             << Float(TALMOR_LEVELDATA_FIRING_BURST_PAUSE);
    rxStream << Vesk_Project_Brain::uBP_BURST_MAX_PAUSE << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1
             << Float(TALMOR_LEVELDATA_FIRING_BURST_PAUSE);
    // The russian stands on the same skin with the players' rifle (whose states the level carries).
    rxStream << TALMOR_LEVELDATA_FIRING_RUSSIAN_BLUEPRINT << (u32)10 << TALMOR_LEVELDATA_FIRING_RUSSIAN_BLUEPRINT << (u32)0
             << (s32)3;
    rxStream << Vesk_Brain::uBEHAVIOUR_TREE_KEY_PARAMETER << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
             << TALMOR_LEVELDATA_FIRING_TACTICAL_TREE;
    rxStream << Talmor_ServerEntity_Actor::uBP_SKILL_BODY << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
             << Kelto_GetHashID(TALMOR_LEVELDATA_VERTEBRATE_SKIN);
    rxStream << Talmor_ServerEntity_Actor::uBP_LOADOUT << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
             << TALMOR_LEVELDATA_LOADOUT_BLUEPRINT;
    rxStream << (u32)0;
    rxStream << TALMOR_LEVELDATA_AI_TUNING_BLUEPRINT_TYPE << (s32)2;
    Talmor_LevelData_WriteFriendlyFireTest(rxStream);
    Talmor_LevelData_WriteSoldierVision(rxStream, TALMOR_LEVELDATA_FIRING_VISION_BLUEPRINT);
    rxStream << (u32)0;
    // The loadout and weapon types replace those every level offers: the players' loadout and rifle
    // stay in them as they are there.
    rxStream << TALMOR_LEVELDATA_LOADOUT_BLUEPRINT_TYPE << (s32)2;
    rxStream << TALMOR_LEVELDATA_LOADOUT_BLUEPRINT << (u32)10 << TALMOR_LEVELDATA_LOADOUT_BLUEPRINT << (u32)0 << (s32)2;
    rxStream << 0x73A104C6u << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3 << TALMOR_LEVELDATA_RIFLE_BLUEPRINT; // rifle slot
    rxStream << 0x7398D996u << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)0 << TALMOR_LEVELDATA_RIFLE_AMMO;      // its rounds
    rxStream << TALMOR_LEVELDATA_FIRING_LOADOUT_BLUEPRINT << (u32)10 << TALMOR_LEVELDATA_FIRING_LOADOUT_BLUEPRINT << (u32)0
             << (s32)2;
    rxStream << 0x73A104C6u << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3 << TALMOR_LEVELDATA_FIRING_RIFLE_BLUEPRINT; // rifle slot
    rxStream << 0x7398D996u << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)0 << (s32)30;                                // its rounds
    rxStream << (u32)0;
    rxStream << TALMOR_LEVELDATA_WEAPON_BLUEPRINT_TYPE << (s32)2;
    rxStream << TALMOR_LEVELDATA_RIFLE_BLUEPRINT << (u32)10 << TALMOR_LEVELDATA_RIFLE_BLUEPRINT << (u32)0 << (s32)4;
    rxStream << 0x1DFDA195u << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)0 << (s32)30; // magazine size
    rxStream << 0xA2AC3708u << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3 << TALMOR_LEVELDATA_RIFLE_ROUNDS_BLUEPRINT; // rounds
    rxStream << 0x38928185u << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)0 << (s32)1; // burst, fewest
    rxStream << 0x0A876B17u << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)0 << (s32)1; // and most
    rxStream << TALMOR_LEVELDATA_FIRING_RIFLE_BLUEPRINT << (u32)10 << TALMOR_LEVELDATA_FIRING_RIFLE_BLUEPRINT << (u32)0
             << (s32)8;
    // The shot leaves from the skin's muzzle marker.
    rxStream << 0x3A2380F6u << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3 << Kelto_GetHashID(TALMOR_LEVELDATA_FIRING_MUZZLE_MARKER);
    rxStream << 0x1DFDA195u << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)0 << TALMOR_LEVELDATA_FIRING_MAGAZINE; // magazine
    rxStream << 0xA2AC3708u << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3 << TALMOR_LEVELDATA_RIFLE_ROUNDS_BLUEPRINT; // rounds
    rxStream << 0x38928185u << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)0 << TALMOR_LEVELDATA_FIRING_BURST;   // burst, fewest
    rxStream << 0x0A876B17u << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)0 << TALMOR_LEVELDATA_FIRING_BURST;   // and most
    rxStream << 0xAAB7656Du << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1 << Float(10.0f);                   // rate of fire
    rxStream << 0xBDF7C4B3u << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)0 << (s32)1;                         // pellets
    rxStream << 0x1C3963E8u << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)2 << (u8)1;                           // automatic
    rxStream << (u32)0;
    rxStream.EndChunk();
}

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

inline void Talmor_LevelData_WriteFiringTrees(Kelto_Chunk_Stream& rxStream)
{
    auto* pxFire = static_cast<Talmor_BehaviourParams_BTA_FireWeapon*>(
        Talmor_LevelData_TreeNode(Talmor_BehaviourParams_BTA_FireWeapon::uTYPE, {}));
    pxFire->m_xTarget.SetValueAny(Kelto_Any_Type(Kelto_Any_BlackboardVar(0, TALMOR_LEVELDATA_FIRING_CURRENT_THREAT)));
    auto* pxSend = static_cast<Vesk_BehaviourParams_BTD_SendMessages*>(
        Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTD_SEND_MESSAGES, {pxFire}));
    pxSend->m_axEvents[0].m_uEventID = TALMOR_LEVELDATA_FIRING_EVENT;
    auto* pxGuarded = static_cast<Vesk_BehaviourParams_BTM_Serial*>(Talmor_LevelData_TreeNode(
        VESK_BT_TYPE_BTM_SERIAL, {Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTC_HAS_THREAT, {}), pxSend}));
    pxGuarded->SetExecutionMode(EXECUTE_UNTIL_FAILURE);
    // Looked at again at every update: the guarded Serial starts once Has Threat passes.
    auto* pxRoot =
        static_cast<Vesk_BehaviourParams_BTM_Continuous*>(Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTM_CONTINUOUS, {pxGuarded}));
    pxRoot->SetExecutionMode(EXECUTE_CONTINUOUSLY);
    Talmor_LevelData_WriteManagerTree(rxStream, TALMOR_LEVELDATA_FIRING_TREE, pxRoot, [] {});

    // The condition's parameters come with the soldiers' position nodes; until their class is
    // linked in the russian soldier has no tree to run.
    const Talmor_BT_ParamsRow* pxTacticalRow = Talmor_BT_NodeTypes::FindParams(TALMOR_BT_TYPE_BTC_SHOULD_USE_TACTICAL_NODE);
    if (pxTacticalRow && pxTacticalRow->m_pfnCreate)
    {
        Vesk_BehaviourParams_BTC_Base* pxTactical = static_cast<Vesk_BehaviourParams_BTC_Base*>(
            Talmor_LevelData_TreeNode(TALMOR_BT_TYPE_BTC_SHOULD_USE_TACTICAL_NODE, {}));
        pxTactical->SetKeepRunning(true);
        Talmor_LevelData_WriteManagerTree(rxStream, TALMOR_LEVELDATA_FIRING_TACTICAL_TREE, pxTactical, [] {});
    }

    Talmor_LevelData_WriteManagerTree(rxStream, TALMOR_LEVELDATA_FIRING_FIDGET_TREE,
                                      Talmor_LevelData_ActionSerial({new Talmor_LevelData_NewerFidgetParams()}), [] {});
    // An import of version 1, with a tree count the importer never reaches.
    rxStream.BeginChunk(KELTO_CHUNK_ID('V', 'K', 'B', 'T'), 0, 1);
    rxStream << (u32)1 << (s32)0;
    rxStream.EndChunk();
}

inline void Talmor_LevelData_WriteFiringSoldiers(Kelto_Chunk_Stream& rxStream)
{
    const bool bListsWereUp = Kelto_ClassifiedList_System::IsInitialised();
    if (!bListsWereUp)
        Kelto_ClassifiedList_System::Initialise();
    Kelto_ServerEntity_PhysicalObject::TriggerEvent xEvent;
    xEvent.m_uEventHash = TALMOR_LEVELDATA_FIRING_EVENT;
    xEvent.m_xBlock = Kelto_StaticMessageBlockRef(TALMOR_LEVELDATA_FIRING_EVENT_BLOCK);
    const u32 uGerman = Talmor_ServerEntity_Squad_Infantry::uALLEGIANCE_GERMAN;
    Talmor_LevelData_WriteActor(rxStream, TALMOR_LEVELDATA_FIRING_SHOOTER_GUID, TALMOR_LEVELDATA_FIRING_SHOOTER_POSITION,
                                uGerman, true, TALMOR_LEVELDATA_FIRING_SHOOTER_BLUEPRINT, KELTO_GUID_UNREGISTERED, xEvent);
    Talmor_LevelData_WriteActor(rxStream, TALMOR_LEVELDATA_FIRING_BLOCKED_SHOOTER_GUID,
                                TALMOR_LEVELDATA_FIRING_BLOCKED_SHOOTER_POSITION, uGerman, true,
                                TALMOR_LEVELDATA_FIRING_SHOOTER_BLUEPRINT, KELTO_GUID_UNREGISTERED, xEvent);
    Talmor_LevelData_WriteActor(rxStream, TALMOR_LEVELDATA_FIRING_FRIEND_GUID, TALMOR_LEVELDATA_FIRING_FRIEND_POSITION,
                                uGerman, true);
    Talmor_LevelData_WriteActor(rxStream, TALMOR_LEVELDATA_FIRING_RUSSIAN_GUID, TALMOR_LEVELDATA_FIRING_RUSSIAN_POSITION,
                                Talmor_ServerEntity_Squad_Infantry::uALLEGIANCE_RUSSIAN, true,
                                TALMOR_LEVELDATA_FIRING_RUSSIAN_BLUEPRINT);
    if (!bListsWereUp)
        Kelto_ClassifiedList_System::Shutdown();
}

#endif
