// The levels the build writes, and the files made of them.

#include "tools/leveldata/talmor_leveldata_levels.h"

using P = Talmor_LevelData_Part;

// The ID comes from the display name, not the mission. Both the text chunk and the asset chunk
// call this, which is how a level's asset finds its title on the text page. Changing a display
// name therefore changes the asset ID, and two levels with the same display name would share one
// ID and one title entry.
u32 Talmor_LevelData_AssetID(const Talmor_LevelData_Level& rxLevel)
{
    return Kelto_GetHashID(rxLevel.sDisplayName.c_str());
}

// A type block is the type's ID, its blueprint count, the blueprints, then a zero word. A
// blueprint ends its header with its parent's hash (0 for none) and its parameter count. A
// parameter ends with a value tag and the value: here tag 0 goes before an integer, 1 before a
// float, 2 before a single byte, 3 before a hash and 4 before a string. Each count is written
// ahead of what it counts, so a blueprint or parameter added here needs its count raised by hand.
void Talmor_LevelData_WriteBlueprintChunk(Kelto_Chunk_Stream& rxStream,
                                          const std::vector<Talmor_LevelData_Level>& axLevels)
{
    // The type count written below covers this whole chunk. Six types are written out in this
    // function, and the three helper calls at its end supply the remaining four, so all of them
    // must stay between the begin and the end of the chunk.
    rxStream.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
    // Ten blueprint types follow: levels, damage types, start points, projectiles, pickups, spawnables,
    // vehicles, loadouts, weapons, players' fall types.
    rxStream << (u32)3 << (s32)10 << TALMOR_LEVELDATA_BLUEPRINT_TYPE << (s32)axLevels.size();
    for (const Talmor_LevelData_Level& rxLevel : axLevels)
    {
        // The blueprint goes by the hash of the mission name. The asset chunk computes the same
        // hash to point at this blueprint, so the two must keep using the same string.
        const u32 uHash = Kelto_GetHashID(rxLevel.sMission.c_str());
        // No parent, and four parameters: the two strings of the first loop below, then the two
        // integers of the second. Adding a parameter to either loop means changing the four as
        // well.
        rxStream << uHash << (u32)10 << uHash << (u32)0 << (s32)4;
        const u32 auStringParams[2] = {Talmor_Asset_Metadata_Level::PARAM_MISSION,
                                       Talmor_Asset_Metadata_Level::PARAM_ENVIRONMENT};
        // Kept in step with the parameter IDs above by position: index 0 is the mission and index
        // 1 the environment. Pointers avoid copying the two strings.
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
    // The zero word closes the level blueprints. The next type's ID follows directly, so leaving
    // one of these out would make a reader take that ID for part of the type before it.
    rxStream << (u32)0;
    const std::vector<Talmor_LevelData_DamageType> axTypes = Talmor_LevelData_DamageTypes();
    // One more than the list holds, for the root blueprint written on the next line. With seven
    // listed damage types the count is 8.
    rxStream << TALMOR_LEVELDATA_DAMAGETYPE_BLUEPRINT_TYPE << (s32)(axTypes.size() + 1);
    rxStream << TALMOR_LEVELDATA_DAMAGETYPE_ROOT << (u32)10 << TALMOR_LEVELDATA_DAMAGETYPE_ROOT << (u32)0 << (s32)0;
    for (const Talmor_LevelData_DamageType& rxType : axTypes)
    {
        const u32 uHash = Kelto_GetHashID(rxType.szName);
        // A damage type without a parent name hangs from the root, so the root is the only
        // blueprint of this type with parent 0 and every listed type has a parent.
        const u32 uParent = rxType.szParent ? Kelto_GetHashID(rxType.szParent) : TALMOR_LEVELDATA_DAMAGETYPE_ROOT;
        // The parameter count is worked out from the same two flags that decide the writes below.
        // A type that is explosive but cannot incapacitate gives 0 + 1 = 1 and writes one
        // parameter; one with both flags gives 2. A flag that is off is left out rather than
        // written as 0, so a third flag has to join both the sum and the writes.
        rxStream << uHash << (u32)10 << uHash << uParent
                 << (s32)((rxType.bCanIncapacitate ? 1 : 0) + (rxType.bExplosive ? 1 : 0));
        if (rxType.bCanIncapacitate)
            rxStream << TALMOR_LEVELDATA_DAMAGETYPE_CAN_INCAPACITATE << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)2 << (u8)1;
        if (rxType.bExplosive)
            rxStream << TALMOR_LEVELDATA_DAMAGETYPE_EXPLOSIVE << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)2 << (u8)1;
    }
    rxStream << (u32)0;
    // One start-point blueprint for each of the two player slots. The slot index is itself the
    // value of the one parameter, so the first name in the list stands for slot 0 and the second
    // for slot 1.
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
    const auto Float = Talmor_LevelData_FloatBits;
    // Two of the six projectiles, the rifle's rounds and the demolition charge, are written out
    // below. The grenade, trap and shell helpers have to write the other four between them, so a
    // projectile added in any helper also changes this count.
    rxStream << TALMOR_LEVELDATA_PROJECTILE_BLUEPRINT_TYPE << (s32)6;
    Talmor_LevelData_WriteGrenadeBlueprint(rxStream);
    Talmor_LevelData_WriteTrapBlueprints(rxStream);
    // The rifle's rounds and how many a store holds.
    rxStream << TALMOR_LEVELDATA_RIFLE_ROUNDS_BLUEPRINT << (u32)10 << TALMOR_LEVELDATA_RIFLE_ROUNDS_BLUEPRINT << (u32)0
             << (s32)1;
    // This parameter is the most that can be held, and the charge below sets the same one to 3. It
    // is stored as a float although it counts whole items, so it carries tag 1 and goes through
    // the float-bits helper instead of being written as an integer.
    rxStream << 0x28B065EFu << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1 << Float(TALMOR_LEVELDATA_RIFLE_ROUNDS_MAX);
    // The demolition charge: a thrown projectile (item type 5), three at most, and its blast.
    rxStream << TALMOR_LEVELDATA_CHARGE_BLUEPRINT << (u32)10 << TALMOR_LEVELDATA_CHARGE_BLUEPRINT << (u32)0 << (s32)5;
    // Five parameters follow, matching the count above: the item type, the limit, then the blast
    // as its damage, the radius of full damage and the radius beyond which there is none. The item
    // type is an integer with tag 0, and the other four are floats with tag 1.
    rxStream << 0x51DDE356u << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)0 << (s32)5;
    rxStream << 0x28B065EFu << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1 << Float(3.0f);
    rxStream << 0x3E470834u << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1 << Float(TALMOR_LEVELDATA_CHARGE_DAMAGE);
    rxStream << 0xEAE512D6u << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1 << Float(TALMOR_LEVELDATA_CHARGE_FULL_RADIUS);
    rxStream << 0x5C3EDFA5u << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)1 << Float(TALMOR_LEVELDATA_CHARGE_NONE_RADIUS);
    // The shells of the truck level's shell gun.
    Talmor_LevelData_WriteVisionShells(rxStream);
    rxStream << (u32)0;
    // Two pickups that give the same grenade and differ only in their fourth parameter: the first
    // names a skin, the second a container mesh.
    rxStream << TALMOR_LEVELDATA_PICKUP_BLUEPRINT_TYPE << (s32)2;
    rxStream << TALMOR_LEVELDATA_GRENADE_PICKUP_BLUEPRINT << (u32)10 << TALMOR_LEVELDATA_GRENADE_PICKUP_BLUEPRINT
             << (u32)0 << (s32)4;
    // The first three parameters are the pickup's type, the hash of the item it gives and how many
    // it gives. The item is named by its blueprint's hash, so this pickup relies on the grenade
    // written among the projectiles above.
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
    // A single spawnable, the drone. Its one parameter is the entity class to create, stored as
    // the integer value of the class enumeration, so renumbering that enumeration changes the
    // bytes written here.
    rxStream << TALMOR_LEVELDATA_SPAWNABLE_BLUEPRINT_TYPE << (s32)1;
    rxStream << TALMOR_LEVELDATA_DRONE_BLUEPRINT << (u32)10 << TALMOR_LEVELDATA_DRONE_BLUEPRINT << (u32)0 << (s32)1;
    rxStream << TALMOR_LEVELDATA_CLASSIFICATION_PARAM << (s32)0 << 0xA5A5A5A5u << (s32)0 << (s32)0
             << (s32)KeltoEntityClass_PhysicalObject;
    rxStream << (u32)0;
    // These three calls make up the types still owed to the count of ten. They write straight into
    // the open chunk and so have to come before its end.
    Talmor_LevelData_WriteVehicleBlueprints(rxStream);
    Talmor_LevelData_WriteLoadoutBlueprints(rxStream);
    Talmor_LevelData_WriteFallBlueprints(rxStream);
    rxStream.EndChunk();
}

