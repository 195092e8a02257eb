/*
 * Builds the main window and joins it to the worker thread that runs the adapter's commands. The
 * controls are created in code and kept in c_; the port page, file selection and download helpers
 * are then made on top of the finished dialog. Commands leave through postCommand() or
 * startWorkerJob(), and reports come back through methods that hand their window updates to
 * log_.post(). While a command runs, its controls are disabled and page changes are vetoed, so the
 * log's targets stay put. The worker has to be ended before the controls it reports to are
 * destroyed.
 */
#include "app/FennickDialog.h"

#include <algorithm>
#include <cmath>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/font.h>
#include <wx/gauge.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/mstream.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbmp.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/EmbeddedFiles.h"
#include "app/Logo.h"
#include "app/MyThread.h"
#include "app/PinoutTable.h"
#include "jobs/ChainDetection.h"
#include "jobs/MethodTable.h"
#include "jobs/Verdict.h"
#include "jobs/WindowText.h"
#include "link/RomTypes.h"
#include "ui/DownloadControls.h"
#include "ui/FileSelection.h"
#include "ui/PageNames.h"
#include "ui/PortPage.h"
#include "ui/WxText.h"

namespace fennick {

namespace {

constexpr int kGaugeRange = 500;
const wxSize kControlPageSize(600, 320);

const wxColour kTitleBackground(210, 255, 210);
const wxColour kPortBackground(255, 232, 232);
const wxColour kDownloadBackground(224, 128, 160);
const wxColour kStopBackground(149, 149, 149);
const wxColour kQuitBackground(0, 128, 255);
const wxColour kAboutBackground(208, 255, 208);
const wxColour kPresenterBackground(202, 228, 255);

// The column of status fields and buttons is as wide as its buttons.
constexpr int kButtonWidth = 112;
constexpr int kButtonHeight = 32;

// Kept untranslated: the language is chosen at start-up, after this constant is set, so tr() looks
// the title up when the page is added.
const char* const kComPortTitle = FENNICK_TEXT("COM PORT");
// The vendor page of the vendor-neutral JTAG methods, which also detects the chain.
const char* const kJtagVendorTitle = "JTAG";

// Index 0 belongs to pin 1; buildConnector() reads the entry at pin - 1.
const char* const kPinLabelNames[PinoutTable::kPins] = {
    "ID_PALABEL1", "ID_PALABEL2", "ID_PALABEL3", "ID_PALABEL4", "ID_PALABEL5",
    "ID_PALABEL6", "ID_PALABEL7", "ID_PALABEL8", "ID_PALABEL9", "ID_PALABEL10"};

// The width the method pages' descriptions are broken to.
constexpr int kDescriptionWidth = 560;

// Japanese has no spaces: a line may break after any of its characters, except before the
// marks that must not start a line.
bool breaksAround(wxUniChar c) {
    // U+3000 is the ideographic space. The test is a lower bound alone, so Hangul and full-width
    // forms count as breakable too.
    return c.GetValue() >= 0x3000;
}

bool mustNotStartALine(wxUniChar c) {
    // Built once, on the first call. The ASCII comma, full stop and closing bracket are tested
    // apart, as Japanese text may contain them too.
    static const wxString marks = wxString::FromUTF8("、。，．・）」』ー：；？！");
    return marks.Find(c) != wxNOT_FOUND || c == ',' || c == '.' || c == ')';
}

// The text broken into lines no wider than `width` in the control's font: at spaces, and
// around East Asian characters.
wxString wrapLines(wxWindow* control, const wxString& text, int width) {
    wxString result;
    wxString line;
    wxString word;  // what has come since the last place a line may break
    // Measured with the word's trailing space included, so a word can move to the next line
    // although it would just fit without that space.
    const auto fits = [&](const wxString& candidate) {
        return control->GetTextExtent(candidate).GetWidth() <= width;
    };
    // Moves the pending word to the line, after ending the line if both together are too wide. An
    // empty line takes the word whatever its width, so an overlong word sticks out instead of
    // leaving a blank line above it.
    const auto flushWord = [&] {
        if (!line.empty() && !fits(line + word)) {
            // Spaces at the break are dropped on both sides, so the next line does not start
            // indented.
            line.Trim();
            result += line + "\n";
            line.clear();
            word.Trim(false);
        }
        line += word;
        word.clear();
    };
    for (std::size_t i = 0; i < text.length(); ++i) {
        const wxUniChar c = text[i];
        if (c == '\n') {
            // Breaks written in the text are kept. The line is added even when it is empty, so
            // blank lines between paragraphs survive.
            flushWord();
            result += line + "\n";
            line.clear();
            continue;
        }
        const bool next = i + 1 < text.length();
        // The text before an East Asian character may end a line, so it is settled first: in
        // "FPGA書" a break can fall between "A" and "書".
        if (breaksAround(c) && !mustNotStartALine(c)) {
            flushWord();
        }
        word += c;
        // A character followed by a mark such as "。" is held back until the mark has joined it. In
        // "す。" the first character stays pending, the mark is added without a flush, and the pair
        // then moves to one line together.
        if (c == ' ' || (breaksAround(c) && !(next && mustNotStartALine(text[i + 1])))) {
            flushWord();
        }
    }
    // The last word has no break after it and would be lost without this call.
    flushWord();
    return result + line;
}

constexpr int kOddLabelWidth = 120;
constexpr int kEvenLabelWidth = 100;

// Takes the untranslated label and looks it up here, so callers must not pass a translated one.
// Window ids are generated; the name is the fixed handle by which a control can be found.
wxStaticText* newText(wxWindow* parent, const char* label, const char* name) {
    return new wxStaticText(parent, wxWindow::NewControlId(), tr(label), wxDefaultPosition,
                            wxDefaultSize, 0, name);
}

wxButton* newButton(wxWindow* parent, const char* label, const char* name,
                    const wxSize& size = wxDefaultSize) {
    return new wxButton(parent, wxWindow::NewControlId(), tr(label), wxDefaultPosition, size, 0,
                        wxDefaultValidator, name);
}

wxStaticLine* newLine(wxWindow* parent, const char* name) {
    return new wxStaticLine(parent, wxWindow::NewControlId(), wxDefaultPosition, wxSize(10, -1),
                            wxLI_HORIZONTAL, name);
}

// Items are looked up in the catalogue when `translate` is set (mode names); part names
// (ROM types) and port names are shown as they are.
wxChoice* newChoice(wxWindow* parent, const char* name, int width,
                    const std::vector<std::string>& items, bool translate = false) {
    wxArrayString labels;
    for (const std::string& item : items) {
        labels.Add(translate ? tr(item.c_str()) : wxString::FromUTF8(item));
    }
    return new wxChoice(parent, wxWindow::NewControlId(), wxDefaultPosition, wxSize(width, -1),
                        labels, 0, wxDefaultValidator, name);
}

}  // namespace

FennickDialog::FennickDialog(wxWindow* parent, wxWindowID id)
    : wxDialog(parent, id, tr("Fennick"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX | wxMAXIMIZE_BOX |
                   wxRESIZE_BORDER,
               "FennickDialog"),
      logo_(Logo::makeBitmap()),
      log_(this) {
    buildControls();
    fileDialog_ =
        std::make_unique<wxFileDialog>(this, tr("Select download file"), wxString(), wxString(),
                                       "*.*", wxFD_OPEN | wxFD_FILE_MUST_EXIST);

    GetSizer()->Fit(this);
    // The size just fitted becomes the smallest the user can set. The connector view is still
    // visible at this point, so the window has room for it even though it opens on the port page,
    // where showPinout() hides it.
    GetSizer()->SetSizeHints(this);
    Centre();

    // Handlers.
    Bind(wxEVT_NOTEBOOK_PAGE_CHANGING, &FennickDialog::onPageChanging, this);
    // Notebook events travel up from child windows, so this pair of handlers serves the outer
    // notebook and the vendors' inner ones alike.
    Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &FennickDialog::onPageChanged, this);
    c_.about->Bind(wxEVT_BUTTON, &FennickDialog::onAbout, this);
    c_.quit->Bind(wxEVT_BUTTON, &FennickDialog::onQuit, this);
    c_.logoPanel->Bind(wxEVT_PAINT, &FennickDialog::onLogoPaint, this);
    Bind(wxEVT_CLOSE_WINDOW, &FennickDialog::onClose, this);
    // Escape closes the window the same way as its close box, so a running job is asked
    // about first.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE) {
            Close();
            return;
        }
        // Without Skip() no other key would reach the control that has the focus.
        event.Skip();
    });
    Bind(wxEVT_INIT_DIALOG, [this](wxInitDialogEvent& event) {
        c_.stop->Hide();
        event.Skip();
    });
    // These three take the finished dialog, so they must come after buildControls() and before the
    // worker, whose reports use the port page and the download controls.
    portPage_ = std::make_unique<PortPage>(*this);
    fileSelection_ = std::make_unique<FileSelection>(*this);
    downloadControls_ = std::make_unique<DownloadControls>(*this);

    // The window opens on the port page, which has no method's information box, hence the null.
    // updatePageTargets() sets the box when another page is chosen.
    log_.attach(c_.logWindow, nullptr, c_.progress);
    showPinout(0, 0);
    const wxColour connectorBackground = c_.connector->GetBackgroundColour();
    for (wxTextCtrl* label : c_.pinLabels) {
        label->SetBackgroundColour(connectorBackground);
    }
    // STOP shows only while a download or erase runs.
    c_.stop->Hide();

    // Started last: from here on the thread may report back, and everything those reports touch
    // has to exist.
    worker_ = std::make_unique<MyThread>(this);
    worker_->start();
}

