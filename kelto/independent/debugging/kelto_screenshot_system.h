#ifndef KELTO_SCREENSHOT_SYSTEM_H
#define KELTO_SCREENSHOT_SYSTEM_H

// Saves the frame buffer as a TGA or BMP file, and builds high-resolution,
// anti-aliased screenshots: the frame is rendered many times with sub-pixel
// offsets, the renders are averaged per tile, each tile is saved as a BMP file,
// and a batch file is written that hands the tiles to an external assembling
// tool. The pixel transfers are platform hooks; the console commands "SShotMag",
// "SShotAADist" and "SShotAAWidth" set and report the magnification and the
// anti-aliasing sample pattern.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_Stream;

static const u32 KELTO_SCREENSHOT_MAX_MAGNIFICATION = 16;
static const u32 KELTO_SCREENSHOT_MAX_SAMPLES = 128;
static const u32 KELTO_SCREENSHOT_BMP_HEADER_BYTES = 54;
static const u32 KELTO_SCREENSHOT_TGA_HEADER_BYTES = 18;

class Kelto_Screenshot_System
{
public:
    typedef void (*RenderCallback)();
    typedef void (*AccumulateCallback)(s32 iX, s32 iY, s32 iWidth, s32 iHeight, s32 iPitch, float* pfBuffer);

    static void RegisterConsoleCommands();

    static bool SetMagnification(u32 uMagnification);
    static u32 GetMagnification();
    // The sample count, or 0 when a value is out of range.
    static u32 SetSampling(float fSampledPixelWidth, float fMinDistBetweenSamples);
    static u32 GetSampling(float* pfSampledPixelWidth, float* pfMinDistBetweenSamples);
    static u32 GenerateSamples();
    static const Kelto_Vector_2* GetSamples();
    static void SetPrintSamples(bool bPrint);

    static void RequestScreenshot(s32 iX, s32 iY, s32 iWidth, s32 iHeight, bool bTGA);
    static void Update();
    static void TakeHiResScreenshot(RenderCallback pfnRender);
    static void SetAccumulateCallback(AccumulateCallback pfnCallback);
    static bool IsCapturePending();
    static bool IsTakingScreenshot();
    // The engine-wide full-detail override: while it is set, skinned meshes take their most detailed level
    // whatever their distance.
    static void ForceFullDetail(bool bForce);
    static bool IsFullDetailForced();
    // The sub-pixel shift the camera applies to its projection while tiles are rendered.
    static const Kelto_Vector_2& GetProjectionOffset();

    // File pieces, little-endian field by field (byte-reversed when the stream asks).
    static bool WriteBMPHeader(Kelto_Stream& rxStream, s32 iWidth, s32 iHeight);
    static bool WriteTGAHeader(Kelto_Stream& rxStream, u16 uWidth, u16 uHeight);
    // A tile "sshots\scr%05d.bmp" from an averaged buffer of 3 floats per pixel
    // (converted in place to bytes).
    static bool SaveBufferAsBMP(u32 uTile, float* pfBuffer, u32 uWidth, u32 uHeight);
    // "sshots\mhr%03dX%d.bat" for the tiles from uFirstTile at magnification uMagnification.
    static bool WriteAssembleBatchFile(u32 uFirstTile, u32 uMagnification);
    // The offsets of tile t = column + n * row.
    static void GetTileOffset(u32 uMagnification, u32 uTile, float* pfX, float* pfY);
};

#endif
