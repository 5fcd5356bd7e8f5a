#ifndef TALMOR_SERVERENTITY_GHOSTIMAGE_H
#define TALMOR_SERVERENTITY_GHOSTIMAGE_H

// A player's ghost image: where the enemies last knew the player to be. The
// player's actor HUD handler owns it, moves it and shows or hides it; the server
// half is only a replicated record (visible flag, owner, position, orientation)
// that is sent when its visibility changes or when a machine asks for it, never
// per frame, and with it whatever position and orientation it then holds.

#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/entity/kelto_entity_server.h"

template <class T> class Kelto_HashedList;
class Kelto_Matrix_3x3;

static const u16 TALMOR_ENTITYCLASS_GHOSTIMAGE = 32785;

// The ghost's client update (36 bytes, sent guaranteed).
struct Talmor_Msg_GhostImage_ClientUpdate
{
    static const u32 SIZE = 36;
    u8 m_bIsVisible = 0;
    u32 m_uOwnerGuid = KELTO_GUID_UNREGISTERED;
    Kelto_Quat m_xOrientation = Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f);
    Kelto_Vector_3 m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);

    void Write(Kelto_Message& rxMessage) const;
    bool Read(const Kelto_Message& rxMessage);
    static bool RegisterFields(u16 usMessageID, u16 usEntityClassification);
};

class Talmor_ServerEntity_GhostImage : public Kelto_Entity_Server
{
public:
    Talmor_ServerEntity_GhostImage(u16 usClassification, u32 uGuid);
    ~Talmor_ServerEntity_GhostImage() override;

    static Kelto_Entity_Server* Create(u32 uGuid);
    static Talmor_ServerEntity_GhostImage* CreateWithTransform(u32 uGuid, const Kelto_Vector_3& xPosition,
                                                               const Kelto_Matrix_3x3& xOrientation, u32 uOwnerGuid);
    static Kelto_HashedList<Talmor_ServerEntity_GhostImage>& GetList();
    static Talmor_ServerEntity_GhostImage* FindByGUID(u32 uGuid);

    bool HandleMessage(Kelto_Message* pxMessage) override;
    // Clients make their ghost from its first client update.
    bool HasClientCreateMessage() override { return false; }
    void SendClientUpdate() override;

    void FillUpdateData(Talmor_Msg_GhostImage_ClientUpdate& rxData) const;
    // Sends the update at once when the value changes; nothing otherwise.
    void SetVisible(bool bVisible);
    bool IsVisible() const { return m_bIsVisible; }
    void SetPosition(const Kelto_Vector_3& xPosition) { m_xPosition = xPosition; }
    void SetOrientation(const Kelto_Quat& xOrientation) { m_xOrientation = xOrientation; }
    void SetOwner(u32 uOwnerGuid) { m_uOwnerGuid = uOwnerGuid; }
    u32 GetOwner() const { return m_uOwnerGuid; }
    const Kelto_Vector_3& GetGhostPosition() const { return m_xPosition; }
    const Kelto_Quat& GetGhostOrientation() const { return m_xOrientation; }

private:
    u32 m_uOwnerGuid;
    bool m_bIsVisible;
    Kelto_Vector_3 m_xPosition;
    Kelto_Quat m_xOrientation;
};

#endif
