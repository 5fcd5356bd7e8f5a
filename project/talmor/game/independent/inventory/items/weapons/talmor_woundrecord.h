#ifndef TALMOR_WOUNDRECORD_H
#define TALMOR_WOUNDRECORD_H

// The bullet camera's victim record under the name the camera and message code first gave it.

#include "project/talmor/game/independent/inventory/items/weapons/talmor_bulletcamvictimrecord.h"

using Talmor_WoundRecord = Talmor_BulletCamVictimRecord;

#endif
