#ifndef TALMOR_ACTOR_MOVETESTSHANDLER_H
#define TALMOR_ACTOR_MOVETESTSHANDLER_H

// Decides which context moves an actor may make next to the geometry around
// it, and whether its body fits when it changes stance. Every test rests on a
// handful of swept probes and box tests against the physics world that ignore
// the actor's own body and, per test, what is flagged to be ignored by it.
// The world's Y axis points down: a point h above P is P - (0, h, 0).
//
// Only the local player's actor owns an instance; the static services answer
// the server and the AI, which have none.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_Message;
class Kelto_OBB;
class Talmor_ClientEntity_Actor;
class Talmor_ServerEntity_Actor;
struct Talmor_MoveStartData;

typedef u32 Talmor_ContextMove;

// Where the move starts go: the actor's own message handler first, so that the start happens here at once,
// then the network. Tests put their own in its place.
class Talmor_MoveTests_Outlet
{
public:
    virtual ~Talmor_MoveTests_Outlet() {}
    virtual void HandLocally(Talmor_ClientEntity_Actor& rxActor, Kelto_Message* pxMessage);
    // Time stamped; the message is freed once sent.
    virtual void Send(Kelto_Message* pxMessage);

    static Talmor_MoveTests_Outlet& Get();
    // Null restores the network.
    static void Set(Talmor_MoveTests_Outlet* pxOutlet);
};

// What the context-move scan asks of the player's side of the actor: its controls, camera, current item
// and HUD prompts. The actor's own answers from its input handler, camera and inventory; tests double it.
class Talmor_MoveTests_PlayerSide
{
public:
    virtual ~Talmor_MoveTests_PlayerSide() {}
    virtual bool HasInputHandler() = 0;
    virtual bool IsControlHeld(u32 uControl) = 0;
    virtual bool HasFoundInteraction() = 0;
    // "Player.ContextMovePrompted".
    virtual bool IsContextMovePrompted() = 0;
    virtual bool HasCamera() = 0;
    virtual bool HasSpecialView() = 0;
    virtual bool IsAimingThroughSights() = 0;
    virtual bool IsExternallyControlled() = 0;
    // The current item of the item group is being used or on its way to it.
    virtual bool IsItemInUse() = 0;
    // The current weapon (the turret's while on one) exists, is not strictly idling and its usage type is not 1.
    virtual bool IsWeaponBusy() = 0;
    virtual void ShowPrompts(Talmor_ContextMove eContextMove, Talmor_ContextMove eCoverMove) = 0;
    virtual void ClearPrompts() = 0;
    // What the cover movement reads besides: the aiming type (1 none, 2 sights, 3 scope, 4 binoculars, 5 an
    // item), a thrown projectile held ready, the current weapon reloading, the cover control switched off.
    virtual u32 GetAimingMode() { return 1; }
    virtual bool IsThrowReady() { return false; }
    virtual bool IsReloading() { return false; }
    virtual bool IsCoverControlDisabled() { return false; }
    // Leaving cover by firing: the fire control must be let go before it fires.
    virtual void SetFireReleaseLatch() {}
    // The input handler's stick of its last movement step (x sideways, z forward); false without a handler.
    virtual bool GetMovementInput(Kelto_Vector_3& /*rxStick*/) { return false; }
    // Its run-at-wall test slowed or turned that step; the speed level the step had asked for.
    virtual bool IsMovementDeflected(u32& /*ruAskedLevel*/) { return false; }
};

