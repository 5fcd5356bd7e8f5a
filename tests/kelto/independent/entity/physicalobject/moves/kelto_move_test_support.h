/*
 * Stores what moves ask of their animation, skin and scene in plain maps and vectors, so that a
 * test sets an input, runs the real move code and reads the outcome back. A move reaches the
 * AnimationDouble through the skin of its OwnerObj, and a test reaches the same object through
 * Animation(). Requests enter through Request(), which calls HandleMessage directly, and sent
 * moves are collected with TakeSentMoves(). The scene pointer and the defer setting are static, so
 * GameSceneScope and MoveFixture put them back after a test. A GameSceneScope must exist before a
 * template track is built, because the track looks up its template while it is constructed.
 */
#ifndef KELTO_MOVE_TEST_SUPPORT_H
#define KELTO_MOVE_TEST_SUPPORT_H

// Doubles for the move tests: an animation whose hierarchy animations have
// analytic root motion (a straight travel and a turn about Y, both linear in
// time), an owner object whose skin hands it out, a movement system whose
// owner hooks a test sets, and a move whose decisions a test sets and whose
// calls it logs. The network is a client machine: what moves send leaves
// through the platform double and is read back as (message ID, move hash).

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "kelto/independent/entity/physicalobject/kelto_cliententity_physicalobject.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_move.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movedata_animation.h"
#include "kelto/independent/entity/physicalobject/moves/kelto_movement_system.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"

