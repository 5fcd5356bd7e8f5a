/*
 * Turns a voice's position, attenuation shape and volume group into per-speaker gains, HRTF
 * amount, doppler factor and occlusion, relative to the active listeners. Setters only store
 * state; Update picks the nearest listener, works out a distance gain, scales it by the volume
 * group factor and writes the speaker gains, then runs doppler and occlusion. The getters combine
 * those stored results on demand, so they reflect the last Update, though the reverb send and
 * distance filter measure the distance afresh. The voice's own volume is not folded into the
 * speaker gains. SetPosition and Update share the last displacement and the moved flag, which feed
 * doppler.
 */
#include "kelto/independent/sound/kelto_audio_voice.h"

#include <cmath>

#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_los_penetration.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/sound/kelto_audio_graph.h"
#include "kelto/independent/sound/kelto_audio_occlusion.h"
#include "kelto/independent/sound/kelto_reverbvolume.h"
#include "kelto/independent/volume/kelto_volume.h"
#include "kelto/independent/volume/kelto_volumegroup.h"

namespace
{
const f32 fPI = 3.14159f;
// Within this relative distance a near-field voice spreads over every speaker.
const f32 fNEAR_FIELD_DISTANCE = 0.1f;
// Sound travels this many world units per second.
const f32 fSPEED_OF_SOUND = 500.0f;
// A move longer than this in one call is a teleport: no source doppler.
const f32 fVOICE_JUMP_DISTANCE = 10.0f;
// Occlusion rays stop short of the voice so that its own geometry is not hit.
const f32 fOCCLUSION_RAY_SHORTFALL = 0.1f;
// Occlusion between a listener and a voice that share a reverb volume is softened.
const f32 fSHARED_ROOM_OCCLUSION = 0.6f;
// Marks "nothing rated". It lies above the valid 0 to 1 range, so a test for <= 1 tells a real
// rating from the marker.
const f32 fNO_OCCLUSION_VALUE = 2.0f;
// Start value of the nearest-listener searches. It is compared with squared distances, so a
// listener 1e15 units away or more is never picked.
const f32 fFAR = 1e30f;
// Start value for orientation outputs. If a transform call writes nothing, offsets multiplied by
// this become zero and the pan angle falls back to straight ahead.
const Kelto_Matrix_3x3 xNO_ORIENTATION(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);

// A NaN fails both comparisons and comes out unchanged.
f32 Clamp01(f32 f) { return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f); }

// Holds a reference, so it must not outlive the vector it was built from.
struct PositionCheck
{
    const Kelto_Vector_3& v;
    bool AnyComponentIsNaN() const { return std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z); }
};

Kelto_Vector_3 ListenerPosition(u32 uListener)
{
    // The result of the transform call is ignored, so the origin set here is what callers get if
    // nothing is written.
    Kelto_Vector_3 xPosition(0.0f, 0.0f, 0.0f);
    Kelto_Audio_System::GetListenerTransform(&xPosition, nullptr, uListener);
    return xPosition;
}

// An axis factor: 1 inside the inner extent, 0 at the outer one.
f32 AxisFactor(f32 fInner, f32 fOuter, f32 fOffset) { return Clamp01((fOuter - fOffset) / (fOuter - fInner)); }
} // namespace

// The name pointer is stored without copying the text, so the string must outlive the voice. Both
// occlusion values start at -1, outside the valid range, which UpdateOcclusion recognises as
// "never set". The defaults give direct mapping, no attenuation, an identity box orientation and a
// neutral doppler factor of 1.
Kelto_Audio_Voice::Kelto_Audio_Voice(const char* szName)
    : m_szName(szName), m_fMinimumDistance(0.0f), m_fMaximumDistance(0.0f), m_xInnerHalfExtents(0.0f, 0.0f, 0.0f),
      m_xOuterHalfExtents(0.0f, 0.0f, 0.0f), m_xBoxOrientation(0.0f, 0.0f, 0.0f, 1.0f),
      m_xPosition(0.0f, 0.0f, 0.0f), m_xLastDisplacement(0.0f, 0.0f, 0.0f), m_xListenerOffset(0.0f, 0.0f, 0.0f),
      m_fVolume(1.0f), m_fPitch(1.0f), m_pxVolumeGroup(nullptr), m_fVolumeGroupFactor(1.0f),
      m_fVolumeGroupFadeDistance(0.0f), m_eAttenuationShape(KELTO_AUDIO_ATTENUATION_NONE),
      m_eSpeakerMappingType(KELTO_SPEAKER_MAPPING_DIRECT), m_ePositionalMode(KELTO_AUDIO_POSITION_WORLD),
      m_fCurrentOcclusion(-1.0f), m_fTargetOcclusion(-1.0f), m_usOcclusionPassStamp(0), m_fDopplerFactor(1.0f),
      m_fHRTFAmount(0.0f), m_fRearFillAmplitude(0.0f), m_fMasterDSPWetDry(0.0f), m_fReverbWetDry(0.0f),
      m_bOcclusionFilter(false), m_bUseDoppler(false), m_bPresetDSPFlag(false), m_bAffectedByTimeScale(true),
      m_bInvertVolumeGroup(false), m_bHasPosition(false), m_bMovedThisUpdate(false), m_bNearFieldSpread(false),
      m_bUseOcclusion(false), m_bOcclusionInitialised(false), m_pxAttenuationCurve(nullptr)
{
    // Silent until the first Update or an explicit gain call.
    for (u32 u = 0; u < KELTO_NUM_SPEAKERS; ++u)
    {
        m_afSpeakerGains[u] = 0.0f;
        m_afFixedSpeakerGains[u] = 0.0f;
    }
}

