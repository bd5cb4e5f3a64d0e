// The protected password storage on libsecret, through the service library
// loaded at the first call. Each call runs on a worker thread of its own
// while the caller waits at most the timeout: libsecret's calls block on
// D-Bus, and a locked keyring's unlock prompt or a bus that never answers
// would otherwise hang the dialog that asked.
#include "toolbox/Secrets.h"

#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "SecretService.h"
#include "toolbox/Companions.h"
#include "toolbox/Text.h"

namespace tb {

namespace {

// The service library, loaded at the first call; nullptr when it cannot be
// loaded (every call is then Unavailable).
const KivoSecretService* Service() {
    static const KivoSecretService* const service = [] () -> const KivoSecretService* {
        std::string error;
        auto* entry = reinterpret_cast<const KivoSecretService* (*)()>(
            CompanionEntry(KIVO_SECRET_SERVICE_LIBRARY, KIVO_SECRET_SERVICE_ENTRY, error));
        return entry != nullptr ? entry() : nullptr;
    }();
    return service;
}

std::atomic<std::int64_t> gTimeoutMs{kDefaultSecretTimeout.count()};
std::atomic<bool> gTimedOut{false};  // a call ran out of time: the store is unavailable from then on

// Whether a session bus can be found without launching one. GDBus falls back
// to "dbus-launch --autolaunch" when neither the address variable nor the
// per-user bus socket exists; that may start a bus on the display or wait.
bool SessionBusExists() {
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address != nullptr && *address != '\0') return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0') return false;
    struct stat info {};
    const std::string socket = std::string(runtime) + "/bus";
    return ::stat(socket.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

struct Outcome {
    SecretResult result = SecretResult::Unavailable;
    std::string password;  // UTF-8
};

// What the worker and the waiting caller share; the worker keeps it alive
// when the caller has stopped waiting.
struct Job {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    Outcome outcome;
};

// Runs `work` on a worker thread and waits for it at most the timeout.
Outcome RunBounded(std::function<Outcome()> work) {
    if (gTimedOut.load() || !SessionBusExists() || Service() == nullptr) return {};
    auto job = std::make_shared<Job>();
    std::thread([job, work = std::move(work)] {
        Outcome outcome = work();
        std::lock_guard lock(job->mutex);
        job->outcome = std::move(outcome);
        job->done = true;
        job->finished.notify_all();
    }).detach();
    std::unique_lock lock(job->mutex);
    if (!job->finished.wait_for(lock, std::chrono::milliseconds(gTimeoutMs.load()), [&] { return job->done; })) {
        gTimedOut.store(true);
        return {};
    }
    return std::move(job->outcome);
}

SecretResult ResultOf(int answer) {
    switch (answer) {
        case kSecretDone: return SecretResult::Done;
        case kSecretNotFound: return SecretResult::NotFound;
        default: return SecretResult::Unavailable;
    }
}

Outcome Store(const std::string& server, const std::string& user, const std::string& password) {
    const std::string label = "KivoPack password of " + user + " on " + server;
    return {ResultOf(Service()->store(server.c_str(), user.c_str(), label.c_str(), password.c_str())), {}};
}

Outcome LookUp(const std::string& server, const std::string& user) {
    Outcome outcome;
    auto take = [](void* context, const char* password) { static_cast<Outcome*>(context)->password = password; };
    outcome.result = ResultOf(Service()->lookUp(server.c_str(), user.c_str(), take, &outcome));
    if (outcome.result != SecretResult::Done) outcome.password.clear();
    return outcome;
}

Outcome Remove(const std::string& server, const std::string& user) {
    return {ResultOf(Service()->remove(server.c_str(), user.c_str())), {}};
}

}  // namespace

SecretResult StorePassword(std::string_view server, std::string_view user, std::string_view password) {
    return RunBounded([s = MacRomanToUtf8(server), u = MacRomanToUtf8(user), p = MacRomanToUtf8(password)] {
               return Store(s, u, p);
           })
        .result;
}

SecretLookup LookUpPassword(std::string_view server, std::string_view user) {
    Outcome outcome = RunBounded([s = MacRomanToUtf8(server), u = MacRomanToUtf8(user)] { return LookUp(s, u); });
    return {outcome.result, Utf8ToMacRoman(outcome.password)};
}

SecretResult RemovePassword(std::string_view server, std::string_view user) {
    return RunBounded([s = MacRomanToUtf8(server), u = MacRomanToUtf8(user)] { return Remove(s, u); }).result;
}

namespace testing {
void SetSecretTimeout(std::chrono::milliseconds timeout) { gTimeoutMs.store(timeout.count()); }
void ResetSecretStore() { gTimedOut.store(false); }
}  // namespace testing

}  // namespace tb