// Writes one text page with an entry for each level, keyed by its asset ID. The header gives the
// number of entries and the size of all the texts together, so the levels are walked twice: once
// to add up the size, once to write.
void Talmor_LevelData_WriteTextChunk(Kelto_Chunk_Stream& rxStream,
                                     const std::vector<Talmor_LevelData_Level>& axLevels)
{
    static const char s_szSource[] = "talmor_leveldata_writer";
    rxStream.BeginChunk(KELTO_CHUNK_ID('H', 'T', 'X', 'T'), 2, 0);
    u32 uBufferSize = 0;
    // The total is in bytes, with two for each character and for the terminator: "Quarry" has 6
    // characters and adds (6 + 1) * 2 = 14. The length stored with each entry below counts
    // characters instead, which for "Quarry" is 7.
    for (const Talmor_LevelData_Level& rxLevel : axLevels)
        uBufferSize += (u32)(rxLevel.sDisplayName.size() + 1) * 2;
    rxStream << (u32)axLevels.size() << TALMOR_LEVELDATA_TEXT_PAGE << uBufferSize;
    for (const Talmor_LevelData_Level& rxLevel : axLevels)
    {
        rxStream << Talmor_LevelData_AssetID(rxLevel) << (u32)(rxLevel.sDisplayName.size() + 1);
        // Each byte becomes one 16-bit character. The step through u8 matters for bytes above 127:
        // where char is signed, 0xE9 would otherwise widen to 0xFFE9 instead of 0x00E9. Because
        // bytes are taken one at a time, a name in a multi-byte encoding would turn into several
        // characters.
        for (char c : rxLevel.sDisplayName)
            rxStream << (u16)(u8)c;
        rxStream << (u16)0;
    }
    // The length leaves out the terminator that sizeof counts: the array is 24 bytes long and 23
    // characters are passed.
    rxStream.WriteChunkString(s_szSource, (u32)sizeof(s_szSource) - 1);
    rxStream << (u32)0;
    rxStream.EndChunk();
}

// Builds the whole metadata file in memory and returns its bytes. The blueprints and the text page
// go in ahead of the asset chunks, which only refer to them: an asset names its title by asset ID
// and page, and its level by blueprint type and mission hash.
std::vector<u8> Talmor_LevelData_BuildMetadataFile(const std::vector<Talmor_LevelData_Level>& axLevels)
{
    Kelto_Chunk_Memory_Stream xFile(1024, true);
    Talmor_LevelData_WriteMagic(xFile);
    Talmor_LevelData_WriteBlueprintChunk(xFile, axLevels);
    Talmor_LevelData_WriteWorldEntityBlueprints(xFile);
    Talmor_LevelData_WritePFXGroupBlueprints(xFile);
    Talmor_LevelData_WriteTurretBlueprints(xFile, TALMOR_LEVELDATA_RIFLE_BLUEPRINT);
    Talmor_LevelData_WriteTextChunk(xFile, axLevels);
    // One asset for each level, in the order of the list given. For Quarry, the hash of the
    // display name picks the title and the hash of the mission picks the level blueprint. The two
    // strings happen to be equal there; for "TestLevel1" and "Test Level One" they differ.
    for (const Talmor_LevelData_Level& rxLevel : axLevels)
        Talmor_LevelData_WriteAssetChunk(xFile, Talmor_LevelData_AssetID(rxLevel), TALMOR_LEVELDATA_TEXT_PAGE,
                                         TALMOR_LEVELDATA_BLUEPRINT_TYPE, Kelto_GetHashID(rxLevel.sMission.c_str()),
                                         rxLevel.bDefault);
    Talmor_LevelData_WriteEnd(xFile);
    return Talmor_LevelData_Bytes(xFile);
}

// The suffix is appended as it is, so it has to bring its own dot or underscore. For the Quarry
// level, "_Self.pc" gives "envs/Quarry/Quarry_Self.pc". The writer of the references and the
// builder of the files both use this function, which keeps their names equal.
std::string Talmor_LevelData_NestedFilePath(const Talmor_LevelData_Level& rxLevel, const char* szSuffix)
{
    return "envs/" + rxLevel.sEnvironment + "/" + rxLevel.sMission + szSuffix;
}

// Writes into the level the references to the files that Talmor_LevelData_BuildNestedFiles makes
// for it. PairB is not named here: it is reached only through PairA.
void Talmor_LevelData_WriteNestedFileChunks(Kelto_Chunk_Stream& rxStream, const Talmor_LevelData_Level& rxLevel)
{
    rxStream.BeginChunk(KELTO_CHUNK_ID('F', 'N', 'F', 'O'), 1, 1);
    rxStream << 0u << 0u;
    rxStream.EndChunk();
    std::string sFolder = "ENVS\\" + rxLevel.sEnvironment + "\\";
    // Swaps the case of each letter and leaves the other characters alone, so "ENVS\Quarry\"
    // becomes "envs\qUARRY\". With its backslashes and swapped case, this reference does not equal
    // the path the file is built under, "envs/Quarry/...". It finds the file only through a lookup
    // that ignores both differences. The mission and suffix added after it keep their case.
    for (char& c : sFolder)
        c = (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c;
    Talmor_LevelData_WriteDataFileReference(rxStream, sFolder + rxLevel.sMission + "_Nested.pc");
    // These two lead into cycles: the first file names itself, and PairA names PairB, which names
    // PairA again. A reader that followed every reference without noticing which files it had
    // already opened would never finish.
    Talmor_LevelData_WriteDataFileReference(rxStream, Talmor_LevelData_NestedFilePath(rxLevel, "_Self.pc"));
    Talmor_LevelData_WriteDataFileReference(rxStream, Talmor_LevelData_NestedFilePath(rxLevel, "_PairA.pc"));
}

// Returns pairs of path and file bytes, ready to be written beside the level. The two parts are
// handled independently: a level with neither gets an empty list, and a level with only the menu
// pages gets just the text files.
std::vector<std::pair<std::string, std::vector<u8>>> Talmor_LevelData_BuildNestedFiles(
    const Talmor_LevelData_Level& rxLevel)
{
    std::vector<std::pair<std::string, std::vector<u8>>> ax;
    // The menu level's text page, which its "UITP" chunk loads from the data folder's "Text".
    if (rxLevel.Holds(P::MenuPages))
        for (const char* szPath : TALMOR_LEVELDATA_MENU_TEXT_FILES)
            ax.push_back({szPath, Talmor_LevelData_BuildMenuTextFile()});
    // This test comes after the menu files, because the menu level does not hold the nested files
    // and would otherwise return without its text.
    if (!rxLevel.Holds(P::NestedFiles))
        return ax;
    // Gives each file the same frame, the magic in front and the end chunk behind, and leaves the
    // chunks between them to the caller. It captures by reference, which works because every call
    // happens before this function returns and the list is still alive.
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
            // Both companions are built by this one function and so hold the same node under the
            // same GUID. They could not both be loaded into one level without that GUID occurring
            // twice.
            rxStream.BeginChunk(KELTO_CHUNK_ID('F', 'N', 'F', 'O'), 1, 1);
            rxStream << 0u << 0u;
            rxStream.EndChunk();
            Talmor_LevelData_WriteEntityChunk<Kelto_ServerEntity_Node>(
                rxStream, TALMOR_LEVELDATA_COMPANION_NODE_GUID,
                [](Kelto_ServerEntity_Node& rxNode) { rxNode.SetPosition(Kelto_Vector_3(8.0f, 0.0f, 6.0f)); });
        });
    fnFile("_Nested.pc", [](Kelto_Chunk_Stream& rxStream) {
        // This node has a GUID of its own and stands at x = -8, where the companion's stands at x
        // = 8, so the two can be told apart by GUID or by place when both files have been loaded.
        Talmor_LevelData_WriteEntityChunk<Kelto_ServerEntity_Node>(
            rxStream, TALMOR_LEVELDATA_NESTED_NODE_GUID,
            [](Kelto_ServerEntity_Node& rxNode) { rxNode.SetPosition(Kelto_Vector_3(-8.0f, 0.0f, 6.0f)); });
        // Animator sequences: the first of the level's own (which the level's chunk then skips),
        // then one of a block version no reader knows (refused, and skipped again by the level's).
        rxStream.BeginChunk(Talmor_LevelData_TableCode("UIAN"), 0, 0);
        // The count includes the second sequence, although readers refuse its version 6. A reader
        // has to get past that one to reach the end of the chunk.
        rxStream << 2u;
        Talmor_LevelData_WriteGUISequence(rxStream, "Level.Fade", 5);
        Talmor_LevelData_WriteGUISequence(rxStream, "Nested.Newer", 6);
        rxStream.EndChunk();
    });
    // The file's only content is a reference to itself, built with the same suffix it is stored
    // under. The level's own reference opens it first, and the one inside then asks for a file
    // that is already being read.
    fnFile("_Self.pc", [&](Kelto_Chunk_Stream& rxStream) {
        Talmor_LevelData_WriteDataFileReference(rxStream, Talmor_LevelData_NestedFilePath(rxLevel, "_Self.pc"));
    });
    fnFile("_PairA.pc", [&](Kelto_Chunk_Stream& rxStream) {
        Talmor_LevelData_WriteDataFileReference(rxStream, Talmor_LevelData_NestedFilePath(rxLevel, "_PairB.pc"));
    });
    // Closes the ring that PairA opens. Neither file holds anything but its reference, so nothing
    // from the pair appears in the level.
    fnFile("_PairB.pc", [&](Kelto_Chunk_Stream& rxStream) {
        Talmor_LevelData_WriteDataFileReference(rxStream, Talmor_LevelData_NestedFilePath(rxLevel, "_PairA.pc"));
    });
    return ax;
}

// Makes one small file for each navigation version older than the newest. The upper bound is
// exclusive: with an oldest version of 3 and a newest of 6, the files would be NavigationV3, V4
// and V5. If the two were equal the list would be empty.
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
        // The version is part of the file name, so files of different versions never overwrite
        // each other. The folder is fixed and does not depend on any level's environment.
        ax.push_back({"envs/TestGrounds/NavigationV" + std::to_string(v) + ".pc", Talmor_LevelData_Bytes(xFile)});
    }
    return ax;
}