Kelto_Audio_Voice::~Kelto_Audio_Voice() {}

// ---------------------------------------------------------------------------------------------
// Properties

void Kelto_Audio_Voice::SetSphereAttenuation(f32 fMinimum, f32 fMaximum)
{
    m_eAttenuationShape = KELTO_AUDIO_ATTENUATION_SPHERE;
    m_fMinimumDistance = fMinimum;
    m_fMaximumDistance = fMaximum;
}

void Kelto_Audio_Voice::SetBoxAttenuation(const Kelto_Vector_3& xInner, const Kelto_Vector_3& xOuter,
                                          const Kelto_Quat& xOrientation)
{
    m_eAttenuationShape = KELTO_AUDIO_ATTENUATION_BOX;
    m_xInnerHalfExtents = xInner;
    m_xOuterHalfExtents = xOuter;
    // Negating only w gives the conjugate with its overall sign flipped. A quaternion and its
    // negative describe the same rotation, so for a unit quaternion this is the inverse rotation.
    m_xBoxOrientation = Kelto_Quat(xOrientation.x, xOrientation.y, xOrientation.z, -xOrientation.w);
}

void Kelto_Audio_Voice::SetPositionalMode(u32 eMode)
{
    m_ePositionalMode = eMode;
    // Only an exactly zero offset is replaced, so an offset set before this call is kept, and so
    // is a random one picked by an earlier call.
    if (eMode == KELTO_AUDIO_POSITION_LISTENER_RELATIVE && m_xListenerOffset.x == 0.0f && m_xListenerOffset.y == 0.0f &&
        m_xListenerOffset.z == 0.0f)
        m_xListenerOffset.SetRandomUnit();
}

void Kelto_Audio_Voice::SetPosition(const Kelto_Vector_3& xPosition)
{
    const PositionCheck xPos{xPosition};
    KELTO_ASSERT(!xPos.AnyComponentIsNaN(),
                 "Kelto Audio voice got a garbage position - PLEASE BREAK HERE AND CHECK YOUR CALL STACK TO SEE WHY");
    // A rejected position leaves the old position, displacement and moved flag as they were.
    if (xPos.AnyComponentIsNaN())
        return;
    // The exact origin stands for "not placed yet". Without this, the first placement of a voice
    // near the origin would count as a real move and bend its pitch.
    const bool bFirstPlacement = m_xPosition.x == 0.0f && m_xPosition.y == 0.0f && m_xPosition.z == 0.0f;
    // Old minus new, the reverse of the direction of travel, which is the sign UpdateDoppler
    // expects. It must be taken before m_xPosition is overwritten. With several calls between two
    // updates, only the last step is kept.
    m_xLastDisplacement = m_xPosition - xPosition;
    if (bFirstPlacement || m_xLastDisplacement.Magnitude() > fVOICE_JUMP_DISTANCE)
        m_xLastDisplacement = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    m_xPosition = xPosition;
    // Tells the next Update to keep the displacement instead of clearing it.
    m_bMovedThisUpdate = true;
}

// SetPosition does not raise the has-position flag. Until SetHasPosition(true) is called, this
// returns the origin whatever position is stored.
Kelto_Vector_3 Kelto_Audio_Voice::GetPosition() const
{
    return m_bHasPosition ? m_xPosition : Kelto_Vector_3(0.0f, 0.0f, 0.0f);
}

void Kelto_Audio_Voice::SetReverbWetDry(f32 fWetDryMix)
{
    KELTO_ASSERT(fWetDryMix >= 0.0f, "SetReverbWetDry called with a value out of range");
    // No upper bound is imposed, so the send computed in GetReverbSend can exceed 1.
    m_fReverbWetDry = fWetDryMix;
}

void Kelto_Audio_Voice::SetMasterDSPWetDry(f32 fWetDryMix)
{
    KELTO_ASSERT(fWetDryMix >= 0.0f, "SetMasterDSPWetDry called with a value out of range");
    m_fMasterDSPWetDry = fWetDryMix;
}

void Kelto_Audio_Voice::SetUseOcclusion(bool bUse)
{
    if (IsPlaying())
    {
        KELTO_ASSERT(false, "Cannot set a voice 'use occlusion' property after it has started playing");
        return;
    }
    m_bUseOcclusion = bUse;
}

void Kelto_Audio_Voice::SetOcclusionFilter(bool bFilter)
{
    if (IsPlaying())
    {
        KELTO_ASSERT(false, "Cannot set a voice 'use occlusion' property after it has started playing");
        return;
    }
    m_bOcclusionFilter = bFilter;
}

void Kelto_Audio_Voice::SetUseDoppler(bool bUse)
{
    if (IsPlaying())
    {
        KELTO_ASSERT(false, "Cannot set a voice 'use doppler' property after it has started playing");
        return;
    }
    m_bUseDoppler = bUse;
}

