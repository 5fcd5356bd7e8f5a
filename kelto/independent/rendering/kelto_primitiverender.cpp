/*
 * Records debug shapes and text as packed byte commands during a frame and draws them at its end.
 * A Writer packs each command into one of two buffers: the frame list, or the persistent list when
 * a display time is set. BeginFrame copies the live persistent commands into the frame list;
 * EndFrame plays that list back through Reader and RenderCommand in two passes, with and without
 * depth testing, then empties it. Display time, category and depth test are shared state that
 * applies to the calls made after SetDrawParameters. Initialise must run first, since it allocates
 * both buffers.
 */
#include "kelto/independent/rendering/kelto_primitiverender.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kelto/independent/camera/kelto_camera.h"
#include "kelto/independent/collections/deprecated/kelto_templatetree.h"
#include "kelto/independent/core/kelto_hashid.h"
#include "kelto/independent/core/kelto_printf.h"
#include "kelto/independent/core/kelto_texture_management.h"
#include "kelto/independent/core/kelto_timers.h"
#include "kelto/independent/core/maths/kelto_bounding_box.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/core/maths/kelto_quat.h"
#include "kelto/independent/core/maths/kelto_rgba.h"
#include "kelto/independent/debugging/kelto_assert.h"
#include "kelto/independent/debugging/kelto_debugdraw_hooks.h"
#include "kelto/independent/debugging/kelto_debugtext.h"
#include "kelto/independent/debugging/kelto_logfile.h"
#include "kelto/independent/guimenu/kelto_guimenu_system.h"
#include "kelto/independent/interface/kelto_commandconsole.h"
#include "kelto/independent/rendering/kelto_font.h"
#include "kelto/independent/rendering/kelto_frustum.h"
#include "kelto/independent/rendering/kelto_primitive_render_quad.h"
#include "kelto/independent/rendering/kelto_render.h"
#include "kelto/independent/rendering/kelto_renderstates.h"
#include "kelto/pc/core/kelto_pc_vectormaths.h"

namespace
{
// Bytes per command kind, indexed by the command enum, with the 12-byte header counted in. A line
// takes 12 + 12 + 12 + 4 = 40: header, two vectors and a colour. For the three string kinds it is
// the part in front of the text, so a console string has 12 + 4 = 16 plus its characters and the
// zero. A field added to a command must be added here, in its Add function and in RenderCommand
// together.
const u32 s_auCommandSize[Kelto_Primitive_Render::KELTO_DO_NUM_COMMANDS] = {40, 40, 48, 32, 56, 48, 68, 64, 60, 56, 56, 16, 28, 40, 40, 64};
// Flags above the 16-bit kind in the header's second word: kind 1 in world space without depth
// test is stored as 0x30001.
const u32 uWORLD_SPACE_BIT = 1u << 16;
const u32 uNO_DEPTH_TEST_BIT = 1u << 17;
const char* const szDEBUG_FONT = "\\Fonts\\Arial_11_Bold";
const char* const szDEBUG_FONT_FILE = "Fonts\\PrimitiveRenderFonts.klt";
// The permanent texture group.
const s32 iPERMANENT_GROUP = 1;

struct CommandList
{
    // The block is sized once and does not grow with the commands; an empty vector means the list
    // is not allocated, and adds are then dropped.
    std::vector<u8> aucData;
    // Serves both writing and reading. While commands are added it is the number of bytes used;
    // playback rewinds it and has to put the end back afterwards.
    u32 uCursor = 0;

    bool Exists() const { return !aucData.empty(); }
    // Writes and reads check their bounds before moving the cursor, so it stays within the size
    // and the unsigned subtraction does not wrap.
    u32 Free() const { return static_cast<u32>(aucData.size()) - uCursor; }
};

// The commands of the current frame, and the only list that is drawn from.
CommandList s_xFrameList;
// Commands with a display time wait here until they expire; they reach the screen only as copies
// in the frame list.
CommandList s_xPersistentList;
// Off until SetActive or the console command turns it on; Initialise does not change it.
bool s_bActive = false;
f32 s_fDisplayTime = 0.0f;
u32 s_uCategory = 0;
bool s_bDepthTest = true;
s32 s_iDebugFont = -1;
u32 s_uDefaultConsoleColour = 0;
bool s_bUseVectorFont = false;
f32 s_fVectorFontWidth = 12.0f;
f32 s_fVectorFontWHRatio = 0.5f;
const Kelto_Vector_2 s_xConsoleStart(0.05f, 0.21f);
// Only y is used: Render sets it from the font's line height and the screen height.
Kelto_Vector_2 s_xConsoleStep(0.0f, 0.025f);
// Where the next console string goes, as a fraction of the screen.
Kelto_Vector_2 s_xConsoleCursor(0.0f, 0.0f);

// A category's flag is a tree node's value: nodes never move, so the flag's
// console variable may point at it until the variable is removed at shutdown.
Kelto_TemplateTree<u32, bool>& Categories()
{
    static Kelto_TemplateTree<u32, bool> s_xCategories;
    return s_xCategories;
}
std::vector<std::u16string>& CategoryVariables()
{
    static std::vector<std::u16string> s_axNames;
    return s_axNames;
}

f32 ScreenWidth()
{
    return (f32)Kelto_GUIMenu_System::GetScreenWidth();
}

f32 ScreenHeight()
{
    return (f32)Kelto_GUIMenu_System::GetScreenHeight();
}

// The gate in front of the IfEnabled and Printf calls. A hash with no entry in the tree counts as
// enabled, so drawing works without registering a category; IsCategoryEnabled answers false for
// that same hash.
bool CanAdd()
{
    if (!s_bActive)
        return false;
    const bool* pbEnabled = Categories().Find(s_uCategory, false);
    return !pbEnabled || *pbEnabled;
}

// ------------------------------------------------------------------ writing

class Writer
{
public:
    // Writes from wherever the list's cursor stands, so it is made right after the header has gone
    // in. szOperation only names the caller in assert messages.
    Writer(CommandList& rxList, const char* szOperation) : m_rxList(rxList), m_szOperation(szOperation) {}

