#ifndef VESK_BT_NODETYPES_H
#define VESK_BT_NODETYPES_H

// The framework's behaviour-tree node types: every type ID with its category,
// display name and behaviour class, and, once a node's files are linked in,
// the functions that make its behaviour and its parameters. One table feeds
// both factories, the brain's behaviour classes and the parameter factory;
// each node class fills its row during static initialisation.

#include <new>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_types.h"

class Vesk_Behaviour;
class Vesk_BehaviourParams;
class Vesk_Brain;
struct Vesk_BehaviourClass;

// What every tree node, and each category's base, answers to IsBaseOrDerivativeOf.
enum VESK_BT_CATEGORY : u32
{
    VESK_BT_CATEGORY_TREE_NODE = 99,
    VESK_BT_CATEGORY_ACTION = 100,
    VESK_BT_CATEGORY_MANAGER = 700,
    VESK_BT_CATEGORY_DECORATOR = 800,
    VESK_BT_CATEGORY_CONDITION = 900,
};

// The actions that walk their owner through a movement child (type 5), or step it in place.
enum VESK_BT_MOVEMENT_ACTION_TYPE : u32
{
    VESK_BT_TYPE_BTA_USE_GUARD_ZONE = 101,
    VESK_BT_TYPE_BTA_FOLLOW_ACTOR = 102,
    VESK_BT_TYPE_BTA_WANDER = 105,
    VESK_BT_TYPE_BTA_MOVE_TO = 107,
    VESK_BT_TYPE_BTA_MOVE_AWAY_FROM = 117,
    VESK_BT_TYPE_BTA_USE_COVERPOINT = 118,
};

enum VESK_BT_NODE_TYPE : u32
{
    VESK_BT_TYPE_BTA_IDLE = 103,
    VESK_BT_TYPE_BTA_LOOK_AT = 104,
    VESK_BT_TYPE_BTA_USE_GS2 = 106,
    VESK_BT_TYPE_BTA_PLAY_ANIM = 108,
    VESK_BT_TYPE_BTA_SET_VARIABLE = 110,
    VESK_BT_TYPE_BTA_PLAY_MOVE = 111,
    VESK_BT_TYPE_BTA_TURN_TO = 112,
    VESK_BT_TYPE_BTA_PLAY_DIALOGUE = 113,
    VESK_BT_TYPE_BTA_LEAVE_GS2_NODE = 114,
    VESK_BT_TYPE_BTA_EXIT_GAMESCENE = 115,
    VESK_BT_TYPE_BTA_DBG_OUTPUT_TO_LOG = 116,
    VESK_BT_TYPE_BTA_DBG_OUTPUT_TO_ACTOR = 119,
    VESK_BT_TYPE_BTA_DBG_BREAKPOINT = 120,
    VESK_BT_TYPE_BTA_EXPR_SET_VARIABLE = 121,
    VESK_BT_TYPE_BTA_PLAY_SOUND_EVENT = 122,
    VESK_BT_TYPE_BTA_TELEPORT_TO = 123,
    VESK_BT_TYPE_BTM_SERIAL = 701,
    VESK_BT_TYPE_BTM_PROBABILITY = 702,
    VESK_BT_TYPE_BTM_PARALLEL = 703,
    VESK_BT_TYPE_BTM_CONTINUOUS = 704,
    VESK_BT_TYPE_BTM_REFERENCE = 705,
    VESK_BT_TYPE_BTM_SENTINEL = 706,
    VESK_BT_TYPE_BTD_TIMER = 801,
    VESK_BT_TYPE_BTD_LOOP = 802,
    VESK_BT_TYPE_BTD_ALWAYS_FAIL = 803,
    VESK_BT_TYPE_BTD_ALWAYS_SUCCEED = 804,
    VESK_BT_TYPE_BTD_BLACKBOARD = 805,
    VESK_BT_TYPE_BTD_LOCK_NODE = 806,
    VESK_BT_TYPE_BTD_DBG_OUTPUT_TO_LOG = 807,
    VESK_BT_TYPE_BTD_TIMER_FILTER = 808,
    VESK_BT_TYPE_BTD_SEND_MESSAGES = 809,
    VESK_BT_TYPE_BTD_SET_VARIABLE = 810,
    VESK_BT_TYPE_BTD_MODIFY_PATH_FIND = 811,
    VESK_BT_TYPE_BTD_SPEED = 812,
    VESK_BT_TYPE_BTD_STOPWATCH = 813,
    VESK_BT_TYPE_BTD_DBG_OUTPUT_TO_ACTOR = 814,
    VESK_BT_TYPE_BTD_DBG_BREAKPOINT = 815,
    VESK_BT_TYPE_BTD_EXPR_SET_VARIABLE = 816,
    VESK_BT_TYPE_BTC_HAS_THREAT = 901,
    VESK_BT_TYPE_BTC_HEALTH_CHECK = 903,
    VESK_BT_TYPE_BTC_RANGE_CHECK = 904,
    VESK_BT_TYPE_BTC_LOS_CHECK = 905,
    VESK_BT_TYPE_BTC_CONDITION = 907,
    VESK_BT_TYPE_BTC_AND = 908,
    VESK_BT_TYPE_BTC_OR = 909,
    VESK_BT_TYPE_BTC_PLAYING_MOVE = 910,
    VESK_BT_TYPE_BTC_CAN_SEE = 911,
    VESK_BT_TYPE_BTC_PROVIDES_COVER_FROM = 912,
    VESK_BT_TYPE_BTC_ORIENTATION_CHECK = 913,
    VESK_BT_TYPE_BTC_CAN_PLAY_MOVE = 914,
    VESK_BT_TYPE_BTC_NOT = 915,
    VESK_BT_TYPE_BTC_TRUE = 916,
    VESK_BT_TYPE_BTC_FALSE = 917,
    VESK_BT_TYPE_BTC_LOOK_DIRECTION_CHECK = 918,
    VESK_BT_TYPE_BTC_EXPR_CONDITION = 920,
    VESK_BT_TYPE_BTC_LOF_CHECK = 921,
    VESK_BT_TYPE_BTC_PHYSICS_CHECK = 922,
    VESK_BT_TYPE_BTC_WAYPOINT_ZONE_CHECK = 923,
};

