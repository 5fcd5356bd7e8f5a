/*
 * Takes screenshots in two ways that share one state and meet in Update. RequestScreenshot stores
 * a rectangle and a format, and the next Update writes a numbered file. TakeHiResScreenshot
 * freezes game time and, for each of magnification squared tiles, renders one frame per
 * anti-aliasing sample under a small projection offset; Update, then in accumulating mode, has
 * each frame added to a float buffer, which is averaged and saved as a BMP tile. A batch file for
 * joining the tiles comes last. The sample pattern depends on the sampling width and minimum
 * distance, so the setters regenerate it.
 */
#include "kelto/independent/debugging/kelto_screenshot_system.h"

#include <cmath>
#include <cstring>

#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/light/kelto_photon_system.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/pc-cli/core/kelto_platform_enginehooks.h"
#include "kelto/pc-cli/debugging/kelto_platform_debugdrawhooks.h"
#include "kelto/pc/core/kelto_platformmaths.h"
#include "kelto/pc/fileaccess/kelto_debugfilestream.h"
#include "kelto/independent/specialfx/pfx/kelto_pfx_system.h"

namespace
{

const int SAMPLE_SEED = 238762352;
const u32 MAX_REJECTIONS = 100;
// Indexed by magnification. Entry 0 is never looked up, since SetMagnification refuses 0. The
// shorter distances at higher magnifications leave room for more samples.
const float MIN_DISTANCES[KELTO_SCREENSHOT_MAX_MAGNIFICATION + 1] = {
    0.35f, 0.35f, 0.35f, 0.35f, 0.25f, 0.23f, 0.21f, 0.19f, 0.17f,
    0.15f, 0.13f, 0.12f, 0.11f, 0.11f, 0.1f, 0.1f, 0.1f};
const char* const CTRL_SCROLL_LOCK = "To take a hi-res screen shot, press CTRL + SCROLL LOCK on the USB keyboard.";

// One instance serves every caller and nothing here takes a lock, so the calls belong on one
// thread.
struct ScreenshotState
{
    u32 uMagnification = 2;
    // Side of the square over which samples are scattered, in pixels of the final picture. One
    // value serves all magnifications, unlike the distance.
    float fSampledPixelWidth = 1.0f;
    float fMinDistBetweenSamples = 0.35f;
    // A working copy of MIN_DISTANCES: SetSampling changes the entry of the current magnification,
    // and SetMagnification finds it again later.
    float afMinDistances[KELTO_SCREENSHOT_MAX_MAGNIFICATION + 1] = {};
    Kelto_Vector_2 axSamples[KELTO_SCREENSHOT_MAX_SAMPLES];
    u32 uNumSamples = 0;
    bool bPrintSamples = true;
    Kelto_RandomGenerator xGenerator;

    // Three floats per pixel, held only while TakeHiResScreenshot runs.
    float* pfBuffer = nullptr;
    bool bAccumulating = false;
    bool bFullDetail = false;
    // Runs on across all the tiles of one picture, for the progress bar.
    u32 uFramesAccumulated = 0;
    bool bCapturePending = false;
    // False makes WriteFile use the rectangle in aiStored; it goes back to true once that
    // rectangle has been written.
    bool bUseLiveFrame = true;
    bool bTGA = false;
    Kelto_Screenshot_System::AccumulateCallback pfnAccumulate = nullptr;
    // Tiles, assembled pictures and ordinary shots are numbered apart, each from 0 when the
    // program starts.
    u32 uTileCounter = 0;
    u32 uPictureCounter = 0;
    u32 uAutoCounter = 0;
    // The requested x, y, width and height, in that order.
    s32 aiStored[4] = {};
    Kelto_Vector_2 xProjectionOffset = Kelto_Vector_2(0.0f, 0.0f);

