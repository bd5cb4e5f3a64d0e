// The toolkit's two alerts: an information text the user dismisses
// (alert 13257, texts in list 13258) and a question answered yes or no
// (alert 13258, texts in list 13259), both centred on the screen.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace kivo {

inline constexpr std::int16_t kAlertInformation = 13257;
inline constexpr std::int16_t kAlertQuestion = 13258;
inline constexpr std::int16_t kStrInformationTexts = 13258;
inline constexpr std::int16_t kStrQuestions = 13259;

// Item `message` of list 13258 in alert 13257.
void ShowMessageAlert(std::int16_t message);

// The same with ^1, ^2 and ^3 of the item's text replaced by `details`
// (a text that names a file and an error, say).
void ShowMessageAlert(std::int16_t message, const std::array<std::string, 3>& details);

// Information text 3: the link document at ^1 could not be saved; 5: the
// debug log at ^1 could not be written, so logging stopped.
inline constexpr std::int16_t kMessageDocumentNotSaved = 3;
inline constexpr std::int16_t kMessageLogNotWritten = 5;

// Item `message` with the file at `path` (^1), what the file system's
// `error` means (^2, from list 13275) and its code (^3).
void ReportFileError(std::int16_t message, const std::string& path, std::int32_t error);

// Item `message` of list 13259 in alert 13258; true when answered with button 1.
bool AskConfirmation(std::int16_t message);

}  // namespace kivo
