/*
 * Constant data describing how the method pages are named, captioned and filtered; no code runs
 * here.
 */
#include "app/MethodPages.h"

namespace fennick {

// The row order is part of the data, since a row's position is its method index. Rows are grouped
// by vendorPage and sorted by pageNumber, so that kFirstMethodOfVendor[vendorPage] + pageNumber
// gives the index: SRunner has {2, 1}, hence 3 + 1 = 4. Adding or moving a row means changing
// kMethodPageCount, kFirstMethodOfVendor and kMethodPagesOfVendor with it. A page without a
// description has nullptr for both the control name and the text. Filters alternate label and
// pattern, separated by '|', with several wildcards in one pattern separated by ';'.
const MethodPageLayout kMethodPages[kMethodPageCount] = {
    {1, 0, "XSVF Player", "ID_PANEL3", "Xsvf Filename", "ID_STATICTEXT9", "ID_XSVFFILENAME",
     "ID_SELECTXSVFFILE", "ID_XSVFFILEINFO", "ID_STATICTEXT22",
     "XSVF Playerは，Xilinx社のアプリケーション・ノートxapp058に基づいて作成されました．",
     "XSVF files (*.xsvf)|*.xsvf|All files (*.*)|*.*"},
    {1, 1, "SPI Direct", "ID_SELECTXSPIFILENAME", "Raw Binary Filename or PROM Filename",
     "ID_STATICTEXT7", "ID_XILINXSPIFILENAME", "ID_SELECTXSPIRAWFILE", "ID_XSPFILEINFO", nullptr,
     nullptr, "PROM files (*.mcs)|*.mcs|All files (*.*)|*.*"},
    {1, 2, "Slave Serial", "ID_PANEL4", "Raw Binary Filename", "ID_STATICTEXT11",
     "ID_SELECTXPSRAWFILENAME", "ID_SELECTXPSRAWFILE", "ID_XPSFILEINFO", "ID_STATICTEXT26",
     "SlaveSerialはザイリンクス社のアプリケーション・ノートxapp502を参考にして作成されました．",
     "Raw Binary files (*.bit)|*.bit|All files (*.*)|*.*"},
    {2, 0, "JRunner", "ID_PANEL6", "Chain Description Filename", "ID_STATICTEXT14",
     "ID_ALTERAJFILENAME", "ID_SELECTAJFILENAME", "ID_ALTERAJFINFO", "ID_STATICTEXT23",
     "JRunnerは，Altera社のアプリケーション・ノートan414に基づいて作成されました．",
     "CDF files (*.cdf)|*.cdf|All files (*.*)|*.*"},
    {2, 1, "SRunner", "ID_PANEL7", "Raw Programming Data Filename", "ID_STATICTEXT15",
     "ID_ALTERASFILENAME", "ID_SELECTASFILENAME", "ID_ALTERASRINFO", "ID_STATICTEXT24",
     "SRunnerはアルテラ社のアプリケーション・ノートan418を参考にして作成されました．",
     "Programmer files (*.pof,*.rpd,*.hexout,*.hex)|*.pof;*.rpd;*.hexout;*.hex|"
     "Programmer Object files (*.pof)|*.pof|Raw Programming Data files (*.rpd)|*.rpd|"
     "Hexadecimal files (*.hex,*.hexout)|*.hex;*.hexout|All files (*.*)|*.*"},
    {2, 2, "MicroBlaster", "ID_PANEL8", "Raw Binary Filename", "ID_STATICTEXT16",
     "ID_ALTERAMFILENAME", "ID_SELECTAMFILENAME", "ID_ALTERAMFINFO", "ID_STATICTEXT25",
     "MicroBlasterはアルテラ社のアプリケーション・ノートan423を参考にして作成されました．",
     "Raw Binary files (*.rbf)|*.rbf|All files (*.*)|*.*"},
    {3, 0, "ispVME ( JTAG / ISC 1532 )", "ID_PANEL1", "VME Filename", "ID_STATICTEXT27",
     "ID_LATTICEVMEFILENAME", "ID_SELECTVMEFILENAME", "ID_LATTICEVMEINFO", "ID_STATICTEXT28",
     "ispVMEは，ラティス・セミコンダクタ社のembedded_sourceに基づいて作成されました．",
     "VME files (*.vme)|*.vme|All files (*.*)|*.*"},
};

}  // namespace fennick
