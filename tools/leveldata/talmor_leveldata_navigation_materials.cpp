// Navigation graphs, of every version, and materials. The parts it writes, and the levels that
// hold them: Navigation (Quarry, TestLevel1, TestLevel84, TestLevel9, TestLevel45); MaterialSlots
// (TestLevel31).

#include "tools/leveldata/talmor_leveldata_levels.h"

// Three waypoints in a row, 4 apart along x, each joined to its neighbours. The version is only
// stored here; Talmor_LevelData_WriteNavigationChunk decides from it which fields appear.
Talmor_LevelData_Navigation Talmor_LevelData_DefaultNavigation(u32 uVersion)
{
    Talmor_LevelData_Navigation x;
    x.uVersion = uVersion;
    // Each flag switches on an optional block of the chunk. The record counts set at the end of
    // this function have an effect only with the flag of their block.
    x.uFlags = Kelto_Chunk_Navigation::FLAG_USER_WAYPOINTS | Kelto_Chunk_Navigation::FLAG_8_BYTE_LIST |
               Kelto_Chunk_Navigation::FLAG_24_BYTE_LIST;
    // Connections lie in one flat list that these counts divide up: the first waypoint takes {1},
    // the second {0, 2}, the third {1}. Their sum must equal the length of that list, 4.
    const u8 aucConnections[3] = {1, 2, 1};
    for (u32 u = 0; u < 3; ++u)
    {
        Talmor_LevelData_Waypoint w;
        w.xPosition = Kelto_Vector_3(4.0f * (f32)u, 0.0f, 0.0f);
        w.fRadius = 1.239f;
        w.ucConnections = aucConnections[u];
        // The values lie above 0xFF on purpose of width: versions below 16 store one byte, so
        // 0x101 is written as 0x01 there and whole from 16 on.
        w.usGroup = (u16)(0x100 + u);
        w.usFlags = (u16)(0x20 + u);
        w.ucNormalIndex = (u8)(7 + u);
        x.axWaypoints.push_back(w);
    }
    for (u16 usTarget : {1, 0, 2, 1})
    {
        Talmor_LevelData_Connection c;
        c.usTarget = usTarget;
        c.usFlags = 0x3;
        c.fLength = 4.0f;
        x.axConnections.push_back(c);
    }
    x.uToolsRecords = 1;
    x.uToolsValues = 3;
    x.uUserWaypoints = 1;
    x.uEightByteRecords = 2;
    x.uTwentyFourByteRecords = 1;
    return x;
}