// The local player's side of his own actor: the controls come from his input handler, the rest from the
// actor's state. The camera and the HUD are not there yet, so no camera answers and no prompt is shown.
class Talmor_MoveTests_ActorPlayerSide : public Talmor_MoveTests_PlayerSide
{
public:
    explicit Talmor_MoveTests_ActorPlayerSide(Talmor_ClientEntity_Actor* pxActor) : m_pxActor(pxActor) {}
    bool HasInputHandler() override;
    bool IsControlHeld(u32 uControl) override;
    bool HasFoundInteraction() override;
    bool IsContextMovePrompted() override;
    bool HasCamera() override;
    bool HasSpecialView() override;
    bool IsAimingThroughSights() override;
    bool IsExternallyControlled() override;
    bool IsItemInUse() override;
    bool IsWeaponBusy() override;
    void ShowPrompts(Talmor_ContextMove eContextMove, Talmor_ContextMove eCoverMove) override;
    void ClearPrompts() override;
    u32 GetAimingMode() override;
    bool IsReloading() override;
    bool IsCoverControlDisabled() override;
    void SetFireReleaseLatch() override;
    bool GetMovementInput(Kelto_Vector_3& rxStick) override;
    bool IsMovementDeflected(u32& ruAskedLevel) override;

private:
    Talmor_ClientEntity_Actor* m_pxActor;
};

class Talmor_Actor_MoveTestsHandler
{
public:
    // The type of the context-move parameter blueprint and of the volume boxes.
    static constexpr u32 uBLUEPRINT_TYPE = 0x43563E73;
    // "ContextMoves_Param".
    static constexpr u32 uPARAM_BLUEPRINT = 0x090A20D2;
    static constexpr u32 uDESCRIPTOR_STANDING = 0xD1FC336F;
    static constexpr u32 uDESCRIPTOR_CROUCHING = 0x49FB7D25;
    static constexpr u32 uDESCRIPTOR_PRONE = 0xF159DCE1;
    // Polygons with any of these bits are never met by the probes.
    static constexpr u16 usIGNORED_POLYGONS = 0x0904;
    // A probe's answer when it met nothing it counts.
    static constexpr f32 fNO_HIT = 999.0f;
    static constexpr Talmor_ContextMove eMOVE_VAULT = 1;
    static constexpr Talmor_ContextMove eMOVE_MANTLE = 2;
    static constexpr Talmor_ContextMove eMOVE_CLIMB_UP = 3;
    static constexpr Talmor_ContextMove eMOVE_CLIMB_UP_HIGH = 7;
    static constexpr Talmor_ContextMove eMOVE_STAND = 9;
    static constexpr Talmor_ContextMove eMOVE_CROUCH = 10;
    static constexpr Talmor_ContextMove eMOVE_ENTER_COVER = 4;
    static constexpr Talmor_ContextMove eMOVE_EXIT_COVER = 5;
    static constexpr Talmor_ContextMove eMOVE_PRONE = 8;
    static constexpr Talmor_ContextMove eMOVE_CORNER_TURN = 12;
    static constexpr Talmor_ContextMove eMOVE_COVER_EMERGE = 13;
    static constexpr Talmor_ContextMove eMOVE_REENTER_COVER = 14;
    static constexpr Talmor_ContextMove eMOVE_INCAPACITATED = 18;
    static constexpr Talmor_ContextMove eMOVE_RESUSCITATE = 19;
    static constexpr Talmor_ContextMove eMOVE_MOUNT = 20;
    static constexpr Talmor_ContextMove eMOVE_DISMOUNT = 21;
    static constexpr Talmor_ContextMove eMOVE_GRAB_BODY = 22;
    static constexpr Talmor_ContextMove eMOVE_DROP_BODY = 26;
    static constexpr Talmor_ContextMove eMOVE_STEALTH_KILL = 28;
    static constexpr Talmor_ContextMove eMOVE_STOP_AT_END = 29;
    static constexpr Talmor_ContextMove eMOVE_PRONE_EDGE_TURN = 30;
    static constexpr Talmor_ContextMove eMOVE_SEARCH_CORPSE = 32;
    static constexpr Talmor_ContextMove eMOVE_USE_CRATE = 33;
    // The player's controls the scan reads.
    enum : u32
    {
        CONTROL_SPRINT = 29,
        CONTROL_FIRE = 33,
        CONTROL_CONTEXT_MOVE = 37,
        CONTROL_COVER = 46,
        CONTROL_CARRY_CORPSE = 49,
    };
    // The cover search never runs fewer or more rays than these, whatever the blueprint says.
    static constexpr s32 iMIN_COVER_SEARCH_RAYS = 1;
    static constexpr s32 iMAX_COVER_SEARCH_RAYS = 32;

