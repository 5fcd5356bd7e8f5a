// Volume groups and zone controllers read from arbitrary bytes; the first byte chooses:
// 0: a volume group, asked every query (with its tree when one was kept), then written
//    and read back (must read back the same, whatever part of it loaded);
// 1: a zone controller of a zone kind with priorities, asked for the zone of points in
//    and around every zone box, by first hit and by priority.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "kelto/independent/core/maths/kelto_aabb_tree.h"
#include "kelto/independent/core/maths/kelto_lbaabb_tree.h"
#include "kelto/independent/core/maths/kelto_obb.h"
#include "kelto/independent/volume/kelto_volumegroup.h"
#include "kelto/independent/zone/kelto_zone.h"

namespace
{

// Slot count of the group being queried, set by AskGroup before its first query. ContainsPoint
// takes a plain function pointer with no context argument, so OnVolume has to find its bound here.
u32 g_uSlots = 0;

// Called back with the slot of a volume. With four slots, 0 to 3 pass and 4 stops the run; for an
// empty group every call traps.
void OnVolume(u32 uIndex)
{
    if (uIndex >= g_uSlots)
        __builtin_trap();
}

// Puts each kind of query to the group at four points. The answers are dropped, because any answer
// is allowed for arbitrary volumes; what counts is that each query returns and that the callback
// gets valid slots. UseGroup runs it on the group as loaded and again on the copy.
void AskGroup(const Kelto_VolumeGroup& xGroup)
{
    g_uSlots = xGroup.GetNumberOfVolumes();
    Kelto_Bounding_Box xAll;
    xGroup.GetBoundingBox(xAll);
    // Two points are fixed and two come from the group's own box, so some queries land near the
    // volumes however far out the input placed them.
    const Kelto_Vector_3 axPoints[] = {Kelto_Vector_3(0.0f, 0.0f, 0.0f), xAll.GetCentre(), xAll.GetMin(),
                                       Kelto_Vector_3(1.5f, -0.5f, 0.25f)};
    Kelto_Matrix_3x3 m;
    // The squares add up to about 0.999 (0.04 + 0.09 + 0.01 + 0.859), so this is close to a pure
    // rotation, and about a slanted axis, so the oriented box lines up with no world axis.
    Kelto_Quat(0.2f, 0.3f, 0.1f, 0.927f).ToMatrix(m);
    for (const Kelto_Vector_3& p : axPoints)
    {
        xGroup.ContainsPoint(p);
        xGroup.ContainsPoint(p, &OnVolume);
        const Kelto_Bounding_Box xBox(p.x - 1.0f, p.x + 1.0f, p.y - 0.5f, p.y + 0.5f, p.z - 2.0f, p.z + 2.0f);
        xGroup.IntersectsBoundingBox(xBox);
        xGroup.IntersectsOBB(Kelto_OBB(Kelto_AVector3(1.0f, 0.5f, 2.0f), Kelto_AVector3(p), Kelto_AMatrix3x3(m)));
        float fRadius = 1.5f;
        xGroup.IntersectsSphere(p, fRadius);
        // A radius of zero shrinks the sphere to a point.
        fRadius = 0.0f;
        xGroup.IntersectsSphere(p, fRadius);
        float fDistance = 0.0f;
        bool bInside = false;
        Kelto_Vector_3 xHit, xNormal;
        // The first ray asks for all four results. The second passes null for each, so the group
        // must treat every one as optional; its direction also has unit length (0.36 + 0.64 = 1)
        // but no z part.
        xGroup.IntersectsRay(p, Kelto_Vector_3(0.0f, 0.0f, 1.0f), &fDistance, &xHit, &bInside, &xNormal);
        xGroup.IntersectsRay(p, Kelto_Vector_3(0.6f, -0.8f, 0.0f), nullptr, nullptr, nullptr, nullptr);
        xGroup.GetSignedDistance(p);
    }
}

void UseGroup(const uint8_t* pucData, size_t uSize)
{
    Kelto_VolumeGroup xGroup;
    kelto_fuzz::ReadInChunk(pucData, uSize, [&](Kelto_Chunk_Stream& s) { xGroup.Read(s); });
    // A binary tree with one leaf per slot has one inner node fewer than it has leaves: four slots
    // need three nodes. A tree kept with any other count does not fit its group.
    if (xGroup.HasVolumeTree() && xGroup.GetVolumeTree()->GetNumberOfNodes() + 1 != xGroup.GetNumberOfVolumes())
        __builtin_trap();
    AskGroup(xGroup);
    const std::vector<u8> aucWritten = kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) { xGroup.Write(s, false); });
    Kelto_VolumeGroup xReread;
    // Arbitrary bytes may be refused, so the first read drops its result; the group's own output
    // should load, so here the result goes to the helper.
    kelto_fuzz::RequireEqualRewrite(
        aucWritten, [&](Kelto_Chunk_Stream& s) { return xReread.Read(s); },
        [&](Kelto_Chunk_Stream& s) { xReread.Write(s, false); });
    AskGroup(xReread);
}

