// What every level is made of: the chunk stream's framing, the environment and floor, entities,
// static messages, triggers, and the blueprints, skins and loadouts the levels share. A level's
// own content lives in its family's file.

#include "tools/leveldata/talmor_leveldata_levels.h"

// The marker, skin and animation names come from the same constants that
// Talmor_LevelData_WriteVehicleBlueprints hashes into the tank's blueprint, so a name has to
// change in the constant, where both sides pick it up. The animations are looked up by that hash
// alone.
void Talmor_LevelData_WriteTankModels(Kelto_Chunk_Stream& rxStream)
{
    // One marker for each track, paired by index: name u sits at offset u. The blueprint of track
    // u hangs the tracks' skin on marker u, so the two arrays must keep the same order.
    std::vector<std::pair<const char*, Kelto_Vector_3>> axMarkers;
    for (u32 u = 0; u < Talmor_Tank_AnimationHandler::uNUM_TRACKS; ++u)
        axMarkers.push_back({TALMOR_LEVELDATA_TANK_TRACK_MARKERS[u], TALMOR_LEVELDATA_TANK_TRACK_OFFSETS[u]});
    Talmor_LevelData_WriteMarkedSkin(rxStream, TALMOR_LEVELDATA_TANK_SKIN, axMarkers);
    Talmor_LevelData_WriteSectionBoxes(rxStream, TALMOR_LEVELDATA_TANK_SKIN,
                                       {TALMOR_LEVELDATA_TANK_HULL_HALF, TALMOR_LEVELDATA_TANK_TURRET_HALF});
    for (const char* szAnim : TALMOR_LEVELDATA_TANK_ANIMS)
        Talmor_LevelData_WriteRootMotionAnimChunk(rxStream, szAnim, 2, 1.0f, false, 0.0f);
    // All the tracks share this one skin and this one road wheel animation; only their markers and
    // blueprints tell them apart.
    Talmor_LevelData_WriteSkinChunk(rxStream, TALMOR_LEVELDATA_TANK_TRACK_SKIN, 14, 1);
    Talmor_LevelData_WriteRootMotionAnimChunk(rxStream, TALMOR_LEVELDATA_TANK_ROAD_WHEEL_ANIM, 1, 1.0f, false, 0.0f);
}

// Copies what has been written so far, up to the stream's position and not its whole buffer, so it
// must be called when the writing is done. The result is a copy and outlives the stream, which is
// what lets callers return it from a local stream.
std::vector<u8> Talmor_LevelData_Bytes(const Kelto_Chunk_Memory_Stream& rxStream)
{
    return std::vector<u8>(rxStream.GetBuffer(), rxStream.GetBuffer() + rxStream.GetPosition());
}

// Builds the bytes of a curve that runs straight from a to b. The two points are the inner ones of
// four; the outer two are each end mirrored, so all four lie evenly on one line. From x 0 to x 10
// the points are at x -10, 0, 10 and 20.
std::vector<u8> Talmor_LevelData_StraightCurve(const Kelto_Vector_3& a, const Kelto_Vector_3& b)
{
    Kelto_Chunk_Memory_Stream xCurve(256, true);
    xCurve << 1u << 1u << 4u << 1u << 4u;
    for (const Kelto_Vector_3& p : {a * 2.0f - b, a, b, b * 2.0f - a})
        xCurve << p.x << p.y << p.z;
    // Two values, the start at 0 and the end at the distance between the points: 0 and 10 in the
    // example above. If a and b are the same point both are 0.
    xCurve << 1u << 2u << 0.0f << (b - a).Magnitude();
    xCurve << 1u << 2u << (u8)1 << (u8)1;
    xCurve << 0.0f;
    xCurve << 1u << 2u;
    // As many entries as the count of 2 written just before, each 0, 0, 0, 1.
    for (int i = 0; i < 2; ++i)
        xCurve << 0.0f << 0.0f << 0.0f << 1.0f;
    return Talmor_LevelData_Bytes(xCurve);
}

// Gives the float's bit pattern as a word, for blueprint values that are streamed as 32-bit words.
// A cast would convert the number instead: 1.0f must become 0x3F800000, not 1. The memcpy does
// this without breaking the aliasing rules as a pointer cast would.
u32 Talmor_LevelData_FloatBits(f32 f)
{
    u32 u;
    std::memcpy(&u, &f, 4);
    return u;
}

// Runs the callback at once on a scratch stream and returns what it wrote, so the body's size is
// known before it goes into a chunk. The callback is not kept, so it may capture the caller's
// locals by reference.
std::vector<u8> Talmor_LevelData_BodyOf(const std::function<void(Kelto_Chunk_Stream&)>& fnWrite)
{
    Kelto_Chunk_Memory_Stream xBody(64, true);
    fnWrite(xBody);
    return Talmor_LevelData_Bytes(xBody);
}

// Writes a chunk whose payload is encrypted behind a plain checksum and size. The steps depend on
// their order: the payload is padded, then summed, then encrypted, so the checksum covers the
// plain bytes with their padding, and the size is the padded one.
void Talmor_LevelData_WriteAssetChunk(Kelto_Chunk_Stream& rxStream, u32 uID, u32 uTextPage, u32 uBlueprintType,
                                      u32 uBlueprintHash, bool bDefault, s32 iAssetVersion)
{
    Kelto_Chunk_Memory_Stream xPayload(64, true);
    xPayload << (s32)1 << iAssetVersion << uID << uTextPage << uBlueprintType << uBlueprintHash;
    // The default flag exists from asset version 2 on. An older version ends at the blueprint
    // hash, and the value passed in is dropped.
    if (iAssetVersion >= 2)
        xPayload << bDefault;
    std::vector<u8> aucPlain = Talmor_LevelData_Bytes(xPayload);
    // Rounds the length up to a multiple of 8 with zeros, since TEA works on blocks of 8 bytes: 24
    // bytes stay 24, while 25 become 32.
    aucPlain.resize((aucPlain.size() + 7) / 8 * 8, 0);
    const u16 usChecksum = Kelto_NetTransport_System::CalculateChecksum(aucPlain.data(), (u32)aucPlain.size());
    {
        // The braces end the key scope right after the one call that needs it. The encryption is
        // done in place, so below this block aucPlain holds the encrypted bytes in spite of its
        // name.
        Kelto_TEA_KeyScope xKey(nullptr);
        Kelto_TEA_Encrypt(aucPlain.data(), (u32)aucPlain.size(), false);
    }
    rxStream.BeginChunk(TALMOR_CHUNK_DLCL, 0, 0);
    rxStream << usChecksum << (u32)aucPlain.size();
    rxStream.Write((u32)aucPlain.size(), aucPlain.data());
    rxStream.EndChunk();
}

