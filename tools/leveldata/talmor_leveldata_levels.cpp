// The levels the build writes, and the files made of them.

#include "tools/leveldata/talmor_leveldata_levels.h"

u32 Talmor_LevelData_AssetID(const Talmor_LevelData_Level& rxLevel)
{
    return Kelto_GetHashID(rxLevel.sDisplayName.c_str());
}

void Talmor_LevelData_WriteBlueprintChunk(Kelto_Chunk_Stream& rxStream,
                                          const std::vector<Talmor_LevelData_Level>& axLevels)
{
    rxStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
    // Ten blueprint types follow: levels, damage types, start points, projectiles, pickups, spawnables,
    // vehicles, loadouts, weapons, players' fall types.
    rxStream << (u32)3 << (s32)10 << TALMOR_LEVELDATA_BLUEPRINT_TYPE << (s32)axLevels.size();
    for (const Talmor_LevelData_Level& rxLevel : axLevels)
    {
        const u32 uHash = Kelto_GetHashID(rxLevel.sMission.c_str());
        rxStream << uHash << (u32)10 << uHash << (u32)0 << (s32)4;
        const u32 auStringParams[2] = {Talmor_Asset_Metadata_Level::PARAM_MISSION,
                                       Talmor_Asset_Metadata_Level::PARAM_ENVIRONMENT};
        const std::string* apsStrings[2] = {&rxLevel.sMission, &rxLevel.sEnvironment};
        for (u32 u = 0; u < 2; ++u)
        {
            rxStream << auStringParams[u] << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)4;
            Talmor_LevelData_WriteBlueprintString(rxStream, *apsStrings[u]);
        }
        const u32 auIntParams[2] = {Talmor_Asset_Metadata_Level::PARAM_GAMEMODE, Talmor_Asset_Metadata_Level::PARAM_NUMPLAYERS};
        const s32 aiValues[2] = {rxLevel.iGameMode, rxLevel.iNumPlayers};
        for (u32 u = 0; u < 2; ++u)
            rxStream << auIntParams[u] << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)0 << aiValues[u];
    }
    rxStream << (u32)0;
    const std::vector<Talmor_LevelData_DamageType> axTypes = Talmor_LevelData_DamageTypes();
    rxStream << TALMOR_LEVELDATA_DAMAGETYPE_BLUEPRINT_TYPE << (s32)(axTypes.size() + 1);
    rxStream << TALMOR_LEVELDATA_DAMAGETYPE_ROOT << (u32)10 << TALMOR_LEVELDATA_DAMAGETYPE_ROOT << (u32)0 << (s32)0;
    for (const Talmor_LevelData_DamageType& rxType : axTypes)
    {
        const u32 uHash = Kelto_GetHashID(rxType.szName);
        const u32 uParent = rxType.szParent ? Kelto_GetHashID(rxType.szParent) : TALMOR_LEVELDATA_DAMAGETYPE_ROOT;
        rxStream << uHash << (u32)10 << uHash << uParent << (s32)(rxType.bCanIncapacitate ? 1 : 0);
        if (rxType.bCanIncapacitate)
            rxStream << TALMOR_LEVELDATA_DAMAGETYPE_CAN_INCAPACITATE << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)2 << (u8)1;
    }
    rxStream << (u32)0;
    rxStream << TALMOR_LEVELDATA_STARTPOINT_BLUEPRINT_TYPE << (s32)2;
    for (s32 iSlot = 0; iSlot < 2; ++iSlot)
    {
        const u32 uHash = Kelto_GetHashID(TALMOR_LEVELDATA_STARTPOINT_BLUEPRINTS[iSlot]);
        rxStream << uHash << (u32)10 << uHash << (u32)0 << (s32)1;
        rxStream << TALMOR_LEVELDATA_STARTPOINT_PLAYER_PARAM << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)0 << iSlot;
    }
    rxStream << (u32)0;
    // The grenade: skin, a 2-second fuse, no damage, its pickup, and as an item a thrown projectile
    // (item type 5) of which a player holds at most three; the pickup: an inventory item (type 3)
    // giving one grenade.
    auto Float = [](f32 f) {
        u32 u;
        std::memcpy(&u, &f, 4);
        return u;
    };
    rxStream << TALMOR_LEVELDATA_PROJECTILE_BLUEPRINT_TYPE << (s32)4;
    Talmor_LevelData_WriteGrenadeBlueprint(rxStream);
    Talmor_LevelData_WriteTrapBlueprints(rxStream);
    // The rifle's rounds and how many a store holds.
    rxStream << TALMOR_LEVELDATA_RIFLE_ROUNDS_BLUEPRINT << (u32)10 << TALMOR_LEVELDATA_RIFLE_ROUNDS_BLUEPRINT << (u32)0
             << (s32)1;
    rxStream << 0x28B065EFu << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1 << Float(TALMOR_LEVELDATA_RIFLE_ROUNDS_MAX);
    rxStream << (u32)0;
    rxStream << TALMOR_LEVELDATA_PICKUP_BLUEPRINT_TYPE << (s32)2;
    rxStream << TALMOR_LEVELDATA_GRENADE_PICKUP_BLUEPRINT << (u32)10 << TALMOR_LEVELDATA_GRENADE_PICKUP_BLUEPRINT
             << (u32)0 << (s32)4;
    rxStream << 0xC689FBB6u << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)0 << (s32)3;
    rxStream << 0x86DFF4E0u << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3 << TALMOR_LEVELDATA_GRENADE_BLUEPRINT;
    rxStream << 0xB368648Bu << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)0 << (s32)1;
    rxStream << Kelto_GetHashID("Skin") << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3
             << Kelto_GetHashID(TALMOR_LEVELDATA_GRENADE_PICKUP_SKIN);
    // The same grenade, shown by a container ("Container", 0xE7814C81) in place of a skin.
    rxStream << TALMOR_LEVELDATA_CONTAINER_PICKUP_BLUEPRINT << (u32)10 << TALMOR_LEVELDATA_CONTAINER_PICKUP_BLUEPRINT
             << (u32)0 << (s32)4;
    rxStream << 0xC689FBB6u << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)0 << (s32)3;
    rxStream << 0x86DFF4E0u << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3 << TALMOR_LEVELDATA_GRENADE_BLUEPRINT;
    rxStream << 0xB368648Bu << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)0 << (s32)1;
    rxStream << 0xE7814C81u << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)3 << TALMOR_LEVELDATA_CONTAINER_PICKUP_MESH;
    rxStream << (u32)0;
    rxStream << TALMOR_LEVELDATA_SPAWNABLE_BLUEPRINT_TYPE << (s32)1;
    rxStream << TALMOR_LEVELDATA_DRONE_BLUEPRINT << (u32)10 << TALMOR_LEVELDATA_DRONE_BLUEPRINT << (u32)0 << (s32)1;
    rxStream << TALMOR_LEVELDATA_CLASSIFICATION_PARAM << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)0
             << (s32)KeltoEntityClass_PhysicalObject;
    rxStream << (u32)0;
    Talmor_LevelData_WriteVehicleBlueprints(rxStream);
    Talmor_LevelData_WriteLoadoutBlueprints(rxStream);
    Talmor_LevelData_WriteFallBlueprints(rxStream);
    rxStream.EndChunk();
}

