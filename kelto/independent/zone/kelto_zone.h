#ifndef KELTO_ZONE_H
#define KELTO_ZONE_H

// A named region of a level made of turned boxes, and the controller that
// owns every zone of one kind and finds the zone of a point. Both are bases:
// a system derives its own zone kind (what makes a zone active, how competing
// zones rank) and its controller, which creates zones of that kind.

#include "kelto/independent/core/maths/kelto_rotatedboundingbox.h"

class Kelto_AABB_Tree;
class Kelto_Chunk_Stream;

class Kelto_Zone
{
public:
    static const s32 s_iCHUNKVERSION = 1;
    static const u32 FLAG_DEFAULT_ZONE = 1u;

    // bNoID: the zone will be read and takes its id from the data.
    explicit Kelto_Zone(bool bNoID);
    virtual ~Kelto_Zone();
    Kelto_Zone(const Kelto_Zone&) = delete;
    Kelto_Zone& operator=(const Kelto_Zone&) = delete;

    // An inactive zone contains no point.
    virtual bool IsActive() const { return true; }
    // Ranks zones that all contain a point, when the controller asks for it.
    virtual float GetVolumePriority(s32 /*iVolumeIndex*/) const { return 0.0f; }
    virtual bool ReadFromChunkBuffer(const u8* pucBuffer, u32 uSize);
    // False when reading stopped early (an unknown version, a box count the
    // data cannot hold, the data ending inside the zone).
    virtual bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream);

    // The box that matched last is tried first.
    bool ContainsPoint(const Kelto_Vector_3& xPoint);
    bool ContainsPointInVolume(const Kelto_Vector_3& xPoint, s32 iVolumeIndex);
    // The size of the unturned box.
    float GetVolumeSize(s32 iVolumeIndex) const;

    s32 GetNumberOfVolumes() const { return m_iNumberOfVolumes; }
    u32 GetID() const { return m_uID; }
    bool IsDefaultZone() const { return (m_uFlags & FLAG_DEFAULT_ZONE) != 0; }

protected:
    void FreeVolumes();

    u32 m_uID;
    s32 m_iNumberOfVolumes;
    // A box in world coordinates turned about its own centre, as a cuboid volume.
    Kelto_RotatedBoundingBox* m_pxVolumes;
    u32 m_uFlags;
    s32 m_iCurrentVolume;

    static u32 s_uNextZoneID;
};

class Kelto_Zone_Controller
{
public:
    static const s32 KELTO_ZONE_CONTROLLER_VERSION = 1;

    Kelto_Zone_Controller();
    virtual ~Kelto_Zone_Controller();
    Kelto_Zone_Controller(const Kelto_Zone_Controller&) = delete;
    Kelto_Zone_Controller& operator=(const Kelto_Zone_Controller&) = delete;

    virtual bool ReadFromChunkBuffer(const u8* pucBuffer, u32 uSize);
    // False when reading stopped early; the zones read so far stay.
    virtual bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream);
    // A new, empty zone of the derived kind.
    virtual Kelto_Zone* CreateZone(bool bNoID) = 0;
    virtual bool CheckCurrentZoneFirst() const { return true; }
    // False: the first zone found wins; true: the highest volume priority wins,
    // the first found on a tie.
    virtual bool ChooseByPriority() const { return false; }

    void Clear();
    void Reset();

    Kelto_Zone* GetZone(s32 iIndex) const;
    Kelto_Zone* GetZoneByID(u32 uID) const;
    // The zone holding the point, else zone 0 when it is a default zone, else null.
    // Not re-entrant.
    Kelto_Zone* FindZone(const Kelto_Vector_3& xPoint);

    s32 GetNumberOfZones() const { return m_iNumberOfZones; }
    bool HasZoneTree() const { return m_pxZoneTree != nullptr; }

private:
    class LeafVisitor;

    s32 m_iNumberOfZones;
    Kelto_Zone** m_ppxZones;
    s32 m_iNumberOfLeaves;
    Kelto_AABB_Tree* m_pxZoneTree;
    s32 m_iCurrentZone;
};

#endif