// Writes the length, then the characters without a terminator, then zeros up to a multiple of 4.
// The length leaves the zeros out, so a reader has to skip them by the same rule.
void Talmor_LevelData_WriteBlueprintString(Kelto_Chunk_Stream& rxStream, const std::string& sText)
{
    rxStream << (u32)sText.size();
    rxStream.Write((u32)sText.size(), sText.data());
    // The padding follows the stream's total byte count, not the string's length. With 8 bytes
    // already written, a string of 5 makes 8 + 4 + 5 = 17, and three zeros bring it to 20. An
    // empty string is its zero length alone, with no padding even if the stream is out of step.
    while (!sText.empty() && rxStream.GetByteCount() % 4)
        rxStream << (u8)0;
}

// A type's place in this list is its number, so a new one belongs at the end. The second value
// names another type of the list or none; the two that name one both name \"Explosion\", which
// stands before them.
std::vector<Talmor_LevelData_DamageType> Talmor_LevelData_DamageTypes()
{
    return {{TALMOR_LEVELDATA_DAMAGETYPE_BULLET, nullptr, true},
            {"Explosion", nullptr},
            {"Grenade", "Explosion"},
            {"Melee", nullptr},
            {"Fall", nullptr},
            {"Fire", nullptr},
            {"Impact", nullptr},
            // Last: the types before it keep their numbers.
            {TALMOR_LEVELDATA_DAMAGETYPE_SHELL, "Explosion", false, true}};
}

// Writes two parameters and no record header, so the record they go into must count both. Every
// blueprint parameter in these functions has the same layout: key, 0, a fixed word, 0, a kind,
// then the value. The kind must fit the value: 0 goes with a whole number, 1 with a float, 2 with
// a single byte used as a flag and 3 with a hash.
void Talmor_LevelData_WriteSquadSoldierParameters(Kelto_Chunk_Stream& rxStream)
{
    rxStream << Talmor_ServerEntity_Actor::uBP_SKILL_BODY << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
             << Kelto_GetHashID(TALMOR_LEVELDATA_SQUAD_SOLDIER_SKIN);
    rxStream << Talmor_ServerEntity_Actor::uBP_LOADOUT << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
             << TALMOR_LEVELDATA_LOADOUT_BLUEPRINT;
}

// Writes one whole type section for a \"BLUE\" chunk: the type, its number of records, the records
// and a closing zero word. A record's header is its hash, 10, the hash again, its parent's hash (0
// for none) and its number of parameters, here none. The chunk that takes the section must count
// it among its types.
void Talmor_LevelData_WriteSquadSoldierHitReaction(Kelto_Chunk_Stream& rxStream)
{
    rxStream << Talmor_Vertebrate_AnimationHandler::uHIT_REACTION_TYPE << (s32)1;
    rxStream << TALMOR_LEVELDATA_SQUAD_SOLDIER_HIT_REACTION << (u32)10 << TALMOR_LEVELDATA_SQUAD_SOLDIER_HIT_REACTION
             << (u32)0 << (s32)0;
    rxStream << (u32)0;
}

// Writes the record alone, without a type section, so that a weapon type can hold the rifle beside
// other guns. The 5 in the header must equal the number of parameters below: a reader has only
// that count to tell where the next record starts.
void Talmor_LevelData_WriteRifleBlueprint(Kelto_Chunk_Stream& rxStream)
{
    rxStream << TALMOR_LEVELDATA_RIFLE_BLUEPRINT << (u32)10 << TALMOR_LEVELDATA_RIFLE_BLUEPRINT << (u32)0 << (s32)5;
    rxStream << 0x1DFDA195u << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)0 << (s32)30; // magazine size
    // A head shot kills at any range, and no body turns a round aside.
    rxStream << TALMOR_LEVELDATA_CRITICAL_RANGE_KEY << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1 << -1.0f; // critical range
    rxStream << 0xA2AC3708u << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3 << TALMOR_LEVELDATA_RIFLE_ROUNDS_BLUEPRINT; // rounds
    // One round a pull of the trigger: what an order to fire (the tank's guns) spends.
    rxStream << 0x38928185u << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)0 << (s32)1; // burst, fewest
    rxStream << 0x0A876B17u << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)0 << (s32)1; // and most
}

// Writes two type sections, the loadouts and the weapons, without a chunk around them; the
// caller's \"BLUE\" chunk must count both. The loadout points to the rifle only by its hash, so
// the rifle's record has to carry that same hash.
void Talmor_LevelData_WriteLoadoutBlueprints(Kelto_Chunk_Stream& rxStream)
{
    rxStream << TALMOR_LEVELDATA_LOADOUT_BLUEPRINT_TYPE << (s32)1;
    rxStream << TALMOR_LEVELDATA_LOADOUT_BLUEPRINT << (u32)10 << TALMOR_LEVELDATA_LOADOUT_BLUEPRINT << (u32)0 << (s32)2;
    rxStream << 0x73A104C6u << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3 << TALMOR_LEVELDATA_RIFLE_BLUEPRINT; // rifle slot
    rxStream << 0x7398D996u << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)0 << TALMOR_LEVELDATA_RIFLE_AMMO;      // its rounds
    rxStream << (u32)0;
    rxStream << TALMOR_LEVELDATA_WEAPON_BLUEPRINT_TYPE << (s32)1;
    Talmor_LevelData_WriteRifleBlueprint(rxStream);
    rxStream << (u32)0;
}

// Writes a complete chunk whose single record is found by the hash of the mission's name, so the
// string must be spelled exactly as the level's name. Both players get the same loadout, and the
// parameter count of 2 stands for the two keys of the loop.
void Talmor_LevelData_WriteLevelDefaultLoadout(Kelto_Chunk_Stream& rxStream, const std::string& sMission)
{
    const u32 uLevel = Kelto_GetHashID(sMission.c_str());
    rxStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
    rxStream << (u32)3 << (s32)1 << 0x85253153u << (s32)1;
    rxStream << uLevel << (u32)10 << uLevel << (u32)0 << (s32)2;
    for (const char* szKey : {"loadout_player1", "loadout_player2"})
        rxStream << Kelto_GetHashID(szKey) << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3 << TALMOR_LEVELDATA_LOADOUT_BLUEPRINT;
    rxStream << (u32)0;
    rxStream.EndChunk();
}