    // Test filter bits: the object property and polygon flag that a test's probes ignore.
    enum : u16
    {
        FILTER_MOVES = 0x400,
        FILTER_PRONE = 0x2000,
        FILTER_COVER = 0x4000,
        FILTER_COVER_SLIDE = 0x10,
    };

    // m_uStateFlags.
    enum : u32
    {
        STATE_SPEED_MASK = 0x7,
        STATE_STANDING = 1u << 3,
        STATE_CROUCHING = 1u << 4,
        STATE_PRONE = 1u << 5,
        STATE_IN_COVER = 1u << 6,
        STATE_EMERGING = 1u << 7,
        STATE_COVER_SIDE_CHANGED = 1u << 8,
        STATE_HAS_MOVEMENT_STATE = 1u << 9,
        STATE_FIRST_EMERGE_NOT_THROWING = 1u << 10,
    };

    // m_uTestFlags.
    enum : u32
    {
        TEST_SKIP_CLIMB = 0x1,
        TEST_SKIP_VAULT = 0x2,
        TEST_CORNER_APPROVED = 0x4,
        TEST_SKIP_BODY_GRAB = 0x20,
        TEST_SKIP_STEALTH_KILL = 0x40,
        TEST_SKIP_TURRET = 0x80,
        TEST_MOVE_STARTED = 0x100,
        TEST_VARIANT = 0x200,
        TEST_CORNER_RIGHT = 0x400,
        TEST_CORNER_LEFT = 0x800,
        TEST_EMERGE_SIDEWAYS = 0x1000,
        TEST_PRONE_SHIFTED = 0x2000,
        TEST_NO_PLACEMENT = 0x4000,
    };

    // The context-move parameters, after loading (angles in radians).
    struct Parameters
    {
        f32 fObstacleMinWidth, fObstacleSideBoxWidth, fObstacleFaceDepth, fObstacleReach;
        f32 fClimbUpHeight, fClimbUpHighHeight, fVaultHeight, fVaultMinDepth, fVaultMaxDepth;
        f32 fLowObstacleDepth, fLowObstacleOffset, fMantleDepth, fMantleWidth, fTestMargin;
        f32 fCoverSearchDistance, fCoverSearchDistanceSide, fCoverExitPushTime, fCoverHeight;
        f32 fCoverSideDistance, fCoverEmergeDistance, fCoverEmergeSideOffsetLeft, fCoverEmergeSideOffsetRight;
        f32 fSprintTestDistance, fCrouchingHeight, fProneGroundProbeLength, fProneHeadOffset, fProneFeetOffset;
        u32 uAIOffsetBlueprintA, uAIOffsetBlueprintB;
        f32 fStealthKillDistance, fStealthKillFacingAngle, fStealthKillApproachAngle, fProneDiveDistance;
        f32 fSecondDirectionAngle, fMaxSlopeAngle, fWallNormalMinAngle, fCornerLargestAngle, fCornerSmallestAngle;
        f32 fCornerTurnMaxAngle, fCoverWallMinAngle, fCoverSearchAngle;
        s32 iCoverSearchRays;
        f32 fCoverForwardInputAngle, fCoverEmergeAngleLeft, fCoverEmergeAngleRight, fCoverEmergeSideAngleLeft;
        f32 fCoverEmergeSideAngleRight, fCoverSideChangeAngle, fTurretMountDistance, fTurretFacingAngle;
        f32 fTurretApproachAngle;
        // From the cover posture descriptor.
        Kelto_Bounding_Box xCoverBox;
        f32 fCoverDistance;
        // The AI offsets (X and Z of their blueprints).
        Kelto_Vector_3 xAIOffsetA, xAIOffsetB;
    };

