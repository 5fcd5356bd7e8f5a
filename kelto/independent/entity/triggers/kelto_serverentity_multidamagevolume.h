#ifndef KELTO_SERVERENTITY_MULTIDAMAGEVOLUME_H
#define KELTO_SERVERENTITY_MULTIDAMAGEVOLUME_H

// An area of several volumes that hurts what is inside it while it is active. This class
// owns the area, its persistence, its attachment to a moving parent object and its debug
// drawing; the game's subclass gives the damage bits their meaning and applies the damage.

#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/entity/triggers/kelto_serverentity_activatable.h"

class Kelto_Bounding_Box;
class Kelto_VolumeGroup;

class Kelto_ServerEntity_MultiDamageVolume : public Kelto_ServerEntity_Activatable
{
public:
    struct ChunkData
    {
        static const s32 CURRENT_VERSION = 2;
    };
    enum VolumeFlags : u32
    {
        VOLUME_FLAG_FOLLOW_PARENT_ROTATION = 16,
    };
    static const u32 uDEBUG_COLOUR = 0xFFFF0000;

    Kelto_ServerEntity_MultiDamageVolume(u16 usClassification, u32 uGuid);
    // A damage area made at run time: one cuboid of the box, with a new GUID.
    Kelto_ServerEntity_MultiDamageVolume(u16 usClassification, const Kelto_Bounding_Box& xBox, bool bInitiallyActive);
    ~Kelto_ServerEntity_MultiDamageVolume() override;

    void Update() override;
    void RenderDebugInfo() override;
    void ReadFromChunkStream(Kelto_Chunk_Stream& xStream) override;
    void WriteToChunkStream(Kelto_Chunk_Stream& xStream) override;
    void SendClientUpdate() override {}
    virtual void ApplyDamage() {}

    bool ContainsPoint(const Kelto_Vector_3& xPoint) const;
    Kelto_VolumeGroup& GetVolumeGroup() { return *m_pxVolumeGroup; }
    s32 GetDamageBits() const { return m_iDamageBits; }
    f32 GetDamageAmount() const { return m_fDamageAmount; }
    u32 GetVolumeFlags() const { return m_uVolumeFlags; }
    void SetVolumeFlags(u32 uFlags) { m_uVolumeFlags = uFlags; }
    u32 GetParent() const { return m_uParent; }
    void SetParent(u32 uParent) { m_uParent = uParent; }
    const Kelto_Vector_3& GetParentPosition() const { return m_xParentPosition; }
    const Kelto_Quat& GetParentOrientation() const { return m_xParentOrientation; }

    static void DoRenderDebugInfo();
    static Kelto_HashedList<Kelto_ServerEntity_MultiDamageVolume>& GetList();

protected:
    s32 m_iDamageBits;
    Kelto_VolumeGroup* m_pxVolumeGroup;
    f32 m_fDamageAmount;
    u32 m_uVolumeFlags;
    u32 m_uParent;
    Kelto_Vector_3 m_xParentPosition;
    Kelto_Quat m_xParentOrientation;

private:
    void FollowParent();
};

#endif
