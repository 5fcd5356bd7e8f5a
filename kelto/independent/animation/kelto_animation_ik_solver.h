#ifndef KELTO_ANIMATION_IK_SOLVER_H
#define KELTO_ANIMATION_IK_SOLVER_H

// What an animation asks of the inverse-kinematics solver its owner points it at: to bend the
// finished pose once per change of the controller tree.

class Kelto_Animation;
class Kelto_Hierarchy_Tween;

class Kelto_Animation_IK_Solver
{
public:
    virtual ~Kelto_Animation_IK_Solver() {}
    virtual void Solve(Kelto_Animation& rxAnimation, Kelto_Hierarchy_Tween& rxPose) = 0;
};

#endif
