// Information and question alerts.
#include "plugin/ui/ToolkitAlerts.h"

#include <string>

#include "plugin/ui/DialogToolkit.h"
#include "toolbox/Alerts.h"
#include "toolbox/Resources.h"

namespace kivo {

namespace {
constexpr std::int16_t kFirstButton = 1;

// `text` with "^1" and "^2" replaced by `first` and `second`, in one pass
// (a file name holding "^2" stays as it is).
std::string ReplaceMarks(std::string_view text, std::string_view first, std::string_view second) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '^' && i + 1 < text.size() && (text[i + 1] == '1' || text[i + 1] == '2')) {
            out += text[++i] == '1' ? first : second;
            continue;
        }
        out += text[i];
    }
    return out;
}

void ShowInformation(const std::string& text) {
    CentreAlert(kAlertInformation);
    tb::ParamText(text, "", "", "");
    tb::NoteAlert(kAlertInformation);
}
}  // namespace

void ShowMessageAlert(std::int16_t message) { ShowInformation(tb::GetIndString(kStrInformationTexts, message)); }

void ShowMessageAlert(std::int16_t message, std::string_view first, std::string_view second) {
    const std::string text = tb::GetIndString(kStrInformationTexts, message);
    ShowInformation(ReplaceMarks(text, first, second));
}

bool AskConfirmation(std::int16_t message) {
    CentreAlert(kAlertQuestion);
    tb::ParamText(tb::GetIndString(kStrQuestions, message), "", "", "");
    return tb::CautionAlert(kAlertQuestion) == kFirstButton;
}

}  // namespace kivo
