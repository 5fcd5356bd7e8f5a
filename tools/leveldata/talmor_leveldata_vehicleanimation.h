#ifndef TALMOR_LEVELDATA_VEHICLEANIMATION_H
#define TALMOR_LEVELDATA_VEHICLEANIMATION_H

// The vehicle-animation level: an AI truck whose blueprint names no skin and an AI tank whose
// blueprint names none of its parts (so it has no track attachments), each driving a chain of
// four game-scene nodes of its own with a tree of one Vehicle Movement node. Neither blueprint
// names a start animation, so the start-animation message each sends when it drives off plays
// nothing. Blueprints of a type of the level's own. Included by the level writer after the
// vehicle-driving level, whose node, spline and tree helpers it uses.

#include "project/talmor/game/independent/vehicle/talmor_vehicle_animationhandler.h"
#include "tools/leveldata/talmor_leveldata_vehicledriving.h"
#include "tools/leveldata/talmor_leveldata_writer.h"

static const u32 TALMOR_LEVELDATA_VEHANIM_TRUCK_GUID = 9400;
static const u32 TALMOR_LEVELDATA_VEHANIM_TANK_GUID = 9410;
static const u32 TALMOR_LEVELDATA_VEHANIM_NUM_NODES = 4;
// Per vehicle: its nodes, then the splines that join node n to node n + 1.
static const u32 TALMOR_LEVELDATA_VEHANIM_NODE_GUIDS[2][TALMOR_LEVELDATA_VEHANIM_NUM_NODES] = {{9401, 9402, 9403, 9404},
                                                                                                {9411, 9412, 9413, 9414}};
static const u32 TALMOR_LEVELDATA_VEHANIM_SPLINE_GUIDS[2][TALMOR_LEVELDATA_VEHANIM_NUM_NODES - 1] = {{9405, 9406, 9407},
                                                                                                     {9415, 9416, 9417}};
static const u32 TALMOR_LEVELDATA_VEHANIM_BLUEPRINT_TYPE = 0x51A79D60u;
static const u32 TALMOR_LEVELDATA_VEHANIM_TRUCK_BLUEPRINT = 0x51A79D61u;
static const u32 TALMOR_LEVELDATA_VEHANIM_TANK_BLUEPRINT = 0x51A79D62u;
// The tank's skin: named, but no skin of that hash is loaded.
static const u32 TALMOR_LEVELDATA_VEHANIM_TANK_SKIN = 0x51A79D63u;
static const u32 TALMOR_LEVELDATA_VEHANIM_TREE = 0x51A79D64u;
// The chains run along x, 40 m a link: the truck's at z 60, the tank's at z -60.
static const f32 TALMOR_LEVELDATA_VEHANIM_CHAIN_Z[2] = {60.0f, -60.0f};

Kelto_Vector_3 Talmor_LevelData_VehicleAnimationNode(u32 uChain, u32 uNode);

// The truck's blueprint: no skin; the tank's: a skin and no parts. Both drive slowly with the one tree.
void Talmor_LevelData_WriteVehicleAnimationBlueprints(Kelto_Chunk_Stream& rxStream);

// A vehicle of the level, active, its brain told the first node of its chain.
template <class Base, u16 usClass> class Talmor_LevelData_AnimatedVehicle : public Base
{
public:
    Talmor_LevelData_AnimatedVehicle(u32 uGuid, u32 uBlueprint, u32 uChain)
        : Kelto_Entity_Server(usClass, uGuid), Kelto_ServerEntity_PhysicalObject(usClass, uGuid, false),
          Base(usClass, uGuid, false)
    {
        this->SetBlueprintTypeHash(TALMOR_LEVELDATA_VEHANIM_BLUEPRINT_TYPE);
        this->SetBlueprintHash(uBlueprint);
        this->SetMaxHealth(1000.0f);
        this->SetHealth(1000.0f);
        this->SetPosition(Talmor_LevelData_VehicleAnimationNode(uChain, 0) + Kelto_Vector_3(0.0f, 0.0f, -5.0f));
        Talmor_LevelData_PlaceActive(*this);
        this->CreateAndInitialiseBrain();
        if (Talmor_Brain_Vehicle* pxBrain = this->GetAIBrain())
            pxBrain->SetStartNodeGUID(TALMOR_LEVELDATA_VEHANIM_NODE_GUIDS[uChain][0]);
    }
};

void Talmor_LevelData_WriteVehicleAnimation(Kelto_Chunk_Stream& rxStream);

#endif