// Writes the one type section that holds the tank, its tracks and the trucks' records, for a chunk
// the caller opens.
void Talmor_LevelData_WriteVehicleBlueprints(Kelto_Chunk_Stream& rxStream)
{
    f32 fHealth = 1000.0f;
    u32 uHealth;
    std::memcpy(&uHealth, &fHealth, 4);
    auto Hash = [&rxStream](u32 uKey, u32 uValue) {
        rxStream << uKey << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3 << uValue;
    };
    using Tank = Talmor_Tank_AnimationHandler;
    // The number of records is added up before they are written: the tank, one for each track, and
    // what Talmor_LevelData_WriteTruckBlueprints adds at the end. That function must write exactly
    // TALMOR_LEVELDATA_TRUCK_NUM_BLUEPRINTS records or the section is misread.
    rxStream << TALMOR_LEVELDATA_VEHICLE_BLUEPRINT_TYPE
             << (s32)(1 + Tank::uNUM_TRACKS + TALMOR_LEVELDATA_TRUCK_NUM_BLUEPRINTS);
    // The sum mirrors the parameters below: 5 for the skin and the four animations, 2 for each
    // track (its blueprint and road wheel animation) and 8 from the wreck to the allegiance. With
    // two tracks that makes 17. A parameter added below must be counted here as well.
    rxStream << TALMOR_LEVELDATA_TANK_BLUEPRINT << (u32)10 << TALMOR_LEVELDATA_TANK_BLUEPRINT << (u32)0
             << (s32)(8 + 5 + 2 * Tank::uNUM_TRACKS);
    Hash(Talmor_Vehicle_AnimationHandler::uSKIN, Kelto_GetHashID(TALMOR_LEVELDATA_TANK_SKIN));
    // Paired by index with TALMOR_LEVELDATA_TANK_ANIMS: turret, gun elevation, machine gun
    // traverse, machine gun elevation. Reordering only one of the two arrays would give a part
    // another part's animation.
    const u32 auAnimKeys[4] = {Tank::uTURRET_ANIM, Tank::uGUN_ELEVATION_ANIM, Tank::uMG_TRAVERSE_ANIM,
                               Tank::uMG_ELEVATION_ANIM};
    for (u32 u = 0; u < 4; ++u)
        Hash(auAnimKeys[u], Kelto_GetHashID(TALMOR_LEVELDATA_TANK_ANIMS[u]));
    for (u32 u = 0; u < Tank::uNUM_TRACKS; ++u)
    {
        Hash(Tank::s_auTrackKeys[u], TALMOR_LEVELDATA_TANK_TRACK_BLUEPRINTS[u]);
        Hash(Tank::s_auRoadWheelAnims[u], Kelto_GetHashID(TALMOR_LEVELDATA_TANK_ROAD_WHEEL_ANIM));
    }
    // Destroyed, the tank leaves a wreck container switched on.
    rxStream << Talmor_ServerEntity_Vehicle::uWRECK_BLUEPRINT << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3 << 0x51A79E48u;
    rxStream << Talmor_ServerVehicle_Tank::uDESTROYED_STATE << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3 << 0x00000DDFu;
    rxStream << Talmor_ServerEntity_Vehicle::uCOLLISION_DESCRIPTOR << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
             << TALMOR_LEVELDATA_TRUCK_COLLISION_PROXY;
    rxStream << Talmor_ServerEntity_Vehicle::uDESTRUCTIBLE << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)2 << (u8)1;
    // The value is the bit pattern copied at the top: 1000.0f goes in as 0x447A0000.
    rxStream << Talmor_ServerEntity_Vehicle::uMAX_HEALTH << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1 << uHealth;
    // Both of the tank's guns name the players' rifle, so the level data must also hold the
    // rifle's record.
    rxStream << Talmor_ServerVehicle_Tank::uMAIN_GUN << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
             << TALMOR_LEVELDATA_RIFLE_BLUEPRINT;
    rxStream << Talmor_ServerVehicle_Tank::uMACHINE_GUN << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
             << TALMOR_LEVELDATA_RIFLE_BLUEPRINT;
    rxStream << Talmor_ServerVehicle_Tank::uALLEGIANCE_KEY << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
             << Kelto_GetHashID("german");
    // Each track: the tracks' skin on its marker.
    for (u32 u = 0; u < Tank::uNUM_TRACKS; ++u)
    {
        rxStream << TALMOR_LEVELDATA_TANK_TRACK_BLUEPRINTS[u] << (u32)10 << TALMOR_LEVELDATA_TANK_TRACK_BLUEPRINTS[u]
                 << (u32)0 << (s32)2;
        Hash(Kelto_GetHashID("Skin"), Kelto_GetHashID(TALMOR_LEVELDATA_TANK_TRACK_SKIN));
        Hash(Kelto_GetHashID("MarkerPoint"), Kelto_GetHashID(TALMOR_LEVELDATA_TANK_TRACK_MARKERS[u]));
    }
    Talmor_LevelData_WriteTruckBlueprints(rxStream);
    rxStream << (u32)0;
}

// Writes a section of seven records: an empty parent, the five kinds of fall that name it as their
// parent, and the aim limits. The closing zero word comes after the limits, so a further record
// has to go before it and raise the 7.
void Talmor_LevelData_WriteFallBlueprints(Kelto_Chunk_Stream& rxStream)
{
    // Read together by index: kind 0 pairs a damage of 10 with a height of 3, kind 2 pairs 50 with
    // 8 and kind 4 pairs 100 with 16. Both arrays must keep as many entries as the loop has turns.
    static const f32 s_afDamage[5] = {10.0f, 25.0f, 50.0f, 75.0f, 100.0f};
    static const f32 s_afHeight[5] = {3.0f, 5.0f, 8.0f, 12.0f, 16.0f};
    const auto Float = Talmor_LevelData_FloatBits;
    rxStream << TALMOR_LEVELDATA_PLAYER_BLUEPRINT_TYPE << (s32)7;
    rxStream << TALMOR_LEVELDATA_FALL_PARENT << (u32)10 << TALMOR_LEVELDATA_FALL_PARENT << (u32)0 << (s32)0;
    for (s32 iType = 0; iType < 5; ++iType)
    {
        // The records are named \"Fall0\" to \"Fall4\" and stored under the hashes of those names,
        // with the same number inside as the kind.
        const std::string sName = "Fall" + std::to_string(iType);
        const u32 uHash = Kelto_GetHashID(sName.c_str());
        rxStream << uHash << (u32)10 << uHash << TALMOR_LEVELDATA_FALL_PARENT << (s32)3;
        rxStream << 0x7E73E57Eu << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)0 << iType;
        rxStream << 0x946F60B3u << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1 << Float(s_afDamage[iType]);
        rxStream << 0xB893D8A7u << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1 << Float(s_afHeight[iType]);
    }
    // How far a player's incapacitated actor may aim: 45 degrees up and down, 165 left, 180 right.
    rxStream << TALMOR_LEVELDATA_INCAPACITATED_AIM_BLUEPRINT << (u32)10 << TALMOR_LEVELDATA_INCAPACITATED_AIM_BLUEPRINT
             << (u32)0 << (s32)4;
    // The keys up, down, left and right.
    for (const auto& [uKey, fDegrees] : {std::pair<u32, f32>{3739u, 45.0f}, {3089570u, 45.0f}, {3317767u, 165.0f},
                                         {108511772u, 180.0f}})
        rxStream << uKey << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1 << Float(fDegrees);
    rxStream << (u32)0;
}