// The fonts are a file of their own with the same frame as the others, the magic first and the end
// chunk last. It takes no level, so its bytes do not depend on the list of levels.
std::vector<u8> Talmor_LevelData_BuildDefaultFontFile()
{
    Kelto_Chunk_Memory_Stream xFile(1024, true);
    Talmor_LevelData_WriteMagic(xFile);
    Talmor_LevelData_WriteDefaultFontChunks(xFile);
    Talmor_LevelData_WriteEnd(xFile);
    return Talmor_LevelData_Bytes(xFile);
}

// Same frame as the default font's file, but holding the primitive renderer's font. The two are
// separate files and neither refers to the other here.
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
    // This part has no row in any stage. It is read only by Talmor_LevelData_BuildLevelFile, where
    // it gives the level its default loadout and, unless the level names a players' kind of its
    // own, puts the players on the soldiers' skin.
    return rxLevel.Holds(P::SoldiersSkin);
}

bool Talmor_LevelData_NamesOwnPlayersKind(const Talmor_LevelData_Level& rxLevel)
{
    // Also a part without a row. It tells Talmor_LevelData_BuildLevelFile to write no start
    // blueprints at the end, so a level that sets it has to write them among its own parts, as the
    // cover-move level and the perception level with animated players do.
    return rxLevel.Holds(P::OwnPlayersKind);
}

// One row of a stage: the parts that call for it (any one of them) and what it writes.
struct Talmor_LevelData_PartWriter
{
    // An empty list would never match, because the test asks whether the level holds at least one
    // of these. A row meant for every level therefore cannot be expressed in the table and belongs
    // in Talmor_LevelData_BuildLevelFile.
    std::vector<Talmor_LevelData_Part> aeAnyOf;
    // A plain function pointer, so a row can name a function or a template instance but not a
    // lambda that captures something. Whatever a writer needs has to come from the level it is
    // handed.
    void (*fnWrite)(Kelto_Chunk_Stream&, const Talmor_LevelData_Level&);
};

// A part's writer that needs nothing of the level but the stream.
template <void (*fnWrite)(Kelto_Chunk_Stream&)> static void Only(Kelto_Chunk_Stream& rxStream, const Talmor_LevelData_Level&)
{
    // The writer is a template argument, so each use of this template is an ordinary function
    // whose address fits a row's pointer. The level is dropped on the way.
    fnWrite(rxStream);
}

// The grid is extended behind the line only for a level that also holds GridBehindTheLine; others
// pass 0 extra rows. Quarry holds that part, while the large-squad level runs the same fight
// without it. The part has no row of its own, so without Navigation it does nothing.
static void WriteNavigation(Kelto_Chunk_Stream& xFile, const Talmor_LevelData_Level& rxLevel)
{
    Talmor_LevelData_WriteNavigationChunk(
        xFile, Talmor_LevelData_GridNavigation(
                   TALMOR_LEVELDATA_GS2_NODE_GUID,
                   rxLevel.Holds(P::GridBehindTheLine) ? TALMOR_LEVELDATA_QUARRY_GRID_ROWS_BEHIND : 0));
    Talmor_LevelData_WriteWaypointingSettingsChunk(xFile, 3, TALMOR_LEVELDATA_WAYPOINTING_DISTANCE);
}

// An early row on purpose: the references come before the level's later chunks, so the sequence
// "Level.Fade" inside the nested file is loaded first and the level's own copy is the one skipped.
static void WriteNestedFiles(Kelto_Chunk_Stream& xFile, const Talmor_LevelData_Level& rxLevel)
{
    Talmor_LevelData_WriteNestedFileChunks(xFile, rxLevel);
}

static void WriteSoldierMovement(Kelto_Chunk_Stream& xFile, const Talmor_LevelData_Level&)
{
    // The soldiers carry the players' loadout, which is the level's default too; its rifle has
    // the soldiers' states.
    Talmor_LevelData_WriteSoldierMovement(xFile, TALMOR_LEVELDATA_LOADOUT_BLUEPRINT);
    // These states are written for the rifle's blueprint and name the hit reaction by its ID. The
    // reaction itself is written at the end of this function, so the states and the reaction have
    // to be kept or dropped together.
    Talmor_LevelData_WriteVertebrateStates(xFile, TALMOR_LEVELDATA_RIFLE_BLUEPRINT, TALMOR_LEVELDATA_SQUAD_SOLDIER_HIT_REACTION);
    // The hit reaction those states name, and the blood a hit soldier bleeds: Quarry's splats.
    Talmor_LevelData_WriteDecalsChunk(xFile, 5);
    Talmor_LevelData_WriteBloodAndHitReaction(xFile);
}

// LargeSquad has no row and only changes the number of soldiers here, so it has no effect without
// QuarryFight. Everything else about the fight is the same for both sizes.
static void WriteQuarryFight(Kelto_Chunk_Stream& xFile, const Talmor_LevelData_Level& rxLevel)
{
    Talmor_LevelData_WritePlaces(xFile);
    Talmor_LevelData_WriteQuarry(xFile, rxLevel.Holds(P::LargeSquad) ? TALMOR_LEVELDATA_LARGE_SQUAD_SOLDIERS
                                                          : TALMOR_LEVELDATA_QUARRY_SOLDIERS);
}

static void WriteMovementRoutes(Kelto_Chunk_Stream& xFile, const Talmor_LevelData_Level&)
{
    Talmor_LevelData_WriteSquadSoldierAnimations(xFile);
    Talmor_LevelData_WriteMovementLevel(xFile);
}

// Blueprints first, then the trees, then the objects that use them. Several parts below keep this
// order, because a load needs the named thing before whatever names it.
static void WriteActionTrees(Kelto_Chunk_Stream& xFile, const Talmor_LevelData_Level&)
{
    Talmor_LevelData_WriteActionBlueprints(xFile);
    Talmor_LevelData_WriteActionTrees(xFile);
    Talmor_LevelData_WriteActionObjects(xFile);
    // The dialogue event the first tree plays (its name's hash is the one the tree names) and its line.
    Talmor_LevelData_WriteSpeechTemplates(xFile);
    // The line's name is what joins it to its event: the next call passes the same string.
    // Changing it in one place only would leave the event naming a line that does not exist.
    Talmor_LevelData_WriteSpokenLine(xFile, "TestLevel6Line", "Over here");
    Talmor_LevelData_WriteSpokenEvent(xFile, TALMOR_LEVELDATA_ACTIONS_DIALOGUE_EVENT, "TestLevel6Line");
}

