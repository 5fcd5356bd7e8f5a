#ifndef TALMOR_CLIENTENTITY_TRAP_H
#define TALMOR_CLIENTENTITY_TRAP_H

// The client half of the traps and trip mines, on every machine that runs client
// entities (the dedicated server included): made from the server's create
// message, it shows the trap and its wire, plays the surface effect where it
// rests and the explosion when the server destroys it exploded, and remembers
// whose player destroyed it for the kill feed.

#include "kelto/independent/core/kelto_hashedlist.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "project/talmor/game/independent/entity/physicalobject/talmor_cliententity_physicalobject.h"

class Kelto_Blueprint;

// What the client traps show through the effect, shake, line-of-sight and animation systems: by
// default those systems themselves, unless a test puts its own in their place. The wire's hold on
// its anchor and the drawing of the animations only draw, and this server draws nothing; the
// animations still place their markers and play their sounds. Handle 0 is none.
class Talmor_ClientTrap_Presentation
{
public:
    virtual ~Talmor_ClientTrap_Presentation() {}
    // A particle effect made by uCreatorGuid; its owner object carries fOwnerValue.
    virtual s32 CreateEffect(u32 uEffect, const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation,
                             u32 uFlags, u32 uCreatorGuid, f32 fOwnerValue) = 0;
    virtual void ReleaseEffect(s32 iHandle) = 0;
    virtual void StartShake(u32 uShake, u32 uGuid) = 0;
    // The static world along the ray; false without a hit. ruMaterialLink: the object the hit
    // material's response links to, 0 when the hit has no material or the response no link.
    virtual bool QueryWorld(const Kelto_Vector_3& xStart, const Kelto_Vector_3& xDirection, f32 fLength,
                            u32 uIgnoreGuid, f32& rfDistance, u32& ruMaterialLink) = 0;
    virtual void PlayCollisionEffect(u32 uEffect, const Kelto_Vector_3& xPosition, const Kelto_Vector_3& xDirection,
                                     const Kelto_Vector_3& xNormal, u32 uMaterialLink, u32 uGuid, s32 iPart) = 0;
    virtual u32 CreateAnimation(u32 uSkin) = 0;
    virtual void DestroyAnimation(u32 uAnimation) = 0;
    virtual void PlaceAnimation(u32 uAnimation, const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation) = 0;
    // False when the animation has no such marker.
    virtual bool GetMarkerTransform(u32 uAnimation, u32 uMarker, Kelto_Vector_3& rxPosition,
                                    Kelto_Matrix_3x3& rxOrientation) = 0;
    // The marker of the entity's own model; false when it has none.
    virtual bool GetNodeTransform(u32 uGuid, u32 uMarker, Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation) = 0;
    // Keeps the wire's end on the anchor as the animation plays; 0 when none was made.
    virtual u32 CreateWireAttachment(u32 uWireAnimation, u32 uMineGuid) = 0;
    virtual void DestroyWireAttachment(u32 uAttachment) = 0;
    virtual void AdvanceAnimation(u32 uAnimation, u32 uRenderFlags) = 0;
    // The animation's box in the world; false when it has none.
    virtual bool GetAnimationBounds(u32 uAnimation, Kelto_Bounding_Box& rxBox) = 0;
};

class Talmor_ClientEntity_Trap : public Talmor_ClientEntity_PhysicalObject
{
public:
    static constexpr u32 uEXPLOSION_EFFECT = 0x4728CC13;
    static constexpr u32 uEXPLOSION_SHAKE = 0xA8BABAC5;
    static constexpr u32 uBLUEPRINT_FLAG = 0x1BD1F072;
    static constexpr u32 uARMING_DELAY = 0x5CE659D4;
    static constexpr u32 uSURFACE_EFFECT = 0x48FA4770;
    static constexpr u32 uEXPLOSION_EFFECT_FLAGS = 15;
    // How far above and below the trap the ground is looked for.
    static constexpr f32 fSURFACE_PROBE_HALF_LENGTH = 0.25f;

    Talmor_ClientEntity_Trap(u16 usClassification, bool bMostDerived);
    ~Talmor_ClientEntity_Trap() override;

    // The client create function of class 0x800D: null for anything but a create message.
    static Kelto_Entity_Client* Create(Kelto_Message* pxMessage);
    static Talmor_ClientEntity_Trap* FindByGUID(u32 uGuid);
    static Kelto_HashedList<Talmor_ClientEntity_Trap>& GetList();
    // Null puts the engine's systems back in place.
    static void SetPresentation(Talmor_ClientTrap_Presentation* pxPresentation);
    static Talmor_ClientTrap_Presentation* GetPresentation();

