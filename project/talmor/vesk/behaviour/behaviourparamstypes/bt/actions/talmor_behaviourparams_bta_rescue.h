#ifndef TALMOR_BEHAVIOURPARAMS_BTA_RESCUE_H
#define TALMOR_BEHAVIOURPARAMS_BTA_RESCUE_H

// Parameters of the three steps of rescuing an incapacitated ally: none of them
// has a field of its own.

#include "project/talmor/vesk/behaviour/behaviourtypes/bt/talmor_bt_nodetypes.h"
#include "project/talmor/vesk/behaviour/behaviourparamstypes/bt/actions/talmor_behaviourparams_bta_fieldlessstep.h"

class Talmor_BehaviourParams_BTA_PickupIncapacitatedAI : public Talmor_BehaviourParams_BTA_FieldlessStep
{
public:
    Talmor_BehaviourParams_BTA_PickupIncapacitatedAI(u32 uParamsType, u32 uBehaviourType);
};

class Talmor_BehaviourParams_BTA_DropIncapacitatedAI : public Talmor_BehaviourParams_BTA_FieldlessStep
{
public:
    Talmor_BehaviourParams_BTA_DropIncapacitatedAI(u32 uParamsType, u32 uBehaviourType);
};

class Talmor_BehaviourParams_BTA_ResuscitateIncapacitatedAI : public Talmor_BehaviourParams_BTA_FieldlessStep
{
public:
    Talmor_BehaviourParams_BTA_ResuscitateIncapacitatedAI(u32 uParamsType, u32 uBehaviourType);
};

#endif
