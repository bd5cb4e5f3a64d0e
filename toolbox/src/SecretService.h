// The entries of the secret store service library (libkivotoolbox_secret),
// which alone links libsecret; the toolbox loads it at the first secret call.
// Texts are UTF-8. Each entry answers one of kSecret*.
#pragma once

extern "C" {

enum { kSecretDone = 0, kSecretNotFound = 1, kSecretUnavailable = 2 };

struct KivoSecretService {
    int (*store)(const char* server, const char* user, const char* label, const char* password);
    // A found password goes to `take` before the store's copy is wiped.
    int (*lookUp)(const char* server, const char* user, void (*take)(void* context, const char* password),
                  void* context);
    int (*remove)(const char* server, const char* user);
};

// The service library's one exported entry.
const KivoSecretService* KivoSecretServiceEntries();
}

#define KIVO_SECRET_SERVICE_LIBRARY "libkivotoolbox_secret.so"
#define KIVO_SECRET_SERVICE_ENTRY "KivoSecretServiceEntries"
