#ifndef TALMOR_TURRET_ANIMATIONHANDLER_H
#define TALMOR_TURRET_ANIMATIONHANDLER_H

// Animates a mounted gun on the client side. On the animation of the turret's gun (the attachment its
// current weapon puts on the turret) it keeps two aim groups whose look animations follow the occupier's
// aim, one for yaw (right to left) and one for pitch (down to up); it swaps the gun's base loop between
// occupied and unoccupied, and plays the mount and dismount animations when an actor gets on or off.
// Every client turret owns one and updates it once per frame. Controllers are known by their hash IDs
// only: they live in the gun's animation, which the handler does not own.

#include "kelto/independent/core/kelto_types.h"

class Kelto_Animation;
class Kelto_AnimationBlend;
class Talmor_ClientEntity_Turret;

class Talmor_Turret_AnimationHandler
{
public:
    // The turret blueprint's animation parameters.
    static constexpr u32 uKEY_MOUNT = 0x06343C19;      // "Mount"
    static constexpr u32 uKEY_DISMOUNT = 0x10D5604B;   // "Dismount"
    static constexpr u32 uKEY_OCCUPIED = 0xD1B39D3B;
    static constexpr u32 uKEY_UNOCCUPIED = 0x885D8E54;
    static constexpr u32 uKEY_PITCH_LOOK = 0x63A89502;
    static constexpr u32 uKEY_YAW_LOOK = 0xFACBAC28;
    // The aim groups, at the root of the gun's controller tree.
    static constexpr u32 uYAW_GROUP = 0xE777294C;   // "Aim Group Right To Left"
    static constexpr u32 uPITCH_GROUP = 0x8F745F1E; // "Aim Group Down To Up"
    static constexpr u32 uAIM_GROUP_FLAGS = 0x10005;
    static constexpr u32 uYAW_GROUP_PRIORITY = 0x2800;
    static constexpr u32 uPITCH_GROUP_PRIORITY = 0x2000;
    static constexpr u32 uLOOK_FLAGS = 13;
    static constexpr u32 uLOOK_PRIORITY = 0x6000;
    static constexpr u32 uBASE_FLAGS = 0x1000D;
    static constexpr u32 uBASE_PRIORITY = 0x14000;
    static constexpr u32 uLOOPING_FLAG = 0x10000;
    static constexpr u32 uONE_OFF_FLAGS = 7;
    static constexpr u32 uONE_OFF_PRIORITY = 0x8000;
    static constexpr f32 fTWEEN = 0.2f;
    // The aim groups fade at this rate per second around the mount.
    static constexpr f32 fAIM_FADE_RATE = 5.0f;
    // The parameters stop short of the look animations' end, which is their start again.
    static constexpr f32 fMAX_PARAMETER = 0.999f;

    explicit Talmor_Turret_AnimationHandler(Talmor_ClientEntity_Turret* pxTurret);
    virtual ~Talmor_Turret_AnimationHandler();
    Talmor_Turret_AnimationHandler(const Talmor_Turret_AnimationHandler&) = delete;
    Talmor_Turret_AnimationHandler& operator=(const Talmor_Turret_AnimationHandler&) = delete;

    // Makes the turrets create their handlers (the turret calls the factory after its creation).
    static void InstallTurretFactory();

    void InitialiseFromBlueprint();
    void Update();
    // A one-off animation at the root of the gun's tree; the new controller's hash ID, 0 when nothing plays.
    // The blend passes to the controller.
    u32 PlayAnimation(u32 uFlags, u32 uPriority, u32 uAnimHash, Kelto_AnimationBlend* pxBlend);
    u32 PlayMountAnimation();
    u32 PlayDismountAnimation();

    // The normalised time (0 to 0.999) of a look animation for an aim angle inside an arc (full angle):
    // 0.5 along the turret's forward; 0.5 for an arc of 0 or less, which gives the aim no room.
    static f32 AimParameter(f32 fAngle, f32 fArc);

    f32 GetPitchParameter() const { return m_fPitchParameter; }
    f32 GetYawParameter() const { return m_fYawParameter; }
    u32 GetSkinHash() const { return m_uSkinHash; }
    u32 GetMountAnim() const { return m_uMountAnim; }
    u32 GetDismountAnim() const { return m_uDismountAnim; }
    u32 GetOccupiedAnim() const { return m_uOccupiedAnim; }
    u32 GetUnoccupiedAnim() const { return m_uUnoccupiedAnim; }
    u32 GetPitchLookAnim() const { return m_uPitchLookAnim; }
    u32 GetYawLookAnim() const { return m_uYawLookAnim; }
    u32 GetYawGroup() const { return m_uYawGroup; }
    u32 GetPitchGroup() const { return m_uPitchGroup; }
    u32 GetPitchLookController() const { return m_uPitchLookController; }
    u32 GetYawLookController() const { return m_uYawLookController; }
    u32 GetBaseController() const { return m_uBaseController; }
    Kelto_Animation* GetAnimation() const { return m_pxAnimation; }

protected:
    // The animation of the turret's gun: the one of the attachment its current weapon made on it.
    virtual Kelto_Animation* FindGunAnimation();

private:
    void UpdateAimParameters();
    u32 CreateAimGroup(u32 uHash, const char* szName, u32 uPriority);
    void UpdateOrCreateLookAnimation(u32& ruController, u32 uGroup, f32 fParameter, u32 uAnimHash);
    void UpdateLookAnimation(u32 uController, u32 uGroup, f32 fParameter);
    void UpdateBaseAnimation();

    Talmor_ClientEntity_Turret* m_pxTurret;
    f32 m_fPitchParameter;
    f32 m_fYawParameter;
    u32 m_uSkinHash;
    u32 m_uMountAnim;
    u32 m_uDismountAnim;
    u32 m_uOccupiedAnim;
    u32 m_uUnoccupiedAnim;
    u32 m_uPitchLookAnim;
    u32 m_uYawLookAnim;
    u32 m_uYawGroup;
    u32 m_uPitchGroup;
    u32 m_uPitchLookController;
    u32 m_uYawLookController;
    u32 m_uBaseController;
    Kelto_Animation* m_pxAnimation;
};

#endif
