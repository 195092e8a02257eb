/*
 * Builds the simulated board from its options and picks the flash a job talks to. create() returns
 * a board once the chain, both flash names and the numeric options have been accepted. A flash
 * named in the options is made there, whereas an "auto" flash stays absent until flashFor() learns
 * from a job which part is wanted.
 */
#include "sim/SimBoard.h"

#include <cctype>

#include "sim/DeviceCatalog.h"
#include "sim/FirmwareStatus.h"

namespace fennick::sim {

namespace {
constexpr int kMaxStatus = 255;

// A null `fixed` together with a true result means "auto". A part that exists but belongs to the
// other family is refused just like an unknown name.
bool resolveFlash(const std::string& name, FlashFamily family, const FlashType*& fixed,
                  std::string& error) {
    if (name == BoardOptions::kAutoFlash) {
        fixed = nullptr;
        return true;
    }
    fixed = FlashModel::findByName(name);
    if (fixed == nullptr || fixed->family != family) {
        error = "unknown " + std::string(family == FlashFamily::M25P ? "SPI flash" : "EPCS") +
                " type \"" + name + "\"";
        return false;
    }
    return true;
}
}  // namespace

SimBoard::SimBoard(const BoardOptions& options) : options_(options) {}

std::unique_ptr<SimBoard> SimBoard::create(const BoardOptions& options, std::string& error) {
    std::unique_ptr<SimBoard> board(new SimBoard(options));
    if (!buildChain(options.chain, board->chain_, error) ||
        !resolveFlash(options.spiFlash, FlashFamily::M25P, board->fixedSpi_, error) ||
        !resolveFlash(options.epcs, FlashFamily::EPCS, board->fixedEpcs_, error)) {
        return nullptr;
    }
    // 0 is accepted here because it stands for no forced failure.
    if (options.failStatus < 0 || options.failStatus > kMaxStatus) {
        error = "failure status must lie between 1 and 255";
        return nullptr;
    }
    if (options.eraseScale < 0 || options.latencyMicros < 0 || options.vanishAfterMessages < 0) {
        error = "erase scale, latency and message counts cannot be negative";
        return nullptr;
    }
    if (board->fixedSpi_ != nullptr) {
        board->spi_ = std::make_unique<FlashModel>(*board->fixedSpi_);
    }
    if (board->fixedEpcs_ != nullptr) {
        board->epcs_ = std::make_unique<FlashModel>(*board->fixedEpcs_);
    }
    return board;
}

bool SimBoard::buildChain(const std::string& description, JtagChain& chain, std::string& error) {
    std::string entry;
    // Runs one step past the end so that the last entry is closed like one before a comma: "a,b"
    // closes "a" at index 1 and "b" at index 3. An empty description or a trailing comma therefore
    // ends in the empty-device error.
    for (std::size_t i = 0; i <= description.size(); ++i) {
        if (i == description.size() || description[i] == ',') {
            if (entry.empty()) {
                error = "empty device in chain \"" + description + "\"";
                return false;
            }
            std::string lower = entry;
            // The lower-case copy serves the stuck test; the catalogue gets the entry as written.
            // The cast to unsigned char is needed because std::tolower is undefined for negative
            // values other than EOF.
            for (char& c : lower) {
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
            if (lower == "stuck0" || lower == "stuck1") {
                chain.setStuckTdo(lower == "stuck1");
                entry.clear();
                continue;
            }
            std::unique_ptr<JtagDevice> device = DeviceCatalog::make(entry, error);
            if (!device) {
                // Devices added before the failing entry stay in `chain`, so the caller should
                // discard it, as create() does.
                return false;
            }
            chain.addDevice(std::move(device));
            entry.clear();
        } else if (description[i] != ' ') {
            entry += description[i];
        }
    }
    return true;
}

std::string SimBoard::describeChainSyntax() {
    return "DEVICE[:ATTR]...[,DEVICE...] from TDI to TDO; devices: " + DeviceCatalog::names() +
           "; attributes: idcode=HEX (0: no IDCODE), conf=BYTES, noconf, ir=N (noid); "
           "stuck0 or stuck1 anywhere in the chain: a broken board whose TDO is always 0 "
           "or 1";
}

FlashModel* SimBoard::flashFor(FlashFamily family, std::uint8_t typeByte, std::uint8_t& status) {
    const FlashType* named = FlashModel::findByTypeByte(family, typeByte);
    if (named == nullptr) {
        status = status::kUnknownRomType;
        return nullptr;
    }
    const FlashType* fixed = family == FlashFamily::M25P ? fixedSpi_ : fixedEpcs_;
    // Compares addresses, which relies on the lookups by name and by type byte giving the same
    // FlashType object for one part.
    if (fixed != nullptr && fixed != named) {
        status = status::kFlashTypeMismatch;
        return nullptr;
    }
    // Replacing the model destroys the old one with its contents, so a pointer from an earlier
    // call for this family may dangle. lastFlash_ is set again below and stays valid.
    std::unique_ptr<FlashModel>& slot = family == FlashFamily::M25P ? spi_ : epcs_;
    if (!slot || &slot->type() != named) {
        // "auto": the board carries whatever part the host names; a new part comes erased.
        slot = std::make_unique<FlashModel>(*named);
    }
    status = status::kSuccess;
    lastFlash_ = slot.get();
    return slot.get();
}

}  // namespace fennick::sim