    // Copies raw bytes and moves the cursor, or reports and leaves the list unchanged when they do
    // not fit. Fields are packed without padding and a text of any length can leave the next
    // command at an odd offset, so values have to go in and out by memcpy and not through typed
    // pointers.
    void Bytes(const void* pData, u32 uBytes, const char* szField)
    {
        const bool bRoom = m_rxList.Exists() && m_rxList.Free() >= uBytes;
        KELTO_ASSERTF(bRoom, "%s failed to add %s", m_szOperation, szField);
        if (!bRoom)
            return;
        std::memcpy(&m_rxList.aucData[m_rxList.uCursor], pData, uBytes);
        m_rxList.uCursor += uBytes;
    }
    void U32(u32 u, const char* szField) { Bytes(&u, 4, szField); }
    void F32(f32 f, const char* szField) { Bytes(&f, 4, szField); }
    void Vec3(const Kelto_Vector_3& v, const char* szField)
    {
        // The array fixes the stored layout as x, y, z, whatever the vector class looks like
        // inside.
        const f32 af[3] = {v.x, v.y, v.z};
        Bytes(af, 12, szField);
    }
    void Quat(const Kelto_Quat& q, const char* szField)
    {
        const f32 af[4] = {q.x, q.y, q.z, q.w};
        Bytes(af, 16, szField);
    }

private:
    CommandList& m_rxList;
    const char* m_szOperation;
};

// A display time of 0 means this frame only; anything above it goes to the list that survives the
// frame.
CommandList& ChooseList()
{
    return s_fDisplayTime > 0.0f ? s_xPersistentList : s_xFrameList;
}

// Writes the header of a command of uSize bytes; null (nothing written) when it does not fit.
CommandList* AddHeader(u32 uKind, bool bWorldSpace, bool bNoDepthTest, u32 uSize)
{
    CommandList& rxList = ChooseList();
    // uSize covers the whole command, so this one check reserves room for the fields the caller
    // writes next. Without it a half-written command could stay in the list. A full list drops the
    // command without a report.
    if (!rxList.Exists() || rxList.Free() < uSize)
        return nullptr;
    Writer xWriter(rxList, "AddHeader");
    xWriter.U32(uSize, "size");
    xWriter.U32(uKind | (bWorldSpace ? uWORLD_SPACE_BIT : 0u) | (bNoDepthTest ? uNO_DEPTH_TEST_BIT : 0u), "kind");
    // Two seconds asked for at game time 10 end at 12. Only CopyPersistentCommands compares this
    // value; for a command written straight to the frame list it has no effect.
    xWriter.F32(Kelto_Timers::GetGameTime() + s_fDisplayTime, "end time");
    return &rxList;
}

// For kinds whose size comes from the table alone. The string kinds need the text length added and
// go through AddStringHeader.
CommandList* AddFixedHeader(u32 uKind, bool bWorldSpace, bool bNoDepthTest)
{
    KELTO_ASSERTF(((uKind != Kelto_Primitive_Render::KELTO_DO_CONSOLE_STRING) && (uKind != Kelto_Primitive_Render::KELTO_DO_DEBUG_STRING) &&
                   (uKind != Kelto_Primitive_Render::KELTO_DO_FONT_STRING)),
                  "AddHeader wrong eCommand %d", (int)uKind);
    return AddHeader(uKind, bWorldSpace, bNoDepthTest, s_auCommandSize[uKind]);
}

// A string command: the fixed part, the text and its terminating zero.
CommandList* AddStringHeader(u32 uKind, bool bWorldSpace, bool bNoDepthTest, u32 uLength)
{
    // The console text "abc" takes 16 + 3 + 1 = 20 bytes. The size is not rounded up to a multiple
    // of 4.
    return AddHeader(uKind, bWorldSpace, bNoDepthTest, s_auCommandSize[uKind] + uLength + 1);
}

// Console strings carry no position: playback puts them one under another in the order they stand
// in the list. They are flagged as not depth tested, so they come in the second pass.
void AddConsoleString(u32 uARGB, const char* szText)
{
    const u32 uLength = static_cast<u32>(std::strlen(szText));
    if (CommandList* pxList = AddStringHeader(Kelto_Primitive_Render::KELTO_DO_CONSOLE_STRING, false, true, uLength))
    {
        Writer xWriter(*pxList, "Internal_AddConsoleString");
        xWriter.U32(uARGB, "colour");
        xWriter.Bytes(szText, uLength + 1, "text");
    }
}

// In world space xPosition is a world point; otherwise its x and y are fractions of the screen and
// z is not used.
void AddDebugString(bool bWorldSpace, bool bNoDepthTest, const Kelto_Vector_3& xPosition, u32 uARGB,
                    const char* szText)
{
    const u32 uLength = static_cast<u32>(std::strlen(szText));
    if (CommandList* pxList = AddStringHeader(Kelto_Primitive_Render::KELTO_DO_DEBUG_STRING, bWorldSpace, bNoDepthTest, uLength))
    {
        Writer xWriter(*pxList, "Internal_AddDebugString");
        xWriter.Vec3(xPosition, "position");
        xWriter.U32(uARGB, "colour");
        xWriter.Bytes(szText, uLength + 1, "text");
    }
}

// Stored as world space without depth test, so playback projects the position through the camera
// and draws the text in the second pass.
void AddFontString(const Kelto_Vector_3& xPosition, u32 uARGB, s32 iFont, f32 fScale, u32 uFlags, const char* szText)
{
    const u32 uLength = static_cast<u32>(std::strlen(szText));
    if (CommandList* pxList = AddStringHeader(Kelto_Primitive_Render::KELTO_DO_FONT_STRING, true, true, uLength))
    {
        Writer xWriter(*pxList, "Internal_AddFontString");
        xWriter.Vec3(xPosition, "position");
        xWriter.U32(uARGB, "colour");
        xWriter.U32(static_cast<u32>(iFont), "font handle");
        xWriter.F32(fScale, "scale");
        xWriter.U32(uFlags, "format flags");
        xWriter.Bytes(szText, uLength + 1, "text");
    }
}

// Shared by the quaternion and matrix versions, which have both passed CanAdd by then.
void AddBoundingBox(const Kelto_Bounding_Box& xBox, const Kelto_Vector_3& xPosition, const Kelto_Quat& xOrientation,
                    u32 uARGB)
{
    if (CommandList* pxList = AddFixedHeader(Kelto_Primitive_Render::KELTO_DO_BOUNDING_BOX, true, !s_bDepthTest))
    {
        Writer xWriter(*pxList, "Internal_AddBoundingBox");
        xWriter.Vec3(xBox.GetMin(), "min");
        xWriter.Vec3(xBox.GetMax(), "max");
        xWriter.Vec3(xPosition, "position");
        xWriter.Quat(xOrientation, "orientation");
        xWriter.U32(uARGB, "colour");
    }
}

// ------------------------------------------------------------------ reading

class Reader
{
public:
    // uEnd is the end of the current command, not of the list, so a command that is too short
    // fails its read instead of taking bytes from the next one.
    Reader(CommandList& rxList, u32 uEnd, const char* szRenderer) : m_rxList(rxList), m_uEnd(uEnd), m_szRenderer(szRenderer)
    {
    }
    // When the bytes are not there the output and the cursor stay untouched. The renderers pass
    // the false on, which ends the pass.
    bool Bytes(void* pOut, u32 uBytes, const char* szField)
    {
        const bool bRoom = m_rxList.uCursor + uBytes <= m_uEnd;
        KELTO_ASSERTF(bRoom, "%s failed to read %s", m_szRenderer, szField);
        if (!bRoom)
            return false;
        std::memcpy(pOut, &m_rxList.aucData[m_rxList.uCursor], uBytes);
        m_rxList.uCursor += uBytes;
        return true;
    }
    bool U32(u32& ru, const char* szField) { return Bytes(&ru, 4, szField); }
    bool F32(f32& rf, const char* szField) { return Bytes(&rf, 4, szField); }
    bool Vec3(Kelto_Vector_3& rv, const char* szField)
    {
        f32 af[3];
        if (!Bytes(af, 12, szField))
            return false;
        rv = Kelto_Vector_3(af[0], af[1], af[2]);
        return true;
    }
    bool Quat(Kelto_Quat& rq, const char* szField)
    {
        f32 af[4];
        if (!Bytes(af, 16, szField))
            return false;
        rq = Kelto_Quat(af[0], af[1], af[2], af[3]);
        return true;
    }

private:
    CommandList& m_rxList;
    u32 m_uEnd;
    const char* m_szRenderer;
};

// Reads size, kind word and end time and leaves the cursor on the first field. The result is false
// when the header or the whole command would pass uEnd, or when the size is smaller than a header;
// that last check also keeps a size of 0 from holding the callers' loops in one place. On failure
// the cursor may already have moved past the header, so a caller that goes on using the list must
// set it back.
bool ReadHeader(CommandList& rxList, u32 uEnd, Kelto_Primitive_Render_CommandHeader& rxHeader)
{
    if (rxList.uCursor + KELTO_PRIMITIVE_RENDER_HEADER_SIZE > uEnd)
        return false;
    std::memcpy(&rxHeader.m_uSize, &rxList.aucData[rxList.uCursor], 4);
    std::memcpy(&rxHeader.m_uKindWord, &rxList.aucData[rxList.uCursor + 4], 4);
    std::memcpy(&rxHeader.m_fEndTime, &rxList.aucData[rxList.uCursor + 8], 4);
    rxList.uCursor += KELTO_PRIMITIVE_RENDER_HEADER_SIZE;
    // The size counts from the header's start, so the header is taken off the advanced cursor
    // again: a command at 40 with size 40 needs uEnd to be at least 80.
    return rxHeader.m_uSize >= KELTO_PRIMITIVE_RENDER_HEADER_SIZE &&
           rxList.uCursor - KELTO_PRIMITIVE_RENDER_HEADER_SIZE + rxHeader.m_uSize <= uEnd;
}

// ------------------------------------------------------------------ drawing

void Line(const Kelto_Vector_3& a, const Kelto_Vector_3& b, u32 uARGB)
{
    Kelto_DebugDraw_GetHooks().pfnLine(a, b, uARGB);
}

void Line2D(const Kelto_Vector_2& a, const Kelto_Vector_2& b, u32 uARGB)
{
    Kelto_DebugDraw_GetHooks().pfnLine2D(a, b, uARGB);
}

// Drops z, which the 2D commands carry only because they share the three-float layout.
void Line2D(const Kelto_Vector_3& a, const Kelto_Vector_3& b, u32 uARGB)
{
    Line2D(Kelto_Vector_2(a.x, a.y), Kelto_Vector_2(b.x, b.y), uARGB);
}

void Draw(bool bWorldSpace, const Kelto_Vector_3& a, const Kelto_Vector_3& b, u32 uARGB)
{
    if (bWorldSpace)
        Line(a, b, uARGB);
    else
        Line2D(a, b, uARGB);
}

// The vector stands to the left of the matrix, the same order as in the ellipsoid, cylinder and
// capsule code, so one quaternion turns all of these the same way.
Kelto_Vector_3 Rotate(const Kelto_Quat& q, const Kelto_Vector_3& v)
{
    Kelto_Matrix_3x3 m;
    q.ToMatrix(m);
    return v * m;
}

// Rings and meridians of an ellipsoid of radii r (a sphere when they are equal).
void DrawEllipsoid(const Kelto_Vector_3& c, const Kelto_Matrix_3x3& m, const Kelto_Vector_3& r, u32 n, u32 s,
                   u32 uARGB)
{
    const f32 fPi = 3.14159265358979f;
    // p runs from 0 at the local +y pole to pi at the -y pole, and t runs around the y axis
    // starting at +z. The radii are applied before m turns the point, so they lie along the
    // shape's own axes.
    auto Point = [&](f32 p, f32 t) {
        const Kelto_Vector_3 xLocal(r.x * std::sin(p) * std::sin(t), r.y * std::cos(p), r.z * std::sin(p) * std::cos(t));
        return c + xLocal * m;
    };
    // The poles need no ring, so s slices give s - 1 rings. With n 8 and s 4 that is 3 rings of 8
    // lines here and 8 meridians of 4 lines below, 56 lines in all.
    for (u32 j = 1; j < s; ++j)
    {
        const f32 p = static_cast<f32>(j) * fPi / static_cast<f32>(s);
        Kelto_Vector_3 xPrevious = Point(p, 0.0f);
        for (u32 k = 1; k <= n; ++k)
        {
            const Kelto_Vector_3 x = Point(p, static_cast<f32>(k) * 2.0f * fPi / static_cast<f32>(n));
            Line(xPrevious, x, uARGB);
            xPrevious = x;
        }
    }
    // Each meridian runs from pole to pole; k stops before n because angle 2 pi would repeat the
    // first one.
    for (u32 k = 0; k < n; ++k)
    {
        const f32 t = static_cast<f32>(k) * 2.0f * fPi / static_cast<f32>(n);
        Kelto_Vector_3 xPrevious = Point(0.0f, t);
        for (u32 l = 1; l <= s; ++l)
        {
            const Kelto_Vector_3 x = Point(static_cast<f32>(l) * fPi / static_cast<f32>(s), t);
            Line(xPrevious, x, uARGB);
            xPrevious = x;
        }
    }
}

// aiEdges holds 12 pairs of corner indices, two numbers per line.
void DrawBoxEdges(const Kelto_Vector_3 ax[8], const int aiEdges[24], u32 uARGB)
{
    for (int i = 0; i < 24; i += 2)
        Line(ax[aiEdges[i]], ax[aiEdges[i + 1]], uARGB);
}

// The vector font: per glyph up to two strokes in tenths of the cell, "x,y x,y|x,y x,y".
const char* GlyphStrokes(u32 c)
{
    // Coordinates run right and down from the cell's top-left corner, with '|' between strokes:
    // 'T' is the bar "0,1 8,1" and the stem "4,1 4,9". DrawGlyph parses these strings, so a new
    // entry must keep this form.
    switch (c)
    {
    // No strokes, but DrawVectorText still moves the pen by one cell.
    case ' ': return "";
    case '!': return "5,1 5,6|5,8 5,9";
    case '"': return "3,1 3,3|6,1 6,3";
    case '#': return "3,1 3,9 6,9 6,1 3,1|1,4 8,4";
    case '%': return "1,9 8,1|2,1 2,2";
    case '\'': return "5,1 5,3";
    case '(': return "6,1 4,3 4,7 6,9";
    case ')': return "3,1 5,3 5,7 3,9";
    case '*': return "2,3 7,7|7,3 2,7";
    case '+': return "1,5 9,5|5,1 5,9";
    case ',': return "4,8 3,9";
    case '-': return "1,5 9,5";
    case '.': return "2,8 3,8";
    case '/': return "1,9 8,1";
    case '0': return "1,1 7,1 7,9 1,9 1,1|1,9 7,1";
    case '1': return "2,3 4,1 4,9 2,9 6,9";
    case '2': return "1,1 7,1 7,5 1,5 1,9 7,9";
    case '3': return "1,1 7,1 7,9 1,9|1,5 7,5";
    case '4': return "1,1 1,5 7,5|6,1 6,9";
    case '5': return "7,1 1,1 1,5 7,5 7,9 1,9";
    case '6': return "7,1 1,1 1,9 7,9 7,5 1,5";
    case '7': return "1,1 7,1 3,9";
    case '8': return "1,1 7,1 7,9 1,9 1,1|1,5 7,5";
    case '9': return "7,5 1,5 1,1 7,1 7,9 1,9";
    case ':': return "4,3 4,4|4,7 4,8";
    case ';': return "4,3 4,4|4,7 3,9";
    case '<': return "7,1 2,5 7,9";
    case '=': return "1,4 8,4|1,6 8,6";
    case '>': return "2,1 7,5 2,9";
    case '?': return "1,2 2,1 7,1 7,4 4,6 4,7|4,9 4,9";
    case '@': return "6,6 6,3 3,3 3,6 8,6 8,1 1,1 1,9 8,9";
    case 'A': return "0,9 4,1 8,9|2,5 6,5";
    case 'B': return "0,1 0,9 6,9 7,7 6,5 0,5|0,1 6,1 7,3 6,5";
    case 'C': return "8,1 0,1 0,9 8,9";
    case 'D': return "0,1 0,9 5,9 8,6 8,4 5,1 0,1";
    case 'E': return "8,1 0,1 0,9 8,9|0,5 6,5";
    case 'F': return "8,1 0,1 0,9|0,5 6,5";
    case 'G': return "8,1 0,1 0,9 8,9 8,5 4,5";
    case 'H': return "0,1 0,9|0,5 8,5 8,1 8,9";
    case 'I': return "2,1 6,1|4,1 4,9 2,9 6,9";
    case 'J': return "8,1 8,9 0,9 0,6";
    case 'K': return "0,1 0,9|8,1 0,5 8,9";
    case 'L': return "0,1 0,9 8,9";
    case 'M': return "0,9 0,1 4,5 8,1 8,9";
    case 'N': return "0,9 0,1 8,9 8,1";
    case 'O': return "0,1 8,1 8,9 0,9 0,1";
    case 'P': return "0,9 0,1 8,1 8,5 0,5";
    case 'Q': return "0,1 8,1 8,9 0,9 0,1|5,6 9,9";
    case 'R': return "0,9 0,1 8,1 8,5 0,5|3,5 8,9";
    case 'S': return "8,1 0,1 0,5 8,5 8,9 0,9";
    case 'T': return "0,1 8,1|4,1 4,9";
    case 'U': return "0,1 0,9 8,9 8,1";
    case 'V': return "0,1 4,9 8,1";
    case 'W': return "0,1 2,9 4,5 6,9 8,1";
    case 'X': return "0,1 8,9|8,1 0,9";
    case 'Y': return "0,1 4,5 8,1|4,5 4,9";
    case 'Z': return "0,1 8,1 0,9 8,9";
    case '[': return "6,1 4,1 4,9 6,9";
    case '\\': return "1,1 8,9";
    case ']': return "3,1 5,1 5,9 3,9";
    case '^': return "2,3 4,1 6,3";
    case '_': return "0,9 9,9";
    case '`': return "3,1 5,3";
    case '{': return "6,1 4,2 4,4 3,5 4,6 4,8 6,9";
    case '|': return "5,1 5,9";
    case '}': return "3,1 5,2 5,4 6,5 5,6 5,8 3,9";
    case '~': return "1,5 3,4 6,6 8,5";
    case '$': return "8,2 1,2 1,5 8,5 8,8 1,8|5,1 5,9";
    case '&': return "8,9 1,3 3,1 5,3 1,7 3,9 6,9 8,6";
    default: break;
    }
    // Lower case borrows the strokes of the capital: 'b' - 'a' + 'A' is 'B'. The result has its
    // own case above, so the call goes only one level deep.
    if (c >= 'a' && c <= 'z')
        return GlyphStrokes(c - 'a' + 'A');
    // Glyph 0 (and every code without a shape of its own): the closed square.
    return "2,2 6,2 6,6 2,6 2,2";
}

void DrawGlyph(u32 c, f32 fPenX, f32 fPenY, const Kelto_Vector_2& xSize, u32 uARGB)
{
    const f32 fW = ScreenWidth();
    const f32 fH = ScreenHeight();
    const char* p = GlyphStrokes(c);
    bool bHavePrevious = false;
    Kelto_Vector_2 xPrevious(0.0f, 0.0f);
    while (*p)
    {
        if (*p == '|')
        {
            // Lifts the pen, so the next point starts a new stroke and is not joined to the last
            // one.
            bHavePrevious = false;
            ++p;
            continue;
        }
        if (*p == ' ')
        {
            ++p;
            continue;
        }
        int iX = 0, iY = 0, iUsed = 0;
        // %n stores the number of characters consumed and is not counted in the result, so 2 means
        // both numbers were read. The step below needs iUsed to get past the pair; text that does
        // not parse ends the glyph rather than repeating the loop forever.
        if (std::sscanf(p, "%d,%d%n", &iX, &iY, &iUsed) != 2 || iUsed <= 0)
            break;
        p += iUsed;
        const Kelto_Vector_2 x((fPenX + static_cast<f32>(iX) * 0.1f * xSize.x) * fW,
                               (fPenY + static_cast<f32>(iY) * 0.1f * xSize.y) * fH);
        if (bHavePrevious)
            Line2D(xPrevious, x, uARGB);
        xPrevious = x;
        bHavePrevious = true;
    }
}

// For the vector font the cell is a fraction of the screen: width 12 on a 1280 wide screen gives
// 0.009375, and ratio 0.5 makes the second value twice that. The other case returns the same 10
// and 14 that DrawVectorText divides by, though its debug text path does not read the size.
Kelto_Vector_2 CharacterSize()
{
    if (s_bUseVectorFont)
    {
        const f32 fWidth = s_fVectorFontWidth / ScreenWidth();
        return Kelto_Vector_2(fWidth, fWidth / s_fVectorFontWHRatio);
    }
    return Kelto_Vector_2(10.0f, 14.0f);
}

void DrawTextAt(const char* szText, u32 uARGB, const Kelto_Vector_2& xPosition)
{
    Kelto_Primitive_Render::DrawVectorText(xPosition, CharacterSize(), szText, uARGB);
}

// Makes text shrink with distance by measuring how far its screen position moves when the world
// point is shifted by 0.001 along each axis. The text itself is still drawn flat on the screen.
void DrawWorldText(const char* szText, u32 uARGB, const Kelto_Vector_3& xPosition)
{
    Kelto_Vector_2 xSize = CharacterSize();
    Kelto_Vector_3 xProjected = xPosition;
    Kelto_Camera::ProjectToScreen(xProjected, false);
    // A projected depth of 0 or less draws nothing.
    if (xProjected.z <= 0.0f)
        return;
    const Kelto_Vector_3 axOffsets[3] = {Kelto_Vector_3(0.001f, 0.0f, 0.0f), Kelto_Vector_3(0.0f, 0.001f, 0.0f),
                                         Kelto_Vector_3(0.0f, 0.0f, 0.001f)};
    Kelto_Vector_3 axDifference[3];
    for (int i = 0; i < 3; ++i)
    {
        Kelto_Vector_3 x = xPosition + axOffsets[i];
        Kelto_Camera::ProjectToScreen(x, false);
        axDifference[i] = x - xProjected;
    }
    // Collects the change of screen x for the three shifts into one vector, and likewise for y.
    // Its length takes in all three axes, so the size does not hang on which of them happens to
    // lie across the view.
    const Kelto_Vector_3 xXs(axDifference[0].x, axDifference[1].x, axDifference[2].x);
    const Kelto_Vector_3 xYs(axDifference[0].y, axDifference[1].y, axDifference[2].y);
    // The change per world unit times 6: if screen x moves by 0.0001 for the 0.001 step, the width
    // is multiplied by 0.1 * 6 = 0.6.
    xSize.x *= xXs.Magnitude() / 0.001f * 6.0f;
    xSize.y *= xYs.Magnitude() / 0.001f * 6.0f;
    Kelto_Primitive_Render::DrawVectorText(Kelto_Vector_2(xProjected.x, xProjected.y), xSize, szText, uARGB);
}

// ------------------------------------------------------------------ renderers

bool RenderCommand(CommandList& rxList, u32 uCommandEnd, u32 uKind, bool bWorld, u32 uSize)
{
    const f32 fPi = 3.14159265358979f;
    switch (uKind)
    {
    case Kelto_Primitive_Render::KELTO_DO_SPHERE:
    {
        Reader r(rxList, uCommandEnd, "RenderSphere");
        Kelto_Vector_3 c;
        f32 fRadius;
        u32 uARGB, n, m;
        if (!r.Vec3(c, "centre vector") || !r.F32(fRadius, "radius float") || !r.U32(uARGB, "colour u_int") ||
            !r.U32(n, "num segments u_int") || !r.U32(m, "num slices u_int"))
            return false;
        if (n == 0)
            return true;
        // On the screen a sphere becomes one circle of n lines. The slice count has been read but
        // plays no part, and step i = n comes back to the starting point.
        if (!bWorld)
        {
            Kelto_Vector_3 xPrevious(c.x, c.y + fRadius, 0.0f);
            for (u32 i = 1; i <= n; ++i)
            {
                const f32 t = static_cast<f32>(i) * 2.0f * fPi / static_cast<f32>(n);
                const Kelto_Vector_3 x(c.x + fRadius * std::sin(t), c.y + fRadius * std::cos(t), 0.0f);
                Line2D(xPrevious, x, uARGB);
                xPrevious = x;
            }
            return true;
        }
        if (m == 0)
            return true;
        // An identity orientation and three equal radii let the sphere share the ellipsoid code.
        Kelto_Matrix_3x3 xIdentity;
        Kelto_Quat(0.0f, 0.0f, 0.0f, 1.0f).ToMatrix(xIdentity);
        DrawEllipsoid(c, xIdentity, Kelto_Vector_3(fRadius, fRadius, fRadius), n, m, uARGB);
        return true;
    }
    case Kelto_Primitive_Render::KELTO_DO_LINE:
    {
        Reader r(rxList, uCommandEnd, "RenderLine");
        Kelto_Vector_3 a, b;
        u32 uARGB;
        if (!r.Vec3(a, "start vector") || !r.Vec3(b, "end vector") || !r.U32(uARGB, "colour u_int"))
            return false;
        Draw(bWorld, a, b, uARGB);
        return true;
    }
    case Kelto_Primitive_Render::KELTO_DO_ARROW:
    {
        Reader r(rxList, uCommandEnd, "RenderArrow");
        Kelto_Vector_3 a, b;
        u32 uARGB;
        f32 h, fCross;
        if (!r.Vec3(a, "start vector") || !r.Vec3(b, "end vector") || !r.U32(uARGB, "colour u_int") ||
            !r.F32(h, "head proportion float") || !r.F32(fCross, "cross size float"))
            return false;
        Kelto_Vector_3 d = b - a;
        // Measured before d is normalised, because the head's width below depends on the full
        // length.
        const f32 L = d.Magnitude();
        d.Normalise();
        // The base of the head lies the fraction h back from the tip. From (0, 0, 0) to (10, 0, 0)
        // with h 0.2 it is (8, 0, 0), and fHead is 10 * 0.2 = 2, so the head reaches as far
        // sideways as it is long.
        const Kelto_Vector_3 B = b * (1.0f - h) + a * h;
        // A reference almost parallel to the arrow would shrink the cross product towards zero and
        // flatten the head, so an arrow steeper than about 45 degrees (|d.y| above 0.707) takes z
        // in place of y.
        const Kelto_Vector_3 xReference = std::fabs(d.y) > 0.707f ? Kelto_Vector_3(0.0f, 0.0f, 1.0f)
                                                                  : Kelto_Vector_3(0.0f, 1.0f, 0.0f);
        const Kelto_Vector_3 s1 = d ^ xReference;
        const Kelto_Vector_3 s2 = s1 ^ d;
        if (fCross > 0.0f)
        {
            // The shaft starts fCross behind the start point, so it also forms the third arm of
            // the cross drawn there.
            Draw(bWorld, a - d * fCross, b, uARGB);
            Draw(bWorld, a - s1 * fCross, a + s1 * fCross, uARGB);
            Draw(bWorld, a - s2 * fCross, a + s2 * fCross, uARGB);
        }
        else
            Draw(bWorld, a, b, uARGB);
        const f32 fHead = L * h;
        Draw(bWorld, B + s1 * fHead, b, uARGB);
        Draw(bWorld, B - s1 * fHead, b, uARGB);
        Draw(bWorld, B + s2 * fHead, b, uARGB);
        Draw(bWorld, B - s2 * fHead, b, uARGB);
        return true;
    }
    case Kelto_Primitive_Render::KELTO_DO_CROSS:
    {
        Reader r(rxList, uCommandEnd, "RenderCross");
        Kelto_Vector_3 p;
        u32 uARGB;
        f32 fSize;
        if (!r.Vec3(p, "position vector") || !r.U32(uARGB, "colour u_int") || !r.F32(fSize, "size float"))
            return false;
        // The arms follow the world axes and reach fSize to either side of p, so each line is 2 *
        // fSize long.
        const Kelto_Vector_3 axAxes[3] = {Kelto_Vector_3(1, 0, 0), Kelto_Vector_3(0, 1, 0), Kelto_Vector_3(0, 0, 1)};
        for (const Kelto_Vector_3& e : axAxes)
            Line(p - e * fSize, p + e * fSize, uARGB);
        return true;
    }
    case Kelto_Primitive_Render::KELTO_DO_OBB:
    {
        Reader r(rxList, uCommandEnd, "RenderOBB");
        Kelto_Vector_3 c, xHalf;
        Kelto_Quat q;
        u32 uARGB;
        if (!r.Vec3(c, "centre vector") || !r.Quat(q, "orientation quaternion") ||
            !r.Vec3(xHalf, "half extents vector") || !r.U32(uARGB, "colour u_int"))
            return false;
        Kelto_Matrix_3x3 m;
        q.ToMatrix(m);
        Kelto_Vector_3 ax[8];
        // Bits 0, 1 and 2 of the index pick the negative side in x, y and z, so corner 5 is (-x,
        // +y, -z). Two corners share an edge when their indices differ in one bit, which is how
        // the edge table below pairs them.
        for (int i = 0; i < 8; ++i)
        {
            const f32 x = (i & 1) ? -xHalf.x : xHalf.x, y = (i & 2) ? -xHalf.y : xHalf.y,
                      z = (i & 4) ? -xHalf.z : xHalf.z;
            ax[i] = m[0] * x + m[1] * y + m[2] * z + c;
        }
        static const int aiEdges[24] = {0, 1, 1, 3, 3, 2, 2, 0, 4, 5, 5, 7, 7, 6, 6, 4, 0, 4, 1, 5, 2, 6, 3, 7};
        DrawBoxEdges(ax, aiEdges, uARGB);
        return true;
    }
    case Kelto_Primitive_Render::KELTO_DO_AXIS:
    {
        Reader r(rxList, uCommandEnd, "RenderAxis");
        Kelto_Vector_3 p;
        Kelto_Quat q;
        f32 fSize, fAlpha;
        if (!r.Vec3(p, "position vector") || !r.Quat(q, "orientation quaternion") || !r.F32(fSize, "size float") ||
            !r.F32(fAlpha, "alpha float"))
            return false;
        Kelto_Matrix_3x3 m;
        q.ToMatrix(m);
        // Handed over whole to the debug draw hook; the command stores an alpha and no colour.
        Kelto_DebugDraw_GetHooks().pfnAxis(p, m, fSize, fAlpha);
        return true;
    }
    case Kelto_Primitive_Render::KELTO_DO_BOUNDING_BOX:
    {
        Reader r(rxList, uCommandEnd, "RenderBoundingBox");
        Kelto_Vector_3 xMin, xMax, p;
        Kelto_Quat q;
        u32 uARGB;
        if (!r.Vec3(xMin, "min vector") || !r.Vec3(xMax, "max vector") || !r.Vec3(p, "position vector") ||
            !r.Quat(q, "orientation quaternion") || !r.U32(uARGB, "colour u_int"))
            return false;
        Kelto_Matrix_3x3 m;
        q.ToMatrix(m);
        Kelto_Vector_3 ax[8];
        for (int i = 0; i < 8; ++i)
        {
            // Here a set bit picks the max side, so corner 0 is the min corner and corner 7 the
            // max corner. The corner is turned about the box's own origin before p is added, so a
            // box that is not centred on 0 swings around p.
            const Kelto_Vector_3 xCorner((i & 1) ? xMax.x : xMin.x, (i & 2) ? xMax.y : xMin.y,
                                         (i & 4) ? xMax.z : xMin.z);
            ax[i] = Kelto_Vector_3(m[0].Dot(xCorner), m[1].Dot(xCorner), m[2].Dot(xCorner)) + p;
        }
        static const int aiEdges[24] = {0, 2, 2, 3, 3, 1, 1, 0, 0, 4, 2, 6, 3, 7, 1, 5, 4, 6, 6, 7, 7, 5, 5, 4};
        DrawBoxEdges(ax, aiEdges, uARGB);
        return true;
    }
    case Kelto_Primitive_Render::KELTO_DO_ELLIPSOID:
    {
        Reader r(rxList, uCommandEnd, "RenderEllipsoid");
        Kelto_Vector_3 c, xRadii;
        Kelto_Quat q;
        u32 uARGB, n, m;
        if (!r.Vec3(c, "centre vector") || !r.Quat(q, "orientation quaternion") || !r.Vec3(xRadii, "radii vector") ||
            !r.U32(uARGB, "colour u_int") || !r.U32(n, "num segments u_int") || !r.U32(m, "num slices u_int"))
            return false;
        // Only the world space form is drawn; a flat one is read and passed over without stopping
        // the list.
        if (!bWorld || n == 0 || m == 0)
            return true;
        Kelto_Matrix_3x3 xMatrix;
        q.ToMatrix(xMatrix);
        DrawEllipsoid(c, xMatrix, xRadii, n, m, uARGB);
        return true;
    }
    case Kelto_Primitive_Render::KELTO_DO_FRUSTUM:
    {
        Reader r(rxList, uCommandEnd, "RenderFrustum");
        f32 fNear, fFar, fTanH, fTanV;
        Kelto_Vector_3 p;
        Kelto_Quat q;
        u32 uARGB;
        if (!r.F32(fNear, "near plane float") || !r.F32(fFar, "far plane float") ||
            !r.F32(fTanH, "horizontal tangent float") || !r.F32(fTanV, "vertical tangent float") ||
            !r.Vec3(p, "position vector") || !r.Quat(q, "orientation quaternion") || !r.U32(uARGB, "colour u_int"))
            return false;
        Kelto_Vector_3 ax[8];
        // Only four numbers were stored, so the frustum is built again from them. Its corners are
        // relative to the frustum itself, hence the rotation first and the position after.
        Kelto_Frustum(fNear, fFar, fTanH, fTanV).GetCorners(ax);
        for (Kelto_Vector_3& x : ax)
            x = Rotate(q, x) + p;
        static const int aiEdges[24] = {0, 1, 1, 3, 3, 2, 2, 0, 4, 5, 5, 7, 7, 6, 6, 4, 0, 4, 1, 5, 2, 6, 3, 7};
        DrawBoxEdges(ax, aiEdges, uARGB);
        return true;
    }
    case Kelto_Primitive_Render::KELTO_DO_CYLINDER:
    {
        Reader r(rxList, uCommandEnd, "RenderCylinder");
        Kelto_Vector_3 p;
        Kelto_Quat q;
        f32 fHeight, fRadius;
        u32 n, uARGB;
        if (!r.Vec3(p, "position vector") || !r.Quat(q, "orientation quaternion") || !r.F32(fHeight, "height float") ||
            !r.F32(fRadius, "radius float") || !r.U32(n, "num segments u_int") || !r.U32(uARGB, "colour u_int"))
            return false;
        Kelto_Matrix_3x3 m;
        q.ToMatrix(m);
        // p is the centre of the base and the axis runs along local +y. The pair starts at angle
        // 0, and step i = n returns to it and closes both circles.
        Kelto_Vector_3 xBottom = p + Kelto_Vector_3(0.0f, 0.0f, fRadius) * m;
        Kelto_Vector_3 xTop = p + Kelto_Vector_3(0.0f, fHeight, fRadius) * m;
        for (u32 i = 1; i <= n; ++i)
        {
            const f32 t = static_cast<f32>(i) * 2.0f * fPi / static_cast<f32>(n);
            const Kelto_Vector_3 b = p + Kelto_Vector_3(fRadius * std::sin(t), 0.0f, fRadius * std::cos(t)) * m;
            const Kelto_Vector_3 u = p + Kelto_Vector_3(fRadius * std::sin(t), fHeight, fRadius * std::cos(t)) * m;
            // Each step adds three lines: a piece of the base circle, an upright and a piece of
            // the top circle. With n 0 the loop does not run and nothing is drawn.
            Line(xBottom, b, uARGB);
            Line(b, u, uARGB);
            Line(u, xTop, uARGB);
            xBottom = b;
            xTop = u;
        }
        return true;
    }
    case Kelto_Primitive_Render::KELTO_DO_CAPSULE:
    {
        Reader r(rxList, uCommandEnd, "RenderCapsule");
        Kelto_Vector_3 p, xExtents;
        Kelto_Quat q;
        u32 uARGB;
        if (!r.Vec3(p, "position vector") || !r.Quat(q, "orientation quaternion") ||
            !r.Vec3(xExtents, "extents vector") || !r.U32(uARGB, "colour u_int"))
            return false;
        Kelto_Matrix_3x3 m;
        q.ToMatrix(m);
        // The x extent is the radius and the z extent is half the full length, caps included; y is
        // not used. With x 0.5 and z 2 the straight part ends at a = 1.5 and the caps reach 2.
        // When z is smaller than x, a becomes 0 and the two caps meet as a sphere.
        const f32 fR = xExtents.x;
        const f32 a = std::fmax(0.0f, xExtents.z - fR);
        auto World = [&](f32 x, f32 y, f32 z) { return p + Kelto_Vector_3(x, y, z) * m; };
        Kelto_Vector_3 xBottom = World(0.0f, fR, -a), xTop = World(0.0f, fR, a);
        // The straight part is built like the cylinder, with 8 fixed sides around local z from -a
        // to a.
        for (u32 i = 1; i <= 8; ++i)
        {
            const f32 t = static_cast<f32>(i) * 2.0f * fPi / 8.0f;
            const Kelto_Vector_3 b = World(fR * std::sin(t), fR * std::cos(t), -a);
            const Kelto_Vector_3 u = World(fR * std::sin(t), fR * std::cos(t), a);
            Line(xBottom, b, uARGB);
            Line(b, u, uARGB);
            Line(u, xTop, uARGB);
            xBottom = b;
            xTop = u;
        }
        for (int iCap = 0; iCap < 2; ++iCap)
        {
            const f32 fSign = iCap == 0 ? 1.0f : -1.0f;
            // Three rings per cap, at 22.5, 45 and 67.5 degrees from the pole. The one at 90
            // degrees would be the end circle of the straight part, which is already drawn.
            for (u32 k = 1; k <= 3; ++k)
            {
                const f32 fP = static_cast<f32>(k) * (fPi / 2.0f) / 4.0f;
                const f32 fRing = fR * std::sin(fP), fZ = fSign * (a + fR * std::cos(fP));
                Kelto_Vector_3 xPrevious = World(0.0f, fRing, fZ);
                for (u32 o = 1; o <= 8; ++o)
                {
                    const f32 t = static_cast<f32>(o) * 2.0f * fPi / 8.0f;
                    const Kelto_Vector_3 x = World(fRing * std::sin(t), fRing * std::cos(t), fZ);
                    Line(xPrevious, x, uARGB);
                    xPrevious = x;
                }
            }
            // Eight arcs per cap from the pole to that end circle, with four lines each.
            for (u32 o = 0; o < 8; ++o)
            {
                const f32 t = static_cast<f32>(o) * 2.0f * fPi / 8.0f;
                Kelto_Vector_3 xPrevious = World(0.0f, 0.0f, fSign * (a + fR));
                for (u32 l = 1; l <= 4; ++l)
                {
                    const f32 fP = static_cast<f32>(l) * (fPi / 2.0f) / 4.0f;
                    const Kelto_Vector_3 x =
                        World(fR * std::sin(fP) * std::sin(t), fR * std::sin(fP) * std::cos(t), fSign * (a + fR * std::cos(fP)));
                    Line(xPrevious, x, uARGB);
                    xPrevious = x;
                }
            }
        }
        return true;
    }
    case Kelto_Primitive_Render::KELTO_DO_RECTANGLE:
    case Kelto_Primitive_Render::KELTO_DO_QUAD:
    {
        const bool bQuad = uKind == Kelto_Primitive_Render::KELTO_DO_QUAD;
        Reader r(rxList, uCommandEnd, bQuad ? "RenderQuad" : "RenderRectangle");
        Kelto_Vector_3 ax[4];
        u32 uARGB;
        // A rectangle stores two opposite corners, a quad all four.
        for (u32 i = 0; i < (bQuad ? 4u : 2u); ++i)
            if (!r.Vec3(ax[i], "corner vector"))
                return false;
        if (!r.U32(uARGB, "colour u_int"))
            return false;
        if (bQuad)
            KELTO_ASSERT(!bWorld, "Worldspace quads not supported");
        else
            KELTO_ASSERT(!bWorld, "Worldspace rectangles not supported");
        // One object is used again for each of these commands. Render(true) clears its per-draw
        // flags, so the colours and the axis-aligned flag have to be set anew for every quad.
        static Kelto_Primitive_Render_Quad s_xQuad;
        if (bQuad)
        {
            for (int i = 0; i < 4; ++i)
            {
                s_xQuad.m_afX[i] = ax[i].x;
                s_xQuad.m_afY[i] = ax[i].y;
            }
            s_xQuad.m_ucAxisAligned = 1;
        }
        else
            s_xQuad.SetRectangle(ax[0].x, ax[0].y, ax[1].x - ax[0].x, ax[1].y - ax[0].y);
        s_xQuad.m_iTexture = -1;
        s_xQuad.m_iDrawMode = 1;
        s_xQuad.SetCornerColours(uARGB, uARGB, uARGB, uARGB);
        s_xQuad.Render(true);
        Kelto_Render::End2D();
        return true;
    }
    case Kelto_Primitive_Render::KELTO_DO_CONSOLE_STRING:
    case Kelto_Primitive_Render::KELTO_DO_DEBUG_STRING:
    case Kelto_Primitive_Render::KELTO_DO_FONT_STRING:
    {
        Reader r(rxList, uCommandEnd,
                 uKind == Kelto_Primitive_Render::KELTO_DO_CONSOLE_STRING ? "RenderConsoleString"
                 : uKind == Kelto_Primitive_Render::KELTO_DO_DEBUG_STRING ? "RenderDebugString"
                                                  : "RenderFontString");
        Kelto_Vector_3 p(0.0f, 0.0f, 0.0f);
        u32 uARGB = 0, uFont = 0, uFlags = 0;
        f32 fScale = 1.0f;
        if (uKind != Kelto_Primitive_Render::KELTO_DO_CONSOLE_STRING && !r.Vec3(p, "position vector"))
            return false;
        if (!r.U32(uARGB, "colour u_int"))
            return false;
        if (uKind == Kelto_Primitive_Render::KELTO_DO_FONT_STRING &&
            (!r.U32(uFont, "font-handle value") || !r.F32(fScale, "scale value") || !r.U32(uFlags, "flags value")))
            return false;
        // The text length is not stored as a field of its own: a console command of 20 bytes less
        // the fixed 16 leaves 4, three characters and their zero.
        const u32 uTextBytes = uSize - s_auCommandSize[uKind];
        std::string sText(uTextBytes, '\0');
        if (uTextBytes && !r.Bytes(&sText[0], uTextBytes, "text"))
            return false;
        // The stored zero is among the bytes read, so the C string ends there.
        const char* szText = sText.c_str();
        if (uKind == Kelto_Primitive_Render::KELTO_DO_CONSOLE_STRING)
        {
            DrawTextAt(szText, uARGB, s_xConsoleCursor);
            // Moves down one line for the next console string. The order in the list is therefore
            // the order on the screen, with persistent strings copied in by BeginFrame ahead of
            // the ones added later.
            s_xConsoleCursor += s_xConsoleStep;
        }
        else if (uKind == Kelto_Primitive_Render::KELTO_DO_DEBUG_STRING)
        {
            if (bWorld)
                DrawWorldText(szText, uARGB, p);
            else
                DrawTextAt(szText, uARGB, Kelto_Vector_2(p.x, p.y));
        }
        else
        {
            Kelto_Vector_3 xScreen = p;
            if (bWorld)
            {
                // The dot product of the direction to the text and the camera's forward vector is
                // 0 or less for a point beside or behind the camera. Such text is passed over with
                // true, so the commands after it are still drawn.
                Kelto_Vector_3 xDirection = p - Kelto_Camera::GetPosition();
                xDirection.Normalise();
                Kelto_Vector_3 xForward;
                Kelto_Camera::GetForwardVector(xForward, false);
                if (xDirection.Dot(xForward) <= 0.0f)
                    return true;
                Kelto_Camera::ProjectToScreen(xScreen, true);
            }
            Kelto_Font_System::SelectFont(static_cast<s32>(uFont));
            // Goes through "%s" so that a percent sign in the finished text is not taken as a
            // format again.
            Kelto_Font_System::Printf(xScreen.x, xScreen.y, fScale, uARGB, uFlags, "%s", szText);
            Kelto_Render::End2D();
        }
        return true;
    }
    default:
        break;
    }
    return false;
}

// Walks the frame list from its cursor up to uEnd and draws the commands of one pass: 0 takes the
// depth tested ones, 1 the others. The caller rewinds the cursor before each pass. A bad header,
// an unknown kind or a failed read ends the pass at that command.
void RenderCommandList(u32 uEnd, u32 uPass)
{
    CommandList& rxList = s_xFrameList;
    while (rxList.uCursor < uEnd)
    {
        const u32 uStart = rxList.uCursor;
        Kelto_Primitive_Render_CommandHeader xHeader;
        if (!ReadHeader(rxList, uEnd, xHeader))
        {
            KELTO_ASSERT(false, "RenderCommandList ReadHeader failed");
            return;
        }
        const u32 uCommandEnd = uStart + xHeader.m_uSize;
        const u32 uKind = xHeader.m_uKindWord & 0xFFFFu;
        const u32 uNoDepth = (xHeader.m_uKindWord & uNO_DEPTH_TEST_BIT) ? 1u : 0u;
        if (uNoDepth != uPass)
        {
            // The header already tells where the next command starts, so a command of the other
            // pass is skipped without reading its fields.
            rxList.uCursor = uCommandEnd;
            continue;
        }
        if (uKind >= Kelto_Primitive_Render::KELTO_DO_NUM_COMMANDS)
        {
            KELTO_ASSERTF(false, "RenderCommandList unknown eCommand %d\n", (int)uKind);
            return;
        }
        if (!RenderCommand(rxList, uCommandEnd, uKind, (xHeader.m_uKindWord & uWORLD_SPACE_BIT) != 0,
                           xHeader.m_uSize))
            return;
        // The next start comes from the stored size and not from how much the renderer has read.
        rxList.uCursor = uCommandEnd;
    }
}

// Flips the active state with each call; asked for help, it prints its line and changes nothing.
bool Command_Activate(bool bHelp)
{
    if (bHelp)
    {
        Kelto_CommandConsole::Printf("PrimitiveRender.Activate: activate/de-activate the primitive render system");
        return true;
    }
    Kelto_Primitive_Render::SetActive(!Kelto_Primitive_Render::IsActive());
    return true;
}

// szBuffer must hold KELTO_PRIMITIVE_RENDER_TEXT_BUFFER characters. The last one is forced to
// zero, so the strlen calls that follow end inside the buffer even when the text fills it.
void FormatText(char* szBuffer, const char* szFormat, va_list xArgs)
{
    Kelto_PrintfToBfr_VaList(szBuffer, szFormat, xArgs, KELTO_PRIMITIVE_RENDER_TEXT_BUFFER, true);
    szBuffer[KELTO_PRIMITIVE_RENDER_TEXT_BUFFER - 1] = 0;
}
} // namespace

