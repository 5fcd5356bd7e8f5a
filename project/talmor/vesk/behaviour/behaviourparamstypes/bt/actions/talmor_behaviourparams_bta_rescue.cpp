/*
 * Registers the three rescue blocks and gives each the constants that tell it apart: node type,
 * name and class name. No streaming code is added here, so loading and saving are left to
 * Talmor_BehaviourParams_BTA_FieldlessStep. The params type a constructor receives is ignored in
 * favour of the class's own constant, so a block has the right type whatever the caller passes.
 */
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/actions/talmor_behaviourparams_bta_rescue.h"

#include "kelto/independent/chunksystem/kelto_chunk_stream.h"

// The type registered here and the one in the constructor must be the same constant, or a block
// made for one node type would report another.
TALMOR_BT_REGISTER_PARAMS(TALMOR_BT_TYPE_BTA_PICKUP_INCAPACITATED_AI, Talmor_BehaviourParams_BTA_PickupIncapacitatedAI)
TALMOR_BT_REGISTER_PARAMS(TALMOR_BT_TYPE_BTA_DROP_INCAPACITATED_AI, Talmor_BehaviourParams_BTA_DropIncapacitatedAI)
TALMOR_BT_REGISTER_PARAMS(TALMOR_BT_TYPE_BTA_RESUSCITATE_INCAPACITATED_AI,
                          Talmor_BehaviourParams_BTA_ResuscitateIncapacitatedAI)

Talmor_BehaviourParams_BTA_PickupIncapacitatedAI::Talmor_BehaviourParams_BTA_PickupIncapacitatedAI(u32, u32 uBehaviourType)
    : Talmor_BehaviourParams_BTA_FieldlessStep(TALMOR_BT_TYPE_BTA_PICKUP_INCAPACITATED_AI, uBehaviourType,
                                            "Pickup Incapacitated AI", "Talmor_BehaviourParams_BTA_PickupIncapacitatedAI")
{
}

Talmor_BehaviourParams_BTA_DropIncapacitatedAI::Talmor_BehaviourParams_BTA_DropIncapacitatedAI(u32, u32 uBehaviourType)
    : Talmor_BehaviourParams_BTA_FieldlessStep(TALMOR_BT_TYPE_BTA_DROP_INCAPACITATED_AI, uBehaviourType,
                                            "Drop Incapacitated AI", "Talmor_BehaviourParams_BTA_DropIncapacitatedAI")
{
}

// The last string spells out the class name by hand, so renaming the class means changing it too.
Talmor_BehaviourParams_BTA_ResuscitateIncapacitatedAI::Talmor_BehaviourParams_BTA_ResuscitateIncapacitatedAI(
    u32, u32 uBehaviourType)
    : Talmor_BehaviourParams_BTA_FieldlessStep(TALMOR_BT_TYPE_BTA_RESUSCITATE_INCAPACITATED_AI, uBehaviourType,
                                            "Resuscitate Incapacitated AI",
                                            "Talmor_BehaviourParams_BTA_ResuscitateIncapacitatedAI")
{
}