static void WriteFiringSoldiers(Kelto_Chunk_Stream& xFile, const Talmor_LevelData_Level&)
{
    // The skin goes first and the soldiers last, with the states, blueprints and trees they depend
    // on in between.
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

static void WriteVehicleBrains(Kelto_Chunk_Stream& xFile, const Talmor_LevelData_Level&)
{
    Talmor_LevelData_WriteVertebrateAnimations(xFile);
    // No hit reaction is passed here, unlike on the levels where soldiers are shot at, and this
    // part accordingly writes neither blood decals nor a reaction.
    Talmor_LevelData_WriteVertebrateStates(xFile, TALMOR_LEVELDATA_RIFLE_BLUEPRINT);
    Talmor_LevelData_WriteVehicleBrains(xFile);
}

static void WriteCoverSoldiers(Kelto_Chunk_Stream& xFile, const Talmor_LevelData_Level&)
{
    // The animations are written by the part itself instead of once for all levels, so any part
    // that places squad soldiers has to make this call before placing them, as the sniper,
    // movement and dialogue parts do too.
    Talmor_LevelData_WriteSquadSoldierAnimations(xFile);
    Talmor_LevelData_WriteCoverBlueprints(xFile);
    Talmor_LevelData_WriteCoverTrees(xFile);
    Talmor_LevelData_WriteCoverSoldiers(xFile);
}

static void WriteSnipers(Kelto_Chunk_Stream& xFile, const Talmor_LevelData_Level&)
{
    Talmor_LevelData_WriteSquadSoldierAnimations(xFile);
    Talmor_LevelData_WriteSnipersBlueprints(xFile);
    Talmor_LevelData_WriteSnipersTrees(xFile);
    Talmor_LevelData_WriteSnipers(xFile);
}

static void WritePairedMoves(Kelto_Chunk_Stream& xFile, const Talmor_LevelData_Level&)
{
    // This part is also read outside the stages: Talmor_LevelData_BuildLevelFile passes it on to
    // the context-move parameters. Those are skipped on a level without actor collision proxies,
    // so the two parts should not be combined.
    Talmor_LevelData_WritePairedMoves(xFile);
    // A hit actor bleeds Quarry's blood splats.
    Talmor_LevelData_WriteDecalsChunk(xFile, 5);
    Talmor_LevelData_WriteBloodAndHitReaction(xFile);
}

static void WriteCollisionEffects(Kelto_Chunk_Stream& xFile, const Talmor_LevelData_Level&)
{
    // Nothing reads this object by name. It is declared before the entities are written so that it
    // exists for the whole of the write and is destroyed only after it. The falling actor's writer
    // holds one in the same way.
    const Talmor_LevelData_EntityLists xLists;
    Talmor_LevelData_WriteCollisionEffects<Talmor_LevelData_Crate>(xFile);
}

static void WriteVertebrates(Kelto_Chunk_Stream& xFile, const Talmor_LevelData_Level&)
{
    Talmor_LevelData_WriteVertebrates(xFile, TALMOR_LEVELDATA_LOADOUT_BLUEPRINT, TALMOR_LEVELDATA_RIFLE_BLUEPRINT);
}

static void WriteCoverMoves(Kelto_Chunk_Stream& xFile, const Talmor_LevelData_Level&)
{
    Talmor_LevelData_WriteCoverMoveLevel(xFile);
    // Gives the players this level's own actor kind. The level also has to hold OwnPlayersKind,
    // because otherwise the start blueprints written at the end of the file would name another
    // kind after these.
    Talmor_LevelData_WritePlayersStartBlueprints(xFile, TALMOR_LEVELDATA_COVERMOVE_PLAYER_BLUEPRINT);
}

static void WriteMaterialSlots(Kelto_Chunk_Stream& xFile, const Talmor_LevelData_Level&)
{
    // The second material chunk of this level: the default materials were already written before
    // the environment. This one holds a fixed number of default-constructed records, so only their
    // number is of interest, not their content.
    Talmor_LevelData_WriteMaterialChunk(
        xFile, KELTO_CHUNK_MATERIAL_VERSION,
        std::vector<Kelto_Material>((size_t)TALMOR_LEVELDATA_MATERIAL_SLOTS_RECORDS, Kelto_Material()));
    // An entity placed behind the chunk. A loader reaches it only if it got past the materials, so
    // its presence shows that the load went on. Other parts end with a speaker for the same use.
    Talmor_LevelData_WriteEntityChunk<Kelto_ServerEntity_FMVSpeaker>(xFile, TALMOR_LEVELDATA_MATERIAL_SLOTS_GUID);
}

static void WriteDialogueMoves(Kelto_Chunk_Stream& xFile, const Talmor_LevelData_Level&)
{
    Talmor_LevelData_WriteSquadSoldierAnimations(xFile);
    Talmor_LevelData_WriteDialogueLevel(xFile);
    // The "Become Alert" line's event (its name's hash is the one the dialogue names) and its line.
    Talmor_LevelData_WriteSpeechTemplates(xFile);
    // As on the action level, the string is the only link between the line and the event written
    // next, so both calls have to use the same one.
    Talmor_LevelData_WriteSpokenLine(xFile, "TestLevel18Alert", "Who goes there?");
    Talmor_LevelData_WriteSpokenEvent(xFile, TALMOR_LEVELDATA_DIALOGUE_ALERT_EVENT, "TestLevel18Alert");
}

static void WriteContainerEntities(Kelto_Chunk_Stream& xFile, const Talmor_LevelData_Level&)
{
    Talmor_LevelData_WriteContainerEntities(xFile);
    Talmor_LevelData_WriteEntityChunk<Kelto_ServerEntity_FMVSpeaker>(xFile, TALMOR_LEVELDATA_CONTAINER_ENTITY_AFTER_GUID);
}

static void WriteVisionVehicles(Kelto_Chunk_Stream& xFile, const Talmor_LevelData_Level& rxLevel)
{
    // The flag is true for the tank and false for the truck. A level should hold just one of the
    // two parts: with both, the tank would be written here while the message blocks would take the
    // truck's mark.
    Talmor_LevelData_WriteVisionVehicleLevel(xFile, rxLevel.Holds(P::VisionTank));
}

// The vehicles' guns hit the players' actors, who bleed Quarry's blood splats.
static void WriteVehicleGunsBlood(Kelto_Chunk_Stream& xFile, const Talmor_LevelData_Level&)
{
    Talmor_LevelData_WriteDecalsChunk(xFile, 5);
    Talmor_LevelData_WriteBloodAndHitReaction(xFile);
}

static void WriteGameCutscenes(Kelto_Chunk_Stream& xFile, const Talmor_LevelData_Level&)
{
    Talmor_LevelData_WriteGameCutscenesLevel(xFile);
    // The relight cutscene has its own controller, started by the block that the same part adds to
    // the static-message table. The two depend on the same controller GUID.
    Talmor_LevelData_WriteCutsceneRelightLevel(xFile);
}

static void WriteDecals(Kelto_Chunk_Stream& xFile, const Talmor_LevelData_Level&)
{
    // One chunk for each version from 0 to 5, six in all, with the same material and set IDs every
    // time. Any difference between what they load as therefore comes from the version alone.
    for (u32 v = 0; v <= 5; ++v)
    {
        Talmor_LevelData_DecalMaterial xBlood;
        xBlood.szName = "Blood";
        xBlood.uMaterialID = 0x51A7B070u;
        Talmor_LevelData_DecalSet xSplats;
        xSplats.szName = "Splats";
        xSplats.uMaterialID = 0x51A7B070u;
        xSplats.uSetID = 0x51A7B071u;
        // The first rectangle keeps all its defaults and the second sets every listed value, so
        // one set covers both the default and the explicit case.
        xSplats.axRects = {Talmor_LevelData_DecalRect{}, Talmor_LevelData_DecalRect{0.5f, 0.0f, 0.5f, 0.5f, 3, 0.5f, 0.25f}};
        Talmor_LevelData_WriteDecalsChunkOf(xFile, v, {xBlood}, {xSplats});
    }
    // A set with an ID of its own, so it cannot be confused with the six sets above. Its chunk
    // lists no materials, and no material or rectangle is given to the set here.
    Talmor_LevelData_DecalSet xCut;
    xCut.szName = "Cut";
    xCut.uSetID = 0x51A7B072u;
    Talmor_LevelData_WriteDecalsChunkOf(xFile, 5, {}, {xCut}, 1000000);
}

static void WriteBehaviourTrees(Kelto_Chunk_Stream& xFile, const Talmor_LevelData_Level&)
{
    // What the object refers to goes in before the object. The manager and condition levels below
    // follow the same three steps with their own blueprints, trees and objects.
    Talmor_LevelData_WriteAIBlueprints(xFile);
    Talmor_LevelData_WriteBehaviourTrees(xFile);
    Talmor_LevelData_WriteAIObject(xFile);
}

static void WriteManagerTrees(Kelto_Chunk_Stream& xFile, const Talmor_LevelData_Level&)
{
    Talmor_LevelData_WriteManagerBlueprints(xFile);
    Talmor_LevelData_WriteManagerTrees(xFile);
    Talmor_LevelData_WriteManagerObjects(xFile);
}

static void WriteConditionTrees(Kelto_Chunk_Stream& xFile, const Talmor_LevelData_Level&)
{
    Talmor_LevelData_WriteConditionBlueprints(xFile);
    Talmor_LevelData_WriteConditionTrees(xFile);
    Talmor_LevelData_WriteConditionObjects(xFile);
}

// The largest part, shared by two test levels. It relies on two rows of the message table, one on
// each side of the level logic's controller blocks, so moving either of those rows changes the
// block numbers this part's triggers use.
static void WritePhysicalObjects(Kelto_Chunk_Stream& xFile, const Talmor_LevelData_Level&)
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
    // The squads are given the players' loadout by its hash. They follow the animations written
    // just above, and the turrets and their squad come after them.
    Talmor_LevelData_WriteSquads(xFile, TALMOR_LEVELDATA_LOADOUT_BLUEPRINT);
    Talmor_LevelData_WriteTurretsAndSquad(xFile);
    // A trigger names its message block by number, not by what the block does. The constant is
    // right only while the message table builds the blocks in the same order, so check these
    // triggers whenever blocks are added before them.
    Talmor_LevelData_WriteActionTrigger(xFile, TALMOR_LEVELDATA_USE_TURRET_TRIGGER_GUID, TALMOR_LEVELDATA_USE_TURRET_BLOCK,
                                        TALMOR_LEVELDATA_USE_TURRET_ACTION);
    Talmor_LevelData_WriteActionTrigger(xFile, TALMOR_LEVELDATA_USE_INACTIVE_TURRET_TRIGGER_GUID,
                                        TALMOR_LEVELDATA_USE_INACTIVE_TURRET_BLOCK,
                                        TALMOR_LEVELDATA_USE_INACTIVE_TURRET_ACTION);
    Talmor_LevelData_WriteTextureAnimation(xFile);
    Talmor_LevelData_WriteActionTrigger(xFile, TALMOR_LEVELDATA_TEXTURE_ANIMATION_TRIGGER_GUID,
                                        TALMOR_LEVELDATA_TEXTURE_ANIMATION_BLOCK,
                                        TALMOR_LEVELDATA_TEXTURE_ANIMATION_ACTION);
    // Written after everything else in this part. The rows for the falling actor and the level
    // logic's objectives come later still.
    Talmor_LevelData_WriteTruck(xFile);
}

static void WritePerception(Kelto_Chunk_Stream& xFile, const Talmor_LevelData_Level& rxLevel)
{
    // The squad's animations are needed whether or not the players are animated; the players' own
    // animations are added by a separate row.
    Talmor_LevelData_WriteSquadSoldierAnimations(xFile);
    Talmor_LevelData_WritePerception(
        xFile, rxLevel.Holds(P::PlayersOnSkin) ? Kelto_GetHashID(TALMOR_LEVELDATA_VERTEBRATE_SKIN) : 0u);
    // The sighting call-outs' event (its name's hash is the line every call-out names) and its line.
    Talmor_LevelData_WriteSpeechTemplates(xFile);
    // The spoken text is short, but the name in front of it is what counts: the event below finds
    // its line by that name, and the call-outs find the event by the hash of the event's name.
    Talmor_LevelData_WriteSpokenLine(xFile, "TestLevel12Sighting", "There!");
    Talmor_LevelData_WriteSpokenEvent(xFile, TALMOR_LEVELDATA_PERCEPTION_SIGHTING_EVENT, "TestLevel12Sighting");
}

