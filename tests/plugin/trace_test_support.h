// Support of the trace tests: a command's arguments laid out as the host
// passes them, and a fixture base that keeps the built resource file open
// for a suite and registers one login record with a connection on a fake
// dbproc.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "kivo/HostAbi.h"
#include "plugin/core/CommandCall.h"
#include "plugin/core/ConnectionRegistry.h"
#include "plugin/core/HandleRecords.h"
#include "plugin/core/PluginContext.h"
#include "toolbox/Resources.h"
#include "toolbox/Text.h"

namespace kivo::tracetest {

// Arguments as the host passes them: one host-value slot per argument, the
// pointer block ending with a null pointer, as a short block would. The
// setters return the derived type so that its own setters chain after them.
template <class Derived>
class ArgumentSlots {
public:
    Derived& Handle(tb::Handle h) { abi::Put32(Slot(), h); return static_cast<Derived&>(*this); }
    Derived& String(std::string_view s) { tb::SetPStr(Slot(), s); return static_cast<Derived&>(*this); }

    void* const* block() const { return pointers_.data(); }
    ArgumentPointers first() const {
        ArgumentPointers args{};
        for (std::size_t i = 0; i < args.size() && i < pointers_.size(); ++i) args[i] = pointers_[i];
        return args;
    }

protected:
    std::uint8_t* Slot() {
        storage_.emplace_back();
        pointers_.insert(pointers_.end() - 1, storage_.back().data());
        return storage_.back().data();
    }

private:
    std::deque<std::array<std::uint8_t, abi::kHostValueSize>> storage_;
    std::vector<void*> pointers_{nullptr};
};

// The built resource file, open while a suite runs, and a registered
// connection (login_, connection_) in context_.
class TraceFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        resources_ = tb::OpenResFile(KIVO_LIB_DIR "/kivohost.rsrc", tb::Permission::Read);
    }
    static void TearDownTestSuite() {
        if (resources_ != tb::kNoResFile) tb::CloseResFile(resources_);
    }

    // Makes the resource file current; a fatal failure when it is missing.
    void UseResources() {
        ASSERT_NE(resources_, tb::kNoResFile) << "the built resource file " KIVO_LIB_DIR "/kivohost.rsrc is needed";
        tb::UseResFile(resources_);
    }

    // A registry holding one login record and one connection on fakeDbproc_.
    void RegisterFakeConnection() {
        context_.hostVersion = 0x0700;
        context_.connectionRegistry = NewConnectionRegistry();
        login_ = NewRecordBlock<LoginRecord>();
        {
            RecordLock<LoginRecord> record(login_);
            record->signature = kLoginSignature;
        }
        connection_ = NewRecordBlock<ProcRecord>();
        {
            RecordLock<ProcRecord> record(connection_);
            record->signature = kProcSignature;
            record->dbproc = reinterpret_cast<DBPROCESS*>(&fakeDbproc_);
        }
        ASSERT_TRUE(RegisterConnection(context_, connection_, login_));
    }

    void DisposeFakeConnection() {
        tb::DisposeHandle(connection_);
        tb::DisposeHandle(login_);
        tb::DisposeHandle(context_.connectionRegistry);
    }

    static inline tb::RefNum resources_ = tb::kNoResFile;
    int fakeDbproc_ = 0;
    PluginContext context_;
    tb::Handle login_ = tb::kNullHandle;
    tb::Handle connection_ = tb::kNullHandle;
};

}  // namespace kivo::tracetest
