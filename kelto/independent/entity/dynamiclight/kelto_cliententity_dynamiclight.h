#ifndef KELTO_CLIENTENTITY_DYNAMICLIGHT_H
#define KELTO_CLIENTENTITY_DYNAMICLIGHT_H

// The client half of a dynamic light: made from the server light's create
// message, it turns the description and fade state into one photon, an
// optional corona and an optional driven light shaft, and each frame runs the
// fades, graphs, flicker, rotation and the following of a parent.

#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/entity/dynamiclight/kelto_dynamiclight_description.h"
#include "kelto/independent/entity/dynamiclight/kelto_dynamiclight_fadestate.h"
#include "kelto/independent/entity/kelto_entity_client.h"

template <class T> class Kelto_HashedList;
class Kelto_LightShaft_Object;
class Kelto_Photon_Interface;

class Kelto_ClientEntity_DynamicLight : public Kelto_Entity_Client
{
public:
    Kelto_ClientEntity_DynamicLight(u16 usClassification, u32 uGuid);
    ~Kelto_ClientEntity_DynamicLight() override;

    static Kelto_Entity_Client* CreateFromCreateMessage(Kelto_Message* pxMessage);
    static Kelto_HashedList<Kelto_ClientEntity_DynamicLight>& GetList();
    static Kelto_ClientEntity_DynamicLight* FindByGUID(u32 uGuid);
    // The entity system's per-frame pass over every light.
    static void UpdateAllTransforms();
    // The lights' photons come from the photon system from its start to its shutdown.
    static void InstallPhotonLighting();
    static void UninstallPhotonLighting();
    // The flag behind "Render.CSM.AttachSunToCamera".
    static bool& AttachSunToCamera();

    bool HandleMessage(Kelto_Message* pxMessage) override;
    void Update() override;
    void Activate() override;
    void Deactivate() override;
    void PostCreateInitialise() override;

    bool NeedsUpdates() const;
    void UpdateTransformIfNeeded();
    void SetPositionAndOrientation(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation);
    void ResetFromDescription();
    void SetHidden(bool bHidden);

    s32 GetPhotonHandle() const;
    Kelto_Vector_3 GetPhotonPosition() const;
    Kelto_Matrix_3x3 GetPhotonOrientation() const;
    Kelto_Photon_Interface* GetPhoton() const { return m_pxPhoton; }
    s32 GetCorona() const { return m_iCorona; }
    u32 GetLinkedShaftGuid() const { return m_uLinkedShaftGuid; }
    const Kelto_DynamicLight_Description& GetDescription() const { return m_xDescription; }
    Kelto_DynamicLight_Description& EditDescription() { return m_xDescription; }
    const Kelto_DynamicLight_FadeState& GetFadeState() const { return m_xFadeState; }
    const f32* GetEvaluatedColour() const { return m_afEvaluatedColour; }
    f32 GetAlpha() const { return m_fAlpha; }
    const Kelto_Vector_3& GetCurrentPosition() const { return m_xCurrentPosition; }
    const Kelto_Matrix_3x3& GetCurrentOrientation() const { return m_xCurrentOrientation; }

private:
    void RunCreateSequence(Kelto_Message* pxMessage);
    void JoinUpdatesIfNeeded();
    void RegisterSunVariableIfNeeded();
    void RebuildLight();
    void EvaluateState();
    void ApplyToPhoton();
    void UpdateTransform();
    void UpdateCorona();
    void UpdateLightShaftLink();
    void DestroyPhotonAndCorona();
    void DropShaftLink();

    Kelto_DynamicLight_FadeState m_xFadeState;
    f32 m_afEvaluatedColour[3];
    f32 m_fAlpha;
    Kelto_Vector_3 m_xCurrentPosition;
    Kelto_Matrix_3x3 m_xCurrentOrientation;
    f32 m_fNextFlickerToggle;
    Kelto_DynamicLight_Description m_xDescription;
    Kelto_Photon_Interface* m_pxPhoton;
    s32 m_iCorona;
    u32 m_uLinkedShaftGuid;
    Kelto_LightShaft_Object* m_pxLinkedShaft;
    bool m_bBeingCreated;
};

#endif
