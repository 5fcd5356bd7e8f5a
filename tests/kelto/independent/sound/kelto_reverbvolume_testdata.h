/*
 * Turns plain Volume structs into chunk bytes and feeds them to the live controller, so tests go
 * through the real reader instead of setting fields by hand. Write lays down the records and
 * gathers their boxes, then builds a tree over the gathered boxes and appends it. The box list is
 * a shared static because the tree builder calls back through a plain function with no context
 * argument; two Write calls must therefore not overlap.
 */
#ifndef KELTO_REVERBVOLUME_TESTDATA_H
#define KELTO_REVERBVOLUME_TESTDATA_H

// Reverb volumes as the "RVBV" chunk stores them (the controller, each volume with its record
// version, zone and reverb fields, then the tree over every box), read into the reverb volume
// system's controller.

#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/maths/kelto_aabb_tree.h"
#include "kelto/independent/sound/kelto_reverbvolume.h"
#include "support/kelto_test_bytes.h"

namespace kelto_audio_test
{
class ReverbVolumeData
{
public:
    struct Volume
    {
        u32 uID;
        u32 uFlags;
        s32 iVersion;
        u32 uReverbHash;
        // Reaches the bytes only for records of version 1 or later; for version 0 it is left out.
        f32 fLevel;
        std::vector<Kelto_Bounding_Box> axBoxes;
    };

    static std::vector<u8> Write(const std::vector<Volume>& axVolumes)
    {
        Kelto_TestBytes x;
        x.S32(1).S32(static_cast<s32>(axVolumes.size()));
        // The static list still holds the boxes of the previous call, which would otherwise end up
        // in this tree.
        Boxes().clear();
        for (const Volume& v : axVolumes)
        {
            x.S32(v.iVersion);
            x.S32(1).U32(v.uID).S32(static_cast<s32>(v.axBoxes.size())).U32(v.uFlags);
            for (const Kelto_Bounding_Box& b : v.axBoxes)
            {
                x.F32(b.MinX).F32(b.MaxX).F32(b.MinY).F32(b.MaxY).F32(b.MinZ).F32(b.MaxZ);
                x.F32(0.0f).F32(0.0f).F32(0.0f).F32(1.0f);
                Boxes().push_back(b);
            }
            x.String("zone");
            x.U32(v.uReverbHash);
            if (v.iVersion >= 1)
                x.F32(v.fLevel);
        }
        // The count covers the boxes of all volumes together. With none, the data ends here and no
        // tree is built.
        x.S32(static_cast<s32>(Boxes().size()));
        if (Boxes().empty())
            return x.Get();
        Kelto_AABB_Tree* pxTree = Kelto_AABB_Tree::Build(static_cast<int>(Boxes().size()), &FillBoxes);
        const std::vector<u8> au = x.Get();
        // Tree nodes write themselves to a chunk stream, so the bytes so far are replayed into one
        // and the tree follows them.
        const std::vector<u8> auAll = Kelto_TestWrite([&](Kelto_Chunk_Stream& s) {
            for (u8 c : au)
                s << static_cast<unsigned char>(c);
            s << pxTree->GetRootBox();
            for (u32 u = 0; u < pxTree->GetNumberOfNodes(); ++u)
                pxTree->GetNodes()[u].WriteToChunkStream(s);
        });
        delete pxTree;
        return auAll;
    }

    // Into the system's controller.
    static bool Load(const std::vector<Volume>& axVolumes)
    {
        const std::vector<u8> au = Write(axVolumes);
        Kelto_Chunk_Memory_Stream xIn(static_cast<u32>(au.size()), static_cast<const void*>(au.data()));
        // Without a controller the result is false and nothing is read.
        Kelto_ReverbVolume_Controller* pxController = Kelto_ReverbVolume_System::GetController();
        return pxController && pxController->ReadFromChunkStream(xIn);
    }

    static Kelto_Bounding_Box Cube(const Kelto_Vector_3& xCentre, f32 fSide)
    {
        // Centre (1, 0, 0) with side 2 gives h = 1: x from 0 to 2, y and z from -1 to 1.
        const f32 h = fSide * 0.5f;
        return Kelto_Bounding_Box(xCentre.x - h, xCentre.x + h, xCentre.y - h, xCentre.y + h, xCentre.z - h,
                                  xCentre.z + h);
    }

private:
    static std::vector<Kelto_Bounding_Box>& Boxes()
    {
        static std::vector<Kelto_Bounding_Box> s_ax;
        return s_ax;
    }
    static bool FillBoxes(int iCount, Kelto_Bounding_Box* pxBoxes, Kelto_Vector_3*)
    {
        for (int i = 0; i < iCount; ++i)
            pxBoxes[i] = Boxes()[i];
        return false;
    }
};
} // namespace kelto_audio_test

#endif
