#ifndef TALMOR_TEST_CHEATS_H
#define TALMOR_TEST_CHEATS_H

// The game's eight cheats registered for one test, as a game's loading state registers them:
// on a console of the test's own when none runs (shut down again afterwards). Every cheat starts
// off; the destructor shuts the cheats down, so no later test sees one on.

#include "kelto/independent/interface/kelto_commandconsole.h"
#include "project/talmor/game/independent/cheat/talmor_cheat_system.h"

class Talmor_TestCheats
{
public:
    Talmor_TestCheats() : m_bOwnConsole(!Kelto_CommandConsole::IsInitialised())
    {
        if (m_bOwnConsole)
            Kelto_CommandConsole::Initialise();
        Talmor_Cheat_System::Initialise();
    }
    ~Talmor_TestCheats()
    {
        Talmor_Cheat_System::Shutdown();
        if (m_bOwnConsole)
            Kelto_CommandConsole::Shutdown();
    }
    Talmor_TestCheats(const Talmor_TestCheats&) = delete;
    Talmor_TestCheats& operator=(const Talmor_TestCheats&) = delete;

    static void Set(u32 uKey, bool bOn) { Talmor_Cheat_System::SetCheat(uKey, bOn ? 1 : 0); }

private:
    bool m_bOwnConsole;
};

#endif
