/*
 * Loads, saves and edits the settings of an effect volume, and works out how deep a point lies in
 * its falloff shapes. The reader and the writer must agree field for field, since an older layout
 * is told apart only by the version word at the front. The effect array and its count change
 * together, and a listed effect belongs to this object until it is removed, cleared by a new read
 * or destroyed with the object.
 */
#include "kelto/independent/entity/triggers/effectvolume/kelto_effectvolume_entityparameters.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/entity/triggers/effectvolume/kelto_effectvolume_effect.h"
#include "kelto/independent/volume/kelto_volume.h"
#include "kelto/independent/volume/kelto_volumegroup.h"

namespace
{
// The parameters arrive in level data and in create messages from the server.
Kelto_ReportLimiter s_xBadVersion;
Kelto_ReportLimiter s_xUnknownEffect;
Kelto_ReportLimiter s_xTooManyEffects;
Kelto_ReportLimiter s_xStrangeVolume;

// The least an effect takes in the stream: its type hash and the base block.
const u32 MIN_EFFECT_BYTES = 4 + 12;

// The point in the frame of a shape turned by q about xPivot; the point itself when q is the identity.
Kelto_Vector_3 ToLocal(const Kelto_Quat& q, const Kelto_Vector_3& xPivot, const Kelto_Vector_3& p)
{
    // A unit quaternion has w equal to 1 only when x, y and z are 0, so an unturned shape skips
    // the arithmetic and gets the point back exactly.
    if (q.w == 1.0f)
        return p;
    // The conjugate undoes the turn only if q has unit length. For a shape turned by 90 degrees
    // the point is turned back by 90 degrees, so the caller can test it against the unturned
    // shape.
    const Kelto_Quat xInverse(-q.x, -q.y, -q.z, q.w);
    return xInverse.RotateVector(p - xPivot) + xPivot;
}
} // namespace

// Both groups are allocated here and never replaced, which is why the accessors can dereference
// them without a null test.
Kelto_EffectVolume_EntityParameters::Kelto_EffectVolume_EntityParameters()
    : m_fFadeInTime(0.0f), m_fFadeOutTime(0.0f), m_uPriority(DEFAULT_PRIORITY), m_uNumEffects(0),
      m_ppxEffects(nullptr), m_pxVolumeGroup(KELTO_NEW Kelto_VolumeGroup),
      m_pxFalloffVolumeGroup(KELTO_NEW Kelto_VolumeGroup)
{
}

Kelto_EffectVolume_EntityParameters::~Kelto_EffectVolume_EntityParameters()
{
    DestroyEffects();
    delete m_pxVolumeGroup;
    delete m_pxFalloffVolumeGroup;
}

// Leaves a null array and a count of 0, so calling it again, or adding effects afterwards, works
// from a valid empty list.
void Kelto_EffectVolume_EntityParameters::DestroyEffects()
{
    for (u32 u = 0; u < m_uNumEffects; ++u)
        delete m_ppxEffects[u];
    delete[] m_ppxEffects;
    m_ppxEffects = nullptr;
    m_uNumEffects = 0;
}

