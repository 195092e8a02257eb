#include "ui/DownloadControls.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/textctrl.h>

#include "app/FennickDialog.h"
#include "app/MyThread.h"
#include "app/WxText.h"
#include "jobs/JobCodes.h"

namespace fennick {

DownloadControls::DownloadControls(FennickDialog& dialog) : dialog_(dialog) {
    const FennickDialog::Controls& c = dialog_.controls();
    c.download->Bind(wxEVT_BUTTON, &DownloadControls::onDownload, this);
    c.xspiErase->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onErase(job::kSpiFlash); });
    c.epcsErase->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onErase(job::kEpcs); });
    c.alteraConfDevice->Bind(wxEVT_CHOICE, &DownloadControls::onEpcsTypeChosen, this);
    c.stop->Bind(wxEVT_BUTTON, &DownloadControls::onStop, this);
}

JobValues DownloadControls::jobValues(int method, int xsvfModePosition, int spiTypePosition,
                                      int epcsTypePosition) {
    switch (method) {
        case job::kXsvf:
            return {xsvfModePosition, 0};
        case job::kSpiFlash:
            return {kSpiLetter, spiTypePosition};
        case job::kSlaveSerial:
            return {kSlaveSerialLetter, 0};
        case job::kEpcs:
            return {kEpcsLetter, epcsTypePosition + kFirstEpcsRomType};
        case job::kPassiveSerial:
            return {kPassiveSerialLetter, 0};
        default:
            return {0, 0};
    }
}

JobValues DownloadControls::currentJobValues(int method) const {
    const FennickDialog::Controls& c = dialog_.controls();
    return jobValues(method, c.xsvfDownloadMode->GetSelection(), c.xilinxSpiType->GetSelection(),
                     c.alteraConfDevice->GetSelection());
}

void DownloadControls::onDownload(wxCommandEvent&) {
    if (dialog_.worker().isBusy() || dialog_.vendorPage() == FennickDialog::kVendorComPort) {
        return;
    }
    const int method = dialog_.methodIndex();
    if (method < 0) {
        return;
    }
    const FennickDialog::Controls& c = dialog_.controls();
    const JobValues values = currentJobValues(method);
    WorkerRequest request;
    request.portName = fromWx(c.openPortName->GetValue());
    request.vendorText = fromWx(dialog_.vendorTitle());
    request.methodText = fromWx(dialog_.methodTitle());
    request.method = method;
    request.argument = fromWx(c.methods[method].fileName->GetValue());
    request.mode = values.mode;
    request.romType = values.romType;
    if (dialog_.worker().post(MyThread::kDownload, request)) {
        c.stop->Show();
    }
}

void DownloadControls::onErase(int method) {
    if (dialog_.worker().isBusy()) {
        return;
    }
    // The worker writes the erase line ("Erase SPI FLASH ROM. [XILINX:SPI Direct]") and
    // runs the erase-only job of the page's ROM.
    const JobValues values = currentJobValues(method);
    WorkerRequest request;
    request.portName = fromWx(dialog_.controls().openPortName->GetValue());
    request.vendorText = fromWx(dialog_.vendorTitle());
    request.methodText = fromWx(dialog_.methodTitle());
    request.method = method;
    request.mode = values.mode;
    request.romType = values.romType;
    if (dialog_.worker().post(MyThread::kErase, request)) {
        dialog_.controls().stop->Show();
    }
}

void DownloadControls::onEpcsTypeChosen(wxCommandEvent&) {
    if (dialog_.worker().isBusy()) {
        return;
    }
    dialog_.logManager().setInfoBox(dialog_.controls().methods[job::kEpcs].info);
}

void DownloadControls::onStop(wxCommandEvent&) {
    if (dialog_.worker().isBusy()) {
        dialog_.worker().requestStop();
    }
}

void DownloadControls::jobFinished() {
    dialog_.controls().stop->Hide();
}

}  // namespace fennick