// Writes the grenade's record alone, for a type section the caller opens and counts. Optional
// parts are left out altogether rather than written as zero: a throw speed or roll speed of 0 or
// less, a loop sound of 0, and a blast with no damage.
void Talmor_LevelData_WriteGrenadeBlueprint(Kelto_Chunk_Stream& rxStream, f32 fThrowSpeed,
                                            const Talmor_LevelData_GrenadeSound& rxSound,
                                            const Talmor_LevelData_GrenadeBlast& rxBlast)
{
    const auto Float = Talmor_LevelData_FloatBits;
    const bool bHeard = rxSound.uLoopSound != 0;
    const bool bHurts = rxBlast.fDamage > 0.0f;
    // The count repeats each condition used below, and the two must stay in step. Six parameters
    // are there in any case; a throw speed adds 1, a sound 2, a roll speed 1 and a blast 4. A
    // thrown grenade with a sound and a blast but no roll speed has 7 + 2 + 4 = 13.
    rxStream << TALMOR_LEVELDATA_GRENADE_BLUEPRINT << (u32)10 << TALMOR_LEVELDATA_GRENADE_BLUEPRINT << (u32)0
             << (s32)((fThrowSpeed > 0.0f ? 7 : 6) + (bHeard ? 2 : 0) + (rxSound.fRollSpeed > 0.0f ? 1 : 0) +
                      (bHurts ? 4 : 0));
    rxStream << 0x0035E57Du << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
             << Kelto_GetHashID(TALMOR_LEVELDATA_GRENADE_SKIN);
    rxStream << 0x29494A90u << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
             << Kelto_GetHashID(TALMOR_LEVELDATA_GRENADE_HOLD_MARKER);
    rxStream << 0x06940745u << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1 << Float(rxSound.fFuse); // fuse
    rxStream << 0xC5150A7Cu << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3 << TALMOR_LEVELDATA_GRENADE_PICKUP_BLUEPRINT;
    rxStream << 0x51DDE356u << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)0 << (s32)5;
    rxStream << 0x28B065EFu << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1 << Float(TALMOR_LEVELDATA_GRENADE_MOST);
    if (fThrowSpeed > 0.0f)
        rxStream << 0xDA28923Eu << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1 << Float(fThrowSpeed);
    if (bHeard)
    {
        rxStream << 0x0688C90Fu << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3 << rxSound.uLoopSound;
        rxStream << 0x45819193u << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)2 << (u8)1; // the AI reacts to it
    }
    // Tested on its own and not under bHeard: a silent grenade can still have a roll speed, and
    // the count above treats it the same way.
    if (rxSound.fRollSpeed > 0.0f) // the most speed after each impact
        rxStream << 0xC63B91C9u << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1 << Float(rxSound.fRollSpeed);
    if (bHurts)
    {
        rxStream << 0xDE875A88u << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3 << rxBlast.uDamageType;
        rxStream << 0x3E470834u << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1 << Float(rxBlast.fDamage);
        rxStream << 0xEAE512D6u << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1 << Float(rxBlast.fFullRadius);
        rxStream << 0x5C3EDFA5u << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1 << Float(rxBlast.fNoneRadius);
    }
}

// Writes two trap records through one lambda, without a type section, so the section that takes
// them must count two.
void Talmor_LevelData_WriteTrapBlueprints(Kelto_Chunk_Stream& rxStream)
{
    const auto Float = Talmor_LevelData_FloatBits;
    // The trap: health, type, reward value, then its box of a metre around it. The trap a player
    // carries is the same but for its item type (8, the parameter that is a trap's reward value)
    // and its most, three.
    auto WriteTrap = [&rxStream, &Float](u32 uHash, s32 iRewardOrItemType, bool bCarried) {
        // Health, type, reward, the box switch and six sides make 10; the carried trap's most
        // makes 11.
        rxStream << uHash << (u32)10 << uHash << (u32)0 << (s32)(bCarried ? 11 : 10);
        rxStream << Talmor_ServerEntity_Trap::uHEALTH << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1 << Float(10.0f);
        rxStream << Talmor_ServerEntity_Trap::uTRAP_TYPE << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)0
                 << (s32)Talmor_ServerEntity_Trap::TYPE_SHOT_ONLY;
        rxStream << Talmor_ServerEntity_Trap::uREWARD_VALUE << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)0
                 << iRewardOrItemType;
        if (bCarried)
            rxStream << 0x28B065EFu << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1 << Float(3.0f);
        rxStream << Talmor_ServerEntity_Trap::uUSE_TRIGGER_BOX << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)2 << (u8)1;
        const u32 auTrapBox[6] = {Talmor_ServerEntity_Trap::uTRIGGER_BOX_MIN_X, Talmor_ServerEntity_Trap::uTRIGGER_BOX_MAX_X,
                                  Talmor_ServerEntity_Trap::uTRIGGER_BOX_MIN_Y, Talmor_ServerEntity_Trap::uTRIGGER_BOX_MAX_Y,
                                  Talmor_ServerEntity_Trap::uTRIGGER_BOX_MIN_Z, Talmor_ServerEntity_Trap::uTRIGGER_BOX_MAX_Z};
        // The keys alternate between a least and a greatest side, so an even index gets -0.5 and
        // an odd one 0.5. On each axis that spans one metre with the trap at the middle.
        for (u32 u = 0; u < 6; ++u)
            rxStream << auTrapBox[u] << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1 << Float((u & 1) ? 0.5f : -0.5f);
    };
    WriteTrap(TALMOR_LEVELDATA_TRAP_BLUEPRINT, TALMOR_LEVELDATA_TRAP_REWARD, false);
    WriteTrap(TALMOR_LEVELDATA_CARRIED_TRAP_BLUEPRINT, 8, true);
}

// Writes exactly 8 bytes: five letters and three spaces, without the terminator. The spaces are
// part of the mark, and the literal must not get shorter than the size given.
void Talmor_LevelData_WriteMagic(Kelto_Chunk_Stream& rxStream)
{
    rxStream.Write(8, "Kelto   ");
}

void Talmor_LevelData_WriteEnd(Kelto_Chunk_Stream& rxStream)
{
    rxStream << (u32)0;
}

// The floor is a square 200 m a side at y 0, its corners listed in order around the edge. The
// environment's mesh and the physics polygon both start from this list and refer to the corners by
// index, so the order matters to both.
std::vector<Kelto_Vector_3> Talmor_LevelData_FloorCorners()
{
    return {Kelto_Vector_3(-100, 0, -100), Kelto_Vector_3(-100, 0, 100), Kelto_Vector_3(100, 0, 100),
            Kelto_Vector_3(100, 0, -100)};
}

