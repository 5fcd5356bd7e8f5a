#include "kelto/pc/core/kelto_platformmaths.h"

// Constant-initialised, so it is in its unseeded state before any static
// constructor of the program can draw from it.
constinit Kelto_RandomGenerator g_xRandomGenerator;

// The spare value of the polar method, shared by every generator.
static float s_fGaussianCached = 0.0f;
static bool s_bGaussianCached = false;

float Kelto_RandomGenerator::GetGaussian()
{
    if (s_bGaussianCached)
    {
        s_bGaussianCached = false;
        return s_fGaussianCached;
    }
    float fU;
    float fV;
    float fS;
    do
    {
        fU = 2.0f * GetUnitFloat() - 1.0f;
        fV = 2.0f * GetUnitFloat() - 1.0f;
        fS = fU * fU + fV * fV;
    } while (fS == 0.0f || fS >= 1.0f);
    const float fF = Kelto_Maths::Sqrt(-2.0f * std::log(fS) / fS);
    s_fGaussianCached = fV * fF;
    s_bGaussianCached = true;
    return fU * fF;
}
