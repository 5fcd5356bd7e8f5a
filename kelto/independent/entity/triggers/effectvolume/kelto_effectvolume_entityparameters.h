#ifndef KELTO_EFFECTVOLUME_ENTITYPARAMETERS_H
#define KELTO_EFFECTVOLUME_ENTITYPARAMETERS_H

// The data an effect volume carries, shared by its server and client halves:
// fade times, a priority, the list of effects, the volume group in which they
// apply fully and the falloff group in which they apply by how deep the point
// lies inside it.

#include "kelto/independent/core/kelto_types.h"

class Kelto_Chunk_Stream;
class Kelto_EffectVolume_Effect;
class Kelto_Vector_3;
class Kelto_VolumeGroup;

class Kelto_EffectVolume_EntityParameters
{
public:
    static constexpr u32 CHUNK_VERSION = 2;
    static constexpr u32 DEFAULT_PRIORITY = 5;

    Kelto_EffectVolume_EntityParameters();
    ~Kelto_EffectVolume_EntityParameters();
    Kelto_EffectVolume_EntityParameters(const Kelto_EffectVolume_EntityParameters&) = delete;
    Kelto_EffectVolume_EntityParameters& operator=(const Kelto_EffectVolume_EntityParameters&) = delete;

    // False when the block is refused part way (reported); what was read stays.
    bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream);
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) const;

    void AddEffect(Kelto_EffectVolume_Effect* pxEffect);
    void RemoveEffect(u32 uIndex);
    Kelto_EffectVolume_Effect* GetEffect(u32 uIndex) const;
    u32 GetNumberOfEffects() const { return m_uNumEffects; }

    // How deep the point lies in the falloff group: 0 outside it, up to 1.
    f32 GetFalloffFraction(const Kelto_Vector_3& xPoint) const;

    f32 GetFadeInTime() const { return m_fFadeInTime; }
    f32 GetFadeOutTime() const { return m_fFadeOutTime; }
    u32 GetPriority() const { return m_uPriority; }
    void SetFadeTimes(f32 fIn, f32 fOut)
    {
        m_fFadeInTime = fIn;
        m_fFadeOutTime = fOut;
    }
    void SetPriority(u32 uPriority) { m_uPriority = uPriority; }
    Kelto_VolumeGroup& GetVolumeGroup() { return *m_pxVolumeGroup; }
    const Kelto_VolumeGroup& GetVolumeGroup() const { return *m_pxVolumeGroup; }
    Kelto_VolumeGroup& GetFalloffVolumeGroup() { return *m_pxFalloffVolumeGroup; }
    const Kelto_VolumeGroup& GetFalloffVolumeGroup() const { return *m_pxFalloffVolumeGroup; }

private:
    void DestroyEffects();

    f32 m_fFadeInTime;
    f32 m_fFadeOutTime;
    u32 m_uPriority;
    u32 m_uNumEffects;
    Kelto_EffectVolume_Effect** m_ppxEffects;
    Kelto_VolumeGroup* m_pxVolumeGroup;
    Kelto_VolumeGroup* m_pxFalloffVolumeGroup;
};

#endif