    // The console values; the server never registers them, so they keep these defaults there.
    struct ConsoleValues
    {
        f32 fForwardMovementThreshold = 0.01f;
        f32 fMinDeflectionDPForThreshold = 0.7f;
        f32 fDeflectedMovementThreshold = 0.0001f;
        f32 fMinSprintDeflectionDP = 0.7f;
        f32 fMaxDeflectionDP = 0.1f;
        f32 fMaxDeflectionDPSlow = 0.7f;
        bool bDoUpperBodySafetyForStealthKill = false;
        f32 fTurretTestOffset = 0.5f;
    };

    // What a start's record depends on besides the handler's own start position and direction.
    struct StartFacts
    {
        bool bInCover = false;
        bool bRunning = false;
        bool bVariant = false;
        bool bProneRequested = false;
        bool bStanceRequestPending = false;
        bool bProneShifted = false;
        bool bWasCrouching = false;
        bool bNoValidPlacement = false;
        bool bEmergeSideways = false;
        bool bPushTimeZero = true;
        bool bSecondCoverSide = false;
        bool bPlainExitFree = false;
        u32 uTargetGuid = 0;
        u32 uGrabPointHash = 0;
        Kelto_Vector_3 xTestDirection = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        Kelto_Vector_3 xFacing = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    };
    // What the stance animation key of an actor depends on.
    struct StanceFacts
    {
        u32 uStance = 2;
        u32 uPreviousStance = 2;
        u32 uSpeedLevel = 0;
        bool bMoving = false;
        bool bEmerging = false;
        Kelto_Vector_3 xDirection = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    };

    explicit Talmor_Actor_MoveTestsHandler(Talmor_ClientEntity_Actor* pxActor);
    virtual ~Talmor_Actor_MoveTestsHandler() {}

    static void LoadParameters(bool bForce);
    static void RegisterConsoleVariables();
    static bool LoadVolumeBox(Kelto_Bounding_Box& rxBox, u32 uHash);
    static const Parameters& GetParameters();
    static ConsoleValues& GetConsoleValues();
    static bool AreParametersLoaded();
    // Back to the built-in values and not loaded: a new game's first player loads them again.
    static void ResetParameters();

    // Where an actor going down on the server can lie: false when the body fits nowhere. rxStart,
    // zeroed by the caller, becomes the position the body is shifted to (zero: it lies where it is).
    static bool TestIncapacitatedPlacement(Talmor_ServerEntity_Actor* pxActor, Kelto_Vector_3& rxStart);
    // The same for a body at that place and orientation, of that physics handle and polygon flags to ignore.
    static bool TestIncapacitatedPlacement(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation,
                                           s32 iIgnoreHandle, u16 usPolygonFlagsToIgnore, Kelto_Vector_3& rxStart);

    // The geometric primitives, for a body of that physics handle under that filter.
    static f32 Probe(s32 iIgnoreHandle, u16 usFilter, const Kelto_Vector_3& xStart, f32 fLength,
                     const Kelto_Vector_3& xDirection, f32 fStartOffset, Kelto_Vector_3* pxNormal);
    static f32 VerticalProbe(s32 iIgnoreHandle, u16 usFilter, f32 fFrom, f32 fTo, const Kelto_Vector_3& xPoint);
    static bool TestBox(s32 iIgnoreHandle, u16 usFilter, const Kelto_Bounding_Box& xBox, const Kelto_Vector_3& xPosition,
                        const Kelto_Matrix_3x3& xOrientation, bool bBodies, bool bDynamicBodies, bool bEnvironment);
    // Ground under a body laid from rxStart along rxAxis for fLength: false, with the length still
    // to go in pfRemaining, where it runs out. rxNormal gathers the ground normals met.
    static bool FollowGround(s32 iIgnoreHandle, u16 usFilter, Kelto_Vector_3& rxStart, Kelto_Vector_3& rxAxis,
                             f32 fLength, const Kelto_Vector_3& xTestDirection, Kelto_Vector_3& rxNormal,
                             f32* pfRemaining);

