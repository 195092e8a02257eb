/*
 * Checks the main window as it is built and as its pages are turned, without posting a job to the
 * worker: start values, built-in pictures, names and labels, the order of tabs and lists, and the
 * logo. The tests run on the DialogTest fixture, reaching controls either through c() or by
 * searching the dialog for a window name. Texts and positions are written out here as literals, so
 * changing one in the window means changing it here too. The page tests turn a page first and then
 * read the log manager's information box and the pin labels, because both follow the page shown.
 */
#include "app/FennickDialog.h"

#include <wx/button.h>
#include <wx/filename.h>
#include <wx/gauge.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <fstream>
#include <string>
#include <utility>

#include "GuiTestSupport.h"

namespace fennick::test {
namespace {

using FennickDialogTest = DialogTest;

// Pins down what the window holds before the user touches anything. Nothing is clicked or chosen
// here, so a default that changes shows up in this test first.
TEST_F(FennickDialogTest, StartsOnThePortPageWithDefaultsAndEmptyFields) {
    EXPECT_EQ(dialog_->GetTitle(), "Fennick");
    EXPECT_EQ(c().controlPage->GetSelection(), 0);
    EXPECT_EQ(c().controlPage->GetPageText(0), "COM PORT");
    EXPECT_FALSE(c().connector->IsShown());
    EXPECT_FALSE(c().stop->IsShown());
    // The three defaults are compared by text, not by position. In the lists checked further down
    // they are item 0 (SHORT BUFFER), item 4 (M25P80) and item 1 (EPCS4).
    EXPECT_EQ(c().xsvfDownloadMode->GetStringSelection(), "SHORT BUFFER");
    EXPECT_EQ(c().xilinxSpiType->GetStringSelection(), "M25P80");
    EXPECT_EQ(c().alteraConfDevice->GetStringSelection(), "EPCS4");
    EXPECT_EQ(c().portList->GetCount(), 0u);
    EXPECT_TRUE(c().portName->IsEmpty());
    EXPECT_TRUE(c().openPortName->IsEmpty());
    EXPECT_FALSE(c().portGood->GetValue());
    EXPECT_FALSE(c().portBad->GetValue());
    EXPECT_TRUE(c().logWindow->IsEmpty());
    // The loop covers whatever pages the method list holds, so a method added to it is checked
    // without a change here. The control's name is printed because a bare true or false would not
    // say which page failed.
    for (const FennickDialog::MethodPage& page : c().methods) {
        EXPECT_TRUE(page.fileName->IsEmpty()) << page.fileName->GetName();
        EXPECT_TRUE(page.info->IsEmpty()) << page.info->GetName();
    }
    // The port page has no information box, so the log manager's target is null and not merely
    // empty. Code that uses the target has to allow for that.
    EXPECT_EQ(dialog_->logManager().infoBox(), nullptr);
    EXPECT_EQ(c().progress->GetRange(), 500);
    // Pins count from 1 and the array from 0, so pin 1 is pinLabels[0] and reads "PaLabel1". These
    // texts stand until a method page puts its own labels there; the connector that goes with them
    // is hidden at this point.
    for (int pin = 1; pin <= 10; ++pin) {
        EXPECT_EQ(c().pinLabels[pin - 1]->GetValue(), wxString::Format("PaLabel%d", pin));
    }
    // Running and busy are different things: the worker thread lives from the start, while busy
    // means that it has a command in hand.
    EXPECT_TRUE(dialog_->worker().IsRunning());
    EXPECT_FALSE(dialog_->worker().isBusy());
}

// The connector pictures come with the program: the window shows them from a folder that
// has no picture files, as an installed program started anywhere does.
TEST_F(FennickDialogTest, ConnectorPicturesAreBuiltIn) {
    // The names are relative, so they are looked up in the current folder. Were the pictures lying
    // there, a window that loaded them from disk would pass as well and the test would prove
    // nothing; hence the stop here.
    ASSERT_FALSE(wxFileName::FileExists("board.gif"));
    ASSERT_FALSE(wxFileName::FileExists("connector.gif"));
    const std::pair<wxStaticBitmap*, std::string> pictures[] = {
        {c().boardPicture, "board.gif"}, {c().connectorPicture, "connector.gif"}};
    for (const auto& [control, name] : pictures) {
        // The size written in the GIF's screen descriptor (bytes 6-9, little-endian).
        std::ifstream in(std::string(FENNICK_SOURCE_DIR) + "/assets/" + name, std::ios::binary);
        // Ten bytes are enough: six for the GIF signature and version, then two each for width and
        // height. They are unsigned so that a byte above 0x7F does not turn negative when it is
        // widened to int.
        unsigned char header[10] = {};
        // The read fails both when the file is missing and when it is shorter than ten bytes, so
        // the sizes below are never taken from a partly filled header.
        ASSERT_TRUE(in.read(reinterpret_cast<char*>(header), sizeof header)) << name;
        const wxBitmap bitmap = control->GetBitmap();
        ASSERT_TRUE(bitmap.IsOk()) << name;
        // The shift binds tighter than the or, so the high byte is moved up first: bytes 0x40 and
        // 0x01 give 0x40 | 0x100, a width of 320.
        EXPECT_EQ(bitmap.GetWidth(), header[6] | header[7] << 8) << name;
        EXPECT_EQ(bitmap.GetHeight(), header[8] | header[9] << 8) << name;
    }
}

// Every control is found under its identifier's name with its label.
TEST_F(FennickDialogTest, ControlsCarryTheirNamesAndLabels) {
    struct Labelled {
        const char* name;
        const char* label;
    };
    // Identifiers and the exact texts expected under them. Line breaks are left out of the long
    // descriptions, because where they fall is decided when the window wraps them.
    const Labelled labelled[] = {
        {"ID_DOWNLOAD", "DOWNLOAD"},
        {"ID_STOPBUTTON", "STOP"},
        {"ID_BUTTON2", "Quit"},
        {"ID_BUTTON1", "About"},
        {"ID_REFRESHPORTLIST", "Refresh Port List"},
        {"ID_PORTCHECK", "PORT CHECK  &&  SELECT"},
        {"ID_PORTGOOD", "GOOD"},
        {"ID_PORTBAD", "BAD!"},
        {"ID_XSPIERASE", "ERASE"},
        {"ID_EPCSERASE", "ERASE"},
        {"ID_STATICTEXT8", "LPC1343 Communication Port"},
        {"ID_STATICTEXT12", "Port Check"},
        {"ID_STATICTEXT13", "Com Port"},
        {"ID_STATICTEXT5", "Release"},
        {"ID_STATICTEXT6", "1.1"},
        {"ID_STATICTEXT9", "Xsvf Filename"},
        {"ID_STATICTEXT10", "Download Mode"},
        {"ID_STATICTEXT7", "Intel HEX Filename (.mcs)"},
        {"ID_STATICTEXT20", "SPI FlashROM TYPE"},
        {"ID_STATICTEXT11", "Raw Binary Filename"},
        {"ID_STATICTEXT14", "Chain Description Filename"},
        {"ID_STATICTEXT15", "Raw Programming Data Filename"},
        {"ID_STATICTEXT21", "EPCS FlashROM TYPE"},
        {"ID_STATICTEXT16", "Raw Binary Filename"},
        {"ID_STATICTEXT27", "VME Filename"},
        {"ID_SELECTXSVFFILE", "..."},
        {"ID_SELECTVMEFILENAME", "..."},
        // What each page does, which files it reads and what it needs on the board.
        {"ID_STATICTEXT22",
         "Plays an XSVF file (.xsvf) over JTAG. SHORT BUFFER streams it to the adapter, which "
         "plays it; LONG BUFFER plays it here pin by pin and names the command of a failed TDO "
         "check. Connect the JTAG pins shown below to the board's JTAG header."},
        {"ID_XSPIDESCRIPTION",
         "Programs an M25P-family SPI configuration flash (the type chosen below) from an Intel "
         "HEX file (.mcs); ERASE erases the whole flash. Connect the pins shown below to the "
         "flash's SPI lines and to the FPGA's PROG_B."},
        {"ID_STATICTEXT26",
         "Configures a Xilinx FPGA in slave-serial mode from a bitstream file (.bit). Connect "
         "the pins shown below (PROG_B, INIT_B, CCLK, DI, DONE) and set the FPGA's mode pins to "
         "slave serial."},
        {"ID_STATICTEXT23",
         "Configures the Altera FPGAs of a JTAG chain from a chain description file (.cdf), "
         "which names each device's .rbf file; the chain is checked against the file first. "
         "Connect the JTAG pins shown below to the board's JTAG header."},
        {"ID_STATICTEXT24",
         "Programs an EPCS configuration flash (active serial) from a .pof, .rpd, .hex or "
         ".hexout file; ERASE erases the whole chosen EPCS device. Connect the pins shown below "
         "to the board's active-serial header."},
        {"ID_STATICTEXT25",
         "Configures an Altera FPGA in passive-serial mode from a raw binary file (.rbf). "
         "Connect the pins shown below (nCONFIG, nSTATUS, DCLK, DATA0, CONF_DONE) and set the "
         "FPGA's MSEL pins to passive serial."},
        {"ID_STATICTEXT28",
         "Plays a Lattice VME file (.vme) over JTAG (IEEE 1532 ISC programming); the file's CRC "
         "is checked before it starts. Connect the JTAG pins shown below to the board's JTAG "
         "header."},
    };
    for (const Labelled& item : labelled) {
        wxWindow* control = wxWindow::FindWindowByName(item.name, dialog_);
        // The pointer is used on the next line, so a missing control has to end the test here and
        // not just be noted.
        ASSERT_NE(control, nullptr) << item.name;
        // GetLabel returns the text with its mnemonic marks. That is why the port check button is
        // listed with a doubled ampersand, although the screen shows a single one.
        wxString label = control->GetLabel();
        wxString expected = wxString::FromUTF8(item.label);
        // Every break is turned back, not only the first, so a description wrapped into three
        // lines compares equal to its one-line text and another wrap width does not fail the test.
        if (label.Contains("\n")) {
            // A wrapped description turns the space where it was wrapped into a break.
            label.Replace("\n", " ");
        }
        EXPECT_EQ(label, expected) << item.name;
    }
    // Windows checked only for being there under their name. Spelling counts to the letter,
    // including IDALTERAPAGE, which has no underscore after ID.
    const char* const named[] = {"ID_CONTROLPAGE",
                                 "ID_COMPORT",
                                 "ID_XILINX",
                                 "ID_ALTERA",
                                 "ID_LATTICE",
                                 "ID_XILINXPAGE",
                                 "IDALTERAPAGE",
                                 "ID_LATTICEPAGE",
                                 "ID_PANEL3",
                                 "ID_SELECTXSPIFILENAME",
                                 "ID_PANEL4",
                                 "ID_PANEL6",
                                 "ID_PANEL7",
                                 "ID_PANEL8",
                                 "ID_PANEL1",
                                 "ID_CONNECTOR",
                                 "ID_STATICBITMAP1",
                                 "ID_STATICBITMAP2",
                                 "ID_ASSIGNRIGHT",
                                 "ID_PANEL17",
                                 "ID_PANEL19",
                                 "ID_PANEL21",
                                 "ID_LOGOPANEL",
                                 "ID_STATICTEXT1",
                                 "ID_STATICTEXT2",
                                 "ID_STATICLINE1",
                                 "ID_STATICLINE2",
                                 "ID_STATICLINE3",
                                 "ID_STATICLINE4",
                                 "ID_PROGRESS",
                                 "ID_TEXTCTRL1",
                                 "ID_OPENPORTNAME",
                                 "ID_PORTNAME",
                                 "ID_PORTLIST",
                                 "ID_XSVFDOWNLOADMODE",
                                 "ID_XILINXSPITYPE",
                                 "ID_ALTERACONFDEVICE",
                                 "ID_XSVFFILEINFO",
                                 "ID_XSPFILEINFO",
                                 "ID_XPSFILEINFO",
                                 "ID_ALTERAJFINFO",
                                 "ID_ALTERASRINFO",
                                 "ID_ALTERAMFINFO",
                                 "ID_LATTICEVMEINFO",
                                 "ID_XSVFFILENAME",
                                 "ID_XILINXSPIFILENAME",
                                 "ID_SELECTXPSRAWFILENAME",
                                 "ID_ALTERAJFILENAME",
                                 "ID_ALTERASFILENAME",
                                 "ID_ALTERAMFILENAME",
                                 "ID_LATTICEVMEFILENAME",
                                 "ID_PALABEL1",
                                 "ID_PALABEL10"};
    // Nothing is read from the window found, so the loop can go on after a miss and report all
    // missing names in one run.
    for (const char* name : named) {
        EXPECT_NE(wxWindow::FindWindowByName(name, dialog_), nullptr) << name;
    }
    // Every control has an identifier of its own.
    EXPECT_NE(c().download->GetId(), c().stop->GetId());
    EXPECT_NE(c().download->GetId(), wxID_ANY);
}

// Order matters beyond looks: tests pick pages and list items by number, so a tab or item moved
// would make them act on a different one.
TEST_F(FennickDialogTest, PagesAndChoicesInOrder) {
    const wxString vendors[] = {"COM PORT", "XILINX", "ALTERA", "LATTICE", "JTAG"};
    ASSERT_EQ(c().controlPage->GetPageCount(), 5u);
    for (int v = 0; v < 5; ++v) {
        EXPECT_EQ(c().controlPage->GetPageText(v), vendors[v]);
    }
    // The notebooks are indexed by their vendor's tab, so methodBooks[1] belongs to XILINX at tab
    // 1.
    EXPECT_EQ(c().methodBooks[1]->GetPageText(0), "XSVF Player");
    EXPECT_EQ(c().methodBooks[1]->GetPageText(1), "SPI Direct");
    EXPECT_EQ(c().methodBooks[1]->GetPageText(2), "Slave Serial");
    EXPECT_EQ(c().methodBooks[2]->GetPageText(0), "JRunner");
    EXPECT_EQ(c().methodBooks[2]->GetPageText(1), "SRunner");
    EXPECT_EQ(c().methodBooks[2]->GetPageText(2), "MicroBlaster");
    ASSERT_EQ(c().methodBooks[3]->GetPageCount(), 1u);
    EXPECT_EQ(c().methodBooks[3]->GetPageText(0), "ispVME ( JTAG / ISC 1532 )");
    ASSERT_EQ(c().methodBooks[4]->GetPageCount(), 1u);
    EXPECT_EQ(c().methodBooks[4]->GetPageText(0), "SVF Player");
    auto* svfMode =
        dynamic_cast<wxChoice*>(wxWindow::FindWindowByName("ID_SVFDOWNLOADMODE", dialog_));
    // The cast gives null both when no window has the name and when the window is not a choice, so
    // one check covers the two.
    ASSERT_NE(svfMode, nullptr);
    EXPECT_EQ(svfMode->GetSelection(), 0);

    // Joins a list into one string, closing each item with a bar, so that number, order and text
    // are compared at once and trailing blanks stay visible.
    auto items = [](wxChoice* choice) {
        wxString all;
        for (unsigned i = 0; i < choice->GetCount(); ++i) {
            all += choice->GetString(i) + "|";
        }
        return all;
    };
    EXPECT_EQ(items(c().xsvfDownloadMode), "SHORT BUFFER|LONG BUFFER|");
    EXPECT_EQ(items(svfMode), "SHORT BUFFER|LONG BUFFER|");
    EXPECT_EQ(items(c().xilinxSpiType), "M25P05|M25P10|M25P20|M25P40|M25P80|M25P16|M25P32|");
    // The first item really ends in two blanks, so a lookup by text must include them. The
    // position counts as well: the download tests expect position 0 to give ROM code 100 and
    // position 2 to give 102.
    EXPECT_EQ(items(c().alteraConfDevice), "EPCS1  |EPCS4|EPCS16|EPCS64|EPCS128|");
}

// Each method page brings its own information box and the pin labels of its method.
TEST_F(FennickDialogTest, PageChangeSwitchesInformationBoxAndPinLabels) {
    // One page and what it must bring: the vendor's tab, the page inside that vendor's notebook,
    // the name of its information box and the labels of pins 1 to 10.
    struct Case {
        int vendor;
        int page;
        const char* infoName;
        const char* labels[10];
    };
    // Odd pins have the number after the signal and even pins before it, as in "TCK  1" and "2
    // GND"; a pin without a signal keeps its number and blanks. Four rows share the same JTAG
    // pins, so there the information box's name tells the pages apart.
    const Case cases[] = {
        {1,
         0,
         "ID_XSVFFILEINFO",
         {"TCK  1", "2  GND", "TDO  3", "4  +3.3V", "TMS  5", "6  ", "  7", "8  ", "TDI  9",
          "10 GND"}},
        {1,
         1,
         "ID_XSPFILEINFO",
         {"SCK  1", "2  GND", "MISO  3", "4  +3.3V", "CSO_B  5", "6  PROG_B", "  7", "8  ",
          "MOSI  9", "10 GND"}},
        {1,
         2,
         "ID_XPSFILEINFO",
         {"CCLK  1", "2  GND", "DONE  3", "4  +3.3V", "PROG_B  5", "6  ", "INIT_B  7", "8  ",
          "DI  9", "10 GND"}},
        {2,
         0,
         "ID_ALTERAJFINFO",
         {"TCK  1", "2  GND", "TDO  3", "4  +3.3V", "TMS  5", "6  ", "  7", "8  ", "TDI  9",
          "10 GND"}},
        {2,
         1,
         "ID_ALTERASRINFO",
         {"DCLK  1", "2  GND", "CONF_DONE  3", "4  +3.3V", "nCONFIG  5", "6  nCE", "DATAO  7",
          "8  nCS", "ASDI  9", "10 GND"}},
        {2,
         2,
         "ID_ALTERAMFINFO",
         {"DCLK  1", "2  GND", "CONF_DONE  3", "4  +3.3V", "nCONFIG  5", "6  ", "nSTATUS  7", "8  ",
          "DATAO  9", "10 GND"}},
        {3,
         0,
         "ID_LATTICEVMEINFO",
         {"TCK  1", "2  GND", "TDO  3", "4  +3.3V", "TMS  5", "6  ", "  7", "8  ", "TDI  9",
          "10 GND"}},
        {4,
         0,
         "ID_SVFFILEINFO",
         {"TCK  1", "2  GND", "TDO  3", "4  +3.3V", "TMS  5", "6  ", "  7", "8  ", "TDI  9",
          "10 GND"}},
    };
    // The order of the rows matters to the end of the test: the last ALTERA row leaves
    // MicroBlaster selected in that notebook, and the final step expects to find it there again.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.infoName);
        showPage(k.vendor, k.page);
        EXPECT_EQ(c().controlPage->GetSelection(), k.vendor);
        EXPECT_EQ(c().methodBooks[k.vendor]->GetSelection(), k.page);
        ASSERT_NE(dialog_->logManager().infoBox(), nullptr);
        EXPECT_EQ(dialog_->logManager().infoBox()->GetName(), k.infoName);
        EXPECT_TRUE(c().connector->IsShown());
        for (int pin = 0; pin < 10; ++pin) {
            EXPECT_EQ(c().pinLabels[pin]->GetValue(), k.labels[pin]) << "pin " << pin + 1;
        }
        // Information goes to the box of the page shown, and nowhere else.
        dialog_->logManager().writeInfo("probe", true);
        // The second argument of writeInfo asks for a line end, so "probe" arrives as "probe\n".
        EXPECT_EQ(dialog_->logManager().infoBox()->GetValue(), "probe\n");
        // Without this clearing the probe text would stay behind, and the later check that every
        // box is empty would fail.
        dialog_->logManager().clearInfo();
    }

