#ifndef KELTO_CLIENTENTITY_LIGHTSHAFT_H
#define KELTO_CLIENTENTITY_LIGHTSHAFT_H

// The client half of a light shaft: owns one beam object and copies its
// description into it. A dynamic light can drive the shaft; it then owns the
// beam's transform, visibility and colour.

#include "kelto/independent/entity/kelto_entity_client.h"
#include "kelto/independent/entity/lightshaft/kelto_lightshaft_description.h"

template <class T> class Kelto_HashedList;
class Kelto_LightShaft_Object;

class Kelto_ClientEntity_LightShaft : public Kelto_Entity_Client
{
public:
    Kelto_ClientEntity_LightShaft(u16 usClassification, u32 uGuid);
    ~Kelto_ClientEntity_LightShaft() override;

    static Kelto_Entity_Client* CreateFromCreateMessage(Kelto_Message* pxMessage);
    static Kelto_HashedList<Kelto_ClientEntity_LightShaft>& GetList();
    static Kelto_ClientEntity_LightShaft* FindByGUID(u32 uGuid);

    bool HandleMessage(Kelto_Message* pxMessage) override;
    void Update() override;
    void Activate() override;
    void Deactivate() override;

    void ApplyDescription(const Kelto_LightShaft_Description& xDescription);
    void SetDrivenByLight() { m_bDrivenByLight = true; }
    void ReleaseFromLight();

    bool IsDrivenByLight() const { return m_bDrivenByLight; }
    Kelto_LightShaft_Object* GetShaftObject() const { return m_pxShaft; }
    const Kelto_LightShaft_Description& GetDescription() const { return m_xDescription; }

private:
    Kelto_LightShaft_Description m_xDescription;
    bool m_bDrivenByLight;
    Kelto_LightShaft_Object* m_pxShaft;
};

#endif