void Kelto_Audio_Voice::SetUseRearFill(bool bUse)
{
    if (IsPlaying())
    {
        KELTO_ASSERT(false, "Cannot set a voice 'use rear fill' property after it has started playing");
        return;
    }
    KELTO_ASSERT(m_eSpeakerMappingType == KELTO_SPEAKER_MAPPING_DIRECT,
                 "Cannot set a voice 'use rear fill' property unless the speaker mapping type is 'direct'");
    // Read only by the direct branch of Update for voices with fewer than 3 channels, where it
    // scales the rear pair. With a gain of 0.8, an amplitude of 0.5 gives 0.4 at the rear.
    m_fRearFillAmplitude = bUse ? 1.0f : 0.0f;
}

void Kelto_Audio_Voice::SetRearFillAmplitude(f32 fRearFillAmplitude)
{
    if (IsPlaying())
    {
        KELTO_ASSERT(false, "Cannot set a voice 'use rear fill' property after it has started playing");
        return;
    }
    KELTO_ASSERT(m_eSpeakerMappingType == KELTO_SPEAKER_MAPPING_DIRECT,
                 "Cannot set a voice 'use rear fill' property unless the speaker mapping type is 'direct'");
    KELTO_ASSERT(fRearFillAmplitude >= 0.0f && fRearFillAmplitude <= 1.0f,
                 "Setting voice rear fill outside of the range 0.0 - 1.0");
    m_fRearFillAmplitude = fRearFillAmplitude;
}

// ---------------------------------------------------------------------------------------------
// Results

f32 Kelto_Audio_Voice::GetSpeakerGain(eSpeaker eSpeakerID) const
{
    // The mono and stereo path of Update writes front and rear gains without asking whether those
    // speakers exist, so absent ones are masked here.
    return Kelto_Audio_System::IsSpeakerPresent(eSpeakerID) ? m_afSpeakerGains[eSpeakerID] : 0.0f;
}

f32 Kelto_Audio_Voice::GetOcclusion() const { return m_bOcclusionInitialised ? m_fCurrentOcclusion : 0.0f; }

f32 Kelto_Audio_Voice::GetDopplerPitch() const
{
    const f32 fTimeScale = Kelto_Timers::GetGameTimeScale();
    // A stopped game gives pitch 0 even to a voice that ignores the time scale.
    if (fTimeScale == 0.0f)
        return 0.0f;
    // With a doppler factor of 1.1, a pitch of 2 and a time scale of 0.5, the result is 2.2 for an
    // unaffected voice and 1.1 for an affected one.
    const f32 fPitch = m_fDopplerFactor * m_fPitch;
    return m_bAffectedByTimeScale ? fPitch * fTimeScale : fPitch;
}

// The distance is recomputed from the attenuation shape, not the curve, while the volume group
// factor is the one stored by the last Update. A relative distance of 0.25, a wet/dry of 0.8 and a
// group factor of 0.5 give 0.75 * 0.8 * 0.5 = 0.3.
f32 Kelto_Audio_Voice::GetReverbSend()
{
    f32 fNear = 1.0f;
    if (m_bHasPosition)
        fNear = 1.0f - GetRelativeSoundDistance(nullptr);
    return fNear * m_fReverbWetDry * m_fVolumeGroupFactor;
}

f32 Kelto_Audio_Voice::GetDistanceFilterAmount()
{
    KELTO_ASSERTF(m_bHasPosition, "Trying to apply distance filter to a voice with no position '%s'.", GetName());
    if (!m_bHasPosition)
        return 0.0f;
    f32 fNearest = fFAR;
    for (u32 u = 0; u < Kelto_Audio_System::GetNumberOfListeners(); ++u)
    {
        if (!Kelto_Audio_System::IsListenerActive(u))
            continue;
        const f32 f = (ListenerPosition(u) - m_xPosition).MagnitudeSquared();
        if (f < fNearest)
            fNearest = f;
    }
    // The search compares squared distances, and the one square root is taken here. With no active
    // listener the value is still 1e15, which lands beyond any ordinary maximum range.
    const f32 fDistance = std::sqrt(fNearest);
    const f32 fMin = Kelto_Audio_System::GetDistanceFilterMinRange();
    const f32 fMax = Kelto_Audio_System::GetDistanceFilterMaxRange();
    if (fDistance <= fMin)
        return 0.0f;
    if (fDistance > fMax)
        return 1.0f;
    // With a range of 10 to 50, a distance of 20 gives 10 / 40 = 0.25. Equal limits never get
    // here, since the two tests above cover every distance, so the divisor is not zero.
    return (fDistance - fMin) / (fMax - fMin);
}

// Absent speakers keep their old value, and so does the LFE when it is excluded.
void Kelto_Audio_Voice::SetAllSpeakerGains(f32 fGain, bool bIncludeLFE)
{
    for (u32 u = 0; u < KELTO_NUM_SPEAKERS; ++u)
        if (Kelto_Audio_System::IsSpeakerPresent(static_cast<eSpeaker>(u)) && (bIncludeLFE || u != KELTO_SPEAKER_LFE))
            m_afSpeakerGains[u] = fGain;
}

void Kelto_Audio_Voice::RaiseSpeakerGains(f32 fGain)
{
    for (u32 u = 0; u < KELTO_NUM_SPEAKERS; ++u)
        if (u != KELTO_SPEAKER_LFE && Kelto_Audio_System::IsSpeakerPresent(static_cast<eSpeaker>(u)) &&
            m_afSpeakerGains[u] < fGain)
            m_afSpeakerGains[u] = fGain;
}

// ---------------------------------------------------------------------------------------------
// Distances

