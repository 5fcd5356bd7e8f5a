// Vehicles: tanks, trucks, cars and turrets, their skins, brains and driving. The parts it writes,
// and the levels that hold them: VehicleBrains (TestLevel11); VehicleDriving (TestLevel17);
// VehicleAnimation (TestLevel28); TruckDismount (TestLevel29); VisionTruck (TestLevel90);
// VisionTank (TestLevel91).

#include "tools/leveldata/talmor_leveldata_levels.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_timetrigger.h"

namespace
{
// A truck's two german passengers of the kind given, seated in it by its record, then the truck
// of the class given, placed active.
template <class TTruck>
void WritePassengersAndTruck(Kelto_Chunk_Stream& rxStream, const u32 (&auGuids)[2], const Kelto_Vector_3 (&axPositions)[2],
                             u32 uBlueprint, u32 uTruckGuid)
{
    // Made before any entity is constructed and kept until the truck is written, so both
    // passengers and the truck are built while it exists. A new entity added to this helper
    // belongs after this line.
    const Talmor_LevelData_EntityLists xLists;
    // The passengers go into the stream before the truck whose record seats them. The array types
    // fix exactly two of each, so a third passenger means changing the signature as well as this
    // bound.
    for (u32 u = 0; u < 2; ++u)
        Talmor_LevelData_WriteActor(rxStream, auGuids[u], axPositions[u],
                                    Talmor_ServerEntity_Squad_Infantry::uALLEGIANCE_GERMAN, false, uBlueprint);
    // TTruck only has to be constructible from a GUID; its blueprint and seats come from its own
    // constructor. WriteTruck passes Talmor_LevelData_Truck and the dismount level passes
    // Talmor_LevelData_DismountTruck, and the rest of the path is the same for both.
    TTruck* pxTruck = new TTruck(uTruckGuid);
    Talmor_LevelData_PlaceActive(*pxTruck);
    Talmor_LevelData_WriteEntity(rxStream, pxTruck);
}
} // namespace

// The chunk carries the skin under the name whose hash the turret blueprints store as their uSKIN
// value. Changing TALMOR_LEVELDATA_TURRET_SKIN therefore moves both sides together, while writing
// a literal name here would part them.
void Talmor_LevelData_WriteTurretSkin(Kelto_Chunk_Stream& rxStream)
{
    Talmor_LevelData_WriteSkinChunk(rxStream, TALMOR_LEVELDATA_TURRET_SKIN);
}

// Writes one blueprint record into a chunk and type that the caller has already opened. The
// caller's blueprint count must include it, and the caller also writes the zero that ends the
// type.
void Talmor_LevelData_WriteTurretBlueprint(Kelto_Chunk_Stream& rxStream, u32 uBlueprint, u32 uWeaponBlueprint,
                                           const char* szSkin)
{
    // A blueprint record opens with its hash, 10, the hash again, 0 and the number of values that
    // follow. The 2 here stands for the weapon and the skin; nothing separates the values from the
    // next record, so a count that disagrees with the lines below shifts everything after it.
    rxStream << uBlueprint << (u32)10 << uBlueprint << (u32)0 << (s32)2;
    // Each value is a key, 0, 0xA5A5A5A5, 0, a type tag and then the data. Throughout these
    // writers tag 0 precedes an s32, 1 an f32, 2 a single byte and 3 a u32 hash, so a tag must be
    // changed together with the type streamed after it.
    rxStream << Talmor_ServerEntity_Turret::uWEAPON << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3 << uWeaponBlueprint;
    rxStream << Talmor_ServerEntity_Turret::uSKIN << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
             << Kelto_GetHashID(szSkin);
}

void Talmor_LevelData_WriteTurretBlueprints(Kelto_Chunk_Stream& rxStream, u32 uRifleBlueprint)
{
    rxStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
    // After the leading 3 comes the number of types in the chunk, then for each type its hash, its
    // number of blueprints and the blueprints themselves. Here that is one type with one
    // blueprint.
    rxStream << (u32)3 << (s32)1 << Talmor_ServerEntity_Turret::uBLUEPRINT_TYPE << (s32)1;
    Talmor_LevelData_WriteTurretBlueprint(rxStream, TALMOR_LEVELDATA_TURRET_BLUEPRINT, uRifleBlueprint,
                                          TALMOR_LEVELDATA_TURRET_SKIN);
    // A zero word closes each blueprint type. With a single type it is also the last thing in the
    // chunk; a chunk with two types, such as the driving level's, has one after each.
    rxStream << (u32)0;
    rxStream.EndChunk();
}

// Takes the finished body and passes on only its bytes, so the classification written is the one
// given here and need not be the class of the object that produced the body. WriteTurret relies on
// this.
void Talmor_LevelData_WriteTurretEntityChunk(Kelto_Chunk_Stream& rxStream, u32 uGuid, u16 usClassification,
                                             const Kelto_Chunk_Memory_Stream& xBody)
{
    Talmor_LevelData_WriteEntityBody(rxStream, uGuid, usClassification, Talmor_LevelData_Bytes(xBody));
}

// Sets the state by writing a base entity record into memory and reading it straight back into the
// entity. Set the blueprint hashes before calling this: the record repeats the entity's current
// ones, so hashes set later are not part of what was read.
void Talmor_LevelData_PlaceTurretEntity(Kelto_Entity_Server& rxEntity, bool bActive)
{
    Kelto_Chunk_Memory_Stream xPart(64, true);
    // The first state byte is the one bActive chooses, active or 0; the second is written as
    // active in both cases. The closing s32 is the event count, 0 here, so no event entries follow
    // it.
    xPart << (s32)Kelto_Entity_Server::CHUNK_VERSION << rxEntity.GetBlueprintHash() << rxEntity.GetBlueprintTypeHash()
          << (u8)(bActive ? KELTO_ENTITY_STATE_ACTIVE : 0) << (u8)KELTO_ENTITY_STATE_ACTIVE << true << (s32)0;
    // Reads exactly the bytes written, since the position after the last write is used as the
    // length rather than the 64 the stream was made with.
    Kelto_Chunk_Memory_Stream xRead(xPart.GetPosition(), xPart.GetBuffer());
    // The qualified call runs the base class's reader alone. An unqualified call could dispatch to
    // the derived class's override, which would expect that class's whole record and not just this
    // part.
    rxEntity.Kelto_Entity_Server::ReadFromChunkStream(xRead);
}

// Builds the turret's record by hand from a plain physical object: version, physical object part,
// two floats. The object exists only to produce the middle part and is destroyed before the chunk
// is written. It makes no entity lists of its own; WriteTurretsAndSquad and WriteVisionGunner both
// hold one around their calls.
void Talmor_LevelData_WriteTurret(Kelto_Chunk_Stream& rxStream, u32 uGuid, const Kelto_Vector_3& xPosition,
                                  bool bActive, u32 uBlueprint)
{
    Talmor_ServerEntity_PhysicalObject* pxObject =
        dynamic_cast<Talmor_ServerEntity_PhysicalObject*>(Talmor_ServerEntity_PhysicalObject::Create(uGuid));
    // If creation fails or gives another kind of object, the function returns with nothing
    // written, so the level simply lacks that turret and the caller is not told.
    if (!pxObject)
        return;
    pxObject->SetBlueprintTypeHash(Talmor_ServerEntity_Turret::uBLUEPRINT_TYPE);
    pxObject->SetBlueprintHash(uBlueprint);
    pxObject->SetPosition(xPosition);
    // Comes after the two blueprint setters because the state record it reads back contains both
    // hashes.
    Talmor_LevelData_PlaceTurretEntity(*pxObject, bActive);
    Kelto_Chunk_Memory_Stream xBody(256, true);
    // The turret's own version has to lead, as the physical object part that follows begins with
    // its own data. The two floats after that part complete the turret's fields, so the order of
    // these three writes is the file format.
    xBody << Talmor_ServerEntity_Turret::uCHUNK_VERSION;
    // Qualified so that just the game physical object's part is written, whatever class Create
    // returned. The turret's fields around it are added by this function.
    pxObject->Talmor_ServerEntity_PhysicalObject::WriteToChunkStream(xBody);
    xBody << 0.0f << 0.0f;
    // Shutdown precedes delete, the same pair of steps used for the squad below. The body already
    // holds its bytes by now, so nothing written later depends on the object.
    pxObject->PreDestructionShutdown();
    delete pxObject;
    // The chunk is classified as a turret although the temporary object was a physical object;
    // this argument is what makes the record a turret's on loading.
    Talmor_LevelData_WriteTurretEntityChunk(rxStream, uGuid, TALMOR_ENTITYCLASS_TURRET, xBody);
}

// The skin is written ahead of the entities that use it through their blueprint. The turret
// blueprint itself is not written here, so it has to reach the game by WriteTurretBlueprints or
// another chunk that carries the turret type.
void Talmor_LevelData_WriteTurretsAndSquad(Kelto_Chunk_Stream& rxStream)
{
    Talmor_LevelData_WriteTurretSkin(rxStream);
    const Talmor_LevelData_EntityLists xLists;
    // Turret 7550 stands active at (-20, 0, 30) and turret 7551 inactive at (-24, 0, 30), 4 apart
    // on x. Both use the default blueprint argument, so the state is the only other difference
    // between them.
    Talmor_LevelData_WriteTurret(rxStream, TALMOR_LEVELDATA_TURRET_GUID, TALMOR_LEVELDATA_TURRET_POSITION, true);
    Talmor_LevelData_WriteTurret(rxStream, TALMOR_LEVELDATA_INACTIVE_TURRET_GUID, TALMOR_LEVELDATA_INACTIVE_TURRET_POSITION,
                                 false);
    Talmor_ServerEntity_Squad_Infantry* pxSquad =
        new Talmor_ServerEntity_Squad_Infantry(TALMOR_ENTITYCLASS_SQUAD_INFANTRY, TALMOR_LEVELDATA_TURRET_SQUAD_GUID);
    pxSquad->SetAllegiance(Talmor_ServerEntity_Squad_Infantry::uALLEGIANCE_GERMAN);
    // The squad has no blueprint set here, so the state record repeats whatever hashes the new
    // object holds. The allegiance is not part of that base record and is set separately above.
    Talmor_LevelData_PlaceTurretEntity(*pxSquad, true);
    Kelto_Chunk_Memory_Stream xSquad(256, true);
    // Unlike the turrets, the squad is written by its own class's WriteToChunkStream, so its
    // record needs no hand-made version or tail. Writing must come before the shutdown, which
    // precedes delete.
    pxSquad->WriteToChunkStream(xSquad);
    pxSquad->PreDestructionShutdown();
    delete pxSquad;
    Talmor_LevelData_WriteTurretEntityChunk(rxStream, TALMOR_LEVELDATA_TURRET_SQUAD_GUID, TALMOR_ENTITYCLASS_SQUAD_INFANTRY,
                                            xSquad);
}

// Writes a skin and then the marker chunk that belongs to it; the two are tied by the skin's name,
// which both contain. aiMarkerBones runs parallel to axMarkers and may be shorter: a marker
// without an entry is written with bone -1.
void Talmor_LevelData_WriteMarkedSkin(Kelto_Chunk_Stream& rxStream, const char* szSkin,
                                      const std::vector<std::pair<const char*, Kelto_Vector_3>>& axMarkers,
                                      s32 iBones, const std::vector<s32>& aiMarkerBones)
{
    Talmor_LevelData_WriteSkinChunk(rxStream, szSkin, 14, iBones);
    rxStream.BeginChunk(KELTO_CHUNK_ID('H', 'M', 'P', 'T'), 0, 0);
    // The marker count stands before the skin's name and is taken from the vector, so it cannot
    // differ from the number of loop passes below. An empty vector gives a valid count of 0 and no
    // marker entries.
    rxStream << (s32)axMarkers.size();
    Talmor_LevelData_WriteString(rxStream, szSkin);
    for (size_t u = 0; u < axMarkers.size(); ++u)
    {
        const Kelto_Vector_3& rxOffset = axMarkers[u].second;
        rxStream << rxOffset.x << rxOffset.y << rxOffset.z;
        // Nine floats form an identity rotation: i % 4 is 0 for 0, 4 and 8, the diagonal of a 3x3
        // matrix, and the other six are 0. Markers written here are thus placed by offset alone
        // and have no turn of their own.
        for (int i = 0; i < 9; ++i)
            rxStream << (i % 4 == 0 ? 1.0f : 0.0f);
        // With five markers and three bone entries, markers 0 to 2 take their entries and markers
        // 3 and 4 get -1. The vision skin without a turret depends on this for its muzzle, which
        // it adds without a bone entry.
        rxStream << (u < aiMarkerBones.size() ? aiMarkerBones[u] : -1);
        Talmor_LevelData_WriteString(rxStream, axMarkers[u].first);
    }
    rxStream.EndChunk();
}

void Talmor_LevelData_WriteTruckModels(Kelto_Chunk_Stream& rxStream)
{
    // Each marker pairs a name with an offset from the parallel tables. WriteTruckBlueprints
    // hashes the same names into the wheels' MarkerPoint values, which is how a wheel part finds
    // its place on the truck.
    std::vector<std::pair<const char*, Kelto_Vector_3>> axMarkers;
    for (u32 u = 0; u < 4; ++u)
        axMarkers.push_back({TALMOR_LEVELDATA_TRUCK_WHEEL_MARKER_NAMES[u], TALMOR_LEVELDATA_TRUCK_WHEEL_MARKER_OFFSETS[u]});
    Talmor_LevelData_WriteMarkedSkin(rxStream, TALMOR_LEVELDATA_TRUCK_SKIN, axMarkers);
    Talmor_LevelData_WriteRootMotionAnimChunk(rxStream, TALMOR_LEVELDATA_TRUCK_STEERING_ANIM, 2, 1.0f, false, 0.0f);
    // The wheel skin has one bone, and the roll clip below is written for one bone too. A change
    // to the wheel's bone count has to be made in both calls.
    Talmor_LevelData_WriteSkinChunk(rxStream, TALMOR_LEVELDATA_TRUCK_WHEEL_SKIN, 14, 1);
    Talmor_LevelData_WriteRootMotionAnimChunk(rxStream, TALMOR_LEVELDATA_TRUCK_WHEEL_ROLL_ANIM, 1, 1.0f, false, 0.0f);
}

