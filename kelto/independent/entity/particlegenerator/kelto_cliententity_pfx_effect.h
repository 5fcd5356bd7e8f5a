#ifndef KELTO_CLIENTENTITY_PFX_EFFECT_H
#define KELTO_CLIENTENTITY_PFX_EFFECT_H

// The client half of a level particle effect, on every machine (the dedicated
// server runs client entities too): it owns the live effect, starts it where
// the server's own copy has got to, and re-creates a random re-trigger effect
// after a random delay each time it dies.

#include "kelto/independent/entity/kelto_entity_client.h"
#include "kelto/independent/entity/particlegenerator/kelto_entity_pfx_effect_data.h"

template <class T> class Kelto_HashedList;
class Kelto_ClientEntity_PFX_Effect;

// What a particle-effect entity needs of the particle system; effects are named
// by handle, 0 for none. Installed by the particle system.
class Kelto_PFX_EntityEffects
{
public:
    virtual ~Kelto_PFX_EntityEffects() {}
    // A new effect from the template, or 0; calls pxCreated->OnEffectCreated with it before returning.
    virtual u32 Create(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation, u32 uTemplateHash,
                       const Kelto_PFX_Volume* pxVolume, u32 uFlags, u32 uCreatorGuid,
                       Kelto_ClientEntity_PFX_Effect* pxCreated) = 0;
    virtual void SetCollisionPlane(u32 uEffect, const Kelto_Vector_3& xPoint, const Kelto_Vector_3& xNormal) = 0;
    virtual void SetRenderType(u32 uEffect, u32 uRenderType) = 0;
    virtual void SetSpline(u32 uEffect, const Kelto_Spline* pxSpline, bool bFlag) = 0;
    virtual void SetLifeFraction(u32 uEffect, f32 fFraction) = 0;
    virtual bool IsEffectValid(u32 uEffect) = 0;
    virtual void RestartEffect(u32 uEffect) = 0;
    virtual void StopEffect(u32 uEffect, bool bImmediately) = 0;
    // Clears a dead handle to 0.
    virtual void MoveEffect(u32& ruEffect, const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation,
                            bool bFlag) = 0;
    virtual f32 GetLifeFraction(u32 uEffect) = 0;
    // Whether the template exists, and whether it loops (its flag bit 1).
    virtual bool FindEffectTemplate(u32 uTemplateHash, bool& rbLooping) = 0;
};

class Kelto_ClientEntity_PFX_Effect : public Kelto_Entity_Client
{
public:
    static constexpr u32 INVALID_EFFECT_ID = 0;
    static constexpr u32 CREATE_FLAGS = 15;

    Kelto_ClientEntity_PFX_Effect(u16 usClassification, u32 uGuid);
    ~Kelto_ClientEntity_PFX_Effect() override;

    static Kelto_Entity_Client* CreateFromCreateMessage(Kelto_Message* pxMessage);
    static Kelto_HashedList<Kelto_ClientEntity_PFX_Effect>& GetList();
    static Kelto_ClientEntity_PFX_Effect* FindByGUID(u32 uGuid);
    static void SetEffectSystem(Kelto_PFX_EntityEffects* pxEffects);
    // Null until the particle system installs itself.
    static Kelto_PFX_EntityEffects* GetEffectSystem();

    bool HandleMessage(Kelto_Message* pxMessage) override;
    void Update() override;
    void PostCreateInitialise() override;

    virtual const Kelto_Vector_3& GetEffectPosition() const { return m_xPosition; }
    virtual const Kelto_Matrix_3x3& GetEffectOrientation() const { return m_xOrientation; }
    virtual void ReadClientCreateData(Kelto_Chunk_Stream& xStream);
    virtual u32 CreateEffect(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation, u32 uTemplateHash,
                             const Kelto_PFX_Volume* pxVolume);

    // The particle system's call as it creates the effect.
    void OnEffectCreated(u32 uEffect);

    void SetEffectActive(bool bOn);
    void MoveEffect(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation, bool bFlag);
    // 1 when inactive, 0 without an effect, else the effect's life fraction.
    f32 GetEffectProgress();

    u32 GetEffectHandle() const { return m_uEffect; }
    f32 GetStartProgress() const { return m_fStartProgress; }
    f32 GetRetriggerCountdown() const { return m_fRetriggerCountdown; }
    const Kelto_Entity_PFX_EffectData& GetEffectData() const { return m_xPFXEffectData; }

private:
    void SpawnEffect();
    void StopEffect(bool bImmediately);

    u32 m_uEffect;
    Kelto_Entity_PFX_EffectData m_xPFXEffectData;
    f32 m_fStartProgress;
    f32 m_fRetriggerCountdown;
    Kelto_Vector_3 m_xPosition;
    Kelto_Matrix_3x3 m_xOrientation;
};

#endif