u32 Kelto_Audio_Voice::FindNearestListener()
{
    KELTO_ASSERT(HasPosition(), "Calling GetRelativeSoundDistance on a sound with no position");
    u32 uNearest = NO_LISTENER;
    f32 fNearest = fFAR;
    for (u32 u = 0; u < Kelto_Audio_System::GetNumberOfListeners(); ++u)
    {
        if (!Kelto_Audio_System::IsListenerActive(u))
            continue;
        const f32 f = (ListenerPosition(u) - m_xPosition).MagnitudeSquared();
        // The strict comparison lets the lowest index win a tie. With no active listener the
        // result stays NO_LISTENER.
        if (f < fNearest)
        {
            fNearest = f;
            uNearest = u;
        }
    }
    return uNearest;
}

f32 Kelto_Audio_Voice::GetRelativeSoundDistance(u32* puListener)
{
    const u32 uListener = FindNearestListener();
    // Written even when the voice has no position, so a caller's variable is always set.
    if (puListener)
        *puListener = uListener;
    if (!m_bHasPosition)
        return 0.0f;
    return RelativeSoundDistanceFrom(ListenerPosition(uListener), true);
}

f32 Kelto_Audio_Voice::GetRelativeSoundDistanceToListener(u32 uListener)
{
    KELTO_ASSERT(HasPosition(), "Calling GetRelativeSoundDistance on a sound with no position");
    if (!m_bHasPosition || !Kelto_Audio_System::IsListenerActive(uListener))
        return 0.0f;
    return RelativeSoundDistanceFrom(ListenerPosition(uListener), false);
}

f32 Kelto_Audio_Voice::RelativeSoundDistanceFrom(const Kelto_Vector_3& xListener, bool bInnerBoxIsFull) const
{
    switch (m_eAttenuationShape)
    {
    case KELTO_AUDIO_ATTENUATION_SPHERE:
    {
        const f32 x = (xListener - m_xPosition).Magnitude();
        if (x > m_fMaximumDistance)
            return 1.0f;
        if (x <= m_fMinimumDistance)
            return 0.0f;
        // With limits 2 and 10, a distance of 4 gives 1 - 6 / 8 = 0.25. When the limits are equal
        // the two returns above have already answered, so there is no division by zero.
        return 1.0f - Clamp01((m_fMaximumDistance - x) / (m_fMaximumDistance - m_fMinimumDistance));
    }
    case KELTO_AUDIO_ATTENUATION_BOX:
    {
        // Brings the offset into the box's own axes, where each extent can be tested alone. Its
        // sign does not matter, because the loop takes absolute values.
        const Kelto_Vector_3 r = m_xBoxOrientation.RotateVector(m_xPosition - xListener);
        f32 fSmallest = 1.0f;
        for (int i = 0; i < 3; ++i)
        {
            const f32 a = Kelto_Maths::Abs(r[i]);
            if (a > m_xOuterHalfExtents[i])
                return 1.0f;
            // The axis nearest its outer face decides. With inner extents of 5, outer extents of
            // 10 and offsets of 7.5, 1 and 0, the factors are 0.5, 1 and 1, so the result is 1 -
            // 0.5 = 0.5.
            const f32 f = AxisFactor(bInnerBoxIsFull ? m_xInnerHalfExtents[i] : 0.0f, m_xOuterHalfExtents[i], a);
            fSmallest = f < fSmallest ? f : fSmallest;
        }
        return 1.0f - fSmallest;
    }
    default:
        return 0.0f;
    }
}

f32 Kelto_Audio_Voice::GetAttenuationCurveDistance(u32 uListener)
{
    // A voice without a shape yields 0, so its curve is evaluated at 0 wherever the listener
    // stands.
    if (m_eAttenuationShape == KELTO_AUDIO_ATTENUATION_NONE || !Kelto_Audio_System::IsListenerActive(uListener))
        return 0.0f;
    const Kelto_Vector_3 xListener = ListenerPosition(uListener);
    if (m_eAttenuationShape == KELTO_AUDIO_ATTENUATION_SPHERE)
        return (xListener - m_xPosition).Magnitude();
    if (m_eAttenuationShape == KELTO_AUDIO_ATTENUATION_BOX)
        return (m_xBoxOrientation.RotateVector(m_xPosition - xListener) - m_xOuterHalfExtents).Magnitude();
    return 0.0f;
}

