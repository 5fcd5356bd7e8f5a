/*
 * Turns destroy, trigger and untrigger messages into virtual hooks on the client, and passes other
 * messages on to Kelto_Entity. The trigger hooks run only while the entity is active. Stored state
 * is read through the server classes' own static readers, so one chunk layout serves both halves.
 */
#include "kelto/independent/entity/triggers/kelto_cliententity_activatable.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_activatable.h"
#include "kelto/independent/network/kelto_message.h"

Kelto_ClientEntity_Activatable::Kelto_ClientEntity_Activatable(u16 usClassification, u32 uGuid, bool bMostDerived)
    : Kelto_Entity(usClassification, uGuid), Kelto_Entity_Client(usClassification, uGuid, bMostDerived)
{
}

bool Kelto_ClientEntity_Activatable::HandleMessage(Kelto_Message* pxMessage)
{
    // A marked entity swallows whatever arrives as handled, so a late trigger or a second destroy
    // message runs no hook.
    if (IsMarkedForDestruction())
        return true;
    if (!pxMessage)
        return Kelto_Entity::HandleMessage(pxMessage);
    switch (pxMessage->GetID())
    {
    case KELTO_MSG_DESTRUCT:
        // The destruction hook runs before deactivation, so an override still finds the entity in
        // its earlier active state.
        OnDestruction();
        SetActive(false);
        return true;
    case KELTO_MSG_TRIGGER:
        // A trigger that arrives while inactive is consumed and forgotten; it is not replayed on
        // activation.
        if (IsActive())
            OnTrigger();
        return true;
    case KELTO_MSG_UNTRIGGER:
        if (IsActive())
            OnUntrigger();
        return true;
    default: return Kelto_Entity::HandleMessage(pxMessage);
    }
}

void Kelto_ClientEntity_Activatable::OnActivated()
{
    Kelto_Entity_Client::OnActivated();
    OnActivate();
}

void Kelto_ClientEntity_Activatable::OnDeactivated()
{
    Kelto_Entity_Client::OnDeactivated();
    OnDeactivate();
}

void Kelto_ClientEntity_Activatable::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    Kelto_Entity_StateFlags ucState = 0;
    // Of the server's part only the state flags are kept here.
    Kelto_ServerEntity_Activatable::SkipChunkData(xStream, ucState);
    SetActiveValue(ucState);
}

Kelto_ClientEntity_ActivatableWithPosition::Kelto_ClientEntity_ActivatableWithPosition(u16 usClassification,
                                                                                       u32 uGuid, bool bMostDerived)
    : Kelto_Entity(usClassification, uGuid), Kelto_ClientEntity_Activatable(usClassification, uGuid, bMostDerived),
      m_xPosition(0.0f, 0.0f, 0.0f), m_xOrientation(Kelto_Maths::IdentityMatrix3x3)
{
}

void Kelto_ClientEntity_ActivatableWithPosition::ReadFromChunkStream(Kelto_Chunk_Stream& xStream)
{
    // The position part follows the activatable part in the stream, so the base must read first.
    Kelto_ClientEntity_Activatable::ReadFromChunkStream(xStream);
    Kelto_ServerEntity_ActivatableWithPosition::ReadPositionPart(xStream, m_xPosition, m_xOrientation,
                                                                 "Kelto_ClientEntity_ActivatableWithPosition");
}