namespace kelto_move_test
{
// One controller as the code under test set it up. The defaults of -1 stand for a setter not yet
// called, which lets a test tell that apart from a value of 0.
struct ControllerRecord
{
    u32 uFlags = 0;
    s32 iPriority = 0;
    u32 uAnimHash = 0;
    Kelto_MoveAnimation_Blend xBlend;
    u32 uGroup = 0;
    bool bFinished = false;
    bool bPlaying = false;
    f32 fParametric = 0.0f;
    f32 fDuration = -1.0f;
    f32 fTweenOut = -1.0f;
    u32 uTags = 0;
    f32 fTargetTimer = -1.0f;
    f32 fRemaining = 0.0f;
    f32 fBlendWeight = -1.0f;
};

// xBlend is the blend the group was added with. fTweenIn and fTweenOut hold the later values from
// RefreshGroupTween.
struct GroupRecord
{
    u32 uFlags = 0;
    s32 iPriority = 0;
    Kelto_MoveAnimation_Blend xBlend;
    u32 uParent = 0;
    const char* szName = nullptr;
    f32 fTweenIn = -1.0f;
    f32 fTweenOut = -1.0f;
};

struct AnimRecord
{
    f32 fLength = 1.0f;
    // Total travel over one play of the animation, as fTurn is the total turn in radians. With
    // xTravel (4, 0, 0) and fLength 2, time 0.25 gives the position (1, 0, 0), and the velocity is
    // (2, 0, 0).
    Kelto_AVector3 xTravel = Kelto_AVector3(0.0f, 0.0f, 0.0f);
    f32 fTurn = 0.0f;
    // The event range of m_uRangeBits, when it is not 0.
    u32 uRangeBits = 0;
    f32 fRangeStart = 0.0f;
    f32 fRangeEnd = 1.0f;
};

// Hands out controller handles counted up from m_uNext, the first being 101, and does not reuse
// them; 0 means that no controller was made. Time does not pass in here: parametric time,
// remaining time and the finished state change only when someone writes them.
class AnimationDouble : public Kelto_MoveAnimation
{
public:
    bool HasControllerGroup(u32 uGroupHash) override
    {
        return uGroupHash == m_uKnownGroup || m_axGroups.count(uGroupHash) != 0;
    }
    u32 AddController(u32 uFlags, s32 iPriority, u32 uAnimHash, const Kelto_MoveAnimation_Blend& xBlend,
                      u32 uGroupHash) override
    {
        if (m_bFailAdd)
            return 0;
        ControllerRecord x;
        x.uFlags = uFlags;
        x.iPriority = iPriority;
        x.uAnimHash = uAnimHash;
        x.xBlend = xBlend;
        x.uGroup = uGroupHash;
        m_axControllers[++m_uNext] = x;
        m_auOrder.push_back(m_uNext);
        return m_uNext;
    }
    bool HasController(u32 u) override { return m_axControllers.count(u) != 0; }
    bool ControllerHasHierarchyAnim(u32 u) override
    {
        return HasController(u) && m_axAnims.count(m_axControllers[u].uAnimHash) != 0;
    }
    void DestroyController(u32 u) override
    {
        // m_auOrder keeps the handle, so LastHash() still names the controller after it is gone.
        // Last() would then insert a blank record for it, so look at HasController or the size of
        // m_axControllers instead.
        m_axControllers.erase(u);
        ++m_uDestroyed;
    }
    u32 GetControllerFlags(u32 u) override { return HasController(u) ? m_axControllers[u].uFlags : 0; }
    // Needs a live handle, like the other setters that index the map directly: operator[] on an
    // unknown one inserts a blank record, and HasController turns true for it.
    void SetControllerFlags(u32 u, u32 uFlags) override { m_axControllers[u].uFlags = uFlags; }
    bool IsControllerFinished(u32 u) override { return m_axControllers[u].bFinished; }
    void SetControllerFinished(u32 u) override { m_axControllers[u].bFinished = true; }
    void SetControllerDuration(u32 u, f32 f) override { m_axControllers[u].fDuration = f; }
    void SetControllerRange(u32, f32, f32) override {}
    void PlayController(u32 u) override { m_axControllers[u].bPlaying = true; }
    f32 GetControllerParametricTime(u32 u) override { return m_axControllers[u].fParametric; }
    void SetControllerParametricTime(u32 u, f32 f) override { m_axControllers[u].fParametric = f; }
    bool GetControllerBlendWeight(u32, f32& rfWeight) override
    {
        rfWeight = 1.0f;
        return true;
    }
    void StartControllerTweenOut(u32 u, f32 fSeconds, f32) override { m_axControllers[u].fTweenOut = fSeconds; }
    void RefreshControllerTween(u32, f32, f32) override {}
    u32 GetBlendedFromController(u32) override { return 0; }
    u32 GetControllerActiveTags(u32 u) override { return HasController(u) ? m_axControllers[u].uTags : 0; }
    f32 GetControllerDuration(u32 u) override
    {
        if (!HasController(u))
            return 0.0f;
        const ControllerRecord& x = m_axControllers[u];
        // A duration that was set wins over the animation's length: with fLength 2, an fDuration
        // of 3 gives 3, and the default of -1 gives 2.
        return x.fDuration > 0.0f ? x.fDuration : GetHierarchyAnimLength(x.uAnimHash);
    }
    f32 GetControllerRemainingTime(u32 u) override { return HasController(u) ? m_axControllers[u].fRemaining : 0.0f; }
    void SetControllerTargetTimer(u32 u, f32 f) override
    {
        if (HasController(u))
            m_axControllers[u].fTargetTimer = f;
    }
    bool GetControllerTweenOut(u32 u, f32& rfSeconds) override
    {
        // A TYPE_WEIGHT blend has no tween-out to report, and rfSeconds is left untouched then.
        // Otherwise the value comes from the blend given to AddController, not from fTweenOut,
        // which StartControllerTweenOut writes.
        if (!HasController(u) || m_axControllers[u].xBlend.uType == Kelto_MoveAnimation_Blend::TYPE_WEIGHT)
            return false;
        rfSeconds = m_axControllers[u].xBlend.fTweenOut;
        return true;
    }
    void SetControllerBlendWeight(u32 u, f32 f) override
    {
        if (HasController(u))
            m_axControllers[u].fBlendWeight = f;
    }
    u32 GetControllerGroup(u32 u) override { return HasController(u) ? m_axControllers[u].uGroup : 0; }
    u32 AddControllerGroup(u32 uGroupHash, u32 uFlags, s32 iPriority, const Kelto_MoveAnimation_Blend& xBlend,
                           u32 uParentGroupHash, const char* szName) override
    {
        if (m_bFailGroup || m_axGroups.count(uGroupHash) != 0)
            return 0;
        GroupRecord x;
        x.uFlags = uFlags;
        x.iPriority = iPriority;
        x.xBlend = xBlend;
        x.uParent = uParentGroupHash;
        x.szName = szName;
        m_axGroups[uGroupHash] = x;
        return uGroupHash;
    }
    void RefreshGroupTween(u32 uGroupHash, f32 fTweenIn, f32 fTweenOut) override
    {
        if (m_axGroups.count(uGroupHash) != 0)
        {
            m_axGroups[uGroupHash].fTweenIn = fTweenIn;
            m_axGroups[uGroupHash].fTweenOut = fTweenOut;
        }
    }
    bool GetHierarchyAnimTagRange(u32 uAnimHash, u32 uTagBits, f32& rfStart, f32& rfEnd) override
    {
        // One shared bit is enough. The default uRangeBits of 0 matches no tag, so an animation
        // has no range until a test gives it one.
        if (!HasHierarchyAnim(uAnimHash) || !(m_axAnims[uAnimHash].uRangeBits & uTagBits))
            return false;
        rfStart = m_axAnims[uAnimHash].fRangeStart;
        rfEnd = m_axAnims[uAnimHash].fRangeEnd;
        return true;
    }
    bool HasHierarchyAnim(u32 uAnimHash) override { return m_axAnims.count(uAnimHash) != 0; }
    f32 GetHierarchyAnimLength(u32 uAnimHash) override
    {
        return HasHierarchyAnim(uAnimHash) ? m_axAnims[uAnimHash].fLength : 0.0f;
    }
    bool HasSkin() override { return true; }
    // fTime runs from 0 to 1 over the animation and is not clamped, so 1.5 gives one and a half
    // times the travel. pxPosition may be null when only the orientation is wanted, as in
    // GetRootBoneOrientation.
    bool GetRootTransform(u32 uAnimHash, f32 fTime, Kelto_AVector3* pxPosition, Kelto_Quat& rxOrientation) override
    {
        if (!HasHierarchyAnim(uAnimHash))
            return false;
        const AnimRecord& x = m_axAnims[uAnimHash];
        if (pxPosition)
            *pxPosition = x.xTravel * fTime;
        rxOrientation.FromAxisAngle(x.fTurn * fTime, Kelto_Vector_3(0.0f, 1.0f, 0.0f));
        return true;
    }
    bool GetRootVelocity(u32 uAnimHash, f32, f32 fLength, Kelto_AVector3& rxVelocity) override
    {
        // The motion is linear, so the time argument is not needed. fLength is the playing length
        // the caller asks about, not the one in the record: a travel of 4 played in 4 s gives 1.
        // Zero is refused because it is the divisor.
        if (!HasHierarchyAnim(uAnimHash) || fLength <= 0.0f)
            return false;
        rxVelocity = m_axAnims[uAnimHash].xTravel / fLength;
        return true;
    }
    bool GetRootAngularVelocity(u32 uAnimHash, f32, f32 fLength, Kelto_AVector3& rxAxis, f32& rfRate) override
    {
        if (!HasHierarchyAnim(uAnimHash) || fLength <= 0.0f)
            return false;
        rxAxis = Kelto_AVector3(0.0f, 1.0f, 0.0f);
        rfRate = m_axAnims[uAnimHash].fTurn / fLength;
        return true;
    }
    bool GetRootBoneOrientation(u32 uAnimHash, f32 fTime, Kelto_Quat& rxOrientation) override
    {
        return GetRootTransform(uAnimHash, fTime, nullptr, rxOrientation);
    }