    ScreenshotState() { std::memcpy(afMinDistances, MIN_DISTANCES, sizeof(afMinDistances)); }
};
ScreenshotState s;

// The frame rectangle the platform reports; 0 by 0 when it reports nothing.
void GetFrameRect(s32* piX, s32* piY, s32* piWidth, s32* piHeight, s32* piPitch)
{
    u32 uWidth = 0;
    u32 uHeight = 0;
    Platform_GetScreenshotSizeHook(&uWidth, &uHeight, nullptr);
    *piX = 0;
    *piY = 0;
    *piWidth = (s32)uWidth;
    *piHeight = (s32)uHeight;
    *piPitch = (s32)uWidth * 3;
}

float DrawInRange(float fLow, float fHigh)
{
    // The divisor is 2 to the power 31, so a generator value of 1073741824 gives the middle of the
    // range. The result stays in range for generator values up to that divisor.
    return fLow + ((float)s.xGenerator.GetIntU() / 2147483648.0f) * (fHigh - fLow);
}

template <class T> bool WriteValue(Kelto_Stream& rxStream, T xValue)
{
    u8 aucBytes[sizeof(T)];
    // Shifting out the low byte first gives little-endian order on any machine, as BMP and TGA
    // need: the u16 0x0280 goes out as 80 02. A stream with byte swap set gets 02 80 instead.
    for (u32 i = 0; i < sizeof(T); ++i)
        aucBytes[i] = (u8)((u64)xValue >> (8 * i));
    if (rxStream.GetByteSwap())
        for (u32 i = 0; i < sizeof(T) / 2; ++i)
        {
            const u8 uc = aucBytes[i];
            aucBytes[i] = aucBytes[sizeof(T) - 1 - i];
            aucBytes[sizeof(T) - 1 - i] = uc;
        }
    return rxStream.Write(sizeof(T), aucBytes) == sizeof(T);
}

bool WriteFile(const char* szName, bool bTGA)
{
    Kelto_DebugFileStream xStream;
    if (!xStream.OpenForWrite(szName))
    {
        Kelto_DebugPrintf("Couldn't create output file. Check output dir exists.\n");
        return false;
    }
    s32 iX, iY, iWidth, iHeight, iPitch;
    GetFrameRect(&iX, &iY, &iWidth, &iHeight, &iPitch);
    if (s.bUseLiveFrame)
    {
        if (bTGA)
        {
            Kelto_Screenshot_System::WriteTGAHeader(xStream, (u16)iWidth, (u16)iHeight);
            Platform_WriteScreenshotTGAHook(&xStream, iX, iY, iWidth, iHeight, iPitch);
        }
        else
        {
            Kelto_Screenshot_System::WriteBMPHeader(xStream, iWidth, iHeight);
            Platform_WriteScreenshotHook(&xStream, iX, iY, iWidth, iHeight, iPitch);
        }
    }
    else
    {
        // The pitch handed on below is still that of the whole frame, not of the stored rectangle.
        if (bTGA)
        {
            Kelto_Screenshot_System::WriteTGAHeader(xStream, (u16)s.aiStored[2], (u16)s.aiStored[3]);
            Platform_WriteScreenshotBufferTGAHook(&xStream, s.aiStored[0], s.aiStored[1], s.aiStored[2],
                                                  s.aiStored[3], iPitch);
        }
        else
        {
            Kelto_Screenshot_System::WriteBMPHeader(xStream, s.aiStored[2], s.aiStored[3]);
            Platform_WriteScreenshotBufferHook(&xStream, s.aiStored[0], s.aiStored[1], s.aiStored[2], s.aiStored[3],
                                               iPitch);
        }
        s.bUseLiveFrame = true;
    }
    xStream.Close();
    return true;
}

void EnsureSamples()
{
    // Zero can only mean that no pattern has been made yet, because GenerateSamples accepts its
    // first candidate without comparing it to anything.
    if (s.uNumSamples == 0)
        Kelto_Screenshot_System::GenerateSamples();
}

void PrintMagnification()
{
    EnsureSamples();
    s32 iX, iY, iWidth, iHeight, iPitch;
    GetFrameRect(&iX, &iY, &iWidth, &iHeight, &iPitch);
    Kelto_CommandConsole::Printf_Wide(u"Current magnification is x%u (%ux%u). %uX anti-aliasing", s.uMagnification,
                                      (u32)iWidth * s.uMagnification, (u32)iHeight * s.uMagnification,
                                      s.uNumSamples);
}

void PrintDistance()
{
    EnsureSamples();
    Kelto_CommandConsole::Printf_Wide(u"Current dist is %.3f (%u samples) (magnification is x%u)",
                                      (double)s.fMinDistBetweenSamples, s.uNumSamples, s.uMagnification);
}

void PrintWidth()
{
    Kelto_CommandConsole::Printf_Wide(u"Current width is %.2f.", (double)s.fSampledPixelWidth);
}

bool Command_SShotMag(unsigned uValue, bool bNoParameter, bool bHelp)
{
    if (bHelp)
    {
        Kelto_CommandConsole::Printf_Wide(u"%s", u"sets the magnification for a hi-res screen shot.");
        Kelto_CommandConsole::Printf_Wide(u"%s", u"(e.g. for 1280x896 shot from a 640x448 framebuffer, enter 2).");
        // %S here and %s above, because this text is a plain char string and the others are
        // char16_t.
        Kelto_CommandConsole::Printf_Wide(u"%S", CTRL_SCROLL_LOCK);
        return true;
    }
    if (bNoParameter)
    {
        PrintMagnification();
        return true;
    }
    if (!Kelto_Screenshot_System::SetMagnification(uValue))
    {
        Kelto_CommandConsole::Printf_Wide(u"failed to set magnification, allowed range is 1 to %u",
                                          KELTO_SCREENSHOT_MAX_MAGNIFICATION);
        return false;
    }
    Kelto_CommandConsole::Printf_Wide(u"%s", u"Magnification set");
    PrintMagnification();
    return true;
}

bool Command_SShotAADist(float fValue, bool bNoParameter, bool bHelp)
{
    if (bHelp)
    {
        Kelto_CommandConsole::Printf_Wide(u"%s", u"sets the minimum distance between anti-aliasing samples for a hi-res screen shot.");
        Kelto_CommandConsole::Printf_Wide(u"%s", u"The number should be a fraction of a pixel. Smaller numbers mean more samples, ");
        Kelto_CommandConsole::Printf_Wide(u"%s", u"so higher quality output but longer rendering time. The values are saved for ");
        Kelto_CommandConsole::Printf_Wide(u"%s", u"each magnification from 1 to 16. Higher magnifications require more samples to ");
        Kelto_CommandConsole::Printf_Wide(u"%s", u"combat the increased aliasing effect");
        Kelto_CommandConsole::Printf_Wide(u"%S", CTRL_SCROLL_LOCK);
        return true;
    }
    if (bNoParameter)
    {
        PrintDistance();
        return true;
    }
    // The current width is passed back unchanged, so only the distance moves. A result of 0 means
    // refused, as an accepted setting yields at least one sample.
    if (!Kelto_Screenshot_System::SetSampling(s.fSampledPixelWidth, fValue))
    {
        Kelto_CommandConsole::Printf_Wide(u"%s", u"failed to set min sampling distance, allowed range is 0.01 to 1.00");
        return false;
    }
    Kelto_CommandConsole::Printf_Wide(u"%s", u"min sampling distance set");
    PrintDistance();
    return true;
}

bool Command_SShotAAWidth(float fValue, bool bNoParameter, bool bHelp)
{
    if (bHelp)
    {
        Kelto_CommandConsole::Printf_Wide(u"%s", u"Advanced setting: sets the pixel width over which anti-aliasing samples are taken ");
        Kelto_CommandConsole::Printf_Wide(u"%s", u"for a pixel in a hi-res screen shot. Typically set to 1.");
        Kelto_CommandConsole::Printf_Wide(u"%S", CTRL_SCROLL_LOCK);
        return true;
    }
    if (bNoParameter)
    {
        PrintWidth();
        return true;
    }
    if (!Kelto_Screenshot_System::SetSampling(fValue, s.fMinDistBetweenSamples))
    {
        Kelto_CommandConsole::Printf_Wide(u"%s", u"failed to set pixel sampling width, allowed range is 1.00 to 2.00");
        return false;
    }
    Kelto_CommandConsole::Printf_Wide(u"%s", u"pixel sampling width set");
    PrintWidth();
    // A new width also changes how many samples fit, and PrintDistance shows that number.
    PrintDistance();
    return true;
}

} // namespace

