// The debug window's place between runs: window template 13257 "Debug
// window" in the settings file, written when the host stops the window's
// process and used at the next opening when it lies on the screen.
#pragma once

namespace kivo {

struct PluginContext;
struct TraceState;

// Replaces template 13257 of the settings file by a copy of template 13256
// whose rectangle is the window's content rectangle on the screen. Nothing
// is saved when there is no settings file.
void SaveDebugWindowPlace(PluginContext& context, const TraceState& trace);

}  // namespace kivo