    // The newest controller made.
    ControllerRecord& Last() { return m_axControllers[m_auOrder.back()]; }
    u32 LastHash() const { return m_auOrder.back(); }
    void FinishAll()
    {
        for (auto& x : m_axControllers)
            x.second.bFinished = true;
    }

    std::map<u32, ControllerRecord> m_axControllers;
    std::map<u32, AnimRecord> m_axAnims;
    std::map<u32, GroupRecord> m_axGroups;
    bool m_bFailGroup = false;
    std::vector<u32> m_auOrder;
    u32 m_uNext = 100;
    u32 m_uKnownGroup = 0x60;
    u32 m_uDestroyed = 0;
    bool m_bFailAdd = false;
};

class MoveSkinDouble : public Kelto_PhysicalObject_Skin
{
public:
    bool HasAnimation() const override { return true; }
    u32 GetAnimID() const override { return 0; }
    f32 GetAnimEndTime() const override { return 0.0f; }
    void SetAnimEndTime(f32) override {}
    void SetSkin(u32, u32) override {}
    void SetAnimation(u32, s32, f32) override {}
    void Play(u32, s32, f32, f32, f32) override {}
    void PlaySimple(u32, s32, f32) override {}
    void SetOwnerGuid(u32) override {}
    void SetTransform(const Kelto_Vector_3&, const Kelto_Matrix_3x3&) override {}
    u32 GetFlags() const override { return 0; }
    void SetFlags(u32) override {}
    void SetTextureAnimSequence(u32) override {}
    void SetTextureAnimSpeed(f32) override {}
    Kelto_PhysicalObject_LinkAttachment* CreateLinkAttachment(bool, u16, const Kelto_Vector_3&) override
    {
        return nullptr;
    }
    bool AttachBoneRelative(Kelto_PhysicalObject_Skin&, const Kelto_Vector_3&, const Kelto_Quat&, u32) override
    {
        return false;
    }
    bool RemoveAttachedAnimation(Kelto_PhysicalObject_Skin&) override { return false; }
    void GetAnimationWorldTransform(Kelto_Vector_3& rxPosition, Kelto_Matrix_3x3& rxOrientation) override
    {
        rxPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
        rxOrientation = Kelto_Maths::IdentityMatrix3x3;
    }
    Kelto_MoveAnimation* GetMoveAnimation() override
    {
        // Checked first, so clearing m_bWithAnimation takes the move animation away even when
        // m_pxRealAnimation is set. HasAnimation() stays true all the while.
        if (!m_bWithAnimation)
            return nullptr;
        return m_pxRealAnimation ? m_pxRealAnimation : &m_xAnimation;
    }