// A grid of 5 by 5 waypoints, 4 apart, from -8 to 8 on x and z, with optional further rows at
// lower z. Those rows come after the first 25 in the file, so the grid's own indices are the same
// however many are added.
Talmor_LevelData_Navigation Talmor_LevelData_GridNavigation(u32 uGameSceneNode, int iRowsBehind)
{
    Talmor_LevelData_Navigation x;
    x.uVersion = 20;
    // Row iz of the grid (0 to 4; the rows behind below 0) in the file's order.
    const auto Index = [](int ix, int iz) { return (u16)(iz >= 0 ? iz * 5 + ix : 25 + (-iz - 1) * 5 + ix); };
    // The rows must be listed in the order Index assumes, or connections would point at other
    // waypoints. Row -1 starts at index 25, and row -2, column 3 is 25 + 5 + 3 = 33.
    std::vector<int> aiRows = {0, 1, 2, 3, 4};
    for (int iz = -1; iz >= -iRowsBehind; --iz)
        aiRows.push_back(iz);
    for (int iz : aiRows)
        for (int ix = 0; ix < 5; ++ix)
        {
            Talmor_LevelData_Waypoint w;
            w.xPosition = Kelto_Vector_3(-8.0f + 4.0f * (f32)ix, 0.0f, -8.0f + 4.0f * (f32)iz);
            w.fRadius = 3.0f;
            w.ucNormalIndex = 252;
            const int aiNeighbours[4][2] = {{ix - 1, iz}, {ix + 1, iz}, {ix, iz - 1}, {ix, iz + 1}};
            for (const int* pi : aiNeighbours)
            {
                // Neighbours outside the grid are dropped, so a corner keeps two connections and
                // an inner waypoint four.
                if (pi[0] < 0 || pi[0] > 4 || pi[1] < -iRowsBehind || pi[1] > 4)
                    continue;
                Talmor_LevelData_Connection c;
                c.usTarget = Index(pi[0], pi[1]);
                c.fLength = 4.0f;
                x.axConnections.push_back(c);
                // Counted as the connections are pushed, so the count and this waypoint's stretch
                // of the flat list cannot differ.
                ++w.ucConnections;
            }
            x.axWaypoints.push_back(w);
        }
    x.uFlags = Kelto_Chunk_Navigation::FLAG_USER_WAYPOINTS | Kelto_Chunk_Navigation::FLAG_NAVIGATION_LISTS;
    x.uUserWaypoints = 1;
    // Taken after the loop so that it includes the rows behind.
    x.uLineOfFireEntries = (u32)x.axWaypoints.size();
    // Index 22 is row 4, column 2, the waypoint at (0, 0, 8). Its entry lists the game scene node,
    // while the entry for 0 has an empty list.
    x.axLookupEntries = {{(u16)0, {}}, {(u16)22, {uGameSceneNode}}};
    return x;
}

