#ifndef KELTO_PFX_VOLUME_H
#define KELTO_PFX_VOLUME_H

// The region a particle source emits from: none, a box, or a shape of one to
// three parameters whose meaning belongs to the particle system.

#include "kelto/independent/core/maths/kelto_bounding_box.h"

class Kelto_Chunk_Stream;

class Kelto_PFX_Volume
{
public:
    enum : u32
    {
        TYPE_NONE = 0,
        TYPE_BOX = 1,
        TYPE_ONE_PARAMETER = 2,
        TYPE_THREE_PARAMETERS = 3,
        TYPE_TWO_PARAMETERS = 4,
        TYPE_THREE_PARAMETERS_B = 5,
    };
    enum : u32
    {
        FLAG_BIT_0 = 1,
        FLAG_BIT_1 = 2,
    };

    Kelto_PFX_Volume();

    // Type, flags, then the type's parameters. An unknown type is reported and
    // reads no parameters; the answer is then false and the volume is none.
    bool Read(Kelto_Chunk_Stream& xStream);
    void Write(Kelto_Chunk_Stream& xStream) const;
    // How many parameter floats a type carries (the box counts 6); -1 for an unknown type.
    static s32 GetNumberOfFloats(u32 uType);

    bool operator==(const Kelto_PFX_Volume& xOther) const;

    u32 m_uType;
    u32 m_uFlags;
    Kelto_Bounding_Box m_xBox;
    f32 m_afParameters[3];
};

#endif
