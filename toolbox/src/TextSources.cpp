// Named text sources, kept in one process-wide map behind a mutex (host
// processes run on threads that pass one baton).
#include "toolbox/TextSources.h"

#include <map>
#include <mutex>

namespace tb {

namespace {
struct Sources {
    std::mutex mutex;
    std::map<std::string, TextSource, std::less<>> byName;
};
Sources& TheSources() {
    static Sources sources;
    return sources;
}
}  // namespace

void SetTextSource(std::string_view name, TextSource source) {
    Sources& s = TheSources();
    std::lock_guard lock(s.mutex);
    if (source)
        s.byName.insert_or_assign(std::string(name), std::move(source));
    else if (auto it = s.byName.find(name); it != s.byName.end())
        s.byName.erase(it);
}

std::string ReadTextSource(std::string_view name) {
    TextSource source;
    {
        Sources& s = TheSources();
        std::lock_guard lock(s.mutex);
        auto it = s.byName.find(name);
        if (it == s.byName.end()) return {};
        source = it->second;
    }
    return source();
}

}  // namespace tb
