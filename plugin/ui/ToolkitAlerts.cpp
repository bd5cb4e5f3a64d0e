// Information and question alerts.
#include "plugin/ui/ToolkitAlerts.h"

#include "plugin/ui/DialogToolkit.h"
#include "toolbox/Alerts.h"
#include "toolbox/Resources.h"

namespace kivo {

namespace {
constexpr std::int16_t kFirstButton = 1;
}

void ShowMessageAlert(std::int16_t message) {
    CentreAlert(kAlertInformation);
    tb::ParamText(tb::GetIndString(kStrInformationTexts, message), "", "", "");
    tb::NoteAlert(kAlertInformation);
}

bool AskConfirmation(std::int16_t message) {
    CentreAlert(kAlertQuestion);
    tb::ParamText(tb::GetIndString(kStrQuestions, message), "", "", "");
    return tb::CautionAlert(kAlertQuestion) == kFirstButton;
}

}  // namespace kivo