void Talmor_LevelData_WriteTextChunk(Kelto_Chunk_Stream& rxStream,
                                     const std::vector<Talmor_LevelData_Level>& axLevels)
{
    static const char s_szSource[] = "talmor_leveldata_writer";
    rxStream.BeginChunk(KELTO_CHUNK_ID('H', 'T', 'X', 'T'), 2, 0);
    u32 uBufferSize = 0;
    for (const Talmor_LevelData_Level& rxLevel : axLevels)
        uBufferSize += (u32)(rxLevel.sDisplayName.size() + 1) * 2;
    rxStream << (u32)axLevels.size() << TALMOR_LEVELDATA_TEXT_PAGE << uBufferSize;
    for (const Talmor_LevelData_Level& rxLevel : axLevels)
    {
        rxStream << Talmor_LevelData_AssetID(rxLevel) << (u32)(rxLevel.sDisplayName.size() + 1);
        for (char c : rxLevel.sDisplayName)
            rxStream << (u16)(u8)c;
        rxStream << (u16)0;
    }
    rxStream.WriteChunkString(s_szSource, (u32)sizeof(s_szSource) - 1);
    rxStream << (u32)0;
    rxStream.EndChunk();
}

std::vector<u8> Talmor_LevelData_BuildMetadataFile(const std::vector<Talmor_LevelData_Level>& axLevels)
{
    Kelto_Chunk_Memory_Stream xFile(1024, true);
    Talmor_LevelData_WriteMagic(xFile);
    Talmor_LevelData_WriteBlueprintChunk(xFile, axLevels);
    Talmor_LevelData_WriteWorldEntityBlueprints(xFile);
    Talmor_LevelData_WritePFXGroupBlueprints(xFile);
    Talmor_LevelData_WriteTurretBlueprints(xFile, TALMOR_LEVELDATA_RIFLE_BLUEPRINT);
    Talmor_LevelData_WriteTextChunk(xFile, axLevels);
    for (const Talmor_LevelData_Level& rxLevel : axLevels)
        Talmor_LevelData_WriteAssetChunk(xFile, Talmor_LevelData_AssetID(rxLevel), TALMOR_LEVELDATA_TEXT_PAGE,
                                         TALMOR_LEVELDATA_BLUEPRINT_TYPE, Kelto_GetHashID(rxLevel.sMission.c_str()),
                                         rxLevel.bDefault);
    Talmor_LevelData_WriteEnd(xFile);
    return Talmor_LevelData_Bytes(xFile);
}

std::string Talmor_LevelData_NestedFilePath(const Talmor_LevelData_Level& rxLevel, const char* szSuffix)
{
    return "envs/" + rxLevel.sEnvironment + "/" + rxLevel.sMission + szSuffix;
}