    // The speed level (0 stopped, 1 slow, 2 normal, 3 sprint) a body of that proxy box can keep moving fL along
    // the direction from the place; pxDeflected, when given, takes the way it slides off what it meets.
    static u32 TestMovement(s32 iIgnoreHandle, const Kelto_Bounding_Box& xProxy, const Kelto_Matrix_3x3& xOrientation,
                            const Kelto_Vector_3& xPosition, const Kelto_Vector_3& xDirection, u32 uSpeedLevel, f32 fLength,
                            Kelto_Vector_3* pxDeflected);
    // Where an item put down fBack in front of a body at that place, looking that way, rests on the ground.
    static bool TestPlacement(s32 iIgnoreHandle, const Kelto_Vector_3& xPosition, const Kelto_Vector_3& xViewDirection,
                              Kelto_Vector_3& rxPosition, Kelto_Quat& rxRotation, s32 iKind, f32& rfOut, f32 fForward);

    // The record of a start of that kind (identifier, keys, hashes, target, flags and vectors after the start
    // position and direction already in it); false, with the report, for a kind no start is made of here.
    // rbGuaranteed: the start must not be lost on the way.
    static bool FillStartData(Talmor_ContextMove eKind, const StartFacts& xFacts, Talmor_MoveStartData& rxData,
                              bool& rbGuaranteed);
    // The animation key of a stance move for an actor in that state; false when none applies. Kinds other
    // than 5, 8, 9, 10 and 18 need none (true, key 0).
    static bool ChooseStanceAnimationKey(Talmor_ContextMove eKind, const StanceFacts& xFacts, u32& ruKey);
    static bool IsStanceAnimationAvailable(Talmor_ContextMove eKind, Talmor_ClientEntity_Actor* pxActor,
                                           const Kelto_Vector_3& xDirection, u32& ruKey);
    // AI code starts a context move on its actor without the tests: true when the start was sent.
    static bool RequestAIMove(Talmor_ContextMove eKind, Talmor_ClientEntity_Actor* pxActor, u32 uTargetGuid,
                              const Kelto_Vector_3* pxPosition, bool bOffsetA);
    // The points beside a downed actor, in its frame, from which an AI grabs it.
    static Kelto_Vector_3 GetAIOffsetA();
    static Kelto_Vector_3 GetAIOffsetB();

