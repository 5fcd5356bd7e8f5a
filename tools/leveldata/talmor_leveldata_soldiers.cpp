// Soldiers and fights: squads, perception, trees, routes, cover and moves, and the animated
// soldiers' skin. The parts it writes, and the levels that hold them: ActionTrees (TestLevel6);
// ChooseTrees (TestLevel10); FiringSoldiers (TestLevel7); MovementRoutes (TestLevel8);
// SoldierMovement (TestLevel9); Perception (TestLevel12, TestLevel86); PlayersOnSkin
// (TestLevel86); CoverSoldiers (TestLevel13); Snipers (TestLevel24); Vertebrates (TestLevel14);
// RootMotionSoldiers (TestLevel22); BlockedRoutes (TestLevel16); TurningSoldier (TestLevel15);
// Tagging (TestLevel39); CoverMoves (TestLevel26); GameScene (TestLevel23); TemplatePlayback
// (TestLevel27); DialogueMoves (TestLevel18); PairedMoves (TestLevel72); SoldiersSkin (Quarry,
// TestLevel7, TestLevel84, TestLevel9, TestLevel86, TestLevel14, TestLevel22, TestLevel23,
// TestLevel27, TestLevel15, TestLevel16, TestLevel26, TestLevel29, TestLevel72, TestLevel87,
// TestLevel90, TestLevel91); OwnPlayersKind (Quarry, TestLevel84, TestLevel86, TestLevel26).

#include "tools/leveldata/talmor_leveldata_levels.h"

// Opens the actor blueprint type inside a "BLUE" chunk the caller has already begun, and writes
// the players' kind as its first blueprint. The caller must then write exactly iKinds blueprints
// of its own and the u32 0 that closes the type; a wrong number throws the reader off for the rest
// of the chunk.
void Talmor_LevelData_WriteActorBlueprintType(Kelto_Chunk_Stream& rxStream, s32 iKinds)
{
    const u32 uPlayers = TALMOR_LEVELDATA_PLAYERS_ACTOR_BLUEPRINT;
    // The players' kind is counted here and not by the caller: WriteActorTuningBlueprints passes 2
    // for its two soldier kinds and 3 goes into the stream.
    rxStream << TALMOR_LEVELDATA_ACTOR_BLUEPRINT_TYPE << (s32)(iKinds + 1);
    // A blueprint's head is its hash, 10, the hash again, 0 and the number of parameters that
    // follow. Each parameter is then its key, 0, 0xA5A5A5A5, 0, a value kind and the value. The
    // kinds used in these writers are 0 for an integer, 1 for a float, 2 for a one-byte flag and 3
    // for a hash.
    rxStream << uPlayers << (u32)10 << uPlayers << (u32)0 << (s32)1;
    rxStream << Talmor_ServerEntity_Actor::uBP_SKILL_BODY << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
             << Kelto_GetHashID(TALMOR_LEVELDATA_VERTEBRATE_SKIN);
}

// Puts the actors' collision proxies into the running blueprint system without a level file: the
// chunk is written to memory and then read back through the same Process call that takes a "BLUE"
// chunk from a stream.
void Talmor_LevelData_LoadActorCollisionProxies()
{
    Kelto_Chunk_Memory_Stream xProxies(1024, true);
    Talmor_LevelData_WriteActorCollisionProxies(xProxies);
    // The write position is taken as the length to read, so this stream can be made only after the
    // proxies are written. It reads from the first stream's buffer, which must stay alive until
    // the reading is done.
    Kelto_Chunk_Memory_Stream xRead(xProxies.GetPosition(), xProxies.GetBuffer());
    alignas(4) u32 auHeader[4] = {};
    // The ID fills the start of the header and the second call completes it, so the order of the
    // two matters. If either fails nothing is loaded and the caller is not told.
    if (xRead.GetNewChunkID(auHeader) && xRead.GetNewChunkHeader(auHeader, Kelto_Chunk_Blueprints::HEADER_SIZE))
    {
        Kelto_Chunk_Blueprints::Process(auHeader, xRead);
        xRead.EndChunkRead(false);
    }
}

// Writes one actor by building a real one, setting it up and letting the entity chunk writer store
// it; the actor exists only for the length of the call. The callers here hold a
// Talmor_LevelData_EntityLists around the call. KELTO_GUID_UNREGISTERED as squad and an event
// whose hash is 0 both mean "none".
void Talmor_LevelData_WriteActor(Kelto_Chunk_Stream& rxStream, u32 uGuid, const Kelto_Vector_3& xPosition,
                                 u32 uAllegiance, bool bBrain, u32 uBlueprint,
                                 u32 uSquad,
                                 Kelto_ServerEntity_PhysicalObject::TriggerEvent xEvent)
{
    Talmor_LevelData_Actor* pxActor = new Talmor_LevelData_Actor(uGuid, xPosition, uAllegiance, uBlueprint);
    // The squad is set only when one is named, so an actor without one keeps whatever its
    // constructor gave it. The GUID is not checked: WriteSquads passes a squad that it never
    // writes.
    if (uSquad != KELTO_GUID_UNREGISTERED)
        pxActor->SetSquad(uSquad);
    // A TriggerEvent with a hash of 0 counts as no event, which lets callers leave the argument
    // out. One event at most can be bound this way; WriteCoverSoldier sets up its own actor
    // because it needs six.
    if (xEvent.m_uEventHash != 0)
        pxActor->SetTriggerEvents(&xEvent, 1);
    // The brain comes after the squad and the events and before the write, so the record is taken
    // from an actor that is complete.
    if (bBrain)
        pxActor->CreateAndInitialiseBrain();
    Kelto_Chunk_Entity::WriteToChunkStream(pxActor, rxStream);
    // The shutdown belongs between the write and the delete: earlier it would change what is
    // stored, and the delete expects an entity that has already been shut down.
    pxActor->PreDestructionShutdown();
    delete pxActor;
}

// Writes an infantry squad field by field, with no squad object behind it. The order and width of
// the values are therefore the format itself: one field added, dropped or written at another size
// shifts all that follow it in the body.
void Talmor_LevelData_WriteSquad(Kelto_Chunk_Stream& rxStream, u32 uGuid, bool bDefault)
{
    Kelto_Chunk_Memory_Stream xBody(128, true);
    // The derived class's version comes first, then its base's, and then the active server part,
    // so the versions are nested from the outside in.
    xBody << Talmor_ServerEntity_Squad_Infantry::iCHUNK_VERSION << Talmor_ServerEntity_Squad::iCHUNK_VERSION;
    Talmor_LevelData_WriteActiveServerPart(xBody, 0, 0);
    // Both sorts of squad can point; bDefault only adds the flag that makes a squad a default one.
    // WriteSquads writes two default squads and one ordinary squad.
    const u32 uFlags = Talmor_ServerEntity_Squad::SQUAD_FLAG_CAN_POINT |
                       (bDefault ? Talmor_ServerEntity_Squad::SQUAD_FLAG_DEFAULT_SQUAD : 0u);
    // No members, the flags, no targets, five role limits (Closer 0, Attacker, Distracted and
    // Other unlimited, Flanker 0), the allegiance, the grenade timer, the normal settings set.
    xBody << 0u << uFlags << 0u << (s32)5 << (s32)0 << (s32)-1 << (s32)-1 << (s32)-1 << (s32)0;
    xBody << Talmor_ServerEntity_Squad_Infantry::uALLEGIANCE_GERMAN << 0.0f << false << (s32)0 << (s32)0;
    // The two turret-use factors and the four alert flags (all passive so far).
    xBody << 1.0f << 1.0f << true << false << false << false;
    Talmor_LevelData_WriteWorldEntityChunk(rxStream, uGuid, TALMOR_ENTITYCLASS_SQUAD_INFANTRY, xBody);
}

// Writes the one blueprint that says when a mate in the line of fire holds a shot. It is only a
// blueprint, not a type: the caller has opened the AI tuning type and must count this one in. The
// chunks written here that carry the AI tuning type all include it.
void Talmor_LevelData_WriteFriendlyFireTest(Kelto_Chunk_Stream& rxStream)
{
    const auto Float = Talmor_LevelData_FloatBits;
    const u32 uHash = Kelto_GetHashID("FriendlyFireTest");
    // The 3 is the range and the two cone angles written below. Another parameter needs this
    // number raised with it.
    rxStream << uHash << (u32)10 << uHash << (u32)0 << (s32)3;
    // Narrower than the reader's defaults (16 m, 10 degrees each), which hold no more fire in these levels: the only
    // mate they put inside a soldier's cone stands straight on the line a few metres out, and holds it under either.
    rxStream << Kelto_GetHashID("Range") << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1 << Float(12.0f);
    rxStream << 0x3B06A3ECu << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1 << Float(8.0f); // HorizontalConeAngle
    // The soldiers stand on level ground: the vertical cone is the narrower.
    rxStream << 0x9E0C64DAu << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1 << Float(6.0f); // VerticalConeAngle
}

// Writes a chunk whose only content is the AI tuning type with the friendly fire test. Writers
// that need more tuning, such as WriteActorTuningBlueprints, build their own type block and put
// the same test in it instead of adding to this one.
void Talmor_LevelData_WriteAITuningBlueprints(Kelto_Chunk_Stream& rxStream)
{
    rxStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
    rxStream << (u32)3 << (s32)1 << TALMOR_LEVELDATA_AI_TUNING_BLUEPRINT_TYPE << (s32)1;
    Talmor_LevelData_WriteFriendlyFireTest(rxStream);
    rxStream << (u32)0;
    rxStream.EndChunk();
}

// Writes a soldier's vision blueprint into an AI tuning type that the caller has opened and
// counted. It has a single cone, fRange metres long, 90 degrees across and 45 degrees up and down;
// the stances and the light change nothing in what it sees.
void Talmor_LevelData_WriteSoldierVision(Kelto_Chunk_Stream& rxStream, u32 uHash, f32 fRange)
{
    const auto Float = Talmor_LevelData_FloatBits;
    const std::pair<const char*, f32> axCone[] = {{"Cone.00.Range", fRange},
                                                 {"Cone.00.Angle.Horizontal", 90.0f},
                                                 {"Cone.00.Angle.Vertical.Up", 45.0f},
                                                 {"Cone.00.Angle.Vertical.Down", 45.0f},
                                                 {"Cone.00.Range.Score", 100.0f}};
    // Ten parameters: five for the cone, four stances and the light penalty. The number is written
    // by hand, so a new row in axCone must raise it too.
    rxStream << uHash << (u32)10 << uHash << (u32)0 << (s32)10;
    for (const auto& x : axCone)
        rxStream << Kelto_GetHashID(x.first) << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1 << Float(x.second);
    // All four stances get the factor 1, so a crouching or prone target counts as much as a
    // standing one.
    for (u32 uStance : {0xAAAE3428u, 0xDB14F3B5u, 0x1AC93EC8u, 0x1A10C95Bu}) // standing, crouching, prone, low
        rxStream << uStance << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1 << Float(1.0f);
    rxStream << 0xCDB64B8Fu << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1 << Float(0.0f); // light penalty
}

// Writes the squads level's kinds in one chunk of three types: the actors, the AI tuning they
// refer to and the hit reaction. Each type closes with its own u32 0. The blueprints name each
// other by hash, so a kind may name one that is written further down in the same chunk.
void Talmor_LevelData_WriteActorTuningBlueprints(Kelto_Chunk_Stream& rxStream, u32 uLoadout)
{
    // Writes one parameter whose value is a hash. It writes no count, so each call must already be
    // covered by the number in the blueprint's head.
    auto Hash = [&rxStream](u32 uKey, u32 uValue) {
        rxStream << uKey << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3 << uValue;
    };
    const u32 uSkin = Kelto_GetHashID(TALMOR_LEVELDATA_SQUAD_SOLDIER_SKIN);
    const auto Float = Talmor_LevelData_FloatBits;
    rxStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
    rxStream << (u32)3 << (s32)3;
    // Two kinds follow, the squad soldier and the mistuned actor, which makes three with the
    // players' own. The players stand on the vertebrates' skin, while these two take the squad
    // soldiers' skin held in uSkin.
    Talmor_LevelData_WriteActorBlueprintType(rxStream, 2);
    rxStream << TALMOR_LEVELDATA_SQUAD_SOLDIER_BLUEPRINT << (u32)10 << TALMOR_LEVELDATA_SQUAD_SOLDIER_BLUEPRINT << (u32)0
             << (s32)2;
    Hash(Talmor_ServerEntity_Actor::uBP_SKILL_BODY, uSkin);
    Hash(Talmor_ServerEntity_Actor::uBP_LOADOUT, uLoadout);
    // The mistuned kind has the same body and loadout as the squad soldier and three more
    // parameters: the burst distance, the sniper tuning and the vision. Those make up the 5.
    rxStream << TALMOR_LEVELDATA_MISTUNED_ACTOR_BLUEPRINT << (u32)10 << TALMOR_LEVELDATA_MISTUNED_ACTOR_BLUEPRINT << (u32)0
             << (s32)5;
    Hash(Talmor_ServerEntity_Actor::uBP_SKILL_BODY, uSkin);
    Hash(Talmor_ServerEntity_Actor::uBP_LOADOUT, uLoadout);
    // A greatest burst distance of 0 is the first of the odd values that give this kind its name;
    // the sniper tuning named on the next line is the second.
    rxStream << Kelto_GetHashID("AI.BurstFire.MaxDistance") << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1 << Float(0.0f);
    rxStream << 0xEED4BDECu << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3 << TALMOR_LEVELDATA_MISTUNED_SNIPER_BLUEPRINT;
    // The vision of the Passive level.
    rxStream << TALMOR_LEVELDATA_VISION_KEY_PASSIVE << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
             << TALMOR_LEVELDATA_SOLDIER_VISION_BLUEPRINT;
    rxStream << (u32)0;
    // Three tuning blueprints: the friendly fire test, the mistuned sniper's and the vision that
    // the mistuned actor names above. WriteSoldierVision is called without a range and so uses its
    // default.
    rxStream << TALMOR_LEVELDATA_AI_TUNING_BLUEPRINT_TYPE << (s32)3;
    Talmor_LevelData_WriteFriendlyFireTest(rxStream);
    rxStream << TALMOR_LEVELDATA_MISTUNED_SNIPER_BLUEPRINT << (u32)10 << TALMOR_LEVELDATA_MISTUNED_SNIPER_BLUEPRINT
             << (u32)0 << (s32)1;
    rxStream << 0xBAF220F1u << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1 << Float(1.5f); // time between shots
    Talmor_LevelData_WriteSoldierVision(rxStream, TALMOR_LEVELDATA_SOLDIER_VISION_BLUEPRINT);
    rxStream << (u32)0;
    // The hit reaction type has one blueprint with no parameters: the soldiers' states can name it
    // by hash and find it, and it holds nothing else.
    rxStream << Talmor_Vertebrate_AnimationHandler::uHIT_REACTION_TYPE << (s32)1;
    rxStream << TALMOR_LEVELDATA_SQUAD_SOLDIER_HIT_REACTION << (u32)10 << TALMOR_LEVELDATA_SQUAD_SOLDIER_HIT_REACTION
             << (u32)0 << (s32)0;
    rxStream << (u32)0;
    rxStream.EndChunk();
}

// Writes the squad level: the kinds first, then the three squads, the soldiers and the two
// triggers. Blueprints and squads go ahead of the actors that refer to them by hash or GUID.
void Talmor_LevelData_WriteSquads(Kelto_Chunk_Stream& rxStream, u32 uLoadout)
{
    Talmor_LevelData_WriteActorTuningBlueprints(rxStream, uLoadout);
    Talmor_LevelData_WriteSquad(rxStream, TALMOR_LEVELDATA_DEFAULT_SQUAD_GUID, true);
    Talmor_LevelData_WriteSquad(rxStream, TALMOR_LEVELDATA_SECOND_DEFAULT_SQUAD_GUID, true);
    Talmor_LevelData_WriteSquad(rxStream, TALMOR_LEVELDATA_SQUAD_GUID, false);

    {
        // The lists live just as long as the three actors are being built; the triggers after the
        // block do not need them.
        const Talmor_LevelData_EntityLists xLists;
        // This soldier takes the default blueprint and names no squad. It belongs to the same side
        // as the squads, which are all written as german.
        Talmor_LevelData_WriteActor(rxStream, TALMOR_LEVELDATA_GERMAN_ACTOR_GUIDS[0], TALMOR_LEVELDATA_GERMAN_ACTOR_POSITIONS[0],
                                    Talmor_ServerEntity_Squad_Infantry::uALLEGIANCE_GERMAN, true);
        // This one has the mistuned blueprint and names a squad that is none of the three written
        // above, so the reader meets a soldier whose squad cannot be found.
        Talmor_LevelData_WriteActor(rxStream, TALMOR_LEVELDATA_GERMAN_ACTOR_GUIDS[1], TALMOR_LEVELDATA_GERMAN_ACTOR_POSITIONS[1],
                                    Talmor_ServerEntity_Squad_Infantry::uALLEGIANCE_GERMAN, true,
                                    TALMOR_LEVELDATA_MISTUNED_ACTOR_BLUEPRINT, TALMOR_LEVELDATA_MISSING_SQUAD_GUID);
        Talmor_LevelData_WriteActor(rxStream, TALMOR_LEVELDATA_RUSSIAN_ACTOR_GUID, TALMOR_LEVELDATA_RUSSIAN_ACTOR_POSITION,
                                    Talmor_ServerEntity_Squad_Infantry::uALLEGIANCE_RUSSIAN, true);
    }
    // Each trigger ties a player action to one block of the level's static message table. Only the
    // block's number is stored, so the table must hold the right message at that place.
    Talmor_LevelData_WriteActionTrigger(rxStream, TALMOR_LEVELDATA_ADD_GERMAN_TRIGGER_GUID, TALMOR_LEVELDATA_ADD_GERMAN_BLOCK,
                                        TALMOR_LEVELDATA_ADD_GERMAN_ACTION);
    Talmor_LevelData_WriteActionTrigger(rxStream, TALMOR_LEVELDATA_ADD_RUSSIAN_TRIGGER_GUID, TALMOR_LEVELDATA_ADD_RUSSIAN_BLOCK,
                                        TALMOR_LEVELDATA_ADD_RUSSIAN_ACTION);
}

// Writes the perception level's kinds in four types: actors, hit reaction, AI tuning and dialogue.
// A players' skin of 0 leaves out the players' separate kind. The soldier names its vision and its
// dialogue set, the set names a dialogue blueprint, and that gives the line for each sighting.
void Talmor_LevelData_WritePerceptionBlueprints(Kelto_Chunk_Stream& rxStream, u32 uPlayersSkin)
{
    const bool bPlayersOnSkin = uPlayersSkin != 0;
    const auto Float = Talmor_LevelData_FloatBits;
    auto Hash = [&](u32 uKey, u32 uValue) {
        rxStream << uKey << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3 << uValue;
    };
    auto Blueprint = [&](u32 uHash, s32 iNumParameters) {
        rxStream << uHash << (u32)10 << uHash << (u32)0 << iNumParameters;
    };
    rxStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
    rxStream << (u32)3 << (s32)4;
    // This number and the block under bPlayersOnSkin below must agree: with a skin two kinds
    // follow the players' own, without one just the soldier.
    Talmor_LevelData_WriteActorBlueprintType(rxStream, bPlayersOnSkin ? 2 : 1);
    // Its vision and dialogue, and the level soldiers' skin and the rifle it stands on.
    Blueprint(TALMOR_LEVELDATA_PERCEPTION_ACTOR_BLUEPRINT, 4);
    Hash(TALMOR_LEVELDATA_VISION_KEY_PASSIVE, TALMOR_LEVELDATA_PERCEPTION_VISION_BLUEPRINT);
    Hash(Talmor_ServerEntity_Actor::uBP_DIALOGUE_SET, TALMOR_LEVELDATA_PERCEPTION_DIALOGUE_SET);
    Talmor_LevelData_WriteSquadSoldierParameters(rxStream);
    if (bPlayersOnSkin)
    {
        Blueprint(TALMOR_LEVELDATA_PERCEPTION_PLAYER_BLUEPRINT, 1);
        Hash(Talmor_ServerEntity_Actor::uBP_SKILL_BODY, uPlayersSkin);
    }
    rxStream << (u32)0;
    // Writes a whole type of its own, closing 0 included, which is why it stands between two types
    // and is one of the chunk's four.
    Talmor_LevelData_WriteSquadSoldierHitReaction(rxStream);
    // One cone that sees a target whole in any stance, whatever the light.
    const std::pair<const char*, f32> axCone[] = {{"Cone.00.Range", 30.0f},
                                                 {"Cone.00.Angle.Horizontal", 20.0f},
                                                 {"Cone.00.Angle.Vertical.Up", 45.0f},
                                                 {"Cone.00.Angle.Vertical.Down", 45.0f},
                                                 {"Cone.00.Range.Score", 100.0f}};
    rxStream << TALMOR_LEVELDATA_AI_TUNING_BLUEPRINT_TYPE << (s32)2;
    Talmor_LevelData_WriteFriendlyFireTest(rxStream);
    // The same ten parameters as in WriteSoldierVision, written out here because the cone is
    // narrower: 20 degrees across in place of 90, over a range of 30 m.
    Blueprint(TALMOR_LEVELDATA_PERCEPTION_VISION_BLUEPRINT, 10);
    for (const auto& x : axCone)
        rxStream << Kelto_GetHashID(x.first) << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1 << Float(x.second);
    for (u32 uStance : {0xAAAE3428u, 0xDB14F3B5u, 0x1AC93EC8u, 0x1A10C95Bu}) // standing, crouching, prone, low
        rxStream << uStance << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1 << Float(1.0f);
    rxStream << 0xCDB64B8Fu << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1 << Float(0.0f); // light penalty
    rxStream << (u32)0;
    // Two blueprints of the dialogue type: the set, whose "DialogueBP0" names the second, and the
    // one that holds the lines.
    rxStream << Talmor_ServerEntity_Actor::uBLUEPRINT_TYPE_DIALOGUE << (s32)2;
    Blueprint(TALMOR_LEVELDATA_PERCEPTION_DIALOGUE_SET, 1);
    Hash(Kelto_GetHashID("DialogueBP0"), TALMOR_LEVELDATA_PERCEPTION_DIALOGUE_BLUEPRINT);
    // Both ends are included, hence the + 1: a first sighting of 4 and a last of 6 would give
    // three lines. The loop below runs over the same range, so the count and the parameters stay
    // in step.
    const s32 iNumLines = TALMOR_LEVELDATA_PERCEPTION_LAST_SIGHTING_DIALOGUE - TALMOR_LEVELDATA_PERCEPTION_FIRST_SIGHTING_DIALOGUE + 1;
    Blueprint(TALMOR_LEVELDATA_PERCEPTION_DIALOGUE_BLUEPRINT, iNumLines);
    // Every kind of sighting in the range answers with the same line, so the line is heard
    // whichever one the soldier reports. The index must stay within s_auDIALOGUE_KEYS.
    for (s32 i = TALMOR_LEVELDATA_PERCEPTION_FIRST_SIGHTING_DIALOGUE; i <= TALMOR_LEVELDATA_PERCEPTION_LAST_SIGHTING_DIALOGUE; ++i)
        Hash(Talmor_ServerEntity_Actor::s_auDIALOGUE_KEYS[i], TALMOR_LEVELDATA_PERCEPTION_SIGHTING_LINE);
    rxStream << (u32)0;
    rxStream.EndChunk();
}

