// The names of the game's enumeration types, answered for the engine's typed
// values before the engine tries its own types.

#include "kelto/independent/core/kelto_enumerationnames.h"
#include "kelto/independent/core/kelto_project.h"
#include "kelto/independent/core/kelto_string.h"

namespace
{
// One row of a name table. The tables are constant and their names are string literals, so the
// pointers stay valid for the whole run and nobody frees them.
struct ValueName
{
    s32 iValue;
    const char* szName;
};

// What a name lookup answers for a value the table does not hold.
enum OutOfRange
{
    // Answers "unhandled value", in lower case.
    OUT_OF_RANGE_UNHANDLED,
    // Answers the same words as "Unhandled Value"; only the capitals differ.
    OUT_OF_RANGE_UNHANDLED_CAPITALISED,
    // Answers the name in the table's first row, so a type that uses this needs at least one row.
    OUT_OF_RANGE_FIRST_NAME,
};

// Ties a type's ID and shown name to its table of values. The table is only pointed to, so two
// types can share one.
struct EnumerationType
{
    u32 uTypeID;
    const char* szName;
    const ValueName* pxValues;
    u32 uNumValues;
    OutOfRange eOutOfRange;
};

// In this and the following tables the row order does not affect a lookup, which compares values,
// but it is the order in which the values are listed.
const ValueName s_axAlertState[] = {{0, "Passive"}, {1, "Suspicious"}, {2, "Alert"}, {3, "Aggressive"}};
const ValueName s_axRouteType[] = {{0, "Direct Route"}, {1, "Flanking Route"}};
// The first row does double duty here: "Unknown" is also the answer for a value outside the table,
// so it has to stay first.
const ValueName s_axKnowledgeState[] = {{0, "Unknown"}, {1, "Current"}, {2, "Historical"}, {3, "Don't Care"}};
// The game AI's sound and vision type names.
const ValueName s_axSoundType[] = {
    {0, "No Type"},           {1, "Footstep"},          {2, "Gunfire"},         {3, "Ricochet"},
    {4, "Explosion"},         {0x10000, "Loud Footstep"}, {0x10001, "Thrown Object"}, {0x10002, "Sniper Fire"},
    {0x10003, "Sniper Ricochet"}, {0x10004, "Environmental"}, {0x10005, "Grenade"},
};
const ValueName s_axVisionType[] = {{0, "Unknown"}, {1, "Enemy"}, {2, "Ally"}, {3, "Dead"}};
const ValueName s_axTouchType[] = {{0, "Collision"}, {1, "Damage"}};
const ValueName s_axStanceType[] = {{0, "Crouching"}, {1, "Prone"}, {2, "Standing"}, {3, "Incapacitated"}};
const ValueName s_axSquadRole[] = {{0, "Closer"}, {1, "Attacker"}, {2, "Distracted"}, {3, "Other"}, {4, "Flanker"}};
const ValueName s_axWeaponType[] = {{0, "Pistol"}, {1, "MG"}, {2, "Rifle"}, {3, "Other"}};
// Shared by "Pos Movement Type" and "Ori Movement Type", so a change to a row shows in both.
const ValueName s_axMovementOffset[] = {{0, "Ignore Movement Offset"},
                                        {1, "Add Movement Offset"},
                                        {2, "Subtract Movement Offset"},
                                        {3, "Stretch Movement Offset"}};
const ValueName s_axMovementState[] = {{0, "NORMAL"},         {1, "CROUCH"},         {2, "PRONE"},
                                       {3, "COVER_MID"},      {4, "COVER_LEFT"},     {5, "COVER_RIGHT"},
                                       {6, "INCAPACITATED"},  {7, "PATROL"},         {8, "CARRY_BODY"},
                                       {9, "BEING_CARRIED"},  {10, "CROUCH_HIGH"}};
const ValueName s_axMovementSpeed[] = {
    {0, "MOVESPEED IDLE"}, {1, "MOVESPEED SLOW"}, {2, "MOVESPEED MEDIUM"}, {3, "MOVESPEED FAST"}};
const ValueName s_axDialogueType[] = {
    {0, "Heard Footstep"},          {1, "Heard Rock"},
    {2, "Heard Weapons Fire"},      {3, "Spotted Enemy"},
    {4, "Grenade"},                 {5, "Explosion"},
    {6, "Spotted Ally Corpse"},     {7, "Spotted Ally Death"},
    {8, "Choose To Rescue Ally"},   {9, "Start Rescue Ally"},
    {10, "Start Search For Player"}, {11, "Become Incapacitated"},
    {12, "Return To Passive State"}, {13, "Throw Grenade"},
    {14, "Reloading"},              {15, "Been Shot"},
    {16, "Death"},                  {17, "Aggressive Chatter"},
    {18, "Start Firing"},           {19, "Become Alert"},
    {20, "Alert Chatter"},          {21, "Find Player"},
};

// Takes the row count from the array itself, so a row added to a table needs no second edit. The
// table argument must be the array, not a pointer to it.
#define TALMOR_ENUMERATION(id, name, table, range) {id, name, table, KELTO_ARRAY_SIZE(table), range}
// Each ID may appear once only: the search stops at the first match, and a second entry with the
// same ID would never be reached.
const EnumerationType s_axTypes[] = {
    TALMOR_ENUMERATION(0xD36B84F3u, "Talmor AI Alert State", s_axAlertState, OUT_OF_RANGE_UNHANDLED),
    TALMOR_ENUMERATION(0x0A0CF503u, "Talmor AI Route Type", s_axRouteType, OUT_OF_RANGE_UNHANDLED),
    TALMOR_ENUMERATION(0x022DF815u, "Talmor AI Knowledge State", s_axKnowledgeState, OUT_OF_RANGE_FIRST_NAME),
    TALMOR_ENUMERATION(0xE30ED2C5u, "Talmor AI Sound Type", s_axSoundType, OUT_OF_RANGE_UNHANDLED),
    TALMOR_ENUMERATION(0xB2256636u, "Talmor AI Vision Type", s_axVisionType, OUT_OF_RANGE_UNHANDLED),
    TALMOR_ENUMERATION(0x828A3CF7u, "Talmor AI Touch Type", s_axTouchType, OUT_OF_RANGE_UNHANDLED),
    TALMOR_ENUMERATION(0x3E341F83u, "Talmor Actor Stance Type", s_axStanceType, OUT_OF_RANGE_UNHANDLED),
    TALMOR_ENUMERATION(0x443025F7u, "Talmor Squad Role", s_axSquadRole, OUT_OF_RANGE_UNHANDLED),
    TALMOR_ENUMERATION(0xE03CC082u, "Weapon Type", s_axWeaponType, OUT_OF_RANGE_UNHANDLED),
    TALMOR_ENUMERATION(0x7F4F7204u, "Pos Movement Type", s_axMovementOffset, OUT_OF_RANGE_UNHANDLED),
    TALMOR_ENUMERATION(0xEB47FC16u, "Ori Movement Type", s_axMovementOffset, OUT_OF_RANGE_UNHANDLED),
    TALMOR_ENUMERATION(0x5A30839Du, "Movement State", s_axMovementState, OUT_OF_RANGE_UNHANDLED),
    TALMOR_ENUMERATION(0x5A2EBF53u, "Movement Speed", s_axMovementSpeed, OUT_OF_RANGE_UNHANDLED),
    TALMOR_ENUMERATION(0x570A73FAu, "AI Dialogue Type", s_axDialogueType, OUT_OF_RANGE_UNHANDLED_CAPITALISED),
};
#undef TALMOR_ENUMERATION

// Linear search by ID. Null means the type is not one of the game's, which both callers pass on as
// false.
const EnumerationType* FindType(u32 uTypeID)
{
    for (const EnumerationType& xType : s_axTypes)
        if (xType.uTypeID == uTypeID)
            return &xType;
    return nullptr;
}
} // namespace

