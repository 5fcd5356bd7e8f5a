#ifndef KELTO_FACIALANIMATION_FACEANIMATION_H
#define KELTO_FACIALANIMATION_FACEANIMATION_H

// A face animation: a timed expression. Track i gives muscle group i of whatever face plays it
// a weight and a balance over time; up to seven eye tracks give the eye parameters. Several face
// animations playing on one face are evaluated into the same arrays, each value keeping the
// larger magnitude (the smaller for eye parameters 4 and 6).

#include "kelto/independent/core/kelto_types.h"

class Kelto_Chunk_Stream;

static const u32 KELTO_FACIALANIMATION_EYE_NUMPARAM = 7;

struct Kelto_FacialAnimation_MuscleGroupKey
{
    f32 m_fTime;
    f32 m_fWeight;
    f32 m_fBalance;
};

struct Kelto_FacialAnimation_EyeParamKey
{
    f32 m_fTime;
    f32 m_fValue;
};

class Kelto_FacialAnimation_MuscleGroupAnimation
{
public:
    static constexpr u32 RECORD_VERSION = 1;

    Kelto_FacialAnimation_MuscleGroupAnimation() = default;
    ~Kelto_FacialAnimation_MuscleGroupAnimation() { delete[] m_pxKeys; }
    Kelto_FacialAnimation_MuscleGroupAnimation(const Kelto_FacialAnimation_MuscleGroupAnimation&) = delete;
    Kelto_FacialAnimation_MuscleGroupAnimation& operator=(const Kelto_FacialAnimation_MuscleGroupAnimation&) = delete;

    void SetKeys(const Kelto_FacialAnimation_MuscleGroupKey* pxKeys, u32 uCount);
    u32 GetNumKeys() const { return m_uNumKeys; }
    const Kelto_FacialAnimation_MuscleGroupKey* GetKeys() const { return m_pxKeys; }

    bool Evaluate(f32 fTime, f32& rfWeight, f32& rfBalance) const;
    // False when the record cannot be read within the bytes left.
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream);
    void WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const;

private:
    u32 m_uNumKeys = 0;
    Kelto_FacialAnimation_MuscleGroupKey* m_pxKeys = nullptr;
};

class Kelto_FacialAnimation_EyeParamAnimation
{
public:
    static constexpr u32 RECORD_VERSION = 1;

    Kelto_FacialAnimation_EyeParamAnimation() = default;
    ~Kelto_FacialAnimation_EyeParamAnimation() { delete[] m_pxKeys; }
    Kelto_FacialAnimation_EyeParamAnimation(const Kelto_FacialAnimation_EyeParamAnimation&) = delete;
    Kelto_FacialAnimation_EyeParamAnimation& operator=(const Kelto_FacialAnimation_EyeParamAnimation&) = delete;

    void SetKeys(const Kelto_FacialAnimation_EyeParamKey* pxKeys, u32 uCount);
    u32 GetNumKeys() const { return m_uNumKeys; }
    const Kelto_FacialAnimation_EyeParamKey* GetKeys() const { return m_pxKeys; }

    bool Evaluate(f32 fTime, f32& rfValue) const;
    bool ReadFromChunkStream(Kelto_Chunk_Stream& rxStream);
    void WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const;

private:
    u32 m_uNumKeys = 0;
    Kelto_FacialAnimation_EyeParamKey* m_pxKeys = nullptr;
};

class Kelto_FacialAnimation_FaceAnimation
{
public:
    static constexpr u32 RECORD_VERSION = 2;

    Kelto_FacialAnimation_FaceAnimation() = default;
    ~Kelto_FacialAnimation_FaceAnimation();
    Kelto_FacialAnimation_FaceAnimation(const Kelto_FacialAnimation_FaceAnimation&) = delete;
    Kelto_FacialAnimation_FaceAnimation& operator=(const Kelto_FacialAnimation_FaceAnimation&) = delete;

    void ReadFromChunkStream(Kelto_Chunk_Stream& rxStream);
    void WriteToChunkStream(Kelto_Chunk_Stream& rxStream) const;

    f32 GetDuration() const { return m_fDuration; }
    void SetDuration(f32 fSeconds) { m_fDuration = fSeconds; }
    void SetNumMuscleGroupAnimations(u32 uCount);
    u32 GetNumMuscleGroupAnimations() const { return m_uNumTracks; }
    Kelto_FacialAnimation_MuscleGroupAnimation* GetMuscleGroupAnimation(u32 uIndex) const
    {
        return uIndex < m_uNumTracks ? &m_pxTracks[uIndex] : nullptr;
    }
    // Makes (true) or drops (false) the seven eye tracks.
    void SetHasEyeParamAnimations(bool bHas);
    Kelto_FacialAnimation_EyeParamAnimation* GetEyeParamAnimation(u32 uIndex) const
    {
        return m_pxEyeTracks && uIndex < KELTO_FACIALANIMATION_EYE_NUMPARAM ? &m_pxEyeTracks[uIndex] : nullptr;
    }
    bool HasEyeParamAnimations() const { return m_pxEyeTracks != nullptr; }

    // The arrays hold uNumValues entries each: tracks beyond them are not evaluated.
    bool Evaluate(f32 fTime, f32* pfWeights, f32* pfBalances, f32* pfEyeParams, u32 uNumValues) const;

private:
    f32 m_fDuration = 0.0f;
    u32 m_uNumTracks = 0;
    Kelto_FacialAnimation_MuscleGroupAnimation* m_pxTracks = nullptr;
    Kelto_FacialAnimation_EyeParamAnimation* m_pxEyeTracks = nullptr;
};

#endif