// Writes the perception level's content: the kinds, one german soldier with a brain, and two
// teleporters with two destinations and a trigger each. uPlayersSkin is only handed on to the
// blueprints.
void Talmor_LevelData_WritePerception(Kelto_Chunk_Stream& rxStream, u32 uPlayersSkin)
{
    Talmor_LevelData_WritePerceptionBlueprints(rxStream, uPlayersSkin);
    {
        const Talmor_LevelData_EntityLists xLists;
        Talmor_LevelData_WriteActor(rxStream, TALMOR_LEVELDATA_PERCEPTION_SOLDIER_GUID,
                                    TALMOR_LEVELDATA_PERCEPTION_SOLDIER_POSITION,
                                    Talmor_ServerEntity_Squad_Infantry::uALLEGIANCE_GERMAN, true,
                                    TALMOR_LEVELDATA_PERCEPTION_ACTOR_BLUEPRINT);
    }
    // Each round writes one complete set: the two destinations, the teleporter that names them and
    // the trigger that fires its message block. The GUID, block and action tables must all have an
    // entry for both values of t.
    for (u32 t = 0; t < 2; ++t)
    {
        for (u32 uSlot = 0; uSlot < 2; ++uSlot)
        {
            Kelto_Chunk_Memory_Stream xDestination(64, true);
            const Kelto_Vector_3& rxAt = TALMOR_LEVELDATA_PERCEPTION_DESTINATIONS[t][uSlot];
            // The position is the one the tables give for this teleporter and slot; the
            // orientation values after it are the same for all four destinations.
            xDestination << 0u << rxAt.x << rxAt.y << rxAt.z << 0.0f << 0.0f << 0.0f << 1.0f;
            Talmor_LevelData_WriteEntityBody(rxStream, TALMOR_LEVELDATA_PERCEPTION_DESTINATION_GUIDS[t][uSlot],
                                             KeltoEntityClass_TeleportDestination, Talmor_LevelData_Bytes(xDestination), false);
        }
        Kelto_Chunk_Memory_Stream xTeleporter(64, true);
        xTeleporter << 1u << (s32)6 << 0u << 0u << (u8)1 << (u8)1 << true << (s32)0;
        // The 2 ahead of the GUIDs matches the two destinations written in the loop above. Their
        // order here is the slot order of the position table.
        xTeleporter << 3u << 0.25f << 0.25f << 0xFF000000u << 2u << TALMOR_LEVELDATA_PERCEPTION_DESTINATION_GUIDS[t][0]
                    << TALMOR_LEVELDATA_PERCEPTION_DESTINATION_GUIDS[t][1];
        Talmor_LevelData_WriteEntityBody(rxStream, TALMOR_LEVELDATA_PERCEPTION_TELEPORTER_GUIDS[t], KeltoEntityClass_Teleporter,
                                         Talmor_LevelData_Bytes(xTeleporter), false);
        Talmor_LevelData_WriteActionTrigger(rxStream, TALMOR_LEVELDATA_PERCEPTION_TRIGGER_GUIDS[t],
                                            TALMOR_LEVELDATA_PERCEPTION_BLOCKS[t], TALMOR_LEVELDATA_PERCEPTION_ACTIONS[t]);
    }
}

// Writes a chunk with one blueprint type in which each entry is a blueprint hash and the key of
// its behaviour tree. It puts no players' kind in front, so it serves the object types; actor
// kinds go through WriteActorBlueprintType.
void Talmor_LevelData_WriteTreeBlueprints(Kelto_Chunk_Stream& rxStream, u32 uType,
                                          std::initializer_list<std::pair<u32, u32>> axEntries)
{
    rxStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
    rxStream << (u32)3 << (s32)1 << uType << (s32)axEntries.size();
    for (const auto& xEntry : axEntries)
    {
        // A single parameter for each blueprint, the tree's key. Body, loadout and the rest are
        // not written, so objects of these types get them from elsewhere or do without.
        rxStream << xEntry.first << (u32)10 << xEntry.first << (u32)0 << (s32)1;
        rxStream << Vesk_Brain::uBEHAVIOUR_TREE_KEY_PARAMETER << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
                 << xEntry.second;
    }
    rxStream << (u32)0;
    rxStream.EndChunk();
}

void Talmor_LevelData_WriteActionBlueprints(Kelto_Chunk_Stream& rxStream)
{
    Talmor_LevelData_WriteTreeBlueprints(rxStream, TALMOR_LEVELDATA_ACTIONS_BLUEPRINT_TYPE,
                                         {{TALMOR_LEVELDATA_ACTIONS_BLUEPRINT_A, TALMOR_LEVELDATA_ACTIONS_TREE_A},
                                          {TALMOR_LEVELDATA_ACTIONS_BLUEPRINT_B, TALMOR_LEVELDATA_ACTIONS_TREE_B}});
}

// Builds a Serial that runs the given children once, in order, and then stays running. The added
// last child keeps the tree from ending and starting over; since the Serial stops at the first
// failure, that child is reached only when all before it succeeded.
Vesk_BehaviourParams* Talmor_LevelData_ActionSerial(std::initializer_list<Vesk_BehaviourParams*> apxChildren)
{
    Vesk_BehaviourParams* pxSerial = Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTM_SERIAL, apxChildren);
    // Added after the caller's children, so it is always the last: the three steps of tree A make
    // a Serial of four.
    pxSerial->AddChild(Talmor_LevelData_ManagerKeepRunning());
    static_cast<Vesk_BehaviourParams_BTM_Serial*>(pxSerial)->SetExecutionMode(EXECUTE_UNTIL_FAILURE);
    return pxSerial;
}

// Builds a Play Dialogue for one dialogue hash held as a constant. A hash of 0 is accepted and
// gives a node that names no dialogue, which tree B uses.
Vesk_BehaviourParams* Talmor_LevelData_ActionDialogue(u32 uHash)
{
    auto* pxDialogue =
        static_cast<Vesk_BehaviourParams_BTA_PlayDialogue*>(Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTA_PLAY_DIALOGUE, {}));
    pxDialogue->m_xDialogue = Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(Kelto_Any_HashID(uHash)));
    return pxDialogue;
}

// The counterpart of Talmor_LevelData_ActionDialogue for a sound event, with the same meaning of
// 0.
Vesk_BehaviourParams* Talmor_LevelData_ActionSound(u32 uHash)
{
    auto* pxSound =
        static_cast<Vesk_BehaviourParams_BTA_PlaySoundEvent*>(Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTA_PLAY_SOUND_EVENT, {}));
    pxSound->m_xSoundEvent = Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(Kelto_Any_HashID(uHash)));
    return pxSound;
}

// Writes the two action trees. Tree A teleports its object, plays a dialogue and then a sound;
// tree B has a dialogue and a sound without an ID, so it shows how the actions fare with nothing
// to play.
void Talmor_LevelData_WriteActionTrees(Kelto_Chunk_Stream& rxStream)
{
    auto* pxTeleport =
        static_cast<Vesk_BehaviourParams_BTA_TeleportTo*>(Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTA_TELEPORT_TO, {}));
    pxTeleport->m_xPosition =
        Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(TALMOR_LEVELDATA_ACTIONS_TARGET));
    Kelto_Quat xQuarter;
    // A quarter turn about the up axis, so that the teleport changes the object's facing as well
    // as its place.
    xQuarter.FromAxisAngle(Kelto_Maths::HalfPi, Kelto_Vector_3(0.0f, 1.0f, 0.0f));
    pxTeleport->m_xOrientation = Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(xQuarter));
    // The orientation counts only with this flag; without it the quarter turn above would be
    // carried in the tree and not used.
    pxTeleport->m_bUseOrientation = true;
    Talmor_LevelData_WriteManagerTree(rxStream, TALMOR_LEVELDATA_ACTIONS_TREE_A,
                                      Talmor_LevelData_ActionSerial({pxTeleport,
                                                                     Talmor_LevelData_ActionDialogue(TALMOR_LEVELDATA_ACTIONS_DIALOGUE),
                                                                     Talmor_LevelData_ActionSound(TALMOR_LEVELDATA_ACTIONS_SOUND)}),
                                      [] {});
    // Both hashes are 0. The Serial goes on to its running child only if the two nodes report
    // success for an empty ID; at the first failure it ends there.
    Talmor_LevelData_WriteManagerTree(
        rxStream, TALMOR_LEVELDATA_ACTIONS_TREE_B,
        Talmor_LevelData_ActionSerial({Talmor_LevelData_ActionDialogue(0), Talmor_LevelData_ActionSound(0)}), [] {});
}

// Writes the two objects that run trees A and B, 4 m apart on x. Each names a blueprint of
// WriteActionBlueprints, through which it finds its tree. An object made with new is passed
// straight to WriteEntity and not touched again here.
void Talmor_LevelData_WriteActionObjects(Kelto_Chunk_Stream& rxStream)
{
    const Talmor_LevelData_EntityLists xLists;
    Talmor_LevelData_WriteEntity(rxStream, new Talmor_LevelData_ActionObject(TALMOR_LEVELDATA_ACTIONS_OBJECT_A_GUID,
                                                                             Kelto_Vector_3(38.0f, -0.5f, 30.0f),
                                                                             TALMOR_LEVELDATA_ACTIONS_BLUEPRINT_A));
    Talmor_LevelData_WriteEntity(rxStream, new Talmor_LevelData_ActionObject(TALMOR_LEVELDATA_ACTIONS_OBJECT_B_GUID,
                                                                             Kelto_Vector_3(42.0f, -0.5f, 30.0f),
                                                                             TALMOR_LEVELDATA_ACTIONS_BLUEPRINT_B));
}

// Writes the soldiers' skin with its animations and then its two markers: the muzzle, which the
// firing rifle names as the place its shots leave from, and the hand that holds a grenade. The
// marker chunk refers to the skin by name, so the skin goes first.
void Talmor_LevelData_WriteFiringSkin(Kelto_Chunk_Stream& rxStream)
{
    Talmor_LevelData_WriteVertebrateAnimations(rxStream);
    rxStream.BeginChunk(KELTO_CHUNK_ID('H', 'M', 'P', 'T'), 0, 0);
    // The number of markers; it must equal the number of Marker calls below.
    rxStream << 2;
    Talmor_LevelData_WriteString(rxStream, TALMOR_LEVELDATA_VERTEBRATE_SKIN);
    // Writes one marker: its position, a 3 x 3 orientation, the bone and its name. The name comes
    // last, after the numbers.
    auto Marker = [&](const Kelto_Vector_3& rxAt, const char* szName) {
        rxStream << rxAt.x << rxAt.y << rxAt.z;
        // Indices 0, 4 and 8 are the diagonal of the nine values, so this writes the identity: 1 0
        // 0, 0 1 0, 0 0 1.
        for (int i = 0; i < 9; ++i)
            rxStream << (i % 4 == 0 ? 1.0f : 0.0f);
        // The bone's place in the record. WritePairedMoves puts the head's bone here; -1 names no
        // bone, so the offset is not tied to one.
        rxStream << -1;
        Talmor_LevelData_WriteString(rxStream, szName);
    };
    Marker(TALMOR_LEVELDATA_FIRING_MUZZLE_OFFSET, TALMOR_LEVELDATA_FIRING_MUZZLE_MARKER);
    Marker(TALMOR_LEVELDATA_FIRING_GRENADE_HAND_OFFSET, TALMOR_LEVELDATA_GRENADE_HOLD_MARKER);
    rxStream.EndChunk();
}

// Writes the firing level's kinds in four types: actors, AI tuning, loadouts and weapons. The
// chain runs by hash: the shooter names its loadout, the loadout names the rifle, and the rifle
// names its rounds and the muzzle marker of WriteFiringSkin.
void Talmor_LevelData_WriteFiringBlueprints(Kelto_Chunk_Stream& rxStream)
{
    const auto Float = Talmor_LevelData_FloatBits;
    rxStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
    rxStream << (u32)3 << (s32)4;
    Talmor_LevelData_WriteActorBlueprintType(rxStream, 2);
    // Six parameters: body, tree, loadout, vision and the two burst pauses.
    rxStream << TALMOR_LEVELDATA_FIRING_SHOOTER_BLUEPRINT << (u32)10 << TALMOR_LEVELDATA_FIRING_SHOOTER_BLUEPRINT << (u32)0
             << (s32)6;
    rxStream << Talmor_ServerEntity_Actor::uBP_SKILL_BODY << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
             << Kelto_GetHashID(TALMOR_LEVELDATA_VERTEBRATE_SKIN);
    rxStream << Vesk_Brain::uBEHAVIOUR_TREE_KEY_PARAMETER << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
             << TALMOR_LEVELDATA_FIRING_TREE;
    rxStream << Talmor_ServerEntity_Actor::uBP_LOADOUT << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
             << TALMOR_LEVELDATA_FIRING_LOADOUT_BLUEPRINT;
    rxStream << TALMOR_LEVELDATA_VISION_KEY_PASSIVE << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
             << TALMOR_LEVELDATA_FIRING_VISION_BLUEPRINT;
    // The shortest and the longest pause are the same value, so the time between two bursts is
    // fixed and the firing can be foreseen.
    rxStream << Vesk_Project_Brain::uBP_BURST_MIN_PAUSE << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1
             << Float(TALMOR_LEVELDATA_FIRING_BURST_PAUSE);
    rxStream << Vesk_Project_Brain::uBP_BURST_MAX_PAUSE << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1
             << Float(TALMOR_LEVELDATA_FIRING_BURST_PAUSE);
    // The russian stands on the same skin with the players' rifle (whose states the level carries).
    rxStream << TALMOR_LEVELDATA_FIRING_RUSSIAN_BLUEPRINT << (u32)10 << TALMOR_LEVELDATA_FIRING_RUSSIAN_BLUEPRINT << (u32)0
             << (s32)3;
    // The russian's tree is the one WriteFiringTrees writes only when the tactical node condition
    // can be created. The blueprint names it either way.
    rxStream << Vesk_Brain::uBEHAVIOUR_TREE_KEY_PARAMETER << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
             << TALMOR_LEVELDATA_FIRING_TACTICAL_TREE;
    rxStream << Talmor_ServerEntity_Actor::uBP_SKILL_BODY << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
             << Kelto_GetHashID(TALMOR_LEVELDATA_VERTEBRATE_SKIN);
    rxStream << Talmor_ServerEntity_Actor::uBP_LOADOUT << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
             << TALMOR_LEVELDATA_LOADOUT_BLUEPRINT;
    rxStream << (u32)0;
    rxStream << TALMOR_LEVELDATA_AI_TUNING_BLUEPRINT_TYPE << (s32)2;
    Talmor_LevelData_WriteFriendlyFireTest(rxStream);
    Talmor_LevelData_WriteSoldierVision(rxStream, TALMOR_LEVELDATA_FIRING_VISION_BLUEPRINT);
    rxStream << (u32)0;
    // The loadout and weapon types replace those every level offers: the players' loadout and rifle
    // stay in them as they are there.
    rxStream << TALMOR_LEVELDATA_LOADOUT_BLUEPRINT_TYPE << (s32)2;
    rxStream << TALMOR_LEVELDATA_LOADOUT_BLUEPRINT << (u32)10 << TALMOR_LEVELDATA_LOADOUT_BLUEPRINT << (u32)0 << (s32)2;
    rxStream << 0x73A104C6u << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3 << TALMOR_LEVELDATA_RIFLE_BLUEPRINT; // rifle slot
    rxStream << 0x7398D996u << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)0 << TALMOR_LEVELDATA_RIFLE_AMMO;      // its rounds
    // The firing loadout has the same two keys as the players' and differs in the rifle it names.
    // Its 30 rounds are an ordinary integer, while the rifle is a hash, as the value kinds 0 and 3
    // say.
    rxStream << TALMOR_LEVELDATA_FIRING_LOADOUT_BLUEPRINT << (u32)10 << TALMOR_LEVELDATA_FIRING_LOADOUT_BLUEPRINT << (u32)0
             << (s32)2;
    rxStream << 0x73A104C6u << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3 << TALMOR_LEVELDATA_FIRING_RIFLE_BLUEPRINT; // rifle slot
    rxStream << 0x7398D996u << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)0 << (s32)30;                                // its rounds
    rxStream << (u32)0;
    rxStream << TALMOR_LEVELDATA_WEAPON_BLUEPRINT_TYPE << (s32)2;
    rxStream << TALMOR_LEVELDATA_RIFLE_BLUEPRINT << (u32)10 << TALMOR_LEVELDATA_RIFLE_BLUEPRINT << (u32)0 << (s32)4;
    rxStream << 0x1DFDA195u << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)0 << (s32)30; // magazine size
    rxStream << 0xA2AC3708u << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3 << TALMOR_LEVELDATA_RIFLE_ROUNDS_BLUEPRINT; // rounds
    rxStream << 0x38928185u << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)0 << (s32)1; // burst, fewest
    rxStream << 0x0A876B17u << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)0 << (s32)1; // and most
    // Eight parameters, twice as many as the players' rifle: the muzzle, the rate of fire, the
    // pellets and the automatic flag are added to the magazine, the rounds and the two burst
    // limits.
    rxStream << TALMOR_LEVELDATA_FIRING_RIFLE_BLUEPRINT << (u32)10 << TALMOR_LEVELDATA_FIRING_RIFLE_BLUEPRINT << (u32)0
             << (s32)8;
    // The shot leaves from the skin's muzzle marker.
    rxStream << 0x3A2380F6u << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3 << Kelto_GetHashID(TALMOR_LEVELDATA_FIRING_MUZZLE_MARKER);
    rxStream << 0x1DFDA195u << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)0 << TALMOR_LEVELDATA_FIRING_MAGAZINE; // magazine
    rxStream << 0xA2AC3708u << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3 << TALMOR_LEVELDATA_RIFLE_ROUNDS_BLUEPRINT; // rounds
    // Fewest and most are equal here too, so each burst has the same number of shots. The players'
    // rifle above uses 1 for both and so fires singly.
    rxStream << 0x38928185u << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)0 << TALMOR_LEVELDATA_FIRING_BURST;   // burst, fewest
    rxStream << 0x0A876B17u << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)0 << TALMOR_LEVELDATA_FIRING_BURST;   // and most
    rxStream << 0xAAB7656Du << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1 << Float(10.0f);                   // rate of fire
    rxStream << 0xBDF7C4B3u << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)0 << (s32)1;                         // pellets
    // The flag is written as a single byte with value kind 2. A wider integer would push the rest
    // of the chunk out of place.
    rxStream << 0x1C3963E8u << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)2 << (u8)1;                           // automatic
    rxStream << (u32)0;
    rxStream.EndChunk();
}

// Writes the firing level's trees. The shooter's is built from the inside out: Fire Weapon, in a
// Send Messages, in a Serial behind Has Threat, in a Continuous. The russian's tactical tree and
// the fidget tree follow, and last an import chunk that holds no tree.
void Talmor_LevelData_WriteFiringTrees(Kelto_Chunk_Stream& rxStream)
{
    auto* pxFire = static_cast<Talmor_BehaviourParams_BTA_FireWeapon*>(
        Talmor_LevelData_TreeNode(Talmor_BehaviourParams_BTA_FireWeapon::uTYPE, {}));
    // The target is a blackboard variable and not a fixed object, so it is looked up when the tree
    // runs and is whatever threat the soldier has at that time.
    pxFire->m_xTarget.SetValueAny(Kelto_Any_Type(Kelto_Any_BlackboardVar(0, TALMOR_LEVELDATA_FIRING_CURRENT_THREAT)));
    auto* pxSend = static_cast<Vesk_BehaviourParams_BTD_SendMessages*>(
        Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTD_SEND_MESSAGES, {pxFire}));
    // Slot 0 is the decorator's entry event: it goes out when Fire Weapon is about to start, not
    // when it has hit or finished.
    pxSend->m_axEvents[0].m_uEventID = TALMOR_LEVELDATA_FIRING_EVENT;
    auto* pxGuarded = static_cast<Vesk_BehaviourParams_BTM_Serial*>(Talmor_LevelData_TreeNode(
        VESK_BT_TYPE_BTM_SERIAL, {Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTC_HAS_THREAT, {}), pxSend}));
    // Until failure, so a failing Has Threat ends the Serial before the weapon is reached. The
    // condition must be the first child for this to guard the firing.
    pxGuarded->SetExecutionMode(EXECUTE_UNTIL_FAILURE);
    // Looked at again at every update: the guarded Serial starts once Has Threat passes.
    auto* pxRoot =
        static_cast<Vesk_BehaviourParams_BTM_Continuous*>(Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTM_CONTINUOUS, {pxGuarded}));
    pxRoot->SetExecutionMode(EXECUTE_CONTINUOUSLY);
    Talmor_LevelData_WriteManagerTree(rxStream, TALMOR_LEVELDATA_FIRING_TREE, pxRoot, [] {});

    // The condition's parameters come with the soldiers' position nodes; until their class is
    // linked in the russian soldier has no tree to run.
    const Talmor_BT_ParamsRow* pxTacticalRow = Talmor_BT_NodeTypes::FindParams(TALMOR_BT_TYPE_BTC_SHOULD_USE_TACTICAL_NODE);
    // Both the row and its create function may be null, and the second is looked at only if there
    // is a row. In either case the tree is left out of the level and the other trees are written
    // as usual.
    if (pxTacticalRow && pxTacticalRow->m_pfnCreate)
    {
        Vesk_BehaviourParams_BTC_Base* pxTactical = static_cast<Vesk_BehaviourParams_BTC_Base*>(
            Talmor_LevelData_TreeNode(TALMOR_BT_TYPE_BTC_SHOULD_USE_TACTICAL_NODE, {}));
        // The condition goes on running instead of ending with its first result, so this one node
        // is enough to be the soldier's whole tree.
        pxTactical->SetKeepRunning(true);
        Talmor_LevelData_WriteManagerTree(rxStream, TALMOR_LEVELDATA_FIRING_TACTICAL_TREE, pxTactical, [] {});
    }

    Talmor_LevelData_WriteManagerTree(rxStream, TALMOR_LEVELDATA_FIRING_FIDGET_TREE,
                                      Talmor_LevelData_ActionSerial({new Talmor_LevelData_NewerFidgetParams()}), [] {});
    // An import of version 1, with a tree count the importer never reaches.
    rxStream.BeginChunk(KELTO_CHUNK_ID('V', 'K', 'B', 'T'), 0, 1);
    rxStream << (u32)1 << (s32)0;
    rxStream.EndChunk();
}

// Writes the firing level's four soldiers: two shooters of one kind, a german friend and the
// russian. Only the shooters have an event bound, and both use the same message block, so its
// message alone does not tell which of them fired.
void Talmor_LevelData_WriteFiringSoldiers(Kelto_Chunk_Stream& rxStream)
{
    const Talmor_LevelData_EntityLists xLists;
    Kelto_ServerEntity_PhysicalObject::TriggerEvent xEvent;
    xEvent.m_uEventHash = TALMOR_LEVELDATA_FIRING_EVENT;
    // Ties the event that the shooters' Send Messages raises to a block of the static message
    // table. WriteActor takes the event by value, so the same one can be given to both.
    xEvent.m_xBlock = Kelto_StaticMessageBlockRef(TALMOR_LEVELDATA_FIRING_EVENT_BLOCK);
    const u32 uGerman = Talmor_ServerEntity_Squad_Infantry::uALLEGIANCE_GERMAN;
    Talmor_LevelData_WriteActor(rxStream, TALMOR_LEVELDATA_FIRING_SHOOTER_GUID, TALMOR_LEVELDATA_FIRING_SHOOTER_POSITION,
                                uGerman, true, TALMOR_LEVELDATA_FIRING_SHOOTER_BLUEPRINT, KELTO_GUID_UNREGISTERED, xEvent);
    Talmor_LevelData_WriteActor(rxStream, TALMOR_LEVELDATA_FIRING_BLOCKED_SHOOTER_GUID,
                                TALMOR_LEVELDATA_FIRING_BLOCKED_SHOOTER_POSITION, uGerman, true,
                                TALMOR_LEVELDATA_FIRING_SHOOTER_BLUEPRINT, KELTO_GUID_UNREGISTERED, xEvent);
    // The friend has the default kind and no event. It is there to be in the way, not to fire by
    // the shooters' tree.
    Talmor_LevelData_WriteActor(rxStream, TALMOR_LEVELDATA_FIRING_FRIEND_GUID, TALMOR_LEVELDATA_FIRING_FRIEND_POSITION,
                                uGerman, true);
    Talmor_LevelData_WriteActor(rxStream, TALMOR_LEVELDATA_FIRING_RUSSIAN_GUID, TALMOR_LEVELDATA_FIRING_RUSSIAN_POSITION,
                                Talmor_ServerEntity_Squad_Infantry::uALLEGIANCE_RUSSIAN, true,
                                TALMOR_LEVELDATA_FIRING_RUSSIAN_BLUEPRINT);
}

// Gives the position of whichever object is running the tree: the source is the owner, and the
// property hash picks its position. The empty object is only there to give the value a type, and
// one tree can so serve objects in different places.
Vesk_MetaValue Talmor_LevelData_ChooseOwnerPosition()
{
    Vesk_MetaValue xPosition(VESK_METAVALUE_SOURCE_OWNER, Kelto_Any_Type(Kelto_Any_Object()));
    xPosition.SetPropertyHash(0, Vesk_BehaviourParams_BTC_RangeCheck::uPOSITION_PROPERTY);
    return xPosition;
}

