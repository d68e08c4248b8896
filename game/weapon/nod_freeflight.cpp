// The flight of debris and shrapnel.
#include "nod_freeflight.h"

#include "nod_body.h"
#include "nod_message.h"
#include "sim_clock.h"

void NOD_FreeFlight::Attach(NOD_Body& _body, u32 _frictionFlags)
{
    // The state becomes the frame the body's CS drives.
    _body.GetCS().SetAttachedFrame(&state);
    state.flags = NOD_FREE_MOTION_FLAGS;
    state.regime = MOT_MotionState::REGIME_INCREMENTAL;
    // The friction flags are replaced rather than added to.
    friction.flags = _frictionFlags;
}

void NOD_FreeFlight::Enter(NOD_Body& _body)
{
    // Only a body father becomes the CS parent; otherwise the parent is left as it was.
    if (NOD_Body* father = NOD_Body::DynamicCast(_body.GetFather()))
        _body.GetCS().SetParent(&father->GetCS());
    const f32 now = SIM_GetSimulationClock().time;
    const MAT_Matrix34 frame = state.frame;
    _body.GetCS().SetTransform(now, frame);
    NOD_EnterSons(_body);
    // The life time is counted from here by IsOver.
    startTime = now;
}

void NOD_FreeFlight::Leave(NOD_Body& _body) { NOD_LeaveFrozen(_body); }

void NOD_FreeFlight::Step(NOD_Body& _body, const SIM_Clock& _clock)
{
    // The lift is rewritten as the acceleration every step, since friction and integration work
    // from it.
    state.translation[0].acceleration = lift.x;
    state.translation[1].acceleration = lift.y;
    state.translation[2].acceleration = lift.z;
    friction.Apply(_clock, state);
    state.Integrate(_clock, 1);
    // The sample is stored at the step's end.
    _body.GetCS().RecordStep(_clock.time + _clock.dt, state.frame, state.GetVelocity());
}

void NOD_LeaveFrozen(NOD_Body& _body)
{
    NOD_LeaveSons(_body);
    _body.GetAggregate().LeaveSimulation();
    _body.SetFlags(_body.GetFlags() & ~(u32)NOD_Node::FLAG_IN_SIMULATION);
    const f32 now = SIM_GetSimulationClock().time;
    // The frame is read from the body's own track at the current time, before SetTransform
    // rewrites it.
    const MAT_Matrix34 frame = *_body.GetCS().GetTrack().GetAt(now, nullptr);
    _body.GetCS().SetTransform(now, frame);
}