void Kelto_Screenshot_System::RegisterConsoleCommands()
{
    Kelto_CommandConsole::AddCmd_UInt(u"SShotMag", &Command_SShotMag);
    Kelto_CommandConsole::AddCmd_Float(u"SShotAADist", &Command_SShotAADist);
    Kelto_CommandConsole::AddCmd_Float(u"SShotAAWidth", &Command_SShotAAWidth);
}

bool Kelto_Screenshot_System::SetMagnification(u32 uMagnification)
{
    if (uMagnification < 1 || uMagnification > KELTO_SCREENSHOT_MAX_MAGNIFICATION)
    {
        KELTO_ASSERT(false, "invalid magnification");
        return false;
    }
    s.uMagnification = uMagnification;
    // The saved distance has to be in place before GenerateSamples reads it. With the default
    // table, going from x2 to x8 replaces 0.35 by 0.17.
    s.fMinDistBetweenSamples = s.afMinDistances[uMagnification];
    GenerateSamples();
    return true;
}

u32 Kelto_Screenshot_System::GetMagnification()
{
    return s.uMagnification;
}

u32 Kelto_Screenshot_System::SetSampling(float fSampledPixelWidth, float fMinDistBetweenSamples)
{
    // The negated range test refuses a NaN as well. Both values are checked before either is
    // stored, so a refusal leaves the settings and the pattern untouched.
    if (!(fSampledPixelWidth >= 1.0f && fSampledPixelWidth <= 2.0f))
    {
        KELTO_ASSERT(fSampledPixelWidth >= 1.0f && fSampledPixelWidth <= 2.0f, "invalid sampling width");
        return 0;
    }
    if (!(fMinDistBetweenSamples >= 0.01f && fMinDistBetweenSamples <= 1.0f))
    {
        KELTO_ASSERT(fMinDistBetweenSamples >= 0.01f && fMinDistBetweenSamples <= 1.0f, "invalid sampling width");
        return 0;
    }
    s.afMinDistances[s.uMagnification] = fMinDistBetweenSamples;
    s.fMinDistBetweenSamples = fMinDistBetweenSamples;
    s.fSampledPixelWidth = fSampledPixelWidth;
    return GenerateSamples();
}

