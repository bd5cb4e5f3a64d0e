// Saving the debug window's place in the settings file.
#include "plugin/ui/DebugWindowPlace.h"

#include <string>
#include <string_view>

#include "plugin/ui/SettingsFile.h"
#include "plugin/ui/TraceState.h"
#include "toolbox/Resources.h"
#include "toolbox/Windows.h"

namespace kivo {

namespace {

constexpr tb::ResType kWindowTemplateType = tb::FourCC("WIND");
constexpr std::string_view kSavedTemplateName = "Debug window";

}  // namespace

void SaveDebugWindowPlace(PluginContext& context, const TraceState& trace) {
    const tb::WindowPtr window = trace.screen.window;
    if (window == nullptr) return;
    SettingsFile settings(context);
    if (!settings.isOpen()) return;
    if (tb::Get1Resource(kWindowTemplateType, kDebugWindowSavedTemplate) != tb::kNullHandle)
        tb::RemoveResource(kWindowTemplateType, kDebugWindowSavedTemplate);
    tb::WindowTemplate place;
    if (!tb::GetWindowTemplate(kDebugWindowTemplate, &place)) return;
    place.bounds = tb::GetWindowContentRect(window);
    const std::string bytes = tb::EncodeWindowTemplate(place);
    tb::AddResource(kWindowTemplateType, kDebugWindowSavedTemplate, bytes.data(), bytes.size(), kSavedTemplateName);
    settings.Write();
}

}  // namespace kivo
