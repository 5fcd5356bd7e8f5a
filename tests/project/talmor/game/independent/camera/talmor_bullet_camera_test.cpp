/*
 * Runs a bullet camera through whole sequences and checks what it shows, sends, releases and
 * reports. Each test adds blueprints to the global blueprint system, builds a four-node bullet
 * path and starts the camera on it. The camera makes its phases through the phase factory, which
 * hands back probe phases that count their calls in one shared log. Time, network, HUD and bullet
 * drawing go through two doubles, which tests steer by setting fields and read back as recorded
 * calls. Blueprints, console, services, model and camera pointer are global state, so the fixture
 * installs them before a test and clears them afterwards.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kelto/independent/blueprint/kelto_blueprint_system.h"
#include "kelto/independent/core/kelto_bitpacker.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/maths/kelto_maths.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/network/kelto_message.h"
#include "kelto/independent/network/kelto_network.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "project/talmor/game/independent/camera/talmor_bullet_camera.h"
#include "project/talmor/game/independent/camera/talmor_bulletcam_model.h"
#include "project/talmor/game/independent/camera/talmor_bulletcam_phase.h"
#include "project/talmor/game/independent/camera/talmor_bulletcam_world.h"
#include "project/talmor/game/independent/core/talmor_game_core.h"
#include "project/talmor/game/independent/network/talmor_msgids.h"
#include "project/talmor/game/independent/network/talmor_player.h"
#include "tests/kelto/independent/entity/physicalobject/kelto_physicalobject_attachment_doubles.h"
#include "tests/kelto/independent/interface/kelto_console_testsupport.h"
#include "tests/project/talmor/game/independent/network/talmor_player_links_double.h"
#include "tests/support/kelto_test_asserts.h"

namespace
{
using kelto_attachment_test::AddBlueprint;
using kelto_attachment_test::Param;
using BcCamera = Talmor_Bullet_Camera;
using BcNode = Talmor_BulletPathNode;

u32 BcH(const char* sz) { return Kelto_GetHashID(sz); }

// Builds the hash of a list entry by seeding with the list prefix and hashing the ID as at least
// two digits. ID 1 is hashed as "01" and ID 31 as "31", so a single digit without its zero would
// name a different entry.
u32 BcEntry(u32 uPrefix, u32 uID)
{
    char ac[8];
    std::snprintf(ac, sizeof(ac), "%02u", uID);
    return Kelto_GetHashID_FromSeed(uPrefix, ac);
}

// Seeds with an entry's own hash, so a setting of entry 1 is the list prefix, then "01", then for
// instance ".MaxScore". The suffix has to bring its own dot.
u32 BcSibling(u32 uEntry, const char* szSuffix) { return Kelto_GetHashID_FromSeed(uEntry, szSuffix); }

// A phase of each family that reads its own blueprint, moves the bullet along the segment over its
// duration and is invalid when its blueprint says so; every one made is counted.
struct BcPhaseLog
{
    // Counts copies as well as fresh phases. All three probe families add to the same number, so a
    // test that needs the count of one start clears the log just before it.
    u32 uCreated = 0;
    u32 uStarted = 0;
    u32 uBulletHits = 0;
};
// Lives in a function static because the factory makes the probes and no test can hand them a log.
// It outlives a test, which is why SetUp assigns a fresh one.
BcPhaseLog& BcLog()
{
    static BcPhaseLog s_x;
    return s_x;
}

// Returns the pointer by reference so the fixture can set and clear it. It must be set before a
// start makes phases, since the probe's default constructor passes it on to the base class.
BcCamera*& CameraUnderTest()
{
    static BcCamera* s_px = nullptr;
    return s_px;
}

// KIND picks the family a probe stands in for: 0 for start, 1 for travel, and 2 for hit. It also
// makes each family a class of its own with its own ID.
template <u32 KIND>
class BcProbePhase final : public Talmor_BulletCam_Phase
{
public:
    // AddPhase writes this same sum as the blueprint's Type, for example 0x7E570001 for travel,
    // and that is how a test blueprint leads the factory to a probe. Change the base in both
    // places or the phases will not be found.
    static constexpr u32 uCLASS = 0x7E570000u + KIND;
    // The creators make phases for the local player's camera, which a test has none of.
    BcProbePhase() : Talmor_BulletCam_Phase(CameraUnderTest()) { ++BcLog().uCreated; }
    // A copy keeps the invalid mark, so copying a phase cannot turn an unusable one into a usable
    // one.
    BcProbePhase(const BcProbePhase& x) : Talmor_BulletCam_Phase(x), m_bInvalid(x.m_bInvalid) { ++BcLog().uCreated; }
    u32 GetClassHashID() const override { return uCLASS; }
    void Initialise(const Kelto_Blueprint* pxStart, const Kelto_Blueprint* pxTravel, const Kelto_Blueprint* pxHit) override
    {
        // All three blueprints are handed to every phase, and a probe reads just the one of its
        // own family. Duration and validity therefore come from the entry the test gave that
        // family.
        const Kelto_Blueprint* px = KIND == 0 ? pxStart : (KIND == 1 ? pxTravel : pxHit);
        InitialiseFromBlueprint(px);
        // A missing blueprint or a missing key leaves the phase valid, so tests have to ask for an
        // invalid one explicitly.
        m_bInvalid = px && px->GetBlueprintValueBool(BcH("Probe.Invalid"), false);
    }
    void Start() override
    {
        // The base start runs as well, so a probe's timing is that of a real phase and only the
        // count is added.
        Talmor_BulletCam_Phase::Start();
        ++BcLog().uStarted;
    }
    void OnBulletHit() override { ++BcLog().uBulletHits; }
    void GetCameraState(Kelto_Vector_3& rxBullet, Kelto_Vector_3& rxCamera, Kelto_Matrix_3x3&) override
    {
        const BcCamera* px = GetBulletCamera();
        // The bullet reaches the segment's end half way through the phase.
        const f32 t = m_fDuration > 0.0f ? Kelto_Maths::Min(1.0f, 2.0f * m_fTime / m_fDuration) : 1.0f;
        // Interpolates along the camera's current segment. With a duration of 2 and a time of 0.5,
        // t is 0.5, so a segment from z 0 to z 10 puts the bullet at z 5. From time 1 on it stays
        // at the end. A duration of zero puts it there at once and avoids the division.
        rxBullet = px->GetSegmentStart() + (px->GetSegmentEnd() - px->GetSegmentStart()) * t;
        // The camera keeps a fixed offset from the bullet. The orientation parameter is left as
        // the caller passed it.
        rxCamera = rxBullet + Kelto_Vector_3(0.0f, -1.0f, -2.0f);
    }
    bool IsValid(const BcNode* px, u32 uFirst, u32 uLast, bool bSync) override
    {
        // The probe's own mark is looked at first, so an invalid probe is refused whatever the
        // path looks like. A valid one still has to satisfy the base class's check of the nodes.
        return !m_bInvalid && Talmor_BulletCam_Phase::IsValid(px, uFirst, uLast, bSync);
    }

private:
    bool m_bInvalid = false;
};

// Each creator pairs with the probe of the same KIND and returns objects made with new, so whoever
// receives one has to delete it.
template <u32 KIND>
class BcProbeCreator final : public Kelto_ClassFactory_Creator<Talmor_BulletCam_Phase>
{
public:
    Talmor_BulletCam_Phase* CreateCopy(const Talmor_BulletCam_Phase& x) const override
    {
        // The cast holds because a creator is registered under the class ID of its own KIND, so
        // the phase to copy has to be that probe type. Registering a creator under another KIND's
        // ID would make this cast wrong.
        return new BcProbePhase<KIND>(static_cast<const BcProbePhase<KIND>&>(x));
    }
    Talmor_BulletCam_Phase* Create() const override { return new BcProbePhase<KIND>(); }
};

void BcRegisterProbes()
{
    // The factory is given the addresses of these creators, so they are statics that last beyond
    // the fixture which first registers them.
    static BcProbeCreator<0> s_x0;
    static BcProbeCreator<1> s_x1;
    static BcProbeCreator<2> s_x2;
    static bool s_bDone = false;
    // SetUp calls this for every test, but the factory is filled once per process. Later calls
    // leave the earlier registration as it is.
    if (s_bDone)
        return;
    s_bDone = true;
    Talmor_BulletCam_PhaseFactory::Get().RegisterClass(BcProbePhase<0>::uCLASS, &s_x0);
    Talmor_BulletCam_PhaseFactory::Get().RegisterClass(BcProbePhase<1>::uCLASS, &s_x1);
    Talmor_BulletCam_PhaseFactory::Get().RegisterClass(BcProbePhase<2>::uCLASS, &s_x2);
}

struct BcSent
{
    u16 usID;
    u32 uTo, uFrom;
    // The bytes are the record's own copy, so a test can unpack them long after the sender's
    // buffer is gone.
    std::vector<u8> auc;
};

// Stands in for the game around the camera. The plain fields are inputs a test changes between
// updates; the vectors and counters record calls in order. The defaults describe a single-player
// client with a known firer, a frame of 0.1 and the skip control at rest.
class BcServicesDouble final : public Talmor_Bullet_Camera_Services
{
public:
    f32 fFrame = 0.1f, fGameScale = 1.0f, fSkip = 0.0f;
    bool bMultiplayer = false, bServer = false, bFirer = true;
    // Holds the node index of each release, so its size tells how often messages were let go and
    // its last element how far.
    std::vector<u32> auReleasedUpTo;
    u32 uShotsReleased = 0, uUnshared = 0;
    std::vector<BcSent> axSent;

    f32 GetRealFrameTime() override { return fFrame; }
    f32 GetGameTimeScale() override { return fGameScale; }
    f32 GetSkipControl() override { return fSkip; }
    bool IsMultiplayer() override { return bMultiplayer; }
    bool IsServer() override { return bServer; }
    bool FindFirer(u32, u32& ruPlayer) override
    {
        // The player ID is written even when the double reports no firer. A shared start is
        // expected to name 1001 as the sender.
        ruPlayer = 1001;
        return bFirer;
    }
    void ReleaseShotUpTo(u32, u32 uNode) override { auReleasedUpTo.push_back(uNode); }
    void ReleaseShot(u32) override { ++uShotsReleased; }
    void HoldShotUnshared(u32) override { ++uUnshared; }
    // Each end marked on the server, with whether the partner's actor was marked too.
    std::vector<bool> abEndsMarked;
    void MarkSequenceEnd(bool bPartnerToo) override { abEndsMarked.push_back(bPartnerToo); }
    std::vector<bool> abHUDShown;
    void SetHUDShown(bool bShown) override { abHUDShown.push_back(bShown); }
    void Send(u16 usID, u32 uTo, u32 uFrom, const void* pData, u32 uSize) override
    {
        const u8* p = static_cast<const u8*>(pData);
        axSent.push_back(BcSent{usID, uTo, uFrom, std::vector<u8>(p, p + uSize)});
    }
    // The sound calls behave as if nothing ever plays: no valid handle is given out, none counts
    // as playing, and stopping one resets it to -1.
    s32 PlaySound(u32, const Kelto_Vector_3*) override { return -1; }
    bool IsSoundPlaying(s32) override { return false; }
    void StopSound(s32& riHandle) override { riHandle = -1; }
    void MoveSound(s32, const Kelto_Vector_3&) override {}
    void QueueMixerPreset(u32) override {}
    void UnqueueMixerPreset(u32) override {}
};

// Records what the camera asks of its bullet; the marker sits 0.1 behind the model.
class BcModelDouble final : public Talmor_BulletCam_Model
{
public:
    struct Render
    {
        Kelto_Vector_3 xPosition;
        Kelto_Matrix_3x3 xOrientation;
        f32 fTimeStep;
        u32 uFlags;
    };
    std::vector<u32> auModelsMade, auModelsDeleted, auTrailsReleased;
    struct Trail
    {
        u32 uEffect;
        Kelto_Vector_3 xPosition, xDirection;
    };
    std::vector<Trail> axTrails;
    std::vector<Kelto_Vector_3> axTrailMoves;
    std::vector<Render> axRenders;
    std::vector<std::pair<u32, u32>> axSkins, axImpactEffects;
    // Where the model was last drawn. The marker is computed from it, so the marker moves when
    // RenderModel is called and not when the bullet's position changes.
    Kelto_Vector_3 xModelAt{0.0f, 0.0f, 0.0f};

    u32 CreateModel(u32 uSkin) override
    {
        auModelsMade.push_back(uSkin);
        // The skin is added before the size is read, so the first model gets handle 41 and the
        // next 42. Tests look for 41 among the deleted models.
        return 40 + static_cast<u32>(auModelsMade.size());
    }
    void DeleteModel(u32 uModel) override { auModelsDeleted.push_back(uModel); }
    void RenderModel(u32, const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation, f32 fTimeStep,
                     u32 uFlags) override
    {
        xModelAt = xPosition;
        axRenders.push_back(Render{xPosition, xOrientation, fTimeStep, uFlags});
    }
    bool GetMarkerPosition(u32, u32 uMarker, Kelto_Vector_3& rx) override
    {
        // A model drawn at z 6 has its marker at z 5.9, which lets a test tell a trail that
        // follows the marker from one that follows the model.
        rx = xModelAt - Kelto_Vector_3(0.0f, 0.0f, 0.1f);
        // Reports success for the bullet marker alone, though the position is written for any
        // marker asked for.
        return uMarker == BcCamera::uBULLET_MARKER;
    }
    void SetModelSkin(u32, u32 uSkin, u32 uSlot) override { axSkins.emplace_back(uSkin, uSlot); }
    void AttachImpactEffect(u32, u32 uContainer, u32 uMarker) override { axImpactEffects.emplace_back(uContainer, uMarker); }
    u32 CreateTrail(u32 uEffect, const Kelto_Vector_3& xPosition, const Kelto_Vector_3& xDirection) override
    {
        axTrails.push_back(Trail{uEffect, xPosition, xDirection});
        // Every trail gets the same handle, so the trails made are told apart by their records in
        // axTrails. Tests expect 70 among the released ones.
        return 70;
    }
    void MoveTrail(u32, const Kelto_Vector_3& x) override { axTrailMoves.push_back(x); }
    void ReleaseTrail(u32 uTrail) override { auTrailsReleased.push_back(uTrail); }
};

constexpr u32 BC_BULLETCAM = 0xB0C00001u;
constexpr u32 BC_SEQUENCE = 0xB0C00002u;
// Some tests use BC_TRAVEL + 1 and + 2 for more travel phases. BC_TRAVEL + 1 has the same value as
// BC_HIT, so one test cannot add a blueprint under both.
constexpr u32 BC_START = 0xB0C00010u, BC_TRAVEL = 0xB0C00011u, BC_HIT = 0xB0C00012u;
constexpr u32 BC_VICTIM = 500;

// Holds the camera, its doubles and the path, and sets up the global state they rely on. A test
// adds its phases first, then the sequence naming them, then calls MakeShot and StartShot.
class BulletCameraTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Starts from an empty blueprint system, so the fixed hashes above can be reused by every
        // test.
        Kelto_Blueprint_System::Reset();
        BcRegisterProbes();
        BcLog() = BcPhaseLog();
        // The console gets its test I/O before it is initialised, and is initialised before the
        // camera registers its items. The variable set below exists only after that registration.
        Kelto_CommandConsole::SetIOFactory(Kelto_TestConsoleIO::Create);
        Kelto_CommandConsole::Initialise();
        BcCamera::RegisterConsoleItems();
        Kelto_CommandConsole::SetVar_Bool("Talmor.BulletCam.ForceSequence.Active", false);
        // The camera reaches its services and its model through global pointers, so both have to
        // be in place before the first start.
        BcCamera::SetServices(&m_xServices);
        Talmor_BulletCam_Model::Set(&m_xModel);
        CameraUnderTest() = &m_xCamera;
        // A fixed seed makes the weighted phase choices the same on each run of a test.
        Kelto_Random::Seed(7);
    }
    void TearDown() override
    {
        // Stops the camera while the doubles are still installed, because a running sequence
        // deletes its model and releases its trail on the way out. A test that leaves early
        // through a failed ASSERT is tidied up here too.
        m_xCamera.Stop(false);
        CameraUnderTest() = nullptr;
        BcCamera::SetServices(nullptr);
        Talmor_BulletCam_Model::Set(nullptr);
        Kelto_CommandConsole::SetVar_Bool("Talmor.BulletCam.ForceSequence.Active", false);
        Kelto_CommandConsole::Shutdown();
        Kelto_CommandConsole::SetIOFactory(nullptr);
        Kelto_Blueprint_System::Shutdown();
    }
    // The data of a new case: blueprints keep the first of a hash.
    static void ClearBlueprints() { Kelto_Blueprint_System::Reset(); }
    // A phase blueprint of the family's probe kind.
    static void AddPhase(u32 uHash, u32 uKind, f32 fDuration, std::vector<Param> axMore = {})
    {
        // The caller's extra parameters come in by value, so these three common ones are added to
        // a private copy.
        axMore.push_back(Param::HashKey(BcH("Type"), 0x7E570000u + uKind));
        axMore.push_back(Param::FloatKey(BcH("Duration"), fDuration));
        // Differs from the idle time scale of 1, so a test can see from GetTimeScale whether a
        // phase is in control.
        axMore.push_back(Param::FloatKey(BcH("TimeScale"), 0.25f));
        AddBlueprint(Talmor_BulletCam_Phase::uBLUEPRINT_TYPE, uHash, axMore);
    }
    // The bullet-cam blueprint with one sequence holding the given list entries.
    static void AddSequence(const std::vector<Param>& axEntries, std::vector<Param> axBulletCam = {})
    {
        // A sequence is a blueprint of the same type as the bullet cam itself. The bullet cam
        // points to it from entry 01 of its sequence list, which is why sequence ID 1 appears in
        // records and replays.
        AddBlueprint(BcCamera::uBLUEPRINT_TYPE, BC_SEQUENCE, axEntries);
        axBulletCam.push_back(Param::HashKey(BcEntry(BcCamera::uSEQUENCE_LIST, 1), BC_SEQUENCE));
        AddBlueprint(BcCamera::uBLUEPRINT_TYPE, BC_BULLETCAM, axBulletCam);
    }
    static Param ListItem(u32 uPrefix, u32 uID, u32 uPhase) { return Param::HashKey(BcEntry(uPrefix, uID), uPhase); }
    // Muzzle, the victim's entry and exit, and the bullet's stop.
    void MakeShot(bool bVictimFlag = true)
    {
        // Rebuilds all four nodes, so changes an earlier case made to the path are gone. The
        // victim is entered at z 10 and left at z 10.5, and the bullet stops at z 20. The first
        // segment therefore ends at node 1, and the one after it ends at node 3.
        m_axNodes.assign(4, BcNode());
        m_axNodes[0].SetKind(TALMOR_BULLETPATH_START);
        m_axNodes[1].SetKind(TALMOR_BULLETPATH_ENTITY_HIT, 3);
        m_axNodes[1].m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 10.0f);
        m_axNodes[1].m_uEntityGuid = BC_VICTIM;
        if (bVictimFlag)
            m_axNodes[1].m_uTypeAndFlags |= BcNode::FLAG_VICTIM;
        m_axNodes[2].SetKind(TALMOR_BULLETPATH_ENTITY_EXIT);
        m_axNodes[2].m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 10.5f);
        m_axNodes[2].m_uEntityGuid = BC_VICTIM;
        m_axNodes[3].SetKind(TALMOR_BULLETPATH_WORLD_HIT);
        m_axNodes[3].m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 20.0f);
    }
    void StartShot(f32 fScore, bool bSync = false, const Talmor_BulletCamRecord::Record* pxReplay = nullptr)
    {
        // The blueprint is looked up on every start, so data added after ClearBlueprints is what
        // the next start uses. The firer's GUID is 77, which the message tests expect to find
        // again.
        m_xCamera.Start(m_axNodes.data(), static_cast<u32>(m_axNodes.size()), 77, 5,
                        Kelto_Blueprint_System::GetBlueprint(BcCamera::uBLUEPRINT_TYPE, BC_BULLETCAM), fScore, bSync,
                        pxReplay);
    }
    // Members are destroyed in reverse order, so the camera goes before the doubles it uses. Keep
    // both doubles declared above it.
    BcServicesDouble m_xServices;
    BcModelDouble m_xModel;
    BcCamera m_xCamera{30};
    std::vector<BcNode> m_axNodes;
};
} // namespace

TEST_F(BulletCameraTest, AShotWithoutAVictimFlaggedHitAfterTheMuzzleStartsNothing)
{
    // The sequence itself could be shown, so the path alone decides whether these starts succeed.
    AddPhase(BC_TRAVEL, 1, 1.0f);
    AddSequence({ListItem(BcCamera::uTRAVEL_PHASE_LIST, 1, BC_TRAVEL)});
    MakeShot(false);
    StartShot(10.0f);
    EXPECT_FALSE(m_xCamera.IsActive());
    // No phase was made, so the shot is refused before any sequence is tried.
    EXPECT_EQ(BcLog().uCreated, 0u);
    EXPECT_EQ(BcCamera::GetTimeScale(), 1.0f);
    // A victim flag on the muzzle node does not count either.
    MakeShot(false);
    // Node 0 now looks just like a victim hit, and the start still fails because the search begins
    // after the muzzle.
    m_axNodes[0].SetKind(TALMOR_BULLETPATH_ENTITY_HIT);
    m_axNodes[0].m_uTypeAndFlags |= BcNode::FLAG_VICTIM;
    StartShot(10.0f);
    EXPECT_FALSE(m_xCamera.IsActive());
    MakeShot(true);
    StartShot(10.0f);
    EXPECT_TRUE(m_xCamera.IsActive());
    EXPECT_EQ(m_xCamera.GetVictimGuid(), BC_VICTIM);
    EXPECT_EQ(BcCamera::GetTimeScale(), 0.25f) << "the first phase's time scale";
}

// Three sequences are tried on each side, the score halved after each pair of sides; a forced
// sequence and a replay are tried once on each side.
TEST_F(BulletCameraTest, ASequenceIsRetriedOnBothSidesWithAFallingScore)
{
    // Entry 1 could not be shown even if it were chosen, so a successful start has to come from
    // entry 2.
    AddPhase(BC_TRAVEL, 1, 1.0f, {Param::BoolKey(BcH("Probe.Invalid"), true)});
    AddPhase(BC_TRAVEL + 1, 1, 1.0f);
    // Entry 2 only fits a score of 30 or less.
    AddSequence({ListItem(BcCamera::uTRAVEL_PHASE_LIST, 1, BC_TRAVEL), ListItem(BcCamera::uTRAVEL_PHASE_LIST, 2, BC_TRAVEL + 1),
                 Param::FloatKey(BcSibling(BcEntry(BcCamera::uTRAVEL_PHASE_LIST, 1), ".MaxScore"), 0.0f),
                 Param::FloatKey(BcSibling(BcEntry(BcCamera::uTRAVEL_PHASE_LIST, 2), ".MaxScore"), 30.0f)});
    MakeShot();
    StartShot(200.0f);
    EXPECT_FALSE(m_xCamera.IsActive()) << "200, 100 and 50 never fit";
    // The score is halved after the third pair as well, although no fourth pair follows: 200, 100
    // and 50 are tried, and 25 is what remains.
    EXPECT_FLOAT_EQ(m_xCamera.GetScore(), 25.0f);
    StartShot(100.0f);
    EXPECT_TRUE(m_xCamera.IsActive()) << "the third pair tries 25";
    EXPECT_FLOAT_EQ(m_xCamera.GetScore(), 25.0f);
    // Index 1 is the travel phase's place among the phase IDs, and the value is the number of the
    // list entry, not a position in the running sequence.
    EXPECT_EQ(m_xCamera.GetPhaseID(1), 2u);
    m_xCamera.Stop(false);

    // Every try builds the always-invalid phase: six tries, then two when forced.
    ClearBlueprints();
    // The same hashes are added again with other data, which takes effect only because the
    // blueprints were cleared first.
    AddPhase(BC_TRAVEL, 1, 1.0f, {Param::BoolKey(BcH("Probe.Invalid"), true)});
    AddSequence({ListItem(BcCamera::uTRAVEL_PHASE_LIST, 1, BC_TRAVEL)});
    const struct
    {
        bool bForced;
        u32 uTries;
    } axCases[] = {{false, 6}, {true, 2}};
    for (const auto& c : axCases)
    {
        // Clears the log for each case. Every try makes one phase here, so the count equals the
        // tries: three pairs of two sides give 6, and a single pair gives 2.
        BcLog() = BcPhaseLog();
        Kelto_CommandConsole::SetVar_Bool("Talmor.BulletCam.ForceSequence.Active", c.bForced);
        const bool bMirroredBefore = m_xCamera.IsMirrored();
        StartShot(10.0f);
        EXPECT_FALSE(m_xCamera.IsActive());
        EXPECT_EQ(BcLog().uCreated, c.uTries) << c.bForced;
        // The side changes twice in a pair, so after whole pairs it is the same as before the
        // start.
        EXPECT_EQ(m_xCamera.IsMirrored(), bMirroredBefore) << "back on the first side after each pair";
    }
    // Forcing also limits a start to two tries, so it has to be off for the replay's count of 2 to
    // mean anything.
    Kelto_CommandConsole::SetVar_Bool("Talmor.BulletCam.ForceSequence.Active", false);
    BcLog() = BcPhaseLog();
    Talmor_BulletCamRecord::Record xReplay;
    // A replay names its choices by list entry number, so 1 picks the one sequence and the one
    // travel phase added above.
    xReplay.uSequenceID = 1;
    xReplay.uTravelPhaseID = 1;
    StartShot(10.0f, true, &xReplay);
    EXPECT_EQ(BcLog().uCreated, 2u) << "a replay";
}

TEST_F(BulletCameraTest, ATravelPhaseThatIncludesTheHitDropsTheHitPhase)
{
    // The sequence lists a hit phase as well, so this parameter is the one reason for it to be
    // absent.
    AddPhase(BC_TRAVEL, 1, 1.0f, {Param::BoolKey(BcCamera::uPARAM_INCLUDES_HIT, true)});
    AddPhase(BC_HIT, 2, 1.0f);
    AddSequence({ListItem(BcCamera::uTRAVEL_PHASE_LIST, 1, BC_TRAVEL), ListItem(BcCamera::uHIT_PHASE_LIST, 1, BC_HIT)});
    MakeShot();
    StartShot(10.0f);
    ASSERT_TRUE(m_xCamera.IsActive());
    EXPECT_EQ(m_xCamera.GetNumPhases(), 1u);
    EXPECT_EQ(m_xCamera.GetPhase(0)->GetClassHashID(), BcProbePhase<1>::uCLASS);
    EXPECT_EQ(BcLog().uCreated, 1u) << "the hit phase is not even made";
}

// A start phase that cannot show the shot is dropped when others follow, and the partner's replay
// drops it by the record's flag even where it could show it.
TEST_F(BulletCameraTest, AnInvalidStartPhaseIsDroppedAndTheReplayDropsItToo)
{
    // Of the three listed phases just the start phase is unusable, so two should remain and the
    // travel phase should move up to index 0.
    AddPhase(BC_START, 0, 1.0f, {Param::BoolKey(BcH("Probe.Invalid"), true)});
    AddPhase(BC_TRAVEL, 1, 1.0f);
    AddPhase(BC_HIT, 2, 1.0f);
    AddSequence({ListItem(BcCamera::uSTART_PHASE_LIST, 1, BC_START), ListItem(BcCamera::uTRAVEL_PHASE_LIST, 1, BC_TRAVEL),
                 ListItem(BcCamera::uHIT_PHASE_LIST, 1, BC_HIT)});
    MakeShot();
    StartShot(10.0f);
    ASSERT_TRUE(m_xCamera.IsActive());
    EXPECT_TRUE(m_xCamera.WasStartPhaseDropped());
    ASSERT_EQ(m_xCamera.GetNumPhases(), 2u);
    EXPECT_EQ(m_xCamera.GetPhase(0)->GetClassHashID(), BcProbePhase<1>::uCLASS);
    m_xCamera.Stop(false);

    ClearBlueprints();
    // The start phase is usable this time, so if it is missing, only the record's flag can have
    // removed it.
    AddPhase(BC_START, 0, 1.0f);
    AddPhase(BC_TRAVEL, 1, 1.0f);
    AddPhase(BC_HIT, 2, 1.0f);
    AddSequence({ListItem(BcCamera::uSTART_PHASE_LIST, 1, BC_START), ListItem(BcCamera::uTRAVEL_PHASE_LIST, 1, BC_TRAVEL),
                 ListItem(BcCamera::uHIT_PHASE_LIST, 1, BC_HIT)});
    Talmor_BulletCamRecord::Record xReplay;
    xReplay.uSequenceID = xReplay.uStartPhaseID = xReplay.uTravelPhaseID = xReplay.uHitPhaseID = 1;
    xReplay.bStartPhaseDropped = true;
    StartShot(10.0f, true, &xReplay);
    ASSERT_TRUE(m_xCamera.IsActive());
    EXPECT_EQ(m_xCamera.GetNumPhases(), 2u);
    EXPECT_EQ(m_xCamera.GetPhase(0)->GetClassHashID(), BcProbePhase<1>::uCLASS);
    m_xCamera.Stop(false);
    // The same replay without the flag keeps all three phases.
    xReplay.bStartPhaseDropped = false;
    StartShot(10.0f, true, &xReplay);
    EXPECT_EQ(m_xCamera.GetNumPhases(), 3u);
}

// The bullet runs on real time: a paused game freezes it, a node is passed exactly when the bullet
// reaches it, the held messages go out up to it, and the end of the last phase stops the sequence.
TEST_F(BulletCameraTest, TheSequenceRunsOnRealTimeAndPassesNodesAsTheBulletReachesThem)
{
    // With a duration of 2 the probe's bullet reaches the hit at time 1 and the phase ends at time
    // 2, which leaves room to look at the path between the two.
    AddPhase(BC_TRAVEL, 1, 2.0f);
    AddSequence({ListItem(BcCamera::uTRAVEL_PHASE_LIST, 1, BC_TRAVEL)});
    MakeShot();
    StartShot(10.0f);
    ASSERT_TRUE(m_xCamera.IsActive());
    m_xServices.fGameScale = 0.0f;
    // The frame time is still 0.1 here, so a phase time of zero comes from the game scale being
    // zero.
    m_xCamera.Update();
    EXPECT_EQ(m_xCamera.GetPhase(0)->GetTime(), 0.0f) << "paused";
    m_xServices.fGameScale = 0.25f;
    m_xServices.fFrame = 0.5f;
    // The full frame of 0.5 is added although the game runs at a quarter speed. Half of the way to
    // z 10 gives z 5.
    m_xCamera.Update();
    EXPECT_FLOAT_EQ(m_xCamera.GetPhase(0)->GetTime(), 0.5f) << "real time, not the game's";
    EXPECT_FLOAT_EQ(m_xCamera.GetBulletPosition().z, 5.0f);
    m_xServices.fFrame = 0.25f;
    // The time is now 0.75 and the bullet is at z 7.5, so node 1 lies ahead and nothing may be
    // released.
    m_xCamera.Update();
    EXPECT_EQ(m_xCamera.GetLastPassedNode(), 0u) << "short of the hit";
    EXPECT_TRUE(m_xServices.auReleasedUpTo.empty());
    // The time is now exactly 1 and the bullet stands on the node. Steps of 0.5 and 0.25 add up
    // without rounding in floating point, so the exact comparison with 10 is sound.
    m_xCamera.Update();
    ASSERT_TRUE(m_xCamera.IsActive());
    EXPECT_EQ(m_xCamera.GetBulletPosition().z, 10.0f);
    EXPECT_EQ(m_xCamera.GetLastPassedNode(), 1u) << "at the node: passed";
    ASSERT_EQ(m_xServices.auReleasedUpTo.size(), 1u);
    EXPECT_EQ(m_xServices.auReleasedUpTo.back(), 1u);
    m_xServices.fFrame = 1.0f;
    // Brings the phase's time to 2, its full duration, and no other phase follows.
    m_xCamera.Update();
    EXPECT_FALSE(m_xCamera.IsActive()) << "the last phase ended";
    EXPECT_EQ(BcCamera::GetTimeScale(), 1.0f);
    EXPECT_GE(m_xServices.uShotsReleased, 1u);
}

TEST_F(BulletCameraTest, TheSkipControlEndsTheSequenceAtOnce)
{
    AddPhase(BC_START, 0, 1.0f);
    AddPhase(BC_TRAVEL, 1, 1.0f);
    AddSequence({ListItem(BcCamera::uSTART_PHASE_LIST, 1, BC_START), ListItem(BcCamera::uTRAVEL_PHASE_LIST, 1, BC_TRAVEL)});
    MakeShot();
    StartShot(10.0f);
    ASSERT_TRUE(m_xCamera.IsActive());
    EXPECT_EQ(m_xServices.abHUDShown, std::vector<bool>{false}) << "the HUD goes while the sequence runs";
    m_xServices.fSkip = 1.0f;
    // This frame of 0.1 is far short of the first phase's duration, so the skip control is what
    // ends the sequence.
    m_xCamera.Update();
    EXPECT_FALSE(m_xCamera.IsActive());
    EXPECT_EQ(m_xServices.abHUDShown, (std::vector<bool>{false, true})) << "and comes back";
    EXPECT_EQ(BcLog().uStarted, 1u) << "the travel phase never starts";
    // Stopping also clears whose shot it was, so the GUID no longer names the firer.
    EXPECT_EQ(m_xCamera.GetFirerGuid(), BcCamera::uNONE);
    EXPECT_TRUE(m_xServices.abEndsMarked.empty()) << "a client marks no end";
}

// A sequence that finishes on the server ends the local player's bullet-cam time there, and the
// partner's for a shared one; one that is dropped or stopped unfinished ends nobody's.
TEST_F(BulletCameraTest, AFinishedSequenceOnTheServerMarksItsEnd)
{
    AddPhase(BC_TRAVEL, 1, 1.0f);
    AddSequence({ListItem(BcCamera::uTRAVEL_PHASE_LIST, 1, BC_TRAVEL)});
    MakeShot();
    m_xServices.bServer = true;
    const struct
    {
        bool bSync, bFinish;
        // The expected marks of one case: an empty list for no mark, and otherwise one element
        // that tells whether the partner was marked too.
        std::vector<bool> abMarked;
    } axCases[] = {{false, true, {false}}, {true, true, {true}}, {false, false, {}}};
    for (const auto& c : axCases)
    {
        m_xServices.abEndsMarked.clear();
        StartShot(10.0f, c.bSync);
        ASSERT_TRUE(m_xCamera.IsActive());
        if (c.bFinish)
        {
            // One frame longer than the whole phase, so a single update carries the sequence to
            // its end.
            m_xServices.fFrame = 2.0f;
            m_xCamera.Update();
        }
        else
            m_xCamera.Stop(false);
        EXPECT_FALSE(m_xCamera.IsActive());
        EXPECT_EQ(m_xServices.abEndsMarked, c.abMarked) << c.bSync << c.bFinish;
    }
}

// Entries outside their score window are skipped, a weight of 0 is never chosen, and a list of
// more than 30 fitting entries is reported and cut there.
TEST_F(BulletCameraTest, PhasesAreChosenByWeightInsideTheirScoreWindow)
{
    AddPhase(BC_TRAVEL, 1, 1.0f);
    AddPhase(BC_TRAVEL + 1, 1, 2.0f);
    // The three durations differ, so the remaining time shows which phase was really built and not
    // just which ID was noted.
    AddPhase(BC_TRAVEL + 2, 1, 3.0f);
    const u32 uList = BcCamera::uTRAVEL_PHASE_LIST;
    // At a score of 10, entry 1 is below its minimum of 50 and entry 2 has no weight, which leaves
    // entry 3 as the one possible choice.
    AddSequence({ListItem(uList, 1, BC_TRAVEL), ListItem(uList, 2, BC_TRAVEL + 1), ListItem(uList, 3, BC_TRAVEL + 2),
                 Param::FloatKey(BcSibling(BcEntry(uList, 1), ".MinScore"), 50.0f),
                 Param::FloatKey(BcSibling(BcEntry(uList, 2), ".Weight"), 0.0f)});
    MakeShot();
    // The choice is random, so one start could land on the expected entry by chance. Repeating it
    // makes a wrong rule likely to show.
    for (int i = 0; i < 8; ++i)
    {
        StartShot(10.0f);
        ASSERT_TRUE(m_xCamera.IsActive());
        EXPECT_EQ(m_xCamera.GetPhaseID(1), 3u);
        EXPECT_EQ(m_xCamera.GetRemainingTime(), 3.0f);
        m_xCamera.Stop(false);
    }
    ClearBlueprints();
    AddPhase(BC_TRAVEL, 1, 1.0f);
    std::vector<Param> axMany;
    for (u32 u = 1; u <= 31; ++u)
        axMany.push_back(ListItem(uList, u, BC_TRAVEL));
    // If the last entry took part in the draw, this weight would make it win almost every time.
    // That makes its absence in eight starts telling.
    axMany.push_back(Param::FloatKey(BcSibling(BcEntry(uList, 31), ".Weight"), 1000.0f));
    AddSequence(axMany);
    // Has to exist before the first start, because the report is raised while the phases are being
    // chosen.
    Kelto_TestAssertCapture xAsserts;
    for (int i = 0; i < 8; ++i)
    {
        StartShot(10.0f);
        EXPECT_LE(m_xCamera.GetPhaseID(1), 30u) << "the 31st, however heavy, is past the cap";
        m_xCamera.Stop(false);
    }
    EXPECT_TRUE(xAsserts.Has("Too many valid phases for this score."));
}

// The console's record of the last sequence, and what a multiplayer start sends: a shared
// sequence to the server from the firer's player, an unshared one's time left from a client only.
TEST_F(BulletCameraTest, AStartPublishesTheSequenceAndSendsWhatItsKindAsks)
{
    AddPhase(BC_TRAVEL, 1, 1.5f);
    AddPhase(BC_HIT, 2, 0.5f);
    AddSequence({ListItem(BcCamera::uTRAVEL_PHASE_LIST, 1, BC_TRAVEL), ListItem(BcCamera::uHIT_PHASE_LIST, 1, BC_HIT)});
    MakeShot();
    m_xServices.bMultiplayer = true;
    // The server flag is still off, so this shared start is made by a client in a multiplayer
    // game.
    StartShot(10.0f, true);
    ASSERT_TRUE(m_xCamera.IsActive());
    // Console integers are signed, so the GUID is cast back before it is compared.
    EXPECT_EQ(static_cast<u32>(Kelto_CommandConsole::GetVar_Int("Talmor.BulletCam.LastSequence.Victim")), BC_VICTIM);
    EXPECT_EQ(Kelto_CommandConsole::GetVar_Int("Talmor.BulletCam.LastSequence.SequenceID"), 1);
    EXPECT_EQ(Kelto_CommandConsole::GetVar_Int("Talmor.BulletCam.LastSequence.StartPhaseID"), 0)
        << "no start phase was chosen: an ID that names no entry";
    EXPECT_EQ(Kelto_CommandConsole::GetVar_Int("Talmor.BulletCam.LastSequence.HitPhaseID"), 1);
    ASSERT_EQ(m_xServices.axSent.size(), 1u);
    const BcSent& x = m_xServices.axSent[0];
    EXPECT_EQ(x.usID, TALMOR_MSGID_SYNCHRONISED_BULLETCAM);
    EXPECT_EQ(x.uTo, 0u);
    EXPECT_EQ(x.uFrom, 1001u);
    Talmor_BulletCamRecord::Record xRecord;
    // Unpack returns null when the bytes form a valid record, so the fields below are read only
    // after that has been established.
    ASSERT_EQ(Talmor_BulletCamRecord::Unpack(x.auc.data(), static_cast<u32>(x.auc.size()), xRecord), nullptr);
    EXPECT_EQ(xRecord.uFirerGuid, 77u);
    EXPECT_EQ(xRecord.uNumNodes, 4u);
    EXPECT_EQ(xRecord.uSequenceBlueprint, BC_BULLETCAM);
    EXPECT_EQ(xRecord.uStartPhaseID, 0u);
    EXPECT_EQ(xRecord.uTravelPhaseID, 1u);
    m_xCamera.Stop(false);

    for (bool bServer : {false, true})
    {
        // Each round starts with an empty list, so a message from the shared start or from the
        // other role is not counted.
        m_xServices.axSent.clear();
        m_xServices.bServer = bServer;
        StartShot(10.0f, false);
        ASSERT_TRUE(m_xCamera.IsActive());
        EXPECT_GE(m_xServices.uUnshared, 1u);
        if (bServer)
            EXPECT_TRUE(m_xServices.axSent.empty()) << "the server sends itself nothing";
        else
        {
            ASSERT_EQ(m_xServices.axSent.size(), 1u);
            EXPECT_EQ(m_xServices.axSent[0].usID, TALMOR_MSGID_REMOTELOCAL_BULLETCAM);
            EXPECT_EQ(m_xServices.axSent[0].uTo, 77u);
            f32 fLeft = 0.0f;
            // The message is a bare float with no header. It is copied out with memcpy because a
            // byte buffer need not be aligned for one.
            ASSERT_EQ(m_xServices.axSent[0].auc.size(), 4u);
            std::memcpy(&fLeft, m_xServices.axSent[0].auc.data(), 4);
            // The two phases last 1.5 and 0.5, and no time has passed since the start.
            EXPECT_FLOAT_EQ(fLeft, 2.0f) << "both phases' time";
        }
        m_xCamera.Stop(false);
    }
}

// The phases find a victim's exit from its hit or from the exit itself, and are told when they
// ask this of a node that names no entity.
TEST_F(BulletCameraTest, AVictimsExitIsFoundFromItsHit)
{
    AddPhase(BC_TRAVEL, 1, 1.0f);
    AddSequence({ListItem(BcCamera::uTRAVEL_PHASE_LIST, 1, BC_TRAVEL)});
    MakeShot();
    StartShot(10.0f);
    ASSERT_TRUE(m_xCamera.IsActive());
    const struct
    {
        u32 uNode;
        bool bFound;
        // A null report means the call has to raise no assert at all, so a found exit is checked
        // for silence as well.
        const char* szReport;
    } axCases[] = {
        {1, true, nullptr},
        {2, true, nullptr},
        {3, false, "Trying to find a victim exit on a path index which didn't hit or exit an entity."},
        {9, false, "Trying to find a victim exit on a path index which didn't hit or exit an entity."},
    };
    for (const auto& c : axCases)
    {
        // A fresh capture for each case, so a report from an earlier node cannot satisfy a later
        // one.
        Kelto_TestAssertCapture xAsserts;
        Kelto_Vector_3 xExit(0.0f, 0.0f, 0.0f);
        EXPECT_EQ(m_xCamera.FindVictimExit(c.uNode, xExit), c.bFound) << c.uNode;
        if (c.bFound)
        {
            EXPECT_EQ(xExit.z, 10.5f) << c.uNode;
        }
        EXPECT_TRUE(c.szReport ? xAsserts.Has(c.szReport) : xAsserts.Count() == 0) << c.uNode;
    }
    // A hit without a later exit of the same entity has none.
    m_xCamera.Stop(false);
    // The exit now belongs to another entity. The hit itself is unchanged and still flagged, so
    // the sequence starts as before and only the search for the exit fails.
    m_axNodes[2].m_uEntityGuid = BC_VICTIM + 1;
    StartShot(10.0f);
    Kelto_Vector_3 xExit;
    EXPECT_FALSE(m_xCamera.FindVictimExit(1, xExit));
    Kelto_TestAssertCapture xAsserts;
    m_xCamera.TriggerVictimHit(1);
    EXPECT_EQ(m_xServices.auReleasedUpTo.back(), 1u) << "the held messages up to the hit go out";
    // Node 3 is a world hit and node 0, used below, is the muzzle. Neither names an entity, so
    // both calls are reported.
    m_xCamera.TriggerVictimHit(3);
    EXPECT_TRUE(xAsserts.Has("Triggering a victim hit on a path index which didn't hit an entity."));
    m_xCamera.ActivateVictimAnimation(0);
    EXPECT_TRUE(xAsserts.Has("Trying to activate animation on a point that doesn't reference an entity."));
}

// The bullet skin, its impact skin, the trail and the impact container the bullet-cam blueprint names.
TEST_F(BulletCameraTest, TheBulletFliesWithItsTrailUntilTheImpactLeavesItsEffect)
{
    AddPhase(BC_TRAVEL, 1, 2.0f);
    // The second list goes into the bullet-cam blueprint and not into the sequence, as skins,
    // trail and effects belong to the bullet whatever phase is showing.
    AddSequence({ListItem(BcCamera::uTRAVEL_PHASE_LIST, 1, BC_TRAVEL)},
                {Param::HashKey(0xB6827FD3u, 0x5C1u), Param::HashKey(0xA76292CFu, 0x5C2u),
                 Param::HashKey(0x6AB0ED0Au, 0x7A1u), Param::HashKey(0x35061706u, 0x1ACu)});
    MakeShot();
    // Moves the muzzle away from the origin, so a trail that starts at the muzzle can be told from
    // one that starts at zero.
    m_axNodes[0].m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 2.0f);
    StartShot(10.0f);
    ASSERT_TRUE(m_xCamera.IsActive());
    ASSERT_TRUE(m_xCamera.HasBulletModel());
    EXPECT_EQ(m_xModel.auModelsMade, std::vector<u32>{0x5C1u});
    ASSERT_EQ(m_xModel.axTrails.size(), 1u);
    EXPECT_EQ(m_xModel.axTrails[0].uEffect, 0x7A1u);
    EXPECT_EQ(m_xModel.axTrails[0].xPosition, Kelto_Vector_3(0.0f, 0.0f, 2.0f)) << "at the muzzle";
    EXPECT_EQ(m_xModel.axTrails[0].xDirection, Kelto_Vector_3(0.0f, 0.0f, -1.0f)) << "back towards the firer";

    m_xServices.fFrame = 0.5f;
    // Update places the bullet and RenderBullet then draws it there. Half of the way from z 2 to z
    // 10 gives z 6.
    m_xCamera.Update();
    m_xCamera.RenderBullet();
    ASSERT_EQ(m_xModel.axRenders.size(), 1u);
    const BcModelDouble::Render& rx = m_xModel.axRenders[0];
    EXPECT_EQ(rx.xPosition, m_xCamera.GetBulletPosition());
    EXPECT_FLOAT_EQ(rx.xPosition.z, 6.0f);
    EXPECT_EQ(rx.uFlags, 0x10000000u);
    EXPECT_FLOAT_EQ(rx.fTimeStep, 0.5f);
    EXPECT_NEAR(rx.xOrientation.GetColumn2().z, 1.0f, 1e-5f) << "along the segment";
    ASSERT_EQ(m_xModel.axTrailMoves.size(), 1u);
    EXPECT_NEAR(m_xModel.axTrailMoves[0].z, 5.9f, 1e-5f) << "the trail follows the marker";
    m_xServices.fGameScale = 0.0f;
    // A paused bullet is still drawn, with a time step of zero so that nothing on the model
    // advances.
    m_xCamera.RenderBullet();
    EXPECT_EQ(m_xModel.axRenders.back().fTimeStep, 0.0f) << "paused";
    m_xServices.fGameScale = 1.0f;
    // Taken after the paused drawing, so any further move can come only from a drawing after the
    // impact.
    const size_t uMovesBeforeImpact = m_xModel.axTrailMoves.size();

    m_xCamera.PlayImpactEffects();
    // The second call has to change nothing; the single skin, release and effect below show that
    // the first one was remembered.
    m_xCamera.PlayImpactEffects();
    EXPECT_EQ(m_xModel.axSkins, (std::vector<std::pair<u32, u32>>{{0x5C2u, 0u}})) << "once, in slot 0";
    EXPECT_EQ(m_xModel.auTrailsReleased, std::vector<u32>{70u});
    EXPECT_EQ(m_xModel.axImpactEffects, (std::vector<std::pair<u32, u32>>{{0x1ACu, BcCamera::uBULLET_MARKER}}));
    EXPECT_FALSE(m_xCamera.HasBulletTrail());
    m_xCamera.RenderBullet();
    // One drawing while flying, one while paused and one after the impact.
    EXPECT_EQ(m_xModel.axRenders.size(), 3u) << "the model is still drawn";
    EXPECT_EQ(m_xModel.axTrailMoves.size(), uMovesBeforeImpact) << "the stopped trail no longer follows";

    m_xCamera.Stop(false);
    EXPECT_EQ(m_xModel.auModelsDeleted, std::vector<u32>{41u});
    // The impact has already given the trail back, so Stop must not release the same handle again.
    EXPECT_EQ(m_xModel.auTrailsReleased.size(), 1u) << "released once";
    EXPECT_FALSE(m_xCamera.HasBulletModel());
    m_xCamera.RenderBullet();
    EXPECT_EQ(m_xModel.axRenders.size(), 3u) << "nothing drawn once stopped";

    // Without a bullet skin there is no model, so neither trail nor impact effects, and phases look at the hit.
    ClearBlueprints();
    // Assigns in place, so the pointer installed by SetUp stays good while the records and handle
    // numbers start over.
    m_xModel = BcModelDouble();
    AddPhase(BC_TRAVEL, 1, 2.0f);
    // The trail and the impact container are still named, so their absence below follows from the
    // missing skin.
    AddSequence({ListItem(BcCamera::uTRAVEL_PHASE_LIST, 1, BC_TRAVEL)},
                {Param::HashKey(0x6AB0ED0Au, 0x7A1u), Param::HashKey(0x35061706u, 0x1ACu)});
    StartShot(10.0f);
    ASSERT_TRUE(m_xCamera.IsActive());
    EXPECT_FALSE(m_xCamera.HasBulletModel());
    m_xCamera.RenderBullet();
    m_xCamera.PlayImpactEffects();
    EXPECT_TRUE(m_xModel.auModelsMade.empty());
    EXPECT_TRUE(m_xModel.axTrails.empty());
    EXPECT_TRUE(m_xModel.axRenders.empty());
    EXPECT_TRUE(m_xModel.axImpactEffects.empty());
    // With nothing to play, the effects count as done, so nothing is left waiting for them.
    EXPECT_TRUE(m_xCamera.AreImpactEffectsDone());
}

// Each segment's end starts the next and tells the current phase of the hit; the last one takes the bullet away.
TEST_F(BulletCameraTest, TheCurrentPhaseHearsOfEachHitAndTheBulletGoesAfterTheLastSegment)
{
    AddPhase(BC_TRAVEL, 1, 2.0f);
    AddSequence({ListItem(BcCamera::uTRAVEL_PHASE_LIST, 1, BC_TRAVEL)},
                {Param::HashKey(0xB6827FD3u, 0x5C1u), Param::HashKey(0x6AB0ED0Au, 0x7A1u)});
    MakeShot();
    StartShot(10.0f);
    ASSERT_TRUE(m_xCamera.IsActive());
    // Starting the camera already sets up the first segment, so the phase must not take that for a
    // hit.
    EXPECT_EQ(BcLog().uBulletHits, 0u) << "the first segment is no hit";
    EXPECT_EQ(m_xCamera.GetPathCursor(), 1u);

    // Called directly and not through Update, so no phase time passes and the sequence cannot end
    // by itself. True means that another segment follows.
    EXPECT_TRUE(m_xCamera.ReachSegmentEnd());
    // The cursor goes from the hit at node 1 straight to node 3; the victim's exit at node 2 does
    // not end a segment.
    EXPECT_EQ(m_xCamera.GetPathCursor(), 3u);
    EXPECT_EQ(m_xCamera.GetSegmentStart(), m_axNodes[1].m_xPosition) << "the new segment starts at the hit";
    EXPECT_EQ(BcLog().uBulletHits, 1u);
    EXPECT_TRUE(m_xCamera.HasBulletModel());
    EXPECT_TRUE(m_xModel.auTrailsReleased.empty());

    // False means the path is used up. The model and trail go at this point, without waiting for
    // the sequence to stop.
    EXPECT_FALSE(m_xCamera.ReachSegmentEnd());
    EXPECT_EQ(BcLog().uBulletHits, 1u) << "no segment left: no hit to hear of";
    EXPECT_FALSE(m_xCamera.HasBulletModel());
    EXPECT_EQ(m_xModel.auModelsDeleted, std::vector<u32>{41u});
    EXPECT_EQ(m_xModel.auTrailsReleased, std::vector<u32>{70u});
    EXPECT_TRUE(m_xCamera.IsActive()) << "the phases finish without the bullet";
    m_xCamera.Stop(false);
    EXPECT_EQ(m_xModel.auModelsDeleted.size(), 1u) << "deleted once";
}

// Each sequence shown sets the local player's bullet-camera threshold from the score it was chosen
// for (after the retries lowered it), so the next shot must pass it; a start that shows nothing, or
// a machine without a local player, leaves it alone.
TEST_F(BulletCameraTest, AShownSequenceSetsTheLocalPlayersThresholdFromItsScore)
{
    // Declared before the player that points to it, so it is destroyed after the player.
    PlayerLinksDouble xLinks;
    Talmor_Player xPlayer;
    xPlayer.SetLinks(&xLinks);
    Talmor_Game_Core::SetPlayer(&xPlayer);
    Talmor_Player::BulletCameraTuning& rxTuning = Talmor_Player::GetBulletCameraTuning();
    // The tuning is shared by all players, so it is saved here, set to its defaults for this test
    // and put back at the end. The test uses EXPECT throughout, because an ASSERT would return
    // early and skip both that and the clearing of the player.
    const Talmor_Player::BulletCameraTuning xTuningBefore = rxTuning;
    rxTuning = Talmor_Player::BulletCameraTuning();
    // Entry 2 only fits a score of 30 or less.
    AddPhase(BC_TRAVEL, 1, 1.0f);
    AddSequence({ListItem(BcCamera::uTRAVEL_PHASE_LIST, 1, BC_TRAVEL),
                 Param::FloatKey(BcSibling(BcEntry(BcCamera::uTRAVEL_PHASE_LIST, 1), ".MaxScore"), 30.0f)});
    MakeShot();
    // The cases run in order on one player. A score of 100 is halved to 50 and then 25 before it
    // fits. 400 gets no lower than 100, so the 25 stays. The last case shows that a lower score
    // brings the threshold down again.
    const struct
    {
        f32 fScore;
        bool bShown;
        f32 fThreshold;
    } axCases[] = {{20.0f, true, 20.0f}, {100.0f, true, 25.0f}, {400.0f, false, 25.0f}, {12.0f, true, 12.0f}};
    for (const auto& c : axCases)
    {
        StartShot(c.fScore);
        EXPECT_EQ(m_xCamera.IsActive(), c.bShown) << c.fScore;
        EXPECT_FLOAT_EQ(xPlayer.GetBulletCameraThreshold(), c.fThreshold) << c.fScore;
        m_xCamera.Stop(false);
    }
    EXPECT_FALSE(xPlayer.PassesBulletCamTest(11.0f, false)) << "the weapon's next shot meets the raised threshold";
    // A score equal to the threshold passes, so 12 is enough where 11 was not.
    EXPECT_TRUE(xPlayer.PassesBulletCamTest(12.0f, false));
    // The partner's sequence replayed here is shown here too.
    Talmor_BulletCamRecord::Record xReplay;
    xReplay.uSequenceID = 1;
    xReplay.uTravelPhaseID = 1;
    StartShot(18.0f, true, &xReplay);
    EXPECT_TRUE(m_xCamera.IsActive());
    EXPECT_FLOAT_EQ(xPlayer.GetBulletCameraThreshold(), 18.0f) << "a replay";
    m_xCamera.Stop(false);
    // Takes the local player away for the last start, and keeps the global pointer from outliving
    // the player on this stack.
    Talmor_Game_Core::SetPlayer(nullptr);
    StartShot(20.0f);
    EXPECT_TRUE(m_xCamera.IsActive()) << "no local player to tell";
    m_xCamera.Stop(false);
    // Still the replay's 18, although a sequence with a score of 20 has been shown since.
    EXPECT_FLOAT_EQ(xPlayer.GetBulletCameraThreshold(), 18.0f);
    rxTuning = xTuningBefore;
}
