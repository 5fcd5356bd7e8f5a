/*
 * Holds the fixed list of framework node types and connects it to the parameter factory and to the
 * brain. Two tables with matching rows carry the data: one describes each type and makes its
 * parameters, the other gives the brain the behaviour's class name, size and maker. Register fills
 * in the sizes and makers for a type in both tables at once, using the one index that IndexOf
 * finds. Install hands the factory and the class table over during static initialisation.
 * Vesk_BT_ReadVersion stands apart from the tables and checks the version at the head of a node's
 * saved data.
 */
#include "project/vesk/behaviour/behaviourtypes/bt/vesk_bt_nodetypes.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "project/vesk/behaviour/vesk_behaviourparams.h"
#include "project/vesk/core/vesk_brain.h"

namespace
{
// Rows without a class stay empty until the node's own files are built; the behaviour
// class names are what the brain's size and allocation listings print.
constinit Vesk_BT_NodeType s_axNodeTypes[] = {
    // The game-scene parameter records: the trees of game-scene nodes, links and attractors use them.
    {2, 0, "GS2 Node", "Vesk_BehaviourParams_GS2Node", nullptr},
    {3, 0, "GS2 Spline", "Vesk_BehaviourParams_GS2Spline", nullptr},
    {4, 0, "GS2 Attractor En-Route", "Vesk_BehaviourParams_GS2AttractorEnRoute", nullptr},
    // The movement is no tree node: trees reach it through their movement actions, and it takes no parameters.
    {5, 0, "Movement", "", nullptr},
    // Nor is the game-scene actor: actions, the link traverser and start nodes make it. The children's
    // common base (10) is only ever a type answer, never built.
    {6, 0, "GS2 Actor", "", nullptr},
    // The behaviours the three game-scene records build: only trees of nodes, links and attractors make them.
    {7, 0, "GS2 Node Behaviour", "", nullptr},
    {8, 0, "GS2 Spline Behaviour", "", nullptr},
    {9, 0, "GS2 Attractor En-Route Behaviour", "", nullptr},
    {10, 0, "GS2 Child", "", nullptr},
    {101, VESK_BT_CATEGORY_ACTION, "Use Guard Zone", "Vesk_BehaviourParams_BTA_UseGuardZone", nullptr},
    {102, VESK_BT_CATEGORY_ACTION, "Follow Object", "Vesk_BehaviourParams_BTA_FollowActor", nullptr},
    {103, VESK_BT_CATEGORY_ACTION, "Idle", "Vesk_BehaviourParams_BTA_Idle", nullptr},
    {104, VESK_BT_CATEGORY_ACTION, "Look At", "Vesk_BehaviourParams_BTA_LookAt", nullptr},
    {105, VESK_BT_CATEGORY_ACTION, "Wander", "Vesk_BehaviourParams_BTA_Wander", nullptr},
    {106, VESK_BT_CATEGORY_ACTION, "Use GS2", "Vesk_BehaviourParams_BTA_UseGS2", nullptr},
    {107, VESK_BT_CATEGORY_ACTION, "Move To", "Vesk_BehaviourParams_BTA_MoveTo", nullptr},
    {108, VESK_BT_CATEGORY_ACTION, "Play Anim", "Vesk_BehaviourParams_BTA_PlayAnim", nullptr},
    {109, VESK_BT_CATEGORY_ACTION, "Choose Object", "Vesk_BehaviourParams_BTA_ChooseNode", nullptr},
    {110, VESK_BT_CATEGORY_ACTION, "Set Variable", "Vesk_BehaviourParams_BTA_SetVariable", nullptr},
    {111, VESK_BT_CATEGORY_ACTION, "Play Move", "Vesk_BehaviourParams_BTA_PlayMove", nullptr},
    {112, VESK_BT_CATEGORY_ACTION, "Turn To", "Vesk_BehaviourParams_BTA_TurnTo", nullptr},
    {113, VESK_BT_CATEGORY_ACTION, "Play Dialogue", "Vesk_BehaviourParams_BTA_PlayDialogue", nullptr},
    {114, VESK_BT_CATEGORY_ACTION, "GS2 Leave Node", "Vesk_BehaviourParams_BTA_LeaveGS2Node", nullptr},
    {115, VESK_BT_CATEGORY_ACTION, "GS2 Exit Gamescene", "Vesk_BehaviourParams_BTA_ExitGamescene", nullptr},
    {116, VESK_BT_CATEGORY_ACTION, "Dbg - Output To Log", "Vesk_BehaviourParams_BTA_Dbg_OutputToLog", nullptr},
    {117, VESK_BT_CATEGORY_ACTION, "Move Away From", "Vesk_BehaviourParams_BTA_MoveAwayFrom", nullptr},
    {118, VESK_BT_CATEGORY_ACTION, "Use Coverpoint", "Vesk_BehaviourParams_BTA_UseCoverpoint", nullptr},
    {119, VESK_BT_CATEGORY_ACTION, "Dbg - Output To Actor", "Vesk_BehaviourParams_BTA_Dbg_OutputToActor", nullptr},
    {120, VESK_BT_CATEGORY_ACTION, "Dbg - Breakpoint", "Vesk_BehaviourParams_BTA_Dbg_Breakpoint", nullptr},
    {121, VESK_BT_CATEGORY_ACTION, "Expr. Set Variable", "Vesk_BehaviourParams_BTA_ExprSetVariable", nullptr},
    {122, VESK_BT_CATEGORY_ACTION, "Play Sound Event", "Vesk_BehaviourParams_BTA_PlaySoundEvent", nullptr},
    {123, VESK_BT_CATEGORY_ACTION, "Teleport To", "Vesk_BehaviourParams_BTA_TeleportTo", nullptr},
    {701, VESK_BT_CATEGORY_MANAGER, "Serial", "Vesk_BehaviourParams_BTM_Serial", nullptr},
    {702, VESK_BT_CATEGORY_MANAGER, "Probability", "Vesk_BehaviourParams_BTM_Probability", nullptr},
    {703, VESK_BT_CATEGORY_MANAGER, "Parallel", "Vesk_BehaviourParams_BTM_Parallel", nullptr},
    {704, VESK_BT_CATEGORY_MANAGER, "Continuous", "Vesk_BehaviourParams_BTM_Continuous", nullptr},
    {705, VESK_BT_CATEGORY_MANAGER, "Reference", "Vesk_BehaviourParams_BTM_Reference", nullptr},
    {706, VESK_BT_CATEGORY_MANAGER, "Sentinel", "Vesk_BehaviourParams_BTM_Sentinel", nullptr},
    {801, VESK_BT_CATEGORY_DECORATOR, "Timer", "Vesk_BehaviourParams_BTD_Timer", nullptr},
    {802, VESK_BT_CATEGORY_DECORATOR, "Loop", "Vesk_BehaviourParams_BTD_Loop", nullptr},
    {803, VESK_BT_CATEGORY_DECORATOR, "Always Fail", "Vesk_BehaviourParams_BTD_AlwaysFail", nullptr},
    {804, VESK_BT_CATEGORY_DECORATOR, "Always Succeed", "Vesk_BehaviourParams_BTD_AlwaysSucceed", nullptr},
    {805, VESK_BT_CATEGORY_DECORATOR, "Blackboard", "Vesk_BehaviourParams_BTD_Blackboard", nullptr},
    {806, VESK_BT_CATEGORY_DECORATOR, "Lock Node", "Vesk_BehaviourParams_BTD_LockNode", nullptr},
    {807, VESK_BT_CATEGORY_DECORATOR, "Dbg - Output To Log", "Vesk_BehaviourParams_BTD_Dbg_OutputToLog", nullptr},
    {808, VESK_BT_CATEGORY_DECORATOR, "Timer Filter", "Vesk_BehaviourParams_BTD_TimerFilter", nullptr},
    {809, VESK_BT_CATEGORY_DECORATOR, "Send Messages", "Vesk_BehaviourParams_BTD_SendMessages", nullptr},
    {810, VESK_BT_CATEGORY_DECORATOR, "Set Variable", "Vesk_BehaviourParams_BTD_SetVariable", nullptr},
    {811, VESK_BT_CATEGORY_DECORATOR, "Modify Path Find", "Vesk_BehaviourParams_BTD_ModifyPathFind", nullptr},
    {812, VESK_BT_CATEGORY_DECORATOR, "Movement Speed", "Vesk_BehaviourParams_BTD_Speed", nullptr},
    {813, VESK_BT_CATEGORY_DECORATOR, "Stopwatch", "Vesk_BehaviourParams_BTD_Stopwatch", nullptr},
    {814, VESK_BT_CATEGORY_DECORATOR, "Dbg - Output To Actor", "Vesk_BehaviourParams_BTD_Dbg_OutputToActor", nullptr},
    {815, VESK_BT_CATEGORY_DECORATOR, "Dbg - Breakpoint", "Vesk_BehaviourParams_BTD_Dbg_Breakpoint", nullptr},
    {816, VESK_BT_CATEGORY_DECORATOR, "Expr. Set Variable", "Vesk_BehaviourParams_BTD_ExprSetVariable", nullptr},
    {901, VESK_BT_CATEGORY_CONDITION, "Has Threat", "Vesk_BehaviourParams_BTC_HasThreat", nullptr},
    {903, VESK_BT_CATEGORY_CONDITION, "Health Check", "Vesk_BehaviourParams_BTC_HealthCheck", nullptr},
    {904, VESK_BT_CATEGORY_CONDITION, "Range Check", "Vesk_BehaviourParams_BTC_RangeCheck", nullptr},
    {905, VESK_BT_CATEGORY_CONDITION, "LOS Check", "Vesk_BehaviourParams_BTC_LOSCheck", nullptr},
    {906, VESK_BT_CATEGORY_CONDITION, "Can Pathfind Between", "Vesk_BehaviourParams_BTC_CanPathfindBetween", nullptr},
    {907, VESK_BT_CATEGORY_CONDITION, "Condition", "Vesk_BehaviourParams_BTC_Condition", nullptr},
    {908, VESK_BT_CATEGORY_CONDITION, "AND", "Vesk_BehaviourParams_BTC_AND", nullptr},
    {909, VESK_BT_CATEGORY_CONDITION, "OR", "Vesk_BehaviourParams_BTC_OR", nullptr},
    {910, VESK_BT_CATEGORY_CONDITION, "Playing Move", "Vesk_BehaviourParams_BTC_PlayingMove", nullptr},
    {911, VESK_BT_CATEGORY_CONDITION, "Can See", "Vesk_BehaviourParams_BTC_CanSee", nullptr},
    {912, VESK_BT_CATEGORY_CONDITION, "Provides Cover From", "Vesk_BehaviourParams_BTC_ProvidesCoverFrom", nullptr},
    {913, VESK_BT_CATEGORY_CONDITION, "Orientation Check", "Vesk_BehaviourParams_BTC_OrientationCheck", nullptr},
    {914, VESK_BT_CATEGORY_CONDITION, "Can Play Move", "Vesk_BehaviourParams_BTC_CanPlayMove", nullptr},
    {915, VESK_BT_CATEGORY_CONDITION, "NOT", "Vesk_BehaviourParams_BTC_NOT", nullptr},
    {916, VESK_BT_CATEGORY_CONDITION, "True", "Vesk_BehaviourParams_BTC_True", nullptr},
    {917, VESK_BT_CATEGORY_CONDITION, "False", "Vesk_BehaviourParams_BTC_False", nullptr},
    {918, VESK_BT_CATEGORY_CONDITION, "Look Direction Check", "Vesk_BehaviourParams_BTC_LookDirectionCheck", nullptr},
    {919, VESK_BT_CATEGORY_CONDITION, "Can Choose Object", "Vesk_BehaviourParams_BTC_CanChooseNode", nullptr},
    {920, VESK_BT_CATEGORY_CONDITION, "Expr. Condition", "Vesk_BehaviourParams_BTC_ExprCondition", nullptr},
    {921, VESK_BT_CATEGORY_CONDITION, "Line-Of-Fire Check", "Vesk_BehaviourParams_BTC_LOFCheck", nullptr},
    {922, VESK_BT_CATEGORY_CONDITION, "Physics Check", "Vesk_BehaviourParams_BTC_PhysicsCheck", nullptr},
    {923, VESK_BT_CATEGORY_CONDITION, "Waypoint Zone Check", "Vesk_BehaviourParams_BTC_WaypointZoneCheck", nullptr},
};

// The same rows in the brain's form, in the same order.
constinit Vesk_BehaviourClass s_axBehaviourClasses[] = {
    {2, "", 0, nullptr},
    {3, "", 0, nullptr},
    {4, "", 0, nullptr},
    {5, "Vesk_Behaviour_Movement_Traversal<>", 0, nullptr},
    {6, "Vesk_Behaviour_GS2Actor", 0, nullptr},
    {7, "Vesk_Behaviour_GS2Node", 0, nullptr},
    {8, "Vesk_Behaviour_GS2Spline", 0, nullptr},
    {9, "Vesk_Behaviour_GS2AttractorEnRoute", 0, nullptr},
    {10, "Vesk_Behaviour_GS2Child", 0, nullptr},
    {101, "Vesk_Behaviour_BTA_UseGuardZone", 0, nullptr},
    {102, "Vesk_Behaviour_BTA_FollowActor", 0, nullptr},
    {103, "Vesk_Behaviour_BTA_Idle", 0, nullptr},
    {104, "Vesk_Behaviour_BTA_LookAt", 0, nullptr},
    {105, "Vesk_Behaviour_BTA_Wander", 0, nullptr},
    {106, "Vesk_Behaviour_BTA_UseGS2", 0, nullptr},
    {107, "Vesk_Behaviour_BTA_MoveTo", 0, nullptr},
    {108, "Vesk_Behaviour_BTA_PlayAnim", 0, nullptr},
    {109, "Vesk_Behaviour_BTA_ChooseNode", 0, nullptr},
    {110, "Vesk_Behaviour_BTA_SetVariable", 0, nullptr},
    {111, "Vesk_Behaviour_BTA_PlayMove", 0, nullptr},
    {112, "Vesk_Behaviour_BTA_TurnTo", 0, nullptr},
    {113, "Vesk_Behaviour_BTA_PlayDialogue", 0, nullptr},
    {114, "Vesk_Behaviour_BTA_LeaveGS2Node", 0, nullptr},
    {115, "Vesk_Behaviour_BTA_ExitGamescene", 0, nullptr},
    {116, "Vesk_Behaviour_BTA_Dbg_OutputToLog", 0, nullptr},
    {117, "Vesk_Behaviour_BTA_MoveAwayFrom", 0, nullptr},
    {118, "Vesk_Behaviour_BTA_UseCoverpoint", 0, nullptr},
    {119, "Vesk_Behaviour_BTA_Dbg_OutputToActor", 0, nullptr},
    {120, "Vesk_Behaviour_BTA_Dbg_Breakpoint", 0, nullptr},
    {121, "Vesk_Behaviour_BTA_ExprSetVariable", 0, nullptr},
    {122, "Vesk_Behaviour_BTA_PlaySoundEvent", 0, nullptr},
    {123, "Vesk_Behaviour_BTA_TeleportTo", 0, nullptr},
    {701, "Vesk_Behaviour_BTM_Serial", 0, nullptr},
    {702, "Vesk_Behaviour_BTM_Probability", 0, nullptr},
    {703, "Vesk_Behaviour_BTM_Parallel", 0, nullptr},
    {704, "Vesk_Behaviour_BTM_Continuous", 0, nullptr},
    {705, "Vesk_Behaviour_BTM_Reference", 0, nullptr},
    {706, "Vesk_Behaviour_BTM_Sentinel", 0, nullptr},
    {801, "Vesk_Behaviour_BTD_Timer", 0, nullptr},
    {802, "Vesk_Behaviour_BTD_Loop", 0, nullptr},
    {803, "Vesk_Behaviour_BTD_AlwaysFail", 0, nullptr},
    {804, "Vesk_Behaviour_BTD_AlwaysSucceed", 0, nullptr},
    {805, "Vesk_Behaviour_BTD_Blackboard", 0, nullptr},
    {806, "Vesk_Behaviour_BTD_LockNode", 0, nullptr},
    {807, "Vesk_Behaviour_BTD_Dbg_OutputToLog", 0, nullptr},
    {808, "Vesk_Behaviour_BTD_TimerFilter", 0, nullptr},
    {809, "Vesk_Behaviour_BTD_SendMessages", 0, nullptr},
    {810, "Vesk_Behaviour_BTD_SetVariable", 0, nullptr},
    {811, "Vesk_Behaviour_BTD_ModifyPathFind", 0, nullptr},
    {812, "Vesk_Behaviour_BTD_Speed", 0, nullptr},
    {813, "Vesk_Behaviour_BTD_Stopwatch", 0, nullptr},
    {814, "Vesk_Behaviour_BTD_Dbg_OutputToActor", 0, nullptr},
    {815, "Vesk_Behaviour_BTD_Dbg_Breakpoint", 0, nullptr},
    {816, "Vesk_Behaviour_BTD_ExprSetVariable", 0, nullptr},
    {901, "Vesk_Behaviour_BTC_HasThreat", 0, nullptr},
    {903, "Vesk_Behaviour_BTC_HealthCheck", 0, nullptr},
    {904, "Vesk_Behaviour_BTC_RangeCheck", 0, nullptr},
    {905, "Vesk_Behaviour_BTC_LOSCheck", 0, nullptr},
    {906, "Vesk_Behaviour_BTC_CanPathfindBetween", 0, nullptr},
    {907, "Vesk_Behaviour_BTC_Condition", 0, nullptr},
    {908, "Vesk_Behaviour_BTC_AND", 0, nullptr},
    {909, "Vesk_Behaviour_BTC_OR", 0, nullptr},
    {910, "Vesk_Behaviour_BTC_PlayingMove", 0, nullptr},
    {911, "Vesk_Behaviour_BTC_CanSee", 0, nullptr},
    {912, "Vesk_Behaviour_BTC_ProvidesCoverFrom", 0, nullptr},
    {913, "Vesk_Behaviour_BTC_OrientationCheck", 0, nullptr},
    {914, "Vesk_Behaviour_BTC_CanPlayMove", 0, nullptr},
    {915, "Vesk_Behaviour_BTC_NOT", 0, nullptr},
    {916, "Vesk_Behaviour_BTC_True", 0, nullptr},
    {917, "Vesk_Behaviour_BTC_False", 0, nullptr},
    {918, "Vesk_Behaviour_BTC_LookDirectionCheck", 0, nullptr},
    {919, "Vesk_Behaviour_BTC_CanChooseNode", 0, nullptr},
    {920, "Vesk_Behaviour_BTC_ExprCondition", 0, nullptr},
    {921, "Vesk_Behaviour_BTC_LOFCheck", 0, nullptr},
    {922, "Vesk_Behaviour_BTC_PhysicsCheck", 0, nullptr},
    {923, "Vesk_Behaviour_BTC_WaypointZoneCheck", 0, nullptr},
};

// Counted from the table, so a new row needs no number changed: 9 rows for types 2 to 10, 23
// actions, 6 managers, 16 decorators and 22 conditions make 76.
constexpr u32 uNUM_TYPES = sizeof(s_axNodeTypes) / sizeof(s_axNodeTypes[0]);
// Compares the row counts only. That row n means the same type in both tables has to be kept by
// hand, as Register writes to both with one index; a new type must go in at the same place in
// each.
static_assert(uNUM_TYPES == sizeof(s_axBehaviourClasses) / sizeof(s_axBehaviourClasses[0]),
              "one behaviour class row per node type");

// Turns a type number into its row, which is valid for both tables. The numbers have gaps (123 is
// followed by 701, and there is no 902), so a type can't serve as an index itself: 706 is in row
// 37, and 901 and 903 are neighbours in rows 54 and 55.
s32 IndexOf(u32 uType)
{
    // A plain scan that doesn't depend on the rows being sorted. If a type were listed twice, the
    // first row would win and the second would never be found.
    for (u32 u = 0; u < uNUM_TYPES; ++u)
        if (s_axNodeTypes[u].m_uType == uType)
            return static_cast<s32>(u);
    // Signed result so that a miss can be told from row 0, which is a real type; callers must test
    // for it before indexing.
    return -1;
}

// The comma expression calls Install for its effect and then yields true, so the hand-over happens
// while this file's statics are initialised. The tables are constinit and so hold their rows
// before any such code runs, in this file or another; a Register call from another file's static
// initialiser finds them ready, whichever file comes first.
const bool s_bInstalled = (Vesk_BT_NodeTypes::Install(), true);
} // namespace

