#ifndef KELTO_CUTSCENE_CAMERA_SHAKE_H
#define KELTO_CUTSCENE_CAMERA_SHAKE_H

// The noise shake of a cutscene camera: a frequency, three rotation amplitudes and how the
// camera's track speed scales them. Camera actors and the change-camera-shake event carry one
// in their chunks, in the record's own stream form.

#include "kelto/independent/core/kelto_types.h"

class Kelto_Chunk_Stream;
class Kelto_Matrix_3x3;

class Kelto_Cutscene_CameraShake
{
public:
    static constexpr u32 STREAM_VERSION = 2;
    static constexpr u32 FLAG_ENABLED = 0x1;

    bool IsEnabled() const { return (m_uFlags & FLAG_ENABLED) != 0; }

    // This record becomes the blend of two others at fLambda (0 from, 1 to); a disabled side
    // contributes no amplitude and the enabled one its other values.
    void Lerp(const Kelto_Cutscene_CameraShake& xFrom, const Kelto_Cutscene_CameraShake& xTo, f32 fLambda);
    // Turns the orientation by the noise at fTime, scaled by the camera's track speed.
    void Apply(f32 fTime, f32 fSpeed, Kelto_Matrix_3x3& rxOrientation) const;

    // Versions 0 and 1 carry no flags word: the version itself says whether the shake is on.
    void ReadFromChunkStream(Kelto_Chunk_Stream& rxStream);
    void WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const;

    f32 m_fFrequency = 4.0f;
    f32 m_fAmplitudeX = 0.1f;
    f32 m_fAmplitudeY = 0.1f;
    f32 m_fAmplitudeZ = 0.05f;
    f32 m_fSpeedScale = 1.0f;
    f32 m_fMinimumScale = 0.2f;
    u32 m_uFlags = 0;
};

#endif
