#ifndef TALMOR_LEVELDATA_ACTIONTREES_H
#define TALMOR_LEVELDATA_ACTIONTREES_H

// The action-tree objects of the manager-tree level: object A's tree is a Serial of a
// Teleport To (a constant position and orientation), a Play Dialogue and a Play Sound
// Event (each a constant hash) and a True that keeps running; object B's tree is the
// same without the teleport and with hash 0 for the line and the event, so it sends
// neither. Included by the level writer once the manager trees' helpers exist.

#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_playdialogue.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_playsoundevent.h"
#include "project/vesk/behaviour/behaviourparamstypes/bt/actions/vesk_behaviourparams_bta_teleportto.h"

static const u32 TALMOR_LEVELDATA_ACTIONS_OBJECT_A_GUID = 8130;
static const u32 TALMOR_LEVELDATA_ACTIONS_OBJECT_B_GUID = 8131;
static const u32 TALMOR_LEVELDATA_ACTIONS_BLUEPRINT_TYPE = 0x51A78400u;
static const u32 TALMOR_LEVELDATA_ACTIONS_BLUEPRINT_A = 0x51A78401u;
static const u32 TALMOR_LEVELDATA_ACTIONS_BLUEPRINT_B = 0x51A78402u;
static const u32 TALMOR_LEVELDATA_ACTIONS_TREE_A = 0x51A78410u;
static const u32 TALMOR_LEVELDATA_ACTIONS_TREE_B = 0x51A78420u;
static const u32 TALMOR_LEVELDATA_ACTIONS_DIALOGUE = 0xD1A10601u;
// The dialogue event of that hash, which the level carries.
static const char* const TALMOR_LEVELDATA_ACTIONS_DIALOGUE_EVENT = "ActionTreeLine_bnchamu";
static const u32 TALMOR_LEVELDATA_ACTIONS_SOUND = 0x50DE0602u;
// On the ground, 6 m on from where object A starts, turned a quarter about y.
static const Kelto_Vector_3 TALMOR_LEVELDATA_ACTIONS_TARGET(38.0f, -0.5f, 36.0f);

// A "BLUE" chunk of one blueprint type whose blueprints each name a tree: (blueprint, tree key).
inline void Talmor_LevelData_WriteTreeBlueprints(Kelto_Chunk_Stream& rxStream, u32 uType,
                                                 std::initializer_list<std::pair<u32, u32>> axEntries)
{
    rxStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
    rxStream << (u32)3 << (s32)1 << uType << (s32)axEntries.size();
    for (const auto& xEntry : axEntries)
    {
        rxStream << xEntry.first << (u32)10 << xEntry.first << (u32)0 << (s32)1;
        rxStream << Vesk_Brain::uBEHAVIOUR_TREE_KEY_PARAMETER << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
                 << xEntry.second;
    }
    rxStream << (u32)0;
    rxStream.EndChunk();
}

inline void Talmor_LevelData_WriteActionBlueprints(Kelto_Chunk_Stream& rxStream)
{
    Talmor_LevelData_WriteTreeBlueprints(rxStream, TALMOR_LEVELDATA_ACTIONS_BLUEPRINT_TYPE,
                                         {{TALMOR_LEVELDATA_ACTIONS_BLUEPRINT_A, TALMOR_LEVELDATA_ACTIONS_TREE_A},
                                          {TALMOR_LEVELDATA_ACTIONS_BLUEPRINT_B, TALMOR_LEVELDATA_ACTIONS_TREE_B}});
}

// A Serial of the nodes given and a True that keeps running, which holds the Serial on its last child.
inline Vesk_BehaviourParams* Talmor_LevelData_ActionSerial(std::initializer_list<Vesk_BehaviourParams*> apxChildren)
{
    Vesk_BehaviourParams* pxSerial = Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTM_SERIAL, apxChildren);
    pxSerial->AddChild(Talmor_LevelData_ManagerKeepRunning());
    static_cast<Vesk_BehaviourParams_BTM_Serial*>(pxSerial)->SetExecutionMode(EXECUTE_UNTIL_FAILURE);
    return pxSerial;
}

