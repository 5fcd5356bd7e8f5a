#ifndef VESK_TEST_SUPPORT_H
#define VESK_TEST_SUPPORT_H

// A double owner, recording behaviour classes and a brain that builds them,
// over the network message pool, the behaviour pools and a test scheduler clock.

#include <gtest/gtest.h>

#include <map>
#include <new>
#include <string>
#include <vector>

#include "kelto/independent/chunksystem/kelto_chunk_memory_stream.h"
#include "kelto/independent/core/kelto_mempool.h"
#include "kelto/independent/core/kelto_scheduler.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "project/vesk/behaviour/vesk_behaviour.h"
#include "project/vesk/behaviour/vesk_behaviourparams.h"
#include "project/vesk/behaviourtrees/vesk_behaviourtree_system.h"
#include "project/vesk/core/vesk_brain.h"
#include "project/vesk/core/vesk_brainowner.h"
#include "project/vesk/core/vesk_system.h"
#include "tests/kelto/independent/network/kelto_network_test_support.h"
#include "tests/support/kelto_test_asserts.h"

namespace vesk_test
{
// Test behaviour types live above every type the system numbers.
const u32 T_A = 5001, T_B = 5002, T_C = 5003, T_D = 5004, T_E = 5005;

// Entries have the form type:event, such as "5001:Activate", in the order the calls came. The
// static sits inside an inline function, so all source files that include this header share one
// log.
inline std::vector<std::string>& Log()
{
    static std::vector<std::string> s_asLog;
    return s_asLog;
}

struct Config
{
    // When false, Activate returns false without reaching the base class.
    bool bActivate = true;
    bool bFinishOnUpdate = false;
    bool bFinishOnFrame = false;
    bool bHandle = true;
    bool bNotify = false;
    // Registers with its brain as a game-scene actor when made, as the game-scene actor class does.
    bool bGS2Actor = false;
    // Posted to the brain during the node's per-frame update.
    std::vector<u16> ausPostOnFrame;
};

// Lookups use operator[], which adds a default Config for a type the test never mentioned. Such a
// type activates, handles its messages and never finishes by itself.
inline std::map<u32, Config>& Configs()
{
    static std::map<u32, Config> s_xConfigs;
    return s_xConfigs;
}

// Sizes reported for a type instead of the class's own.
inline std::map<u32, u32>& Sizes()
{
    static std::map<u32, u32> s_xSizes;
    return s_xSizes;
}

// The caller owns the result and hands it back with Kelto_Network::FreeMessage, as Post does. It
// is null when the allocation gives null. Sender and receiver get the same guid, whose default
// equals DoubleOwner's initial m_uGuid.
inline Kelto_Message* NewMessage(u16 usID, const std::vector<u8>& aucData = {}, u32 uGuid = 12345)
{
    Kelto_Message* pxMessage = Kelto_Network::AllocateMessage(usID, static_cast<u32>(aucData.size()), 0,
                                                              aucData.empty() ? nullptr : aucData.data());
    if (pxMessage)
    {
        pxMessage->SetFromGuid(uGuid);
        pxMessage->SetToGuid(uGuid);
    }
    return pxMessage;
}

inline void Post(Vesk_Brain& xBrain, u16 usID, const std::vector<u8>& aucData = {})
{
    Kelto_Message* pxMessage = NewMessage(usID, aucData);
    xBrain.PostMessage(pxMessage);
    // Allocation and release are paired here, so the caller has no message to free.
    Kelto_Network::FreeMessage(pxMessage);
}

class TestBehaviour : public Vesk_Behaviour
{
public:
    TestBehaviour(u32 uType, Vesk_Brain* pxBrain) : Vesk_Behaviour(uType, pxBrain)
    {
        // This flag and bGS2Actor are read only during construction; changing them later has no
        // effect on a behaviour that already exists. The other flags are looked up at each
        // callback and can be changed midway.
        if (Configs()[uType].bNotify)
            SetNotifyBrainOnFinish(true);
        if (Configs()[uType].bGS2Actor)
            pxBrain->RegisterGS2Actor();
    }
    // GetType still works here because the base part is destroyed after this body.
    ~TestBehaviour() override { Say("Destroy"); }
    bool Activate() override
    {
        Say("Activate");
        // The log entry is written even when activation is refused, so "Activate" in the log shows
        // an attempt and not a success.
        return Configs()[GetType()].bActivate && Vesk_Behaviour::Activate();
    }
    bool OnStop() override
    {
        Say("Stop");
        // Logged before the base call, so entries caused by the base class follow "Stop". Pause
        // and resume keep the same order.
        return Vesk_Behaviour::OnStop();
    }
    void OnPause() override
    {
        Say("Pause");
        Vesk_Behaviour::OnPause();
    }
    void OnResume() override
    {
        Say("Resume");
        Vesk_Behaviour::OnResume();
    }
    void Update(f32) override
    {
        Say("Update");
        if (Configs()[GetType()].bFinishOnUpdate)
            Finish();
    }
    void PerFrameUpdate(f32) override
    {
        Say("Frame");
        // Posting comes before the finish below, so the behaviour has not yet finished itself when
        // its messages go out. The loop walks a vector held in the config map, so that type's
        // config must not be replaced or cleared meanwhile; adding other types is harmless, as
        // std::map keeps its elements in place.
        for (u16 usID : Configs()[GetType()].ausPostOnFrame)
            Post(*GetBrain(), usID);
        if (Configs()[GetType()].bFinishOnFrame)
            Finish();
    }
    bool HandleMessage(const Kelto_Message* pxMessage) override
    {
        // Message 7 sent to type 5001 is logged as "5001:Msg7", whether or not it counts as
        // handled.
        Say("Msg" + std::to_string(pxMessage->GetID()));
        return Configs()[GetType()].bHandle;
    }
    // Ends the behaviour as a success: the failed flag is cleared before the finished flag is
    // raised.
    void Finish()
    {
        SetFailed(false);
        SetFinished(true);
    }

private:
    void Say(const std::string& sWhat) { Log().push_back(std::to_string(GetType()) + ":" + sWhat); }
};

class TestBrain : public Vesk_Brain
{
public:
    explicit TestBrain(Vesk_BrainOwner* pxOwner) : Vesk_Brain(pxOwner) {}
    // Shutdown runs while the object is still a TestBrain, so virtual calls made during it reach
    // the overrides below. From the base destructor they would reach Vesk_Brain's own versions.
    ~TestBrain() override { Shutdown(); }
    // The game-scene actor type stands in for its later class too.
    static bool IsTestType(u32 uType) { return (uType >= 5000 && uType < 5100) || uType == VESK_BEHAVIOUR_TYPE_GS2_ACTOR; }
    u32 GetBehaviourSize(u32 uType) override
    {
        // The count check comes first because operator[] alone would insert a size of 0 for the
        // type. An entry wins for any type, not just test ones: with Sizes()[5001] = 4096 the
        // brain reports 4096 instead of sizeof(TestBehaviour).
        if (Sizes().count(uType))
            return Sizes()[uType];
        return IsTestType(uType) ? static_cast<u32>(sizeof(TestBehaviour)) : Vesk_Brain::GetBehaviourSize(uType);
    }
    Kelto_String& GetBehaviourName(Kelto_String& rsName, u32 uType) override
    {
        if (!IsTestType(uType))
            return Vesk_Brain::GetBehaviourName(rsName, uType);
        rsName = ("Test" + std::to_string(uType)).c_str();
        return rsName;
    }
    Vesk_Behaviour* CreateBehaviourHere(u32 uType, void* pMemory) override
    {
        if (!IsTestType(uType))
            return Vesk_Brain::CreateBehaviourHere(uType, pMemory);
        // Constructs in the caller's memory and allocates nothing; pMemory must be large enough
        // and aligned for a TestBehaviour. The leading :: selects the global placement form even
        // if a base class declares its own operator new.
        return ::new (pMemory) TestBehaviour(uType, this);
    }
    u32 m_uScheduledRuns = 0;
    void UpdateBehaviours(f32 fSeconds) override
    {
        // Counted before the base update, so code running inside that update already sees the new
        // number.
        ++m_uScheduledRuns;
        Vesk_Brain::UpdateBehaviours(fSeconds);
    }
};

class DoubleOwner : public Vesk_BrainOwner
{
public:
    u32 m_uGuid = 12345;
    bool m_bUpdate = true;
    s32 m_iPhysicsType = 2;
    Kelto_Vector_3 m_xVelocity{0.0f, 0.0f, 0.0f};
    // The two counters let a test tell a repeated write of the same value from no write at all.
    u32 m_uVelocitySets = 0;
    u32 m_uOrientationSets = 0;
    void GetGUID(u32& ruGuid) override { ruGuid = m_uGuid; }
    void ShouldUpdate(bool& rbUpdate) override { rbUpdate = m_bUpdate; }
    void GetBlueprintHashes(u32& ruType, u32& ruBlueprint) override { ruType = ruBlueprint = 0; }
    void GetPosition(Kelto_Vector_3& rxPosition, u32) override { rxPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f); }
    bool MoveTo(const Kelto_Vector_3&, bool) override { return true; }
    void GetDesiredVelocity(Kelto_Vector_3& rxVelocity) override { rxVelocity = Kelto_Vector_3(0.0f, 0.0f, 0.0f); }
    void SetDesiredDirection(const Kelto_Vector_3&) override {}
    void SetDesiredDirectionTowards(const Kelto_Vector_3&) override {}
    void GetVelocity(Kelto_Vector_3& rxVelocity) override { rxVelocity = m_xVelocity; }
    // The velocity is kept, so GetVelocity returns it afterwards. Orientation differs:
    // SetOrientation only counts, and GetOrientation gives the identity whatever was set.
    void SetLinearVelocity(const Kelto_Vector_3& xVelocity) override
    {
        m_xVelocity = xVelocity;
        ++m_uVelocitySets;
    }
    void GetOrientation(Kelto_Matrix_3x3& rxOrientation) override { rxOrientation.SetIdentity(); }
    void SetOrientation(const Kelto_Matrix_3x3&) override { ++m_uOrientationSets; }
    void Teleport(const Kelto_Vector_3&, const Kelto_Matrix_3x3&, bool) override {}
    void GetAnimSequenceContext(Kelto_AnimSequenceContext&) override {}
    bool GetRootMotion(Kelto_Vector_3&) override { return false; }
    bool GetRootMotionValue(Kelto_Vector_3&, f32&) override { return false; }
    bool GetRootDeltaTransform(Kelto_Vector_3&, Kelto_Quat&) override { return false; }
    void GetPhysicsType(s32& riType) override { riType = m_iPhysicsType; }
    void SetPhysicsType(s32 iType) override { m_iPhysicsType = iType; }
    void SetInBroadphase(bool) override {}
    bool GetLocalBounds(Kelto_Bounding_Box&) override { return false; }
    bool GetPhysicsInfo(s32& riKind, s32& riHandle) override
    {
        riKind = 0;
        riHandle = -1;
        return true;
    }
    void PlayDialogueEvent(u32) override {}
    bool IsDialoguePlaying(u32) override { return false; }
    void PlaySoundEvent(u32) override {}
    bool IsSoundEventPlaying(u32) override { return false; }
    void GetDebugName(Kelto_String& rsName) override { rsName = "double"; }
};