// Gives the gain factor for where the listener, not the voice, stands in the volume group: inside
// 1 and outside 0, or the reverse when inverted. The result is also stored, because GetReverbSend
// uses it later. No group, no position or an inactive listener leaves it at 1.
f32 Kelto_Audio_Voice::UpdateVolumeGroupFactor(u32 uListener)
{
    m_fVolumeGroupFactor = 1.0f;
    if (!m_pxVolumeGroup || !m_bHasPosition || !Kelto_Audio_System::IsListenerActive(uListener))
        return m_fVolumeGroupFactor;
    const Kelto_Vector_3 xListener = ListenerPosition(uListener);
    if (!m_pxVolumeGroup->ContainsPoint(xListener))
    {
        m_fVolumeGroupFactor = m_bInvertVolumeGroup ? 1.0f : 0.0f;
        return m_fVolumeGroupFactor;
    }
    if (m_fVolumeGroupFadeDistance != 0.0f)
    {
        if (m_pxVolumeGroup->GetNumberOfVolumes() == 0)
            return m_fVolumeGroupFactor;
        // The first volume that holds the listener, else the last one asked.
        const Kelto_Volume* pxVolume = nullptr;
        for (u32 u = 0; u < m_pxVolumeGroup->GetNumberOfVolumes(); ++u)
        {
            pxVolume = m_pxVolumeGroup->GetVolume(u);
            if (pxVolume && pxVolume->ContainsPoint(xListener))
                break;
        }
        // A null volume gets a distance just past the fade range, so it skips the fade and takes
        // the full inside value.
        const f32 c = pxVolume ? pxVolume->GetDistanceToSurface(xListener) : m_fVolumeGroupFadeDistance + 1.0f;
        if (c <= m_fVolumeGroupFadeDistance)
        {
            // Fades from the surface inward. With a fade distance of 4 and the listener 1 unit
            // deep, the factor is 0.25, or 0.75 inverted. At the surface it meets the outside
            // value, so crossing the boundary makes no jump.
            const f32 f = c / m_fVolumeGroupFadeDistance;
            m_fVolumeGroupFactor = m_bInvertVolumeGroup ? 1.0f - f : f;
            return m_fVolumeGroupFactor;
        }
    }
    m_fVolumeGroupFactor = m_bInvertVolumeGroup ? 0.0f : 1.0f;
    return m_fVolumeGroupFactor;
}

Kelto_Vector_3 Kelto_Audio_Voice::GetInnerBoxNearestPoint(const Kelto_Vector_3& xListenerPosition) const
{
    // Into the box, clamped to its inner extents, and back.
    Kelto_Vector_3 xLocal = m_xBoxOrientation.RotateVector(xListenerPosition - m_xPosition);
    for (int i = 0; i < 3; ++i)
        xLocal[i] = Kelto_Maths::ClampToRange(xLocal[i], -m_xInnerHalfExtents[i], m_xInnerHalfExtents[i]);
    // Negating w a second time restores the box-to-world rotation that SetBoxAttenuation was
    // given. A listener inside the inner box gets its own position back, up to rounding.
    const Kelto_Quat xOrientation(m_xBoxOrientation.x, m_xBoxOrientation.y, m_xBoxOrientation.z, -m_xBoxOrientation.w);
    return m_xPosition + xOrientation.RotateVector(xLocal);
}

// ---------------------------------------------------------------------------------------------
// The gain pipeline

void Kelto_Audio_Voice::Pan(f32 fGain, const Kelto_Vector_3& xPoint, u32 uListener, f32 fSpread)
{
    // The gains keep their previous values in this case; they are not silenced.
    if (!Kelto_Audio_System::IsListenerActive(uListener))
        return;
    Kelto_Vector_3 xListener(0.0f, 0.0f, 0.0f);
    Kelto_Matrix_3x3 xOrientation = xNO_ORIENTATION;
    Kelto_Audio_System::GetListenerTransform(&xListener, &xOrientation, uListener);
    // Vector times matrix takes the world offset into listener space, x to the right and z
    // forward. PanToDirection uses matrix times vector for the way back.
    const Kelto_Vector_3 v = (xPoint - xListener) * xOrientation;
    // A point straight above, below or on the listener has no horizontal direction and is treated
    // as straight ahead.
    const f32 fAngle = (v.x != 0.0f || v.z != 0.0f) ? std::atan2(v.x, v.z) : 0.0f;
    const Kelto_Vector_2 xDirection(std::sin(fAngle), std::cos(fAngle));
    for (u32 u = 0; u < KELTO_NUM_SPEAKERS; ++u)
    {
        const eSpeaker e = static_cast<eSpeaker>(u);
        // The LFE carries no direction, so panning leaves its gain as it was.
        if (u == KELTO_SPEAKER_LFE || !Kelto_Audio_System::IsSpeakerPresent(e))
            continue;
        // Rounding can push the dot product of two unit vectors slightly past 1, where acos would
        // return NaN.
        const f32 fDot = Kelto_Maths::ClampToRange(Kelto_Audio_System::GetSpeakerPosition(e).Dot(xDirection), -1.0f, 1.0f);
        const f32 a = std::acos(fDot);
        const f32 w = Kelto_Audio_System::GetSpeakerCoverageAngle(e);
        // Full gain on the speaker's axis, falling linearly to 0 at its coverage angle: with a
        // coverage of 90 degrees, a source 45 degrees off gets 0.5. Testing for a zero angle first
        // avoids 0 / 0 when the coverage is also zero.
        f32 fSpeaker = w < a ? 0.0f : (a != 0.0f ? 1.0f - a / w : 1.0f);
        // The spread is a floor for every speaker's share, applied before the gain. A spread of 1
        // puts the sound equally in all of them.
        fSpeaker = fSpeaker < fSpread ? fSpread : fSpeaker;
        fSpeaker = fSpeaker > 1.0f ? 1.0f : fSpeaker;
        m_afSpeakerGains[u] = fSpeaker * fGain;
    }
}

