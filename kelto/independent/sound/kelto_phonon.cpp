/*
 * Plays sounds attached to places in the world, depending on where the active listeners are.
 * Enabling, triggering or changing a phonon mostly just sets flags; the update then walks the
 * tree, tests ranges and starts, refreshes or stops each phonon's sound event. One module object
 * holds the tree, keyed by guid, and the two counters that hand out new guids. A phonon is created
 * disabled, has its fields filled in, and is then passed to FinishPhonon(), which derives the
 * enabled state and the activation range from them.
 */
#include "kelto/independent/sound/kelto_phonon.h"

#include <cmath>
#include <cstdio>

#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_reportlimiter.h"
#include "kelto/independent/entity/sound/kelto_soundcontroller_phononsystem.h"
#include "kelto/independent/sound/kelto_audio_system.h"
#include "kelto/independent/sound/kelto_soundevent.h"
#include "kelto/independent/sound/kelto_soundevent_system.h"

namespace
{
struct PhononModule
{
    Kelto_PhononTree xTree;
    u32 uLowCounter = KELTO_PHONON_LOW_GUID_START;
    u32 uHighCounter = KELTO_PHONON_HIGH_GUID_START;
    // The destructor body runs before the members are destroyed, so the tree is still there to be
    // walked.
    ~PhononModule() { Kelto_Phonon_System::StopAllPhonons(); }
};

PhononModule& Module()
{
    // Built on first use, so it does not depend on the order in which the statics of different
    // source files are initialised.
    static PhononModule s_xModule;
    return s_xModule;
}

// A looping phonon without a free instance asks again every update it is in range.
Kelto_ReportLimiter s_xFailedStartReports;
Kelto_ReportLimiter s_xMissingEventReports;

// True as soon as one active listener passes. With no active listener the answer is false, so
// every range test fails.
template <class F> bool AnyActiveListener(F&& fnPasses)
{
    const u32 uCount = Kelto_Audio_System::GetNumberOfListeners();
    for (u32 u = 0; u < uCount; ++u)
    {
        if (!Kelto_Audio_System::IsListenerActive(u))
            continue;
        Kelto_Vector_3 xListener(0.0f, 0.0f, 0.0f);
        Kelto_Matrix_3x3 xOrientation;
        Kelto_Audio_System::GetListenerTransform(&xListener, &xOrientation, u);
        if (fnPasses(xListener))
            return true;
    }
    return false;
}

// Compares squares to avoid a root. The edge is outside: at a radius of 10, an offset of (6, 8, 0)
// gives 100 < 100 and fails. The separate sign test is needed because squaring would turn a
// negative radius into a valid one.
bool SphereTest(const Kelto_Vector_3& xPosition, float fRadius)
{
    return AnyActiveListener([&](const Kelto_Vector_3& xListener) {
        const Kelto_Vector_3 xD = xPosition - xListener;
        return xD.Dot(xD) < fRadius * fRadius && fRadius > 0.0f;
    });
}

// The conjugate quaternion turns the offset into the box's own axes. With half extents (2, 1, 1),
// a listener 1.5 along z is outside the unturned box but inside once the box is turned a quarter
// about y. The faces count as inside.
bool BoxTest(const Kelto_Vector_3& xPosition, const Kelto_Vector_3& xHalfExtents, const Kelto_Quat* pxOrientation)
{
    return AnyActiveListener([&](const Kelto_Vector_3& xListener) {
        Kelto_Vector_3 xD = xPosition - xListener;
        if (pxOrientation)
            xD = Kelto_Quat(-pxOrientation->x, -pxOrientation->y, -pxOrientation->z, pxOrientation->w).RotateVector(xD);
        return std::fabs(xD.x) <= xHalfExtents.x && std::fabs(xD.y) <= xHalfExtents.y &&
               std::fabs(xD.z) <= xHalfExtents.z;
    });
}

// Tests the listener itself against the box, so the box is in world space and does not follow the
// phonon's position.
bool BoundingBoxTest(const Kelto_Bounding_Box& xBox)
{
    return AnyActiveListener([&](const Kelto_Vector_3& xListener) { return xBox.Contains(xListener); });
}

// m_fValueB is the least time in seconds between starts, with 0 for no limit. After a start at 100
// and a value of 5, the delay runs up to and including 105.
bool DelayRunning(const Kelto_Phonon& rxPhonon)
{
    return rxPhonon.m_fValueB != 0.0f && Kelto_Timers::GetRealTime() <= rxPhonon.m_fLastStartTime + rxPhonon.m_fValueB;
}

// Steps over guids already in the tree: with 7 and 8 taken, a counter at 7 returns 9 and is left
// at 10.
u32 NextFree(u32& ruCounter)
{
    Kelto_PhononTree& rxTree = Module().xTree;
    while (rxTree.Find(ruCounter, false))
        ++ruCounter;
    return ruCounter++;
}

// The sound controllers reach the phonons through this.
class ControllerPhonons : public Kelto_SoundController_PhononSystem
{
public:
    Kelto_Phonon* Find(u32 uPhononGuid) override { return Kelto_Phonon_System::Find(uPhononGuid); }
    void Enable(Kelto_Phonon& rxPhonon) override { rxPhonon.Enable(); }
    void Disable(Kelto_Phonon& rxPhonon) override { rxPhonon.Disable(); }
    void Trigger(Kelto_Phonon& rxPhonon) override { rxPhonon.Trigger(); }
    void SetPosition(Kelto_Phonon& rxPhonon, const Kelto_Vector_3& xPosition) override
    {
        rxPhonon.SetPosition(xPosition);
    }
};
// Static storage keeps the installed pointer valid until the program shuts down.
ControllerPhonons s_xControllerPhonons;
} // namespace

