#include "project/vesk/core/vesk_objecttype.h"

#include "kelto/independent/network/kelto_message.h"

namespace
{
// Classes of the old numbering that have no enumerator here.
const u16 usCLASS_SPAWN_CONTROLLER = 89;
} // namespace

void Vesk_ObjectTypeToClassification(u32 uObjectType, u32& ruClassificationWord)
{
    u16 usClassification = 0;
    if (!Vesk_Project_ObjectTypeToClassification(uObjectType, usClassification))
    {
        switch (uObjectType)
        {
        case 1: usClassification = KeltoEntityClass_VolumeTrigger; break;
        case 2: usClassification = KeltoEntityClass_Node; break;
        case 5: usClassification = usCLASS_SPAWN_CONTROLLER; break;
        default: usClassification = KeltoEntityClass_PhysicalObject; break;
        }
    }
    ruClassificationWord = (ruClassificationWord & 0xFFFF0000u) | usClassification;
}