bool Kelto_EffectVolume_EntityParameters::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    // The old content goes before the version is checked, so even a refused block leaves no
    // effects from an earlier read.
    m_pxVolumeGroup->Clear();
    m_pxFalloffVolumeGroup->Clear();
    DestroyEffects();

    u32 uVersion = 0;
    xStream >> uVersion;
    if (uVersion > CHUNK_VERSION)
    {
        KELTO_LIMITED_ASSERTF(s_xBadVersion, "%s", "Unexpected EffectVolume_EntityParameters chunk version");
        return false;
    }
    // The claimed count stays in a local; m_uNumEffects grows only as effects are completed. The
    // check below multiplies in 64 bits because 0x10000000 effects of 16 bytes would wrap to 0 in
    // 32 bits.
    u32 uNumEffects = 0;
    xStream >> m_fFadeInTime >> m_fFadeOutTime >> m_uPriority >> uNumEffects;
    // The count comes from outside: it must fit the bytes that are left.
    if ((u64)uNumEffects * MIN_EFFECT_BYTES > (u64)xStream.GetBytesLeft())
    {
        KELTO_LIMITED_ASSERTF(s_xTooManyEffects, "Effect volume claims %u effects in %u bytes", uNumEffects,
                              xStream.GetBytesLeft());
        return false;
    }
    if (uNumEffects > 0)
        m_ppxEffects = KELTO_NEW Kelto_EffectVolume_Effect*[uNumEffects];
    // Only whole effects join the list, so that a refused block leaves no empty slot behind.
    for (u32 u = 0; u < uNumEffects; ++u)
    {
        u32 uTypeHash = 0;
        xStream >> uTypeHash;
        Kelto_EffectVolume_Effect* pxEffect = Kelto_EffectVolume_Effect::CreateOfType(uTypeHash);
        // The block of an unknown kind cannot be skipped: whatever follows would be read from the wrong place.
        if (!pxEffect)
        {
            KELTO_LIMITED_ASSERTF(s_xUnknownEffect, "%s",
                                  "Cannot reach this code! Kelto_EffectVolume_EntityParameters::ReadFromChunkStream.");
            return false;
        }
        if (!pxEffect->ReadFromChunkStream(xStream))
        {
            // This effect has not joined the list yet, so DestroyEffects would never reach it.
            delete pxEffect;
            return false;
        }
        m_ppxEffects[m_uNumEffects++] = pxEffect;
    }
    // Version 1 has a single word where version 2 has the falloff group, and version 0 has nothing
    // there. Both older layouts leave the falloff group cleared.
    if (uVersion == 1)
    {
        u32 uDiscarded = 0;
        xStream >> uDiscarded;
    }
    else if (uVersion >= 2 && !m_pxFalloffVolumeGroup->Read(xStream))
        return false;
    return m_pxVolumeGroup->Read(xStream);
}

void Kelto_EffectVolume_EntityParameters::WriteToChunkStream(Kelto_Chunk_Stream& xStream) const
{
    // Data read from an older version is written back in the current layout.
    xStream << CHUNK_VERSION << m_fFadeInTime << m_fFadeOutTime << m_uPriority << m_uNumEffects;
    for (u32 u = 0; u < m_uNumEffects; ++u)
    {
        xStream << m_ppxEffects[u]->GetKindHash();
        m_ppxEffects[u]->WriteToChunkStream(xStream);
    }
    // The falloff group comes before the main group, as the reader expects.
    m_pxFalloffVolumeGroup->Write(xStream, false);
    m_pxVolumeGroup->Write(xStream, false);
}

// Takes ownership of the effect, which must come from new and be added only once, because each
// slot is deleted separately. The array is reallocated to exactly one more slot; only the pointers
// are copied, so effects already handed out stay where they are.
void Kelto_EffectVolume_EntityParameters::AddEffect(Kelto_EffectVolume_Effect* pxEffect)
{
    if (!pxEffect)
    {
        KELTO_ASSERT(pxEffect, "No effect to add to an effect volume");
        return;
    }
    Kelto_EffectVolume_Effect** ppxNew = KELTO_NEW Kelto_EffectVolume_Effect*[m_uNumEffects + 1];
    for (u32 u = 0; u < m_uNumEffects; ++u)
        ppxNew[u] = m_ppxEffects[u];
    ppxNew[m_uNumEffects] = pxEffect;
    delete[] m_ppxEffects;
    m_ppxEffects = ppxNew;
    ++m_uNumEffects;
}

// Deletes the effect and closes the gap, keeping the order: removing index 1 from A, B, C leaves
// A, C, with C now at index 1. Indices above the removed one are therefore stale.
void Kelto_EffectVolume_EntityParameters::RemoveEffect(u32 uIndex)
{
    if (uIndex >= m_uNumEffects)
    {
        KELTO_ASSERT(uIndex < m_uNumEffects, "");
        return;
    }
    delete m_ppxEffects[uIndex];
    for (u32 u = uIndex + 1; u < m_uNumEffects; ++u)
        m_ppxEffects[u - 1] = m_ppxEffects[u];
    --m_uNumEffects;
    if (m_uNumEffects == 0)
    {
        delete[] m_ppxEffects;
        m_ppxEffects = nullptr;
    }
}