static void WritePlayersOnSkin(Kelto_Chunk_Stream& xFile, const Talmor_LevelData_Level&)
{
    Talmor_LevelData_WriteVertebrateAnimations(xFile);
    // Runs after the perception row, which has been given the skin's hash because this part is
    // held. Without this part that row gets 0 instead. The start blueprints written here need
    // OwnPlayersKind on the level, so that no others follow them at the end of the file.
    Talmor_LevelData_WritePlayersStartBlueprints(xFile, TALMOR_LEVELDATA_PERCEPTION_PLAYER_BLUEPRINT);
}

static void WriteCompoundAnimations(Kelto_Chunk_Stream& xFile, const Talmor_LevelData_Level&)
{
    Talmor_LevelData_WriteCompoundAnimations(xFile);
    Talmor_LevelData_WriteEntityChunk<Kelto_ServerEntity_FMVSpeaker>(xFile, TALMOR_LEVELDATA_COMPOUND_ENTITY_GUID);
}

static void WriteFallingActor(Kelto_Chunk_Stream& xFile, const Talmor_LevelData_Level&)
{
    const Talmor_LevelData_EntityLists xLists;
    Talmor_LevelData_WriteActor(xFile, TALMOR_LEVELDATA_FALLING_ACTOR_GUID, TALMOR_LEVELDATA_FALLING_ACTOR_POSITION,
                                Talmor_ServerEntity_Squad_Infantry::uALLEGIANCE_GERMAN);
}

// The second of the level logic's two entity rows. The first runs before the physical objects and
// this one after them, so that objectives and triggers come behind the entities of the level.
static void WriteLevelLogicObjectives(Kelto_Chunk_Stream& xFile, const Talmor_LevelData_Level&)
{
    Talmor_LevelData_WriteObjectives(xFile);
    Talmor_LevelData_WriteStartVolumeTrigger(xFile);
    Talmor_LevelData_WriteFMVTrigger(xFile);
    Talmor_LevelData_WriteEmptyMarkupVolume(xFile);
}

static void WriteIKTemplates(Kelto_Chunk_Stream& xFile, const Talmor_LevelData_Level&)
{
    Talmor_LevelData_WriteIKChunks(xFile);
    // Comes after the templates, one of which has an unknown chain type. The speaker is read only
    // if the loader carries on past all of them.
    Talmor_LevelData_WriteEntityChunk<Kelto_ServerEntity_FMVSpeaker>(xFile, TALMOR_LEVELDATA_IK_AFTER_GUID);
}

static void WriteContainers(Kelto_Chunk_Stream& xFile, const Talmor_LevelData_Level&)
{
    Talmor_LevelData_WriteContainers(xFile);
    Talmor_LevelData_WriteEntityChunk<Kelto_ServerEntity_FMVSpeaker>(xFile, TALMOR_LEVELDATA_CONTAINERS_AFTER_GUID);
}