// ---------------------------------------------------------------------- lifecycle

void Kelto_Primitive_Render::Initialise()
{
    // The font file is loaded only when the font is not there yet, and this has to come before
    // FindFont looks up the handle.
    if (!Kelto_Font_System::IsFontLoaded(szDEBUG_FONT))
        Kelto_Texture_Management::LoadFileInGroup(szDEBUG_FONT_FILE, iPERMANENT_GROUP);
    s_iDebugFont = Kelto_Font_System::FindFont(szDEBUG_FONT);
    // Both buffers get their full size here. No add enlarges them, so these two constants limit
    // how much can be drawn in a frame and how much can stay on the screen.
    s_xFrameList.aucData.assign(KELTO_PRIMITIVE_RENDER_FRAME_LIST_SIZE, 0);
    s_xPersistentList.aucData.assign(KELTO_PRIMITIVE_RENDER_PERSISTENT_LIST_SIZE, 0);
    s_xFrameList.uCursor = 0;
    s_xPersistentList.uCursor = 0;
    // Worked out here for ConsolePrintf; until then the default colour is 0.
    s_uDefaultConsoleColour = Kelto_RGBA(150.0f / 255.0f, 1.0f, 180.0f / 255.0f, 1.0f).GetARGB(true);
    if (Kelto_CommandConsole_ItemInfo* pxInfo =
            Kelto_CommandConsole::AddCmd_Void(u"PrimitiveRender.Activate", &Command_Activate))
        (void)pxInfo;
    // The console variables are bound to these statics by address, so a changed value applies from
    // the next text drawn. Shutdown has to remove them under the same names.
    Kelto_CommandConsole::AddVar_Bool(u"PrimitiveRender.UseVectorFont", &s_bUseVectorFont);
    Kelto_CommandConsole::AddVar_Float(u"PrimitiveRender.VectorFontWidth", &s_fVectorFontWidth, 1.0f, 32.0f);
    Kelto_CommandConsole::AddVar_Float(u"PrimitiveRender.VectorFontWHRatio", &s_fVectorFontWHRatio, 0.1f, 2.0f);
    // Leaves display time 0, category 0 and depth test on, so settings from an earlier run do not
    // carry over.
    ResetContext();
    ResetFrameList();
}

