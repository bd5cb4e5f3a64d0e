// Shared set-up of the user-interface tests: the test resource file opened
// (ui_test.r), the headless driver, and everything closed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "toolbox/Alerts.h"
#include "toolbox/Resources.h"
#include "toolbox/Ui.h"

class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        tb::ui::UseHeadlessDriver();
        file = tb::OpenResFile(UI_TEST_RESOURCES, tb::Permission::Read);
        ASSERT_NE(file, tb::kNoResFile) << "cannot open " << UI_TEST_RESOURCES;
    }
    void TearDown() override {
        tb::ui::SetScriptHost(nullptr);
        tb::ui::Reset();
        tb::CloseResFile(file);
        tb::ClearRecordedAlerts();
    }
    tb::RefNum file = tb::kNoResFile;
};

// A script host that runs a list of steps, one per time the modal loop asks.
class StepScript : public tb::ui::ScriptHost {
public:
    using Step = std::function<void(tb::DialogPtr)>;
    std::vector<Step> steps;
    std::size_t next = 0;
    int closed = 0;
    tb::ui::StepResult DialogStep(tb::DialogPtr dialog, bool) override {
        if (next >= steps.size()) return tb::ui::StepResult::Cancel;
        steps[next++](dialog);
        return tb::ui::StepResult::Queued;
    }
    void DialogClosed(tb::DialogPtr) override { ++closed; }
};