// ---------------------------------------------------------------------------------------------
// Kelto_Phonon

void Kelto_Phonon::Trigger()
{
    // Happens even when the delay below turns the trigger down.
    Enable();
    if (m_fValueB == 0.0f || Kelto_Timers::GetRealTime() > m_fLastStartTime + m_fValueB)
        m_bTriggerPending = true;
}

void Kelto_Phonon::SetPosition(const Kelto_Vector_3& xPosition)
{
    m_xPosition = xPosition;
    if (HasValidSoundHandle())
        Kelto_SoundEvent_System::SetEventPosition(m_iSoundHandle, &m_xPosition);
}

bool Kelto_Phonon::IsSoundPlaying() const
{
    // A handle alone is not enough: it can outlast its sound until UpdatePhonon() gives it back.
    return HasValidSoundHandle() && Kelto_SoundEvent_System::IsEventPlaying(m_iSoundHandle);
}

void Kelto_Phonon::StartSound()
{
    // Recorded before the allocation, so a failed start also begins the m_fValueB delay.
    m_fLastStartTime = Kelto_Timers::GetRealTime();
    m_iSoundHandle = Kelto_SoundEvent_System::AllocatePhononInstance(this);
}

void Kelto_Phonon::StopSound(bool bPlayStopEvent)
{
    if (!HasValidSoundHandle())
        return;
    Kelto_SoundEvent_System::StopEvent(&m_iSoundHandle, -1.0f, bPlayStopEvent);
    m_iSoundHandle = -1;
}

// The sound ends without its stop event, and the pending trigger lets the next update start it
// afresh.
void Kelto_Phonon::Restart()
{
    m_bTriggerPending = true;
    StopSound(false);
}

void Kelto_Phonon::ComputeActivationRadius()
{
    // For a box this is the half diagonal, the radius of the sphere around it: half extents (3, 4,
    // 0) give 5.
    m_fActivationRange = (m_uFlags & KELTO_PHONON_FLAG_BOX) ? m_xBoxHalfExtents.Magnitude() : m_fMaximumDistance;
}

// Takes over the description's sound and shape but not its guid, enabled state, re-arm flag or
// last start time, so the phonon keeps its identity and a running delay.
void Kelto_Phonon::SetFromDescription(const Kelto_Phonon& xDescription)
{
    Restart();
    m_pxEvent = xDescription.m_pxEvent;
    m_uEventHash = xDescription.m_uEventHash;
    m_xPosition = xDescription.m_xPosition;
    m_fMinimumDistance = xDescription.m_fMinimumDistance;
    m_fMaximumDistance = xDescription.m_fMaximumDistance;
    m_fSecondaryRadius = xDescription.m_fSecondaryRadius;
    m_xBoxCentre = xDescription.m_xBoxCentre;
    m_xBoxHalfExtents = xDescription.m_xBoxHalfExtents;
    m_xOrientation = xDescription.m_xOrientation;
    m_xClipVolume.Clear();
    m_xClipVolume.CopyFrom(xDescription.m_xClipVolume);
    m_fClipValue = xDescription.m_fClipValue;
    m_fValueB = xDescription.m_fValueB;
    m_uFlags = xDescription.m_uFlags;
    m_fValue = xDescription.m_fValue;
    m_xBoundingBox = xDescription.m_xBoundingBox;
    // Has to follow the copies, as it reads the flags, the box extents and the maximum distance.
    ComputeActivationRadius();
    m_bParametersChanged = true;
}

// ---------------------------------------------------------------------------------------------
// Kelto_Phonon_System

