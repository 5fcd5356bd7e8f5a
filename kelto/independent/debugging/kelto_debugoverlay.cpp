#include "kelto/independent/debugging/kelto_debugoverlay.h"

#include <cmath>
#include <cstdarg>
#include <cstring>

#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/core/kelto_memorymanager.h"
#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_obb.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/maths/kelto_rgba.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_debugdraw_hooks.h"
#include "kelto/independent/debugging/kelto_debuglinerender.h"
#include "kelto/independent/debugging/kelto_debugtext.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/rendering/kelto_frustum.h"
#include "kelto/pc-cli/core/kelto_platform_enginehooks.h"
#include "kelto/pc/core/kelto_pc_vectormaths.h"

const u32 KELTO_DEBUGOVERLAY_RECORD_BYTES[KELTO_DO_NUM_COMMANDS] = {36, 36, 44, 28, 52, 44, 64, 56, 12, 24};

namespace
{

const u32 HEADER_BYTES = 8;
const u32 TEXT_BUFFER_CHARS = 2048;
const u32 MODE_NAME_CHARS = 64;
const u32 DEFAULT_CONSOLE_ARGB = 0xFF96FFB4u;

struct Mode
{
    char acName[MODE_NAME_CHARS];
    Kelto_DebugOverlay_ModeCallback pfnCallback;
    int iID;
    u32 uUserValue;
};

struct OverlayState
{
    u8* pucBegin = nullptr;
    u8* pucEnd = nullptr;
    u8* pucCursor = nullptr;
    u32 uBytesUsedLastFrame = 0;
    u32 uPeakBytes = 0;
    Mode axModes[KELTO_DEBUGOVERLAY_MAX_MODES] = {};
    int iNumModes = 0;
    int iCurrentMode = 0;
    bool bActive = false;
    Kelto_Vector_2 xTextStart = Kelto_Vector_2(0.05f, 0.21f);
    Kelto_Vector_2 xTextCursor = Kelto_Vector_2(0.05f, 0.21f);
    Kelto_Vector_2 xLineStep = Kelto_Vector_2(0.0f, 0.025f);
    u32 uConsoleARGB = DEFAULT_CONSOLE_ARGB;
    u32 uStatusARGB = 0;
    bool bUseVectorFont = true;
    float fVectorFontWidth = 12.0f;
    float fVectorFontWHRatio = 0.5f;