// Writes the graph in the layout of its version. A uStored count of 0xFFFFFFFF means the real size
// is written; other values replace the number in the stream but leave the data loops to the real
// arrays.
void Talmor_LevelData_WriteNavigationChunk(Kelto_Chunk_Stream& s, const Talmor_LevelData_Navigation& x)
{
    const u32 v = x.uVersion;
    const u32 w = x.uStoredWaypoints != 0xFFFFFFFFu ? x.uStoredWaypoints : (u32)x.axWaypoints.size();
    s.BeginChunk(KELTO_CHUNK_ID('N', 'A', 'V', '1'), v, x.uFlags);
    s << w << x.uToolsRecords;
    // With a count of zero the waypoints, the connection count, the connections and the tree
    // further down are all left out.
    if (w > 0)
    {
        for (const Talmor_LevelData_Waypoint& p : x.axWaypoints)
        {
            s << p.xPosition.x << p.xPosition.y << p.xPosition.z << p.fRadius;
            if (v < 11)
                s << 0u;
            s << p.ucConnections;
            if (v < 16)
                s << (u8)p.usGroup;
            else
                s << p.usGroup;
            s << p.usFlags;
            if (v >= 14)
                s << p.ucNormalIndex;
        }
        s << (x.uStoredConnections != 0xFFFFFFFFu ? x.uStoredConnections : (u32)x.axConnections.size());
        for (const Talmor_LevelData_Connection& c : x.axConnections)
            s << c.usTarget << c.usFlags << c.fLength;
    }
    // The first array here has an entry for each waypoint, not for each tools record. The repeated
    // byte patterns are filler.
    if (x.uToolsRecords > 0)
    {
        for (size_t i = 0; i < x.axWaypoints.size(); ++i)
        {
            if (v < 11)
                s << 0u;
            s << (u16)0xAAAA;
        }
        // The 16-bit entries can end off a 4-byte boundary: from version 11 on, three waypoints
        // take 6 bytes.
        s.WriteAlignmentPadding(0);
        s << x.uToolsValues;
        for (u32 u = 0; u < x.uToolsValues; ++u)
            s << (u16)u;
        // Four filler words for each tools record.
        for (u32 u = 0; u < x.uToolsRecords * 4; ++u)
            s << 0xBBBBBBBBu;
    }
    // The spatial tree comes in three forms: a BVH from version 21, an AABB tree in version 20,
    // and a box with plain nodes before that. The boxes gathered first serve all of them.
    if (w > 0)
    {
        Kelto_Bounding_Box xAll;
        std::vector<Kelto_Bounding_Box> axBoxes;
        std::vector<Kelto_Vector_3> axCentres;
        talmor_leveldata_detail::WaypointBoxes xBoxes(x.axWaypoints);
        for (u32 u = 0; u < (u32)x.axWaypoints.size(); ++u)
        {
            Kelto_Bounding_Box b;
            xBoxes.GetItemBoundingBox(u, b);
            axBoxes.push_back(b);
            axCentres.push_back(x.axWaypoints[u].xPosition);
            // Enclosing the two opposite corners covers the whole box. The result is used only by
            // versions below 20.
            xAll.Enclose(Kelto_Vector_3(b.MinX, b.MinY, b.MinZ));
            xAll.Enclose(Kelto_Vector_3(b.MaxX, b.MaxY, b.MaxZ));
        }
        if (v >= 21)
        {
            Kelto_StaticBVH xBVH;
            Kelto_StaticBVH_Creator xCreator;
            xCreator.Create(xBVH, xBoxes, false);
            // A replaced node count changes this number alone; the nodes written below go by the
            // tree's real count.
            s << 2u << (x.uStoredTreeNodes != 0xFFFFFFFFu ? x.uStoredTreeNodes : xBVH.GetNumberOfNodes())
              << xBVH.GetFirstItemNode();
            if (xBVH.GetNumberOfNodes())
                s.Write(xBVH.GetNumberOfNodes() * (u32)sizeof(Kelto_StaticBVH_Node), xBVH.GetNodes());
        }
        else if (v == 20)
        {
            // The tree reads both arrays through plain pointers and one count, so they must hold
            // one item per waypoint in the same order.
            Kelto_LBAABB_Tree xTree((u32)axBoxes.size(), axBoxes.data(), axCentres.data());
            xTree.GetRunTimeTree()->WriteToChunkStream(s, Kelto_Vector_3(0.0f, 0.0f, 0.0f));
        }
        else
        {
            s << xAll.MinX << xAll.MinY << xAll.MinZ << xAll.MaxX << xAll.MaxY << xAll.MaxZ;
            // A binary tree over w leaves has w - 1 inner nodes, hence the start at 1. Each is 12
            // zero bytes, so three waypoints give two nodes and 24 bytes.
            for (u32 u = 1; u < w; ++u)
            {
                for (int k = 0; k < 6; ++k)
                    s << (u8)0;
                s << (u16)0 << (u16)0 << (u8)0 << (u8)0;
            }
        }
    }
    if (x.uFlags & Kelto_Chunk_Navigation::FLAG_USER_WAYPOINTS)
    {
        s << 1u << x.uUserWaypoints;
        // Each record is numbered from 100, so the first has 100 and the next 101.
        for (u32 u = 0; u < x.uUserWaypoints; ++u)
            s << 0u << (100u + u) << 1.0f << 2.0f << 3.0f << 0.0f << 0.0f << 0.0f << 1.0f << 0u;
    }
    if (x.uFlags & Kelto_Chunk_Navigation::FLAG_NAVIGATION_LISTS)
    {
        // One point, one link and one structure, each with a count of 1 before it. The lane types
        // write their own fields.
        s << x.uLaneBlockVersion << 1u;
        Kelto_AI_Navigation_System::WaypointLanePoint xPoint;
        xPoint.m_uID = 7;
        xPoint.m_xPosition = TALMOR_LEVELDATA_LANE_SHAPE[0];
        xPoint.WriteToChunkStream(s);
        s << 1u;
        Kelto_AI_Navigation_System::WaypointLaneLink xLink;
        xLink.m_uID = 3;
        // Both ends name point 7, the only point in the block.
        xLink.SetPointIDs(7, 7);
        xLink.m_xShape.SetControlPoints(3, TALMOR_LEVELDATA_LANE_SHAPE);
        xLink.WriteToChunkStream(s);
        s << 1u;
        Kelto_AI_Navigation_System::WaypointLaneStructure xStructure;
        xStructure.m_uID = 5;
        xStructure.WriteToChunkStream(s);
    }
    if (x.uFlags & Kelto_Chunk_Navigation::FLAG_8_BYTE_LIST)
    {
        s << x.uEightByteRecords;
        // Two words make up each 8-byte record.
        for (u32 u = 0; u < x.uEightByteRecords * 2; ++u)
            s << 0xCCCCCCCCu;
    }
    if (x.uFlags & Kelto_Chunk_Navigation::FLAG_24_BYTE_LIST)
    {
        s << x.uTwentyFourByteRecords;
        // Six words make up each 24-byte record.
        for (u32 u = 0; u < x.uTwentyFourByteRecords * 6; ++u)
            s << 0xDDDDDDDDu;
    }
    if (v >= 18)
    {
        s << 0u << x.bLineOfFire;
        // Real records take precedence. Without them uLineOfFireEntries filler entries of four
        // words each are written, and with bLineOfFire false nothing follows the flag.
        if (x.bLineOfFire && !x.axLineOfFireRecords.empty())
        {
            s << (u32)x.axLineOfFireRecords.size();
            for (const Kelto_AI_LOFData::Record& r : x.axLineOfFireRecords)
            {
                for (u8 uc : r.m_aucFirstSet)
                    s << uc;
                for (u8 uc : r.m_aucSecondSet)
                    s << uc;
            }
        }
        else if (x.bLineOfFire)
        {
            s << x.uLineOfFireEntries;
            for (u32 u = 0; u < x.uLineOfFireEntries * 4; ++u)
                s << 0xEEEEEEEEu;
        }
    }
    if (v >= 19)
    {
        // Given entries win over the plain number uLookupEntries, which is used only when the list
        // is empty. An iStoredLookupEntries other than -1 changes the written count and nothing
        // else.
        const s32 iEntries = x.axLookupEntries.empty() ? (s32)x.uLookupEntries : (s32)x.axLookupEntries.size();
        s << 1u << (x.iStoredLookupEntries != -1 ? x.iStoredLookupEntries : iEntries);
        // Generated entries share the layout of the given ones below: an index, the number of
        // values, then the values, here 11 and 12. Only one of the two loops has anything to
        // write.
        if (x.axLookupEntries.empty())
            for (u32 u = 0; u < x.uLookupEntries; ++u)
                s << (u16)u << (u16)2 << 11u << 12u;
        for (const auto& rxEntry : x.axLookupEntries)
        {
            s << rxEntry.first << (u16)rxEntry.second.size();
            for (u32 uGuid : rxEntry.second)
                s << uGuid;
        }
    }
    s.EndChunk();
}

