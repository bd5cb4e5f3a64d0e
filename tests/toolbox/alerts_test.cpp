// Recorded alerts, their answers, debugger messages and the port.
#include <gtest/gtest.h>

#include <cstdlib>

#include "toolbox/Alerts.h"

namespace {

class AlertsTest : public ::testing::Test {
protected:
    void SetUp() override { tb::ClearRecordedAlerts(); }
    void TearDown() override {
        tb::SetAlertAnswerer(nullptr);
        tb::ClearRecordedAlerts();
    }
};

TEST_F(AlertsTest, AlertsAreRecordedWithTheirParameters) {
    tb::ParamText("login failed", "SYBASE", "", "4");
    EXPECT_EQ(tb::StopAlert(13300), 1) << "unanswered alerts take the first button";
    tb::ParamText("a", "b", "c", "d");
    EXPECT_EQ(tb::NoteAlert(13301), 1);
    const auto alerts = tb::RecordedAlerts();
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0].id, 13300);
    EXPECT_EQ(alerts[0].params, (std::array<std::string, 4>{"login failed", "SYBASE", "", "4"}));
    EXPECT_EQ(alerts[1].params[3], "d");
    tb::ClearRecordedAlerts();
    EXPECT_TRUE(tb::RecordedAlerts().empty());
}

TEST_F(AlertsTest, AnAnswererChoosesTheItem) {
    tb::SetAlertAnswerer([](const tb::RecordedAlert& alert) -> std::int16_t { return alert.id == 7 ? 2 : 3; });
    EXPECT_EQ(tb::CautionAlert(7), 2);
    EXPECT_EQ(tb::Alert(8), 3);
    EXPECT_EQ(tb::RecordedAlerts().size(), 2u) << "answered alerts are recorded too";
}

TEST_F(AlertsTest, DebuggerMessagesAndPort) {
    const auto before = tb::DebuggerMessages().size();
    const std::uint8_t text[] = {19, ' ', 'B', 'y', 't', 'e', 'S', 'a', 'w', 'p', 'p', 'i', 'n', 'g', ' ', 'e', 'r', 'r', 'o', 'r'};
    tb::DebugStr(text);
    const auto messages = tb::DebuggerMessages();
    ASSERT_EQ(messages.size(), before + 1);
    EXPECT_EQ(messages.back(), " ByteSawpping error");
    int port = 0;
    tb::SetPort(&port);
    EXPECT_EQ(tb::GetPort(), &port);
    tb::SetPort(nullptr);
    tb::Delay(0);
    tb::SysBeep(1);
}

}  // namespace
