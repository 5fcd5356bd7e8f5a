#ifndef KELTO_ENTITY_CLIENT_H
#define KELTO_ENTITY_CLIENT_H

#include "kelto/independent/core/kelto_classified_list.h"
#include "kelto/independent/entity/kelto_entity.h"

// The client half. The most derived class constructs the virtual Kelto_Entity
// base; a client entity built with GUID 999 takes the GUID of the message or
// chunk it is being created from, and is active, its state applied, from the start.
class Kelto_Entity_Client : public virtual Kelto_Entity
{
public:
    enum
    {
        CLIENT_FLAG_WAS_UPDATABLE = 1,
        CLIENT_FLAG_IN_UPDATABLE_LIST = 2,
    };

    Kelto_Entity_Client(u16 usClassification, u32 uGuid, bool bConstructBase);
    ~Kelto_Entity_Client() override;

    void MarkForDestruction() override;
    void Activate() override;
    void Deactivate() override;
    // True in this base; a client physical object answers whether it still has health.
    virtual bool IsAlive() { return true; }

    void AddToUpdatableList();
    void RemoveFromUpdatableList();
    bool IsInUpdateList() const { return (m_uClientFlags & CLIENT_FLAG_IN_UPDATABLE_LIST) != 0; }

    static Kelto_Classified_List<Kelto_Entity_Client>* GetEntityList();
    static Kelto_Classified_List<Kelto_Entity_Client>* GetUpdateableList();
    static void DestroyAllEntities();

private:
    u32 m_uClientFlags;
};

#endif