// Writes a fixed set of values apart from fDistance, which follows the 0.5.
void Talmor_LevelData_WriteWaypointingSettingsChunk(Kelto_Chunk_Stream& s, u32 uVersion, f32 fDistance)
{
    s.BeginChunk(KELTO_CHUNK_ID('W', 'P', 'S', 'G'), uVersion, 0);
    s << true;
    // Versions 0 and 3 have a second flag that 1 and 2 lack, so this is not a plain "from version"
    // test.
    if (uVersion == 0 || uVersion == 3)
        s << false;
    s << 0.5f << fDistance;
    for (int i = 0; i < 5; ++i)
        s << (f32)(10 + i);
    s.EndChunk();
}

// Writes the classification and then the definition's bytes exactly as given. An empty definition
// leaves the classification as the chunk's whole body.
void Talmor_LevelData_WriteContainerChunk(Kelto_Chunk_Stream& s, u32 uVersionWord, u32 uClassification,
                                          const std::vector<u8>& aucDefinition)
{
    s.BeginChunk(KELTO_CHUNK_ID('C', 'O', 'N', 'A'), uVersionWord, 0);
    s << uClassification;
    if (!aucDefinition.empty())
        s.Write((u32)aucDefinition.size(), aucDefinition.data());
    s.EndChunk();
}