// Writes the truck, its seat set, two seats and one part per wheel as records of a type the caller
// has opened. The caller must therefore count 1 + 1 + 2 + uNUM_WHEELS blueprints for them. The
// records refer to each other by hash: truck to seat set, seat set to seats, truck to wheels.
void Talmor_LevelData_WriteTruckBlueprints(Kelto_Chunk_Stream& rxStream)
{
    const f32 fHealth = 1000.0f;
    // Writes one value of the hash kind, tag 3. Values of other kinds cannot go through it, which
    // is why the flag and the health below are streamed out in full.
    auto Hash = [&rxStream](u32 uKey, u32 uValue) {
        rxStream << uKey << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3 << uValue;
    };
    using Wheels = Talmor_WheeledVehicle_AnimationHandler;
    // The count splits as 3 for skin, steering clip and roll clip, uNUM_WHEELS for the wheel keys,
    // and 4 for collision, destructible flag, health and seat set. Adding a value below without
    // raising this sum breaks the records that follow.
    rxStream << TALMOR_LEVELDATA_TRUCK_BLUEPRINT << (u32)10 << TALMOR_LEVELDATA_TRUCK_BLUEPRINT << (u32)0
             << (s32)(4 + 3 + Wheels::uNUM_WHEELS);
    Hash(Talmor_Vehicle_AnimationHandler::uSKIN, Kelto_GetHashID(TALMOR_LEVELDATA_TRUCK_SKIN));
    Hash(Wheels::uSTEERING_ANIM, Kelto_GetHashID(TALMOR_LEVELDATA_TRUCK_STEERING_ANIM));
    Hash(Wheels::uWHEEL_ROLL_ANIM, Kelto_GetHashID(TALMOR_LEVELDATA_TRUCK_WHEEL_ROLL_ANIM));
    for (u32 u = 0; u < Wheels::uNUM_WHEELS; ++u)
        Hash(Wheels::s_auWheelKeys[u], TALMOR_LEVELDATA_TRUCK_WHEEL_BLUEPRINTS[u]);
    rxStream << Talmor_ServerEntity_Vehicle::uCOLLISION_DESCRIPTOR << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
             << TALMOR_LEVELDATA_TRUCK_COLLISION_PROXY;
    // The one value here with tag 2: its data is a single byte, not a word, so widening it to an
    // int would shift the rest of the chunk by three bytes.
    rxStream << Talmor_ServerEntity_Vehicle::uDESTRUCTIBLE << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)2 << (u8)1;
    rxStream << Talmor_ServerEntity_Vehicle::uMAX_HEALTH << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1 << fHealth;
    rxStream << Talmor_ServerEntity_Vehicle::uSEAT_SET << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
             << TALMOR_LEVELDATA_TRUCK_SEAT_SET_BLUEPRINT;
    // The seat set is a blueprint of its own with one value per seat, and the key of each value
    // says which seat it is: uSEAT_BASE plus the seat's number. The numbers come from a table, so
    // the two seats need not be 0 and 1.
    rxStream << TALMOR_LEVELDATA_TRUCK_SEAT_SET_BLUEPRINT << (u32)10 << TALMOR_LEVELDATA_TRUCK_SEAT_SET_BLUEPRINT << (u32)0
             << (s32)2;
    // The addition binds tighter than the stream operator, so base and seat number are summed
    // first and go out as one key.
    for (u32 u = 0; u < 2; ++u)
        rxStream << Talmor_ServerEntity_Vehicle::uSEAT_BASE + TALMOR_LEVELDATA_TRUCK_PASSENGER_SEATS[u] << (s32)0
                 << 0xA5A5A5A5u << (s32)0 << (s32)3 << TALMOR_LEVELDATA_TRUCK_SEAT_BLUEPRINTS[u];
    for (u32 u = 0; u < 2; ++u)
    {
        // A seat of this truck has a single value, the marker its occupant sits at. The dismount
        // truck's seats carry clips and exit markers besides.
        rxStream << TALMOR_LEVELDATA_TRUCK_SEAT_BLUEPRINTS[u] << (u32)10 << TALMOR_LEVELDATA_TRUCK_SEAT_BLUEPRINTS[u]
                 << (u32)0 << (s32)1;
        Hash(Talmor_ServerEntity_Vehicle::uSEAT_MARKER, TALMOR_LEVELDATA_TRUCK_SEAT_MARKERS[u]);
    }
    // Each wheel: the wheels' skin on its marker.
    for (u32 u = 0; u < Wheels::uNUM_WHEELS; ++u)
    {
        // One blueprint per wheel, although all share the same skin, because the marker is stored
        // in the blueprint: wheel u differs from the others only in its MarkerPoint.
        rxStream << TALMOR_LEVELDATA_TRUCK_WHEEL_BLUEPRINTS[u] << (u32)10 << TALMOR_LEVELDATA_TRUCK_WHEEL_BLUEPRINTS[u]
                 << (u32)0 << (s32)2;
        Hash(Kelto_GetHashID("Skin"), Kelto_GetHashID(TALMOR_LEVELDATA_TRUCK_WHEEL_SKIN));
        Hash(Kelto_GetHashID("MarkerPoint"), Kelto_GetHashID(TALMOR_LEVELDATA_TRUCK_WHEEL_MARKER_NAMES[u]));
    }
}

void Talmor_LevelData_WriteTruck(Kelto_Chunk_Stream& rxStream)
{
    // The skins and clips go first, then the entities, then the trigger. The truck's blueprints
    // are not written by this function, so the caller has to supply WriteTruckBlueprints' records
    // in a blueprint chunk.
    Talmor_LevelData_WriteTruckModels(rxStream);
    WritePassengersAndTruck<Talmor_LevelData_Truck>(rxStream, TALMOR_LEVELDATA_TRUCK_PASSENGER_GUIDS,
                                                    TALMOR_LEVELDATA_TRUCK_PASSENGER_POSITIONS,
                                                    TALMOR_LEVELDATA_SQUAD_SOLDIER_BLUEPRINT, TALMOR_LEVELDATA_TRUCK_GUID);
    // The trigger turns the dismount action into the dismount block. The last argument, false, is
    // also given to the fire trigger of the driving level, which may be set off again and again.
    Talmor_LevelData_WriteActionTrigger(rxStream, TALMOR_LEVELDATA_DISMOUNT_TRIGGER_GUID, TALMOR_LEVELDATA_DISMOUNT_BLOCK,
                                        TALMOR_LEVELDATA_DISMOUNT_ACTION, false);
}

void Talmor_LevelData_WriteDrivingGunBlueprint(Kelto_Chunk_Stream& rxStream, u32 uBlueprint)
{
    // Eight values follow: muzzle marker, magazine, rounds, two burst limits, pellets and two
    // spreads. The record holds nothing else of the rifle, so anything the gun should share with
    // it must be added here and counted.
    rxStream << uBlueprint << (u32)10 << uBlueprint << (u32)0 << (s32)8;
    rxStream << 0x3A2380F6u << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
             << Kelto_GetHashID(TALMOR_LEVELDATA_VEHICLE_MUZZLE_MARKER); // muzzle marker
    rxStream << 0x1DFDA195u << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)0 << (s32)30; // magazine size
    rxStream << 0xA2AC3708u << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3 << TALMOR_LEVELDATA_RIFLE_ROUNDS_BLUEPRINT; // rounds
    // Fewest and most are both 1, so a burst is exactly one shot long and there is no range left
    // to draw from.
    rxStream << 0x38928185u << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)0 << (s32)1; // burst, fewest
    rxStream << 0x0A876B17u << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)0 << (s32)1; // and most
    rxStream << 0xBDF7C4B3u << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)0 << (s32)1; // pellets
    // No spread: each shot goes where the turret aims it.
    const f32 fNoSpread = 0.0f;
    rxStream << 0x13FDFBD7u << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1 << fNoSpread; // spread, most
    rxStream << 0x05A4D784u << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1 << fNoSpread; // and at rest
}

// Writes the type's header and both blueprints but not the closing zero, so each caller must
// stream (u32)0 directly after the call, before the next type starts. The 2 counts the rifle and
// the vehicle gun.
void Talmor_LevelData_WriteVehicleGunWeaponType(Kelto_Chunk_Stream& rxStream, u32 uGunBlueprint)
{
    rxStream << TALMOR_LEVELDATA_WEAPON_BLUEPRINT_TYPE << (s32)2;
    Talmor_LevelData_WriteRifleBlueprint(rxStream);
    Talmor_LevelData_WriteDrivingGunBlueprint(rxStream, uGunBlueprint);
}

void Talmor_LevelData_WriteDrivingBlueprints(Kelto_Chunk_Stream& rxStream)
{
    const f32 fHealth = 1000.0f;
    rxStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
    // Two types share this chunk: the weapon type, closed by the zero after the helper call, and
    // the driving type, closed by the zero before EndChunk.
    rxStream << (u32)3 << (s32)2;
    Talmor_LevelData_WriteVehicleGunWeaponType(rxStream, TALMOR_LEVELDATA_DRIVING_TANK_GUN_BLUEPRINT);
    rxStream << (u32)0;
    // The count is the truck and the tank plus the part blueprints, asked for with tracks because
    // the tank needs them. The true here and the true in the next call must stay equal, or the
    // count and the records disagree.
    rxStream << TALMOR_LEVELDATA_DRIVING_BLUEPRINT_TYPE << (s32)(2 + Talmor_LevelData_VehiclePartBlueprintCount(true));
    Talmor_LevelData_WriteVehiclePartBlueprints(rxStream, true);
    // Four values are written here: collision, health, top speed and tree. The rest come from
    // WriteVehicleSkinParameters, and the flag given to the count function must match the one
    // given to that writer, false for the truck.
    rxStream << TALMOR_LEVELDATA_DRIVING_TRUCK_BLUEPRINT << (u32)10 << TALMOR_LEVELDATA_DRIVING_TRUCK_BLUEPRINT << (u32)0
             << (s32)(4 + Talmor_LevelData_VehicleSkinParameterCount(false));
    rxStream << Talmor_ServerEntity_Vehicle::uCOLLISION_DESCRIPTOR << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
             << TALMOR_LEVELDATA_TRUCK_COLLISION_PROXY;
    rxStream << Talmor_ServerEntity_Vehicle::uMAX_HEALTH << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1 << fHealth;
    rxStream << Talmor_Behaviour_Truck_Movement::uBP_MAX_SPEED << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1
             << TALMOR_LEVELDATA_DRIVING_TRUCK_MAX_SPEED;
    rxStream << Vesk_Brain::uBEHAVIOUR_TREE_KEY_PARAMETER << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
             << TALMOR_LEVELDATA_DRIVING_TRUCK_TREE;
    Talmor_LevelData_WriteVehicleSkinParameters(rxStream, false);
    // Six values of the tank's own: collision, health, main gun, machine gun, allegiance and tree.
    // The skin values follow with the flag true in both the count and the writer. The tank gets no
    // top speed, as its tree holds no movement node.
    rxStream << TALMOR_LEVELDATA_DRIVING_TANK_BLUEPRINT << (u32)10 << TALMOR_LEVELDATA_DRIVING_TANK_BLUEPRINT << (u32)0
             << (s32)(6 + Talmor_LevelData_VehicleSkinParameterCount(true));
    rxStream << Talmor_ServerEntity_Vehicle::uCOLLISION_DESCRIPTOR << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
             << TALMOR_LEVELDATA_TRUCK_COLLISION_PROXY;
    rxStream << Talmor_ServerEntity_Vehicle::uMAX_HEALTH << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1 << fHealth;
    // Main gun and machine gun name the same blueprint, so a change to WriteDrivingGunBlueprint
    // alters both weapons of the tank at once.
    rxStream << Talmor_ServerVehicle_Tank::uMAIN_GUN << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
             << TALMOR_LEVELDATA_DRIVING_TANK_GUN_BLUEPRINT;
    rxStream << Talmor_ServerVehicle_Tank::uMACHINE_GUN << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
             << TALMOR_LEVELDATA_DRIVING_TANK_GUN_BLUEPRINT;
    rxStream << Talmor_ServerVehicle_Tank::uALLEGIANCE_KEY << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
             << Kelto_GetHashID("german");
    rxStream << Vesk_Brain::uBEHAVIOUR_TREE_KEY_PARAMETER << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
             << TALMOR_LEVELDATA_DRIVING_TANK_TREE;
    Talmor_LevelData_WriteVehicleSkinParameters(rxStream, true);
    rxStream << (u32)0;
    rxStream.EndChunk();
}

void Talmor_LevelData_WriteDrivingTrees(Kelto_Chunk_Stream& rxStream)
{
    Talmor_LevelData_WriteManagerTree(rxStream, TALMOR_LEVELDATA_DRIVING_TRUCK_TREE,
                                      Talmor_LevelData_TreeNode(TALMOR_BT_TYPE_BTA_VEHICLE_MOVEMENT, {}), [] {});
    // The cast is unchecked and rests on the node type given: asking for the tank turret type is
    // what makes this parameter object a Talmor_BehaviourParams_BTA_TankTurret. Change the type
    // constant and the cast together.
    auto* pxTurret = static_cast<Talmor_BehaviourParams_BTA_TankTurret*>(
        Talmor_LevelData_TreeNode(TALMOR_BT_TYPE_BTA_TANK_TURRET, {}));
    // Must be set before WriteManagerTree, which puts the node into the stream. With it true, the
    // tank waits for the fire message of block 2; the vision level sets it to false for its tank.
    pxTurret->m_bFireOnCommandOnly = true;
    Talmor_LevelData_WriteManagerTree(rxStream, TALMOR_LEVELDATA_DRIVING_TANK_TREE, pxTurret, [] {});
}

