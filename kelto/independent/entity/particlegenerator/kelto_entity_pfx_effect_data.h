#ifndef KELTO_ENTITY_PFX_EFFECT_DATA_H
#define KELTO_ENTITY_PFX_EFFECT_DATA_H

// The description of one placed particle effect, shared by the server and
// client particle-effect entities and the containers' particle part: template,
// collision plane, emission volume override, random re-trigger delays, flags
// and an optional spline path. The owner keeps the position and orientation;
// the record's stream carries them.

#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_volume.h"

class Kelto_Chunk_Stream;
class Kelto_Spline;

class Kelto_Entity_PFX_EffectData
{
public:
    static constexpr u32 uKELTO_ENTITY_PFX_EFFECT_DATA_VERSION = 1;
    enum : u32
    {
        FLAG_STARTS_ACTIVE = 1 << 0,
        FLAG_NO_EFFECT = 1 << 1,
        FLAG_RENDER_TYPE_2 = 1 << 2,
        FLAG_RENDER_TYPE_4 = 1 << 3,
        FLAG_USES_SPLINE = 1 << 4,
        STORED_FLAGS = 0x1F,
    };

    Kelto_Entity_PFX_EffectData();
    Kelto_Entity_PFX_EffectData(const Kelto_Entity_PFX_EffectData& xOther);
    // Deep: the spline is copied, made or dropped to match.
    Kelto_Entity_PFX_EffectData& operator=(const Kelto_Entity_PFX_EffectData& xOther);
    virtual ~Kelto_Entity_PFX_EffectData();

    // False when the emission volume is of an unknown type (reported); what follows it is not read.
    virtual bool Read(Kelto_Chunk_Stream& xStream, Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation);
    virtual void Write(Kelto_Chunk_Stream& xStream, const Kelto_Vector_3& xPosition,
                       const Kelto_Matrix_3x3& xOrientation) const;

    bool IsRandomRetrigger() const { return m_fRetriggerDelayMax != 0.0f; }
    bool UsesSpline() const { return (m_uFlags & FLAG_USES_SPLINE) != 0; }

    u32 m_uEffectTemplateHash;
    Kelto_Vector_3 m_xCollisionPlanePoint;
    Kelto_Vector_3 m_xCollisionPlaneNormal;
    Kelto_PFX_Volume m_xVolume;
    f32 m_fRetriggerDelayMin;
    f32 m_fRetriggerDelayMax;
    Kelto_Spline* m_pxSpline;
    u32 m_uFlags;
};

// The packed orientation of the entity chunks and create messages.
u32 Kelto_PFX_PackOrientation(const Kelto_Matrix_3x3& xOrientation);
void Kelto_PFX_UnpackOrientation(u32 uBits, Kelto_Matrix_3x3& rxOrientation);

#endif