// Fields join by version: the auxiliary word at 1, the second slot at 2, normal maps at 3, the
// animation hash at 4, specular maps at 5 and the auxiliary index at 6. A version 0 material is
// one texture and its flags. An iStoredCount other than -1 replaces the count but not the
// materials written.
void Talmor_LevelData_WriteMaterialChunk(Kelto_Chunk_Stream& s, u32 uVersion,
                                         const std::vector<Kelto_Material>& axMaterials, s32 iStoredCount)
{
    s.BeginChunk(KELTO_CHUNK_ID('M', 'T', 'R', 'L'), uVersion, 0);
    s << (iStoredCount != -1 ? iStoredCount : (s32)axMaterials.size());
    for (const Kelto_Material& m : axMaterials)
    {
        // The maps are grouped by slot, so all of slot 0 comes before the texture of slot 1.
        for (u32 uSlot = 0; uSlot < 2; ++uSlot)
        {
            if (uSlot == 1 && uVersion < 2)
                break;
            s << m.m_aiTextures[uSlot];
            if (uVersion >= 3)
                s << m.m_aiNormalMaps[uSlot];
            if (uVersion >= 5)
                s << m.m_aiSpecularMaps[uSlot];
        }
        s << m.m_uFlags;
        if (uVersion >= 1)
            s << m.m_uAuxiliary;
        if (uVersion >= 4)
            s << m.m_uTextureAnimationHash;
        if (uVersion >= 6)
            s << m.m_iAuxiliaryIndex;
    }
    s.EndChunk();
}

// Two materials: the fields set on the first all have different values, so a field read from the
// wrong place shows up. Whatever is not set keeps the default of Kelto_Material.
std::vector<Kelto_Material> Talmor_LevelData_DefaultMaterials()
{
    std::vector<Kelto_Material> ax(2);
    ax[0].m_aiTextures[0] = 0;
    ax[0].m_aiTextures[1] = 1;
    ax[0].m_aiNormalMaps[0] = 2;
    ax[0].m_aiSpecularMaps[1] = 3;
    ax[0].m_uFlags = 0x10;
    ax[0].m_uAuxiliary = 5;
    ax[0].m_uTextureAnimationHash = 0x1234u;
    ax[0].m_iAuxiliaryIndex = 6;
    ax[1].m_aiTextures[0] = 4;
    return ax;
}

