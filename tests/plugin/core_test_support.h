// Shared fixtures of the core and client-library tests: a fake host entry
// that answers the services the core and the handlers call, a temporary
// resource file with string lists, and dbdouble's control functions.
#pragma once

#include <dlfcn.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dbdouble/DbDouble.h"
#include "kivo/HostAbi.h"
#include "plugin/core/LifeCycle.h"
#include "plugin/core/PluginContext.h"
#include "toolbox/Memory.h"
#include "toolbox/Resources.h"

namespace kivo::testsupport {

// ---- a fake host -------------------------------------------------------------------
// Answers GetVersion, GetInfo('real'), GetMethodNumber, CallMethod and
// EvaluateText, and records what it was asked.
struct FakeHost {
    // Entry stores this in Result2 as a 32-bit value, so the 16-bit number is widened with its
    // sign; 0x0600 stays positive.
    std::int16_t version = 0x0600;
    // Every GetInfo request gets this number, since Entry does not look at which item was asked
    // for.
    std::int16_t realSize = 10;
    bool infoFails = false;
    // A name absent from this map is answered with number 0, which the set-method commands take as
    // an unknown method.
    std::map<std::string, std::int16_t> methods;  // name -> number
    std::int32_t methodResult = 0;                // stored in record 0 as a real
    bool evaluationFails = false;
    double evaluationResult = 0;

    // One recorded CallMethod request, with its parameters turned into text so that a test can
    // compare the whole list at once.
    struct MethodCall {
        std::int16_t number;
        // The leading number is the kind of the value record. A long of 208 becomes "9:208", and
        // the string abc with a capacity of 255 becomes "24:255:abc".
        std::vector<std::string> params;  // "9:<long>" or "24:<max>:<text>"
    };
    // Service numbers in the order they arrived, already made positive; CountOf searches this
    // list.
    std::vector<int> services;
    std::vector<MethodCall> methodCalls;
    std::vector<std::string> evaluated;

    // Entry is a plain function without a user argument, so it finds its FakeHost through this one
    // process-wide pointer. Returning a reference lets a fixture assign and clear it. It has to be
    // set before the first host call, because Entry dereferences it unchecked.
    static FakeHost*& Current() {
        static FakeHost* current = nullptr;
        return current;
    }

    // The service number arrives negated, so a request with -n is recorded and dispatched as n.
    static void Entry(std::int32_t negatedService, std::uint8_t* block) {
        FakeHost& host = *Current();
        const int service = -negatedService;
        host.services.push_back(service);
        // Success is written first; the failing branches overwrite it later. A service without a
        // case below is therefore recorded and reported as successful.
        abi::Put16(block + abi::hb::Error, 0);
        switch (static_cast<abi::HostService>(service)) {
            case abi::HostService::GetVersion:
                abi::Put32(block + abi::hb::Result2, host.version);
                break;
            case abi::HostService::GetInfo:
                if (host.infoFails) abi::Put16(block + abi::hb::Error, 1);
                else abi::Put16(block + abi::hb::Integer, host.realSize);
                break;
            case abi::HostService::GetMethodNumber: {
                // The name is a Pascal string: its first byte is the length and the characters
                // follow without a terminator.
                const std::string name(reinterpret_cast<const char*>(block + abi::hb::Name + 1), block[abi::hb::Name]);
                const auto found = host.methods.find(name);
                abi::Put32(block + abi::hb::Result, found == host.methods.end() ? 0 : found->second);
                break;
            }
            case abi::HostService::CallMethod:
                host.AnswerMethodCall(block);
                break;
            case abi::HostService::EvaluateText:
                host.AnswerEvaluation(block);
                break;
            default:
                break;
        }
    }

    int CountOf(abi::HostService service) const {
        int n = 0;
        for (int s : services) n += s == static_cast<int>(service);
        return n;
    }

private:
    void AnswerMethodCall(std::uint8_t* block) {
        // Pointer holds a handle to an array of value records: record 0 takes the result and
        // records 1 to count hold the parameters.
        const tb::Handle records = abi::GetU32(block + abi::hb::Pointer);
        const int count = abi::Get32(block + abi::hb::Result2);
        // On input Result carries the method number and Result2 the number of parameters.
        MethodCall call{static_cast<std::int16_t>(abi::Get32(block + abi::hb::Result)), {}};
        // The lock lives until the function returns, because the result is written through the
        // same pointer after the parameters have been read.
        tb::HandleLock lock(records);
        std::uint8_t* bytes = lock.data();
        // Counting starts at 1 to skip the result record. With two parameters the records at one
        // and two times kHostValueSize are read.
        for (int i = 1; i <= count; ++i) {
            const std::uint8_t* record = bytes + i * abi::kHostValueSize;
            // The kind is one byte and is read as signed, so a negative kind would be recorded
            // with its minus sign.
            const int kind = static_cast<std::int8_t>(record[abi::hv::Kind]);
            if (kind == static_cast<int>(abi::ValueKind::String)) {
                const std::uint8_t* text = record + abi::hv::StringText;
                // text[0] is the length byte, so the recorded text ends at the actual length and
                // not at the capacity in StringMax.
                call.params.push_back("24:" + std::to_string(abi::Get16(record + abi::hv::StringMax)) + ":" +
                                      std::string(reinterpret_cast<const char*>(text + 1), text[0]));
            } else {
                call.params.push_back(std::to_string(kind) + ":" + std::to_string(abi::Get32(record + abi::hv::Payload)));
            }
        }
        methodCalls.push_back(call);
        // The caller chooses the result type by setting the kind of record 0 beforehand. Unless it
        // is Real, the record stays untouched and methodResult is not delivered.
        if (bytes[abi::hv::Kind] == static_cast<std::uint8_t>(abi::ValueKind::Real))
            abi::PutDouble(bytes + abi::hv::Payload, methodResult);
    }

