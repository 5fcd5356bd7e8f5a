#ifndef TALMOR_PFX_SKINEFFECT_H
#define TALMOR_PFX_SKINEFFECT_H

// Particles on the bones of an animated model: one source per source template of a particle
// set on every bone whose box is large enough, carried along with the bones every frame and
// emitting from each bone's box, with the set's sound played at the model. A skin effect owns
// one and switches it between running, stopping and inactive as its transition runs.
// Creation, placement, sounds and state changes run on the main thread.

#include "kelto/independent/collections/kelto_collection_vector.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_effect.h"

class Kelto_Animation;

class Talmor_PFX_SkinEffect : public Kelto_PFX_Effect
{
public:
    enum : u32
    {
        STATE_RUNNING = KELTO_PFX_EFFECT_RUNNING,
        STATE_STOPPING = KELTO_PFX_EFFECT_STOPPING,
        STATE_INACTIVE = KELTO_PFX_EFFECT_STANDBY,
        STATE_DESTROYED = KELTO_PFX_EFFECT_DESTROYED,
    };
    // Every camera may see it; a finished effect waits inactive for its owner to start it again.
    static constexpr u16 usCREATION_FLAGS = 15 | CREATE_STANDBY_ON_KILL;

    // The handle of a new effect without sources, or 0 when the particle system is full.
    static u32 Create();
    Talmor_PFX_SkinEffect();
    ~Talmor_PFX_SkinEffect() override;

    // Without a set one entry of template 0 stands in, so nothing is placed.
    void SetSourceTemplates(const Kelto_PFX_Effect_Template* pxSet, float fVolumeThreshold);
    // Once a frame while the owner's skin effect runs.
    void UpdateSources(Kelto_Animation* pxAnimation);
    // 0 running, 1 stopping, 2 inactive, 3 destroyed; anything else is refused.
    void SetState(u32 uState);
    void StopSounds(bool bImmediately);

    void Render() override;
    void Update() override;
    bool UpdatePhotons() override;
    bool GetGravityPosition(Kelto_Vector_3* pxPosition) override;

    // Entries for the templates on the bones; false when the list could not hold them.
    static bool CountSourceInfos(u32 uTemplates, u32 uBones, u32& ruEntries);
    bool IsRestartingSounds() const { return m_bRestartSounds; }

    u32 GetNumSourceInfos() const { return m_xSourceInfo.GetSize(); }
    const Kelto_PFX_Source* GetSourceAt(u32 uIndex) const
    {
        return uIndex < m_xSourceInfo.GetSize() ? m_xSourceInfo[uIndex].m_pxSource : nullptr;
    }
    s32 GetBoneAt(u32 uIndex) const { return uIndex < m_xSourceInfo.GetSize() ? m_xSourceInfo[uIndex].m_iBoneID : -1; }
    u32 GetNumSourceTemplates() const { return m_xSourceTemplates.GetSize(); }
    u32 GetNumSounds() const { return m_xSounds.GetSize(); }
    s32 GetSoundHandle(u32 uIndex) const { return uIndex < m_xSounds.GetSize() ? m_xSounds[uIndex].m_iHandle : -1; }
    u32 GetBoneCount() const { return m_uBoneCount; }
    const Kelto_PFX_Effect_Template* GetLightSet() const { return m_pxLightSet; }
    const Kelto_Vector_3& GetSkinPosition() const { return m_xPosition; }

private:
    struct SourceInfo
    {
        Kelto_PFX_Source* m_pxSource;
        s32 m_iBoneID;
        Kelto_Vector_3 m_xLastPosition;
    };
    struct SourceTemplate
    {
        u32 m_uHash;
        float m_fThreshold;
        u32 m_uIndex;
    };
    struct Sound
    {
        u32 m_uEventHash;
        s32 m_iHandle;
    };

    // The entry of that index with the largest threshold below the volume (the later on a tie).
    const SourceTemplate* FindTemplate(float fVolume, u32 uIndex) const;
    u32 CountBones(Kelto_Animation* pxAnimation) const;
    void BuildSources(Kelto_Animation* pxAnimation);
    void DeleteSources();
    // The volume of the bone's box, or -1 when it has none.
    static float BoneVolume(Kelto_Animation* pxAnimation, s32 iBone);

    Kelto_Collection_Vector<SourceInfo> m_xSourceInfo;
    Kelto_Collection_Vector<SourceTemplate> m_xSourceTemplates;
    Kelto_Collection_Vector<Sound> m_xSounds;
    u32 m_uBoneCount = 0;
    Kelto_Vector_3 m_xPosition;
    Kelto_Vector_3 m_xVelocity;
    const Kelto_PFX_Effect_Template* m_pxLightSet = nullptr;
    bool m_bRestartSounds = false;
};

#endif