void Kelto_Primitive_Render::Shutdown()
{
    ResetFrameList();
    // Assigning an empty list frees the buffer. Exists then answers false, so later adds are
    // dropped and Render returns early until Initialise runs again.
    s_xFrameList = CommandList();
    s_xPersistentList = CommandList();
    // The category variables point into the table: they go before it is cleared.
    for (const std::u16string& sName : CategoryVariables())
        Kelto_CommandConsole::RemoveVar(sName.c_str(), false);
    CategoryVariables().clear();
    Categories().RemoveAll();
    Kelto_CommandConsole::RemoveCmd(u"PrimitiveRender.Activate");
    Kelto_CommandConsole::RemoveVar(u"PrimitiveRender.UseVectorFont", false);
    Kelto_CommandConsole::RemoveVar(u"PrimitiveRender.VectorFontWidth", false);
    Kelto_CommandConsole::RemoveVar(u"PrimitiveRender.VectorFontWHRatio", false);
    s_iDebugFont = -1;
    s_bActive = false;
}

void Kelto_Primitive_Render::ResetFrameList()
{
    // The old bytes stay in the buffer; with the cursor at 0 they no longer count as commands.
    s_xFrameList.uCursor = 0;
    s_xConsoleCursor = s_xConsoleStart;
}

bool Kelto_Primitive_Render::IsActive()
{
    return s_bActive;
}

