// BHV_DECLARE_OPERATIONS(): the declarations of the five operations every behaviour class
// overrides (BHV_Behaviour: IsStartMessage, IsStopMessage, ProcessMessage, Handle, Interrupt),
// written once so that each behaviour's header declares them alike. Placed in the class's public
// section, with no semicolon after it; the class's .cpp file defines the five.
//
//     #include "bhv_operations.h"
//     class BHV_Vessel_A_Stop : public BHV_ActionBehaviour
//     {
//     public:
//         BHV_DECLARE_OPERATIONS()
//         ...
//     };
#pragma once

#include "bhv_behaviour.h"
#include "os_types.h"

class NOD_Message;

#define BHV_DECLARE_OPERATIONS()                                                \
    s32 IsStartMessage(const NOD_Message* _message) override;                   \
    s32 IsStopMessage(const NOD_Message* _message) override;                    \
    NOD_Message* ProcessMessage(NOD_Message* _message, s32* _handled) override; \
    s32 Handle() override;                                                      \
    void Interrupt() override;
