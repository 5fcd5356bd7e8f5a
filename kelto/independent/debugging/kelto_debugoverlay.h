#ifndef KELTO_DEBUGOVERLAY_H
#define KELTO_DEBUGOVERLAY_H

// Deferred debug drawing. Code anywhere records drawing commands (shapes and
// two kinds of text) into one fixed 32 KB buffer while a frame runs; once per
// frame, when the operator has activated the overlay, the buffer is replayed
// through the platform's debug-drawing hooks in two passes and emptied.
// Subsystems register named debug modes with a callback; the operator picks the
// current mode with console commands, and the mode-filtered text entries record
// only while the overlay is active and their mode is current (mode 1: any).
//
// Record layout, packed with no padding: u32 total size (header included), u32
// command word (kind in bits 0-15, bit 16 world position, bit 17 second pass),
// then the payload fields in their native little-endian form.

#include "kelto/independent/core/kelto_types.h"

class Kelto_Frustum;
class Kelto_Vector_2;
class Kelto_Vector_3;
class Kelto_Quat;
class Kelto_OBB;
class Kelto_Bounding_Box;

enum Kelto_DebugOverlay_Command
{
    KELTO_DO_SPHERE = 0,
    KELTO_DO_LINE = 1,
    KELTO_DO_ARROW = 2,
    KELTO_DO_CROSS = 3,
    KELTO_DO_OBB = 4,
    KELTO_DO_AXIS = 5,
    KELTO_DO_BOUNDING_BOX = 6,
    KELTO_DO_FRUSTUM = 7,
    KELTO_DO_CONSOLE_STRING = 8,
    KELTO_DO_DEBUG_STRING = 9,
    KELTO_DO_NUM_COMMANDS = 10,
};

static const u32 KELTO_DEBUGOVERLAY_BUFFER_BYTES = 32768;
static const int KELTO_DEBUGOVERLAY_MAX_MODES = 16;
static const u32 KELTO_DEBUGOVERLAY_WORLD_FLAG = 0x10000u;
static const u32 KELTO_DEBUGOVERLAY_SECOND_PASS_FLAG = 0x20000u;
// The fixed size of each record kind; for the two text kinds, without the text.
extern const u32 KELTO_DEBUGOVERLAY_RECORD_BYTES[KELTO_DO_NUM_COMMANDS];

typedef void (*Kelto_DebugOverlay_ModeCallback)(u32 uUserValue);

class Kelto_DebugOverlay
{
public:
    static void Initialise();
    static bool InitialiseBuffer(u32 uNumBytes);
    static void Reset();
    static void Shutdown();
    static void Flush();

    static void Render();
    static void UpdateMode();
    static void Draw();

    static bool AddSphere(bool bWorld, bool bSecondPass, const Kelto_Vector_3& rxCentre, float fRadius, u32 uARGB,
                          u32 uNumSegments, u32 uNumSlices);
    static bool AddLine(bool bWorld, bool bSecondPass, const Kelto_Vector_3& rxStart, const Kelto_Vector_3& rxEnd,
                        u32 uARGB);
    static bool AddArrow(bool bWorld, bool bSecondPass, const Kelto_Vector_3& rxStart, const Kelto_Vector_3& rxEnd,
                         u32 uARGB, float fHeadProportion, float fHeadCrossSize);
    static bool AddCross(bool bWorld, bool bSecondPass, const Kelto_Vector_3& rxPosition, u32 uARGB, float fSize);
    static bool AddOBB(bool bWorld, bool bSecondPass, const Kelto_OBB& rxBox, u32 uARGB);
    static bool AddAxis(bool bWorld, bool bSecondPass, const Kelto_Vector_3& rxPosition, const Kelto_Quat& rxOrientation,
                        float fSize, float fAlpha);
    static bool AddBoundingBox(bool bWorld, bool bSecondPass, const Kelto_Bounding_Box& rxBox,
                               const Kelto_Vector_3& rxPosition, const Kelto_Quat& rxOrientation, u32 uARGB);
    // Records near, far and the two view-angle tangents with the place.
    static bool AddFrustum(bool bWorld, bool bSecondPass, const Kelto_Frustum& rxFrustum,
                           const Kelto_Vector_3& rxPosition, const Kelto_Quat& rxOrientation, u32 uARGB);
    static void AddConsoleString(const char* szText, u32 uARGB);
    static void AddDebugString(bool bWorld, bool bSecondPass, const char* szText, const Kelto_Vector_3& rxPosition,
                               u32 uARGB);

    static void ScreenPrintf(int iMode, const Kelto_Vector_2& rxPosition, u32 uARGB, const char* szFormat, ...);
    static void WorldPrintf(int iMode, const Kelto_Vector_3& rxPosition, u32 uARGB, const char* szFormat, ...);
    static void ConsolePrintf(int iMode, const char* szFormat, ...);
    static void ConsolePrintfColour(int iMode, u32 uARGB, const char* szFormat, ...);
    static void DebugPrintf(int iMode, const char* szFormat, ...);

    static bool RegisterMode(const char* szName, int iMode, Kelto_DebugOverlay_ModeCallback pfnCallback,
                             u32 uUserValue);
    static int FindModeIndex(int iMode);
    static bool SelectMode(int iMode);
    static void CycleDebugMode(int iStep);
    static int GetMode();
    static bool IsModeRegistered(int iMode);

    // State for tools and tests.
    static bool IsActive();
    static void SetActive(bool bActive);
    static int GetNumModes();
    static int GetModeID(int iIndex);
    static const char* GetModeName(int iIndex);
    static const u8* GetBufferBegin();
    static u32 GetBytesRecorded();
    static u32 GetBytesUsedLastFrame();
    // The status line as Draw shows it.
    static void FormatStatusLine(char* szBuffer, u32 uBufferSize);
};

// Called from AI, navigation, physics and game code; they draw nothing here.
int Kelto_DebugDraw_Null1(const Kelto_Vector_3& rxCentre, float fRadius, u32 uARGB, u32 uNumSegments, u32 uNumSlices);
int Kelto_DebugDraw_Null2(const Kelto_Vector_3& rxStart, const Kelto_Vector_3& rxEnd, u32 uARGB);
int Kelto_DebugDraw_Null3(const Kelto_Vector_3& rxStart, const Kelto_Vector_3& rxEnd, u32 uARGB, float fHeadProportion,
                          float fHeadCrossSize);

#endif
