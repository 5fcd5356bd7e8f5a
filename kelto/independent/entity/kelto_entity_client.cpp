/*
 * Keeps client entities in a list of all and a second list of those that want updates.
 * Construction settles the GUID and enters the first list; joining the second is a separate call,
 * remembered over a deactivation so that activation can restore it. Destruction leaves both lists,
 * which the bulk destroy relies on.
 */
#include "kelto/independent/entity/kelto_entity_client.h"

#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/independent/network/kelto_netmsg_system.h"

Kelto_Entity_Client::Kelto_Entity_Client(u16 usClassification, u32 uGuid, bool)
    : Kelto_Entity(usClassification, uGuid), m_uClientFlags(0)
{
    if (GetGuid() == KELTO_GUID_UNREGISTERED)
        Kelto_Entity_System::TakePendingCreationGuid(this);
    // The list is searched by GUID, so the GUID has to be settled before the entity goes in.
    GetEntityList()->AddToList(this, true);
    // Written straight into the state byte: neither Activate() nor a state hook runs during
    // construction.
    SetOwnState(KELTO_ENTITY_STATE_ACTIVE);
    SetStateApplied();
}

Kelto_Entity_Client::~Kelto_Entity_Client()
{
    GetEntityList()->RemoveFromList(this);
    RemoveFromUpdatableList();
    Kelto_NetMsg_System::RemoveEntity(GetGuid());
    // Repeats what MarkForDestruction() does, for entities deleted without having been marked.
    if (Kelto_Network::IsExternalNetworkActive())
        Kelto_Entity_System::RememberDestroyedGuid(GetGuid());
    Kelto_Entity_System::RemoveClientDebugRender(this);
}

Kelto_Classified_List<Kelto_Entity_Client>* Kelto_Entity_Client::GetEntityList()
{
    static Kelto_Classified_List<Kelto_Entity_Client> s_xList(10);
    return &s_xList;
}

Kelto_Classified_List<Kelto_Entity_Client>* Kelto_Entity_Client::GetUpdateableList()
{
    static Kelto_Classified_List<Kelto_Entity_Client> s_xList(7);
    return &s_xList;
}

void Kelto_Entity_Client::DestroyAllEntities()
{
    GetEntityList()->DestroyAllObjects();
    // The destructor takes an entity off the update list, so whatever is left here was not
    // destroyed through the main list.
    if (GetUpdateableList()->GetNumEntries() != 0)
    {
        KELTO_ASSERT(false, "Kelto_Entity_Client::DestroyAllEntities(): Still have updatable classified-list entities "
                            "following destruction of the main list - may be due to mis-classification of entities "
                            "during construction.");
        GetUpdateableList()->Clear();
    }
}

void Kelto_Entity_Client::MarkForDestruction()
{
    Kelto_Entity::MarkForDestruction();
    if (Kelto_Network::IsExternalNetworkActive())
        Kelto_Entity_System::RememberDestroyedGuid(GetGuid());
}

void Kelto_Entity_Client::Activate()
{
    Kelto_Entity::Activate();
    if (m_uClientFlags & CLIENT_FLAG_WAS_UPDATABLE)
        AddToUpdatableList();
}

void Kelto_Entity_Client::Deactivate()
{
    Kelto_Entity::Deactivate();
    if (IsInUpdateList())
    {
        m_uClientFlags |= CLIENT_FLAG_WAS_UPDATABLE;
        RemoveFromUpdatableList();
    }
    else
    {
        // An entity that had already left the update list must not be put back by Activate().
        m_uClientFlags &= ~u32(CLIENT_FLAG_WAS_UPDATABLE);
    }
}

void Kelto_Entity_Client::AddToUpdatableList()
{
    if (IsInUpdateList())
        return;
    GetUpdateableList()->AddToList(this, true);
    m_uClientFlags |= CLIENT_FLAG_IN_UPDATABLE_LIST;
}

void Kelto_Entity_Client::RemoveFromUpdatableList()
{
    if (!IsInUpdateList())
        return;
    GetUpdateableList()->RemoveFromList(this);
    m_uClientFlags &= ~u32(CLIENT_FLAG_IN_UPDATABLE_LIST);
}