// Hands over IDs and type names only; the values are asked for later, through the two functions
// below.
void Project_RegisterEnumerationTypes(Kelto_EnumerationTypeRegistry& rxRegistry)
{
    for (const EnumerationType& xType : s_axTypes)
        rxRegistry.AddType(xType.uTypeID, xType.szName);
}

// The result tells whether the type is known, not whether the value is. For an unknown type it is
// false and rxName is left as it was.
bool Project_GetEnumerationValueName(const Kelto_EnumerationValue& xValue, Kelto_String& rxName)
{
    const EnumerationType* pxType = FindType(xValue.m_uTypeID);
    if (!pxType)
        return false;
    // The rows are searched rather than indexed because values can have gaps: the sound types go
    // from 4 to 0x10000, so "Loud Footstep" is row 5.
    for (u32 u = 0; u < pxType->uNumValues; ++u)
    {
        // The row's signed value is cast so that both sides compare as unsigned.
        if (static_cast<u32>(pxType->pxValues[u].iValue) == xValue.m_uValue)
        {
            rxName = pxType->pxValues[u].szName;
            return true;
        }
    }
    // Reached only when no row matched. Knowledge state 9 gives "Unknown", dialogue type 22 gives
    // "Unhandled Value" and alert state 4 gives "unhandled value".
    switch (pxType->eOutOfRange)
    {
    case OUT_OF_RANGE_FIRST_NAME:
        rxName = pxType->pxValues[0].szName;
        break;
    case OUT_OF_RANGE_UNHANDLED_CAPITALISED:
        rxName = "Unhandled Value";
        break;
    case OUT_OF_RANGE_UNHANDLED:
        rxName = "unhandled value";
        break;
    }
    // Still true after a fallback text, since the type itself was found.
    return true;
}

// Passes on the rows in table order, without the fallback texts. An unknown type gives false and
// adds nothing to the receiver.
bool Project_ListEnumerationValues(u32 uTypeID, Kelto_EnumerationValueReceiver& rxLister)
{
    const EnumerationType* pxType = FindType(uTypeID);
    if (!pxType)
        return false;
    for (u32 u = 0; u < pxType->uNumValues; ++u)
        rxLister.AddValue(pxType->pxValues[u].iValue, pxType->pxValues[u].szName);
    return true;
}