u32 Kelto_Screenshot_System::GetSampling(float* pfSampledPixelWidth, float* pfMinDistBetweenSamples)
{
    if (pfSampledPixelWidth)
        *pfSampledPixelWidth = s.fSampledPixelWidth;
    if (pfMinDistBetweenSamples)
        *pfMinDistBetweenSamples = s.fMinDistBetweenSamples;
    return s.uNumSamples;
}

u32 Kelto_Screenshot_System::GenerateSamples()
{
    // Reseeding with a constant makes the pattern repeatable: the same width and distance give the
    // same samples each time.
    s.xGenerator.Seed(SAMPLE_SEED);
    const float w = s.fSampledPixelWidth;
    const float d = s.fMinDistBetweenSamples;
    // Counts rejections in a row, not in total. After 100 in succession the square is taken to be
    // full, which ends the loop even when the sample limit is out of reach.
    u32 uRejections = 0;
    u32 uAccepted = 0;
    while (uRejections < MAX_REJECTIONS && uAccepted < KELTO_SCREENSHOT_MAX_SAMPLES)
    {
        const float x = DrawInRange(-w / 2.0f, w / 2.0f);
        const float y = DrawInRange(-w / 2.0f, w / 2.0f);
        bool bRejected = false;
        for (u32 u = 0; u < uAccepted; ++u)
        {
            const float dx = s.axSamples[u].x - x;
            const float dy = s.axSamples[u].y - y;
            // Squared lengths avoid a square root. With d = 0.35 the limit is 0.1225: a candidate
            // 0.3 and 0.1 away from a sample gives 0.10 and is rejected, one 0.3 and 0.2 away
            // gives 0.13 and passes.
            if (d * d > dx * dx + dy * dy)
            {
                bRejected = true;
                break;
            }
        }
        if (bRejected)
        {
            ++uRejections;
            continue;
        }
        s.axSamples[uAccepted++] = Kelto_Vector_2(x, y);
        uRejections = 0;
    }
    s.uNumSamples = uAccepted;
    if (s.bPrintSamples)
        for (u32 u = 0; u < uAccepted; ++u)
            Kelto_DebugPrintf("%f\t%f\n", (double)s.axSamples[u].x, (double)s.axSamples[u].y);
    return uAccepted;
}

const Kelto_Vector_2* Kelto_Screenshot_System::GetSamples()
{
    // Only as many entries as GetSampling returns belong to the current pattern, and the next
    // GenerateSamples overwrites them in place. This call does not generate a pattern itself.
    return s.axSamples;
}

void Kelto_Screenshot_System::SetPrintSamples(bool bPrint)
{
    s.bPrintSamples = bPrint;
}

void Kelto_Screenshot_System::RequestScreenshot(s32 iX, s32 iY, s32 iWidth, s32 iHeight, bool bTGA)
{
    // Only records the request; the file is written by the next Update. A second request before
    // then replaces the first.
    s.aiStored[0] = iX;
    s.aiStored[1] = iY;
    s.aiStored[2] = iWidth;
    s.aiStored[3] = iHeight;
    s.bUseLiveFrame = false;
    s.bTGA = bTGA;
    s.bCapturePending = true;
}

