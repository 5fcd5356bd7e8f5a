#include "kelto/independent/core/kelto_string.h"
#include "project/talmor/vesk/behaviour/behaviourtypes/bt/talmor_bt_nodetypes.h"
#include "project/talmor/vesk/core/braintypes/vesk_project_brain.h"

// ---------------------------------------------------------------------------
// Behaviour factory

u32 Vesk_Project_Brain::GetBehaviourSize(u32 uType)
{
    const u32 uSize = Talmor_BT_NodeTypes::GetBehaviourSize(uType, TALMOR_BT_BRAIN_ACTOR);
    return uSize ? uSize : Vesk_Brain::GetBehaviourSize(uType);
}

Kelto_String& Vesk_Project_Brain::GetBehaviourName(Kelto_String& rsName, u32 uType)
{
    if (const char* szName = Talmor_BT_NodeTypes::GetBehaviourName(uType, TALMOR_BT_BRAIN_ACTOR))
    {
        rsName = szName;
        return rsName;
    }
    return Vesk_Brain::GetBehaviourName(rsName, uType);
}

Vesk_Behaviour* Vesk_Project_Brain::CreateBehaviourHere(u32 uType, void* pMemory)
{
    if (!pMemory)
        return nullptr;
    if (Talmor_BT_NodeTypes::GetBehaviourSize(uType, TALMOR_BT_BRAIN_ACTOR))
        return Talmor_BT_NodeTypes::CreateBehaviourHere(uType, TALMOR_BT_BRAIN_ACTOR, pMemory, this);
    return Vesk_Brain::CreateBehaviourHere(uType, pMemory);
}
