#ifndef KELTO_CLIENTENTITY_OBJECTIVEMARKER_H
#define KELTO_CLIENTENTITY_OBJECTIVEMARKER_H

// The client half of an objective marker, on every machine that runs client
// entities: made from the server's create message, hidden for its whole life,
// it follows the physical object it is attached to and answers whether a point
// lies in its volumes, for the client objectives choosing a breadcrumb.

#include "kelto/independent/entity/kelto_entity_renderable.h"

template <class T> class Kelto_HashedList;
class Kelto_Chunk_Stream;
class Kelto_VolumeGroup;

class Kelto_ClientEntity_ObjectiveMarker : public Kelto_Entity_Renderable
{
public:
    // Places an attached marker each frame in place of the marker's own placement (null: none).
    typedef void (*PositionHook)(Kelto_ClientEntity_ObjectiveMarker& rxMarker);

    explicit Kelto_ClientEntity_ObjectiveMarker(u16 usClassification);
    ~Kelto_ClientEntity_ObjectiveMarker() override;

    static Kelto_Entity_Client* CreateFromCreateMessage(Kelto_Message* pxMessage);
    static Kelto_HashedList<Kelto_ClientEntity_ObjectiveMarker>& GetList();
    static Kelto_ClientEntity_ObjectiveMarker* FindByGUID(u32 uGuid);
    static void SetPositionHook(PositionHook pfnHook);
    static PositionHook GetPositionHook();

    bool HandleMessage(Kelto_Message* pxMessage) override;
    void Update() override;
    void Render() override;

    virtual void ReadClientCreateData(Kelto_Chunk_Stream& xStream, f32 fMessageTime);
    virtual void OnCreated();

    void SetAttachedEntity(u32 uGuid);
    void SetPosition(const Kelto_Vector_3& xPosition);
    void SetMarkerValue(f32 fValue) { m_fMarkerValue = fValue; }
    bool HasVolumes() const;
    bool ContainsPoint(const Kelto_Vector_3& xPoint) const;

    u32 GetAttachedEntityGuid() const { return m_uAttachedEntityGuid; }
    f32 GetMarkerValue() const { return m_fMarkerValue; }
    bool IsCreated() const { return m_bCreated; }
    const Kelto_VolumeGroup* GetVolumeGroup() const { return m_pxVolumeGroup; }

private:
    u32 m_uAttachedEntityGuid;
    f32 m_fMarkerValue;
    bool m_bCreated;
    Kelto_VolumeGroup* m_pxVolumeGroup;
};

#endif