// A block's number is its place in this list plus one, since block 0 comes before it. Element 0 is
// block 1 (stop), element 1 block 2 (fire), and so on up to element 7, block 8 (objective
// complete). Inserting an entry in the middle renumbers the later ones and breaks the _BLOCK
// constants.
std::vector<Talmor_LevelData_MessageBlock> Talmor_LevelData_DrivingMessageBlocks()
{
    // An entry holds the message, its receiver, the payload size in bytes and the payload words.
    // The stop order carries one u32, the node's GUID, hence 4; the entries with an empty payload
    // give 0.
    return {{(u16)TALMOR_MSGID_STOP_AT_NODE, TALMOR_LEVELDATA_DRIVING_TRUCK_GUID, 4, {TALMOR_LEVELDATA_DRIVING_STOP_NODE_GUID}},
            {(u16)TALMOR_MSGID_FIRE_TANK_GUN, TALMOR_LEVELDATA_DRIVING_TANK_GUID, 0, {}},
            {(u16)KELTO_MSG_ACTIVATE, TALMOR_LEVELDATA_DRIVING_FIRE_TIMER_GUID, 0, {}},
            {(u16)KELTO_MSG_TRIGGER, TALMOR_LEVELDATA_DRIVING_COUNTED_GUID, 0, {}},
            {(u16)KELTO_MSG_TRIGGER, TALMOR_LEVELDATA_DRIVING_SPLITTER_GUID, 0, {}},
            {(u16)KELTO_MSG_TRIGGER, TALMOR_LEVELDATA_DRIVING_OBJECTIVE_COUNTED_GUID, 0, {}},
            {(u16)KELTO_MSG_TRIGGER, TALMOR_LEVELDATA_DRIVING_OBJECTIVE_SPLITTER_GUID, 0, {}},
            {(u16)KELTO_MSG_OBJECTIVE_COMPLETE, TALMOR_LEVELDATA_DRIVING_OBJECTIVE_GUID, 0, {}}};
}

// Resources come first, then the entities, then the triggers, timers and objective that act on
// them by block number. The inner braces end the life of the entity lists before the logic
// entities, which are written as raw bodies.
void Talmor_LevelData_WriteVehicleDriving(Kelto_Chunk_Stream& rxStream)
{
    Talmor_LevelData_WriteVisionVehicleSkin(rxStream);
    Talmor_LevelData_WriteDrivingBlueprints(rxStream);
    Talmor_LevelData_WriteDrivingTrees(rxStream);
    {
        const Talmor_LevelData_EntityLists xLists;
        const u32 uLast = TALMOR_LEVELDATA_DRIVING_NUM_NODES - 1;
        // The loop covers all four nodes, and only the last one has no link to leave by. Node 8701
        // names spline 8705, 8702 names 8706, 8703 names 8707 and 8704 gets an empty list, so the
        // chain ends there.
        for (u32 u = 0; u <= uLast; ++u)
        {
            Talmor_LevelData_DrivingNode* pxNode =
                u < uLast ? new Talmor_LevelData_DrivingNode(TALMOR_LEVELDATA_DRIVING_NODE_GUIDS[u],
                                                             TALMOR_LEVELDATA_DRIVING_NODE_POSITIONS[u],
                                                             {TALMOR_LEVELDATA_DRIVING_SPLINE_GUIDS[u]})
                          : new Talmor_LevelData_DrivingNode(TALMOR_LEVELDATA_DRIVING_NODE_GUIDS[u],
                                                             TALMOR_LEVELDATA_DRIVING_NODE_POSITIONS[u], {});
            Talmor_LevelData_WriteEntity(rxStream, pxNode);
        }
        // One pass fewer than there are nodes: spline u needs node u + 1, and running to u <=
        // uLast would read past the tables. For u = 0, spline 8705 joins 8701 at x -60 to 8702 at
        // x -20.
        for (u32 u = 0; u < uLast; ++u)
            Talmor_LevelData_WriteEntity(
                rxStream, new Talmor_LevelData_DrivingSpline(
                              TALMOR_LEVELDATA_DRIVING_SPLINE_GUIDS[u], TALMOR_LEVELDATA_DRIVING_NODE_GUIDS[u],
                              TALMOR_LEVELDATA_DRIVING_NODE_GUIDS[u + 1], TALMOR_LEVELDATA_DRIVING_NODE_POSITIONS[u],
                              TALMOR_LEVELDATA_DRIVING_NODE_POSITIONS[u + 1]));
        Talmor_LevelData_WriteEntity(rxStream, new Talmor_LevelData_DrivingTruck(TALMOR_LEVELDATA_DRIVING_TRUCK_GUID));
        Talmor_LevelData_WriteEntity(rxStream, new Talmor_LevelData_DrivingTank(TALMOR_LEVELDATA_DRIVING_TANK_GUID));
        // The entity the tank's constructor names as its primary target. It starts 10 in front of
        // the tank's position on -z, at (20, 0, 10), and its flag makes it aim at the players.
        Talmor_LevelData_WriteEntityChunk<Talmor_ServerEntity_ShootAt>(
            rxStream, TALMOR_LEVELDATA_DRIVING_SHOOTAT_GUID, [](Talmor_ServerEntity_ShootAt& rxShootAt) {
                rxShootAt.SetPosition(TALMOR_LEVELDATA_DRIVING_TANK_POSITION + Kelto_Vector_3(0.0f, 0.0f, -10.0f));
                rxShootAt.m_bShootAtPlayer = true;
                Talmor_LevelData_PlaceActive(rxShootAt);
            });
    }
    Talmor_LevelData_WriteActionTrigger(rxStream, TALMOR_LEVELDATA_DRIVING_STOP_TRIGGER_GUID,
                                        TALMOR_LEVELDATA_DRIVING_STOP_BLOCK, TALMOR_LEVELDATA_DRIVING_STOP_ACTION);
    // The fire order may be given again and again.
    Talmor_LevelData_WriteActionTrigger(rxStream, TALMOR_LEVELDATA_DRIVING_FIRE_TRIGGER_GUID,
                                        TALMOR_LEVELDATA_DRIVING_FIRE_BLOCK, TALMOR_LEVELDATA_DRIVING_FIRE_ACTION, false);
    // Uses block 3, the same one the arm timer sends, so running it would activate the fire timer
    // and not fire the gun directly.
    Talmor_LevelData_WriteActionTrigger(rxStream, TALMOR_LEVELDATA_DRIVING_PLAYER_FIRE_TRIGGER_GUID,
                                        TALMOR_LEVELDATA_DRIVING_ARM_BLOCK, TALMOR_LEVELDATA_DRIVING_PLAYER_FIRE_ACTION,
                                        false);
    // The repeating fire timer, stopped until the one-shot timer, running from the start, starts it.
    Kelto_Chunk_Memory_Stream xFire(64, true);
    // The same fields PlaceTurretEntity writes, with the state byte 0: the timer loads stopped and
    // needs the activate message of block 3. One event follows, which ties the timer's triggering
    // to block 2, the fire order.
    xFire << (s32)4 << (s32)6 << 0u << 0u << (u8)0 << (u8)1 << true << (s32)1
          << (u16)Kelto_ServerEntity_Trigger::EVENT_TRIGGERED << TALMOR_LEVELDATA_DRIVING_FIRE_BLOCK << (s32)6;
    // The timer's own part starts after this padding. Leaving it out would move the period and the
    // flag to another offset than the one they are written at now.
    xFire.WriteAlignmentPadding();
    // The period appears twice in the timer's part, 3 and 3, followed by the flags. FLAG_REPEAT is
    // what makes the orders keep coming; the arm timer below has the same layout with 25, 25 and
    // no flag, and so goes off once.
    xFire << (s32)4 << TALMOR_LEVELDATA_DRIVING_FIRE_PERIOD << TALMOR_LEVELDATA_DRIVING_FIRE_PERIOD
          << (u32)Kelto_ServerEntity_TimeTrigger::FLAG_REPEAT;
    Talmor_LevelData_WriteEntityBody(rxStream, TALMOR_LEVELDATA_DRIVING_FIRE_TIMER_GUID, KeltoEntityClass_TimeTrigger,
                                     Talmor_LevelData_Bytes(xFire));
    Kelto_Chunk_Memory_Stream xArm(64, true);
    // Gives the trigger part block 3, so when the 25 seconds are over the fire timer is activated.
    // The fire timer's part is written by hand because it needs the inactive state.
    Talmor_LevelData_WriteTriggerParts(xArm, TALMOR_LEVELDATA_DRIVING_ARM_BLOCK);
    xArm << (s32)4 << TALMOR_LEVELDATA_DRIVING_ARM_SECONDS << TALMOR_LEVELDATA_DRIVING_ARM_SECONDS << 0u;
    Talmor_LevelData_WriteEntityBody(rxStream, TALMOR_LEVELDATA_DRIVING_ARM_TIMER_GUID, KeltoEntityClass_TimeTrigger,
                                     Talmor_LevelData_Bytes(xArm));
    Talmor_LevelData_WriteActionTrigger(rxStream, TALMOR_LEVELDATA_DRIVING_CHAIN_TRIGGER_GUID,
                                        TALMOR_LEVELDATA_DRIVING_COUNT_BLOCK, TALMOR_LEVELDATA_DRIVING_CHAIN_ACTION,
                                        false);
    // A counted trigger whose output at 1 sends the block, and a splitter whose one output does.
    auto Counted = [&](u32 uGuid, u16 usOutputBlock) {
        Talmor_LevelData_WriteEntityBody(rxStream, uGuid, KeltoEntityClass_CountedTrigger,
                                         Talmor_LevelData_BodyOf([&](Kelto_Chunk_Stream& x) {
                                             // The trigger part gets -1 in place of a block. The
                                             // block to send belongs to the output written below
                                             // it, so it goes out when the count reaches that
                                             // output's value and not on each trigger message.
                                             Talmor_LevelData_WriteTriggerParts(x, -1);
                                             // Version 3, counter 0, one enabled output (id 1) at 1.
                                             x << (s32)3 << (s32)0 << 1u << 1u << (s32)1 << usOutputBlock << (u16)1
                                               << (s32)0;
                                         }));
    };
    // Makes a splitter that passes one trigger message on as one block. It stands between the
    // counted trigger and the final order, so each chain crosses two logic entities before
    // anything happens.
    auto Splitter = [&](u32 uGuid, u16 usOutputBlock) {
        Talmor_LevelData_WriteEntityBody(rxStream, uGuid, KeltoEntityClass_SplitterBlock,
                                         Talmor_LevelData_BodyOf([&](Kelto_Chunk_Stream& x) {
                                             // The activatable part, active, with no events.
                                             x << (s32)4 << (s32)6 << 0u << 0u << (u8)1 << (u8)1 << true << (s32)0;
                                             // Version 7, every output at once: one (enabled, weight 1);
                                             // no delay.
                                             x << (s32)7 << 0u << 1u << usOutputBlock << (u16)1 << 1u << 0.0f << 0.0f
                                               << 0u << (s32)0;
                                         }));
    };
    // The whole fire chain runs: action 0x51A79422 sends block 4, which triggers counted trigger
    // 8716; at count 1 it sends block 5, which triggers splitter 8717; that sends block 2, the
    // tank's fire order.
    Counted(TALMOR_LEVELDATA_DRIVING_COUNTED_GUID, TALMOR_LEVELDATA_DRIVING_SPLIT_BLOCK);
    Splitter(TALMOR_LEVELDATA_DRIVING_SPLITTER_GUID, TALMOR_LEVELDATA_DRIVING_FIRE_BLOCK);
    // The honest objective's chain.
    Talmor_LevelData_WriteActionTrigger(rxStream, TALMOR_LEVELDATA_DRIVING_OBJECTIVE_TRIGGER_GUID,
                                        TALMOR_LEVELDATA_DRIVING_OBJECTIVE_COUNT_BLOCK,
                                        TALMOR_LEVELDATA_DRIVING_OBJECTIVE_ACTION);
    // The second chain has the same shape with its own entities: block 6 triggers 8720, at count 1
    // it sends block 7 to splitter 8721, and that sends block 8, which completes objective 8719.
    Counted(TALMOR_LEVELDATA_DRIVING_OBJECTIVE_COUNTED_GUID, TALMOR_LEVELDATA_DRIVING_OBJECTIVE_SPLIT_BLOCK);
    Splitter(TALMOR_LEVELDATA_DRIVING_OBJECTIVE_SPLITTER_GUID, TALMOR_LEVELDATA_DRIVING_OBJECTIVE_COMPLETE_BLOCK);
    // The objective's record is streamed field by field, so the order of the lines below is the
    // format. The version leads, then the base entity part, then the objective's own fields.
    Kelto_Chunk_Memory_Stream xObjective(96, true);
    // Active, with no events.
    xObjective << Kelto_ServerEntity_Objective::CURRENT_CHUNK_VERSION << (s32)Kelto_Entity_Server::CHUNK_VERSION << 0u
               << 0u << (u8)KELTO_ENTITY_STATE_ACTIVE << (u8)KELTO_ENTITY_STATE_ACTIVE << true << (s32)0;
    // Ready, no text, the objectives' page, number 1, counter 0, no target, no timer, no marker.
    xObjective << (u32)KELTO_OBJECTIVE_READY << 0u << uKELTO_OBJECTIVE_TEXT_PAGE << 1u << 0u << 0u << 0.0f << false
               << false;
    xObjective << 1u << 0u;
    // Shown on the HUD, timer speed 1, no timed messages, the end marker.
    xObjective << false << true << 1.0f << 0u << false;
    Talmor_LevelData_WriteEntityBody(rxStream, TALMOR_LEVELDATA_DRIVING_OBJECTIVE_GUID, KeltoEntityClass_Objective,
                                     Talmor_LevelData_Bytes(xObjective));
}

