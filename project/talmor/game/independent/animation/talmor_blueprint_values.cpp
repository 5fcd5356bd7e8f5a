/*
 * Each read forwards to the blueprint's own typed getter with the caller's default, so the result
 * of a failed blueprint lookup can be passed straight in.
 */
#include "project/talmor/game/independent/animation/talmor_blueprint_values.h"

#include "kelto/independent/blueprint/kelto_blueprint.h"

f32 Talmor_GetBlueprintValueFloat(const Kelto_Blueprint* pxBlueprint, u32 uParameterHash, f32 fDefault)
{
    return pxBlueprint ? pxBlueprint->GetBlueprintValueFloat(uParameterHash, fDefault) : fDefault;
}

// With a default of 0, a missing blueprint and an absent parameter look the same to the caller,
// which is how the event system skips effects.
u32 Talmor_GetBlueprintValueHash(const Kelto_Blueprint* pxBlueprint, u32 uParameterHash, u32 uDefault)
{
    return pxBlueprint ? pxBlueprint->GetBlueprintValueHash(uParameterHash, uDefault) : uDefault;
}

s32 Talmor_GetBlueprintValueInt(const Kelto_Blueprint* pxBlueprint, u32 uParameterHash, s32 iDefault)
{
    return pxBlueprint ? pxBlueprint->GetBlueprintValueInt(uParameterHash, iDefault) : iDefault;
}

u32 Talmor_GetBlueprintValueUInt(const Kelto_Blueprint* pxBlueprint, u32 uParameterHash, u32 uDefault)
{
    return pxBlueprint ? pxBlueprint->GetBlueprintValueUInt(uParameterHash, uDefault) : uDefault;
}

bool Talmor_GetBlueprintValueBool(const Kelto_Blueprint* pxBlueprint, u32 uParameterHash, bool bDefault)
{
    return pxBlueprint ? pxBlueprint->GetBlueprintValueBool(uParameterHash, bDefault) : bDefault;
}