// Writes the floor as a collision mesh within an environment chunk. The version given governs only
// the chunk's own fields; the mesh inside is written in its newest version whatever the chunk's
// is.
void Talmor_LevelData_WriteEnvironmentChunk(Kelto_Chunk_Stream& rxStream, const std::string& sEnvironment,
                                            u32 uVersion,
                                            s16 iFloorMaterial)
{
    Talmor_LevelData_CollisionMesh xMesh;
    xMesh.axVertices = Talmor_LevelData_FloorCorners();
    xMesh.AddQuad(0, 1, 2, 3);
    xMesh.iMaterial = iFloorMaterial;
    const std::vector<u8> aucMesh = Talmor_LevelData_WriteCollisionMesh(xMesh, Kelto_CollisionMesh::NEWEST_VERSION);
    rxStream.BeginChunk(KELTO_CHUNK_ID('E', 'M', 'O', 'D'), uVersion, 0);
    rxStream << 1u;
    rxStream.WriteChunkString(sEnvironment.c_str(), (u32)sEnvironment.size());
    rxStream.WriteChunkString("floor", 5);
    rxStream << 0.0f << 0.0f << 0.0f;
    // Region 0, required regions {0}, no third value.
    rxStream << 0u << 1u << 0u;
    // This word belongs to version 7 alone. Writing it for another version, or leaving it out
    // here, would shift the mesh size that follows.
    if (uVersion == 7)
        rxStream << 0u;
    rxStream << (s32)aucMesh.size();
    rxStream.Write((u32)aucMesh.size(), aucMesh.data());
    rxStream.EndChunk();
}

// Writes the floor and the boxes given, such as the wall, as one body of polygons. With no boxes
// the level has the floor alone. The version only goes into the chunk's header; the body is the
// same for each.
void Talmor_LevelData_WritePhysicsEnvironmentChunk(Kelto_Chunk_Stream& rxStream, u32 uVersion,
                                                   const std::vector<Kelto_Bounding_Box>& axBoxes)
{
    // The floor takes vertices 0 to 3, so its corners must be in the list before a box adds its
    // own. Its corners are named in the opposite order to the environment mesh's quad.
    std::vector<Talmor_LevelData_EnvironmentPolygon> axPolygons = {{{0, 3, 2, 1}}};
    std::vector<Kelto_Vector_3> axVertices = Talmor_LevelData_FloorCorners();
    for (const Kelto_Bounding_Box& rxBox : axBoxes)
        Talmor_LevelData_AddBoxFaces(rxBox, axPolygons, axVertices);
    const std::vector<u8> aucBody = Talmor_LevelData_WritePhysicsEnvironment(axPolygons, axVertices);
    rxStream.BeginChunk(KELTO_CHUNK_ID('P', 'H', 'E', 'N'), uVersion, 0);
    rxStream.Write((u32)aucBody.size(), aucBody.data());
    rxStream.EndChunk();
}

// Writes a start point that is not turned (the nine floats are the identity matrix). Fields are
// added by version: version 1 ends at the position and drops the index, version 2 adds the index,
// and version 3 a further zero word.
void Talmor_LevelData_WriteStartPositionChunk(Kelto_Chunk_Stream& rxStream, u32 uIndex, const Kelto_Vector_3& xPosition,
                                              u32 uVersion)
{
    rxStream.BeginChunk(KELTO_CHUNK_ID('S', 'T', 'P', 'S'), uVersion, 0);
    for (f32 f : {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f})
        rxStream << f;
    rxStream << xPosition.x << xPosition.y << xPosition.z;
    if (uVersion >= 2)
        rxStream << uIndex;
    if (uVersion >= 3)
        rxStream << 0u;
    rxStream.EndChunk();
}

// Writes the level's message blocks. A block is referred to by its place in the list, which is how
// triggers and entity events name it, so inserting one in the middle renumbers those after it.
void Talmor_LevelData_WriteStaticMessageBlocks(Kelto_Chunk_Stream& rxStream,
                                               const std::vector<Talmor_LevelData_MessageBlock>& axBlocks, u32 uVersion)
{
    rxStream.BeginChunk(KELTO_CHUNK_ID('S', 'M', 'S', 'G'), uVersion, 0);
    rxStream << (u32)axBlocks.size();
    for (const Talmor_LevelData_MessageBlock& x : axBlocks)
    {
        // A block holds one message, or two when usAlsoID is set; an ID of 0 stands for no second
        // message.
        rxStream << (s32)iKELTO_STATICMESSAGEBLOCK_VERSION << (s32)KELTO_CHUNK_STATICMESSAGES_VERSION << 0u
                 << (x.usAlsoID ? 2u : 1u);
        rxStream << x.usID << x.usDataSize << x.uTo << 0.0f << 1.0f << 0u;
        // The stored payload: its size, version 0, the words.
        if (x.usDataSize)
        {
            // The size counts the version word and the stored words but not itself: three words
            // give 4 + 12 = 16. A message whose usDataSize is 0 writes no payload at all, even if
            // auStored has words, and usDataSize is written as given, not worked out from them.
            rxStream << (u32)(4 + 4 * x.auStored.size()) << 0u;
            for (u32 uWord : x.auStored)
                rxStream << uWord;
        }
        if (x.usAlsoID)
            rxStream << x.usAlsoID << (u16)0 << x.uAlsoTo << 0.0f << 1.0f << 0u;
    }
    rxStream.EndChunk();
}

// Fills the list so that the next block pushed gets the index usNextBlock: from one block to 3,
// two fillers are added and the next push is block 3. The fillers are triggers addressed to the
// unregistered GUID. A list that is already long enough is left as it is, so its next push lands
// at a later index.
void Talmor_LevelData_PadBlocks(std::vector<Talmor_LevelData_MessageBlock>& axBlocks, u16 usNextBlock)
{
    while (axBlocks.size() < usNextBlock)
        axBlocks.push_back({(u16)KELTO_MSG_TRIGGER, (u32)KELTO_GUID_UNREGISTERED});
}

// Wraps a finished body in an entity chunk. The GUID and the 2-byte class are followed by padding
// because the body was laid out in a stream of its own that began at 0: it has to start aligned
// here for the padding inside it to fall in the same places.
void Talmor_LevelData_WriteEntityBody(Kelto_Chunk_Stream& rxStream, u32 uGuid, u16 usClassification,
                                      const std::vector<u8>& aucBody, bool bClientHalf)
{
    rxStream.BeginChunk(KELTO_CHUNK_ID('E', 'N', 'T', 'I'), Kelto_Chunk_Entity::VERSION,
                        bClientHalf ? 0u : Kelto_Chunk_Entity::FLAG_NO_CLIENT_ENTITY);
    rxStream << uGuid << usClassification;
    rxStream.WriteAlignmentPadding();
    rxStream.Write((u32)aucBody.size(), aucBody.data());
    rxStream.WriteAlignmentPadding();
    rxStream.EndChunk();
}

