#ifndef KELTO_ENV_SYSTEM_H
#define KELTO_ENV_SYSTEM_H

// The level's environments (the static world, split into modules) by the hash
// ID of their names, and the current one. The environment chunk creates the
// environment named in its file and fills its modules; start positions and
// player spawning read the current environment.

#include "kelto/independent/collections/deprecated/kelto_templatetree.h"
#include "kelto/independent/core/kelto_string.h"
#include "kelto/independent/core/maths/kelto_matrix_3x3.h"

struct Kelto_Env_Module
{
    u32 m_uRegion;
    u32 m_uRequiredRegionsMask;
    u32 m_uValue;
};

struct Kelto_Env_StartPosition
{
    Kelto_Vector_3 m_xPosition = Kelto_Vector_3(0.0f, -0.2f, 0.0f);
    Kelto_Matrix_3x3 m_xOrientation = Kelto_Maths::IdentityMatrix3x3;
    u32 m_uValue = 0;
};

class Kelto_Env
{
public:
    static const u32 MAX_MODULES = 32767;
    // A level places a handful of players; a table this large only comes from damaged data.
    static const u32 MAX_START_POSITIONS = 0x10000;

    Kelto_Env();
    ~Kelto_Env();
    Kelto_Env(const Kelto_Env&) = delete;
    Kelto_Env& operator=(const Kelto_Env&) = delete;

    const Kelto_String& GetName() const { return m_xName; }
    void SetName(const char* szName) { m_xName = szName; }

    // Replaces the module records (at most MAX_MODULES; more are refused) and marks the environment valid.
    bool CreateModules(u32 uNumberOfModules);
    u32 GetNumberOfModules() const { return m_uNumberOfModules; }
    Kelto_Env_Module* GetModules() const { return m_pxModules; }
    void SetStartPositions(u32 uCount, const Kelto_Env_StartPosition* pxPositions);
    // Replaces the table by uCount default entries; false (the table unchanged) above
    // MAX_START_POSITIONS.
    bool ResizeStartPositions(u32 uCount);
    // Null past the table.
    Kelto_Env_StartPosition* GetStartPosition(u32 uIndex)
    {
        return uIndex < m_uNumberOfStartPositions ? &m_pxStartPositions[uIndex] : nullptr;
    }
    u32 GetNumberOfStartPositions() const { return m_uNumberOfStartPositions; }
    const Kelto_Env_StartPosition* GetStartPositions() const { return m_pxStartPositions; }
    bool IsValid() const { return m_bValid; }

    void ClearWorkingValues() { m_auWorkingValues[0] = m_auWorkingValues[1] = 0; }
    u32 GetWorkingValue(u32 uIndex) const { return m_auWorkingValues[uIndex & 1]; }
    void SetWorkingValue(u32 uIndex, u32 uValue) { m_auWorkingValues[uIndex & 1] = uValue; }

private:
    Kelto_String m_xName;
    u32 m_uNumberOfModules;
    Kelto_Env_Module* m_pxModules;
    u32 m_uNumberOfStartPositions;
    Kelto_Env_StartPosition* m_pxStartPositions;
    bool m_bValid;
    u32 m_auWorkingValues[2];
};

class Kelto_Env_System
{
public:
    typedef Kelto_TemplateTree<u32, Kelto_Env> Tree;

    static void Initialise();
    static void Reset();
    static void Shutdown();

    static Kelto_Env* Find(u32 uHashID);
    // A name that exists already is reported and answered with the existing environment.
    static Kelto_Env* Create(const char* szName);
    static Kelto_Env* GetOrCreate(const char* szName);
    static bool Remove(u32 uHashID);
    static void ClearCurrentWorkingValues();

    static void SetCurrent(Kelto_Env* pxEnv) { s_pxCurrent = pxEnv; }
    static Kelto_Env* GetCurrent() { return s_pxCurrent; }
    static Tree& GetTree();

private:
    static void Empty();

    static Kelto_Env* s_pxCurrent;
};

#endif