struct SchedulerClock
{
    // Returns a reference so that a test moves time by assigning to it; nothing else advances it.
    static f32& GameTime()
    {
        static f32 s_fTime = 0.0f;
        return s_fTime;
    }
    static f32 Game() { return GameTime(); }
    static f32 Frame() { return 0.0f; }
    static f32 Scale() { return 1.0f; }
    // Gives the midpoint, so scheduling is repeatable: Random(2, 6) is 2 + 0.5 * 4 = 4.
    static f32 Random(f32 fMin, f32 fMax) { return fMin + 0.5f * (fMax - fMin); }
};
inline const Kelto_Scheduler_Clock s_xSchedulerClock = {SchedulerClock::Game, SchedulerClock::Frame,
                                                        SchedulerClock::Scale, SchedulerClock::Random};

class VeskFixture : public kelto_network_test::NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        // The framework's own system object: the game's is tested with the game.
        m_pfnProjectSystem = Vesk_System::GetProjectCreateHook();
        // The hook is saved and cleared before the assertion below. If the server fails to start,
        // SetUp returns there, but googletest still runs TearDown, which then restores the right
        // hook.
        Vesk_System::SetProjectCreateHook(nullptr);
        ASSERT_TRUE(StartServer(false));
        Kelto_Scheduler::Initialise();
        Kelto_Scheduler::SetClock(&s_xSchedulerClock);
        SchedulerClock::GameTime() = 0.0f;
        // The schedulers outlive the tests: an earlier test's later clock would make the first update's
        // interval negative and hold back the early runs of this one.
        Vesk_System::GetBehaviourScheduler().ResetStatistics();
        Vesk_System::GetKnowledgeScheduler().ResetStatistics();
        Vesk_Brain::InitialiseStatic();
        // Cleared last, so entries left by an earlier test or made during this setup are gone when
        // the test body starts.
        Log().clear();
        Configs().clear();
        Sizes().clear();
    }
    void TearDown() override
    {
        // Undoes SetUp roughly in reverse: the behaviour users go first, then the scheduler, then
        // its clock, and the network base last.
        Vesk_BehaviourTree_System::Shutdown();
        Vesk_Brain::ShutdownStatic();
        Kelto_Scheduler::Shutdown();
        Kelto_Scheduler::SetClock(nullptr);
        Vesk_System::SetProjectCreateHook(m_pfnProjectSystem);
        NetworkFixture::TearDown();
    }
    // Compares whole entries: "5001:Msg" does not match "5001:Msg7".
    bool Logged(const std::string& sEntry) const
    {
        for (const std::string& s : Log())
            if (s == sEntry)
                return true;
        return false;
    }
    // Index of an entry in the log, -1 when absent.
    int At(const std::string& sEntry) const
    {
        // Finds the first occurrence only. When two positions are compared to check order, make
        // sure both exist, since the -1 of an absent entry is less than every real index.
        for (size_t i = 0; i < Log().size(); ++i)
            if (Log()[i] == sEntry)
                return static_cast<int>(i);
        return -1;
    }
    // googletest makes a new fixture object for each test, so the owner starts from its defaults
    // every time. A brain local to the test body is destroyed before it.
    DoubleOwner m_xOwner;
    Vesk_System::CreateHook m_pfnProjectSystem = nullptr;
};
} // namespace vesk_test

#endif
