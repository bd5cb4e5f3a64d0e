// Printing alerts on the terminal: the error alert and the server message
// alert by their parameters, any other alert by the texts of its template.
#include "AlertPrinter.h"

#include "RunningCommand.h"

#include <cstdio>
#include <cstdint>

#include "toolbox/Alerts.h"
#include "toolbox/Resources.h"
#include "toolbox/Text.h"

namespace kivohost {
namespace {

constexpr std::int16_t kErrorAlert = 13267;    // ^0 number, ^1 severity name, ^2 system error, ^3 text
constexpr std::int16_t kMessageAlert = 13268;  // ^0 number, ^1 severity name, ^2 text
constexpr std::int16_t kSeverityNames = 13265; // item n names severity n
constexpr std::int16_t kHighestNamedSeverity = 12;

// "9 (Communication error)" for a severity shown by its name; the text as it
// is when it is no name of the list (a severity above 12 comes as a number).
std::string Level(const std::string& severity) {
    for (std::int16_t n = 1; n <= kHighestNamedSeverity; ++n)
        if (!severity.empty() && tb::GetIndString(kSeverityNames, n) == severity)
            return std::to_string(n) + " (" + tb::MacRomanToUtf8(severity) + ")";
    return tb::MacRomanToUtf8(severity);
}

bool NoSystemError(const std::string& oserr) { return oserr.empty() || oserr == "0" || oserr == "-1"; }

}  // namespace

std::string AlertLine(const tb::RecordedAlert& alert, std::string_view command) {
    const auto& p = alert.params;
    std::string line = "kivohost: ";
    if (!command.empty()) line += std::string(command) + ": ";
    if (alert.id == kErrorAlert) {
        line += "Msg " + p[0] + ", Level " + Level(p[1]);
        if (!NoSystemError(p[2])) line += ", system error " + p[2];
        line += ": " + tb::MacRomanToUtf8(p[3]);
    } else if (alert.id == kMessageAlert) {
        line += "Msg " + p[0] + ", Level " + Level(p[1]) + ": " + tb::MacRomanToUtf8(p[2]);
    } else {
        line += "alert " + std::to_string(alert.id) + ": " + tb::MacRomanToUtf8(tb::AlertText(alert));
    }
    return line;
}

void PrintAlerts(bool on) {
    if (!on) {
        tb::SetAlertObserver({});
        return;
    }
    tb::SetAlertObserver([](const tb::RecordedAlert& alert) {
        const RunningCommand* command = RunningCommand::Current();
        const std::string line = AlertLine(alert, command != nullptr ? command->name : std::string_view{});
        std::fflush(stdout);  // the terminal shows the two streams in the order they were written
        std::fprintf(stderr, "%s\n", line.c_str());
    });
}

}  // namespace kivohost