void Kelto_Primitive_Render::SetActive(bool bActive)
{
    s_bActive = bActive;
}

// Brings the persistent commands in at the front of the frame. One added after this call shows
// from the next frame on. While the system is inactive nothing is copied or expired, so old
// commands wait for the next active call to be dropped.
void Kelto_Primitive_Render::BeginFrame()
{
    if (s_bActive)
        CopyPersistentCommands();
}

// The list is emptied even when the system is inactive, so commands recorded before it was
// switched off do not appear when it comes back on.
void Kelto_Primitive_Render::EndFrame()
{
    if (s_bActive)
        Render();
    ResetFrameList();
    Kelto_Render::End2D();
}

void Kelto_Primitive_Render::End2D()
{
    Kelto_Render::End2D();
}

// These settings hold for every later IfEnabled and Printf call until they are changed;
// ResetContext puts the defaults back. The depth test setting matters only to the world space
// shapes, since 2D shapes and the Printf calls fix their own flag.
void Kelto_Primitive_Render::SetDrawParameters(f32 fDisplayTime, u32 uCategoryHash, bool bDepthTest)
{
    s_fDisplayTime = fDisplayTime;
    s_uCategory = uCategoryHash;
    s_bDepthTest = bDepthTest;
}

void Kelto_Primitive_Render::ResetContext()
{
    SetDrawParameters(0.0f, 0, true);
}