    // Back to COM PORT: connector hidden, no information box; info writes go nowhere.
    showPage(0);
    EXPECT_FALSE(c().connector->IsShown());
    EXPECT_EQ(dialog_->logManager().infoBox(), nullptr);
    dialog_->logManager().writeInfo("lost", true);
    // Looks through every page's box, not just the last one shown, since the text could have
    // landed in any of them.
    for (const FennickDialog::MethodPage& page : c().methods) {
        EXPECT_TRUE(page.info->IsEmpty());
    }

    // ALTERA again: the page left selected there (MicroBlaster) comes back with its pins.
    c().controlPage->SetSelection(2);
    // The condition is true at once and the time limit is zero, so this does not wait for anything
    // in particular; it lets the window handle the tab change before the checks.
    pumpUntil([] { return true; }, 0);
    EXPECT_TRUE(c().connector->IsShown());
    EXPECT_EQ(dialog_->logManager().infoBox()->GetName(), "ID_ALTERAMFINFO");
    // Index 6 is pin 7, which differs on all three ALTERA pages: blank for JRunner, DATAO for
    // SRunner and nSTATUS for MicroBlaster. This one label therefore shows which page came back.
    EXPECT_EQ(c().pinLabels[6]->GetValue(), "nSTATUS  7");
}

// The type list belongs to SRunner, but the page shown is JRunner. Choosing item 2 moves the
// information target to SRunner's box without a page being turned, so the target can differ from
// the page on screen.
TEST_F(FennickDialogTest, EpcsTypeChoiceMakesTheSRunnerBoxTheTarget) {
    showPage(2, 0);
    // Checked before the choice, so that the name found afterwards is known to come from the
    // choice.
    ASSERT_EQ(dialog_->logManager().infoBox()->GetName(), "ID_ALTERAJFINFO");
    choose(c().alteraConfDevice, 2);
    EXPECT_EQ(dialog_->logManager().infoBox()->GetName(), "ID_ALTERASRINFO");
}

TEST_F(FennickDialogTest, LogoIsTheBuiltInPictureAtItsSize) {
    EXPECT_EQ(dialog_->logo().GetWidth(), 64);
    EXPECT_EQ(dialog_->logo().GetHeight(), 48);
    wxImage image = dialog_->logo().ConvertToImage();
    // Top-left corner is background, the fennec's nose (row 43, middle) is drawn.
    EXPECT_EQ(image.GetRed(0, 0), 255);
    // GetRed takes the column first and then the row: column 31 of 0 to 63 is just left of the
    // middle, and row 43 of 0 to 47 is the fifth from the bottom.
    EXPECT_EQ(image.GetRed(31, 43), 0);
    // The panel has a size of its own, 72 by 32, and does not follow the picture's 64 by 48.
    EXPECT_EQ(c().logoPanel->GetSize(), wxSize(72, 32));
}

}  // namespace
}  // namespace fennick::test