// The upper bound for walking the list with GetType; valid indices are 0 to one less than this.
u32 Vesk_BT_NodeTypes::GetNumTypes() { return uNUM_TYPES; }

// Takes a row index, not a type number: GetType(5) gives the row of type 7. An index past the end
// gives row 0, so the reference is valid for any input, but a caller can't tell such a miss from a
// real request for row 0. Use Find to look a type up.
const Vesk_BT_NodeType& Vesk_BT_NodeTypes::GetType(u32 uIndex) { return s_axNodeTypes[uIndex < uNUM_TYPES ? uIndex : 0]; }

// Looks up by type number and reports a miss as null, unlike GetType.
const Vesk_BT_NodeType* Vesk_BT_NodeTypes::Find(u32 uType)
{
    const s32 iIndex = IndexOf(uType);
    // Points into the table itself, so it stays valid for the whole run and shows a maker that
    // Register stores later.
    return iIndex < 0 ? nullptr : &s_axNodeTypes[iIndex];
}

// Takes a plain s32, so numbers outside the policies can be passed.
const char* Vesk_BT_NodeTypes::GetExecutionPolicyName(s32 iPolicy)
{
    switch (iPolicy)
    {
    case EXECUTE_ONE: return "Execute One";
    case EXECUTE_UNTIL_FAILURE: return "Execute Until Failure";
    case EXECUTE_UNTIL_SUCCESS: return "Execute Until Success";
    case EXECUTE_ALL: return "Execute All";
    case EXECUTE_CONTINUOUSLY: return "Execute Continuously";
    // An empty string rather than null, so the result can be printed or compared without a test.
    default: return "";
    }
}