void Kelto_Screenshot_System::Update()
{
    if (!s.bCapturePending)
    {
        Platform_ScreenshotIdleHook();
        return;
    }
    const u32 uStart = Kelto_Timers::GetMSecsSinceStartNow();
    // Cleared before any work, so a request is tried once even if it fails. TakeHiResScreenshot
    // therefore raises the flag again for each sample.
    s.bCapturePending = false;
    if (s.bAccumulating)
    {
        if (!s.pfBuffer)
        {
            KELTO_ASSERT(false, "screen shot buffer not initialised");
            return;
        }
        s32 iX, iY, iWidth, iHeight, iPitch;
        GetFrameRect(&iX, &iY, &iWidth, &iHeight, &iPitch);
        // The callback has to add to the buffer rather than overwrite it, because
        // TakeHiResScreenshot later divides the sum by the number of samples.
        if (s.pfnAccumulate)
            s.pfnAccumulate(iX, iY, iWidth, iHeight, iPitch, s.pfBuffer);
        else
            Platform_ScreenshotCaptureHook((u32)iX, (u32)iY, (u32)iWidth, (u32)iHeight);
        ++s.uFramesAccumulated;
        Kelto_Rect xScreen;
        Platform_GetScreenRectHook(&xScreen);
        const float fW = xScreen.x1 - xScreen.x0;
        const float fH = xScreen.y1 - xScreen.y0;
        // Frames needed for the whole picture. With 20 samples at x2 that is 80, so after 40
        // frames the bar is 0.4 of the screen width.
        const float fTotal = (float)(s.uNumSamples * s.uMagnification * s.uMagnification);
        Platform_DebugDraw2DRectHook(Kelto_Vector_2(0.1f * fW, 0.5f * fH),
                                     Kelto_Vector_2(fTotal > 0.0f ? 0.8f * fW * (float)s.uFramesAccumulated / fTotal : 0.0f,
                                                    0.02f * fH),
                                     0xFF00FF00u);
        return;
    }

    char acName[64];
    for (;;)
    {
        // Numbers are tried until one cannot be opened for reading, so shots from earlier runs are
        // kept: with 00000000.bmp and 00000001.bmp present, the next is 00000002.bmp. The counter
        // moves on with each try, so later shots do not probe the same names again.
        Kelto_PrintfToBfr(acName, s.bTGA ? "sshots\\%08u.tga" : "sshots\\%08u.bmp", sizeof(acName), true,
                          s.uAutoCounter++);
        Kelto_DebugFileStream xProbe;
        if (!xProbe.OpenForRead(acName))
            break;
        xProbe.Close();
    }
    Kelto_DebugPrintf("Saving screenshot to \"%s\"... \n", acName);
    Kelto_String xExtension;
    Kelto_String(acName).SplitPath(nullptr, nullptr, &xExtension);
    const bool bWritten = WriteFile(acName, xExtension.Compare("tga", true) == 0);
    if (bWritten)
        Kelto_DebugPrintf("%.3f\n", (double)(Kelto_Timers::GetMSecsSinceStartNow() - uStart) / 1000.0);
    else
        Kelto_DebugPrintf("FAILED.\n");
    s.bTGA = false;
}

void Kelto_Screenshot_System::GetTileOffset(u32 n, u32 t, float* pfX, float* pfY)
{
    // Tiles run row by row, and each is a whole frame shifted by a fraction of a pixel. For n = 2
    // the offsets of tiles 0 to 3 are (0.5, 0.5), (0, 0.5), (0.5, 0) and (0, 0).
    const u32 i = t / n;
    const u32 j = t % n;
    *pfX = 1.0f - (float)(j + 1) / (float)n;
    *pfY = 1.0f - (float)(i + 1) / (float)n;
}

