#ifndef TALMOR_BT_NODETYPES_H
#define TALMOR_BT_NODETYPES_H

// The game's behaviour-tree node types: its own actions, manager, decorators and
// conditions, and the framework types whose behaviour or parameters the game
// replaces. One table of parameter rows feeds the game's parameter hook, one table
// of behaviour rows (one per type and brain kind) feeds both game brains'
// factories. Every row is listed here; each node class fills its own row with its
// size and maker during static initialisation, where the class is defined. A row
// without a maker is not the game's yet: the parameter hook answers null for it and
// the brains hand the type to the framework.

#include <new>

#include "kelto/independent/chunksystem/kelto_chunk_versionedreader.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_types.h"
#include "project/vesk/behaviour/behaviourtypes/bt/vesk_bt_nodetypes.h"
#include "project/vesk/behaviour/vesk_behaviourparams.h"
#include "project/vesk/core/vesk_brain.h"

class Vesk_Behaviour;
class Vesk_BehaviourParams;

enum TALMOR_BT_NODE_TYPE : u32
{
    TALMOR_BT_TYPE_MOVEMENT = 5,
    TALMOR_BT_TYPE_GS2_ACTOR = 6,
    TALMOR_BT_TYPE_BTA_LOOK_AT = 104,
    TALMOR_BT_TYPE_BTA_PLAY_MOVE = 111,
    TALMOR_BT_TYPE_BTC_HAS_THREAT = 901,
    TALMOR_BT_TYPE_BTC_LOS_CHECK = 905,
    TALMOR_BT_TYPE_BTA_FIRE_WEAPON = 1002,
    TALMOR_BT_TYPE_BTA_RELOAD_WEAPON = 1003,
    TALMOR_BT_TYPE_BTA_CHANGE_WEAPON = 1006,
    TALMOR_BT_TYPE_BTA_CREATE_TACTICAL_ROUTE = 1009,
    TALMOR_BT_TYPE_BTA_INCREMENT_TACTICAL_ROUTE_INDEX = 1010,
    TALMOR_BT_TYPE_BTA_SET_KNOWLEDGE_STATE = 1011,
    TALMOR_BT_TYPE_BTA_THROW_GRENADE = 1012,
    TALMOR_BT_TYPE_BTA_FIND_POSITION_BEHIND_NODE = 1013,
    TALMOR_BT_TYPE_BTA_SELECT_EMERGE_POINT = 1014,
    TALMOR_BT_TYPE_BTA_GET_SQUAD_TARGETING_DATA = 1015,
    TALMOR_BT_TYPE_BTA_MOUNT_TURRET = 1016,
    TALMOR_BT_TYPE_BTA_DISMOUNT_TURRET = 1017,
    TALMOR_BT_TYPE_BTA_VEHICLE_MOVEMENT = 1018,
    TALMOR_BT_TYPE_BTA_PICKUP_INCAPACITATED_AI = 1019,
    TALMOR_BT_TYPE_BTA_DROP_INCAPACITATED_AI = 1020,
    TALMOR_BT_TYPE_BTA_RESUSCITATE_INCAPACITATED_AI = 1021,
    TALMOR_BT_TYPE_BTA_TANK_TURRET = 1022,
    TALMOR_BT_TYPE_BTA_PLAYER_POST_GS2 = 1023,
    TALMOR_BT_TYPE_BTA_TANK_MACHINE_GUN = 1024,
    TALMOR_BT_TYPE_BTA_SET_AT_SNIPER_POINT = 1025,
    TALMOR_BT_TYPE_BTA_LEAVE_SNIPER_POINT = 1026,
    TALMOR_BT_TYPE_BTA_PASSIVE_SNIPING = 1027,
    TALMOR_BT_TYPE_BTA_ALERT_SNIPING = 1028,
    TALMOR_BT_TYPE_BTA_PLAY_DIALOGUE = 1029,
    TALMOR_BT_TYPE_BTA_STRAFE = 1030,
    TALMOR_BT_TYPE_BTA_REACT_TO_GRENADE = 1031,
    TALMOR_BT_TYPE_BTA_SET_FIDGET_OVERRIDE = 1032,
    TALMOR_BT_TYPE_BTA_CAR_TURRET = 1033,
    TALMOR_BT_TYPE_BTA_ACTIVE_AVOIDANCE = 1034,
    TALMOR_BT_TYPE_BTA_STOP_MOVE = 1035,
    TALMOR_BT_TYPE_BTM_COVER = 2000,
    TALMOR_BT_TYPE_BTD_LOCK_RESCUE = 3000,
    TALMOR_BT_TYPE_BTD_ATTACH = 3001,
    TALMOR_BT_TYPE_BTD_MODIFY_TRAVERSAL = 3002,
    TALMOR_BT_TYPE_BTD_SET_FIDGET_OVERRIDE = 3003,
    TALMOR_BT_TYPE_BTC_SHOULD_USE_TACTICAL_NODE = 4001,
    TALMOR_BT_TYPE_BTC_IS_AT_EMERGE_POINT = 4002,
    TALMOR_BT_TYPE_BTC_CAN_HEAR = 4003,
    TALMOR_BT_TYPE_BTC_CAN_CHOOSE_POSITION = 4004,
};