    AnimationDouble m_xAnimation;
    // Handed out in place of the double when set.
    Kelto_MoveAnimation* m_pxRealAnimation = nullptr;
    bool m_bWithAnimation = true;
};

// A template of entries laid end to end, each with an animation of its own.
class TemplateDouble : public Kelto_MoveAnimTemplate
{
public:
    struct Item
    {
        Kelto_MoveAnimTemplate_Entry xEntry;
        f32 fSeconds;
        u32 uAnim;
    };
    f32 GetDuration(const Kelto_MoveAnimTemplate_MetaTags&) override
    {
        f32 f = 0.0f;
        for (const Item& x : m_axItems)
            f += x.fSeconds;
        return f;
    }
    const Kelto_MoveAnimTemplate_Entry* GetEntryAt(f32 fSeconds, const Kelto_MoveAnimTemplate_MetaTags&,
                                                   f32& rfOffset) override
    {
        f32 fStart = 0.0f;
        for (const Item& x : m_axItems)
        {
            // An entry covers its start but not its end. With entries of 1 s and 6 s, 0.9 gives
            // the first at offset 0.9, 1.0 the second at offset 0, 5.0 the second at offset 4, and
            // 7.5 nothing. With m_bLastLoops the last entry has no end, so 7.5 gives it at offset
            // 6.5.
            if (fSeconds < fStart + x.fSeconds || (m_bLastLoops && &x == &m_axItems.back()))
            {
                rfOffset = fSeconds - fStart;
                return &x.xEntry;
            }
            fStart += x.fSeconds;
        }
        return nullptr;
    }
    u32 ChooseAnimation(const Kelto_MoveAnimTemplate_Entry& xEntry, const Kelto_MoveAnimTemplate_MetaTags&,
                        u32) override
    {
        // Found by address, not by content: the entry must be the one GetEntryAt returned from
        // m_axItems, and a copy of it yields 0. Changing the vector in between can invalidate that
        // pointer.
        for (const Item& x : m_axItems)
            if (&x.xEntry == &xEntry)
                return x.uAnim;
        return 0;
    }
    bool GetRootTransform(f32 fSeconds, const Kelto_MoveAnimTemplate_MetaTags&, Kelto_AVector3* pxPosition,
                          Kelto_Quat& rxOrientation) override
    {
        if (pxPosition)
            *pxPosition = Kelto_AVector3(fSeconds, 0.0f, 0.0f);
        rxOrientation = Kelto_Maths::IdentityQuat;
        return true;
    }
    bool GetRootVelocity(f32, const Kelto_MoveAnimTemplate_MetaTags&, Kelto_AVector3& rxVelocity) override
    {
        rxVelocity = Kelto_AVector3(1.0f, 0.0f, 0.0f);
        return true;
    }
    bool GetRootAngularVelocity(f32, const Kelto_MoveAnimTemplate_MetaTags&, Kelto_AVector3&, f32&) override
    {
        return false;
    }
    std::vector<Item> m_axItems;
    bool m_bLastLoops = false;
};

class GameSceneDouble : public Kelto_MoveGameScene
{
public:
    Kelto_MoveAnimTemplate* FindTemplate(u32 uID) override { return uID == 77 ? &m_xTemplate : nullptr; }
    void GetMetaTags(Kelto_ClientEntity_PhysicalObject&, Kelto_MoveAnimTemplate_MetaTags&) override {}
    bool HasSequenceHandler(Kelto_ClientEntity_PhysicalObject&) override { return m_bHandler; }
    bool IsSequenceHandlerFree(Kelto_ClientEntity_PhysicalObject&) override { return true; }
    u32 GetSequenceGroup(Kelto_ClientEntity_PhysicalObject&, Kelto_MoveAnimation&) override { return 0; }
    void OnTemplateMoveEnded(Kelto_ClientEntity_PhysicalObject&, f32 fBlendOut) override
    {
        m_afEnded.push_back(fBlendOut);
    }
    void StartFaceAnimation(u32, u32) override {}