// The factory given to Vesk_BehaviourParams by Install. The parameter type alone picks the row;
// the behaviour type is only passed on to the maker and is not checked against the list here.
Vesk_BehaviourParams* Vesk_BT_NodeTypes::CreateParams(u32 uParamsType, u32 uBehaviourType)
{
    const Vesk_BT_NodeType* pxType = Find(uParamsType);
    // Null has two causes: a number that is not in the list, such as 902, or a listed type whose
    // maker is null. All rows start without a maker, so the second case holds until Register has
    // run for that type. Callers must be ready for null either way.
    return pxType && pxType->m_pfnCreateParams ? pxType->m_pfnCreateParams(uParamsType, uBehaviourType) : nullptr;
}

// Sets the same factory and table each time, so a further call after the one made by the static
// initialiser passes on nothing new.
void Vesk_BT_NodeTypes::Install()
{
    (void)s_bInstalled;
    Vesk_BehaviourParams::SetFrameworkFactory(&Vesk_BT_NodeTypes::CreateParams);
    // The count goes along because the table is passed as a pointer and has no end marker.
    Vesk_Brain::SetFrameworkBehaviourClasses(s_axBehaviourClasses, uNUM_TYPES);
}

// Gives one listed type its makers and behaviour size. It can't add a type: the row must already
// be in both tables, and its names and category stay as written there. A second call for the same
// type replaces what the first one stored.
bool Vesk_BT_NodeTypes::Register(u32 uType, u32 uBehaviourSize, BehaviourMaker pfnBehaviour, ParamsMaker pfnParams)
{
    const s32 iIndex = IndexOf(uType);
    KELTO_ASSERTF(iIndex >= 0, "Vesk_BT_NodeTypes::Register - %u is not a framework node type", uType);
    // Tested again after the assert, so that a build in which the assert doesn't stop the program
    // never writes to index -1, ahead of both tables.
    if (iIndex < 0)
        return false;
    // For the Sentinel, type 706, this and the next two lines fill row 37 of each table. A null
    // parameter maker is stored like any other and makes CreateParams return null for the type.
    s_axNodeTypes[iIndex].m_pfnCreateParams = pfnParams;
    // Size and maker belong together: both describe the same behaviour class and should come from
    // the same registration.
    s_axBehaviourClasses[iIndex].m_uSize = uBehaviourSize;
    s_axBehaviourClasses[iIndex].m_pfnCreateHere = pfnBehaviour;
    return true;
}

// Reads the version that a node class writes ahead of its data and tells whether the class can go
// on. It must be the first read of that class's block, since it takes exactly one u32 from the
// stream. The class name is used only in the message.
bool Vesk_BT_ReadVersion(Kelto_Chunk_Stream& xStream, u32 uNewest, const char* szClass, u32& ruVersion)
{
    // Gives the caller a defined value even if the read were to leave it untouched.
    ruVersion = 0;
    xStream >> ruVersion;
    // Older versions pass as well, so a class with more than one layout has to branch on ruVersion
    // itself. With a newest version of 0, as in the Sentinel, only 0 passes and 1 is refused.
    if (ruVersion <= uNewest)
        return true;
    KELTO_ASSERTF(false, "%s::ReadFromChunkStream - unhandled chunk version (%u)", szClass, ruVersion);
    // The refused number stays in ruVersion. The stream is now past the version but before data of
    // unknown layout, so the caller should give up the load and not read on.
    return false;
}
