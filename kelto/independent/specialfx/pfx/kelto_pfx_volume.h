#ifndef KELTO_PFX_VOLUME_H
#define KELTO_PFX_VOLUME_H

// The region a particle source emits from: none, a box, or a shape of one to
// three parameters whose meaning belongs to the particle system.

#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_Chunk_Stream;
class Kelto_RandomGenerator;

enum Kelto_PFX_VolumeType : u32
{
    KELTO_PFX_VOLUME_NONE = 0,
    KELTO_PFX_VOLUME_BOX = 1,
    KELTO_PFX_VOLUME_SPHERE = 2,
    KELTO_PFX_VOLUME_ELLIPSOID = 3,
    KELTO_PFX_VOLUME_TORUS = 4,
    KELTO_PFX_VOLUME_ELLIPTICAL_TORUS = 5,
};

class Kelto_PFX_Volume
{
public:
    enum : u32
    {
        TYPE_NONE = KELTO_PFX_VOLUME_NONE,
        TYPE_BOX = KELTO_PFX_VOLUME_BOX,
        TYPE_ONE_PARAMETER = KELTO_PFX_VOLUME_SPHERE,
        TYPE_THREE_PARAMETERS = KELTO_PFX_VOLUME_ELLIPSOID,
        TYPE_TWO_PARAMETERS = KELTO_PFX_VOLUME_TORUS,
        TYPE_THREE_PARAMETERS_B = KELTO_PFX_VOLUME_ELLIPTICAL_TORUS,
    };
    enum : u32
    {
        FLAG_BIT_0 = 1,
        FLAG_BIT_1 = 2,
        // Points on the boundary only.
        FLAG_SURFACE = FLAG_BIT_0,
        // Points are turned by the source's orientation before they are placed.
        FLAG_ORIENTED = FLAG_BIT_1,
    };

    Kelto_PFX_Volume();

    // Type, flags, then the type's parameters. An unknown type is reported and
    // reads no parameters; the answer is then false and the volume is none.
    bool Read(Kelto_Chunk_Stream& xStream);
    void Write(Kelto_Chunk_Stream& xStream) const;
    // How many parameter floats a type carries (the box counts 6); -1 for an unknown type.
    static s32 GetNumberOfFloats(u32 uType);

    bool operator==(const Kelto_PFX_Volume& xOther) const;

    // A birth point relative to the centre. The face of a surface box and the circle and disc
    // draws of the tori come from the engine's global generator whatever generator is given,
    // so that a source's sequence of draws stays the one it always was.
    // A source that runs beside others on the workers hands its own generator for those
    // draws as pxFixedDrawGenerator, keeping their place in the sequence.
    Kelto_Vector_3 RandomPoint(Kelto_RandomGenerator& rxGenerator, Kelto_RandomGenerator* pxFixedDrawGenerator = nullptr) const;
    // The measures that scale emission; 0 for none and for an unknown type (reported).
    float GetVolume() const;
    float GetSurfaceArea() const;

    u32 m_uType;
    u32 m_uFlags;
    Kelto_Bounding_Box m_xBox;
    f32 m_afParameters[3];
};

// The name the particle sources and effect templates give the record.
using Kelto_PFX_EmissionVolume = Kelto_PFX_Volume;

#endif
