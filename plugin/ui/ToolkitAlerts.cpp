// Information and question alerts.
#include "plugin/ui/ToolkitAlerts.h"

#include <string>

#include "plugin/ui/DialogToolkit.h"
#include "toolbox/Alerts.h"
#include "toolbox/Files.h"
#include "toolbox/Resources.h"

namespace kivo {

namespace {
constexpr std::int16_t kFirstButton = 1;
constexpr std::int16_t kStrFileErrors = 13275;

// File system errors and the item of list 13275 that says what each means.
struct FileErrorItem {
    std::int32_t error;
    std::int16_t item;
};
constexpr FileErrorItem kFileErrorItems[] = {
    {tb::fnfErr, 1}, {tb::wrPermErr, 2}, {tb::dskFulErr, 3}, {tb::ioErr, 4}, {tb::tmfoErr, 5},
};
constexpr std::int16_t kOtherFileError = 6;

std::string FileErrorText(std::int32_t error) {
    for (const FileErrorItem& e : kFileErrorItems)
        if (e.error == error) return tb::GetIndString(kStrFileErrors, e.item);
    return tb::GetIndString(kStrFileErrors, kOtherFileError);
}

// `text` with ^1..^3 replaced by the details.
std::string WithDetails(const std::string& text, const std::array<std::string, 3>& details) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '^' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '3') {
            out += details[static_cast<std::size_t>(text[++i] - '1')];
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

void ShowMessageAlert(std::int16_t message) { ShowMessageAlert(message, {}); }

void ShowMessageAlert(std::int16_t message, const std::array<std::string, 3>& details) {
    CentreAlert(kAlertInformation);
    tb::ParamText(WithDetails(tb::GetIndString(kStrInformationTexts, message), details), "", "", "");
    tb::NoteAlert(kAlertInformation);
}
void ReportFileError(std::int16_t message, const std::string& path, std::int32_t error) {
    ShowMessageAlert(message, {path, FileErrorText(error), std::to_string(error)});
}

bool AskConfirmation(std::int16_t message) {
    CentreAlert(kAlertQuestion);
    tb::ParamText(tb::GetIndString(kStrQuestions, message), "", "", "");
    return tb::CautionAlert(kAlertQuestion) == kFirstButton;
}

}  // namespace kivo
