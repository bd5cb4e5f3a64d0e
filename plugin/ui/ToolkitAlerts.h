// The toolkit's two alerts: an information text the user dismisses
// (alert 13257, texts in list 13258) and a question answered yes or no
// (alert 13258, texts in list 13259), both centred on the screen.
#pragma once

#include <cstdint>
#include <string_view>

namespace kivo {

inline constexpr std::int16_t kAlertInformation = 13257;
inline constexpr std::int16_t kAlertQuestion = 13258;
inline constexpr std::int16_t kStrInformationTexts = 13258;
inline constexpr std::int16_t kStrQuestions = 13259;

// Item `message` of list 13258 in alert 13257.
void ShowMessageAlert(std::int16_t message);

// The same, with "^1" and "^2" of the item's text replaced by `first` and
// `second` (a file's name and the system's error, say).
void ShowMessageAlert(std::int16_t message, std::string_view first, std::string_view second);

// Item `message` of list 13259 in alert 13258; true when answered with button 1.
bool AskConfirmation(std::int16_t message);

}  // namespace kivo
