#include "project/vesk/core/vesk_objecttype.h"

#include "project/vesk/behaviourtrees/vesk_behaviourtree_system.h"

void Vesk_ObjectTypeToClassification(u32 uObjectType, u32& ruClassificationWord)
{
    // One rule for every old reference: the tree system's, which asks the game first.
    u16 usClassification = 0;
    Vesk_BehaviourTree_System::ConvertOldObjectType(uObjectType, usClassification);
    ruClassificationWord = (ruClassificationWord & 0xFFFF0000u) | usClassification;
}
