/*
 * Blends, stores and applies a noise-driven shake that turns a cutscene camera's orientation. Lerp
 * fills one record from two others, and Apply then reads the record without changing it, so any
 * fade must be done before Apply. Both streaming methods use one field order, with a leading
 * version that decides where the enabled flag comes from.
 */
#include "kelto/independent/cutscene/kelto_cutscene_camera_shake.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/specialfx/kelto_perlinnoise_system.h"

void Kelto_Cutscene_CameraShake::ReadFromChunkStream(Kelto_Chunk_Stream& rxStream)
{
    u32 uVersion = 0;
    rxStream >> uVersion;
    // From version 2 on, the stream replaces the whole flags word. Older streams set or clear only
    // FLAG_ENABLED, and the other bits keep what this record already had.
    if (uVersion >= 2)
        rxStream >> m_uFlags;
    else if (uVersion != 0)
        m_uFlags |= FLAG_ENABLED;
    else
        m_uFlags &= ~FLAG_ENABLED;
    // The stored order has z before y.
    rxStream >> m_fFrequency >> m_fAmplitudeX >> m_fAmplitudeZ >> m_fAmplitudeY >> m_fSpeedScale >> m_fMinimumScale;
}

void Kelto_Cutscene_CameraShake::WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const
{
    // The order must match ReadFromChunkStream field for field, z before y included, or the values
    // land in the wrong members.
    rxStream << STREAM_VERSION << m_uFlags << m_fFrequency << m_fAmplitudeX << m_fAmplitudeZ << m_fAmplitudeY
             << m_fSpeedScale << m_fMinimumScale;
}

void Kelto_Cutscene_CameraShake::Lerp(const Kelto_Cutscene_CameraShake& xFrom, const Kelto_Cutscene_CameraShake& xTo,
                                      f32 fLambda)
{
    KELTO_ASSERT(0.f <= fLambda && fLambda <= 1.f, "Lambda for lerp out of range");
    const bool bFrom = xFrom.IsEnabled();
    const bool bTo = xTo.IsEnabled();
    if (!bFrom && !bTo)
    {
        // Only the flag is cleared; the old amplitudes and scales stay but have no effect, as
        // Apply returns early.
        m_uFlags &= ~FLAG_ENABLED;
        return;
    }
    if (bFrom && bTo)
    {
        m_fFrequency = Kelto_Maths::Lerp(xFrom.m_fFrequency, xTo.m_fFrequency, fLambda);
        m_fAmplitudeX = Kelto_Maths::Lerp(xFrom.m_fAmplitudeX, xTo.m_fAmplitudeX, fLambda);
        m_fAmplitudeY = Kelto_Maths::Lerp(xFrom.m_fAmplitudeY, xTo.m_fAmplitudeY, fLambda);
        m_fAmplitudeZ = Kelto_Maths::Lerp(xFrom.m_fAmplitudeZ, xTo.m_fAmplitudeZ, fLambda);
        m_fSpeedScale = Kelto_Maths::Lerp(xFrom.m_fSpeedScale, xTo.m_fSpeedScale, fLambda);
        m_fMinimumScale = Kelto_Maths::Lerp(xFrom.m_fMinimumScale, xTo.m_fMinimumScale, fLambda);
    }
    else
    {
        // The side that shakes brings its frequency and scales; its amplitudes fade in or out.
        const Kelto_Cutscene_CameraShake& xOn = bTo ? xTo : xFrom;
        // At fLambda 0.25, an amplitude of 0.1 becomes 0.025 when xTo shakes and 0.075 when xFrom
        // does.
        const f32 fWeight = bTo ? fLambda : 1.0f - fLambda;
        m_fAmplitudeX = fWeight * xOn.m_fAmplitudeX;
        m_fAmplitudeY = fWeight * xOn.m_fAmplitudeY;
        m_fAmplitudeZ = fWeight * xOn.m_fAmplitudeZ;
        m_fFrequency = xOn.m_fFrequency;
        m_fSpeedScale = xOn.m_fSpeedScale;
        m_fMinimumScale = xOn.m_fMinimumScale;
    }
    m_uFlags |= FLAG_ENABLED;
}

void Kelto_Cutscene_CameraShake::Apply(f32 fTime, f32 fSpeed, Kelto_Matrix_3x3& rxOrientation) const
{
    if (!IsEnabled())
        return;
    f32 s = fSpeed * m_fSpeedScale;
    if (s > 1.0f)
        s = 1.0f;
    // The minimum is applied after the cap, so it wins even above 1. With a speed scale of 1 and a
    // minimum of 0.2, speed 0.5 gives 0.5 and a standing camera still gets 0.2.
    if (s < m_fMinimumScale)
        s = m_fMinimumScale;
    const f32 n = fTime * m_fFrequency * s;
    // The offsets 4 and 12 make the axes sample different stretches of the noise; without them the
    // three angles would move in step.
    const Kelto_Euler_3 xAngles(s * m_fAmplitudeX * Kelto_PerlinNoise_System::Noise1(n, nullptr),
                                s * m_fAmplitudeY * Kelto_PerlinNoise_System::Noise1(n + 4.0f, nullptr),
                                s * m_fAmplitudeZ * Kelto_PerlinNoise_System::Noise1(n + 12.0f, nullptr));
    Kelto_Matrix_3x3 xTurn;
    xAngles.ToMatrix(xTurn);
    // The turn is multiplied into the matrix passed in, so calling this again on its own result
    // piles one shake on another.
    rxOrientation = rxOrientation * xTurn;
}