    bool HandleMessage(Kelto_Message* pxMessage) override;
    void ApplyBlueprint(Kelto_Blueprint* pxBlueprint) override;
    void PostCreateInitialise() override;
    bool ReadClientCreateData(Kelto_Chunk_Stream& xStream, f32 fTime) override;
    void OnKilled(const Talmor_ClientPhysicalObject_Hit& xHit) override;
    virtual void PlaySurfaceEffect();

    u32 GetOwnerGuid() const { return m_uOwnerGuid; }
    u32 GetExplosionEffectHash() const { return m_uExplosionEffectHash; }
    u32 GetExplosionShakeHash() const { return m_uExplosionShakeHash; }
    bool GetBlueprintFlag() const { return m_bBlueprintFlag; }
    bool IsKilledByActor() const { return m_bKilledByActor; }
    u32 GetKillerPlayerInfoGuid() const { return m_uKillerPlayerInfoGuid; }
    f32 GetPlacementTime() const { return m_fPlacementTime; }
    f32 GetArmingDelay() const { return m_fArmingDelay; }
    u32 GetSurfaceEffectHash() const { return m_uSurfaceEffectHash; }

protected:
    // The surface effect from an origin along the up axis of an orientation.
    void PlaySurfaceEffectAt(const Kelto_Vector_3& xOrigin, const Kelto_Matrix_3x3& xOrientation);

    u32 m_uOwnerGuid;
    u32 m_uExplosionEffectHash;
    s32 m_iEffectHandle;
    u32 m_uExplosionShakeHash;
    u32 m_uUnused;
    bool m_bBlueprintFlag;
    bool m_bKilledByActor;
    u32 m_uKillerPlayerInfoGuid;
    f32 m_fPlacementTime;
    f32 m_fArmingDelay;
    u32 m_uSurfaceEffectHash;
};

class Talmor_ClientEntity_TripMine : public Talmor_ClientEntity_Trap
{
public:
    static constexpr u32 uANCHOR_SKIN = 0x78D5C653;
    static constexpr u32 uWIRE_SKIN = 0xC467CB82;
    // The mine's wire marker and the anchor's.
    static constexpr u32 uWIRE_MARKER = 0x0037B085;
    static constexpr u32 uWIRE_RENDER_FLAGS = 0x60000000;
    // A wire shorter than this keeps the mine's orientation.
    static constexpr f32 fMIN_WIRE_LENGTH = 0.001f;

    Talmor_ClientEntity_TripMine(u16 usClassification, bool bMostDerived);
    ~Talmor_ClientEntity_TripMine() override;

    // The client create function of class 0x8015.
    static Kelto_Entity_Client* Create(Kelto_Message* pxMessage);
    static Kelto_HashedList<Talmor_ClientEntity_TripMine>& GetList();

    void ApplyBlueprint(Kelto_Blueprint* pxBlueprint) override;
    void PostCreateInitialise() override;
    bool ReadClientCreateData(Kelto_Chunk_Stream& xStream, f32 fTime) override;
    void PlaySurfaceEffect() override;
    void Update() override;
    void GetRenderBoundingBox(Kelto_Bounding_Box& rxBox) override;

    // The anchor's marker, else the wire end.
    void GetWireAnchor(Kelto_Vector_3& rxPosition);
    // Where the wire animation was placed and how it was turned.
    const Kelto_Vector_3& GetWireStart() const { return m_xWireStart; }
    const Kelto_Matrix_3x3& GetWireStartOrientation() const { return m_xWireStartOrientation; }
    const Kelto_Vector_3& GetWireEnd() const { return m_xWireEnd; }
    const Kelto_Quat& GetWireOrientation() const { return m_xWireOrientation; }
    u32 GetAnchorSkinHash() const { return m_uAnchorSkinHash; }
    u32 GetWireSkinHash() const { return m_uWireSkinHash; }

private:
    u32 m_uAnchorSkinHash;
    u32 m_uWireSkinHash;
    u32 m_uAnchorAnimation;
    u32 m_uWireAnimation;
    u32 m_uWireAttachment;
    Kelto_Vector_3 m_xWireEnd;
    Kelto_Quat m_xWireOrientation;
    Kelto_Vector_3 m_xWireStart;
    Kelto_Matrix_3x3 m_xWireStartOrientation;
};

#endif
