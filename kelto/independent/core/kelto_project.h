#ifndef KELTO_PROJECT_H
#define KELTO_PROJECT_H

// Questions the engine asks the game project; the game answers them.

#include "kelto/independent/core/kelto_types.h"

// 0: 24-hour clock, 1: 12-hour clock with "am" and "pm".
int Kelto_Project_GetTimeFormat();
// 0 to 5: the order of day, month and year in numeric dates.
int Kelto_Project_GetDateFormat();
const Kelto_UnicodeChar* Kelto_Project_GetWeekDayName(int iWeekDay);
const Kelto_UnicodeChar* Kelto_Project_GetShortWeekDayName(int iWeekDay);
const Kelto_UnicodeChar* Kelto_Project_GetMonthName(int iMonth);

#endif
