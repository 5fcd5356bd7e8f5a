/*
 * Stores each hook call as one Call record, so a test can count calls by kind or inspect them in
 * order. The hooks are plain static functions without an object argument, so they find the
 * recorder through the pointer behind Current(). That pointer is shared, so only one recorder may
 * live at a time: a second would take over the calls, and the first destructor to run would clear
 * it for both.
 */
#ifndef KELTO_DEBUGTEST_SUPPORT_H
#define KELTO_DEBUGTEST_SUPPORT_H

// A recorder of the drawing calls the debug facilities hand to the platform.

#include <string>
#include <vector>

#include "kelto/independent/core/maths/kelto_matrix_3x3.h"
#include "kelto/independent/debugging/kelto_debugdraw_hooks.h"
#include "kelto/pc/core/kelto_pc_vectormaths.h"

// Installs itself as the drawing hooks for its lifetime.
class Kelto_DebugDrawRecorder
{
public:
    // What the vectors mean depends on sKind: "axis" keeps its size in xTo.x, "2d" has z set to 0,
    // and the depth switches leave both at zero.
    struct Call
    {
        std::string sKind;
        Kelto_Vector_3 xFrom;
        Kelto_Vector_3 xTo;
        u32 uARGB;
    };

    Kelto_DebugDrawRecorder()
    {
        Current() = this;
        // Static, so the table outlives the constructor that passes its address on.
        static const Kelto_DebugDrawHooks HOOKS = {&Line, &AlignedLine, &Axis, &Line2D, &DepthTest, &DepthWrite};
        Kelto_DebugDraw_SetHooks(&HOOKS);
    }
    ~Kelto_DebugDrawRecorder()
    {
        Kelto_DebugDraw_SetHooks(nullptr);
        Current() = nullptr;
    }
    int Count(const char* szKind) const
    {
        int iCount = 0;
        // The whole kind must match, so "depthtest on" and "depthtest off" are counted apart.
        for (const Call& rxCall : m_axCalls)
            iCount += rxCall.sKind == szKind;
        return iCount;
    }

    std::vector<Call> m_axCalls;

private:
    static Kelto_DebugDrawRecorder*& Current()
    {
        static Kelto_DebugDrawRecorder* s_pxCurrent = nullptr;
        return s_pxCurrent;
    }
    static void Add(const char* szKind, const Kelto_Vector_3& a, const Kelto_Vector_3& b, u32 uARGB)
    {
        Current()->m_axCalls.push_back({szKind, a, b, uARGB});
    }
    static void Line(const Kelto_Vector_3& a, const Kelto_Vector_3& b, u32 uARGB) { Add("line", a, b, uARGB); }
    static void AlignedLine(const Kelto_AVector3& a, const Kelto_AVector3& b, u32 uARGB)
    {
        Add("aligned", Kelto_Vector_3(a.x, a.y, a.z), Kelto_Vector_3(b.x, b.y, b.z), uARGB);
    }
    static void Axis(const Kelto_Vector_3& p, const Kelto_Matrix_3x3&, f32 fSize, f32)
    {
        Add("axis", p, Kelto_Vector_3(fSize, 0.0f, 0.0f), 0);
    }
    static void Line2D(const Kelto_Vector_2& a, const Kelto_Vector_2& b, u32 uARGB)
    {
        Add("2d", Kelto_Vector_3(a.x, a.y, 0.0f), Kelto_Vector_3(b.x, b.y, 0.0f), uARGB);
    }
    static void DepthTest(bool b) { Add(b ? "depthtest on" : "depthtest off", Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Vector_3(0.0f, 0.0f, 0.0f), 0); }
    static void DepthWrite(bool b)
    {
        Add(b ? "depthwrite on" : "depthwrite off", Kelto_Vector_3(0.0f, 0.0f, 0.0f), Kelto_Vector_3(0.0f, 0.0f, 0.0f), 0);
    }
};

#endif