    void AnswerEvaluation(std::uint8_t* block) {
        const tb::Handle text = abi::GetU32(block + abi::hb::Pointer);
        {
            // The handle holds bare characters with neither length byte nor terminator, so its
            // size gives the text length. The inner scope ends the lock before the result is
            // written.
            tb::HandleLock lock(text);
            evaluated.emplace_back(reinterpret_cast<const char*>(lock.data()), tb::GetHandleSize(text));
        }
        // The block has room only for a 32-bit reference to the result record, which must be
        // turned into a native pointer before use.
        auto* result = static_cast<std::uint8_t*>(tb::AddressFromRef(abi::GetU32(block + abi::hb::Result)));
        // The text has been recorded by now, so a failed evaluation still shows up in evaluated.
        if (evaluationFails || result == nullptr) {
            abi::Put16(block + abi::hb::Error, 1);
            return;
        }
        // Unlike CallMethod, the evaluation sets the kind itself, so the caller need not prepare
        // the record.
        result[abi::hv::Kind] = static_cast<std::uint8_t>(abi::ValueKind::Real);
        abi::PutDouble(result + abi::hv::Payload, evaluationResult);
    }
};

// ---- a temporary resource file ---------------------------------------------------------
// Created empty, opened for writing (so it is current) and removed afterwards.
class TestResourceFile {
public:
    TestResourceFile() {
        static int serial = 0;
        // The process id separates test programs running in parallel, and the serial separates
        // several files within one process.
        path_ = (std::filesystem::temp_directory_path() /
                 ("kivo-core-" + std::to_string(::getpid()) + "-" + std::to_string(++serial) + ".rsrc"))
                    .string();
        // A file left behind by an earlier process with the same id would otherwise get in the way
        // of creating a new one.
        std::filesystem::remove(path_);
        // EXPECT is used because the ASSERT macros contain a return statement, which a constructor
        // does not accept with a value.
        EXPECT_TRUE(tb::CreateResFile(path_)) << "cannot create the test resource file " << path_;
        ref_ = tb::OpenResFile(path_, tb::Permission::ReadWrite);
        EXPECT_NE(ref_, tb::kNoResFile) << "cannot open the test resource file " << path_;
    }
    ~TestResourceFile() {
        // The file is closed before it is removed, so the reference number never outlives the file
        // on disk.
        tb::CloseResFile(ref_);
        std::filesystem::remove(path_);
    }
    // A copy would close the same reference number and remove the same path a second time.
    TestResourceFile(const TestResourceFile&) = delete;
    TestResourceFile& operator=(const TestResourceFile&) = delete;

    void AddStringList(std::int16_t id, const std::vector<std::string>& items) {
        // AddResource takes no file argument and works on the current file, so this file is
        // selected again in case another was opened meanwhile.
        tb::UseResFile(ref_);
        const std::string bytes = tb::BuildStringList(items.data(), items.size());
        tb::AddResource(tb::kStringListType, id, bytes.data(), bytes.size());
    }
    void AddResource(tb::ResType type, std::int16_t id, const std::string& bytes) {
        // The bytes go in unchanged, and the same selection of the current file is needed as for
        // string lists.
        tb::UseResFile(ref_);
        tb::AddResource(type, id, bytes.data(), bytes.size());
    }
    tb::RefNum ref() const { return ref_; }

private:
    std::string path_;
    tb::RefNum ref_ = tb::kNoResFile;
};

// ---- dbdouble ---------------------------------------------------------------------------------
// The control functions of the dbdouble library the loader loads by name
// (the same file, so the same loaded library).
struct DbDouble {
    // Never closed, so the function pointers below stay valid until the process ends.
    void* library = nullptr;
    // Taking the types from the header's declarations makes a changed signature a compile error at
    // the callers. A pointer stays null when the library or the symbol is not found.
    decltype(&dbdouble_reset) reset = nullptr;
    decltype(&dbdouble_set_result) setResult = nullptr;
    decltype(&dbdouble_push_result) pushResult = nullptr;
    decltype(&dbdouble_set_text) setText = nullptr;
    decltype(&dbdouble_fail_nth) failNth = nullptr;
    decltype(&dbdouble_set_data) setData = nullptr;
    decltype(&dbdouble_calls) calls = nullptr;
    decltype(&dbdouble_call_count) callCount = nullptr;
    decltype(&dbdouble_raise_error) raiseError = nullptr;
    decltype(&dbdouble_raise_message) raiseMessage = nullptr;

