#ifndef KELTO_PERLINNOISE_SYSTEM_H
#define KELTO_PERLINNOISE_SYSTEM_H

// Classic gradient noise over a 16-cell lattice that repeats every 16 units along each axis,
// in one, two and three dimensions, with vector forms that animate a 3D field through time
// (the particles' turbulence). The tables are shuffled once, at initialisation, by the
// engine's random generator, so the field differs from run to run; afterwards they are only
// read, so the queries may run on worker threads.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/pc/core/kelto_pc_vectormaths.h"

class Kelto_PerlinNoise_System
{
public:
    static constexpr u32 LATTICE_SIZE = 16;
    static constexpr u32 TABLE_SIZE = LATTICE_SIZE + LATTICE_SIZE + 2;

    // A second call is reported and changes nothing.
    static void Initialise();
    static bool IsInitialised();

    // A coordinate that is not a number, or so large that its lattice cell has no integer,
    // gives 0 (and a zero derivative), reported once per run.
    static f32 Noise1(f32 fX, f32* pfDerivative);
    static f32 Noise2(f32 fX, f32 fY, f32* pfDerivativeX, f32* pfDerivativeY);
    static f32 Noise3(f32 fX, f32 fY, f32 fZ);

    // (noise2(y, z), noise2(z, x), noise2(x, y)).
    static Kelto_Vector_3 VectorNoise2(const Kelto_Vector_3& xVector);
    static Kelto_AVector3 VectorNoise2(const Kelto_AVector3& xVector);
    // (noise3(y, z, t), noise3(z, x, t), noise3(x, y, t)).
    static Kelto_Vector_3 VectorNoise3(const Kelto_Vector_3& xVector, f32 fT);
    static Kelto_AVector3 VectorNoise3(const Kelto_AVector3& xVector, f32 fT);

    // Back to empty tables, so that a test can start from before initialisation.
    static void ClearForTest();
};

#endif