// The controller picks this blueprint by the type and blueprint hashes set in WriteVehicleBrains,
// so both must stay the same in the two places.
void Talmor_LevelData_WriteSpawnedActorBlueprints(Kelto_Chunk_Stream& rxStream)
{
    rxStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
    rxStream << (u32)3 << (s32)1 << TALMOR_LEVELDATA_SPAWNED_ACTOR_BLUEPRINT_TYPE << (s32)1;
    rxStream << TALMOR_LEVELDATA_SPAWNED_ACTOR_BLUEPRINT << (u32)10 << TALMOR_LEVELDATA_SPAWNED_ACTOR_BLUEPRINT << (u32)0
             << (s32)3;
    // The classification tells what kind of entity to make from the blueprint, here an actor. It
    // is a plain number, tag 0, while the skin and the loadout after it are hashes.
    rxStream << TALMOR_LEVELDATA_CLASSIFICATION_PARAM << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)0
             << (s32)TALMOR_ENTITYCLASS_ACTOR;
    rxStream << Talmor_ServerEntity_Actor::uBP_SKILL_BODY << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
             << Kelto_GetHashID(TALMOR_LEVELDATA_VERTEBRATE_SKIN);
    rxStream << Talmor_ServerEntity_Actor::uBP_LOADOUT << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
             << TALMOR_LEVELDATA_LOADOUT_BLUEPRINT;
    rxStream << (u32)0;
    rxStream.EndChunk();
}

// The tank is written through a class that creates its brain, while the spawned actor exists in
// the level only as a blueprint, a point and a controller. All references between those three are
// by GUID or hash.
void Talmor_LevelData_WriteVehicleBrains(Kelto_Chunk_Stream& rxStream)
{
    // The tank's skin and its tracks', as TestLevel1 carries them.
    Talmor_LevelData_WriteTankModels(rxStream);
    Talmor_LevelData_WriteSpawnedActorBlueprints(rxStream);
    {
        const Talmor_LevelData_EntityLists xLists;
        // The constructor sets the position and the brain's start node before the record is
        // written, so the brain's block already contains node 8401 when WriteEntity runs.
        Talmor_LevelData_BrainTank* pxTank = new Talmor_LevelData_BrainTank(TALMOR_LEVELDATA_BRAIN_TANK_GUID);
        Talmor_LevelData_PlaceActive(*pxTank);
        Talmor_LevelData_WriteEntity(rxStream, pxTank);
    }
    Talmor_LevelData_WriteEntityChunk<Talmor_ServerNode_SpawnPoint>(
        rxStream, TALMOR_LEVELDATA_ALERT_SPAWN_POINT_GUID, [](Talmor_ServerNode_SpawnPoint& rxPoint) {
            rxPoint.SetPosition(TALMOR_LEVELDATA_ALERT_SPAWN_POINT_POSITION);
            Talmor_LevelData_BindEvents(rxPoint, {});
        });
    // One actor, half a second after the level starts.
    Talmor_LevelData_WriteEntityChunk<Talmor_ServerNode_SpawnController>(
        rxStream, TALMOR_LEVELDATA_ALERT_SPAWN_CONTROLLER_GUID, [](Talmor_ServerNode_SpawnController& rxController) {
            // Lowest and highest time are both 0.5, so the delay is fixed and the actor's arrival
            // does not vary between runs. With the limit of 1 below, the interval matters for the
            // first spawn alone.
            rxController.SetTimeBetweenSpawns(0.5f, 0.5f);
            rxController.SetMaxToSpawn(1);
            // Sets the number of spawn types before GetSpawnType(0) is asked for the first one,
            // whose fields are then filled in. Entry 0 is the only valid index with a count of 1.
            rxController.SetNumSpawnTypes(1);
            Talmor_SpawnTypeBlueprintAndWeight* pxType =
                static_cast<Talmor_SpawnTypeBlueprintAndWeight*>(rxController.GetSpawnType(0));
            pxType->m_uBlueprintHash = TALMOR_LEVELDATA_SPAWNED_ACTOR_BLUEPRINT;
            pxType->m_uBlueprintTypeHash = TALMOR_LEVELDATA_SPAWNED_ACTOR_BLUEPRINT_TYPE;
            // The alert state is stored as an enumeration value together with the enumeration it
            // belongs to, so the number 2 is read against the alert states.
            pxType->m_xAlertState =
                Kelto_Any_Enumeration(TALMOR_LEVELDATA_SPAWNED_ACTOR_ALERT_STATE, TALMOR_ALERT_STATE_ENUMERATION);
            Kelto_SpawnPointLink xLink;
            // The controller finds its point by GUID 8410, the entity written just above. The 1
            // passed on the next line is the number of links at the address, so a second link
            // needs an array and a new count.
            xLink.m_uSpawnPointGuid = TALMOR_LEVELDATA_ALERT_SPAWN_POINT_GUID;
            rxController.SetSpawnPointLinks(&xLink, 1);
            Talmor_LevelData_BindEvents(rxController, {});
        });
}

Kelto_Vector_3 Talmor_LevelData_VehicleAnimationNode(u32 uChain, u32 uNode)
{
    // For nodes 0 to 3, x is -60, -20, 20 and 60; chain 0 lies at z 60 and chain 1 at z -60.
    // Nodes, splines and the vehicles' start positions all come from this function, so the pieces
    // of a chain stay joined when the formula changes. uChain must be 0 or 1, as it indexes a
    // table of two.
    return Kelto_Vector_3(-60.0f + 40.0f * (f32)uNode, 0.0f, TALMOR_LEVELDATA_VEHANIM_CHAIN_Z[uChain]);
}

