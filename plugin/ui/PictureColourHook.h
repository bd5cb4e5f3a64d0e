// The picture colour hook of every dialog: a picture's magenta pixels take
// the system's button-face colour, so pictures drawn for a grey dialog
// background blend into whatever colour the platform gives dialogs.
#pragma once

#include "toolbox/Dialogs.h"

namespace kivo {

// 32-bit pictures: every pixel 0x00FF00FF. Indexed pictures (any depth but
// 16): the first colour-table entry that is magenta (red and blue 0xFFFF,
// green 0), each 8-bit component c becoming c * 257.
void PictureColourHook(tb::DialogPtr dialog, tb::PixelMap& pixels);

}  // namespace kivo
