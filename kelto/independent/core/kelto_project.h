#ifndef KELTO_PROJECT_H
#define KELTO_PROJECT_H

// Questions the engine asks the game project; the game answers them.

#include "kelto/independent/core/kelto_types.h"

class Kelto_EnumerationTypeRegistry;
class Kelto_Hierarchy;
class Kelto_EnumerationValueReceiver;
class Kelto_String;
struct Kelto_EnumerationValue;

// 0: 24-hour clock, 1: 12-hour clock with "am" and "pm".
int Kelto_Project_GetTimeFormat();
// 0 to 5: the order of day, month and year in numeric dates.
int Kelto_Project_GetDateFormat();
const Kelto_UnicodeChar* Kelto_Project_GetWeekDayName(int iWeekDay);
const Kelto_UnicodeChar* Kelto_Project_GetShortWeekDayName(int iWeekDay);
const Kelto_UnicodeChar* Kelto_Project_GetMonthName(int iMonth);

// Whether level data may change a console variable carrying these console access flags
// (the context says who asks; 0: a level's console-variable entity).
bool Kelto_Project_IsConsoleVarChangeAllowed(u32 uAccessFlags, u32 uContext);

// The game's enumeration types, asked before the engine's own: registering adds
// them; naming and listing answer false for a type that is not the game's.
void Project_RegisterEnumerationTypes(Kelto_EnumerationTypeRegistry& rxRegistry);
bool Project_GetEnumerationValueName(const Kelto_EnumerationValue& xValue, Kelto_String& rxName);
bool Project_ListEnumerationValues(u32 uTypeID, Kelto_EnumerationValueReceiver& rxLister);

// The game's skin factory: a new, empty skin of the game's kind, or null.
class Kelto_Project_Hierarchy
{
public:
    static Kelto_Hierarchy* Create();
};

// The game's skin elements of an animation: at initialisation the animation takes a new array
// of their on (1) or off (0) states, which it then owns and frees with delete[]; the count
// comes back, 0 with the array left null when there are none.
class Kelto_Project_SkinElements
{
public:
    static s32 Create(u8** ppuElements);
};

#endif
