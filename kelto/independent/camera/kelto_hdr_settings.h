#ifndef KELTO_HDR_SETTINGS_H
#define KELTO_HDR_SETTINGS_H

// The tone-mapping record that cameras, cutscene HDR events, effect volumes and
// the game's HDR blueprint hand to the renderer: the metering rectangle, then
// values 5 to 18 (counting the rectangle's four as 1 to 4). Only the renderer
// gives them meaning.

#include "kelto/independent/core/kelto_types.h"

struct Kelto_HDR_Settings
{
    Kelto_HDR_Settings() { SetDefaults(); }
    // The values every camera starts from.
    void SetDefaults();

    f32 afMeteringRect[4];
    f32 afValue5To11[7];
    bool bValue12;
    bool bValue13;
    f32 afValue14To16[3];
    s32 iValue17;
    f32 fValue18;
};

#endif