// Which brain builds a behaviour row. Type 5 of the vehicle brain has a row per
// vehicle kind: the tank's movement and the one every other vehicle drives with.
enum TALMOR_BT_BRAIN : u32
{
    TALMOR_BT_BRAIN_ACTOR = 0,
    TALMOR_BT_BRAIN_VEHICLE = 1,
    TALMOR_BT_BRAIN_TANK_MOVEMENT = 2,
    TALMOR_BT_BRAIN_TRUCK_MOVEMENT = 3,
};

// The kinds of behaviour rows that are no tree node of the four families.
enum TALMOR_BT_KIND : u32
{
    TALMOR_BT_KIND_MOVEMENT = VESK_BEHAVIOUR_TYPE_MOVEMENT,
    TALMOR_BT_KIND_GS2_ACTOR = VESK_BEHAVIOUR_TYPE_GS2_ACTOR,
};

struct Talmor_BT_ParamsRow
{
    u32 m_uType;
    // VESK_BT_CATEGORY_ACTION, _MANAGER, _DECORATOR or _CONDITION.
    u32 m_uKind;
    const char* m_szEditorName;
    const char* m_szParamsClass;
    Vesk_BehaviourParams* (*m_pfnCreate)(u32 uParamsType, u32 uBehaviourType);
};

struct Talmor_BT_BehaviourRow
{
    u32 m_uType;
    // A VESK_BT_CATEGORY_ family or a TALMOR_BT_KIND.
    u32 m_uKind;
    u32 m_uBrain;
    const char* m_szClass;
    u32 m_uSize;
    Vesk_Behaviour* (*m_pfnCreateHere)(void* pMemory, Vesk_Brain* pxBrain);
};

class Talmor_BT_NodeTypes
{
public:
    typedef Vesk_Behaviour* (*BehaviourMaker)(void* pMemory, Vesk_Brain* pxBrain);
    typedef Vesk_BehaviourParams* (*ParamsMaker)(u32 uParamsType, u32 uBehaviourType);

    static u32 GetNumParamsRows();
    static const Talmor_BT_ParamsRow& GetParamsRow(u32 uIndex);
    static u32 GetNumBehaviourRows();
    static const Talmor_BT_BehaviourRow& GetBehaviourRow(u32 uIndex);
    // The row of a type, null for a type the game has no row of.
    static const Talmor_BT_ParamsRow* FindParams(u32 uType);
    static const Talmor_BT_BehaviourRow* FindBehaviour(u32 uType, u32 uBrain);

