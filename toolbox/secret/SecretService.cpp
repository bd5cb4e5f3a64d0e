// The password store calls on libsecret, in a library of their own so that
// libsecret, GLib and D-Bus are mapped only by a program that uses them.
#include "SecretService.h"

#include <libsecret/secret.h>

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

// A GError owner; any error means the store did not do what was asked.
struct ErrorOwner {
    GError* error = nullptr;
    ~ErrorOwner() {
        if (error != nullptr) g_error_free(error);
    }
};

int Store(const char* server, const char* user, const char* label, const char* password) {
    ErrorOwner e;
    const gboolean stored = secret_password_store_sync(PasswordSchema(), SECRET_COLLECTION_DEFAULT, label, password,
                                                       nullptr, &e.error, "server", server, "user", user, nullptr);
    return stored && e.error == nullptr ? kSecretDone : kSecretUnavailable;
}

int LookUp(const char* server, const char* user, void (*take)(void*, const char*), void* context) {
    ErrorOwner e;
    gchar* found =
        secret_password_lookup_sync(PasswordSchema(), nullptr, &e.error, "server", server, "user", user, nullptr);
    if (e.error != nullptr) return kSecretUnavailable;
    if (found == nullptr) return kSecretNotFound;
    take(context, found);
    secret_password_free(found);  // wipes the store's copy
    return kSecretDone;
}

int Remove(const char* server, const char* user) {
    ErrorOwner e;
    const gboolean removed =
        secret_password_clear_sync(PasswordSchema(), nullptr, &e.error, "server", server, "user", user, nullptr);
    if (e.error != nullptr) return kSecretUnavailable;
    return removed ? kSecretDone : kSecretNotFound;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const KivoSecretService* KivoSecretServiceEntries() {
    static const KivoSecretService entries = {&Store, &LookUp, &Remove};
    return &entries;
}