void Talmor_LevelData_WriteVehicleAnimationBlueprints(Kelto_Chunk_Stream& rxStream)
{
    const f32 fHealth = 1000.0f;
    rxStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
    // One type with two blueprints, the truck and the tank. No part blueprints are counted, as
    // neither vehicle names wheels or tracks.
    rxStream << (u32)3 << (s32)1 << TALMOR_LEVELDATA_VEHANIM_BLUEPRINT_TYPE << (s32)2;
    // Four values: collision, health, top speed and tree. A skin is left out on purpose of the
    // level, so adding one here would change what the truck's animation handler is given.
    rxStream << TALMOR_LEVELDATA_VEHANIM_TRUCK_BLUEPRINT << (u32)10 << TALMOR_LEVELDATA_VEHANIM_TRUCK_BLUEPRINT << (u32)0
             << (s32)4;
    rxStream << Talmor_ServerEntity_Vehicle::uCOLLISION_DESCRIPTOR << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
             << TALMOR_LEVELDATA_TRUCK_COLLISION_PROXY;
    rxStream << Talmor_ServerEntity_Vehicle::uMAX_HEALTH << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1 << fHealth;
    rxStream << Talmor_Behaviour_Truck_Movement::uBP_MAX_SPEED << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1
             << TALMOR_LEVELDATA_DRIVING_TRUCK_MAX_SPEED;
    rxStream << Vesk_Brain::uBEHAVIOUR_TREE_KEY_PARAMETER << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
             << TALMOR_LEVELDATA_VEHANIM_TREE;
    // The tank's six values are the truck's four plus a skin and the german allegiance. Its top
    // speed uses the truck movement's key, because its tree holds the same Vehicle Movement node.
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

void Talmor_LevelData_WriteVehicleAnimation(Kelto_Chunk_Stream& rxStream)
{
    Talmor_LevelData_WriteVehicleAnimationBlueprints(rxStream);
    // A single tree serves both vehicles, since both blueprints store this hash. Changing the node
    // here changes the truck and the tank alike.
    Talmor_LevelData_WriteManagerTree(rxStream, TALMOR_LEVELDATA_VEHANIM_TREE,
                                      Talmor_LevelData_TreeNode(TALMOR_BT_TYPE_BTA_VEHICLE_MOVEMENT, {}), [] {});
    const Talmor_LevelData_EntityLists xLists;
    const u32 uLast = TALMOR_LEVELDATA_VEHANIM_NUM_NODES - 1;
    // Chain 0 belongs to the truck and chain 1 to the tank; the same number is the last argument
    // of the two vehicles below, which makes each start at the first node of its chain.
    for (u32 uChain = 0; uChain < 2; ++uChain)
    {
        // Nodes with u below 3 name the spline that leaves them; the fourth has no link. For chain
        // 1 that is 9411 to 9415, 9412 to 9416, 9413 to 9417, and 9414 with none.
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
    // The vehicle's constructor puts it 5 off its first node on -z. The truck therefore starts at
    // (-60, 0, 55) and the tank, on chain 1, at (-60, 0, -65).
    Talmor_LevelData_WriteEntity(rxStream,
                                 new Talmor_LevelData_AnimatedVehicle<Talmor_ServerVehicle_Truck, TALMOR_ENTITYCLASS_TRUCK>(
                                     TALMOR_LEVELDATA_VEHANIM_TRUCK_GUID, TALMOR_LEVELDATA_VEHANIM_TRUCK_BLUEPRINT, 0));
    Talmor_LevelData_WriteEntity(rxStream,
                                 new Talmor_LevelData_AnimatedVehicle<Talmor_ServerVehicle_Tank, TALMOR_ENTITYCLASS_TANK>(
                                     TALMOR_LEVELDATA_VEHANIM_TANK_GUID, TALMOR_LEVELDATA_VEHANIM_TANK_BLUEPRINT, 1));
}

// Hashes the very table WriteTruckDismountModels takes its marker names from, so a seat's marker
// value matches a marker of the truck's skin. The index is not checked: pass a DISMOUNT_MARKER_
// value below DISMOUNT_MARKER_COUNT.
u32 Talmor_LevelData_DismountMarkerHash(u32 uMarker)
{
    return Kelto_GetHashID(TALMOR_LEVELDATA_DISMOUNT_MARKER_NAMES[uMarker]);
}

// Does the same for clips: the names hashed here are those the clips are written under, and the
// index must be below DISMOUNT_ANIM_COUNT.
u32 Talmor_LevelData_DismountAnimHash(u32 uAnim) { return Kelto_GetHashID(TALMOR_LEVELDATA_DISMOUNT_ANIM_NAMES[uAnim]); }

// A single block whose 4-byte payload is a mask of the seats to empty, sent to the truck itself.
// The order trigger at the end of the level refers to it by TALMOR_LEVELDATA_DISMOUNT_ORDER_BLOCK.
std::vector<Talmor_LevelData_MessageBlock> Talmor_LevelData_TruckDismountMessageBlocks()
{
    return {{(u16)TALMOR_MSGID_DISMOUNT_PASSENGERS, TALMOR_LEVELDATA_DISMOUNT_TRUCK_GUID, 4,
             {TALMOR_LEVELDATA_DISMOUNT_ORDER_MASK}}};
}

// Writes what both sides of the dismount need: the truck's skin with its seat, exit and wheel
// markers, the wheels' skin and clips, and the soldiers' clips. The names used here are hashed
// again in WriteTruckDismountBlueprints.
void Talmor_LevelData_WriteTruckDismountModels(Kelto_Chunk_Stream& rxStream)
{
    Talmor_LevelData_WriteSkinChunk(rxStream, TALMOR_LEVELDATA_DISMOUNT_TRUCK_SKIN);
    rxStream.BeginChunk(KELTO_CHUNK_ID('H', 'M', 'P', 'T'), 0, 0);
    // The count must equal the passes of the two marker loops below, first the dismount markers
    // and then one per wheel. It is written before them, so a new marker outside those loops has
    // to be added here too.
    rxStream << (s32)(DISMOUNT_MARKER_COUNT + Talmor_WheeledVehicle_AnimationHandler::uNUM_WHEELS);
    Talmor_LevelData_WriteString(rxStream, TALMOR_LEVELDATA_DISMOUNT_TRUCK_SKIN);
    auto Marker = [&rxStream](const Kelto_Vector_3& rxAt, const char* szName) {
        rxStream << rxAt.x << rxAt.y << rxAt.z;
        for (int i = 0; i < 9; ++i)
            rxStream << (i % 4 == 0 ? 1.0f : 0.0f);
        // Bone -1 for each marker, the value WriteMarkedSkin uses when a marker has no bone entry.
        // The offsets thus do not follow any turning bone.
        rxStream << -1;
        Talmor_LevelData_WriteString(rxStream, szName);
    };
    for (u32 u = 0; u < DISMOUNT_MARKER_COUNT; ++u)
        Marker(TALMOR_LEVELDATA_DISMOUNT_MARKER_OFFSETS[u], TALMOR_LEVELDATA_DISMOUNT_MARKER_NAMES[u]);
    // The vehicles' skin's wheel markers, where the truck's wheels turn and steer.
    for (u32 u = 0; u < Talmor_WheeledVehicle_AnimationHandler::uNUM_WHEELS; ++u)
        Marker(TALMOR_LEVELDATA_VISION_WHEEL_OFFSETS[u], TALMOR_LEVELDATA_VISION_WHEEL_MARKERS[u]);
    rxStream.EndChunk();
    Talmor_LevelData_WriteRootMotionAnimChunk(rxStream, TALMOR_LEVELDATA_VISION_STEERING_ANIM, 2, 1.0f, false, 0.0f);
    Talmor_LevelData_WriteSkinChunk(rxStream, TALMOR_LEVELDATA_VISION_WHEEL_SKIN, 14, 1);
    Talmor_LevelData_WriteRootMotionAnimChunk(rxStream, TALMOR_LEVELDATA_VISION_WHEEL_ROLL_ANIM, 1, 1.0f, false, 0.0f);
    Talmor_LevelData_WriteVertebrateAnimations(rxStream);
    // These clips are played by the passengers, so they have the soldiers' bone count and not the
    // truck's. Each has a length of its own from the table, so the steps of a dismount can differ
    // in time.
    for (u32 u = 0; u < DISMOUNT_ANIM_COUNT; ++u)
        Talmor_LevelData_WriteRootMotionAnimChunk(rxStream, TALMOR_LEVELDATA_DISMOUNT_ANIM_NAMES[u],
                                                  TALMOR_LEVELDATA_VERTEBRATE_SKIN_BONES,
                                                  TALMOR_LEVELDATA_DISMOUNT_ANIM_LENGTHS[u], false, 0.0f);
}

// One chunk with two types: the vehicle type with the truck, seat set, seats and wheels, and the
// actor type with the soldier. Head writes the start of a record with its number of values, and
// the calls up to the next Head must add up to that number.
void Talmor_LevelData_WriteTruckDismountBlueprints(Kelto_Chunk_Stream& rxStream)
{
    auto Hash = [&rxStream](u32 uKey, u32 uValue) {
        rxStream << uKey << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3 << uValue;
    };
    auto Head = [&rxStream](u32 uBlueprint, s32 iValues) {
        rxStream << uBlueprint << (u32)10 << uBlueprint << (u32)0 << iValues;
    };
    // These shorten the two index-to-hash functions, so the seat lines below can name markers and
    // clips by their constants. Note that Marker here returns a hash, while the lambda of that
    // name in the models function writes a marker.
    auto Marker = Talmor_LevelData_DismountMarkerHash;
    auto Anim = Talmor_LevelData_DismountAnimHash;
    using Vehicle = Talmor_ServerEntity_Vehicle;
    rxStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
    // The 4 stands for the truck, the seat set and the two seats; the wheel parts are added by the
    // count function. The false means no tracks and must match the next call's.
    rxStream << (u32)3 << (s32)2 << Vehicle::uBLUEPRINT_TYPE << (s32)(4 + Talmor_LevelData_VehiclePartBlueprintCount(false));
    Talmor_LevelData_WriteVehiclePartBlueprints(rxStream, false);
    // Four values of its own, which are collision, health, seat set and skin, besides those of
    // WriteVehicleWheelParameters. That helper writes 2 + uNUM_WHEELS values, and the constant
    // added here has to say the same.
    Head(TALMOR_LEVELDATA_DISMOUNT_TRUCK_BLUEPRINT, 4 + TALMOR_LEVELDATA_VEHICLE_WHEEL_PARAMETERS);
    Talmor_LevelData_WriteVehicleWheelParameters(rxStream);
    Hash(Vehicle::uCOLLISION_DESCRIPTOR, TALMOR_LEVELDATA_TRUCK_COLLISION_PROXY);
    rxStream << Vehicle::uMAX_HEALTH << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1 << 1000.0f;
    Hash(Vehicle::uSEAT_SET, TALMOR_LEVELDATA_DISMOUNT_SEAT_SET);
    Hash(Talmor_Vehicle_AnimationHandler::uSKIN, Kelto_GetHashID(TALMOR_LEVELDATA_DISMOUNT_TRUCK_SKIN));
    Head(TALMOR_LEVELDATA_DISMOUNT_SEAT_SET, 2);
    for (u32 u = 0; u < 2; ++u)
        Hash(Vehicle::uSEAT_BASE + TALMOR_LEVELDATA_DISMOUNT_SEATS[u], TALMOR_LEVELDATA_DISMOUNT_SEAT_BLUEPRINTS[u]);
    // The driver's seat: out by the door, alerted or not.
    Head(TALMOR_LEVELDATA_DISMOUNT_SEAT_BLUEPRINTS[0], 5);
    Hash(Vehicle::uSEAT_MARKER, Marker(DISMOUNT_MARKER_SEAT_0));
    Hash(Vehicle::uSEAT_IDLE_ANIM, Anim(DISMOUNT_ANIM_SEAT));
    Hash(Vehicle::uSEAT_DISMOUNT_MARKER, Marker(DISMOUNT_MARKER_DOOR));
    Hash(Vehicle::uSEAT_DISMOUNT_ANIM, Anim(DISMOUNT_ANIM_DOOR));
    Hash(Vehicle::uSEAT_DISMOUNT_ALERTED_ANIM, Anim(DISMOUNT_ANIM_DOOR));
    // The trooper's seat: over the back, whichever of the jumps and landings the truck draws.
    Head(TALMOR_LEVELDATA_DISMOUNT_SEAT_BLUEPRINTS[1], 3 + 2 + 2 + 7 + 2);
    Hash(Vehicle::uSEAT_MARKER, Marker(DISMOUNT_MARKER_SEAT_2));
    Hash(Vehicle::uSEAT_IDLE_ANIM, Anim(DISMOUNT_ANIM_SEAT));
    Hash(Vehicle::uSEAT_DISMOUNT_MARKER, Marker(DISMOUNT_MARKER_REAR));
    Hash(Vehicle::uSEAT_REAR_ANIM_0, Anim(DISMOUNT_ANIM_STAND));
    Hash(Vehicle::uSEAT_REAR_ANIM_1, Anim(DISMOUNT_ANIM_WALK));
    // Both jump keys get the same clip and all seven landing keys below share one, so whichever
    // the truck picks, the clip and its length are the same.
    for (u32 u = 0; u < 2; ++u)
        Hash(Vehicle::uSEAT_REAR_ANIM_2_BASE + u, Anim(DISMOUNT_ANIM_JUMP));
    for (u32 u = 0; u < 7; ++u)
        Hash(Vehicle::uSEAT_TROOPER_ANIM_BASE + u, Anim(DISMOUNT_ANIM_LAND));
    // Despite their names these two keys are given marker hashes and not clips: the landing marker
    // and the marker to walk to. Passing them through Anim would store a hash that matches no
    // marker.
    Hash(Vehicle::uSEAT_REAR_ANIM_4, Marker(DISMOUNT_MARKER_LAND));
    Hash(Vehicle::uSEAT_REAR_ANIM_5, Marker(DISMOUNT_MARKER_WALK));
    rxStream << (u32)0;
    // The 1 is the number of blueprints of the level's own that follow, here the soldier. The
    // type's closing zero is written after that record, as for the vehicle type above.
    Talmor_LevelData_WriteActorBlueprintType(rxStream, 1);
    // The soldiers carry the default loadout (the rifle), by whose states they are animated.
    Head(TALMOR_LEVELDATA_DISMOUNT_SOLDIER_BLUEPRINT, 2);
    Hash(Talmor_ServerEntity_Actor::uBP_SKILL_BODY, Kelto_GetHashID(TALMOR_LEVELDATA_VERTEBRATE_SKIN));
    Hash(Talmor_ServerEntity_Actor::uBP_LOADOUT, TALMOR_LEVELDATA_LOADOUT_BLUEPRINT);
    rxStream << (u32)0;
    rxStream.EndChunk();
}

// The soldiers' states are written for the rifle, because the soldier blueprint carries the
// default loadout. Skins, clips, states and blueprints all precede the passengers and the truck
// that refer to them.
void Talmor_LevelData_WriteTruckDismountLevel(Kelto_Chunk_Stream& rxStream)
{
    Talmor_LevelData_WriteTruckDismountModels(rxStream);
    Talmor_LevelData_WriteVertebrateStates(rxStream, TALMOR_LEVELDATA_RIFLE_BLUEPRINT);
    Talmor_LevelData_WriteTruckDismountBlueprints(rxStream);
    WritePassengersAndTruck<Talmor_LevelData_DismountTruck>(rxStream, TALMOR_LEVELDATA_DISMOUNT_PASSENGER_GUIDS,
                                                            TALMOR_LEVELDATA_DISMOUNT_PASSENGER_POSITIONS,
                                                            TALMOR_LEVELDATA_DISMOUNT_SOLDIER_BLUEPRINT,
                                                            TALMOR_LEVELDATA_DISMOUNT_TRUCK_GUID);
    Talmor_LevelData_WriteActionTrigger(rxStream, TALMOR_LEVELDATA_DISMOUNT_ORDER_TRIGGER_GUID,
                                        TALMOR_LEVELDATA_DISMOUNT_ORDER_BLOCK, TALMOR_LEVELDATA_DISMOUNT_ORDER_ACTION);
}

// Gives the name under which WriteVisionVehicleSkin writes the skin. The blueprints hash the
// result of the same call, so skin and blueprint agree as long as both pass the same flag.
const char* Talmor_LevelData_VisionVehicleSkin(bool bTurret)
{
    return bTurret ? TALMOR_LEVELDATA_VISION_TANK_SKIN : TALMOR_LEVELDATA_VISION_SKIN;
}

// Only clip 0 differs between the two forms: with a turret it is the turning clip, and clips 1 to
// 3 are shared. uAnim must be from 0 to 3, the range the callers loop over.
const char* Talmor_LevelData_VisionGunAnim(u32 uAnim, bool bTurret)
{
    return bTurret && uAnim == 0 ? TALMOR_LEVELDATA_VISION_TANK_TURRET_ANIM : TALMOR_LEVELDATA_VISION_GUN_ANIMS[uAnim];
}

// Writes a clip in which the last bone makes half a turn about y while the other bones hold still.
// Rotation keys are pooled and each bone names its share, so the key lists, times and per-bone
// counts below must be changed together. iBones must be at least 1.
void Talmor_LevelData_WriteTurnAnimChunk(Kelto_Chunk_Stream& rxStream, const char* szName, s32 iBones, f32 fLength)
{
    rxStream.BeginChunk(KELTO_CHUNK_ID('H', 'C', 'A', 'N'), 11, 0x1u | 0x8u | 0x20u | 0x1000u);
    // Among these fields are the sizes of the two pools: 5 rotation keys and 1 position key. They
    // must equal the number of quaternions and of position triples streamed below.
    rxStream << iBones << fLength << 1.0f << 0.0f << 5u << 1u << (s32)0;
    Talmor_LevelData_WriteString(rxStream, szName);
    // Each bone gives a count and first index for rotation, then for position. With three bones,
    // bones 0 and 1 use rotation keys 0 and 1, and bone 2 uses the three keys from index 2. All
    // share position key 0.
    for (s32 i = 0; i < iBones; ++i)
        rxStream << (u16)(i + 1 < iBones ? 2 : 3) << (u16)(i + 1 < iBones ? 0 : 2) << (u16)1 << (u16)0;
    // The sine and cosine of 45 degrees, so the fourth key is a turn of -90 degrees about y and
    // the fifth, with w 0, one of 180. Without the middle key the two ends would be exactly half a
    // turn apart, and interpolation could go round either way.
    const f32 fHalf = 0.70710678f;
    for (const Kelto_Quat& xKey : {Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f), Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f),
                                   Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f), Kelto_Quat(0.0f, -fHalf, 0.0f, fHalf),
                                   Kelto_Quat(0.0f, -1.0f, 0.0f, 0.0f)})
        rxStream << Kelto_CompressedQuatF(xKey).GetBits();
    // One time per rotation key, in the same order, with 65535 as the end of the clip. Keys 0 and
    // 1 lie at start and end; the turning bone's three keys lie at start, middle (32768) and end.
    rxStream << (u16)0 << (u16)65535 << (u16)0 << (u16)32768 << (u16)65535;
    rxStream << 0.0f << -0.5f << 0.0f;
    for (s32 i = 0; i < iBones; ++i)
        rxStream << (i == 0 ? 0.0f : 0.5f);
    Talmor_LevelData_EndGeneratedAnimChunk(rxStream, iBones);
}

// Builds the shared vehicle skin in one of two forms. Markers and bone entries are gathered in two
// parallel vectors, and the clips and part skins that the vehicle blueprints name are written
// along with it. Both forms carry wheel and track markers, so trucks, cars and tanks can use them.
void Talmor_LevelData_WriteVisionVehicleSkin(Kelto_Chunk_Stream& rxStream, bool bTurret)
{
    std::vector<std::pair<const char*, Kelto_Vector_3>> axMarkers;
    for (const char* szMarker : TALMOR_LEVELDATA_VISION_SENSOR_MARKERS)
        axMarkers.push_back({szMarker, Kelto_Vector_3(0.0f, -2.0f, 0.0f)});
    for (u32 u = 0; u < Talmor_WheeledVehicle_AnimationHandler::uNUM_WHEELS; ++u)
        axMarkers.push_back({TALMOR_LEVELDATA_VISION_WHEEL_MARKERS[u], TALMOR_LEVELDATA_VISION_WHEEL_OFFSETS[u]});
    for (u32 u = 0; u < Talmor_Tank_AnimationHandler::uNUM_TRACKS; ++u)
        axMarkers.push_back({TALMOR_LEVELDATA_VISION_TRACK_MARKERS[u], TALMOR_LEVELDATA_VISION_TRACK_OFFSETS[u]});
    // Sized after the sensor, wheel and track markers are in, so each of those gets -1. Markers
    // pushed from here on need their own entry in aiBones to be tied to a bone.
    std::vector<s32> aiBones(axMarkers.size(), -1);
    if (bTurret)
    {
        // The turret's base marker sits at the pivot and is not tied to the turret's bone, so it
        // stays put while the turret turns.
        axMarkers.push_back({TALMOR_LEVELDATA_VISION_TURRET_BASE_MARKER, TALMOR_LEVELDATA_VISION_TURRET_PIVOT});
        aiBones.push_back(-1);
        for (const char* szMarker : {TALMOR_LEVELDATA_VEHICLE_MUZZLE_MARKER, TALMOR_LEVELDATA_VISION_BARREL_MARKER,
                                     TALMOR_LEVELDATA_VISION_COAXIAL_MARKER})
        {
            // These markers ride on the turret's bone, so their offsets are measured from its
            // pivot. Subtracting the pivot leaves them at the vehicle's muzzle offset while the
            // turret is unturned, and they swing about the pivot when it turns.
            axMarkers.push_back({szMarker, TALMOR_LEVELDATA_VEHICLE_MUZZLE_OFFSET - TALMOR_LEVELDATA_VISION_TURRET_PIVOT});
            aiBones.push_back(TALMOR_LEVELDATA_VISION_TURRET_BONE);
        }
    }
    else
        axMarkers.push_back({TALMOR_LEVELDATA_VEHICLE_MUZZLE_MARKER, TALMOR_LEVELDATA_VEHICLE_MUZZLE_OFFSET});
    // The bone count must cover the highest bone a marker names, hence
    // TALMOR_LEVELDATA_VISION_TURRET_BONE + 1 with a turret. Without one, aiBones is one entry
    // short and the muzzle marker falls back to -1.
    Talmor_LevelData_WriteMarkedSkin(rxStream, Talmor_LevelData_VisionVehicleSkin(bTurret), axMarkers,
                                     bTurret ? TALMOR_LEVELDATA_VISION_TURRET_BONE + 1 : 2, aiBones);
    // Its body parts, as TestLevel1's tank has them: the hull and the bone over it, and the turret on top.
    std::vector<Kelto_Vector_3> axParts = {TALMOR_LEVELDATA_TANK_HULL_HALF, TALMOR_LEVELDATA_TANK_TURRET_HALF};
    if (bTurret)
        axParts.push_back(TALMOR_LEVELDATA_TANK_TURRET_HALF);
    Talmor_LevelData_WriteSectionBoxes(rxStream, Talmor_LevelData_VisionVehicleSkin(bTurret), axParts);
    Talmor_LevelData_WriteRootMotionAnimChunk(rxStream, TALMOR_LEVELDATA_VISION_STEERING_ANIM, 2, 1.0f, false, 0.0f);
    // Clip 0 of the turret form is the only one that turns a bone, and it has as many bones as
    // that skin, which makes its last bone the turret's. The other clips are two-bone clips in
    // both forms.
    for (u32 u = 0; u < 4; ++u)
        if (bTurret && u == 0)
            Talmor_LevelData_WriteTurnAnimChunk(rxStream, Talmor_LevelData_VisionGunAnim(u, bTurret),
                                                TALMOR_LEVELDATA_VISION_TURRET_BONE + 1, 1.0f);
        else
            Talmor_LevelData_WriteRootMotionAnimChunk(rxStream, Talmor_LevelData_VisionGunAnim(u, bTurret), 2, 1.0f, false, 0.0f);
    Talmor_LevelData_WriteSkinChunk(rxStream, TALMOR_LEVELDATA_VISION_WHEEL_SKIN, 14, 1);
    Talmor_LevelData_WriteRootMotionAnimChunk(rxStream, TALMOR_LEVELDATA_VISION_WHEEL_ROLL_ANIM, 1, 1.0f, false, 0.0f);
    Talmor_LevelData_WriteSkinChunk(rxStream, TALMOR_LEVELDATA_VISION_TRACK_SKIN, 14, 1);
    Talmor_LevelData_WriteRootMotionAnimChunk(rxStream, TALMOR_LEVELDATA_VISION_ROAD_WHEEL_ANIM, 1, 1.0f, false, 0.0f);
}

