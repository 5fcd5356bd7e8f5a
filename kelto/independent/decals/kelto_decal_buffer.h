#ifndef KELTO_DECAL_BUFFER_H
#define KELTO_DECAL_BUFFER_H

// The decals of one material as a render back end keeps them: a ring of decal records over a
// circular vertex store and an index list that is compacted to its start when it runs out.
// Decals leave when their material's time is up or when a new decal needs their room.

#include "kelto/independent/core/kelto_types.h"

struct Kelto_Decal_Template;
struct Kelto_Decal_Vertex;
class Kelto_Vector_3;

class Kelto_Decal_Buffer_Base
{
public:
    virtual ~Kelto_Decal_Buffer_Base() {}
};

class Kelto_Decal_Buffer : public Kelto_Decal_Buffer_Base
{
public:
    struct Record
    {
        s32 m_iFirstIndex;
        s32 m_iNumIndices;
        // Game seconds.
        float m_fCreationTime;
    };

    Kelto_Decal_Buffer(const Kelto_Decal_Template* pxTemplate, u32 uVerticesPerDecal, Kelto_Decal_Buffer* pxNext);
    // Destroys the rest of the list too.
    ~Kelto_Decal_Buffer() override;
    Kelto_Decal_Buffer(const Kelto_Decal_Buffer&) = delete;
    Kelto_Decal_Buffer& operator=(const Kelto_Decal_Buffer&) = delete;

    // A decal of n strip vertices at the vertex write position; false when it cannot fit.
    bool AddDecal(u32 uNumVertices);
    void Update();
    void RemoveOldest();
    Kelto_Decal_Buffer* FindForMaterial(s32 iMaterialSlot);
    static void ComputeTangentFrame(const Kelto_Decal_Vertex* axVertices, Kelto_Vector_3& rxBinormal, Kelto_Vector_3& rxTangent,
                                    Kelto_Vector_3& rxNormal);

    const Record& GetRecord(u32 uSlot) const { return m_pxRecords[uSlot]; }
    const u16* GetIndices() const { return m_puIndices; }

    u32 m_uCapacity;
    s32 m_iMaterialSlot;
    // Advanced by the back end as it writes vertices.
    u32 m_uVertexWritePosition;
    u32 m_uVertexCapacity;
    u32 m_uVerticesInUse;
    u32 m_uIndexCapacity;
    u16* m_puIndices;
    u32 m_uOldest;
    u32 m_uNumDecals;
    u32 m_uTrianglesInUse;
    Kelto_Decal_Buffer* m_pxNext;
    Record* m_pxRecords;

private:
    // The first index of a new decal, or -1 when it does not fit even an empty ring.
    s32 Allocate(u32 uNumVertices, u32 uNumIndices);
    void Commit(s32 iFirst, u32 uNumVertices, u32 uNumIndices);
    u32 GetEnd() const;
    void Compact();
};

#endif
