/*
 * Keeps the single installed light-shaft renderer interface; Get() returns null until Install()
 * supplies one, and ownership stays outside.
 */
#include "kelto/independent/entity/lightshaft/kelto_lightshaft_objects.h"

namespace
{
Kelto_LightShaft_Objects*& Objects()
{
    static Kelto_LightShaft_Objects* s_pxObjects = nullptr;
    return s_pxObjects;
}
} // namespace

void Kelto_LightShaft_Objects::Install(Kelto_LightShaft_Objects* pxObjects) { Objects() = pxObjects; }

Kelto_LightShaft_Objects* Kelto_LightShaft_Objects::Get() { return Objects(); }