void Talmor_LevelData_WriteNestedFileChunks(Kelto_Chunk_Stream& rxStream, const Talmor_LevelData_Level& rxLevel)
{
    rxStream.BeginChunk(KELTO_CHUNK_ID('F', 'N', 'F', 'O'), 1, 1);
    rxStream << 0u << 0u;
    rxStream.EndChunk();
    std::string sFolder = "ENVS\\" + rxLevel.sEnvironment + "\\";
    for (char& c : sFolder)
        c = (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
    Talmor_LevelData_WriteDataFileReference(rxStream, sFolder + rxLevel.sMission + "_Nested.pc");
    Talmor_LevelData_WriteDataFileReference(rxStream, Talmor_LevelData_NestedFilePath(rxLevel, "_Self.pc"));
    Talmor_LevelData_WriteDataFileReference(rxStream, Talmor_LevelData_NestedFilePath(rxLevel, "_PairA.pc"));
}

std::vector<std::pair<std::string, std::vector<u8>>> Talmor_LevelData_BuildNestedFiles(
    const Talmor_LevelData_Level& rxLevel)
{
    std::vector<std::pair<std::string, std::vector<u8>>> ax;
    // The menu level's text page, which its "UITP" chunk loads from the data folder's "Text".
    if (rxLevel.bMenuPages)
        for (const char* szPath : TALMOR_LEVELDATA_MENU_TEXT_FILES)
            ax.push_back({szPath, Talmor_LevelData_BuildMenuTextFile()});
    if (!rxLevel.bNestedFiles)
        return ax;
    const auto fnFile = [&](const char* szSuffix, const std::function<void(Kelto_Chunk_Stream&)>& fnChunks) {
        Kelto_Chunk_Memory_Stream xFile(256, true);
        Talmor_LevelData_WriteMagic(xFile);
        fnChunks(xFile);
        Talmor_LevelData_WriteEnd(xFile);
        ax.push_back({Talmor_LevelData_NestedFilePath(rxLevel, szSuffix), Talmor_LevelData_Bytes(xFile)});
    };
    // The companion's own information chunk names the companion itself: nothing more loads.
    // One for English ("en") and one for American English ("am"), the language a server takes
    // when the data has no menu text in the language asked for; a load reads only one.
    for (const char* szCode : {".en", ".am"})
        fnFile(szCode, [](Kelto_Chunk_Stream& rxStream) {
            rxStream.BeginChunk(KELTO_CHUNK_ID('F', 'N', 'F', 'O'), 1, 1);
            rxStream << 0u << 0u;
            rxStream.EndChunk();
            Talmor_LevelData_WriteEntityChunk<Kelto_ServerEntity_Node>(
                rxStream, TALMOR_LEVELDATA_COMPANION_NODE_GUID,
                [](Kelto_ServerEntity_Node& rxNode) { rxNode.SetPosition(Kelto_Vector_3(8.0f, 0.0f, 6.0f)); });
        });
    fnFile("_Nested.pc", [](Kelto_Chunk_Stream& rxStream) {
        Talmor_LevelData_WriteEntityChunk<Kelto_ServerEntity_Node>(
            rxStream, TALMOR_LEVELDATA_NESTED_NODE_GUID,
            [](Kelto_ServerEntity_Node& rxNode) { rxNode.SetPosition(Kelto_Vector_3(-8.0f, 0.0f, 6.0f)); });
        // Animator sequences: the first of the level's own (which the level's chunk then skips),
        // then one of a block version no reader knows (refused, and skipped again by the level's).
        rxStream.BeginChunk(Talmor_LevelData_TableCode("UIAN"), 0, 0);
        rxStream << 2u;
        Talmor_LevelData_WriteGUISequence(rxStream, "Level.Fade", 5);
        Talmor_LevelData_WriteGUISequence(rxStream, "Nested.Newer", 6);
        rxStream.EndChunk();
    });
    fnFile("_Self.pc", [&](Kelto_Chunk_Stream& rxStream) {
        Talmor_LevelData_WriteDataFileReference(rxStream, Talmor_LevelData_NestedFilePath(rxLevel, "_Self.pc"));
    });
    fnFile("_PairA.pc", [&](Kelto_Chunk_Stream& rxStream) {
        Talmor_LevelData_WriteDataFileReference(rxStream, Talmor_LevelData_NestedFilePath(rxLevel, "_PairB.pc"));
    });
    fnFile("_PairB.pc", [&](Kelto_Chunk_Stream& rxStream) {
        Talmor_LevelData_WriteDataFileReference(rxStream, Talmor_LevelData_NestedFilePath(rxLevel, "_PairA.pc"));
    });
    return ax;
}

std::vector<std::pair<std::string, std::vector<u8>>> Talmor_LevelData_BuildNavigationLevelFiles()
{
    std::vector<std::pair<std::string, std::vector<u8>>> ax;
    for (u32 v = Kelto_Chunk_Navigation::OLDEST_VERSION; v < Kelto_Chunk_Navigation::NEWEST_VERSION; ++v)
    {
        Kelto_Chunk_Memory_Stream xFile(256, true);
        Talmor_LevelData_WriteMagic(xFile);
        Talmor_LevelData_WriteNavigationChunk(xFile, Talmor_LevelData_DefaultNavigation(v));
        Talmor_LevelData_WriteWaypointingSettingsChunk(xFile, 3, TALMOR_LEVELDATA_WAYPOINTING_DISTANCE);
        Talmor_LevelData_WriteEnd(xFile);
        ax.push_back({"envs/TestGrounds/NavigationV" + std::to_string(v) + ".pc", Talmor_LevelData_Bytes(xFile)});
    }
    return ax;
}

std::vector<u8> Talmor_LevelData_BuildDefaultFontFile()
{
    Kelto_Chunk_Memory_Stream xFile(1024, true);
    Talmor_LevelData_WriteMagic(xFile);
    Talmor_LevelData_WriteDefaultFontChunks(xFile);
    Talmor_LevelData_WriteEnd(xFile);
    return Talmor_LevelData_Bytes(xFile);
}

std::vector<u8> Talmor_LevelData_BuildPrimitiveRenderFontFile()
{
    Kelto_Chunk_Memory_Stream xFile(1024, true);
    Talmor_LevelData_WriteMagic(xFile);
    Talmor_LevelData_WritePrimitiveRenderFontChunks(xFile);
    Talmor_LevelData_WriteEnd(xFile);
    return Talmor_LevelData_Bytes(xFile);
}

bool Talmor_LevelData_CarriesSoldierSkin(const Talmor_LevelData_Level& rxLevel)
{
    return rxLevel.bDefault || rxLevel.bLargeSquad || rxLevel.bFiringSoldiers || rxLevel.bSoldierMovement ||
           rxLevel.bPlayersOnSkin || rxLevel.bVertebrates || rxLevel.bRootMotionSoldiers || rxLevel.bGameScene ||
           rxLevel.bTemplatePlayback || rxLevel.bTurningSoldier || rxLevel.bBlockedRoutes || rxLevel.bCoverMoves ||
           rxLevel.bTruckDismount || rxLevel.bPairedMoves || rxLevel.bContainerRoute || rxLevel.bVisionTruck ||
           rxLevel.bVisionTank;
}

bool Talmor_LevelData_NamesOwnPlayersKind(const Talmor_LevelData_Level& rxLevel)
{
    return rxLevel.bDefault || rxLevel.bLargeSquad || rxLevel.bPlayersOnSkin || rxLevel.bCoverMoves;
}

std::vector<u8> Talmor_LevelData_BuildLevelFile(const Talmor_LevelData_Level& rxLevel)
{
    Kelto_Chunk_Memory_Stream xFile(1024, true);
    Talmor_LevelData_WriteMagic(xFile);
    const bool bPlayersOnSkin = Talmor_LevelData_CarriesSoldierSkin(rxLevel) && !Talmor_LevelData_NamesOwnPlayersKind(rxLevel);
    if (bPlayersOnSkin)
    {
        // The players' kind alone, first: a level that writes kinds of its own later replaces this
        // type with one that carries the players' kind as well.
        xFile.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
        xFile << (u32)3 << (s32)1;
        Talmor_LevelData_WriteActorBlueprintType(xFile, 0);
        xFile << (u32)0;
        xFile.EndChunk();
    }
    Talmor_LevelData_WriteAITuningBlueprints(xFile);
    if (rxLevel.bActorCollisionProxies)
    {
        Talmor_LevelData_WriteActorCollisionProxies(xFile);
        Talmor_LevelData_WriteContextMoveParameters(xFile, rxLevel.bPairedMoves);
    }
    if (rxLevel.bMaterialSlots)
        Talmor_LevelData_WriteMaterialChunk(xFile, KELTO_CHUNK_MATERIAL_VERSION, Talmor_LevelData_DefaultMaterials());
    Talmor_LevelData_WriteEnvironmentChunk(xFile, rxLevel.sEnvironment, KELTO_CHUNK_ENVIRONMENT_MODULELIST_VERSION,
                                           rxLevel.bMaterialSlots ? TALMOR_LEVELDATA_BEYOND_MATERIAL : -1);
    Talmor_LevelData_WritePhysicsEnvironmentChunk(xFile);
    // Every level's surfaces fall back to its "default" material response.
    Kelto_MaterialResponse xDefaultResponse;
    xDefaultResponse.m_uPartialShaderHash = uKELTO_MRPS_HASH_BITMASK_TERMINATOR;
    Talmor_LevelData_WriteMaterialResponseChunk(xFile, KELTO_CHUNK_MATERIALRESPONSE_VERSION,
                                                {{KELTO_MATERIALRESPONSE_DEFAULT_HASH, 0, xDefaultResponse}});
    Talmor_LevelData_WriteStartPositionChunk(xFile, 1, Kelto_Vector_3(2.0f, 0.0f, 0.0f));
    Talmor_LevelData_WriteStartPositionChunk(xFile, 0, TALMOR_LEVELDATA_FIRST_SLOT_START);
    // Sounds before the entities that name them.
    if (rxLevel.bLevelSounds)
        Talmor_LevelData_WriteLevelSounds(xFile, TALMOR_LEVELDATA_LIFT_START_SOUND, TALMOR_LEVELDATA_SOUND_PHONON_GUID);
    if (rxLevel.bObjectiveInfo)
        Talmor_LevelData_WriteObjectiveInfoChunk(xFile);
    if (rxLevel.bPhononFlood)
        Talmor_LevelData_WritePhononFlood(xFile);
    if (rxLevel.bLiftSoundHandles)
        Talmor_LevelData_WriteLiftSoundHandlesSounds(xFile);
    std::vector<std::pair<u16, u32>> axMoreBlocks;
    if (rxLevel.bMovementRoutes)
        axMoreBlocks = Talmor_LevelData_MovementMessageBlocks();
    if (rxLevel.bRootMotionSoldiers)
        axMoreBlocks = Talmor_LevelData_RootMotionMessageBlocks();
    if (rxLevel.bGameScene)
        axMoreBlocks = Talmor_LevelData_GameSceneMessageBlocks();
    std::vector<std::array<std::pair<u16, u32>, 2>> axPairedBlocks;
    if (rxLevel.bBlockedRoutes)
    {
        axMoreBlocks = Talmor_LevelData_BlockedRoutesMessageBlocks();
        axPairedBlocks = Talmor_LevelData_BlockedRoutesPairedBlocks();
    }
    if (rxLevel.bContainerRoute)
    {
        axMoreBlocks = Talmor_LevelData_ContainerRouteMessageBlocks();
        axPairedBlocks = Talmor_LevelData_ContainerRoutePairedBlocks();
    }
    // The firing soldiers' and snipers' block (1, those levels have no logic): every client machine is told.
    if (rxLevel.bFiringSoldiers || rxLevel.bSnipers)
        axMoreBlocks.push_back({(u16)TALMOR_LEVELDATA_LOGIC_MESSAGE, (u32)KELTO_GUID_ALL_CLIENTMACHINES});
    // The cover soldiers' phase blocks, 1 to 6.
    if (rxLevel.bCoverSoldiers)
        axMoreBlocks = Talmor_LevelData_CoverMessageBlocks();
    if (rxLevel.bDynamicMusic)
        axMoreBlocks = Talmor_LevelData_DynamicMusicBlocks();
    if (rxLevel.bDialogueGraph)
        axMoreBlocks = Talmor_LevelData_DialogueGraphBlocks();
    if (rxLevel.bLiftSoundHandles)
        axMoreBlocks = Talmor_LevelData_LiftSoundHandlesBlocks();
    // The camera cutscenes' controllers: blocks 1 and 2 of a level without level logic.
    if (rxLevel.bCameraCutscenes)
        axMoreBlocks = Talmor_LevelData_CameraCutsceneMessageBlocks();
    // The attachment cutscene's controller: block 1 of a level without level logic.
    if (rxLevel.bCutsceneAttachments)
        axMoreBlocks = {{(u16)KELTO_MSG_ACTIVATE, TALMOR_LEVELDATA_CUTSCENE_ATTACHMENT_CONTROLLER_GUID}};
    // The relight cutscene's controller: block 1 of a level without level logic.
    if (rxLevel.bGameCutscenes)
        axMoreBlocks = {{(u16)KELTO_MSG_ACTIVATE, TALMOR_LEVELDATA_RELIGHT_CONTROLLER_GUID}};
    // The level effect's switches: blocks 1 and 2 of a level without level logic.
    if (rxLevel.bLevelEffectStats)
        axMoreBlocks = {{(u16)KELTO_MSG_ACTIVATE, TALMOR_LEVELDATA_STATS_PFX_GUID},
                        {(u16)KELTO_MSG_DEACTIVATE, TALMOR_LEVELDATA_STATS_PFX_GUID}};
    // The round's wave description and statistics: blocks 1 and 2 of a level without level logic.
    if (rxLevel.bHUDRounds)
        axMoreBlocks = Talmor_LevelData_HUDRoundsBlocks();
    // The perception level's teleporters: blocks 1 and 2 of a level without level logic.
    if (rxLevel.bPerception)
        for (u32 uTeleporter : TALMOR_LEVELDATA_PERCEPTION_TELEPORTER_GUIDS)
            axMoreBlocks.push_back({(u16)KELTO_MSG_TRIGGER, uTeleporter});
    Talmor_LevelData_WriteStaticMessagesChunk(
        xFile, KELTO_CHUNK_STATICMESSAGES_VERSION, rxLevel.bLevelLogic, rxLevel.bPhysicalObjects, axMoreBlocks,
        rxLevel.bSoldierMovement, axPairedBlocks,
        rxLevel.bTurningSoldier    ? Talmor_LevelData_TurnMessageBlocks()
        : rxLevel.bCoverMoves     ? Talmor_LevelData_CoverMoveMessageBlocks()
        : rxLevel.bVehicleDriving ? Talmor_LevelData_DrivingMessageBlocks()
        : rxLevel.bGameScene      ? Talmor_LevelData_GameSceneSpawnBlocks()
        : rxLevel.bTruckDismount  ? Talmor_LevelData_TruckDismountMessageBlocks()
        : rxLevel.bCameraShakes   ? Talmor_LevelData_CameraShakeMessageBlocks()
        : rxLevel.bFullscreenMovies ? Talmor_LevelData_FullscreenMovieMessageBlocks()
        : rxLevel.bContainerMessages ? Talmor_LevelData_ContainerMessageBlocks()
        : rxLevel.bContainerEvents ? Talmor_LevelData_ContainerEventBlocks()
        : rxLevel.bCollisionEffects ? Talmor_LevelData_CollisionEffectMessageBlocks()
        : rxLevel.bFallingCrate ? Talmor_LevelData_FallingCrateMessageBlocks()
        : rxLevel.bContainerBrain ? Talmor_LevelData_ContainerBrainMessageBlocks()
        : rxLevel.bVisionTruck ? Talmor_LevelData_VisionVehicleBlocks(TALMOR_LEVELDATA_VISION_TRUCK_SEEN_MARK)
        : rxLevel.bVisionTank ? Talmor_LevelData_VisionVehicleBlocks(TALMOR_LEVELDATA_VISION_TANK_AIMED_MARK)
        : rxLevel.bDefault || rxLevel.bLargeSquad ? Talmor_LevelData_QuarryMessageBlocks()
                                  : std::vector<Talmor_LevelData_MessageBlock>{});
    Talmor_LevelData_WriteEntityChunk<Kelto_ServerEntity_FMVController>(xFile, TALMOR_LEVELDATA_CONTROLLER_GUID);
    Talmor_LevelData_WriteEntityChunk<Kelto_ServerEntity_FMVSpeaker>(xFile, TALMOR_LEVELDATA_SPEAKER_GUID);
    if (rxLevel.bNavigation)
    {
        Talmor_LevelData_WriteNavigationChunk(
            xFile, Talmor_LevelData_GridNavigation(TALMOR_LEVELDATA_GS2_NODE_GUID,
                                                   rxLevel.bDefault ? TALMOR_LEVELDATA_QUARRY_GRID_ROWS_BEHIND : 0));
        Talmor_LevelData_WriteWaypointingSettingsChunk(xFile, 3, TALMOR_LEVELDATA_WAYPOINTING_DISTANCE);
    }
    if (rxLevel.bNestedFiles)
        Talmor_LevelData_WriteNestedFileChunks(xFile, rxLevel);
    if (rxLevel.bSoldierMovement)
    {
        // The soldiers carry the players' loadout, which is the level's default too; its rifle has
        // the soldiers' states.
        Talmor_LevelData_WriteSoldierMovement(xFile, TALMOR_LEVELDATA_LOADOUT_BLUEPRINT);
        Talmor_LevelData_WriteVertebrateStates(xFile, TALMOR_LEVELDATA_RIFLE_BLUEPRINT);
    }
    if (rxLevel.bLevelLogic)
        Talmor_LevelData_WriteLevelLogic(xFile);
    if (rxLevel.bDefault || rxLevel.bLargeSquad)
    {
        Talmor_LevelData_WritePlaces(xFile);
        Talmor_LevelData_WriteQuarry(xFile, rxLevel.bLargeSquad ? TALMOR_LEVELDATA_LARGE_SQUAD_SOLDIERS
                                                              : TALMOR_LEVELDATA_QUARRY_SOLDIERS);
    }
    if (rxLevel.bLocationNodes)
        Talmor_LevelData_WriteLocationNodes(xFile);
    if (rxLevel.bMovementRoutes)
    {
        Talmor_LevelData_WriteSquadSoldierAnimations(xFile);
        Talmor_LevelData_WriteMovementLevel(xFile);
    }
    if (rxLevel.bActionTrees)
    {
        Talmor_LevelData_WriteActionBlueprints(xFile);
        Talmor_LevelData_WriteActionTrees(xFile);
        Talmor_LevelData_WriteActionObjects(xFile);
        // The dialogue event the first tree plays (its name's hash is the one the tree names) and its line.
        Talmor_LevelData_WriteSpeechTemplates(xFile);
        Talmor_LevelData_WriteSpokenLine(xFile, "TestLevel6Line", "Over here");
        Talmor_LevelData_WriteSpokenEvent(xFile, TALMOR_LEVELDATA_ACTIONS_DIALOGUE_EVENT, "TestLevel6Line");
    }
    if (rxLevel.bFiringSoldiers)
    {
        Talmor_LevelData_WriteFiringSkin(xFile);
        // As on Quarry: both rifles' states, naming the hit reaction, and the blood a hit actor bleeds.
        Talmor_LevelData_WriteVertebrateStates(xFile, TALMOR_LEVELDATA_RIFLE_BLUEPRINT, TALMOR_LEVELDATA_SQUAD_SOLDIER_HIT_REACTION);
        Talmor_LevelData_WriteVertebrateStates(xFile, TALMOR_LEVELDATA_FIRING_RIFLE_BLUEPRINT,
                                               TALMOR_LEVELDATA_SQUAD_SOLDIER_HIT_REACTION);
        Talmor_LevelData_WriteDecalsChunk(xFile, 5);
        Talmor_LevelData_WriteBloodAndHitReaction(xFile);
        Talmor_LevelData_WriteFiringBlueprints(xFile);
        Talmor_LevelData_WriteFiringTrees(xFile);
        Talmor_LevelData_WriteFiringSoldiers(xFile);
    }
    if (rxLevel.bVehicleBrains)
    {
        Talmor_LevelData_WriteVertebrateAnimations(xFile);
        Talmor_LevelData_WriteVertebrateStates(xFile, TALMOR_LEVELDATA_RIFLE_BLUEPRINT);
        Talmor_LevelData_WriteVehicleBrains(xFile);
    }
    if (rxLevel.bChooseTrees)
        Talmor_LevelData_WriteChooseObjects(xFile);
    if (rxLevel.bCoverSoldiers)
    {
        Talmor_LevelData_WriteSquadSoldierAnimations(xFile);
        Talmor_LevelData_WriteCoverBlueprints(xFile);
        Talmor_LevelData_WriteCoverTrees(xFile);
        Talmor_LevelData_WriteCoverSoldiers(xFile);
    }
    if (rxLevel.bSnipers)
    {
        Talmor_LevelData_WriteSquadSoldierAnimations(xFile);
        Talmor_LevelData_WriteSnipersBlueprints(xFile);
        Talmor_LevelData_WriteSnipersTrees(xFile);
        Talmor_LevelData_WriteSnipers(xFile);
    }
    if (rxLevel.bPairedMoves)
    {
        Talmor_LevelData_WritePairedMoves(xFile);
        // A hit actor bleeds Quarry's blood splats.
        Talmor_LevelData_WriteDecalsChunk(xFile, 5);
        Talmor_LevelData_WriteBloodAndHitReaction(xFile);
    }
    if (rxLevel.bCollisionEffects)
    {
        const bool bListsWereUp = Kelto_ClassifiedList_System::IsInitialised();
        if (!bListsWereUp)
            Kelto_ClassifiedList_System::Initialise();
        Talmor_LevelData_WriteCollisionEffects<Talmor_LevelData_Crate>(xFile);
        if (!bListsWereUp)
            Kelto_ClassifiedList_System::Shutdown();
    }
    if (rxLevel.bVertebrates)
        Talmor_LevelData_WriteVertebrates(xFile, TALMOR_LEVELDATA_LOADOUT_BLUEPRINT, TALMOR_LEVELDATA_RIFLE_BLUEPRINT);
    if (rxLevel.bRootMotionSoldiers)
        Talmor_LevelData_WriteRootMotionLevel(xFile);
    if (rxLevel.bVehicleDriving)
        Talmor_LevelData_WriteVehicleDriving(xFile);
    if (rxLevel.bVehicleAnimation)
        Talmor_LevelData_WriteVehicleAnimation(xFile);
    if (rxLevel.bTruckDismount)
        Talmor_LevelData_WriteTruckDismountLevel(xFile);
    if (rxLevel.bBlockedRoutes)
        Talmor_LevelData_WriteBlockedRoutesLevel(xFile);
    if (rxLevel.bTurningSoldier)
        Talmor_LevelData_WriteTurnLevel(xFile);
    if (rxLevel.bTagging)
        Talmor_LevelData_WriteTaggingLevel(xFile);
    if (rxLevel.bCoverMoves)
    {
        Talmor_LevelData_WriteCoverMoveLevel(xFile);
        Talmor_LevelData_WritePlayersStartBlueprints(xFile, TALMOR_LEVELDATA_COVERMOVE_PLAYER_BLUEPRINT);
    }
    if (rxLevel.bGameScene)
        Talmor_LevelData_WriteGameSceneLevel(xFile);
    if (rxLevel.bTemplatePlayback)
        Talmor_LevelData_WritePlaybackLevel(xFile);
    if (rxLevel.bMaterialSlots)
    {
        Talmor_LevelData_WriteMaterialChunk(
            xFile, KELTO_CHUNK_MATERIAL_VERSION,
            std::vector<Kelto_Material>((size_t)TALMOR_LEVELDATA_MATERIAL_SLOTS_RECORDS, Kelto_Material()));
        Talmor_LevelData_WriteEntityChunk<Kelto_ServerEntity_FMVSpeaker>(xFile, TALMOR_LEVELDATA_MATERIAL_SLOTS_GUID);
    }
    if (rxLevel.bDialogueMoves)
    {
        Talmor_LevelData_WriteSquadSoldierAnimations(xFile);
        Talmor_LevelData_WriteDialogueLevel(xFile);
        // The "Become Alert" line's event (its name's hash is the one the dialogue names) and its line.
        Talmor_LevelData_WriteSpeechTemplates(xFile);
        Talmor_LevelData_WriteSpokenLine(xFile, "TestLevel18Alert", "Who goes there?");
        Talmor_LevelData_WriteSpokenEvent(xFile, TALMOR_LEVELDATA_DIALOGUE_ALERT_EVENT, "TestLevel18Alert");
    }
    if (rxLevel.bCameraShakes)
        Talmor_LevelData_WriteCameraShakeLevel(xFile);
    if (rxLevel.bDynamicMusic)
        Talmor_LevelData_WriteDynamicMusicLevel(xFile);
    if (rxLevel.bFullscreenMovies)
        Talmor_LevelData_WriteFullscreenMovieLevel(xFile);
    if (rxLevel.bDialogueGraph)
        Talmor_LevelData_WriteDialogueGraphLevel(xFile);
    if (rxLevel.bLiftSoundHandles)
        Talmor_LevelData_WriteLiftSoundHandlesLevel(xFile);
    if (rxLevel.bContainerEntities)
    {
        Talmor_LevelData_WriteContainerEntities(xFile);
        Talmor_LevelData_WriteEntityChunk<Kelto_ServerEntity_FMVSpeaker>(xFile, TALMOR_LEVELDATA_CONTAINER_ENTITY_AFTER_GUID);
    }
    if (rxLevel.bContainerMessages)
        Talmor_LevelData_WriteContainerMessagesLevel(xFile);
    if (rxLevel.bContainerEvents)
        Talmor_LevelData_WriteContainerEventLevel(xFile);
    if (rxLevel.bContainerParts)
        Talmor_LevelData_WriteContainerPartsLevel(xFile);
    if (rxLevel.bFallingCrate)
        Talmor_LevelData_WriteFallingCrateLevel(xFile);
    if (rxLevel.bAnimPreview)
        Talmor_LevelData_WriteAnimPreviewLevel(xFile);
    if (rxLevel.bContainerPickup)
        Talmor_LevelData_WriteContainerPickupLevel(xFile);
    if (rxLevel.bContainerForces)
        Talmor_LevelData_WriteContainerForcesLevel(xFile);
    if (rxLevel.bContainerBrain)
        Talmor_LevelData_WriteContainerBrainLevel(xFile);
    if (rxLevel.bContainerRoute)
        Talmor_LevelData_WriteContainerRouteLevel(xFile);
    if (rxLevel.bMenuPages)
        Talmor_LevelData_WriteMenuLevel(xFile);
    if (rxLevel.bVisionTruck || rxLevel.bVisionTank)
        Talmor_LevelData_WriteVisionVehicleLevel(xFile, rxLevel.bVisionTank);
    // The vehicles' guns hit the players' actors, who bleed Quarry's blood splats.
    if (rxLevel.bVisionTank || rxLevel.bVehicleDriving)
    {
        Talmor_LevelData_WriteDecalsChunk(xFile, 5);
        Talmor_LevelData_WriteBloodAndHitReaction(xFile);
    }
    if (rxLevel.bFacialAnimation)
        Talmor_LevelData_WriteFacialAnimationLevel(xFile);
    if (rxLevel.bTextureAnimationClash)
        Talmor_LevelData_WriteTextureAnimationClashLevel(xFile);
    if (rxLevel.bSecondSun)
        Talmor_LevelData_WriteSecondSun(xFile);
    if (rxLevel.bCutsceneLogic)
        Talmor_LevelData_WriteCutsceneLogicLevel(xFile);
    if (rxLevel.bCameraCutscenes)
        Talmor_LevelData_WriteCameraCutscenesLevel(xFile);
    if (rxLevel.bCutsceneAttachments)
        Talmor_LevelData_WriteCutsceneAttachmentsLevel(xFile);
    if (rxLevel.bGameCutscenes)
    {
        Talmor_LevelData_WriteGameCutscenesLevel(xFile);
        Talmor_LevelData_WriteCutsceneRelightLevel(xFile);
    }
    if (rxLevel.bDecals)
    {
        for (u32 v = 0; v <= 5; ++v)
        {
            Talmor_LevelData_DecalMaterial xBlood;
            xBlood.szName = "Blood";
            xBlood.uMaterialID = 0x51A7B070u;
            Talmor_LevelData_DecalSet xSplats;
            xSplats.szName = "Splats";
            xSplats.uMaterialID = 0x51A7B070u;
            xSplats.uSetID = 0x51A7B071u;
            xSplats.axRects = {Talmor_LevelData_DecalRect{}, Talmor_LevelData_DecalRect{0.5f, 0.0f, 0.5f, 0.5f, 3, 0.5f, 0.25f}};
            Talmor_LevelData_WriteDecalsChunkOf(xFile, v, {xBlood}, {xSplats});
        }
        Talmor_LevelData_DecalSet xCut;
        xCut.szName = "Cut";
        xCut.uSetID = 0x51A7B072u;
        Talmor_LevelData_WriteDecalsChunkOf(xFile, 5, {}, {xCut}, 1000000);
    }
    if (rxLevel.bBehaviourTrees)
    {
        Talmor_LevelData_WriteAIBlueprints(xFile);
        Talmor_LevelData_WriteBehaviourTrees(xFile);
        Talmor_LevelData_WriteAIObject(xFile);
    }
    if (rxLevel.bManagerTrees)
    {
        Talmor_LevelData_WriteManagerBlueprints(xFile);
        Talmor_LevelData_WriteManagerTrees(xFile);
        Talmor_LevelData_WriteManagerObjects(xFile);
    }
    if (rxLevel.bConditionTrees)
    {
        Talmor_LevelData_WriteConditionBlueprints(xFile);
        Talmor_LevelData_WriteConditionTrees(xFile);
        Talmor_LevelData_WriteConditionObjects(xFile);
    }
    if (rxLevel.bLevelLogic && rxLevel.bPhysicalObjects)
    {
        // A hit actor bleeds Quarry's blood splats.
        Talmor_LevelData_WriteDecalsChunk(xFile, 5);
        Talmor_LevelData_WriteBloodAndHitReaction(xFile);
        Talmor_LevelData_WritePhysicalObjects(xFile);
        Talmor_LevelData_WriteWreckDefinition(xFile);
        Talmor_LevelData_WriteConveyor(xFile);
        Talmor_LevelData_WriteSpawners(xFile);
        Talmor_LevelData_WriteEffects(xFile);
        // The particle effect's template, a looping one as the effect statistics' level has.
        Talmor_LevelData_WriteLoopingEffectTemplates(xFile, TALMOR_LEVELDATA_PFX_TEMPLATE, 0x51A76954u, 0x51A76955u, 0x51A76956u);
        Talmor_LevelData_WriteLift(xFile);
        Talmor_LevelData_WriteSunlight(xFile);
        Talmor_LevelData_WriteWorldEntities(xFile);
        // The level's soldiers: what they stand on, then the soldiers.
        Talmor_LevelData_WriteSquadSoldierAnimations(xFile);
        Talmor_LevelData_WriteSquads(xFile, TALMOR_LEVELDATA_LOADOUT_BLUEPRINT);
        Talmor_LevelData_WriteTurretsAndSquad(xFile);
        Talmor_LevelData_WriteActionTrigger(xFile, TALMOR_LEVELDATA_USE_TURRET_TRIGGER_GUID, TALMOR_LEVELDATA_USE_TURRET_BLOCK,
                                            TALMOR_LEVELDATA_USE_TURRET_ACTION);
        Talmor_LevelData_WriteActionTrigger(xFile, TALMOR_LEVELDATA_USE_INACTIVE_TURRET_TRIGGER_GUID,
                                            TALMOR_LEVELDATA_USE_INACTIVE_TURRET_BLOCK,
                                            TALMOR_LEVELDATA_USE_INACTIVE_TURRET_ACTION);
        Talmor_LevelData_WriteTextureAnimation(xFile);
        Talmor_LevelData_WriteActionTrigger(xFile, TALMOR_LEVELDATA_TEXTURE_ANIMATION_TRIGGER_GUID,
                                            TALMOR_LEVELDATA_TEXTURE_ANIMATION_BLOCK,
                                            TALMOR_LEVELDATA_TEXTURE_ANIMATION_ACTION);
        Talmor_LevelData_WriteTruck(xFile);
    }
    if (rxLevel.bPerception)
    {
        Talmor_LevelData_WriteSquadSoldierAnimations(xFile);
        Talmor_LevelData_WritePerception(xFile, rxLevel.bPlayersOnSkin ? Kelto_GetHashID(TALMOR_LEVELDATA_VERTEBRATE_SKIN) : 0u);
        // The sighting call-outs' event (its name's hash is the line every call-out names) and its line.
        Talmor_LevelData_WriteSpeechTemplates(xFile);
        Talmor_LevelData_WriteSpokenLine(xFile, "TestLevel12Sighting", "There!");
        Talmor_LevelData_WriteSpokenEvent(xFile, TALMOR_LEVELDATA_PERCEPTION_SIGHTING_EVENT, "TestLevel12Sighting");
    }
    if (rxLevel.bPlayersOnSkin)
    {
        Talmor_LevelData_WriteVertebrateAnimations(xFile);
        Talmor_LevelData_WritePlayersStartBlueprints(xFile, TALMOR_LEVELDATA_PERCEPTION_PLAYER_BLUEPRINT);
    }
    if (rxLevel.bLevelEffectStats)
        Talmor_LevelData_WriteLevelEffectStats(xFile);
    if (rxLevel.bHUDRounds)
        Talmor_LevelData_WriteHUDRounds(xFile);
    if (rxLevel.bAnimTemplates)
        Talmor_LevelData_WriteAnimTemplates(xFile);
    if (rxLevel.bCompoundAnimations)
    {
        Talmor_LevelData_WriteCompoundAnimations(xFile);
        Talmor_LevelData_WriteEntityChunk<Kelto_ServerEntity_FMVSpeaker>(xFile, TALMOR_LEVELDATA_COMPOUND_ENTITY_GUID);
    }
    if (rxLevel.bFallingActor)
    {
        const bool bListsWereUp = Kelto_ClassifiedList_System::IsInitialised();
        if (!bListsWereUp)
            Kelto_ClassifiedList_System::Initialise();
        Talmor_LevelData_WriteActor(xFile, TALMOR_LEVELDATA_FALLING_ACTOR_GUID, TALMOR_LEVELDATA_FALLING_ACTOR_POSITION,
                                    Talmor_ServerEntity_Squad_Infantry::uALLEGIANCE_GERMAN);
        if (!bListsWereUp)
            Kelto_ClassifiedList_System::Shutdown();
    }
    if (rxLevel.bLevelLogic)
    {
        Talmor_LevelData_WriteObjectives(xFile);
        Talmor_LevelData_WriteStartVolumeTrigger(xFile);
        Talmor_LevelData_WriteFMVTrigger(xFile);
        Talmor_LevelData_WriteEmptyMarkupVolume(xFile);
    }
    if (rxLevel.bIKTemplates)
    {
        Talmor_LevelData_WriteIKChunks(xFile);
        Talmor_LevelData_WriteEntityChunk<Kelto_ServerEntity_FMVSpeaker>(xFile, TALMOR_LEVELDATA_IK_AFTER_GUID);
    }
    if (rxLevel.bContainers)
    {
        Talmor_LevelData_WriteContainers(xFile);
        Talmor_LevelData_WriteEntityChunk<Kelto_ServerEntity_FMVSpeaker>(xFile, TALMOR_LEVELDATA_CONTAINERS_AFTER_GUID);
    }
    if (rxLevel.bDamagedChunks)
    {
        Talmor_LevelData_WriteEntityBody(xFile, TALMOR_LEVELDATA_NEWER_LIFT_NODE_GUID, KeltoEntityClass_LiftNode,
                                         {1, 0, 0, 0});
        Talmor_LevelData_WriteEntityChunk<Kelto_ServerEntity_FMVController>(xFile, TALMOR_LEVELDATA_CONTROLLER_GUID);
        xFile.BeginChunk(KELTO_CHUNK_ID('A', 'B', 'C', 'D'), 0, 0);
        xFile << 0u;
        xFile.EndChunk();
        Talmor_LevelData_WriteAnimationChunks(xFile);
        Talmor_LevelData_WriteDamagedAnimationChunks(xFile);
        Talmor_LevelData_WriteNavigationAndMaterials(xFile);
        Talmor_LevelData_WriteStaleWaypointBlocker(xFile);
        // One set of mixer data loads per mixer: this one, ahead of every version's.
        Talmor_LevelData_WriteServerMixerChunk(xFile);
        Talmor_LevelData_WriteSoundChunks(xFile);
        Talmor_LevelData_WriteDamagedSoundChunks(xFile);
        Talmor_LevelData_WriteMusicChunks(xFile);
        Talmor_LevelData_WriteDamagedMusicChunks(xFile);
        Talmor_LevelData_WriteDialogueChunks(xFile);
        Talmor_LevelData_WriteStreamingSoundChunks(xFile);
        Talmor_LevelData_WriteDamagedDialogueAndStreamingChunks(xFile);
        Talmor_LevelData_WriteRenderChunks(xFile);
        Talmor_LevelData_WriteDamagedRenderChunks(xFile);
        Talmor_LevelData_WriteSurplusFontChunks(xFile);
        Talmor_LevelData_WriteEntityChunk<Kelto_ServerEntity_FMVSpeaker>(xFile, TALMOR_LEVELDATA_AFTER_FONTS_GUID);
        Talmor_LevelData_WriteTableChunks(xFile);
        Talmor_LevelData_WriteObsoleteTableChunks(xFile);
        Talmor_LevelData_WriteDamagedAIChunks(xFile);
        Talmor_LevelData_WriteEffectChunks(xFile);
        Talmor_LevelData_WriteDamagedEffectChunks(xFile);
        Talmor_LevelData_WriteEntityChunk<Kelto_ServerEntity_FMVSpeaker>(xFile, TALMOR_LEVELDATA_AFTER_FSFX_GUID);
        Talmor_LevelData_WriteCutsceneChunks(xFile);
        Talmor_LevelData_WriteDamagedCutsceneChunks(xFile);
        Talmor_LevelData_WriteAnimStateChunks(xFile);
        Talmor_LevelData_WriteEntityChunk<Kelto_ServerEntity_FMVSpeaker>(xFile, TALMOR_LEVELDATA_LATE_SPEAKER_GUID);
        Talmor_LevelData_WriteNodes(xFile);
        Talmor_LevelData_WriteNewerGameSceneNodes(xFile);
    }
    // The levels whose players stand on the soldiers' skin, with the rifle's states: their default loadout.
    if (Talmor_LevelData_CarriesSoldierSkin(rxLevel))
        Talmor_LevelData_WriteLevelDefaultLoadout(xFile, rxLevel.sMission);
    if (bPlayersOnSkin)
        Talmor_LevelData_WritePlayersStartBlueprints(xFile, TALMOR_LEVELDATA_PLAYERS_ACTOR_BLUEPRINT);
    // Players without a skin here: the start points name no kind, whatever a level played before named.
    else if (!Talmor_LevelData_NamesOwnPlayersKind(rxLevel))
        Talmor_LevelData_WritePlainStartBlueprints(xFile);
    Talmor_LevelData_WriteEnd(xFile);
    return Talmor_LevelData_Bytes(xFile);
}

std::vector<Talmor_LevelData_Level> Talmor_LevelData_DefaultLevels()
{
    std::vector<Talmor_LevelData_Level> ax(6);
    ax[0].sMission = "Quarry";
    ax[0].sEnvironment = "Quarry";
    ax[0].sDisplayName = "Quarry";
    ax[0].bDefault = true;
    ax[0].bOperator = true;
    ax[0].bNavigation = true;
    ax[1].sMission = "TestLevel1";
    ax[1].sEnvironment = "TestGrounds";
    ax[1].sDisplayName = "Test Level One";
    ax[1].bLevelLogic = true;
    ax[1].bLocationNodes = true;
    ax[1].bPhysicalObjects = true;
    ax[1].bFallingActor = true;
    ax[1].bNavigation = true;
    ax[1].bLevelSounds = true;
    ax[1].bObjectiveInfo = true;
    ax[2].sMission = "TestLevel2";
    ax[2].sEnvironment = "TestGrounds";
    ax[2].sDisplayName = "Test Level Two";
    ax[2].bDamagedChunks = true;
    ax[2].bNestedFiles = true;
    ax[3].sMission = "TestLevel3";
    ax[3].sEnvironment = "TestGrounds";
    ax[3].sDisplayName = "Test Level Three";
    ax[3].bBehaviourTrees = true;
    ax[4].sMission = "TestLevel4";
    ax[4].sEnvironment = "TestGrounds";
    ax[4].sDisplayName = "Test Level Four";
    ax[4].bManagerTrees = true;
    ax[5].sMission = "TestLevel5";
    ax[5].sEnvironment = "TestGrounds";
    ax[5].sDisplayName = "Test Level Five";
    ax[5].bConditionTrees = true;
    ax[2].bActorCollisionProxies = false;
    ax[2].bFallingActor = true;
    // The levels after the numbered ones, each for the systems one group of script tests shows.
    auto AddTestLevel = [&ax](const char* szMission, const char* szDisplayName) -> Talmor_LevelData_Level& {
        Talmor_LevelData_Level& rxLevel = ax.emplace_back();
        rxLevel.sMission = szMission;
        rxLevel.sEnvironment = "TestGrounds";
        rxLevel.sDisplayName = szDisplayName;
        return rxLevel;
    };
    AddTestLevel("TestLevel6", "Test Level Six").bActionTrees = true;
    AddTestLevel("TestLevel7", "Test Level Seven").bFiringSoldiers = true;
    Talmor_LevelData_Level& rxLargeSquad = AddTestLevel("TestLevel84", "Test Level Eighty-Four");
    rxLargeSquad.bLargeSquad = true;
    rxLargeSquad.bNavigation = true;
    // The benchmark of a fighting match hosts it on the operator's build.
    rxLargeSquad.bOperator = true;
    AddTestLevel("TestLevel11", "Test Level Eleven").bVehicleBrains = true;
    AddTestLevel("TestLevel10", "Test Level Ten").bChooseTrees = true;
    AddTestLevel("TestLevel8", "Test Level Eight").bMovementRoutes = true;
    Talmor_LevelData_Level& rxSoldierMovement = AddTestLevel("TestLevel9", "Test Level Nine");
    rxSoldierMovement.bNavigation = true;
    rxSoldierMovement.bSoldierMovement = true;
    AddTestLevel("TestLevel12", "Test Level Twelve").bPerception = true;
    // TestLevel12 with the players' actors animated.
    Talmor_LevelData_Level& rxGhost = AddTestLevel("TestLevel86", "Test Level Eighty-Six");
    rxGhost.bPerception = true;
    rxGhost.bPlayersOnSkin = true;
    AddTestLevel("TestLevel13", "Test Level Thirteen").bCoverSoldiers = true;
    AddTestLevel("TestLevel14", "Test Level Fourteen").bVertebrates = true;
    AddTestLevel("TestLevel19", "Test Level Nineteen").bIKTemplates = true;
    AddTestLevel("TestLevel20", "Test Level Twenty").bCompoundAnimations = true;
    AddTestLevel("TestLevel21", "Test Level Twenty-One").bAnimTemplates = true;
    AddTestLevel("TestLevel22", "Test Level Twenty-Two").bRootMotionSoldiers = true;
    AddTestLevel("TestLevel23", "Test Level Twenty-Three").bGameScene = true;
    AddTestLevel("TestLevel27", "Test Level Twenty-Seven").bTemplatePlayback = true;
    AddTestLevel("TestLevel15", "Test Level Fifteen").bTurningSoldier = true;
    AddTestLevel("TestLevel39", "Test Level Thirty-Nine").bTagging = true;
    AddTestLevel("TestLevel16", "Test Level Sixteen").bBlockedRoutes = true;
    AddTestLevel("TestLevel24", "Test Level Twenty-Four").bSnipers = true;
    AddTestLevel("TestLevel17", "Test Level Seventeen").bVehicleDriving = true;
    AddTestLevel("TestLevel26", "Test Level Twenty-Six").bCoverMoves = true;
    AddTestLevel("TestLevel30", "Test Level Thirty").bContainers = true;
    AddTestLevel("TestLevel28", "Test Level Twenty-Eight").bVehicleAnimation = true;
    AddTestLevel("TestLevel29", "Test Level Twenty-Nine").bTruckDismount = true;
    AddTestLevel("TestLevel31", "Test Level Thirty-One").bMaterialSlots = true;
    AddTestLevel("TestLevel18", "Test Level Eighteen").bDialogueMoves = true;
    AddTestLevel("TestLevel32", "Test Level Thirty-Two").bCameraShakes = true;
    AddTestLevel("TestLevel33", "Test Level Thirty-Three").bContainerEntities = true;
    AddTestLevel("TestLevel40", "Test Level Forty").bContainerMessages = true;
    AddTestLevel("TestLevel37", "Test Level Thirty-Seven").bFacialAnimation = true;
    AddTestLevel("TestLevel38", "Test Level Thirty-Eight").bTextureAnimationClash = true;
    AddTestLevel("TestLevel41", "Test Level Forty-One").bCutsceneLogic = true;
    // TestLevel1 with a second active sunlight.
    Talmor_LevelData_Level& rxTwoSuns = AddTestLevel("TestLevel45", "Test Level Forty-Five");
    rxTwoSuns.bLevelLogic = true;
    rxTwoSuns.bLocationNodes = true;
    rxTwoSuns.bPhysicalObjects = true;
    rxTwoSuns.bFallingActor = true;
    rxTwoSuns.bNavigation = true;
    rxTwoSuns.bSecondSun = true;
    // The level sounds its level logic's sound controller names.
    rxTwoSuns.bLevelSounds = true;
    AddTestLevel("TestLevel47", "Test Level Forty-Seven").bDecals = true;
    AddTestLevel("TestLevel48", "Test Level Forty-Eight").bContainerEvents = true;
    AddTestLevel("TestLevel52", "Test Level Fifty-Two").bDynamicMusic = true;
    AddTestLevel("TestLevel58", "Test Level Fifty-Eight").bDialogueGraph = true;
    AddTestLevel("TestLevel50", "Test Level Fifty").bCameraCutscenes = true;
    AddTestLevel("TestLevel57", "Test Level Fifty-Seven").bFullscreenMovies = true;
    AddTestLevel("TestLevel60", "Test Level Sixty").bCutsceneAttachments = true;
    AddTestLevel("TestLevel65", "Test Level Sixty-Five").bContainerParts = true;
    AddTestLevel("TestLevel68", "Test Level Sixty-Eight").bGameCutscenes = true;
    AddTestLevel("TestLevel70", "Test Level Seventy").bPhononFlood = true;
    AddTestLevel("TestLevel72", "Test Level Seventy-Two").bPairedMoves = true;
    AddTestLevel("TestLevel78", "Test Level Seventy-Eight").bCollisionEffects = true;
    AddTestLevel("TestLevel80", "Test Level Eighty").bLiftSoundHandles = true;
    AddTestLevel("TestLevel77", "Test Level Seventy-Seven").bLevelEffectStats = true;
    AddTestLevel("TestLevel76", "Test Level Seventy-Six").bFallingCrate = true;
    AddTestLevel("TestLevel75", "Test Level Seventy-Five").bContainerForces = true;
    AddTestLevel("TestLevel82", "Test Level Eighty-Two").bContainerPickup = true;
    AddTestLevel("TestLevel83", "Test Level Eighty-Three").bAnimPreview = true;
    AddTestLevel("TestLevel85", "Test Level Eighty-Five").bContainerBrain = true;
    AddTestLevel("TestLevel87", "Test Level Eighty-Seven").bContainerRoute = true;
    AddTestLevel("TestLevel90", "Test Level Ninety").bVisionTruck = true;
    AddTestLevel("TestLevel91", "Test Level Ninety-One").bVisionTank = true;
    // The menu level also holds the round's two action triggers: the level list holds 64 levels.
    Talmor_LevelData_Level& rxMenus = AddTestLevel("TestLevel92", "Test Level Ninety-Two");
    rxMenus.bMenuPages = true;
    rxMenus.bHUDRounds = true;
    // Only the default level is a campaign level: the co-op campaign list holds 15.
    for (Talmor_LevelData_Level& rxLevel : ax)
        if (!rxLevel.bDefault)
            rxLevel.iGameMode = Talmor_Asset_Metadata_Level::GAMEMODE_OUTSIDE_CAMPAIGN;
    return ax;
}
