#ifndef TALMOR_LEVELDATA_NAVIGATION_MATERIALS_H
#define TALMOR_LEVELDATA_NAVIGATION_MATERIALS_H

// Writers of the navigation, waypointing-settings, container, material and material-response
// chunks in the forms their readers take, for the generated levels, the tests and the fuzz
// seeds; and the block of such chunks a damaged level carries.

#include <utility>
#include <vector>

#include "kelto/independent/ai/kelto_ai_lofdata.h"
#include "kelto/independent/ai/kelto_ai_navigation_system.h"
#include "kelto/independent/chunksystem/kelto_chunk_container.h"
#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/entity/container/kelto_container.h"
#include "kelto/independent/chunksystem/kelto_chunk_material.h"
#include "kelto/independent/chunksystem/kelto_chunk_materialresponse.h"
#include "kelto/independent/chunksystem/kelto_chunk_navigation.h"
#include "kelto/independent/chunksystem/kelto_chunk_stream.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_lbaabb_tree.h"
#include "kelto/independent/core/maths/kelto_staticbvh.h"

struct Talmor_LevelData_Waypoint
{
    Kelto_Vector_3 xPosition;
    f32 fRadius = 1.0f;
    u8 ucConnections = 0;
    u16 usGroup = 0;
    u16 usFlags = 0;
    u8 ucNormalIndex = 0;
};

struct Talmor_LevelData_Connection
{
    u16 usTarget = 0;
    u16 usFlags = 0;
    f32 fLength = 1.0f;
};

struct Talmor_LevelData_Navigation
{
    u32 uVersion = Kelto_Chunk_Navigation::NEWEST_VERSION;
    u32 uFlags = 0;
    std::vector<Talmor_LevelData_Waypoint> axWaypoints;
    std::vector<Talmor_LevelData_Connection> axConnections;
    // Written in place of the real counts when not 0xFFFFFFFF.
    u32 uStoredWaypoints = 0xFFFFFFFFu;
    u32 uStoredConnections = 0xFFFFFFFFu;
    u32 uToolsRecords = 0;
    u32 uToolsValues = 0;
    u32 uUserWaypoints = 0;
    u32 uEightByteRecords = 0;
    u32 uTwentyFourByteRecords = 0;
    bool bLineOfFire = true;
    u32 uLineOfFireEntries = 1;
    // When not empty, the line-of-fire records in place of uLineOfFireEntries' filler.
    std::vector<Kelto_AI_LOFData::Record> axLineOfFireRecords;
    u32 uLookupEntries = 1;
    s32 iStoredLookupEntries = -1;
    // Version 21: written in place of the tree's node count when not 0xFFFFFFFF.
    u32 uStoredTreeNodes = 0xFFFFFFFFu;
    // Flag bit 3: the lane block's version, then lane point 7, lane link 3 between it and
    // itself shaped by three points, and lane structure 5.
    u32 uLaneBlockVersion = 1;
    // When not empty, the lookup's entries in place of uLookupEntries' (each a waypoint id and
    // the GUIDs of the game-scene nodes standing on it).
    std::vector<std::pair<u16, std::vector<u32>>> axLookupEntries;
};

// The spline of the lanes' link.
static const Kelto_Vector_3 TALMOR_LEVELDATA_LANE_SHAPE[3] = {
    Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Vector_3(2.0f, 0.0f, 1.0f), Kelto_Vector_3(4.0f, 0.0f, 0.0f)};

// Three waypoints in a row, each joined to its neighbours, with every optional block the
// version and flags allow (except the navigation system's own lists).
Talmor_LevelData_Navigation Talmor_LevelData_DefaultNavigation(u32 uVersion);

// The floor's graph: a grid of 5 by 5 waypoints 4 m apart from -8 to 8 on x and z (where the
// start points and the AI actors stand), radius 3 m, facing up (normal table entry 252), each
// joined to its neighbours along x and z. Version 20, so the server builds its tree. It carries
// every optional block: one user-defined waypoint, the lanes, line-of-fire data for every
// waypoint and a game-scene lookup in which waypoint 0 has no node and waypoint 22 (at
// (0, 0, 8)) holds the game-scene node uGameSceneNode. Rows of five more behind it (towards -z,
// 4 m apart) reach farther back: they follow the grid's own waypoints in the file, so that those
// keep their numbers.
static const u32 TALMOR_LEVELDATA_GRID_WAYPOINTS = 25;
static const u32 TALMOR_LEVELDATA_GRID_CONNECTIONS = 80;
Talmor_LevelData_Navigation Talmor_LevelData_GridNavigation(u32 uGameSceneNode, int iRowsBehind = 0);

