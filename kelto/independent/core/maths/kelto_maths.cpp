#include "kelto/independent/core/maths/kelto_maths.h"

void Kelto_Maths::Initialise()
{
    int iLow;
    int iHigh;
    Kelto_Random::GetState(iLow, iHigh);
    KELTO_ASSERT(iLow != 0 || iHigh != ~0, "random number generator not seeded");
}