// The worker goes first, while the controls and helpers it reports to are still alive. This also
// covers a dialog that is destroyed without having been closed.
FennickDialog::~FennickDialog() {
    shutDownWorker();
    // The file dialog is a child window too; delete it before the children go.
    fileDialog_.reset();
}

// Runs twice in a normal exit, from onClose() and again from the destructor. worker_ is kept in
// between, so quitAndWait() has to stand a second call on a thread that has already ended.
void FennickDialog::shutDownWorker() {
    if (worker_) {
        worker_->quitAndWait();
        // Comes after the wait, because until the thread has ended it can still add updates to the
        // log.
        log_.flush();
    }
}

// Puts the pages and the connector view on the left, the status column on the right, and the
// gauge, verdict and log below both. The method pages must be built before the short cuts to their
// controls are taken, and the sizer is set last, when its contents are complete.
void FennickDialog::buildControls() {
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* upper = new wxBoxSizer(wxHORIZONTAL);
    leftColumn_ = new wxBoxSizer(wxVERTICAL);

    // Tabs on top: on the right side, the connector view took the height the tabs needed
    // and hid some of them behind scroll arrows.
    c_.controlPage = new wxNotebook(this, NewControlId(), wxDefaultPosition, wxDefaultSize,
                                    wxNB_TOP, "ID_CONTROLPAGE");
    c_.controlPage->AddPage(buildComPortPage(c_.controlPage), tr(kComPortTitle), true);
    // Sized once, before a page is built: buildMethodPage() stores its controls by table index and
    // holds a reference into this vector while it works.
    c_.methods.resize(methodTable().size());
    vendors_ = vendorPages();
    // The index is the page number in the outer notebook. Entry 0 is the port page, which has no
    // inner notebook and stays null.
    c_.methodBooks.assign(vendors_.size() + 1, nullptr);
    for (std::size_t vendor = 0; vendor < vendors_.size(); ++vendor) {
        c_.controlPage->AddPage(
            buildVendorPage(c_.controlPage, vendors_[vendor], static_cast<int>(vendor) + 1),
            tr(vendors_[vendor].title.c_str()), false);
    }
    // Finds a method's option list by its id, so the order of the table does not matter. A method
    // that is not in the table gives null.
    const auto optionOf = [this](MethodId id) {
        const int index = fennick::methodIndex(id);
        return index < 0 ? nullptr : c_.methods[static_cast<std::size_t>(index)].option;
    };
    const auto eraseOf = [this](MethodId id) {
        const int index = fennick::methodIndex(id);
        return index < 0 ? nullptr : c_.methods[static_cast<std::size_t>(index)].erase;
    };
    c_.xsvfDownloadMode = optionOf(MethodId::Xsvf);
    c_.xilinxSpiType = optionOf(MethodId::SpiFlash);
    c_.xspiErase = eraseOf(MethodId::SpiFlash);
    c_.alteraConfDevice = optionOf(MethodId::Epcs);
    c_.epcsErase = eraseOf(MethodId::Epcs);
    // At least 600 x 320, and more where a page's controls need it (fonts differ from
    // system to system; a clipped label is worse than a wider window).
    const wxSize best = c_.controlPage->GetBestSize();
    // Width and height are compared separately: a best size of 640 x 300 gives 640 x 320.
    c_.controlPage->SetMinSize(
        wxSize(std::max(best.x, kControlPageSize.x), std::max(best.y, kControlPageSize.y)));
    leftColumn_->Add(c_.controlPage, 1, wxALL | wxEXPAND, 5);
    leftColumn_->Add(buildConnector(this), 0, wxLEFT | wxRIGHT | wxBOTTOM | wxEXPAND, 5);
    upper->Add(leftColumn_, 1, wxEXPAND);

    auto* rightColumn = new wxBoxSizer(wxVERTICAL);
    buildStatusColumn(this, rightColumn);
    upper->Add(rightColumn, 0, wxALL | wxEXPAND, 5);
    // A taller window gives its height to the log (the pages keep theirs).
    top->Add(upper, 0, wxEXPAND);

    c_.progress = new wxGauge(this, NewControlId(), kGaugeRange, wxDefaultPosition, wxSize(332, 20),
                              wxGA_HORIZONTAL, wxDefaultValidator, "ID_PROGRESS");
    top->Add(c_.progress, 0, wxLEFT | wxRIGHT | wxEXPAND, 5);
    // Starts empty and does not resize itself when a verdict is set; the sizer gives it the width
    // of the window.
    c_.verdict = new wxStaticText(this, NewControlId(), wxString(), wxDefaultPosition,
                                  wxDefaultSize, wxST_NO_AUTORESIZE, "ID_VERDICT");
    top->Add(c_.verdict, 0, wxLEFT | wxRIGHT | wxTOP | wxEXPAND, 5);
    c_.logWindow =
        new wxTextCtrl(this, NewControlId(), wxString(), wxDefaultPosition, wxSize(742, 96),
                       wxTE_MULTILINE | wxTE_READONLY, wxDefaultValidator, "ID_TEXTCTRL1");
    // A gang's summary table lines up in columns.
    c_.logWindow->SetFont(wxFont(wxFontInfo().Family(wxFONTFAMILY_TELETYPE)));
    // The log grows with the window.
    c_.logWindow->SetMinSize(wxSize(742, 4 * c_.logWindow->GetCharHeight() + 8));
    top->Add(c_.logWindow, 1, wxALL | wxEXPAND, 5);
    SetSizer(top);
}

