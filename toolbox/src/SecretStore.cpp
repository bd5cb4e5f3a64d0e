// The protected password storage on libsecret. Each call runs on a worker
// thread of its own while the caller waits at most the timeout: libsecret's
// calls block on D-Bus, and a locked keyring's unlock prompt or a bus that
// never answers would otherwise hang the dialog that asked.
#include "toolbox/Secrets.h"

#include <libsecret/secret.h>
#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "toolbox/Text.h"

namespace tb {

namespace {

// The schema of the stored passwords: `secret-tool lookup server S user U`
// finds them.
const SecretSchema* PasswordSchema() {
    static const SecretSchema schema = {
        "org.kivopack.Password",
        SECRET_SCHEMA_NONE,
        {
            {"server", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"user", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
    };
    return &schema;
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
    if (gTimedOut.load() || !SessionBusExists()) return {};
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

// A GError owner; any error means the store did not do what was asked.
struct ErrorOwner {
    GError* error = nullptr;
    ~ErrorOwner() {
        if (error != nullptr) g_error_free(error);
    }
};

Outcome Store(const std::string& server, const std::string& user, const std::string& password) {
    ErrorOwner e;
    const std::string label = "KivoPack password of " + user + " on " + server;
    const gboolean stored = secret_password_store_sync(PasswordSchema(), SECRET_COLLECTION_DEFAULT, label.c_str(),
                                                       password.c_str(), nullptr, &e.error, "server", server.c_str(),
                                                       "user", user.c_str(), nullptr);
    return {stored && e.error == nullptr ? SecretResult::Done : SecretResult::Unavailable, {}};
}

Outcome LookUp(const std::string& server, const std::string& user) {
    ErrorOwner e;
    gchar* found = secret_password_lookup_sync(PasswordSchema(), nullptr, &e.error, "server", server.c_str(), "user",
                                               user.c_str(), nullptr);
    if (e.error != nullptr) return {};
    if (found == nullptr) return {SecretResult::NotFound, {}};
    Outcome outcome{SecretResult::Done, found};
    secret_password_free(found);  // wipes the store's copy
    return outcome;
}

Outcome Remove(const std::string& server, const std::string& user) {
    ErrorOwner e;
    const gboolean removed = secret_password_clear_sync(PasswordSchema(), nullptr, &e.error, "server", server.c_str(),
                                                        "user", user.c_str(), nullptr);
    if (e.error != nullptr) return {};
    return {removed ? SecretResult::Done : SecretResult::NotFound, {}};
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
