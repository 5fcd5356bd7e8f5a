#include "kelto/independent/animation/kelto_hierarchyanim.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_project.h"

// The game has no skin kind of its own yet: its skins are the engine's.
Kelto_Hierarchy* Kelto_Project_Hierarchy::Create()
{
    return KELTO_NEW Kelto_Hierarchy();
}
