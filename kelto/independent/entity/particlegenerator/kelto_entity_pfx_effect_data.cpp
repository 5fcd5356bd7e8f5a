/*
 * Copies, reads and writes the description of a particle effect, including the spline it owns.
 * Write and Read mirror each other: version, template, position, packed orientation, collision
 * plane, volume, delays, flags, and a spline if the flags call for one. A field added to one must
 * be added at the same place in the other, or what follows is misread. The server entity puts this
 * record into both its level chunk and its create message, so a change of layout reaches both.
 */
#include "kelto/independent/entity/particlegenerator/kelto_entity_pfx_effect_data.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_spline.h"
#include "kelto/independent/core/maths/kelto_compressedquat.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"

namespace
{
// Records arrive in level data and in create messages from the server.
Kelto_ReportLimiter s_xNewerVersion;
} // namespace

u32 Kelto_PFX_PackOrientation(const Kelto_Matrix_3x3& xOrientation)
{
    // The matrix goes through a quaternion into 32 bits, so what Kelto_PFX_UnpackOrientation gives
    // back is close to the original but not exact.
    return Kelto_CompressedQuatF(Kelto_Quat(xOrientation)).GetBits();
}

void Kelto_PFX_UnpackOrientation(u32 uBits, Kelto_Matrix_3x3& rxOrientation)
{
    Kelto_CompressedQuatF xPacked;
    xPacked.SetBits(uBits);
    Kelto_Quat xQuat;
    xPacked.Unpak(xQuat);
    xQuat.ToMatrix(rxOrientation);
}

Kelto_Entity_PFX_EffectData::Kelto_Entity_PFX_EffectData()
    : m_uEffectTemplateHash(0), m_xCollisionPlanePoint(0.0f, 0.0f, 0.0f), m_xCollisionPlaneNormal(0.0f, 0.0f, 0.0f),
      m_fRetriggerDelayMin(0.0f), m_fRetriggerDelayMax(0.0f), m_pxSpline(nullptr), m_uFlags(0)
{
}

// The default constructor runs first so that m_pxSpline is null. The assignment looks at that
// pointer to decide whether to delete, make or reuse a spline.
Kelto_Entity_PFX_EffectData::Kelto_Entity_PFX_EffectData(const Kelto_Entity_PFX_EffectData& xOther)
    : Kelto_Entity_PFX_EffectData()
{
    *this = xOther;
}

Kelto_Entity_PFX_EffectData& Kelto_Entity_PFX_EffectData::operator=(const Kelto_Entity_PFX_EffectData& xOther)
{
    if (this == &xOther)
        return *this;
    m_uEffectTemplateHash = xOther.m_uEffectTemplateHash;
    m_xCollisionPlanePoint = xOther.m_xCollisionPlanePoint;
    m_xCollisionPlaneNormal = xOther.m_xCollisionPlaneNormal;
    m_xVolume = xOther.m_xVolume;
    m_fRetriggerDelayMin = xOther.m_fRetriggerDelayMin;
    m_fRetriggerDelayMax = xOther.m_fRetriggerDelayMax;
    m_uFlags = xOther.m_uFlags;
    if (!xOther.m_pxSpline)
    {
        delete m_pxSpline;
        m_pxSpline = nullptr;
    }
    else
    {
        // A spline already held is reused. The two records never share one, because each
        // destructor deletes its own.
        if (!m_pxSpline)
            m_pxSpline = KELTO_NEW Kelto_Spline;
        m_pxSpline->CopyFrom(*xOther.m_pxSpline);
    }
    return *this;
}

Kelto_Entity_PFX_EffectData::~Kelto_Entity_PFX_EffectData() { delete m_pxSpline; }

bool Kelto_Entity_PFX_EffectData::Read(Kelto_Chunk_Stream& xStream, Kelto_Vector_3& rxPosition,
                                       Kelto_Matrix_3x3& rxOrientation)
{
    u32 uVersion = 0;
    xStream >> uVersion;
    if (uVersion > uKELTO_ENTITY_PFX_EFFECT_DATA_VERSION)
        KELTO_LIMITED_ASSERTF(s_xNewerVersion, "%s", "Unrecognised chunk version");
    u32 uOrientation = 0;
    xStream >> m_uEffectTemplateHash >> rxPosition >> uOrientation;
    Kelto_PFX_UnpackOrientation(uOrientation, rxOrientation);
    xStream >> m_xCollisionPlanePoint >> m_xCollisionPlaneNormal;
    // On this early return the template, position, orientation and collision plane are already the
    // new ones, while delays, flags and spline are still the old.
    if (!m_xVolume.Read(xStream))
        return false;
    xStream >> m_fRetriggerDelayMin >> m_fRetriggerDelayMax >> m_uFlags;
    // The old spline goes whether or not a new one follows, so a second read neither leaks it nor
    // leaves a stale path. UsesSpline then tests the flags read just above.
    delete m_pxSpline;
    m_pxSpline = nullptr;
    if (UsesSpline())
    {
        m_pxSpline = KELTO_NEW Kelto_Spline;
        m_pxSpline->ReadFromChunkStream(xStream);
    }
    return true;
}

void Kelto_Entity_PFX_EffectData::Write(Kelto_Chunk_Stream& xStream, const Kelto_Vector_3& xPosition,
                                        const Kelto_Matrix_3x3& xOrientation) const
{
    // Works on a copy, so the member keeps its flags. For example, 0x31 is masked to 0x11, and
    // without a spline it goes out as 0x01.
    u32 uFlags = m_uFlags & STORED_FLAGS;
    // A reader that sees the spline flag reads a spline: without one the flag must not go out,
    // or everything after it would be read as spline data.
    if (UsesSpline() && !m_pxSpline)
    {
        KELTO_ASSERT(m_pxSpline, "Flagged to use spline but don't actually have one");
        uFlags &= ~u32(FLAG_USES_SPLINE);
    }
    xStream << uKELTO_ENTITY_PFX_EFFECT_DATA_VERSION << m_uEffectTemplateHash << xPosition
            << Kelto_PFX_PackOrientation(xOrientation) << m_xCollisionPlanePoint << m_xCollisionPlaneNormal;
    m_xVolume.Write(xStream);
    xStream << m_fRetriggerDelayMin << m_fRetriggerDelayMax << uFlags;
    // Tests the flags as written, not the member, so data and flag agree. A spline held without
    // its flag is left out.
    if (uFlags & FLAG_USES_SPLINE)
        m_pxSpline->WriteToChunkStream(xStream);
}
