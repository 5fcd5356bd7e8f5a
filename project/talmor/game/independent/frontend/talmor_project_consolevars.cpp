// Which console variables level data may change: every one, until the frontend's access
// levels say otherwise.

#include "kelto/independent/core/kelto_project.h"

bool Kelto_Project_IsConsoleVarChangeAllowed(u32, u32) { return true; }