void Kelto_Phonon_System::UpdatePhonon(Kelto_Phonon& rxPhonon)
{
    const u32 uFlags = rxPhonon.m_uFlags;
    const bool bInRange = (uFlags & KELTO_PHONON_FLAG_BOX)
                              ? BoxTest(rxPhonon.m_xPosition, rxPhonon.m_xBoxHalfExtents,
                                        (uFlags & KELTO_PHONON_FLAG_ORIENTED) ? &rxPhonon.m_xOrientation : nullptr)
                              : SphereTest(rxPhonon.m_xPosition, rxPhonon.m_fActivationRange);
    // The wider radius keeps a sound from cutting in and out at the edge. With a range of 10 and a
    // secondary radius of 15, it starts inside 10, plays on at 12 and stops at 15.
    bool bInKeepRange = bInRange;
    if (!bInRange && (uFlags & KELTO_PHONON_FLAG_KEEP_RADIUS))
        bInKeepRange = SphereTest(rxPhonon.m_xPosition, rxPhonon.m_fSecondaryRadius);

    // The request is remembered here because the flag is cleared before the start test. A phonon
    // that waits for range keeps its request until a listener arrives; otherwise a request made
    // while the sound is playing is used up without a restart.
    const bool bWasPending = rxPhonon.m_bTriggerPending;
    const bool bWaitForRange = (uFlags & KELTO_PHONON_FLAG_WAIT_FOR_RANGE) != 0;
    if (bInRange || !bWaitForRange)
        rxPhonon.m_bTriggerPending = false;

    if (!rxPhonon.HasValidSoundHandle())
    {
        if (!rxPhonon.m_bEnabled)
            return;
    }
    else if (!rxPhonon.m_bEnabled)
    {
        rxPhonon.StopSound(true);
        return;
    }
    else if (!bInKeepRange)
        rxPhonon.StopSound(false);

    // Without a playing sound the flag can simply be dropped, because a start hands over the
    // phonon with its current values.
    if (rxPhonon.m_bParametersChanged)
    {
        if (rxPhonon.IsSoundPlaying())
            Kelto_SoundEvent_System::UpdatePhononInstanceParameters(rxPhonon.m_iSoundHandle, &rxPhonon);
        rxPhonon.m_bParametersChanged = false;
    }

    if (!rxPhonon.IsSoundPlaying())
    {
        if (!rxPhonon.m_pxEvent)
        {
            char acText[128];
            std::snprintf(acText, sizeof(acText), "Phonon with GUID=%d has a missing sound event",
                          static_cast<int>(rxPhonon.m_uGuid));
            KELTO_LIMITED_ASSERTF(s_xMissingEventReports, "%s", acText);
        }
        else
        {
            // A looping sound needs no trigger: being in range requests it on each update, which
            // also brings it back after the listener has left and returned.
            if (rxPhonon.m_pxEvent->IsLooping())
            {
                if (bInRange)
                    rxPhonon.m_bTriggerPending = true;
            }
            else if ((uFlags & KELTO_PHONON_FLAG_RETRIGGER) && !DelayRunning(rxPhonon))
            {
                // One-shots repeat only after the listener has been seen outside the retrigger
                // area and then inside it again. This is checked only while the sound is silent
                // and the delay is over, so an exit and return before that goes unnoticed.
                bool bInRetriggerRange = bInRange;
                if (uFlags & KELTO_PHONON_FLAG_RETRIGGER_RADIUS)
                    bInRetriggerRange = SphereTest(rxPhonon.m_xPosition, rxPhonon.m_fValue);
                else if (uFlags & KELTO_PHONON_FLAG_RETRIGGER_BOX)
                    bInRetriggerRange = BoundingBoxTest(rxPhonon.m_xBoundingBox);
                if (!bInRetriggerRange)
                    rxPhonon.m_bReArmed = true;
                else if (rxPhonon.m_bReArmed)
                    rxPhonon.m_bTriggerPending = true;
            }
            if ((rxPhonon.m_bTriggerPending || bWasPending) && (bInRange || !bWaitForRange))
            {
                if (!rxPhonon.HasValidSoundHandle())
                {
                    rxPhonon.StartSound();
                    if (!rxPhonon.HasValidSoundHandle())
                        KELTO_LIMITED_ASSERTF(s_xFailedStartReports, "Failed to create sound for phonon.");
                }
                Kelto_SoundEvent_System::PlayPhononInstance(rxPhonon.m_iSoundHandle, &rxPhonon);
                rxPhonon.m_bTriggerPending = false;
                rxPhonon.m_bReArmed = false;
            }
        }
    }
    // A finished sound gives its handle back, as does a start that failed.
    if (!rxPhonon.IsSoundPlaying())
        rxPhonon.StopSound(false);
}

void Kelto_Phonon_System::Update()
{
    Module().xTree.Traverse([](u32, Kelto_Phonon* pxPhonon) { UpdatePhonon(*pxPhonon); });
}