// Refers to the "Chosen" variable on the blackboard. ChooseCover uses it as the place to store its
// result and ChooseTeleport as the place to read it, so both must run under the board that
// ChooseBoard makes.
Vesk_MetaValue Talmor_LevelData_ChooseVariable()
{
    Vesk_MetaValue xVariable;
    xVariable.SetValueAny(Kelto_Any_Type(TALMOR_LEVELDATA_CHOOSE_CHOSEN));
    return xVariable;
}

// Puts the child under a Blackboard decorator whose board holds "Chosen" and any float variables
// given. The board is made by writing its chunk form to memory and reading that back, so it
// follows the same layout as a board from a file.
Vesk_BehaviourParams* Talmor_LevelData_ChooseBoard(Vesk_BehaviourParams* pxChild,
                                                   const std::vector<std::pair<u32, const char*>>& axFloats)
{
    Kelto_Chunk_Memory_Stream xBoard(128, true);
    xBoard << Kelto_Blackboard::uCHUNK_VERSION << TALMOR_LEVELDATA_CHOOSE_CHOSEN.m_uBlackboardHashID;
    xBoard.WriteStringObject(Kelto_String(""));
    xBoard.WriteStringObject(Kelto_String("Choice"));
    xBoard.WriteStringObject(Kelto_String(""));
    // One for "Chosen" and one for each float. The reader takes exactly this many variables of
    // hash, value and name, so the count and the writes below must agree.
    xBoard << (s32)(1 + axFloats.size()) << TALMOR_LEVELDATA_CHOOSE_CHOSEN.m_uVariableHashID;
    // "Chosen" starts out as a node object with the GUID 999, not as an empty value, and so has
    // its type before anything has been chosen.
    Kelto_Any_Type(Kelto_Any_Object(999, KeltoEntityClass_Node)).WriteToChunkStream(xBoard);
    xBoard.WriteStringObject(Kelto_String("Chosen"));
    for (const auto& [uVariable, szName] : axFloats)
    {
        xBoard << uVariable;
        // The floats all start at 0. The value writes its own type with it, and the name follows
        // as for "Chosen".
        Kelto_Any_Type(0.0f).WriteToChunkStream(xBoard);
        xBoard.WriteStringObject(Kelto_String(szName));
    }
    auto* pxParams =
        static_cast<Vesk_BehaviourParams_BTD_Blackboard*>(Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTD_BLACKBOARD, {pxChild}));
    pxParams->m_pxBlackboard = new Kelto_Blackboard();
    // The length is the position reached by the writes, so all of the board must be written before
    // this stream is made.
    Kelto_Chunk_Memory_Stream xRead(xBoard.GetPosition(), xBoard.GetBuffer());
    pxParams->m_pxBlackboard->ReadFromChunkStream(xRead);
    return pxParams;
}

// Builds the Choose Node action: of the cover points within TALMOR_LEVELDATA_CHOOSE_RANGE of the
// owner it favours the nearer, and it stores the winner in "Chosen". The score items come from a
// factory, so the project's hooks are put in first and taken out again if they were not there
// before.
Vesk_BehaviourParams* Talmor_LevelData_ChooseCover()
{
    // Read before the hooks go in: afterwards there would be no telling whether they had been
    // there already.
    const Vesk_ChooseNode_ScoreItem::ProjectFactory pfnWasScoreFactory = Vesk_ChooseNode_ScoreItem::GetProjectFactory();
    Talmor_ChooseNode_InstallHooks(true);
    auto* pxChoose =
        static_cast<Vesk_BehaviourParams_BTA_ChooseNode*>(Talmor_LevelData_TreeNode(TALMOR_LEVELDATA_CHOOSE_NODE_TYPE, {}));
    Vesk_ChooseNode_Choice& rxChoice = pxChoose->m_xChoice;
    rxChoice.m_xRange.SetConstant(TALMOR_LEVELDATA_CHOOSE_RANGE);
    rxChoice.m_xPosition = Talmor_LevelData_ChooseOwnerPosition();
    auto* pxType = static_cast<Vesk_ChooseNode_ScoreItem_NodeType*>(
        Vesk_ChooseNode_ScoreItem::Create(VESK_CHOOSENODE_SCOREITEM_NODETYPE));
    // Sets the kind of node wanted; this item says what may be chosen, and the range item below
    // says which of those is best.
    pxType->m_uNodeType = KeltoEntityClass_CoverpointNode;
    rxChoice.m_xScoreItems.push_back(pxType);
    auto* pxRange =
        static_cast<Vesk_ChooseNode_ScoreItem_Range*>(Vesk_ChooseNode_ScoreItem::Create(VESK_CHOOSENODE_SCOREITEM_RANGE));
    // The score runs from 0 m to the search range and is better the nearer a point is. The range
    // here and the choice's own range are the same constant, so no point is found that lies beyond
    // the scoring.
    pxRange->m_uScheme = VESK_CHOOSENODE_RANGE_NEARER_IS_BETTER;
    pxRange->m_xMinRange.SetConstant(0.0f);
    pxRange->m_xMaxRange.SetConstant(TALMOR_LEVELDATA_CHOOSE_RANGE);
    pxRange->m_xPosition = Talmor_LevelData_ChooseOwnerPosition();
    rxChoice.m_xScoreItems.push_back(pxRange);
    rxChoice.m_xChosenObject = Talmor_LevelData_ChooseVariable();
    // Only undoes what this call did. With a factory already in place the hooks stay, since other
    // code may be using them.
    if (!pfnWasScoreFactory)
        Talmor_ChooseNode_InstallHooks(false);
    return pxChoose;
}

// Moves the owner to the chosen node. The variable holds an object, so the property hash on the
// next lines takes its position. It has to come after ChooseCover in the Serial; before that
// "Chosen" still holds its starting value.
Vesk_BehaviourParams* Talmor_LevelData_ChooseTeleport()
{
    auto* pxTeleport =
        static_cast<Vesk_BehaviourParams_BTA_TeleportTo*>(Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTA_TELEPORT_TO, {}));
    pxTeleport->m_xPosition = Talmor_LevelData_ChooseVariable();
    pxTeleport->m_xPosition.SetPropertyHash(0, Vesk_BehaviourParams_BTC_RangeCheck::uPOSITION_PROPERTY);
    return pxTeleport;
}

// A wait of one second that lets an until-failure Serial go on. The child never ends by itself, so
// the timer is what ends it, and the Always Succeed makes the outcome a success whatever the timer
// reports.
Vesk_BehaviourParams* Talmor_LevelData_ChooseWait()
{
    auto* pxTimer = static_cast<Vesk_BehaviourParams_BTD_Timer*>(
        Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTD_TIMER, {Talmor_LevelData_ManagerKeepRunning()}));
    pxTimer->m_xDuration.SetConstant(1.0f);
    return Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTD_ALWAYS_SUCCEED, {pxTimer});
}

// Writes the three trees of the choosing level. A chooses a cover point at once and goes there; B
// does the same after a second's wait; C holds a lock on the first of B's cover points.
void Talmor_LevelData_WriteChooseTrees(Kelto_Chunk_Stream& rxStream)
{
    Talmor_LevelData_WriteManagerTree(
        rxStream, TALMOR_LEVELDATA_CHOOSE_TREE_A,
        Talmor_LevelData_ChooseBoard(Talmor_LevelData_ActionSerial({Talmor_LevelData_ChooseCover(), Talmor_LevelData_ChooseTeleport()})),
        [] {});
    Talmor_LevelData_WriteManagerTree(
        rxStream, TALMOR_LEVELDATA_CHOOSE_TREE_B,
        Talmor_LevelData_ChooseBoard(Talmor_LevelData_ActionSerial(
            {Talmor_LevelData_ChooseWait(), Talmor_LevelData_ChooseCover(), Talmor_LevelData_ChooseTeleport()})),
        [] {});
    // C does not wait, so if the objects start together its lock is taken during B's second of
    // waiting, and B then chooses with that point already locked. The running child keeps the lock
    // held.
    auto* pxLock = static_cast<Vesk_BehaviourParams_BTD_LockNode*>(
        Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTD_LOCK_NODE, {Talmor_LevelData_ManagerKeepRunning()}));
    pxLock->m_xNode = Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT,
                                     Kelto_Any_Type(Kelto_Any_Object(TALMOR_LEVELDATA_CHOOSE_COVER_B_GUIDS[0], KeltoEntityClass_Node)));
    Talmor_LevelData_WriteManagerTree(rxStream, TALMOR_LEVELDATA_CHOOSE_TREE_C, pxLock, [] {});
}

// Writes the choosing level's content: the blueprints, the trees, three cover points for each of A
// and B, and the three objects. C has no points of its own since it locks one of B's.
void Talmor_LevelData_WriteChooseObjects(Kelto_Chunk_Stream& rxStream)
{
    Talmor_LevelData_WriteTreeBlueprints(rxStream, TALMOR_LEVELDATA_CHOOSE_BLUEPRINT_TYPE,
                                         {{TALMOR_LEVELDATA_CHOOSE_BLUEPRINT_A, TALMOR_LEVELDATA_CHOOSE_TREE_A},
                                          {TALMOR_LEVELDATA_CHOOSE_BLUEPRINT_B, TALMOR_LEVELDATA_CHOOSE_TREE_B},
                                          {TALMOR_LEVELDATA_CHOOSE_BLUEPRINT_C, TALMOR_LEVELDATA_CHOOSE_TREE_C}});
    Talmor_LevelData_WriteChooseTrees(rxStream);
    const Talmor_LevelData_EntityLists xLists;
    // The cover points first: they are in the node index before any brain chooses.
    for (const auto& xGroup : {std::make_pair(TALMOR_LEVELDATA_CHOOSE_OBJECT_A_AT, TALMOR_LEVELDATA_CHOOSE_COVER_A_GUIDS),
                               std::make_pair(TALMOR_LEVELDATA_CHOOSE_OBJECT_B_AT, TALMOR_LEVELDATA_CHOOSE_COVER_B_GUIDS)})
        for (u32 u = 0; u < 3; ++u)
        {
            // The points lie on a line from the object along +x at the three distances, at its own
            // height and depth. With distances of 2, 4 and 6 and an object at x = 10 they would
            // stand at 12, 14 and 16.
            const Kelto_Vector_3 xAt(xGroup.first.x + TALMOR_LEVELDATA_CHOOSE_COVER_DISTANCES[u], xGroup.first.y,
                                     xGroup.first.z);
            Talmor_LevelData_WriteEntityChunk<Talmor_ServerNode_CoverpointNode>(
                rxStream, xGroup.second[u], [&xAt](Talmor_ServerNode_CoverpointNode& rxPoint) {
                    rxPoint.SetPosition(xAt);
                    // Made active, so that the points can be chosen from the start of the level
                    // without a message to wake them.
                    Talmor_LevelData_PlaceActive(rxPoint);
                });
        }
    // Each object is a GUID, a place and a blueprint. The last argument of the constructor names
    // the blueprint type, which must be the one WriteTreeBlueprints was given above, or the tree
    // would not be found.
    for (const auto& xObject : {std::make_tuple(TALMOR_LEVELDATA_CHOOSE_OBJECT_A_GUID, TALMOR_LEVELDATA_CHOOSE_OBJECT_A_AT,
                                                TALMOR_LEVELDATA_CHOOSE_BLUEPRINT_A),
                                std::make_tuple(TALMOR_LEVELDATA_CHOOSE_OBJECT_B_GUID, TALMOR_LEVELDATA_CHOOSE_OBJECT_B_AT,
                                                TALMOR_LEVELDATA_CHOOSE_BLUEPRINT_B),
                                std::make_tuple(TALMOR_LEVELDATA_CHOOSE_OBJECT_C_GUID, TALMOR_LEVELDATA_CHOOSE_OBJECT_C_AT,
                                                TALMOR_LEVELDATA_CHOOSE_BLUEPRINT_C)})
        Talmor_LevelData_WriteEntity(rxStream, new Talmor_LevelData_ActionObject(std::get<0>(xObject), std::get<1>(xObject),
                                                                                 std::get<2>(xObject),
                                                                                 TALMOR_LEVELDATA_CHOOSE_BLUEPRINT_TYPE));
}

// The movement level's own message blocks. The trees' events refer to them by number, so the order
// counts: the arrived and failed block constants must point at these two. Both send the same
// message to all clients; only the block differs.
std::vector<std::pair<u16, u32>> Talmor_LevelData_MovementMessageBlocks()
{
    return {{TALMOR_LEVELDATA_LOGIC_MESSAGE, (u32)KELTO_GUID_ALL_CLIENTMACHINES},
            {TALMOR_LEVELDATA_LOGIC_MESSAGE, (u32)KELTO_GUID_ALL_CLIENTMACHINES}};
}

// The two threat courses have one shape at two places: a point is the course's origin plus the
// shared offset. Both indices must be in range; nothing checks them.
Kelto_Vector_3 Talmor_LevelData_ThreatPoint(u32 uCourse, u32 uPoint)
{
    return TALMOR_LEVELDATA_THREAT_ORIGINS[uCourse] + TALMOR_LEVELDATA_THREAT_COURSE[uPoint];
}

// Builds the movement level's waypoint graph. AddChain numbers the waypoints in the order they are
// added and returns the first number of the chain, so the order of the calls fixes every index
// used elsewhere: the walk has 0 to 4, the row 5 to 8, and the first course begins at 9.
Talmor_LevelData_MovementGraph Talmor_LevelData_MovementWaypoints()
{
    Talmor_LevelData_MovementGraph xGraph;
    xGraph.AddChain(TALMOR_LEVELDATA_MOVEMENT_WALK, 5);
    xGraph.AddChain(TALMOR_LEVELDATA_MOVEMENT_ROW, 4);
    for (u32 uCourse = 0; uCourse < 2; ++uCourse)
    {
        Kelto_Vector_3 axCourse[TALMOR_LEVELDATA_THREAT_POINTS];
        for (u32 u = 0; u < TALMOR_LEVELDATA_THREAT_POINTS; ++u)
            axCourse[u] = Talmor_LevelData_ThreatPoint(uCourse, u);
        // The straight way, then the detour from the start round to the goal.
        const u16 usStart = xGraph.AddChain(axCourse, TALMOR_LEVELDATA_THREAT_DETOUR);
        // The points from TALMOR_LEVELDATA_THREAT_DETOUR on form a second chain, which is not yet
        // joined to the first.
        const u16 usDetour =
            xGraph.AddChain(axCourse + TALMOR_LEVELDATA_THREAT_DETOUR, TALMOR_LEVELDATA_THREAT_POINTS - TALMOR_LEVELDATA_THREAT_DETOUR);
        // These two links join the detour to the straight way, one at the start and one at the
        // goal. The course becomes a ring with two ways to the goal, and a path search can choose
        // the longer one to keep away from the threat.
        xGraph.Link(usStart, usDetour);
        xGraph.Link((u16)(usStart + TALMOR_LEVELDATA_THREAT_GOAL), (u16)(usStart + TALMOR_LEVELDATA_THREAT_POINTS - 1));
    }
    return xGraph;
}

// Builds the navigation data from the graph and then marks the straight way of both courses as
// exposed to fire. The detour keeps its built values, which is what lets a search that minds the
// threat prefer it.
Talmor_LevelData_Navigation Talmor_LevelData_MovementNavigation()
{
    // The newest version carries its tree.
    Talmor_LevelData_Navigation x = Talmor_LevelData_MovementWaypoints().BuildNewest();
    // The courses come after the row's four waypoints; with the row starting at 5 this is 9. It
    // repeats the order in which MovementWaypoints adds its chains and must be changed with it.
    const u16 usFirstCourse = TALMOR_LEVELDATA_MOVEMENT_ROW_FIRST_WAYPOINT + 4;
    for (u32 uCourse = 0; uCourse < 2; ++uCourse)
        for (u32 u = TALMOR_LEVELDATA_THREAT_EXPOSED; u < TALMOR_LEVELDATA_THREAT_GOAL; ++u)
        {
            // Records are in waypoint order, so point u of a course is found at the first course's
            // start plus one whole course for each one before it. The loop ends ahead of the goal,
            // so the goal itself is not marked.
            Kelto_AI_LOFData::Record& rxRecord = x.axLineOfFireRecords[usFirstCourse + uCourse * TALMOR_LEVELDATA_THREAT_POINTS + u];
            std::fill(std::begin(rxRecord.m_aucFirstSet), std::end(rxRecord.m_aucFirstSet), TALMOR_LEVELDATA_THREAT_EXPOSURE_VALUE);
            std::fill(std::begin(rxRecord.m_aucSecondSet), std::end(rxRecord.m_aucSecondSet), TALMOR_LEVELDATA_THREAT_EXPOSURE_VALUE);
        }
    return x;
}

// Writes the movement level's kinds in one chunk: the crates' kinds of the object type, the
// blocked soldier's actor kind and the hit reaction. One lambda writes both of the first two
// types, since they differ only in the players' kind and the soldier's extra parameters.
void Talmor_LevelData_WriteMovementBlueprints(Kelto_Chunk_Stream& rxStream)
{
    rxStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
    auto fnTreeBlueprints = [&](u32 uType, std::initializer_list<std::pair<u32, u32>> axEntries) {
        // WriteActorBlueprintType adds the players' kind to the count on its own, so it is given
        // the entries' number as it is, like the plain type beside it.
        if (uType == TALMOR_LEVELDATA_ACTOR_BLUEPRINT_TYPE)
            Talmor_LevelData_WriteActorBlueprintType(rxStream, (s32)axEntries.size());
        else
            rxStream << uType << (s32)axEntries.size();
        // A soldier stands on the level's soldiers' skin and carries the loadout, by whose
        // weapon's states it is animated.
        const bool bSoldier = uType == TALMOR_LEVELDATA_ACTOR_BLUEPRINT_TYPE;
        for (const std::pair<u32, u32>& xEntry : axEntries)
        {
            // An object has its tree alone; a soldier also has the parameters of
            // WriteSquadSoldierParameters, and the constant for their number must match what that
            // function writes.
            rxStream << xEntry.first << (u32)10 << xEntry.first << (u32)0
                     << (s32)(bSoldier ? 1 + TALMOR_LEVELDATA_SQUAD_SOLDIER_PARAMETERS : 1);
            rxStream << Vesk_Brain::uBEHAVIOUR_TREE_KEY_PARAMETER << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
                     << xEntry.second;
            if (bSoldier)
                Talmor_LevelData_WriteSquadSoldierParameters(rxStream);
        }
        rxStream << (u32)0;
    };
    rxStream << (u32)3 << (s32)3;
    fnTreeBlueprints(TALMOR_LEVELDATA_ACTIONS_BLUEPRINT_TYPE,
                     {{TALMOR_LEVELDATA_MOVEMENT_WALKER_BLUEPRINT, TALMOR_LEVELDATA_MOVEMENT_WALKER_TREE},
                      {TALMOR_LEVELDATA_THREAT_BLUEPRINTS[0], TALMOR_LEVELDATA_THREAT_TREES[0]},
                      {TALMOR_LEVELDATA_THREAT_BLUEPRINTS[1], TALMOR_LEVELDATA_THREAT_TREES[1]}});
    fnTreeBlueprints(TALMOR_LEVELDATA_ACTOR_BLUEPRINT_TYPE,
                     {{TALMOR_LEVELDATA_MOVEMENT_BLOCKED_BLUEPRINT, TALMOR_LEVELDATA_MOVEMENT_BLOCKED_TREE}});
    Talmor_LevelData_WriteSquadSoldierHitReaction(rxStream);
    rxStream.EndChunk();
}

// Builds a Move To with a fixed target. The target is a position and not a waypoint, so the search
// has to find the way to it on the level's graph.
Vesk_BehaviourParams* Talmor_LevelData_MovementMoveTo(const Kelto_Vector_3& xTarget)
{
    auto* pxMove = static_cast<Vesk_BehaviourParams_BTA_MoveTo*>(Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTA_MOVE_TO, {}));
    pxMove->m_xPosition = Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(xTarget));
    return pxMove;
}

// Builds the node that reports to the clients: its entry event goes out once when the tree gets
// here, and the running child then holds the tree in place so that the report is not sent again.
Vesk_BehaviourParams* Talmor_LevelData_MovementEvent(u32 uEvent)
{
    auto* pxSend = static_cast<Vesk_BehaviourParams_BTD_SendMessages*>(
        Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTD_SEND_MESSAGES, {Talmor_LevelData_ManagerKeepRunning()}));
    pxSend->m_axEvents[0].m_uEventID = uEvent;
    return pxSend;
}

// Builds a Serial with the given mode. The mode decides what the second child means: with
// EXECUTE_UNTIL_FAILURE it follows a success of the first, with EXECUTE_UNTIL_SUCCESS it follows a
// failure.
Vesk_BehaviourParams* Talmor_LevelData_MovementSerial(s32 iMode, std::initializer_list<Vesk_BehaviourParams*> apxChildren)
{
    auto* pxSerial = static_cast<Vesk_BehaviourParams_BTM_Serial*>(Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTM_SERIAL, apxChildren));
    pxSerial->SetExecutionMode(iMode);
    return pxSerial;
}

// Writes one soldier kind that follows a tree, with body, tree and rifle loadout, into an actor
// type already open. The caller counts it; WriteWalkerKinds does so by the size of its list.
void Talmor_LevelData_WriteWalkerKind(Kelto_Chunk_Stream& rxStream, u32 uBlueprint, u32 uTree)
{
    rxStream << uBlueprint << (u32)10 << uBlueprint << (u32)0 << (s32)3;
    rxStream << Talmor_ServerEntity_Actor::uBP_SKILL_BODY << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
             << Kelto_GetHashID(TALMOR_LEVELDATA_VERTEBRATE_SKIN);
    rxStream << Vesk_Brain::uBEHAVIOUR_TREE_KEY_PARAMETER << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3 << uTree;
    rxStream << Talmor_ServerEntity_Actor::uBP_LOADOUT << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
             << TALMOR_LEVELDATA_LOADOUT_BLUEPRINT;
}

// Writes a complete chunk of walker kinds, each pair being a blueprint and its tree. The size
// handed on leaves out the players' kind: two pairs give three blueprints. No hit reaction type is
// written here.
void Talmor_LevelData_WriteWalkerKinds(Kelto_Chunk_Stream& rxStream, const std::vector<std::pair<u32, u32>>& axKinds)
{
    rxStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
    rxStream << (u32)3 << (s32)1;
    Talmor_LevelData_WriteActorBlueprintType(rxStream, (s32)axKinds.size());
    for (const std::pair<u32, u32>& xKind : axKinds)
        Talmor_LevelData_WriteWalkerKind(rxStream, xKind.first, xKind.second);
    rxStream << (u32)0;
    rxStream.EndChunk();
}

// Writes a tree that moves to a target and then reports. With EXECUTE_UNTIL_FAILURE the event
// means that the mover arrived; with EXECUTE_UNTIL_SUCCESS the Serial gets to the event only when
// the move failed, so it means that no way was found.
void Talmor_LevelData_WriteWalkTree(Kelto_Chunk_Stream& rxStream, u32 uTree, s32 iMode, const Kelto_Vector_3& xTarget,
                                    u32 uEvent)
{
    Talmor_LevelData_WriteManagerTree(
        rxStream, uTree,
        Talmor_LevelData_MovementSerial(iMode, {Talmor_LevelData_MovementMoveTo(xTarget), Talmor_LevelData_MovementEvent(uEvent)}),
        [] {});
}

// Writes a tree that walks to a goal under a Modify Path Find, which changes how the path is
// searched for. The walk must be inside the decorator, since its settings apply to the searches of
// its child.
void Talmor_LevelData_WriteThreatCourseTree(Kelto_Chunk_Stream& rxStream, u32 uTree, const Kelto_Vector_3& xThreat,
                                            const Kelto_Vector_3& xGoal, u32 uEvent, s32 iSearchKind)
{
    auto* pxThreat = new Talmor_Navigation::ThreatParams();
    pxThreat->m_xThreatPosition = Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(xThreat));
    auto* pxModifier = static_cast<Vesk_BehaviourParams_BTD_ModifyPathFind*>(Talmor_LevelData_TreeNode(
        VESK_BT_TYPE_BTD_MODIFY_PATH_FIND,
        {Talmor_LevelData_MovementSerial(
            EXECUTE_UNTIL_FAILURE, {Talmor_LevelData_MovementMoveTo(xGoal), Talmor_LevelData_MovementEvent(uEvent)})}));
    pxModifier->m_iSearchFunctorType = iSearchKind;
    // Says of which kind the settings are; it must name the class handed to SetTestParams, here
    // the threat's. iSearchKind picks the search, and is what differs between the two courses.
    pxModifier->m_iTestParamsType = (s32)Talmor_Navigation::FUNCTOR_PARAMS_THREAT;
    pxModifier->SetTestParams(pxThreat);
    Talmor_LevelData_WriteManagerTree(rxStream, uTree, pxModifier, [] {});
}

