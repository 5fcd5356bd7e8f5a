#ifndef KELTO_COMMANDCONSOLE_REFUSAL_H
#define KELTO_COMMANDCONSOLE_REFUSAL_H

// A console line that refuses what the running line asked (a bad value, an unknown name, a
// malformed argument). When that line comes from a configuration file (Exec, -exec=) the
// refusal names the file and line first, "host.cfg:3: Invalid timelimit.", as an operator
// needs it to find the line; typed at the console it is the text alone. A refusal is said
// whole: one longer than a console line (a deep folder's path) goes on over the lines after
// it, which joined give it again. Main thread, like every console call.

#include "kelto/independent/core/kelto_types.h"

void Kelto_CommandConsole_PrintRefusal(const char* szFormat, ...);
void Kelto_CommandConsole_PrintRefusal_Wide(const Kelto_UnicodeChar* wszFormat, ...);

// The same for a line of a file that is refused before it runs (unreadable, malformed):
// the file and line are given, not taken from the running line.
void Kelto_CommandConsole_PrintFileLineRefusal_Wide(const Kelto_UnicodeChar* wszFile, u32 uLine,
                                                    const Kelto_UnicodeChar* wszFormat, ...);

#endif