// Writes the parts that come before a trigger's own fields: an active entity without a blueprint,
// its event list and the trigger part. A negative block means no event; 0 is a real block and does
// get an entry.
void Talmor_LevelData_WriteTriggerParts(Kelto_Chunk_Stream& rxStream, s32 iTriggedBlock, s32 iTriggerVersion)
{
    rxStream << (s32)4 << (s32)6 << 0u << 0u << (u8)1 << (u8)1 << true;
    rxStream << (s32)(iTriggedBlock >= 0 ? 1 : 0);
    if (iTriggedBlock >= 0)
        rxStream << (u16)2 << (u16)iTriggedBlock;
    rxStream << iTriggerVersion;
    // Trigger versions below 5 carry five more bytes, here zeros; from version 5 on they must not
    // be written.
    if (iTriggerVersion < 5)
        for (int i = 0; i < 5; ++i)
            rxStream << (u8)0;
    rxStream.WriteAlignmentPadding();
}

// The block arrives as a u16 and so cannot be negative, which means the trigger's event is bound
// in every case. Version 6 keeps the five older bytes out. The action and the one-shot flag must
// come last, after the shared parts and their padding.
void Talmor_LevelData_WriteActionTrigger(Kelto_Chunk_Stream& rxStream, u32 uGuid, u16 usBlock, u32 uAction,
                                         bool bOneShot)
{
    Kelto_Chunk_Memory_Stream xBody(64, true);
    xBody << 0u;
    Talmor_LevelData_WriteTriggerParts(xBody, usBlock, 6);
    xBody << uAction << bOneShot;
    Talmor_LevelData_WriteEntityBody(rxStream, uGuid, KeltoEntityClass_ActionTrigger, Talmor_LevelData_Bytes(xBody));
}

void Talmor_LevelData_WriteActionTrigger(Kelto_Chunk_Stream& rxStream, u32 uGuid, u16 usBlock, u32 uAction)
{
    Talmor_LevelData_WriteActionTrigger(rxStream, uGuid, usBlock, uAction, true);
}

// Sets a live entity's state by writing the server-entity part of a level file into memory and
// having the entity read it. The hashes written are those the entity holds now, so its blueprint
// must be set first or the read puts the unset values back.
void Talmor_LevelData_PlaceInactive(Kelto_Entity_Server& rxEntity, u16 usBlock)
{
    Kelto_Chunk_Memory_Stream xPart(64, true);
    // The first state byte is 0, so the entity starts inactive; the one event entry ties its
    // activation to the block given.
    xPart << (s32)Kelto_Entity_Server::CHUNK_VERSION << rxEntity.GetBlueprintHash() << rxEntity.GetBlueprintTypeHash()
          << (u8)0 << (u8)KELTO_ENTITY_STATE_ACTIVE << true << (s32)1 << (u16)Kelto_EntityEventEntry::EVENT_ACTIVATED
          << usBlock;
    Kelto_Chunk_Memory_Stream xRead(xPart.GetPosition(), xPart.GetBuffer());
    // The call names the base class so that only its part is read. An override in a derived class
    // could expect more data than this stream holds.
    rxEntity.Kelto_Entity_Server::ReadFromChunkStream(xRead);
}

// The counterpart of Talmor_LevelData_PlaceInactive: the same round trip through memory, with the
// first state byte active and no event entries. Here too the blueprint must be set beforehand.
void Talmor_LevelData_PlaceActive(Kelto_Entity_Server& rxEntity)
{
    Kelto_Chunk_Memory_Stream xPart(64, true);
    xPart << (s32)Kelto_Entity_Server::CHUNK_VERSION << rxEntity.GetBlueprintHash() << rxEntity.GetBlueprintTypeHash()
          << (u8)KELTO_ENTITY_STATE_ACTIVE << (u8)KELTO_ENTITY_STATE_ACTIVE << true << (s32)0;
    Kelto_Chunk_Memory_Stream xRead(xPart.GetPosition(), xPart.GetBuffer());
    rxEntity.Kelto_Entity_Server::ReadFromChunkStream(xRead);
}

void Talmor_LevelData_WriteGrenadeSkin(Kelto_Chunk_Stream& rxStream)
{
    Talmor_LevelData_WriteSkinChunk(rxStream, TALMOR_LEVELDATA_GRENADE_SKIN, 14, 1, 0, 0.05f);
    Talmor_LevelData_WriteSectionBoxes(rxStream, TALMOR_LEVELDATA_GRENADE_SKIN, 1, Kelto_Vector_3(0.05f, 0.05f, 0.05f));
}

// Gives an entity its events through the same round trip, as pairs of an event and the message
// block it sends. All pairs go into one call, their number ahead of them; an empty list is valid
// and writes a count of 0. The vehicles set their blueprint hashes before this call, since the
// part carries them too.
void Talmor_LevelData_BindEvents(Kelto_Entity_Server& rxEntity,
                                const std::vector<std::pair<u16, u16>>& axEventBlocks)
{
    Kelto_Chunk_Memory_Stream xPart(64, true);
    xPart << (s32)Kelto_Entity_Server::CHUNK_VERSION << rxEntity.GetBlueprintHash() << rxEntity.GetBlueprintTypeHash()
          << (u8)1 << (u8)KELTO_ENTITY_STATE_ACTIVE << true << (s32)axEventBlocks.size();
    for (const std::pair<u16, u16>& rxEntry : axEventBlocks)
        xPart << rxEntry.first << rxEntry.second;
    Kelto_Chunk_Memory_Stream xRead(xPart.GetPosition(), xPart.GetBuffer());
    rxEntity.Kelto_Entity_Server::ReadFromChunkStream(xRead);
}

void Talmor_LevelData_WriteDataFileReference(Kelto_Chunk_Stream& rxStream, const std::string& sName,
                                             u32 uFlags)
{
    rxStream.BeginChunk(KELTO_CHUNK_ID('R', 'S', 'C', 'F'), 0, uFlags);
    rxStream << 6u << 0u << 0u;
    rxStream.WriteChunkString(sName.c_str(), (u32)sName.size());
    rxStream.EndChunk();
}