// Writes the movement level's trees: the walker's, the blocked soldier's and one for each threat
// course. The keys are the ones the blueprints of WriteMovementBlueprints name.
void Talmor_LevelData_WriteMovementTrees(Kelto_Chunk_Stream& rxStream)
{
    // Index 4 is the last of the walk's five waypoints. The arrived event follows only if the
    // whole walk succeeds.
    Talmor_LevelData_WriteWalkTree(rxStream, TALMOR_LEVELDATA_MOVEMENT_WALKER_TREE, EXECUTE_UNTIL_FAILURE,
                                   TALMOR_LEVELDATA_MOVEMENT_WALK[4], TALMOR_LEVELDATA_MOVEMENT_ARRIVED_EVENT);
    // The target is the row's last waypoint, beyond the blocked link. The Move To has to fail for
    // the failed event to go out; if it succeeded the Serial would end without a message.
    Talmor_LevelData_WriteWalkTree(rxStream, TALMOR_LEVELDATA_MOVEMENT_BLOCKED_TREE, EXECUTE_UNTIL_SUCCESS,
                                   TALMOR_LEVELDATA_MOVEMENT_ROW[3], TALMOR_LEVELDATA_MOVEMENT_FAILED_EVENT);
    // Each course's walk under a Modify Path Find of its kind, whose settings name the threat at
    // the course's middle waypoint.
    for (u32 uCourse = 0; uCourse < 2; ++uCourse)
        Talmor_LevelData_WriteThreatCourseTree(rxStream, TALMOR_LEVELDATA_THREAT_TREES[uCourse],
                                               Talmor_LevelData_ThreatPoint(uCourse, TALMOR_LEVELDATA_THREAT_AT),
                                               Talmor_LevelData_ThreatPoint(uCourse, TALMOR_LEVELDATA_THREAT_GOAL),
                                               TALMOR_LEVELDATA_MOVEMENT_ARRIVED_EVENT,
                                               TALMOR_LEVELDATA_THREAT_SEARCH_KINDS[uCourse]);
}

// Binds one event to a block of the static message table on a crate or a soldier. The hash must be
// the one its tree's Send Messages raises; an event with no binding on the entity reaches no
// block.
void Talmor_LevelData_SetMovementEvent(Kelto_ServerEntity_PhysicalObject& rxMover, u32 uEvent, u16 usBlock)
{
    Kelto_ServerEntity_PhysicalObject::TriggerEvent xEvent;
    xEvent.m_uEventHash = uEvent;
    xEvent.m_xBlock = Kelto_StaticMessageBlockRef(usBlock);
    rxMover.SetTriggerEvents(&xEvent, 1);
}

// Writes a crate that runs a tree. It is given as the waypoint it stands on, and the object is put
// TALMOR_LEVELDATA_MOVEMENT_CRATE_HEIGHT below that, so callers pass points of the course
// unchanged.
void Talmor_LevelData_WriteMovementCrate(Kelto_Chunk_Stream& rxStream, u32 uGuid, const Kelto_Vector_3& xOnFloor,
                                         u32 uBlueprint, u32 uEvent, u16 usBlock)
{
    auto* pxCrate = new Talmor_LevelData_ActionObject(
        uGuid, xOnFloor - Kelto_Vector_3(0.0f, TALMOR_LEVELDATA_MOVEMENT_CRATE_HEIGHT, 0.0f), uBlueprint);
    Talmor_LevelData_SetMovementEvent(*pxCrate, uEvent, usBlock);
    Talmor_LevelData_WriteEntity(rxStream, pxCrate);
}

// Writes a german soldier that has a brain and one bound event, in the same steps as WriteActor.
// It is a function of its own because it can also write the soldier inactive, which WriteActor
// cannot.
void Talmor_LevelData_WriteMovementSoldier(Kelto_Chunk_Stream& rxStream, u32 uGuid, const Kelto_Vector_3& xPosition,
                                           u32 uBlueprint, u32 uEvent, u16 usBlock, bool bActive)
{
    Talmor_LevelData_Actor* pxActor = new Talmor_LevelData_Actor(uGuid, xPosition,
                                                                 Talmor_ServerEntity_Squad_Infantry::uALLEGIANCE_GERMAN, uBlueprint);
    // Clearing the state flags leaves the soldier out of play until an activating message reaches
    // it, as in the blocked routes level. It is done before the write, so the record itself says
    // inactive.
    if (!bActive)
        pxActor->SetActiveValue((Kelto_Entity_StateFlags)0);
    Talmor_LevelData_SetMovementEvent(*pxActor, uEvent, usBlock);
    pxActor->CreateAndInitialiseBrain();
    Kelto_Chunk_Entity::WriteToChunkStream(pxActor, rxStream);
    pxActor->PreDestructionShutdown();
    delete pxActor;
}

// Writes the whole movement level: navigation and its settings, the blocker, kinds and trees, and
// then the movers. Whatever the movers name by key or GUID is in the stream before them.
void Talmor_LevelData_WriteMovementLevel(Kelto_Chunk_Stream& rxStream)
{
    Talmor_LevelData_WriteNavigationChunk(rxStream, Talmor_LevelData_MovementNavigation());
    Talmor_LevelData_WriteWaypointingSettingsChunk(rxStream, 3, TALMOR_LEVELDATA_WAYPOINTING_DISTANCE);
    // Both ways of the row's middle link.
    const u16 usSecond = TALMOR_LEVELDATA_MOVEMENT_ROW_FIRST_WAYPOINT + 1;
    // The second and third waypoints of the row, 6 and 7 when the row starts at 5. The link
    // between them is the only way along the row.
    const u16 usThird = usSecond + 1;
    // The graph is built a second time just to look up link numbers. It holds no random choice, so
    // the numbers fit the navigation chunk written above.
    const Talmor_LevelData_MovementGraph xGraph = Talmor_LevelData_MovementWaypoints();
    // A blocked link is a waypoint and the link's number in that waypoint's own list. Each
    // direction is a separate link, so both are named; with one missing the row could still be
    // walked the other way.
    Talmor_LevelData_WriteWaypointBlocker(rxStream, TALMOR_LEVELDATA_MOVEMENT_BLOCKER_GUID,
                                          {{usSecond, xGraph.LinkIndex(usSecond, usThird)},
                                           {usThird, xGraph.LinkIndex(usThird, usSecond)}});
    Talmor_LevelData_WriteMovementBlueprints(rxStream);
    Talmor_LevelData_WriteMovementTrees(rxStream);
    const Talmor_LevelData_EntityLists xLists;
    // The walker and the two threat movers are crates and raise the same arrived event to the same
    // block, so a client sees that one has arrived but not which.
    Talmor_LevelData_WriteMovementCrate(rxStream, TALMOR_LEVELDATA_MOVEMENT_WALKER_GUID, TALMOR_LEVELDATA_MOVEMENT_WALK[0],
                                        TALMOR_LEVELDATA_MOVEMENT_WALKER_BLUEPRINT, TALMOR_LEVELDATA_MOVEMENT_ARRIVED_EVENT,
                                        TALMOR_LEVELDATA_MOVEMENT_ARRIVED_BLOCK);
    for (u32 uCourse = 0; uCourse < 2; ++uCourse)
        Talmor_LevelData_WriteMovementCrate(rxStream, TALMOR_LEVELDATA_THREAT_MOVER_GUIDS[uCourse],
                                            Talmor_LevelData_ThreatPoint(uCourse, TALMOR_LEVELDATA_THREAT_START),
                                            TALMOR_LEVELDATA_THREAT_BLUEPRINTS[uCourse],
                                            TALMOR_LEVELDATA_MOVEMENT_ARRIVED_EVENT, TALMOR_LEVELDATA_MOVEMENT_ARRIVED_BLOCK);
    // The blocked one is a real soldier. It stands on the row's first waypoint with the blocked
    // link between it and its target.
    Talmor_LevelData_WriteMovementSoldier(rxStream, TALMOR_LEVELDATA_MOVEMENT_BLOCKED_GUID, TALMOR_LEVELDATA_MOVEMENT_ROW[0],
                                          TALMOR_LEVELDATA_MOVEMENT_BLOCKED_BLUEPRINT, TALMOR_LEVELDATA_MOVEMENT_FAILED_EVENT,
                                          TALMOR_LEVELDATA_MOVEMENT_FAILED_BLOCK);
}

// One block for each cover phase, in the order of the message table. WriteCoverSoldier binds phase
// 1 to the first of them and counts up, so the table must list the phases in the order they are
// numbered.
std::vector<std::pair<u16, u32>> Talmor_LevelData_CoverMessageBlocks()
{
    std::vector<std::pair<u16, u32>> ax;
    for (u16 usMessage : TALMOR_LEVELDATA_COVER_PHASE_MESSAGES)
        ax.push_back({usMessage, (u32)KELTO_GUID_ALL_OTHER_CLIENTMACHINES});
    return ax;
}

// Writes the cover level's three soldier kinds and the hit reaction. The kinds differ only in
// their tree.
void Talmor_LevelData_WriteCoverBlueprints(Kelto_Chunk_Stream& rxStream)
{
    rxStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
    rxStream << (u32)3 << (s32)2;
    Talmor_LevelData_WriteActorBlueprintType(rxStream, 3);
    const u32 auBlueprints[] = {TALMOR_LEVELDATA_COVER_CYCLER_BLUEPRINT, TALMOR_LEVELDATA_COVER_SELECTOR_BLUEPRINT,
                                TALMOR_LEVELDATA_COVER_PACED_BLUEPRINT};
    // Runs in step with auBlueprints: entry u here is the tree of entry u there. Both need as many
    // entries as the loop and the count above take, which is three.
    const u32 auTrees[] = {TALMOR_LEVELDATA_COVER_TREE, TALMOR_LEVELDATA_COVER_SELECT_TREE, TALMOR_LEVELDATA_COVER_PACED_TREE};
    for (u32 u = 0; u < 3; ++u)
    {
        rxStream << auBlueprints[u] << (u32)10 << auBlueprints[u] << (u32)0
                 << (s32)(1 + TALMOR_LEVELDATA_SQUAD_SOLDIER_PARAMETERS);
        rxStream << Vesk_Brain::uBEHAVIOUR_TREE_KEY_PARAMETER << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3 << auTrees[u];
        Talmor_LevelData_WriteSquadSoldierParameters(rxStream);
    }
    rxStream << (u32)0;
    Talmor_LevelData_WriteSquadSoldierHitReaction(rxStream);
    rxStream.EndChunk();
}

// Writes a Cover tree for the level's cover point, which hands over to one of six other trees for
// each phase. uFirstPhaseTree is the key just before the first phase's: a base of 0x100 gives
// 0x101 for entering, 0x102 for being in cover, and so on to 0x106 for leaving.
void Talmor_LevelData_WriteCoverManagerTree(Kelto_Chunk_Stream& rxStream, u32 uTree, u32 uFirstPhaseTree)
{
    auto* pxCover = static_cast<Talmor_BehaviourParams_BTM_Cover*>(Talmor_LevelData_TreeNode(TALMOR_BT_TYPE_BTM_COVER, {}));
    pxCover->m_uEnteringCoverTree = uFirstPhaseTree + 1;
    pxCover->m_uInCoverTree = uFirstPhaseTree + 2;
    pxCover->m_uEmergingFromCoverTree = uFirstPhaseTree + 3;
    pxCover->m_uAtEmergePointTree = uFirstPhaseTree + 4;
    pxCover->m_uReturningToCoverTree = uFirstPhaseTree + 5;
    pxCover->m_uExitingCoverTree = uFirstPhaseTree + 6;
    pxCover->m_xCoverPoint =
        Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(Kelto_Any_Object(TALMOR_LEVELDATA_COVER_POINT_GUID, 56)));
    Talmor_LevelData_WriteManagerTree(rxStream, uTree, pxCover, [] {});
}

// Writes two sets of six phase trees, a Cover tree over each, and the tree that selects an emerge
// point. The first set finishes each phase at once, the second holds each phase for a time; both
// raise the same six events.
void Talmor_LevelData_WriteCoverTrees(Kelto_Chunk_Stream& rxStream)
{
    for (u32 uPhase = 1; uPhase <= 6; ++uPhase)
    {
        // The child is a plain True, so the phase sends its event on entry and is over at once.
        auto* pxSend = static_cast<Vesk_BehaviourParams_BTD_SendMessages*>(
            Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTD_SEND_MESSAGES, {Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTC_TRUE, {})}));
        pxSend->m_axEvents[0].m_uEventID = TALMOR_LEVELDATA_COVER_EVENT + uPhase;
        // The phase number is added to the base key, from 1 to 6, just as WriteCoverManagerTree
        // expects; counting from 0 would leave its last phase without a tree.
        Talmor_LevelData_WriteManagerTree(rxStream, TALMOR_LEVELDATA_COVER_PHASE_TREE + uPhase, pxSend, [] {});
    }
    Talmor_LevelData_WriteCoverManagerTree(rxStream, TALMOR_LEVELDATA_COVER_TREE, TALMOR_LEVELDATA_COVER_PHASE_TREE);

    // The paced phases: the entry event, then a wait that succeeds.
    for (u32 uPhase = 1; uPhase <= 6; ++uPhase)
    {
        // The timer ends a child that would run for ever, and the Always Succeed around it turns
        // the end into a success, so the Cover tree moves on to the next phase and does not see a
        // failed one.
        auto* pxTimer = static_cast<Vesk_BehaviourParams_BTD_Timer*>(
            Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTD_TIMER, {Talmor_LevelData_ManagerKeepRunning()}));
        pxTimer->m_xDuration.SetConstant(TALMOR_LEVELDATA_COVER_PACED_PHASE_TIME);
        auto* pxSend = static_cast<Vesk_BehaviourParams_BTD_SendMessages*>(Talmor_LevelData_TreeNode(
            VESK_BT_TYPE_BTD_SEND_MESSAGES, {Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTD_ALWAYS_SUCCEED, {pxTimer})}));
        // The same events as in the first set: the two soldiers use one set of message blocks, and
        // the trees differ in pace alone.
        pxSend->m_axEvents[0].m_uEventID = TALMOR_LEVELDATA_COVER_EVENT + uPhase;
        Talmor_LevelData_WriteManagerTree(rxStream, TALMOR_LEVELDATA_COVER_PACED_PHASE_TREE + uPhase, pxSend, [] {});
    }
    Talmor_LevelData_WriteCoverManagerTree(rxStream, TALMOR_LEVELDATA_COVER_PACED_TREE, TALMOR_LEVELDATA_COVER_PACED_PHASE_TREE);

    // Picks the place to come out of cover against a threat at (0, 0, 10), a fixed position, so no
    // enemy is needed in the level. The tree runs this one action without a running child after
    // it.
    auto* pxSelect = static_cast<Talmor_BehaviourParams_BTA_SelectEmergePoint*>(
        Talmor_LevelData_TreeNode(TALMOR_BT_TYPE_BTA_SELECT_EMERGE_POINT, {}));
    pxSelect->m_xCoverPoint =
        Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(Kelto_Any_Guid(TALMOR_LEVELDATA_COVER_POINT_GUID)));
    pxSelect->m_xThreatPosition =
        Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(Kelto_Vector_3(0.0f, 0.0f, 10.0f)));
    Talmor_LevelData_WriteManagerTree(rxStream, TALMOR_LEVELDATA_COVER_SELECT_TREE, pxSelect, [] {});
}

// Writes a german soldier that reports all six cover phases. It does the same steps as WriteActor,
// which can bind only one event.
void Talmor_LevelData_WriteCoverSoldier(Kelto_Chunk_Stream& rxStream, u32 uGuid, const Kelto_Vector_3& xPosition,
                                        u32 uBlueprint)
{
    Talmor_LevelData_Actor* pxActor =
        new Talmor_LevelData_Actor(uGuid, xPosition, Talmor_ServerEntity_Squad_Infantry::uALLEGIANCE_GERMAN, uBlueprint);
    Kelto_ServerEntity_PhysicalObject::TriggerEvent axEvents[6];
    for (u32 u = 0; u < 6; ++u)
    {
        // Index 0 is phase 1, hence the + 1 on the event but not on the block: phase 1 goes to the
        // first of the phase blocks and phase 6 to the sixth.
        axEvents[u].m_uEventHash = TALMOR_LEVELDATA_COVER_EVENT + u + 1;
        axEvents[u].m_xBlock = Kelto_StaticMessageBlockRef((u16)(TALMOR_LEVELDATA_COVER_EVENT_BLOCK + u));
    }
    pxActor->SetTriggerEvents(axEvents, 6);
    pxActor->CreateAndInitialiseBrain();
    Kelto_Chunk_Entity::WriteToChunkStream(pxActor, rxStream);
    pxActor->PreDestructionShutdown();
    delete pxActor;
}

// Writes the cover point and then the soldiers that name it by GUID. The cycler and the paced
// soldier report their phases; the selector has no event bound and goes through WriteActor.
void Talmor_LevelData_WriteCoverSoldiers(Kelto_Chunk_Stream& rxStream)
{
    const Talmor_LevelData_EntityLists xLists;
    Talmor_LevelData_WriteEntityChunk<Talmor_LevelData_LowCoverpoint>(rxStream, TALMOR_LEVELDATA_COVER_POINT_GUID);
    Talmor_LevelData_WriteCoverSoldier(rxStream, TALMOR_LEVELDATA_COVER_CYCLER_GUID, TALMOR_LEVELDATA_COVER_CYCLER_POSITION,
                                       TALMOR_LEVELDATA_COVER_CYCLER_BLUEPRINT);
    Talmor_LevelData_WriteCoverSoldier(rxStream, TALMOR_LEVELDATA_COVER_PACED_GUID, TALMOR_LEVELDATA_COVER_PACED_POSITION,
                                       TALMOR_LEVELDATA_COVER_PACED_BLUEPRINT);
    Talmor_LevelData_WriteActor(rxStream, TALMOR_LEVELDATA_COVER_SELECTOR_GUID, TALMOR_LEVELDATA_COVER_SELECTOR_POSITION,
                                Talmor_ServerEntity_Squad_Infantry::uALLEGIANCE_GERMAN, true,
                                TALMOR_LEVELDATA_COVER_SELECTOR_BLUEPRINT);
}

// The same layout as WriteCoverBlueprints for the sniping level's three kinds. The russian sniper
// has the same body and loadout as the two german soldiers; its side is set on the actor and not
// in the blueprint.
void Talmor_LevelData_WriteSnipersBlueprints(Kelto_Chunk_Stream& rxStream)
{
    rxStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
    rxStream << (u32)3 << (s32)2;
    Talmor_LevelData_WriteActorBlueprintType(rxStream, 3);
    const u32 auBlueprints[] = {TALMOR_LEVELDATA_SNIPERS_ROUTER_BLUEPRINT, TALMOR_LEVELDATA_SNIPERS_NO_ROUTE_BLUEPRINT,
                                TALMOR_LEVELDATA_SNIPERS_SNIPER_BLUEPRINT};
    const u32 auTrees[] = {TALMOR_LEVELDATA_SNIPERS_ROUTER_TREE, TALMOR_LEVELDATA_SNIPERS_NO_ROUTE_TREE,
                           TALMOR_LEVELDATA_SNIPERS_SNIPER_TREE};
    // Pairs each blueprint with the tree at the same index, so the two arrays above must keep the
    // same order.
    for (u32 u = 0; u < 3; ++u)
    {
        rxStream << auBlueprints[u] << (u32)10 << auBlueprints[u] << (u32)0
                 << (s32)(1 + TALMOR_LEVELDATA_SQUAD_SOLDIER_PARAMETERS);
        rxStream << Vesk_Brain::uBEHAVIOUR_TREE_KEY_PARAMETER << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3 << auTrees[u];
        Talmor_LevelData_WriteSquadSoldierParameters(rxStream);
    }
    rxStream << (u32)0;
    Talmor_LevelData_WriteSquadSoldierHitReaction(rxStream);
    rxStream.EndChunk();
}

// Builds a Create Tactical Route inside a Send Messages. Which outcome is reported depends on
// uSlot: 2 is the child's success and 3 its failure, so one builder serves both the soldier that
// gets a route and the one that does not.
Vesk_BehaviourParams* Talmor_LevelData_SnipersRouteTree(s32 iRouteType, u32 uSlot, u32 uEvent)
{
    auto* pxRoute = static_cast<Talmor_BehaviourParams_BTA_CreateTacticalRoute*>(
        Talmor_LevelData_TreeNode(TALMOR_BT_TYPE_BTA_CREATE_TACTICAL_ROUTE, {}));
    pxRoute->m_xStartPosition = Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(TALMOR_LEVELDATA_SNIPERS_ROUTE_START));
    pxRoute->m_xDestination = Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(TALMOR_LEVELDATA_SNIPERS_ROUTE_END));
    pxRoute->m_iRouteType = iRouteType;
    auto* pxSend = static_cast<Vesk_BehaviourParams_BTD_SendMessages*>(
        Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTD_SEND_MESSAGES, {pxRoute}));
    // Only this slot is given an event; the other outcomes pass without a message. The slot must
    // lie within the decorator's four.
    pxSend->m_axEvents[uSlot].m_uEventID = uEvent;
    return pxSend;
}

// Writes the three trees of the sniping level. The two route trees share their ends and differ in
// route type, slot and event; the sniper's takes up its point and then snipes.
void Talmor_LevelData_WriteSnipersTrees(Kelto_Chunk_Stream& rxStream)
{
    // The decorator's slots: entry, exit, the child's success, its failure.
    Talmor_LevelData_WriteManagerTree(rxStream, TALMOR_LEVELDATA_SNIPERS_ROUTER_TREE,
                                      Talmor_LevelData_SnipersRouteTree(TALMOR_AI_ROUTE_DIRECT, 2,
                                                                        TALMOR_LEVELDATA_SNIPERS_ROUTE_MADE_EVENT),
                                      [] {});
    Talmor_LevelData_WriteManagerTree(rxStream, TALMOR_LEVELDATA_SNIPERS_NO_ROUTE_TREE,
                                      Talmor_LevelData_SnipersRouteTree(2, 3, TALMOR_LEVELDATA_SNIPERS_NO_ROUTE_EVENT), [] {});
    // Taking up the point comes first, because the sniping after it works from the point the
    // soldier has been set at.
    auto* pxSet = static_cast<Talmor_BehaviourParams_BTA_SetAtSniperPoint*>(
        Talmor_LevelData_TreeNode(TALMOR_BT_TYPE_BTA_SET_AT_SNIPER_POINT, {}));
    pxSet->m_xSniperPoint =
        Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(Kelto_Any_Guid(TALMOR_LEVELDATA_SNIPERS_POINT_GUID)));
    Vesk_BehaviourParams* pxSerial = Talmor_LevelData_TreeNode(
        VESK_BT_TYPE_BTM_SERIAL, {pxSet, Talmor_LevelData_TreeNode(TALMOR_BT_TYPE_BTA_PASSIVE_SNIPING, {})});
    Talmor_LevelData_WriteManagerTree(rxStream, TALMOR_LEVELDATA_SNIPERS_SNIPER_TREE, pxSerial, [] {});
}

// Writes a tactical node's record by hand, without building an entity. The versions at the head of
// each part tell the reader which fields to expect, so the fields must be changed together with
// them.
void Talmor_LevelData_WriteTacticalNode(Kelto_Chunk_Stream& rxStream, u32 uGuid, const Kelto_Vector_3& xPosition,
                                        const std::vector<u32>& auLinks)
{
    Kelto_Chunk_Memory_Stream xBody(128, true);
    xBody << (s32)2;
    // The node part (version 3) with its active server-entity part (version 6, no events).
    xBody << (s32)3 << (s32)6 << 0u << 0u << (u8)1 << (u8)1 << (u8)1 << (s32)0;
    xBody << 0u << xPosition.x << xPosition.y << xPosition.z << 0u;
    xBody << (u32)auLinks.size();
    // Written back to front, since a reader that puts each one at the front of its list turns the
    // order round. Links 9101 and 9103 are written as 9103, 9101: the reader holds 9103, then 9101
    // ahead of it, which is the order given.
    for (auto it = auLinks.rbegin(); it != auLinks.rend(); ++it)
        xBody << *it;
    xBody << 0u;
    Talmor_LevelData_WriteEntityBody(rxStream, uGuid, TALMOR_ENTITYCLASS_TACTICALNODE, Talmor_LevelData_Bytes(xBody));
}

