#ifndef TALMOR_FRONTEND_OPTIONSCONTROLS_H
#define TALMOR_FRONTEND_OPTIONSCONTROLS_H

// The control layout and controls option pages: a copy of the profile's control settings
// (layout, inverted look, two sensitivities) edited through console variables and a layout
// selector, stored back into the profile when it differs. Main thread only.

#include "kelto/independent/core/kelto_types.h"

struct Talmor_PlayerProfile_ControlSettings;

class Talmor_FrontEnd_OptionsControls
{
public:
    static constexpr u32 LAYOUT_SELECTOR = 0xE85E733Cu;
    static constexpr u32 NUM_LAYOUT_ROWS = 3;

    // Removes any variable of the same name first, so it can run again (the sensitivity
    // ranges come from the control tuning data).
    static void RegisterConsoleVariables();
    static void RegisterConsoleCommands();

    static const Talmor_PlayerProfile_ControlSettings& GetControlsCopy();
    static void ResetState();
};

#endif