// Writes attractors in the layout of the version given. Versions below 4 have only the first list
// of two entries; from 4 on a second list follows, whose one entry also carries an entity's GUID
// and two positions relative to it.
void Talmor_LevelData_WriteAttractorChunk(Kelto_Chunk_Stream& rxStream, u32 uVersion)
{
    // Derives an entry's values from its ID: entry 31 gets 310 and runs from x 31, z 0 to x 31, z
    // 4. The word after the link count is written only when there are links, and the fields of
    // versions 5 and 6 come after the relative ones, so the order of these tests is the file's
    // layout.
    const auto fnEntry = [&](u32 uID, u32 uNumLinks, bool bRelative) {
        rxStream << uID * 10 << 1.5f << Kelto_Vector_3((f32)uID, 0.0f, 0.0f) << Kelto_Vector_3((f32)uID, 0.0f, 4.0f);
        rxStream << uID << uNumLinks;
        if (uNumLinks > 0)
            rxStream << 1u;
        if (bRelative)
            rxStream << TALMOR_LEVELDATA_CONTROLLER_GUID << Kelto_Vector_3(0.0f, 1.0f, 0.0f) << Kelto_Vector_3(0.0f, 1.0f, 2.0f);
        if (uVersion >= 5)
            rxStream << Kelto_Vector_3(0.0f, 0.0f, 1.0f);
        if (uVersion >= 6)
            rxStream << 1u;
    };
    rxStream.BeginChunk(KELTO_CHUNK_ID('A', 'T', 'R', 'T'), uVersion, 0);
    rxStream << 3u << 5u << 6u << 7u;
    rxStream << (s32)2;
    fnEntry(31, 0, false);
    fnEntry(32, 2, false);
    if (uVersion >= 4)
    {
        rxStream << (s32)1;
        fnEntry(33, 1, true);
    }
    rxStream << 0u;
    for (u32 u = 0; u < 6; ++u)
        rxStream << 0.0f;
    rxStream.EndChunk();
}

// Makes a node whose type also serves as the second value given to Create, and adds the children
// in the order listed. Nested calls build a whole tree, since the children are made before their
// parent.
Vesk_BehaviourParams* Talmor_LevelData_TreeNode(u32 uType, std::initializer_list<Vesk_BehaviourParams*> apxChildren)
{
    Vesk_BehaviourParams* pxNode = Vesk_BehaviourParams::Create(uType, uType);
    for (Vesk_BehaviourParams* pxChild : apxChildren)
        pxNode->AddChild(pxChild);
    return pxNode;
}

// The cast holds because the node made here is of type VESK_BT_TYPE_BTC_TRUE; another type would
// have to derive from the same base.
Vesk_BehaviourParams* Talmor_LevelData_ManagerKeepRunning()
{
    Vesk_BehaviourParams_BTC_Base* pxRunning =
        static_cast<Vesk_BehaviourParams_BTC_Base*>(Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTC_TRUE, {}));
    pxRunning->SetKeepRunning(true);
    return pxRunning;
}

// The connections alone say what is blocked, as pairs of numbers behind their count, because the
// list of boxes is empty. With bActive false the state byte is 0 and the blocker starts switched
// off.
void Talmor_LevelData_WriteWaypointBlocker(Kelto_Chunk_Stream& rxStream, u32 uGuid,
                                           const std::vector<std::pair<u16, u16>>& axConnections, bool bActive)
{
    Kelto_Chunk_Memory_Stream xBody(256, true);
    // Activatable part (version 4) with the server-entity part (version 6, active or not, no
    // events), the position part, then the blocker (version 2): no boxes and the connections.
    xBody << (s32)4 << (s32)6 << 0u << 0u << (u8)(bActive ? KELTO_ENTITY_STATE_ACTIVE : 0) << (u8)1
          << true << (s32)0;
    xBody << (s32)0 << 0.0f << 0.0f << 0.0f;
    for (f32 f : {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f})
        xBody << f;
    xBody << 2u << 5.0f << (s32)0 << (u32)axConnections.size();
    for (const std::pair<u16, u16>& xConnection : axConnections)
        xBody << xConnection.first << xConnection.second;
    xBody.WriteAlignmentPadding();
    Talmor_LevelData_WriteEntityBody(rxStream, uGuid, KeltoEntityClass_WaypointBlockerVolume, Talmor_LevelData_Bytes(xBody));
}

// Writes a complete chunk with the collision boxes that blueprints name by hash, such as the
// tank's collision descriptor. Each row becomes a record with the empty base as its parent.
void Talmor_LevelData_WriteActorCollisionProxies(Kelto_Chunk_Stream& rxStream)
{
    struct Proxy
    {
        u32 uHash;
        f32 afBox[6];
    };
    static const u32 s_uType = 0x5BCDCA76u, s_uBase = 0x002E06D1u;
    // The six numbers are least and greatest x, y and z, in the order of s_aszBox below. As y
    // grows downwards, a standing actor's -1.8 to 0 is a box 1.8 m high with its foot at the
    // origin.
    static const Proxy s_axProxies[] = {
        {0xD1FC336Fu, {-0.3f, 0.3f, -1.8f, 0.0f, -0.3f, 0.3f}}, // standing
        {0x49FB7D25u, {-0.3f, 0.45f, -1.0f, 0.0f, -0.375f, 0.5f}}, // crouching
        {0xF159DCE1u, {-0.3f, 0.3f, -0.4f, 0.0f, -1.0f, 1.0f}}, // lying
        {0x33E5E679u, {-0.3f, 0.3f, -1.8f, 0.0f, -0.3f, 0.3f}}, // an AI soldier standing
        {0x6908B903u, {-0.3f, 0.45f, -1.0f, 0.0f, -0.375f, 0.5f}}, // an AI soldier crouching
        {TALMOR_LEVELDATA_TRUCK_COLLISION_PROXY, {-4.3f, 4.3f, -4.8f, 0.0f, -4.3f, 4.3f}}, // the truck and the tank
        {0xCC9870F0u, {-0.5f, 0.5f, -1.5f, 0.0f, -0.5f, 0.5f}}, // the turrets
    };
    static const char* const s_aszBox[6] = {"CollisionBoxXMin", "CollisionBoxXMax", "CollisionBoxYMin",
                                            "CollisionBoxYMax", "CollisionBoxZMin", "CollisionBoxZMax"};
    const auto Float = Talmor_LevelData_FloatBits;
    // Worked out from the table, so a new row is counted by itself; the chunk then adds one for
    // the base, which makes eight records for the seven rows.
    const s32 iCount = (s32)(sizeof(s_axProxies) / sizeof(s_axProxies[0]));
    rxStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
    rxStream << (u32)3 << (s32)1 << s_uType << (s32)(iCount + 1);
    rxStream << s_uBase << (u32)10 << s_uBase << (u32)0 << (s32)0;
    for (const Proxy& rxProxy : s_axProxies)
    {
        // Seven parameters: the six sides of the box and the \"CollisionProxy\" value after them.
        rxStream << rxProxy.uHash << (u32)10 << rxProxy.uHash << s_uBase << (s32)7;
        for (u32 u = 0; u < 6; ++u)
            rxStream << Kelto_GetHashID(s_aszBox[u]) << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1 << Float(rxProxy.afBox[u]);
        rxStream << Kelto_GetHashID("CollisionProxy") << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)0 << (s32)0;
    }
    rxStream << (u32)0;
    rxStream.EndChunk();
}

