#ifndef KELTO_CLIENTENTITY_CAMERAVOLUME_H
#define KELTO_CLIENTENTITY_CAMERAVOLUME_H

// The client half of a camera volume: a region in which a camera takes
// particular settings (the game's subclass adds them), limited to one player
// or not, with a priority that decides between overlapping volumes. Every
// camera volume of the machine is registered, so a camera can ask which one
// holds it.

#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/entity/triggers/kelto_cliententity_activatable.h"

class Kelto_VolumeGroup;

// The older form of a camera volume's region, read only to convert old chunks:
// rotated boxes and a priority.
class Kelto_CameraMultiVolume
{
public:
    static const s32 iCHUNK_VERSION = 2;
    static const u32 BOX_BYTES = 40;
    struct Box
    {
        Kelto_Bounding_Box m_xBox;
        Kelto_Quat m_xRotation;
    };

    Kelto_CameraMultiVolume();
    virtual ~Kelto_CameraMultiVolume();
    Kelto_CameraMultiVolume(const Kelto_CameraMultiVolume&) = delete;
    Kelto_CameraMultiVolume& operator=(const Kelto_CameraMultiVolume&) = delete;

    // False when the block could not be read whole (an unknown version, a box count the data cannot hold).
    virtual bool ReadFromChunkStream(Kelto_Chunk_Stream& xStream);
    virtual void WriteToChunkStream(Kelto_Chunk_Stream& xStream);

    s32 GetNumBoxes() const { return m_iNumBoxes; }
    const Box& GetBox(s32 iIndex) const { return m_pxBoxes[iIndex]; }
    s32 GetPriority() const { return m_iPriority; }
    // Empties the group, then adds a cuboid for every box, in order.
    void ConvertTo(Kelto_VolumeGroup& rxGroup) const;

private:
    void FreeBoxes();

    s32 m_iNumBoxes;
    Box* m_pxBoxes;
    s32 m_iPriority;
};

class Kelto_ClientEntity_CameraVolume : public Kelto_ClientEntity_Activatable
{
public:
    static const s32 s_iCurrentChunkVersion = 1;
    static const s32 DEFAULT_PRIORITY = 50;

    Kelto_ClientEntity_CameraVolume(u16 usClassification, u32 uGuid, bool bMostDerived);
    ~Kelto_ClientEntity_CameraVolume() override;

    static Kelto_HashedList<Kelto_ClientEntity_CameraVolume>& GetList();
    // Null when no volume of the GUID is registered or it is marked for destruction.
    static Kelto_ClientEntity_CameraVolume* FindByGUID(u32 uGuid);
    // The volume that applies at the point for the player: the highest priority wins, the
    // current volume keeps its place against equals, then registry order decides.
    static Kelto_ClientEntity_CameraVolume* FindCameraVolume(const Kelto_Vector_3& xPoint, u32 uCurrentVolumeGuid,
                                                             u32 uPlayerGuid);
    // Reads the volume part after the version word and the activatable part: a multi-volume block
    // (version 0) or a volume group and a priority (version 1).
    static bool ReadVolumePart(Kelto_Chunk_Stream& xStream, s32 iVersion, Kelto_VolumeGroup& rxGroup, s32& riPriority);

    virtual void SetPlayerGuid(u32 uGuid) { m_uPlayerGuid = uGuid; }
    virtual u32 GetPlayerGuid() { return m_uPlayerGuid; }
    virtual bool CheckPoint(const Kelto_Vector_3& xPoint, s32& riBestPriority, u32 uPlayerGuid);

    void Update() override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;

    Kelto_VolumeGroup& GetVolumeGroup() { return *m_pxVolumeGroup; }
    s32 GetPriority() const { return m_iPriority; }
    void SetPriority(s32 iPriority) { m_iPriority = iPriority; }

private:
    Kelto_VolumeGroup* m_pxVolumeGroup;
    u32 m_uPlayerGuid;
    s32 m_iPriority;
};

#endif
