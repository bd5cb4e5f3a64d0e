// Toolbox clipboard (the scrap): text in the host character set. The window
// driver shares it with the desktop's clipboard.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "toolbox/Memory.h"
#include "toolbox/Resources.h"

namespace tb {

inline constexpr ResType kScrapTextType = FourCC("TEXT");

void ZeroScrap();
// Puts `length` bytes of `type` (only 'TEXT' is kept); 0 or an error code.
std::int32_t PutScrap(std::int32_t length, ResType type, const void* source);
// Replaces the handle's contents by the scrap's text; its length, or a negative error (noTypeErr) when none.
std::int32_t GetScrap(Handle destination, ResType type, std::int32_t* offset);
inline constexpr std::int32_t noTypeErr = -102;

// Line ends at the desktop's boundary: the scrap keeps carriage returns,
// the desktop's clipboard and selections hold line feeds.
std::string ScrapToDesktop(std::string_view scrap);      // CR -> LF
std::string ScrapFromDesktop(std::string_view desktop);  // CR LF and LF -> CR

std::string GetScrapText();
void PutScrapText(std::string_view text);

}  // namespace tb
