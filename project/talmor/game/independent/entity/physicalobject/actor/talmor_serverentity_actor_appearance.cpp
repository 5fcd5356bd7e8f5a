// How a server actor looks: its skins, face, hat and element set, chosen once from the actor's
// blueprint and its skin-set blueprints. Variants are picked by GUID, never at random, so every
// client draws the same soldier and a reloaded level chooses the same looks again.

#include "project/talmor/game/independent/entity/physicalobject/actor/talmor_serverentity_actor.h"

#include "kelto/independent/blueprint/kelto_blueprint.h"
#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/debugging/kelto_assert.h"

namespace
{
// The hash of a numbered parameter name ("Skin%d" of k); k is at most 99.
u32 VariantKey(const char* szFormat, u32 uVariant)
{
    char acName[32];
    Kelto_PrintfToBfr(acName, szFormat, sizeof(acName), true, static_cast<int>(uVariant % 100));
    return Kelto_GetHashID(acName);
}

u32 VariantValue(const Kelto_Blueprint& xSet, const char* szFormat, u32 uVariant)
{
    return xSet.GetBlueprintValueHash(VariantKey(szFormat, uVariant), 0);
}

// Parameters per variant divide the set's parameter count; a set always has one variant.
u32 CountVariants(const Kelto_Blueprint& xSet, u32 uPerVariant)
{
    const u32 uCount = xSet.GetNumParameters(true) / uPerVariant;
    return uCount == 0 ? 1 : uCount;
}
} // namespace

void Talmor_ServerEntity_Actor::ChooseSkins(const Kelto_Blueprint* pxBlueprint)
{
    const u32 uBody = pxBlueprint ? pxBlueprint->GetBlueprintValueHash(uBP_SKILL_BODY, 0) : 0;
    m_auSkins[TALMOR_SKIN_SLOT_BODY] = uBody;
    m_auSkins[TALMOR_SKIN_SLOT_INTERNALS] = pxBlueprint ? pxBlueprint->GetBlueprintValueHash(uBP_SKILL_INTERNALS, 0) : 0;

    // A squad shares its body variant, head set and hat set; heads, faces and hats differ by GUID.
    const u32 uVariantKey = IsPlayer() ? GetGuid() : m_uSquadGuid;
    u32 uHeadSet = 0;
    u32 uHatSet = 0;
    if (const Kelto_Blueprint* pxBodySet = Kelto_Blueprint_System::GetBlueprint(uBLUEPRINT_TYPE_SKIN_SET, uBody))
    {
        u32 uVariants = CountVariants(*pxBodySet, 3);
        static const u32 s_uELEMENTS0 = Kelto_GetHashID("Elements0");
        if (pxBodySet->FindParameter(s_uELEMENTS0, false))
        {
            uVariants = CountVariants(*pxBodySet, 4);
            m_uElementsHash = VariantValue(*pxBodySet, "Elements%d", m_uSquadGuid % uVariants);
        }
        const u32 uVariant = uVariantKey % uVariants;
        m_auSkins[TALMOR_SKIN_SLOT_BODY] = VariantValue(*pxBodySet, "Skin%d", uVariant);
        uHeadSet = VariantValue(*pxBodySet, "HeadSet%d", uVariant);
        uHatSet = VariantValue(*pxBodySet, "HatSet%d", uVariant);
    }

    u32 uFace = 0;
    if (const Kelto_Blueprint* pxHeadSet = Kelto_Blueprint_System::GetBlueprint(uBLUEPRINT_TYPE_SKIN_SET, uHeadSet))
    {
        const u32 uVariant = GetGuid() % CountVariants(*pxHeadSet, 2);
        m_auSkins[TALMOR_SKIN_SLOT_HEAD] = VariantValue(*pxHeadSet, "Skin%d", uVariant);
        uFace = VariantValue(*pxHeadSet, "Face%d", uVariant);
    }
    else
    {
        uFace = pxBlueprint ? pxBlueprint->GetBlueprintValueHash(uBP_FACE, 0) : 0;
    }
    m_auSkins[TALMOR_SKIN_SLOT_FACE] = uFace;

    if (const Kelto_Blueprint* pxHatSet = Kelto_Blueprint_System::GetBlueprint(uBLUEPRINT_TYPE_SKIN_SET, uHatSet))
        m_uHeadAttachmentHash = VariantValue(*pxHatSet, "HeadAttachment%d", GetGuid() % CountVariants(*pxHatSet, 1));

    KELTO_ASSERT(GetSkinHashIDByIndex(TALMOR_SKIN_SLOT_BODY) != KELTO_HASH_ID_UNSET,
                 "Server Actor: There is no body skin set, things are bound to go wrong!!");
}
