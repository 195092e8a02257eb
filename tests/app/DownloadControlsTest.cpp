#include "ui/DownloadControls.h"

#include <thread>

#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/filedlg.h>
#include <wx/filename.h>

#include "GuiTestSupport.h"
#include "jobs/DownloadJob.h"
#include "jobs/MethodTable.h"
#include "link/BufferMode.h"
#include "link/RomTypes.h"
#include "support/ScratchFile.h"
#include "ui/FileSelection.h"

namespace fennick::test {
namespace {

using DownloadControlsTest = DialogTest;

// DOWNLOAD turns the page shown into the worker's job values.
TEST_F(DownloadControlsTest, DownloadPostsTheJobValuesOfThePageShown) {
    struct Case {
        int vendor;
        int page;
        int xsvfMode;
        int spiType;
        int epcsType;
        int method;
        int mode;
        int romType;
        const char* vendorText;
        const char* methodText;
    };
    const Case cases[] = {
        {1, 0, 0, 4, 1, 0, 0, kNoRom, "XILINX", "XSVF Player"},
        {1, 0, 1, 4, 1, 0, 1, kNoRom, "XILINX", "XSVF Player"},
        // The XSVF mode of another page does not leak into SPI's values; the methods with one
        // way of running have mode 0 (their protocol letter is their row's).
        {1, 1, 1, 4, 1, 1, 0, 4, "XILINX", "SPI Direct"},
        {1, 1, 0, 6, 1, 1, 0, 6, "XILINX", "SPI Direct"},
        {1, 2, 0, 4, 1, 2, 0, kNoRom, "XILINX", "Slave Serial"},
        {2, 0, 0, 4, 1, 3, 0, kNoRom, "ALTERA", "JRunner"},
        {2, 1, 0, 4, 2, 4, 0, 102, "ALTERA", "SRunner"},
        {2, 1, 0, 4, 0, 4, 0, 100, "ALTERA", "SRunner"},
        {2, 2, 0, 4, 1, 5, 0, kNoRom, "ALTERA", "MicroBlaster"},
        {3, 0, 0, 4, 1, 6, 0, kNoRom, "LATTICE", "ispVME ( JTAG / ISC 1532 )"},
    };
    c().openPortName->SetValue("/dev/ttyACM9");
    for (const Case& k : cases) {
        SCOPED_TRACE(k.methodText);
        showPage(k.vendor, k.page);
        c().xsvfDownloadMode->SetSelection(k.xsvfMode);
        c().xilinxSpiType->SetSelection(k.spiType);
        c().alteraConfDevice->SetSelection(k.epcsType);
        const std::string file = std::string("/nonexistent/file-") + std::to_string(k.method);
        c().methods[k.method].fileName->SetValue(file);
        c().logWindow->Clear();

        click(c().download);
        ASSERT_NE(dialog_->worker().lastJob(), nullptr);
        EXPECT_EQ(dialog_->worker().lastJob()->kind, JobKind::Download);
        const JobRequest& posted = *dialog_->worker().lastJob();
        EXPECT_EQ(static_cast<int>(posted.method), k.method);
        EXPECT_EQ(posted.mode, k.mode);
        EXPECT_EQ(posted.rom.code(), k.romType);
        EXPECT_EQ(posted.vendorText, k.vendorText);
        EXPECT_EQ(posted.methodText, k.methodText);
        EXPECT_EQ(posted.fileName, file);
        EXPECT_EQ(posted.portName(), "/dev/ttyACM9");
        waitIdle();
        EXPECT_NE(logText().Find(wxString::FromUTF8(std::string(" Start download. [") +
                                                    k.vendorText + ":" + k.methodText + "]\n")),
                  wxNOT_FOUND)
            << logText();
        EXPECT_NE(logText().Find(" File not found:" + file + "\n"), wxNOT_FOUND);
        EXPECT_TRUE(logText().EndsWith(" ERROR:-1\n")) << logText();
        EXPECT_TRUE(c().methods[k.method].info->GetValue().EndsWith(file + " is not found.\n\n"));
        EXPECT_FALSE(c().stop->IsShown());
    }
}

TEST_F(DownloadControlsTest, DownloadOnThePortPageDoesNothing) {
    click(c().download);
    waitIdle();
    EXPECT_EQ(dialog_->worker().lastPosted(), nullptr);
    EXPECT_TRUE(logText().IsEmpty());
}

// With an empty file field the information box shows the empty name's line.
TEST_F(DownloadControlsTest, EmptyFileNameIsNotFound) {
    showPage(1, 1);
    c().openPortName->SetValue("/dev/ttyACM9");
    click(c().download);
    waitIdle();
    EXPECT_EQ(c().methods[1].info->GetValue(), " is not found.\n\n");
    EXPECT_NE(logText().Find(" File not found:\n"), wxNOT_FOUND) << logText();
}

// While the worker is busy (a port check held at the gate): no tab changes, no new
// command, no file dialog, no erase; About-style handlers are unaffected.
TEST_F(DownloadControlsTest, BusyWorkerRefusesPagesAndCommands) {
    showPage(1, 1);
    portGate().reset();
    c().portName->SetValue(kGatePortName);
    click(c().portCheck);
    ASSERT_TRUE(dialog_->worker().isBusy());

    c().controlPage->SetSelection(2);
    c().methodBooks[1]->SetSelection(2);
    pumpUntil([] { return true; }, 0);
    EXPECT_EQ(c().controlPage->GetSelection(), 1);
    EXPECT_EQ(c().methodBooks[1]->GetSelection(), 1);

    bool dialogShown = false;
    dialog_->fileSelection().showDialog = [&](wxFileDialog&, wxString&) {
        dialogShown = true;
        return false;
    };
    click(c().methods[1].select);
    click(c().download);
    click(c().xspiErase);
    click(c().refreshPortList);
    EXPECT_FALSE(dialogShown);
    ASSERT_NE(dialog_->worker().lastPosted(), nullptr);
    EXPECT_TRUE(std::holds_alternative<worker::CheckPort>(*dialog_->worker().lastPosted()));
    EXPECT_FALSE(c().stop->IsShown());

    portGate().release();
    waitIdle();
    EXPECT_TRUE(c().portGood->GetValue());
    // Idle again: the tabs move.
    c().controlPage->SetSelection(2);
    pumpUntil([] { return true; }, 0);
    EXPECT_EQ(c().controlPage->GetSelection(), 2);
    EXPECT_EQ(dialog_->logManager().infoBox()->GetName(), "ID_ALTERAJFINFO");
}

// STOP appears with a job and goes with it; a click sets the running job's stop flag.
TEST_F(DownloadControlsTest, StopShowsWhileAJobRunsAndStopsIt) {
    const ScratchFile file("design.mcs", std::string(":00000001FF\n"));
    showPage(1, 1);
    c().methods[1].fileName->SetValue(file.path());
    c().openPortName->SetValue(kGatePortName);
    portGate().reset();
    click(c().download);
    ASSERT_TRUE(pumpUntil([this] { return c().stop->IsShown(); }, 2000));
    EXPECT_TRUE(dialog_->worker().isBusy());
    // The job has started (a stop before its start is cleared by the start, as the job
    // runner does) and waits for its port.
    ASSERT_TRUE(pumpUntil([] { return portGate().holding(); }, 5000));
    click(c().stop);
    portGate().release();
    waitIdle();
    EXPECT_FALSE(c().stop->IsShown());
    EXPECT_EQ(dialog_->worker().lastResult().outcome, JobResult::Outcome::Stopped);
    EXPECT_FALSE(dialog_->worker().lastResult().succeeded());
    // The window says what the stop left behind, in amber.
    EXPECT_EQ(c().verdict->GetLabelText(), "STOPPED: flash partly written: erase or program again");
    EXPECT_EQ(c().verdict->GetForegroundColour(),
              DownloadControls::verdictColour(Verdict::Kind::Stopped));
}

// ERASE posts an erase of the page's ROM; the worker writes the line and runs the job.
TEST_F(DownloadControlsTest, EraseRunsTheEraseJobOfThePageRom) {
    struct Case {
        int vendor;
        int page;
        MethodId method;
        int mode;
        int romType;
        const char* line;
        const char* portName;
        const char* portLine;
    };
    const char* const portError = " Com-port error. Please select correct communication port.\n";
    const Case cases[] = {
        {1, 1, MethodId::SpiFlash, 0, 4, " Erase SPI FLASH ROM. [XILINX:SPI Direct]\n", "SIM",
         nullptr},
        {2, 1, MethodId::Epcs, 0, 100, " Erase EPCS FLASH ROM. [ALTERA:SRunner]\n", "SIM", nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.line);
        showPage(k.vendor, k.page);
        c().logWindow->Clear();
        c().openPortName->SetValue(k.portName);
        if (k.method == MethodId::Epcs) {
            c().alteraConfDevice->SetSelection(k.romType - 100);
        }
        eraseQuestions_.clear();
        click(k.method == MethodId::SpiFlash ? c().xspiErase : c().epcsErase);
        ASSERT_EQ(eraseQuestions_.size(), 1u);
        EXPECT_NE(eraseQuestions_[0].Find(toWx(RomType::fromCode(k.romType).name())), wxNOT_FOUND)
            << eraseQuestions_[0];
        ASSERT_NE(dialog_->worker().lastJob(), nullptr);
        EXPECT_EQ(dialog_->worker().lastJob()->kind, JobKind::Erase);
        EXPECT_EQ(dialog_->worker().lastJob()->method, k.method);
        EXPECT_EQ(dialog_->worker().lastJob()->mode, k.mode);
        EXPECT_EQ(dialog_->worker().lastJob()->rom.code(), k.romType);
        waitIdle();
        EXPECT_NE(logText().Find(k.line), wxNOT_FOUND) << logText();
        EXPECT_EQ(logText().Find(portError) != wxNOT_FOUND, k.portLine != nullptr) << logText();
        EXPECT_EQ(dialog_->worker().lastResult().succeeded(), k.portLine == nullptr) << logText();
        EXPECT_FALSE(c().stop->IsShown());
    }
}

// ERASE wipes a whole flash: answered no, nothing is posted, logged or sent.
TEST_F(DownloadControlsTest, EraseAnsweredNoSendsNothing) {
    const std::vector<std::pair<int, wxButton*>> pages = {{1, c().xspiErase}, {2, c().epcsErase}};
    c().openPortName->SetValue("SIM");
    answerErase_ = false;
    for (const auto& [vendor, erase] : pages) {
        showPage(vendor, 1);
        c().verdict->SetLabelText("OK: the last job");
        eraseQuestions_.clear();
        click(erase);
        EXPECT_EQ(eraseQuestions_.size(), 1u);
        EXPECT_EQ(dialog_->worker().lastPosted(), nullptr);
        EXPECT_FALSE(dialog_->worker().isBusy());
        EXPECT_FALSE(c().stop->IsShown());
        waitIdle();
        EXPECT_TRUE(logText().IsEmpty()) << logText();
    }
    // No job ran.
    EXPECT_EQ(dialog_->worker().lastResult().outcome, JobResult().outcome);
}

// The verdict line belongs to the last job: a new job or another page clears it.
TEST_F(DownloadControlsTest, TheVerdictIsClearedByANewJobOrAnotherPage) {
    c().openPortName->SetValue("SIM");
    showPage(1, 1);
    c().methods[1].fileName->SetValue("/nonexistent/design.mcs");
    click(c().download);
    waitIdle();
    ASSERT_TRUE(c().verdict->GetLabelText().StartsWith("FAILED")) << c().verdict->GetLabelText();

    showPage(1, 2);
    EXPECT_EQ(c().verdict->GetLabelText(), "");
    EXPECT_EQ(c().progress->GetValue(), 0);

    c().verdict->SetLabelText("OK: the last job");
    c().methods[2].fileName->SetValue("/nonexistent/design.bit");
    click(c().download);
    EXPECT_EQ(c().verdict->GetLabelText(), "");
    waitIdle();
}

// While a job runs, everything that would start another or change what it works with is
// disabled, the pages not shown included; STOP, Quit and About stay.
TEST_F(DownloadControlsTest, AJobDisablesTheStartersThePagesAndThePortControls) {
    const ScratchFile file("design.mcs", std::string(":00000001FF\n"));
    showPage(1, 1);
    const FennickDialog::MethodPage& spi = c().methods[1];
    spi.fileName->SetValue(file.path());
    c().openPortName->SetValue(kGatePortName);
    portGate().reset();
    click(c().download);
    ASSERT_TRUE(dialog_->worker().isBusy());
    const std::vector<wxWindow*> disabled = {
        c().download,        spi.erase,    spi.fileInfo,   spi.select,    spi.option,
        c().refreshPortList, c().portList, c().portName,   c().portCheck, c().portGood,
        c().portBad,         c().gang,     c().detectChain};
    for (wxWindow* control : disabled) {
        EXPECT_FALSE(control->IsEnabled()) << control->GetName();
    }
    // The pages not shown, in every notebook.
    EXPECT_FALSE(c().controlPage->GetPage(0)->IsEnabled());
    EXPECT_FALSE(c().controlPage->GetPage(2)->IsEnabled());
    EXPECT_FALSE(c().methodBooks[1]->GetPage(0)->IsEnabled());
    EXPECT_TRUE(c().methodBooks[1]->GetPage(1)->IsEnabled());
    // The job's own output stays readable, and STOP, Quit and About work.
    EXPECT_TRUE(spi.info->IsEnabled());
    EXPECT_TRUE(c().stop->IsShown());
    EXPECT_TRUE(c().stop->IsEnabled());
    EXPECT_TRUE(c().quit->IsEnabled());
    EXPECT_TRUE(c().about->IsEnabled());

    portGate().release();
    waitIdle();
    ASSERT_TRUE(pumpUntil([&] { return c().download->IsEnabled(); }, 5000));
    for (wxWindow* control : disabled) {
        if (control != c().detectChain) {
            EXPECT_TRUE(control->IsEnabled()) << control->GetName();
        }
    }
    EXPECT_TRUE(c().controlPage->GetPage(0)->IsEnabled());
    EXPECT_TRUE(c().methodBooks[1]->GetPage(0)->IsEnabled());
    // The gang list follows its box, as before the job.
    EXPECT_EQ(c().gangPorts->IsThisEnabled(), c().gang->GetValue());
}

// The file dialog opens in the folder of the page's file, showing that file.
TEST_F(DownloadControlsTest, TheFileDialogStartsInTheFolderOfThePageFile) {
    const ScratchFile file("design.xsvf", std::string("\x00"));
    wxString directory;
    wxString fileName;
    dialog_->fileSelection().showDialog = [&](wxFileDialog& fileDialog, wxString&) {
        directory = fileDialog.GetDirectory();
        fileName = fileDialog.GetFilename();
        return false;
    };
    showPage(1, 0);
    c().methods[0].fileName->SetValue(toWx(file.path()));
    click(c().methods[0].select);
    const wxFileName expected(toWx(file.path()));
    EXPECT_EQ(directory, expected.GetPath());
    EXPECT_EQ(fileName, expected.GetFullName());
}

TEST_F(DownloadControlsTest, FileButtonsUseTheSharedDialogWithThePageFilter) {
    std::vector<wxString> wildcards;
    wxFileDialog* seen = nullptr;
    bool confirm = true;
    dialog_->fileSelection().showDialog = [&](wxFileDialog& fileDialog, wxString& path) {
        wildcards.push_back(fileDialog.GetWildcard());
        seen = &fileDialog;
        path = "/tmp/chosen/design.file";
        return confirm;
    };
    showPage(2, 0);
    click(c().methods[3].select);
    EXPECT_EQ(c().methods[3].fileName->GetValue(), "/tmp/chosen/design.file");
    EXPECT_EQ(seen, &dialog_->fileDialog());

    // Cancelled: a typed path stays.
    confirm = false;
    c().methods[4].fileName->SetValue("typed by hand");
    click(c().methods[4].select);
    EXPECT_EQ(c().methods[4].fileName->GetValue(), "typed by hand");
    EXPECT_EQ(seen, &dialog_->fileDialog());

    for (int method = 0; method < 7; ++method) {
        click(c().methods[method].select);
    }
    ASSERT_EQ(wildcards.size(), 9u);
    EXPECT_EQ(wildcards[0], "CDF files (*.cdf)|*.cdf|All files (*.*)|*.*");
    EXPECT_EQ(wildcards[1],
              "Programmer files (*.pof,*.rpd,*.hexout,*.hex)|*.pof;*.rpd;*.hexout;*.hex|"
              "Programmer Object files (*.pof)|*.pof|Raw Programming Data files (*.rpd)|*.rpd|"
              "Hexadecimal files (*.hex,*.hexout)|*.hex;*.hexout|All files (*.*)|*.*");
    EXPECT_EQ(wildcards[2], "XSVF files (*.xsvf)|*.xsvf|All files (*.*)|*.*");
    EXPECT_EQ(wildcards[3], "PROM files (*.mcs)|*.mcs|All files (*.*)|*.*");
    EXPECT_EQ(wildcards[4], "Raw Binary files (*.bit)|*.bit|All files (*.*)|*.*");
    EXPECT_EQ(wildcards[7], "Raw Binary files (*.rbf)|*.rbf|All files (*.*)|*.*");
    EXPECT_EQ(wildcards[8], "VME files (*.vme)|*.vme|All files (*.*)|*.*");
}

// Closing while a job runs asks first; "no" keeps the window and the job, "yes" stops the
// job, waits for it and ends the worker.
TEST_F(DownloadControlsTest, ClosingWhileAJobRunsAsksAndWaits) {
    int asked = 0;
    bool answer = false;
    dialog_->confirmStopOnClose = [&] {
        ++asked;
        return answer;
    };
    portGate().reset();
    c().portName->SetValue(kGatePortName);
    click(c().portCheck);
    ASSERT_TRUE(dialog_->worker().isBusy());

    EXPECT_FALSE(dialog_->Close());
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(dialog_->worker().isBusy());
    // Escape asks the same question.
    wxKeyEvent escape(wxEVT_CHAR_HOOK);
    escape.m_keyCode = WXK_ESCAPE;
    escape.SetEventObject(dialog_);
    dialog_->GetEventHandler()->ProcessEvent(escape);
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(dialog_->worker().isBusy());
    EXPECT_TRUE(dialog_->IsShown());

    answer = true;
    std::thread opener([] {
        wxMilliSleep(50);
        portGate().release();
    });
    EXPECT_TRUE(dialog_->Close());
    opener.join();
    EXPECT_EQ(asked, 3);
    EXPECT_FALSE(dialog_->worker().isBusy());
    EXPECT_FALSE(dialog_->worker().IsRunning());
    // The check's result still reached the window before the worker ended.
    EXPECT_TRUE(c().portGood->GetValue());
}

TEST_F(DownloadControlsTest, ClosingAnIdleWindowDoesNotAsk) {
    int asked = 0;
    dialog_->confirmStopOnClose = [&] {
        ++asked;
        return true;
    };
    EXPECT_TRUE(dialog_->Close());
    EXPECT_EQ(asked, 0);
    EXPECT_FALSE(dialog_->worker().IsRunning());
}

}  // namespace
}  // namespace fennick::test