// Writes one record in the layout of version v. The statements are in stream order, which is not
// the order in which fields joined the format, so a line cannot be moved without changing the
// layout. Bytes of 0xA5 fill the places that have no field in Kelto_MaterialResponse.
void Talmor_LevelData_WriteMaterialResponseRecord(Kelto_Chunk_Stream& s, u32 v, u32 uHash,
                                                  const Kelto_MaterialResponse& r, u32 uField1)
{
    auto pad = [&s](u32 n) {
        for (u32 u = 0; u < n; ++u)
            s << (u8)0xA5;
    };
    auto colour = [&s](const Kelto_RGBA& c) { s << c.r << c.g << c.b << c.a; };
    auto vectors = [&s](const Kelto_Vector_3* p) {
        for (int i = 0; i < 2; ++i)
            s << p[i].x << p[i].y << p[i].z;
    };
    // Up to version 9 each texture hash is followed by 4 filler bytes.
    auto texture = [&](u32 uSlot) {
        s << r.m_auTextureHash[uSlot];
        if (v <= 9)
            pad(4);
    };
    s << uHash << uField1;
    // Slots 0 to 4 lie together; 5 and 6 come between the scalars below, 7 joins at version 9, and
    // 8 and 9 at version 16.
    for (u32 u = 0; u < 5; ++u)
        texture(u);
    if (v <= 23)
        pad(24);
    s << r.m_uTextureAnimationHash;
    if (v <= 9)
        pad(4);
    s << r.m_uModeA;
    texture(5);
    s << r.m_fScalar0;
    colour(r.m_xColour0);
    s << r.m_fScalar1 << r.m_uModeB;
    colour(r.m_xColour1);
    colour(r.m_xColour2);
    colour(r.m_xColour3);
    s << r.m_fScalar2;
    vectors(r.m_axVectorA);
    s << r.m_fScalar3;
    // Version 13 puts this scalar between two older ones, so the fields behind it move by its
    // size.
    if (v >= 13)
        s << r.m_fScalar4;
    s << r.m_fScalar5;
    vectors(r.m_axVectorB);
    s << r.m_uBlueprintHash;
    texture(6);
    s << r.m_fScalar6;
    if (v >= 9)
    {
        s << r.m_auTextureHash[7];
        // Within this branch v is at least 9, so the test matches the rule in the texture helper.
        if (v == 9)
            pad(4);
        s << r.m_fScalar7;
    }
    if (v >= 16)
        s << r.m_auTextureHash[8] << r.m_auTextureHash[9] << r.m_fScalar8 << r.m_fScalar9 << r.m_fScalar10
          << r.m_fScalar11;
    if (v >= 18)
        s << r.m_uColourCallbackID;
    // The flags and polygon mode have three forms. From 17 they are separate fields. From 14 to 16
    // one word holds flag bit 0 moved to bit 2, with 3 in the low bits for mode 2: flags 1 and
    // mode 2 give 4 | 3 = 7. Versions 11 to 13 use single bytes, and earlier ones store neither.
    if (v >= 17)
        s << r.m_uFlags << r.m_uPolygonMode;
    else if (v >= 14)
        s << (u32)(((r.m_uFlags & 1u) << 2) | (r.m_uPolygonMode == 2 ? 3u : 0u));
    else if (v >= 11)
    {
        s << (u8)(r.m_uFlags & 1u);
        if (v >= 12)
            s << (u8)(r.m_uPolygonMode == 2) << (u8)(r.m_uPolygonMode == 2);
    }
    if (v >= 15)
    {
        s << r.m_fScalar12;
        if (v <= 26)
            pad(4);
    }
    // Versions 19 to 21 store the hash cut to 32 bits; from 22 it is written in the member's own
    // type.
    if (v >= 22)
        s << r.m_uPartialShaderHash;
    else if (v >= 19)
        s << (u32)r.m_uPartialShaderHash;
    if (v >= 20)
        s << r.m_fScalar13;
    if (v >= 21)
    {
        if (v <= 22)
            pad(16);
        colour(r.m_xColour4);
        if (v <= 24)
            pad(4);
    }
    // These two scalars joined at version 28 but stand before the colour of 23 and the scalar of
    // 26.
    if (v >= 28)
        s << r.m_fScalar14 << r.m_fScalar15;
    if (v >= 23)
        colour(r.m_xColour5);
    if (v >= 26)
        s << r.m_fScalar16;
}

