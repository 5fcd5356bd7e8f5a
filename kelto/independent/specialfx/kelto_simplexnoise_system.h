#ifndef KELTO_SIMPLEXNOISE_SYSTEM_H
#define KELTO_SIMPLEXNOISE_SYSTEM_H

// 3D simplex noise over a permutation of 16 shuffled once, at initialisation, by the engine's
// random generator, and the 12 cube-edge gradients. Cells are found by truncation toward zero,
// not by floor, so the field is mirrored in shape about each axis' zero. The 2D form is not
// implemented: it reports so and gives 0. Read-only after initialisation.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/pc/core/kelto_pc_vectormaths.h"

class Kelto_SimplexNoise_System
{
public:
    static constexpr u32 LATTICE_SIZE = 16;
    static constexpr u32 TABLE_SIZE = 2 * LATTICE_SIZE;
    static constexpr u32 NUM_GRADIENTS = 12;

    // A second call is reported and changes nothing.
    static void Initialise();
    static bool IsInitialised();

    // A point that is not a number, or so large that its cell has no integer, gives 0,
    // reported once per run.
    static f32 Noise3(const Kelto_Vector_3& xPoint);
    // (noise3(y, z, t), noise3(z, x, t), noise3(x, y, t)).
    static Kelto_Vector_3 VectorNoise3(const Kelto_Vector_3& xVector, f32 fT);
    static Kelto_AVector3 VectorNoise3(const Kelto_AVector3& xVector, f32 fT);

    // Reported as not implemented; 0.
    static f32 Noise2(const Kelto_Vector_2& xPoint);
    // noise2 of (y, z), (z, x) and (x, y): a zero vector.
    static Kelto_Vector_3 VectorNoise2(const Kelto_Vector_3& xVector);
    static Kelto_AVector3 VectorNoise2(const Kelto_AVector3& xVector);

    // The permutation entry i (0 to 31), for tests of the shuffle.
    static s32 GetPermutation(u32 uIndex);
    // Back to empty tables, so that a test can start from before initialisation.
    static void ClearForTest();
};

#endif