// ---------------------------------------------------------------------- categories

u32 Kelto_Primitive_Render::RegisterDebugFlag(const char* szName, bool bInitialValue)
{
    // The hash is what SetDrawParameters takes as the category, so callers keep the return value.
    const u32 uHash = Kelto_GetHashID(szName);
    Kelto_TemplateTree<u32, bool>& rxTree = Categories();
    // A name that is already registered keeps its current flag and bInitialValue is ignored. While
    // the tree is being iterated nothing can be added; the hash is still returned, and CanAdd
    // treats it as enabled for want of an entry.
    if (rxTree.Find(uHash, false) || !rxTree.CanModify())
    {
        if (!rxTree.CanModify())
            KELTO_ASSERT(false, "Cannot add a binary-tree node during iteration.");
        return uHash;
    }
    bool* pbFlag = rxTree.Add(uHash, bInitialValue);
    if (!pbFlag)
        return uHash;
    // The variable's name as wide text, cut to 255 characters.
    std::u16string sName(u"PrimitiveRender.");
    // The prefix takes 16 of the 255 characters, which leaves 239 for the name. The cast through
    // u8 keeps bytes above 127 from being sign-extended where char is signed.
    for (const char* p = szName; *p && sName.size() < 255; ++p)
        sName.push_back(static_cast<Kelto_UnicodeChar>(static_cast<u8>(*p)));
    // Remembered so that Shutdown can remove the variable by its name.
    CategoryVariables().push_back(sName);
    Kelto_CommandConsole::AddVar_Bool(sName.c_str(), pbFlag);
    return uHash;
}

// A hash that was not registered is reported and otherwise ignored; no entry is made for it.
void Kelto_Primitive_Render::SetCategoryEnabled(u32 uHash, bool bEnabled)
{
    bool* pbCategoryEnabled = FindCategory(uHash);
    KELTO_ASSERT(pbCategoryEnabled, "Category hash not found in tree.");
    if (pbCategoryEnabled)
        *pbCategoryEnabled = bEnabled;
}

bool Kelto_Primitive_Render::IsCategoryEnabled(u32 uHash)
{
    const bool* pbFlag = FindCategory(uHash);
    return pbFlag && *pbFlag;
}

// Null when the hash is not registered. The pointer leads into the tree node itself, so a write
// through it switches the category, and it must not be kept past Shutdown.
bool* Kelto_Primitive_Render::FindCategory(u32 uHash)
{
    return Categories().Find(uHash, false);
}

// ---------------------------------------------------------------------- shapes

void Kelto_Primitive_Render::Internal_AddSphere(bool bWorldSpace, bool bNoDepthTest, const Kelto_Vector_3& xCentre,
                                                f32 fRadius, u32 uARGB, u32 uSegments, u32 uSlices)
{
    // The Internal_ calls do not ask CanAdd, so they record even while the system is inactive or
    // the category is off. Space and depth flags come from the caller, but the current display
    // time still decides which list is used.
    if (CommandList* pxList = AddFixedHeader(Kelto_Primitive_Render::KELTO_DO_SPHERE, bWorldSpace, bNoDepthTest))
    {
        Writer w(*pxList, "Internal_AddSphere");
        w.Vec3(xCentre, "centre");
        w.F32(fRadius, "radius");
        w.U32(uARGB, "colour");
        w.U32(uSegments, "segments");
        w.U32(uSlices, "slices");
    }
}

void Kelto_Primitive_Render::Internal_AddLine(bool bWorldSpace, bool bNoDepthTest, const Kelto_Vector_3& xStart,
                                              const Kelto_Vector_3& xEnd, u32 uARGB)
{
    if (CommandList* pxList = AddFixedHeader(Kelto_Primitive_Render::KELTO_DO_LINE, bWorldSpace, bNoDepthTest))
    {
        Writer w(*pxList, "Internal_AddLine");
        w.Vec3(xStart, "start");
        w.Vec3(xEnd, "end");
        w.U32(uARGB, "colour");
    }
}

void Kelto_Primitive_Render::Internal_AddArrow(bool bWorldSpace, bool bNoDepthTest, const Kelto_Vector_3& xStart,
                                               const Kelto_Vector_3& xEnd, u32 uARGB, f32 fHeadProportion,
                                               f32 fCrossSize)
{
    if (CommandList* pxList = AddFixedHeader(Kelto_Primitive_Render::KELTO_DO_ARROW, bWorldSpace, bNoDepthTest))
    {
        Writer w(*pxList, "Internal_AddArrow");
        w.Vec3(xStart, "start");
        w.Vec3(xEnd, "end");
        w.U32(uARGB, "colour");
        w.F32(fHeadProportion, "head proportion");
        w.F32(fCrossSize, "cross size");
    }
}

void Kelto_Primitive_Render::Internal_AddEllipsoid(bool bWorldSpace, bool bNoDepthTest, const Kelto_Vector_3& xCentre,
                                                   const Kelto_Quat& xOrientation, const Kelto_Vector_3& xRadii,
                                                   u32 uARGB, u32 uSegments, u32 uSlices)
{
    if (CommandList* pxList = AddFixedHeader(Kelto_Primitive_Render::KELTO_DO_ELLIPSOID, bWorldSpace, bNoDepthTest))
    {
        Writer w(*pxList, "Internal_AddEllipsoid");
        w.Vec3(xCentre, "centre");
        w.Quat(xOrientation, "orientation");
        w.Vec3(xRadii, "radii");
        w.U32(uARGB, "colour");
        w.U32(uSegments, "segments");
        w.U32(uSlices, "slices");
    }
}

void Kelto_Primitive_Render::Internal_AddFrustum(bool bWorldSpace, bool bNoDepthTest, const Kelto_Frustum& xFrustum,
                                                 const Kelto_Vector_3& xPosition, const Kelto_Quat& xOrientation,
                                                 u32 uARGB)
{
    if (CommandList* pxList = AddFixedHeader(Kelto_Primitive_Render::KELTO_DO_FRUSTUM, bWorldSpace, bNoDepthTest))
    {
        Writer w(*pxList, "Internal_AddFrustum");
        // The four numbers go in the order the renderer's Kelto_Frustum constructor takes them.
        // With position, orientation and colour the command is 12 + 16 + 12 + 16 + 4 = 60 bytes.
        w.F32(xFrustum.m_fNear, "near plane");
        w.F32(xFrustum.m_fFar, "far plane");
        w.F32(xFrustum.m_fTanH, "horizontal tangent");
        w.F32(xFrustum.m_fTanV, "vertical tangent");
        w.Vec3(xPosition, "position");
        w.Quat(xOrientation, "orientation");
        w.U32(uARGB, "colour");
    }
}