    static inline const std::string kPath = std::string(KIVO_LIB_DIR) + "/libdbdouble.so";

    // The library is loaded on first use and shared by all tests of the process, so scripted
    // results survive from test to test until reset is called.
    static DbDouble& Get() {
        static DbDouble d = Load();
        return d;
    }
    // A DB-Library function of the double, to call as the client library would.
    template <class Fn>
    Fn Function(const char* name) const {
        // A missing name gives null, which the caller must check before calling.
        return reinterpret_cast<Fn>(::dlsym(library, name));
    }

private:
    static DbDouble Load() {
        DbDouble d;
        // With RTLD_LOCAL the symbols do not join the global scope, hence the lookups through this
        // handle.
        d.library = ::dlopen(kPath.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (d.library == nullptr) {
            // The failure is recorded but the object is still returned with null pointers, so
            // tests check reset before using it.
            ADD_FAILURE() << "cannot load " << kPath << ": " << ::dlerror();
            return d;
        }
        d.reset = Symbol<decltype(d.reset)>(d.library, "dbdouble_reset");
        d.setResult = Symbol<decltype(d.setResult)>(d.library, "dbdouble_set_result");
        d.pushResult = Symbol<decltype(d.pushResult)>(d.library, "dbdouble_push_result");
        d.setText = Symbol<decltype(d.setText)>(d.library, "dbdouble_set_text");
        d.failNth = Symbol<decltype(d.failNth)>(d.library, "dbdouble_fail_nth");
        d.setData = Symbol<decltype(d.setData)>(d.library, "dbdouble_set_data");
        d.calls = Symbol<decltype(d.calls)>(d.library, "dbdouble_calls");
        d.callCount = Symbol<decltype(d.callCount)>(d.library, "dbdouble_call_count");
        d.raiseError = Symbol<decltype(d.raiseError)>(d.library, "dbdouble_raise_error");
        d.raiseMessage = Symbol<decltype(d.raiseMessage)>(d.library, "dbdouble_raise_message");
        return d;
    }
    template <class Fn>
    static Fn Symbol(void* library, const char* name) {
        return reinterpret_cast<Fn>(::dlsym(library, name));
    }
};

// The client library files of a test: dbdouble and four files every system has.
inline std::vector<std::string> DoubleLibraryFiles() {
    return {DbDouble::kPath, "libc.so.6", "libm.so.6", "libdl.so.2", "libpthread.so.0"};
}

// The string lists the core reads: messages ("message 1001"...), severity
// names ("severity 1"..."severity 12"), the variable prefix and the library files.
inline void AddCoreStringLists(TestResourceFile& file, const std::vector<std::string>& libraryFiles) {
    std::vector<std::string> messages;
    // Item numbers start at 1, so message n is item n - 1000: 1047 is item 47 of the 73.
    for (int n = 1001; n <= 1073; ++n) messages.push_back("message " + std::to_string(n));
    file.AddStringList(13264, messages);
    std::vector<std::string> severities;
    for (int s = 1; s <= 12; ++s) severities.push_back("severity " + std::to_string(s));
    file.AddStringList(13265, severities);
    file.AddStringList(13268, {"vp1"});
    file.AddStringList(13269, libraryFiles);
}

// Sets or unsets SYBASE for the lifetime of the object.
class ScopedSybase {
public:
    explicit ScopedSybase(const char* value) {
        // The value is copied at once, because a later setenv or unsetenv may invalidate the
        // pointer getenv returned. hadOld_ tells an empty variable from an unset one.
        if (const char* old = std::getenv("SYBASE")) old_ = old, hadOld_ = true;
        if (value) ::setenv("SYBASE", value, 1);
        else ::unsetenv("SYBASE");
    }
    ~ScopedSybase() {
        if (hadOld_) ::setenv("SYBASE", old_.c_str(), 1);
        else ::unsetenv("SYBASE");
    }

private:
    std::string old_;
    bool hadOld_ = false;
};

// Shuts the process-wide context down when needed and makes it new.
inline void ResetCurrentContext() {
    PluginContext& context = CurrentContext();
    // Shutdown has to come before the assignment, which overwrites the fields that shutdown works
    // from.
    if (context.state != PluginState::Uninitialised) ShutdownPlugin(context);
    context = PluginContext{};
}

}  // namespace kivo::testsupport
