/*
 * Keeps a single shared pointer to the renderer's lights, null until Install is called, so users
 * of Get must allow for null.
 */
#include "kelto/independent/entity/dynamiclight/kelto_dynamiclight_lighting.h"

namespace
{
Kelto_DynamicLight_Lighting*& Lighting()
{
    static Kelto_DynamicLight_Lighting* s_pxLighting = nullptr;
    return s_pxLighting;
}
} // namespace

void Kelto_DynamicLight_Lighting::Install(Kelto_DynamicLight_Lighting* pxLighting) { Lighting() = pxLighting; }

Kelto_DynamicLight_Lighting* Kelto_DynamicLight_Lighting::Get() { return Lighting(); }
