#ifndef TALMOR_ROTATINGCAMERAANALYSER_H
#define TALMOR_ROTATINGCAMERAANALYSER_H

// Before a camera swings round a point, samples the arc it would travel and keeps the stretches
// where it sees the point, is seen from it and can move on to the next sample. One analysis at a
// time: its ranges stay until Clear.

#include <vector>

#include "kelto/independent/core/kelto_types.h"
#include "kelto/independent/core/maths/kelto_vector.h"

class Talmor_RotatingCameraAnalyser
{
public:
    static constexpr f32 fANGLE_STEP = 0.05f;
    static constexpr f32 fSWEEP_RADIUS = 0.08f;
    static constexpr u32 uMAX_RECORDED_SAMPLES = 200;
    // A wider arc is reported and analysed only this far: sampling costs four world queries a step.
    static constexpr u32 uMAX_SAMPLES = 1000;

    // Angles are the unsigned progress along the arc, so fStartAngle <= fEndAngle.
    struct ClearRange
    {
        f32 fStartAngle = 0.0f;
        f32 fEndAngle = 0.0f;
        f32 fStartDistance = 0.0f;
        f32 fEndDistance = 0.0f;
        // One more than the range's samples.
        u32 uCount = 0;
    };
    struct Sample
    {
        Kelto_Vector_3 xPosition{0.0f, 0.0f, 0.0f};
        Kelto_Vector_3 xNext{0.0f, 0.0f, 0.0f};
        bool bSightOutBlocked = false;
        bool bSightBackBlocked = false;
        bool bSweepOutBlocked = false;
        bool bSweepBackBlocked = false;
        bool bRangeOpened = false;
        bool bRangeClosed = false;
    };
    enum Direction : u32
    {
        DIRECTION_NONE = 0,
        DIRECTION_POSITIVE = 1,
        DIRECTION_NEGATIVE = 2,
    };

    // Both senses as asked, appended to what the lists hold, then the direction chosen.
    static void Analyse(const Kelto_Vector_3& xCentre, const Kelto_Vector_3& xOffset, f32 fAngle, f32 fStartDistance,
                        f32 fEndDistance, u32 uIgnoreGuid, bool bPositive, bool bNegative);
    static void AnalyseArc(const Kelto_Vector_3& xCentre, const Kelto_Vector_3& xOffset, f32 fSignedAngle,
                           f32 fStartDistance, f32 fEndDistance, u32 uIgnoreGuid);
    // The sense with more clear samples; a tie is decided by the global generator.
    static void ChooseDirection();
    // The widest range of the chosen sense; null without one.
    static const ClearRange* GetLargestRange();
    static void Clear();
    static void DebugRender();

    static const std::vector<ClearRange>& GetRanges(bool bPositive);
    static Direction GetChosenDirection();
    static const std::vector<Sample>& GetRecordedSamples();
    // Samples of the last arc, recorded or not.
    static u32 GetNumSamplesAnalysed();
};

#endif