// Writes the sniping level's entities: the nodes, the sniper point and the three soldiers. The
// nodes and the point come first, as the trees refer to them.
void Talmor_LevelData_WriteSnipers(Kelto_Chunk_Stream& rxStream)
{
    const Talmor_LevelData_EntityLists xLists;
    const u32* puNodes = TALMOR_LEVELDATA_SNIPERS_NODE_GUIDS;
    // A link runs one way, so each of a linked pair lists the other: the first names the second,
    // the second names both its neighbours, the third names the second.
    Talmor_LevelData_WriteTacticalNode(rxStream, puNodes[0], TALMOR_LEVELDATA_SNIPERS_NODE_POSITIONS[0], {puNodes[1]});
    Talmor_LevelData_WriteTacticalNode(rxStream, puNodes[1], TALMOR_LEVELDATA_SNIPERS_NODE_POSITIONS[1], {puNodes[0], puNodes[2]});
    Talmor_LevelData_WriteTacticalNode(rxStream, puNodes[2], TALMOR_LEVELDATA_SNIPERS_NODE_POSITIONS[2], {puNodes[1]});
    Talmor_LevelData_WriteEntityChunk<Talmor_ServerNode_SniperPoint>(
        rxStream, TALMOR_LEVELDATA_SNIPERS_POINT_GUID,
        [](Talmor_ServerNode_SniperPoint& rxPoint) { rxPoint.SetPosition(TALMOR_LEVELDATA_SNIPERS_POINT_POSITION); });
    const u32 uGerman = Talmor_ServerEntity_Squad_Infantry::uALLEGIANCE_GERMAN;
    Kelto_ServerEntity_PhysicalObject::TriggerEvent xMade;
    // Each german soldier is bound to the one event its tree can raise, and both bindings lead to
    // the same message block. The message therefore says that the expected outcome came, for the
    // route made as for the route refused.
    xMade.m_uEventHash = TALMOR_LEVELDATA_SNIPERS_ROUTE_MADE_EVENT;
    xMade.m_xBlock = Kelto_StaticMessageBlockRef(TALMOR_LEVELDATA_SNIPERS_EVENT_BLOCK);
    Talmor_LevelData_WriteActor(rxStream, TALMOR_LEVELDATA_SNIPERS_ROUTER_GUID, Kelto_Vector_3(12.0f, 0.0f, -10.0f), uGerman,
                                true, TALMOR_LEVELDATA_SNIPERS_ROUTER_BLUEPRINT, KELTO_GUID_UNREGISTERED, xMade);
    Kelto_ServerEntity_PhysicalObject::TriggerEvent xNone;
    xNone.m_uEventHash = TALMOR_LEVELDATA_SNIPERS_NO_ROUTE_EVENT;
    xNone.m_xBlock = Kelto_StaticMessageBlockRef(TALMOR_LEVELDATA_SNIPERS_EVENT_BLOCK);
    Talmor_LevelData_WriteActor(rxStream, TALMOR_LEVELDATA_SNIPERS_NO_ROUTE_GUID, Kelto_Vector_3(16.0f, 0.0f, -10.0f), uGerman,
                                true, TALMOR_LEVELDATA_SNIPERS_NO_ROUTE_BLUEPRINT, KELTO_GUID_UNREGISTERED, xNone);
    // The sniper starts exactly at the sniper point, so it need not walk there, and this level
    // writes no waypoints for it. It has no event bound.
    Talmor_LevelData_WriteActor(rxStream, TALMOR_LEVELDATA_SNIPERS_SNIPER_GUID, TALMOR_LEVELDATA_SNIPERS_POINT_POSITION,
                                Talmor_ServerEntity_Squad_Infantry::uALLEGIANCE_RUSSIAN, true,
                                TALMOR_LEVELDATA_SNIPERS_SNIPER_BLUEPRINT);
}

// Writes the animation states for the paired moves, once for empty hands and once for the players'
// rifle. Both states name the paired animation set, by which an actor finds the body animations
// that WritePairedMoves adds.
void Talmor_LevelData_WritePairedStates(Kelto_Chunk_Stream& rxStream)
{
    Talmor_Actor_AnimStateData_Single xIdle;
    xIdle.m_uAnimationHash = Kelto_GetHashID(TALMOR_LEVELDATA_VERTEBRATE_IDLE);
    xIdle.m_uFirstValue = TALMOR_LEVELDATA_PAIRED_ANIMATION_SET;
    xIdle.m_uSecondValue = TALMOR_LEVELDATA_PAIRED_ANIMATION_SET;
    // A hit plays the level soldiers' hit reaction (no body zone has one).
    xIdle.m_uFlinchBlueprintHash = TALMOR_LEVELDATA_SQUAD_SOLDIER_HIT_REACTION;
    // A copy of the standing state with only the animation changed. Whatever both are to share
    // must be set on xIdle before this line.
    Talmor_Actor_AnimStateData_Single xWalk = xIdle;
    xWalk.m_uAnimationHash = Kelto_GetHashID(TALMOR_LEVELDATA_VERTEBRATE_WALK);
    // The same for empty hands and for the players' rifle (the shooter holds it).
    for (const u32 uWeapon : {(u32)KELTO_HASH_ID_UNSET, TALMOR_LEVELDATA_RIFLE_BLUEPRINT})
        Talmor_LevelData_WriteStillAndMovingStates(rxStream, uWeapon, xIdle, xWalk);
}

// Writes the grab point blueprint with its four animations into a type that is already open.
// WriteContextMoveParameters calls it and counts it as the fourth blueprint.
void Talmor_LevelData_WritePairedGrabPoint(Kelto_Chunk_Stream& rxStream)
{
    static const u32 s_auKeys[4] = {0x50942464u, 0x1BA0DD29u, 0xA89D4714u, 0x27372727u};
    rxStream << TALMOR_LEVELDATA_PAIRED_GRAB_POINT << (u32)10 << TALMOR_LEVELDATA_PAIRED_GRAB_POINT << (u32)0 << (s32)4;
    // Key u goes with animation u, so s_auKeys and TALMOR_LEVELDATA_PAIRED_ANIMATIONS have to keep
    // the same order.
    for (u32 u = 0; u < 4; ++u)
        rxStream << s_auKeys[u] << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
                 << Kelto_GetHashID(TALMOR_LEVELDATA_PAIRED_ANIMATIONS[u]);
}

// Writes the paired moves level: skin, animations, states, the carry marker, the paired animations
// and their sets, and one soldier without a brain, which stays where it is put for the players to
// use.
void Talmor_LevelData_WritePairedMoves(Kelto_Chunk_Stream& rxStream)
{
    // The animated soldiers' skin and animations, with states of their own (a weapon's states come once).
    const s32 iBones = TALMOR_LEVELDATA_VERTEBRATE_SKIN_BONES;
    // The skin, the boxes and the three clips are written one by one because
    // WriteVertebrateAnimations would also write its own states, and those of the empty hands
    // would then be in the level twice.
    Talmor_LevelData_WriteSkinChunk(rxStream, TALMOR_LEVELDATA_VERTEBRATE_SKIN, 14, iBones);
    Talmor_LevelData_WriteVertebrateSectionBoxes(rxStream);
    Talmor_LevelData_WriteRootMotionAnimChunk(rxStream, TALMOR_LEVELDATA_VERTEBRATE_IDLE, iBones, 2.0f, true, 0.0f);
    Talmor_LevelData_WriteRootMotionAnimChunk(rxStream, TALMOR_LEVELDATA_VERTEBRATE_WALK, iBones, 1.0f, true,
                                              TALMOR_LEVELDATA_VERTEBRATE_WALK_DISTANCE);
    Talmor_LevelData_WriteRootMotionAnimChunk(rxStream, TALMOR_LEVELDATA_VERTEBRATE_PLACEHOLDER, iBones, 1.0f, false, 0.0f);
    Talmor_LevelData_WritePairedStates(rxStream);
    // The carry marker sits on the head's bone, a little in front of it.
    rxStream.BeginChunk(KELTO_CHUNK_ID('H', 'M', 'P', 'T'), 0, 0);
    // One marker. Its layout is the one in WriteFiringSkin, but here the bone is named, so the
    // marker moves with the head.
    rxStream << 1;
    Talmor_LevelData_WriteString(rxStream, TALMOR_LEVELDATA_VERTEBRATE_SKIN);
    rxStream << 0.0f << 0.0f << 0.3f;
    for (int i = 0; i < 9; ++i)
        rxStream << (i % 4 == 0 ? 1.0f : 0.0f);
    rxStream << TALMOR_LEVELDATA_VERTEBRATE_HEAD_BONE;
    Talmor_LevelData_WriteString(rxStream, TALMOR_LEVELDATA_PAIRED_CARRY_MARKER);
    rxStream.EndChunk();
    for (const char* szAnimation : TALMOR_LEVELDATA_PAIRED_ANIMATIONS)
        Talmor_LevelData_WriteRootMotionAnimChunk(rxStream, szAnimation, TALMOR_LEVELDATA_VERTEBRATE_SKIN_BONES, 1.0f,
                                                  false, 0.0f);
    for (const char* szAnimation : TALMOR_LEVELDATA_PAIRED_BODY_ANIMATIONS)
        Talmor_LevelData_WriteRootMotionAnimChunk(rxStream, szAnimation, TALMOR_LEVELDATA_VERTEBRATE_SKIN_BONES, 1.0f,
                                                  false, 0.0f);
    Talmor_LevelData_WriteVertebrateBlueprints(rxStream);

    rxStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
    rxStream << (u32)3 << (s32)1;
    static const u32 s_auBodyKeys[4] = {0x1661BDB9u, 0xDC07AA3Au, 0x965F8A31u, 0x8E398EB5u};
    rxStream << 0x29B7D08Bu << (s32)2;
    // Two animation sets with the same four body animations: the one the states name and a second
    // one by its hash. The 2 written just above counts them.
    for (u32 uSet : {TALMOR_LEVELDATA_PAIRED_ANIMATION_SET, 0x3FC08A29u})
    {
        rxStream << uSet << (u32)10 << uSet << (u32)0 << (s32)4;
        for (u32 u = 0; u < 4; ++u)
            rxStream << s_auBodyKeys[u] << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
                     << Kelto_GetHashID(TALMOR_LEVELDATA_PAIRED_BODY_ANIMATIONS[u]);
    }
    rxStream << (u32)0;
    // The level has no start-point entities: the players fall back on the "base" start-point
    // blueprint, which every level on this skin points at the players' kind on it, so they carry
    // a body at the skin's marker.
    rxStream.EndChunk();

    const Talmor_LevelData_EntityLists xLists;
    // The false leaves out the brain. The blueprint comes from WriteVertebrateBlueprints, so that
    // call has to stay in this level.
    Talmor_LevelData_WriteActor(rxStream, TALMOR_LEVELDATA_PAIRED_SOLDIER_GUID, TALMOR_LEVELDATA_PAIRED_SOLDIER_POSITION,
                                Talmor_ServerEntity_Squad_Infantry::uALLEGIANCE_GERMAN, false,
                                TALMOR_LEVELDATA_VERTEBRATE_SOLDIER_BLUEPRINT);
}

// The walking level's two blocks, arrived and then failed. Block 0 comes before them in the table,
// which makes them 1 and 2, as TALMOR_LEVELDATA_ROOTMOTION_ARRIVED_BLOCK and its neighbour say.
std::vector<std::pair<u16, u32>> Talmor_LevelData_RootMotionMessageBlocks()
{
    return {{TALMOR_LEVELDATA_LOGIC_MESSAGE, (u32)KELTO_GUID_ALL_CLIENTMACHINES},
            {TALMOR_LEVELDATA_LOGIC_MESSAGE, (u32)KELTO_GUID_ALL_CLIENTMACHINES}};
}

// The walker's row is added first and has the waypoints 0 to 2, so the blocked row has 3 to 6.
// TALMOR_LEVELDATA_ROOTMOTION_ROW_FIRST_WAYPOINT is 3 for that reason. The two chains are not
// linked, so neither soldier can get round by the other's row.
Talmor_LevelData_MovementGraph Talmor_LevelData_RootMotionWaypoints()
{
    Talmor_LevelData_MovementGraph xGraph;
    xGraph.AddChain(TALMOR_LEVELDATA_ROOTMOTION_WALK, 3);
    xGraph.AddChain(TALMOR_LEVELDATA_ROOTMOTION_ROW, 4);
    return xGraph;
}

Talmor_LevelData_Navigation Talmor_LevelData_RootMotionNavigation()
{
    return Talmor_LevelData_RootMotionWaypoints().BuildNewest();
}

// Two kinds on the same skin and rifle that differ only in their tree.
void Talmor_LevelData_WriteRootMotionBlueprints(Kelto_Chunk_Stream& rxStream)
{
    Talmor_LevelData_WriteWalkerKinds(rxStream, {{TALMOR_LEVELDATA_ROOTMOTION_WALKER_BLUEPRINT, TALMOR_LEVELDATA_ROOTMOTION_WALKER_TREE},
                                                 {TALMOR_LEVELDATA_ROOTMOTION_BLOCKED_BLUEPRINT, TALMOR_LEVELDATA_ROOTMOTION_BLOCKED_TREE}});
}

// Writes the whole root-motion walking level. Its soldiers are moved by their walk animation, so
// the animations and the states that choose them go in along with the navigation.
void Talmor_LevelData_WriteRootMotionLevel(Kelto_Chunk_Stream& rxStream)
{
    Talmor_LevelData_WriteVertebrateAnimations(rxStream);
    // WriteVertebrateAnimations has already written the states for its default weapon. The
    // soldiers hold the rifle and are animated by its states, so these are needed as well.
    Talmor_LevelData_WriteVertebrateStates(rxStream, TALMOR_LEVELDATA_RIFLE_BLUEPRINT);
    Talmor_LevelData_WriteNavigationChunk(rxStream, Talmor_LevelData_RootMotionNavigation());
    Talmor_LevelData_WriteWaypointingSettingsChunk(rxStream, 3, TALMOR_LEVELDATA_WAYPOINTING_DISTANCE);
    // The row begins at 3, so these are 4 and 5, and the blocked link lies between z = -16 and z =
    // -12.
    const u16 usSecond = TALMOR_LEVELDATA_ROOTMOTION_ROW_FIRST_WAYPOINT + 1;
    const u16 usThird = usSecond + 1;
    const Talmor_LevelData_MovementGraph xGraph = Talmor_LevelData_RootMotionWaypoints();
    Talmor_LevelData_WriteWaypointBlocker(rxStream, TALMOR_LEVELDATA_ROOTMOTION_BLOCKER_GUID,
                                          {{usSecond, xGraph.LinkIndex(usSecond, usThird)},
                                           {usThird, xGraph.LinkIndex(usThird, usSecond)}});
    Talmor_LevelData_WriteRootMotionBlueprints(rxStream);
    // The target is the walk's last point at z = -12, 8 m straight ahead of the start at z = -20.
    Talmor_LevelData_WriteWalkTree(rxStream, TALMOR_LEVELDATA_ROOTMOTION_WALKER_TREE, EXECUTE_UNTIL_FAILURE,
                                   TALMOR_LEVELDATA_ROOTMOTION_WALK[2], TALMOR_LEVELDATA_ROOTMOTION_ARRIVED_EVENT);
    // The target at z = -8 lies past the blocked link. The failed event is what this tree should
    // bring about, and the mode lets it follow only a failed move.
    Talmor_LevelData_WriteWalkTree(rxStream, TALMOR_LEVELDATA_ROOTMOTION_BLOCKED_TREE, EXECUTE_UNTIL_SUCCESS,
                                   TALMOR_LEVELDATA_ROOTMOTION_ROW[3], TALMOR_LEVELDATA_ROOTMOTION_FAILED_EVENT);
    const Talmor_LevelData_EntityLists xLists;
    Talmor_LevelData_WriteMovementSoldier(rxStream, TALMOR_LEVELDATA_ROOTMOTION_WALKER_GUID, TALMOR_LEVELDATA_ROOTMOTION_WALK[0],
                                          TALMOR_LEVELDATA_ROOTMOTION_WALKER_BLUEPRINT,
                                          TALMOR_LEVELDATA_ROOTMOTION_ARRIVED_EVENT, TALMOR_LEVELDATA_ROOTMOTION_ARRIVED_BLOCK);
    Talmor_LevelData_WriteMovementSoldier(rxStream, TALMOR_LEVELDATA_ROOTMOTION_BLOCKED_GUID, TALMOR_LEVELDATA_ROOTMOTION_ROW[0],
                                          TALMOR_LEVELDATA_ROOTMOTION_BLOCKED_BLUEPRINT,
                                          TALMOR_LEVELDATA_ROOTMOTION_FAILED_EVENT, TALMOR_LEVELDATA_ROOTMOTION_FAILED_BLOCK);
}

// Builds the record that starts a turn move: 16 words, or 64 bytes, with the move's ID in the
// first and the angle in the last. All between them stay 0. The 64 in TurnMessageBlocks is this
// size.
std::vector<u32> Talmor_LevelData_TurnRecordWords(f32 fAngle)
{
    std::vector<u32> au(16, 0u);
    au[0] = Talmor_GetMoveID("Talmor_Move_AITurn");
    // The bits are copied as they are, so a NaN comes through unchanged. A plain assignment would
    // convert the angle to an integer instead.
    std::memcpy(&au[15], &fAngle, 4);
    return au;
}

// Builds the record that starts an AI's move into cover: 27 words, or 108 bytes. The target is in
// words 2 to 4 and the orientation in 6 to 14. Without an animation the move gets a duration; with
// one it gets the animation's hash and the fields that go with it.
std::vector<u32> Talmor_LevelData_CoverRecordWords(const Kelto_Vector_3& xTarget, u32 uAnimHash)
{
    // Gives a float's bits as a word, so that floats can stand among the integers of the record.
    auto Word = [](f32 f) {
        u32 u;
        std::memcpy(&u, &f, 4);
        return u;
    };
    std::vector<u32> au(27, 0u);
    au[0] = Talmor_GetMoveID("Talmor_Move_AICover_Enter");
    au[2] = Word(xTarget.x);
    au[3] = Word(xTarget.y);
    au[4] = Word(xTarget.z);
    // Row-major, the third column forward: turned half round about the up axis.
    const f32 afOrientation[9] = {-1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, -1.0f};
    // Word 5 is left at 0: the nine values start at word 6 and end at 14.
    for (u32 u = 0; u < 9; ++u)
        au[6 + u] = Word(afOrientation[u]);
    // A hash of 0 means no animation. The move then has nothing to take its length from, so the
    // last word gives its duration, and the animation's words stay 0.
    if (uAnimHash == 0)
    {
        au[26] = Word(TALMOR_LEVELDATA_TURN_COVER_DURATION);
        return au;
    }
    au[16] = 1u;
    au[17] = Word(0.2f);
    au[20] = uAnimHash;
    au[23] = 1u;
    au[25] = 1u;
    return au;
}

// The turning level's message blocks. The triggers and the soldiers' events name them by their
// place in the table, so an entry put in or moved here changes what each of the block constants
// after it means.
std::vector<Talmor_LevelData_MessageBlock> Talmor_LevelData_TurnMessageBlocks()
{
    const u32 uSoldier = TALMOR_LEVELDATA_TURN_SOLDIER_GUID;
    // Each move record has its size in bytes beside it, four times its number of words: 16 words
    // make 64 and 27 make 108. For the turn and for the cover entry there is first a record with a
    // NaN in it and then a sound one, a quarter turn of 1.5707963 radians and the real target.
    return {{TALMOR_LEVELDATA_LOGIC_MESSAGE, (u32)KELTO_GUID_ALL_CLIENTMACHINES, 0, {}},
            {(u16)KELTO_MSG_MOVE_START, uSoldier, 64,
             Talmor_LevelData_TurnRecordWords(std::numeric_limits<f32>::quiet_NaN())},
            {(u16)KELTO_MSG_MOVE_START, uSoldier, 64, Talmor_LevelData_TurnRecordWords(1.5707963f)},
            {(u16)KELTO_MSG_MOVE_START, TALMOR_LEVELDATA_TURN_COVER_SOLDIER_GUID, 108,
             Talmor_LevelData_CoverRecordWords(Kelto_Vector_3(std::numeric_limits<f32>::quiet_NaN(),
                                                              TALMOR_LEVELDATA_TURN_COVER_TARGET.y,
                                                              TALMOR_LEVELDATA_TURN_COVER_TARGET.z))},
            {(u16)KELTO_MSG_MOVE_START, TALMOR_LEVELDATA_TURN_COVER_SOLDIER_GUID, 108,
             Talmor_LevelData_CoverRecordWords(TALMOR_LEVELDATA_TURN_COVER_TARGET)},
            {TALMOR_LEVELDATA_LOGIC_MESSAGE, (u32)KELTO_GUID_ALL_CLIENTMACHINES, 0, {}},
            {(u16)KELTO_MSG_MOVE_START, TALMOR_LEVELDATA_TURN_ANIMATED_SOLDIER_GUID, 108,
             Talmor_LevelData_CoverRecordWords(TALMOR_LEVELDATA_TURN_ANIMATED_TARGET,
                                               Kelto_GetHashID(TALMOR_LEVELDATA_TURN_ENTRY_ANIMATION))}};
}

// One chain of three waypoints for the walker. The other soldiers here are moved by messages and
// need no way.
Talmor_LevelData_Navigation Talmor_LevelData_TurnNavigation()
{
    Talmor_LevelData_MovementGraph xGraph;
    xGraph.AddChain(TALMOR_LEVELDATA_TURN_WALK, 3);
    return xGraph.BuildNewest();
}

// The first kind serves three soldiers, the one that turns and the two that enter cover; the
// second is the walker's.
void Talmor_LevelData_WriteTurnBlueprints(Kelto_Chunk_Stream& rxStream)
{
    Talmor_LevelData_WriteWalkerKinds(rxStream, {{TALMOR_LEVELDATA_TURN_SOLDIER_BLUEPRINT, TALMOR_LEVELDATA_TURN_SOLDIER_TREE},
                                                 {TALMOR_LEVELDATA_TURN_WALKER_BLUEPRINT, TALMOR_LEVELDATA_TURN_WALKER_TREE}});
}

// Writes rifle states that also carry the six turn animations, in the standing cell and in the
// walking one alike. A soldier can therefore find a turn from either state.
void Talmor_LevelData_WriteTurnStates(Kelto_Chunk_Stream& rxStream)
{
    Talmor_Actor_AnimStateData_SingleRig axCells[2];
    axCells[0].m_uAnimationHash = Kelto_GetHashID(TALMOR_LEVELDATA_VERTEBRATE_IDLE);
    axCells[1].m_uAnimationHash = Kelto_GetHashID(TALMOR_LEVELDATA_VERTEBRATE_WALK);
    for (Talmor_Actor_AnimStateData_SingleRig& rxCell : axCells)
        for (u32 u = 0; u < 6; ++u)
            rxCell.m_auMoreRigAnimationHashes[u] = Kelto_GetHashID(TALMOR_LEVELDATA_TURN_ANIMATIONS[u]);
    // The states are taken by reference to their base class, so the extra hashes are still there
    // when the class factory writes them. Passing them by value would cut them off.
    Talmor_LevelData_WriteStillAndMovingStates(rxStream, TALMOR_LEVELDATA_RIFLE_BLUEPRINT, axCells[0], axCells[1]);
}

