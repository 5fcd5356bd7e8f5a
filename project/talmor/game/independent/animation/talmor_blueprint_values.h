#ifndef TALMOR_BLUEPRINT_VALUES_H
#define TALMOR_BLUEPRINT_VALUES_H

// Typed reads of a blueprint parameter that also take a missing blueprint: the default then.

#include "kelto/independent/core/kelto_types.h"

class Kelto_Blueprint;

f32 Talmor_GetBlueprintValueFloat(const Kelto_Blueprint* pxBlueprint, u32 uParameterHash, f32 fDefault);
u32 Talmor_GetBlueprintValueHash(const Kelto_Blueprint* pxBlueprint, u32 uParameterHash, u32 uDefault);
s32 Talmor_GetBlueprintValueInt(const Kelto_Blueprint* pxBlueprint, u32 uParameterHash, s32 iDefault);
u32 Talmor_GetBlueprintValueUInt(const Kelto_Blueprint* pxBlueprint, u32 uParameterHash, u32 uDefault);
bool Talmor_GetBlueprintValueBool(const Kelto_Blueprint* pxBlueprint, u32 uParameterHash, bool bDefault);

#endif
