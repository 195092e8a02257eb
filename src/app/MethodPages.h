#pragma once

namespace fennick {

// The seven method pages: titles, control names, captions and file filters, by method
// index (the job code of the page's download).
struct MethodPageLayout {
    int vendorPage;  // 1 XILINX, 2 ALTERA, 3 LATTICE
    int pageNumber;  // position in the vendor's notebook
    const char* title;
    const char* panelName;
    const char* caption;
    const char* captionName;
    const char* fileNameName;
    const char* selectName;
    const char* infoName;
    const char* descriptionName;  // nullptr: the page has no description
    const char* description;      // UTF-8
    const char* filter;           // file dialog filter list, used as written
};

inline constexpr int kMethodPageCount = 7;

extern const MethodPageLayout kMethodPages[kMethodPageCount];

// Vendor pages 1-3: the first method index of each.
inline constexpr int kFirstMethodOfVendor[4] = {-1, 0, 3, 6};
inline constexpr int kMethodPagesOfVendor[4] = {0, 3, 3, 1};

}  // namespace fennick