void Kelto_Audio_Voice::PanToDirection(const Kelto_Vector_2& xDirection)
{
    // The same search as FindNearestListener without its position assert, so a voice with no
    // position can be panned too.
    u32 uNearest = NO_LISTENER;
    f32 fNearest = fFAR;
    for (u32 u = 0; u < Kelto_Audio_System::GetNumberOfListeners(); ++u)
    {
        if (!Kelto_Audio_System::IsListenerActive(u))
            continue;
        const f32 f = (ListenerPosition(u) - m_xPosition).MagnitudeSquared();
        if (f < fNearest)
        {
            fNearest = f;
            uNearest = u;
        }
    }
    Kelto_Vector_3 xListener(0.0f, 0.0f, 0.0f);
    Kelto_Matrix_3x3 xOrientation = xNO_ORIENTATION;
    if (!Kelto_Audio_System::GetListenerTransform(&xListener, &xOrientation, uNearest))
        return;
    Kelto_Vector_3 s(xDirection.x, 0.0f, xDirection.y);
    s.Normalise();
    // Turns the listener-space direction into a world point, since Pan expects one. The distance
    // of 2 has no effect on the gains, because Pan uses only the angle.
    const Kelto_Vector_3 xPoint = xOrientation * s * 2.0f + xListener;
    Pan(1.0f, xPoint, uNearest, 0.0f);
    // Kept as a separate copy at unit gain. Update scales from this copy each frame; scaling the
    // live gains in place would compound from frame to frame.
    for (u32 u = 0; u < KELTO_NUM_SPEAKERS; ++u)
        m_afFixedSpeakerGains[u] = m_afSpeakerGains[u];
    m_ePositionalMode = KELTO_AUDIO_POSITION_FIXED_GAINS;
}

void Kelto_Audio_Voice::UpdateHRTF(u32 uListener, f32 fLimit)
{
    KELTO_ASSERTF(m_bHasPosition, "Trying to update HRTF on a voice with no position '%s'.", GetName());
    if (!m_bHasPosition)
        return;
    Kelto_Vector_3 xListener(0.0f, 0.0f, 0.0f);
    Kelto_Matrix_3x3 xOrientation = xNO_ORIENTATION;
    Kelto_Audio_System::GetListenerTransform(&xListener, &xOrientation, uListener);
    const Kelto_Vector_3 v = (m_xPosition - xListener) * xOrientation;
    const f32 fAngle = (v.x != 0.0f || v.z != 0.0f) ? std::atan2(v.x, v.z) : 0.0f;
    // 0 straight ahead, 0.5 at either side, 1 directly behind.
    const f32 r = Kelto_Maths::Abs(fAngle) / fPI;
    // Nothing up to 0.4 (72 degrees off the front), then a linear rise to 0.4 directly behind. For
    // r = 0.7 the amount is 0.3 / 0.6 * 0.4 = 0.2.
    const f32 fAmount = (r - 0.4f > 0.0f ? r - 0.4f : 0.0f) / 0.6f * 0.4f;
    m_fHRTFAmount = fAmount < fLimit ? fAmount : fLimit;
}

void Kelto_Audio_Voice::UpdateDoppler()
{
    if (!m_bUseDoppler || !m_bHasPosition)
        return;
    const Kelto_Vector_3& xCurrent = Kelto_Audio_System::GetCurrentListenerPosition();
    const Kelto_Vector_3& xPrevious = Kelto_Audio_System::GetPreviousListenerPosition();
    // Unit direction from listener to source. A positive dot product with the listener's move
    // means it is approaching.
    Kelto_Vector_3 u = m_xPosition - xCurrent;
    u.Normalise();
    // Both moves count toward the other: the listener's closing in, the source's coming near.
    const f32 fListener = u.Dot(xCurrent - xPrevious);
    const f32 fSource = u.Dot(m_xLastDisplacement);
    // Distance sound covers in one frame, to match the moves, which are also per frame. At 50
    // frames per second and normal time scale it is 10 units, so a listener closing in by 1 unit
    // on a still source gives 11 / 10 = 1.1.
    const f32 c = fSPEED_OF_SOUND / Kelto_Timers::GetFrameRate() * Kelto_Timers::GetGameTimeScale();
    f32 fRatio = (c + fListener) / (c - fSource);
    // Paused, or no frame rate: no ratio, the last factor stays.
    if (!std::isfinite(fRatio))
        return;
    // Ratios within one percent count as no doppler, so tiny movements do not make the pitch
    // waver.
    if (fRatio >= 0.99f && fRatio <= 1.01f)
        fRatio = 1.0f;
    const f32 fWeight = Kelto_Timers::GetFrameTime() * 4.0f;
    // Eases toward the ratio instead of jumping. A frame of 0.02 s moves the factor 8 percent of
    // the way, and the weight is capped at 1 so that a long frame cannot overshoot.
    const f32 fFactor = Kelto_Maths::Lerp(m_fDopplerFactor, fRatio, fWeight > 1.0f ? 1.0f : fWeight);
    m_fDopplerFactor = Kelto_Maths::ClampToRange(fFactor, 0.01f, 4.0f);
}

