// A scripted stand-in for tdslite's SQL engine, for protocol tests that must
// not depend on SQL behaviour: a batch is a list of commands, one per line
// (see FakeEngine.cpp for the list), each producing a fixed pattern of
// ResultSink events. The one account is "sa" with the password "secret".
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>
#include <string>

#include "Engine.h"

namespace tdslite::testing {

inline constexpr char kFakeUser[] = "sa";
inline constexpr char kFakePassword[] = "secret";

class FakeServer final : public Server {
public:
    bool authenticate(std::string_view user, std::string_view password) override;
    std::unique_ptr<Session> openSession(std::string_view user, std::string_view appName,
                                         std::string_view hostName) override;
    std::string serverName() const override { return "FAKE"; }

    std::atomic<int> sessionsClosed{0};
    std::atomic<int> nextSpid{10};

    // The data of the last writetext.
    std::string lastBulkData() const;
    void setLastBulkData(std::string data);

private:
    mutable std::mutex mutex_;
    std::string lastBulkData_;
};

// The row format of "rows N": int, varchar(40), float, datetime, money.
std::vector<Column> BenchColumns();
std::vector<Value> BenchRow(std::int64_t i);

}  // namespace tdslite::testing