// The effect stays owned by the list, so the pointer is good only until that effect is removed or
// a new block is read.
Kelto_EffectVolume_Effect* Kelto_EffectVolume_EntityParameters::GetEffect(u32 uIndex) const
{
    if (uIndex >= m_uNumEffects)
    {
        KELTO_ASSERT(uIndex < m_uNumEffects, "");
        return nullptr;
    }
    return m_ppxEffects[uIndex];
}

// Takes the largest fraction over the volumes rather than their sum: depths of 0.3 and 0.7 give
// 0.7. An empty group gives 0.
f32 Kelto_EffectVolume_EntityParameters::GetFalloffFraction(const Kelto_Vector_3& xPoint) const
{
    f32 fResult = 0.0f;
    const Kelto_VolumeGroup& rxGroup = *m_pxFalloffVolumeGroup;
    for (u32 u = 0; u < rxGroup.GetNumberOfVolumes(); ++u)
    {
        Kelto_Volume* pxVolume = rxGroup.GetVolume(u);
        if (!pxVolume)
            continue;
        bool bGave = false;
        f32 f = 0.0f;
        switch (pxVolume->GetClassification())
        {
        case KELTO_VOLUME_CLASSIFICATION_CUBOID:
        {
            Kelto_Volume_Cuboid* pxCuboid = static_cast<Kelto_Volume_Cuboid*>(pxVolume);
            const Kelto_Bounding_Box& xBox = *pxCuboid->GetBox();
            const Kelto_Vector_3 p = ToLocal(*pxCuboid->GetOrient(), xBox.GetCentre(), xPoint);
            const f32 fHeight = xBox.MaxZ - xBox.MinZ;
            if (xBox.Contains(p) && fHeight > 0.0f)
            {
                // A linear ramp along the box's own z axis, not the distance to the nearest face:
                // with MinZ 10 and MaxZ 14, a point at 13 gives 0.75.
                f = (p.z - xBox.MinZ) / fHeight;
                bGave = true;
            }
            break;
        }
        case KELTO_VOLUME_CLASSIFICATION_SPHERE:
        {
            const Kelto_Volume_Sphere* pxSphere = static_cast<const Kelto_Volume_Sphere*>(pxVolume);
            const f32 r = pxSphere->GetRadius();
            if (r > 0.0f)
            {
                // Falls with the squared distance: radius 10 and distance 5 give 0.75. Outside the
                // sphere the value is negative, and the test after the switch drops it.
                f = 1.0f - (xPoint - pxSphere->GetCentre()).MagnitudeSquared() / (r * r);
                bGave = true;
            }
            break;
        }
        case KELTO_VOLUME_CLASSIFICATION_CYLINDER:
        {
            Kelto_Volume_Cylinder* pxCylinder = static_cast<Kelto_Volume_Cylinder*>(pxVolume);
            const Kelto_Vector_3& xTop = pxCylinder->GetTop();
            const Kelto_Vector_3 p = ToLocal(*pxCylinder->GetOrient(), xTop, xPoint);
            // The axis runs down the local y from the top, which is also the pivot. Height only
            // decides whether the point is inside; the depth below is purely radial.
            if (p.y > xTop.y || p.y < xTop.y - pxCylinder->GetHeight())
                break;
            const f32 dx = p.x - xTop.x;
            const f32 dz = p.z - xTop.z;
            const f32 d2 = dx * dx + dz * dz;
            const f32 r2 = pxCylinder->GetRadius() * pxCylinder->GetRadius();
            if (d2 < r2 && r2 != 0.0f)
            {
                f = 1.0f - d2 / r2;
                bGave = true;
            }
            break;
        }
        default:
            KELTO_LIMITED_ASSERTF(s_xStrangeVolume, "%s", "Strange type of Kelto_Volume");
            break;
        }
        // Also drops a NaN, since it fails both comparisons.
        if (bGave && f <= 1.0f && f > fResult)
            fResult = f;
    }
    return fResult;
}