// Creates the controls of the port page. Apart from the reply time-out no handler is bound here;
// the worker's scan and check results reach the page later through portPage_.
wxPanel* FennickDialog::buildComPortPage(wxWindow* parent) {
    auto* page = new wxPanel(parent, NewControlId(), wxDefaultPosition, kControlPageSize,
                             wxTAB_TRAVERSAL, "ID_COMPORT");
    page->SetMinSize(wxDefaultSize);
    auto* box = new wxBoxSizer(wxVERTICAL);

    // The port list starts empty. A scan clears it through portListCleared() and adds one entry
    // for each call of portFound().
    auto* listRow = new wxBoxSizer(wxHORIZONTAL);
    listRow->Add(newText(page, "LPC1343 Communication Port", "ID_STATICTEXT8"), 0,
                 wxALL | wxALIGN_CENTER_VERTICAL, 5);
    // Wide enough for the device names of this platform ("/dev/ttyACM12").
    c_.portList = newChoice(page, "ID_PORTLIST", 150, {});
    listRow->Add(c_.portList, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    c_.refreshPortList =
        newButton(page, "Refresh Port List", "ID_REFRESHPORTLIST", wxSize(128, -1));
    listRow->Add(c_.refreshPortList, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    box->Add(listRow, 0, wxALL, 10);

    box->Add(newLine(page, "ID_STATICLINE4"), 0, wxLEFT | wxRIGHT | wxEXPAND, 10);

    auto* checkRow = new wxBoxSizer(wxHORIZONTAL);
    checkRow->Add(newText(page, "Port Check", "ID_STATICTEXT12"), 0,
                  wxALL | wxALIGN_CENTER_VERTICAL, 5);
    c_.portName = new wxTextCtrl(page, NewControlId(), wxString(), wxDefaultPosition,
                                 wxSize(150, -1), wxTE_CENTRE, wxDefaultValidator, "ID_PORTNAME");
    checkRow->Add(c_.portName, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    // A radio group always has one member on; the hidden one stands for "neither".
    c_.portNone = new wxRadioButton(page, NewControlId(), wxString(), wxDefaultPosition,
                                    wxDefaultSize, wxRB_GROUP, wxDefaultValidator, "ID_PORTNONE");
    c_.portNone->SetValue(true);
    c_.portNone->Hide();
    c_.portGood = new wxRadioButton(page, NewControlId(), tr("GOOD"), wxDefaultPosition,
                                    wxDefaultSize, 0, wxDefaultValidator, "ID_PORTGOOD");
    c_.portBad = new wxRadioButton(page, NewControlId(), tr("BAD!"), wxDefaultPosition,
                                   wxDefaultSize, 0, wxDefaultValidator, "ID_PORTBAD");
    checkRow->Add(c_.portGood, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    checkRow->Add(c_.portBad, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    // A single "&" in a button's label marks its shortcut key, so the doubled one shows as one
    // "&".
    c_.portCheck = newButton(page, "PORT CHECK  &&  SELECT", "ID_PORTCHECK");
    checkRow->Add(c_.portCheck, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    box->Add(checkRow, 0, wxALL, 10);

    // Several adapters at once: every port that checks GOOD joins the list, ticked.
    auto* gangRow = new wxBoxSizer(wxHORIZONTAL);
    c_.gang = new wxCheckBox(page, NewControlId(), tr("Gang"), wxDefaultPosition, wxDefaultSize, 0,
                             wxDefaultValidator, "ID_GANG");
    gangRow->Add(c_.gang, 0, wxALL | wxALIGN_TOP, 5);
    c_.gangPorts = new wxCheckListBox(page, NewControlId(), wxDefaultPosition, wxSize(300, 64), 0,
                                      nullptr, 0, wxDefaultValidator, "ID_GANGPORTS");
    // Usable only while Gang is ticked; enableCommandControls() puts the same rule into force
    // again after each command.
    c_.gangPorts->Disable();
    // As wide as the page, so long device paths show whole.
    gangRow->Add(c_.gangPorts, 1, wxALL | wxEXPAND, 5);
    box->Add(gangRow, 0, wxLEFT | wxRIGHT | wxBOTTOM | wxEXPAND, 10);

    // A busy computer or USB hub delays replies; only a reply this late means the adapter
    // is gone.
    auto* replyRow = new wxBoxSizer(wxHORIZONTAL);
    replyRow->Add(newText(page, "Reply time-out (s)", "ID_REPLYTIMEOUTTEXT"), 0,
                  wxALL | wxALIGN_CENTER_VERTICAL, 5);
    // The field shows seconds and the serial port's limits are in milliseconds, so both bounds are
    // divided by this and the chosen value is multiplied by it.
    constexpr double kMsPerSecond = 1000.0;
    c_.replyTimeout = new wxSpinCtrlDouble(
        page, NewControlId(), wxString(), wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 0.0,
        static_cast<double>(SerialPort::kMaxDeadAdapterLimitMs) / kMsPerSecond,
        static_cast<double>(SerialPort::kDefaultDeadAdapterLimitMs) / kMsPerSecond, 0.5,
        "ID_REPLYTIMEOUT");
    c_.replyTimeout->SetDigits(1);
    c_.replyTimeout->Bind(wxEVT_SPINCTRLDOUBLE, [this](wxSpinDoubleEvent& event) {
        // The field is built before the worker, so a change in between has nobody to go to.
        if (worker_) {
            // Rounded rather than cut, since a decimal fraction times 1000 may fall just short of
            // a whole number. 2.5 s is sent as 2500.
            worker_->setDeadAdapterLimitMs(std::llround(event.GetValue() * kMsPerSecond));
        }
    });
    replyRow->Add(c_.replyTimeout, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    box->Add(replyRow, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);

    // What is on the cable of the checked port: the JTAG chain's devices.
    auto* detectRow = new wxBoxSizer(wxHORIZONTAL);
    c_.portDetectChain = newButton(page, "Detect Chain", "ID_PORTDETECTCHAIN");
    c_.portDetectChain->Disable();
    detectRow->Add(c_.portDetectChain, 0, wxALL | wxALIGN_TOP, 5);
    c_.portInfo = new wxTextCtrl(page, NewControlId(), wxString(), wxDefaultPosition,
                                 wxSize(-1, 60), wxTE_MULTILINE | wxTE_READONLY | wxHSCROLL,
                                 wxDefaultValidator, "ID_PORTINFO");
    c_.portInfo->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    // The chain's table lines up in columns.
    c_.portInfo->SetFont(wxFont(wxFontInfo().Family(wxFONTFAMILY_TELETYPE)));
    detectRow->Add(c_.portInfo, 1, wxALL | wxEXPAND, 5);
    // The one row with a stretch factor, so spare height on the page goes to the chain's table.
    box->Add(detectRow, 1, wxLEFT | wxRIGHT | wxBOTTOM | wxEXPAND, 10);

    page->SetSizer(box);
    return page;
}

// vendorNumber is the page's index in the outer notebook, counted from 1 because the port page is
// 0. Tabs are added in the order methodsOfVendor() gives; methodOfPage() relies on that order to
// turn a tab number back into a method.
wxPanel* FennickDialog::buildVendorPage(wxNotebook* book, const VendorPage& vendor,
                                        int vendorNumber) {
    const VendorPageNames names = vendorPageNames(vendor.title);
    auto* page = new wxPanel(book, NewControlId(), wxDefaultPosition, kControlPageSize,
                             wxTAB_TRAVERSAL, names.panel.c_str());
    long style = 0;
    if (names.fixedWidthTabs) {
        style |= wxNB_FIXEDWIDTH;
    }
    if (names.multiLineTabs) {
        style |= wxNB_MULTILINE;
    }
    // Pages and notebooks start at a size of their own, not 0 x 0: GTK complains about a
    // notebook laid out smaller than its tabs before the window's first layout. Their
    // smallest sizes come from their contents.
    auto* methods = new wxNotebook(page, NewControlId(), wxDefaultPosition, kControlPageSize, style,
                                   names.book.c_str());
    page->SetMinSize(wxDefaultSize);
    methods->SetMinSize(wxDefaultSize);
    c_.methodBooks[static_cast<std::size_t>(vendorNumber)] = methods;
    bool first = true;
    for (const MethodRow* row : methodsOfVendor(vendor.title)) {
        methods->AddPage(buildMethodPage(methods, fennick::methodIndex(row->id)),
                         tr(row->methodTitle), first);
        first = false;
    }
    auto* box = new wxBoxSizer(wxVERTICAL);
    box->Add(methods, 1, wxALL | wxEXPAND, 4);
    if (vendor.title == kJtagVendorTitle) {
        // Which devices are on the cable, before a file is played.
        c_.detectChain = newButton(page, "Detect Chain", "ID_DETECTCHAIN");
        box->Add(c_.detectChain, 0, wxLEFT | wxRIGHT | wxBOTTOM, 4);
    }
    page->SetSizer(box);
    return page;
}

// The index must be a valid one, as the row is used without a null check. The page's entry in
// c_.methods is filled on the way; the option list, ERASE and the description are created only
// where the row asks for them.
wxPanel* FennickDialog::buildMethodPage(wxNotebook* book, int method) {
    const MethodRow& row = *methodAt(method);
    const MethodPageText& layout = row.page;
    const MethodPageNames names = methodPageNames(row);
    MethodPage& page = c_.methods[static_cast<std::size_t>(method)];
    page.panel = new wxPanel(book, NewControlId(), wxDefaultPosition, kControlPageSize,
                             wxTAB_TRAVERSAL, names.panel.c_str());
    page.panel->SetMinSize(wxDefaultSize);
    wxPanel* panel = page.panel;
    auto* box = new wxBoxSizer(wxVERTICAL);

    box->Add(newText(panel, layout.caption, names.caption.c_str()), 0, wxLEFT | wxRIGHT | wxTOP, 5);
    auto* fileRow = new wxBoxSizer(wxHORIZONTAL);
    page.fileName = new wxTextCtrl(panel, NewControlId(), wxString(), wxDefaultPosition,
                                   wxSize(320, -1), 0, wxDefaultValidator, names.fileName.c_str());
    fileRow->Add(page.fileName, 1, wxALL | wxALIGN_CENTER_VERTICAL, 3);
    page.select = new wxButton(panel, NewControlId(), tr("..."), wxDefaultPosition, wxDefaultSize,
                               wxBU_EXACTFIT, wxDefaultValidator, names.select.c_str());
    fileRow->Add(page.select, 0, wxALL | wxALIGN_CENTER_VERTICAL, 3);
    // Named by the table index, "ID_FILEINFO3" for the method at index 3, while the other named
    // controls here take their names from methodPageNames().
    page.fileInfo =
        new wxButton(panel, NewControlId(), tr("File Info"), wxDefaultPosition, wxDefaultSize,
                     wxBU_EXACTFIT, wxDefaultValidator, wxString::Format("ID_FILEINFO%d", method));
    fileRow->Add(page.fileInfo, 0, wxALL | wxALIGN_CENTER_VERTICAL, 3);
    box->Add(fileRow, 0, wxLEFT | wxRIGHT | wxEXPAND, 2);

    // The option row: the method's modes, or its ROM types, and its ERASE button.
    if (layout.optionLabel != nullptr && layout.optionLabel[0] != '\0') {
        auto* option = new wxBoxSizer(wxHORIZONTAL);
        option->Add(newText(panel, layout.optionLabel, names.optionLabel.c_str()), 0,
                    wxALL | wxALIGN_CENTER_VERTICAL, 5);
        std::vector<std::string> items;
        int selected = 0;
        // Modes take precedence over ROM types. The starting mode is given as a position, but the
        // default ROM type is searched for by value, and the first entry stays selected if it is
        // not in the list.
        if (!row.modes.empty()) {
            for (const MethodMode& mode : row.modes) {
                items.emplace_back(mode.label);
            }
            selected = row.defaultMode;
        } else {
            const std::vector<RomType> types = romChoices(row.rom);
            for (std::size_t i = 0; i < types.size(); ++i) {
                items.push_back(types[i].choiceLabel());
                if (types[i] == defaultRomType(row.rom)) {
                    selected = static_cast<int>(i);
                }
            }
        }
        page.option = newChoice(panel, names.optionChoice.c_str(), layout.optionChoiceWidth, items,
                                !row.modes.empty());
        page.option->SetSelection(selected);
        option->Add(page.option, 0, wxALL | wxALIGN_CENTER_VERTICAL, 3);
        // The button sits in the option row, so a method that can erase also needs an option label
        // to get it.
        if (row.erase) {
            page.erase = newButton(panel, "ERASE", names.erase.c_str());
            option->Add(page.erase, 0, wxALL | wxALIGN_CENTER_VERTICAL, 3);
        }
        box->Add(option, 0, wxLEFT | wxRIGHT | wxEXPAND, 2);
    }

    page.info =
        new wxTextCtrl(panel, NewControlId(), wxString(), wxDefaultPosition, wxSize(-1, 48),
                       wxTE_MULTILINE | wxTE_READONLY, wxDefaultValidator, names.info.c_str());
    page.info->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    box->Add(page.info, 1, wxALL | wxEXPAND, 5);

    if (layout.description != nullptr) {
        page.description = newText(panel, layout.description, names.description.c_str());
        // The control is created first and relabelled afterwards, because the wrapping is measured
        // in the control's own font. SetLabelText() shows an "&" in the description as it is
        // instead of taking it for a shortcut mark.
        page.description->SetLabelText(
            wrapLines(page.description, tr(layout.description), kDescriptionWidth));
        box->Add(page.description, 0, wxLEFT | wxRIGHT | wxBOTTOM | wxEXPAND, 5);
    }
    panel->SetSizer(box);
    return panel;
}

// Gives an invalid bitmap when neither source can be decoded. The image handlers must be
// registered before this runs; FennickApp::prepare() does that ahead of the dialog.
wxBitmap FennickDialog::loadPicture(const char* fileName) const {
    // A picture in the current directory is taken first, so a user can put in their own;
    // otherwise the one built into the program.
    const wxString name = wxString::FromUTF8(fileName);
    // A damaged picture leaves its place empty instead of stopping start-up with a box.
    wxLogNull quiet;
    if (wxFileName::FileExists(name)) {
        wxImage image;
        // A file that exists but cannot be decoded falls through to the built-in picture.
        if (image.LoadFile(name, wxBITMAP_TYPE_ANY) && image.IsOk()) {
            return wxBitmap(image);
        }
    }
    if (const EmbeddedFile* builtIn = findEmbeddedFile(fileName)) {
        // The stream reads the built-in bytes in place. The image decodes them into memory of its
        // own, so the stream may end with this block.
        wxMemoryInputStream stream(builtIn->data, builtIn->size);
        wxImage image;
        if (image.LoadFile(stream, wxBITMAP_TYPE_ANY) && image.IsOk()) {
            return wxBitmap(image);
        }
    }
    return wxBitmap();
}

wxPanel* FennickDialog::buildConnector(wxWindow* parent) {
    c_.connector = new wxPanel(parent, NewControlId(), wxDefaultPosition, wxDefaultSize,
                               wxRAISED_BORDER | wxTAB_TRAVERSAL, "ID_CONNECTOR");
    wxPanel* panel = c_.connector;
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // Shares the spare width equally with rightGap at the other end, which keeps the pictures and
    // labels centred.
    row->AddStretchSpacer(1);

    c_.boardPicture =
        new wxStaticBitmap(panel, NewControlId(), loadPicture("board.gif"), wxDefaultPosition,
                           wxDefaultSize, wxSIMPLE_BORDER, "ID_STATICBITMAP2");
    row->Add(c_.boardPicture, 0, wxALL | wxALIGN_CENTER_VERTICAL, 4);

    // One column for each side of the connector picture. Pins 1, 3, 5, 7 and 9 run down the left,
    // aligned right, and pins 2 to 10 down the right, aligned left, so that the names on both
    // sides touch the picture.
    auto* odd = new wxGridSizer(5, 1, 0, 0);
    auto* even = new wxGridSizer(5, 1, 0, 0);
    for (int pin = 1; pin <= PinoutTable::kPins; ++pin) {
        const bool isOdd = pin % 2 == 1;
        // The text is a placeholder until showPinout() writes the signal names of the method
        // shown.
        auto* label =
            new wxTextCtrl(panel, NewControlId(), wxString::Format("PaLabel%d", pin),
                           wxDefaultPosition, wxSize(isOdd ? kOddLabelWidth : kEvenLabelWidth, -1),
                           wxTE_READONLY | wxBORDER_NONE | (isOdd ? wxTE_RIGHT : wxTE_LEFT),
                           wxDefaultValidator, kPinLabelNames[pin - 1]);
        c_.pinLabels[pin - 1] = label;
        (isOdd ? odd : even)->Add(label, 0, wxALIGN_CENTER_VERTICAL);
    }
    row->Add(odd, 0, wxALIGN_CENTER_VERTICAL);
    c_.connectorPicture =
        new wxStaticBitmap(panel, NewControlId(), loadPicture("connector.gif"), wxDefaultPosition,
                           wxDefaultSize, wxSIMPLE_BORDER, "ID_STATICBITMAP1");
    row->Add(c_.connectorPicture, 0, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    row->Add(even, 0, wxALIGN_CENTER_VERTICAL);
    auto* rightGap = new wxPanel(panel, NewControlId(), wxDefaultPosition, wxDefaultSize,
                                 wxTAB_TRAVERSAL, "ID_ASSIGNRIGHT");
    row->Add(rightGap, 1, wxEXPAND);
    panel->SetSizer(row);
    return panel;
}

// Adds its panels and buttons straight to the caller's sizer, as children of parent. The panel
// returned is the last one, and buildControls() makes no use of it.
wxPanel* FennickDialog::buildStatusColumn(wxWindow* parent, wxSizer* column) {
    auto* title = new wxPanel(parent, NewControlId(), wxDefaultPosition, wxDefaultSize,
                              wxSUNKEN_BORDER | wxTAB_TRAVERSAL, "ID_PANEL17");
    title->SetBackgroundColour(kTitleBackground);
    auto* titleBox = new wxBoxSizer(wxVERTICAL);
    wxStaticText* name = newText(title, "Fennick", "ID_STATICTEXT1");
    wxFont nameFont = name->GetFont();
    // Set relative to the desktop's font: a default of 9 points gives 14 for the title and 8 for
    // the line below it.
    nameFont.SetPointSize(nameFont.GetPointSize() + 5);
    nameFont.MakeBold();
    name->SetFont(nameFont);
    titleBox->Add(name, 0, wxLEFT | wxRIGHT | wxTOP | wxALIGN_CENTER_HORIZONTAL, 4);
    wxStaticText* subtitle = newText(title, "FPGA / CPLD / PROM", "ID_STATICTEXT2");
    wxFont small = subtitle->GetFont();
    small.SetPointSize(small.GetPointSize() - 1);
    subtitle->SetFont(small);
    titleBox->Add(subtitle, 0, wxLEFT | wxRIGHT | wxALIGN_CENTER_HORIZONTAL, 4);
    auto* release = new wxBoxSizer(wxHORIZONTAL);
    release->Add(newText(title, "Release", "ID_STATICTEXT5"), 0, wxALL, 3);
    // The version number is no text to translate.
    release->Add(new wxStaticText(title, NewControlId(), FENNICK_VERSION, wxDefaultPosition,
                                  wxDefaultSize, 0, "ID_STATICTEXT6"),
                 0, wxALL, 3);
    titleBox->Add(release, 0, wxALIGN_CENTER_HORIZONTAL);
    title->SetSizer(titleBox);
    column->Add(title, 0, wxBOTTOM | wxEXPAND, 4);

    auto* port = new wxPanel(parent, NewControlId(), wxDefaultPosition, wxDefaultSize,
                             wxSUNKEN_BORDER | wxTAB_TRAVERSAL, "ID_PANEL19");
    port->SetBackgroundColour(kPortBackground);
    auto* portBox = new wxBoxSizer(wxVERTICAL);
    portBox->Add(newText(port, "Com Port", "ID_STATICTEXT13"), 0, wxALL | wxALIGN_CENTER_HORIZONTAL,
                 3);
    // Three lines, broken anywhere: a long device path (a pseudo-terminal's link, say)
    // shows whole in the narrow column.
    c_.openPortName = new wxTextCtrl(
        port, NewControlId(), wxString(), wxDefaultPosition, wxSize(kButtonWidth - 8, -1),
        wxTE_READONLY | wxTE_CENTRE | wxTE_MULTILINE | wxTE_CHARWRAP | wxTE_NO_VSCROLL,
        wxDefaultValidator, "ID_OPENPORTNAME");
    // The height is counted in text lines, so it follows the font. With lines of 16 pixels this
    // asks for 104 x 58.
    c_.openPortName->SetMinSize(
        wxSize(kButtonWidth - 8, 3 * c_.openPortName->GetCharHeight() + 10));
    portBox->Add(c_.openPortName, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 3);
    port->SetSizer(portBox);
    column->Add(port, 0, wxBOTTOM | wxEXPAND, 4);

    column->Add(20, 16);
    c_.download = newButton(parent, "DOWNLOAD", "ID_DOWNLOAD", wxSize(kButtonWidth, kButtonHeight));
    c_.download->SetForegroundColour(*wxWHITE);
    c_.download->SetBackgroundColour(kDownloadBackground);
    column->Add(c_.download, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 2);
    c_.stop = newButton(parent, "STOP", "ID_STOPBUTTON", wxSize(kButtonWidth, kButtonHeight));
    c_.stop->SetBackgroundColour(kStopBackground);
    // Keep STOP's place so the column does not jump when it appears.
    column->Add(c_.stop, 0, wxALL | wxALIGN_CENTER_HORIZONTAL | wxRESERVE_SPACE_EVEN_IF_HIDDEN, 2);
    // The only stretching gap in the column: it takes the spare height and keeps Quit, About and
    // the logo at the bottom.
    column->Add(20, 36, 1);

    column->Add(newLine(parent, "ID_STATICLINE1"), 0, wxTOP | wxBOTTOM | wxEXPAND, 3);
    c_.quit = newButton(parent, "Quit", "ID_BUTTON2", wxSize(kButtonWidth, -1));
    c_.quit->SetBackgroundColour(kQuitBackground);
    // Dark text on that blue is hard to read.
    c_.quit->SetForegroundColour(*wxWHITE);
    column->Add(c_.quit, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 2);
    column->Add(newLine(parent, "ID_STATICLINE3"), 0, wxTOP | wxBOTTOM | wxEXPAND, 3);
    c_.about = newButton(parent, "About", "ID_BUTTON1", wxSize(kButtonWidth, -1));
    c_.about->SetBackgroundColour(kAboutBackground);
    column->Add(c_.about, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 2);
    column->Add(newLine(parent, "ID_STATICLINE2"), 0, wxTOP | wxBOTTOM | wxEXPAND, 3);

    auto* presenter = new wxPanel(parent, NewControlId(), wxDefaultPosition, wxDefaultSize,
                                  wxSUNKEN_BORDER | wxTAB_TRAVERSAL, "ID_PANEL21");
    presenter->SetBackgroundColour(kPresenterBackground);
    // An empty panel; onLogoPaint() draws the logo into it at half size.
    c_.logoPanel = new wxPanel(presenter, NewControlId(), wxDefaultPosition, wxSize(72, 32),
                               wxTAB_TRAVERSAL, "ID_LOGOPANEL");
    auto* presenterBox = new wxBoxSizer(wxVERTICAL);
    presenterBox->Add(c_.logoPanel, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 4);
    presenter->SetSizer(presenterBox);
    column->Add(presenter, 0, wxEXPAND);
    return presenter;
}

int FennickDialog::vendorPage() const {
    return c_.controlPage->GetSelection();
}

// Gives 0 for the port page as well, since that has no inner notebook. The number means nothing
// without vendorPage(), so the two are passed on together.
int FennickDialog::methodPage() const {
    const int vendor = vendorPage();
    if (vendor < 1 || vendor >= static_cast<int>(c_.methodBooks.size())) {
        return 0;
    }
    return c_.methodBooks[static_cast<std::size_t>(vendor)]->GetSelection();
}

// Vendors count from 1 and methods from 0: page 3 reads vendors_[2]. The port page, and a notebook
// without a selection (-1), give null.
const MethodRow* FennickDialog::methodOfPage(int vendorPage, int methodPage) const {
    if (vendorPage < 1 || vendorPage > static_cast<int>(vendors_.size())) {
        return nullptr;
    }
    const std::vector<const MethodRow*> rows =
        methodsOfVendor(vendors_[static_cast<std::size_t>(vendorPage - 1)].title);
    if (methodPage < 0 || methodPage >= static_cast<int>(rows.size())) {
        return nullptr;
    }
    return rows[static_cast<std::size_t>(methodPage)];
}

int FennickDialog::methodIndex() const {
    const MethodRow* row = methodOfPage(vendorPage(), methodPage());
    // The qualified name is needed, because inside the class methodIndex means this member. On the
    // port page the result is -1.
    return row == nullptr ? -1 : fennick::methodIndex(row->id);
}

// Shows the signals a method puts on the connector. On the port page the whole view is hidden, and
// the new layout gives its height to the pages.
void FennickDialog::showPinout(int vendorPage, int methodPage) {
    if (vendorPage == kVendorComPort) {
        c_.connector->Hide();
        leftColumn_->Layout();
        return;
    }
    c_.connector->Show();
    leftColumn_->Layout();
    const MethodRow* row = methodOfPage(vendorPage, methodPage);
    for (int pin = 1; pin <= PinoutTable::kPins; ++pin) {
        // Without a method the labels are still rewritten, with an empty signal, so no names of an
        // earlier page remain. Pin 1 is entry 0 of the row.
        const char* signal = row != nullptr ? row->pins[static_cast<std::size_t>(pin - 1)] : "";
        c_.pinLabels[pin - 1]->ChangeValue(toWx(PinoutTable::labelText(pin, signal)));
    }
    leftColumn_->Layout();
}

void FennickDialog::onPageChanging(wxBookCtrlEvent& event) {
    // The log sink's targets must stay put while a command writes through them.
    if (worker_ && worker_->isBusy()) {
        event.Veto();
        // GTK may switch the page although the change was vetoed; put it back.
        auto* book = dynamic_cast<wxNotebook*>(event.GetEventObject());
        const int current = book != nullptr ? book->GetSelection() : wxNOT_FOUND;
        if (current != wxNOT_FOUND) {
            // Put off until the toolkit has finished with the current event, since the unwanted
            // switch may happen only after this handler returns.
            CallAfter([book, current] {
                if (book->GetSelection() != current) {
                    // ChangeSelection() sends no page events, so putting the page back does not
                    // start another round of vetoes.
                    book->ChangeSelection(current);
                }
            });
        }
        return;
    }
    event.Skip();
}

void FennickDialog::onPageChanged(wxBookCtrlEvent& event) {
    event.Skip();
    if (worker_ && worker_->isBusy()) {
        return;  // a vetoed change that went through anyway; undone by the veto
    }
    // A verdict and a filled gauge belong to a job of the page just left.
    clearVerdict();
    updatePageTargets();
}

void FennickDialog::clearVerdict() {
    c_.verdict->SetLabelText(wxString());
    c_.progress->SetValue(0);
}

bool FennickDialog::workerBusy() const {
    return worker_ && worker_->isBusy();
}

// Returns false when there is no worker or it does not take the command. Unlike startWorkerJob(),
// it leaves the verdict, the gauge and STOP as they are.
bool FennickDialog::postCommand(WorkerCommand command) {
    return worker_ && worker_->post(std::move(command));
}

void FennickDialog::writeLogLine(const std::string& line) {
    log_.writeLog(line, true);
}

// Passes the request on and changes no control itself; the controls come back through
// commandEnded().
void FennickDialog::stopWorkerJob() {
    if (worker_) {
        worker_->requestStop();
    }
}

wxTextCtrl* FennickDialog::infoBox() const {
    return log_.infoBox();
}

// Holds until updatePageTargets() next runs, which sets the box of the method page shown again.
void FennickDialog::setInfoBox(wxTextCtrl* box) {
    log_.setInfoBox(box);
}

bool FennickDialog::onPortPage() const {
    return vendorPage() == kVendorComPort;
}

std::vector<std::string> FennickDialog::gangPorts() const {
    return portPage_->gangPorts();
}

// A confirmErase callback, when set, answers in place of the message box. In the box No is the
// default button, so pressing Enter out of habit erases nothing.
bool FennickDialog::askToErase(const wxString& question) {
    if (confirmErase) {
        return confirmErase(question);
    }
    return wxMessageBox(question, tr("ERASE"), wxYES_NO | wxNO_DEFAULT | wxICON_WARNING, this) ==
           wxYES;
}

// The window changes only once the worker has taken the command. After a refusal the last verdict
// stays readable and STOP does not appear.
bool FennickDialog::startWorkerJob(WorkerCommand command) {
    if (!worker_ || !worker_->post(std::move(command))) {
        return false;
    }
    clearVerdict();
    c_.stop->Show();
    return true;
}

// Points the log's information box and the connector view at the page now shown. On the port page
// the box is null and the view hidden.
void FennickDialog::updatePageTargets() {
    const int method = methodIndex();
    log_.setInfoBox(method < 0 ? nullptr : c_.methods[static_cast<std::size_t>(method)].info);
    showPinout(vendorPage(), methodPage());
}

void FennickDialog::onAbout(wxCommandEvent&) {
    wxMessageBox(tr("Fennick") + "\n" + tr("Release") + " " + FENNICK_VERSION, tr("Welcome to..."),
                 wxOK | wxCENTRE, this);
}

void FennickDialog::onQuit(wxCommandEvent&) {
    // Goes through the close event, so onClose() asks about a running job here as well.
    Close();
}

// Closing waits for the worker. A running job is stopped only after the user agrees, and a No
// keeps both the window and the job.
void FennickDialog::onClose(wxCloseEvent& event) {
    if (worker_ && worker_->isBusy()) {
        bool stopJob = true;
        // A close that cannot be refused, as when the session ends, skips the question and stops
        // the job.
        if (event.CanVeto()) {
            stopJob = confirmStopOnClose
                          ? confirmStopOnClose()
                          : wxMessageBox(tr("A job is running. Stop it and close Fennick?"),
                                         tr("Fennick"), wxYES_NO | wxICON_QUESTION, this) == wxYES;
        }
        if (!stopJob) {
            event.Veto();
            return;
        }
        // Asked for before the wait below, which would otherwise last until the job had run its
        // full course.
        worker_->requestStop();
    }
    shutDownWorker();
    // Lets the dialog's own close handling run, which ends the modal loop in FennickApp::OnInit().
    event.Skip();
}

void FennickDialog::onLogoPaint(wxPaintEvent& event) {
    // A paint handler has to create this object, even if it then draws nothing; otherwise some
    // systems keep sending paint events.
    wxPaintDC dc(c_.logoPanel);
    // White pixels leave the panel's background, as an AND of picture and background would.
    wxBitmap masked = logo_;
    // The bitmap takes ownership of the mask, so it is not deleted here.
    masked.SetMask(new wxMask(logo_, *wxWHITE));
    const double scale = 0.5;
    dc.SetUserScale(scale, scale);
    const wxSize panel = c_.logoPanel->GetClientSize();
    // This is the whole spare width, not half of it: the user scale of 0.5 also halves the
    // position, and that centres the logo. For a panel 72 wide and a logo 100 wide, x is 72 - 50 =
    // 22, drawn at pixel 11, which leaves 11 on the right. Another scale would need another
    // formula.
    const int x = static_cast<int>(panel.GetWidth() - scale * logo_.GetWidth());
    const int y = static_cast<int>(panel.GetHeight() - scale * logo_.GetHeight());
    dc.DrawBitmap(masked, x, y, true);
    event.Skip();
}

void FennickDialog::portListCleared() {
    log_.post([this] { portPage_->clearList(); });
}

void FennickDialog::portFound(const std::string& name) {
    // The name is captured by copy, so the update does not depend on the caller's string still
    // being there.
    log_.post([this, name] { portPage_->addPort(toWx(name)); });
}

void FennickDialog::portScanFinished() {
    log_.post([this] { portPage_->scanFinished(); });
}

void FennickDialog::portChecked(const std::string& name, bool good) {
    log_.post([this, name, good] { portPage_->showCheckResult(toWx(name), good); });
}

// Unlike the reports around it, this changes the controls at once instead of going through
// log_.post(), so it must be called in the window's own thread.
void FennickDialog::commandPosted() {
    enableCommandControls(false);
}

void FennickDialog::commandEnded() {
    log_.post([this] { enableCommandControls(true); });
}

// Brings no verdict: STOP is hidden, and the information box and pin-out are set again for the
// page shown.
void FennickDialog::fileInfoFinished() {
    log_.post([this] {
        c_.stop->Hide();
        updatePageTargets();
    });
}

// Disables the controls that could start or disturb a command, and enables them again afterwards.
// STOP, Quit, About and the reply time-out are not in the lists and stay usable while it runs.
void FennickDialog::enableCommandControls(bool enable) {
    for (wxWindow* control :
         {static_cast<wxWindow*>(c_.download), static_cast<wxWindow*>(c_.refreshPortList),
          static_cast<wxWindow*>(c_.portCheck), static_cast<wxWindow*>(c_.portGood),
          static_cast<wxWindow*>(c_.portBad), static_cast<wxWindow*>(c_.detectChain),
          static_cast<wxWindow*>(c_.portList), static_cast<wxWindow*>(c_.portName),
          static_cast<wxWindow*>(c_.gang)}) {
        // Not every control exists in every layout, so each pointer is tested.
        if (control != nullptr) {
            control->Enable(enable);
        }
    }
    // The gang list follows its box; the port page's "Detect Chain" comes back only where
    // a port has checked GOOD.
    if (c_.gangPorts != nullptr) {
        // Enabling alone is not enough: with Gang unticked the list stays off after the command
        // too.
        c_.gangPorts->Enable(enable && c_.gang->GetValue());
    }
    if (!enable && c_.portDetectChain != nullptr) {
        c_.portDetectChain->Enable(false);
    } else if (enable) {
        portPage_->updateDetectButton();
    }
    for (const MethodPage& page : c_.methods) {
        // A method without an option row has neither a list nor an ERASE button, so these may be
        // null.
        for (wxWindow* control :
             {static_cast<wxWindow*>(page.erase), static_cast<wxWindow*>(page.fileInfo),
              static_cast<wxWindow*>(page.select), static_cast<wxWindow*>(page.option)}) {
            if (control != nullptr) {
                control->Enable(enable);
            }
        }
    }
    // The toolkits have no disabled tab; the pages that are not shown are disabled instead,
    // and a change of page is refused while the command runs.
    std::vector<wxNotebook*> books = {c_.controlPage};
    for (wxNotebook* book : c_.methodBooks) {
        if (book != nullptr) {
            books.push_back(book);
        }
    }
    for (wxNotebook* book : books) {
        const int shown = book->GetSelection();
        for (std::size_t page = 0; page < book->GetPageCount(); ++page) {
            // The page shown stays enabled as a whole, its controls having been handled one by one
            // above. This relies on the selection being the same at both calls: a page disabled
            // here and shown at the second call would stay disabled.
            if (static_cast<int>(page) != shown) {
                book->GetPage(page)->Enable(enable);
            }
        }
    }
}

void FennickDialog::jobFinished(const JobResult& result, MethodId method, bool erase) {
    // The result is copied into the update, so the caller's object may go as soon as this returns.
    // The verdict is worked out when the update runs.
    log_.post([this, result, method, erase] {
        downloadControls_->jobFinished(verdictOf(method, result, erase));
    });
}

void FennickDialog::chainDetected(const JobResult& result) {
    log_.post([this, result] {
        // A detection has no method row behind it, so its verdict comes from a function of its
        // own, but it ends through the same download controls as other jobs.
        downloadControls_->jobFinished(detectionVerdict(result));
        // A detection from the port page wrote to the page's own box; the page itself has
        // none for other jobs.
        updatePageTargets();
    });
}

}  // namespace fennick