// Must give the number of records WriteVehiclePartBlueprints writes for the same flag: one per
// wheel, and one per track when tracks are asked for. Callers add it to their type's blueprint
// count before the records go out.
s32 Talmor_LevelData_VehiclePartBlueprintCount(bool bTracks)
{
    return (s32)Talmor_WheeledVehicle_AnimationHandler::uNUM_WHEELS + (bTracks ? (s32)Talmor_Tank_AnimationHandler::uNUM_TRACKS : 0);
}

// Each part is a skin and the marker it hangs on, two values. The blueprint hashes are those that
// WriteVehicleWheelParameters and WriteVehicleSkinParameters store in the vehicles, so a vehicle
// naming tracks needs this called with bTracks true.
void Talmor_LevelData_WriteVehiclePartBlueprints(Kelto_Chunk_Stream& rxStream, bool bTracks)
{
    auto Part = [&rxStream](u32 uBlueprint, const char* szSkin, const char* szMarker) {
        rxStream << uBlueprint << (u32)10 << uBlueprint << (u32)0 << (s32)2;
        rxStream << Kelto_GetHashID("Skin") << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3 << Kelto_GetHashID(szSkin);
        rxStream << Kelto_GetHashID("MarkerPoint") << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3 << Kelto_GetHashID(szMarker);
    };
    // The flag sits in the loop's condition, so without tracks the loop does not run at all and
    // only wheel parts are written.
    for (u32 u = 0; bTracks && u < Talmor_Tank_AnimationHandler::uNUM_TRACKS; ++u)
        Part(TALMOR_LEVELDATA_VISION_TRACK_BLUEPRINTS[u], TALMOR_LEVELDATA_VISION_TRACK_SKIN, TALMOR_LEVELDATA_VISION_TRACK_MARKERS[u]);
    for (u32 u = 0; u < Talmor_WheeledVehicle_AnimationHandler::uNUM_WHEELS; ++u)
        Part(TALMOR_LEVELDATA_VISION_WHEEL_BLUEPRINTS[u], TALMOR_LEVELDATA_VISION_WHEEL_SKIN, TALMOR_LEVELDATA_VISION_WHEEL_MARKERS[u]);
}

// Writes values into a vehicle record the caller has begun: two clips and one part blueprint per
// wheel, 2 + uNUM_WHEELS in all. The caller has to have counted them already.
void Talmor_LevelData_WriteVehicleWheelParameters(Kelto_Chunk_Stream& rxStream)
{
    auto Hash = [&rxStream](u32 uKey, u32 uValue) {
        rxStream << uKey << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3 << uValue;
    };
    using Wheels = Talmor_WheeledVehicle_AnimationHandler;
    Hash(Wheels::uSTEERING_ANIM, Kelto_GetHashID(TALMOR_LEVELDATA_VISION_STEERING_ANIM));
    Hash(Wheels::uWHEEL_ROLL_ANIM, Kelto_GetHashID(TALMOR_LEVELDATA_VISION_WHEEL_ROLL_ANIM));
    for (u32 u = 0; u < Wheels::uNUM_WHEELS; ++u)
        Hash(Wheels::s_auWheelKeys[u], TALMOR_LEVELDATA_VISION_WHEEL_BLUEPRINTS[u]);
}

// Mirrors WriteVehicleSkinParameters branch by branch. A tank has 1 skin, 4 gun clips and 2 values
// per track; a truck has the skin, the steering and roll clips, and one value per wheel. A value
// added to the writer must be added here.
s32 Talmor_LevelData_VehicleSkinParameterCount(bool bTank)
{
    return bTank ? 1 + 4 + 2 * (s32)Talmor_Tank_AnimationHandler::uNUM_TRACKS
                 : 3 + (s32)Talmor_WheeledVehicle_AnimationHandler::uNUM_WHEELS;
}

// Tank and truck both name the skin without a turret bone here, and the tank's four clips come
// straight from the shared table, not through VisionGunAnim. The vision level, whose tank has a
// turret that turns, writes its own values instead.
void Talmor_LevelData_WriteVehicleSkinParameters(Kelto_Chunk_Stream& rxStream, bool bTank)
{
    auto Hash = [&rxStream](u32 uKey, u32 uValue) {
        rxStream << uKey << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3 << uValue;
    };
    Hash(Talmor_Vehicle_AnimationHandler::uSKIN, Kelto_GetHashID(TALMOR_LEVELDATA_VISION_SKIN));
    if (bTank)
    {
        using Tracks = Talmor_Tank_AnimationHandler;
        for (u32 u = 0; u < 4; ++u)
            Hash(TALMOR_LEVELDATA_VISION_GUN_ANIM_KEYS[u], Kelto_GetHashID(TALMOR_LEVELDATA_VISION_GUN_ANIMS[u]));
        for (u32 u = 0; u < Tracks::uNUM_TRACKS; ++u)
        {
            Hash(Tracks::s_auTrackKeys[u], TALMOR_LEVELDATA_VISION_TRACK_BLUEPRINTS[u]);
            Hash(Tracks::s_auRoadWheelAnims[u], Kelto_GetHashID(TALMOR_LEVELDATA_VISION_ROAD_WHEEL_ANIM));
        }
        // A tank stops here: it has tracks in place of wheels, and falling through would add wheel
        // values that its count does not include.
        return;
    }
    Talmor_LevelData_WriteVehicleWheelParameters(rxStream);
}

// Returns the blocks in the order that fixes their numbers, so the
// TALMOR_LEVELDATA_VISION_..._BLOCK constants used by the triggers depend on it. The tank's level
// has just the first block, the truck's has six.
std::vector<Talmor_LevelData_MessageBlock> Talmor_LevelData_VisionVehicleBlocks(u32 uMark)
{
    // The mark is sent to all client machines as the blueprint of a camera shake, with two u32
    // words, hence 8 bytes. The level writes a shake blueprint for each mark it uses.
    std::vector<Talmor_LevelData_MessageBlock> axBlocks = {
        {(u16)KELTO_MSG_START_SHAKE_EVENT, (u32)KELTO_GUID_ALL_CLIENTMACHINES, 8, {uMark, (u32)KELTO_GUID_UNREGISTERED}}};
    // The truck's level sends its soldier to the turret, tells the clients once it sits there, and
    // activates the shell turret.
    if (uMark == TALMOR_LEVELDATA_VISION_TRUCK_SEEN_MARK)
    {
        axBlocks.push_back({(u16)KELTO_MSG_ACTIVATE, TALMOR_LEVELDATA_VISION_TURRET_GUID, 0, {}});
        axBlocks.push_back({(u16)TALMOR_MSGID_SQUAD_OR_AI_USE_TURRET, TALMOR_LEVELDATA_VISION_GUNNER_GUID, 4,
                            {TALMOR_LEVELDATA_VISION_TURRET_GUID}});
        axBlocks.push_back({(u16)KELTO_MSG_START_SHAKE_EVENT, (u32)KELTO_GUID_ALL_CLIENTMACHINES, 8,
                            {TALMOR_LEVELDATA_VISION_TURRET_MOUNTED_MARK, (u32)KELTO_GUID_UNREGISTERED}});
        axBlocks.push_back({(u16)KELTO_MSG_ACTIVATE, TALMOR_LEVELDATA_VISION_GUNNER_GUID, 0, {}});
        axBlocks.push_back({(u16)KELTO_MSG_ACTIVATE, TALMOR_LEVELDATA_VISION_SHELL_TURRET_GUID, 0, {}});
    }
    return axBlocks;
}

