/*
 * Resets the tone-mapping record to its starting values. The constructor calls it, so a new record
 * has every field set; each local table has the length of the array it fills.
 */
#include "kelto/independent/camera/kelto_hdr_settings.h"

void Kelto_HDR_Settings::SetDefaults()
{
    static const f32 s_afMetering[4] = {-0.9f, -0.9f, 0.9f, 0.9f};
    static const f32 s_afValue5To11[7] = {0.18f, 0.5f, 0.2f, 10.0f, 3.0f, 0.0f, 0.18f};
    static const f32 s_afValue14To16[3] = {2.5f, 0.1f, 0.6f};
    for (u32 u = 0; u < 4; ++u)
        afMeteringRect[u] = s_afMetering[u];
    for (u32 u = 0; u < 7; ++u)
        afValue5To11[u] = s_afValue5To11[u];
    bValue12 = true;
    bValue13 = true;
    for (u32 u = 0; u < 3; ++u)
        afValue14To16[u] = s_afValue14To16[u];
    iValue17 = 6;
    fValue18 = 0.85f;
}