// Writes the whole turning level. Three soldiers raise a ready event and wait for a move message
// that a trigger sends; the fourth walks along a row and turns on its way.
void Talmor_LevelData_WriteTurnLevel(Kelto_Chunk_Stream& rxStream)
{
    Talmor_LevelData_WriteVertebrateAnimations(rxStream);
    // The turns have a root distance of 0, as they are to change the facing and not the place.
    // They are written to the same bones as the skin has.
    for (const char* szTurn : TALMOR_LEVELDATA_TURN_ANIMATIONS)
        Talmor_LevelData_WriteRootMotionAnimChunk(rxStream, szTurn, TALMOR_LEVELDATA_VERTEBRATE_SKIN_BONES,
                                                  TALMOR_LEVELDATA_TURN_LENGTH, true, 0.0f, 0x8000,
                                                  TALMOR_LEVELDATA_TURN_BREAK_WINDOW);
    Talmor_LevelData_WriteRootMotionAnimChunk(rxStream, TALMOR_LEVELDATA_TURN_ENTRY_ANIMATION,
                                              TALMOR_LEVELDATA_VERTEBRATE_SKIN_BONES, TALMOR_LEVELDATA_TURN_ENTRY_LENGTH,
                                              false, 0.0f);
    Talmor_LevelData_WriteNavigationChunk(rxStream, Talmor_LevelData_TurnNavigation());
    Talmor_LevelData_WriteWaypointingSettingsChunk(rxStream, 3, TALMOR_LEVELDATA_WAYPOINTING_DISTANCE);
    // The rifle states with the turns, in place of the plain rifle states that the other walking
    // levels write here.
    Talmor_LevelData_WriteTurnStates(rxStream);
    Talmor_LevelData_WriteTurnBlueprints(rxStream);
    // The tree does no more than raise the event and stay running, so a soldier of this kind
    // starts no move of its own to get in the way of the messages.
    Talmor_LevelData_WriteManagerTree(rxStream, TALMOR_LEVELDATA_TURN_SOLDIER_TREE,
                                      Talmor_LevelData_MovementEvent(TALMOR_LEVELDATA_TURN_READY_EVENT), [] {});
    Talmor_LevelData_WriteWalkTree(rxStream, TALMOR_LEVELDATA_TURN_WALKER_TREE, EXECUTE_UNTIL_FAILURE,
                                   TALMOR_LEVELDATA_TURN_WALK[2], TALMOR_LEVELDATA_TURN_ARRIVED_EVENT);
    // Five triggers, one for each move record of TurnMessageBlocks. The blocks for the ready and
    // the arrived event have no trigger, as the soldiers raise those themselves.
    Talmor_LevelData_WriteActionTrigger(rxStream, TALMOR_LEVELDATA_TURN_NAN_TRIGGER_GUID, TALMOR_LEVELDATA_TURN_NAN_BLOCK,
                                        TALMOR_LEVELDATA_TURN_NAN_ACTION);
    Talmor_LevelData_WriteActionTrigger(rxStream, TALMOR_LEVELDATA_TURN_QUARTER_TRIGGER_GUID,
                                        TALMOR_LEVELDATA_TURN_QUARTER_BLOCK, TALMOR_LEVELDATA_TURN_QUARTER_ACTION);
    Talmor_LevelData_WriteActionTrigger(rxStream, TALMOR_LEVELDATA_TURN_NAN_COVER_TRIGGER_GUID,
                                        TALMOR_LEVELDATA_TURN_NAN_COVER_BLOCK, TALMOR_LEVELDATA_TURN_NAN_COVER_ACTION);
    Talmor_LevelData_WriteActionTrigger(rxStream, TALMOR_LEVELDATA_TURN_COVER_TRIGGER_GUID,
                                        TALMOR_LEVELDATA_TURN_COVER_BLOCK, TALMOR_LEVELDATA_TURN_COVER_ACTION);
    Talmor_LevelData_WriteActionTrigger(rxStream, TALMOR_LEVELDATA_TURN_ANIMATED_TRIGGER_GUID,
                                        TALMOR_LEVELDATA_TURN_ANIMATED_BLOCK, TALMOR_LEVELDATA_TURN_ANIMATED_ACTION);
    const Talmor_LevelData_EntityLists xLists;
    Talmor_LevelData_WriteMovementSoldier(rxStream, TALMOR_LEVELDATA_TURN_SOLDIER_GUID, TALMOR_LEVELDATA_TURN_SOLDIER_POSITION,
                                          TALMOR_LEVELDATA_TURN_SOLDIER_BLUEPRINT, TALMOR_LEVELDATA_TURN_READY_EVENT,
                                          TALMOR_LEVELDATA_TURN_READY_BLOCK);
    // The cover soldier and the animated one below share the turning soldier's kind, event and
    // block. They differ in GUID, to which the move messages are sent, and in place.
    Talmor_LevelData_WriteMovementSoldier(rxStream, TALMOR_LEVELDATA_TURN_COVER_SOLDIER_GUID,
                                          TALMOR_LEVELDATA_TURN_COVER_SOLDIER_POSITION, TALMOR_LEVELDATA_TURN_SOLDIER_BLUEPRINT,
                                          TALMOR_LEVELDATA_TURN_READY_EVENT, TALMOR_LEVELDATA_TURN_READY_BLOCK);
    Talmor_LevelData_WriteMovementSoldier(rxStream, TALMOR_LEVELDATA_TURN_WALKER_GUID, TALMOR_LEVELDATA_TURN_WALK[0],
                                          TALMOR_LEVELDATA_TURN_WALKER_BLUEPRINT, TALMOR_LEVELDATA_TURN_ARRIVED_EVENT,
                                          TALMOR_LEVELDATA_TURN_ARRIVED_BLOCK);
    Talmor_LevelData_WriteMovementSoldier(rxStream, TALMOR_LEVELDATA_TURN_ANIMATED_SOLDIER_GUID,
                                          TALMOR_LEVELDATA_TURN_ANIMATED_POSITION, TALMOR_LEVELDATA_TURN_SOLDIER_BLUEPRINT,
                                          TALMOR_LEVELDATA_TURN_READY_EVENT, TALMOR_LEVELDATA_TURN_READY_BLOCK);
}

// Writes a single german soldier at a fixed place. Everything past its side is left at
// WriteActor's defaults.
void Talmor_LevelData_WriteTaggingLevel(Kelto_Chunk_Stream& rxStream)
{
    const Talmor_LevelData_EntityLists xLists;
    Talmor_LevelData_WriteActor(rxStream, TALMOR_LEVELDATA_TAGGING_SOLDIER_GUID, TALMOR_LEVELDATA_TAGGING_SOLDIER_POSITION,
                                Talmor_ServerEntity_Squad_Infantry::uALLEGIANCE_GERMAN);
}

// Builds a record for entering cover and cuts it to uSize bytes. The full record has 15 words, or
// 60 bytes; a size of 40 keeps the first 10 words, target included, and drops the rest. The size
// should be a multiple of 4, since the division rounds down.
std::vector<u32> Talmor_LevelData_CoverMoveRecordWords(u32 uSize)
{
    auto Word = [](f32 f) {
        u32 u;
        std::memcpy(&u, &f, 4);
        return u;
    };
    std::vector<u32> au(15, 0u);
    au[0] = Talmor_GetMoveID("Talmor_Move_EnterCover");
    au[2] = Word(TALMOR_LEVELDATA_COVERMOVE_TARGET.x);
    au[3] = Word(TALMOR_LEVELDATA_COVERMOVE_TARGET.y);
    au[4] = Word(TALMOR_LEVELDATA_COVERMOVE_TARGET.z);
    au[7] = Word(-1.0f);
    // Done last, so that the short record is a true front part of the full one and not a record
    // filled in differently.
    au.resize(uSize / 4);
    return au;
}

// A record of the same 60 bytes as the full cover record, in which only the move's ID is set.
std::vector<u32> Talmor_LevelData_CrouchRecordWords()
{
    std::vector<u32> au(15, 0u);
    au[0] = Talmor_GetMoveID("Talmor_Move_ToCrouch");
    return au;
}

// Four blocks for one soldier: the ready report to the clients, the cover record cut short at 40
// bytes, the full one of 60 and the crouch. The size beside each record must be the one it was
// built with.
std::vector<Talmor_LevelData_MessageBlock> Talmor_LevelData_CoverMoveMessageBlocks()
{
    const u32 uSoldier = TALMOR_LEVELDATA_COVERMOVE_SOLDIER_GUID;
    return {{TALMOR_LEVELDATA_LOGIC_MESSAGE, (u32)KELTO_GUID_ALL_CLIENTMACHINES, 0, {}},
            {(u16)KELTO_MSG_MOVE_START, uSoldier, 40, Talmor_LevelData_CoverMoveRecordWords(40)},
            {(u16)KELTO_MSG_MOVE_START, uSoldier, 60, Talmor_LevelData_CoverMoveRecordWords(60)},
            {(u16)KELTO_MSG_MOVE_START, uSoldier, 60, Talmor_LevelData_CrouchRecordWords()}};
}

// Writes two chunks: the soldier's and the players' kinds, then the animation set with the
// animations for entering cover and for crouching. WriteCoverMoveStates names the set by hash,
// which is how an actor in those states gets to the two animations.
void Talmor_LevelData_WriteCoverMoveBlueprints(Kelto_Chunk_Stream& rxStream)
{
    const u32 uSkin = Kelto_GetHashID(TALMOR_LEVELDATA_VERTEBRATE_SKIN);
    const u32 uBlueprint = TALMOR_LEVELDATA_COVERMOVE_SOLDIER_BLUEPRINT;
    rxStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
    rxStream << (u32)3 << (s32)1;
    Talmor_LevelData_WriteActorBlueprintType(rxStream, 2);
    Talmor_LevelData_WriteWalkerKind(rxStream, uBlueprint, TALMOR_LEVELDATA_COVERMOVE_SOLDIER_TREE);
    const u32 uPlayer = TALMOR_LEVELDATA_COVERMOVE_PLAYER_BLUEPRINT;
    // The players' kind of this level has a body and nothing else; its skin is the soldier's own,
    // so both can play the moves.
    rxStream << uPlayer << (u32)10 << uPlayer << (u32)0 << (s32)1;
    rxStream << Talmor_ServerEntity_Actor::uBP_SKILL_BODY << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3 << uSkin;
    rxStream << (u32)0;
    rxStream.EndChunk();

    const u32 uSet = TALMOR_LEVELDATA_COVERMOVE_ANIMATION_SET;
    rxStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
    rxStream << (u32)3 << (s32)1 << 0x29B7D08Bu << (s32)1; // the animation sets
    rxStream << uSet << (u32)10 << uSet << (u32)0 << (s32)2;
    // The key says for which move an animation is meant, and the value is the hash of a clip that
    // WriteCoverMoveLevel writes.
    rxStream << TALMOR_LEVELDATA_COVERMOVE_ENTRY_KEY << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
             << Kelto_GetHashID(TALMOR_LEVELDATA_COVERMOVE_ENTRY_ANIMATION);
    rxStream << TALMOR_LEVELDATA_COVERMOVE_CROUCH_KEY << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
             << Kelto_GetHashID(TALMOR_LEVELDATA_COVERMOVE_CROUCH_ANIMATION);
    rxStream << (u32)0;
    rxStream.EndChunk();
}

// Writes the rifle states with this level's animation set in both the standing and the walking
// one, so the moves find their animations whichever the soldier is in.
void Talmor_LevelData_WriteCoverMoveStates(Kelto_Chunk_Stream& rxStream)
{
    Talmor_Actor_AnimStateData_SingleRig axCells[2];
    axCells[0].m_uAnimationHash = Kelto_GetHashID(TALMOR_LEVELDATA_VERTEBRATE_IDLE);
    axCells[1].m_uAnimationHash = Kelto_GetHashID(TALMOR_LEVELDATA_VERTEBRATE_WALK);
    for (Talmor_Actor_AnimStateData_SingleRig& rxCell : axCells)
        rxCell.m_uFirstValue = TALMOR_LEVELDATA_COVERMOVE_ANIMATION_SET;
    Talmor_LevelData_WriteStillAndMovingStates(rxStream, TALMOR_LEVELDATA_RIFLE_BLUEPRINT, axCells[0], axCells[1]);
}

// Writes the whole level of the cover and crouch moves: animations, states, kinds, a tree that
// reports and waits, three triggers and the soldier they act on.
void Talmor_LevelData_WriteCoverMoveLevel(Kelto_Chunk_Stream& rxStream)
{
    Talmor_LevelData_WriteVertebrateAnimations(rxStream);
    Talmor_LevelData_WriteRootMotionAnimChunk(rxStream, TALMOR_LEVELDATA_COVERMOVE_ENTRY_ANIMATION,
                                              TALMOR_LEVELDATA_VERTEBRATE_SKIN_BONES,
                                              TALMOR_LEVELDATA_COVERMOVE_ENTRY_LENGTH, false, 0.0f);
    // The crouch animation has the same length as the entry; there is one length constant for
    // both.
    Talmor_LevelData_WriteRootMotionAnimChunk(rxStream, TALMOR_LEVELDATA_COVERMOVE_CROUCH_ANIMATION,
                                              TALMOR_LEVELDATA_VERTEBRATE_SKIN_BONES,
                                              TALMOR_LEVELDATA_COVERMOVE_ENTRY_LENGTH, false, 0.0f);
    Talmor_LevelData_WriteCoverMoveStates(rxStream);
    Talmor_LevelData_WriteCoverMoveBlueprints(rxStream);
    Talmor_LevelData_WriteManagerTree(rxStream, TALMOR_LEVELDATA_COVERMOVE_SOLDIER_TREE,
                                      Talmor_LevelData_MovementEvent(TALMOR_LEVELDATA_COVERMOVE_READY_EVENT), [] {});
    // The triggers send the short cover record, the full one and the crouch, each through its own
    // block of CoverMoveMessageBlocks.
    Talmor_LevelData_WriteActionTrigger(rxStream, TALMOR_LEVELDATA_COVERMOVE_SHORT_TRIGGER_GUID,
                                        TALMOR_LEVELDATA_COVERMOVE_SHORT_BLOCK, TALMOR_LEVELDATA_COVERMOVE_SHORT_ACTION);
    Talmor_LevelData_WriteActionTrigger(rxStream, TALMOR_LEVELDATA_COVERMOVE_TRIGGER_GUID,
                                        TALMOR_LEVELDATA_COVERMOVE_BLOCK, TALMOR_LEVELDATA_COVERMOVE_ACTION);
    Talmor_LevelData_WriteActionTrigger(rxStream, TALMOR_LEVELDATA_COVERMOVE_CROUCH_TRIGGER_GUID,
                                        TALMOR_LEVELDATA_COVERMOVE_CROUCH_BLOCK, TALMOR_LEVELDATA_COVERMOVE_CROUCH_ACTION);
    const Talmor_LevelData_EntityLists xLists;
    Talmor_LevelData_WriteMovementSoldier(rxStream, TALMOR_LEVELDATA_COVERMOVE_SOLDIER_GUID,
                                          TALMOR_LEVELDATA_COVERMOVE_SOLDIER_POSITION,
                                          TALMOR_LEVELDATA_COVERMOVE_SOLDIER_BLUEPRINT,
                                          TALMOR_LEVELDATA_COVERMOVE_READY_EVENT, TALMOR_LEVELDATA_COVERMOVE_READY_BLOCK);
}

// The first block is the report to the clients; the second tells the attracted soldier to leave
// its game scene, and goes to that soldier alone.
std::vector<std::pair<u16, u32>> Talmor_LevelData_GameSceneMessageBlocks()
{
    return {{TALMOR_LEVELDATA_LOGIC_MESSAGE, (u32)KELTO_GUID_ALL_CLIENTMACHINES},
            {(u16)KELTO_MSG_VESK_GS2_EXIT_GAMESCENE, TALMOR_LEVELDATA_GAMESCENE_ATTRACTED_GUID}};
}

// The spawn message goes to the spawn point. It names the kind to make and the blueprint type to
// look it up in, so the new soldier is the second kind of WriteGameSceneBlueprints.
std::vector<Talmor_LevelData_MessageBlock> Talmor_LevelData_GameSceneSpawnBlocks()
{
    return {{(u16)KELTO_MSG_SPAWN, TALMOR_LEVELDATA_GAMESCENE_SPAWN_POINT_GUID, 28,
             {TALMOR_LEVELDATA_GAMESCENE_SPAWNED_BLUEPRINT, TALMOR_LEVELDATA_ACTOR_BLUEPRINT_TYPE, 1000u, 0u}}};
}

// Makes a tree in the running tree system rather than in a stream, and returns its key for a node
// to refer to. The key is made from the name, so it is set before the tree is added and found by
// it.
u32 Talmor_LevelData_GameSceneTree(const char* szName, Vesk_BehaviourParams* pxRoot)
{
    Vesk_BehaviourTree* pxTree = new Vesk_BehaviourTree();
    pxTree->SetKey(Vesk_BehaviourTree_System::GenerateUniqueKey(szName));
    pxTree->AdoptNodes(pxRoot);
    Vesk_BehaviourTree_System::AddTree(pxTree);
    return pxTree->GetKey();
}

// Writes the soldier's kind and the spawned soldier's. They are alike but for one parameter; the
// template playback level uses the same chunk.
void Talmor_LevelData_WriteGameSceneBlueprints(Kelto_Chunk_Stream& rxStream)
{
    rxStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
    rxStream << (u32)3 << (s32)1;
    Talmor_LevelData_WriteActorBlueprintType(rxStream, 2);
    for (const u32 uBlueprint : {TALMOR_LEVELDATA_GAMESCENE_SOLDIER_BLUEPRINT, TALMOR_LEVELDATA_GAMESCENE_SPAWNED_BLUEPRINT})
    {
        const bool bSpawned = uBlueprint == TALMOR_LEVELDATA_GAMESCENE_SPAWNED_BLUEPRINT;
        // The spawned kind has three parameters and the other two; the condition here and the one
        // around the last parameter below must stay the same.
        rxStream << uBlueprint << (u32)10 << uBlueprint << (u32)0 << (s32)(bSpawned ? 3 : 2);
        rxStream << Talmor_ServerEntity_Actor::uBP_SKILL_BODY << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
                 << Kelto_GetHashID(TALMOR_LEVELDATA_VERTEBRATE_SKIN);
        rxStream << Talmor_ServerEntity_Actor::uBP_LOADOUT << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
                 << TALMOR_LEVELDATA_LOADOUT_BLUEPRINT;
        // A spawned entity has no record in the level to say what it is, so its kind carries the
        // entity class, written as an integer.
        if (bSpawned)
            rxStream << TALMOR_LEVELDATA_CLASSIFICATION_PARAM << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)0
                     << (s32)TALMOR_ENTITYCLASS_ACTOR;
    }
    rxStream << (u32)0;
    rxStream.EndChunk();
}

// Writes the game scene level in three parts: a soldier that goes from a start node over a link to
// an end node, a spawn point that puts its soldier at a node, and a soldier bound to an attractor
// until a message lets it go.
void Talmor_LevelData_WriteGameSceneLevel(Kelto_Chunk_Stream& rxStream)
{
    Talmor_LevelData_WriteVertebrateAnimations(rxStream);
    Talmor_LevelData_WriteVertebrateStates(rxStream, TALMOR_LEVELDATA_RIFLE_BLUEPRINT);
    Talmor_LevelData_WriteGameSceneBlueprints(rxStream);
    const Talmor_LevelData_EntityLists xLists;
    Vesk_BehaviourParams_GS2Node* pxWait = new Vesk_BehaviourParams_GS2Node();
    pxWait->m_eExitCondition = Vesk_Behaviour_GS2Node::EXIT_TIMEOUT;
    // The shortest and longest wait are equal, so the start node is left after a fixed time.
    pxWait->m_fMinTimeout = TALMOR_LEVELDATA_GAMESCENE_START_WAIT;
    pxWait->m_fMaxTimeout = TALMOR_LEVELDATA_GAMESCENE_START_WAIT;
    // The start node names its way out by the link's GUID. The link is written further down, so
    // the reader must join them by GUID after loading.
    Talmor_LevelData_GameSceneNode* pxStart = new Talmor_LevelData_GameSceneNode(
        TALMOR_LEVELDATA_GAMESCENE_START_NODE_GUID, TALMOR_LEVELDATA_GAMESCENE_START, {TALMOR_LEVELDATA_GAMESCENE_LINK_GUID},
        pxWait);
    Talmor_LevelData_PlaceActive(*pxStart);
    Talmor_LevelData_WriteEntity(rxStream, pxStart);
    // The end node has no way out and no settings of its own, so the scene stops there.
    Talmor_LevelData_GameSceneNode* pxEnd =
        new Talmor_LevelData_GameSceneNode(TALMOR_LEVELDATA_GAMESCENE_END_NODE_GUID, TALMOR_LEVELDATA_GAMESCENE_END, {}, nullptr);
    Talmor_LevelData_PlaceActive(*pxEnd);
    Talmor_LevelData_WriteEntity(rxStream, pxEnd);
    Talmor_LevelData_WriteEntityChunk<Talmor_LevelData_GameSceneLink>(
        rxStream, TALMOR_LEVELDATA_GAMESCENE_LINK_GUID,
        [](Talmor_LevelData_GameSceneLink& rxLink) { Talmor_LevelData_PlaceActive(rxLink); });
    Talmor_LevelData_Actor* pxSoldier =
        new Talmor_LevelData_Actor(TALMOR_LEVELDATA_GAMESCENE_SOLDIER_GUID, TALMOR_LEVELDATA_GAMESCENE_START,
                                   Talmor_ServerEntity_Squad_Infantry::uALLEGIANCE_GERMAN,
                                   TALMOR_LEVELDATA_GAMESCENE_SOLDIER_BLUEPRINT);
    pxSoldier->CreateAndInitialiseBrain();
    // The start node is held by the brain, so the brain has to exist first and this must be done
    // before the write. With no project brain the soldier is still written, but without a scene to
    // start.
    if (Vesk_Project_Brain* pxBrain = pxSoldier->GetProjectBrain())
        pxBrain->SetStartGS2Node(TALMOR_LEVELDATA_GAMESCENE_START_NODE_GUID);
    Talmor_LevelData_WriteEntity(rxStream, pxSoldier);

    Talmor_LevelData_GameSceneNode* pxSpawnNode = new Talmor_LevelData_GameSceneNode(
        TALMOR_LEVELDATA_GAMESCENE_SPAWN_NODE_GUID, TALMOR_LEVELDATA_GAMESCENE_SPAWN_NODE, {}, nullptr);
    Talmor_LevelData_PlaceActive(*pxSpawnNode);
    Talmor_LevelData_WriteEntity(rxStream, pxSpawnNode);
    Talmor_LevelData_WriteEntityChunk<Talmor_ServerNode_SpawnPoint>(
        rxStream, TALMOR_LEVELDATA_GAMESCENE_SPAWN_POINT_GUID, [](Talmor_ServerNode_SpawnPoint& rxPoint) {
            rxPoint.SetPosition(TALMOR_LEVELDATA_GAMESCENE_SPAWN_POINT);
            rxPoint.SetGS2NodeGuid(TALMOR_LEVELDATA_GAMESCENE_SPAWN_NODE_GUID);
            // The flag is added to those the point already has. It makes a spawned soldier start
            // at the node set on the line before, so one is of no use without the other.
            rxPoint.SetSpawnPointFlags(rxPoint.GetSpawnPointFlags() | Kelto_ServerNode_SpawnPoint::FLAG_TELEPORT_TO_GS2_NODE);
            Talmor_LevelData_BindEvents(rxPoint, {});
        });
    // The trigger sends the block of GameSceneSpawnBlocks, so no soldier is spawned until a player
    // uses it.
    Talmor_LevelData_WriteActionTrigger(rxStream, TALMOR_LEVELDATA_GAMESCENE_SPAWN_TRIGGER_GUID,
                                        TALMOR_LEVELDATA_GAMESCENE_SPAWN_BLOCK, TALMOR_LEVELDATA_GAMESCENE_SPAWN_ACTION);
    // This soldier is given no start node: it is the attractor, which names it by GUID, that
    // brings it into a scene.
    Talmor_LevelData_Actor* pxAttracted =
        new Talmor_LevelData_Actor(TALMOR_LEVELDATA_GAMESCENE_ATTRACTED_GUID, TALMOR_LEVELDATA_GAMESCENE_ATTRACTED,
                                   Talmor_ServerEntity_Squad_Infantry::uALLEGIANCE_GERMAN,
                                   TALMOR_LEVELDATA_GAMESCENE_SOLDIER_BLUEPRINT);
    pxAttracted->CreateAndInitialiseBrain();
    Talmor_LevelData_WriteEntity(rxStream, pxAttracted);
    Talmor_LevelData_GameSceneAttractor* pxAttractor =
        new Talmor_LevelData_GameSceneAttractor(TALMOR_LEVELDATA_GAMESCENE_ATTRACTOR_GUID, TALMOR_LEVELDATA_GAMESCENE_ATTRACTED_GUID);
    Talmor_LevelData_PlaceActive(*pxAttractor);
    Talmor_LevelData_WriteEntity(rxStream, pxAttractor);
    // Sends the second block of GameSceneMessageBlocks, by which the attracted soldier is told to
    // leave.
    Talmor_LevelData_WriteActionTrigger(rxStream, TALMOR_LEVELDATA_GAMESCENE_EXIT_TRIGGER_GUID,
                                        TALMOR_LEVELDATA_GAMESCENE_EXIT_BLOCK, TALMOR_LEVELDATA_GAMESCENE_EXIT_ACTION);
}