// Mostly works in pairs: the sound chunks of a kind go in first and the damaged ones of the same
// kind after them, so the good data is already loaded when the damaged data is met. Speakers in
// between mark how far a load came. New damaged chunks belong behind their sound counterparts.
static void WriteDamagedChunks(Kelto_Chunk_Stream& xFile, const Talmor_LevelData_Level&)
{
    Talmor_LevelData_WriteEntityBody(xFile, TALMOR_LEVELDATA_NEWER_LIFT_NODE_GUID, KeltoEntityClass_LiftNode,
                                     {1, 0, 0, 0});
    // The controller was already written by Talmor_LevelData_BuildLevelFile under this same GUID,
    // so a loader meets it twice and has to cope with the GUID being taken.
    Talmor_LevelData_WriteEntityChunk<Kelto_ServerEntity_FMVController>(xFile, TALMOR_LEVELDATA_CONTROLLER_GUID);
    // A chunk with a made-up code and one zero word in it. It is properly ended, so a reader that
    // does not know the code can pass over it to the next chunk.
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
    // Sits between the surplus fonts and the table chunks, so it shows whether the load survived
    // the fonts, apart from anything that happens later. The speakers further down do the same for
    // the effects and the cutscenes.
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

// What each part writes after the static messages and the two FMV entities, row by row in the
// order a load needs them (blueprints and skins before what names them): a level writes each row
// that names one of its parts.
static const std::vector<Talmor_LevelData_PartWriter>& Talmor_LevelData_EntityStage()
{
    // Built on the first call and shared by all levels after that. A part that only changes
    // another writer, such as LargeSquad or GridBehindTheLine, has no row here, and a part may
    // have several rows when its pieces belong at different points of the order.
    static const std::vector<Talmor_LevelData_PartWriter> s_axRows = {
        {{P::Navigation}, WriteNavigation},
        {{P::NestedFiles}, WriteNestedFiles},
        {{P::SoldierMovement}, WriteSoldierMovement},
        {{P::LevelLogic}, Only<Talmor_LevelData_WriteLevelLogic>},
        {{P::QuarryFight}, WriteQuarryFight},
        {{P::LocationNodes}, Only<Talmor_LevelData_WriteLocationNodes>},
        {{P::MovementRoutes}, WriteMovementRoutes},
        {{P::ActionTrees}, WriteActionTrees},
        {{P::FiringSoldiers}, WriteFiringSoldiers},
        {{P::VehicleBrains}, WriteVehicleBrains},
        {{P::ChooseTrees}, Only<Talmor_LevelData_WriteChooseObjects>},
        {{P::CoverSoldiers}, WriteCoverSoldiers},
        {{P::Snipers}, WriteSnipers},
        {{P::PairedMoves}, WritePairedMoves},
        {{P::CollisionEffects}, WriteCollisionEffects},
        {{P::Vertebrates}, WriteVertebrates},
        {{P::RootMotionSoldiers}, Only<Talmor_LevelData_WriteRootMotionLevel>},
        {{P::VehicleDriving}, Only<Talmor_LevelData_WriteVehicleDriving>},
        {{P::VehicleAnimation}, Only<Talmor_LevelData_WriteVehicleAnimation>},
        {{P::TruckDismount}, Only<Talmor_LevelData_WriteTruckDismountLevel>},
        {{P::BlockedRoutes}, Only<Talmor_LevelData_WriteBlockedRoutesLevel>},
        {{P::TurningSoldier}, Only<Talmor_LevelData_WriteTurnLevel>},
        {{P::Tagging}, Only<Talmor_LevelData_WriteTaggingLevel>},
        {{P::CoverMoves}, WriteCoverMoves},
        {{P::GameScene}, Only<Talmor_LevelData_WriteGameSceneLevel>},
        {{P::TemplatePlayback}, Only<Talmor_LevelData_WritePlaybackLevel>},
        {{P::MaterialSlots}, WriteMaterialSlots},
        {{P::DialogueMoves}, WriteDialogueMoves},
        {{P::CameraShakes}, Only<Talmor_LevelData_WriteCameraShakeLevel>},
        {{P::DynamicMusic}, Only<Talmor_LevelData_WriteDynamicMusicLevel>},
        {{P::FullscreenMovies}, Only<Talmor_LevelData_WriteFullscreenMovieLevel>},
        {{P::DialogueGraph}, Only<Talmor_LevelData_WriteDialogueGraphLevel>},
        {{P::LiftSoundHandles}, Only<Talmor_LevelData_WriteLiftSoundHandlesLevel>},
        {{P::ContainerEntities}, WriteContainerEntities},
        {{P::ContainerMessages}, Only<Talmor_LevelData_WriteContainerMessagesLevel>},
        {{P::ContainerEvents}, Only<Talmor_LevelData_WriteContainerEventLevel>},
        {{P::ContainerParts}, Only<Talmor_LevelData_WriteContainerPartsLevel>},
        {{P::FallingCrate}, Only<Talmor_LevelData_WriteFallingCrateLevel>},
        {{P::AnimPreview}, Only<Talmor_LevelData_WriteAnimPreviewLevel>},
        {{P::ContainerPickup}, Only<Talmor_LevelData_WriteContainerPickupLevel>},
        {{P::ContainerForces}, Only<Talmor_LevelData_WriteContainerForcesLevel>},
        {{P::ContainerBrain}, Only<Talmor_LevelData_WriteContainerBrainLevel>},
        {{P::ContainerRoute}, Only<Talmor_LevelData_WriteContainerRouteLevel>},
        {{P::MenuPages}, Only<Talmor_LevelData_WriteMenuLevel>},
        {{P::VisionTruck, P::VisionTank}, WriteVisionVehicles},
        {{P::VisionTank, P::VehicleDriving}, WriteVehicleGunsBlood},
        {{P::FacialAnimation}, Only<Talmor_LevelData_WriteFacialAnimationLevel>},
        {{P::TextureAnimationClash}, Only<Talmor_LevelData_WriteTextureAnimationClashLevel>},
        {{P::SecondSun}, Only<Talmor_LevelData_WriteSecondSun>},
        {{P::CutsceneLogic}, Only<Talmor_LevelData_WriteCutsceneLogicLevel>},
        {{P::CameraCutscenes}, Only<Talmor_LevelData_WriteCameraCutscenesLevel>},
        {{P::CutsceneAttachments}, Only<Talmor_LevelData_WriteCutsceneAttachmentsLevel>},
        {{P::GameCutscenes}, WriteGameCutscenes},
        {{P::Decals}, WriteDecals},
        {{P::BehaviourTrees}, WriteBehaviourTrees},
        {{P::ManagerTrees}, WriteManagerTrees},
        {{P::ConditionTrees}, WriteConditionTrees},
        {{P::PhysicalObjects}, WritePhysicalObjects},
        {{P::Perception}, WritePerception},
        {{P::PlayersOnSkin}, WritePlayersOnSkin},
        {{P::LevelEffectStats}, Only<Talmor_LevelData_WriteLevelEffectStats>},
        {{P::HUDRounds}, Only<Talmor_LevelData_WriteHUDRounds>},
        {{P::AnimTemplates}, Only<Talmor_LevelData_WriteAnimTemplates>},
        {{P::CompoundAnimations}, WriteCompoundAnimations},
        {{P::FallingActor}, WriteFallingActor},
        {{P::LevelLogic}, WriteLevelLogicObjectives},
        {{P::IKTemplates}, WriteIKTemplates},
        {{P::Containers}, WriteContainers},
        {{P::DamagedChunks}, WriteDamagedChunks},
    };
    return s_axRows;
}

// Whether a level holds one of the parts that call for a row.
static bool Talmor_LevelData_CallsFor(const std::vector<Talmor_LevelData_Part>& aeAnyOf,
                                      const Talmor_LevelData_Level& rxLevel)
{
    // True as soon as one listed part is held, so a level holding both parts of a row still gets
    // that row once. With an empty list the answer is false.
    return std::any_of(aeAnyOf.begin(), aeAnyOf.end(), [&](P e) { return rxLevel.Holds(e); });
}

static void Talmor_LevelData_WriteStage(Kelto_Chunk_Stream& xFile, const Talmor_LevelData_Level& rxLevel,
                                        const std::vector<Talmor_LevelData_PartWriter>& axStage)
{
    // The order is the table's and not that of the level's own list. The first test level names
    // FallingActor before Navigation, yet Navigation is written first because its row comes first.
    // Reordering a level's parts therefore changes nothing in its file.
    for (const Talmor_LevelData_PartWriter& rxRow : axStage)
        if (Talmor_LevelData_CallsFor(rxRow.aeAnyOf, rxLevel))
            rxRow.fnWrite(xFile, rxLevel);
}

static void WriteLevelSounds(Kelto_Chunk_Stream& xFile, const Talmor_LevelData_Level&)
{
    // Passes on the lift's start sound and the phonon's GUID, which entities written in the later
    // stage use.
    Talmor_LevelData_WriteLevelSounds(xFile, TALMOR_LEVELDATA_LIFT_START_SOUND, TALMOR_LEVELDATA_SOUND_PHONON_GUID);
}

// What each part writes after the level's start positions and before its static messages: the
// sounds and the loading screen's information that its entities name.
static const std::vector<Talmor_LevelData_PartWriter>& Talmor_LevelData_SoundStage()
{
    // A part can have rows in several stages. LiftSoundHandles has its sounds here, its entities
    // in the entity stage and its blocks in the message table, and a level gets all three by
    // holding the one part.
    static const std::vector<Talmor_LevelData_PartWriter> s_axRows = {
        {{P::LevelSounds}, WriteLevelSounds},
        {{P::ObjectiveInfo}, Only<Talmor_LevelData_WriteObjectiveInfoChunk>},
        {{P::PhononFlood}, Only<Talmor_LevelData_WritePhononFlood>},
        {{P::LiftSoundHandles}, Only<Talmor_LevelData_WriteLiftSoundHandlesSounds>},
    };
    return s_axRows;
}

// One row of the static-message table: the parts that call for it and the blocks it adds.
struct Talmor_LevelData_PartBlocks
{
    std::vector<Talmor_LevelData_Part> aeAnyOf;
    // Appends to the blocks gathered so far and must not remove or reorder them, since a block's
    // number is its place in this vector. The level is passed for the few rows whose blocks depend
    // on more than the part being held.
    void (*fnAdd)(std::vector<Talmor_LevelData_MessageBlock>&, const Talmor_LevelData_Level&);
};

static void Append(std::vector<Talmor_LevelData_MessageBlock>& axBlocks,
                   const std::vector<std::pair<u16, u32>>& axPlain)
{
    // Each pair is a message and the GUID it goes to, and makes a block of one message. The
    // block's number is the size of the vector before the push: with only block 0 there, the first
    // pair becomes block 1 and the second block 2.
    for (const std::pair<u16, u32>& x : axPlain)
        axBlocks.push_back({x.first, x.second});
}

// Blocks of two messages without payload, sent in order.
static void Append(std::vector<Talmor_LevelData_MessageBlock>& axBlocks,
                   const std::vector<std::array<std::pair<u16, u32>, 2>>& axPaired)
{
    // Both messages go into one block, so a pair takes up a single number. The 0 and the empty
    // braces in the middle fill the first message's payload fields, and the second message's start
    // after them.
    for (const std::array<std::pair<u16, u32>, 2>& x : axPaired)
        axBlocks.push_back({x[0].first, x[0].second, 0, {}, x[1].first, x[1].second});
}

static void Append(std::vector<Talmor_LevelData_MessageBlock>& axBlocks,
                   const std::vector<Talmor_LevelData_MessageBlock>& axMore)
{
    // For lists that already come as whole blocks. They keep their order and are copied to the
    // end, so they number on from the blocks before them.
    axBlocks.insert(axBlocks.end(), axMore.begin(), axMore.end());
}

// A part's blocks from the lists given, one after the other.
template <auto... fnBlocks>
static void Blocks(std::vector<Talmor_LevelData_MessageBlock>& axBlocks, const Talmor_LevelData_Level&)
{
    (Append(axBlocks, fnBlocks()), ...);
}

// A part's blocks added to those before them (which they may pad up to their numbers).
template <void (*fnAdd)(std::vector<Talmor_LevelData_MessageBlock>&)>
static void Adds(std::vector<Talmor_LevelData_MessageBlock>& axBlocks, const Talmor_LevelData_Level&)
{
    fnAdd(axBlocks);
}

// The firing soldiers' and snipers' block: every client machine is told.
static std::vector<std::pair<u16, u32>> LogicMessageBlocks()
{
    // On both levels that use it this is the only block added, so it becomes block 1, right behind
    // the lock in block 0.
    return {{(u16)TALMOR_LEVELDATA_LOGIC_MESSAGE, (u32)KELTO_GUID_ALL_CLIENTMACHINES}};
}

// The attachment cutscene's controller.
static std::vector<std::pair<u16, u32>> CutsceneAttachmentBlocks()
{
    return {{(u16)KELTO_MSG_ACTIVATE, TALMOR_LEVELDATA_CUTSCENE_ATTACHMENT_CONTROLLER_GUID}};
}

// The relight cutscene's controller.
static std::vector<std::pair<u16, u32>> RelightBlocks()
{
    return {{(u16)KELTO_MSG_ACTIVATE, TALMOR_LEVELDATA_RELIGHT_CONTROLLER_GUID}};
}

// The level effect's switches.
static std::vector<std::pair<u16, u32>> LevelEffectSwitchBlocks()
{
    // The order is fixed by the level effect's constants: its trigger for switching on names block
    // 1 and the one for switching off names block 2. That holds because its level has no other row
    // that adds blocks, leaving block 0 for the lock, 1 for activating and 2 for deactivating.
    return {{(u16)KELTO_MSG_ACTIVATE, TALMOR_LEVELDATA_STATS_PFX_GUID},
            {(u16)KELTO_MSG_DEACTIVATE, TALMOR_LEVELDATA_STATS_PFX_GUID}};
}

// The perception level's teleporters.
static std::vector<std::pair<u16, u32>> PerceptionTeleportBlocks()
{
    std::vector<std::pair<u16, u32>> ax;
    // One block for each teleporter, in the order of the GUID array. On the perception levels
    // nothing else adds blocks, so the array's first teleporter is triggered by block 1, the
    // second by block 2 and so on. Reordering the array would redirect the triggers.
    for (u32 uTeleporter : TALMOR_LEVELDATA_PERCEPTION_TELEPORTER_GUIDS)
        ax.push_back({(u16)KELTO_MSG_TRIGGER, uTeleporter});
    return ax;
}

// A vision vehicle's blocks, with the camera-shake mark of its kind.
static void VisionVehicleBlocks(std::vector<Talmor_LevelData_MessageBlock>& axBlocks,
                                const Talmor_LevelData_Level& rxLevel)
{
    // Asks for the truck first, so any level without it is given the tank's mark. That is sound
    // only because this row is called for levels that hold one of the two.
    Append(axBlocks, Talmor_LevelData_VisionVehicleBlocks(rxLevel.Holds(P::VisionTruck)
                                                              ? TALMOR_LEVELDATA_VISION_TRUCK_SEEN_MARK
                                                              : TALMOR_LEVELDATA_VISION_TANK_AIMED_MARK));
}

// The blocks each part adds to the level's static-message table after block 0, in the table's
// order: a level's triggers and events name its blocks by number, from 1 on for a level without
// the level logic.
static const std::vector<Talmor_LevelData_PartBlocks>& Talmor_LevelData_MessageStage()
{
    // Order matters more here than in the other stages, because inserting blocks moves the numbers
    // of all later ones. The HUD round triggers name blocks 1 and 2 and share a level with the
    // menu pages, which works as long as the menu part has no row here. Before combining parts on
    // a level, check which of them add blocks.
    static const std::vector<Talmor_LevelData_PartBlocks> s_axRows = {
        {{P::LevelLogic}, Adds<Talmor_LevelData_AddLevelLogicBlocks>},
        {{P::PhysicalObjects}, Adds<Talmor_LevelData_AddPhysicalObjectBlocks>},
        {{P::LevelLogic}, Adds<Talmor_LevelData_AddLevelControllerBlocks>},
        {{P::PhysicalObjects}, Adds<Talmor_LevelData_AddLevelSystemBlocks>},
        {{P::MovementRoutes}, Blocks<Talmor_LevelData_MovementMessageBlocks>},
        {{P::RootMotionSoldiers}, Blocks<Talmor_LevelData_RootMotionMessageBlocks>},
        {{P::GameScene}, Blocks<Talmor_LevelData_GameSceneMessageBlocks, Talmor_LevelData_GameSceneSpawnBlocks>},
        {{P::BlockedRoutes},
         Blocks<Talmor_LevelData_BlockedRoutesMessageBlocks, Talmor_LevelData_BlockedRoutesPairedBlocks>},
        {{P::ContainerRoute},
         Blocks<Talmor_LevelData_ContainerRouteMessageBlocks, Talmor_LevelData_ContainerRoutePairedBlocks>},
        {{P::FiringSoldiers, P::Snipers}, Blocks<LogicMessageBlocks>},
        {{P::CoverSoldiers}, Blocks<Talmor_LevelData_CoverMessageBlocks>},
        {{P::DynamicMusic}, Blocks<Talmor_LevelData_DynamicMusicBlocks>},
        {{P::DialogueGraph}, Blocks<Talmor_LevelData_DialogueGraphBlocks>},
        {{P::LiftSoundHandles}, Blocks<Talmor_LevelData_LiftSoundHandlesBlocks>},
        {{P::CameraCutscenes}, Blocks<Talmor_LevelData_CameraCutsceneMessageBlocks>},
        {{P::CutsceneAttachments}, Blocks<CutsceneAttachmentBlocks>},
        {{P::GameCutscenes}, Blocks<RelightBlocks>},
        {{P::LevelEffectStats}, Blocks<LevelEffectSwitchBlocks>},
        {{P::HUDRounds}, Blocks<Talmor_LevelData_HUDRoundsBlocks>},
        {{P::Perception}, Blocks<PerceptionTeleportBlocks>},
        {{P::TurningSoldier}, Blocks<Talmor_LevelData_TurnMessageBlocks>},
        {{P::CoverMoves}, Blocks<Talmor_LevelData_CoverMoveMessageBlocks>},
        {{P::VehicleDriving}, Blocks<Talmor_LevelData_DrivingMessageBlocks>},
        {{P::TruckDismount}, Blocks<Talmor_LevelData_TruckDismountMessageBlocks>},
        {{P::CameraShakes}, Blocks<Talmor_LevelData_CameraShakeMessageBlocks>},
        {{P::FullscreenMovies}, Blocks<Talmor_LevelData_FullscreenMovieMessageBlocks>},
        {{P::ContainerMessages}, Blocks<Talmor_LevelData_ContainerMessageBlocks>},
        {{P::ContainerEvents}, Blocks<Talmor_LevelData_ContainerEventBlocks>},
        {{P::CollisionEffects}, Blocks<Talmor_LevelData_CollisionEffectMessageBlocks>},
        {{P::FallingCrate}, Blocks<Talmor_LevelData_FallingCrateMessageBlocks>},
        {{P::ContainerBrain}, Blocks<Talmor_LevelData_ContainerBrainMessageBlocks>},
        {{P::VisionTruck, P::VisionTank}, VisionVehicleBlocks},
        {{P::QuarryFight}, Blocks<Talmor_LevelData_QuarryMessageBlocks>},
        {{P::SoldierMovement}, Blocks<Talmor_LevelData_SoldierMovementBlocks>},
    };
    return s_axRows;
}

// Collects the blocks of all rows that apply and writes them as one chunk. A level whose parts
// have no row, such as the one with only the behaviour trees, still gets the chunk, holding just
// block 0.
void Talmor_LevelData_WriteStaticMessagesChunk(Kelto_Chunk_Stream& rxStream, const Talmor_LevelData_Level& rxLevel,
                                               u32 uVersion)
{
    // Block 0 locks the controller's movie on every level.
    std::vector<Talmor_LevelData_MessageBlock> axBlocks = {{(u16)KELTO_MSG_LOCK, TALMOR_LEVELDATA_CONTROLLER_GUID}};
    for (const Talmor_LevelData_PartBlocks& rxRow : Talmor_LevelData_MessageStage())
        if (Talmor_LevelData_CallsFor(rxRow.aeAnyOf, rxLevel))
            rxRow.fnAdd(axBlocks, rxLevel);
    Talmor_LevelData_WriteStaticMessageBlocks(rxStream, axBlocks, uVersion);
}

// Builds a level in the order a loader reads it: blueprints and parameters, materials, environment
// and physics, start positions, sounds, static messages, entities, and last the loadout and start
// blueprints. A new chunk has to go before whatever refers to it.
std::vector<u8> Talmor_LevelData_BuildLevelFile(const Talmor_LevelData_Level& rxLevel)
{
    Kelto_Chunk_Memory_Stream xFile(1024, true);
    Talmor_LevelData_WriteMagic(xFile);
    // True for a level with the soldiers' skin and no players' kind of its own, such as the
    // seventh test level. Quarry holds both parts and gets false, so its own parts supply the
    // players' kind. The same value is used again at the end, so that the start blueprints name
    // this kind only when it has been written.
    const bool bPlayersOnSkin = Talmor_LevelData_CarriesSoldierSkin(rxLevel) && !Talmor_LevelData_NamesOwnPlayersKind(rxLevel);
    if (bPlayersOnSkin)
    {
        // The players' kind alone, first: a level that writes kinds of its own later replaces this
        // type with one that carries the players' kind as well.
        xFile.BeginChunk(KELTO_CHUNK_ID('B', 'L', 'U', 'E'), 0, 0);
        // The same header as the metadata file's blueprint chunk, but with one type instead of
        // ten. The zero word after the type closes it here too.
        xFile << (u32)3 << (s32)1;
        Talmor_LevelData_WriteActorBlueprintType(xFile, 0);
        xFile << (u32)0;
        xFile.EndChunk();
    }
    Talmor_LevelData_WriteAITuningBlueprints(xFile);
    if (!rxLevel.Holds(P::WithoutActorCollisionProxies))
    {
        // The context-move parameters depend on the same condition, so a level without the proxies
        // has neither. The flag passed with them is set only for the paired-move level.
        Talmor_LevelData_WriteActorCollisionProxies(xFile);
        Talmor_LevelData_WriteContextMoveParameters(xFile, rxLevel.Holds(P::PairedMoves));
    }
    if (rxLevel.Holds(P::MaterialSlots))
        Talmor_LevelData_WriteMaterialChunk(xFile, KELTO_CHUNK_MATERIAL_VERSION, Talmor_LevelData_DefaultMaterials());
    // On the material-slot level one module is given a material number from beyond the default
    // materials just written; other levels pass -1 for none.
    Talmor_LevelData_WriteEnvironmentChunk(xFile, rxLevel.sEnvironment, KELTO_CHUNK_ENVIRONMENT_MODULELIST_VERSION,
                                           rxLevel.Holds(P::MaterialSlots) ? TALMOR_LEVELDATA_BEYOND_MATERIAL : -1);
    // With the wall part the floor's physics gets one extra box, otherwise the list is empty. The
    // empty vector is spelled out with its type because both sides of the choice must have the
    // same one.
    Talmor_LevelData_WritePhysicsEnvironmentChunk(xFile, KELTO_CHUNK_PHYSICSENVIRONMENT_VERSION,
                                                  rxLevel.Holds(P::Wall) ? std::vector{TALMOR_LEVELDATA_WALL}
                                                                         : std::vector<Kelto_Bounding_Box>{});
    // Every level's surfaces fall back to its "default" material response.
    Kelto_MaterialResponse xDefaultResponse;
    // The response starts from its default values, and only this hash is set, to the terminator.
    // It is then written as the single record under the default hash.
    xDefaultResponse.m_uPartialShaderHash = uKELTO_MRPS_HASH_BITMASK_TERMINATOR;
    Talmor_LevelData_WriteMaterialResponseChunk(xFile, KELTO_CHUNK_MATERIALRESPONSE_VERSION,
                                                {{KELTO_MATERIALRESPONSE_DEFAULT_HASH, 0, xDefaultResponse}});
    // The second argument is the player slot, so slot 1 is written before slot 0. The file tells
    // them apart by that number and not by their order.
    Talmor_LevelData_WriteStartPositionChunk(xFile, 1, Kelto_Vector_3(2.0f, 0.0f, 0.0f));
    Talmor_LevelData_WriteStartPositionChunk(xFile, 0, TALMOR_LEVELDATA_FIRST_SLOT_START);
    // Every level is lit by its lighting samples; the damaged chunks' level carries chunks of its own.
    if (!rxLevel.Holds(P::DamagedChunks))
        Talmor_LevelData_WriteLevelGISamples(xFile);
    // Sounds before the entities that name them.
    Talmor_LevelData_WriteStage(xFile, rxLevel, Talmor_LevelData_SoundStage());
    // Comes before the entity stage, whose triggers name these blocks by number. Block 0 in turn
    // names the controller that is written right after it, so here the message precedes its
    // receiver.
    Talmor_LevelData_WriteStaticMessagesChunk(xFile, rxLevel);
    Talmor_LevelData_WriteEntityChunk<Kelto_ServerEntity_FMVController>(xFile, TALMOR_LEVELDATA_CONTROLLER_GUID);
    Talmor_LevelData_WriteEntityChunk<Kelto_ServerEntity_FMVSpeaker>(xFile, TALMOR_LEVELDATA_SPEAKER_GUID);
    // By now the sounds, messages and start positions are in the file. Nearly everything that sets
    // one level apart from another is written by this call.
    Talmor_LevelData_WriteStage(xFile, rxLevel, Talmor_LevelData_EntityStage());
    // The levels whose players stand on the soldiers' skin, with the rifle's states: their default loadout.
    if (Talmor_LevelData_CarriesSoldierSkin(rxLevel))
        Talmor_LevelData_WriteLevelDefaultLoadout(xFile, rxLevel.sMission);
    // At most one of these two branches runs. A level with a players' kind of its own takes
    // neither, because blueprints written here would come after those its parts have already
    // written and would name a different kind.
    if (bPlayersOnSkin)
        Talmor_LevelData_WritePlayersStartBlueprints(xFile, TALMOR_LEVELDATA_PLAYERS_ACTOR_BLUEPRINT);
    // Players without a skin here: the start points name no kind, whatever a level played before named.
    else if (!Talmor_LevelData_NamesOwnPlayersKind(rxLevel))
        Talmor_LevelData_WritePlainStartBlueprints(xFile);
    Talmor_LevelData_WriteEnd(xFile);
    // The bytes are taken only after the end chunk has been written, so the returned file is
    // complete. Nothing is written to disk here.
    return Talmor_LevelData_Bytes(xFile);
}

// The single list from which the metadata file and the levels' files are made. It already holds 64
// levels, which is the limit, so a new test has to join a level that exists. Choose one whose
// parts do not add message blocks, or allow for the shifted block numbers.
std::vector<Talmor_LevelData_Level> Talmor_LevelData_DefaultLevels()
{
    // A test level: outside the campaign (game type 5), in the test grounds.
    auto Test = [](const char* szMission, const char* szDisplayName, std::vector<P> axParts) {
        // Only three fields are set, and the game mode, environment, player count and both flags
        // keep the structure's defaults. The designated names have to follow the order in which
        // the structure declares its members.
        return Talmor_LevelData_Level{
            .sMission = szMission, .sDisplayName = szDisplayName, .axParts = std::move(axParts)};
    };
    // The benchmark of a fighting match hosts its large squad on the operator's build.
    auto Operator = [](Talmor_LevelData_Level xLevel) {
        // Works on a copy and returns it, so the call can be wrapped around a test level without
        // repeating its other fields.
        xLevel.bOperator = true;
        return xLevel;
    };
    // The order is the metadata file's; only the default level is a campaign level (the co-op
    // campaign list holds 15).
    return {
        {.sMission = "Quarry",
         .sEnvironment = "Quarry",
         .sDisplayName = "Quarry",
         .iGameMode = 0,
         .bDefault = true,
         .bOperator = true,
         .axParts = {P::Navigation, P::SoldiersSkin, P::OwnPlayersKind, P::QuarryFight, P::GridBehindTheLine}},
        Test("TestLevel1", "Test Level One",
             {P::LevelLogic, P::LocationNodes, P::PhysicalObjects, P::FallingActor, P::Navigation, P::LevelSounds,
              P::ObjectiveInfo}),
        Test("TestLevel2", "Test Level Two",
             {P::DamagedChunks, P::NestedFiles, P::WithoutActorCollisionProxies, P::FallingActor}),
        Test("TestLevel3", "Test Level Three", {P::BehaviourTrees}),
        Test("TestLevel4", "Test Level Four", {P::ManagerTrees}),
        Test("TestLevel5", "Test Level Five", {P::ConditionTrees}),
        Test("TestLevel6", "Test Level Six", {P::ActionTrees}),
        Test("TestLevel7", "Test Level Seven", {P::FiringSoldiers, P::SoldiersSkin}),
        Operator(Test("TestLevel84", "Test Level Eighty-Four",
                      {P::LargeSquad, P::Navigation, P::SoldiersSkin, P::OwnPlayersKind, P::QuarryFight})),
        Test("TestLevel11", "Test Level Eleven", {P::VehicleBrains}),
        Test("TestLevel10", "Test Level Ten", {P::ChooseTrees}),
        Test("TestLevel8", "Test Level Eight", {P::MovementRoutes}),
        Test("TestLevel9", "Test Level Nine", {P::Navigation, P::SoldierMovement, P::SoldiersSkin}),
        Test("TestLevel12", "Test Level Twelve", {P::Perception}),
        // TestLevel12 with the players' actors animated.
        Test("TestLevel86", "Test Level Eighty-Six",
             {P::Perception, P::PlayersOnSkin, P::SoldiersSkin, P::OwnPlayersKind}),
        Test("TestLevel13", "Test Level Thirteen", {P::CoverSoldiers}),
        Test("TestLevel14", "Test Level Fourteen", {P::Vertebrates, P::SoldiersSkin}),
        Test("TestLevel19", "Test Level Nineteen", {P::IKTemplates}),
        Test("TestLevel20", "Test Level Twenty", {P::CompoundAnimations}),
        Test("TestLevel21", "Test Level Twenty-One", {P::AnimTemplates}),
        Test("TestLevel22", "Test Level Twenty-Two", {P::RootMotionSoldiers, P::SoldiersSkin}),
        Test("TestLevel23", "Test Level Twenty-Three", {P::GameScene, P::SoldiersSkin}),
        Test("TestLevel27", "Test Level Twenty-Seven", {P::TemplatePlayback, P::SoldiersSkin}),
        Test("TestLevel15", "Test Level Fifteen", {P::TurningSoldier, P::SoldiersSkin}),
        Test("TestLevel39", "Test Level Thirty-Nine", {P::Tagging}),
        Test("TestLevel16", "Test Level Sixteen", {P::BlockedRoutes, P::SoldiersSkin}),
        Test("TestLevel24", "Test Level Twenty-Four", {P::Snipers}),
        Test("TestLevel17", "Test Level Seventeen", {P::VehicleDriving}),
        Test("TestLevel26", "Test Level Twenty-Six", {P::CoverMoves, P::SoldiersSkin, P::OwnPlayersKind}),
        Test("TestLevel30", "Test Level Thirty", {P::Containers}),
        Test("TestLevel28", "Test Level Twenty-Eight", {P::VehicleAnimation}),
        Test("TestLevel29", "Test Level Twenty-Nine", {P::TruckDismount, P::SoldiersSkin}),
        Test("TestLevel31", "Test Level Thirty-One", {P::MaterialSlots}),
        Test("TestLevel18", "Test Level Eighteen", {P::DialogueMoves}),
        Test("TestLevel32", "Test Level Thirty-Two", {P::CameraShakes}),
        Test("TestLevel33", "Test Level Thirty-Three", {P::ContainerEntities}),
        Test("TestLevel40", "Test Level Forty", {P::ContainerMessages}),
        Test("TestLevel37", "Test Level Thirty-Seven", {P::FacialAnimation}),
        Test("TestLevel38", "Test Level Thirty-Eight", {P::TextureAnimationClash}),
        Test("TestLevel41", "Test Level Forty-One", {P::CutsceneLogic}),
        // TestLevel1 with a second active sunlight.
        // The level sounds its level logic's sound controller names.
        Test("TestLevel45", "Test Level Forty-Five",
             {P::LevelLogic, P::LocationNodes, P::PhysicalObjects, P::FallingActor, P::Navigation, P::SecondSun,
              P::LevelSounds}),
        Test("TestLevel47", "Test Level Forty-Seven", {P::Decals}),
        Test("TestLevel48", "Test Level Forty-Eight", {P::ContainerEvents}),
        Test("TestLevel52", "Test Level Fifty-Two", {P::DynamicMusic}),
        Test("TestLevel58", "Test Level Fifty-Eight", {P::DialogueGraph}),
        Test("TestLevel50", "Test Level Fifty", {P::CameraCutscenes}),
        Test("TestLevel57", "Test Level Fifty-Seven", {P::FullscreenMovies}),
        Test("TestLevel60", "Test Level Sixty", {P::CutsceneAttachments}),
        Test("TestLevel65", "Test Level Sixty-Five", {P::ContainerParts}),
        Test("TestLevel68", "Test Level Sixty-Eight", {P::GameCutscenes}),
        Test("TestLevel70", "Test Level Seventy", {P::PhononFlood}),
        Test("TestLevel72", "Test Level Seventy-Two", {P::PairedMoves, P::SoldiersSkin}),
        Test("TestLevel78", "Test Level Seventy-Eight", {P::CollisionEffects}),
        Test("TestLevel80", "Test Level Eighty", {P::LiftSoundHandles}),
        Test("TestLevel77", "Test Level Seventy-Seven", {P::LevelEffectStats}),
        Test("TestLevel76", "Test Level Seventy-Six", {P::FallingCrate}),
        Test("TestLevel75", "Test Level Seventy-Five", {P::ContainerForces}),
        Test("TestLevel82", "Test Level Eighty-Two", {P::ContainerPickup}),
        // The preview level's floor also carries a wall, away from its object: the level list is full.
        Test("TestLevel83", "Test Level Eighty-Three", {P::AnimPreview, P::Wall}),
        Test("TestLevel85", "Test Level Eighty-Five", {P::ContainerBrain}),
        Test("TestLevel87", "Test Level Eighty-Seven", {P::ContainerRoute, P::SoldiersSkin}),
        Test("TestLevel90", "Test Level Ninety", {P::VisionTruck, P::SoldiersSkin}),
        Test("TestLevel91", "Test Level Ninety-One", {P::VisionTank, P::SoldiersSkin}),
        // The menu level also holds the round's two action triggers: the level list holds 64 levels.
        Test("TestLevel92", "Test Level Ninety-Two", {P::MenuPages, P::HUDRounds}),
    };
}