// The skin is given as many bones as the animated soldiers' skin, because the clips written here
// are the same ones and fit only such a skin. The states are stored under the rifle, the weapon of
// the squad soldiers' loadout, and name the hit reaction whose record
// Talmor_LevelData_WriteSquadSoldierHitReaction writes.
void Talmor_LevelData_WriteSquadSoldierAnimations(Kelto_Chunk_Stream& rxStream)
{
    Talmor_LevelData_WriteSkinChunk(rxStream, TALMOR_LEVELDATA_SQUAD_SOLDIER_SKIN, 14, TALMOR_LEVELDATA_VERTEBRATE_SKIN_BONES);
    Talmor_LevelData_WriteVertebrateSectionBoxes(rxStream, TALMOR_LEVELDATA_SQUAD_SOLDIER_SKIN);
    Talmor_LevelData_WriteVertebrateClips(rxStream);
    Talmor_LevelData_WriteVertebrateStates(rxStream, TALMOR_LEVELDATA_RIFLE_BLUEPRINT,
                                           TALMOR_LEVELDATA_SQUAD_SOLDIER_HIT_REACTION);
}

// A chunk of two type sections: the blood, written here with its closing zero word, and the hit
// reaction, whose function writes its own. The type count of 2 relies on that function writing
// exactly one section.
void Talmor_LevelData_WriteBloodAndHitReaction(Kelto_Chunk_Stream& rxStream)
{
    rxStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
    rxStream << (u32)3 << (s32)2;
    rxStream << TALMOR_LEVELDATA_QUARRY_BLOOD_BLUEPRINT << (s32)1;
    rxStream << TALMOR_LEVELDATA_QUARRY_BLOOD_BLUEPRINT << (u32)10 << TALMOR_LEVELDATA_QUARRY_BLOOD_BLUEPRINT << (u32)0
             << (s32)1;
    rxStream << 95459245u << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3 << TALMOR_LEVELDATA_QUARRY_BLOOD_DECAL_SET; // decal set
    rxStream << (u32)0;
    Talmor_LevelData_WriteSquadSoldierHitReaction(rxStream);
    rxStream.EndChunk();
}

// Writes a record for each of the two player slots and one named \"base\", all naming the same
// actor. The slots have no parent, so they take nothing from \"base\" and must name the actor
// themselves.
void Talmor_LevelData_WritePlayersStartBlueprints(Kelto_Chunk_Stream& rxStream, u32 uActorBlueprint)
{
    auto Record = [&rxStream](u32 uHash, s32 iParameters) {
        rxStream << uHash << (u32)10 << uHash << (u32)0 << iParameters;
    };
    auto Actor = [&rxStream, uActorBlueprint]() {
        rxStream << Kelto_GetHashID("actor") << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3 << uActorBlueprint;
    };
    rxStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
    rxStream << (u32)3 << (s32)1 << TALMOR_LEVELDATA_STARTPOINT_BLUEPRINT_TYPE << (s32)3;
    for (s32 iSlot = 0; iSlot < 2; ++iSlot)
    {
        // Two parameters for a slot, its number (0 or 1) and the actor; \"base\" below has the
        // actor alone and so counts 1.
        Record(Kelto_GetHashID(TALMOR_LEVELDATA_STARTPOINT_BLUEPRINTS[iSlot]), 2);
        rxStream << TALMOR_LEVELDATA_STARTPOINT_PLAYER_PARAM << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)0 << iSlot;
        Actor();
    }
    Record(Kelto_GetHashID("base"), 1);
    Actor();
    rxStream << (u32)0;
    rxStream.EndChunk();
}

// The same slots as in Talmor_LevelData_WritePlayersStartBlueprints but without an actor or a
// \"base\" record, so each has its slot number as its single parameter.
void Talmor_LevelData_WritePlainStartBlueprints(Kelto_Chunk_Stream& rxStream)
{
    rxStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
    rxStream << (u32)3 << (s32)1 << TALMOR_LEVELDATA_STARTPOINT_BLUEPRINT_TYPE << (s32)2;
    for (s32 iSlot = 0; iSlot < 2; ++iSlot)
    {
        const u32 uHash = Kelto_GetHashID(TALMOR_LEVELDATA_STARTPOINT_BLUEPRINTS[iSlot]);
        rxStream << uHash << (u32)10 << uHash << (u32)0 << (s32)1;
        rxStream << TALMOR_LEVELDATA_STARTPOINT_PLAYER_PARAM << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)0 << iSlot;
    }
    rxStream << (u32)0;
    rxStream.EndChunk();
}

// The parameter count comes from the size of the table, so a value added there is counted by
// itself. Every row is written as a float, so a parameter of another kind does not belong in it.
void Talmor_LevelData_WriteWorldEntityBlueprints(Kelto_Chunk_Stream& rxStream)
{
    const auto Float = Talmor_LevelData_FloatBits;
    const std::pair<u32, f32> axParams[] = {{Talmor_ServerEntity_Affector_Wind::PARAM_BASE_WIND_SPEED, 5.0f},
                                            {Talmor_ServerEntity_Affector_Wind::PARAM_MAX_WIND_SPEED_VARIATION, 1.0f},
                                            {Talmor_ServerEntity_Affector_Wind::PARAM_MAX_GUST_SPEED, 10.0f},
                                            {Talmor_ServerEntity_Affector_Wind::PARAM_GUST_INTERVAL, 2.0f},
                                            {Talmor_ServerEntity_Affector_Wind::PARAM_GUST_PROBABILITY, 1.0f}};
    rxStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
    rxStream << (u32)3 << (s32)1 << TALMOR_WIND_BLUEPRINT_TYPE << (s32)1;
    rxStream << TALMOR_LEVELDATA_WIND_BLUEPRINT << (u32)10 << TALMOR_LEVELDATA_WIND_BLUEPRINT << (u32)0
             << (s32)(sizeof(axParams) / sizeof(axParams[0]));
    for (const auto& x : axParams)
        rxStream << x.first << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1 << Float(x.second);
    rxStream << (u32)0;
    rxStream.EndChunk();
}

// The body must be complete when passed in, as only the bytes up to its current position are
// taken.
void Talmor_LevelData_WriteWorldEntityChunk(Kelto_Chunk_Stream& rxStream, u32 uGuid, u16 usClassification,
                                            const Kelto_Chunk_Memory_Stream& xBody)
{
    Talmor_LevelData_WriteEntityBody(rxStream, uGuid, usClassification, Talmor_LevelData_Bytes(xBody));
}

// Writes the same fields in the same order as Talmor_LevelData_PlaceActive, but into an entity's
// body for the level file instead of into a live entity. The zero at the end is the number of
// events, so what the caller writes next is the entity's following part.
void Talmor_LevelData_WriteActiveServerPart(Kelto_Chunk_Stream& x, u32 uBlueprint, u32 uBlueprintType)
{
    x << (s32)Kelto_Entity_Server::CHUNK_VERSION << uBlueprint << uBlueprintType << (u8)KELTO_ENTITY_STATE_ACTIVE
      << (u8)KELTO_ENTITY_STATE_ACTIVE << true << (s32)0;
}
