#ifndef TALMOR_COLLISIONFX_EFFECT_H
#define TALMOR_COLLISIONFX_EFFECT_H

// The game's collision effect: the engine's particle, sound and decal effect plus any number
// of extra particle effects that start, move and stop with the main one. Only the machine that
// made the effect has the extras: clients rebuild the main parts from the replicated entry.
// Main thread only.

#include "kelto/independent/collections/kelto_collection_vector.h"
#include "kelto/independent/specialfx/kelto_cfx_effect.h"

class Talmor_CollisionFX_Effect : public Kelto_CFX_Effect_PFX_SoundEvent_Decal
{
public:
    // The extras are made with these flags, as the main particle part is.
    static constexpr u32 uPARTICLE_FLAGS = 15;

    Talmor_CollisionFX_Effect(u32 uTemplateID, u32 uEventID, const Kelto_DecalParameters* pxDecal, float fVolume);
    ~Talmor_CollisionFX_Effect() override;

    void Start(const Kelto_Physics_CollisionFXReport& xReport) override;
    void Update(const Kelto_Physics_CollisionFXReport& xReport) override;
    void Stop(bool bImmediate) override;
    void StartAt(const Kelto_Vector_3& xPosition, const Kelto_Vector_3& xNormal) override;
    void UpdateFromClient(const Kelto_Vector_3* pxPosition, const Kelto_Vector_3* pxNormal, const float* pfVolume) override;
    void StopForClient() override;

    // Replaces the extras by one part per template, in order; a template of 0 is skipped.
    // False when the list could not be had (the effect then has no extras).
    bool SetExtraParticles(const Kelto_Collection_Vector<u32>& xTemplates);
    u32 GetNumExtraParticles() const { return m_xExtraParticles.GetSize(); }
    const Kelto_CFX_PFXPart& GetExtraParticle(u32 uIndex) const { return m_xExtraParticles[uIndex]; }
    const Kelto_CFX_PFXPart& GetMainParticle() const { return m_xPFX; }
    const Kelto_CFX_SoundPart& GetMainSound() const { return m_xSound; }

private:
    Kelto_Collection_Vector<Kelto_CFX_PFXPart> m_xExtraParticles;
};

#endif