void Kelto_Audio_Voice::Update()
{
    if (m_eSpeakerMappingType == KELTO_SPEAKER_MAPPING_DIRECT)
    {
        f32 g = 1.0f;
        if (m_bHasPosition)
        {
            u32 uListener = NO_LISTENER;
            if (m_pxAttenuationCurve)
            {
                uListener = FindNearestListener();
                g = m_pxAttenuationCurve->Evaluate(GetAttenuationCurveDistance(uListener));
            }
            else
                g = 1.0f - GetRelativeSoundDistance(&uListener);
            g *= UpdateVolumeGroupFactor(uListener);
        }
        if (GetNumChannels() < 3)
        {
            // Clears the speakers that the four writes below do not touch. The LFE is left alone.
            SetAllSpeakerGains(0.0f, false);
            m_afSpeakerGains[KELTO_SPEAKER_FRONT_LEFT] = g;
            m_afSpeakerGains[KELTO_SPEAKER_FRONT_RIGHT] = g;
            m_afSpeakerGains[KELTO_SPEAKER_REAR_LEFT] = g * m_fRearFillAmplitude;
            m_afSpeakerGains[KELTO_SPEAKER_REAR_RIGHT] = g * m_fRearFillAmplitude;
        }
        else
            SetAllSpeakerGains(g, true);
    }
    else if (m_eSpeakerMappingType == KELTO_SPEAKER_MAPPING_SPATIAL)
    {
        KELTO_ASSERT(m_bHasPosition,
                     "Spatial sounds should have a position (if you are triggering this sound from code you should "
                     "either set its position or change the event to use 'direct' speaker mapping)");
        if (m_bHasPosition)
        {
            // The relative distance is needed even with a curve, because it supplies the listener
            // and drives both the spread and the HRTF limit.
            u32 uListener = NO_LISTENER;
            const f32 d = GetRelativeSoundDistance(&uListener);
            const f32 g =
                m_pxAttenuationCurve ? m_pxAttenuationCurve->Evaluate(GetAttenuationCurveDistance(uListener)) : 1.0f - d;
            // Grows from 0 at the near-field edge to the full gain at distance 0. With d = 0.05
            // and g = 0.95 the spread is 0.5 * 0.95 = 0.475.
            const f32 s = (m_ePositionalMode == KELTO_AUDIO_POSITION_WORLD && m_bNearFieldSpread &&
                           d <= fNEAR_FIELD_DISTANCE)
                              ? (1.0f - d / fNEAR_FIELD_DISTANCE) * g
                              : 0.0f;
            const f32 f = UpdateVolumeGroupFactor(uListener);
            const f32 fRelative = d / fNEAR_FIELD_DISTANCE;
            // The limit falls to 0 as the voice reaches full level, so a sound on top of the
            // listener gets no HRTF.
            UpdateHRTF(uListener, fRelative < 1.0f ? fRelative : 1.0f);
            if (m_ePositionalMode == KELTO_AUDIO_POSITION_WORLD)
            {
                // A spreading box voice is heard from the nearest point of its inner box, not from
                // its centre, so a large source pans by its closest part.
                Kelto_Vector_3 q = m_xPosition;
                if (m_eAttenuationShape == KELTO_AUDIO_ATTENUATION_BOX && m_bNearFieldSpread)
                    q = GetInnerBoxNearestPoint(ListenerPosition(uListener));
                Pan(g * f, q, uListener, s * f);
            }
            else if (m_ePositionalMode == KELTO_AUDIO_POSITION_FIXED_GAINS)
            {
                for (u32 u = 0; u < KELTO_NUM_SPEAKERS; ++u)
                    m_afSpeakerGains[u] = m_afFixedSpeakerGains[u] * g * f;
            }
            else if (m_ePositionalMode == KELTO_AUDIO_POSITION_LISTENER_RELATIVE)
                Pan(g * f, ListenerPosition(uListener) + m_xListenerOffset, uListener, s * f);
        }
    }
    else
        KELTO_ASSERT(false, "Speaker mapping type not set");

    UpdateDoppler();

    if (Kelto_Audio_System::IsOcclusionEnabled())
    {
        if (ShouldUpdateOcclusion())
        {
            const u64 uStart = Kelto_Timers::GetPerformanceTicks();
            UpdateOcclusion();
            m_usOcclusionPassStamp = Kelto_Audio_System::GetOcclusionPassNumber();
            // Adds to the total that ShouldUpdateOcclusion compares with the quota, so voices
            // updated later see the time already used.
            Kelto_Audio_System::AddOcclusionTimeSpent(Kelto_Timers::GetPerformanceTicksSince(uStart));
        }
        if (m_bUseOcclusion)
        {
            if (!m_bOcclusionInitialised)
            {
                // The first value is taken at once, so a new sound does not fade in from the -1
                // marker. A target exists by now, because ShouldUpdateOcclusion forces an update
                // until this flag is set.
                m_fCurrentOcclusion = m_fTargetOcclusion;
                m_bOcclusionInitialised = true;
            }
            else
            {
                // Moves by at most 1 per second: going from 0.2 to 0.5 at 0.02 s per frame takes
                // about 15 frames. Snapping when less than a step remains keeps the value from
                // swinging around the target.
                const f32 fStep = Kelto_Timers::GetFrameTime();
                const f32 fDelta = m_fTargetOcclusion - m_fCurrentOcclusion;
                if (Kelto_Maths::Abs(fDelta) < fStep)
                    m_fCurrentOcclusion = m_fTargetOcclusion;
                else
                    m_fCurrentOcclusion += fDelta > 0.0f ? fStep : -fStep;
            }
        }
    }

    // Comes after UpdateDoppler, so a voice that stops moving has its last displacement used for
    // one more Update before it is cleared.
    if (m_bHasPosition && !m_bMovedThisUpdate)
        m_xLastDisplacement = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    m_bMovedThisUpdate = false;
}

// ---------------------------------------------------------------------------------------------
// Occlusion