void Kelto_Primitive_Render::Internal_AddQuad(bool bWorldSpace, bool bNoDepthTest, const Kelto_Vector_2 axCorners[4],
                                              u32 uARGB)
{
    if (CommandList* pxList = AddFixedHeader(Kelto_Primitive_Render::KELTO_DO_QUAD, bWorldSpace, bNoDepthTest))
    {
        Writer w(*pxList, "Internal_AddQuad");
        // Each corner is widened to three floats with z 0, because the reader fetches corners as
        // vectors: 4 * 12 = 48 bytes.
        for (int i = 0; i < 4; ++i)
            w.Vec3(Kelto_Vector_3(axCorners[i].x, axCorners[i].y, 0.0f), "corner");
        w.U32(uARGB, "colour");
    }
}

// The IfEnabled shapes in world space turn the current depth setting round into the no-depth flag,
// so with depth test on they land in the first pass.
void Kelto_Primitive_Render::AddSphereIfEnabled(const Kelto_Vector_3& xCentre, f32 fRadius, u32 uARGB, u32 uSegments,
                                                u32 uSlices)
{
    if (CanAdd())
        Internal_AddSphere(true, !s_bDepthTest, xCentre, fRadius, uARGB, uSegments, uSlices);
}

void Kelto_Primitive_Render::AddLineIfEnabled(const Kelto_Vector_3& xStart, const Kelto_Vector_3& xEnd, u32 uARGB)
{
    if (CanAdd())
        Internal_AddLine(true, !s_bDepthTest, xStart, xEnd, uARGB);
}

void Kelto_Primitive_Render::AddLineIfEnabled(const Kelto_AVector3& xStart, const Kelto_AVector3& xEnd, u32 uARGB)
{
    AddLineIfEnabled(Kelto_Vector_3(xStart), Kelto_Vector_3(xEnd), uARGB);
}

// Takes pixels. The no-depth flag is fixed, so the line belongs to the second pass whatever
// SetDrawParameters was given.
void Kelto_Primitive_Render::AddLine2DIfEnabled(const Kelto_Vector_2& xStart, const Kelto_Vector_2& xEnd, u32 uARGB)
{
    if (CanAdd())
        Internal_AddLine(false, true, Kelto_Vector_3(xStart.x, xStart.y, 0.0f), Kelto_Vector_3(xEnd.x, xEnd.y, 0.0f),
                         uARGB);
}

// Takes fractions of the screen: x 0.25 on a 1280 wide screen becomes pixel 320. The screen size
// is read at the time of the call, so a line with a display time keeps its pixels if the size
// changes later.
void Kelto_Primitive_Render::AddLine2DNormalised(const Kelto_Vector_2& xStart, const Kelto_Vector_2& xEnd, u32 uARGB)
{
    const f32 fW = ScreenWidth(), fH = ScreenHeight();
    AddLine2DIfEnabled(Kelto_Vector_2(xStart.x * fW, xStart.y * fH), Kelto_Vector_2(xEnd.x * fW, xEnd.y * fH), uARGB);
}

void Kelto_Primitive_Render::AddArrowIfEnabled(const Kelto_Vector_3& xStart, const Kelto_Vector_3& xEnd, u32 uARGB,
                                               f32 fHeadProportion, f32 fCrossSize)
{
    if (CanAdd())
        Internal_AddArrow(true, !s_bDepthTest, xStart, xEnd, uARGB, fHeadProportion, fCrossSize);
}

void Kelto_Primitive_Render::AddCrossIfEnabled(const Kelto_Vector_3& xPosition, u32 uARGB, f32 fSize)
{
    if (!CanAdd())
        return;
    if (CommandList* pxList = AddFixedHeader(Kelto_Primitive_Render::KELTO_DO_CROSS, true, !s_bDepthTest))
    {
        Writer w(*pxList, "Internal_AddCross");
        w.Vec3(xPosition, "position");
        w.U32(uARGB, "colour");
        w.F32(fSize, "size");
    }
}

void Kelto_Primitive_Render::AddOBBIfEnabled(const Kelto_Vector_3& xCentre, const Kelto_Matrix_3x3& xOrientation,
                                             const Kelto_Vector_3& xHalfExtents, u32 uARGB)
{
    if (!CanAdd())
        return;
    if (CommandList* pxList = AddFixedHeader(Kelto_Primitive_Render::KELTO_DO_OBB, true, !s_bDepthTest))
    {
        Writer w(*pxList, "Internal_AddOBB");
        w.Vec3(xCentre, "centre");
        // A quaternion needs 16 bytes where nine floats would need 36. It holds a rotation only,
        // so the matrix passed in should carry no scale; the renderer turns it back into a matrix.
        w.Quat(Kelto_Quat(xOrientation), "orientation");
        w.Vec3(xHalfExtents, "half extents");
        w.U32(uARGB, "colour");
    }
}

void Kelto_Primitive_Render::AddAxisIfEnabled(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation,
                                              f32 fSize, f32 fAlpha)
{
    if (!CanAdd())
        return;
    if (CommandList* pxList = AddFixedHeader(Kelto_Primitive_Render::KELTO_DO_AXIS, true, !s_bDepthTest))
    {
        Writer w(*pxList, "Internal_AddAxis");
        w.Vec3(xPosition, "position");
        w.Quat(Kelto_Quat(xOrientation), "orientation");
        w.F32(fSize, "size");
        w.F32(fAlpha, "alpha");
    }
}

void Kelto_Primitive_Render::AddBoundingBoxIfEnabled(const Kelto_Bounding_Box& xBox, const Kelto_Vector_3& xPosition,
                                                     const Kelto_Quat& xOrientation, u32 uARGB)
{
    if (CanAdd())
        AddBoundingBox(xBox, xPosition, xOrientation, uARGB);
}

void Kelto_Primitive_Render::AddBoundingBoxWithMatrixIfEnabled(const Kelto_Bounding_Box& xBox,
                                                               const Kelto_Vector_3& xPosition,
                                                               const Kelto_Matrix_3x3& xOrientation, u32 uARGB)
{
    // Turned into a quaternion so that both versions record the same command and share one
    // renderer.
    if (CanAdd())
        AddBoundingBox(xBox, xPosition, Kelto_Quat(xOrientation), uARGB);
}

void Kelto_Primitive_Render::AddCylinderIfEnabled(const Kelto_Vector_3& xPosition, const Kelto_Quat& xOrientation,
                                                  f32 fHeight, f32 fRadius, u32 uSegments, u32 uARGB)
{
    if (!CanAdd())
        return;
    if (CommandList* pxList = AddFixedHeader(Kelto_Primitive_Render::KELTO_DO_CYLINDER, true, !s_bDepthTest))
    {
        Writer w(*pxList, "Internal_AddCylinder");
        w.Vec3(xPosition, "position");
        w.Quat(xOrientation, "orientation");
        w.F32(fHeight, "height");
        w.F32(fRadius, "radius");
        // Segments come before the colour here, the reverse of the sphere and the ellipsoid. Both
        // are four bytes wide, so swapping them on one side only would go unnoticed by the size
        // checks.
        w.U32(uSegments, "segments");
        w.U32(uARGB, "colour");
    }
}

void Kelto_Primitive_Render::AddCapsuleIfEnabled(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation,
                                                 const Kelto_Vector_3& xExtents, u32 uARGB)
{
    if (!CanAdd())
        return;
    if (CommandList* pxList = AddFixedHeader(Kelto_Primitive_Render::KELTO_DO_CAPSULE, true, !s_bDepthTest))
    {
        Writer w(*pxList, "Internal_AddCapsule");
        w.Vec3(xPosition, "position");
        w.Quat(Kelto_Quat(xOrientation), "orientation");
        // Playback takes x as the radius and z as half the full length along the capsule's local z
        // axis.
        w.Vec3(xExtents, "extents");
        w.U32(uARGB, "colour");
    }
}

void Kelto_Primitive_Render::AddRectangleIfEnabled(const Kelto_Vector_2& xFirst, const Kelto_Vector_2& xSecond,
                                                   u32 uARGB)
{
    if (!CanAdd())
        return;
    if (CommandList* pxList = AddFixedHeader(Kelto_Primitive_Render::KELTO_DO_RECTANGLE, false, true))
    {
        Writer w(*pxList, "Internal_AddRectangle");
        w.Vec3(Kelto_Vector_3(xFirst.x, xFirst.y, 0.0f), "first corner");
        // Playback uses second minus first as width and height, so xFirst has to be the top-left
        // corner for the quad's corners to run in their usual order.
        w.Vec3(Kelto_Vector_3(xSecond.x, xSecond.y, 0.0f), "second corner");
        w.U32(uARGB, "colour");
    }
}

// ---------------------------------------------------------------------- text

void Kelto_Primitive_Render::Internal_AddDebugString(bool bWorldSpace, bool bNoDepthTest,
                                                     const Kelto_Vector_3& xPosition, u32 uARGB, const char* szText)
{
    AddDebugString(bWorldSpace, bNoDepthTest, xPosition, uARGB, szText);
}

void Kelto_Primitive_Render::DebugPrintf(const Kelto_Vector_2& xPixels, u32 uARGB, const char* szFormat, ...)
{
    // Tested before formatting, so calls that are switched off cost next to nothing. The other
    // Printf calls do the same.
    if (!CanAdd())
        return;
    char szText[KELTO_PRIMITIVE_RENDER_TEXT_BUFFER];
    va_list xArgs;
    // A variadic function cannot hand its arguments on as "...", so each Printf call opens its own
    // va_list for FormatText and must close it before returning.
    va_start(xArgs, szFormat);
    FormatText(szText, szFormat, xArgs);
    va_end(xArgs);
    // Debug strings are stored in fractions of the screen: pixel 640 on a 1280 wide screen becomes
    // 0.5.
    AddDebugString(false, true, Kelto_Vector_3(xPixels.x / ScreenWidth(), xPixels.y / ScreenHeight(), 0.0f), uARGB,
                   szText);
}

void Kelto_Primitive_Render::DebugStringAt(const Kelto_Vector_2& xNormalised, u32 uARGB, const char* szFormat, ...)
{
    if (!CanAdd())
        return;
    char szText[KELTO_PRIMITIVE_RENDER_TEXT_BUFFER];
    va_list xArgs;
    va_start(xArgs, szFormat);
    FormatText(szText, szFormat, xArgs);
    va_end(xArgs);
    // The position is already a fraction of the screen and goes in as it is.
    AddDebugString(false, true, Kelto_Vector_3(xNormalised.x, xNormalised.y, 0.0f), uARGB, szText);
}

void Kelto_Primitive_Render::FontPrintf(const Kelto_Vector_3& xPosition, u32 uARGB, const char* szFormat, ...)
{
    if (!CanAdd())
        return;
    char szText[KELTO_PRIMITIVE_RENDER_TEXT_BUFFER];
    va_list xArgs;
    va_start(xArgs, szFormat);
    FormatText(szText, szFormat, xArgs);
    va_end(xArgs);
    // The debug font's handle is -1 until Initialise has looked it up.
    AddFontString(xPosition, uARGB, s_iDebugFont, 1.0f, 0x12000, szText);
}