// Fills a response with values derived from the seed and the field, so a misplaced read can be
// told from a right one. Scalar n holds seed + n + 0.5, so scalar 6 of seed 1 is 7.5, and texture
// slot 0 of seed 2 is 0x2001.
Kelto_MaterialResponse Talmor_LevelData_SampleMaterialResponse(u32 uSeed)
{
    Kelto_MaterialResponse r;
    const f32 f = (f32)uSeed;
    for (u32 u = 0; u < KELTO_MATERIALRESPONSE_TEXTURES; ++u)
        r.m_auTextureHash[u] = 0x1000u * uSeed + u + 1;
    r.m_xColour4 = Kelto_RGBA(f + 0.1f, f + 0.2f, f + 0.3f, f + 0.4f);
    r.m_fScalar14 = f + 14.5f;
    r.m_fScalar15 = f + 15.5f;
    r.m_fScalar6 = f + 6.5f;
    r.m_fScalar13 = f + 13.5f;
    r.m_fScalar0 = f + 0.5f;
    r.m_xColour0 = Kelto_RGBA(f + 1.1f, f + 1.2f, f + 1.3f, f + 1.4f);
    r.m_fScalar1 = f + 1.5f;
    r.m_fScalar7 = f + 7.5f;
    r.m_fScalar12 = f + 12.5f;
    r.m_fScalar8 = f + 8.5f;
    r.m_fScalar9 = f + 9.5f;
    r.m_fScalar10 = f + 10.5f;
    r.m_fScalar11 = f + 11.5f;
    r.m_uTextureAnimationHash = 0xA000u + uSeed;
    r.m_uModeA = 0xB000u + uSeed;
    // Mode 2 and flag bit 0 are what the packed forms of versions 11 to 16 test for, so the bits
    // they produce are not all zero.
    r.m_uPolygonMode = 2;
    r.m_uFlags = 1;
    r.m_uColourCallbackID = 0xC000u + uSeed;
    r.m_uModeB = 0xD000u + uSeed;
    r.m_xColour1 = Kelto_RGBA(f + 2.1f, f + 2.2f, f + 2.3f, f + 2.4f);
    r.m_xColour2 = Kelto_RGBA(f + 3.1f, f + 3.2f, f + 3.3f, f + 3.4f);
    r.m_xColour3 = Kelto_RGBA(f + 4.1f, f + 4.2f, f + 4.3f, f + 4.4f);
    r.m_fScalar2 = f + 2.5f;
    r.m_axVectorA[0] = Kelto_Vector_3(f, 1.0f, 2.0f);
    r.m_axVectorA[1] = Kelto_Vector_3(f, 3.0f, 4.0f);
    r.m_fScalar3 = f + 3.5f;
    r.m_fScalar4 = f + 4.5f;
    r.m_fScalar5 = f + 5.5f;
    r.m_axVectorB[0] = Kelto_Vector_3(f, 5.0f, 6.0f);
    r.m_axVectorB[1] = Kelto_Vector_3(f, 7.0f, 8.0f);
    r.m_uBlueprintHash = 0xE000u + uSeed;
    r.m_uPartialShaderHash = uKELTO_MRPS_HASH_BITMASK_TERMINATOR | (0xF000u + uSeed);
    r.m_xColour5 = Kelto_RGBA(f + 5.1f, f + 5.2f, f + 5.3f, f + 5.4f);
    r.m_fScalar16 = f + 16.5f;
    return r;
}

// Writes the records one after another in the chunk's version. As with materials, an iStoredCount
// other than -1 changes the count alone.
void Talmor_LevelData_WriteMaterialResponseChunk(Kelto_Chunk_Stream& s, u32 uVersion,
                                                 const std::vector<Talmor_LevelData_ResponseRecord>& axRecords,
                                                 s32 iStoredCount)
{
    s.BeginChunk(KELTO_CHUNK_ID('M', 'A', 'R', 'E'), uVersion, 0);
    s << (iStoredCount != -1 ? iStoredCount : (s32)axRecords.size());
    for (const Talmor_LevelData_ResponseRecord& x : axRecords)
        Talmor_LevelData_WriteMaterialResponseRecord(s, uVersion, x.uHash, x.xResponse, x.uField1);
    s.EndChunk();
}

// One record under an ordinary hash and one under the default hash, with seeds 1 and 2 to tell
// them apart.
std::vector<Talmor_LevelData_ResponseRecord> Talmor_LevelData_DefaultMaterialResponses()
{
    return {{0x11111111u, 0, Talmor_LevelData_SampleMaterialResponse(1)},
            {KELTO_MATERIALRESPONSE_DEFAULT_HASH, 0, Talmor_LevelData_SampleMaterialResponse(2)}};
}

