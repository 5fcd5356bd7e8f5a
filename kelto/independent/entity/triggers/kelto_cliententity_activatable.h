#ifndef KELTO_CLIENTENTITY_ACTIVATABLE_H
#define KELTO_CLIENTENTITY_ACTIVATABLE_H

// The client counterparts of the server activatables: they mirror the active
// state, turn destroy, trigger and untrigger messages into hooks and read the
// server activatable's chunk part for their initial state.

#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/entity/kelto_entity_client.h"

class Kelto_ClientEntity_Activatable : public Kelto_Entity_Client
{
public:
    // The most derived class constructs the virtual Kelto_Entity base.
    Kelto_ClientEntity_Activatable(u16 usClassification, u32 uGuid, bool bMostDerived);
    ~Kelto_ClientEntity_Activatable() override {}

    bool HandleMessage(Kelto_Message* pxMessage) override;
    void OnActivated() override;
    void OnDeactivated() override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;

    virtual void OnActivate() {}
    virtual void OnDeactivate() {}
    virtual void OnTrigger() {}
    virtual void OnUntrigger() {}
    virtual void OnDestruction() { Kelto_Entity_Client::MarkForDestruction(); }
};

class Kelto_ClientEntity_ActivatableWithPosition : public Kelto_ClientEntity_Activatable
{
public:
    Kelto_ClientEntity_ActivatableWithPosition(u16 usClassification, u32 uGuid, bool bMostDerived);

    bool GetPosition(Kelto_Vector_3& rxPosition) override
    {
        rxPosition = m_xPosition;
        return true;
    }
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    virtual void SetPositionAndOrientation(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation)
    {
        m_xPosition = xPosition;
        m_xOrientation = xOrientation;
    }
    const Kelto_Vector_3& GetPositionRef() const { return m_xPosition; }

protected:
    Kelto_Vector_3 m_xPosition;
    Kelto_Matrix_3x3 m_xOrientation;
};

#endif