    void Refresh();
    // The actor's frame: the cached state refreshed, then the scan unless the actor cannot make a context move
    // now (a move that keeps them out, the frame after a start, down, falling, or in a cover state).
    void UpdateMoveTests();
    // A stance change the player asks for (from and to stance): whether the body fits, the move offered when it does.
    bool RequestStanceTransition(u32 uFromStance, u32 uToStance);
    // Move test 32 (search a body) or 33 (use a crate) in that direction, started at once when bCarryOut.
    void RequestMoveTest(u32 uTest, const Kelto_Vector_3& xDirection, bool bCarryOut);
    // The way the actor slides along cover this frame (zero when it does not).
    const Kelto_Vector_3& GetCoverSlideDirection() const { return m_xCoverSlideDirection; }
    // Whether a waist-high obstacle with room on top lies ahead in the view direction; the result is kept.
    bool TestLowObstacle();
    bool IsObstacleToRestOn() const { return m_bObstacleToRestOn; }
    // The per-frame scan of a player's actor: offers the context move the geometry allows and starts it
    // when its control is pressed.
    void UpdateContextMoves();
    void RunCandidateTests();
    bool StartMove(bool bFromCover);
    void ForceStanceMove(u32 uStance);
    void TestDismount();
    bool OfferSearchCorpse(const Kelto_Vector_3& xDirection);
    bool OfferUseCrate(const Kelto_Vector_3& xDirection);
    bool TestResuscitate(Talmor_ClientEntity_Actor* pxTarget, bool bForce);
    // The entities to interact with: a turret to mount, a body to grab, an enemy to kill silently, a place to
    // drop the carried body.
    bool TestTurretMount();
    bool TestBodyGrab();
    bool TestStealthKill();
    bool TestDropBody();
    // Cover next to the actor: offers cover move 4 with its place and wall normal.
    bool TestEnterCover();
    bool ValidateCoverSpot(Kelto_Vector_3& rxPoint, const Kelto_Vector_3& xNormal, bool bMayShift);
    bool SnapCoverMoveToGround(Kelto_Vector_3& rxPosition, const Kelto_Vector_3& xDirection);
    u32 ChooseCoverSide(bool bLeft, bool bRight, bool bNoInput);
    // Each frame in a cover state: the stick (rxInput, zeroed where the actor must not move) and the fire,
    // cover and fast controls leave cover, push away from it, emerge to aim and go back, or slide along it.
    void UpdateCoverMovement(Kelto_Vector_3& rxInput, bool bFire, bool bCover, bool bFast, f32 fFrameTime);
    // Where the actor can come out of cover to aim: round the end (sideways) or over the top; offers 13.
    void TestEmerge();
    // Moving along cover to its end: the actor stops there with the stop-at-end move (29) when the wall ends
    // within reach; which probes run says what ended (the ground, the top, the low part).
    bool TestStopAtEnd(bool bGroundFree, bool bTopFree, bool bLowFree, bool bRight);
    // A corner round which the cover goes on: an outside corner offers the corner turn (12); an inside one is
    // recorded for the side moved to.
    bool TestCornerTurn(const Kelto_Vector_3& xInput, Kelto_Vector_3& rxMove);
    bool TestInsideCorner(const Kelto_Vector_3& xInput, Kelto_Vector_3& rxMove);
    bool HasCornerRecord(bool bRight) const { return (m_uTestFlags & (bRight ? TEST_CORNER_RIGHT : TEST_CORNER_LEFT)) != 0; }
    bool TestEmergeDirection() const;
    bool IsPlainExitFree() const;
    void SetPlayerSide(Talmor_MoveTests_PlayerSide* pxSide) { m_pxPlayerSide = pxSide; }
    Talmor_MoveTests_PlayerSide* GetPlayerSide() const { return m_pxPlayerSide; }
    // The directions the cover search sweeps in, in order: the view direction first.
    static u32 GetCoverSearchDirections(const Kelto_Vector_3& xView, s32 iRays, Kelto_Vector_3* pxOut, u32 uMax);
    u32 TestMovement(const Kelto_Vector_3& xDirection, u32 uSpeedLevel, f32 fLength, Kelto_Vector_3* pxDeflected) const;
    bool CanSprint() const;
    // Stance changes: whether the body fits, offering the stance move (9 stand, 10 crouch) when it does.
    bool TestStand(bool bStanding);
    bool TestStandUp();
    bool TestCrouch();
    // Going prone (type 1, offers 8) or down incapacitated (type 3, offers 18): whether the body fits lying
    // there. The start position is where the body is shifted to lie (zero: where it is); a player's actor going
    // down where it fits nowhere still goes, with TEST_NO_PLACEMENT.
    bool TestProne(u32 uType);
    // Each frame while prone: the parts of the stick (x sideways, z forward, in the body's frame) that would
    // crawl the body onto ground it may not lie on, or off the ground, are zeroed.
    void UpdateProneMovement(Kelto_Vector_3& rxInput);
    // Whether the prone body still fits turned by fAngle (radians, positive towards the body's X axis). Where
    // it does not, at a ledge, the edge turn (30) may be offered instead.
    bool TestProneTurn(f32 fAngle);
    bool TestPronePosture(const Kelto_Matrix_3x3& xOrientation);
    // The turn veto, each frame while prone or on a turret: rxDirection, the aim asked for, is kept within
    // the turret's arcs and becomes the current aim where the body may not turn that way.
    void UpdateTurn(Kelto_Vector_3& rxDirection);
    // The turn the body rig would make for an aim fAngle off the body (radians, signed), its turn step being
    // fStep; 0 for none. fIdleTime: the rig's idle time so far this frame.
    static f32 ChooseTurn(f32 fAngle, f32 fStep, bool bTurret, bool bLeftAllowed, bool bRightAllowed, f32 fIdleTime);
    // Whether the actor has room to turn with its turret by that many turn steps (2, 1 or 1/3, signed).
    bool TestTurretTurn(f32 fSteps) const;
    static bool TestTurretTurn(s32 iActorHandle, s32 iTurretHandle, const Kelto_Bounding_Box& xProxy,
                               const Kelto_Matrix_3x3& xOrientation, const Kelto_Vector_3& xPosition, f32 fSteps);
    // The obstacle ahead along the test direction: vault over (offers 1) or mantle onto it (2), or climb
    // up a ledge (3, or 7 for the high one). False, offering nothing, when the obstacle does not allow it.
    bool TestVaultAndMantle();
    bool TestClimbUp(bool bHigh);
    bool TestPlacement(Kelto_Vector_3& rxPosition, Kelto_Quat& rxRotation, s32 iKind, f32& rfOut, f32 fForward) const
    {
        return TestPlacement(m_iPhysicsHandle, m_xPosition, m_xViewDirection, rxPosition, rxRotation, iKind, rfOut,
                             fForward);
    }
    f32 Probe(const Kelto_Vector_3& xStart, f32 fLength, const Kelto_Vector_3& xDirection, f32 fStartOffset,
              Kelto_Vector_3* pxNormal = nullptr) const
    {
        return Probe(m_iPhysicsHandle, m_usTestFilter, xStart, fLength, xDirection, fStartOffset, pxNormal);
    }
    f32 VerticalProbe(f32 fFrom, f32 fTo, const Kelto_Vector_3& xPoint) const
    {
        return VerticalProbe(m_iPhysicsHandle, m_usTestFilter, fFrom, fTo, xPoint);
    }
    bool TestBox(const Kelto_Bounding_Box& xBox, const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation,
                 bool bBodies, bool bDynamicBodies, bool bEnvironment) const
    {
        return TestBox(m_iPhysicsHandle, m_usTestFilter, xBox, xPosition, xOrientation, bBodies, bDynamicBodies,
                       bEnvironment);
    }
    bool TestObstacleFace(f32 fHeight, f32 fReach) const;
    Kelto_Vector_3 FitLaterally(const Kelto_Vector_3& xPoint, const Kelto_Vector_3& xLateral, f32 fExtent,
                                f32 fExtentBehind);
    // Sets the direction the tests probe in, and the orientation built from it.
    void SetTestDirection(const Kelto_Vector_3& xDirection);

