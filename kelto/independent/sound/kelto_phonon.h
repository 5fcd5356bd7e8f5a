#ifndef KELTO_PHONON_H
#define KELTO_PHONON_H

// Phonons: sound emitters placed in a level, each starting, re-triggering and stopping one
// sound event as the listeners come and go. The "SDPH" reader fills the records; the phonon
// system keeps them in a tree by GUID and tests every one against the listeners each update.

#include "kelto/independent/collections/deprecated/kelto_templatetree.h"
#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/maths/kelto_vector.h"
#include "kelto/independent/volume/kelto_volumegroup.h"

class Kelto_SoundEvent;

static const u32 KELTO_PHONON_GUID_UNREGISTERED = 999;

static const u32 KELTO_PHONON_FLAG_BOX = 0x1u;
static const u32 KELTO_PHONON_FLAG_START_ENABLED = 0x2u;
static const u32 KELTO_PHONON_FLAG_CLIPPED = 0x4u;
static const u32 KELTO_PHONON_FLAG_CLIP_INVERTED = 0x8u;
static const u32 KELTO_PHONON_FLAG_ORIENTED = 0x10u;
static const u32 KELTO_PHONON_FLAG_RETRIGGER = 0x20u;
static const u32 KELTO_PHONON_FLAG_WAIT_FOR_RANGE = 0x40u;
static const u32 KELTO_PHONON_FLAG_KEEP_RADIUS = 0x80u;
static const u32 KELTO_PHONON_FLAG_RETRIGGER_RADIUS = 0x100u;
static const u32 KELTO_PHONON_FLAG_RETRIGGER_BOX = 0x200u;

static const u32 KELTO_PHONON_LOW_GUID_START = 100000;
static const u32 KELTO_PHONON_HIGH_GUID_START = 200000;

struct Kelto_Phonon
{
    // The names the reader was written with.
    static const u32 FLAG_BOX = KELTO_PHONON_FLAG_BOX;
    static const u32 FLAG_INITIALLY_ON = KELTO_PHONON_FLAG_START_ENABLED;
    static const u32 FLAG_CLIPPED = KELTO_PHONON_FLAG_CLIPPED;
    static const u32 FLAG_CLIP_MODE = KELTO_PHONON_FLAG_CLIP_INVERTED;
    static const u32 FLAG_ORIENTED_BOX = KELTO_PHONON_FLAG_ORIENTED;
    static const u32 FLAG_20 = KELTO_PHONON_FLAG_RETRIGGER;
    static const u32 FLAG_100 = KELTO_PHONON_FLAG_RETRIGGER_RADIUS;
    static const u32 FLAG_200 = KELTO_PHONON_FLAG_RETRIGGER_BOX;

    Kelto_Phonon() = default;
    Kelto_Phonon(const Kelto_Phonon&) = delete;
    Kelto_Phonon& operator=(const Kelto_Phonon&) = delete;

    u32 GetGuid() const { return m_uGuid; }
    Kelto_SoundEvent* GetEvent() const { return m_pxEvent; }
    bool HasValidSoundHandle() const { return m_iSoundHandle != -1; }
    bool IsEnabled() const { return m_bEnabled; }
    bool IsTriggerPending() const { return m_bTriggerPending; }
    s32 GetSoundHandle() const { return m_iSoundHandle; }

    void Enable() { m_bEnabled = true; }
    // A playing sound is stopped by the next update.
    void Disable() { m_bEnabled = false; }
    // Enables; sets a trigger unless the re-trigger delay since the last start has not passed.
    void Trigger();
    void SetPosition(const Kelto_Vector_3& xPosition);
    bool IsSoundPlaying() const;
    void StartSound();
    void StopSound(bool bPlayStopEvent);
    void Restart();
    void ComputeActivationRadius();
    // Takes the authored fields of another record (not the GUID, handle or state) and restarts.
    void SetFromDescription(const Kelto_Phonon& xDescription);

    u32 m_uGuid = KELTO_PHONON_GUID_UNREGISTERED;
    Kelto_SoundEvent* m_pxEvent = nullptr;
    u32 m_uEventHash = 0;
    Kelto_Vector_3 m_xPosition = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Kelto_Quat m_xOrientation = Kelto_Maths::IdentityQuat;
    // Inner and outer radius handed to a sphere's voice; the outer one is its range.
    float m_fMinimumDistance = 0.0f;
    float m_fMaximumDistance = 0.0f;
    // The keep radius (KELTO_PHONON_FLAG_KEEP_RADIUS).
    float m_fSecondaryRadius = 0.0f;
    // A box's inner and outer half-extents; the outer ones are its range.
    Kelto_Vector_3 m_xBoxCentre = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Kelto_Vector_3 m_xBoxHalfExtents = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    u32 m_uFlags = 0;
    Kelto_VolumeGroup m_xClipVolume;
    // The re-trigger radius (KELTO_PHONON_FLAG_RETRIGGER_RADIUS).
    float m_fValue = -1.0e30f;
    // The re-trigger box (KELTO_PHONON_FLAG_RETRIGGER_BOX).
    Kelto_Bounding_Box m_xBoundingBox;
    // The clip distance handed to a clipped voice.
    float m_fClipValue = 0.0f;
    // The re-trigger delay in seconds; 0 for none.
    float m_fValueB = 0.0f;
    // Set when the record has been read.
    float m_fActivationRange = 0.0f;
    bool m_bInitiallyOn = false;
    bool m_bLoaded = false;

    // Run-time state.
    s32 m_iSoundHandle = -1;
    float m_fLastStartTime = -1.0e30f;
    bool m_bTriggerPending = false;
    bool m_bReArmed = false;
    bool m_bParametersChanged = false;
    bool m_bEnabled = false;
};

typedef Kelto_TemplateTree<u32, Kelto_Phonon> Kelto_PhononTree;

class Kelto_Phonon_System
{
public:
    static void Initialise() {}
    static void Update();
    static void Reset();
    static void Shutdown() { Reset(); }

    // Null when the GUID is taken (or the tree is being walked).
    static Kelto_Phonon* CreatePhonon(u32 uGuid);
    static Kelto_Phonon* CreatePhononWithNewGuid(bool bHighRange);
    static u32 AllocateGuid(bool bHighRange);
    static bool RemovePhonon(Kelto_Phonon* pxPhonon);
    static void StopAllPhonons();
    static Kelto_Phonon* Find(u32 uGuid);
    static s32 GetNumberOfPhonons();
    // The next GUID each range would hand out, before skipping those in use.
    static u32 GetLowCounter();
    static u32 GetHighCounter();

    // One phonon's update: exposed so a test can drive one record.
    static void UpdatePhonon(Kelto_Phonon& rxPhonon);
    // The loader's last step for a phonon it has filled.
    static void FinishPhonon(Kelto_Phonon& rxPhonon);

    // Installs the phonons as the sound controllers' phonon system; Uninstall removes them.
    static void InstallForSoundControllers();
    static void UninstallForSoundControllers();
};

#endif
