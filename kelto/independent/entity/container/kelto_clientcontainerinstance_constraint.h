#ifndef KELTO_CLIENTCONTAINERINSTANCE_CONSTRAINT_H
#define KELTO_CLIENTCONTAINERINSTANCE_CONSTRAINT_H

// The constraint parts: a physics constraint joining the dynamic bodies of two meshes of the
// container, or of one mesh to the world. Only the server drives physics, so only there is a
// physics constraint made; its bodies are bound once the whole tree is placed (a 0-second timer)
// and re-bound whenever the tree is placed again.

#include "kelto/independent/entity/container/kelto_clientcontainerinstance.h"

class Kelto_Physics_Constraint;
class Kelto_Physics_Constraint_OneBody;
class Kelto_Physics_Constraint_TwoBody;

class Kelto_ClientContainerInstance_Constraint : public Kelto_ClientContainerInstance
{
public:
    static constexpr u32 uSETUP_TIMER_HASH = 0x7D70446Du;
    // The bodies and parameters have been handed to the physics constraint once.
    static constexpr u32 uFLAG_SET_UP = 0x10000u;

    ~Kelto_ClientContainerInstance_Constraint() override;

    void DebugDisplay(u32 uColour, Kelto_Vector_2& rxPosition) override;
    void UpdateTransform(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation) override;
    void OnTimerExpired(u32 uContextHash) override;
    void SetFloatParam(f32 fHealth) override { m_fHealth = fHealth; }

    // Binds the kind's bodies: the first time all are found the frame is set at the transform and
    // the parameters handed over; before that, and after it, the bodies found are only re-bound.
    void SetupConstraint(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation);
    virtual Kelto_Physics_Constraint* GetPhysicsConstraint() const = 0;

    // -1 without a physics constraint or once it broke, else its remaining strength.
    f32 GetConstraintHealth() const;
    s32 GetConstraintHandle() const { return m_iConstraintHandle; }
    f32 GetHealth() const { return m_fHealth; }

    // The handles of the dynamic bodies of the registered meshes whose animation timer key is the
    // hash, in increasing unique-ID order: the last and the first found; -1 for none.
    void FindBodies(u32 uBodyHash, s32& riLast, s32& riFirst) const;
    // The same over the meshes of a tree's interface.
    static void FindBodies(Kelto_ContainerInterface_ClientInstance& rxInterface, u32 uBodyHash, s32& riLast, s32& riFirst);

protected:
    // On the server the kind's physics constraint is made here, by the kind's maker.
    Kelto_ClientContainerInstance_Constraint(const Kelto_Container* pxDefinition,
                                             Kelto_ContainerInterface_ClientInstance* pxInterface,
                                             Kelto_ClientContainerInstance* pxParent, s32 (*pfnCreatePhysics)());

    // The handles of the bodies a kind binds; a kind of one body uses only the first.
    struct Bodies
    {
        s32 iFirst = -1;
        s32 iSecond = -1;
        bool bAllFound = false;
    };
    // False when the definition is not of the kind: nothing is bound then.
    virtual bool FindKindBodies(Bodies& rxBodies) const = 0;
    virtual void RebindBodies(const Bodies& xBodies) = 0;
    virtual void BindFirstTime(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation,
                               const Bodies& xBodies) = 0;

    // The definition's parameters onto the physics constraint, with the health as its strength;
    // a negative health leaves it broken, with no strength.
    void ApplyParameters(Kelto_Physics_Constraint& rxConstraint) const;
    void DestroyPhysicsConstraint();

    s32 m_iConstraintHandle = -1;
    f32 m_fHealth = 0.0f;
};

class Kelto_ClientContainerInstance_TwoBodyConstraint : public Kelto_ClientContainerInstance_Constraint
{
public:
    Kelto_ClientContainerInstance_TwoBodyConstraint(const Kelto_Container* pxDefinition,
                                                    Kelto_ContainerInterface_ClientInstance* pxInterface,
                                                    Kelto_ClientContainerInstance* pxParent);

    static Kelto_ClientContainerInstance* Create(const Kelto_Container* pxDefinition,
                                                 Kelto_ContainerInterface_ClientInstance* pxInterface,
                                                 Kelto_ClientContainerInstance* pxParent)
    {
        return new Kelto_ClientContainerInstance_TwoBodyConstraint(pxDefinition, pxInterface, pxParent);
    }
    Kelto_Physics_Constraint* GetPhysicsConstraint() const override;
    Kelto_Physics_Constraint_TwoBody* GetTwoBodyConstraint() const;

protected:
    bool FindKindBodies(Bodies& rxBodies) const override;
    void RebindBodies(const Bodies& xBodies) override;
    void BindFirstTime(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation,
                       const Bodies& xBodies) override;
};

class Kelto_ClientContainerInstance_OneBodyConstraint : public Kelto_ClientContainerInstance_Constraint
{
public:
    Kelto_ClientContainerInstance_OneBodyConstraint(const Kelto_Container* pxDefinition,
                                                    Kelto_ContainerInterface_ClientInstance* pxInterface,
                                                    Kelto_ClientContainerInstance* pxParent);

    static Kelto_ClientContainerInstance* Create(const Kelto_Container* pxDefinition,
                                                 Kelto_ContainerInterface_ClientInstance* pxInterface,
                                                 Kelto_ClientContainerInstance* pxParent)
    {
        return new Kelto_ClientContainerInstance_OneBodyConstraint(pxDefinition, pxInterface, pxParent);
    }
    Kelto_Physics_Constraint* GetPhysicsConstraint() const override;
    Kelto_Physics_Constraint_OneBody* GetOneBodyConstraint() const;

protected:
    bool FindKindBodies(Bodies& rxBodies) const override;
    void RebindBodies(const Bodies& xBodies) override;
    void BindFirstTime(const Kelto_Vector_3& xPosition, const Kelto_Matrix_3x3& xOrientation,
                       const Bodies& xBodies) override;
};

#endif