    Talmor_ContextMove GetContextMove() const { return m_eContextMove; }
    Talmor_ContextMove GetCoverMove() const { return m_eCoverMove; }
    bool IsMoveStarted() const { return (m_uTestFlags & TEST_MOVE_STARTED) != 0; }
    void ClearMoveStarted() { m_uTestFlags &= ~TEST_MOVE_STARTED; }
    u32 GetStateFlags() const { return m_uStateFlags; }
    u32 GetTestFlags() const { return m_uTestFlags; }
    void SetTestFlags(u32 uFlags) { m_uTestFlags = uFlags; }
    u16 GetTestFilter() const { return m_usTestFilter; }
    void SetTestFilter(u16 usFilter) { m_usTestFilter = usFilter; }
    s32 GetPhysicsHandle() const { return m_iPhysicsHandle; }
    void SetPhysicsHandle(s32 iHandle) { m_iPhysicsHandle = iHandle; }
    u32 GetActorGuid() const { return m_uActorGuid; }
    const Kelto_Vector_3& GetPosition() const { return m_xPosition; }
    void SetPosition(const Kelto_Vector_3& xPosition) { m_xPosition = xPosition; }
    const Kelto_Vector_3& GetViewDirection() const { return m_xViewDirection; }
    void SetViewDirection(const Kelto_Vector_3& xDirection) { m_xViewDirection = xDirection; }
    void SetStateFlags(u32 uFlags) { m_uStateFlags = uFlags; }
    void SetContextMove(Talmor_ContextMove eMove) { m_eContextMove = eMove; }
    const Kelto_Vector_3& GetFacingDirection() const { return m_xFacingDirection; }
    const Kelto_Vector_3& GetMoveInputDirection() const { return m_xMoveInputDirection; }
    const Kelto_Vector_3& GetTestDirection() const { return m_xTestDirection; }
    const Kelto_Matrix_3x3& GetTestOrientation() const { return m_xTestOrientation; }
    const Kelto_Vector_3& GetMoveStartPosition() const { return m_xMoveStartPosition; }
    const Kelto_Vector_3& GetMoveStartDirection() const { return m_xMoveStartDirection; }
    void SetMoveStart(const Kelto_Vector_3& xPosition, const Kelto_Vector_3& xDirection)
    {
        m_xMoveStartPosition = xPosition;
        m_xMoveStartDirection = xDirection;
    }
    u32 GetGrabPointHash() const { return m_uGrabPointHash; }
    void SetGrabPointHash(u32 uHash) { m_uGrabPointHash = uHash; }
    void SetCoverMove(Talmor_ContextMove eMove) { m_eCoverMove = eMove; }
    const Kelto_Vector_3& GetCoverMovePosition() const { return m_xCoverMovePosition; }
    const Kelto_Vector_3& GetCoverMoveDirection() const { return m_xCoverMoveDirection; }
    void SetCoverMovePlace(const Kelto_Vector_3& xPosition, const Kelto_Vector_3& xDirection)
    {
        m_xCoverMovePosition = xPosition;
        m_xCoverMoveDirection = xDirection;
    }
    void SetFacingDirection(const Kelto_Vector_3& xDirection) { m_xFacingDirection = xDirection; }
    void SetMoveInputDirection(const Kelto_Vector_3& xDirection) { m_xMoveInputDirection = xDirection; }
    f32 GetCoverPushTime() const { return m_fCoverPushTime; }

private:
    // The body's orientation: the actor's, or facing the facing direction without one.
    Kelto_Matrix_3x3 BodyOrientation() const;
    // The start of a move to a taller stance: a running body goes on its way from where it is.
    void SetUprightStart();
    // The face of the obstacle ahead, at that height: false unless it is a wall near enough.
    bool ProbeWall(f32 fHeight, f32& rfDistance, Kelto_Vector_3& rxNormal);
    // Builds and sends the start of the offered move; false (nothing sent) for a kind without a start here.
    bool SendMoveStart(Talmor_ContextMove eKind);
    StartFacts GatherStartFacts() const;
    bool TryCoverHit(const Kelto_Vector_3& xHit, const Kelto_Vector_3& xNormal, f32& rfBest);