void Kelto_Screenshot_System::TakeHiResScreenshot(RenderCallback pfnRender)
{
    // Every tile must show the most detailed meshes; an override someone else set stays theirs.
    const bool bSetFullDetail = !s.bFullDetail;
    if (bSetFullDetail)
        s.bFullDetail = true;
    const f32 fTimeScale = Kelto_Timers::GetGameTimeScale();
    // With game time stopped, the samples of all tiles show the same moment. The old scale is put
    // back at the end.
    Kelto_Timers::SetGameTimeScale(0.0f);
    Platform_Update();
    Platform_ScreenshotHiResBeginHook();
    EnsureSamples();
    KELTO_ASSERT(!s.pfBuffer, "buffer alrady allocated!");
    s32 iX, iY, iWidth, iHeight, iPitch;
    GetFrameRect(&iX, &iY, &iWidth, &iHeight, &iPitch);
    // Worked out in 64 bits so that the limit check sees the true size before it is narrowed to
    // u32. A 640 by 448 frame needs 860160 floats, or 3440640 bytes.
    const u64 uFloats = (u64)(u32)iWidth * (u32)iHeight * 3u;
    if (!s.pfBuffer && uFloats * sizeof(float) <= 0xFFFFFFFFu)
        s.pfBuffer = static_cast<float*>(Platform_AllocScreenshotBufferHook((u32)(uFloats * sizeof(float))));
    // Without a buffer the picture is skipped, but the end hook, the detail flag and the time
    // scale below are still dealt with.
    if (s.pfBuffer)
    {
        // The tile counter runs on from picture to picture, so the batch file needs the number
        // this one started at.
        const u32 uFirst = s.uTileCounter;
        const u32 n = s.uMagnification;
        // Until this is cleared, Update adds frames to the buffer instead of writing a file.
        s.bAccumulating = true;
        s.uFramesAccumulated = 0;
        for (u32 t = 0; t < n * n; ++t)
        {
            float fOffsetX, fOffsetY;
            GetTileOffset(n, t, &fOffsetX, &fOffsetY);
            // Each tile starts from zero: samples are summed into the buffer, and SaveBufferAsBMP
            // has left the previous tile's bytes in it.
            std::memset(s.pfBuffer, 0, (size_t)uFloats * sizeof(float));
            Kelto_DebugPrintf("Generating antialiased screenshot (%uX)...", s.uNumSamples);
            const u32 uStart = Kelto_Timers::GetMSecsSinceStartNow();
            for (u32 k = 0; k < s.uNumSamples; ++k)
            {
                // Samples are measured in pixels of the final picture, which are n times smaller
                // than those of the frame, hence the division. At x2, tile 0 and a sample x of
                // 0.25 give 0.125 + 0.5 = 0.625.
                s.xProjectionOffset = Kelto_Vector_2(s.axSamples[k].x / (float)n + fOffsetX,
                                                     s.axSamples[k].y / (float)n + fOffsetY);
                s.bCapturePending = true;
                s.bUseLiveFrame = true;
                Kelto_PFX_System::UpdateDependencies();
                // Each sample is a frame of its own: the last one's freeze ends first.
                Kelto_Photon_System::EndRendering();
                Kelto_Photon_System::UpdatePhotonBVH();
                Kelto_PFX_System::Update();
                // Update has to run within this callback or the Platform_Update after it, because
                // that is where the sample reaches the buffer.
                if (pfnRender)
                    pfnRender();
                Platform_Update();
            }
            Kelto_DebugPrintf("%.3f\n", (double)(Kelto_Timers::GetMSecsSinceStartNow() - uStart) / 1000.0);
            // Turns the sum into the average. SaveBufferAsBMP does not scale, so the averages must
            // already be byte values from 0 to 255.
            for (u64 u = 0; u < uFloats; ++u)
                s.pfBuffer[u] /= (float)(s.uNumSamples ? s.uNumSamples : 1);
            SaveBufferAsBMP(s.uTileCounter++, s.pfBuffer, (u32)iWidth, (u32)iHeight);
        }
        // Ordinary frames must not inherit the last sample's shift.
        s.xProjectionOffset = Kelto_Vector_2(0.0f, 0.0f);
        s.bAccumulating = false;
        Platform_FreeScreenshotBufferHook(s.pfBuffer);
        s.pfBuffer = nullptr;
        WriteAssembleBatchFile(uFirst, n);
    }
    if (s.pfBuffer)
    {
        Platform_FreeScreenshotBufferHook(s.pfBuffer);
        s.pfBuffer = nullptr;
    }
    Platform_ScreenshotHiResEndHook();
    if (bSetFullDetail)
        s.bFullDetail = false;
    // Tested before the scale is restored, since a change during the shot would let the scene move
    // between samples.
    KELTO_ASSERT(Kelto_Timers::GetGameTimeScale() == 0.0f,
                 "game time scale was changed by game; screenshot will be broken");
    Kelto_Timers::SetGameTimeScale(fTimeScale);
}

void Kelto_Screenshot_System::SetAccumulateCallback(AccumulateCallback pfnCallback)
{
    s.pfnAccumulate = pfnCallback;
}

bool Kelto_Screenshot_System::IsCapturePending()
{
    return s.bCapturePending;
}