    TemplateDouble m_xTemplate;
    bool m_bHandler = true;
    std::vector<f32> m_afEnded;
};

// Installs the double for one test.
struct GameSceneScope
{
    // The constructor body runs after m_xScene is built and the destructor body before it is
    // destroyed, so the static pointer does not outlive the scene. Scopes must not be nested: the
    // inner one leaves null behind, not the outer scene.
    GameSceneScope() { Kelto_MoveData_Animation::SetGameScene(&m_xScene); }
    ~GameSceneScope() { Kelto_MoveData_Animation::SetGameScene(nullptr); }
    GameSceneDouble m_xScene;
};

// A movement system whose owner hooks the test sets.
class TestSystem : public Kelto_Movement_System
{
public:
    explicit TestSystem(Kelto_ClientEntity_PhysicalObject* pxOwner) : Kelto_Movement_System(pxOwner) {}
    bool IsLocallyControlled(u32 uGuid) override { return m_bLocal && uGuid == GetOwnerGuid(); }
    bool AcceptMoveNotificationFrom(u32) override { return m_bAccept; }
    using Kelto_Movement_System::RunMoves;
    bool m_bLocal = false;
    bool m_bAccept = false;
};

class OwnerObj : public Kelto_ClientEntity_PhysicalObject
{
public:
    // Kelto_Entity is a virtual base, so the most derived class has to construct it here;
    // arguments that a class in between gives it are ignored.
    explicit OwnerObj(u32 uGuid, bool bWithSystem = true)
        : Kelto_Entity(KeltoEntityClass_PhysicalObject, uGuid),
          Kelto_ClientEntity_PhysicalObject(KeltoEntityClass_PhysicalObject)
    {
        SetInterpolator(nullptr);
        SetSkin(&m_xSkin);
        if (bWithSystem)
            SetMovementSystem(new TestSystem(this));
    }
    ~OwnerObj() override
    {
        // Shutting down in the destructor body happens while m_xSkin still exists; by the time the
        // base destructors run it is gone. The check lets a test shut the object down itself
        // beforehand.
        if (!HasBeenShutdown())
            Kelto_ClientEntity_PhysicalObject::PreDestructionShutdown();
    }
    bool HasMovementSystem() override { return m_bEnabled && Kelto_ClientEntity_PhysicalObject::HasMovementSystem(); }
    TestSystem& System() { return *static_cast<TestSystem*>(GetMovementSystem()); }
    AnimationDouble& Animation() { return m_xSkin.m_xAnimation; }