// Writes the vehicles of one vision level into a single chunk: the shared sensors, the wheel and
// track parts, and the truck, or the tank and the car. Each Head states its number of values in
// advance, so the sums there have to follow every change below.
void Talmor_LevelData_WriteVisionVehicleBlueprints(Kelto_Chunk_Stream& rxStream, bool bTank)
{
    auto Hash = [&rxStream](u32 uKey, u32 uValue) {
        rxStream << uKey << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3 << uValue;
    };
    auto Float = [&rxStream](u32 uKey, f32 fValue) {
        rxStream << uKey << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1 << fValue;
    };
    auto Head = [&rxStream](u32 uBlueprint, s32 iValues) {
        rxStream << uBlueprint << (u32)10 << uBlueprint << (u32)0 << iValues;
    };
    rxStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
    // The tank's level has three types, which are weapons, sensors and vehicles. The truck's has
    // no vehicle gun and so no weapon type, which makes two.
    rxStream << (u32)3 << (s32)(bTank ? 3 : 2);
    if (bTank)
    {
        Talmor_LevelData_WriteVehicleGunWeaponType(rxStream, TALMOR_LEVELDATA_VISION_GUN_BLUEPRINT);
        rxStream << (u32)0;
    }
    // Per sensor: marker, range, horizontal, above and below angles (the third's horizontal is fixed).
    const u32 auKeys[Talmor_Sense_Vision_Vehicle::uNUM_SENSORS][5] = {
        {0x49877048, 0x7D039A7E, 0x1EC87C3E, 0x0AD211C0, 0x3217AB39},
        {0xECA47996, 0x2D016670, 0xA2BC250C, 0x6ABB0E32, 0x2C991C2B},
        {0xCBC68DCC, 0x6BCF5E7A, 0, 0x50492CBC, 0xDF515535},
    };
    // The sensors' type is the "AI" type: a chunk of it replaces the type, so it carries the
    // program-wide friendly-fire test as well.
    rxStream << Talmor_Sense_Vision_Vehicle::uSENSOR_BLUEPRINT_TYPE << (s32)2;
    Talmor_LevelData_WriteFriendlyFireTest(rxStream);
    // Three sensors of five values, less the horizontal angle the third has no key for, plus the
    // notice and memory times: 3 * 5 - 1 + 2 = 16.
    Head(TALMOR_LEVELDATA_VISION_SENSORS_BLUEPRINT, 3 * 5 - 1 + 2);
    for (u32 u = 0; u < Talmor_Sense_Vision_Vehicle::uNUM_SENSORS; ++u)
    {
        Hash(auKeys[u][0], Kelto_GetHashID(TALMOR_LEVELDATA_VISION_SENSOR_MARKERS[u]));
        Float(auKeys[u][1], TALMOR_LEVELDATA_VISION_SENSOR_RANGE);
        // Key 0 marks a value that does not exist, as for the third sensor's horizontal angle.
        // Writing it anyway would add a seventeenth value to a record that announces sixteen.
        if (auKeys[u][2])
            Float(auKeys[u][2], 60.0f);
        Float(auKeys[u][3], 40.0f);
        Float(auKeys[u][4], 40.0f);
    }
    Float(Talmor_Sense_Vision_Vehicle::uBP_NOTICE_TIME, 0.5f);
    Float(Talmor_Sense_Vision_Vehicle::uBP_MEMORY_TIME, 10.0f);
    rxStream << (u32)0;
    using Wheels = Talmor_WheeledVehicle_AnimationHandler;
    // A wheeled vehicle's steering, roll and wheel parts.
    auto WheelParameters = [&Hash] {
        Hash(Wheels::uSTEERING_ANIM, Kelto_GetHashID(TALMOR_LEVELDATA_VISION_STEERING_ANIM));
        Hash(Wheels::uWHEEL_ROLL_ANIM, Kelto_GetHashID(TALMOR_LEVELDATA_VISION_WHEEL_ROLL_ANIM));
        for (u32 u = 0; u < Wheels::uNUM_WHEELS; ++u)
            Hash(Wheels::s_auWheelKeys[u], TALMOR_LEVELDATA_VISION_WHEEL_BLUEPRINTS[u]);
    };
    const s32 iWheelParameters = 2 + (s32)Wheels::uNUM_WHEELS;
    using Tracks = Talmor_Tank_AnimationHandler;
    // The tank's level counts the tank, the car, the tracks and the wheels; the truck's counts the
    // truck and the wheels. The wheels are written in both, as the car in the tank's level runs on
    // them.
    rxStream << TALMOR_LEVELDATA_VISION_BLUEPRINT_TYPE
             << (s32)((bTank ? 2 + Tracks::uNUM_TRACKS : 1) + Wheels::uNUM_WHEELS);
    // Each track: the tracks' skin on its marker.
    for (u32 u = 0; bTank && u < Tracks::uNUM_TRACKS; ++u)
    {
        Head(TALMOR_LEVELDATA_VISION_TRACK_BLUEPRINTS[u], 2);
        Hash(Kelto_GetHashID("Skin"), Kelto_GetHashID(TALMOR_LEVELDATA_VISION_TRACK_SKIN));
        Hash(Kelto_GetHashID("MarkerPoint"), Kelto_GetHashID(TALMOR_LEVELDATA_VISION_TRACK_MARKERS[u]));
    }
    // Each wheel: the wheels' skin on its marker.
    for (u32 u = 0; u < Wheels::uNUM_WHEELS; ++u)
    {
        Head(TALMOR_LEVELDATA_VISION_WHEEL_BLUEPRINTS[u], 2);
        Hash(Kelto_GetHashID("Skin"), Kelto_GetHashID(TALMOR_LEVELDATA_VISION_WHEEL_SKIN));
        Hash(Kelto_GetHashID("MarkerPoint"), Kelto_GetHashID(TALMOR_LEVELDATA_VISION_WHEEL_MARKERS[u]));
    }
    if (bTank)
    {
        // The car's turret and two guns play the tank's turret, gun and machine-gun elevation.
        Head(TALMOR_LEVELDATA_VISION_CAR_BLUEPRINT, 8 + iWheelParameters + 3);
        WheelParameters();
        Hash(Talmor_ArmouredCar_AnimationHandler::uTURRET_ANIM, Kelto_GetHashID(Talmor_LevelData_VisionGunAnim(0, true)));
        Float(Talmor_ArmouredCar_AnimationHandler::uTURRET_STEP, TALMOR_LEVELDATA_VISION_TURRET_STEP);
        Hash(Talmor_ArmouredCar_AnimationHandler::uGUN_ELEVATION_ANIM,
             Kelto_GetHashID(TALMOR_LEVELDATA_VISION_GUN_ANIMS[1]));
        Hash(Talmor_ArmouredCar_AnimationHandler::uSECOND_ELEVATION_ANIM,
             Kelto_GetHashID(TALMOR_LEVELDATA_VISION_GUN_ANIMS[3]));
        Hash(Talmor_ServerEntity_Vehicle::uCOLLISION_DESCRIPTOR, TALMOR_LEVELDATA_TRUCK_COLLISION_PROXY);
        Float(Talmor_ServerEntity_Vehicle::uMAX_HEALTH, 1000.0f);
        Hash(Talmor_Vehicle_AnimationHandler::uSKIN, Kelto_GetHashID(Talmor_LevelData_VisionVehicleSkin(true)));
        Hash(Talmor_Sense_Vision_Vehicle::uBP_SENSOR_BLUEPRINT, TALMOR_LEVELDATA_VISION_SENSORS_BLUEPRINT);
        Hash(Vesk_Brain::uBEHAVIOUR_TREE_KEY_PARAMETER, TALMOR_LEVELDATA_VISION_CAR_TREE);
        Hash(Talmor_ServerVehicle_ArmouredCar::uVEHICLE_GUN, TALMOR_LEVELDATA_VISION_GUN_BLUEPRINT);
        Hash(Talmor_ServerVehicle_ArmouredCar::uWEAPON, TALMOR_LEVELDATA_VISION_GUN_BLUEPRINT);
    }
    // The tank's 11 are turret step, collision, health, skin, sensors, tree, two guns, allegiance
    // and two burst pauses; 4 gun clips and 2 values per track are added. The truck's 6 are
    // collision, health, skin, sensors, tree and top speed, plus the wheel values.
    Head(bTank ? TALMOR_LEVELDATA_VISION_TANK_BLUEPRINT : TALMOR_LEVELDATA_VISION_TRUCK_BLUEPRINT,
         bTank ? 11 + 4 + 2 * (s32)Tracks::uNUM_TRACKS : 6 + iWheelParameters);
    if (bTank)
    {
        for (u32 u = 0; u < 4; ++u)
            Hash(TALMOR_LEVELDATA_VISION_GUN_ANIM_KEYS[u], Kelto_GetHashID(Talmor_LevelData_VisionGunAnim(u, true)));
        // Ten times the car's step, so the two turrets differ in this value although they share
        // the skin and the turning clip.
        Float(Talmor_Tank_AnimationHandler::uTURRET_STEP, TALMOR_LEVELDATA_VISION_TURRET_STEP * 10.0f);
        for (u32 u = 0; u < Tracks::uNUM_TRACKS; ++u)
        {
            Hash(Tracks::s_auTrackKeys[u], TALMOR_LEVELDATA_VISION_TRACK_BLUEPRINTS[u]);
            Hash(Tracks::s_auRoadWheelAnims[u], Kelto_GetHashID(TALMOR_LEVELDATA_VISION_ROAD_WHEEL_ANIM));
        }
    }
    else
        WheelParameters();
    Hash(Talmor_ServerEntity_Vehicle::uCOLLISION_DESCRIPTOR, TALMOR_LEVELDATA_TRUCK_COLLISION_PROXY);
    Float(Talmor_ServerEntity_Vehicle::uMAX_HEALTH, 1000.0f);
    Hash(Talmor_Vehicle_AnimationHandler::uSKIN, Kelto_GetHashID(Talmor_LevelData_VisionVehicleSkin(bTank)));
    Hash(Talmor_Sense_Vision_Vehicle::uBP_SENSOR_BLUEPRINT, TALMOR_LEVELDATA_VISION_SENSORS_BLUEPRINT);
    Hash(Vesk_Brain::uBEHAVIOUR_TREE_KEY_PARAMETER, bTank ? TALMOR_LEVELDATA_VISION_TANK_TREE : TALMOR_LEVELDATA_VISION_TRUCK_TREE);
    if (bTank)
    {
        Hash(Talmor_ServerVehicle_Tank::uMAIN_GUN, TALMOR_LEVELDATA_VISION_GUN_BLUEPRINT);
        Hash(Talmor_ServerVehicle_Tank::uMACHINE_GUN, TALMOR_LEVELDATA_VISION_GUN_BLUEPRINT);
        Hash(Talmor_ServerVehicle_Tank::uALLEGIANCE_KEY, Kelto_GetHashID("german"));
        // Short pauses between the machine gun's bursts: it fires before the players are down.
        Float(Talmor_Brain_Vehicle::uBP_BURST_MIN_PAUSE, 0.1f);
        Float(Talmor_Brain_Vehicle::uBP_BURST_MAX_PAUSE, 0.2f);
    }
    else
        Float(Talmor_Behaviour_Truck_Movement::uBP_MAX_SPEED, TALMOR_LEVELDATA_VISION_TRUCK_MAX_SPEED);
    rxStream << (u32)0;
    rxStream.EndChunk();
}

// Gives the soldiers still and moving states for each gun they may hold in this level, and a mount
// clip reached in two steps: the states name an animation set, and the set's blueprint names the
// clip.
void Talmor_LevelData_WriteVisionSoldierAnimations(Kelto_Chunk_Stream& rxStream)
{
    Talmor_LevelData_WriteSkinChunk(rxStream, TALMOR_LEVELDATA_VERTEBRATE_SKIN, 14, TALMOR_LEVELDATA_VERTEBRATE_SKIN_BONES);
    Talmor_LevelData_WriteVertebrateSectionBoxes(rxStream);
    Talmor_LevelData_WriteVertebrateClips(rxStream);
    Talmor_LevelData_WriteRootMotionAnimChunk(rxStream, TALMOR_LEVELDATA_VISION_MOUNT_ANIMATION,
                                              TALMOR_LEVELDATA_VERTEBRATE_SKIN_BONES, TALMOR_LEVELDATA_VISION_MOUNT_LENGTH,
                                              false, 0.0f);
    // Cell 0 is the idle clip and cell 1 the walk, the order in which they are handed to
    // WriteStillAndMovingStates. Both carry the animation set's hash, which has to be the one the
    // blueprint below is written under.
    Talmor_Actor_AnimStateData_Single axCells[2];
    axCells[0].m_uAnimationHash = Kelto_GetHashID(TALMOR_LEVELDATA_VERTEBRATE_IDLE);
    axCells[1].m_uAnimationHash = Kelto_GetHashID(TALMOR_LEVELDATA_VERTEBRATE_WALK);
    for (Talmor_Actor_AnimStateData_Single& rxCell : axCells)
        rxCell.m_uFirstValue = TALMOR_LEVELDATA_VISION_ANIMATION_SET;
    // The gunner passes through several of these: it walks with the rifle, then holds a turret's
    // gun. The unset hash covers an actor without a weapon. A new gun for a turret in this level
    // needs its own entry here.
    for (u32 uWeapon : {(u32)KELTO_HASH_ID_UNSET, TALMOR_LEVELDATA_RIFLE_BLUEPRINT, TALMOR_LEVELDATA_VISION_TURRET_GUN_BLUEPRINT,
                        TALMOR_LEVELDATA_VISION_SHELL_GUN_BLUEPRINT})
        Talmor_LevelData_WriteStillAndMovingStates(rxStream, uWeapon, axCells[0], axCells[1]);
    const u32 uSet = TALMOR_LEVELDATA_VISION_ANIMATION_SET;
    rxStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
    rxStream << (u32)3 << (s32)1 << Talmor_Move::uANIMATION_SET_BLUEPRINT_TYPE << (s32)1;
    rxStream << uSet << (u32)10 << uSet << (u32)0 << (s32)1;
    rxStream << Talmor_Move_Mount::uANIMATION_KEY << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
             << Kelto_GetHashID(TALMOR_LEVELDATA_VISION_MOUNT_ANIMATION);
    rxStream << (u32)0;
    rxStream.EndChunk();
}

// Writes the skins of the turret and its gun, then one chunk with three types: weapons, the gun's
// attachment and turrets. The links run from turret to gun, from gun to attachment, and from
// attachment to skin and marker.
void Talmor_LevelData_WriteVisionTurretBlueprints(Kelto_Chunk_Stream& rxStream)
{
    Talmor_LevelData_WriteMarkedSkin(rxStream, TALMOR_LEVELDATA_VISION_TURRET_SKIN,
                                     {{TALMOR_LEVELDATA_VISION_TURRET_GUN_MARKER, Kelto_Vector_3(0.0f, 1.0f, 0.0f)}});
    Talmor_LevelData_WriteSkinChunk(rxStream, TALMOR_LEVELDATA_VISION_TURRET_GUN_SKIN);
    auto Hash = [&rxStream](u32 uKey, u32 uValue) {
        rxStream << uKey << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3 << uValue;
    };
    // Streams the value's bits through the helper instead of the f32 itself; the tag stays 1, as
    // for the other float values.
    auto Real = [&rxStream](u32 uKey, f32 fValue) {
        rxStream << uKey << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1 << Talmor_LevelData_FloatBits(fValue);
    };
    rxStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
    rxStream << (u32)3 << (s32)3;
    // Three weapons: the rifle, the turret's gun and the shell gun. The rifle is repeated because
    // this type replaces the one from the level-metadata file, and the gunner and players still
    // need it.
    rxStream << TALMOR_LEVELDATA_WEAPON_BLUEPRINT_TYPE << (s32)3;
    Talmor_LevelData_WriteRifleBlueprint(rxStream);
    const u32 uGun = TALMOR_LEVELDATA_VISION_TURRET_GUN_BLUEPRINT;
    rxStream << uGun << (u32)10 << uGun << (u32)0 << (s32)3;
    rxStream << 0x1DFDA195u << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)0 << (s32)30; // magazine size
    Hash(0xA2AC3708u, TALMOR_LEVELDATA_RIFLE_ROUNDS_BLUEPRINT);                       // rounds
    Hash(0x8AF75923u, TALMOR_LEVELDATA_VISION_TURRET_GUN_ATTACHMENT);                 // its model
    // The shell gun: the same model, one shell a shot, and each shell's blast as the gun's
    // projectile values (damage, the two radii, the push).
    const u32 uShellGun = TALMOR_LEVELDATA_VISION_SHELL_GUN_BLUEPRINT;
    // Nine values: magazine, rounds, model, rate of fire, pellets, and four for the blast. Both
    // guns name the same attachment, so they look alike and differ in what they fire.
    rxStream << uShellGun << (u32)10 << uShellGun << (u32)0 << (s32)9;
    rxStream << 0x1DFDA195u << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)0 << (s32)30; // magazine size
    Hash(0xA2AC3708u, TALMOR_LEVELDATA_VISION_SHELLS_BLUEPRINT);                      // rounds
    Hash(0x8AF75923u, TALMOR_LEVELDATA_VISION_TURRET_GUN_ATTACHMENT);                 // its model
    Real(0xAAB7656Du, TALMOR_LEVELDATA_VISION_SHELLS_PER_SECOND);                     // rate of fire
    rxStream << 0xBDF7C4B3u << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)0 << (s32)1;   // pellets
    Real(0x3E470834u, TALMOR_LEVELDATA_VISION_SHELL_DAMAGE);
    Real(0x66D5678Cu, TALMOR_LEVELDATA_VISION_SHELL_FULL_RADIUS);
    Real(0xEAE512D6u, TALMOR_LEVELDATA_VISION_SHELL_NONE_RADIUS);
    Real(0x5C3EDFA5u, TALMOR_LEVELDATA_VISION_SHELL_IMPULSE);
    rxStream << (u32)0;
    const u32 uAttachment = TALMOR_LEVELDATA_VISION_TURRET_GUN_ATTACHMENT;
    rxStream << Talmor_InventoryItem_Weapon::uATTACHMENT_BLUEPRINT_TYPE << (s32)1;
    rxStream << uAttachment << (u32)10 << uAttachment << (u32)0 << (s32)3;
    Hash(Kelto_GetHashID("Skin"), Kelto_GetHashID(TALMOR_LEVELDATA_VISION_TURRET_GUN_SKIN));
    // It hangs on the marker, and the gun in "hand" is that marker too: a turret has no hands.
    Hash(Kelto_GetHashID("MarkerPoint"), Kelto_GetHashID(TALMOR_LEVELDATA_VISION_TURRET_GUN_MARKER));
    Hash(0x48E4E122u, Kelto_GetHashID(TALMOR_LEVELDATA_VISION_TURRET_GUN_MARKER));
    rxStream << (u32)0;
    // The level's common turret blueprint is written again beside the two new ones, so it is still
    // there once this chunk's turret type has been read.
    rxStream << Talmor_ServerEntity_Turret::uBLUEPRINT_TYPE << (s32)3;
    Talmor_LevelData_WriteTurretBlueprint(rxStream, TALMOR_LEVELDATA_TURRET_BLUEPRINT, TALMOR_LEVELDATA_RIFLE_BLUEPRINT,
                                          TALMOR_LEVELDATA_TURRET_SKIN);
    Talmor_LevelData_WriteTurretBlueprint(rxStream, TALMOR_LEVELDATA_VISION_TURRET_BLUEPRINT, uGun,
                                          TALMOR_LEVELDATA_VISION_TURRET_SKIN);
    Talmor_LevelData_WriteTurretBlueprint(rxStream, TALMOR_LEVELDATA_VISION_SHELL_TURRET_BLUEPRINT, uShellGun,
                                          TALMOR_LEVELDATA_VISION_TURRET_SKIN);
    rxStream << (u32)0;
    rxStream.EndChunk();
}