// Does not disable anything: an enabled looping phonon with a listener in range starts again at
// the next update.
void Kelto_Phonon_System::StopAllPhonons()
{
    Module().xTree.Traverse([](u32, Kelto_Phonon* pxPhonon) { pxPhonon->StopSound(false); });
}

void Kelto_Phonon_System::Reset()
{
    // Must come before RemoveAll(), since the handles needed to stop the sounds are stored in the
    // phonons.
    StopAllPhonons();
    PhononModule& rxModule = Module();
    rxModule.xTree.RemoveAll();
    rxModule.uLowCounter = KELTO_PHONON_LOW_GUID_START;
    rxModule.uHighCounter = KELTO_PHONON_HIGH_GUID_START;
}

Kelto_Phonon* Kelto_Phonon_System::CreatePhonon(u32 uGuid)
{
    if (uGuid == KELTO_PHONON_GUID_UNREGISTERED)
    {
        KELTO_ASSERT(uGuid != KELTO_PHONON_GUID_UNREGISTERED, "Guid should have been assigned already");
        return CreatePhononWithNewGuid(false);
    }
    PhononModule& rxModule = Module();
    // Keeps the counter of the matching range beyond guids chosen by the caller: a low guid of 520
    // moves a counter of 500 to 521, while a lower guid leaves it alone.
    if (uGuid < KELTO_PHONON_HIGH_GUID_START)
    {
        if (uGuid >= rxModule.uLowCounter)
            rxModule.uLowCounter = uGuid + 1;
    }
    else if (uGuid >= rxModule.uHighCounter)
        rxModule.uHighCounter = uGuid + 1;

    Kelto_Phonon* pxPhonon = nullptr;
    // A guid already in use, or a tree that cannot be changed at the moment, ends in a null result
    // that callers have to handle.
    if (rxModule.xTree.CanModify() && !rxModule.xTree.Find(uGuid, false))
        pxPhonon = rxModule.xTree.Add(uGuid);
    if (!pxPhonon)
    {
        KELTO_ASSERT(pxPhonon, "m_xPhononTree.AddNode() failed, probably duplicate phonon guid");
        return nullptr;
    }
    pxPhonon->m_uGuid = uGuid;
    // Pending but disabled, so nothing sounds until the phonon is enabled.
    pxPhonon->m_bTriggerPending = true;
    pxPhonon->m_bReArmed = false;
    pxPhonon->m_iSoundHandle = -1;
    pxPhonon->m_bEnabled = false;
    return pxPhonon;
}

Kelto_Phonon* Kelto_Phonon_System::CreatePhononWithNewGuid(bool bHighRange)
{
    return CreatePhonon(AllocateGuid(bHighRange));
}

// The counter moves on at once, so a guid is used up even if no phonon is made with it.
u32 Kelto_Phonon_System::AllocateGuid(bool bHighRange)
{
    PhononModule& rxModule = Module();
    return NextFree(bHighRange ? rxModule.uHighCounter : rxModule.uLowCounter);
}

bool Kelto_Phonon_System::RemovePhonon(Kelto_Phonon* pxPhonon)
{
    if (!pxPhonon)
        return false;
    // The handle goes with the node, so the sound has to be stopped first.
    pxPhonon->StopSound(false);
    return Module().xTree.Remove(pxPhonon->m_uGuid);
}

Kelto_Phonon* Kelto_Phonon_System::Find(u32 uGuid) { return Module().xTree.Find(uGuid, false); }

s32 Kelto_Phonon_System::GetNumberOfPhonons() { return Module().xTree.GetNumberOfNodes(); }

u32 Kelto_Phonon_System::GetLowCounter() { return Module().uLowCounter; }

u32 Kelto_Phonon_System::GetHighCounter() { return Module().uHighCounter; }

// Call once the flags, distances and box extents are set; later changes to them do not update the
// activation range by themselves.
void Kelto_Phonon_System::FinishPhonon(Kelto_Phonon& rxPhonon)
{
    rxPhonon.m_bEnabled = (rxPhonon.m_uFlags & KELTO_PHONON_FLAG_START_ENABLED) != 0;
    rxPhonon.m_bParametersChanged = true;
    rxPhonon.ComputeActivationRadius();
}

void Kelto_Phonon_System::InstallForSoundControllers() { Kelto_SoundController_PhononSystem::Install(&s_xControllerPhonons); }

void Kelto_Phonon_System::UninstallForSoundControllers()
{
    // Leaves the installed pointer alone if something else has been installed since.
    if (Kelto_SoundController_PhononSystem::GetInstance() == &s_xControllerPhonons)
        Kelto_SoundController_PhononSystem::Install(nullptr);
}