    MoveSkinDouble m_xSkin;
    bool m_bEnabled = true;
};

// A move whose decisions the test sets; every call of interest goes to the log.
class TestMove : public Kelto_Move
{
public:
    TestMove(Kelto_Movement_System* pxSystem, u32 uHash, std::vector<std::string>* pasLog = nullptr)
        : Kelto_Move(pxSystem, uHash), m_pasLog(pasLog)
    {
    }
    const char* GetName() const override { return "TestMove"; }
    bool CanStart() override
    {
        Log("can-start");
        return m_bCanStart;
    }
    // The two overloads for a request have their own switches and write no log entry. By default a
    // request may start the move and interrupt it, while CanStart() says no until a test sets
    // m_bCanStart.
    bool CanStart(const Kelto_Message_MoveStart*) override { return m_bCanStartRequest; }
    bool CanBeInterruptedBy(const Kelto_Message_MoveStart*) override { return m_bInterruptible; }
    bool Start(const Kelto_Message_MoveStart* pxRequest) override
    {
        Log(pxRequest ? "start-request" : "start");
        ++m_uStarts;
        if (!m_bStartSucceeds)
            return false;
        // The data goes in before Kelto_Move::Start, so the base start already sees it. A start
        // that is set to fail leaves it out, though m_uStarts has counted the attempt.
        if (m_pxAnimation)
            SetAnimationData(m_pxAnimation);
        return Kelto_Move::Start(pxRequest);
    }
    void Abort() override
    {
        Log("abort");
        Kelto_Move::Abort();
    }
    void Finish() override
    {
        Log("finish");
        Kelto_Move::Finish();
    }
    Kelto_Move* Update() override
    {
        Log("update");
        // Runs before the base update, so what the hook changes already counts in the same update.
        // It is a plain function pointer, so a lambda given here cannot capture.
        if (m_pfnOnUpdate)
            m_pfnOnUpdate(*this);
        return Kelto_Move::Update();
    }
    void UpdateMoveData(f32 fFrameTime) override
    {
        if (m_bStuckVelocity)
        {
            // Asks for 1 m/s but stays where it is.
            m_pxMovementSystem->SetVelocity(m_xAskedVelocity);
            m_pxMovementSystem->SetPosition(m_pxMovementSystem->GetPosition());
            return;
        }
        Kelto_Move::UpdateMoveData(fFrameTime);
    }
    void Log(const std::string& s)
    {
        // The hash is written in decimal: a move with hash 0x10 logs "16 update". Moves that share
        // one vector show their order relative to each other.
        if (m_pasLog)
            m_pasLog->push_back(std::to_string(m_uHash) + " " + s);
    }