bool Kelto_Screenshot_System::IsTakingScreenshot()
{
    // No key wait exists on this server: a capture is pending or accumulating.
    return s.bCapturePending || s.bAccumulating;
}

void Kelto_Screenshot_System::ForceFullDetail(bool bForce) { s.bFullDetail = bForce; }

bool Kelto_Screenshot_System::IsFullDetailForced() { return s.bFullDetail; }

const Kelto_Vector_2& Kelto_Screenshot_System::GetProjectionOffset()
{
    // A reference into the state: its value changes with each sample and is zero outside a hi-res
    // shot.
    return s.xProjectionOffset;
}

bool Kelto_Screenshot_System::WriteBMPHeader(Kelto_Stream& rxStream, s32 iWidth, s32 iHeight)
{
    // BMP rows are padded to a multiple of 4 bytes, so a width of 5 takes 16 bytes a row instead
    // of 15.
    const u32 uFileSize = (((u32)iWidth * 3u + 3u) & ~3u) * (u32)iHeight + KELTO_SCREENSHOT_BMP_HEADER_BYTES;
    bool bOk = WriteValue<u8>(rxStream, 'B') && WriteValue<u8>(rxStream, 'M');
    bOk = bOk && WriteValue<u32>(rxStream, uFileSize) && WriteValue<u16>(rxStream, 0) && WriteValue<u16>(rxStream, 0);
    // The offset at which the pixels start, then the 40-byte size of the info header that begins
    // with this field.
    bOk = bOk && WriteValue<u32>(rxStream, KELTO_SCREENSHOT_BMP_HEADER_BYTES) && WriteValue<u32>(rxStream, 40);
    // A positive height tells readers that the bottom row is stored first, so the pixels that
    // follow must come in that order.
    bOk = bOk && WriteValue<u32>(rxStream, (u32)iWidth) && WriteValue<u32>(rxStream, (u32)iHeight);
    // One plane of 24 bits per pixel, which means blue, green, red in the file.
    bOk = bOk && WriteValue<u16>(rxStream, 1) && WriteValue<u16>(rxStream, 24);
    // No compression, for which the image size may be left at 0; the resolution and palette fields
    // after it are zero too.
    bOk = bOk && WriteValue<u32>(rxStream, 0) && WriteValue<u32>(rxStream, 0);
    bOk = bOk && WriteValue<u32>(rxStream, 0) && WriteValue<u32>(rxStream, 0);
    bOk = bOk && WriteValue<u32>(rxStream, 0) && WriteValue<u32>(rxStream, 0);
    return bOk;
}

bool Kelto_Screenshot_System::WriteTGAHeader(Kelto_Stream& rxStream, u16 uWidth, u16 uHeight)
{
    // No identification text, no colour map, and type 2, uncompressed true colour. The whole
    // header comes to 18 bytes.
    bool bOk = WriteValue<u8>(rxStream, 0) && WriteValue<u8>(rxStream, 0) && WriteValue<u8>(rxStream, 2);
    for (int i = 0; i < 5; ++i)
        bOk = bOk && WriteValue<u8>(rxStream, 0);
    bOk = bOk && WriteValue<u16>(rxStream, 0) && WriteValue<u16>(rxStream, 0);
    bOk = bOk && WriteValue<u16>(rxStream, uWidth) && WriteValue<u16>(rxStream, uHeight);
    // 32 bits per pixel, 8 of them alpha. The origin bits are clear, so the bottom row comes
    // first.
    bOk = bOk && WriteValue<u8>(rxStream, 32) && WriteValue<u8>(rxStream, 8);
    return bOk;
}

