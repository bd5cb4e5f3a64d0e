// Shared pieces of the dialog tests on the headless driver: a resource file
// compiled from source for the test, the built host resource file, and a
// scripted person whose handlers drive each modal dialog as it opens.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "ResourceCompiler.h"
#include "ResourceFormat.h"
#include "toolbox/Resources.h"
#include "toolbox/Ui.h"

namespace kivo::uitest {

// A resource file compiled from `source`, opened for the length of a test.
class SourceResourceFile {
public:
    explicit SourceResourceFile(const std::string& source) {
        tb::rescomp::ResourceCompiler compiler;
        EXPECT_TRUE(compiler.AddSource("test.r", source)) << compiler.error();
        path_ = (std::filesystem::temp_directory_path() / ("kivo-ui-test-" + std::to_string(::getpid()) + ".rsrc")).string();
        std::ofstream(path_, std::ios::binary) << tb::detail::SerializeResources(compiler.entries());
        ref_ = tb::OpenResFile(path_, tb::Permission::Read);
        EXPECT_NE(ref_, tb::kNoResFile);
    }
    ~SourceResourceFile() {
        tb::CloseResFile(ref_);
        std::filesystem::remove(path_);
    }
    SourceResourceFile(const SourceResourceFile&) = delete;
    SourceResourceFile& operator=(const SourceResourceFile&) = delete;

private:
    std::string path_;
    tb::RefNum ref_ = tb::kNoResFile;
};

// The built host resource file (dialogs, alerts, menus and their texts).
class HostResourceFile {
public:
    HostResourceFile() : ref_(tb::OpenResFile(KIVO_LIB_DIR "/kivohost.rsrc", tb::Permission::Read)) {
        EXPECT_NE(ref_, tb::kNoResFile) << "the built resource file " KIVO_LIB_DIR "/kivohost.rsrc is needed";
    }
    ~HostResourceFile() { tb::CloseResFile(ref_); }
    HostResourceFile(const HostResourceFile&) = delete;
    HostResourceFile& operator=(const HostResourceFile&) = delete;

private:
    tb::RefNum ref_;
};

// The person at the screen: each modal dialog (or alert) that asks for a
// step gets the next handler, which queues its actions; without one the
// dialog is cancelled.
class ScriptedPerson : public tb::ui::ScriptHost {
public:
    using Handler = std::function<void(tb::DialogPtr)>;
    ScriptedPerson() { tb::ui::SetScriptHost(this); }
    ~ScriptedPerson() override {
        tb::ui::SetScriptHost(nullptr);
        tb::ui::Reset();
    }
    void Then(Handler handler) { handlers_.push_back(std::move(handler)); }
    std::size_t unused() const { return handlers_.size(); }

    tb::ui::StepResult DialogStep(tb::DialogPtr dialog, bool) override {
        if (handlers_.empty()) return tb::ui::StepResult::Cancel;
        Handler handler = std::move(handlers_.front());
        handlers_.pop_front();
        handler(dialog);
        return tb::ui::StepResult::Queued;
    }
    void DialogClosed(tb::DialogPtr) override {}

private:
    std::deque<Handler> handlers_;
};

}  // namespace kivo::uitest