    // The game's parameter hook: a new object for a row whose class is linked in, else null.
    static Vesk_BehaviourParams* CreateParams(u32 uParamsType, u32 uBehaviourType);
    // The brains' factories. A row counts once its class is linked in: size 0, no name and
    // null for any other type, which the brain then hands to the framework.
    static u32 GetBehaviourSize(u32 uType, u32 uBrain);
    static const char* GetBehaviourName(u32 uType, u32 uBrain);
    static Vesk_Behaviour* CreateBehaviourHere(u32 uType, u32 uBrain, void* pMemory, Vesk_Brain* pxBrain);

    // A node class's half of its row; false (reported) for a type and brain the table lacks.
    static bool RegisterParams(u32 uType, ParamsMaker pfnParams);
    static bool RegisterBehaviour(u32 uType, u32 uBrain, u32 uSize, BehaviourMaker pfnBehaviour);
};

// Reads the version word of a game node block through the versioned field reader, whose
// limit is the oldest version the class still reads. A version outside oldest..newest is
// reported with the class's own text and refused: nothing more of the block can be read
// in step, so the caller answers false.
template <u32 uOldest>
bool Talmor_BT_ReadVersion(Kelto_Chunk_VersionedReader<uOldest>& rxReader, u32 uNewest, const char* szClass)
{
    if (rxReader.ReadVersion(uNewest, 0xFFFFFFFFu))
        return true;
    KELTO_ASSERTF(false, "%s::ReadFromChunkStream - unhandled chunk version (%u)", szClass, rxReader.GetVersion());
    return false;
}

// Fills the parameter half of a row, during static initialisation.
#define TALMOR_BT_REGISTER_PARAMS(uTYPE, PARAMS)                                                                    \
    namespace                                                                                                      \
    {                                                                                                              \
    const bool s_bTalmorParams_##PARAMS = Talmor_BT_NodeTypes::RegisterParams(                                     \
        uTYPE, [](u32 uParamsType, u32 uBehaviourType) -> Vesk_BehaviourParams* {                                  \
            return KELTO_NEW PARAMS(uParamsType, uBehaviourType);                                                  \
        });                                                                                                        \
    }

// Fills the behaviour half of a row for one brain kind, during static initialisation. The
// class is built in pooled memory with the brain (as BRAINCLASS) as its one argument; it
// must fit the brain's largest pool class.
#define TALMOR_BT_REGISTER_BEHAVIOUR(uTYPE, uBRAIN, BRAINCLASS, BEHAVIOUR)                                          \
    static_assert(sizeof(BEHAVIOUR) <= Vesk_Brain::uLARGE_BEHAVIOUR_SIZE,                                          \
                  #BEHAVIOUR " does not fit the brain's largest behaviour pool");                                  \
    namespace                                                                                                      \
    {                                                                                                              \
    const bool s_bTalmorBehaviour_##BEHAVIOUR##_##uBRAIN = Talmor_BT_NodeTypes::RegisterBehaviour(                 \
        uTYPE, uBRAIN, static_cast<u32>(sizeof(BEHAVIOUR)), [](void* pMemory, Vesk_Brain* pxBrain) -> Vesk_Behaviour* { \
            return Vesk_Behaviour::BuildHere<BEHAVIOUR>(pMemory, static_cast<BRAINCLASS*>(pxBrain));                                 \
        });                                                                                                        \
    }

#define TALMOR_BT_REGISTER_ACTOR_BEHAVIOUR(uTYPE, BEHAVIOUR)                                                        \
    TALMOR_BT_REGISTER_BEHAVIOUR(uTYPE, TALMOR_BT_BRAIN_ACTOR, Vesk_Project_Brain, BEHAVIOUR)
#define TALMOR_BT_REGISTER_VEHICLE_BEHAVIOUR(uTYPE, BEHAVIOUR)                                                      \
    TALMOR_BT_REGISTER_BEHAVIOUR(uTYPE, TALMOR_BT_BRAIN_VEHICLE, Talmor_Brain_Vehicle, BEHAVIOUR)

#endif