    std::vector<std::string>* m_pasLog;
    Kelto_MoveData_Animation* m_pxAnimation = nullptr;
    bool m_bCanStart = false;
    bool m_bCanStartRequest = true;
    bool m_bInterruptible = true;
    bool m_bStartSucceeds = true;
    bool m_bStuckVelocity = false;
    Kelto_AVector3 m_xAskedVelocity = Kelto_AVector3(1.0f, 0.0f, 0.0f);
    u32 m_uStarts = 0;
    void (*m_pfnOnUpdate)(TestMove&) = nullptr;
};

// Hands the system a request message as the network would.
inline bool Request(Kelto_Movement_System& rxSystem, u16 usID, u32 uHash, u16 usFlags, u32 uFrom,
                    u32 uSize = Kelto_Message_MoveStart::uSIZE)
{
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, uSize, 0);
    std::vector<u8> aucData(uSize, 0);
    Kelto_Message_MoveStart xPayload;
    xPayload.SetMoveHash(uHash);
    xPayload.m_usFlags = usFlags;
    // A size below uSIZE sends zeros instead of a cut-off payload, and a larger one carries the
    // payload followed by zeros. This lets a test hand over messages of unusual length.
    if (uSize >= Kelto_Message_MoveStart::uSIZE)
        xPayload.Write(aucData.data());
    if (uSize)
        std::memcpy(pxMessage->GetData(), aucData.data(), uSize);
    pxMessage->SetFromGuid(uFrom);
    pxMessage->SetToGuid(rxSystem.GetOwnerGuid());
    const bool bConsumed = rxSystem.HandleMessage(pxMessage);
    Kelto_Network::FreeMessage(pxMessage);
    return bConsumed;
}

struct SentMove
{
    u16 usID;
    u32 uHash;
    u16 usFlags;
    // The four bytes after the hash as one number. usFlags is the first two of the same bytes: 01
    // 00 02 00 gives usFlags 1 and, on a little-endian machine, uSecond 0x20001.
    u32 uSecond;
};

// A client machine (player 1001) with move systems on objects of their own GUIDs.
class MoveFixture : public kelto_network_test::NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        StartClient(1001);
        // The defer setting and the report limiter are static, so without this they would carry
        // over from the test before.
        Kelto_Movement_System::SetDeferUpdates(false);
        Kelto_Movement_System::GetRequestReportLimiter().Reset();
    }
    void TearDown() override
    {
        Kelto_Movement_System::SetDeferUpdates(false);
        NetworkFixture::TearDown();
    }

    // The move messages that left since the last call.
    std::vector<SentMove> TakeSentMoves()
    {
        // Messages are buffered before they reach the platform double; without the flush the
        // newest moves could be missing.
        Kelto_Network::FlushMessageBuffers();
        std::vector<SentMove> ax;
        for (const kelto_network_test::SentMessage& x : kelto_network_test::OpenPacked(m_xPlatform.m_axSent))
        {
            // Other kinds of message are skipped, and so are those under 8 bytes, since the copies
            // below read a 4-byte hash and up to 4 bytes after it.
            if (x.usID < KELTO_MSG_MOVE_START || x.usID > KELTO_MSG_MOVECHAINCOMPLETE || x.aucData.size() < 8)
                continue;
            SentMove xMove{x.usID, 0, 0, 0};
            std::memcpy(&xMove.uHash, x.aucData.data(), 4);
            std::memcpy(&xMove.usFlags, x.aucData.data() + 4, 2);
            std::memcpy(&xMove.uSecond, x.aucData.data() + 4, 4);
            ax.push_back(xMove);
        }
        // Empties the whole list, including the messages skipped above, so the next call sees only
        // what is sent from here on.
        m_xPlatform.m_axSent.clear();
        return ax;
    }

    // One frame of 1/8 s (exact in binary).
    void Step() { Frame(0.125); }
};
} // namespace kelto_move_test

#endif