    Talmor_ClientEntity_Actor* m_pxActor;
    Kelto_Vector_3 m_xMoveStartPosition;
    Kelto_Vector_3 m_xMoveStartDirection;
    u32 m_uGrabPointHash;
    Talmor_ContextMove m_eContextMove;
    Talmor_ContextMove m_eCoverMove;
    Kelto_Vector_3 m_xCoverMovePosition;
    Kelto_Vector_3 m_xCoverMoveDirection;
    Kelto_Vector_3 m_xCoverSlideDirection;
    s32 m_iPhysicsHandle;
    u16 m_usTestFilter;
    u32 m_uActorGuid;
    Kelto_Vector_3 m_xPosition;
    Kelto_Vector_3 m_xTestDirection;
    Kelto_Matrix_3x3 m_xTestOrientation;
    Kelto_Vector_3 m_xMoveInputDirection;
    Kelto_Vector_3 m_xViewDirection;
    Kelto_Vector_3 m_xFacingDirection;
    u32 m_uStateFlags;
    u32 m_uTestFlags;
    f32 m_fCoverPushTime;
    struct CornerData
    {
        Kelto_Vector_3 xWallAheadNormal;
        Kelto_Vector_3 xCornerPosition;
        Kelto_Vector_3 xWallBehindNormal;
    };
    CornerData m_axCornerData[2];
    // The local player's own side of his actor; tests put their own in its place.
    Talmor_MoveTests_ActorPlayerSide m_xOwnPlayerSide;
    // Not owned; the actor's player side when it has one.
    Talmor_MoveTests_PlayerSide* m_pxPlayerSide = nullptr;
    // What the low-obstacle test found last: something to rest on in front.
    bool m_bObstacleToRestOn = false;
};

#endif