// Writes one animation template that plays the walk animation a fixed number of times. The clip is
// named by hash and has to be in the level, where WriteVertebrateAnimations puts it.
void Talmor_LevelData_WritePlaybackTemplates(Kelto_Chunk_Stream& rxStream)
{
    rxStream.BeginChunk(KELTO_CHUNK_ID('V', 'K', 'A', 'T'), 3, 0);
    rxStream << 1u << 0u;
    Talmor_LevelData_WriteTemplateHead(rxStream, 6, TALMOR_LEVELDATA_PLAYBACK_TEMPLATE, "PlaybackIdle");
    rxStream << 0u << 1u;
    // Version 8: names its animation and loops it the given times, blend type 2 over 0.2 s.
    rxStream << 8u << 0x41u << TALMOR_LEVELDATA_PLAYBACK_TEMPLATE_LOOPS << 2u << 0.2f << 0u << 0.0f << 0u << 0.0f
             << 0.0f << Kelto_GetHashID(TALMOR_LEVELDATA_VERTEBRATE_WALK) << 0u << 0u;
    rxStream << 0u << (u8)0 << 0u;
    rxStream.EndChunk();
}

// Writes the template playback level: a soldier waits at a first node, goes over a timed link to a
// second and plays the animation template there. The kinds are those of the game scene level.
void Talmor_LevelData_WritePlaybackLevel(Kelto_Chunk_Stream& rxStream)
{
    Talmor_LevelData_WriteVertebrateAnimations(rxStream);
    Talmor_LevelData_WriteVertebrateStates(rxStream, TALMOR_LEVELDATA_RIFLE_BLUEPRINT);
    Talmor_LevelData_WriteGameSceneBlueprints(rxStream);
    Talmor_LevelData_WritePlaybackTemplates(rxStream);
    const Talmor_LevelData_EntityLists xLists;
    Vesk_BehaviourParams_GS2Node* pxWait = new Vesk_BehaviourParams_GS2Node();
    pxWait->m_eExitCondition = Vesk_Behaviour_GS2Node::EXIT_TIMEOUT;
    pxWait->m_fMinTimeout = TALMOR_LEVELDATA_PLAYBACK_FIRST_WAIT;
    pxWait->m_fMaxTimeout = TALMOR_LEVELDATA_PLAYBACK_FIRST_WAIT;
    Talmor_LevelData_GameSceneNode* pxFirst =
        new Talmor_LevelData_GameSceneNode(TALMOR_LEVELDATA_PLAYBACK_FIRST_NODE_GUID, TALMOR_LEVELDATA_PLAYBACK_FIRST,
                                           {TALMOR_LEVELDATA_PLAYBACK_LINK_GUID}, pxWait);
    Talmor_LevelData_PlaceActive(*pxFirst);
    Talmor_LevelData_WriteEntity(rxStream, pxFirst);
    Vesk_BehaviourParams_GS2Node* pxPlay = new Vesk_BehaviourParams_GS2Node();
    // The ID is the one WritePlaybackTemplates gives its template; the node refers to it and does
    // not hold the animation itself.
    pxPlay->m_uAnimTemplateId = TALMOR_LEVELDATA_PLAYBACK_TEMPLATE;
    // No exit condition, so nothing in the node's settings ends the stay and the template can play
    // through all its loops.
    pxPlay->m_eExitCondition = Vesk_Behaviour_GS2Node::EXIT_NONE;
    Talmor_LevelData_GameSceneNode* pxTemplateNode = new Talmor_LevelData_GameSceneNode(
        TALMOR_LEVELDATA_PLAYBACK_TEMPLATE_NODE_GUID, TALMOR_LEVELDATA_PLAYBACK_TEMPLATE_NODE, {}, pxPlay);
    Talmor_LevelData_PlaceActive(*pxTemplateNode);
    Talmor_LevelData_WriteEntity(rxStream, pxTemplateNode);
    // The link names both nodes by GUID and repeats their positions, so moving a node means
    // changing its constant, which serves both.
    Talmor_LevelData_GameSceneLink* pxLink = new Talmor_LevelData_GameSceneLink(
        TALMOR_LEVELDATA_PLAYBACK_LINK_GUID, TALMOR_LEVELDATA_PLAYBACK_FIRST_NODE_GUID,
        TALMOR_LEVELDATA_PLAYBACK_TEMPLATE_NODE_GUID, TALMOR_LEVELDATA_PLAYBACK_FIRST,
        TALMOR_LEVELDATA_PLAYBACK_TEMPLATE_NODE, TALMOR_LEVELDATA_PLAYBACK_LINK_SECONDS, false);
    Talmor_LevelData_PlaceActive(*pxLink);
    Talmor_LevelData_WriteEntity(rxStream, pxLink);
    Talmor_LevelData_Actor* pxSoldier =
        new Talmor_LevelData_Actor(TALMOR_LEVELDATA_PLAYBACK_SOLDIER_GUID, TALMOR_LEVELDATA_PLAYBACK_FIRST,
                                   Talmor_ServerEntity_Squad_Infantry::uALLEGIANCE_GERMAN,
                                   TALMOR_LEVELDATA_GAMESCENE_SOLDIER_BLUEPRINT);
    pxSoldier->CreateAndInitialiseBrain();
    if (Vesk_Project_Brain* pxBrain = pxSoldier->GetProjectBrain())
        pxBrain->SetStartGS2Node(TALMOR_LEVELDATA_PLAYBACK_FIRST_NODE_GUID);
    Talmor_LevelData_WriteEntity(rxStream, pxSoldier);
}

// Writes the numbers by which the players' context moves are found and measured: climbing,
// vaulting, cover, prone, stealth kills and turrets. The main blueprint has them all and names two
// small ones for the rescue places. bGrabPoint adds the paired moves' grab point to the same type.
void Talmor_LevelData_WriteContextMoveParameters(Kelto_Chunk_Stream& rxStream, bool bGrabPoint)
{
    struct Parameter
    {
        u32 uKey;
        f32 fValue;
    };
    static const u32 s_uType = 0x43563E73u, s_uBlueprint = 0x090A20D2u, s_uCoverSearchRays = 0xDE718751u;
    // AIOffsetA and AIOffsetB name the rescue places; each holds its x and z.
    static const u32 s_auRescueKeys[2] = {0x8318E217u, 0xE059C20Cu};
    static const u32 s_uOffsetX = 0x4488FEC4u, s_uOffsetZ = 0x4488FEC6u;
    static const Parameter s_axParameters[] = {
        {0x0832DE77u, 0.5f}, // ObstacleMinWidth
        {0xC7DA1927u, 0.1f}, // ObstacleSideBoxWidth
        {0xC6CCB624u, 0.25f}, // ObstacleFaceDepth
        {0x0A76A653u, 0.75f}, // ObstacleReach
        {0x2F215C99u, 2.0f}, // ClimbUpHeight
        {0xD1FDCED0u, 2.5f}, // ClimbUpHighHeight
        {0xDCB95A46u, 1.0f}, // VaultHeight
        {0xF2D41E7Au, 0.3f}, // VaultMinDepth
        {0x8635EF0Cu, 0.5f}, // VaultMaxDepth
        {0xC12D28FDu, 0.75f}, // LowObstacleDepth
        {0x30E87953u, 0.25f}, // LowObstacleOffset
        {0xFC9E45ADu, 1.0f}, // MantleDepth
        {0xFB90E2AAu, 1.0f}, // MantleWidth
        {0x7BCD6395u, 0.1f}, // TestMargin
        {0x0A1461D0u, 1.5f}, // CoverSearchDistance
        {0x6E61FE9Bu, 1.0f}, // CoverSearchDistanceSide
        {0xDF3109C6u, 0.5f}, // CoverExitPushTime
        {0xB37DC800u, 1.0f}, // CoverHeight
        {0x71FA37CDu, 1.0f}, // CoverSideDistance
        {0x2B1C0125u, 0.34f}, // CoverEmergeDistance
        {0x8B8138BEu, 0.3f}, // CoverEmergeSideOffsetLeft
        {0x2709662Du, 0.3f}, // CoverEmergeSideOffsetRight
        {0x4009FF57u, 2.5f}, // SprintTestDistance
        {0x81833C4Du, 1.4f}, // CrouchingHeight
        {0x80B9BB2Bu, 1.0f}, // ProneGroundProbeLength
        {0x4ACCEFCAu, 0.9f}, // ProneHeadOffset
        {0xE1C24536u, 1.0f}, // ProneFeetOffset
        {0xAB86DE0Eu, 1.5f}, // StealthKillDistance
        {0x2A0EFA7Bu, 45.0f}, // StealthKillFacingAngle
        {0xCC445FDBu, 45.0f}, // StealthKillApproachAngle
        {0xFE9D1BB6u, 2.1f}, // ProneDiveDistance
        {0x82CF1CD6u, 10.0f}, // SecondDirectionAngle
        {0x857488BBu, 45.0f}, // MaxSlopeAngle
        {0x1E705D08u, 5.0f}, // WallNormalMinAngle
        {0x456F0463u, 135.034f}, // CornerLargestAngle
        {0x456F0375u, 178.0f}, // CornerSmallestAngle
        {0x980F1CB4u, 75.0f}, // CornerTurnMaxAngle
        {0x7E076694u, 105.0f}, // CoverWallMinAngle
        {0xFE4693A8u, 180.0f}, // CoverSearchAngle
        {0x5BC7C4E7u, 30.0f}, // CoverForwardInputAngle
        {0xAE93778Eu, 30.0f}, // CoverEmergeAngleLeft
        {0x2431DB75u, 30.0f}, // CoverEmergeAngleRight
        {0x5F54A7E9u, 30.0f}, // CoverEmergeSideAngleLeft
        {0x8B96B67Au, 30.0f}, // CoverEmergeSideAngleRight
        {0x570F6C6Du, 10.0f}, // CoverSideChangeAngle
        {0xB63C5BC6u, 2.5f}, // TurretMountDistance
        {0xE856E5C3u, 30.0f}, // TurretFacingAngle
        {0x8A8C4B23u, 22.5f}, // TurretApproachAngle
    };
    const auto Float = Talmor_LevelData_FloatBits;
    // Taken from the table, so a new float row is counted without further change. The table has 48
    // rows now.
    const s32 iCount = (s32)(sizeof(s_axParameters) / sizeof(s_axParameters[0]));
    rxStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
    // Three blueprints, the main one and the two rescue offsets, and a fourth with the grab point.
    // The call near the end depends on the same flag.
    rxStream << (u32)3 << (s32)1 << s_uType << (s32)(bGrabPoint ? 4 : 3);
    // The 3 added are the parameters that are not in the table: the search rays and the two rescue
    // places, 51 in all with the 48 floats.
    rxStream << s_uBlueprint << (u32)10 << s_uBlueprint << (u32)0 << (s32)(iCount + 3);
    for (const Parameter& rxParameter : s_axParameters)
        rxStream << rxParameter.uKey << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1 << Float(rxParameter.fValue);
    // Written apart from the table because it is an integer, and the loop above gives each of its
    // rows the float kind.
    rxStream << s_uCoverSearchRays << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)0 << (s32)8;
    for (u32 u = 0; u < 2; ++u)
        rxStream << s_auRescueKeys[u] << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
                 << TALMOR_LEVELDATA_RESCUE_OFFSET_BLUEPRINTS[u];
    for (u32 u = 0; u < 2; ++u)
    {
        const u32 uHash = TALMOR_LEVELDATA_RESCUE_OFFSET_BLUEPRINTS[u];
        rxStream << uHash << (u32)10 << uHash << (u32)0 << (s32)2;
        // The two rescue places lie on opposite sides at the same distance: the first at +x, the
        // second at -x, both with a z of 0.
        rxStream << s_uOffsetX << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1
                 << Float(u == 0 ? TALMOR_LEVELDATA_RESCUE_OFFSET_SIDE : -TALMOR_LEVELDATA_RESCUE_OFFSET_SIDE);
        rxStream << s_uOffsetZ << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1 << Float(0.0f);
    }
    if (bGrabPoint)
        Talmor_LevelData_WritePairedGrabPoint(rxStream);
    rxStream << (u32)0;
    rxStream.EndChunk();
}

// Writes the dialogue level's kinds: the soldier with its tree and dialogue set, the hit reaction,
// and the dialogue type. The line is found in steps: the soldier names the set, the set names the
// blueprint, and the blueprint has a line for becoming alert.
void Talmor_LevelData_WriteDialogueBlueprints(Kelto_Chunk_Stream& rxStream)
{
    auto Hash = [&](u32 uKey, u32 uValue) {
        rxStream << uKey << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3 << uValue;
    };
    auto Blueprint = [&](u32 uHash, s32 iNumParameters) {
        rxStream << uHash << (u32)10 << uHash << (u32)0 << iNumParameters;
    };
    rxStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
    rxStream << (u32)3 << (s32)3;
    Talmor_LevelData_WriteActorBlueprintType(rxStream, 1);
    Blueprint(TALMOR_LEVELDATA_DIALOGUE_ACTOR_BLUEPRINT, 2 + TALMOR_LEVELDATA_SQUAD_SOLDIER_PARAMETERS);
    Hash(Vesk_Brain::uBEHAVIOUR_TREE_KEY_PARAMETER, TALMOR_LEVELDATA_DIALOGUE_TREE);
    Hash(Talmor_ServerEntity_Actor::uBP_DIALOGUE_SET, TALMOR_LEVELDATA_DIALOGUE_SET);
    Talmor_LevelData_WriteSquadSoldierParameters(rxStream);
    rxStream << (u32)0;
    Talmor_LevelData_WriteSquadSoldierHitReaction(rxStream);
    rxStream << Talmor_ServerEntity_Actor::uBLUEPRINT_TYPE_DIALOGUE << (s32)2;
    Blueprint(TALMOR_LEVELDATA_DIALOGUE_SET, 1);
    Hash(Kelto_GetHashID("DialogueBP0"), TALMOR_LEVELDATA_DIALOGUE_BLUEPRINT);
    Blueprint(TALMOR_LEVELDATA_DIALOGUE_BLUEPRINT, 1);
    // The key comes from the actor's own table, at the place of the dialogue type, so it is the
    // key the actor will look for. This is the blueprint's one line; the other dialogue types find
    // none.
    Hash(Talmor_ServerEntity_Actor::s_auDIALOGUE_KEYS[TALMOR_LEVELDATA_DIALOGUE_BECOME_ALERT_TYPE],
         TALMOR_LEVELDATA_DIALOGUE_ALERT_LINE);
    rxStream << (u32)0;
    rxStream.EndChunk();
}

// Writes the dialogue level: the kinds, a tree that looks around and then speaks, and the german
// soldier that runs it.
void Talmor_LevelData_WriteDialogueLevel(Kelto_Chunk_Stream& rxStream)
{
    Talmor_LevelData_WriteDialogueBlueprints(rxStream);
    auto* pxDialogue = static_cast<Talmor_BehaviourParams_BTA_PlayDialogue*>(
        Talmor_LevelData_TreeNode(TALMOR_BT_TYPE_BTA_PLAY_DIALOGUE, {}));
    pxDialogue->m_xDialogueEvent = Vesk_MetaValue(
        VESK_METAVALUE_SOURCE_CONSTANT,
        Kelto_Any_Type(Kelto_Any_Enumeration(19, Talmor_BehaviourParams_BTA_PlayDialogue::uDIALOGUE_EVENT_ENUMERATION)));
    // Every child runs in turn, whatever the move's outcome, and the last keeps the tree running.
    Talmor_LevelData_WriteManagerTree(
        rxStream, TALMOR_LEVELDATA_DIALOGUE_TREE,
        Talmor_LevelData_MovementSerial(EXECUTE_ALL, {new Talmor_LevelData_LookAroundParams(), pxDialogue,
                                                      Talmor_LevelData_ManagerKeepRunning()}),
        [] {});
    const Talmor_LevelData_EntityLists xLists;
    Talmor_LevelData_WriteActor(rxStream, TALMOR_LEVELDATA_DIALOGUE_SOLDIER_GUID, TALMOR_LEVELDATA_DIALOGUE_SOLDIER_POSITION,
                                Talmor_ServerEntity_Squad_Infantry::uALLEGIANCE_GERMAN, true,
                                TALMOR_LEVELDATA_DIALOGUE_ACTOR_BLUEPRINT);
}

// A course point of the blocked routes level, as in Talmor_LevelData_ThreatPoint: one shape, moved
// to the origin of each course.
Kelto_Vector_3 Talmor_LevelData_BlockedRoutesCoursePoint(u32 uCourse, u32 uPoint)
{
    return TALMOR_LEVELDATA_BLOCKEDROUTES_ORIGINS[uCourse] + TALMOR_LEVELDATA_BLOCKEDROUTES_COURSE[uPoint];
}

// The blocks for the soldiers' failed and arrived events. Both go to all clients; the order must
// suit the two block constants.
std::vector<std::pair<u16, u32>> Talmor_LevelData_BlockedRoutesMessageBlocks()
{
    return {{TALMOR_LEVELDATA_LOGIC_MESSAGE, (u32)KELTO_GUID_ALL_CLIENTMACHINES},
            {TALMOR_LEVELDATA_LOGIC_MESSAGE, (u32)KELTO_GUID_ALL_CLIENTMACHINES}};
}

// One block that holds two messages, so that a single trigger wakes both the blocker and the
// soldier. The blocker's message comes first: the link is closed before the soldier begins to look
// for a way.
std::vector<std::array<std::pair<u16, u32>, 2>> Talmor_LevelData_BlockedRoutesPairedBlocks()
{
    return {{{{(u16)KELTO_MSG_ACTIVATE, TALMOR_LEVELDATA_BLOCKEDROUTES_BLOCKER_GUID},
              {(u16)KELTO_MSG_ACTIVATE, TALMOR_LEVELDATA_BLOCKEDROUTES_SOLDIER_GUID}}}};
}

// The graph of the blocked routes level. Here the row is added first and has the waypoints 0 to 3,
// and the two courses follow from 4 on; TALMOR_LEVELDATA_BLOCKEDROUTES_FIRST_COURSE_WAYPOINT has
// to agree with that.
Talmor_LevelData_MovementGraph Talmor_LevelData_BlockedRoutesWaypoints()
{
    Talmor_LevelData_MovementGraph xGraph;
    xGraph.AddChain(TALMOR_LEVELDATA_BLOCKEDROUTES_ROW, 4);
    for (u32 uCourse = 0; uCourse < 2; ++uCourse)
    {
        Kelto_Vector_3 axCourse[TALMOR_LEVELDATA_BLOCKEDROUTES_COURSE_POINTS];
        for (u32 u = 0; u < TALMOR_LEVELDATA_BLOCKEDROUTES_COURSE_POINTS; ++u)
            axCourse[u] = Talmor_LevelData_BlockedRoutesCoursePoint(uCourse, u);
        // The straight way, then the detour from the start round to the goal.
        const u16 usStart = xGraph.AddChain(axCourse, TALMOR_LEVELDATA_BLOCKEDROUTES_DETOUR);
        const u16 usDetour = xGraph.AddChain(axCourse + TALMOR_LEVELDATA_BLOCKEDROUTES_DETOUR,
                                             TALMOR_LEVELDATA_BLOCKEDROUTES_COURSE_POINTS - TALMOR_LEVELDATA_BLOCKEDROUTES_DETOUR);
        // Joins the detour at the start and, by the next call, at the goal; without both links the
        // straight way would be the only one to the goal.
        xGraph.Link(usStart, usDetour);
        xGraph.Link((u16)(usStart + TALMOR_LEVELDATA_BLOCKEDROUTES_GOAL),
                    (u16)(usStart + TALMOR_LEVELDATA_BLOCKEDROUTES_COURSE_POINTS - 1));
    }
    return xGraph;
}

// Marks the straight part of both courses as exposed, as Talmor_LevelData_MovementNavigation does
// for its own. The goal and the detour are left alone.
Talmor_LevelData_Navigation Talmor_LevelData_BlockedRoutesNavigation()
{
    Talmor_LevelData_Navigation x = Talmor_LevelData_BlockedRoutesWaypoints().BuildNewest();
    for (u32 uCourse = 0; uCourse < 2; ++uCourse)
        for (u32 u = TALMOR_LEVELDATA_BLOCKEDROUTES_EXPOSED; u < TALMOR_LEVELDATA_BLOCKEDROUTES_GOAL; ++u)
        {
            // Waypoint 4 plus a whole course for each one before plus the point. The records are
            // in the order of the waypoints, so a change in the graph's chains has to be followed
            // here.
            Kelto_AI_LOFData::Record& rxRecord =
                x.axLineOfFireRecords[TALMOR_LEVELDATA_BLOCKEDROUTES_FIRST_COURSE_WAYPOINT +
                                      uCourse * TALMOR_LEVELDATA_BLOCKEDROUTES_COURSE_POINTS + u];
            std::fill(std::begin(rxRecord.m_aucFirstSet), std::end(rxRecord.m_aucFirstSet), TALMOR_LEVELDATA_THREAT_EXPOSURE_VALUE);
            std::fill(std::begin(rxRecord.m_aucSecondSet), std::end(rxRecord.m_aucSecondSet), TALMOR_LEVELDATA_THREAT_EXPOSURE_VALUE);
        }
    return x;
}

// Three soldier kinds, one for the row and one for each threat course. Here the courses are walked
// by soldiers, where the movement level uses crates.
void Talmor_LevelData_WriteBlockedRoutesBlueprints(Kelto_Chunk_Stream& rxStream)
{
    Talmor_LevelData_WriteWalkerKinds(rxStream, {{TALMOR_LEVELDATA_BLOCKEDROUTES_SOLDIER_BLUEPRINT, TALMOR_LEVELDATA_BLOCKEDROUTES_SOLDIER_TREE},
                                                 {TALMOR_LEVELDATA_BLOCKEDROUTES_THREAT_BLUEPRINTS[0], TALMOR_LEVELDATA_BLOCKEDROUTES_THREAT_TREES[0]},
                                                 {TALMOR_LEVELDATA_BLOCKEDROUTES_THREAT_BLUEPRINTS[1], TALMOR_LEVELDATA_BLOCKEDROUTES_THREAT_TREES[1]}});
}

// Writes the trees those kinds name. The row's soldier reports only a failed move, the two on the
// courses only an arrival.
void Talmor_LevelData_WriteBlockedRoutesTrees(Kelto_Chunk_Stream& rxStream)
{
    Talmor_LevelData_WriteWalkTree(rxStream, TALMOR_LEVELDATA_BLOCKEDROUTES_SOLDIER_TREE, EXECUTE_UNTIL_SUCCESS,
                                   TALMOR_LEVELDATA_BLOCKEDROUTES_ROW[3], TALMOR_LEVELDATA_BLOCKEDROUTES_FAILED_EVENT);
    // Each course's walk under a Modify Path Find of its kind, whose settings name the threat at
    // the course's middle waypoint.
    for (u32 uCourse = 0; uCourse < 2; ++uCourse)
        Talmor_LevelData_WriteThreatCourseTree(
            rxStream, TALMOR_LEVELDATA_BLOCKEDROUTES_THREAT_TREES[uCourse],
            Talmor_LevelData_BlockedRoutesCoursePoint(uCourse, TALMOR_LEVELDATA_BLOCKEDROUTES_THREAT),
            Talmor_LevelData_BlockedRoutesCoursePoint(uCourse, TALMOR_LEVELDATA_BLOCKEDROUTES_GOAL),
            TALMOR_LEVELDATA_BLOCKEDROUTES_ARRIVED_EVENT, TALMOR_LEVELDATA_BLOCKEDROUTES_SEARCH_KINDS[uCourse]);
}