// Gives every volume a priority and opens the zone's box array to UseZones.
class FuzzZone : public Kelto_Zone
{
public:
    explicit FuzzZone(bool bNoID) : Kelto_Zone(bNoID) {}
    float GetVolumePriority(s32 iVolumeIndex) const override
    {
        if (iVolumeIndex < 0 || iVolumeIndex >= GetNumberOfVolumes())
            __builtin_trap();
        // Cycles through 0, 1 and 2, so searches meet both ties and differences. In zone 5 volume
        // 0 gets 2 and volume 1 gets 0, which ties with volume 0 of zone 6.
        return static_cast<float>((GetID() + static_cast<u32>(iVolumeIndex)) % 3);
    }
    // Does not check the index; the caller keeps it below GetNumberOfVolumes.
    const Kelto_RotatedBoundingBox& GetBox(s32 i) const { return m_pxVolumes[i]; }
};

// Zones made through CreateZone are FuzzZone objects, which the static_cast in UseZones relies on.
class FuzzController : public Kelto_Zone_Controller
{
public:
    Kelto_Zone* CreateZone(bool bNoID) override { return new FuzzZone(bNoID); }
    bool ChooseByPriority() const override { return m_bByPriority; }
    // Switched after loading, so the same zones are searched both ways.
    bool m_bByPriority = false;
};

void UseZones(const uint8_t* pucData, size_t uSize)
{
    FuzzController xController;
    kelto_fuzz::ReadInChunk(pucData, uSize, [&](Kelto_Chunk_Stream& s) { xController.ReadFromChunkStream(s); });
    // Bounds the work for one input. Each box costs two queries and the count runs on across both
    // modes, so at most 2048 box visits are made in all.
    u32 uQueries = 0;
    for (int iMode = 0; iMode < 2; ++iMode)
    {
        xController.m_bByPriority = iMode == 1;
        xController.FindZone(Kelto_Vector_3(0.0f, 0.0f, 0.0f));
        for (s32 z = 0; z < xController.GetNumberOfZones() && uQueries < 4096; ++z)
        {
            const FuzzZone* pxZone = static_cast<const FuzzZone*>(xController.GetZone(z));
            // A null zone fails the loop condition and is passed over.
            for (s32 b = 0; pxZone && b < pxZone->GetNumberOfVolumes() && uQueries < 4096; ++b, uQueries += 2)
            {
                const Kelto_Bounding_Box& xBox = pxZone->GetBox(b).m_xBox;
                xController.FindZone(xBox.GetCentre());
                xController.FindZone(xBox.GetMax());
            }
        }
    }
}

// Puts back the choosing byte that LLVMFuzzerTestOneInput strips, so a seed takes the same path as
// any other input.
std::vector<u8> WithKind(u8 ucKind, const std::vector<u8>& auc)
{
    std::vector<u8> aucOut = {ucKind};
    aucOut.insert(aucOut.end(), auc.begin(), auc.end());
    return aucOut;
}

// Serves both the tree builder and the zone seed, so the tree and the written zones describe the
// same boxes. Along x they span 0 to 3, 2 to 5 and 4 to 7, so neighbours overlap by one unit. The
// centres are left unfilled.
bool FillZoneBoxes(int iNumObjs, Kelto_Bounding_Box* pxBoxes, Kelto_Vector_3*)
{
    for (int i = 0; i < iNumObjs; ++i)
        pxBoxes[i] = Kelto_Bounding_Box((float)i * 2.0f, (float)i * 2.0f + 3.0f, 0.0f, 2.0f, -1.0f, 1.0f);
    return false;
}