bool Kelto_Screenshot_System::SaveBufferAsBMP(u32 uTile, float* pfBuffer, u32 uWidth, u32 uHeight)
{
    char acName[64];
    Kelto_PrintfToBfr(acName, "sshots\\scr%05d.bmp", sizeof(acName), true, (int)uTile);
    Kelto_DebugPrintf("Taking Screen Shot: %s...", acName);
    const u32 uStart = Kelto_Timers::GetMSecsSinceStartNow();
    Kelto_DebugFileStream xStream;
    if (!xStream.OpenForWrite(acName))
    {
        Kelto_DebugPrintf("\nCouldn't create output file. Check output dir exists.\n");
        return false;
    }
    const u32 uRowBytes = uWidth * 3u;
    const u32 uPaddedRowBytes = (uRowBytes + 3u) & ~3u;
    u32 uTotalBytesWritten = 0;
    if (WriteBMPHeader(xStream, (s32)uWidth, (s32)uHeight))
        uTotalBytesWritten += KELTO_SCREENSHOT_BMP_HEADER_BYTES;
    // In place: each float becomes the byte it rounds to, in buffer order.
    u8* pucBytes = reinterpret_cast<u8*>(pfBuffer);
    const u64 uValues = (u64)uRowBytes * uHeight;
    // Byte u lies at or before the start of float u, so going upwards never overwrites a float
    // that is still to be read. The floats are gone afterwards.
    for (u64 u = 0; u < uValues; ++u)
    {
        const float fValue = pfBuffer[u];
        // Rounds halves away from zero, so 127.5 becomes 128. The cast keeps only the low eight
        // bits, so the input has to round to 0 to 255.
        pucBytes[u] = (u8)(s32)std::lround(fValue);
    }
    static const u8 PADDING[3] = {0, 0, 0};
    for (u32 uRow = 0; uRow < uHeight; ++uRow)
    {
        uTotalBytesWritten += xStream.Write(uRowBytes, pucBytes + (u64)uRow * uRowBytes);
        // Writes 0 to 3 bytes; a width of 5 needs one, a width divisible by 4 none.
        uTotalBytesWritten += xStream.Write(uPaddedRowBytes - uRowBytes, PADDING);
    }
    xStream.Close();
    Kelto_DebugPrintf("%.3f\n", (double)(Kelto_Timers::GetMSecsSinceStartNow() - uStart) / 1000.0);
    const u32 uExpectedBytesToWrite = uPaddedRowBytes * uHeight + KELTO_SCREENSHOT_BMP_HEADER_BYTES;
    // Short writes are not handled where they happen; they show up here as a total that is too
    // small. A 5 by 2 picture expects 32 bytes plus the header.
    if (uTotalBytesWritten != uExpectedBytesToWrite)
    {
        KELTO_ASSERT((uTotalBytesWritten == uExpectedBytesToWrite), "failed to write BMP file");
        return false;
    }
    return true;
}

bool Kelto_Screenshot_System::WriteAssembleBatchFile(u32 uFirstTile, u32 uMagnification)
{
    char acBatchName[64];
    char acPath[96];
    // A picture at x2 that starts with tile 4 gets mhr004X2.bat, so the name tells which tiles
    // belong to it.
    Kelto_PrintfToBfr(acBatchName, "mhr%03dX%d.bat", sizeof(acBatchName), true, (int)uFirstTile, (int)uMagnification);
    Kelto_PrintfToBfr(acPath, "sshots\\%s", sizeof(acPath), true, acBatchName);
    Kelto_DebugFileStream xStream;
    if (!xStream.OpenForWrite(acPath))
    {
        Kelto_DebugPrintf("Couldn't create output file. Check output dir exists.\n");
        return false;
    }
    char acPicture[64];
    // The picture number is used up only once the batch file has been opened.
    Kelto_PrintfToBfr(acPicture, "hires_%03d_X%d.bmp", sizeof(acPicture), true, (int)s.uPictureCounter++,
                      (int)uMagnification);
    char acLine[160];
    auto Line = [&](const char* szFormat, auto... xArgs) {
        // Each line has to fit acLine. The returned length is what gets written, which keeps the
        // terminating zero out of the file.
        const int iLength = Kelto_PrintfToBfr(acLine, szFormat, sizeof(acLine), true, xArgs...);
        xStream.Write((u32)iLength, acLine);
    };
    Line("@echo off\r\n");
    Line("mkhires.exe %d %d %s\r\n", (int)uFirstTile, (int)uMagnification, acPicture);
    // The doubled percent signs come out as single ones, giving %errorlevel%. When the tool
    // reports an error the script jumps past the deletions, so the tiles remain for another try.
    Line("if %%errorlevel%% == 0 goto delete_sourcefiles\r\n");
    Line("echo Error: mkhires.exe returned %%errorlevel%%\r\n");
    Line("goto exit\r\n");
    Line(":delete_sourcefiles\r\n");
    // These names must match those SaveBufferAsBMP gives the tiles: first tile 4 at x2 deletes
    // scr00004.bmp to scr00007.bmp. They carry no folder, so the script has to run from inside
    // sshots.
    for (u32 k = 0; k < uMagnification * uMagnification; ++k)
        Line("del scr%05d.bmp\r\n", (int)(uFirstTile + k));
    Line("del %s\r\n", acBatchName);
    Line(":exit\r\npause\r\n");
    xStream.Close();
    return true;
}