    // Every record is free from program load, so that a mode registered before the
    // buffer exists is kept.
    OverlayState()
    {
        for (Mode& rxMode : axModes)
            rxMode.iID = -1;
    }
};
OverlayState s;

// ---- vector font ----

struct Stroke
{
    u32 uNumPoints;
    float afPoints[11][2];
};
struct Glyph
{
    Stroke axStrokes[2];
};

const Glyph GLYPH_SQUARE = {{{5, {{0.2f, 0.2f}, {0.6f, 0.2f}, {0.6f, 0.6f}, {0.2f, 0.6f}, {0.2f, 0.2f}}}, {0, {}}}};
const Glyph GLYPH_SPACE = {{{0, {}}, {0, {}}}};
const Glyph GLYPH_MINUS = {{{2, {{0.1f, 0.5f}, {0.9f, 0.5f}}}, {0, {}}}};
const Glyph GLYPH_PLUS = {{{2, {{0.5f, 0.1f}, {0.5f, 0.9f}}}, {2, {{0.1f, 0.5f}, {0.9f, 0.5f}}}}};
const Glyph GLYPH_ONE = {{{5, {{0.2f, 0.3f}, {0.4f, 0.1f}, {0.4f, 0.9f}, {0.2f, 0.9f}, {0.6f, 0.9f}}}, {0, {}}}};
const Glyph GLYPH_PERCENT = {{GLYPH_SQUARE.axStrokes[0], {2, {{0.1f, 0.9f}, {0.9f, 0.1f}}}}};
const Glyph GLYPH_DOT = {{{2, {{0.45f, 0.85f}, {0.55f, 0.85f}}}, {0, {}}}};
const Glyph GLYPH_COLON = {{{2, {{0.5f, 0.3f}, {0.5f, 0.35f}}}, {2, {{0.5f, 0.75f}, {0.5f, 0.8f}}}}};

// Digits and capitals drawn in one or two polylines each.
struct Outline
{
    char cCode;
    Glyph xGlyph;
};
const Outline OUTLINES[] = {
    {'0', {{{5, {{0.2f, 0.1f}, {0.8f, 0.1f}, {0.8f, 0.9f}, {0.2f, 0.9f}, {0.2f, 0.1f}}}, {0, {}}}}},
    {'2', {{{6, {{0.2f, 0.1f}, {0.8f, 0.1f}, {0.8f, 0.5f}, {0.2f, 0.5f}, {0.2f, 0.9f}, {0.8f, 0.9f}}}, {0, {}}}}},
    {'3', {{{4, {{0.2f, 0.1f}, {0.8f, 0.1f}, {0.8f, 0.9f}, {0.2f, 0.9f}}}, {2, {{0.3f, 0.5f}, {0.8f, 0.5f}}}}}},
    {'4', {{{3, {{0.2f, 0.1f}, {0.2f, 0.5f}, {0.8f, 0.5f}}}, {2, {{0.7f, 0.1f}, {0.7f, 0.9f}}}}}},
    {'5', {{{6, {{0.8f, 0.1f}, {0.2f, 0.1f}, {0.2f, 0.5f}, {0.8f, 0.5f}, {0.8f, 0.9f}, {0.2f, 0.9f}}}, {0, {}}}}},
    {'6', {{{6, {{0.8f, 0.1f}, {0.2f, 0.1f}, {0.2f, 0.9f}, {0.8f, 0.9f}, {0.8f, 0.5f}, {0.2f, 0.5f}}}, {0, {}}}}},
    {'7', {{{3, {{0.2f, 0.1f}, {0.8f, 0.1f}, {0.4f, 0.9f}}}, {0, {}}}}},
    {'8', {{{5, {{0.2f, 0.1f}, {0.8f, 0.1f}, {0.8f, 0.9f}, {0.2f, 0.9f}, {0.2f, 0.1f}}}, {2, {{0.2f, 0.5f}, {0.8f, 0.5f}}}}}},
    {'9', {{{6, {{0.2f, 0.9f}, {0.8f, 0.9f}, {0.8f, 0.1f}, {0.2f, 0.1f}, {0.2f, 0.5f}, {0.8f, 0.5f}}}, {0, {}}}}},
    {'A', {{{4, {{0.1f, 0.9f}, {0.5f, 0.1f}, {0.9f, 0.9f}}}, {2, {{0.3f, 0.5f}, {0.7f, 0.5f}}}}}},
    {'B', {{{6, {{0.2f, 0.9f}, {0.2f, 0.1f}, {0.7f, 0.1f}, {0.7f, 0.5f}, {0.2f, 0.5f}, {0.8f, 0.5f}}}, {3, {{0.8f, 0.5f}, {0.8f, 0.9f}, {0.2f, 0.9f}}}}}},
    {'C', {{{4, {{0.8f, 0.1f}, {0.2f, 0.1f}, {0.2f, 0.9f}, {0.8f, 0.9f}}}, {0, {}}}}},
    {'D', {{{5, {{0.2f, 0.1f}, {0.6f, 0.1f}, {0.8f, 0.5f}, {0.6f, 0.9f}, {0.2f, 0.9f}}}, {2, {{0.2f, 0.1f}, {0.2f, 0.9f}}}}}},
    {'E', {{{4, {{0.8f, 0.1f}, {0.2f, 0.1f}, {0.2f, 0.9f}, {0.8f, 0.9f}}}, {2, {{0.2f, 0.5f}, {0.6f, 0.5f}}}}}},
    {'F', {{{3, {{0.8f, 0.1f}, {0.2f, 0.1f}, {0.2f, 0.9f}}}, {2, {{0.2f, 0.5f}, {0.6f, 0.5f}}}}}},
    {'G', {{{6, {{0.8f, 0.1f}, {0.2f, 0.1f}, {0.2f, 0.9f}, {0.8f, 0.9f}, {0.8f, 0.5f}, {0.5f, 0.5f}}}, {0, {}}}}},
    {'H', {{{2, {{0.2f, 0.1f}, {0.2f, 0.9f}}}, {4, {{0.8f, 0.1f}, {0.8f, 0.9f}, {0.8f, 0.5f}, {0.2f, 0.5f}}}}}},
    {'I', {{{2, {{0.5f, 0.1f}, {0.5f, 0.9f}}}, {0, {}}}}},
    {'J', {{{4, {{0.8f, 0.1f}, {0.8f, 0.9f}, {0.2f, 0.9f}, {0.2f, 0.6f}}}, {0, {}}}}},
    {'K', {{{2, {{0.2f, 0.1f}, {0.2f, 0.9f}}}, {3, {{0.8f, 0.1f}, {0.2f, 0.5f}, {0.8f, 0.9f}}}}}},
    {'L', {{{3, {{0.2f, 0.1f}, {0.2f, 0.9f}, {0.8f, 0.9f}}}, {0, {}}}}},
    {'M', {{{5, {{0.1f, 0.9f}, {0.1f, 0.1f}, {0.5f, 0.5f}, {0.9f, 0.1f}, {0.9f, 0.9f}}}, {0, {}}}}},
    {'N', {{{4, {{0.2f, 0.9f}, {0.2f, 0.1f}, {0.8f, 0.9f}, {0.8f, 0.1f}}}, {0, {}}}}},
    {'O', {{{5, {{0.2f, 0.1f}, {0.8f, 0.1f}, {0.8f, 0.9f}, {0.2f, 0.9f}, {0.2f, 0.1f}}}, {0, {}}}}},
    {'P', {{{5, {{0.2f, 0.9f}, {0.2f, 0.1f}, {0.8f, 0.1f}, {0.8f, 0.5f}, {0.2f, 0.5f}}}, {0, {}}}}},
    {'Q', {{{5, {{0.2f, 0.1f}, {0.8f, 0.1f}, {0.8f, 0.9f}, {0.2f, 0.9f}, {0.2f, 0.1f}}}, {2, {{0.6f, 0.7f}, {0.9f, 1.0f}}}}}},
    {'R', {{{5, {{0.2f, 0.9f}, {0.2f, 0.1f}, {0.8f, 0.1f}, {0.8f, 0.5f}, {0.2f, 0.5f}}}, {2, {{0.4f, 0.5f}, {0.8f, 0.9f}}}}}},
    {'S', {{{6, {{0.8f, 0.1f}, {0.2f, 0.1f}, {0.2f, 0.5f}, {0.8f, 0.5f}, {0.8f, 0.9f}, {0.2f, 0.9f}}}, {0, {}}}}},
    {'T', {{{2, {{0.1f, 0.1f}, {0.9f, 0.1f}}}, {2, {{0.5f, 0.1f}, {0.5f, 0.9f}}}}}},
    {'U', {{{4, {{0.2f, 0.1f}, {0.2f, 0.9f}, {0.8f, 0.9f}, {0.8f, 0.1f}}}, {0, {}}}}},
    {'V', {{{3, {{0.1f, 0.1f}, {0.5f, 0.9f}, {0.9f, 0.1f}}}, {0, {}}}}},
    {'W', {{{5, {{0.1f, 0.1f}, {0.3f, 0.9f}, {0.5f, 0.5f}, {0.7f, 0.9f}, {0.9f, 0.1f}}}, {0, {}}}}},
    {'X', {{{2, {{0.1f, 0.1f}, {0.9f, 0.9f}}}, {2, {{0.9f, 0.1f}, {0.1f, 0.9f}}}}}},
    {'Y', {{{3, {{0.1f, 0.1f}, {0.5f, 0.5f}, {0.9f, 0.1f}}}, {2, {{0.5f, 0.5f}, {0.5f, 0.9f}}}}}},
    {'Z', {{{4, {{0.1f, 0.1f}, {0.9f, 0.1f}, {0.1f, 0.9f}, {0.9f, 0.9f}}}, {0, {}}}}},
};

const Glyph& GetGlyph(unsigned char ucCode)
{
    if (ucCode > 127)
        ucCode = 0;
    if (ucCode >= 'a' && ucCode <= 'z')
        ucCode = (unsigned char)(ucCode - 'a' + 'A');
    switch (ucCode)
    {
    case ' ':
        return GLYPH_SPACE;
    case '-':
        return GLYPH_MINUS;
    case '+':
        return GLYPH_PLUS;
    case '1':
        return GLYPH_ONE;
    case '%':
        return GLYPH_PERCENT;
    case '.':
        return GLYPH_DOT;
    case ':':
        return GLYPH_COLON;
    default:
        break;
    }
    for (const Outline& rxOutline : OUTLINES)
        if ((unsigned char)rxOutline.cCode == ucCode)
            return rxOutline.xGlyph;
    // Control codes, the remaining signs and glyph 0 itself: the square.
    return GLYPH_SQUARE;
}

void GetScreenSize(float* pfWidth, float* pfHeight)
{
    // The GUI menu's screen size, through the platform.
    Kelto_Rect xScreen;
    Platform_GetScreenRectHook(&xScreen);
    *pfWidth = xScreen.x1 - xScreen.x0;
    *pfHeight = xScreen.y1 - xScreen.y0;
}

void DrawText(const Kelto_Vector_2& rxPosition, const Kelto_Vector_2& rxCharSize, const char* szText, u32 uARGB)
{
    float fW, fH;
    GetScreenSize(&fW, &fH);
    if (!s.bUseVectorFont)
    {
        // The text is literal: it may hold "%" of its own.
        Kelto_DebugText_Printf((int)std::lround(rxPosition.x * fW / 10.0f), (int)std::lround(rxPosition.y * fH / 14.0f),
                               uARGB, 0, "%s", szText);
        return;
    }
    const Kelto_DebugDrawHooks& rxHooks = Kelto_DebugDraw_GetHooks();
    Kelto_Vector_2 xPen = rxPosition;
    for (const char* pc = szText; *pc; ++pc)
    {
        const Glyph& rxGlyph = GetGlyph((unsigned char)*pc);
        for (const Stroke& rxStroke : rxGlyph.axStrokes)
        {
            for (u32 u = 1; u < rxStroke.uNumPoints; ++u)
            {
                const Kelto_Vector_2 xFrom((xPen.x + rxStroke.afPoints[u - 1][0] * rxCharSize.x) * fW,
                                           (xPen.y + rxStroke.afPoints[u - 1][1] * rxCharSize.y) * fH);
                const Kelto_Vector_2 xTo((xPen.x + rxStroke.afPoints[u][0] * rxCharSize.x) * fW,
                                         (xPen.y + rxStroke.afPoints[u][1] * rxCharSize.y) * fH);
                rxHooks.pfnLine2D(xFrom, xTo, uARGB);
            }
        }
        xPen.x += rxCharSize.x;
    }
}

void DrawScreenText(const char* szText, u32 uARGB, const Kelto_Vector_2& rxPosition, float fScale = 1.0f)
{
    if (!szText)
        return;
    float fW, fH;
    GetScreenSize(&fW, &fH);
    Kelto_Vector_2 xCharSize(10.0f, 14.0f);
    if (s.bUseVectorFont)
    {
        xCharSize.x = s.fVectorFontWidth / fW;
        xCharSize.y = xCharSize.x / s.fVectorFontWHRatio;
    }
    DrawText(rxPosition, xCharSize * fScale, szText, uARGB);
}

// ---- recording ----

bool HasRoomFor(u32 uNumBytes)
{
    return s.pucCursor && (u64)(s.pucEnd - s.pucCursor) >= uNumBytes;
}

bool Put(const void* pSource, u32 uBytes)
{
    if (!HasRoomFor(uBytes))
        return false;
    std::memcpy(s.pucCursor, pSource, uBytes);
    s.pucCursor += uBytes;
    return true;
}

bool PutVector(const Kelto_Vector_3& v)
{
    const float af[3] = {v.x, v.y, v.z};
    return Put(af, sizeof(af));
}

bool PutQuat(const Kelto_Quat& q)
{
    const float af[4] = {q.x, q.y, q.z, q.w};
    return Put(af, sizeof(af));
}

bool AddHeaderSized(u32 eCommand, bool bWorld, bool bSecondPass, u32 uNumBytes)
{
    if (!HasRoomFor(uNumBytes))
    {
        KELTO_ASSERTF(false, "AddHeader not enough memory adding eCommand %d uNumBytes %d", (int)eCommand,
                      (int)uNumBytes);
        return false;
    }
    const u32 uWord = (eCommand & 0xFFFFu) | (bWorld ? KELTO_DEBUGOVERLAY_WORLD_FLAG : 0u) |
                      (bSecondPass ? KELTO_DEBUGOVERLAY_SECOND_PASS_FLAG : 0u);
    return Put(&uNumBytes, 4) && Put(&uWord, 4);
}

// Checks room for the whole record first: a command that does not fit is dropped silently.
bool BeginRecord(u32 eCommand, bool bWorld, bool bSecondPass)
{
    const u32 uNumBytes = KELTO_DEBUGOVERLAY_RECORD_BYTES[eCommand];
    if (!HasRoomFor(uNumBytes))
        return false;
    if (eCommand == KELTO_DO_CONSOLE_STRING || eCommand == KELTO_DO_DEBUG_STRING)
    {
        KELTO_ASSERTF(false, "AddHeader wrong eCommand %d", (int)eCommand);
        return false;
    }
    return AddHeaderSized(eCommand, bWorld, bSecondPass, uNumBytes);
}

#define KELTO_DO_FIELD(op, field, call)                                                                            \
    if (!(call))                                                                                                   \
    {                                                                                                              \
        KELTO_ASSERT(false, op " failed to add " field);                                                           \
        return false;                                                                                              \
    }

bool AddText(u32 eCommand, bool bWorld, bool bSecondPass, const char* szText, const Kelto_Vector_3* pxPosition,
             u32 uARGB)
{
    if (!szText)
        return false;
    const u32 uTextBytes = (u32)std::strlen(szText) + 1;
    const u32 uNumBytes = KELTO_DEBUGOVERLAY_RECORD_BYTES[eCommand] + uTextBytes;
    if (!HasRoomFor(uNumBytes))
        return false;
    if (!AddHeaderSized(eCommand, bWorld, bSecondPass, uNumBytes))
        return false;
    if (pxPosition)
        KELTO_DO_FIELD("AddDebugString", "pos", PutVector(*pxPosition));
    KELTO_DO_FIELD("AddDebugString", "colour", Put(&uARGB, 4));
    KELTO_DO_FIELD("AddDebugString", "text", Put(szText, uTextBytes));
    return true;
}

// ---- replay ----

struct Reader
{
    const u8* pucRead;
    const u8* pucEnd;
    bool Get(void* pDestination, u32 uBytes)
    {
        if ((u64)(pucEnd - pucRead) < uBytes)
            return false;
        std::memcpy(pDestination, pucRead, uBytes);
        pucRead += uBytes;
        return true;
    }
    bool GetVector(Kelto_Vector_3& v)
    {
        float af[3];
        if (!Get(af, sizeof(af)))
            return false;
        v = Kelto_Vector_3(af[0], af[1], af[2]);
        return true;
    }
    bool GetQuat(Kelto_Quat& q)
    {
        float af[4];
        if (!Get(af, sizeof(af)))
            return false;
        q.x = af[0];
        q.y = af[1];
        q.z = af[2];
        q.w = af[3];
        return true;
    }
};

#define KELTO_DO_READ(op, field, call)                                                                             \
    if (!(call))                                                                                                   \
    {                                                                                                              \
        KELTO_ASSERT(false, op " failed to read " field);                                                          \
        return false;                                                                                              \
    }

bool RenderSphere(Reader& r)
{
    Kelto_Vector_3 c;
    float fRadius;
    u32 uARGB, S, L;
    KELTO_DO_READ("RenderSphere", "centre value", r.GetVector(c));
    KELTO_DO_READ("RenderSphere", "radius value", r.Get(&fRadius, 4));
    KELTO_DO_READ("RenderSphere", "colour value", r.Get(&uARGB, 4));
    KELTO_DO_READ("RenderSphere", "segments value", r.Get(&S, 4));
    KELTO_DO_READ("RenderSphere", "slices value", r.Get(&L, 4));
    if (S == 0 || L == 0)
        return true;
    const Kelto_DebugDrawHooks& rxHooks = Kelto_DebugDraw_GetHooks();
    for (u32 i = 1; i < L; ++i)
    {
        const float t = (float)i * Kelto_Maths::Pi / (float)L;
        const float fRing = fRadius * std::sin(t);
        const float fHeight = c.y + fRadius * std::cos(t);
        Kelto_Vector_3 xPrevious(c.x, fHeight, c.z + fRing);
        for (u32 j = 1; j <= S; ++j)
        {
            const float a = (float)j * Kelto_Maths::TwoPi / (float)S;
            const Kelto_Vector_3 xPoint(c.x + fRing * std::sin(a), fHeight, c.z + fRing * std::cos(a));
            rxHooks.pfnLine(xPrevious, xPoint, uARGB);
            xPrevious = xPoint;
        }
    }
    for (u32 k = 0; k < S; ++k)
    {
        const float a = (float)k * Kelto_Maths::TwoPi / (float)S;
        Kelto_Vector_3 xPrevious(c.x, c.y + fRadius, c.z);
        for (u32 l = 1; l <= L; ++l)
        {
            const float t = (float)l * Kelto_Maths::Pi / (float)L;
            const Kelto_Vector_3 xPoint(c.x + fRadius * std::sin(t) * std::sin(a), c.y + fRadius * std::cos(t),
                                        c.z + fRadius * std::sin(t) * std::cos(a));
            rxHooks.pfnLine(xPrevious, xPoint, uARGB);
            xPrevious = xPoint;
        }
    }
    return true;
}

bool RenderLine(Reader& r)
{
    Kelto_Vector_3 a, b;
    u32 uARGB;
    KELTO_DO_READ("RenderLine", "start value", r.GetVector(a));
    KELTO_DO_READ("RenderLine", "end value", r.GetVector(b));
    KELTO_DO_READ("RenderLine", "colour value", r.Get(&uARGB, 4));
    Kelto_DebugDraw_GetHooks().pfnLine(a, b, uARGB);
    return true;
}

bool RenderArrow(Reader& r)
{
    Kelto_Vector_3 a, b;
    u32 uARGB;
    float fHead, fCross;
    KELTO_DO_READ("RenderArrow", "start value", r.GetVector(a));
    KELTO_DO_READ("RenderArrow", "end value", r.GetVector(b));
    KELTO_DO_READ("RenderArrow", "colour value", r.Get(&uARGB, 4));
    KELTO_DO_READ("RenderArrow", "head proportion value", r.Get(&fHead, 4));
    KELTO_DO_READ("RenderArrow", "head cross size value", r.Get(&fCross, 4));
    Kelto_Vector_3 axLines[14];
    const int iLines = Kelto_DebugGeometry_Arrow(a, b, fHead, fCross, axLines);
    for (int i = 0; i < iLines; ++i)
        Kelto_DebugDraw_GetHooks().pfnLine(axLines[i * 2], axLines[i * 2 + 1], uARGB);
    return true;
}

bool RenderCross(Reader& r)
{
    Kelto_Vector_3 q;
    u32 uARGB;
    float z;
    KELTO_DO_READ("RenderCross", "pos value", r.GetVector(q));
    KELTO_DO_READ("RenderCross", "colour value", r.Get(&uARGB, 4));
    KELTO_DO_READ("RenderCross", "size value", r.Get(&z, 4));
    const Kelto_Vector_3 axAxes[3] = {Kelto_Vector_3(z, 0.0f, 0.0f), Kelto_Vector_3(0.0f, z, 0.0f),
                                      Kelto_Vector_3(0.0f, 0.0f, z)};
    for (const Kelto_Vector_3& rxAxis : axAxes)
        Kelto_DebugDraw_GetHooks().pfnLine(q + rxAxis, q - rxAxis, uARGB);
    return true;
}

bool RenderOBB(Reader& r)
{
    Kelto_Vector_3 c, h;
    Kelto_Quat q;
    u32 uARGB;
    KELTO_DO_READ("RenderOBB", "centre value", r.GetVector(c));
    KELTO_DO_READ("RenderOBB", "orient quaternion", r.GetQuat(q));
    KELTO_DO_READ("RenderOBB", "half extents value", r.GetVector(h));
    KELTO_DO_READ("RenderOBB", "colour value", r.Get(&uARGB, 4));
    Kelto_AMatrix3x3 xRows;
    q.ToMatrix(xRows);
    Kelto_AVector3 axCorners[8];
    Kelto_DebugGeometry_OBBCorners(Kelto_AVector3(c), Kelto_AVector3(h), xRows, axCorners);
    for (const u8* puEdge : KELTO_DEBUG_OBB_EDGES)
        Kelto_DebugDraw_GetHooks().pfnAlignedLine(axCorners[puEdge[0]], axCorners[puEdge[1]], uARGB);
    return true;
}

bool RenderAxis(Reader& r)
{
    Kelto_Vector_3 p;
    Kelto_Quat q;
    float fSize, fAlpha;
    KELTO_DO_READ("RenderAxis", "pos value", r.GetVector(p));
    KELTO_DO_READ("RenderAxis", "orient quaternion", r.GetQuat(q));
    KELTO_DO_READ("RenderAxis", "size value", r.Get(&fSize, 4));
    KELTO_DO_READ("RenderAxis", "alpha value", r.Get(&fAlpha, 4));
    Kelto_Matrix_3x3 m;
    q.ToMatrix(m);
    Kelto_DebugDraw_GetHooks().pfnAxis(p, m, fSize, fAlpha);
    return true;
}

bool RenderBoundingBox(Reader& r)
{
    Kelto_Vector_3 xMin, xMax, p;
    Kelto_Quat q;
    u32 uARGB;
    KELTO_DO_READ("RenderBoundingBox", "min value", r.GetVector(xMin));
    KELTO_DO_READ("RenderBoundingBox", "max value", r.GetVector(xMax));
    KELTO_DO_READ("RenderBoundingBox", "pos value", r.GetVector(p));
    KELTO_DO_READ("RenderBoundingBox", "orient quaternion", r.GetQuat(q));
    KELTO_DO_READ("RenderBoundingBox", "colour value", r.Get(&uARGB, 4));
    Kelto_Matrix_3x3 m;
    q.ToMatrix(m);
    Kelto_Vector_3 axCorners[8];
    Kelto_DebugGeometry_BoxCorners(xMin, xMax, p, m, axCorners);
    for (const u8* puEdge : KELTO_DEBUG_BOX_EDGES)
        Kelto_DebugDraw_GetHooks().pfnLine(axCorners[puEdge[0]], axCorners[puEdge[1]], uARGB);
    return true;
}

bool RenderFrustum(Reader& r)
{
    float afPlanes[4];
    Kelto_Vector_3 p;
    Kelto_Quat q;
    u32 uARGB;
    KELTO_DO_READ("RenderFrustum", "planes value", r.Get(afPlanes, sizeof(afPlanes)));
    KELTO_DO_READ("RenderFrustum", "pos value", r.GetVector(p));
    KELTO_DO_READ("RenderFrustum", "orient quaternion", r.GetQuat(q));
    KELTO_DO_READ("RenderFrustum", "colour value", r.Get(&uARGB, 4));
    static const u8 s_aauEdges[12][2] = {{0, 1}, {1, 3}, {3, 2}, {2, 0}, {4, 5}, {5, 7},
                                         {7, 6}, {6, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
    const Kelto_Frustum xFrustum(afPlanes[0], afPlanes[1], afPlanes[2], afPlanes[3]);
    Kelto_Vector_3 axCorners[8];
    xFrustum.GetCorners(axCorners, q, p);
    for (const u8* puEdge : s_aauEdges)
        Kelto_DebugDraw_GetHooks().pfnLine(axCorners[puEdge[0]], axCorners[puEdge[1]], uARGB);
    return true;
}

bool RenderConsoleString(Reader& r, u32 uNumBytes)
{
    u32 uARGB;
    KELTO_DO_READ("RenderConsoleString", "colour value", r.Get(&uARGB, 4));
    const u32 uTextBytes = uNumBytes - KELTO_DEBUGOVERLAY_RECORD_BYTES[KELTO_DO_CONSOLE_STRING];
    if ((u64)(r.pucEnd - r.pucRead) < uTextBytes || uTextBytes == 0 || r.pucRead[uTextBytes - 1] != 0)
    {
        KELTO_ASSERT(false, "RenderConsoleString failed to read text");
        return false;
    }
    DrawScreenText((const char*)r.pucRead, uARGB, s.xTextCursor);
    s.xTextCursor += s.xLineStep;
    r.pucRead += uTextBytes;
    return true;
}

bool RenderDebugString(Reader& r, u32 uNumBytes, bool bWorld)
{
    Kelto_Vector_3 p;
    u32 uARGB;
    KELTO_DO_READ("RenderDebugString", "pos value", r.GetVector(p));
    KELTO_DO_READ("RenderDebugString", "colour value", r.Get(&uARGB, 4));
    const u32 uTextBytes = uNumBytes - KELTO_DEBUGOVERLAY_RECORD_BYTES[KELTO_DO_DEBUG_STRING];
    if ((u64)(r.pucEnd - r.pucRead) < uTextBytes || uTextBytes == 0 || r.pucRead[uTextBytes - 1] != 0)
    {
        KELTO_ASSERT(false, "RenderDebugString failed to read text");
        return false;
    }
    if (bWorld)
    {
        // The text's size follows how far 1 mm along each axis moves on the screen.
        Kelto_Vector_3 xAt = p;
        Kelto_Camera::ProjectToScreen(xAt, false);
        if (xAt.z > 0.0f)
        {
            f32 afShift[3];
            for (int i = 0; i < 3; ++i)
            {
                Kelto_Vector_3 xMoved = p;
                (i == 0 ? xMoved.x : i == 1 ? xMoved.y : xMoved.z) += 0.001f;
                Kelto_Camera::ProjectToScreen(xMoved, false);
                afShift[i] = (Kelto_Vector_2(xMoved.x, xMoved.y) - Kelto_Vector_2(xAt.x, xAt.y)).Magnitude();
            }
            const f32 fScale =
                6.0f * Kelto_Vector_3(afShift[0], afShift[1], afShift[2]).Magnitude() / 0.001f;
            DrawScreenText((const char*)r.pucRead, uARGB, Kelto_Vector_2(xAt.x, xAt.y), fScale);
        }
    }
    else
        DrawScreenText((const char*)r.pucRead, uARGB, Kelto_Vector_2(p.x, p.y));
    r.pucRead += uTextBytes;
    return true;
}

void RenderCommandList(const u8* pucEnd, bool bSecondPass)
{
    Reader r = {s.pucBegin, pucEnd};
    while (r.pucRead < pucEnd)
    {
        u32 uNumBytes = 0;
        u32 uWord = 0;
        if (!r.Get(&uNumBytes, 4))
        {
            KELTO_ASSERT(false, "ReadHeader failed reading command size");
            KELTO_ASSERT(false, "RenderCommandList ReadHeader failed");
            return;
        }
        if (!r.Get(&uWord, 4))
        {
            KELTO_ASSERT(false, "ReadHeader failed reading header");
            KELTO_ASSERT(false, "RenderCommandList ReadHeader failed");
            return;
        }
        const u32 eCommand = uWord & 0xFFFFu;
        const bool bRecordSecondPass = (uWord & KELTO_DEBUGOVERLAY_SECOND_PASS_FLAG) != 0;
        const bool bWorld = (uWord & KELTO_DEBUGOVERLAY_WORLD_FLAG) != 0;
        // A record that claims less than its own fixed part cannot be walked.
        if (eCommand < KELTO_DO_NUM_COMMANDS && uNumBytes < KELTO_DEBUGOVERLAY_RECORD_BYTES[eCommand])
        {
            KELTO_ASSERTF(false, "RenderCommandList bad size %d for eCommand %d\n", (int)uNumBytes, (int)eCommand);
            return;
        }
        if (bRecordSecondPass != bSecondPass)
        {
            if ((u64)(pucEnd - r.pucRead) < (u64)uNumBytes - HEADER_BYTES)
                return;
            r.pucRead += uNumBytes - HEADER_BYTES;
            continue;
        }
        bool bOk = false;
        switch (eCommand)
        {
        case KELTO_DO_SPHERE:
            bOk = RenderSphere(r);
            break;
        case KELTO_DO_LINE:
            bOk = RenderLine(r);
            break;
        case KELTO_DO_ARROW:
            bOk = RenderArrow(r);
            break;
        case KELTO_DO_CROSS:
            bOk = RenderCross(r);
            break;
        case KELTO_DO_OBB:
            bOk = RenderOBB(r);
            break;
        case KELTO_DO_AXIS:
            bOk = RenderAxis(r);
            break;
        case KELTO_DO_BOUNDING_BOX:
            bOk = RenderBoundingBox(r);
            break;
        case KELTO_DO_FRUSTUM:
            bOk = RenderFrustum(r);
            break;
        case KELTO_DO_CONSOLE_STRING:
            bOk = RenderConsoleString(r, uNumBytes);
            break;
        case KELTO_DO_DEBUG_STRING:
            bOk = RenderDebugString(r, uNumBytes, bWorld);
            break;
        default:
            KELTO_ASSERTF(false, "RenderCommandList unknown eCommand %d\n", (int)eCommand);
            break;
        }
        if (!bOk)
            return;
    }
}

// ---- console items ----

bool Command_Activate(bool bHelp)
{
    if (bHelp)
    {
        Kelto_CommandConsole::Printf_Wide(u"%s", u"DebugOverlay.Activate: activate/de-activate the debug overlay system");
        return true;
    }
    s.bActive = !s.bActive;
    return true;
}

bool Command_SelectMode(int iMode, bool bNoParameter, bool bHelp)
{
    if (bHelp)
    {
        Kelto_CommandConsole::Printf_Wide(u"%s", u"DebugOverlay.SelectMode: select a specific debug overlay mode (integer)");
        return true;
    }
    if (bNoParameter)
    {
        const int iIndex = Kelto_DebugOverlay::FindModeIndex(s.iCurrentMode);
        if (iIndex >= 0)
            Kelto_CommandConsole::Printf_Wide(u"    current mode is %d '%S'", s.iCurrentMode, s.axModes[iIndex].acName);
        return true;
    }
    return Kelto_DebugOverlay::SelectMode(iMode);
}

bool Command_PrevMode(bool bHelp)
{
    if (bHelp)
    {
        Kelto_CommandConsole::Printf_Wide(u"%s", u"DebugOverlay.PrevMode: select the previous debug overlay mode");
        return true;
    }
    Kelto_DebugOverlay::CycleDebugMode(-1);
    return true;
}

bool Command_NextMode(bool bHelp)
{
    if (bHelp)
    {
        Kelto_CommandConsole::Printf_Wide(u"%s", u"DebugOverlay.NextMode: select the next debug overlay mode");
        return true;
    }
    Kelto_DebugOverlay::CycleDebugMode(1);
    return true;
}

bool IsModeShown(int iMode)
{
    return s.bActive && (iMode == 1 || iMode == s.iCurrentMode);
}

// The formatted-text entries do nothing, not even format, unless their mode is shown.
#define KELTO_DO_FORMAT_OR_RETURN(iMode, szFormat, acText)                                                         \
    if (!IsModeShown(iMode))                                                                                       \
        return;                                                                                                    \
    char acText[TEXT_BUFFER_CHARS];                                                                                \
    {                                                                                                              \
        va_list xArgs;                                                                                             \
        va_start(xArgs, szFormat);                                                                                 \
        Kelto_PrintfToBfr_VaList(acText, szFormat, xArgs, TEXT_BUFFER_CHARS, true);                                \
        va_end(xArgs);                                                                                             \
    }

} // namespace

void Kelto_DebugOverlay::Initialise()
{
    if (!InitialiseBuffer(KELTO_DEBUGOVERLAY_BUFFER_BYTES))
    {
        KELTO_ASSERTF(false, "Kelto_DebugOverlay failed to initialise with memory size of %dKB",
                      (int)(KELTO_DEBUGOVERLAY_BUFFER_BYTES / 1024));
        return;
    }
    Kelto_CommandConsole::AddVar_Bool(u"DebugOverlay.UseVectorFont", &s.bUseVectorFont);
    Kelto_CommandConsole::AddVar_Float(u"DebugOverlay.VectorFontWidth", &s.fVectorFontWidth, 1.0f, 32.0f);
    Kelto_CommandConsole::AddVar_Float(u"DebugOverlay.VectorFontWHRatio", &s.fVectorFontWHRatio, 0.1f, 2.0f);
    Kelto_CommandConsole::AddCmd_Void(u"DebugOverlay.Activate", &Command_Activate);
    Kelto_CommandConsole::AddCmd_Int(u"DebugOverlay.SelectMode", &Command_SelectMode);
    Kelto_CommandConsole::AddCmd_Void(u"DebugOverlay.PrevMode", &Command_PrevMode);
    Kelto_CommandConsole::AddCmd_Void(u"DebugOverlay.NextMode", &Command_NextMode);
    Reset();
}

bool Kelto_DebugOverlay::InitialiseBuffer(u32 uNumBytes)
{
    s.pucEnd = nullptr;
    s.pucCursor = nullptr;
    s.uBytesUsedLastFrame = 0;
    s.uPeakBytes = 0;
    delete[] s.pucBegin;
    s.pucBegin = KELTO_NEW u8[uNumBytes];
    if (!s.pucBegin)
        return false;
    s.pucEnd = s.pucBegin + uNumBytes;
    s.pucCursor = s.pucBegin;
    for (Mode& rxMode : s.axModes)
    {
        rxMode.acName[0] = 0;
        rxMode.pfnCallback = nullptr;
        rxMode.iID = -1;
        rxMode.uUserValue = 0;
    }
    s.iNumModes = 0;
    s.uConsoleARGB = Kelto_RGBA(150.0f / 255.0f, 255.0f / 255.0f, 180.0f / 255.0f, 1.0f).GetARGB(true);
    s.uStatusARGB = Kelto_RGBA(200.0f / 255.0f, 50.0f / 255.0f, 100.0f / 255.0f, 1.0f).GetARGB(true);
    return true;
}

void Kelto_DebugOverlay::Reset()
{
    Flush();
    s.iCurrentMode = 0;
}

void Kelto_DebugOverlay::Shutdown()
{
    Reset();
    delete[] s.pucBegin;
    s.pucBegin = nullptr;
    s.pucEnd = nullptr;
    s.pucCursor = nullptr;
}

void Kelto_DebugOverlay::Flush()
{
    s.uBytesUsedLastFrame = (u32)(s.pucCursor - s.pucBegin);
    if (s.uBytesUsedLastFrame > s.uPeakBytes)
        s.uPeakBytes = s.uBytesUsedLastFrame;
    s.pucCursor = s.pucBegin;
    s.xTextCursor = s.xTextStart;
}

void Kelto_DebugOverlay::Render()
{
    if (s.bActive)
        Draw();
    Flush();
}

void Kelto_DebugOverlay::UpdateMode()
{
    if (!s.bActive)
        return;
    const int iIndex = FindModeIndex(s.iCurrentMode);
    if (iIndex >= 0 && s.axModes[iIndex].pfnCallback)
        s.axModes[iIndex].pfnCallback(s.axModes[iIndex].uUserValue);
}

void Kelto_DebugOverlay::FormatStatusLine(char* szBuffer, u32 uBufferSize)
{
    const int iIndex = FindModeIndex(s.iCurrentMode);
    const char* szName = iIndex >= 0 ? s.axModes[iIndex].acName : "None";
    const u32 uSize = (u32)(s.pucEnd - s.pucBegin);
    const double dUsage = uSize ? (double)s.uBytesUsedLastFrame * 100.0 / (double)uSize : 0.0;
    Kelto_PrintfToBfr(szBuffer, "Debug Mode: %s (%d) Buffer usage: %.02f%%", uBufferSize, true, szName,
                      s.iCurrentMode, dUsage);
}

void Kelto_DebugOverlay::Draw()
{
    if (!s.pucBegin)
        return;
    float fW, fH;
    GetScreenSize(&fW, &fH);
    s.xTextCursor = s.xTextStart;
    const float fCharHeight = s.bUseVectorFont ? s.fVectorFontWidth / s.fVectorFontWHRatio : 14.0f;
    s.xLineStep.y = fCharHeight / fH;

    char acStatus[256];
    FormatStatusLine(acStatus, sizeof(acStatus));
    DrawScreenText(acStatus, s.uStatusARGB, s.xTextCursor);
    s.xTextCursor += s.xLineStep;
    const Kelto_Vector_2 xAfterStatus = s.xTextCursor;

    const u8* pucReplayEnd = s.pucCursor;
    const Kelto_DebugDrawHooks& rxHooks = Kelto_DebugDraw_GetHooks();
    rxHooks.pfnSetDepthTest(true);
    rxHooks.pfnSetDepthWrite(true);
    RenderCommandList(pucReplayEnd, false);

    s.xTextCursor = xAfterStatus;
    rxHooks.pfnSetDepthTest(false);
    rxHooks.pfnSetDepthWrite(false);
    RenderCommandList(pucReplayEnd, true);
    rxHooks.pfnSetDepthTest(true);
    rxHooks.pfnSetDepthWrite(true);
}

bool Kelto_DebugOverlay::AddSphere(bool bWorld, bool bSecondPass, const Kelto_Vector_3& rxCentre, float fRadius,
                                   u32 uARGB, u32 uNumSegments, u32 uNumSlices)
{
    if (!BeginRecord(KELTO_DO_SPHERE, bWorld, bSecondPass))
        return false;
    KELTO_DO_FIELD("AddSphere", "centre", PutVector(rxCentre));
    KELTO_DO_FIELD("AddSphere", "radius", Put(&fRadius, 4));
    KELTO_DO_FIELD("AddSphere", "colour", Put(&uARGB, 4));
    KELTO_DO_FIELD("AddSphere", "segments", Put(&uNumSegments, 4));
    KELTO_DO_FIELD("AddSphere", "slices", Put(&uNumSlices, 4));
    return true;
}

bool Kelto_DebugOverlay::AddLine(bool bWorld, bool bSecondPass, const Kelto_Vector_3& rxStart,
                                 const Kelto_Vector_3& rxEnd, u32 uARGB)
{
    if (!BeginRecord(KELTO_DO_LINE, bWorld, bSecondPass))
        return false;
    KELTO_DO_FIELD("AddLine", "start", PutVector(rxStart));
    KELTO_DO_FIELD("AddLine", "end", PutVector(rxEnd));
    KELTO_DO_FIELD("AddLine", "colour", Put(&uARGB, 4));
    return true;
}

bool Kelto_DebugOverlay::AddArrow(bool bWorld, bool bSecondPass, const Kelto_Vector_3& rxStart,
                                  const Kelto_Vector_3& rxEnd, u32 uARGB, float fHeadProportion, float fHeadCrossSize)
{
    if (!BeginRecord(KELTO_DO_ARROW, bWorld, bSecondPass))
        return false;
    KELTO_DO_FIELD("AddArrow", "start", PutVector(rxStart));
    KELTO_DO_FIELD("AddArrow", "end", PutVector(rxEnd));
    KELTO_DO_FIELD("AddArrow", "colour", Put(&uARGB, 4));
    KELTO_DO_FIELD("AddArrow", "head proportion", Put(&fHeadProportion, 4));
    KELTO_DO_FIELD("AddArrow", "head cross size", Put(&fHeadCrossSize, 4));
    return true;
}

bool Kelto_DebugOverlay::AddCross(bool bWorld, bool bSecondPass, const Kelto_Vector_3& rxPosition, u32 uARGB,
                                  float fSize)
{
    if (!BeginRecord(KELTO_DO_CROSS, bWorld, bSecondPass))
        return false;
    KELTO_DO_FIELD("AddCross", "pos", PutVector(rxPosition));
    KELTO_DO_FIELD("AddCross", "colour", Put(&uARGB, 4));
    KELTO_DO_FIELD("AddCross", "size", Put(&fSize, 4));
    return true;
}

bool Kelto_DebugOverlay::AddOBB(bool bWorld, bool bSecondPass, const Kelto_OBB& rxBox, u32 uARGB)
{
    if (!BeginRecord(KELTO_DO_OBB, bWorld, bSecondPass))
        return false;
    Kelto_Quat xOrientation;
    xOrientation.FromMatrix(rxBox.GetOrientation());
    const Kelto_AVector3& rxCentre = rxBox.GetCentre();
    const Kelto_AVector3& rxHalf = rxBox.GetHalfExtents();
    KELTO_DO_FIELD("AddOBB", "centre", PutVector(Kelto_Vector_3(rxCentre.x, rxCentre.y, rxCentre.z)));
    KELTO_DO_FIELD("AddOBB", "orient", PutQuat(xOrientation));
    KELTO_DO_FIELD("AddOBB", "half extents", PutVector(Kelto_Vector_3(rxHalf.x, rxHalf.y, rxHalf.z)));
    KELTO_DO_FIELD("AddOBB", "colour", Put(&uARGB, 4));
    return true;
}

bool Kelto_DebugOverlay::AddAxis(bool bWorld, bool bSecondPass, const Kelto_Vector_3& rxPosition,
                                 const Kelto_Quat& rxOrientation, float fSize, float fAlpha)
{
    if (!BeginRecord(KELTO_DO_AXIS, bWorld, bSecondPass))
        return false;
    KELTO_DO_FIELD("AddAxis", "pos", PutVector(rxPosition));
    KELTO_DO_FIELD("AddAxis", "orient", PutQuat(rxOrientation));
    KELTO_DO_FIELD("AddAxis", "size", Put(&fSize, 4));
    KELTO_DO_FIELD("AddAxis", "alpha", Put(&fAlpha, 4));
    return true;
}

bool Kelto_DebugOverlay::AddBoundingBox(bool bWorld, bool bSecondPass, const Kelto_Bounding_Box& rxBox,
                                        const Kelto_Vector_3& rxPosition, const Kelto_Quat& rxOrientation, u32 uARGB)
{
    if (!BeginRecord(KELTO_DO_BOUNDING_BOX, bWorld, bSecondPass))
        return false;
    KELTO_DO_FIELD("AddBoundingBox", "min", PutVector(Kelto_Vector_3(rxBox.MinX, rxBox.MinY, rxBox.MinZ)));
    KELTO_DO_FIELD("AddBoundingBox", "max", PutVector(Kelto_Vector_3(rxBox.MaxX, rxBox.MaxY, rxBox.MaxZ)));
    KELTO_DO_FIELD("AddBoundingBox", "pos", PutVector(rxPosition));
    KELTO_DO_FIELD("AddBoundingBox", "orient", PutQuat(rxOrientation));
    KELTO_DO_FIELD("AddBoundingBox", "colour", Put(&uARGB, 4));
    return true;
}

bool Kelto_DebugOverlay::AddFrustum(bool bWorld, bool bSecondPass, const Kelto_Frustum& rxFrustum,
                                    const Kelto_Vector_3& rxPosition, const Kelto_Quat& rxOrientation, u32 uARGB)
{
    if (!BeginRecord(KELTO_DO_FRUSTUM, bWorld, bSecondPass))
        return false;
    const float afPlanes[4] = {rxFrustum.m_fNear, rxFrustum.m_fFar, rxFrustum.m_fTanH, rxFrustum.m_fTanV};
    KELTO_DO_FIELD("AddFrustum", "planes", Put(afPlanes, sizeof(afPlanes)));
    KELTO_DO_FIELD("AddFrustum", "pos", PutVector(rxPosition));
    KELTO_DO_FIELD("AddFrustum", "orient", PutQuat(rxOrientation));
    KELTO_DO_FIELD("AddFrustum", "colour", Put(&uARGB, 4));
    return true;
}

void Kelto_DebugOverlay::AddConsoleString(const char* szText, u32 uARGB)
{
    AddText(KELTO_DO_CONSOLE_STRING, false, true, szText, nullptr, uARGB);
}

void Kelto_DebugOverlay::AddDebugString(bool bWorld, bool bSecondPass, const char* szText,
                                        const Kelto_Vector_3& rxPosition, u32 uARGB)
{
    AddText(KELTO_DO_DEBUG_STRING, bWorld, bSecondPass, szText, &rxPosition, uARGB);
}

void Kelto_DebugOverlay::ScreenPrintf(int iMode, const Kelto_Vector_2& rxPosition, u32 uARGB, const char* szFormat, ...)
{
    KELTO_DO_FORMAT_OR_RETURN(iMode, szFormat, acText);
    AddDebugString(false, true, acText, Kelto_Vector_3(rxPosition.x, rxPosition.y, 0.0f), uARGB);
}

void Kelto_DebugOverlay::WorldPrintf(int iMode, const Kelto_Vector_3& rxPosition, u32 uARGB, const char* szFormat, ...)
{
    KELTO_DO_FORMAT_OR_RETURN(iMode, szFormat, acText);
    AddDebugString(true, true, acText, rxPosition, uARGB);
}

void Kelto_DebugOverlay::ConsolePrintf(int iMode, const char* szFormat, ...)
{
    KELTO_DO_FORMAT_OR_RETURN(iMode, szFormat, acText);
    AddConsoleString(acText, DEFAULT_CONSOLE_ARGB);
}

void Kelto_DebugOverlay::ConsolePrintfColour(int iMode, u32 uARGB, const char* szFormat, ...)
{
    KELTO_DO_FORMAT_OR_RETURN(iMode, szFormat, acText);
    AddConsoleString(acText, uARGB);
}

void Kelto_DebugOverlay::DebugPrintf(int iMode, const char* szFormat, ...)
{
    KELTO_DO_FORMAT_OR_RETURN(iMode, szFormat, acText);
    Kelto_DebugPrintf("%s\n", acText);
}

bool Kelto_DebugOverlay::RegisterMode(const char* szName, int iMode, Kelto_DebugOverlay_ModeCallback pfnCallback,
                                      u32 uUserValue)
{
    if (iMode == -1)
    {
        KELTO_ASSERTF(false, "RegisterMode '%s' ERROR iMode value %d is reserved for the debug overlay system\n",
                      szName, iMode);
        return false;
    }
    Mode* pxFree = nullptr;
    for (Mode& rxMode : s.axModes)
    {
        if (rxMode.iID == -1)
        {
            pxFree = &rxMode;
            break;
        }
    }
    if (!pxFree)
    {
        KELTO_ASSERTF(false, "RegisterMode ERROR couldn't add mode '%s' to list", szName);
        return false;
    }
    pxFree->iID = iMode;
    pxFree->pfnCallback = pfnCallback;
    pxFree->uUserValue = uUserValue;
    Kelto_PrintfToBfr(pxFree->acName, "%s", MODE_NAME_CHARS, true, szName);
    pxFree->acName[MODE_NAME_CHARS - 1] = 0;

    for (int i = 0; i < KELTO_DEBUGOVERLAY_MAX_MODES - 1; ++i)
    {
        for (int j = i + 1; j < KELTO_DEBUGOVERLAY_MAX_MODES; ++j)
        {
            Mode& rxI = s.axModes[i];
            Mode& rxJ = s.axModes[j];
            if (rxJ.iID != -1 && (rxI.iID == -1 || rxJ.iID < rxI.iID))
            {
                const Mode xSwap = rxI;
                rxI = rxJ;
                rxJ = xSwap;
            }
        }
    }
    int iCount = 0;
    for (int i = 0; i < KELTO_DEBUGOVERLAY_MAX_MODES; ++i)
    {
        if (s.axModes[i].iID != -1)
        {
            KELTO_ASSERT(i == iCount, "i == s_iNumModes");
            ++iCount;
        }
    }
    s.iNumModes = iCount;
    return true;
}

int Kelto_DebugOverlay::FindModeIndex(int iMode)
{
    for (int i = 0; i < s.iNumModes; ++i)
        if (s.axModes[i].iID == iMode)
            return i;
    return -1;
}

bool Kelto_DebugOverlay::SelectMode(int iMode)
{
    const int iIndex = FindModeIndex(iMode);
    if (iIndex < 0)
    {
        Kelto_DebugPrintf("SelectMode can't find mode %d", iMode);
        return false;
    }
    s.iCurrentMode = iMode;
    Kelto_DebugPrintf("SelectMode '%s' Index %d Mode %d\n", s.axModes[iIndex].acName, iIndex, iMode);
    return true;
}

void Kelto_DebugOverlay::CycleDebugMode(int iStep)
{
    int iIndex = FindModeIndex(s.iCurrentMode) + iStep;
    if (iIndex >= s.iNumModes)
        iIndex = 0;
    if (iIndex < 0)
        iIndex = s.iNumModes - 1;
    // With no mode registered there is no record to step back to.
    if (iIndex < 0)
        return;
    const Mode& rxMode = s.axModes[iIndex];
    s.iCurrentMode = rxMode.iID;
    Kelto_DebugPrintf("CycleDebugMode %d '%s' Index %d Mode %d\n", iStep, rxMode.acName, iIndex, rxMode.iID);
}

int Kelto_DebugOverlay::GetMode()
{
    return s.iCurrentMode;
}

bool Kelto_DebugOverlay::IsModeRegistered(int iMode)
{
    return FindModeIndex(iMode) >= 0;
}

bool Kelto_DebugOverlay::IsActive()
{
    return s.bActive;
}

void Kelto_DebugOverlay::SetActive(bool bActive)
{
    s.bActive = bActive;
}

int Kelto_DebugOverlay::GetNumModes()
{
    return s.iNumModes;
}

int Kelto_DebugOverlay::GetModeID(int iIndex)
{
    return iIndex >= 0 && iIndex < KELTO_DEBUGOVERLAY_MAX_MODES ? s.axModes[iIndex].iID : -1;
}

const char* Kelto_DebugOverlay::GetModeName(int iIndex)
{
    return iIndex >= 0 && iIndex < KELTO_DEBUGOVERLAY_MAX_MODES ? s.axModes[iIndex].acName : nullptr;
}

const u8* Kelto_DebugOverlay::GetBufferBegin()
{
    return s.pucBegin;
}

u32 Kelto_DebugOverlay::GetBytesRecorded()
{
    return (u32)(s.pucCursor - s.pucBegin);
}

u32 Kelto_DebugOverlay::GetBytesUsedLastFrame()
{
    return s.uBytesUsedLastFrame;
}

int Kelto_DebugDraw_Null1(const Kelto_Vector_3&, float, u32, u32, u32)
{
    return 0;
}

int Kelto_DebugDraw_Null2(const Kelto_Vector_3&, const Kelto_Vector_3&, u32)
{
    return 0;
}

int Kelto_DebugDraw_Null3(const Kelto_Vector_3&, const Kelto_Vector_3&, u32, float, float)
{
    return 0;
}