// Writes the blocked routes level. It has the row and the courses of the movement level, but the
// blocker and the row's soldier start out inactive, and a player's action brings both into play.
void Talmor_LevelData_WriteBlockedRoutesLevel(Kelto_Chunk_Stream& rxStream)
{
    Talmor_LevelData_WriteVertebrateAnimations(rxStream);
    Talmor_LevelData_WriteVertebrateStates(rxStream, TALMOR_LEVELDATA_RIFLE_BLUEPRINT);
    Talmor_LevelData_WriteNavigationChunk(rxStream, Talmor_LevelData_BlockedRoutesNavigation());
    Talmor_LevelData_WriteWaypointingSettingsChunk(rxStream, 3, TALMOR_LEVELDATA_WAYPOINTING_DISTANCE);
    const Talmor_LevelData_MovementGraph xGraph = Talmor_LevelData_BlockedRoutesWaypoints();
    // The row is the graph's first chain, so its middle link lies between waypoints 1 and 2
    // without an offset.
    const u16 usSecond = 1, usThird = 2;
    // Both directions of the link again. The last argument leaves the blocker inactive, so the row
    // is open until the trigger's block activates it.
    Talmor_LevelData_WriteWaypointBlocker(rxStream, TALMOR_LEVELDATA_BLOCKEDROUTES_BLOCKER_GUID,
                                          {{usSecond, xGraph.LinkIndex(usSecond, usThird)},
                                           {usThird, xGraph.LinkIndex(usThird, usSecond)}},
                                          false);
    Talmor_LevelData_WriteBlockedRoutesBlueprints(rxStream);
    Talmor_LevelData_WriteBlockedRoutesTrees(rxStream);
    {
        const Talmor_LevelData_EntityLists xLists;
        // The false at the end writes the soldier inactive. If it were active it would set off at
        // once and reach the end of the row, as the link is not yet blocked.
        Talmor_LevelData_WriteMovementSoldier(rxStream, TALMOR_LEVELDATA_BLOCKEDROUTES_SOLDIER_GUID, TALMOR_LEVELDATA_BLOCKEDROUTES_ROW[0],
                                              TALMOR_LEVELDATA_BLOCKEDROUTES_SOLDIER_BLUEPRINT,
                                              TALMOR_LEVELDATA_BLOCKEDROUTES_FAILED_EVENT, TALMOR_LEVELDATA_BLOCKEDROUTES_FAILED_BLOCK,
                                              false);
        for (u32 uCourse = 0; uCourse < 2; ++uCourse)
            Talmor_LevelData_WriteMovementSoldier(rxStream, TALMOR_LEVELDATA_BLOCKEDROUTES_THREAT_GUIDS[uCourse],
                                                  Talmor_LevelData_BlockedRoutesCoursePoint(uCourse, TALMOR_LEVELDATA_BLOCKEDROUTES_START),
                                                  TALMOR_LEVELDATA_BLOCKEDROUTES_THREAT_BLUEPRINTS[uCourse],
                                                  TALMOR_LEVELDATA_BLOCKEDROUTES_ARRIVED_EVENT,
                                                  TALMOR_LEVELDATA_BLOCKEDROUTES_ARRIVED_BLOCK);
    }
    Talmor_LevelData_WriteActionTrigger(rxStream, TALMOR_LEVELDATA_BLOCKEDROUTES_TRIGGER_GUID,
                                        TALMOR_LEVELDATA_BLOCKEDROUTES_CLOSE_BLOCK, TALMOR_LEVELDATA_BLOCKEDROUTES_CLOSE_ACTION);
}

// Writes the three kinds of the soldier-movement level with a common skin and loadout. The two
// guards share one kind, so three are enough for four soldiers.
void Talmor_LevelData_WriteSoldierMovementBlueprints(Kelto_Chunk_Stream& rxStream, u32 uLoadout)
{
    struct Kind
    {
        u32 uBlueprint;
        u32 uTree;
    };
    const u32 uSkin = Kelto_GetHashID(TALMOR_LEVELDATA_VERTEBRATE_SKIN);
    rxStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
    rxStream << (u32)3 << (s32)1;
    Talmor_LevelData_WriteActorBlueprintType(rxStream, 3);
    for (const Kind& xEntry : {Kind{TALMOR_LEVELDATA_MOVEMENT_ATTACHED_BLUEPRINT, TALMOR_LEVELDATA_MOVEMENT_ATTACH_TREE},
                               Kind{TALMOR_LEVELDATA_MOVEMENT_WANDERER_BLUEPRINT, TALMOR_LEVELDATA_MOVEMENT_WANDER_TREE},
                               Kind{TALMOR_LEVELDATA_MOVEMENT_GUARD_BLUEPRINT, TALMOR_LEVELDATA_MOVEMENT_GUARD_TREE}})
    {
        // Body, loadout and tree, in this order. Parameters are found by key, but the 3 has to be
        // right for the next blueprint to be read from its proper place.
        rxStream << xEntry.uBlueprint << (u32)10 << xEntry.uBlueprint << (u32)0 << (s32)3;
        rxStream << Talmor_ServerEntity_Actor::uBP_SKILL_BODY << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3 << uSkin;
        rxStream << Talmor_ServerEntity_Actor::uBP_LOADOUT << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3 << uLoadout;
        rxStream << Vesk_Brain::uBEHAVIOUR_TREE_KEY_PARAMETER << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
                 << xEntry.uTree;
    }
    rxStream << (u32)0;
    rxStream.EndChunk();
}

// Writes four trees: the attaching one and the one that replaces it, the wanderer's and the
// guards'. No blueprint names the replacing tree; only the message of SoldierMovementBlocks does.
void Talmor_LevelData_WriteSoldierMovementTrees(Kelto_Chunk_Stream& rxStream)
{
    // The child keeps running, so the soldier stays attached until something stops the decorator.
    // That is the tree change, which ends every behaviour first.
    auto* pxAttach = static_cast<Talmor_BehaviourParams_BTD_Attach*>(
        Talmor_LevelData_TreeNode(TALMOR_BT_TYPE_BTD_ATTACH, {Talmor_LevelData_ManagerKeepRunning()}));
    pxAttach->m_xParent = Vesk_MetaValue(
        VESK_METAVALUE_SOURCE_CONSTANT,
        Kelto_Any_Type(Kelto_Any_Object(TALMOR_LEVELDATA_MOVEMENT_CRATE_GUID, KeltoEntityClass_PhysicsObject)));
    // The marker goes by the hash of its name, the same name WriteSoldierMovement gives the marker
    // on the crate's skin.
    pxAttach->m_xMarker = Vesk_MetaValue(VESK_METAVALUE_SOURCE_CONSTANT, Kelto_Any_Type(Kelto_Any_HashID(Kelto_GetHashID(TALMOR_LEVELDATA_MOVEMENT_CRATE_MARKER))));
    Talmor_LevelData_WriteManagerTree(rxStream, TALMOR_LEVELDATA_MOVEMENT_ATTACH_TREE, pxAttach, [] {});
    Talmor_LevelData_WriteManagerTree(rxStream, TALMOR_LEVELDATA_MOVEMENT_AFTER_TREE, Talmor_LevelData_ManagerKeepRunning(),
                                      [] {});

    // The home is left unset: the wanderer roams around where it starts.
    auto* pxWander =
        static_cast<Vesk_BehaviourParams_BTA_Wander*>(Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTA_WANDER, {}));
    pxWander->m_fRadius = TALMOR_LEVELDATA_MOVEMENT_WANDER_RADIUS;
    pxWander->m_fMinWait = 1.0f;
    pxWander->m_fMaxWait = 2.0f;
    Talmor_LevelData_WriteManagerTree(rxStream, TALMOR_LEVELDATA_MOVEMENT_WANDER_TREE, pxWander, [] {});

    // The tree names the zone and not a point, so one tree serves both guards, and each takes
    // whichever of the zone's points is free.
    auto* pxGuard = static_cast<Vesk_BehaviourParams_BTA_UseGuardZone*>(
        Talmor_LevelData_TreeNode(VESK_BT_TYPE_BTA_USE_GUARD_ZONE, {}));
    pxGuard->m_xGuardZone = Vesk_MetaValue(
        VESK_METAVALUE_SOURCE_CONSTANT,
        Kelto_Any_Type(Kelto_Any_Object(TALMOR_LEVELDATA_MOVEMENT_GUARD_ZONE_GUID, TALMOR_ENTITYCLASS_GUARDZONE)));
    Talmor_LevelData_WriteManagerTree(rxStream, TALMOR_LEVELDATA_MOVEMENT_GUARD_TREE, pxGuard, [] {});
}

// Writes the crate, the guard points and their zone ahead of the soldiers whose trees name them by
// GUID, and then the trigger for the tree change.
void Talmor_LevelData_WriteSoldierMovementEntities(Kelto_Chunk_Stream& rxStream)
{
    {
        const Talmor_LevelData_EntityLists xLists;
        Talmor_LevelData_WriteEntity(rxStream, new Talmor_LevelData_MovementCrate(TALMOR_LEVELDATA_MOVEMENT_CRATE_GUID));
        for (u32 u = 0; u < 2; ++u)
            Talmor_LevelData_WriteEntity(rxStream,
                                         new Talmor_LevelData_MovementGuardPoint(TALMOR_LEVELDATA_MOVEMENT_GUARD_POINT_GUIDS[u],
                                                                                 TALMOR_LEVELDATA_MOVEMENT_GUARD_POINT_POSITIONS[u]));
        Talmor_LevelData_WriteEntity(rxStream, new Talmor_LevelData_MovementGuardZone(TALMOR_LEVELDATA_MOVEMENT_GUARD_ZONE_GUID));
        const u32 uGerman = Talmor_ServerEntity_Squad_Infantry::uALLEGIANCE_GERMAN;
        Talmor_LevelData_WriteActor(rxStream, TALMOR_LEVELDATA_MOVEMENT_ATTACHED_GUID, TALMOR_LEVELDATA_MOVEMENT_ATTACHED_POSITION,
                                    uGerman, true, TALMOR_LEVELDATA_MOVEMENT_ATTACHED_BLUEPRINT);
        Talmor_LevelData_WriteActor(rxStream, TALMOR_LEVELDATA_MOVEMENT_WANDERER_GUID, TALMOR_LEVELDATA_MOVEMENT_WANDERER_POSITION,
                                    uGerman, true, TALMOR_LEVELDATA_MOVEMENT_WANDERER_BLUEPRINT);
        for (u32 u = 0; u < 2; ++u)
            Talmor_LevelData_WriteActor(rxStream, TALMOR_LEVELDATA_MOVEMENT_GUARD_GUIDS[u],
                                        TALMOR_LEVELDATA_MOVEMENT_GUARD_POSITIONS[u], uGerman, true,
                                        TALMOR_LEVELDATA_MOVEMENT_GUARD_BLUEPRINT);
    }
    Talmor_LevelData_WriteActionTrigger(rxStream, TALMOR_LEVELDATA_MOVEMENT_RETREE_TRIGGER_GUID,
                                        TALMOR_LEVELDATA_MOVEMENT_RETREE_BLOCK, TALMOR_LEVELDATA_MOVEMENT_RETREE_ACTION);
}

// The message has 8 bytes, the two words given: first the mode, then the key of the tree to change
// to. It goes to the attached soldier alone.
std::vector<Talmor_LevelData_MessageBlock> Talmor_LevelData_SoldierMovementBlocks()
{
    return {{(u16)KELTO_MSG_VESK_SET_BEHAVIOUR_TREE, TALMOR_LEVELDATA_MOVEMENT_ATTACHED_GUID, 8,
             {TALMOR_LEVELDATA_MOVEMENT_RETREE_MODE, TALMOR_LEVELDATA_MOVEMENT_AFTER_TREE}}};
}

// Writes the level's content in the order of its references: the skins and the marker, then kinds,
// trees and entities. The navigation is written before this by the caller.
void Talmor_LevelData_WriteSoldierMovement(Kelto_Chunk_Stream& rxStream, u32 uLoadout)
{
    Talmor_LevelData_WriteVertebrateAnimations(rxStream);
    // A skin of its own for the crate, as the attachment needs a marker on the parent. The offset
    // puts it on the crate's top.
    Talmor_LevelData_WriteMarkedSkin(rxStream, TALMOR_LEVELDATA_MOVEMENT_CRATE_SKIN,
                                     {{TALMOR_LEVELDATA_MOVEMENT_CRATE_MARKER, TALMOR_LEVELDATA_MOVEMENT_CRATE_MARKER_OFFSET}});
    // The crate's bones' boxes (a metre's cube), which a shot's sight line past it tests.
    Talmor_LevelData_WriteSectionBoxes(rxStream, TALMOR_LEVELDATA_MOVEMENT_CRATE_SKIN, 2, Kelto_Vector_3(0.5f, 0.5f, 0.5f));
    Talmor_LevelData_WriteSoldierMovementBlueprints(rxStream, uLoadout);
    Talmor_LevelData_WriteSoldierMovementTrees(rxStream);
    Talmor_LevelData_WriteSoldierMovementEntities(rxStream);
}

// Writes two soldier kinds and the skin sets of the second. The first names its skin directly. The
// second names a body set with the same skin and a head set whose only skin is not in the level,
// so it is a soldier whose head cannot be found. A loadout of 0 leaves the soldiers unarmed.
void Talmor_LevelData_WriteVertebrateBlueprints(Kelto_Chunk_Stream& rxStream, u32 uLoadout)
{
    const u32 uBodyKey = Talmor_ServerEntity_Actor::uBP_SKILL_BODY;
    const u32 uSkin = Kelto_GetHashID(TALMOR_LEVELDATA_VERTEBRATE_SKIN);
    auto Hash = [&rxStream](u32 uKey, u32 uValue) {
        rxStream << uKey << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3 << uValue;
    };
    rxStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
    rxStream << (u32)3 << (s32)2;
    Talmor_LevelData_WriteActorBlueprintType(rxStream, 2);
    // The loadout is written only if there is one, so the count goes with it; both kinds use the
    // same number and the same test below.
    const s32 iParameters = uLoadout != 0 ? 2 : 1;
    rxStream << TALMOR_LEVELDATA_VERTEBRATE_SOLDIER_BLUEPRINT << (u32)10 << TALMOR_LEVELDATA_VERTEBRATE_SOLDIER_BLUEPRINT
             << (u32)0 << iParameters;
    Hash(uBodyKey, uSkin);
    if (uLoadout != 0)
        Hash(Talmor_ServerEntity_Actor::uBP_LOADOUT, uLoadout);
    rxStream << TALMOR_LEVELDATA_VERTEBRATE_HEADLESS_BLUEPRINT << (u32)10 << TALMOR_LEVELDATA_VERTEBRATE_HEADLESS_BLUEPRINT
             << (u32)0 << iParameters;
    // The same key as the first kind's body, but the hash is a skin set's and not a skin's. The
    // reader has to tell them apart by what the hash finds.
    Hash(uBodyKey, TALMOR_LEVELDATA_VERTEBRATE_BODY_SET);
    if (uLoadout != 0)
        Hash(Talmor_ServerEntity_Actor::uBP_LOADOUT, uLoadout);
    rxStream << (u32)0;
    rxStream << Talmor_ServerEntity_Actor::uBLUEPRINT_TYPE_SKIN_SET << (s32)2;
    rxStream << TALMOR_LEVELDATA_VERTEBRATE_BODY_SET << (u32)10 << TALMOR_LEVELDATA_VERTEBRATE_BODY_SET << (u32)0 << (s32)2;
    Hash(Kelto_GetHashID("Skin0"), uSkin);
    Hash(Kelto_GetHashID("HeadSet0"), TALMOR_LEVELDATA_VERTEBRATE_HEAD_SET);
    rxStream << TALMOR_LEVELDATA_VERTEBRATE_HEAD_SET << (u32)10 << TALMOR_LEVELDATA_VERTEBRATE_HEAD_SET << (u32)0 << (s32)1;
    Hash(Kelto_GetHashID("Skin0"), TALMOR_LEVELDATA_VERTEBRATE_MISSING_HEAD_SKIN);
    rxStream << (u32)0;
    rxStream.EndChunk();
}

// Writes the animation states of one weapon as a full table in which each cell is one of two
// states: the standing one where the move speed is 0, the moving one elsewhere. Aiming and stance
// make no difference. One call is one weapon's chunk.
void Talmor_LevelData_WriteStillAndMovingStates(Kelto_Chunk_Stream& rxStream, u32 uWeaponHash,
                                                const Talmor_Actor_AnimStateData_Single& rxStill,
                                                const Talmor_Actor_AnimStateData_Single& rxMoving)
{
    const Kelto_ClassFactory<Talmor_Actor_AnimStateData>& rxFactory = Talmor_Actor_AnimStateData::GetClassFactory();
    rxStream.BeginChunk(TALMOR_CHUNK_PASD, 2, 0);
    // The sizes of the table's three sides go ahead of the cells, so a reader can check them
    // against its own.
    rxStream << true << uWeaponHash << (u32)TALMOR_AIMINGSTATE_END << (u32)TALMOR_MOVESTATE_END
             << (u32)TALMOR_MOVESPEED_END;
    for (u32 uCell = 0; uCell < TALMOR_ACTOR_ANIMSTATEDATA_NUM_CELLS; ++uCell)
    {
        rxStream << true;
        // The move speed is the side that changes fastest, so each run of TALMOR_MOVESPEED_END
        // cells begins with speed 0. With 4 speeds the cells 0, 4, 8 and so on would be the
        // standing ones.
        const bool bStill = uCell % (u32)TALMOR_MOVESPEED_END == 0;
        // Both pointers are brought to the base class for the factory, which writes the object
        // together with its class; the two may be of a class derived from Single, as in
        // WriteTurnStates.
        rxFactory.WriteObject(rxStream, static_cast<const Talmor_Actor_AnimStateData*>(bStill ? &rxStill : &rxMoving));
    }
    rxStream.EndChunk();
}

// Writes the plain states of one weapon: the idle animation when still and the walk when moving,
// with the same flinch blueprint and animation set in both. It can be called once for each weapon
// a level uses.
void Talmor_LevelData_WriteVertebrateStates(Kelto_Chunk_Stream& rxStream, u32 uWeaponHash,
                                            u32 uFlinchBlueprint, u32 uAnimationSet)
{
    Talmor_Actor_AnimStateData_Single xIdle;
    xIdle.m_uAnimationHash = Kelto_GetHashID(TALMOR_LEVELDATA_VERTEBRATE_IDLE);
    xIdle.m_uFlinchBlueprintHash = uFlinchBlueprint;
    xIdle.m_uFirstValue = uAnimationSet;
    Talmor_Actor_AnimStateData_Single xWalk;
    xWalk.m_uAnimationHash = Kelto_GetHashID(TALMOR_LEVELDATA_VERTEBRATE_WALK);
    xWalk.m_uFlinchBlueprintHash = uFlinchBlueprint;
    xWalk.m_uFirstValue = uAnimationSet;
    Talmor_LevelData_WriteStillAndMovingStates(rxStream, uWeaponHash, xIdle, xWalk);
}

// Writes the hit boxes of a soldier's skin, one record for each bone. Four bones have a box and
// the others an empty one, so a shot finds the legs, the torso, the neck or the head.
void Talmor_LevelData_WriteVertebrateSectionBoxes(Kelto_Chunk_Stream& rxStream,
                                                const char* szSkin)
{
    const s32 iBones = TALMOR_LEVELDATA_VERTEBRATE_SKIN_BONES;
    // The soldiers' animations hold bone i 0.5 + 0.25 i (i + 1) m over the feet (the hips 0.5, the torso 1,
    // the neck 2, the head 3.5), and their aim points (the eyes) 2.64 m; the boxes share the body out
    // between them within the skin's sphere (2.73 m high): the legs, the torso, the neck and the head round
    // the eyes, each the height over the feet of its bottom and its top. The legs' bone stands far up the
    // chain of bones, and its box hangs from it down to the feet: a box lies in its bone's own space.
    struct Part
    {
        s32 iBone;
        // Heights over the feet in metres, not yet in the bone's space; the loop below turns them
        // into that.
        f32 fBottom, fTop;
    };
    const Part axParts[] = {{TALMOR_LEVELDATA_VERTEBRATE_LEGS_BONE, 0.0f, 0.9f},
                            {1, 0.9f, 1.6f},
                            {2, 1.6f, 2.3f},
                            {TALMOR_LEVELDATA_VERTEBRATE_HEAD_BONE, 2.3f, 2.72f}};
    rxStream.BeginChunk(KELTO_CHUNK_ID('H', 'S', 'B', 'B'), 1, 0);
    Talmor_LevelData_WriteString(rxStream, szSkin);
    rxStream << (u32)iBones;
    // Every bone has to have a record, with or without a box, since the number of bones was
    // written ahead and the records carry no index.
    for (s32 i = 0; i < iBones; ++i)
    {
        // The height of bone i in the animations: 0.5 for bone 0, 1 for bone 1, 2 for bone 2 and
        // 3.5 for bone 3. It has to be the same rule as the animations use, or the boxes would
        // stand off the body.
        const f32 fHeight = 0.5f + 0.25f * (f32)(i * (i + 1));
        const Part* pxPart = nullptr;
        // Goes through all four parts and keeps the one of this bone; none leaves the pointer
        // null, which means an empty box.
        for (const Part& rxPart : axParts)
            pxPart = rxPart.iBone == i ? &rxPart : pxPart;
        // In the bone's space the values grow downwards, so the top gives the smaller one. The
        // torso's bone is at 1 m and its box goes from 0.9 to 1.6 m over the feet, which gives
        // -0.6 to 0.1. To the sides and to front and back it is 0.35 m. The last value marks a box
        // that counts.
        if (pxPart)
            rxStream << -0.35f << 0.35f << fHeight - pxPart->fTop << fHeight - pxPart->fBottom << -0.35f << 0.35f << 1u;
        else
            rxStream << 0.0f << 0.0f << 0.0f << 0.0f << 0.0f << 0.0f << 0u;
    }
    rxStream.EndChunk();
}

// Writes the three clips the soldiers share. The idle lasts two seconds and the other two one.
// Only the walk has a root distance, so it alone carries a soldier forward.
void Talmor_LevelData_WriteVertebrateClips(Kelto_Chunk_Stream& rxStream)
{
    const s32 iBones = TALMOR_LEVELDATA_VERTEBRATE_SKIN_BONES;
    Talmor_LevelData_WriteRootMotionAnimChunk(rxStream, TALMOR_LEVELDATA_VERTEBRATE_IDLE, iBones, 2.0f, true, 0.0f);
    Talmor_LevelData_WriteRootMotionAnimChunk(rxStream, TALMOR_LEVELDATA_VERTEBRATE_WALK, iBones, 1.0f, true,
                                              TALMOR_LEVELDATA_VERTEBRATE_WALK_DISTANCE);
    Talmor_LevelData_WriteRootMotionAnimChunk(rxStream, TALMOR_LEVELDATA_VERTEBRATE_PLACEHOLDER, iBones, 1.0f, false, 0.0f);
}

// Writes what a level needs to show these soldiers at all: the skin, its boxes, the clips and the
// states for the default weapon. A level whose soldiers carry a rifle has to add
// WriteVertebrateStates for it.
void Talmor_LevelData_WriteVertebrateAnimations(Kelto_Chunk_Stream& rxStream)
{
    Talmor_LevelData_WriteSkinChunk(rxStream, TALMOR_LEVELDATA_VERTEBRATE_SKIN, 14, TALMOR_LEVELDATA_VERTEBRATE_SKIN_BONES);
    Talmor_LevelData_WriteVertebrateSectionBoxes(rxStream);
    Talmor_LevelData_WriteVertebrateClips(rxStream);
    Talmor_LevelData_WriteVertebrateStates(rxStream);
}

// Writes the level of the two plain soldiers, one whole and one without a findable head. The
// states for uWeapon should be those of the weapon in uLoadout, since a soldier is animated by
// what it holds.
void Talmor_LevelData_WriteVertebrates(Kelto_Chunk_Stream& rxStream, u32 uLoadout, u32 uWeapon)
{
    Talmor_LevelData_WriteVertebrateAnimations(rxStream);
    Talmor_LevelData_WriteVertebrateStates(rxStream, uWeapon);
    Talmor_LevelData_WriteVertebrateBlueprints(rxStream, uLoadout);
    const Talmor_LevelData_EntityLists xLists;
    const u32 uGerman = Talmor_ServerEntity_Squad_Infantry::uALLEGIANCE_GERMAN;
    // Neither soldier has a brain, so both stand still in their idle state and can be compared
    // where they were put.
    Talmor_LevelData_WriteActor(rxStream, TALMOR_LEVELDATA_VERTEBRATE_SOLDIER_GUID, TALMOR_LEVELDATA_VERTEBRATE_SOLDIER_POSITION,
                                uGerman, false, TALMOR_LEVELDATA_VERTEBRATE_SOLDIER_BLUEPRINT);
    Talmor_LevelData_WriteActor(rxStream, TALMOR_LEVELDATA_VERTEBRATE_HEADLESS_GUID,
                                TALMOR_LEVELDATA_VERTEBRATE_HEADLESS_POSITION, uGerman, false,
                                TALMOR_LEVELDATA_VERTEBRATE_HEADLESS_BLUEPRINT);
}
