/*
 * Creates and destroys the dialog that a DialogTest case drives, and waits for its worker by
 * pumping events. The shared gate is opened both before the dialog is built and before it is
 * destroyed, so a worker held there can go on.
 */
#include "GuiTestSupport.h"

#include "platform/AdapterPort.h"
#include "support/TestPort.h"

namespace fennick::test {

PortGate& portGate() {
    static PortGate gate;
    return gate;
}

void DialogTest::SetUp() {
    // SetUp() runs for each test, but the virtual port is registered once per process.
    static bool registered = false;
    if (!registered) {
        registered = true;
        AdapterPort::registerVirtualPort(kGatePortName, [] {
            portGate().wait();
            return std::make_unique<TestPort>();
        });
    }
    portGate().release();
    dialog_ = new FennickDialog(nullptr);
    dialog_->confirmErase = [this](const wxString& question) {
        eraseQuestions_.push_back(question);
        return answerErase_;
    };
    dialog_->Show();
    pumpUntil([] { return true; }, 0);
}

void DialogTest::TearDown() {
    portGate().release();
    if (dialog_ != nullptr) {
        dialog_->Destroy();
        // Destroy() only schedules a top-level window for deletion; the idle pass carries it out.
        wxTheApp->ProcessIdle();
        dialog_ = nullptr;
    }
}

void DialogTest::waitIdle(int timeoutMs) {
    // A timeout returns from this helper only: the flush is skipped, but the calling test goes on.
    ASSERT_TRUE(
        pumpUntil([this] { return !dialog_->worker().isBusy() && dialog_->logManager().drained(); },
                  timeoutMs))
        << "the worker did not finish";
    dialog_->logManager().flush();
}

void DialogTest::showPage(int vendor, int method) {
    c().controlPage->SetSelection(vendor);
    if (vendor > 0) {
        c().methodBooks[vendor]->SetSelection(method);
    }
    pumpUntil([] { return true; }, 0);
}

}  // namespace fennick::test
