#ifndef KELTO_STATICCORONA_SYSTEM_H
#define KELTO_STATICCORONA_SYSTEM_H

// The level's placed coronas, read from its corona chunks into one array that lives until
// the level reset. Each record owns a corona of the corona system while it has a texture.
// Main thread only.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_StaticCorona
{
public:
    enum : u32
    {
        // The render options, passed to the corona's option bits 1, 3 and 4.
        FLAG_RENDER_A = 0x1u,
        FLAG_RENDER_B = 0x2u,
        FLAG_RENDER_C = 0x4u,
    };

    // Brings the owned corona in line with the fields: released without a texture, made
    // when there is none yet (tried again on the next call when none can be made).
    void Apply();
    // Destroys the owned corona.
    void Release();

    f32 m_afColour[3] = {1.0f, 1.0f, 1.0f};
    f32 m_fSize = 0.5f;
    // -1: the static corona shows nothing.
    s32 m_iTexture = -1;
    f32 m_fValue = 0.0f;
    Kelto_Vector_3 m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Kelto_Vector_3 m_xDirection = Kelto_Vector_3(0.0f, 0.0f, 1.0f);
    u32 m_uFlags = FLAG_RENDER_A;
    // The array's own mark of a record not handed out; kept apart from the flags, which the
    // level file writes whole.
    bool m_bNotAllocated = false;
    // The owned corona, -1 for none.
    s32 m_iLiveCorona = -1;
};

class Kelto_StaticCorona_System
{
public:
    // Installs the corona chunks' target.
    static void Initialise();
    // Every record handed out releases its corona; the array is freed.
    static void Shutdown();
    // As Shutdown, leaving an empty array for the next level.
    static void Reset();

    // Grows the array by n records and returns the index of the first (the size before the
    // call). A negative count, or a total that is not positive or does not fit, is refused
    // with a report, the array unchanged.
    static s32 AddCoronas(s32 iCount);
    // Null (reported) without array, outside it, or for a record not handed out.
    static Kelto_StaticCorona* GetCorona(s32 iIndex);
    static s32 GetArraySize();
};

#endif