namespace talmor_leveldata_detail
{
class WaypointBoxes : public Kelto_StaticBVH_ItemSource
{
public:
    explicit WaypointBoxes(const std::vector<Talmor_LevelData_Waypoint>& ax) : m_ax(ax) {}
    u32 GetNumberOfItems() const override { return (u32)m_ax.size(); }
    void GetItemBoundingBox(u32 uIndex, Kelto_Bounding_Box& xOut) const override
    {
        const Kelto_Vector_3& p = m_ax[uIndex].xPosition;
        const f32 r = m_ax[uIndex].fRadius;
        xOut = Kelto_Bounding_Box();
        xOut.Enclose(Kelto_Vector_3(p.x - r, p.y - r, p.z - r));
        xOut.Enclose(Kelto_Vector_3(p.x + r, p.y + r, p.z + r));
    }

private:
    const std::vector<Talmor_LevelData_Waypoint>& m_ax;
};
} // namespace talmor_leveldata_detail

void Talmor_LevelData_WriteNavigationChunk(Kelto_Chunk_Stream& s, const Talmor_LevelData_Navigation& x);

// A "WPSG" chunk whose kept value (the second float) is fDistance.
void Talmor_LevelData_WriteWaypointingSettingsChunk(Kelto_Chunk_Stream& s, u32 uVersion, f32 fDistance);

// A "CONA" chunk: the version word, the classification and the definition's bytes.
void Talmor_LevelData_WriteContainerChunk(Kelto_Chunk_Stream& s, u32 uVersionWord, u32 uClassification,
                                          const std::vector<u8>& aucDefinition);

// An "MTRL" chunk of these materials (texture words as original texture indices), in the
// version's layout; iStoredCount in place of the count when not -1.
void Talmor_LevelData_WriteMaterialChunk(Kelto_Chunk_Stream& s, u32 uVersion,
                                         const std::vector<Kelto_Material>& axMaterials, s32 iStoredCount = -1);

std::vector<Kelto_Material> Talmor_LevelData_DefaultMaterials();

// One "MARE" record: the material hash, then the body in the version's layout, field 1 (the
// index, or the link in version 29) as given. The member values of the response are written;
// padding is 0xA5 bytes.
void Talmor_LevelData_WriteMaterialResponseRecord(Kelto_Chunk_Stream& s, u32 v, u32 uHash,
                                                  const Kelto_MaterialResponse& r, u32 uField1);

// A response whose every member differs from its default.
Kelto_MaterialResponse Talmor_LevelData_SampleMaterialResponse(u32 uSeed);

// A "MARE" chunk of two records (field 1 of both 0: indices from the base, or the running
// index), or of the given records.
struct Talmor_LevelData_ResponseRecord
{
    u32 uHash;
    u32 uField1;
    Kelto_MaterialResponse xResponse;
};

void Talmor_LevelData_WriteMaterialResponseChunk(Kelto_Chunk_Stream& s, u32 uVersion,
                                                 const std::vector<Talmor_LevelData_ResponseRecord>& axRecords,
                                                 s32 iStoredCount = -1);

std::vector<Talmor_LevelData_ResponseRecord> Talmor_LevelData_DefaultMaterialResponses();

// A graph of two waypoints whose lane block is of version 0, which the reader refuses.
Talmor_LevelData_Navigation Talmor_LevelData_LaneBlockV0Navigation();

// The level's navigation, waypointing settings, container, material and material-response
// chunks: a navigation chunk of version 16 (refused), one whose lane block is of version 0
// (refused), one of version 21 (kept) and a second
// graph of version 20 (refused: a level has one), every other type once per version its
// reader loads, then one damaged chunk per other reader (material responses of version 30, a
// material count beyond its chunk, a container of chunk format version 1), each reported once
// while the load goes on. The older navigation versions have levels of their own.
void Talmor_LevelData_WriteNavigationAndMaterials(Kelto_Chunk_Stream& s);

#endif