bool Kelto_Audio_Voice::ShouldUpdateOcclusion()
{
    if (!m_bUseOcclusion)
        return false;
    // A new sound starts with a correct occlusion, whatever the quota.
    if (!m_bOcclusionInitialised)
        return true;
    // At most one update per pass for a voice that has its first value.
    if (m_usOcclusionPassStamp == Kelto_Audio_System::GetOcclusionPassNumber())
        return false;
    KELTO_ASSERTF(m_bHasPosition, "Sounds with no position should not be flagged to use occlusion '%s'.", GetName());
    if (!m_bHasPosition)
        return false;
    // Checked before the work starts, so the last voice admitted may run over the quota. A voice
    // turned away keeps its old stamp and target and can try again on a later Update.
    return Kelto_Timers::PerformanceTicksToSeconds(Kelto_Audio_System::GetOcclusionTimeSpent()) <
           Kelto_Audio_System::GetOcclusionQuota();
}

void Kelto_Audio_Voice::UpdateOcclusion()
{
    // Must come before the loop, as GetListenerOcclusion hands this same filter object to each
    // query.
    Kelto_Audio_OcclusionFilter::Get().SetKinds(Kelto_Audio_OcclusionFilter::OCCLUSION_HITS_PER_KIND,
                                                Kelto_Audio_OcclusionFilter::OCCLUSION_HITS_PER_KIND);
    f32 fBest = fNO_OCCLUSION_VALUE;
    Kelto_Vector_3 xQ = m_xPosition;
    for (u32 u = 0; u < Kelto_Audio_System::GetNumberOfListeners(); ++u)
    {
        if (!Kelto_Audio_System::IsListenerActive(u))
            continue;
        const f32 x = GetListenerOcclusion(u);
        // Among the rated listeners the lowest occlusion wins, and its position is kept for the
        // room test below.
        if (x <= 1.0f && x < fBest)
        {
            fBest = x;
            xQ = ListenerPosition(u);
        }
    }
    // No listener gave a rating, so the voice counts as unoccluded.
    if (fBest > 1.0f)
        fBest = 0.0f;
    if (fBest > 0.0f)
    {
        // A voice outside every reverb volume never matches, since a null listener room is ruled
        // out first. In a shared room an occlusion of 0.5 becomes 0.3.
        const Kelto_ReverbVolume* pxListenerRoom = Kelto_ReverbVolume_System::FindReverbVolume(xQ);
        if (pxListenerRoom && Kelto_ReverbVolume_System::FindReverbVolume(m_xPosition) == pxListenerRoom)
            fBest *= fSHARED_ROOM_OCCLUSION;
    }
    m_fTargetOcclusion = fBest;
    // Exact comparison works because -1 is only ever the constructor's literal. It matters when
    // this is called outside Update, which does its own first-value copy.
    if (m_fCurrentOcclusion == -1.0f)
        m_fCurrentOcclusion = fBest;
}

// Casts one ray from the listener toward the voice and combines the ratings of everything it
// passes through. World hits and entity hits are rated by separate callbacks; a hit whose callback
// is not set is ignored.
f32 Kelto_Audio_Voice::GetListenerOcclusion(u32 uListener)
{
    f32 fResult = fNO_OCCLUSION_VALUE;
    const Kelto_Vector_3 xListener = ListenerPosition(uListener);
    Kelto_Vector_3 xDirection = m_xPosition - xListener;
    // Normalise changes the direction in place and returns its former length, so the ray input
    // below gets a unit direction and a separate length.
    const f32 fLength = xDirection.Normalise() - fOCCLUSION_RAY_SHORTFALL;
    const Kelto_LOS_InputData xInput(xListener, xDirection, Kelto_Audio_System::GetListenerIgnoreGUID(uListener),
                                     fLength, true);
    Kelto_LOS_Penetration::Query(&xInput, Kelto_Audio_OcclusionFilter::Get());
    const Kelto_Audio_System::OcclusionHitFunction pfWorld = Kelto_Audio_System::GetFirstOcclusionFunction();
    const Kelto_Audio_System::OcclusionHitFunction pfOther = Kelto_Audio_System::GetSecondOcclusionFunction();
    for (int i = 0; i < Kelto_LOS_Penetration::GetNumHits(); ++i)
    {
        const Kelto_LOS_Result* pxHit = Kelto_LOS_Penetration::GetHit(i);
        if (!pxHit || (pxHit->m_uEntityHit == 0 && !pxHit->m_bHitWorld))
            continue;
        f32 fHitOcclusion = fNO_OCCLUSION_VALUE;
        const Kelto_Audio_System::OcclusionHitFunction pf = pxHit->m_bHitWorld ? pfWorld : pfOther;
        if (pf)
        {
            fHitOcclusion = pf(pxHit);
            KELTO_ASSERT((fHitOcclusion >= 0.0f) && (fHitOcclusion <= 1.0f),
                         "Invalid occlusiton factor returned from project 'get occlusion' function");
        }
        if (fHitOcclusion < fNO_OCCLUSION_VALUE)
        {
            // Works with the share of sound let through, which multiplies from hit to hit. Ratings
            // of 0.5 and 0.4 let through 0.5 * 0.6 = 0.3, so the combined occlusion is 0.7. The
            // first rated hit replaces the marker instead of multiplying it.
            const f32 t = 1.0f - fHitOcclusion;
            fResult = fResult == fNO_OCCLUSION_VALUE ? t : fResult * t;
        }
    }
    // Turns the share let through back into occlusion. The marker value 2 skips this and reaches
    // the caller unchanged.
    if (fResult <= 1.0f)
        fResult = 1.0f - fResult;
    return fResult;
}
