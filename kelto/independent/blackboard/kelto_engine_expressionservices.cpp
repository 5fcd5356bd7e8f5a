/*
 * Connects the expression service interface to the engine by forwarding each request to a
 * blackboard, a server entity, the server's property functions or a static message block.
 * Blackboard requests test the pointer first and entity requests look the entity up by GUID on
 * each call, so a missing target gives false, null or 0 rather than a crash. The object has no
 * state of its own, and one shared instance is handed out by Get.
 */
#include "kelto/independent/blackboard/kelto_engine_expressionservices.h"

#include "kelto/independent/blackboard/kelto_blackboard.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/entity/kelto_entity_server.h"
#include "kelto/independent/entity/kelto_entity_system.h"
#include "kelto/independent/entity/kelto_staticmessageblock.h"
#include "kelto/independent/network/kelto_server.h"

// False means either no blackboard or a failed lookup in it.
bool Kelto_Engine_ExpressionServices::GetVariableValue(Kelto_Blackboard* pxBlackboard, u32 uVariableHashID,
                                                       Kelto_Any_Type& rxOut)
{
    return pxBlackboard && pxBlackboard->GetValue(uVariableHashID, rxOut);
}

bool Kelto_Engine_ExpressionServices::SetVariableValue(Kelto_Blackboard* pxBlackboard, u32 uVariableHashID,
                                                       const Kelto_Any_Type& xValue)
{
    return pxBlackboard && pxBlackboard->SetValue(uVariableHashID, xValue);
}

const char* Kelto_Engine_ExpressionServices::GetBlackboardName(Kelto_Blackboard* pxBlackboard)
{
    // The text belongs to the blackboard's name, so it must not be kept past a rename or the
    // blackboard's destruction.
    return pxBlackboard ? pxBlackboard->GetName().GetString() : nullptr;
}

const char* Kelto_Engine_ExpressionServices::GetVariableName(Kelto_Blackboard* pxBlackboard, u32 uVariableHashID)
{
    // An unknown key and a null blackboard both end as a null name, so callers have to test the
    // result before printing it.
    const Kelto_String* pxName = pxBlackboard ? pxBlackboard->GetValueName(uVariableHashID) : nullptr;
    return pxName ? pxName->GetString() : nullptr;
}

bool Kelto_Engine_ExpressionServices::ServerEntityExists(u32 uGUID)
{
    return Kelto_Entity_System::FindServerEntity(uGUID, true) != nullptr;
}

bool Kelto_Engine_ExpressionServices::GetEntityProperty(u32 uGUID, u32 uPropertyHashID, Kelto_Any_Type& rxValue,
                                                        const Kelto_Any_Type& xArgument)
{
    // The entity is looked up each time instead of being kept, so a GUID whose entity has gone
    // simply makes the call fail.
    Kelto_Entity_Server* pxEntity = Kelto_Entity_System::FindServerEntity(uGUID, true);
    return pxEntity && pxEntity->GetProperty(uPropertyHashID, rxValue, xArgument);
}

// The last argument is accepted to match the interface but not passed on: an entity's SetProperty
// takes only the property and the value.
bool Kelto_Engine_ExpressionServices::SetEntityProperty(u32 uGUID, u32 uPropertyHashID, const Kelto_Any_Type& xValue,
                                                        const Kelto_Any_Type&)
{
    Kelto_Entity_Server* pxEntity = Kelto_Entity_System::FindServerEntity(uGUID, true);
    return pxEntity && pxEntity->SetProperty(uPropertyHashID, xValue);
}

bool Kelto_Engine_ExpressionServices::GetServerProperty(u32 uGUID, u32 uPropertyHashID, Kelto_Any_Type& rxValue,
                                                        const Kelto_Any_Type& xArgument)
{
    // Unlike the entity calls, the GUID is passed straight through without a lookup here.
    return Kelto_Server::GetProperty(uGUID, uPropertyHashID, rxValue, xArgument);
}

bool Kelto_Engine_ExpressionServices::SetServerProperty(u32 uGUID, u32 uPropertyHashID, const Kelto_Any_Type& xValue,
                                                        const Kelto_Any_Type& xArgument)
{
    return Kelto_Server::SetProperty(uGUID, uPropertyHashID, xValue, xArgument);
}

// The caller owns the result and gives it back through DestroyBlackboard, which keeps allocation
// and deletion on the same side of the interface.
Kelto_Blackboard* Kelto_Engine_ExpressionServices::CreateBlackboard() { return KELTO_NEW Kelto_Blackboard; }

void Kelto_Engine_ExpressionServices::DestroyBlackboard(Kelto_Blackboard* pxBlackboard) { delete pxBlackboard; }

bool Kelto_Engine_ExpressionServices::ReadBlackboard(Kelto_Blackboard* pxBlackboard, Kelto_Chunk_Stream& xStream)
{
    return pxBlackboard && pxBlackboard->ReadFromChunkStream(xStream);
}

void Kelto_Engine_ExpressionServices::WriteBlackboard(const Kelto_Blackboard* pxBlackboard, Kelto_Chunk_Stream& xStream)
{
    // A null blackboard writes no bytes at all, not an empty record, so a reader must know not to
    // expect one. The write's success flag is not reported to the caller.
    if (pxBlackboard)
        pxBlackboard->WriteToChunkStream(xStream);
}

u32 Kelto_Engine_ExpressionServices::GetBlackboardHashID(const Kelto_Blackboard* pxBlackboard)
{
    // 0 is the answer for no blackboard.
    return pxBlackboard ? pxBlackboard->GetHashID() : 0;
}

void Kelto_Engine_ExpressionServices::SendStaticMessageBlock(u16 usBlockIndex, u32 uSenderGUID, f32 fExtraDelay)
{
    Kelto_StaticMessageBlockRef(usBlockIndex).Send(uSenderGUID, fExtraDelay);
}

Kelto_Engine_ExpressionServices& Kelto_Engine_ExpressionServices::Get()
{
    // There has to be exactly one object: the blackboard system compares the installed services
    // with this address at shutdown to decide whether to withdraw them.
    static Kelto_Engine_ExpressionServices s_xServices;
    return s_xServices;
}