void WriteSeeds()
{
    // A group of every shape and an empty slot, with its tree (leaf i is slot i).
    Kelto_Volume* apxVolumes[4] = {
        new Kelto_Volume_Cuboid(Kelto_Bounding_Box(-1.0f, 1.0f, -1.0f, 1.0f, -1.0f, 1.0f), Kelto_Quat(0, 0, 0, 1)),
        new Kelto_Volume_Sphere, nullptr,
        new Kelto_Volume_Cylinder(Kelto_Vector_3(3.0f, 2.0f, 0.0f), Kelto_Quat(0.0f, 0.0f, 0.3826834f, 0.9238795f),
                                  0.5f, 2.0f)};
    apxVolumes[1]->SetPosition(Kelto_Vector_3(0.0f, 3.0f, 0.0f));
    Kelto_Bounding_Box axBoxes[4];
    Kelto_Vector_3 axCentres[4];
    for (int i = 0; i < 4; ++i)
    {
        // The empty slot has no volume to give a box, so it keeps this one, made from the point
        // (2, 0, 0); the builder needs an entry for all four.
        axBoxes[i] = Kelto_Bounding_Box(Kelto_Vector_3((float)i, 0.0f, 0.0f));
        if (apxVolumes[i])
            apxVolumes[i]->GetBoundingBox(axBoxes[i]);
        axCentres[i] = axBoxes[i].GetCentre();
    }
    Kelto_LBAABB_Tree xBuilder(4, axBoxes, axCentres);
    const std::vector<u8> aucGroup = kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) {
        s << 1u << 1u << 4u;
        for (u32 u = 0; u < 4; ++u)
        {
            // Slots are written in the order of the builder's leaf table, not of apxVolumes. If
            // the table began with 2, the empty slot would be written first.
            const Kelto_Volume* pxVolume = apxVolumes[xBuilder.GetLeafTable()[u]];
            // An empty slot is a kind of 0 with no body after it.
            s << (int)(pxVolume ? pxVolume->GetClassification() : 0);
            if (pxVolume)
                pxVolume->Write(s);
        }
        xBuilder.GetRunTimeTree()->WriteToChunkStream(s, Kelto_Vector_3(0.0f, 0.0f, 0.0f));
    });
    kelto_fuzz::WriteSeed("volumegroup_tree", WithKind(0, aucGroup));
    kelto_fuzz::WriteSeed("volumegroup_v0", WithKind(0, kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) {
                                                  s << 0u << 2u << 1;
                                                  apxVolumes[0]->Write(s);
                                                  s << 3;
                                                  apxVolumes[3]->Write(s);
                                              })));
    // Both group seeds use these volumes, so they go only now. Deleting the null entry does
    // nothing.
    for (Kelto_Volume* pxVolume : apxVolumes)
        delete pxVolume;

    // Two zones of two and one boxes, the first a default zone, with their tree.
    Kelto_AABB_Tree* pxTree = Kelto_AABB_Tree::Build(3, &FillZoneBoxes);
    if (!pxTree)
        return;
    const std::vector<u8> aucZones = kelto_fuzz::Write([&](Kelto_Chunk_Stream& s) {
        s << 1 << 2;
        Kelto_Bounding_Box axZoneBoxes[3];
        FillZoneBoxes(3, axZoneBoxes, nullptr);
        // Runs on across the zones: zone 0 takes boxes 0 and 1, zone 1 takes box 2, matching the
        // numbering the tree was built with.
        int iBox = 0;
        for (int z = 0; z < 2; ++z)
        {
            const int iBoxes = z == 0 ? 2 : 1;
            s << 1 << (unsigned int)(5 + z) << iBoxes << (unsigned int)(z == 0 ? 1 : 0);
            for (int b = 0; b < iBoxes; ++b, ++iBox)
                s << axZoneBoxes[iBox] << Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
            s.WriteChunkString("zone", 4);
        }
        s << 3 << pxTree->GetRootBox();
        for (u32 u = 0; u < pxTree->GetNumberOfNodes(); ++u)
            pxTree->GetNodes()[u].WriteToChunkStream(s);
    });
    delete pxTree;
    kelto_fuzz::WriteSeed("zonecontroller", WithKind(1, aucZones));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    kelto_fuzz::StartTarget(&WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pucData, size_t uSize)
{
    // The size test must come first, since the choosing byte is read next. An input of one byte is
    // allowed and hands the reader zero bytes.
    if (uSize < 1 || uSize > kelto_fuzz::MAX_INPUT_BYTES)
        return 0;
    if (pucData[0] % 2 == 0)
        UseGroup(pucData + 1, uSize - 1);
    else
        UseZones(pucData + 1, uSize - 1);
    return 0;
}
