#pragma once

#include <cstdint>

namespace base {
namespace platform {

/// SDL_InitSubSystem of the subsystems given (SDL_INIT_*), with SDL kept from the end signals: the main
/// loop catches them itself (catchEndSignals), where SDL would turn them into close requests, which ask
/// the person first. Every subsystem is started through here. False, with the error printed, on failure.
bool startSubsystem(uint32_t subsystems, const char* name);
/// The video subsystem started on a driver that shows no window, which SDL chose itself for want of a
/// display (none named in SDL_VIDEODRIVER)
bool noDisplay();

}
}