// Writes one rounds blueprint into a type the caller has opened, with its two values. The shell
// gun refers to it by hash. It borrows the rifle rounds' store limit, so a change to that constant
// changes the shells too.
void Talmor_LevelData_WriteVisionShells(Kelto_Chunk_Stream& rxStream)
{
    const u32 uRounds = TALMOR_LEVELDATA_VISION_SHELLS_BLUEPRINT;
    rxStream << uRounds << (u32)10 << uRounds << (u32)0 << (s32)2;
    rxStream << 0x28B065EFu << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1
             << Talmor_LevelData_FloatBits(TALMOR_LEVELDATA_RIFLE_ROUNDS_MAX); // rounds a store holds
    rxStream << 0xFF85A8EFu << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
             << Kelto_GetHashID(TALMOR_LEVELDATA_DAMAGETYPE_SHELL); // their damage type
}

// Writes the soldier who mans the turret, its tree, both turrets and the four triggers that drive
// the scene. It makes its own entity lists, and the vision level calls it after the block holding
// the vehicles' lists has ended.
void Talmor_LevelData_WriteVisionGunner(Kelto_Chunk_Stream& rxStream)
{
    // The turret's blueprint comes with every level, in the level-metadata file.
    rxStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
    rxStream << (u32)3 << (s32)1;
    Talmor_LevelData_WriteActorBlueprintType(rxStream, 1);
    rxStream << TALMOR_LEVELDATA_VISION_GUNNER_BLUEPRINT << (u32)10 << TALMOR_LEVELDATA_VISION_GUNNER_BLUEPRINT << (u32)0
             << (s32)3;
    rxStream << Talmor_ServerEntity_Actor::uBP_SKILL_BODY << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
             << Kelto_GetHashID(TALMOR_LEVELDATA_VERTEBRATE_SKIN);
    // It walks to the turret with the players' rifle.
    rxStream << Talmor_ServerEntity_Actor::uBP_LOADOUT << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
             << TALMOR_LEVELDATA_LOADOUT_BLUEPRINT;
    rxStream << Vesk_Brain::uBEHAVIOUR_TREE_KEY_PARAMETER << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
             << TALMOR_LEVELDATA_VISION_GUNNER_TREE;
    rxStream << (u32)0;
    rxStream.EndChunk();
    // The serial node runs its children in order and stops at a failure, so the mounted event is
    // sent only after the mount has succeeded. That event is bound to
    // TALMOR_LEVELDATA_VISION_MOUNTED_BLOCK on the soldier below, which tells the clients.
    Talmor_LevelData_WriteManagerTree(
        rxStream, TALMOR_LEVELDATA_VISION_GUNNER_TREE,
        Talmor_LevelData_MovementSerial(EXECUTE_UNTIL_FAILURE,
                                        {Talmor_LevelData_TreeNode(TALMOR_BT_TYPE_BTA_MOUNT_TURRET, {}),
                                         Talmor_LevelData_MovementEvent(TALMOR_LEVELDATA_VISION_GUNNER_MOUNTED_EVENT)}),
        [] {});
    Talmor_LevelData_WriteVisionTurretBlueprints(rxStream);
    {
        const Talmor_LevelData_EntityLists xLists;
        // The turret waits inactive for the level's action: its activation makes its client side on
        // every machine, the server's own included, which the mount move looks up.
        Talmor_LevelData_WriteTurret(rxStream, TALMOR_LEVELDATA_VISION_TURRET_GUID, TALMOR_LEVELDATA_VISION_TURRET_POSITION,
                                     false, TALMOR_LEVELDATA_VISION_TURRET_BLUEPRINT);
        // Also written inactive; it is activated by a block and trigger of its own, independent of
        // the turret the gunner mounts.
        Talmor_LevelData_WriteTurret(rxStream, TALMOR_LEVELDATA_VISION_SHELL_TURRET_GUID,
                                     TALMOR_LEVELDATA_VISION_SHELL_TURRET_POSITION, false,
                                     TALMOR_LEVELDATA_VISION_SHELL_TURRET_BLUEPRINT);
        // The event passed here has to be the one the tree sends: the soldier's record links it to
        // the mounted block, and a different hash would leave that block unsent.
        Talmor_LevelData_WriteMovementSoldier(rxStream, TALMOR_LEVELDATA_VISION_GUNNER_GUID, TALMOR_LEVELDATA_VISION_GUNNER_POSITION,
                                              TALMOR_LEVELDATA_VISION_GUNNER_BLUEPRINT, TALMOR_LEVELDATA_VISION_GUNNER_MOUNTED_EVENT,
                                              TALMOR_LEVELDATA_VISION_MOUNTED_BLOCK, false);
    }
    // Four separate actions drive the scene: activate the turret, order the gunner to use it,
    // activate the gunner, and activate the shell turret. The turret has to be active before the
    // gunner's order can work, so whoever sends the actions must keep that order.
    Talmor_LevelData_WriteActionTrigger(rxStream, TALMOR_LEVELDATA_VISION_TURRET_TRIGGER_GUID,
                                        TALMOR_LEVELDATA_VISION_TURRET_BLOCK, TALMOR_LEVELDATA_VISION_TURRET_ACTION);
    Talmor_LevelData_WriteActionTrigger(rxStream, TALMOR_LEVELDATA_VISION_USE_TURRET_TRIGGER_GUID,
                                        TALMOR_LEVELDATA_VISION_USE_TURRET_BLOCK, TALMOR_LEVELDATA_VISION_USE_TURRET_ACTION);
    Talmor_LevelData_WriteActionTrigger(rxStream, TALMOR_LEVELDATA_VISION_GUNNER_TRIGGER_GUID,
                                        TALMOR_LEVELDATA_VISION_GUNNER_BLOCK, TALMOR_LEVELDATA_VISION_GUNNER_ACTION);
    Talmor_LevelData_WriteActionTrigger(rxStream, TALMOR_LEVELDATA_VISION_SHELL_TURRET_TRIGGER_GUID,
                                        TALMOR_LEVELDATA_VISION_SHELL_TURRET_BLOCK, TALMOR_LEVELDATA_VISION_SHELL_TURRET_ACTION);
}

// Writes either vision level: with bTank the tank and the armoured car, otherwise the truck on its
// chain of nodes and the turret gunner. The same flag goes to the skin and blueprint writers, and
// it has to be the same for both so that the skin named is the skin written.
void Talmor_LevelData_WriteVisionVehicleLevel(Kelto_Chunk_Stream& rxStream, bool bTank)
{
    if (bTank)
    {
        // The players' states, with no weapon and with the rifle, name the soldiers' hit reaction,
        // which the level carries with the blood a hit actor bleeds.
        Talmor_LevelData_WriteSkinChunk(rxStream, TALMOR_LEVELDATA_VERTEBRATE_SKIN, 14, TALMOR_LEVELDATA_VERTEBRATE_SKIN_BONES);
        Talmor_LevelData_WriteVertebrateSectionBoxes(rxStream);
        Talmor_LevelData_WriteVertebrateClips(rxStream);
        Talmor_LevelData_WriteVertebrateStates(rxStream, KELTO_HASH_ID_UNSET, TALMOR_LEVELDATA_SQUAD_SOLDIER_HIT_REACTION);
        Talmor_LevelData_WriteVertebrateStates(rxStream, TALMOR_LEVELDATA_RIFLE_BLUEPRINT,
                                               TALMOR_LEVELDATA_SQUAD_SOLDIER_HIT_REACTION);
    }
    else
        Talmor_LevelData_WriteVisionSoldierAnimations(rxStream);
    // The shakes the level's blocks start play on the server's own client side as well.
    if (bTank)
        Talmor_LevelData_WriteCameraShakeBlueprints(rxStream, {TALMOR_LEVELDATA_VISION_TANK_AIMED_MARK});
    else
        Talmor_LevelData_WriteCameraShakeBlueprints(
            rxStream, {TALMOR_LEVELDATA_VISION_TRUCK_SEEN_MARK, TALMOR_LEVELDATA_VISION_TURRET_MOUNTED_MARK});
    // The tank's and the car's skin has the turret their guns stand on.
    Talmor_LevelData_WriteVisionVehicleSkin(rxStream, bTank);
    Talmor_LevelData_WriteVisionVehicleBlueprints(rxStream, bTank);
    if (bTank)
    {
        // The unchecked casts here and for the car rest on the node types asked for. Both flags
        // are cleared before the trees are written, so these turrets fire without waiting for an
        // order, unlike the driving level's tank.
        auto* pxTurret = static_cast<Talmor_BehaviourParams_BTA_TankTurret*>(
            Talmor_LevelData_TreeNode(TALMOR_BT_TYPE_BTA_TANK_TURRET, {}));
        pxTurret->m_bFireOnCommandOnly = false;
        // The parallel node runs turret and machine gun side by side. In a serial node one would
        // have to finish before the other got its turn.
        Talmor_LevelData_WriteManagerTree(
            rxStream, TALMOR_LEVELDATA_VISION_TANK_TREE,
            Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTM_PARALLEL,
                                      {pxTurret, Talmor_LevelData_TreeNode(TALMOR_BT_TYPE_BTA_TANK_MACHINE_GUN, {})}),
            [] {});
        auto* pxCarTurret = static_cast<Talmor_BehaviourParams_BTA_CarTurret*>(
            Talmor_LevelData_TreeNode(TALMOR_BT_TYPE_BTA_CAR_TURRET, {}));
        pxCarTurret->m_bFireOnCommandOnly = false;
        Talmor_LevelData_WriteManagerTree(rxStream, TALMOR_LEVELDATA_VISION_CAR_TREE, pxCarTurret, [] {});
    }
    else
        Talmor_LevelData_WriteManagerTree(rxStream, TALMOR_LEVELDATA_VISION_TRUCK_TREE,
                                          Talmor_LevelData_TreeNode(TALMOR_BT_TYPE_BTA_VEHICLE_MOVEMENT, {}), [] {});
    {
        // Ends with the enclosing braces, before WriteVisionGunner makes lists of its own.
        const Talmor_LevelData_EntityLists xLists;
        if (bTank)
        {
            Talmor_LevelData_WriteEntity(rxStream, new Talmor_LevelData_VisionTank(TALMOR_LEVELDATA_VISION_TANK_GUID));
            Talmor_LevelData_WriteEntity(rxStream, new Talmor_LevelData_VisionCar(TALMOR_LEVELDATA_VISION_CAR_GUID));
        }
        else
        {
            const u32 uLast = TALMOR_LEVELDATA_VISION_NUM_NODES - 1;
            // Same scheme as the driving level's chain: each node names the spline that leaves it
            // and the last has an empty list, so the truck's way ends there. Both branches give a
            // DrivingNode pointer, which the conditional needs.
            for (u32 u = 0; u <= uLast; ++u)
                Talmor_LevelData_WriteEntity(
                    rxStream, u < uLast ? new Talmor_LevelData_DrivingNode(TALMOR_LEVELDATA_VISION_NODE_GUIDS[u],
                                                                           TALMOR_LEVELDATA_VISION_NODE_POSITIONS[u],
                                                                           {TALMOR_LEVELDATA_VISION_SPLINE_GUIDS[u]})
                                        : new Talmor_LevelData_DrivingNode(TALMOR_LEVELDATA_VISION_NODE_GUIDS[u],
                                                                           TALMOR_LEVELDATA_VISION_NODE_POSITIONS[u], {}));
            for (u32 u = 0; u < uLast; ++u)
                Talmor_LevelData_WriteEntity(
                    rxStream, new Talmor_LevelData_DrivingSpline(
                                  TALMOR_LEVELDATA_VISION_SPLINE_GUIDS[u], TALMOR_LEVELDATA_VISION_NODE_GUIDS[u],
                                  TALMOR_LEVELDATA_VISION_NODE_GUIDS[u + 1], TALMOR_LEVELDATA_VISION_NODE_POSITIONS[u],
                                  TALMOR_LEVELDATA_VISION_NODE_POSITIONS[u + 1]));
            Talmor_LevelData_WriteEntity(rxStream, new Talmor_LevelData_VisionTruck(TALMOR_LEVELDATA_VISION_TRUCK_GUID));
        }
    }
    // Only the truck's level has the gunner, and only its form of VisionVehicleBlocks contains the
    // blocks the gunner's triggers name. In the tank's level those triggers would point at blocks
    // that are not there.
    if (!bTank)
        Talmor_LevelData_WriteVisionGunner(rxStream);
}