inline Vesk_BehaviourParams* Talmor_LevelData_ActionDialogue(u32 uHash)
{
    auto* pxDialogue =
        static_cast<Vesk_BehaviourParams_BTA_PlayDialogue*>(Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTA_PLAY_DIALOGUE, {}));
    pxDialogue->m_xDialogue = Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(Kelto_Any_HashID(uHash)));
    return pxDialogue;
}

inline Vesk_BehaviourParams* Talmor_LevelData_ActionSound(u32 uHash)
{
    auto* pxSound =
        static_cast<Vesk_BehaviourParams_BTA_PlaySoundEvent*>(Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTA_PLAY_SOUND_EVENT, {}));
    pxSound->m_xSoundEvent = Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(Kelto_Any_HashID(uHash)));
    return pxSound;
}

inline void Talmor_LevelData_WriteActionTrees(Kelto_Chunk_Stream& rxStream)
{
    auto* pxTeleport =
        static_cast<Vesk_BehaviourParams_BTA_TeleportTo*>(Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTA_TELEPORT_TO, {}));
    pxTeleport->m_xPosition =
        Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(TALMOR_LEVELDATA_ACTIONS_TARGET));
    Kelto_Quat xQuarter;
    xQuarter.FromAxisAngle(Kelto_Maths::HalfPi, Kelto_Vector_3(0.0f, 1.0f, 0.0f));
    pxTeleport->m_xOrientation = Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(xQuarter));
    pxTeleport->m_bUseOrientation = true;
    Talmor_LevelData_WriteManagerTree(rxStream, TALMOR_LEVELDATA_ACTIONS_TREE_A,
                                      Talmor_LevelData_ActionSerial({pxTeleport,
                                                                     Talmor_LevelData_ActionDialogue(TALMOR_LEVELDATA_ACTIONS_DIALOGUE),
                                                                     Talmor_LevelData_ActionSound(TALMOR_LEVELDATA_ACTIONS_SOUND)}),
                                      [] {});
    Talmor_LevelData_WriteManagerTree(
        rxStream, TALMOR_LEVELDATA_ACTIONS_TREE_B,
        Talmor_LevelData_ActionSerial({Talmor_LevelData_ActionDialogue(0), Talmor_LevelData_ActionSound(0)}), [] {});
}

// An active physics object with a brain whose blueprint (of the type given) names its tree.
class Talmor_LevelData_ActionObject : public Talmor_LevelData_Crate
{
public:
    Talmor_LevelData_ActionObject(u32 uGuid, const Kelto_Vector_3& xPosition, u32 uBlueprint,
                                  u32 uBlueprintType = TALMOR_LEVELDATA_ACTIONS_BLUEPRINT_TYPE)
        : Kelto_Entity_Server(KeltoEntityClass_PhysicsObject, uGuid),
          Kelto_ServerEntity_PhysicalObject(KeltoEntityClass_PhysicsObject, uGuid, false),
          Talmor_LevelData_Crate(uGuid, xPosition, 0)
    {
        SetMaxHealth(10.0f);
        SetHealth(10.0f);
        SetBlueprintTypeHash(uBlueprintType);
        SetBlueprintHash(uBlueprint);
        Talmor_LevelData_PlaceActive(*this);
        CreateAndInitialiseBrain();
    }
};

inline void Talmor_LevelData_WriteActionObjects(Kelto_Chunk_Stream& rxStream)
{
    const bool bListsWereUp = Kelto_ClassifiedList_System::IsInitialised();
    if (!bListsWereUp)
        Kelto_ClassifiedList_System::Initialise();
    Talmor_LevelData_WriteEntity(rxStream, new Talmor_LevelData_ActionObject(TALMOR_LEVELDATA_ACTIONS_OBJECT_A_GUID,
                                                                             Kelto_Vector_3(38.0f, -0.5f, 30.0f),
                                                                             TALMOR_LEVELDATA_ACTIONS_BLUEPRINT_A));
    Talmor_LevelData_WriteEntity(rxStream, new Talmor_LevelData_ActionObject(TALMOR_LEVELDATA_ACTIONS_OBJECT_B_GUID,
                                                                             Kelto_Vector_3(42.0f, -0.5f, 30.0f),
                                                                             TALMOR_LEVELDATA_ACTIONS_BLUEPRINT_B));
    if (!bListsWereUp)
        Kelto_ClassifiedList_System::Shutdown();
}

#endif
