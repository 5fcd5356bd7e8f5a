#ifndef TALMOR_CLIENTENTITY_AFFECTOR_WIND_H
#define TALMOR_CLIENTENTITY_AFFECTOR_WIND_H

// The wind as every machine that runs client entities knows it (the dedicated
// server does): the last velocity the server sent, fed to one dynamic affector,
// and the maximum speed for the HUD's gauge. The bullet flight and the HUD ask
// the class for the wind; with no wind there is none.

#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/entity/kelto_entity_client.h"

class Kelto_Affector_Directional;

class Talmor_ClientEntity_Affector_Wind : public Kelto_Entity_Client
{
public:
    explicit Talmor_ClientEntity_Affector_Wind(u16 usClassification);
    ~Talmor_ClientEntity_Affector_Wind() override;

    // The registry's create function; only a create message makes a wind, and only one.
    static Kelto_Entity_Client* CreateFromCreateMessage(Kelto_Message* pxMessage);
    static Talmor_ClientEntity_Affector_Wind* GetInstance();
    static Kelto_Vector_3 GetWindVelocity();
    static f32 GetMaxWindSpeed();
    // Once a frame in the render sequence: the instance's debug lines while "Wind.RenderDebugInfo" is set.
    static void RenderDebug();
    static void RegisterConsoleItems();
    static bool& RenderDebugInfoEnabled();
    static int GetAffectorHandle();

    bool HandleMessage(Kelto_Message* pxMessage) override;
    void RenderDebugInfo() override;

    const Kelto_Vector_3& GetVelocity() const { return m_xVelocity; }
    f32 GetLastMessageTime() const { return m_fLastMessageTime; }

private:
    void SetVelocity(const Kelto_Vector_3& xVelocity);
    void SetAffectorRange();

    Kelto_Vector_3 m_xVelocity;
    f32 m_fLastMessageTime;
    f32 m_fMaxWindSpeed;
};

#endif
