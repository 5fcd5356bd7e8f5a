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

inline Kelto_Vector_3 Talmor_LevelData_VehicleAnimationNode(u32 uChain, u32 uNode)
{
    return Kelto_Vector_3(-60.0f + 40.0f * (f32)uNode, 0.0f, TALMOR_LEVELDATA_VEHANIM_CHAIN_Z[uChain]);
}

// The truck's blueprint: no skin; the tank's: a skin and no parts. Both drive slowly with the one tree.
inline void Talmor_LevelData_WriteVehicleAnimationBlueprints(Kelto_Chunk_Stream& rxStream)
{
    const f32 fHealth = 1000.0f;
    rxStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
    rxStream << (u32)3 << (s32)1 << TALMOR_LEVELDATA_VEHANIM_BLUEPRINT_TYPE << (s32)2;
    rxStream << TALMOR_LEVELDATA_VEHANIM_TRUCK_BLUEPRINT << (u32)10 << TALMOR_LEVELDATA_VEHANIM_TRUCK_BLUEPRINT << (u32)0
             << (s32)4;
    rxStream << Talmor_ServerEntity_Vehicle::uCOLLISION_DESCRIPTOR << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
             << TALMOR_LEVELDATA_TRUCK_COLLISION_PROXY;
    rxStream << Talmor_ServerEntity_Vehicle::uMAX_HEALTH << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1 << fHealth;
    rxStream << Talmor_Behaviour_Truck_Movement::uBP_MAX_SPEED << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1
             << TALMOR_LEVELDATA_DRIVING_TRUCK_MAX_SPEED;
    rxStream << Vesk_Brain::uBEHAVIOUR_TREE_KEY_PARAMETER << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
             << TALMOR_LEVELDATA_VEHANIM_TREE;
    rxStream << TALMOR_LEVELDATA_VEHANIM_TANK_BLUEPRINT << (u32)10 << TALMOR_LEVELDATA_VEHANIM_TANK_BLUEPRINT << (u32)0
             << (s32)6;
    rxStream << Talmor_Vehicle_AnimationHandler::uSKIN << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
             << TALMOR_LEVELDATA_VEHANIM_TANK_SKIN;
    rxStream << Talmor_ServerEntity_Vehicle::uCOLLISION_DESCRIPTOR << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
             << TALMOR_LEVELDATA_TRUCK_COLLISION_PROXY;
    rxStream << Talmor_ServerEntity_Vehicle::uMAX_HEALTH << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1 << fHealth;
    rxStream << Talmor_Behaviour_Truck_Movement::uBP_MAX_SPEED << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1
             << TALMOR_LEVELDATA_DRIVING_TRUCK_MAX_SPEED;
    rxStream << Talmor_ServerVehicle_Tank::uALLEGIANCE_KEY << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
             << Kelto_GetHashID("german");
    rxStream << Vesk_Brain::uBEHAVIOUR_TREE_KEY_PARAMETER << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
             << TALMOR_LEVELDATA_VEHANIM_TREE;
    rxStream << (u32)0;
    rxStream.EndChunk();
}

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

inline void Talmor_LevelData_WriteVehicleAnimation(Kelto_Chunk_Stream& rxStream)
{
    Talmor_LevelData_WriteVehicleAnimationBlueprints(rxStream);
    Talmor_LevelData_WriteManagerTree(rxStream, TALMOR_LEVELDATA_VEHANIM_TREE,
                                      Talmor_LevelData_TreeNode(TALMOR_BT_TYPE_BTA_VEHICLE_MOVEMENT, {}), [] {});
    const bool bListsWereUp = Kelto_ClassifiedList_System::IsInitialised();
    if (!bListsWereUp)
        Kelto_ClassifiedList_System::Initialise();
    const u32 uLast = TALMOR_LEVELDATA_VEHANIM_NUM_NODES - 1;
    for (u32 uChain = 0; uChain < 2; ++uChain)
    {
        for (u32 u = 0; u <= uLast; ++u)
        {
            const Kelto_Vector_3 xAt = Talmor_LevelData_VehicleAnimationNode(uChain, u);
            Talmor_LevelData_DrivingNode* pxNode =
                u < uLast ? new Talmor_LevelData_DrivingNode(TALMOR_LEVELDATA_VEHANIM_NODE_GUIDS[uChain][u], xAt,
                                                             {TALMOR_LEVELDATA_VEHANIM_SPLINE_GUIDS[uChain][u]})
                          : new Talmor_LevelData_DrivingNode(TALMOR_LEVELDATA_VEHANIM_NODE_GUIDS[uChain][u], xAt, {});
            Talmor_LevelData_WriteEntity(rxStream, pxNode);
        }
        for (u32 u = 0; u < uLast; ++u)
            Talmor_LevelData_WriteEntity(rxStream, new Talmor_LevelData_DrivingSpline(
                                                       TALMOR_LEVELDATA_VEHANIM_SPLINE_GUIDS[uChain][u],
                                                       TALMOR_LEVELDATA_VEHANIM_NODE_GUIDS[uChain][u],
                                                       TALMOR_LEVELDATA_VEHANIM_NODE_GUIDS[uChain][u + 1],
                                                       Talmor_LevelData_VehicleAnimationNode(uChain, u),
                                                       Talmor_LevelData_VehicleAnimationNode(uChain, u + 1)));
    }
    Talmor_LevelData_WriteEntity(rxStream,
                                 new Talmor_LevelData_AnimatedVehicle<Talmor_ServerVehicle_Truck, TALMOR_ENTITYCLASS_TRUCK>(
                                     TALMOR_LEVELDATA_VEHANIM_TRUCK_GUID, TALMOR_LEVELDATA_VEHANIM_TRUCK_BLUEPRINT, 0));
    Talmor_LevelData_WriteEntity(rxStream,
                                 new Talmor_LevelData_AnimatedVehicle<Talmor_ServerVehicle_Tank, TALMOR_ENTITYCLASS_TANK>(
                                     TALMOR_LEVELDATA_VEHANIM_TANK_GUID, TALMOR_LEVELDATA_VEHANIM_TANK_BLUEPRINT, 1));
    if (!bListsWereUp)
        Kelto_ClassifiedList_System::Shutdown();
}

#endif