// The prediction managers choose children by.
enum VESK_EVAL : s32
{
    VESK_EVAL_FAIL = 0,
    VESK_EVAL_PASS = 1,
    VESK_EVAL_RUN = 2,
};

// Why a condition is tested.
enum VESK_TEST_REASON : s32
{
    VESK_TEST_REASON_EVALUATE = 0,
    VESK_TEST_REASON_START = 1,
    VESK_TEST_REASON_UPDATE = 2,
};

enum VESK_BTM_EXECUTION_POLICY : s32
{
    EXECUTE_ONE = 0,
    EXECUTE_UNTIL_FAILURE = 1,
    EXECUTE_UNTIL_SUCCESS = 2,
    EXECUTE_ALL = 3,
    EXECUTE_CONTINUOUSLY = 4,
};

struct Vesk_BT_NodeType
{
    u32 m_uType;
    u32 m_uCategory;
    const char* m_szDisplayName;
    const char* m_szParamsClass;
    // Null while the node's class is not linked in: both factories refuse the type.
    Vesk_BehaviourParams* (*m_pfnCreateParams)(u32 uParamsType, u32 uBehaviourType);
};

class Vesk_BT_NodeTypes
{
public:
    typedef Vesk_Behaviour* (*BehaviourMaker)(void* pMemory, Vesk_Brain* pxBrain);
    typedef Vesk_BehaviourParams* (*ParamsMaker)(u32 uParamsType, u32 uBehaviourType);

    static u32 GetNumTypes();
    static const Vesk_BT_NodeType& GetType(u32 uIndex);
    // The row of a framework type, null for any other number.
    static const Vesk_BT_NodeType* Find(u32 uType);
    static const char* GetExecutionPolicyName(s32 iPolicy);

    // The parameter factory's framework answer: null for a type without a linked class.
    static Vesk_BehaviourParams* CreateParams(u32 uParamsType, u32 uBehaviourType);
    // Hands the table to the brain's behaviour factory and to the parameter factory; done
    // during static initialisation, again by whoever replaced either.
    static void Install();

    // A node class's row: its behaviour's size and maker, its parameters' maker.
    static bool Register(u32 uType, u32 uBehaviourSize, BehaviourMaker pfnBehaviour, ParamsMaker pfnParams);
};

class Kelto_Chunk_Stream;
// Reads the block version of a node class whose newest is uNewest; any later one is
// reported as the class's unhandled version and refused (false): nothing more of the
// block may be read.
bool Vesk_BT_ReadVersion(Kelto_Chunk_Stream& xStream, u32 uNewest, const char* szClass, u32& ruVersion);

// Fills the row of a node type with its two classes, during static initialisation.
#define VESK_BT_REGISTER_NODE(uTYPE, BEHAVIOUR, PARAMS)                                                              \
    namespace                                                                                                      \
    {                                                                                                              \
    const bool s_bRegistered_##BEHAVIOUR = Vesk_BT_NodeTypes::Register(                                            \
        uTYPE, static_cast<u32>(sizeof(BEHAVIOUR)),                                                                \
        [](void* pMemory, Vesk_Brain* pxBrain) -> Vesk_Behaviour* { return Vesk_Behaviour::BuildHere<BEHAVIOUR>(pMemory, uTYPE, pxBrain); }, \
        [](u32 uParamsType, u32 uBehaviourType) -> Vesk_BehaviourParams* {                                         \
            return KELTO_NEW PARAMS(uParamsType, uBehaviourType);                                                  \
        });                                                                                                        \
    }

#endif