namespace fennick::test {
namespace {

// Before any good check there is no port: DOWNLOAD and ERASE are refused at once, with the
// reason in the status line; nothing is posted, so no job runs and nothing is logged.
TEST_F(DownloadControlsTest, DownloadAndEraseWithoutAPortAreRefusedAtOnce) {
    const ScratchFile file("design.rbf", std::string("\xFF\xFF\x6A\x01\x02\x03", 6));
    c().methods[static_cast<std::size_t>(methodIndex(MethodId::PassiveSerial))].fileName->SetValue(
        toWx(file.path()));
    struct Case {
        const char* what;
        int vendor;
        int page;
        wxButton* button;
    };
    const Case cases[] = {
        {"DOWNLOAD", 2, 2, c().download},
        {"ERASE on SPI Direct", 1, 1, c().xspiErase},
        {"ERASE on SRunner", 2, 1, c().epcsErase},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        showPage(k.vendor, k.page);
        c().logWindow->Clear();
        c().verdict->SetLabelText("OK: the last job");
        click(k.button);
        // Refused on the spot: nothing posted, the worker idle, the reason shown in red.
        EXPECT_EQ(dialog_->worker().lastPosted(), nullptr);
        EXPECT_FALSE(dialog_->worker().isBusy());
        EXPECT_FALSE(c().stop->IsShown());
        EXPECT_EQ(c().verdict->GetLabelText(), DownloadControls::kNoPortVerdict);
        EXPECT_EQ(c().verdict->GetForegroundColour(),
                  DownloadControls::verdictColour(Verdict::Kind::Failed));
        waitIdle();
        EXPECT_TRUE(logText().IsEmpty()) << logText();
        EXPECT_TRUE(c().download->IsEnabled());
    }
}

// A port that does not open ends the job there, as the command line does: the engine never
// runs against a closed port.
TEST_F(DownloadControlsTest, APortThatDoesNotOpenEndsTheJobBeforeTheEngine) {
    const ScratchFile file("design.rbf", std::string("\xFF\xFF\x6A\x01\x02\x03", 6));
    const FennickDialog::MethodPage& page =
        c().methods[static_cast<std::size_t>(methodIndex(MethodId::PassiveSerial))];
    page.fileName->SetValue(toWx(file.path()));
    showPage(2, 2);
    c().openPortName->SetValue("/nonexistent/ttyACM42");
    click(c().download);
    ASSERT_NE(dialog_->worker().lastJob(), nullptr);
    EXPECT_EQ(dialog_->worker().lastJob()->kind, JobKind::Download);
    waitIdle(60000);
    const wxString log = logText();
    EXPECT_NE(log.Find(" Com-port error. Please select correct communication port.\n"), wxNOT_FOUND)
        << log;
    // The file name line that precedes a job is never written, nor anything of the job.
    EXPECT_EQ(log.Find(toWx(" " + file.path() + "\n")), wxNOT_FOUND) << log;
    EXPECT_EQ(page.info->GetValue().Find("SIZE:"), wxNOT_FOUND);
    EXPECT_EQ(dialog_->worker().lastResult().outcome, JobResult::Outcome::PortError);
    EXPECT_EQ(c().verdict->GetLabelText(), "FAILED: the port did not open");
}

// While a command runs, every control that would start another is disabled; they come back
// when the worker is idle again.
TEST_F(DownloadControlsTest, ControlsThatStartACommandAreDisabledWhileOneRuns) {
    const std::vector<wxWindow*> starters = {c().download, c().refreshPortList, c().portCheck,
                                             c().portGood, c().portBad,         c().xspiErase,
                                             c().epcsErase};
    for (wxWindow* control : starters) {
        EXPECT_TRUE(control->IsEnabled()) << control->GetName();
    }
    portGate().reset();
    c().portName->SetValue(kGatePortName);
    click(c().portCheck);
    ASSERT_TRUE(dialog_->worker().isBusy());
    for (wxWindow* control : starters) {
        EXPECT_FALSE(control->IsEnabled()) << control->GetName();
    }
    // What starts no command stays as it was.
    EXPECT_TRUE(c().quit->IsEnabled());
    portGate().release();
    waitIdle();
    ASSERT_TRUE(pumpUntil([&] { return c().download->IsEnabled(); }, 5000));
    for (wxWindow* control : starters) {
        EXPECT_TRUE(control->IsEnabled()) << control->GetName();
    }
}

// "File Info" puts the file's description into the page's information box, with the
// ROM chosen on the page, and says whether the method takes the file.
TEST_F(DownloadControlsTest, FileInfoDescribesThePageFileWithThePageRom) {
    const FennickDialog::MethodPage& spi = c().methods[methodIndex(MethodId::SpiFlash)];
    const std::string example = std::string(FENNICK_SOURCE_DIR) + "/examples/xilinx_spi_flash.mcs";
    spi.fileName->SetValue(wxString::FromUTF8(example));
    spi.info->SetValue("the output of an earlier job\n");
    click(spi.fileInfo);
    // The worker reads the file; STOP is there meanwhile, and the box starts empty.
    ASSERT_NE(dialog_->worker().lastJob(), nullptr);
    EXPECT_EQ(dialog_->worker().lastJob()->kind, JobKind::Info);
    EXPECT_TRUE(c().stop->IsShown());
    waitIdle();
    EXPECT_FALSE(c().stop->IsShown());
    const std::string shown = spi.info->GetValue().utf8_string();
    EXPECT_EQ(shown.rfind("File: " + example + "\n", 0), 0u) << shown;
    EXPECT_NE(shown.find("Intel HEX: "), std::string::npos) << shown;
    EXPECT_NE(shown.find("ROM: M25P80 (1048576 bytes)\n"), std::string::npos) << shown;
    EXPECT_NE(shown.find("The method takes this file.\n"), std::string::npos) << shown;

    const FennickDialog::MethodPage& vme = c().methods[methodIndex(MethodId::Vme)];
    vme.fileName->SetValue("/nonexistent/design.vme");
    click(vme.fileInfo);
    waitIdle();
    EXPECT_NE(vme.info->GetValue().Find("Refused: file not found: /nonexistent/design.vme\n"),
              wxNOT_FOUND)
        << vme.info->GetValue();
}

}  // namespace
}  // namespace fennick::test