// Cuts the three-waypoint graph down to two and adds the lane lists with block version 0.
Talmor_LevelData_Navigation Talmor_LevelData_LaneBlockV0Navigation()
{
    Talmor_LevelData_Navigation x = Talmor_LevelData_DefaultNavigation(21);
    x.uFlags |= Kelto_Chunk_Navigation::FLAG_NAVIGATION_LISTS;
    x.uLaneBlockVersion = 0;
    x.axWaypoints.pop_back();
    // The middle waypoint loses its link to the removed one. Its count must drop from 2 to 1 so
    // that the counts add up to the two connections kept.
    x.axWaypoints[1].ucConnections = 1;
    x.axConnections.resize(2);
    x.axConnections[1].usTarget = 0;
    return x;
}

// Writes the chunks one after another into the stream given. Navigation versions 16, 20 and 21
// between them cover all three forms of the spatial tree.
void Talmor_LevelData_WriteNavigationAndMaterials(Kelto_Chunk_Stream& s)
{
    Talmor_LevelData_WriteNavigationChunk(s, Talmor_LevelData_DefaultNavigation(16));
    Talmor_LevelData_WriteNavigationChunk(s, Talmor_LevelData_LaneBlockV0Navigation());
    Talmor_LevelData_WriteNavigationChunk(s, Talmor_LevelData_DefaultNavigation(21));
    Talmor_LevelData_WriteNavigationChunk(s, Talmor_LevelData_DefaultNavigation(20));
    for (u32 v = 0; v <= 3; ++v)
        Talmor_LevelData_WriteWaypointingSettingsChunk(s, v, 12.5f);
    {
        // A mesh part as the kind's own writer puts it.
        Kelto_Container_Mesh xMesh;
        xMesh.SetHash(Kelto_GetHashID("TestLevel2.ContainerMesh"));
        // The mesh is written to a stream of its own first, because the container chunk takes its
        // definition as finished bytes.
        Kelto_Chunk_Memory_Stream xRecord(64, true);
        xMesh.WriteToChunkStream(xRecord);
        Talmor_LevelData_WriteContainerChunk(
            s, 0x00020000u, 1, Talmor_LevelData_Bytes(xRecord));
    }
    // Runs through every material version from 0 to the newest with the same two materials, so
    // only the layout differs between these chunks.
    for (u32 v = 0; v <= KELTO_CHUNK_MATERIAL_VERSION; ++v)
        Talmor_LevelData_WriteMaterialChunk(s, v, Talmor_LevelData_DefaultMaterials());
    s.BeginChunk(KELTO_CHUNK_ID('M', 'T', 'N', 'M'), 0, 0);
    s << 2u;
    s.WriteChunkString("floor", 5);
    s.EndChunk();
    for (u32 v = KELTO_CHUNK_MATERIALRESPONSE_OLDEST_VERSION; v <= KELTO_CHUNK_MATERIALRESPONSE_VERSION; ++v)
        Talmor_LevelData_WriteMaterialResponseChunk(s, v, Talmor_LevelData_DefaultMaterialResponses());

    // For version 30 each test in the record writer goes the same way as for 28, so the layout is
    // the same and only the chunk's version differs.
    Talmor_LevelData_WriteMaterialResponseChunk(s, 30, Talmor_LevelData_DefaultMaterialResponses());
    // Stores a count of 3 over the two default materials.
    Talmor_LevelData_WriteMaterialChunk(s, KELTO_CHUNK_MATERIAL_VERSION, Talmor_LevelData_DefaultMaterials(), 3);
    // The definition is four plain bytes here, not a record made by a container type.
    Talmor_LevelData_WriteContainerChunk(s, 0x00020001u, 1, {1, 2, 3, 4});
}
