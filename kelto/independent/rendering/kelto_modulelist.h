#ifndef KELTO_MODULELIST_H
#define KELTO_MODULELIST_H

// The render side of a level's environment modules: one record per module of the current
// environment, owning the module's collision mesh until the next level reset.

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Kelto_CollisionMesh;
class Kelto_Env;

class Kelto_Module
{
public:
    Kelto_Module() = default;
    ~Kelto_Module();
    Kelto_Module(const Kelto_Module&) = delete;
    Kelto_Module& operator=(const Kelto_Module&) = delete;

    u32 m_uValue = 0;
    // Owned.
    Kelto_CollisionMesh* m_pxCollisionMesh = nullptr;
    Kelto_Vector_3 m_xFirstVector = Kelto_Vector_3(0.0f, 0.0f, 0.0f);
    Kelto_Vector_3 m_xSecondVector = Kelto_Vector_3(0.0f, 0.0f, 0.0f);

    // The engine's life-cycle steps of the module system.
    static void Initialise() {}
    static void Reset();
    static void Shutdown();
};

class Kelto_ModuleList
{
public:
    Kelto_ModuleList() = default;
    ~Kelto_ModuleList();
    Kelto_ModuleList(const Kelto_ModuleList&) = delete;
    Kelto_ModuleList& operator=(const Kelto_ModuleList&) = delete;

    void Create(const Kelto_Env& xEnvironment);
    void Clear();
    // Null (after a report) for an index outside the list.
    Kelto_Module* GetModule(s32 iModuleIndex);
    const Kelto_Module* GetModule(s32 iModuleIndex) const;
    s32 GetNumberOfModules() const { return m_iNumberOfModules; }
    bool IsCreated() const { return m_bCreated; }

    static Kelto_ModuleList& Get();

private:
    Kelto_Module* m_pxModules = nullptr;
    s32 m_iNumberOfModules = 0;
    bool m_bCreated = false;
};

#endif
