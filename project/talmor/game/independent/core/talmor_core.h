#ifndef TALMOR_CORE_H
#define TALMOR_CORE_H

// The application core: owns the program's top-level state and runs one game
// frame each time the frame loop calls Update.

#include "kelto/independent/camera/kelto_hdr_settings.h"
#include "kelto/independent/core/kelto_types.h"
#include "project/talmor/game/independent/core/talmor_settings.h"

struct Kelto_Network_InitParams;
class Kelto_Blueprint;
class Kelto_FSFX_Handler;
class Kelto_LOS_Result;
class Talmor_PlayerProfile;

enum Talmor_Core_State : s32
{
    TALMOR_CORESTATE_STARTUP = 0,
    TALMOR_CORESTATE_INGAME = 1,
    TALMOR_CORESTATE_NEXTLEVEL = 2,
    TALMOR_CORESTATE_QUIT = 3,
    TALMOR_CORESTATE_DEVFRONTEND = 4,
    TALMOR_CORESTATE_FRONTEND = 5,
    TALMOR_CORESTATE_DEDICATEDLOBBY = 6,
};

class Talmor_Core
{
public:
    static void PreInitialise();
    // The language to use: the given one when its menu texts exist, else 6 ("am").
    static u32 ChooseLanguage(u32 uLanguage);
    static bool ShowsLegalNotices();
    static void Initialise();
    // What only a machine with a local player starts (part of Initialise there): the in-game
    // pages' console items and the game's fonts. The dedicated server has no local player.
    static void InitialiseLocalPlayerMachine();
    static void Shutdown();
    // Brings the engine back to a clean state between levels.
    static void ResetForLevel();
    static bool IsLoading();
    // The "Core." console commands (part of Initialise).
    static void RegisterCommands();
    // The core's debug variables and the debug-animation command.
    static void RegisterDebugItems();
    // The next-level state's choice: the level the profile recorded last, when it is known.
    static void ChooseNextLevel();

    // One game frame; false once the quit state has run.
    static bool Update();

    // The change happens at the start of the next Update; the last request of a frame wins.
    static void SetPendingState(Talmor_Core_State eState);
    static Talmor_Core_State GetPendingState();
    // During an enter step this is still the state being left.
    static Talmor_Core_State GetState();

    static void SetStartupHold(bool bHold);
    static bool IsStartupHeld();
    static void RequestQuit();
    static void QuitToFrontend();
    static bool IsFrontendMode();
    static bool HasGameStarted();
    static void Restart();

    static void InitialiseNetwork();
    static void ShutdownNetwork();
    // The parameters InitialiseNetwork hands to the network.
    static void BuildNetworkParams(Kelto_Network_InitParams& rxParams);
    static void SetExternalNetwork(bool bExternal);
    static bool IsExternalNetwork();
    static void SetNumLocalPlayers(u32 uNumLocalPlayers);
    static u32 GetNumLocalPlayers();
    static void SetMaxPlayers(u32 uMaxPlayers);
    static u32 GetMaxPlayers();

    static f32 GetOverlayReadiness();
    // The process-wide profile record; the dedicated server keeps its defaults.
    static Talmor_PlayerProfile& GetPlayerProfile();

    // The in-game debug keys: the first key of the table typed this frame is acted on;
    // returns its code (0: none). The query answers whether a character was typed.
    typedef bool (*TypedQuery)(u16 uCharacter);
    static u32 UpdateDebugKeys(TypedQuery pfnWasTyped);
    static bool IsFlyCamera();
    static bool IsFixedCamera();

    // Defaults, then the values of the game's HDR blueprint where it exists.
    static void ReadHDRSettings();
    static const Kelto_HDR_Settings& GetHDRSettings();

    // Engine hooks the game answers.
    static bool IsOtherThanLocalPlayer(u32 uGuid);
    // Negative: no override.
    static void SetTimeScaleOverride(f32 fTimeScale);
    static f32 GetTimeScaleOverride();
    static s32 GetShakeCameraIndex(u32 uGuid);
    static bool IsDebugCameraActive();
    static bool CanLookAtTriggersFire();
    // "Talmor.Actor.RagdollImpulseToAllFraction" and "Talmor.Actor.ExistingRagdollImpulseModifier".
    static f32 GetRagdollImpulseToAllFraction();
    static f32 GetExistingRagdollImpulseModifier();
    static void SetRagdollImpulseVariables(f32 fToAllFraction, f32 fExistingModifier);
    // The audio factor of a voice's object, the material response its line of sight hit (null: 0),
    // and of a material response by its blueprint.
    static f32 GetMaterialAudioFactor(const void* pxObject);
    static f32 GetMaterialResponseAudioFactor(u32 uResponseBlueprint);
    // How much of a sound a surface that an occlusion ray hit stops: its material's audio factor.
    static f32 GetHitOcclusion(const Kelto_LOS_Result* pxHit);
    // Seconds per frame that the voices' occlusion rays may take.
    static constexpr f32 AUDIO_OCCLUSION_QUOTA = 0.00033333333f;
    static void SetupFrameSequences();
    // Copies the game's HDR values over the camera's: fields 1 to 12 always, 13 to 18 only
    // for the early step (iLate 0).
    static void ApplyHDRSettings(s32 iLate);
    static void MergeHDRSettings(Kelto_HDR_Settings& rxCamera, const Kelto_HDR_Settings& xGame, s32 iLate);
    static bool SetFSFX(u32 uTemplate, f32 fIntensity, f32 fTime);
    static bool SetFSFXFromBlueprint(const Kelto_Blueprint* pxBlueprint, u32 uParameterHash, f32 fIntensity,
                                     f32 fTime);
    static bool ResetFSFXFromBlueprint(const Kelto_Blueprint* pxBlueprint, u32 uParameterHash);
    // A float parameter of a blueprint overridden while the game runs: every reader of the blueprint
    // (and of a child that inherits the parameter) gets the value until it is cleared, or until the
    // level ends or the game shuts down. Nothing for a null blueprint or a zero hash. The last
    // argument's meaning is not known: the callers pass 0 and nothing reads it.
    static void SetBlueprintOverride(Kelto_Blueprint* pxBlueprint, u32 uParameterHash, f32 fValue, u32 uUnknown);
    static void ClearBlueprintOverride(Kelto_Blueprint* pxBlueprint, u32 uParameterHash);
    static void ApplyFSFXComponentSettings(u32 uTemplate, const void* pxSettings);
    // The game's own full-screen-effect handler (999), made at game start; null before.
    static Kelto_FSFX_Handler* GetFSFXHandler();
    static constexpr s32 FSFX_HANDLER_ID = 999;
    // The chunk loader's per-file callbacks: the game does nothing at a file's begin or end.
    static void OnChunkFileBegin(const char* szFileName);
    static void OnChunkFileEnd(bool bSucceeded);
    // The game core's local-player question (the hooks ask it; tests put a double in).
    typedef bool (*LocalPlayerTest)(u32 uGuid);
    static void SetLocalPlayerTest(LocalPlayerTest pfnTest);

    // Back to the state of a freshly loaded program (used between test runs).
    static void ResetState();

    // Observes each exit and enter step (test instrumentation; null removes it).
    typedef void (*StepObserver)(bool bEnter, Talmor_Core_State eState);
    static void SetStepObserver(StepObserver pfnObserver);
};


#endif
