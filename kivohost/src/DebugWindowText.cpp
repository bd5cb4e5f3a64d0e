// host.trace() reads the debug window's text here: the plug-in publishes it
// as a toolbox text source while the window exists.
#include "DebugWindowText.h"

#include "toolbox/Text.h"
#include "toolbox/TextSources.h"

namespace kivohost {

std::string DebugWindowText() {
    return tb::MacRomanToUtf8(tb::ReadTextSource(tb::kDebugWindowTextSource));
}

}  // namespace kivohost
