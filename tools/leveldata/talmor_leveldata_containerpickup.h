#ifndef TALMOR_LEVELDATA_CONTAINERPICKUP_H
#define TALMOR_LEVELDATA_CONTAINERPICKUP_H

// The container-pickup level ("TestLevel82"): a pickup (class 92, GUID 13220) whose blueprint names
// a container in place of a skin. The container is one mesh on a one-bone skin that plays a
// ten-minute animation; the pickup lies with that skin, as the container's mesh gave it when it
// was placed, and each client side hangs the container on it.

#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/entity/container/kelto_container.h"
#include "tools/leveldata/talmor_leveldata_animationchunks.h"
#include "tools/leveldata/talmor_leveldata_writer.h"

static const char* const TALMOR_LEVELDATA_CONTAINER_PICKUP_SKIN = "TestLevel82_Prize";
static const char* const TALMOR_LEVELDATA_CONTAINER_PICKUP_ANIMATION = "TestLevel82_Prize_Turn";
static const u32 TALMOR_LEVELDATA_CONTAINER_PICKUP_GUID = 13220;
static const Kelto_Vector_3 TALMOR_LEVELDATA_CONTAINER_PICKUP_POSITION(2.0f, 0.0f, 10.0f);

class Talmor_LevelData_ContainerPickup : public Talmor_LevelData_Pickup
{
public:
    Talmor_LevelData_ContainerPickup()
        : Kelto_Entity_Server(KeltoEntityClass_PickupObject, TALMOR_LEVELDATA_CONTAINER_PICKUP_GUID),
          Kelto_ServerEntity_PhysicalObject(KeltoEntityClass_PickupObject, TALMOR_LEVELDATA_CONTAINER_PICKUP_GUID, false),
          Talmor_LevelData_Pickup(TALMOR_LEVELDATA_CONTAINER_PICKUP_GUID, TALMOR_LEVELDATA_CONTAINER_PICKUP_POSITION)
    {
        SetBlueprintHash(TALMOR_LEVELDATA_CONTAINER_PICKUP_BLUEPRINT);
        SetSkinID(0, Kelto_GetHashID(TALMOR_LEVELDATA_CONTAINER_PICKUP_SKIN));
        // Active from the start, so the clients are sent it as they join the match.
        Talmor_LevelData_PlaceActive(*this);
    }
};

void Talmor_LevelData_WriteContainerPickupLevel(Kelto_Chunk_Stream& rxStream);

#endif
