/*
 * Makes a seeded Kelto_Random a precondition of maths start-up.
 */
#include "kelto/independent/core/maths/kelto_maths.h"

void Kelto_Maths::Initialise()
{
    Kelto_Random::AssertSeeded();
}