void Kelto_Primitive_Render::FontPrintfScaled(const Kelto_Vector_3& xPosition, u32 uARGB, f32 fScale, u32 uFormatFlags,
                                              const char* szFormat, ...)
{
    if (!CanAdd())
        return;
    char szText[KELTO_PRIMITIVE_RENDER_TEXT_BUFFER];
    va_list xArgs;
    va_start(xArgs, szFormat);
    FormatText(szText, szFormat, xArgs);
    va_end(xArgs);
    AddFontString(xPosition, uARGB, s_iDebugFont, fScale, uFormatFlags, szText);
}

// Only the handle is recorded and the font is selected at playback, so it has to stay loaded for
// as long as the string is displayed.
void Kelto_Primitive_Render::FontPrintfWithFont(const Kelto_Vector_3& xPosition, u32 uARGB, s32 iFont, f32 fScale,
                                                u32 uFormatFlags, const char* szFormat, ...)
{
    if (!CanAdd())
        return;
    char szText[KELTO_PRIMITIVE_RENDER_TEXT_BUFFER];
    va_list xArgs;
    va_start(xArgs, szFormat);
    FormatText(szText, szFormat, xArgs);
    va_end(xArgs);
    AddFontString(xPosition, uARGB, iFont, fScale, uFormatFlags, szText);
}

void Kelto_Primitive_Render::ConsolePrintf(const char* szFormat, ...)
{
    if (!CanAdd())
        return;
    char szText[KELTO_PRIMITIVE_RENDER_TEXT_BUFFER];
    va_list xArgs;
    va_start(xArgs, szFormat);
    FormatText(szText, szFormat, xArgs);
    va_end(xArgs);
    // The text gets its place on the screen at playback, so the caller only controls the order.
    AddConsoleString(s_uDefaultConsoleColour, szText);
}

void Kelto_Primitive_Render::ConsolePrintfColour(u32 uARGB, const char* szFormat, ...)
{
    if (!CanAdd())
        return;
    char szText[KELTO_PRIMITIVE_RENDER_TEXT_BUFFER];
    va_list xArgs;
    va_start(xArgs, szFormat);
    FormatText(szText, szFormat, xArgs);
    va_end(xArgs);
    AddConsoleString(uARGB, szText);
}

// Writes at once to the debug output, with a line break added, and records no command. The active
// state and the category still decide whether it appears, but the display time has no effect.
void Kelto_Primitive_Render::DebugOutputPrintf(const char* szFormat, ...)
{
    if (!CanAdd())
        return;
    char szText[KELTO_PRIMITIVE_RENDER_TEXT_BUFFER];
    va_list xArgs;
    va_start(xArgs, szFormat);
    FormatText(szText, szFormat, xArgs);
    va_end(xArgs);
    Kelto_DebugPrintf("%s\n", szText);
}

// Draws at once instead of recording; playback calls it for console and debug strings. xPosition
// is a fraction of the screen, and xSize is the cell of the vector font in the same units.
void Kelto_Primitive_Render::DrawVectorText(const Kelto_Vector_2& xPosition, const Kelto_Vector_2& xSize,
                                            const char* szText, u32 uARGB)
{
    if (!s_bUseVectorFont)
    {
        // The debug text is placed by column and row, in cells of 10 by 14 pixels, so the position
        // is rounded to the nearest cell: 0.05 of 1280 is 64 pixels, 64 / 10 = 6.4, column 6.
        Kelto_DebugText_Printf(static_cast<int>(std::lround(ScreenWidth() * xPosition.x / 10.0f)),
                               static_cast<int>(std::lround(ScreenHeight() * xPosition.y / 14.0f)), uARGB, 0, "%s",
                               szText);
        return;
    }
    f32 fPenX = xPosition.x;
    for (const char* p = szText; *p; ++p)
    {
        // The cast keeps a byte of 128 or more from being sign-extended into a huge code. Such
        // bytes are drawn as glyph 0, one closed square for each byte.
        const u32 c = static_cast<u8>(*p);
        DrawGlyph(c >= 128 ? 0u : c, fPenX, xPosition.y, xSize, uARGB);
        fPenX += xSize.x;
    }
}

// ---------------------------------------------------------------------- frames

void Kelto_Primitive_Render::CopyPersistentCommands()
{
    // One walk does two jobs: expired commands are cut out of the persistent list, and live ones
    // are copied whole into the frame list while staying here for the next frame.
    CommandList& rxList = s_xPersistentList;
    if (!rxList.Exists())
        return;
    // The used size is saved before the cursor is turned into the walking position. When the loop
    // runs to its end the cursor stands on the shortened end, where the next add continues.
    u32 uEnd = rxList.uCursor;
    rxList.uCursor = 0;
    const f32 fNow = Kelto_Timers::GetGameTime();
    while (rxList.uCursor < uEnd)
    {
        const u32 uStart = rxList.uCursor;
        Kelto_Primitive_Render_CommandHeader xHeader;
        if (!ReadHeader(rxList, uEnd, xHeader))
        {
            KELTO_ASSERT(false, "ReadHeader failed reading command size");
            // Without a usable size the next command cannot be found. The cursor stays here as the
            // new end of the list, so this command and those behind it are dropped.
            rxList.uCursor = uStart;
            break;
        }
        // ReadHeader has moved past the header, but both the removal and the copy work on the
        // whole command.
        rxList.uCursor = uStart;
        // A command that ends at 12 is still copied at exactly 12 and goes at the first later
        // time.
        if (fNow > xHeader.m_fEndTime)
        {
            // Closes the gap by moving the rest down. With three commands of 40 bytes and the
            // second expired, 120 - 40 - 40 = 40 bytes move from 80 to 40 and the end becomes 80.
            // The ranges can overlap, so memcpy would not do, and the cursor stays put because the
            // next command now starts here.
            std::memmove(&rxList.aucData[uStart], &rxList.aucData[uStart + xHeader.m_uSize],
                         uEnd - uStart - xHeader.m_uSize);
            uEnd -= xHeader.m_uSize;
            continue;
        }
        // When the frame list is full the command is reported and left out of this frame, but it
        // stays in the persistent list and is tried again in the next one.
        if (s_xFrameList.Exists() && s_xFrameList.Free() >= xHeader.m_uSize)
        {
            std::memcpy(&s_xFrameList.aucData[s_xFrameList.uCursor], &rxList.aucData[uStart], xHeader.m_uSize);
            s_xFrameList.uCursor += xHeader.m_uSize;
        }
        else
            KELTO_ASSERT(false, "AddData failed copying data from static command list to main command list");
        rxList.uCursor = uStart + xHeader.m_uSize;
    }
}

// Plays the frame list twice, first the depth tested commands and then the others, so that the
// latter are drawn over the former. The list keeps its contents; EndFrame empties it afterwards.
void Kelto_Primitive_Render::Render()
{
    s_xConsoleCursor = s_xConsoleStart;
    // In pixels: 12 / 0.5 = 24 for the vector font, or the 14 of a debug text row. Divided by the
    // screen height it becomes the console step, so 14 on a screen 700 high is 0.02.
    const f32 fLineHeight = s_bUseVectorFont ? s_fVectorFontWidth / s_fVectorFontWHRatio : 14.0f;
    s_xConsoleStep.y = fLineHeight / ScreenHeight();
    if (!s_xFrameList.Exists())
        return;
    // Playback moves the cursor, so the end is saved here for both passes and put back at the
    // bottom.
    const u32 uEnd = s_xFrameList.uCursor;
    Kelto_RenderStates& rxStates = Kelto_RenderStates::Get();
    s_xFrameList.uCursor = 0;
    rxStates.SetDepthTest(true);
    rxStates.SetDepthWrite(true);
    RenderCommandList(uEnd, 0);
    s_xConsoleCursor = s_xConsoleStart;
    // The first pass left the cursor at the end or at the command that stopped it; the second must
    // start from the beginning again.
    s_xFrameList.uCursor = 0;
    rxStates.SetDepthTest(false);
    rxStates.SetDepthWrite(false);
    RenderCommandList(uEnd, 1);
    // Depth test and write are left switched on for whatever is drawn next.
    rxStates.SetDepthTest(true);
    rxStates.SetDepthWrite(true);
    s_xFrameList.uCursor = uEnd;
}

// Switches depth test and depth write together, as Render does between its passes.
void Kelto_Primitive_Render::SetStateSwitch(bool bOn)
{
    Kelto_RenderStates& rxStates = Kelto_RenderStates::Get();
    rxStates.SetDepthTest(bOn);
    rxStates.SetDepthWrite(bOn);
}

namespace
{
u32 s_auPassTriangles[KELTO_PRIMITIVE_RENDER_NUM_PASSES] = {};
}

// Replaces the count of a pass and does not add to it, so an old value stays in the total until it
// is set again. A pass out of range is reported and ignored.
void Kelto_Primitive_Render::SetPassTriangleCount(u32 uPass, u32 uTriangles)
{
    KELTO_ASSERTF(uPass < KELTO_PRIMITIVE_RENDER_NUM_PASSES, "Render pass %u out of range", uPass);
    if (uPass >= KELTO_PRIMITIVE_RENDER_NUM_PASSES)
        return;
    s_auPassTriangles[uPass] = uTriangles;
}

// A pass out of range gives 0 without a report, unlike the setter.
u32 Kelto_Primitive_Render::GetPassTriangleCount(u32 uPass)
{
    return uPass < KELTO_PRIMITIVE_RENDER_NUM_PASSES ? s_auPassTriangles[uPass] : 0;
}

u32 Kelto_Primitive_Render::GetTriangleCount()
{
    u32 uTotal = 0;
    for (const u32 uTriangles : s_auPassTriangles)
        uTotal += uTriangles;
    return uTotal;
}

// Gives 0 for an unknown kind. For the string kinds this is the fixed part only, without the text
// and its zero.
u32 Kelto_Primitive_Render::GetCommandSize(u32 uKind)
{
    return uKind < Kelto_Primitive_Render::KELTO_DO_NUM_COMMANDS ? s_auCommandSize[uKind] : 0;
}

// Null before Initialise and after Shutdown. Otherwise it points into the live buffer, where only
// the first GetFrameListUsed bytes are commands of this frame.
const u8* Kelto_Primitive_Render::GetFrameListData()
{
    return s_xFrameList.Exists() ? s_xFrameList.aucData.data() : nullptr;
}

// Goes back to 0 at the end of EndFrame, so it has to be read before that.
u32 Kelto_Primitive_Render::GetFrameListUsed()
{
    return s_xFrameList.uCursor;
}

const u8* Kelto_Primitive_Render::GetPersistentListData()
{
    return s_xPersistentList.Exists() ? s_xPersistentList.aucData.data() : nullptr;
}

// Includes commands that have expired but have not yet been removed by CopyPersistentCommands.
u32 Kelto_Primitive_Render::GetPersistentListUsed()
{
    return s_xPersistentList.uCursor;
}

// The value is -1 before Initialise and after Shutdown.
s32 Kelto_Primitive_Render::GetDebugFont()
{
    return s_iDebugFont;
}

u32 Kelto_Primitive_Render::GetDefaultConsoleColour()
{
    return s_uDefaultConsoleColour;
}
