#ifndef TALMOR_LEVELDATA_GEOMETRY_H
#define TALMOR_LEVELDATA_GEOMETRY_H

// The stored forms of a level's geometry, written from plain vertices and polygons: a collision
// mesh (the bytes an environment module carries), a physics environment (the data after its
// "PHEN" chunk header) and a ragdoll body (the data after the name in a "RAGD" chunk). Each tree
// they hold is built with the engine's own builders, so the bytes are the ones the loaders expect.

#include <array>
#include <vector>

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_vector.h"

// A collision mesh of polygons over a vertex list; a fourth index of 0xFFFF makes a triangle.
struct Talmor_LevelData_CollisionMesh
{
    std::vector<Kelto_Vector_3> axVertices;
    std::vector<std::array<u16, 4>> aaPolygons;
    u16 uFlags = 0;
    s16 iMaterial = -1;
    u32 uResponse = 0;

    void AddQuad(u16 a, u16 b, u16 c, u16 d) { aaPolygons.push_back({a, b, c, d}); }
};

// The mesh in the collision-mesh record of <uVersion> (its bounding-volume tree for versions 12 and 13).
std::vector<u8> Talmor_LevelData_WriteCollisionMesh(const Talmor_LevelData_CollisionMesh& rxMesh, u32 uVersion);

// A polygon of a physics environment.
struct Talmor_LevelData_EnvironmentPolygon
{
    std::array<u32, 4> auVertex;
    u16 usFlags = 0;
    u32 uMaterial = 0;
    u8 ucFeatures = 0;
};

// A box's six faces, as quads over eight corners of its own added to the vertices, each wound to
// face out of the box as the floor faces up: a line from any side meets the face on that side.
void Talmor_LevelData_AddBoxFaces(const Kelto_Bounding_Box& rxBox, std::vector<Talmor_LevelData_EnvironmentPolygon>& raxPolygons,
                                  std::vector<Kelto_Vector_3>& raxVertices);

// The physics environment's stored form. The polygons are put in the order of the tree built over
// them, which the vector then holds.
std::vector<u8> Talmor_LevelData_WritePhysicsEnvironment(std::vector<Talmor_LevelData_EnvironmentPolygon>& raxPolygons,
                                                         const std::vector<Kelto_Vector_3>& raxVertices);

// A version-19 ragdoll body of three bones 0.3 m apart, each driven by a capsule of radius 0.08 m
// along its bone's up axis, centred half a spacing above the bone, with joints between neighbouring
// capsules where they meet.
std::vector<u8> Talmor_LevelData_WriteRagdollBody();

#endif
